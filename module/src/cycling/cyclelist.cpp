#include "cycling/cyclelist.h"

#include "core/globals.h"
#include "cycling/processlist.h"
#include "ostrel005_64/exception.h"

#include <QMetaObject>

#include <vector>

namespace didodave {

CycleList* CycleList::global_ = nullptr;

CycleList::CycleList(QObject* parent) : CycleEntry(parent), next_(calls_.end()) {
    global_ = this;
    addCall(this, "validateAll", validate_, true);
    addCall(this, "calculateTimestepAll", timestepCalculated_, true);
}

CycleList::~CycleList() {
    // Neither entries outliving the list nor the list's own destroyed() may call back into it.
    for (CycleEntry* entry : entries_) disconnect(entry, nullptr, this, nullptr);
    calls_.clear();
    entries_.clear();
    if (global_ == this) global_ = nullptr;
}

void CycleList::addCall(CycleEntry* entry, const char* method, const double& point, bool always) {
    if (entries_.insert(entry).second)
        connect(entry, &QObject::destroyed, this, &CycleList::onCycleEntryDestroyed);
    // lower_bound places the call ahead of every call already at an equal point.
    const auto added = calls_.emplace_hint(calls_.lower_bound(point), point, Call{entry, method, always});
    // A call added above the running one during a pass runs in this pass: when it landed
    // between the running call and the one due next, it becomes the one due next.
    if (inPass_ && point > runningPoint_ && (next_ == calls_.end() || point <= next_->first)) next_ = added;
}

void CycleList::cycle(const CycleData& data) {
    const CycleData* argument = &data;
    struct PassFlag {
        bool& flag;
        ~PassFlag() { flag = false; }
    } passFlag{inPass_};
    inPass_ = true;
    for (auto it = calls_.begin(); it != calls_.end(); it = next_) {
        next_ = std::next(it);
        runningPoint_ = it->first;
        const Call& call = it->second;
        if (!call.always && !call.entry->on()) continue;
        // The slot is looked up by name on every pass; an entry without it does nothing.
        QMetaObject::invokeMethod(call.entry, call.method, Qt::AutoConnection,
                                  QGenericArgument("const CycleData*", &argument));
    }
    next_ = calls_.end();
}

template <typename Visit>
void CycleList::visitEntries(Visit visit) {
    // A copy, so that entries destroyed or added by a visit leave the walk sound; a
    // destroyed entry has left entries_ and is skipped.
    const std::vector<CycleEntry*> snapshot(entries_.begin(), entries_.end());
    for (CycleEntry* entry : snapshot)
        if (entries_.count(entry)) visit(entry);
}

void CycleList::startAll() {
    visitEntries([](CycleEntry* e) { e->start(); });
}

void CycleList::finishAll() {
    visitEntries([](CycleEntry* e) { e->finish(); });
}

void CycleList::validateAll(const CycleData* cd) {
    visitEntries([cd](CycleEntry* e) { e->validate(cd); });
}

void CycleList::calculateTimestepAll(const CycleData*) {
    ProcessList* processes = ProcessList::instance();
    if (!processes) return;
    const kavoro::Vector2<double> limits = processes->computeTimestepLimits();
    if (limits.x() > limits.y()) throw kavoro::Exception("Incompatible timestep requirements accross active processes!");
    // Above a tenth of the square root of the largest double no bound was set.
    if (limits.y() == 0.0 || limits.y() > 1.3407807929942596e153)
        throw kavoro::Exception("Unable to determine a valid timestep.");
    if (Globals* globals = Globals::instance()) globals->setTimestep(limits.y());
}

void CycleList::onCycleEntryDestroyed(QObject* obj) {
    for (auto it = calls_.begin(); it != calls_.end();) {
        if (static_cast<QObject*>(it->second.entry) != obj) {
            ++it;
            continue;
        }
        if (it == next_) ++next_;
        it = calls_.erase(it);
    }
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (static_cast<QObject*>(*it) == obj) {
            entries_.erase(it);
            break;
        }
}

const CycleEntry* CycleList::find(const QString& name, const double& point, bool atPoint,
                                  Qt::CaseSensitivity cs) const {
    if (!atPoint) {
        for (const CycleEntry* entry : entries_)
            if (entry->getName().compare(name, cs) == 0) return entry;
        return nullptr;
    }
    const auto range = calls_.equal_range(point);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.entry->getName().compare(name, cs) == 0) return it->second.entry;
    return nullptr;
}

QList<CycleList::CallData> CycleList::getData(const CycleEntry* entry) const {
    QList<CallData> out;
    for (const auto& [point, call] : calls_)
        if (call.entry == entry) out.append({point, call.method, call.always});
    return out;
}

QStringList CycleList::cycleInfo(const QString& method, Qt::CaseSensitivity cs) const {
    QStringList out;
    for (const auto& [point, call] : calls_)
        if (QString::fromLatin1(call.method).compare(method, cs) == 0)
            out << QString::asprintf("%.4f", point) + QLatin1Char(' ') + call.entry->getName();
    return out;
}

bool CycleList::isReserved(const double& point) const {
    for (double named : {validate_, timestepCalculated_, equationsOfMotion_, bodyCoupling_, incrementTime_,
                         contactDetection_, forceDisplacement_, contactCoupling_})
        if (point == named) return true;
    return false;
}

} // namespace didodave
