// Fluid sub-steps per second on a small fracture network: a cube of 10^3 full fluid joints
// 0.8 m apart, joined to their six neighbours (2,700 pipes), on one thread and on eight.
// A sub-step is what the cycle repeats between two mechanical steps of a network without
// wellbore, matrix flow or heat: the pressure update of every joint, then the flows of every
// pipe at the conductances of the step.  On so small a network the fixed cost of a sub-step
// (contexts, per-thread records, reductions, waking the pool) weighs as much as the elements:
// eight threads must not step slower than one.
#include "cubenetwork.h"
#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <memory>

using kavoro::ThreadPool;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;

namespace {

constexpr int kEdge = 10;         // joints along each axis
constexpr double kSpacing = 0.8;  // m

// Sub-steps of a cube with edge joints along each axis, on threads threads.
void runSubSteps(benchmark::State& state, unsigned threads, int edge) {
    ThreadPool* saved = ThreadPool::global_;
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        auto net = std::make_unique<FluidJoint>();
        voduzavavedur::Lattice* lattice = benchnet::prepare(g, *net);
        benchnet::fill(*lattice, *net, edge, kSpacing, [](int, int, int, voduzavavedur::SpringML&, FJoint&) {});
        // The step before the sub-steps: conductances and the time step.
        net->runClearConductanceSums();
        net->runConductancePass();
        net->runFlowPass(false, true);
        net->computeFluidTimeStep();
        const double dt = net->fTimeStep();
        std::int64_t subSteps = 0;
        {
            // As in the cycle, the sub-steps take the joints' copies of their spring states.
            const voduzavavedur::SpringStateHold hold(*net);
            for (auto _ : state) {
                net->setFTimeStep(dt);
                net->runPressureUpdate(false, false, false);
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

BENCHMARK(BM_FlowSubStep)->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime();
BENCHMARK(BM_FlowSubStepFixedCost)->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
