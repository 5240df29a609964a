#pragma once
// What the histories of a running model read from it.  The model driver answers for its own
// values and its lattice; the fracture fluid network, the wellbore flow, the perforation
// clusters and the stage table answer through the small interfaces below, which those
// subsystems implement.  A subsystem the model does not have answers null.
//
// Units are SI throughout.  Everything here is called on the model's thread only.

#include "ostrel005_64/vect.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class IFJoint;
class ILattice;
class IMPIDomain;
class IPipe;
class ISpring;
class ModelData;

// A perforation cluster as its histories sample it.
class IHistoryCluster {
public:
    virtual QString name() const = 0;
    virtual double meanPressure() const = 0;            // Pa
    virtual double pressureDrop() const = 0;            // Pa
    virtual double meanFluidVelocity() const = 0;       // m/s
    virtual double carterLeakOff() const = 0;           // m3
    virtual double volumeChange() const = 0;            // m3
    virtual double fluidVolume() const = 0;             // m3, current after updateClusterVolumes
    virtual double placedProppantVolume() const = 0;    // m3

protected:
    ~IHistoryCluster() = default;
};

// A borehole node of the wellbore flow as the cluster and stage histories sample it.
class IHistoryBoreholeNode {
public:
    virtual double clusterFlowRate() const = 0;         // m3/s into the node's cluster
    virtual double flowRate() const = 0;                // m3/s through the node
    virtual double proppantConcentration() const = 0;   // proppant volume per fluid volume

protected:
    ~IHistoryBoreholeNode() = default;
};

// A stage record of the simplified cluster logic's stage table.
class IHistoryStage {
public:
    virtual QString name() const = 0;
    virtual bool inUse() const = 0;
    virtual double unbalancedVolume() const = 0;        // m3
    virtual double volumeChange() const = 0;            // m3
    virtual double injectedVolume() const = 0;          // m3
    virtual double injectedProppantVolume() const = 0;  // m3
    virtual double carterLeakOff() const = 0;           // m3
    // The stage's clusters, in order.
    virtual const std::vector<IHistoryCluster*>& clusters() const = 0;

protected:
    ~IHistoryStage() = default;
};

// The fracture fluid network as the histories sample it.
class IHistoryFluidNetwork {
public:
    // Computes total inflow, outflow and fluid volume for the three readers below.
    virtual void computeFlowTotals() = 0;
    virtual double totalInflow() const = 0;             // m3/s
    virtual double totalOutflow() const = 0;            // m3/s
    virtual double totalVolume() const = 0;             // m3
    virtual double fluidTimeStep() const = 0;           // s
    // The pipe nearest to p, null when the network has none.
    virtual IPipe* findPipeNear(const kavoro::DVect& p) const = 0;
    // The pipe with identifier id, null when none has it; and a pipe's identifier.
    virtual IPipe* pipeById(std::int64_t id) const = 0;
    virtual std::int64_t pipeId(const IPipe& pipe) const = 0;
    // A fluid joint within radius (m) of p, null when none.
    virtual IFJoint* findFluidJointNear(const kavoro::DVect& p, double radius) const = 0;
    // Brings every cluster's fluid and placed-proppant volumes up to date.
    virtual void updateClusterVolumes(double screenOutDiameter) = 0;

protected:
    ~IHistoryFluidNetwork() = default;
};

// A cluster key: three 0-based indices (borehole, segment, cluster), -1 where missing.
using HistoryClusterKey = std::array<std::int32_t, 3>;

// Where a cluster or stage history found its cluster.
struct ClusterBinding {
    IHistoryCluster* cluster = nullptr;        // the bound cluster
    IHistoryBoreholeNode* node = nullptr;      // the borehole node at the cluster, if any
    IHistoryBoreholeNode* firstNode = nullptr; // the first node of that borehole, if any
    int followingNodes = 0;                    // borehole nodes after the first one
};

class IHistoryModel {
public:
    // The output sink for the histories' messages; may be null.
    virtual kavoro::IKernelOutput* output() const = 0;
    // The model description whose requests the histories follow; may be null.
    virtual ModelData* modelData() const = 0;
    // Tells the GUI that a request's location was moved by its history.
    virtual void requestLocationChanged() = 0;

    // ---- Values of the model driver ----
    virtual double simulationTime() const = 0;          // s
    virtual double shearedVolume() const = 0;           // m3
    virtual int fluidSubSteps() const = 0;
    virtual double fluidStepMilliseconds() const = 0;
    virtual double mechanicalStepMilliseconds() const = 0;
    virtual double resolution() const = 0;              // m
    virtual bool calibrationMode() const = 0;
    virtual bool carterLeakOff() const = 0;
    virtual double proppantDensity() const = 0;         // kg/m3
    // Screen-out ratio times particle diameter (m).
    virtual double screenOutDiameter() const = 0;
    // Viscosity of the current fluid (Pa s).
    virtual double viscosity() const = 0;
    virtual void setTrackStimulatedArea(bool track) = 0;
    virtual void setTrackClusterFractureArea(bool track) = 0;
    // History sampling interval (steps, at least 1) and the MPI domain (null in one process).
    virtual int samplingInterval() const = 0;
    virtual IMPIDomain* mpiDomain() const = 0;

    // ---- Lattice ----
    virtual ILattice* lattice() const = 0;
    // Index of the lattice node nearest to p, -1 without nodes.
    virtual std::int64_t nearestNodeIndex(const kavoro::DVect& p) const = 0;
    // The spring nearest to p within the lattice's reach, null when none.
    virtual ISpring* findSpringNear(const kavoro::DVect& p) const = 0;
    // Force of the calibration record (N).
    virtual double calibrationForce() const = 0;
    // Stimulated area (m2) of one layer record (0 the main rock, k + 1 seam k); type 21
    // tension, 22 shear, 23 both; mode 0 connected, 1 propped, 2 both.
    virtual double stimulatedArea(int type, unsigned mode, unsigned layer) const = 0;
    // Number of layer records (one per seam plus one).
    virtual unsigned layerRecordCount() const = 0;
    // Prepares the per-layer records that the two tracking flags ask for.
    virtual void prepareLayerRecords() = 0;
    // Fracture area of a cluster (m2).
    virtual double clusterFractureArea(bool singleEntry, unsigned layer, const IHistoryCluster& cluster,
                                       bool secondSeries, bool firstSeries) const = 0;
    // Brings every cluster's mean pressure up to date (collective under MPI).
    virtual void updateClusterPressures() = 0;
    // Under MPI, sums the tallies that each process keeps its share of (stimulated and fracture
    // areas, sheared volume, calibration force, leak-off) over the processes, exactly, so that
    // the values read until the next call are the whole model's on every process.  Collective.
    virtual void sumTalliesOverProcesses() = 0;

    // ---- Subsystems ----
    virtual IHistoryFluidNetwork* fluidNetwork() const = 0;
    // Finds the cluster of key and where the wellbore flow meets it; with stage set, the first
    // node of any borehole that has a cluster is bound.  An empty binding when not found.
    virtual ClusterBinding bindCluster(const HistoryClusterKey& key, bool stage) const = 0;
    // The stage table of the simplified cluster logic, in order.
    virtual const std::vector<IHistoryStage*>& stages() const = 0;

protected:
    ~IHistoryModel() = default;
};

} // namespace voduzavavedur

namespace voduzavavedur {

// The perforation clusters with the wellbore flow and the stage table, and the lattice's
// per-layer and per-cluster area records: what the cluster, stage and stimulated-area
// histories read of the subsystems that build them.  The model driver hands its histories
// one once those subsystems exist; until then its model has no clusters, stages or layer
// records.
class IHistoryClusterSystem {
public:
    virtual ClusterBinding bindCluster(const HistoryClusterKey& key, bool stage) const = 0;
    virtual const std::vector<IHistoryStage*>& stages() const = 0;
    virtual void updateClusterPressures() = 0;
    virtual double clusterFractureArea(bool singleEntry, unsigned layer, const IHistoryCluster& cluster,
                                       bool secondSeries, bool firstSeries) const = 0;
    virtual double stimulatedArea(int type, unsigned mode, unsigned layer) const = 0;
    virtual unsigned layerRecordCount() const = 0;
    virtual void prepareLayerRecords(bool stimulatedArea, bool clusterFractureArea) = 0;

protected:
    ~IHistoryClusterSystem() = default;
};

} // namespace voduzavavedur
