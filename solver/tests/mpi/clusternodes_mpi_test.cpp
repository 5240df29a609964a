// Cluster node counts over real MPI processes: each process counts the cluster nodes it owns
// and every process ends with the sum, each node counted once over the whole job.

#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "tests/fluidtesting.h"
#include "wellbore/clust.h"
#include "slabfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::SpringML;

TEST(ClusterNodesWorld, EveryNodeIsCountedOnceByTheProcessThatOwnsIt) {
    fluidtest::FluidModel m;
    mpitest::SlabFacade slabs;
    const int size = slabs.size();
    ASSERT_GE(size, 2);
    ASSERT_TRUE(slabs.facade().mpiOn());

    // Every process holds the whole chain: two nodes in every box, joined within the box and
    // to the next box, so that the springs across box faces share nodes of two processes.
    for (int k = 0; k < size; ++k)
        for (double at : {0.25, 0.75}) m.addNode(DVect(-size + k + at, 0.0, -0.5));
    Clust* chain = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0,
                                         Clust::CasedCluster, 0, DVect(), DVect(), QString());
    Clust* first = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 1, false, 1, 0.01, 0.8, 0.0,
                                         Clust::CasedCluster, 0, DVect(), DVect(), QString());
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
