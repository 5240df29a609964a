#pragma once
// The parallel loop over the elements of a container.
//
// MultiContainer<E, Storage> is the storage (anything with size(): LatticeList, LatticeVector,
// a std::vector of map entries) plus the loop machinery: the elements are cut into contiguous
// chunks, and the calling thread and the services of the thread pool take chunks until none
// is left.  The loop body is called once per chunk with a pair of positions and walks the chunk
// itself, so there is no call per element and the body's loop is compiled together with the
// body.
//
// Hand-out: the chunks are split into one contiguous range per thread of the loop, each with
// its own counter; a thread takes the chunks of its own range first and then those left in the
// others' ranges, in turn.  So, loop after loop, a thread works mostly on the same elements and
// finds them in its own caches, while a thread that starts late or runs slow still has its
// work taken over.
//
// Chunk layout: with m elements and chunk size b, the chunk length is b when m / b >= 20 and
// max(m / 20, 1) otherwise, so a small container still gives about 20 chunks for load
// balance.  A container may set a shortest chunk worth handing to another thread
// (setMinChunkLength): no chunk is cut shorter, and a container of fewer elements than two such
// chunks runs its loops on the calling thread, since waking the pool would cost more than the
// work it shares.  Every chunk has that length except the last, which holds the rest.  The table of
// chunk starts is cached for the thread count of the loop; it is cut again when the thread
// count changes, after a change hook, after the chunk size changed, or when the element count
// no longer matches the end of the table.
//
// Chunk homes: instead of the cut above, the owner of a container may give it a table of its
// own (setChunkLayout): chunks of any lengths, each with the thread whose range it belongs to,
// so that the elements a thread works on in this container's loops are those whose data its
// loops over another container leave in its caches.  Which thread takes a chunk never changes
// a result (the bodies write per element or into per-thread slots that are merged in a fixed
// order), so a layout changes only where the work runs.  The table is kept until a change
// hook, a change of the chunk settings or of the element count drops it; a loop whose thread
// count is not the layout's splits its chunks evenly instead.
//
// Body forms (checked in this order; index is the thread index, 0 on the calling thread, or
// the chunk number when passChunkIndex is set; threadCount is the pool's services + 1, or 1 in
// a serial run):
//   body(container, first, end, index, threadCount)
//   body(first, end, index, threadCount)
//   body(first, end)
// The argument form of runParallel appends its pointer argument to the first two forms.
//
// The caller's own work beside a loop (runParallelRangeBeside): the services start on the
// chunks while the calling thread does work that shares nothing with them, and then it takes
// the chunks left: the caller's serial work and the loop run at the same time.
//
// Loops over part of the elements (runParallelRange): the chunks of the table that meet the
// range, each cut to it, in the ranges of a loop over every element, so that each thread still
// starts on its own elements and a chunk that holds none of the range is never handed out.

#include "lattice/latticelist.h"

#include "pelmar005_64/threadpool.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace voduzavavedur {

// What code outside the template may do with any parallel container: tell it that its
// elements changed, so that the next loop cuts them again.
class IMultiContainer {
public:
    virtual ~IMultiContainer() = default;
    // Drops the cached chunk table (the elements were inserted, removed or reordered).
    virtual void firstChangeHook() = 0;
    // Same promise as firstChangeHook.
    virtual void secondChangeHook() = 0;
};

namespace multicontainer_detail {

// Marks the current thread as driving a parallel loop of some container, so that a loop
// started from inside a loop body runs on the current thread instead of restarting the pool
// it is itself part of.
class DrivingScope {
public:
    DrivingScope();
    ~DrivingScope();
    DrivingScope(const DrivingScope&) = delete;
    DrivingScope& operator=(const DrivingScope&) = delete;

private:
    bool previous_;
};

// True when the current thread is inside a run of a pool (a service, or a driving caller).
bool insideRun();

} // namespace multicontainer_detail

template <class E, class Storage>
class MultiContainer : public Storage, public IMultiContainer {
public:
    using Element = E;
    // Element positions are indices into the storage.
    using Position = qsizetype;
    // The chunk size every new container starts with.
    static constexpr std::uint64_t kDefaultChunkSize = 1000;

    // The work one pool service does in a loop: take chunks of its container until none is
    // left.  One per service; the container refills them at every loop.
    class MultiThreadObject final : public kavoro::ThreadObject {
    public:
        // Called by the service with its thread index and the loop's thread count.
        void run(unsigned index, unsigned count) override {
            MultiContainer& c = *container_;
            void* body = c.threadBody_;
            const auto call = threadFunction_;
            c.takeChunks([&](Position first, Position end, int i, int n) { call(body, c, first, end, i, n); },
                         passChunkIndex_, static_cast<int>(index), static_cast<int>(count));
        }

    private:
        friend class MultiContainer;
        bool passChunkIndex_ = false;
        MultiContainer* container_ = nullptr; // borrowed: the container of the running loop
        void (*threadFunction_)(void*, MultiContainer&, Position, Position, int, int) = nullptr;
    };

    MultiContainer() = default;
    using Storage::Storage;
    // Copies elements, domain and the chunk table; the copy's per-thread objects start empty.
    MultiContainer(const MultiContainer& other) : Storage(other), IMultiContainer() { copyLoopState(other); }
    // Takes over elements, domain and the chunk table.
    MultiContainer(MultiContainer&& other) noexcept : Storage(std::move(other)), IMultiContainer() { moveLoopState(other); }
    MultiContainer& operator=(const MultiContainer& other) {
        if (this != &other) {
            Storage::operator=(other);
            copyLoopState(other);
        }
        return *this;
    }
    // Replaces contents and loop state by the other container's; this object keeps its
    // identity, so pointers to it held elsewhere stay valid.
    MultiContainer& operator=(MultiContainer&& other) noexcept {
        if (this != &other) {
            Storage::operator=(std::move(other));
            moveLoopState(other);
        }
        return *this;
    }
    ~MultiContainer() override = default;

    // Drops the cached chunk table.
    void firstChangeHook() override { dropChunks(); }
    // Drops the cached chunk table.
    void secondChangeHook() override { dropChunks(); }

    // The configured chunk size b.
    std::uint64_t chunkSize() const { return chunkSize_; }
    // Sets b (0 counts as 1) and drops the table when it changes the layout.
    void setChunkSize(std::uint64_t size) {
        size = std::max<std::uint64_t>(size, 1);
        if (size != chunkSize_) dropChunks();
        chunkSize_ = size;
    }
    // The shortest chunk worth handing to another thread (at least 1, the default).
    std::uint64_t minChunkLength() const { return minChunkLength_; }
    // Sets it (0 counts as 1) and drops the table when it changes.
    void setMinChunkLength(std::uint64_t length) {
        length = std::max<std::uint64_t>(length, 1);
        if (length != minChunkLength_) dropChunks();
        minChunkLength_ = length;
    }
    // Whether bodies receive the chunk number instead of the thread index.
    bool passChunkIndex() const { return passChunkIndex_; }
    // Chooses what bodies receive as index (takes effect at the next loop).
    void setPassChunkIndex(bool on) { passChunkIndex_ = on; }
    // Chunks of the cached table (0: no table).
    int chunkCount() const { return chunkCount_; }
    // Thread count the cached table was cut for (0: no table).
    int cachedThreadCount() const { return cachedThreadCount_; }
    // The cached chunk starts followed by the end position (empty: no table).
    const std::vector<Position>& chunkBounds() const { return chunkBounds_; }

    // Sets the chunk table to chunks [bounds[c], bounds[c + 1]) with bounds running from 0 to
    // size(), chunk c first taken by thread homes[c] of a loop on `threads` threads (see the
    // header comment).  A table that does not fit (bounds not rising from 0 to size(), a home
    // outside [0, threads), fewer than two threads) leaves the container as it was and
    // returns false.
    bool setChunkLayout(std::vector<Position> bounds, const std::vector<int>& homes, int threads) {
        const std::size_t chunks = homes.size();
        if (threads < 2 || chunks == 0 || chunks > static_cast<std::size_t>(INT_MAX - 1) ||
            bounds.size() != chunks + 1 || bounds.front() != 0 || bounds.back() != this->size())
            return false;
        for (std::size_t c = 0; c < chunks; ++c)
            if (bounds[c + 1] <= bounds[c] || homes[c] < 0 || homes[c] >= threads) return false;
        // The chunks grouped by home, in position order within each home.
        std::vector<int> order(chunks);
        std::vector<int> starts(static_cast<std::size_t>(threads) + 1, 0);
        for (int home : homes) ++starts[static_cast<std::size_t>(home) + 1];
        for (std::size_t t = 1; t < starts.size(); ++t) starts[t] += starts[t - 1];
        std::vector<int> fill(starts.begin(), starts.end() - 1);
        for (std::size_t c = 0; c < chunks; ++c) {
            int& next = fill[static_cast<std::size_t>(homes[c])];
            order[static_cast<std::size_t>(next++)] = static_cast<int>(c);
        }
        chunkBounds_ = std::move(bounds);
        chunkCount_ = static_cast<int>(chunks);
        cachedThreadCount_ = threads;
        layoutOrder_ = std::move(order);
        layoutStarts_ = std::move(starts);
        layoutThreads_ = threads;
        return true;
    }
    // Whether the chunk table is one set by setChunkLayout.
    bool hasChunkLayout() const { return layoutThreads_ != 0; }
    // The bounds of the chunks of a layout that the next loop hands out, whatever its thread
    // count (see buildChunks); null without a layout, or with one the element count outgrew.
    const std::vector<Position>* layoutBounds() const {
        const bool current = hasChunkLayout() && !chunkBounds_.empty() && chunkBounds_.back() == this->size();
        return current ? &chunkBounds_ : nullptr;
    }
    // The home thread of chunk c of a layout (0 without one): the home whose group holds it.
    int chunkHome(int c) const {
        for (std::size_t home = 0; home + 1 < layoutStarts_.size(); ++home)
            for (int n = layoutStarts_[home]; n < layoutStarts_[home + 1]; ++n)
                if (layoutOrder_[static_cast<std::size_t>(n)] == c) return static_cast<int>(home);
        return 0;
    }

    // The element positions where the home ranges of the threads of the next loop on pool
    // begin, followed by the end, for a container cut the usual way (no layout): thread t
    // starts with the elements [bounds[t], bounds[t + 1]).  Empty when such a loop would run
    // on the calling thread alone.  Cuts the chunk table as that loop would.
    void homeRangeBounds(const kavoro::ThreadPool* pool, std::vector<Position>& bounds) {
        bounds.clear();
        const std::size_t services = pool != nullptr ? pool->services().size() : 0;
        if (services == 0 || this->size() == 0 || hasChunkLayout() ||
            static_cast<std::uint64_t>(this->size()) < 2 * minChunkLength_)
            return;
        const int chunks = buildChunks(static_cast<int>(services + 1));
        const auto threads = static_cast<int>(pool->loopHelpers(static_cast<std::size_t>(chunks))) + 1;
        if (threads < 2) return;
        for (int t = 0; t <= threads; ++t)
            bounds.push_back(chunkBounds_[static_cast<std::size_t>(static_cast<std::int64_t>(chunks) * t / threads)]);
    }

    // The chunk length for count elements with chunk size b (see the header comment).
    static Position chunkLength(Position count, std::uint64_t b) {
        const auto m = static_cast<std::uint64_t>(std::max<Position>(count, 0));
        b = std::max<std::uint64_t>(b, 1);
        std::uint64_t length = m / b >= kMinChunks ? b : std::max<std::uint64_t>(m / kMinChunks, 1);
        // The chunk counter and the chunk numbers handed to bodies are ints.
        const std::uint64_t maxChunks = INT_MAX - 1;
        length = std::max(length, (m + maxChunks - 1) / maxChunks);
        return static_cast<Position>(length);
    }

    // Returns the number of chunks, cutting the elements again unless the table was cut for
    // threadCount and still ends at the current element count.
    int buildChunks(int threadCount) {
        const Position count = this->size();
        if (hasChunkLayout()) {
            // A layout serves loops of any thread count while the element count holds.
            if (chunkBounds_.back() == count) return chunkCount_;
            dropChunks();
        }
        if (threadCount == cachedThreadCount_ && cachedThreadCount_ != 0 && chunkBounds_.back() == count)
            return chunkCount_;
        const Position length = cutLength(count);
        chunkBounds_.clear();
        chunkBounds_.reserve(static_cast<std::size_t>(count / length + 2));
        for (Position p = 0; p < count; p += length) chunkBounds_.push_back(p);
        chunkBounds_.push_back(count);
        chunkCount_ = static_cast<int>(chunkBounds_.size() - 1);
        cachedThreadCount_ = threadCount;
        return chunkCount_;
    }

    // Keeps the table in line with elements appended one at a time (fluid joints, pipes): the
    // last chunk grows over the new elements until it reaches a full chunk length, then the
    // table is dropped so that the next loop cuts it again.  Does nothing unless changed is
    // true and the pool has services (without them loops never use the table).
    void refreshChunks(bool changed, const kavoro::ThreadPool* pool) {
        if (!changed || pool == nullptr || pool->services().empty()) return;
        if (chunkCount_ <= 0 || hasChunkLayout()) {
            dropChunks();
            return;
        }
        const Position count = this->size();
        chunkBounds_.back() = count;
        const Position last = count - chunkBounds_[chunkBounds_.size() - 2];
        if (last >= cutLength(count)) dropChunks();
    }

    // Runs body over every element and returns when all are done.  With parallelAllowed
    // false, without a pool or with a pool without services, body is called once on the
    // calling thread over the whole container with index 0 and thread count 1.  An empty
    // container calls nothing.  A failure of the body on the calling thread is rethrown once
    // every service has stopped; a failure on a service is rethrown afterwards by the pool's
    // checkForErrors (the other threads still finish the remaining chunks).  One loop at a
    // time per container and per pool.
    template <class Body>
    void runParallel(Body&& body, bool parallelAllowed = true, kavoro::ThreadPool* pool = kavoro::ThreadPool::global_) {
        using B = std::remove_reference_t<Body>;
        if constexpr (std::is_function_v<B>) {
            // A function named without &: run through its pointer.
            auto* function = &body;
            runParallel(function, parallelAllowed, pool);
        } else {
            run(body, parallelAllowed, pool, 0, static_cast<Position>(this->size()));
        }
    }

    // As runParallel, over the elements [from, to) alone (cut to the container): the bodies
    // receive the chunks of the usual table that meet the range, cut to it, with the index and
    // thread count a loop over every element would give them (a chunk number stays that of
    // the whole table).  An empty range calls nothing.
    template <class Body>
    void runParallelRange(Position from, Position to, Body&& body, bool parallelAllowed = true,
                          kavoro::ThreadPool* pool = kavoro::ThreadPool::global_) {
        run(body, parallelAllowed, pool, std::max<Position>(from, 0),
            std::min(to, static_cast<Position>(this->size())));
    }

    // As runParallelRange, with work of the calling thread's own beside the loop: the services
    // start on the chunks, the calling thread does beside() and then takes the chunks the
    // services left.  beside must not write what the bodies read or write, nor read what they
    // write; a loop it starts runs on the calling thread (inside the run).  Where the loop
    // does not go to the pool (no services, too few elements, inside a run, an empty range)
    // the loop runs first and beside after it, as the two calls in turn would.  A failure of
    // beside is rethrown once the loop is done and the pool's failures were rethrown.
    template <class Body>
    void runParallelRangeBeside(Position from, Position to, Body&& body, const std::function<void()>& beside,
                                kavoro::ThreadPool* pool = kavoro::ThreadPool::global_) {
        const bool besideTaken = run(body, true, pool, std::max<Position>(from, 0),
                                     std::min(to, static_cast<Position>(this->size())), beside ? &beside : nullptr);
        if (!besideTaken && beside) beside();
    }

    // As runParallel, with a pointer argument passed to the body after the thread count.
    template <class Body, class Arg>
    void runParallel(Body&& body, Arg* argument, bool parallelAllowed = true,
                     kavoro::ThreadPool* pool = kavoro::ThreadPool::global_) {
        using B = std::remove_reference_t<Body>;
        if constexpr (std::is_invocable_v<B&, MultiContainer&, Position, Position, int, int, Arg*>) {
            runParallel([&body, argument](MultiContainer& c, Position first, Position end, int index, int count) {
                body(c, first, end, index, count, argument);
            }, parallelAllowed, pool);
        } else {
            static_assert(std::is_invocable_v<B&, Position, Position, int, int, Arg*>,
                          "the loop body takes (container, first, end, index, threadCount, argument) "
                          "or (first, end, index, threadCount, argument)");
            runParallel([&body, argument](Position first, Position end, int index, int count) {
                body(first, end, index, count, argument);
            }, parallelAllowed, pool);
        }
    }

private:
    static constexpr std::uint64_t kMinChunks = 20;

    // The loop over the elements [from, to), a range inside the container.  With beside, true
    // when the run called it (only a run on the pool does, see runParallelRangeBeside).
    template <class B>
    bool run(B& body, bool parallelAllowed, kavoro::ThreadPool* pool, Position from, Position to,
             const std::function<void()>* beside = nullptr) {
        static_assert(std::is_invocable_v<B&, MultiContainer&, Position, Position, int, int> ||
                          std::is_invocable_v<B&, Position, Position, int, int> ||
                          std::is_invocable_v<B&, Position, Position>,
                      "the loop body takes (container, first, end, index, threadCount), "
                      "(first, end, index, threadCount) or (first, end)");
        if (from >= to) return false;
        const std::size_t services = pool != nullptr ? pool->services().size() : 0;
        if (services == 0 || !parallelAllowed) {
            invoke(body, *this, from, to, 0, 1);
            return false;
        }
        if (multicontainer_detail::insideRun()) {
            // A loop started by a loop body: the pool is busy with the outer loop, so this one
            // runs here, under the index of the current thread so that per-thread slots of
            // the body stay distinct between threads.
            const int index = passChunkIndex_ ? 0 : static_cast<int>(kavoro::ThreadPool::currentThreadIndex());
            invoke(body, *this, from, to, index, static_cast<int>(services + 1));
            return false;
        }
        if (static_cast<std::uint64_t>(this->size()) < 2 * minChunkLength_ && !passChunkIndex_) {
            // Too few elements to share: the loop runs here, as thread 0 of the pool's count.
            invoke(body, *this, from, to, 0, static_cast<int>(services + 1));
            return false;
        }
        return runOnPool(body, *pool, services, from, to, beside);
    }

    template <class B>
    static void invoke(B& body, MultiContainer& c, Position first, Position end, int index, int count) {
        if constexpr (std::is_invocable_v<B&, MultiContainer&, Position, Position, int, int>)
            body(c, first, end, index, count);
        else if constexpr (std::is_invocable_v<B&, Position, Position, int, int>)
            body(first, end, index, count);
        else
            body(first, end);
    }

    template <class B>
    static void trampoline(void* body, MultiContainer& c, Position first, Position end, int index, int count) {
        invoke(*static_cast<B*>(body), c, first, end, index, count);
    }

    // The chunk loop of every thread of a run; call receives (first, end, index, count), the
    // chunk cut to the run's elements.  The thread starts in the range of its index and then
    // empties the others' ranges in turn.
    template <class Call>
    void takeChunks(Call&& call, bool passChunkIndex, int index, int threadCount) {
        const int ranges = rangeCount_;
        const Position* bounds = chunkBounds_.data();
        const Position from = runFrom_;
        const Position to = runTo_;
        const int* order = rangeOrder_;
        const int home = index % ranges;
        for (int step = 0; step < ranges; ++step) {
            const int r = home + step < ranges ? home + step : home + step - ranges;
            ChunkRange& range = ranges_[static_cast<std::size_t>(r)];
            const int end = range.end;
            // Relaxed is enough: the table and the body were published by the pool's start,
            // and the end of the run is ordered by its wait.  An emptied range is only read,
            // so that the threads passing by do not pull its line over from each other.
            while (range.next.load(std::memory_order_relaxed) < end) {
                const int n = range.next.fetch_add(1, std::memory_order_relaxed);
                if (n >= end) break;
                const int k = order != nullptr ? order[n] : n;
                call(std::max(bounds[k], from), std::min(bounds[k + 1], to), passChunkIndex ? k : index, threadCount);
            }
        }
    }

    // Splits the chunks into one range for each of `threads` threads, in thread order, each
    // holding only those of the chunks [firstChunk, endChunk) that fall into it.
    void splitRanges(int chunks, int threads, int firstChunk, int endChunk) {
        if (rangeCapacity_ < threads) {
            ranges_ = std::make_unique<ChunkRange[]>(static_cast<std::size_t>(threads));
            rangeCapacity_ = threads;
        }
        rangeCount_ = threads;
        if (layoutThreads_ == threads) {
            // The layout's ranges: the chunks of each home, in the order of layoutOrder_.
            rangeOrder_ = layoutOrder_.data();
            // A home's chunks lie in position order, so those of the run are a stretch of them.
            const int* order = layoutOrder_.data();
            for (int t = 0; t < threads; ++t) {
                ChunkRange& range = ranges_[static_cast<std::size_t>(t)];
                const int* begin = order + layoutStarts_[static_cast<std::size_t>(t)];
                const int* end = order + layoutStarts_[static_cast<std::size_t>(t) + 1];
                begin = std::lower_bound(begin, end, firstChunk);
                end = std::lower_bound(begin, end, endChunk);
                range.end = static_cast<int>(end - order);
                range.next.store(static_cast<int>(begin - order), std::memory_order_relaxed);
            }
            return;
        }
        rangeOrder_ = nullptr;
        for (int t = 0; t < threads; ++t) {
            ChunkRange& range = ranges_[static_cast<std::size_t>(t)];
            const auto begin = static_cast<int>(static_cast<std::int64_t>(chunks) * t / threads);
            const auto end = static_cast<int>(static_cast<std::int64_t>(chunks) * (t + 1) / threads);
            range.end = std::clamp(end, firstChunk, endChunk);
            range.next.store(std::clamp(begin, firstChunk, range.end), std::memory_order_relaxed);
        }
    }

    template <class B>
    bool runOnPool(B& body, kavoro::ThreadPool& pool, std::size_t services, Position from, Position to,
                   const std::function<void()>* beside) {
        const int threads = static_cast<int>(services + 1);
        const int chunks = buildChunks(threads);
        threadBody_ = const_cast<void*>(static_cast<const void*>(std::addressof(body)));
        // Services beyond what the chunks or the process's processors can keep busy sit the
        // run out: waking them would only cost time.  Their indices stay reserved, so the
        // thread count is unchanged.  The services that run are the first ones, so the
        // threads of the run have the indices 0 to helpers, one range each.  A run over part
        // of the elements splits the table as a run over all of them does.
        const std::size_t helpers = pool.loopHelpers(static_cast<std::size_t>(chunks));
        int firstChunk = 0;
        int endChunk = chunks;
        if (from > 0 || to < chunkBounds_.back()) {
            // The chunk that holds from, and the first that starts at or after to.
            const auto first = chunkBounds_.begin();
            const auto last = first + chunks + 1;
            firstChunk = static_cast<int>(std::upper_bound(first, last, from) - first) - 1;
            endChunk = static_cast<int>(std::lower_bound(first, last, to) - first);
        }
        runFrom_ = from;
        runTo_ = to;
        splitRanges(chunks, static_cast<int>(helpers) + 1, firstChunk, endChunk);
        threadObjects_.resize(services);
        const auto& serviceList = pool.services();
        for (std::size_t i = 0; i < services; ++i) {
            MultiThreadObject& o = threadObjects_[i];
            o.passChunkIndex_ = passChunkIndex_;
            o.container_ = this;
            o.threadFunction_ = &MultiContainer::template trampoline<B>;
            serviceList[i]->setObject(i < helpers ? &o : nullptr);
        }
        multicontainer_detail::DrivingScope driving;
        if (helpers > 0) pool.startAll();
        // The caller's own work goes first while the services take their chunks, and its loops
        // run here; without services to take the chunks meanwhile it is left to the caller.
        std::exception_ptr besideFailure;
        const bool besideHere = beside != nullptr && helpers > 0;
        if (besideHere) {
            try {
                kavoro::ThreadPool::RunScope scope(0);
                (*beside)();
            } catch (...) {
                besideFailure = std::current_exception();
            }
        }
        auto direct = [&](Position first, Position end, int index, int count) { invoke(body, *this, first, end, index, count); };
        try {
            takeChunks(direct, passChunkIndex_, 0, threads);
        } catch (...) {
            if (helpers > 0) pool.waitTillAllDone(0xFFFFFFFFu);
            threadBody_ = nullptr;
            throw;
        }
        if (helpers > 0) {
            // The caller empties every range before it gets here: a service that has not begun
            // would find no chunk, and one that was descheduled must not hold up the loop.
            pool.withdrawUnstarted();
            pool.waitTillAllDone(0xFFFFFFFFu);
        }
        threadBody_ = nullptr;
        if (helpers > 0) pool.checkForErrors();
        if (besideFailure) std::rethrow_exception(besideFailure);
        return besideHere;
    }

    void dropChunks() {
        chunkCount_ = 0;
        cachedThreadCount_ = 0;
        chunkBounds_.clear();
        layoutOrder_.clear();
        layoutStarts_.clear();
        layoutThreads_ = 0;
    }

    // The chunk length of the table for count elements.
    Position cutLength(Position count) const {
        return std::max<Position>(chunkLength(count, chunkSize_), static_cast<Position>(minChunkLength_));
    }

    void copyLoopState(const MultiContainer& other) {
        chunkCount_ = other.chunkCount_;
        chunkSize_ = other.chunkSize_;
        minChunkLength_ = other.minChunkLength_;
        chunkBounds_ = other.chunkBounds_;
        cachedThreadCount_ = other.cachedThreadCount_;
        passChunkIndex_ = other.passChunkIndex_;
        layoutOrder_ = other.layoutOrder_;
        layoutStarts_ = other.layoutStarts_;
        layoutThreads_ = other.layoutThreads_;
    }

    void moveLoopState(MultiContainer& other) {
        chunkCount_ = other.chunkCount_;
        chunkSize_ = other.chunkSize_;
        minChunkLength_ = other.minChunkLength_;
        chunkBounds_ = std::move(other.chunkBounds_);
        cachedThreadCount_ = other.cachedThreadCount_;
        passChunkIndex_ = other.passChunkIndex_;
        layoutOrder_ = std::move(other.layoutOrder_);
        layoutStarts_ = std::move(other.layoutStarts_);
        layoutThreads_ = other.layoutThreads_;
        other.dropChunks();
    }

    // One per pool service of the last parallel loop.
    std::vector<MultiThreadObject> threadObjects_;
    // One thread's range of chunks: the next chunk to hand out and the end.  Every thread that
    // takes from a range writes its counter, so each range has a cache line of its own.
    struct alignas(64) ChunkRange {
        std::atomic<int> next{0};
        int end = 0;
    };
    // The ranges of the running loop (rangeCount_ of them, room for rangeCapacity_).
    std::unique_ptr<ChunkRange[]> ranges_;
    int rangeCount_ = 0;
    int rangeCapacity_ = 0;
    // The chunk numbers of the running loop's ranges in hand-out order (null: chunk n is the
    // n-th), borrowed from layoutOrder_.
    const int* rangeOrder_ = nullptr;
    // The elements of the running loop, [runFrom_, runTo_).
    Position runFrom_ = 0;
    Position runTo_ = 0;
    // A layout's chunks grouped by home, where each home's group starts (threads + 1 values),
    // and its thread count (0: no layout).
    std::vector<int> layoutOrder_;
    std::vector<int> layoutStarts_;
    int layoutThreads_ = 0;
    int chunkCount_ = 0;
    std::uint64_t chunkSize_ = kDefaultChunkSize;
    std::uint64_t minChunkLength_ = 1;
    std::vector<Position> chunkBounds_;
    int cachedThreadCount_ = 0;
    bool passChunkIndex_ = false;
    void* threadBody_ = nullptr; // borrowed: the body of the running loop, on the caller's stack
};

} // namespace voduzavavedur
