// The wellbore flow step: the split of a borehole's pumped rate over the open clusters of the
// stage being pumped (uniform start, relaxation toward the pressure targets), the schedule
// rows taking over at their times, the injection into the clusters' fluid joints, and the
// volume pumped ending up in the fracture network.

#include "fluidtesting.h"

#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace wellboreflow_test {

using namespace voduzavavedur;
using kavoro::DVect;

InjectionRate scheduleRow(double start, double finish, double q0, double q1, const char* stage) {
    InjectionRate r;
    r.startTime = start;
    r.finishTime = finish;
    r.initialRate = q0;
    r.finalRate = q1;
    r.stageName = QString::fromLatin1(stage);
    return r;
}

// One borehole along +x: the head at the origin and one node per cluster at x = 2, 4, 6 m
// (no elevation change), each cluster holding two connected fluid joints of its own.
struct Well {
    static constexpr int kClusters = 3;
    fluidtest::FluidModel model;
    FluidBHContainer container{0.0, WellboreFluid{}};
    FluidBorehole* borehole = nullptr;
    std::array<Clust*, kClusters> clusters{};
    std::array<FluidBHNode*, kClusters> nodes{};
    std::array<std::array<FJoint*, 2>, kClusters> joints{};

    // A head with fixedRate (m3/s) when schedule is empty, else with the schedule's rows.
    Well(const std::vector<InjectionRate>& schedule, double fixedRate, std::array<const char*, kClusters> stages,
         int kind = Clust::CasedCluster) {
        container.proppant.proppantDensity = 2650.0;
        container.attachNetwork(model.net.get(), false);
        borehole = container.addBorehole(0.1);
        FluidBHNode* previous = borehole->addBoreholeNode(false, {}, false, {}, 0.0, fixedRate,
                                                          schedule.empty() ? nullptr : &schedule, nullptr);
        for (int i = 0; i < kClusters; ++i) {
            const DVect at(2.0 * (i + 1), 0.0, 0.0);
            clusters[i] = model.lattice->addCluster(nullptr, at, 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, kind, 0,
                                                    at - DVect(1.0, 0.0, 0.0), at + DVect(1.0, 0.0, 0.0),
                                                    QString::fromLatin1(stages[i]));
            for (int k = 0; k < 2; ++k) {
                FJoint* j = model.addJoint(at + DVect(0.0, 0.4 * k, 0.0), 1e-3);
                j->saturation = 0.0;
                j->cluster = clusters[i];
                clusters[i]->addFJointInside(j);
                joints[i][k] = j;
            }
            nodes[i] = borehole->addBoreholeNode(false, at, false, QString::fromLatin1(stages[i]), 0.0, 0.0, nullptr,
                                                 clusters[i]);
            borehole->createSegment(previous, nodes[i]);
            previous = nodes[i];
        }
        // Friction only where a test sets it, so that the hand values stay short.
        for (FluidBHSegment* s = borehole->firstSegment(); s != nullptr; s = s->next) s->resistance = 0.0;
        model.net->connectFJoints();
        model.net->runSetUpLoops();
    }

    FluidBHSegment* segment(int index) const { // 1: head - node 1, 2: node 1 - node 2, ...
        FluidBHSegment* s = borehole->firstSegment();
        for (int i = 1; i < index; ++i) s = s->next;
        return s;
    }
    void setClusterPressures(double p1, double p2, double p3) {
        const double p[] = {p1, p2, p3};
        for (int i = 0; i < kClusters; ++i)
            for (FJoint* j : joints[i]) j->pressure = p[i];
    }
    // One network step of fixed length dt after the wellbore has set the injection rates.
    void networkStep(double dt) {
        model.net->runClearConductanceSums();
        model.net->runConductancePass();
        model.net->computeFluidTimeStep();
        model.net->setFTimeStep(dt);
        model.net->runFlowPass(false, true);
        model.net->runPressureUpdate(false, false, false);
    }
    double outflowSum() const {
        double sum = 0.0;
        for (FluidBHNode* n : nodes) sum += n->outflow;
        return sum;
    }
};

TEST(WellboreFlow, UniformStartSplitsTheRampedRateEqually) {
    // A row ramping from 0 to 0.1 m3/s over 100 s leaves every outflow 0 at the start, so the
    // first step with a rate starts uniformly; at t = 10 s with dt = 2 s the rate is taken at
    // the middle of the step: 0.1 x 11 / 100 = 0.011 m3/s.
    Well w({scheduleRow(0.0, 100.0, 0.0, 0.1, "A")}, 0.0, {"A", "A", "A"});
    w.container.initializeFlow(10.0);
    EXPECT_EQ(w.borehole->clusterCount(), 3);
    EXPECT_EQ(w.borehole->currentStage(), QStringLiteral("A"));
    for (Clust* c : w.clusters) EXPECT_TRUE(c->isActive());
    ASSERT_EQ(w.borehole->targetPressures().size(), 4u);
    ASSERT_EQ(w.borehole->pressureDrops().size(), 3u);

    w.container.runFluidSubStep(10.0, 10.0, 2.0);
    EXPECT_NEAR(w.borehole->head()->inflow, 0.011, 1e-15);
    const double share = 0.011 / 3.0;
    const double inflows[] = {0.011, 0.011 - share, 0.011 - 2.0 * share};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(w.nodes[i]->outflow, share, 1e-15) << i;
        EXPECT_NEAR(w.nodes[i]->inflow, inflows[i], 1e-15) << i;
        // Kind-0 clusters share their outflow equally between their two inside joints.
        for (FJoint* j : w.joints[i]) EXPECT_NEAR(j->injectionRate, share / 2.0, 1e-15) << i;
    }
    EXPECT_EQ(w.nodes[2]->outflow, w.nodes[2]->inflow) << "the last open node takes what reaches it";
}

TEST(WellboreFlow, RelaxationMovesOutflowsTowardPressureTargets) {
    // 0.09 m3/s into three clusters at 20, 21 and 22 MPa.  Friction only (no elevation):
    // segment resistances R2 = R3 = 1e7 Pa s/m3 between the clusters give, for a Newtonian
    // fluid, the drops d0 = R2 x 0.09 = 9e5 Pa and d1 = R3 x 0.06 = 6e5 Pa (inflows of the
    // first split); T = 1 d0 + 2 d1 = 2.1e6; target 3 = 63e6 / 3 - T / 3 = 20.3e6, target
    // 2 = 20.9e6, target 1 = 21.8e6.  Each outflow moves by |q| x 0.005 x (target - p) /
    // target with q = 0.09 / 3.  For n = 0.8 each drop is further multiplied by Q^0.8.
    struct Case {
        const char* name;
        double n;
        double resistance;
    };
    const Case cases[] = {{"no friction", 1.0, 0.0}, {"Newtonian", 1.0, 1e7}, {"power law", 0.8, 1e7}};
    for (const Case& c : cases) {
        Well w({scheduleRow(0.0, 100.0, 0.09, 0.09, "A")}, 0.0, {"A", "A", "A"});
        w.model.net->fluids().records()[0].behaviorIndex = c.n;
        w.segment(2)->resistance = c.resistance;
        w.segment(3)->resistance = c.resistance;
        w.container.initializeFlow(10.0);
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(w.nodes[i]->outflow, 0.03, 1e-15) << c.name;
        w.setClusterPressures(20e6, 21e6, 22e6);
        w.container.runFluidSubStep(10.0, 10.0, 1.0);

        const double d0 = c.resistance * 0.09 * (c.n != 1.0 ? std::pow(0.09, c.n) : 1.0);
        const double d1 = c.resistance * 0.06 * (c.n != 1.0 ? std::pow(0.06, c.n) : 1.0);
        const double t3 = 21e6 - (d0 + 2.0 * d1) / 3.0;
        const double targets[] = {t3 + d1 + d0, t3 + d1, t3};
        const double pressures[] = {20e6, 21e6, 22e6};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(w.borehole->targetPressures()[i], targets[i], 1e-6) << c.name << i;
            EXPECT_EQ(w.nodes[i]->pressure, pressures[i]) << c.name << i;
        }
        const double out1 = 0.03 + 0.03 * 0.005 * (targets[0] - 20e6) / targets[0];
        const double out2 = 0.03 + 0.03 * 0.005 * (targets[1] - 21e6) / targets[1];
        EXPECT_NEAR(w.nodes[0]->outflow, out1, 1e-15) << c.name;
        EXPECT_NEAR(w.nodes[1]->outflow, out2, 1e-15) << c.name;
        EXPECT_NEAR(w.nodes[1]->inflow, 0.09 - out1, 1e-15) << c.name;
        EXPECT_NEAR(w.nodes[2]->inflow, 0.09 - out1 - out2, 1e-15) << c.name;
        EXPECT_NEAR(w.outflowSum(), 0.09, 1e-15) << c.name << ": the clusters take exactly the pumped rate";
        if (c.resistance == 0.0) {
            // Equal targets at the mean pressure: the first rises, the middle stays, the last falls.
            EXPECT_GT(w.nodes[0]->outflow, 0.03);
            EXPECT_EQ(w.nodes[1]->outflow, 0.03);
            EXPECT_LT(w.nodes[2]->outflow, 0.03);
        }
    }
}

TEST(WellboreFlow, TargetsNearZeroUseThePressureFloor) {
    // Clusters at 0, 1e5 and 5e4 Pa, no friction: every target is 5e4 Pa, below the 1e5 Pa
    // floor, so the correction divides by 1e5.
    Well w({scheduleRow(0.0, 100.0, 0.09, 0.09, "A")}, 0.0, {"A", "A", "A"});
    w.container.initializeFlow(10.0);
    w.setClusterPressures(0.0, 1e5, 5e4);
    w.container.runFluidSubStep(10.0, 10.0, 1.0);
    EXPECT_NEAR(w.nodes[0]->outflow, 0.03 + 0.03 * 0.005 * 5e4 / 1e5, 1e-15);
    EXPECT_NEAR(w.nodes[1]->outflow, 0.03 - 0.03 * 0.005 * 5e4 / 1e5, 1e-15);
}

TEST(WellboreFlow, ScheduleRowsSwitchStagesAtTheirTimes) {
    // Rows: stage A from 10 to 50 s, stage B from 50 to 100 s; nodes 1, 2 belong to A, node 3
    // to B.  Before 10 s the borehole is inactive, in A two clusters share the rate, in B the
    // third cluster takes it all, after 100 s nothing flows.
    Well w({scheduleRow(10.0, 50.0, 0.02, 0.02, "A"), scheduleRow(50.0, 100.0, 0.04, 0.04, "B")}, 0.0,
           {"A", "A", "B"});
    struct Stage {
        double time;
        const char* stage;
        int clusterCount;
        std::array<bool, 3> active;
        std::array<double, 3> outflow;
    };
    const Stage timeline[] = {
        {5.0, "&&&--This--Borehole__is__Inactive___", 0, {false, false, false}, {0.0, 0.0, 0.0}},
        {20.0, "A", 2, {true, true, false}, {0.01, 0.01, 0.0}},
        {49.0, "A", 2, {true, true, false}, {0.01, 0.01, 0.0}},
        {60.0, "B", 1, {false, false, true}, {0.0, 0.0, 0.04}},
        {120.0, "B", 1, {false, false, false}, {0.0, 0.0, 0.0}},
    };
    w.container.initializeFlow(0.0);
    for (const Stage& s : timeline) {
        w.container.runFluidSubStep(s.time, s.time, 0.5);
        EXPECT_EQ(w.borehole->currentStage(), QString::fromLatin1(s.stage)) << s.time;
        EXPECT_EQ(w.borehole->clusterCount(), s.clusterCount) << s.time;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w.clusters[i]->isActive(), s.active[i]) << s.time << " cluster " << i;
            EXPECT_NEAR(w.nodes[i]->outflow, s.outflow[i], 1e-15) << s.time << " node " << i;
            for (FJoint* j : w.joints[i]) EXPECT_NEAR(j->injectionRate, s.outflow[i] / 2.0, 1e-15) << s.time;
        }
    }
    EXPECT_EQ(w.borehole->head()->rowIndex, 2) << "the row index only moves forward, past the last row";
}

TEST(WellboreFlow, FixedRateWithOneOpenClusterFeedsItAll) {
    // A fixed-rate head takes its vectors from initializeFlow on the first step; without a
    // schedule every node is open, so three clusters share 0.06 m3/s.
    Well w({}, 0.06, {"A", "B", "C"});
    w.container.runFluidSubStep(0.0, 0.0, 1.0);
    EXPECT_EQ(w.borehole->clusterCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w.nodes[i]->outflow, 0.02, 1e-15) << i;
    EXPECT_NEAR(w.nodes[2]->inflow, 0.02, 1e-15);
}

TEST(WellboreFlow, OpenHoleClusterPressureFollowsTheNetVolumePumped) {
    // Kind-1 clusters are a wellbore volume: dp = ((outflow + A) dt - B) K / (pi r^2 L), with A
    // the joints' net flow and B their volume taken up, both cleared.  Fixed 0.03 m3/s over
    // three open-hole clusters of radius 0.5 m and axis length 2 m: outflow 0.01, dt 0.5,
    // K = 2e9 Pa.  Cluster 1 has A = 0.004 on one joint and B = 0.001 on the other.
    Well w({}, 0.03, {"A", "A", "A"}, Clust::OpenHole);
    w.setClusterPressures(1e6, 1e6, 1e6);
    w.joints[0][0]->flowRate.fromDouble(0.004);
    w.joints[0][1]->reservedValue = 0.001;
    w.container.runFluidSubStep(0.0, 0.0, 0.5);
    const double capacity = std::numbers::pi * 0.25 * 2.0;
    const double plain = 1e6 + 0.01 * 0.5 * 2e9 / capacity;
    const double withReturn = 1e6 + ((0.01 + 0.004) * 0.5 - 0.001) * 2e9 / capacity;
    for (FJoint* j : w.joints[0]) {
        EXPECT_NEAR(j->pressure, withReturn, 1e-6);
        EXPECT_EQ(j->flowRate.toDouble(), 0.0);
        EXPECT_EQ(j->reservedValue, 0.0);
    }
    for (int i = 1; i < 3; ++i)
        for (FJoint* j : w.joints[i]) EXPECT_NEAR(j->pressure, plain, 1e-6) << i;
}

TEST(WellboreFlow, PumpedVolumeEndsUpInTheNetwork) {
    // 1e-5 m3/s for 20 steps of 0.1 s (2e-5 m3, by hand) into empty joints: while no joint
    // fills, the volume of fluid held (saturation x volume) plus what leaked off equals the
    // volume pumped.
    Well w({scheduleRow(0.0, 100.0, 1e-5, 1e-5, "A")}, 0.0, {"A", "A", "A"});
    w.container.initializeFlow(0.0);
    const double dt = 0.1;
    for (int k = 0; k < 20; ++k) {
        w.container.runFluidSubStep(0.0, dt * k + 1.0, dt);
        w.networkStep(dt);
    }
    double held = 0.0;
    double leaked = 0.0;
    for (const auto& pair : w.joints)
        for (const FJoint* j : pair) {
            ASSERT_GT(j->volume, 0.0);
            ASSERT_LT(j->saturation, 1.0) << "the check needs joints that are still filling";
            held += j->saturation * j->volume;
            leaked += j->leakoffVolume;
        }
    EXPECT_NEAR(held + leaked, 2e-5, 1e-17);
}

TEST(WellboreFlow, InitialStateOfPressureControlledAndExhaustedHeads) {
    // A pressure-controlled head: clusters counted and flagged, vectors sized, flows untouched.
    {
        Well held({}, 0.0, {"A", "A", "A"});
        held.borehole->head()->rateControlled = false;
        for (FluidBHNode* n : held.nodes) n->outflow = 0.5;
        held.container.initializeFlow(0.0);
        EXPECT_EQ(held.borehole->clusterCount(), 3);
        EXPECT_EQ(held.borehole->targetPressures().size(), 4u);
        EXPECT_EQ(held.borehole->pressureDrops().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(held.clusters[i]->isActive()) << i;
            EXPECT_EQ(held.nodes[i]->outflow, 0.5) << i;
        }
    } // one model at a time
    // A schedule whose row index is past its end: every cluster inactive, flows 0.
    Well done({scheduleRow(0.0, 10.0, 0.09, 0.09, "A")}, 0.0, {"A", "A", "A"});
    done.container.initializeFlow(5.0);
    ASSERT_TRUE(done.clusters[0]->isActive());
    done.borehole->head()->rowIndex = 1;
    done.container.initializeFlow(5.0);
    EXPECT_EQ(done.borehole->clusterCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(done.clusters[i]->isActive()) << i;
        EXPECT_EQ(done.nodes[i]->outflow, 0.0) << i;
    }
}

}  // namespace wellboreflow_test
