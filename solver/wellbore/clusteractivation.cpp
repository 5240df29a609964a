// Switching a perforation cluster on: the springs inside it that carry flow become its first
// path step, so that the connectivity passes spread the cluster through the cracks from there,
// and their fluid joints become the cluster's inner joints.

#include "wellbore/clust.h"

#include "driver/global.h"
#include "lattice/lattice.h"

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
    lattice.connectClusterSprings(springs, cluster);
}

} // namespace voduzavavedur
