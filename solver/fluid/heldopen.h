#pragma once
// The least apertures that the flow passes hold a fluid joint open at, with the fluid that the
// wider joint needs owed rather than made from nothing.

#include "fluid/fjoint.h"

#include <numbers>

namespace voduzavavedur {

// The joint's volume over its aperture (m2): a disc of its mean pipe half length, times the
// fluid-joint volume factor.  The volume the flow passes take its fluid in (saturation x
// this x aperture) follows the disc as it is now, not as the last volume pass saw it.
inline double volumePerAperture(const FJoint& joint, double volumeFactor) {
    const double r = joint.averageLength.toDouble();
    return std::numbers::pi * volumeFactor * r * r;
}

// Sets the joint's aperture to at least floor (m).  volumePerAperture (m2) is the joint's
// volume over its aperture: the volume the wider joint gains is added to what it owes
// (FJoint::owedVolume, which the inflow pays back before it widens or pressurises the joint),
// since its fluid has to come from the inflow.  A joint held open at a floor, like a crack
// joint made full, holds its volume less what it owes.
inline void holdOpen(FJoint& joint, double floor, double volumePerAperture) {
    if (joint.aperture >= floor) return;
    if (volumePerAperture > 0.0 && joint.aperture >= 0.0)
        joint.owedVolume += joint.saturation * (floor - joint.aperture) * volumePerAperture;
    joint.aperture = floor;
}

} // namespace voduzavavedur
