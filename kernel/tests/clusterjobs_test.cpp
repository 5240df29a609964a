// The cluster job control against stand-in Grid Engine tools: small shell scripts of the test
// on the PATH that record their arguments and answer with prepared output, exit status, a
// crash or silence.  Checked: the arguments each operation passes, how the answers are read,
// the refusals, and that a missing or silent tool gives a message instead of a hang.

#include "studies/batchsimulation.h"
#include "studies/clusterjobs.h"
#include "studies/parametricstudy.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace clusterjobs_test {

using namespace voduzavavedur;

// Every stand-in tool runs this: its name picks the files beside it that say what to do.
const char* const fakeTool = R"(#!/bin/sh
PATH=/usr/bin:/bin
dir=$(dirname "$0")
name=$(basename "$0")
echo call >> "$dir/$name.calls"
: > "$dir/$name.args"
for a in "$@"; do printf '[%s]' "$a" >> "$dir/$name.args"; done
pwd > "$dir/$name.cwd"
if [ -f "$dir/$name.sleep" ]; then exec sleep 30; fi
if [ -f "$dir/$name.out" ]; then cat "$dir/$name.out"; fi
if [ -f "$dir/$name.crash" ]; then kill -SEGV $$; fi
if [ -f "$dir/$name.err" ]; then cat "$dir/$name.err" >&2; fi
exit $(cat "$dir/$name.rc" 2>/dev/null || echo 0)
)";

// Opening with WriteOnly truncates, so a second write to the same path replaces the earlier
// content. Writing zero bytes still creates the file and returns true, which the marker files of
// behave() depend on.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty bytes, so a tool that has not run yet shows no
// arguments and a call count of 0.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A qstat -xml answer listing jobs of these names, the first running, the others pending.
QByteArray statusXml(const QStringList& names) {
    // Names are put in unescaped, so a caller must not pass one with XML markup characters. Job
    // numbers count up from 7 in list order.
    QByteArray xml = "<?xml version='1.0'?>\n<job_info  xmlns:xsd=\"http://example.invalid/qstat.xsd\">\n  <queue_info>\n";
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The second name closes the running section and opens the pending one. With {"a", "b",
        // "frac"}, a lands in queue_info and b and frac in the inner job_info.
        if (i == 1) xml += "  </queue_info>\n  <job_info>\n";
        xml += "    <job_list state=\"" + QByteArray(i == 0 ? "running" : "pending") + "\">\n      <JB_job_number>" +
               QByteArray::number(7 + i) + "</JB_job_number>\n      <JB_name>" + names.at(i).toUtf8() +
               "</JB_name>\n      <state>" + (i == 0 ? "r" : "qw") + "</state>\n    </job_list>\n";
    }
    // With no name or a single one the loop does not reach the switch between sections, so it is
    // made here. Without it the closing tags below would not match and the listing would not be
    // well-formed.
    if (names.size() < 2) xml += "  </queue_info>\n  <job_info>\n";
    xml += "  </job_info>\n</job_info>\n";
    return xml;
}

class ClusterJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid() && work.isValid());
        // All four tools are the same script; the name it is started under selects the files it
        // reads and writes.
        for (const char* tool : {"qsub", "qstat", "qdel", "qconf"}) {
            const QString path = bin.filePath(QLatin1String(tool));
            ASSERT_TRUE(writeFile(path, fakeTool));
            // A newly written file is not executable, and without this permission no tool could be
            // started.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        savedPath = qgetenv("PATH");
        savedHome = qgetenv("HOME");
        qputenv("PATH", QFile::encodeName(bin.path()));
        startDir = QDir::currentPath();
        QDir::setCurrent(work.path());
        run.setWorkingDir(work.path());
        run.setJobName(QStringLiteral("frac"));
    }
    void TearDown() override {
        // This runs before the members are destroyed, so the process has left the temporary
        // working folder by the time that folder is deleted.
        qputenv("PATH", savedPath);
        qputenv("HOME", savedHome);
        QDir::setCurrent(startDir);
        // The time limit outlives the fixture, and the timeout test lowers it to 400 ms; left
        // there, it would also apply to the tests that follow.
        setClusterToolTimeoutMs(30000);
    }
    // What the stand-in tool does next time: its standard output, error output, status.
    void answer(const char* tool, const QByteArray& out, int status = 0, const QByteArray& err = {}) {
        // All three files are rewritten each time, so a status or error text from an earlier
        // answer cannot leak into the next. Markers set by behave() are not touched: a tool told
        // to crash goes on crashing after a new answer.
        ASSERT_TRUE(writeFile(file(tool, "out"), out));
        ASSERT_TRUE(writeFile(file(tool, "rc"), QByteArray::number(status)));
        ASSERT_TRUE(writeFile(file(tool, "err"), err));
    }
    // Only the marker's existence counts. "sleep" takes effect before any output, while "crash"
    // comes after the standard output but before the error output and exit status.
    void behave(const char* tool, const char* how) { ASSERT_TRUE(writeFile(file(tool, how), "")); }
    QString file(const char* tool, const char* what) const {
        return bin.filePath(QStringLiteral("%1.%2").arg(QLatin1String(tool), QLatin1String(what)));
    }
    // The arguments of the tool's last call, each in brackets; empty when it never ran.
    QByteArray argumentsOf(const char* tool) const { return readAll(file(tool, "args")); }
    // The script appends one line per start, so the count covers the whole test, including calls
    // that crashed or hung. The arguments file, in contrast, is emptied at each start.
    int callsOf(const char* tool) const { return static_cast<int>(readAll(file(tool, "calls")).count('\n')); }

    QTemporaryDir bin, work;
    QByteArray savedPath, savedHome;
    QString startDir;
    BatchSimulation batch;
    // Holds a pointer to batch, so batch has to be declared before it.
    ParametricStudyRun run{&batch};
};

// Turns the outcome into a string that can be compared directly. The marker returned when nothing
// is thrown makes a mismatch readable, and an exception of another type passes through and fails
// the test.
std::string thrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const kavoro::Exception& e) {
        return e.message().toStdString();
    }
    return "<nothing thrown>";
}

TEST_F(ClusterJobTest, SubmittingRunsQsubWithTheJobNameFromTheCurrentFolderUnlessTheNameIsListed) {
    // A listed name that differs in letter case or by a blank does not count.
    answer("qstat", statusXml({"FRAC", "frac ", "other"}));
    answer("qsub", "\n\n  Your job 5 (\"frac\") has been submitted  \n\n");
    QString reply = QStringLiteral("before");
    run.startJob(&reply);
    EXPECT_EQ(reply, QStringLiteral("Your job 5 (\"frac\") has been submitted"));
    EXPECT_EQ(argumentsOf("qstat"), QByteArray("[-xml]"));
    EXPECT_EQ(argumentsOf("qsub"), QByteArray("[frac]"));
    // The expected path has its symbolic links resolved, because the temporary folder may be
    // reached through one and pwd can then print the resolved path.
    EXPECT_EQ(QString::fromLocal8Bit(readAll(file("qsub", "cwd"))).trimmed(), QDir(work.path()).canonicalPath())
        << "qsub finds the script in the process's current folder";
    run.startJob(nullptr);
    EXPECT_EQ(callsOf("qsub"), 2) << "a null answer pointer is allowed";

    // Listed among the pending jobs: refused, and qsub is not run again.
    answer("qstat", statusXml({"other", "frac"}));
    // The preset text shows that a refused submission leaves the caller's string untouched.
    reply = QStringLiteral("before");
    EXPECT_EQ(thrownBy([&] { run.startJob(&reply); }), "job with name frac already running");
    EXPECT_EQ(callsOf("qsub"), 2);
    EXPECT_EQ(reply, QStringLiteral("before"));
}

TEST_F(ClusterJobTest, ABlankJobNameIsSubmittedUnderTheBaseNameTheScriptGeneratorStored) {
    run.setJobName(QStringLiteral("  "));
    run.setBaseFileName(QStringLiteral("well"));
    QString error;
    // Has to come before startJob(): the job name is blank, and generating the script is what
    // supplies the name "well" that qsub receives.
    ASSERT_TRUE(run.generateSGEscriptJob(error)) << error.toStdString();
    answer("qstat", statusXml({}));
    answer("qsub", "Your job-array 3.1-15:1 (\"well\") has been submitted\n");
    QString reply;
    run.startJob(&reply);
    EXPECT_EQ(argumentsOf("qsub"), QByteArray("[well]"));
    EXPECT_TRUE(QFileInfo::exists(QDir(work.path()).filePath(QStringLiteral("well"))));
}

TEST_F(ClusterJobTest, SubmissionFailuresAreReportedNotTakenForSuccess) {
    answer("qstat", statusXml({}));
    // The scheduler refuses (it says so on its error output and ends with status 1).
    answer("qsub", "", 1, "Unable to read script file because of error: error opening frac: No such file or directory\n");
    // The scheduler's error text is quoted without its final line feed, unlike the crash message
    // below, which keeps the one in the output.
    EXPECT_EQ(thrownBy([&] { run.startJob(nullptr); }),
              "qsub refused the job frac: Unable to read script file because of error: error opening frac: No such "
              "file or directory");
    // A crash reports its standard output.
    answer("qsub", "half an answer\n");
    // The script prints its output and then kills itself, so the message can quote what arrived
    // before the crash.
    behave("qsub", "crash");
    EXPECT_EQ(thrownBy([&] { run.startJob(nullptr); }), "qsub not a normal exit status: half an answer\n");

    // A job name the scheduler would read as an option, or one with a blank, never reaches it.
    for (const char* name : {"-V", "my job", "a;b"}) {
        run.setJobName(QString::fromUtf8(name));
        EXPECT_NE(thrownBy([&] { run.startJob(nullptr); }).find("is refused"), std::string::npos) << name;
    }
    // The refusal and the crash are the two calls; the three refused names add none.
    EXPECT_EQ(callsOf("qsub"), 2);
}

TEST_F(ClusterJobTest, JobIsRunningLooksForTheExactNameInTheXmlListing) {
    struct Case {
        const char* what;
        QByteArray xml;
        bool running;
    };
    // Most cases differ from a plain match in one detail. The malformed listing contains the right
    // name ahead of the broken part and still gives false, so a match counts only if the whole
    // document parses. Where <x/> comes first, the text after it is not taken as the name.
    const std::vector<Case> cases{
        {"running", statusXml({"frac"}), true},
        {"pending behind another", statusXml({"a", "b", "frac"}), true},
        {"empty cell", statusXml({}), false},
        {"other letter case", statusXml({"Frac"}), false},
        {"blanks around the listed name", statusXml({" frac"}), false},
        {"no answer at all", "", false},
        {"not well-formed after the name", "<job_info><JB_name>frac</JB_name><broken></job_info>", false},
        {"anywhere in the document", "<a><b><c><JB_name>frac</JB_name></c></b></a>", true},
        {"a name whose first child is an element", "<a><JB_name><x/>frac</JB_name></a>", false},
        {"an empty name element", "<a><JB_name/></a>", false},
    };
    for (const Case& c : cases) {
        answer("qstat", c.xml);
        EXPECT_EQ(run.jobIsRunning(), c.running) << c.what;
    }
    // The same empty element gave false for "frac" in the table; only the job name has changed.
    run.setJobName(QString());
    answer("qstat", "<a><JB_name/></a>");
    EXPECT_TRUE(run.jobIsRunning()) << "an empty name matches an empty listed name";

    // No listing: a scheduler that cannot be reached is not taken for "no such job".
    answer("qstat", "", 1, "error: commlib error: got select error (Connection refused)\n");
    EXPECT_EQ(thrownBy([&] { run.jobIsRunning(); }),
              "qstat cannot list the jobs: error: commlib error: got select error (Connection refused)");
}

TEST_F(ClusterJobTest, CancellingRunsQdelForcedWithTheNumberAndHandsBackTheTrimmedAnswer) {
    answer("qdel", "\nroot forced the deletion of job 123\n\n");
    QString reply;
    run.killJob(123, &reply);
    EXPECT_EQ(argumentsOf("qdel"), QByteArray("[-f][123]"));
    EXPECT_EQ(reply, QStringLiteral("root forced the deletion of job 123"));

    answer("qdel", "", 1, "denied: job \"77\" does not exist\n");
    reply = QStringLiteral("before");
    EXPECT_EQ(thrownBy([&] { run.killJob(77, &reply); }), "qdel did not cancel the job 77: denied: job \"77\" does not exist");
    EXPECT_EQ(reply, QStringLiteral("before"));
    // The new answer resets the status to 0, so the failure below comes from the crash alone.
    answer("qdel", "partial\n");
    behave("qdel", "crash");
    EXPECT_EQ(thrownBy([&] { run.killJob(1, nullptr); }), "qdel not a normal exit status: partial\n");
}

TEST_F(ClusterJobTest, ParallelEnvironmentsComeFromTheQueuesPeListWithItsContinuationLines) {
    struct Case {
        const char* what;
        QByteArray configuration;
        QStringList expected;
    };
    // A lone backslash after a blank continues the list, so "make mpi,smp \" followed by "orte"
    // gives four names. In "smp\" the backslash touches the name, so it stays part of it and the
    // next line is not read.
    const std::vector<Case> cases{
        {"blank and comma separators with a continuation line",
         "qname all.q\npe_list               make mpi,smp \\\n                      orte\nrerun FALSE\n",
         {"make", "mpi", "smp", "orte"}},
        {"comma and blank leave an empty part, which is not listed", "pe_list make, mpi\n", {"make", "mpi"}},
        {"a backslash joined to a name is part of the name", "pe_list smp\\\norte\n", {"smp\\"}},
        {"NONE", "pe_list NONE\n", {"NONE"}},
        {"only the first pe_list line counts", "pe_list a\npe_list b\n", {"a"}},
        {"a continuation at the end of the output", "pe_list a \\\n", {"a"}},
        {"duplicates stay", "pe_list a a\n", {"a", "a"}},
        {"no pe_list", "qname all.q\nslots 4\n", {}},
        {"pe_list without a value", "pe_list\n", {}},
    };
    run.setClusterQueue(QStringLiteral("all.q"));
    for (const Case& c : cases) {
        answer("qconf", c.configuration);
        // The preset entry proves that the list is replaced and not appended to, also when the
        // result is empty.
        QStringList names{"stale"};
        run.availablePE(names);
        EXPECT_EQ(names, c.expected) << c.what;
    }
    EXPECT_EQ(argumentsOf("qconf"), QByteArray("[-sq][all.q]"));

    // The queue as stored, blanks and all, is one argument; "Default" is asked for like any other.
    for (const char* queue : {" all.q ", "Default"}) {
        run.setClusterQueue(QString::fromUtf8(queue));
        QStringList names;
        run.availablePE(names);
        EXPECT_EQ(argumentsOf("qconf"), QByteArray("[-sq][") + queue + "]");
    }
    // A blank queue asks nothing.
    const int calls = callsOf("qconf");
    // Blanks around a name are passed on to qconf, but a queue of nothing but blanks clears the
    // list without starting the tool.
    run.setClusterQueue(QStringLiteral("  "));
    QStringList names{"stale"};
    run.availablePE(names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(callsOf("qconf"), calls);
    // A queue name the tool would read as an option is refused.
    run.setClusterQueue(QStringLiteral("-aq"));
    EXPECT_NE(thrownBy([&] { run.availablePE(names); }).find("The cluster queue '-aq' is refused"), std::string::npos);
    EXPECT_EQ(callsOf("qconf"), calls);
    // A crash gives an empty list.
    run.setClusterQueue(QStringLiteral("all.q"));
    answer("qconf", "pe_list mpi\n");
    // The script has already printed "pe_list mpi" when it dies, yet that output is discarded. No
    // exception is raised here, unlike a crash of qsub or qdel.
    behave("qconf", "crash");
    names = QStringList{"stale"};
    run.availablePE(names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(ClusterJobTest, QueueSummaryTakesTheNinePartLinesAfterTheHeading) {
    // The folder's last part, alice, is the user name expected after -U below, so HOME must be set
    // before the call.
    const QString home = QDir(work.path()).filePath(QStringLiteral("home/alice"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    // The real tool ends each row with a blank: eight columns and an empty ninth part.
    answer("qstat",
           "first line with exactly nine parts a b c\n"
           "--------------------------------------------------------------------------------\n"
           "all.q                             0.05      0      0      4      4      0      0 \n"
           "big.q                             0.50      2      0     30     32      0      0 \n"
           "eight.q                           0.50      2      0     30     32      0      0\n"
           "ten.q                             0.50      2      0     30     32      0      0   1 \n"
           "odd.q                             0.50      2      0    abc     32      0      0 \n"
           "all.q                             0.05      1      0      3      4      0      0 \n");
    QMap<QString, int> queues{{"stale", 1}};
    run.availableClasterQueue(queues);
    // The value is the fifth part of a row: 30 for big.q, and 0 for odd.q, whose "abc" is not a
    // number. The later all.q row replaces the first, giving 3 instead of 4. The row for eight.q
    // lacks the final blank and has eight parts, ten.q has ten, and both are dropped. The first
    // line has nine parts but is skipped as the heading.
    const QMap<QString, int> expected{{"all.q", 3}, {"big.q", 30}, {"odd.q", 0}};
    EXPECT_EQ(queues, expected);
    EXPECT_EQ(argumentsOf("qstat"), QByteArray("[-g][c][-U][alice]"));

    behave("qstat", "crash");
    // The map still holds the three queues from the call above, so an empty result shows that a
    // crash clears it without throwing.
    run.availableClasterQueue(queues);
    EXPECT_TRUE(queues.isEmpty());
}

TEST_F(ClusterJobTest, StatusListingIsTheLinesJoinedWithoutALastLineFeed) {
    answer("qstat", "a\nb\n");
    EXPECT_EQ(run.checkStatus(), QStringLiteral("a\nb"));
    // The recorded arguments are empty because qstat was started with none; the listing checked
    // just above shows that it did run.
    EXPECT_EQ(argumentsOf("qstat"), QByteArray());
    answer("qstat", "");
    EXPECT_EQ(run.checkStatus(), QString());
    answer("qstat", "partial\n", 1);
    EXPECT_EQ(run.checkStatus(), QStringLiteral("partial")) << "the exit status is not examined";
}

TEST_F(ClusterJobTest, AMissingOrSilentToolGivesAMessageWithinTheLimitForEveryOperation) {
    run.setClusterQueue(QStringLiteral("all.q"));
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"qsub", [&] { run.startJob(nullptr); }},
        {"qstat", [&] { run.jobIsRunning(); }},
        {"qdel", [&] { run.killJob(4, nullptr); }},
        {"qconf", [&] { QStringList l; run.availablePE(l); }},
        {"qstat", [&] { QMap<QString, int> m; run.availableClasterQueue(m); }},
        {"qstat", [&] { run.checkStatus(); }},
    };
    // startJob() asks qstat first, so qstat needs a valid listing without the job for the qsub
    // entry to get as far as qsub.
    answer("qstat", statusXml({}));
    // Far below the script's 30 s sleep, and reported in the message as 0.4 s.
    setClusterToolTimeoutMs(400);
    for (const auto& [tool, call] : operations) {
        SCOPED_TRACE(tool);
        behave(tool, "sleep");
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(thrownBy(call), std::string("The cluster tool ") + tool +
                                      " did not answer within 0.4 s and was stopped: is the cluster's master running?");
        // The bound lies well between the 0.4 s limit and the 30 s sleep: it tolerates a slow
        // machine but fails if the caller waits for the tool to end.
        EXPECT_LT(clock.elapsed(), 5000) << "the caller waits the limit, not the tool";
        // Without this a later operation would meet a tool that is still silent; qstat serves
        // three entries of the table.
        QFile::remove(file(tool, "sleep"));
    }
    // The order of the table matters here, as deleted tools do not come back: qsub must go while
    // qstat still answers, or startJob() would report qstat instead. For the later qstat entries
    // the file is already gone and the removal does nothing.
    for (const auto& [tool, call] : operations) {
        SCOPED_TRACE(tool);
        QFile::remove(bin.filePath(QLatin1String(tool)));
        const std::string message = thrownBy(call);
        // rfind at position 0 tests for a prefix. The reason in the parentheses is left out of the
        // comparison, and only the hint after it is looked for.
        EXPECT_EQ(message.rfind(std::string("The cluster tool ") + tool + " cannot be started (", 0), 0u) << message;
        EXPECT_NE(message.find("is the Grid Engine client installed and on the PATH?"), std::string::npos);
    }
}

}  // namespace clusterjobs_test
