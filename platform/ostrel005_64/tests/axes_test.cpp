/*
 * Checks the 3D and 2D axis frames: how they are set from angles or from a direction, and how
 * points pass between local and global coordinates. Simple angles are compared with axes written
 * out by hand, while sweeps over many angles check properties such as unit length, right angles
 * and handedness. Orientation3 supplies the plane normal and strike that the 3D frame has to agree
 * with.
 */
#include "ostrel005_64/axes.h"
#include "ostrel005_64/orientation.h"

#include <gtest/gtest.h>

#include <numbers>

namespace axes_test {

using kavoro::Axes2D;
using kavoro::Axes3D;
using kavoro::DVect;
using kavoro::DVect2;
using kavoro::Orientation3;

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180.0;

void expectNear(const DVect& a, const DVect& b, double tol = 1e-15) {
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// Unit length and right angles alone would also accept a mirrored frame, so the cross product e1 x
// e2 = e3 is what settles the handedness.
void expectOrthonormalRightHanded(const Axes3D& a, double tol = 1e-15) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.getDir(i).mag(), 1.0, tol);
        for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(a.getDir(i).dot(a.getDir(j)), 0.0, tol);
    }
    expectNear(a.e1().cross(a.e2()), a.e3(), tol);
}

TEST(Axes3D, DefaultIsTheGlobalFrame) {
    const Axes3D a;
    EXPECT_EQ(a.e1(), DVect(1, 0, 0));
    EXPECT_EQ(a.e2(), DVect(0, 1, 0));
    EXPECT_EQ(a[2], DVect(0, 0, 1));
    EXPECT_EQ(a.getOrigin(), DVect(0, 0, 0));
}

TEST(Axes3D, ZeroOrientationIsUpEastNorth) {
    Axes3D a;
    a.setOrientation(0.0, 0.0, 0.0);
    expectNear(a.e1(), DVect(0, 0, 1));
    expectNear(a.e2(), DVect(1, 0, 0));
    expectNear(a.e3(), DVect(0, 1, 0));
}

TEST(Axes3D, OrientationOfAVerticalPlaneDippingEast) {
    // Dip 90, dip direction 90: normal east, strike south, dip vector straight down.
    struct Case {
        double roll;
        DVect e2, e3;
    };
    const Case cases[] = {
        {0.0, {0, -1, 0}, {0, 0, -1}},   // e2 = strike
        {90 * deg, {0, 0, -1}, {0, 1, 0}}, // e2 = dip vector
        {180 * deg, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Axes3D a;
        // Roll turns e2 within the plane from the strike towards the dip vector, and e3 follows as
        // e1 x e2. At roll 90 e2 is (0, 0, -1), so e3 = (1, 0, 0) x (0, 0, -1) = (0, 1, 0).
        a.setOrientation(90 * deg, 90 * deg, c.roll);
        expectNear(a.e1(), DVect(1, 0, 0));
        expectNear(a.e2(), c.e2);
        expectNear(a.e3(), c.e3);
    }
}

TEST(Axes3D, OrientationGivesRightHandedFrameWithThePlaneNormalFirst) {
    for (double dip : {0.0, 10.0, 45.0, 89.0, 90.0, 135.0})
        for (double dd : {0.0, 30.0, 180.0, 271.0})
            for (double roll : {-60.0, 0.0, 75.0}) {
                Axes3D a;
                a.setOrientation(dip * deg, dd * deg, roll * deg);
                expectOrthonormalRightHanded(a);
                expectNear(a.e1(), Orientation3::getNormFromDipDD(dip * deg, dd * deg));
                // e2 lies in the plane at roll angle from the strike.
                EXPECT_NEAR(a.e2().dot(Orientation3::getStrikeFromDipDD(dd * deg)), std::cos(roll * deg), 1e-15);
            }
}

TEST(Axes3D, MakePutsTheDirectionThirdAndTurnsTheOthersByTheAngle) {
    // The length of 5 must drop out: only the direction of the argument counts.
    const Axes3D z0 = Axes3D::make(DVect(0, 0, 5), 0.0);
    expectNear(z0.e1(), DVect(1, 0, 0));
    expectNear(z0.e2(), DVect(0, 1, 0));
    expectNear(z0.e3(), DVect(0, 0, 1));
    const Axes3D z90 = Axes3D::make(DVect(0, 0, 1), pi / 2);
    expectNear(z90.e1(), DVect(0, 1, 0));
    expectNear(z90.e2(), DVect(-1, 0, 0));

    // The directions are mostly not of unit length, and the last lies only 1e-9 off straight down,
    // where a cross product with the z axis almost vanishes.
    for (const DVect& d : {DVect(1, 0, 0), DVect(0, -2, 0), DVect(1, 1, 1), DVect(-3, 0.5, -0.1), DVect(1e-9, 0, -1)}) {
        const Axes3D a = Axes3D::make(d, 0.7);
        expectNear(a.e3(), d.unit());
        expectOrthonormalRightHanded(a);
        // The angle turns e1 towards e2 about e3.
        const Axes3D b = Axes3D::make(d, 0.0);
        // The cosine is the same for +0.7 and -0.7, so the sine against the unturned e2 is needed
        // to fix the sense of the turn.
        EXPECT_NEAR(a.e1().dot(b.e1()), std::cos(0.7), 1e-15);
        EXPECT_NEAR(a.e1().dot(b.e2()), std::sin(0.7), 1e-15);
    }
}

TEST(Axes3D, LocalAndGlobalCoordinates) {
    Axes3D a;
    a.setOrientation(0.0, 0.0, 0.0); // e1 up, e2 east, e3 north
    a.setOrigin(DVect(1, 2, 3));
    expectNear(a.toLocal(DVect(1, 2, 4)), DVect(1, 0, 0));
    // The offset from the origin is 3 east, 5 north and 0 up, which in the order up, east, north
    // reads (0, 3, 5).
    expectNear(a.toLocal(DVect(4, 7, 3)), DVect(0, 3, 5));
    expectNear(a.toGlobal(DVect(-1, 2, 0.5)), DVect(3, 2.5, 2));

    const Axes3D b(DVect(0, 1, 0), DVect(-1, 0, 0), DVect(0, 0, 1), DVect(10, 0, 0));
    EXPECT_EQ(b.getOrigin(), DVect(10, 0, 0));
    EXPECT_EQ(b.e2(), DVect(-1, 0, 0));
    const DVect p(3.5, -2, 7);
    expectNear(b.toGlobal(b.toLocal(p)), p);
}

TEST(Axes2D, OrientationTurnsCounterClockwise) {
    Axes2D a;
    EXPECT_EQ(a.e1(), DVect2(1, 0));
    EXPECT_EQ(a.e2(), DVect2(0, 1));
    a.setOrientation(pi / 2);
    // The cosine of the double nearest to pi/2 is about 6e-17 rather than 0, so exact comparison
    // would fail here.
    EXPECT_NEAR(a.e1().x(), 0.0, 1e-16);
    EXPECT_NEAR(a.e1().y(), 1.0, 1e-16);
    EXPECT_NEAR(a.e2().x(), -1.0, 1e-16);
    EXPECT_NEAR(a.e2().y(), 0.0, 1e-16);
    a.setOrigin(DVect2(1, 1));
    const DVect2 l = a.toLocal(DVect2(1, 3)); // two along e1 = +y
    EXPECT_NEAR(l.x(), 2.0, 1e-15);
    EXPECT_NEAR(l.y(), 0.0, 1e-15);
    const DVect2 g = a.toGlobal(DVect2(0, 1)); // one along e2 = -x
    EXPECT_NEAR(g.x(), 0.0, 1e-15);
    EXPECT_NEAR(g.y(), 1.0, 1e-15);
}

}  // namespace axes_test
