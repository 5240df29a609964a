// A study run from the parametric study dialog on a real Grid Engine cell, as a user runs it:
// the three realisations of a small dataset and the job script are generated, the job is
// submitted and watched through the dialog's status until it has ended, and each task's
// results are collected.  A second job is submitted and cancelled from the dialog.
//
// The cell is no part of a user's machine: these tests run where one is asked for (CI=true,
// or FRAXO_TEST_CLUSTER=1, after scripts/gridengine-cell.sh has set it up).  Elsewhere the
// program reports itself skipped; asked for but without a working cell, it fails and says why.

#include "studytesting.h"

#include "parametricstudydlg.h"
#include "paramresultsdlg.h"
#include "ui_parametricstudydlg.h"
#include "ui_paramresultsdlg.h"

#include "kernel/kernel.h"
#include "ostrel005_64/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdio>
#include <memory>

namespace study_cluster_test {

using namespace setuptest;
using studytest::Records;

constexpr int skippedStatus = 77;

bool clusterAsked() { return qgetenv("CI") == "true" || qgetenv("FRAXO_TEST_CLUSTER") == "1"; }

class StudyOnTheCell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        startDir = QDir::currentPath();
        // A name of this run: a job left by an earlier run never counts as this one's.
        tag = QStringLiteral("fg%1").arg(QCoreApplication::applicationPid());
        // The cell's jobs find the console program and may start MPI as root through the
        // submission defaults of the study's folder, as a site would set them.
        // The list is quoted: the cell splits an unquoted one at a blank of the build folder's path.
        const QByteArray defaults =
            "-v \"PATH=" + QFile::encodeName(QStringLiteral(FRAXO_CONS_DIR)) +
            ":/usr/local/bin:/usr/bin:/bin,OMPI_ALLOW_RUN_AS_ROOT=1,OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1\"\n";
        ASSERT_TRUE(studytest::writeFile(QDir(folder.path()).filePath(QStringLiteral(".sge_request")), defaults));
        dialogs().clear();
    }
    void TearDown() override { QDir::setCurrent(startDir); }

    QString dir() const { return QDir(folder.path()).canonicalPath(); }

    // Opens the dialog on a dataset of simulated seconds whose rock's Young's modulus varies
    // by a tenth, and fills the job definition as a user does for the cell's queue.
    ParametricStudyDlg& openStudy(const char* seconds, const QString& jobName) {
        EXPECT_TRUE(studytest::load(r, studytest::cubeWithStep(seconds)));
        r.study.ppSetup().fillMaterialsProps(&r.model);
        auto& rock = r.study.ppSetup().materials()[0];
        const double modulus = r.model.rockProperties[r.model.material].youngsModulus;
        rock.setYoungs(voduzavavedur::Distribution(modulus, 0.1 * modulus, "Uniform"));
        rock.setActive(true);
        dlg = std::make_unique<ParametricStudyDlg>(dir() + "/cube.xml", &r.model, &r.batch, &r.study);
        showAndWait(dlg.get());
        auto& u = dlg->form();
        u.paramStudyTabWidget->setCurrentWidget(u.paramStudyRun);
        typeInto(u.workingDirEdt, dir());
        typeInto(u.baseFileNameEdt, QStringLiteral("cube"));
        typeInto(u.jobNameEdt, jobName);
        click(u.refreshBt);
        const int queue = u.clusterQueueCb->findData(QStringLiteral("all.q"));
        EXPECT_GE(queue, 0) << "the cell's queue is offered";
        u.clusterQueueCb->setCurrentIndex(queue);
        EXPECT_TRUE(u.clusterQueueCb->currentText().startsWith(QStringLiteral("all.q\t\tAvail = ")));
        // No parallel environment: one slot per task.
        EXPECT_EQ(u.parallelEnvironmentCb->currentText(), QString());
        u.noProcessesSb->setValue(1);
        u.maxRunTimeDsb->setValue(0.1);
        u.histSamplingIntervalSb->setValue(500);
        click(u.accumDeterministicFloatQuadBt);
        click(u.paramStudyFilesRb);
        u.noRealizationsSb->setValue(3);
        return *dlg;
    }

    // Presses "Check Status" until the job's name has left the status listing.
    bool watchUntilEnded(int seconds) {
        auto& u = dlg->form();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            click(u.checkStatusBt);
            if (!u.statusEdt->toPlainText().contains(dlg->form().jobNameEdt->text())) return true;
            waitFor([] { return false; }, 1000);
        }
        return false;
    }

    static int jobNumber(const QString& answer) {
        static const QRegularExpression number(QStringLiteral("^Your job(?:-array)? (\\d+)"));
        const QRegularExpressionMatch m = number.match(answer);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    QString submitAnswer() const {
        for (const auto& a : dialogs().asked())
            if (a.title.startsWith(QStringLiteral("Job submit "))) return a.text;
        return {};
    }

    QTemporaryDir folder;
    QString startDir;
    QString tag;
    Records r;
    std::unique_ptr<ParametricStudyDlg> dlg;
};

TEST_F(StudyOnTheCell, AThreeVariantStudyIsGeneratedSubmittedWatchedAndCollectedFromTheDialog) {
    auto& u = openStudy("0.0001", tag).form();
    click(u.generateBt);
    ASSERT_EQ(dlg->fileList().size(), 3) << dialogs().transcript().toStdString();
    QList<double> moduli;
    for (const QString& file : dlg->fileList()) moduli << studytest::mainRockModulus(file);
    ASSERT_NE(moduli[0], moduli[1]) << "each realisation has a rock of its own";
    ASSERT_NE(moduli[1], moduli[2]);
    const QByteArray script = studytest::readAll(dir() + "/" + tag);
    ASSERT_TRUE(script.contains("#$ -q  all.q")) << script.toStdString();
    ASSERT_TRUE(u.submitBt->isEnabled());

    dialogs().clear();
    click(u.submitBt);
    const QString answer = submitAnswer();
    const int job = jobNumber(answer);
    ASSERT_GT(job, 0) << dialogs().transcript().toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("1-3:1"))) << answer.toStdString();
    EXPECT_TRUE(dlg->statusTimer()->isActive()) << "a submission starts the polling";
    EXPECT_TRUE(u.statusEdt->toPlainText().contains(tag)) << "the job is listed right after its submission";

    // A second submission under the same name is refused while the first is listed.
    dialogs().clear();
    click(u.submitBt);
    ASSERT_FALSE(dialogs().asked().empty());
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error submiting job"));

    ASSERT_TRUE(watchUntilEnded(240)) << u.statusEdt->toPlainText().toStdString();
    for (int task = 1; task <= 3; ++task) {
        SCOPED_TRACE(task);
        const QString results = dir() + QStringLiteral("/cube_%1_results.xml").arg(task);
        ASSERT_TRUE(QFileInfo::exists(results)) << QDir(dir()).entryList().join(' ').toStdString();
        // Each task ran its own realisation: the results carry that realisation's rock.
        EXPECT_EQ(studytest::mainRockModulus(results), moduli.at(task - 1));
        EXPECT_EQ(studytest::readAll(results).count("Completed"), 1);
    }

    // The study's statistics, gathered from the tasks' post-processing folder: the cube has no
    // clusters, so there are no peak pressures or fracture areas to sum up.
    QString summary;
    whenModal<ParamResultsDlg>([&summary](ParamResultsDlg& d) {
        click(d.form().resultsBt);
        summary = d.form().resultsEdt->toPlainText();
        click(d.form().cancelBt);
    });
    click(u.resultsBt);
    EXPECT_EQ(summary, QStringLiteral("No statistics found."));
}

// The study shipped in examples/parametric-study, run as its guide walks through the dialog:
// the dataset's own study settings fill the tabs, the user gives the working directory, a base
// file name and the cell's queue, generates, submits and watches the job, and each task grows
// the example's fracture in a rock of its own.
TEST_F(StudyOnTheCell, TheShippedStudyRunsOnTheCellAsItsGuideSays) {
    const QByteArray example = studytest::readAll(QStringLiteral(FRAXO_EXAMPLES_DIR "/parametric-study/study.xml"));
    ASSERT_TRUE(studytest::writeFile(dir() + "/study.xml", example));
    ASSERT_TRUE(studytest::load(r, example));
    dlg = std::make_unique<ParametricStudyDlg>(dir() + "/study.xml", &r.model, &r.batch, &r.study);
    showAndWait(dlg.get());
    auto& u = dlg->form();
    // What the dataset brings: three realisations of the granite's modulus, the job's name,
    // one thread a task, the run time, the sampling and a deterministic run.
    u.paramStudyTabWidget->setCurrentWidget(u.paramStudySetup);
    EXPECT_EQ(u.noRealizationsSb->value(), 3);
    u.paramStudyTabWidget->setCurrentWidget(u.paramStudyRun);
    EXPECT_EQ(u.jobNameEdt->text(), QStringLiteral("radialstudy"));
    EXPECT_EQ(u.noProcessesSb->value(), 1);
    EXPECT_DOUBLE_EQ(u.maxRunTimeDsb->value(), 0.1);
    EXPECT_EQ(u.histSamplingIntervalSb->value(), 100);
    EXPECT_TRUE(u.accumDeterministicFloatQuadBt->isChecked());
    EXPECT_TRUE(u.paramStudyFilesRb->isChecked());
    // What the user gives: the folder, the base name, the job's name of this run and the queue.
    typeInto(u.workingDirEdt, dir());
    typeInto(u.baseFileNameEdt, QStringLiteral("study"));
    typeInto(u.jobNameEdt, tag + "s");
    click(u.refreshBt);
    const int queue = u.clusterQueueCb->findData(QStringLiteral("all.q"));
    ASSERT_GE(queue, 0) << "the cell's queue is offered";
    u.clusterQueueCb->setCurrentIndex(queue);

    click(u.generateBt);
    ASSERT_EQ(dlg->fileList().size(), 3) << dialogs().transcript().toStdString();
    QList<double> moduli;
    for (const QString& file : dlg->fileList()) moduli << studytest::mainRockModulus(file);
    EXPECT_NE(moduli[0], moduli[1]);
    EXPECT_NE(moduli[1], moduli[2]);
    const QByteArray script = studytest::readAll(dir() + "/" + tag + "s");
    EXPECT_TRUE(script.contains("#$ -t 1-3")) << script.toStdString();
    EXPECT_TRUE(script.contains("fraxo_cons_3.0 -in study_${SGE_TASK_ID}.xml -procs 1 -hist 100")) << script.toStdString();

    dialogs().clear();
    click(u.submitBt);
    ASSERT_GT(jobNumber(submitAnswer()), 0) << dialogs().transcript().toStdString();
    ASSERT_TRUE(watchUntilEnded(300)) << u.statusEdt->toPlainText().toStdString();
    for (int task = 1; task <= 3; ++task) {
        SCOPED_TRACE(task);
        const QString results = dir() + QStringLiteral("/study_%1_results.xml").arg(task);
        // The task's own output file says why when it wrote no results.
        const QStringList output = QDir(dir()).entryList({QStringLiteral("%1s.o*.%2").arg(tag).arg(task)});
        ASSERT_TRUE(QFileInfo::exists(results))
            << QDir(dir()).entryList().join(' ').toStdString() << "\n"
            << (output.isEmpty() ? QByteArray() : studytest::readAll(dir() + "/" + output[0])).toStdString();
        EXPECT_EQ(studytest::mainRockModulus(results), moduli.at(task - 1));
        // Each task's microcrack listing: the fracture grew in every realisation.
        const QStringList listings = QDir(dir() + "/post_process")
                                         .entryList({QStringLiteral("study_%1_*_mc.csv").arg(task)}, QDir::Files);
        ASSERT_EQ(listings.size(), 1) << QDir(dir() + "/post_process").entryList().join(' ').toStdString();
        const QByteArray listing = studytest::readAll(dir() + "/post_process/" + listings[0]);
        EXPECT_GT(listing.count('\n'), 5) << listing.toStdString();
    }
}

TEST_F(StudyOnTheCell, ASubmittedJobIsTerminatedFromTheDialog) {
    // A step far longer than the test: only the cancellation ends it.
    auto& u = openStudy("100000", tag + "c").form();
    u.noRealizationsSb->setValue(1);
    click(u.generateBt);
    ASSERT_EQ(dlg->fileList().size(), 1) << dialogs().transcript().toStdString();
    dialogs().clear();
    click(u.submitBt);
    const int job = jobNumber(submitAnswer());
    ASSERT_GT(job, 0) << dialogs().transcript().toStdString();

    u.paramStudyTabWidget->setCurrentWidget(u.paramStudyResults);
    u.jobNumberSb->setValue(job);
    dialogs().clear();
    click(u.terminateJobBt);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Job %1 terminated").arg(job));
    EXPECT_TRUE(dialogs().asked()[0].text.contains(QString::number(job))) << dialogs().asked()[0].text.toStdString();
    EXPECT_TRUE(watchUntilEnded(60)) << u.statusEdt->toPlainText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir() + "/cube_1_results.xml"));
}

}  // namespace study_cluster_test

int main(int argc, char** argv) {
    if (!study_cluster_test::clusterAsked()) {
        std::printf("Skipped: the cluster tests need a Grid Engine cell. Set FRAXO_TEST_CLUSTER=1 (CI sets CI=true) "
                    "and run scripts/gridengine-cell.sh as root to set one up on this machine.\n");
        return study_cluster_test::skippedStatus;
    }
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    const int result = study_cluster_test::runWithApplication(argc, argv, [&] {
        auto kernel = std::make_unique<voduzavavedur::Kernel>();
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    });
    MPI_Finalize();
    return result;
}
