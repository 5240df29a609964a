#pragma once
// The wellbore flow network: each borehole of the running model is a chain of nodes from the
// wellhead (the head, which carries the borehole's pressure, rate or injection schedule) down
// to one node per perforation cluster, joined by flow segments.  The running model owns the
// container; the container owns its boreholes, a borehole its nodes, segments and the head's
// schedule.  Clusters belong to the lattice.  All values are SI.

#include "modeldata/boreholes.h"
#include "wellbore/ifboreholecontainer.h"
#include "wellbore/proppantproperties.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace voduzavavedur {

class Clust;
class FluidBHContainer;
class Lattice;
class ModelData;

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

    FluidBHNode* head() const { return firstNode_; }
    FluidBHNode* lastNode() const { return lastNode_; }
    double radius() const { return radius_; }
    double frictionCoefficient() const { return frictionCoefficient_; }
    double relaxationFactor() const { return relaxationFactor_; }
    std::int32_t segmentCount() const { return segmentCount_; }
    std::int32_t clusterCount() const { return clusterCount_; }
    QString& currentStage() { return currentStage_; }

private:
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
    std::vector<double> targetPressures_;
    std::vector<double> pressureDrops_;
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

    const std::vector<FluidBorehole*>& boreholes() const { return boreholes_; }
    double specificWeight() const { return specificWeight_; }

    bool fullFlow = false;
    ProppantProperties proppant;

private:
    std::vector<FluidBorehole*> boreholes_; // owned
    double specificWeight_;                 // Pa/m
    WellboreFluid fluid_;
};

// The wellbore friction coefficient of a borehole of radius a (m): 0 for a = 0; for a
// power-law fluid 2K/a ((1 + 3n) / (pi n a^3))^n; for a Newtonian one 8 mu / (pi a^4).
double wellboreFrictionCoefficient(double radius, const WellboreFluid& fluid);

// Builds the wellbore flow of model over the lattice's clusters: one borehole per model
// borehole with a radius and a pressure, rate or schedule, its head at the start of the
// first segment and one node per cluster position at which the lattice has a cluster.  The
// container is created (with specificWeight and fluid, proppant loaded) when the first
// borehole needs it; nothing is made when none does.  The flow state is not initialised.
void buildWellboreFlow(std::unique_ptr<FluidBHContainer>& container, const ModelData& model, const Lattice& lattice,
                       double specificWeight, const WellboreFluid& fluid);

} // namespace voduzavavedur
