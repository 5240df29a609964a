// The spring cell space: filing springs by midpoint in the node bucket's grid, the box and
// sphere searches over it, and the cancellable build.

#include "facadetesting.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/latticecellspace.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace latticecellspace_test {

using kavoro::DVect;
using voduzavavedur::LatticeCellSpace;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::NodeBucket;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;
using voduzavavedur::SpringSet;

// Nodes and springs that the test owns, with a bucket over [0, 6]^3 of cells about 0.46 wide.
class CellSpace : public ::testing::Test {
protected:
    // The facade's cancel flag outlives a single test, so it is cleared both here and in TearDown;
    // a test that raises it and then stops early cannot cancel the builds of the next one.
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        bucket.setUp(0.01, DVect(0, 0, 0), DVect(6, 6, 6));
    }
    void TearDown() override {
        facadetest::facade().setCanceled(false);
        // Both arrays hold plain pointers, so the test frees the objects itself. The cell space
        // still refers to the springs at this point, so it must not be searched after this loop.
        for (SpringML* s : springs) delete s;
        for (std::int64_t i = 0; i < nodes.size(); ++i) delete nodes[i];
    }
    // Returns the node's position in the array, which is what a spring stores as its end.
    std::int64_t addNode(const DVect& p) {
        auto* node = new Node;
        node->writablePosition() = p;
        nodes.append(node);
        return nodes.size() - 1;
    }
    // The id is the list size before appending, so ids run 0, 1, 2, ... and match list positions.
    // The ends are not checked here, which lets a test file a spring with an invalid end.
    SpringML* addSpring(std::int64_t a, std::int64_t b) {
        auto* s = new SpringML;
        s->setId64(springs.size());
        s->setEnd1(a);
        s->setEnd2(b);
        springs.append(s);
        return s;
    }
    // A 7 x 7 x 7 grid of nodes 1 apart with a spring to each +x, +y and +z neighbour.
    void grid() {
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                for (int k = 0; k < 7; ++k) addNode(DVect(i, j, k));
        // Inverts the loop order above, in which k runs fastest: node (1, 2, 3) has index 3 + 7 *
        // (2 + 7 * 1) = 66. Changing the nesting of those loops would connect the wrong nodes.
        auto at = [](int i, int j, int k) { return std::int64_t(k + 7 * (j + 7 * i)); };
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                for (int k = 0; k < 7; ++k) {
                    // Linking only towards higher coordinates gives each neighbouring pair one
                    // spring: 6 x 7 x 7 = 294 per direction, 882 in all.
                    if (i < 6) addSpring(at(i, j, k), at(i + 1, j, k));
                    if (j < 6) addSpring(at(i, j, k), at(i, j + 1, k));
                    if (k < 6) addSpring(at(i, j, k), at(i, j, k + 1));
                }
    }
    NodeBucket bucket;
    NodeArray nodes;
    SpringList springs;
    LatticeCellSpace space;
};

TEST_F(CellSpace, SphereSearchMatchesEveryMidpointStrictlyInside) {
    grid();
    space.build(springs, bucket, nodes, 0.2, true);
    ASSERT_EQ(space.cellCount(), bucket.cellCount());
    struct Case {
        const char* name;
        DVect centre;
        double radius;
        int count;  // counted by hand; -1 where only the brute force counts
    };
    // Midpoints have one half-integer coordinate: the six nearest a node lie 0.5 from it.
    const Case cases[] = {
        {"small, inside", {3.1, 2.9, 3.0}, 0.8, -1},
        {"midpoints on the sphere stay out", {3, 3, 3}, 0.5, 0},
        {"just beyond the six nearest midpoints", {3, 3, 3}, 0.5000001, 6},
        {"many cells wide", {3, 3, 3}, 2.7, -1},
        {"at a corner of the grid", {0, 0, 0}, 1.6, -1},
        {"centre outside the grid", {-1, 3, 7}, 2.2, -1},
        {"whole model: 3 directions x 6 x 49 springs", {3, 3, 3}, 20.0, 882},
    };
    for (const Case& c : cases) {
        // Brute force over every spring, by id.
        std::set<std::uint64_t> expected;
        // The comparison is strict, and the boundary case is exact in floating point: from (3, 3,
        // 3) to the midpoint (3.5, 3, 3) is exactly 0.5, so radius 0.5 leaves it out.
        for (SpringML* s : springs) {
            const DVect m = (nodes[s->end1()]->position() + nodes[s->end2()]->position()) * 0.5;
            if ((m - c.centre).mag() < c.radius) expected.insert(s->getId());
        }
        SpringSet found;
        // The sphere may be centred outside the bucket's box, as at (-1, 3, 7), or reach past it
        // on all sides, as with radius 20, where the farthest midpoint is only about 4.92 away.
        space.collectInSphere(nodes, c.centre, c.radius, found);
        std::set<std::uint64_t> got;
        for (SpringML* s : found) got.insert(s->getId());
        EXPECT_EQ(got, expected) << c.name;
        // The hand count guards the brute force itself; without it, an error shared by both
        // searches would go unnoticed. Cases without a count must at least be non-empty, so that
        // two empty sets cannot pass as a match.
        if (c.count >= 0)
            EXPECT_EQ(int(expected.size()), c.count) << c.name;
        else
            EXPECT_FALSE(expected.empty()) << c.name << ": the case must find something";
    }
}

TEST_F(CellSpace, SpringsAreFiledOncePerCell) {
    const auto a = addNode({1, 1, 1});
    const auto b = addNode({2, 1, 1});
    const auto c = addNode({1.5, 0.5, 1});
    const auto d = addNode({1.5, 1.5, 1});
    SpringML* first = addSpring(a, b);
    SpringML* second = addSpring(c, d);  // the same midpoint (1.5, 1, 1)

    space.addSpring(first, nodes);
    EXPECT_EQ(space.cellCount(), 0) << "nothing is filed before the first build";

    space.build(springs, bucket, nodes, 0.2, false);
    // The build has already filed this spring, so adding it again must leave a single entry.
    space.addSpring(first, nodes);
    const auto cell = space.cellOf({1.5, 1, 1});
    // Cells are numbered with x running fastest, then y, then z.
    const std::int32_t index = cell[0] + space.nx() * (cell[1] + space.ny() * cell[2]);
    // Two springs with the same midpoint both stay, in list order: duplicates are judged by
    // spring, not by position.
    EXPECT_EQ(space.cell(index), (std::vector<SpringML*>{first, second}));
    // A rebuild over the same grid keeps the cells, and still files nothing twice.
    space.build(springs, bucket, nodes, 0.2, false);
    EXPECT_EQ(space.cell(index).size(), 2u);
}

TEST_F(CellSpace, CellRangesVisitOnlyFilledCells) {
    const auto a = addNode({1, 1, 1});
    const auto b = addNode({1.2, 1, 1});
    addSpring(a, b);
    space.build(springs, bucket, nodes, 0.1, true);
    const auto filled = space.cellOf({1.1, 1, 1});
    const std::int32_t filledIndex = filled[0] + space.nx() * (filled[1] + space.ny() * filled[2]);

    struct Case {
        const char* name;
        std::vector<DVect> corners;
        std::set<std::int32_t> expected;
    };
    const Case cases[] = {
        {"untouched markers", {}, {}},
        {"a box over empty cells only", {{4, 4, 4}, {5, 5, 5}}, {}},
        {"a box around the spring", {{0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}}, {filledIndex}},
        {"a single point whose margin reaches the spring's cell", {{1.1, 1, 1}}, {filledIndex}},
    };
    for (const Case& c : cases) {
        LatticeCellSpace::CellIndex lo = LatticeCellSpace::kUntouchedLo;
        LatticeCellSpace::CellIndex hi = LatticeCellSpace::kUntouchedHi;
        // Each corner widens lo and hi. With no corners they keep their untouched markers, which
        // must read as an empty range.
        for (const DVect& p : c.corners) space.cellRangeForBox(p, lo, hi);
        std::set<std::int32_t> cells;
        space.forEachCellInRange(lo, hi, cells);
        EXPECT_EQ(cells, c.expected) << c.name;
    }
}

TEST_F(CellSpace, CancelComesAtTheTenThousandthSpring) {
    const auto a = addNode({1, 1, 1});
    const auto b = addNode({2, 1, 1});
    // All these springs share one midpoint and so one cell; only their number matters here.
    for (int i = 0; i < 9999; ++i) addSpring(a, b);
    facadetest::facade().setCanceled(true);
    EXPECT_NO_THROW(space.build(springs, bucket, nodes, 0.2, true)) << "no check before spring 10,000";
    EXPECT_NO_THROW(space.build(springs, bucket, nodes, 0.2, false)) << "a build that may not cancel";
    // This is spring 10,000, the first at which a cancellable build looks at the flag that is
    // already raised.
    addSpring(a, b);
    // Caught by hand rather than with EXPECT_THROW because the message is checked too.
    try {
        space.build(springs, bucket, nodes, 0.2, true);
        ADD_FAILURE() << "no cancel";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cancel by user"));
    }
}

TEST_F(CellSpace, EndNodeOutsideTheNodesStopsTheBuild) {
    const auto a = addNode({1, 1, 1});
    // Only node 0 exists, so end 5 lies past the array.
    addSpring(a, 5);
    EXPECT_THROW(space.build(springs, bucket, nodes, 0.2, true), kavoro::Exception);
}

// Every cell's springs, in filing order.
std::vector<std::vector<const SpringML*>> contents(const LatticeCellSpace& space) {
    std::vector<std::vector<const SpringML*>> out;
    // Empty cells give empty lists, so comparing two results checks the number of cells and the
    // order within them as well as the springs.
    for (std::int32_t c = 0; c < space.cellCount(); ++c) out.emplace_back(space.cell(c).begin(), space.cell(c).end());
    return out;
}

TEST_F(CellSpace, ReleasedSpringsAreFiledAgainInTheirOrder) {
    grid();
    space.build(springs, bucket, nodes, 0.2, true);
    const auto built = contents(space);
    const DVect centre(3.1, 2.9, 3.0);
    SpringSet before;
    space.collectInSphere(nodes, centre, 1.7, before);
    ASSERT_FALSE(before.empty());

    space.release();
    EXPECT_TRUE(space.released());
    EXPECT_EQ(space.cellCount(), 0);
    SpringSet none;
    space.collectInSphere(nodes, centre, 1.7, none);
    EXPECT_TRUE(none.empty()) << "a released space holds no springs";
    EXPECT_DOUBLE_EQ(space.margin(), 0.2) << "the grid stays";
    space.addSpring(springs[0], nodes);  // ignored while released, as without cells

    // Refilling goes through the list in the same order as the build, so the cells must match
    // pointer for pointer. The spring offered while released must not show up as an extra entry.
    space.refill(springs, nodes);
    EXPECT_FALSE(space.released());
    EXPECT_EQ(contents(space), built);
    SpringSet after;
    space.collectInSphere(nodes, centre, 1.7, after);
    EXPECT_TRUE(after == before);

    // Refilled, the space is kept: it is being searched.
    space.release();
    EXPECT_FALSE(space.released());
    EXPECT_EQ(contents(space), built);
    // A build starts over: the next release lets the springs go again, and a clear forgets them.
    space.build(springs, bucket, nodes, 0.2, false);
    space.release();
    EXPECT_TRUE(space.released());
    // Clearing while released also drops the released state, which is why the refill below has no
    // grid to fill.
    space.clear();
    EXPECT_FALSE(space.released());
    space.refill(springs, nodes);
    EXPECT_EQ(space.cellCount(), 0) << "nothing to refill after a clear";
}

TEST_F(CellSpace, ReleaseWithoutCellsDoesNothing) {
    grid();
    // Nothing has been built, so there are no cells to let go and the space does not become
    // released; the refill then files nothing, although the list is full of springs.
    space.release();
    EXPECT_FALSE(space.released());
    space.refill(springs, nodes);
    EXPECT_EQ(space.cellCount(), 0);
}

}  // namespace latticecellspace_test
