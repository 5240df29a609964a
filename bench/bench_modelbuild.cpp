// Building a whole running model from a description: nodes and springs made per second by
// the initialisation sequence for a cube of well over 10^6 nodes, and the peak resident
// memory of the process per spring.  Run by hand: build/bin/bench_modelbuild.
#include "driver/global.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "tests/smallblock.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

using voduzavavedur::Global;
using voduzavavedur::ModelData;

namespace {

double peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

void runBuild(benchmark::State& state, bool voronoi) {
    const double side = double(state.range(0));
    double nodes = 0.0;
    double springs = 0.0;
    // The model outlives the timed loop, so that tearing it down is not part of the build.
    std::unique_ptr<ModelData> model;
    std::unique_ptr<Global> g;
    for (auto _ : state) {
        g.reset();
        model = std::make_unique<ModelData>();
        // 20 cm spacing: side 19 m gives about 1.1 10^6 nodes.
        smallblock::describe(*model, side, 20.0, voronoi);
        g = std::make_unique<Global>(nullptr);
        if (const char* failure = g->init(model.get(), false, QString(), {}, false)) {
            state.SkipWithError(failure);
            return;
        }
        nodes = g->lattice()->getNodeCount();
        springs = g->lattice()->getSpringCount();
    }
    state.counters["nodes"] = nodes;
    state.counters["springs"] = springs;
    state.counters["nodes/s"] = benchmark::Counter(nodes * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["springs/s"] = benchmark::Counter(springs * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak bytes/spring"] = springs > 0.0 ? peakResidentBytes() / springs : 0.0;
}

void BM_BuildByDistance(benchmark::State& state) { runBuild(state, false); }
void BM_BuildVoronoi(benchmark::State& state) { runBuild(state, true); }

} // namespace

BENCHMARK(BM_BuildByDistance)->Arg(19)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BuildVoronoi)->Arg(19)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
