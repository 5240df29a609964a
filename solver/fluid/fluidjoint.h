#pragma once
// The fracture fluid network of a running model: it owns every fluid joint and pipe of this
// process, the fluid property records, the flow settings, the fluid time step and the chain of
// pressure groups, and runs the parallel flow loops over its two element lists.
//
// Life: the model driver creates one network while it initialises a model whose fluid flow
// option is on and deletes it with the model (by its concrete type).  Initialisation calls, in
// order: setUpFluidProperties, setSettings (FlowSettings::fromModel), createFJoints, setUp.
// Springs that break later get their joints from createFJointAtSpring (the lattice calls it
// once the network is attached with Lattice::setFluidNetwork).
//
// One fluid step of the cycle calls the loop entry points below (each a parallel loop on the
// global thread pool that returns when all workers are done), in the driver's order:
//   runConductanceAndFlowPasses, computeFluidTimeStep (or runClearConductanceSums in the steps
//   that keep the time step; without a ghost exchange both are the passes' last walk), then
//   per sub-step updateGroupAverages, runPressureUpdate, runFlowPass and, with the
//   aperture-cap effect 1, deleteGroups.
//
// Threads: everything but the loop bodies runs on the thread that drives the model; the only
// operation that may be called from inside a parallel loop is createFJointAtSpring, which
// serialises itself on the creation lock.

#include "fluid/fjoint.h"
#include "fluid/fjointgrid.h"
#include "fluid/flowsettings.h"
#include "fluid/fluidlists.h"
#include "fluid/fluidproperties.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/seamporepressure.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <mpi.h>

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace voduzavavedur {

class Archive;
class Global;
class Clust;
class IMPIDomain;
class Lattice;
class ModelData;
class ProppantProperties;
class SpringML;
struct FlowContext;

// The fluid volumes (m3) that the pressure updates moved on their rarer paths since the tallies
// were set (FluidJoint::setPressureTallies): what a filling joint took beyond its volume, what
// a full joint's aperture would have taken beyond the aperture limit, and the drainage a full
// joint's negative pressure asks for after its aperture has already given up the outflow.
// Added to from the threads of the walk, on those paths only.
struct PressureUpdateTallies {
    std::atomic<double> overflow{0.0};
    std::atomic<double> aboveLimit{0.0};
    std::atomic<double> drainAfterOutflow{0.0};
    std::atomic<long long> overflowJoints{0};
    std::atomic<long long> aboveLimitJoints{0};
    std::atomic<long long> drainJoints{0};
};

// The combined results of one thread's chunks in the time-step loop: the smallest stable step
// by the joint stiffness (x) and by the fluid modulus alone (y), and the largest ratio of a
// joint's weighted conductance to its volume (z).
struct TimeStepTriple {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// One thread's share of the fluid-joint totals, in fixed point so that the totals do not
// depend on how the joints were split among the threads.
struct JointTotalSums {
    kavoro::Accumulator x, y, z;
};

// The combined results of one thread's chunks in the pipe-flow loop, and the pass's flags.
struct FlowPassRecord {
    double maxFlow = 0.0;        // m3/s, largest |pipe flow rate|
    // Pa s, sum of the pipes' effective viscosities, in fixed point so that the average does
    // not depend on how the pipes were split among the threads.
    kavoro::Accumulator viscositySum;
    std::int32_t pipeCount = 0;  // pipes that added to viscositySum
    bool formGroups = false;     // join saturated joints into pressure groups
    bool light = false;          // skip aperture updates, two-fluid mixing and corrections
    bool recompute = false;      // recompute the conductances
};

// What one pipe gives both its ends in a conductance pass, kept until the ends take it: the
// conductance sums gain both values.  A pipe the pass skipped gives 0 and 0, which leave the
// sums as they are.
struct ConductanceShare {
    double conductance = 0.0;  // m3/(s Pa)
    double weighted = 0.0;     // conductance x pipe length
};

// What one pipe gives its two ends in a flow pass besides its flow, kept until the ends take
// it: with carry, end 1 gains proppant and fluid fraction over its volume and end 2 loses them
// over its own.  A pipe the pass skipped gives nothing (parts 0).  The flow itself, which end 1
// gains and end 2 loses, is kept in an array of its own.
struct PipeShare {
    static constexpr std::uint32_t kCarry = 4;
    double proppant = 0.0;     // proppant volume moved into end 1
    double fluid = 0.0;        // high-viscosity fluid volume moved into end 1
    std::uint32_t parts = 0;   // which of the above the ends take
};

// What the pipe passes read of a joint, copied by the joint pass before them into one array, so
// that a pipe reads one short record at each end instead of several lines of the joint.
struct PipeEndState {
    double head = 0.0;  // Pa: pressure plus the fluid's weight above z = 0
    double saturation = 0.0;
    double proppantStress = 0.0;
    double proppantConcentration = 0.0;
    std::int32_t pipeCount = 0;
    bool active = false;    // activeCache
    bool excluded = false;  // flowExcluded()
};

// The two pointers of a joint that the pressure walk reads from the joint's second line and
// nothing else there: its spring (for the spring's copy of the pressure) and its connectivity
// path (for the upstream search).  The first walk of the conductance and flow passes, which
// reads that line anyway, copies them into one array by joint position, so that the pressure
// walks after it read 16 bytes a joint instead of the line (FluidJoint::currentJointLinks).
struct JointLinks {
    SpringML* spring = nullptr;             // borrowed
    const ICluster* springPath = nullptr;  // borrowed
};

// What the joint walk that ends the conductance and flow passes reads of a joint's first line
// (besides the pressure, which only the Carter leak-off reads): whether the walk skips the joint
// and its spring's bulk factor, for the time step.  The first walk of the passes, which reads
// that line anyway and leaves these values as they stay until the last walk, copies them into
// one array by joint position (FlowContext::firstWalkStates).
// The last walk itself leaves in the same record whether it left the joint's conductance sums
// at zero, and their quanta: the sums' line holds nothing else that walk reads, so the walk of
// the next passes, which starts the sums from zero and clears them again, need not read it
// while the network vouches that no other walk wrote the sums since
// (FluidJoint::clearedSumsKnown).
struct JointSkipState {
    double springBulkFactor = 0.0;  // FJoint::springBulkFactor
    bool active = false;            // FJoint::activeCache
    bool remote = false;            // FJoint::remote
    // Both conductance sums were zero when the last walk of the passes left the joint, with
    // these shifts (kavoro::Accumulator::shift) of conductanceSum and weightedConductance.
    bool sumsClear = false;
    std::int16_t conductanceShift = 0;
    std::int16_t weightedShift = 0;
};
static_assert(sizeof(JointSkipState) == 16);

// The joint count from which the flow walks stream their dense records past the caches
// (FluidJoint::streamJoints): a walk over 2^17 joints (their objects and springs) or over
// their pipes moves some tens of megabytes, more than a last-level cache holds, so a record is
// gone from the caches before the next walk reads it.
inline constexpr qsizetype kStreamJoints = qsizetype(1) << 17;

// What runConductanceAndFlowPasses does in its last walk of the joints besides taking the
// flows: nothing more, the walk of computeFluidTimeStep, or that of runClearConductanceSums.
enum class AfterFlowPasses { Nothing, TimeStep, ClearSums };

class FluidJoint final : public IFJointContainer {
public:
    // The empty network.  With an active MPI domain the lists learn the domain and the
    // time-step reduction's datatypes and operation are made.  The network's settings become
    // the ones the joints' capped-aperture getters read.
    FluidJoint();
    // Deletes every joint, pipe and group (they return to their pools) and the MPI types.
    ~FluidJoint();
    FluidJoint(const FluidJoint&) = delete;
    FluidJoint& operator=(const FluidJoint&) = delete;

    // ---- IFJointContainer ----
    IFJoint* getFJoint(int index) const override;
    int getFJointCount() const override { return static_cast<int>(fjoints_.size()); }
    IPipe* getPipe(int index) const override;
    int getPipeCount() const override { return static_cast<int>(pipes_.size()); }
    const double& getMaxFlowRate() const override { return maxFlowRate_; }
    void setSaturation(const double& value) override;

    // ---- Configuration ----
    // Rebuilds the fluid records from the description and selects the fluid(s) in use.
    void setUpFluidProperties(const ModelData& model);
    FluidTable& fluids() { return fluids_; }
    const FluidTable& fluids() const { return fluids_; }
    // The settings the kernels read; the driver keeps them current.
    const FlowSettings& settings() const { return settings_; }
    FlowSettings& settings() { return settings_; }
    void setSettings(const FlowSettings& settings) {
        settings_ = settings;
        settings_.twoFluidMode = !fluids_.singleFluid();
    }
    // The proppant values of the wellbore flow container (borrowed; the container owns them),
    // or null without one: proppant is carried and settles only with them.
    const ProppantProperties* proppantProperties() const { return proppant_; }
    void setProppantProperties(const ProppantProperties* proppant) { proppant_ = proppant; }
    // The lattice whose springs carry the joints (borrowed; the model owns it).
    // The seams' pore pressures the initial pressures read; setUp takes them from the model.
    const SeamPorePressures& seamPorePressures() const { return seamPorePressures_; }
    void setSeamPorePressures(SeamPorePressures seams) { seamPorePressures_ = std::move(seams); }

    Lattice* lattice() const { return lattice_; }
    void setLattice(Lattice* lattice) { lattice_ = lattice; }

    // ---- Construction of the network ----
    // The whole initialisation of a model's network in the driver's order: fluid records,
    // settings from global and model, joints at the joint springs, setUp, and attachment to
    // global's lattice so that springs broken from now on get joints.  Throws as setUp does.
    void initialise(Global& global, const ModelData& model);
    // Gives every spring of global's lattice that crosses a pre-existing joint a fluid joint
    // (aperture = the joint's aperture) and collects the SKIP_MECH springs into skipMech
    // (which receive none).  Also attaches the network to that lattice.
    void createFJoints(Global& global, std::vector<SpringML*>* skipMech);
    // Completes the network after createFJoints: flow calibration factor, fluid-joint grid,
    // pipes (two connection passes), the set-up loops, the first time step, the face flags
    // and, with the roller far-field boundary, the face pressures, and last the clusters'
    // conditions (initClusterConditions).  Throws kavoro::Exception
    // "Values are inconsistent on table 'flow calibration factor'" when two rows around the
    // fluid resolution factor are too close; nothing after the factor is done then.
    void setUp(Global& global, const ModelData& model, const std::vector<SpringML*>& skipMech);
    // The factor of the calibration table at the fluid resolution factor x (see setUp); 1 (the
    // cubic law unchanged) for an empty table.
    static double interpolateCalibrationFactor(const std::vector<std::pair<double, double>>& rows, double x);
    // Files every joint in the grid just before searching, so that each pair of joints is
    // examined once, and joins the pairs within the later joint's radius (fluid resolution x
    // mean node resolution factor of its spring).  Does nothing when pipes exist already.
    void connectFJoints();
    // Joins the joints whose springs share an end node with a SKIP_MECH spring to the joints
    // within 1.5 times the usual radius, without duplicating an existing pipe.
    void connectAroundSkipMechSprings(const std::vector<SpringML*>& skipMech);
    // Files joint in the grid and joins it by a pipe to every joint filed there within
    // radius; with pairs, a pair listed there is skipped and new pairs are added to it.
    void connectFJoint(FJoint* joint, double radius, JointPairSet* pairs);
    // Sets the six face flags of every own joint from its spring's end-node markers and its
    // position in the model box of global.
    void markBoundaryFaces(const Global& global);
    // Holds the pressure of the joints flagged for face (1 North ... 6 Down) with a positive
    // aperture at pressure (Pa), full; another face number changes nothing.
    void applyFacePressure(const double& pressure, const int& face);

    // ---- Initial pressures ----
    // Sets pressure (Pa) and saturation 1 on the active joints that pass the joint filter
    // (FJoint::matchesJointFilter; mode 0 selects none here) and have an aperture, with
    // setSpringPorePressure also their springs' pore pressure; with includeSprings every
    // spring of the lattice gets it as pore pressure.  Appends "Uniform pressure ... was
    // applied to N fluid nodes[ and M springs]" (MPa, or psi with imperial) to report.
    // With applySeamPorePressure a joint or spring whose first end node lies in a seam that
    // defines a pore pressure takes that seam's pressure instead (seamPorePressures).  Returns
    // true.
    bool applyUniformPressure(bool imperial, const double& pressure, int filterMode, const QString& jointSetName,
                              bool includeSprings, bool setSpringPorePressure, bool applySeamPorePressure,
                              QString& report);
    // Sets p = pressureAtReference + gradient x (referenceElevation - z) on the active joints
    // with an aperture that pass the filter (mode 0: all), full where p > 0 and empty
    // elsewhere; with includeSprings also on every active spring (without a fluid joint when
    // setSpringPorePressure) at its mean z; the seams' pressures replace these values as in
    // applyUniformPressure.  Returns the report line.
    QString applyPressureByElevation(bool imperial, const double& pressureAtReference, const double& gradient,
                                     const double& referenceElevation, int filterMode, const QString& jointSetName,
                                     bool includeSprings, bool setSpringPorePressure, bool applySeamPorePressure);

    // ---- Joints at broken springs ----
    // Gives spring (a lattice spring just broken or opened) a fluid joint filled at
    // saturation 1, with state = connect, the given aperture (else 1e-4 x the local spring
    // resolution; never below 1e-6), files it in the grid and, with connect, joins it to
    // every joint within its radius.  With isolateClusters a pipe between a blocking
    // cluster's joints and others is impermeable.  Sub-lattice springs get nothing.  Safe
    // from several threads at once (the whole creation holds the creation lock).
    void createFJointAtSpring(SpringML* spring, Lattice* lattice, bool isolateClusters, bool connect,
                              const double* aperture);
    // The joint of a spring that broke while the model runs: createFJointAtSpring with the
    // clusters isolated, connected and the default aperture; the joint owes the fluid of its
    // volume (FJoint::owedVolume) until the flow from its neighbours has brought it, so that
    // a crack adds no fluid to the network.
    void createCrackFJoint(SpringML* spring, Lattice* lattice);

    // ---- Flow loops (the cycle's entry points) ----
    // Recomputes fTimeStep, fTimeStep1 and fBulkModUns from the joints' volumes and
    // conductance sums (and updates every joint's volume); all processes end with the same
    // values, also while each sets up its own part of a decomposed model (collective then).
    // Bounded by the maximum fluid time step.
    void computeFluidTimeStep();
    // Zeroes the conductance sums of every active joint.
    void runClearConductanceSums();
    // Recomputes every pipe's conductance and adds it to its end joints' sums.
    void runConductancePass();
    // Starts each joint's inflow sum (matrix inflow, or the Carter leak-off loss), resets the
    // clusters' pressure drops, then computes every pipe's flow rate (recomputing conductances
    // with recompute) and adds it to its ends; stores the network's largest flow rate and the
    // average viscosity.  Reads the simulation time of Global::instance for the leak-off.
    void runFlowPass(bool light, bool recompute);
    // runClearConductanceSums, runConductancePass and runFlowPass(light, recompute) in turn, with
    // the same results, in one walk of the joints fewer: the flow pass's joint pass takes the
    // conductance pass's shares, and the flow pass reads the conductance pass's end states.
    // The spring states are refreshed by the first walk (unless current), as by the clear.
    // With after TimeStep or ClearSums the call also does what computeFluidTimeStep or
    // runClearConductanceSums would do right after it, with the same results, and in three
    // walks in all: the first walk of the joints, one walk of the pipes for both passes, and
    // one of the joints that takes conductances, inflow and flows and then does the walk after
    // them.  Meant for a cycle that exchanges nothing between the passes and that walk.
    void runConductanceAndFlowPasses(bool light, bool recompute, AfterFlowPasses after = AfterFlowPasses::Nothing);
    // Turns each joint's net inflow of the step into saturation, pressure and (when allowed)
    // aperture, and copies the pressure to the spring unless skipSpringCopy.
    void runPressureUpdate(bool skipSpringCopy, bool keepAperture, bool scaled);
    // The four loops that prepare a fresh network: pipe counts, mean half lengths and
    // conductance sums.
    void runSetUpLoops();
    // While held, the loops above take each joint's spring state (active, excluded, bulk
    // factor, connectivity path) from the copy in the joint that the last refreshing pass
    // made, instead of reading the spring again in every pass: the cycle holds them from the
    // first pass of a fluid step to its last sub-step, between which no spring changes.  A
    // change of the joint list ends the hold, since new joints have no copy yet.
    void holdSpringStates(bool hold);
    // Drops the records of cleared conductance sums that the last walk of the conductance and
    // flow passes left for the next (JointSkipState::sumsClear): code that writes a joint's
    // conductance sums outside the loops above calls it, or the next passes may take a sum
    // for zero that no longer is.  The loops that write the sums call it themselves.
    void forgetClearedSums() { clearedSumsRecorded_ = false; }
    bool springStatesHeld() const { return springStatesHeld_ && heldJointStamp_ == fjoints_.stamp(); }
    // True when every joint's copy of its spring state is what a refresh would give: held, or
    // refreshed for every joint of the list as it is while the process's count of spring-state
    // writes (Spring::fluidStateWrites) stood at what it is now.  The walks that refresh every
    // joint then leave the springs alone.
    bool springStatesCurrent() const;
    // The joint count from which the walks stream the dense records they write for the next
    // walk past the caches (FlowContext::streamStores); kStreamJoints unless set.  Only the
    // timing depends on it.
    qsizetype streamJoints() const { return streamJoints_; }
    void setStreamJoints(qsizetype joints) { streamJoints_ = joints; }
    // The tallies the pressure updates add their rarer volume moves to, or null (the default):
    // a diagnostic run sets them and reads them; the updates only test the pointer on those
    // paths.  Borrowed: the caller keeps them alive while they are set.
    void setPressureTallies(PressureUpdateTallies* tallies) { pressureTallies_ = tallies; }
    PressureUpdateTallies* pressureTallies() const { return pressureTallies_; }

    // ---- Injected fluid temperature ----
    // Carries the injected-fluid share (secondaryValue) along every own active pipe over the
    // fluid time step, upstream share times flow rate, into the ends' pending changes; what
    // one end gains the other loses.  Nothing moves through a pipe with an end of no volume.
    void transportInjectedFraction();
    // Adds the pending change to the share of every own active joint whose spring no cluster
    // claimed (a cluster's joints keep theirs); a joint whose share has reached 0.5 imposes
    // the model's injected fluid temperature on its spring once and marks its front.
    void applyInjectedFraction(Global* global);

    // ---- Cluster conditions and cluster passes ----
    // Counts each cluster's own joints (by the spring's cluster; counts accumulate over
    // calls) and applies every cluster's condition at the simulation time to them.
    void initClusterConditions();
    // Applies every lattice cluster's condition at the simulation time to the joints of its
    // joint set (getFJointsInside), in cluster order: mode 0 holds the pressure, mode 1
    // shares the injection rate over the counted joints, other modes do nothing.
    void applyClusterConditions();
    // Adds each own active joint's aperture to its spring's cluster: the largest into
    // maxAperture, the sum into averageAperture and the count into averageApertureCount (the
    // driver zeroes the three before and turns sum and count into the average after).
    void accumulateClusterApertures();
    // Copies the lattice clusters' path sets into the joints' pathCluster marks; the cluster
    // passes and the pressure update call it first.
    void refreshPathClusters();
    // Network totals over own joints: x the volume of joints with more than one pipe and a
    // pressure in (0, 20 MPa); y and z the outflow and inflow of joints with held pressure.
    TimeStepTriple runSumJointTotals();
    // Gives the own active joints of an active cluster at least apertureThreshold wide the
    // cluster's stage proppant increment as pending change, every other own active joint none.
    void runSetClusterProppantIncrements(double apertureThreshold);
    // Applies the pending proppant changes of the joints of active clusters (cluster
    // proppant switch on; mode 1 gives path joints the bucket concentration).
    void runApplyProppantChange();
    // Lets proppant settle along the pipes between cluster's joints towards lower pressure;
    // returns the proppant volume handed to the path joints, summed over the processes of a
    // decomposed run (then collective).
    double runSettleProppantInClusters(Clust* cluster);
    // Sets the own active joints of active clusters to the path pressure or the ramped
    // negative pressure drop (not in a fully plugged cluster).
    void runSetClusterJointPressures();
    // The simplified cluster logic's Carter leak-off over the fluid time step: every joint with a
    // cluster whose crack carries fluid to it (a broken spring, or a joint spring that is not
    // impermeable) leaks as flowkernels::addCarterLeakOff gives it.  The model driver runs it
    // once per fluid step, before the step's first mechanical step.
    void runSimplifiedLeakOff();
    // Carries cluster's pressure from its path out along the upstream joints for the flow
    // rate q (m3/s).  Returns the path joints' volume; waiting counts the joints whose
    // upstream joint has no pressure yet.  In a decomposed run both are summed over the
    // processes and the ghost joints then take their owners' pressures (collective).
    double runPropagateClusterPressure(Clust* cluster, double q, std::int64_t& waiting);

    // ---- Pressure groups ----
    // A new empty group at the head of the chain; the network owns it.
    FJointGroup* createGroup();
    // Moves source's members into target and destroys source.
    void mergeGroups(FJointGroup* target, FJointGroup* source);
    // Sets each group's pressure, fluid fraction and proppant concentration to the averages
    // of its members after this step's inflow (volume over modulus weights).
    void updateGroupAverages(bool scaleTimeStep);
    // Destroys every group and clears its members' references to it.
    void deleteGroups();
    // Takes every joint of removed out of the member lists of the groups and out of the
    // network's record of path marks (after an excavation); the other members keep their
    // order.
    void removeFJointsFromGroups(const QSet<IFJoint*>& removed);
    FJointGroup* groups() const { return groups_; }
    // The spin-lock word that guards group merges and the creation of joints.
    int& lockWord() { return lock_; }

    // ---- Restore and MPI ----
    // After a restore the joints' and pipes' cluster members hold cluster ids (as pointer
    // values); these replace each id by the cluster of clusters with that id (every entry a
    // Clust; a later one wins), or null.  A boundary pipe gets its cluster in both members and
    // every pipe is marked impermeable when either end's spring is an impermeable joint.
    static void resolveFJointClusters(const FJointList& joints, const std::vector<ICluster*>& clusters);
    void resolvePipeClusters(const std::vector<ICluster*>& clusters);
    // With an active MPI domain, enters a new joint's global id (the position id of its
    // position) or a new pipe's (the pair id of its ends' position ids) and hands the element
    // to the facade's communicator, which classifies it for the ghost exchange; without a
    // communicator a joint this rank does not own is marked ghost and remote, a pipe with no
    // end in this rank's box ghost.  Called under the creation lock.
    void registerFJointWithDomain(FJoint* joint);
    void registerPipeWithDomain(Pipe* pipe);
    // Makes the lists know domain and makes the time-step reduction's types, as construction
    // does under an active domain; for a network built before its model was decomposed.
    void attachDomain(IMPIDomain* domain);
    // After the lists were cut to this process's part: ids become places in the lists (pipes'
    // end ids follow), new joints and pipes take the next places, and the joint grid holds
    // this process's joints, filed in creationOrder (every joint of the list, in the order
    // they were created): the grid then visits the neighbours of a new joint in the order the
    // whole network does, so its pipes are made, and their lengths averaged, in the same order.
    void adoptShrunkLists(const std::vector<FJoint*>& creationOrder);

    // ---- Model-state file (fluidarchive.cpp) ----
    // Saves the network, or restores it into this newly constructed, empty network (its
    // lattice set, the lattice restored).  A restore refills fjointsById with every joint
    // under its id and links joints, pipes and groups by their stored ids; a damaged file
    // throws kavoro::Exception and leaves the network empty.  progress, when set, receives
    // 77, 74 and 88 as the sections pass.
    void archive(Archive& ar, QHash<std::int64_t, FJoint*>& fjointsById,
                 const std::function<void(int)>& progress = {});
    // After a save of a decomposed model, on rank 0: the id written for each fluid joint and
    // pipe, by the joint's global id and by the pipe's end pair key (pipeSaveKey); empty on the
    // other ranks.  The cluster lists saved after the network translate their joints with it.
    const QMap<std::int64_t, std::int64_t>& fjointSaveMap() const { return fjointSaveMap_; }
    const QMap<std::int64_t, std::int64_t>& pipeSaveMap() const { return pipeSaveMap_; }

    // ---- Values ----
    FJointList& fjoints() { return fjoints_; }
    const FJointList& fjoints() const { return fjoints_; }
    PipeList& pipes() { return pipes_; }
    const PipeList& pipes() const { return pipes_; }
    FJointGrid& grid() { return *grid_; }
    double fTimeStep() const { return fTimeStep_; }
    // Sets the fluid time step (s) the pressure update integrates with.
    void setFTimeStep(double dt) { fTimeStep_ = dt; }
    double fTimeStep1() const { return fTimeStep1_; }
    double fBulkModUns() const { return fBulkModUns_; }
    // The model time (s) the driver last advanced to with the network active, for the model
    // state.
    double time() const { return time_; }
    void setTime(double time) { time_ = time; }
    // The largest ratio of a joint's weighted conductance sum to its volume in the last
    // time-step computation, before the modulus scaling that fBulkModUns applies.
    double largestConductanceRatio() const { return largestConductanceRatio_; }
    double timeStepSafetyFactor() const { return timeStepSafetyFactor_; }
    double flowCalibrationFactor() const { return flowCalibrationFactor_; }
    void setFlowCalibrationFactor(double factor) { flowCalibrationFactor_ = factor; }
    // Average effective viscosity of the last flow pass (Pa s), 0 without contributing pipes;
    // the driver copies it into its own value.
    double averageViscosity() const { return averageViscosity_; }
    // The exact sum (Pa s) and the count behind averageViscosity: the open pipes this process
    // counts, so that a decomposed network's average is the sum of every process's over the
    // count of every process's.
    const kavoro::Accumulator& viscositySum() const { return viscositySum_; }
    std::int64_t viscosityPipeCount() const { return viscosityPipeCount_; }
    // Takes the next joint or pipe id (fetch-and-add; the first is 0).
    std::int64_t nextFJointId() { return nextFJointId_.fetch_add(1, std::memory_order_relaxed); }
    std::int64_t nextPipeId() { return nextPipeId_.fetch_add(1, std::memory_order_relaxed); }
    // Creates a joint at spring (id from the counter, position at the spring's midpoint in
    // lattice, linked both ways) and appends it; the caller sets the rest.
    FJoint* addFJoint(SpringML* spring, const Lattice& lattice);
    // Creates a pipe from joint1 to joint2 (ids from the counter) and appends it; the caller
    // sets length, aperture and the pipe sets of the ends.
    Pipe* addPipe(FJoint* joint1, FJoint* joint2);

    // ---- The order one process makes the joints in ----
    // Under a decomposition each process makes only the joints of its springs, so its joint
    // list does not tell the order in which one process holding the whole model would have
    // made them, which the listings of the joints follow.  Every joint made or restored in a
    // job of several MPI processes is therefore filed under its place in that order: a joint read
    // from a model-state file at its place in the file; one made while the model is built, or
    // by the crack joints of a step, after those before it by its spring's global id; a break
    // of a step by its place in the step's breakage selection (breakPlace); any other after
    // the step's breaks by its spring's global id.  The lattice tells where its steps begin
    // and end.
    // A new mechanical step begins: its crack joints come next.  Every process calls it at
    // the same points.
    void beginCreationStep();
    // The step's breaks are done: the joints made until the next step come after them.
    void endCreationStep();
    // The joint's place in that order (ascending keys give the order; a joint filed without
    // a place that fits a key, or not filed, gives a negative key: before the others, by
    // fallback, which must then tell them apart), or fallback without a domain.
    std::int64_t creationOrder(const FJoint& joint, std::int64_t fallback) const;
    // A restore begins: the joints it reads are filed at their places in the file
    // (fileRestoredJoint, placeInFile from 0), and the joints made later follow every one of
    // them.  Every process calls it.
    void restartCreationOrder();
    void fileRestoredJoint(const FJoint& joint, std::int64_t placeInFile);

private:
    // computed, or with applySeamPorePressure the pore pressure of the seam that holds spring's
    // first end node when that seam defines one.
    double seamOrComputedPressure(const SpringML& spring, double computed, bool applySeamPorePressure) const;
    friend class FluidNetworkArchive;  // fluidarchive.cpp: saves and restores the members below

    // Fills the per-thread scratch records for the pool's thread count.
    std::size_t threadCount() const;
    // Rebuilds the pipe ends of every joint when either list changed since the last build,
    // and sizes the pipe shares to the pipe list.
    void refreshIncidence();
    // Hands every joint the shares of its pipes (in pipe order), after a pipe pass: the
    // conductances after the conductance pass, the flows after the flow pass, and what the
    // flows carry when the pass left any (withCarries).  With after other than Nothing (and
    // the flows) each joint then takes the time step's volume update or the clear of its sums
    // in the same walk, and the time step is completed after it; with inflow as well (the
    // context of the flow pass's joint walk, and the conductances) each joint first takes its
    // conductances and starts its inflow as that walk would.
    void gatherPipeShares(bool withConductances, bool withFlows, bool withCarries,
                          AfterFlowPasses after = AfterFlowPasses::Nothing, const FlowContext* inflow = nullptr,
                          bool matrixFlow = false);
    // The parts of computeFluidTimeStep before and after its walk of the joints: the seeds of
    // the limits and the per-thread records, then their reduction (across the processes with
    // a domain) into fTimeStep, fTimeStep1 and fBulkModUns.
    void startFluidTimeStep();
    void finishFluidTimeStep();
    // The pipe loop of the flow pass and what follows it, after the pass's joint pass left the
    // end states: flows, the joints' gather, the clusters' pressure drops, the largest flow and
    // the average viscosity.
    // With sameConductances the conductance pass just before it left every pipe's conductance in
    // pipeConductances_, from the values this pass reads, and left the pipes' members to it.
    // after, inflow and matrixFlow as for gatherPipeShares.
    void runFlowPipes(bool light, bool recompute, bool sameConductances = false,
                      AfterFlowPasses after = AfterFlowPasses::Nothing, const FlowContext* inflow = nullptr,
                      bool matrixFlow = false);

    FJointList fjoints_;
    PipeList pipes_;
    std::unique_ptr<FJointGrid> grid_;
    FluidTable fluids_;
    SeamPorePressures seamPorePressures_;
    FlowSettings settings_;
    const ProppantProperties* proppant_ = nullptr;  // borrowed from the wellbore flow container
    std::vector<FJoint*> pathMarked_;              // joints with a pathCluster mark; reused
    std::vector<JointTotalSums> totalsScratch_;    // one per thread; reused
    Lattice* lattice_ = nullptr;  // borrowed
    double fTimeStep_ = 0.0;      // s
    double timeStepSafetyFactor_ = 1.2;
    double fBulkModUns_ = 0.0;
    double fTimeStep1_ = 0.0;   // s
    double time_ = 0.0;         // s
    double largestConductanceRatio_ = 0.0;
    double maxFlowRate_ = 0.0;  // m3/s
    double flowCalibrationFactor_ = 1.0;
    double averageViscosity_ = 0.0;  // Pa s
    kavoro::Accumulator viscositySum_;  // Pa s
    std::int64_t viscosityPipeCount_ = 0;
    std::atomic<std::int64_t> nextFJointId_{0};
    std::atomic<std::int64_t> nextPipeId_{0};
    int creationLock_ = 0;
    // The places of the joints in the order one process makes them (see creationOrder),
    // while an MPI domain is active; guarded by creationLock_ while a step makes joints.
    enum class CreationPhase : std::int64_t { StepCracks = 0, StepBreaks = 1, AfterBreaks = 2 };
    void fileCreation(const FJoint& joint, std::int64_t batch, CreationPhase phase, std::int64_t rank);
    static bool decomposedNetwork();
    std::unordered_map<const FJoint*, std::int64_t> creationOrders_;
    std::int64_t creationBatch_ = 0;
    CreationPhase creationPhase_ = CreationPhase::StepCracks;
    // The joints within reach of a joint being made, in the order it is piped to them; guarded
    // by creationLock_, reused.
    std::vector<FJoint*> nearScratch_;
    int lock_ = 0;
    FJointGroup* groups_ = nullptr;                // owned chain, newest first
    QMap<std::int64_t, std::int64_t> fjointSaveMap_;  // rank 0 after a decomposed save
    QMap<std::int64_t, std::int64_t> pipeSaveMap_;    // rank 0 after a decomposed save
    std::vector<TimeStepTriple> timeStepScratch_;  // one per thread, reused
    std::vector<FlowPassRecord> flowScratch_;      // one per thread, reused
    // The pressure walk's upstream searches (clusterkernels::UpstreamSearches): the positions
    // of the searching joints and the searched values of every joint as they were before the
    // walk; reused.
    std::vector<qsizetype> upstreamSearchers_;
    std::vector<double> pressuresBeforeWalk_;
    std::vector<std::uint8_t> activityBeforeWalk_;
    std::vector<std::uint8_t> searchMarks_;
    bool searchMarksClear_ = true;  // every mark 0 (false while a walk's searches are pending)
    std::vector<FJoint*> searchFound_;
    std::vector<std::uint8_t> searchAgain_;
    // The list stamp and size for which the joints' listPosition were last written by the
    // searches (refreshIncidence writes them too).
    std::uint64_t searchPositionsStamp_ = 0;
    qsizetype searchPositionsCount_ = -1;
    // The pipe ends of every joint: joint i's are incidence_[incidenceStart_[i] ..
    // incidenceStart_[i + 1]), each 2 x the pipe's position + 0 at end 1 or 1 at end 2, in
    // pipe order.  Ends at joints outside the joint list are kept apart (strayEnds_, same
    // coding) and take their shares on the calling thread.  Built for the list sizes and
    // stamps below.
    std::vector<std::uint32_t> incidenceStart_;
    std::vector<std::uint32_t> incidence_;
    std::vector<std::uint32_t> strayEnds_;
    // One per pipe of the list: the conductance pass's shares, dense so that the joints' gather
    // reads 16 bytes a pipe end, and the flow pass's carried shares.
    std::vector<ConductanceShare> pipeConductances_;
    std::vector<PipeShare> pipeShares_;
    // The flow pass's flow of each pipe into its end 1 (m3/s, 0 where the pass gave none), by
    // pipe position: dense, so that the joints' gather of the sub-steps reads 8 bytes a pipe end.
    std::vector<double> pipeFlows_;
    // The joint positions of each pipe's two ends (kNoJoint for an end outside the list), and
    // the end states of every joint, by position.
    static constexpr std::uint32_t kNoJoint = 0xFFFFFFFFu;
    std::vector<std::uint32_t> pipeEnds_;
    std::vector<PipeEndState> endStates_;
    // The joints' links (JointLinks) by position, as the first walk of the last conductance and
    // flow passes copied them, with what they were copied under: the joint list's stamp and
    // FJoint::springPathChanges().  Current only until the spring-state hold that follows the
    // passes ends (see currentJointLinks).
    std::vector<JointLinks> jointLinks_;
    // The first walk's copies for the last walk of the same passes (JointSkipState), by position.
    std::vector<JointSkipState> skipStates_;
    // The records of cleared conductance sums in skipStates_ (JointSkipState::sumsClear) hold
    // for the joints as they are: the last walk of the passes made them, on the list of the
    // stamp below, and no walk that writes the sums ran since.  Every loop entry point that
    // writes conductance sums other than that walk calls forgetClearedSums.
    bool clearedSumsKnown() const;
    bool clearedSumsRecorded_ = false;
    std::uint64_t clearedSumsStamp_ = 0;
    // jointLinks_ while they are what the joints hold: copied by the first walk of the passes,
    // the same list since, no joint's connectivity path changed since, and the spring states
    // held since (a hold that ends lets the walks refresh them, and the set-up and restore of
    // joints assign their springs outside any hold); else null.
    const JointLinks* currentJointLinks() const;
    bool jointLinksCopied_ = false;
    std::uint64_t jointLinksStamp_ = 0;
    std::uint64_t jointLinksPathChanges_ = 0;
    qsizetype incidenceJoints_ = -1;
    qsizetype incidencePipes_ = -1;
    std::uint64_t incidenceJointStamp_ = 0;
    std::uint64_t incidencePipeStamp_ = 0;
    bool springStatesHeld_ = false;
    std::uint64_t heldJointStamp_ = 0;  // the joint list's stamp when the hold began
    // The last walk that refreshed every joint's spring state, for springStatesCurrent: the
    // joint list's stamp and the count of spring-state writes when it began.
    void noteSpringStatesRefreshed(std::uint64_t stateWrites);
    bool springStatesRefreshed_ = false;
    std::uint64_t refreshedJointStamp_ = 0;
    std::uint64_t refreshedStateWrites_ = 0;
    qsizetype streamJoints_ = kStreamJoints;
    PressureUpdateTallies* pressureTallies_ = nullptr;  // borrowed
    MPI_Op reductionOp_ = MPI_OP_NULL;
    MPI_Datatype tripleType_ = MPI_DATATYPE_NULL;
    MPI_Datatype quadType_ = MPI_DATATYPE_NULL;
};

// Holds the network's spring states while it exists (FluidJoint::holdSpringStates).
class SpringStateHold {
public:
    explicit SpringStateHold(FluidJoint& network) : network_(network) { network_.holdSpringStates(true); }
    ~SpringStateHold() { network_.holdSpringStates(false); }
    SpringStateHold(const SpringStateHold&) = delete;
    SpringStateHold& operator=(const SpringStateHold&) = delete;

private:
    FluidJoint& network_;
};

} // namespace voduzavavedur
