// The progress reporter turns work done into whole percentages for the output sink.

#include "driver/progressreporter.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace progressreporter_test {

using kavoro::RecordingOutput;
using voduzavavedur::ProgressReporter;

// The progress values the sink received, in order.
std::vector<int> values(const RecordingOutput& out) {
    std::vector<int> v;
    for (const RecordingOutput::Entry& e : out.entries()) v.push_back(e.value);
    return v;
}

TEST(ProgressReporter, ReportsEachRiseOnceAndARiseAgainAfterAFall) {
    RecordingOutput out;
    {
        ProgressReporter reporter(QStringLiteral("Work"), 200.0, &out);
        EXPECT_EQ(reporter.update(1.0, QStringLiteral("a")), 0);   // 0.5 % rounds down: nothing new
        EXPECT_EQ(reporter.update(20.0, QStringLiteral("b")), 10);
        EXPECT_EQ(reporter.update(21.0, QStringLiteral("c")), 10);  // no rise, no report
        EXPECT_EQ(reporter.update(10.0, QStringLiteral("d")), 5);   // a fall is kept, not reported
        EXPECT_EQ(reporter.update(20.0, QStringLiteral("e")), 10);  // so the rise is reported again
        EXPECT_EQ(reporter.update(260.0, QStringLiteral("f")), 130);
        EXPECT_EQ(reporter.update(300.0, QStringLiteral("h")), 150);  // 100 was told already
        EXPECT_EQ(reporter.update(std::nan(""), QStringLiteral("g")), 150);  // not a number: kept
    }
    // Begin, 10, 10 again, 100 (not 130, which the sink would take for the end), end.
    EXPECT_EQ(values(out), (std::vector<int>{kavoro::IKernelOutput::ProgressBegin, 10, 10, 100,
                                             kavoro::IKernelOutput::ProgressEnd}));
    EXPECT_EQ(out.texts(RecordingOutput::Kind::Progress),
              (QStringList{QStringLiteral("Work"), QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("f"),
                           QString()}));
}

TEST(ProgressReporter, ZeroTotalReportsOnlyBeginAndEnd) {
    RecordingOutput out;
    {
        ProgressReporter reporter(QStringLiteral("Nothing"), 0.0, &out);
        EXPECT_EQ(reporter.update(5.0, QStringLiteral("x")), 0);
        ProgressReporter silent(QStringLiteral("No sink"), 10.0, nullptr);
        EXPECT_EQ(silent.update(5.0, QStringLiteral("y")), 50);
    }
    EXPECT_EQ(values(out), (std::vector<int>{kavoro::IKernelOutput::ProgressBegin, kavoro::IKernelOutput::ProgressEnd}));
}

}  // namespace progressreporter_test
