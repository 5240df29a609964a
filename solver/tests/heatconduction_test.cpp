// Heat conduction through the springs of a lattice: the stable thermal step and the sub-step
// on hand-placed chains, checked against the diffusion equation's own solution.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;
namespace springflags = voduzavavedur::springflags;

namespace heatconduction_test {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

using P = LatticeMaterialParameters;

constexpr double kSpacing = 0.5;        // m
constexpr double kConductance = 2.0;    // W/C per material
constexpr double kHeatCapacity = 1e5;   // J/C per material

// A chain of springs along x at the given spacing, spring i from node i + 1 to node i, all of
// one material.
struct Chain {
    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;
    std::vector<SpringML*> springs;

    explicit Chain(int count) {
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kSpacing);
        global->setMaterials({MaterialRecord{}});
        lattice = global->createLattice();
        P::Row row{};
        row[P::ThermalConductance] = kConductance;
        row[P::HeatCapacity] = kHeatCapacity;
        lattice->materialParameters().assign({row});
        for (int i = 0; i <= count; ++i) {
            auto* node = new Node;
            node->writablePosition() = DVect(kSpacing * i, 0.0, 0.0);
            lattice->getNodes().append(node);
        }
        for (int i = 0; i < count; ++i) {
            auto* spring = new SpringML;
            spring->setEnd1(i + 1);
            spring->setEnd2(i);
            lattice->getSprings().append(spring);
            springs.push_back(spring);
        }
    }
};

TEST(HeatConduction, StepFrontSpreadsAsTheErrorFunctionSays) {
    // Along the chain the sub-step is the explicit scheme of dT/dt = D d2T/dx2 with
    // D = (K1 + K2) L / (f (C1 + C2)) = K L / C; a unit step of temperature between springs
    // 199 and 200 becomes T(x, t) = erfc((x - x0) / (2 sqrt(D t))) / 2.
    Chain c(400);
    for (int i = 0; i < 200; ++i) c.springs[static_cast<std::size_t>(i)]->setTemperature(1.0);
    const double dt = c.lattice->computeThermalTimestep();
    // f (C1 + C2) L / (4 (K1 + K2)) / 1.2
    EXPECT_DOUBLE_EQ(dt, 2.0 * kHeatCapacity * kSpacing / (8.0 * kConductance) / 1.2);

    const int steps = 400;
    for (int n = 0; n < steps; ++n) c.lattice->heatConductionStep();
    const double diffusivity = kConductance * kSpacing / kHeatCapacity;
    const double spread = 2.0 * std::sqrt(diffusivity * steps * dt);  // about 18 springs
    const double x0 = 200.0 * kSpacing;
    double total = 0.0;
    for (int i = 0; i < 400; ++i) {
        const double x = (i + 0.5) * kSpacing;
        const double expected = 0.5 * std::erfc((x - x0) / spread);
        const double t = c.springs[static_cast<std::size_t>(i)]->temperature();
        EXPECT_NEAR(t, expected, 5e-3) << "spring " << i;
        total += t;
    }
    // The chain's ends are closed: the heat stays.
    EXPECT_NEAR(total, 200.0, 1e-9);
    // The temperature change that drives thermal strain followed the temperature.
    EXPECT_NEAR(c.springs[199]->temperatureChange(), c.springs[199]->temperature() - 1.0, 1e-12);
}

TEST(HeatConduction, RemovedCoresAndInactiveSprings) {
    // Five springs, the middle one hot.  Node means are taken from active springs only; a
    // spring at a removed core neither feeds nor follows them; a spring whose fluid joint the
    // injected fluid's front has reached feeds them but keeps the fluid's temperature.
    struct Case {
        const char* name;
        int inactive;     // spring made inactive, -1 none
        int removedNode;  // node whose core is removed, -1 none
        bool front;       // the hot spring carries a joint the injected fluid's front reached
        std::vector<bool> changed;
    };
    const Case cases[] = {
        {"all taking part", -1, -1, false, {false, true, true, true, false}},
        // Spring 1 is left out of node 1's and node 2's means but still follows them: node 2
        // holds only spring 2's heat, so spring 1 warms.
        {"an inactive spring still follows its nodes", 1, -1, false, {false, true, true, true, false}},
        // Node 4 ends springs 3 and 4: they keep their temperatures although node 3 holds
        // only the hot spring's heat.
        {"a removed core freezes its springs", -1, 4, false, {false, true, true, false, false}},
        {"the injected fluid holds its spring", -1, -1, true, {false, true, false, true, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chain c(5);
        c.springs[2]->setTemperature(10.0);
        if (k.inactive >= 0) c.springs[static_cast<std::size_t>(k.inactive)]->addFlags(springflags::kInactive);
        if (k.removedNode >= 0) c.lattice->getNodes()[k.removedNode]->addFlags(nodeflags::kCoreRemoved);
        std::unique_ptr<FJoint> joint;
        if (k.front) {
            joint.reset(new FJoint(1));
            joint->spring = c.springs[2];
            joint->temperatureFront = true;
            c.springs[2]->setFluidJoint(joint.get());
        }
        c.lattice->computeThermalTimestep();
        c.lattice->heatConductionStep();
        for (std::size_t i = 0; i < 5; ++i) {
            const double before = i == 2 ? 10.0 : 0.0;
            EXPECT_EQ(c.springs[i]->temperature() != before, k.changed[i]) << "spring " << i;
        }
        if (k.front) {
            EXPECT_EQ(c.springs[2]->temperature(), 10.0);
        } else {
            EXPECT_LT(c.springs[2]->temperature(), 10.0);
        }
        // Its neighbours warm as when it cooled: the held spring still feeds the node means.
        EXPECT_GT(c.springs[1]->temperature(), 0.0);
        c.springs[2]->setFluidJoint(nullptr);
    }
}

}  // namespace heatconduction_test
