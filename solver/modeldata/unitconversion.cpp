#include "modeldata/unitconversion.h"

#include "modeldata/modeldata.h"

namespace voduzavavedur {

namespace {

void convert(double& value, const UnitFactor& factor, bool toField) { value = factor.convert(value, toField); }

void convertRock(RockProperty& rock, bool toField) {
    using namespace units;
    convert(rock.density, RockDensity, toField);
    for (double* pressure : {&rock.youngsModulus, &rock.youngsModulusStdDev, &rock.youngsModulusSpatialStdDev,
                             &rock.tensileStrength, &rock.tensileStrengthStdDev, &rock.tensileStrengthSpatialStdDev,
                             &rock.anisotropyYoungsModulus, &rock.anisotropyTensileStrength})
        convert(*pressure, Pressure, toField);
    for (double* stress : {&rock.ucs, &rock.ucsStdDev, &rock.ucsSpatialStdDev}) convert(*stress, PressureMPa, toField);
    // Of the principal permeabilities only the magnitude (x) has a unit; y and z are angles.
    for (double* permeability : {&rock.permeability, &rock.permeabilityK1.x(), &rock.permeabilityK2.x(),
                                 &rock.permeabilityK3.x()})
        convert(*permeability, Permeability, toField);
    convert(rock.thermalConductivity, ThermalConductivity, toField);
    convert(rock.specificHeat, SpecificHeat, toField);
    convert(rock.thermalExpansionCoefficient, ThermalExpansion, toField);
    for (double* toughness : {&rock.fractureToughness, &rock.fractureToughnessStdDev,
                              &rock.fractureToughnessSpatialStdDev})
        convert(*toughness, FractureToughness, toField);
    convert(rock.carterLeakOffCoefficient, Length, toField);
    convert(rock.carterSpurtLossCoefficient, Length, toField);
}

void convertFluid(FluidProperty& fluid, bool toField) {
    using namespace units;
    convert(fluid.density, FluidDensity, toField);
    convert(fluid.bulkModulus, Pressure, toField);
    convert(fluid.flowConsistencyIndex, FlowConsistency, toField);
    convert(fluid.flowConsistencyIndexStdDev, FlowConsistency, toField);
    for (double* viscosity : {&fluid.viscosity, &fluid.viscosityStdDev, &fluid.lowerBoundViscosity,
                              &fluid.upperBoundViscosity})
        convert(*viscosity, Viscosity, toField);
    // The non-Darcy inertial factor is a value per metre.
    convert(fluid.inertialFactor, InverseLength, toField);
    convert(fluid.carterLeakOffCoefficient, Length, toField);
    convert(fluid.carterSpurtLossCoefficient, Length, toField);
    convert(fluid.thermalConductivity, ThermalConductivity, toField);
    convert(fluid.specificHeat, SpecificHeat, toField);
    convert(fluid.thermalExpansionCoefficient, ThermalExpansion, toField);
}

void convertPumpingRow(InjectionRate& row, bool toField) {
    using namespace units;
    convert(row.startTime, Time, toField);
    convert(row.finishTime, Time, toField);
    convert(row.initialRate, FlowRate, toField);
    convert(row.finalRate, FlowRate, toField);
    convert(row.initialProppantConcentration, FluidDensity, toField);
    convert(row.finalProppantConcentration, FluidDensity, toField);
}

// A statistical set that holds single joints answers the aperture of its first joint.  The
// value is converted where it is held, and the set's own aperture becomes a copy of it, so
// that a later conversion back reads a converted value and not the original a second time.
void convertApertureInForce(JointSetStat& joint, bool toField) {
    if (joint.singleJoints.empty()) {
        joint.aperture.setValue(units::SmallLength.convert(joint.aperture.val(), toField));
        return;
    }
    convertApertureInForce(joint.singleJoints.front(), toField);
    joint.aperture = joint.singleJoints.front().getAperture();
}

void convertClusterDesign(ClusterDesign& design, bool toField) {
    using namespace units;
    convert(design.cluster.radius, Length, toField);
    convert(design.cluster.cylinderLength, Length, toField);
    convert(design.cluster.perforationDiameter, SmallLength, toField);
    convertApertureInForce(design.joint, toField);
    convert(design.joint.tensileStrength, PressureMPa, toField);
    convert(design.joint.cohesion, PressureMPa, toField);
}

void convertConductivityCurve(ConductivityCurve& curve, bool toField) {
    using namespace units;
    convert(curve.concentration, ArealConcentration, toField);
    for (QPair<double, double>& point : curve.points) {
        convert(point.first, PressureMPa, toField);
        convert(point.second, Conductivity, toField);
    }
}

} // namespace

// The field-units switch is neither read nor changed: the callers know which way the tables
// have to go (the reader after loading, the writer around saving, the set-up page on a switch).
void ModelData::convertTables(bool toFieldUnits) {
    for (auto& [name, rock] : rockProperties) convertRock(rock, toFieldUnits);
    for (auto& [name, fluid] : fluidProperties) convertFluid(fluid, toFieldUnits);
    for (auto& [name, schedule] : pumpingSchedules)
        for (InjectionRate& row : schedule.rows) convertPumpingRow(row, toFieldUnits);
    for (auto& [name, design] : clusterDesigns) convertClusterDesign(design, toFieldUnits);
    for (QVector<ConductivityCurve>& curves : conductivityCurves)
        for (ConductivityCurve& curve : curves) convertConductivityCurve(curve, toFieldUnits);
}

int compareStringNoCase(const char* a, const char* b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    for (;; ++p, ++q) {
        const int difference = lower(*p) - lower(*q);
        if (difference != 0) return difference;
        if (*p == 0) return 0;
    }
}

} // namespace voduzavavedur
