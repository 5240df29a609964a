#include "lattice/inputconversion.h"

#include "modeldata/unitconversion.h"

namespace voduzavavedur {

double feetToMeters(const double& value) { return value * units::kMetresPerFoot; }

double inchesToMetres(const double& value) { return value * units::kMetresPerInch; }

} // namespace voduzavavedur
