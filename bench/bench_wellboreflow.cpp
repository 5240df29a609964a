// The wellbore flow sub-step and the network sums around it: elements per second for
// 0 the cluster volume sums (joints per second) and 1 the flow totals (joints per second) over
// a cube of 40^3 fluid joints in eight clusters, and 2 the wellbore sub-step (cluster joints
// per second) of one borehole with 64 clusters of 50 joints each, on one thread and on every
// hardware thread.
#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using kavoro::DVect;
using kavoro::ThreadPool;
using namespace voduzavavedur;

namespace {

// Builds a synthetic fluid network and times one kind of pass over it, chosen by the second
// benchmark argument. Each joint rests on its own pair of nodes and the spring between them, so
// joints share no nodes. The wellbore pass gets a chain of borehole nodes with one cluster each,
// and the other two share a cube split into octants. All set-up is done before the timed loop, and
// the pool under test stays installed globally until the model is gone.
FJoint* addJoint(Lattice& lattice, FluidJoint& net, const DVect& at, std::uint32_t id) {
    // Taken before the two nodes are appended, so the spring's ends are this index and the next.
    const auto first = static_cast<std::int64_t>(lattice.getNodes().size());
    for (double dz : {0.1, -0.1}) {
        auto* node = new Node;
        node->writablePosition() = at + DVect(0.0, 0.0, dz);
        lattice.getNodes().append(node);
    }
    auto* spring = new SpringML;
    spring->setId(id);
    spring->setEnd1(first);
    spring->setEnd2(first + 1);
    lattice.getSprings().append(spring);
    FJoint* j = net.addFJoint(spring, lattice);
    j->aperture = 1e-3;
    j->volume = 1e-4;
    // The id makes the pressure differ from joint to joint.
    j->pressure = 1e6 + id;
    j->pipeCount = 2;
    return j;
}

// The values double as the benchmark's second argument and select both the model that is built and
// the pass that is timed.
enum Pass { Volumes = 0, Totals = 1, WellboreStep = 2 };

void BM_WellboreFlow(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, static_cast<unsigned>(state.range(0))));
    ThreadPool::global_ = pool.get();
    // The inner block destroys the model while the pool under test is still the global one; the
    // previous pool is put back only afterwards.
    const int pass = static_cast<int>(state.range(1));
    {
        Global g(nullptr);
        g.setResolution(0.5);
        Lattice* lattice = g.createLattice();
        auto net = std::make_unique<FluidJoint>();
        net->setLattice(lattice);
        FluidRecord water;
        water.name = "Water";
        water.bulkModulus = 2e9;
        net->fluids().records() = {water};
        net->fluids().select(0);
        FluidBHContainer container(0.0, WellboreFluid{});
        container.attachNetwork(net.get(), false);
        ClusterVolumeSums sums;
        FlowTotals totals;
        std::uint32_t id = 0;
        std::int64_t perPass = 0;
        if (pass == WellboreStep) {
            FluidBorehole* b = container.addBorehole(0.1);
            // The chain starts at a node without a cluster, so the first cluster's node also has a
            // predecessor to form a segment with.
            FluidBHNode* previous = b->addBoreholeNode(false, {}, false, {}, 0.0, 0.1, nullptr, nullptr);
            for (int c = 0; c < 64; ++c) {
                const DVect at(1.0 + c, 0.0, 0.0);
                Clust* cluster = lattice->addCluster(nullptr, at, 0.4, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0, {}, {},
                                                     QStringLiteral("A"));
                for (int k = 0; k < 50; ++k) {
                    FJoint* j = addJoint(*lattice, *net, at + DVect(0.0, 0.01 * k, 0.0), id++);
                    // The link is set in both directions: the joint points to its cluster and the
                    // cluster lists the joint.
                    j->cluster = cluster;
                    cluster->addFJointInside(j);
                }
                FluidBHNode* node =
                    b->addBoreholeNode(false, at, false, QStringLiteral("A"), 0.0, 0.0, nullptr, cluster);
                b->createSegment(previous, node);
                previous = node;
            }
            // Called once the 64 clusters, their joints and the segments are in place.
            container.initializeFlow(0.0);
            perPass = 64 * 50;
        } else {
            std::vector<Clust*> clusters;
            for (int c = 0; c < 8; ++c)
                clusters.push_back(lattice->addCluster(nullptr, DVect(c, 0, 0), 1.0, {}, 0, false, 0, 0.0, 0.0, 0.0,
                                                       0, 0, {}, {}, QStringLiteral("A")));
            constexpr int edge = 40;
            for (int x = 0; x < edge; ++x)
                for (int y = 0; y < edge; ++y)
                    for (int z = 0; z < edge; ++z) {
                        FJoint* j = addJoint(*lattice, *net, DVect(x, y, z) * 0.8, id++);
                        // Each half-axis test contributes one bit of the index: x = 25, y = 3, z =
                        // 30 gives 1 + 0 + 4 = 5. Every cluster gets 20 * 20 * 20 = 8000 joints.
                        j->cluster = clusters[static_cast<std::size_t>((x >= edge / 2) + 2 * (y >= edge / 2) +
                                                                       4 * (z >= edge / 2))];
                        // The id was already advanced by the call above, so the joint with id 4
                        // sees 5 and gets state 0. One joint in five, 12800 of 64000, ends up that
                        // way.
                        j->state = (id % 5) != 0;
                    }
            perPass = static_cast<std::int64_t>(edge) * edge * edge;
        }
        double time = 1.0;
        std::int64_t items = 0;
        for (auto _ : state) {
            switch (pass) {
                case Volumes:
                    sums.update(*net, *lattice, 1e-4, false);
                    break;
                case Totals:
                    benchmark::DoNotOptimize(computeFlowTotals(*net, totals));
                    break;
                default:
                    container.runFluidSubStep(0.0, time, 1e-3);
                    // Time advances by the same step that was just run, so successive sub-steps
                    // follow on from each other.
                    time += 1e-3;
            }
            items += perPass;
        }
        state.SetItemsProcessed(items);
        net.reset();
    }
    ThreadPool::global_ = saved;
}

// Two thread counts times three passes give six cases. Rates use wall-clock time, since work done
// on pool threads would not show in the calling thread's CPU time.
BENCHMARK(BM_WellboreFlow)
    ->ArgNames({"threads", "pass"})
    ->ArgsProduct({{1, static_cast<long>(std::thread::hardware_concurrency())}, {Volumes, Totals, WellboreStep}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
