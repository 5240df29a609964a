// The linear contact-bond model: bonds installed and broken by gap ranges, their strengths
// from stresses, and the bond carrying tension and shear until it breaks.

#include "mechanicalcontact.h"

#include "contact/contact.h"
#include "contactmodel/contactmodellinearcbond.h"
#include "contactmodel/contactmodellinearpbond.h"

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
using kavoro3d::ContactModelLinearCBond;
using kavoro3d::ContactModelLinearPBond;
using kavoro3d::DVect2;
using kavoro3d::DVect3;
using modeltest::raisedValues;

// Two ends of unequal curvature, 100 and 50, so radii of 0.01 and 0.02. The difference lets the
// strength test tell which end sets the bond area.
class BondContact : public modeltest::MechanicalContact {
public:
    BondContact() : MechanicalContact(100.0, 50.0) {}
};

// Fixture with a model of stiffness 1.0e6 in both directions and friction 0.5, so an overlap or
// slip of 1.0e-3 gives 1000 N and the friction limit is half the normal force. The property
// numbers are those of this model: 7, 8 and 9 are the bond state and the two strengths here, while
// Linear has dashpot properties there.
class LinearCBondModel : public ::testing::Test {
protected:
    // The event sink is static and shared by all models, so the record is cleared and the sink set
    // before each test.
    void SetUp() override {
        modeltest::clearRaisedEvents();
        cmodels3d::ContactModel::setEventSink(&modeltest::recordRaisedEvent);
        model.setProperty(1, 1.0e6);
        model.setProperty(2, 1.0e6);
        model.setProperty(3, 0.5);
        // The ids 11 and 22 are arbitrary but distinct, so a recorded pair shows which of the two
        // events was raised.
        model.setEventVal(0, 11); // bond_change
        model.setEventVal(1, 22); // slide_change
    }
    void TearDown() override { cmodels3d::ContactModel::setEventSink(nullptr); }
    // Bonds the fixture's model through cb_install. The gap of 0 lies exactly on the upper bound
    // given by the single number 0.0, which still counts as in range.
    void install() {
        contact.overlap = 0.0;
        model.setMethod(2, {0.0}, &contact);
        ASSERT_TRUE(model.isBonded());
    }
    ContactModelLinearCBond model;
    BondContact contact;
};

// The tensile force is kn times the overlap: -99.0e-6 gives -99 N and holds, -100.0e-6 reaches the
// strength of 100 N. Reaching it is enough to break the bond.
TEST_F(LinearCBondModel, TheBondCarriesTensionUpToItsStrength) {
    model.setProperty(8, 100.0);
    // A shear strength far out of reach leaves tension as the only way to break.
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
    // State 1 stands for a bond broken in tension, and the same number travels as the value of the
    // bond_change event.
    EXPECT_EQ(model.getProperty(7).toInt(), 1);
    EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{11, 1}}));
    // While bonded the contact had to be kept despite its open gap; with the bond gone it may be
    // deleted.
    EXPECT_TRUE(model.isOKToDelete());
}

TEST_F(LinearCBondModel, TheBondHoldsShearWithoutSlidingUntilItsShearStrength) {
    model.setProperty(8, 1.0e9);
    model.setProperty(9, 800.0);
    install();
    ContactModelMechanicalState state;
    state.contact = &contact;
    state.overlap = 1.0e-3; // Fn 1000, friction limit 500
    // A negative increment builds positive shear: 7.0e-4 times 1.0e6 is 700 N, above the friction
    // limit of 500 N, yet the bond prevents sliding.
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
    // The order matters: the bond breaks first, and only then can friction cap the shear and raise
    // slide_change with 0 for the start of sliding.
    EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{11, 2}, {22, 0}}));
}

TEST_F(LinearCBondModel, BondsAreInstalledAndBrokenByTheGapRange) {
    // The gap is the negative of the overlap. A single number is the upper bound of the range, so
    // 0.0 accepts a gap of -0.001 but not 0.002. A pair gives both bounds, here with the larger
    // one first, and a gap equal to a bound is accepted.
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
        // The return value is false whether or not a bond was made, so success has to be read from
        // isBonded.
        EXPECT_FALSE(m.setMethod(2, {c.range}, &contact));
        EXPECT_EQ(m.isBonded(), c.bonded) << c.overlap;
    }
    try {
        model.setMethod(2, {QVariant(1)}, &contact);
        ADD_FAILURE() << "an integer range was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Argument 1 not recognized in method cb_install in contact model LinearCBond."));
    }
    // The refused call left no bond, so one is made here for cb_break to act on.
    install();
    contact.overlap = 0.0;
    model.setMethod(4, {QVariant(1)}, &contact); // an integer converts for cb_break
    EXPECT_EQ(model.getMethod(4, &contact).value(0).toInt(), 0);
    EXPECT_THROW(model.setMethod(4, {}, &contact), kavoro::Exception);
}

TEST_F(LinearCBondModel, StrengthsComeFromStressesOverTheSmallerEnd) {
    // The smaller radius is 1/100, so the area is pi/1.0e4 and a stress of 1.0e6 becomes a force
    // of about 314.16. Reading the method back divides by the same area.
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
    // Setting the strengths directly as properties refuses negative values as well, not just the
    // method.
    EXPECT_THROW(model.setProperty(8, -1.0), kavoro::Exception);
    EXPECT_THROW(model.setProperty(9, -1.0), kavoro::Exception);
    EXPECT_TRUE(model.getPropertyReadOnly(7));
    EXPECT_EQ(model.getProperties().split(QLatin1Char(',')).size(), 13);
}

// Both bonded models read the gap range of their install and break methods alike: the install
// method takes a number only when it is held as a double, the break method any value that
// converts to a number; a text that is no number, another vector or no argument is refused.
TEST(BondedModelGapRange, InstallAndBreakReadTheirArgumentAlike) {
    // Outcomes describe the argument, not the bond: InRange makes a bond on install but removes it
    // on break, and OutOfRange leaves the bond as it was.
    enum Outcome { InRange, OutOfRange, Refused };
    // With the gap at -0.001, the number 0.0 is in range and -0.01 is not, while the pair (0.5,
    // 1.0) lies wholly above the gap.
    struct Case {
        const char* what;
        QVector<QVariant> arguments;
        Outcome install;
        Outcome breaking;
        // A null pointer marks the case without arguments, which is refused with the message about
        // their number. An empty text is still shown as an argument, as for the three-vector,
        // which has no text form.
        const char* shown; // the argument as the refusal shows it
    } cases[] = {
        {"double in range", {0.0}, InRange, InRange, ""},
        {"double below the gap", {-0.01}, OutOfRange, OutOfRange, ""},
        {"integer", {QVariant(0)}, Refused, InRange, "0"},
        {"numeric text", {QVariant(QStringLiteral("0.5"))}, Refused, InRange, "0.5"},
        {"numeric text below the gap", {QVariant(QStringLiteral("-0.01"))}, Refused, OutOfRange, "-0.01"},
        {"text", {QVariant(QStringLiteral("abc"))}, Refused, Refused, "abc"},
        {"pair around the gap", {QVariant::fromValue(DVect2(1.0, -1.0))}, InRange, InRange, ""},
        {"pair above the gap", {QVariant::fromValue(DVect2(0.5, 1.0))}, OutOfRange, OutOfRange, ""},
        {"three-vector", {QVariant::fromValue(DVect3(0.0, 1.0, 2.0))}, Refused, Refused, ""},
        {"nothing", {}, Refused, Refused, nullptr},
    };
    struct Model {
        QString name;
        QString prefix; // of the method names
        // The install method has a different index in each model, whereas the break method is
        // number 4 in both.
        unsigned install;
        std::function<std::unique_ptr<cmodels3d::ContactModelMechanical>()> make;
    } models[] = {
        {QStringLiteral("LinearCBond"), QStringLiteral("cb"), 2,
         [] { return std::make_unique<ContactModelLinearCBond>(); }},
        {QStringLiteral("LinearPBond"), QStringLiteral("pb"), 3,
         [] { return std::make_unique<ContactModelLinearPBond>(); }},
    };
    BondContact contact;
    contact.overlap = 0.001; // gap -0.001
    for (const Model& m : models) {
        for (const Case& c : cases) {
            for (const bool breaking : {false, true}) {
                const QString method = m.prefix + (breaking ? QStringLiteral("_break") : QStringLiteral("_install"));
                SCOPED_TRACE((m.name + QLatin1Char(' ') + method + QLatin1Char(' ') + QString::fromLatin1(c.what))
                                 .toStdString());
                // A fresh model for each combination keeps a bond from one case out of the next.
                const std::unique_ptr<cmodels3d::ContactModelMechanical> model = m.make();
                // Breaking can only be observed on an existing bond, so one is installed first
                // with a range known to hold the gap.
                if (breaking) {
                    model->setMethod(m.install, {0.0}, &contact);
                    ASSERT_TRUE(model->isBonded());
                }
                const unsigned index = breaking ? 4 : m.install;
                const Outcome expected = breaking ? c.breaking : c.install;
                const QString message =
                    modeltest::thrownMessage([&] { model->setMethod(index, c.arguments, &contact); });
                if (expected == Refused) {
                    const QString refusal =
                        c.shown ? QStringLiteral("Argument %1 not recognized in method %2 in contact model %3.")
                                      .arg(QString::fromLatin1(c.shown), method, m.name)
                                : QStringLiteral("Method %1 takes 1 argument in contact model %2.").arg(method, m.name);
                    EXPECT_EQ(message, refusal);
                    // The state before the call was bonded for break and unbonded for install,
                    // which is just the value of the flag.
                    EXPECT_EQ(model->isBonded(), breaking); // nothing changed
                } else {
                    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
                    // After a break the bond survives only if the gap was out of range; after an
                    // install it exists only if the gap was in range.
                    EXPECT_EQ(model->isBonded(), breaking ? expected == OutOfRange : expected == InRange);
                }
            }
        }
    }
}

} // namespace
