// Building finer regions and removing loose nodes: region nodes made and joined per second for
// a finer box domain inside a block of the built-in brick, and nodes plus springs swept per
// second by the loose-node deletion of a damaged block.  The array and its springs are built
// outside the timing.
#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "lattice-build/bucketgrid.h"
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

constexpr double kResolution = 0.2;

Pbrick shippedBrick() {
    Pbrick brick;
    brick.load(QStringLiteral("/nonexistent-folder"));
    return brick;
}

// A cube model of side (m) at node spacing 0.2 m with its distance springs; the node bucket
// (and so the spring cell space) has cells for the finest spacing, as initialisation sets it.
Lattice* buildBlock(Global& g, ModelData& model, std::vector<ResolutionSpecification>& domains, const Pbrick& brick,
                    double side, double finest = kResolution) {
    model.modelType = ModelData::CubeModel;
    model.length = model.height = model.width = side;
    model.modelResolution = kResolution * 100.0;
    model.useVoronoi = false;
    g.values().useVoronoi = false;
    g.setResolution(kResolution);
    g.setUpModelBox(&model, domains);
    Lattice* lattice = g.createLattice();
    lattice->setBrick(brick);
    const DVect margin(3, 3, 3);
    lattice->nodeBucket().setUp(finest * finest * finest, g.values().latticeBoxMin - margin,
                                g.values().latticeBoxMax + margin);
    lattice->makeLatticeArray(g, 0, 1.0);
    lattice->addLatticeSprings(g, model);
    return lattice;
}

void runFinerDomain(benchmark::State& state, bool springsTimed) {
    const Pbrick brick = shippedBrick();
    std::int64_t made = 0;
    double springs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Global g(nullptr);
        ModelData model;
        // A 3 m box at 5 cm in an 8 m block: about 3.2 10^5 finer nodes.
        std::vector<ResolutionSpecification> domains(1);
        ResolutionSpecification& d = domains.front();
        d.seamType = ResolutionSpecification::ClosedVolume;
        d.shape = ResolutionSpecification::Rectangular;
        d.originEast = -4.0;
        d.originNorth = -1.5;
        d.originUp = -4.0;
        d.thickness = d.length = d.width = 3.0;
        d.localResolution = 5.0;
        Lattice* lattice = buildBlock(g, model, domains, brick, 8.0, 0.05);
        const int before = lattice->getNodeCount();
        if (springsTimed) {
            lattice->createVarResNodes(g, model, 0, domains);
            state.ResumeTiming();
            lattice->addVarResSprings(g, model, domains);
        } else {
            state.ResumeTiming();
            lattice->createVarResNodes(g, model, 0, domains);
        }
        made += lattice->getNodeCount() - before;
        springs = lattice->getSpringCount();
        benchmark::DoNotOptimize(lattice->getSpringCount());
    }
    state.SetItemsProcessed(made);
    state.counters["springs"] = springs;
}

// Region nodes made per second.
void BM_FinerDomainNodes(benchmark::State& state) { runFinerDomain(state, false); }
// Region nodes joined per second.
void BM_FinerDomainSprings(benchmark::State& state) { runFinerDomain(state, true); }

void BM_LooseNodeDeletion(benchmark::State& state) {
    const Pbrick brick = shippedBrick();
    std::int64_t swept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Global g(nullptr);
        ModelData model;
        std::vector<ResolutionSpecification> domains;
        Lattice* lattice = buildBlock(g, model, domains, brick, 10.0);
        // Every third spring broken: many nodes fall to the criterion.
        const auto& springs = lattice->getSprings();
        for (qsizetype i = 0; i < springs.size(); i += 3) springs[i]->setBroken(true);
        swept += lattice->getNodeCount() + lattice->getSpringCount();
        state.ResumeTiming();
        lattice->deleteLooseNodes(g, true);
        benchmark::DoNotOptimize(lattice->getNodeCount());
    }
    state.SetItemsProcessed(swept);
}

BENCHMARK(BM_FinerDomainNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinerDomainSprings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LooseNodeDeletion)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
