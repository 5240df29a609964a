/*
 * Turns the model's proppant settings into SI tables and answers permeability and conductivity
 * queries from them. Loading fills the grain values and the permeability table, then rebuilds the
 * conductivity curves, which are sorted by concentration because the lookup scans them in that
 * order. A query arrives with stress in Pa, is scaled to the tables' MPa, and goes to either the
 * single permeability table or the family of curves, depending on the permeability method. Queries
 * change nothing in the record, so loading must come first.
 */
#include "modeldata/unitconversion.h"
#include "wellbore/proppantproperties.h"

#include "modeldata/modeldata.h"

#include <algorithm>

namespace voduzavavedur {

namespace {

constexpr double kPascalPerMPa = 1e6;
constexpr double kMetresPerMillimetre = 0.001;

// One curve or table of (stress MPa, value): clamped outside, linear inside; 0 with fewer
// than two points.
double lookUpCurve(const QVector<QPair<double, double>>& points, double s) {
    // Points must be in ascending stress, since the scan stops at the first one above s. With (10,
    // 5) and (20, 3), a stress of 15 gives 5 + 5 * (3 - 5) / 10 = 4, while 25 gives the last
    // value, 3.
    const auto m = points.size();
    if (m < 2) return 0.0;
    if (s <= points[0].first) return points[0].second;
    for (qsizetype j = 1; j < m; ++j) {
        const auto& [x1, y1] = points[j];
        if (s < x1) {
            const auto& [x0, y0] = points[j - 1];
            return x1 - x0 > 0.0 ? y0 + (s - x0) * (y1 - y0) / (x1 - x0) : y1;
        }
    }
    return points[m - 1].second;
}

} // namespace

void ProppantProperties::load(const ModelData& model) {
    const ProppantSettings& p = model.proppantSettings;
    const bool field = model.useFieldUnits;
    proppantDensity = field ? units::RockDensity.toSI(p.particleDensity) : p.particleDensity;
    confinedModulus = units::PressureMPa.read(p.packedProppantModulus, field);
    screenOutRatio = p.screenOutRatio;
    particleDiameter = units::ParticleDiameter.read(p.particleDiameter, field);
    slurryViscosityLaw = p.proppantViscosityEffect;
    permeabilityMethod = p.permeabilityCalculationMethod;
    // Emptied first because the loop below appends; loading a second time would otherwise double
    // the table.
    permeabilityTable.clear();
    for (const auto& [value, stress] : p.conductivityVsStress)
        permeabilityTable.append(field ? qMakePair(units::Permeability.toSI(value), units::StressTableMPa.toSI(stress))
                                       : qMakePair(value, stress));
    // Copied without unit conversion, even when the model uses field units.
    settlingTable = p.settlingVelocityVsConcentration;
    resetConductivityCurves(p.conductivityTableName, model);
}

void ProppantProperties::resetConductivityCurves(const QString& name, const ModelData& model) {
    // Clearing before the tests means an early return leaves no curves, and conductivity queries
    // then give 0 rather than values from an earlier table.
    conductivityCurves.clear();
    const QString& selected = model.proppantSettings.conductivityTableName;
    if (selected.isEmpty() || !model.conductivityCurves.contains(name)) return;
    // The curves come from the model's selected table, whichever name asked for the rebuild.
    buildConductivityCurves(model.conductivityCurves.value(selected), model.useFieldUnits, conductivityCurves);
}

void buildConductivityCurves(const QVector<ConductivityCurve>& curves, bool fieldUnits,
                             QVector<ConductivityCurve>& target) {
    // The target must be a different vector from the input, because it is emptied before the input
    // is read.
    target.clear();
    // Each curve is taken by value, so the conversion works on a copy and the model's own curves
    // keep their units.
    for (ConductivityCurve curve : curves) {
        if (fieldUnits) {
            curve.concentration = units::ArealConcentration.toSI(curve.concentration);
            for (auto& point : curve.points) {
                point.first = units::StressTableMPa.toSI(point.first);
                point.second = units::Conductivity.toSI(point.second);
            }
        }
        target.append(curve);
    }
    // Only the curves are ordered here; the points within a curve stay in model order.
    std::sort(target.begin(), target.end(),
              [](const ConductivityCurve& a, const ConductivityCurve& b) { return a.concentration < b.concentration; });
}

double interpolateTable(const ProppantProperties& properties, const double& concentration, const double& stress) {
    // Any method other than 0 uses the curves; the concentration matters only on that route, as
    // the table below depends on stress alone.
    if (properties.permeabilityMethod != 0) return interpolateConductivity(properties, concentration, stress);
    // The table holds (value, stress) pairs: look up with the stress first.
    const double s = stress / kPascalPerMPa;
    const auto& table = properties.permeabilityTable;
    const auto n = table.size();
    if (n < 2) return 0.0;
    // Stresses outside the table take the nearest end value, with no extrapolation. Rows must
    // ascend in stress.
    if (s <= table[0].second) return table[0].first;
    for (qsizetype i = 1; i < n; ++i) {
        const auto& [v1, x1] = table[i];
        if (s < x1) {
            const auto& [v0, x0] = table[i - 1];
            // For rows (4, 10) and (2, 20), 15e6 Pa becomes s = 15 and yields 4 + (2 - 4) * 5 / 10
            // = 3.
            return v0 + (v1 - v0) * (s - x0) / (x1 - x0);
        }
    }
    return table[n - 1].first;
}

double interpolateConductivity(const ProppantProperties& properties, const double& concentration,
                               const double& stress) {
    const auto& curves = properties.conductivityCurves;
    if (curves.isEmpty()) return 0.0;
    const double s = stress / kPascalPerMPa;
    const double c = concentration;
    for (qsizetype i = 0; i < curves.size(); ++i) {
        // Skips to the first curve at or above c, so the curve before it, if there is one, lies
        // strictly below c.
        if (c > curves[i].concentration) continue;
        if (i == 0) {
            // Below the lowest curve the conductivity falls linearly to 0 at no proppant.
            const double y = lookUpCurve(curves[0].points, s);
            // With a lowest curve at 2 kg/m2 reading 10, a concentration of 1 gives 5. A lowest
            // curve at concentration 0 is used unscaled, which avoids dividing by 0.
            return curves[0].concentration != 0.0 ? y * c / curves[0].concentration : y;
        }
        const ConductivityCurve& lo = curves[i - 1];
        const ConductivityCurve& hi = curves[i];
        // Stress is resolved on both curves first, then concentration between the results:
        // readings of 10 at 2 kg/m2 and 30 at 4 kg/m2 give 20 at 3 kg/m2.
        const double d = lookUpCurve(lo.points, s);
        double g = lookUpCurve(hi.points, s);
        if (hi.concentration != lo.concentration)
            g = d + (c - lo.concentration) * (g - d) / (hi.concentration - lo.concentration);
        return g < 0.0 ? 0.0 : g;
    }
    // Reached when c exceeds every curve's concentration: the highest curve is used as it stands,
    // so extra proppant adds no conductivity.
    return lookUpCurve(curves.back().points, s);
}

} // namespace voduzavavedur
