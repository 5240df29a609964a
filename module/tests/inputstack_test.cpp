// The input stack: command files from a line or a label, nested files that resume where
// they stopped, string lists, the console, echo, expected errors and the state texts.
#include "console.h"

#include "parse/inputitem.h"
#include "parse/inputstack.h"

#include <QSignalSpy>

namespace {

using namespace moduletest;
using kavoro3d::InputStack;

class InputStackTest : public ConsoleTest {
protected:
    // Every line the stack hands out until it runs dry, with its source's line number.
    QStringList drain(InputStack& stack) {
        QStringList lines;
        for (QString line = stack.getInput("> ", "", false); !line.isEmpty(); line = stack.getInput("> ", "", false))
            lines << QString::number(stack.getLine()) + ":" + line;
        return lines;
    }
};

TEST_F(InputStackTest, HandsOutTheLinesOfAFileFromAGivenLineOrLabel) {
    const QString file = writeFile("a.dat", "one\n:part2\ntwo\n\nthree\n:Part2\n:part2 \nfour\n");
    struct Case {
        int line;
        const char* label;
        QStringList expected;
    };
    const Case cases[] = {
        // Label lines are passed over and not counted; a blank line is handed out as one blank.
        {0, "", {"1:one", "2:two", "3: ", "4:three", "5:four"}},
        {3, "", {"4:three", "5:four"}},
        // Every line read while looking for the label counts; labels match exactly.
        {0, "part2", {"3:two", "4: ", "5:three", "6:four"}},
        {0, "part2 ", {"8:four"}},
    };
    for (const Case& c : cases) {
        settings->setEcho(false);
        InputStack stack(terminal.get());
        stack.pushFile(file, c.line, c.label);
        EXPECT_EQ(drain(stack), c.expected) << c.line << " " << c.label;
        EXPECT_EQ(stack.depth(), 0);
    }

    InputStack stack(terminal.get());
    stack.pushFile(file, 0, "part3");
    try {
        stack.getInput("", "", false);
        FAIL() << "a missing label was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "Label part3 not found in file " + QFileInfo(file).absoluteFilePath() + ".");
    }
}

TEST_F(InputStackTest, ANestedFileResumesTheFileBelowWhereItStopped) {
    settings->setEcho(false);
    const QString outer = writeFile("outer.dat", "a1\na2\na3\n");
    const QString inner = writeFile("inner.dat", "b1\nb2\n");
    const QString empty = writeFile("empty.dat", "");
    InputStack stack(terminal.get());
    QSignalSpy pushed(&stack, &InputStack::pushInputItem);
    QSignalSpy popped(&stack, &InputStack::popInputItem);
    stack.pushFile(outer);
    EXPECT_EQ(stack.getInput("", "", false), "a1");
    stack.pushFile(inner);
    EXPECT_EQ(stack.report(), QStringList({outer, inner}));
    EXPECT_EQ(stack.currentInputDirectory(), QDir(dir.path()));
    EXPECT_EQ(stack.getInput("", "", false), "b1");
    EXPECT_EQ(terminal->getSource(), inner);
    EXPECT_EQ(terminal->getLine(), 1);
    stack.pushFile(empty);
    EXPECT_EQ(drain(stack), QStringList({"2:b2", "2:a2", "3:a3"}));
    EXPECT_EQ(terminal->getSource(), outer);
    EXPECT_EQ(pushed.count(), 3);
    EXPECT_EQ(popped.count(), 3);
    // The host learns of every file each time it is opened.
    EXPECT_EQ(console.filesRead.count("data:" + inner), 2);
}

TEST_F(InputStackTest, EchoesEachLineAndPutsBackTheEchoASourceSwitchedOff) {
    const QString quiet = writeFile("quiet.dat", "q1\n");
    InputStack stack(terminal.get());
    stack.pushStringList({"s1", "s2"}, "list");
    EXPECT_EQ(stack.getInput("Fraxo>", "", false), "s1");
    stack.pushFile(quiet);
    stack.suppressEcho();
    stack.suppressEcho(); // asking twice still puts back the setting found first
    EXPECT_FALSE(settings->getEcho());
    EXPECT_EQ(stack.getInput("Fraxo>", "", false), "q1");
    EXPECT_EQ(stack.getInput("Fraxo>", "", false), "s2");
    EXPECT_TRUE(settings->getEcho());
    EXPECT_EQ(shown(), "Fraxo>s1\nFraxo>s2\n");
    EXPECT_EQ(stack.getLine(), 2);
}

TEST_F(InputStackTest, AnAnnouncedErrorThatDoesNotComeStopsTheInput) {
    InputStack stack(terminal.get());
    stack.pushStringList({"fine", "next"}, "list");
    stack.setErrorExpected(true);
    EXPECT_TRUE(stack.wasErrorExpected());
    try {
        stack.getInput("", "", false);
        FAIL() << "the expected error was not missed";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "Error expected but not found.");
    }
    // The error did come: the interpreter clears the mark and goes on.
    stack.setErrorExpected(false);
    EXPECT_EQ(stack.getInput("", "", false), "fine");

    // popAll after an error keeps the source that expected it, and what lies below.
    stack.pushStringList({"x"}, "inner");
    stack.setErrorExpected(true);
    stack.pushStringList({"y"}, "top");
    stack.popAll(false, true);
    EXPECT_EQ(stack.report(), QStringList({"list", "inner"}));
    EXPECT_TRUE(stack.wasErrorExpected());
}

TEST_F(InputStackTest, PopAllStopsAtAKeptSourceAndAnEndlessStackNeverEmpties) {
    InputStack stack(terminal.get());
    QSignalSpy popped(&stack, &InputStack::popInputItem);
    stack.pushStringList({"k"}, "kept")->setKeepOnError(true);
    stack.pushStringList({"a"}, "a");
    stack.pushStringList({"b"}, "b");
    stack.popAll(true, false);
    EXPECT_EQ(stack.report(), QStringList({"kept"}));
    EXPECT_EQ(popped.count(), 2);
    stack.popAll(true, false);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(popped.count(), 2);

    stack.setEndless(true);
    stack.popAll(false, false);
    ASSERT_EQ(stack.depth(), 1);
    EXPECT_STREQ(stack.current()->getType(), "keyboard");
    // The console never runs dry: an empty answer is one blank.
    console.typed = {"typed", ""};
    EXPECT_EQ(stack.getInput("", "", false), "typed");
    EXPECT_EQ(stack.getInput("", "", false), " ");
    stack.setEndless(false);
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.getInput("", "", false), "");
    EXPECT_TRUE(terminal->isSafeInterrupt());
}

TEST_F(InputStackTest, TellsWhetherAPushStartsTheInput) {
    InputStack stack(terminal.get());
    QSignalSpy pushed(&stack, &InputStack::pushInputItem);
    stack.pushKeyboard();
    stack.pushStringList({"a"}, "a");
    stack.pushStringList({"b"}, "b");
    ASSERT_EQ(pushed.count(), 3);
    EXPECT_TRUE(pushed.at(0).at(2).toBool());
    EXPECT_TRUE(pushed.at(1).at(2).toBool());
    EXPECT_FALSE(pushed.at(2).at(2).toBool());
}

TEST_F(InputStackTest, DescribesItselfForARestartAndForAnInterrupt) {
    settings->setEcho(false);
    const QString home = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QDir(dir.path()).mkdir("run");
    const QString a = writeFile("run/a.dat", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n");
    const QString b = writeFile("b.dat", "1\n2\n3\n4\n");
    InputStack stack(terminal.get());
    stack.pushKeyboard();
    stack.pushFile(a);
    for (int i = 0; i < 12; ++i)
        stack.getInput("", "", false);
    EXPECT_EQ(stack.getCurrentStateCommand(), "call run/a.dat line 13");
    EXPECT_EQ(stack.interruptState(), "(1,12) ");
    stack.pushKeyboard();
    QList<QFileInfo> files;
    EXPECT_EQ(stack.getCurrentStateCommand(&files), "call run/a.dat line 13 pause");
    EXPECT_EQ(files, QList<QFileInfo>({QFileInfo(a)}));
    stack.pop();
    stack.pushStringList({"x"}, "list");
    stack.pushFile(b);
    for (int i = 0; i < 3; ++i)
        stack.getInput("", "", false);
    EXPECT_TRUE(stack.getCurrentStateCommand().isEmpty());
    kavoro3d::InputStackStateCalculator calculator(stack, 250);
    EXPECT_EQ(calculator.getState(), "(1,12) (3,3) cycle 250");
    terminal->safeInterruptCheck(&calculator);
    EXPECT_EQ(console.lastState, "(1,12) (3,3) cycle 250");

    // With no file on the stack the position is empty, and so is a calculator's at cycle 0.
    InputStack keyboardOnly(terminal.get());
    keyboardOnly.pushKeyboard();
    EXPECT_EQ(kavoro3d::InputStackStateCalculator(keyboardOnly, 0).getState(), "");
    QDir::setCurrent(home);
}

} // namespace
