#pragma once
// Tolerance tests of geometric code: differences of the size of rounding errors.

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kavoro {

// The rounding tolerance of a quantity of the given magnitude: factor machine epsilons of it.
inline double dtol(double magnitude, double factor = 1.0) {
    return factor * DBL_EPSILON * std::fabs(magnitude);
}
// The tolerance of a pair, from the larger of the two magnitudes.
inline double dtol(double a, double b, double factor) {
    return dtol(std::max(std::fabs(a), std::fabs(b)), factor);
}
// True when a and b differ by no more than the tolerance of magnitude with factor.
inline bool checktol(double a, double b, double magnitude, double factor) {
    return std::fabs(a - b) <= dtol(magnitude, factor);
}

} // namespace kavoro
