// The clusters' fracture-area tallies over several processes: each process counts only the
// springs whose first end node it owns, so that the tallies of all processes together count
// every crack once, a crack across a box face too; every process marks the cracks it holds.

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
        // Every process holds the same broken springs: one in the middle of each process's box
        // and one from the first box across its face into the second.  A process's own nodes
        // come first in its node array, as a shrink leaves them: those of the spring in its box
        // and, on process 0, the first end of the spring across the face.
        std::vector<SpringML*> springs;
        const auto crack = [&](SpringML* spring) {
            FJoint* j = m->net->addFJoint(spring, *m->lattice);
            j->cluster = cluster;
            spring->setBroken(true);
            springs.push_back(spring);
        };
        const auto inBox = [&](int r) { crack(m->addSpringAt(DVect(-size + r + 0.5, 0.0, -0.5))); };
        const double face = -size + 1.0;
        const auto acrossFace = [&] {
            const auto first = static_cast<std::int64_t>(m->lattice->getNodes().size());
            m->addNode(DVect(face - 0.1, 0.0, -0.5));
            m->addNode(DVect(face + 0.1, 0.0, -0.5));
            auto* spring = new SpringML;
            spring->setId(m->nextSpringId++);
            spring->setEnd1(first);
            spring->setEnd2(first + 1);
            m->lattice->getSprings().append(spring);
            crack(spring);
        };
        inBox(rank);
        if (rank == 0) acrossFace();
        facade.MPIDomain()->setOwnNodeCount(m->lattice->getNodes().size() - (rank == 0 ? 1 : 0));
        for (int r = 0; r < size; ++r)
            if (r != rank) inBox(r);
        if (rank != 0) acrossFace();
        m->lattice->initFractureAreaTallies(0, false, true);
        local = m->lattice->microcrackAreaHistoryA().value(static_cast<ICluster*>(cluster)).value(0);
        for (SpringML* s : springs) marked.push_back(s->hasFlag(springflags::kTensionAreaTallied));
        m->lattice->setFluidNetwork(nullptr);
        m.reset();
    }
    facade.deleteMpi();

    const double quarterDisc = 0.25 * std::numbers::pi * 0.0625;  // resolution 0.5 m
    EXPECT_DOUBLE_EQ(local, (rank == 0 ? 2 : 1) * quarterDisc);
    for (std::size_t i = 0; i < marked.size(); ++i) EXPECT_TRUE(marked[i]) << i;
    double total = 0.0;
    ASSERT_EQ(MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_DOUBLE_EQ(total, (size + 1) * quarterDisc);
}
