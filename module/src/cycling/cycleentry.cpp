/*
 * Supplies the defaults of a cycle entry, whose timestep is left unbounded.
 */
#include "cycling/cycleentry.h"

#include <limits>

namespace kavoro3d {

CycleEntry::~CycleEntry() = default;

kavoro::Vector2<double> CycleEntry::computeTimestepLimits() {
    return {0.0, std::numeric_limits<double>::max()};
}

} // namespace kavoro3d
