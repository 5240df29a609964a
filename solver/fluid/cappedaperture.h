#pragma once
// The aperture cap of the flow settings, shared by the elements' capped-aperture getters and
// the pipe loops, which take the settings once per loop instead of calling a getter of the
// library for every pipe.

#include "fluid/flowsettings.h"
#include "wellbore/clust.h"

#include <algorithm>

namespace voduzavavedur {

// The aperture (m) limited by the cap of settings s: none without settings or while apertures
// may not change; cluster is the cluster (a Clust) that the cluster cap looks at.
inline double cappedAperture(double aperture, const ICluster* cluster, const FlowSettings* s) {
    if (s == nullptr || !s->allowApertureChange) return aperture;
    if (s->apertureCapMode == FlowSettings::FixedCap) {
        if (s->fixedApertureCap > 0.0) return std::min(aperture, s->fixedApertureCap);
    } else if (s->apertureCapMode == FlowSettings::ClusterCap) {
        if (cluster != nullptr && s->relativeCapFactor > 0.0)
            return std::min(aperture, s->relativeCapFactor * static_cast<const Clust*>(cluster)->averageAperture);
    }
    return aperture;
}

} // namespace voduzavavedur
