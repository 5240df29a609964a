#pragma once
// Conversions that lattice construction applies element by element to arrays of oil-field
// input values; they are passed around as function pointers, hence the reference argument.

namespace voduzavavedur {

// value ft -> m, as units::Length reads it.
double feetToMeters(const double& value);
// value in -> m, as units::SmallLength reads it.
double inchesToMetres(const double& value);

} // namespace voduzavavedur
