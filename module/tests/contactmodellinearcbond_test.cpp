// The linear contact-bond model: bonds installed and broken by gap ranges, their strengths
// from stresses, and the bond carrying tension and shear until it breaks.

#include "mechanicalcontact.h"

#include "contact/contact.h"
#include "contactmodel/contactmodellinearcbond.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using cmodels3d::ContactModelMechanicalState;
using kavoro3d::ContactModelLinearCBond;
using kavoro3d::DVect2;
using kavoro3d::DVect3;
using modeltest::raisedValues;

class BondContact : public modeltest::MechanicalContact {
public:
    BondContact() : MechanicalContact(100.0, 50.0) {}
};

class LinearCBondModel : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::clearRaisedEvents();
        cmodels3d::ContactModel::setEventSink(&modeltest::recordRaisedEvent);
        model.setProperty(1, 1.0e6);
        model.setProperty(2, 1.0e6);
        model.setProperty(3, 0.5);
        model.setEventVal(0, 11); // bond_change
        model.setEventVal(1, 22); // slide_change
    }
    void TearDown() override { cmodels3d::ContactModel::setEventSink(nullptr); }
    void install() {
        contact.overlap = 0.0;
        model.setMethod(2, {0.0}, &contact);
        ASSERT_TRUE(model.isBonded());
    }
    ContactModelLinearCBond model;
    BondContact contact;
};

TEST_F(LinearCBondModel, TheBondCarriesTensionUpToItsStrength) {
    model.setProperty(8, 100.0);
    model.setProperty(9, 1.0e9);
    install();
    EXPECT_FALSE(model.isOKToDelete());
    ContactModelMechanicalState state;
    state.contact = &contact;
    state.overlap = -99.0e-6; // -99 N
    EXPECT_TRUE(model.computeForces(state, 1.0, false));
    EXPECT_NEAR(state.force.x(), -99.0, 1e-9);
    EXPECT_TRUE(raisedValues().empty());
    state.overlap = -100.0e-6;
    EXPECT_FALSE(model.computeForces(state, 1.0, false));
    EXPECT_EQ(state.force.x(), 0.0); // unbonded in the same step
    EXPECT_EQ(model.getProperty(7).toInt(), 1);
    EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{11, 1}}));
    EXPECT_TRUE(model.isOKToDelete());
}

TEST_F(LinearCBondModel, TheBondHoldsShearWithoutSlidingUntilItsShearStrength) {
    model.setProperty(8, 1.0e9);
    model.setProperty(9, 800.0);
    install();
    ContactModelMechanicalState state;
    state.contact = &contact;
    state.overlap = 1.0e-3; // Fn 1000, friction limit 500
    state.relativeTranslationalIncrement = DVect3(0.0, -7.0e-4, 0.0);
    model.computeForces(state, 1.0, false);
    EXPECT_NEAR(state.force.y(), 700.0, 1e-9);
    EXPECT_FALSE(model.isSliding());
    EXPECT_TRUE(model.isBonded());
    // A shear force equal to the strength breaks the bond in shear.
    state.relativeTranslationalIncrement = DVect3(0.0, -1.0e-4, 0.0);
    model.computeForces(state, 1.0, false);
    EXPECT_EQ(model.getProperty(7).toInt(), 2);
    EXPECT_NEAR(state.force.y(), 500.0, 1e-9); // then capped by friction, and sliding
    EXPECT_TRUE(model.isSliding());
    EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{11, 2}, {22, 0}}));
}

TEST_F(LinearCBondModel, BondsAreInstalledAndBrokenByTheGapRange) {
    struct Case {
        double overlap;
        QVariant range;
        bool bonded;
    } installs[] = {
        {0.001, 0.0, true},
        {-0.002, 0.0, false},
        {-0.002, QVariant::fromValue(DVect2(0.002, -1.0)), true},
        {0.001, QVariant::fromValue(DVect2(0.002, -1.0)), true},
    };
    for (const Case& c : installs) {
        ContactModelLinearCBond m;
        contact.overlap = c.overlap;
        EXPECT_FALSE(m.setMethod(2, {c.range}, &contact));
        EXPECT_EQ(m.isBonded(), c.bonded) << c.overlap;
    }
    try {
        model.setMethod(2, {QVariant(1)}, &contact);
        ADD_FAILURE() << "an integer range was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Argument 1 not recognized in method cb_install in contact model LinearCBond."));
    }
    install();
    contact.overlap = 0.0;
    model.setMethod(4, {QVariant(1)}, &contact); // an integer converts for cb_break
    EXPECT_EQ(model.getMethod(4, &contact).value(0).toInt(), 0);
    EXPECT_THROW(model.setMethod(4, {}, &contact), kavoro::Exception);
}

TEST_F(LinearCBondModel, StrengthsComeFromStressesOverTheSmallerEnd) {
    model.setMethod(3, {1.0e6, 2.0e6}, &contact);
    EXPECT_DOUBLE_EQ(model.getProperty(8).toDouble(), std::numbers::pi * 1.0e6 / 1.0e4);
    EXPECT_DOUBLE_EQ(model.getProperty(9).toDouble(), std::numbers::pi * 2.0e6 / 1.0e4);
    const QVector<QVariant> back = model.getMethod(3, &contact);
    ASSERT_EQ(back.size(), 2);
    EXPECT_DOUBLE_EQ(back[0].toDouble(), 1.0e6);
    EXPECT_DOUBLE_EQ(back[1].toDouble(), 2.0e6);
    struct Case {
        unsigned index;
        QVector<QVariant> arguments;
        const char* message;
    } refused[] = {
        {3, {1.0}, "Method cb_strength takes 2 arguments in contact model LinearCBond."},
        {3, {-1.0, 1.0}, "Negative normal strength not allowed in contact model LinearCBond."},
        {3, {1.0, -1.0}, "Negative shear strength not allowed in contact model LinearCBond."},
        {2, {}, "Method cb_install takes 1 argument in contact model LinearCBond."},
    };
    for (const Case& c : refused) {
        try {
            model.setMethod(c.index, c.arguments, &contact);
            ADD_FAILURE() << c.message;
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    EXPECT_THROW(model.setProperty(8, -1.0), kavoro::Exception);
    EXPECT_THROW(model.setProperty(9, -1.0), kavoro::Exception);
    EXPECT_TRUE(model.getPropertyReadOnly(7));
    EXPECT_EQ(model.getProperties().split(QLatin1Char(',')).size(), 13);
}

} // namespace
