// The linear parallel-bond model: the bond's force and moment from its cross-section, its
// break by tensile and shear stress, the stiffness methods, the gap ranges of installing and
// breaking, the dashpot modes and the thermal expansion of an intact bond.

#include "mechanicalcontact.h"

#include "contact/contact.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearpbond.h"
#include "contactmodel/contactmodelnull.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using cmodels3d::ContactModelMechanicalState;
using kavoro3d::ContactModelLinearPBond;
using kavoro3d::DAVect3;
using kavoro3d::DVect2;
using kavoro3d::DVect3;
using modeltest::raisedValues;
using modeltest::thrownMessage;

// Radius 0.01 m at both ends.
class PBondContact : public modeltest::MechanicalContact {
public:
    // Both arguments are curvatures, so 100 at each end gives radii of 1/100 = 0.01 m and a centre
    // distance of 0.02 m. The thermal test uses that same length.
    PBondContact() : MechanicalContact(100.0, 100.0) {}
};

// Offers a model to the code under test and nothing else: there is no thing behind it, every end
// property is an invalid variant, and it always reports itself active.
class PBondThermalContact : public kavoro3d::IContactThermal {
public:
    const kavoro::IThing* getContactThing() const override { return nullptr; }
    QVariant getEndProperty(int, const QString&) const override { return QVariant(); }
    bool getActive() const override { return true; }
    cmodels3d::ContactModelThermal* getThermalModel() const override { return model; }
    // Borrowed, not owned. A test points it at a model on its own stack, which has to live until
    // the last call that is given this contact.
    cmodels3d::ContactModelThermal* model = nullptr;
};

class LinearPBondModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is set on the class, not on one model, so it hears every contact model until
        // TearDown takes it away again.
        cmodels3d::ContactModel::setEventSink(&modeltest::recordRaisedEvent);
        fresh();
    }
    void TearDown() override { cmodels3d::ContactModel::setEventSink(nullptr); }
    // A new model, its events attached, and no event heard yet.
    void fresh() {
        // The cases of a table call this between rounds, so that neither a bond nor its
        // accumulated force or moment leaks from one case into the next.
        model = std::make_unique<ContactModelLinearPBond>();
        model->setEventVal(0, 11); // bond_change
        model->setEventVal(1, 22); // slide_change
        // The recorder is shared and keeps adding to its list. Tests compare the whole list, so it
        // has to be empty before the first step.
        modeltest::clearRaisedEvents();
        // A fresh state also drops the overlap, increments and forces of the last case. The
        // contact itself is not reset; bond() sets its overlap again.
        state = ContactModelMechanicalState();
        state.contact = &contact;
        state.end1[1] = contact.curvature1;
        state.end2[1] = contact.curvature2;
    }
    // A bond with the given stiffnesses and strengths, installed on the touching pair.
    void bond(double pbKn, double pbKs, double ten, double coh, double fa = 0.0) {
        // These strengths are stresses in Pa, and the stiffnesses are per unit area (Pa/m). The
        // linear stiffnesses are left alone here; a test that needs them sets properties 1 and 2
        // first.
        model->setProperty(9, pbKn);
        model->setProperty(10, pbKs);
        model->setProperty(12, ten);
        model->setProperty(13, coh);
        model->setProperty(14, fa);
        // A single number g as the range covers gaps up to and including g. An overlap of 0 is a
        // gap of 0, which just falls inside the range of 0.0.
        contact.overlap = 0.0;
        ASSERT_TRUE(model->setMethod(3, {0.0}, &contact));
        ASSERT_TRUE(model->isBonded());
        // Runs after the install, so that the model prepares with the bond already in place.
        model->prepare(state, 1.0, false);
    }
    std::unique_ptr<ContactModelLinearPBond> model;
    PBondContact contact;
    ContactModelMechanicalState state;
};

// Bond radius R = 0.01 m: area pi R^2 = 3.1416e-4 m2, second moment pi R^4 / 4 = 7.854e-9 m4.
// With pb_kn = 1e10 Pa/m the bending stiffness is 78.54 N m/rad, so a bend of 1e-4 rad carries
// 7.854e-3 N m, and the stress at the edge of the section is M R / I = 1e4 Pa.
TEST_F(LinearPBondModel, ABentBondCarriesTheMomentOfItsSectionAndItsEdgeStress) {
    // Strengths of 1e9 Pa stand far above the 1e4 Pa this bend produces, so the bond cannot break
    // here.
    bond(1.0e10, 1.0e10, 1.0e9, 1.0e9);
    const DAVect3 rotational = model->getEffectiveRotationalStiffness();
    EXPECT_NEAR(rotational.y(), 78.539816, 1e-5);
    EXPECT_NEAR(rotational.z(), 78.539816, 1e-5);
    EXPECT_NEAR(rotational.x(), 2.0 * 78.539816, 1e-5); // twist: pb_ks times 2 I
    // The linear stiffness is still 0, so this is the bond alone: 1e10 times the area 3.1416e-4
    // gives 3.1416e6 N/m.
    const DVect2 translational = model->getEffectiveTranslationalStiffness();
    EXPECT_NEAR(translational.x(), 1.0e10 * std::numbers::pi * 1.0e-4, 1e-3);

    state.relativeRotationalIncrement = DAVect3(0.0, 1.0e-4, 0.0);
    EXPECT_TRUE(model->computeForces(state, 1.0, false));
    // The moment opposes the rotation, hence the minus sign: 78.54 N m/rad times 1e-4 rad.
    EXPECT_NEAR(state.moment.y(), -7.853982e-3, 1e-9);
    EXPECT_EQ(state.moment.x(), 0.0);
    // Property 16 is the moment the bond itself stores. It equals the contact's moment because
    // nothing else contributes one here.
    EXPECT_NEAR(model->getProperty(16).value<DAVect3>().y(), -7.853982e-3, 1e-9);
    EXPECT_NEAR(state.force.x(), 0.0, 1e-12);
    EXPECT_TRUE(raisedValues().empty());
}

TEST_F(LinearPBondModel, BendingBreaksTheBondAtTheStepItsEdgeStressReachesTheTensileStrength) {
    // The edge stress grows by 1e4 Pa a step.
    struct Case {
        // The first strength lies just under the 1e4 Pa of step one, so that step breaks the bond.
        // The second lies just above it and lasts until step two brings 2e4 Pa; 2.5e4 gives way at
        // 3e4 in step three.
        double ten;
        int breakStep;
    } cases[] = {{0.9999e4, 1}, {1.0001e4, 2}, {2.5e4, 3}};
    for (const Case& c : cases) {
        fresh();
        // The cohesion of 1e12 Pa keeps the shear criterion out of the way, so only the tensile
        // strength can end the bond.
        bond(1.0e10, 1.0e10, c.ten, 1.0e12);
        // Set once and left in the state: each call applies the same increment again, and the
        // model adds it to the moment it already stores.
        state.relativeRotationalIncrement = DAVect3(0.0, 0.0, 1.0e-4);
        int step = 0;
        // The limit of ten steps turns a bond that never breaks into a failed expectation instead
        // of an endless loop.
        while (model->isBonded() && step < 10) {
            ++step;
            model->computeForces(state, 1.0, false);
        }
        EXPECT_EQ(step, c.breakStep) << c.ten;
        // The breaking step still carries that step's bond moment; the bond is then clear.
        EXPECT_NEAR(state.moment.z(), -7.853982e-3 * step, 1e-8) << c.ten;
        // Property 7 is the bond mode: 1 after a tensile break, 2 after a shear break, 3 while the
        // bond is intact.
        EXPECT_EQ(model->getProperty(7).toInt(), 1);
        // A break by stress also wipes the tensile strength and the stored force and moment,
        // unlike pb_break, which keeps the force.
        EXPECT_EQ(model->getProperty(12).toDouble(), 0.0);
        EXPECT_EQ(model->getProperty(16).value<DAVect3>(), DAVect3());
        EXPECT_EQ(model->getProperty(15).value<DVect3>(), DVect3());
        EXPECT_TRUE(model->isOKToDelete());
        // Exactly one event over all the steps: id 11 is the one given to bond_change in fresh(),
        // and its value is the new bond mode.
        EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{11, 1}}));
        // The increment is still in the state, so a zero moment shows that the broken bond ignores
        // it.
        model->computeForces(state, 1.0, false);
        EXPECT_EQ(state.moment, DAVect3()) << "a broken bond carries nothing";
    }
}

TEST_F(LinearPBondModel, ShearAndTwistBreakTheBondByTheMohrCoulombStrength) {
    // Bond shear stiffness pb_ks A = 3.1416e6 N/m: 1e-6 m of shear is 1e4 Pa on the section; a
    // twist of 1e-4 rad is 1e4 Pa at its edge; 1e-6 m of approach is 1e4 Pa of compression.
    struct Case {
        // The angle fa is in degrees and raises the shear strength by the compression times its
        // tangent. With 1e4 Pa of compression and 30 degrees, the strength is 1e4 + 0.5774e4 =
        // 1.577e4 Pa: 1.5e-6 m of shear (1.5e4 Pa) holds and 1.6e-6 m (1.6e4 Pa) breaks.
        double dUn, dUs, dTwist, fa;
        // The expected bond mode after a single step: 3 still intact, 2 broken by shear.
        int mode;
    } cases[] = {
        {0.0, 0.9e-6, 0.0, 0.0, 3},   {0.0, 1.1e-6, 0.0, 0.0, 2},     {0.0, 0.0, 1.1e-4, 0.0, 2},
        {0.0, 0.0, 0.9e-4, 0.0, 3},   {-1.0e-6, 1.5e-6, 0.0, 30.0, 3}, {-1.0e-6, 1.6e-6, 0.0, 30.0, 2},
    };
    for (const Case& c : cases) {
        fresh();
        // The tensile strength is kept out of reach so that a break can only come from the shear
        // criterion.
        bond(1.0e10, 1.0e10, 1.0e9, 1.0e4, c.fa);
        state.relativeTranslationalIncrement = DVect3(c.dUn, c.dUs, 0.0);
        state.relativeRotationalIncrement = DAVect3(c.dTwist, 0.0, 0.0);
        model->computeForces(state, 1.0, false);
        EXPECT_EQ(model->getProperty(7).toInt(), c.mode) << c.dUn << " " << c.dUs << " " << c.dTwist;
        // The break is announced with its mode as the value; a bond that holds raises no event at
        // all.
        if (c.mode == 2) EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{11, 2}}));
        else EXPECT_TRUE(raisedValues().empty());
    }
}

TEST_F(LinearPBondModel, AnIntactBondCarriesTensionAndKeepsTheContactActiveApart) {
    // A linear stiffness is present on purpose: across a gap it must add nothing, so the force
    // checked below is the bond's alone.
    model->setProperty(1, 1.0e6);
    bond(1.0e10, 1.0e10, 1.0e9, 1.0e9);
    state.overlap = -1.0e-6;
    // A positive normal increment moves the pieces apart. The force is then -3.1416e6 N/m times
    // 1e-6 m = -3.1416 N, negative for tension.
    state.relativeTranslationalIncrement = DVect3(1.0e-6, 0.0, 0.0);
    EXPECT_TRUE(model->computeForces(state, 1.0, false));
    EXPECT_NEAR(state.force.x(), -1.0e10 * std::numbers::pi * 1.0e-4 * 1.0e-6, 1e-9);
    // The pieces are apart, yet the contact must not be dropped while its bond still pulls.
    EXPECT_FALSE(model->isOKToDelete());
    // The contact's overlap is still the 0 that bond() left, so its gap of 0 lies inside the range
    // up to 1.
    model->setMethod(4, {QVariant(1)}, &contact); // pb_break takes an integer gap
    contact.overlap = -1.0e-6;
    EXPECT_FALSE(model->setMethod(4, {QVariant::fromValue(DVect2(0.0, 1.0e-6))}, &contact));
    EXPECT_FALSE(model->isBonded());
    // The state still has its gap of 1e-6 m. Without the bond nothing keeps the contact active
    // across it.
    EXPECT_FALSE(model->isActive(state));
    // pb_break keeps the bond's force, and a bond installed again resumes with it.
    EXPECT_NEAR(model->getProperty(15).value<DVect3>().x(), -1.0e10 * std::numbers::pi * 1.0e-4 * 1.0e-6, 1e-9);
}

TEST_F(LinearPBondModel, BondsAreInstalledOnContactsWhoseGapLiesInTheRange) {
    struct Case {
        double overlap;
        // Either a single upper gap or a vector holding the two ends of a range. The gap is the
        // negative of the overlap, so the range 0.002 to -1 takes overlaps from -0.002 to 1.0,
        // both ends included, and the ends may come in either order.
        QVariant range;
        bool bonded;
    } cases[] = {
        {0.0, 0.0, true},
        {0.001, 0.0, true},
        {-0.001, 0.0, false},
        {-0.002, QVariant::fromValue(DVect2(0.002, -1.0)), true},
        {1.0, QVariant::fromValue(DVect2(0.002, -1.0)), true},
        {1.5, QVariant::fromValue(DVect2(0.002, -1.0)), false},
    };
    for (const Case& c : cases) {
        // A new model for each row, because a bond installed by an earlier row would still be
        // there.
        ContactModelLinearPBond m;
        contact.overlap = c.overlap;
        EXPECT_EQ(m.setMethod(3, {c.range}, &contact), c.bonded) << c.overlap;
        EXPECT_EQ(m.isBonded(), c.bonded) << c.overlap;
        // Reading the install method gives back the bond mode. An empty answer would also read as
        // 0, since a null variant converts to 0.
        EXPECT_EQ(m.getMethod(3, &contact).value(0).toInt(), c.bonded ? 3 : 0);
    }
    // pb_install refuses the plain integer that pb_break accepts; a single gap has to be a double
    // here.
    EXPECT_EQ(thrownMessage([&] { model->setMethod(3, {QVariant(1)}, &contact); }),
              QStringLiteral("Argument 1 not recognized in method pb_install in contact model LinearPBond."));
    EXPECT_EQ(thrownMessage([&] { model->setMethod(4, {QVariant(QStringLiteral("x"))}, &contact); }),
              QStringLiteral("Argument x not recognized in method pb_break in contact model LinearPBond."));
    EXPECT_EQ(thrownMessage([&] { model->setMethod(3, {}, &contact); }),
              QStringLiteral("Method pb_install takes 1 argument in contact model LinearPBond."));
    EXPECT_EQ(thrownMessage([&] { model->setMethod(4, {}, &contact); }),
              QStringLiteral("Method pb_break takes 1 argument in contact model LinearPBond."));
    // None of the refused calls may leave a bond behind.
    EXPECT_FALSE(model->isBonded());
}

TEST_F(LinearPBondModel, DeformabilityMethodsDeriveStiffnessesFromTheModulusAndLength) {
    // Curvatures 10 and 10: L = 0.2 m.
    contact.curvature1 = contact.curvature2 = 10.0;
    // The two arguments are a modulus and the ratio of normal to shear stiffness. Here kn comes
    // out as 1e9 times 0.2 = 2e8, and ks as half of that.
    EXPECT_TRUE(model->setMethod(1, {1.0e9, 2.0}, &contact));
    EXPECT_DOUBLE_EQ(model->getProperty(1).toDouble(), 2.0e8);
    EXPECT_DOUBLE_EQ(model->getProperty(2).toDouble(), 1.0e8);
    // Stiffnesses set by the method are the model's own from then on, so kn and ks stop
    // inheriting. Friction was not touched and still inherits.
    EXPECT_FALSE(model->isInheriting(1));
    EXPECT_FALSE(model->isInheriting(2));
    EXPECT_TRUE(model->isInheriting(3));
    // Reading the method works backwards from the stored stiffnesses and the contact's geometry to
    // the modulus and ratio.
    const QVector<QVariant> linear = model->getMethod(1, &contact);
    EXPECT_DOUBLE_EQ(linear.value(0).toDouble(), 1.0e9);
    EXPECT_DOUBLE_EQ(linear.value(1).toDouble(), 2.0);

    EXPECT_EQ(model->getMethod(2, &contact), (QVector<QVariant>{0.0, 0.0})) << "no bond record yet";
    EXPECT_TRUE(model->setMethod(2, {1.0e9, 2.0}, &contact));
    // The bond's stiffness is per unit area, so here the length divides: 1e9 / 0.2 = 5e9, and the
    // ratio of 2 gives 2.5e9 in shear.
    EXPECT_DOUBLE_EQ(model->getProperty(9).toDouble(), 5.0e9);
    EXPECT_DOUBLE_EQ(model->getProperty(10).toDouble(), 2.5e9);
    const QVector<QVariant> bonded = model->getMethod(2, &contact);
    EXPECT_DOUBLE_EQ(bonded.value(0).toDouble(), 1.0e9);
    EXPECT_DOUBLE_EQ(bonded.value(1).toDouble(), 2.0);

    // A ratio of 0 means no shear stiffness. It reads back as 0 too, although kn / ks has no value
    // then.
    model->setMethod(1, {1.0e9, 0.0}, &contact);
    EXPECT_EQ(model->getProperty(2).toDouble(), 0.0);
    EXPECT_EQ(model->getMethod(1, &contact).value(1).toDouble(), 0.0);

    // For each of the two methods: a missing argument, a negative modulus and a negative ratio,
    // each with its own message.
    struct Case {
        unsigned method;
        QVector<QVariant> arguments;
        const char* message;
    } errors[] = {
        {1, {1.0}, "Method deformability takes 2 arguments in contact model LinearPBond."},
        {1, {-1.0, 1.0}, "Negative ec not allowed in contact model LinearPBond."},
        {1, {1.0, -1.0}, "Negative stiffness ratio not allowed in contact model LinearPBond."},
        {2, {1.0}, "Method pb_deformability takes 2 arguments in contact model LinearPBond."},
        {2, {-1.0, 1.0}, "Negative pb_ec not allowed in contact model LinearPBond."},
        {2, {1.0, -1.0}, "Negative parallel bond stiffness ratio not allowed in contact model LinearPBond."},
    };
    for (const Case& c : errors) {
        EXPECT_EQ(thrownMessage([&] { model->setMethod(c.method, c.arguments, &contact); }), QString::fromLatin1(c.message));
    }
    EXPECT_DOUBLE_EQ(model->getProperty(1).toDouble(), 2.0e8) << "a refused call changes nothing";
    EXPECT_DOUBLE_EQ(model->getProperty(9).toDouble(), 5.0e9);
}

TEST_F(LinearPBondModel, PropertiesKeepTheirRecordsInitialValuesAndRefuseNegativeOnes) {
    // There are twenty names, and indexes start at 1, so 0 and 21 just below are the first ones
    // outside on either side.
    EXPECT_EQ(model->getProperties().split(QLatin1Char(',')).size(), 20);
    EXPECT_EQ(model->getProperty(8).toDouble(), 1.0);
    EXPECT_EQ(model->getProperty(11).toDouble(), 1.0);
    EXPECT_EQ(model->getProperty(15).value<DVect3>(), DVect3());
    EXPECT_FALSE(model->getProperty(0).isValid());
    EXPECT_FALSE(model->getProperty(21).isValid());
    EXPECT_FALSE(model->setProperty(9, 0.0)) << "the initial value stores nothing";
    EXPECT_TRUE(model->setProperty(9, 5.0));
    // Storing one bond property must leave the other bond properties at their initial values, here
    // the radius multiplier at 1 and not 0.
    EXPECT_EQ(model->getProperty(8).toDouble(), 1.0);
    // Setting a read-only property is refused by the return value, not by an exception.
    EXPECT_FALSE(model->setProperty(7, 3));
    EXPECT_FALSE(model->isBonded()) << "pb_bmode is not the user's";
    EXPECT_FALSE(model->setProperty(19, 0));
    EXPECT_TRUE(model->isPropertyGlobal(16));
    EXPECT_FALSE(model->isPropertyGlobal(15));
    EXPECT_TRUE(model->getPropertyReadOnly(7));
    EXPECT_FALSE(model->getPropertyReadOnly(15));

    // The name at place i - 1 belongs to property i. Null entries mark the indexes this loop does
    // not try with a negative number.
    const char* names[] = {"kn", "ks", "fric", nullptr, nullptr, nullptr, nullptr, "pb_rmul", "pb_kn",
                           "pb_ks", "pb_mcf", "pb_ten", "pb_coh", "pb_fa", nullptr, nullptr, "dp_betan", "dp_betas"};
    for (unsigned i = 1; i <= 18; ++i) {
        if (!names[i - 1]) continue;
        EXPECT_EQ(thrownMessage([&] { model->setProperty(i, -1.0); }),
                  QStringLiteral("Negative %1 not allowed.").arg(QString::fromLatin1(names[i - 1])));
    }
    EXPECT_EQ(thrownMessage([&] { model->setProperty(19, 4); }),
              QStringLiteral("The viscous mode dp_mode must be 0, 1, 2, or 3."));
    // pb_kn still holds the 5 stored earlier, so the refused negative value did not overwrite it.
    EXPECT_EQ(model->getProperty(9).toDouble(), 5.0);

    // Restoring stores read-only values, the bond mode included.
    model->restoreProperty(7, 3, 116);
    EXPECT_TRUE(model->isBonded());
    model->restoreProperty(7, QVariant(), 116);
    EXPECT_TRUE(model->isBonded()) << "a null value changes nothing";
}

TEST_F(LinearPBondModel, DashpotModesDropTheirNormalOrShearParts) {
    // cn = cs = 2 * 0.5 * sqrt(1 * 1e6) = 1000; the step approaches by 1e-3 and shears by 1e-3.
    struct Case {
        // In these rows mode 1 gives no shear part and mode 2 no normal part. With zero friction
        // the contact slides, and modes 2 and 3 then give no shear part either.
        int mode;
        double fric;
        double normal, shear;
    } cases[] = {
        {0, 10.0, 1.0, -1.0}, {1, 10.0, 1.0, 0.0}, {2, 10.0, 0.0, -1.0},
        {3, 10.0, 1.0, -1.0}, {2, 0.0, 0.0, 0.0},  {3, 0.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        ContactModelLinearPBond m;
        m.setProperty(1, 1.0e6);
        m.setProperty(2, 1.0e6);
        // A friction of 10 allows far more than the 1000 N of the shear spring, so nothing slides;
        // with 0 the shear limit is 0 and the contact slides at once.
        m.setProperty(3, c.fric);
        m.setProperty(17, 0.5);
        m.setProperty(18, 0.5);
        m.setProperty(19, c.mode);
        ContactModelMechanicalState s;
        s.overlap = 1.0e-3;
        s.inertialMass = 1.0;
        // With a time step of 1 the velocities are 1e-3 m/s, so each dashpot gives 1000 times 1e-3
        // = 1 N. The normal part pushes back against the approach, the shear part against the
        // sliding.
        s.relativeTranslationalIncrement = DVect3(-1.0e-3, 1.0e-3, 0.0);
        m.computeForces(s, 1.0, false);
        const DVect3 dp = m.getProperty(20).value<DVect3>();
        EXPECT_NEAR(dp.x(), c.normal, 1e-12) << c.mode << " " << c.fric;
        EXPECT_NEAR(dp.y(), c.shear, 1e-12) << c.mode << " " << c.fric;
        // The spring gives 1e6 times 1e-3 = 1000 N, and the dashpot comes on top of it in the
        // contact's force.
        EXPECT_NEAR(s.force.x(), 1000.0 + c.normal, 1e-9);
    }
}

TEST_F(LinearPBondModel, StrainEnergyHoldsOnlyTheLinearSprings) {
    model->setProperty(1, 1.0e6);
    model->setProperty(2, 1.0e6);
    model->setProperty(3, 1.0);
    bond(1.0e10, 1.0e10, 1.0e9, 1.0e9);
    // bond() prepared the model without energy tracking, so it is prepared again with the flag
    // set.
    model->prepare(state, 1.0, true);
    state.overlap = 1.0e-3;
    // The linear spring takes its force from the overlap, the bond from the increment: 1000 N
    // against 3.14 N. Counting the bond would add about 1.6e-6 J, far outside the tolerance of
    // 1e-12.
    state.relativeTranslationalIncrement = DVect3(-1.0e-6, 0.0, 0.0);
    model->computeForces(state, 1.0, true);
    EXPECT_NEAR(model->getEnergy(1), 0.5, 1e-12); // 0.5 * 1000^2 / 1e6
    EXPECT_GT(state.force.x(), 1000.0) << "the bond adds its own force";
}

TEST_F(LinearPBondModel, ThermalExpansionOfAnIntactBondAddsCompression) {
    kavoro3d::ContactModelThermalPipe pipe;
    pipe.setProperty(2, 1.0e-5); // thexp
    PBondThermalContact thermalContact;
    thermalContact.model = &pipe;
    cmodels3d::ContactModelThermalState thermal;
    thermal.length = 0.02;
    thermal.temperatureIncrement = 10.0; // expansion 2e-6 m

    // Has to come before bond(): without a bond the coupling reports false.
    EXPECT_FALSE(model->thermalCoupling(&state, &thermal, &thermalContact, 1.0)) << "no bond";
    bond(1.0e10, 1.0e10, 1.0e9, 1.0e9);
    // A force already present, to show that the coupling adds to it and does not replace it.
    state.force = DVect3(1.0, 0.0, 0.0);
    EXPECT_TRUE(model->thermalCoupling(&state, &thermal, &thermalContact, 1.0));
    const double expected = 1.0e10 * std::numbers::pi * 1.0e-4 * 2.0e-6; // 6.2832 N
    EXPECT_NEAR(state.force.x(), 1.0 + expected, 1e-9);
    // The bond stores only its own share, without the 1 N that was in the state beforehand.
    EXPECT_NEAR(model->getProperty(15).value<DVect3>().x(), expected, 1e-9);

    kavoro3d::ContactModelThermalNull null;
    // This thermal model has no thexp property to read, so the coupling reports false and the
    // force stays as the first call left it.
    thermalContact.model = &null;
    EXPECT_FALSE(model->thermalCoupling(&state, &thermal, &thermalContact, 1.0)) << "no thexp";
    EXPECT_NEAR(state.force.x(), 1.0 + expected, 1e-9);
}

TEST_F(LinearPBondModel, CopyTakesSettingsButNotStrengthsOrState) {
    ContactModelLinearPBond from;
    from.setProperty(1, 3.0);
    from.setProperty(8, 0.5);
    from.setProperty(9, 7.0);
    // A tensile strength is given on purpose. The copy must still read 0, so that copying settings
    // cannot hand over strength.
    from.setProperty(12, 9.0);
    from.setProperty(14, 20.0);
    from.setProperty(17, 0.2);
    model->copyFrom(&from);
    EXPECT_EQ(model->getProperty(1).toDouble(), 3.0);
    EXPECT_EQ(model->getProperty(8).toDouble(), 0.5);
    EXPECT_EQ(model->getProperty(9).toDouble(), 7.0);
    EXPECT_EQ(model->getProperty(14).toDouble(), 20.0);
    EXPECT_EQ(model->getProperty(12).toDouble(), 0.0);
    EXPECT_EQ(model->getProperty(17).toDouble(), 0.2);

    // A source of another type has none of these settings to give, and the copy leaves kn at its
    // initial 0.
    kavoro3d::ContactModelMechanicalNull other;
    ContactModelLinearPBond untouched;
    untouched.copyFrom(&other);
    EXPECT_EQ(untouched.getProperty(1).toDouble(), 0.0);
}

TEST_F(LinearPBondModel, AReplacingParallelBondTakesOverTheShearStateOfAnother) {
    // Axes that did not turn: the shear part moves over unchanged, the normal part stays.
    const kavoro::Axes3D oldAxes;
    const kavoro::Axes3D newAxes;
    struct Case {
        // The shear part is taken only from another parallel bond model, and only while the
        // replacing model has no intact bond of its own.
        bool fromPBond, bonded;
        DVect3 expected;
    } cases[] = {{true, false, {0.0, 3.0, 4.0}}, {false, false, {}}, {true, true, {}}};
    for (const Case& c : cases) {
        ContactModelLinearPBond old;
        // Restoring puts a force into the model directly, with no step computed: 5 is the normal
        // part, 3 and 4 are the shear parts.
        old.restoreProperty(4, QVariant::fromValue(DVect3(5.0, 3.0, 4.0)), 116);
        kavoro3d::ContactModelLinear linear;
        linear.restoreProperty(4, QVariant::fromValue(DVect3(5.0, 3.0, 4.0)), 116);
        ContactModelLinearPBond replacing;
        // Mode 3 makes the replacing model bonded before the takeover, and it then takes nothing.
        if (c.bonded) replacing.restoreProperty(7, 3, 116);
        if (c.fromPBond) replacing.takeOverState(&old, oldAxes, newAxes);
        else replacing.takeOverState(&linear, oldAxes, newAxes);
        const DVect3 f = replacing.getProperty(4).value<DVect3>();
        EXPECT_NEAR((f - c.expected).mag(), 0.0, 1e-12) << c.fromPBond << " " << c.bonded;
        const bool taken = c.fromPBond && !c.bonded;
        // The old model gives its force away: after a takeover all three parts are zero, the
        // untransferred normal 5 included. Otherwise it keeps them.
        EXPECT_EQ(old.getProperty(4).value<DVect3>() == DVect3(), taken);
    }
}

} // namespace
