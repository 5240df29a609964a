/*
 * Checks an axis-aligned box: its empty state, its growth by points and by other boxes, and its
 * containment test.
 */
#include "ostrel005_64/cube.h"

#include <gtest/gtest.h>

#include <cfloat>

using kavoro::Cube;
using kavoro::DVect;

// Empty means lower bounds above upper bounds; with these extremes any ordinary coordinate is
// below the lower and above the upper bound, so the first point sets both.
TEST(Cube, NewBoxIsEmptyWithInvertedBounds) {
    const Cube<double> c;
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.x1(), DBL_MAX);
    EXPECT_EQ(c.x2(), -DBL_MAX);
    EXPECT_EQ(c.z1(), DBL_MAX);
    EXPECT_EQ(c.z2(), -DBL_MAX);
}

TEST(Cube, ExpandToIncludeGrowsFromEmpty) {
    Cube<double> c;
    c.expandToInclude(DVect(1, 2, 3));
    EXPECT_FALSE(c.isEmpty());
    EXPECT_EQ(c.lower(), DVect(1, 2, 3));
    EXPECT_EQ(c.upper(), DVect(1, 2, 3));
    c.expandToInclude(DVect(-1, 5, 0));
    EXPECT_EQ(c, Cube<double>(-1, 1, 2, 5, 0, 3));
    c.expandToInclude(Cube<double>()); // an empty box adds nothing
    EXPECT_EQ(c, Cube<double>(-1, 1, 2, 5, 0, 3));
    // The x range grows to 4 and the y range down to 0, while 0 to 1 already lies within the z
    // range 0 to 3.
    c.expandToInclude(Cube<double>(0, 4, 0, 1, 0, 1));
    EXPECT_EQ(c, Cube<double>(-1, 4, 0, 5, 0, 3));
}

TEST(Cube, ContainsIsClosedAndStorageOrderIsXxYyZz) {
    const Cube<double> c(0, 1, 10, 11, 20, 21);
    EXPECT_TRUE(c.contains(DVect(0, 10, 20)));
    EXPECT_TRUE(c.contains(DVect(1, 11, 21)));
    EXPECT_FALSE(c.contains(DVect(1.0000001, 10.5, 20.5)));
    const double expected[6] = {0, 1, 10, 11, 20, 21};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c[i], expected[i]);
    EXPECT_EQ(c.centre(), DVect(0.5, 10.5, 20.5));
}
