/*
 * Conducts heat between the two ends of a contact through a resistance per unit length. prepare
 * may first refresh that resistance from the ends, and computeHeatFlux then derives power and mean
 * temperature from the state, remembering the mean so that the next call can report its change.
 */
#include "contactmodel/contactmodelnull.h"
#include "contactmodel/linearshared.h"

#include "ostrel005_64/exception.h"

namespace kavoro3d {

QVariant ContactModelThermalPipe::getProperty(unsigned i, const IContact*) const {
    switch (i) {
    case 1: return thres_;
    case 2: return thexp_;
    case 3: return temperature_;
    default: return QVariant();
    }
}

bool ContactModelThermalPipe::setProperty(unsigned i, const QVariant& value, IContact*) {
    const double v = value.toDouble();
    switch (i) {
    case 1:
        if (v < 0.0) throw kavoro::Exception(QStringLiteral("Negative thermal resistance per unit length not allowed."));
        thres_ = v;
        return true;
    case 2:
        if (v < 0.0) throw kavoro::Exception(QStringLiteral("Negative thermal expansion coef. not allowed."));
        thexp_ = v;
        return true;
    case 3: temperature_ = v; return true;
    default: return false;
    }
}

// A null value keeps the present setting, and stored values are not checked for sign.
void ContactModelThermalPipe::restoreProperty(unsigned i, const QVariant& value, int) {
    if (value.isNull()) return;
    if (i == 1) thres_ = value.toDouble();
    else if (i == 2) thexp_ = value.toDouble();
    else if (i == 3) temperature_ = value.toDouble();
}

void ContactModelThermalPipe::setInheriting(unsigned i, bool inheriting) {
    // A shift by 32 or more would be undefined.
    if (i >= 32) return;
    if (inheriting) inheritanceField_ |= (1u << i);
    else inheritanceField_ &= ~(1u << i);
}

bool ContactModelThermalPipe::inheritResistance(const IContactThermal* contact) {
    if (!contact) return false;
    // A piece without the property counts as 0.
    const double a = contact->getEndProperty(1, QStringLiteral("thres")).toDouble();
    const double b = contact->getEndProperty(2, QStringLiteral("thres")).toDouble();
    // Kept for the comparison below, because the series rule writes straight into the field.
    const double before = thres_;
    linearfamily::seriesRule(a, b, &thres_);
    return thres_ != before;
}

bool ContactModelThermalPipe::updateInheritedProperty(const QString& name, const IContactThermal* contact) {
    // The name must match exactly, including case.
    if (name != QStringLiteral("thres") || !isInheriting(1)) return false;
    return inheritResistance(contact);
}

bool ContactModelThermalPipe::prepare(cmodels3d::ContactModelThermalState& state, double) {
    // Whether the resistance changed does not matter here; the result is true either way.
    if (isInheriting(1)) inheritResistance(state.contact);
    return true;
}

bool ContactModelThermalPipe::computeHeatFlux(cmodels3d::ContactModelThermalState& state, double) {
    const double resistance = thres_ * state.length;
    // A zero length leads here as well as a zero thres. The throw comes before the state or the
    // stored temperature is touched.
    if (resistance == 0.0) throw kavoro::Exception(QStringLiteral("Thermal resistance is 0 in active thermal pipe !"));
    const double mean = (state.temperature1 + state.temperature2) * 0.5;
    // Must precede the next assignment, which overwrites the old mean. Ends at 30 and 10 give a
    // mean of 20; with 15 stored, the increment grows by 5.
    state.temperatureIncrement += mean - temperature_;
    temperature_ = mean;
    // Positive when end 1 is the hotter: with thres 2 and length 0.5 the resistance is 1, so 30
    // and 10 give a power of 20.
    state.power = (state.temperature1 - state.temperature2) / resistance;
    return true;
}

} // namespace kavoro3d
