/*
 * Turns the rocks of a model description into the material records the lattice works with. For
 * each rock, one function converts the plain values and derives elastic constants and ratios, and
 * the table builder then adds the permeability tensor, which needs the lattice's coupling
 * constant. Materials named by the model or by a seam are gathered first, because only those can
 * trigger anisotropy messages; the others are still converted and stored. Messages never change a
 * record, so the table is the same with or without an output.
 */
#include "driver/materialtable.h"

#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/axes.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <set>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Poisson's ratio is kept below 0.5, where the bulk modulus would be infinite.
constexpr double kMaxPoissonsRatio = 0.499;
// Lattice permeabilities whose smallest-to-largest ratio is at or below this are reported.
constexpr double kPermeabilityRatioLimit = 0.1;

// Converters from the description's units to SI, by quantity.
struct ToSI {
    // When false, the converters below return their argument unchanged, except the UCS one, which
    // reads its value through a unit in either case.
    bool fieldUnits;
    double pressure(double v) const { return fieldUnits ? units::Pressure.toSI(v) : v; }
    // The UCS is entered in MPa in metric descriptions and in psi in oil-field ones.
    double ucs(double v) const { return units::PressureMPa.read(v, fieldUnits); }
    double density(double v) const { return fieldUnits ? units::RockDensity.toSI(v) : v; }
    double permeability(double v) const { return fieldUnits ? units::Permeability.toSI(v) : v; }
    double specificHeat(double v) const { return fieldUnits ? units::SpecificHeat.toSI(v) : v; }
    double conductivity(double v) const { return fieldUnits ? units::ThermalConductivity.toSI(v) : v; }
    double expansion(double v) const { return fieldUnits ? units::ThermalExpansion.toSI(v) : v; }
    double toughness(double v) const { return fieldUnits ? units::FractureToughness.toSI(v) : v; }
    double length(double v) const { return fieldUnits ? units::Length.toSI(v) : v; }
};

// numerator / denominator, or fallback when the denominator is 0 (a rock without that value).
double ratio(double numerator, double denominator, double fallback) {
    return denominator != 0.0 ? numerator / denominator : fallback;
}

// Unit axis of a principal permeability from its dip angle and dip direction (degrees).
DVect permeabilityAxis(double dipAngle, double dipDirection) {
    const double p = dipAngle * units::kRadiansPerDegree;
    const double t = dipDirection * units::kRadiansPerDegree;
    // The direction is measured from +y towards +x, and a positive dip points downwards: dip 0
    // with direction 90 gives (1, 0, 0), and dip 90 gives (0, 0, -1).
    return {std::cos(p) * std::sin(t), std::cos(p) * std::cos(t), -std::sin(p)};
}

// The bounds are exclusive, so a ratio equal to one of them is reported. They are shown with one
// decimal, so the text may differ slightly from the limits that were tested.
void reportRatio(kavoro::IKernelOutput* output, const char* what, const std::string& name, double value,
                 const AnisotropyBounds& bounds) {
    if (!output || (value > bounds.lower && value < bounds.upper)) return;
    output->information(QString("High degree of %1 anisotropy in material '%2' \nPlease limit the ratio between %3 and %4")
                            .arg(QString::fromLatin1(what), QString::fromStdString(name),
                                 QString::number(bounds.lower, 'f', 1), QString::number(bounds.upper, 'f', 1)));
}

// Leaves permeabilityTensor at its default; buildMaterialTable fills it afterwards. Fields that
// are not assigned here keep the defaults of MaterialRecord.
MaterialRecord makeRecord(const RockProperty& rock, const std::string& key, const ToSI& si, bool useVoronoi) {
    MaterialRecord r;
    r.name = key;
    r.anisotropic = rock.anisotropyActive;
    const double E = si.pressure(rock.youngsModulus);
    // With Voronoi connectivity the lattice carries no Poisson effect of its own.
    double nu = rock.poissonsRatio > 0.0 ? std::min(rock.poissonsRatio, kMaxPoissonsRatio) : 0.0;
    if (useVoronoi) nu = 0.0;
    r.density = si.density(rock.density);
    // With nu = 0.25 the bulk modulus is E / 1.5 and the shear modulus E / 2.5; with nu = 0, as
    // under Voronoi connectivity, they are E / 3 and E / 2.
    r.youngsModulus = E / (3.0 * (1.0 - 2.0 * nu));
    r.shearModulus = E / (2.0 * (1.0 + nu));
    r.value4 = 25.0;
    r.ucs = si.ucs(rock.ucs);
    r.tensileStrength = si.pressure(rock.tensileStrength);
    r.damping = rock.damping;
    r.permeability = si.permeability(rock.permeability);
    r.porosity = rock.porosity;
    r.specificHeat = si.specificHeat(rock.specificHeat);
    r.thermalConductivity = si.conductivity(rock.thermalConductivity);
    r.thermalExpansion = si.expansion(rock.thermalExpansionCoefficient);
    r.fractureToughness = si.toughness(rock.fractureToughness);
    // The fallback is the record's default of 1, meaning no contrast, and applies only when E is
    // 0. An anisotropy modulus of 0 with a nonzero E gives a ratio of 0.
    r.stiffnessAnisotropyRatio = ratio(si.pressure(rock.anisotropyYoungsModulus), E, r.stiffnessAnisotropyRatio);
    // Divides by the converted strength, so r.tensileStrength must be set before this; the
    // variabilities below rely on their converted means in the same way.
    r.strengthAnisotropyRatio =
        ratio(si.pressure(rock.anisotropyTensileStrength), r.tensileStrength, r.strengthAnisotropyRatio);
    const double d = rock.anisotropyDipAngle * units::kRadiansPerDegree;
    const double a = rock.anisotropyDipDirection * units::kRadiansPerDegree;
    // Normal of the dipping plane, not its dip line: dip 0 gives (0, 0, 1), and dip 90 with
    // direction 90 gives (1, 0, 0).
    r.anisotropyNormal = DVect(std::sin(d) * std::sin(a), std::sin(d) * std::cos(a), std::cos(d));
    r.youngsModulusVariability = ratio(si.pressure(rock.youngsModulusSpatialStdDev), E, 0.0);
    r.tensileStrengthVariability =
        ratio(si.pressure(rock.tensileStrengthSpatialStdDev), r.tensileStrength, 0.0);
    r.ucsVariability = ratio(si.ucs(rock.ucsSpatialStdDev), r.ucs, 0.0);
    r.fractureToughnessVariability =
        ratio(si.toughness(rock.fractureToughnessSpatialStdDev), r.fractureToughness, 0.0);
    r.variabilityDistribution = rock.spatialVariabilityDistribution.toStdString();
    r.biotsCoefficient = rock.biotsCoefficient;
    // Only the length part of the leak-off unit is converted; its square root of time stays in
    // seconds.
    r.carterLeakOff = si.length(rock.carterLeakOffCoefficient);
    r.carterSpurtLoss = si.length(rock.carterSpurtLossCoefficient);
    return r;
}

} // namespace

// For F = 0.2 the bounds are 1.25 * 0.4 / 0.8 = 0.625 and 0.6 / 0.2 / 1.25 = 2.4. Both are finite
// and positive only for F between 0 and 0.5, ends excluded.
AnisotropyBounds anisotropyBounds(double F) { return {1.25 * 2.0 * F / (1.0 - F), (1.0 - 2.0 * F) / F / 1.25}; }

void buildMaterialTable(std::vector<MaterialRecord>& table, const ModelData& model, double boundConstant,
                        double coupling, kavoro::IKernelOutput* output) {
    // A set, so seams sharing a material add it once. A name without a matching rock has no effect
    // here.
    std::set<std::string> inUse{model.material};
    for (const Seam* seam : model.seams) inUse.insert(seam->getMaterial());

    const ToSI si{model.useFieldUnits};
    const AnisotropyBounds bounds = anisotropyBounds(boundConstant);
    const double c = coupling;
    // Old records go first, so references and pointers into the table from an earlier build are no
    // longer valid.
    table.clear();
    table.reserve(model.rockProperties.size());
    for (const auto& [key, rock] : model.rockProperties) {
        MaterialRecord r = makeRecord(rock, key, si, model.useVoronoi);
        const bool used = inUse.count(key) != 0;
        if (r.anisotropic) {
            if (used) {
                reportRatio(output, "stiffness", key, r.stiffnessAnisotropyRatio, bounds);
                reportRatio(output, "strength", key, r.strengthAnisotropyRatio, bounds);
            }
            const double k1 = si.permeability(rock.permeabilityK1.x());
            const double k2 = si.permeability(rock.permeabilityK2.x());
            const double k3 = si.permeability(rock.permeabilityK3.x());
            // Principal values of the lattice tensor, taken apart from the requested principal
            // permeabilities through the coupling constant c of the lattice's directions.
            const double K1 = (k1 * (1.0 - c) - (k2 + k3) * c) / (1.0 - 3.0 * c);
            const double K2 = (k2 * (1.0 - c) - (k1 + k3) * c) / (1.0 - 3.0 * c);
            const double K3 = (k3 * (1.0 - c) - (k1 + k2) * c) / (1.0 - 3.0 * c);
            const double smallest = std::min({K1, K2, K3});
            const double largest = std::max({K1, K2, K3});
            // Tests the lattice values, not the requested ones. For k = (10, 1, 1) and c = 0.1 the
            // smallest is (0.9 - 1.1) / 0.7 = -0.29, and the negative ratio is reported too. If
            // all three are 0 the ratio is not a number and nothing is reported.
            if (used && output && smallest / largest <= kPermeabilityRatioLimit)
                output->information(QString("High degree of permeability anisotropy in material '%1' \nPlease reduce the anisotropy")
                                        .arg(QString::fromStdString(key)));
            // DVect holds (magnitude, dip direction, dip angle).
            const auto axis = [](const DVect& k) { return permeabilityAxis(k.z(), k.y()); };
            // The axes must keep the order of K1, K2 and K3, since each value is paired with its
            // direction by position.
            const kavoro::Axes3D axes(axis(rock.permeabilityK1), axis(rock.permeabilityK2), axis(rock.permeabilityK3));
            r.permeabilityTensor = kavoro::SymTensor::fromPrincipal(DVect(K1, K2, K3), axes);
        } else {
            // No coupling correction is needed: with three equal permeabilities the formula above
            // returns the same value.
            r.permeabilityTensor = kavoro::SymTensor(r.permeability, r.permeability, r.permeability);
        }
        table.push_back(std::move(r));
    }
}

} // namespace voduzavavedur
