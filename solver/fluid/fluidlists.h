#pragma once
// The two element lists of the fluid network: every fluid joint and every pipe of the process,
// in creation order, each able to run a loop body over its elements in parallel chunks.
// Neither owns its elements: the network deletes them (they return to their pools) before it
// drops the lists.

#include "lattice/latticelist.h"
#include "lattice/multicontainer.h"

#include "fluid/fjoint.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace voduzavavedur {

// Chunk length of both fluid lists: a flow chunk does a few hundred flops per element, so
// 200 keeps hand-out costs negligible and the load balanced.
inline constexpr std::uint64_t kFluidChunkSize = 200;
// The shortest chunk of the fluid lists worth handing to another thread: a small network's
// loops are cut no finer, and a list of fewer elements runs on the calling thread.
inline constexpr std::uint64_t kFluidMinChunkLength = 100;
// A loop of either list over fewer elements than this runs on the calling thread: a joint or
// pipe costs some tens of nanoseconds, so on a small network waking the pool and waiting for
// it costs more than the loop it would share (and far more when the processors are busy with
// other work, since the loop then waits for every thread it woke to get a processor).
inline constexpr qsizetype kSharedLoopElements = 4000;

// Stamps that tell whether a fluid list changed since a layout was built from it: every
// change (an element added, the change hooks) takes a new stamp from one process-wide counter,
// so a list moved over another one never shows the stamp the other had.
class ListStamp {
public:
    std::uint64_t value() const { return value_; }
    void renew();

private:
    std::uint64_t value_ = 0;
};

// What both fluid lists are: the elements of one kind (FJoint or Pipe) in creation order,
// cut into chunks for the pool.
template <class Element>
class FluidElementList : public MultiContainer<Element*, LatticeList<Element*>> {
    using Base = MultiContainer<Element*, LatticeList<Element*>>;

public:
    using typename Base::Position;

    FluidElementList() {
        this->setChunkSize(kFluidChunkSize);
        this->setMinChunkLength(kFluidMinChunkLength);
    }
    // Releases the list, not the elements.
    ~FluidElementList() override = default;

    // True when the element at position is a copy of another process's element; always false
    // while no MPI domain is set.
    bool isGhost(Position position) const { return this->domain_ != nullptr && (*this)[position]->ghost; }
    // True when a loop over the list is handed to the pool: the list holds at least
    // kSharedLoopElements.  A loop that is not runs on the calling thread as thread 0 of 1, so
    // per-thread records of such a loop need only one slot.  The results are the same either way.
    bool sharesLoops() const { return this->size() >= kSharedLoopElements; }
    // As MultiContainer::runParallel, on the calling thread unless sharesLoops().
    template <class Body>
    void runParallel(Body&& body, bool parallelAllowed = true, kavoro::ThreadPool* pool = kavoro::ThreadPool::global_) {
        if (reversedHandOut_) {
            runReversed(body, pool);
            return;
        }
        Base::runParallel(std::forward<Body>(body), parallelAllowed && sharesLoops(), pool);
    }
    template <class Body, class Arg>
    void runParallel(Body&& body, Arg* argument, bool parallelAllowed = true,
                     kavoro::ThreadPool* pool = kavoro::ThreadPool::global_) {
        if (reversedHandOut_) {
            auto withArgument = [&body, argument](Position first, Position end, int index, int count) {
                body(first, end, index, count, argument);
            };
            runReversed(withArgument, pool);
            return;
        }
        Base::runParallel(std::forward<Body>(body), argument, parallelAllowed && sharesLoops(), pool);
    }
    // For tests: while on, every loop over the list runs on the calling thread as thread 0, in
    // chunks of the length the pool's loops cut, from the last chunk to the first.  The pool
    // may hand the chunks out in any order; this one is fixed, so that a body whose results
    // hang on the order the chunks run in shows it in every run.
    void setReversedHandOut(bool on) { reversedHandOut_ = on; }
    // Appends element and keeps the chunk table in line with it on the global pool.
    void add(Element* element);
    // Changes with every add and change hook (see ListStamp).
    std::uint64_t stamp() const { return stamp_.value(); }
    void firstChangeHook() override;
    void secondChangeHook() override;

private:
    template <class Body>
    void runReversed(Body& body, const kavoro::ThreadPool* pool) {
        const Position count = this->size();
        if (count == 0) return;
        const int threads = pool != nullptr ? static_cast<int>(pool->threadCount()) : 1;
        const Position length =
            std::max<Position>(Base::chunkLength(count, kFluidChunkSize), static_cast<Position>(kFluidMinChunkLength));
        // Every chunk is that long but the last, which holds the rest.
        const Position chunks = std::max<Position>(count / length, 1);
        for (Position k = chunks - 1; k >= 0; --k) {
            const Position first = k * length;
            const Position end = k + 1 == chunks ? count : first + length;
            if constexpr (std::is_invocable_v<Body&, Base&, Position, Position, int, int>)
                body(static_cast<Base&>(*this), first, end, 0, threads);
            else if constexpr (std::is_invocable_v<Body&, Position, Position, int, int>)
                body(first, end, 0, threads);
            else
                body(first, end);
        }
    }

    ListStamp stamp_;
    bool reversedHandOut_ = false;
};

extern template class FluidElementList<FJoint>;
extern template class FluidElementList<Pipe>;

// Every fluid joint of the process.
class FJointList final : public FluidElementList<FJoint> {};

// Every pipe of the process.
class PipeList final : public FluidElementList<Pipe> {};

} // namespace voduzavavedur
