/*
 * Gives every change to a fluid list a fresh stamp: add and both change hooks draw the next number
 * from one process-wide counter, so comparing stamps shows whether a list has changed.
 */
#include "fluid/fluidlists.h"

#include "pelmar005_64/threadpool.h"

#include <atomic>

namespace voduzavavedur {

namespace {
// Zero is never handed out, so it marks a list that has not changed yet.
std::atomic<std::uint64_t> lastStamp{0};
} // namespace

void ListStamp::renew() { value_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

template <class Element>
void FluidElementList<Element>::add(Element* element) {
    this->append(element);
    stamp_.renew();
    this->refreshChunks(true, kavoro::ThreadPool::global_);
}

template <class Element>
void FluidElementList<Element>::firstChangeHook() {
    stamp_.renew();
    Base::firstChangeHook();
}

template <class Element>
void FluidElementList<Element>::secondChangeHook() {
    stamp_.renew();
    Base::secondChangeHook();
}

template class FluidElementList<FJoint>;
template class FluidElementList<Pipe>;

} // namespace voduzavavedur
