#include "fluid/fluidlists.h"

#include "pelmar005_64/threadpool.h"

#include <atomic>

namespace voduzavavedur {

namespace {
std::atomic<std::uint64_t> lastStamp{0};
} // namespace

void ListStamp::renew() { value_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

void FJointList::add(FJoint* joint) {
    append(joint);
    stamp_.renew();
    refreshChunks(true, kavoro::ThreadPool::global_);
}

void FJointList::firstChangeHook() {
    stamp_.renew();
    MultiContainer::firstChangeHook();
}

void FJointList::secondChangeHook() {
    stamp_.renew();
    MultiContainer::secondChangeHook();
}

void PipeList::add(Pipe* pipe) {
    append(pipe);
    stamp_.renew();
    refreshChunks(true, kavoro::ThreadPool::global_);
}

void PipeList::firstChangeHook() {
    stamp_.renew();
    MultiContainer::firstChangeHook();
}

void PipeList::secondChangeHook() {
    stamp_.renew();
    MultiContainer::secondChangeHook();
}

} // namespace voduzavavedur
