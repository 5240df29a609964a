// Seam records: defaults, conversions to metres, the top elevation, copying, and the stress
// directions of in-situ stress triples.

#include "modeldata/seams.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace seams_test {

using namespace voduzavavedur;
using kavoro::DVect;

// The first component of each default stress is its magnitude, so a new seam is unstressed, yet
// the other two components still give three perpendicular directions. Code that tests the triple
// for orthogonality therefore accepts a seam nobody has edited.
TEST(Seam, NewSeamHoldsTheDefaults) {
    const Seam seam;
    EXPECT_EQ(seam.getSigma1(), DVect(0, 90, 0));
    EXPECT_EQ(seam.getSigma2(), DVect(0, 0, 0));
    EXPECT_EQ(seam.getSigma3(), DVect(0, 0, 90));
    EXPECT_EQ(seam.getGradients(), DVect(0, 0, 0));
    EXPECT_TRUE(seam.getUsesDefaultResolution());
    EXPECT_EQ(seam.getDiskRadiusMultiplier(), 0.5);
    EXPECT_EQ(seam.getContactPoints(), 3);
    // This is the lowest finite double, so the first ordinary elevation passed to
    // updateTopElevation replaces it. A start at zero would hide a seam whose top lies below zero,
    // such as the -5 in TopElevationOnlyRises.
    EXPECT_EQ(seam.getTopElevation(), -DBL_MAX);
    EXPECT_TRUE(seam.getSpringModel().isEmpty());
    EXPECT_TRUE(seam.getMaterial().empty());
    EXPECT_EQ(seam.getSeamType(), Seam::InfinitePlane);
    EXPECT_FALSE(seam.getUsesGlobalCoordinate());
    EXPECT_EQ(seam.getItemId(), 0);
    EXPECT_EQ(seam.getExcavationState(), 0);
    EXPECT_EQ(seam.getPressureType(), 0);
    EXPECT_FALSE(seam.getCarterLeakoffActive());
}

// A DXF seam differs from a plain one in its type and in using global coordinates. The last check
// shows that the stress defaults of the base record still hold.
TEST(Seam, DxfSeamIsASurfaceInGlobalCoordinates) {
    const SeamDXF seam;
    EXPECT_EQ(seam.getSeamType(), Seam::DxfSurface);
    EXPECT_TRUE(seam.getUsesGlobalCoordinate());
    EXPECT_TRUE(seam.surface.facets.isEmpty());
    EXPECT_TRUE(seam.surface.box.isEmpty());
    EXPECT_TRUE(seam.fileName.isEmpty());
    EXPECT_EQ(seam.getSigma1(), DVect(0, 90, 0));
}

// Stored lengths are feet with the oil-field switch, metres without; a resolution is feet or
// centimetres; the sigma1 gradient psi/ft or MPa/m.
TEST(Seam, SiOperationsConvertFromTheStoredUnits) {
    // Only thickness and width are set, not diameter or arc, because those two are read back from
    // the same stored values further down.
    Seam seam;
    seam.setLength(20.0);
    seam.setWidth(10.0);
    seam.setThickness(5.0);
    seam.setOrigin(DVect(1, -2, 10));
    seam.setGradientElevation(-100.0);
    // The same stored 20 reads as 20 ft = 6.096 m or as 20 cm = 0.2 m. Resolution is thus the one
    // length here whose metric reading is also scaled.
    seam.setResolution(20.0);
    seam.setSigma1Gradient(1.0);

    // Each row holds results, not calls: both conversions run while the array is built, so the
    // later change of the resolution doesn't reach them.
    struct Case {
        const char* what;
        double field, metric;
        double fieldExpected, metricExpected;
    };
    const Case cases[] = {
        {"length", seam.lengthSI(true), seam.lengthSI(false), 6.096, 20.0},
        {"width", seam.widthSI(true), seam.widthSI(false), 3.048, 10.0},
        {"thickness", seam.thicknessSI(true), seam.thicknessSI(false), 1.524, 5.0},
        {"diameter", seam.diameterSI(true), seam.diameterSI(false), 1.524, 5.0},
        {"gradient elevation", seam.gradientElevationSI(true), seam.gradientElevationSI(false), -30.48, -100.0},
        {"resolution", seam.resolutionSI(true), seam.resolutionSI(false), 6.096, 0.2},
        // 1 psi/ft = 0.00689475 MPa per 0.3048 m.
        {"sigma1 gradient", seam.sigma1GradientSI(true), seam.sigma1GradientSI(false), 0.00689475 / 0.3048, 1.0},
    };
    for (const Case& c : cases) {
        // The tolerance scales with the expected value, and std::abs keeps it positive for the
        // gradient elevation of -30.48. A negative tolerance would make EXPECT_NEAR fail on an
        // exact match.
        EXPECT_NEAR(c.field, c.fieldExpected, 1e-12 * std::abs(c.fieldExpected)) << c.what;
        EXPECT_NEAR(c.metric, c.metricExpected, 1e-15 * std::abs(c.metricExpected)) << c.what;
    }
    // A second reading after a new setting shows that the conversion follows the current value: 2
    // ft is 0.6096 m.
    seam.setResolution(2.0);
    EXPECT_NEAR(seam.resolutionSI(true), 0.6096, 1e-15);
    const DVect origin = seam.originSI(true);
    EXPECT_NEAR(origin.x(), 0.3048, 1e-15);
    EXPECT_NEAR(origin.y(), -0.6096, 1e-15);
    EXPECT_NEAR(origin.z(), 3.048, 1e-15);
    EXPECT_EQ(seam.originSI(false), DVect(1, -2, 10));
    // Diameter and arc share storage with other dimensions: the thickness of 5 comes back as the
    // diameter and the width of 10 as the arc. Setting one of a pair changes the other.
    EXPECT_EQ(seam.getDiameter(), 5.0);
    EXPECT_EQ(seam.getArc(), 10.0);
}

TEST(Seam, TopElevationOnlyRises) {
    Seam seam;
    // The pairs are the elevation offered and the top expected afterwards. One seam runs through
    // all of them, so their order matters: -5 replaces the initial minimum, 3 raises it, and 1 is
    // ignored because 3 is already higher.
    const double steps[][2] = {{-5.0, -5.0}, {3.0, 3.0}, {1.0, 3.0}};
    for (const auto& step : steps) {
        EXPECT_EQ(seam.updateTopElevation(step[0]), step[1]);
        EXPECT_EQ(seam.getTopElevation(), step[1]);
    }
}

TEST(Seam, GetShapeAnswersInTheCallersVariable) {
    Seam seam;
    seam.setShape(Seam::Cylinder);
    // The start value of -1 shows that the call really writes the variable. Comparing addresses
    // then shows that the returned reference is the caller's own variable and not one inside the
    // seam.
    int out = -1;
    int& answer = seam.getShape(out);
    EXPECT_EQ(&answer, &out);
    EXPECT_EQ(out, Seam::Cylinder);
}

TEST(Seam, GradientsAreOneTriple) {
    Seam seam;
    seam.setGradients(DVect(0.1, 0.2, 0.3));
    // Setting one component after the whole triple must replace just the middle value, giving
    // (0.1, 0.25, 0.3).
    seam.setSigma2Gradient(0.25);
    EXPECT_EQ(seam.getSigma1Gradient(), 0.1);
    EXPECT_EQ(seam.getSigma3Gradient(), 0.3);
    EXPECT_EQ(seam.getGradients(), DVect(0.1, 0.25, 0.3));
}

// A seam with every field away from its default.
void fillSeam(Seam& seam) {
    // Neighbouring fields of the same kind get different numbers, such as 11, 12 and 13 for
    // length, width and thickness, so a copy that swaps two of them is caught.
    seam.setOrigin(DVect(1, 2, 3));
    seam.setSpringModel("Flat Joint Model");
    seam.setMaterial("Shale");
    seam.setPoint1(DVect(4, 5, 6));
    seam.setPoint2(DVect(7, 8, 9));
    seam.setDip(30);
    seam.setDipDirection(120);
    seam.setShape(Seam::Triangular);
    seam.setLength(11);
    seam.setWidth(12);
    seam.setThickness(13);
    seam.setSeamType(Seam::Excavation);
    seam.setExcavationState(1);
    seam.setStresses(DVect(10, 90, 0), DVect(20, 0, 0), DVect(30, 0, 90));
    seam.setStressActive(true);
    seam.setGradients(DVect(0.01, 0.02, 0.03));
    seam.setSpareValue(6.5);
    seam.setItemId(42);
    // Switches are set to the opposite of their defaults, so this one is false while others are
    // true. A switch left at its default would look copied even if the copy skipped it.
    seam.setUsesDefaultResolution(false);
    seam.setResolution(15);
    seam.setUsesGlobalCoordinate(true);
    seam.setDiskRadiusMultiplier(0.7);
    seam.setContactPoints(5);
    seam.setPressureActive(true);
    seam.setPressureType(5);
    seam.setConstantPressure(12.5);
    seam.setApplyPressureGradient(true);
    seam.setPressureGradient(0.01);
    seam.setGradientElevation(-250);
    // The top elevation can only be raised, so -40 takes effect because the seam is fresh. Filling
    // a seam whose top is already above -40 would leave the old value, and expectFilled would
    // fail.
    seam.updateTopElevation(-40);
    seam.setCarterLeakoffActive(true);
}

// This mirrors fillSeam value for value. A field added to the record needs a line in both, or a
// copy that drops it still passes. Exact comparison is right because the values are stored and
// copied, never computed.
void expectFilled(const Seam& seam) {
    int shape = -1;
    EXPECT_EQ(seam.getOrigin(), DVect(1, 2, 3));
    EXPECT_EQ(seam.getSpringModel(), "Flat Joint Model");
    EXPECT_EQ(seam.getMaterial(), "Shale");
    EXPECT_EQ(seam.getPoint1(), DVect(4, 5, 6));
    EXPECT_EQ(seam.getPoint2(), DVect(7, 8, 9));
    EXPECT_EQ(seam.getDip(), 30);
    EXPECT_EQ(seam.getDipDirection(), 120);
    EXPECT_EQ(seam.getShape(shape), Seam::Triangular);
    EXPECT_EQ(seam.getLength(), 11);
    EXPECT_EQ(seam.getWidth(), 12);
    EXPECT_EQ(seam.getThickness(), 13);
    EXPECT_EQ(seam.getSeamType(), Seam::Excavation);
    EXPECT_EQ(seam.getExcavationState(), 1);
    EXPECT_EQ(seam.getSigma1(), DVect(10, 90, 0));
    EXPECT_EQ(seam.getSigma2(), DVect(20, 0, 0));
    EXPECT_EQ(seam.getSigma3(), DVect(30, 0, 90));
    EXPECT_TRUE(seam.getStressActive());
    EXPECT_EQ(seam.getGradients(), DVect(0.01, 0.02, 0.03));
    EXPECT_EQ(seam.getSpareValue(), 6.5);
    EXPECT_EQ(seam.getItemId(), 42);
    EXPECT_FALSE(seam.getUsesDefaultResolution());
    EXPECT_EQ(seam.getResolution(), 15);
    EXPECT_TRUE(seam.getUsesGlobalCoordinate());
    EXPECT_EQ(seam.getDiskRadiusMultiplier(), 0.7);
    EXPECT_EQ(seam.getContactPoints(), 5);
    EXPECT_TRUE(seam.getPressureActive());
    EXPECT_EQ(seam.getPressureType(), 5);
    EXPECT_EQ(seam.getConstantPressure(), 12.5);
    EXPECT_TRUE(seam.getApplyPressureGradient());
    EXPECT_EQ(seam.getPressureGradient(), 0.01);
    EXPECT_EQ(seam.getGradientElevation(), -250);
    EXPECT_EQ(seam.getTopElevation(), -40);
    EXPECT_TRUE(seam.getCarterLeakoffActive());
}

TEST(Seam, EveryCopyFormTakesEveryField) {
    Seam source;
    fillSeam(source);

    Seam viaCopyFrom;
    viaCopyFrom.copyFrom(source);
    Seam viaCopyTo;
    source.copyTo(viaCopyTo);
    // Declaration and assignment are separate statements on purpose: written as one, they would
    // run the copy constructor, which viaConstruction already covers.
    Seam viaAssignment;
    viaAssignment = source;
    const Seam viaConstruction(source);

    // The list holds pointers because a list of seams would copy each one again, and the check
    // would then see copies of the copies.
    for (const Seam* copy : std::initializer_list<const Seam*>{&viaCopyFrom, &viaCopyTo, &viaAssignment, &viaConstruction}) expectFilled(*copy);
}

TEST(Seam, CopyFromItselfChangesNothing) {
    Seam seam;
    fillSeam(seam);
    seam.copyFrom(seam);
    // The alias names the same object, so this is still a self-assignment. A copy that cleared its
    // target before reading the source would lose the strings here.
    Seam& alias = seam;
    seam = alias;
    expectFilled(seam);
}

// The editors copy a DXF seam's values into a plain seam and back; the surface stays with the
// record it belongs to.
TEST(Seam, CopyingIntoADxfSeamKeepsItsSurface) {
    SeamDXF target;
    target.translation = DVect(1, 1, 1);
    target.rotation = 15.0;
    target.fileName = "fault.dxf";
    target.surface.facets.append(StlFacet());
    Seam source;
    fillSeam(source);

    // The cast selects the assignment of the base record, since the assignment operator of a
    // derived class hides the one it inherits. Only the Seam part of the target is written.
    static_cast<Seam&>(target) = source;

    // The check covers the seam type too: after the copy the target answers Excavation and no
    // longer DxfSurface, although its surface, translation, rotation and file name stay.
    expectFilled(target);
    EXPECT_EQ(target.translation, DVect(1, 1, 1));
    EXPECT_EQ(target.rotation, 15.0);
    EXPECT_EQ(target.fileName, "fault.dxf");
    EXPECT_EQ(target.surface.facets.size(), 1);
}

// Directions worked out by hand: dip direction 90 with dip 0 points east, dip direction 0
// with dip 0 north, dip 90 straight down; dip direction 30 with dip 60 is
// (sin30 cos60, cos30 cos60, -sin60) = (0.25, 0.4330127, -0.8660254).
TEST(StressDirection, UnitVectorFromDipDirectionAndDip) {
    struct Case {
        DVect stress;
        DVect expected;
    };
    const Case cases[] = {
        {DVect(5, 90, 0), DVect(1, 0, 0)},
        {DVect(5, 0, 0), DVect(0, 1, 0)},
        {DVect(0, 0, 90), DVect(0, 0, -1)},
        {DVect(-3, 30, 60), DVect(0.25, 0.4330127018922193, -0.8660254037844386)},
    };
    for (const Case& c : cases) {
        // The magnitude plays no part in the direction: the rows use 5, 0 and -3, and neither the
        // zero nor the negative one changes or flips the vector.
        const DVect d = stressDirection(c.stress);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], c.expected[k], 1e-15) << k;
    }
    // The default seam stresses are orthogonal; turning sigma2 by 10 degrees is not.
    const Seam seam;
    EXPECT_NEAR(stressDirection(seam.getSigma1()).dot(stressDirection(seam.getSigma2())), 0.0, 1e-15);
    EXPECT_NEAR(stressDirection(seam.getSigma3()).dot(stressDirection(seam.getSigma2())), 0.0, 1e-15);
    // Both vectors have unit length, so the dot product is the cosine of the angle between them.
    // East and a direction 10 degrees east of north are 80 degrees apart, and cos 80 = sin 10 =
    // 0.1736.
    EXPECT_NEAR(stressDirection(seam.getSigma1()).dot(stressDirection(DVect(0, 10, 0))), std::sin(10 * M_PI / 180), 1e-15);
}

// Each pair is tested: a triple fails when any one pair leans, and the tolerance decides how
// far.  sin(0.001 deg) = 1.745e-5 lies between the two tolerances the dialogs use.
TEST(StressDirection, OrthogonalityOfThreeStressesPairByPair) {
    struct Case {
        DVect s1, s2, s3;
        double tolerance;
        bool expected;
    };
    // In the last two rows sigma1 leans past 90 degrees, so its dot product with sigma2 is
    // negative, -1.745e-5. The size must be compared, not the signed value, or the row with
    // tolerance 1e-5 would pass as orthogonal. In the row for 3 against 1, sigma3 dips 80 degrees
    // towards sigma1, giving cos 80 = 0.174, while sigma2 stays perpendicular to both.
    const Case cases[] = {
        {DVect(10, 0, 90), DVect(5, 0, 0), DVect(3, 90, 0), 1e-5, true},
        {DVect(10, 0, 90), DVect(5, 45, 0), DVect(3, 90, 0), 1e-5, false},   // 2 against 3
        {DVect(0, 90, 0), DVect(0, 0, 0), DVect(0, 0, 90), 1e-9, true},      // the defaults
        {DVect(0, 90, 0), DVect(0, 10, 0), DVect(0, 0, 90), 1e-9, false},    // 1 against 2
        {DVect(0, 90, 0), DVect(0, 0, 0), DVect(0, 90, 80), 1e-5, false},    // 3 against 1
        {DVect(0, 90.001, 0), DVect(0, 0, 0), DVect(0, 0, 90), 1e-4, true},
        {DVect(0, 90.001, 0), DVect(0, 0, 0), DVect(0, 0, 90), 1e-5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stressesOrthogonal(c.s1, c.s2, c.s3, c.tolerance), c.expected)
            << c.s1.y() << " " << c.s2.y() << " " << c.s3.z() << " tol " << c.tolerance;
}

}  // namespace seams_test
