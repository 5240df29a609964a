#pragma once
// A process-wide mark of writes, and the epochs its settles count, for what is made from many
// objects and must tell cheaply whether any of them was written since.  Every write that may
// change such an object raises the mark, which costs one load once it is up; settling takes
// the mark down and returns an epoch that differs from every earlier one when the mark was up.
// What was made from the objects (or checked against them) before a settle still holds for as
// long as later settles return the same epoch, or epoch() does: the mark stayed down, and no
// other settle counted a write since.

#include <atomic>
#include <cstdint>

namespace voduzavavedur {

class WriteEpoch {
public:
    void note() {
        if (!written_.load(std::memory_order_relaxed)) [[unlikely]]
            written_.store(true, std::memory_order_relaxed);
    }
    // Takes the mark down, counting a new epoch when it was up; the current epoch.  Called by
    // one thread while no loop writes the objects.
    std::uint64_t settle() {
        if (written_.exchange(false, std::memory_order_acq_rel))
            return epoch_.fetch_add(1, std::memory_order_acq_rel) + 1;
        return epoch_.load(std::memory_order_acquire);
    }
    // The epoch of the last settle, or 0 while a write since it is marked (epochs start at 1).
    std::uint64_t epoch() const {
        if (written_.load(std::memory_order_acquire)) return 0;
        return epoch_.load(std::memory_order_acquire);
    }

private:
    // Each on a line of its own, away from the counters that change.  The mark starts up: no
    // settle has vouched for anything yet.
    alignas(64) std::atomic<bool> written_{true};
    alignas(64) std::atomic<std::uint64_t> epoch_{1};
};

} // namespace voduzavavedur
