// Geometry and facade records held by the model description: CAD layers, the DXF data with
// its layers, and distributions.

#include "facade/distribution.h"
#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace voduzavavedur;
using kavoro::DVect;

TEST(CADLayer, ImportedLayerStartsWithItsIdentityAndDefaultSettings) {
    const CADLayer layer("FAULT-1", "Granite", 0, CADLayer::LayerNone, 0);
    EXPECT_EQ(layer.name, "FAULT-1");
    EXPECT_EQ(layer.seamMaterial, "Granite");
    EXPECT_EQ(layer.type, CADLayer::LayerNone);
    EXPECT_EQ(layer.sigma1, DVect(0, 90, 0));
    EXPECT_EQ(layer.sigma2, DVect(0, 0, 0));
    EXPECT_EQ(layer.sigma3, DVect(0, 0, 90));
    EXPECT_FALSE(layer.stressActive);
    EXPECT_FALSE(layer.usesFlatJointModel);
    EXPECT_EQ(layer.diskRadiusMultiplier, 0.5);
    EXPECT_EQ(layer.contactPoints, 3);
    EXPECT_EQ(layer.porePressureActive(), 0);
    EXPECT_EQ(layer.pressureResetMode(), 0);
    EXPECT_EQ(layer.constantPressure(), 0.0);
    EXPECT_FALSE(layer.useGradientPressure());
    EXPECT_EQ(layer.referenceElevation(), 0.0);
    EXPECT_FALSE(layer.leakOffActive());
    EXPECT_EQ(layer.runningMaximum(), DBL_MIN);
    EXPECT_TRUE(layer.jointCondition.isEmpty());
    EXPECT_EQ(layer.aperture, 0.0);
    EXPECT_FALSE(layer.impermeable || layer.excludeFromSubLatticeCreation);
}

// The maximum starts at the smallest positive double, so a negative value does not lower it.
TEST(CADLayer, RunningMaximumKeepsTheLargestValue) {
    CADLayer layer;
    // Each pair is the value fed in and the maximum after it. The layer is kept between steps, so
    // their order matters: 1.0 comes after 3.0 and must leave 3.0.
    const double steps[][2] = {{-5.0, DBL_MIN}, {3.0, 3.0}, {1.0, 3.0}, {4.5, 4.5}};
    for (const auto& step : steps) {
        EXPECT_EQ(layer.raiseRunningMaximum(step[0]), step[1]);
        EXPECT_EQ(layer.runningMaximum(), step[1]);
    }
}

TEST(CADLayer, CopyCarriesTheSettingsBehindTheAccessors) {
    CADLayer source("L", "Shale", 7, CADLayer::LayerSeam, 1);
    // Values unlike those an imported layer starts with, such as reset mode 5 against 0, so that a
    // member the copy leaves out would show.
    source.setPorePressureActive(1);
    source.setPressureResetMode(5);
    source.setConstantPressure(2.5);
    source.setUseGradientPressure(true);
    source.setGradientPressure(0.01);
    source.setReferenceElevation(-30);
    source.raiseRunningMaximum(12);
    source.setLeakOffActive(true);

    CADLayer copy;
    // Assigns to an existing layer, so this exercises the assignment operator and not the copy
    // constructor.
    copy = source;
    EXPECT_EQ(copy.reservedValue, 7);
    EXPECT_EQ(copy.excavationState, 1);
    EXPECT_EQ(copy.porePressureActive(), 1);
    EXPECT_EQ(copy.pressureResetMode(), 5);
    EXPECT_EQ(copy.constantPressure(), 2.5);
    EXPECT_TRUE(copy.useGradientPressure());
    EXPECT_EQ(copy.gradientPressure(), 0.01);
    EXPECT_EQ(copy.referenceElevation(), -30);
    EXPECT_EQ(copy.runningMaximum(), 12);
    EXPECT_TRUE(copy.leakOffActive());
}

TEST(DXFData, NewObjectIsEmptyAndClearKeepsItSo) {
    DXFData data;
    // The first pass checks the constructor, the second the state after clearing an object that
    // was already empty.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(data.layers.isEmpty());
        EXPECT_EQ(data.defaultLayer, nullptr);
        EXPECT_EQ(data.currentLayer, nullptr);
        EXPECT_EQ(data.output, nullptr);
        EXPECT_TRUE(data.fileName.isEmpty());
        EXPECT_TRUE(data.vertices.isEmpty());
        EXPECT_EQ(data.transform.axisOrder, 1);
        EXPECT_EQ(data.transform.offset, DVect(0, 0, 0));
        EXPECT_EQ(data.transform.scale, DVect(1, 1, 1));
        data.clear();
    }
}

// The default layer is in the list after a read that gave it elements and outside it during
// a read; either way it is deleted once, and no pointer to a deleted layer stays.
TEST(DXFData, ClearDeletesEveryLayerOnce) {
    // Listed, the default layer is reachable both through the list and through defaultLayer, so
    // clear must not delete it by both routes; unlisted, only defaultLayer leads to it.
    for (const bool defaultListed : {false, true}) {
        SCOPED_TRACE(defaultListed ? "default layer listed" : "default layer unlisted");
        DXFData data;
        data.layers.append(new DXFLayer{QStringLiteral("A"), true, {}, {}, {}});
        data.layers.append(new DXFLayer{QStringLiteral("B"), false, {}, {}, {}});
        data.defaultLayer = new DXFLayer{QStringLiteral("<NoLayer>"), true, {}, {}, {}};
        if (defaultListed) data.layers.append(data.defaultLayer);
        // A second pointer to a listed layer, which owns nothing; clear has to reset it without
        // deleting through it.
        data.currentLayer = data.layers.first();

        data.clear();

        EXPECT_TRUE(data.layers.isEmpty());
        EXPECT_EQ(data.defaultLayer, nullptr);
        EXPECT_EQ(data.currentLayer, nullptr);
    }
    // Destruction clears a filled object the same way.
    DXFData filled;
    // Here the default layer is listed first, ahead of another layer, and nothing calls clear. The
    // destructor runs at the end of the test, and deleting a layer twice there would be a heap
    // error that no expectation states.
    filled.defaultLayer = new DXFLayer{QStringLiteral("<NoLayer>"), true, {}, {}, {}};
    filled.layers.append(filled.defaultLayer);
    filled.layers.append(new DXFLayer{QStringLiteral("C"), true, {}, {}, {}});
}

TEST(DXFData, FacesKeepTheirCornersAndCentroids) {
    // The centroid is the mean of the corners. For the triangle x is 3 / 3 = 1, y is 3 / 3 = 1 and
    // z is 6 / 3 = 2. The quad divides by 4, so x is (2 + 2) / 4 = 1, y is (4 + 4) / 4 = 2 and z
    // is 8 / 4 = 2.
    const DXFTriangle triangle(DVect(0, 0, 0), DVect(3, 0, 0), DVect(0, 3, 6));
    EXPECT_EQ(triangle.p2, DVect(3, 0, 0));
    EXPECT_EQ(triangle.centroid, DVect(1, 1, 2));
    const DXFQuad quad(DVect(0, 0, 0), DVect(2, 0, 0), DVect(2, 4, 0), DVect(0, 4, 8));
    EXPECT_EQ(quad.p4, DVect(0, 4, 8));
    EXPECT_EQ(quad.centroid, DVect(1, 2, 2));
}

TEST(Distribution, ValueDeviationAndName) {
    const Distribution none;
    EXPECT_EQ(none.val(), 0.0);
    EXPECT_EQ(none.stdDev(), 0.0);
    // A null string, which is stricter than an empty one.
    EXPECT_TRUE(none.distribution().isNull());

    Distribution d(5.0, 1.0, "gauss");
    EXPECT_EQ(d.val(), 5.0);
    EXPECT_EQ(d.stdDev(), 1.0);
    EXPECT_EQ(d.distribution(), "gauss");
    // The name can be given as a character literal or as a QString; both must yield equal objects.
    EXPECT_EQ(Distribution(5.0, 1.0, QStringLiteral("gauss")), d);

    Distribution copy(d);
    Distribution assigned;
    assigned = d;
    // Assigning through the alias assigns d to itself, which must leave its numbers and name
    // intact.
    Distribution& alias = d;
    d = alias;
    for (const Distribution* x : {&copy, &assigned, &d}) EXPECT_EQ(*x, Distribution(5.0, 1.0, "gauss"));

    copy.setDistribution("Log-Normal");
    copy.setValue(2.0);
    copy.setStdDev(0.5);
    EXPECT_EQ(copy, Distribution(2.0, 0.5, "Log-Normal"));
    EXPECT_EQ(d.distribution(), "gauss");

    copy.reset();
    EXPECT_EQ(copy.val(), 0.0);
    EXPECT_EQ(copy.stdDev(), 0.0);
    EXPECT_TRUE(copy.distribution().isNull());
}
