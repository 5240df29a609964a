// The motion step over a lattice of 2^20 nodes: nodes moved per second with the calling thread
// alone and with a pool of all hardware threads.  Each iteration re-seeds a force on every
// node, as the force-displacement step would, so the damped update sees moving, loaded nodes.
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <memory>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;

namespace {

constexpr int kNodes = 1 << 20;

void BM_Motion(benchmark::State& state) {
    const unsigned threads = state.range(0) == 0 ? ThreadPool::defaultThreadCount() : unsigned(state.range(0));
    ThreadPool* saved = ThreadPool::global_;
    auto pool = std::make_unique<ThreadPool>(nullptr, threads);
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        g.setResolution(0.5);
        g.values().modelBoxMin = DVect(-1e3);
        g.values().modelBoxMax = DVect(1e3);
        Lattice* lattice = g.createLattice();
        MaterialRecord rock;
        rock.density = 2500.0;
        lattice->materialParameters().build({rock}, g.getLatticeConstants(), 0.5);
        lattice->setTimestep(1e-4);
        lattice->motionControls().positionUpdate = true;
        for (int i = 0; i < kNodes; ++i) {
            Node* node = new Node;
            node->writablePosition() = DVect(i % 128, (i / 128) % 128, i / 16384) * 0.5;
            node->setIntactSpringCount(12);
            lattice->getNodes().append(node);
        }
        lattice->getNodes().firstChangeHook();
        auto& nodes = lattice->getNodes();
        for (auto _ : state) {
            state.PauseTiming();
            nodes.runParallel([&nodes](qsizetype first, qsizetype end) {
                for (qsizetype i = first; i < end; ++i)
                    nodes[i]->accumulateForce(DVect(double(i % 17) - 8.0, double(i % 5) - 2.0, 1.0));
            });
            state.ResumeTiming();
            lattice->motion(g);
        }
        state.SetItemsProcessed(state.iterations() * kNodes);
        state.counters["threads"] = threads;
    }
    ThreadPool::global_ = saved;
}

} // namespace

BENCHMARK(BM_Motion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
