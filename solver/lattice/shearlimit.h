#pragma once
// The test of a shear force against its limit without the square root where the answer is
// beyond doubt: a force whose squared size lies clearly below the squared limit is below the
// limit whatever the rounding of its size, so only forces near or past the limit take the root.

#include "ostrel005_64/vect.h"

#include <cmath>

namespace voduzavavedur::shearlimit {

// The share of the squared limit below which the squared size is clearly below; limits too
// small or too large for their square to keep its relative precision always take the root.
inline constexpr double kClearlyBelowShare = 1.0 - 1e-9;
inline constexpr double kSquarableMin = 1e-100;
inline constexpr double kSquarableMax = 1e100;

// True when a force of squared size shear2 is below limit, whatever the rounding of its size
// std::sqrt(shear2); false says nothing.
[[gnu::always_inline]] inline bool clearlyBelow(double shear2, double limit) {
    return limit > kSquarableMin && limit < kSquarableMax && shear2 < limit * limit * kClearlyBelowShare;
}

// shear.mag() > limit, the root taken only where the squares leave the answer open.
[[gnu::always_inline]] inline bool exceeds(const kavoro::DVect& shear, double limit) {
    const double shear2 = shear.mag2();
    return !clearlyBelow(shear2, limit) && std::sqrt(shear2) > limit;
}

} // namespace voduzavavedur::shearlimit
