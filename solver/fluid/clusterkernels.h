#pragma once
// The per-chunk bodies of the cluster passes of the fluid network: network totals, the
// per-cluster volume sums, the stage proppant increments, the pressures a cluster imposes on
// its joints and the propagation of a cluster's pressure from its path out along upstream
// joints.  Like the flow kernels each walks one chunk of the joint list and reads the rest
// from a FlowContext; per-cluster sums go to rows owned by the calling thread, so no body
// takes a lock.
//
// Path membership is read from FJoint::pathCluster, which FluidJoint::refreshPathClusters
// copies from the clusters' path sets before the pass.

#include "fluid/flowkernels.h"

#include <cstdint>
#include <vector>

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

// What one joint of the cluster does in a propagation pass.  The pass is split in two so that
// its outcome does not depend on the thread count or on the order the chunks run in: the
// parallel half reads only the state the joints had when the pass began and writes one move
// per outer joint; applyPropagation then writes the moves back in the order of the joint ids.
struct PropagationMove {
    enum Kind : std::uint8_t {
        Clear,  // no upstream joint: link cleared, pressure 0
        Wait,   // the upstream joint has no pressure yet
        Set     // pressure := pressure below
    };
    std::int64_t id = 0;  // the joint's id, the order of the write-back
    FJoint* joint = nullptr;
    FJoint* upstream = nullptr;  // the joint's upstream joint after the pass (Wait and Set)
    FJoint* demoted = nullptr;   // a neighbour that stops being the fines front (the search)
    double pressure = 0.0;       // Pa (Set)
    Kind kind = Clear;
    bool front = false;  // the search made the joint the fines front
};

// What one propagation pass shares between its chunks.
struct PropagationRecord {
    Clust* cluster = nullptr;
    double q = 0.0;  // m3/s through the path
    // One per thread: path joints' volume, in fixed point so that the total does not depend on
    // how the joints were split among the threads.
    kavoro::Accumulator* threadVolumes = nullptr;
    // One per thread: the moves of the outer joints that thread looked at.
    std::vector<PropagationMove>* threadMoves = nullptr;
};
// Reads the pressures, upstream links and fines fronts as they were when the pass began and
// writes nothing to any joint: the moves go to record.threadMoves[threadIndex].
void propagateClusterPressure(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                              const PropagationRecord& record, int threadIndex);
// Writes moves back in the order of the joints' ids (sorts moves), plugging fines front
// joints while the cluster has fines left; returns the number of waiting joints.
std::int64_t applyPropagation(std::vector<PropagationMove>& moves, Clust& cluster);

// The upstream search of FJoint::findUpstreamFJoint over the node array of c.
FJoint* findUpstream(const FJoint& joint, const Clust& cluster, bool& front, const FlowContext& c);
// False when cluster's pressure falls short of its drop by more than the least driving
// pressure: the upstream search of a joint on its path then finds none and reads nothing of the
// joint's neighbours.
bool upstreamSearchMayLink(const Clust& cluster);

// The upstream searches of one pressure walk (flowkernels::updateJointPressures).  A joint on
// a cluster's path without an upstream joint searches its neighbours' activity, pressures and
// upstream links, which the same walk changes: in parallel chunks the search would see some
// neighbours updated and others not, as the threads happen to run.  So the walk only lists the
// joints that search, by list position, and keeps what the searches read of every joint as it
// was before the walk updated it; runUpstreamSearches then runs the searches in list order, each
// seeing the neighbours before it in the list as the walk left them and those after it as they
// were: what one walk over the whole list on one thread sees.
struct UpstreamSearches {
    // One per list position: the pressure before the walk, or null when no cluster's search may
    // link a joint (upstreamSearchMayLink of every cluster of the lattice false).
    double* pressureBefore = nullptr;
    // One per list position: activeCache before the walk (0 or 1), or null while the network
    // holds its spring states, which the walk then leaves as they are.
    std::uint8_t* activeBefore = nullptr;
    // One per thread of the walk (threadCount of them): the list positions of the joints that
    // search, each chunk's in list order.
    std::vector<qsizetype>* threadSearchers = nullptr;
    int threadCount = 0;
};
// Runs the searches the walk listed in searches.threadSearchers over the list joints[0, count)
// as described at UpstreamSearches, links each joint to what its search finds and empties the
// lists.  A neighbour whose listPosition does not name its place in the list has the positions
// of the whole list refreshed once; one still not found lies outside the list, which the walk
// does not change.
void runUpstreamSearches(FJoint* const* joints, qsizetype count, const FlowContext& c,
                         const UpstreamSearches& searches);

} // namespace clusterkernels

} // namespace voduzavavedur
