#pragma once
// A lock of one 32-bit word for short critical sections: spins with a pause, then yields.

#include "pelmar005_64/cpurelax.h"

#include <atomic>
#include <thread>

#include <QtGlobal>

namespace kavoro {

class CheapSpinLock {
public:
    CheapSpinLock() = default;
    CheapSpinLock(const CheapSpinLock&) = delete;
    CheapSpinLock& operator=(const CheapSpinLock&) = delete;

    void lock() {
        for (unsigned spins = 0; word_.exchange(1, std::memory_order_acquire) != 0; ++spins) {
            while (word_.load(std::memory_order_relaxed) != 0) {
                if (spins < 64) cpuRelax();
                else std::this_thread::yield();
            }
        }
    }
    bool tryLock() { return word_.exchange(1, std::memory_order_acquire) == 0; }
    void unlock() { word_.store(0, std::memory_order_release); }
    bool isLocked() const { return word_.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<quint32> word_{0};
};

} // namespace kavoro
