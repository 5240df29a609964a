// Geometry helpers of the solver.  Expected values are worked out by hand from the frame
// x east, y north, z up with the dip direction clockwise from north, or by a second simple
// construction (barycentric or frame coordinates) that does not go through the code tested.

#include "geometry/surfaceset.h"
#include "geometry/util.h"
#include "ostrel005_64/orientation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace util_test {

using kavoro::Cube;
using kavoro::DVect;
using kavoro::Orientation3;
using voduzavavedur::StlFacet;
using voduzavavedur::SurfaceSet;
using voduzavavedur::Util;

constexpr double kPi = 3.141592653589793;
// Util takes dips and dip directions in radians, so the degree values in the tables pass through
// here: deg(90) is 1.5707963. The turning angle of getDipDDVect is the exception and is given in
// degrees.
double deg(double d) { return d * kPi / 180.0; }

// The frame of dip 30°, dip direction 60°, worked out by hand:
// sin 60° = cos 30° = 0.8660254037844386, cos 60° = sin 30° = 0.5.
const DVect kStrike30_60(0.5, -0.8660254037844386, 0.0);
// Down-dip unit vector (cos dip · sin dd, cos dip · cos dd, −sin dip): 0.8660 · 0.8660 = 0.75,
// 0.8660 · 0.5 = 0.4330 and −0.5.
const DVect kDip30_60(0.75, 0.4330127018922193, -0.5);
// Equals strike × dip, so the three vectors form a right-handed orthonormal frame. By components
// it is (sin dip · sin dd, sin dip · cos dd, cos dip) = (0.5 · 0.8660, 0.5 · 0.5, 0.8660).
const DVect kNormal30_60(0.4330127018922193, 0.25, 0.8660254037844386);

// The tolerance holds for each coordinate on its own, not for the distance between the points. The
// checks are non-fatal, so one wrong corner still reports all three of its coordinates.
void expectNear(const DVect& actual, const DVect& expected, double tol = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tol);
    EXPECT_NEAR(actual.y(), expected.y(), tol);
    EXPECT_NEAR(actual.z(), expected.z(), tol);
}

// Compares position by position, so the order of the corners is part of what is tested, not just
// the set of points.
void expectCorners(const std::vector<DVect>& actual, const std::vector<DVect>& expected, double tol = 1e-9) {
    // A fatal check leaves this helper but not the test that called it. It keeps the loop from
    // reading past the end of a short result, and the caller goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        expectNear(actual[i], expected[i], tol);
    }
}

// ------------------------------------------------------------------ corner builders

TEST(UtilCorners, CubeVerticesMatchHandWorkedBoxes) {
    // Sizes are fixed at 2 × 4 × 6 for all cases: width 2 along strike, height 4 down dip,
    // thickness 6 along the normal. The box is centred across width and thickness, but its height
    // starts at the centre point, so the down-dip coordinate runs from 0 to 4.
    struct Case {
        const char* name;
        double dip, dipDirection;
        DVect centre;
        std::vector<DVect> expected;
    };
    const double c05 = std::cos(0.5), s05 = std::sin(0.5);
    // Dip direction 0.5 rad: the level box turned clockwise (seen from above) by 0.5 rad.
    auto turned = [&](double x, double y, double z) { return DVect(x * c05 + y * s05, -x * s05 + y * c05, z); };
    // Inverse of the turn above, obtained by changing the sign of the sine terms. It serves the
    // dip direction −0.5 rad.
    auto turnedBack = [&](double x, double y, double z) { return DVect(x * c05 - y * s05, x * s05 + y * c05, z); };
    // Corners 0 to 3 go round the face at −3 along the normal and corners 4 to 7 repeat the same
    // round at +3. In the last case corner 0 is −s − 3n = (0, 1, 0) + (−3, 0, 0) = (−3, 1, 0).
    const Case cases[] = {
        {"level", 0.0, 0.0, DVect(),
         {{-1, 0, -3}, {1, 0, -3}, {1, 4, -3}, {-1, 4, -3}, {-1, 0, 3}, {1, 0, 3}, {1, 4, 3}, {-1, 4, 3}}},
        {"vertical: height straight down, thickness along y", deg(90), 0.0, DVect(),
         {{-1, -3, 0}, {1, -3, 0}, {1, -3, -4}, {-1, -3, -4}, {-1, 3, 0}, {1, 3, 0}, {1, 3, -4}, {-1, 3, -4}}},
        {"negative dip direction turns the box the other way", 0.0, -0.5, DVect(),
         {turnedBack(-1, 0, -3), turnedBack(1, 0, -3), turnedBack(1, 4, -3), turnedBack(-1, 4, -3),
          turnedBack(-1, 0, 3), turnedBack(1, 0, 3), turnedBack(1, 4, 3), turnedBack(-1, 4, 3)}},
        {"a dip direction within the no-rotation bound is not applied", 0.0, -1e-15, DVect(10, 20, 30),
         {{9, 20, 27}, {11, 20, 27}, {11, 24, 27}, {9, 24, 27}, {9, 20, 33}, {11, 20, 33}, {11, 24, 33}, {9, 24, 33}}},
        {"positive dip direction turns the box", 0.0, 0.5, DVect(),
         {turned(-1, 0, -3), turned(1, 0, -3), turned(1, 4, -3), turned(-1, 4, -3), turned(-1, 0, 3), turned(1, 0, 3),
          turned(1, 4, 3), turned(-1, 4, 3)}},
        {"vertical, dipping east", deg(90), deg(90), DVect(),
         // s = (0, -1, 0), d = (0, 0, -1), n = (1, 0, 0)
         {{-3, 1, 0}, {-3, -1, 0}, {-3, -1, -4}, {-3, 1, -4}, {3, 1, 0}, {3, -1, 0}, {3, -1, -4}, {3, 1, -4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be empty for each case, because the function appends and corners left from an
        // earlier case would spoil the count.
        std::vector<DVect> out;
        Util::calculateCubeVertices(2, 4, 6, c.centre, c.dip, c.dipDirection, out);
        expectCorners(out, c.expected);
    }
}

TEST(UtilCorners, CubeVerticesFollowTheDipFrameAndAppend) {
    const DVect centre(10, 20, 30);
    // One point is already in the vector, so clearing it, or writing from index 0, would show up
    // below.
    std::vector<DVect> out{DVect(7, 7, 7)};
    Util::calculateCubeVertices(2, 4, 6, centre, deg(30), deg(60), out);
    // One existing point plus eight corners. The check is fatal because the loop below indexes up
    // to out[8].
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0], DVect(7, 7, 7)); // appended, not replaced
    // Frame coordinates of the corners along strike, dip and normal. Corner 2, for example, is
    // centre + 1·s + 4·d − 3·n, about (12.20, 20.12, 25.40).
    const double xs[8] = {-1, 1, 1, -1, -1, 1, 1, -1};
    const double ys[8] = {0, 0, 4, 4, 0, 0, 4, 4};
    const double zs[8] = {-3, -3, -3, -3, 3, 3, 3, 3};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // Index k + 1 steps over the point that was there before the call.
        expectNear(out[k + 1], centre + kStrike30_60 * xs[k] + kDip30_60 * ys[k] + kNormal30_60 * zs[k]);
    }
}

// Here the centre is the middle of the rectangle both along strike and down dip, unlike the box of
// calculateCubeVertices, which hangs from its centre point. With height 4 the level case spans y
// from 1 − 2 = −1 to 1 + 2 = 3.
TEST(UtilCorners, RectangleVerticesAreCentredInBothDirections) {
    struct Case {
        const char* name;
        double dip, dipDirection;
        std::vector<DVect> expected;
    };
    const DVect c(1, 1, 1);
    // The corner order is −s−d, +s−d, +s+d, −s+d, with half extents 1 and 2. For the vertical case
    // the first corner is c − s − 2d = (1, 1, 1) + (0, 1, 0) + (0, 0, 2) = (1, 2, 3).
    const Case cases[] = {
        {"level", 0.0, 0.0, {{0, -1, 1}, {2, -1, 1}, {2, 3, 1}, {0, 3, 1}}},
        // s = (0, -1, 0), d = (0, 0, -1)
        {"vertical, dipping east", deg(90), deg(90), {{1, 2, 3}, {1, 0, 3}, {1, 0, -1}, {1, 2, -1}}},
        {"dip 30, dip direction 60", deg(30), deg(60),
         {c - kStrike30_60 - kDip30_60 * 2, c + kStrike30_60 - kDip30_60 * 2, c + kStrike30_60 + kDip30_60 * 2,
          c - kStrike30_60 + kDip30_60 * 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        expectCorners(Util::calculateRectangleVertices(2, 4, c, k.dip, k.dipDirection), k.expected);
    }
}

// A joint set in global coordinates has its dip direction less the model's azimuth, which may be
// below 0: its rectangle and box must lie in the plane whose normal the same angles give, as
// they do for the same direction a full turn later.
TEST(UtilCorners, ANegativeDipDirectionKeepsTheCornersInTheirPlane) {
    const DVect centre(1, 2, 3);
    // The sine of both directions is negative, while the cosine is positive for −30° and negative
    // for −150°, so two different quadrants below zero are covered.
    for (const double dipDirection : {deg(-30), deg(-150)}) {
        SCOPED_TRACE(dipDirection);
        // The normal comes from Orientation3 and not from Util, so agreement means that the two
        // places use the same convention for a negative dip direction.
        const DVect normal = Orientation3::getNormFromDipDD(deg(40), dipDirection);
        const std::vector<DVect> rectangle = Util::calculateRectangleVertices(2, 4, centre, deg(40), dipDirection);
        // The same direction written as a positive angle, 330° or 210°. Sine and cosine are the
        // same up to rounding, so the corners have to coincide.
        const std::vector<DVect> turned =
            Util::calculateRectangleVertices(2, 4, centre, deg(40), dipDirection + 2.0 * std::numbers::pi);
        // Fatal, since the loop below indexes both results. Without it an empty rectangle would
        // pass with no corner checked.
        ASSERT_EQ(rectangle.size(), 4u);
        for (std::size_t k = 0; k < rectangle.size(); ++k) {
            // The dot product with the normal is the signed distance of the corner from the plane
            // through the centre, which is zero for a corner lying in it.
            EXPECT_NEAR((rectangle[k] - centre).dot(normal), 0.0, 1e-12) << "corner " << k << " off its plane";
            expectNear(rectangle[k], turned[k]);
        }
        std::vector<DVect> box, turnedBox;
        Util::calculateCubeVertices(2, 4, 6, centre, deg(40), dipDirection, box);
        Util::calculateCubeVertices(2, 4, 6, centre, deg(40), dipDirection + 2.0 * std::numbers::pi, turnedBox);
        ASSERT_EQ(box.size(), 8u);
        // The absolute value is taken in the loop because half of the corners lie at −3 and the
        // other half at +3. Thickness 6 gives 3 on either side.
        for (std::size_t k = 0; k < box.size(); ++k) {
            // The faces lie half the thickness either side of the centre's plane.
            EXPECT_NEAR(std::abs((box[k] - centre).dot(normal)), 3.0, 1e-12) << "corner " << k;
            expectNear(box[k], turnedBox[k]);
        }
    }
}

// The second triangle is the first one moved by thickness × dip vector, not by thickness × normal.
// The output order is the three given corners followed by their three moved copies in the same
// order.
TEST(UtilCorners, PrismIsSweptAlongTheDipVector) {
    struct Case {
        const char* name;
        double dip, dipDirection;
        DVect shift; // thickness × dip vector, by hand
    };
    // For dip 0 and dip direction −90° the dip vector is (sin(−90°), cos(−90°), 0) = (−1, 0, 0),
    // so thickness 2 moves the corners by (−2, 0, 0), inside the triangle's own plane.
    const Case cases[] = {
        {"vertical", deg(90), 0.0, {0, 0, -2}},
        {"level, dip direction -90 (applied whatever its sign)", 0.0, deg(-90), {-2, 0, 0}},
        {"dip 30, dip direction 60", deg(30), deg(60), kDip30_60 * 2},
    };
    const DVect a(0, 0, 0), b(4, 0, 0), c(0, 3, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<DVect> out;
        Util::calculateTriangulePrismVertices(2, a, b, c, k.dip, k.dipDirection, out);
        expectCorners(out, {a, b, c, a + k.shift, b + k.shift, c + k.shift});
    }
}

TEST(UtilCorners, InfinitePlaneSeamBoxRunsDownDipWithUpperFaceOneThicknessAlongNormal) {
    std::vector<DVect> level;
    // The first size runs down dip and the second along strike, the reverse of
    // calculateCubeVertices. With sizes 2, 4, 6 the y extent is 5 − 3 = 2 and the x extent is 2 −
    // (−2) = 4. The half thickness of 3 also offsets both faces along y, so they are centred on y
    // = 4 and not on the given centre.
    Util::calculateCubeVerticesInfPlaneSeam(2, 4, 6, DVect(), 0.0, 0.0, level);
    // s = (1,0,0), d = (0,1,0), u = (0,1,0): lower offset (0, 1/2, -1/2), upper (0, 1/2, 1/2) per unit thickness.
    expectCorners(level, {{-2, 3, -3}, {-2, 5, -3}, {2, 5, -3}, {2, 3, -3}, {-2, 3, 3}, {-2, 5, 3}, {2, 5, 3}, {2, 3, 3}});

    std::vector<DVect> tilted;
    const DVect centre(5, -5, 1);
    // The tilted box is tested through differences between its corners. Those give its edge
    // vectors but say nothing about where it lies; the level case above fixes the absolute
    // position.
    Util::calculateCubeVerticesInfPlaneSeam(2, 4, 6, centre, deg(30), deg(60), tilted);
    ASSERT_EQ(tilted.size(), 8u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Corners k and k + 4 face each other across the seam, so their difference is the whole
        // thickness along the normal.
        expectNear(tilted[k + 4] - tilted[k], kNormal30_60 * 6);
    }
    expectNear(tilted[1] - tilted[0], kDip30_60 * 2);
    expectNear(tilted[3] - tilted[0], kStrike30_60 * 4);
}

TEST(UtilCorners, DipDDVectRunsDownDipFromTheTurnedCentre) {
    // The angle turns the centre about the z axis through the origin and is in degrees. The end
    // point is the turned centre plus length × dip vector, while start stays the centre as given,
    // so with a non-zero angle start to end is not the dip line itself.
    struct Case {
        const char* name;
        double length, dip, dipDirection;
        DVect centre;
        double angle;
        DVect end;
    };
    // In the last case (2, 3, 4) turned by 180° becomes (−2, −3, 4). The dip vector for dip
    // direction 270° is (−1, 0, 0), which gives the end (−3, −3, 4).
    const Case cases[] = {
        {"dip 30, dip direction 60", 4, deg(30), deg(60), {10, 20, 30}, 0, {13, 21.732050807568877, 28}},
        {"vertical", 5, deg(90), 0, {1, 2, 3}, 0, {1, 2, -2}},
        {"zero length, centre turned by 90 degrees", 0, 0, 0, {1, 0, 7}, 90, {0, 1, 7}},
        {"level, dip direction 270, centre turned by 180", 1, 0, deg(270), {2, 3, 4}, 180, {-3, -3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start begins with values that match no centre in the table, so a call that failed to
        // write it would be noticed.
        DVect start(-1, -1, -1), end;
        Util::getDipDDVect(c.length, c.dip, c.dipDirection, c.centre, c.angle, start, end);
        EXPECT_EQ(start, c.centre);
        expectNear(end, c.end, 1e-12);
    }
}

// ------------------------------------------------------------------ facets and surfaces

TEST(SurfaceSet, FacetHoldsHandWorkedNormalEdgesPlaneAndBounds) {
    const double r2 = 1.0 / std::sqrt(2.0), r3 = 1.0 / std::sqrt(3.0);
    // The plane constant is normal · v1. The edge vectors run v1 to v2, v2 to v3 and v3 to v1 and
    // have unit length. The bounds list minimum and maximum of x, then of y, then of z.
    struct Case {
        const char* name;
        DVect a, b, c;
        DVect normal;
        double plane;
        DVect e1, e2, e3;
        Cube<double> bounds;
    };
    // Swapping two corners reverses the normal, and the plane constant changes sign with it: (0,
    // 0, −1) · (0, 0, 5) = −5. With two equal corners the normal and the edge between them must be
    // zero vectors, not the NaN that dividing by a zero length would give.
    const Case cases[] = {
        {"counter-clockwise from above", {0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {0, 0, 1}, 5, {1, 0, 0}, {-r2, r2, 0},
         {0, -1, 0}, {0, 2, 0, 2, 5, 5}},
        {"clockwise from above", {0, 0, 5}, {0, 2, 5}, {2, 0, 5}, {0, 0, -1}, -5, {0, 1, 0}, {r2, -r2, 0},
         {-1, 0, 0}, {0, 2, 0, 2, 5, 5}},
        {"tilted", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {r3, r3, r3}, r3, {-r2, r2, 0}, {0, -r2, r2}, {r2, 0, -r2},
         {0, 1, 0, 1, 0, 1}},
        {"two equal corners", {1, 1, 1}, {1, 1, 1}, {3, 1, 1}, {0, 0, 0}, 0, {0, 0, 0}, {1, 0, 0}, {-1, 0, 0},
         {1, 3, 1, 1, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const StlFacet f(k.a, k.b, k.c);
        expectNear(f.normal, k.normal);
        EXPECT_NEAR(f.d, k.plane, 1e-12);
        expectNear(f.e1, k.e1);
        expectNear(f.e2, k.e2);
        expectNear(f.e3, k.e3);
        // Corners and bounds are compared exactly, as they are taken over from the input without
        // arithmetic. The normal and edges involve square roots and need a tolerance.
        EXPECT_EQ(f.v1, k.a);
        EXPECT_EQ(f.v2, k.b);
        EXPECT_EQ(f.v3, k.c);
        EXPECT_EQ(f.bounds, k.bounds);
    }
}

TEST(SurfaceSet, AddFaceAppendsInOrderAndOnlyGrowsTheBox) {
    SurfaceSet set;
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.box, Cube<double>()); // empty box: minima at +DBL_MAX, maxima at -DBL_MAX
    EXPECT_TRUE(set.box.isEmpty());

    set.addFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    set.addFace({2, 2, 2}, {2, 2, 2}, {-1, 3, 4}); // degenerate: still listed and still in the box
    set.addFace({0.5, 0.5, 0.5}, {0.2, 0.1, 0.3}, {0.1, 0.4, 0.2}); // inside the box already
    ASSERT_EQ(set.count(), 3);
    EXPECT_EQ(set.facets[1].v3, DVect(-1, 3, 4));
    // The second facet has two equal corners and so no area. Its normal is exactly zero, yet its
    // corner (−1, 3, 4) alone sets three of the six limits of the box.
    EXPECT_EQ(set.facets[1].normal, DVect());
    EXPECT_EQ(set.box, Cube<double>(-1, 2, 0, 3, 0, 4));

    // A copy is transformed, so the checks further down still see the box of the original set.
    SurfaceSet moved = set;
    moved.transformCorners([](const DVect& v) { return v + DVect(10, 0, 0); });
    // The box is worked out again from the moved corners. Merely growing the old one would leave
    // the x minimum at −1 instead of 9.
    EXPECT_EQ(moved.box, Cube<double>(9, 12, 0, 3, 0, 4));
    EXPECT_NEAR(moved.facets[0].d, 0.0, 1e-12); // normal (0,0,1), plane z = 0 unchanged

    // Dropping the facets leaves the box as it was; clear() resets the box too. Code that refills
    // a set after clearFacets() therefore keeps growing the old box.
    set.clearFacets();
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.box, Cube<double>(-1, 2, 0, 3, 0, 4));
    set.clear();
    EXPECT_TRUE(set.box.isEmpty());
}

// ------------------------------------------------------------------ closed surfaces

// The cube [0, 2]^3, each face split along a diagonal through the face centre.  With
// reversed set, every triangle is given the other way round.
SurfaceSet cubeSurface(bool reversed) {
    // Each face lists its corners counter-clockwise as seen from outside, so the normals point
    // outward when reversed is false. For the bottom face (0, 2, 0) × (2, 2, 0) = (0, 0, −4),
    // which points down.
    const std::array<std::array<DVect, 4>, 6> faces = {{
        {{{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}},
        {{{0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}}},
        {{{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}},
        {{{0, 2, 0}, {0, 2, 2}, {2, 2, 2}, {2, 2, 0}}},
        {{{0, 0, 0}, {0, 0, 2}, {0, 2, 2}, {0, 2, 0}}},
        {{{2, 0, 0}, {2, 2, 0}, {2, 2, 2}, {2, 0, 2}}},
    }};
    SurfaceSet s;
    // Both triangles of a face share the diagonal q[0] to q[2], which gives twelve facets in all.
    // Exchanging the last two corners turns the normal round without moving the triangle.
    for (const auto& q : faces) {
        if (reversed) {
            s.addFace(q[0], q[2], q[1]);
            s.addFace(q[0], q[3], q[2]);
        } else {
            s.addFace(q[0], q[1], q[2]);
            s.addFace(q[0], q[2], q[3]);
        }
    }
    return s;
}

// The octahedron |x| + |y| + |z| ≤ 1; the corner order of its facets alternates between
// outward and inward normals, and reversed flips every one of them.
SurfaceSet octahedron(bool reversed) {
    SurfaceSet s;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1}) {
                // One facet for each octant, with a corner on each axis. With a, b, c in this
                // order the normal points outward when sx · sy · sz is positive: outward for (1,
                // 1, 1), inward for (−1, 1, 1).
                const DVect a(sx, 0, 0), b(0, sy, 0), c(0, 0, sz);
                if (reversed)
                    s.addFace(a, c, b);
                else
                    s.addFace(a, b, c);
            }
    return s;
}

TEST(UtilInVolume, CubeAnswersTheSameForEitherWinding) {
    struct Case {
        const char* name;
        DVect p;
        bool inside;
    };
    // From (1, 1, 1) the +x ray leaves at (2, 1, 1), the middle of the diagonal from (2, 0, 0) to
    // (2, 2, 2). Counting both triangles there would give two crossings, an even number, and call
    // the centre outside.
    const Case cases[] = {
        // Every ray from the centre meets a face on its diagonal, i.e. on two triangles at once.
        {"centre: crossings on shared diagonals count once", {1, 1, 1}, true},
        {"general interior point", {0.5, 1.3, 0.7}, true},
        {"near a corner", {1.9, 0.1, 1.95}, true},
        {"below the bottom face", {1, 1, -0.1}, false},
        {"beyond the box", {2.5, 1, 1}, false},
    };
    // The answer rests on the number of crossings, so the direction of the normals must not
    // matter. Both windings run through the same table.
    for (bool reversed : {false, true}) {
        const SurfaceSet s = cubeSurface(reversed);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? " (reversed)" : ""));
            EXPECT_EQ(Util::IsInVolume(s.box, s.facets, c.p), c.inside);
        }
    }
}

TEST(UtilInVolume, OctahedronAgreesWithItsInequalityOnAGrid) {
    for (bool reversed : {false, true}) {
        const SurfaceSet s = octahedron(reversed);
        int checked = 0;
        for (int i = 0; i < 11; ++i)
            for (int j = 0; j < 11; ++j)
                for (int k = 0; k < 11; ++k) {
                    // The odd offsets and steps keep the grid off the coordinate planes, where
                    // rays would run through edges and corners of the octahedron. The points reach
                    // slightly beyond ±1, so some lie outside the box as well.
                    const DVect p(-1.03 + 0.2013 * i, -0.97 + 0.1987 * j, -1.01 + 0.2021 * k);
                    const double l1 = std::fabs(p.x()) + std::fabs(p.y()) + std::fabs(p.z());
                    if (std::fabs(l1 - 1.0) < 1e-3) continue; // too close to the surface to be decisive
                    ++checked;
                    // A fatal check stops at the first wrong point and names it, instead of
                    // listing up to 1331 failures.
                    ASSERT_EQ(Util::IsInVolume(s.box, s.facets, p), l1 < 1.0)
                        << "point " << p.x() << ' ' << p.y() << ' ' << p.z() << (reversed ? " reversed" : "");
                }
        // Guards the skip above: if it dropped too many of the 11 · 11 · 11 = 1331 points, the
        // test could pass while checking little.
        EXPECT_GT(checked, 1000);
    }
}

TEST(UtilInVolume, VerticalRayDecidesWhenTheHorizontalRaysDisagree) {
    // From (-0.5, 0, 1) the +x ray only touches the top vertex (0, 0, 1): one merged crossing
    // (odd), while the +y ray misses the octahedron (even).  The point is outside, as the
    // vertical ray, which meets nothing above it, says.
    // From (0, -0.5, 1) the roles of the two rays are exchanged.
    const SurfaceSet s = octahedron(false);
    // For both points |x| + |y| + |z| = 1.5, so they lie outside. The second check asks the
    // vertical ray alone, the first the whole decision that has to follow it.
    for (const DVect& p : {DVect(-0.5, 0, 1), DVect(0, -0.5, 1)}) {
        EXPECT_FALSE(Util::IsInVolume(s.box, s.facets, p));
        EXPECT_FALSE(Util::IsInVolumeZ(s.facets, p));
    }
}

TEST(UtilInVolume, EmptySurfaceAndPointsOutsideTheBoxAreOutside) {
    const SurfaceSet cube = cubeSurface(false);
    // The box contains the point but there are no facets, hence no crossings and an even count.
    EXPECT_FALSE(Util::IsInVolume(Cube<double>(-10, 10, -10, 10, -10, 10), QList<StlFacet>(), DVect(0, 0, 0)));
    // The facets enclose the point, but the given box does not.
    EXPECT_FALSE(Util::IsInVolume(Cube<double>(0, 2, 0, 2, 0, 0.5), cube.facets, DVect(1, 1, 1)));
    // The counterpart of the check above: same facets and same point, but with the facets' own
    // box, so the box alone made the answer false there.
    EXPECT_TRUE(Util::IsInVolume(cube.box, cube.facets, DVect(1, 1, 1)));
}

TEST(UtilInVolume, VerticalRayCountsCrossingsAtOrAbovePointWithoutBoxTest) {
    // The surface is a single open triangle, so the result here means an odd number of crossings
    // and not that the point is enclosed.
    struct Case {
        const char* name;
        double planeZ;
        DVect p;
        bool odd;
    };
    // One horizontal triangle over [0, 2] × [0, 2] at height planeZ.
    const Case cases[] = {
        {"below a triangle at positive height", 3, {0.2, 0.2, 2}, true},
        {"far below: no box test of its own", 3, {0.2, 0.2, -50}, true},
        {"above the triangle", 3, {0.2, 0.2, 3.001}, false},
        {"beside the triangle", 3, {1.5, 1.5, 2}, false},
        {"on the triangle at positive height: counts", 3, {0.2, 0.2, 3}, true},
        {"on the triangle at negative height: skipped", -3, {0.2, 0.2, -3}, false},
        {"below the triangle at negative height", -3, {0.2, 0.2, -3.001}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, because triangles left from earlier cases would change whether
        // the count is odd.
        SurfaceSet s;
        s.addFace({0, 0, c.planeZ}, {2, 0, c.planeZ}, {0, 2, c.planeZ});
        EXPECT_EQ(Util::IsInVolumeZ(s.facets, c.p), c.odd);
    }
}

// ------------------------------------------------------------------ simple solids

TEST(UtilInside, CylinderAndConeAnswerInsideOutsideOrEndMargin) {
    // Both functions return 0 for outside, 1 for inside between the end planes, and 2 for within
    // the margin beyond an end, the end planes themselves included.
    struct Case {
        const char* name;
        DVect p;
        int cylinder; // radius 1, margin 0.5
        int cone;     // radius 1 at both ends, margin 0.5
    };
    const DVect a(0, 0, 0), b(0, 0, 10);
    // The margin widens the radius of the cone but not that of the cylinder: at distance 1.2 the
    // cylinder answers 0 while the cone, with 1 + 0.5 = 1.5, answers 1. The radial limit is
    // exclusive in both, whereas the end margin is inclusive, so z = −0.5 still gives 2.
    const Case cases[] = {
        {"on the axis", {0, 0, 5}, 1, 1},
        {"inside", {0.5, 0, 5}, 1, 1},
        {"exactly at the radius", {1, 0, 5}, 0, 1},
        {"within radius + margin", {1.2, 0, 5}, 0, 1},
        {"exactly at radius + margin", {1.5, 0, 5}, 0, 0},
        {"on the start plane", {0.5, 0, 0}, 2, 2},
        {"on the end plane", {0, 0.5, 10}, 2, 2},
        {"margin before the start", {0, 0, -0.5}, 2, 2},
        {"just beyond the start margin", {0, 0, -0.5001}, 0, 0},
        {"margin past the end", {0, 0, 10.5}, 2, 2},
        {"just beyond the end margin", {0, 0, 10.6}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Util::checkInsideCylinder(c.p, a, b, 1.0, 0.5), c.cylinder);
        // Equal radii make the cone a plain cylinder, so any difference between the two columns
        // comes from how the margin is used.
        EXPECT_EQ(Util::checkInsideConicalCylinder(c.p, a, b, 1.0, 1.0, 0.5), c.cone);
    }
}

TEST(UtilInside, ObliqueCylinderAndTaperedConeMeasureFromTheAxis) {
    // Axis from (1, 1, 1) along (0.6, 0.8, 0) for 5; (-0.8, 0.6, 0) is perpendicular to it.
    const DVect a(1, 1, 1), b(4, 5, 1), along(0.6, 0.8, 0), across(-0.8, 0.6, 0);
    // Position of the point in the frame of the axis: t along it, r across it and h along z. The
    // three directions are orthonormal, so the distance from the axis is √(r² + h²).
    struct Case {
        double t, r, h;
        int cylinder; // radius 1, margin 0
        int cone;     // radius 2 at a, 0 at b, margin 0: radius 2 − 2t/5
    };
    // At t = 1.25 the cone radius is 2 − 2.5/5 = 1.5, so r = 1.4 is inside the cone but outside
    // the cylinder, and h = 1.55 is outside both. At t = 5 the cone has shrunk to radius 0, and as
    // distance 0 is not below 0 even the axis point gives 0, while the cylinder reports its end
    // plane with 2.
    const Case cases[] = {
        {2.5, 0.9, 0, 1, 1}, {2.5, 1.1, 0, 0, 0}, {1.25, 1.4, 0, 0, 1}, {1.25, 0.3, 0.8, 1, 1},
        {1.25, 0, 1.55, 0, 0}, {0.05, 0.5, 0, 1, 1}, {-0.1, 0.5, 0, 0, 0}, {5, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t " + std::to_string(c.t) + " r " + std::to_string(c.r) + " h " + std::to_string(c.h));
        const DVect p = a + along * c.t + across * c.r + DVect(0, 0, c.h);
        EXPECT_EQ(Util::checkInsideCylinder(p, a, b, 1.0, 0.0), c.cylinder);
        EXPECT_EQ(Util::checkInsideConicalCylinder(p, a, b, 2.0, 0.0, 0.0), c.cone);
    }
}

TEST(UtilInside, SphereIncludesItsSurface) {
    const DVect c(1, 2, 3);
    // The distance is exactly 2 and counts as inside, unlike the radius of the cylinder test with
    // a margin, which is exclusive.
    EXPECT_TRUE(Util::checkInsideSphere({1, 2, 5}, c, 2));
    EXPECT_TRUE(Util::checkInsideSphere({2, 3, 4}, c, 2)); // distance √3
    EXPECT_FALSE(Util::checkInsideSphere({1, 2, 5.0001}, c, 2));
    EXPECT_FALSE(Util::checkInsideSphere({2.2, 3.2, 4.2}, c, 2)); // distance √4.32
}

TEST(UtilInside, TriangularPrismIsTheSameForEveryCornerOrder) {
    // Triangle (0,0,0), (4,0,0), (0,3,0) swept 2 straight down: inside when x, y ≥ 0,
    // x/4 + y/3 ≤ 1 and −2 ≤ z ≤ 0.  With thickness −2 it is swept up instead.
    const DVect V[3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    // All six permutations of the corners, three for each winding, so the result may depend
    // neither on the first corner nor on the sense of the triangle.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    struct Case {
        const char* name;
        DVect p;
        bool inside;
    };
    // For the slanted side, (2, 1.49) gives 2/4 + 1.49/3 = 0.997 and is just inside, while (3, 2)
    // gives 0.75 + 0.667 = 1.417 and is outside. Points on the given and on the swept triangle
    // belong to the prism.
    const Case cases[] = {
        {"interior", {1, 1, -1}, true},
        {"on the given triangle", {1, 1, 0}, true},
        {"on the swept triangle", {1, 1, -2}, true},
        {"just inside the slanted side", {2, 1.49, -1}, true},
        {"near the far corner", {3.9, 0.01, -1.99}, true},
        {"below the sweep", {1, 1, -2.01}, false},
        {"above the triangle", {1, 1, 0.01}, false},
        {"past the slanted side", {3, 2, -1}, false},
        {"west of the side x = 0", {-0.01, 1, -1}, false},
        {"south of the side y = 0", {1, -0.01, -1}, false},
    };
    for (const auto& o : orders) {
        for (double thickness : {2.0, -2.0}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(o[0]) + std::to_string(o[1]) +
                             std::to_string(o[2]) + " thickness " + std::to_string(thickness));
                // With dip 90° the sweep vector is (0, 0, −1), so a negative thickness sweeps
                // upward. Mirroring z puts the point in the same place relative to that prism, and
                // the expected answers stay valid.
                const DVect p = thickness > 0 ? c.p : DVect(c.p.x(), c.p.y(), -c.p.z());
                EXPECT_EQ(Util::checkInsideTriangularVolume(p, deg(90), 0.0, V[o[0]], V[o[1]], V[o[2]], thickness),
                          c.inside);
            }
        }
    }
}

TEST(UtilInside, DippingTriangularPrismAgreesWithBarycentricCoordinates) {
    // p = V1 + α(V2 − V1) + β(V3 − V1) + γ · 2 · dip vector lies in the prism exactly when
    // α, β ≥ 0, α + β ≤ 1 and 0 ≤ γ ≤ 1.
    const DVect v1(1, 2, 3), v2(4, 1, 2), v3(2, 5, 1);
    struct Case {
        double alpha, beta, gamma;
        bool inside;
    };
    // γ is the fraction of the sweep and the two others place the point in the triangle. (0.5,
    // 0.49) has the sum 0.99 and is inside, (0.5, 0.51) has 1.01 and is outside.
    const Case cases[] = {
        {0.2, 0.2, 0.5, true},   {0.01, 0.01, 0.01, true}, {0.3, 0.3, 0.99, true},   {0.5, 0.49, 0.5, true},
        {0.3, 0.3, 1.01, false}, {0.3, 0.3, -0.01, false}, {0.5, 0.51, 0.5, false},  {-0.01, 0.5, 0.5, false},
        {0.5, -0.01, 0.5, false}, {0.98, 0.01, 0.5, true}, {1.01, 0.0, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha) + " beta " + std::to_string(c.beta) + " gamma " +
                     std::to_string(c.gamma));
        // The sweep runs at a shallow angle to the triangle here: 2 along the dip vector is only
        // about 0.15 measured along the triangle's own normal. A test that mistook thickness for a
        // distance along that normal would fail.
        const DVect p = v1 + (v2 - v1) * c.alpha + (v3 - v1) * c.beta + kDip30_60 * (2 * c.gamma);
        EXPECT_EQ(Util::checkInsideTriangularVolume(p, deg(30), deg(60), v1, v2, v3, 2.0), c.inside);
        // Exchanging the second and third corner swaps α and β. The conditions on them are
        // symmetric, so the expected answer does not change.
        EXPECT_EQ(Util::checkInsideTriangularVolume(p, deg(30), deg(60), v1, v3, v2, 2.0), c.inside);
    }
}

TEST(UtilInside, CylinderSectorMeasuresItsAngleFromAxisCrossNormal) {
    // Level axis pointing north (dip 0, dip direction 0): A = (0, 10, 0), the reference
    // vector is along n = (0, 0, 1) and A × n points east, so the angle runs from east
    // (0) over up (π/2) and west (π) to down (3π/2).
    struct Case {
        const char* name;
        DVect p;
        double sector;
        bool inside;
    };
    // The sector limits the angle around the axis. Radius, start plane and end plane are all
    // inclusive in this overload, unlike the radius in the one that takes a margin. The 1e-12
    // added to 1.5π keeps rounding of the computed angle from deciding the case.
    const Case cases[] = {
        {"east, zero sector", {0.5, 5, 0}, 0.0, true},
        {"up, zero sector", {0, 5, 0.5}, 0.0, false},
        {"up, half", {0, 5, 0.5}, kPi, true},
        {"west, half", {-0.5, 5, 0}, kPi, true},
        {"down is 3π/2, not −π/2", {0, 5, -0.5}, kPi, false},
        {"down, three quarters", {0, 5, -0.5}, 1.5 * kPi + 1e-12, true},
        {"full circle", {0.3, 5, -0.4}, 2 * kPi, true},
        {"at the radius", {0, 5, -1}, 2 * kPi, true},
        {"beyond the radius", {0, 5, -1.01}, 2 * kPi, false},
        {"at the start face", {0.5, 0, 0}, 2 * kPi, true},
        {"before the start", {0.5, -0.01, 0}, 2 * kPi, false},
        {"at the far end", {0.5, 10, 0}, 2 * kPi, true},
        {"past the far end", {0.5, 10.01, 0}, 2 * kPi, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Util::checkInsideCylinder(c.p, 0.0, 0.0, DVect(), 10.0, c.sector, 1.0), c.inside);
    }
    // Axis straight down from (1, 1, 1): points below within the radius are inside the full cylinder.
    EXPECT_TRUE(Util::checkInsideCylinder({1.5, 1, -3}, deg(90), 0.0, {1, 1, 1}, 10.0, 2 * kPi, 1.0));
    // The axis points down from z = 1, so z = 3 lies 2 behind the start plane and is outside
    // although its distance from the axis is only 0.5.
    EXPECT_FALSE(Util::checkInsideCylinder({1.5, 1, 3}, deg(90), 0.0, {1, 1, 1}, 10.0, 2 * kPi, 1.0));
}

TEST(UtilInside, RectangularVolumeIsTheBoxOfItsFrameCoordinates) {
    // p = c + x s + y d + z n lies in the box of sizes 2, 4, 6 exactly when |x| ≤ 1,
    // 0 ≤ y ≤ 4 and |z| ≤ 3.
    struct Case {
        // Coordinates along strike, dip and normal measured from the reference point c, which is
        // the middle of the upper edge of the box and not its centre.
        DVect frame; // (x, y, z)
        bool inside;
    };
    const Case cases[] = {
        {{0, 2, 0}, true},    {{0.99, 3.99, 2.99}, true}, {{-0.99, 0.01, -2.99}, true}, {{1.01, 2, 0}, false},
        {{0, -0.01, 0}, false}, {{0, 4.01, 0}, false},    {{0, 2, 3.01}, false},         {{0, 2, -3.01}, false},
    };
    const DVect c(10, 20, 30);
    for (const Case& k : cases) {
        SCOPED_TRACE("frame " + std::to_string(k.frame.x()) + " " + std::to_string(k.frame.y()) + " " +
                     std::to_string(k.frame.z()));
        // The point is built from the hand-worked frame vectors, so an error in the frame that
        // Util derives from the angles cannot cancel out.
        const DVect p = c + kStrike30_60 * k.frame.x() + kDip30_60 * k.frame.y() + kNormal30_60 * k.frame.z();
        EXPECT_EQ(Util::checkInsideRectangularVolume(p, deg(30), deg(60), c, 2, 4, 6), k.inside);
    }
    // Level box x ∈ [−1, 1], y ∈ [0, 4], z ∈ [−3, 3]: faces count as inside.
    EXPECT_TRUE(Util::checkInsideRectangularVolume({1, 4, 3}, 0, 0, DVect(), 2, 4, 6));
    // The opposite corner of the same box. Level coordinates are exact, so points right on the
    // faces can be tested; in a tilted frame rounding could put them on either side.
    EXPECT_TRUE(Util::checkInsideRectangularVolume({-1, 0, -3}, 0, 0, DVect(), 2, 4, 6));
    // One unit up dip of the reference point, where the box has not yet begun, since it extends
    // only down dip from there.
    EXPECT_FALSE(Util::checkInsideRectangularVolume({0, -1, 0}, 0, 0, DVect(), 2, 4, 6));
}

TEST(UtilInside, InfinitePlaneSeamExcludesItsBoundary) {
    const DVect c(1, 2, 3);
    // The last argument is the half thickness: with the centre at z = 3 and 0.5 given, the seam
    // lies strictly between z = 2.5 and z = 3.5. Position within the plane has no influence.
    EXPECT_TRUE(Util::checkInsideInfinitePlaneSeam({50, -40, 3.4999}, 0, 0, c, 0.5));
    EXPECT_FALSE(Util::checkInsideInfinitePlaneSeam({50, -40, 3.5}, 0, 0, c, 0.5));
    EXPECT_FALSE(Util::checkInsideInfinitePlaneSeam({0, 0, 2.5}, 0, 0, c, 0.5));
    // A combination of strike and dip is perpendicular to the normal, so whatever the two factors
    // are, the distance from the plane stays 0 and the term added below alone decides.
    const DVect along = kStrike30_60 * 100 + kDip30_60 * 37; // far away within the plane
    EXPECT_TRUE(Util::checkInsideInfinitePlaneSeam(c + along + kNormal30_60 * 0.49, deg(30), deg(60), c, 0.5));
    EXPECT_TRUE(Util::checkInsideInfinitePlaneSeam(c + along - kNormal30_60 * 0.49, deg(30), deg(60), c, 0.5));
    EXPECT_FALSE(Util::checkInsideInfinitePlaneSeam(c + along + kNormal30_60 * 0.51, deg(30), deg(60), c, 0.5));
    EXPECT_FALSE(Util::checkInsideInfinitePlaneSeam(c + along - kNormal30_60 * 0.51, deg(30), deg(60), c, 0.5));
}

TEST(UtilInside, CheckPlaneAcceptsTheNonNegativeSideAndThePlaneItself) {
    // Through a = origin and b = (1, 0, 0) containing n = (0, 0, 1): the plane y = 0;
    // (p − a) × (p − b) has z component y, so y ≥ 0 is accepted.
    const DVect a(0, 0, 0), b(1, 0, 0), n(0, 0, 1);
    EXPECT_TRUE(Util::checkPlane({0.5, 1, 0}, a, b, n));
    // y = 0 makes the product zero, which is accepted. The point also lies beyond b and off z = 0,
    // so the whole plane counts and not just the stretch from a to b.
    EXPECT_TRUE(Util::checkPlane({3, 0, 7}, a, b, n));
    EXPECT_TRUE(Util::checkPlane({-4, 1e-9, -2}, a, b, n));
    EXPECT_FALSE(Util::checkPlane({0.5, -1, 0}, a, b, n));
    EXPECT_FALSE(Util::checkPlane({0.5, 1, 0}, b, a, n)); // swapping a and b turns the side round
}

TEST(UtilInside, PointRectangleIntersectUsesTheHalfExtentsAcrossBothCentreLines) {
    struct Case {
        const char* name;
        DVect frame; // offsets along s, d and n from the centre
        bool inside;
    };
    // The half extents are 1 along strike and 2 along dip, and the distances are measured in
    // space. A point 0.5 off the plane above the centre is therefore still accepted, and it fails
    // at 1.5 because that exceeds 1. A caller who needs the point to be in the plane has to check
    // that separately.
    const Case cases[] = {
        {"centre", {0, 0, 0}, true},
        {"near a corner", {0.99, 1.99, 0}, true},
        {"past the side", {1.01, 0, 0}, false},
        {"past the end", {0, 2.01, 0}, false},
        // Off the plane the distances to the centre lines grow with the offset.
        {"slightly off the plane", {0, 0, 0.5}, true},
        {"off the plane further than the half width", {0, 0, 1.5}, false},
    };
    const DVect c(3, -2, 5);
    // The corners come from calculateRectangleVertices, whose order around the rectangle the
    // function relies on to find the two centre lines.
    const std::vector<DVect> corners = Util::calculateRectangleVertices(2, 4, c, deg(30), deg(60));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const DVect p = c + kStrike30_60 * k.frame.x() + kDip30_60 * k.frame.y() + kNormal30_60 * k.frame.z();
        EXPECT_EQ(Util::pointRectangleIntersect(p, corners), k.inside);
    }
    // Fewer than four corners do not describe a rectangle: the answer is false, even for the
    // centre.
    EXPECT_FALSE(Util::pointRectangleIntersect(c, std::vector<DVect>(corners.begin(), corners.begin() + 3)));
    // Level rectangle x ∈ [−1, 1], y ∈ [−2, 2]: its edges belong to it.
    const std::vector<DVect> level = Util::calculateRectangleVertices(2, 4, DVect(), 0, 0);
    EXPECT_TRUE(Util::pointRectangleIntersect({1, 0.5, 0}, level));
    EXPECT_TRUE(Util::pointRectangleIntersect({-0.3, -2, 0}, level));
    EXPECT_FALSE(Util::pointRectangleIntersect({1.001, 0.5, 0}, level));
}

// ------------------------------------------------------------------ intersections

TEST(UtilIntersect, LinePlaneIntersectThresholdAndSignedParameter) {
    const DVect P0(0, 0, 5), n(0, 0, 1);
    struct Case {
        const char* name;
        DVect L0, u;
        bool hit;
        double t;
    };
    // t = (P0 − L0) · n / (u · n), in multiples of u, which need not have unit length: (5 − 0)/2 =
    // 2.5 and (5 − 9)/2 = −2. A negative t still counts as a hit, so the line is endless in both
    // directions.
    const Case cases[] = {
        {"upward line", {1, 2, 0}, {0, 0, 2}, true, 2.5},
        {"behind the line point", {1, 2, 9}, {0, 0, 2}, true, -2},
        {"|u · n| exactly 1e-7", {0, 0, 0}, {1, 0, 1e-7}, true, 5e7},
        {"|u · n| just below 1e-7", {0, 0, 0}, {1, 0, 0.99e-7}, false, -123},
        {"parallel", {0, 0, 0}, {1, 1, 0}, false, -123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A miss must leave t as it was, so the missing cases expect this start value back.
        double t = -123;
        EXPECT_EQ(Util::linePlaneIntersect(P0, n, c.L0, c.u, t), c.hit);
        EXPECT_NEAR(t, c.t, 1e-6);
    }
    // Unlike linePlaneIntersect, the segment form takes two end points and asks whether they lie
    // on different sides of the plane. An end on the plane counts as meeting it.
    EXPECT_TRUE(Util::linePlaneIntersection(P0, n, {0, 0, 5}, {1, 1, 9}));  // one end on the plane
    EXPECT_TRUE(Util::linePlaneIntersection(P0, n, {0, 0, 4}, {1, 1, 9}));  // opposite sides
    EXPECT_FALSE(Util::linePlaneIntersection(P0, n, {0, 0, 6}, {1, 1, 9})); // same side
}

TEST(UtilIntersect, LineLineIntersectFindsNearestPointOnTheFirstSegment) {
    const DVect A[2] = {{0, 0, 0}, {2, 0, 0}};
    struct Case {
        const char* name;
        // The two lines never meet, as they are one unit apart in z. What is found is the point of
        // the first segment nearest to the second line, so at bx = 1 the result is (1, 0, 0) with
        // z = 0.
        double bx; // second line runs along y at x = bx, one unit above the first
        bool hit;
        DVect point;
    };
    // Both ends of the first segment count as hits, but a nearest point just beyond them is
    // refused, and then the output keeps the value (9, 9, 9) it had before.
    const Case cases[] = {
        {"middle", 1, true, {1, 0, 0}},
        {"at A0", 0, true, {0, 0, 0}},
        {"at A1", 2, true, {2, 0, 0}},
        {"before A0", -0.1, false, {9, 9, 9}},
        {"beyond A1", 2.1, false, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DVect B[2] = {{c.bx, -1, 1}, {c.bx, 1, 1}};
        DVect out(9, 9, 9);
        EXPECT_EQ(Util::lineLineIntersect(A, B, out), c.hit);
        expectNear(out, c.point, 1e-12);
    }
    // Parallel lines have no single nearest point, so the call reports failure and leaves the
    // output alone.
    const DVect parallel[2] = {{0, 1, 0}, {5, 1, 0}};
    DVect out(9, 9, 9);
    EXPECT_FALSE(Util::lineLineIntersect(A, parallel, out));
    EXPECT_EQ(out, DVect(9, 9, 9));
}

TEST(UtilIntersect, PlaneSectionOfBoxIsOrderedClockwiseAroundTheFirstCrossing) {
    struct Case {
        const char* name;
        Cube<double> box;
        DVect P0, n;
        std::vector<DVect> expected;
    };
    // The order is clockwise when looking against the normal, starting from the crossing found
    // first. In the mid-plane case, seen from above, it goes (−1, 2), (−1, 5), (3, 5), (3, 2).
    // Equal points are not merged, so callers have to expect repeated corners.
    const Case cases[] = {
        {"horizontal mid plane meets the four vertical edges", Cube<double>(-1, 3, 2, 5, 0, 4), {0, 0, 2}, {0, 0, 1},
         {{-1, 2, 2}, {-1, 5, 2}, {3, 5, 2}, {3, 2, 2}}},
        // x + y + z = 1.5 cuts the unit cube in a regular hexagon.
        {"hexagon", Cube<double>(0, 1, 0, 1, 0, 1), {0.5, 0.5, 0.5}, {1, 1, 1},
         {{1, 0.5, 0}, {1, 0, 0.5}, {0.5, 0, 1}, {0, 0.5, 1}, {0, 1, 0.5}, {0.5, 1, 0}}},
        // Only the corner: edges 1, 2 and 7 pass through it and each adds it.
        {"plane touching a corner", Cube<double>(0, 1, 0, 1, 0, 1), {0, 0, 0}, {1, 1, 1},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // x + y − z = 0 through the corner O: crossings in edge order O (1), O (2), A (4), O (7),
        // B (8), A (9); six points, so edges 10–12 (which would add A, B, B) are not tried.
        // Only the last A moves, in front of B.
        {"plane through the first crossing's corner", Cube<double>(0, 1, 0, 1, 0, 1), {0, 0, 0}, {1, 1, -1},
         {{0, 0, 0}, {0, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 1, 1}}},
        {"plane missing the box", Cube<double>(0, 1, 0, 1, 0, 1), {0, 0, 7}, {0, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<DVect> out;
        Util::findIntersectCubePoints(c.P0, c.n, c.box, out);
        expectCorners(std::vector<DVect>(out.begin(), out.end()), c.expected, 1e-12);
    }
}

TEST(UtilIntersect, SegmentDiskIntersect) {
    const DVect c(0, 0, 0), n(0, 0, 1);
    struct Case {
        const char* name;
        DVect a, b;
        double extension;
        bool hit;
    };
    // The extension lengthens the segment past its end: from z = 0.01 another 0.02 reaches −0.01
    // and crosses the disk. The rim belongs to the disk. A segment lying in the plane is no hit
    // even though it runs right across the disk, and a segment of zero length is none either.
    const Case cases[] = {
        {"crossing inside", {0.5, 0, -1}, {0.5, 0, 1}, 0, true},
        {"crossing outside the radius", {1.5, 0, -1}, {1.5, 0, 1}, 0, false},
        {"ends short of the plane", {0.5, 0, 1}, {0.5, 0, 0.01}, 0, false},
        {"ends short, reached by the extension", {0.5, 0, 1}, {0.5, 0, 0.01}, 0.02, true},
        {"touches the plane exactly at the radius", {1, 0, 0}, {1, 0, 1}, 0, true},
        {"slanted crossing inside", {-1, 0, -1}, {1.5, 0, 1}, 0, true},   // crosses at x = 0.25
        {"slanted crossing outside", {0, 0, -1}, {2.4, 0, 1}, 0, false},  // crosses at x = 1.2
        {"lying in the plane", {-1, 0, 0}, {1, 0, 0}, 0, false},
        {"degenerate segment", {0, 0, 0}, {0, 0, 0}, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Util::segmentDiskIntersect(c, n, 1.0, k.a, k.b, k.extension), k.hit);
    }
    EXPECT_TRUE(Util::segmentDiskIntersect(c, n, 1.0, {0.5, 0, -1}, {0.5, 0, 1})); // default: no extension
}

TEST(UtilIntersect, DistancesAndProjections) {
    struct Case {
        const char* name;
        DVect p, a, b;
        double d2;
    };
    // The distances are squared. Outside the segment the nearer end counts: (−1, 1, 0) gives 1 + 1
    // = 2 and (6, 0, 2) gives 4 + 4 = 8. A segment of zero length acts as its single point, here 1
    // + 4 = 5.
    const Case cases[] = {
        {"foot inside", {2, 3, 0}, {0, 0, 0}, {4, 0, 0}, 9},
        {"before a", {-1, 1, 0}, {0, 0, 0}, {4, 0, 0}, 2},
        {"past b", {6, 0, 2}, {0, 0, 0}, {4, 0, 0}, 8},
        {"oblique segment", {0, 5, 0}, {0, 0, 0}, {3, 4, 0}, 9}, // distance 3 from the line 4x = 3y
        {"degenerate segment", {2, 3, 1}, {1, 1, 1}, {1, 1, 1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Util::segmentPointDistance2(c.p, c.a, c.b), c.d2, 1e-12);
    }
    // The distance is signed, positive on the side the normal points to: −1 − 2 = −3. The
    // arguments are normal, point of the plane, then the point measured.
    EXPECT_DOUBLE_EQ(Util::distanceToPlane({0, 0, 1}, {0, 0, 2}, {5, 5, -1}), -3);
    EXPECT_DOUBLE_EQ(Util::distanceToPlane({0.6, 0.8, 0}, {1, 1, 1}, {4, 5, 9}), 5);
    // The line is given by a point and a unit direction: (3, 4, 7) · (0.6, 0.8, 0) = 5, and five
    // steps along the direction from (1, 1, 0) end at (4, 5, 0).
    expectNear(Util::projectPointOnLine({1, 1, 0}, {0.6, 0.8, 0}, {4, 5, 7}), {4, 5, 0}, 1e-12);
}

// ------------------------------------------------------------------ rotations and polygons

TEST(UtilRotate, QuarterTurnsAndTheirInverses) {
    struct Case {
        const char* name;
        bool aboutZ;
        bool inverse;
        DVect in, out;
    };
    // The rotations take sine and cosine, not the angle, so 1 and 0 mean a quarter turn. Positive
    // turns are counter-clockwise when looking against the axis: x towards y about z, and y
    // towards z about x.
    const Case cases[] = {
        {"z: east to north", true, false, {1, 0, 5}, {0, 1, 5}},
        {"z inverse: east to south", true, true, {1, 0, 5}, {0, -1, 5}},
        {"z: north to west", true, false, {0, 2, -1}, {-2, 0, -1}},
        {"x: north to up", false, false, {5, 1, 0}, {5, 0, 1}},
        {"x inverse: north to down", false, true, {5, 1, 0}, {5, 0, -1}},
        {"x: up to south", false, false, {-3, 0, 2}, {-3, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVect v = c.in;
        if (c.aboutZ)
            Util::rotateZ(1.0, 0.0, v, c.inverse);
        else
            Util::rotateX(1.0, 0.0, v, c.inverse);
        expectNear(v, c.out, 1e-15);
    }
    const double s = std::sin(0.7), co = std::cos(0.7);
    DVect v(1.5, -2.5, 3.5);
    Util::rotateZ(s, co, v, false);
    EXPECT_NEAR(v.mag(), DVect(1.5, -2.5, 3.5).mag(), 1e-12);
    // With the same sine and cosine the inverse flag undoes the turn, so the start vector returns.
    // About x the two are applied the other way round, inverse first.
    Util::rotateZ(s, co, v, true);
    expectNear(v, {1.5, -2.5, 3.5}, 1e-12);
    Util::rotateX(s, co, v, true);
    Util::rotateX(s, co, v, false);
    expectNear(v, {1.5, -2.5, 3.5}, 1e-12);
}

TEST(UtilPolygon, FindPerpAndPolygonCornersMatchHandWorkedAxes) {
    expectNear(Util::findPerp({-1, 0, 0}), {0, 0, 1}); // auxiliary axis z
    expectNear(Util::findPerp({0, 0, 1}), {1, 0, 0}); // auxiliary axis x
    // A vector has many perpendiculars, so for general input just the two required properties are
    // checked: unit length and a right angle to v. None of the inputs has unit length.
    for (const DVect& v : {DVect(1, 2, 3), DVect(0.95, 0.1, -0.2), DVect(-3, 0.5, 0.5)}) {
        const DVect w = Util::findPerp(v);
        EXPECT_NEAR(w.mag(), 1.0, 1e-12);
        EXPECT_NEAR(w.dot(v), 0.0, 1e-12);
    }

    struct Case {
        const char* name;
        DVect centre, normal;
        double radius;
        int count;
        std::vector<DVect> expected;
    };
    const double h = std::sqrt(3.0); // 2 sin 60°
    // Corner k is centre + radius · (w · cos(2πk/n) + u · sin(2πk/n)), with w from findPerp and u
    // = normal × w. For the triangle k = 1 is at 120°: z = 1 − 2 · 0.5 = 0 and y = 1 − 2 · 0.8660
    // = 1 − h.
    const Case cases[] = {
        {"square about z", {0, 0, 0}, {0, 0, 1}, 1, 4, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}},
        // normal along x: u = (0, −1, 0), w = (0, 0, 1)
        {"triangle about x", {1, 1, 1}, {1, 0, 0}, 2, 3, {{1, 1, 3}, {1, 1 - h, 0}, {1, 1 + h, 0}}},
        {"no corners", {0, 0, 0}, {0, 0, 1}, 1, 0, {}},
        {"negative count", {0, 0, 0}, {0, 0, 1}, 1, -2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old point must also vanish when the count is zero or negative; those cases expect an
        // empty result.
        QVector<DVect> out{DVect(9, 9, 9)}; // replaced, not appended to
        Util::createPoligon(out, c.centre, c.normal, c.radius, c.count);
        expectCorners(std::vector<DVect>(out.begin(), out.end()), c.expected, 1e-12);
    }
}

}  // namespace util_test
