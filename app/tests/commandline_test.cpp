// The desktop program's command line, read by its own reader and then by the program as the
// desktop starts it: fraxo300 with a dataset, or with the page state beside one, shows the
// dataset in its title in place of the start-up question; a file that does not open is
// reported in a message box over a window that stays; a line with more than one file or an
// unknown option ends the program with its usage, with or without a display, and writes no
// settings.  The program runs on this test's private X
// server with a home of its own, and its windows are seen as the X server lists them.
#include "commandline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace commandline_test {

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

TEST(StartupCommandLine, ReadsOneFileHelpAndTheEndOfOptions) {
    const QDir here = QDir::current();
    struct Case {
        QStringList arguments;
        QString file;
        bool help;
        QString error;
        QStringList qt = {};  // what goes to Qt
    };
    const Case cases[] = {
        {{}, {}, false, {}},
        {{"radial.xml"}, here.absoluteFilePath("radial.xml"), false, {}},
        {{"../x/./page.prj"}, QDir::cleanPath(here.absoluteFilePath("../x/page.prj")), false, {}},
        {{"/data/stage.xml"}, "/data/stage.xml", false, {}},
        {{"--", "-odd.xml"}, here.absoluteFilePath("-odd.xml"), false, {}},
        {{"-h"}, {}, true, {}},
        {{"--help", "radial.xml"}, here.absoluteFilePath("radial.xml"), true, {}},
        {{"a.xml", "b.xml"}, {}, false, "2 files named (a.xml, b.xml), but one opens at a time"},
        {{"--bogus", "a.xml"}, {}, false, "unknown option '--bogus'"},
        {{"-x"}, {}, false, "unknown option '-x'"},
        {{""}, {}, false, "an empty file name"},
        // Qt's own options go to Qt, with their values; after "--" every word is a file.
        {{"-reverse", "a.xml"}, here.absoluteFilePath("a.xml"), false, {}, {"-reverse"}},
        {{"--", "-reverse"}, here.absoluteFilePath("-reverse"), false, {}},
        {{"-platform", "xcb", "--style=fusion", "a.xml", "-display", ":7"}, here.absoluteFilePath("a.xml"), false, {},
         {"-platform", "xcb", "--style=fusion", "-display", ":7"}},
        {{"a.xml", "-platform"}, {}, false, "option '-platform' needs a value", {"-platform"}},
        {{"-reverse=1"}, {}, false, "unknown option '-reverse=1'"},
        {{"-"}, here.absoluteFilePath("-"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StartupCommandLine line = parseStartupCommandLine(c.arguments);
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.qtArguments, c.qt);
    }
}

// ---- the program as the desktop starts it ----

// The names of the top-level windows that are mapped on the display.
QStringList shownWindows() {
    const auto run = [](const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), arguments);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    static const QRegularExpression child(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "(.*)": \()re"));
    QStringList names;
    for (const QString& row : run({QStringLiteral("-root"), QStringLiteral("-children")}).split('\n')) {
        const QRegularExpressionMatch m = child.match(row);
        if (m.hasMatch() && run({QStringLiteral("-id"), m.captured(1)}).contains(QStringLiteral("IsViewable")))
            names << m.captured(2);
    }
    return names;
}

// fraxo300 started in folder with arguments, as a first start of a user of its own (a home in
// the folder), seeing only what the product ships.
class Program {
public:
    Program(const QString& folder, const QStringList& arguments, bool withDisplay = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("FRAXO_TEST_PLUGINS"));
        if (!withDisplay) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        }
        const QString home = QDir(folder).filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(folder);
        process_.start(QStringLiteral(FRAXO300_PROGRAM), arguments);
        process_.waitForStarted(30000);
    }
    ~Program() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }
    QProcess& process() { return process_; }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

const QString kTitle = QStringLiteral("Fraxo 3.0.38 (64bit)");
const QString kStartupQuestion = QStringLiteral("Startup Options");

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"),
                                folder.filePath(QStringLiteral("radial.xml"))));
        QFile notes(folder.filePath(QStringLiteral("notes.xml")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("<?xml version=\"1.0\"?>\n<notes>not a dataset</notes>\n");
    }

    // Starts the program and waits until a window of that name shows; the windows then shown,
    // a moment later (empty when it never showed or the program ended).
    QStringList windowsAfter(const QStringList& arguments, const QString& awaited) {
        Program program(folder.path(), arguments);
        const bool shown = QTest::qWaitFor([&] { return !program.running() || shownWindows().contains(awaited); }, 90000);
        if (!shown || !program.running()) {
            ADD_FAILURE() << awaited.toStdString() << " did not show; the program said: "
                          << program.process().readAllStandardOutput().toStdString()
                          << program.process().readAllStandardError().toStdString();
            return {};
        }
        // Whatever the start-up chain opens after it has had its time.
        QTest::qWait(1500);
        return shownWindows();
    }

    QTemporaryDir folder;
};

TEST_F(ProgramStart, WithoutAFileTheStartupQuestionIsAsked) {
    const QStringList windows = windowsAfter({}, kStartupQuestion);
    EXPECT_TRUE(windows.contains(kTitle)) << windows.join(" | ").toStdString();
}

TEST_F(ProgramStart, ADatasetOrThePageStateBesideItOpensInPlaceOfTheStartupQuestion) {
    const QString dataset = folder.filePath(QStringLiteral("radial.xml"));
    // Named relative to the folder the program starts in; the page state by the name the
    // project's page state has beside the dataset.
    for (const QString& argument : {QStringLiteral("radial.xml"), QStringLiteral("radial.prj")}) {
        SCOPED_TRACE(argument.toStdString());
        const QStringList windows = windowsAfter({argument}, kTitle + QStringLiteral(" - ") + dataset);
        EXPECT_FALSE(windows.contains(kStartupQuestion)) << windows.join(" | ").toStdString();
    }
}

TEST_F(ProgramStart, AFileThatDoesNotOpenIsReportedAndTheWindowStays) {
    struct Case {
        QStringList arguments;
        const char* box;  // the title of the box that reports it
    };
    // A word after "--" is a file even where Qt has an option of that name: it is reported as
    // a file that does not open, and Qt never sees it.
    for (const Case& c : {Case{{"missing.xml"}, "Failure"}, Case{{"notes.xml"}, "Error"},
                          Case{{"--", "-reverse"}, "Fraxo 3.0"}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QStringList windows = windowsAfter(c.arguments, QString::fromLatin1(c.box));
        // The window with a new dataset (no file in its title), and no start-up question.
        EXPECT_TRUE(windows.contains(kTitle)) << windows.join(" | ").toStdString();
        EXPECT_FALSE(windows.contains(kStartupQuestion)) << windows.join(" | ").toStdString();
    }
}

TEST_F(ProgramStart, MoreThanOneFileOrAnUnknownOptionEndsWithTheUsage) {
    struct Case {
        QStringList arguments;
        int status;
        const char* firstLine;  // of the output the usage goes to
        bool withDisplay = true;
    };
    const Case cases[] = {
        {{"radial.xml", "notes.xml"}, 2, "fraxo300: 2 files named (radial.xml, notes.xml), but one opens at a time"},
        {{"--bogus"}, 2, "fraxo300: unknown option '--bogus'"},
        {{"--help"}, 0, "usage: fraxo300 [file]"},
        // The line is read before the application starts: the usage, and a refused line, need
        // no display.
        {{"-h"}, 0, "usage: fraxo300 [file]", false},
        {{"radial.xml", "notes.xml"}, 2, "fraxo300: 2 files named (radial.xml, notes.xml), but one opens at a time",
         false},
        {{"--bogus"}, 2, "fraxo300: unknown option '--bogus'", false},
        {{"radial.xml", "-platform"}, 2, "fraxo300: option '-platform' needs a value", false},
        // A sound line without a display ends with a word instead of an abort.
        {{"radial.xml"}, 1, "fraxo300: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                            "is set)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        SCOPED_TRACE(c.withDisplay ? "with a display" : "without a display");
        // A home of each run's own, whose settings folder a line that ends at once never makes.
        QTemporaryDir run;
        ASSERT_TRUE(run.isValid());
        Program program(run.path(), c.arguments, c.withDisplay);
        ASSERT_TRUE(program.process().waitForFinished(60000));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), c.status);
        const QString out = QString::fromUtf8(c.status == 0 ? program.process().readAllStandardOutput()
                                                            : program.process().readAllStandardError());
        QStringList lines = out.split('\n');
        // Qt's own notes (a runtime folder made for the test's user) come before the program's.
        lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("QStandardPaths:")); });
        EXPECT_EQ(lines.value(0), QString::fromLatin1(c.firstLine)) << out.toStdString();
        if (c.status == 2) {
            EXPECT_TRUE(out.contains(QStringLiteral("usage: fraxo300 [file]"))) << out.toStdString();
        }
        const QDir home(run.filePath(QStringLiteral("home")));
        EXPECT_EQ(home.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(), "")
            << "nothing is written under the home";
    }
}

} // namespace commandline_test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
