// The generic solids of the model sketch, checked against their geometry: where the corners lie,
// how many faces they have and that they stay whole in the awkward directions.

#include "lattice/sketch/sketchshapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sketchshapes_test {

using kavoro::DVect;
using plotitems::SketchShapes;

// Distance of p from the line through a along the unit direction d.
double axisDistance(const DVect& p, const DVect& a, const DVect& d) {
    const DVect r = p - a;
    return (r - d * r.dot(d)).mag();
}

struct Bounds {
    DVect lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    void add(const DVect& p) {
        for (std::size_t i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
};

Bounds boundsOf(const SketchShapes& s) {
    Bounds b;
    for (int p = 0; p < s.polygonCount(); ++p)
        for (const DVect& v : s.polygon(p)) b.add(v);
    return b;
}

TEST(SketchShapes, BoxHangsFromItsTopCornerOfLargestX) {
    struct Case {
        DVect corner, size, lo, hi;
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 2, 2}, {-2, -1, -2}, {0, 1, 0}},
        {{0, 0, 0}, {100, 60, 80}, {-100, -30, -80}, {0, 30, 0}},
        {{5, -3, 1}, {1, 4, 0.5}, {4, -5, 0.5}, {5, -1, 1}},
    };
    for (const Case& c : cases) {
        SketchShapes s;
        plotitems::addBox(s, 7, c.corner, c.size);
        ASSERT_EQ(s.polygonCount(), 6);
        const Bounds b = boundsOf(s);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(b.lo[i], c.lo[i]);
            EXPECT_DOUBLE_EQ(b.hi[i], c.hi[i]);
        }
        // Every face is a quad flat on one side of the box, tagged with the entry.
        for (int p = 0; p < 6; ++p) {
            EXPECT_EQ(s.entry(p), 7);
            ASSERT_EQ(s.size(p), 4);
            const std::vector<DVect> f = s.polygon(p);
            int flatAxes = 0;
            for (std::size_t i = 0; i < 3; ++i)
                if (f[0][i] == f[1][i] && f[1][i] == f[2][i] && f[2][i] == f[3][i]) ++flatAxes;
            EXPECT_EQ(flatAxes, 1);
        }
    }
}

TEST(SketchShapes, DiskLiesInItsPlaneOnItsCircle) {
    struct Case {
        DVect normal;
        int sides;
    };
    // (1, 0, 0) takes the z axis as reference; (1, 1, 0) is below 0.9 in x once normalised and
    // takes the x axis; the others are general directions.
    const Case cases[] = {{{1, 0, 0}, 16}, {{1, 1, 0}, 16}, {{0, 0, 1}, 16}, {{0.3, -0.5, 0.8}, 7}, {{0, 2, 0}, 3}};
    const DVect centre(3, -2, 5);
    const double r = 2.5;
    for (const Case& c : cases) {
        SketchShapes s;
        plotitems::addDisk(s, 1, centre, c.normal, r, c.sides);
        ASSERT_EQ(s.polygonCount(), 1);
        ASSERT_EQ(s.size(0), c.sides);
        const DVect n = c.normal.unit();
        for (const DVect& v : s.polygon(0)) {
            EXPECT_NEAR((v - centre).dot(n), 0.0, 1e-12);
            EXPECT_NEAR((v - centre).mag(), r, 1e-12);
        }
        EXPECT_NEAR((s.centroid(0) - centre).mag(), 0.0, 1e-12);
    }
    // No sides still closes a polygon, an empty one.
    SketchShapes s;
    plotitems::addDisk(s, 1, centre, DVect(0, 0, 1), r, 0);
    ASSERT_EQ(s.polygonCount(), 1);
    EXPECT_EQ(s.size(0), 0);
}

TEST(SketchShapes, TubeRunsBetweenItsEndsAtItsRadii) {
    struct Case {
        DVect start, end;
        double r1, r2;
        int sides;
    };
    // The last two directions are those in which exchanging two components of the direction
    // gives the direction itself.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, -10}, 0.5, 0.5, 20},  {{-5, 1, -2}, {-5, 9, -2}, 1, 0.25, 20},
        {{0, 0, 0}, {3, -4, 0}, 2, 2, 24},       {{0, 0, 0}, {1, 1, 1}, 0.5, 0.5, 20},
        {{2, 2, 2}, {-1, -1, -1}, 0.3, 0.1, 12},
    };
    for (const Case& c : cases) {
        SketchShapes s;
        plotitems::addTube(s, 4, c.start, c.end, c.r1, c.r2, c.sides);
        ASSERT_EQ(s.polygonCount(), c.sides);
        const DVect d = (c.end - c.start).unit();
        for (int p = 0; p < s.polygonCount(); ++p) {
            ASSERT_EQ(s.size(p), 4);
            const std::vector<DVect> q = s.polygon(p);
            // Two corners at the start ring, two at the end ring.
            EXPECT_NEAR((q[0] - c.start).dot(d), 0.0, 1e-12);
            EXPECT_NEAR((q[1] - c.start).dot(d), 0.0, 1e-12);
            EXPECT_NEAR((q[2] - c.end).dot(d), 0.0, 1e-12);
            EXPECT_NEAR((q[3] - c.end).dot(d), 0.0, 1e-12);
            EXPECT_NEAR(axisDistance(q[0], c.start, d), c.r1, 1e-12);
            EXPECT_NEAR(axisDistance(q[1], c.start, d), c.r1, 1e-12);
            EXPECT_NEAR(axisDistance(q[2], c.start, d), c.r2, 1e-12);
            EXPECT_NEAR(axisDistance(q[3], c.start, d), c.r2, 1e-12);
        }
    }
    SketchShapes none;
    plotitems::addTube(none, 4, DVect(0, 0, 0), DVect(1, 0, 0), 1, 1, 0);
    EXPECT_EQ(none.polygonCount(), 0);
}

TEST(SketchShapes, SphereHas288FacesOnItsSurface) {
    for (double r : {0.0, 0.2, 7.5}) {
        SketchShapes s;
        const DVect c(-10, 4, -30);
        plotitems::addSphereFaces(s, c, r, -1);
        ASSERT_EQ(s.polygonCount(), 288);
        int triangles = 0;
        for (int p = 0; p < s.polygonCount(); ++p) {
            EXPECT_EQ(s.entry(p), -1);
            triangles += s.size(p) == 3 ? 1 : 0;
            for (const DVect& v : s.polygon(p)) EXPECT_NEAR((v - c).mag(), r, 1e-12);
        }
        EXPECT_EQ(triangles, 48);
        const Bounds b = boundsOf(s);
        EXPECT_NEAR(b.lo.z(), c.z() - r, 1e-12);
        EXPECT_NEAR(b.hi.z(), c.z() + r, 1e-12);
    }
}

}  // namespace sketchshapes_test
