/*
 * Turns one foot or inch value into metres by delegating to the shared unit definitions.
 */
#include "lattice/inputconversion.h"

#include "modeldata/unitconversion.h"

namespace voduzavavedur {

double feetToMeters(const double& value) { return units::Length.toSI(value); }

double inchesToMetres(const double& value) { return units::SmallLength.toSI(value); }

} // namespace voduzavavedur
