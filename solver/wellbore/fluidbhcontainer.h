#pragma once
// The wellbore flow network: each borehole of the running model is a chain of nodes from the
// wellhead (the head, which carries the borehole's pressure, rate or injection schedule) down
// to one node per perforation cluster, joined by flow segments.  The running model owns the
// container; the container owns its boreholes, a borehole its nodes, segments and the head's
// schedule.  Clusters belong to the lattice.  All values are SI.

#include "modeldata/boreholes.h"
#include "wellbore/ifboreholecontainer.h"
#include "wellbore/proppantproperties.h"

#include "pelmar005_64/accumulator.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace voduzavavedur {

namespace wellbore {
// True for a value other than 0; NaN differs from 0.
inline bool differs(double value) { return !(value == 0.0); }
} // namespace wellbore

class Archive;
class Clust;
class FJoint;
class FluidBHContainer;
class IFJoint;
class IMPIDomain;
class IPipe;
class FluidJoint;
class Lattice;
class ModelData;

// The fluid joints of a cluster, inside and on its surface, each once even when both lists
// hold it, in the order of their ids: what a borehole node mixes with at every sub-step.  The
// set is kept between sub-steps and made again only when the cluster's lists, or the ids of
// their joints, differ from those it was made from, so that a sub-step neither sorts nor
// allocates while the cluster keeps its joints.
class ClusterJointSet {
public:
    // The set of cluster's joints (see the class comment).
    const std::vector<FJoint*>& of(const Clust& cluster);

private:
    bool matches(const Clust& cluster) const;
    void rebuild(const Clust& cluster);

    // The two lists of the cluster the set was made from, and the ids of its joints then.
    std::vector<IFJoint*> inside_;
    std::vector<IFJoint*> inOut_;
    std::vector<std::int64_t> ids_;
    std::vector<FJoint*> joints_; // borrowed from the fluid network
};

class FluidBHNode final : public IFluidBHNode {
public:
    // The name every head carries.
    static const QString kHeadName;

    FluidBHNode(std::int32_t id, const kavoro::DVect& position, Clust* cluster, const QString& name);

    // ---- IFluidBHNode ----
    kavoro::DVect getPosition(bool imperial) const override;
    double getPressure(bool imperial) const override;
    double getFlowRate(bool imperial) const override;
    IFluidBHNode* getNext() const override { return next; }
    ICluster* getCluster() const override;

    // pressure := the cluster's mean joint pressure (0 without a cluster), unless MPI is on,
    // where the node keeps the pressure the reduction gave it; returns it.
    double updatePressure();
    // The cluster's perforation coefficient, 0 without a cluster.
    double getPerforationCoefficient() const;
    // The summed volume (m3) of the cluster's fluid joints inside and on its surface.
    double getClusterFluidVolume() const;
    // What the cluster flow-rate history reads: the flow into the node's cluster (rate, m3/s)
    // and the proppant concentration it carries (second).  While the wellbore's full flow feeds
    // the clusters (fullFlow, without the simplified logic) they are the node's outflow and
    // concentration.  Otherwise the pipes across the cluster's boundary (its entry of
    // boundaryPipes) give them: each pipe's flow counts out of the cluster, added when its first
    // end lies outside the cluster and taken off when that end is one of the cluster's inside
    // joints; second is the mean concentration of the last pipe's two end joints.  Both 0 for a
    // node without a cluster or a cluster without such pipes.  Over the processes of domain
    // (null in one process) each process adds the pipes it owns, a pipe across a box face half
    // on either side, and rate is their sum over all processes (collective then).
    void getClusterFlow(double& rate, double& second, bool simplifiedLogic, bool fullFlow,
                        const QHash<const ICluster*, std::vector<IPipe*>>& boundaryPipes,
                        const IMPIDomain* domain = nullptr) const;

    std::int32_t id;
    FluidBHNode* next = nullptr; // owned by the borehole's chain
    kavoro::DVect position;      // m
    bool rateControlled = true;
    double initialPressure = 0.0; // Pa
    double inflow = 0.0;          // m3/s
    Clust* cluster;               // borrowed from the lattice; null for the head
    double fixedRate = 0.0;       // m3/s, of a rate-controlled head
    double pressure = 0.0;        // Pa
    double outflow = 0.0;         // m3/s
    double proppantConcentration = 0.0;
    double proppantIncrement = 0.0;
    double lumpedVolume = 0.0; // m3
    double reserved1 = 0.0;
    double reserved2 = 0.0;
    QString name;                                     // the stage of the node's cluster
    std::unique_ptr<QVector<InjectionRate>> schedule; // converted rows; only a scheduled head has one
    std::int32_t rowIndex = 0;
    double mixtureFraction = 0.0;
    double mixtureIncrement = 0.0;
    // The joints of cluster that the node mixes with.
    ClusterJointSet mixedJoints;
};

class FluidBHSegment final : public IFluidBHSegment {
public:
    IFluidBHNode* getNode1() const override { return node1; }
    IFluidBHNode* getNode2() const override { return node2; }
    IFluidBHSegment* getNext() const override { return next; }

    std::int32_t id = 0;
    FluidBHNode* node1 = nullptr; // borrowed from the node chain
    FluidBHNode* node2 = nullptr;
    FluidBHSegment* next = nullptr; // owned by the borehole's chain
    double resistance = 0.0;        // friction coefficient x length
    double elevationDrop = 0.0;     // z(node1) - z(node2), m
    double length = 0.0;            // m
};

// The fluid property values the wellbore friction depends on.
struct WellboreFluid {
    double flowBehaviourIndex = 1.0; // n
    double consistencyIndex = 0.0;   // K, Pa s^n
    double viscosity = 0.001;        // Pa s, of a Newtonian fluid
};

class FluidBorehole final : public IFluidBorehole {
public:
    // The marker stage of a borehole with no schedule row in force.
    static const QString kInactiveStage;

    FluidBorehole(const FluidBHContainer& container, double radius, double frictionCoefficient);
    ~FluidBorehole();
    FluidBorehole(const FluidBorehole&) = delete;
    FluidBorehole& operator=(const FluidBorehole&) = delete;

    IFluidBHNode* getFirstNode() const override { return firstNode_; }
    IFluidBHSegment* getFirstSegment() const override { return firstSegment_; }

    // Appends a node; the first node is the head.  Control, first match: a non-zero pressure
    // (pressure-controlled when asked), a non-zero rate, or a schedule with rows, converted to
    // SI (from oil-field units when asked) with gap rows between rows that leave time free.
    // Throws kavoro::Exception when a schedule meets a proppant density that is not positive.
    FluidBHNode* addBoreholeNode(bool oilFieldUnits, const kavoro::DVect& position, bool pressureControlled,
                                 const QString& stageName, const double& pressure, const double& rate,
                                 const std::vector<InjectionRate>* schedule, Clust* cluster);
    // Joins two nodes by a segment appended to the chain; null when the nodes coincide.
    FluidBHSegment* createSegment(FluidBHNode* node1, FluidBHNode* node2);
    // True when the node takes part in a step at model time (s).
    bool isNodeOpen(const FluidBHNode* node, double time) const;
    // The head's inflow := rate, or 0 for a scheduled head.
    void setHeadRate(const double& rate);
    // Sets the active flag of every node's cluster.
    void setClustersActive(bool active);

    // ---- Flow step (wellboreflow.cpp); "open" is isNodeOpen at the container's model time ----
    // Counts the open clusters, sets every cluster's active flag, sizes the target and drop
    // vectors and, for a rate-controlled head, makes the first split of the pumped rate.
    void initializeFlow();
    // Sets the head's pumped rate, proppant and second-fluid state for the sub-step at time
    // (s) of length dt (s); moves through the schedule and takes up a new stage.
    void calcWellboreFlowRate(const double& time, const double& dt);
    // Distributes the head's rate over the open nodes (uniform start, or relaxation toward
    // the pressure targets, specificWeight in Pa/m) and injects the outflows (dt in s).
    void relaxStep(const double& specificWeight, const double& dt);
    // With MPI on and open clusters: every node's pressure := its cluster's mean joint
    // pressure over all processes (one collective call for the whole borehole).
    void allReduceState();
    // Relaxes each open node's outflow toward its pressure target.
    void flowCorrection();
    // Writes the node outflows into the fluid joints of their clusters.
    void injectIntoClusters(const double& dt);
    // ---- Proppant and second fluid along the wellbore (wellboreproppant.cpp) ----
    // Moves proppant and second-fluid fraction between consecutive open nodes with their
    // inflows over dt (s), at most half a node's content; the head is a fixed source.
    void transportProppant(const double& dt);
    // Averages each node with its cluster's joints (volume-weighted, increments folded in)
    // and writes the result into the joints; clears the increments.
    void mixWithClusters();
    // Node values := plain means over the cluster's joints; increments cleared.
    void averageClusterConcentrations();
    // Node values := volume-weighted means over the cluster's joints with volume.
    void weightedClusterConcentrations();

    const std::vector<double>& targetPressures() const { return targetPressures_; }
    const std::vector<double>& pressureDrops() const { return pressureDrops_; }
    void setRelaxationFactor(double factor) { relaxationFactor_ = factor; }

    FluidBHNode* head() const { return firstNode_; }
    FluidBHNode* lastNode() const { return lastNode_; }
    FluidBHSegment* firstSegment() const { return firstSegment_; }
    double radius() const { return radius_; }
    double frictionCoefficient() const { return frictionCoefficient_; }
    double relaxationFactor() const { return relaxationFactor_; }
    std::int32_t segmentCount() const { return segmentCount_; }
    std::int32_t clusterCount() const { return clusterCount_; }
    QString& currentStage() { return currentStage_; }

private:
    friend class WellboreArchive;  // wellborearchive.cpp: saves and restores the chains

    const FluidBHContainer& container_;
    FluidBHNode* firstNode_ = nullptr; // owns the chain
    FluidBHNode* lastNode_ = nullptr;
    FluidBHSegment* firstSegment_ = nullptr; // owns the chain
    FluidBHSegment* lastSegment_ = nullptr;
    std::int32_t segmentCount_ = 0;
    std::int32_t clusterCount_ = 0;
    double frictionCoefficient_;
    double relaxationFactor_ = 0.005;
    double radius_; // m
    std::vector<double> targetPressures_; // Pa, one per node
    std::vector<double> pressureDrops_;   // Pa, one per open node of the last relaxation
    // The pressure reduction's sums, one per node: made at the first reduction, never
    // reallocated.
    std::vector<kavoro::Accumulator> pressureSums_;
    std::atomic<std::int32_t> nodeIds_{0};
    std::atomic<std::int32_t> segmentIds_{0};
    QString currentStage_;
};

class FluidBHContainer final : public IFBoreholeContainer {
public:
    // specificWeight = 9.8 x the fluid's density (Pa/m); fluid gives the friction law.
    FluidBHContainer(double specificWeight, const WellboreFluid& fluid);
    ~FluidBHContainer();
    FluidBHContainer(const FluidBHContainer&) = delete;
    FluidBHContainer& operator=(const FluidBHContainer&) = delete;

    int getBoreholeCount() const override { return static_cast<int>(boreholes_.size()); }
    IFluidBorehole* getBorehole(int index) const override;

    // A new borehole of radius (m) with the friction coefficient of the fluid, appended.
    FluidBorehole* addBorehole(const double& radius);
    // Fills the proppant record from the model (with its unit conversions).
    void loadProppantProperties(const ModelData& model) { proppant.load(model); }
    // The permeability table's value at stress x (Pa).
    double lookupPermeability(const double& x) const;

    // ---- Flow step (wellboreflow.cpp) ----
    // The network whose fluid (flow behaviour index, bulk modulus, single-fluid flag) the
    // step uses (borrowed; null: Newtonian, no injection pressure change), and whether the
    // description names a second fluid different from its fluid.
    void attachNetwork(const FluidJoint* network, bool secondFluidNamed) {
        network_ = network;
        secondFluidNamed_ = secondFluidNamed;
    }
    const FluidJoint* network() const { return network_; }
    bool secondFluidNamed() const { return secondFluidNamed_; }
    // Whether the step reduces cluster pressures over the MPI processes: by default what the
    // facade says (LatticeInterface::mpiOn); a decomposition without a facade sets it.
    bool mpiOn() const;
    void setMpiOn(std::optional<bool> on) { mpiOverride_ = on; }
    // The model time (s) at the start of the mechanical step: the time the open test uses.
    double modelTime() const { return modelTime_; }
    void setModelTime(double time) { modelTime_ = time; }
    // The initial flow state of every borehole in order, at model time (s).
    void initializeFlow(double modelTime);
    // One fluid sub-step of every borehole in order: pumped rate, then distribution.
    void stepBoreholes(const double& time, const double& dt);
    // The entry point of the full-flow cycle, once per fluid sub-step after the network's own
    // pass: modelTime (s) at the start of the mechanical step, time (s) of the sub-step, dt
    // (s) its length.  Runs stepBoreholes, transportProppant and mixWithClusters.
    void runFluidSubStep(double modelTime, const double& time, const double& dt);
    // The per-borehole proppant passes, each over the boreholes in order.
    void transportProppant(const double& dt);
    void mixWithClusters();
    void averageClusterConcentrations();
    void weightedClusterConcentrations();
    // True while the network runs one fluid only (or there is no network).
    bool singleFluid() const;

    const std::vector<FluidBorehole*>& boreholes() const { return boreholes_; }
    double specificWeight() const { return specificWeight_; }

    bool fullFlow = false;
    ProppantProperties proppant;

    // ---- Model-state file (wellborearchive.cpp) ----
    // Saves the container, or restores it into this container (created with the creation
    // values): the boreholes are replaced and each node's cluster is found by its id among
    // lattice's clusters, whose fluid-joint lists are read with it.  A damaged block throws
    // kavoro::Exception and leaves the container without boreholes.
    void archive(Archive& ar, const Lattice& lattice);

private:
    friend class WellboreArchive;

    std::vector<FluidBorehole*> boreholes_; // owned
    double specificWeight_;                 // Pa/m
    WellboreFluid fluid_;
    const FluidJoint* network_ = nullptr; // borrowed
    bool secondFluidNamed_ = false;
    double modelTime_ = 0.0; // s
    std::optional<bool> mpiOverride_;
};

// The wellbore friction coefficient of a borehole of radius a (m): 0 for a = 0; for a
// power-law fluid 2K/a ((1 + 3n) / (pi n a^3))^n; for a Newtonian one 8 mu / (pi a^4).
double wellboreFrictionCoefficient(double radius, const WellboreFluid& fluid);

// Builds the wellbore flow of model over the lattice's clusters: one borehole per model
// borehole with a radius and a pressure, rate or schedule, its head at the start of the
// first segment and one node per cluster position at which the lattice has a cluster, which
// starts at the borehole's pressure plus hydrostaticGradient (Pa/m: the fluid's density times
// the model's gravity) times its depth below the head.  The container is created (with
// specificWeight and fluid, proppant loaded) when the first borehole needs it; nothing is made
// when none does.  The flow state is not initialised.
void buildWellboreFlow(std::unique_ptr<FluidBHContainer>& container, const ModelData& model, const Lattice& lattice,
                       double specificWeight, double hydrostaticGradient, const WellboreFluid& fluid);

} // namespace voduzavavedur
