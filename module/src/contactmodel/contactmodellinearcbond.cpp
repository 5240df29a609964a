/*
 * Adds a breakable bond to the linear springs by deciding, in each force computation, whether the
 * limits of an unbonded contact apply. While cb_bmode_ is 3 the normal force may be negative and
 * the shear has no friction limit; once a strength is reached the state becomes 1 or 2 and the
 * contact goes on as a plain linear one. The methods set and clear the same state, and isBonded
 * reads it, which stops copyFrom and takeOverState from overwriting a bonded contact.
 */
#include "contactmodel/contactmodellinearcbond.h"

#include "contact/icontact.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace kavoro3d {

ContactModelLinearCBond::ContactModelLinearCBond() = default;
ContactModelLinearCBond::~ContactModelLinearCBond() = default;

QString ContactModelLinearCBond::getProperties() const {
    return QStringLiteral("kn,ks,fric,lin_f,lin_s,lin_inc,cb_bmode,cb_tenf,cb_shearf,dp_betan,dp_betas,dp_mode,dp_f");
}

QVariant ContactModelLinearCBond::getProperty(unsigned i, const IContact*) const {
    switch (i) {
    case 7: return cb_bmode_;
    case 8: return cb_tenF_;
    case 9: return cb_shearF_;
    // The bond's three properties sit between the linear ones and the dashpot, so dp_betan is
    // number 10 here and is passed on as 0.
    default: return i <= 6 ? linearProperty(i) : dashpotProperty(i - 10);
    }
}

bool ContactModelLinearCBond::setProperty(unsigned i, const QVariant& value, IContact*) {
    switch (i) {
    case 7: return false; // the bond's state is the law's and the methods' own
    case 8:
    case 9: {
        const double v = value.toDouble();
        if (v < 0.0)
            throw kavoro::Exception(i == 8 ? QStringLiteral("Negative cb_tenF not allowed.")
                                           : QStringLiteral("Negative cb_shearF not allowed."));
        (i == 8 ? cb_tenF_ : cb_shearF_) = v;
        // The strength has been stored all the same: false does not mean that the value was
        // refused.
        return false;
    }
    default: return i <= 6 ? setLinearProperty(i, value) : setDashpotProperty(i - 10, value);
    }
}

// Writes the stored values straight back, with no sign test, and also sets cb_bmode, which
// setProperty leaves alone. A null value keeps what the model has.
void ContactModelLinearCBond::restoreProperty(unsigned i, const QVariant& value, int) {
    if (value.isNull()) return;
    switch (i) {
    case 7: cb_bmode_ = value.toInt(); break;
    case 8: cb_tenF_ = value.toDouble(); break;
    case 9: cb_shearF_ = value.toDouble(); break;
    default:
        if (i <= 6) restoreLinearProperty(i, value);
        else restoreDashpotProperty(i - 10, value);
        break;
    }
}

QString ContactModelLinearCBond::getMethodArguments(unsigned i) const {
    switch (i) {
    case 1: return QStringLiteral("ec,kratio");
    case 2: return QStringLiteral("gap");
    case 3: return QStringLiteral("normal,shear");
    case 4: return QStringLiteral("gap");
    default: return QString();
    }
}

namespace {

// The end curvatures of the contact (1/m), or false without a mechanical contact.
bool curvatures(const IContact* contact, double* g1, double* g2) {
    if (!contact || !contact->mechanical()) return false;
    *g1 = contact->mechanical()->getEndCurvature(1);
    *g2 = contact->mechanical()->getEndCurvature(2);
    return true;
}

} // namespace

QVector<QVariant> ContactModelLinearCBond::getMethod(unsigned i, const IContact* contact) const {
    double g1 = 0.0, g2 = 0.0;
    switch (i) {
    case 1: {
        double length = 0.0;
        if (!contactLength(contact, &length)) return {};
        return deformability(length);
    }
    case 2:
    case 4: return {QVariant(cb_bmode_)};
    case 3: {
        if (!curvatures(contact, &g1, &g2)) return {};
        const double g = std::max(g1, g2);
        // The reverse of cb_strength: a force divided by the section pi / g^2 of the more curved
        // end. With g = 2 the section is pi / 4, so a cb_tenF_ of 785398 reads as a stress of
        // about 1e6.
        return {QVariant(g * g * cb_tenF_ / std::numbers::pi), QVariant(g * g * cb_shearF_ / std::numbers::pi)};
    }
    default: return {};
    }
}

bool ContactModelLinearCBond::setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact) {
    const QString name = getName();
    switch (i) {
    case 1: {
        double ec = 0.0, kratio = 0.0;
        readDeformability(arguments, name, &ec, &kratio);
        double length = 0.0;
        if (!contactLength(contact, &length)) return false;
        applyDeformability(ec, kratio, length);
        return true;
    }
    case 2:
        if (arguments.isEmpty())
            throw kavoro::Exception(QStringLiteral("Method cb_install takes 1 argument in contact model %1."), name);
        // Only the state changes, the strengths stay as they are. With both still 0 the bond
        // breaks in the next computeForces, because a force equal to the strength already breaks
        // it.
        if (linearfamily::bondGapInRange(arguments[0], contact, true, "cb_install", name)) cb_bmode_ = 3;
        return false;
    case 3: {
        if (arguments.size() < 2)
            throw kavoro::Exception(QStringLiteral("Method cb_strength takes 2 arguments in contact model %1."), name);
        const double sigma = arguments[0].toDouble();
        const double tau = arguments[1].toDouble();
        // Both stresses are tested before either strength is written, so a refused call leaves the
        // old pair in place.
        if (sigma < 0.0)
            throw kavoro::Exception(QStringLiteral("Negative normal strength not allowed in contact model %1."), name);
        if (tau < 0.0)
            throw kavoro::Exception(QStringLiteral("Negative shear strength not allowed in contact model %1."), name);
        double g1 = 0.0, g2 = 0.0;
        if (!curvatures(contact, &g1, &g2)) return false;
        // The stresses times the cross-section of the smaller end.
        const double g = std::max(g1, g2);
        cb_tenF_ = sigma * std::numbers::pi / (g * g);
        cb_shearF_ = tau * std::numbers::pi / (g * g);
        return false;
    }
    case 4:
        if (arguments.isEmpty())
            throw kavoro::Exception(QStringLiteral("Method cb_break takes 1 argument in contact model %1."), name);
        // Taking a bond away gives state 0, not 1 or 2, and raises no event; those are for bonds
        // broken by load.
        if (linearfamily::bondGapInRange(arguments[0], contact, false, "cb_break", name)) cb_bmode_ = 0;
        return false;
    default: return false;
    }
}

void ContactModelLinearCBond::copyFrom(const IContactModel* other) {
    if (!other || !other->getName().contains(QStringLiteral("linearcbond"), Qt::CaseInsensitive) || isBonded())
        return;
    // Neither the strengths nor the bond state are copied here, so this model stays unbonded.
    if (const auto* bond = dynamic_cast<const ContactModelLinearCBond*>(other)) copyLinearFrom(*bond);
}

void ContactModelLinearCBond::takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                                            const kavoro::Axes3D& newAxes) {
    if (!old) return;
    auto* oldBond = dynamic_cast<ContactModelLinearCBond*>(old->getContactModel());
    if (!oldBond || isBonded()) return;
    takeOverLinearState(*oldBond, oldAxes, newAxes);
}

bool ContactModelLinearCBond::prepare(cmodels3d::ContactModelMechanicalState& state, double, bool energies) {
    prepareLinear(state, energies);
    return isActive(state);
}

bool ContactModelLinearCBond::computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep,
                                            bool energies) {
    const DVect3& du = state.relativeTranslationalIncrement;
    const double f1Old = lin_F_.y();
    const double f2Old = lin_F_.z();
    const kavoro::IThing* thing = state.contact ? state.contact->getContactThing() : nullptr;

    double fn = lin_inc_ ? lin_F_.x() - kn_ * du.x() : kn_ * state.overlap;
    double f1 = f1Old - ks_ * du.y();
    double f2 = f2Old - ks_ * du.z();
    const double shear = std::sqrt(f1 * f1 + f2 * f2);

    bool holds = false;
    if (cb_bmode_ == 3) {
        // Tension is a negative normal force. With kn 1e6 and an overlap of -1e-5, fn is -10; a
        // cb_tenF_ of 8 is exceeded, so the bond breaks in tension. Shear is tested only if
        // tension did not break it, so one step gives one cause.
        if (fn <= -cb_tenF_) {
            cb_bmode_ = 1;
            // Event 0 is bond_change, the first name in getEvents; its argument equals the new
            // state.
            raiseEvent(0, thing, {1});
        } else if (shear >= cb_shearF_) {
            cb_bmode_ = 2;
            raiseEvent(0, thing, {2});
        } else {
            holds = true; // tension and shear carried by the bond, no friction limit
        }
    }
    // This also runs in the very step in which the bond breaks, so the tension drops to 0 at once
    // and the friction limit applies without delay. The 1 is the place of slide_change in
    // getEvents, counted from 0.
    if (!holds) {
        fn = std::max(fn, 0.0);
        limitShear(fn, f1, f2, 1, state);
    }

    lin_F_ = DVect3(fn, f1, f2);
    state.force = lin_F_;
    // The state is read after the strength tests, so a bond that broke in this step already counts
    // as gone for the dashpot.
    if (dpProps_) addDashpotForce(state, fn, timestep, cb_bmode_ != 3);
    if (energies && energies_) accumulateEnergies(fn, f1, f2, f1Old, f2Old, du);

    state.moment = DAVect3();
    return isActive(state);
}

} // namespace kavoro3d
