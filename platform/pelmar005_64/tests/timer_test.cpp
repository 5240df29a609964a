#include "pelmar005_64/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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

TEST_F(TimerTest, ANameFindsItsTimerWhereverItsCharactersLie) {
    // The same text from several strings reaches one timer, and other text in the characters
    // of a string looked up before reaches its own timer.
    char16_t buffer[] = u"alpha";
    const QString overBuffer = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 5);
    const QString copy = QString::fromLatin1("alpha");
    const struct {
        const char* step;
        std::function<void()> act;
        QStringList names;
    } cases[] = {
        {"started over a buffer", [&] { Timer::start(overBuffer); }, {"alpha"}},
        {"stopped through another string", [&] { Timer::stop(copy); }, {"alpha"}},
        {"other text in the same buffer", [&] {
             buffer[0] = u'b';
             Timer::start(overBuffer);
         }, {"alpha", "blpha"}},
        {"the first text again from a literal", [&] { Timer::start(QStringLiteral("alpha")); }, {"alpha", "blpha"}},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(Timer::names(), c.names) << c.step;
    }
    // Each name kept its own state: "blpha" stops and stays still, "alpha" runs on.
    Timer::stop(QStringLiteral("blpha"));
    const double blpha = Timer::totalDuration(QStringLiteral("blpha"));
    const double alpha = Timer::totalDuration(copy);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Timer::totalDuration(QStringLiteral("blpha")), blpha);
    EXPECT_GE(Timer::totalDuration(copy), alpha + 0.010);
}

}  // namespace timer_test
