// Joint insertion: joints inserted per second into blocks of the built-in brick of growing
// size.  A triangle of fixed size costs the same in every block, since its springs come from
// the cells near it; an unbounded plane costs in proportion to its area in the block, never to
// the whole lattice.  Building the lattice is left out of the timing.
#include "driver/global.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/jointpass.h"
#include "lattice-build/nodebrick.h"
#include "lattice-build/statisticaljoints.h"
#include "lattice-build/triangulatedjoints.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/random.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

using kavoro::DVect;
using namespace voduzavavedur;

namespace {

constexpr double kResolution = 0.2;

// A block of edge x edge x edge metres of distance springs, built once per benchmark.
struct Block {
    explicit Block(double edge) : g(nullptr) {
        auto& v = g.values();
        v.useVoronoi = false;
        v.modelBoxMin = v.latticeBoxMin = DVect(0, 0, 0);
        v.modelBoxMax = v.latticeBoxMax = DVect(edge, edge, edge);
        v.voronoiBox = {0, edge, 0, edge, 0, edge};
        g.setResolution(kResolution);
        model.useVoronoi = false;
        model.modelResolution = kResolution * 100.0;
        Pbrick brick;
        brick.load(QStringLiteral("/nonexistent-folder"));
        lattice = g.createLattice();
        lattice->setBrick(brick);
        lattice->nodeBucket().setUp(kResolution * kResolution * kResolution, DVect(-1, -1, -1),
                                    DVect(edge + 1, edge + 1, edge + 1));
        lattice->makeLatticeArray(g, 0, 1.0);
        lattice->addLatticeSprings(g, model);
    }
    Global g;
    ModelData model;
    Lattice* lattice = nullptr;
};

// Triangles of about 0.5 m2 at random places and orientations inside the block.
void BM_JointTriangles(benchmark::State& state) {
    const double edge = double(state.range(0));
    Block block(edge);
    JointPass pass(*block.lattice, block.model, block.g, block.lattice->springCells(), block.lattice->getNodes());
    TriangleJointInserter inserter(pass);
    const JointSetStat noSet;
    kavoro::Random::Seed(1);
    std::int64_t triangles = 0;
    for (auto _ : state) {
        const DVect a(0.5 + kavoro::Random::Uniform() * (edge - 1.0), 0.5 + kavoro::Random::Uniform() * (edge - 1.0),
                      0.5 + kavoro::Random::Uniform() * (edge - 1.0));
        const DVect b = a + DVect(1.0, 0.2 * kavoro::Random::Uniform(), 0.1);
        const DVect c = a + DVect(0.1 * kavoro::Random::Uniform(), 0.3, 1.0);
        const DVect n = (b - a).cross(c - a);
        JointProp* joint = block.lattice->createJointProp(n / n.mag(), 0.5, 0.0, 0.0, 0, noSet, "bench",
                                                          static_cast<std::uint32_t>(triangles), false);
        inserter.insertJointTriangle(a, b, c, b - a, c - a, joint, 1e-4, 1e9, 1e9, false, false, false);
        ++triangles;
    }
    state.SetItemsProcessed(triangles);
    state.counters["nodes"] = double(block.lattice->getNodeCount());
    state.counters["springs"] = double(block.lattice->getSpringCount());
}

// Statistical joints: unbounded planes (radius 0) or discs of radius 0.6 m placed until they
// reach an area ratio of 0.05, all through the middle of the block at random orientations.
void runStatistical(benchmark::State& state, double radius) {
    const double edge = double(state.range(0));
    Block block(edge);
    JointPass pass(*block.lattice, block.model, block.g, block.lattice->springCells(), block.lattice->getNodes());
    const std::vector<JointSet*> sets;
    StatisticalJointInserter inserter(pass, true, false, sets);
    JointSetStat set;
    set.aperture = Distribution(1e-4, 0.0, "Gauss");
    set.dipAngle = Distribution(45.0, 20.0, "Gauss");
    set.dipDirection = Distribution(180.0, 90.0, "Uniform");
    set.radius = Distribution(radius, 0.0, "Gauss");
    set.areaRatio = Distribution(0.05, 0.0, "Gauss");
    set.referencePoint = DVect(edge / 2, edge / 2, edge / 2);
    std::vector<JointSetStat> generated;
    kavoro::Random::Seed(2);
    std::int64_t joints = 0;
    for (auto _ : state) {
        generated.clear();
        inserter.addStatisticalJointSet(set, 1, 0, generated, 0);
        ++joints;
    }
    state.SetItemsProcessed(joints);
    state.counters["nodes"] = double(block.lattice->getNodeCount());
}

void BM_StatisticalPlanes(benchmark::State& state) { runStatistical(state, 0.0); }
void BM_StatisticalDiscs(benchmark::State& state) { runStatistical(state, 0.6); }

BENCHMARK(BM_JointTriangles)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatisticalPlanes)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatisticalDiscs)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
