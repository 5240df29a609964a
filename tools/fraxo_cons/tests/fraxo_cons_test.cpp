// The console program as the job scripts use it: each test starts the real fraxo_cons_3.0 in
// a process of its own, on a copy of a small dataset in a temporary folder, and checks its
// exit status, its messages and the files it leaves.

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
    bool finished = false;
};

Outcome runConsole(const QStringList& arguments, const QString& folder = QString(), int timeoutMs = 120000) {
    QProcess process;
    process.setProgram(QStringLiteral(FRAXO_CONS_PROGRAM));
    process.setArguments(arguments);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start();
    Outcome outcome;
    if (!process.waitForStarted()) return outcome;
    outcome.finished = process.waitForFinished(timeoutMs);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished();
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// Runs the program with a terminal as its standard output and error; returns what the terminal
// received, and the exit status in status.
QByteArray runOnTerminal(const QStringList& arguments, int& status) {
    QList<QByteArray> words{QByteArray(FRAXO_CONS_PROGRAM)};
    for (const QString& a : arguments) words << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    QByteArray received;
    if (child < 0) return received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // the child closed the terminal (EIO) or ended
        received.append(buffer, n);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ::close(terminal);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return received;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray smallCube() { return readFile(QStringLiteral(FRAXO_CONS_TEST_DATA "/smallcube.xml")); }

// One batch step of the "batch simulation" page.
QByteArray batchStep(int number, const char* description, const char* seconds, const QByteArray& extraItems = {}) {
    return QByteArray("<group name=\"batch ") + QByteArray::number(number) + "\">" +
           "<item name=\"description\" type=\"string\">" + description + "</item>" +
           "<item name=\"simulation time\">" + seconds + "</item>" +
           "<item name=\"mechanical flag\" type=\"bool\">yes</item>" + extraItems + "</group>";
}

// The small cube with a batch page holding steps.
QByteArray smallCubeWithBatch(const QByteArray& steps, const char* baseName = "cube") {
    QByteArray bytes = smallCube();
    const QByteArray page = QByteArray("<page name=\"batch simulation\"><properties>"
                                       "<item name=\"saved files directory\" type=\"string\">/nowhere/else</item>"
                                       "<item name=\"saved files base name\" type=\"string\">") +
                            baseName + "</item><group name=\"batch\" prototype=\"yes\"/>" + steps +
                            "</properties></page>";
    bytes.replace("</model>", page + "</model>");
    return bytes;
}

// SHA-1 of a file read in text mode, as the model-state file's fingerprint is made.
QByteArray textModeSha1(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const char* name) const { return folder.filePath(QLatin1String(name)); }
    QString dataset(const QByteArray& bytes, const char* name = "cube.xml") {
        const QString file = path(name);
        EXPECT_TRUE(writeFile(file, bytes));
        return file;
    }
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir folder;
};

// Tests that start the program many times (or wait for it): run with the slow tests.
class ConsoleSlowTest : public ConsoleTest {};

// ---- Options ----

TEST_F(ConsoleTest, HelpPrintsTheUsageAndSucceeds) {
    const Outcome o = runConsole({"-h"});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out.contains("Usage: fraxo_cons_3.0 -in")) << o.out.toStdString();
    for (const char* option : {"-procs", "-hist", "-doms", "-acc", "-epsilon", "-time", "-check"})
        EXPECT_TRUE(o.out.contains(QLatin1String(option))) << option;
}

TEST_F(ConsoleSlowTest, CommandLinesAreCheckedBeforeTheDatasetIsOpened) {
    // The dataset never exists: an accepted command line gets as far as reading it (status 3),
    // a refused one stops at the options (status 2) with a message naming the fault.
    const QString missing = path("missing.xml");
    const QString unreadable = QStringLiteral("Unable to read dataset '%1'. File does not exist.").arg(missing);
    struct Case {
        QStringList arguments;
        int status;
        QString message;
    };
    const Case cases[] = {
        // The job scripts' console lines.
        {{"-in", missing, "-procs", "8", "-hist", "500", "-acc", "n"}, 3, unreadable},
        {{"-in", missing, "-procs", "4", "-hist", "500", "-doms", "4", "2", "1", "-acc", "d", "-epsilon", "0.001"},
         3, unreadable},
        {{"-in", missing, "-procs", "4", "-hist", "500", "-doms", "4", "2", "1", "-acc", "-epsilon", "1e-05"},
         3, unreadable},
        {{"-in", missing, "-hist", "500", "-acc"}, 3, unreadable},
        {{"-in", missing, "-doms", "2,1,1", "-epsilon", "-1"}, 3, unreadable},
        // Mistakes.
        {{}, 2, "Option -in (the dataset) is required."},
        {{"-in"}, 2, "Option -in needs a value."},
        {{"-in", missing, "-procs", "0"}, 2, "Option -procs needs a whole number of at least 1, not '0'."},
        {{"-in", missing, "-hist", "many"}, 2, "Option -hist needs a whole number of at least 1, not 'many'."},
        {{"-in", missing, "-doms", "4", "2", "-acc", "n"}, 2, "Option -doms needs three process counts"},
        {{"-in", missing, "-doms", "1,x,1"}, 2, "Option -doms needs whole numbers of at least 0, not 'x'."},
        {{"-in", missing, "-doms", "-1", "1", "1"}, 2, "Option -doms needs whole numbers of at least 0, not '-1'."},
        {{"-in", missing, "-acc", "q"}, 2, "Option -acc takes n, d or i, not 'q'."},
        {{"-in", missing, "-epsilon", "tiny"}, 2, "Option -epsilon needs a number, not 'tiny'."},
        {{"-in", missing, "-time", "0"}, 2, "Option -time needs a simulated time above 0 seconds"},
        {{"-in", missing, "-procs", "2", "-procs", "3"}, 2, "Option -procs is given twice."},
        {{"-in", missing, "-threads", "2"}, 2, "Unknown option '-threads'."},
        {{"-in", missing, "extra.xml"}, 2, "Unexpected argument 'extra.xml'."},
    };
    for (const Case& c : cases) {
        const Outcome o = runConsole(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("*** " + c.message)) << o.err.toStdString();
        if (c.status == 2) {
            EXPECT_TRUE(o.err.contains("Usage:"));
        }
    }
}

// ---- Failures before anything runs ----

TEST_F(ConsoleSlowTest, EachFailureBeforeTheRunHasItsOwnStatusAndWritesNothing) {
    QByteArray unverifiable = smallCube();
    unverifiable.replace("<item name=\"model resolution (cm)\">35</item>",
                         "<item name=\"model resolution (cm)\">0</item>");
    // A second step that changes the lattice between steps (a pressure reset).
    const QByteArray latticeChange = smallCubeWithBatch(
        batchStep(1, "first", "0.0001") +
        batchStep(2, "second", "0.0001", "<item name=\"reset pressure\" type=\"bool\">yes</item>"));
    const QByteArray escapingName =
        smallCubeWithBatch(batchStep(1, "../up", "0.0001", "<item name=\"save state\" type=\"bool\">yes</item>"));

    struct Case {
        const char* name;
        QByteArray bytes;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"malformed.xml", readFile(QStringLiteral(FRAXO_CONS_TEST_DATA "/broken_malformed.xml")), 3,
         "*** Unable to read dataset"},
        {"version.xml", readFile(QStringLiteral(FRAXO_CONS_TEST_DATA "/broken_version.xml")), 3,
         "*** Unable to read dataset"},
        {"unverifiable.xml", unverifiable, 4,
         "*** Invalid model resolution. Particle size must be greater than 0 centimeters. Current value is 0"},
        {"lattice.xml", latticeChange, 6,
         "*** Batch step 2 'second' changes the lattice before it runs, and this version cannot change a running "
         "lattice between steps."},
        {"escaping.xml", escapingName, 4, "saves its results under a name with a folder part ('../up')"},
        // Nothing says how long to run: no batch steps, no injection rows, no -time.
        {"notime.xml", smallCube(), 2, "give the simulated time with -time <seconds>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dataset(c.bytes, c.name);
        const QStringList before = filesInFolder();
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QLatin1String(c.message))) << o.err.toStdString();
        EXPECT_EQ(filesInFolder(), before) << "nothing is written";
    }
}

TEST_F(ConsoleTest, VerificationWarningsArePrintedAndDoNotStopTheRun) {
    QByteArray bytes = smallCube();
    bytes.replace("<item name=\"loose node criterion\">4</item>", "<item name=\"loose node criterion\">3</item>");
    const QString file = dataset(bytes);
    const Outcome o = runConsole({"-in", file, "-procs", "2", "-time", "1e-5"});
    EXPECT_TRUE(o.out.contains("--- Simulation completed:")) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("+++ Loose node criterion is less than recommended value. Current value is 3."))
        << o.out.toStdString();
}

TEST_F(ConsoleTest, TheExamplesReadAndVerifyWithoutWarnings) {
    for (const char* example : {"radial-point-injection/radial.xml", "horizontal-well-stage/stage.xml"}) {
        SCOPED_TRACE(example);
        const QString copy = dataset(readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/") + example), "example.xml");
        const Outcome o = runConsole({"-in", copy, "-check"});
        EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.out.contains("--- The dataset '" + copy + "' is ready to run.")) << o.out.toStdString();
        EXPECT_FALSE(o.out.contains("+++ ")) << o.out.toStdString();
        EXPECT_EQ(filesInFolder(), QStringList{"example.xml"});
    }
}

// ---- Runs ----

// The model state is written when the solver can archive the running model; when it cannot,
// the run must say so and end with the output status, never report success.
void expectModelStateOrItsFailure(const Outcome& o, const QString& xml, const QString& sav) {
    if (QFileInfo::exists(sav)) {
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        const QByteArray state = readFile(sav);
        ASSERT_GT(state.size(), 20);
        EXPECT_EQ(state.left(20), textModeSha1(xml)) << "the state is tied to its dataset by the fingerprint";
    } else {
        EXPECT_EQ(o.status, 5) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("*** Model will not be saved. Failure creating file '%1'").arg(sav)))
            << o.err.toStdString();
    }
}

TEST_F(ConsoleTest, SingleRunWritesTheResultsDatasetAndItsModelStateBesideTheDataset) {
    const QByteArray original = smallCube();
    // Started from another folder: every file lands beside the dataset.
    const QString file = dataset(original, "cube.XML");
    QTemporaryDir elsewhere;
    const Outcome o = runConsole({"-in", file, "-procs", "2", "-hist", "10", "-acc", "d", "-time", "1e-4"},
                                 elsewhere.path());
    EXPECT_TRUE(o.out.contains("--- Started Simulation - Time: 0.0001 seconds")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("--- Simulation completed:")) << o.out.toStdString();

    // ".xml" is matched in any case and replaced by "_results.xml".
    const QString results = path("cube_results.xml");
    const QString state = path("cube_results.sav");
    const QStringList files = filesInFolder();
    EXPECT_TRUE(files == (QStringList{"cube.XML", "cube_results.sav", "cube_results.xml"}) ||
                files == (QStringList{"cube.XML", "cube_results.xml"}))
        << files.join(' ').toStdString();
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(readFile(file), original) << "the dataset itself is left as it was";

    // The results dataset is written through the data-file writer: every page of the template
    // is there, with the model's own values.
    const QByteArray xml = readFile(results);
    EXPECT_TRUE(xml.contains("<VERivaderad")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains("Granite"));
    EXPECT_TRUE(xml.contains("\"batch simulation\""));
    expectModelStateOrItsFailure(o, results, state);
}

TEST_F(ConsoleTest, ProgressIsDrawnOnATerminalOnly) {
    const QString file = dataset(smallCube());
    const Outcome piped = runConsole({"-in", file, "-procs", "2", "-time", "1e-5"});
    EXPECT_TRUE(piped.out.contains("--- Simulation completed:")) << piped.out.toStdString();
    EXPECT_FALSE(piped.out.contains('\r')) << "no progress line in a log";
    EXPECT_FALSE(piped.out.contains("Cycling...")) << piped.out.toStdString();

    QDir(folder.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    ASSERT_TRUE(writeFile(file, smallCube()));
    int status = -1;
    const QByteArray shown = runOnTerminal({"-in", file, "-procs", "2", "-time", "1e-5"}, status);
    EXPECT_EQ(status, piped.status);
    // The cycle's report rewrites one line and ends it at 100 %.
    EXPECT_TRUE(shown.contains("\rCycling...")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Cycling... 100%")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("--- Simulation completed:")) << shown.toStdString();
}

TEST_F(ConsoleTest, BatchStepsRunInOrderAndSaveWhatTheirSwitchesAsk) {
    // The first step saves under the numbered name, the second under the dataset's name; the
    // saved-files folder of the dataset is not used, results stay beside the dataset.
    const QString file = dataset(smallCubeWithBatch(
        batchStep(1, "settle", "0.0001", "<item name=\"save state\" type=\"bool\">yes</item>") +
        batchStep(2, "more", "0.0001",
                  "<item name=\"save state\" type=\"bool\">yes</item>"
                  "<item name=\"save state using project name\" type=\"bool\">yes</item>"
                  "<item name=\"save state results file\" type=\"bool\">yes</item>")));
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_TRUE(o.out.contains("--- Batch Item Name: settle")) << o.out.toStdString();

    // The first step ended on a whole step at or just after 1e-4 s; its name carries that time.
    const QStringList numbered = QDir(folder.path()).entryList({"cube_settle_*_0.xml"}, QDir::Files);
    ASSERT_EQ(numbered.size(), 1) << filesInFolder().join(' ').toStdString();
    const QString stamp = numbered.first().section('_', 2, 2);
    EXPECT_GE(stamp.toDouble(), 1e-4 * (1 - 1e-9));
    EXPECT_LT(stamp.toDouble(), 2e-4);
    const QString firstXml = path("cube_settle_") + stamp + "_0.xml";
    if (!QFileInfo::exists(path("cube_settle_") + stamp + "_0.sav")) {
        // Without a model state the batch stops at the first step that saves.
        expectModelStateOrItsFailure(o, firstXml, path("cube_settle_") + stamp + "_0.sav");
        EXPECT_FALSE(o.out.contains("--- Batch Item Name: more")) << o.out.toStdString();
        return;
    }
    const qsizetype first = o.out.indexOf("--- Batch Item Name: settle");
    const qsizetype second = o.out.indexOf("--- Batch Item Name: more");
    EXPECT_GT(second, first);
    expectModelStateOrItsFailure(o, path("cube_results.xml"), path("cube_results.sav"));
    // The saved results record how the steps went.
    EXPECT_EQ(readFile(path("cube_results.xml")).count("Completed"), 2);
}

TEST_F(ConsoleTest, ARunTheSolverRefusesEndsWithTheRunStatus) {
    // Thermal steps are refused by the model when the step starts.
    const QString file =
        dataset(smallCubeWithBatch(batchStep(1, "hot", "0.0001", "<item name=\"thermal flag\" type=\"bool\">yes</item>")));
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_EQ(o.status, 1) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** Thermal steps are not available in this version")) << o.err.toStdString();
    EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
}

TEST_F(ConsoleTest, AResultThatCannotBeWrittenEndsWithTheOutputStatus) {
    const QString file = dataset(smallCube());
    // A folder in the way of the results dataset.
    ASSERT_TRUE(QDir(folder.path()).mkdir("cube_results.xml"));
    const Outcome o = runConsole({"-in", file, "-procs", "2", "-time", "1e-5"});
    EXPECT_EQ(o.status, 5) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** Failed writing dataset. Error:")) << o.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("cube_results.sav")));
}

TEST_F(ConsoleSlowTest, InterruptOrTerminationStopsTheRunAndWritesNothing) {
    const QString file = dataset(smallCube());
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.setProgram(QStringLiteral(FRAXO_CONS_PROGRAM));
        // Far more simulated time than the test waits for.
        process.setArguments({"-in", file, "-procs", "2", "-time", "1000"});
        process.start();
        ASSERT_TRUE(process.waitForStarted());
        QByteArray out;
        while (!out.contains("Simulation - Time") && process.waitForReadyRead(60000))
            out += process.readAllStandardOutput();
        ASSERT_TRUE(out.contains("Simulation - Time")) << out.toStdString();
        // Let the model be built and start cycling.
        QThread::msleep(500);
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(60000)) << "the run stops at its next cancellation point";
        out += process.readAllStandardOutput();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130);
        EXPECT_TRUE(out.contains("--- Interrupted: no results were written.")) << out.toStdString();
        EXPECT_FALSE(out.contains("Simulation completed")) << out.toStdString();
        EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
    }
}

TEST_F(ConsoleSlowTest, SeveralMpiProcessesAreRefusedOnEveryRankAndReportedOnce) {
    const QString file = dataset(smallCube());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FRAXO_MPIEXEC),
                  {"--oversubscribe", "-np", "2", QStringLiteral(FRAXO_CONS_PROGRAM), "-in", file, "-procs", "1",
                   "-doms", "2", "1", "1", "-time", "1e-5"});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 6) << err.toStdString();
    EXPECT_EQ(err.count("*** This version cannot run a model decomposed over 2 MPI processes"), 1) << err.toStdString();
    EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
}

} // namespace
