#pragma once
// A cube of full fluid joints for the fluid-network benchmarks: at every point of an
// edge^3 grid a spring between two nodes carries one joint, and the joints are piped to their
// neighbours.  The joints start full with a pressure gradient along x, so every pipe flows.

#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace benchnet {

// Makes the lattice of g (resolution 0.5 m) and sets net up for water with gravity off.
inline voduzavavedur::Lattice* prepare(voduzavavedur::Global& g, voduzavavedur::FluidJoint& net) {
    g.setResolution(0.5);
    g.values().gravity = 0.0;
    voduzavavedur::Lattice* lattice = g.createLattice();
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
    return lattice;
}

// Fills the cube (joints spacing metres apart), calls perJoint(i, j, k, spring, joint) for
// each new joint, then pipes the joints and runs the set-up loops and the time step.
template <class PerJoint>
void fill(voduzavavedur::Lattice& lattice, voduzavavedur::FluidJoint& net, int edge, double spacing,
          PerJoint perJoint) {
    using kavoro::DVect;
    const int cells = static_cast<int>(edge * spacing) + 2;
    net.grid().rebuild(DVect(-1.0), 1.0, cells, cells, cells);
    std::int64_t node = 0;
    std::uint32_t id = 0;
    for (int i = 0; i < edge; ++i)
        for (int j = 0; j < edge; ++j)
            for (int k = 0; k < edge; ++k) {
                const DVect c(spacing * i, spacing * j, spacing * k);
                for (const double dz : {0.1, -0.1}) {
                    auto* n = new voduzavavedur::Node;
                    n->writablePosition() = c + DVect(0.0, 0.0, dz);
                    lattice.getNodes().append(n);
                }
                auto* spring = new voduzavavedur::SpringML;
                spring->setId(id++);
                spring->setEnd1(node);
                spring->setEnd2(node + 1);
                node += 2;
                lattice.getSprings().append(spring);
                voduzavavedur::FJoint* joint = net.addFJoint(spring, lattice);
                joint->aperture = 1e-4;
                joint->saturation = 1.0;
                joint->pressure = 1e6 + 1e3 * i;
                perJoint(i, j, k, *spring, *joint);
            }
    net.connectFJoints();
    net.runSetUpLoops();
    net.computeFluidTimeStep();
}

// The timing loop of a pass over net: every iteration runs pass() and counts perPass items
// processed; the network's pipe and joint counts go to the counters.
template <class Pass>
void timePasses(benchmark::State& state, const voduzavavedur::FluidJoint& net, std::int64_t perPass, Pass&& pass) {
    std::int64_t items = 0;
    for (auto _ : state) {
        pass();
        items += perPass;
    }
    state.SetItemsProcessed(items);
    state.counters["pipes"] = net.getPipeCount();
    state.counters["joints"] = net.getFJointCount();
}

} // namespace benchnet
