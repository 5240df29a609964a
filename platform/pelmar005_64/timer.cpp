#include "timer.h"

#include <chrono>
#include <map>
#include <mutex>

namespace kavoro {

namespace {

using Clock = std::chrono::steady_clock;

struct TimerRecord {
    Clock::duration total{};
    Clock::time_point started{};
    bool running = false;
};

// An ordered map so that names() comes out sorted without a separate sort.
struct TimerTable {
    std::mutex mutex;
    std::map<QString, TimerRecord> timers;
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
    TimerRecord& r = t.timers[name];
    if (r.running) return;
    r.started = now;
    r.running = true;
}

void Timer::stop(const QString& name) {
    const Clock::time_point now = Clock::now();
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.timers.find(name);
    if (it == t.timers.end() || !it->second.running) return;
    it->second.total += now - it->second.started;
    it->second.running = false;
}

double Timer::totalDuration(const QString& name) {
    const Clock::time_point now = Clock::now();
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.timers.find(name);
    if (it == t.timers.end()) return 0.0;
    Clock::duration total = it->second.total;
    if (it->second.running) total += now - it->second.started;
    return std::chrono::duration<double>(total).count();
}

void Timer::reset(const QString& name) {
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.timers.find(name);
    if (it != t.timers.end()) it->second = TimerRecord();
}

void Timer::clear() {
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.timers.clear();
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
