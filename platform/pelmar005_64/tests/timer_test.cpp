#include "pelmar005_64/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace timer_test {

using kavoro::Timer;
using namespace std::chrono_literals;

// The timers are process-wide: every test starts and ends with none.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { Timer::clear(); }
    void TearDown() override { Timer::clear(); }
};

// Sleeps last at least as long as asked; the upper bounds only catch gross errors (a unit
// mix-up), so a busy machine does not fail them.
constexpr double kSlack = 2.0;

TEST_F(TimerTest, AddsUpItsIntervalsAndNestedTimersRunIndependently) {
    Timer::start("outer");
    Timer::start("inner");
    std::this_thread::sleep_for(30ms);
    Timer::stop("inner");
    std::this_thread::sleep_for(20ms);
    Timer::stop("outer");

    const double inner = Timer::totalDuration("inner");
    const double outer = Timer::totalDuration("outer");
    EXPECT_GE(inner, 0.030);
    EXPECT_GE(outer, inner + 0.020);
    EXPECT_LT(outer, 0.050 + kSlack);

    // A stopped timer does not advance; a second interval adds to the first.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Timer::totalDuration("inner"), inner);
    Timer::start("inner");
    std::this_thread::sleep_for(20ms);
    Timer::stop("inner");
    EXPECT_GE(Timer::totalDuration("inner"), inner + 0.020);
    EXPECT_LT(Timer::totalDuration("inner"), inner + 0.020 + kSlack);
}

TEST_F(TimerTest, ARunningTimerCountsItsOpenIntervalAndARepeatedStartKeepsIt) {
    Timer::start("phase");
    std::this_thread::sleep_for(20ms);
    Timer::start("phase");
    const double running = Timer::totalDuration("phase");
    EXPECT_GE(running, 0.020);
    std::this_thread::sleep_for(10ms);
    EXPECT_GE(Timer::totalDuration("phase"), running + 0.010);
    Timer::stop("phase");
    EXPECT_GE(Timer::totalDuration("phase"), 0.030);
}

TEST_F(TimerTest, UnknownNamesReadZeroAndAStopWithoutStartDoesNothing) {
    EXPECT_EQ(Timer::totalDuration("never started"), 0.0);
    Timer::stop("never started");
    EXPECT_EQ(Timer::totalDuration("never started"), 0.0);
    EXPECT_TRUE(Timer::names().isEmpty());

    Timer::start("once");
    Timer::stop("once");
    const double total = Timer::totalDuration("once");
    std::this_thread::sleep_for(10ms);
    Timer::stop("once"); // not running any more
    EXPECT_EQ(Timer::totalDuration("once"), total);
}

TEST_F(TimerTest, ResetStopsAndZeroesOneTimerAndClearForgetsAll) {
    Timer::start("b");
    Timer::start("a");
    Timer::start("c");
    std::this_thread::sleep_for(10ms);
    Timer::stop("a");
    EXPECT_EQ(Timer::names(), (QStringList{"a", "b", "c"}));

    Timer::reset("b");
    EXPECT_EQ(Timer::totalDuration("b"), 0.0);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Timer::totalDuration("b"), 0.0); // reset also stopped it
    EXPECT_GE(Timer::totalDuration("a"), 0.010);
    EXPECT_GE(Timer::totalDuration("c"), 0.020);

    Timer::clear();
    EXPECT_TRUE(Timer::names().isEmpty());
    EXPECT_EQ(Timer::totalDuration("a"), 0.0);
    EXPECT_EQ(Timer::totalDuration("c"), 0.0);
}

}  // namespace timer_test
