// Shrinking a whole sub-lattice grid to one rank's box, in one process: rank 0 of a 2 x 1 x 1
// layout is simulated by a decomposition built for it.  The kept nodes are numbered own first,
// then the outer ends of the springs across the box face, then the nodes within the margin;
// springs, the connectivity graph and both id maps follow, and what cannot be shrunk is refused
// before anything changes.

#include "debugcapture.h"
#include "lattice/node.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sublatticeshrink_test {

using didodave::MPIDomainSimple;
using kavoro::DVect;
using voduzavavedur::GridSB;
using voduzavavedur::ISpring;
using voduzavavedur::NodeSB;
using voduzavavedur::SBConnection;
using voduzavavedur::SpringSB;

// Rank 0 owns -2 <= x < -1 of the box (-2, -0.5, -1) .. (0, 0.5, 0).
constexpr double kX[] = {-1.9, -0.5, -1.2, -0.9, -0.8, -1.05, -0.95};
constexpr double kMargin = 0.15;  // reaches nodes 3 (0.1 past the face) and 6 (0.05), not 4 (0.2)

qint64 key(int zone, int position) {
    return static_cast<qint64>((static_cast<quint64>(position) << 32) | static_cast<quint32>(zone));
}

// The grid of rank 0 before its shrink, with its id maps.
struct HandGrid {
    HandGrid() {
        const kavoro::DebugCapture quiet;
        domain = std::make_unique<MPIDomainSimple>(didodave::ProcessPlace{0, 2}, 2, 1, 1, 2.0, 1.0, 1.0);
        grid.buildZones(DVect(-2.0, -0.5, -1.0), 1.0, 1.0, 1.0, 2, 1, 1);
        for (double x : kX) {
            auto* node = new NodeSB;
            node->writablePosition() = DVect(x, 0.0, -0.5);
            grid.addNode(node);
        }
        for (int i = 0; i < static_cast<int>(std::size(kX)); ++i) domain->setNodeSBGlobalID(i, 10 + i);
        // Zone 0: own 0-2, boundary 2-4, 1-3 of the other rank; zone 1: 4-3 of the other rank,
        // boundary 3-5.
        const std::vector<std::vector<std::pair<int, int>>> springs = {{{0, 2}, {2, 4}, {1, 3}}, {{4, 3}, {3, 5}}};
        qint64 id = 100;
        for (int z = 0; z < 2; ++z) {
            for (const auto& [a, b] : springs[static_cast<std::size_t>(z)]) {
                auto* s = new SpringSB;
                s->setEnd1(a);
                s->setEnd2(b);
                grid.zones()[static_cast<std::size_t>(z)]->getSprings().push_back(s);
                domain->setSpringSBGlobalID(key(z, static_cast<int>(grid.zones()[z]->getSprings().size()) - 1), id++);
            }
        }
        const std::vector<std::vector<int>> rows = {{2, 1}, {3}, {0, 4}, {1, 5, 6}, {2}, {3}, {3}};
        grid.connections().resize(static_cast<qsizetype>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int n : rows[r])
                grid.connections()[static_cast<qsizetype>(r)].connections.append(
                    SBConnection{n, 0.01 * (n + 1), DVect(0.1 * n, 0.0, 0.0), false});
        grid.connections()[3].flag = true;
    }

    // Shrinks the grid to rank 0's box with the sub-lattice margin given.
    void shrink(double margin) {
        const kavoro::DebugCapture quiet;
        domain->shrinkSubLattice(grid, margin);
    }

    std::pair<qint64, qint64> endsOf(int zone, int position) const {
        const std::vector<ISpring*>& springs = grid.zones()[static_cast<std::size_t>(zone)]->getSprings();
        const auto* s = static_cast<const SpringSB*>(springs[static_cast<std::size_t>(position)]);
        return {s->end1(), s->end2()};
    }
    std::vector<qint64> neighbours(qsizetype row) const {
        std::vector<qint64> list;
        for (const SBConnection& c : grid.connections()[row].connections) list.push_back(c.neighbour);
        return list;
    }

    std::unique_ptr<MPIDomainSimple> domain;
    GridSB grid;
};

TEST(SubLatticeShrink, KeepsOwnThenOuterEndsThenMarginNodesAndRenumbersEverything) {
    HandGrid hand;
    MPIDomainSimple* domain = hand.domain.get();
    GridSB& grid = hand.grid;
    hand.shrink(kMargin);
    // Old to new: own 0, 2, 5 -> 0, 1, 2; outer ends 4 (zone 0) and 3 (zone 1) -> 3, 4; the
    // margin node 6 -> 5; node 1, of a spring of the other rank only, goes.
    const std::vector<double> x = {-1.9, -1.2, -1.05, -0.8, -0.9, -0.95};
    ASSERT_EQ(grid.nodes().size(), static_cast<qsizetype>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(grid.nodes()[static_cast<qsizetype>(i)]->position().x(), x[i]) << i;
        EXPECT_EQ(domain->getNodeSBGlobalID(static_cast<qint64>(i)), std::vector<qint64>({10, 12, 15, 14, 13, 16})[i]);
    }
    EXPECT_EQ(domain->getNodeSBLocalID(11), -1);
    EXPECT_EQ(domain->getOwnNodeSBCount(), 3);
    EXPECT_EQ(domain->getLocalNodeSBCount(), 5) << "own nodes and outer ends; margin nodes are not counted";

    // Own springs first, then boundary springs; each numbered by its place in its zone.
    ASSERT_EQ(grid.zones()[0]->getSprings().size(), 2u);
    ASSERT_EQ(grid.zones()[1]->getSprings().size(), 1u);
    EXPECT_EQ(hand.endsOf(0, 0), std::make_pair(qint64(0), qint64(1)));
    EXPECT_EQ(hand.endsOf(0, 1), std::make_pair(qint64(1), qint64(3)));
    EXPECT_EQ(hand.endsOf(1, 0), std::make_pair(qint64(4), qint64(2)));
    for (int z = 0; z < 2; ++z)
        for (std::size_t j = 0; j < grid.zones()[z]->getSprings().size(); ++j)
            EXPECT_EQ(static_cast<const SpringSB*>(grid.zones()[z]->getSprings()[j])->id(), static_cast<qint64>(j));
    EXPECT_EQ(domain->getSpringSBGlobalID(key(0, 0)), 100);
    EXPECT_EQ(domain->getSpringSBGlobalID(key(0, 1)), 101);
    EXPECT_EQ(domain->getSpringSBGlobalID(key(1, 0)), 104);
    EXPECT_EQ(domain->springSBGlobalIds().size(), 3);
    EXPECT_EQ(domain->getSpringSBLocalID(102), qMakePair(-1, -1));
    EXPECT_EQ(domain->getLocalSpringSBCount(), 3);
    EXPECT_EQ(domain->getRealSpringSBCount(), 2) << "one own spring and half of two boundary springs";

    // One row per kept node; entries towards node 1 are dropped, the rest renumbered with the
    // area and point they had.
    ASSERT_EQ(grid.connections().size(), 6);
    EXPECT_EQ(hand.neighbours(0), (std::vector<qint64>{1}));
    EXPECT_EQ(hand.neighbours(1), (std::vector<qint64>{0, 3}));
    EXPECT_EQ(hand.neighbours(2), (std::vector<qint64>{4}));
    EXPECT_EQ(hand.neighbours(3), (std::vector<qint64>{1}));
    EXPECT_EQ(hand.neighbours(4), (std::vector<qint64>{2, 5}));
    EXPECT_EQ(hand.neighbours(5), (std::vector<qint64>{4}));
    EXPECT_DOUBLE_EQ(grid.connections()[4].connections[1].area, 0.07) << "old entry towards node 6";
    EXPECT_DOUBLE_EQ(grid.connections()[4].connections[1].point.x(), 0.6);
    EXPECT_TRUE(grid.connections()[4].flag) << "old row 3's flag";
    EXPECT_FALSE(grid.connections()[0].flag);
    EXPECT_TRUE(domain->printNodeSBConnectivityCheck(grid));
}

// A node belongs to the rank whose box held it at the shrink, also once it has moved across
// the box face: the springs and ghosts of both ranks were chosen by that, and a rank taking
// over a node would take it without them.
TEST(SubLatticeShrink, NodesStayWithTheRankThatHeldThemAtTheShrink) {
    HandGrid hand;
    MPIDomainSimple* domain = hand.domain.get();
    GridSB& grid = hand.grid;
    hand.shrink(kMargin);
    // New 2 (x = -1.05) is own, new 3 (x = -0.8) the other rank's; both move across x = -1.
    auto* own = static_cast<NodeSB*>(grid.nodes()[2]);
    auto* ghost = static_cast<NodeSB*>(grid.nodes()[3]);
    EXPECT_EQ(own->homeRank(), 0);
    EXPECT_EQ(ghost->homeRank(), 1);
    own->writablePosition() = DVect(-0.98, 0.0, -0.5);
    ghost->writablePosition() = DVect(-1.02, 0.0, -0.5);
    voduzavavedur::RankList ranks;
    EXPECT_EQ(domain->isIn(own, &ranks, nullptr), 1);
    EXPECT_EQ(domain->isIn(ghost, &ranks, nullptr), 0);
    EXPECT_EQ(std::vector<int>(ranks.begin(), ranks.end()), std::vector<int>{1});
    // Zone 0's spring 1-3 and zone 1's spring 4-2 still cross to the other rank.
    for (const auto& [zone, position] : {std::pair{0, 1}, std::pair{1, 0}}) {
        const auto* spring = static_cast<const SpringSB*>(grid.zones()[zone]->getSprings()[position]);
        EXPECT_EQ(domain->isIn(*spring, grid.nodes(), &ranks, nullptr), 2) << "zone " << zone;
        EXPECT_EQ(std::vector<int>(ranks.begin(), ranks.end()), std::vector<int>{1});
    }
    // A node of a grid that was never cut belongs to the rank of its position.
    NodeSB loose;
    loose.writablePosition() = DVect(-0.98, 0.0, -0.5);
    EXPECT_EQ(domain->isIn(&loose, &ranks, nullptr), 0);
}

TEST(SubLatticeShrink, WithoutMarginOnlyTheOuterEndsJoinTheOwnNodes) {
    HandGrid hand;
    MPIDomainSimple* domain = hand.domain.get();
    GridSB& grid = hand.grid;
    hand.shrink(0.0);
    EXPECT_EQ(grid.nodes().size(), 5) << "node 6 lies within no spring of this rank";
    EXPECT_EQ(domain->getNodeSBLocalID(16), -1);
}

TEST(SubLatticeShrink, WhatCannotBeShrunkIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* what;
        std::function<void(GridSB&)> damage;
        bool outOfRange;
    };
    const Case cases[] = {
        {"spring end past the node list",
         [](GridSB& g) { static_cast<SpringSB*>(g.zones()[1]->getSprings()[1])->setEnd2(7); }, true},
        {"one connection list too few", [](GridSB& g) { g.connections().removeLast(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandGrid hand;
        MPIDomainSimple* domain = hand.domain.get();
        GridSB& grid = hand.grid;
        c.damage(grid);
        const qsizetype lists = grid.connections().size();
        const kavoro::DebugCapture quiet;
        if (c.outOfRange)
            EXPECT_THROW(domain->shrinkSubLattice(grid, kMargin), std::out_of_range);
        else
            EXPECT_THROW(domain->shrinkSubLattice(grid, kMargin), kavoro::Exception);
        EXPECT_EQ(grid.nodes().size(), static_cast<qsizetype>(std::size(kX)));
        EXPECT_EQ(grid.zones()[0]->getSprings().size(), 3u);
        EXPECT_EQ(grid.zones()[1]->getSprings().size(), 2u);
        EXPECT_EQ(grid.connections().size(), lists);
        EXPECT_EQ(domain->getSpringSBGlobalID(key(0, 2)), 102);
        EXPECT_EQ(domain->getNodeSBGlobalID(1), 11);
    }
}

}  // namespace sublatticeshrink_test
