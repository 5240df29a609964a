#pragma once
// The registry of the simulation processes, answering for all of them together in every
// cycle: combined timestep limits, time advance, validation, the stop test, status columns,
// energies, model reset and archive.

#include "cycling/cycleentry.h"

#include <QList>
#include <QMap>
#include <QStringList>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {
class Parse;
}

namespace didodave {

class Process;
using kavoro3d::CycleData;

class ProcessList : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    static const unsigned version_ = 0;
    // Becomes the instance and registers "incrementTime" at the time-increment point.
    explicit ProcessList(QObject* parent = nullptr);
    ~ProcessList() override;
    static ProcessList* instance() { return global_; }
    static const QString ExtensionKeys() { return QStringLiteral("mechanical,thermal,fluid"); }
    QString getName() const override { return QStringLiteral("ProcessList"); }

    int numberOfProcesses() const { return processes_.size(); }
    const Process* process(const QString& name) const { return processes_.value(name, nullptr); }
    Process* process(const QString& name) { return processes_.value(name, nullptr); }
    QStringList allProcessNames() const { return processes_.keys(); }
    QList<const Process*> allProcesses(bool activeOnly) const;
    QList<Process*> allProcesses(bool activeOnly);
    // The first process whose name the parser's current token matches (consumed), or null.
    Process* findProcess(kavoro3d::Parse& parse) const;
    unsigned numberOfExtensions() const { return extensionCount_; }
    const QString extensionName(unsigned index) const { return ExtensionKeys().split(QLatin1Char(','))[int(index)]; }
    unsigned extensionIndex(const QString& name) const { return extensionIndices_.value(name, 0); }

    unsigned getNumberOfActiveProcesses() const { return unsigned(activeProcesses_.size()); }
    unsigned getActiveProcess(unsigned i) const { return activeProcesses_[int(i)]; }
    void activateProcess(unsigned index);
    void deactivateProcess(unsigned index) { activeProcesses_.removeAll(index); }
    bool isProcessActive(unsigned index) const { return activeProcesses_.contains(index); }
    void deactivateAllProcesses() { activeProcesses_.clear(); }

    // Registers process under its name and becomes its parent.  Raises Exception for a name
    // already added.
    Process* add(Process* process);

    void validate(const CycleData* data) override;
    // The intersection of the limits of the processes in use.
    kavoro::Vector2<double> computeTimestepLimits() override;
    virtual void resetModel();
    virtual void resetAllTargetLimits();
    virtual void resetAllCurrentLimits();
    // Non-empty when every master process in use has met its limits.
    virtual QStringList getLimitsMet();
    virtual QStringList getCycleStatusHeader();
    virtual QStringList getCycleStatus();
    virtual void updateEnergies();
    virtual void archive(kavoro::IArchive& archive);
    // Raises Exception when there are slaves but no master.
    void checkSettings() const;

    // The model timestep that the cycle's timestep step set last (0 before the first).
    const double& modelTimestep() const { return modelTimestep_; }
    void setModelTimestep(const double& dt) { modelTimestep_ = dt; }

signals:
    void processAdded(const QString& name, unsigned int index);

public slots:
    // Advances every process in use by the model timestep.
    virtual void incrementTime(const CycleData* data);

private:
    static ProcessList* global_;
    QMap<QString, Process*> processes_;
    QMap<QString, unsigned> extensionIndices_;
    QList<unsigned> activeProcesses_;
    unsigned extensionCount_ = 0;
    double modelTimestep_ = 0.0;
};

} // namespace didodave

namespace kavoro3d {
using didodave::ProcessList;
}
