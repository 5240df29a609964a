/*
 * Finds the middle of a spring from its two end nodes, leaving the output untouched when either
 * node cannot be had.
 */
#include "sublatticeread.h"

#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "sublattice/izonesb.h"

#include <stdexcept>

namespace plotitems {

bool springMiddle(const voduzavavedur::IZoneSB& zone, const voduzavavedur::ISpring& spring, bool fieldUnits,
                  kavoro::DVect& out) {
    const std::int64_t a = spring.getNode1Index(), b = spring.getNode2Index();
    // Checked before the narrowing to unsigned, which would wrap: index 4294967296 would become 0
    // and silently pick node 0.
    if (a < 0 || b < 0 || a > 0xFFFFFFFFLL || b > 0xFFFFFFFFLL) return false;
    const voduzavavedur::INode* n1 = nullptr;
    const voduzavavedur::INode* n2 = nullptr;
    try {
        // The zone checks the index against the grid's node list.
        n1 = zone.getNode(unsigned(a));
        n2 = zone.getNode(unsigned(b));
    } catch (const std::out_of_range&) {
        return false;
    }
    if (n1 == nullptr || n2 == nullptr) return false;
    out = (n1->getPosition(fieldUnits) + n2->getPosition(fieldUnits)) / 2.0;
    return true;
}

} // namespace plotitems
