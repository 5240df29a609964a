#pragma once
// The main of a benchmark program run under mpirun: every process runs the benchmarks (their
// phases are collective) and rank 0 alone reports.  `beforeShutdown` releases what the
// benchmarks share across cases while MPI and the application object still exist.

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <mpi.h>

#include <functional>
#include <vector>

namespace benchmpi {

// Swallows the figures of the processes other than rank 0.
class SilentReporter final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>&) override {}
};

// Every process of the job agrees: true when ok holds on all of them.  Collective.
inline bool everyProcess(bool ok) {
    int mine = ok ? 1 : 0, all = mine;
    MPI_Allreduce(&mine, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return all == 1;
}

inline int runOnEveryProcess(int argc, char** argv, const std::function<void()>& beforeShutdown = {}) {
    MPI_Init(&argc, &argv);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (rank == 0) {
            benchmark::RunSpecifiedBenchmarks();
        } else {
            SilentReporter silent;
            benchmark::RunSpecifiedBenchmarks(&silent);
        }
        if (beforeShutdown) beforeShutdown();
        benchmark::Shutdown();
    }
    MPI_Finalize();
    return 0;
}

} // namespace benchmpi
