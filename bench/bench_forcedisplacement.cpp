// The force-displacement phase of a mechanical step: springs updated per second on a block of
// the built-in brick joined by distance (about 1.2 10^6 springs), on one thread and on every
// hardware thread.  Building the block is left out of the timing; the nodes carry a uniform
// stretch rate so that every spring's force changes, but no spring comes near its strength.
// The second argument runs the step in strength-capping mode (an elastic run).
#include "brickblock.h"
#include "driver/global.h"
#include "lattice/lattice.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Global;
using voduzavavedur::Lattice;

namespace {

// A 10 x 10 x 15 m block (about 2.4 10^5 nodes) joined by distance, with one material.
Lattice* buildBlock(Global& g) {
    return benchblock::buildBrickBlock(g, DVect(0, 0, 0), DVect(10, 10, 15), DVect(1, 1, 1), DVect(1, 1, 1.5));
}

void BM_ForceDisplacement(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    const auto threads = static_cast<unsigned>(state.range(0));
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        Lattice* lattice = buildBlock(g);
        g.values().elasticOnly = state.range(1) != 0;
        std::int64_t springs = 0;
        for (auto _ : state) {
            lattice->forceDisplacement(g, false, false, false);
            springs += lattice->getSpringCount();
        }
        state.SetItemsProcessed(springs);
        state.counters["springs"] = lattice->getSpringCount();
        state.counters["broken"] = lattice->getCounter();
    }
    ThreadPool::global_ = saved;
}

BENCHMARK(BM_ForceDisplacement)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({static_cast<long>(std::thread::hardware_concurrency()), 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
