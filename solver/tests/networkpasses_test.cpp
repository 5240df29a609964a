// Whole-network passes: proppant increments handed from the clusters to their joints, the
// impermeable marks refreshed after joint springs failed, and the state reset at springs with
// flagged end nodes.

#include "fluidtesting.h"

#include "wellbore/clust.h"
#include "wellbore/networkpasses.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace voduzavavedur;
using kavoro::DVect;

TEST(NetworkPasses, ProppantIncrementReachesJointsOfActiveClustersAtTheThresholdAperture) {
    // Stage increment 0.2 with threshold 1e-3 m: a joint at 1e-3 takes it (at least the
    // threshold), one at 5e-4 does not, one in an inactive cluster does not; a joint at 0.1
    // with increment -0.5 would go negative and stops at 0.
    struct Case {
        const char* name;
        double aperture, concentration;
        bool clusterActive, logicEnabled;
        double expected;
    };
    const Case cases[] = {
        {"at threshold", 1e-3, 0.1, true, true, 0.3},
        {"below threshold", 5e-4, 0.1, true, true, 0.1},
        {"inactive cluster", 2e-3, 0.1, false, true, 0.1},
        {"logic off", 2e-3, 0.1, true, false, 0.1},
    };
    for (const Case& c : cases) {
        fluidtest::FluidModel m;
        Clust* cluster =
            m.lattice->addCluster(nullptr, {}, 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0, {}, {}, QStringLiteral("A"));
        cluster->stagePropConcInc = 0.2;
        cluster->setActiveFlag(c.clusterActive);
        FJoint* j = m.addJoint(DVect(0.0), c.aperture);
        j->cluster = cluster;
        j->proppantConcentration = c.concentration;
        distributeInjection(*m.net, *m.lattice, 1e-3, false, c.logicEnabled);
        EXPECT_NEAR(j->proppantConcentration, c.expected, 1e-15) << c.name;
        if (c.logicEnabled) {
            EXPECT_EQ(j->proppantChange.toDouble(), 0.0) << c.name;
        }
    }
    fluidtest::FluidModel m;
    Clust* cluster =
        m.lattice->addCluster(nullptr, {}, 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0, {}, {}, QStringLiteral("A"));
    cluster->stagePropConcInc = -0.5;
    cluster->setActiveFlag(true);
    FJoint* j = m.addJoint(DVect(0.0), 1e-2);
    j->cluster = cluster;
    j->proppantConcentration = 0.1;
    distributeInjection(*m.net, *m.lattice, 1e-3, false, true);
    EXPECT_EQ(j->proppantConcentration, 0.0);
    // With the approximate gradient an inner joint takes its spring's cluster's bucket value.
    cluster->bucketPropConc = 0.07;
    cluster->pathOneFJoints().insert(j);
    j->spring->setConnectivityPath(cluster);
    distributeInjection(*m.net, *m.lattice, 1e-3, true, true);
    EXPECT_EQ(j->proppantConcentration, 0.07);
    // A spring naming a node the lattice does not hold is refused.
    j->spring->setEnd2(999);
    EXPECT_THROW(distributeInjection(*m.net, *m.lattice, 1e-3, false, true), std::out_of_range);
}

TEST(NetworkPasses, ImpermeableMarkStaysOnlyBetweenTwoImpermeableJointSprings) {
    const struct {
        bool first, second, kept;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        fluidtest::FluidModel m;
        FJoint* a = m.addJoint(DVect(0.0), 1e-3);
        FJoint* b = m.addJoint(DVect(0.5, 0, 0), 1e-3);
        if (c.first) a->spring->setFlags(a->spring->flags() | springflags::kImpermeableJoint);
        if (c.second) b->spring->setFlags(b->spring->flags() | springflags::kImpermeableJoint);
        Pipe* p = m.net->addPipe(a, b);
        p->impermeable = true;
        refreshImpermeablePipes(*m.net);
        EXPECT_EQ(p->impermeable, c.kept) << c.first << c.second;
    }
}

TEST(NetworkPasses, StateResetAtSpringsWithFlaggedEndNodes) {
    fluidtest::FluidModel m;
    FJoint* flagged = m.addJoint(DVect(0.0), 1e-3);
    FJoint* plain = m.addJoint(DVect(1, 0, 0), 1e-3);
    Node* end = m.lattice->getNodes()[static_cast<qsizetype>(flagged->spring->end2())];
    end->setFlags(end->getFlags() | nodeflags::kFlag32);
    resetStateAtFlaggedSprings(*m.net, *m.lattice);
    EXPECT_FALSE(flagged->state);
    EXPECT_TRUE(plain->state);
}
