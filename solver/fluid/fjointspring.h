#pragma once
// The refresh of a fluid joint's copy of its spring state, defined here so that the flow loops
// build it into their bodies instead of calling the library's exported function per joint.

#include "fluid/fjoint.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

namespace voduzavavedur {

inline bool FJoint::refreshSpringState() {
    activeCache = !spring->isInactive();
    ICluster* c = spring->connectivityPath();
    springPath = c;
    springBulkFactor = spring->bulkFactor();
    const int kind = c != nullptr ? static_cast<const Clust*>(c)->kind() : -1;
    flowExcluded_ = kind == Clust::OpenHole || kind == Clust::Tunnel;
    return activeCache;
}

} // namespace voduzavavedur
