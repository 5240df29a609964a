// The clusters' fracture-area tallies over several processes: each process counts only the
// springs it owns, so that the tallies of all processes together count every crack once.

#include "../fluidtesting.h"

#include "facade/latticeinterface.h"
#include "slabdomain.h"
#include "wellbore/clust.h"
#include "worldfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <numbers>
#include <optional>
#include <vector>

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::ICluster;
using voduzavavedur::SpringML;
namespace springflags = voduzavavedur::springflags;

TEST(FractureAreaTalliesMpi, EachProcessCountsTheSpringsItOwns) {
    int size = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
    facade.setMPIDomain(mpitest::slabDomain(size).release());
    ASSERT_TRUE(facade.mpiOn());
    const int rank = facade.MPIDomain()->getRank();

    double local = 0.0;
    std::vector<bool> marked;
    {
        std::optional<fluidtest::FluidModel> m;
        m.emplace();
        Clust* cluster = m->lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0,
                                                Clust::CasedCluster, 0, DVect(), DVect(), QString());
        m->lattice->setFluidNetwork(m->net.get());
        // Every process holds the same broken springs, one in the middle of each process's box.
        std::vector<SpringML*> springs;
        for (int r = 0; r < size; ++r) {
            FJoint* j = m->addJoint(DVect(-size + r + 0.5, 0.0, -0.5), 1e-4);
            j->cluster = cluster;
            j->spring->setBroken(true);
            springs.push_back(j->spring);
        }
        m->lattice->initFractureAreaTallies(0, false, true);
        local = m->lattice->microcrackAreaHistoryA().value(static_cast<ICluster*>(cluster)).value(0);
        for (SpringML* s : springs) marked.push_back(s->hasFlag(springflags::kTensionAreaTallied));
        m->lattice->setFluidNetwork(nullptr);
        m.reset();
    }
    facade.deleteMpi();

    const double quarterDisc = 0.25 * std::numbers::pi * 0.0625;  // resolution 0.5 m
    EXPECT_DOUBLE_EQ(local, quarterDisc);
    for (int r = 0; r < size; ++r) EXPECT_EQ(marked[static_cast<std::size_t>(r)], r == rank) << r;
    double total = 0.0;
    ASSERT_EQ(MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_DOUBLE_EQ(total, size * quarterDisc);
}
