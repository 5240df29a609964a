// The force-displacement phase of a mechanical step: springs updated per second on a block of
// the built-in brick joined by distance (about 1.2 10^6 springs), on one thread and on every
// hardware thread.  Building the block is left out of the timing; the nodes carry a uniform
// stretch rate so that every spring's force changes, but no spring comes near its strength.
// The second argument runs the step in strength-capping mode (an elastic run).
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "modeldata/modeldata.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <thread>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::ModelData;
using voduzavavedur::Pbrick;

namespace {

constexpr double kResolution = 0.2;  // m: the brick at its own size

// A 10 x 10 x 15 m block (about 2.4 10^5 nodes) joined by distance, with one material.
Lattice* buildBlock(Global& g) {
    Pbrick brick;
    brick.load(QStringLiteral("/nonexistent-folder"));
    auto& v = g.values();
    v.useVoronoi = false;
    v.modelBoxMin = v.latticeBoxMin = DVect(0, 0, 0);
    v.modelBoxMax = v.latticeBoxMax = DVect(10, 10, 15);
    v.voronoiBox = std::array<double, 6>{0, 10, 0, 10, 0, 15};
    g.setResolution(kResolution);
    MaterialRecord rock;
    rock.youngsModulus = 2e10;
    rock.shearModulus = 1e10;
    rock.tensileStrength = 1e7;
    rock.ucs = 1e8;
    rock.fractureToughness = 1e7;
    rock.density = 2500.0;
    g.setMaterials({rock});
    Lattice* lattice = g.createLattice();
    lattice->setBrick(brick);
    lattice->nodeBucket().setUp(kResolution * kResolution * kResolution, DVect(-1, -1, -1), DVect(11, 11, 16.5));
    lattice->makeLatticeArray(g, 0, 1.0);
    ModelData model;
    model.modelResolution = kResolution * 100.0;
    lattice->addLatticeSprings(g, model);
    lattice->materialParameters().build(g.materials(), g.getLatticeConstants(), kResolution);
    lattice->setTimestep(1e-9);
    auto& nodes = lattice->getNodes();
    for (voduzavavedur::NodeArray::Position i = 0; i < nodes.size(); ++i)
        if (nodes[i] != nullptr) nodes[i]->velocity() = nodes[i]->position() * 1e-3;
    return lattice;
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
