// The proppant record of the wellbore flow: loading with unit conversion, the conductivity
// curves it keeps, and the permeability and conductivity look-ups against hand values.

#include "modeldata/modeldata.h"
#include "wellbore/proppantproperties.h"

#include <gtest/gtest.h>

namespace proppanttables_test {

using namespace voduzavavedur;

// Each point pairs a stress in MPa with a conductivity, while the look-ups below take their stress
// in Pa: a point at 10.0 is met by a stress of 10e6.
ConductivityCurve curve(double concentration, QVector<QPair<double, double>> points) {
    ConductivityCurve c;
    c.concentration = concentration;
    c.points = std::move(points);
    return c;
}

// Both records load from the same ModelData, and only the unit flag changes in between. A load
// that wrote converted values back into the settings would therefore spoil the second set of
// expectations.
TEST(ProppantTables, LoadingConvertsEachValueOnce) {
    ModelData model;
    ProppantSettings& p = model.proppantSettings;
    p.particleDensity = 100.0;
    p.packedProppantModulus = 1.0;
    p.screenOutRatio = 3.0;
    p.particleDiameter = 2.0;
    p.proppantViscosityEffect = 2;
    p.permeabilityCalculationMethod = 1;
    p.conductivityVsStress = {{1.0, 1.0}};
    p.settlingVelocityVsConcentration = {{0.5, 0.1}};

    ProppantProperties metric;
    metric.load(model);
    EXPECT_DOUBLE_EQ(metric.proppantDensity, 100.0);
    EXPECT_DOUBLE_EQ(metric.confinedModulus, 1e6) << "MPa";
    EXPECT_DOUBLE_EQ(metric.screenOutRatio, 3.0);
    EXPECT_DOUBLE_EQ(metric.particleDiameter, 0.002) << "mm";
    EXPECT_EQ(metric.slurryViscosityLaw, 2);
    EXPECT_EQ(metric.permeabilityMethod, 1);
    EXPECT_EQ(metric.permeabilityTable, (QVector<QPair<double, double>>{{1.0, 1.0}}));
    EXPECT_EQ(metric.settlingTable, p.settlingVelocityVsConcentration);

    model.useFieldUnits = true;
    ProppantProperties field;
    field.load(model);
    // 100 lb/ft3 times 16.0184633 gives kg/m3; the diameter below is 2 in times 0.0254.
    EXPECT_DOUBLE_EQ(field.proppantDensity, 1601.84633);
    EXPECT_DOUBLE_EQ(field.confinedModulus, 6894.757) << "a 1-psi modulus in Pa";
    EXPECT_DOUBLE_EQ(field.particleDiameter, 0.0508);
    ASSERT_EQ(field.permeabilityTable.size(), 1);
    // Permeability comes first in the pair: 1 millidarcy in m2. The metric load above left the
    // same pair as it was.
    EXPECT_DOUBLE_EQ(field.permeabilityTable[0].first, 9.869233e-16);
    // The table's psi factor carries fewer digits than the modulus's 6894.757, so one constant
    // cannot stand in for the other under EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(field.permeabilityTable[0].second, 0.00689475) << "a 1-psi table stress in MPa";
    EXPECT_EQ(field.settlingTable, p.settlingVelocityVsConcentration) << "copied unchanged";
}

TEST(ProppantTables, PermeabilityLookUp) {
    ProppantProperties p;
    const double v = 3e-12, w = 7e-12;
    // These pairs run the other way round from a conductivity curve's points: permeability first,
    // then stress in MPa.
    p.permeabilityTable = {{v, 10.0}, {w, 20.0}};
    struct Case {
        double stress, expected;
    };
    // Stresses outside the table take the nearest end's value. Inside it the look-up is linear:
    // 17.5 MPa lies (17.5 - 10) / (20 - 10) = 0.75 of the way from v to w.
    const Case cases[] = {{5e6, v}, {10e6, v}, {15e6, (v + w) / 2}, {17.5e6, v + 0.75 * (w - v)}, {20e6, w}, {1e9, w}};
    // The concentration of 123.0 is arbitrary, since this look-up goes by stress alone.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(interpolateTable(p, 123.0, c.stress), c.expected) << c.stress;
    p.permeabilityTable = {{v, 10.0}};
    EXPECT_EQ(interpolateTable(p, 0.0, 15e6), 0.0) << "one pair gives 0";
}

TEST(ProppantTables, CurvesAreSortedAndConverted) {
    // The target starts with an old curve, so a size of 3 after the build shows that the contents
    // are replaced, not added to.
    QVector<ConductivityCurve> target{curve(9.0, {})};
    // The input is out of order, and curves without points are kept and sorted like the others.
    buildConductivityCurves({curve(2.0, {{1.0, 1.0}}), curve(0.5, {}), curve(1.0, {})}, false, target);
    ASSERT_EQ(target.size(), 3);
    EXPECT_EQ(target[0].concentration, 0.5);
    EXPECT_EQ(target[1].concentration, 1.0);
    EXPECT_EQ(target[2].concentration, 2.0);

    buildConductivityCurves({curve(1.0, {{1.0, 1.0}})}, true, target);
    ASSERT_EQ(target.size(), 1);
    // 1 lb/ft2 in kg/m2. The conductivity below goes from millidarcy-feet to m3, hence the product
    // of two factors.
    EXPECT_DOUBLE_EQ(target[0].concentration, 4.882427636383049);
    EXPECT_DOUBLE_EQ(target[0].points[0].first, 0.00689475);
    EXPECT_DOUBLE_EQ(target[0].points[0].second, 9.869233e-16 * 0.3048);
}

TEST(ProppantTables, ConductivityBetweenAndBeyondTheCurves) {
    ProppantProperties p;
    p.permeabilityMethod = 1;
    EXPECT_EQ(interpolateConductivity(p, 1.0, 1e6), 0.0) << "no curves";
    // At 15 MPa the 0.5 curve gives 30 and the 1.0 curve 50.
    p.conductivityCurves = {curve(0.5, {{10.0, 20.0}, {20.0, 40.0}}), curve(1.0, {{10.0, 40.0}, {20.0, 60.0}})};
    struct Case {
        double concentration, stress, expected;
    };
    const Case cases[] = {
        {0.25, 15e6, 15.0},                     // half the lowest curve
        {0.5, 15e6, 30.0},  {0.75, 15e6, 40.0}, // the mean of both
        {3.0, 15e6, 50.0},                      // the highest curve, unscaled
        {0.75, 5e6, 30.0},                      // clamped to the first points: (20 + 40) / 2
        {0.75, 25e6, 50.0},                     // clamped to the last points
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(interpolateConductivity(p, c.concentration, c.stress), c.expected) << c.concentration;
        EXPECT_DOUBLE_EQ(interpolateTable(p, c.concentration, c.stress), c.expected) << "method 1 uses the curves";
    }
    // Between curves a negative value becomes 0; beyond the curves nothing is clamped.
    p.conductivityCurves = {curve(0.5, {{10.0, -20.0}, {20.0, -40.0}}), curve(1.0, {{10.0, -40.0}, {20.0, -60.0}})};
    // The curves give -30 and -50 here, so the mean of -40 is raised to 0.
    EXPECT_EQ(interpolateConductivity(p, 0.75, 15e6), 0.0);
    // Below the lowest curve its value is scaled by the concentration ratio: -30 * 0.25 / 0.5 =
    // -15.
    EXPECT_DOUBLE_EQ(interpolateConductivity(p, 0.25, 15e6), -15.0);
    EXPECT_DOUBLE_EQ(interpolateConductivity(p, 2.0, 15e6), -50.0);
    // Equal stresses in a curve give the later value.
    p.conductivityCurves = {curve(1.0, {{10.0, 1.0}, {10.0, 5.0}, {20.0, 9.0}})};
    // Exactly at the doubled stress the first pair's value still holds; the later one counts only
    // above it, where 15 MPa gives (5 + 9) / 2 = 7.
    EXPECT_DOUBLE_EQ(interpolateConductivity(p, 1.0, 10e6), 1.0);
    EXPECT_DOUBLE_EQ(interpolateConductivity(p, 1.0, 15e6), 7.0);
}

TEST(ProppantTables, CurvesComeFromTheSelectedTable) {
    ModelData model;
    model.conductivityCurves.insert(QStringLiteral("sand"), {curve(1.0, {{1.0, 2.0}, {2.0, 3.0}})});
    model.conductivityCurves.insert(QStringLiteral("ceramic"), {curve(5.0, {}), curve(4.0, {})});
    ProppantProperties p;

    p.resetConductivityCurves(QStringLiteral("sand"), model);
    EXPECT_TRUE(p.conductivityCurves.isEmpty()) << "no table selected";

    model.proppantSettings.conductivityTableName = QStringLiteral("ceramic");
    // A table is selected now, but the name passed in must also exist in the model, or the record
    // ends up without curves.
    p.resetConductivityCurves(QStringLiteral("missing"), model);
    EXPECT_TRUE(p.conductivityCurves.isEmpty()) << "asked for a table the model lacks";

    p.resetConductivityCurves(QStringLiteral("sand"), model);
    ASSERT_EQ(p.conductivityCurves.size(), 2) << "the selected table, not the one named";
    // The table lists 5.0 before 4.0, so this path sorts the curves too.
    EXPECT_EQ(p.conductivityCurves[0].concentration, 4.0);

    // The record already holds two curves, so a load that appended to them would leave four.
    p.load(model);
    EXPECT_EQ(p.conductivityCurves.size(), 2);
}

}  // namespace proppanttables_test
