#pragma once
// Named cumulative timers of the process: the model code brackets its phases with start and
// stop under a phase name and reads the accumulated time afterwards.

#include <QString>
#include <QStringList>

#include <utility>

namespace kavoro {

class Timer {
public:
    Timer() = delete;

    // Starts the named timer, creating it when needed.  Starting a running timer keeps the
    // interval it is in.
    static void start(const QString& name);
    // Adds the time since the matching start to the timer's total; nothing for a timer that is
    // not running.
    static void stop(const QString& name);
    // The accumulated seconds of the timer, a running interval included; 0 for an unknown name.
    static double totalDuration(const QString& name);
    // Sets the timer's total to 0 and stops it.
    static void reset(const QString& name);
    // Forgets every timer.
    static void clear();
    // The names of the known timers, sorted.
    static QStringList names();
};

// Starts the named timer and stops it however the scope ends.
class TimerScope {
public:
    explicit TimerScope(QString name) : name_(std::move(name)) { Timer::start(name_); }
    ~TimerScope() { Timer::stop(name_); }
    TimerScope(const TimerScope&) = delete;
    TimerScope& operator=(const TimerScope&) = delete;

private:
    QString name_;
};

} // namespace kavoro
