#pragma once
// An interrupt check handed to long operations: they call poll() now and then and stop
// when it answers false.

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace kavoro {

class Poll {
public:
    Poll() = default;
    // check is asked on every poll; returning false interrupts the operation.
    explicit Poll(std::function<bool()> check) : check_(std::move(check)) {}
    virtual ~Poll() = default;

    // True while the operation may go on.  Once interrupted, a poll stays interrupted.
    virtual bool poll();
    // Asks the operation to stop at its next poll; safe from any thread.
    void interrupt() { interrupted_.store(true, std::memory_order_relaxed); }
    bool isInterrupted() const { return interrupted_.load(std::memory_order_relaxed); }

private:
    std::function<bool()> check_;
    std::atomic<bool> interrupted_{false};
};

} // namespace kavoro
