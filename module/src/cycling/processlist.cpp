/*
 * Keeps the processes in a map by name and answers for them as one: timestep limits, status and
 * the stop test each come from a loop that asks the processes in turn and merges their replies.
 * These loops run in name order, since the map is sorted, while extension indices follow the order
 * of add(). Work done in a cycle goes to processes in use, status columns and limit resets to
 * active ones.
 */
#include "cycling/processlist.h"

#include "core/globals.h"
#include "cycling/cyclelist.h"
#include "cycling/process.h"
#include "ostrel005_64/exception.h"
#include "parse/parse.h"
#include "pelmar005_64/iarchive.h"

#include <algorithm>
#include <limits>

namespace didodave {

ProcessList* ProcessList::global_ = nullptr;

ProcessList::ProcessList(QObject* parent) : CycleEntry(parent) {
    global_ = this;
    // The entry is registered only if the cycle list exists by now, so that list has to be
    // constructed first.
    if (CycleList* cycles = CycleList::instance())
        cycles->addCall(this, "incrementTime", CycleList::incrementTime_, true);
}

ProcessList::~ProcessList() {
    // A list constructed later has taken over the pointer, and destroying the older one must not
    // clear it.
    if (global_ == this) global_ = nullptr;
}

QList<const Process*> ProcessList::allProcesses(bool activeOnly) const {
    QList<const Process*> out;
    for (const Process* p : processes_)
        if (!activeOnly || p->active()) out << p;
    return out;
}

QList<Process*> ProcessList::allProcesses(bool activeOnly) {
    QList<Process*> out;
    for (Process* p : std::as_const(processes_))
        if (!activeOnly || p->active()) out << p;
    return out;
}

Process* ProcessList::findProcess(kavoro3d::Parse& parse) const {
    for (Process* p : processes_)
        if (parse.isKeyword(p->getName(), nullptr) == kavoro::IParse::Ok) return p;
    return nullptr;
}

void ProcessList::activateProcess(unsigned index) {
    if (!activeProcesses_.contains(index)) activeProcesses_ << index;
}

Process* ProcessList::add(Process* process) {
    const QString name = process->getName();
    // Checked before any change, so a refused name leaves the registry as it was.
    if (processes_.contains(name)) throw kavoro::Exception("Process %1 has already been added!", name);
    processes_.insert(name, process);
    extensionCount_ = unsigned(processes_.size());
    // The size already counts the new entry, hence the minus one: the first process added gets
    // index 0, the third index 2.
    extensionIndices_.insert(name, extensionCount_ - 1);
    // As a QObject child the process is deleted along with this list.
    process->setParent(this);
    emit processAdded(name, extensionCount_ - 1);
    return process;
}

void ProcessList::validate(const CycleData*) {
    for (Process* p : std::as_const(processes_))
        if (p->inUse()) p->validate();
}

kavoro::Vector2<double> ProcessList::computeTimestepLimits() {
    // Starts from the widest range, which is also the answer when no process is in use. Limits of
    // (0, 0.5) and (0.1, 0.3) combine to (0.1, 0.3).
    double lower = 0.0;
    double upper = std::numeric_limits<double>::max();
    for (Process* p : std::as_const(processes_)) {
        if (!p->inUse()) continue;
        const kavoro::Vector2<double> limits = p->computeTimestepLimits();
        lower = std::max(lower, limits.x());
        upper = std::min(upper, limits.y());
    }
    return {lower, upper};
}

void ProcessList::incrementTime(const CycleData*) {
    const Globals* globals = Globals::instance();
    const double dt = globals ? globals->timestep() : 0.0;
    for (Process* p : std::as_const(processes_))
        if (p->inUse()) p->incrementTime(dt);
}

QStringList ProcessList::getLimitsMet() {
    QStringList result;
    for (Process* p : std::as_const(processes_)) {
        if (!p->inUse() || p->slave()) continue;
        const QStringList met = p->getLimitsMet();
        // One master with nothing met discards what earlier ones reported; the result is also
        // empty when no master is in use.
        if (met.isEmpty()) return {};
        result << met;
    }
    return result;
}

QStringList ProcessList::getCycleStatusHeader() {
    QStringList out;
    for (Process* p : std::as_const(processes_))
        if (p->active()) out << p->getCycleStatusHeader();
    return out;
}

QStringList ProcessList::getCycleStatus() {
    QStringList out;
    for (Process* p : std::as_const(processes_))
        if (p->active()) out << p->getCycleStatus();
    return out;
}

void ProcessList::updateEnergies() {
    for (Process* p : std::as_const(processes_))
        if (p->inUse() && p->energyOn()) p->updateEnergies();
}

void ProcessList::resetModel() {
    for (Process* p : std::as_const(processes_)) p->resetModel();
    activeProcesses_.clear();
    activeProcesses_ << extensionIndex(QStringLiteral("mechanical"));
}

void ProcessList::resetAllTargetLimits() {
    for (Process* p : std::as_const(processes_))
        if (p->active()) p->resetTargetSolveLimits();
}

void ProcessList::resetAllCurrentLimits() {
    for (Process* p : std::as_const(processes_))
        if (p->active()) p->resetCurrentSolveLimits();
}

void ProcessList::checkSettings() const {
    int slaves = 0, masters = 0;
    // Counts every registered process, in use or not; a registry without slaves passes, even an
    // empty one.
    for (const Process* p : processes_) (p->slave() ? slaves : masters)++;
    if (slaves > 0 && masters == 0) throw kavoro::Exception("Inconsistent master/slave process relationship !");
}

void ProcessList::archive(kavoro::IArchive& archive) {
    archive.version(version_, "ProcessList");
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        // Each record is preceded by true and the process name, and a final false ends the run, so
        // no count is stored.
        for (auto it = processes_.cbegin(); it != processes_.cend(); ++it) {
            kavoro::checkSave(archive);
            ds << true << it.key();
            it.value()->archive(archive);
        }
        kavoro::checkSave(archive);
        ds << false;
    } else if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        bool more = false;
        ds >> more;
        while (more) {
            kavoro::checkRestore(archive);
            QString name;
            ds >> name;
            // Lookup by name lets processes be registered in another order than when saved; one
            // absent from the file is left untouched.
            Process* p = processes_.value(name, nullptr);
            if (!p) throw kavoro::Exception("Process %1 not found, must be available to restore this save file.", name);
            p->archive(archive);
            kavoro::checkRestore(archive);
            ds >> more;
        }
    } else if (archive.isRemap()) {
        for (Process* p : std::as_const(processes_)) p->archive(archive);
    }
}

} // namespace didodave
