// The node ghost exchange of a decomposed model against its force-displacement step: a block of
// about 1.2 10^6 springs (the built-in brick joined by distance) is built whole on every
// process, cut to the process's box, and stepped; each step times the force-displacement phase
// (with the breakage collectives) and the exchange of the ghost nodes' sums.  Run it under
// mpirun, e.g.
//   mpirun -np 2 build/bin/bench_exchange
// Every process runs the same fixed number of steps (the phases are collective); rank 0
// reports the slowest process's mean per step.  A second benchmark times a heat-conduction
// sub-step, its hand-over of the ghost nodes' temperature sums from their owners included, and
// that hand-over once more on its own.
#include "brickblock.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "mpi/decomposemodel.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "pelmar005_64/threadpool.h"

#include "mpibenchmain.h"

#include <benchmark/benchmark.h>
#include <mpi.h>

#include <memory>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Global;
using voduzavavedur::Lattice;

namespace {

constexpr double kLength = 15.0, kWidth = 10.0, kHeight = 10.0;
constexpr int kSteps = 20;

// The block fills the decomposition's model box (-15, -5, -10) .. (0, 5, 0).
Lattice* buildBlock(Global& g) {
    const DVect pad(1, 1, 1);
    return benchblock::buildBrickBlock(g, DVect(-kLength, -kWidth / 2, -kHeight), DVect(0, kWidth / 2, 0), pad, pad);
}

void BM_DecomposedStep(benchmark::State& state) {
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    ThreadPool* saved = ThreadPool::global_;
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, static_cast<unsigned>(state.range(0))));
    ThreadPool::global_ = pool.get();
    {
        voduzavavedur::LatticeInterface facade;
        Global g(nullptr);
        Lattice* lattice = buildBlock(g);
        const qint64 totalSprings = lattice->getSprings().size();
        didodave::MPIDomainSimple* domain = nullptr;
        didodave::DomainCommGhost* comm = nullptr;
        if (size > 1) {
            // Cut along x, the block's long side, then y.
            const int nx = size % 2 == 0 ? 2 : size;
            domain = new didodave::MPIDomainSimple(nx, size / nx, 1, kLength, kWidth, kHeight);
            facade.setMPIDomain(domain);
            comm = new didodave::DomainCommGhost(domain);
            facade.setMPIDomainCommunicator(comm);
            didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{});
            comm->boundary(lattice->getNodes(), lattice->getSprings());
        }
        double fdSeconds = 0.0, exchangeSeconds = 0.0;
        for (auto _ : state) {
            const double t0 = MPI_Wtime();
            lattice->forceDisplacement(g, false, false, false);
            const double t1 = MPI_Wtime();
            if (comm) comm->communicateNodeForces(lattice->getNodes(), lattice->getClusters());
            const double t2 = MPI_Wtime();
            fdSeconds += t1 - t0;
            exchangeSeconds += t2 - t1;
        }
        double mine[2] = {fdSeconds, exchangeSeconds}, slowest[2] = {0.0, 0.0};
        MPI_Allreduce(mine, slowest, 2, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        const double steps = static_cast<double>(state.iterations());
        state.counters["processes"] = size;
        state.counters["springs"] = static_cast<double>(totalSprings);
        state.counters["local_springs"] = static_cast<double>(lattice->getSprings().size());
        state.counters["ghost_records"] = comm ? static_cast<double>(comm->receiveNodes().size()) : 0.0;
        state.counters["fd_ms"] = 1e3 * slowest[0] / steps;
        state.counters["exchange_ms"] = 1e3 * slowest[1] / steps;
        state.counters["exchange_per_fd"] = slowest[0] > 0.0 ? slowest[1] / slowest[0] : 0.0;
        facade.deleteMpi();
    }
    ThreadPool::global_ = saved;
}

// A fixed step count: every process must run the same collectives.
BENCHMARK(BM_DecomposedStep)->Arg(1)->Iterations(kSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecomposedHeatStep(benchmark::State& state) {
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    ThreadPool* saved = ThreadPool::global_;
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, static_cast<unsigned>(state.range(0))));
    ThreadPool::global_ = pool.get();
    {
        voduzavavedur::LatticeInterface facade;
        Global g(nullptr);
        Lattice* lattice = buildBlock(g);
        didodave::MPIDomainSimple* domain = nullptr;
        didodave::DomainCommGhost* comm = nullptr;
        if (size > 1) {
            const int nx = size % 2 == 0 ? 2 : size;
            domain = new didodave::MPIDomainSimple(nx, size / nx, 1, kLength, kWidth, kHeight);
            facade.setMPIDomain(domain);
            comm = new didodave::DomainCommGhost(domain);
            facade.setMPIDomainCommunicator(comm);
            didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{});
            comm->boundary(lattice->getNodes(), lattice->getSprings());
        }
        lattice->setThermalTimestep(1e-3);
        double stepSeconds = 0.0, exchangeSeconds = 0.0;
        for (auto _ : state) {
            const double t0 = MPI_Wtime();
            lattice->heatConductionStep();
            const double t1 = MPI_Wtime();
            if (comm) comm->communicateNodeSamples(lattice->getNodes());
            const double t2 = MPI_Wtime();
            stepSeconds += t1 - t0;
            exchangeSeconds += t2 - t1;
        }
        double mine[2] = {stepSeconds, exchangeSeconds}, slowest[2] = {0.0, 0.0};
        MPI_Allreduce(mine, slowest, 2, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        const double steps = static_cast<double>(state.iterations());
        state.counters["processes"] = size;
        state.counters["ghost_records"] = comm ? static_cast<double>(comm->receiveNodes().size()) : 0.0;
        state.counters["heat_step_ms"] = 1e3 * slowest[0] / steps;
        state.counters["sample_exchange_ms"] = 1e3 * slowest[1] / steps;
        facade.deleteMpi();
    }
    ThreadPool::global_ = saved;
}

BENCHMARK(BM_DecomposedHeatStep)->Arg(1)->Iterations(kSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchmpi::runOnEveryProcess(argc, argv); }
