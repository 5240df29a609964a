// The lattice's cluster tallies over real MPI processes, one slab per process: each process
// counts the cluster nodes it owns and adds the pressures of the averaged joints it owns, and
// every process ends with the totals of the whole job, each node and joint counted once.

#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "tests/fluidtesting.h"
#include "wellbore/clust.h"
#include "slabfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

namespace clusterslabs_mpi_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::SpringML;

// A fluid model on every process, whose facade is cut into one slab per process (slab k of
// size spans x from -size + k to -size + k + 1) while the test runs.
class ClusterOnSlabs : public ::testing::Test {
protected:
    void SetUp() override {
        size = slabs.size();
        ASSERT_GE(size, 2);
        ASSERT_TRUE(slabs.facade().mpiOn());
    }

    // A cased cluster without a borehole, initialised as initialization says.
    Clust* addCluster(int initialization) {
        return m.lattice->addCluster(nullptr, DVect(), 1.0, {}, initialization, false, 1, 0.01, 0.8, 0.0,
                                     Clust::CasedCluster, 0, DVect(), DVect(), QString());
    }

    fluidtest::FluidModel m;
    mpitest::SlabFacade slabs;
    int size = 0;
};

class ClusterNodesWorld : public ClusterOnSlabs {};
class ClusterPressuresWorld : public ClusterOnSlabs {};

TEST_F(ClusterNodesWorld, EveryNodeIsCountedOnceByTheProcessThatOwnsIt) {
    // Every process holds the whole chain: two nodes in every box, joined within the box and
    // to the next box, so that the springs across box faces share nodes of two processes.
    for (int k = 0; k < size; ++k)
        for (double at : {0.25, 0.75}) m.addNode(DVect(-size + k + at, 0.0, -0.5));
    Clust* chain = addCluster(0);
    Clust* first = addCluster(1);
    for (int n = 0; n + 1 < 2 * size; ++n) {
        auto* s = new SpringML;
        s->setId(m.nextSpringId++);
        s->setEnd1(n);
        s->setEnd2(n + 1);
        m.lattice->getSprings().append(s);
        chain->appendSpringInside(s);
        if (n == 0) first->appendSpringInside(s);
    }

    m.lattice->rebuildClusterNodeSet();
    EXPECT_EQ(chain->totalNodeCount, 2 * size);
    EXPECT_EQ(first->totalNodeCount, 2) << "both nodes of the first box, owned by one process";
    // The set is this process's view: every node of the pressure cluster it holds.
    EXPECT_EQ(m.lattice->clusterNodeSet().size(), 2 * size);
}

TEST_F(ClusterPressuresWorld, OwnedAveragedJointsOfAllProcessesOverTheGlobalCount) {
    // Every process holds the same cluster with one joint in the middle of every box, at
    // 1, 2, ... MPa, each owned by exactly one process; a further joint outside the averaging
    // set must not count anywhere.
    Clust* cluster = addCluster(2);
    Clust* empty = addCluster(2);
    for (int k = 0; k < size; ++k) {
        FJoint* j = m.addJoint(DVect(-size + k + 0.5, 0.0, -0.5), 1e-4);
        j->pressure = 1e6 * (k + 1);
        cluster->addFJointInside(j);
        cluster->pathOneFJoints().insert(j);
    }
    FJoint* outside = m.addJoint(DVect(-0.5, 0.0, -0.5), 1e-4);
    outside->pressure = 1e9;
    cluster->addFJointInside(outside);
    empty->pressure = 3.0;

    m.lattice->updateClusterPressures();
    // (1 + 2 + ... + size) MPa over size + 1 joints.
    EXPECT_DOUBLE_EQ(cluster->pressure, 1e6 * size * (size + 1) / 2.0 / (size + 1));
    EXPECT_EQ(empty->pressure, 0.0);
}

}  // namespace clusterslabs_mpi_test
