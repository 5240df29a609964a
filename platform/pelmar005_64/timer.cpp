#include "timer.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace kavoro {

namespace {

using Clock = std::chrono::steady_clock;

struct TimerRecord {
    Clock::duration total{};
    Clock::time_point started{};
    bool running = false;
};

using TimerMap = std::map<QString, TimerRecord>;

// Equal UTF-16 units, as QString's == compares, in one memcmp.
bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() &&
           std::memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size()) * sizeof(QChar)) == 0;
}

// Where a recent look-up found its timer, by where the characters of the name it was given
// lie.  The phases pass the same static string at every start and stop, so a look-up nearly
// always ends at one compare of equal names instead of a walk of the map comparing names.
struct RecentLookUp {
    const QChar* characters = nullptr;
    TimerMap::iterator timer;
};

// An ordered map so that names() comes out sorted without a separate sort.
struct TimerTable {
    std::mutex mutex;
    TimerMap timers;
    // Indexed by the address of the characters; an entry counts only when the name it leads
    // to equals the one looked up, so a string at the address of another makes no mistake.
    std::array<RecentLookUp, 64> recent;

    RecentLookUp& recentFor(const QString& name) {
        const auto address = reinterpret_cast<std::uintptr_t>(name.constData());
        return recent[(address >> 4) % recent.size()];
    }
    // The timer of name, or end() when there is none.  Under the mutex.
    TimerMap::iterator find(const QString& name) {
        RecentLookUp& r = recentFor(name);
        if (r.characters == name.constData() && sameText(r.timer->first, name)) return r.timer;
        const auto it = timers.find(name);
        if (it != timers.end()) r = RecentLookUp{name.constData(), it};
        return it;
    }
    // The timer of name, made when there is none.  Under the mutex.
    TimerRecord& findOrMake(const QString& name) {
        auto it = find(name);
        if (it == timers.end()) {
            // The key owns its characters: a name made over a caller's buffer
            // (QString::fromRawData) would otherwise change when the buffer does.
            QString key = name;
            key.detach();
            it = timers.emplace(std::move(key), TimerRecord()).first;
            recentFor(name) = RecentLookUp{name.constData(), it};
        }
        return it->second;
    }
    // Forgets every timer.  Under the mutex.
    void clear() {
        timers.clear();
        recent.fill(RecentLookUp());
    }
};

TimerTable& table() {
    // Built on first use and never destroyed, so timers stay usable from other statics'
    // destructors at exit.
    static TimerTable* t = new TimerTable;
    return *t;
}

} // namespace

void Timer::start(const QString& name) {
    const Clock::time_point now = Clock::now();
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    TimerRecord& r = t.findOrMake(name);
    if (r.running) return;
    r.started = now;
    r.running = true;
}

void Timer::stop(const QString& name) {
    const Clock::time_point now = Clock::now();
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.find(name);
    if (it == t.timers.end() || !it->second.running) return;
    it->second.total += now - it->second.started;
    it->second.running = false;
}

double Timer::totalDuration(const QString& name) {
    const Clock::time_point now = Clock::now();
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.find(name);
    if (it == t.timers.end()) return 0.0;
    Clock::duration total = it->second.total;
    if (it->second.running) total += now - it->second.started;
    return std::chrono::duration<double>(total).count();
}

void Timer::reset(const QString& name) {
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.find(name);
    if (it != t.timers.end()) it->second = TimerRecord();
}

void Timer::clear() {
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.clear();
}

QStringList Timer::names() {
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    QStringList out;
    out.reserve(static_cast<qsizetype>(t.timers.size()));
    for (const auto& entry : t.timers) out << entry.first;
    return out;
}

} // namespace kavoro
