#include "threadpool.h"

#include "cpurelax.h"
#include "ostrel005_64/memory.h"

#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kavoro {

namespace {

// How long a worker keeps polling for the next run, and the caller for the end of one, before
// sleeping.  Long enough to bridge the serial work between the loops of a cycle, the fluid
// step of a small network on the calling thread included (a tenth of a millisecond or more):
// a worker that fell asleep there costs the next loop a system call to wake it and its own
// late start.  Short enough that an idle pool costs nothing noticeable.
constexpr auto kSpinTime = std::chrono::microseconds(500);
// For the first part of it the thread only pauses between polls; after that it also yields the
// processor between them, so that when there are more threads than processors the thread that
// is polled for gets to run.
constexpr auto kPauseTime = std::chrono::microseconds(10);
// Polls between two looks at the clock.
constexpr int kSpinsPerClockRead = 64;

// Polls done() for at most kSpinTime; true when it became true.
template <class Done>
bool spinUntil(Done done) {
    if (done()) return true;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < kSpinsPerClockRead; ++i) {
            cpuRelax();
            if (done()) return true;
        }
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent >= kSpinTime) return false;
        if (spent >= kPauseTime) std::this_thread::yield();
    }
}

// The index of the current thread in its run, or -1 outside any run.
thread_local int t_runIndex = -1;

} // namespace

ThreadPool* ThreadPool::global_ = nullptr;

// ---------------------------------------------------------------------------------------------
// ThreadService

ThreadService::ThreadService(ThreadPool& pool, unsigned index) : pool_(pool), index_(index) {
    thread_ = std::thread([this] { loop(); });
}

ThreadService::~ThreadService() { stopAndJoin(); }

void ThreadService::publish(ThreadObject* object, unsigned count) {
    runObject_ = object;
    runCount_ = count;
    // Only the caller writes the run number, so a plain store does: no locked instruction that
    // would wait for the worker's copy of the line.
    wake_.store(wake_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void ThreadService::wakeIfAsleep() {
    if (sleeping_.load(std::memory_order_relaxed)) wake_.notify_one();
}

bool ThreadService::withdraw() {
    const std::uint32_t run = wake_.load(std::memory_order_relaxed);
    // A run the worker has begun is left alone without a locked instruction on its line.
    if (claim_.load(std::memory_order_relaxed) == run) return false;
    std::uint32_t settled = run - 1;
    if (!claim_.compare_exchange_strong(settled, run, std::memory_order_acq_rel, std::memory_order_relaxed))
        return false;
    done_.store(run, std::memory_order_release);
    return true;
}

void ThreadService::stopAndJoin() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_relaxed);
    publish(nullptr, 0);
    wake_.notify_one();
    thread_.join();
}

void ThreadService::loop() {
    std::uint32_t seen = 0;
    for (;;) {
        if (!spinUntil([&] { return wake_.load(std::memory_order_acquire) != seen; })) {
            // The caller stores the run number before it counts the sleepers, this thread
            // counts itself before it reads the run number, each with a full fence between:
            // either the caller sees this thread asleep and wakes it, or this thread sees the
            // new run.
            sleeping_.store(true, std::memory_order_relaxed);
            pool_.sleepers_.fetch_add(1, std::memory_order_seq_cst);
            wake_.wait(seen, std::memory_order_acquire);
            pool_.sleepers_.fetch_sub(1, std::memory_order_relaxed);
            sleeping_.store(false, std::memory_order_relaxed);
        }
        const std::uint32_t run = wake_.load(std::memory_order_acquire);
        seen = run;
        if (stop_.load(std::memory_order_relaxed)) return;
        // Runs before this one that the worker did not see were withdrawn, and the caller may
        // have withdrawn this one too: then it is skipped, and the run's object, which may be
        // gone already, is not touched.
        std::uint32_t settled = run - 1;
        if (!claim_.compare_exchange_strong(settled, run, std::memory_order_acq_rel, std::memory_order_relaxed))
            continue;
        {
            ThreadPool::RunScope scope(index_);
            try {
                runObject_->run(index_, runCount_);
            } catch (...) {
                error_ = std::current_exception();
            }
        }
        done_.store(seen, std::memory_order_release);
        // The caller sets the flag before its last look at done_, and this thread reads it after
        // its store, each with a full fence between: one of the two sees the other, so no
        // wake-up is lost.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (pool_.callerSleeping_.load(std::memory_order_relaxed)) pool_.wakeCaller();
    }
}

// ---------------------------------------------------------------------------------------------
// ThreadPool

ThreadPool::RunScope::RunScope(unsigned index) : previous_(t_runIndex) { t_runIndex = static_cast<int>(index); }

ThreadPool::RunScope::~RunScope() { t_runIndex = previous_; }

bool ThreadPool::insideRun() { return t_runIndex >= 0; }

unsigned ThreadPool::currentThreadIndex() { return t_runIndex >= 0 ? static_cast<unsigned>(t_runIndex) : 0u; }

unsigned ThreadPool::defaultThreadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned ThreadPool::currentRunnableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return defaultThreadCount();
}

ThreadPool::ThreadPool(QObject* parent, unsigned threads) : QObject(parent) {
    resize(std::max(threads, 1u) - 1);
    global_ = this;
    choosePages();
}

ThreadPool::~ThreadPool() {
    if (global_ == this) global_ = nullptr;
    std::lock_guard<std::mutex> lock(controlMutex_);
    waitLocked(0xFFFFFFFFu);
    for (ThreadService* s : services_) s->stopAndJoin();
    for (ThreadService* s : services_) delete s;
    services_.clear();
}

// When the system refuses a thread, its std::system_error is passed on and the pool keeps the
// threads it had (resize undoes what it started).
void ThreadPool::changeNumberOfThreads(unsigned n) {
    std::lock_guard<std::mutex> lock(controlMutex_);
    waitLocked(0xFFFFFFFFu);
    resize(std::max(n, 1u) - 1);
    if (global_ == this) choosePages();
}

void ThreadPool::choosePages() const {
    // The loops run on no more threads than there are processors for them (loopHelpers).
    const unsigned loopThreads = std::min(threadCount(), runnableProcessors_);
    memory::setLargeBlocksOnHugePages(loopThreads <= kMostThreadsOnHugePages);
}

void ThreadPool::resize(unsigned services) {
    runnableProcessors_ = currentRunnableProcessors();
    while (services_.size() > services) {
        delete services_.back(); // stops and joins its thread
        services_.pop_back();
    }
    services_.reserve(services);
    const std::size_t before = services_.size();
    try {
        while (services_.size() < services)
            services_.push_back(new ThreadService(*this, static_cast<unsigned>(services_.size()) + 1));
    } catch (...) {
        // A thread that the system refuses leaves the pool as it was before the call.
        while (services_.size() > before) {
            delete services_.back();
            services_.pop_back();
        }
        throw;
    }
}

void ThreadPool::startAll() {
    std::lock_guard<std::mutex> lock(controlMutex_);
    publishRun(nullptr, services_.size(), true);
}

void ThreadPool::startLoop(ThreadObject* object, std::size_t helpers) {
    std::lock_guard<std::mutex> lock(controlMutex_);
    publishRun(object, helpers, false);
}

void ThreadPool::publishRun(ThreadObject* object, std::size_t services, bool ownObjects) {
    waitLocked(0xFFFFFFFFu);
    const unsigned count = threadCount();
    for (std::size_t i = 0; i < services_.size(); ++i) {
        ThreadService* s = services_[i];
        // Only touched when set, so that a quiet run does not pull the worker's line over.
        if (s->error_) s->error_ = nullptr;
        ThreadObject* o = ownObjects ? s->object_ : object;
        if (i < services && o) s->publish(o, count);
    }
    // Workers that were asleep before this start are woken now.  One that falls asleep just now
    // may be missed here; the full fence that would catch it waits until the new run numbers
    // have reached the workers, so it is left to the wait, when the caller has done its own
    // share and the stores are long visible.  The sleeper count spares the caller a look at
    // every worker's cache line while they are all awake.
    wakeSleepers();
    unconfirmedStart_ = true;
}

bool ThreadPool::waitTillAllDone(unsigned timeoutMs) {
    std::lock_guard<std::mutex> lock(controlMutex_);
    return waitLocked(timeoutMs);
}

bool ThreadPool::allDone() const {
    for (const ThreadService* s : services_)
        if (!s->done()) return false;
    return true;
}

bool ThreadPool::waitLocked(unsigned timeoutMs) {
    if (unconfirmedStart_) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        wakeSleepers();
        unconfirmedStart_ = false;
    }
    auto done = [this] { return allDone(); };
    if (done()) return true;
    if (timeoutMs == 0) return false;
    if (spinUntil(done)) return true;

    std::unique_lock<std::mutex> lock(doneMutex_);
    callerSleeping_.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    bool result;
    if (timeoutMs == 0xFFFFFFFFu) {
        doneCv_.wait(lock, done);
        result = true;
    } else {
        result = doneCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
    }
    callerSleeping_.store(false, std::memory_order_relaxed);
    return result;
}

void ThreadPool::withdrawUnstarted() {
    std::lock_guard<std::mutex> lock(controlMutex_);
    for (ThreadService* s : services_)
        if (!s->done()) s->withdraw();
}

void ThreadPool::wakeSleepers() {
    if (sleepers_.load(std::memory_order_acquire) == 0) return;
    for (ThreadService* s : services_)
        if (!s->done()) s->wakeIfAsleep();
}

void ThreadPool::wakeCaller() {
    // Taking the mutex makes sure the caller is either before its check of the services or
    // already asleep in the condition variable, never in between.
    { std::lock_guard<std::mutex> lock(doneMutex_); }
    doneCv_.notify_all();
}

void ThreadPool::checkForErrors() {
    std::exception_ptr first;
    {
        std::lock_guard<std::mutex> lock(controlMutex_);
        for (ThreadService* s : services_) {
            if (s->error_ && !first) first = s->error_;
            s->error_ = nullptr;
        }
    }
    if (first) std::rethrow_exception(first);
}

} // namespace kavoro
