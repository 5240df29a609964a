#pragma once
// The registry of the simulation processes, answering for all of them together in every
// cycle: combined timestep limits, time advance, validation, the stop test, status columns,
// energies, model reset and archive.

#include "cycling/cycleentry.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {
class Parse;
class Terminal;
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

    // Command handlers: each reads from the parser's current token and stops, leaving it
    // unread, at the first token it does not know.  Values that fail to read raise the
    // parser's error; what was applied before stays applied.
    // Process names: configures each (a new extension index) and reports it.
    virtual void processConfigureCommand(kavoro3d::Parse& parse);
    // [bool] for every process in use, then names each with [bool].
    virtual void processEnergyCommand(kavoro3d::Parse& parse);
    // Timestep keywords for every active process, then names each with its own keywords;
    // true when some keyword set a timestep mode.
    virtual bool processTimestepCommand(kavoro3d::Parse& parse);
    // Solve-limit keywords for every active process, then names each with its own.  The whole
    // line is read before any limit is set: the limits read go to copies of the targets, and
    // the targets take them once lineEnds (the caller's check of the rest of the line) has
    // returned; a line that any reading or lineEnds refuses sets nothing.
    virtual void setAllTargetSolveLimits(kavoro3d::Parse& parse, const std::function<void()>& lineEnds = {});
    virtual void outputAllTargetSolveLimits(kavoro3d::Terminal& terminal);

    // The model timestep that the cycle's timestep step set last (0 before the first).

signals:
    void processAdded(const QString& name, unsigned int index);

public slots:
    // Advances every process in use by the model timestep.
    virtual void incrementTime(const CycleData* data);

private:
    // Runs step for each process named by the tokens in turn, until a token names none.
    template <typename Step>
    void namedProcessSection(kavoro3d::Parse& parse, Step step);
    // Hands each keyword of the active processes' lists (keywordsOf) to its owners, last
    // process first, each reading the same value tokens; apply returns the tokens it read.
    template <typename KeywordsOf, typename Apply>
    void dispatchKeywords(kavoro3d::Parse& parse, KeywordsOf keywordsOf, Apply apply);

    static ProcessList* global_;
    QMap<QString, Process*> processes_;
    QMap<QString, unsigned> extensionIndices_;
    QList<unsigned> activeProcesses_;
    unsigned extensionCount_ = 0;
};

} // namespace didodave

namespace kavoro3d {
using didodave::ProcessList;
}
