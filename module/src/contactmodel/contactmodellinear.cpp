#include "contactmodel/contactmodellinear.h"

#include "contact/icontact.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>

namespace kavoro3d {

using linearfamily::dampingFactor;
using linearfamily::isZero;
using linearfamily::minimumRule;
using linearfamily::seriesRule;
using linearfamily::toDVect3;

ContactModelLinear::ContactModelLinear() = default;
ContactModelLinear::~ContactModelLinear() = default;

QString ContactModelLinear::getProperties() const {
    return QStringLiteral("kn,ks,fric,lin_f,lin_s,lin_inc,dp_betan,dp_betas,dp_mode,dp_f");
}

QVariant ContactModelLinear::getProperty(unsigned i, const IContact*) const {
    const Dashpot none;
    const Dashpot& dp = dpProps_ ? *dpProps_ : none;
    switch (i) {
    case 1: return kn_;
    case 2: return ks_;
    case 3: return fric_;
    case 4: return QVariant::fromValue(lin_F_);
    case 5: return lin_S_;
    case 6: return lin_inc_;
    case 7: return dp.betan;
    case 8: return dp.betas;
    case 9: return dp.mode;
    case 10: return QVariant::fromValue(dp.force);
    default: return QVariant();
    }
}

bool ContactModelLinear::isPropertyGlobal(unsigned i) const { return i != 4 && i != 10; }

ContactModelLinear::Dashpot& ContactModelLinear::dashpot() {
    if (!dpProps_) dpProps_ = std::make_unique<Dashpot>();
    return *dpProps_;
}

bool ContactModelLinear::setProperty(unsigned i, const QVariant& value, IContact*) {
    switch (i) {
    case 1: {
        const double v = value.toDouble();
        if (v < 0.0) throw kavoro::Exception(QStringLiteral("Negative kn not allowed."));
        kn_ = v;
        return true;
    }
    case 2: {
        const double v = value.toDouble();
        if (v < 0.0) throw kavoro::Exception(QStringLiteral("Negative ks not allowed."));
        ks_ = v;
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
    case 5: return false; // the sliding state is the law's own
    case 6: lin_inc_ = value.toBool(); return false;
    case 7:
    case 8: {
        const double v = value.toDouble();
        if (v < 0.0)
            throw kavoro::Exception(i == 7 ? QStringLiteral("Negative dp_betan not allowed.")
                                           : QStringLiteral("Negative dp_betas not allowed."));
        if (v == 0.0 && !dpProps_) return false;
        (i == 7 ? dashpot().betan : dashpot().betas) = v;
        return true;
    }
    case 9: {
        const int v = value.toInt();
        if (v == 0 && !dpProps_) return false;
        if (v < 0 || v > 3) throw kavoro::Exception(QStringLiteral("The viscous mode dp_mode must be 0, 1, 2, or 3."));
        dashpot().mode = v;
        return false;
    }
    case 10: {
        bool ok = false;
        const DVect3 v = toDVect3(value, &ok);
        if (isZero(v) && !dpProps_) return false;
        dashpot().force = v;
        return false;
    }
    default: return false;
    }
}

void ContactModelLinear::setInheriting(unsigned i, bool inheriting) {
    if (i >= 32) return;
    if (inheriting) inheritanceField_ |= (1u << i);
    else inheritanceField_ &= ~(1u << i);
}

void ContactModelLinear::restoreProperty(unsigned i, const QVariant& value, int) {
    if (value.isNull()) return;
    switch (i) {
    case 1: kn_ = value.toDouble(); break;
    case 2: ks_ = value.toDouble(); break;
    case 3: fric_ = value.toDouble(); break;
    case 4: lin_F_ = value.value<DVect3>(); break;
    case 5: lin_S_ = value.toBool(); break;
    case 6: lin_inc_ = value.toBool(); break;
    case 7:
        if (value.toDouble() != 0.0 || dpProps_) dashpot().betan = value.toDouble();
        break;
    case 8:
        if (value.toDouble() != 0.0 || dpProps_) dashpot().betas = value.toDouble();
        break;
    case 9:
        if (value.toInt() != 0 || dpProps_) dashpot().mode = value.toInt();
        break;
    case 10: {
        const DVect3 v = value.value<DVect3>();
        if (!isZero(v) || dpProps_) dashpot().force = v;
        break;
    }
    default: break;
    }
}

QString ContactModelLinear::getMethodArguments(unsigned i) const {
    return i == 1 ? QStringLiteral("ec,kratio") : QString();
}

QVector<QVariant> ContactModelLinear::getMethod(unsigned i, const IContact* contact) const {
    if (i != 1 || !contact || !contact->mechanical()) return {};
    const IContactMechanical* m = contact->mechanical();
    const double length = 1.0 / m->getEndCurvature(1) + 1.0 / m->getEndCurvature(2);
    return {QVariant(kn_ / length), QVariant(ks_ == 0.0 ? 0.0 : kn_ / ks_)};
}

bool ContactModelLinear::setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact) {
    if (i != 1) return false;
    const QString name = getName();
    if (arguments.size() < 2)
        throw kavoro::Exception(QStringLiteral("Method deformability takes 2 arguments in contact model %1."), name);
    const double ec = arguments[0].toDouble();
    const double kratio = arguments[1].toDouble();
    if (ec < 0.0) throw kavoro::Exception(QStringLiteral("Negative ec not allowed in contact model %1."), name);
    if (kratio < 0.0)
        throw kavoro::Exception(QStringLiteral("Negative stiffness ratio not allowed in contact model %1."), name);
    // Without a contact there is no length to scale the modulus by: nothing changes.
    if (!contact || !contact->mechanical()) return false;
    const IContactMechanical* m = contact->mechanical();
    const double length = 1.0 / m->getEndCurvature(1) + 1.0 / m->getEndCurvature(2);
    kn_ = ec * length;
    ks_ = kratio == 0.0 ? 0.0 : kn_ / kratio;
    setInheriting(1, false);
    setInheriting(2, false);
    return true;
}

double ContactModelLinear::getEnergy(unsigned i) const {
    if (!energies_) return 0.0;
    switch (i) {
    case 1: return energies_->strain;
    case 2: return energies_->slip;
    case 3: return energies_->damp;
    default: return 0.0;
    }
}

void ContactModelLinear::setEnergy(unsigned i, double value) {
    if (!energies_) return;
    switch (i) {
    case 1: energies_->strain = value; break;
    case 2: energies_->slip = value; break;
    case 3: energies_->damp = value; break;
    default: break;
    }
}

void ContactModelLinear::activateEnergy() {
    if (!energies_) energies_ = std::make_unique<Energies>();
}

void ContactModelLinear::copyFrom(const IContactModel* other) {
    if (!other || !other->getName().contains(QStringLiteral("linear"), Qt::CaseInsensitive) || isBonded()) return;
    const auto copy = [&](const char* name) -> QVariant {
        const unsigned k = other->isProperty(QString::fromLatin1(name), Qt::CaseInsensitive);
        return k ? other->getProperty(k) : QVariant();
    };
    kn_ = copy("kn").toDouble();
    ks_ = copy("ks").toDouble();
    fric_ = copy("fric").toDouble();
    const auto* linear = dynamic_cast<const ContactModelLinear*>(other);
    const bool otherHasDashpot = linear ? linear->dpProps_ != nullptr
                                        : (copy("dp_betan").toDouble() != 0.0 || copy("dp_betas").toDouble() != 0.0 ||
                                           copy("dp_mode").toInt() != 0);
    if (otherHasDashpot) {
        Dashpot& dp = dashpot();
        dp.betan = copy("dp_betan").toDouble();
        dp.betas = copy("dp_betas").toDouble();
        dp.mode = copy("dp_mode").toInt();
    }
}

void ContactModelLinear::takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                                       const kavoro::Axes3D& newAxes) {
    if (!old) return;
    cmodels3d::ContactModel* oldModel = old->getContactModel();
    if (!oldModel->getName().contains(QStringLiteral("linear"), Qt::CaseInsensitive) || isBonded()) return;

    double cosPhi = 1.0;
    double sinPhi = 0.0;
    linearfamily::shearTurn(oldAxes, newAxes, &cosPhi, &sinPhi);
    const auto rotateShear = [&](const DVect3& from, DVect3& into) {
        linearfamily::addTurnedShear(from, cosPhi, sinPhi, into);
    };

    const unsigned fIndex = oldModel->isProperty(QStringLiteral("lin_f"), Qt::CaseInsensitive);
    if (fIndex) {
        rotateShear(oldModel->getProperty(fIndex).value<DVect3>(), lin_F_);
        oldModel->restoreProperty(fIndex, QVariant::fromValue(DVect3()), getArchiveVersion());
    }
    const unsigned dIndex = oldModel->isProperty(QStringLiteral("dp_f"), Qt::CaseInsensitive);
    const auto* oldLinear = dynamic_cast<const ContactModelLinear*>(oldModel);
    const bool oldHasDashpot = oldLinear ? oldLinear->dpProps_ != nullptr : dIndex != 0;
    if (dIndex && dpProps_ && oldHasDashpot) {
        const DVect3 oldForce = oldModel->getProperty(dIndex).value<DVect3>();
        dpProps_->force.x() += oldForce.x();
        rotateShear(oldForce, dpProps_->force);
        oldModel->restoreProperty(dIndex, QVariant::fromValue(DVect3()), getArchiveVersion());
    }
    if (oldModel->isEnergyActive()) {
        activateEnergy();
        for (unsigned k = 1; k <= 3; ++k) {
            const QString energy = getEnergies().section(QLatin1Char(','), int(k - 1), int(k - 1));
            const unsigned j = oldModel->isEnergy(energy, Qt::CaseInsensitive);
            setEnergy(k, j ? oldModel->getEnergy(j) : 0.0);
        }
    }
}

bool ContactModelLinear::inheritProperty(unsigned i, const IContactMechanical* contact) {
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

bool ContactModelLinear::updateInheritedProperty(const QString& name, const IContactMechanical* contact) {
    const unsigned i = cmodels3d::indexInList(getProperties(), name, Qt::CaseInsensitive);
    if (i < 1 || i > 3) return false;
    const bool changed = inheritProperty(i, contact);
    return changed && i != 3;
}

void ContactModelLinear::updateEffectiveStiffness() {
    if (!dpProps_) {
        effectiveKn_ = kn_;
        effectiveKs_ = ks_;
        return;
    }
    const double fn = dampingFactor(dpProps_->betan);
    const double fs = dampingFactor(dpProps_->betas);
    effectiveKn_ = kn_ / (fn * fn);
    effectiveKs_ = ks_ / (fs * fs);
}

bool ContactModelLinear::prepare(cmodels3d::ContactModelMechanicalState& state, double, bool energies) {
    if (energies) activateEnergy();
    if (inheritanceField_ & 14u) {
        for (unsigned i = 1; i <= 3; ++i) inheritProperty(i, state.contact);
    }
    updateEffectiveStiffness();
    return isActive(state);
}

bool ContactModelLinear::computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep,
                                       bool energies) {
    const DVect3& du = state.relativeTranslationalIncrement;
    const double f1Old = lin_F_.y();
    const double f2Old = lin_F_.z();

    double fn = lin_inc_ ? lin_F_.x() - kn_ * du.x() : kn_ * state.overlap;
    fn = std::max(fn, 0.0);

    double f1 = f1Old - ks_ * du.y();
    double f2 = f2Old - ks_ * du.z();
    const double shear = std::sqrt(f1 * f1 + f2 * f2);
    const double limit = fric_ * fn;
    const kavoro::IThing* thing = nullptr;
    if (shear > limit) {
        const double scale = limit / shear;
        f1 *= scale;
        f2 *= scale;
        if (!lin_S_) {
            if (state.contact) thing = state.contact->getContactThing();
            raiseEvent(0, thing, {0});
        }
        lin_S_ = true;
    } else if (lin_S_) {
        if (state.contact) thing = state.contact->getContactThing();
        raiseEvent(0, thing, {1});
        lin_S_ = false;
    }

    lin_F_ = DVect3(fn, f1, f2);
    state.force = lin_F_;

    if (dpProps_) {
        Dashpot& dp = *dpProps_;
        const double cn = 2.0 * dp.betan * std::sqrt(state.inertialMass * kn_);
        const double cs = 2.0 * dp.betas * std::sqrt(state.inertialMass * ks_);
        dp.force = DVect3(-cn * du.x() / timestep, -cs * du.y() / timestep, -cs * du.z() / timestep);
        if ((dp.mode == 1 || dp.mode == 3) && fn + dp.force.x() < 0.0) dp.force.x() = -fn;
        if (lin_S_ && (dp.mode == 2 || dp.mode == 3)) {
            dp.force.y() = 0.0;
            dp.force.z() = 0.0;
        }
        state.force += dp.force;
    }

    if (energies && energies_) {
        Energies& e = *energies_;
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
