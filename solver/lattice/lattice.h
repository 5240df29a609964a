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

#include "driver/izone.h"
#include "driver/latticematerialparameters.h"
#include "lattice/exacttotal.h"
#include "lattice/ilattice.h"
#include "lattice/jointkernelsettings.h"
#include "lattice/latticecontainers.h"
#include "lattice/nodemotion.h"
#include "lattice-build/latticecellspace.h"
#include "lattice-build/nodebrick.h"
#include "ostrel005_64/cube.h"
#include "ostrel005_64/farray.h"
#include "ostrel005_64/vect.h"
#include "pelmar005_64/accumulator.h"
#include "mpi/idomainintercomm.h"
#include "wellbore/clust.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QVector>

#include <mpi.h>

#include <array>
#include <atomic>
#include <limits>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AE;
class AESlipJoint;
class AEBrokenSpring;

namespace kavoro {
class IKernelOutput;
}

namespace didodave {
class MPIDomainSimple;
struct ShrinkMargins;
}

namespace voduzavavedur {

namespace latticeconstants {
// Neighbour distance per resolution.
inline constexpr int kNeighbourConstant = 14;
// Intact springs below which a node counts as loose, where the model sets no criterion.
inline constexpr int kDefaultLooseNodeCriterion = 4;
// Two nodes nearer than this (m) are one point: the build refuses them.
inline constexpr double kCoincidentDistance = 1e-10;
} // namespace latticeconstants

class Archive;
class Borehole;
class FJoint;
class FluidJoint;
class Global;
class JointProp;
class JointSetStat;
class ModelData;
class Seam;
class SpringData;
class SpringForceGather;
struct SpringLoopMotion;
struct HeldRecordSums;
class IntactSpringArrays;
class FlatJoint;
class FlatJointArrays;
class JointSpringArrays;
struct JointSpringRow;
struct FlatJointRow;
struct FlatJointSpan;
struct RegionFill;
struct ResolutionSpecification;
struct LatticeBlockHooks;
struct SummedTallies;
struct MatrixPressureSettings;
class NodeBucket;
class PerfTunnelGeo;
struct LinerRecord;
struct Segment;
class BrokenSpringList;
class FluidBHContainer;
class HistContainer;
class IFJoint;
class IMPIDomain;
struct SpringMechRecord;
struct JointSpan;
struct JointLaneChunk;
struct JointStiffnessMemo;
struct FlatJointAssignment;
struct FlatJointRing;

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

// One cluster's volume change summed by one thread during a mechanical step, in fixed point
// so that the step's total does not depend on which thread took which springs.
struct ClusterAccumulator {
    ICluster* cluster = nullptr;         // borrowed: the lattice owns its clusters
    kavoro::Accumulator volumeChange;    // m3
};

class Lattice : public ILattice, public ILatticeZoneQuantities {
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
    // The borehole numbered boreholeId takes the injection rate a (m3/s) and the pressure b
    // (Pa); its head in the running model's wellbore flow takes the rate (none for a scheduled
    // head).  An unknown id changes nothing.
    void applyBoreholeInitCondition(int boreholeId, const double& a, const double& b) override;
    // Imported fluid elements mapped onto the springs nearest to their points
    // (importedfluid.cpp).  The apertures open those springs as microcracks with fluid joints
    // and preload them; the proppant goes into the fluid joints found.  A counter of 0 or more
    // becomes the lattice's crack counter and is stamped on the springs, a break time of 0 or
    // more too.  Both return their report, or "Spring cell space is empty" and change nothing
    // while the spring cell space has no cells.
    QString mapImportedApertures(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                 const double& creationTime) override;
    QString mapImportedProppantConcentrations(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                              const double& creationTime) override;
    // Writes each lattice borehole's number into its record of the lattice's model
    // description (storeBoreholeNumbers); nothing while the lattice has no description.
    void relinkBoreholeRecords() override;
    ISpring* restoredSpring(std::uint64_t id) const override;
    // ---- Queries of the plot items, exports and zone statistics (operations/latticequeries.cpp,
    // operations/jintegral.cpp) ----
    double getSpringResolution(const ISpring& spring) const override;
    // Builds the spring's neighbourhood on the first call at it (see JIntegralNeighbourhood);
    // a spring that is not a lattice spring answers 0.
    double computeJIntegral(const double& normalForce, const ISpring& spring, const double& radius) override;
    // Creates the calibration platen when there is none yet.
    void resetCalibrationVelocity(IGlobal* global, const kavoro::DVect& velocity) override;
    // The name from the running model's material table, the values from the lattice's
    // material parameter row (LatticeMaterialParameters::kRowSize doubles).
    const char* getNodeMaterialName(int nodeIndex) const override;
    const double* getNodeMaterialProperties(int nodeIndex) const override;
    // The 64-bit flag word of node index (a valid index of a node that exists).
    virtual const std::uint64_t* getNodeFlagWord(int index) const;
    // pi R^2 times the spring's capped aperture, R its resolution; 0 without fluid joint.
    double getCrackVolume(const ISpring& spring) const override;
    // The crack volume times the fluid joint's reference value.
    double getScaledCrackVolume(const ISpring& spring) const override;
    // 1 for a spring with a fluid joint, else 0.
    double getFluidSaturation(const ISpring& spring) const override;
    // Minus the symmetric product of the branch vector (end 1 minus end 2, along the joint
    // normal for a joint spring) and the force (its change since storeForce when incremental),
    // weighted by half for each counted end; an end with a fixed-velocity flag or a removed
    // core takes no share unless the model runs in calibration mode.  The weight sum
    // grows by 1.88 R^3 times the sum of each counted end's half over its spring count (an end
    // that counted no springs adds nothing).
    void addSpringStressShare(const ISpring& spring, int ends, double* stress, double& weightSum,
                              bool incremental) const override;
    bool inCalibrationMode() const override;
    // Drops the J-integral neighbourhood of every spring; a pass that deletes springs calls it,
    // since a neighbourhood may list the deleted ones.
    void dropJIntegralNeighbourhoods();
    // The spring of the id table behind restoredSpring, or null.
    SpringML* springById(std::uint64_t id) const { return springsById_.value(id, nullptr); }
    // The borehole and cluster sections of the lattice block (latticeblock.cpp), part of
    // archive; a restore replaces both lists and needs the spring id table filled.
    void archiveBoreholesAndClusters(Archive& ar);
    // Gives each cluster record of model that a lattice cluster was built from (by its borehole,
    // segment and cluster indices) that cluster's id, as marking the clusters does; a restore
    // calls it.
    void updateModelClusterIds(ModelData& model) const;
    // Clust::resolveFJointIds for every cluster, once the fluid network and the wellbore
    // block are restored (clusterarchive.cpp).
    void resolveClusterFJointIds(const QHash<std::int64_t, FJoint*>& fjointsById);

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

    // Creates the record of one joint (or, with an active sub-lattice, fills the sub-lattice's
    // record of the same joint) from the given values and the stiffness and dilation values
    // of set (GPa/m and mm, or psi/ft with imperial); the lattice owns a record it creates.
    JointProp* createJointProp(const kavoro::DVect& normal, double frictionAngle, double cohesion,
                               double tensileStrength, int jointNumber, const JointSetStat& set,
                               const std::string& jointSetName, std::uint32_t jointId, bool imperial);
    // Gives joint those values, as createJointProp gives them to a record it creates; its
    // position in a list stays.
    static void fillJointProp(JointProp& joint, const kavoro::DVect& normal, double frictionAngle, double cohesion,
                              double tensileStrength, int jointNumber, const JointSetStat& set,
                              const std::string& jointSetName, std::uint32_t jointId, bool imperial);

    // ---- Model-state file ----
    // Saves or restores the whole lattice block of the model-state file for model and
    // global; hooks supply the blocks of other subsystems.  A failed restore throws
    // kavoro::Exception and leaves the lattice emptied of what it had read.
    // The lattice keeps model as its description.
    void archive(ModelData& model, Archive& ar, Global& global, const LatticeBlockHooks& hooks);
    // The node section: returns the number of nodes written or read.
    int archiveNodes(Archive& ar);
    // The joint-property section: returns the number of records written or read.
    int archiveJointProps(Archive& ar);
    // The spring section after nodeCount nodes: returns the number of springs written or
    // kept; global receives the largest spring length on restore.
    int archiveSprings(int nodeCount, Archive& ar, Global& global);
    // The spring-model section: the state of every spring model the model description names
    // (saved) or of every model the file names (restored; a model that is not loaded throws
    // kavoro::Exception).
    void archiveSpringModels(const ModelData& model, Archive& ar);
    // Sizes the node bucket for model and global: over global's lattice box with
    // latticeBox set, else over its model box.
    void setUpNodeBucket(const ModelData& model, const Global& global, bool latticeBox);
    // The borehole records; the lattice owns them.
    std::vector<Borehole*>& boreholes() { return boreholes_; }
    const std::vector<Borehole*>& boreholes() const { return boreholes_; }
    // Per-layer stimulated areas, four kinds (saved with the lattice).
    std::array<QVector<double>, 4>& stimulatedAreas() { return stimulatedAreas_; }
    // Microcrack area histories by cluster (saved with the lattice): per layer bin, A the area
    // of broken springs and B that of joint springs (tallyCrackArea).
    QMap<ICluster*, QVector<double>>& microcrackAreaHistoryA() { return microcrackAreaHistoryA_; }
    QMap<ICluster*, QVector<double>>& microcrackAreaHistoryB() { return microcrackAreaHistoryB_; }
    // The two vectors kept with the lattice block.
    std::array<kavoro::DVect, 2>& savedVectors() { return savedVectors_; }
    // The number of node-brick records, as built or restored.
    int brickNodeCount() const { return brickNodes_.empty() ? restoredBrickNodeCount_ : static_cast<int>(brickNodes_.size()); }
    bool forcesLocked() const { return forcesLocked_; }
    void setChangeCount(int count) { changeCount_ = count; }
    void setBrokenSpringCount(int count) { brokenSpringCount_.store(count, std::memory_order_relaxed); }

    // ---- Node brick ----
    // The brick whose replicas made the node array, and its box (min x, y, z, max x, y, z).
    std::vector<PbrickRecord>& brickNodes() { return brickNodes_; }
    std::array<double, 6>& brickBox() { return brickBox_; }
    // The bucket grid of the nodes; exists from construction to destruction.
    NodeBucket& nodeBucket() { return *nodeBucket_; }
    const NodeBucket& nodeBucket() const { return *nodeBucket_; }
    // The springs filed by midpoint in the node bucket's grid; empty until the spring builders
    // build it.  A lattice lets the filed springs go when it begins to step (releaseSpringCells)
    // and files them again here, on the first search after that, on any thread.
    LatticeCellSpace& springCells() {
        fillSpringCells();
        return springCells_;
    }
    const LatticeCellSpace& springCells() const {
        fillSpringCells();
        return springCells_;
    }
    // Lets the filed springs go, keeping the grid (LatticeCellSpace::release).
    void releaseSpringCells();
    // Takes a copy of the brick's records and box as the brick the node array is tiled from.
    void setBrick(const Pbrick& brick);

    // ---- Node array ----
    // Replaces the nodes by whole replicas of the brick scaled by scale (model metres per
    // brick unit) tiling the model driver's fill box: every node the driver's exclusion test
    // lets in, with the test's flag bits (plus kOutsideModelBox off the model box)
    // and the given material index, files them in the node bucket and reports progress.
    // Throws kavoro::Exception "Cancel by user" when the facade reports a cancel; the nodes
    // made so far stay.  While an MPI domain is active each process makes only the nodes
    // within distributedBuildMargin of its box, in the order of the whole model, tells the
    // domain each node's place in the whole model as its global id and the whole model's node
    // count; a cancel or failure on one process then throws on every process.  Collective.
    void makeLatticeArray(Global& global, int material, double scale);
    // How far beyond its box a process builds the lattice of a decomposed model (m): far enough
    // that every node and spring within the model's ghost margin is made as in the whole model.
    // Depends on the node bucket's cells and on Voronoi connectivity.
    double distributedBuildMargin(const Global& global) const;
    // How far the nodes whose Voronoi cells a decomposed build computes lie inside its built
    // margin: the cells of those nodes see every node that shapes them.
    static double distributedVoronoiReach(const Global& global);
    // The box of domain's process enlarged by margin, open to the far side wherever it lies on
    // a face of the model box, since the lattice reaches beyond the model box.
    static kavoro::Cube<double> distributedBuildBox(const IMPIDomain& domain, double margin);
    // The process that counts what lies at p for the whole model: the owner of p moved onto the
    // model box.
    static int distributedCountingRank(const IMPIDomain& domain, const kavoro::DVect& p);

    // ---- Springs ----
    // Joins every pair of nodes closer than global's resolution times its lattice constant 14
    // by a new spring (ids from 1, first end the lower index, none to an excavated node), with
    // model's spring model when the facade has one of that name, then files the springs in
    // the spring cell space.  The node bucket must hold every node.  Throws kavoro::Exception
    // "Cancel by user!", "Coincident nodes!" or "A model corruption has occurred!"; springs
    // made so far stay.  While an MPI domain is active a node makes its springs only when all
    // its neighbours were made here (makeLatticeArray), and every spring takes the id the whole
    // model gives it, which the domain also keeps as its global id, with the whole model's
    // spring count; a failure on one process then throws its message on every process.
    // Collective under a domain.
    bool addLatticeSprings(Global& global, const ModelData& model);
    // Joins every two nodes whose Voronoi cells in global's lattice box share a face by a
    // spring (ids from 0) carrying the face's area and centroid, skipping pairs with a node
    // outside the model box; then deletes those nodes (renumbering the rest in order and the
    // springs' ends with them), refills a new node bucket over the model box and files the
    // springs in the spring cell space.  Throws kavoro::Exception "Cancel by user!" before any
    // node is deleted.  While a rectangular MPI domain is active each process tessellates the
    // nodes it made with the whole model's container blocks and joins the nodes whose cells it
    // can compute as the whole model does (within distributedVoronoiReach inside its built
    // margin); springs and nodes keep the whole model's ids and counts, also after the outside
    // nodes are deleted.  Nodes without a global id are refused then with kavoro::Exception
    // on every process.  Collective under a domain.
    void addVoronoiSprings(Global& global, const ModelData& model);
    // The id the next new spring receives.
    int springCounter() const { return springCounter_; }
    // Gives the springs a decomposed build made here from place firstNew of the list on
    // (madeFrom: per node, how many it made, in node order; -1 for a node that made none for
    // want of neighbours) the ids of the whole model, from every node's count on the one
    // process that counts it, summed over the processes.  A localFailure, or one on another
    // process, throws on every process first.  Collective.
    void numberDistributedSprings(IMPIDomain& domain, SpringList::Position firstNew,
                                  const std::vector<std::int32_t>& madeFrom, const QString& localFailure,
                                  std::uint64_t firstId = 1);
    // Files the springs in the spring cell space with margin, cancellable; under domain a
    // cancel on one process throws its message on every process.  Collective under a domain.
    void buildSpringCells(IMPIDomain* domain, double margin);
    // Per node of the whole model (by global id), the value perNode gives it on the one process
    // that counts it (distributedCountingRank), summed over the processes; what names the
    // count in failures.  Collective.
    std::vector<std::uint16_t> wholeModelCounts(IMPIDomain& domain, const std::vector<std::int32_t>& perNode,
                                                const QString& what) const;

    // ---- Seams, finer regions, calibration and loose nodes (lattice-build/) ----
    // Fills every seam that has its own resolution with brick replicas at that resolution
    // (nodes appended and filed in the node bucket, layer index = seam index); true when at
    // least one seam was filled.  Throws kavoro::Exception "Unreasonable seam resolution" for
    // a resolution above 5 or below 1/20 node spacings, "Cancel by user" on a cancel.
    bool createSeamNodes(Global& global, const ModelData& model);
    // Fills every domain finer than the model, from the last to the first, with replicas at
    // its resolution (layer index 1000000 + domain index, material as given) and then drops
    // the domain's exclusion regions; true when a domain with a supported shape was filled.
    bool createVarResNodes(Global& global, const ModelData& model, int material,
                           const std::vector<ResolutionSpecification>& domains);
    // The three shapes of a region fill; each returns the number of nodes it made.
    int createRectVarResNodes(Global& global, const std::vector<kavoro::DVect>& corners, const RegionFill& fill);
    int createInfiniteVarResNodes(Global& global, const kavoro::DVect& centre, const kavoro::DVect& normal,
                                  double halfThickness, const RegionFill& fill);
    int createCylVarResNodes(Global& global, const kavoro::DVect& start, const kavoro::DVect& end, double radius,
                             const kavoro::DVect& reference, double sectorAngle, const RegionFill& fill);
    // Joins seam nodes (addSeamSprings), domain nodes (addVarResSprings) or both
    // (addRegionSprings: the one to call after the distance springs, it picks by what the
    // lattice holds) to every node closer than the distance their resolutions give, each pair
    // once; ids continue from springCounter.  True when a spring was added.  Throws kavoro::Exception "No springs created!", "Coincident nodes!", the
    // routine's buffer-overflow text or "Cancel by user"; springs made so far stay.
    bool addSeamSprings(Global& global, const ModelData& model);
    bool addVarResSprings(Global& global, const ModelData& model, const std::vector<ResolutionSpecification>& domains);
    bool addRegionSprings(Global& global, const ModelData& model, const std::vector<ResolutionSpecification>& domains);
    // Gives every spring without joint or flat joint whose two end nodes lie in the same seam
    // the spring model that seam names, with fresh model data, on the calling thread: the
    // models' plug-ins make and take back the data (createSpringData, releaseSpringData), and
    // nothing asks them to allow calls from several threads at once.  A seam naming no model
    // leaves its springs as they are; a spring that already runs the named model keeps it and
    // its data; a name no loaded model carries clears the spring's model.  Throws
    // kavoro::Exception for a node whose seam index is beyond model's seams.
    void assignSpringModels(const ModelData& model);
    // What a sub-lattice zone's switch-on gives the seam pass: the zone's box, and the places in
    // the node array of the zone's nodes, the only nodes the pass marks then.
    struct SeamZoneExtent {
        kavoro::DCube box;
        const QVector<int>* nodeIndices = nullptr;
    };
    // Marks the nodes inside every seam of model (seam flag, Carter bit, seam material, layer
    // index) and applies the stress of stressed seams (none in a calibration run) to the
    // springs of latticeSprings or, when that is null, of subLatticeSprings, whose ends are
    // places in nodes.  modelBox is the model driver's box; extent is null for the lattice
    // build and the zone for a sub-lattice switch-on, where a seam of DXF triangles marks no
    // node and refers its stress to the middle of the zone's box, a seam that holds no node of
    // the zone loads no spring, and the seams' top elevations stay as the lattice build left
    // them.  Throws kavoro::Exception "Unknown seam property name" for a seam material with no
    // material record.
    static void assignSeamProperties(const Global& global, ModelData& model, SpringList* latticeSprings,
                                     const std::vector<SpringData*>* subLatticeSprings, NodeArray& nodes,
                                     const kavoro::DCube& modelBox, const SeamZoneExtent* extent);
    // Marks the nodes of seam index by its type (see assignSeamProperties) and returns its
    // centre (m) through centre; returns the seam's "stress active" (false for an
    // excavation).  Without extent the seam's top elevation rises to its highest marked node.
    static bool markSeamNodes(const Global& global, ModelData& model, int index, kavoro::DVect& centre,
                              NodeArray& nodes, const kavoro::DCube& modelBox, const SeamZoneExtent* extent);
    // The index of the first material record named name; throws kavoro::Exception "Unknown
    // seam property name" when there is none.
    static int seamPropertyIndex(const Global& global, const std::string& name);
    // Turns the roller faces of a calibration run into a press: confining-force marks and
    // forces on the lateral faces, top face freed and made the platen (or the bending test).
    void setUpCalibrationMode(Global& global, const ModelData& model);
    // Replaces record by a platen moving along axis at velocity: every node within one node
    // spacing of the plane (point, normal) not left out by filter, which gets axis's fixed bit.
    void setUpCalibrationPlaten(SourcePlane& record, const Global& global, int axis, const kavoro::DVect& point,
                                const kavoro::DVect& normal, double velocity, double value2,
                                const std::function<bool(const kavoro::DVect&)>& filter = {});
    // The calibration record; created empty on first request.
    SourcePlane& calibrationPlaten() { return sourcePlane(); }
    // Gives every node of platen the velocity along its axis that the platen prescribes at
    // the model's simulation time (the constant velocity, or one cosine pulse over its
    // period); nothing for a platen without nodes.  The other two components stay.
    void applyPlatenVelocity(const SourcePlane& platen, const IGlobal& global);
    // Counts every node's solid springs; with remove, deletes the nodes with no more solid
    // springs than global's loose-node criterion and the springs that end at them,
    // renumbers the rest in order, reports what went and rebuilds the node bucket and the
    // spring cell space.  Throws kavoro::Exception "Cancel by user" on a cancel.
    void deleteLooseNodes(Global& global, bool remove);
    // Sets every node's solid count to the number of intact, jointless springs that end at it.
    void updateSolidCounts();
    // One removal pass with the given criterion; adds to the totals and returns true when a
    // node was removed.
    // ownNodes and ownSprings add up what of it the process counts that set up its own part of a
    // decomposed model (the nodes its box holds, the springs whose first end it holds).
    bool removeLooseNodesPass(int criterion, double& removedNodes, double& removedSprings, double& ownNodes,
                              double& ownSprings);
    // Sets every spring's initial force from the model's in-situ stress (springs a seam set
    // and springs across open joints keep theirs) and counts each spring at its end nodes.
    // With noInSituStress (a calibration run, whose specimen starts unloaded in the press) the
    // field is zero: every spring is counted and set, to no force.
    void applyInSituStress(Global& global, const ModelData& model, bool noInSituStress);
    // Recomputes the bulk factor (Pa/m) of every spring that crosses a joint or carries a
    // fluid joint from its end nodes' materials; the material parameters must be built.
    void resetBulkModulus(const Global& global);

    // ---- Perforation clusters and boreholes (lattice-build/cluster*.cpp, segmentliner.cpp) ----
    // Springs already marked by one of several markings that share the set.
    using ClusterSpringSet = QSet<const SpringML*>;
    // Builds the lattice boreholes and perforation clusters of model's boreholes, marks the
    // nodes and springs inside every cluster volume, collects the liners of cased segments
    // and refuses clusters closer than one radius; model becomes the lattice's description and
    // receives the borehole and cluster ids.  Throws kavoro::Exception "Cancel by user" or the
    // spacing message; what was built so far stays.
    void markClusterNodesAndSprings(ModelData& model);
    // A new borehole (m, Pa, m3/s) appended to the list, numbered by its place from 1.
    Borehole* addBorehole(double radius, double pressure, double injectionRate);
    // A new cluster with the next cluster id, appended to the cluster list (SI values).
    Clust* addCluster(Borehole* borehole, const kavoro::DVect& position, double radius,
                      const QVector<QPair<double, double>>& cyclicTable, int initializationType,
                      bool pressureLossActive, int perforationCount, double perforationDiameter,
                      double dischargeCoefficient, double perforationFactor, int kind, int shape,
                      const kavoro::DVect& axisStart, const kavoro::DVect& axisEnd, const QString& stageName);
    // The first cluster whose position equals point exactly, or null.
    Clust* findClusterAt(const kavoro::DVect& point) const;
    // The clusters in list order, as the lattice owns them.
    const std::vector<std::unique_ptr<Clust>>& ownedClusters() const { return ownedClusters_; }
    // The model description the clusters were built from; null before.
    ModelData* modelData() const { return model_; }
    // Adds to cells every non-empty spring cell of the range covering a +- r and b +- r.
    void collectCellsAround(std::set<std::int32_t>& cells, double r, const kavoro::DVect& a,
                            const kavoro::DVect& b) const;
    // Marks the springs and nodes of the conical cylinder from start along direction (unit)
    // over length, radius r0 at the start and r1 at the end, into cluster.
    void markClusterCylinder(Clust& cluster, double r0, double r1, const kavoro::DVect& start, double length,
                             const kavoro::DVect& direction, ClusterSpringSet& marked, bool strict,
                             bool selectFluidNodes, const QSet<int>& jointSets);
    // Marks the springs and nodes of cells inside cluster's ball.
    void markClusterSphere(const std::set<std::int32_t>& cells, Clust& cluster, bool selectFluidNodes,
                           const QSet<int>& jointSets);
    // Marks the springs and nodes inside the excavation solid of an inclined tunnel.
    void markTunnelExcavation(const ModelData& model, bool globalCoordinates, Clust& cluster,
                              const PerfTunnelGeo& tunnel);
    void markExcavationCells(const std::set<std::int32_t>& cells, Clust& cluster, const PerfTunnelGeo& tunnel);
    // Applies the cylinder rule to one spring whose end nodes classify as s1 and s2.
    void markClusterSpring(Clust& cluster, SpringML& spring, int s1, int s2, ClusterSpringSet& marked, bool strict);
    // Appends the liner record of a cased segment to borehole when the segment has a liner.
    void addSegmentLiner(Borehole& borehole, double boreholeRadius, const Segment& segment, const ModelData& model,
                         bool globalCoordinates);
    // Fills record from the springs around the axis; false when the segment has no liner.
    bool buildLinerRecord(LinerRecord& record, double boreholeRadius, const Segment& segment, const ModelData& model,
                          const kavoro::DVect& start, const kavoro::DVect& end);
    // Flags and lists the springs of cells by the three coaxial cylinders of the liner.
    void classifyLinerSprings(LinerRecord& record, const std::set<std::int32_t>& cells, const kavoro::DVect& start,
                              const kavoro::DVect& end, double boreholeRadius, double linerThickness,
                              double cementThickness);
    // Per-cluster totals; each returns the number of clusters visited.
    int resetClusterVolumes(double value);
    int setClusterVolumeIncrements(double value);
    int setClusterAreas(double value);
    // Old area and volume := area and volume; folds the pending area increments in.
    void advanceClusterAreas();
    // Old area := area, area += pending increment, increment := 0 for every cluster; in a
    // decomposed model the increments of all processes are summed instead (exchangeClusters).
    // Returns the last cluster's area, 0 when the processes exchanged (and without clusters).
    double foldClusterAreas();

    // ---- Connectivity paths of the clusters (connectivitypath.cpp) ----
    // Makes the broken springs and those carrying a fluid joint that is not an impermeable
    // joint (every spring of an open-hole section or a tunnel) of springs the first step of
    // cluster's path: their end
    // nodes take path index 1 and the cluster, their fluid joints the cluster (the first link
    // adds the crack's cross-section to its area increment) and join its first path set (in a
    // decomposed model only the joints this process owns).  Returns the number of springs
    // visited.  Repeating it changes nothing.
    int connectClusterSprings(const QVector<ISpring*>& springs, Clust& cluster);
    // connectClusterSprings for every cluster with its inside springs, in list order, then
    // foldClusterAreas (collective).
    void initializeConnectivityPath();
    // Spreads the paths over all springs in one pass in spring order on the calling thread
    // (updateClusterMembershipChunk), so that how far it reaches does not depend on the thread
    // count, and folds the area increments (foldClusterAreas, collective); returns what the
    // fold does.
    double updateClusterConnectivity();
    // Appends every cluster's growth rate since the last fold over the lattice time step to its
    // rate history (nothing when the step is 0) and updates its mean rate.
    void recordClusterAreaRates();
    // Writes each borehole's number into the description's record at its model index.
    void storeBoreholeNumbers();

    // ---- Cluster and fluid-joint state (clusterstate.cpp) ----
    // Every cluster's pressure := the sum of the pressures of its fluid joints inside that are
    // also in its averaging set (the joints it took over when switched on; under MPI only those
    // this process owns, summed over the processes), divided by its count of fluid joints
    // inside over all processes; 0 while that count is 0.  Collective under MPI.
    void updateClusterPressures();
    // Every cluster's pressure drop := 0.
    void resetClusterPressureDrops();
    // The first cluster of the list whose location indices match key in the lattice's
    // description; null for none, or while the lattice has no description.
    Clust* findClusterByKey(const ClusterKey& key) const;
    // A stimulated area (m2) of type 21 (tension), 22 (shear) or 23 (both) and kind 0
    // (connected), 1 (propped) or 2 (both): the entry at index with singleEntry, else the sum
    // over the entries of the tension-connected table.  0 for another type or kind, and for an
    // entry a table does not have.
    double getStimulatedArea(int type, int kind, bool singleEntry, int index) const;
    // getStimulatedArea of the four tables (tension connected, tension propped, shear
    // connected, shear propped).
    static double stimulatedAreaIn(const std::array<QVector<double>, 4>& tables, int type, int kind, bool singleEntry,
                                   int index);
    // A cluster's fracture area (m2) from the selected series: with singleEntry the sum of the
    // selected series' entries at index, else the sum of all their entries.  A series without
    // an entry for cluster, or without an entry at index, adds 0.
    double getClusterFractureArea(bool singleEntry, int index, ICluster* cluster, bool useSecond, bool useFirst) const;
    // getClusterFractureArea of the two series first and second.
    static double clusterFractureAreaIn(const QMap<ICluster*, QVector<double>>& first,
                                        const QMap<ICluster*, QVector<double>>& second, bool singleEntry, int index,
                                        ICluster* cluster, bool useSecond, bool useFirst);
    // The sums over every process of the tallies each keeps its share of (latticeblockmpi.h),
    // the same on every process.  Collective; only while an MPI domain is active.
    SummedTallies sumTalliesOverProcesses() const;
    // While an MPI domain is active, makes wholeTallies the sums over every process of this
    // moment; otherwise drops them.  Collective under MPI.
    void refreshWholeTallies();
    // The whole model's tallies of the last refreshWholeTallies; null without a decomposition.
    const SummedTallies* wholeTallies() const { return wholeTallies_.get(); }
    // Gives the fluid joint of every spring a cluster has claimed the secondary value 1.
    void initClusterFluidJoints();

    // ---- Cluster nodes (clusternodes.cpp) ----
    // The set of cluster nodes := the nodes of every cluster whose initialisation type is
    // neither 1 nor 2; then countClusterNodes.  Collective under MPI.
    void rebuildClusterNodeSet();
    // Every cluster's total node count := the number of its nodes; under MPI the number of
    // its nodes this process owns, summed over all processes.  Collective under MPI.
    void countClusterNodes();
    // The set rebuildClusterNodeSet made (empty before its first call).
    const QSet<const Node*>& clusterNodeSet() const { return clusterNodeSet_; }
    // Closes (aperture 0) the fluid joint of every spring with an end node displaced further
    // than limit (m) since the last displacement reset.
    void closeDisplacedFluidJoints(double limit);

    // ---- Matrix pore pressure and state loads (matrixpressure.cpp) ----
    // The three passes of the matrix pore-pressure step in order, each in parallel chunks.
    void runMatrixPressurePass(const MatrixPressureSettings& settings);
    // Empties the pressure samples of nodes [first, end) whose core is not removed.
    void resetNodePressureSums(NodeArray::Position first, NodeArray::Position end);
    // Adds, for springs [first, end) away from removed cores, each end node's hydrostatic
    // head z g rho plus the spring's pore pressure to that node's samples, under its lock.
    void gatherNodePressures(SpringList::Position first, SpringList::Position end,
                             const MatrixPressureSettings& settings);
    // Moves the pore pressure of springs [first, end) without fluid joint (away from removed
    // cores) by dt times matrixConductance times the drive of the node means (their sum less
    // the hydrostatic heads and twice the spring's pressure); never below 0.  A spring with a
    // fluid joint keeps its pressure and, while the joint is open, hands the flow the drive
    // gives to the joint as its matrix flow rate.
    void diffuseMatrixPressure(SpringList::Position first, SpringList::Position end,
                               const MatrixPressureSettings& settings);
    // The rate (1/s) at which the matrix pass moves the pore pressure of a spring between n1
    // and n2 per pascal of drive: 24 cf kn' k / (H A^2) with kn' the spring stiffness, k the
    // permeability along the spring (both at n1's resolution factor), A its area and H its
    // length; 0 for coincident nodes.
    double matrixConductance(const Node& n1, const Node& n2, const MatrixPressureSettings& settings) const;
    // Loads closed springs with a face among [first, end) with the force of their end nodes'
    // total relative displacement, with global's materials and constants.
    void loadVoronoiSprings(SpringList::Position first, SpringList::Position end, const Global& global);

    // ---- Matrix flow and heat conduction sub-steps (diffusionsteps.cpp) ----
    // The settings of the matrix pore-pressure pass for global's fluid network (the current
    // fluid's density and slot-flow coefficient) at step length dt.
    MatrixPressureSettings matrixPressureSettings(const Global& global, double dt) const;
    // The largest step (s) at which the matrix pore-pressure pass stays stable: for every
    // spring the pass moves, the step at which its pressure would move by half its drive
    // (the node means less twice its own pressure), the smallest over the lattice, divided by
    // 1.2.  Stored as the matrix-flow time step and returned; 1e20 / 1.2 when no spring
    // conducts.
    double updateMatrixFlowTimestep(const Global& global);
    // The same for the given settings (their time increment is not read).
    double updateMatrixFlowTimestep(const MatrixPressureSettings& settings);
    // One matrix pore-pressure sub-step of length dt with global's fluid: the pass of
    // runMatrixPressurePass.
    void matrixFlowStep(const Global& global, double dt);
    // Gathers the node pressure samples from the springs' pore pressures with global's fluid,
    // as a matrix sub-step does before it moves any pressure, and moves none: after a restore,
    // which keeps no samples, the node means that the matrix flow rates read are there again.
    // Collective over a decomposed model.
    void gatherNodePressureSamples(const Global& global);
    void gatherNodePressureSamples(const MatrixPressureSettings& settings);
    // Gives every spring the model's initial rock temperature (C), as global holds it.
    void setInitialRockTemperature(const Global& global);
    // The largest stable heat-conduction step: for every spring f (C1 + C2) L / (4 (K1 + K2)),
    // the smallest, divided by 1.2; stored as the thermal time step and returned.
    double computeThermalTimestep();
    // One heat-conduction sub-step of one thermal time step on the calling thread: the spring
    // temperatures are averaged onto the nodes (active springs only), then every spring whose
    // end nodes both keep their core moves by 2 (K1 + K2) (T1 + T2 - 2 Ts) dt / (L f (C1 + C2));
    // its temperature change follows by the same amount.
    void heatConductionStep();
    // The clocks of the two sub-steps (s of simulation time) and their step lengths (s).
    double matrixFlowTime() const { return matrixFlowTime_; }
    void setMatrixFlowTime(double t) { matrixFlowTime_ = t; }
    double matrixFlowTimestep() const { return matrixFlowTimestep_; }
    void setMatrixFlowTimestep(double dt) { matrixFlowTimestep_ = dt; }
    double thermalTime() const { return thermalTime_; }
    void setThermalTime(double t) { thermalTime_ = t; }
    double thermalTimestep() const { return thermalTimestep_; }
    void setThermalTimestep(double dt) { thermalTimestep_ = dt; }

    // ---- Time step ----
    // The per-material parameters the time-step, flow and heat passes read by material index.
    LatticeMaterialParameters& materialParameters() { return materialParameters_; }
    const LatticeMaterialParameters& materialParameters() const { return materialParameters_; }
    // The critical mechanical time step (s) of the springs and nodes this process owns, or 0
    // when no node has stiffness: nodes and springs with a removed core take no part.  Each
    // node's stiffness sum is overwritten.  Reads global's lattice constants 5 and 13, its
    // resolution and the materials' moduli for springs with a face area.
    double computeCriticalTimestep(const Global& global);
    // Lowers global's mechanical time step when breaking spring (still intact) changes the
    // stiffness around its end nodes: a Voronoi facet without joint that breaks carries on
    // with the stiffness of a lattice spring, which enters both end nodes' stiffness sums (the
    // sub-lattice's nodes for a sub-lattice spring).  The step never grows here, also when
    // several threads lower it at once; a stiffness sum that would not stay positive changes
    // nothing.  A lowered step is written to the debug channel, in a decomposed run by rank 0
    // alone once the processes have agreed on the step (synchronizeTimestep).
    void updateIntrinsicTimestep(Global& global, const SpringData& spring);
    // Writes " Reduced tdelIntrinsic from previous to lowered. Time is time" to the debug
    // channel.
    static void reportLoweredStep(double previous, double lowered, double time);
    // Rank 0 writes the lowerings of the step that every process's breaks made since the last
    // synchronizeTimestep, as one process would have written them; every process forgets its
    // own.  Collective.
    void reportLoweredSteps(int rank, int size, double time);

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
    // The latency list's block of the model-state file (recentbreaks.cpp); returns the number
    // of entries written or kept.
    int packForArchive(Archive& ar);
    // Drops the recent breaks (and break positions) more than window seconds older than
    // time; one exactly window old stays.  The model driver runs it once per step, so that a
    // spring near an old break may break again.
    void expireLatencyEntries(double time, double window);
    int& latencyLock() { return latencyLock_; }
    // Fluid joints inside clusters of a blocking kind (rebuilt every cycle).
    QSet<FJoint*>& blockedClusterJoints() { return blockedClusterJoints_; }
    // Rebuilds blockedClusterJoints from the inside fluid joints of every cluster that is
    // neither an open-hole section nor a perforation tunnel (clusternodes.cpp).  The model
    // driver calls it at the start of every cycle call.
    void collectClusterFJoints();
    // True when the spring that carries joint belongs to a cluster fed at an injection rate
    // (initialisation type 1): a crack beside such a cluster's inside joints is piped to
    // them.  False for a null joint, a joint without a spring and a spring without a cluster.
    bool isInClusterOfType1(const FJoint* joint) const;
    // The model's fluid network, which gives every spring broken from now on a fluid joint;
    // null (the default) while the model has none.  Not owned: the model driver owns it.  A
    // new network drops the blocked joints of the old one, whose places its pools reuse.
    void setFluidNetwork(FluidJoint* network) {
        if (network != fluidNetwork_) blockedClusterJoints_.clear();
        fluidNetwork_ = network;
    }
    FluidJoint* fluidNetwork() const { return fluidNetwork_; }
    // Per thread of the step, one accumulator per cluster in cluster order.
    std::vector<kavoro::FArray<ClusterAccumulator>>& clusterAccumulators() { return clusterAccumulators_; }
    bool eventsMerged() const { return eventsMerged_; }
    void setEventsMerged(bool merged) { eventsMerged_ = merged; }
    int maxSpringCandidates() const { return maxSpringCandidates_; }
    void setMaxSpringCandidates(int n) { maxSpringCandidates_ = n; }
    int maxLatencyListSize() const { return maxLatencyListSize_; }
    void setMaxLatencyListSize(int n) { maxLatencyListSize_ = n; }
    // Global id -> index in the model-state file, made on rank 0 by a save of a decomposed
    // model for the references written after the sections; the model driver empties them
    // when the save ends.
    QMap<std::int64_t, std::int64_t>& nodeFileOrder() { return nodeFileOrder_; }
    QMap<std::int64_t, std::int64_t>& springFileOrder() { return springFileOrder_; }
    std::int64_t savedNodeIndex(std::int64_t globalId) const override { return nodeFileOrder_.value(globalId, -1); }
    std::int64_t savedSpringIndex(std::int64_t globalId) const override {
        return springFileOrder_.value(globalId, -1);
    }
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
    // A force-displacement step that left its gather to the motion (see forceDisplacement)
    // has its node sums added node by node just before each node moves, in the same loop
    // (over several processes the ghosts' are left out: the exchange gave them their owners').
    void motion(Global& global);
    // As motion(global), in two passes: the nodes before splitAt move, between() runs, then
    // the nodes from splitAt on move.  Each node moves once under the same sums as in one
    // pass, so the split changes no result; it lets an exchange that writes only the nodes
    // from splitAt on (the ghosts) complete while the nodes before them move.  beside, when
    // set, is done by the calling thread while the pool's services move the nodes before
    // splitAt (see MultiContainer::runParallelRangeBeside): it must neither read nor write the
    // nodes, the force gather or anything else the motion reads or writes.  Without a pool to
    // move them meanwhile, it runs after that pass.
    void motion(Global& global, std::int64_t splitAt, const std::function<void()>& between,
                const std::function<void()>& beside = {});
    // Offers the next force-displacement step the motion of its nodes, which it may then run
    // in its spring loop (see loopmotion.h): the caller runs motion() right after that step,
    // and nothing in between reads or writes the nodes.  The step takes the offer.
    void offerMotionToSpringLoop() { motionOffered_ = true; }
    // The nodes that spring loops moved as they went, in all.
    std::int64_t nodesMovedInSpringLoop() const { return nodesMovedInSpringLoop_; }
    // Adds the node sums that a force-displacement step left to the motion to the nodes now,
    // so that the nodes hold their forces without moving; nothing when none is pending.
    void completeForceGather();
    // The gather that a force-displacement step left to the motion, whose node sums are not in
    // the accumulators yet; null when none is pending.
    const SpringForceGather* pendingForceGather() const { return pendingForceGather_; }
    SpringForceGather* pendingForceGather() { return pendingForceGather_; }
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
    // As setUpSpring for a spring that crosses a joint: the joint kernel reads neither the
    // strengths nor the strength ratio, so they are left as they were.
    bool setUpJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                          const double* constants, double resolution);
    // The record a force-displacement visit starts from before setUpSpring: the thread index,
    // the step flags of the last step and global's stiffness factor and area scale.
    SpringMechRecord springRecordBase(const Global& global, int threadIndex) const;
    // Updates the forces of a spring of intact rock from the record; a spring found broken is
    // appended to broken (when given) and false returned, else true: apply the forces.  With
    // unitTimeStep the time step is taken as 1.
    bool updateIntactSpring(SpringMechRecord& record, BrokenSpringList* broken, bool unitTimeStep);
    // The strength decision of an intact, breakable sub-lattice spring whose normal force the
    // kernel has just updated (pressureForce: its pore pressure over its face): a facet is
    // held below its toughness while the sub-lattice settles (level number at most 50) or in
    // an elastic run; it breaks at its toughness once the sub-lattice has settled, or while
    // no sub-lattice is in use.  A spring that breaks does so at once: the model's time step
    // follows its stiffness change, it takes the break time, the lattice springs near it count
    // it, its crack opens by its normal force over its stiffness, and it carries no force or
    // pore pressure.  Always true: the forces are applied.
    bool updateIntactSubLatticeSpring(SpringMechRecord& record, double pressureForce);
    // The crack of a broken intact spring that carries fluid joint: aperture, volume and
    // proppant of the joint, the crack's opening and normal force against the fluid pressure,
    // and the joint's pressure under the spring's motion in a coupled full-flow step.
    void updateCrackWithFluidJoint(SpringMechRecord& record, FJoint& fluid, double dt, double increment,
                                   double pressureArea, double thermalOpening);
    // A spring on the wall of a removed core: the fluid joint of the borehole fluid follows the
    // wall's motion (when apertures may change), and the spring pushes its nodes apart with
    // the joint's pressure over its pressure area, without shear.  Without a fluid joint it
    // carries nothing.
    void updateCoreBoundarySpring(SpringMechRecord& record);
    // Stores the record's force in its spring and adds it and its moments to the end nodes
    // under their locks; does nothing for an inactive spring.  Inside a force-displacement
    // step that sums forces by node (the normal accumulation mode), a record visited by that
    // step writes the spring's slot instead, which the nodes sum after the breakage decision.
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
    // each break joins a broken-spring event.  With an MPI domain the breakage is decided for
    // all processes together (breakAcrossRanks); the step is then collective.
    // With gatherInMotion, a step whose forces go to the slots leaves their sums over the nodes
    // to the motion step that follows, which adds each node's sums just before it moves the
    // node, so that a node's forces are written and read while its lines are at hand and the
    // nodes are visited once; until then the nodes lack the step's spring forces (nothing
    // between the two may read them: an exchange of node forces between processes needs the
    // sums first).  A pending sum that no motion took is added at the start of the next step.
    void forceDisplacement(Global& global, bool fluidCoupled, bool simplifiedFluidLogic, bool thermalStrainOn,
                           bool gatherInMotion = false);
    // The loop body of forceDisplacement over springs [first, end) with global's materials and
    // constants: candidates go to broken[threadIndex].  A core-boundary spring carries the
    // fluid of its joint once broken open, and no load otherwise.
    void updateSpringChunk(const Global& global, SpringList::Position first, SpringList::Position end,
                           int threadIndex, std::vector<BrokenSpringList>& broken);
    // As updateSpringChunk, for a step whose forces go to the gather's slots: the springs the
    // intact-spring arrays hold are updated from the arrays, every other spring (and one whose
    // state no longer matches its row) as updateSpringChunk does it.
    void updateSpringChunkByArrays(const Global& global, SpringList::Position first, SpringList::Position end,
                                   int threadIndex, std::vector<BrokenSpringList>& broken);
    // As updateSpringChunk, for a step whose forces go to the gather's slots and whose joint
    // springs may take plainJointVisit (plainJointStep): those that do are visited inline.
    void updateSpringChunkWithJoints(const Global& global, SpringList::Position first, SpringList::Position end,
                                     int threadIndex, std::vector<BrokenSpringList>& broken);
    // As updateSpringChunk, for a step whose flat-joint springs take their visits from the
    // flat-joint arrays (see prepareFlatJointArrays): a lean loop over spring positions that
    // visits the springs with a row the plain way built in, their rings in AVX lanes, and hands
    // every other spring (and one whose state no longer matches its row) to visitSpring.  Only
    // a step with FlatJoint::contactLanes() on may call it.
    [[gnu::target("avx")]] void updateSpringChunkWithFlatJoints(const Global& global, SpringList::Position first,
                                                                SpringList::Position end, int threadIndex,
                                                                std::vector<BrokenSpringList>& broken);
    // True when the joint springs of this step may take plainJointVisit: their forces go to
    // the gather (its slots, or the nodes' records where it sums directly), the nodes rotate,
    // and neither thermal strain nor slip events are on.
    bool plainJointStep() const;
    // plainJointStep but for the gather: what the step's settings allow, known before the
    // gather begins the step.
    bool plainJointSettings() const;
    // One visit of the spring at position in the general way: set-up, the kernel of its kind
    // and the application of its forces (a candidate for breakage goes to broken instead).
    // record holds the step's base values; materials, constants and resolution are the model's.
    void visitSpring(SpringMechRecord& record, SpringList::Position position,
                     const std::vector<MaterialRecord>& materials, const double* constants, double resolution,
                     BrokenSpringList* broken);
    // Cuts the node array into chunks short enough for the pool's thread count and gives the
    // spring list a chunk table whose chunks go first to the thread that starts with the end-1
    // nodes of their springs in the node loops, so that a thread's spring loop reads the nodes
    // its motion step wrote and its force gather reads the slots its spring loop wrote.  On a
    // lattice large enough, the chunks begin on the blocks of the force gather's list (see
    // SpringForceGather), so that the step may sum its forces without slots.  Does nothing
    // while the tables made for the current thread count, node ranges and list stand.
    void alignSpringChunksWithNodes();
    // The flat-joint springs that the last force-displacement step visited the plain way
    // (see plainFlatJointVisit).
    qsizetype plainFlatJointVisitCount() const;
    // Whether the force-displacement step may update intact springs from their arrays (on by
    // default; off, every spring takes the general way).  The results are the same either way.
    void setIntactSpringArraysEnabled(bool on) { intactArraysEnabled_ = on; }
    bool intactSpringArraysEnabled() const { return intactArraysEnabled_; }
    // The arrays of the last step that used them, or null.
    const IntactSpringArrays* intactSpringArrays() const { return intactArrays_.get(); }
    // Whether the force-displacement step may visit flat-joint springs from their arrays (on
    // by default; off, they take the visits of the spring loop).  The results are the same
    // either way.
    void setFlatJointArraysEnabled(bool on) { flatJointArraysEnabled_ = on; }
    bool flatJointArraysEnabled() const { return flatJointArraysEnabled_; }
    // The flat-joint arrays of the last step that used them, or null.
    const FlatJointArrays* flatJointArrays() const { return flatJointArrays_.get(); }
    // The flat-joint springs that the last force-displacement step visited from their arrays.
    qsizetype flatJointArrayVisitCount() const;
    // Whether the lanes of the last step's joint springs read their ends from the copy of the
    // node states (see IntactSpringArrays::refreshNodeStates) rather than from the nodes: in a
    // step of joint springs alone, with the joint arrays and the intact springs' arrays on.
    bool jointLanesReadNodeStates() const { return jointLanesReadNodeStates_; }
    // Whether a step of joint springs alone may visit them from their arrays (on by default;
    // off, every visit takes the plain visit's checks).  The results are the same either way.
    void setJointArraysEnabled(bool on) { jointArraysEnabled_ = on; }
    bool jointArraysEnabled() const { return jointArraysEnabled_; }
    // The joint-spring arrays of the last step that used them, or null.
    const JointSpringArrays* jointSpringArrays() const { return jointArrays_.get(); }
    // The joint springs that the last force-displacement step visited from their rows.
    qsizetype jointArrayVisitCount() const;
    // True when no other recently broken spring lies within the exclusion radius of spring's
    // midpoint (or the latency rule is off); the spring is then recorded as recently broken.
    bool checkBreakageLatency(Global& global, SpringML& spring);
    // Breaks the record's spring and rewrites the record's forces for their application:
    // without fluid coupling the forces are zeroed and the crack opens by normal force /
    // normal stiffness; with it the crack keeps the normal force it held against its pore
    // pressure.  With a fluid network a facet takes its lattice stiffness, the spring its bulk
    // factor and a fluid joint.  A facet's break may lower the mechanical time step.  False
    // and no change when an end node keeps no more intact springs than the loose node
    // criterion.
    bool breakSpring(SpringMechRecord& record);
    // The spring's id in the whole model: its global id while an MPI domain is active (-1 for a
    // spring without one), else its id (breakexchange.cpp).  It orders breakage candidates of
    // equal load and keys the draw of a spring's variability multipliers, so that a decomposed
    // run orders and draws as one process.
    std::int64_t breakOrderId(const SpringML& spring) const;
    // While breakAcrossRanks breaks a spring, the spring's place in the step's breakage
    // selection (the order in which one process breaks them); kBreakPlaceAfterSelection
    // otherwise.
    static constexpr std::int64_t kBreakPlaceAfterSelection = std::numeric_limits<std::int64_t>::max();
    std::int64_t breakPlace() const { return breakPlace_; }
    // breakOrderId of every spring, by its place in the spring list.  Under MPI the ids come
    // from one pass over the decomposition's spring id map where it offers one, which costs far
    // less than a look-up per spring (breakexchange.cpp).
    std::vector<std::int64_t> breakOrderIds() const;
    // Counts spring's break once over the whole model: while an MPI domain is active, only the
    // process that owns its first end node counts it, since every process that holds the
    // spring breaks it (breakexchange.cpp).  Safe from several threads.
    void countBrokenSpringOnce(const SpringML& spring);
    // Breakage of one step over the processes of a decomposed model: every process sends its
    // candidates (ordered as in one process) to rank 0, which selects the springs to break with
    // the latency and loose-node rules of one process, and every process breaks the selected
    // springs it holds and applies every candidate's forces; when any spring was selected, the
    // time values are then made the whole model's (synchronizeTimestep).  The ghost springs,
    // which the spring loop leaves to their owners, are broken from the selection too
    // (breakGhostSpring).  Collective.
    void breakAcrossRanks(Global& global, const std::vector<SpringMechRecord*>& ordered);
    // Breaks the ghost spring at position as its owners broke it in this step's selection: its
    // flags, break time and end nodes' counts, its crack's fluid joint and its share of the
    // step lowering and the events, from the set-up of its geometry and materials (the spring
    // loop does not visit it, so it carries no force of its own).
    void breakGhostSpring(Global& global, SpringList::Position position);
    // Visits the ghost springs that carry a joint or a flat joint (ghostJointSprings_), in list
    // order on the calling thread, as the spring loop visits its springs.
    void visitGhostJointSprings(const Global& global, std::vector<BrokenSpringList>& broken);
    // While an MPI domain is active: global's mechanical time step, simulation time and time
    // step become their smallest over the processes (one reduction), and so does the lattice's
    // step where it was global's.  A break lowers the mechanical step only on the processes that
    // hold the spring; the driver calls this after every force-displacement step, so that every
    // process moves its nodes, scales their masses and advances its clock by the same step.
    // When a break lowered the step on any process since the last call, rank 0 writes the
    // lowered step to the debug channel as one process writes it.  Collective; without an MPI
    // domain it changes nothing.
    void synchronizeTimestep(Global& global);
    // After a force-displacement step: the time values become the whole model's.  A
    // decomposed step agreed on them in its breakage reduction (breakAcrossRanks), which a break
    // alone could have changed since, and then after its breaks: nothing is left to do, and no
    // collective runs.  Otherwise as synchronizeTimestep.  Collective where that is.
    void agreeTimestepAfterStep(Global& global);
    // Whether an impermeable joint spring failed in the last force-displacement step
    // (permeableJointCount) on any process: over several processes the step's breakage
    // reduction told, or else one reduction does.  Collective while an MPI domain is active.
    bool impermeableJointFailedAnywhere();
    // Over several processes with a node exchange, the own node count: the nodes from there on
    // are ghosts, which the exchange after a force-displacement step gives their owners' sums;
    // -1 otherwise (latticeblockmpi.cpp).
    qint64 ghostSumsFromOwners() const;
    // After the node array and the spring list were cut down to one process's part (nodes
    // deleted, springs renumbered): rebuilds the node bucket, the spring cell space and the
    // spring id table from them (latticedecomposition.cpp).
    void rebuildAfterShrink(const Global& global);
    // Puts the newly broken spring in a new broken-spring event that absorbs the active
    // events within 1.5 x resolution of its midpoint, and links the intact springs within the
    // event's radius to it; the lattice owns the event.  Call with eventLock held.
    AEBrokenSpring* addBrokenSpringEvent(SpringML& spring, const double& resolution);
    // The id of a new acoustic-emission event, from the process-wide event counter.  Under a
    // decomposition the processes take turns above the ids restored (rank r the ids
    // base + r, base + r + size, ...), so that events made on different processes never
    // share an id.  Safe from several threads.
    std::uint64_t nextEventId();
    // Ages every open broken-spring event by one step and rerates its magnitude from its
    // energy; closed events keep their age and magnitude.
    void ageBrokenSpringEvents();
    // True when some broken-spring event is still open (has steps left).
    bool anyOpenBrokenSpringEvent() const;
    // Lets each slip event, in list order, absorb the later single-slip events it overlaps in
    // time and touches (shared spring, or within distance; below 1e-12 their discs touch);
    // absorbed events are deleted and leave events.
    void combineEventList(QList<AE*>& events, const double& distance, bool showProgress);
    // End of cycle: rates the slip events by moment, drops those more than 3 magnitudes
    // below the reference (the largest once the configured number of top values is set
    // aside), merges the rest and unlinks them from their springs.  Skipped when cancelled.
    void combineMicroseismicEvents();
    const StepFlags& stepFlags() const { return stepFlags_; }

    // ---- Cluster accounting and event pruning of the step (clusteraccounting.cpp) ----
    // Gives each of threadCount threads a row of one zeroed volume-change accumulator per
    // cluster, in cluster order; the rows are rebuilt only when the thread or cluster count
    // changed.
    void resetClusterAccumulators(int threadCount);
    // Adds every cluster's volume change of the step, summed exactly over the thread rows, to
    // its accumulated volume change (without volumeChanges the rows are not read), and folds its
    // pending area increment into its area; in a decomposed model both are summed over the
    // processes in one exchange (collective).  Nothing without clusters.
    void reduceClusterAccumulators(bool volumeChanges = true);
    // Deletes the broken-spring events that were merged into another and unlinks the springs
    // that still name one of them; returns how many were deleted.
    int removeMergedEvents();
    // Clears the event link of every spring of [first, end) that names an event of removed.
    void unlinkRemovedEvents(SpringList::Position first, SpringList::Position end,
                             const std::set<const AEBrokenSpring*>& removed);

    // ---- Joint springs, flat joints, cluster membership and stimulated area ----
    // (jointspringkernel.cpp, flatjointkernel.cpp, clustermembership.cpp, stimulatedarea.cpp)
    // The settings those kernels read; refreshed by forceDisplacement before its loop.
    JointKernelSettings& jointKernelSettings() { return jointKernelSettings_; }
    const JointKernelSettings& jointKernelSettings() const { return jointKernelSettings_; }
    // Updates the forces, aperture, joint strengths and slip events of a spring that crosses a
    // joint (it has a JointProp); the record's forces are then to be applied.  With
    // unitTimeStep the time step is taken as 1.
    void updateJointSpring(SpringMechRecord& record, bool unitTimeStep);
    // Updates the contacts of a flat-joint spring and leaves the per-node forces and moments in
    // the record; breaks the spring once its last contact has broken.  The fluid joint of a
    // coupled spring that breaks here is not made during the visit: the spring is queued for
    // createPendingCrackJoints, so that joint and pipe ids do not follow thread arrival.
    void updateFlatJointSpring(SpringMechRecord& record, bool unitTimeStep);
    // A force-displacement visit of a spring that crosses a joint: the set-up of setUpJointSpring
    // (false: the spring is skipped), the kernel above, then the application of its forces as
    // applySpringForces does it.  When the forces go to the gather's slots they go there
    // straight from the kernel's results, without a trip through the record.
    void visitJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                          const double* constants, double resolution);
    // visitJointSpring without the plain visit (plainJointVisit), for a spring it has refused.
    void visitJointSpringInGeneral(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                                   const double* constants, double resolution);
    // As visitJointSpring for a spring that carries a flat joint, set up as setUpSpring does it
    // (or, in the common case, as plainFlatJointVisit does).
    void visitFlatJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                              const double* constants, double resolution);
    // visitFlatJointSpring without the plain visit, for a spring it has refused.
    void visitFlatJointSpringInGeneral(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                                       const double* constants, double resolution);
    // The visit of record's flat-joint spring at its position in the spring loop of a step
    // whose forces go to gather's slots, in the common case: a lattice spring without facet,
    // joint crossing, fluid joint, spring model, fixed normal or multipliers still to draw,
    // with contacts, between nodes not both of anisotropic materials, in a step without
    // thermal strain (see prepareFlatJointPairs).  Its set-up computes only what the kernel
    // reads, with the end materials' values of the step's flatJointPairs_; the spring, its
    // contacts and its slot take what the general visit gives them, the slot whether or not it
    // was emptied before.  False, with nothing written, for a spring outside that case.  The
    // lanes variant, for code built for AVX, tries each ring in lanes first
    // (FlatJoint::contactLanes).
    bool plainFlatJointVisit(SpringMechRecord& record, SpringForceGather& gather);
    [[gnu::target("avx")]] bool plainFlatJointVisitInLanes(SpringMechRecord& record, SpringForceGather& gather);
    // Makes the fluid joints of the flat-joint springs that broke in the last spring loop, in
    // order of breakOrderId, and gives each the pressure its visit left: the spring's extra
    // value and pore pressure, and with the simplified fluid logic the volume its cluster
    // gains.  Empties the queues.
    void createPendingCrackJoints();
    // Lowers the intact-spring counts of the end nodes queued by the flat-joint visits of the
    // last spring loop, once per queued end, and empties the queues (keeping their room).
    void applyPendingIntactLosses();
    // Gives every jointless spring of [first, end) whose end nodes' property records both select
    // the flat-joint model (or the defaults, as description says) a flat joint: a ring of
    // contacts around the spring's midpoint.  Throws kavoro::Exception for a property index
    // beyond description's records.  The ring's orientation is drawn keyed by spring id, so the
    // thread count does not change it.
    void assignFlatJointProperties(SpringList::Position first, SpringList::Position end,
                                   const FlatJointAssignment& description);
    // assignFlatJointProperties over all springs on the global thread pool.
    void assignFlatJoints(const FlatJointAssignment& description);
    // The flat-joint pass of lattice construction: the assignment that model describes (lattice
    // resolution in m) over all springs; nothing for a lattice without springs.
    void runFlatJointPropertyPass(const ModelData& model, double resolution);
    // Carries the cluster link and the distance in broken-spring steps across spring from the
    // better connected end node to the other, and gives the spring's fluid joint a cluster.
    void updateClusterMembership(SpringML& spring);
    // The first half of updateClusterMembership: the path index and the cluster link carried
    // across the spring between its end nodes n1 and n2, nothing else.
    static void spreadClusterLinks(Node& n1, Node& n2);
    // updateClusterMembership for every broken or permeable joint spring of [first, end).
    void updateClusterMembershipChunk(SpringList::Position first, SpringList::Position end);
    // The visit of record's lattice spring carries the cluster links across spring (a
    // sub-lattice visit carries no lattice spring, and no link): at once, or in a spring loop
    // on several threads with clusters, noted for replayVisitMemberships.  A link one thread
    // carries may be read by another thread's visit of a neighbour in the same loop, so that
    // how far the links would spread in a step would follow the threads' timing.
    void clusterMembershipAtVisit(const SpringMechRecord& record, SpringML& spring);
    // The fracture-area tally of record's spring (tallyCrackArea) at the end of its visit: at
    // once, or noted with the links (it reads the cluster of the spring's fluid joint).
    void crackAreaAtVisit(const SpringMechRecord& record, SpringML& spring);
    // The stimulated areas of record's spring (accumulateStimulatedAreaForces) at the end of
    // its visit, at once or noted with the links, as the fracture-area tally.
    void stimulatedAreaAtVisit(const SpringMechRecord& record, SpringML& spring);
    // After the spring loop: the noted links and tallies in spring-list order, as one thread
    // that visits the springs in that order makes them, and no note is kept.
    void replayVisitMemberships();
    // Adds spring's broken or slipped area to the per-layer stimulated areas, once per total;
    // a spring another process counts (tallies) is marked alike and adds nothing here.
    void accumulateStimulatedAreaForces(SpringML& spring);
    // Adds the sphere volume of each end node of spring to the sheared volume, once per node;
    // while an MPI domain is active only for the nodes this process owns.
    void addShearedVolume(SpringML& spring);
    // Adds a broken spring's microcrack area (a quarter disc) or a joint spring's area (its
    // disc times the joint's area factor) to the fracture-area tally of the cluster of its
    // fluid joint, in the layer bin of its first end node, once per spring and tally; nothing
    // unless the cluster fracture area is tracked, or without a fluid joint in a cluster that
    // has a tally.  A spring another process counts (tallies) is marked as counted and adds
    // nothing here.  Safe from several threads as long
    // as each spring is handled by one thread.
    void tallyCrackArea(SpringML& spring);
    // True when spring has nothing left to tally: intact without a joint, or counted already.
    static bool crackAreaTallyDone(const SpringML& spring);
    // Sizes the tallies for seamCount seams (seamCount + 1 layer bins): with stimulatedArea
    // the four per-layer stimulated areas become zeros; with fractureArea every cluster gets
    // zeroed fracture-area tallies and the springs of the fluid joints this process holds are
    // tallied.  Sets whether tallyCrackArea counts from now on.
    void initFractureAreaTallies(std::size_t seamCount, bool stimulatedArea, bool fractureArea);
    // Mean resolution factor of the spring's end nodes times the lattice resolution (m).
    double springResolution(const SpringML& spring) const;
    // True for a lattice spring whose fluid joint belongs to a perforation cluster: the crack
    // takes part in the fracture network that the treatment reached.
    bool isFluidSpring(const SpringML& spring) const;
    // The end of the nodes this process owns in the node array: while an MPI domain is active
    // its own node count (the own nodes come first), else every node.
    std::int64_t ownNodeEnd() const;
    // The end of the springs this process computes in the spring list: while an MPI domain is
    // active the first ghost spring (both ends ghosts; the ghosts come after the own and the
    // boundary springs), else every spring.
    SpringList::Position ownSpringEnd() const;
    // True when this process counts spring in the whole model's tallies: while an MPI domain
    // is active, when it owns the spring's first end node (and so holds the spring), else
    // always.
    bool tallies(const SpringML& spring) const;
    // Joint springs that lost their impermeable flag; safe from several threads.
    int permeableJointCount() const { return permeableJointCount_.load(std::memory_order_relaxed); }
    void setPermeableJointCount(int count) { permeableJointCount_.store(count, std::memory_order_relaxed); }
    // Guards the sheared volume of the model driver inside the parallel loops.
    int& latticeLock() { return latticeLock_; }

    // ---- Operations on a running model (operations/*.cpp) ----
    // The springs and fluid joints an excavation removed, by the interface pointers they had;
    // once the elements are gone the pointers serve only as keys and are never dereferenced.
    using RemovedSprings = QSet<ISpring*>;
    using RemovedFJoints = QSet<IFJoint*>;
    // Deletes the springs that go (coreMode: springs flagged for removal; otherwise springs
    // with an excavated end node), the fluid joints on them and the pipes that touch those
    // joints, resetting the fluid joints around a newly exposed node.  Every list of the
    // lattice and of network (null without one) that holds such an element by pointer or id
    // is purged before the element is destroyed, histories watching one lose their target.
    // Adds what went to the two sets; finishExcavation must follow before anything reads the
    // clusters, events or grids.
    void excavate(FluidJoint* network, HistContainer* histories, bool coreMode, RemovedSprings& removedSprings,
                  RemovedFJoints& removedFJoints);
    // Cleans what still refers to the removed elements (clusters, events, pressure groups,
    // fluid-joint grid), reports the counts and rebuilds the chunk tables and the export grid.
    void finishExcavation(const RemovedSprings& removedSprings, const RemovedFJoints& removedFJoints);
    // Marks the nodes this process owns inside every pending excavation layer of model's DXF
    // data and sets a layer that marked nodes to done; returns the number of marks.  Throws
    // kavoro::Exception "Excavation does not have facets!" for a pending layer without facets.
    int checkExcavationGeometry(ModelData& model);
    // Takes the core out of the clusters of the selected kinds of wellbore's boreholes (null:
    // the running model's own when this is its lattice, else nothing but the GUI toggle),
    // turns the surviving surface springs into open cracks with fluid joints at the wellbore
    // node's initial pressure and re-links every cluster with its springs and fluid joints.
    void removeCore(const FluidBHContainer* wellbore, bool openHoleSegments, bool perforationTunnels);
    // Takes the bore of every plain borehole segment of model out of the lattice (inside the
    // liner where the segment has one) and deactivates the liner springs there.
    void removeCoreFromBoreholes(ModelData* model);
    // Lists the fluid joints of cluster's inside springs as its joints at pressure (Pa), open
    // (state 1), 0.1 mm wide and without injection.
    void recreateClusterFluidNodes(double pressure, Clust& cluster);
    // After the paths were started: in a decomposed model, the clusters' area increments (each
    // process adds those of the joints it owns) are summed over the processes into every
    // process's cluster areas (timer "Cluster comm time") and true is returned.  Collective;
    // nothing happens in one process (false), where the increments wait for the next fold.
    bool exchangeClusters();
    // Turns the rock around the lined segments back into liner and cement, heals the liner
    // springs and opens the interface springs as fluid paths; the three counters are added to.
    void installLiner(const QString& linerMaterial, const QString& cementMaterial, int* segments, int* innerSprings,
                      int* interfaceSprings);
    // Gives every spring that crosses a joint its joint strengths and initial aperture back
    // and clears its slip; returns the number of such springs.
    int restoreSlippedJointStrength();
    // Drops balls diversion balls into the clusters (simplified: ranked by volume, else by
    // injection rate) and closes their exit pipes in proportion; messages get the report.
    bool injectDiversionBalls(int balls, bool simplified, QStringList& messages);
    // Opens every cluster's exit pipes and takes all balls out; appends the report.
    bool removeDiversionBalls(QStringList& messages);
    // The proppant operations; wellbore gives the proppant record (null: the running model's).
    bool applyProppantVolumeFraction(const FluidBHContainer* wellbore, bool allFluidJoints, const QString& jointSets,
                                     const double& volumeFraction, QString& message);
    bool applyProppantArealConcentration(const FluidBHContainer* wellbore, bool allFluidJoints,
                                         const QString& jointSets, const double& concentration,
                                         bool countScreenedAsExceeding, QString& message);
    bool applyProppantFines(const double& finesVolume, QString& message);
    // Lowers the pore pressure of the springs inside the description's built-in depletion
    // cylinders and loads them along their axis; returns the report.
    QString applyBuiltInDepletion(const ModelData& model);
    // Lowers each spring's pore pressure to its zone's pressure of a zone grid read from
    // files (see DepletionZones); returns the report, also written into report.
    QString applyDepletionFromFiles(QString& report, const double& initialPressure,
                                    const QVector<QPair<kavoro::Cube<double>, double>>& zones, int nx, int ny,
                                    double dx, double dy, double dz, const kavoro::Cube<double>& gridExtent,
                                    const kavoro::Cube<double>& applyExtent);
    // Lowers spring's pore pressure by dp and pushes its ends apart by the Biot share of dp
    // over the spring's area; marks it depleted.
    void depleteSpring(SpringML& spring, double dp, const Global& global);

    // ---- State transfer from a previous lattice (statetransfer.cpp, eventcopy.cpp) ----
    // What one transfer shares between its two passes; defined with them.
    struct SpringTransfer;
    // Carries the cracks of previous's lattice over to this newly built lattice.  A spring of
    // this lattice breaks when it crosses the crack plane of a broken old spring near it, no
    // farther than half that spring's resolution from its midpoint, has no joint record and
    // both its end nodes keep more intact springs than the new model's loose-node criterion;
    // it also takes the largest stored counter of the broken old springs met after that one.
    // Every broken or joint spring gets a fluid joint (when this lattice has a fluid network)
    // and takes the break time, joint aperture, aperture, pore pressure and fluid-joint state
    // of the nearest old spring with a fluid joint; with mode 0 its end nodes join the new
    // clusters whose printable index their old counterparts' clusters have.  Every other
    // spring loses its aperture and takes the pore pressure of the nearest old spring without
    // one.  A spring with no old spring of the kind it needs keeps its own values.  The change
    // counter becomes previous's.  value is not read.  The result does not depend on the
    // thread count: the search runs in parallel, the changes in spring order on this thread.
    void transferState(const Global& previous, const double* value, int mode);
    // The search pass of transferState over springs [first, end): springs that can neither
    // break nor carry a fluid joint are settled at once, the others listed for the second
    // pass under threadIndex.  The calling thread (index 0) reports progress every 1000
    // springs and lets the GUI process events.
    void transferSpringState(SpringTransfer& transfer, SpringList::Position first, SpringList::Position end,
                             int threadIndex, int threadCount);
    // The spring of lattice whose midpoint is nearest to p among the springs of the spring
    // cells the search box around p touches (the cell space's margin); type 0 any spring, 1
    // only springs with a fluid joint, 2 only springs without.  Of equal distances the first
    // visited stays.  Null for another type or when there is none.
    static SpringML* findSpringNear(const Lattice& lattice, const kavoro::DVect& p, int type);
    // Appends to the events of this lattice copies of old's, broken-spring events first, each
    // list in its order; the copies have no member springs (and slip events no labels).  With
    // detachFirst this lattice's own events are deleted first, the springs of its broken-spring
    // events unlinked from them; without it they stay, and so do their springs' links.
    // Returns the number of slip events copied.
    int copyEventsFrom(const Lattice& old, bool detachFirst);

protected:
    // Deletes every node with progress reports and empties the node array.
    void deleteNodes();

private:
    // applyPlatenVelocity at time t (s).
    void applyPlatenVelocityAt(const SourcePlane& platen, double t);
    // The settings of a motion step, its restart generation counted (Lattice::motion).
    NodeMotionSettings motionSettings(Global& global);
    // Readies the motion of a step's spring loop (see loopmotion.h) over the active gather,
    // which sums directly, with this step's settings; false, with nothing readied, when the
    // copy of the node states or the motion in four lanes is not there to take it.
    bool beginLoopMotion(Global& global);
    // Moves the nodes whose rows end before spring position end, unless the step holds, or
    // holds from now on: a breakage candidate, a late or stray term or a queued loss of intact
    // springs found by the loop so far.
    void loopMotionUpTo(std::int64_t end);
    // Moves the nodes of order from next on whose rows end before end, in runs of neighbours.
    void moveLoopNodes(SpringLoopMotion& loop, const SpringForceGather& gather, std::int64_t end);
    // The bodies of updateJointSpring and updateFlatJointSpring, built into both the kernels
    // and the visits above.  The joint kernel returns the spring's force (normal force along
    // the normal plus the shear force); the flat-joint kernel leaves its forces in the record,
    // the force on end node 1 only with kEndOneForce (a gather's slot takes end 2's alone).
    // Without kRecordForces the joint kernel leaves the record's normal and forces as they
    // were.  kPlain builds the joint kernel for the springs of plainJointVisit alone.
    // span holds the spring's stiffness, cross-section, relative velocity and direction, which
    // the general visits take from the record.
    template <bool kRecordForces, bool kPlain>
    kavoro::DVect jointSpringKernel(SpringMechRecord& record, bool unitTimeStep, const JointSpan& span);
    // The visit of record's joint spring in a step of plainJointStep, in the common case: a
    // lattice spring without fluid joint, spring model, fixed normal, flat joint or multipliers
    // still to draw, between nodes not both of anisotropic materials.  Sets up only what its
    // kernel reads and gives the spring the force and gather's slot what the general visit
    // gives them (an empty slot for a spring that applies nothing).  False, with nothing
    // written, for a spring outside that case.  memo, when given, holds the series stiffnesses
    // of the chunk's last plain visit, and takes this one's.  Without kFlatJoints the caller
    // knows that no spring holds a flat joint (FlatJoint::anyExists() is false), and the
    // visit does not look for one.
    // row, when given, is the spring's row of the step's joint arrays (JointSpringArrays),
    // which stands for the checks and the set-up from the end nodes' materials; the end nodes
    // then come from the gather's list of ends.
    template <bool kFlatJoints>
    bool plainJointVisit(SpringMechRecord& record, SpringForceGather& gather,
                         const std::vector<MaterialRecord>& materials, JointStiffnessMemo* memo,
                         const JointSpringRow* row = nullptr);
    // plainJointVisit in three parts.  plainJointChecks: the checks and set-up of the visit
    // before its span, which leave the kernel's stiffness and cross-section in span and the end
    // nodes in ends; it clears the slot of a spring that applies nothing (kDone) and writes
    // nothing for a spring outside the common case (kRefused).  plainJointSpan: the span of a
    // spring found ready, its relative velocity and the lever arm along the joint normal; false,
    // with nothing written, when the span's sense against the joint plane is in doubt
    // (springsetup::senseIsClear).  plainJointFinish: the kernel and the stores.
    enum class PlainJointStart { kDone, kRefused, kReady };
    struct PlainJointEnds {
        const Node* node1 = nullptr;
        const Node* node2 = nullptr;
        std::int64_t end1 = 0;  // their indices
        std::int64_t end2 = 0;
    };
    template <bool kFlatJoints>
    PlainJointStart plainJointChecks(SpringMechRecord& record, SpringForceGather& gather,
                                     const std::vector<MaterialRecord>& materials, JointStiffnessMemo* memo,
                                     JointSpan& span, PlainJointEnds& ends, const JointSpringRow* row);
    bool plainJointSpan(SpringMechRecord& record, const PlainJointEnds& ends, JointSpan& span,
                        kavoro::DVect& leverArm);
    void plainJointFinish(SpringMechRecord& record, SpringForceGather& gather, const JointSpan& span,
                          const kavoro::DVect& leverArm);
    // The joint springs of a chunk of a spring loop, visited the plain way with closed joints
    // computed four at a time in lanes (JointLaneChunk).  beginJointLanes readies chunk for a
    // chunk of this step, and tells in chunk.on whether its joint springs may go that way
    // (plainJointStep, on a processor with AVX).  visitJointInLanes visits the spring at
    // position as visitSpring would, or leaves it to the lanes, when visitSpring would hand it
    // to visitJointSpring; false, with nothing done, for any other spring.  finishJointLanes
    // visits the springs left to the lanes; a chunk calls it before it ends.  Only a chunk with
    // chunk.on may call the two.  record is the loop's record, whose spring and position the
    // visits set.  With finishesEarly, a step that sums directly takes the lanes too: the
    // caller's body then finishes the lanes before any spring stores the other way
    // (finishJointLanesBefore), so that every store comes in the list's order.
    void beginJointLanes(JointLaneChunk& chunk, const Global& global, bool finishesEarly = false);
    bool visitJointInLanes(JointLaneChunk& chunk, SpringMechRecord& record, SpringList::Position position);
    // visitJointInLanes for a chunk whose lanes are off (chunk.on false) in a plain joint step
    // (plainJointStep): the spring's plain visit at once, with the chunk's memo.
    bool visitJointWithMemo(JointLaneChunk& chunk, SpringMechRecord& record, SpringList::Position position);
    void finishJointLanes(JointLaneChunk& chunk, SpringMechRecord& record);
    // The bodies of the two: true when the spring's visit is done or left to the lanes, false,
    // with nothing written, for a spring the plain visit refuses.
    template <bool kFlatJoints>
    bool jointToLanes(JointLaneChunk& chunk, SpringMechRecord& record, const JointSpringRow* row = nullptr);
    template <bool kFlatJoints>
    void finishJointLanesOf(JointLaneChunk& chunk, SpringMechRecord& record);
    // In a chunk whose stores go in the list's order (JointLaneChunk::inOrder), finishes the
    // springs waiting in the lanes before the next spring stores, out of line
    // (finishJointLanesOutOfLine); record's spring and position stay as they were.
    template <bool kFlatJoints>
    void finishJointLanesBefore(JointLaneChunk& chunk, SpringMechRecord& record);
    template <bool kFlatJoints>
    void finishJointLanesOutOfLine(JointLaneChunk& chunk, SpringMechRecord& record);
    // What visitSpring does with a joint spring that the plain visit refused, without trying
    // that visit again: the general visit, with the chunk's memo told.
    void refusedJointVisit(JointLaneChunk& chunk, SpringMechRecord& record);
    // The body of updateSpringChunkWithJoints, built once as the processor's base instructions
    // give it and once for AVX (jointChunkInAvx), which encodes the same arithmetic with
    // three operands, one operation for one, and with kLanes computes the spans and kernels of
    // closed joints four at a time in the lanes of AVX registers, lane by lane the scalar
    // operations in their order, so both give the same bits.  Each builds it twice
    // more: with the flat-joint visits and fetches (flatJoints), and without them for a process
    // without flat joints (kFlatJoints false), whose visits and arithmetic are otherwise the same.
    void jointChunk(const Global& global, SpringList::Position first, SpringList::Position end, int threadIndex,
                    std::vector<BrokenSpringList>& broken, bool flatJoints);
    [[gnu::target("avx")]] void jointChunkInAvx(const Global& global, SpringList::Position first,
                                                SpringList::Position end, int threadIndex,
                                                std::vector<BrokenSpringList>& broken, bool flatJoints);
    template <bool kFlatJoints, bool kLanes>
    void jointChunkBody(const Global& global, SpringList::Position first, SpringList::Position end,
                        int threadIndex, std::vector<BrokenSpringList>& broken);
    // The body of setUpSpring and setUpJointSpring; without strengths the record's strengths
    // and strength ratio are left as they were.  ends, when given, receives the end nodes of a
    // spring set up (the visit's kernel reads them again).
    template <bool kStrengths>
    bool setUpSpringBody(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                         const double* constants, double resolution, Node** ends = nullptr);
    // With deferIntactLoss (a visit of the spring loop) the end nodes of a spring that breaks
    // through are queued for applyPendingIntactLosses instead of losing an intact spring at once.
    // end1 and end2 are the spring's end nodes (of the sub-lattice grid for a sub-lattice spring).
    // ring holds the values of the visit that its contacts share (see flatjointkernel.cpp).
    template <bool kEndOneForce>
    void flatJointSpringKernel(SpringMechRecord& record, Node& end1, Node& end2, const FlatJointRing& ring,
                               bool unitTimeStep, bool deferIntactLoss);
    // The flat-joint kernel's results for a ring whose contacts can be stepped side by side in
    // AVX lanes (see flatjointkernel.cpp): true with them in the record, the spring and the
    // contacts, false with nothing written.  Only code built for AVX may call it.
    template <bool kEndOneForce>
    [[gnu::target("avx")]] bool flatJointRingInLanes(SpringMechRecord& record, const Node& end1, const Node& end2,
                                                     const FlatJointRing& ring);
    // Makes flatJointPairs_ for a step from global's materials and the lattice's material rows
    // and opens the plain flat-joint visits to the step's spring loop (flatJointMaterials_),
    // whose threads count their plain visits.
    void prepareFlatJointPairs(const Global& global, std::size_t threads);
    // The set-up of plainFlatJointVisit: true with record, ends and ring set up for the kernel,
    // false with nothing written.
    bool plainFlatJointSetUp(SpringMechRecord& record, Node** ends, FlatJointRing& ring);
    // Clears the counts of the visits from the flat-joint arrays and, when allowed (the step's
    // intact springs take no arrays of their own), the step's plain flat-joint visits are open
    // (after prepareFlatJointPairs) and some flat joint exists, makes the arrays ready for it:
    // true when its spring loop may be updateSpringChunkWithFlatJoints, which keeps its spans'
    // geometry from step to step (FlatJointArrays::geometryKept).
    bool prepareFlatJointArrays(const Global& global, bool allowed);
    // Readies the joint arrays for a step of joint springs alone on threads threads; the arrays
    // the step's chunks visit from, or null when they take none.
    JointSpringArrays* prepareJointArrays(const Global& global, std::size_t threads);
    // The visit of updateSpringChunkWithFlatJoints of a spring with row of the flat-joint
    // arrays, its flat joint flat, its end nodes n1 and n2 and its span between them
    // (flatjointkernel.cpp), whose mark, ends and general-way and unbreakable flags the loop has
    // checked or the arrays vouch for; false, with nothing written, for one it leaves to
    // visitSpring.
    [[gnu::target("avx")]] bool arrayFlatJointVisit(SpringMechRecord& record, SpringForceGather& gather,
                                                    const FlatJointRow& row, FlatJoint& flat, Node* n1,
                                                    Node* n2, const FlatJointSpan& span,
                                                    HeldRecordSums* held);
    // The kernel and the store of a visit from the arrays whose ring did not go in lanes, with
    // the visit's relative velocity dv, length and normal, which it puts in record.
    [[gnu::noinline]] void flatJointRowInGeneral(SpringMechRecord& record, const FlatJointRow& row,
                                                 const kavoro::DVect& dv, double length, const kavoro::DVect& normal,
                                                 Node& end1, Node& end2, SpringForceGather& gather);
    // visitSpring, out of line, for the springs the lean flat-joint loop leaves to it.
    [[gnu::noinline]] void visitSpringOutOfLine(SpringMechRecord& record, SpringList::Position position,
                                                const std::vector<MaterialRecord>& materials,
                                                const double* constants, double resolution,
                                                BrokenSpringList* broken);
    // Its store of the kernel's results (force on end 2, moments on ends 1 and 2) into the
    // gather's slot of record's spring.
    void plainFlatJointStore(const SpringMechRecord& record, SpringForceGather& gather, const kavoro::DVect& force,
                             const kavoro::DVect& moment1, const kavoro::DVect& moment2);
    // updateFlatJointSpring and visitFlatJointSpring built for AVX, each ring tried in lanes first.
    [[gnu::target("avx")]] void updateFlatJointSpringInLanes(SpringMechRecord& record, bool unitTimeStep);
    [[gnu::target("avx")]] void visitFlatJointSpringInLanes(SpringMechRecord& record,
                                                            const std::vector<MaterialRecord>& materials,
                                                            const double* constants, double resolution);
    // The gather whose slot a joint or flat-joint visit of record fills straight from its
    // kernel's results, or null when its forces take the general application (no gather, a
    // spring outside the list, or a per-spring tally of stimulated or fracture area).
    SpringForceGather* directSlotGather(const SpringMechRecord& record) const;
    // Stores force on end 2 and the moments on the ends into the slot of record's spring, as
    // the general application would, unless the spring is inactive; consumes the temperature
    // change of a thermal step.
    static void storeVisitedForce(SpringForceGather& gather, const SpringMechRecord& record,
                                  const kavoro::DVect& force, const kavoro::DVect& moment1,
                                  const kavoro::DVect& moment2);
    // Tiles [lo, hi] with the fill's brick replicas and makes a node of every record inside
    // the shape that the exclusion test lets in; replicas that reachable(centre, reach) rules
    // out are skipped whole.  Defined beside its three callers.
    // Under an MPI domain each process makes the nodes within its built margin, under global
    // ids that follow the whole model's nodes so far, and the count is the whole region's.
    template <class Inside, class Reachable>
    int fillRegion(Global& global, const kavoro::DVect& lo, const kavoro::DVect& hi, const Inside& inside,
                   const Reachable& reachable, const RegionFill& fill);
    // Gives the region nodes a decomposed fill made here from place firstNew on (each with its
    // replica and place in it) their global ids from every replica's count on the one process
    // that counted it (replicaNodes, summed here over the processes), raises a seam's top to
    // the highest over the processes and returns the whole region's node count.  A
    // localFailure, or one on another process, throws on every process first.  Collective.
    int numberDistributedRegionNodes(IMPIDomain& domain, NodeArray::Position firstNew,
                                     std::vector<std::int64_t>& replicaNodes,
                                     const std::vector<std::int64_t>& replicaOfNode,
                                     const std::vector<std::int64_t>& placeInReplica, const QString& localFailure,
                                     const RegionFill& fill);
    // The lattice block in file order, without the clean-up of a failed restore.
    void archiveBlock(const ModelData& model, Archive& ar, Global& global, const LatticeBlockHooks& hooks);
    // Saving the node and spring sections of a model decomposed over MPI processes
    // (latticeblockmpi.cpp): every process's own records are gathered to rank 0, which writes
    // them in ascending global id and returns their count; the others return 0.  Collective.
    int archiveNodesAcrossRanks(Archive& ar);
    int archiveSpringsAcrossRanks(Archive& ar);
    // The latency list of a decomposed model: gathered to rank 0 by global spring id on
    // save; on restore each process keeps the entries of the springs it computes.
    // Collective when saving.
    int packLatencyAcrossRanks(Archive& ar);
    // Saves one event list of a decomposed model: each event is written once, by the owner
    // of its first member's first end node (without members: of its position), with its
    // members as the springs' places in the file; rank 0 writes the events of all processes
    // in the order one process keeps them (their places in the restored list, then the
    // events made since by id).  Collective.
    void archiveEventsAcrossRanks(Archive& ar, const QList<AE*>& events);
    // After a decomposed restore read both event lists whole: keeps the events that a spring
    // held here is a member of or links to, and those without a held member whose position
    // lies in this process's box; the rest are deleted.  Each kept event remembers its place
    // in the file.
    void keepRestoredEventShare();
    // Cuts the lattice just read whole to this process's box with its ghosts within the
    // margins (springs keep their places in the file as global ids) and reports the counts;
    // returns the number of springs kept.  Collective.
    int keepRestoredShare(didodave::MPIDomainSimple& domain, const didodave::ShrinkMargins& margins);
    // Empties what a restore fills: nodes, springs, joint records, events, boreholes, the
    // latency list, histories, the source and the search structures.
    void discardRestoredState();
    // Marks the nodes inside a seam of DXF triangles with the seam's marks and returns the
    // middle of the marked nodes' box ((0, 0, 0) for none); raises highest to the highest
    // marked node's z.
    static kavoro::DVect markDXFSeam(const Global& global, const ModelData& model, const Seam& seam, int index,
                                     NodeArray& nodes, const kavoro::DCube& modelBox, double& highest);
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
    // Refers to springs_, owns none; filled again by a const search (see springCells), under
    // springCellsLock_.
    mutable LatticeCellSpace springCells_;
    mutable int springCellsLock_ = 0;
    mutable std::atomic<bool> springCellsReleased_{false};
    void fillSpringCells() const {
        if (springCellsReleased_.load(std::memory_order_acquire)) [[unlikely]]
            refillSpringCells();
    }
    void refillSpringCells() const;
    std::array<double, 6> brickBox_{};              // m
    std::vector<JointProp*> jointProps_;            // owned
    kavoro::IKernelOutput* output_ = nullptr;       // not owned
    std::atomic<int> brokenSpringCount_{0};
    std::vector<ICluster*> clusters_;               // the clusters of ownedClusters_, same order
    std::vector<std::unique_ptr<Clust>> ownedClusters_;
    ModelData* model_ = nullptr;                    // borrowed: the description clusters were built from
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
    QSet<const Node*> clusterNodeSet_;              // borrowed from nodes_
    FluidJoint* fluidNetwork_ = nullptr;            // borrowed: the model driver owns it
    std::vector<kavoro::FArray<ClusterAccumulator>> clusterAccumulators_;
    // Flat-joint springs that broke in the spring loop and wait for their fluid joint, one
    // queue per thread of the loop, with the pressure their visit gave the new joint.
    struct PendingCrackJoint {
        SpringML* spring = nullptr;
        double pressure = 0.0;
    };
    std::vector<std::vector<PendingCrackJoint>> pendingCrackJoints_;
    // Over several processes, the ghost springs that carry a joint or a flat joint, by list
    // position, and what the list was taken from (the list's changes and size, the first
    // ghost's position, the springs' joint writes).  The step's kernels decide such a spring's
    // joint state (its failure, its flat joint's contacts) on every process that holds it,
    // and the fluid's pipes at it read that state: the spring loop leaves the other ghost
    // springs out, these are visited after it (visitGhostJointSprings).
    std::vector<SpringList::Position> ghostJointSprings_;
    std::array<std::uint64_t, 4> ghostJointSpringsKey_{};
    // The cluster links and tallies the visits of a spring loop on several threads leave to
    // replayVisitMemberships, one list per thread of the loop: the spring's list position, the
    // spring, and what the visit left (its links come first at that position, then its
    // stimulated areas, then its fracture-area tally).
    enum class VisitNote : std::uint8_t { Links, StimulatedArea, FractureArea };
    struct VisitMembership {
        qsizetype position = -1;
        SpringML* spring = nullptr;
        VisitNote note = VisitNote::Links;
    };
    std::vector<std::vector<VisitMembership>> visitMemberships_;
    std::vector<VisitMembership> visitMembershipOrder_;  // the replay's scratch
    // The scratch of replayAcrossProcesses: per node the pass that last saw it and its link
    // state when that pass began.
    struct LinkState {
        int pathIndex = 0;
        ICluster* link = nullptr;
        std::uint64_t linkId = 0;
    };
    static LinkState linkStateOf(const Node& node);
    // Over several processes, the notes in the order one process makes them, which is the order
    // of the springs' global ids.  A process holds a node's every spring only where it owns the
    // node, and a chain of links that crosses a box face within one pass would reach a ghost
    // only at the next exchange: each process first makes the links of its notes on trial, with
    // each ghost holding, before each visit, what its owner's node held at that point of the
    // pass; the owners' changes of the nodes their neighbours hold travel until no process's
    // ghosts change, and the notes are then made for good.  Collective.
    void replayAcrossProcesses(std::vector<VisitMembership>& notes);
    // A noted link or tally, made now.
    void makeNote(const VisitMembership& note);
    // True where replayAcrossProcesses makes the links (a decomposed lattice over several
    // processes).
    static bool linksAcrossProcesses();
    std::vector<std::uint32_t> linkPassOf_;
    std::vector<LinkState> linkStateAtStart_;
    std::uint32_t linkPass_ = 0;
    std::vector<qint64> linkTouched_;             // the nodes a pass touched
    std::vector<LinkChange> linkOwnChanges_;      // a trial pass's changes of own nodes
    std::vector<LinkChange> linkGhostChanges_;    // the owners' changes the ghosts follow
    std::vector<LinkChange> linkReceivedChanges_; // the changes the last exchange brought
    bool notesVisitMemberships_ = false;  // the spring loop in progress notes them
    // The end nodes of flat-joint springs that broke through in the spring loop, one queue per
    // thread of the loop: they lose their intact spring after the loop, so that every spring of
    // the loop reads the counts the step began with, whichever thread reaches it first.  Kept
    // from step to step so that a step does not allocate once the queues have grown.
    std::vector<std::vector<Node*>> pendingIntactLosses_;
    bool eventsMerged_ = false;
    // s: the mechanical step the processes of a decomposition last agreed on
    // (synchronizeTimestep), and the steps that breaks on this process gave below it since:
    // each with the break's place in the step's breakage selection (breakPlace_ while
    // breakAcrossRanks breaks a spring; kBreakPlaceAfterSelection for the sub-lattice's breaks
    // and any other), guarded by stepLoweringLock_.
    struct StepLowering {
        std::int64_t place;
        double step;  // s
    };
    double synchronizedStep_ = 0.0;
    std::vector<StepLowering> stepLowerings_;
    // What the breakage reduction of the last decomposed force-displacement step told every
    // process (breakAcrossRanks); valid until the next step begins.  The time values were
    // agreed with it, and again after any break.
    struct StepAgreement {
        bool valid = false;
        bool impermeableJointFailed = false;  // on some process, in the step's spring loop
        bool fluidMapsChanged = false;        // some process's fluid lists need an update
        bool springsBroke = false;            // the selection broke springs
    };
    StepAgreement stepAgreement_;
    // The time values of this process and their agreement (synchronizeTimestep): the values
    // that travel first in the reduction, and what every process then takes from the smallest.
    static constexpr int kTimeValues = 4;
    void localTimeValues(const Global& global, double* values) const;
    void takeAgreedTimeValues(Global& global, const double* local, const double* smallest);
    int stepLoweringLock_ = 0;
    std::int64_t breakPlace_ = kBreakPlaceAfterSelection;
    // The first id above those of a decomposed restore; new events of a decomposition are
    // numbered from it (nextEventId).
    std::int64_t eventIdBase_ = 0;
    int changeCount_ = 1;
    int maxSpringCandidates_ = 0;
    int maxLatencyListSize_ = 0;
    QMap<std::int64_t, std::int64_t> nodeFileOrder_;
    QMap<std::int64_t, std::int64_t> springFileOrder_;
    MPI_Datatype clusterPairType_ = MPI_DATATYPE_NULL;
    std::vector<std::array<double, 2>> clusterSendPairs_;
    std::vector<std::array<double, 2>> clusterReceivePairs_;
    std::unique_ptr<SourcePlane> source_;           // owned; null until first use
    std::vector<Borehole*> boreholes_;              // owned
    std::array<QVector<double>, 4> stimulatedAreas_;
    QMap<ICluster*, QVector<double>> microcrackAreaHistoryA_;  // keys borrowed from clusters_
    QMap<ICluster*, QVector<double>> microcrackAreaHistoryB_;  // keys borrowed from clusters_
    // The exact sums behind the totals above and the global sheared volume, so that the cracks
    // of one step add up to the same totals whatever thread found them first.
    std::array<QVector<ExactTotal>, 4> stimulatedAreaSums_;
    QMap<ICluster*, QVector<ExactTotal>> microcrackAreaSumsA_;
    QMap<ICluster*, QVector<ExactTotal>> microcrackAreaSumsB_;
    ExactTotal shearedVolumeSum_;  // guarded by latticeLock_
    std::unique_ptr<SummedTallies> wholeTallies_;  // owned; see wholeTallies
    std::array<kavoro::DVect, 2> savedVectors_{};
    int restoredBrickNodeCount_ = 0;                // brick count read from a model-state file
    MotionControls motionControls_;
    // The weights of the last motion's restarts (nodemotion.cpp).
    RestartRecord restartRecord_;
    StepFlags stepFlags_;
    JointKernelSettings jointKernelSettings_;
    // The spring force slots and node incidence rows of the force-displacement step, kept
    // across steps; null until the first step that sums by node.
    std::unique_ptr<SpringForceGather> forceGather_;
    // forceGather_ while a force-displacement step fills its slots, else null.
    SpringForceGather* activeForceGather_ = nullptr;
    // forceGather_ when the last force-displacement step left its node sums to the motion.
    SpringForceGather* pendingForceGather_ = nullptr;
    // The motion that a step's spring loop runs as it goes (nodemotion.cpp), kept across steps
    // for its order of nodes; null until a step first runs one.
    std::unique_ptr<SpringLoopMotion> loopMotion_;
    bool motionOffered_ = false;
    std::int64_t nodesMovedInSpringLoop_ = 0;
    // The intact springs' rows and end nodes, kept across steps; null until the first step
    // that uses them.
    std::unique_ptr<IntactSpringArrays> intactArrays_;
    bool intactArraysEnabled_ = true;
    // What a plain flat-joint visit (plainFlatJointVisit) reads of a pair of end materials, the
    // sums and ratios the general set-up forms of their rows and values, by material index of
    // end 1 times flatJointMaterials_ plus that of end 2.  Made afresh by each step that visits
    // the plain way, from the tables as they are then; flatJointMaterials_ is 0 while no
    // visit may take that way (outside such a step's spring loop).
    struct FlatJointPair {
        double stiffnessSum = 0.0;  // the two materials' lattice normal-stiffness rows
        double tensileSum = 0.0;    // their tensile-force rows
        double shearFactor = 0.0;   // a contact's shear over tensile strength, of their strength ratio
        bool plain = false;         // false between two anisotropic materials: the general way
    };
    std::vector<FlatJointPair> flatJointPairs_;
    int flatJointMaterials_ = 0;
    // The plain flat-joint visits of the last step, a count a thread on a line of its own.
    struct alignas(64) ThreadCount {
        qsizetype count = 0;
    };
    std::vector<ThreadCount> plainFlatJointVisits_;
    // The visits from the flat-joint arrays of the last step, counted likewise.
    std::vector<ThreadCount> flatJointArrayVisits_;
    // The flat-joint springs' rows and flat joints, kept across steps; null until the first
    // step that uses them.  The arrays read the step's table of material pairs.
    friend class FlatJointArrays;
    std::unique_ptr<FlatJointArrays> flatJointArrays_;
    bool flatJointArraysEnabled_ = true;
    // The joint springs' rows, kept across steps; null until the first step that uses them.
    // stepJointArrays_ is set for the spring loop of a step that visits from them.
    std::unique_ptr<JointSpringArrays> jointArrays_;
    JointSpringArrays* stepJointArrays_ = nullptr;
    // While a step of joint springs alone runs its loop: its lanes read their ends from the copy
    // of the node states the intact springs read, refreshed for the step; and whether the last
    // step's did.
    bool stepJointStates_ = false;
    bool jointLanesReadNodeStates_ = false;
    bool jointArraysEnabled_ = true;
    // The visits from the joint arrays of the last step, counted as the flat joints'.
    std::vector<ThreadCount> jointArrayVisits_;
    // One list a thread of the spring loop's candidates for breakage, kept from step to step so
    // that a step neither allocates nor clears their inline room.
    std::vector<BrokenSpringList> brokenLists_;
    // Where the node loops' thread ranges begin (see alignSpringChunksWithNodes), and those the
    // spring list's chunk table was made for.
    std::vector<NodeArray::Position> nodeRangeBounds_;
    std::vector<NodeArray::Position> alignedNodeRangeBounds_;
    // The force gather's list (its build count) whose blocks the chunk table was made on; 0 for
    // a table made without them.
    std::uint64_t alignedBlocksBuild_ = 0;
    std::atomic<int> permeableJointCount_{0};
    std::array<int, 4> stimulatedAreaLocks_{};  // one per total of stimulatedAreas_
    int tensionTallyLock_ = 0;                  // guards microcrackAreaHistoryA_
    int jointTallyLock_ = 0;                    // guards microcrackAreaHistoryB_
    int latticeLock_ = 0;
    double matrixFlowTime_ = 0.0;                   // s of simulation time
    double matrixFlowTimestep_ = 0.0;               // s
    double thermalTime_ = 0.0;                      // s of simulation time
    double thermalTimestep_ = 0.0;                  // s
    bool restoringJointProps_ = false;              // archiveJointProps is reading records
};

} // namespace voduzavavedur
