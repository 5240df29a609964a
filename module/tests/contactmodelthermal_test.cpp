// The thermal contact models: the pipe's heat law, its resistance taken from the pieces, and
// the null models that carry nothing.

#include "contactmodel/contactmodelnull.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

using cmodels3d::ContactModelThermalState;
using kavoro3d::ContactModelThermalPipe;

// The test fills one property map per end, and an end number other than 1 reads end2. A name
// missing from its map gives an invalid QVariant, which is how a piece without the property looks
// to the model. QMap compares keys with their case.
class HeatContact : public kavoro3d::IContactThermal {
public:
    const kavoro::IThing* getContactThing() const override { return nullptr; }
    QVariant getEndProperty(int end, const QString& name) const override { return (end == 1 ? end1 : end2).value(name); }
    bool getActive() const override { return active; }
    cmodels3d::ContactModelThermal* getThermalModel() const override { return nullptr; }
    QMap<QString, QVariant> end1, end2;
    bool active = true;
};

TEST(ThermalPipe, HeatFlowsFromTheWarmerEndThroughTheResistanceOfItsLength) {
    ContactModelThermalPipe pipe;
    pipe.setProperty(1, 2.0);
    pipe.setProperty(3, 60.0);
    HeatContact contact;
    ContactModelThermalState state;
    state.contact = &contact;
    state.length = 5.0;
    state.temperature1 = 100.0;
    state.temperature2 = 50.0;
    // Starting at 1 instead of 0 shows that the pipe adds to the increment and does not overwrite
    // it.
    state.temperatureIncrement = 1.0;
    pipe.setInheriting(1, false);
    EXPECT_TRUE(pipe.prepare(state, 1.0));
    EXPECT_TRUE(pipe.computeHeatFlux(state, 1.0));
    // The resistance counts per unit of length: (100 - 50) / (2 * 5) = 5.
    EXPECT_DOUBLE_EQ(state.power, 5.0);
    // Property 3 moves from 60 to the mean of the two ends, (100 + 50) / 2 = 75, and that change
    // of 15 is what the next check finds added to the increment.
    EXPECT_DOUBLE_EQ(pipe.getProperty(3).toDouble(), 75.0);
    EXPECT_DOUBLE_EQ(state.temperatureIncrement, 1.0 + 15.0);

    ContactModelThermalPipe bare;
    bare.setInheriting(1, false);
    // A marker value: if it is still there after the throw, the resistance was checked before any
    // power was written.
    state.power = -1.0;
    try {
        bare.computeHeatFlux(state, 1.0);
        ADD_FAILURE() << "a pipe without resistance conducted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Thermal resistance is 0 in active thermal pipe !"));
    }
    EXPECT_EQ(state.power, -1.0);
}

TEST(ThermalPipe, ResistanceFollowsThePiecesInSeries) {
    // Two nonzero ends combine as a * b / (a + b), so 2 and 2 give 4 / 4 = 1. If one end is 0 the
    // other one counts alone, and if both are 0 or missing the pipe keeps its own 9.
    struct Case {
        QVariant a, b;
        double expected;
    } cases[] = {{2.0, 2.0, 1.0}, {0.0, 3.0, 3.0}, {0.0, 0.0, 9.0}, {QVariant(), QVariant(), 9.0}};
    for (const Case& c : cases) {
        ContactModelThermalPipe pipe;
        pipe.setProperty(1, 9.0);
        HeatContact contact;
        if (c.a.isValid()) contact.end1[QStringLiteral("thres")] = c.a;
        if (c.b.isValid()) contact.end2[QStringLiteral("thres")] = c.b;
        ContactModelThermalState state;
        state.contact = &contact;
        pipe.prepare(state, 1.0);
        EXPECT_DOUBLE_EQ(pipe.getThermalResistance(), c.expected);
    }
    ContactModelThermalPipe pipe;
    HeatContact contact;
    contact.end1[QStringLiteral("thres")] = 4.0;
    contact.end2[QStringLiteral("thres")] = 4.0;
    // The property name is matched with its case, so the upper-case spelling changes nothing.
    EXPECT_FALSE(pipe.updateInheritedProperty(QStringLiteral("THRES"), &contact));
    EXPECT_TRUE(pipe.updateInheritedProperty(QStringLiteral("thres"), &contact));
    EXPECT_DOUBLE_EQ(pipe.getThermalResistance(), 2.0);
    // With inheriting off, prepare must leave the 7 alone although both pieces still offer 4.
    pipe.setInheriting(1, false);
    pipe.setProperty(1, 7.0);
    ContactModelThermalState state;
    state.contact = &contact;
    pipe.prepare(state, 1.0);
    EXPECT_DOUBLE_EQ(pipe.getThermalResistance(), 7.0);

    EXPECT_TRUE(pipe.setProperty(3, -5.0));
    try {
        pipe.setProperty(2, -1.0);
        ADD_FAILURE() << "a negative expansion coefficient was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Negative thermal expansion coef. not allowed."));
    }
    // The refused value must not be stored, as the 7 read back afterwards shows.
    EXPECT_THROW(pipe.setProperty(1, -1.0), kavoro::Exception);
    EXPECT_DOUBLE_EQ(pipe.getThermalResistance(), 7.0);
}

TEST(NullModels, CarryNothingAndLeaveTheStateAlone) {
    kavoro3d::ContactModelMechanicalNull mechanical;
    cmodels3d::ContactModelMechanicalState ms;
    // A positive overlap and a nonzero force make sure that the unchanged state comes from the
    // model and not from an idle contact.
    ms.overlap = 1.0;
    ms.force = kavoro3d::DVect3(1, 2, 3);
    EXPECT_FALSE(mechanical.computeForces(ms, 1.0, true));
    EXPECT_EQ(ms.force, kavoro3d::DVect3(1, 2, 3));
    EXPECT_TRUE(mechanical.isOKToDelete());
    EXPECT_EQ(mechanical.getMinorVersion(), 0u);

    kavoro3d::ContactModelThermalNull thermal;
    HeatContact contact;
    ContactModelThermalState ts;
    ts.contact = &contact;
    ts.power = 3.0;
    // The null model reports success yet leaves the power at 3.
    EXPECT_TRUE(thermal.computeHeatFlux(ts, 1.0));
    EXPECT_EQ(ts.power, 3.0);
    contact.active = false;
    EXPECT_FALSE(thermal.prepare(ts, 1.0));
    EXPECT_EQ(thermal.getMinorVersion(), 1u);
}

} // namespace
