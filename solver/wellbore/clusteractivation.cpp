// Switching a perforation cluster on: the springs inside it that carry flow become its first
// path step, so that the connectivity passes spread the cluster through the cracks from there,
// and their fluid joints become the cluster's inner joints.

#include "wellbore/clust.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"

namespace voduzavavedur {

void Clust::setActive(bool active) {
    active_ = active;
    if (!active) return;
    Global* global = Global::instance;
    Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr) return;
    // Only the running model's own clusters reach its lattice's nodes.
    const auto& owned = lattice->ownedClusters();
    const auto index = static_cast<std::size_t>(latticeIndex_);
    if (latticeIndex_ < 0 || index >= owned.size() || owned[index].get() != this) return;
    activateCluster(*lattice, springsInside_, *this);
}

void activateCluster(Lattice& lattice, const QVector<ISpring*>& springs, Clust& cluster) {
    const LatticeInterface* facade = LatticeInterface::me_;
    const IMPIDomain* domain = facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr;
    const bool wholeSection = cluster.kind() == Clust::OpenHole || cluster.kind() == Clust::Tunnel;
    const NodeArray& nodes = lattice.getNodes();
    const auto id = static_cast<std::uint64_t>(cluster.id());
    for (ISpring* s : springs) {
        auto* spring = static_cast<SpringML*>(s);
        FJoint* joint = spring->fjoint();
        const bool open = joint != nullptr && !spring->hasFlag(springflags::kImpermeableJoint);
        if (!spring->broken() && !open && !wholeSection) continue;
        for (const std::int64_t end : {spring->end1(), spring->end2()}) {
            Node& node = *nodes[static_cast<NodeArray::Position>(end)];
            SpinLockGuard guard(node.lockWord());
            node.setConnectivityPath(&cluster, id);
            node.setPathIndex(1);
        }
        if (joint == nullptr) continue;
        joint->setCluster(&cluster);
        if (domain == nullptr || domain->isIn(joint, nullptr, nullptr) == 1) cluster.pathOneFJoints().insert(joint);
    }
}

} // namespace voduzavavedur
