// Building the sub-lattice grid: nodes per second made from replicas of the built-in brick and
// joined by the Voronoi connectivity graph over a 3 m cube at 0.1 m, and springs per second
// made when every zone of that grid is switched on (the graph is built outside the timing).
#include "lattice-build/nodebrick.h"
#include "modeldata/modeldata.h"
#include "sublattice/gridsb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <benchmark/benchmark.h>

namespace {

using voduzavavedur::GridSB;
using voduzavavedur::ModelData;
using voduzavavedur::Pbrick;
using voduzavavedur::SBNodeSource;

constexpr double kSide = 3.0;        // m
constexpr double kResolution = 0.1;  // m
constexpr double kZoneEdge = 0.5;    // m

Pbrick shippedBrick() {
    Pbrick brick;
    brick.load(QStringLiteral("/nonexistent-folder"));
    return brick;
}

void buildGrid(GridSB& grid, const Pbrick& brick) {
    ModelData model;
    model.subgridExtent = kavoro::DCube(0.0, kSide, 0.0, kSide, 0.0, kSide);
    grid.build(model, kZoneEdge, SBNodeSource{&brick, kResolution, 0.2, 0});
}

void BM_NodesAndGraph(benchmark::State& state) {
    const Pbrick brick = shippedBrick();
    std::int64_t nodes = 0;
    for (auto _ : state) {
        GridSB grid;
        buildGrid(grid, brick);
        nodes += grid.getNodeCount();
        state.PauseTiming();
        grid.clearAll();
        state.ResumeTiming();
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NodesAndGraph)->Unit(benchmark::kMillisecond);

void BM_SwitchOnAllZones(benchmark::State& state) {
    const Pbrick brick = shippedBrick();
    GridSB grid;
    buildGrid(grid, brick);
    voduzavavedur::ZoneActivation context;
    context.resolution = kResolution;
    std::uint64_t springs = 0;
    for (auto _ : state) {
        voduzavavedur::SpringVectorSB made;
        for (voduzavavedur::ZoneSB* zone : grid.zones()) zone->setActive(true, &made, context);
        springs += static_cast<std::uint64_t>(made.size());
        state.PauseTiming();
        grid.resetZones();
        state.ResumeTiming();
    }
    state.counters["springs/s"] = benchmark::Counter(double(springs), benchmark::Counter::kIsRate);
    state.counters["springs"] = double(springs) / double(state.iterations());
}
BENCHMARK(BM_SwitchOnAllZones)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
