#pragma once
// What a step of spring arrays that checks every spring position vouches for.

#include <QtGlobal>

#include <atomic>

namespace voduzavavedur {

// What a step that checks every spring position vouches for: the stamp of the writes that
// may change it (a count, or counts) as it was when that step began.  begin() starts a step
// at the stamp now: the step before it vouches when it went through all positions, and
// the new step checks while the stamp differs from the one vouched for.
template <class Stamp>
class Vouching {
public:
    void begin(const Stamp& now, qsizetype positions) {
        if (check_ && checked_.load(std::memory_order_relaxed) == positions) vouched_ = seen_;
        checked_.store(0, std::memory_order_relaxed);
        seen_ = now;
        check_ = seen_ != vouched_;
    }
    // What the stamp of the step begun stands for holds: its step need not check.
    void vouch() {
        vouched_ = seen_;
        check_ = false;
    }
    // Nothing is vouched for: the step begun and those after it check until one has gone
    // through every position.
    void distrust() {
        vouched_ = Stamp();
        check_ = true;
    }
    bool checks() const { return check_; }
    void countChecked(qsizetype count) { checked_.fetch_add(count, std::memory_order_relaxed); }

private:
    Stamp vouched_{};
    Stamp seen_{};
    bool check_ = true;
    std::atomic<qsizetype> checked_{0};
};

} // namespace voduzavavedur
