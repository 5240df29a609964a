// The wellbore flow and the cluster volume sums over real MPI processes: every process ends
// with the same cluster sums and the same cluster pressures, each process's owned joints
// counted once and ghost copies never.

#include "tests/mpi/worlddomain.h"
#include "mpi/impidomain.h"
#include "tests/fluidtesting.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <vector>

using namespace voduzavavedur;
using kavoro::DVect;

using mpitest::WorldDomain;

// A borehole pumping 0.09 m3/s into clusters at x = 2, 4, ... of m's lattice, one node each,
// in a container that sums over the processes.  One facade per process belongs to another test
// of this program: the decomposition is switched on directly.
FluidBorehole* boreholeWithClusters(FluidBHContainer& container, fluidtest::FluidModel& m, int count,
                                    std::vector<Clust*>& clusters) {
    container.attachNetwork(m.net.get(), false);
    container.setMpiOn(true);
    FluidBorehole* borehole = container.addBorehole(0.1);
    FluidBHNode* previous = borehole->addBoreholeNode(false, {}, false, {}, 0.0, 0.09, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        const DVect at(2.0 * (i + 1), 0, 0);
        clusters.push_back(m.lattice->addCluster(nullptr, at, 0.5, {}, 0, false, 0, 0.0, 0.0, 0.0, 0, 0, {}, {},
                                                 QStringLiteral("A")));
        FluidBHNode* node = borehole->addBoreholeNode(false, at, false, QStringLiteral("A"), 0.0, 0.0, nullptr,
                                                      clusters.back());
        borehole->createSegment(previous, node);
        previous = node;
    }
    return borehole;
}

// A fluid model and a wellbore container on every process of the world, which the tests give
// clusters with boreholeWithClusters; the container goes before the model it is attached to.
class WellboreFlowWorld : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GE(size, 2); }

    fluidtest::FluidModel m;
    WorldDomain world;
    const int rank = world.rank();
    const int size = world.size();
    FluidBHContainer container{0.0, WellboreFluid{}};
    std::vector<Clust*> clusters;
};

TEST_F(WellboreFlowWorld, ClusterSumsAndPressuresAreGlobal) {
    // Three clusters along x on every process.  Cluster 1: two owned joints on every process
    // (volume and pressure growing with the rank) and a ghost copy that must not count;
    // cluster 2: one joint on ranks 0 and 1 only; cluster 3: none.
    FluidBorehole* borehole = boreholeWithClusters(container, m, 3, clusters);
    for (FluidBHSegment* s = borehole->firstSegment(); s != nullptr; s = s->next) s->resistance = 0.0;
    auto addTo = [&](int c, double volume, double pressure, bool ghost) {
        FJoint* j = m.addJoint(DVect(2.0 * (c + 1), 0.3 * m.net->fjoints().size() - 3.0, 0), 1e-3);
        j->volume = volume;
        j->pressure = pressure;
        j->ghost = ghost;
        j->cluster = clusters[c];
        clusters[c]->addFJointInside(j);
        return j;
    };
    addTo(0, rank + 1.0, (rank + 1) * 1e6, false);
    addTo(0, rank + 1.0, (rank + 1) * 1e6, false);
    addTo(0, 100.0, 1e9, true);
    if (rank < 2) addTo(1, rank + 1.0, 5e6, false);
    clusters[0]->globalFJointCount() = 2 * size;
    clusters[1]->globalFJointCount() = 2;
    clusters[2]->globalFJointCount() = 0;

    ClusterVolumeSums sums;
    sums.setMpiOn(true);
    sums.update(*m.net, *m.lattice, 0.0, false);
    EXPECT_EQ(clusters[0]->volume, 2.0 * size * (size + 1) / 2.0);
    EXPECT_EQ(clusters[1]->volume, 1.0 + 2.0);
    EXPECT_EQ(clusters[2]->volume, 0.0);

    // Mean over all processes' owned joints: sum 2 (r + 1) 1e6 over 2 size joints.
    container.initializeFlow(0.0);
    container.runFluidSubStep(0.0, 0.0, 1.0);
    const double mean1 = (size + 1) / 2.0 * 1e6;
    EXPECT_EQ(borehole->head()->next->pressure, mean1);
    EXPECT_EQ(clusters[0]->pressure, mean1);
    EXPECT_EQ(clusters[1]->pressure, 5e6);
    EXPECT_EQ(clusters[2]->pressure, 0.0) << "no joints anywhere: pressure 0";
    // Every process computed the same outflows.
    double outflows[3];
    int i = 0;
    for (FluidBHNode* n = borehole->head()->next; n != nullptr; n = n->next) outflows[i++] = n->outflow;
    double lowest[3];
    double highest[3];
    MPI_Allreduce(outflows, lowest, 3, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
    MPI_Allreduce(outflows, highest, 3, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(lowest[k], highest[k]) << k;
    EXPECT_NEAR(outflows[0] + outflows[1] + outflows[2], 0.09, 1e-15);
    EXPECT_GT(outflows[2], outflows[0]) << "the cluster at 0 Pa takes more than the one at the mean";
}

// Each process holds a joint of volume and pressure r + 1 (r its rank) and one of 11 x 2^-54 in
// the one cluster.  A process's share, rounded to a double, loses part of the small term, and
// on 2 and 4 processes the rounded shares add up to another double than the total one process
// makes of all the terms; the cluster's volume and mean pressure must be those of the total.
TEST_F(WellboreFlowWorld, ClusterSumsAreThoseOfOneProcessHoldingEveryJoint) {
    FluidBorehole* borehole = boreholeWithClusters(container, m, 1, clusters);
    Clust* cluster = clusters.front();
    const DVect at(2.0, 0.0, 0.0);
    const double small = 11.0 * 0x1p-54;
    int k = 0;
    for (const double value : {rank + 1.0, small}) {
        FJoint* j = m.addJoint(at + DVect(0.0, 0.1 * k++, 0.0), 1e-3);
        j->volume = value;
        j->pressure = value;
        j->cluster = cluster;
        cluster->addFJointInside(j);
    }
    cluster->globalFJointCount() = 2 * size;
    // The total worked out with a wider mantissa, which holds it exactly: size (size + 1) / 2
    // takes at most 6 bits, the small terms reach down 54 bits below 1.
    const long double total = static_cast<long double>(size) * (size + 1) / 2 + static_cast<long double>(size) * small;
    const double exact = static_cast<double>(total);
    double rounded = 0.0;  // the shares of the processes rounded one by one, then added in rank order
    for (int r = 0; r < size; ++r) rounded += (r + 1.0) + small;
    if (size == 2 || size == 4) {
        ASSERT_NE(rounded, exact) << "the figures show the rounding of the shares";
    }

    ClusterVolumeSums sums;
    sums.setMpiOn(true);
    sums.update(*m.net, *m.lattice, 0.0, false);
    EXPECT_EQ(cluster->volume, exact);

    container.initializeFlow(0.0);
    container.runFluidSubStep(0.0, 0.0, 1.0);
    EXPECT_EQ(cluster->pressure, exact / (2 * size));
    EXPECT_EQ(borehole->head()->next->pressure, exact / (2 * size));
}
