#pragma once
// The elements of the fracture fluid network: fluid joints (FJoint), the pipes that join them
// (Pipe) and the groups of saturated joints that share one pressure (FJointGroup).
//
// A fluid joint sits at a spring that crosses a pre-existing joint or has broken into a
// microcrack; it carries pressure, saturation, volume and aperture.  A pipe joins two joints
// within the connection radius of each other and carries conductance and flow rate.
//
// The flow kernels work on these records directly through their public members, which are
// grouped by use: what every flow pass reads and writes comes first, set-up values, cluster
// links and saved-only values last.  Plot items and exports use IFJoint and IPipe instead.
//
// Concurrency: the conductance and flow passes over pipes write no joint: each pipe leaves what
// it gives its ends in a share of its own, and every joint then sums its pipes' shares in pipe
// order (FluidJoint::gatherPipeShares), so the sums are the same for any thread count.  The
// set-up count of pipe ends and the creation of pipes, which can reach one joint from two
// threads, change it under its lock word (lattice/spinlock.h).  Joints, pipes and groups live in the pools "fjointMemory", "pipeMemory" and
// "groupMemory"; the network (FluidJoint) owns them all.

#include "fluid/ifjoint.h"
#include "fluid/ipipe.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/thing.h"

#include <QList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavoro {
class BlockMemory;
}

namespace voduzavavedur {

class Clust;
class FJointGroup;
class FlowSettings;
class IMPIDomain;
class Pipe;
class SpringML;

class FJoint final : public kavoro::Thing, public IFJoint {
public:
    static constexpr kavoro::TType typeId = 1313935549;

    // Every value zero except state true (pressure follows the flow) and a leak-off start of
    // -1; the accumulators are seeded from the accumulator configuration.
    explicit FJoint(const std::int64_t& id);
    // Releases the pipe set (the pipes belong to the network).
    ~FJoint() override;
    FJoint(const FJoint&) = delete;
    FJoint& operator=(const FJoint&) = delete;

    // Joints live in the pool "fjointMemory".
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static kavoro::BlockMemory& pool();

    // The network's flow settings, which the capped-aperture and conductivity getters read;
    // set by the network while it exists, null otherwise (no cap applies then).
    static void setActiveSettings(const FlowSettings* settings);
    static const FlowSettings* activeSettings();

    // ---- IThing ----
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    quint64 getID() const override { return static_cast<quint64>(id); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    kavoro::DVect getLocation() const override { return position; }

    // ---- IFJoint ----
    kavoro::DVect getPosition(bool imperial) const override;
    double getPressure(bool imperial) const override;
    double getVolume(bool imperial) const override;
    double getBulkFactor() const override;
    double getAverageLength() const override { return averageLength.toDouble(); }
    double getUnitRate() const override { return conductanceSum.toDouble(); }
    ISpring* getSpring() const override;
    double getFlowRate(bool imperial) const override;
    int getState() const override { return state ? 1 : 0; }
    const double& getSaturation() const override { return saturation; }
    const double& getProppantConcentration() const override { return proppantConcentration; }
    const double& getSecondaryValue() const override { return secondaryValue; }
    double getInjectionRate(bool imperial) const override;
    std::int64_t getId() const override { return id; }
    double getAperture(bool imperial) const override;
    double getConductivity(bool imperial, const double& apertureLimit) const override;
    double getTemperature(bool imperial) const override;
    double getProppantStress() const override { return proppantStress; }
    void setProppantConcentration(const double& value) override { proppantConcentration = value; }
    void setSecondaryValue(const double& value) override { secondaryValue = value; }
    void setSaturation(const double& value) override { saturation = value; }
    void setPressure(const double& value) override { pressure = value; }
    void setInitialPressure(const double& value) override { pressure = value; }
    void setState(int value) override { state = (value & 0xFF) != 0; }
    void setInjectionRate(const double& value) override { injectionRate = value; }
    void setFlowRate(const double& value) override { flowRate.fromDouble(value); }
    void setAperture(const double& value) override { aperture = value; }
    void setVolume(const double& value) override { volume = value; }
    ICluster* getCluster() const override { return cluster; }
    const char* getTypeLabel() const override;
    double getCappedAperture() const override;
    IFJoint* getUpstreamFJoint() const override { return upstream; }
    bool isActive() const override;
    const double& getLeakoffStartTime() const override { return leakoffStartTime; }
    double getLeakoffVolume(bool imperial) const override;
    void setAuxValue(double value) override { auxValue = value; }
    double getAuxValue() const override { return auxValue; }
    const double& getFluidFraction() const override { return fluidFraction; }
    void setFluidFraction(const double& value) override { fluidFraction = value; }
    std::vector<int> getConnectedIds() const override;

    // ---- Class operations ----
    // The fracture conductivity in SI (m3): the (capped) aperture times the pack permeability
    // under the proppant stress, or the conductivity curves at the areal proppant load; a
    // positive apertureLimit (m) replaces the cap while apertures may change.  0 without a
    // wellbore flow container.
    double getConductivity(const double& apertureLimit) const;
    // Attaches the joint to cluster c (a Clust; null detaches).  The first attachment adds
    // the crack's cross-section pi (d/2)^2 (d the spring resolution) to the cluster's area on
    // the rank that owns the joint; a change of cluster clears upstream.  Runs on the thread
    // that drives the model, with Global::instance set.
    void setCluster(ICluster* c);
    // The joint filter of the initial pressures: mode 0 every joint; 1 joints at pre-existing
    // joints whose joint set matches name; 2 crack joints (no pre-existing joint); 3 crack
    // joints and matching joint joints.  A name containing "all" (any case) matches every
    // joint set, else the set's name must equal it exactly.
    bool matchesJointFilter(int filterMode, const QString& jointSetName) const;
    // Adds pipe to the pipe set unless it is there already; the caller holds lock.
    void addPipe(Pipe* pipe);
    // True when the carrying spring belongs to a cluster of kind 1 or 2 (open hole, tunnel):
    // such joints take no part in the pressure update and pipes between two of them none in
    // the flow.  As seen by the last joint pass, which refreshes it with activeCache.
    bool flowExcluded() const { return flowExcluded_; }
    // Refreshes activeCache, flowExcluded, springBulkFactor and springPath from the spring;
    // returns activeCache.  Defined in fluid/fjointspring.h, which its callers include.
    inline bool refreshSpringState();
    // Counts the changes of any joint's springPath in the process (refreshSpringState is its
    // only writer): a copy of the paths taken at one count holds them while the count stays.
    static std::uint64_t springPathChanges() { return springPathChanges_.load(std::memory_order_relaxed); }
    // Keeps the proppant mass and second-fluid volume as the joint's volume changed from
    // previousVolume, then sets proppantStress: max(0, -normalForce / area - porePressure)
    // when the bed is packed (cmax / concentration < 1), else 0.  Called by the spring force
    // kernels for the spring's joint.
    void updateProppantState(const double& cmax, const double& normalForce, const double& porePressure,
                             const double& area);
    // The neighbour through which c's pressure reaches this joint, or null; sets front when
    // c's pressure is high enough to search (cleared again when a lower-pressure neighbour of
    // c that is not plugged exists).  Reads pathCluster, which the network refreshes before
    // the passes that search.  Uses the lattice of Global::instance for the path indices.
    FJoint* findUpstreamFJoint(Clust* c, bool& front) const;
    // With a positive aperture: pressure := value, full and, with copyToSpring, the spring's
    // pore pressure too.  Returns the aperture.
    double setPressureIfOpen(const double& value, bool copyToSpring);
    // One line on the joint for a developer's diagnostic: its global id in domain (-1
    // without), id, position, conductance sums, volumes, aperture, pipes, "free" or "fixed",
    // its boundary face, pressure, rates, saturation, bulk factor, activity and cluster.
    QString describe(const IMPIDomain* domain) const;

    // ---- Every flow pass ----
    // The pool hands out joints 16 bytes past a cache line in slots of 512 bytes (static_assert
    // below), so every joint's members fall on the same lines.  The members of the passes are
    // grouped by the walks that read them, each line a walk needs costing every joint a fetch
    // (and a write-back when the walk changes it):
    //   line 0  pressure, saturation, pipe-end count, flags and the spring's bulk factor: every
    //           walk's skip test, and all that the volume update reads of the spring's state;
    //   line 1  the spring, its connectivity path, proppant stress and the position: with line 0
    //           all that the copy of a joint's end state reads;
    //   line 2  apertures, volume, inflow sum, group and upstream joint;
    //   line 3  pipe half length, stiffness, injection, owed and last volume: with lines 0 to
    //           2 all that the pressure update reads and writes (the pressure walks of a fluid
    //           step take the spring and path of line 1 from the step's copies, JointLinks, and
    //           the walk that ends the step's passes takes what it reads of line 0 from the
    //           copies JointSkipState);
    //   line 4  the conductance sums, which of the walks of a step only the volume update reads:
    //           with lines 0, 2 and 3 all that it reads and writes.
    // Line 0 (16 bytes of the bases before these).
    double pressure = 0.0;      // Pa
    double saturation = 0.0;    // filled fraction, 0 to 1
    std::int32_t pipeCount = 0;  // pipe ends counted at the joint
    bool state = true;          // false: a boundary or cluster condition holds the pressure
    // Not computed on this process: a copy that no neighbour keeps up to date.  The per-joint
    // flow passes skip such joints while a decomposition exists; a ghost that its owner sends
    // here is computed like an own joint, so that it stays what the owner computes between two
    // exchanges (the boundary maps of the ghost exchange set and clear the flag).
    bool remote = false;
    // isActive() as the last joint pass saw it.  Every joint pass refreshes it from the
    // spring, unless the network holds its spring states (FluidJoint::holdSpringStates) or
    // knows them current (FluidJoint::springStatesCurrent), so that pipe passes need not reach
    // into both end springs for every pipe (a cache miss each); spring flags change only
    // between fluid steps.
    bool activeCache = true;

private:
    bool flowExcluded_ = false;  // see flowExcluded()
    inline static std::atomic<std::uint64_t> springPathChanges_{0};

public:
    // The spring's bulk factor (Pa/m) and, on line 1, its connectivity path as the last joint
    // pass that refreshed activeCache read them.
    double springBulkFactor = 0.0;
    // Line 1.
    ICluster* springPath = nullptr;      // borrowed
    SpringML* spring = nullptr;          // borrowed: the lattice owns the spring; it points back
    double proppantStress = 0.0;         // Pa carried by a packed proppant bed
    double proppantConcentration = 0.0;  // proppant volume per joint volume
    kavoro::DVect position;              // m, midpoint of the spring's end nodes
    bool ghost = false;                  // a copy of another process's joint
    // Line 2.
    double aperture = 0.0;           // m, hydraulic aperture
    double startAperture = 0.0;      // m, aperture at the start of the step's volume update
    double volume = 0.0;             // m3
    kavoro::Accumulator flowRate;    // m3/s, net inflow of the step (negative: outflow)
    FJointGroup* group = nullptr;    // borrowed: the network owns its groups
    FJoint* upstream = nullptr;      // borrowed: the joint cluster pressure comes through
    // Line 3.
    kavoro::Accumulator averageLength;  // m, mean half length of the pipes
    double stiffness = 0.0;             // Pa/m, modulus over aperture at the start of the step
    double injectionRate = 0.0;         // m3/s from outside the network
    // m3 of the joint's volume whose fluid has not reached it yet: a crack joint is made full,
    // and the inflow pays its volume back before it widens or pressurises the joint.  Negative
    // for fluid a full joint holds beyond its aperture limit, which its outflow gives up first.
    // Not kept in the saved state (a restored joint owes nothing).
    double owedVolume = 0.0;
    double previousVolume = 0.0;  // m3
    double matrixFlowRate = 0.0;  // m3/s delivered by the rock matrix
    // Line 4.
    kavoro::Accumulator conductanceSum;       // m3/(s Pa), sum of the pipes' conductances
    kavoro::Accumulator weightedConductance;  // sum of conductance x pipe length
    double fluidFraction = 0.0;               // share of the high-viscosity fluid, 0 to 1
    int lock = 0;                             // spin-lock word of the pipe-end count and pipe creation

    // ---- Proppant, second fluid, leak-off, clusters ----
    kavoro::Accumulator proppantChange;  // pending change of the proppant concentration
    double fluidFractionChange = 0.0;    // pending change of the fluid fraction
    double leakoffStartTime = -1.0;      // s
    double leakoffVolume = 0.0;          // m3
    ICluster* cluster = nullptr;         // borrowed: the lattice owns its clusters
    // The cluster whose pressure path holds this joint (its path set), or null: a copy of the
    // clusters' path sets that the network refreshes before the passes that read it, so that
    // the per-joint test is a pointer compare instead of a hash look-up.
    const ICluster* pathCluster = nullptr;  // borrowed
    bool pathFront = false;
    bool finesPlugged = false;

    // ---- Set-up, identity, exports and saved state ----
    std::int64_t id = 0;
    std::int64_t springGlobalId = 0;  // the carrying spring's global id during a restore
    std::vector<Pipe*> pipes;         // the pipes ending here, in connection order; borrowed
    // The joint's place in its network's joint list when the network last listed the pipe
    // ends of its joints (-1 before); the network checks it against the list before use.
    std::int64_t listPosition = -1;
    bool onNorthFace = false;
    bool onSouthFace = false;
    bool onEastFace = false;
    bool onWestFace = false;
    bool onUpperFace = false;
    bool onDownFace = false;
    bool zeroApertureAtSetUp = false;  // the aperture was exactly 0 at the first counting pass
    // The injected fluid's temperature has been imposed on the spring: heat conduction then
    // leaves the spring's temperature alone.
    bool temperatureFront = false;
    // The share of injected fluid in the joint, 0 to 1: the injected fluid's temperature
    // front travels through the network with it (the cluster joints start at 1).
    double secondaryValue = 0.0;
    kavoro::Accumulator injectedFractionChange;  // pending change of secondaryValue
    double auxValue = 0.0;
    // Values kept in the saved state that no operation interprets.
    kavoro::Accumulator reservedAccumulator;
    double reservedValue = 0.0;
    std::int32_t reservedInt = 0;
    bool reservedFlag = false;
    bool reservedFlag2 = false;
};
// The pool rounds a joint up to 16 bytes; at 512 every joint starts at the same place in its
// cache line, and the members above keep to their lines (see above).
static_assert((sizeof(FJoint) + 15) / 16 * 16 == 512);

class Pipe final : public kavoro::Thing, public IPipe {
public:
    static constexpr kavoro::TType typeId = 1315381421;

    // Every member zero (aperture and conductance included) except the id.
    explicit Pipe(int id);
    ~Pipe() override = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Pipes live in the pool "pipeMemory".
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static kavoro::BlockMemory& pool();

    // ---- IThing ----
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    quint64 getID() const override { return static_cast<quint64>(id); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;

    // ---- IPipe ----
    IFJoint* getFJoint1() const override { return joint1; }
    IFJoint* getFJoint2() const override { return joint2; }
    double getFlowRate(bool imperial) const override;
    double getLength(bool imperial) const override;
    double getAperture(bool imperial) const override;
    ICluster* getCluster() const override { return cluster; }
    ICluster* getBoundaryCluster() const override { return boundaryCluster; }
    double getInertialFactor() const override { return inertialFactor; }
    bool isImpermeable() const override { return impermeable; }
    bool isActive() const override;

    // ---- Class operations ----
    // The aperture limited by the model's aperture cap (m).
    double getCappedAperture() const;
    // Marks the pipe impermeable when either end's spring carries the impermeable-joint flag;
    // never clears the mark.
    void markImpermeable();
    // The end lower in (x, y, z): in a decomposed model the process that owns it counts a pipe
    // across the face between two boxes, which both processes walk.
    const FJoint* lowerEnd() const;
    // Takes the pipe's membership of domain's box (IMPIDomain::isIn: 1 both ends own, 2 one
    // end own, otherwise a copy of another process's pipe): sets ghost and countedElsewhere.
    void takeMembership(int membership, const IMPIDomain& domain);
    // One line on the pipe for a developer's diagnostic: its id, the ids of its ends, length,
    // aperture, flow rate, impermeability and the ids of its cluster and boundary cluster.
    QString describe() const;

    // ---- Ends, clusters and identity ----
    FJoint* joint1 = nullptr;  // borrowed: the network owns its joints
    FJoint* joint2 = nullptr;
    ICluster* cluster = nullptr;  // borrowed
    std::int64_t id = 0;
    // ---- Every flow pass ----
    // The pool hands out pipes at 16 bytes past a cache line, so the members from flowRate to
    // ghost share the pipe's second line: all that a pass over pipes whose apertures stay as they
    // are reads of a pipe, and all that it writes.
    double flowRate = 0.0;          // m3/s, positive from joint2 into joint1
    double previousFlowRate = 0.0;  // m3/s
    double conductance = 0.0;       // m3/(s Pa) of the last conductance computation
    double aperture = 0.0;          // m
    double length = 0.0;            // m
    double inertialFactor = 0.0;    // non-Darcy term of the last conductance
    ICluster* boundaryCluster = nullptr;  // borrowed
    bool impermeable = false;
    bool ghost = false;  // a copy of another process's pipe
    // Across a box face and walked here, but counted in the flow pass's average viscosity by
    // the process that owns the other end (lowerEnd).
    bool countedElsewhere = false;
    // ---- The ends' ids ----
    std::int64_t joint1Id = 0;
    std::int64_t joint2Id = 0;
};
// The flow passes' members share one cache line only at this size (see above).
static_assert(sizeof(Pipe) == 128);

// Saturated joints joined by wide pipes that share one pressure: the average over the
// members, weighted by volume over modulus.  The network keeps its groups in a doubly linked
// chain, newest first.
class FJointGroup {
public:
    FJointGroup() = default;
    ~FJointGroup() = default;
    FJointGroup(const FJointGroup&) = delete;
    FJointGroup& operator=(const FJointGroup&) = delete;

    // Groups live in the pool "groupMemory".
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static kavoro::BlockMemory& pool();

    // Appends joint to the members and points it at this group.
    void addMember(FJoint* joint);
    // Releases the member list (the joints keep their group reference).
    void clear() { members.clear(); }

    QList<FJoint*> members;  // borrowed joints, in joining order
    // The three values below hold member averages (set by the network's group averaging);
    // until then the pressure update treats the members as single joints.
    bool averaged = false;
    double pressure = 0.0;  // Pa, averaged over the members
    double fluidFraction = 0.0;
    double proppantConcentration = 0.0;
    FJointGroup* next = nullptr;      // towards older groups
    FJointGroup* previous = nullptr;  // towards newer groups; null for the head
};

// The name the flow kernels use for a group of equal-pressure joints.
using PressureGroup = FJointGroup;

} // namespace voduzavavedur
