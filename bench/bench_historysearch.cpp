// The search a pressure or aperture history makes for a fluid joint near its place while its
// spring has none: searches per second on a cube of 26^3 fluid joints (about 18,000) 0.5 m
// apart, within 1 m (twice a 0.5 m resolution) of places spread over the cube, through the view
// of the network that the histories read.  A history that finds no joint searches again at
// every sample.
#include "cubenetwork.h"
#include "driver/clusterhistories.h"
#include "driver/global.h"
#include "driver/historymodel.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/simplifiedlogic.h"

#include <benchmark/benchmark.h>

#include <vector>

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;

namespace {

constexpr int kEdge = 26;         // joints along each axis
constexpr double kSpacing = 0.5;  // m
constexpr double kReach = 1.0;    // m
constexpr int kPlaces = 100;

void BM_HistoryJointSearch(benchmark::State& state) {
    Global g(nullptr);
    FluidJoint net;
    Lattice* lattice = benchnet::prepare(g, net);
    benchnet::fill(*lattice, net, kEdge, kSpacing, [](int, int, int, voduzavavedur::SpringML&, FJoint&) {});
    voduzavavedur::SimplifiedLogic logic;
    voduzavavedur::ClusterVolumeSums sums;
    voduzavavedur::ClusterHistorySystem system(*lattice, nullptr, logic, &net, &sums);
    voduzavavedur::IHistoryFluidNetwork* view = system.network();
    // Places on a diagonal through the cube, off the joints' own points.
    std::vector<DVect> places;
    for (int i = 0; i < kPlaces; ++i) places.emplace_back(DVect(0.13 + 0.121 * i, 0.07 + 0.117 * i, 0.11 + 0.119 * i));
    std::int64_t found = 0;
    std::int64_t searches = 0;
    for (auto _ : state) {
        for (const DVect& p : places) found += view->findFluidJointNear(p, kReach) != nullptr ? 1 : 0;
        searches += kPlaces;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(searches);
    state.counters["joints"] = net.getFJointCount();
}

} // namespace

BENCHMARK(BM_HistoryJointSearch)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
