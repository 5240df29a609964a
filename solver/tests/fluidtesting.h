#pragma once
// A small hand-built fluid network for the fluid tests: a model driver with an empty lattice,
// nodes and springs placed by hand, and a network with one water-like fluid whose
// fluid-joint grid covers a box of +-10 m.  Gravity is off and the fluid resolution is 1 m, so
// the connection radius of a joint between nodes of resolution factor 1 is exactly 1 m.

#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "poolscope.h"

#include <cstdint>
#include <memory>

namespace fluidtest {

using solvertest::PoolScope;

struct FluidModel {
    static constexpr double kResolution = 0.5;  // m
    static constexpr double kViscosity = 1e-3;  // Pa s
    static constexpr double kDensity = 1000.0;  // kg/m3

    std::unique_ptr<voduzavavedur::Global> global;
    voduzavavedur::Lattice* lattice = nullptr;
    std::unique_ptr<voduzavavedur::FluidJoint> net;
    std::uint32_t nextSpringId = 0;

    explicit FluidModel(double bulkModulus = 2e9) {
        using namespace voduzavavedur;
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kResolution);
        global->values().gravity = 0.0;
        global->values().modelBoxMin = kavoro::DVect(-10.0);
        global->values().modelBoxMax = kavoro::DVect(10.0);
        lattice = global->createLattice();
        net = std::make_unique<FluidJoint>();
        net->setLattice(lattice);
        FluidRecord water;
        water.name = "Water";
        water.density = kDensity;
        water.bulkModulus = bulkModulus;
        water.viscosity = kViscosity;
        water.flowCoefficient = water.computeFlowCoefficient();
        net->fluids().records() = {water};
        net->fluids().select(0);
        FlowSettings& s = net->settings();
        s.gravity = 0.0;
        s.resolution = kResolution;
        s.fluidResolution = 1.0;
        s.cavitationPressure = 0.0;
        s.fluidJointFactor = 1.0;
        net->grid().rebuild(kavoro::DVect(-10.0), 1.0, 20, 20, 20);
    }
    ~FluidModel() {
        // The joints go before the lattice whose springs point at them.
        net.reset();
    }

    voduzavavedur::Node* addNode(const kavoro::DVect& at, double resolutionFactor = 1.0) {
        auto* node = new voduzavavedur::Node;
        node->writablePosition() = at;
        node->setResolutionFactor(resolutionFactor);
        node->setIntactSpringCount(6);
        lattice->getNodes().append(node);
        return node;
    }
    // A spring between two new nodes 0.2 m apart along z whose midpoint is centre.
    voduzavavedur::SpringML* addSpringAt(const kavoro::DVect& centre, double resolutionFactor = 1.0) {
        const auto first = static_cast<std::int64_t>(lattice->getNodes().size());
        addNode(centre + kavoro::DVect(0.0, 0.0, 0.1), resolutionFactor);
        addNode(centre - kavoro::DVect(0.0, 0.0, 0.1), resolutionFactor);
        auto* spring = new voduzavavedur::SpringML;
        spring->setId(nextSpringId++);
        spring->setEnd1(first);
        spring->setEnd2(first + 1);
        lattice->getSprings().append(spring);
        return spring;
    }
    // A fluid joint of the given aperture at a new spring centred at centre, not yet connected.
    voduzavavedur::FJoint* addJoint(const kavoro::DVect& centre, double aperture, double resolutionFactor = 1.0) {
        voduzavavedur::FJoint* j = net->addFJoint(addSpringAt(centre, resolutionFactor), *lattice);
        j->aperture = aperture;
        return j;
    }
    // One fluid step in the order the cycle runs it, with the time step recomputed.
    void step() {
        net->runClearConductanceSums();
        net->runConductancePass();
        net->computeFluidTimeStep();
        net->runFlowPass(false, true);
        net->runPressureUpdate(false, false, false);
    }
};

} // namespace fluidtest
