// Carrying node state to a rebuilt lattice: the closest-neighbour list by octant and the
// displacement interpolation that reads it.

#include "driver/global.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace neighbourtransfer_test {

using kavoro::DVect;
using voduzavavedur::ClosestNeighborList;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::NeighboringNode;
using voduzavavedur::Node;

constexpr double kNone = std::numeric_limits<double>::max();

Node* addNode(Lattice& lattice, const DVect& at) {
    auto* node = new Node;
    node->writablePosition() = at;
    lattice.getNodes().append(node);
    return node;
}

// The driver's lattice holds the new nodes; old is a second lattice with a bucket over
// [-10, 30]^3 in 1 m cells.
struct TwoLattices {
    Global g{nullptr};
    Lattice* fresh = nullptr;
    Lattice old{nullptr};

    TwoLattices() {
        g.setResolution(1.0);
        fresh = g.createLattice();
        old.nodeBucket().setUp(1.0, DVect(-10.0), DVect(30.0));
    }
    void addOld(const DVect& at) {
        addNode(old, at);
        old.nodeBucket().addItem(static_cast<std::int32_t>(old.getNodes().size() - 1), at);
    }
};

TEST(ClosestNeighbourList, KeepsTheNearestOldNodeOfEachOctantSortedByDistance) {
    TwoLattices t;
    addNode(*t.fresh, DVect(0.0));
    addNode(*t.fresh, DVect(20.0));  // no old node anywhere near
    t.addOld(DVect(0.0, 0.0, 0.0));      // 0: same position, octant 0
    t.addOld(DVect(0.0, 0.0, 0.5));      // 1: straight above, octant 4
    t.addOld(DVect(0.3, -0.2, -0.1));    // 2: octant 1, |d| = sqrt(0.14)
    t.addOld(DVect(0.6, -0.1, 0.0));     // 3: octant 1 too, farther: loses to 2
    t.addOld(DVect(-0.5, 0.5, 0.7));     // 4: octant 7, |d| = sqrt(0.99)
    t.addOld(DVect(3.0, 3.0, 3.0));      // 5: beyond the cells the search touches

    ClosestNeighborList list;
    t.g.createClosetNeighborList(list, &t.old);
    ASSERT_EQ(list.size(), 2u);
    const std::vector<std::pair<std::int64_t, double>> expected = {
        {0, 0.0}, {2, std::sqrt(0.14)}, {1, 0.5}, {4, std::sqrt(0.99)}, {-1, kNone}, {-1, kNone}, {-1, kNone},
        {-1, kNone}};
    ASSERT_EQ(list[0].size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(list[0][k].getNode(), expected[k].first) << k;
        EXPECT_NEAR(list[0][k].getDistance(), expected[k].second, 1e-15) << k;
    }
    ASSERT_EQ(list[1].size(), 8u);
    for (const NeighboringNode& e : list[1]) {
        EXPECT_EQ(e.getNode(), -1);
        EXPECT_EQ(e.getDistance(), kNone);
    }
}

// The new lattice's single node at the origin, the old lattice's nodes with the given total
// displacements along x, each listed at the given distance.
struct Interpolation {
    Global g{nullptr};
    Lattice old{nullptr};
    Node* target = nullptr;
    ClosestNeighborList list;

    Interpolation(const std::vector<double>& displacements, const std::vector<double>& distances) {
        target = addNode(*g.createLattice(), DVect(0.0));
        target->totalDisplacement() = DVect(-7.0, 0.0, 0.0);
        list.resize(1);
        for (std::size_t k = 0; k < displacements.size(); ++k) {
            Node* o = addNode(old, DVect(static_cast<double>(k), 1.0, 0.0));
            o->totalDisplacement() = DVect(displacements[k], 0.0, 0.0);
            list[0].emplace_back(static_cast<std::int64_t>(k), distances[k]);
        }
        while (list[0].size() < 8) list[0].emplace_back();
    }
    double run() {
        g.interpolateDisplacements(old, list);
        return target->totalDisplacement().x();
    }
};

TEST(DisplacementInterpolation, InverseDistanceMeanWithoutOutliers) {
    const std::vector<double> ones(8, 1.0);
    struct Case {
        const char* name;
        std::vector<double> displacements, distances;
        double expected;
    };
    const Case cases[] = {
        // Mean 0.125875 m: the 1 m node is 7.94 times that and is dropped.
        {"outlier dropped", {0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 1.0}, ones, 0.001},
        // Mean 0.075625 m, largest ratio 2.64: all count, equal weights give the mean.
        {"no outlier", {0.2, 0.2, 0.2, 0.001, 0.001, 0.001, 0.001, 0.001}, ones, 0.075625},
        // Weights 1/0.5 and 1/2: (2 x 0.01 + 0.5 x 0.02) / 2.5.
        {"inverse distance", {0.01, 0.02}, {0.5, 2.0}, 0.012},
        // A coinciding node weighs 10000 against 1 / 1 m.
        {"coinciding node", {0.03, 0.04}, {0.0, 1.0}, (10000.0 * 0.03 + 0.04) / 10001.0},
        {"no entry keeps its own", {}, {}, -7.0},
    };
    for (const Case& c : cases) {
        Interpolation t(c.displacements, c.distances);
        EXPECT_NEAR(t.run(), c.expected, 1e-15) << c.name;
    }
}

TEST(DisplacementInterpolation, FrozenNodesAndMissingNodesDoNotCount) {
    Interpolation t({0.01, 5.0}, {1.0, 1.0});
    t.old.getNodes()[1]->setRotationLocked(true);
    t.list[0].emplace(t.list[0].begin(), 99, 1.0);  // no such old node
    t.list[0].resize(8);
    EXPECT_NEAR(t.run(), 0.01, 1e-15);
}

TEST(ClosestNeighbourList, RefusesWithoutALattice) {
    Global g(nullptr);
    Lattice old(nullptr);
    ClosestNeighborList list;
    EXPECT_THROW(g.createClosetNeighborList(list, &old), kavoro::Exception);
}

}  // namespace neighbourtransfer_test
