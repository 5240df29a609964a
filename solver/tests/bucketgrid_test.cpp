/*
 * Checks a uniform cell grid that files integer items by position and returns those near a point.
 * Tests plan a grid with setUp from a box and a volume per item, file items with addItem and read
 * them back through collect, which turns the raw output buffer of the search into a vector. The
 * search works by whole cells, so a result may hold items outside the requested box, and
 * expectations either allow for that or choose points that share one cell. Each test makes its own
 * grids, and random points come from fixed seeds, so no test depends on another.
 */
#include "lattice-build/bucketgrid.h"

#include "facade/archive.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace bucketgrid_test {

using kavoro::DVect;
using voduzavavedur::Archive;
using voduzavavedur::NodeBucket;

// The buffer gets its full capacity before the search writes to it, then shrinks to the returned
// count. maxCount is thus a hard limit: a search that finds more throws instead of cutting the
// list short.
std::vector<std::int32_t> collect(const NodeBucket& bucket, const DVect& p, double r, int maxCount = 4096) {
    std::vector<std::int32_t> out(static_cast<std::size_t>(maxCount));
    out.resize(static_cast<std::size_t>(bucket.collectItemsInBox(p, r, out.data(), maxCount)));
    return out;
}

// The search region is a cube of half-width r, so the largest distance along one axis decides
// whether a point is inside, not the straight-line distance.
double chebyshev(const DVect& a, const DVect& b) {
    return std::max({std::abs(a.x() - b.x()), std::abs(a.y() - b.y()), std::abs(a.z() - b.z())});
}

// Random points inside [0, 4] x [0, 2] x [0, 1], filed as items 0 .. count - 1.
std::vector<DVect> fill(NodeBucket& bucket, int count, unsigned seed) {
    // Equal seeds and counts give equal points, which the refilling test needs. The three draws
    // for a point may be evaluated in any order, so do not rely on particular coordinates.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<DVect> points;
    for (int i = 0; i < count; ++i) {
        points.emplace_back(4.0 * u(random), 2.0 * u(random), u(random));
        bucket.addItem(i, points.back());
    }
    return points;
}

TEST(BucketGrid, SetUpPlansCellsAsWorkedOutByHand) {
    struct Case {
        const char* what;
        DVect min, max;
        double volume;
        double cellSize;
        int n[3];
        DVect origin;
    };
    // Enlarged extents e = 1.05 * size; m = floor(volume of e / (10 v)) at least 1;
    // s = cbrt(volume of e / m); n = floor(e / s) at least 1; s stretched so n * s covers e;
    // origin = min - (n * s - e) / 2.
    const Case cases[] = {
        // e = (4.2, 2.1, 1.05), m = 92, s = 0.46532, n = (9, 4, 2), stretched s = 1.05 / 2 = 0.525.
        {"elongated box", {0, 0, 0}, {4, 2, 1}, 0.01, 0.525, {9, 4, 2}, {-0.2625, 0, 0}},
        // e = (10.5, 10.5, 0 -> 10.5), m = 115, s = 2.1591, n = 4, stretched s = 10.5 / 4.
        {"flat box takes the largest extent", {0, 0, 0}, {10, 10, 0}, 1.0, 2.625, {4, 4, 4}, {0, 0, 0}},
        // e = (1.05, 2.1, 5.25), m = 0 -> 1, s = cbrt(11.57625) = 2.2617, n = (0 -> 1, 0 -> 1, 2),
        // stretched s = 5.25 / 2; the surplus of the two short axes is split between both sides.
        {"huge volume per item gives one cell", {0, 0, 0}, {1, 2, 5}, 1e6, 2.625, {1, 1, 2}, {-0.7875, -0.2625, 0}},
        // e = 2.1 each, m = floor(999.46) = 999, s = 0.21007, n = 9, stretched s = 2.1 / 9; the
        // lower corner follows min and the 5 % margin lies above max.
        {"shifted cube", {-3, 5, 7}, {-1, 7, 9}, 0.0009266, 2.1 / 9, {9, 9, 9}, {-3, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeBucket bucket;
        bucket.setUp(c.volume, c.min, c.max);
        EXPECT_NEAR(bucket.cellSize(), c.cellSize, 1e-9);
        EXPECT_EQ(bucket.nx(), c.n[0]);
        EXPECT_EQ(bucket.ny(), c.n[1]);
        EXPECT_EQ(bucket.nz(), c.n[2]);
        EXPECT_EQ(bucket.cellCount(), c.n[0] * c.n[1] * c.n[2]);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(bucket.origin()[a], c.origin[a], 1e-9);
        EXPECT_TRUE(bucket.hasCells());
    }
}

TEST(BucketGrid, RefusesBoxesAndVolumesThatGiveNoGrid) {
    // Ordered comparisons with a NaN are false, so a plain "volume <= 0" check would let it
    // through.
    const double nan = std::nan("");
    struct Case {
        const char* what;
        DVect min, max;
        double volume;
    } const cases[] = {
        {"zero volume per item", {0, 0, 0}, {1, 1, 1}, 0.0},
        {"negative volume per item", {0, 0, 0}, {1, 1, 1}, -1.0},
        {"volume not a number", {0, 0, 0}, {1, 1, 1}, nan},
        {"a point instead of a box", {1, 1, 1}, {1, 1, 1}, 1.0},
        {"corner not a number", {0, 0, 0}, {nan, 1, 1}, 1.0},
        {"far too many cells", {0, 0, 0}, {1000, 1000, 1000}, 1e-9},
    };
    // The flat box above is accepted because it can borrow its largest extent; a point has none to
    // borrow. The last case asks for about 1.158e9 / 1e-8 = 1.2e17 cells, far beyond a 32-bit
    // count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeBucket bucket;
        EXPECT_THROW(bucket.setUp(c.volume, c.min, c.max), kavoro::Exception);
    }
}

TEST(BucketGrid, CellReturnsItsOwnSlotFirstThenTheMostRecentItems) {
    NodeBucket bucket;
    bucket.setUp(0.01, {0, 0, 0}, {1, 1, 1});
    const DVect p(0.5, 0.5, 0.5);
    // Item 5 takes the cell's own slot; 6, 7 and 8 go to overflow records, read newest first. That
    // gives 5, 8, 7, 6 and three records for four items.
    for (std::int32_t item : {5, 6, 7, 8}) bucket.addItem(item, p);
    // A half-width of zero touches only the cell of p.
    EXPECT_EQ(collect(bucket, p, 0.0), (std::vector<std::int32_t>{5, 8, 7, 6}));
    EXPECT_EQ(bucket.overflowRecordCount(), 3u);
}

TEST(BucketGrid, BoxSearchFindsEveryItemInTheBoxAndOnlyItemsOfTouchedCells) {
    NodeBucket bucket;
    // This plans 19 x 9 x 4 = 684 cells of 0.2625, so 3000 items overflow many slots, and
    // half-widths up to 0.4 span several cells.
    bucket.setUp(0.001, {0, 0, 0}, {4, 2, 1});
    const std::vector<DVect> points = fill(bucket, 3000, 11);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int q = 0; q < 300; ++q) {
        const DVect p(4.0 * u(random), 2.0 * u(random), u(random));
        const double r = 0.4 * u(random);
        const std::vector<std::int32_t> found = collect(bucket, p, r);
        // A set drops repeats, so equal sizes prove that no item came back twice.
        const std::set<std::int32_t> unique(found.begin(), found.end());
        ASSERT_EQ(unique.size(), found.size()) << "an item was returned twice";
        std::set<std::int32_t> inBox, expected;
        for (std::int32_t item : found) {
            // Items of touched cells lie within one cell of the searched box.
            EXPECT_LE(chebyshev(points[item], p), r + bucket.cellSize() + 1e-12);
            if (chebyshev(points[item], p) <= r) inBox.insert(item);
        }
        // A scan over all points gives the reference answer. Surplus items from touched cells were
        // already filtered out of inBox, so the two sets must match exactly.
        for (int i = 0; i < int(points.size()); ++i)
            if (chebyshev(points[i], p) <= r) expected.insert(i);
        ASSERT_EQ(inBox, expected) << "query " << q;
    }
}

TEST(BucketGrid, PointsOutsideTheGridUseTheNearestBoundaryCells) {
    NodeBucket bucket;
    bucket.setUp(0.0001, {0, 0, 0}, {1, 1, 1});
    // With few cells, the boundary cells could coincide with those in the middle, and the clamping
    // would not show.
    ASSERT_GT(bucket.nx(), 3);
    bucket.addItem(1, {-100.0, 0.5, 0.5});
    bucket.addItem(2, {0.5, 0.5, 1e9});
    bucket.addItem(3, {std::nan(""), 0.5, 0.5});
    // Cell centres keep the queries clear of cell borders. Here the grid has 10 cells of 0.105 per
    // axis, so lowX is at 0.0525 and highZ at 0.9975.
    const DVect lowX(bucket.origin().x() + 0.5 * bucket.cellSize(), 0.5, 0.5);
    const DVect highZ(0.5, 0.5, bucket.origin().z() + (bucket.nz() - 0.5) * bucket.cellSize());
    // Item 3 shows that a NaN coordinate is filed in the lowest cell of its axis.
    EXPECT_EQ(collect(bucket, lowX, 0.0), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(collect(bucket, highZ, 0.0), (std::vector<std::int32_t>{2}));
    // A search box wholly outside the grid is clamped onto the boundary cells as well.
    EXPECT_EQ(collect(bucket, {-50.0, 0.5, 0.5}, 1.0), (std::vector<std::int32_t>{1, 3}));
}

TEST(BucketGrid, SearchHoldsExactlyTheCapacityAndRefusesOneMore) {
    NodeBucket bucket;
    bucket.setUp(0.01, {0, 0, 0}, {1, 1, 1});
    const DVect p(0.3, 0.3, 0.3);
    for (int i = 0; i < 1000; ++i) bucket.addItem(i, p);
    // A full buffer is still valid; the search may refuse only when it meets a further item.
    EXPECT_EQ(collect(bucket, p, 0.01, 1000).size(), 1000u);
    bucket.addItem(1000, p);
    // EXPECT_THROW would not give access to the message, whose text is compared exactly, spaces
    // and line breaks included.
    try {
        collect(bucket, p, 0.01, 1000);
        FAIL() << "a 1001st item was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A model corruption has occurred \n Reset model, this may be the result of "
                                              "\n too coarse a lattice. Try \n increasing the lattice resolution "));
    }
}

TEST(BucketGrid, EmptyingKeepsTheGridAndRefillingAllocatesNoNewRecords) {
    NodeBucket bucket;
    bucket.setUp(0.01, {0, 0, 0}, {4, 2, 1});
    fill(bucket, 2000, 3);
    const std::vector<DVect> queries = {{1, 1, 0.5}, {3.9, 0.1, 0.9}, {0, 0, 0}};
    std::vector<std::set<std::int32_t>> before;
    for (const DVect& q : queries) {
        const auto found = collect(bucket, q, 0.3);
        before.emplace_back(found.begin(), found.end());
        EXPECT_FALSE(before.back().empty());
    }
    const std::size_t records = bucket.overflowRecordCount();
    // Without overflow, the later comparison of record counts would prove nothing. The grid has 9
    // x 4 x 2 = 72 cells, so at least 2000 - 72 = 1928 items need records.
    ASSERT_GT(records, 0u);

    bucket.emptyCells();
    EXPECT_TRUE(bucket.hasCells());
    for (const DVect& q : queries) EXPECT_TRUE(collect(bucket, q, 0.3).empty());

    // The same seed repeats the same demand in each cell, so the record count stays equal only if
    // the emptied records are used again.
    fill(bucket, 2000, 3);
    EXPECT_EQ(bucket.overflowRecordCount(), records);
    for (std::size_t n = 0; n < queries.size(); ++n) {
        const auto found = collect(bucket, queries[n], 0.3);
        EXPECT_EQ(std::set<std::int32_t>(found.begin(), found.end()), before[n]);
    }
}

TEST(BucketGrid, WithoutCellsNothingIsFiledOrFound) {
    NodeBucket fresh;
    fresh.addItem(1, {0, 0, 0});
    fresh.emptyCells();
    EXPECT_TRUE(collect(fresh, {0, 0, 0}, 10.0).empty());

    NodeBucket cleared;
    cleared.setUp(0.01, {0, 0, 0}, {1, 1, 1});
    cleared.addItem(1, {0.5, 0.5, 0.5});
    cleared.addItem(2, {0.5, 0.5, 0.5});
    cleared.clear();
    EXPECT_FALSE(cleared.hasCells());
    // Unlike emptyCells, clear gives up the overflow records as well as the cells, and later items
    // are ignored until a new setUp.
    EXPECT_EQ(cleared.overflowRecordCount(), 0u);
    cleared.addItem(3, {0.5, 0.5, 0.5});
    EXPECT_TRUE(collect(cleared, {0.5, 0.5, 0.5}, 10.0).empty());
}

TEST(BucketGrid, ArchiveRestoresTheGridWithEmptyCells) {
    NodeBucket saved;
    saved.setUp(0.01, {-1, 0, 2}, {3, 2, 3});
    saved.addItem(4, {0, 1, 2.5});
    std::stringstream stream;
    {
        Archive out(stream, true);
        saved.archive(out);
    }
    // Four doubles and four 32-bit integers; the items are not stored.
    EXPECT_EQ(stream.str().size(), 4u * 8u + 4u * 4u);

    NodeBucket restored;
    Archive in(stream, false);
    restored.archive(in);
    // The doubles are stored in binary, so exact equality is expected here, without a tolerance.
    EXPECT_EQ(restored.cellSize(), saved.cellSize());
    EXPECT_EQ(restored.origin(), saved.origin());
    EXPECT_EQ(restored.nx(), saved.nx());
    EXPECT_EQ(restored.ny(), saved.ny());
    EXPECT_EQ(restored.nz(), saved.nz());
    EXPECT_EQ(restored.cellCount(), saved.cellCount());
    ASSERT_TRUE(restored.hasCells());
    // Item 4 was filed at this very position before saving, so an empty result shows that only the
    // grid came back.
    EXPECT_TRUE(collect(restored, {0, 1, 2.5}, 0.0).empty());
    restored.addItem(9, {0, 1, 2.5});
    EXPECT_EQ(collect(restored, {0, 1, 2.5}, 0.0), (std::vector<std::int32_t>{9}));
}

TEST(BucketGrid, ArchiveRefusesAGridWhoseCountsDisagree) {
    struct Case {
        const char* what;
        double size;
        std::int32_t n[4];
    } const cases[] = {
        {"count differs from the product", 0.5, {2, 2, 2, 9}},
        {"negative cell count along an axis", 0.5, {-2, -2, 2, 8}},
        {"cells of no size", 0.0, {2, 2, 2, 8}},
        {"huge grid", 0.5, {1024, 1024, 512, 536870912}},
    };
    // The negative counts multiply to 8 and the huge ones to 536870912, both matching the stored
    // total. Comparing the product alone would accept them; the sign and the size need their own
    // checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::stringstream stream;
        {
            Archive out(stream, true);
            // The values must follow the order in which the grid reads them: cell size, three
            // origin coordinates, three axis counts, then the total.
            double size = c.size, zero = 0.0;
            Archive::archiveDouble(out, size);
            for (int a = 0; a < 3; ++a) Archive::archiveDouble(out, zero);
            for (std::int32_t v : c.n) Archive::archiveInt(out, v);
        }
        NodeBucket bucket;
        Archive in(stream, false);
        EXPECT_THROW(bucket.archive(in), kavoro::Exception);
        // A refused archive must leave the grid without cells, so that it then behaves like a
        // fresh one.
        EXPECT_FALSE(bucket.hasCells());
    }
}

}  // namespace bucketgrid_test
