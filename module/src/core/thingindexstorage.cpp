/*
 * Keeps idle ThingIndex proxies in lists by type id, under one mutex. A claim takes the proxy last
 * restored, or has the type's prototype make one when the list is empty. A type must therefore be
 * registered through addType before its first claim.
 */
#include "core/thingindexstorage.h"

#include "ostrel005_64/exception.h"

namespace kavoro3d {

ThingIndexStorage* ThingIndexStorage::global_ = nullptr;

namespace {
constexpr int kClaimTimeoutMs = 30000;

// Holds the storage's mutex while the scope lasts, raising the time-out message when it
// cannot be had in time.
class TimedLock {
public:
    // When the wait of 30000 ms fails, the constructor throws, so the destructor never runs and
    // cannot unlock a mutex this scope does not hold.
    explicit TimedLock(QMutex& mutex) : mutex_(mutex) {
        if (!mutex_.tryLock(kClaimTimeoutMs))
            throw kavoro::Exception(QStringLiteral("Mutex timeout in %1 / %2."), 43,
                                    QStringLiteral("src\\thingindexstorage"));
    }
    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;
    ~TimedLock() { mutex_.unlock(); }

private:
    QMutex& mutex_;
};
} // namespace

ThingIndexStorage::ThingIndexStorage() { global_ = this; }

ThingIndexStorage::~ThingIndexStorage() {
    for (auto& [type, prototype] : prototypes_) delete prototype;
    for (auto& [type, list] : pool_)
        for (ThingIndex* object : list) delete object;
    global_ = nullptr;
}

void ThingIndexStorage::addType(ThingIndex* prototype) {
    if (!prototype) return;
    TimedLock hold(lock_);
    prototypes_[prototype->getType()] = prototype;
}

ThingIndex* ThingIndexStorage::claim(const unsigned& type) {
    TimedLock hold(lock_);
    QList<ThingIndex*>& list = pool_[type];
    if (list.isEmpty()) {
        const auto it = prototypes_.find(type);
        if (it == prototypes_.end() || !it->second)
            throw kavoro::Exception(QStringLiteral("No thing index of type %1 is registered."), type);
        // create() runs with the mutex held, so it must not call back into the storage. The new
        // proxy enters the pool only when it is restored.
        return it->second->create();
    }
    return list.takeLast();
}

void ThingIndexStorage::restore(ThingIndex* object) {
    if (!object) return;
    TimedLock hold(lock_);
    pool_[object->getType()].append(object);
}

} // namespace kavoro3d
