// The smooth-joint model: the joint plane from dip and dip direction, a piece resting on or
// sliding down a joint under gravity, the opening and closing gap, the bond's tensile and
// shear breaks and its take-over from a parallel bond.

#include "mechanicalcontact.h"

#include "contact/contact.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearpbond.h"
#include "contactmodel/contactmodelsmoothjoint.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <QMap>

#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using cmodels3d::ContactModelMechanicalState;
using kavoro3d::ContactModelSmoothJoint;
using kavoro3d::DAVect3;
using kavoro3d::DVect3;
using modeltest::raisedValues;
using modeltest::thrownMessage;

// A contact whose normal and local axes (e1 the normal) the test sets; radius 0.5 m at both ends.
class JointContact : public modeltest::MechanicalContact {
public:
    JointContact() : MechanicalContact(2.0, 2.0) {}
};

class SmoothJointModel : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::clearRaisedEvents();
        cmodels3d::ContactModel::setEventSink(&modeltest::recordRaisedEvent);
        model.setEventVal(0, 11); // bond_change
        model.setEventVal(1, 22); // slide_change
        state.contact = &contact;
        state.end1[1] = state.end2[1] = contact.curvature1;
    }
    void TearDown() override { cmodels3d::ContactModel::setEventSink(nullptr); }
    // A joint normal to the contact (dip 90, dip direction 90: (1, 0, 0)), 1 m2 of area.
    void flatJoint(double kn, double ks, double fric) {
        model.setProperty(21, 90.0);
        model.setProperty(22, 90.0);
        model.setProperty(9, 1.0 / std::sqrt(std::numbers::pi) * contact.curvature1);
        model.setProperty(1, kn);
        model.setProperty(2, ks);
        model.setProperty(3, fric);
        model.prepare(state, 1.0, false);
        ASSERT_NEAR(model.getProperty(15).toDouble(), 1.0, 1e-12);
    }
    void step(double dn, double ds) {
        state.relativeTranslationalIncrement = DVect3(dn, ds, 0.0);
        model.computeForces(state, 1.0, false);
    }
    ContactModelSmoothJoint model;
    JointContact contact;
    ContactModelMechanicalState state;
};

TEST_F(SmoothJointModel, DipAndDipDirectionGiveTheJointNormal) {
    struct Case {
        double dip, dd;
        DVect3 normal;
    } cases[] = {
        {0.0, 0.0, {0.0, 0.0, 1.0}},
        {0.0, 123.0, {0.0, 0.0, 1.0}},
        {90.0, 90.0, {1.0, 0.0, 0.0}},
        {90.0, 0.0, {0.0, 1.0, 0.0}},
        {30.0, 180.0, {0.0, -0.5, std::sqrt(3.0) / 2.0}},
        {45.0, 45.0, {0.5, 0.5, std::sqrt(0.5)}},
    };
    for (const Case& c : cases) {
        ContactModelSmoothJoint m;
        EXPECT_EQ(m.getProperty(14).value<DVect3>(), DVect3()) << "no normal before the first update";
        m.setProperty(21, c.dip);
        m.setProperty(22, c.dd);
        EXPECT_NEAR(m.getProperty(21).toDouble(), c.dip, 1e-12);
        m.prepare(state, 1.0, false);
        const DVect3 n = m.getNormal();
        EXPECT_NEAR((n - c.normal).mag(), 0.0, 1e-15) << c.dip << " " << c.dd;
        EXPECT_TRUE(m.hasNormal());
    }
}

TEST_F(SmoothJointModel, ANewJointHasItsInitialValues) {
    const QStringList names = model.getProperties().split(QLatin1Char(','));
    ASSERT_EQ(names.size(), 22);
    for (unsigned i = 1; i <= 22; ++i) {
        const QVariant v = model.getProperty(i);
        if (i == 9) EXPECT_EQ(v.toDouble(), 1.0);
        else if (i == 12 || i == 14 || i == 19) EXPECT_EQ(v.value<DVect3>(), DVect3()) << names[int(i) - 1].toStdString();
        else EXPECT_EQ(v.toDouble(), 0.0) << names[int(i) - 1].toStdString();
        EXPECT_EQ(model.isInheriting(i), i <= 3) << i;
    }
}

// A piece of 1 kg on a fixed base, pulled down by gravity onto a joint dipping alpha, with
// the joint's forces carrying the weight at the start.  Stepped with the law
// as a program steps it: friction holds it at 20 degrees (tan 20 = 0.36 < 0.5), and at 35
// degrees it slides down the dip at g (sin a - mu cos a).  With the piece at end 1 the contact
// normal points against the joint normal, which the model flips.
TEST_F(SmoothJointModel, APieceOnAJointHoldsOrSlidesDownItsDipUnderGravity) {
    const double g = 9.81, mu = 0.5, dt = 1.0e-4;
    struct Case {
        double dip;
        bool pieceAtEnd2;
    } cases[] = {{20.0, true}, {35.0, true}, {20.0, false}, {35.0, false}};
    for (const Case& c : cases) {
        ContactModelSmoothJoint m;
        JointContact base;
        // Contact normal from end 1 to end 2: up when the piece is end 2, down otherwise.
        base.axes = c.pieceAtEnd2 ? kavoro::Axes3D({0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0})
                                  : kavoro::Axes3D({0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}, {0.0, -1.0, 0.0});
        ContactModelMechanicalState s;
        s.contact = &base;
        s.end1[1] = s.end2[1] = base.curvature1;
        const double alpha = c.dip * std::numbers::pi / 180.0;
        m.setProperty(1, 1.0e7);
        m.setProperty(2, 1.0e7);
        m.setProperty(3, mu);
        m.setProperty(21, c.dip);
        m.setProperty(22, 90.0); // the joint dips towards +x
        // Resting on the joint: its normal and shear forces carry the weight.
        m.setProperty(11, g * std::cos(alpha));
        const DVect3 downDip(std::cos(alpha), 0.0, -std::sin(alpha));
        m.setProperty(12, QVariant::fromValue(downDip * (-g * std::sin(alpha))));
        m.prepare(s, dt, false);
        // The joint closed by the normal force's spring displacement.
        m.setProperty(13, -g * std::cos(alpha) / (1.0e7 * m.getProperty(15).toDouble()));
        EXPECT_EQ(m.getProperty(20).toBool(), false);

        DVect3 velocity, position;
        const DVect3 gravity(0.0, 0.0, -g);
        double speedAt1000 = 0.0;
        for (int n = 1; n <= 2000; ++n) {
            m.computeForces(s, dt, false);
            // The force in global axes on end 2; the piece gets it, or its opposite at end 1.
            const kavoro::Axes3D& a = base.axes;
            const DVect3 onEnd2 = a.e1() * s.force.x() + a.e2() * s.force.y() + a.e3() * s.force.z();
            const DVect3 onPiece = c.pieceAtEnd2 ? onEnd2 : onEnd2 * -1.0;
            velocity += (onPiece + gravity) * dt;
            const DVect3 step = velocity * dt;
            position += step;
            // End 2 relative to end 1, in the contact's local axes.
            const DVect3 relative = c.pieceAtEnd2 ? step : step * -1.0;
            s.relativeTranslationalIncrement = DVect3(relative.dot(a.e1()), relative.dot(a.e2()), relative.dot(a.e3()));
            if (n == 1000) speedAt1000 = velocity.mag();
        }
        if (c.dip < 30.0) {
            EXPECT_FALSE(m.isSliding()) << c.dip << " " << c.pieceAtEnd2;
            EXPECT_LT(position.mag(), 1.0e-6) << c.dip << " " << c.pieceAtEnd2;
        } else {
            EXPECT_TRUE(m.isSliding()) << c.pieceAtEnd2;
            const double expected = g * (std::sin(alpha) - mu * std::cos(alpha));
            const double measured = (velocity.mag() - speedAt1000) / (1000 * dt);
            EXPECT_NEAR(measured, expected, 0.02 * expected) << c.pieceAtEnd2;
            EXPECT_NEAR(velocity.dot(downDip), velocity.mag(), 1e-9) << "it slides straight down the dip";
        }
        EXPECT_EQ(m.getProperty(11).toDouble() > 0.0, true) << "sj_fn stays positive in compression";
    }
}

TEST_F(SmoothJointModel, AnOpenJointCarriesNothingAndAClosingStepActsOnlyAfterItCloses) {
    flatJoint(1.0e3, 1.0e3, 10.0);
    // A trial normal force of exactly 0 leaves both forces 0.
    step(0.0, 0.001);
    EXPECT_EQ(model.getProperty(11).toDouble(), 0.0);
    EXPECT_EQ(model.getProperty(12).value<DVect3>(), DVect3());
    // Open by 0.002 m: no force, the gap and displacements follow the whole increment.
    step(0.002, 0.001);
    EXPECT_EQ(model.getProperty(11).toDouble(), 0.0);
    EXPECT_NEAR(model.getProperty(13).toDouble(), 0.002, 1e-15);
    step(0.0, 0.001); // stays open
    EXPECT_EQ(model.getProperty(11).toDouble(), 0.0);
    EXPECT_EQ(model.getProperty(12).value<DVect3>(), DVect3());
    EXPECT_NEAR(model.getProperty(18).toDouble(), -0.002, 1e-15);
    EXPECT_NEAR(model.getProperty(19).value<DVect3>().y(), 0.003, 1e-15);
    // Closing from 0.002 to -0.001: one third of the increments acts.
    step(-0.003, 0.003);
    EXPECT_NEAR(model.getProperty(13).toDouble(), -0.001, 1e-15);
    EXPECT_NEAR(model.getProperty(11).toDouble(), 1.0, 1e-12);                 // 1e3 * 0.001
    EXPECT_NEAR(model.getProperty(12).value<DVect3>().y(), -1.0, 1e-12);       // 1e3 * 0.001
    EXPECT_NEAR(state.force.x(), 1.0, 1e-12);
    EXPECT_NEAR(state.force.y(), -1.0, 1e-12);
}

TEST_F(SmoothJointModel, SlidingDilatesTheJointAndRaisesSlideChangeOnEachChange) {
    model.setProperty(4, 45.0); // tan = 1
    flatJoint(1.0e3, 1.0e3, 0.5);
    step(-0.01, 0.0); // fn 10
    step(0.0, 0.004); // trial shear 4 is under the limit 5
    EXPECT_FALSE(model.isSliding());
    EXPECT_TRUE(raisedValues().empty());
    step(0.0, 0.002); // trial 6: slides, dilating by (6 - 5) / ks * tan(45) * kn = 1
    EXPECT_TRUE(model.isSliding());
    EXPECT_NEAR(model.getProperty(11).toDouble(), 11.0, 1e-9);
    EXPECT_NEAR(model.getProperty(12).value<DVect3>().mag(), 5.0, 1e-9);
    step(0.0, 0.001); // still sliding: nothing raised
    step(0.0, -0.004); // back under the limit
    EXPECT_FALSE(model.isSliding());
    EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{22, 0}, {22, 1}}));
}

TEST_F(SmoothJointModel, ABondBreaksInTensionAtItsStrengthAndInShearAtItsCohesion) {
    // A joint of 1 m2 with kn = ks = 1e3 Pa/m and a tensile strength of 10 Pa.
    struct Case {
        double coh, tanFa, dn, ds;
        int mode;
    } cases[] = {
        {100.0, 0.0, 0.0099, 0.0, 3}, // tension 9.9 Pa < 10
        {100.0, 0.0, 0.01, 0.0, 1},   // tension at the strength breaks
        {2.0, 0.3, -0.01, 0.0049, 3}, // shear 4.9 Pa < 2 + 10 * 0.3 = 5
        {2.0, 0.3, -0.01, 0.0051, 2},
        {2.0, 0.3, 0.005, 0.0006, 2}, // under 5 Pa of tension the shear strength is 0.5 Pa
    };
    for (const Case& c : cases) {
        modeltest::clearRaisedEvents();
        ContactModelSmoothJoint m;
        m.setEventVal(0, 11);
        m.setProperty(21, 90.0);
        m.setProperty(22, 90.0);
        m.setProperty(9, contact.curvature1 / std::sqrt(std::numbers::pi));
        m.setProperty(1, 1.0e3);
        m.setProperty(2, 1.0e3);
        m.setProperty(5, 3);
        m.setProperty(6, 10.0);
        m.setProperty(7, c.coh);
        m.setProperty(8, std::atan(c.tanFa) * 180.0 / std::numbers::pi);
        m.prepare(state, 1.0, false);
        state.relativeTranslationalIncrement = DVect3(c.dn, 0.0, 0.0);
        m.computeForces(state, 1.0, false);
        if (c.ds != 0.0) {
            state.relativeTranslationalIncrement = DVect3(0.0, c.ds, 0.0);
            m.computeForces(state, 1.0, false);
        }
        EXPECT_EQ(m.getProperty(5).toInt(), c.mode) << c.dn << " " << c.ds;
        EXPECT_EQ(m.isOKToDelete(), false) << "without large strain a joint stays";
        if (c.mode == 3) {
            EXPECT_TRUE(raisedValues().empty());
        } else {
            EXPECT_EQ(raisedValues(), (std::vector<std::pair<int, int>>{{11, c.mode}}));
        }
        if (c.mode == 1) {
            EXPECT_EQ(m.getProperty(11).toDouble(), 0.0);
            EXPECT_EQ(m.getProperty(12).value<DVect3>(), DVect3());
        }
    }
    // Under a normal stress below minus the tensile strength the shear strength is fixed.
    ContactModelSmoothJoint m;
    m.setProperty(6, 10.0);
    m.setProperty(7, 2.0);
    m.setProperty(8, 45.0);
    m.restoreProperty(15, 1.0, 116);
    m.setProperty(11, -20.0);
    EXPECT_NEAR(m.getProperty(17).toDouble(), 2.0 - 10.0, 1e-12);
}

TEST_F(SmoothJointModel, PropertiesAreCheckedAndReadOnlyOnesOnlyRestored) {
    struct Case {
        unsigned index;
        QVariant value;
        const char* message;
    } errors[] = {
        {1, -1.0, "Negative sj_kn_ not allowed."},
        {2, -1.0, "Negative sj_ks_ not allowed."},
        {3, -1.0, "Negative friction not allowed."},
        {5, 4, "The bond mode must be an integer between 0 and 3."},
        {5, -1, "The bond mode must be an integer between 0 and 3."},
        {6, -1.0, "Negative bond normal (tensile) strength not allowed."},
        {7, -1.0, "Negative bond system cohesion not allowed."},
        {9, -1.0, "Negative radius multiplier not allowed."},
        {10, QStringLiteral("maybe"), "Large-strain flag must be a boolean."},
    };
    for (const Case& c : errors) {
        EXPECT_EQ(thrownMessage([&] { model.setProperty(c.index, c.value); }), QString::fromLatin1(c.message)) << c.index;
    }
    EXPECT_EQ(model.getProperty(9).toDouble(), 1.0);
    model.setProperty(4, -5.0);
    EXPECT_NEAR(model.getProperty(4).toDouble(), -5.0, 1e-12) << "a negative dilation angle is accepted";
    EXPECT_TRUE(model.setProperty(1, 2.0));
    EXPECT_FALSE(model.setProperty(3, 0.2));
    EXPECT_FALSE(model.setProperty(15, 7.0));
    EXPECT_EQ(model.getProperty(15).toDouble(), 0.0);
    model.restoreProperty(15, 7.0, 116);
    EXPECT_EQ(model.getProperty(15).toDouble(), 7.0);
    model.restoreProperty(1, QVariant(), 116);
    EXPECT_EQ(model.getProperty(1).toDouble(), 0.0) << "a null value restores 0";
    model.setProperty(12, QStringLiteral("not a vector"));
    EXPECT_EQ(model.getProperty(12).value<DVect3>(), DVect3());
    model.setProperty(10, true);
    EXPECT_TRUE(model.isOKToDelete());
}

TEST_F(SmoothJointModel, AJointTakesOverFromAParallelBond) {
    // Curvatures 2: the bond's radius 0.5 pb_rmul, its area pi/4 for pb_rmul 1.
    const double area = std::numbers::pi / 4.0;
    kavoro3d::ContactModelLinearPBond pbond;
    pbond.setProperty(1, 1.0e6);
    pbond.setProperty(2, 5.0e5);
    pbond.setProperty(3, 0.4);
    pbond.setProperty(9, 1.0e8);
    pbond.setProperty(12, 3.0e6);
    pbond.setProperty(13, 4.0e6);
    contact.axes = kavoro::Axes3D();
    ASSERT_TRUE(pbond.setMethod(3, {0.0}, &contact));

    model.inheritFrom(&pbond, &contact);
    EXPECT_DOUBLE_EQ(model.getProperty(1).toDouble(), 1.0e8 + 1.0e6 / area);
    EXPECT_DOUBLE_EQ(model.getProperty(2).toDouble(), 5.0e5 / area);
    EXPECT_DOUBLE_EQ(model.getProperty(3).toDouble(), 0.4);
    EXPECT_FALSE(model.isInheriting(1));
    EXPECT_FALSE(model.isInheriting(2));
    EXPECT_FALSE(model.isInheriting(3));
    EXPECT_EQ(model.getProperty(5).toInt(), 3);
    EXPECT_EQ(model.getProperty(6).toDouble(), 3.0e6);
    EXPECT_EQ(model.getProperty(7).toDouble(), 4.0e6);

    // An unbonded parallel bond gives no strengths; a zero stiffness sum leaves the joint's.
    ContactModelSmoothJoint other;
    other.setProperty(6, 9.0);
    kavoro3d::ContactModelLinearPBond unbonded;
    unbonded.setProperty(12, 3.0e6);
    other.inheritFrom(&unbonded, &contact);
    EXPECT_EQ(other.getProperty(5).toInt(), 0);
    EXPECT_EQ(other.getProperty(6).toDouble(), 9.0);
    EXPECT_TRUE(other.isInheriting(1));

    kavoro3d::ContactModelLinear linear;
    linear.setProperty(1, 5.0);
    ContactModelSmoothJoint untouched;
    untouched.inheritFrom(&linear, &contact);
    EXPECT_EQ(untouched.getProperty(1).toDouble(), 0.0);
}

TEST_F(SmoothJointModel, ALargeStrainJointThatComesApartIsClearedUnlessBonded) {
    flatJoint(1.0e3, 1.0e3, 0.5);
    model.setProperty(10, true);
    step(-0.01, 0.002); // closed: fn 10, shear 2
    ASSERT_NEAR(model.getProperty(11).toDouble(), 10.0, 1e-9);
    state.overlap = -1.0e-3;
    EXPECT_FALSE(model.isActive(state));
    EXPECT_FALSE(model.computeForces(state, 1.0, false));
    EXPECT_EQ(model.getProperty(11).toDouble(), 0.0);
    EXPECT_EQ(model.getProperty(12).value<DVect3>(), DVect3());
    EXPECT_EQ(model.getProperty(13).toDouble(), 0.0);
    EXPECT_EQ(model.getProperty(18).toDouble(), 0.0);
    EXPECT_EQ(model.getProperty(19).value<DVect3>(), DVect3());
    EXPECT_EQ(state.force, DVect3());
    EXPECT_TRUE(model.isOKToDelete());

    // A bonded large-strain joint apart still carries its bond.
    ContactModelSmoothJoint bonded;
    bonded.setProperty(10, true);
    bonded.setProperty(5, 3);
    bonded.setProperty(6, 1.0e9);
    bonded.setProperty(7, 1.0e9);
    bonded.setProperty(21, 90.0);
    bonded.setProperty(22, 90.0);
    bonded.setProperty(1, 1.0e3);
    bonded.prepare(state, 1.0, false);
    state.relativeTranslationalIncrement = DVect3(1.0e-3, 0.0, 0.0);
    EXPECT_TRUE(bonded.isActive(state));
    EXPECT_TRUE(bonded.computeForces(state, 1.0, false));
    EXPECT_LT(state.force.x(), 0.0) << "the bond carries tension";
    EXPECT_FALSE(bonded.isOKToDelete());
}

TEST_F(SmoothJointModel, StiffnessAndFrictionFollowThePiecesOfTheSameName) {
    struct Case {
        QVariant a, b;
        double kn;   // sj_kn by the series rule (own value 7)
        double fric; // sj_fric by the minimum rule (own value 0.9)
    } cases[] = {
        {4.0, 12.0, 3.0, 4.0},
        {5.0, 0.0, 5.0, 0.0},
        {0.0, 0.0, 7.0, 0.0},
        {-1.0, 0.3, -0.3 / -0.7, 0.0}, // the series rule does not clip; friction does
        {QVariant(), 3.0, 7.0, 0.9},
    };
    for (const Case& c : cases) {
        ContactModelSmoothJoint m;
        m.setProperty(1, 7.0);
        m.setProperty(3, 0.9);
        contact.end1 = {{QStringLiteral("sj_kn"), c.a}, {QStringLiteral("sj_fric"), c.a}};
        contact.end2 = {{QStringLiteral("sj_kn"), c.b}, {QStringLiteral("sj_fric"), c.b}};
        if (!c.a.isValid()) contact.end1.clear();
        m.prepare(state, 1.0, false);
        EXPECT_DOUBLE_EQ(m.getProperty(1).toDouble(), c.kn) << c.a.toDouble() << " " << c.b.toDouble();
        EXPECT_DOUBLE_EQ(m.getProperty(3).toDouble(), c.fric) << c.a.toDouble() << " " << c.b.toDouble();
        EXPECT_DOUBLE_EQ(m.getEffectiveTranslationalStiffness().x(), c.kn * m.getProperty(15).toDouble());
    }
    // A changed piece property: only a stiffness change asks for a new preparation.
    ContactModelSmoothJoint m;
    contact.end1 = {{QStringLiteral("sj_kn"), 2.0}, {QStringLiteral("sj_fric"), 0.2}};
    contact.end2 = {{QStringLiteral("sj_kn"), 2.0}, {QStringLiteral("sj_fric"), 0.4}};
    EXPECT_TRUE(m.updateInheritedProperty(QStringLiteral("SJ_KN"), &contact));
    EXPECT_EQ(m.getProperty(1).toDouble(), 1.0);
    EXPECT_FALSE(m.updateInheritedProperty(QStringLiteral("sj_fric"), &contact));
    EXPECT_EQ(m.getProperty(3).toDouble(), 0.2);
    m.setInheriting(1, false);
    contact.end1[QStringLiteral("sj_kn")] = 8.0;
    EXPECT_FALSE(m.updateInheritedProperty(QStringLiteral("sj_kn"), &contact));
    EXPECT_EQ(m.getProperty(1).toDouble(), 1.0);
    EXPECT_FALSE(m.updateInheritedProperty(QStringLiteral("sj_da"), &contact));
}

} // namespace
