// The tallies that each process of a decomposition keeps its share of, summed over the
// processes before a sample and a save: every process ends with the exact sum of every
// process's terms, the one process holding them all makes, whatever the shares; a layer met
// by one process only, a series one process does not keep and a platen held by one process
// only count as one process counts them.

#include "../fluidtesting.h"

#include "facade/latticeinterface.h"
#include "lattice/exacttotal.h"
#include "lattice/latticeblockmpi.h"
#include "lattice/nodemotion.h"
#include "pelmar005_64/accumulator.h"
#include "slabdomain.h"
#include "wellbore/clust.h"
#include "worldfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <optional>
#include <vector>

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::SummedTallies;

namespace {

// Terms of which no two sums in double come out alike in every order.
double term(int rank, int k) { return 0.1 * (rank + 1) + 1e-3 * k + 1.0 / (7.0 + 3.0 * rank + k); }

// The exact sum of terms, rounded once: what one process holding every term keeps.
double exactly(const std::vector<double>& terms) {
    kavoro::Accumulator sum;
    for (double t : terms) sum.accumulate(t);
    return sum.toDouble();
}

} // namespace

TEST(WholeTalliesMpi, EveryProcessHoldsTheExactSumsOfEveryProcesssShares) {
    int size = 0, rank = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
    facade.setMPIDomain(mpitest::slabDomain(size).release());
    ASSERT_TRUE(facade.mpiOn());

    std::optional<SummedTallies> whole;
    QVector<double> firstArea, secondArea;  // the summed fracture areas of the two clusters
    {
        fluidtest::FluidModel m;
        voduzavavedur::Lattice& lattice = *m.lattice;
        Clust* first = lattice.addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0, Clust::CasedCluster, 0,
                                          DVect(), DVect(), QString());
        Clust* second = lattice.addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0, Clust::CasedCluster,
                                           0, DVect(), DVect(), QString());
        // Rank r has met r + 1 layers of tension area, the first three terms of its own.
        QVector<double> tension;
        for (int layer = 0; layer <= rank; ++layer) tension.append(term(rank, layer));
        lattice.stimulatedAreas()[0] = tension;
        // The first cluster's fracture area of broken springs on every rank, the second's on
        // rank 0 alone.
        lattice.microcrackAreaHistoryA().insert(first, {term(rank, 5)});
        if (rank == 0) lattice.microcrackAreaHistoryA().insert(second, {term(rank, 6)});
        // Leak-off, the flow pass's pressure drop of the first cluster and the reaction of the
        // fixed nodes, each made of the terms of a process, exactly: 1 and 2^-60 on rank 0,
        // 2^-53 on rank 1.  The shares in doubles are 1, 2^-53 and 0, which add up to 1 in any
        // order (1 + 2^-53 rounds to 1, the even one); every term together makes 1 + 2^-52.
        std::vector<double> terms;
        if (rank == 0) terms = {1.0, std::ldexp(1.0, -60)};
        if (rank == 1) terms = {std::ldexp(1.0, -53)};
        first->totalCarterLeakoffSum.sum.seed(Clust::kCarterLeakoffLimit);
        first->pressureDropSum.seed(1e12);
        voduzavavedur::SourcePlane& platen = lattice.calibrationPlaten();
        for (double t : terms) {
            voduzavavedur::addExactly(first->totalCarterLeakoff, first->totalCarterLeakoffSum, t);
            first->pressureDropSum.accumulate(t);
            platen.reaction.accumulate(t);
        }
        first->pressureDrop = first->pressureDropSum.toDouble();
        first->pressureDropFromPipes = true;
        // The second cluster's pressure drop set by the stage logic, the same everywhere.
        second->pressureDrop = 5.0;
        m.global->values().shearedVolume = term(rank, 9);
        // The platen's nodes on the last rank alone.
        if (rank == size - 1) platen.nodeCount = 1;
        whole = lattice.sumTalliesOverProcesses();
        EXPECT_TRUE(whole->historyA.contains(first));
        EXPECT_TRUE(whole->historyA.contains(second)) << "kept where any process keeps it";
        EXPECT_FALSE(whole->historyB.contains(first));
        firstArea = whole->historyA.value(first);
        secondArea = whole->historyA.value(second);
        ASSERT_EQ(whole->carterLeakOff.size(), 2u);
        ASSERT_EQ(whole->pressureDrop.size(), 2u);
        EXPECT_FALSE(whole->pressureDrop[1].has_value()) << "the stage logic's drop holds for the whole model";
    }
    facade.deleteMpi();

    std::vector<std::vector<double>> layers(static_cast<std::size_t>(size));
    std::vector<double> areaFirst, sheared;
    for (int r = 0; r < size; ++r) {
        for (int layer = 0; layer < size; ++layer)
            if (layer <= r) layers[static_cast<std::size_t>(layer)].push_back(term(r, layer));
        areaFirst.push_back(term(r, 5));
        sheared.push_back(term(r, 9));
    }
    ASSERT_EQ(whole->stimulatedAreas[0].size(), size) << "the layers any process met";
    for (int layer = 0; layer < size; ++layer)
        EXPECT_EQ(whole->stimulatedAreas[0][layer], exactly(layers[static_cast<std::size_t>(layer)])) << layer;
    EXPECT_TRUE(whole->stimulatedAreas[1].isEmpty());
    EXPECT_EQ(firstArea, QVector<double>{exactly(areaFirst)});
    EXPECT_EQ(secondArea, QVector<double>{term(0, 6)});
    const double everyTerm = 1.0 + std::ldexp(1.0, -52);
    EXPECT_EQ(whole->carterLeakOff[0], everyTerm);
    EXPECT_EQ(whole->carterLeakOff[1], 0.0);
    ASSERT_TRUE(whole->pressureDrop[0].has_value());
    EXPECT_EQ(*whole->pressureDrop[0], everyTerm);
    EXPECT_EQ(whole->shearedVolume, exactly(sheared));
    EXPECT_TRUE(whole->hasCalibrationLoad) << "the last rank holds the platen";
    EXPECT_EQ(whole->calibrationLoad, 0.5 * everyTerm);

    // Every process holds the same sums.
    const double mine[3] = {whole->stimulatedAreas[0].back(), whole->shearedVolume, whole->calibrationLoad};
    double least[3] = {0, 0, 0}, most[3] = {0, 0, 0};
    ASSERT_EQ(MPI_Allreduce(mine, least, 3, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD), MPI_SUCCESS);
    ASSERT_EQ(MPI_Allreduce(mine, most, 3, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD), MPI_SUCCESS);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(least[i], most[i]) << i;
}
