// Tiling the model box with replicas of the node brick: nodes made per second, for a box with
// no exclusion region and for a cube model whose six boundary rollers every candidate node is
// offered to.  Each run makes about a million nodes.
#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice-build/nodebrick.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"

#include <benchmark/benchmark.h>

#include <vector>

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::ModelData;
using voduzavavedur::Pbrick;
using voduzavavedur::ResolutionSpecification;

namespace {

// The built-in brick (no file of that name in the folder given).
Pbrick shippedBrick() {
    Pbrick brick;
    brick.load(QStringLiteral("/nonexistent-folder"));
    return brick;
}

void runTiling(benchmark::State& state, Global& g) {
    Lattice* lattice = g.createLattice();
    lattice->setBrick(shippedBrick());
    // Resolution 0.2 m: the brick is used at its own size.
    const double scale = 1.0;
    for (auto _ : state) {
        lattice->makeLatticeArray(g, 0, scale);
        benchmark::DoNotOptimize(lattice->getNodeCount());
    }
    state.SetItemsProcessed(state.iterations() * lattice->getNodeCount());
    state.counters["nodes"] = lattice->getNodeCount();
}

// A 17.5 x 17.5 x 15 m fill box, 7 x 7 x 6 brick replicas, nothing excluded.
void BM_LatticeArrayNoRegions(benchmark::State& state) {
    Global g(nullptr);
    auto& v = g.values();
    v.useVoronoi = false;
    v.modelBoxMin = v.latticeBoxMin = DVect(-15, -7.5, -15);
    v.modelBoxMax = v.latticeBoxMax = DVect(0, 7.5, 0);
    v.voronoiBox = {-1e6, 1e6, -1e6, 1e6, -1e6, 1e6};
    runTiling(state, g);
}

// A 16 x 16 x 16 m cube model without Voronoi connectivity: candidates beyond the faces are
// vetoed by the rollers and the Voronoi box.
void BM_LatticeArrayCubeModel(benchmark::State& state) {
    ModelData model;
    model.modelType = ModelData::CubeModel;
    model.length = model.width = model.height = 16.0;
    model.modelResolution = 20.0;
    model.useVoronoi = false;
    std::vector<ResolutionSpecification> domains;
    Global g(nullptr);
    g.setResolution(0.2);
    g.values().useVoronoi = false;
    g.setUpModelBox(&model, domains);
    runTiling(state, g);
}

BENCHMARK(BM_LatticeArrayNoRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatticeArrayCubeModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
