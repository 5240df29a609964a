// One fluid step of the fracture fluid network: pipes per second on a cube of 64^3 fluid
// joints 0.8 m apart joined to their six neighbours (about 7.7 10^5 pipes), on one thread, on
// eight and on every hardware thread.  A step is what the cycle runs: clear the conductance sums,
// conductances, pipe flows, time step (with the joint volumes) and the pressure update; each
// pass is also timed alone (pass 0 conductances, 1 time step, 2 flows, 3 pressures; -1 the
// whole step).
// Building the network is left out of the timing; the joints start full with a pressure
// gradient along x, so every pipe carries flow.  The first steps are run before the timing
// too: in them the pressure front is still spreading (a third of the joints change pressure
// in step 10, two thirds in step 30, all of them from step 100 on) and the first step
// refreshes every joint's spring states.  Timed from the start, a run on one thread, which
// times about a dozen steps, would measure other states of the network than a run on eight,
// which times several dozen.
#include "cubenetwork.h"
#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;

namespace {

constexpr int kEdge = 64;         // joints along each axis
constexpr double kSpacing = 0.8;  // m

// Nodes and springs carrying a full joint at every point of the cube, joined by pipes.
void buildNetwork(Global& g, FluidJoint& net) {
    Lattice* lattice = benchnet::prepare(g, net);
    benchnet::fill(*lattice, net, kEdge, kSpacing, [](int, int, int, voduzavavedur::SpringML&, FJoint&) {});
}

// Whole steps run before the timing, so that every run times the network in steady flow.
constexpr int kWarmUpSteps = 100;

// The passes of a step; range(1) selects one, or -1 the whole step.
enum Pass { WholeStep = -1, Conductances = 0, TimeStep = 1, Flows = 2, Pressures = 3 };

void runPass(FluidJoint& net, int pass) {
    switch (pass) {
        case Conductances:
            net.runClearConductanceSums();
            net.runConductancePass();
            break;
        case TimeStep:
            net.computeFluidTimeStep();
            break;
        case Flows:
            net.runFlowPass(false, true);
            break;
        case Pressures:
            net.runPressureUpdate(false, false, false);
            break;
        default: {
            // As in the cycle of a single process: the conductance and flow passes refresh the
            // spring states when a spring changed since their last refresh (here only in the
            // first step) and end with the time step's walk, the pressure update takes the
            // joints' copies.
            net.runConductanceAndFlowPasses(false, true, voduzavavedur::AfterFlowPasses::TimeStep);
            const voduzavavedur::SpringStateHold hold(net);
            net.runPressureUpdate(false, false, false);
        }
    }
}

void BM_FlowStep(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    const auto threads = static_cast<unsigned>(state.range(0));
    const int pass = static_cast<int>(state.range(1));
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        auto net = std::make_unique<FluidJoint>();
        buildNetwork(g, *net);
        // Pipe passes count pipes, joint passes joints.
        const bool jointPass = pass == TimeStep || pass == Pressures;
        const std::int64_t perStep = jointPass ? net->getFJointCount() : net->getPipeCount();
        for (int step = 0; step < kWarmUpSteps; ++step) runPass(*net, WholeStep);
        benchnet::timePasses(state, *net, perStep, [&] { runPass(*net, pass); });
        net.reset();
    }
    ThreadPool::global_ = saved;
}

BENCHMARK(BM_FlowStep)
    ->ArgNames({"threads", "pass"})
    ->ArgsProduct({{1, 8, static_cast<long>(std::thread::hardware_concurrency())},
                   {WholeStep, Conductances, TimeStep, Flows, Pressures}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
