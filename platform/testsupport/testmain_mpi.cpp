// Main of the test programs of the solver and the kernel: a Qt application object and MPI.
// Run alone, the program is a single MPI process; under mpirun every rank runs every test,
// and only rank 0 prints GoogleTest's report so that the output stays readable.  A failure on
// any rank is printed by that rank at once, with its test and message, and the rank goes on
// with the test, so that each rank reports every failure of the test.  At the end of each test
// the ranks learn from each other how many checks failed on each (over a communicator of their
// own, which the test's collective calls never meet); after a test that failed anywhere rank 0
// prints a summary line and the whole job ends.  A rank whose test failed and whose others do
// not reach the end of that test (they wait in a collective call the failed rank left) ends
// the job once it has waited for them FRAXO_MPI_TEST_WAIT seconds (60 unless set), so that the
// job never hangs.
#include <QCoreApplication>

#include <gtest/gtest.h>
#include <mpi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Seconds a rank whose test failed waits for the others at the end of the test.
double waitForOthers() {
    const char* text = std::getenv("FRAXO_MPI_TEST_WAIT");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 60.0;
}

class ReportEveryRank : public ::testing::EmptyTestEventListener {
public:
    ReportEveryRank(int rank, int size, MPI_Comm comm) : rank_(rank), size_(size), comm_(comm) {}

    // The test is noted as it starts: GoogleTest reports a result while it holds the lock
    // that its own look-up of the current test takes.
    void OnTestStart(const ::testing::TestInfo& test) override {
        test_ = std::string(test.test_suite_name()) + "." + test.name();
        failures_ = 0;
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        ++failures_;
        std::fprintf(stderr, "\nRank %d of %d: %s failed\n%s:%d: %s\n", rank_, size_, test_.c_str(),
                     result.file_name() != nullptr ? result.file_name() : "(unknown file)", result.line_number(),
                     result.message());
        std::fflush(stderr);
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::string test = test_;
        test_ = "(outside a test)";
        std::vector<int> counts(static_cast<std::size_t>(size_), 0);
        MPI_Request request = MPI_REQUEST_NULL;
        MPI_Iallgather(&failures_, 1, MPI_INT, counts.data(), 1, MPI_INT, comm_, &request);
        if (!completes(request, failures_ > 0 ? waitForOthers() : -1.0)) {
            std::fprintf(stderr,
                         "\nRank %d of %d: %s failed here, and the other ranks did not reach its end within %g "
                         "seconds (they wait in a collective call this rank left).\nEnding the job on every rank.\n",
                         rank_, size_, test.c_str(), waitForOthers());
            endJob();
        }
        std::vector<int> failed;
        int total = 0;
        for (int r = 0; r < size_; ++r)
            if (counts[static_cast<std::size_t>(r)] > 0) {
                failed.push_back(r);
                total += counts[static_cast<std::size_t>(r)];
            }
        if (failed.empty()) return;
        if (rank_ == 0) {
            std::string ranks;
            for (std::size_t i = 0; i < failed.size(); ++i)
                ranks += (i == 0 ? "" : i + 1 == failed.size() ? " and " : ", ") + std::to_string(failed[i]);
            std::fprintf(stderr, "\n%s failed on rank%s %s of %d (%d failed check%s).\nEnding the job on every rank.\n",
                         test.c_str(), failed.size() == 1 ? "" : "s", ranks.c_str(), size_, total,
                         total == 1 ? "" : "s");
        }
        // Every rank has its failures out before the job ends.
        std::fflush(stderr);
        MPI_Barrier(comm_);
        endJob();
    }

private:
    // Waits for request; a negative limit waits as long as it takes.  False when the limit
    // passed first.
    static bool completes(MPI_Request& request, double seconds) {
        const double end = MPI_Wtime() + seconds;
        for (;;) {
            int done = 0;
            MPI_Test(&request, &done, MPI_STATUS_IGNORE);
            if (done != 0) return true;
            if (seconds >= 0.0 && MPI_Wtime() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static void endJob() {
        std::fflush(stderr);
        std::fflush(stdout);
        MPI_Abort(MPI_COMM_WORLD, 1);
    }

    int rank_;
    int size_;
    MPI_Comm comm_;  // the runner's own, duplicated from the world communicator
    std::string test_ = "(outside a test)";
    int failures_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    MPI_Comm runner = MPI_COMM_NULL;
    MPI_Comm_dup(MPI_COMM_WORLD, &runner);
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
        if (rank != 0) delete listeners.Release(listeners.default_result_printer());
        // One process alone cannot wait for another: it runs every test and reports them all.
        if (size > 1) listeners.Append(new ReportEveryRank(rank, size, runner));
        result = RUN_ALL_TESTS();
    }
    // A failure on any rank fails the program on every rank.
    int worst = 0;
    MPI_Allreduce(&result, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    MPI_Comm_free(&runner);
    MPI_Finalize();
    return worst;
}
