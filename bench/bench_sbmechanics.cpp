// The mechanics of the sub-lattice: one force-displacement pass and one motion pass over every
// zone of a 3 m cube at 0.1 m switched on (nodes from the built-in brick, springs from the
// Voronoi graph), on one thread and on every hardware thread.  Building and switching on the
// zones is left out of the timing; the nodes carry a uniform stretch rate so that every
// spring's force changes.  Reported: node steps and spring steps per second.
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice-build/nodebrick.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "pelmar005_64/threadpool.h"
#include "sublattice/gridsb.h"
#include "sublattice/sblattice.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

namespace {

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Global;
using voduzavavedur::GridSB;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::ModelData;
using voduzavavedur::Pbrick;
using voduzavavedur::SBLattice;
using voduzavavedur::SBNodeSource;

constexpr double kSide = 3.0;               // m
constexpr double kResolution = 0.1;         // m, sub-lattice
constexpr double kLatticeResolution = 0.2;  // m, main lattice
constexpr double kZoneEdge = 0.5;           // m

void BM_SubLatticeStep(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, static_cast<unsigned>(state.range(0))));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        g.setResolution(kLatticeResolution);
        MaterialRecord rock;
        rock.youngsModulus = 2e10;
        rock.shearModulus = 1e10;
        rock.tensileStrength = 1e7;
        rock.ucs = 1e8;
        rock.fractureToughness = 1e7;
        rock.density = 2500.0;
        g.setMaterials({rock});
        Lattice* lattice = g.createLattice();
        lattice->materialParameters().build(g.materials(), g.getLatticeConstants(), kLatticeResolution);
        lattice->setTimestep(1e-9);

        Pbrick brick;
        brick.load(QStringLiteral("/nonexistent-folder"));
        SBLattice sub(nullptr);
        ModelData model;
        model.subgridExtent = kavoro::DCube(0.0, kSide, 0.0, kSide, 0.0, kSide);
        GridSB& grid = sub.gridSB();
        grid.build(model, kZoneEdge, SBNodeSource{&brick, kResolution, kLatticeResolution, 0});
        voduzavavedur::ZoneActivation context;
        context.resolution = kResolution;
        for (voduzavavedur::ZoneSB* zone : grid.zones()) zone->setActive(true, nullptr, context);
        sub.markInterfaceNodes();
        std::int64_t springs = 0;
        for (voduzavavedur::ZoneSB* zone : grid.zones())
            springs += static_cast<std::int64_t>(zone->getSprings().size());
        const std::int64_t nodes = grid.nodes().size();
        for (voduzavavedur::NodeArray::Position i = 0; i < grid.nodes().size(); ++i)
            if (voduzavavedur::Node* node = grid.nodes()[i]) node->velocity() = node->position() * 1e-3;

        std::int64_t steps = 0;
        for (auto _ : state) {
            sub.forceDisplacement(g);
            sub.motion(g);
            ++steps;
        }
        state.counters["node steps/s"] = benchmark::Counter(double(nodes * steps), benchmark::Counter::kIsRate);
        state.counters["spring steps/s"] = benchmark::Counter(double(springs * steps), benchmark::Counter::kIsRate);
        state.counters["nodes"] = double(nodes);
        state.counters["springs"] = double(springs);
    }
    ThreadPool::global_ = saved;
}

BENCHMARK(BM_SubLatticeStep)
    ->Arg(1)
    ->Arg(static_cast<long>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
