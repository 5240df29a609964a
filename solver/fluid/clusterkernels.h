#pragma once
// The per-chunk bodies of the cluster passes of the fluid network: network totals, the
// per-cluster volume sums, the stage proppant increments, the pressures a cluster imposes on
// its joints and the propagation of a cluster's pressure from its path out along upstream
// joints.  Like the flow kernels each walks one chunk of the joint list and reads the rest
// from a FlowContext; per-cluster sums go to rows owned by the calling thread, so no body
// takes a lock except for the cluster's fines volume.
//
// Path membership is read from FJoint::pathCluster, which FluidJoint::refreshPathClusters
// copies from the clusters' path sets before the pass.

#include "fluid/flowkernels.h"

#include <atomic>
#include <cstdint>

namespace voduzavavedur {

namespace clusterkernels {

// Adds to t over the own joints: x the volume of joints with more than one pipe and a
// pressure strictly between 0 and 20 MPa; the net inflow of held-pressure joints to z when
// positive, else to y.
void sumJointTotals(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c, JointTotalSums& t);
// Pending proppant change of own active joints := their active cluster's stage increment
// when the aperture is at least threshold, else 0.
void setClusterProppantIncrements(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                                  double apertureThreshold);
// Path joints of an active cluster take its pressure; other joints of it take the ramped
// negative pressure drop unless the cluster is fully plugged.
void setClusterJointPressures(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c);

// What one propagation pass shares between its chunks.
struct PropagationRecord {
    Clust* cluster = nullptr;
    double q = 0.0;                            // m3/s through the path
    std::atomic<std::int64_t>* waiting = nullptr;  // joints whose upstream has no pressure yet
    // One per thread: path joints' volume, in fixed point so that the total does not depend on
    // how the joints were split among the threads.
    kavoro::Accumulator* threadVolumes = nullptr;
};
void propagateClusterPressure(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                              const PropagationRecord& record, int threadIndex);

// The upstream search of FJoint::findUpstreamFJoint over the node array of c.
FJoint* findUpstream(const FJoint& joint, const Clust& cluster, bool& front, const FlowContext& c);

} // namespace clusterkernels

} // namespace voduzavavedur
