// The cluster area fold over the processes: every process ends with the same areas, grown by
// the increments of all processes; and the clusters' volume changes of a mechanical step, summed
// exactly over the processes.

#include "facade/latticeinterface.h"
#include "mpi/clusterareas.h"
#include "pelmar005_64/accumulator.h"
#include "slabdomain.h"
#include "wellbore/clust.h"
#include "worldfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <memory>
#include <string>
#include <vector>

namespace clusterareas_mpi_test {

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

TEST(ClusterVolumeChangeSum, EveryProcessGetsTheExactSumOfAllProcesses) {
    // Process r holds, for cluster j, the terms 0.1 (r + 1) (j + 1) and 1e-17 (r + 1): summed
    // as doubles in another order the small terms would be lost against the large ones, so the
    // totals must be the exact sums of all terms, the same on every process.  One set of
    // exchange words serves every call, as the lattice keeps it: a call with fewer clusters
    // after one with more must not pick up the words the longer call left behind.
    int rank = 0, size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    const auto terms = [](int r, int j) { return std::vector<double>{0.1 * (r + 1) * (j + 1), 1e-17 * (r + 1)}; };
    const auto ownSums = [&](int clusters, int scale) {
        std::vector<kavoro::Accumulator> sums(static_cast<std::size_t>(clusters));
        for (int j = 0; j < clusters; ++j) {
            sums[static_cast<std::size_t>(j)].seed(1e6);
            for (const double t : terms(rank, j * scale)) sums[static_cast<std::size_t>(j)].accumulate(t);
        }
        return sums;
    };
    didodave::ClusterSumBuffers buffers;
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
    std::vector<kavoro::Accumulator> sums = ownSums(3, 1);
    std::vector<kavoro::Accumulator> alone = sums;
    EXPECT_FALSE(didodave::sumClusterVolumeChanges(alone, buffers)) << "without a decomposition nothing is summed";
    EXPECT_TRUE(alone == sums);

    facade.setMPIDomain(mpitest::slabDomain(size).release());
    ASSERT_TRUE(facade.mpiOn());
    struct Call {
        int clusters;
        int scale;  // cluster j holds the terms of cluster j * scale
    };
    for (const Call call : {Call{3, 1}, Call{2, 3}, Call{3, 2}}) {
        SCOPED_TRACE(std::to_string(call.clusters) + " clusters");
        sums = ownSums(call.clusters, call.scale);
        EXPECT_TRUE(didodave::sumClusterVolumeChanges(sums, buffers));
        for (int j = 0; j < call.clusters; ++j) {
            kavoro::Accumulator expected;
            expected.seed(1e6);
            for (int r = size - 1; r >= 0; --r)
                for (const double t : terms(r, j * call.scale)) expected.accumulate(t);
            EXPECT_TRUE(sums[static_cast<std::size_t>(j)] == expected) << "cluster " << j;
            EXPECT_GT(sums[static_cast<std::size_t>(j)].toDouble(), 0.1 * (j * call.scale + 1));
        }
    }
    std::vector<kavoro::Accumulator> none;
    EXPECT_TRUE(didodave::sumClusterVolumeChanges(none, buffers));
    facade.deleteMpi();
}

}  // namespace clusterareas_mpi_test
