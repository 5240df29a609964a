// Study jobs on a real Grid Engine cell: a study of three variants of a small dataset is
// generated, runs as an array job that the job control submits and watches until every task
// has ended, a task whose run fails is recorded as failed, a second job is submitted and
// cancelled, and one variant runs over two MPI processes in the cell.
//
// The cell is no part of a user's machine: these tests run where one is asked for (CI=true,
// or FRAXO_TEST_CLUSTER=1, after scripts/gridengine-cell.sh has set it up).  Elsewhere the
// program reports itself skipped; asked for but without a working cell, it fails and says why.

#include "datafile/datafileload.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/clusterjobs.h"
#include "studies/parametricstudy.h"
#include "studies/studyfiles.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

namespace cluster_test {

using namespace voduzavavedur;

constexpr int skippedStatus = 77;

bool clusterAsked() { return qgetenv("CI") == "true" || qgetenv("FRAXO_TEST_CLUSTER") == "1"; }

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The small cube with one batch step of the given simulated seconds.
QByteArray cubeWithStep(const char* seconds) {
    QByteArray bytes = readAll(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/smallcube.xml"));
    const QByteArray page = QByteArray("<page name=\"batch simulation\"><properties>"
                                       "<group name=\"batch\" prototype=\"yes\"/><group name=\"batch 1\">"
                                       "<item name=\"description\" type=\"string\">run</item>"
                                       "<item name=\"simulation time\">") +
                            seconds +
                            "</item><item name=\"mechanical flag\" type=\"bool\">yes</item></group>"
                            "</properties></page>";
    bytes.replace("</model>", page + "</model>");
    return bytes;
}

// The Young's modulus of the main rock of a dataset, read back through the data-file reader.
double mainRockModulus(const QString& file) {
    ModelData model;
    BatchSimulation batch;
    const DataFileReport report = loadDataFile(file, nullptr, &model, batch, nullptr);
    if (report.failed()) return -1.0;
    const auto rock = model.rockProperties.find(model.material);
    return rock == model.rockProperties.end() ? -1.0 : rock->second.youngsModulus;
}

class ClusterStudyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        startDir = QDir::currentPath();
        // A name of this run: a job left by an earlier run never counts as this one's.
        tag = QStringLiteral("fx%1").arg(QCoreApplication::applicationPid());
        // The cell's jobs find the console program and may start MPI as root through the
        // submission defaults of the study's folder, as a site would set them.
        // The list is quoted: the cell splits an unquoted one at a blank of the build folder's path.
        const QByteArray defaults =
            "-v \"PATH=" + QFile::encodeName(QStringLiteral(FRAXO_CONS_DIR)) +
            ":/usr/local/bin:/usr/bin:/bin,OMPI_ALLOW_RUN_AS_ROOT=1,OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1\"\n";
        ASSERT_TRUE(writeFile(QDir(folder.path()).filePath(QStringLiteral(".sge_request")), defaults));
    }
    void TearDown() override { QDir::setCurrent(startDir); }

    // Loads the base dataset, sets up a study of count realisations in which the main rock's
    // Young's modulus varies (uniformly, by a tenth about its value), and generates the
    // study's datasets in the working folder, as the study editor does.
    void generateVariants(const QByteArray& base, int count) {
        const DataFileReport report = loadDataFile(base, QStringLiteral("base"), nullptr, &model, batch, &study);
        ASSERT_FALSE(report.failed()) << report.messages().join('\n').toStdString();
        run.setWorkingDir(QDir(folder.path()).canonicalPath());
        run.setBaseFileName(QStringLiteral("cube"));
        run.setNoRealizations(count);
        run.setClusterQueue(QStringLiteral("all.q"));
        run.setNoProcesses(1);
        run.setHistorySamplingInterval(500);
        run.setMaxHoursRun(0.1);
        run.setAccMode(1);
        study.ppSetup().fillMaterialsProps(&model);
        ASSERT_EQ(study.ppSetup().materials().size(), 1);
        ParamMaterial& rock = study.ppSetup().materials()[0];
        const double modulus = model.rockProperties[model.material].youngsModulus;
        rock.setYoungs(Distribution(modulus, 0.1 * modulus, "Uniform"));
        rock.setActive(true);
        QString error;
        ASSERT_TRUE(generateStudyFiles(model, batch, study, variants, error)) << error.toStdString();
        ASSERT_EQ(variants.size(), count);
    }

    // Asks the job control until the job of the study's name is no longer listed.
    bool watchUntilEnded(int seconds) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            if (!run.jobIsRunning()) return true;
            QThread::msleep(500);
        }
        return false;
    }

    // The job number in qsub's answer ("Your job 12 ..." or "Your job-array 12.1-3:1 ...").
    static int jobNumber(const QString& answer) {
        static const QRegularExpression number(QStringLiteral("^Your job(?:-array)? (\\d+)"));
        const QRegularExpressionMatch m = number.match(answer);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The joined output of each task of a job: "<job name>.o<number>[.<task>]".
    QString taskOutput(const QString& name, int job, int task) const {
        const QString stem = QStringLiteral("%1.o%2").arg(name).arg(job);
        const QString withTask = QDir(folder.path()).filePath(stem + QStringLiteral(".%1").arg(task));
        return QString::fromLocal8Bit(readAll(QFileInfo::exists(withTask) ? withTask : QDir(folder.path()).filePath(stem)));
    }

    // The exit status of each ended task of a job as the cell's accounting records it, task by
    // task; the records are awaited until count tasks are there (the cell writes them a moment
    // after the job leaves the list).
    static QMap<int, int> recordedStatuses(int job, int count) {
        static const QRegularExpression field(QStringLiteral("^(taskid|exit_status)\\s+(\\S+)"),
                                              QRegularExpression::MultilineOption);
        QMap<int, int> statuses;
        QElapsedTimer clock;
        clock.start();
        while (statuses.size() < count && clock.elapsed() < 30000) {
            QProcess qacct;
            qacct.start(QStringLiteral("qacct"), {QStringLiteral("-j"), QString::number(job)});
            qacct.waitForFinished(10000);
            statuses.clear();
            int task = 0;
            for (auto it = field.globalMatch(QString::fromLocal8Bit(qacct.readAllStandardOutput())); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (m.captured(1) == QLatin1String("taskid")) task = m.captured(2).toInt();
                else statuses.insert(task, m.captured(2).toInt());
            }
            if (statuses.size() < count) QThread::msleep(500);
        }
        return statuses;
    }

    QTemporaryDir folder;
    QString startDir;
    QString tag;
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study{&batch};
    ParametricStudyRun& run = study.ppRun();
    QStringList variants;  // the generated datasets, full paths in realisation order
};

TEST_F(ClusterStudyTest, ThreeVariantsRunAsAnArrayJobThatIsWatchedToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(generateVariants(cubeWithStep("0.0001"), 3));
    QList<double> moduli;
    for (const QString& variant : variants) moduli << mainRockModulus(variant);
    ASSERT_NE(moduli.at(0), moduli.at(1)) << "each variant has a rock of its own";
    ASSERT_NE(moduli.at(1), moduli.at(2));
    run.setJobName(tag);
    QString error;
    ASSERT_TRUE(run.generateSGEscriptJob(error)) << error.toStdString();

    QString answer;
    run.startJob(&answer);
    const int job = jobNumber(answer);
    ASSERT_GT(job, 0) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("1-3:1"))) << answer.toStdString();
    EXPECT_TRUE(run.jobIsRunning()) << "the job is listed right after its submission";
    // A second submission under the same name is refused while the first is listed.
    EXPECT_THROW(run.startJob(nullptr), kavoro::Exception);
    EXPECT_FALSE(run.checkStatus().isEmpty());

    ASSERT_TRUE(watchUntilEnded(240)) << run.checkStatus().toStdString();
    for (int task = 1; task <= 3; ++task) {
        SCOPED_TRACE(task);
        const QString output = taskOutput(tag, job, task);
        EXPECT_TRUE(output.contains(QStringLiteral("--- Batch Item Name: run"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("***"))) << output.toStdString();
        const QString results = QDir(folder.path()).filePath(QStringLiteral("cube_%1_results.xml").arg(task));
        ASSERT_TRUE(QFileInfo::exists(results)) << QDir(folder.path()).entryList().join(' ').toStdString();
        EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("cube_%1_results.sav").arg(task))));
        // Each task ran its own variant: the results carry that variant's rock.
        EXPECT_EQ(mainRockModulus(results), moduli.at(task - 1));
        EXPECT_EQ(readAll(results).count("Completed"), 1);
    }
}

// A task whose run fails ends with the run's status, and the cell records that task as failed
// while the task beside it that ran is recorded as a success.
TEST_F(ClusterStudyTest, ATaskWhoseRunFailsIsRecordedAsFailed) {
    ASSERT_NO_FATAL_FAILURE(generateVariants(cubeWithStep("0.0001"), 1));
    const QString broken = QDir(folder.path()).filePath(QStringLiteral("broken.xml"));
    ASSERT_TRUE(writeFile(broken, "<?xml version=\"1.0\"?>\n<notes>not a dataset</notes>\n"));
    run.setJobName(tag + QStringLiteral("f"));
    QString error;
    ASSERT_TRUE(run.generateSGEscriptJob(error, {variants.first(), broken})) << error.toStdString();
    QString answer;
    run.startJob(&answer);
    const int job = jobNumber(answer);
    ASSERT_GT(job, 0) << answer.toStdString();
    ASSERT_TRUE(watchUntilEnded(240)) << run.checkStatus().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("cube_1_results.xml"))))
        << taskOutput(run.jobName(), job, 1).toStdString();
    EXPECT_TRUE(taskOutput(run.jobName(), job, 2).contains(QStringLiteral("***")))
        << taskOutput(run.jobName(), job, 2).toStdString();
    const QMap<int, int> statuses = recordedStatuses(job, 2);
    ASSERT_EQ(statuses.keys(), (QList<int>{1, 2})) << "the cell's accounting lists both tasks";
    EXPECT_EQ(statuses.value(1), 0);
    EXPECT_EQ(statuses.value(2), 3) << "the console program's status for a file that is no dataset";
}

TEST_F(ClusterStudyTest, ASubmittedJobIsCancelledAndLeavesNoResults) {
    // A step far longer than the test: only the cancellation ends it.
    ASSERT_NO_FATAL_FAILURE(generateVariants(cubeWithStep("1000"), 1));
    run.setJobName(tag + QStringLiteral("c"));
    QString error;
    ASSERT_TRUE(run.generateSGEscriptJob(error, variants)) << error.toStdString();
    QString answer;
    run.startJob(&answer);
    const int job = jobNumber(answer);
    ASSERT_GT(job, 0) << answer.toStdString();
    // Let it start, so that a running task is cancelled, not only a waiting one.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && !run.checkStatus().contains(QRegularExpression(QStringLiteral("\\s+r\\s+")))) QThread::msleep(300);

    QString reply;
    run.killJob(job, &reply);
    EXPECT_TRUE(reply.contains(QString::number(job))) << reply.toStdString();
    ASSERT_TRUE(watchUntilEnded(60)) << run.checkStatus().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("cube_1_results.xml"))));
    // A job that is gone cannot be cancelled twice: the scheduler's refusal is reported.  The
    // master may still accept a second forced deletion while it finishes the first, so the
    // refusal is awaited for a while.
    bool refused = false;
    clock.restart();
    while (!refused && clock.elapsed() < 30000) {
        try {
            run.killJob(job, nullptr);
            QThread::msleep(500);
        } catch (const kavoro::Exception&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused) << "a second cancel of the ended job " << job << " was still accepted after 30 s";
}

TEST_F(ClusterStudyTest, OneVariantRunsOverTwoMpiProcessesInTheCell) {
    ASSERT_NO_FATAL_FAILURE(generateVariants(cubeWithStep("0.0001"), 1));
    run.setJobName(tag + QStringLiteral("m"));
    run.setParalellEnvironment(QStringLiteral("mpi"));
    run.setDoms(2, 1, 1);
    QString error;
    ASSERT_TRUE(run.generateSGEMPIscriptJob(error, variants, false)) << error.toStdString();
    EXPECT_TRUE(readAll(QDir(folder.path()).filePath(run.jobName())).contains("#$ -pe mpi 2\n"));
    QString answer;
    run.startJob(&answer);
    const int job = jobNumber(answer);
    ASSERT_GT(job, 0) << answer.toStdString();
    ASSERT_TRUE(watchUntilEnded(240)) << run.checkStatus().toStdString();
    const QString output = taskOutput(run.jobName(), job, 1);
    EXPECT_EQ(output.count(QStringLiteral("--- Model decomposed over 2 MPI processes.")), 1) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("***"))) << output.toStdString();
    const QString results = QDir(folder.path()).filePath(QStringLiteral("cube_1_results.xml"));
    ASSERT_TRUE(QFileInfo::exists(results)) << output.toStdString();
    EXPECT_EQ(mainRockModulus(results), mainRockModulus(variants.first()));
}

}  // namespace cluster_test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!cluster_test::clusterAsked()) {
        std::printf("Skipped: the cluster tests need a Grid Engine cell. Set FRAXO_TEST_CLUSTER=1 (CI sets CI=true) "
                    "and run scripts/gridengine-cell.sh as root to set one up on this machine.\n");
        return cluster_test::skippedStatus;
    }
    // Asked for: without a cell that answers, fail and say why rather than skip.
    try {
        voduzavavedur::BatchSimulation batch;
        voduzavavedur::ParametricStudyRun probe(&batch);
        probe.setClusterQueue(QStringLiteral("all.q"));
        QStringList environments;
        probe.availablePE(environments);
        if (!environments.contains(QStringLiteral("mpi"))) {
            std::fprintf(stderr, "FAILED: no Grid Engine cell with the queue all.q and the parallel environment mpi "
                                 "answers: run scripts/gridengine-cell.sh as root first.\n");
            return 1;
        }
    } catch (const kavoro::Exception& e) {
        std::fprintf(stderr, "FAILED: the Grid Engine cell cannot be reached: %s\nRun scripts/gridengine-cell.sh as root first.\n",
                     e.what());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
