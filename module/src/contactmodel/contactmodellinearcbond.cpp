#include "contactmodel/contactmodellinearcbond.h"

#include "contact/icontact.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace kavoro3d {

using linearfamily::dampingFactor;
using linearfamily::isZero;
using linearfamily::minimumRule;
using linearfamily::seriesRule;
using linearfamily::toDVect3;

ContactModelLinearCBond::ContactModelLinearCBond() = default;
ContactModelLinearCBond::~ContactModelLinearCBond() = default;

QString ContactModelLinearCBond::getProperties() const {
    return QStringLiteral("kn,ks,fric,lin_f,lin_s,lin_inc,cb_bmode,cb_tenf,cb_shearf,dp_betan,dp_betas,dp_mode,dp_f");
}

QVariant ContactModelLinearCBond::getProperty(unsigned i, const IContact*) const {
    const linearfamily::Dashpot none;
    const linearfamily::Dashpot& dp = dpProps_ ? *dpProps_ : none;
    switch (i) {
    case 1: return kn_;
    case 2: return ks_;
    case 3: return fric_;
    case 4: return QVariant::fromValue(lin_F_);
    case 5: return lin_S_;
    case 6: return lin_inc_;
    case 7: return cb_bmode_;
    case 8: return cb_tenF_;
    case 9: return cb_shearF_;
    case 10: return dp.betan;
    case 11: return dp.betas;
    case 12: return dp.mode;
    case 13: return QVariant::fromValue(dp.force);
    default: return QVariant();
    }
}

linearfamily::Dashpot& ContactModelLinearCBond::dashpot() {
    if (!dpProps_) dpProps_ = std::make_unique<linearfamily::Dashpot>();
    return *dpProps_;
}

bool ContactModelLinearCBond::setProperty(unsigned i, const QVariant& value, IContact*) {
    switch (i) {
    case 1:
    case 2: {
        const double v = value.toDouble();
        if (v < 0.0)
            throw kavoro::Exception(i == 1 ? QStringLiteral("Negative kn not allowed.") : QStringLiteral("Negative ks not allowed."));
        (i == 1 ? kn_ : ks_) = v;
        return true;
    }
    case 3: {
        const double v = value.toDouble();
        if (v < 0.0) throw kavoro::Exception(QStringLiteral("Negative fric not allowed."));
        fric_ = v;
        return false;
    }
    case 4: {
        bool ok = false;
        lin_F_ = toDVect3(value, &ok);
        return false;
    }
    case 5: return false;
    case 6: lin_inc_ = value.toBool(); return false;
    case 7: return false; // the bond's state is the law's and the methods' own
    case 8:
    case 9: {
        const double v = value.toDouble();
        if (v < 0.0)
            throw kavoro::Exception(i == 8 ? QStringLiteral("Negative cb_tenF not allowed.")
                                           : QStringLiteral("Negative cb_shearF not allowed."));
        (i == 8 ? cb_tenF_ : cb_shearF_) = v;
        return false;
    }
    case 10:
    case 11: {
        const double v = value.toDouble();
        if (v < 0.0)
            throw kavoro::Exception(i == 10 ? QStringLiteral("Negative dp_betan not allowed.")
                                            : QStringLiteral("Negative dp_betas not allowed."));
        if (v == 0.0 && !dpProps_) return false;
        (i == 10 ? dashpot().betan : dashpot().betas) = v;
        return true;
    }
    case 12: {
        const int v = value.toInt();
        if (v == 0 && !dpProps_) return false;
        if (v < 0 || v > 3) throw kavoro::Exception(QStringLiteral("The viscous mode dp_mode must be 0, 1, 2, or 3."));
        dashpot().mode = v;
        return false;
    }
    case 13: {
        bool ok = false;
        const DVect3 v = toDVect3(value, &ok);
        if (isZero(v) && !dpProps_) return false;
        dashpot().force = v;
        return false;
    }
    default: return false;
    }
}

void ContactModelLinearCBond::setInheriting(unsigned i, bool inheriting) {
    if (i >= 32) return;
    if (inheriting) inheritanceField_ |= (1u << i);
    else inheritanceField_ &= ~(1u << i);
}

void ContactModelLinearCBond::restoreProperty(unsigned i, const QVariant& value, int) {
    if (value.isNull()) return;
    switch (i) {
    case 1: kn_ = value.toDouble(); break;
    case 2: ks_ = value.toDouble(); break;
    case 3: fric_ = value.toDouble(); break;
    case 4: lin_F_ = value.value<DVect3>(); break;
    case 5: lin_S_ = value.toBool(); break;
    case 6: lin_inc_ = value.toBool(); break;
    case 7: cb_bmode_ = value.toInt(); break;
    case 8: cb_tenF_ = value.toDouble(); break;
    case 9: cb_shearF_ = value.toDouble(); break;
    case 10:
        if (value.toDouble() != 0.0 || dpProps_) dashpot().betan = value.toDouble();
        break;
    case 11:
        if (value.toDouble() != 0.0 || dpProps_) dashpot().betas = value.toDouble();
        break;
    case 12:
        if (value.toInt() != 0 || dpProps_) dashpot().mode = value.toInt();
        break;
    case 13: {
        const DVect3 v = value.value<DVect3>();
        if (!isZero(v) || dpProps_) dashpot().force = v;
        break;
    }
    default: break;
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
        if (!curvatures(contact, &g1, &g2)) return {};
        const double length = 1.0 / g1 + 1.0 / g2;
        return {QVariant(kn_ / length), QVariant(ks_ == 0.0 ? 0.0 : kn_ / ks_)};
    }
    case 2:
    case 4: return {QVariant(cb_bmode_)};
    case 3: {
        if (!curvatures(contact, &g1, &g2)) return {};
        const double g = std::max(g1, g2);
        return {QVariant(g * g * cb_tenF_ / std::numbers::pi), QVariant(g * g * cb_shearF_ / std::numbers::pi)};
    }
    default: return {};
    }
}

bool ContactModelLinearCBond::gapInRange(const QVariant& range, const IContact* contact, bool exactDouble,
                                         const char* method) {
    double low = -DBL_MAX, high = 0.0;
    if (range.metaType() == QMetaType::fromType<DVect2>()) {
        const DVect2 v = range.value<DVect2>();
        low = std::min(v.x(), v.y());
        high = std::max(v.x(), v.y());
    } else if (exactDouble ? range.typeId() == QMetaType::Double : range.canConvert<double>()) {
        high = range.toDouble();
    } else {
        throw kavoro::Exception(QStringLiteral("Argument %1 not recognized in method %2 in contact model %3."),
                                range.toString(), QString::fromLatin1(method), QStringLiteral("LinearCBond"));
    }
    // Without a contact there is no gap to test: no contact is in the range.
    if (!contact || !contact->mechanical()) return false;
    const double gap = -contact->mechanical()->getOverlap();
    return gap >= low && gap <= high;
}

bool ContactModelLinearCBond::setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact) {
    const QString name = getName();
    switch (i) {
    case 1: {
        if (arguments.size() < 2)
            throw kavoro::Exception(QStringLiteral("Method deformability takes 2 arguments in contact model %1."), name);
        const double ec = arguments[0].toDouble();
        const double kratio = arguments[1].toDouble();
        if (ec < 0.0) throw kavoro::Exception(QStringLiteral("Negative ec not allowed in contact model %1."), name);
        if (kratio < 0.0)
            throw kavoro::Exception(QStringLiteral("Negative stiffness ratio not allowed in contact model %1."), name);
        double g1 = 0.0, g2 = 0.0;
        if (!curvatures(contact, &g1, &g2)) return false;
        kn_ = ec * (1.0 / g1 + 1.0 / g2);
        ks_ = kratio == 0.0 ? 0.0 : kn_ / kratio;
        setInheriting(1, false);
        setInheriting(2, false);
        return true;
    }
    case 2:
        if (arguments.isEmpty())
            throw kavoro::Exception(QStringLiteral("Method cb_install takes 1 argument in contact model %1."), name);
        if (gapInRange(arguments[0], contact, true, "cb_install")) cb_bmode_ = 3;
        return false;
    case 3: {
        if (arguments.size() < 2)
            throw kavoro::Exception(QStringLiteral("Method cb_strength takes 2 arguments in contact model %1."), name);
        const double sigma = arguments[0].toDouble();
        const double tau = arguments[1].toDouble();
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
        if (gapInRange(arguments[0], contact, false, "cb_break")) cb_bmode_ = 0;
        return false;
    default: return false;
    }
}

double ContactModelLinearCBond::getEnergy(unsigned i) const {
    if (!energies_) return 0.0;
    switch (i) {
    case 1: return energies_->strain;
    case 2: return energies_->slip;
    case 3: return energies_->damp;
    default: return 0.0;
    }
}

void ContactModelLinearCBond::setEnergy(unsigned i, double value) {
    if (!energies_) return;
    if (i == 1) energies_->strain = value;
    else if (i == 2) energies_->slip = value;
    else if (i == 3) energies_->damp = value;
}

void ContactModelLinearCBond::activateEnergy() {
    if (!energies_) energies_ = std::make_unique<linearfamily::Energies>();
}

void ContactModelLinearCBond::copyFrom(const IContactModel* other) {
    if (!other || !other->getName().contains(QStringLiteral("linearcbond"), Qt::CaseInsensitive) || isBonded())
        return;
    const auto* bond = dynamic_cast<const ContactModelLinearCBond*>(other);
    if (!bond) return;
    kn_ = bond->kn_;
    ks_ = bond->ks_;
    fric_ = bond->fric_;
    if (bond->dpProps_) {
        linearfamily::Dashpot& dp = dashpot();
        dp.betan = bond->dpProps_->betan;
        dp.betas = bond->dpProps_->betas;
        dp.mode = bond->dpProps_->mode;
    }
}

void ContactModelLinearCBond::takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                                            const kavoro::Axes3D& newAxes) {
    if (!old) return;
    auto* oldBond = dynamic_cast<ContactModelLinearCBond*>(old->getContactModel());
    if (!oldBond || isBonded()) return;
    double cosPhi = 1.0, sinPhi = 0.0;
    linearfamily::shearTurn(oldAxes, newAxes, &cosPhi, &sinPhi);
    linearfamily::addTurnedShear(oldBond->lin_F_, cosPhi, sinPhi, lin_F_);
    oldBond->lin_F_ = DVect3();
    if (dpProps_ && oldBond->dpProps_) {
        dpProps_->force.x() += oldBond->dpProps_->force.x();
        linearfamily::addTurnedShear(oldBond->dpProps_->force, cosPhi, sinPhi, dpProps_->force);
        oldBond->dpProps_->force = DVect3();
    }
    if (oldBond->energies_) {
        activateEnergy();
        *energies_ = *oldBond->energies_;
    }
}

bool ContactModelLinearCBond::inheritProperty(unsigned i, const IContactMechanical* contact) {
    static const char* const names[] = {nullptr, "kn", "ks", "fric"};
    if (i < 1 || i > 3 || !isInheriting(i) || !contact) return false;
    const QString name = QString::fromLatin1(names[i]);
    const QVariant a = contact->getEndProperty(1, name);
    const QVariant b = contact->getEndProperty(2, name);
    if (!a.isValid() || !b.isValid()) return false;
    double* field = i == 1 ? &kn_ : i == 2 ? &ks_ : &fric_;
    const double before = *field;
    if (i == 3) *field = minimumRule(a.toDouble(), b.toDouble());
    else seriesRule(a.toDouble(), b.toDouble(), field);
    return *field != before;
}

bool ContactModelLinearCBond::updateInheritedProperty(const QString& name, const IContactMechanical* contact) {
    const unsigned i = cmodels3d::indexInList(getProperties(), name, Qt::CaseInsensitive);
    if (i < 1 || i > 3) return false;
    return inheritProperty(i, contact) && i != 3;
}

bool ContactModelLinearCBond::prepare(cmodels3d::ContactModelMechanicalState& state, double, bool energies) {
    if (energies) activateEnergy();
    for (unsigned i = 1; i <= 3; ++i) inheritProperty(i, state.contact);
    if (!dpProps_) {
        effectiveKn_ = kn_;
        effectiveKs_ = ks_;
    } else {
        const double fn = dampingFactor(dpProps_->betan);
        const double fs = dampingFactor(dpProps_->betas);
        effectiveKn_ = kn_ / (fn * fn);
        effectiveKs_ = ks_ / (fs * fs);
    }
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
        if (fn <= -cb_tenF_) {
            cb_bmode_ = 1;
            raiseEvent(0, thing, {1});
        } else if (shear >= cb_shearF_) {
            cb_bmode_ = 2;
            raiseEvent(0, thing, {2});
        } else {
            holds = true; // tension and shear carried by the bond, no friction limit
        }
    }
    if (!holds) {
        fn = std::max(fn, 0.0);
        const double limit = fric_ * fn;
        const double trial = std::sqrt(f1 * f1 + f2 * f2);
        if (trial > limit) {
            const double scale = limit / trial;
            f1 *= scale;
            f2 *= scale;
            if (!lin_S_) raiseEvent(1, thing, {0});
            lin_S_ = true;
        } else if (lin_S_) {
            raiseEvent(1, thing, {1});
            lin_S_ = false;
        }
    }

    lin_F_ = DVect3(fn, f1, f2);
    state.force = lin_F_;

    if (dpProps_) {
        linearfamily::Dashpot& dp = *dpProps_;
        const double cn = 2.0 * dp.betan * std::sqrt(state.inertialMass * kn_);
        const double cs = 2.0 * dp.betas * std::sqrt(state.inertialMass * ks_);
        dp.force = DVect3(-cn * du.x() / timestep, -cs * du.y() / timestep, -cs * du.z() / timestep);
        if ((dp.mode == 1 || dp.mode == 3) && cb_bmode_ != 3 && fn + dp.force.x() < 0.0) dp.force.x() = -fn;
        if (lin_S_ && (dp.mode == 2 || dp.mode == 3)) {
            dp.force.y() = 0.0;
            dp.force.z() = 0.0;
        }
        state.force += dp.force;
    }

    if (energies && energies_) {
        linearfamily::Energies& e = *energies_;
        e.strain = kn_ != 0.0 ? 0.5 * fn * fn / kn_ : 0.0;
        if (ks_ != 0.0) {
            e.strain += 0.5 * (f1 * f1 + f2 * f2) / ks_;
            if (lin_S_)
                e.slip += 0.5 * ((f1 + f1Old) * ((f1 - f1Old) / ks_ + du.y()) +
                                 (f2 + f2Old) * ((f2 - f2Old) / ks_ + du.z()));
        }
        if (dpProps_) e.damp += du.dot(dpProps_->force);
    }

    state.moment = DAVect3();
    return isActive(state);
}

} // namespace kavoro3d
