#pragma once
// The refresh of a fluid joint's copy of its spring state, defined here so that the flow loops
// build it into their bodies instead of calling the library's exported function per joint.

#include "fluid/fjoint.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <bit>
#include <cstdint>

namespace voduzavavedur {

// Each copy is stored only where it differs: the spring states seldom change from one step to
// the next, and the joint's lines then stay clean.
inline bool FJoint::refreshSpringState() {
    const bool active = !spring->isInactive();
    if (activeCache != active) activeCache = active;
    ICluster* c = spring->connectivityPath();
    if (springPath != c) {
        springPath = c;
        springPathChanges_.fetch_add(1, std::memory_order_relaxed);
    }
    const double bulkFactor = spring->bulkFactor();
    if (std::bit_cast<std::uint64_t>(springBulkFactor) != std::bit_cast<std::uint64_t>(bulkFactor))
        springBulkFactor = bulkFactor;
    const int kind = c != nullptr ? static_cast<const Clust*>(c)->kind() : -1;
    const bool excluded = kind == Clust::OpenHole || kind == Clust::Tunnel;
    if (flowExcluded_ != excluded) flowExcluded_ = excluded;
    return active;
}

} // namespace voduzavavedur
