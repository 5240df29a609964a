// The cluster and proppant passes of the fracture fluid network: elements per second on a
// cube of 48^3 fluid joints 0.8 m apart joined to their six neighbours, split into eight
// perforation clusters (one per octant) whose joints nearest the cube centre form the
// clusters' pressure paths, on one thread and on every hardware thread.  Passes: 0 the
// per-cluster volume sums, 1 the cluster joint pressures, 2 the propagation of one cluster's
// pressure, 3 proppant settling in one cluster, 4 the pipe-flow pass carrying proppant, 5 the
// pressure update with the proppant apply and the upstream search.
#include "cubenetwork.h"
#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/proppantproperties.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <thread>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;

namespace {

constexpr int kEdge = 48;         // joints along each axis
constexpr double kSpacing = 0.8;  // m

void buildNetwork(Global& g, FluidJoint& net, const voduzavavedur::ProppantProperties& proppant) {
    Lattice* lattice = benchnet::prepare(g, net);
    net.settings().gravity = 9.81;
    net.settings().clusterProppant = true;
    net.setProppantProperties(&proppant);
    Clust* clusters[8];
    for (Clust*& c : clusters) {
        c = lattice->addCluster(nullptr, DVect(), 1.0, {}, 2, false, 4, 0.01, 0.8, 0.0, Clust::CasedCluster, 0,
                                DVect(), DVect(), QString());
        c->setActiveFlag(true);
        c->pressure = 2e6;
        c->pressureDrop = 1e5;
    }
    const int half = kEdge / 2;
    benchnet::fill(*lattice, net, kEdge, kSpacing,
                   [&](int i, int j, int k, voduzavavedur::SpringML& spring, FJoint& joint) {
                       joint.proppantConcentration = 0.05 + 0.001 * k;
                       Clust* cluster = clusters[(i >= half ? 1 : 0) + (j >= half ? 2 : 0) + (k >= half ? 4 : 0)];
                       spring.setConnectivityPath(cluster);
                       joint.setCluster(cluster);
                       const bool nearCentre = (i == half - 1 || i == half) && (j == half - 1 || j == half);
                       if (nearCentre) cluster->pathOneFJoints().insert(&joint);
                   });
}

enum Pass { Volumes = 0, JointPressures = 1, Propagation = 2, Settling = 3, ProppantFlows = 4, Pressures = 5 };

void BM_ClusterPasses(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    const auto threads = static_cast<unsigned>(state.range(0));
    const int pass = static_cast<int>(state.range(1));
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        voduzavavedur::ProppantProperties proppant;
        proppant.particleDiameter = 5e-4;
        auto net = std::make_unique<FluidJoint>();
        buildNetwork(g, *net, proppant);
        auto* first = static_cast<Clust*>(g.lattice()->getClusters().front());
        const bool pipePass = pass == Settling || pass == ProppantFlows;
        const std::int64_t perPass = pipePass ? net->getPipeCount() : net->getFJointCount();
        std::int64_t waiting = 0;
        voduzavavedur::ClusterVolumeSums sums;
        benchnet::timePasses(state, *net, perPass, [&] {
            switch (pass) {
                case Volumes:
                    sums.update(*net, *g.lattice(), 1e-5, false);
                    benchmark::DoNotOptimize(first->volume);
                    break;
                case JointPressures:
                    net->runSetClusterJointPressures();
                    break;
                case Propagation:
                    benchmark::DoNotOptimize(net->runPropagateClusterPressure(first, 1e-4, waiting));
                    break;
                case Settling:
                    benchmark::DoNotOptimize(net->runSettleProppantInClusters(first));
                    break;
                case ProppantFlows:
                    net->runFlowPass(false, true);
                    break;
                default:
                    net->runPressureUpdate(true, false, false);
            }
        });
        net.reset();
    }
    ThreadPool::global_ = saved;
}

BENCHMARK(BM_ClusterPasses)
    ->ArgNames({"threads", "pass"})
    ->ArgsProduct({{1, static_cast<long>(std::thread::hardware_concurrency())},
                   {Volumes, JointPressures, Propagation, Settling, ProppantFlows, Pressures}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
