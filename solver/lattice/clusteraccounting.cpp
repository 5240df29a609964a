// What the force-displacement step keeps for the perforation clusters and the acoustic
// emission besides the spring forces: each thread sums the volume its cluster joints gained
// into a row of its own, the rows are added exactly into the clusters once the loop is over
// together with the area the clusters' new joints brought, and broken-spring events that a
// later break swallowed leave the event list.

#include "facade/aevents.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "mpi/clusterareas.h"
#include "wellbore/clust.h"

#include <algorithm>
#include <set>
#include <vector>

namespace voduzavavedur {

namespace {

// The largest volume change (m3) one cluster can gain in one step: it sets the accumulators'
// quantum (about 1e-32 m3), far below any joint's volume change.
constexpr double kVolumeChangeLimit = 1e6;

} // namespace

void Lattice::resetClusterAccumulators(int threadCount) {
    const auto threads = static_cast<std::size_t>(std::max(threadCount, 0));
    const std::size_t clusters = clusters_.size();
    bool sized = clusterAccumulators_.size() == threads;
    for (std::size_t t = 0; sized && t < threads; ++t) sized = clusterAccumulators_[t].size() == clusters;
    if (!sized) {
        clusterAccumulators_.clear();
        clusterAccumulators_.resize(threads);
        for (auto& row : clusterAccumulators_) {
            row.resize(clusters);
            for (std::size_t j = 0; j < clusters; ++j) row[j].cluster = clusters_[j];
        }
    }
    for (auto& row : clusterAccumulators_)
        for (ClusterAccumulator& entry : row) entry.volumeChange.seed(kVolumeChangeLimit);
}

void Lattice::reduceClusterAccumulators(bool volumeChanges) {
    if (ownedClusters_.empty()) return;
    const std::size_t count = ownedClusters_.size();
    // Scratch of the thread that steps the model, sized at the first step and whenever the
    // cluster count grows: a step allocates nothing here.  The clusters' volume changes come
    // first, then their pending area increments.
    thread_local std::vector<kavoro::Accumulator> sums;
    thread_local didodave::ClusterSumBuffers buffers;
    sums.resize(2 * count);
    for (std::size_t j = 0; j < count; ++j) sums[j].seed(kVolumeChangeLimit);
    // Exact sums: the order of the rows, and which thread took which spring, do not matter.
    if (volumeChanges)
        for (const auto& row : clusterAccumulators_)
            for (std::size_t j = 0; j < count && j < row.size(); ++j) sums[j].accumulate(row[j].volumeChange);
    for (std::size_t j = 0; j < count; ++j) {
        Clust& cluster = *ownedClusters_[j];
        SpinLockGuard guard(cluster.lockWord());
        sums[count + j] = didodave::pendingClusterArea(cluster);
        cluster.areaIncrement = 0.0;
    }
    // Over several processes every process adds every process's sums.
    didodave::sumClusterVolumeChanges(sums, buffers);
    for (std::size_t j = 0; j < count; ++j) {
        Clust& cluster = *ownedClusters_[j];
        cluster.volumeChange += sums[j].toDouble();
        SpinLockGuard guard(cluster.lockWord());
        cluster.area += sums[count + j].toDouble();
    }
}

int Lattice::removeMergedEvents() {
    std::set<const AEBrokenSpring*> removed;
    brokenSpringEvents_.removeIf([&removed](AE* item) {
        // Only broken-spring events are ever filed in this list.
        auto* event = static_cast<AEBrokenSpring*>(item);
        if (event->absorbed() < 1) return false;
        removed.insert(event);
        return true;
    });
    if (removed.empty()) return 0;
    springs_.runParallel([this, &removed](SpringList::Position first, SpringList::Position end) {
        unlinkRemovedEvents(first, end, removed);
    });
    for (const AEBrokenSpring* event : removed) delete event;
    return static_cast<int>(removed.size());
}

void Lattice::unlinkRemovedEvents(SpringList::Position first, SpringList::Position end,
                                  const std::set<const AEBrokenSpring*>& removed) {
    for (SpringList::Position i = first; i < end; ++i) {
        SpringML* spring = springs_[i];
        const AEBrokenSpring* link = spring->event();
        if (link != nullptr && removed.count(link) != 0) spring->setEvent(nullptr);
    }
}

} // namespace voduzavavedur
