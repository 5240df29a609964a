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
// Even so the machine's speed can change between the repetitions of two forms, by as much as
// the difference looked for: the alternating form (BM_FlowSubStepAlternating) runs one and
// eight threads in turn on one cube, a few milliseconds each, and reports the median ratio.
#include "benchstats.h"
#include "cubenetwork.h"
#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// A cube of edge^3 joints, with the wellbore sub-step of a cluster in the middle when asked,
// made ready for its sub-steps: conductances and the time step of the step before them.  The
// lists are made under the thread pool that is ThreadPool::global_ when it is built.
class SubStepCube {
public:
    SubStepCube(int edge, bool wellbore)
        : net_(std::make_unique<FluidJoint>()), container_(0.0, voduzavavedur::WellboreFluid{}), wellbore_(wellbore) {
        voduzavavedur::Lattice* lattice = benchnet::prepare(g_, *net_);
        const int middle = edge / 2;
        Clust* cluster = nullptr;
        if (wellbore)
            cluster = lattice->addCluster(nullptr, kavoro::DVect(kSpacing * middle), 1.0, {}, 0, false, 0, 0.0, 0.0,
                                          0.0, 0, 0, {}, {}, QStringLiteral("A"));
        benchnet::fill(*lattice, *net_, edge, kSpacing,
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
        if (wellbore) addWellbore(container_, *net_, cluster);
        net_->runClearConductanceSums();
        net_->runConductancePass();
        net_->runFlowPass(false, true);
        net_->computeFluidTimeStep();
        dt_ = net_->fTimeStep();
    }
    ~SubStepCube() { net_.reset(); }

    // One sub-step, on the pool that is ThreadPool::global_ now.  As in the cycle, the
    // sub-steps take the joints' copies of their spring states: the caller holds them.
    void subStep() {
        net_->setFTimeStep(dt_);
        net_->runPressureUpdate(false, false, false);
        if (wellbore_) container_.runFluidSubStep(0.0, t_, dt_);
        t_ += dt_;
        net_->runFlowPass(false, false);
    }

    FluidJoint& net() { return *net_; }
    void count(benchmark::State& state) const {
        state.counters["pipes"] = net_->getPipeCount();
        state.counters["joints"] = net_->getFJointCount();
    }

private:
    Global g_{nullptr};
    std::unique_ptr<FluidJoint> net_;
    FluidBHContainer container_;
    bool wellbore_;
    double dt_ = 0.0;
    double t_ = 0.0;
};

// Makes pool the global thread pool for its lifetime, and puts the one before back after.
class GlobalPool {
public:
    explicit GlobalPool(ThreadPool* pool) : saved_(ThreadPool::global_) { ThreadPool::global_ = pool; }
    ~GlobalPool() { ThreadPool::global_ = saved_; }
    GlobalPool(const GlobalPool&) = delete;
    GlobalPool& operator=(const GlobalPool&) = delete;

private:
    ThreadPool* saved_;
};

// Sub-steps of a cube with edge joints along each axis, on threads threads; with wellbore the
// wellbore sub-step of a cluster in the middle runs between the pressure update and the flows.
void runSubSteps(benchmark::State& state, unsigned threads, int edge, bool wellbore = false) {
    ThreadPool pool(nullptr, threads);
    const GlobalPool global(&pool);
    SubStepCube cube(edge, wellbore);
    std::int64_t subSteps = 0;
    {
        const voduzavavedur::SpringStateHold hold(cube.net());
        for (auto _ : state) {
            cube.subStep();
            ++subSteps;
        }
    }
    state.SetItemsProcessed(subSteps);  // sub-steps per second
    cube.count(state);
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

// One and eight threads on the same cube in alternation: blocks of kBlockSubSteps sub-steps,
// the global pool switched between a pool of one thread and a pool of eight before each block,
// the form that goes first changing from pair to pair.  The cube's lists are made under the
// eight-thread pool; the sub-step sizes its per-thread records from the global pool each time.
// A change of the machine's speed that lasts longer than a pair of blocks (a few milliseconds)
// falls on both forms alike, so the median of the pairs' ratios, eight_over_one, tells whether
// eight threads step slower than one much more firmly than two medians of separate runs.
// one_thread and eight_threads are the medians of the blocks' sub-steps per second.
constexpr int kBlockSubSteps = 40;

void BM_FlowSubStepAlternating(benchmark::State& state) {
    ThreadPool one(nullptr, 1);
    ThreadPool eight(nullptr, 8);
    const GlobalPool global(&eight);
    SubStepCube cube(kEdge, false);
    std::vector<double> oneRates, eightRates, ratios;
    std::int64_t subSteps = 0;
    bool oneFirst = true;
    {
        const voduzavavedur::SpringStateHold hold(cube.net());
        const auto block = [&cube](ThreadPool* pool) {
            ThreadPool::global_ = pool;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBlockSubSteps; ++i) cube.subStep();
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            return kBlockSubSteps / spent.count();
        };
        for (auto _ : state) {
            double rateOne = 0.0;
            double rateEight = 0.0;
            if (oneFirst) {
                rateOne = block(&one);
                rateEight = block(&eight);
            } else {
                rateEight = block(&eight);
                rateOne = block(&one);
            }
            oneFirst = !oneFirst;
            oneRates.push_back(rateOne);
            eightRates.push_back(rateEight);
            ratios.push_back(rateEight / rateOne);
            subSteps += 2 * kBlockSubSteps;
        }
    }
    state.SetItemsProcessed(subSteps);
    state.counters["one_thread"] = benchstats::median(oneRates);
    state.counters["eight_threads"] = benchstats::median(eightRates);
    state.counters["eight_over_one"] = benchstats::median(ratios);
    cube.count(state);
}

// One and eight threads, each form reported by the statistics of its repetitions.
void threadForms(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime();
    b->Repetitions(kRepetitions)->MinTime(kRepetitionSeconds)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_FlowSubStep)->Apply(threadForms);
BENCHMARK(BM_FlowSubStepWellbore)->Apply(threadForms);
BENCHMARK(BM_FlowSubStepFixedCost)->Apply(threadForms);
BENCHMARK(BM_FlowSubStepAlternating)->UseRealTime()->MinTime(2.0);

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
