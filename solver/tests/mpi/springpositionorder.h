#pragma once
// The order in which a decomposed save writes a zone's sub-lattice springs: by the position id
// of their midpoints, numbered 0, 1, 2 ... within the zone.  Tests put a one-process grid in
// this order, so that its file is the file a decomposed save of the same state must write.

#include "lattice/node.h"
#include "mpi/mpidomainsimple.h"
#include "sublattice/gridsb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mpitest {

inline kavoro::DVect middleOf(const voduzavavedur::GridSB& grid, const voduzavavedur::SpringSB& s) {
    return (grid.nodeAt(s.end1()).position() + grid.nodeAt(s.end2()).position()) * 0.5;
}

inline void numberInPositionOrder(voduzavavedur::GridSB& grid, const didodave::MPIDomainSimple& keys) {
    using voduzavavedur::ISpring;
    using voduzavavedur::SpringSB;
    std::uint64_t total = 0;
    for (voduzavavedur::ZoneSB* zone : grid.zones()) {
        std::vector<ISpring*>& springs = zone->getSprings();
        std::sort(springs.begin(), springs.end(), [&](const ISpring* a, const ISpring* b) {
            return keys.generateGlobalIDBasedOnPos(middleOf(grid, *static_cast<const SpringSB*>(a))) <
                   keys.generateGlobalIDBasedOnPos(middleOf(grid, *static_cast<const SpringSB*>(b)));
        });
        for (std::size_t j = 0; j < springs.size(); ++j)
            static_cast<SpringSB*>(springs[j])->setId64(static_cast<std::int64_t>(j));
        total += springs.size();
    }
    grid.setNextSpringId(total + 1);
}

} // namespace mpitest
