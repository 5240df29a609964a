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

#include <atomic>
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
// neighbours updated and others not, as the threads happen to run.  So the walk only marks the
// joints that search, by list position, and keeps what the searches read of every joint as it
// was before the walk updated it; runUpstreamSearches then gives each search what it would have
// seen in one walk over the whole list on one thread: the neighbours before it in the list as
// the walk (and their own searches) left them, those after it as they were.
struct UpstreamSearches {
    // One per list position: the pressure before the walk, or null when no cluster's search may
    // link a joint (upstreamSearchMayLink of every cluster of the lattice false).
    double* pressureBefore = nullptr;
    // One per list position: activeCache before the walk (0 or 1), or null while the network
    // holds its spring states, which the walk then leaves as they are.
    std::uint8_t* activeBefore = nullptr;
    // One per list position, 0 before the walk: the walk sets kUpstreamSearch at the joints that
    // search, the searches after it the other bits, and every mark is 0 again once they are done.
    std::uint8_t* marks = nullptr;
    // Set by the walk when it marks a joint: a walk that marked none needs no look at the marks.
    std::atomic<bool> anyMarked{false};
    // The list positions of the joints that search, in list order; borrowed.
    std::vector<qsizetype>* positions = nullptr;
    // Scratch of runUpstreamSearches, one per searching joint; borrowed.
    std::vector<FJoint*>* found = nullptr;
    std::vector<std::uint8_t>* again = nullptr;
};
// The bits of UpstreamSearches::marks.
inline constexpr std::uint8_t kUpstreamSearch = 1;
inline constexpr std::uint8_t kUpstreamFound = 2;
inline constexpr std::uint8_t kUpstreamSearchAgain = 4;
// Lists the positions of the joints that search in searches.positions, in list order (the walk
// over joints[0, count) done); false when none searches.
bool listUpstreamSearches(const UpstreamSearches& searches, qsizetype count);
// Runs the listed searches over the list joints[0, count) as described at UpstreamSearches,
// links each joint to what its search finds, empties the list and clears the marks.  Every
// joint's listPosition must name its place in the list; a neighbour whose does not is taken to
// lie outside the list, which the walk does not change.  The searches share the global pool.
void runUpstreamSearches(FJoint* const* joints, qsizetype count, const FlowContext& c,
                         const UpstreamSearches& searches);

} // namespace clusterkernels

} // namespace voduzavavedur
