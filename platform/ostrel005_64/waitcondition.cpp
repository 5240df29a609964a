#include "waitcondition.h"

#include <QDeadlineTimer>

#include <limits>

namespace kavoro {

bool WaitCondition::wait(QMutex* lockedMutex, unsigned long limitMs) {
    mutex_.lock();
    if (unblocked_) {
        mutex_.unlock();
        return false;
    }
    // The caller's mutex is released only once ours is held: a waker has to take ours
    // first, so it cannot slip in between the release and the wait.
    lockedMutex->unlock();
    // Precise, so that a time-out never comes early; a limit beyond what a deadline can
    // hold is as good as none.
    const bool noLimit = limitMs == ULONG_MAX || limitMs > static_cast<unsigned long>(std::numeric_limits<qint64>::max());
    const QDeadlineTimer deadline = noLimit ? QDeadlineTimer(QDeadlineTimer::Forever)
                                            : QDeadlineTimer(static_cast<qint64>(limitMs), Qt::PreciseTimer);
    const bool woken = cond_.wait(&mutex_, deadline);
    const bool result = woken && !unblocked_;
    mutex_.unlock();
    // Taken after ours is released, so the lock order stays caller's mutex before ours.
    lockedMutex->lock();
    return result;
}

void WaitCondition::wakeOne() {
    const QMutexLocker lock(&mutex_);
    cond_.wakeOne();
}

void WaitCondition::wakeAll() {
    const QMutexLocker lock(&mutex_);
    cond_.wakeAll();
}

void WaitCondition::unblock() {
    const QMutexLocker lock(&mutex_);
    unblocked_ = true;
    cond_.wakeAll();
}

bool WaitCondition::isUnblocked() const {
    const QMutexLocker lock(&mutex_);
    return unblocked_;
}

} // namespace kavoro
