// The terminal: output split between screen and log, the log's opening and closing blocks,
// messages, prompts, pagination, interrupt checks and the text resources.
#include "console.h"

#include "parse/resource.h"

#include <QBuffer>

namespace {

using namespace moduletest;
using Kind = kavoro::RecordingOutput::Kind;

// A text output whose device is a given buffer.
class TextODeviceOn : public kavoro::ITextOutput {
public:
    // The device is held by reference and not owned, so the buffer must be declared before this
    // output and outlive it.
    explicit TextODeviceOn(QIODevice& device) : device_(device) {}
    void setLocalPaginationOn(const QString&) override {}
    void setLocalPaginationOff() override {}
    void setRecordHeader(bool) override {}
    void setHeader(const QString&) override {}
    void sendOutput(const QString& text) override { device_.write(text.toUtf8()); }
    QIODevice* getDevice() override { return &device_; }

private:
    QIODevice& device_;
};

class TerminalTest : public ConsoleTest {
protected:
    QStringList logLines() { return readFile(settings->getLogFileName()).split('\n'); }
};

TEST_F(TerminalTest, EveryPrintedLineReachesTheScreenAndTheLogOnceWhileTheLogIsOn) {
    // The name is set before logging starts; with no name the log would take the program's name
    // and land in the current directory.
    settings->setLogFileName(path("run.log"), QIODevice::Append);
    *terminal << "before" << Qt::endl;
    terminal->setLog(true, QIODevice::Append);
    *terminal << "during " << 3 << Qt::endl;
    terminal->sendOutput("sent\n");
    // This call takes the screen-only path, so its text must show up in shown() but not in the
    // file.
    terminal->outputNoLog("screen only\n");
    terminal->setLog(false);
    *terminal << "after" << Qt::endl;

    EXPECT_EQ(shown(), "before\nduring 3\nsent\nscreen only\nafter\n");
    const QString log = readFile(path("run.log"));
    // The lines are counted rather than merely looked for, because a line that reached the log by
    // two routes would still be contained in it.
    EXPECT_EQ(log.count("during 3\n"), 1);
    EXPECT_EQ(log.count("sent\n"), 1);
    for (const char* absent : {"before", "screen only", "after"})
        EXPECT_FALSE(log.contains(absent)) << absent;
}

TEST_F(TerminalTest, WritesTheOpeningAndClosingBlocksOfTheLog) {
    ident.initName("Fraxo");
    settings->setCustomerTitle1("Client A");
    settings->setCustomerTitle2("Site B");
    settings->setJobTitle("Job C");
    terminal->setInteractive(false);
    const QString home = QDir::currentPath();
    // The default log name has no directory, so the test moves into its temporary directory first.
    // It moves back only after the file is read, since the name is resolved against the current
    // directory.
    QDir::setCurrent(dir.path());
    terminal->setLog(true); // no name yet: the program's name, in lower case
    EXPECT_EQ(QFileInfo(settings->getLogFileName()).fileName(), "fraxo.log");
    terminal->information("in the middle");
    terminal->setLog(true); // already on: nothing more
    terminal->setLog(false);
    const QStringList lines = readFile(settings->getLogFileName()).split('\n');
    QDir::setCurrent(home);

    const QString border(46, '*');
    // Seven opening lines, one message and three closing lines make 11. Each ends in a newline, so
    // split() adds an empty twelfth element. A second opening block from the repeated setLog(true)
    // would raise the count.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], border);
    EXPECT_TRUE(lines[1].startsWith("* Logging started at "));
    EXPECT_EQ(lines[2], "* By Fraxo Version 1.00 Alpha 001");
    EXPECT_EQ(lines[3], "* Client A");
    EXPECT_EQ(lines[4], "* Site B");
    EXPECT_EQ(lines[5], "* Job Title: Job C");
    EXPECT_EQ(lines[6], border);
    // The log line carries the "--- " prefix, while the recording output gets the bare text.
    EXPECT_EQ(lines[7], "--- in the middle");
    EXPECT_EQ(lines[8], border);
    EXPECT_TRUE(lines[9].startsWith("* Logging ended at "));
    EXPECT_EQ(lines[10], border);
    EXPECT_EQ(lines[11], "");
    // The "Logging output to" message goes to the user but not into the log, where the opening
    // block is followed directly by the test's own message.
    EXPECT_EQ(output.texts(Kind::Information),
              QStringList({"Logging output to fraxo.log", "in the middle"}));
}

TEST_F(TerminalTest, AsksAboutAnExistingLogOnlyWhenAUserIsThere) {
    const QString name = writeFile("old.log", "kept\n");
    settings->setLogFileName(name, QIODevice::Append);
    struct Case {
        // The answer is the position in the question's choices, counted from 1: 1 appends, 2
        // overwrites and 3 cancels.
        unsigned answer;
        bool on;
        bool kept;
    };
    for (const Case c : {Case{1, true, true}, Case{2, true, false}, Case{3, false, true}}) {
        // The file is written afresh in each round, because the round before may have added blocks
        // to it or replaced it.
        writeFile("old.log", "kept\n");
        console.answers = {c.answer};
        console.questions.clear();
        terminal->setInteractive(true);
        terminal->setLog(true);
        // The recorded question holds the message, the choices and their key letters, separated by
        // bars. Only the file's name is shown, not its path.
        EXPECT_EQ(console.questions, QStringList({"File old.log exists!|Append,Overwrite,Cancel|aoc"}));
        EXPECT_EQ(settings->getLog(), c.on) << c.answer;
        terminal->setLog(false);
        EXPECT_EQ(readFile(name).startsWith("kept\n"), c.kept) << c.answer;
        if (!c.on) {
            // After a cancel the whole content is compared, since startsWith() would also accept a
            // file with a log block added behind "kept".
            EXPECT_EQ(readFile(name), "kept\n");
        }
    }
    // Without a user, the log is appended to without a question.
    console.questions.clear();
    // The terminal is still interactive from the last round, so it is the autoTest flag alone that
    // suppresses the question here.
    console.autoTest = true;
    terminal->setLog(true);
    EXPECT_TRUE(console.questions.isEmpty());
    EXPECT_TRUE(settings->getLog());
}

TEST_F(TerminalTest, MovingTheLogClosesTheOldFileAndOpensTheNew) {
    terminal->setInteractive(false);
    settings->setLogFileName(path("a.log"), QIODevice::Append);
    terminal->setLog(true);
    terminal->setLogFileName(path("b.log"), QIODevice::Append);
    // Naming the current file again must neither close nor reopen it. A reopened b.log would hold
    // two opening and two closing blocks, 21 elements instead of 11.
    terminal->setLogFileName(path("b.log"), QIODevice::Append);
    terminal->setLog(false);
    const QStringList a = readFile(path("a.log")).split('\n');
    const QStringList b = readFile(path("b.log")).split('\n');
    ASSERT_EQ(a.size(), 11); // opening and closing block
    EXPECT_TRUE(a[8].startsWith("* Logging ended at "));
    ASSERT_EQ(b.size(), 11);
    EXPECT_TRUE(b[1].startsWith("* Logging started at "));
    EXPECT_EQ(output.texts(Kind::Information).last(), "Logging output to " + path("b.log"));
}

TEST_F(TerminalTest, WarningsCarryTheCurrentSourceAndLineAndGoToTheLog) {
    settings->setLogFileName(path("w.log"), QIODevice::Append);
    // Logging is switched on through the settings, not the terminal, so no opening or closing
    // block is written and the file can be compared whole.
    settings->setLog(true, QIODevice::Append);
    terminal->setSource("/data/a.dat");
    terminal->setLine(8);
    terminal->warning("Value %1 ignored.", 3);
    terminal->error("Failed.", 2, "detail", false);
    settings->setLog(false, QIODevice::Append);
    ASSERT_EQ(output.entries().size(), 2u);
    EXPECT_EQ(output.texts(Kind::Warning), QStringList({"Value 3 ignored."}));
    EXPECT_EQ(output.texts(Kind::Error), QStringList({"Failed."}));
    // The log gets the finished text, with 3 in place of %1, behind "+++ " for a warning and "***
    // " for an error. The error's "detail" argument does not appear in it.
    EXPECT_EQ(readFile(path("w.log")), "+++ Value 3 ignored.\n*** Failed.\n");
}

// Requests nest: h1 and h2 bring the depth to two, the first Off back to one, and the second Off
// to zero. The screen hears only the step from zero to one and the step back.
TEST_F(TerminalTest, OnlyTheOutermostPaginationRequestReachesTheScreenAndOnlyForAUser) {
    terminal->setInteractive(true);
    terminal->setLocalPaginationOn("h1");
    terminal->setLocalPaginationOn("h2");
    terminal->setLocalPaginationOff();
    EXPECT_TRUE(terminal->getPagination());
    terminal->setLocalPaginationOff();
    // One Off too many is ignored and sends nothing to the screen.
    terminal->setLocalPaginationOff();
    EXPECT_FALSE(terminal->getPagination());
    EXPECT_EQ(screen.requests, QStringList({"on:h1", "off"}));

    screen.requests.clear();
    terminal->setInteractive(false);
    terminal->setLocalPaginationOn("h");
    // Pagination is on again after a single request, so the surplus Off above did not push the
    // depth below zero. The state is kept without a user too, though the screen is not told.
    EXPECT_TRUE(terminal->getPagination());
    terminal->setLocalPaginationOff();
    EXPECT_TRUE(screen.requests.isEmpty());
}

TEST_F(TerminalTest, ASafeInterruptReachesTheHostOnlyWhileEverySourceAllowsIt) {
    terminal->interruptCheck();
    terminal->safeInterruptCheck(nullptr);
    terminal->setSafeInterrupt(false);
    terminal->safeInterruptCheck(nullptr);
    terminal->interruptCheck();
    // The two plain checks count here, the second one although safe interrupts are off by then.
    // The safe check that was refused does not fall back to a plain one.
    EXPECT_EQ(console.interrupts, 2);
    EXPECT_EQ(console.safeInterrupts, 1);
}

TEST_F(TerminalTest, WritesTheCyclingTableIntoTheLog) {
    settings->setLogFileName(path("c.log"), QIODevice::Append);
    settings->setLog(true, QIODevice::Append);
    terminal->cyclingOutput(0, {"step", "time"});
    terminal->cyclingOutput(1, {"10", "2.5"});
    terminal->cyclingOutput(2, {});
    terminal->cyclingOutput(0, {"a", "bb", "ccc"});
    terminal->cyclingOutput(2, {});
    settings->setLog(false, QIODevice::Append);
    // Values are set to the right under their headings, so 10 under "step" becomes "  10", and a
    // value wider than its heading is not cut. The second table got no row of its own, yet its log
    // ends in the row 10 and 2.5 remembered from the first.
    EXPECT_EQ(readFile(path("c.log")), "step time\n---- ---- \n  10  2.5 \n"
                                        "a bb ccc\n- -- --- \n10 2.5 \n");
}

TEST_F(TerminalTest, TheSplitDeviceMovesAndOpensTheScreenDevice) {
    QBuffer target;
    TextODeviceOn screenOnBuffer(target);
    kavoro3d::terminal::SplitIODevice split(&screenOnBuffer);
    ASSERT_TRUE(split.open(QIODevice::ReadWrite));
    EXPECT_TRUE(target.isOpen());
    split.write("abcdef");
    EXPECT_TRUE(split.seek(2));
    EXPECT_EQ(target.pos(), 2);
    EXPECT_EQ(split.pos(), 2);
    EXPECT_EQ(split.size(), 6);
    split.close();
    EXPECT_FALSE(target.isOpen());
    EXPECT_EQ(target.data(), QByteArray("abcdef"));

    // Without a screen nothing is written.
    kavoro3d::terminal::SplitIODevice none;
    // The qualified call opens only the base class, past the split device's own open(). Without it
    // QIODevice::write() would refuse a closed device with -1, and the 0 expected below would not
    // be the split device's answer.
    none.QIODevice::open(QIODevice::WriteOnly);
    EXPECT_EQ(none.write("x"), 0);
}

TEST_F(TerminalTest, ReadsTextFilesLineByLine) {
    writeFile("three.txt", "  first\n\nlast  \n");
    // Spaces at both ends and the blank line are kept, and the final newline adds no empty fourth
    // element.
    EXPECT_EQ(kavoro3d::resource::getFileContents(path("three.txt")), QStringList({"  first", "", "last  "}));
    writeFile("empty.txt", "");
    EXPECT_TRUE(kavoro3d::resource::getFileContents(path("empty.txt")).isEmpty());
    try {
        kavoro3d::resource::getFileContents(path("x.txt"));
        FAIL() << "a missing file was read";
    } catch (const kavoro::FileException& e) {
        EXPECT_EQ(e.message(), "Error opening " + path("x.txt") + ".");
    }
}

} // namespace
