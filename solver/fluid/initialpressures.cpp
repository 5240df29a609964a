// Starting pressures of the fluid joints and the springs' pore pressures: uniform, or growing
// with depth below a reference elevation, or the pressure of the seam they lie in.

#include "fluid/fluidjoint.h"
#include "fluid/seamporepressure.h"

#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "modeldata/unitconversion.h"

#include <cfloat>
#include <cmath>

namespace voduzavavedur {

namespace {

// Used only for the report texts; the pressures and elevations passed in are in Pa and m whatever
// the imperial flag says.
constexpr double kPsiPerPascal = 1.450377438972831e-4;
constexpr double kFeetPerMetre = 3.280839895013123;

// MPa/m [psi/ft] of a seam's pressure gradient, read as Pa/m.
constexpr UnitFactor kSeamPressureGradient = units::PressureGradient.describedIn(units::kPascalsPerMegapascal);

} // namespace

// The distance from the reference counts the same above and below it, and the gradient acts on
// what exceeds offset. With 10 MPa, 10000 Pa/m, a reference at -1000 m and an offset of 20 m, z =
// -1100 m gives 10 MPa + 10000 * 80 = 10.8 MPa. Nearer than offset the term is negative and the
// result lies below pressure.
double SeamPorePressure::at(double z) const {
    // A seam whose top the build never found (one without nodes of its own) has no depth to
    // grow the pressure over: its constant holds throughout.
    if (!withGradient || !topKnown) return pressure;
    return pressure + gradient * (std::abs(z - referenceElevation) - offset);
}

SeamPorePressures seamPorePressures(const ModelData& model) {
    const bool field = model.useFieldUnits;
    SeamPorePressures records;
    records.reserve(model.seams.size());
    for (const Seam* seam : model.seams) {
        SeamPorePressure r;
        if (seam != nullptr && seam->getPressureActive()) {
            r.active = true;
            r.pressure = units::PressureMPa.read(seam->getConstantPressure(), field);
            r.withGradient = seam->getApplyPressureGradient();
            r.gradient = kSeamPressureGradient.read(seam->getPressureGradient(), field);
            r.topKnown = seam->getTopElevation() > -DBL_MAX;
            r.referenceElevation = seam->getTopElevation();
            r.offset = seam->gradientElevationSI(field);
        }
        // Null and inactive seams get a default record too, so that a record's index stays equal
        // to its seam's index in the model.
        records.push_back(r);
    }
    return records;
}

// Mode 0 takes everything, 1 the joints of the named set, 2 the cracks alone, 3 the cracks and the
// named set; other modes take nothing. Every mode but 0 reads the spring, which must then exist.
bool FJoint::matchesJointFilter(int filterMode, const QString& jointSetName) const {
    if (filterMode == 0) return true;
    const bool crack = !spring->isJoint();
    if (filterMode == 2) return crack;
    if (crack) return filterMode == 3;
    if (filterMode != 1 && filterMode != 3) return false;
    if (jointSetName.contains(QStringLiteral("all"), Qt::CaseInsensitive)) return true;
    // Outside the "all" case, which ignores letter case, the set name must match exactly.
    return spring->getJointName() == jointSetName.toLatin1().toStdString();
}

double FluidJoint::seamOrComputedPressure(const SpringML& spring, double computed, bool applySeamPorePressure) const {
    // Starts from the computed value, so that this is what the caller gets when no seam pressure
    // is written over it.
    double p = computed;
    if (applySeamPorePressure && lattice_ != nullptr)
        (void)spring.getLayerPorePressure(*lattice_, seamPorePressures_, &p);
    return p;
}

bool FluidJoint::applyUniformPressure(bool imperial, const double& pressure, int filterMode,
                                      const QString& jointSetName, bool includeSprings, bool setSpringPorePressure,
                                      bool applySeamPorePressure, QString& report) {
    int count = 0;
    // Mode 0 leaves the fluid joints alone here, whereas applyPressureByElevation takes it as
    // every joint.
    if (filterMode != 0) {
        for (FJointList::Position i = 0; i < fjoints_.size(); ++i) {
            FJoint& j = *fjoints_[i];
            if (fjoints_.isGhost(i) || !j.isActive() || !j.matchesJointFilter(filterMode, jointSetName)) continue;
            ++count;
            // Negated so that a NaN aperture is skipped along with zero and negative ones.
            if (!(j.aperture > 0.0)) continue;
            const double p = seamOrComputedPressure(*j.spring, pressure, applySeamPorePressure);
            j.pressure = p;
            j.saturation = 1.0;
            if (setSpringPorePressure) j.spring->setPorePressure(p);
        }
    }
    QString text = QStringLiteral("%L1 fluid nodes").arg(count);
    if (includeSprings && lattice_ != nullptr) {
        SpringList& springs = lattice_->getSprings();
        // Covers inactive springs and those that carry a fluid joint as well, whatever
        // setSpringPorePressure says.
        for (SpringList::Position i = 0; i < springs.size(); ++i)
            if (!springs.isGhost(i))
                springs[i]->setPorePressure(seamOrComputedPressure(*springs[i], pressure, applySeamPorePressure));
        text += QStringLiteral(" and %L1 springs").arg(springs.size());
    }
    // The flag chooses only the unit of the text: 1e7 Pa reads as 10.000 MPa or 1450.377 psi.
    if (imperial)
        report += QStringLiteral("Uniform pressure %L1 psi was applied to %L2")
                      .arg(pressure * kPsiPerPascal, 0, 'f', 3)
                      .arg(text);
    else
        report +=
            QStringLiteral("Uniform pressure %L1 MPa was applied to %L2").arg(pressure / 1e6, 0, 'f', 3).arg(text);
    return true;
}

QString FluidJoint::applyPressureByElevation(bool imperial, const double& pressureAtReference, const double& gradient,
                                             const double& referenceElevation, int filterMode,
                                             const QString& jointSetName, bool includeSprings,
                                             bool setSpringPorePressure, bool applySeamPorePressure) {
    // A positive gradient raises the pressure downwards: 20 MPa at -2000 m with 10000 Pa/m gives
    // 21 MPa at -2100 m and 19 MPa at -1900 m.
    const auto at = [&](double z) { return pressureAtReference + gradient * (referenceElevation - z); };
    int count = 0;
    for (FJointList::Position i = 0; i < fjoints_.size(); ++i) {
        FJoint& j = *fjoints_[i];
        if (fjoints_.isGhost(i) || !j.isActive() || !(j.aperture > 0.0)) continue;
        if (!j.matchesJointFilter(filterMode, jointSetName)) continue;
        ++count;
        const double p = seamOrComputedPressure(*j.spring, at(j.position.z()), applySeamPorePressure);
        j.pressure = p;
        // Far enough above the reference the pressure can reach zero or less; such a joint starts
        // dry but still stores that pressure.
        j.saturation = p > 0.0 ? 1.0 : 0.0;
        if (setSpringPorePressure) j.spring->setPorePressure(p);
    }
    int springCount = 0;
    if (includeSprings && lattice_ != nullptr) {
        SpringList& springs = lattice_->getSprings();
        const NodeArray& nodes = lattice_->getNodes();
        for (SpringList::Position i = 0; i < springs.size(); ++i) {
            SpringML* s = springs[i];
            if (springs.isGhost(i) || s->isInactive()) continue;
            // Springs with a fluid joint belong to the loop above when it writes pore pressures.
            // Those whose joint was closed or filtered out there keep the value they had.
            if (setSpringPorePressure && s->fjoint() != nullptr) continue;
            ++springCount;
            // The spring's elevation is the midpoint of its end nodes: ends at -2000 m and -2002 m
            // give -2001 m.
            const double z = 0.5 * (nodes[s->end1()]->position().z() + nodes[s->end2()]->position().z());
            s->setPorePressure(seamOrComputedPressure(*s, at(z), applySeamPorePressure));
        }
    }
    const QString elevation = imperial ? QStringLiteral("%1ft").arg(referenceElevation * kFeetPerMetre)
                                       : QStringLiteral("%1m").arg(referenceElevation);
    return QStringLiteral("\nPressures for elevation %1 were set to %L2 joints and %L3 springs")
        .arg(elevation)
        .arg(count)
        .arg(springCount);
}

} // namespace voduzavavedur
