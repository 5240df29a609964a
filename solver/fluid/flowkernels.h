#pragma once
// The per-chunk bodies of the flow loops: counting pipes and sizing joints, pipe conductance
// (the cubic law with its corrections), the time-step limits, pipe flow and the joint
// pressure update.  Each body walks one chunk [first, end) of the joint or pipe list through
// a plain pointer to the element array and reads everything else from a FlowContext made once
// per loop: no allocation, no hash look-up and no virtual call per element.

#include "fluid/fluidjoint.h"

namespace voduzavavedur {

class IMPIDomain;
class Node;
class ProppantProperties;
struct MaterialRecord;

namespace clusterkernels {
struct UpstreamSearches;
}

// What the bodies of one loop read besides the elements; made on the calling thread.
struct FlowContext {
    const FlowSettings* settings = nullptr;
    const FluidRecord* fluids = nullptr;         // the network's records
    const FluidRecord* model = nullptr;          // the model fluid's record
    const FluidRecord* base = nullptr;           // two-fluid mode: base fluid, else null
    const FluidRecord* highViscosity = nullptr;  // two-fluid mode: high-viscosity fluid, else null
    bool singleFluid = true;
    double calibration = 1.0;      // flow calibration factor v
    double dt = 0.0;               // s, fluid time step
    Node* const* nodes = nullptr;  // the lattice's node array (by index)
    qsizetype nodeCount = 0;
    bool checkGhosts = false;       // the list has a domain: skip remote joints and ghost pipes
    FluidJoint* network = nullptr;  // for group merges under its lock
    double simulationTime = 0.0;    // s, of the running model (0 without one)
    // The rock materials by index (leak-off coefficients of marked nodes); null without a
    // running model.
    const MaterialRecord* materials = nullptr;
    qsizetype materialCount = 0;
    const IMPIDomain* domain = nullptr;  // the active MPI domain, or null
    // While a process sets up its own part of a decomposed model: the decomposition, whose box
    // holds the joints whose time-step limits count (the others may lack pipes); else null.
    const IMPIDomain* limitsOfOwnJoints = nullptr;
    // The wellbore flow container's proppant values, or null without a container (then no
    // proppant moves).
    const ProppantProperties* proppant = nullptr;
    // The network holds its joints' spring states (FluidJoint::holdSpringStates): the joint
    // bodies read the joints' copies instead of refreshing them from the springs.
    bool springStatesHeld = false;
    // The network holds at least kFetchAheadJoints joints: its records outgrow the processor's
    // caches, so the loops ask for the lines of the elements ahead (fluidprefetch.h).  A smaller
    // network stays in the caches, where those requests would only cost time.
    bool fetchAhead = false;
    // The network holds at least its streamJoints() (kStreamJoints unless set): the dense
    // records that one walk writes for the next (the end states, the pipes' conductance shares
    // and flows) are streamed past the caches (fluidprefetch::streamStore).
    bool streamStores = false;
    // The settings whose aperture cap the pipes' capped apertures follow
    // (FJoint::activeSettings), or null for no cap.
    const FlowSettings* capSettings = nullptr;
    // The pressure update's record of the upstream searches it leaves for after its walk; null
    // in the other loops.
    clusterkernels::UpstreamSearches* upstreamSearches = nullptr;
    // For the joint walk that ends the conductance and flow passes (gatherAllSharesAndUpdateVolumes,
    // gatherAllSharesAndClearSums): every joint's JointSkipState by list position, as the joints
    // hold them, copied by the passes' first walk; the walk reads them there instead of the
    // joints' first lines.  Null: the walk reads the joints.
    // That walk also records there whether it left each joint's conductance sums at zero
    // (JointSkipState::sumsClear and the shifts), and with clearedSumsKnown takes the records
    // of the walk before as they stand: a joint recorded clear has its sums' line neither read
    // nor written when its ends take one block.
    JointSkipState* firstWalkStates = nullptr;
    bool clearedSumsKnown = false;
    // The network's diagnostic tallies of the pressure update (FluidJoint::pressureTallies), or
    // null: the update adds to them on its rare paths only.
    PressureUpdateTallies* pressureTallies = nullptr;
};

// The joint count from which the flow loops ask for lines ahead: some thousand joints and
// their pipes fill a second-level cache.
inline constexpr qsizetype kFetchAheadJoints = 4096;

// Builds the context of network for a loop over list (ghosts are checked when list has a
// domain).  Throws kavoro::Exception when the network has no model fluid.
FlowContext makeFlowContext(FluidJoint& network, bool checkGhosts);

namespace flowkernels {

// ---- Joint bodies ----
void resetPipeCounts(FJoint* const* joints, qsizetype first, qsizetype end);
void averagePipeHalfLengths(FJoint* const* joints, qsizetype first, qsizetype end);
// Zeroes the conductance sums of the active joints; refreshes their spring states unless held.
// With fetchAhead the loop asks for the lines of the joints and springs ahead.
void clearConductanceSums(FJoint* const* joints, qsizetype first, qsizetype end, bool springStatesHeld,
                          bool fetchAhead);
// Starts the step's inflow sum of every joint (the matrix inflow with matrixFlow, else 0) and,
// with Carter leak-off on, replaces it by the leak-off loss of the joints whose leak-off has
// started: 2 CL A / sqrt(t) after a spurt CS A at t = 0 (A = volume / aperture).  Leak-off
// starts in a joint of an active cluster with a non-negative pressure whose spring is not
// inside the cluster at both ends.
// With states, also copies each joint's end state for the pipe pass that follows.
void applyCarterLeakoff(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c, bool matrixFlow,
                        PipeEndState* states = nullptr);
// Copies each joint's end state, as the last joint pass left it, into states[position].
void copyEndStates(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                   PipeEndState* states);
// The end state of one joint as it stands (its spring state not refreshed).
PipeEndState endState(const FJoint& joint, const FlowContext& c);
// The Carter leak-off coefficient (m/s^0.5) and spurt loss (m) of a joint: the means of its
// end nodes' materials when either node carries the own-leak-off mark, else the model fluid's.
void leakoffCoefficients(const FJoint& joint, const FlowContext& c, double& carter, double& spurt);
// The same for a joint on a spring between the nodes end1 and end2.
void leakoffCoefficients(std::int64_t end1, std::int64_t end2, const FlowContext& c, double& carter, double& spurt);
// The simplified cluster logic's Carter leak-off of a crack's joint over the fluid time step
// c.dt at c.simulationTime: the joint starts leaking as the full flow's leak-off pass starts it,
// and while its cluster is active the volume lost goes to the joint's and the cluster's totals
// and to the cluster's carterIncVol.  A joint that c.domain does not own leaks nothing here.
void addCarterLeakOff(FJoint& joint, const FlowContext& c);
// Updates the joints' volumes and lowers triple.x and triple.y to their stable steps,
// raises triple.z to their weighted-conductance ratios.
void updateJointVolumes(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                        TimeStepTriple& triple);
// Updates the joints' pressures and saturations; a joint that must search for its upstream
// joint is listed in c.upstreamSearches instead, for clusterkernels::runUpstreamSearches once
// the walk is done (see UpstreamSearches).
// links, when given, holds every joint's spring and connectivity path by position, as the
// joints hold them (FluidJoint::currentJointLinks); the walk then reads them there.
void updateJointPressures(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                          bool skipSpringCopy, bool keepAperture, bool scaled, const JointLinks* links = nullptr);
// Adds to each joint of [first, end) the shares of its pipe ends (ends[start[i] ..
// start[i + 1]), coded 2 x pipe + end) in their order: no two joints share a sum, so no lock.
// conductances, flows (into end 1, by pipe) or shares (what the flows carry) may be null: that
// part is then not taken.
// With fetchAhead the loop asks for the lines of the joints and shares ahead.
void gatherPipeShares(FJoint* const* joints, qsizetype first, qsizetype end, const std::uint32_t* start,
                      const std::uint32_t* ends, const ConductanceShare* conductances, const double* flows,
                      const PipeShare* shares, bool fetchAhead);
// The joint walks of a conductance and flow pass after their first, and the walk after them, in
// one: each joint takes its conductance shares and starts its inflow as
// gatherConductancesAndStartInflow (with c) does, takes its flows as gatherPipeShares does (and
// what they carry, when shares is given), and is then updated as updateJointVolumes updates it
// (limits into triple) or, in the second, has its conductance sums cleared when it is active, as
// clearConductanceSums clears them with the spring states held.  The joints' copies of their
// spring states must be current (the first walk of the passes refreshed them); c is the context
// of the flow pass's joint walk, whose time step the leak-off takes.
void gatherAllSharesAndUpdateVolumes(FJoint* const* joints, qsizetype first, qsizetype end,
                                     const std::uint32_t* start, const std::uint32_t* ends,
                                     const ConductanceShare* conductances, const double* flows,
                                     const PipeShare* shares, const FlowContext& c, bool matrixFlow,
                                     TimeStepTriple& triple);
void gatherAllSharesAndClearSums(FJoint* const* joints, qsizetype first, qsizetype end, const std::uint32_t* start,
                                 const std::uint32_t* ends, const ConductanceShare* conductances,
                                 const double* flows, const PipeShare* shares, const FlowContext& c,
                                 bool matrixFlow);
// The joint passes of a conductance pass and the flow pass after it, each fused into one walk
// of the joints.  Together they do what clearConductanceSums, copyEndStates, gatherPipeShares of
// the conductance shares and applyCarterLeakoff (without states) do in turn.  The first copies
// the end states (the spring states refreshed unless c holds them) and leaves the conductance
// sums alone; the second starts the sums of the active joints from zero as it takes the shares,
// which is what clearing them in the first would do, and starts the inflow.  The end states of
// the conductance pass stay those of the flow pass, since neither walk changes what they copy.
// With links, the first also copies each joint's spring and connectivity path, as it leaves
// them, into links[position], and with skips its JointSkipState into skips[position].
void clearSumsAndCopyEndStates(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                               PipeEndState* states, JointLinks* links = nullptr, JointSkipState* skips = nullptr);
void gatherConductancesAndStartInflow(FJoint* const* joints, qsizetype first, qsizetype end,
                                      const std::uint32_t* start, const std::uint32_t* ends,
                                      const ConductanceShare* conductances, const FlowContext& c, bool matrixFlow);
// Adds the share of one pipe end (coded as in gatherPipeShares) to joint.
void takePipeShare(FJoint& joint, std::uint32_t pipeEnd, const ConductanceShare* conductances, const double* flows,
                   const PipeShare* shares);

// ---- Pipe bodies ----
void addPipeHalfLengths(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c);
// The joints' end states of a pipe pass: by joint position, with each pipe's two end
// positions; an end at stateCount or beyond is a joint outside the list, read directly.
struct EndStates {
    const PipeEndState* states = nullptr;
    qsizetype stateCount = 0;
    const std::uint32_t* pipeEnds = nullptr;  // 2 per pipe
    // Every pipe end lies in the list (below stateCount): a walk may skip the test per end.
    bool allListed = false;
};
// The pipe passes read the joints through their end states and leave what each pipe gives
// its ends in shares[pipe position], for gatherPipeShares; they write no joint.
// With forFlowPass a recomputing flow pass follows (see computePipeFlows): the pass leaves the
// conductance members of the permeable pipes to it, which writes them.
void computePipeConductances(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                             const EndStates& ends, ConductanceShare* shares, bool forFlowPass = false);
// The flow pass leaves each pipe's flow into end 1 in flows[pipe position] (0 where it gives
// none); what the flow carries goes to shares, which must be given when the pass carries
// proppant (a context with proppant values, a pass that is not light) and is not touched
// otherwise.
// conductances, when given, are the shares the conductance pass with forFlowPass left just
// before, from the same end states and pipes: a recomputing pass that is not light and does not
// change apertures takes each conductance from them instead of computing it again (the same
// value), except at a pipe across a cluster boundary, whose recomputation adds to the
// cluster's pressure drop.
void computePipeFlows(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c, FlowPassRecord& record,
                      const EndStates& ends, double* flows, PipeShare* shares,
                      const ConductanceShare* conductances = nullptr);

// computePipeConductances (forFlowPass with a recomputing record) and computePipeFlows (taking
// those conductances when the record recomputes) in one walk of the pipes, pipe by pipe, with
// the same results as the two in turn: a pipe's conductance reads nothing that the flows of the
// pipes before it write.
void computePipeConductancesAndFlows(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                                     FlowPassRecord& record, const EndStates& ends, ConductanceShare* conductances,
                                     double* flows, PipeShare* shares);

// ---- Single-element laws (exposed for tests and the kernels above) ----
// Fluid properties of a pipe: viscosity mu (Pa s), behaviour index n, flow coefficient Cf.
struct PipeFluid {
    double mu = 0.0;
    double n = 1.0;
    double cf = 0.0;
};
// The model fluid's properties, or in the two-fluid mode with mixing the mixture of the two
// fluids by the ends' mean fluid fraction (power-law viscosities from the last flow rate).
PipeFluid pipeFluid(const Pipe& pipe, const FlowContext& c, double cappedAperture, bool mix);
// Fluid density of a joint (kg/m3).
double jointDensity(const FJoint& joint, const FlowContext& c);
// Fluid bulk modulus of a joint (Pa).
double jointBulkModulus(const FJoint& joint, const FlowContext& c);

// The conductance of a pipe and the values the flow pass needs from it.
struct Conductance {
    double value = 0.0;  // m3/(s Pa)
    double q0 = 0.0;     // 8 v b^3 / (12 (N1 + N2)): the open-fracture flow scale
    bool openFracture = false;
};
// The conductance law: packed proppant, else the cubic law 8 v b^3 Cf / (N1 + N2) with the
// slurry, power-law, perforation and inertial corrections (all skipped with light).  dh =
// head of end 2 minus head of end 1 (Pa); h1, h2 the heads.  With addPressureDrop a pipe
// across a cluster boundary adds |dh| / (the cluster's boundary pipes) to its pressure drop.
Conductance pipeConductance(Pipe& pipe, const FlowContext& c, double b, const PipeFluid& fluid, double h1, double h2,
                            double dh, bool light, bool addPressureDrop);
// The same with the ends' states as the pipe pass copied them.
Conductance pipeConductance(Pipe& pipe, const PipeEndState& s1, const PipeEndState& s2, const FlowContext& c, double b,
                            const PipeFluid& fluid, double h1, double h2, double dh, bool light, bool addPressureDrop);

} // namespace flowkernels

} // namespace voduzavavedur
