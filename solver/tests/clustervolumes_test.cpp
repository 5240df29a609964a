// Whole-network sums and searches: flow totals and their imbalance, the four cluster volume
// sums (compared with brute-force sums over the joints, on one and on several threads), the
// nearest pipe and joint, and the filing of joints in the cell grid.

#include "fluidtesting.h"

#include "driver/clusterhistories.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/simplifiedlogic.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace clustervolumes_test {

using namespace voduzavavedur;
using kavoro::DVect;

// A network of n joints spread over the grid with varied states, pressures, flows, volumes
// and apertures (a fixed arithmetic pattern, so every case below meets many of them).
void addVariedJoints(fluidtest::FluidModel& m, int n, const std::array<Clust*, 3>& clusters) {
    // Integer division lays the joints out in rows of 25 and layers of 625. Joint 1499 is column
    // 24, row 9, layer 2 and sits at (7.8, -2.7, -7.2).
    for (int i = 0; i < n; ++i) {
        const DVect at(-9.0 + 0.7 * (i % 25), -9.0 + 0.7 * ((i / 25) % 25), -9.0 + 0.9 * (i / 625));
        FJoint* j = m.addJoint(at, 1e-4 * (1 + i % 7));
        // The count is written directly, without adding pipes. It cycles through 0 to 3, so half
        // of the joints pass the volume sum's test for more than one pipe.
        j->pipeCount = i % 4;
        // Hits both ends of the pressure window as well as its inside: i = 9 gives 0, i = 11 gives
        // exactly 2e7, and i = 229 gives 2.29e7, above the window.
        j->pressure = (i % 9 == 0) ? 0.0 : (i % 11 == 0 ? 2e7 : 1e5 * (i % 230));
        j->state = i % 3 != 0;
        // The factor (i % 5) - 2 runs from -2 to 2, so inflow, outflow and zero flow all occur,
        // also among the joints with state false (i divisible by 3).
        j->flowRate.fromDouble(((i % 5) - 2) * 1e-4 * (1 + i % 3));
        j->volume = 1e-4 * (1 + i % 13);
        // Even joints have grown by a tenth of their volume and odd ones have shrunk by a
        // twentieth, so the volume increments carry both signs.
        j->previousVolume = j->volume * (i % 2 == 0 ? 0.9 : 1.05);
        j->proppantConcentration = 0.01 * (i % 17);
        // Every fourth joint stays without a cluster, so the cluster sums have to cope with a null
        // cluster.
        if (i % 4 != 3) j->cluster = clusters[static_cast<std::size_t>(i % 3)];
        // The flag is OR-ed in so that the spring's other flags survive. Joint 0 is among the ones
        // marked.
        if (i % 29 == 0) j->spring->setFlags(j->spring->flags() | springflags::kInactive);
    }
}

std::array<Clust*, 3> addClusters(fluidtest::FluidModel& m) {
    std::array<Clust*, 3> clusters{};
    for (int i = 0; i < 3; ++i)
        clusters[static_cast<std::size_t>(i)] = m.lattice->addCluster(
            nullptr, DVect(i, 0, 0), 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0, {}, {}, QStringLiteral("A"));
    return clusters;
}

TEST(FlowTotals, ImbalanceCasesByHand) {
    // Each case: a list of (state held, flow rate) joints; the imbalance by the rule
    // |I + O| / max(|I|, O), 1 when exactly one side is zero, 0 when both are.
    struct Case {
        const char* name;
        std::vector<double> heldFlows;
        double inflow, outflow, result;
    };
    const Case cases[] = {
        {"empty", {}, 0.0, 0.0, 0.0},
        {"outflow only", {0.5}, 0.0, 0.5, 1.0},
        {"inflow only", {-0.25}, -0.25, 0.0, 1.0},
        {"balanced", {-0.5, 0.5}, -0.5, 0.5, 0.0},
        {"half out", {-1.0, 0.5}, -1.0, 0.5, 0.5},
        {"zero flow counts as inflow", {0.0, 0.0}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps the joints of earlier cases out of the totals.
        fluidtest::FluidModel m;
        for (std::size_t i = 0; i < c.heldFlows.size(); ++i) {
            FJoint* j = m.addJoint(DVect(static_cast<double>(i), 0, 0), 1e-3);
            j->state = false;
            j->flowRate.fromDouble(c.heldFlows[i]);
        }
        // A joint whose pressure follows the flow adds no flow.
        FJoint* free = m.addJoint(DVect(5, 5, 5), 1e-3);
        // Large enough to show if it were counted: "half out" would then report an outflow of 3.5
        // and an imbalance of 2.5 / 3.5 instead of 0.5.
        free->flowRate.fromDouble(3.0);
        FlowTotals totals;
        EXPECT_DOUBLE_EQ(computeFlowTotals(*m.net, totals), c.result) << c.name;
        EXPECT_DOUBLE_EQ(totals.inflow, c.inflow) << c.name;
        EXPECT_DOUBLE_EQ(totals.outflow, c.outflow) << c.name;
    }
}

TEST(FlowTotals, VolumeCountsOnlyConnectedJointsBetweenZeroAndTwentyMegapascals) {
    fluidtest::FluidModel m;
    const struct {
        double pressure;
        int pipes;
        bool counts;
    } cases[] = {{0.0, 2, false}, {1.0, 2, true}, {1.99e7, 3, true}, {2e7, 2, false}, {1e6, 1, false}};
    // The volumes are small whole numbers, which doubles add exactly in any order, so the check
    // below can ask for equality.
    double expected = 0.0;
    for (int i = 0; i < 5; ++i) {
        FJoint* j = m.addJoint(DVect(i, 0, 0), 1e-3);
        j->pressure = cases[i].pressure;
        j->pipeCount = cases[i].pipes;
        j->volume = 1.0 + i;
        if (cases[i].counts) expected += j->volume;
    }
    FlowTotals totals;
    computeFlowTotals(*m.net, totals);
    EXPECT_EQ(totals.volume, expected);
    // Pins the sum by hand, so a wrong flag in the table cannot quietly change what the test
    // expects.
    EXPECT_EQ(expected, 2.0 + 3.0);
}

TEST(FlowTotals, ParallelTotalsEqualBruteForceSums) {
    for (unsigned threads : {1u, 4u}) {
        // Declared before the model, so the model is destroyed first and the pool scope last.
        fluidtest::PoolScope pool(threads);
        fluidtest::FluidModel m;
        addVariedJoints(m, 1500, addClusters(m));
        double in = 0.0, out = 0.0, volume = 0.0;
        for (qsizetype i = 0; i < m.net->fjoints().size(); ++i) {
            const FJoint& j = *m.net->fjoints()[i];
            if (!j.isActive()) continue;
            // Both bounds are strict, so the joints given exactly 0 or 2e7 drop out.
            if (j.pipeCount > 1 && j.pressure > 0.0 && j.pressure < 2e7) volume += j.volume;
            // The conditional yields the variable itself, so the flow is added to either out or
            // in. A zero flow goes to in.
            if (!j.state) (j.flowRate.toDouble() > 0.0 ? out : in) += j.flowRate.toDouble();
        }
        FlowTotals totals;
        const double result = computeFlowTotals(*m.net, totals);
        // Threads may add the joints in another order, which changes the rounding; the tolerance
        // is therefore relative. The inflow is negative, hence the absolute value.
        EXPECT_NEAR(totals.inflow, in, 1e-12 * std::fabs(in)) << threads;
        EXPECT_NEAR(totals.outflow, out, 1e-12 * out) << threads;
        EXPECT_NEAR(totals.volume, volume, 1e-12 * volume) << threads;
        EXPECT_NEAR(result, std::fabs(in + out) / std::max(std::fabs(in), out), 1e-12) << threads;
        // Guards the joint pattern: with no inflow or no volume, the comparisons above would prove
        // little.
        ASSERT_LT(in, 0.0);
        ASSERT_GT(volume, 0.0);
    }
}

TEST(ClusterVolumeSums, EqualBruteForceSumsOnAnyThreadCount) {
    // The apertures run from 1e-4 to 7e-4, so this threshold leaves joints on both sides.
    const double threshold = 3e-4;
    for (unsigned threads : {1u, 3u}) {
        fluidtest::PoolScope pool(threads);
        fluidtest::FluidModel m;
        const std::array<Clust*, 3> clusters = addClusters(m);
        addVariedJoints(m, 1200, clusters);
        // Brute force, joint by joint.
        struct Sums {
            double volume = 0, proppantVolume = 0, proppantAmount = 0, increment = 0;
        };
        std::array<Sums, 3> expected{};
        for (qsizetype i = 0; i < m.net->fjoints().size(); ++i) {
            const FJoint& j = *m.net->fjoints()[i];
            // The null test has to come first, because the next line reads the cluster's index.
            if (j.cluster == nullptr || !j.isActive()) continue;
            // The sums are filed by lattice index and later compared with clusters[c], which
            // relies on the three clusters having the indices 0 to 2 in the order they were added.
            Sums& s = expected[static_cast<std::size_t>(static_cast<Clust*>(j.cluster)->latticeIndex())];
            s.volume += j.volume;
            s.increment += j.volume - j.previousVolume;
            // The threshold restricts the two proppant sums; volume and increment take in narrow
            // joints too.
            if (j.aperture > threshold) {
                s.proppantVolume += j.volume;
                s.proppantAmount += j.volume * j.proppantConcentration;
            }
        }
        ClusterVolumeSums sums;
        for (int pass = 0; pass < 2; ++pass) { // the second pass reuses the tables
            // A table not cleared between the passes would show up as doubled sums in the second
            // one.
            sums.update(*m.net, *m.lattice, threshold, false);
            EXPECT_EQ(sums.tableCount(), threads);
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_NEAR(clusters[c]->volume, expected[c].volume, 1e-12) << threads << " " << c;
                EXPECT_NEAR(clusters[c]->volumeIncrement, expected[c].increment, 1e-12) << threads << " " << c;
                EXPECT_NEAR(clusters[c]->proppantVolume, expected[c].proppantVolume, 1e-12) << c;
                EXPECT_NEAR(clusters[c]->proppantAmount, expected[c].proppantAmount, 1e-12) << c;
                // These two bounds prove that the threshold kept some joints and dropped others.
                // Otherwise the proppant volume could equal the full volume unnoticed.
                EXPECT_GT(expected[c].proppantVolume, 0.0);
                EXPECT_LT(expected[c].proppantVolume, expected[c].volume);
            }
        }
    }
}

TEST(ClusterVolumeSums, ThresholdIsStrictAndInnerOnlyModeSkipsOuterJointsWithoutUpstream) {
    fluidtest::FluidModel m;
    const std::array<Clust*, 3> clusters = addClusters(m);
    Clust& c = *clusters[0];
    FJoint* atThreshold = m.addJoint(DVect(0, 0, 0), 2e-4);
    FJoint* inner = m.addJoint(DVect(1, 0, 0), 5e-4);
    FJoint* outerLinked = m.addJoint(DVect(2, 0, 0), 5e-4);
    FJoint* outerLoose = m.addJoint(DVect(3, 0, 0), 5e-4);
    // Powers of two make each subset's sum unique, so a total names its joints: 15 is all four, 14
    // lacks atThreshold and 7 lacks outerLoose.
    const double volumes[] = {1.0, 2.0, 4.0, 8.0};
    FJoint* all[] = {atThreshold, inner, outerLinked, outerLoose};
    for (int i = 0; i < 4; ++i) {
        all[i]->cluster = &c;
        all[i]->volume = volumes[i];
        all[i]->previousVolume = volumes[i];
    }
    // atThreshold is not in the cluster's inner set either, so this link is what keeps its volume
    // of 1 in the inner-only sum.
    atThreshold->upstream = inner;
    outerLinked->upstream = inner;
    c.pathOneFJoints().insert(inner);

    ClusterVolumeSums sums;
    sums.update(*m.net, *m.lattice, 2e-4, false);
    EXPECT_EQ(c.volume, 15.0);
    EXPECT_EQ(c.proppantVolume, 14.0) << "an aperture equal to the threshold is not above it";
    // The same object is used again in the other mode, so a leftover from the first update would
    // spoil the 7.
    sums.update(*m.net, *m.lattice, 2e-4, true);
    EXPECT_EQ(c.volume, 7.0) << "the outer joint without an upstream joint is left out";
    EXPECT_EQ(clusters[1]->volume, 0.0);
}

TEST(ClusterVolumeSums, ClusterHistoriesSumByTheSimplifiedLogicsRule) {
    // An inner joint and an outer joint without an upstream joint: the histories' cluster
    // volume leaves the outer one out only while the logic runs with the approximate gradient.
    fluidtest::FluidModel m;
    // The returned array is a temporary, but the reference binds to the cluster the pointer leads
    // to, not to the array slot, so it stays valid after this statement.
    Clust& c = *addClusters(m)[0];
    FJoint* inner = m.addJoint(DVect(1, 0, 0), 5e-4);
    FJoint* loose = m.addJoint(DVect(3, 0, 0), 5e-4);
    inner->cluster = loose->cluster = &c;
    inner->volume = 2.0;
    loose->volume = 8.0;
    c.pathOneFJoints().insert(inner);
    struct Case {
        bool enabled, approximateGradient;
        double volume;
    };
    // All four combinations of the two switches: either one alone still gives 2 + 8 = 10, and both
    // together leave just the inner joint's 2.
    const Case cases[] = {{false, false, 10.0}, {true, false, 10.0}, {false, true, 10.0}, {true, true, 2.0}};
    for (const Case& k : cases) {
        SimplifiedLogic logic;
        logic.enabled = k.enabled;
        logic.approximatePressureGradient = k.approximateGradient;
        ClusterVolumeSums sums;
        // The system receives pointers to the network and the sums, so both are declared earlier
        // and outlive it.
        ClusterHistorySystem system(*m.lattice, nullptr, logic, m.net.get(), &sums);
        // An ASSERT rather than an EXPECT, since the next line dereferences the pointer.
        ASSERT_NE(system.network(), nullptr);
        system.network()->updateClusterVolumes(0.0);
        EXPECT_EQ(c.volume, k.volume) << k.enabled << k.approximateGradient;
    }
}

TEST(NetworkSearch, NearestPipe) {
    fluidtest::FluidModel m;
    // With no pipes at all the search returns null, so callers need to check the result.
    EXPECT_EQ(findNearestPipe(*m.net, DVect(0.0)), nullptr);
    FJoint* a = m.addJoint(DVect(0, 0, 0), 1e-3);
    FJoint* b = m.addJoint(DVect(2, 0, 0), 1e-3);
    FJoint* c = m.addJoint(DVect(4, 0, 0), 1e-3);
    Pipe* ab = m.net->addPipe(a, b);
    Pipe* ba = m.net->addPipe(b, a); // same ends: ties go to the earlier pipe
    Pipe* bc = m.net->addPipe(b, c);
    Pipe* broken = m.net->addPipe(c, c);
    broken->joint2 = nullptr; // lost an end: never measured, though its other end is nearest
    EXPECT_EQ(findNearestPipe(*m.net, DVect(1, 0, 0)), ab);
    EXPECT_NE(findNearestPipe(*m.net, DVect(1, 0, 0)), ba);
    EXPECT_EQ(findNearestPipe(*m.net, DVect(3.9, 0, 0)), bc);
    // The point lies exactly on the end that the broken pipe still has, the hardest case for
    // skipping it.
    EXPECT_EQ(findNearestPipe(*m.net, DVect(4.0, 0, 0)), bc);
}

TEST(NetworkSearch, FillGridFilesEveryJointOnceAndClampsOutsiders) {
    fluidtest::FluidModel m;
    FJoint* inside = m.addJoint(DVect(1.2, 3.4, -5.6), 1e-3);
    FJoint* outside = m.addJoint(DVect(50.0, 0.0, 0.0), 1e-3);
    // Filled twice on purpose: a repeated fill must leave the joints findable and filed.
    fillFJointGrid(*m.net);
    fillFJointGrid(*m.net);
    EXPECT_EQ(m.net->grid().findFJointWithin(inside->position, 0.01), inside);
    EXPECT_EQ(m.net->grid().findFJointWithin(outside->position, 0.01), outside) << "filed in the border cell";
    // insert reports false for a joint the grid already holds, which shows that the fill
    // registered the joint itself, inside or clamped to the border.
    EXPECT_FALSE(m.net->grid().insert(inside)) << "already filed";
    EXPECT_FALSE(m.net->grid().insert(outside));
}

}  // namespace clustervolumes_test
