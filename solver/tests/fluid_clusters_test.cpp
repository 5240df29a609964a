// The perforation clusters seen from the fracture fluid network: the pressure and rate
// conditions they impose on their joints, their aperture statistics, the per-cluster sums,
// the pressures on and off the cluster's path, the upstream search and the propagation of the
// path pressure; and the fluid-joint grid's radius query checked against a brute-force scan.

#include "fluid/clusterkernels.h"
#include "fluidtesting.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace fluid_clusters_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::Pipe;
using fluidtest::FluidModel;

using Schedule = QVector<QPair<double, double>>;

// A cluster owned by the model's lattice with the given condition mode and schedule.
Clust* addCluster(FluidModel& m, int mode, const Schedule& schedule) {
    Clust* c = m.lattice->addCluster(nullptr, DVect(), 1.0, schedule, mode, false, 1, 0.01, 0.8, 0.0,
                                     Clust::CasedCluster, 0, DVect(), DVect(), QString());
    c->setActiveFlag(true);
    return c;
}

// Joins a and b by a pipe (a is end 1) and records it at both ends.
Pipe* join(FluidModel& m, FJoint* a, FJoint* b) {
    Pipe* p = m.net->addPipe(a, b);
    p->length = (a->position - b->position).mag();
    p->aperture = 1e-4;
    a->addPipe(p);
    b->addPipe(p);
    return p;
}

TEST(FluidClusterConditions, PressureRateAndNoConditionFromTheSchedule) {
    FluidModel m;
    // Mode 0: 1 MPa at 0 s rising to 3 MPa at 10 s.  Mode 1: 6e-3 m3/s shared by 3 joints.
    Clust* held = addCluster(m, 0, {{0.0, 1e6}, {10.0, 3e6}});
    Clust* fed = addCluster(m, 1, {{0.0, 6e-3}});
    Clust* none = addCluster(m, 2, {{0.0, 5e6}});
    Clust* empty = addCluster(m, 0, {});
    FJoint* h = m.addJoint(DVect(0.0), 1e-4);
    FJoint* f0 = m.addJoint(DVect(2.0, 0.0, 0.0), 0.0);
    FJoint* f1 = m.addJoint(DVect(3.0, 0.0, 0.0), 2e-4);
    FJoint* f2 = m.addJoint(DVect(4.0, 0.0, 0.0), 1e-4);  // exactly 1e-4 stays 1e-4
    FJoint* n = m.addJoint(DVect(-2.0, 0.0, 0.0), 3e-4);
    FJoint* e = m.addJoint(DVect(-3.0, 0.0, 0.0), 3e-4);
    FJoint* outside = m.addJoint(DVect(-4.0, 0.0, 0.0), 3e-4);
    h->spring->setConnectivityPath(held);
    for (FJoint* j : {f0, f1, f2}) j->spring->setConnectivityPath(fed);
    n->spring->setConnectivityPath(none);
    e->spring->setConnectivityPath(empty);
    for (FJoint* j : {h, f0, f1, f2, n, e, outside}) {
        j->pressure = 7.0;
        j->saturation = 0.25;
    }

    m.global->setSimulationTime(5.0);
    m.net->initClusterConditions();
    EXPECT_EQ(held->fluidJointCount(), 1);
    EXPECT_EQ(fed->fluidJointCount(), 3);
    EXPECT_DOUBLE_EQ(h->pressure, 2e6);  // halfway between the two rows
    EXPECT_EQ(h->saturation, 1.0);
    EXPECT_FALSE(h->state);
    for (FJoint* j : {f0, f1, f2}) {
        EXPECT_DOUBLE_EQ(j->injectionRate, 2e-3);
        EXPECT_EQ(j->saturation, 1.0);
        EXPECT_TRUE(j->state);
        EXPECT_EQ(j->pressure, 7.0);
    }
    EXPECT_EQ(f0->aperture, 1e-4);
    EXPECT_EQ(f1->aperture, 2e-4);
    EXPECT_EQ(f2->aperture, 1e-4);
    EXPECT_EQ(n->pressure, 7.0);  // mode 2 touches nothing
    EXPECT_EQ(n->saturation, 0.25);
    EXPECT_EQ(e->pressure, 0.0);  // an empty schedule gives 0
    EXPECT_EQ(outside->pressure, 7.0);
    EXPECT_EQ(outside->saturation, 0.25);

    // The counts accumulate over calls, which halves the shared rate.
    m.net->initClusterConditions();
    EXPECT_EQ(fed->fluidJointCount(), 6);
    EXPECT_DOUBLE_EQ(f1->injectionRate, 1e-3);

    // Every step: the joints of each cluster's joint set only, at the time of the step; a
    // time equal to a schedule time gives that row's value.
    held->addFJointInside(h);
    h->pressure = 0.0;
    outside->spring->setConnectivityPath(held);  // not in the joint set
    m.global->setSimulationTime(10.0);
    m.net->applyClusterConditions();
    EXPECT_EQ(h->pressure, 3e6);
    EXPECT_EQ(outside->pressure, 7.0);
    m.global->setSimulationTime(20.0);
    m.net->applyClusterConditions();
    EXPECT_EQ(h->pressure, 3e6);  // the last value beyond the table
}

TEST(FluidClusterConditions, RateClusterWithoutCountedJointsInjectsNothing) {
    FluidModel m;
    // A rate cluster whose joint set holds a joint, but which counted none of its own (its
    // springs carry no joints): the joint must not keep a rate or take an infinite one.
    Clust* fed = addCluster(m, 1, {{0.0, 6e-3}});
    FJoint* j = m.addJoint(DVect(0.0), 1e-4);
    j->injectionRate = 5e-3;
    fed->addFJointInside(j);
    m.net->initClusterConditions();
    ASSERT_EQ(fed->fluidJointCount(), 0);
    m.net->applyClusterConditions();
    EXPECT_EQ(j->injectionRate, 0.0);
}

TEST(FluidClusterConditions, ApertureStatisticsOfActiveJoints) {
    FluidModel m;
    Clust* a = addCluster(m, 2, {});
    Clust* b = addCluster(m, 2, {});
    FJoint* j1 = m.addJoint(DVect(0.0), 1e-4);
    FJoint* j2 = m.addJoint(DVect(1.0, 0.0, 0.0), 3e-4);
    FJoint* j3 = m.addJoint(DVect(2.0, 0.0, 0.0), 9e-4);  // inactive: left out
    FJoint* j4 = m.addJoint(DVect(3.0, 0.0, 0.0), 5e-4);
    for (FJoint* j : {j1, j2, j3}) j->spring->setConnectivityPath(a);
    j4->spring->setConnectivityPath(b);
    j3->spring->addFlags(voduzavavedur::springflags::kInactive);
    m.net->accumulateClusterApertures();
    EXPECT_DOUBLE_EQ(a->apertureSum.toDouble(), 4e-4);
    EXPECT_EQ(a->averageApertureCount, 2);
    EXPECT_EQ(a->maxAperture, 3e-4);
    EXPECT_EQ(b->apertureSum.toDouble(), 5e-4);
    EXPECT_EQ(b->averageApertureCount, 1);
    EXPECT_EQ(b->maxAperture, 5e-4);
}

TEST(FluidClusterKernels, ClusterSumsAreCombinedOverThreads) {
    fluidtest::PoolScope pool(3);
    FluidModel m;
    Clust* a = addCluster(m, 2, {});
    Clust* b = addCluster(m, 2, {});
    // 40 joints alternating between the clusters; joint k has volume k+1, previous volume k,
    // concentration 0.1, aperture 1e-4 (even k) or 1e-6 (odd k, below the threshold).
    double wide[2] = {0.0, 0.0}, all[2] = {0.0, 0.0}, change[2] = {0.0, 0.0};
    for (int k = 0; k < 40; ++k) {
        FJoint* j = m.addJoint(DVect(-9.0 + 0.4 * k, 0.0, 0.0), k % 2 == 0 ? 1e-4 : 1e-6);
        Clust* c = (k / 2) % 2 == 0 ? a : b;
        j->setCluster(c);
        j->volume = k + 1.0;
        j->previousVolume = k;
        j->proppantConcentration = 0.1;
        const int ci = c == a ? 0 : 1;
        if (k % 2 == 0) wide[ci] += k + 1.0;
        all[ci] += k + 1.0;
        change[ci] += 1.0;
    }
    voduzavavedur::ClusterVolumeSums sums;
    sums.update(*m.net, *m.lattice, 1e-5, false);
    for (int ci = 0; ci < 2; ++ci) {
        const Clust* c = ci == 0 ? a : b;
        EXPECT_DOUBLE_EQ(c->proppantVolume, wide[ci]);
        EXPECT_NEAR(c->proppantAmount, 0.1 * wide[ci], 1e-12);
        EXPECT_DOUBLE_EQ(c->volume, all[ci]);
        EXPECT_DOUBLE_EQ(c->volumeIncrement, change[ci]);
    }
}

TEST(FluidClusterKernels, NetworkTotals) {
    FluidModel m;
    FJoint* counted = m.addJoint(DVect(0.0), 1e-4);
    FJoint* onePipe = m.addJoint(DVect(1.0, 0.0, 0.0), 1e-4);
    FJoint* tooHigh = m.addJoint(DVect(2.0, 0.0, 0.0), 1e-4);
    FJoint* heldIn = m.addJoint(DVect(3.0, 0.0, 0.0), 1e-4);
    FJoint* heldOut = m.addJoint(DVect(4.0, 0.0, 0.0), 1e-4);
    for (FJoint* j : {counted, onePipe, tooHigh, heldIn, heldOut}) {
        j->volume = 2.0;
        j->pipeCount = 2;
        j->pressure = 1e6;
    }
    counted->volume = 3.0;
    onePipe->pipeCount = 1;
    tooHigh->pressure = 2e7;
    heldIn->state = false;
    heldIn->flowRate.fromDouble(4e-3);
    heldOut->state = false;
    heldOut->flowRate.fromDouble(-1e-3);
    const voduzavavedur::TimeStepTriple t = m.net->runSumJointTotals();
    EXPECT_DOUBLE_EQ(t.x, 3.0 + 2.0 + 2.0);
    EXPECT_DOUBLE_EQ(t.y, -1e-3);
    EXPECT_DOUBLE_EQ(t.z, 4e-3);
}

TEST(FluidClusterKernels, PathJointsTakeTheClusterPressureOthersTheNegativeDrop) {
    FluidModel m;
    Clust* c = addCluster(m, 2, {});
    c->pressure = 5e6;
    c->pressureDrop = 4e5;
    FJoint* path = m.addJoint(DVect(0.0), 1e-4);
    FJoint* off = m.addJoint(DVect(1.0, 0.0, 0.0), 1e-4);
    FJoint* free = m.addJoint(DVect(2.0, 0.0, 0.0), 1e-4);
    path->setCluster(c);
    off->setCluster(c);
    c->pathOneFJoints().insert(path);
    m.net->setFTimeStep(1e-3);
    m.net->runSetClusterJointPressures();
    EXPECT_EQ(path->pressure, 5e6);
    EXPECT_EQ(off->pressure, -4e5);  // an intact spring takes the value without ramp
    EXPECT_EQ(free->pressure, 0.0);

    // Every perforation plugged: the off-path joint keeps its pressure.
    off->pressure = 123.0;
    c->ballsPlugged = c->perforationCount();
    m.net->runSetClusterJointPressures();
    EXPECT_EQ(off->pressure, 123.0);

    // The stage proppant increment goes to wide joints of the active cluster only.
    c->stagePropConcInc = 0.05;
    off->aperture = 1e-6;
    free->proppantChange.fromDouble(0.3);
    m.net->runSetClusterProppantIncrements(1e-5);
    EXPECT_DOUBLE_EQ(path->proppantChange.toDouble(), 0.05);
    EXPECT_EQ(off->proppantChange.toDouble(), 0.0);
    EXPECT_EQ(free->proppantChange.toDouble(), 0.0);
}

TEST(FluidClusterKernels, UpstreamSearch) {
    // Joint j at the centre with pipes to four neighbours in the same cluster.
    FluidModel m;
    Clust* c = addCluster(m, 2, {});
    c->pressure = 1e6;
    c->pressureDrop = 2e5;  // D = 8e5
    FJoint* j = m.addJoint(DVect(0.0), 1e-4);
    std::vector<FJoint*> n;
    for (int k = 0; k < 4; ++k) n.push_back(m.addJoint(DVect(0.5 * (k + 1), 0.0, 0.0), 1e-4));
    for (FJoint* x : n) join(m, j, x);
    for (FJoint* x : n) x->setCluster(c);
    j->setCluster(c);
    j->pressure = 5e5;
    FJoint* far = m.addJoint(DVect(5.0, 0.0, 0.0), 1e-4);
    // Two neighbours already reached: 2/4 > 0.3.  Best margin e = D - p: n0 (p 6e5, e 2e5)
    // beats n1 (p 3e5, e 5e5); n2 has no upstream and n3 no pressure reached.
    n[0]->pressure = 6e5;
    n[0]->upstream = far;
    n[1]->pressure = 3e5;
    n[1]->upstream = far;
    n[2]->pressure = 7e5;
    bool front = false;
    EXPECT_EQ(j->findUpstreamFJoint(c, front), n[0]);
    // n1 and n3 (pressure 0) are below j's pressure and not plugged: j is not the front.
    EXPECT_FALSE(front);

    // A neighbour's upstream pointing back at j cannot be j's upstream.
    n[0]->upstream = j;
    EXPECT_EQ(j->findUpstreamFJoint(c, front), n[1]);

    // Only one of four neighbours reached (1/4 <= 0.3): none chosen.
    n[0]->upstream = nullptr;
    EXPECT_EQ(j->findUpstreamFJoint(c, front), nullptr);

    // A path neighbour is taken at once, whatever the others.
    c->pathOneFJoints().insert(n[3]);
    m.net->refreshPathClusters();
    EXPECT_EQ(j->findUpstreamFJoint(c, front), n[3]);

    // Too little driving pressure: nothing, and front is not touched.
    c->pressureDrop = c->pressure - 99.0;
    front = true;
    EXPECT_EQ(j->findUpstreamFJoint(c, front), nullptr);
    front = false;
    EXPECT_EQ(j->findUpstreamFJoint(c, front), nullptr);
    EXPECT_FALSE(front);
}

TEST(FluidClusterKernels, PropagationLosesTheChannelDropButKeepsOnePercent) {
    FluidModel m;
    Clust* c = addCluster(m, 2, {});
    c->pressure = 2e6;
    c->pressureDrop = 1e5;
    FJoint* p = m.addJoint(DVect(0.0), 2e-4);
    FJoint* a = m.addJoint(DVect(0.5, 0.0, 0.0), 1e-4);
    FJoint* b = m.addJoint(DVect(1.5, 0.0, 0.0), 1e-4);
    FJoint* lone = m.addJoint(DVect(-3.0, 0.0, 0.0), 1e-4);
    join(m, p, a);
    join(m, a, b);
    for (FJoint* j : {p, a, b, lone}) j->setCluster(c);
    c->pathOneFJoints().insert(p);
    p->pressure = 2e6;
    p->volume = 3e-6;
    a->upstream = p;
    b->upstream = a;
    a->pressure = 1.5e6;  // what b sees as its upstream pressure
    lone->pressure = 9.0;

    // q 1e-6 m3/s, mu 1e-3: a's drop = 12 q mu / w^2 x 0.5 m with w = 1.5e-4, plus the
    // cluster's drop since its upstream is on the path; b's from a with w = 1e-4 over 1 m.
    const double q = 1e-6;
    std::int64_t waiting = -1;
    const double pathVolume = m.net->runPropagateClusterPressure(c, q, waiting);
    EXPECT_DOUBLE_EQ(pathVolume, 3e-6);
    EXPECT_EQ(waiting, 0);
    const double dropA = 12.0 * q * 1e-3 / (1.5e-4 * 1.5e-4) * 0.5 + 1e5;
    EXPECT_NEAR(a->pressure, 2e6 - dropA, 1e-6);
    // b follows the pressure a had when the pass began, not the one a takes in the pass.
    const double dropB = 12.0 * q * 1e-3 / (1e-4 * 1e-4) * 1.0;
    EXPECT_NEAR(b->pressure, 1.5e6 - dropB, 1e-6);
    EXPECT_EQ(lone->pressure, 0.0);  // no upstream to be found
    EXPECT_EQ(lone->upstream, nullptr);

    // A billion times the flow: the channel would take more than the upstream pressure
    // (2.7e8 Pa), so the joint keeps 1 % of it.
    a->pressure = 0.0;
    b->upstream = nullptr;  // b waits for nobody now
    m.net->runPropagateClusterPressure(c, 1e3, waiting);
    EXPECT_NEAR(a->pressure, 0.01 * 2e6, 1e-6);

    // An upstream joint without pressure yet is counted as waiting.
    p->pressure = 0.0;
    a->upstream = p;
    m.net->runPropagateClusterPressure(c, q, waiting);
    EXPECT_EQ(waiting, 1);
}

TEST(FluidJointGridQuery, FindsExactlyTheJointsWithinTheRadius) {
    FluidModel m;  // grid of 1 m cells over +-10 m
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<double> coord(-11.0, 11.0);  // some outside the grid box
    std::vector<FJoint*> joints;
    for (int k = 0; k < 400; ++k) {
        FJoint* j = m.addJoint(DVect(coord(rng), coord(rng), coord(rng)), 1e-4);
        m.net->grid().insert(j);
        joints.push_back(j);
    }
    std::uniform_real_distribution<double> radius(0.0, 3.0);
    for (int q = 0; q < 300; ++q) {
        const DVect point(coord(rng), coord(rng), coord(rng));
        const double r = radius(rng);
        QSet<FJoint*> expected;
        for (FJoint* j : joints)
            if ((j->position - point).mag() <= r) expected.insert(j);
        QSet<FJoint*> seen;
        m.net->grid().forEachNear(point, r, [&](FJoint* j) {
            if ((j->position - point).mag() <= r) seen.insert(j);
        });
        EXPECT_EQ(seen, expected) << q;
        FJoint* found = m.net->grid().findFJointWithin(point, r);
        if (expected.isEmpty())
            EXPECT_EQ(found, nullptr) << q;
        else
            EXPECT_TRUE(expected.contains(found)) << q;
    }
}

TEST(FluidJointGridQuery, OrderRulesZeroRadiusAndRebuild) {
    FluidModel m;
    FJoint* lowX = m.addJoint(DVect(0.2, 0.5, 0.5), 1e-4);
    FJoint* highX = m.addJoint(DVect(1.2, 0.5, 0.5), 1e-4);
    FJoint* sameCell = m.addJoint(DVect(1.7, 0.5, 0.5), 1e-4);
    FJoint* border = m.addJoint(DVect(9.9, 0.0, 0.0), 1e-4);
    m.net->grid().insert(lowX);
    m.net->grid().insert(highX);
    // Both within 1 m of (0.7, 0.5, 0.5): the cell with the larger x index comes later.
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(0.7, 0.5, 0.5), 1.0), highX);
    // In one cell the later chain entry wins.
    m.net->grid().insert(sameCell);
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(1.45, 0.5, 0.5), 0.5), sameCell);
    // A radius of 0 finds a joint exactly at the point only.
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(0.2, 0.5, 0.5), 0.0), lowX);
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(0.2, 0.5, 0.50001), 0.0), nullptr);
    // A point outside the box searches the border cells.
    m.net->grid().insert(border);
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(10.5, 0.0, 0.0), 0.7), border);
    // After a rebuild nothing is found until joints are filed again.
    m.net->grid().rebuild(DVect(-10.0), 1.0, 20, 20, 20);
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(0.2, 0.5, 0.5), 1.0), nullptr);
    m.net->grid().insert(lowX);
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(0.2, 0.5, 0.5), 1.0), lowX);
    // The rebuild from the model driver takes the node bucket's cells (none in this model).
    m.net->grid().rebuild(m.global.get());
    EXPECT_EQ(m.net->grid().findFJointWithin(DVect(0.2, 0.5, 0.5), 1.0), nullptr);
}

TEST(FluidClusterKernels, PressureUpdateFindsTheUpstreamJointOfClusterJoints) {
    // j's spring lies in cluster c; its only neighbour is on c's path, so the pressure update
    // links j to it.  A joint outside any cluster gets no upstream.
    FluidModel m;
    Clust* c = addCluster(m, 2, {});
    c->pressure = 1e6;
    FJoint* path = m.addJoint(DVect(0.0), 1e-4);
    FJoint* j = m.addJoint(DVect(0.8, 0.0, 0.0), 1e-4);
    FJoint* free = m.addJoint(DVect(1.6, 0.0, 0.0), 1e-4);
    join(m, path, j);
    join(m, j, free);
    j->spring->setConnectivityPath(c);
    for (FJoint* x : {path, j}) x->setCluster(c);
    c->pathOneFJoints().insert(path);
    m.net->runPressureUpdate(true, false, false);
    EXPECT_EQ(j->upstream, path);
    EXPECT_EQ(free->upstream, nullptr);
    EXPECT_EQ(path->upstream, nullptr);  // its spring is in no cluster
}

// A fluid step as the cycle runs it: the conductance and flow passes, whose first walk copies
// the joints' springs and connectivity paths for the pressure walk, and the pressure walk under
// the spring-state hold.  Each case changes what one joint holds at a different point between
// the passes and the walk, or between a whole step and the next one's passes, whose first walk
// must then copy the new path over the last step's copy; the walk must act on what the joints
// hold then: a joint whose copy of its spring's path names the cluster searches (and finds the
// path joint beside it), one whose copy names none does not, and every spring carries its
// joint's new pressure.
TEST(FluidClusterKernels, PressureWalkOfAStepTakesTheSpringAndPathTheJointsHold) {
    enum class Change {
        PathBeforePasses,
        PathBetweenSteps,
        PathRefreshedAfterPasses,
        PathUnrefreshedAfterPasses,
        JointAfterPasses
    };
    struct Case {
        const char* name;
        Change change;
        bool searches;  // the joint beside the path joint finds it as its upstream joint
    };
    const Case cases[] = {
        {"path set before the passes, copied by their first walk", Change::PathBeforePasses, true},
        {"path set after a step whose first walk copied none, copied by the next step's",
         Change::PathBetweenSteps, true},
        {"path set after the passes and refreshed by a clear before the hold", Change::PathRefreshedAfterPasses, true},
        {"path set after the passes and never refreshed: the held copy names none",
         Change::PathUnrefreshedAfterPasses, false},
        {"a joint added after the passes", Change::JointAfterPasses, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FluidModel m;
        Clust* c = addCluster(m, 2, {});
        c->pressure = 1e6;
        std::vector<FJoint*> joints;
        for (int i = 0; i < 6; ++i) {
            FJoint* j = m.addJoint(DVect(0.8 * i, 0.0, 0.0), 1e-4);
            j->saturation = 1.0;
            j->pressure = 1e5 * (6 - i);
            j->injectionRate = i == 0 ? 1e-6 : 0.0;
            joints.push_back(j);
        }
        for (int i = 0; i + 1 < 6; ++i) join(m, joints[i], joints[i + 1]);
        m.net->runSetUpLoops();
        FJoint* path = joints[0];
        FJoint* searching = joints[1];
        for (FJoint* x : {path, searching}) x->setCluster(c);
        c->pathOneFJoints().insert(path);
        if (k.change == Change::PathBetweenSteps) {
            m.net->runConductanceAndFlowPasses(false, true, voduzavavedur::AfterFlowPasses::TimeStep);
            {
                const voduzavavedur::SpringStateHold hold(*m.net);
                m.net->runPressureUpdate(false, false, false);
            }
            EXPECT_EQ(searching->upstream, nullptr);
        }
        if (k.change == Change::PathBeforePasses || k.change == Change::PathBetweenSteps)
            searching->spring->setConnectivityPath(c);
        m.net->runConductanceAndFlowPasses(false, true, voduzavavedur::AfterFlowPasses::TimeStep);
        if (k.change == Change::PathRefreshedAfterPasses || k.change == Change::PathUnrefreshedAfterPasses)
            searching->spring->setConnectivityPath(c);
        if (k.change == Change::PathRefreshedAfterPasses) m.net->runClearConductanceSums();
        if (k.change == Change::JointAfterPasses) {
            FJoint* added = m.addJoint(DVect(0.8 * 6, 0.0, 0.0), 1e-4);
            added->saturation = 1.0;
            added->pressure = 3e4;
            joints.push_back(added);
        }
        {
            const voduzavavedur::SpringStateHold hold(*m.net);
            m.net->runPressureUpdate(false, false, false);
        }
        EXPECT_EQ(searching->upstream, k.searches ? path : nullptr);
        for (std::size_t i = 0; i < joints.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(joints[i]->spring->porePressure()),
                      std::bit_cast<std::uint64_t>(joints[i]->pressure))
                << "joint " << i;
    }
}

// What the pressure walk leaves in a network of cluster joints that search for their upstream
// joints: per joint in list order, the upstream joint's list place (-1 for none) and the
// pressure's bits.
struct WalkOutcome {
    std::vector<std::int64_t> upstream;
    std::vector<std::uint64_t> pressure;
    bool operator==(const WalkOutcome&) const = default;
};

enum class HandOut { Pool, Reversed };

// A block of 20 x 20 x 12 joints 0.5 m apart (more than a list shares with the pool, in list
// order plane after plane along x), piped to their neighbours along each axis, all in cluster c
// and on its path's springs; the first plane is c's path.  Their pressures, inflows and the
// path indices of their nodes (the plane's number) are drawn from a fixed seed; some joints
// already have an upstream joint and some springs are inactive, which a walk that refreshes
// the spring states sees only as it reaches them.  Three pressure walks on `threads` threads
// with the given hand-out.
WalkOutcome walkClusterBlock(unsigned threads, HandOut handOut, bool holdSpringStates) {
    fluidtest::PoolScope pool(threads);
    FluidModel m;
    Clust* c = addCluster(m, 2, {});
    c->pressure = 5e6;
    c->pressureDrop = 1e5;
    constexpr int nx = 20, ny = 20, nz = 12;
    std::mt19937 rng(20261220);
    std::vector<FJoint*> joints;
    for (int ix = 0; ix < nx; ++ix)
        for (int iy = 0; iy < ny; ++iy)
            for (int iz = 0; iz < nz; ++iz) {
                FJoint* j = m.addJoint(DVect(-9.5 + 0.5 * ix, -9.5 + 0.5 * iy, -5.0 + 0.5 * iz), 1e-4);
                for (const std::int64_t end : {j->spring->end1(), j->spring->end2()})
                    m.lattice->getNodes()[end]->setPathIndex(ix);
                j->spring->setConnectivityPath(c);
                j->setCluster(c);
                j->startAperture = j->aperture;
                j->volume = 1e-6;
                j->saturation = 1.0;
                // Pressures a few kPa apart, so that the inflow of one walk reorders them.
                j->pressure = 2e6 + 1e3 * static_cast<double>(rng() % 8);
                j->injectionRate = 1e-9 * (static_cast<double>(rng() % 7) - 3.0);
                if (rng() % 13 == 0) j->spring->addFlags(voduzavavedur::springflags::kInactive);
                joints.push_back(j);
            }
    const auto at = [&](int ix, int iy, int iz) { return joints[static_cast<std::size_t>((ix * ny + iy) * nz + iz)]; };
    for (int ix = 0; ix < nx; ++ix)
        for (int iy = 0; iy < ny; ++iy)
            for (int iz = 0; iz < nz; ++iz) {
                if (ix + 1 < nx) join(m, at(ix, iy, iz), at(ix + 1, iy, iz));
                if (iy + 1 < ny) join(m, at(ix, iy, iz), at(ix, iy + 1, iz));
                if (iz + 1 < nz) join(m, at(ix, iy, iz), at(ix, iy, iz + 1));
                if (ix == 0) c->pathOneFJoints().insert(at(ix, iy, iz));
            }
    // Some joints beyond the path were linked before: to the joint before them along x.
    for (int ix = 1; ix < nx; ++ix)
        for (int iy = 0; iy < ny; ++iy)
            for (int iz = 0; iz < nz; ++iz)
                if (rng() % 5 == 0) at(ix, iy, iz)->upstream = at(ix - 1, iy, iz);
    m.net->setFTimeStep(1e-3);
    if (holdSpringStates) {
        // A pass that refreshes the spring states, which the walks then read as they are.
        m.net->runClearConductanceSums();
        m.net->holdSpringStates(true);
    }
    m.net->fjoints().setReversedHandOut(handOut == HandOut::Reversed);
    for (int walk = 0; walk < 3; ++walk) m.net->runPressureUpdate(false, false, false);
    m.net->fjoints().setReversedHandOut(false);

    WalkOutcome out;
    for (const FJoint* j : joints) {
        std::int64_t upstream = -1;
        if (j->upstream != nullptr)
            upstream = std::find(joints.begin(), joints.end(), j->upstream) - joints.begin();
        out.upstream.push_back(upstream);
        out.pressure.push_back(std::bit_cast<std::uint64_t>(j->pressure));
    }
    return out;
}

TEST(FluidClusterKernels, UpstreamSearchesOfThePressureWalkDoNotHangOnThreadsOrHandOut) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "spring states held" : "spring states refreshed by the walk");
        const WalkOutcome serial = walkClusterBlock(1, HandOut::Pool, held);
        // The walks linked joints well beyond the path's plane and the one beside it.
        const auto linked = std::count_if(serial.upstream.begin(), serial.upstream.end(),
                                          [](std::int64_t u) { return u >= 0; });
        EXPECT_GT(linked, 20 * 12 * 4);
        EXPECT_TRUE(serial == walkClusterBlock(1, HandOut::Reversed, held)) << "chunks from the last to the first";
        for (const unsigned threads : {2u, 4u, 7u})
            EXPECT_TRUE(serial == walkClusterBlock(threads, HandOut::Pool, held)) << threads << " threads";
    }
}

TEST(FluidClusterKernels, PressureIsSetOnlyOnOpenJoints) {
    FluidModel m;
    FJoint* open = m.addJoint(DVect(0.0), 1e-4);
    FJoint* shut = m.addJoint(DVect(1.0, 0.0, 0.0), 0.0);
    EXPECT_EQ(open->setPressureIfOpen(2e6, true), 1e-4);
    EXPECT_EQ(open->pressure, 2e6);
    EXPECT_EQ(open->saturation, 1.0);
    EXPECT_EQ(open->spring->porePressure(), 2e6);
    EXPECT_EQ(open->setPressureIfOpen(3e6, false), 1e-4);
    EXPECT_EQ(open->spring->porePressure(), 2e6);
    EXPECT_EQ(shut->setPressureIfOpen(2e6, true), 0.0);
    EXPECT_EQ(shut->pressure, 0.0);
    EXPECT_EQ(shut->saturation, 0.0);
    EXPECT_EQ(shut->spring->porePressure(), 0.0);
}

TEST(FluidClusterKernels, FinesPlugTheFrontJointAndMoveTheFrontUpstream) {
    // Fines of 1e-6 m3 in the cluster; the front joint a (volume 4e-7 m3) plugs, its
    // upstream p becomes the front, and the fines shrink by a's volume.  A plugged joint
    // loses 50 times the channel drop.
    FluidModel m;
    Clust* c = addCluster(m, 2, {});
    c->pressure = 2e6;
    c->finesDropped = true;
    c->finesVolume = 1e-6;
    FJoint* p = m.addJoint(DVect(0.0), 1e-4);
    FJoint* a = m.addJoint(DVect(0.5, 0.0, 0.0), 1e-4);
    join(m, p, a);
    for (FJoint* j : {p, a}) j->setCluster(c);
    c->pathOneFJoints().insert(p);
    p->pressure = 2e6;
    a->upstream = p;
    a->pathFront = true;
    a->volume = 4e-7;
    std::int64_t waiting = 0;
    const double q = 1e-6;
    const double drop = 12.0 * q * 1e-3 / (1e-4 * 1e-4) * 0.5;  // 0.6 Pa
    m.net->runPropagateClusterPressure(c, q, waiting);
    EXPECT_NEAR(a->pressure, 2e6 - drop, 1e-6);  // plugged only after this pass
    EXPECT_TRUE(a->finesPlugged);
    EXPECT_TRUE(p->pathFront);
    EXPECT_NEAR(c->finesVolume, 6e-7, 1e-20);
    m.net->runPropagateClusterPressure(c, q, waiting);
    EXPECT_NEAR(a->pressure, 2e6 - 50.0 * drop, 1e-6);
    EXPECT_NEAR(c->finesVolume, 6e-7, 1e-20);  // a plugged joint plugs no more

    // Fines running out are set to 0, not below.
    FJoint* b = m.addJoint(DVect(1.0, 0.0, 0.0), 1e-4);
    join(m, a, b);
    b->setCluster(c);
    b->upstream = a;
    b->pathFront = true;
    b->volume = 1e-5;
    m.net->runPropagateClusterPressure(c, q, waiting);
    EXPECT_TRUE(b->finesPlugged);
    EXPECT_EQ(c->finesVolume, 0.0);
}

TEST(FluidClusterKernels, FinesGoToTheFrontJointsInTheOrderOfTheirIds) {
    // Two front joints behind the path, 4e-7 m3 each, and fines for one of them: the joint of
    // the lower id plugs and takes all that is left, whatever thread looks at which joint.
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        fluidtest::PoolScope pool(threads);
        FluidModel m;
        Clust* c = addCluster(m, 2, {});
        c->pressure = 2e6;
        c->finesDropped = true;
        c->finesVolume = 3e-7;
        FJoint* p = m.addJoint(DVect(0.0), 1e-4);
        FJoint* first = m.addJoint(DVect(0.5, 0.0, 0.0), 1e-4);
        FJoint* second = m.addJoint(DVect(-0.5, 0.0, 0.0), 1e-4);
        ASSERT_LT(first->id, second->id);
        c->pathOneFJoints().insert(p);
        p->pressure = 2e6;
        for (FJoint* j : {first, second}) {
            join(m, p, j);
            j->upstream = p;
            j->pathFront = true;
            j->volume = 4e-7;
        }
        for (FJoint* j : {p, first, second}) j->setCluster(c);
        std::int64_t waiting = 0;
        m.net->runPropagateClusterPressure(c, 1e-6, waiting);
        EXPECT_TRUE(first->finesPlugged);
        EXPECT_FALSE(second->finesPlugged);
        EXPECT_EQ(c->finesVolume, 0.0);
    }
}

// What passes of the cluster pressure propagation leave on the cube network below, joint by
// joint in list order, with the bits of every pressure.
struct PropagationOutcome {
    std::vector<std::uint64_t> pressures;
    std::vector<std::int64_t> upstreams;  // the upstream joint's id, -1 without
    std::vector<int> flags;               // 1 fines front, 2 plugged
    std::vector<std::int64_t> waiting;    // per pass
    std::vector<std::uint64_t> pathVolumes;
    std::uint64_t finesLeft = 0;
    bool operator==(const PropagationOutcome&) const = default;
};

// A cube of 10^3 joints 0.5 m apart, each joined to its six neighbours, all in one cluster
// whose pressure path is the 2^3 joints at the centre; apertures and volumes vary from joint
// to joint, and the cluster holds fines for about twenty joints.  passes passes run
// with the given thread count.
PropagationOutcome propagateOnCube(unsigned threads, int passes) {
    fluidtest::PoolScope pool(threads);
    FluidModel m;
    Clust* c = addCluster(m, 2, {});
    c->pressure = 3e6;
    c->pressureDrop = 1e5;
    c->finesDropped = true;
    c->finesVolume = 2e-6;
    constexpr int n = 10;
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    std::vector<FJoint*> joints;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                FJoint* x = m.addJoint(DVect(0.5 * i - 2.25, 0.5 * j - 2.25, 0.5 * k - 2.25), 1e-4 * spread(rng));
                x->volume = 1e-7 * spread(rng);
                joints.push_back(x);
            }
    const auto at = [&](int i, int j, int k) { return joints[static_cast<std::size_t>((i * n + j) * n + k)]; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                if (i + 1 < n) join(m, at(i, j, k), at(i + 1, j, k));
                if (j + 1 < n) join(m, at(i, j, k), at(i, j + 1, k));
                if (k + 1 < n) join(m, at(i, j, k), at(i, j, k + 1));
            }
    for (FJoint* x : joints) x->setCluster(c);
    for (int i : {n / 2 - 1, n / 2})
        for (int j : {n / 2 - 1, n / 2})
            for (int k : {n / 2 - 1, n / 2}) {
                c->pathOneFJoints().insert(at(i, j, k));
                at(i, j, k)->pressure = c->pressure;
            }
    PropagationOutcome outcome;
    for (int pass = 0; pass < passes; ++pass) {
        std::int64_t waiting = 0;
        const double volume = m.net->runPropagateClusterPressure(c, 1e-5, waiting);
        outcome.waiting.push_back(waiting);
        outcome.pathVolumes.push_back(std::bit_cast<std::uint64_t>(volume));
    }
    for (const FJoint* x : joints) {
        outcome.pressures.push_back(std::bit_cast<std::uint64_t>(x->pressure));
        outcome.upstreams.push_back(x->upstream != nullptr ? x->upstream->id : -1);
        outcome.flags.push_back((x->pathFront ? 1 : 0) + (x->finesPlugged ? 2 : 0));
    }
    outcome.finesLeft = std::bit_cast<std::uint64_t>(c->finesVolume);
    return outcome;
}

TEST(FluidClusterKernels, PropagationGivesTheSameBitsOnAnyThreadCount) {
    constexpr int kPasses = 12;
    const PropagationOutcome one = propagateOnCube(1, kPasses);
    // The passes did something worth comparing: the pressure spread beyond the 24 joints
    // beside the path, joints plugged, and the fines ran out on the way.
    int pressurised = 0, linked = 0, plugged = 0;
    for (std::size_t i = 0; i < one.pressures.size(); ++i) {
        pressurised += std::bit_cast<double>(one.pressures[i]) > 0.0 ? 1 : 0;
        linked += one.upstreams[i] >= 0 ? 1 : 0;
        plugged += (one.flags[i] & 2) != 0 ? 1 : 0;
    }
    EXPECT_GT(pressurised, 24);
    EXPECT_GT(linked, 24);
    EXPECT_GT(plugged, 10);
    EXPECT_EQ(std::bit_cast<double>(one.finesLeft), 0.0);
    for (const unsigned threads : {3u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        // Several runs: a pass whose outcome hung on the threads' timing would differ in some.
        for (int run = 0; run < 3; ++run) {
            const PropagationOutcome many = propagateOnCube(threads, kPasses);
            EXPECT_EQ(many.pressures, one.pressures);
            EXPECT_EQ(many.upstreams, one.upstreams);
            EXPECT_EQ(many.flags, one.flags);
            EXPECT_EQ(many.waiting, one.waiting);
            EXPECT_EQ(many.pathVolumes, one.pathVolumes);
            EXPECT_EQ(many.finesLeft, one.finesLeft);
        }
    }
}

}  // namespace fluid_clusters_test
