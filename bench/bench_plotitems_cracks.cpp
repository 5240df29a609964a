// Regeneration of the microcrack disks item on a block of about 1.3 10^6 springs of which
// every fourth is broken (about 3.3 10^5 disks), against one hundred mechanical steps of the
// same block.  The block is handed to the kernel's solver facade as its running model, so the
// item reads it as it reads a running model in the program.
//
//   BM_MicroCrackDisks          one regeneration of the item (single thread, as on the GUI side)
//   BM_HundredSteps/threads     one hundred force-displacement and motion steps
//
// Run: build/bin/bench_plotitems_cracks --benchmark_min_time=1x
#include "brickblock.h"

#include "cracks/plotitemsmicrocracks.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "kernel/kernel.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "pelmar005_64/threadpool.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <memory>
#include <thread>

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Kernel;
using voduzavavedur::Lattice;

namespace {

// The kernel, its description and the block as its running model, made once per process.
struct CrackedBlock {
    std::unique_ptr<Kernel> kernel;  // its facade owns the thread pool and the running model
    voduzavavedur::ModelData data;
    Global* global = nullptr;  // owned by the kernel's facade
    Lattice* lattice = nullptr;
    int broken = 0;

    CrackedBlock() {
        kernel = std::make_unique<Kernel>();
        kavoro::ThreadPool::global_->changeNumberOfThreads(1u);
        kernel->setModelData(&data);
        global = new Global(nullptr);
        lattice = benchblock::buildBrickBlock(*global, DVect(0, 0, 0), DVect(10, 10, 15), DVect(1, 1, 1),
                                              DVect(1, 1, 1.5));
        auto& springs = lattice->getSprings();
        for (qsizetype i = 0; i < springs.size(); i += 4) {
            springs[i]->setBroken(true);
            springs[i]->setBreakTime(1e-3 * double(i % 97));
            ++broken;
        }
        kernel->facade().setGlobal(global, true);
    }
};

// Made on first use, deleted before the application object goes.
std::unique_ptr<CrackedBlock> theBlock;
CrackedBlock& block() {
    if (!theBlock) theBlock = std::make_unique<CrackedBlock>();
    return *theBlock;
}

void BM_MicroCrackDisks(benchmark::State& state) {
    CrackedBlock& b = block();
    plotitems::cracks::PlotItemsMicroCracks item;
    for (auto _ : state) {
        item.regenerate();
        benchmark::DoNotOptimize(item.displayItem().primitiveCount());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * b.lattice->getSpringCount());
    state.counters["springs"] = b.lattice->getSpringCount();
    state.counters["broken"] = b.broken;
    state.counters["disks"] = double(item.records().size());
}

void BM_HundredSteps(benchmark::State& state) {
    CrackedBlock& b = block();
    kavoro::ThreadPool::global_->changeNumberOfThreads(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
        for (int step = 0; step < 100; ++step) {
            b.lattice->forceDisplacement(*b.global, false, false, false);
            b.lattice->motion(*b.global);
        }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 100 * b.lattice->getSpringCount());
    state.counters["springs"] = b.lattice->getSpringCount();
    kavoro::ThreadPool::global_->changeNumberOfThreads(1u);
}

long usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return static_cast<long>(std::thread::hardware_concurrency());
    return std::max(1L, static_cast<long>(CPU_COUNT(&set)));
}

BENCHMARK(BM_MicroCrackDisks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HundredSteps)->Arg(1)->Arg(usableCores())->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBlock.reset();
    return 0;
}
