// The main of the MPI test programs under mpirun (testmain_mpi.cpp), driven on a program whose
// tests fail on purpose (mpi_runner_sample.cpp): each rank reports each failure of a test,
// rank 0 then names the ranks that failed, and the job ends before the next test; a rank
// that fails and leaves the others waiting in a collective call ends the job after its wait.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct SampleRun {
    bool finished = false;
    int status = -1;
    QString out, err;
};

SampleRun runSample(int processes, const QString& filter, const QString& wait = QString()) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT"), QStringLiteral("1"));
    env.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"), QStringLiteral("1"));
    if (!wait.isEmpty()) env.insert(QStringLiteral("FRAXO_MPI_TEST_WAIT"), wait);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(FRAXO_MPIEXEC),
                  {QStringLiteral("--oversubscribe"), QStringLiteral("-np"), QString::number(processes),
                   QStringLiteral(FRAXO_RUNNER_SAMPLE), QStringLiteral("--gtest_color=no"),
                   QStringLiteral("--gtest_filter=") + filter});
    SampleRun run;
    run.finished = process.waitForFinished(120000);
    if (!run.finished) process.kill();
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(MpiRunner, EveryRankReportsItsFailuresOfATestAndRankZeroSumsThemUp) {
    const SampleRun run =
        runSample(3, QStringLiteral("RunnerSample.Passes*:RunnerSample.FailsOn*:RunnerSample.RunsAfter*"));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_NE(run.status, 0);
    const std::string err = run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("Rank 1 of 3: RunnerSample.FailsOnTwoRanksAtDifferentPlaces failed")), 1)
        << err;
    EXPECT_EQ(run.err.count(QStringLiteral("Rank 2 of 3: RunnerSample.FailsOnTwoRanksAtDifferentPlaces failed")), 2)
        << err;
    EXPECT_TRUE(run.err.contains(QStringLiteral("the first check, on rank 1"))) << err;
    EXPECT_TRUE(run.err.contains(QStringLiteral("the third check, on the last rank"))) << err;
    EXPECT_FALSE(run.err.contains(QStringLiteral("Rank 0 of 3"))) << err;
    EXPECT_EQ(run.err.count(QStringLiteral(
                  "RunnerSample.FailsOnTwoRanksAtDifferentPlaces failed on ranks 1 and 2 of 3 (3 failed checks).")),
              1)
        << err;
    // The summary comes after every rank's failures.
    EXPECT_GT(run.err.indexOf(QStringLiteral("failed on ranks 1 and 2")),
              run.err.lastIndexOf(QStringLiteral("the third check, on the last rank")))
        << err;
    EXPECT_TRUE(run.out.contains(QStringLiteral("RunnerSample.PassesOnEveryRank"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("RunnerSample.RunsAfterTheFailures"))) << run.out.toStdString();
}

TEST(MpiRunner, ARankThatFailsWhileTheOthersWaitEndsTheJobAfterItsWait) {
    const SampleRun run = runSample(2, QStringLiteral("RunnerSample.LeavesWhileTheOthersWait"), QStringLiteral("1"));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_NE(run.status, 0);
    const std::string err = run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Rank 0 of 2: RunnerSample.LeavesWhileTheOthersWait failed"))) << err;
    EXPECT_TRUE(run.err.contains(QStringLiteral("rank 0 leaves"))) << err;
    EXPECT_TRUE(run.err.contains(QStringLiteral(
                    "Rank 0 of 2: RunnerSample.LeavesWhileTheOthersWait failed here, and the other ranks did not "
                    "reach its end within 1 seconds")))
        << err;
}

TEST(MpiRunner, ATestThatPassesOnEveryRankEndsWell) {
    const SampleRun run = runSample(2, QStringLiteral("RunnerSample.Passes*"));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << run.out.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("failed"))) << run.err.toStdString();
}
