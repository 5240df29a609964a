#pragma once
// What the sub-lattice items share to read the springs of a zone of the sub-lattice grid.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {
class ISpring;
class IZoneSB;
} // namespace voduzavavedur

namespace plotitems {

// The middle of the spring's two end nodes as the zone returns them (in feet with fieldUnits);
// false when the zone has no node at one of the spring's node indices.
bool springMiddle(const voduzavavedur::IZoneSB& zone, const voduzavavedur::ISpring& spring, bool fieldUnits,
                  kavoro::DVect& out);

} // namespace plotitems
