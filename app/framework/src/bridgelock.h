#pragma once
// The lock of the engine bridge: every mutex shared between the GUI thread and the kernel
// thread is taken with a try-lock of 30 s, and a lock that cannot be had names its site.

#include "ostrel005_64/exception.h"

#include <QMutex>

namespace didodave {

class BridgeLock {
public:
    // Throws kavoro::Exception "Mutex timeout in <line> / <file>." after 30 s.
    BridgeLock(QMutex& mutex, int line, const char* file) : mutex_(mutex) {
        if (!mutex_.tryLock(30000))
            throw kavoro::Exception(QStringLiteral("Mutex timeout in %1 / %2."), line, QString::fromLatin1(file));
    }
    ~BridgeLock() {
        if (locked_) mutex_.unlock();
    }
    BridgeLock(const BridgeLock&) = delete;
    BridgeLock& operator=(const BridgeLock&) = delete;
    // Releases the mutex before the scope ends.
    void unlock() {
        if (locked_) mutex_.unlock();
        locked_ = false;
    }

private:
    QMutex& mutex_;
    bool locked_ = true;
};

} // namespace didodave
