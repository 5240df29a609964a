// The fluid lists' loops: a list of fewer than kSharedLoopElements elements runs every loop on
// the calling thread as thread 0 of 1, a larger one hands it to the pool, and a loop that its
// caller keeps serial stays serial at any size.

#include "fluid/fluidlists.h"

#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using kavoro::ThreadPool;
using voduzavavedur::FJointList;
using voduzavavedur::kSharedLoopElements;
using voduzavavedur::PipeList;

namespace {

// What one loop over a list saw: the elements visited, the largest thread count handed to a
// body and the threads that ran bodies.
struct LoopSeen {
    qsizetype visited = 0;
    int threadCount = 0;
    std::size_t threads = 0;
};

template <class List>
LoopSeen runLoop(List& list, bool parallelAllowed, ThreadPool* pool) {
    std::mutex m;
    LoopSeen seen;
    std::set<std::thread::id> threads;
    list.runParallel(
        [&](typename List::Position first, typename List::Position end, int, int count) {
            std::lock_guard<std::mutex> lock(m);
            seen.visited += end - first;
            seen.threadCount = std::max(seen.threadCount, count);
            threads.insert(std::this_thread::get_id());
        },
        parallelAllowed, pool);
    seen.threads = threads.size();
    return seen;
}

template <class List>
void checkSharing() {
    ThreadPool* saved = ThreadPool::global_;
    {
        auto pool = std::make_unique<ThreadPool>(nullptr, 4);
        struct Case {
            qsizetype elements;
            bool parallelAllowed;
            int threadCount;  // handed to the bodies
        };
        const Case cases[] = {
            {10, true, 1},
            {kSharedLoopElements - 1, true, 1},
            {kSharedLoopElements, true, 4},
            {4 * kSharedLoopElements, true, 4},
            {4 * kSharedLoopElements, false, 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.elements << " elements, parallel allowed " << c.parallelAllowed);
            List list;
            for (qsizetype i = 0; i < c.elements; ++i) list.append(nullptr);
            EXPECT_EQ(list.sharesLoops(), c.elements >= kSharedLoopElements);
            const LoopSeen seen = runLoop(list, c.parallelAllowed, pool.get());
            EXPECT_EQ(seen.visited, c.elements);
            EXPECT_EQ(seen.threadCount, c.threadCount);
            if (c.threadCount == 1) {
                EXPECT_EQ(seen.threads, 1u);
            }
        }
    }
    ThreadPool::global_ = saved;
}

TEST(FluidLists, JointLoopsShareOnlyLargeLists) { checkSharing<FJointList>(); }

TEST(FluidLists, PipeLoopsShareOnlyLargeLists) { checkSharing<PipeList>(); }

} // namespace
