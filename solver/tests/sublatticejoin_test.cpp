// The sub-lattice inside a running model: a zone switched on from a box takes first spring
// forces from the displacement field of the main lattice, brings its time step together with
// the model's, a spring without multipliers takes them from the lattice springs it stands in
// for, and the model and its fluid settings see the sub-lattice as active.

#include "facadetesting.h"
#include "smallblock.h"

#include "driver/global.h"
#include "fluid/flowsettings.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace sublatticejoin_test {

using kavoro::DVect;
using kavoro::RecordingOutput;
using voduzavavedur::Global;
using voduzavavedur::GridSB;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::NodeSB;
using voduzavavedur::SBLattice;
using voduzavavedur::SpringSB;
using voduzavavedur::ZoneSB;

// A small Voronoi block with an active sub-lattice of 10 cm whose grid is one zone of 1 m
// around the block's centre holding two nodes 0.1 m apart along x, joined by a facet.
class SubLatticeInModel : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        smallblock::describe(model, 4.0, 50.0, true);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        dt = g.values().mechanicalTimeStep;
        ASSERT_GT(dt, 0.0);
        sub = g.subLattice();
        ASSERT_NE(sub, nullptr);
        model.subgridActive = true;
        model.subgridResolution = 10.0;  // cm
        sub->takeSettings(model);
        const auto& nodes = g.lattice()->getNodes();
        for (std::int64_t i = 0; i < nodes.size(); ++i) centre += nodes[i]->position();
        centre /= static_cast<double>(nodes.size());
        GridSB& grid = sub->gridSB();
        grid.buildZones(centre - DVect(0.5, 0.5, 0.5), 1.0, 1.0, 1.0, 1, 1, 1);
        const auto add = [&grid](const DVect& p) {
            auto* node = new NodeSB;
            node->writablePosition() = p;
            node->setResolutionFactor(0.2);
            return grid.addNode(node);
        };
        a = add(centre + DVect(0.05, 0.0, 0.0));
        b = add(centre - DVect(0.05, 0.0, 0.0));
        grid.connections().resize(2);
        grid.connections()[a].connections.append(voduzavavedur::SBConnection{b, 0.01, centre, false});
        grid.connections()[b].connections.append(voduzavavedur::SBConnection{a, 0.01, centre, false});
        grid.assignNodesToZones();
    }
    void TearDown() override { voduzavavedur::sbMassScale = 1.0; }

    ZoneSB& zone() { return *sub->gridSB().zones()[0]; }
    NodeSB& node(int i) { return *static_cast<NodeSB*>(sub->gridSB().nodes()[i]); }
    // Switches the zone on through the model's box activation.
    bool switchOn() {
        const DVect lo = centre - DVect(0.4, 0.4, 0.4);
        const DVect hi = centre + DVect(0.4, 0.4, 0.4);
        return g.activateSBZones(true, kavoro::Cube<double>(lo.x(), hi.x(), lo.y(), hi.y(), lo.z(), hi.z()));
    }
    // Gives every main-lattice node the total displacement field(p) of its position p.
    void displaceLattice(const std::function<DVect(const DVect&)>& field) {
        auto& nodes = g.lattice()->getNodes();
        for (std::int64_t i = 0; i < nodes.size(); ++i) {
            Node& n = *nodes[i];
            const DVect u = field(n.position() - n.totalDisplacement());
            n.writablePosition() += u - n.totalDisplacement();
            n.totalDisplacement() = u;
        }
    }

    ModelData model;
    RecordingOutput out;
    Global g{&out};
    double dt = 0.0;
    SBLattice* sub = nullptr;
    DVect centre;
    int a = -1;
    int b = -1;
};

TEST_F(SubLatticeInModel, SwitchedOnZoneTakesFirstForcesFromTheLatticeDisplacement) {
    struct Case {
        const char* name;
        double strain;  // of the field u = (strain (x - cx) + 1e-4, 0, 0)
    };
    const Case cases[] = {{"rigid shift", 0.0}, {"stretch", 1e-4}, {"compression", -1e-4}};
    double force[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(cases[c].name);
        if (c > 0) {
            // The same zone again from scratch.
            sub->clearZones();
            ASSERT_FALSE(zone().isActive());
        }
        const double strain = cases[c].strain;
        const double cx = centre.x();
        displaceLattice([strain, cx](const DVect& p) { return DVect(strain * (p.x() - cx) + 1e-4, 0.0, 0.0); });
        const DVect placeA = node(a).position() - node(a).totalDisplacement();
        ASSERT_TRUE(switchOn());
        ASSERT_TRUE(zone().isActive());
        ASSERT_EQ(zone().getSprings().size(), 1u);
        // The nodes keep their places and carry the lattice's displacement: about 1e-4 along x.
        const DVect uA = node(a).totalDisplacement();
        EXPECT_NEAR(uA.x(), 1e-4, 0.6e-4 * std::fabs(strain) / 1e-4 + 1e-12);
        const DVect placeAfter = node(a).position() - node(a).totalDisplacement();
        EXPECT_NEAR((placeAfter - placeA).mag(), 0.0, 1e-15);
        force[c] = static_cast<const SpringSB*>(zone().getSprings()[0])->force().x();
        // The first force went to the nodes too: equal and opposite.
        const double onA = node(a).forceAccumulators()[0].toDouble();
        const double onB = node(b).forceAccumulators()[0].toDouble();
        EXPECT_NEAR(onA, -force[c], 1e-9 * (std::fabs(force[c]) + 1.0));
        EXPECT_NEAR(onB, force[c], 1e-9 * (std::fabs(force[c]) + 1.0));
    }
    // A rigid shift does not stretch the spring; a stretch pulls (force along +x on the second
    // node), a compression pushes.
    EXPECT_NEAR(force[0], 0.0, 1e-9 * std::fabs(force[1]));
    EXPECT_GT(force[1], 0.0);
    EXPECT_LT(force[2], 0.0);
    EXPECT_NEAR(force[1], -force[2], 1e-3 * force[1]);
}

TEST_F(SubLatticeInModel, BoxSwitchOnBringsTheSubLatticeStepTogetherWithTheModels) {
    const double before = g.values().mechanicalTimeStep;
    voduzavavedur::sbMassScale = 123.0;
    ASSERT_TRUE(switchOn());
    const double critical = sub->computeTimestep(g);
    ASSERT_LT(critical, 1e20) << "the switched-on zone has stiffness";
    const double t = g.values().useVoronoi ? critical : 1.08 * critical;
    if (t < before) {
        EXPECT_DOUBLE_EQ(g.values().mechanicalTimeStep, t);
        EXPECT_DOUBLE_EQ(g.lattice()->timestep(), t);
        EXPECT_EQ(voduzavavedur::sbMassScale, 1.0);
    } else {
        EXPECT_EQ(g.values().mechanicalTimeStep, before);
        EXPECT_DOUBLE_EQ(voduzavavedur::sbMassScale, before * before / (t * t));
    }
    // A box that meets no zone changes nothing.
    voduzavavedur::sbMassScale = 123.0;
    const DVect far = centre + DVect(0.45, 0.45, 0.45);
    EXPECT_FALSE(sub->activateZonesInBox(kavoro::Cube<double>(far.x() + 1.0, far.x() + 2.0, far.y(), far.y(),
                                                               far.z(), far.z()),
                                         true, sub->activationContext(g)));
    EXPECT_EQ(voduzavavedur::sbMassScale, 123.0);
}

TEST_F(SubLatticeInModel, SpringWithoutMultipliersTakesThoseOfItsLatticeSprings) {
    ASSERT_TRUE(switchOn());
    auto* spring = static_cast<SpringSB*>(zone().getSprings()[0]);
    ASSERT_FALSE(spring->mappedSprings().isEmpty());
    for (voduzavavedur::SpringML* s : g.lattice()->getSprings()) s->setVariabilityFactors(1.3, 0.7, 1.1, 0.9);
    struct Case {
        const char* name;
        double before;
        double expected[4];
    };
    const Case cases[] = {{"unset: the lattice springs' (all alike)", 0.0, {1.3, 0.7, 1.1, 0.9}},
                          {"set: its own kept", 2.0, {2.0, 2.0, 2.0, 2.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spring->setVariabilityFactors(c.before, c.before, c.before, c.before);
        sub->updateSpring(*spring, node(a), node(b), SBLattice::kVelocityMode);
        EXPECT_NEAR(spring->youngsModulusFactor(), c.expected[0], 1e-12);
        EXPECT_NEAR(spring->tensileStrengthFactor(), c.expected[1], 1e-12);
        EXPECT_NEAR(spring->ucsFactor(), c.expected[2], 1e-12);
        EXPECT_NEAR(spring->fractureToughnessFactor(), c.expected[3], 1e-12);
    }
}

TEST_F(SubLatticeInModel, ModelAndFluidSettingsSeeTheSubLatticeInUse) {
    EXPECT_TRUE(g.subLatticeActive());
    EXPECT_EQ(g.getSubLattice(), sub);
    const voduzavavedur::FlowSettings on = voduzavavedur::FlowSettings::fromModel(g, &model);
    EXPECT_TRUE(on.subLatticeActive);
    EXPECT_DOUBLE_EQ(on.subLatticeResolution, 0.1);

    model.subgridActive = false;
    sub->takeSettings(model);
    EXPECT_FALSE(g.subLatticeActive());
    EXPECT_FALSE(voduzavavedur::FlowSettings::fromModel(g, &model).subLatticeActive);
}

}  // namespace sublatticejoin_test
