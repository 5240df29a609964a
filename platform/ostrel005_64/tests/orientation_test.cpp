/*
 * Checks the conversions between a plane's dip and dip direction and its normal, and between a
 * line's direction and its plunge and azimuth. Angles are in radians, x points east, y north and z
 * up. The static conversions are checked against worked values and by round trips, and the
 * Orientation3 object is checked to keep its normal and angles in step when either is set.
 */
#include "ostrel005_64/orientation.h"

#include <gtest/gtest.h>

#include <numbers>

namespace orientation_test {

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

// Difference of two angles on the circle, in [0, π].
double angularGap(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 2 * pi);
    // Takes the shorter way round: 359 and 1 degrees differ by 358, but the gap is 360 - 358 = 2.
    return std::min(d, 2 * pi - d);
}

TEST(Orientation3, NormalOfDip30DipDirection60) {
    const DVect n = Orientation3::getNormFromDipDD(30 * deg, 60 * deg);
    // sin 60 sin 30, cos 60 sin 30, cos 30
    expectNear(n, DVect(std::sqrt(3.0) / 4.0, 0.25, std::sqrt(3.0) / 2.0));
    const Orientation3 o(30 * deg, 60 * deg);
    // Tolerance 0 demands that the object holds exactly the values the static function returns.
    expectNear(o.getNormal(), n, 0.0);
    EXPECT_FALSE(o.isByNormal());
}

// Strike x dip vector = normal, in that order. For dip 90 and dip direction 0 this is (1, 0, 0) x
// (0, 0, -1) = (0, 1, 0), which points north.
TEST(Orientation3, StrikeDipAndNormalAreARightHandedFrame) {
    for (double dip : {0.0, 20.0, 90.0, 150.0})
        for (double dd : {0.0, 45.0, 200.0}) {
            const DVect s = Orientation3::getStrikeFromDipDD(dd * deg);
            const DVect d = Orientation3::getDipVectFromDipDD(dip * deg, dd * deg);
            expectNear(s.cross(d), Orientation3::getNormFromDipDD(dip * deg, dd * deg));
        }
}

TEST(Orientation3, DipAndDipDirectionSurviveTheRoundTripThroughTheNormal) {
    // Dips 0 and 180 are left out because the normal is then vertical and no longer holds the dip
    // direction.
    for (int dipDeg = 1; dipDeg < 180; dipDeg += 7) {
        for (int ddDeg = 0; ddDeg < 360; ddDeg += 11) {
            // The two extra directions lie just on either side of north, where the angle wraps
            // round.
            for (double dd : {double(ddDeg), 359.999999, 1e-7}) {
                const double dip = dipDeg * deg;
                const double ddr = dd * deg;
                const DVect2 back = Orientation3::getDipDDFromNorm(Orientation3::getNormFromDipDD(dip, ddr));
                EXPECT_NEAR(back.x(), dip, 1e-12) << dipDeg << " " << dd;
                EXPECT_GE(back.y(), 0.0);
                EXPECT_LT(back.y(), 2 * pi);
                // Compared on the circle: 359.999999 may come back just below 2π or as ~0.
                EXPECT_LT(angularGap(back.y(), ddr), 1e-12) << dipDeg << " " << dd;
            }
        }
    }
}

TEST(Orientation3, DipDirectionIsMeasuredClockwiseFromNorth) {
    struct Case {
        DVect normal;
        double dip, dd; // degrees
    };
    const Case cases[] = {
        {{0, 1, 1}, 45, 0},     // dips north
        {{1, 0, 1}, 45, 90},    // dips east
        {{0, -1, 1}, 45, 180},  // dips south
        {{-1, 0, 1}, 45, 270},  // dips west
        {{-1, 1e-300, 0}, 90, 270},
        {{0, 0, 2}, 0, 0},      // horizontal: dip direction 0
        {{0, 0, -3}, 180, 0},   // facing down, not flipped
        {{0, 0, 0}, 0, 0},      // zero vector
        {{1e-200, 0, 0}, 90, 90}, // tiny but not zero
    };
    // The square of 1e-200 underflows to zero, so a length taken from plain squares would mistake
    // that vector for the zero vector. For (-1, 1e-300, 0) the angle from north is -90 degrees and
    // has to be brought into range as 270.
    for (const Case& c : cases) {
        const DVect2 r = Orientation3::getDipDDFromNorm(c.normal);
        EXPECT_NEAR(r.x(), c.dip * deg, 1e-15) << c.normal.x() << "," << c.normal.y() << "," << c.normal.z();
        EXPECT_NEAR(r.y(), c.dd * deg, 1e-14) << c.normal.x() << "," << c.normal.y() << "," << c.normal.z();
    }
}

// Reversing the normal turns dip 30 into 180 - 30 = 150 and dip direction 60 into 60 + 180 = 240.
TEST(Orientation3, DownwardNormalGivesDipAboveRightAngle) {
    const DVect down = -Orientation3::getNormFromDipDD(30 * deg, 60 * deg);
    const DVect2 r = Orientation3::getDipDDFromNorm(down);
    EXPECT_NEAR(r.x(), 150 * deg, 1e-14);
    EXPECT_NEAR(r.y(), 240 * deg, 1e-14);
}

TEST(Orientation3, ConstructedFromANormalKeepsItUnitAndDerivesTheAngles) {
    const Orientation3 o(DVect(0, -2, 2));
    expectNear(o.getNormal(), DVect(0, -1, 1) / std::sqrt(2.0));
    EXPECT_NEAR(o.getDip(), 45 * deg, 1e-15);
    EXPECT_NEAR(o.getDipDirection(), 180 * deg, 1e-15);
    EXPECT_TRUE(o.isByNormal());

    Orientation3 h;
    EXPECT_EQ(h.getNormal(), DVect(0, 0, 1));
    EXPECT_EQ(h.getDip(), 0.0);
    // Setting one angle keeps the other and recomputes the normal, so the dip direction is still 0
    // here.
    h.setDip(90 * deg); // vertical plane dipping north
    expectNear(h.getNormal(), DVect(0, 1, 0));
    h.setDipDirection(90 * deg);
    expectNear(h.getNormal(), DVect(1, 0, 0));
    EXPECT_FALSE(h.isByNormal());
    h.setNormal(DVect(0, 3e-200, 0));
    expectNear(h.getNormal(), DVect(0, 1, 0));
    // A zero normal is kept as zero, with both angles 0, instead of being divided by its zero
    // length.
    h.setNormal(DVect());
    EXPECT_EQ(h.getNormal(), DVect());
    EXPECT_EQ(h.getDip(), 0.0);
    EXPECT_EQ(h.getDipDirection(), 0.0);
}

// Plunge is positive downwards, so an upward line has a negative one. A vertical line has no
// azimuth of its own and reports 0.
TEST(Orientation3, PlungeAndAzimuthOfLines) {
    struct Case {
        DVect v;
        double plunge, azimuth; // degrees
    };
    const Case cases[] = {
        {{1, 0, 0}, 0, 90},     // east, horizontal
        {{0, 0, -1}, 90, 0},    // straight down
        {{0, 0, 4}, -90, 0},    // straight up
        {{0, -1, -1}, 45, 180}, // down to the south
        {{-3, 0, 0}, 0, 270},
        {{0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Orientation3::getPlungeFromNorm(c.v), c.plunge * deg, 1e-15);
        EXPECT_NEAR(Orientation3::getAzimuthFromNorm(c.v), c.azimuth * deg, 1e-15);
    }
}

// A plane's dip vector descends at the dip angle towards the dip direction, so plunge and azimuth
// can be passed in their place, even a negative plunge for lines that rise.
TEST(Orientation3, DipVectorOfPlungeAndAzimuthPointsAlongTheLine) {
    for (const DVect& v : {DVect(1, 0, 0), DVect(0.3, -0.7, -0.2), DVect(-2, -1, 3), DVect(0.1, 0.1, -5), DVect(0, 0, -1)}) {
        const double plunge = Orientation3::getPlungeFromNorm(v);
        const double azimuth = Orientation3::getAzimuthFromNorm(v);
        expectNear(Orientation3::getDipVectFromDipDD(plunge, azimuth), v.unit(), 1e-15);
    }
}

// The flag is shared static state; it is set back to false so that later tests in the same process
// find the default.
TEST(Orientation3, LeftHandedFlagIsProcessWideAndOffByDefault) {
    EXPECT_FALSE(Orientation3::lhs_);
    Orientation3::lhs_ = true;
    EXPECT_TRUE(Orientation3::lhs_);
    Orientation3::lhs_ = false;
}

}  // namespace orientation_test
