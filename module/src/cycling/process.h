#pragma once
// The abstract simulation process: its timestep settings and limits, its switches, its clock,
// its energy partitions and the cycle entries that do its work.

#include "cycling/cycleentry.h"
#include "cycling/energymap.h"
#include "cycling/solvelimit.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <limits>

namespace kavoro {
class IArchive;
class IParse;
}

namespace kavoro3d {

class Terminal;

// What the host sees of a process.  No virtual destructor: a process is never deleted
// through it.
class IProcess {
public:
    virtual QString getName() const = 0;
    virtual ISolveLimitMap* getCurrentSolveLimits() const = 0;
    virtual ISolveLimitMap* getTargetSolveLimits() const = 0;
    virtual kavoro::IEnergyMap* getEnergies() const = 0;
    virtual bool getSlave() const = 0;
    virtual bool getActive() const = 0;
    virtual bool getOn() const = 0;
    virtual double getMaxTimestep() const = 0;
    virtual double getGivenTimestep() const = 0;
    virtual double getDTCalcMode() const = 0;
    virtual unsigned getDTCalcInt() const = 0;
    virtual kavoro::Vector2<double> getTimestepLimits() const = 0;
    virtual double getSafetyFactor() const = 0;
    virtual unsigned getSubstep() const = 0;
    // The names of the process's own properties, and their values by name.
    virtual QStringList getAllProperties() const = 0;
    // Invalid for a name that is no property.
    virtual QVariant getProperty(const QString& name) const = 0;
    // Reads the value of keyword, or with an empty keyword a run of keyword and value pairs.
    virtual void setTargetSolveLimits(const kavoro::IParse& parse, const QString& keyword) = 0;
    // The setters announce a changed value through the process's signal of the same name.
    virtual void setSlave(bool value) = 0;
    virtual void setActive(bool value) = 0;
    virtual void setOn(bool value) = 0;
    virtual void setGivenTimestep(const double& value) = 0;
    virtual void setMaxTimestep(const double& value) = 0;
    virtual void setDTCalcMode(unsigned value) = 0;
    virtual void setDTCalcInt(unsigned value) = 0;
    virtual void setSafetyFactor(const double& value) = 0;
    virtual void setEnergyOn(bool value) = 0;
    virtual void setSubstep(unsigned value) = 0;
    // True when the property took the value.
    virtual bool setProperty(const QString& name, const QVariant& value) = 0;

protected:
    ~IProcess() = default;
};

} // namespace kavoro3d

Q_DECLARE_INTERFACE(kavoro3d::IProcess, "IProcess")

namespace didodave {

using kavoro3d::CycleEntry;
using kavoro3d::EnergyMap;
using kavoro3d::SolveLimitMap;

class Process : public QObject, public kavoro3d::IProcess {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IProcess)
public:
    // Version 1 holds the target solve limits.
    static const unsigned version_ = 1;
    static constexpr double dmax_ = std::numeric_limits<double>::max();
    static constexpr double eps_ = 2.220446049250313e-16;
    // Timestep modes.
    enum { Automatic = 0, Fixed = 1, Scaled = 2 };

    explicit Process(QObject* parent = nullptr);
    ~Process() override;

    // IProcess.
    kavoro3d::ISolveLimitMap* getCurrentSolveLimits() const override { return currentSolveLimits(); }
    kavoro3d::ISolveLimitMap* getTargetSolveLimits() const override { return targetSolveLimits(); }
    kavoro::IEnergyMap* getEnergies() const override { return const_cast<EnergyMap*>(&energies_); }
    bool getSlave() const override { return slave_; }
    bool getActive() const override { return active_; }
    bool getOn() const override { return on_; }
    double getMaxTimestep() const override { return maxTimestep_; }
    double getGivenTimestep() const override { return givenTimestep_; }
    double getDTCalcMode() const override { return double(dtCalcMode_); }
    unsigned getDTCalcInt() const override { return dtCalcInt_; }
    kavoro::Vector2<double> getTimestepLimits() const override { return timestepLimits_; }
    double getSafetyFactor() const override { return safetyFactor_; }
    unsigned getSubstep() const override { return substep_; }

    bool configured() const { return configured_; }
    bool slave() const { return slave_; }
    bool active() const { return active_; }
    bool on() const { return on_; }
    bool inUse() const { return active_ && on_; }
    quint64 cycles() const { return cycles_; }
    const double& age() const { return age_; }
    const double& givenTimestep() const { return givenTimestep_; }
    const double& maxTimestep() const { return maxTimestep_; }
    unsigned dtCalcMode() const { return dtCalcMode_; }
    unsigned dtCalcInt() const { return dtCalcInt_; }
    unsigned substep() const { return substep_; }
    const kavoro::Vector2<double>& timestepLimits() const { return timestepLimits_; }
    void timestepLimits(const double& lower, const double& upper) { timestepLimits_ = {lower, upper}; }
    bool energyOn() const { return energyOn_; }
    const double& safetyFactor() const { return safetyFactor_; }
    int extensionIndex() const { return extensionIndex_; }
    void extensionIndex(int index) { extensionIndex_ = index; }

    // The first four characters of the name.
    virtual QString getShortName() const { return getName().left(4); }
    virtual SolveLimitMap* currentSolveLimits() const = 0;
    virtual SolveLimitMap* targetSolveLimits() const = 0;
    // Registers entry under its name (replacing one of that name); its on flag follows inUse().
    virtual void addCycleEntry(CycleEntry* entry);
    // Every setting back to its default; the entries stay registered and follow inUse().
    virtual void resetModel();
    virtual void archive(kavoro::IArchive& archive);
    virtual void resetTargetSolveLimits() = 0;
    virtual void resetCurrentSolveLimits() = 0;
    virtual void validate() {}
    // (lower, upper) from the switched-on entries, the mode, safety factor and maximum.
    // Raises Exception when they admit no timestep.
    virtual kavoro::Vector2<double> computeTimestepLimits();
    // One cycle of dt: the clock and the current solve limits advance.
    virtual void incrementTime(const double& dt);
    // Empty while the solve must go on.
    virtual QStringList getLimitsMet() const = 0;
    virtual void computeCurrentSolveLimits() const = 0;
    virtual void outputTargetSolveLimits(kavoro3d::Terminal& terminal) const = 0;
    virtual void printSolveLimits(kavoro3d::Terminal& terminal) const;
    virtual void printEnergies(kavoro3d::Terminal& terminal) const;
    virtual QStringList getCycleStatusHeader() const = 0;
    virtual QStringList getCycleStatus() const = 0;
    virtual QString getSolveLimitsKeywords() const = 0;
    virtual QString getTimestepKeywords() const;
    // A property by its 1-based position in getAllProperties() (0: no such name).
    virtual QVariant getPropertyFromIndex(int index) const = 0;
    virtual bool setPropertyFromIndex(int index, const QVariant& value) = 0;
    QVariant getProperty(const QString& name) const override;
    // Applies the timestep keyword at position index; true when it set the timestep mode.
    // consumed becomes 1 when a value was read.
    virtual bool setTimestepKeywordFromIndex(unsigned index, unsigned* consumed, const kavoro::IParse& parse);
    virtual EnergyMap* energies() const { return const_cast<EnergyMap*>(&energies_); }
    virtual EnergyMap* energies() { return &energies_; }
    // Zeroes the energies and lets every entry add its share.
    virtual void updateEnergies();
    // Applies keyword, or with an empty keyword every timestep keyword the parser offers.
    bool setTimestepKeyword(const kavoro::IParse& parse, unsigned* consumed, const QString& keyword);

    CycleEntry* getCycleEntry(const QString& name) { return cycleEntries_.value(name, nullptr); }
    const CycleEntry* getCycleEntry(const QString& name) const { return cycleEntries_.value(name, nullptr); }
    QList<CycleEntry*> getAllCycleEntries() { return cycleEntries_.values(); }
    QList<const CycleEntry*> getAllCycleEntries() const;
    QStringList getAllCycleEntryNames() const { return cycleEntries_.keys(); }

signals:
    void configuredChanged(bool);
    void targetSolveLimitsChanged(const QStringList&);
    void slaveChanged(bool);
    void activeChanged(bool);
    void onChanged(bool);
    void givenTimestepChanged(double);
    void maxTimestepChanged(double);
    void dtCalcModeChanged(uint);
    void dtCalcIntChanged(uint);
    void safetyFactorChanged(double);
    void energyOnChanged(bool);
    void energyMapChanged();
    void substepChanged(uint);
    void propertyChanged(const QString& name);

public slots:
    // A latch: once configured, every further call does nothing.  Raises Exception when
    // asked to configure off a process that is not configured.
    void setConfigured(bool value);
    void setSlave(bool value) override;
    void setActive(bool value) override;
    void setOn(bool value) override;
    void setGivenTimestep(const double& value) override;
    void setMaxTimestep(const double& value) override;
    void setDTCalcMode(uint value) override;
    void setDTCalcInt(uint value) override;
    // Kept within [eps_, 1].
    void setSafetyFactor(const double& value) override;
    void setEnergyOn(bool value) override;
    void setSubstep(uint value) override;
    bool setProperty(const QString& name, const QVariant& value) override;

private slots:
    void onCycleEntryDestroyed(QObject* object);

private:
    void onInUseChanged(bool inUse);
    void setDefaults();

    bool configured_;
    quint64 cycles_;
    double age_;
    bool slave_;
    unsigned substep_;
    bool active_;
    bool on_;
    double safetyFactor_;
    double givenTimestep_;
    double maxTimestep_;
    unsigned dtCalcMode_;
    unsigned dtCalcInt_;
    kavoro::Vector2<double> timestepLimits_;
    EnergyMap energies_;
    bool energyOn_;
    // Not owned; sorted by name.
    QMap<QString, CycleEntry*> cycleEntries_;
    int extensionIndex_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::Process;
}
