// The parallel element loop: every element exactly once on every thread count, each thread
// starting on its own range of chunks, the chunk layout against hand-worked cuts, the cached
// chunk table and what drops it, chunk tables given by the owner, the index handed to bodies,
// serial runs, failures on either side, a locked shared accumulation, and loops over part of the
// elements.

#include "lattice/multicontainer.h"

#include "ostrel005_64/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

using kavoro::ThreadPool;
using voduzavavedur::LatticeList;
using voduzavavedur::LatticeVector;
using voduzavavedur::MultiContainer;

namespace {
std::atomic<long> g_allocations{0};
}

// Counting allocation functions for the no-allocation check.  Weak, so that another test file
// of this program may bring its own; the check then finds that counting is off and skips.
__attribute__((weak)) void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return kavoro::memory::imalloc(n);
}
__attribute__((weak)) void operator delete(void* p) noexcept { kavoro::memory::ifree(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept { kavoro::memory::ifree(p); }

namespace {

using IntList = MultiContainer<int, LatticeList<int>>;
using Position = IntList::Position;

// A pool of the given size for one test.  A new pool makes itself the process's pool, so the
// previous one is put back afterwards for the tests that share a facade.
class TestPool {
public:
    explicit TestPool(unsigned threads) : saved_(ThreadPool::global_), pool_(new ThreadPool(nullptr, threads)) {}
    ~TestPool() {
        pool_.reset();
        ThreadPool::global_ = saved_;
    }
    ThreadPool* get() const { return pool_.get(); }
    ThreadPool* operator->() const { return pool_.get(); }

private:
    ThreadPool* saved_;
    std::unique_ptr<ThreadPool> pool_;
};

// Elements 0 .. n-1, so that an element's value is its position.
void fill(IntList& list, int n) {
    for (int i = 0; i < n; ++i) list.append(i);
}

// Runs list's loop and checks that every element was visited exactly once; returns the calls.
struct Call {
    Position first, end;
    int index, count;
    std::thread::id thread;
};
std::vector<Call> runAndCheckOnce(IntList& list, ThreadPool* pool, bool parallel = true) {
    std::vector<std::atomic<int>> visits(static_cast<std::size_t>(list.size()));
    std::mutex m;
    std::vector<Call> calls;
    list.runParallel(
        [&](IntList& c, Position first, Position end, int index, int count) {
            for (Position i = first; i < end; ++i) visits[static_cast<std::size_t>(c[i])].fetch_add(1);
            std::lock_guard<std::mutex> lock(m);
            calls.push_back({first, end, index, count, std::this_thread::get_id()});
        },
        parallel, pool);
    for (std::size_t i = 0; i < visits.size(); ++i)
        if (visits[i].load() != 1) {
            ADD_FAILURE() << "element " << i << " visited " << visits[i].load() << " times";
            break;
        }
    return calls;
}

// Spins until flag is set or two seconds have passed; true when it was set.
bool awaitFlag(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(MultiContainerLoop, VisitsEveryElementOnceOnEveryThreadCount) {
    const int sizes[] = {0, 1, 19, 20, 1000, 20000, 100003};
    const unsigned threadCounts[] = {1, 2, 3, 8};
    for (unsigned threads : threadCounts) {
        TestPool pool(threads);
        for (int n : sizes) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", elements " + std::to_string(n));
            IntList list;
            fill(list, n);
            const std::vector<Call> calls = runAndCheckOnce(list, pool.get());
            if (n == 0) {
                EXPECT_TRUE(calls.empty());
                continue;
            }
            // One pool thread: one serial call over everything.
            const int expectedCount = threads == 1 ? 1 : int(threads);
            std::map<int, std::thread::id> threadOfIndex;
            for (const Call& c : calls) {
                EXPECT_LT(c.first, c.end);
                EXPECT_EQ(c.count, expectedCount);
                ASSERT_GE(c.index, 0);
                ASSERT_LT(c.index, c.count);
                auto [it, fresh] = threadOfIndex.emplace(c.index, c.thread);
                EXPECT_EQ(it->second, c.thread) << "index " << c.index << " used by two threads";
                if (c.index == 0) {
                    EXPECT_EQ(c.thread, std::this_thread::get_id());
                }
            }
            std::map<std::thread::id, int> indexOfThread;
            for (const auto& [index, thread] : threadOfIndex)
                EXPECT_TRUE(indexOfThread.emplace(thread, index).second) << "a thread ran with two indices";
        }
    }
}

TEST(MultiContainerChunks, LayoutMatchesHandWorkedCuts) {
    struct Case {
        int count;
        std::uint64_t chunkSize;
        int chunks;
        Position length; // of every chunk but the last
        Position last;
    };
    // Lengths: b when count / b >= 20, else max(count / 20, 1).
    const Case cases[] = {
        {0, 1000, 0, 0, 0},
        {1, 1000, 1, 1, 1},
        {19, 1000, 19, 1, 1},         // 19 / 20 = 0 -> 1
        {39, 1000, 39, 1, 1},         // 39 / 20 = 1
        {41, 1000, 21, 2, 1},         // 41 / 20 = 2: 20 chunks of 2, 1 left over
        {100, 1000, 20, 5, 5},
        {19999, 1000, 21, 999, 19},   // 20 * 999 = 19980
        {20000, 1000, 20, 1000, 1000},
        {1000000, 1000, 1000, 1000, 1000},
        {10, 200, 10, 1, 1},
        {100, 200, 20, 5, 5},
        {4197, 200, 21, 200, 197},    // 4197 / 200 = 20: 20 full chunks and 197
        {8000, 200, 40, 200, 200},
        {10000, 200, 50, 200, 200},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE("count " + std::to_string(tc.count) + ", chunk size " + std::to_string(tc.chunkSize));
        IntList list;
        list.setChunkSize(tc.chunkSize);
        fill(list, tc.count);
        ASSERT_EQ(list.buildChunks(4), tc.chunks);
        const std::vector<Position>& bounds = list.chunkBounds();
        ASSERT_EQ(bounds.size(), std::size_t(tc.chunks) + 1);
        EXPECT_EQ(bounds.front(), 0);
        EXPECT_EQ(bounds.back(), tc.count);
        for (int k = 0; k + 1 < tc.chunks; ++k) ASSERT_EQ(bounds[k + 1] - bounds[k], tc.length) << "chunk " << k;
        if (tc.chunks > 0) {
            EXPECT_EQ(bounds[tc.chunks] - bounds[tc.chunks - 1], tc.last);
        }
    }
}

TEST(MultiContainerChunks, TableIsCutAgainWhenThreadsContentsOrChunkSizeChange) {
    TestPool pool(3);
    IntList list;
    fill(list, 1000);
    runAndCheckOnce(list, pool.get());
    EXPECT_EQ(list.cachedThreadCount(), 3);
    EXPECT_EQ(list.chunkCount(), 20);

    pool->changeNumberOfThreads(2);
    runAndCheckOnce(list, pool.get());
    EXPECT_EQ(list.cachedThreadCount(), 2);

    // Both change hooks drop the table, and the next loop cuts it again.
    for (int hook = 0; hook < 2; ++hook) {
        SCOPED_TRACE("hook " + std::to_string(hook));
        voduzavavedur::IMultiContainer& changed = list;
        hook == 0 ? changed.firstChangeHook() : changed.secondChangeHook();
        EXPECT_EQ(list.chunkCount(), 0);
        EXPECT_EQ(list.cachedThreadCount(), 0);
        EXPECT_TRUE(list.chunkBounds().empty());
        runAndCheckOnce(list, pool.get());
        EXPECT_EQ(list.chunkCount(), 20);
    }

    // Elements appended without a hook are still visited: a table that no longer ends at the
    // element count is not reused.
    for (int i = 1000; i < 1500; ++i) list.append(i);
    runAndCheckOnce(list, pool.get());
    EXPECT_EQ(list.chunkBounds().back(), 1500);
    EXPECT_EQ(list.chunkCount(), 20); // 1500 / 20 = 75 per chunk

    list.setChunkSize(10); // 1500 / 10 = 150 >= 20 chunks of 10
    EXPECT_EQ(list.chunkCount(), 0);
    runAndCheckOnce(list, pool.get());
    EXPECT_EQ(list.chunkCount(), 150);
}

TEST(MultiContainerChunks, AppendsGrowTheLastChunkUntilItIsFull) {
    TestPool pool(3);
    IntList list;
    list.setChunkSize(200);
    fill(list, 4197);
    runAndCheckOnce(list, pool.get());
    ASSERT_EQ(list.chunkCount(), 21);

    // Not changed, or no services: the table is left alone.
    list.append(4197);
    list.refreshChunks(false, pool.get());
    EXPECT_EQ(list.chunkBounds().back(), 4197);
    TestPool serial(1);
    list.refreshChunks(true, serial.get());
    EXPECT_EQ(list.chunkBounds().back(), 4197);

    // 4198 and 4199 elements: the last chunk (197 before) grows; 4200: it holds the full
    // chunk length of 200 and the table is dropped.
    const struct {
        Position elements, lastChunk;
        bool kept;
    } appends[] = {{4198, 198, true}, {4199, 199, true}, {4200, 200, false}};
    for (const auto& expected : appends) {
        while (list.size() < expected.elements) list.append(int(list.size()));
        SCOPED_TRACE("elements " + std::to_string(list.size()));
        list.refreshChunks(true, pool.get());
        if (!expected.kept) {
            EXPECT_EQ(list.chunkCount(), 0);
            EXPECT_TRUE(list.chunkBounds().empty());
            continue;
        }
        ASSERT_EQ(list.chunkCount(), 21);
        const auto& b = list.chunkBounds();
        EXPECT_EQ(b.back(), list.size());
        EXPECT_EQ(b[b.size() - 1] - b[b.size() - 2], expected.lastChunk);
    }
    runAndCheckOnce(list, pool.get());
    EXPECT_EQ(list.chunkBounds().back(), 4200);
}

namespace {

// Holds a thread in its first chunk until every one of threads is in its own, so that no
// thread takes another's first chunk; gives up after 5 s, setting timedOut.
void holdUntilAllStarted(std::atomic<unsigned>& started, std::atomic<bool>& timedOut, unsigned threads) {
    started.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (started.load() < threads && !timedOut.load()) {
        if (std::chrono::steady_clock::now() > deadline) timedOut.store(true);
        std::this_thread::yield();
    }
}

} // namespace

// The chunks are split into one contiguous range per thread, and each thread starts on its own:
// loop after loop a thread works on the same elements.  Every thread's first chunk waits until
// all threads have one, so that no thread can take over another's range before it starts.
TEST(MultiContainerLoop, EachThreadStartsOnItsOwnRangeOfChunks) {
    constexpr unsigned kThreads = 4;
    TestPool pool(kThreads);
    IntList list;
    fill(list, 4000);
    list.setChunkSize(100);  // 40 chunks, 10 to a thread
    if (pool->loopHelpers(40) + 1 < kThreads) GTEST_SKIP() << "needs " << kThreads << " processors";
    for (int loop = 0; loop < 2; ++loop) {
        SCOPED_TRACE("loop " + std::to_string(loop));
        std::atomic<unsigned> started{0};
        std::atomic<bool> timedOut{false};
        std::vector<Position> firstOfThread(kThreads, -1);
        std::vector<std::atomic<int>> visits(4000);
        list.runParallel(
            [&](Position first, Position end, int index, int) {
                for (Position i = first; i < end; ++i) visits[static_cast<std::size_t>(i)].fetch_add(1);
                if (firstOfThread[static_cast<std::size_t>(index)] >= 0) return;
                firstOfThread[static_cast<std::size_t>(index)] = first;
                holdUntilAllStarted(started, timedOut, kThreads);
            },
            true, pool.get());
        if (timedOut.load()) GTEST_SKIP() << "a pool thread did not start within 5 s";
        for (std::size_t i = 0; i < visits.size(); ++i) ASSERT_EQ(visits[i].load(), 1) << "element " << i;
        for (unsigned t = 0; t < kThreads; ++t) EXPECT_EQ(firstOfThread[t], Position(t) * 1000) << "thread " << t;
    }
}

// A layout's chunks of any lengths go first to their homes: each thread's first chunk is the
// first of its home in position order (every first chunk waits until all threads have one),
// every call covers exactly one of the layout's chunks, and every element is visited once.
TEST(MultiContainerLoop, ChunkLayoutHandsEachChunkToItsHomeFirst) {
    constexpr unsigned kThreads = 3;
    TestPool pool(kThreads);
    IntList list;
    fill(list, 1000);
    const std::vector<Position> bounds{0, 7, 300, 301, 450, 700, 710, 1000};
    const std::vector<int> homes{2, 0, 2, 1, 0, 1, 2};
    ASSERT_TRUE(list.setChunkLayout(bounds, homes, kThreads));
    if (pool->loopHelpers(homes.size()) + 1 < kThreads) GTEST_SKIP() << "needs " << kThreads << " processors";
    const std::vector<Position> firstOfHome{7, 301, 0};
    for (int loop = 0; loop < 2; ++loop) {
        SCOPED_TRACE("loop " + std::to_string(loop));
        std::atomic<unsigned> started{0};
        std::atomic<bool> timedOut{false};
        std::vector<Position> firstOfThread(kThreads, -1);
        std::mutex m;
        std::vector<std::pair<Position, Position>> calls;
        list.runParallel(
            [&](Position first, Position end, int index, int) {
                {
                    std::lock_guard<std::mutex> lock(m);
                    calls.emplace_back(first, end);
                }
                if (firstOfThread[static_cast<std::size_t>(index)] >= 0) return;
                firstOfThread[static_cast<std::size_t>(index)] = first;
                holdUntilAllStarted(started, timedOut, kThreads);
            },
            true, pool.get());
        if (timedOut.load()) GTEST_SKIP() << "a pool thread did not start within 5 s";
        std::sort(calls.begin(), calls.end());
        ASSERT_EQ(calls.size(), homes.size());
        for (std::size_t c = 0; c < homes.size(); ++c) {
            EXPECT_EQ(calls[c].first, bounds[c]) << "chunk " << c;
            EXPECT_EQ(calls[c].second, bounds[c + 1]) << "chunk " << c;
        }
        for (unsigned t = 0; t < kThreads; ++t) EXPECT_EQ(firstOfThread[t], firstOfHome[t]) << "thread " << t;
    }
    // On another thread count the same chunks are split evenly, each still visited once.
    TestPool two(2);
    EXPECT_EQ(runAndCheckOnce(list, two.get()).size(), homes.size());
    EXPECT_TRUE(list.hasChunkLayout());
    EXPECT_EQ(list.chunkHome(3), 1);
}

// A layout that does not fit the elements is refused and leaves the table as it was; one that
// fits lasts until the elements change.
TEST(MultiContainerChunks, ChunkLayoutIsCheckedAndDroppedWithTheElements) {
    TestPool pool(3);
    IntList list;
    fill(list, 100);
    runAndCheckOnce(list, pool.get());
    const std::vector<Position> cut = list.chunkBounds();
    const struct {
        const char* what;
        std::vector<Position> bounds;
        std::vector<int> homes;
        int threads;
    } refused[] = {
        {"no chunk", {0}, {}, 3},
        {"one thread", {0, 100}, {0}, 1},
        {"not from 0", {1, 100}, {0}, 3},
        {"short of the end", {0, 50, 99}, {0, 1}, 3},
        {"past the end", {0, 50, 101}, {0, 1}, 3},
        {"an empty chunk", {0, 50, 50, 100}, {0, 1, 2}, 3},
        {"falling bounds", {0, 60, 40, 100}, {0, 1, 2}, 3},
        {"homes of another count", {0, 50, 100}, {0}, 3},
        {"home out of range", {0, 50, 100}, {0, 3}, 3},
        {"negative home", {0, 50, 100}, {-1, 0}, 3},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(list.setChunkLayout(c.bounds, c.homes, c.threads));
        EXPECT_FALSE(list.hasChunkLayout());
        EXPECT_EQ(list.chunkBounds(), cut);
    }
    const std::vector<Position> bounds{0, 30, 100};
    ASSERT_TRUE(list.setChunkLayout(bounds, {1, 0}, 2));
    EXPECT_EQ(list.chunkCount(), 2);
    runAndCheckOnce(list, pool.get());
    EXPECT_EQ(list.chunkBounds(), bounds);
    // An element more: the usual cut again.
    list.append(100);
    runAndCheckOnce(list, pool.get());
    EXPECT_FALSE(list.hasChunkLayout());
    EXPECT_EQ(list.chunkCount(), 21);  // 20 chunks of 5 and the one left over
    // A change hook drops a layout as well.
    ASSERT_TRUE(list.setChunkLayout({0, 30, 101}, {1, 0}, 2));
    list.firstChangeHook();
    EXPECT_FALSE(list.hasChunkLayout());
    EXPECT_EQ(list.chunkCount(), 0);
}

// The home ranges a container reports are where its threads start in the next loop.
TEST(MultiContainerChunks, HomeRangeBoundsAreWhereTheThreadsStart) {
    TestPool pool(4);
    IntList list;
    fill(list, 4000);
    list.setChunkSize(100);  // 40 chunks, 10 to a thread
    if (pool->loopHelpers(40) + 1 < 4) GTEST_SKIP() << "needs 4 processors";
    std::vector<Position> bounds;
    list.homeRangeBounds(pool.get(), bounds);
    EXPECT_EQ(bounds, (std::vector<Position>{0, 1000, 2000, 3000, 4000}));
    // 41 chunks: the ranges hold 10, 10, 10 and 11 of them.
    list.append(4000);
    list.homeRangeBounds(pool.get(), bounds);
    EXPECT_EQ(bounds, (std::vector<Position>{0, 1000, 2000, 3000, 4001}));
    // No ranges for a loop that runs on the caller alone, nor for a container with a layout.
    TestPool one(1);
    list.homeRangeBounds(one.get(), bounds);
    EXPECT_TRUE(bounds.empty());
    ASSERT_TRUE(list.setChunkLayout({0, 2000, 4001}, {1, 0}, 2));
    list.homeRangeBounds(pool.get(), bounds);
    EXPECT_TRUE(bounds.empty());
}

// A loop over part of the elements visits each of them once and nothing else, in calls that
// each lie inside one chunk of the table, serially and on several threads, with or without a
// layout.
TEST(MultiContainerRange, VisitsEachElementOfTheRangeOnceAndNoOther) {
    const struct {
        unsigned threads;
        int count;
        Position from, to;
        bool layout;  // the table is the layout below
    } cases[] = {
        {1, 1000, 357, 1000, false},  {1, 1000, 0, 357, false},   {2, 1000, 357, 1000, false},
        {3, 1000, 357, 1000, false},  {8, 20000, 12345, 20000, false}, {8, 20000, 0, 12345, false},
        {4, 4000, 1000, 3000, false}, {4, 4000, 3999, 4000, false}, {4, 4000, -5, 10, false},
        {4, 4000, 3990, 4100, false}, {3, 1000, 200, 705, true},   {3, 1000, 0, 7, true},
        {2, 1000, 301, 1000, true},   {4, 4000, 700, 700, false},  {4, 4000, 3000, 1000, false},
    };
    const std::vector<Position> layoutBounds{0, 7, 300, 301, 450, 700, 710, 1000};
    const std::vector<int> layoutHomes{2, 0, 2, 1, 0, 1, 2};
    for (const auto& tc : cases) {
        SCOPED_TRACE(::testing::Message() << tc.threads << " threads, " << tc.count << " elements, [" << tc.from
                                          << ", " << tc.to << ")" << (tc.layout ? ", layout" : ""));
        TestPool pool(tc.threads);
        IntList list;
        fill(list, tc.count);
        if (tc.layout) {
            ASSERT_TRUE(list.setChunkLayout(layoutBounds, layoutHomes, 3));
        }
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(tc.count));
        std::mutex m;
        std::vector<std::pair<Position, Position>> calls;
        list.runParallelRange(
            tc.from, tc.to,
            [&](Position first, Position end) {
                for (Position i = first; i < end; ++i) visits[static_cast<std::size_t>(i)].fetch_add(1);
                std::lock_guard<std::mutex> lock(m);
                calls.emplace_back(first, end);
            },
            true, pool.get());
        for (Position i = 0; i < tc.count; ++i) {
            const int expected = i >= tc.from && i < tc.to ? 1 : 0;
            ASSERT_EQ(visits[static_cast<std::size_t>(i)].load(), expected) << "element " << i;
        }
        if (tc.from >= tc.to) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        // On a pool, each call is one chunk of the table that meets the range, cut to it.
        if (tc.threads == 1) {
            EXPECT_EQ(calls.size(), 1u);
            continue;
        }
        const std::vector<Position>& bounds = list.chunkBounds();
        std::size_t meeting = 0;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
            if (bounds[k] < tc.to && bounds[k + 1] > tc.from) ++meeting;
        EXPECT_EQ(calls.size(), meeting);
        for (const auto& [first, end] : calls) {
            const auto chunk = std::upper_bound(bounds.begin(), bounds.end(), first) - 1;
            EXPECT_TRUE(first == *chunk || first == tc.from) << first;
            EXPECT_LE(end, *(chunk + 1)) << first;
            EXPECT_TRUE(end == *(chunk + 1) || end == tc.to) << first;
        }
    }
}

// In a loop over part of the elements each thread starts on what its home range holds of it,
// as in a loop over every element (every first chunk waits until all threads have one, so
// that no thread can take over another's part before it starts).
TEST(MultiContainerRange, EachThreadStartsOnItsOwnPartOfTheRange) {
    constexpr unsigned kThreads = 4;
    TestPool pool(kThreads);
    IntList even;
    fill(even, 4000);
    even.setChunkSize(100);  // 40 chunks, 10 to a thread: homes from 0, 1000, 2000 and 3000
    IntList layout;
    fill(layout, 1000);
    ASSERT_TRUE(layout.setChunkLayout({0, 7, 300, 301, 450, 700, 710, 1000}, {2, 0, 2, 1, 0, 1, 3}, kThreads));
    if (pool->loopHelpers(7) + 1 < kThreads) GTEST_SKIP() << "needs " << kThreads << " processors";
    const struct {
        IntList* list;
        Position from, to;
        std::vector<Position> firstOfThread;
    } cases[] = {
        {&even, 550, 3250, {550, 1000, 2000, 3000}},
        {&layout, 200, 720, {200, 301, 300, 710}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << tc.from << ", " << tc.to << ")");
        std::atomic<unsigned> started{0};
        std::atomic<bool> timedOut{false};
        std::vector<Position> firstOfThread(kThreads, -1);
        tc.list->runParallelRange(
            tc.from, tc.to,
            [&](Position first, Position, int index, int) {
                if (firstOfThread[static_cast<std::size_t>(index)] >= 0) return;
                firstOfThread[static_cast<std::size_t>(index)] = first;
                holdUntilAllStarted(started, timedOut, kThreads);
            },
            true, pool.get());
        if (timedOut.load()) GTEST_SKIP() << "a pool thread did not start within 5 s";
        EXPECT_EQ(firstOfThread, tc.firstOfThread);
    }
}

TEST(MultiContainerLoop, PassChunkIndexHandsOutChunkNumbers) {
    TestPool pool(3);
    IntList list;
    fill(list, 1000); // 1000 / 1000 < 20: chunks of 1000 / 20 = 50
    list.setPassChunkIndex(true);
    const std::vector<Call> calls = runAndCheckOnce(list, pool.get());
    ASSERT_EQ(calls.size(), 20u);
    std::vector<int> seen(20, 0);
    for (const Call& c : calls) {
        ASSERT_EQ(c.first % 50, 0);
        EXPECT_EQ(c.index, c.first / 50);
        EXPECT_EQ(c.end - c.first, 50);
        ++seen[static_cast<std::size_t>(c.index)];
    }
    EXPECT_EQ(seen, std::vector<int>(20, 1));
}

TEST(MultiContainerLoop, SerialRunsCallOnceOnTheCaller) {
    TestPool workers(8);
    TestPool lone(1);
    const struct {
        const char* name;
        ThreadPool* pool;
        bool parallel;
    } cases[] = {{"parallel flag false", workers.get(), false},
                 {"pool without services", lone.get(), true},
                 {"no pool", nullptr, true}};
    for (const auto& tc : cases) {
        for (int n : {0, 1, 1000}) {
            SCOPED_TRACE(std::string(tc.name) + ", elements " + std::to_string(n));
            IntList list;
            list.setPassChunkIndex(n == 1000); // the single call is chunk 0 either way
            fill(list, n);
            const std::vector<Call> calls = runAndCheckOnce(list, tc.pool, tc.parallel);
            ASSERT_EQ(calls.size(), n == 0 ? 0u : 1u);
            if (n == 0) continue;
            EXPECT_EQ(calls[0].first, 0);
            EXPECT_EQ(calls[0].end, n);
            EXPECT_EQ(calls[0].index, 0);
            EXPECT_EQ(calls[0].count, 1);
            EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
        }
    }
}

// With a shortest chunk worth handing out, a list of fewer elements than two such chunks runs
// in one call on the caller (thread 0 of the pool's count), and a longer one is never cut
// finer than that chunk.
TEST(MultiContainerLoop, ListsShorterThanTwoShortestChunksRunOnTheCaller) {
    TestPool workers(8);
    const struct {
        int count;
        std::size_t calls;   // 0: shared out, in chunks of at least 100
        Position length;     // chunk length of the table (shared lists)
    } cases[] = {{1, 1, 0}, {150, 1, 0}, {199, 1, 0}, {200, 0, 100}, {1000, 0, 100}, {30000, 0, 200}};
    for (const auto& tc : cases) {
        SCOPED_TRACE("elements " + std::to_string(tc.count));
        IntList list;
        list.setChunkSize(200);
        list.setMinChunkLength(100);
        fill(list, tc.count);
        const std::vector<Call> calls = runAndCheckOnce(list, workers.get());
        if (tc.calls == 1) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].first, 0);
            EXPECT_EQ(calls[0].end, tc.count);
            EXPECT_EQ(calls[0].index, 0);
            EXPECT_EQ(calls[0].count, 8);
            EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
            continue;
        }
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(list.chunkCount()));
        const std::vector<Position>& bounds = list.chunkBounds();
        for (std::size_t k = 0; k + 2 < bounds.size(); ++k) EXPECT_EQ(bounds[k + 1] - bounds[k], tc.length);
        for (const Call& call : calls) EXPECT_LE(call.end - call.first, tc.length);
    }
}

TEST(MultiContainerLoop, NoAllocationOnceTheTableIsCut) {
    {
        // Counting is on only when this file's allocation functions are the program's.
        const long before = g_allocations.load();
        void* volatile p = ::operator new(16);
        ::operator delete(p);
        if (g_allocations.load() == before) GTEST_SKIP() << "another allocation function is in use";
    }
    TestPool pool(8);
    IntList list;
    fill(list, 20000);
    std::vector<long> perThread(8, 0);
    auto body = [&](Position first, Position end, int index, int) { perThread[std::size_t(index)] += end - first; };
    list.runParallel(body, true, pool.get());
    const long before = g_allocations.load();
    for (int run = 0; run < 50; ++run) list.runParallel(body, true, pool.get());
    EXPECT_EQ(g_allocations.load() - before, 0);
    long total = 0;
    for (long v : perThread) total += v;
    EXPECT_EQ(total, 51 * 20000L);
}

namespace {

// A failure type outside the standard hierarchy that remembers where it was made, so that a
// test can tell the thrown object from a copy.
struct OddFailure {
    explicit OddFailure(int c) : code(c) { made = this; }
    OddFailure(const OddFailure& o) : code(o.code) {}
    int code;
    static inline std::atomic<const OddFailure*> made{nullptr};
};

// Expects run to throw the very OddFailure object that was made last, with the given code.
template <class F>
void expectOddFailure(F&& run, int code) {
    try {
        run();
        ADD_FAILURE() << "no failure arrived";
    } catch (const OddFailure& f) {
        EXPECT_EQ(f.code, code);
        EXPECT_EQ(&f, OddFailure::made.load());
    }
}

template <class F>
void expectStdFailure(F&& run, const std::string& text) {
    try {
        run();
        ADD_FAILURE() << "no failure arrived";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), text);
    }
}

} // namespace

TEST(MultiContainerFailure, WorkerFailureArrivesOnCallerAfterTheRestIsDone) {
    TestPool pool(3);
    for (bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "std::runtime_error" : "non-standard type");
        IntList list;
        fill(list, 1000); // 20 chunks of 50
        std::vector<std::atomic<int>> visits(1000);
        std::atomic<int> skipped{0};
        std::atomic<bool> workerFailed{false};
        auto run = [&] {
            list.runParallel(
                [&](Position first, Position end, int index, int) {
                    if (index != 0) {
                        // A service fails at the start of the first chunk it takes.
                        skipped.fetch_add(int(end - first));
                        workerFailed.store(true);
                        if (standard) throw std::runtime_error("worker " + std::to_string(index));
                        throw OddFailure(index);
                    }
                    // The caller holds its first chunk until a service has failed, so that one does.
                    awaitFlag(workerFailed);
                    for (Position i = first; i < end; ++i) visits[std::size_t(i)].fetch_add(1);
                },
                true, pool.get());
        };
        int failedIndex = -1;
        try {
            run();
        } catch (const std::runtime_error& e) {
            ASSERT_TRUE(standard);
            failedIndex = std::string(e.what()) == "worker 1" ? 1 : std::string(e.what()) == "worker 2" ? 2 : -1;
        } catch (const OddFailure& f) {
            ASSERT_FALSE(standard);
            failedIndex = f.code;
        }
        EXPECT_TRUE(failedIndex == 1 || failedIndex == 2) << "failure " << failedIndex;
        int visited = 0;
        for (auto& v : visits) {
            ASSERT_LE(v.load(), 1);
            visited += v.load();
        }
        // Every chunk is either done by the caller or the one a failing service gave up.
        EXPECT_EQ(visited + skipped.load(), 1000);
        EXPECT_GE(skipped.load(), 50);
    }
}

TEST(MultiContainerFailure, CallerFailureWaitsForWorkersAndKeepsTheObject) {
    TestPool pool(4);
    for (bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "std::runtime_error" : "non-standard type");
        IntList list;
        fill(list, 1000);
        std::atomic<int> busy{0};
        std::atomic<bool> workerStarted{false};
        auto run = [&] {
            list.runParallel(
                [&](Position, Position, int index, int) {
                    if (index == 0) {
                        EXPECT_TRUE(awaitFlag(workerStarted));
                        if (standard) throw std::runtime_error("caller");
                        throw OddFailure(42);
                    }
                    busy.fetch_add(1);
                    workerStarted.store(true);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    busy.fetch_sub(1);
                },
                true, pool.get());
        };
        if (standard)
            expectStdFailure(run, "caller");
        else
            expectOddFailure(run, 42);
        // The loop returned only after every service had left the body.
        EXPECT_EQ(busy.load(), 0);
        // The pool and the container are usable again.
        runAndCheckOnce(list, pool.get());
    }
}

namespace {

struct Node {
    std::atomic<int> lock{0};
    long long value = 0;
    void add(long long v) {
        int expected = 0;
        while (!lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
            expected = 0;
            std::this_thread::yield();
        }
        value += v;
        lock.exchange(0, std::memory_order_release);
    }
};

struct Spring {
    int a, b;
    long long amount;
};

using SpringVector = MultiContainer<Spring*, LatticeVector<Spring*>>;

// Adds each spring's amount to both of its end nodes.
void accumulateSprings(SpringVector& c, Position first, Position end, int, int, Node* nodes) {
    Spring* const* s = c.constData();
    for (Position i = first; i < end; ++i) {
        nodes[s[i]->a].add(s[i]->amount);
        nodes[s[i]->b].add(s[i]->amount);
    }
}

} // namespace

TEST(MultiContainerLoop, LockedAccumulationOnSharedEndNodesIsExact) {
    // Few nodes and many springs, so that threads meet on the same nodes all the time.
    constexpr int kNodes = 37;
    constexpr int kSprings = 100003;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pick(0, kNodes - 1);
    std::uniform_int_distribution<long long> amount(1, 1'000'000);
    std::vector<Spring> springs;
    springs.reserve(kSprings);
    std::vector<long long> expected(kNodes, 0);
    for (int i = 0; i < kSprings; ++i) {
        const int a = pick(rng);
        int b = pick(rng);
        if (b == a) b = (a + 1) % kNodes;
        springs.push_back({a, b, amount(rng)});
        expected[std::size_t(a)] += springs.back().amount;
        expected[std::size_t(b)] += springs.back().amount;
    }
    SpringVector list;
    for (Spring& s : springs) list.append(&s);

    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        TestPool pool(threads);
        std::vector<Node> nodes(kNodes);
        list.runParallel(accumulateSprings, nodes.data(), true, pool.get());
        for (int i = 0; i < kNodes; ++i) EXPECT_EQ(nodes[std::size_t(i)].value, expected[std::size_t(i)]) << "node " << i;
    }
}

TEST(MultiContainerLoop, RunsOverPlainVectorStorageWritingInPlace) {
    // The ghost-exchange maps keep their entries in a std::vector and fill them in place.
    using EntryMap = MultiContainer<qint64, std::vector<qint64>>;
    TestPool pool(3);
    EntryMap map(std::size_t(1003), qint64(-1));
    map.runParallel([&](Position first, Position end) {
        for (Position i = first; i < end; ++i) map[std::size_t(i)] = 3 * i;
    }, true, pool.get());
    EXPECT_EQ(map.chunkCount(), 21); // 1003 / 20 = 50: 20 chunks of 50 and 3 left over
    for (std::size_t i = 0; i < map.size(); ++i) ASSERT_EQ(map[i], qint64(3 * i)) << "entry " << i;
}

#if defined(__linux__)
// A process bound to one processor (as a job launcher binds each process to a core) runs its
// loops on the caller alone, still under the pool's thread count, instead of sharing the core
// among all the pool's threads.
TEST(MultiContainerLoop, AProcessBoundToOneProcessorRunsItsLoopsOnTheCaller) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    if (sched_getaffinity(0, sizeof(saved), &saved) != 0 || CPU_COUNT(&saved) < 2)
        GTEST_SKIP() << "needs two processors";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &saved)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    std::vector<Call> calls;
    {
        TestPool pool(4);
        IntList list;
        fill(list, 5000);
        calls = runAndCheckOnce(list, pool.get());
    }
    sched_setaffinity(0, sizeof(saved), &saved);
    ASSERT_FALSE(calls.empty());
    for (const Call& c : calls) {
        EXPECT_EQ(c.thread, std::this_thread::get_id());
        EXPECT_EQ(c.index, 0);
        EXPECT_EQ(c.count, 4);
    }
}
#endif

TEST(MultiContainerLoop, LoopStartedInsideABodyRunsOnThatThread) {
    TestPool pool(4);
    IntList outer;
    fill(outer, 1000); // 20 chunks
    std::vector<IntList> inner(4);
    for (IntList& l : inner) fill(l, 100);
    std::vector<std::atomic<int>> innerVisits(100);
    outer.runParallel(
        [&](Position, Position, int index, int) {
            inner[std::size_t(index)].runParallel(
                [&](IntList& c, Position first, Position end, int innerIndex, int) {
                    EXPECT_EQ(innerIndex, index);
                    for (Position i = first; i < end; ++i) innerVisits[std::size_t(c[i])].fetch_add(1);
                },
                true, pool.get());
        },
        true, pool.get());
    for (auto& v : innerVisits) ASSERT_EQ(v.load(), 20);
}

// The caller's own work beside a loop: the services take the chunks while the caller does it,
// its own loops (a container's and the pool's) run on the caller without starting the pool
// that is busy, and the caller takes the chunks left only afterwards.  A failure of that work
// arrives once every element was visited, and the pool is usable after it.
TEST(MultiContainerBeside, TheServicesTakeTheChunksWhileTheCallerDoesItsOwnWork) {
    TestPool pool(4);
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "beside fails" : "beside succeeds");
        IntList list;
        fill(list, 1000); // 20 chunks
        IntList inner;
        fill(inner, 1000);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> visits(1000);
        std::atomic<bool> serviceVisited{false};
        std::atomic<bool> besideDone{false};
        std::atomic<int> callerChunksBeforeBesideEnded{0};
        int besideCalls = 0;
        std::atomic<int> innerOffCaller{0};
        std::atomic<int> innerVisits{0};
        const std::function<void()> beside = [&] {
            ++besideCalls;
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_TRUE(awaitFlag(serviceVisited)) << "no service took a chunk while the caller worked";
            inner.runParallel(
                [&](Position first, Position end) {
                    if (std::this_thread::get_id() != caller) innerOffCaller.fetch_add(1);
                    innerVisits.fetch_add(int(end - first));
                },
                true, pool.get());
            kavoro::parallelFor(1000, 10, [&](std::size_t first, std::size_t end, unsigned) {
                if (std::this_thread::get_id() != caller) innerOffCaller.fetch_add(1);
                innerVisits.fetch_add(int(end - first));
            });
            besideDone.store(true);
            if (fails) throw std::runtime_error("beside");
        };
        const auto run = [&] {
            list.runParallelRangeBeside(
                0, list.size(),
                [&](Position first, Position end, int, int) {
                    if (std::this_thread::get_id() == caller) {
                        if (!besideDone.load()) callerChunksBeforeBesideEnded.fetch_add(1);
                    } else {
                        serviceVisited.store(true);
                    }
                    for (Position i = first; i < end; ++i) visits[std::size_t(i)].fetch_add(1);
                },
                beside, pool.get());
        };
        if (fails)
            expectStdFailure(run, "beside");
        else
            run();
        EXPECT_EQ(besideCalls, 1);
        EXPECT_EQ(callerChunksBeforeBesideEnded.load(), 0);
        EXPECT_EQ(innerOffCaller.load(), 0);
        EXPECT_EQ(innerVisits.load(), 2000);
        for (std::size_t i = 0; i < visits.size(); ++i) ASSERT_EQ(visits[i].load(), 1) << "element " << i;
        runAndCheckOnce(list, pool.get());
    }
}

// Where the loop does not go to the pool, it runs first on the caller and the caller's work
// follows it, once, as the two calls in turn would.
TEST(MultiContainerBeside, ALoopThatStaysOnTheCallerRunsBeforeTheCallersWork) {
    TestPool workers(4);
    TestPool lone(1);
    const struct {
        const char* name;
        ThreadPool* pool;
        int elements;
        Position from, to;
    } cases[] = {{"no pool", nullptr, 1000, 0, 1000},
                 {"pool without services", lone.get(), 1000, 0, 1000},
                 {"fewer elements than two shortest chunks", workers.get(), 150, 0, 150},
                 {"empty range", workers.get(), 1000, 500, 500}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        IntList list;
        list.setMinChunkLength(100);
        fill(list, tc.elements);
        std::vector<std::string> order;
        list.runParallelRangeBeside(
            tc.from, tc.to,
            [&](Position first, Position end) {
                EXPECT_EQ(first, tc.from);
                EXPECT_EQ(end, tc.to);
                order.push_back("loop");
            },
            [&] { order.push_back("beside"); }, tc.pool);
        const std::vector<std::string> expected =
            tc.from < tc.to ? std::vector<std::string>{"loop", "beside"} : std::vector<std::string>{"beside"};
        EXPECT_EQ(order, expected);
    }
}

TEST(MultiContainerLoop, CopiesAndTakeOversKeepTheCutAndRunOnTheirOwnElements) {
    TestPool pool(3);
    IntList target;
    {
        IntList source;
        fill(source, 1000);
        runAndCheckOnce(source, pool.get());
        IntList copy(source);
        EXPECT_EQ(copy.cachedThreadCount(), 3);
        EXPECT_EQ(copy.chunkBounds(), source.chunkBounds());
        target = std::move(copy);
        EXPECT_EQ(copy.chunkCount(), 0);
    }
    EXPECT_EQ(target.cachedThreadCount(), 3);
    EXPECT_EQ(target.size(), 1000);
    runAndCheckOnce(target, pool.get());
}

TEST(LatticeList, WritesThroughDataDoNotReachASharedCopy) {
    // Loops read through constData, which must not copy a list that shares its elements;
    // writes go through data, which must.
    LatticeList<int> original;
    for (int v : {5, 3, 9}) original.append(v);
    LatticeList<int> copy(original);
    EXPECT_EQ(copy.constData(), original.constData());
    copy.data()[1] = 7;
    EXPECT_EQ(std::vector<int>(original.begin(), original.end()), (std::vector<int>{5, 3, 9}));
    EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), (std::vector<int>{5, 7, 9}));
}
