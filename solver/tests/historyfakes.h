#pragma once
// Stand-ins for the parts of a running model that histories read: a fluid network with its
// joints and pipes, clusters, borehole nodes, stages, and a model view over a hand-made
// lattice.  Every value is what the test sets.

#include "driver/histcontainer.h"
#include "driver/historymodel.h"
#include "facade/history.h"
#include "fjointfake.h"
#include "fluid/ifjoint.h"
#include "fluid/ipipe.h"
#include "handlattice.h"
#include "mpi/impidomain.h"
#include "testsupport/recordingoutput.h"

#include <utility>
#include <vector>

namespace historyfakes {

using namespace voduzavavedur;
using handlattice::HandLattice;
using kavoro::DVect;

using fjointfake::FakeFJoint;

class TestPipe final : public IPipe {
public:
    double rate = 0.0;
    std::int64_t id = 0;
    IFJoint* getFJoint1() const override { return nullptr; }
    IFJoint* getFJoint2() const override { return nullptr; }
    double getFlowRate(bool) const override { return rate; }
    double getLength(bool) const override { return 0; }
    double getAperture(bool) const override { return 0; }
    ICluster* getCluster() const override { return nullptr; }
    ICluster* getBoundaryCluster() const override { return nullptr; }
    double getInertialFactor() const override { return 0; }
    bool isImpermeable() const override { return false; }
    bool isActive() const override { return true; }
};

class TestNetwork final : public IHistoryFluidNetwork {
public:
    int totalsComputed = 0;
    int volumeUpdates = 0;
    double inflow = 0.0, outflow = 0.0, volume = 0.0, dt = 0.0;
    std::vector<TestPipe*> pipes;
    std::vector<FakeFJoint*> joints;

    void computeFlowTotals() override { ++totalsComputed; }
    double totalInflow() const override { return inflow; }
    double totalOutflow() const override { return outflow; }
    double totalVolume() const override { return volume; }
    double fluidTimeStep() const override { return dt; }
    IPipe* findPipeNear(const DVect&) const override { return pipes.empty() ? nullptr : pipes.front(); }
    IPipe* pipeById(std::int64_t id) const override {
        for (TestPipe* p : pipes)
            if (p->id == id) return p;
        return nullptr;
    }
    std::int64_t pipeId(const IPipe& pipe) const override { return static_cast<const TestPipe&>(pipe).id; }
    IFJoint* findFluidJointNear(const DVect& p, double radius) const override {
        for (FakeFJoint* j : joints)
            if ((j->position - p).mag() <= radius) return j;
        return nullptr;
    }
    void updateClusterVolumes(double) override { ++volumeUpdates; }
};

class TestCluster final : public IHistoryCluster {
public:
    QString clusterName;
    double pressure = 0.0, volume = 0.0, proppant = 0.0;
    QString name() const override { return clusterName; }
    double meanPressure() const override { return pressure; }
    double pressureDrop() const override { return 0; }
    double meanFluidVelocity() const override { return 0; }
    double carterLeakOff() const override { return 0; }
    double volumeChange() const override { return 0; }
    double fluidVolume() const override { return volume; }
    double placedProppantVolume() const override { return proppant; }
};

class TestBoreholeNode final : public IHistoryBoreholeNode {
public:
    double rate = 0.0, concentration = 0.0;
    double clusterFlowRate() const override { return rate; }
    double flowRate() const override { return rate; }
    double proppantConcentration() const override { return concentration; }
};

class TestStage final : public IHistoryStage {
public:
    QString stageName;
    bool used = true;
    double unbalanced = 0.0, injected = 0.0;
    std::vector<IHistoryCluster*> members;
    QString name() const override { return stageName; }
    bool inUse() const override { return used; }
    double unbalancedVolume() const override { return unbalanced; }
    double volumeChange() const override { return 0; }
    double injectedVolume() const override { return injected; }
    double injectedProppantVolume() const override { return 0; }
    double carterLeakOff() const override { return 0; }
    const std::vector<IHistoryCluster*>& clusters() const override { return members; }
};

// A model with a hand-made lattice; clusters are found by their key.
class TestModel final : public IHistoryModel {
public:
    kavoro::RecordingOutput out;
    ModelData* data = nullptr;
    HandLattice lat;
    TestNetwork* network = nullptr;
    ISpring* springNear = nullptr;
    double time = 0.0, res = 0.5, density = 1500.0;
    bool calibration = false, carter = false;
    int interval = 500;
    int locationChanges = 0;
    std::vector<double> layerAreas;
    bool trackStimulated = false, trackFractureArea = false;
    std::vector<std::pair<HistoryClusterKey, ClusterBinding>> clusters;
    std::vector<IHistoryStage*> stageTable;

    kavoro::IKernelOutput* output() const override { return const_cast<kavoro::RecordingOutput*>(&out); }
    ModelData* modelData() const override { return data; }
    void requestLocationChanged() override { ++locationChanges; }
    double simulationTime() const override { return time; }
    double shearedVolume() const override { return 0.25; }
    int fluidSubSteps() const override { return 3; }
    double fluidStepMilliseconds() const override { return 0; }
    double mechanicalStepMilliseconds() const override { return 0; }
    double resolution() const override { return res; }
    bool calibrationMode() const override { return calibration; }
    bool carterLeakOff() const override { return carter; }
    double proppantDensity() const override { return density; }
    double screenOutDiameter() const override { return 0.001; }
    double viscosity() const override { return 0.001; }
    void setTrackStimulatedArea(bool t) override { trackStimulated = t; }
    void setTrackClusterFractureArea(bool t) override { trackFractureArea = t; }
    int samplingInterval() const override { return interval; }
    IMPIDomain* domain = nullptr;
    IMPIDomain* mpiDomain() const override { return domain; }
    ILattice* lattice() const override { return const_cast<HandLattice*>(&lat); }
    std::int64_t nearestNodeIndex(const DVect& p) const override {
        std::int64_t best = -1;
        double bestDistance = 0.0;
        for (int i = 0; i < lat.getNodeCount(); ++i) {
            const double d = (lat.getNodePosition(i, false) - p).mag();
            if (best < 0 || d < bestDistance) best = i, bestDistance = d;
        }
        return best;
    }
    ISpring* findSpringNear(const DVect&) const override { return springNear; }
    double calibrationForce() const override { return 0; }
    double stimulatedArea(int, unsigned, unsigned layer) const override {
        return layer < layerAreas.size() ? layerAreas[layer] : 0.0;
    }
    unsigned layerRecordCount() const override { return static_cast<unsigned>(layerAreas.size()); }
    void prepareLayerRecords() override {}
    double clusterFractureArea(bool, unsigned, const IHistoryCluster&, bool, bool) const override { return 0; }
    void updateClusterPressures() override {}
    void sumTalliesOverProcesses() override {}
    IHistoryFluidNetwork* fluidNetwork() const override { return network; }
    ClusterBinding bindCluster(const HistoryClusterKey& key, bool) const override {
        for (const auto& [k, binding] : clusters)
            if (k == key) return binding;
        return {};
    }
    const std::vector<IHistoryStage*>& stages() const override { return stageTable; }
};

inline History request(History::HistType type, const QString& name, const DVect& p = DVect()) {
    History h;
    h.type = type;
    h.name = name;
    h.referencePoint = p;
    return h;
}

inline std::vector<double> record(const HistContainer& c, int index) {
    std::vector<double> values(static_cast<std::size_t>(c.getRecordSize()), -1.0);
    c.getRecord(index, values.data(), c.getRecordSize());
    return values;
}


} // namespace historyfakes
