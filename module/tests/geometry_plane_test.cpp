// Planes and spheres: distances, projections, intersections, printing and archive.
#include "geometry/plane.h"
#include "geometry/sphere.h"

#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace geometry_plane_test {

using kavoro::Cube;
using kavoro::DVect;
using kavoro::Orientation3;
using kavoro3d::IPlane;
using kavoro3d::Plane;
using kavoro3d::Sphere;

// The normal is set before the origin. The offset has to come out the same the other way round,
// which is checked further down.
Plane planeThrough(const DVect& origin, const DVect& normal) {
    Plane p;
    p.setNormal(normal);
    p.setOrigin(origin);
    return p;
}

TEST(Plane, DistancesSignsAndProjectionsFollowTheNormal) {
    Plane fresh;
    EXPECT_EQ(fresh.offset(), 0.0);
    // With an offset of 0 the distance is just the projection on the normal, whatever normal a new
    // plane has.
    EXPECT_EQ(fresh.distance({3, 4, 5}), fresh.normal().dot(DVect(3, 4, 5)));

    const Plane p = planeThrough({0, 0, 5}, {0, 0, 1});
    EXPECT_EQ(p.offset(), 5.0);
    EXPECT_EQ(p.distance({0, 0, 7}), 2.0);
    EXPECT_EQ(p.getDistance({0, 0, 7}), 2.0);
    // The signed distance runs against the normal: a point 2 above the plane has distance 2 but
    // signed distance -2. The sign function goes with the signed one.
    EXPECT_EQ(p.signedDistance({0, 0, 7}), -2.0);
    EXPECT_EQ(p.signOfDistance({0, 0, 7}), -1);
    EXPECT_EQ(p.signOfDistance({0, 0, 3}), 1);
    // The sum is still a double other than 5, so a result of 0 shows that a small tolerance is
    // applied.
    EXPECT_EQ(p.signOfDistance({0, 0, 5 + 1e-15}), 0);
    EXPECT_EQ(p.closestPoint({1, 2, 9}), DVect(1, 2, 5));
    EXPECT_EQ(p.getClosestPoint({1, 2, 5}), DVect(1, 2, 5));

    const Plane tilted = planeThrough({1, 2, 3}, {1, 1, 1});
    // The normal is brought to unit length, so the distance of the zero point is (-1 - 2 - 3) /
    // sqrt(3).
    EXPECT_NEAR(tilted.distance({0, 0, 0}), -6.0 / std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(tilted.distance(tilted.closestPoint({7, -2, 4})), 0.0, 1e-14);
    EXPECT_EQ(Plane(tilted).offset(), tilted.offset());
    Plane byFlag;
    byFlag.setOrigin({1, 2, 3});
    byFlag.setNormal({1, 1, 1}, true);
    EXPECT_EQ(byFlag.offset(), tilted.offset());
    EXPECT_EQ(byFlag.normal(), tilted.normal());
    Plane byOrientation;
    byOrientation.setOrigin({1, 2, 3});
    byOrientation.setOrientation(Orientation3(DVect(1, 1, 1)));
    EXPECT_EQ(byOrientation.offset(), tilted.offset());
}

TEST(Plane, SegmentCrossingsReportSideAndFraction) {
    const Plane p = planeThrough({0, 0, 0}, {0, 0, 1});
    struct Case {
        DVect a, b;
        IPlane::IntersectCode code;
        double t;
    };
    // A fraction of -1 marks a segment with no crossing. From z = -1 to 3 the plane lies 1/4 of
    // the way along, and from 3 to -1 it lies 3/4. A start on the plane counts as ToNegative with
    // fraction 0, even if the end is on the plane too.
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, -2}, IPlane::BothNegative, -1},
        {{0, 0, 1}, {0, 0, 2}, IPlane::BothPositive, -1},
        {{0, 0, -1}, {0, 0, 3}, IPlane::ToPositive, 0.25},
        {{0, 0, 3}, {0, 0, -1}, IPlane::ToNegative, 0.75},
        {{1, 1, 0}, {0, 0, -2}, IPlane::ToNegative, 0.0},
        {{1, 1, 0}, {2, 2, 0}, IPlane::ToNegative, 0.0},
    };
    for (const Case& c : cases) {
        DVect point(9, 9, 9);
        // Starts at the value expected when there is no crossing. The point is compared only when
        // there is one.
        double t = -1;
        EXPECT_EQ(p.getIntersection(c.a, c.b, &point, &t), c.code);
        EXPECT_EQ(t, c.t);
        if (c.t >= 0) {
            EXPECT_EQ(point, c.a + (c.b - c.a) * c.t);
        }
    }

    DVect at;
    EXPECT_TRUE(p.intersectsSegment({0, 0, -1}, {0, 0, 3}, &at));
    EXPECT_EQ(at, DVect(0, 0, 0));
    EXPECT_TRUE(p.intersectsSegment({0, 0, 0}, {1, 0, 1}, &at)); // starts at the origin
    EXPECT_EQ(at, DVect(0, 0, 0));
    EXPECT_FALSE(p.intersectsSegment({0, 0, 1}, {5, 0, 1}, &at)); // parallel
    EXPECT_FALSE(p.intersectsSegment({0, 0, 1}, {0, 0, 2}, &at));
    EXPECT_FALSE(p.intersectsSegment({0, 0, -2}, {0, 0, -1}, &at));
    EXPECT_TRUE(p.intersectsSegment({2, 0, 1}, {2, 0, -1}, &at));
    EXPECT_EQ(at, DVect(2, 0, 0));
}

TEST(Plane, MeetsBoxesAndOtherPlanes) {
    const Plane p = planeThrough({0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(p.intersects(Cube<double>(-1, 1, -1, 1, -1, 1)));
    EXPECT_TRUE(p.intersects(Cube<double>(-1, 1, -1, 1, 0, 1))); // a corner on the plane
    EXPECT_FALSE(p.intersects(Cube<double>(-1, 1, -1, 1, 0.5, 1)));
    EXPECT_FALSE(p.intersects(Cube<double>(-1, 1, -1, 1, -2, -0.5)));

    DVect point(7, 7, 7), dir(7, 7, 7);
    EXPECT_FALSE(p.intersects(planeThrough({0, 0, 1}, {0, 0, 1}), &point, &dir));
    // The same plane with its normal turned round: the answer is true, but there is no single line
    // to report, so the point and direction keep their old values.
    EXPECT_TRUE(p.intersects(planeThrough({3, 4, 0}, {0, 0, -1}), &point, &dir));
    EXPECT_EQ(point, DVect(7, 7, 7));
    EXPECT_EQ(dir, DVect(7, 7, 7));

    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n = 0; n < 50; ++n) {
        const Plane a = planeThrough({u(random), u(random), u(random)}, {u(random), u(random), u(random)});
        const Plane b = planeThrough({u(random), u(random), u(random)}, {u(random), u(random), u(random)});
        // The line is checked by its properties: its point lies on both planes, and its direction
        // has unit length and is perpendicular to both normals.
        ASSERT_TRUE(a.intersects(b, &point, &dir));
        EXPECT_NEAR(a.distance(point), 0.0, 1e-9);
        EXPECT_NEAR(b.distance(point), 0.0, 1e-9);
        EXPECT_NEAR(dir.mag(), 1.0, 1e-12);
        EXPECT_NEAR(dir.dot(a.normal()), 0.0, 1e-12);
        EXPECT_NEAR(dir.dot(b.normal()), 0.0, 1e-12);
    }
}

TEST(Plane, PrintsOriginAndNormalOrDipAndDipDirection) {
    QString text;
    QTextStream out(&text);
    planeThrough({1, 2, 3}, {0, 0, 1}).print(out);
    // The stream holds its output back, so the string is complete only after the flush.
    out.flush();
    EXPECT_EQ(text, "plane through (1.0000000e+00,2.0000000e+00,3.0000000e+00)\n"
                    "          with normal (0.0000000,0.0000000,1.0000000)");

    QString angles;
    QTextStream out2(&angles);
    Plane p;
    // The orientation takes radians. 30 and 120 degrees go in, and the printed text shows them in
    // degrees again.
    p.setOrientation(Orientation3(30 * 0.017453292519943295, 120 * 0.017453292519943295));
    p.print(out2);
    out2.flush();
    EXPECT_EQ(angles, "plane through (0.0000000e+00,0.0000000e+00,0.0000000e+00)\n"
                      "          with dip 3.000000e+01 and dip direction 1.200000e+02");
}

// Works for any type with an archive method. The value is not const because that method also
// reads.
template <typename Value>
QByteArray savedBytes(Value& v) {
    kavoro::StateArchive archive;
    v.archive(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

// The type needs a default constructor. The value goes through the archive a second time after
// remap, as part of the same restore.
template <typename Value>
Value restoredFrom(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive archive(buffer);
    Value v;
    v.archive(archive);
    archive.remap();
    v.archive(archive);
    archive.endRemap();
    return v;
}

TEST(Plane, AndSphereComeBackFromTheArchiveAsSaved) {
    Plane p = planeThrough({1.5, -2, 3.25}, {0.3, -0.4, 1});
    const QByteArray bytes = savedBytes(p);
    Plane back = restoredFrom<Plane>(bytes);
    EXPECT_EQ(back.origin(), p.origin());
    EXPECT_EQ(back.orientation(), p.orientation());
    EXPECT_EQ(back.offset(), p.offset());
    // Saving the restored plane must give the same bytes, which also covers stored state that the
    // checks above do not ask for.
    EXPECT_EQ(savedBytes(back), bytes);

    Sphere s({1, 2, 3}, 0.75);
    const QByteArray sphereBytes = savedBytes(s);
    Sphere sback = restoredFrom<Sphere>(sphereBytes);
    EXPECT_EQ(sback.position(), s.position());
    EXPECT_EQ(sback.radius(), s.radius());
    EXPECT_EQ(savedBytes(sback), sphereBytes);
}

TEST(Sphere, PointAndBoxTestsAddTheToleranceToTheSquaredRadius) {
    const Sphere s({0, 0, 0}, 1.0);
    EXPECT_TRUE(s.isIn({1, 0, 0}, 0.0));
    EXPECT_TRUE(s.isIn({std::sqrt(1.0 + 1e-7), 0, 0}, 1e-7));
    // With the tolerance added to the radius itself, the limit would be near 1 + 1e-7 and this
    // point, near 1 + 5.1e-8, would be inside. Added to the squared radius, it leaves the point
    // just outside.
    EXPECT_FALSE(s.isIn({std::sqrt(1.0 + 1e-7) + 1e-9, 0, 0}, 1e-7));

    // A box wholly inside the sphere counts as meeting it, and so does one that only touches it,
    // as on the next line.
    EXPECT_TRUE(s.intersects(Cube<double>(-0.1, 0.1, -0.1, 0.1, -0.1, 0.1), 0.0));
    EXPECT_TRUE(s.intersects(Cube<double>(1, 2, -1, 1, -1, 1), 0.0));
    EXPECT_FALSE(s.intersects(Cube<double>(1.01, 2, -1, 1, -1, 1), 0.0));
    // The nearest edge of the box has a squared distance of 0.64 + 0.64 = 1.28, although each side
    // alone is within reach.
    EXPECT_FALSE(s.intersects(Cube<double>(0.8, 2, 0.8, 2, -1, 1), 0.0)); // corner beyond the radius

    const double h = 0.5;
    EXPECT_TRUE(s.boxIsIn(Cube<double>(-h, h, -h, h, -h, h), 1e-7));
    // A box in one octant of which only the far corner lies outside.
    for (int octant = 0; octant < 8; ++octant) {
        Cube<double> box;
        for (int a = 0; a < 3; ++a) {
            // Each bit of octant picks the side of one axis. The far corner has a squared distance
            // of 3 * 0.49 = 1.47, and no other corner has more than 0.98. A radius of 1 therefore
            // fails on that corner alone, while 1.22, squared 1.4884, takes it in.
            const double far = octant >> a & 1 ? -0.7 : 0.7;
            box[2 * a] = std::min(0.0, far);
            box[2 * a + 1] = std::max(0.0, far);
        }
        EXPECT_FALSE(s.boxIsIn(box, 1e-7)) << octant;
        EXPECT_TRUE(Sphere({0, 0, 0}, 1.22).boxIsIn(box, 1e-7)) << octant;
    }
    EXPECT_FALSE(s.isInBox(Cube<double>(2, 3, 2, 3, 2, 3), 1e-7));
}

TEST(Sphere, CommonVolumeMatchesTheLensFormula) {
    const double pi = 3.141592653589793;
    EXPECT_EQ(Sphere({0, 0, 0}, 1).areaOfIntersection(Sphere({2, 0, 0}, 1)), 0.0);
    // Despite its name the method gives a volume: two unit balls at distance 1 share a lens of 5 *
    // pi / 12.
    EXPECT_NEAR(Sphere({0, 0, 0}, 1).areaOfIntersection(Sphere({1, 0, 0}, 1)), 5 * pi / 12, 1e-14);
    // A sphere wholly inside the other gives 0, not the volume of the smaller one, so 0 does not
    // mean that the two are apart.
    EXPECT_EQ(Sphere({0, 0, 0}, 3).areaOfIntersection(Sphere({0.5, 0, 0}, 1)), 0.0);
    EXPECT_EQ(Sphere({0, 0, 0}, 3).areaOfIntersection(Sphere({0, 0, 0}, 1)), 0.0);
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> u(0.1, 2.0);
    for (int n = 0; n < 100; ++n) {
        const double r1 = u(random), r2 = u(random);
        // Spreads the distance between |r1 - r2| and r1 + r2, where the surfaces cross and the
        // lens formula holds. Radii of 1 and 0.5 give distances from 0.5 to 1.5.
        const double d = std::fabs(r1 - r2) + (r1 + r2 - std::fabs(r1 - r2)) * (u(random) - 0.1) / 1.9;
        const double lens = pi * (r1 + r2 - d) * (r1 + r2 - d) *
                            (d * d + 2 * d * (r1 + r2) - 3 * (r1 - r2) * (r1 - r2)) / (12 * d);
        // The allowed error grows with the volume, so large lenses are not held to an absolute
        // limit.
        EXPECT_NEAR(Sphere({0, 0, 0}, r1).areaOfIntersection(Sphere({0, d, 0}, r2)), lens, 1e-12 * (1 + lens));
    }
}

} // namespace geometry_plane_test
