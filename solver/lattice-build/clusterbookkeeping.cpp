// Per-cluster totals kept consistent between the fluid network, the simplified cluster logic
// and the histories, and the borehole numbers of the model description.

#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"

namespace voduzavavedur {

// Only the two proppant totals and the volume are overwritten; oldVolume, volumeIncrement and area
// keep their values and have to be set separately. The result is the number of clusters written, 0
// for a lattice without any.
int Lattice::resetClusterVolumes(double value) {
    for (const auto& cluster : ownedClusters_) {
        cluster->proppantVolume = value;
        cluster->proppantAmount = value;
        cluster->volume = value;
    }
    return static_cast<int>(ownedClusters_.size());
}

int Lattice::setClusterVolumeIncrements(double value) {
    for (const auto& cluster : ownedClusters_) cluster->volumeIncrement = value;
    return static_cast<int>(ownedClusters_.size());
}

int Lattice::setClusterAreas(double value) {
    for (const auto& cluster : ownedClusters_) cluster->area = value;
    return static_cast<int>(ownedClusters_.size());
}

void Lattice::advanceClusterAreas() {
    // oldVolume takes the volume as it stands before foldClusterAreas runs, so the two steps must
    // stay in this order.
    for (const auto& cluster : ownedClusters_) cluster->oldVolume = cluster->volume;
    foldClusterAreas();
}

void Lattice::storeBoreholeNumbers() {
    if (model_ == nullptr) return;
    for (const Borehole* borehole : boreholes_) {
        const std::int32_t index = borehole->modelIndex;
        // The index was noted when the borehole was built; one outside the model's present list is
        // skipped, as writing through it would leave the vector's bounds.
        if (index >= 0 && index < static_cast<std::int32_t>(model_->boreholes.size()))
            model_->boreholes[static_cast<std::size_t>(index)].id = static_cast<int>(borehole->id);
    }
}

void Lattice::relinkBoreholeRecords() { storeBoreholeNumbers(); }

} // namespace voduzavavedur
