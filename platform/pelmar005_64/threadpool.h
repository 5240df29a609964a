#pragma once
// The worker threads of the parallel loops.
//
// A pool owns a fixed set of services, one worker thread each.  A run gives every service an
// object (setObject), starts them all (startAll), lets the calling thread do its own share and
// then waits (waitTillAllDone) and collects the failures (checkForErrors).  The calling thread
// always takes part as thread 0, so a pool of n - 1 services runs loops on n threads.
//
// Workers spin for a short while after a run before they go to sleep, so that the next loop of
// a simulation cycle, which usually follows within microseconds, starts without a system call.
//
// Starting, waiting, resizing and collecting failures are serialised by the pool; one thread
// drives a run at a time (parallelFor holds the pool for its whole loop).
//
// The loops wake no more services than the process has processors to run them on besides the
// caller's (its CPU affinity when the pool was sized).  A process that a job launcher bound to
// one core would otherwise share that core among all its threads, and every loop would run
// slower than on the caller alone.  The thread count of a loop is not changed by this: the
// services that sit a loop out keep their indices.

#include <QObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kavoro {

class ThreadPool;

// The work of one run, as one service sees it.
class ThreadObject {
public:
    virtual ~ThreadObject() = default;
    // Does this thread's share: index is the thread's number in [0, count), count the number
    // of threads of the run (the calling thread included, with index 0).
    virtual void run(unsigned index, unsigned count) = 0;
};

// One worker thread of a pool.  Created and owned by its pool.
class ThreadService {
public:
    ThreadService(const ThreadService&) = delete;
    ThreadService& operator=(const ThreadService&) = delete;
    ~ThreadService();

    // Sets the object this service runs at the next start (null: the service sits the run out).
    // Not owned; it must live until the run is done.  Only between runs.
    void setObject(ThreadObject* object) { object_ = object; }
    ThreadObject* object() const { return object_; }
    // The thread index this service runs with (its position in the pool's list plus 1).
    unsigned threadIndex() const { return index_; }

private:
    friend class ThreadPool;
    ThreadService(ThreadPool& pool, unsigned index);
    void loop();
    // Hands the worker one run of object with count threads.
    void publish(ThreadObject* object, unsigned count);
    // Wakes the worker when it sleeps.
    void wakeIfAsleep();
    bool done() const { return done_.load(std::memory_order_acquire) == wake_.load(std::memory_order_relaxed); }
    // Takes the current run back when the worker has not begun it: the worker then skips it.
    // True when taken back (the service counts as done), false when the worker has it.
    bool withdraw();
    void stopAndJoin();

    ThreadPool& pool_;
    const unsigned index_;
    ThreadObject* object_ = nullptr; // borrowed; what startAll hands out
    std::thread thread_;

    // The members below are grouped by the thread that writes them, so that a run moves as few
    // cache lines between the caller and the worker as possible.

    // Written by the caller at each start; the worker waits for wake_ to change and then reads
    // the rest of the line.
    alignas(64) std::atomic<std::uint32_t> wake_{0};
    ThreadObject* runObject_ = nullptr; // borrowed, for the current run
    unsigned runCount_ = 0;
    std::atomic<bool> stop_{false};

    // Written by the worker: the number of the last run it finished, its failure, and whether
    // it sleeps (then, and only then, a start must wake it with a system call).  claim_ is the
    // number of the last run that was settled: begun by the worker, or withdrawn by the caller
    // before the worker began it (then the caller also sets done_).  A run is published only
    // when the one before it is settled, so each side claims a run by moving claim_ from the
    // run's number less one to the run's number, and exactly one of them succeeds.
    alignas(64) std::atomic<std::uint32_t> done_{0};
    std::atomic<std::uint32_t> claim_{0};
    std::atomic<bool> sleeping_{false};
    std::exception_ptr error_;
};

class ThreadPool : public QObject {
public:
    // The pool of the process: the most recently constructed pool that still exists.
    static ThreadPool* global_;

    // The default thread count: the hardware's concurrency (at least 1).
    static unsigned defaultThreadCount();

    // A pool that runs loops on `threads` threads including the caller (so threads - 1
    // services), registered as the pool of the process.
    explicit ThreadPool(QObject* parent = nullptr, unsigned threads = defaultThreadCount());
    // Waits for a run in progress, then stops and joins every worker.
    ~ThreadPool() override;

    // The services (owned by the pool); their count is the number of worker threads.
    const std::vector<ThreadService*>& services() const { return services_; }
    // The number of threads of a loop: the services and the caller.
    unsigned threadCount() const { return static_cast<unsigned>(services_.size()) + 1; }
    // The processors the process could run on when the pool was last sized (at least 1).
    unsigned runnableProcessors() const { return runnableProcessors_; }
    // How many services a loop of `chunks` chunks wakes: no more than there are chunks beyond
    // the caller's first, nor than there are processors beyond the caller's.
    std::size_t loopHelpers(std::size_t chunks) const {
        const std::size_t spare = runnableProcessors_ > 1 ? runnableProcessors_ - 1 : 0;
        return std::min({services_.size(), chunks > 0 ? chunks - 1 : 0, spare});
    }
    // The processors the calling thread may run on (its CPU affinity where the system tells
    // it, otherwise the hardware's concurrency; at least 1).
    static unsigned currentRunnableProcessors();

    // The most threads a loop may run on for the large blocks of the process to be taken on
    // huge pages: the pool of the process chooses the pages of the blocks allocated after it
    // was sized (see memory::setLargeBlocksOnHugePages).  With more, they stay on small pages.
    static constexpr unsigned kMostThreadsOnHugePages = 4;

    // Sets the number of threads of a loop, the caller included (0 counts as 1).  Waits for a
    // run in progress first.  Services that stay keep their objects.
    void changeNumberOfThreads(unsigned n);

    // Starts every service that has an object: service i runs object->run(i + 1, services + 1).
    // A run still in progress is waited for first.  Failures of the previous run are dropped.
    void startAll();
    // Waits until every started service has returned from its object, at most timeoutMs
    // milliseconds (0xFFFFFFFF: no limit).  True when all are done.
    bool waitTillAllDone(unsigned timeoutMs = 0xFFFFFFFFu);
    // Takes the run in progress back from every service that has not begun it yet, so that the
    // wait that follows does not wait for a worker that was descheduled or asleep: such a
    // service skips the run.  Only for runs whose work any thread may do, once the caller has
    // found none left (every chunk of a chunk loop taken): a service that has not begun would
    // find nothing to do.
    void withdrawUnstarted();
    // Rethrows on the calling thread the first failure (in service order) of the last run and
    // forgets all of them; does nothing when there was none.  Only after the run is done.
    void checkForErrors();

    // Runs body(begin, end, threadIndex) over [0, count) cut into chunks of `chunk` elements
    // (0: a size chosen from the thread count).  The calling thread and the services take chunks
    // from a common counter until none is left; every element is visited exactly once and
    // threadIndex is unique per thread of the run, 0 on the calling thread.  A failure on the
    // calling thread is rethrown after every service has finished; a failure on a service is
    // rethrown afterwards by checkForErrors.  Called from inside a run, the loop runs on the
    // current thread with that thread's index.  The services' own objects are left as they are.
    template <class F>
    void parallelFor(std::size_t count, std::size_t chunk, F&& body);

    // The index of the current thread in the run it takes part in (0 outside any run).
    static unsigned currentThreadIndex();

    // Marks the current thread as taking part in a run with the given index: a loop started
    // under it runs on the current thread.  Also for work the caller of a run does beside its
    // share of the run's chunks, whose loops must not start the pool that runs them.
    class RunScope {
    public:
        explicit RunScope(unsigned index);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        int previous_;
    };

private:
    friend class ThreadService;

    template <class F>
    class ChunkLoop;

    static bool insideRun();
    static std::size_t chunkCount(std::size_t count, std::size_t chunk) {
        return count / chunk + (count % chunk != 0 ? 1 : 0);
    }

    void resize(unsigned services);
    // Sets the pages of the process's large blocks for the threads this pool's loops run on.
    void choosePages() const;
    bool allDone() const;
    bool waitLocked(unsigned timeoutMs);
    // Starts the first `services` services on object, or each on its own object.
    void publishRun(ThreadObject* object, std::size_t services, bool ownObjects);
    // Starts the first `helpers` services on object, whatever their own objects are.
    void startLoop(ThreadObject* object, std::size_t helpers);
    // Wakes the services that sleep although a run waits for them.
    void wakeSleepers();
    void wakeCaller();

    std::vector<ThreadService*> services_; // owned
    unsigned runnableProcessors_ = 1;
    std::mutex controlMutex_;             // serialises start, wait, resize and error collection
    std::mutex runMutex_;                 // held by parallelFor for a whole loop
    std::mutex doneMutex_;                // with doneCv_: the caller's sleep until a run is done
    std::condition_variable doneCv_;
    // Set by a start whose wake-ups have not been confirmed behind a full fence yet.
    bool unconfirmedStart_ = false;
    // Rarely written, often read, so on a cache line of their own: whether the caller sleeps in
    // waitLocked (read by every worker at the end of a run) and how many workers sleep (read by
    // the caller at every start).
    alignas(64) std::atomic<bool> callerSleeping_{false};
    std::atomic<unsigned> sleepers_{0};
};

// The loop object of parallelFor: one instance on the caller's stack serves every thread.
template <class F>
class ThreadPool::ChunkLoop final : public ThreadObject {
public:
    ChunkLoop(F& body, std::size_t count, std::size_t chunk)
        : body_(body), count_(count), chunk_(chunk), chunks_(chunkCount(count, chunk)) {}

    void run(unsigned index, unsigned) override { work(index); }

    void work(unsigned index) {
        for (;;) {
            const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
            if (k >= chunks_) return;
            const std::size_t begin = k * chunk_;
            body_(begin, std::min(begin + chunk_, count_), index);
        }
    }

private:
    F& body_;
    const std::size_t count_;
    const std::size_t chunk_;
    const std::size_t chunks_;
    alignas(64) std::atomic<std::size_t> next_{0};
};

template <class F>
void ThreadPool::parallelFor(std::size_t count, std::size_t chunk, F&& body) {
    if (count == 0) return;
    if (chunk == 0) {
        // A few chunks per thread evens out threads that start late or get slower elements.
        const std::size_t parts = std::size_t(threadCount()) * 4;
        chunk = std::max<std::size_t>(1, count / parts + (count % parts != 0 ? 1 : 0));
    }
    const std::size_t chunks = chunkCount(count, chunk);
    if (loopHelpers(chunks) == 0 || insideRun()) {
        const unsigned index = currentThreadIndex();
        for (std::size_t begin = 0; begin < count; begin += std::min(chunk, count - begin))
            body(begin, std::min(begin + chunk, count), index);
        return;
    }

    std::lock_guard<std::mutex> runLock(runMutex_);
    ChunkLoop<std::remove_reference_t<F>> loop(body, count, chunk);
    // Waking more services than there are chunks or processors for would only cost time.
    startLoop(&loop, loopHelpers(chunks));
    try {
        RunScope scope(0);
        loop.work(0);
    } catch (...) {
        waitTillAllDone();
        throw;
    }
    // Every chunk is taken: a service that has not begun would find none.
    withdrawUnstarted();
    waitTillAllDone();
    checkForErrors();
}

// parallelFor on the pool of the process, or on the calling thread alone when there is none.
template <class F>
void parallelFor(std::size_t count, std::size_t chunk, F&& body) {
    if (ThreadPool* pool = ThreadPool::global_) {
        pool->parallelFor(count, chunk, std::forward<F>(body));
        return;
    }
    if (count == 0) return;
    if (chunk == 0) chunk = count;
    const unsigned index = ThreadPool::currentThreadIndex();
    for (std::size_t begin = 0; begin < count; begin += std::min(chunk, count - begin))
        body(begin, std::min(begin + chunk, count), index);
}

} // namespace kavoro
