#pragma once
// The running model's lattice: it owns the nodes and springs with the containers through which
// the mechanical loops run in parallel, the acoustic-emission events of the run, the joint
// records of springs that cross joints, the records of recent breakage and the scratch state
// of the mechanical step.  The model driver creates one, lattice construction or a restore
// fills it, and the driver deletes it when the model is reset or replaced.  Outside the solver
// it is seen only as ILattice.
//
// Construction, destruction and the container set-up run on one thread; inside the parallel
// loops the spin-lock words below guard the members that chunk bodies change.

#include "driver/latticematerialparameters.h"
#include "lattice/ilattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/nodemotion.h"
#include "lattice-build/latticecellspace.h"
#include "lattice-build/nodebrick.h"
#include "ostrel005_64/farray.h"
#include "ostrel005_64/vect.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>

#include <mpi.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AE;
class AESlipJoint;
class AEBrokenSpring;

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class FJoint;
class Global;
class JointProp;
class ModelData;
class NodeBucket;
class BrokenSpringList;
struct SpringMechRecord;

// Process-wide counters that every new lattice starts again from 0.
namespace latticecounters {
// Ids of broken-spring events (fetch-and-add 1, first id 0).
std::atomic<std::int64_t>& brokenSpringEventIds();
// The counter of the cluster marking of lattice construction.
std::atomic<int>& clusterMarks();
} // namespace latticecounters

// A break position accepted by rank 0's breakage selection.
struct BreakPosition {
    double time = 0.0;        // s of simulation time
    kavoro::DVect position;   // m
};

// A recently broken spring: when it passed the latency test or was selected for breakage.
struct LatencyEntry {
    double time = 0.0;            // s of simulation time
    SpringML* spring = nullptr;   // borrowed: the spring list owns the springs
};

// An operation the model driver runs once the simulation time passes its due time, which it
// then advances by the interval.
struct PeriodicOperation {
    double interval = 0.0;  // s
    double due = 0.0;       // s of simulation time
};

// One cluster's volume change summed by one thread during a mechanical step.
struct ClusterAccumulator {
    ICluster* cluster = nullptr;  // borrowed: the lattice owns its clusters
    double volumeChange = 0.0;    // m3
};

class Lattice : public ILattice {
public:
    // The chunk size of the node and spring loops: small enough that the kernels of one chunk
    // stay in cache, large enough that chunk hand-out costs nothing.
    static constexpr std::uint64_t kLoopChunkSize = 200;
    // Node flag of an array node placed outside the model box (in the margin of the fill box).
    static constexpr std::uint64_t kOutsideModelBox = std::uint64_t(1) << 45;

    // An empty lattice that reports destruction progress to output (not owned, may be null).
    // Resets the process-wide event-id and cluster-mark counters; with an active MPI domain
    // both containers get the domain and the cluster-pair datatype is created.
    explicit Lattice(kavoro::IKernelOutput* output);
    // Deletes nodes, springs, joint records and events with progress reports, and frees the
    // MPI datatype when one was created.
    virtual ~Lattice();
    Lattice(const Lattice&) = delete;
    Lattice& operator=(const Lattice&) = delete;

    // ---- ILattice ----
    ISpring* getSpring(int index) const override;
    int getSpringCount() const override { return static_cast<int>(springs_.size()); }
    int getCounter() const override { return brokenSpringCount_.load(std::memory_order_relaxed); }
    const std::vector<ICluster*>& getClusters() const override { return clusters_; }
    int getNodeCount() const override { return static_cast<int>(nodes_.size()); }
    kavoro::DVect getNodePosition(int index, bool imperial) const override;
    bool isSpringInsideCluster(int node1, int node2) const override;
    bool isSpringCrossingCluster(int node1, int node2) const override;
    bool isSpringOnClusterBoundary(int node1, int node2) const override;
    INode* getNode(int index) const override;
    int getBrokenSpringEventCount() const override { return static_cast<int>(brokenSpringEvents_.size()); }
    const IAE* getBrokenSpringEvent(int index) const override;
    int getJointSlipEventCount() const override { return static_cast<int>(jointSlipEvents_.size()); }
    const IAE* getJointSlipEvent(int index) const override;
    void setForcesLocked(bool locked) override { forcesLocked_ = locked; }
    int getChangeCount() const override { return changeCount_; }
    void incrementChangeCount() override { ++changeCount_; }
    bool forcesNotStored() const override { return forcesLocked_; }
    kavoro::DVect nodePosition(std::int64_t index) const override;
    // The lattice holds no boreholes yet: throws kavoro::Exception naming the id.
    void applyBoreholeInitCondition(int boreholeId, const double& a, const double& b) override;
    // Mapping onto fluid joints needs the fluid network, which this lattice does not have:
    // both throw kavoro::Exception saying so.
    QString mapImportedApertures(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                 const double& creationTime) override;
    QString mapImportedProppantConcentrations(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                              const double& creationTime) override;
    // The lattice holds no boreholes yet, so there is no record to relink.
    void relinkBoreholeRecords() override {}
    ISpring* restoredSpring(std::uint64_t id) const override;

    // ---- Containers ----
    // The nodes by index; the lattice owns every node put in it.
    virtual NodeArray& getNodes() { return nodes_; }
    virtual const NodeArray& getNodes() const { return nodes_; }
    // The springs; the lattice owns every spring put in it.
    SpringList& getSprings() { return springs_; }
    const SpringList& getSprings() const { return springs_; }
    // The springs as built or restored; only the destruction progress reads it.
    int springCount() const { return springCount_; }
    void setSpringCount(int count) { springCount_ = count; }
    // Rebuilds the table behind restoredSpring from the ids of the springs in the list.
    void rebuildSpringIdTable();

    // ---- Events ----
    // The broken-spring and joint-slip events; the lattice owns every event put in them.
    QList<AE*>& brokenSpringEvents() { return brokenSpringEvents_; }
    QList<AE*>& jointSlipEvents() { return jointSlipEvents_; }
    // The active slip event of each slipping spring; entries borrow from jointSlipEvents.
    QHash<const ISpring*, AESlipJoint*>& slipEventsBySpring() { return slipEventsBySpring_; }
    // Guards event creation and slipEventsBySpring inside the parallel loops.
    int& eventLock() { return eventLock_; }
    // Deletes every event of both lists and empties them and the slip-event table.
    void clearEvents();

    // ---- Joint records ----
    // The records of the joints springs cross, by index; the lattice owns them.
    std::vector<JointProp*>& jointProps() { return jointProps_; }
    const std::vector<JointProp*>& jointProps() const { return jointProps_; }

    // ---- Node brick ----
    // The brick whose replicas made the node array, and its box (min x, y, z, max x, y, z).
    std::vector<PbrickRecord>& brickNodes() { return brickNodes_; }
    std::array<double, 6>& brickBox() { return brickBox_; }
    // The bucket grid of the nodes; exists from construction to destruction.
    NodeBucket& nodeBucket() { return *nodeBucket_; }
    // The springs filed by midpoint in the node bucket's grid; empty until the spring builders
    // build it.
    LatticeCellSpace& springCells() { return springCells_; }
    const LatticeCellSpace& springCells() const { return springCells_; }
    // Takes a copy of the brick's records and box as the brick the node array is tiled from.
    void setBrick(const Pbrick& brick);

    // ---- Node array ----
    // Replaces the nodes by whole replicas of the brick scaled by scale (model metres per
    // brick unit) tiling the model driver's fill box: every node the driver's exclusion test
    // lets in, with the test's flag bits (plus kOutsideModelBox off the model box)
    // and the given material index, files them in the node bucket and reports progress.
    // Throws kavoro::Exception "Cancel by user" when the facade reports a cancel; the nodes
    // made so far stay.  The distributed build is refused with kavoro::Exception while an
    // MPI domain is active.
    void makeLatticeArray(Global& global, int material, double scale);

    // ---- Springs ----
    // Joins every pair of nodes closer than global's resolution times its lattice constant 14
    // by a new spring (ids from 1, first end the lower index, none to an excavated node), with
    // model's spring model when the facade has one of that name, then files the springs in
    // the spring cell space.  The node bucket must hold every node.  Throws kavoro::Exception
    // "Cancel by user!", "Coincident nodes!" or "A model corruption has occurred!"; springs
    // made so far stay.  Refused with kavoro::Exception while an MPI domain is active.
    bool addLatticeSprings(Global& global, const ModelData& model);
    // Joins every two nodes whose Voronoi cells in global's lattice box share a face by a
    // spring (ids from 0) carrying the face's area and centroid, skipping pairs with a node
    // outside the model box; then deletes those nodes (renumbering the rest in order and the
    // springs' ends with them), refills a new node bucket over the model box and files the
    // springs in the spring cell space.  Throws kavoro::Exception "Cancel by user!" before any
    // node is deleted.  Refused with kavoro::Exception while an MPI domain is active.
    void addVoronoiSprings(Global& global, const ModelData& model);
    // The id the next new spring receives.
    int springCounter() const { return springCounter_; }

    // ---- Time step ----
    // The per-material parameters the time-step, flow and heat passes read by material index.
    LatticeMaterialParameters& materialParameters() { return materialParameters_; }
    const LatticeMaterialParameters& materialParameters() const { return materialParameters_; }
    // The critical mechanical time step (s) of the springs and nodes this process owns, or 0
    // when no node has stiffness: nodes and springs with a removed core take no part.  Each
    // node's stiffness sum is overwritten.  Reads global's lattice constants 5 and 13, its
    // resolution and the materials' moduli for springs with a face area.
    double computeCriticalTimestep(const Global& global);

    // ---- Step state ----
    // The two operations the driver runs periodically; saved with the lattice.
    std::array<PeriodicOperation, 2>& periodicOperations() { return periodicOperations_; }
    double timestep() const { return timestep_; }
    void setTimestep(double dt) { timestep_ = dt; }
    // Counts one broken spring; safe from several threads.
    void countBrokenSpring() { brokenSpringCount_.fetch_add(1, std::memory_order_relaxed); }
    bool rotationalDof() const { return rotationalDof_; }
    void setRotationalDof(bool on) { rotationalDof_ = on; }
    QList<BreakPosition>& breakPositions() { return breakPositions_; }
    // Recently broken springs, oldest first, guarded by latencyLock inside the loops.
    QList<LatencyEntry>& latencyList() { return latencyList_; }
    int& latencyLock() { return latencyLock_; }
    // Fluid joints inside clusters of a blocking kind (rebuilt every cycle).
    QSet<FJoint*>& blockedClusterJoints() { return blockedClusterJoints_; }
    // Per thread of the step, one accumulator per cluster in cluster order.
    std::vector<kavoro::FArray<ClusterAccumulator>>& clusterAccumulators() { return clusterAccumulators_; }
    bool eventsMerged() const { return eventsMerged_; }
    void setEventsMerged(bool merged) { eventsMerged_ = merged; }
    int maxSpringCandidates() const { return maxSpringCandidates_; }
    void setMaxSpringCandidates(int n) { maxSpringCandidates_ = n; }
    int maxLatencyListSize() const { return maxLatencyListSize_; }
    void setMaxLatencyListSize(int n) { maxLatencyListSize_ = n; }
    // Global id -> index in the model-state file, kept while a restore runs.
    QMap<std::int64_t, std::int64_t>& nodeFileOrder() { return nodeFileOrder_; }
    QMap<std::int64_t, std::int64_t>& springFileOrder() { return springFileOrder_; }
    // Two contiguous doubles (cluster, volume change) for the cluster exchange between
    // ranks; MPI_DATATYPE_NULL when the lattice was made without an active MPI domain.
    MPI_Datatype clusterPairType() const { return clusterPairType_; }
    // The exchange buffers of the cluster accumulators, one pair per cluster; empty until
    // the first exchange sizes them.
    std::vector<std::array<double, 2>>& clusterSendPairs() { return clusterSendPairs_; }
    std::vector<std::array<double, 2>>& clusterReceivePairs() { return clusterReceivePairs_; }

    // ---- Motion ----
    // Moves every node once under the forces summed on it (nodes with a removed core stay),
    // leaving the next step's applied loads and gravity in the accumulators; with source
    // nodes, stores half the summed vertical reaction of the fixed-z nodes as the source load.
    // Runs on the global thread pool; every node's material must have a parameter row.
    void motion(Global& global);
    // Zeroes every velocity component whose direction is not fixed, except on nodes with a
    // removed core, which keep theirs.
    void resetFreeVelocities();
    // The calibration source record, created zeroed on first use; the lattice owns it.
    SourcePlane& sourcePlane();
    // The record, or null while none was created.
    const SourcePlane* sourcePlaneIfAny() const { return source_.get(); }
    // The run switches of the motion step (position update, platen loads).
    MotionControls& motionControls() { return motionControls_; }

    // ---- Spring kernels ----
    // Fills the record's inputs for one visit of its spring: stiffness, strengths, geometry,
    // relative velocity (less the node rotation when rotational terms are on) and material
    // means from the end nodes, materials (by the nodes' material index, parallel to the
    // parameter rows) and constants (the 17 lattice constants) at the lattice resolution (m).
    // The caller sets threadIndex, the step flags, halfStiffnessFactor and areaScale first.
    // Draws the spring's variability multipliers still 0, keyed by spring id and the seed of
    // the shared generator so that no thread count changes them.  False (record undefined)
    // for an inactive spring, or one at a removed core that is not a core-boundary spring.
    bool setUpSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials, const double* constants,
                     double resolution);
    // Updates the forces of a spring of intact rock from the record; a spring found broken is
    // appended to broken (when given) and false returned, else true: apply the forces.  With
    // unitTimeStep the time step is taken as 1.
    bool updateIntactSpring(SpringMechRecord& record, BrokenSpringList* broken, bool unitTimeStep);
    // Stores the record's force in its spring and adds it and its moments to the end nodes
    // under their locks; does nothing for an inactive spring.
    void applySpringForces(SpringMechRecord& record);

    // ---- Force-displacement phase ----
    // The step flags of the last force-displacement step, copied into every spring record.
    struct StepFlags {
        bool fluidCoupled = false;
        bool simplifiedFluidLogic = false;
        bool thermalStrainOn = false;
    };
    // Updates every spring's force on the global thread pool, then breaks the springs found
    // over strength in order of falling effective normal force (ties by ascending id) subject
    // to the latency test, and applies every candidate's forces; with acoustic emission on,
    // each break joins a broken-spring event.  One process only, without fluid coupling:
    // either throws kavoro::Exception.
    void forceDisplacement(Global& global, bool fluidCoupled, bool simplifiedFluidLogic, bool thermalStrainOn);
    // The loop body of forceDisplacement over springs [first, end) with global's materials and
    // constants: candidates go to broken[threadIndex].  Throws kavoro::Exception for a
    // flat-joint or joint spring and for a core-boundary spring with a fluid joint.
    void updateSpringChunk(const Global& global, SpringList::Position first, SpringList::Position end,
                           int threadIndex, std::vector<BrokenSpringList>& broken);
    // True when no other recently broken spring lies within the exclusion radius of spring's
    // midpoint (or the latency rule is off); the spring is then recorded as recently broken.
    bool checkBreakageLatency(Global& global, SpringML& spring);
    // Breaks the record's spring and zeroes the record's forces, leaving the crack opened by
    // normal force / normal stiffness; false and no change when an end node keeps no more
    // intact springs than the loose node criterion.
    bool breakSpring(SpringMechRecord& record);
    // Puts the newly broken spring in a new broken-spring event that absorbs the active
    // events within 1.5 x resolution of its midpoint, and links the intact springs within the
    // event's radius to it; the lattice owns the event.  Call with eventLock held.
    AEBrokenSpring* addBrokenSpringEvent(SpringML& spring, const double& resolution);
    // Ages every open broken-spring event by one step and rerates its magnitude from its
    // energy; closed events keep their age and magnitude.
    void ageBrokenSpringEvents();
    // Lets each slip event, in list order, absorb the later single-slip events it overlaps in
    // time and touches (shared spring, or within distance; below 1e-12 their discs touch);
    // absorbed events are deleted and leave events.
    void combineEventList(QList<AE*>& events, const double& distance, bool showProgress);
    // End of cycle: rates the slip events by moment, drops those more than 3 magnitudes
    // below the reference (the largest once the configured number of top values is set
    // aside), merges the rest and unlinks them from their springs.  Skipped when cancelled.
    void combineMicroseismicEvents();
    const StepFlags& stepFlags() const { return stepFlags_; }

protected:
    // Deletes every node with progress reports and empties the node array.
    void deleteNodes();

private:
    // The node at index, null for an empty entry; index must be valid.
    const Node* nodeAt(std::int64_t index) const;
    std::uint64_t nodeFlags(int index) const;

    std::vector<PbrickRecord> brickNodes_;
    LatticeMaterialParameters materialParameters_;
    NodeArray nodes_;
    SpringList springs_;
    QList<BreakPosition> breakPositions_;
    double timestep_ = 0.0;                         // s
    std::array<PeriodicOperation, 2> periodicOperations_{};
    std::unique_ptr<NodeBucket> nodeBucket_;
    LatticeCellSpace springCells_;                  // refers to springs_, owns none
    std::array<double, 6> brickBox_{};              // m
    std::vector<JointProp*> jointProps_;            // owned
    kavoro::IKernelOutput* output_ = nullptr;       // not owned
    std::atomic<int> brokenSpringCount_{0};
    std::vector<ICluster*> clusters_;               // none can be added until clusters exist
    QHash<std::uint64_t, SpringML*> springsById_;   // borrowed from springs_
    bool rotationalDof_ = true;
    int springCount_ = 0;
    int springCounter_ = 0;                         // id of the next new spring
    QList<AE*> brokenSpringEvents_;                 // owned
    QList<AE*> jointSlipEvents_;                    // owned
    QHash<const ISpring*, AESlipJoint*> slipEventsBySpring_;
    int eventLock_ = 0;
    bool forcesLocked_ = false;
    QList<LatencyEntry> latencyList_;
    int latencyLock_ = 0;
    QSet<FJoint*> blockedClusterJoints_;            // borrowed from the fluid network
    std::vector<kavoro::FArray<ClusterAccumulator>> clusterAccumulators_;
    bool eventsMerged_ = false;
    int changeCount_ = 1;
    int maxSpringCandidates_ = 0;
    int maxLatencyListSize_ = 0;
    QMap<std::int64_t, std::int64_t> nodeFileOrder_;
    QMap<std::int64_t, std::int64_t> springFileOrder_;
    MPI_Datatype clusterPairType_ = MPI_DATATYPE_NULL;
    std::vector<std::array<double, 2>> clusterSendPairs_;
    std::vector<std::array<double, 2>> clusterReceivePairs_;
    std::unique_ptr<SourcePlane> source_;           // owned; null until first use
    MotionControls motionControls_;
    StepFlags stepFlags_;
};

} // namespace voduzavavedur
