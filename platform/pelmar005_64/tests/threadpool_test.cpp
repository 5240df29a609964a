#include "pelmar005_64/threadpool.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

using namespace kavoro;
using namespace std::chrono_literals;

namespace {
std::atomic<long> g_allocations{0};
}

// This program's own global allocation functions count the allocations, so that a test can
// show that the loops allocate nothing.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return memory::imalloc(n);
}
void operator delete(void* p) noexcept { memory::ifree(p); }
void operator delete(void* p, std::size_t) noexcept { memory::ifree(p); }

namespace {

// Records which thread ran which index; with `hold` set, every run blocks until released so
// that a test can watch a run in progress.
class RecordingObject : public ThreadObject {
public:
    void run(unsigned index, unsigned count) override {
        index_ = index;
        count_ = count;
        thread_ = std::this_thread::get_id();
        while (hold.load()) std::this_thread::sleep_for(1ms);
        ++runs;
    }
    unsigned index_ = ~0u;
    unsigned count_ = 0;
    std::thread::id thread_;
    std::atomic<bool> hold{false};
    std::atomic<int> runs{0};
};

template <class T>
class ThrowingObject : public ThreadObject {
public:
    explicit ThrowingObject(T value) : value_(value) {}
    void run(unsigned, unsigned) override { throw value_; }

private:
    T value_;
};

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

} // namespace

TEST(ThreadPool, ParallelForVisitsEveryIndexExactlyOnce) {
    for (unsigned threads : {1u, 2u, 3u, 4u, 8u}) {
        ThreadPool pool(nullptr, threads);
        for (std::size_t count : {0u, 1u, 2u, 7u, 63u, 64u, 65u, 1000u, 100003u}) {
            for (std::size_t chunk : {0u, 1u, 3u, 64u, 5000u}) {
                std::vector<std::atomic<int>> hits(count);
                std::atomic<bool> badRange{false};
                pool.parallelFor(count, chunk, [&](std::size_t b, std::size_t e, unsigned t) {
                    if (b >= e || e > count || (chunk != 0 && e - b > chunk) || t >= threads) badRange = true;
                    for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1, std::memory_order_relaxed);
                });
                EXPECT_FALSE(badRange) << threads << " threads, " << count << " elements, chunk " << chunk;
                std::size_t wrong = 0;
                for (auto& h : hits) wrong += h.load() != 1;
                EXPECT_EQ(wrong, 0u) << threads << " threads, " << count << " elements, chunk " << chunk;
            }
        }
    }
}

TEST(ThreadPool, EachThreadOfARunHasItsOwnIndexAndTheCallerIsZero) {
    const unsigned threads = 5;
    ThreadPool pool(nullptr, threads);
    ASSERT_EQ(pool.services().size(), threads - 1);

    // Every service must run its object: the run gives out indices 1..4 on four other threads.
    std::vector<std::unique_ptr<RecordingObject>> objects;
    for (ThreadService* s : pool.services()) {
        objects.push_back(std::make_unique<RecordingObject>());
        s->setObject(objects.back().get());
    }
    pool.startAll();
    EXPECT_TRUE(pool.waitTillAllDone());
    pool.checkForErrors();
    std::set<unsigned> indices;
    std::set<std::thread::id> ids{std::this_thread::get_id()};
    for (const auto& o : objects) {
        EXPECT_EQ(o->count_, threads);
        EXPECT_EQ(o->runs.load(), 1);
        indices.insert(o->index_);
        ids.insert(o->thread_);
    }
    EXPECT_EQ(indices, (std::set<unsigned>{1, 2, 3, 4}));
    EXPECT_EQ(ids.size(), threads);

    // In a loop each index belongs to one thread only, and the caller works as index 0.  The
    // workers hold their first chunk until the caller has taken one, so that on a busy machine
    // they cannot finish the whole loop before the caller starts (bounded, never a hang).
    std::mutex m;
    std::map<unsigned, std::set<std::thread::id>> seen;
    std::atomic<bool> callerWorked{false};
    pool.parallelFor(4000, 1, [&](std::size_t, std::size_t, unsigned t) {
        if (t == 0) {
            callerWorked = true;
        } else {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!callerWorked && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        }
        std::lock_guard<std::mutex> lock(m);
        seen[t].insert(std::this_thread::get_id());
    });
    ASSERT_TRUE(seen.count(0));
    EXPECT_EQ(seen[0], (std::set<std::thread::id>{std::this_thread::get_id()}));
    std::set<std::thread::id> distinct;
    for (const auto& [t, tids] : seen) {
        EXPECT_LT(t, threads);
        EXPECT_EQ(tids.size(), 1u) << "index " << t;
        distinct.insert(tids.begin(), tids.end());
    }
    EXPECT_EQ(distinct.size(), seen.size());
}

TEST(ThreadPool, FailuresOfServicesArriveOnTheCallerFirstServiceFirst) {
    ThreadPool pool(nullptr, 4);
    ThrowingObject<int> fortyTwo(42);
    ThrowingObject<Exception> modelError(Exception("Spring %1 broke.", 7));
    RecordingObject quiet;

    // A non-standard type on a later service must not hide the earlier service's failure.
    pool.services()[0]->setObject(&quiet);
    pool.services()[1]->setObject(&modelError);
    pool.services()[2]->setObject(&fortyTwo);
    pool.startAll();
    ASSERT_TRUE(pool.waitTillAllDone());
    try {
        pool.checkForErrors();
        ADD_FAILURE() << "no failure arrived";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Spring 7 broke.");
    }
    EXPECT_NO_THROW(pool.checkForErrors()); // reported once only

    pool.services()[1]->setObject(nullptr);
    pool.startAll();
    ASSERT_TRUE(pool.waitTillAllDone());
    EXPECT_THROW(pool.checkForErrors(), int);

    // A new run drops what the last one left unreported.
    pool.startAll();
    pool.waitTillAllDone();
    pool.services()[2]->setObject(nullptr);
    pool.startAll();
    pool.waitTillAllDone();
    EXPECT_NO_THROW(pool.checkForErrors());
}

TEST(ThreadPool, ParallelForRethrowsAFailureOfAService) {
    ThreadPool pool(nullptr, 4);
    std::atomic<bool> callerBusy{false};
    auto body = [&](std::size_t, std::size_t, unsigned t) {
        if (t != 0) throw 42;
        // Keeps the caller from taking every chunk before the services wake.
        callerBusy = true;
        std::this_thread::sleep_for(2ms);
    };
    EXPECT_THROW(pool.parallelFor(16, 1, body), int);
    EXPECT_TRUE(callerBusy);
    EXPECT_NO_THROW(pool.checkForErrors());
}

TEST(ThreadPool, AFailureOnTheCallerIsRethrownUnchangedAfterTheServicesFinished) {
    ThreadPool pool(nullptr, 4);
    std::atomic<bool> callerStarted{false};
    std::atomic<int> started{0}, finished{0};
    const void* thrown = nullptr;
    auto body = [&](std::size_t, std::size_t, unsigned t) {
        if (t == 0) {
            callerStarted = true;
            try {
                throw std::runtime_error("caller failed");
            } catch (const std::runtime_error& e) {
                thrown = &e;
                throw;
            }
        }
        // Services take chunks only once the caller has one, so the caller's failure is certain.
        while (!callerStarted) std::this_thread::yield();
        ++started;
        std::this_thread::sleep_for(5ms);
        ++finished;
    };
    try {
        pool.parallelFor(24, 1, body);
        ADD_FAILURE() << "no failure arrived";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(&e, thrown);
        EXPECT_EQ(started.load(), finished.load());
        EXPECT_GT(finished.load(), 0);
    }
}

TEST(ThreadPool, WaitingWithATimeoutReportsARunInProgress) {
    ThreadPool pool(nullptr, 2);
    RecordingObject slow;
    slow.hold = true;
    pool.services()[0]->setObject(&slow);
    pool.startAll();
    EXPECT_FALSE(pool.waitTillAllDone(0));
    EXPECT_FALSE(pool.waitTillAllDone(20));
    slow.hold = false;
    EXPECT_TRUE(pool.waitTillAllDone(0xFFFFFFFFu));
    EXPECT_EQ(slow.runs.load(), 1);

    // Starting again while a run is in progress waits for it instead of losing a run.
    slow.hold = true;
    pool.startAll();
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        slow.hold = false;
    });
    pool.startAll();
    EXPECT_TRUE(pool.waitTillAllDone());
    release.join();
    EXPECT_EQ(slow.runs.load(), 3);
}

TEST(ThreadPool, ResizingBetweenRunsCountsTheCaller) {
    ThreadPool pool(nullptr, 3);
    for (unsigned n : {4u, 1u, 0u, 3u, 8u, 2u, 8u}) {
        pool.changeNumberOfThreads(n);
        const unsigned threads = std::max(n, 1u);
        ASSERT_EQ(pool.services().size(), threads - 1);
        EXPECT_EQ(pool.threadCount(), threads);

        std::vector<RecordingObject> objects(threads - 1);
        for (unsigned i = 0; i + 1 < threads; ++i) pool.services()[i]->setObject(&objects[i]);
        pool.startAll();
        ASSERT_TRUE(pool.waitTillAllDone());
        for (unsigned i = 0; i + 1 < threads; ++i) {
            EXPECT_EQ(objects[i].index_, i + 1);
            EXPECT_EQ(objects[i].count_, threads);
        }
        for (ThreadService* s : pool.services()) s->setObject(nullptr);

        std::atomic<std::size_t> sum{0};
        pool.parallelFor(10000, 7, [&](std::size_t b, std::size_t e, unsigned) {
            std::size_t local = 0;
            for (std::size_t i = b; i < e; ++i) local += i;
            sum += local;
        });
        EXPECT_EQ(sum.load(), 10000u * 9999u / 2);
    }
}

TEST(ThreadPool, ManyTinyLoopsInARowLoseNoWork) {
    ThreadPool pool(nullptr, 8);
    const std::size_t count = 16;
    std::atomic<std::size_t> total{0};
    for (int run = 0; run < 10000; ++run)
        pool.parallelFor(count, 1, [&](std::size_t b, std::size_t e, unsigned) { total += e - b; });
    EXPECT_EQ(total.load(), 10000 * count);
}

TEST(ThreadPool, RunsAllocateNothing) {
    ThreadPool pool(nullptr, 4);
    RecordingObject objects[3];
    for (int i = 0; i < 3; ++i) pool.services()[i]->setObject(&objects[i]);
    std::atomic<std::size_t> visited{0};
    auto body = [&](std::size_t b, std::size_t e, unsigned) { visited += e - b; };

    // The first runs may set up what the threads keep for good.
    pool.parallelFor(100, 1, body);
    pool.startAll();
    pool.waitTillAllDone();
    const long before = g_allocations.load();
    for (int run = 0; run < 1000; ++run) {
        pool.parallelFor(100, 1, body);
        pool.startAll();
        pool.waitTillAllDone();
        pool.checkForErrors();
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(visited.load(), 1001u * 100);
    EXPECT_EQ(objects[0].runs.load(), 1001);
}

TEST(ThreadPool, IdleWorkersSleep) {
    ThreadPool pool(nullptr, 8);
    std::atomic<int> n{0};
    pool.parallelFor(64, 1, [&](std::size_t, std::size_t, unsigned) { ++n; });
    std::this_thread::sleep_for(20ms); // past the workers' spin
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(300ms);
    const double used = processCpuSeconds() - before;
    // Seven spinning workers would use about 2 s of processor time here.
    EXPECT_LT(used, 0.1);
}

TEST(ThreadPool, SleepingWorkersJoinTheNextLoop) {
    ThreadPool pool(nullptr, 4);
    std::this_thread::sleep_for(20ms); // past the workers' spin: they sleep now
    std::mutex m;
    std::set<unsigned> indices;
    pool.parallelFor(40, 1, [&](std::size_t, std::size_t, unsigned t) {
        std::this_thread::sleep_for(1ms);
        std::lock_guard<std::mutex> lock(m);
        indices.insert(t);
    });
    // A worker woken only after the caller's share would find no chunk left.
    EXPECT_GT(indices.size(), 1u);
}

// A loop whose caller takes every chunk before the sleeping services wake withdraws the run
// from them; the next loop must still reach every service, and no withdrawn service may run the
// object of a loop that is over.  The second loop lets no thread finish before all have
// arrived, so a service lost by the first loop would hold it forever.
TEST(ThreadPool, ServicesWithdrawnFromALoopTakePartInTheNext) {
    const unsigned threads = 4;
    ThreadPool pool(nullptr, threads);
    if (pool.loopHelpers(threads) + 1 < threads) GTEST_SKIP() << "needs four processors";
    for (int round = 0; round < 50; ++round) {
        if (round % 10 == 0) std::this_thread::sleep_for(2ms); // past the spin now and then
        std::atomic<int> visited{0};
        pool.parallelFor(threads, 1, [&](std::size_t b, std::size_t e, unsigned) { visited += int(e - b); });
        ASSERT_EQ(visited.load(), int(threads));

        std::atomic<unsigned> arrived{0};
        std::mutex m;
        std::set<unsigned> indices;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        pool.parallelFor(threads, 1, [&](std::size_t, std::size_t, unsigned t) {
            {
                std::lock_guard<std::mutex> lock(m);
                indices.insert(t);
            }
            ++arrived;
            while (arrived.load() < threads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        });
        ASSERT_EQ(arrived.load(), threads);
        ASSERT_EQ(indices.size(), std::size_t(threads)) << "round " << round;
    }
}

TEST(ThreadPool, APoolWithoutServicesRunsEverythingOnTheCaller) {
    ThreadPool pool(nullptr, 1);
    EXPECT_TRUE(pool.services().empty());
    pool.startAll();
    EXPECT_TRUE(pool.waitTillAllDone(0));
    EXPECT_NO_THROW(pool.checkForErrors());
    std::set<std::thread::id> ids;
    std::set<unsigned> indices;
    std::size_t visited = 0;
    pool.parallelFor(1000, 10, [&](std::size_t b, std::size_t e, unsigned t) {
        ids.insert(std::this_thread::get_id());
        indices.insert(t);
        visited += e - b;
    });
    EXPECT_EQ(visited, 1000u);
    EXPECT_EQ(ids, (std::set<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(indices, (std::set<unsigned>{0}));
}

TEST(ThreadPool, ALoopInsideALoopRunsOnTheCurrentThreadWithItsIndex) {
    ThreadPool pool(nullptr, 4);
    std::atomic<int> mismatches{0}, inner{0};
    pool.parallelFor(32, 1, [&](std::size_t, std::size_t, unsigned outer) {
        const auto id = std::this_thread::get_id();
        pool.parallelFor(10, 3, [&](std::size_t b, std::size_t e, unsigned t) {
            if (t != outer || std::this_thread::get_id() != id) ++mismatches;
            inner += int(e - b);
        });
    });
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(inner.load(), 320);
}

TEST(ThreadPool, TheNewestLivingPoolIsThePoolOfTheProcess) {
    ASSERT_EQ(ThreadPool::global_, nullptr);
    auto* parent = new QObject;
    auto* first = new ThreadPool(parent, 2);
    EXPECT_EQ(ThreadPool::global_, first);
    {
        ThreadPool second(nullptr, 2);
        EXPECT_EQ(ThreadPool::global_, &second);
        delete parent; // takes the first pool with it; the second stays the pool of the process
        EXPECT_EQ(ThreadPool::global_, &second);

        std::atomic<std::size_t> visited{0};
        parallelFor(100, 10, [&](std::size_t b, std::size_t e, unsigned) { visited += e - b; });
        EXPECT_EQ(visited.load(), 100u);
    }
    EXPECT_EQ(ThreadPool::global_, nullptr);

    // Without a pool the free loop runs on the caller.
    std::size_t visited = 0;
    parallelFor(100, 10, [&](std::size_t b, std::size_t e, unsigned t) {
        EXPECT_EQ(t, 0u);
        visited += e - b;
    });
    EXPECT_EQ(visited, 100u);
}

#if defined(__linux__)
namespace {

// Restricts the calling thread to its first `cpus` allowed processors for the life of the
// object (a job launcher's binding, in small); the old mask is put back afterwards.
class AffinityLimit {
public:
    explicit AffinityLimit(int cpus) {
        CPU_ZERO(&saved_);
        if (sched_getaffinity(0, sizeof(saved_), &saved_) != 0 || CPU_COUNT(&saved_) < cpus) return;
        cpu_set_t limited;
        CPU_ZERO(&limited);
        for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cpus; ++c)
            if (CPU_ISSET(c, &saved_)) {
                CPU_SET(c, &limited);
                ++taken;
            }
        applied_ = sched_setaffinity(0, sizeof(limited), &limited) == 0;
    }
    ~AffinityLimit() {
        if (applied_) sched_setaffinity(0, sizeof(saved_), &saved_);
    }
    bool applied() const { return applied_; }

private:
    cpu_set_t saved_;
    bool applied_ = false;
};

} // namespace

TEST(ThreadPool, LoopsWakeNoMoreServicesThanTheProcessHasProcessorsFor) {
    if (ThreadPool::currentRunnableProcessors() < 3) GTEST_SKIP() << "needs three processors";
    struct Case {
        int cpus;
        std::set<unsigned> allowedIndices;
    };
    for (const Case& c : {Case{1, {0}}, Case{2, {0, 1}}}) {
        SCOPED_TRACE(c.cpus);
        std::set<unsigned> used;
        std::set<std::thread::id> threadsUsed;
        {
            AffinityLimit limit(c.cpus);
            ASSERT_TRUE(limit.applied());
            ThreadPool pool(nullptr, 5);
            EXPECT_EQ(pool.runnableProcessors(), unsigned(c.cpus));
            // The thread count is the requested one; only the services woken are fewer.
            EXPECT_EQ(pool.threadCount(), 5u);
            EXPECT_EQ(pool.loopHelpers(1000), std::size_t(c.cpus - 1));
            EXPECT_EQ(pool.loopHelpers(1), 0u);
            std::vector<std::atomic<int>> hits(2000);
            std::mutex m;
            pool.parallelFor(hits.size(), 1, [&](std::size_t b, std::size_t e, unsigned t) {
                for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
                std::lock_guard<std::mutex> lock(m);
                used.insert(t);
                threadsUsed.insert(std::this_thread::get_id());
            });
            for (auto& h : hits) ASSERT_EQ(h.load(), 1);
        }
        EXPECT_TRUE(std::includes(c.allowedIndices.begin(), c.allowedIndices.end(), used.begin(), used.end()))
            << "a loop woke a service the processors cannot run beside the caller";
        EXPECT_LE(threadsUsed.size(), std::size_t(c.cpus));
    }
    // Unrestricted again, a pool uses its services.
    ThreadPool pool(nullptr, 3);
    EXPECT_EQ(pool.loopHelpers(1000), 2u);
}

// The pool of the process keeps the large blocks on huge pages while its loops run on few
// threads and on small pages beyond: the threads its loops run on count, not the threads it
// has, so that a process a launcher bound to one core keeps huge pages.
TEST(ThreadPool, LargeBlocksTakeHugePagesOnlyForLoopsOnFewThreads) {
    constexpr unsigned most = ThreadPool::kMostThreadsOnHugePages;
    if (ThreadPool::currentRunnableProcessors() < int(most) + 1) GTEST_SKIP() << "needs " << most + 1 << " processors";
    struct Case {
        unsigned threads;
        int cpus; // the processors the process may run on while the pool is sized; 0: all
        bool hugePages;
    };
    for (const Case& c : {Case{most + 1, 0, false}, Case{most, 0, true}, Case{16, 1, true}, Case{16, int(most), true},
                          Case{most + 1, int(most) + 1, false}, Case{1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads on " << c.cpus << " processors");
        AffinityLimit limit(c.cpus > 0 ? c.cpus : CPU_SETSIZE);
        if (c.cpus > 0) {
            ASSERT_TRUE(limit.applied());
        }
        ThreadPool pool(nullptr, c.threads);
        EXPECT_EQ(kavoro::memory::largeBlocksOnHugePages(), c.hugePages);
    }
    // A pool resized decides again; one that is not the process's pool leaves the choice alone.
    ThreadPool pool(nullptr, 2);
    EXPECT_TRUE(kavoro::memory::largeBlocksOnHugePages());
    pool.changeNumberOfThreads(most + 1);
    EXPECT_FALSE(kavoro::memory::largeBlocksOnHugePages());
    {
        ThreadPool newer(nullptr, 1);
        EXPECT_TRUE(kavoro::memory::largeBlocksOnHugePages());
        pool.changeNumberOfThreads(most + 2);
        EXPECT_TRUE(kavoro::memory::largeBlocksOnHugePages());
    }
    // The tests after this one start with huge pages again.
    ThreadPool last(nullptr, 1);
}
#endif
