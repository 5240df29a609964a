/*
 * Adds to the linear springs a bond with a cross-section, which carries force and moment beside
 * them until a stress reaches its strength. The bond's data sit in the record pbProps_, made only
 * when something differs from the initial values; code that reads it must allow for null.
 * sectionOf derives the cross-section from the contact's ends, updateBondStiffness turns it into
 * stiffnesses for computeForces and the effective stiffness getters, and computeForces adds up the
 * bond's loads and tests them. Thermal expansion enters through thermalCoupling, which adds to the
 * same stored bond force.
 */
#include "contactmodel/contactmodellinearpbond.h"

#include "contact/icontact.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace kavoro3d {

using linearfamily::isZero;
using linearfamily::toDVect3;

namespace {

// Turns pb_fa, given in degrees, into the radians std::tan needs.
const double pbondDegrees = std::numbers::pi / 180.0;

// L = 1/k1 + 1/k2 of the contact's end curvatures, a flat end (curvature 0) adding nothing;
// false without a mechanical contact or when both ends are flat.
bool pbondContactLength(const IContact* contact, double* length) {
    if (!contact || !contact->mechanical()) return false;
    const double k1 = contact->mechanical()->getEndCurvature(1);
    const double k2 = contact->mechanical()->getEndCurvature(2);
    *length = (k1 != 0.0 ? 1.0 / k1 : 0.0) + (k2 != 0.0 ? 1.0 / k2 : 0.0);
    // The callers divide a modulus by this length, so 0 must be reported as a failure. Curvatures
    // 2 and 0 give 0.5, which is usable; 0 and 0 give 0.
    return *length != 0.0;
}

double pbondNonNegative(const QVariant& value, const char* message) {
    const double v = value.toDouble();
    if (v < 0.0) throw kavoro::Exception(QString::fromLatin1(message));
    return v;
}

} // namespace

ContactModelLinearPBond::ContactModelLinearPBond() = default;
ContactModelLinearPBond::~ContactModelLinearPBond() = default;

QString ContactModelLinearPBond::getProperties() const {
    return QStringLiteral("kn,ks,fric,lin_f,lin_s,lin_inc,pb_bmode,pb_rmul,pb_kn,pb_ks,pb_mcf,pb_ten,pb_coh,pb_fa,"
                          "pb_f,pb_m,dp_betan,dp_betas,dp_mode,dp_f");
}

QVariant ContactModelLinearPBond::getProperty(unsigned i, const IContact*) const {
    // Without a record the initial values are read from a temporary one, so reading a property
    // never creates a record.
    const Bond noBond;
    const Bond& pb = pbProps_ ? *pbProps_ : noBond;
    switch (i) {
    case 7: return pb.bmode;
    case 8: return pb.rmul;
    case 9: return pb.kn;
    case 10: return pb.ks;
    case 11: return pb.mcf;
    case 12: return pb.ten;
    case 13: return pb.coh;
    case 14: return pb.fa;
    case 15: return QVariant::fromValue(pb.force);
    case 16: return QVariant::fromValue(pb.moment);
    default: return i <= 6 ? linearProperty(i) : dashpotProperty(i - 17);
    }
}

// Creates the record on first use, so calling it is itself a change. Code that only wants to look
// must test pbProps_ instead.
ContactModelLinearPBond::Bond& ContactModelLinearPBond::bond() {
    if (!pbProps_) pbProps_ = std::make_unique<Bond>();
    return *pbProps_;
}

bool ContactModelLinearPBond::setProperty(unsigned i, const QVariant& value, IContact*) {
    switch (i) {
    case 5: lin_S_ = value.toBool(); return false;
    case 7: return false; // the bond's state belongs to the methods and the law
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: {
        static const char* const messages[] = {
            "Negative pb_rmul not allowed.", "Negative pb_kn not allowed.", "Negative pb_ks not allowed.",
            "Negative pb_mcf not allowed.",  "Negative pb_ten not allowed.", "Negative pb_coh not allowed.",
            "Negative pb_fa not allowed."};
        // The seven cases are consecutive, so i - 8 picks the entry in both tables, whose order
        // must follow getProperties: pb_mcf, number 11, is entry 3. A negative value is refused
        // before a record is made.
        const double v = pbondNonNegative(value, messages[i - 8]);
        const double initial = (i == 8 || i == 11) ? 1.0 : 0.0;
        // Setting an initial value on a contact without a record needs no record: pb_rmul 1 leaves
        // it without one, pb_rmul 0.5 creates one.
        if (!pbProps_ && v == initial) return false;
        Bond& pb = bond();
        double* fields[] = {&pb.rmul, &pb.kn, &pb.ks, &pb.mcf, &pb.ten, &pb.coh, &pb.fa};
        *fields[i - 8] = v;
        // Only the two bond stiffnesses are reported with true; the other values are stored too,
        // but give false.
        return i == 9 || i == 10;
    }
    case 15:
    case 16: {
        bool ok = false;
        const DVect3 v = toDVect3(value, &ok);
        if (!pbProps_ && isZero(v)) return false;
        (i == 15 ? bond().force : bond().moment) = v;
        return false;
    }
    default: return i <= 6 ? setLinearProperty(i, value) : setDashpotProperty(i - 17, value);
    }
}

void ContactModelLinearPBond::restoreProperty(unsigned i, const QVariant& value, int) {
    if (value.isNull()) return;
    // Restoring follows the same rule as setProperty: an initial value does not create a record,
    // but is written if one exists, since it may replace another value. The sign is not tested.
    auto scalar = [&](double initial, double Bond::*field) {
        const double v = value.toDouble();
        if (pbProps_ || v != initial) bond().*field = v;
    };
    // The target comes as a function and not as a reference, because getting the reference calls
    // bond() and would create the record even for a zero vector.
    auto vector = [&](bool hasRecord, auto make) {
        bool ok = false;
        const DVect3 v = toDVect3(value, &ok);
        if (hasRecord || !isZero(v)) make() = v;
    };
    switch (i) {
    case 7:
        if (pbProps_ || value.toInt() != 0) bond().bmode = value.toInt();
        break;
    case 8: scalar(1.0, &Bond::rmul); break;
    case 9: scalar(0.0, &Bond::kn); break;
    case 10: scalar(0.0, &Bond::ks); break;
    case 11: scalar(1.0, &Bond::mcf); break;
    case 12: scalar(0.0, &Bond::ten); break;
    case 13: scalar(0.0, &Bond::coh); break;
    case 14: scalar(0.0, &Bond::fa); break;
    case 15: vector(pbProps_ != nullptr, [&]() -> DVect3& { return bond().force; }); break;
    case 16: vector(pbProps_ != nullptr, [&]() -> DVect3& { return bond().moment; }); break;
    default:
        if (i <= 6) restoreLinearProperty(i, value);
        else restoreDashpotProperty(i - 17, value);
        break;
    }
}

QString ContactModelLinearPBond::getMethodArguments(unsigned i) const {
    switch (i) {
    case 1:
    case 2: return QStringLiteral("ec,kratio");
    case 3:
    case 4: return QStringLiteral("gap");
    default: return QString();
    }
}

QVector<QVariant> ContactModelLinearPBond::getMethod(unsigned i, const IContact* contact) const {
    double length = 0.0;
    switch (i) {
    case 1:
        if (!pbondContactLength(contact, &length)) return {};
        return deformability(length);
    case 2:
        // Without a record the answer is two zeros, given before the contact is looked at, so it
        // does not depend on a contact length.
        if (!pbProps_) return {QVariant(0.0), QVariant(0.0)};
        if (!pbondContactLength(contact, &length)) return {};
        // Undoes what pb_deformability does: with length 0.5, a modulus of 1e7 is stored as pb_kn
        // 2e7 and reads back as 1e7. A pb_ks of 0 gives ratio 0, which avoids a division by 0.
        return {QVariant(pbProps_->kn * length), QVariant(pbProps_->ks == 0.0 ? 0.0 : pbProps_->kn / pbProps_->ks)};
    case 3:
    case 4: return {QVariant(pbProps_ ? pbProps_->bmode : 0)};
    default: return {};
    }
}

bool ContactModelLinearPBond::setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact) {
    const QString name = getName();
    switch (i) {
    case 1:
    case 2: {
        const bool bondMethod = i == 2;
        double ec = 0.0, kratio = 0.0;
        if (!bondMethod) {
            readDeformability(arguments, name, &ec, &kratio);
        } else {
            if (arguments.size() < 2)
                throw kavoro::Exception(QStringLiteral("Method pb_deformability takes 2 arguments in contact model %1."),
                                        name);
            ec = arguments[0].toDouble();
            if (ec < 0.0) throw kavoro::Exception(QStringLiteral("Negative pb_ec not allowed in contact model %1."), name);
            kratio = arguments[1].toDouble();
            if (kratio < 0.0)
                throw kavoro::Exception(
                    QStringLiteral("Negative parallel bond stiffness ratio not allowed in contact model %1."), name);
        }
        double length = 0.0;
        if (!pbondContactLength(contact, &length)) return false;
        if (bondMethod) {
            Bond& pb = bond();
            pb.kn = ec / length;
            // A ratio of 0 means no shear stiffness, not an infinite one.
            pb.ks = kratio == 0.0 ? 0.0 : pb.kn / kratio;
        } else {
            applyDeformability(ec, kratio, length);
        }
        return true;
    }
    case 3:
        if (arguments.isEmpty())
            throw kavoro::Exception(QStringLiteral("Method pb_install takes 1 argument in contact model %1."), name);
        if (!linearfamily::bondGapInRange(arguments[0], contact, true, "pb_install", name)) return false;
        // Only the state is set, so strengths and stiffnesses are those already in the record.
        // After a break under load pb_ten is 0 and must be set again if the new bond is to bear
        // tension.
        bond().bmode = 3;
        return true;
    case 4:
        if (arguments.isEmpty())
            throw kavoro::Exception(QStringLiteral("Method pb_break takes 1 argument in contact model %1."), name);
        // The record is kept with its parameters, and a contact without one is not given one just
        // to be marked as unbonded.
        if (linearfamily::bondGapInRange(arguments[0], contact, false, "pb_break", name) && pbProps_)
            pbProps_->bmode = 0;
        return false;
    default: return false;
    }
}

void ContactModelLinearPBond::copyFrom(const IContactModel* other) {
    if (!other || !other->getName().contains(QStringLiteral("linearpbond"), Qt::CaseInsensitive) || isBonded()) return;
    const auto* from = dynamic_cast<const ContactModelLinearPBond*>(other);
    if (!from) return;
    copyLinearFrom(*from);
    if (from->pbProps_) {
        // Only the parameters that shape the bond come over. The state, pb_ten, pb_coh and the
        // loads are left out, so the copy does not become bonded.
        Bond& pb = bond();
        pb.rmul = from->pbProps_->rmul;
        pb.kn = from->pbProps_->kn;
        pb.ks = from->pbProps_->ks;
        pb.mcf = from->pbProps_->mcf;
        pb.fa = from->pbProps_->fa;
    }
}

void ContactModelLinearPBond::takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                                            const kavoro::Axes3D& newAxes) {
    if (!old || isBonded()) return;
    auto* from = dynamic_cast<ContactModelLinearPBond*>(old->getContactModel());
    if (!from || !from->getName().contains(QStringLiteral("linearpbond"), Qt::CaseInsensitive)) return;
    takeOverLinearState(*from, oldAxes, newAxes);
}

ContactModelLinearPBond::Section ContactModelLinearPBond::sectionOf(const Bond& pb,
                                                                    const cmodels3d::ContactModelMechanicalState& state) {
    Section s;
    // The larger curvature belongs to the smaller end, which sets the bond's size: curvatures 2
    // and 4 with pb_rmul 1 give a radius of 0.25.
    const double curvature = std::max(state.end1[1], state.end2[1]);
    // Two flat ends give no bond radius: such a bond has no cross-section and carries nothing.
    if (curvature <= 0.0) return s;
    s.radius = pb.rmul / curvature;
    const double p = state.end1[0], t = state.end1[2];
    if (p == 0.0 && t > 0.0) {
        // A rectangular cross-section of width 2R and thickness t.
        s.area = 2.0 * s.radius * t;
        // The second moment of a rectangle, 2/3 t R^3, written with the area: R = 0.5 and t = 1
        // give area 1 and inertia 0.0833.
        s.inertia = s.area * s.radius * s.radius / 3.0;
    } else {
        s.area = std::numbers::pi * s.radius * s.radius;
        // The second moment of a disc, pi R^4 / 4, written with the area: R = 0.5 gives area 0.785
        // and inertia 0.0491.
        s.inertia = s.area * s.radius * s.radius / 4.0;
    }
    s.polar = 2.0 * s.inertia;
    return s;
}

// Multiplies the bond's stiffnesses per area by the section: the area for the normal and shear
// directions, the polar moment for twist, the inertia for bending, which is equal about both shear
// axes. Needs an existing record, so callers test pbProps_ first. The products are stored because
// the effective stiffness getters receive no state to work them out from.
ContactModelLinearPBond::Section ContactModelLinearPBond::updateBondStiffness(
    const cmodels3d::ContactModelMechanicalState& state) {
    Bond& pb = *pbProps_;
    const Section s = sectionOf(pb, state);
    pb.knA = pb.kn * s.area;
    pb.ksA = pb.ks * s.area;
    pb.ksJ = pb.ks * s.polar;
    pb.knI1 = pb.kn * s.inertia;
    pb.knI2 = pb.knI1;
    return s;
}

bool ContactModelLinearPBond::prepare(cmodels3d::ContactModelMechanicalState& state, double, bool energies) {
    prepareLinear(state, energies);
    if (pbProps_) updateBondStiffness(state);
    return isActive(state);
}

bool ContactModelLinearPBond::computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep,
                                            bool energies) {
    const DVect3& du = state.relativeTranslationalIncrement;
    const DAVect3& dtheta = state.relativeRotationalIncrement;
    const double f1Old = lin_F_.y();
    const double f2Old = lin_F_.z();
    const kavoro::IThing* thing = state.contact ? state.contact->getContactThing() : nullptr;

    // The linear springs, with Coulomb sliding.
    const double fn = std::max(0.0, lin_inc_ ? lin_F_.x() - kn_ * du.x() : kn_ * state.overlap);
    double f1 = f1Old - ks_ * du.y();
    double f2 = f2Old - ks_ * du.z();
    // The bond has no say here: the springs slide and lose tension as in an unbonded contact, even
    // while it holds.
    limitShear(fn, f1, f2, 1, state);
    lin_F_ = DVect3(fn, f1, f2);
    state.force = lin_F_;

    // The dashpot: mode 1 has no shear part and no tension, mode 2 no normal part and no
    // shear part while sliding, mode 3 both restrictions.
    if (dpProps_) {
        linearfamily::Dashpot& dp = *dpProps_;
        dp.force = DVect3();
        // The damping is a share of the critical damping of the springs alone: betan 0.5, mass 1
        // and kn 1e4 give 100. The bond's stiffness does not count.
        const double cn = 2.0 * dp.betan * std::sqrt(state.inertialMass * kn_);
        const double cs = 2.0 * dp.betas * std::sqrt(state.inertialMass * ks_);
        // A mode outside 0 to 2 is treated as 3.
        const int mode = (dp.mode >= 0 && dp.mode <= 2) ? dp.mode : 3;
        if (mode == 0 || mode == 1 || mode == 3) {
            dp.force.x() = -cn * du.x() / timestep;
            // Limits the pull of the dashpot to the spring force, so that their sum never becomes
            // tension: fn 10 with a dashpot force of -15 is cut to -10.
            if (mode != 0 && fn + dp.force.x() < 0.0) dp.force.x() = -fn;
        }
        if (mode == 0 || ((mode == 2 || mode == 3) && !lin_S_)) {
            dp.force.y() = -cs * du.y() / timestep;
            dp.force.z() = -cs * du.z() / timestep;
        }
        state.force += dp.force;
    }
    state.moment = DAVect3();

    // The parallel bond beside the springs.
    if (pbProps_ && pbProps_->bmode == 3) {
        Bond& pb = *pbProps_;
        // Worked out again in each call, as the ends' curvatures in the state, and with them the
        // section, may differ from those prepare saw.
        const Section s = updateBondStiffness(state);
        // The bond's loads are sums over all steps since they were last cleared, and do not depend
        // on the overlap. Ends moving apart have a positive du.x, which makes the normal force
        // more negative, that is, more tensile.
        pb.force.x() -= pb.knA * du.x();
        pb.force.y() -= pb.ksA * du.y();
        pb.force.z() -= pb.ksA * du.z();
        pb.moment.x() -= pb.ksJ * dtheta.x();
        pb.moment.y() -= pb.knI1 * dtheta.y();
        pb.moment.z() -= pb.knI2 * dtheta.z();
        state.force += pb.force;
        state.moment = pb.moment;
        // Without a cross-section the stresses below would be divisions by 0, so such a bond is
        // not tested and stays in place.
        if (s.area > 0.0) {
            // Tension: the normal stress plus the bending stress at the edge of the section.
            const double bending = std::sqrt(pb.moment.y() * pb.moment.y() + pb.moment.z() * pb.moment.z());
            // Tension counts as positive here, the reverse of the force's sign: a force of -50 on
            // an area of 0.01 without bending gives 5000, which breaks a bond with pb_ten 4000.
            // pb_mcf scales how much of the bending counts; at 0 only the direct stress is left.
            const double sigma = -pb.force.x() / s.area + pb.mcf * bending * s.radius / s.inertia;
            int broken = 0;
            if (sigma >= pb.ten) {
                broken = 1;
            } else {
                // Shear: Mohr-Coulomb strength from the normal stress, against the shear stress
                // plus the twisting stress at the edge.
                const double normal = pb.force.x() / s.area;
                const double tanFa = std::tan(pb.fa * pbondDegrees);
                // Compression raises the strength and tension lowers it: with pb_coh 2000 and
                // pb_fa 45, a normal stress of 1000 gives 3000 and one of -500 gives 1500.
                const double strength = normal >= -pb.ten ? pb.coh + normal * tanFa : pb.coh - pb.ten * tanFa;
                const double shear = std::sqrt(pb.force.y() * pb.force.y() + pb.force.z() * pb.force.z()) / s.area +
                                     pb.mcf * std::fabs(pb.moment.x()) * s.radius / s.polar;
                if (shear >= strength) broken = 2;
            }
            if (broken) {
                // The number serves as both the new state and the event's argument: 1 for tension,
                // 2 for shear. The loads are cleared so that nothing of them is left for a later
                // bond to start from.
                pb.bmode = broken;
                pb.ten = 0.0;
                pb.force = DVect3();
                pb.moment = DAVect3();
                raiseEvent(0, thing, {broken});
            }
        }
    }

    if (energies && energies_) accumulateEnergies(fn, f1, f2, f1Old, f2Old, du);
    return isActive(state);
}

bool ContactModelLinearPBond::thermalCoupling(cmodels3d::ContactModelMechanicalState* mechanical,
                                              cmodels3d::ContactModelThermalState* thermal, IContactThermal* contact,
                                              double) {
    // Only a bond that holds can be strained by heat, as the linear springs take no part in this.
    if (!pbProps_ || pbProps_->bmode < 3 || !mechanical || !thermal || !contact) return false;
    const cmodels3d::ContactModelThermal* model = contact->getThermalModel();
    if (!model) return false;
    const unsigned index = model->isProperty(QStringLiteral("thexp"));
    // Number 0 means that the thermal model has no property of that name, so there is no expansion
    // to apply.
    if (index == 0) return false;
    const double alpha = model->getProperty(index).toDouble();
    const double expansion = thermal->length * alpha * thermal->temperatureIncrement;
    if (expansion == 0.0) return false;
    const Section s = sectionOf(*pbProps_, *mechanical);
    // Heating gives a compressive, positive force: length 0.5, thexp 1e-5 and a rise of 10 expand
    // by 5e-5, which with pb_kn 1e9 and area 0.01 makes 500. Cooling gives tension.
    const double df = pbProps_->kn * s.area * expansion;
    // Added to the bond's own force so that it lasts and enters the strength tests of the next
    // computeForces, and below to the contact's total so that it already acts now.
    pbProps_->force.x() += df;
    mechanical->force.x() += df;
    return true;
}

DVect2 ContactModelLinearPBond::getEffectiveTranslationalStiffness() const {
    if (!pbProps_) return DVect2(effectiveKn_, effectiveKs_);
    // Springs and bond act side by side, so their stiffnesses add up: 1e6 and 2e6 give 3e6. The
    // bond's share is the one last stored by updateBondStiffness.
    return DVect2(effectiveKn_ + pbProps_->knA, effectiveKs_ + pbProps_->ksA);
}

DAVect3 ContactModelLinearPBond::getEffectiveRotationalStiffness() const {
    if (!pbProps_) return DAVect3();
    // Twist comes first, then bending about the two shear axes, the order in which computeForces
    // uses them for the moment.
    return DAVect3(pbProps_->ksJ, pbProps_->knI1, pbProps_->knI2);
}

} // namespace kavoro3d
