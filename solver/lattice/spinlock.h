#pragma once
// The spin-lock words of lattice elements (nodes, springs, fluid joints, clusters): a plain
// int that is 0 when free and 1 when held.  Taking it is a compare-and-exchange 0 -> 1 retried
// until it succeeds; releasing it is an exchange with 0.  Critical sections are a handful of
// additions, so waiting threads spin instead of sleeping, but back off so that a contended
// word is not hammered with writes while its holder works.

#include <atomic>
#include <thread>

namespace voduzavavedur {

// Tells the processor that this thread is spinning, so that it yields pipeline resources to
// the other hardware thread of the core.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Takes the lock word; returns once this thread holds it.
inline void acquireSpinLock(int& word) {
    std::atomic_ref<int> lock(word);
    int expected = 0;
    if (lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) [[likely]]
        return;
    unsigned spins = 0;
    for (;;) {
        // Wait with plain loads until the word looks free; only then try to write it.
        while (lock.load(std::memory_order_relaxed) != 0) {
            if (++spins < 64) {
                spinPause();
            } else {
                // The holder may have been descheduled: let it run.
                std::this_thread::yield();
                spins = 0;
            }
        }
        expected = 0;
        if (lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
    }
}

// Releases a lock word this thread holds.
inline void releaseSpinLock(int& word) { std::atomic_ref<int>(word).exchange(0, std::memory_order_release); }

// Holds a lock word for the guard's lifetime; the word is released also when an exception
// leaves the guarded region.
class SpinLockGuard {
public:
    explicit SpinLockGuard(int& word) : word_(word) { acquireSpinLock(word_); }
    ~SpinLockGuard() { releaseSpinLock(word_); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    int& word_;
};

} // namespace voduzavavedur
