#include "ostrel005_64/waitcondition.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace waitcondition_test {

using kavoro::WaitCondition;

// Waits until the predicate holds or a generous limit passes; keeps the tests from
// hanging when the code under test is broken.
template <typename Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 5000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}

TEST(WaitCondition, WakeOneReleasesAWaiterThatHoldsTheMutexAgain) {
    QMutex mutex;
    WaitCondition cond;
    bool ready = false;
    std::atomic<int> result{-1};
    std::atomic<bool> heldAfterWait{false};
    std::thread waiter([&] {
        QMutexLocker lock(&mutex);
        bool woken = true;
        while (!ready && woken) woken = cond.wait(&mutex, 10000);
        heldAfterWait = !mutex.tryLock(); // a non-recursive mutex we hold cannot be taken again
        result = woken ? 1 : 0;
    });
    {
        QMutexLocker lock(&mutex);
        ready = true;
        cond.wakeOne();
    }
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(heldAfterWait);
}

TEST(WaitCondition, WaitTimesOutWithFalse) {
    QMutex mutex;
    WaitCondition cond;
    QMutexLocker lock(&mutex);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(cond.wait(&mutex, 50));
    EXPECT_GE(timer.elapsed(), 45);
}

TEST(WaitCondition, WakeAllReleasesEveryWaiter) {
    QMutex mutex;
    WaitCondition cond;
    int waiting = 0;
    bool go = false;
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            QMutexLocker lock(&mutex);
            ++waiting;
            bool ok = true;
            while (!go && ok) ok = cond.wait(&mutex, 10000);
            if (ok) ++woken;
        });
    ASSERT_TRUE(eventually([&] {
        QMutexLocker lock(&mutex);
        return waiting == 4;
    }));
    {
        QMutexLocker lock(&mutex);
        go = true;
        cond.wakeAll();
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(woken, 4);
}

TEST(WaitCondition, UnblockEndsCurrentAndFutureWaits) {
    QMutex mutex;
    WaitCondition cond;
    std::atomic<int> result{-1};
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        QMutexLocker lock(&mutex);
        entered = true;
        result = cond.wait(&mutex) ? 1 : 0; // no time limit
    });
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    // The waiter released the mutex only inside wait: once we get it, it is blocked there.
    {
        QMutexLocker lock(&mutex);
    }
    cond.unblock();
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(cond.isUnblocked());

    QMutexLocker lock(&mutex);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(cond.wait(&mutex)); // would block for ever if not unblocked
    EXPECT_LT(timer.elapsed(), 1000);
    cond.wakeAll(); // harmless
    EXPECT_FALSE(cond.wait(&mutex, 1000));
    EXPECT_LT(timer.elapsed(), 1000);
}

}  // namespace waitcondition_test
