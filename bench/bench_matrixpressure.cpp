// The matrix pore-pressure pass (reset, gather, diffuse) over a cube of 2^18 nodes joined to
// their axis neighbours: springs per second with the calling thread alone and with a pool of
// all hardware threads.
#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/matrixpressure.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <memory>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MatrixPressureSettings;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

namespace {

constexpr int kSide = 64;

void BM_MatrixPressurePass(benchmark::State& state) {
    const unsigned threads = state.range(0) == 0 ? ThreadPool::defaultThreadCount() : unsigned(state.range(0));
    ThreadPool* saved = ThreadPool::global_;
    auto pool = std::make_unique<ThreadPool>(nullptr, threads);
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        g.setResolution(0.5);
        Lattice* lattice = g.createLattice();
        LatticeMaterialParameters::Row row{};
        row[LatticeMaterialParameters::NormalStiffness] = 2e9;
        row[LatticeMaterialParameters::Permeability] = 1e-15;
        lattice->materialParameters().assign({row});
        auto index = [](int i, int j, int k) { return std::int64_t(i) + kSide * (std::int64_t(j) + kSide * k); };
        for (int k = 0; k < kSide; ++k)
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i) {
                    Node* node = new Node;
                    node->writablePosition() = DVect(i, j, -k) * 0.5;
                    lattice->getNodes().append(node);
                }
        std::int64_t springs = 0;
        for (int k = 0; k < kSide; ++k)
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i)
                    for (int axis = 0; axis < 3; ++axis) {
                        const int ii = i + (axis == 0), jj = j + (axis == 1), kk = k + (axis == 2);
                        if (ii >= kSide || jj >= kSide || kk >= kSide) continue;
                        auto* s = new SpringML;
                        s->setId64(springs++);
                        s->setEnd1(index(i, j, k));
                        s->setEnd2(index(ii, jj, kk));
                        s->setPorePressure(1e6 + 10.0 * k);
                        lattice->getSprings().append(s);
                    }
        lattice->getNodes().firstChangeHook();
        lattice->getSprings().firstChangeHook();
        MatrixPressureSettings settings;
        settings.gravity = 9.81;
        settings.density = 1000.0;
        settings.flowCoefficient = 1.0 / 12e-3;
        settings.timeIncrement = 1e-6;
        settings.resolution = 0.5;
        for (auto _ : state) lattice->runMatrixPressurePass(settings);
        state.SetItemsProcessed(state.iterations() * springs);
        state.counters["threads"] = threads;
    }
    ThreadPool::global_ = saved;
}

} // namespace

BENCHMARK(BM_MatrixPressurePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
