// The regression comparison of a run's histories with a test file of expected values, and the
// switches of the running model that the kernel answers: the refusals without a model, the
// reading of the test file, and the interpolation between the records around each time.

#include "kerneltesting.h"

#include "kernel/regressiontest.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/history.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/inputlimits.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/resetlattice.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kernel_compare_test {

using voduzavavedur::Kernel;

// The message of what call throws, or "(nothing thrown)".
std::string thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const kavoro::Exception& e) {
        return e.message().toStdString();
    }
    return "(nothing thrown)";
}

class KernelCompare : public ::testing::Test {
protected:
    void SetUp() override { k.setOutput(&out); }
    void TearDown() override {
        k.resetModel();
        k.setOutput(nullptr);
    }
    QString testFile(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("expected%1.txt").arg(++files));
        EXPECT_TRUE(kerneltest::writeFileBytes(path, text));
        return path;
    }
    QStringList compare(const QByteArray& text) {
        QStringList messages;
        k.compareHistory(testFile(text), messages);
        return messages;
    }

    Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    QTemporaryDir dir;
    int files = 0;
};

TEST_F(KernelCompare, WithoutAModelTheQueriesAndTheComparisonRefuse) {
    EXPECT_EQ(thrown([&] { k.microseismicityActive(); }), "Must run a simulation first");
    EXPECT_EQ(thrown([&] { k.allowApertureChange(); }), "Must run a simulation first");
    EXPECT_TRUE(k.isFluidFlowLogicActive());
    EXPECT_EQ(voduzavavedur::Test().test("average aperture", nullptr),
              QStringLiteral("You need to start a simulation before running this tool."));
    EXPECT_EQ(voduzavavedur::Test().test("Average aperture", nullptr), QString()) << "a name of no check";

    // The file is read before the model is looked for.
    const QString absent = dir.filePath("absent.txt");
    const struct {
        const char* what;
        QByteArray text;
        std::string message;
    } cases[] = {
        {"comments only", "; one\n;\t two\n\n", "Unable to run test. No history data provided for testing"},
        {"three tokens on line 3", "; c\n1 0.1 2 0\n1 0.2 3\n", "has a invalid format. Expected 4 tokens, line 3 has 3 tokens"},
        {"a valid file", "1, 0.1, 2, 0\n", "Unable to run test. Global data was not generated (the simulation "
                                           "probably failed to run)!"},
    };
    for (const auto& c : cases) {
        const QString file = testFile(c.text);
        QStringList messages;
        const std::string message = thrown([&] { k.compareHistory(file, messages); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        EXPECT_TRUE(messages.isEmpty()) << c.what;
    }
    QStringList messages;
    EXPECT_EQ(thrown([&] { k.compareHistory(absent, messages); }),
              ("Unable to open test file " + absent + ".").toStdString());
    EXPECT_EQ(thrown([&] { k.compareHistory(dir.path(), messages); }),
              ("Unable to open test file " + dir.path() + ".").toStdString())
        << "a folder is no test file";
}

// The small cube run for some steps with a crack-count history (0 throughout so short a dry
// run) after the time column.
class KernelCompareRun : public KernelCompare {
protected:
    void SetUp() override {
        KernelCompare::SetUp();
        voduzavavedur::BatchSimulation batch;
        ASSERT_FALSE(k.loadXmlFile(kerneltest::fixture("smallcube.xml"), &model, batch, nullptr, false).failed());
        voduzavavedur::History cracks;
        cracks.type = voduzavavedur::History::Cracks;
        cracks.name = QStringLiteral("cracks");
        model.histories.push_back(cracks);
        k.setHistSamplingInterval(1);
        ASSERT_EQ(k.run(&model, false, 1e-4, true, false, false, false, false, false, {}), "");
        const auto* global = dynamic_cast<const voduzavavedur::Global*>(k.getGlobal());
        ASSERT_NE(global, nullptr);
        const voduzavavedur::IHistoryContainer& records = global->getHistoryContainer();
        ASSERT_EQ(records.getRecordSize(), 2);
        ASSERT_GE(records.getRecordCount(), 3);
        for (qint32 i = 0; i < 3; ++i) {
            double values[2] = {0.0, 0.0};
            records.getRecord(i, values, 2);
            times[i] = values[0];
        }
        ASSERT_GT(times[0], 0.0);
        ASSERT_LT(times[0], times[1]);
    }
    void TearDown() override {
        k.setHistSamplingInterval(500);
        KernelCompare::TearDown();
    }
    // An entry line "index time expected tolerance".
    static QByteArray entry(int index, double time, double expected, double tolerance) {
        return QByteArray::number(index) + " " + QByteArray::number(time, 'g', 17) + ", " +
               QByteArray::number(expected, 'g', 17) + "," + QByteArray::number(tolerance, 'g', 17) + "\n";
    }
    QString notFound(int index, double time, double expected, double tolerance) const {
        return kavoro::build("Time interval not found for test History record id = %1, Time %2, Expected Value %3, "
                             "Tol %4",
                             uint(index), time, expected, tolerance);
    }

    voduzavavedur::ModelData model;
    double times[3] = {0.0, 0.0, 0.0};
};

TEST_F(KernelCompareRun, EntriesAreInterpolatedBetweenTheRecordsAroundTheirTime) {
    const double t0 = times[0], t1 = times[1];
    const double mid = 0.5 * (t0 + t1);
    // The time column interpolated half-way between two records, and the crack count; a
    // difference equal to the tolerance passes.
    EXPECT_EQ(compare(entry(0, mid, mid, 1e-18) + entry(1, t1, 0.25, 0.25)), QStringList());
    EXPECT_EQ(compare(entry(1, mid, 0.25, 0.2)),
              QStringList{kavoro::build("Fail to compare. History record id = %1, Time %2, Expected Value %3, Tol %4, "
                                        "Value %5",
                                        1u, mid, 0.25, 0.2, 0.0)});

    // Before the first record the values rise from a record of zeros at time 0, for every entry:
    // each search is its own, so the entries' order changes nothing.
    const QByteArray early = entry(0, 0.5 * t0, 0.5 * t0, 1e-18);
    const QByteArray late = entry(0, mid, mid, 1e-18);
    const QByteArray wrong = entry(1, mid, 0.25, 0.2);
    for (const QByteArray& text : {early + late + wrong, late + wrong + early, wrong + early + late})
        EXPECT_EQ(compare(text), QStringList{kavoro::build("Fail to compare. History record id = %1, Time %2, Expected "
                                                           "Value %3, Tol %4, Value %5",
                                                           1u, mid, 0.25, 0.2, 0.0)})
            << text.toStdString();
    // A time after the last record, or before time 0; an empty line ends the entries.
    EXPECT_EQ(compare(entry(1, 1.0, 0.0, 0.0) + entry(1, -t0, 0.0, 0.0) + "\n" + entry(1, mid, 5.0, 0.0)),
              (QStringList{notFound(1, 1.0, 0.0, 0.0), notFound(1, -t0, 0.0, 0.0)}));
    // A semicolon with a blank after it comments.
    EXPECT_EQ(compare("; " + entry(1, mid, 7.0, 0.0) + late), QStringList());

    // A NaN time is found in no interval of the records.
    EXPECT_EQ(compare("1 nan 0 1\n"), QStringList{notFound(1, qQNaN(), 0.0, 1.0)});

    // Indices beyond the record, or below 0, name no history; the line is named, and nothing
    // of the file is compared.
    QStringList messages;
    const QString twoLines = testFile(wrong + entry(2, mid, 0.0, 0.0));
    EXPECT_EQ(thrown([&] { k.compareHistory(twoLines, messages); }),
              ("Unable to run test. History index 2 is greater that the entries per record (2)! (test file " +
               twoLines + ", line 2)")
                  .toStdString());
    EXPECT_TRUE(messages.isEmpty());
    const QString negative = testFile(entry(-1, mid, 0.0, 0.0));
    EXPECT_EQ(thrown([&] { k.compareHistory(negative, messages); }),
              ("Unable to run test. History index -1 names no entry of a record! (test file " + negative + ", line 1)")
                  .toStdString());
}

// A word of a test file that is no number, or an index that is not a plain decimal integer
// of an int's range, is refused with its line rather than read as 0.
TEST_F(KernelCompare, WordsThatAreNoNumbersAreRefusedWithTheirLine) {
    const struct {
        QByteArray line;
        const char* message;  // after "Test file <name> has a invalid format. "
    } cases[] = {
        {"1 1e-4 abc 0", "The expected value 'abc' of line 2 is no number."},
        {"1 later 0 0", "The time 'later' of line 2 is no number."},
        {"1 1e-4 0 tiny", "The tolerance 'tiny' of line 2 is no number."},
        {"1 1e-4 0 1e999", "The tolerance '1e999' of line 2 is no number."},
        {"4294967297 1e-4 0 0", "The history index '4294967297' of line 2 names no entry of a record."},
        {"x 1e-4 0 0", "The history index 'x' of line 2 is no whole number in decimal digits."},
        {"0x1 1e-4 0 0", "The history index '0x1' of line 2 is no whole number in decimal digits."},
        {"1.0 1e-4 0 0", "The history index '1.0' of line 2 is no whole number in decimal digits."},
        {"+1 1e-4 0 0", "The history index '+1' of line 2 is no whole number in decimal digits."},
        // The semicolon is a comment only as a word of its own.
        {";1 1e-4 0 0", "The history index ';1' of line 2 is no whole number in decimal digits."},
        // An infinite tolerance or expected value would let any value pass, and a NaN one none.
        {"1 1e-4 0 inf", "The tolerance 'inf' of line 2 is not a finite number."},
        {"1 1e-4 1e300 inf", "The tolerance 'inf' of line 2 is not a finite number."},
        {"1 1e-4 0 NaN", "The tolerance 'NaN' of line 2 is not a finite number."},
        {"1 1e-4 inf 1", "The expected value 'inf' of line 2 is not a finite number."},
        {"1 1e-4 -inf 1e300", "The expected value '-inf' of line 2 is not a finite number."},
        {"1 1e-4 nan 0", "The expected value 'nan' of line 2 is not a finite number."},
        // A zero byte or another control character in a word is shown escaped.
        {QByteArray("1 1e-4 0 1") + '\0' + "2", "The tolerance '1\\x002' of line 2 is no number."},
        {QByteArray("1") + '\0' + " 1e-4 0 1", "The history index '1\\x00' of line 2 is no whole number in decimal "
                                                "digits."},
        {"1 1e-4 \x1b[2J 1", "The expected value '\\x1b[2J' of line 2 is no number."},
    };
    for (const auto& c : cases) {
        const QString file = testFile("; index time value tolerance\n" + c.line + "\n");
        QStringList messages;
        const std::string message = thrown([&] { k.compareHistory(file, messages); });
        EXPECT_EQ(message, ("Test file " + file + " has a invalid format. " + c.message).toStdString())
            << c.line.toStdString();
        EXPECT_EQ(message.find('\0'), std::string::npos);
    }
}

// A test file beyond the bound of the program's inputs is refused with its size, unread.
TEST_F(KernelCompare, ATestFileBeyondTheInputBoundIsRefusedWithItsSize) {
    const QString file = testFile("1 1e-4 0 0\n");
    ASSERT_TRUE(QFile::resize(file, kavoro::kMaxInputFileBytes + 1));  // sparse: nothing is written
    QStringList messages;
    EXPECT_EQ(thrown([&] { k.compareHistory(file, messages); }),
              ("Test file " + file + " holds 1073741825 bytes, more than a test file may (at most 1073741824 bytes).")
                  .toStdString());
}

TEST_F(KernelCompareRun, QueriesFollowTheSwitchesOfTheRunningModel) {
    voduzavavedur::BatchSimulation batch;
    voduzavavedur::ParametricStudyData study(&batch);
    for (const bool on : {true, false}) {
        voduzavavedur::ResetLattice changes;
        changes.toggleMicroseismicity = on;
        changes.allowApertureChange = !on;
        ASSERT_TRUE(k.resetLattice(false, changes, dir.path(), batch, study));
        EXPECT_EQ(k.microseismicityActive(), on);
        EXPECT_EQ(k.allowApertureChange(), !on);
    }
    // The small cube has no boreholes, so no wellbore flow to take the simplified logic.
    EXPECT_TRUE(k.isFluidFlowLogicActive());
    EXPECT_EQ(voduzavavedur::Test().test("average aperture", nullptr), QString());
}

} // namespace kernel_compare_test
