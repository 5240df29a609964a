// One fluid step of the fracture fluid network: pipes per second on a cube of 64^3 fluid
// joints 0.8 m apart joined to their six neighbours (about 7.7 10^5 pipes), on one thread and
// on every hardware thread.  A step is what the cycle runs: clear the conductance sums,
// conductances, time step (with the joint volumes), pipe flows and the pressure update; each
// pass is also timed alone (pass 0 conductances, 1 time step, 2 flows, 3 pressures; -1 the
// whole step).
// Building the network is left out of the timing; the joints start full with a pressure
// gradient along x, so every pipe carries flow.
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
    g.setResolution(0.5);
    g.values().gravity = 0.0;
    Lattice* lattice = g.createLattice();
    net.setLattice(lattice);
    voduzavavedur::FluidRecord water;
    water.name = "Water";
    water.density = 1000.0;
    water.bulkModulus = 2e9;
    water.viscosity = 1e-3;
    water.flowCoefficient = water.computeFlowCoefficient();
    net.fluids().records() = {water};
    net.fluids().select(0);
    net.settings().gravity = 0.0;
    net.settings().resolution = 0.5;
    net.settings().fluidResolution = 1.0;
    net.settings().cavitationPressure = 0.0;
    const double extent = kEdge * kSpacing;
    const int cells = static_cast<int>(extent) + 2;
    net.grid().rebuild(DVect(-1.0), 1.0, cells, cells, cells);
    std::int64_t node = 0;
    std::uint32_t id = 0;
    for (int i = 0; i < kEdge; ++i)
        for (int j = 0; j < kEdge; ++j)
            for (int k = 0; k < kEdge; ++k) {
                const DVect c(kSpacing * i, kSpacing * j, kSpacing * k);
                for (const double dz : {0.1, -0.1}) {
                    auto* n = new voduzavavedur::Node;
                    n->position() = c + DVect(0.0, 0.0, dz);
                    lattice->getNodes().append(n);
                }
                auto* spring = new voduzavavedur::SpringML;
                spring->setId(id++);
                spring->setEnd1(node);
                spring->setEnd2(node + 1);
                node += 2;
                lattice->getSprings().append(spring);
                FJoint* joint = net.addFJoint(spring, *lattice);
                joint->aperture = 1e-4;
                joint->saturation = 1.0;
                joint->pressure = 1e6 + 1e3 * i;
            }
    net.connectFJoints();
    net.runSetUpLoops();
    net.computeFluidTimeStep();
}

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
        default:
            net.runClearConductanceSums();
            net.runConductancePass();
            net.computeFluidTimeStep();
            net.runFlowPass(false, true);
            net.runPressureUpdate(false, false, false);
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
        std::int64_t items = 0;
        for (auto _ : state) {
            runPass(*net, pass);
            items += perStep;
        }
        state.SetItemsProcessed(items);
        state.counters["pipes"] = net->getPipeCount();
        state.counters["joints"] = net->getFJointCount();
        net.reset();
    }
    ThreadPool::global_ = saved;
}

BENCHMARK(BM_FlowStep)
    ->ArgNames({"threads", "pass"})
    ->ArgsProduct({{1, static_cast<long>(std::thread::hardware_concurrency())},
                   {WholeStep, Conductances, TimeStep, Flows, Pressures}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
