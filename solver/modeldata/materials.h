#pragma once
// Rock and fluid material records of the model description, held by value in its tables and
// keyed by name.  A record made by the default constructor carries the defaults that the
// data-file reader relies on for items missing from a file.  Values are in the description's
// unit system: metric as commented, or oil-field units (bracketed) after the tables have been
// converted.

#include "ostrel005_64/vect.h"

#include <QString>

#include <string>

namespace voduzavavedur {

struct RockProperty {
    std::string name;                              // equal to the key in the rock table
    double density = 0.0;                          // kg/m3 [lb/ft3]
    double youngsModulus = 0.0;                    // Pa [psi]
    double youngsModulusStdDev = 0.0;              // Pa [psi]
    double poissonsRatio = 0.0;
    double ucs = 0.0;                              // uniaxial compressive strength, MPa [psi]
    double ucsStdDev = 0.0;                        // MPa [psi]
    double tensileStrength = 0.0;                  // Pa [psi]
    double tensileStrengthStdDev = 0.0;            // Pa [psi]
    double damping = 0.1;                          // fraction
    double frictionAngle = 25.0;                   // degrees
    double permeability = 0.0;                     // m2 [millidarcy]
    double porosity = 0.0;                         // percent
    double thermalConductivity = 3.0;              // W/(m C) [BTU/(hr ft F)]
    double specificHeat = 800.0;                   // J/(kg C) [BTU/(lbm F)]
    double thermalExpansionCoefficient = 1e-6;     // 1/C
    double fractureToughness = 1000000.0;          // Pa m^0.5 [psi in^0.5]
    double fractureToughnessStdDev = 0.0;          // Pa m^0.5 [psi in^0.5]
    bool anisotropyActive = false;                 // "active anisotropy"
    double anisotropyDipAngle = 0.0;               // plane of anisotropy, degrees
    double anisotropyDipDirection = 0.0;           // degrees
    double anisotropyYoungsModulus = 0.0;          // perpendicular to the plane, Pa [psi]
    double anisotropyTensileStrength = 0.0;        // perpendicular to the plane, Pa [psi]
    kavoro::DVect permeabilityK1{0.0, 90.0, 0.0};  // magnitude m2 [mD], dip direction, dip angle
    kavoro::DVect permeabilityK2{0.0, 0.0, 0.0};
    kavoro::DVect permeabilityK3{0.0, 0.0, 90.0};
    double flatJointFrictionAngle = 26.565;        // degrees
    double biotsCoefficient = 1.0;
    double youngsModulusSpatialStdDev = 0.0;       // Pa [psi]
    double fractureToughnessSpatialStdDev = 0.0;   // Pa m^0.5 [psi in^0.5]
    double ucsSpatialStdDev = 0.0;                 // MPa [psi]
    double tensileStrengthSpatialStdDev = 0.0;     // Pa [psi]
    QString spatialVariabilityDistribution = QStringLiteral("gauss");
    double carterLeakOffCoefficient = 0.0;         // m/s^0.5 [ft/s^0.5]
    double carterSpurtLossCoefficient = 0.0;       // m [ft]
};

struct FluidProperty {
    std::string name;                              // equal to the key in the fluid table
    double density = 0.0;                          // kg/m3 [lb/gal]
    double bulkModulus = 0.0;                      // Pa [psi]
    double conductivityFactor = 83.333;            // not in the data file
    double thermalConductivity = 0.0;              // W/(m C) [BTU/(hr ft F)]
    double specificHeat = 0.0;                     // J/(kg C) [BTU/(lbm F)]
    double thermalExpansionCoefficient = 0.0;      // 1/C
    double flowConsistencyIndex = 0.0;             // power-law fluid, Pa s^n [lbf s^n/ft2]
    double flowBehaviorIndex = 1.0;                // power-law exponent n
    double flowConsistencyIndexStdDev = 0.0;       // Pa s^n [lbf s^n/ft2]
    double flowBehaviorIndexStdDev = 1.0;
    double lowerBoundViscosity = 0.001;            // Pa s [cP]
    double upperBoundViscosity = 0.001;            // Pa s [cP]
    double viscosity = 0.001;                      // Pa s [cP]
    double viscosityStdDev = 0.001;                // Pa s [cP]
    double inertialFactor = 0.0;                   // 1/m
    bool newtonian = true;
    double carterLeakOffCoefficient = 0.0;         // m/s^0.5 [ft/s^0.5]
    double carterSpurtLossCoefficient = 0.0;       // m [ft]
};

} // namespace voduzavavedur
