// Fluid sub-steps per second on a small fracture network: a cube of 10^3 full fluid joints
// 0.8 m apart, joined to their six neighbours (2,700 pipes), on one thread and on eight.
// A sub-step is what the cycle repeats between two mechanical steps of a network without
// wellbore, matrix flow or heat: the pressure update of every joint, then the flows of every
// pipe at the conductances of the step.  On so small a network the fixed cost of a sub-step
// (contexts, per-thread records, reductions, waking the pool) weighs as much as the elements:
// eight threads must not step slower than one.  The wellbore form adds what the cycle runs
// between the two when a borehole pumps into the network: the wellbore sub-step of one
// cluster around the middle of the cube (27 joints inside, the 98 around them on its surface).
//
// A sub-step takes some 70 us, and single runs of one form vary by tens of per cent on a shared
// machine: each form runs in several short repetitions and reports their median (and mean,
// deviation and coefficient of variation) only.  The repetitions of all forms run interleaved
// in a shuffled order, so that a change of the machine's load over the run falls on the one-
// and the eight-thread figures alike and the two medians can be compared.  Run by hand:
//   build/bin/bench_flowsubstep --benchmark_filter='BM_FlowSubStep/'
// (--benchmark_enable_random_interleaving=false runs each form's repetitions in a row).
#include "cubenetwork.h"
#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using kavoro::ThreadPool;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FluidBHContainer;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;

namespace {

constexpr int kEdge = 10;         // joints along each axis
constexpr double kSpacing = 0.8;  // m
// Repetitions of each form and the least time of one: enough short runs for a steady median.
constexpr int kRepetitions = 9;
constexpr double kRepetitionSeconds = 0.2;

// A borehole of one cluster node pumping 1e-6 m3/s into the joints of cluster.
void addWellbore(FluidBHContainer& container, const FluidJoint& net, Clust* cluster) {
    container.attachNetwork(&net, false);
    voduzavavedur::FluidBorehole* borehole = container.addBorehole(0.1);
    voduzavavedur::FluidBHNode* head = borehole->addBoreholeNode(false, {}, false, {}, 0.0, 1e-6, nullptr, nullptr);
    voduzavavedur::FluidBHNode* node =
        borehole->addBoreholeNode(false, cluster->position(), false, QStringLiteral("A"), 0.0, 0.0, nullptr, cluster);
    borehole->createSegment(head, node);
    container.initializeFlow(0.0);
}

// Sub-steps of a cube with edge joints along each axis, on threads threads; with wellbore the
// wellbore sub-step of a cluster in the middle runs between the pressure update and the flows.
void runSubSteps(benchmark::State& state, unsigned threads, int edge, bool wellbore = false) {
    ThreadPool* saved = ThreadPool::global_;
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        auto net = std::make_unique<FluidJoint>();
        voduzavavedur::Lattice* lattice = benchnet::prepare(g, *net);
        const int middle = edge / 2;
        Clust* cluster = nullptr;
        if (wellbore)
            cluster = lattice->addCluster(nullptr, kavoro::DVect(kSpacing * middle), 1.0, {}, 0, false, 0, 0.0, 0.0,
                                          0.0, 0, 0, {}, {}, QStringLiteral("A"));
        benchnet::fill(*lattice, *net, edge, kSpacing,
                       [cluster, middle](int i, int j, int k, voduzavavedur::SpringML&, FJoint& joint) {
                           if (cluster == nullptr) return;
                           const int reach = std::max({std::abs(i - middle), std::abs(j - middle), std::abs(k - middle)});
                           joint.cluster = cluster;
                           if (reach <= 1)
                               cluster->addFJointInside(&joint);
                           else if (reach == 2)
                               cluster->addFJointInOut(&joint);
                           else
                               joint.cluster = nullptr;
                       });
        FluidBHContainer container(0.0, voduzavavedur::WellboreFluid{});
        if (wellbore) addWellbore(container, *net, cluster);
        // The step before the sub-steps: conductances and the time step.
        net->runClearConductanceSums();
        net->runConductancePass();
        net->runFlowPass(false, true);
        net->computeFluidTimeStep();
        const double dt = net->fTimeStep();
        double t = 0.0;
        std::int64_t subSteps = 0;
        {
            // As in the cycle, the sub-steps take the joints' copies of their spring states.
            const voduzavavedur::SpringStateHold hold(*net);
            for (auto _ : state) {
                net->setFTimeStep(dt);
                net->runPressureUpdate(false, false, false);
                if (wellbore) container.runFluidSubStep(0.0, t, dt);
                t += dt;
                net->runFlowPass(false, false);
                ++subSteps;
            }
        }
        state.SetItemsProcessed(subSteps);  // sub-steps per second
        state.counters["pipes"] = net->getPipeCount();
        state.counters["joints"] = net->getFJointCount();
        net.reset();
    }
    ThreadPool::global_ = saved;
}

void BM_FlowSubStep(benchmark::State& state) { runSubSteps(state, static_cast<unsigned>(state.range(0)), kEdge); }

// The fixed cost of a sub-step: a cube of 2^3 joints (12 pipes), whose elements cost next to
// nothing, so that what is measured is the cost of the loops, contexts and reductions.
void BM_FlowSubStepFixedCost(benchmark::State& state) {
    runSubSteps(state, static_cast<unsigned>(state.range(0)), 2);
}

// The sub-step of a network pumped through a borehole.
void BM_FlowSubStepWellbore(benchmark::State& state) {
    runSubSteps(state, static_cast<unsigned>(state.range(0)), kEdge, true);
}

// One and eight threads, each form reported by the statistics of its repetitions.
void threadForms(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime();
    b->Repetitions(kRepetitions)->MinTime(kRepetitionSeconds)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_FlowSubStep)->Apply(threadForms);
BENCHMARK(BM_FlowSubStepWellbore)->Apply(threadForms);
BENCHMARK(BM_FlowSubStepFixedCost)->Apply(threadForms);

} // namespace

// The repetitions run interleaved unless the command line says otherwise: the option goes in
// front of the given arguments, which may override it.
int main(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
