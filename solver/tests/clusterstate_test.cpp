// The cluster values the lattice keeps current for the histories and the fluid passes: mean
// cluster pressures, pressure drops, the stimulated-area and cluster fracture-area tables, and
// the two adjustments of the fluid joints made when the fluid model starts.

#include "fluidtesting.h"

#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

namespace clusterstate_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::ICluster;
using voduzavavedur::Lattice;
using voduzavavedur::SpringML;
using fluidtest::FluidModel;

Clust* addCluster(FluidModel& m) {
    return m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 2, false, 1, 0.01, 0.8, 0.0, Clust::CasedCluster, 0,
                                 DVect(), DVect(), QString());
}

TEST(ClusterState, PressureAveragesTheAveragingSetOverAllJointsInside) {
    FluidModel m;
    Clust* partial = addCluster(m);
    Clust* empty = addCluster(m);
    FJoint* joints[3];
    const double pressures[] = {1e6, 3e6, 5e6};
    for (int i = 0; i < 3; ++i) {
        joints[i] = m.addJoint(DVect(i, 0, 0), 1e-4);
        joints[i]->pressure = pressures[i];
        partial->addFJointInside(joints[i]);
    }
    // Only the first and the last joint are in the averaging set: (1 + 5) MPa over 3 joints.
    partial->pathOneFJoints() = {joints[0], joints[2]};
    empty->pressure = 7e6;
    m.lattice->updateClusterPressures();
    EXPECT_DOUBLE_EQ(partial->pressure, 2e6);
    EXPECT_EQ(empty->pressure, 0.0) << "a cluster without fluid joints inside reports 0";

    // The count of joints inside over all processes divides, not the local list.
    partial->globalFJointCount() = 6;
    m.lattice->updateClusterPressures();
    EXPECT_DOUBLE_EQ(partial->pressure, 1e6);
}

TEST(ClusterState, PressureDropsResetToZero) {
    FluidModel m;
    Clust* a = addCluster(m);
    Clust* b = addCluster(m);
    a->pressureDrop = 3.0;
    b->pressureDrop = -2.0;
    m.lattice->resetClusterPressureDrops();
    EXPECT_EQ(a->pressureDrop, 0.0);
    EXPECT_EQ(b->pressureDrop, 0.0);
}

TEST(ClusterState, StimulatedAreaByTypeKindAndEntry) {
    FluidModel m;
    auto& t = m.lattice->stimulatedAreas();
    t[0] = {1.0, 2.0};              // tension connected
    t[1] = {10.0, 20.0};            // tension propped
    t[2] = {100.0, 200.0, 400.0};   // shear connected: one entry beyond the tension-connected table
    t[3] = {1000.0, 2000.0};        // shear propped
    struct Case {
        int type, kind;
        bool single;
        int index;
        double expected;
    };
    const Case cases[] = {
        {21, 0, true, 1, 2.0},
        {21, 1, true, 0, 10.0},
        {21, 2, false, 0, 33.0},     // both tension tables over all entries
        {22, 2, true, 1, 2200.0},
        {22, 0, false, 0, 300.0},    // the sum runs over the tension-connected table's entries
        {23, 0, false, 0, 303.0},
        {23, 1, true, 0, 1010.0},
        {23, 2, false, 0, 3333.0},
        {21, 3, false, 0, 0.0},      // no kind 3
        {24, 0, true, 0, 0.0},       // no type 24
        {21, 0, true, 5, 0.0},       // no entry 5
        {21, 0, true, -1, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.lattice->getStimulatedArea(c.type, c.kind, c.single, c.index), c.expected)
            << c.type << " " << c.kind << " " << c.single << " " << c.index;
}

TEST(ClusterState, ClusterFractureAreaFromTheSelectedSeries) {
    FluidModel m;
    ICluster* c = addCluster(m);
    ICluster* other = addCluster(m);
    m.lattice->microcrackAreaHistoryA()[c] = {1.0, 2.0, 3.0};
    m.lattice->microcrackAreaHistoryB()[c] = {10.0, 20.0};
    struct Case {
        bool single;
        int index;
        ICluster* cluster;
        bool second, first;
        double expected;
    };
    const Case cases[] = {
        {true, 1, c, true, true, 22.0},
        {true, 1, c, false, true, 2.0},
        {false, 0, c, true, false, 30.0},
        {false, 0, c, false, true, 6.0},
        {false, 0, c, true, true, 36.0},
        {true, 2, c, true, true, 3.0},    // the second series has no entry 2
        {true, 0, c, false, false, 0.0},  // no series selected
        {false, 0, other, true, true, 0.0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(m.lattice->getClusterFractureArea(k.single, k.index, k.cluster, k.second, k.first), k.expected)
            << k.single << " " << k.index << " " << k.second << " " << k.first;
}

TEST(ClusterState, ClusterSpringsFluidJointsStartWithSecondaryValueOne) {
    FluidModel m;
    Clust* c = addCluster(m);
    FJoint* claimed = m.addJoint(DVect(0, 0, 0), 1e-4);
    FJoint* outside = m.addJoint(DVect(1, 0, 0), 1e-4);
    claimed->spring->setConnectivityPath(c);
    m.addSpringAt(DVect(2, 0, 0))->setConnectivityPath(c);  // claimed, but without fluid joint
    m.lattice->initClusterFluidJoints();
    EXPECT_EQ(claimed->secondaryValue, 1.0);
    EXPECT_EQ(outside->secondaryValue, 0.0);
}

TEST(ClusterState, FluidJointsOfSpringsDisplacedBeyondTheLimitClose) {
    FluidModel m;
    FJoint* still = m.addJoint(DVect(0, 0, 0), 1e-4);
    FJoint* atLimit = m.addJoint(DVect(1, 0, 0), 1e-4);
    FJoint* firstEnd = m.addJoint(DVect(2, 0, 0), 1e-4);
    FJoint* secondEnd = m.addJoint(DVect(3, 0, 0), 1e-4);
    auto& nodes = m.lattice->getNodes();
    const auto node = [&nodes](std::int64_t index) { return nodes[static_cast<qsizetype>(index)]; };
    node(still->spring->end1())->displacement() = DVect(0.3, 0.0, 0.0);
    node(atLimit->spring->end2())->displacement() = DVect(0.3, 0.4, 0.0);  // exactly 0.5 m
    node(firstEnd->spring->end1())->displacement() = DVect(0.0, 0.0, 0.51);
    node(secondEnd->spring->end2())->displacement() = DVect(-0.6, 0.0, 0.0);
    m.lattice->closeDisplacedFluidJoints(0.5);
    EXPECT_EQ(still->aperture, 1e-4);
    EXPECT_EQ(atLimit->aperture, 1e-4) << "a displacement equal to the limit does not close";
    EXPECT_EQ(firstEnd->aperture, 0.0);
    EXPECT_EQ(secondEnd->aperture, 0.0);
}

}  // namespace clusterstate_test
