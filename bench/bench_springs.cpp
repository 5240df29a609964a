// Joining lattice nodes by springs: springs made per second, by distance and by shared
// Voronoi faces, for a block of the built-in brick of well over 10^5 nodes.  Tiling the nodes
// is left out of the timing.
#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "modeldata/modeldata.h"

#include <benchmark/benchmark.h>

#include <array>

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::ModelData;
using voduzavavedur::Pbrick;

namespace {

// Resolution 0.2 m: the brick at its own size.
constexpr double kResolution = 0.2;

Pbrick shippedBrick() {
    Pbrick brick;
    brick.load(QStringLiteral("/nonexistent-folder"));
    return brick;
}

// A 10 x 10 x 7.5 m block (about 1.2 10^5 nodes) in a fresh lattice.
Lattice* tileBlock(Global& g, const Pbrick& brick, bool voronoi) {
    auto& v = g.values();
    v.useVoronoi = voronoi;
    v.modelBoxMin = v.latticeBoxMin = DVect(0, 0, 0);
    v.modelBoxMax = v.latticeBoxMax = DVect(10, 10, 7.5);
    // Without Voronoi connectivity the box vetoes the nodes of the last replicas beyond the
    // model box; with it, they are kept as outside nodes that shape the boundary cells.
    v.voronoiBox = voronoi ? std::array<double, 6>{0, 9.9, 0, 9.9, 0, 7.4}
                           : std::array<double, 6>{0, 10, 0, 10, 0, 7.5};
    g.setResolution(kResolution);
    Lattice* lattice = g.createLattice();
    lattice->setBrick(brick);
    lattice->nodeBucket().setUp(kResolution * kResolution * kResolution, DVect(-1, -1, -1), DVect(11, 11, 8.5));
    lattice->makeLatticeArray(g, 0, 1.0);
    return lattice;
}

void runSprings(benchmark::State& state, bool voronoi) {
    Global g(nullptr);
    ModelData model;
    model.modelResolution = kResolution * 100.0;
    const Pbrick brick = shippedBrick();
    std::int64_t springs = 0;
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Lattice* lattice = tileBlock(g, brick, voronoi);
        nodes = lattice->getNodeCount();
        state.ResumeTiming();
        if (voronoi)
            lattice->addVoronoiSprings(g, model);
        else
            lattice->addLatticeSprings(g, model);
        springs += lattice->getSpringCount();
        benchmark::DoNotOptimize(lattice->getSpringCount());
    }
    state.SetItemsProcessed(springs);
    state.counters["nodes"] = nodes;
    state.counters["springs"] = double(springs) / double(state.iterations());
}

void BM_LatticeSpringsByDistance(benchmark::State& state) { runSprings(state, false); }
void BM_VoronoiSprings(benchmark::State& state) { runSprings(state, true); }

BENCHMARK(BM_LatticeSpringsByDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoronoiSprings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
