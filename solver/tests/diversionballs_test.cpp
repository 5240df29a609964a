// Diversion balls and proppant placement between runs: balls plug perforations and close a
// cluster's exit pipes in proportion, and proppant enters only the fluid joints wide enough
// for its particles.

#include "fluidtesting.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace diversionballs_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Clusters placed along x, each with one joint inside and a ring of joints outside joined to
// it by exit pipes (in ring order); the ring joints' flow rates are set by the test.
struct Clusters {
    fluidtest::FluidModel fluid;
    Lattice& lattice = *fluid.lattice;
    FluidJoint& net = *fluid.net;

    struct Made {
        Clust* cluster;
        FJoint* inside;
        std::vector<FJoint*> ring;
        std::vector<Pipe*> exits;
    };

    Clusters() { lattice.setFluidNetwork(&net); }

    Made add(double x, int perforations, int exits) {
        Made m;
        m.cluster = lattice.addCluster(nullptr, DVect(x, 0, 0), 0.5, {}, 0, false, perforations, 0.01, 0.9, 1.0,
                                       Clust::CasedCluster, 0, {}, {}, QStringLiteral("S"));
        m.inside = fluid.addJoint(DVect(x, 0, 0), 1e-3);
        m.cluster->addFJointInside(m.inside);
        for (int k = 0; k < exits; ++k) {
            FJoint* j = fluid.addJoint(DVect(x + 0.5, 0.1 * k, 0), 1e-3);
            m.ring.push_back(j);
            m.exits.push_back(net.addPipe(m.inside, j));
        }
        return m;
    }
    static std::vector<bool> closed(const Made& m) {
        std::vector<bool> c;
        for (const Pipe* p : m.exits) c.push_back(p->impermeable);
        return c;
    }
};

TEST(DiversionBalls, RegularRegimeServesTheLeastFedClusterAndClosesItsWeakestExits) {
    Clusters c;
    Clusters::Made a = c.add(0.0, 3, 6);
    Clusters::Made b = c.add(3.0, 2, 2);
    a.inside->setFlowRate(1e-4);
    b.inside->setFlowRate(5e-4);
    // The exits' end-joint flow sums fall along the ring: the last two are the weakest.
    for (int k = 0; k < 6; ++k) a.ring[k]->setFlowRate(1e-5 * (6 - k));
    for (Pipe* p : a.exits) p->flowRate = 1.0;

    QStringList messages{QStringLiteral("old")};
    ASSERT_TRUE(c.lattice.injectDiversionBalls(1, false, messages));
    // 1 of 3 perforations: one ball seats, 6 x 1/3 = 2 exits close.
    EXPECT_EQ(a.cluster->ballsPlugged, 1);
    EXPECT_EQ(b.cluster->ballsPlugged, 0) << "the loop ends after a partly plugged cluster";
    EXPECT_EQ(Clusters::closed(a), (std::vector<bool>{false, false, false, false, true, true}));
    EXPECT_EQ(a.exits[5]->flowRate, 0.0);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("Plugging balls - regular fluid regime (base on cluster injection rate)"));
    EXPECT_TRUE(messages[1].endsWith(QStringLiteral("No. perf = 3; Diversion balls added = 1; 33.33% plugged")));

    // Four more: 2 fill cluster a (all its exits close), the other 2 carry over to b.
    ASSERT_TRUE(c.lattice.injectDiversionBalls(4, false, messages));
    EXPECT_EQ(a.cluster->ballsPlugged, 3);
    EXPECT_EQ(b.cluster->ballsPlugged, 2);
    EXPECT_EQ(Clusters::closed(a), std::vector<bool>(6, true));
    EXPECT_EQ(Clusters::closed(b), std::vector<bool>(2, true));

    // Removal opens every exit, also of fully plugged clusters, and reports 0 balls.
    QStringList removal;
    ASSERT_TRUE(c.lattice.removeDiversionBalls(removal));
    EXPECT_EQ(a.cluster->ballsPlugged, 0);
    EXPECT_EQ(Clusters::closed(a), std::vector<bool>(6, false));
    EXPECT_EQ(Clusters::closed(b), std::vector<bool>(2, false));
    EXPECT_TRUE(removal[0].endsWith(QStringLiteral("Diversion balls added = 0; 0.00% plugged")));
}

TEST(DiversionBalls, SimplifiedRegimeClosesExitsInNetworkOrder) {
    Clusters c;
    Clusters::Made a = c.add(0.0, 10, 8);
    a.cluster->ballsPlugged = 2;
    QStringList messages;
    ASSERT_TRUE(c.lattice.injectDiversionBalls(3, true, messages));
    // 2 + 3 = 5 of 10 plugged: 5 / 10 x 8 = 4 exits, the first four.
    EXPECT_EQ(a.cluster->ballsPlugged, 5);
    EXPECT_EQ(Clusters::closed(a), (std::vector<bool>{true, true, true, true, false, false, false, false}));
}

TEST(DiversionBalls, RefusalsLeaveTheModelAlone) {
    Clusters c;
    Clusters::Made a = c.add(0.0, 3, 0);  // a cluster without exits: only its counts change
    QStringList messages;
    ASSERT_FALSE(c.lattice.injectDiversionBalls(2, false, messages));
    EXPECT_EQ(messages.last(), QStringLiteral("No balls were injected. No pipes were found on the model."));
    EXPECT_EQ(a.cluster->ballsPlugged, 0);
    ASSERT_TRUE(c.lattice.injectDiversionBalls(2, true, messages));
    EXPECT_EQ(a.cluster->ballsPlugged, 2);

    c.lattice.setFluidNetwork(nullptr);
    ASSERT_FALSE(c.lattice.injectDiversionBalls(1, true, messages));
    EXPECT_EQ(messages.last(), QStringLiteral("Fluid mode not initialized."));
    EXPECT_EQ(a.cluster->ballsPlugged, 2);
}

TEST(ProppantPlacement, ScreenOutDecidesWhichJointsTakeProppant) {
    fluidtest::FluidModel fluid;
    Lattice& lattice = *fluid.lattice;
    FluidBHContainer wellbore{9800.0, WellboreFluid{}};
    wellbore.proppant.particleDiameter = 1e-3;
    wellbore.proppant.screenOutRatio = 2.0;
    wellbore.proppant.proppantDensity = 2000.0;
    fluid.global->values().maxPackingFraction = 0.6;
    // Apertures: wide (3 mm), screened (1 mm < 2 x 1 mm), closed (0).
    FJoint* wide = fluid.addJoint(DVect(0, 0, 0), 3e-3);
    FJoint* narrow = fluid.addJoint(DVect(1, 0, 0), 1e-3);
    FJoint* shut = fluid.addJoint(DVect(2, 0, 0), 0.0);
    for (FJoint* j : {wide, narrow, shut}) j->proppantConcentration = 0.05;

    // Volume fraction 0.9 is capped at 0.6; the screened joint keeps its value.
    QString message;
    ASSERT_TRUE(lattice.applyProppantVolumeFraction(&wellbore, true, QString(), 0.9, message));
    EXPECT_EQ(wide->proppantConcentration, 0.6);
    EXPECT_EQ(narrow->proppantConcentration, 0.05);
    EXPECT_EQ(shut->proppantConcentration, 0.05);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Volume Fracture 0.9 is greater")));
    EXPECT_TRUE(message.contains(QStringLiteral("2 fluid nodes were selected\n")));

    // Areal concentration 3 kg/m2: 3 / (2000 x 0.003) = 0.5 in the wide joint, 0 elsewhere.
    message.clear();
    ASSERT_TRUE(lattice.applyProppantArealConcentration(&wellbore, true, QString(), 3.0, false, message));
    EXPECT_DOUBLE_EQ(wide->proppantConcentration, 0.5);
    EXPECT_EQ(narrow->proppantConcentration, 0.0);
    EXPECT_EQ(shut->proppantConcentration, 0.0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("3 fluid nodes were selected.\n0 nodes exceed")));

    // Only springs across joints of the named set count without the all-joints switch.
    message.clear();
    ASSERT_TRUE(lattice.applyProppantVolumeFraction(&wellbore, false, QStringLiteral("Set A"), 0.3, message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("0 fluid nodes were selected")));

    ASSERT_FALSE(lattice.applyProppantVolumeFraction(nullptr, true, QString(), 0.3, message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Make sure that borehole logic is active")));
    EXPECT_DOUBLE_EQ(wide->proppantConcentration, 0.5);
}

TEST(ProppantPlacement, FinesFollowTheClustersGrowthOrAreSharedEqually) {
    Clusters c;
    Clusters::Made a = c.add(0.0, 4, 1);
    Clusters::Made b = c.add(3.0, 4, 1);
    Clusters::Made plugged = c.add(6.0, 2, 1);
    plugged.cluster->ballsPlugged = 2;
    // The cluster sums give each cluster the volume of its inside joint: 3e-4 and 1e-4.
    a.inside->volume = 3e-4;
    b.inside->volume = 1e-4;
    for (FJoint* j : {a.inside, b.inside, plugged.inside}) j->cluster = nullptr;
    a.inside->setCluster(a.cluster);
    b.inside->setCluster(b.cluster);
    plugged.inside->setCluster(plugged.cluster);
    a.cluster->oldVolume = 1e-4;  // grew by 2e-4
    b.cluster->oldVolume = 0.5e-4;  // grew by 0.5e-4
    QString message;
    ASSERT_TRUE(c.lattice.applyProppantFines(1.0, message));
    EXPECT_NEAR(a.cluster->finesVolume, 0.8, 1e-12);
    EXPECT_NEAR(b.cluster->finesVolume, 0.2, 1e-12);
    EXPECT_FALSE(plugged.cluster->finesDropped);

    // Both shrank: equal shares.
    a.cluster->oldVolume = 1.0;
    b.cluster->oldVolume = 1.0;
    ASSERT_TRUE(c.lattice.applyProppantFines(1.0, message));
    EXPECT_DOUBLE_EQ(a.cluster->finesVolume, 0.5);
    EXPECT_DOUBLE_EQ(b.cluster->finesVolume, 0.5);
}

TEST(ProppantPlacement, FinesCountAClustersLooseOuterJointsOnlyWithoutTheApproximateGradient) {
    // Cluster a holds an outer joint without an upstream joint: it counts in a's growth unless
    // the simplified logic runs with the approximate pressure gradient, where only the
    // cluster's inner joints count without one.
    struct Case {
        bool enabled, approximateGradient;
        double shareOfA;
    };
    const Case cases[] = {
        {false, false, 0.8},  // a grew by 4e-4 (inside and loose joint), b by 1e-4
        {true, false, 0.8},
        {false, true, 0.8},
        {true, true, 2.0 / 3.0},  // a grew by 2e-4 (inside joint only)
    };
    for (const Case& k : cases) {
        Clusters c;
        Clusters::Made a = c.add(0.0, 4, 1);
        Clusters::Made b = c.add(3.0, 4, 1);
        a.cluster->pathOneFJoints().insert(a.inside);
        b.cluster->pathOneFJoints().insert(b.inside);
        for (Clusters::Made* m : {&a, &b}) {
            m->inside->cluster = nullptr;
            m->inside->setCluster(m->cluster);
        }
        FJoint* loose = a.ring[0];
        loose->cluster = nullptr;
        loose->setCluster(a.cluster);
        loose->upstream = nullptr;
        a.inside->volume = 3e-4;
        loose->volume = 2e-4;
        b.inside->volume = 2e-4;
        a.cluster->oldVolume = 1e-4;
        b.cluster->oldVolume = 1e-4;
        SimplifiedLogic& logic = c.fluid.global->simplifiedLogic();
        logic.enabled = k.enabled;
        logic.approximatePressureGradient = k.approximateGradient;
        QString message;
        ASSERT_TRUE(c.lattice.applyProppantFines(1.0, message));
        EXPECT_NEAR(a.cluster->finesVolume, k.shareOfA, 1e-12) << k.enabled << k.approximateGradient;
        EXPECT_NEAR(b.cluster->finesVolume, 1.0 - k.shareOfA, 1e-12) << k.enabled << k.approximateGradient;
    }
}

}  // namespace diversionballs_test
