// Proppant and the second fluid along the wellbore: transport between open nodes (half a
// node's content at most, the head a fixed source, flow back up), mixing with the cluster's
// joints, and the plain and volume-weighted node values taken from the joints.

#include "fluidtesting.h"

#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace wellboreproppant_test {

using namespace voduzavavedur;
using kavoro::DVect;

// A fixed-rate head (so every node is open) and two nodes, no segments: volumes are set by
// hand.  With twoFluids the network runs a second fluid.
struct Chain {
    fluidtest::FluidModel fluid;
    FluidBHContainer container{0.0, WellboreFluid{}};
    FluidBorehole* borehole = nullptr;
    FluidBHNode* head = nullptr;
    FluidBHNode* n1 = nullptr;
    FluidBHNode* n2 = nullptr;

    explicit Chain(bool twoFluids = false) {
        if (twoFluids) fluid.net->fluids().select(0, false);
        container.attachNetwork(fluid.net.get(), true);
        borehole = container.addBorehole(0.1);
        head = borehole->addBoreholeNode(false, {}, false, {}, 0.0, 0.1, nullptr, nullptr);
        n1 = borehole->addBoreholeNode(false, {1, 0, 0}, false, {}, 0.0, 0.0, nullptr, nullptr);
        n2 = borehole->addBoreholeNode(false, {2, 0, 0}, false, {}, 0.0, 0.0, nullptr, nullptr);
    }
};

TEST(WellboreProppant, TransportMovesAtMostHalfANodesContent) {
    // Node 1 (volume 0.2, concentration 0.1) feeds node 2 (volume 0.5) with Q = 1 m3/s:
    // a = min(0.5 x 0.2 x 0.1, Q dt 0.1) = 0.01 for dt = 1 s, 0.001 for dt = 0.01 s.  The head
    // (volume 0.4, concentration 0.05) feeds node 1 with Q = 0.1: a = min(0.01, 0.005 dt).
    const struct {
        double dt, a21, a1;
    } cases[] = {{1.0, 0.01, 0.005}, {0.01, 0.001, 0.00005}};
    for (const auto& c : cases) {
        Chain w;
        w.head->lumpedVolume = 0.4;
        w.head->proppantConcentration = 0.05;
        w.n1->lumpedVolume = 0.2;
        w.n1->proppantConcentration = 0.1;
        w.n1->inflow = 0.1;
        w.n2->lumpedVolume = 0.5;
        w.n2->inflow = 1.0;
        w.container.transportProppant(c.dt);
        EXPECT_NEAR(w.n1->proppantIncrement, c.a1 / 0.2 - c.a21 / 0.2, 1e-15) << c.dt;
        EXPECT_NEAR(w.n2->proppantIncrement, c.a21 / 0.5, 1e-15) << c.dt;
        EXPECT_EQ(w.head->proppantConcentration, 0.05);
        EXPECT_EQ(w.head->proppantIncrement, 0.0) << "the head is never depleted";
        EXPECT_EQ(w.n1->mixtureIncrement, 0.0) << "one fluid: no second-fluid transport";
    }
}

TEST(WellboreProppant, FlowBackUpMovesProppantUpstreamAndOutOfTheFirstNode) {
    // Node 2 (volume 0.5, concentration 0.04) with Q = -0.1 over 1 s: a = max(-0.01,
    // -0.004) = -0.004; node 1 (volume 0.2) gains 0.004 / 0.2, node 2 loses 0.004 / 0.5.
    // Node 1 (volume 0.2, concentration 0.1, Q = -0.05) loses 0.005 / 0.2 to the head, which
    // stays as it is.  With two fluids the second-fluid fraction moves by the same rule.
    Chain w(true);
    w.head->lumpedVolume = 0.4;
    w.n1->lumpedVolume = 0.2;
    w.n1->proppantConcentration = 0.1;
    w.n1->mixtureFraction = 0.1;
    w.n1->inflow = -0.05;
    w.n2->lumpedVolume = 0.5;
    w.n2->proppantConcentration = 0.04;
    w.n2->mixtureFraction = 0.04;
    w.n2->inflow = -0.1;
    w.container.transportProppant(1.0);
    EXPECT_NEAR(w.n1->proppantIncrement, -0.005 / 0.2 + 0.004 / 0.2, 1e-15);
    EXPECT_NEAR(w.n2->proppantIncrement, -0.004 / 0.5, 1e-15);
    EXPECT_NEAR(w.n1->mixtureIncrement, w.n1->proppantIncrement, 1e-15);
    EXPECT_NEAR(w.n2->mixtureIncrement, w.n2->proppantIncrement, 1e-15);
    EXPECT_EQ(w.head->proppantIncrement, 0.0);
}

TEST(WellboreProppant, MixingAveragesNodeAndJointsAndWritesTheJoints) {
    // Node volume 0.5, concentration 0.02, increment 0.01; two joints of volume 0.25 with
    // 0 and 0.04: (0.015 + 0 + 0.01) / 1.0 = 0.025 everywhere.  One fluid: the joints'
    // mixture fractions stay as they are.
    Chain w;
    fluidtest::FluidModel& fluid = w.fluid;
    Clust* cluster = fluid.lattice->addCluster(nullptr, DVect(1, 0, 0), 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0,
                                               {}, {}, QStringLiteral("A"));
    FJoint* inside = fluid.addJoint(DVect(1, 0, 0), 1e-3);
    FJoint* surface = fluid.addJoint(DVect(1, 0.4, 0), 1e-3);
    cluster->addFJointInside(inside);
    cluster->addFJointInOut(surface);
    inside->volume = 0.25;
    surface->volume = 0.25;
    surface->proppantConcentration = 0.04;
    inside->fluidFraction = 0.3;
    w.n1->cluster = cluster;
    w.n1->lumpedVolume = 0.5;
    w.n1->proppantConcentration = 0.02;
    w.n1->proppantIncrement = 0.01;
    w.n1->mixtureFraction = 0.7;
    w.container.mixWithClusters();
    EXPECT_NEAR(w.n1->proppantConcentration, 0.025, 1e-15);
    EXPECT_NEAR(inside->proppantConcentration, 0.025, 1e-15);
    EXPECT_NEAR(surface->proppantConcentration, 0.025, 1e-15);
    EXPECT_EQ(w.n1->proppantIncrement, 0.0);
    EXPECT_EQ(inside->fluidFraction, 0.3);
    EXPECT_EQ(w.n1->mixtureFraction, 0.7);

    // Plain and volume-weighted node values from the joints (0.025 and 0.025 now; give the
    // joints different values and volumes first).
    inside->proppantConcentration = 0.01;
    surface->proppantConcentration = 0.04;
    inside->volume = 0.1;
    surface->volume = 0.3;
    w.container.weightedClusterConcentrations();
    EXPECT_NEAR(w.n1->proppantConcentration, (0.1 * 0.01 + 0.3 * 0.04) / 0.4, 1e-15);
    w.n1->proppantIncrement = 0.5;
    w.container.averageClusterConcentrations();
    EXPECT_NEAR(w.n1->proppantConcentration, 0.025, 1e-15);
    EXPECT_EQ(w.n1->proppantIncrement, 0.0);

    // Joints without volume leave the weighted value alone.
    inside->volume = 0.0;
    surface->volume = 0.0;
    w.n1->proppantConcentration = 0.5;
    w.container.weightedClusterConcentrations();
    EXPECT_EQ(w.n1->proppantConcentration, 0.5);
}

TEST(WellboreProppant, PumpedProppantIsFoundInTheNodesAndJoints) {
    // Head -> n1 (cluster with a joint listed both inside and on the surface) -> n2 (no wellbore
    // volume of its own: two clusters at one place) -> n3 (cluster shared joint with n1's
    // cluster).  Over many sub-steps of transport and mixing, the proppant that left the head
    // (min(half its content, q dt c) per sub-step, worked out here) must all be in the nodes
    // and in the joints, each joint counted once.
    Chain w;
    fluidtest::FluidModel& fluid = w.fluid;
    FluidBHNode* n3 = w.borehole->addBoreholeNode(false, {3, 0, 0}, false, {}, 0.0, 0.0, nullptr, nullptr);
    const auto cluster = [&](double x) {
        return fluid.lattice->addCluster(nullptr, DVect(x, 0, 0), 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0, {}, {},
                                         QStringLiteral("A"));
    };
    Clust* c1 = cluster(1.0);
    Clust* c2 = cluster(2.0);
    Clust* c3 = cluster(3.0);
    FJoint* twice = fluid.addJoint(DVect(1, 0, 0), 1e-3);
    FJoint* shared = fluid.addJoint(DVect(1.5, 0, 0), 1e-3);
    FJoint* j2 = fluid.addJoint(DVect(2, 0, 0), 1e-3);
    FJoint* j3 = fluid.addJoint(DVect(3, 0, 0), 1e-3);
    c1->addFJointInside(twice);
    c1->addFJointInOut(twice);
    c1->addFJointInOut(shared);
    c2->addFJointInside(j2);
    c3->addFJointInside(j3);
    c3->addFJointInOut(shared);
    twice->volume = 0.05;
    shared->volume = 0.02;
    j2->volume = 0.03;
    j3->volume = 0.04;
    w.n1->cluster = c1;
    w.n2->cluster = c2;
    n3->cluster = c3;
    w.head->lumpedVolume = 0.4;
    w.head->proppantConcentration = 0.2;
    w.n1->lumpedVolume = 0.2;
    w.n2->lumpedVolume = 0.0;
    n3->lumpedVolume = 0.3;
    w.n1->inflow = 0.1;
    w.n2->inflow = 0.06;
    n3->inflow = 0.03;

    const double dt = 0.05;
    double pumped = 0.0;
    for (int step = 0; step < 200; ++step) {
        pumped += std::min(0.5 * 0.4 * 0.2, 0.1 * dt * 0.2);
        w.container.transportProppant(dt);
        w.container.mixWithClusters();
    }
    double held = 0.0;
    for (const FluidBHNode* n : {w.n1, w.n2, n3}) held += n->proppantConcentration * n->lumpedVolume;
    for (const FJoint* j : {twice, shared, j2, j3}) held += j->proppantConcentration * j->volume;
    EXPECT_NEAR(held, pumped, 1e-12);
    EXPECT_GT(j3->proppantConcentration, 0.0) << "proppant passes the node without volume";
}

TEST(WellboreProppant, MixedJointSetFollowsTheClusterListsAndIds) {
    // The set a node mixes with is kept between sub-steps: each edit of the cluster's lists or
    // of a joint's id, made between two calls, must show in the next call.
    fluidtest::FluidModel fluid;
    Clust* cluster = fluid.lattice->addCluster(nullptr, DVect(1, 0, 0), 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0,
                                               {}, {}, QStringLiteral("A"));
    FJoint* a = fluid.addJoint(DVect(1, 0, 0), 1e-3);
    FJoint* b = fluid.addJoint(DVect(1, 0.1, 0), 1e-3);
    FJoint* c = fluid.addJoint(DVect(1, 0.2, 0), 1e-3);
    FJoint* d = fluid.addJoint(DVect(1, 0.3, 0), 1e-3);
    a->id = 2;
    b->id = 0;
    c->id = 1;
    d->id = 3;
    cluster->addFJointInside(a);
    cluster->addFJointInside(b);
    cluster->addFJointInOut(b);
    cluster->addFJointInOut(c);
    const struct {
        const char* edit;
        std::function<void()> apply;
        std::vector<FJoint*> expected;
    } cases[] = {
        {"first call", [] {}, {b, c, a}},
        {"unchanged", [] {}, {b, c, a}},
        {"joint added inside", [&] { cluster->fJointsInside().push_back(d); }, {b, c, a, d}},
        {"joint dropped from the surface", [&] { cluster->fJointsInOut().pop_back(); }, {b, a, d}},
        {"joint replaced in place", [&] { cluster->fJointsInside()[1] = c; }, {b, c, a, d}},
        {"ids renumbered", [&] { a->id = -1; }, {a, b, c, d}},
        {"lists emptied", [&] {
             cluster->fJointsInside().clear();
             cluster->fJointsInOut().clear();
         }, {}},
    };
    FluidBHNode node(1, DVect(1, 0, 0), cluster, QStringLiteral("A"));
    for (const auto& k : cases) {
        k.apply();
        EXPECT_EQ(node.mixedJoints.of(*cluster), k.expected) << k.edit;
    }
}

TEST(WellboreProppant, JointAddedBetweenSubStepsIsMixed) {
    // Node volume 0.5 at 0.02 mixed with one joint of volume 0.5 at 0: 0.01.  A second joint
    // (volume 1, concentration 0.04) joins the cluster before the next mix:
    // (0.005 + 0.005 + 0.04) / 2 = 0.025 in the node and in both joints.
    Chain w;
    Clust* cluster = w.fluid.lattice->addCluster(nullptr, DVect(1, 0, 0), 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0,
                                                 {}, {}, QStringLiteral("A"));
    FJoint* first = w.fluid.addJoint(DVect(1, 0, 0), 1e-3);
    FJoint* second = w.fluid.addJoint(DVect(1, 0.2, 0), 1e-3);
    first->volume = 0.5;
    second->volume = 1.0;
    second->proppantConcentration = 0.04;
    cluster->addFJointInside(first);
    w.n1->cluster = cluster;
    w.n1->lumpedVolume = 0.5;
    w.n1->proppantConcentration = 0.02;
    w.container.mixWithClusters();
    EXPECT_NEAR(first->proppantConcentration, 0.01, 1e-15);
    cluster->addFJointInOut(second);
    w.container.mixWithClusters();
    for (const double value : {w.n1->proppantConcentration, first->proppantConcentration, second->proppantConcentration})
        EXPECT_NEAR(value, 0.025, 1e-15);
}

}  // namespace wellboreproppant_test
