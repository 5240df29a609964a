#include "modelreadguard.h"

namespace didodave {

namespace {

// The claims alive on this thread; only the outermost one acquires the guard.
thread_local int claimDepth = 0;
// Whether the outermost claim of this thread holds the guard.
thread_local bool outerClaimed = false;

} // namespace

ModelReadGuard* ModelReadGuard::global_ = nullptr;

ModelReadGuard::~ModelReadGuard() {
    if (global_ == this) global_ = nullptr;
}

ModelReadClaim::ModelReadClaim(int timeoutMs) {
    if (claimDepth++ == 0) {
        ModelReadGuard* guard = ModelReadGuard::global_;
        acquired_ = guard != nullptr && guard->tryAcquire(timeoutMs);
        if (acquired_) guard_ = guard;
        outerClaimed = guard == nullptr || acquired_;
    }
    claimed_ = outerClaimed;
}

ModelReadClaim::~ModelReadClaim() {
    if (--claimDepth == 0) {
        if (acquired_) guard_->release();
        outerClaimed = false;
    }
}

} // namespace didodave
