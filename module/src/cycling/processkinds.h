#pragma once
// The mechanical, thermal and fluid processes: their solve limits, stop test, target listing,
// status columns and archive labels.

#include "cycling/process.h"

#include <QHash>

#include <memory>

#include "tamblin005_64/contactmodel.h"

namespace didodave {

// What the three kinds share: a target and a current solve-limit map and everything that
// reads them.  Not a kind of its own.
class ProcessKindBase : public Process {
public:
    explicit ProcessKindBase(QObject* parent) : Process(parent) {}

    SolveLimitMap* currentSolveLimits() const override { return current_.get(); }
    SolveLimitMap* targetSolveLimits() const override { return target_.get(); }
    void resetTargetSolveLimits() override { resetMap(*target_); }
    void resetCurrentSolveLimits() override { resetMap(*current_); }
    // The largest of each force-balance measure that the entries report.
    void computeCurrentSolveLimits() const override;
    QStringList getLimitsMet() const override;
    void outputTargetSolveLimits(kavoro3d::Terminal& terminal) const override;
    QStringList getCycleStatusHeader() const override;
    QStringList getCycleStatus() const override;
    QString getSolveLimitsKeywords() const override { return target_->getKeywords(); }
    void setTargetSolveLimits(const kavoro::IParse& parse, const QString& keyword) override {
        target_->setLimit(parse, keyword);
    }
    // The kinds have no properties of their own.
    QStringList getAllProperties() const override { return {}; }
    QVariant getPropertyFromIndex(int) const override { return {}; }
    bool setPropertyFromIndex(int, const QVariant&) override { return false; }

    // For the contact model of the type code: energy-partition index in the energy map ->
    // position (from 1) of that energy in the model's list; empty for an unknown code.
    QHash<unsigned, unsigned> cmEnergyIndices(unsigned typeCode) const { return cmEnergyIndices_.value(typeCode); }

protected:
    // Writes the kind's own class check, then the process record.
    void archiveAs(kavoro::IArchive& archive, const char* label);
    // Makes each energy of the model a partition of the energy map (created when missing)
    // and records where each sits in the model's list.
    void addContactModelEnergies(const cmodels3d::ContactModel& model);
    // Walks the contacts of the class with progress reports and hands each to keep, which
    // switches its model's energies on.
    void validateContacts(const QString& className, const QString& text,
                          void (*keep)(kavoro::IThing* contact)) const;

private:
    static void resetMap(SolveLimitMap& map);

    QHash<unsigned, QHash<unsigned, unsigned>> cmEnergyIndices_;

    std::unique_ptr<SolveLimitMap> current_ = std::make_unique<SolveLimitMap>();
    std::unique_ptr<SolveLimitMap> target_ = std::make_unique<SolveLimitMap>();
};

class ProcessMechanical : public ProcessKindBase {
    Q_OBJECT
public:
    explicit ProcessMechanical(QObject* parent = nullptr);
    ~ProcessMechanical() override;
    static ProcessMechanical* instance() { return global_; }
    QString getName() const override { return QStringLiteral("mechanical"); }
    void resetModel() override;
    void archive(kavoro::IArchive& archive) override { archiveAs(archive, "ProcessMechanical"); }
    QString getTimestepKeywords() const override;
    // Adds "dscale" (mode 2 with the given timestep as its value, 1 when none follows).
    bool setTimestepKeywordFromIndex(unsigned index, unsigned* consumed, const kavoro::IParse& parse) override;

public slots:
    // A mechanical contact model became available: its energies become partitions.
    void onContactModelAdded(cmodels3d::ContactModelMechanical* model);
    // Energy tracking switched on: every contact model of the class "mechanical" keeps its
    // energies.
    void onEnergyOnChanged(bool on);

private:
    static ProcessMechanical* global_;
};

class ProcessThermal : public ProcessKindBase {
    Q_OBJECT
public:
    explicit ProcessThermal(QObject* parent = nullptr);
    ~ProcessThermal() override;
    static ProcessThermal* instance() { return global_; }
    QString getName() const override { return QStringLiteral("thermal"); }
    void resetModel() override;
    void archive(kavoro::IArchive& archive) override { archiveAs(archive, "ProcessThermal"); }

public slots:
    // A thermal contact model became available: its energies become partitions.
    void onContactModelAdded(cmodels3d::ContactModelThermal* model);
    // Energy tracking switched on: every thermal model of the class "thermal" keeps its
    // energies.
    void onEnergyOnChanged(bool on);

private:
    static ProcessThermal* global_;
};

class ProcessFluid : public ProcessKindBase {
    Q_OBJECT
public:
    explicit ProcessFluid(QObject* parent = nullptr);
    ~ProcessFluid() override;
    static ProcessFluid* instance() { return global_; }
    QString getName() const override { return QStringLiteral("fluid"); }
    void resetModel() override;
    void archive(kavoro::IArchive& archive) override { archiveAs(archive, "ProcessFluid"); }

private:
    static ProcessFluid* global_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::ProcessFluid;
using didodave::ProcessMechanical;
using didodave::ProcessThermal;
}
