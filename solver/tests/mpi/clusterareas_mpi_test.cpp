// The cluster area fold over the processes: every process ends with the same areas, grown by
// the increments of all processes.

#include "facade/latticeinterface.h"
#include "mpi/clusterareas.h"
#include "slabdomain.h"
#include "wellbore/clust.h"
#include "worldfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<voduzavavedur::Clust> makeCluster(int id) {
    const int perforations = 6;
    const double diameter = 0.01, discharge = 0.8, factor = 1.0;
    return std::make_unique<voduzavavedur::Clust>(nullptr, kavoro::DVect(-1.0, 0.0, -1.0), 0.5,
                                                  QVector<QPair<double, double>>(), 0, id, false, perforations,
                                                  diameter, discharge, factor, 0, 0, kavoro::DVect(),
                                                  kavoro::DVect(), QStringLiteral("stage"));
}

TEST(ClusterAreaFold, EveryProcessGetsTheSumOfAllIncrements) {
    int rank = 0, size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    std::vector<std::unique_ptr<voduzavavedur::Clust>> clusters;
    clusters.push_back(makeCluster(1));
    clusters.push_back(makeCluster(2));
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        clusters[i]->area = 10.0 * double(i + 1);
        clusters[i]->areaIncrement = 0.25 * double(rank + 1) * double(i + 1);
    }
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
    // Without a decomposition nothing is folded.
    EXPECT_FALSE(didodave::exchangeClusterAreas(clusters));
    EXPECT_EQ(clusters[0]->area, 10.0);

    facade.setMPIDomain(mpitest::slabDomain(size).release());
    ASSERT_TRUE(facade.mpiOn());
    EXPECT_TRUE(didodave::exchangeClusterAreas(clusters));
    // 0.25 (1 + 2 + ... + size) for the first cluster, twice that for the second.
    const double ranksSum = 0.25 * size * (size + 1) / 2.0;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        EXPECT_EQ(clusters[i]->oldArea, 10.0 * double(i + 1));
        EXPECT_EQ(clusters[i]->area, 10.0 * double(i + 1) + ranksSum * double(i + 1));
        EXPECT_EQ(clusters[i]->areaIncrement, 0.0);
    }
    // No clusters: no reduction, but the fold still counts as done.
    EXPECT_TRUE(didodave::exchangeClusterAreas({}));
    facade.deleteMpi();
}

} // namespace
