// The console program as the job scripts use it: each test starts the real fraxo_cons_3.0 in
// a process of its own, on a copy of a small dataset in a temporary folder, and checks its
// exit status, its messages and the files it leaves.

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "linkracer.h"
#include "renamegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <pty.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fraxo_cons_test {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
    bool finished = false;
};

// Waits for a started process to end within timeoutMs and collects its status and output.  A
// process that has not ended by then is killed, or, with askToEnd (mpirun, which would leave
// its processes waiting in a collective when killed), first asked to end.
Outcome outcomeOf(QProcess& process, int timeoutMs, bool askToEnd = false) {
    Outcome outcome;
    if (!process.waitForStarted()) return outcome;
    outcome.finished = process.waitForFinished(timeoutMs);
    if (!outcome.finished) {
        if (askToEnd) process.terminate();
        if (!askToEnd || !process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

Outcome runConsole(const QStringList& arguments, const QString& folder = QString(), int timeoutMs = 120000) {
    QProcess process;
    process.setProgram(QStringLiteral(FRAXO_CONS_PROGRAM));
    process.setArguments(arguments);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start();
    return outcomeOf(process, timeoutMs);
}

// Runs program (the console program unless named) with a terminal as its standard output and
// error; returns what the terminal received, and the exit status in status.
QByteArray runOnTerminal(const QStringList& arguments, int& status, const char* program = FRAXO_CONS_PROGRAM) {
    QList<QByteArray> words{QByteArray(program)};
    for (const QString& a : arguments) words << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        // mpirun refuses to run as root unless told (the tests may run as root).
        ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
        ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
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

QByteArray radialExample() {
    return readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
}

// The small cube with a borehole at its centre whose one injection row ends at finishSeconds:
// a single run lasts that long.  Fluid flow stays off, so the run is mechanical.  studyOutput
// holds items of the "parametric study output" page.
QByteArray pumpingCube(const char* finishSeconds, const QByteArray& studyOutput = {}) {
    QByteArray bytes = smallCube();
    const QByteArray pages =
        QByteArray("<page name=\"boreholes\"><properties><group name=\"borehole\" prototype=\"yes\"/>"
                   "<group name=\"borehole\"><item name=\"radius\">0.05</item>"
                   "<item name=\"name\" type=\"string\">Centre</item>"
                   "<group name=\"segments\"><group name=\"segment\" prototype=\"yes\"/><group name=\"segment 1\">"
                   "<item name=\"start east\">-2.5</item><item name=\"start north\">0</item>"
                   "<item name=\"start up\">-2.35</item><item name=\"end east\">-2.5</item>"
                   "<item name=\"end north\">0</item><item name=\"end up\">-2.65</item>"
                   "<item name=\"type\" type=\"int\">1</item><item name=\"open-hole top radius\">0.05</item>"
                   "<item name=\"open-hole bottom radius\">0.05</item>"
                   "<item name=\"tunnel stage name\" type=\"string\">Stage 1</item></group></group>"
                   "<group name=\"injection rates\"><group name=\"rate 1\"><item name=\"start time\">0</item>"
                   "<item name=\"finish time\">") +
        finishSeconds +
        "</item><item name=\"initial injection rate\">0.0005</item>"
        "<item name=\"final injection rate\">0.0005</item>"
        "<item name=\"Fluid Type\" type=\"list\" table=\"fluid\">Water</item>"
        "<item name=\"stage name\" type=\"string\">Stage 1</item></group></group></group></properties></page>"
        "<page name=\"proppant page\"><properties><item name=\"particle density\">2650</item></properties></page>"
        "<page name=\"parametric study output\"><properties>" +
        studyOutput + "</properties></page>";
    bytes.replace("<page name=\"Solution\">", pages + "<page name=\"Solution\">");
    return bytes;
}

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

// The small cube with a batch step and a seam of its own resolution, 10 m, far coarser than
// the model's: the model build refuses it.
QByteArray refusedCube() {
    QByteArray bytes = smallCubeWithBatch(batchStep(1, "refused", "0.0001"));
    const QByteArray seams =
        "<page name=\"seams\"><properties><group name=\"Seam\" prototype=\"yes\"/><group name=\"Seam\">"
        "<item name=\"material\" type=\"list\" table=\"rock\">Granite</item>"
        "<item name=\"uses default resolution\" type=\"bool\">no</item>"
        "<item name=\"seam resolution (cm)\">1000</item></group></properties></page>";
    bytes.replace("<page name=\"Solution\">", seams + "<page name=\"Solution\">");
    return bytes;
}

// SHA-1 of a file read in text mode, as the model-state file's fingerprint is made.
// The lines of a text file, without line ends.
QStringList linesOf(const QString& path) { return QString::fromUtf8(readFile(path)).split('\n'); }

// The texts of the data-file items of that name, in file order, whatever the order of an item's
// attributes.
QStringList itemTexts(const QByteArray& xml, const QString& name) {
    const QRegularExpression item("<item [^>]*name=\"" + QRegularExpression::escape(name) + "\"[^>]*>([^<]*)<");
    QStringList texts;
    for (auto match = item.globalMatch(QString::fromUtf8(xml)); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        texts << (m.captured(0).contains("/>") ? QString() : m.captured(1));
    }
    return texts;
}

// The simulated time in a post-processing file name "<prefix>_<time>_<suffix>".
double timeInName(const QString& name, const QString& prefix) {
    return name.mid(prefix.size() + 1).section('_', 0, 0).toDouble();
}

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
    for (const char* option : {"-in", "-procs", "-hist", "-doms", "-acc", "-epsilon", "-h"})
        EXPECT_TRUE(o.out.contains(QLatin1String(option))) << option;
    for (const char* option : {"-time", "-check"}) EXPECT_FALSE(o.out.contains(QLatin1String(option))) << option;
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
    // The MPI job scripts' lines run under mpirun -np 8; in this one process their words are
    // read and their division is refused, before the dataset is opened.
    const QString eightBoxes = QStringLiteral(
        "-doms 4 2 1 divides the model into 8 boxes, but the program runs as one process: start it under mpirun "
        "-np 8, or leave -doms out.");
    const Case cases[] = {
        // The job scripts' console lines.
        {{"-in", missing, "-procs", "8", "-hist", "500", "-acc", "n"}, 3, unreadable},
        {{"-in", missing, "-procs", "4", "-hist", "500", "-doms", "4", "2", "1", "-acc", "d", "-epsilon", "0.001"},
         2, eightBoxes},
        {{"-in", missing, "-procs", "4", "-hist", "500", "-doms", "4", "2", "1", "-acc", "-epsilon", "1e-05"},
         2, eightBoxes},
        {{"-in", missing, "-hist", "500", "-acc"}, 3, unreadable},
        {{"-in", missing, "-doms", "1,1,1", "-epsilon", "-1"}, 3, unreadable},
        {{"-in", missing, "-test", "expected.txt", "-compare", "a.csv", "b.csv", "1e-6"}, 3, unreadable},
        // Mistakes.
        {{}, 2, "Option -in (the dataset) is required."},
        {{"-in"}, 2, "Option -in needs a value."},
        {{"-in", missing, "-procs", "0"}, 2, "Option -procs needs a whole number of at least 1, not '0'."},
        {{"-in", missing, "-hist", "many"}, 2, "Option -hist needs a whole number of at least 1, not 'many'."},
        {{"-in", missing, "-doms", "4", "2", "-acc", "n"}, 2, "Option -doms needs three process counts"},
        {{"-in", missing, "-doms", "1,x,1"}, 2, "Option -doms needs whole numbers of at least 0, not 'x'."},
        {{"-in", missing, "-doms", "-1", "1", "1"}, 2, "Option -doms needs whole numbers of at least 0, not '-1'."},
        {{"-in", missing, "-acc", "q"}, 2, "Option -acc takes n, d or i, not 'q'."},
        // A division into boxes needs as many MPI processes: one process does not run it undivided.
        {{"-in", missing, "-doms", "2", "1", "1"}, 2,
         "-doms 2 1 1 divides the model into 2 boxes, but the program runs as one process: start it under mpirun "
         "-np 2, or leave -doms out."},
        {{"-in", missing, "-epsilon", "tiny"}, 2, "Option -epsilon needs a number, not 'tiny'."},
        {{"-in", missing, "-test"}, 2, "Option -test needs a value."},
        {{"-in", missing, "-modelcheck", "aperture"}, 2,
         "Option -modelcheck takes 'average aperture', not 'aperture'."},
        {{"-in", missing, "-compare", "a.csv", "b.csv"}, 2, "Option -compare needs a result file, its reference"},
        {{"-in", missing, "-compare", "a.csv", "b.csv", "-1"}, 2,
         "Option -compare needs a tolerance of at least 0, not '-1'."},
        // Words of numbers that are none are the tolerance given, not options that follow.
        {{"-in", missing, "-compare", "a.csv", "b.csv", "-nan"}, 2,
         "Option -compare needs a tolerance, a number of at least 0, not '-nan'."},
        {{"-in", missing, "-compare", "a.csv", "b.csv", "-inf"}, 2,
         "Option -compare needs a tolerance of at least 0, not '-inf'."},
        {{"-in", missing, "-compare", "a.csv", "b.csv", "inf"}, 2,
         "Option -compare needs a finite tolerance of at least 0, not 'inf'."},
        // Numbers a double does not hold, named as what they are.
        {{"-in", missing, "-compare", "a.csv", "b.csv", "1e-400"}, 2,
         "Option -compare needs a tolerance of 0, or of at least 4.94066e-324 (the smallest number above 0), not "
         "'1e-400': it is smaller than any number held."},
        {{"-in", missing, "-compare", "a.csv", "b.csv", "1e400"}, 2,
         "Option -compare needs a tolerance of at most 1.79769e+308, not '1e400'."},
        {{"-in", missing, "-compare", "a.csv", "b.csv", "close"}, 2,
         "Option -compare needs a tolerance, a number of at least 0, not 'close'."},
        {{"-in", missing, "-time", "1"}, 2, "Unknown option '-time'."},
        {{"-in", missing, "-check"}, 2, "Unknown option '-check'."},
        {{"-in", missing, "-procs", "2", "-procs", "3"}, 2, "Option -procs is given twice."},
        {{"-in", missing, "-threads", "2"}, 2, "Unknown option '-threads'."},
        {{"-in", missing, "extra.xml"}, 2, "Unexpected argument 'extra.xml'."},
    };
    for (const Case& c : cases) {
        const Outcome o = runConsole(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("*** " + c.message)) << o.err.toStdString();
        // A division is checked against the processes once the program runs, not with the words.
        if (c.status == 2 && !c.message.startsWith("-doms ")) {
            EXPECT_TRUE(o.err.contains("Usage:"));
        }
    }
}

// The threads a run may have follow the processors the process may run on (its affinity), not
// the machine's: bound to one processor, -procs allows four and refuses five.
TEST_F(ConsoleTest, TheThreadLimitFollowsTheProcessorsTheProcessMayRunOn) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
    int first = 0;
    while (!CPU_ISSET(first, &mine)) ++first;
    const QString missing = path("missing.xml");
    for (const auto& [procs, status] : {std::pair{"4", 3}, std::pair{"5", 2}}) {
        SCOPED_TRACE(procs);
        QProcess process;
        process.setProgram(QStringLiteral(FRAXO_CONS_PROGRAM));
        process.setArguments({"-in", missing, "-procs", QString::fromLatin1(procs)});
        process.setChildProcessModifier([first] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            ::sched_setaffinity(0, sizeof(one), &one);
        });
        process.start();
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), status) << err.toStdString();
        if (status == 2) {
            EXPECT_TRUE(err.contains("*** Option -procs allows at most 4 threads (4 per processor this process may "
                                     "run on), not '5'."))
                << err.toStdString();
        }
    }
}

// ---- Failures before anything runs ----

// No error line of the standard error comes twice: the reason of a failure is printed once.
void expectEachErrorOnce(const QString& err) {
    QStringList lines = err.split('\n').filter(QRegularExpression("^\\*\\*\\* "));
    const qsizetype all = lines.size();
    lines.removeDuplicates();
    EXPECT_EQ(lines.size(), all) << err.toStdString();
}

TEST_F(ConsoleSlowTest, EachFailureBeforeTheRunHasItsOwnStatusAndWritesNothing) {
    QByteArray unverifiable = smallCube();
    unverifiable.replace("<item name=\"model resolution (cm)\">35</item>",
                         "<item name=\"model resolution (cm)\">0</item>");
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
        {"escaping.xml", escapingName, 4, "saves its results under a name with a folder part ('../up')"},
        // Nothing says how long to run: no batch steps, no injection rows.
        {"notime.xml", smallCube(), 4,
         "*** The dataset has no batch steps and its boreholes no injection rows, so there is no time to run to."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dataset(c.bytes, c.name);
        const QStringList before = filesInFolder();
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QLatin1String(c.message))) << o.err.toStdString();
        expectEachErrorOnce(o.err);
        EXPECT_EQ(filesInFolder(), before) << "nothing is written";
    }
}

TEST_F(ConsoleTest, VerificationWarningsArePrintedAndDoNotStopTheRun) {
    QByteArray bytes = pumpingCube("1e-5");
    bytes.replace("<item name=\"loose node criterion\">4</item>", "<item name=\"loose node criterion\">3</item>");
    const QString file = dataset(bytes);
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_TRUE(o.out.contains("--- Simulation completed:")) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("+++ Loose node criterion is less than recommended value. Current value is 3."))
        << o.out.toStdString();
}

// ---- Runs ----

// The model state is written beside its results dataset and tied to it by the dataset's
// fingerprint.
void expectModelState(const Outcome& o, const QString& xml, const QString& sav) {
    EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    const QByteArray state = readFile(sav);
    ASSERT_GT(state.size(), 20) << sav.toStdString();
    EXPECT_EQ(state.left(20), textModeSha1(xml)) << "the state is tied to its dataset by the fingerprint";
}

TEST_F(ConsoleTest, SingleRunWritesTheResultsDatasetAndItsModelStateBesideTheDataset) {
    // The study's output switches select the run's post-processing files.
    const QByteArray original =
        pumpingCube("1e-4", "<item name=\"output microseismicity events\" type=\"bool\">yes</item>");
    // Started from another folder: every file lands beside the dataset.
    const QString file = dataset(original, "cube.XML");
    QTemporaryDir elsewhere;
    const Outcome o = runConsole({"-in", file, "-procs", "2", "-hist", "10", "-acc", "d"}, elsewhere.path());
    // The run lasts to the end of the injection row.
    EXPECT_TRUE(o.out.contains("--- Started Simulation - Time: 0.0001 seconds")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("--- Simulation completed:")) << o.out.toStdString();
    // The solver's timing report is a message like the others; nothing went wrong, so the
    // standard error stays empty.
    EXPECT_TRUE(o.out.contains(QRegularExpression("\\n Total cycle time = \\S+ +seconds, +total steps = +\\d+\\n")))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("FD  time")) << o.out.toStdString();
    EXPECT_EQ(o.err, QString());

    // ".xml" is matched in any case and replaced by "_results.xml".
    const QString results = path("cube_results.xml");
    const QString state = path("cube_results.sav");
    const QStringList files = filesInFolder();
    EXPECT_EQ(files, (QStringList{"cube.XML", "cube_results.sav", "cube_results.xml"})) << files.join(' ').toStdString();
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(readFile(file), original) << "the dataset itself is left as it was";

    // The results dataset is written through the data-file writer: every page of the template
    // is there, with the model's own values.
    const QByteArray xml = readFile(results);
    EXPECT_TRUE(xml.contains("<VERivaderad")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains("Granite"));
    EXPECT_TRUE(xml.contains("\"batch simulation\""));
    expectModelState(o, results, state);

    // The post-processing files are named after the dataset and the simulated time, which
    // ends on a whole step at or just after the end of pumping.
    const QStringList processed = QDir(path("post_process")).entryList(QDir::Files);
    ASSERT_EQ(processed.size(), 1) << processed.join(' ').toStdString();
    EXPECT_TRUE(processed[0].startsWith("cube_") && processed[0].endsWith("_mseis.csv")) << processed[0].toStdString();
    const double time = timeInName(processed[0], "cube");
    EXPECT_GE(time, 1e-4 * (1 - 1e-6));
    EXPECT_LT(time, 2e-4);
    // No event in so short a dry run: the header and an empty line.
    EXPECT_EQ(linesOf(path("post_process/") + processed[0]),
              (QStringList{"X, Y, Z, Layer, Time, Type, Moment, Energy, Magnitude, Labels", "", ""}));
}

// A verified case run again: its histories are checked against a file of expected values and a
// result file against a reference file, after the results are written.  A difference is an
// error line and status 7.
// The pumping cube with a crack-count history, which stays 0 in so short a dry run, after the
// time column, and its history listing written after the run.
QByteArray historyCube() {
    QByteArray bytes = pumpingCube("1e-4", "<item name=\"output histories\" type=\"bool\">yes</item>");
    bytes.replace("<page name=\"Solution\">",
                  "<page name=\"histories\"><properties><group name=\"history\" prototype=\"yes\"/>"
                  "<group name=\"history\"><item name=\"name\" type=\"string\">cracks</item>"
                  "<item name=\"type\" type=\"string\">cracks</item></group></properties></page>"
                  "<page name=\"Solution\">");
    return bytes;
}

TEST_F(ConsoleTest, RunIsCheckedAgainstExpectedHistoriesAndAReferenceFile) {
    const QString file = dataset(historyCube());
    const QStringList run{"-in", file, "-procs", "1", "-hist", "1", "-acc", "d"};
    // A comment, entries split by commas and blanks, a value beyond its tolerance, a time after
    // the run's end; the empty line ends the entries, so the last one is never checked.
    ASSERT_TRUE(writeFile(path("expected.txt"), "; index, time, value, tolerance\n"
                                                "1, 5e-5, 0, 0\n"
                                                "1 5e-5 2 0.5\n"
                                                "0, 1, 1, 0\n"
                                                "\n"
                                                "1 5e-5 9 0\n"));
    Outcome o = runConsole(run + QStringList{"-test", path("expected.txt")});
    EXPECT_EQ(o.status, 7) << o.err.toStdString();
    QStringList errors = o.err.split('\n').filter(QRegularExpression("^\\*\\*\\* "));
    EXPECT_EQ(errors, (QStringList{"*** Fail to compare. History record id = 1, Time 5e-05, Expected Value 2, Tol 0.5, "
                                   "Value 0",
                                   "*** Time interval not found for test History record id = 0, Time 1, Expected "
                                   "Value 1, Tol 0"}))
        << o.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("cube_results.xml"))) << "the results are written before they are checked";

    // The history listing of the run against a reference with one value of its own.
    const QStringList listings = QDir(path("post_process")).entryList({"*_history.csv"}, QDir::Files);
    ASSERT_EQ(listings.size(), 1);
    const QString listing = path("post_process/") + listings[0];
    QStringList lines = linesOf(listing);
    ASSERT_GE(lines.size(), 3);
    lines[2] = lines[2].section(',', 0, 0) + ",1.0e-03";
    ASSERT_TRUE(writeFile(path("reference.csv"), lines.join('\n').toUtf8()));
    ASSERT_TRUE(writeFile(path("agreed.txt"), "1 5e-5 0 0\n"));
    const struct {
        const char* tolerance;
        int status;
        const char* text;
    } comparisons[] = {
        {"1e-6", 7, "*** Error comparing"},
        {"0.01", 0, " agrees with "},
    };
    for (const auto& c : comparisons) {
        o = runConsole(run + QStringList{"-test", path("agreed.txt"), "-compare", listing, path("reference.csv"),
                                         c.tolerance, "-modelcheck", "average aperture"});
        SCOPED_TRACE(c.tolerance);
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        EXPECT_TRUE((o.out + o.err).contains(c.text)) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.out.contains("The histories agree with ")) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("--- The check average aperture passed.")) << o.out.toStdString();
    }
    // Files that cannot be read end the checks the same way.
    o = runConsole(run + QStringList{"-test", path("absent.txt"), "-compare", listing, folder.path(), "1"});
    EXPECT_EQ(o.status, 7);
    EXPECT_TRUE(o.err.contains("*** Unable to open test file " + path("absent.txt") + ": it does not exist."))
        << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** Unable to compare " + listing + " with " + folder.path() + ": " + folder.path() +
                               " is no regular file."))
        << o.err.toStdString();
}

// Checks that would prove nothing fail, each with its reason and status 7 (and after the
// results were written): a NaN expected value or tolerance, a word that is no number, an
// index that is no plain decimal integer, files that do not exist; a reference that is empty
// or shorter than the tested file, or whose header the tested one only begins.  The order of
// the test file's entries changes no verdict.
TEST_F(ConsoleSlowTest, ChecksThatWouldProveNothingFailWithTheirReason) {
    const QString file = dataset(historyCube());
    const QStringList run{"-in", file, "-procs", "1", "-hist", "1"};
    // The listing the run writes, kept apart from the runs that follow.
    ASSERT_EQ(runConsole(run).status, 0);
    const QStringList listings = QDir(path("post_process")).entryList({"*_history.csv"}, QDir::Files);
    ASSERT_EQ(listings.size(), 1);
    const QString listing = path("listing.csv");
    ASSERT_TRUE(QFile::copy(path("post_process/") + listings[0], listing));
    const QStringList lines = QString::fromUtf8(readFile(listing)).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    const QString header = lines[0];
    const QByteArray rest = lines.mid(1).join('\n').toUtf8() + '\n';

    struct Case {
        const char* what;
        QStringList checks;  // the arguments of the checks
        QByteArray testFile; // the -test file's text, written as test.txt when the checks name it
        QByteArray reference; // written as reference.csv likewise (the reference, or the tested file)
        int status;
        QString message;     // on the standard error (status 7) or output (status 0)
    };
    const QString test = path("test.txt");
    const QString reference = path("reference.csv");
    const QString withListing = "Error comparing files " + listing + " and " + reference + ": ";
    const Case cases[] = {
        // An expected value or tolerance that is no finite number would pass everything or nothing.
        {"NaN expected", {"-test", test}, "1 5e-5 nan 0\n", {}, 7,
         "*** Test file " + test + " has a invalid format. The expected value 'nan' of line 1 is not a finite number."},
        {"NaN tolerance", {"-test", test}, "1 5e-5 5 nan\n", {}, 7,
         "*** Test file " + test + " has a invalid format. The tolerance 'nan' of line 1 is not a finite number."},
        {"an infinite tolerance", {"-test", test}, "1 1e-4 0 inf\n", {}, 7,
         "*** Test file " + test + " has a invalid format. The tolerance 'inf' of line 1 is not a finite number."},
        {"an infinite expected value", {"-test", test}, "1 1e-4 -inf 1\n", {}, 7,
         "*** Test file " + test + " has a invalid format. The expected value '-inf' of line 1 is not a finite "
                                   "number."},
        {"a word for the value", {"-test", test}, "; c\n1 1e-4 abc 0\n", {}, 7,
         "*** Test file " + test + " has a invalid format. The expected value 'abc' of line 2 is no number."},
        {"an index beyond 32 bits", {"-test", test}, "4294967297 1e-4 0 0\n", {}, 7,
         "*** Test file " + test + " has a invalid format. The history index '4294967297' of line 1 names no "
                                   "entry of a record."},
        {"an index of letters", {"-test", test}, "x 1e-4 0 0\n", {}, 7,
         "The history index 'x' of line 1 is no whole number in decimal digits."},
        {"a hexadecimal index", {"-test", test}, "0x1 1e-4 0 0\n", {}, 7,
         "The history index '0x1' of line 1 is no whole number in decimal digits."},
        {"a fractional index", {"-test", test}, "1.0 1e-4 0 0\n", {}, 7,
         "The history index '1.0' of line 1 is no whole number in decimal digits."},
        {"an index beyond the record", {"-test", test}, "1 5e-5 0 0\n2 5e-5 0 0\n", {}, 7,
         "*** Unable to run test. History index 2 is greater that the entries per record (2)! (test file " + test +
             ", line 2)"},
        // At time 0, before the first record, the values are zeros, whatever entry came first.
        {"an entry before the first record, alone", {"-test", test}, "0 0 0 0\n", {}, 0,
         "--- The histories agree with " + test + "."},
        {"an entry before the first record, after another", {"-test", test}, "1 5e-5 0 0\n0 0 0 0\n", {}, 0,
         "--- The histories agree with " + test + "."},
        {"a test file that does not exist", {"-test", path("nosuch.txt")}, {}, {}, 7,
         "*** Unable to open test file " + path("nosuch.txt") + ": it does not exist."},
        {"the listing itself", {"-compare", listing, reference, "0"}, {}, readFile(listing), 0,
         "--- " + listing + " agrees with " + reference + "."},
        {"an empty reference", {"-compare", listing, reference, "0"}, {}, "", 7,
         "*** Unable to compare " + listing + " with " + reference + ": the reference holds no lines."},
        {"the listing's first 3 lines", {"-compare", listing, reference, "0"}, {},
         lines.mid(0, 3).join('\n').toUtf8() + '\n', 7,
         "*** " + withListing + listing + " holds more lines than the 3 of the reference."},
        {"a header that is longer", {"-compare", listing, reference, "0"}, {}, (header + ",more").toUtf8() + '\n' + rest,
         7, "*** Failed comparison of file " + listing + " to " + reference + " in line 1 column " +
                QString::number(header.size()) + " ( )."},
        // The tested file's header empty, the listing the reference.
        {"an empty header", {"-compare", reference, listing, "0"}, {}, "\n" + rest, 7,
         "*** Failed comparison of file " + reference + " to " + listing + " in line 1 column 0 ( )."},
        {"a reference that does not exist", {"-compare", listing, path("nosuch.csv"), "0"}, {}, {}, 7,
         "*** Unable to compare " + listing + " with " + path("nosuch.csv") + ": " + path("nosuch.csv") +
             " does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(test);
        QFile::remove(reference);
        QFile::remove(path("cube_results.xml"));
        if (c.checks.contains(test)) {
            ASSERT_TRUE(writeFile(test, c.testFile));
        }
        if (c.checks.contains(reference)) {
            ASSERT_TRUE(writeFile(reference, c.reference));
        }
        const Outcome o = runConsole(run + c.checks);
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        EXPECT_TRUE((c.status == 0 ? o.out : o.err).contains(c.message)) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path("cube_results.xml"))) << "the results are written before the checks";
    }
}

// A results dataset restores the end of the run that wrote it, which can be viewed but not
// cycled on: run as a dataset it ends with status 6 and writes nothing, results of results
// included.
TEST_F(ConsoleTest, AResultsDatasetIsNotRunOnAndEndsWithStatusSix) {
    const QString file = dataset(pumpingCube("1e-4"));
    ASSERT_EQ(runConsole({"-in", file, "-procs", "2"}).status, 0);
    const QStringList before = filesInFolder();
    ASSERT_TRUE(before.contains("cube_results.sav")) << before.join(' ').toStdString();

    const Outcome o = runConsole({"-in", path("cube_results.xml"), "-procs", "2"});
    EXPECT_EQ(o.status, 6) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("--- Model state restored from")) << o.out.toStdString();
    EXPECT_EQ(o.err.count("is the model state of a results file"), 1) << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("Simulation completed")) << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("Cannot cycle a results file")) << o.out.toStdString();
    EXPECT_EQ(filesInFolder(), before) << "no results of the results";
}

// The lines "--- <phase> <n>%" of a log: the cycle's at each tenth it reached, at most once.
QStringList plainProgress(const QString& out, const char* phase) {
    return out.split('\n').filter(QRegularExpression(QStringLiteral("^--- %1 \\d+%$")
                                                         .arg(QRegularExpression::escape(QLatin1String(phase)))));
}

TEST_F(ConsoleTest, ProgressRewritesOneLineOnATerminalAndIsPlainLinesInALog) {
    // A run of the cube long enough for the cycle to report each tenth.
    const QString file = dataset(pumpingCube("1e-3"));
    const Outcome piped = runConsole({"-in", file, "-procs", "2"});
    EXPECT_TRUE(piped.out.contains("--- Simulation completed:")) << piped.out.toStdString();
    EXPECT_FALSE(piped.out.contains('\r')) << "no line that rewrites itself in a log";
    EXPECT_FALSE(piped.out.contains(QChar(0x1b))) << "no escape codes in a log";
    EXPECT_EQ(plainProgress(piped.out, "Cycling..."),
              (QStringList{"--- Cycling... 10%", "--- Cycling... 20%", "--- Cycling... 30%", "--- Cycling... 40%",
                           "--- Cycling... 50%", "--- Cycling... 60%", "--- Cycling... 70%", "--- Cycling... 80%",
                           "--- Cycling... 90%", "--- Cycling... 100%"}))
        << piped.out.toStdString();

    QDir(folder.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    ASSERT_TRUE(writeFile(file, pumpingCube("1e-3")));
    int status = -1;
    const QByteArray shown = runOnTerminal({"-in", file, "-procs", "2"}, status);
    EXPECT_EQ(status, piped.status);
    // The cycle's report rewrites one line, clearing what the line held before.
    EXPECT_TRUE(shown.contains("\r\x1b[KCycling...")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("--- Cycling...")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("--- Simulation completed:")) << shown.toStdString();
}

TEST_F(ConsoleTest, BatchStepsRunInOrderAndSaveWhatTheirSwitchesAsk) {
    // The first step saves under the numbered name, the second under the dataset's name; the
    // saved-files folder of the dataset is not used, results stay beside the dataset.
    const QString file = dataset(smallCubeWithBatch(
        batchStep(1, "settle", "0.0001",
                  "<item name=\"save state\" type=\"bool\">yes</item>"
                  "<item name=\"output microseismicity events\" type=\"bool\">yes</item>") +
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
    // The step's post-processing files are named as the GUI names them: after the saved
    // dataset's file name up to its first dot.
    EXPECT_EQ(QDir(path("post_process")).entryList(QDir::Files),
              QStringList{"cube_settle_" + stamp.section('.', 0, 0) + "_" + stamp + "_mseis.csv"});
    expectModelState(o, firstXml, path("cube_settle_") + stamp + "_0.sav");
    const qsizetype first = o.out.indexOf("--- Batch Item Name: settle");
    const qsizetype second = o.out.indexOf("--- Batch Item Name: more");
    EXPECT_GT(second, first);
    expectModelState(o, path("cube_results.xml"), path("cube_results.sav"));
    // The saved results record how the steps went.
    EXPECT_EQ(readFile(path("cube_results.xml")).count("Completed"), 2);
}

TEST_F(ConsoleTest, BatchStepsChangeTheRunningLatticeAndWriteTheirPostProcessingFiles) {
    // The second step restarts the clock at 10 s, stores the spring forces and switches the
    // microseismicity on before it runs; each step lists the matrix flow of every spring.  The
    // first step's change finds no running model yet and is left out, as in the GUI.
    const QByteArray matrix = "<item name=\"output matrix\" type=\"bool\">yes</item>";
    const QString file = dataset(smallCubeWithBatch(
        batchStep(1, "settle", "0.0001", matrix + "<item name=\"reset node displacement\" type=\"bool\">yes</item>") +
        batchStep(2, "more", "0.0001",
                  matrix + "<item name=\"output microseismicity events\" type=\"bool\">yes</item>"
                           "<item name=\"reset simulation time on\" type=\"bool\">yes</item>"
                           "<item name=\"reset simulation time to\">10</item>"
                           "<item name=\"store spring forces\" type=\"bool\">yes</item>"
                           "<item name=\"toggle microseismicity\" type=\"bool\">yes</item>")));
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    expectModelState(o, path("cube_results.xml"), path("cube_results.sav"));
    EXPECT_TRUE(o.out.contains("+++ Batch step 1 'settle' changes the lattice before it runs, but no model is "
                               "running yet; the changes are not applied."))
        << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("Reset node displacemnet")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("--- Simulation time was set to 10 seconds")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("--- Microseismicity active")) << o.out.toStdString();
    EXPECT_LT(o.out.indexOf("--- Simulation time was set"), o.out.indexOf("--- Batch Item Name: more"));
    const QString stored = o.out.section("--- Store spring forces was performed on ", 1, 1).section(' ', 0, 0);
    ASSERT_GT(stored.toInt(), 1000) << o.out.toStdString();

    // The files of each step carry the simulated time it ended at: a whole step past 1e-4 s,
    // and past 10 s + 1e-4 s for the step that came after the reset.
    const QStringList processed = QDir(path("post_process")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(processed.size(), 3) << processed.join(' ').toStdString();
    const QString first = processed.filter(QRegularExpression("^cube_0\\.[0-9e-]+_matrix\\.csv$")).value(0);
    const QString second = processed.filter(QRegularExpression("^cube_10\\.[0-9]+_matrix\\.csv$")).value(0);
    ASSERT_FALSE(first.isEmpty() || second.isEmpty()) << processed.join(' ').toStdString();
    EXPECT_GE(timeInName(first, "cube"), 1e-4 * (1 - 1e-6));
    EXPECT_LT(timeInName(first, "cube"), 2e-4);
    EXPECT_GE(timeInName(second, "cube"), 10.0001 * (1 - 1e-6));
    EXPECT_LT(timeInName(second, "cube"), 10.0003);
    EXPECT_TRUE(processed.contains(QString(second).replace("_matrix.csv", "_mseis.csv")));

    // One row per spring (none breaks in so short a run), its midpoint inside the 5 m cube,
    // its two ends and no pore pressure in the dry rock.
    for (const QString& listing : {first, second}) {
        SCOPED_TRACE(listing.toStdString());
        QStringList lines = linesOf(path("post_process/") + listing);
        ASSERT_EQ(lines.value(0), "x(m), y(m), z(m), End1, End2, Pressure(Pa), Temperature(C), Flow Rate(m3/s)");
        if (lines.last().isEmpty()) lines.removeLast();
        ASSERT_EQ(lines.size() - 1, stored.toInt());
        for (qsizetype i = 1; i < lines.size(); i += 997) {
            const QStringList fields = lines[i].split(", ");
            ASSERT_EQ(fields.size(), 8) << lines[i].toStdString();
            EXPECT_TRUE(fields[0].toDouble() >= -5.0 && fields[0].toDouble() <= 0.0) << lines[i].toStdString();
            EXPECT_TRUE(std::abs(fields[1].toDouble()) <= 2.5) << lines[i].toStdString();
            EXPECT_TRUE(fields[2].toDouble() >= -5.0 && fields[2].toDouble() <= 0.0) << lines[i].toStdString();
            EXPECT_NE(fields[3], fields[4]);
            EXPECT_EQ(fields[5].toDouble(), 0.0);
        }
    }

    // The results dataset records both steps, and the microseismicity that the reset switched
    // on (the dataset leaves it off).
    const QByteArray xml = readFile(path("cube_results.xml"));
    EXPECT_EQ(itemTexts(xml, "status"), (QStringList{"", "Completed", "Completed"}));
    EXPECT_EQ(itemTexts(xml, "acoustic emission active"), QStringList{"yes"});
}

TEST_F(ConsoleTest, ALatticeChangeThatFailsEndsTheRunBeforeItsStep) {
    // The dry cube has no fracture fluid network whose pressure could be reset.
    const QByteArray events = "<item name=\"output microseismicity events\" type=\"bool\">yes</item>";
    const QString file = dataset(smallCubeWithBatch(
        batchStep(1, "first", "0.0001", events) +
        batchStep(2, "second", "0.0001",
                  events + "<item name=\"save state\" type=\"bool\">yes</item>"
                           "<item name=\"reset simulation time on\" type=\"bool\">yes</item>"
                           "<item name=\"reset simulation time to\">10</item>"
                           "<item name=\"reset pressure\" type=\"bool\">yes</item>")));
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_EQ(o.status, 1) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** Reset Lattice: 1 requested change(s) not applied:\n*** \tpressure reset (the model has "
                               "no fracture fluid network)"))
        << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** Batch step 2 'second' does not run: the lattice changes it asks for before it "
                               "runs were not all applied."))
        << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("--- Batch Item Name: second")) << o.out.toStdString();
    // Only the first step's post-processing file: no saved dataset, no results dataset and no
    // post-processing for the step that did not run.
    EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
    const QStringList processed = QDir(path("post_process")).entryList(QDir::Files);
    ASSERT_EQ(processed.size(), 1) << processed.join(' ').toStdString();
    EXPECT_LT(timeInName(processed[0], "cube"), 2e-4);
}

// A depletion grid file of 2 x 2 x 2 blocks of 2.5 m over the small cube, stored with the
// first index running fastest along x up, the second along y down (or up, an order the mapping
// does not take) and the third along z up, after the header lines given.
QByteArray depletionGrid(bool yUp, const QByteArray& header = {}, double lastShift = 0.0) {
    QByteArray text = header;
    const auto n = [](double v) { return QByteArray::number(v); };
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const double shift = i == 1 && j == 1 && k == 1 ? lastShift : 0.0;
                const double x0 = -5.0 + 2.5 * i + shift, y0 = yUp ? -2.5 + 2.5 * j : -2.5 * j, z0 = -5.0 + 2.5 * k;
                const double x1 = x0 + 2.5, y1 = y0 + 2.5, z1 = z0 + 2.5;
                text += "C GRID BLOCK: I = " + n(i + 1) + " , J = " + n(j + 1) + " , K = " + n(k + 1) + "\n";
                for (const double z : {z0, z1})
                    for (const double y : {y0, y1})
                        text += n(x0) + ' ' + n(y) + ' ' + n(z) + ' ' + n(x1) + ' ' + n(y) + ' ' + n(z) + '\n';
            }
    return text;
}

// The second batch step lowers the pore pressure from the grid and pressure files beside the
// dataset.  Files the depletion cannot take end the run before that step, as every change the
// step asks for and cannot make does: the step does not run, the status is 1.
TEST_F(ConsoleTest, DepletionFilesThatCannotBeTakenEndTheRunBeforeTheirStep) {
    const QByteArray items = "<item name=\"depletion - use grid file\" type=\"bool\">yes</item>"
                             "<item name=\"depletion - grid file\" type=\"string\">grid.txt</item>"
                             "<item name=\"depletion - pore pressure file\" type=\"string\">pressure.txt</item>"
                             "<item name=\"depletion - initial pressure\">30</item>"
                             "<item name=\"depletion - pressure conversion factor\">1000000</item>";
    const QString file = dataset(
        smallCubeWithBatch(batchStep(1, "first", "0.0001") + batchStep(2, "second", "0.0001", items)));
    const QByteArray pressures = "PRESSURE\n25 25 25 25\n25 25 25 25\n";
    struct Case {
        const char* name;
        QByteArray grid;
        QByteArray pressures;
        const char* message; // null: the files are taken
    };
    const Case cases[] = {
        {"files taken", depletionGrid(false), pressures, nullptr},
        {"y running up", depletionGrid(true), pressures,
         "*** \tdepletion from files (Cannot apply depletion pore pressure. Grid file IJK direction not supported!)"},
        // 989540 * 769546 * 48448661 is 8 plus a multiple of 2^64.
        {"header counts whose product wraps to the blocks", depletionGrid(false, "C ROOT 989540 769546 48448661\n"),
         pressures, "The number of zones read (8) does not match the number of zones read on the file header: "
                    "NX=989540 NY=769546 NZ=48448661"},
        // The last block moved 1 m along x: the blocks no longer tile the extent they span.
        {"a block off its place", depletionGrid(false, {}, 1.0), pressures,
         "grid.txt, line 1. Zone ijk= 1,1,1 does not tile the grid extent: along x it spans -5 to -2.5, but its "
         "place in the grid spans -5 to -2."},
        {"NaN pressures", depletionGrid(false), "nan nan nan nan nan nan nan nan\n",
         "pressure.txt, line 1. 'nan' is not a pressure: each value must be a finite number."},
        {"a word for a pressure", depletionGrid(false), "25 25 25 25\n25 five 25 25\n",
         "pressure.txt, line 2. 'five' is not a pressure: each value must be a finite number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path("grid.txt"), c.grid));
        ASSERT_TRUE(writeFile(path("pressure.txt"), c.pressures));
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        if (!c.message) {
            EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
            const QString mapped = o.out.section("Mapped springs (applied pore pressure to): ", 1, 1).section('.', 0, 0);
            EXPECT_GT(QString(mapped).remove(',').toInt(), 1000) << o.out.toStdString();
            EXPECT_TRUE(o.out.contains("--- Batch Item Name: second")) << o.out.toStdString();
            continue;
        }
        EXPECT_EQ(o.status, 1) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("*** Reset Lattice: 1 requested change(s) not applied:")) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(c.message)) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("*** Batch step 2 'second' does not run")) << o.err.toStdString();
        EXPECT_FALSE(o.out.contains("Mapped springs")) << o.out.toStdString();
        EXPECT_FALSE(o.out.contains("--- Batch Item Name: second")) << o.out.toStdString();
    }
}

// The output items of a microcrack grid that the post-processing generates, in blocks of edge.
QByteArray generatedGrid(const char* edge) {
    return QByteArray("<item name=\"output microcracks using grid file\" type=\"bool\">yes</item>"
                      "<item name=\"output microcracks using generated grid\" type=\"bool\">yes</item>"
                      "<item name=\"output microcracks grid file edge\">") +
           edge + "</item>";
}

// A generated grid for the microcracks without extent items, or with the template's zeros,
// covers the model's box: the radial example's 3 m block in blocks of 1 m, listed with the
// microcracks of each block.
TEST_F(ConsoleTest, AGeneratedGridWithoutExtentsCoversTheModelsBox) {
    const QByteArray grid = generatedGrid("1");
    const QByteArray zeros = "<item name=\"output microcracks grid file lower extent\" type=\"vector\">0.0,0.0,0.0</item>"
                             "<item name=\"output microcracks grid file upper extent\" type=\"vector\">0.0,0.0,0.0</item>";
    const QByteArray output = "<item name=\"output microcracks\" type=\"bool\">yes</item>";
    for (const QByteArray& extents : {QByteArray(), zeros}) {
        SCOPED_TRACE(extents.isEmpty() ? "no extent items" : "the template's zeros");
        QDir(folder.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        QByteArray bytes = radialExample();
        ASSERT_TRUE(bytes.contains(output));
        const QString file = dataset(bytes.replace(output, output + grid + extents), "radial.xml");
        const Outcome o = runConsole({"-in", file, "-procs", "2", "-hist", "100"});
        ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        const QStringList lines = linesOf(path("post_process/radial_temp-grid.cor"));
        EXPECT_EQ(lines.filter(QRegularExpression("^C GRID BLOCK: ")).size(), 27);
        // The first block's upper face starts at the model's corner west, north and at the top.
        EXPECT_EQ(lines.value(1), QStringLiteral("-3.000   1.500   0.000   -2.000   1.500   0.000"));
        const QStringList statistics = QDir(path("post_process")).entryList({"radial_*_mc-grid.csv"}, QDir::Files);
        ASSERT_EQ(statistics.size(), 1) << statistics.join(' ').toStdString();
        EXPECT_EQ(linesOf(path("post_process/") + statistics[0]).filter(QRegularExpression("^\\d+,\\d+,\\d+,")).size(),
                  27);
    }
}

// Extents that make no grid (one of the two missing, a box turned inside out) and an edge of 0
// are refused before the run, quoting the items as the step gives them, and nothing is written.
TEST_F(ConsoleTest, AGeneratedGridThatCannotBeMadeIsRefusedBeforeTheRun) {
    const auto item = [](const char* which, const char* corner) {
        return QByteArray("<item name=\"output microcracks grid file ") + which + " extent\" type=\"vector\">" + corner +
               "</item>";
    };
    const struct {
        const char* name;
        QByteArray items;
        const char* edge;
        const char* refusal;
    } cases[] = {
        {"the lower extent alone", item("lower", "-4,-2,-4"), "1",
         "The microcrack grid to generate has \"output microcracks grid file lower extent\" -4,-2,-4 but no "
         "\"output microcracks grid file upper extent\": give both extents, or neither for a grid over the model's "
         "box."},
        {"the upper extent alone", item("upper", "0,2.5,0"), "1",
         "The microcrack grid to generate has \"output microcracks grid file upper extent\" 0,2.5,0 but no "
         "\"output microcracks grid file lower extent\": give both extents"},
        {"a box turned inside out", item("lower", "0,2,0") + item("upper", "-4,-2,-4"), "1",
         "The microcrack grid cannot be generated from \"output microcracks grid file lower extent\" 0,2,0, "
         "\"output microcracks grid file upper extent\" -4,-2,-4 and \"output microcracks grid file edge\" 1: The "
         "grid's box (0 to -4, 2 to -2, 0 to -4) is empty"},
        {"an edge of 0 over the model's box", {}, "0",
         "The microcrack grid cannot be generated from the model's box and \"output microcracks grid file edge\" 0: "
         "Invalid grid edge 0: it must be greater than 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        const QByteArray grid = generatedGrid(c.edge) + c.items;
        const QString file = dataset(smallCubeWithBatch(batchStep(1, "only", "0.0001", grid)));
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.status, 4) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("*** Batch step 1 'only': ") + QLatin1String(c.refusal)))
            << o.err.toStdString();
        EXPECT_FALSE(o.out.contains("Simulation completed")) << o.out.toStdString();
        EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
        EXPECT_FALSE(QFileInfo::exists(path("post_process")));
    }
}

// An extent of the generated grid is one corner: an item of another count of values is
// refused when the dataset is read, naming the count, where four were read as their first
// three and two as a corner at z = 0.
TEST_F(ConsoleTest, AGeneratedGridExtentOfAnotherCountThanThreeIsRefused) {
    const struct {
        const char* which;
        const char* corner;
        const char* count;
    } cases[] = {{"lower", "-4,-2,-4,7", "4 values"}, {"upper", "0,2.5", "2 values"}, {"upper", "0", "1 value"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corner);
        QDir(folder.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        const QByteArray other = QByteArray(c.which) == "lower" ? "upper" : "lower";
        const QByteArray items = QByteArray("<item name=\"output microcracks grid file ") + c.which +
                                 " extent\" type=\"vector\">" + c.corner + "</item><item name=\"output microcracks grid "
                                 "file " + other + " extent\" type=\"vector\">1,1,1</item>";
        const QString file = dataset(smallCubeWithBatch(batchStep(1, "only", "0.0001", generatedGrid("1") + items)));
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.status, 3) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("item 'output microcracks grid file %1 extent' holds '%2', which is "
                                                  "not three numbers separated by commas: it has %3.")
                                       .arg(QLatin1String(c.which), QLatin1String(c.corner), QLatin1String(c.count))))
            << o.err.toStdString();
        EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
    }
}

TEST_F(ConsoleTest, APostProcessingFileThatIsNotWrittenEndsWithTheOutputStatus) {
    // Histories are asked for, but the dataset defines none; the other files are written.
    const QString file = dataset(smallCubeWithBatch(
        batchStep(1, "only", "0.0001",
                  "<item name=\"output histories\" type=\"bool\">yes</item>"
                  "<item name=\"output microseismicity events\" type=\"bool\">yes</item>")));
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_EQ(o.status, 5) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** The post-processing files of batch step 1 'only' were not all written:"))
        << o.err.toStdString();
    // Each reason is an error, printed once, and not a message as well.
    EXPECT_EQ(o.err.count("*** Export History. There are no history records available"), 1) << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("There are no history records available")) << o.out.toStdString();
    EXPECT_FALSE(o.err.contains(QRegularExpression("^\\*\\*\\* *$", QRegularExpression::MultilineOption)))
        << o.err.toStdString();
    EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"}) << "no results dataset after a failed step";
    const QStringList processed = QDir(path("post_process")).entryList(QDir::Files);
    ASSERT_EQ(processed.size(), 1) << processed.join(' ').toStdString();
    EXPECT_TRUE(processed[0].endsWith("_mseis.csv"));
}

TEST_F(ConsoleTest, ARunTheSolverRefusesEndsWithTheRunStatus) {
    const QString file = dataset(refusedCube());
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_EQ(o.status, 1) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** Unreasonable seam resolution")) << o.err.toStdString();
    EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
}

TEST_F(ConsoleTest, AFlatJointModelIsBuiltAndRun) {
    QByteArray bytes = smallCubeWithBatch(batchStep(1, "flat", "0.0001"));
    const QByteArray solution = "<page name=\"Solution\">\n      <properties>";
    ASSERT_TRUE(bytes.contains(solution));
    bytes.replace(solution, solution + "<item name=\"flat joint model active\" type=\"bool\">yes</item>");
    const QString file = dataset(bytes);
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_FALSE(o.err.contains("***")) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("Step Count = ")) << "the batch step cycled: " << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("cannot make")) << o.out.toStdString();
}

TEST_F(ConsoleTest, AResultThatCannotBeWrittenEndsWithTheOutputStatus) {
    const QString file = dataset(pumpingCube("1e-5"));
    // A folder in the way of the results dataset.
    ASSERT_TRUE(QDir(folder.path()).mkdir("cube_results.xml"));
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_EQ(o.status, 5) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("*** Failed writing dataset. Error:")) << o.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("cube_results.sav")));
}

TEST_F(ConsoleSlowTest, InterruptOrTerminationStopsTheRunAndWritesNothing) {
    // Far more simulated time than the test waits for.
    const QString file = dataset(pumpingCube("1000"));
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.setProgram(QStringLiteral(FRAXO_CONS_PROGRAM));
        process.setArguments({"-in", file, "-procs", "2"});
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

// A wait that never comes back to the event loop would leave an interrupt without effect: a
// second interrupt that comes while the first is still untaken ends the program at once.
// SIGINT and SIGTERM sent back to back are both delivered before the event loop can take
// the first.
TEST_F(ConsoleSlowTest, ASecondInterruptBeforeTheFirstIsTakenEndsTheProgramAtOnce) {
    const QString file = dataset(pumpingCube("1000"));
    QProcess process;
    process.setProgram(QStringLiteral(FRAXO_CONS_PROGRAM));
    process.setArguments({"-in", file, "-procs", "1"});
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    while (!out.contains("Simulation - Time") && process.waitForReadyRead(60000)) out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Simulation - Time")) << out.toStdString();
    QThread::msleep(500);
    const pid_t pid = static_cast<pid_t>(process.processId());
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(err.contains("*** Interrupted again before the first interrupt could be taken: the program ends at "
                             "once."))
        << err.toStdString();
    EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
}

// ---- Several MPI processes ----

// Starts mpirun with arguments, allowed to run as root (as CI runs).
void startMpirun(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FRAXO_MPIEXEC), arguments);
}

// Runs the program on processes MPI processes, as a job script does; launcherOptions go to
// mpirun.  A run that has not ended after timeoutMs is stopped as a job is: mpirun is asked to
// end, and so ends its processes (killed, it could leave them waiting in a collective).
Outcome runOnProcesses(int processes, const QStringList& arguments, int timeoutMs = 120000,
                       const QStringList& launcherOptions = {}) {
    QProcess process;
    startMpirun(process, QStringList{"--oversubscribe"} + launcherOptions +
                             QStringList{"-np", QString::number(processes), QStringLiteral(FRAXO_CONS_PROGRAM)} +
                             arguments);
    return outcomeOf(process, timeoutMs, true);
}

// The model state behind its 20-byte fingerprint.
QByteArray stateOf(const QString& sav) { return readFile(sav).mid(20); }

// One dataset run twice with one thread a process: alone in its own folder, and on two MPI
// processes in another; with each run's wall time.
struct RunPair {
    Outcome one, two;
    double oneSeconds = 0.0, twoSeconds = 0.0;
};

RunPair runAloneAndOnTwoProcesses(const QString& aloneDataset, const QString& sharedDataset, int timeoutMs,
                                  const QStringList& division = {}) {
    QElapsedTimer clock;
    clock.start();
    RunPair runs;
    runs.one = runConsole({"-in", aloneDataset, "-procs", "1", "-hist", "100"}, QString(), timeoutMs);
    runs.oneSeconds = double(clock.restart()) / 1000.0;
    runs.two = runOnProcesses(2, QStringList{"-in", sharedDataset, "-procs", "1", "-hist", "100"} + division, timeoutMs);
    runs.twoSeconds = double(clock.elapsed()) / 1000.0;
    return runs;
}

// Two batch steps on two processes: process 0 builds the model, every process takes its box,
// and the steps run, save and reset the lattice as in one process (a change that needs the
// whole model gathers it on process 0 and hands it out again); the model states saved on
// the way are those of the run in one process, and only process 0 prints.  A saved state of
// the dataset is then restored on every process instead of a new build.
TEST_F(ConsoleSlowTest, TwoMpiProcessesRunTheBatchAsOneProcessAndOnlyProcessZeroReports) {
    const QByteArray bytes = smallCubeWithBatch(
        batchStep(1, "settle", "0.0001",
                  "<item name=\"save state\" type=\"bool\">yes</item>"
                  "<item name=\"reset node displacement\" type=\"bool\">yes</item>") +
        batchStep(2, "more", "0.0001",
                  "<item name=\"reset simulation time on\" type=\"bool\">yes</item>"
                  "<item name=\"reset simulation time to\">10</item>"
                  "<item name=\"store spring forces\" type=\"bool\">yes</item>"
                  // A change made on the whole model: it is gathered on process 0 and handed out again.
                  "<item name=\"depletion - use built-in definition\" type=\"bool\">yes</item>"));
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("cube.xml"), bytes));
    const Outcome one = runConsole({"-in", alone.filePath("cube.xml"), "-procs", "1"});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();

    const QString file = dataset(bytes);
    const Outcome two = runOnProcesses(2, {"-in", file, "-procs", "1", "-doms", "2", "1", "1"});
    ASSERT_TRUE(two.finished);
    ASSERT_EQ(two.status, 0) << two.out.toStdString() << two.err.toStdString();
    EXPECT_EQ(two.out.count("--- Model decomposed over 2 MPI processes."), 1) << two.out.toStdString();
    EXPECT_EQ(two.out.count("--- Batch Item Name: settle"), 1) << two.out.toStdString();
    EXPECT_EQ(two.out.count("--- Simulation time was set to 10 seconds"), 1) << two.out.toStdString();
    EXPECT_EQ(two.out.count("--- Finishing 'MPI Prepare Lattice Reset'"), 1) << two.out.toStdString();
    // As in one process, the first step finds no model that ran.
    EXPECT_TRUE(two.out.contains("+++ Batch step 1 'settle' changes the lattice before it runs, but no model is "
                                 "running yet; the changes are not applied."))
        << two.out.toStdString();

    // The same files, no temporary file left, and the same model states.
    const QStringList names = filesInFolder();
    EXPECT_EQ(names, QDir(alone.path()).entryList(QDir::Files, QDir::Name));
    EXPECT_TRUE(names.filter("mpiAdaptiveRes").isEmpty()) << names.join(' ').toStdString();
    const QStringList saved = QDir(folder.path()).entryList({"cube_settle_*_0.sav"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1) << names.join(' ').toStdString();
    for (const QString& sav : {saved.front(), QString("cube_results.sav")}) {
        SCOPED_TRACE(sav.toStdString());
        const QByteArray state = stateOf(folder.filePath(sav));
        ASSERT_GT(state.size(), 1000);
        EXPECT_TRUE(state == stateOf(alone.filePath(sav))) << "the state differs from the one-process run";
    }
    expectModelState(two, path("cube_results.xml"), path("cube_results.sav"));

    // The saved step is a dataset with its state: every process restores its part of it.
    const QString settled = path(saved.front().toLatin1().replace(".sav", ".xml").constData());
    const Outcome again = runOnProcesses(2, {"-in", settled, "-procs", "1"});
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.status, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(again.out.count("--- Model state restored from '" + QString(settled).replace(".xml", ".sav") +
                              "' on 2 MPI processes."),
              1)
        << again.out.toStdString();
    EXPECT_FALSE(again.out.contains("Model decomposed over")) << again.out.toStdString();

    // A dataset changed since its state was saved: the state is left alone on every process and
    // process 0 builds the model afresh.
    QByteArray changed = readFile(settled);
    changed.append("<!-- changed -->\n");
    ASSERT_TRUE(writeFile(settled, changed));
    const Outcome rebuilt = runOnProcesses(2, {"-in", settled, "-procs", "1"});
    ASSERT_TRUE(rebuilt.finished);
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.out.toStdString() << rebuilt.err.toStdString();
    EXPECT_EQ(rebuilt.out.count("is not used: The data file"), 1) << rebuilt.out.toStdString();
    EXPECT_EQ(rebuilt.out.count("--- Model decomposed over 2 MPI processes."), 1) << rebuilt.out.toStdString();
}

// Whatever fails, and on whichever process, every process ends with the same status and none
// is left waiting; the error is printed once.
TEST_F(ConsoleSlowTest, AFailureUnderMpiEndsEveryProcessWithItsStatus) {
    const QByteArray refused = refusedCube();
    const struct {
        const char* name;
        QByteArray dataset;
        QStringList extra;
        int status;
        const char* text;
    } cases[] = {
        {"the build on process 0 is refused", refused, {}, 1, "*** Unreasonable seam resolution"},
        {"a lattice change is not applied",
         smallCubeWithBatch(batchStep(1, "first", "0.0001") +
                            batchStep(2, "second", "0.0001", "<item name=\"reset pressure\" type=\"bool\">yes</item>")),
         {}, 1, "*** Batch step 2 'second' does not run"},
        {"a post-processing file is not written by process 0",
         smallCubeWithBatch(batchStep(1, "only", "0.0001", "<item name=\"output histories\" type=\"bool\">yes</item>")),
         {}, 5, "*** The post-processing files of batch step 1 'only' were not all written:"},
        {"the results dataset cannot be written", pumpingCube("1e-5"), {"cube_results.xml"}, 5,
         "*** Failed writing dataset. Error:"},
        {"a division that does not fill the job", smallCube(), {}, 2,
         "*** -doms 3 1 1 divides the model into 3 boxes, but the job has 2 MPI processes."},
        // The product wraps round to exactly 2 in 64 bits.
        {"a division whose product overflows", smallCube(), {}, 2,
         "*** -doms 1997448962 1119412321 33 divides the model into more boxes than a number can hold, but the job "
         "has 2 MPI processes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        const QString file = dataset(c.dataset);
        for (const QString& folderInTheWay : c.extra) ASSERT_TRUE(QDir(folder.path()).mkdir(folderInTheWay));
        // A refused division is the one its message names.
        const QStringList doms = QString(c.text).startsWith("*** -doms")
                                     ? QString(c.text).section(QLatin1Char(' '), 2, 4).split(QLatin1Char(' '))
                                     : QStringList{"2", "1", "1"};
        const Outcome o = runOnProcesses(2, QStringList{"-in", file, "-procs", "1", "-doms"} + doms, 60000);
        ASSERT_TRUE(o.finished) << "a process was left waiting";
        EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
        EXPECT_EQ(o.err.count(c.text), 1) << o.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("cube_results.sav")));
        EXPECT_TRUE(filesInFolder().filter("mpiAdaptiveRes").isEmpty());
    }
}

// Over MPI processes too, a results dataset is restored on every process and then refused
// with status 6, printed once, nothing written.
TEST_F(ConsoleSlowTest, AResultsDatasetUnderMpiEndsEveryProcessWithStatusSix) {
    const QString file = dataset(pumpingCube("1e-4"));
    ASSERT_EQ(runConsole({"-in", file, "-procs", "1"}).status, 0);
    const QStringList before = filesInFolder();
    const Outcome o = runOnProcesses(2, {"-in", path("cube_results.xml"), "-procs", "1"}, 60000);
    ASSERT_TRUE(o.finished) << "a process was left waiting";
    EXPECT_EQ(o.status, 6) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(o.err.count("is the model state of a results file"), 1) << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("Simulation completed")) << o.out.toStdString();
    EXPECT_EQ(filesInFolder(), before);
}

// Starts the program on dataset on two MPI processes with one thread each, leaving the test
// to wait for it.
void startOnTwoProcesses(QProcess& process, const QString& dataset) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FRAXO_MPIEXEC),
                  {"--oversubscribe", "-np", "2", QStringLiteral(FRAXO_CONS_PROGRAM), "-in", dataset, "-procs", "1"});
}

// An interrupt sent to mpirun reaches every process; they agree on it at a step and stop
// together, write nothing and end (mpirun reports its own status for a job it was told to stop).
TEST_F(ConsoleSlowTest, AnInterruptUnderMpiStopsEveryProcessAndWritesNothing) {
    // The radial example pumped for a hundred times its 0.01 s, far more than the test waits
    // for: the example itself may end in less time than the wait below takes.
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    const QByteArray finish = "<item name=\"finish time\">0.01</item>";
    ASSERT_EQ(bytes.count(finish), 1);
    bytes.replace(finish, "<item name=\"finish time\">1</item>");
    const QString file = dataset(bytes, "radial.xml");
    QProcess process;
    startOnTwoProcesses(process, file);
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    while (!out.contains("Started Simulation") && process.waitForReadyRead(120000)) out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Started Simulation")) << out.toStdString();
    // Let the processes take their boxes and start cycling.
    QThread::msleep(2000);
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    const bool finished = process.waitForFinished(60000);
    if (!finished) process.kill();
    ASSERT_TRUE(finished) << "a process was left waiting";
    out += process.readAllStandardOutput();
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_EQ(out.count("--- Interrupted: no results were written."), 1) << out.toStdString();
    EXPECT_FALSE(out.contains("Simulation completed")) << out.toStdString();
    EXPECT_EQ(filesInFolder(), QStringList{"radial.xml"});
}

// The processes an MPI launcher started, read from the kernel's list of its children.
std::vector<pid_t> childrenOf(qint64 launcher) {
    const QString text = QString::fromLatin1(
        readFile(QStringLiteral("/proc/%1/task/%1/children").arg(launcher))).trimmed();
    std::vector<pid_t> pids;
    for (const QString& pid : text.split(' ', Qt::SkipEmptyParts)) pids.push_back(static_cast<pid_t>(pid.toInt()));
    return pids;
}

// The groups of a resolution page with one finer region of the radial example's block: a box
// of 0.6 m at 10 cm spacing.
QByteArray finerRegion() {
    return "<group name=\"resolution domain\" prototype=\"yes\">"
           "<item name=\"resolution name\" type=\"string\">none</item></group>"
           "<group name=\"resolution domain\"><item name=\"origin east\">-0.8</item>"
           "<item name=\"origin north\">0.5</item><item name=\"origin up\">-0.8</item>"
           "<item name=\"thickness\">0.6</item><item name=\"length\">0.6</item>"
           "<item name=\"width\">0.6</item><item name=\"shape\" type=\"string\">Rectangular</item>"
           "<item name=\"seam type\" type=\"int\">1</item><item name=\"local resolution (cm)\">10</item>"
           "<item name=\"resolution name\" type=\"string\">Fine</item></group>";
}

// The radial example on distance springs with a finer region of its own spacing: its springs
// are made for the whole model, so under mpirun process 0 builds the model and hands it out.
QByteArray radialWithFinerRegionOfDistanceSprings() {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    const QByteArray voronoi = "<item name=\"use voronoi\" type=\"bool\">yes</item>";
    const QByteArray page = "<page name=\"resolution specification page\">\n      <properties/>";
    EXPECT_TRUE(bytes.contains(voronoi) && bytes.contains(page));
    bytes.replace(voronoi, "<item name=\"use voronoi\" type=\"bool\">no</item>");
    bytes.replace(page, "<page name=\"resolution specification page\"><properties>" + finerRegion() + "</properties>");
    return bytes;
}

// Process 0 hands the model it built out through a temporary dataset and model state.  Two
// signals back to back end each process at once, while the files exist: the processes still
// remove them, as they would when the launcher follows its SIGTERM with SIGKILL.
TEST_F(ConsoleSlowTest, ProcessesEndedWhileTheModelIsHandedOutLeaveNoTemporaryFiles) {
    const QString file = dataset(radialWithFinerRegionOfDistanceSprings(), "radial.xml");
    QProcess process;
    startOnTwoProcesses(process, file);
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    QStringList temporary;
    while (temporary.isEmpty() && clock.elapsed() < 120000 && process.state() == QProcess::Running) {
        temporary = filesInFolder().filter("mpiAdaptiveRes");
        if (temporary.isEmpty()) QThread::usleep(200);
    }
    ASSERT_FALSE(temporary.isEmpty()) << "the hand-over's files were never seen";
    const std::vector<pid_t> ranks = childrenOf(process.processId());
    ASSERT_EQ(ranks.size(), 2u);
    for (pid_t pid : ranks) {
        ::kill(pid, SIGINT);
        ::kill(pid, SIGTERM);
    }
    const bool finished = process.waitForFinished(60000);
    if (!finished) process.kill();
    ASSERT_TRUE(finished) << "a process was left waiting";
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_EQ(filesInFolder().filter("mpiAdaptiveRes").join(' ').toStdString(), "")
        << "seen while the model was handed out: " << temporary.join(' ').toStdString();
}

// ---- Verified end-to-end run ----

// The radial example run to its end: the fracture grows from the rim of the starter flaw in
// the flaw's plane, its elements stay connected to the cluster, and its radius follows the
// toughness-dominated solution of a penny-shaped hydraulic fracture,
//     R(t) = 0.8546 (E' Q t / K')^(2/5),  E' = E / (1 - nu^2),  K' = (32 / pi)^(1/2) K_Ic.
// The lattice resolves the crack front to one spring (the 15 cm resolution h), and a broken
// spring stands at its midpoint, half a spring behind the crack tip it opens: the front is
// taken as the farthest microcrack plus h / 2 and must lie within h of R(t) at every
// breakage time.  Before the first break the 0.3 m starter flaw, not the solution, sets the
// radius, so only breakage times are compared.
TEST_F(ConsoleSlowTest, RadialExampleGrowsAPennyShapedFractureAtTheAnalyticalRate) {
    const QString file = path("radial.xml");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), file));
    const Outcome o = runConsole({"-in", file, "-procs", "2", "-hist", "100"}, QString(), 600000);
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.status, 0) << o.err.toStdString();

    const QStringList listings = QDir(path("post_process")).entryList({"radial_*_mc.csv"}, QDir::Files);
    ASSERT_EQ(listings.size(), 1);
    const QStringList lines = QString::fromUtf8(readFile(path("post_process/") + listings.front()))
                                  .split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 11) << "at least ten microcracks";

    // The dataset: injection at (-1.5, 0, -1.5), flaw plane x = -1.5 (normal to sigma3).
    constexpr double kCentreX = -1.5, kCentreY = 0.0, kCentreZ = -1.5;
    constexpr double kResolution = 0.15, kFlawRadius = 0.3;
    constexpr double kE = 2.0e10, kNu = 0.25, kToughness = 1.0e6, kRate = 0.005;
    const double ePrime = kE / (1.0 - kNu * kNu);
    const double kPrime = std::sqrt(32.0 / M_PI) * kToughness;
    const auto pennyRadius = [&](double t) { return 0.8546 * std::pow(ePrime * kRate * t / kPrime, 0.4); };

    struct Crack {
        double time;
        double radius;
    };
    std::vector<Crack> cracks;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(',');
        ASSERT_GE(f.size(), 17) << lines[i].toStdString();
        const double x = f[0].toDouble(), y = f[1].toDouble(), z = f[2].toDouble();
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_LT(std::abs(x - kCentreX), kResolution) << "off the plane normal to sigma3";
        EXPECT_EQ(f[15].trimmed(), "Yes") << "not connected to the injection";
        EXPECT_EQ(f[16].trimmed(), "Vertical-Stage 1-1-1");
        const double r = std::hypot(y - kCentreY, z - kCentreZ);
        EXPECT_GT(r, kFlawRadius - kResolution) << "inside the starter flaw";
        cracks.push_back({f[14].toDouble(), r});
    }
    std::sort(cracks.begin(), cracks.end(), [](const Crack& a, const Crack& b) { return a.time < b.time; });
    double front = 0.0;
    for (const Crack& c : cracks) {
        front = std::max(front, c.radius);
        const double modelled = front + kResolution / 2.0;
        EXPECT_NEAR(modelled, pennyRadius(c.time), kResolution) << "t = " << c.time;
    }
    const double end = cracks.back().time;
    std::printf("radial example: %zu microcracks, front %.3f m at t = %.4f s, penny-shaped solution %.3f m\n",
                cracks.size(), front + kResolution / 2.0, end, pennyRadius(end));
}

// The radial example with matrix flow and acoustic emission on, listing the matrix and the
// events at its end.  The fluid that leaks from the fracture into the rock sets pressures that
// differ across springs, and those springs list a flow from their higher to their lower end;
// every event row has the header's ten fields, and the broken-spring events carry the energy
// their neighbours released or took up, rated as the magnitude (2/3) log10(E / 100) - 3.2.
TEST_F(ConsoleSlowTest, RadialExampleWithMatrixFlowAndEventsListsFlowsAndEventEnergies) {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    const QByteArray fluid = "<item name=\"fluid flow option\" type=\"bool\">yes</item>";
    const QByteArray cracks = "<item name=\"output microcracks\" type=\"bool\">yes</item>";
    ASSERT_TRUE(bytes.contains(fluid) && bytes.contains(cracks));
    bytes.replace(fluid, fluid + "<item name=\"matrix flow option\" type=\"bool\">yes</item>"
                                 "<item name=\"acoustic emission active\" type=\"bool\">yes</item>");
    bytes.replace(cracks, cracks + "<item name=\"output microseismicity events\" type=\"bool\">yes</item>"
                                   "<item name=\"output matrix\" type=\"bool\">yes</item>");
    const QString file = dataset(bytes, "radial.xml");
    const Outcome o = runConsole({"-in", file, "-procs", "2", "-hist", "100"}, QString(), 600000);
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const QDir processed(path("post_process"));

    // The matrix: the mean pressure at a node is that of its springs (the dataset has no
    // gravity).
    const QStringList matrixFiles = processed.entryList({"radial_*_matrix.csv"}, QDir::Files);
    ASSERT_EQ(matrixFiles.size(), 1);
    const QStringList rows = linesOf(processed.filePath(matrixFiles.front())).filter(QRegularExpression("\\S"));
    ASSERT_EQ(rows.value(0), "x(m), y(m), z(m), End1, End2, Pressure(Pa), Temperature(C), Flow Rate(m3/s)");
    struct Row {
        int end1, end2;
        double pressure, flow;
    };
    std::vector<Row> springs;
    std::map<int, std::pair<double, int>> nodes;  // pressure sum and count
    double highest = 0.0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList f = rows[i].split(", ");
        ASSERT_EQ(f.size(), 8) << rows[i].toStdString();
        const Row r{f[3].toInt(), f[4].toInt(), f[5].toDouble(), f[7].toDouble()};
        springs.push_back(r);
        for (int n : {r.end1, r.end2}) {
            nodes[n].first += r.pressure;
            ++nodes[n].second;
        }
        highest = std::max(highest, r.pressure);
    }
    ASSERT_GT(highest, 0.0) << "no fluid reached the rock";
    const auto mean = [&](int n) { return nodes[n].first / nodes[n].second; };
    int across = 0;
    for (const Row& r : springs) {
        // The listing's pressures are those the run ended with: the matrix step after the node
        // means the flows were taken from, and the fracture fluid's pressure in the springs
        // that carry a fluid element.  Only clear differences are compared.
        const double drop = mean(r.end1) - mean(r.end2);
        if (std::abs(drop) < 0.05 * highest) continue;
        ++across;
        EXPECT_GT(r.flow * drop, 0.0) << "spring " << r.end1 << "-" << r.end2 << " across " << drop << " Pa";
    }
    EXPECT_GT(across, 100);

    // The events.
    const QStringList eventFiles = processed.entryList({"radial_*_mseis.csv"}, QDir::Files);
    ASSERT_EQ(eventFiles.size(), 1);
    const QStringList events = linesOf(processed.filePath(eventFiles.front())).filter(QRegularExpression("\\S"));
    ASSERT_EQ(events.value(0), "X, Y, Z, Layer, Time, Type, Moment, Energy, Magnitude, Labels");
    int breaks = 0, rated = 0;
    for (qsizetype i = 1; i < events.size(); ++i) {
        const QStringList f = events[i].split(QRegularExpression(",(?=(?:[^\"]*\"[^\"]*\")*[^\"]*$)"));
        ASSERT_EQ(f.size(), 10) << events[i].toStdString();
        if (f[5] != "Broken spring") continue;
        ++breaks;
        const double energy = f[7].toDouble();
        const double magnitude = f[8].toDouble();
        EXPECT_NE(energy, 0.0) << events[i].toStdString();
        if (energy > 0.0) {
            ++rated;
            EXPECT_NEAR(magnitude, 2.0 / 3.0 * std::log10(0.01 * energy) - 3.2, 1e-4) << events[i].toStdString();
        } else {
            EXPECT_EQ(magnitude, -10.0) << events[i].toStdString();
        }
    }
    EXPECT_GE(breaks, 10);
    EXPECT_GT(rated, 0) << "no event released energy";
}

// The shipped radial example on two MPI processes (the box divided automatically) against the
// run in one process: process 0 builds the model, both step their halves with the ghost
// exchanges, and the fracture is the same.  The dataset asks for the microcrack listing
// (gathered from both processes) and records no cluster history, whose files of maxima a
// distributed run then only warns about.  The listing has a row per broken spring in the
// order of the springs: the same springs at the same places broke at the same times, so the
// fracture reaches the same radius and opens as wide: the listing is the one-process listing
// byte for byte.
TEST_F(ConsoleSlowTest, RadialExampleOnTwoMpiProcessesBreaksTheSpringsOfTheOneProcessRun) {
    const QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    ASSERT_TRUE(bytes.contains("<item name=\"output microcracks\" type=\"bool\">yes</item>"));

    struct Crack {
        double x, y, z, aperture, time;
        QString text; // layer, counter, connected and cluster
    };
    const auto cracks = [](const QString& folder, const Outcome& o, QByteArray& listing) {
        std::vector<Crack> rows;
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        const QStringList names = QDir(folder + "/post_process").entryList({"radial_*_mc.csv"}, QDir::Files);
        EXPECT_EQ(names.size(), 1) << names.join(' ').toStdString();
        if (names.size() != 1) return rows;
        listing = readFile(folder + "/post_process/" + names.front());
        const QStringList lines = QString::fromUtf8(listing).split('\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(',');
            EXPECT_EQ(f.size(), 17) << lines[i].toStdString();
            if (f.size() != 17) continue;
            rows.push_back({f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[11].toDouble(), f[14].toDouble(),
                            QStringList{f[3], f[7], f[15], f[16]}.join(',')});
        }
        return rows;
    };
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("radial.xml"), bytes));
    ASSERT_TRUE(writeFile(path("radial.xml"), bytes));
    const auto [one, two, oneSeconds, twoSeconds] =
        runAloneAndOnTwoProcesses(alone.filePath("radial.xml"), path("radial.xml"), 600000);
    EXPECT_EQ(two.out.count("--- Model decomposed over 2 MPI processes."), 1) << two.out.toStdString();
    EXPECT_TRUE((two.out + two.err).contains("You must add a history record(s) on 'History' tab."))
        << two.out.toStdString() << two.err.toStdString();
    QByteArray listingOne, listingTwo;
    const std::vector<Crack> a = cracks(alone.path(), one, listingOne);
    const std::vector<Crack> b = cracks(folder.path(), two, listingTwo);
    EXPECT_EQ(listingTwo.left(listingTwo.indexOf('\n')), listingOne.left(listingOne.indexOf('\n')));
    ASSERT_GE(a.size(), 10u) << "the fracture grew";
    ASSERT_EQ(b.size(), a.size()) << "the same number of springs broke";
    const auto close = [](double u, double v) { return std::abs(u - v) <= 2e-6 * std::max(std::abs(u), std::abs(v)) + 1e-12; };
    double radiusOne = 0.0, radiusTwo = 0.0, apertureOne = 0.0, apertureTwo = 0.0;
    int moved = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        if (!close(a[i].x, b[i].x) || !close(a[i].y, b[i].y) || !close(a[i].z, b[i].z) || !close(a[i].time, b[i].time))
            ++moved;
        EXPECT_EQ(b[i].text, a[i].text);
        // The fracture's radius about the injection point (-1.5, 0, -1.5) in the flaw's plane.
        radiusOne = std::max(radiusOne, std::hypot(a[i].y, a[i].z + 1.5));
        radiusTwo = std::max(radiusTwo, std::hypot(b[i].y, b[i].z + 1.5));
        apertureOne += a[i].aperture;
        apertureTwo += b[i].aperture;
    }
    EXPECT_EQ(moved, 0) << "springs at places or times of their own, or in another order";
    EXPECT_TRUE(close(radiusTwo, radiusOne)) << radiusTwo << " against " << radiusOne;
    EXPECT_GT(apertureOne, 0.0);
    EXPECT_NEAR(apertureTwo, apertureOne, 1e-5 * apertureOne);
    EXPECT_TRUE(listingTwo == listingOne) << "the listings differ";
    std::printf("radial example: %zu broken springs, fracture radius %.4f m, apertures summing to %.6g m on 1 "
                "process (%.1f s wall time); %zu, %.4f m, %.6g m on 2 MPI processes (%.1f s)\n",
                a.size(), radiusOne, apertureOne, oneSeconds, b.size(), radiusTwo, apertureTwo, twoSeconds);
}

// Pumping with the sub-lattice in use: the pumped cluster breaks springs around its starter
// flaw, the fluid joints of the cluster ask for the sub-lattice zones around them, those
// zones switch on and step with the lattice, and the run ends with finite, small displacements
// of the sub-lattice nodes and the springs it made counted.
TEST_F(ConsoleSlowTest, PumpedClusterSwitchesSubLatticeZonesOnAndStepsThem) {
    const QString file = path("pumping.xml");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"), file));
    QElapsedTimer clock;
    clock.start();
    const Outcome o = runConsole({"-in", file, "-procs", "2", "-hist", "100"}, QString(), 120000);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.status, 0) << o.err.toStdString();

    const QRegularExpressionMatch report =
        QRegularExpression(R"(Sub-lattice: (\d+) of (\d+) zones switched on, (\d+) springs made, largest node )"
                           R"(displacement (\S+) m\.)")
            .match(o.out);
    ASSERT_TRUE(report.hasMatch()) << o.out.toStdString();
    const int active = report.captured(1).toInt();
    const int zones = report.captured(2).toInt();
    const int springs = report.captured(3).toInt();
    bool isNumber = false;
    const double largest = report.captured(4).toDouble(&isNumber);
    // The dataset's sub-lattice extent is one zone at its resolution.
    EXPECT_GE(active, 1) << "the cluster's fluid joints switched zones on";
    EXPECT_LE(active, zones);
    EXPECT_GT(springs, 0);
    ASSERT_TRUE(isNumber && std::isfinite(largest)) << report.captured(4).toStdString();
    // Pumping for 2 ms opens the flaw by well under a millimetre.
    EXPECT_LT(largest, 1e-3);

    const QRegularExpressionMatch completed =
        QRegularExpression(R"(Simulation completed: \S+ s simulated in (\d+) steps\.)").match(o.out);
    ASSERT_TRUE(completed.hasMatch()) << o.out.toStdString();
    const QStringList listings = QDir(path("post_process")).entryList({"pumping_*_mc.csv"}, QDir::Files);
    ASSERT_EQ(listings.size(), 1);
    const qsizetype microcracks = QString::fromUtf8(readFile(path("post_process/") + listings.front()))
                                      .split('\n', Qt::SkipEmptyParts)
                                      .size() -
                                  1;
    EXPECT_GE(microcracks, 1) << "the pumping broke springs";
    std::printf("sub-lattice pumping: %d of %d zones on, %d sub-lattice springs, %lld microcracks, %s steps, "
                "largest sub-lattice displacement %.3g m, %.1f s wall time\n",
                active, zones, springs, static_cast<long long>(microcracks), qPrintable(completed.captured(1)),
                largest, seconds);
}

// The stage example, shortened to 0.15 ms of pumping, with a fracture-area history of its first
// cluster, so that the area tallies of all three clusters are saved with the model state.  Runs
// of the program with the given thread counts, each in a folder of its own, must write the same
// results dataset and the same model-state file byte for byte: nothing that differs from
// process to process (the seed of Qt's hashes, the addresses of the clusters) or with the
// thread count (the order in which the threads add crack areas, leak-off and flow totals) may
// reach them.
void expectTheSameStageFiles(const QTemporaryDir& dir, const QStringList& threadCounts) {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"));
    const QByteArray noHistories = "<page name=\"histories\">\n      <properties/>";
    ASSERT_TRUE(bytes.contains(noHistories));
    bytes.replace(noHistories, "<page name=\"histories\"><properties><group name=\"history\" prototype=\"yes\"/>"
                               "<group name=\"history 1\"><item name=\"name\" type=\"string\">area</item>"
                               "<item name=\"type\" type=\"list\" table=\"history\">fracture area</item>"
                               "<item name=\"cluster index\" type=\"string\">1-1-1</item>"
                               "<item name=\"stage name\" type=\"string\">Stage 1</item></group></properties>");
    for (const auto& [from, to] : {std::pair{"time\">0.002<", "time\">0.00005<"}, std::pair{"time\">0.012<", "time\">0.0001<"},
                                   std::pair{"time\">0.015<", "time\">0.00015<"}}) {
        ASSERT_TRUE(bytes.contains(from)) << from;
        bytes.replace(from, to);
    }
    for (qsizetype i = 0; i < threadCounts.size(); ++i) {
        const QString folder = QStringLiteral("run%1").arg(i);
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        const QString dataset = dir.filePath(folder + "/stage.xml");
        ASSERT_TRUE(writeFile(dataset, bytes));
        const Outcome o = runConsole({"-in", dataset, "-procs", threadCounts[i], "-hist", "100"});
        ASSERT_TRUE(o.finished);
        ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    }
    const QByteArray xml = readFile(dir.filePath("run0/stage_results.xml"));
    const QByteArray sav = readFile(dir.filePath("run0/stage_results.sav"));
    ASSERT_GT(sav.size(), 1000);
    for (qsizetype i = 1; i < threadCounts.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("run %1 with %2 thread(s)").arg(i).arg(threadCounts[i]).toStdString());
        const QString folder = dir.filePath(QStringLiteral("run%1/").arg(i));
        EXPECT_TRUE(readFile(folder + "stage_results.xml") == xml) << "the results datasets differ";
        const QByteArray other = readFile(folder + "stage_results.sav");
        ASSERT_EQ(other.size(), sav.size());
        const auto differ = std::mismatch(sav.begin(), sav.end(), other.begin());
        EXPECT_EQ(differ.first, sav.end()) << "the states differ first at byte " << (differ.first - sav.begin());
    }
}

TEST_F(ConsoleSlowTest, TwoRunsOfOneDatasetSaveTheSameFiles) { expectTheSameStageFiles(folder, {"1", "1"}); }

// The fluid joints and pipes of springs that break while the threads visit them are made after
// the visit in spring order, so their ids, and the saved state, do not follow thread arrival.
TEST_F(ConsoleSlowTest, RunsWithOneAndFourThreadsSaveTheSameFiles) {
    expectTheSameStageFiles(folder, {"1", "4"});
}

// The sub-lattice example on two MPI processes (the box divided across y, so that the face
// runs through the sub-lattice zone and the crack) against the run in one
// process.  Springs at the face are computed on both sides while the sub-lattice springs near
// them break on one side only, and cracks near the face are made on one side only: both must
// leave the two processes agreeing.  The sub-lattice report of the distributed run speaks for
// the whole model:
// the same zones switched on and the same springs made, each counted once over the
// processes.  The fluid-element listing (gathered from both processes, 6 digits) holds the
// joints of the flaw and of every broken spring at the same places with the same volumes, so
// the same springs broke, and the largest sub-lattice displacement is the one-process run's as
// printed: the fluid the processes share out is summed exactly.  The copy of the dataset lists
// fluid elements in place of microcracks and records the cluster's histories, which the result
// files of a distributed run need.
TEST_F(ConsoleSlowTest, SubLatticeExampleOnTwoMpiProcessesMatchesTheOneProcessRun) {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"));
    const QByteArray microcracks = "<item name=\"output microcracks\" type=\"bool\">yes</item>";
    const QByteArray noHistories = "<page name=\"histories\">\n      <properties/>";
    ASSERT_TRUE(bytes.contains(microcracks) && bytes.contains(noHistories));
    bytes.replace(microcracks, "<item name=\"output fluid elements\" type=\"bool\">yes</item>"
                               "<item name=\"output fluid elements file name\" type=\"string\">fe.csv</item>");
    QByteArray histories = "<page name=\"histories\"><properties><group name=\"history\" prototype=\"yes\"/>";
    int number = 0;
    for (const char* type : {"cluster pressure", "cluster flow rate", "fracture area"})
        histories += "<group name=\"history " + QByteArray::number(++number) + "\"><item name=\"name\" "
                     "type=\"string\">cluster</item><item name=\"type\" type=\"list\" table=\"history\">" +
                     QByteArray(type) + "</item><item name=\"cluster index\" type=\"string\">1-1-1</item>"
                     "<item name=\"stage name\" type=\"string\">Stage 1</item></group>";
    bytes.replace(noHistories, histories + "</properties>");

    struct Report {
        int active = -1, zones = -1, springs = -1;
        double largest = -1.0;
    };
    const auto reportOf = [](const Outcome& o) {
        Report r;
        const QRegularExpressionMatch m =
            QRegularExpression(R"(Sub-lattice: (\d+) of (\d+) zones switched on, (\d+) springs made, largest node )"
                               R"(displacement (\S+) m\.)")
                .match(o.out);
        EXPECT_TRUE(m.hasMatch()) << o.out.toStdString();
        if (m.hasMatch()) r = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toDouble()};
        return r;
    };
    struct Element {
        double x, y, z, volume;
        bool broken;
    };
    const auto elements = [](const QString& folder, const Outcome& o) {
        std::vector<Element> rows;
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        const QStringList lines =
            QString::fromUtf8(readFile(folder + "/post_process/fe.csv")).split('\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(", ");
            EXPECT_EQ(f.size(), 20) << lines[i].toStdString();
            if (f.size() == 20)
                rows.push_back(
                    {f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[16].toDouble(), f[6] == "\"MC\""});
        }
        std::sort(rows.begin(), rows.end(),
                  [](const Element& a, const Element& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
        return rows;
    };
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("pumping.xml"), bytes));
    ASSERT_TRUE(writeFile(path("pumping.xml"), bytes));
    const auto [one, two, oneSeconds, twoSeconds] =
        runAloneAndOnTwoProcesses(alone.filePath("pumping.xml"), path("pumping.xml"), 300000, {"-doms", "1", "2", "1"});
    EXPECT_EQ(two.out.count("--- Model decomposed over 2 MPI processes."), 1) << two.out.toStdString();
    EXPECT_EQ(two.out.count("--- Building the model on 2 MPI processes, each its own box of it."), 1)
        << two.out.toStdString();

    const Report a = reportOf(one);
    const Report b = reportOf(two);
    ASSERT_GE(a.active, 1) << "the cluster switched zones on";
    EXPECT_EQ(b.active, a.active);
    EXPECT_EQ(b.zones, a.zones);
    ASSERT_GT(a.springs, 0);
    EXPECT_EQ(b.springs, a.springs) << "every sub-lattice spring counted once over the processes";
    ASSERT_GT(a.largest, 0.0);
    EXPECT_EQ(b.largest, a.largest);

    const std::vector<Element> x = elements(alone.path(), one);
    const std::vector<Element> y = elements(folder.path(), two);
    const auto brokenOf = [](const std::vector<Element>& rows) {
        return std::count_if(rows.begin(), rows.end(), [](const Element& e) { return e.broken; });
    };
    ASSERT_GE(brokenOf(x), 1) << "the pumping broke springs";
    EXPECT_EQ(brokenOf(y), brokenOf(x)) << "the same number of springs broke";
    ASSERT_EQ(y.size(), x.size()) << "the same number of fluid joints";
    const auto close = [](double u, double v) { return std::abs(u - v) <= 2e-6 * std::max(std::abs(u), std::abs(v)) + 1e-12; };
    int moved = 0;
    double volumeOne = 0.0, volumeTwo = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!close(x[i].x, y[i].x) || !close(x[i].y, y[i].y) || !close(x[i].z, y[i].z) || x[i].broken != y[i].broken ||
            !close(x[i].volume, y[i].volume))
            ++moved;
        volumeOne += x[i].volume;
        volumeTwo += y[i].volume;
    }
    EXPECT_EQ(moved, 0) << "joints at places of their own, of another kind or with other volumes";
    std::printf("sub-lattice example: %d zones on, %d sub-lattice springs, %lld broken springs, %.6g m3 in %zu "
                "joints, largest displacement %.4g m on 1 process (%.1f s); %d, %d, %lld, %.6g m3, %.4g m on 2 MPI "
                "processes (%.1f s)\n",
                a.active, a.springs, static_cast<long long>(brokenOf(x)), volumeOne, x.size(), a.largest, oneSeconds,
                b.active, b.springs, static_cast<long long>(brokenOf(y)), volumeTwo, b.largest, twoSeconds);
}

// The stage example to its end alone and on 2 and 6 MPI processes: the distributed runs write
// the one-process run's results dataset and microcrack listing byte for byte.  On 2 processes
// the box face crosses the clusters' fractures along the well, so every cluster's pressure is
// summed from the joints of both processes and new cracks are piped to joints filed in the
// grid of a box; on 6 (3 x 2 x 1 boxes) a face runs through the middle cluster's fracture
// across the well, where new cracks are piped to joints that the other side held without
// keeping them up to date until then.
TEST_F(ConsoleSlowTest, StageExampleOnSeveralMpiProcessesWritesTheFilesOfTheOneProcessRun) {
    const QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"));
    ASSERT_TRUE(bytes.contains("<item name=\"output microcracks\" type=\"bool\">yes</item>"));
    struct Files {
        QByteArray results, listing;
        QString listingName;
    };
    const auto filesOf = [](const QString& folder, const Outcome& o) {
        Files files;
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        files.results = readFile(folder + "/stage_results.xml");
        const QStringList names = QDir(folder + "/post_process").entryList({"stage_*_mc.csv"}, QDir::Files);
        EXPECT_EQ(names.size(), 1) << names.join(' ').toStdString();
        if (names.size() == 1) {
            files.listingName = names.front();
            files.listing = readFile(folder + "/post_process/" + names.front());
        }
        return files;
    };
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("stage.xml"), bytes));
    const Files one = filesOf(alone.path(), runConsole({"-in", alone.filePath("stage.xml"), "-procs", "1", "-hist", "100"},
                                                       QString(), 600000));
    ASSERT_GT(one.results.size(), 0);
    ASSERT_GE(one.listing.count('\n'), 30) << "the three fractures grew";
    for (const int processes : {2, 6}) {
        SCOPED_TRACE(processes);
        QTemporaryDir shared;
        ASSERT_TRUE(writeFile(shared.filePath("stage.xml"), bytes));
        const Outcome o =
            runOnProcesses(processes, {"-in", shared.filePath("stage.xml"), "-procs", "1", "-hist", "100"}, 600000);
        EXPECT_EQ(o.out.count(QStringLiteral("--- Model decomposed over %1 MPI processes.").arg(processes)), 1)
            << o.out.toStdString();
        const Files many = filesOf(shared.path(), o);
        EXPECT_EQ(many.listingName, one.listingName) << "the run ends at the same time";
        EXPECT_TRUE(many.listing == one.listing) << "the microcrack listings differ";
        EXPECT_TRUE(many.results == one.results) << "the results datasets differ";
    }
}

// ---- A model built on every process ----

// Tests that run the program under mpirun on two to four processes: run in the MPI tier.
class ConsoleMpiTest : public ConsoleTest {};

// mpirun hands its processes a terminal of their own, also when its output goes to a log file:
// under it the progress is plain lines, with no escape codes, and process 0 alone writes them.
TEST_F(ConsoleMpiTest, UnderMpirunProgressIsPlainLinesAlsoOnATerminal) {
    const QString file = dataset(pumpingCube("1e-3"));
    int status = -1;
    const QByteArray shown =
        runOnTerminal({"--oversubscribe", "-np", "2", FRAXO_CONS_PROGRAM, "-in", file, "-procs", "1"}, status,
                      FRAXO_MPIEXEC);
    EXPECT_EQ(status, 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains("--- Simulation completed:")) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\x1b')) << shown.toStdString();
    // The terminal ends each line with a carriage return and a line feed.
    EXPECT_EQ(plainProgress(QString::fromUtf8(shown).remove('\r'), "Cycling...").size(), 10) << shown.toStdString();
}

// The radial example with page's empty page filled with content.
QByteArray radialWithPage(QByteArray bytes, const char* page, const QByteArray& content) {
    const QRegularExpression empty(QStringLiteral("<page name=\"%1\">\\s*<properties/>\\s*</page>").arg(page));
    QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(empty)) << page;
    text.replace(empty, QStringLiteral("<page name=\"%1\"><properties>%2</properties></page>")
                            .arg(page, QString::fromUtf8(content)));
    return text.toUtf8();
}

// A dataset with one item's text replaced; the item must be there.
QByteArray withItem(QByteArray bytes, const char* name, const char* from, const char* to) {
    const QByteArray item = QByteArray("<item name=\"") + name + "\">";
    const QByteArray before = item + from + "</item>";
    EXPECT_TRUE(bytes.contains(before)) << name;
    return bytes.replace(before, item + to + "</item>");
}

// The group of a seam page: a 0.3 m granite seam across the radial example's block below the
// injection point, at a spacing of its own (10 cm).
QByteArray seamOfItsOwnSpacing() {
    return "<group name=\"Seam\" prototype=\"yes\"/><group name=\"Seam\">"
           "<item name=\"origin east\">-1.5</item><item name=\"origin north\">0</item>"
           "<item name=\"origin up\">-2.3</item>"
           "<item name=\"material\" type=\"list\" table=\"rock\">Granite</item>"
           "<item name=\"thickness\">0.3</item><item name=\"seam type\" type=\"int\">0</item>"
           "<item name=\"uses default resolution\" type=\"bool\">no</item>"
           "<item name=\"seam resolution (cm)\">10</item></group>";
}

// Writes bytes as file into dir and runs it on one process with one thread, its histories
// sampled every 100 steps.
Outcome runAlone(const QTemporaryDir& dir, const QString& file, const QByteArray& bytes) {
    EXPECT_TRUE(writeFile(dir.filePath(file), bytes));
    return runConsole({"-in", dir.filePath(file), "-procs", "1", "-hist", "100"});
}

// The results dataset and the microcrack listing of a run in folder.
struct RunFiles {
    QByteArray results, listing;
    QString listingName;
};

RunFiles runFilesOf(const QString& folder, const char* name) {
    RunFiles files;
    files.results = readFile(folder + "/" + name + "_results.xml");
    const QStringList listings = QDir(folder + "/post_process").entryList({QString(name) + "_*_mc.csv"}, QDir::Files);
    if (listings.size() == 1) {
        files.listingName = listings.front();
        files.listing = readFile(folder + "/post_process/" + listings.front());
    }
    return files;
}

// Every process builds and sets up its own box of the model (the three examples: starter
// flaws, clusters, the fluid network and a sub-lattice; in the last model also a seam and a
// finer region of their own spacing, discs placed at random with random apertures, polygon
// fractures, heat conduction, and the loose nodes left by them removed), and the run on 2, 3
// and 4 processes writes the results dataset and the microcrack listing of the run in one
// process, byte for byte.  No process hands the model out.
TEST_F(ConsoleMpiTest, AModelBuiltOnEveryProcessRunsAsInOneProcess) {
    QByteArray layered = radialExample();
    layered.replace("<item name=\"delete initial loose nodes\" type=\"bool\">no</item>",
                    "<item name=\"delete initial loose nodes\" type=\"bool\">yes</item>");
    layered = radialWithPage(layered, "seams", seamOfItsOwnSpacing());
    layered = radialWithPage(layered, "resolution specification page", finerRegion());
    // Discs at random places, dips, sizes and apertures until they cover an area ratio, and two
    // polygon fractures across the model.
    const QByteArray page = "<page name=\"jointsets\">\n      <properties>\n";
    ASSERT_TRUE(layered.contains(page));
    layered.replace(page, page + "<group name=\"Joint Set\"><item name=\"label\" type=\"string\">Discs</item>"
                                 "<item name=\"description\" type=\"list\" table=\"joint condition\">Weak= (0.10)</item>"
                                 "<item name=\"number\" type=\"int\">3</item>"
                                 "<item name=\"dip angle\"><item name=\"std deviation\">5</item>"
                                 "<item name=\"distribution\" type=\"list\" table=\"distribution\">Gauss</item>45</item>"
                                 "<item name=\"dip direction\"><item name=\"std deviation\">20</item>"
                                 "<item name=\"distribution\" type=\"list\" table=\"distribution\">Uniform</item>30</item>"
                                 "<item name=\"spacing\">0.8</item><item name=\"optional\">"
                                 "<item name=\"area ratio\"><item name=\"std deviation\">0.05</item>"
                                 "<item name=\"distribution\" type=\"list\" table=\"distribution\">Gauss</item>0.3</item>"
                                 "<item name=\"radius\"><item name=\"std deviation\">0.05</item>"
                                 "<item name=\"distribution\" type=\"list\" table=\"distribution\">Gauss</item>0.25</item>"
                                 "</item><item name=\"reference point east\">-1.5</item>"
                                 "<item name=\"reference point north\">0.3</item>"
                                 "<item name=\"reference point up\">-1.5</item>"
                                 "<item name=\"aperture\"><item name=\"std deviation\">0.00002</item>"
                                 "<item name=\"distribution\" type=\"list\" table=\"distribution\">Log-Normal</item>"
                                 "0.0001</item></group>");
    const auto fracture = [](int k, const char* corners) {
        QByteArray vertices;
        int n = 0;
        for (const QByteArray& corner : QByteArray(corners).split(';'))
            vertices += "<item name=\"vertex " + QByteArray::number(++n) + "\" type=\"vector\">" + corner + "</item>";
        return "<group name=\"fracture " + QByteArray::number(k) + "\"><group name=\"vertexes\">" + vertices +
               "</group><group name=\"properties\"><item name=\"aperture\">0.0001</item>"
               "<item name=\"normal stiffiness\">40</item><item name=\"shear stiffiness\">15</item></group></group>";
    };
    layered = radialWithPage(layered, "rectangular joint sets",
                             "<group name=\"rectangular joint set\">"
                             "<item name=\"description\" type=\"list\" table=\"joint condition\">Weak= (0.10)</item>"
                             "<item name=\"uses global coordinate\" type=\"bool\">no</item><group name=\"fractures\">" +
                                 fracture(1, "-2.2,-1,-2.6;-2.2,1,-2.6;-2.2,1,-0.4;-2.2,-1,-0.4") +
                                 fracture(2, "-2.8,-1.2,-1.0;-0.4,-1.2,-1.8;-0.4,1.2,-1.8;-2.8,1.2,-1.0") +
                                 "</group></group>");
    const QByteArray solution = "<page name=\"Solution\">\n      <properties>\n";
    ASSERT_TRUE(layered.contains(solution));
    layered.replace(solution, solution + "<item name=\"thermal active\" type=\"bool\">yes</item>");
    const struct {
        const char* name;
        QByteArray bytes;
    } models[] = {{"radial", radialExample()},
                  {"stage", readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"))},
                  {"pumping", readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"))},
                  {"layered", layered}};
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        const QString file = QString(model.name) + ".xml";
        QTemporaryDir alone;
        const Outcome o1 = runAlone(alone, file, model.bytes);
        ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
        const RunFiles one = runFilesOf(alone.path(), model.name);
        ASSERT_GT(one.results.size(), 0);
        ASSERT_GE(one.listing.count('\n'), 4) << "springs broke";
        if (QByteArray(model.name) == "layered") {
            ASSERT_TRUE(o1.out.contains(QRegularExpression("--- \\d+ nodes were deleted"))) << o1.out.toStdString();
        }
        for (const int processes : {2, 3, 4}) {
            SCOPED_TRACE(processes);
            QTemporaryDir shared;
            ASSERT_TRUE(writeFile(shared.filePath(file), model.bytes));
            const Outcome o = runOnProcesses(processes, {"-in", shared.filePath(file), "-procs", "1", "-hist", "100"});
            ASSERT_TRUE(o.finished);
            ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
            EXPECT_EQ(o.out.count(QStringLiteral("--- Building the model on %1 MPI processes, each its own box of it.")
                                      .arg(processes)),
                      1)
                << o.out.toStdString();
            EXPECT_FALSE(o.out.contains("handed out")) << o.out.toStdString();
            EXPECT_FALSE(o.out.contains("Handing the model out")) << o.out.toStdString();
            // The loose nodes are reported for the whole model, as one process reports them.
            const QRegularExpression removal("--- \\d+ (nodes|springs) were deleted[^\n]*");
            QStringList oneLines, manyLines;
            for (auto m = removal.globalMatch(o1.out); m.hasNext();) oneLines << m.next().captured();
            for (auto m = removal.globalMatch(o.out); m.hasNext();) manyLines << m.next().captured();
            EXPECT_EQ(manyLines, oneLines);
            const RunFiles many = runFilesOf(shared.path(), model.name);
            EXPECT_EQ(many.listingName, one.listingName) << "the run ends at the same time";
            EXPECT_TRUE(many.listing == one.listing) << "the microcrack listings differ";
            EXPECT_TRUE(many.results == one.results) << "the results datasets differ";
            EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files, QDir::Name),
                      QDir(alone.path()).entryList(QDir::Files, QDir::Name));
        }
    }
}

// The sub-lattice example saved halfway by a batch step, pumped on from that state alone and
// restored on 2 and 4 processes, each into its box with the lattice nodes the sub-lattice's
// margin takes in: the runs write the one-process microcrack listing byte for byte, and its
// results dataset but for the wall-clock start and end of the run.
TEST_F(ConsoleMpiTest, ASubLatticeModelRestoredOnEveryProcessWritesTheFilesOfTheOneProcessRun) {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"));
    const QRegularExpression noBatch(QStringLiteral("<page name=\"batch simulation\">\\s*<properties/>\\s*</page>"));
    QString text = QString::fromUtf8(bytes);
    ASSERT_TRUE(text.contains(noBatch));
    text.replace(noBatch, QStringLiteral("<page name=\"batch simulation\"><properties>"
                                         "<item name=\"saved files base name\" type=\"string\">pumping</item>"
                                         "<group name=\"batch\" prototype=\"yes\"/>") +
                              QString::fromUtf8(batchStep(1, "half", "0.001",
                                                          "<item name=\"fluid flag\" type=\"bool\">yes</item>"
                                                          "<item name=\"save state\" type=\"bool\">yes</item>"
                                                          "<item name=\"output microcracks\" type=\"bool\">yes</item>")) +
                              QStringLiteral("</properties></page>"));
    bytes = text.toUtf8();
    const Outcome made = runConsole({"-in", dataset(bytes, "pumping.xml"), "-procs", "1", "-hist", "100"});
    ASSERT_EQ(made.status, 0) << made.out.toStdString() << made.err.toStdString();
    const QStringList halfway = QDir(folder.path()).entryList({"pumping_half_*_0.xml"}, QDir::Files);
    ASSERT_EQ(halfway.size(), 1) << filesInFolder().join(' ').toStdString();
    const QString step = halfway.front();
    const QString state = QString(step).replace(".xml", ".sav");

    struct Files {
        QByteArray results, listing;
        QString listingName;
    };
    const auto pumpedOn = [&](int processes, const QTemporaryDir& dir) {
        Files files;
        EXPECT_TRUE(QFile::copy(folder.filePath(step), dir.filePath(step)));
        EXPECT_TRUE(QFile::copy(folder.filePath(state), dir.filePath(state)));
        const QStringList arguments{"-in", dir.filePath(step), "-procs", "1", "-hist", "100"};
        const Outcome o = processes == 1 ? runConsole(arguments) : runOnProcesses(processes, arguments);
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        EXPECT_EQ(o.out.count("--- Model state restored from '" + dir.filePath(state) + "'"), 1) << o.out.toStdString();
        // The wall-clock times of the run are its own.
        const QRegularExpression clock(QStringLiteral("<item name=\"(start|end) time\" type=\"string\">[^<]*</item>"));
        files.results = QString::fromUtf8(readFile(dir.filePath(QString(step).replace(".xml", "_results.xml"))))
                            .replace(clock, QStringLiteral("<item name=\"\\1 time\"/>"))
                            .toUtf8();
        const QStringList listings = QDir(dir.filePath("post_process")).entryList({"pumping_half_*_mc.csv"}, QDir::Files);
        EXPECT_EQ(listings.size(), 1) << listings.join(' ').toStdString();
        if (listings.size() == 1) {
            files.listingName = listings.front();
            files.listing = readFile(dir.filePath("post_process/" + listings.front()));
        }
        return files;
    };
    QTemporaryDir alone;
    const Files one = pumpedOn(1, alone);
    ASSERT_GT(one.results.size(), 0);
    ASSERT_GE(one.listing.count('\n'), 4) << "springs broke";
    for (const int processes : {2, 4}) {
        SCOPED_TRACE(processes);
        QTemporaryDir shared;
        const Files many = pumpedOn(processes, shared);
        EXPECT_EQ(many.listingName, one.listingName) << "the run ends at the same time";
        EXPECT_TRUE(many.listing == one.listing) << "the microcrack listings differ";
        EXPECT_TRUE(many.results == one.results) << "the results datasets differ";
    }
}

// A model whose seam and finer region get distance springs of their own cannot yet be set up
// by every process from its own part: process 0 builds it and hands it out, says why, and the
// run is still that of one process, its results dataset too (the seam's own resolution domain
// has no name, which a data file read back would give it).
TEST_F(ConsoleMpiTest, AModelThatCannotBeBuiltOnEveryProcessIsBuiltOnProcessZeroAndHandedOut) {
    const QByteArray bytes =
        radialWithPage(radialWithFinerRegionOfDistanceSprings(), "seams", seamOfItsOwnSpacing());
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("radial.xml"), bytes));
    const Outcome o1 = runConsole({"-in", alone.filePath("radial.xml"), "-procs", "1", "-hist", "100"});
    ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
    const QString file = dataset(bytes, "radial.xml");
    const Outcome o = runOnProcesses(2, {"-in", file, "-procs", "1", "-hist", "100"});
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(o.out.count("--- The model is built on MPI process 0 and handed out: the springs of its seams and finer "
                          "regions are made for the whole model without Voronoi connectivity."),
              1)
        << o.out.toStdString();
    EXPECT_EQ(o.out.count("--- Model decomposed over 2 MPI processes."), 1) << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("each its own box")) << o.out.toStdString();
    const RunFiles one = runFilesOf(alone.path(), "radial");
    const RunFiles two = runFilesOf(folder.path(), "radial");
    ASSERT_GT(one.results.size(), 0);
    ASSERT_TRUE(itemTexts(one.results, "resolution name").contains(QString())) << "the seam's domain has no name";
    EXPECT_TRUE(two.listing == one.listing) << "the microcrack listings differ";
    EXPECT_TRUE(two.results == one.results) << "the results datasets differ";
    EXPECT_EQ(itemTexts(two.results, "resolution name"), itemTexts(one.results, "resolution name"));
    EXPECT_TRUE(filesInFolder().filter("mpiAdaptiveRes").isEmpty());
}

// The cluster check of a model every process builds for its own box counts each cluster's
// fluid joints over the whole model: a cluster too small for a meaningful pressure is reported
// as one process reports it, and no other, whichever process holds it (five processes, and
// three along x, used to report the clusters outside process 0's box with none).
TEST_F(ConsoleMpiTest, TheClusterCheckOfAModelBuiltOnEveryProcessCountsTheWholeModel) {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"));
    // The second cluster made too small for three joints inside, and the pumping cut short.
    const qsizetype second = bytes.indexOf("<group name=\"cluster 2\">");
    const QByteArray radius = "<item name=\"radius\">0.25</item>";
    const qsizetype at = bytes.indexOf(radius, second);
    ASSERT_TRUE(second > 0 && at > second);
    bytes.replace(at, radius.size(), "<item name=\"radius\">0.12</item>");
    for (const auto& [from, to] : {std::pair{"<item name=\"finish time\">0.012</item>",
                                             "<item name=\"finish time\">0.003</item>"},
                                   std::pair{"<item name=\"start time\">0.012</item>",
                                             "<item name=\"start time\">0.003</item>"},
                                   std::pair{"<item name=\"finish time\">0.015</item>",
                                             "<item name=\"finish time\">0.0035</item>"}}) {
        ASSERT_EQ(bytes.count(from), 1) << from;
        bytes.replace(from, to);
    }
    const QRegularExpression check("\\+\\+\\+ (Invalid number of fluid nodes|The following cluster|Cluster )[^\n]*");
    const auto checkLines = [&check](const QString& out) {
        QStringList lines;
        for (auto m = check.globalMatch(out); m.hasNext();) lines << m.next().captured();
        return lines;
    };
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("stage.xml"), bytes));
    const Outcome o1 = runConsole({"-in", alone.filePath("stage.xml"), "-procs", "1", "-hist", "100"});
    ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
    const QStringList oneLines = checkLines(o1.out);
    ASSERT_EQ(oneLines.filter("Cluster ").size(), 1) << o1.out.toStdString();
    ASSERT_TRUE(oneLines.filter("Cluster ").front().endsWith("has 2 internal fluid node(s).")) << o1.out.toStdString();
    const QByteArray oneResults = readFile(alone.filePath("stage_results.xml"));
    ASSERT_GT(oneResults.size(), 0);
    for (const QStringList& division : {QStringList{}, QStringList{"-doms", "3", "1", "1"}}) {
        const int processes = division.isEmpty() ? 5 : 3;
        SCOPED_TRACE(processes);
        QTemporaryDir shared;
        ASSERT_TRUE(writeFile(shared.filePath("stage.xml"), bytes));
        const Outcome o = runOnProcesses(
            processes, QStringList{"-in", shared.filePath("stage.xml"), "-procs", "1", "-hist", "100"} + division);
        ASSERT_TRUE(o.finished);
        ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        ASSERT_TRUE(o.out.contains("each its own box of it")) << o.out.toStdString();
        EXPECT_EQ(checkLines(o.out), oneLines) << o.out.toStdString();
        EXPECT_TRUE(readFile(shared.filePath("stage_results.xml")) == oneResults) << "the results datasets differ";
    }
}

// The small cube without fluid, run to the end of its pumping schedule, with a block of rock
// at 5 cm spacing in one corner, under a tension of its own far past its strength.  In the
// first step every spring of the block and every spring from it to the coarse nodes around it
// breaks; a coarse node that loses many of its facets to the block's small cells carries on
// with much stiffer springs and needs a shorter step.  The block's rock is so heavy that those
// coarse nodes set the model's step, which the breaks therefore lower.  With atLowCorner the
// corner lies in the box of process 0, away from the ghosts of the others, on 2, 3 and 4
// processes; else it is the far corner, in the boxes of the last processes.
QByteArray cubeWithBreakingCorner(bool atLowCorner = true) {
    QByteArray bytes = pumpingCube("0.0015");
    const QByteArray rocks = "<table name=\"rock\">";
    EXPECT_TRUE(bytes.contains(rocks));
    bytes.replace(rocks, rocks + "<group name=\"Heavy\"><item name=\"density\">75000</item>"
                                 "<item name=\"youngs modulus\">1.0E+10</item><item name=\"poissons ratio\">0.25</item>"
                                 "<item name=\"UCS\">200</item><item name=\"tensile strength\">1.0E+5</item>"
                                 "<item name=\"fracture toughness\">1.0E+9</item></group>");
    QByteArray tension;
    for (const char* sigma : {"Sigma1\"><item name=\"dip angle\">90</item><item name=\"dip direction\">0</item>",
                              "Sigma2\"><item name=\"dip angle\">0</item><item name=\"dip direction\">0</item>",
                              "Sigma3\"><item name=\"dip angle\">0</item><item name=\"dip direction\">90</item>"})
        tension += QByteArray("<group name=\"") + sigma + "<item name=\"magnitude\">-50</item></group>";
    const QByteArray corner =
        "<page name=\"seams\"><properties><group name=\"Seam\" prototype=\"yes\"/><group name=\"Seam\">"
        "<item name=\"origin east\">" + QByteArray(atLowCorner ? "-4.65" : "-0.85") +
        "</item><item name=\"origin north\">" + QByteArray(atLowCorner ? "-2.15" : "1.65") +
        "</item><item name=\"origin up\">" + QByteArray(atLowCorner ? "-4.65" : "-0.85") +
        "</item><item name=\"material\" type=\"list\" table=\"rock\">Heavy</item>"
        "<item name=\"seam type\" type=\"int\">1</item><item name=\"length\">0.5</item><item name=\"width\">0.5</item>"
        "<item name=\"thickness\">0.5</item><item name=\"uses default resolution\" type=\"bool\">no</item>"
        "<item name=\"seam resolution (cm)\">5</item><item name=\"stress active\" type=\"bool\">yes</item>" +
        tension + "</group></properties></page>";
    bytes.replace("<page name=\"Solution\">", corner + "<page name=\"Solution\">");
    // Every spring over its strength breaks: no latency, and no node keeps a number of springs.
    const QByteArray criterion = "<item name=\"loose node criterion\">4</item>";
    EXPECT_TRUE(bytes.contains(criterion));
    bytes.replace(criterion, "<item name=\"loose node criterion\">0</item>"
                             "<item name=\"spring failure latency radius multiplier\">0</item>");
    return bytes;
}

// The end of each cycling call the run printed (its simulated time and step count).
QStringList cyclingEnds(const QString& out) {
    QStringList ends;
    const QRegularExpression end(QStringLiteral("Cycling time = \\S+\\s+Step Count = \\d+"));
    for (auto m = end.globalMatch(out); m.hasNext();) ends << m.next().captured();
    return ends;
}

// The processes (by rank) whose lines on the standard output under mpirun --tag-output
// contain text.
std::set<int> ranksPrinting(const QString& out, const QString& text) {
    std::set<int> ranks;
    const QRegularExpression tagged(QStringLiteral("^\\[\\d+,(\\d+)\\]<stdout>:(.*)$"),
                                    QRegularExpression::MultilineOption);
    for (auto m = tagged.globalMatch(out); m.hasNext();) {
        const QRegularExpressionMatch line = m.next();
        if (line.captured(2).contains(text)) ranks.insert(line.captured(1).toInt());
    }
    return ranks;
}

// The lines of out (under mpirun --tag-output, without their tags) that contain text.
QStringList linesWith(const QString& out, const QString& text) {
    QStringList lines;
    const QRegularExpression tag(QStringLiteral("^\\[\\d+,\\d+\\]<stdout>:"));
    for (QString line : out.split(QLatin1Char('\n')))
        if (line.contains(text)) lines << line.remove(tag);
    return lines;
}

// Breaks that lower the time step on one process only: every process takes the lowered step
// at once, so the run on 2, 3 and 4 processes takes the steps of the run in one process, ends
// with it and writes its results dataset and model state byte for byte, and no process waits
// for another that has left the loop.  Process 0 alone tells of the lowered step, in the
// lines one process writes, also where the breaks are another process's.
TEST_F(ConsoleMpiTest, BreaksThatShortenTheStepOnOneProcessShortenItOnEveryProcess) {
  for (const bool atLowCorner : {true, false}) {
    SCOPED_TRACE(atLowCorner ? "the breaks in the box of process 0" : "the breaks in the box of the last process");
    const QByteArray bytes = cubeWithBreakingCorner(atLowCorner);
    const QString lowered = QStringLiteral(" Reduced tdelIntrinsic from ");
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("cube.xml"), bytes));
    const Outcome o1 = runConsole({"-in", alone.filePath("cube.xml"), "-procs", "1"});
    ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
    ASSERT_TRUE(o1.out.contains(lowered)) << "the breaks must lower the step: " << o1.out.toStdString();
    const QStringList ends = cyclingEnds(o1.out);
    ASSERT_FALSE(ends.isEmpty()) << o1.out.toStdString();
    const QByteArray results = readFile(alone.filePath("cube_results.xml"));
    const QByteArray state = stateOf(alone.filePath("cube_results.sav"));
    ASSERT_GT(results.size(), 0);
    ASSERT_GT(state.size(), 0);
    for (const int processes : {2, 3, 4}) {
        SCOPED_TRACE(processes);
        QTemporaryDir shared;
        ASSERT_TRUE(writeFile(shared.filePath("cube.xml"), bytes));
        const Outcome o = runOnProcesses(processes, {"-in", shared.filePath("cube.xml"), "-procs", "1"}, 90000,
                                         {"--tag-output"});
        ASSERT_TRUE(o.finished) << "the processes did not end: " << o.err.toStdString();
        ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        EXPECT_EQ(ranksPrinting(o.out, lowered), std::set<int>{0}) << "process 0 alone tells";
        EXPECT_EQ(linesWith(o.out, lowered).join('\n').toStdString(),
                  linesWith(o1.out, lowered).join('\n').toStdString());
        EXPECT_EQ(cyclingEnds(o.out), ends) << "the same simulated time after the same number of steps";
        EXPECT_TRUE(readFile(shared.filePath("cube_results.xml")) == results) << "the results datasets differ";
        EXPECT_TRUE(stateOf(shared.filePath("cube_results.sav")) == state) << "the model states differ";
        EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files, QDir::Name),
                  QDir(alone.path()).entryList(QDir::Files, QDir::Name));
    }
  }
}

// The small calibration test of a 1 m granite block in the press (the top face the platen)
// with a batch page holding steps.
QByteArray pressWithBatch(const QByteArray& steps) {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_CONS_TEST_DATA "/uniaxialpress.xml"));
    const QByteArray page = "<page name=\"batch simulation\"><properties>"
                            "<item name=\"saved files base name\" type=\"string\">press</item>"
                            "<group name=\"batch\" prototype=\"yes\"/>" +
                            steps + "</properties></page>";
    EXPECT_TRUE(bytes.contains("</model>"));
    return bytes.replace("</model>", page + "</model>");
}

// A calibration test is built on process 0 and handed out.  The model state that a step saves
// on four processes holds the platen nodes of every process, as the state of one process holds
// them all: it is that state byte for byte, and one process restores it and presses on as from
// its own state.
TEST_F(ConsoleMpiTest, ADecomposedCalibrationStateHoldsEveryPlatenNode) {
    const QByteArray bytes =
        pressWithBatch(batchStep(1, "load", "0.002", "<item name=\"save state\" type=\"bool\">yes</item>"));
    QTemporaryDir alone;
    ASSERT_TRUE(writeFile(alone.filePath("press.xml"), bytes));
    const Outcome o1 = runConsole({"-in", alone.filePath("press.xml"), "-procs", "1"});
    ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
    const QString file = dataset(bytes, "press.xml");
    const Outcome o4 = runOnProcesses(4, {"-in", file, "-procs", "1"});
    ASSERT_TRUE(o4.finished);
    ASSERT_EQ(o4.status, 0) << o4.out.toStdString() << o4.err.toStdString();
    ASSERT_TRUE(o4.out.contains("--- The model is built on MPI process 0 and handed out: a calibration test"))
        << o4.out.toStdString();
    const QStringList saved = QDir(folder.path()).entryList({"press_load_*_0.sav"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1) << filesInFolder().join(' ').toStdString();
    ASSERT_EQ(QDir(alone.path()).entryList({"press_load_*_0.sav"}, QDir::Files), saved);
    const QByteArray state = stateOf(folder.filePath(saved.front()));
    ASSERT_GT(state.size(), 1000);
    EXPECT_TRUE(state == stateOf(alone.filePath(saved.front()))) << "the state differs from the one-process state";

    // Each saved step restored on one process and pressed on: the same results.
    const QString step = QString(saved.front()).replace(".sav", ".xml");
    const Outcome again1 = runConsole({"-in", alone.filePath(step), "-procs", "1"});
    const Outcome again4 = runConsole({"-in", folder.filePath(step), "-procs", "1"});
    for (const Outcome* o : {&again1, &again4}) {
        ASSERT_EQ(o->status, 0) << o->out.toStdString() << o->err.toStdString();
        EXPECT_TRUE(o->out.contains("--- Model state restored from")) << o->out.toStdString();
    }
    const QString results = QString(step).replace(".xml", "_results.sav");
    ASSERT_GT(stateOf(alone.filePath(results)).size(), 1000);
    EXPECT_TRUE(stateOf(folder.filePath(results)) == stateOf(alone.filePath(results)))
        << "the restored state pressed on differently";
}

// A history request of the histories page: the group "history <number>" of the given type
// with the further items.
QByteArray historyRequest(int number, const char* type, const QByteArray& items = {}) {
    return "<group name=\"history " + QByteArray::number(number) + "\"><item name=\"name\" type=\"string\">" + type +
           "</item><item name=\"type\" type=\"list\" table=\"history\">" + type + "</item>" + items + "</group>";
}

QByteArray textItem(const char* name, const char* text) {
    return QByteArray("<item name=\"") + name + "\" type=\"string\">" + text + "</item>";
}

// Every listing of the post-processing run, as the items of a page or a batch step; the
// cluster listings, which are made of cluster histories, only with clusters.
QByteArray everyListing(bool clusters = true) {
    QByteArray listings;
    for (const char* output : {"output microcracks", "output microseismicity events",
                               "output joint normal displacement", "output histories", "output matrix",
                               "output fluid elements"})
        listings += QByteArray("<item name=\"") + output + "\" type=\"bool\">yes</item>";
    if (clusters)
        for (const char* output : {"output cluster fracture area", "output stage fracture area",
                                   "output cluster pressure", "output cluster injection rate"})
            listings += QByteArray("<item name=\"") + output + "\" type=\"bool\">yes</item>";
    return listings + textItem("output fluid elements file name", "fe.csv");
}

// The stage example with Carter leak-off, pumped harder: a ramp to 50 l/s over 1 ms, 50 l/s
// until plateauEnd, then shut in until shutInEnd.
QByteArray stagePumpedHard(const char* plateauEnd, const char* shutInEnd) {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"));
    const struct {
        QByteArray from, to;
    } changes[] = {
        {"<item name=\"finish time\">0.002</item>\n              <item name=\"initial injection rate\">0</item>\n"
         "              <item name=\"final injection rate\">0.018</item>",
         "<item name=\"finish time\">0.001</item><item name=\"initial injection rate\">0</item>"
         "<item name=\"final injection rate\">0.05</item>"},
        {"<item name=\"start time\">0.002</item>\n              <item name=\"finish time\">0.012</item>\n"
         "              <item name=\"initial injection rate\">0.018</item>\n"
         "              <item name=\"final injection rate\">0.018</item>",
         QByteArray("<item name=\"start time\">0.001</item><item name=\"finish time\">") + plateauEnd +
             "</item><item name=\"initial injection rate\">0.05</item><item name=\"final injection rate\">0.05</item>"},
        {"<item name=\"start time\">0.012</item>\n              <item name=\"finish time\">0.015</item>",
         QByteArray("<item name=\"start time\">") + plateauEnd + "</item><item name=\"finish time\">" + shutInEnd +
             "</item>"},
        {"<item name=\"bulk modulus\">2.2E+9</item>",
         "<item name=\"bulk modulus\">2.2E+9</item><item name=\"carter leak-off coefficient\">1e-4</item>"},
        {"<page name=\"Solution\">\n      <properties>",
         "<page name=\"Solution\">\n      <properties><item name=\"carter leak-off option\" type=\"bool\">yes</item>"},
    };
    for (const auto& [from, to] : changes) {
        EXPECT_EQ(bytes.count(from), 1) << from.toStdString();
        bytes.replace(from, to);
    }
    return bytes;
}

// The stage example pumped harder for a third of its time (a ramp to 50 l/s over 1 ms, 3 ms at
// 50 l/s, 1 ms shut in; Carter leak-off on), so that its three fractures grow at once, with a
// history of every kind the processes keep shares of (the network's totals, the sheared
// volume, the crack count, the stimulated areas of both modes, the fracture area of the first
// two clusters with and without the pre-existing joints, the clusters' and the stage's
// leak-off and volumes) beside cluster values (the pressure drops that the stage logic sets)
// and point values, and every listing of the post-processing run.
QByteArray stageWithEveryHistoryAndListing() {
    QByteArray bytes = stagePumpedHard("0.004", "0.005");
    QByteArray histories = "<group name=\"history\" prototype=\"yes\"/>";
    int n = 0;
    for (const char* type : {"total inflow", "total outflow", "total volume", "sheared volume", "cracks"})
        histories += historyRequest(++n, type);
    for (const char* type : {"stimulated area tension", "stimulated area shear", "stimulated area return"})
        for (const char* mode : {"0", "2"})
            histories +=
                historyRequest(++n, type, QByteArray("<item name=\"stimulated area type\">") + mode + "</item>");
    for (const char* cluster : {"1-1-1", "1-1-2"}) {
        const QByteArray key = textItem("cluster index", cluster) + textItem("stage name", "Stage 1");
        for (const char* type : {"cluster pressure", "cluster pressure drop", "cluster flow rate", "cluster volume",
                                 "cluster volume change", "cluster total carter leak-off", "fracture area"})
            histories += historyRequest(++n, type, key);
        histories += historyRequest(++n, "fracture area",
                                    key + "<item name=\"include pre-existing joints\" type=\"bool\">yes</item>");
    }
    for (const char* type : {"stage unbalanced volume", "stage volume change", "stage relative unbalanced volume",
                             "stage total carter leak-off", "stage volume", "stage injected volume"})
        histories +=
            historyRequest(++n, type, textItem("cluster index", "1-1-1") + textItem("stage name", "Lateral-Stage 1"));
    const auto at = [](const char* east, const char* north, const char* up) {
        return QByteArray("<item name=\"reference point east\">") + east +
               "</item><item name=\"reference point north\">" + north + "</item><item name=\"reference point up\">" +
               up + "</item>";
    };
    histories += historyRequest(++n, "fluid pressure", at("-3", "0", "-1.5"));
    histories += historyRequest(++n, "x-velocity", at("-3", "0.5", "-1"));
    bytes = radialWithPage(bytes, "histories", histories);
    QByteArray listings;
    for (const char* output : {"output microcracks", "output cluster fracture area", "output cluster pressure",
                               "output cluster injection rate", "output microseismicity events",
                               "output joint normal displacement", "output histories", "output matrix",
                               "output fluid elements"})
        listings += QByteArray("<item name=\"") + output + "\" type=\"bool\">yes</item>";
    listings += textItem("output fluid elements file name", "fe.csv");
    const QByteArray microcracksOnly = "<item name=\"output microcracks\" type=\"bool\">yes</item>";
    EXPECT_TRUE(bytes.contains(microcracksOnly));
    return bytes.replace(microcracksOnly, listings);
}

// The calibration press of a 1 m granite block, its platen moving down at 2 m/s for 4 ms (a
// borehole's injection row without flow gives the run's length), with its force, its crack
// count and every listing but those of its clusters on, though the model has no fluid network.
QByteArray pressWithEveryListing() {
    QByteArray bytes = readFile(QStringLiteral(FRAXO_CONS_TEST_DATA "/uniaxialpress.xml"));
    bytes = withItem(bytes, "calibration velocity", "-0.05", "-2");
    const QByteArray pages =
        "<page name=\"jointsets\"><properties/></page><page name=\"parametric study setup\"><properties/></page>"
        "<page name=\"parametric study run\"><properties/></page><page name=\"batch simulation\"><properties/></page>"
        "<page name=\"proppant page\"><properties><item name=\"particle density\">2650</item></properties></page>"
        "<page name=\"boreholes\"><properties><group name=\"borehole\" prototype=\"yes\"/><group name=\"borehole\">"
        "<item name=\"radius\">0.02</item><item name=\"name\" type=\"string\">Centre</item>"
        "<group name=\"segments\"><group name=\"segment\" prototype=\"yes\"/><group name=\"segment 1\">"
        "<item name=\"start east\">-0.5</item><item name=\"start north\">0</item><item name=\"start up\">-0.45</item>"
        "<item name=\"end east\">-0.5</item><item name=\"end north\">0</item><item name=\"end up\">-0.55</item>"
        "<item name=\"type\" type=\"int\">1</item><item name=\"open-hole top radius\">0.02</item>"
        "<item name=\"open-hole bottom radius\">0.02</item>"
        "<item name=\"tunnel stage name\" type=\"string\">Stage 1</item></group></group>"
        "<group name=\"injection rates\"><group name=\"rate 1\"><item name=\"start time\">0</item>"
        "<item name=\"finish time\">0.004</item><item name=\"initial injection rate\">0</item>"
        "<item name=\"final injection rate\">0</item>"
        "<item name=\"Fluid Type\" type=\"list\" table=\"fluid\">Water</item>"
        "<item name=\"stage name\" type=\"string\">Stage 1</item></group></group></group></properties></page>"
        "<page name=\"parametric study output\"><properties>" +
        everyListing(false) + "</properties></page>";
    EXPECT_TRUE(bytes.contains("</model>"));
    return bytes.replace("</model>", pages + "</model>");
}

// Every file a run wrote into folder and its post_process folder, by its path there, but the
// dataset and the model-state file: a distributed run's state lists its fluid network, the
// springs of its clusters and its latency list in another order (see docs/console.md).
std::map<QString, QByteArray> writtenFiles(const QString& folder, const QString& dataset) {
    std::map<QString, QByteArray> files;
    for (const QString& sub : {QString(), QStringLiteral("post_process/")})
        for (const QString& name : QDir(folder + "/" + sub).entryList(QDir::Files, QDir::Name))
            if (name != dataset && !name.endsWith(QLatin1String(".sav")))
                files[sub + name] = readFile(folder + "/" + sub + name);
    return files;
}

// The fields of a line of a CSV listing: split at the commas outside double quotes.
QStringList csvFields(const QString& line) {
    QStringList fields(QString{});
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted)
            fields << QString();
        else
            fields.back() += c;
    }
    return fields;
}

// The largest value of the column of the history listing among files whose title contains
// title; 0 without one.
double largestHistoryValue(const std::map<QString, QByteArray>& files, const QString& title) {
    for (const auto& [name, bytes] : files) {
        if (!name.endsWith(QLatin1String("_history.csv"))) continue;
        const QStringList lines = QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
        const QStringList titles = csvFields(lines.value(0));
        double largest = 0.0;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (!titles[i].contains(title)) continue;
            for (qsizetype line = 1; line < lines.size(); ++line)
                largest = std::max(largest, csvFields(lines[line]).value(i).toDouble());
            return largest;
        }
    }
    return 0.0;
}

// Where two listings differ: each column that differs, at the first line where it does, with
// its two values there.
std::string firstDifference(const QByteArray& a, const QByteArray& b) {
    const QStringList x = QString::fromUtf8(a).split('\n'), y = QString::fromUtf8(b).split('\n');
    const QStringList titles = csvFields(x.value(0));
    std::map<qsizetype, QString> columns;
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        if (x.value(i) == y.value(i)) continue;
        const QStringList u = csvFields(x.value(i)), v = csvFields(y.value(i));
        for (qsizetype k = 0; k < std::max(u.size(), v.size()); ++k)
            if (u.value(k) != v.value(k) && columns.count(k) == 0)
                columns[k] = QStringLiteral("\n  column %1 (%2) at line %3: %4 against %5")
                                 .arg(k + 1)
                                 .arg(titles.value(k).left(100))
                                 .arg(i + 1)
                                 .arg(u.value(k), v.value(k));
    }
    QString text;
    for (const auto& [column, line] : columns) text += line;
    return text.isEmpty() ? std::string("nowhere") : text.toStdString();
}

// A calibration test has no fluid network.  With every listing asked for, the run lists its
// microcracks without fluid values (no aperture, no conductivity, no cluster), its matrix, its
// histories and events, says once that the listings of the fluid joints are not written,
// writes none of them and ends with status 0.
TEST_F(ConsoleTest, ADryModelListsItsMicrocracksAndSkipsTheListingsOfFluidJoints) {
    const QString file = dataset(pressWithEveryListing(), "press.xml");
    const Outcome o = runConsole({"-in", file, "-procs", "1"});
    EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(o.out.count("--- The model has no fluid network: its joint normal displacement and fluid element "
                          "listings are not written"),
              1)
        << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("Unable to find 'Fluid Joint Container'")) << o.out.toStdString();
    EXPECT_FALSE(o.err.contains("Unable to find 'Fluid Joint Container'")) << o.err.toStdString();
    const QStringList written = QDir(path("post_process")).entryList(QDir::Files, QDir::Name);
    for (const char* suffix : {"_mc.csv", "_matrix.csv", "_history.csv", "_mseis.csv"})
        EXPECT_EQ(written.filter(QLatin1String(suffix)).size(), 1) << suffix << ": " << written.join(' ').toStdString();
    EXPECT_TRUE(written.filter("JointNormDisp").isEmpty()) << written.join(' ').toStdString();
    EXPECT_FALSE(written.contains("fe.csv")) << written.join(' ').toStdString();
    const QStringList listings = written.filter("_mc.csv");
    ASSERT_EQ(listings.size(), 1);
    const QStringList rows = linesOf(path("post_process") + "/" + listings.front()).filter(QRegularExpression("\\S"));
    ASSERT_GT(rows.size(), 2) << "the press breaks springs";
    for (const QString& row : rows.mid(1)) {
        const QStringList fields = csvFields(row);
        ASSERT_EQ(fields.size(), 17) << row.toStdString();
        // Pressure, temperature, proppant, aperture, capped aperture, conductivity; the break
        // time is the crack's own.
        for (int i = 8; i <= 13; ++i) EXPECT_EQ(fields[i].trimmed(), "0") << i << ": " << row.toStdString();
        EXPECT_GT(fields[14].toDouble(), 0.0) << row.toStdString();
        EXPECT_EQ(fields[15].trimmed(), "No") << row.toStdString();
        EXPECT_EQ(fields[16].trimmed(), "None") << row.toStdString();
    }
}

// A distributed run counts every spring and node once in every summed history, so that on 1
// to 4 processes, with boxes of other shapes, the runs write the files of the one-process run
// byte for byte: the results dataset, the history listing and the cluster listings made of it
// (fracture areas, pressures, rates), the microcrack, matrix, acoustic-emission, fluid-element
// and joint-displacement listings (the last two in the order one process lists its joints).
// A distributed run also sums the largest values of its cluster histories up in files of
// their own, which one process does not write: those agree whatever the processes, and hold
// the one-process run's largest fracture areas.  Once every process added a crack across a box
// face to no cluster, added the stimulated areas and the sheared volume of the cracks they
// share once per process, and the calibration platen's reaction of the nodes others own; the
// stage's middle fracture grows on the face of 2 x 1 x 1 and 4 x 1 x 1 boxes, and the platen
// nodes of the press lie in several boxes.  The face of 1 x 1 x 2 boxes runs along the well
// through every fracture, whose cracks join their clusters across it: once a cluster's link
// reached a crack on the other side of the face a step later than on one process, so that its
// joints started to leak off later.  The press has no fluid network: its microcracks are
// listed without fluid values on every process count, and its fluid-joint listings skipped.
TEST_F(ConsoleMpiTest, DistributedRunsWriteEveryHistoryAndListingOfTheOneProcessRun) {
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<std::pair<int, QStringList>> layouts;
        std::vector<const char*> grown;  // histories the comparison stands on, which must have grown
    } models[] = {
        {"stage",
         stageWithEveryHistoryAndListing(),
         {{2, {"2", "1", "1"}}, {2, {"1", "1", "2"}}, {3, {"1", "1", "3"}}, {4, {"4", "1", "1"}}},
         {"Fracture Area for cluster Lateral-Stage 1-1-2", "Stimulated Area in Tension (Connected)",
          "Stimulated Area in Shear (Connected)", "Sheared volume", "Total volume", "Cracks",
          "Total carter leak-off for cluster Lateral-Stage 1-1-2", "Total carter leak-off for stage"}},
        {"press", pressWithEveryListing(), {{2, {"1", "1", "2"}}, {3, {"3", "1", "1"}}, {4, {"1", "2", "2"}}},
         {"Calibration Force", "Cracks"}},
    };
    const QStringList summaries = {"_fracArea.csv", "_peakPress.csv", "_peakInjRate.csv"};
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        const QString file = QString(model.name) + ".xml";
        QTemporaryDir alone;
        const Outcome o1 = runAlone(alone, file, model.bytes);
        ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
        const std::map<QString, QByteArray> one = writtenFiles(alone.path(), file);
        for (const char* grown : model.grown)
            EXPECT_GT(largestHistoryValue(one, QString::fromLatin1(grown)), 0.0) << grown;
        QStringList expectedNames;
        for (const auto& entry : one) expectedNames << entry.first;
        const bool stage = QByteArray(model.name) == "stage";
        if (stage) {
            EXPECT_EQ(one.size(), 10u) << expectedNames.join(' ').toStdString();
            for (const QString& summary : summaries) expectedNames << "post_process/" + QString(model.name) + summary;
            expectedNames.sort();
        }
        std::map<QString, QByteArray> firstSummaries;
        for (const auto& [processes, division] : model.layouts) {
            SCOPED_TRACE(QStringLiteral("%1 processes, -doms %2").arg(processes).arg(division.join(' ')).toStdString());
            QTemporaryDir shared;
            ASSERT_TRUE(writeFile(shared.filePath(file), model.bytes));
            const QStringList arguments = {"-in", shared.filePath(file), "-procs", "1", "-hist", "100", "-doms"};
            const Outcome o = runOnProcesses(processes, arguments + division, 300000);
            ASSERT_TRUE(o.finished);
            ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
            const std::map<QString, QByteArray> many = writtenFiles(shared.path(), file);
            QStringList names;
            for (const auto& entry : many) names << entry.first;
            EXPECT_EQ(names.join(' ').toStdString(), expectedNames.join(' ').toStdString());
            for (const auto& [name, bytes] : one) {
                const auto it = many.find(name);
                if (it != many.end()) {
                    EXPECT_TRUE(it->second == bytes)
                        << name.toStdString() << " differs in" << firstDifference(bytes, it->second);
                }
            }
            for (const auto& [name, bytes] : many) {
                if (one.count(name) != 0) continue;
                if (firstSummaries.count(name) == 0) firstSummaries[name] = bytes;
                EXPECT_TRUE(firstSummaries[name] == bytes)
                    << name.toStdString() << " differs in" << firstDifference(firstSummaries[name], bytes);
            }
        }
        if (!stage) continue;
        // The largest fracture area of the middle cluster, as the summary writes it (six
        // digits), is the one-process run's.
        const QStringList area =
            csvFields(QString::fromUtf8(firstSummaries["post_process/stage_fracArea.csv"]).split('\n').value(1));
        const double largest = largestHistoryValue(one, QStringLiteral("Fracture Area for cluster Lateral-Stage 1-1-2"));
        ASSERT_EQ(area.size(), 4);
        EXPECT_NEAR(area[2].toDouble(), largest, 5e-6 * largest);
    }
}

// ---- Every history and listing on boxes of every shape ----

// Runs on boxes of every shape: cut across the well between the clusters (3 x 1 x 1), along the
// well through every cluster (1 x 1 x 2), and so that two and three box faces meet on the well
// (1 x 2 x 2 and 2 x 2 x 2).  They start many processes and run with their own CTest entry.
class ConsoleMpiBoxesTest : public ConsoleTest {};

const std::vector<QStringList> kBoxShapes = {{"3", "1", "1"}, {"1", "1", "2"}, {"1", "2", "2"}, {"2", "2", "2"}};

int processesOf(const QStringList& division) {
    int processes = 1;
    for (const QString& count : division) processes *= count.toInt();
    return processes;
}

// The history types the dataset reader knows, by the names a data file gives them, apart from
// those of a place, a cluster and a stage (below).
const char* const kModelHistoryTypes[] = {
    "total inflow",         "total outflow",        "total volume",          "sheared volume",
    "Calibration force",    "cracks",               "average viscosity",     "fluid time step",
    "fluid sub-step count", "fluid cycle time",     "mechanical cycle time", "stimulated area tension",
    "stimulated area shear", "stimulated area return"};
const char* const kNodeHistoryTypes[] = {"x-velocity",     "y-velocity",     "z-velocity",
                                         "x-displacement", "y-displacement", "z-displacement",
                                         "total x-disp",   "total y-disp",   "total z-disp"};
const char* const kPointHistoryTypes[] = {"fluid pressure", "aperture", "flow rate", "matrix pore pressure",
                                          "temperature"};
const char* const kClusterHistoryTypes[] = {
    "cluster pressure",      "cluster pressure drop",          "cluster flow rate", "cluster volume",
    "cluster volume change", "cluster average fluid velocity", "cluster total carter leak-off",
    "fracture area",         "microcrack area",                "cluster placed proppant"};
const char* const kStageHistoryTypes[] = {"stage unbalanced volume",     "stage volume change",
                                          "stage relative unbalanced volume", "stage total carter leak-off",
                                          "stage volume",                "stage injected volume",
                                          "stage injected proppant",     "stage placed proppant"};

QByteArray referencePoint(const char* east, const char* north, const char* up) {
    return QByteArray("<item name=\"reference point east\">") + east + "</item><item name=\"reference point north\">" +
           north + "</item><item name=\"reference point up\">" + up + "</item>";
}

// The stage example made small enough for many runs: 20 cm spacing and a fracture toughness a
// fifth of the example's, so that its fractures grow within milliseconds, pumped at 50 l/s
// after a ramp of 1 ms until plateauEnd and shut in until shutInEnd, with Carter leak-off.  It
// holds a history of every type the dataset reader knows: at the nodes near the middle
// cluster, at the middle cluster (-3, 0, -1.5), where three box faces meet on 2 x 2 x 2 boxes,
// at the first cluster (-1.5, 0, -1.5), where two meet on 1 x 2 x 2 boxes, and on the face
// x = -2 of 3 x 1 x 1 boxes; at each cluster and at the stage.  Every listing is on.
QByteArray smallStageWithEveryHistory(const char* plateauEnd, const char* shutInEnd) {
    QByteArray bytes = stagePumpedHard(plateauEnd, shutInEnd);
    bytes = withItem(bytes, "model resolution (cm)", "15", "20");
    bytes = withItem(bytes, "fracture toughness", "8.0E+5", "1.5E+5");
    const QByteArray microcracksOnly = "<item name=\"output microcracks\" type=\"bool\">yes</item>";
    EXPECT_TRUE(bytes.contains(microcracksOnly));
    bytes.replace(microcracksOnly, everyListing());
    QByteArray histories = "<group name=\"history\" prototype=\"yes\"/>";
    int n = 0;
    for (const char* type : kModelHistoryTypes) histories += historyRequest(++n, type);
    for (const char* type : kNodeHistoryTypes) histories += historyRequest(++n, type, referencePoint("-3", "0.5", "-1"));
    for (const QByteArray& place : {referencePoint("-3", "0", "-1.5"), referencePoint("-1.5", "0", "-1.5"),
                                    referencePoint("-2", "0", "-1.5")})
        for (const char* type : kPointHistoryTypes) histories += historyRequest(++n, type, place);
    for (const char* cluster : {"1-1-1", "1-1-2", "1-1-3"})
        for (const char* type : kClusterHistoryTypes)
            histories += historyRequest(++n, type, textItem("cluster index", cluster) + textItem("stage name", "Stage 1"));
    for (const char* type : kStageHistoryTypes)
        histories +=
            historyRequest(++n, type, textItem("cluster index", "1-1-1") + textItem("stage name", "Lateral-Stage 1"));
    return radialWithPage(bytes, "histories", histories);
}

// The same stage pumped by one batch step to the end of its schedule, which saves the model
// state: under the simplified cluster logic with the approximate pressure gradient (at most
// two mechanical steps a fluid step), or under the full logic.
QByteArray inBatchStep(QByteArray bytes, const char* seconds, bool simplified) {
    QByteArray items = "<item name=\"fluid flag\" type=\"bool\">yes</item>"
                       "<item name=\"save state\" type=\"bool\">yes</item>" +
                       everyListing();
    if (simplified) {
        items += "<item name=\"simplified toughness dominated regime flag\" type=\"bool\">yes</item>"
                 "<item name=\"simplified toughness dominated regime approximate pressure gradient\" "
                 "type=\"bool\">yes</item>";
        const QByteArray solution = "<page name=\"Solution\">\n      <properties>";
        EXPECT_TRUE(bytes.contains(solution));
        bytes.replace(solution, solution + "<item name=\"simplified maximum number of mehanical steps\">2</item>");
    }
    const QRegularExpression noBatch(QStringLiteral("<page name=\"batch simulation\">\\s*<properties/>\\s*</page>"));
    QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(noBatch));
    text.replace(noBatch, QStringLiteral("<page name=\"batch simulation\"><properties>"
                                         "<item name=\"saved files base name\" type=\"string\">stage</item>"
                                         "<group name=\"batch\" prototype=\"yes\"/>%1</properties></page>")
                              .arg(QString::fromUtf8(batchStep(1, simplified ? "simplified" : "full", seconds, items))));
    return text.toUtf8();
}

// The files of a run in folder as writtenFiles gives them, without what tells the wall clock:
// the start and end times of the run in the results dataset and the columns of the fluid and
// mechanical cycle times in the history listing.
std::map<QString, QByteArray> comparableFiles(const QString& folder, const QString& dataset) {
    std::map<QString, QByteArray> files = writtenFiles(folder, dataset);
    const QRegularExpression clock(QStringLiteral("<item name=\"(start|end) time\" type=\"string\">[^<]*</item>"));
    for (auto& [name, bytes] : files) {
        if (name.endsWith(QLatin1String(".xml"))) {
            bytes = QString::fromUtf8(bytes).replace(clock, QStringLiteral("<item name=\"\\1 time\"/>")).toUtf8();
        } else if (name.endsWith(QLatin1String("_history.csv"))) {
            QStringList lines = QString::fromUtf8(bytes).split('\n');
            const QStringList titles = csvFields(lines.value(0));
            std::vector<qsizetype> clocks;
            for (qsizetype i = 0; i < titles.size(); ++i)
                if (titles[i].contains(QLatin1String("cycle time -"))) clocks.push_back(i);
            for (qsizetype l = 1; l < lines.size(); ++l) {
                if (lines[l].isEmpty()) continue;
                QStringList fields = csvFields(lines[l]);
                for (const qsizetype i : clocks)
                    if (i < fields.size()) fields[i].clear();
                lines[l] = fields.join(',');
            }
            bytes = lines.join('\n').toUtf8();
        }
    }
    return files;
}

// Each file of one in many, byte for byte; the files only many has, against the same files of
// the first distributed run (firstOnly).
void expectTheFilesOf(const std::map<QString, QByteArray>& one, const std::map<QString, QByteArray>& many,
                      std::map<QString, QByteArray>& firstOnly) {
    QStringList oneNames, manyNames;
    for (const auto& entry : one) oneNames << entry.first;
    for (const auto& [name, bytes] : many)
        if (one.count(name) != 0) manyNames << name;
    EXPECT_EQ(manyNames.join(' ').toStdString(), oneNames.join(' ').toStdString());
    for (const auto& [name, bytes] : one) {
        const auto it = many.find(name);
        if (it != many.end()) {
            EXPECT_TRUE(it->second == bytes) << name.toStdString() << " differs in" << firstDifference(bytes, it->second);
        }
    }
    for (const auto& [name, bytes] : many) {
        if (one.count(name) != 0) continue;
        if (firstOnly.count(name) == 0) firstOnly[name] = bytes;
        EXPECT_TRUE(firstOnly[name] == bytes) << name.toStdString() << " differs in" << firstDifference(firstOnly[name], bytes);
    }
}

// The model state that the batch step named step saved in from, continued by one process in
// dir: the files of the continuation, as comparableFiles gives them.  A state differs from
// another in the order of its records alone when their continuations write the same files.
std::map<QString, QByteArray> continuedByOneProcess(const QTemporaryDir& from, const QString& step,
                                                    const QTemporaryDir& dir) {
    const QString state = QString(step).replace(".xml", ".sav");
    EXPECT_TRUE(QFile::copy(from.filePath(step), dir.filePath(step)));
    EXPECT_TRUE(QFile::copy(from.filePath(state), dir.filePath(state)));
    const Outcome o = runConsole({"-in", dir.filePath(step), "-procs", "1", "-hist", "100"});
    EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(o.out.count("--- Model state restored from '" + dir.filePath(state) + "'"), 1) << o.out.toStdString();
    return comparableFiles(dir.path(), step);
}

// The dataset of the one batch step that a run saved in folder.
QString savedStep(const QString& folder) {
    const QStringList steps = QDir(folder).entryList({"stage_*_0.xml"}, QDir::Files);
    EXPECT_EQ(steps.size(), 1) << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
    return steps.value(0);
}

// The small stage with a history of every type and every listing, pumped under the full and
// under the simplified cluster logic, writes on boxes of every shape the files of the run in
// one process, byte for byte but for the wall-clock times: the results dataset, the step's
// dataset, the history listing and the cluster listings made of it, and the microcrack,
// matrix, acoustic-emission, fluid-element and joint-displacement listings; the step's model
// state differs from that of one process in the order of its records alone, so one process
// continuing it writes the files of one process continuing its own.  Cracks grow in both
// runs.  Once a cluster's area counted each crack of its starter flaw on every process that
// built the flaw, or on a process that set up its own box only the cracks of that box, so that
// the clusters' mean fluid velocity of the simplified logic read up to twice that of one
// process, and the pressures it carries from a cluster out to its outer joints followed it;
// the simplified logic's balance, inner joints and leak-off left the copies of the joints at a
// box face with the pressures before it, and counted the volume change of such a joint on both
// processes.
TEST_F(ConsoleMpiBoxesTest, TheStageUnderEitherClusterLogicWritesTheFilesOfOneProcessOnBoxesOfEveryShape) {
    const struct {
        const char* name;
        QByteArray bytes;
    } logics[] = {{"full", inBatchStep(smallStageWithEveryHistory("0.002", "0.0025"), "0.0025", false)},
                  {"simplified", inBatchStep(smallStageWithEveryHistory("0.0035", "0.004"), "0.004", true)}};
    for (const auto& logic : logics) {
        SCOPED_TRACE(logic.name);
        QTemporaryDir alone;
        const Outcome o1 = runAlone(alone, "stage.xml", logic.bytes);
        ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
        const std::map<QString, QByteArray> one = comparableFiles(alone.path(), "stage.xml");
        // Springs broke in the pumping (the listing lists them at its end), and the viscosity
        // history is that of water.
        const auto listing = std::find_if(one.begin(), one.end(),
                                          [](const auto& entry) { return entry.first.endsWith("_mc.csv"); });
        ASSERT_NE(listing, one.end());
        EXPECT_GT(listing->second.count('\n'), 4) << "cracks grew";
        EXPECT_NEAR(largestHistoryValue(one, QStringLiteral("Avg fluid viscosity")), 1e-3, 1e-12);
        // The history that the simplified logic fills, or the one the pipes of the full logic do.
        const QString grown = QByteArray(logic.name) == "simplified"
                                  ? QStringLiteral("Cluster Lateral-Stage 1-1-3 average fluid velocity")
                                  : QStringLiteral("Flow rate. name=(flow rate)Local at (-3,0,-1.5)");
        EXPECT_GT(largestHistoryValue(one, grown), 0.0) << grown.toStdString();
        const QString step = savedStep(alone.path());
        ASSERT_FALSE(step.isEmpty());
        QTemporaryDir fromAlone;
        const std::map<QString, QByteArray> oneContinued = continuedByOneProcess(alone, step, fromAlone);
        ASSERT_GT(oneContinued.count("post_process/fe.csv"), 0u);
        std::map<QString, QByteArray> firstOnly, firstContinuedOnly;
        for (const QStringList& division : kBoxShapes) {
            SCOPED_TRACE(division.join(' ').toStdString());
            QTemporaryDir shared;
            ASSERT_TRUE(writeFile(shared.filePath("stage.xml"), logic.bytes));
            const Outcome o = runOnProcesses(
                processesOf(division),
                QStringList{"-in", shared.filePath("stage.xml"), "-procs", "1", "-hist", "100", "-doms"} + division,
                900000);
            ASSERT_TRUE(o.finished);
            ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
            expectTheFilesOf(one, comparableFiles(shared.path(), "stage.xml"), firstOnly);
            QTemporaryDir fromShared;
            ASSERT_EQ(savedStep(shared.path()), step);
            expectTheFilesOf(oneContinued, continuedByOneProcess(shared, step, fromShared), firstContinuedOnly);
        }
    }
}

// The radial example pumped for 4 ms with histories at its injection point (-1.5, 0, -1.5)
// and 5 cm off it: the point where every box of 1 x 2 x 2 boxes meets and four of 2 x 2 x 2
// boxes, in the first box of 3 x 1 x 1 boxes none of its pipes.  A distributed run writes the
// files of the one-process run: the average viscosity is that of every pipe of the network,
// not process 0's own (which read 0 on 3 x 1 x 1 boxes), the flow rate that of the pipe one
// process follows (a process that held the pipe's ends in its margin only used to take it,
// and read 0), and a pressure history whose spring carries no fluid joint moves, in the
// listing's title and in the results dataset, to the joint one process moves it to.
TEST_F(ConsoleMpiBoxesTest, HistoriesAtThePointWhereBoxesMeetReadTheValuesOfOneProcess) {
    QByteArray bytes = withItem(radialExample(), "finish time", "0.01", "0.004");
    QByteArray histories = "<group name=\"history\" prototype=\"yes\"/>";
    int n = 0;
    for (const QByteArray& place : {referencePoint("-1.5", "0", "-1.5"), referencePoint("-1.5", "0.05", "-1.5")})
        for (const char* type : {"flow rate", "fluid pressure", "aperture", "average viscosity"})
            histories += historyRequest(++n, type, place);
    bytes = radialWithPage(bytes, "histories", histories);
    const QByteArray microcracksOnly = "<item name=\"output microcracks\" type=\"bool\">yes</item>";
    ASSERT_TRUE(bytes.contains(microcracksOnly));
    bytes.replace(microcracksOnly, microcracksOnly + "<item name=\"output histories\" type=\"bool\">yes</item>");
    QTemporaryDir alone;
    const Outcome o1 = runAlone(alone, "radial.xml", bytes);
    ASSERT_EQ(o1.status, 0) << o1.out.toStdString() << o1.err.toStdString();
    const std::map<QString, QByteArray> one = comparableFiles(alone.path(), "radial.xml");
    EXPECT_GT(largestHistoryValue(one, QStringLiteral("Flow rate. name=(flow rate)Local at (-1.5,0,-1.5)")), 0.0);
    EXPECT_GT(largestHistoryValue(one, QStringLiteral("Avg fluid viscosity")), 0.0);
    std::map<QString, QByteArray> firstOnly;
    for (const QStringList& division : {QStringList{"3", "1", "1"}, QStringList{"1", "2", "2"}, QStringList{"2", "2", "2"}}) {
        SCOPED_TRACE(division.join(' ').toStdString());
        QTemporaryDir shared;
        ASSERT_TRUE(writeFile(shared.filePath("radial.xml"), bytes));
        const Outcome o = runOnProcesses(
            processesOf(division),
            QStringList{"-in", shared.filePath("radial.xml"), "-procs", "1", "-hist", "100", "-doms"} + division, 600000);
        ASSERT_TRUE(o.finished);
        ASSERT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        expectTheFilesOf(one, comparableFiles(shared.path(), "radial.xml"), firstOnly);
    }
}

// The small stage saved halfway by a batch step on one process and on two boxes that meet
// along the well, and each state continued by one process: the continuations write the same
// files, the fluid-element and joint-displacement listings in the same order (a state saved by
// several processes used to hold its fluid joints in the order of their global ids, not in the
// order one process made them).
TEST_F(ConsoleMpiBoxesTest, AStateSavedOnBoxesIsContinuedByOneProcessAsTheStateOfOneProcess) {
    QByteArray bytes = inBatchStep(smallStageWithEveryHistory("0.002", "0.0025"), "0.0015", false);
    const auto saved = [&](const QTemporaryDir& dir, int processes) {
        EXPECT_TRUE(writeFile(dir.filePath("stage.xml"), bytes));
        const QStringList arguments{"-in", dir.filePath("stage.xml"), "-procs", "1", "-hist", "100", "-doms", "1", "1",
                                    QString::number(processes)};
        const Outcome o = processes == 1 ? runConsole(arguments.mid(0, 6)) : runOnProcesses(processes, arguments, 600000);
        EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        return savedStep(dir.path());
    };
    QTemporaryDir alone, shared, fromAlone, fromShared;
    const QString step = saved(alone, 1);
    ASSERT_FALSE(step.isEmpty());
    ASSERT_EQ(saved(shared, 2), step);
    const std::map<QString, QByteArray> one = continuedByOneProcess(alone, step, fromAlone);
    ASSERT_GT(one.count("post_process/fe.csv"), 0u);
    ASSERT_GT(one.at("post_process/fe.csv").count('\n'), 20);
    std::map<QString, QByteArray> firstOnly;
    expectTheFilesOf(one, continuedByOneProcess(shared, step, fromShared), firstOnly);
}

// Runs the program on processes MPI processes, each started by a shell that adds a line
// "process exit status <n>" to the error output when its process ends and then ends well
// itself, so that the launcher lets every process end rather than stopping the others at the
// first status that is not 0.
Outcome runReportingEachProcess(int processes, const QStringList& arguments, int timeoutMs = 120000) {
    const QStringList shell = {"/bin/sh", "-c", "\"$0\" \"$@\"; echo \"process exit status $?\" >&2",
                               QStringLiteral(FRAXO_CONS_PROGRAM)};
    QProcess process;
    startMpirun(process, QStringList{"--oversubscribe", "-np", QString::number(processes)} + shell + arguments);
    return outcomeOf(process, timeoutMs, true);
}

// A division whose boxes are too thin for the springs ends every process with status 6 and one
// message of process 0: why, the boxes against the lattice spacing, and what to ask for.  Boxes
// no thicker than half the lattice spacing are refused before anything is built (the radial
// example at 40 cm cut into boxes of 19 and 15 cm along z, or made 1.2 m wide and cut into 6 or
// 7 boxes of 20 and 17 cm along y, and a calibration test, which is handed out); a division
// that passes that check and still cannot cut the model ends so too, after the build (on every
// process, or on process 0 for the hand-out), and asks for boxes thicker than a third of what
// its longest spring spans.  Every count a message asks for runs, as do the boxes of 21 cm that
// 7 processes cut the 1.5 m block into and the automatic division.
TEST_F(ConsoleMpiTest, AModelThatCannotBeDecomposedEndsEveryProcessWithStatusSix) {
    const auto radial40 = [](const char* width, const char* height) {
        QByteArray bytes = withItem(radialExample(), "model resolution (cm)", "15", "40");
        if (QByteArray(width) != "3") bytes = withItem(bytes, "width (W)", "3", width);
        return withItem(bytes, "height (H)", "3", height);
    };
    const auto press = [](const char* width, const char* height) {
        QByteArray bytes = pressWithBatch(batchStep(1, "load", "0.001"));
        bytes = withItem(bytes, "width (W)", "1", width);
        return withItem(bytes, "height (H)", "1", height);
    };
    const struct {
        const char* name;
        QByteArray dataset;
        QStringList division;
        const char* boxes;
        QStringList runs;  // the division the message asks for, which runs
    } cases[] = {
        {"boxes of 19 cm built on every process", radial40("3", "1.5"), {"1", "1", "8"},
         "-doms 1 1 8 makes boxes 0.188 m thick along z, no more than half the lattice spacing of 0.4 m, and its "
         "springs would cross more boxes than a process exchanges with. Ask for at most 7 boxes along z with -doms, "
         "or leave -doms out to have the model divided by its extent.",
         {"1", "1", "7"}},
        {"boxes of 15 cm built on every process", radial40("3", "1.2"), {"1", "1", "8"},
         "-doms 1 1 8 makes boxes 0.15 m thick along z, no more than half the lattice spacing of 0.4 m", {}},
        {"boxes of exactly half the spacing", radial40("1.2", "3"), {"1", "6", "1"},
         "-doms 1 6 1 makes boxes 0.2 m thick along y, no more than half the lattice spacing of 0.4 m, and its "
         "springs would cross more boxes than a process exchanges with. Ask for at most 5 boxes along y with -doms",
         {"1", "5", "1"}},
        {"boxes of 17 cm", radial40("1.2", "3"), {"1", "7", "1"},
         "-doms 1 7 1 makes boxes 0.171 m thick along y, no more than half the lattice spacing of 0.4 m, and its "
         "springs would cross more boxes than a process exchanges with. Ask for at most 5 boxes along y with -doms",
         {}},
        {"a calibration test handed out", press("1", "0.35"), {"1", "1", "8"},
         "-doms 1 1 8 makes boxes 0.0437 m thick along z, no more than half the lattice spacing of 0.1 m", {}},
        {"a cut on every process that fails", radial40("1.212", "3"), {"1", "6", "1"},
         "a spring crosses more boxes than a process exchanges with (ambiguous intersection case 1). -doms 1 6 1 "
         "makes boxes 0.202 m thick along y against a lattice spacing of 0.4 m. Ask for at most 5 boxes along y with "
         "-doms (its longest spring spans ",
         {"1", "5", "1"}},
        {"a hand-out that fails", press("0.202", "0.6"), {"1", "4", "2"},
         "a spring crosses more boxes than a process exchanges with (ambiguous intersection case 1). -doms 1 4 2 "
         "makes boxes 0.0505 m thick along y against a lattice spacing of 0.1 m.",
         {}},
    };
    const auto freshFolder = [&] {
        QDir(folder.path()).removeRecursively();
        return QDir().mkpath(folder.path());
    };
    const auto processesOf = [](const QStringList& division) {
        int n = 1;
        for (const QString& count : division) n *= count.toInt();
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(freshFolder());
        const QString file = dataset(c.dataset, "model.xml");
        const int processes = processesOf(c.division);
        const Outcome o = runReportingEachProcess(processes, QStringList{"-in", file, "-procs", "1", "-doms"} + c.division,
                                                  60000);
        ASSERT_TRUE(o.finished) << "a process was left waiting";
        EXPECT_EQ(o.err.count("process exit status 6"), processes) << o.out.toStdString() << o.err.toStdString();
        const QStringList errors = o.err.split('\n').filter(QRegularExpression("^\\*\\*\\* "));
        ASSERT_EQ(errors.size(), 1) << o.err.toStdString();
        EXPECT_TRUE(errors.front().startsWith(
            QStringLiteral("*** The model cannot be decomposed over the %1 MPI processes: ").arg(processes)))
            << errors.front().toStdString();
        EXPECT_TRUE(errors.front().contains(c.boxes)) << errors.front().toStdString();
        EXPECT_FALSE(o.out.contains("Simulation completed")) << o.out.toStdString();
        EXPECT_EQ(filesInFolder(), QStringList{"model.xml"});
        if (c.runs.isEmpty()) continue;
        ASSERT_TRUE(freshFolder());
        const QString again = dataset(c.dataset, "model.xml");
        const Outcome asked =
            runOnProcesses(processesOf(c.runs), QStringList{"-in", again, "-procs", "1", "-doms"} + c.runs);
        ASSERT_TRUE(asked.finished);
        EXPECT_EQ(asked.status, 0) << c.runs.join(' ').toStdString() << asked.out.toStdString() << asked.err.toStdString();
        EXPECT_TRUE(asked.out.contains("Simulation completed")) << asked.out.toStdString();
    }

    ASSERT_TRUE(freshFolder());
    const QString file = dataset(radial40("3", "1.5"), "model.xml");
    const Outcome o = runOnProcesses(7, QStringList{"-in", file, "-procs", "1"});
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("Simulation completed")) << o.out.toStdString();
}

// ---- Bad input ----

// Each bad dataset or option is refused before anything runs, with its status and a message
// that names the fault; nothing is written.  Without the fault each dataset would run.
TEST_F(ConsoleSlowTest, BadDatasetsAndOptionsAreRefusedBeforeTheRunAndWriteNothing) {
    const QByteArray good = pumpingCube("1e-5");
    QByteArray nested;
    for (int i = 0; i < 300000; ++i) nested += "<group>";
    for (int i = 0; i < 300000; ++i) nested += "</group>";
    QByteArray deep = good;
    deep.replace("</model>", nested + "</model>");
    QByteArray huge = withItem(good, "length (L)", "5", "1e6");
    huge = withItem(huge, "width (W)", "5", "1e6");
    huge = withItem(huge, "height (H)", "5", "1e6");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList extraArguments;
        int status;
        QStringList messages;
    };
    const QString sides = "*** Invalid model size. The 'length (L)', 'width (W)' and 'height (H)' of the model must "
                          "be greater than 0. Current values are ";
    const Case cases[] = {
        {"length 0", withItem(good, "length (L)", "5", "0"), {}, 4, {sides + "0, 5 and 5"}},
        {"width 0", withItem(good, "width (W)", "5", "0"), {}, 4, {sides + "5, 0 and 5"}},
        {"height 0", withItem(good, "height (H)", "5", "0"), {}, 4, {sides + "5, 5 and 0"}},
        // The reader refuses a value that is no number before the verification sees it.
        {"height not a number", withItem(good, "height (H)", "5", "nan"), {}, 3,
         {"item 'height (H)' holds 'nan', which is not a number."}},
        {"grid edge 0", withItem(good, "grid edge", "2", "0"), {}, 4,
         {"*** Invalid grid edge length. Grid edge must be greater than 0 centimeters. Current value is 0"}},
        // Values no rock can have, and a stress under which the lattice would never settle.
        {"rock density 0", withItem(good, "density", "2500", "0"), {}, 4,
         {"*** Invalid density of rock 'Granite'. It must be greater than 0. Current value is 0"}},
        {"Young's modulus 0", withItem(good, "youngs modulus", "1.0E+10", "0"), {}, 4,
         {"*** Invalid Young's modulus of rock 'Granite'. It must be greater than 0. Current value is 0"}},
        {"tensile strength 0", withItem(good, "tensile strength", "5.0E+6", "0"), {}, 4,
         {"*** Invalid tensile strength of rock 'Granite'. It must be greater than 0. Current value is 0"}},
        {"Poisson's ratio -1", withItem(good, "poissons ratio", "0.25", "-1"), {}, 4,
         {"*** Invalid Poisson's ratio of rock 'Granite'. It must be greater than -1 and less than 0.5. Current "
          "value is -1"}},
        {"stress of 1e9 MPa", withItem(good, "magnitude", "3", "1e9"), {}, 4,
         {"*** Invalid magnitude of Sigma1. It must be at most 10000 MPa in size. Current value is 1e+09"}},
        {"box of a million metres", huge, {}, 4,
         {"*** The model box of 1e+06 x 1e+06 x 1e+06 m at a resolution of 0.35 m would hold about 2.33236e+19 "
          "nodes; a model holds at most 2.14748e+09. Make the box smaller or the resolution coarser.",
          "*** The grid edge of 2 divides the model box into about 1.25e+17 grid cells"}},
        {"nested 300000 levels", deep, {}, 3,
         {"Elements are nested more than 200 levels deep; no data file of this program is.",
          "*** Unable to read dataset"}},
        {"thousands of threads", good, {"-procs", "5000"}, 2, {"*** Option -procs allows at most "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir own;
        ASSERT_TRUE(own.isValid());
        const QString file = own.filePath("cube.xml");
        ASSERT_TRUE(writeFile(file, c.bytes));
        const Outcome o = runConsole(QStringList{"-in", file} + c.extraArguments);
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
        for (const QString& message : c.messages) EXPECT_TRUE(o.err.contains(message)) << o.err.toStdString();
        expectEachErrorOnce(o.err);
        EXPECT_EQ(QDir(own.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cube.xml"});
    }
}

// Results go only into the dataset's folder and only into regular files: a link in the
// place of a result file or of the post-processing folder, or anything but a regular file
// there, is refused, and what it points to is left as it was.
TEST_F(ConsoleSlowTest, ResultsAreNeverWrittenThroughLinksOrOverOtherFiles) {
    const QByteArray precious = "precious bytes\n";
    struct Case {
        const char* name;
        const char* entry;  // what is put in the dataset's folder
        enum Kind { LinkToFile, DanglingLink, Fifo, LinkToFolder } kind;
        QString message;    // after the folder's path
        QStringList written;  // result files that are written all the same
    };
    const Case cases[] = {
        {"results dataset links to a file", "cube_results.xml", Case::LinkToFile,
         "/cube_results.xml' is a symbolic link; results are not written through links.", {}},
        {"results dataset links to nothing yet", "cube_results.xml", Case::DanglingLink,
         "/cube_results.xml' is a symbolic link; results are not written through links.", {}},
        {"model state links to a file", "cube_results.sav", Case::LinkToFile,
         "/cube_results.sav' is a symbolic link; results are not written through links.", {}},
        {"a FIFO in place of the results dataset", "cube_results.xml", Case::Fifo,
         "/cube_results.xml' exists and is not a regular file; it is left as it is.", {}},
        {"post-processing folder links elsewhere", "post_process", Case::LinkToFolder,
         "/post_process' is a symbolic link; post-processing files are written only into the dataset's folder.",
         {"cube_results.sav", "cube_results.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir own, outside;
        ASSERT_TRUE(own.isValid() && outside.isValid());
        const QString victim = outside.filePath("victim.txt");
        ASSERT_TRUE(writeFile(victim, precious));
        const QString entry = own.filePath(QLatin1String(c.entry));
        switch (c.kind) {
        case Case::LinkToFile: ASSERT_TRUE(QFile::link(victim, entry)); break;
        case Case::DanglingLink: ASSERT_TRUE(QFile::link(outside.filePath("new.txt"), entry)); break;
        case Case::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0); break;
        case Case::LinkToFolder: ASSERT_TRUE(QFile::link(outside.path(), entry)); break;
        }
        const QString file = own.filePath("cube.xml");
        // Post-processing files are asked for only where the folder is the point: they are
        // written also when the results dataset is not.
        const QByteArray output = c.kind == Case::LinkToFolder
                                      ? QByteArray("<item name=\"output microseismicity events\" type=\"bool\">yes</item>")
                                      : QByteArray();
        ASSERT_TRUE(writeFile(file, pumpingCube("1e-5", output)));
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.status, 5) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(own.path() + c.message)) << o.err.toStdString();
        EXPECT_EQ(readFile(victim), precious);
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"victim.txt"});
        QStringList expected = QStringList{"cube.xml", QLatin1String(c.entry)} + c.written;
        expected.sort();
        EXPECT_EQ(QDir(own.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
                  expected);
        const QFileInfo after(entry);
        EXPECT_TRUE(c.kind == Case::Fifo ? !after.isFile() && after.exists() : after.isSymLink()) << "left in place";
    }
}

// Another process turns the results' model state into a link to a file outside the moment the
// program has read the results dataset for the state's fingerprint, just before the state is
// opened: the state is refused, naming it, with the output status, or written as a file of its
// own that the link then replaces; the file outside keeps its bytes every time.
TEST_F(ConsoleSlowTest, TheResultsStateIsNeverWrittenThroughALinkPutInItsPlaceWhileItSaves) {
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim.sav");
    ASSERT_TRUE(writeFile(victim, "precious bytes\n"));
    const QString file = dataset(pumpingCube("1e-5"));
    const QString state = path("cube_results.sav");
    kavoro::LinkRacer racer(folder.path(), "cube_results.xml", IN_CLOSE_NOWRITE, "cube_results.sav", victim);
    ASSERT_TRUE(racer.started());
    int refused = 0;
    for (int run = 1; run <= 10 && refused == 0; ++run) {
        SCOPED_TRACE(run);
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        for (int wait = 0; wait < 1000 && racer.swaps() < run; ++wait) ::usleep(10000);
        ASSERT_EQ(racer.swaps(), run);
        ASSERT_EQ(readFile(victim), "precious bytes\n");
        ASSERT_TRUE(QFileInfo(state).isSymLink() || QFileInfo(state).isFile());
        if (o.status == 5) {
            EXPECT_TRUE(o.err.contains(QStringLiteral("*** Model will not be saved. Failure creating file '%1'. "
                                                      "Error: 'It is a symbolic link, and nothing is written through "
                                                      "a link")
                                           .arg(state)))
                << o.err.toStdString();
            EXPECT_TRUE(QFileInfo(state).isSymLink()) << "the link is left as it is";
            ++refused;
        } else {
            EXPECT_EQ(o.status, 0) << o.err.toStdString();
        }
        ASSERT_TRUE(QFile::remove(state));
    }
    EXPECT_GT(refused, 0) << "the link never came before the state was opened";
}

// Runs the program (on processes MPI processes under mpirun when more than one) with each of
// its renames held until decide has answered; the test is skipped where the system cannot.
kavoro::RenameGate::Outcome runGated(const QStringList& arguments, const kavoro::RenameGate::Decide& decide,
                                     int processes = 1) {
    const QStringList environment{"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1"};
    if (processes == 1)
        return kavoro::RenameGate::run(FRAXO_CONS_PROGRAM, arguments, {}, environment, decide, 120000);
    return kavoro::RenameGate::run(
        FRAXO_MPIEXEC,
        QStringList{"--oversubscribe", "-np", QString::number(processes), FRAXO_CONS_PROGRAM} + arguments, {},
        environment, decide, 120000);
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

// The dataset's folder is renamed, and a link to another folder put in its place, the moment
// the results dataset is renamed into place (the program waits there until the swap is done):
// the model state, the post-processing folder, the generated grid read back and every listing
// go into the folder the run was given all the same, and nothing into the other one.
TEST_F(ConsoleTest, EveryFileOfARunLandsInItsFolderWhenALinkToAnotherTakesItsPlace) {
    const QString given = path("run");
    const QString moved = path("run.moved");
    const QString other = path("other");
    ASSERT_TRUE(QDir().mkpath(given) && QDir().mkpath(other));
    // The radial example lists its microcracks, and their statistics over a grid it generates.
    const QString file = given + "/radial.xml";
    QByteArray bytes = radialExample();
    const QByteArray output = "<item name=\"output microcracks\" type=\"bool\">yes</item>";
    ASSERT_TRUE(bytes.contains(output));
    ASSERT_TRUE(writeFile(file, bytes.replace(output, output + generatedGrid("1"))));
    const QString results = QFileInfo(given).canonicalFilePath() + "/radial_results.xml";
    int swaps = 0;
    const kavoro::RenameGate::Outcome o = runGated({"-in", file, "-procs", "2", "-hist", "100"}, [&](const kavoro::RenameGate::Rename& r) {
        if (r.to == results && swaps++ == 0) {
            EXPECT_EQ(::rename(QFile::encodeName(given).constData(), QFile::encodeName(moved).constData()), 0);
            EXPECT_TRUE(QFile::link(other, given));
        }
        return kavoro::RenameGate::Verdict::Proceed;
    });
    if (!o.unavailable.isEmpty()) GTEST_SKIP() << o.unavailable.toStdString();
    EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(swaps, 1) << "the results dataset was renamed into place once";
    EXPECT_EQ(entriesOf(other), QStringList{});
    EXPECT_EQ(entriesOf(moved), (QStringList{"post_process", "radial.xml", "radial_results.sav", "radial_results.xml"}));
    EXPECT_EQ(readFile(moved + "/radial_results.sav").left(20), textModeSha1(moved + "/radial_results.xml"));
    const QStringList processed = entriesOf(moved + "/post_process");
    EXPECT_EQ(processed.filter(QRegularExpression("^radial_[^_]+_(mc|mc-grid)\\.csv$")).size(), 2)
        << processed.join(' ').toStdString();
    EXPECT_TRUE(processed.contains("radial_temp-grid.cor")) << processed.join(' ').toStdString();
}

// A results dataset or model state the user made read-only is not replaced, nor is the other
// file of the pair: the run ends with the status of a result that was not written.
TEST_F(ConsoleTest, AWriteProtectedResultIsKeptWithItsPair) {
    const QString file = dataset(pumpingCube("1e-5"));
    const QString results = path("cube_results.xml");
    const QString state = path("cube_results.sav");
    const struct {
        const char* name;
        QStringList protectedFiles;
    } cases[] = {
        {"the results dataset", {results}},
        {"the model state", {state}},
        {"both", {results, state}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {results, state}) QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(writeFile(file, pumpingCube("1e-5")));
        ASSERT_EQ(runConsole({"-in", file, "-procs", "2"}).status, 0);
        const QByteArray before[2] = {readFile(results), readFile(state)};
        for (const QString& f : c.protectedFiles)
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
        // Another run, which would write other results.
        ASSERT_TRUE(writeFile(file, pumpingCube("2e-5")));
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        EXPECT_EQ(o.status, 5) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("*** Failed writing dataset. Error:Existing file %1 is not writable")
                                       .arg(c.protectedFiles.front())))
            << o.err.toStdString();
        EXPECT_EQ(readFile(results), before[0]);
        EXPECT_EQ(readFile(state), before[1]);
        for (const QString& f : c.protectedFiles)
            EXPECT_EQ(QFileInfo(f).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
        EXPECT_EQ(filesInFolder(), (QStringList{"cube.xml", "cube_results.sav", "cube_results.xml"}));
    }
}

// A results name as long as the file system allows (249 to 255 bytes) is saved, although a
// temporary name beside it with a tail of its own would be longer.
TEST_F(ConsoleTest, AResultsNameAtTheFileSystemsLimitIsSaved) {
    for (const int length : {249, 255}) {
        SCOPED_TRACE(length);
        QDir(folder.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        const QString base(length - int(sizeof "_results.xml") + 1, QLatin1Char('c'));
        const QString file = dataset(pumpingCube("1e-5"), (base + ".xml").toLatin1().constData());
        const Outcome o = runConsole({"-in", file, "-procs", "2"});
        EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
        const QString results = path((base + "_results.xml").toLatin1().constData());
        EXPECT_EQ(QFileInfo(results).fileName().size(), length);
        EXPECT_EQ(readFile(path((base + "_results.sav").toLatin1().constData())).left(20), textModeSha1(results));
        EXPECT_EQ(filesInFolder().size(), 3) << filesInFolder().join(' ').toStdString();
    }
}

// A tmpfs of its own, mounted over a temporary folder for as long as it lives; the tests that
// need it are skipped where the system lets no tmpfs be mounted (not root, no capability).
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes) {
        if (!dir_.isValid()) return;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
        if (!mounted_) reason_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Fills the file system with one file until only free bytes are left (in whole pages).
    bool fillLeaving(qint64 free) {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(65536, 'f');
        qint64 written = 0;
        for (qint64 n = 0; (n = filler.write(block)) > 0;) written += n;
        const qint64 page = 4096;
        return written > free && filler.resize((written - free) / page * page);
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};

// A save on a full disk says so, naming the file it could not write, and ends with the status
// of a result that was not written; the results of the run before stay as they were where
// nothing of the new ones could be written.
TEST_F(ConsoleTest, AFullDiskIsNamedAsSuchWithTheFileThatCouldNotBeWritten) {
    // The sizes of the files of the run, from a run on a disk with room.
    const QByteArray bytes = pumpingCube("1e-5");
    const QString file = dataset(bytes);
    ASSERT_EQ(runConsole({"-in", file, "-procs", "2"}).status, 0);
    const qint64 resultsSize = QFileInfo(path("cube_results.xml")).size();
    const qint64 stateSize = QFileInfo(path("cube_results.sav")).size();
    ASSERT_GT(stateSize, resultsSize + 16384);
    const struct {
        const char* name;
        qint64 free;
        const char* unwritten;  // the file named
        const char* message;    // before its path
    } cases[] = {
        {"no room at all", 0, "cube_results.xml", "*** Failed writing dataset. Error:Cannot write file "},
        {"room for the results dataset alone", resultsSize + 8192, "cube_results.sav",
         "*** Model will not be saved. Failure creating file '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk(2 * (QFileInfo(file).size() + resultsSize + stateSize) + (1 << 20));
        if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.reason().toStdString();
        for (const char* name : {"cube.xml", "cube_results.xml", "cube_results.sav"})
            ASSERT_TRUE(QFile::copy(path(name), disk.path(name)));
        ASSERT_TRUE(disk.fillLeaving(c.free));
        const QString full = disk.path("cube.xml");
        ASSERT_TRUE(writeFile(full, pumpingCube("2e-5")));
        const QByteArray before = readFile(disk.path(c.unwritten));
        const Outcome o = runConsole({"-in", full, "-procs", "2"});
        EXPECT_EQ(o.status, 5) << o.out.toStdString() << o.err.toStdString();
        const QString named = disk.path(c.unwritten);
        const int at = int(o.err.indexOf(QLatin1String(c.message) + named));
        EXPECT_GE(at, 0) << o.err.toStdString();
        EXPECT_TRUE(o.err.mid(at).section('\n', 0, 1).contains("The disk is full (No space left on device)"))
            << o.err.toStdString();
        EXPECT_FALSE(o.err.contains("raw block")) << o.err.toStdString();
        EXPECT_EQ(readFile(named), before) << "the file before is left in place";
        EXPECT_EQ(QDir(disk.path(".")).entryList(QDir::Files, QDir::Name),
                  (QStringList{"cube.xml", "cube_results.sav", "cube_results.xml", "filler"}));
    }
}

// Killed while it saves the results' model state (the program is held at the rename that would
// put the state in place, and killed there; on several processes, process 0), a run leaves its
// new results dataset beside the model state of the run before, and the unfinished state.  The
// next run removes the unfinished file and says that the state is the older run's, and then
// saves a state of its own.
void expectAKilledSaveToBeNamedAndClearedByTheNextRun(const QString& folder, int processes) {
    const QString file = folder + "/cube.xml";
    const QString results = folder + "/cube_results.xml";
    const QString state = folder + "/cube_results.sav";
    ASSERT_TRUE(writeFile(file, pumpingCube("1e-5")));
    ASSERT_EQ(runConsole({"-in", file, "-procs", "1"}).status, 0);
    const QByteArray olderState = readFile(state);
    ASSERT_TRUE(writeFile(file, pumpingCube("2e-5")));
    const QString canonicalState = QFileInfo(folder).canonicalFilePath() + "/cube_results.sav";
    int kills = 0;
    const kavoro::RenameGate::Outcome killed =
        runGated({"-in", file, "-procs", "1"},
                 [&](const kavoro::RenameGate::Rename& r) {
                     if (r.to != canonicalState) return kavoro::RenameGate::Verdict::Proceed;
                     ++kills;
                     return kavoro::RenameGate::Verdict::Kill;
                 },
                 processes);
    if (!killed.unavailable.isEmpty()) GTEST_SKIP() << killed.unavailable.toStdString();
    ASSERT_EQ(kills, 1) << killed.out.toStdString() << killed.err.toStdString();
    EXPECT_NE(killed.status, 0);
    EXPECT_EQ(readFile(state), olderState) << "no good file is replaced by a half-written one";
    EXPECT_NE(olderState.left(20), textModeSha1(results)) << "the results dataset is the new run's";
    const QStringList left = entriesOf(folder);
    ASSERT_EQ(left.size(), 4) << left.join(' ').toStdString();
    const QString unfinished = left.filter(QRegularExpression("^cube_results\\.sav\\..")).value(0);
    ASSERT_FALSE(unfinished.isEmpty()) << left.join(' ').toStdString();
    // A file of the user's that only looks like one is left alone.
    ASSERT_TRUE(writeFile(folder + "/cube_results.sav.old", "the user's\n"));

    const Outcome next = runConsole({"-in", file, "-procs", "1"});
    EXPECT_EQ(next.status, 0) << next.out.toStdString() << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(QStringLiteral("+++ The model state '%1' is an older run's than the results dataset "
                                                 "'%2': the run that wrote the results was ended while it saved their "
                                                 "model state, whose unfinished file was removed.")
                                      .arg(state, results)))
        << next.out.toStdString();
    EXPECT_EQ(entriesOf(folder), (QStringList{"cube.xml", "cube_results.sav", "cube_results.sav.old", "cube_results.xml"}));
    EXPECT_EQ(readFile(state).left(20), textModeSha1(results));
    // Said once: a run after it finds nothing left unfinished.
    const Outcome after = runConsole({"-in", file, "-procs", "1"});
    EXPECT_EQ(after.status, 0);
    EXPECT_FALSE(after.out.contains("older run's")) << after.out.toStdString();
}

TEST_F(ConsoleTest, ARunKilledWhileItSavesTheModelStateIsNamedAndClearedByTheNextRun) {
    expectAKilledSaveToBeNamedAndClearedByTheNextRun(folder.path(), 1);
}

TEST_F(ConsoleMpiTest, ProcessZeroKilledWhileItSavesTheModelStateIsNamedAndClearedByTheNextRun) {
    expectAKilledSaveToBeNamedAndClearedByTheNextRun(folder.path(), 2);
}

// A model state of the dataset that cannot be restored ends the run with the dataset status,
// quickly also when a FIFO stands in its place, and is left as it is; a state saved for
// another text of the dataset is passed over and the model built afresh.
TEST_F(ConsoleSlowTest, AModelStateThatCannotBeRestoredEndsTheRunAndIsLeftAlone) {
    // A first run leaves a results dataset with its own state: the dataset the cases run.
    const QString first = dataset(pumpingCube("1e-5"));
    ASSERT_EQ(runConsole({"-in", first, "-procs", "2"}).status, 0);
    const QByteArray results = readFile(path("cube_results.xml"));
    const QByteArray state = readFile(path("cube_results.sav"));
    ASSERT_GT(state.size(), 1000);

    struct Case {
        const char* name;
        std::function<void(const QString& xml, const QString& sav)> damage;
        int status;
        QString message;  // %1 the state's path, %2 the dataset's
    };
    const Case cases[] = {
        {"a FIFO", [](const QString&, const QString& sav) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(sav).constData(), 0600), 0);
         }, 3, "*** The model state '%1' of the dataset cannot be restored: Unable to open model file '%1': it is "
               "not a regular file."},
        {"the body cut in half", [&state](const QString&, const QString& sav) {
             ASSERT_TRUE(writeFile(sav, state.left(state.size() / 2)));
         }, 3, "*** The model state '%1' of the dataset cannot be restored: Unable to load model file '%1': Unable "
               "to restore the model state"},
        {"the dataset changed since", [&state](const QString& xml, const QString& sav) {
             ASSERT_TRUE(writeFile(sav, state));
             QFile edit(xml);
             ASSERT_TRUE(edit.open(QIODevice::Append));
             edit.write("<!-- edited -->\n");
         }, 0, "+++ The model state '%1' is not used: The data file '%2' was altered after the model file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir own;
        ASSERT_TRUE(own.isValid());
        const QString xml = own.filePath("run.xml");
        const QString sav = own.filePath("run.sav");
        ASSERT_TRUE(writeFile(xml, results));
        c.damage(xml, sav);
        const QByteArray savBefore = QFileInfo(sav).isFile() ? readFile(sav) : QByteArray();
        const Outcome o = runConsole({"-in", xml, "-procs", "2"}, QString(), 60000);
        ASSERT_TRUE(o.finished) << "no wait on the state file";
        EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
        const QString message = QString(c.message).arg(sav, xml);
        EXPECT_TRUE((c.status == 0 ? o.out : o.err).contains(message)) << o.out.toStdString() << o.err.toStdString();
        if (QFileInfo(sav).isFile()) {
            EXPECT_EQ(readFile(sav), savBefore) << "the state is left as it was";
        }
        EXPECT_EQ(QFileInfo::exists(own.filePath("run_results.xml")), c.status == 0);
    }
}

// A '%' followed by a digit in the dataset's folder or in a batch step's description is
// text like any other: the step's results land in the dataset's folder under the literal name.
TEST_F(ConsoleTest, PercentSignsInTheFolderAndStepDescriptionStayAsTheyAre) {
    const QString sub = folder.filePath("run %1 %2");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString file = sub + "/cube.xml";
    ASSERT_TRUE(writeFile(file, smallCubeWithBatch(batchStep(1, "step %1%3 %4", "0.0001",
                                                             "<item name=\"save state\" type=\"bool\">yes</item>"))));
    const Outcome o = runConsole({"-in", file, "-procs", "2"});
    EXPECT_EQ(o.status, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("--- Batch Item Name: step %1%3 %4")) << o.out.toStdString();
    const QStringList saved = QDir(sub).entryList({"cube_step %1%3 %4_*_0.xml"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1) << QDir(sub).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(sub + "/" + QString(saved.first()).replace(".xml", ".sav")));
    EXPECT_TRUE(o.out.contains("File saved: '" + sub + "/" + saved.first() + "'")) << o.out.toStdString();
    // Nothing lands beside the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"run %1 %2"});
}

// Worker threads that the system refuses end the run with a message and the run status, not
// with an abort.  Each thread here asks for a gigabyte of address space (its stack follows the
// stack limit) within a limit half-way between the pool the kernel starts (one thread a core)
// and the most -procs allows (four a core), plus three gigabytes for the program itself: the
// first fits, the second does not, whatever the number of cores.
// Runs the program on arguments in folder (when given) with modifier run in the child before
// the program starts (to set its limits).
Outcome runModified(const QStringList& arguments, const QString& folder, const std::function<void()>& modifier) {
    QProcess process;
    process.setProgram(QStringLiteral(FRAXO_CONS_PROGRAM));
    process.setArguments(arguments);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.setChildProcessModifier(modifier);
    process.start();
    return outcomeOf(process, 300000);
}

// Runs "/bin/sh -c script" in folder, "$0" being the program: for what a shell does and the
// test's own process cannot, standard output on a full device and names that are no UTF-8.
Outcome runScript(const QString& script, const QString& folder) {
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({"-c", script, QStringLiteral(FRAXO_CONS_PROGRAM)});
    process.setWorkingDirectory(folder);
    process.start();
    return outcomeOf(process, 120000);
}

// The worker threads start with the count the run asks for: a limit that refuses a thread per
// processor lets -procs 1 run, and a refusal says what to do.  Each thread's stack is made
// 1 GiB, so that the limit on the address space is what refuses the threads.
TEST_F(ConsoleSlowTest, WorkerThreadsTheSystemRefusesEndTheRunWithAMessage) {
    const QString file = dataset(pumpingCube("1e-5"));
    const int cores = std::max(1, QThread::idealThreadCount());
    // The program with MPI's threads fits in 4 GiB (of 1 GiB stacks); half the pool's threads
    // beyond it.
    const rlim_t half = std::max<rlim_t>(1, rlim_t(cores - 1) / 2);
    const rlim_t gigabytes = 4 + half;
    const auto limits = [gigabytes] {
        const rlimit stack{rlim_t(1) << 30, rlim_t(1) << 30};
        const rlimit space{gigabytes << 30, gigabytes << 30};
        ::setrlimit(RLIMIT_STACK, &stack);
        ::setrlimit(RLIMIT_AS, &space);
    };
    const QString what = ". Ask for fewer with -procs (-procs 1 starts none beside the program's own), or raise the "
                         "limits the system sets on processes and memory (ulimit -u, ulimit -v).";
    struct Case {
        QStringList procs;
        int status;
        QString message;  // on the standard error; empty: none
    };
    std::vector<Case> cases = {
        {{"-procs", "1"}, 0, {}},
        {{"-procs", QString::number(4 * cores)},
         1,
         QStringLiteral("*** Unable to start %1 worker threads (-procs %1): Resource temporarily unavailable").arg(4 * cores) +
             what},
    };
    // A thread per processor is refused only where the processors are many beyond the half.
    if (rlim_t(cores - 1) > half + 4)
        cases.push_back({{},
                         1,
                         QStringLiteral("*** Unable to start %1 worker threads (one per processor; -procs was not "
                                        "given): Resource temporarily unavailable")
                                 .arg(cores) +
                             what});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procs.join(' ').toStdString());
        const Outcome o = runModified(QStringList{"-in", file} + c.procs, QString(), limits);
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(o.err.contains("*** ")) << o.err.toStdString();
            EXPECT_TRUE(QFileInfo::exists(path("cube_results.xml")));
        } else {
            EXPECT_TRUE(o.err.contains(c.message)) << o.err.toStdString();
            EXPECT_FALSE(o.out.contains("Reading dataset")) << "nothing ran";
        }
        for (const char* name : {"cube_results.xml", "cube_results.sav"}) QFile::remove(path(name));
        QDir(path("post_process")).removeRecursively();
    }
}

// The system may refuse the worker threads of one MPI process and give those of the others
// (each process has limits of its own): every process ends at once with status 1, and process 0
// names the one that was refused, whichever it is.  The others would otherwise wait without
// end in the run's first collective for the one that never reaches it.  The refused process
// runs under the limits of the test above, through a shell that sets them.
TEST_F(ConsoleSlowTest, WorkerThreadsRefusedOnOneMpiProcessEndEveryProcess) {
    const QString file = dataset(pumpingCube("1e-5"));
    const int cores = std::max(1, QThread::idealThreadCount());
    const qint64 gigabytes = 4 + std::max(1, (cores - 1) / 2);
    const QString limits = QStringLiteral("ulimit -s 1048576; ulimit -v %1; exec \"$0\" \"$@\"").arg(gigabytes << 20);
    const QString many = QString::number(4 * cores);
    const QString program = QStringLiteral(FRAXO_CONS_PROGRAM);
    for (const int refused : {1, 0}) {
        SCOPED_TRACE(refused);
        QStringList ranks[2];
        for (int rank = 0; rank < 2; ++rank)
            ranks[rank] = rank == refused ? QStringList{"-np", "1", "/bin/sh", "-c", limits, program, "-in", file,
                                                        "-procs", many}
                                          : QStringList{"-np", "1", program, "-in", file, "-procs", "1"};
        QProcess process;
        // Unbound, each process may run on every processor, so that -procs may ask for many.
        startMpirun(process, QStringList{"--oversubscribe", "--bind-to", "none"} + ranks[0] + QStringList{":"} +
                                 ranks[1]);
        const Outcome o = outcomeOf(process, 120000, true);
        ASSERT_TRUE(o.finished) << "the job did not end" << o.err.toStdString();
        EXPECT_EQ(o.status, 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("*** MPI process %1: Unable to start %2 worker threads (-procs %2): ")
                                       .arg(refused)
                                       .arg(many)))
            << o.err.toStdString();
        EXPECT_FALSE(o.out.contains("Reading dataset")) << "nothing ran";
        EXPECT_FALSE(QFileInfo::exists(path("cube_results.xml")));
    }
}

// The processes of one MPI job may each run on processors of their own, and -procs is bounded by
// each one's: a -procs that one process refuses (here the one bound to a single processor,
// which allows four threads) ends every process with the status of a refused command line,
// and process 0 names the one that refused it, whichever it is.
TEST_F(ConsoleMpiTest, AThreadCountRefusedByOneMpiProcessEndsEveryProcessAndIsNamed) {
    const QString file = dataset(pumpingCube("1e-5"));
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
    if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "one processor: no process may have more than another";
    int first = 0;
    while (!CPU_ISSET(first, &mine)) ++first;
    const QString program = QStringLiteral(FRAXO_CONS_PROGRAM);
    for (const int refused : {1, 0}) {
        SCOPED_TRACE(refused);
        QStringList ranks[2];
        for (int rank = 0; rank < 2; ++rank) {
            ranks[rank] = QStringList{"-np", "1"};
            if (rank == refused) ranks[rank] << "taskset" << "-c" << QString::number(first);
            ranks[rank] << program << "-in" << file << "-procs" << "6";
        }
        QProcess process;
        startMpirun(process, QStringList{"--oversubscribe", "--bind-to", "none"} + ranks[0] + QStringList{":"} +
                                 ranks[1]);
        const Outcome o = outcomeOf(process, 120000, true);
        ASSERT_TRUE(o.finished) << "the job did not end" << o.err.toStdString();
        EXPECT_EQ(o.status, 2) << o.err.toStdString();
        EXPECT_EQ(o.err.count(QStringLiteral("*** MPI process %1: Option -procs allows at most 4 threads (4 per "
                                             "processor this process may run on), not '6'.")
                                  .arg(refused)),
                  1)
            << o.err.toStdString();
        EXPECT_FALSE(o.out.contains("Reading dataset")) << "nothing ran";
        EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
    }
}

// What the checks and the dataset reader take is bounded: under a limit of about 4 GB on the
// address space (as "ulimit -v 4000000" sets it), a file beyond the bound is refused with its
// size, a file of no line ends is refused at its first line, and a dataset that does not fit
// the memory says so with the bytes it had read, never "std::bad_alloc" nor an abort after the
// results were written.  The large files are sparse: nothing of them is written to the disk.
TEST_F(ConsoleSlowTest, HugeFilesAreRefusedWithTheirSizeAndNeverAbortTheRun) {
    const QString file = dataset(historyCube());
    const auto limited = [](rlim_t bytes) {
        return [bytes] {
            const rlimit space{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &space);
        };
    };
    const rlim_t fourGigabytes = rlim_t(4000000) * 1024;
    constexpr qint64 kMaxInput = qint64(1) << 30;  // the largest file the program reads
    const auto sparse = [this](const char* name, qint64 size) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return path(name);
    };
    const QString test5 = sparse("big5.txt", 5000000000);
    const QString listing2 = sparse("big2.csv", 2000000000);
    const QString unending = sparse("unending.csv", kMaxInput);
    const QString unendingTest = sparse("unending.txt", kMaxInput);
    ASSERT_TRUE(writeFile(path("small.csv"), "H\n1\n"));
    const QString run[] = {"-in", file, "-procs", "1", "-hist", "1"};
    struct Case {
        const char* what;
        QStringList checks;
        QString message;
    };
    const Case cases[] = {
        {"a -test file of 5 GB", {"-test", test5},
         "*** Test file " + test5 + " holds 5000000000 bytes, more than a test file may (at most 1073741824 bytes)."},
        {"a -compare reference of 2 GB", {"-compare", path("small.csv"), listing2, "0"},
         "*** Unable to compare " + path("small.csv") + " with " + listing2 + ": " + listing2 +
             " holds 2000000000 bytes, more than a compared file may (at most 1073741824 bytes)."},
        {"a -compare file of 1 GiB without line ends", {"-compare", unending, path("small.csv"), "0"},
         "*** Error comparing files " + unending + " and " + path("small.csv") + ": line 1 of " + unending +
             " is longer than 16777216 bytes."},
        {"a -test file of 1 GiB without line ends", {"-test", unendingTest},
         "*** Test file " + unendingTest + " has a invalid format. Line 1 is longer than 16777216 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("cube_results.xml"));
        const Outcome o = runModified(QStringList(std::begin(run), std::end(run)) + c.checks, QString(),
                                      limited(fourGigabytes));
        EXPECT_EQ(o.status, 7) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(c.message)) << o.err.toStdString();
        EXPECT_FALSE(o.err.contains("bad_alloc")) << o.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path("cube_results.xml"))) << "the results are written before the checks";
    }

    // A dataset beyond the bound is refused unread.
    const QString huge = sparse("huge.xml", 2 * kMaxInput);
    Outcome o = runModified({"-in", huge}, QString(), limited(fourGigabytes));
    EXPECT_EQ(o.status, 3);
    EXPECT_TRUE(o.err.contains("*** Unable to read '" + huge + "': it holds 2147483648 bytes, more than any dataset "
                               "(at most 1073741824 bytes)."))
        << o.err.toStdString();
    // One that fits the bound but not the memory: a comment of 256 MiB (read as 512 MiB of text)
    // under a limit of 512 MiB, in which the dataset without it runs.
    const rlim_t halfGigabyte = rlim_t(512) << 20;
    o = runModified({"-in", file, "-procs", "1"}, QString(), limited(halfGigabyte));
    ASSERT_EQ(o.status, 0) << "the dataset runs under the limit: " << o.err.toStdString();
    QByteArray bytes = historyCube();
    const qsizetype root = bytes.indexOf("<VERivaderad");
    ASSERT_GT(root, 0);
    bytes.insert(root, "<!-- " + QByteArray(256 << 20, 'x') + " -->\n");
    const QString commented = dataset(bytes, "commented.xml");
    bytes.clear();
    o = runModified({"-in", commented, "-procs", "1"}, QString(), limited(halfGigabyte));
    EXPECT_EQ(o.status, 3) << o.err.toStdString();
    const QRegularExpressionMatch ranOut =
        QRegularExpression("\\*\\*\\* Unable to read '" + QRegularExpression::escape(commented) +
                           "': memory ran out after (\\d+) of its " + QString::number(QFileInfo(commented).size()) +
                           " bytes were read; what it holds needs more memory than this process may use.")
            .match(o.err);
    EXPECT_TRUE(ranOut.hasMatch()) << o.err.toStdString();
    EXPECT_FALSE(o.err.contains("bad_alloc")) << o.err.toStdString();
}

// A standard output that cannot be written ends the program with status 1 and a message on
// the standard error; the run stops at the first failed write and writes no results.
TEST_F(ConsoleTest, AFullStandardOutputEndsTheProgramWithStatusOne) {
    dataset(pumpingCube("1e-5"));
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"exec \"$0\" -h > /dev/full", "*** Unable to write to the standard output: No space left on device.\n"},
        {"exec \"$0\" -in cube.xml -procs 1 > /dev/full",
         "*** Unable to write to the standard output: No space left on device. The run was stopped there, since its "
         "messages would be lost.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome o = runScript(QString::fromLatin1(c.script), folder.path());
        EXPECT_EQ(o.status, 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.endsWith(QString::fromLatin1(c.message))) << o.err.toStdString();
        EXPECT_EQ(filesInFolder(), QStringList{"cube.xml"});
    }
}

// A file named on the command line whose name is no UTF-8 text cannot be opened (the program
// reads every name as UTF-8): that is said, rather than that it cannot be opened or does not
// exist.
TEST_F(ConsoleTest, ANameThatIsNoUtf8TextIsNamedSo) {
    const QString file = dataset(pumpingCube("1e-5"));
    // "n\351.txt", in Latin-1 an e with an acute accent.
    const QByteArray name = QFile::encodeName(folder.path()) + "/n\351.txt";
    // The folder's own clean-up cannot name the file (it reads names as UTF-8), so the test
    // removes it by its bytes, whatever the outcome.
    const std::unique_ptr<const char, void (*)(const char*)> removal(name.constData(),
                                                                     [](const char* n) { ::unlink(n); });
    {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "0 0 0 0\n", 8), 8);
        ::close(fd);
    }
    const Outcome o = runScript(QStringLiteral("exec \"$0\" -in cube.xml -procs 1 -test \"$(printf 'n\\351.txt')\""),
                                folder.path());
    EXPECT_EQ(o.status, 7) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("*** Unable to open test file n\uFFFD.txt: it has a name that is not "
                                              "UTF-8 text, and only such names can be opened: rename it.")))
        << o.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
}

}  // namespace fraxo_cons_test
