// Tests that fail on purpose, for the test of the MPI test programs' main (mpi_runner_test):
// this program is built beside the tests and never registered as one.
#include <gtest/gtest.h>
#include <mpi.h>

namespace {

int rank() {
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}

int size() {
    int s = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}

} // namespace

TEST(RunnerSample, PassesOnEveryRank) {
    int sum = 0;
    const int one = 1;
    MPI_Allreduce(&one, &sum, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(sum, size());
}

// Rank 1 fails a check before a collective call, the last rank two checks after it.
TEST(RunnerSample, FailsOnTwoRanksAtDifferentPlaces) {
    EXPECT_NE(rank(), 1) << "the first check, on rank 1";
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_NE(rank(), size() - 1) << "the second check, on the last rank";
    EXPECT_NE(rank(), size() - 1) << "the third check, on the last rank";
}

// Rank 0 leaves the test while the others wait for it in a collective call.
TEST(RunnerSample, LeavesWhileTheOthersWait) {
    ASSERT_NE(rank(), 0) << "rank 0 leaves";
    MPI_Barrier(MPI_COMM_WORLD);
}

TEST(RunnerSample, RunsAfterTheFailures) { SUCCEED(); }
