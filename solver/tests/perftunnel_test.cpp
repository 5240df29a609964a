// Perforation tunnels: their placement along a segment, the inclined tunnels of the Vorstal
// design, the wedges removed between tunnels and the box and point tests of a tunnel.
// Expected coordinates are worked out by hand in the comments beside them.

#include "modeldata/boreholes.h"
#include "modeldata/perftunnel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace perftunnel_test {

using namespace voduzavavedur;
using kavoro::DVect;

constexpr double kTol = 1e-12;

void expectNear(const DVect& actual, const DVect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), kTol) << what;
    EXPECT_NEAR(actual.y(), expected.y(), kTol) << what;
    EXPECT_NEAR(actual.z(), expected.z(), kTol) << what;
}

// A vertical segment from the origin down to z = -depth.
Segment verticalSegment(double depth, double tunnelsPerLength, int perPlane) {
    Segment s;
    s.endUp = -depth;
    s.type = Segment::PerforationTunnels;
    s.tunnelsPerLength = tunnelsPerLength;
    s.tunnelsPerPlane = perPlane;
    s.tunnelLength = 0.5;
    s.tunnelRadius = 0.02;
    s.tunnelTipRadius = 0.015;
    return s;
}

void expectBoxNear(const kavoro::Cube<double>& actual, const kavoro::Cube<double>& expected, const char* what) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], kTol) << what << ", bound " << i;
}

struct Expected {
    DVect start;
    DVect end;
    PerfTunnelGeo::TunnelType type;
};

void expectTunnels(const QVector<PerfTunnelGeo>& tunnels, const std::vector<Expected>& expected) {
    ASSERT_EQ(tunnels.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string what = "tunnel " + std::to_string(i);
        expectNear(tunnels[i].start(), expected[i].start, what);
        expectNear(tunnels[i].end(), expected[i].end, what);
        EXPECT_EQ(tunnels[i].type(), expected[i].type) << what;
    }
}

TEST(PerfTunnelPlacement, PlanesWithPhasing) {
    // d = (0, 0, 1), the reference is x, so u = d x x = (0, 1, 0) and v = u x d = (1, 0, 0):
    // unturned tunnels point east.  Planes at t = 0.25 and 0.75 (spacing 1/2); angles 0 and
    // 180 in the first plane, 60 and 240 in the second, turned about (0, 0, -1), that is
    // clockwise seen from above: 0.5 (cos a, -sin a, 0).
    Segment s = verticalSegment(1.0, 2.0, 2);
    s.tunnelInitialOrientation = 90.0;
    s.tunnelPhasing = 60.0;
    const double h = 0.5 * std::sqrt(3.0) / 2.0;  // 0.5 sin 60
    expectTunnels(PerfTunnelDesign::calculatePerforatedTunnels(&s, false),
                  {{{0, 0, -0.25}, {0.5, 0, -0.25}, PerfTunnelGeo::FirstInPlane},
                   {{0, 0, -0.25}, {-0.5, 0, -0.25}, PerfTunnelGeo::NextInPlane},
                   {{0, 0, -0.75}, {0.25, -h, -0.75}, PerfTunnelGeo::FirstInPlane},
                   {{0, 0, -0.75}, {-0.25, h, -0.75}, PerfTunnelGeo::NextInPlane}});
}

TEST(PerfTunnelPlacement, RadiiAndTypesOfEveryTunnelInAPlane) {
    // Three tunnels per plane, 120 degrees apart, one plane at t = 0.5.
    Segment s = verticalSegment(1.0, 1.0, 3);
    const QVector<PerfTunnelGeo> tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&s, false);
    ASSERT_EQ(tunnels.size(), 3);
    const double h = 0.5 * std::sqrt(3.0) / 2.0;
    expectNear(tunnels[1].end(), {-0.25, -h, -0.5}, "120 degrees");
    expectNear(tunnels[2].end(), {-0.25, h, -0.5}, "240 degrees");
    for (const PerfTunnelGeo& t : tunnels) {
        EXPECT_EQ(t.radius(), 0.02);
        EXPECT_EQ(t.radiusTip(), 0.015);
        EXPECT_TRUE(t.vorstalExc().faces().isEmpty());
    }
    EXPECT_EQ(tunnels[0].type(), PerfTunnelGeo::FirstInPlane);
    EXPECT_EQ(tunnels[1].type(), PerfTunnelGeo::NextInPlane);
    EXPECT_EQ(tunnels[2].type(), PerfTunnelGeo::NextInPlane);
}

TEST(PerfTunnelPlacement, InitialOrientationIsACompassBearingFromAbove) {
    // For a segment drilled downwards: 90 east, 0 south, 180 north, 270 west, 45 south-east.
    const double r = 0.5 / std::sqrt(2.0);
    const struct {
        double orientation;
        DVect direction;
    } cases[] = {{90.0, {0.5, 0, 0}}, {0.0, {0, -0.5, 0}}, {180.0, {0, 0.5, 0}}, {270.0, {-0.5, 0, 0}},
                 {45.0, {r, -r, 0}}};
    for (const auto& c : cases) {
        Segment s = verticalSegment(1.0, 1.0, 1);
        s.tunnelInitialOrientation = c.orientation;
        const QVector<PerfTunnelGeo> tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&s, false);
        ASSERT_EQ(tunnels.size(), 1);
        expectNear(tunnels[0].end() - tunnels[0].start(), c.direction, std::to_string(c.orientation));
    }
}

TEST(PerfTunnelPlacement, SegmentsAlongTheXAxisEitherWay) {
    // Along the x axis the reference is z.  From (1,0,0) to (0,0,0): d = (1,0,0),
    // u = d x z = (0,-1,0), v = u x d = (0,0,1).  From (0,0,0) to (1,0,0): d = (-1,0,0),
    // u = (0,1,0), v = (0,0,1).  Either way the first tunnel points up.
    for (const double direction : {-1.0, 1.0}) {
        Segment s = verticalSegment(0.0, 1.0, 1);
        s.startEast = direction < 0 ? 1.0 : 0.0;
        s.endEast = direction < 0 ? 0.0 : 1.0;
        s.endUp = 0.0;
        expectTunnels(PerfTunnelDesign::calculatePerforatedTunnels(&s, false),
                      {{{0.5, 0, 0}, {0.5, 0, 0.5}, PerfTunnelGeo::FirstInPlane}});
    }
}

TEST(PerfTunnelPlacement, SegmentsNearTheXAxisTakeTheReferenceBySide) {
    // c = cos 10 deg, s = sin 10 deg; one plane at t = 5 of a 10 m segment from the origin,
    // orientation 90, so the tunnel is w = 0.5 v unturned.
    // Drilled towards (c, s, 0): d = (-c, -s, 0), d.x < 0.9, reference x; u = d x x = (0, 0, s)
    // -> (0, 0, 1); v = u x d = (s, -c, 0).
    // Drilled towards (-c, -s, 0): d = (c, s, 0), d.x > 0.9, reference z; u = d x z = (s, -c, 0);
    // v = u x d = (0, 0, s s + c c) = (0, 0, 1).
    const double c = std::cos(std::numbers::pi / 18.0);
    const double sn = std::sin(std::numbers::pi / 18.0);
    const struct {
        const char* name;
        DVect towards;
        DVect tunnel;
    } cases[] = {{"towards +x", {c, sn, 0.0}, {0.5 * sn, -0.5 * c, 0.0}},
                 {"towards -x", {-c, -sn, 0.0}, {0.0, 0.0, 0.5}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Segment s = verticalSegment(0.0, 0.1, 1);
        s.endEast = 10.0 * k.towards.x();
        s.endNorth = 10.0 * k.towards.y();
        s.endUp = 0.0;
        s.tunnelInitialOrientation = 90.0;
        const DVect centre = k.towards * 5.0;
        expectTunnels(PerfTunnelDesign::calculatePerforatedTunnels(&s, false),
                      {{centre, centre + k.tunnel, PerfTunnelGeo::FirstInPlane}});
    }
}

TEST(PerfTunnelPlacement, InclinedSegmentKeepsTunnelsAcrossTheAxis) {
    // From (0,0,0) to (3,0,-4): length 5, d = (-0.6, 0, 0.8), reference x.
    // u = d x x = (0, 0.8, 0) -> (0, 1, 0); v = u x d = (0.8, 0, 0.6).  One plane at t = 2.5,
    // centre (1.5, 0, -2), tunnel end centre + 0.5 v = (1.9, 0, -1.7).
    Segment s = verticalSegment(0.0, 0.2, 1);
    s.endEast = 3.0;
    s.endUp = -4.0;
    expectTunnels(PerfTunnelDesign::calculatePerforatedTunnels(&s, false),
                  {{{1.5, 0, -2.0}, {1.9, 0, -1.7}, PerfTunnelGeo::FirstInPlane}});
}

TEST(PerfTunnelPlacement, NothingToPlace) {
    const struct {
        const char* name;
        std::function<void(Segment&)> change;
    } cases[] = {
        {"segment equal to half the spacing", [](Segment& s) { s.endUp = -0.25; }},
        {"segment shorter than half the spacing", [](Segment& s) { s.endUp = -0.2; }},
        {"segment of length 0", [](Segment& s) { s.endUp = 0.0; }},
        {"no tunnels per plane", [](Segment& s) { s.tunnelsPerPlane = 0; }},
        {"negative tunnels per plane", [](Segment& s) { s.tunnelsPerPlane = -2; }},
        {"zero tunnels per length", [](Segment& s) { s.tunnelsPerLength = 0.0; }},
        {"negative tunnels per length", [](Segment& s) { s.tunnelsPerLength = -2.0; }},
        {"NaN tunnels per length", [](Segment& s) { s.tunnelsPerLength = std::nan(""); }},
        {"endless segment", [](Segment& s) { s.endUp = -HUGE_VAL; }},
    };
    for (const auto& c : cases) {
        Segment s = verticalSegment(1.0, 2.0, 2);
        c.change(s);
        EXPECT_TRUE(PerfTunnelDesign::calculatePerforatedTunnels(&s, false).isEmpty()) << c.name;
    }
}

TEST(PerfTunnelPlacement, FieldUnitsAreFeet) {
    // 10 ft with 1 tunnel per ft: planes every 0.3048 m from 0.1524 m; lengths and radii in
    // feet become metres.
    Segment s = verticalSegment(10.0, 1.0, 1);
    s.tunnelLength = 1.0;
    s.tunnelRadius = 0.5;
    s.tunnelTipRadius = 0.25;
    const QVector<PerfTunnelGeo> tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&s, true);
    ASSERT_EQ(tunnels.size(), 10);
    for (int k = 0; k < 10; ++k) {
        const double z = -(0.1524 + 0.3048 * k);
        expectNear(tunnels[k].start(), {0, 0, z}, "plane " + std::to_string(k));
        expectNear(tunnels[k].end(), {0.3048, 0, z}, "plane " + std::to_string(k));
        EXPECT_NEAR(tunnels[k].radius(), 0.1524, kTol);
        EXPECT_NEAR(tunnels[k].radiusTip(), 0.0762, kTol);
    }
    EXPECT_EQ(s.endUp, -10.0) << "the segment is not changed";
}

Segment vorstalSegment(bool removeMaterial) {
    Segment s = verticalSegment(1.0, 2.0, 2);
    s.tunnelInitialOrientation = 90.0;
    s.tunnelPhasing = 60.0;
    s.vorstalActive = true;
    s.vorstalRemoveMaterial = removeMaterial;
    s.vorstalCentralTunnelDistance = 0.1;
    s.vorstalAngle = 45.0;
    s.vorstalInclinedTunnelRadius = 0.01;
    return s;
}

TEST(PerfTunnelPlacement, VorstalInclinedTunnelsFollowEachCentralTunnel) {
    // Central tunnel (0,0,-0.25) -> (0.5,0,-0.25); apex 0.1 tan 45 = 0.1 along it; inclined
    // tunnels start 0.1 up and down the axis.  The second central tunnel of the plane points
    // west, its apex is (-0.1, 0, -0.25).
    const Segment s = vorstalSegment(false);
    const QVector<PerfTunnelGeo> tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&s, false);
    ASSERT_EQ(tunnels.size(), 12);
    const std::vector<Expected> firstPlane = {
        {{0, 0, -0.25}, {0.5, 0, -0.25}, PerfTunnelGeo::FirstInPlane},
        {{0, 0, -0.15}, {0.1, 0, -0.25}, PerfTunnelGeo::VorstalInclined},
        {{0, 0, -0.35}, {0.1, 0, -0.25}, PerfTunnelGeo::VorstalInclined},
        {{0, 0, -0.25}, {-0.5, 0, -0.25}, PerfTunnelGeo::NextInPlane},
        {{0, 0, -0.15}, {-0.1, 0, -0.25}, PerfTunnelGeo::VorstalInclined},
        {{0, 0, -0.35}, {-0.1, 0, -0.25}, PerfTunnelGeo::VorstalInclined},
    };
    expectTunnels(tunnels.mid(0, 6), firstPlane);
    // Second plane, first central tunnel turned by 60 degrees: apex 0.1 (cos 60, -sin 60).
    expectNear(tunnels[7].end(), {0.05, -0.1 * std::sqrt(3.0) / 2.0, -0.75}, "apex in the second plane");
    expectNear(tunnels[8].start(), {0, 0, -0.85}, "second inclined start in the second plane");
    for (const PerfTunnelGeo& t : tunnels) {
        if (t.type() == PerfTunnelGeo::VorstalInclined) {
            EXPECT_EQ(t.radius(), 0.01);
            EXPECT_EQ(t.radiusTip(), 0.01);
        }
        EXPECT_TRUE(t.vorstalExc().faces().isEmpty()) << "no material removal, no faces";
    }
}

TEST(PerfTunnelPlacement, VorstalWedgesLieBetweenTheTunnels) {
    // Wedge normal m = unit((E - S) x d) = unit((0.5,0,0) x (0,0,1)) = (0,-1,0).  The wedge of
    // the upper inclined tunnel spans x 0..0.1, y within the central radius 0.02 and z from the
    // central tunnel (-0.25) up to the inclined tunnel's start (-0.15); the lower one is its
    // mirror image below the central tunnel.
    const Segment s = vorstalSegment(true);
    const QVector<PerfTunnelGeo> tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&s, false);
    ASSERT_EQ(tunnels.size(), 12);
    EXPECT_TRUE(tunnels[0].vorstalExc().faces().isEmpty()) << "central tunnels carry no wedge";
    ASSERT_EQ(tunnels[1].vorstalExc().faces().size(), 5);
    ASSERT_EQ(tunnels[2].vorstalExc().faces().size(), 5);
    expectBoxNear(tunnels[1].extent(), {0.0, 0.1, -0.02, 0.02, -0.25, -0.15}, "upper wedge");
    expectBoxNear(tunnels[2].extent(), {0.0, 0.1, -0.02, 0.02, -0.35, -0.25}, "lower wedge");

    const struct {
        const char* where;
        DVect p;
        bool inUpper;
        bool inLower;
    } points[] = {
        {"between central and upper inclined", {0.03, 0.0, -0.2}, true, false},
        {"between central and lower inclined", {0.03, 0.0, -0.3}, false, true},
        {"near the base of the upper wedge", {0.001, 0.005, -0.16}, true, false},
        {"behind the borehole axis", {-0.01, 0.0, -0.2}, false, false},
        {"above the upper inclined tunnel", {0.08, 0.0, -0.12}, false, false},
        {"beside the wedges", {0.03, 0.05, -0.2}, false, false},
        {"beyond the apex", {0.2, 0.0, -0.25}, false, false},
    };
    for (const auto& c : points) {
        EXPECT_EQ(tunnels[1].isInside(c.p), c.inUpper) << c.where;
        EXPECT_EQ(tunnels[2].isInside(c.p), c.inLower) << c.where;
    }
}

// An inclined tunnel from (0,0,-0.15) to (0.1,0,-0.25) beside a central one from (0,0,-0.25).
struct WedgePair {
    PerfTunnelGeo central{{0, 0, -0.25}, {0.5, 0, -0.25}, PerfTunnelGeo::FirstInPlane, 0.02, 0.015};
    PerfTunnelGeo inclined{{0, 0, -0.15}, {0.1, 0, -0.25}, PerfTunnelGeo::VorstalInclined, 0.01, 0.01};
    DVect normal{0, -1, 0};
};

TEST(PerfTunnelGeometry, WedgeFacesOfTheFirstSide) {
    // Corners with n = (0,-1,0): S+- = (0, -+0.01, -0.15), M+- = (0, -+0.02, -0.25) and, with
    // the central tunnel's tip radius, T+- = (0.1, -+0.015, -0.25).  Sign 1: A = M+, B = M-,
    // C2 = S+, D2 = S-.
    WedgePair w;
    VorstalFullExcavation exc;
    exc.buildFaces(&w.inclined, &w.central, w.normal, 1.0);
    ASSERT_EQ(exc.faces().size(), 5);
    const DVect sPlus(0, -0.01, -0.15), sMinus(0, 0.01, -0.15), mPlus(0, -0.02, -0.25), mMinus(0, 0.02, -0.25),
        tPlus(0.1, -0.015, -0.25), tMinus(0.1, 0.015, -0.25);
    const double base = std::sqrt(0.1 * 0.1 + 0.005 * 0.005);          // |M- - T-|
    const double slant = std::sqrt(0.1 * 0.1 + 0.005 * 0.005 + 0.01);  // |S+ - T+|
    const double edge = std::sqrt(0.01 * 0.01 + 0.1 * 0.1);            // |M- - S-|
    const struct {
        std::vector<DVect> points;
        DVect normal;
    } expected[] = {
        // (M- - S-) x unit(M- - M+) = (0, 0.01, -0.1) x (0, 1, 0)
        {{sMinus, mMinus, mPlus, sPlus}, {0.1, 0, 0}},
        // (M- - M+) x unit(M- - T-) = (0, 0.04, 0) x (-0.1, 0.005, 0) / base
        {{mMinus, mPlus, tPlus, tMinus}, {0, 0, 0.004 / base}},
        // (S+ - S-) x unit(S+ - T+) = (0, -0.02, 0) x (-0.1, 0.005, 0.1) / slant
        {{sMinus, sPlus, tPlus, tMinus}, {-0.002 / slant, 0, -0.002 / slant}},
        // (M- - T-) x unit(M- - S-) = (-0.1, 0.005, 0) x (0, 0.01, -0.1) / edge
        {{sMinus, mMinus, tMinus}, DVect(-0.0005, -0.01, -0.001) / edge},
        // (M+ - S+) x unit(M+ - T+) = (0, -0.01, -0.1) x (-0.1, -0.005, 0) / base
        {{sPlus, mPlus, tPlus}, DVect(-0.0005, 0.01, -0.001) / base},
    };
    for (int f = 0; f < 5; ++f) {
        const PerfTunnelFace& face = exc.faces()[f];
        ASSERT_EQ(face.size(), static_cast<int>(expected[f].points.size())) << "face " << f;
        for (int k = 0; k < face.size(); ++k)
            expectNear(face.points()[k], expected[f].points[k], "face " + std::to_string(f) + " point " + std::to_string(k));
        expectNear(face.normal(), expected[f].normal, "normal of face " + std::to_string(f));
        if (face.size() == 3) expectNear(face.points()[3], DVect(), "unused fourth point");
    }
}

TEST(PerfTunnelGeometry, OnlyASignOfExactlyOneSelectsTheFirstSide) {
    WedgePair w;
    const auto facesFor = [&](double sign) {
        VorstalFullExcavation exc;
        exc.buildFaces(&w.inclined, &w.central, w.normal, sign);
        return exc.faces();
    };
    const auto same = [](const QVector<PerfTunnelFace>& a, const QVector<PerfTunnelFace>& b) {
        for (int f = 0; f < a.size(); ++f) {
            if (a[f].normal() != b[f].normal()) return false;
            for (int k = 0; k < 4; ++k)
                if (a[f].points()[k] != b[f].points()[k]) return false;
        }
        return a.size() == b.size();
    };
    const QVector<PerfTunnelFace> other = facesFor(-1.0);
    // Sign -1: A = S+, B = S-, so the base face starts at D2 = M- = (0, 0.02, -0.25).
    expectNear(other[0].points()[0], {0, 0.02, -0.25}, "first point of the base");
    EXPECT_TRUE(same(facesFor(0.0), other));
    EXPECT_TRUE(same(facesFor(2.0), other));
    EXPECT_TRUE(same(facesFor(1.0 + DBL_EPSILON), other));
    EXPECT_FALSE(same(facesFor(1.0), other));
}

TEST(PerfTunnelGeometry, FacesAccumulate) {
    WedgePair w;
    PerfTunnelGeo tunnel = w.inclined;
    tunnel.vorstalExc().buildFaces(&w.inclined, &w.central, w.normal, 1.0);
    tunnel.vorstalExc().buildFaces(&w.inclined, &w.central, w.normal, -1.0);
    EXPECT_EQ(tunnel.vorstalExc().faces().size(), 10);
    const PerfTunnelGeo copy = tunnel;
    tunnel.vorstalExc().buildFaces(&w.inclined, &w.central, w.normal, 1.0);
    EXPECT_EQ(copy.vorstalExc().faces().size(), 10) << "a copy keeps its own faces";
}

TEST(PerfTunnelGeometry, TunnelWithoutFaces) {
    const PerfTunnelGeo plain({0, 0, 0}, {1, 0, 0}, PerfTunnelGeo::NextInPlane, 0.1, 0.05);
    const kavoro::Cube<double> box = plain.extent();
    for (int i = 0; i < 6; i += 2) {
        EXPECT_EQ(box[i], DBL_MAX);
        EXPECT_EQ(box[i + 1], -DBL_MAX);
    }
    for (const DVect& p : {DVect(0, 0, 0), DVect(1e30, -1e30, 5), DVect(-3, 2, 1)}) EXPECT_TRUE(plain.isInside(p));
    const PerfTunnelGeo empty;
    EXPECT_EQ(empty.type(), PerfTunnelGeo::FirstInPlane);
    EXPECT_EQ(empty.start(), DVect());
    EXPECT_EQ(empty.radiusTip(), 0.0);
    const PerfTunnelFace face;
    EXPECT_EQ(face.size(), 0);
}

TEST(PerfTunnelGeometry, InsideWithinTheMarginOfTheUnnormalisedNormal) {
    // The base face of the first side has the normal (0.1, 0, 0) through x = 0, so a point at
    // x counts (p - S-) . n = 0.1 x against -1e-7: inside down to x = -1e-6.
    WedgePair w;
    PerfTunnelGeo tunnel = w.inclined;
    tunnel.vorstalExc().buildFaces(&w.inclined, &w.central, w.normal, 1.0);
    const struct {
        double x;
        bool inside;
    } cases[] = {{0.0, true}, {-5e-7, true}, {-0.99e-6, true}, {-1.01e-6, false}, {-1e-3, false}};
    for (const auto& c : cases) EXPECT_EQ(tunnel.isInside({c.x, 0.0, -0.2}), c.inside) << c.x;
}

}  // namespace perftunnel_test
