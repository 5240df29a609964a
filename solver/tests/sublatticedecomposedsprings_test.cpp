// Sub-lattice springs made from the connectivity graph while the model is decomposed, in one
// process: rank 0 of a 2 x 1 x 1 layout is simulated by a decomposition built for it.  A pair
// with an end in the rank's box gets a spring numbered by its place in the zone under the
// position id of its midpoint; a pair of another rank gets none, but is marked done.

#include "debugcapture.h"
#include "facadetesting.h"

#include "lattice/node.h"
#include "mpi/mpidomainsimple.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>

#include <memory>

namespace sublatticedecomposedsprings_test {

using didodave::MPIDomainSimple;
using kavoro::DVect;
using voduzavavedur::GridSB;
using voduzavavedur::NodeSB;
using voduzavavedur::SBConnection;
using voduzavavedur::SpringSB;
using voduzavavedur::ZoneSB;

TEST(SubLatticeDecomposedSprings, OnlyPairsWithAnEndInTheBoxGetSprings) {
    auto& facade = facadetest::facade();
    std::unique_ptr<MPIDomainSimple> domain;
    {
        const kavoro::DebugCapture quiet;
        // Rank 0 owns -2 <= x < -1 of the box (-2, -0.5, -1) .. (0, 0.5, 0).
        domain = std::make_unique<MPIDomainSimple>(didodave::ProcessPlace{0, 2}, 2, 1, 1, 2.0, 1.0, 1.0);
    }
    struct Restore {
        voduzavavedur::LatticeInterface& facade;
        voduzavavedur::IMPIDomain* previous;
        ~Restore() { facade.setMPIDomain(previous); }
    } restore{facade, facade.MPIDomain()};

    GridSB grid;
    grid.buildZones(DVect(-2.0, -0.5, -1.0), 2.0, 1.0, 1.0, 1, 1, 1);
    // Node 0 is this rank's, nodes 1 and 2 the other rank's; 0-1 and 1-2 are neighbours.
    for (double x : {-1.2, -0.8, -0.6}) {
        auto* node = new NodeSB;
        node->writablePosition() = DVect(x, 0.0, -0.5);
        grid.addNode(node);
    }
    grid.connections().resize(3);
    const auto link = [&](int a, int b) {
        grid.connections()[a].connections.append(SBConnection{b, 0.02, DVect(), false});
        grid.connections()[b].connections.append(SBConnection{a, 0.02, DVect(), false});
    };
    link(1, 2);
    link(0, 1);
    ZoneSB& zone = *grid.zones()[0];
    grid.setNextSpringId(7);

    facade.setMPIDomain(domain.get());
    ASSERT_TRUE(facade.mpiOn());
    grid.createNodeSprings(zone, 1, nullptr);

    // Pair 1-2 lies beyond the box: no spring, no identifier used, both records marked.
    ASSERT_EQ(zone.getSprings().size(), 1u);
    const auto& spring = *static_cast<const SpringSB*>(zone.getSprings()[0]);
    EXPECT_EQ(spring.end1(), 1);
    EXPECT_EQ(spring.end2(), 0);
    EXPECT_EQ(spring.id(), 0) << "its place in the zone";
    EXPECT_EQ(grid.nextSpringId(), 8u);
    EXPECT_EQ(domain->getSpringSBGlobalID(0), domain->generateGlobalIDBasedOnPos(DVect(-1.0, 0.0, -0.5)))
        << "key: zone 0, place 0";
    for (int n = 0; n < 3; ++n) {
        for (const SBConnection& c : grid.connections()[n].connections) EXPECT_TRUE(c.springCreated) << n;
        EXPECT_TRUE(grid.connections()[n].flag) << n;
    }

    // Nothing is made twice.
    grid.createNodeSprings(zone, 0, nullptr);
    grid.createNodeSprings(zone, 2, nullptr);
    EXPECT_EQ(zone.getSprings().size(), 1u);
    EXPECT_EQ(grid.nextSpringId(), 8u);
}

}  // namespace sublatticedecomposedsprings_test
