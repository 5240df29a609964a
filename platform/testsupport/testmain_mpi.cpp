// Main of the test programs of the solver and the kernel: a Qt application object and MPI.
// Run alone, the program is a single MPI process; under mpirun every rank runs every test,
// and only rank 0 prints GoogleTest's report so that the output stays readable.  A failure on
// any rank is printed by that rank with its test and message, and ends the whole job at once:
// the ranks that did not fail would otherwise wait in the test's next collective for the one
// that left it, and the job would hang.
#include <QCoreApplication>

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdio>
#include <string>

namespace {

class EndJobOnFailure : public ::testing::EmptyTestEventListener {
public:
    EndJobOnFailure(int rank, int size) : rank_(rank), size_(size) {}

    // The test is noted as it starts: GoogleTest reports a result while it holds the lock
    // that its own look-up of the current test takes.
    void OnTestStart(const ::testing::TestInfo& test) override {
        test_ = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { test_ = "(outside a test)"; }

    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::fprintf(stderr, "\nRank %d of %d: %s failed\n%s:%d: %s\nEnding the job on every rank.\n", rank_, size_,
                     test_.c_str(), result.file_name() != nullptr ? result.file_name() : "(unknown file)",
                     result.line_number(), result.message());
        std::fflush(stderr);
        std::fflush(stdout);
        MPI_Abort(MPI_COMM_WORLD, 1);
    }

private:
    int rank_;
    int size_;
    std::string test_ = "(outside a test)";
};

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
        if (rank != 0) delete listeners.Release(listeners.default_result_printer());
        // One process alone cannot wait for another: it runs every test and reports them all.
        if (size > 1) listeners.Append(new EndJobOnFailure(rank, size));
        result = RUN_ALL_TESTS();
    }
    // A failure on any rank fails the program on every rank.
    int worst = 0;
    MPI_Allreduce(&result, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    MPI_Finalize();
    return worst;
}
