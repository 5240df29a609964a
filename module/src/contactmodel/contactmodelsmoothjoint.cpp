/*
 * Computes the forces of a planar joint whose orientation comes from its own dip and dip direction
 * instead of the contact normal. prepare derives radius, area and unit normal, then takes
 * stiffnesses and friction from the two ends, then refreshes the effective stiffnesses, which need
 * both. computeForces turns a step's relative displacement into gap, normal force and shear force,
 * breaks the bond or limits the shear where required, and hands the result back in the contact's
 * local axes. Joint forces and displacements are kept in global axes between steps, and angles are
 * degrees in the properties but radians in the fields.
 */
#include "contactmodel/contactmodelsmoothjoint.h"

#include "contact/icontact.h"
#include "contact/modelvalue.h"
#include "core/compactaxes.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavoro3d {

namespace {

const double jointDegrees = std::numbers::pi / 180.0;

const IContact* jointContactOf(const IContactMechanical* mechanical) {
    if (!mechanical || !mechanical->getContactThing()) return nullptr;
    return static_cast<const IContact*>(mechanical->getContactThing()->convertToType(IContact::typeId));
}

// Throws before the caller's assignment takes place, so a rejected value leaves the field as it
// was. A value without a numeric form converts to 0 and is accepted.
double jointNonNegative(const QVariant& value, const char* message) {
    const double v = value.toDouble();
    if (v < 0.0) throw kavoro::Exception(QString::fromLatin1(message));
    return v;
}

// A vector property's value, (0, 0, 0) for anything that is not a vector.
DVect3 jointVector(const QVariant& value) {
    return value.canConvert<DVect3>() ? value.value<DVect3>() : DVect3();
}

// Whether the value stands for a truth value: a bool, a number, or one of the words.
bool jointIsBool(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return true;
    // Other text, such as "yes", is refused here because QVariant::toBool would turn it into true.
    case QMetaType::QString: {
        const QString s = value.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("false") || s == QLatin1String("1") ||
               s == QLatin1String("0");
    }
    default: return false;
    }
}

} // namespace

ContactModelSmoothJoint::ContactModelSmoothJoint() = default;
ContactModelSmoothJoint::~ContactModelSmoothJoint() = default;

// The 1-based position in this list is the property index. The switches below, the name table in
// inheritProperty and the index ranges in the header (14 to 20 read-only, 1 to 3 inheritable)
// depend on this order.
QString ContactModelSmoothJoint::getProperties() const {
    return QStringLiteral("sj_kn,sj_ks,sj_fric,sj_da,sj_bmode,sj_bns,sj_bcoh,sj_bfa,sj_rmul,sj_large,sj_fn,sj_fs,"
                          "sj_gap,sj_unorm,sj_a,sj_rad,sj_bss,sj_un,sj_us,sliding,dip,dd");
}

double ContactModelSmoothJoint::bondShearStrength() const {
    // A joint without area has no stress: its strength is the cohesion.
    const double sigma = sj_a_ != 0.0 ? sj_fn_ / sj_a_ : 0.0;
    // Compression raises the strength, tension lowers it, and the tension counted is capped at the
    // tensile strength. With cohesion 10, tensile strength 4 and a friction tangent of 0.5, a
    // stress of 6 gives 13, while -6 is capped at -4 and gives 8.
    if (sigma >= -sj_bns_) return sj_bcoh_ + sigma * std::tan(sj_bfa_);
    return sj_bcoh_ - sj_bns_ * std::tan(sj_bfa_);
}

QVariant ContactModelSmoothJoint::getProperty(unsigned i, const IContact*) const {
    switch (i) {
    case 1: return sj_kn_;
    case 2: return sj_ks_;
    case 3: return sj_fric_;
    case 4: return sj_da_ / jointDegrees;
    case 5: return sj_bmode_;
    case 6: return sj_bns_;
    case 7: return sj_bcoh_;
    case 8: return sj_bfa_ / jointDegrees;
    case 9: return sj_rmul_;
    case 10: return sj_large_;
    case 11: return sj_fn_;
    case 12: return QVariant::fromValue(sj_fs_);
    case 13: return sj_gap_;
    case 14: return QVariant::fromValue(sj_unorm_);
    case 15: return sj_a_;
    case 16: return sj_rad_;
    case 17: return bondShearStrength();
    case 18: return sj_un_;
    case 19: return QVariant::fromValue(sj_us_);
    case 20: return sliding_;
    case 21: return dip_ / jointDegrees;
    case 22: return dd_ / jointDegrees;
    default: return QVariant();
    }
}

// Returns true just for the two stiffnesses, which also refresh the effective stiffnesses; other
// stored values return false. A change of radius multiplier, dip or dip direction marks the
// geometry stale, so that the next computeForces rebuilds it even without a prepare.
bool ContactModelSmoothJoint::setProperty(unsigned i, const QVariant& value, IContact*) {
    switch (i) {
    case 1:
        sj_kn_ = jointNonNegative(value, "Negative sj_kn_ not allowed.");
        updateEffectiveStiffness();
        return true;
    case 2:
        sj_ks_ = jointNonNegative(value, "Negative sj_ks_ not allowed.");
        updateEffectiveStiffness();
        return true;
    case 3: sj_fric_ = jointNonNegative(value, "Negative friction not allowed."); break;
    case 4: sj_da_ = value.toDouble() * jointDegrees; break;
    case 5: {
        bool ok = false;
        const int mode = value.toInt(&ok);
        if (!ok || mode < 0 || mode > 3)
            throw kavoro::Exception(QStringLiteral("The bond mode must be an integer between 0 and 3."));
        sj_bmode_ = mode;
        break;
    }
    case 6: sj_bns_ = jointNonNegative(value, "Negative bond normal (tensile) strength not allowed."); break;
    case 7: sj_bcoh_ = jointNonNegative(value, "Negative bond system cohesion not allowed."); break;
    case 8: sj_bfa_ = value.toDouble() * jointDegrees; break;
    case 9:
        sj_rmul_ = jointNonNegative(value, "Negative radius multiplier not allowed.");
        geometryStale_ = true;
        break;
    case 10:
        if (!jointIsBool(value)) throw kavoro::Exception(QStringLiteral("Large-strain flag must be a boolean."));
        sj_large_ = value.toBool();
        break;
    case 11: sj_fn_ = value.toDouble(); break;
    case 12: sj_fs_ = jointVector(value); break;
    case 13: sj_gap_ = value.toDouble(); break;
    case 21:
        dip_ = value.toDouble() * jointDegrees;
        geometryStale_ = true;
        break;
    case 22:
        dd_ = value.toDouble() * jointDegrees;
        geometryStale_ = true;
        break;
    default: break; // read-only or unknown: nothing stored
    }
    return false;
}

void ContactModelSmoothJoint::setInheriting(unsigned i, bool inheriting) {
    // Shifting a 32-bit value by 32 or more is undefined, so such indices are ignored.
    if (i >= 32) return;
    if (inheriting) inheritanceField_ |= (1u << i);
    else inheritanceField_ &= ~(1u << i);
}

// Stores without the checks of setProperty and also fills the read-only results, so a saved joint
// continues with its forces and displacements. The flipped flag is no property; a new object
// starts with stale geometry, and its first prepare or computeForces works the flag out.
void ContactModelSmoothJoint::restoreProperty(unsigned i, const QVariant& value, int) {
    // A null value stores 0 or false, as toDouble and toBool give it.
    switch (i) {
    case 1: sj_kn_ = value.toDouble(); break;
    case 2: sj_ks_ = value.toDouble(); break;
    case 3: sj_fric_ = value.toDouble(); break;
    case 4: sj_da_ = value.toDouble() * jointDegrees; break;
    case 5: sj_bmode_ = value.toInt(); break;
    case 6: sj_bns_ = value.toDouble(); break;
    case 7: sj_bcoh_ = value.toDouble(); break;
    case 8: sj_bfa_ = value.toDouble() * jointDegrees; break;
    case 9: sj_rmul_ = value.toDouble(); break;
    case 10: sj_large_ = value.toBool(); break;
    case 11: sj_fn_ = value.toDouble(); break;
    case 12: sj_fs_ = jointVector(value); break;
    case 13: sj_gap_ = value.toDouble(); break;
    case 14: sj_unorm_ = jointVector(value); break;
    case 15: sj_a_ = value.toDouble(); break;
    case 16: sj_rad_ = value.toDouble(); break;
    case 18: sj_un_ = value.toDouble(); break;
    case 19: sj_us_ = jointVector(value); break;
    case 20: sliding_ = value.toBool(); break;
    case 21: dip_ = value.toDouble() * jointDegrees; break;
    case 22: dd_ = value.toDouble() * jointDegrees; break;
    default: break; // the bond shear strength is computed, never stored
    }
}

double ContactModelSmoothJoint::getEnergy(unsigned i) const {
    if (!energies_) return 0.0;
    if (i == 1) return energies_->strain;
    if (i == 2) return energies_->slip;
    return 0.0;
}

void ContactModelSmoothJoint::setEnergy(unsigned i, double value) {
    if (!energies_) return;
    if (i == 1) energies_->strain = value;
    else if (i == 2) energies_->slip = value;
}

void ContactModelSmoothJoint::activateEnergy() {
    // A second call keeps the energies accumulated so far.
    if (!energies_) energies_ = std::make_unique<Energies>();
}

void ContactModelSmoothJoint::updateGeometry(const cmodels3d::ContactModelMechanicalState& state) {
    geometryStale_ = false;
    // The larger curvature belongs to the smaller end, which sets the joint's size: curvatures 2
    // and 4 with a multiplier of 1 give a radius of 0.25.
    const double curvature = std::max(state.end1[1], state.end2[1]);
    // Two flat ends give no radius: the joint has no area and carries nothing.
    sj_rad_ = curvature > 0.0 ? sj_rmul_ / curvature : 0.0;
    sj_a_ = 3.141592653589793 * sj_rad_ * sj_rad_;
    // Dip is measured from the z axis and dip direction from y towards x: dip 0 gives (0, 0, 1),
    // dip 90 with direction 0 gives (0, 1, 0), and dip 90 with direction 90 gives (1, 0, 0).
    sj_unorm_ = DVect3(std::sin(dip_) * std::sin(dd_), std::sin(dip_) * std::cos(dd_), std::cos(dip_));
    const IContact* contact = jointContactOf(state.contact);
    // Without a contact normal the product is undefined, which counts as pointing against it.
    flipped_ = !(contact && sj_unorm_.dot(contact->getNormal()) >= 0.0);
}

// Returns true when the field took a new value. A missing contact, a switched-off inheritance bit
// or an end without the property leaves the field alone.
bool ContactModelSmoothJoint::inheritProperty(unsigned i, const IContactMechanical* contact) {
    static const QString names[] = {QString(), QStringLiteral("sj_kn"), QStringLiteral("sj_ks"),
                                    QStringLiteral("sj_fric")};
    if (i < 1 || i > 3 || !isInheriting(i) || !contact) return false;
    const QVariant a = contact->getEndProperty(1, names[i]);
    const QVariant b = contact->getEndProperty(2, names[i]);
    if (!a.isValid() || !b.isValid()) return false;
    double* field = i == 1 ? &sj_kn_ : i == 2 ? &sj_ks_ : &sj_fric_;
    double inherited = *field;
    const double x = a.toDouble(), y = b.toDouble();
    if (i == 3) {
        // The smaller friction wins, with negative values raised to 0 first: 0.5 and -0.2 give 0.
        inherited = std::min(std::max(0.0, x), std::max(0.0, y));
    } else {
        // The series rule; an undefined value counts as non-zero.
        const bool nx = x != 0.0, ny = y != 0.0;
        // Stiffnesses 2 and 2 give 1. If one end is 0 the other's value is used as it is, and if
        // both are 0 the joint keeps its present stiffness.
        if (nx && ny) inherited = x * y / (x + y);
        else if (nx) inherited = x;
        else if (ny) inherited = y;
    }
    if (inherited == *field) return false;
    // What the ends give passes the check of a value set directly, before it is kept.
    static const char* const messages[] = {"Negative sj_kn_ not allowed.", "Negative sj_ks_ not allowed.",
                                           "Negative friction not allowed."};
    requireFiniteValue(QVariant(inherited), QStringLiteral("Property ") + names[i]);
    *field = jointNonNegative(QVariant(inherited), messages[i - 1]);
    return true;
}

bool ContactModelSmoothJoint::updateInheritedProperty(const QString& name, const IContactMechanical* contact) {
    const unsigned i = cmodels3d::indexInList(getProperties(), name, Qt::CaseInsensitive);
    if (i < 1 || i > 3) return false;
    // inheritProperty stands first so that friction is still updated, although a friction change
    // is reported as false: it does not alter the effective stiffnesses.
    const bool changed = inheritProperty(i, contact) && i != 3;
    if (changed) updateEffectiveStiffness();
    return changed;
}

bool ContactModelSmoothJoint::prepare(cmodels3d::ContactModelMechanicalState& state, double, bool) {
    updateGeometry(state);
    // The return values are not needed, since the effective stiffnesses are recomputed in any
    // case: the area may have changed too.
    for (unsigned i = 1; i <= 3; ++i) inheritProperty(i, state.contact);
    updateEffectiveStiffness();
    return isActive(state);
}

// Bond mode, strengths and energies are kept; just the mechanical history and the force handed out
// are reset.
void ContactModelSmoothJoint::clearJoint(cmodels3d::ContactModelMechanicalState& state) {
    sj_fn_ = 0.0;
    sj_fs_ = DVect3();
    state.force = DVect3();
    sj_gap_ = 0.0;
    sj_un_ = 0.0;
    sj_us_ = DVect3();
}

bool ContactModelSmoothJoint::computeForces(cmodels3d::ContactModelMechanicalState& state, double, bool energies) {
    if (geometryStale_) updateGeometry(state);
    // An unbonded large-strain joint whose pieces no longer overlap is inactive. A bonded one goes
    // on, because its bond can carry tension across a gap.
    if (sj_large_ && state.overlap < 0.0 && sj_bmode_ != 3) {
        clearJoint(state);
        return false;
    }
    const IContact* contact = jointContactOf(state.contact);
    const kavoro::IThing* thing = state.contact ? state.contact->getContactThing() : nullptr;
    const kavoro::CAxes3D axes = contact ? kavoro::CAxes3D(contact->getLocalAxes()) : kavoro::CAxes3D();

    // The step's relative displacement in global axes, as seen along the joint normal.
    DVect3 d = axes.toGlobal(state.relativeTranslationalIncrement);
    if (flipped_) d = d * -1.0;
    double dn = d.dot(sj_unorm_); // positive in opening
    DVect3 ds = d - sj_unorm_ * dn;

    // Displacements and gap follow the whole step, so they are updated before dn and ds are cut
    // down below.
    sj_un_ -= dn;
    sj_us_ += ds;
    const double g0 = sj_gap_;
    const double g1 = g0 + dn;
    sj_gap_ = g1;

    // Only the part of the step during which the joint is closed acts on the forces.
    if (sj_bmode_ != 3) {
        double factor = 1.0;
        // From gap -1 to 3 the joint is closed for the first quarter of the step, so the factor is
        // 0.25. From 3 to -1 it is closed for the last quarter, 1 + 3 / -4, again 0.25. A joint
        // closed throughout keeps 1, and a bonded one always uses the full step.
        if (g0 <= 0.0 && g1 > 0.0) factor = -g0 / (g1 - g0);          // opens
        else if (g0 > 0.0 && g1 >= 0.0) factor = 0.0;                  // stays open
        else if (g0 > 0.0 && g1 < 0.0) factor = 1.0 + g0 / (g1 - g0);  // closes
        dn *= factor;
        ds = ds * factor;
    }

    const DVect3 fsOld = sj_fs_;
    const bool wasSliding = sliding_;
    // Opening is positive in dn and compression positive in the force, hence the minus: a force of
    // 10 with stiffness times area 100 and an opening of 0.02 drops to 8.
    const double trialFn = sj_fn_ - sj_kn_ * sj_a_ * dn;
    if (sj_bmode_ == 3) {
        // Must be stored before the shear test, because bondShearStrength reads the normal force
        // from this field.
        sj_fn_ = trialFn;
        // Tension is checked first, so a step that exceeds both strengths counts as a tensile
        // break. The event's argument is the new bond mode.
        if (trialFn <= -sj_bns_ * sj_a_) {
            sj_bmode_ = 1;
            raiseEvent(0, thing, {1});
            sj_fn_ = 0.0;
            sj_fs_ = DVect3();
        } else {
            sj_fs_ -= ds * (sj_ks_ * sj_a_);
            if (sj_fs_.mag() >= sj_a_ * bondShearStrength()) {
                sj_bmode_ = 2;
                raiseEvent(0, thing, {2});
                // A joint broken in shear has no bond left to hold tension, so both forces vanish.
                // Under compression it falls back to friction within the same step.
                if (sj_fn_ < 0.0) {
                    sj_fn_ = 0.0;
                    sj_fs_ = DVect3();
                } else {
                    const double crit = sj_fric_ * sj_fn_;
                    const double s = sj_fs_.mag();
                    if (s > crit) {
                        sliding_ = true;
                        sj_fs_ = sj_fs_ * (crit / s);
                    } else {
                        sliding_ = false;
                    }
                }
            }
        }
    } else if (trialFn <= 0.0) {
        sj_fn_ = 0.0;
        sj_fs_ = DVect3();
    } else {
        sj_fs_ -= ds * (sj_ks_ * sj_a_);
        sj_fn_ = trialFn;
        // The limit uses the normal force before dilation. With friction 0.5 and normal force 100,
        // a shear force of 80 is scaled by 50 / 80 back to 50, keeping its direction. As s exceeds
        // a limit of at least 0, the division is never by zero.
        const double crit = sj_fric_ * trialFn;
        const double s = sj_fs_.mag();
        if (s > crit) {
            sliding_ = true;
            // The excess shear stands for slip, and slip times the dilation tangent for a closing
            // displacement that adds normal force. The area cancels between the two stiffnesses:
            // excess 30, sj_ks 10, tangent 0.1 and sj_kn 20 add 3 * 0.1 * 20 = 6.
            if (sj_ks_ > 0.0) sj_fn_ += (s - crit) / sj_ks_ * std::tan(sj_da_) * sj_kn_;
            sj_fs_ = sj_fs_ * (crit / s);
        } else {
            sliding_ = false;
        }
    }
    // Raised on a change of state, not on each sliding step: argument 0 when sliding begins, 1
    // when it ends.
    if (sliding_ != wasSliding) raiseEvent(1, thing, {sliding_ ? 0 : 1});

    if (energies && energies_) {
        // Strain energy of the joint springs; slip work accumulates while sliding, by the rule
        // of the linear models.
        const double kn = sj_kn_ * sj_a_, ks = sj_ks_ * sj_a_;
        energies_->strain = (kn != 0.0 ? 0.5 * sj_fn_ * sj_fn_ / kn : 0.0) + (ks != 0.0 ? 0.5 * sj_fs_.mag2() / ks : 0.0);
        // The force change over the stiffness cancels the elastic part of ds, leaving the slipped
        // part, which is multiplied by the mean of the old and new shear force.
        if (sliding_ && ks != 0.0) energies_->slip += 0.5 * (sj_fs_ + fsOld).dot((sj_fs_ - fsOld) / ks + ds);
    }

    DVect3 force = sj_unorm_ * sj_fn_ + sj_fs_;
    // Undoes the sign change made to the displacement, so that the force again refers to the
    // contact's own direction.
    if (flipped_) force = force * -1.0;
    state.force = axes.toLocal(force);
    state.moment = DAVect3();

    // Reached with a true condition just when the bond broke during this call, since an unbonded
    // joint in this state returned at the top. The separated joint then carries nothing from this
    // step on.
    if (sj_large_ && state.overlap < 0.0 && sj_bmode_ != 3) {
        clearJoint(state);
        return false;
    }
    return true;
}

// Other models are ignored. The properties are read before anything is set, so a missing one
// throws with the joint unchanged.
void ContactModelSmoothJoint::inheritFrom(const IContactModel* other, const IContact* contact) {
    if (!other || !other->getName().contains(QStringLiteral("linearpbond"), Qt::CaseInsensitive)) return;
    auto read = [&](const char* name) {
        const unsigned i = other->isProperty(QString::fromLatin1(name));
        if (!i) throw kavoro::Exception(QStringLiteral("There is a problem in the inheritFrom method!"));
        return other->getProperty(i);
    };
    const double kn = read("kn").toDouble();
    const double ks = read("ks").toDouble();
    const double pbKn = read("pb_kn").toDouble();
    const double pbKs = read("pb_ks").toDouble();
    const int pbMode = read("pb_bmode").toInt();
    const double fric = read("fric").toDouble();
    const double pbRmul = read("pb_rmul").toDouble();
    double pbTen = read("pb_ten").toDouble();
    double pbCoh = read("pb_coh").toDouble();
    // The bond's area needs the end curvatures: without a mechanical contact nothing is taken.
    if (!contact || !contact->mechanical()) return;
    const double c = std::max(contact->mechanical()->getEndCurvature(1), contact->mechanical()->getEndCurvature(2));
    const double r = pbRmul / c;
    const double area = 3.141592653589793 * r * r;
    // The strengths count just for an intact bond; zeros are skipped below, so the joint then
    // keeps its own strengths.
    if (pbMode != 3) pbTen = pbCoh = 0.0;

    auto set = [&](const char* name, const QVariant& value, bool clearInheritance) {
        const unsigned i = isProperty(QString::fromLatin1(name));
        if (!i) throw kavoro::Exception(QStringLiteral("There is a problem in the inheritFrom method!"));
        setProperty(i, value);
        if (clearInheritance) setInheriting(i, false);
    };
    // pb_kn is per unit area but kn is a total, so kn is divided by the bond area: curvature 2 and
    // multiplier 1 give radius 0.5 and area 0.785, and a kn of 785 adds 1000. Inheritance is
    // switched off, as the next prepare would otherwise replace the value with that of the ends.
    if (const double v = pbKn + kn / area; v != 0.0) set("sj_kn", v, true);
    if (const double v = pbKs + ks / area; v != 0.0) set("sj_ks", v, true);
    set("sj_rmul", pbRmul, false);
    if (fric != 0.0) set("sj_fric", fric, true);
    set("sj_bmode", pbMode == 3 ? 3 : 0, false);
    if (pbTen != 0.0) set("sj_bns", pbTen, false);
    if (pbCoh != 0.0) set("sj_bcoh", pbCoh, false);
}

} // namespace kavoro3d
