#include "modelaccess.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace voduzavavedur {

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool writer = false;          // a writer holds the model
    bool yielding = false;        // the writer let readers in and waits for them
    std::thread::id writerThread;
    int readers = 0;              // readers inside
    int waiting = 0;              // readers waiting for the writer
    bool requested = false;       // a reader gave up waiting: the next step boundary holds for one
    unsigned long entered = 0;    // reads granted so far
};

// How long the writer holds at a step boundary for a reader that gave up before (it retries
// on its own clock).
constexpr auto kHoldForReader = std::chrono::milliseconds(250);

State& state() {
    static State s;
    return s;
}

thread_local int writerDepth = 0;

} // namespace

ModelAccess::Writer::Writer() {
    if (writerDepth++ > 0) return;
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return !s.writer && s.readers == 0; });
    s.writer = true;
    s.writerThread = std::this_thread::get_id();
    s.requested = false;
}

ModelAccess::Writer::~Writer() {
    if (--writerDepth > 0) return;
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.writer = false;
        s.writerThread = std::thread::id();
    }
    s.changed.notify_all();
}

bool ModelAccess::tryBeginRead(int timeoutMs) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (s.writer && s.writerThread == std::this_thread::get_id()) {
        // The writer's own thread reads what it changes; count it so endRead balances.
        ++s.readers;
        return true;
    }
    if (s.writer) {
        ++s.waiting;
        s.changed.notify_all();
        const bool free = s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                             [&] { return !s.writer || s.yielding; });
        --s.waiting;
        if (!free) {
            // A step outlasted the wait: the writer holds at its next step boundary for the
            // reader's next try.
            s.requested = true;
            s.changed.notify_all();
            return false;
        }
    }
    ++s.readers;
    ++s.entered;
    return true;
}

void ModelAccess::endRead() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.readers > 0) --s.readers;
    }
    s.changed.notify_all();
}

void ModelAccess::yieldToReaders() {
    if (writerDepth == 0) return;
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (s.waiting == 0 && !s.requested) return;
    s.yielding = true;
    s.changed.notify_all();
    if (s.waiting == 0) {
        // A reader gave up during the step: hold a while for its next try.
        const unsigned long before = s.entered;
        s.changed.wait_for(lock, kHoldForReader, [&] { return s.entered != before || s.waiting > 0; });
    }
    s.requested = false;
    // Readers that were waiting come in; the writer goes on once none waits and none reads.
    s.changed.wait(lock, [&] { return s.waiting == 0 && s.readers == 0; });
    s.yielding = false;
}

bool ModelAccess::writerActive() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.writer;
}

int ModelAccess::readersWaiting() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.waiting;
}

} // namespace voduzavavedur
