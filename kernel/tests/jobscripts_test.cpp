// The C-shell job scripts of a study: each form's text line for line, the settings that add or
// leave out a line, the run-time limit, the accumulation letter and the epsilon value under a
// comma-decimal locale, the record changes the generators make, their failures, and the names
// they refuse.

#include "studies/batchsimulation.h"
#include "studies/clusterjobs.h"
#include "studies/parametricstudy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <functional>

namespace jobscripts_test {

using namespace voduzavavedur;

// Gives the whole content of a file, or the marker "<missing>" when it cannot be opened, so that
// an absent script and an empty one compare differently. Two absent files would compare equal, so
// a test that compares two readings must first check that one of them holds real text.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lines joined, each ended by a line feed, as the script file holds them.
QByteArray script(std::initializer_list<const char*> lines) {
    QByteArray text;
    for (const char* line : lines) text += QByteArray(line) + '\n';
    return text;
}

// Gives each test an empty temporary folder and one record with the base name "v". The generators
// change the process's current directory and the record itself, so tests that need the defaults of
// a record build their own instead of using run.
class JobScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Must be read before a generator runs: the failure tests compare the current directory
        // with it, and TearDown returns to it before the temporary folder is destroyed.
        startDir = QDir::currentPath();
        run.setWorkingDir(folder.path());
        // The base name serves twice: it replaces a blank job name, and it begins the data file
        // names of the numbered form, as in v-r${SGE_TASK_ID}.xml.
        run.setBaseFileName(QStringLiteral("v"));
    }
    // The generators leave the process in the study's folder: go back for the next test.
    void TearDown() override { QDir::setCurrent(startDir); }
    QString inFolder(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    QString startDir;
    // Must stay declared before run, which holds its address: members are built in the order of
    // declaration and destroyed in reverse, so the batch outlives the record.
    BatchSimulation batch;
    ParametricStudyRun run{&batch};
};

// The settings of the list example: job frac, files v_1..v_3, 2.5 h, queue all.q, parallel
// environment smp, 8 processes, sampling 500, accumulation mode 0.
void listExample(ParametricStudyRun& r) {
    r.setJobName(QStringLiteral("frac"));
    r.setMaxHoursRun(2.5);
    r.setClusterQueue(QStringLiteral("all.q"));
    r.setParalellEnvironment(QStringLiteral("smp"));
    r.setNoProcesses(8);
    r.setHistorySamplingInterval(500);
    r.setAccMode(0);
}

// The settings of the MPI example: file v_1.xml, 600 h, queue "Default", parallel environment
// mpi, 4 processes, domains 4 x 2 x 1, accumulation mode 1, epsilon 0.001.
void mpiExample(ParametricStudyRun& r) {
    r.setJobName(QStringLiteral("frac"));
    r.setMaxHoursRun(600.0);
    // This spelling of the queue leaves the "-q" line out of the script, while "all.q" in the list
    // example is written.
    r.setClusterQueue(QStringLiteral("Default"));
    r.setParalellEnvironment(QStringLiteral("mpi"));
    r.setNoProcesses(4);
    r.setHistorySamplingInterval(500);
    // The product 4 x 2 x 1 = 8 is the number of MPI processes: it gives "-t 1-8:8", a single task
    // because the step equals the upper end, and "-np 8". Times the 4 processes set above it gives
    // the 32 slots of "-pe mpi 32".
    r.setDoms(4, 2, 1);
    r.setAccMode(1);
    r.setOverrideCalculatedEpsilonValueOn(true);
    r.setOverrideCalculatedEpsilonValue(0.001);
}

// Selects the generator that generate() calls, so that one table of cases can mix the three forms.
enum class Form { List, Numbered, Mpi };

// Brings the three generators to one signature. The result and the error text are passed on as the
// generator leaves them.
bool generate(ParametricStudyRun& r, Form form, const QStringList& files, QString& error) {
    switch (form) {
    case Form::List: return r.generateSGEscriptJob(error, files);
    // The numbered form takes no list, so files is ignored here; its task count comes from the
    // record's number of realizations.
    case Form::Numbered: return r.generateSGEscriptJob(error);
    case Form::Mpi: return r.generateSGEMPIscriptJob(error, files, true);
    }
    // Reached only by a value outside the three enumerators; the switch has no default, so a
    // compiler can warn when a form is added and not handled.
    return false;
}

// Compares whole scripts byte by byte, including doubled and trailing blanks, so a change of
// spacing in a generator fails here. The cases leave many settings at their defaults, which pins
// those too: 24 processes, sampling 500, 600 hours, domains 20 x 2 x 2 and accumulation letter n.
TEST_F(JobScriptTest, EachFormWritesItsScriptLineForLine) {
    struct Case {
        const char* what;
        Form form;
        // Applied after the working directory and the base name are set, so a case may override
        // either. The function type takes both the named examples above and lambdas.
        std::function<void(ParametricStudyRun&)> settings;
        QStringList files;
        // The expected file name and also the job name expected in the record afterwards, since
        // the script is written under the job's name.
        QString fileName;
        QByteArray expected;
    };
    const QStringList three{"v_1.xml", "v_2.xml", "v_3.xml"};
    const std::vector<Case> cases{
        {"list example", Form::List, listExample, three, "frac",
         script({"#!/bin/csh -f", "#$ -N frac", "#$ -t 1-3:1", "#$ -l h_rt=2:30:00", "#$ -cwd", "#$ -j y",
                 "#$ -q  all.q", "#$ -pe smp 8", "set inputfiles = ( v_1.xml v_2.xml v_3.xml )",
                 "fraxo_cons_3.0 -in $inputfiles[$SGE_TASK_ID] -procs 8 -hist 500 -acc n ", "exit $status"})},
        {"MPI example: the launcher reads the machine file and spreads the processes by host",
         Form::Mpi, mpiExample, {"v_1.xml"}, "frac",
         script({"#!/bin/csh -f", "#$ -N frac", "#$ -t 1-8:8", "#$ -l h_rt=600:0:00", "#$ -cwd", "#$ -j y",
                 "#$ -pe mpi 32", "set MACH = $TMPDIR/machines ",
                 "mpirun -machinefile $MACH -np 8 --map-by node fraxo_cons_3.0 -in v_1.xml -procs 4 -hist 500"
                 " -doms 4 2 1  -acc d -epsilon 0.001",
                 "exit $status"})},
        {"numbered form, blank job name, project with blanks around it, queue Default with blanks",
         Form::Numbered,
         [](ParametricStudyRun& r) {
             // A name of blanks counts as no name: the base name "well" takes its place in the
             // "-N" line, as the file name and in the record.
             r.setJobName(QStringLiteral("   "));
             r.setBaseFileName(QStringLiteral("well"));
             // The project is written with its blanks, hence the two blanks in "#$ -P  proj ". A
             // project of blanks alone, as in the next case, leaves the line out.
             r.setProjectName(QStringLiteral(" proj "));
             r.setNoRealizations(4);
             // The fraction 0.05 h is 3 minutes, and the minutes are not padded: "1:3:00", not
             // "1:03:00".
             r.setMaxHoursRun(1.05);
             // The blanks around the word do not hide it: the queue still counts as "Default" and
             // no "-q" line is written.
             r.setClusterQueue(QStringLiteral(" Default "));
             r.setNoProcesses(2);
             r.setHistorySamplingInterval(100);
             r.setAccMode(2);
         },
         {}, "well",
         script({"#!/bin/csh -f", "#$ -N well", "#$ -P  proj ", "#$ -t 1-4:1", "#$ -l h_rt=1:3:00", "#$ -cwd",
                 "#$ -j y", "fraxo_cons_3.0 -in well_${SGE_TASK_ID}.xml -procs 2 -hist 100 -acc i ", "exit $status"})},
        {"numbered form with a connect symbol of its own, queue default in small letters, mode outside 0 to 2",
         Form::Numbered,
         [](ParametricStudyRun& r) {
             r.setJobName(QStringLiteral("job7"));
             // Replaces the underscore between base name and task number: "v" + "-r" +
             // "${SGE_TASK_ID}.xml".
             r.setFileConnectSymbol(QStringLiteral("-r"));
             r.setProjectName(QStringLiteral("  "));
             r.setNoRealizations(15);
             r.setMaxHoursRun(-1.5);
             // The comparison with "Default" minds capitals, so this spelling is taken as the name
             // of a real queue and written.
             r.setClusterQueue(QStringLiteral("default"));
             r.setParalellEnvironment(QStringLiteral("smp"));
             // A mode without a letter keeps the option and leaves its value empty, so "-acc" is
             // followed by two blanks.
             r.setAccMode(5);
         },
         {}, "job7",
         script({"#!/bin/csh -f", "#$ -N job7", "#$ -t 1-15:1", "#$ -l h_rt=1:30:00", "#$ -cwd", "#$ -j y",
                 "#$ -q  default", "#$ -pe smp 24", "fraxo_cons_3.0 -in v-r${SGE_TASK_ID}.xml -procs 24 -hist 500 -acc  ",
                 "exit $status"})},
        {"MPI form with the default domains, no parallel environment, epsilon off", Form::Mpi,
         [](ParametricStudyRun& r) {
             // Without domains of its own the record gives 20 x 2 x 2 = 80 MPI processes, seen in
             // "-t 1-80:80" and "-np 80". No parallel environment is set, so the "-pe" line is
             // left out although the form is MPI.
             r.setJobName(QStringLiteral("big"));
             r.setMaxHoursRun(0.25);
         },
         {"run/v_9.xml"}, "big",
         script({"#!/bin/csh -f", "#$ -N big", "#$ -t 1-80:80", "#$ -l h_rt=0:15:00", "#$ -cwd", "#$ -j y",
                 "set MACH = $TMPDIR/machines ",
                 "mpirun -machinefile $MACH -np 80 --map-by node fraxo_cons_3.0 -in run/v_9.xml -procs 24 -hist 500"
                 " -doms 20 2 2  -acc n ",
                 "exit $status"})},
        {"MPI form with the default domains and a parallel environment: 24 x 80 slots", Form::Mpi,
         [](ParametricStudyRun& r) {
             r.setJobName(QStringLiteral("big"));
             // Naming an environment adds the "-pe" line, whose slots are the 80 MPI processes
             // times the default 24 processes: 1920.
             r.setParalellEnvironment(QStringLiteral("orte"));
             r.setOverrideCalculatedEpsilonValueOn(true);
             r.setOverrideCalculatedEpsilonValue(0.00001);
         },
         {"v_1.xml"}, "big",
         script({"#!/bin/csh -f", "#$ -N big", "#$ -t 1-80:80", "#$ -l h_rt=600:0:00", "#$ -cwd", "#$ -j y",
                 "#$ -pe orte 1920", "set MACH = $TMPDIR/machines ",
                 "mpirun -machinefile $MACH -np 80 --map-by node fraxo_cons_3.0 -in v_1.xml -procs 24 -hist 500"
                 " -doms 20 2 2  -acc n -epsilon 1e-05",
                 "exit $status"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new batch and record for each case keep the settings of one case out of the defaults
        // of the next.
        BatchSimulation b;
        ParametricStudyRun r(&b);
        r.setWorkingDir(folder.path());
        r.setBaseFileName(QStringLiteral("v"));
        c.settings(r);
        // A marker text, so that a generator that cleared or filled the error on success would be
        // noticed.
        QString error = QStringLiteral("untouched");
        EXPECT_TRUE(generate(r, c.form, c.files, error)) << error.toStdString();
        EXPECT_EQ(error, QStringLiteral("untouched")) << "the error text changes on failure only";
        // Read by its full path, so the check holds whichever directory the generator left
        // current. Both sides become std::string so that a failure prints readable text.
        EXPECT_EQ(readAll(inFolder(c.fileName)).toStdString(), c.expected.toStdString());
        EXPECT_EQ(r.jobName(), c.fileName) << "a blank job name is replaced in the record too";
        // The system reports the current directory with symbolic links resolved, and a temporary
        // folder may lie behind one, hence the canonical path on the other side.
        EXPECT_EQ(QDir::currentPath(), QDir(folder.path()).canonicalPath()) << "the study folder stays current";
        // Two cases write a script named "big": without the removal the second could pass over the
        // file of the first.
        QFile::remove(inFolder(c.fileName));
        // Starting each case outside the study folder makes the directory check above prove that
        // this case's own generator went there.
        QDir::setCurrent(startDir);
    }
}

// Covers the conversion of decimal hours to h:m:ss, where the minutes are cut and not rounded and
// the seconds stay 00. For 2.3 the fraction times 60 is slightly below 18 in binary floating
// point, so 17 is written; for 59.999 it is 59.94, giving 59:59:00 and no step to 60 hours.
TEST_F(JobScriptTest, RunTimeLimitIsWholeHoursAndTruncatedMinutesWithoutSign) {
    const std::vector<std::pair<double, const char*>> cases{
        {2.5, "#$ -l h_rt=2:30:00"},  {600.0, "#$ -l h_rt=600:0:00"}, {2.3, "#$ -l h_rt=2:17:00"},
        {1.05, "#$ -l h_rt=1:3:00"},  {-1.5, "#$ -l h_rt=1:30:00"},   {0.25, "#$ -l h_rt=0:15:00"},
        {0.0, "#$ -l h_rt=0:0:00"},   {59.999, "#$ -l h_rt=59:59:00"}, {1e6, "#$ -l h_rt=1000000:0:00"}};
    // One name for all passes: each script is an earlier script of the same job for the next call,
    // which may therefore replace it.
    run.setJobName(QStringLiteral("limit"));
    for (const auto& [hours, line] : cases) {
        SCOPED_TRACE(hours);
        run.setMaxHoursRun(hours);
        QString error;
        ASSERT_TRUE(run.generateSGEscriptJob(error)) << error.toStdString();
        const QList<QByteArray> lines = readAll(inFolder("limit")).split('\n');
        // An unreadable script gives the single line "<missing>"; stopping here keeps at(3) within
        // the list.
        ASSERT_GT(lines.size(), 3);
        // The limit is the fourth line only because no project is set: a "-P" line would stand
        // before the task line and move it down by one.
        EXPECT_EQ(lines.at(3).toStdString(), line);
    }
}

TEST_F(JobScriptTest, CommandLineOptionsForEveryModeAndLocale) {
    // Each option text carries its own blanks on both sides, as the domains do below. Joined in
    // the MPI command line they give the two blanks in " -doms 4 2 1  -acc d ". Values outside 0
    // to 2, on either side, give no letter.
    const std::vector<std::pair<int, const char*>> modes{{0, " -acc n "}, {1, " -acc d "}, {2, " -acc i "},
                                                         {3, " -acc  "},  {-1, " -acc  "}};
    for (const auto& [mode, option] : modes) {
        run.setAccMode(mode);
        EXPECT_EQ(run.getAccModeforCommandLine().toStdString(), option) << mode;
    }
    run.setDoms(3, 1, 12);
    EXPECT_EQ(run.getDomsForCommandLine().toStdString(), " -doms 3 1 12 ");

    // A comma-decimal locale for Qt and, where the system has one, for the C library.
    const QLocale previous;
    // With a comma as decimal sign a number formatted by the locale would read "0,001". The
    // command line must hold a point whatever the user's locale is.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A null locale only asks for the current one. The answer is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
    // When the system lacks this locale the call returns null and changes nothing; the test then
    // goes on with the Qt default alone.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The value is written with at most six significant digits and without trailing zeros, in
    // exponent form for very small or large values: 0.1234567 becomes 0.123457, and 2500000
    // becomes 2.5e+06. A negative value is passed on with its sign.
    const std::vector<std::pair<double, const char*>> values{
        {0.001, "-epsilon 0.001"}, {0.00001, "-epsilon 1e-05"}, {1234.5, "-epsilon 1234.5"},
        {0.1234567, "-epsilon 0.123457"}, {-1.0, "-epsilon -1"}, {2500000.0, "-epsilon 2.5e+06"}};
    run.setOverrideCalculatedEpsilonValueOn(false);
    // A value is stored while the override is off, so the empty result comes from the switch and
    // not from a missing value.
    run.setOverrideCalculatedEpsilonValue(0.5);
    EXPECT_EQ(run.getEpsilonForCommandLine(true), QString()) << "no option while the override is off";
    run.setOverrideCalculatedEpsilonValueOn(true);
    for (const auto& [value, option] : values) {
        run.setOverrideCalculatedEpsilonValue(value);
        EXPECT_EQ(run.getEpsilonForCommandLine(false).toStdString(), option);
        EXPECT_EQ(run.getEpsilonForCommandLine(true).toStdString(), option) << "the units flag changes nothing";
    }
    // And in the script itself.
    run.setJobName(QStringLiteral("eps"));
    // The loop over the modes left -1 in the record, which would write no letter; the text
    // expected below needs the n of mode 0.
    run.setAccMode(0);
    run.setOverrideCalculatedEpsilonValue(0.25);
    QString error;
    EXPECT_TRUE(run.generateSGEMPIscriptJob(error, {"v_1.xml"}, false)) << error.toStdString();
    // The search text runs across the line end, which shows that the epsilon option closes the
    // command line and that the exit line follows at once.
    EXPECT_TRUE(readAll(inFolder("eps")).contains(" -acc n -epsilon 0.25\nexit $status\n"));
    // Both locales belong to the whole process and would reach later tests. The checks after the
    // switch are EXPECT and not ASSERT, so a failed one does not return before these two lines.
    QLocale::setDefault(previous);
    std::setlocale(LC_NUMERIC, cLocale.c_str());
}

TEST_F(JobScriptTest, ListAndMpiFormsCountTheirFilesAndAWrittenScriptIsReplacedNotAppended) {
    run.setJobName(QStringLiteral("count"));
    // A number unlike the length of any list used here, so that the checks below show the count
    // being replaced by the list's.
    run.setNoRealizations(40);
    QString error;
    ASSERT_TRUE(run.generateSGEscriptJob(error, {"a.xml", "b.xml", "c.xml"}));
    EXPECT_EQ(run.noRealizations(), 3);
    const QByteArray first = readAll(inFolder("count"));
    // Also proves that the script was read at all, without which the comparison of the two
    // readings could hold between two missing files.
    EXPECT_TRUE(first.contains("#$ -t 1-3:1\n"));
    ASSERT_TRUE(run.generateSGEscriptJob(error, {"a.xml", "b.xml", "c.xml"}));
    EXPECT_EQ(readAll(inFolder("count")), first) << "a second call writes the same file again";

    // The file there is the list form's script of the same job: the form does not matter for
    // replacing it, the job name does.
    ASSERT_TRUE(run.generateSGEMPIscriptJob(error, {"a.xml"}, false));
    EXPECT_EQ(run.noRealizations(), 1);
}

TEST_F(JobScriptTest, FailuresSayWhyAndLeaveWhatThePartsSay) {
    // Empty lists change nothing.
    run.setJobName(QStringLiteral("   "));
    // A marker: it must survive the refusal, since an empty list is turned down before the files
    // are counted.
    run.setNoRealizations(9);
    // The numbered form takes no list and so has no such failure.
    for (const Form form : {Form::List, Form::Mpi}) {
        QString error;
        EXPECT_FALSE(generate(run, form, {}, error));
        EXPECT_EQ(error, QStringLiteral(" no input files provided"));
        EXPECT_EQ(run.noRealizations(), 9);
        // The blank name is still there, so the refusal also comes before the base name is put in
        // its place.
        EXPECT_EQ(run.jobName(), QStringLiteral("   "));
        EXPECT_EQ(QDir::currentPath(), startDir);
    }
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    // A working directory that does not exist: the record has changed, no file anywhere.
    const QString nowhere = inFolder("no/such/folder");
    // No parent of this path exists either, so going there must fail.
    run.setWorkingDir(nowhere);
    QString error;
    EXPECT_FALSE(run.generateSGEscriptJob(error, {"x.xml", "y.xml"}));
    EXPECT_EQ(error, QStringLiteral(" working directory :%1 cannot be set").arg(nowhere));
    // Counting the files and filling in the job name come before the change of directory, so a
    // failed call still leaves 2 and "v" in the record. A caller cannot take a failure to mean
    // that the record is as it was.
    EXPECT_EQ(run.noRealizations(), 2);
    EXPECT_EQ(run.jobName(), QStringLiteral("v"));
    EXPECT_EQ(QDir::currentPath(), startDir);
    // The script is opened by its bare name, relative to the current directory: going on after the
    // failed change would have put it into the start folder.
    EXPECT_FALSE(QFileInfo::exists(startDir + QStringLiteral("/v")));

    // The script's name is taken by a folder.
    run.setWorkingDir(folder.path());
    // A folder cannot be opened as a file for writing, so the open itself fails; the message names
    // the script without its path.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    run.setJobName(QStringLiteral("taken"));
    EXPECT_FALSE(run.generateSGEscriptJob(error));
    EXPECT_EQ(error, QStringLiteral("cannot open(create) file :taken"));

    // A symbolic link of the script's name is not written through.
    const QString target = inFolder("elsewhere");
    // The link points to a file that does not exist, so an ordinary open for writing would create
    // that file. Its absence afterwards shows that the link was not followed.
    ASSERT_TRUE(QFile::link(target, inFolder("linked")));
    run.setJobName(QStringLiteral("linked"));
    EXPECT_FALSE(run.generateSGEscriptJob(error));
    // Only the beginning is compared, which leaves open what the message adds after the name.
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot open(create) file :linked"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    // An earlier script of the study that its user keeps read-only is not replaced.
    run.setJobName(QStringLiteral("kept"));
    // This first call must succeed: the file then is a script of this very job, which could be
    // replaced but for its permissions.
    ASSERT_TRUE(run.generateSGEscriptJob(error)) << error.toStdString();
    const QByteArray kept = readAll(inFolder("kept"));
    ASSERT_TRUE(QFile::setPermissions(inFolder("kept"), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                            QFileDevice::ReadOther));
    // Makes the next script differ in its "-procs" value, so that the comparison below would show
    // a replacement.
    run.setNoProcesses(run.noProcesses() + 1);
    EXPECT_FALSE(run.generateSGEscriptJob(error));
    EXPECT_EQ(error, QStringLiteral("cannot open(create) file :kept"));
    EXPECT_EQ(readAll(inFolder("kept")), kept);

    // Two files for the MPI form: the script is written for the first, and the result says so.
    run.setJobName(QStringLiteral("two"));
    // False does not mean that no script exists here: the file is written, for the first entry
    // alone, while the record's count becomes 2, the length of the whole list.
    EXPECT_FALSE(run.generateSGEMPIscriptJob(error, {"first.xml", "second.xml"}, false));
    EXPECT_EQ(error, QStringLiteral("MPI script cannot submit more that one file. Script was created for file: 'first.xml.'"));
    EXPECT_EQ(run.noRealizations(), 2);
    const QByteArray text = readAll(inFolder("two"));
    EXPECT_TRUE(text.contains(" -in first.xml -procs ")) << text.toStdString();
    EXPECT_FALSE(text.contains("second.xml"));
}

// Only an earlier script of the same job is replaced.  Any other file of the job's name is
// left as it was, in every form: a dataset of that name, a script of another job, a file that
// merely begins like a script.
TEST_F(JobScriptTest, AFileOfTheJobsNameIsReplacedOnlyWhenItIsAnEarlierScriptOfThatJob) {
    // Begins with the same first line as a script of this job, so the refusal has to come from the
    // "-N" line.
    const QByteArray otherJob = script({"#!/bin/csh -f", "#$ -N other", "exit 0"});
    const struct {
        const char* what;
        QByteArray existing;
        // Both the result expected from generate() and the choice between the two groups of checks
        // below. For "frac2" it is false because the name line must match to its end: "#$ -N frac"
        // is also the beginning of "#$ -N frac2".
        bool replaced;
    } cases[] = {
        {"a dataset without extension", "<?xml version=\"1.0\"?>\n<VERivaderad version=\"2.0.0\"/>\n", false},
        {"a script of another job", otherJob, false},
        {"a job name that the earlier one begins with", script({"#!/bin/csh -f", "#$ -N frac2", "exit 0"}), false},
        {"an empty file", "", false},
        {"an earlier script of this job, of another form", script({"#!/bin/csh -f", "#$ -N frac", "#$ -t 1-9:1"}),
         true},
    };
    for (const Form form : {Form::List, Form::Numbered, Form::Mpi}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(static_cast<int>(form));
            QFile file(inFolder("frac"));
            // Truncating resets whatever the case before left under this name, so the order of
            // forms and cases does not matter.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.existing);
            // Closing writes the buffered bytes out, so the generator sees the whole content when
            // it looks at the file.
            file.close();
            run.setJobName(QStringLiteral("frac"));
            QString error;
            // The file list reaches only the list and MPI forms, and it has one entry because the
            // MPI form reports failure for more.
            EXPECT_EQ(generate(run, form, {"v_1.xml"}, error), c.replaced) << error.toStdString();
            const QByteArray after = readAll(inFolder("frac"));
            if (c.replaced) {
                EXPECT_TRUE(after.startsWith("#!/bin/csh -f\n#$ -N frac\n")) << after.toStdString();
                EXPECT_TRUE(after.endsWith("exit $status\n")) << after.toStdString();
                // The old script had "-t 1-9:1" and no exit line, so a file left untouched cannot
                // pass as replaced.
                EXPECT_NE(after, c.existing);
            } else {
                EXPECT_EQ(error, QStringLiteral("cannot open(create) file :frac (a file of that name is there that is "
                                                "no job script of this study; it is left as it was)"));
                EXPECT_EQ(after, c.existing);
            }
            // The listing includes hidden files, so a temporary or backup file left by a
            // replacement or by a refusal would show.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"frac"});
        }
    }

    // A job name that ends in a dataset's extension is refused before the folder is looked at,
    // so the dataset of that name stays.
    QFile dataset(inFolder("t.xml"));
    ASSERT_TRUE(dataset.open(QIODevice::WriteOnly));
    dataset.write("<dataset/>");
    dataset.close();
    run.setJobName(QStringLiteral("t.xml"));
    QString error;
    EXPECT_FALSE(run.generateSGEscriptJob(error, {"t.xml"}));
    // The extension rule answers first: otherwise the message would be the one about a file of
    // that name already being there.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The job name 't.xml' is refused: it ends in '.xml'"))) << error.toStdString();
    EXPECT_EQ(readAll(inFolder("t.xml")), QByteArray("<dataset/>"));
}

// Each case has one bad name in an otherwise usable record and expects the complete message, which
// tells the kind of name, the value and the reason. Line breaks are shown as \n and \r, so the
// message itself stays on one line.
TEST_F(JobScriptTest, NamesThatTheShellOrTheSchedulerWouldMisreadAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        Form form;
        std::function<void(ParametricStudyRun&)> settings;
        QStringList files;
        QString message;
    };
    // Builds a settings function that sets just the job name. Capturing the bare pointer is
    // enough, since the string literals passed in live as long as the program.
    auto job = [](const char* name) { return [name](ParametricStudyRun& r) { r.setJobName(QString::fromUtf8(name)); }; };
    const QStringList one{"v_1.xml"};
    const std::vector<Case> cases{
        {"job name with a path separator", Form::List, job("../up"), one,
         "The job name '../up' is refused: it holds the path separator '/'; a name may not lead into another folder."},
        {"job name with a blank inside", Form::List, job("my job"), one,
         "The job name 'my job' is refused: it holds a blank, which would split it into two words in the job script "
         "and on the cluster command line."},
        {"job name with a blank around it", Form::List, job(" frac"), one,
         "The job name ' frac' is refused: it holds a blank, which would split it into two words in the job script "
         "and on the cluster command line."},
        {"job name with a line break", Form::Numbered, job("frac\nrm -rf ~"), {},
         "The job name 'frac\\nrm -rf ~' is refused: it holds a line break, which would end or break the line of the "
         "job script."},
        {"job name that a tool would take as an option", Form::List, job("-help"), one,
         "The job name '-help' is refused: it begins with '-', which the cluster tools would read as an option."},
        {"job name with a command substitution", Form::List, job("a`id`"), one,
         "The job name 'a`id`' is refused: it holds the character '`', which the C shell of the job script treats "
         "specially."},
        {"base name that replaces a blank job name", Form::Numbered,
         [](ParametricStudyRun& r) { r.setBaseFileName(QStringLiteral("w;reboot")); }, {},
         "The job name 'w;reboot' is refused: it holds the character ';', which the C shell of the job script treats "
         "specially."},
        {"base name of the numbered files", Form::Numbered,
         [](ParametricStudyRun& r) {
             // A plain job name keeps the base name from being used and checked as the job name,
             // as in the case before; what is refused here is its part in the numbered data files.
             r.setJobName(QStringLiteral("ok"));
             r.setBaseFileName(QStringLiteral("w$HOME"));
         },
         {}, "The base file name 'w$HOME' is refused: it holds the character '$', which the C shell of the job script treats specially."},
        {"connect symbol", Form::Numbered,
         [](ParametricStudyRun& r) {
             r.setJobName(QStringLiteral("ok"));
             r.setFileConnectSymbol(QStringLiteral("|"));
         },
         {}, "The file connect symbol '|' is refused: it holds the character '|', which the C shell of the job script treats specially."},
        {"project", Form::List,
         [](ParametricStudyRun& r) {
             r.setJobName(QStringLiteral("ok"));
             r.setProjectName(QStringLiteral("p\r"));
         },
         one, "The project name 'p\\r' is refused: it holds a line break, which would end or break the line of the job script."},
        {"queue", Form::List,
         [](ParametricStudyRun& r) {
             r.setJobName(QStringLiteral("ok"));
             // The slash is what is refused: "all.q@node1" passes in the test of plain names
             // below.
             r.setClusterQueue(QStringLiteral("all.q@node/1"));
         },
         one, "The cluster queue 'all.q@node/1' is refused: it holds the path separator '/'; a name may not lead into another folder."},
        {"parallel environment", Form::Mpi,
         [](ParametricStudyRun& r) {
             r.setJobName(QStringLiteral("ok"));
             r.setParalellEnvironment(QStringLiteral("mpi 4"));
         },
         one, "The parallel environment 'mpi 4' is refused: it holds a blank, which would split it into two words in the job script and on the cluster command line."},
        {"data file of the list", Form::List, job("ok"), {"v_1.xml", "v_2.xml>x"},
         "The data file 'v_2.xml>x' is refused: it holds the character '>', which the C shell of the job script treats specially."},
        {"data file with a blank", Form::Mpi, job("ok"), {"my run.xml"},
         "The data file 'my run.xml' is refused: it holds a blank, which would split it into two words in the job script and on the cluster command line."},
        {"empty data file inside the list", Form::List, job("ok"), {"v_1.xml", "", "v_3.xml"},
         "The data file '' is refused: it is empty, and the C shell would drop it from the job script's list of "
         "files, so that the later tasks ran the wrong files."},
        {"empty data file of the MPI form", Form::Mpi, job("ok"), {""},
         "The data file '' is refused: it is empty, and the C shell would drop it from the job script's list of "
         "files, so that the later tasks ran the wrong files."},
        {"job name of a dataset", Form::Numbered, job("t.xml"), {},
         "The job name 't.xml' is refused: it ends in '.xml', as a dataset's files do, and the job script written "
         "under that name would replace one."},
        {"job name of a model state, in capitals", Form::List, job("T.SAV"), one,
         "The job name 'T.SAV' is refused: it ends in '.sav', as a dataset's files do, and the job script written "
         "under that name would replace one."},
        {"job name of a page state", Form::Mpi, job("t.prj"), one,
         "The job name 't.prj' is refused: it ends in '.prj', as a dataset's files do, and the job script written "
         "under that name would replace one."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchSimulation b;
        ParametricStudyRun r(&b);
        r.setWorkingDir(folder.path());
        r.setBaseFileName(QStringLiteral("v"));
        c.settings(r);
        QString error;
        EXPECT_FALSE(generate(r, c.form, c.files, error));
        EXPECT_EQ(error.toStdString(), c.message.toStdString());
        // Also shows that the folder is still empty for the next case, so nothing needs to be
        // removed between cases.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no script written";
        // The names are checked before the generator enters the study folder, unlike the failures
        // to open the script.
        EXPECT_EQ(QDir::currentPath(), startDir) << "a refused name changes no directory";
    }
}

// Calls the check of names directly; an empty result means that the name is accepted.
TEST(ClusterNames, PlainNamesAndPathsPass) {
    // The rules differ by kind: a queue may have blanks around it where a job name may not, a data
    // file may hold slashes, and a connect symbol may be empty. For a job name only the ending
    // counts, so "study.xml.job" passes, and so does "xml", which has no point before it.
    for (const auto& [kind, value] : std::vector<std::pair<ClusterNameKind, const char*>>{
             {ClusterNameKind::JobName, "frac_2024-v1.2"},
             {ClusterNameKind::QueueName, " all.q "},
             {ClusterNameKind::QueueName, "all.q@node1"},
             {ClusterNameKind::ParallelEnvironment, "mpi"},
             {ClusterNameKind::ConnectSymbol, ""},
             {ClusterNameKind::ConnectSymbol, "-"},
             {ClusterNameKind::DataFile, "/data/study/well_1.xml"},
             {ClusterNameKind::DataFile, "sub/dir/v,1=2.xml"},
             {ClusterNameKind::JobName, "study.xml.job"},
             {ClusterNameKind::JobName, "xml"},
             {ClusterNameKind::FileId, "Bohrung\u00e42"}}) {
        EXPECT_EQ(clusterNameProblem(kind, QString::fromUtf8(value)), QString()) << value;
    }
    EXPECT_EQ(clusterNameProblem(ClusterNameKind::FileId, QStringLiteral("a\\b")),
              QStringLiteral("The file id 'a\\b' is refused: it holds the character '\\', which the C shell of the job "
                             "script treats specially."));
    // A tab is reported as a break of the line and not as a blank, and the message shows it as it
    // is, whereas line feeds and carriage returns are shown escaped.
    EXPECT_EQ(clusterNameProblem(ClusterNameKind::FileId, QStringLiteral("a\tb")),
              QStringLiteral("The file id 'a\tb' is refused: it holds a tab, which would end or break the line of the "
                             "job script."));
}

}  // namespace jobscripts_test
