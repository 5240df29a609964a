#pragma once
// Conversions that lattice construction applies element by element to arrays of oil-field
// input values; they are passed around as function pointers, hence the reference argument.

namespace voduzavavedur {

// value ft -> m (x 0.3048).
double feetToMeters(const double& value);
// value in -> m (x 0.0254).
double inchesToMetres(const double& value);

} // namespace voduzavavedur
