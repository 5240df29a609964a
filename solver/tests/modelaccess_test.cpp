// Reading the model from another thread: a reader sees it only between the writer's steps, gives
// up after its time when the writer does not let it in, and costs nothing without a writer.

#include "facade/modelaccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using voduzavavedur::ModelAccess;

TEST(ModelAccess, ReadersSeeTheModelOnlyBetweenSteps) {
    // Each step breaks a == b in its middle and mends it at its end; a reader that ever saw
    // them differ read inside a step.
    volatile long a = 0, b = 0;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread writer([&] {
        const ModelAccess::Writer hold;
        // Steps go on until the reader got in at least once (a loaded machine may start the
        // reader late), for at most ten seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int step = 0; step < 20000 || (reads == 0 && std::chrono::steady_clock::now() < limit); ++step) {
            a = a + 1;
            for (int i = 0; i < 50; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
            b = b + 1;
            ModelAccess::yieldToReaders();
        }
        done = true;
    });
    std::thread reader([&] {
        while (!done) {
            if (!ModelAccess::tryBeginRead(100)) continue;
            if (a != b) ++torn;
            ++reads;
            ModelAccess::endRead();
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_FALSE(ModelAccess::writerActive());
}

TEST(ModelAccess, AReaderGivesUpWhenTheWriterDoesNotYield) {
    std::atomic<bool> holding{false}, release{false};
    std::thread writer([&] {
        const ModelAccess::Writer hold;
        holding = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!holding) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ModelAccess::tryBeginRead(30));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(25));
    EXPECT_EQ(ModelAccess::readersWaiting(), 0);
    release = true;
    writer.join();
    // Free again: granted at once, also with no time at all.
    ASSERT_TRUE(ModelAccess::tryBeginRead(0));
    ModelAccess::endRead();
}

TEST(ModelAccess, TheWritersOwnThreadReadsAndWritersNest) {
    const ModelAccess::Writer outer;
    {
        const ModelAccess::Writer inner;
        ASSERT_TRUE(ModelAccess::tryBeginRead(0));
        ModelAccess::endRead();
        // Nobody waits: the yield returns at once.
        ModelAccess::yieldToReaders();
    }
    EXPECT_TRUE(ModelAccess::writerActive());
    std::atomic<bool> granted{true};
    std::thread other([&] { granted = ModelAccess::tryBeginRead(0); });
    other.join();
    EXPECT_FALSE(granted.load());
}

TEST(ModelAccess, AReaderThatGaveUpDuringALongStepGetsInAtTheNextBoundary) {
    // Steps of 60 ms against tries that do not wait at all: a try meets a boundary only because
    // the writer holds there after an earlier try gave up.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const ModelAccess::Writer hold;
        for (int step = 0; step < 25 && !done; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            ModelAccess::yieldToReaders();
        }
    });
    while (!ModelAccess::writerActive()) std::this_thread::yield();
    bool in = false;
    for (int attempt = 0; attempt < 50 && !in; ++attempt) {
        in = ModelAccess::tryBeginRead(0);
        if (in) {
            EXPECT_TRUE(ModelAccess::writerActive());
            ModelAccess::endRead();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    done = true;
    writer.join();
    EXPECT_TRUE(in);
}
