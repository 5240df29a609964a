// The sub-lattice ghost exchange: every process holds 2 m sub-lattice nodes, sends m own nodes
// to the next rank and receives m ghosts from the previous one, and each iteration runs one
// exchange (count agreement, parallel pack, messages, parallel unpack).  Run it under mpirun,
// e.g.
//   mpirun -np 2 build/bin/bench_sbexchange
// Every process runs the same fixed number of exchanges (they are collective); rank 0 reports
// the slowest process's mean and the records each process sends per second.  The launcher
// binds each process to one core by default (runnable_cpus = 1), and the loops then stay on
// the calling thread; with --bind-to none the pool's threads spread over the machine.
#include "driver/global.h"
#include "lattice/latticecontainers.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "mpi/sbcommghost.h"
#include "pelmar005_64/threadpool.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"

#include "mpibenchmain.h"

#include <benchmark/benchmark.h>
#include <mpi.h>

#include <memory>

using kavoro::ThreadPool;

namespace {

constexpr int kExchanges = 50;

// The exchange set-up shared by every case: 2 m sub-lattice nodes on each process and the maps
// between neighbouring ranks.  Every case runs on these same nodes: a set-up rebuilt per case
// would take its nodes from the heap the previous case freed, scattered over it, and the later
// case would measure that scatter instead of its thread count.
struct Exchange {
    Exchange(int rank, int size, qint64 m)
        : records(m),
          domain(new didodave::MPIDomainSimple(size, 1, 1, double(size), 1.0, 1.0)),
          owner(new didodave::DomainCommGhost(domain)),
          global(nullptr) {
        global.createSubLattice(model);
        voduzavavedur::GridSB& grid = global.subLattice()->gridSB();
        // Node ids: rank r owns r m .. r m + m - 1.
        const int next = (rank + 1) % size, previous = (rank + size - 1) % size;
        comm = std::make_unique<didodave::SBCommGhost>(domain, owner.get());
        for (qint64 i = 0; i < 2 * m; ++i) {
            auto* node = new voduzavavedur::NodeSB;
            node->forceAccumulators()[0].accumulate(double(i));
            const int local = grid.addNode(node);
            const qint64 id = i < m ? rank * m + i : previous * m + (i - m);
            domain->setNodeSBGlobalID(local, id);
            if (i < m)
                comm->addToBoundarySendMap(next, local);
            else
                comm->addToBoundaryReceiveMap(previous, local);
        }
        comm->updateSendMultiMap(grid.nodes());
        comm->updatReceiveMultiMap(grid.nodes());
    }
    ~Exchange() {
        comm.reset();
        owner.reset();  // both refer to the domain
        delete domain;
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    const qint64 records;
    didodave::MPIDomainSimple* domain;
    std::unique_ptr<didodave::DomainCommGhost> owner;
    voduzavavedur::Global global;
    voduzavavedur::ModelData model;
    std::unique_ptr<didodave::SBCommGhost> comm;
};

std::unique_ptr<Exchange> sharedExchange;

void BM_SubLatticeExchange(benchmark::State& state) {
    int size = 1, rank = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (size < 2) {
        state.SkipWithError("run under mpirun with at least 2 processes");
        return;
    }
    const qint64 m = state.range(1);
    ThreadPool* saved = ThreadPool::global_;
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, static_cast<unsigned>(state.range(0))));
    ThreadPool::global_ = pool.get();
    if (!sharedExchange || sharedExchange->records != m) {
        sharedExchange.reset();
        sharedExchange = std::make_unique<Exchange>(rank, size, m);
    }
    didodave::SBCommGhost& comm = *sharedExchange->comm;
    // The first exchange must not wait for another process's set-up.
    MPI_Barrier(MPI_COMM_WORLD);
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = MPI_Wtime();
        comm.communicate();
        seconds += MPI_Wtime() - t0;
    }
    double slowest = 0.0;
    MPI_Allreduce(&seconds, &slowest, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    const double exchanges = static_cast<double>(state.iterations());
    state.counters["processes"] = size;
    state.counters["threads"] = static_cast<double>(state.range(0));
    state.counters["runnable_cpus"] = static_cast<double>(pool->runnableProcessors());
    state.counters["records"] = static_cast<double>(m);
    state.counters["exchange_ms"] = 1e3 * slowest / exchanges;
    state.counters["records_per_s"] = slowest > 0.0 ? static_cast<double>(m) * exchanges / slowest : 0.0;
    pool.reset();
    ThreadPool::global_ = saved;
}

// A fixed exchange count: every process must run the same collectives.
BENCHMARK(BM_SubLatticeExchange)
    ->Args({1, 200000})
    ->Args({4, 200000})
    ->Iterations(kExchanges)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return benchmpi::runOnEveryProcess(argc, argv, [] { sharedExchange.reset(); });
}
