#pragma once
// The histories of the model driver: its history container together with the view of the
// running model (Global) that the histories read.  Global owns one; the initialisation adds
// the time history and sets up the requests, the main cycle samples and accumulates, the
// model-state block saves and restores the container, and an adaptive-resolution rebuild moves
// the container to the new model.
//
// Parts of the model that other subsystems build (the fluid network, the clusters with the
// wellbore flow and stage table) reach the histories through the interfaces of
// historymodel.h, handed in with setFluidNetwork and setClusterSystem once they exist.

#include "driver/histcontainer.h"
#include "driver/historymodel.h"

#include <memory>

namespace voduzavavedur {

class Global;

// IHistoryModel over a Global, its lattice and the facade's settings.
class DriverHistoryModel final : public IHistoryModel {
public:
    // global is borrowed and must outlive the model view.
    explicit DriverHistoryModel(Global& global) : global_(global) {}

    // The subsystems that exist; null (the default) for none.  Borrowed.
    void setFluidNetwork(IHistoryFluidNetwork* network) { network_ = network; }
    void setClusterSystem(IHistoryClusterSystem* clusters) { clusters_ = clusters; }
    // The description whose requests the histories follow (borrowed, may be null).
    void setModelData(ModelData* data) { data_ = data; }

    kavoro::IKernelOutput* output() const override;
    ModelData* modelData() const override { return data_; }
    // Asks the facade's GUI to refill its history table.
    void requestLocationChanged() override;
    double simulationTime() const override;
    double shearedVolume() const override;
    int fluidSubSteps() const override;
    double fluidStepMilliseconds() const override;
    double mechanicalStepMilliseconds() const override;
    double resolution() const override;
    bool calibrationMode() const override;
    bool carterLeakOff() const override;
    double proppantDensity() const override;
    double screenOutDiameter() const override;
    // While the simplified cluster logic runs, the viscosity of the fluid network's current
    // fluid; otherwise the model's average viscosity (Pa s), which the build and a new
    // injection reference take from that fluid and every full-flow step from its flow pass.
    double viscosity() const override;
    void setTrackStimulatedArea(bool track) override;
    void setTrackClusterFractureArea(bool track) override;
    // The facade's interval (its default 2000 without a facade).
    int samplingInterval() const override;
    IMPIDomain* mpiDomain() const override;
    ILattice* lattice() const override;
    // The first node of least distance; -1 without nodes.
    std::int64_t nearestNodeIndex(const kavoro::DVect& p) const override;
    // The spring whose midpoint is nearest to p among the springs filed in the lattice's spring
    // cells around p (ties: the lower id); null when none.
    ISpring* findSpringNear(const kavoro::DVect& p) const override;
    // Half the summed vertical reaction of the calibration platen (N), 0 without one.
    double calibrationForce() const override;
    double stimulatedArea(int type, unsigned mode, unsigned layer) const override;
    unsigned layerRecordCount() const override;
    void prepareLayerRecords() override;
    double clusterFractureArea(bool singleEntry, unsigned layer, const IHistoryCluster& cluster, bool secondSeries,
                               bool firstSeries) const override;
    void updateClusterPressures() override;
    void sumTalliesOverProcesses() override;
    IHistoryFluidNetwork* fluidNetwork() const override { return network_; }
    ClusterBinding bindCluster(const HistoryClusterKey& key, bool stage) const override;
    const std::vector<IHistoryStage*>& stages() const override;

private:
    Global& global_;
    ModelData* data_ = nullptr;                   // borrowed
    IHistoryFluidNetwork* network_ = nullptr;     // borrowed
    IHistoryClusterSystem* clusters_ = nullptr;   // borrowed
    std::vector<IHistoryStage*> noStages_;
};

class DriverHistories {
public:
    explicit DriverHistories(Global& global);

    // Adds the time history (initialisation, before the requests).
    void addTimeHistory();
    // Adds one history per request of data (initialisation, after the cluster logic).
    void setUp(ModelData& data);
    // Takes a record at the sampling steps (the main cycle, after every step).
    void sample(std::uint32_t step) { container_->sample(step); }
    bool samples(std::uint32_t step) const { return container_->samples(step); }
    // One fluid step's share for the accumulating histories (after every borehole step).
    void accumulateAll() { container_->accumulateAll(); }
    // The history block of the model-state file; after a restore call resolveAll.
    void archive(Archive& ar, const ModelData* data, int minorVersion) { container_->archive(ar, data, minorVersion); }
    void resolveAll() { container_->resolveAll(); }
    // Moves previous's histories and records here and rebinds them to this model; previous
    // is left with an empty container.
    void takeFrom(DriverHistories& previous);

    // The records for the kernel and the GUI.
    const IHistoryContainer& records() const { return *container_; }
    HistContainer& container() { return *container_; }
    DriverHistoryModel& model() { return model_; }

private:
    DriverHistoryModel model_;
    std::unique_ptr<HistContainer> container_;  // owned; refers to model_ (or to the model it moved to)
};

} // namespace voduzavavedur
