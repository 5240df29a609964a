#pragma once
// The cluster area fold of a decomposed model: every process adds the area its own fluid joints
// connected to a cluster since the last fold; the fold sums those increments over all
// processes, so every process ends with the same cluster areas.

#include "pelmar005_64/accumulator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace voduzavavedur {
class Clust;
}

namespace didodave {

// Without a valid MPI domain (the facade's, or while a process sets up its own box the one
// hidden from it): false, nothing changes.  Otherwise, for every cluster in list
// order: the previous area becomes the area, the area grows by the sum of every process's
// increment and the increment returns to 0; true.  Collective: every process calls it with
// the same clusters in the same order (none: no reduction, still true).
bool exchangeClusterAreas(const std::vector<std::unique_ptr<voduzavavedur::Clust>>& clusters);

// The words the volume-change sums travel in, kept by the caller so that a step allocates
// nothing once they have grown to the cluster and process counts.
struct ClusterSumBuffers {
    std::vector<std::int64_t> local;
    std::vector<std::int64_t> all;
};

// Without a valid MPI domain: false, nothing changes.  Otherwise every process's sums (the
// clusters' volume changes, and after them the clusters' pending area increments; each keeps
// its own quantum) are added exactly, process by process, into every process's sums, so that
// the totals do not depend on how the springs were shared out; true.  Collective: every
// process calls it with as many sums, in the same order.
bool sumClusterVolumeChanges(std::vector<kavoro::Accumulator>& sums, ClusterSumBuffers& buffers);

// The area increment cluster's joints added on this process since the last fold, as the exact
// sum of their cross-sections (or the increment itself when it was set from outside since).
// The caller holds the cluster's lock.
kavoro::Accumulator pendingClusterArea(const voduzavavedur::Clust& cluster);

} // namespace didodave
