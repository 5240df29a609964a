#pragma once
// Constants that several plot items share.

#include <cstdint>
#include <limits>

namespace plotitems {

// The bound of a numeric property that has none.
inline constexpr double kHuge = std::numeric_limits<double>::max();

// The node flag bits of seam and excavated nodes, as the solver facade gives them.
inline constexpr std::uint64_t kSeamFlag = 0x20000000;
inline constexpr std::uint64_t kExcavationFlag = 0x40000000;

} // namespace plotitems
