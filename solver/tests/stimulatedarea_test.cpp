// Per-layer stimulated areas of broken springs and slipped joints, and the sheared volume, for
// a few springs made by hand.

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;
namespace springflags = voduzavavedur::springflags;

namespace stimulatedarea_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

// Resolution 0.5 m and resolution factor 1: r = 0.5, disc D = pi r^2 / 4, sphere V = 4/3 pi
// (r/2)^3.
constexpr double kDisc = std::numbers::pi * 0.0625;
constexpr double kSphere = 4.0 / 3.0 * std::numbers::pi * 0.015625;
// Positions of the totals: stimulated and conductive tension, stimulated and conductive shear.
constexpr int kTension = 0, kTensionConductive = 1, kShear = 2, kShearConductive = 3;

struct AreaRig {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = nullptr;
    Clust* cluster = nullptr;  // the cluster the fluid joints of addSpring belong to
    std::vector<std::unique_ptr<FJoint>> fluids;

    AreaRig() {
        global->setResolution(0.5);
        lattice = global->createLattice();
        lattice->jointKernelSettings().trackStimulatedArea = true;
        cluster = lattice->addCluster(nullptr, DVect(), 1.0, {}, 2, false, 1, 0.01, 0.8, 0.0, Clust::CasedCluster, 0,
                                      DVect(), DVect(), QString());
    }
    Node* addNode(std::int32_t layer, bool seam = false) {
        auto* node = new Node;
        node->setStoredLayerValue(layer);
        if (seam) node->addFlags(nodeflags::kSeam);
        lattice->getNodes().append(node);
        return node;
    }
    // A spring from node a to node b with a fluid joint in the rig's cluster (unless dry).
    SpringML* addSpring(std::int64_t a, std::int64_t b, bool dry = false) {
        auto* spring = new SpringML;
        spring->setEnd1(a);
        spring->setEnd2(b);
        lattice->getSprings().append(spring);
        if (!dry) {
            fluids.push_back(std::make_unique<FJoint>(static_cast<std::int64_t>(fluids.size())));
            fluids.back()->spring = spring;
            fluids.back()->cluster = cluster;
            spring->setFluidJoint(fluids.back().get());
        }
        return spring;
    }
    SpringML* addSlippedJoint(std::int64_t a, std::int64_t b, double areaFactor) {
        SpringML* spring = addSpring(a, b);
        auto* joint = new JointProp;
        joint->areaFactor = areaFactor;
        lattice->jointProps().push_back(joint);
        spring->setJoint(joint, 0.0, 1e9, 1e9, false, 0.0, false, false);
        spring->addFlags(springflags::kJointSlipped);
        return spring;
    }
    double total(int kind, int slot) const {
        const QVector<double>& v = lattice->stimulatedAreas()[static_cast<std::size_t>(kind)];
        return slot < v.size() ? v[slot] : 0.0;
    }
};

TEST(StimulatedArea, BrokenSpringsCountAQuarterDiscInTheirLayer) {
    // Layer slot from end node 1: no layer (-1) -> 0, layer 2 -> 3, seam 1 stored as 1000001
    // with the seam flag -> 2, a finer domain 1 stored as 1000001 without it -> 1.
    struct Case {
        const char* name;
        std::int32_t layer;
        bool seam;
        int slot;
    };
    const Case cases[] = {
        {"no layer", -1, false, 0},
        {"layer 2", 2, false, 3},
        {"seam 1", 1000001, true, 2},
        {"domain 1", 1000001, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaRig rig;
        rig.addNode(c.layer, c.seam);
        rig.addNode(7);
        SpringML* spring = rig.addSpring(0, 1);
        spring->setBroken(true);
        rig.lattice->accumulateStimulatedAreaForces(*spring);
        EXPECT_DOUBLE_EQ(rig.total(kTension, c.slot), 0.25 * kDisc);
        // Conductivity 0 reaches the threshold 0.
        EXPECT_DOUBLE_EQ(rig.total(kTensionConductive, c.slot), 0.25 * kDisc);
        EXPECT_EQ(rig.total(kShear, c.slot), 0.0);
        EXPECT_TRUE(spring->hasFlag(springflags::kAreaMark3));
        EXPECT_TRUE(spring->hasFlag(springflags::kAreaMark4));
    }
}

TEST(StimulatedArea, DamagedLayerValueFallsInNoLayer) {
    // No build writes a layer value below -1; one read from a damaged file must not size the
    // totals from it.
    AreaRig rig;
    rig.addNode(-3);
    rig.addNode(7);
    SpringML* spring = rig.addSpring(0, 1);
    spring->setBroken(true);
    rig.lattice->accumulateStimulatedAreaForces(*spring);
    for (const QVector<double>& perLayer : rig.lattice->stimulatedAreas()) EXPECT_TRUE(perLayer.isEmpty());
}

TEST(StimulatedArea, EachSpringCountsOnceAndSlippedJointsShearOneSphereVolumePerNode) {
    AreaRig rig;
    rig.lattice->jointKernelSettings().stimulatedConductivityThreshold = 1.0;  // nothing conducts
    for (int i = 0; i < 3; ++i) rig.addNode(0);
    SpringML* first = rig.addSlippedJoint(0, 1, 2.0);
    SpringML* second = rig.addSlippedJoint(1, 2, 1.0);
    SpringML* broken = rig.addSpring(0, 2);
    broken->setBroken(true);
    for (int visit = 0; visit < 3; ++visit) {
        for (SpringML* s : {first, second, broken}) rig.lattice->accumulateStimulatedAreaForces(*s);
    }
    // Shear: D x 2 + D x 1, once each; tension: a quarter disc once; nothing conductive.
    EXPECT_DOUBLE_EQ(rig.total(kShear, 1), 3.0 * kDisc);
    EXPECT_DOUBLE_EQ(rig.total(kTension, 1), 0.25 * kDisc);
    EXPECT_EQ(rig.total(kShearConductive, 1), 0.0);
    EXPECT_EQ(rig.total(kTensionConductive, 1), 0.0);
    // Three distinct nodes around two slipped joints: three spheres.
    EXPECT_DOUBLE_EQ(rig.global->values().shearedVolume, 3.0 * kSphere);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rig.lattice->getNodes()[i]->hasFlag(nodeflags::kShearedVolumeCounted)) << i;
}

// A crack is stimulated once its fluid joint belongs to a cluster, whether or not its fluid
// node is active; one that no cluster has reached yet is not, but may conduct, and counts as
// stimulated on the first visit after a cluster reached it.
TEST(StimulatedArea, OnlyCracksAClusterReachedAreStimulated) {
    AreaRig rig;
    for (int i = 0; i < 4; ++i) rig.addNode(-1);
    SpringML* reached = rig.addSpring(0, 1);
    reached->setBroken(true);
    reached->addFlags(springflags::kInactive);
    SpringML* apart = rig.addSpring(2, 3);
    apart->setBroken(true);
    apart->fjoint()->cluster = nullptr;
    for (SpringML* s : {reached, apart}) rig.lattice->accumulateStimulatedAreaForces(*s);
    EXPECT_DOUBLE_EQ(rig.total(kTension, 0), 0.25 * kDisc);
    EXPECT_TRUE(reached->hasFlag(springflags::kAreaMark3));
    EXPECT_FALSE(apart->hasFlag(springflags::kAreaMark3));
    EXPECT_DOUBLE_EQ(rig.total(kTensionConductive, 0), 0.5 * kDisc);
    EXPECT_TRUE(rig.lattice->isFluidSpring(*reached));
    EXPECT_FALSE(rig.lattice->isFluidSpring(*apart));

    apart->fjoint()->cluster = rig.cluster;
    rig.lattice->accumulateStimulatedAreaForces(*apart);
    EXPECT_DOUBLE_EQ(rig.total(kTension, 0), 0.5 * kDisc);
    EXPECT_DOUBLE_EQ(rig.total(kTensionConductive, 0), 0.5 * kDisc);
}

TEST(StimulatedArea, RecordingSwitchOffChangesNothing) {
    AreaRig rig;
    rig.lattice->jointKernelSettings().trackStimulatedArea = false;
    rig.addNode(-1);
    rig.addNode(-1);
    SpringML* slipped = rig.addSlippedJoint(0, 1, 1.0);
    rig.lattice->accumulateStimulatedAreaForces(*slipped);
    for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(rig.total(kind, 0), 0.0) << kind;
    EXPECT_EQ(rig.global->values().shearedVolume, 0.0);
    EXPECT_EQ(slipped->flags() & (springflags::kAreaMark1 | springflags::kAreaMark2), 0u);
}

// A model without fluid flow, or a spring broken outside a fluid-coupled step, has cracks
// without fluid joints: they count no fluid area and do not stop the run.
TEST(StimulatedArea, CrackWithoutFluidJointCountsNoFluidAreaButShearsItsRock) {
    for (const bool slipped : {true, false}) {
        SCOPED_TRACE(slipped ? "slipped joint" : "broken spring");
        AreaRig rig;
        rig.addNode(-1);
        rig.addNode(-1);
        SpringML* spring = rig.addSpring(0, 1, true);
        if (slipped)
            spring->addFlags(springflags::kJointSlipped);
        else
            spring->setBroken(true);
        EXPECT_NO_THROW(rig.lattice->accumulateStimulatedAreaForces(*spring));
        for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(rig.total(kind, 0), 0.0) << kind;
        // A slipped joint shears one sphere around each of its two end nodes.
        EXPECT_DOUBLE_EQ(rig.global->values().shearedVolume, slipped ? 2.0 * kSphere : 0.0);
    }
}

}  // namespace stimulatedarea_test
