/*
 * Turns the overlap and the motion of a step into a spring force with sliding, keeping it in
 * lin_F_ (x normal, y and z shear) because the next step's shear starts from it. Properties are
 * numbered from 1 in the order of getProperties: up to 6 they go to the base class's linear
 * functions, from 7 on to its dashpot functions. When one model replaces another, copyFrom brings
 * the parameters and takeOverState the forces; the dashpot force moves only if this model already
 * has a dashpot.
 */
#include "contactmodel/contactmodellinear.h"

#include "contact/icontact.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>

namespace kavoro3d {

ContactModelLinear::ContactModelLinear() = default;
ContactModelLinear::~ContactModelLinear() = default;

QString ContactModelLinear::getProperties() const {
    return QStringLiteral("kn,ks,fric,lin_f,lin_s,lin_inc,dp_betan,dp_betas,dp_mode,dp_f");
}

QVariant ContactModelLinear::getProperty(unsigned i, const IContact*) const {
    // The dashpot functions count from 0: dp_betan, number 7, becomes 0 and dp_f, number 10,
    // becomes 3.
    return i <= 6 ? linearProperty(i) : dashpotProperty(i - 7);
}

// The two exceptions are the vectors lin_f and dp_f, whose parts lie along the contact's own
// normal and shear directions.
bool ContactModelLinear::isPropertyGlobal(unsigned i) const { return i != 4 && i != 10; }

bool ContactModelLinear::setProperty(unsigned i, const QVariant& value, IContact*) {
    return i <= 6 ? setLinearProperty(i, value) : setDashpotProperty(i - 7, value);
}

void ContactModelLinear::restoreProperty(unsigned i, const QVariant& value, int) {
    if (value.isNull()) return;
    if (i <= 6) restoreLinearProperty(i, value);
    else restoreDashpotProperty(i - 7, value);
}

QString ContactModelLinear::getMethodArguments(unsigned i) const {
    return i == 1 ? QStringLiteral("ec,kratio") : QString();
}

QVector<QVariant> ContactModelLinear::getMethod(unsigned i, const IContact* contact) const {
    double length = 0.0;
    if (i != 1 || !contactLength(contact, &length)) return {};
    return deformability(length);
}

bool ContactModelLinear::setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact) {
    if (i != 1) return false;
    double ec = 0.0, kratio = 0.0;
    readDeformability(arguments, getName(), &ec, &kratio);
    // Without a contact there is no length to scale the modulus by: nothing changes.
    double length = 0.0;
    if (!contactLength(contact, &length)) return false;
    applyDeformability(ec, kratio, length);
    return true;
}

void ContactModelLinear::copyFrom(const IContactModel* other) {
    if (!other || !other->getName().contains(QStringLiteral("linear"), Qt::CaseInsensitive) || isBonded()) return;
    // Looks a property up by name, as the other model may number it differently. Number 0 means it
    // has none of that name; the empty QVariant then reads as 0.
    const auto copy = [&](const char* name) -> QVariant {
        const unsigned k = other->isProperty(QString::fromLatin1(name), Qt::CaseInsensitive);
        return k ? other->getProperty(k) : QVariant();
    };
    kn_ = copy("kn").toDouble();
    ks_ = copy("ks").toDouble();
    fric_ = copy("fric").toDouble();
    const auto* linear = dynamic_cast<const ContactModelLinear*>(other);
    // A model of this class shows directly whether it has a dashpot. For another class this is
    // judged by the values, so a dashpot whose three parameters are all 0 counts as none.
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
        // The force has moved to this model, so the old one is cleared and does not keep it as
        // well.
        oldModel->restoreProperty(fIndex, QVariant::fromValue(DVect3()), getArchiveVersion());
    }
    const unsigned dIndex = oldModel->isProperty(QStringLiteral("dp_f"), Qt::CaseInsensitive);
    const auto* oldLinear = dynamic_cast<const ContactModelLinear*>(oldModel);
    const bool oldHasDashpot = oldLinear ? oldLinear->dpProps_ != nullptr : dIndex != 0;
    if (dIndex && dpProps_ && oldHasDashpot) {
        const DVect3 oldForce = oldModel->getProperty(dIndex).value<DVect3>();
        // The normal part is added unturned; only the shear parts depend on the turn between the
        // two sets of axes.
        dpProps_->force.x() += oldForce.x();
        rotateShear(oldForce, dpProps_->force);
        oldModel->restoreProperty(dIndex, QVariant::fromValue(DVect3()), getArchiveVersion());
    }
    if (oldModel->isEnergyActive()) {
        activateEnergy();
        for (unsigned k = 1; k <= 3; ++k) {
            // Energies are numbered from 1 but section counts from 0, so energy 2 is section 1.
            // One the old model lacks starts at 0.
            const QString energy = getEnergies().section(QLatin1Char(','), int(k - 1), int(k - 1));
            const unsigned j = oldModel->isEnergy(energy, Qt::CaseInsensitive);
            setEnergy(k, j ? oldModel->getEnergy(j) : 0.0);
        }
    }
}

bool ContactModelLinear::prepare(cmodels3d::ContactModelMechanicalState& state, double, bool energies) {
    prepareLinear(state, energies);
    return isActive(state);
}

bool ContactModelLinear::computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep,
                                       bool energies) {
    const DVect3& du = state.relativeTranslationalIncrement;
    const double f1Old = lin_F_.y();
    const double f2Old = lin_F_.z();

    // With lin_inc_ the normal force grows from the last one, otherwise it follows from the
    // overlap alone: kn 1e6 and overlap 0.001 give 1000. An open contact has a negative overlap,
    // and the limit below makes its force 0.
    double fn = lin_inc_ ? lin_F_.x() - kn_ * du.x() : kn_ * state.overlap;
    fn = std::max(fn, 0.0);
    double f1 = f1Old - ks_ * du.y();
    double f2 = f2Old - ks_ * du.z();
    limitShear(fn, f1, f2, 0, state);

    lin_F_ = DVect3(fn, f1, f2);
    state.force = lin_F_;
    if (dpProps_) addDashpotForce(state, fn, timestep, true);
    if (energies && energies_) accumulateEnergies(fn, f1, f2, f1Old, f2Old, du);

    state.moment = DAVect3();
    return isActive(state);
}

} // namespace kavoro3d
