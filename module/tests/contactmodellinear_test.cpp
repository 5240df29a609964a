// The linear contact model: its properties, its force-displacement law with sliding and
// dashpot, its energies and its inheritance from the pieces, checked against values worked
// out by hand and by the theory of a linear oscillator.

#include "mechanicalcontact.h"

#include "contact/contact.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearpbond.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <QMap>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using cmodels3d::ContactModelMechanicalState;
using kavoro3d::ContactModelLinear;
using kavoro3d::DVect3;
using modeltest::raisedEvents;

// A contact between two pieces with properties and curvatures of their own.
using PairContact = modeltest::MechanicalContact;

class LinearModel : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::clearRaisedEvents();
        cmodels3d::ContactModel::setEventSink(&modeltest::recordRaisedEvent);
    }
    void TearDown() override { cmodels3d::ContactModel::setEventSink(nullptr); }

    // Sets a property by name, as the commands do.
    static bool set(ContactModelLinear& m, const char* name, const QVariant& value) {
        const unsigned i = m.getPropertyIndex(QString::fromLatin1(name));
        EXPECT_NE(i, 0u) << name;
        return m.setProperty(i, value);
    }
    static QVariant get(const ContactModelLinear& m, const char* name) {
        return m.getProperty(m.getPropertyIndex(QString::fromLatin1(name)));
    }
};

// Two equal masses moving head-on along x, integrated by central differences; the model
// gives the normal force from the overlap of the pair.
struct Collision {
    double mass = 1.0;
    double dt = 1.0e-6;
    double duration = 0.0;
    double approach = 0.0;   // relative speed before
    double separation = 0.0; // relative speed after
    double kineticBefore = 0.0;
    double kineticAfter = 0.0;
    double worstBalance = 0.0; // largest |KE + strain - KE before| while in contact

    void run(ContactModelLinear& model, double speed, bool energies) {
        double x1 = -0.5e-3, x2 = 0.5e-3; // a gap of 1 mm between the surfaces
        double v1 = speed, v2 = -speed;
        approach = v1 - v2;
        kineticBefore = 0.5 * mass * (v1 * v1 + v2 * v2);
        ContactModelMechanicalState state;
        state.inertialMass = mass * mass / (mass + mass);
        model.prepare(state, dt, energies);
        double gapBefore = x2 - x1;
        bool touched = false;
        for (int step = 0; step < 10000000; ++step) {
            const double gap = x2 - x1;
            state.overlap = -gap;
            state.relativeTranslationalIncrement = DVect3(gap - gapBefore, 0.0, 0.0);
            gapBefore = gap;
            double fn = 0.0;
            if (state.overlap >= 0.0) {
                touched = true;
                if (model.computeForces(state, dt, energies)) fn = state.force.x();
                duration += dt;
                if (energies) {
                    // Velocities at the step, the mean of the two half steps around it.
                    const double w1 = v1 - 0.5 * fn / mass * dt, w2 = v2 + 0.5 * fn / mass * dt;
                    const double balance = 0.5 * mass * (w1 * w1 + w2 * w2) + model.getEnergy(1) - kineticBefore;
                    worstBalance = std::max(worstBalance, std::fabs(balance));
                }
            } else if (touched) {
                break;
            }
            v1 -= fn / mass * dt;
            v2 += fn / mass * dt;
            x1 += v1 * dt;
            x2 += v2 * dt;
        }
        separation = v2 - v1;
        kineticAfter = 0.5 * mass * (v1 * v1 + v2 * v2);
    }
};

TEST_F(LinearModel, PropertiesAreListedInOrderAndRefuseBadValues) {
    ContactModelLinear m;
    EXPECT_EQ(m.getProperties(), QStringLiteral("kn,ks,fric,lin_f,lin_s,lin_inc,dp_betan,dp_betas,dp_mode,dp_f"));
    EXPECT_FALSE(m.getProperty(0).isValid());
    EXPECT_FALSE(m.getProperty(11).isValid());
    struct Case {
        const char* name;
        QVariant value;
        const char* message;
    } refused[] = {
        {"kn", -1.0, "Negative kn not allowed."},
        {"ks", -1.0, "Negative ks not allowed."},
        {"fric", -0.1, "Negative fric not allowed."},
        {"dp_betan", -0.1, "Negative dp_betan not allowed."},
        {"dp_betas", -0.1, "Negative dp_betas not allowed."},
        {"dp_mode", 4, "The viscous mode dp_mode must be 0, 1, 2, or 3."},
        {"dp_mode", -1, "The viscous mode dp_mode must be 0, 1, 2, or 3."},
    };
    set(m, "kn", 5.0);
    for (const Case& c : refused) {
        try {
            set(m, c.name, c.value);
            ADD_FAILURE() << c.name << " accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(get(m, c.name).toDouble(), c.name == std::string("kn") ? 5.0 : 0.0) << c.name;
    }
    // Only the values prepare reads ask for it again.
    EXPECT_TRUE(set(m, "ks", 2.0));
    EXPECT_FALSE(set(m, "fric", 0.3));
    EXPECT_FALSE(set(m, "lin_inc", true));
    EXPECT_FALSE(set(m, "lin_s", true));
    EXPECT_FALSE(get(m, "lin_s").toBool());
    EXPECT_FALSE(m.isPropertyGlobal(4));
    EXPECT_FALSE(m.isPropertyGlobal(10));
    EXPECT_TRUE(m.isPropertyGlobal(1));
}

TEST_F(LinearModel, DashpotRecordIsMadeOnlyByAValueOtherThanZero) {
    ContactModelLinear m;
    set(m, "kn", 1.0e6);
    ContactModelMechanicalState state;
    EXPECT_FALSE(set(m, "dp_betan", 0.0));
    EXPECT_FALSE(set(m, "dp_mode", 0));
    EXPECT_FALSE(set(m, "dp_f", QVariant::fromValue(DVect3())));
    m.prepare(state, 1.0, false);
    EXPECT_EQ(m.getEffectiveTranslationalStiffness().x(), 1.0e6); // still no dashpot
    EXPECT_TRUE(set(m, "dp_betan", 0.5));
    m.prepare(state, 1.0, false);
    const double f = std::sqrt(1.25) - 0.5;
    EXPECT_NEAR(m.getEffectiveTranslationalStiffness().x(), 1.0e6 / (f * f), 1e-6);
    EXPECT_NEAR(m.getEffectiveTranslationalStiffness().x(), 1.0e6 / 0.381966, 1.0);
    // The timestep estimate follows the effective stiffness.
    state.inertialMass = 0.5;
    EXPECT_NEAR(m.getTimestepLimits(state, 1.0).y(), std::sqrt(0.5 * 0.381966 / 1.0e6), 1e-6 * std::sqrt(0.5 / 1.0e6));
}

TEST_F(LinearModel, NormalForceFollowsTheOverlapOrItsIncrements) {
    ContactModelLinear m;
    set(m, "kn", 1.0e6);
    ContactModelMechanicalState state;
    state.overlap = 1.0e-3;
    EXPECT_TRUE(m.computeForces(state, 1.0, false));
    EXPECT_DOUBLE_EQ(state.force.x(), 1000.0);
    state.overlap = -1.0e-4;
    EXPECT_FALSE(m.computeForces(state, 1.0, false));
    EXPECT_EQ(state.force.x(), 0.0);

    // Incremental: starts from the current lin_f and is clamped at zero.
    set(m, "lin_f", QVariant::fromValue(DVect3(500.0, 0.0, 0.0)));
    set(m, "lin_inc", true);
    state.overlap = 0.0;
    state.relativeTranslationalIncrement = DVect3(-1.0e-4, 0.0, 0.0);
    m.computeForces(state, 1.0, false);
    EXPECT_DOUBLE_EQ(state.force.x(), 600.0);
    state.relativeTranslationalIncrement = DVect3(1.0e-3, 0.0, 0.0);
    m.computeForces(state, 1.0, false);
    EXPECT_EQ(state.force.x(), 0.0);
}

TEST_F(LinearModel, ShearIsCappedByFrictionAndSlideChangeIsRaisedOnEachChange) {
    ContactModelLinear m;
    set(m, "kn", 1.0e6);
    set(m, "ks", 1.0e6);
    set(m, "fric", 0.5);
    m.setEventVal(0, 9);
    PairContact contact;
    ContactModelMechanicalState state;
    state.contact = &contact;
    state.overlap = 1.0e-3;
    // Trial shear (600, 800) against a limit of 500.
    state.relativeTranslationalIncrement = DVect3(0.0, -6.0e-4, -8.0e-4);
    m.computeForces(state, 1.0, false);
    EXPECT_NEAR(state.force.y(), 300.0, 1e-9);
    EXPECT_NEAR(state.force.z(), 400.0, 1e-9);
    EXPECT_TRUE(m.isSliding());
    ASSERT_EQ(raisedEvents().size(), 1u);
    EXPECT_EQ(raisedEvents()[0].first, 9);
    EXPECT_EQ(raisedEvents()[0].second[0].value<kavoro::TPtr<kavoro::IThing>>().pointer,
              static_cast<kavoro::IThing*>(static_cast<kavoro3d::Contact*>(&contact)));
    EXPECT_EQ(raisedEvents()[0].second[1].toInt(), 0);
    // Still sliding: nothing new.
    m.computeForces(state, 1.0, false);
    EXPECT_EQ(raisedEvents().size(), 1u);
    // Back below the limit: raised with 1.
    state.relativeTranslationalIncrement = DVect3(0.0, 3.0e-4, 4.0e-4);
    m.computeForces(state, 1.0, false);
    EXPECT_FALSE(m.isSliding());
    ASSERT_EQ(raisedEvents().size(), 2u);
    EXPECT_EQ(raisedEvents()[1].second[1].toInt(), 1);

    // Exactly at the limit does not slide.
    ContactModelLinear exact;
    set(exact, "kn", 1.0e6);
    set(exact, "ks", 1.0e6);
    set(exact, "fric", 0.5);
    state.relativeTranslationalIncrement = DVect3(0.0, -5.0e-4, 0.0);
    exact.computeForces(state, 1.0, false);
    EXPECT_FALSE(exact.isSliding());
    EXPECT_DOUBLE_EQ(state.force.y(), 500.0);
}

TEST_F(LinearModel, DraggedPairSlipsWithWorkOfFrictionTimesSlip) {
    ContactModelLinear m;
    set(m, "kn", 1.0e6);
    set(m, "ks", 1.0e6);
    set(m, "fric", 0.5);
    m.setEventVal(0, 1);
    ContactModelMechanicalState state;
    state.overlap = 1.0e-3; // Fn = 1000 N
    m.prepare(state, 1.0e-3, true);
    const double step = 1.0e-5;
    const int steps = 200;
    double largest = 0.0;
    for (int i = 0; i < steps; ++i) {
        state.relativeTranslationalIncrement = DVect3(0.0, step, 0.0);
        m.computeForces(state, 1.0e-3, true);
        largest = std::max(largest, std::fabs(state.force.y()));
    }
    EXPECT_NEAR(largest, 0.5 * 1000.0, 1e-9);
    EXPECT_EQ(raisedEvents().size(), 1u);
    // The elastic part is fric Fn / ks; the rest slipped.
    const double slip = steps * step - 500.0 / 1.0e6;
    const double work = m.getEnergy(m.isEnergy(QStringLiteral("e_slipwork")));
    EXPECT_NEAR(std::fabs(work), 0.5 * 1000.0 * slip, 0.01 * 0.5 * 1000.0 * slip);
    EXPECT_LT(work, 0.0); // work of the friction force on the sliding motion
    const double strain = 0.5 * 1000.0 * 1000.0 / 1.0e6 + 0.5 * 500.0 * 500.0 / 1.0e6;
    EXPECT_NEAR(m.getEnergy(m.isEnergy(QStringLiteral("e_strain"))), strain, 1e-9);
}

TEST_F(LinearModel, UndampedHeadOnCollisionLastsHalfAPeriodAndKeepsItsEnergy) {
    ContactModelLinear m;
    set(m, "kn", 1.0e6);
    Collision c;
    c.run(m, 1.0, true);
    const double expected = std::numbers::pi * std::sqrt(0.5 / 1.0e6); // 2.2214 ms
    EXPECT_NEAR(expected, 2.2214e-3, 1e-7);
    EXPECT_NEAR(c.duration, expected, 0.005 * expected);
    EXPECT_NEAR(c.separation / c.approach, 1.0, 0.005);
    // The central-difference bound: relative error of the order of omega dt.
    EXPECT_LT(c.worstBalance, 0.005 * c.kineticBefore);
}

TEST_F(LinearModel, DampedCollisionLosesTheDampingWork) {
    const double beta = 0.2;
    const double restitution = std::exp(-std::numbers::pi * beta / std::sqrt(1.0 - beta * beta));
    EXPECT_NEAR(restitution, 0.5266, 1e-4);
    for (int mode : {0, 2}) {
        ContactModelLinear m;
        set(m, "kn", 1.0e6);
        set(m, "dp_betan", beta);
        set(m, "dp_mode", mode);
        Collision c;
        c.run(m, 1.0, true);
        EXPECT_NEAR(c.separation / c.approach, restitution, 0.01 * restitution) << mode;
        const double damping = m.getEnergy(m.isEnergy(QStringLiteral("e_dampwork")));
        EXPECT_LT(damping, 0.0);
        EXPECT_NEAR(c.kineticAfter - c.kineticBefore, damping, 0.01 * std::fabs(damping)) << mode;
    }
}

TEST_F(LinearModel, NoTensionModeKeepsTheTotalNormalForceCompressive) {
    ContactModelLinear m;
    set(m, "kn", 1.0e6);
    set(m, "dp_betan", 0.5);
    set(m, "dp_mode", 1);
    ContactModelMechanicalState state;
    state.inertialMass = 1.0;
    state.overlap = 1.0e-6;                                       // spring 1 N
    state.relativeTranslationalIncrement = DVect3(1.0e-3, 0, 0); // separating fast
    m.computeForces(state, 1.0e-3, false);
    EXPECT_DOUBLE_EQ(state.force.x(), 0.0);
    EXPECT_DOUBLE_EQ(get(m, "dp_f").value<DVect3>().x(), -1.0);

    // Mode 2: no shear damping while sliding.
    ContactModelLinear s;
    set(s, "kn", 1.0e6);
    set(s, "ks", 1.0e6);
    set(s, "dp_betas", 0.5);
    set(s, "dp_mode", 2);
    state.overlap = 1.0e-3;
    state.relativeTranslationalIncrement = DVect3(0.0, 1.0e-3, 0.0); // fric 0: slides at once
    s.computeForces(state, 1.0e-3, false);
    EXPECT_TRUE(s.isSliding());
    EXPECT_EQ(get(s, "dp_f").value<DVect3>().y(), 0.0);
}

TEST_F(LinearModel, StiffnessAndFrictionFollowThePieces) {
    struct Case {
        QVariant kn1, kn2, fric1, fric2;
        double kn, fric;
    } cases[] = {
        {5.0, 0.0, 0.3, 0.5, 5.0, 0.3},             // only one stiffness: that one
        {2.0, 2.0, -1.0, 0.3, 1.0, 0.0},            // series; negative friction counts as 0
        {0.0, 0.0, 0.4, 0.4, 7.0, 0.4},             // both zero: the model's own stays
        {QVariant(), 3.0, QVariant(), 0.2, 7.0, 0.9}, // a piece without it: nothing changes
    };
    for (const Case& c : cases) {
        ContactModelLinear m;
        set(m, "kn", 7.0);
        set(m, "fric", 0.9);
        PairContact contact;
        if (c.kn1.isValid()) contact.end1[QStringLiteral("kn")] = c.kn1;
        contact.end2[QStringLiteral("kn")] = c.kn2;
        if (c.fric1.isValid()) contact.end1[QStringLiteral("fric")] = c.fric1;
        contact.end2[QStringLiteral("fric")] = c.fric2;
        ContactModelMechanicalState state;
        state.contact = &contact;
        m.prepare(state, 1.0, false);
        EXPECT_DOUBLE_EQ(get(m, "kn").toDouble(), c.kn);
        EXPECT_DOUBLE_EQ(get(m, "fric").toDouble(), c.fric);
    }

    ContactModelLinear m;
    PairContact contact;
    contact.end1[QStringLiteral("kn")] = 4.0;
    contact.end2[QStringLiteral("kn")] = 4.0;
    contact.end1[QStringLiteral("fric")] = 0.1;
    contact.end2[QStringLiteral("fric")] = 0.2;
    EXPECT_TRUE(m.updateInheritedProperty(QStringLiteral("KN"), &contact));
    EXPECT_DOUBLE_EQ(get(m, "kn").toDouble(), 2.0);
    EXPECT_FALSE(m.updateInheritedProperty(QStringLiteral("kn"), &contact)); // unchanged now
    EXPECT_FALSE(m.updateInheritedProperty(QStringLiteral("fric"), &contact));
    EXPECT_DOUBLE_EQ(get(m, "fric").toDouble(), 0.1);
    EXPECT_FALSE(m.updateInheritedProperty(QStringLiteral("k"), &contact));
    m.setInheriting(1, false);
    EXPECT_FALSE(m.isInheriting(1));
    EXPECT_TRUE(m.isInheritable(1));
    contact.end1[QStringLiteral("kn")] = 8.0;
    ContactModelMechanicalState state;
    state.contact = &contact;
    m.prepare(state, 1.0, false);
    EXPECT_DOUBLE_EQ(get(m, "kn").toDouble(), 2.0);
}

TEST_F(LinearModel, DeformabilityDerivesStiffnessesFromModulusAndLength) {
    ContactModelLinear m;
    PairContact contact;
    contact.curvature1 = 10.0;
    contact.curvature2 = 10.0;
    EXPECT_TRUE(m.setMethod(1, {1.0e9, 2.0}, &contact));
    EXPECT_DOUBLE_EQ(get(m, "kn").toDouble(), 2.0e8);
    EXPECT_DOUBLE_EQ(get(m, "ks").toDouble(), 1.0e8);
    EXPECT_FALSE(m.isInheriting(1));
    EXPECT_FALSE(m.isInheriting(2));
    EXPECT_TRUE(m.isInheriting(3));
    const QVector<QVariant> back = m.getMethod(1, &contact);
    ASSERT_EQ(back.size(), 2);
    EXPECT_DOUBLE_EQ(back[0].toDouble(), 1.0e9);
    EXPECT_DOUBLE_EQ(back[1].toDouble(), 2.0);
    struct Case {
        QVector<QVariant> arguments;
        const char* message;
    } refused[] = {
        {{1.0}, "Method deformability takes 2 arguments in contact model Linear."},
        {{-1.0, 1.0}, "Negative ec not allowed in contact model Linear."},
        {{1.0, -1.0}, "Negative stiffness ratio not allowed in contact model Linear."},
    };
    for (const Case& c : refused) {
        try {
            m.setMethod(1, c.arguments, &contact);
            ADD_FAILURE() << c.message;
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    EXPECT_DOUBLE_EQ(get(m, "kn").toDouble(), 2.0e8);
    EXPECT_TRUE(m.getMethod(2, &contact).isEmpty());
    EXPECT_TRUE(m.getMethodArguments(2).isEmpty());
}

TEST_F(LinearModel, AReplacingModelTakesOverSettingsAndShearState) {
    ContactModelLinear old;
    set(old, "kn", 3.0);
    set(old, "ks", 2.0);
    set(old, "fric", 0.4);
    set(old, "dp_betan", 0.1);
    set(old, "dp_mode", 3);
    set(old, "lin_f", QVariant::fromValue(DVect3(9.0, 1.0, 2.0)));
    old.activateEnergy();
    old.setEnergy(2, -4.0);

    ContactModelLinear copy;
    copy.copyFrom(&old);
    EXPECT_EQ(get(copy, "kn").toDouble(), 3.0);
    EXPECT_EQ(get(copy, "fric").toDouble(), 0.4);
    EXPECT_EQ(get(copy, "dp_betan").toDouble(), 0.1);
    EXPECT_EQ(get(copy, "dp_mode").toInt(), 3);

    // The same axes: the shear force carries over unrotated, the normal one does not.
    const kavoro::Axes3D axes;
    copy.takeOverState(&old, axes, axes);
    const DVect3 f = get(copy, "lin_f").value<DVect3>();
    EXPECT_EQ(f, DVect3(0.0, 1.0, 2.0));
    EXPECT_EQ(get(old, "lin_f").value<DVect3>(), DVect3());
    EXPECT_EQ(copy.getEnergy(2), -4.0);

    // New axes turned by 90 degrees about the normal: shear 1 becomes shear 2.
    set(old, "lin_f", QVariant::fromValue(DVect3(0.0, 1.0, 0.0)));
    ContactModelLinear turned;
    const kavoro::Axes3D quarter(DVect3(1, 0, 0), DVect3(0, 0, -1), DVect3(0, 1, 0));
    turned.takeOverState(&old, axes, quarter);
    const DVect3 g = get(turned, "lin_f").value<DVect3>();
    EXPECT_NEAR(g.y(), 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(g.z()), 1.0, 1e-12);
}

// A replacing model takes over the shear force of the old one in its own axes: the force
// stays the same vector in space.  Old axes: normal x, shear axes y and z.  New axes: the
// normal tilted by beta about z, then turned by alpha about itself, so that the carried old
// shear components (F1, F2) read (cos a F1 + sin a F2, -sin a F1 + cos a F2) in the new axes.
TEST(LinearFamilyTakeOver, TheShearForceKeepsItsDirectionWhenTheAxesTurn) {
    const double degrees = std::numbers::pi / 180.0;
    struct Case {
        double alpha, beta; // degrees
        double f1, f2;      // expected new shear components of the old force (5, 3, 4)
    } cases[] = {
        {0.0, 0.0, 3.0, 4.0},
        {90.0, 0.0, 4.0, -3.0},
        {-90.0, 0.0, -4.0, 3.0},
        {180.0, 0.0, -3.0, -4.0},
        {-180.0, 0.0, -3.0, -4.0},
        {30.0, 0.0, 3.0 * std::cos(30.0 * degrees) + 4.0 * std::sin(30.0 * degrees),
         -3.0 * std::sin(30.0 * degrees) + 4.0 * std::cos(30.0 * degrees)},
        {-125.0, 40.0, 3.0 * std::cos(-125.0 * degrees) + 4.0 * std::sin(-125.0 * degrees),
         -3.0 * std::sin(-125.0 * degrees) + 4.0 * std::cos(-125.0 * degrees)},
        {180.0, 40.0, -3.0, -4.0},
    };
    struct Model {
        const char* name;
        std::function<std::unique_ptr<cmodels3d::ContactModelMechanical>()> make;
    } models[] = {
        {"Linear", [] { return std::make_unique<ContactModelLinear>(); }},
        {"LinearPBond", [] { return std::make_unique<kavoro3d::ContactModelLinearPBond>(); }},
    };
    const kavoro::Axes3D oldAxes;
    for (const Model& m : models) {
        for (const Case& c : cases) {
            const double a = c.alpha * degrees, b = c.beta * degrees;
            const DVect3 n(std::cos(b), std::sin(b), 0.0);
            const DVect3 tilted(-std::sin(b), std::cos(b), 0.0); // y after the tilt
            const DVect3 z(0.0, 0.0, 1.0);                        // n x tilted
            const DVect3 s = tilted * std::cos(a) + z * std::sin(a);
            const kavoro::Axes3D newAxes(n, s, n.cross(s));
            const std::unique_ptr<cmodels3d::ContactModelMechanical> old = m.make();
            const std::unique_ptr<cmodels3d::ContactModelMechanical> replacing = m.make();
            old->restoreProperty(4, QVariant::fromValue(DVect3(5.0, 3.0, 4.0)), 116);
            replacing->takeOverState(old.get(), oldAxes, newAxes);
            const DVect3 f = replacing->getProperty(4).value<DVect3>();
            const std::string where = std::string(m.name) + " alpha " + std::to_string(c.alpha) + " beta " +
                                      std::to_string(c.beta);
            EXPECT_EQ(f.x(), 0.0) << where;
            EXPECT_NEAR(f.y(), c.f1, 1e-12) << where;
            EXPECT_NEAR(f.z(), c.f2, 1e-12) << where;
            // The same vector in space as the old force's shear part.
            const DVect3 before = tilted * 3.0 + z * 4.0;
            EXPECT_NEAR((s * f.y() + n.cross(s) * f.z() - before).mag(), 0.0, 1e-12) << where;
        }
    }
}

} // namespace
