#pragma once
// A wait condition that can be switched off for good, so that threads blocked on it (or
// about to block) are released when their work is being torn down.

#include <QMutex>
#include <QWaitCondition>

#include <climits>

namespace kavoro {

class WaitCondition {
public:
    WaitCondition() = default;
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    // Releases lockedMutex (held by the caller) and blocks until woken or until limitMs
    // milliseconds have passed (ULONG_MAX: no limit), then locks it again.  True when
    // woken; false on time-out and whenever the condition is unblocked (then at once).
    bool wait(QMutex* lockedMutex, unsigned long limitMs = ULONG_MAX);
    // Wakes one waiting thread, if any.
    void wakeOne();
    // Wakes every waiting thread.
    void wakeAll();
    // Ends every current and future wait: waits return false from now on.
    void unblock();
    // True once unblock was called.
    bool isUnblocked() const;

private:
    // Guards unblocked_ and the hand-over between the caller's mutex and cond_, so a wake
    // or unblock issued after a waiter checked the flag cannot be lost.
    mutable QMutex mutex_;
    QWaitCondition cond_;
    bool unblocked_ = false;
};

} // namespace kavoro
