// Connectivity paths over real MPI processes: every process holds the same chain of broken
// springs, each fluid joint's cross-section is counted by the one process that owns the joint,
// and every process ends with the same connected area.

#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "tests/fluidtesting.h"
#include "wellbore/clust.h"
#include "slabfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <memory>
#include <numbers>
#include <vector>

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::SpringML;

TEST(ConnectivityPathWorld, EveryProcessEndsWithTheAreaOfAllReachedJoints) {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    fluidtest::FluidModel m;
    mpitest::SlabFacade slabs;
    const int size = slabs.size();
    ASSERT_GE(size, 2);
    ASSERT_TRUE(slabs.facade().mpiOn());

    // A chain of 2 size broken springs; joint i sits at x = -size + 0.25 + 0.5 i, two in every
    // process's box and none on a box face.  Spring 0 is the cluster's inside spring.
    const int springs = 2 * size;
    for (int k = 0; k <= springs; ++k) m.addNode(DVect(-size + 0.5 * k, 0.0, -0.5));
    Clust* cluster = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0,
                                           Clust::CasedCluster, 0, DVect(), DVect(), QString());
    cluster->setActiveFlag(true);
    std::vector<std::unique_ptr<FJoint>> joints;
    for (int i = 0; i < springs; ++i) {
        auto* s = new SpringML;
        s->setId(m.nextSpringId++);
        s->setEnd1(i);
        s->setEnd2(i + 1);
        s->setBroken(true);
        m.lattice->getSprings().append(s);
        auto joint = std::make_unique<FJoint>(i);
        joint->spring = s;
        joint->position = DVect(-size + 0.25 + 0.5 * i, 0.0, -0.5);
        s->setFluidJoint(joint.get());
        joints.push_back(std::move(joint));
        if (i == 0) cluster->appendSpringInside(s);
    }
    // pi (d/2)^2 with d the resolution.
    const double crack = std::numbers::pi * 0.25 * fluidtest::FluidModel::kResolution *
                         fluidtest::FluidModel::kResolution;

    m.lattice->initializeConnectivityPath();
    // The first joint lies in process 0's box: only that process lists it, and the exchange
    // already spread its area to every process.
    EXPECT_EQ(cluster->pathOneFJoints().size(), rank == 0 ? 1 : 0);
    EXPECT_NEAR(cluster->area, crack, 1e-12);
    EXPECT_EQ(cluster->areaIncrement, 0.0);

    EXPECT_EQ(m.lattice->updateClusterConnectivity(), 0.0) << "the exchange ran";
    for (int k = 0; k <= springs; ++k)
        EXPECT_EQ(m.lattice->getNodes()[static_cast<voduzavavedur::NodeArray::Position>(k)]->getPathIndex(), k == 0 ? 1 : k) << "node " << k;
    for (const auto& j : joints) EXPECT_EQ(j->getCluster(), cluster);
    EXPECT_NEAR(cluster->oldArea, crack, 1e-12);
    EXPECT_NEAR(cluster->area, springs * crack, 1e-12);

    // Nothing new reached: a second pass leaves the area on every process.
    m.lattice->updateClusterConnectivity();
    EXPECT_NEAR(cluster->area, springs * crack, 1e-12);
    EXPECT_NEAR(cluster->oldArea, springs * crack, 1e-12);
    joints.clear();
}
