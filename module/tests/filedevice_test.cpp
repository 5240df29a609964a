// File devices: failures raised with the file's name, appending from the end, byte counting
// into throttled percentages, and the terminal's progress display opened and always closed.
#include "io/iodeviceerror.h"
#include "io/iodeviceprogress.h"
#include "io/progress.h"

#include "console.h"

#include "pelmar005_64/fileexception.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace filedevice_test {

using kavoro::RecordingOutput;
using kavoro3d::IODeviceError;
using kavoro3d::IODeviceProgress;
using kavoro3d::IODeviceProgressTerminal;
using kavoro3d::Progress;

// A progress device that keeps every percentage handed to it.
class CountingFile : public IODeviceProgress<QFile> {
public:
    using IODeviceProgress<QFile>::IODeviceProgress;
    std::vector<int> reports;
    void setProgress(int percent) override { reports.push_back(percent); }
};

// A file whose reads fail once `goodBytes` have been read, as a broken medium would.
class FailingFile : public QFile {
public:
    using QFile::QFile;
    qint64 goodBytes = 4;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (pos() >= goodBytes)
            return -1;
        return QFile::readData(data, qMin(maxSize, goodBytes - pos()));
    }
};

class FileDevice : public moduletest::ConsoleTest {
protected:
    std::vector<int> progressValues() const {
        std::vector<int> out;
        for (const auto& e : output.entries())
            if (e.kind == RecordingOutput::Kind::Progress)
                out.push_back(e.value);
        return out;
    }
};

template <typename F>
QString fileErrorOf(F&& f) {
    try {
        f();
    } catch (const kavoro::FileException& e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}

TEST_F(FileDevice, FailedOpenAndSeekNameTheFileHowEverItWasNamed) {
    const QString missing = path("missing/none.dat");
    IODeviceError<QFile> byConstructor(missing);
    EXPECT_EQ(fileErrorOf([&] { byConstructor.open(QIODevice::ReadOnly); }), "Error opening " + missing + ".");

    IODeviceError<QFile> bySetter;
    bySetter.setFileName(missing);
    EXPECT_EQ(bySetter.fileName(), missing);
    EXPECT_EQ(fileErrorOf([&] { bySetter.open(QIODevice::ReadOnly); }), "Error opening " + missing + ".");

    IODeviceError<QFile> unnamed;
    EXPECT_EQ(fileErrorOf([&] { unnamed.open(QIODevice::ReadOnly); }), "Error opening .");

    IODeviceError<QFile> file(writeFile("a.txt", "abc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorOf([&] { file.seek(-1); }), "Error accessing (seek) " + path("a.txt") + ".");
}

TEST_F(FileDevice, AppendingStartsAtTheEndOfTheFile) {
    IODeviceError<QFile> file(writeFile("log.txt", "first\n"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(file.pos(), 6);
    file.write("second\n");
    file.close();
    EXPECT_EQ(readFile(path("log.txt")), "first\nsecond\n");
}

TEST_F(FileDevice, AFailedReadThroughAStreamRaisesAndAnEmptyReadDoesNot) {
    IODeviceError<FailingFile> file(writeFile("b.bin", "0123456789"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    char buffer[4];
    EXPECT_EQ(file.read(buffer, 4), 4);
    file.goodBytes = 100;
    ASSERT_TRUE(file.seek(10));
    EXPECT_EQ(file.read(buffer, 4), 0); // at the end: nothing, no error
    file.goodBytes = 4;
    ASSERT_TRUE(file.seek(4));
    QDataStream stream(&file);
    qint32 value = 0;
    EXPECT_EQ(fileErrorOf([&] { stream >> value; }), "Error reading from " + path("b.bin") + ".");
}

// Writes of the given sizes through a counting device of an expected size, unbuffered so
// that each write reaches the device at once.
struct CountCase {
    qint64 expected;
    std::vector<int> writes;
    std::vector<int> reports;
};

TEST_F(FileDevice, ReportsComeOnlyAfterMoreThanAHundredthHasPassed) {
    const std::vector<CountCase> cases = {
        {250, {2}, {}},             // step 2: two bytes are not more than a step
        {250, {2, 1}, {1}},         // the third byte passes the step: 3 of 250 is 1 %
        {250, {3, 3, 2, 3}, {1, 2, 4}},
        {100, {50, 80}, {50, 100}}, // more than expected stops at 100
        {1000, {11}, {1}},          // step 10: the eleventh byte reports 1 %
        {0, {1, 1}, {0, 0}},        // nothing expected: always 0
    };
    for (const CountCase& c : cases) {
        CountingFile file(c.expected);
        file.setFileName(path("count.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
        for (int n : c.writes)
            ASSERT_EQ(file.write(QByteArray(n, 'x')), n);
        EXPECT_EQ(file.step(), c.expected / 100);
        EXPECT_EQ(file.reports, c.reports) << "expected size " << c.expected;
    }
}

TEST_F(FileDevice, ProgressDropsRepeatsAndHoldsValuesToTheRange) {
    {
        Progress progress(*terminal, QStringLiteral("Working"));
        progress.update(40);
        progress.update(40);
        progress.update(150);
        EXPECT_EQ(progress.last(), 150);
        progress.update(100);
        progress.update(-5);
    }
    EXPECT_EQ(progressValues(), (std::vector<int>{-1, 40, 100, 100, 0, 101}));
    EXPECT_EQ(output.entries().front().text, "Working");
    EXPECT_TRUE(output.progressBalanced());
}

TEST_F(FileDevice, ATerminalDeviceShowsReadProgressAndClosesTheDisplayWhenAReadFails) {
    const QString name = writeFile("c.bin", QByteArray(400, 'y'));
    QString error;
    try {
        IODeviceProgressTerminal<IODeviceError<FailingFile>> file(QStringLiteral("Reading"), 400, *terminal);
        file.setFileName(name);
        file.goodBytes = 300;
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        char buffer[100];
        for (;;)
            file.read(buffer, 100);
    } catch (const kavoro::FileException& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "Error reading from " + name + ".");
    EXPECT_EQ(progressValues(), (std::vector<int>{-1, 25, 50, 75, 101}));
    EXPECT_TRUE(output.progressBalanced());
}

} // namespace filedevice_test
