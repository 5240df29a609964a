/*
 * Supplies the arithmetic and state handling that linear contact models share: stiffness and
 * friction taken from the two contact ends, Coulomb sliding, a viscous dashpot, energy sums and
 * transfer of shear forces between axes. Free functions hold the rules, and LinearFamilyModel
 * applies them to its own fields. prepareLinear refreshes the inherited values before it derives
 * the effective stiffnesses from them. In a force step limitShear has to settle lin_S_ first,
 * because addDashpotForce and accumulateEnergies both read it. The dashpot and energy records are
 * allocated on demand, and a null pointer means the feature is off.
 */
#include "contactmodel/linearshared.h"

#include "contact/icontact.h"
#include "contact/modelvalue.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/tolerance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kavoro3d::linearfamily {

namespace {
double maxAbs(const DVect3& v) { return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())}); }
DVect3 normalised(const DVect3& v) { return v / v.mag(); }
} // namespace

// The index i must be 1 to 3, since it is used as i - 1 in both tables without a check.
double checkedStiffness(unsigned i, double value) {
    static const char* const names[] = {"kn", "ks", "fric"};
    static const char* const messages[] = {"Negative kn not allowed.", "Negative ks not allowed.",
                                           "Negative fric not allowed."};
    // Finiteness is tested first because NaN < 0.0 is false, so the sign test alone would let a
    // NaN through.
    requireFiniteValue(QVariant(value), QStringLiteral("Property ") + QLatin1String(names[i - 1]));
    if (value < 0.0) throw kavoro::Exception(QString::fromLatin1(messages[i - 1]));
    return value;
}

// Ends of 3 and 6 give 18 / 9 = 2, while 0 and 6 give 6. When both are zero, out is left
// untouched, which callers rely on to keep their old value.
bool seriesRule(double a, double b, double* out) {
    if (a != 0.0 && b != 0.0) *out = a * b / (a + b);
    else if (a != 0.0) *out = a;
    else if (b != 0.0) *out = b;
    else return false;
    return true;
}

double minimumRule(double a, double b) { return std::min(std::max(0.0, a), std::max(0.0, b)); }

double dampingFactor(double beta) { return beta == 0.0 ? 1.0 : std::sqrt(beta * beta + 1.0) - beta; }

void shearTurn(const kavoro::Axes3D& oldAxes, const kavoro::Axes3D& newAxes, double* cosPhi, double* sinPhi) {
    // The old first shear axis carried into the new contact plane by the least turn that
    // takes the old normal to the new one.
    const DVect3& nOld = oldAxes.e1();
    const DVect3& nNew = newAxes.e1();
    const DVect3& sOld = oldAxes.e2();
    const DVect3& sNew = newAxes.e2();
    DVect3 s = sOld;
    DVect3 a = nOld.cross(nNew);
    // Parallel or opposite normals give a cross product near zero, which has no usable direction
    // to normalise. The old shear axis is then used as it stands.
    if (!kavoro::checktol(maxAbs(a), 0.0, 1.0, 1000.0)) {
        a = normalised(a);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN.
        const double c = std::clamp(nOld.dot(nNew), -1.0, 1.0);
        const double theta = std::acos(c);
        // Rodrigues' rotation formula: sOld turned by theta about the unit axis a.
        s = sOld * c + a.cross(sOld) * std::sin(theta) + a * ((1.0 - c) * a.dot(sOld));
    }
    // phi is the angle from the new first shear axis to the carried one, counted positive
    // about the new normal: s = cos(phi) sNew + sin(phi) (nNew x sNew), and the carried third
    // axis nNew x s likewise, so that shear components (F1, F2) held along the old axes are
    // (cos(phi) F1 - sin(phi) F2, sin(phi) F1 + cos(phi) F2) along the new ones.  The sine
    // comes from the sense of sNew x s about the normal, which also tells a half turn
    // (cos -1) from no turn.
    const double c = s.dot(sNew);
    const double sn = sNew.cross(s).dot(nNew);
    // Dividing by this length makes cosPhi and sinPhi a true rotation even when rounding leaves s
    // slightly out of the new plane, so the turn does not change the size of the shear force.
    const double length = std::hypot(c, sn);
    *cosPhi = 1.0;
    *sinPhi = 0.0;
    if (length == 0.0) return; // degenerate axes: keep the components as they are
    // A turn within tolerance of 0 or 180 degrees is snapped to exactly 1 or -1 with a zero sine,
    // so that the two shear components do not leak into each other.
    if (kavoro::checktol(sn / length, 0.0, 1.0, 1000.0)) {
        if (c < 0.0) *cosPhi = -1.0;
        return;
    }
    *cosPhi = c / length;
    *sinPhi = sn / length;
}

// The normal component x is not touched. For a quarter turn (cos 0, sin 1), shear (2, 5) adds (-5,
// 2).
void addTurnedShear(const DVect3& from, double cosPhi, double sinPhi, DVect3& into) {
    into.y() += cosPhi * from.y() - sinPhi * from.z();
    into.z() += sinPhi * from.y() + cosPhi * from.z();
}

bool bondGapInRange(const QVariant& range, const IContact* contact, bool exactDouble, const char* method,
                    const QString& model) {
    // The lower bound stays at -DBL_MAX for a single number, so only the upper bound limits the
    // gap in that case.
    double low = -DBL_MAX, high = 0.0;
    bool number = false;
    const double value = range.toDouble(&number);
    if (exactDouble ? range.typeId() == QMetaType::Double : number) {
        high = value;
    } else if (range.canConvert<DVect2>()) {
        const DVect2 v = range.value<DVect2>();
        // The two components may come in either order: (2, -1) means the range from -1 to 2.
        low = std::min(v.x(), v.y());
        high = std::max(v.x(), v.y());
    } else {
        throw kavoro::Exception(QStringLiteral("Argument %1 not recognized in method %2 in contact model %3."),
                                range.toString(), QString::fromLatin1(method), model);
    }
    // Without a contact there is no gap to test: no contact is in the range.
    if (!contact || !contact->mechanical()) return false;
    // Overlapping pieces have a negative gap: an overlap of 0.2 is a gap of -0.2, which a single
    // number 0 accepts. Both bounds are inclusive.
    const double gap = -contact->mechanical()->getOverlap();
    return gap >= low && gap <= high;
}

bool inheritFromEnds(const IContactMechanical* contact, const QString& name, bool series, double* field) {
    if (!contact) return false;
    const QVariant a = contact->getEndProperty(1, name);
    const QVariant b = contact->getEndProperty(2, name);
    if (!a.isValid() || !b.isValid()) return false;
    // Two valid but zero stiffnesses also return false here and leave field alone.
    if (series) return seriesRule(a.toDouble(), b.toDouble(), field);
    *field = minimumRule(a.toDouble(), b.toDouble());
    return true;
}

DVect3 toDVect3(const QVariant& value, bool* ok) {
    if (value.canConvert<DVect3>()) {
        *ok = true;
        return value.value<DVect3>();
    }
    *ok = false;
    return DVect3();
}

} // namespace kavoro3d::linearfamily

namespace kavoro3d {

using linearfamily::dampingFactor;
using linearfamily::isZero;
using linearfamily::minimumRule;
using linearfamily::seriesRule;
using linearfamily::toDVect3;

void LinearFamilyModel::setInheriting(unsigned i, bool inheriting) {
    // Shifting a 32-bit value by 32 or more is undefined, so larger indices are ignored. Bit i
    // stands for property i itself, which leaves bit 0 unused by the linear properties.
    if (i >= 32) return;
    if (inheriting) inheritanceField_ |= (1u << i);
    else inheritanceField_ &= ~(1u << i);
}

double LinearFamilyModel::getEnergy(unsigned i) const {
    if (!energies_) return 0.0;
    switch (i) {
    case 1: return energies_->strain;
    case 2: return energies_->slip;
    case 3: return energies_->damp;
    default: return 0.0;
    }
}

void LinearFamilyModel::setEnergy(unsigned i, double value) {
    // Without a record the value is dropped, so activateEnergy has to run before energies are set.
    if (!energies_) return;
    switch (i) {
    case 1: energies_->strain = value; break;
    case 2: energies_->slip = value; break;
    case 3: energies_->damp = value; break;
    default: break;
    }
}

void LinearFamilyModel::activateEnergy() {
    if (!energies_) energies_ = std::make_unique<Energies>();
}

QVariant LinearFamilyModel::linearProperty(unsigned i) const {
    switch (i) {
    case 1: return kn_;
    case 2: return ks_;
    case 3: return fric_;
    case 4: return QVariant::fromValue(lin_F_);
    case 5: return lin_S_;
    case 6: return lin_inc_;
    default: return QVariant();
    }
}

bool LinearFamilyModel::setLinearProperty(unsigned i, const QVariant& value) {
    switch (i) {
    case 1:
    case 2:
    // checkedStiffness throws before the assignment happens, so a refused value leaves the old one
    // in place. Friction returns false because the effective stiffnesses do not depend on it.
    case 3: {
        (i == 1 ? kn_ : i == 2 ? ks_ : fric_) = linearfamily::checkedStiffness(i, value.toDouble());
        return i != 3;
    }
    case 4: {
        bool ok = false;
        lin_F_ = toDVect3(value, &ok);
        return false;
    }
    case 6: lin_inc_ = value.toBool(); return false;
    default: return false;
    }
}

void LinearFamilyModel::restoreLinearProperty(unsigned i, const QVariant& value) {
    switch (i) {
    case 1: kn_ = value.toDouble(); break;
    case 2: ks_ = value.toDouble(); break;
    case 3: fric_ = value.toDouble(); break;
    case 4: lin_F_ = value.value<DVect3>(); break;
    case 5: lin_S_ = value.toBool(); break;
    case 6: lin_inc_ = value.toBool(); break;
    default: break;
    }
}

QVariant LinearFamilyModel::dashpotProperty(unsigned k) const {
    // A default record stands in when there is none, so that reading a property does not allocate
    // one.
    const Dashpot none;
    const Dashpot& dp = dpProps_ ? *dpProps_ : none;
    switch (k) {
    case 0: return dp.betan;
    case 1: return dp.betas;
    case 2: return dp.mode;
    case 3: return QVariant::fromValue(dp.force);
    default: return QVariant();
    }
}

// Creating the record also switches prepareLinear to the damped stiffness formulas, so setters
// call this only when there is something to store.
LinearFamilyModel::Dashpot& LinearFamilyModel::dashpot() {
    if (!dpProps_) dpProps_ = std::make_unique<Dashpot>();
    return *dpProps_;
}

bool LinearFamilyModel::setDashpotProperty(unsigned k, const QVariant& value) {
    switch (k) {
    case 0:
    case 1: {
        const double v = value.toDouble();
        if (v < 0.0)
            throw kavoro::Exception(k == 0 ? QStringLiteral("Negative dp_betan not allowed.")
                                           : QStringLiteral("Negative dp_betas not allowed."));
        if (v == 0.0 && !dpProps_) return false;
        (k == 0 ? dashpot().betan : dashpot().betas) = v;
        return true;
    }
    case 2: {
        const int v = value.toInt();
        if (v == 0 && !dpProps_) return false;
        // The range test comes before dashpot(), so a refused mode does not create a record.
        if (v < 0 || v > 3) throw kavoro::Exception(QStringLiteral("The viscous mode dp_mode must be 0, 1, 2, or 3."));
        dashpot().mode = v;
        return false;
    }
    case 3: {
        bool ok = false;
        const DVect3 v = toDVect3(value, &ok);
        if (isZero(v) && !dpProps_) return false;
        dashpot().force = v;
        return false;
    }
    default: return false;
    }
}

void LinearFamilyModel::restoreDashpotProperty(unsigned k, const QVariant& value) {
    switch (k) {
    case 0:
        // A zero must still be stored when a record exists, or the earlier ratio would survive the
        // restore.
        if (value.toDouble() != 0.0 || dpProps_) dashpot().betan = value.toDouble();
        break;
    case 1:
        if (value.toDouble() != 0.0 || dpProps_) dashpot().betas = value.toDouble();
        break;
    case 2:
        if (value.toInt() != 0 || dpProps_) dashpot().mode = value.toInt();
        break;
    case 3: {
        const DVect3 v = value.value<DVect3>();
        if (!isZero(v) || dpProps_) dashpot().force = v;
        break;
    }
    default: break;
    }
}

QVector<QVariant> LinearFamilyModel::deformability(double length) const {
    return {QVariant(kn_ / length), QVariant(ks_ == 0.0 ? 0.0 : kn_ / ks_)};
}

void LinearFamilyModel::readDeformability(const QVector<QVariant>& arguments, const QString& model, double* ec,
                                          double* kratio) {
    if (arguments.size() < 2)
        throw kavoro::Exception(QStringLiteral("Method deformability takes 2 arguments in contact model %1."), model);
    *ec = arguments[0].toDouble();
    *kratio = arguments[1].toDouble();
    if (*ec < 0.0) throw kavoro::Exception(QStringLiteral("Negative ec not allowed in contact model %1."), model);
    if (*kratio < 0.0)
        throw kavoro::Exception(QStringLiteral("Negative stiffness ratio not allowed in contact model %1."), model);
}

// Inverse of deformability: ec 1000, kratio 2 and length 0.5 give kn 500 and ks 250, which read
// back as 1000 and 2. A ratio of 0 stands for no shear stiffness in both directions and avoids a
// division by zero.
void LinearFamilyModel::applyDeformability(double ec, double kratio, double length) {
    kn_ = ec * length;
    ks_ = kratio == 0.0 ? 0.0 : kn_ / kratio;
    // Left inheriting, both stiffnesses could be overwritten from the pieces at the next
    // prepareLinear.
    setInheriting(1, false);
    setInheriting(2, false);
}

bool LinearFamilyModel::contactLength(const IContact* contact, double* length) {
    if (!contact || !contact->mechanical()) return false;
    const IContactMechanical* m = contact->mechanical();
    *length = 1.0 / m->getEndCurvature(1) + 1.0 / m->getEndCurvature(2);
    return true;
}

bool LinearFamilyModel::inheritProperty(unsigned i, const IContactMechanical* contact) {
    static const QString names[] = {QString(), QStringLiteral("kn"), QStringLiteral("ks"), QStringLiteral("fric")};
    if (i < 1 || i > 3 || !isInheriting(i)) return false;
    double* field = i == 1 ? &kn_ : i == 2 ? &ks_ : &fric_;
    // What the ends give passes the check of a value set directly, before it is kept.
    double inherited = *field;
    // The result can be ignored: inherited starts as the current value, so a failed lookup
    // compares equal below and counts as no change.
    linearfamily::inheritFromEnds(contact, names[i], i != 3, &inherited);
    if (inherited == *field) return false;
    *field = linearfamily::checkedStiffness(i, inherited);
    return true;
}

bool LinearFamilyModel::updateInheritedProperty(const QString& name, const IContactMechanical* contact) {
    const unsigned i = cmodels3d::indexInList(getProperties(), name, Qt::CaseInsensitive);
    if (i < 1 || i > 3) return false;
    // inheritProperty must stand first in this test. Friction is then still updated, though the
    // answer for it is false.
    return inheritProperty(i, contact) && i != 3;
}

void LinearFamilyModel::prepareLinear(const cmodels3d::ContactModelMechanicalState& state, bool energies) {
    if (energies) activateEnergy();
    for (unsigned i = 1; i <= 3; ++i) inheritProperty(i, state.contact);
    if (!dpProps_) {
        effectiveKn_ = kn_;
        effectiveKs_ = ks_;
        return;
    }
    // A ratio of 0.75 gives the factor 1.25 - 0.75 = 0.5, so the effective stiffness becomes kn_ /
    // 0.25, four times kn_.
    const double fn = dampingFactor(dpProps_->betan);
    const double fs = dampingFactor(dpProps_->betas);
    effectiveKn_ = kn_ / (fn * fn);
    effectiveKs_ = ks_ / (fs * fs);
}

void LinearFamilyModel::copyLinearFrom(const LinearFamilyModel& from) {
    kn_ = from.kn_;
    ks_ = from.ks_;
    fric_ = from.fric_;
    // When from has no dashpot, a record already held here keeps its settings.
    if (from.dpProps_) {
        Dashpot& dp = dashpot();
        dp.betan = from.dpProps_->betan;
        dp.betas = from.dpProps_->betas;
        dp.mode = from.dpProps_->mode;
    }
}

void LinearFamilyModel::takeOverLinearState(LinearFamilyModel& from, const kavoro::Axes3D& oldAxes,
                                            const kavoro::Axes3D& newAxes) {
    double cosPhi = 1.0, sinPhi = 0.0;
    linearfamily::shearTurn(oldAxes, newAxes, &cosPhi, &sinPhi);
    linearfamily::addTurnedShear(from.lin_F_, cosPhi, sinPhi, lin_F_);
    from.lin_F_ = DVect3();
    // The dashpot force moves only if both models hold a record. copyLinearFrom creates the one
    // here when from has one, so it has to run earlier for the force to be carried over.
    if (dpProps_ && from.dpProps_) {
        dpProps_->force.x() += from.dpProps_->force.x();
        linearfamily::addTurnedShear(from.dpProps_->force, cosPhi, sinPhi, dpProps_->force);
        from.dpProps_->force = DVect3();
    }
    if (from.energies_) {
        activateEnergy();
        *energies_ = *from.energies_;
    }
}

void LinearFamilyModel::limitShear(double fn, double& f1, double& f2, unsigned event,
                                   const cmodels3d::ContactModelMechanicalState& state) {
    const double limit = fric_ * fn;
    const double trial = std::sqrt(f1 * f1 + f2 * f2);
    // With friction 0.5 and fn 10 the limit is 5, so shear (6, 8) of size 10 is scaled by 0.5 to
    // (3, 4), keeping its direction. The strict comparison also avoids 0 / 0 when limit and shear
    // are both zero.
    if (trial > limit) {
        const double scale = limit / trial;
        f1 *= scale;
        f2 *= scale;
        // The event is raised only when the sliding state changes, not on every step spent
        // sliding.
        if (!lin_S_) raiseEvent(event, state.contact ? state.contact->getContactThing() : nullptr, {0});
        lin_S_ = true;
    } else if (lin_S_) {
        raiseEvent(event, state.contact ? state.contact->getContactThing() : nullptr, {1});
        lin_S_ = false;
    }
}

void LinearFamilyModel::addDashpotForce(cmodels3d::ContactModelMechanicalState& state, double fn, double timestep,
                                        bool noTension) {
    const DVect3& du = state.relativeTranslationalIncrement;
    // The caller must make sure that a dashpot record exists and that timestep is not zero.
    Dashpot& dp = *dpProps_;
    const double cn = 2.0 * dp.betan * std::sqrt(state.inertialMass * kn_);
    const double cs = 2.0 * dp.betas * std::sqrt(state.inertialMass * ks_);
    dp.force = DVect3(-cn * du.x() / timestep, -cs * du.y() / timestep, -cs * du.z() / timestep);
    // The dashpot may cancel the spring force but not exceed it: with fn 10 and a dashpot force of
    // -15, the latter becomes -10 and the total is 0.
    if ((dp.mode == 1 || dp.mode == 3) && noTension && fn + dp.force.x() < 0.0) dp.force.x() = -fn;
    if (lin_S_ && (dp.mode == 2 || dp.mode == 3)) {
        dp.force.y() = 0.0;
        dp.force.z() = 0.0;
    }
    state.force += dp.force;
}

void LinearFamilyModel::accumulateEnergies(double fn, double f1, double f2, double f1Old, double f2Old,
                                           const DVect3& du) {
    // Requires an active energy record. Strain is recomputed from the current forces at each call,
    // while slip and damp grow by increments, as isEnergyAccumulated reports.
    Energies& e = *energies_;
    e.strain = kn_ != 0.0 ? 0.5 * fn * fn / kn_ : 0.0;
    if (ks_ != 0.0) {
        e.strain += 0.5 * (f1 * f1 + f2 * f2) / ks_;
        // Each term is the mean of old and new force times the slip part of the displacement. If
        // the force changed by exactly -ks_ times the increment, the motion was all elastic and
        // the term is 0.
        if (lin_S_)
            e.slip += 0.5 * ((f1 + f1Old) * ((f1 - f1Old) / ks_ + du.y()) + (f2 + f2Old) * ((f2 - f2Old) / ks_ + du.z()));
    }
    // Uses the force stored by addDashpotForce, which must therefore have run for the same
    // increment.
    if (dpProps_) e.damp += du.dot(dpProps_->force);
}

} // namespace kavoro3d
