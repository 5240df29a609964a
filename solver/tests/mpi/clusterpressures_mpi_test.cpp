// The lattice's cluster pressures over real MPI processes: each process adds the pressures of
// the averaged joints it owns, and every process ends with the same mean over the cluster's
// joint count of all processes.

#include "facade/latticeinterface.h"
#include "tests/fluidtesting.h"
#include "wellbore/clust.h"
#include "slabfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;

TEST(ClusterPressuresWorld, OwnedAveragedJointsOfAllProcessesOverTheGlobalCount) {
    fluidtest::FluidModel m;
    mpitest::SlabFacade slabs;
    const int size = slabs.size();
    ASSERT_GE(size, 2);
    ASSERT_TRUE(slabs.facade().mpiOn());

    // Every process holds the same cluster with one joint in the middle of every box, at
    // 1, 2, ... MPa, each owned by exactly one process; a further joint outside the averaging
    // set must not count anywhere.
    Clust* cluster = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 2, false, 1, 0.01, 0.8, 0.0,
                                           Clust::CasedCluster, 0, DVect(), DVect(), QString());
    Clust* empty = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 2, false, 1, 0.01, 0.8, 0.0,
                                         Clust::CasedCluster, 0, DVect(), DVect(), QString());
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
