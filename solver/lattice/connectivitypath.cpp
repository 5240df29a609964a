// The connectivity paths of the perforation clusters and their connected areas.  A cluster's
// path starts at its inside springs that carry flow: their end nodes become the path's first
// step (index 1) and their fluid joints the cluster's.  The membership kernel then spreads the
// path over broken and permeable-joint springs, and every fluid joint that first joins a
// cluster adds its crack's cross-section to the cluster's pending area increment, which the
// fold (or, over several processes, the sum over the processes) moves into the area.

#include "lattice/lattice.h"

#include "driver/progressreporter.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "wellbore/clust.h"

namespace voduzavavedur {

int Lattice::connectClusterSprings(const QVector<ISpring*>& springs, Clust& cluster) {
    const LatticeInterface* facade = LatticeInterface::me_;
    const IMPIDomain* domain = facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr;
    if (domain != nullptr && !domain->isValid()) domain = nullptr;
    // Every inside spring of an open-hole section or a tunnel (whose core is taken out) is open
    // to the borehole.
    const bool wholeCluster = cluster.kind() == Clust::OpenHole || cluster.kind() == Clust::Tunnel;
    const auto id = static_cast<std::uint64_t>(cluster.id());
    const qsizetype nodeCount = nodes_.size();
    int visited = 0;
    for (ISpring* s : springs) {
        ++visited;
        auto* spring = static_cast<SpringML*>(s);
        FJoint* joint = spring->fjoint();
        // A spring that carries a fluid joint passes flow unless it is an impermeable joint.
        const bool permeable = joint != nullptr && !spring->hasFlag(springflags::kImpermeableJoint);
        if (!spring->broken() && !permeable && !wholeCluster) continue;
        for (const std::int64_t end : {spring->end1(), spring->end2()}) {
            if (end < 0 || end >= nodeCount) continue;
            Node* node = nodes_[static_cast<NodeArray::Position>(end)];
            if (node == nullptr) continue;
            SpinLockGuard guard(node->lockWord());
            node->setPathIndex(1);
            node->setConnectivityPath(&cluster, id);
        }
        if (joint == nullptr) continue;
        joint->setCluster(&cluster);
        // In a decomposed model each process lists only the joints it owns.
        if (domain == nullptr || domain->isIn(joint, nullptr, nullptr) == 1) cluster.pathOneFJoints().insert(joint);
    }
    return visited;
}

void Lattice::initializeConnectivityPath() {
    ProgressReporter stage(QStringLiteral("Initializing Connectivity Path."), 0.0, output_);
    for (const auto& cluster : ownedClusters_) connectClusterSprings(cluster->getSpringsInside(), *cluster);
    // The clusters' areas take in their first cracks at once, in one process as over several:
    // a model built in one process and handed out in its model-state file keeps them so.
    foldClusterAreas();
}

double Lattice::updateClusterConnectivity() {
    // One pass in spring order on the calling thread: a spring reads the path index its
    // neighbours got earlier in the same pass, so on the pool how far one pass reaches would
    // depend on which chunk ran first.  The pass runs only when a stage's state changes.
    if (linksAcrossProcesses()) {
        // Over several processes the pass carries the links across the box faces as one
        // process's pass would (replayAcrossProcesses).
        std::vector<VisitMembership>& notes = visitMembershipOrder_;
        notes.clear();
        for (SpringList::Position i = 0; i < springs_.size(); ++i) {
            SpringML* spring = springs_[i];
            if (spring->broken() || (spring->joint() != nullptr && !spring->hasFlag(springflags::kImpermeableJoint)))
                notes.push_back({i, spring, VisitNote::Links});
        }
        replayAcrossProcesses(notes);
    } else {
        updateClusterMembershipChunk(0, springs_.size());
    }
    return foldClusterAreas();
}

double Lattice::foldClusterAreas() {
    // Over several processes every process's increments go into every process's areas.
    if (exchangeClusters()) return 0.0;
    double last = 0.0;
    for (const auto& cluster : ownedClusters_) {
        cluster->oldArea = cluster->area;
        {
            SpinLockGuard guard(cluster->lockWord());
            cluster->area += cluster->areaIncrement;
            cluster->areaIncrement = 0.0;
        }
        last = cluster->area;
    }
    return last;
}

void Lattice::recordClusterAreaRates() {
    for (const auto& cluster : ownedClusters_) {
        cluster->recordGrowthRate(timestep_);
        cluster->updateAverageGrowthRate();
    }
}

} // namespace voduzavavedur
