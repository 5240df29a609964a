#pragma once
// Small steps that the joint-spring and flat-joint kernels share for a crack that carries a
// fluid joint: the aperture update with its floors and cap, the joint's volume, and the
// cluster's share of the volume change.  Plain inline arithmetic: the kernels call them for
// every such spring of every step.

#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "wellbore/clust.h"

#include <algorithm>
#include <numbers>

namespace voduzavavedur::crackfluid {

// Smallest aperture a fluid joint keeps, and the one it keeps while it takes fluid from outside
// (so that its pipes never close on the injection point), in m.
inline constexpr double kMinimumAperture = 1e-6;
inline constexpr double kInjectionAperture = 1e-4;

// The aperture after opening by increment (m): at least kMinimumAperture, at most limit, and at
// least kInjectionAperture with keepOpen.
inline double movedAperture(double aperture, double increment, double limit, bool keepOpen) {
    double w = std::max(aperture + increment, kMinimumAperture);
    w = std::min(w, limit);
    if (keepOpen) w = std::max(w, kInjectionAperture);
    return w;
}

// Keeps the joint's volume as its previous one and sets the volume of a penny of its aperture
// and its mean half pipe length; returns the change (m3).
inline double refreshVolume(FJoint& joint, double fluidJointFactor) {
    const double halfLength = joint.averageLength.toDouble();
    joint.previousVolume = joint.volume;
    joint.volume = std::numbers::pi * fluidJointFactor * halfLength * halfLength * joint.aperture;
    return joint.volume - joint.previousVolume;
}

// Adds change to this thread's entry of the joint's cluster when the joint belongs to a cluster
// and is fed through an upstream joint.  Rows or clusters the step did not size are skipped.
// Over several processes every process that holds the joint's spring moves the joint alike;
// the one that owns the spring's first end node adds the change, and the processes' sums are
// added up.
inline void addClusterVolumeChange(Lattice& lattice, int threadIndex, const FJoint& joint, double change) {
    if (joint.cluster == nullptr || joint.upstream == nullptr) return;
    if (joint.spring->end1() >= lattice.jointKernelSettings().tallyNodeEnd) return;
    auto& rows = lattice.clusterAccumulators();
    if (threadIndex < 0 || static_cast<std::size_t>(threadIndex) >= rows.size()) return;
    auto& row = rows[static_cast<std::size_t>(threadIndex)];
    const int index = static_cast<const Clust*>(joint.cluster)->latticeIndex();
    if (index < 0 || index >= static_cast<int>(row.size())) return;
    row[static_cast<std::size_t>(index)].volumeChange.accumulate(change);
}

} // namespace voduzavavedur::crackfluid
