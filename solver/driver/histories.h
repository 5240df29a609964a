#pragma once
// The histories of a running model: each records one scalar of the model once per sample
// (the simulated time, a node's velocity, the fluid pressure at a place, a total of the fluid
// network, a quantity of a cluster or stage, a timing figure).  The history container owns
// them, samples them together and saves them with the model state; the set-up turns the
// model description's requests into them.
//
// Every history carries its type number, which names its kind in the model-state file.  A
// history whose element was not found stays in the container inactive and samples 0, so that
// the columns after it keep their places.  Histories read the model through IHistoryModel
// (borrowed; it outlives them or is replaced through rebind).

#include "driver/historymodel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace voduzavavedur {

class Archive;
class IFJoint;
class IMPIDomain;
class IPipe;
class ISpring;

// Type numbers of the history kinds, as the model-state file stores them.
namespace histtype {
inline constexpr int kTime = 0;
inline constexpr int kVelocityX = 1;        // 1, 2, 3: velocity x, y, z
inline constexpr int kDisplacementX = 4;    // 4, 5, 6: displacement x, y, z
inline constexpr int kFluidPressure = 8;
inline constexpr int kFlowRate = 9;
inline constexpr int kTotalInflow = 10;
inline constexpr int kTotalOutflow = 11;
inline constexpr int kCalibrationForce = 12;
inline constexpr int kCracks = 13;
inline constexpr int kMatrixPorePressure = 16;
inline constexpr int kTemperature = 17;
inline constexpr int kClusterPressure = 19;
inline constexpr int kShearVolume = 20;
inline constexpr int kStimulatedAreaTension = 21;  // 21, 22, 23: tension, shear, both
inline constexpr int kMicrocrackArea = 25;
inline constexpr int kFluidTimeStep = 27;
inline constexpr int kClusterFlowRate = 28;
inline constexpr int kTotalDisplacementX = 29;     // 29, 30, 31: total displacement x, y, z
inline constexpr int kTotalVolume = 32;
inline constexpr int kClusterVolume = 33;
inline constexpr int kStageUnbalancedVolume = 34;
inline constexpr int kStageRelativeUnbalancedVolume = 35;
inline constexpr int kClusterAverageFluidVelocity = 36;
inline constexpr int kClusterCarterLeakOff = 37;
inline constexpr int kStageCarterLeakOff = 38;
inline constexpr int kFluidSubStepCount = 39;
inline constexpr int kFluidCycleTime = 40;
inline constexpr int kMechanicalCycleTime = 41;
inline constexpr int kViscosity = 42;
inline constexpr int kClusterPressureDrop = 43;
inline constexpr int kAperture = 44;
inline constexpr int kClusterVolumeChange = 45;
inline constexpr int kStageVolumeChange = 46;
inline constexpr int kClusterPlacedProppant = 49;
inline constexpr int kStageInjectedVolume = 50;
inline constexpr int kStageInjectedProppant = 51;
inline constexpr int kStagePlacedProppant = 52;
inline constexpr int kStageVolume = 53;
} // namespace histtype

// The per-stage sums of one sample: fluid volume and placed proppant volume (m3) of each
// stage's clusters.
struct StageSums {
    const IHistoryStage* stage = nullptr;
    double volume = 0.0;
    double proppantVolume = 0.0;
};

// What one sample shares between the histories.
struct SampleContext {
    const std::vector<StageSums>* stageSums = nullptr;
};

// Marks the kind of object behind the history interface; nothing reaches histories by it.
class IHistBase {
public:
    virtual ~IHistBase() = default;
};

class Hist_base : public IHistBase {
public:
    Hist_base(int type, bool active) : type_(type), active_(active) {}

    int type() const { return type_; }
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }

    // The current sample; 0 while inactive.
    virtual double value(const SampleContext& context) { return 0.0; }
    // Work a family shares once per sample before any of its values is read; true when done.
    virtual bool prepareSample() { return false; }
    // True when the value needs the cluster volumes and the stage sums of the sample.
    virtual bool needsClusterVolumes() const { return false; }
    // Adds one fluid step's share to an accumulated amount; true while the history accumulates.
    virtual bool accumulate() { return false; }
    // Writes or reads the history's part of the model-state file (the type number excluded).
    virtual void archive(Archive& ar, int minorVersion);
    // Looks the element up again once the model objects exist.
    virtual void resolve() {}
    // Takes the history over into a model whose lattice or fluid network were rebuilt.
    virtual void rebind(IHistoryModel* model) = 0;
    // True when the samples of several MPI processes add up to the model's value: each
    // process's sample is its share.  Otherwise every process that holds the history active
    // samples the model's value itself (the totals and tallies that the processes keep shares
    // of are summed exactly before the sample, sumTalliesOverProcesses).
    virtual bool isSummedOverRanks() const { return false; }

    // The kind of model element the history follows, and that element's local number on this
    // process (node index, spring id or pipe id; -1 for none).
    enum class ElementKind { None, Node, Spring, Pipe };
    virtual ElementKind elementKind() const { return ElementKind::None; }
    virtual std::int64_t localElement() const { return -1; }
    // The reference the next save writes in place of the element's own number: a decomposed
    // model's file names elements by their places in the file.  That save clears it.
    void setSavedReference(std::int64_t reference) {
        savedReference_ = reference;
        hasSavedReference_ = true;
    }
    // The active flag the next save writes in place of this process's own: a decomposed
    // model's history is active where any process follows its element.  That save clears it.
    void setSavedActive(bool active) {
        savedActive_ = active;
        hasSavedActive_ = true;
    }

protected:
    // What a save writes for the element whose own number is own.
    std::int64_t referenceToSave(std::int64_t own) {
        if (!hasSavedReference_) return own;
        hasSavedReference_ = false;
        return savedReference_;
    }

private:
    int type_;
    bool active_;
    std::int64_t savedReference_ = -1;
    bool hasSavedReference_ = false;
    bool savedActive_ = false;
    bool hasSavedActive_ = false;
};

// Simulated time, driver values (sheared volume, fluid sub-steps, step times) and the
// fluid network totals: everything read straight from the model.
class TimeHist final : public Hist_base {
public:
    explicit TimeHist(IHistoryModel* model) : Hist_base(histtype::kTime, true), model_(model) {}
    double value(const SampleContext&) override;
    void rebind(IHistoryModel* model) override { model_ = model; }

private:
    IHistoryModel* model_;
};

// A value of the model driver: sheared volume (20), fluid sub-step count (39), fluid and
// mechanical step times (40, 41), calibration force (12), crack count (13), fluid time step
// (27) and viscosity (42).
class ModelValueHist final : public Hist_base {
public:
    ModelValueHist(int type, bool active, IHistoryModel* model) : Hist_base(type, active), model_(model) {}
    double value(const SampleContext&) override;
    void rebind(IHistoryModel* model) override { model_ = model; }
    // The crack count is each process's count of the breaks it owns (an exact integer sum).
    bool isSummedOverRanks() const override { return type() == histtype::kCracks; }

private:
    IHistoryModel* model_;
};

// Total inflow (10), total outflow (11) and total fluid volume (32) of the fluid network.
class TotalFlowHist final : public Hist_base {
public:
    TotalFlowHist(int type, bool active, IHistoryModel* model) : Hist_base(type, active), model_(model) {}
    double value(const SampleContext&) override;
    // Computes the network's totals once for all totals of the sample.
    bool prepareSample() override;
    void rebind(IHistoryModel* model) override { model_ = model; }

private:
    IHistoryModel* model_;
};

// Velocity (1-3), displacement (4-6) or total displacement (29-31) of one lattice node.
class NodeHist final : public Hist_base {
public:
    NodeHist(int type, bool active, IHistoryModel* model, std::int64_t node)
        : Hist_base(type, active), model_(model), node_(node) {}
    double value(const SampleContext&) override;
    void archive(Archive& ar, int minorVersion) override;
    // Follows the node of the new lattice nearest to where the old node was.
    void rebind(IHistoryModel* model) override;
    std::int64_t node() const { return node_; }
    // Follows node from now on (-1: none, and the history is inactive).
    void follow(std::int64_t node) {
        node_ = node;
        setActive(node >= 0);
    }
    ElementKind elementKind() const override { return ElementKind::Node; }
    std::int64_t localElement() const override { return node_; }

private:
    IHistoryModel* model_;
    std::int64_t node_;  // index into the lattice's node array, -1 for none
};

// Fluid pressure (8) or aperture (44) of the fluid joint at a spring, matrix pore pressure
// (16) or temperature (17) of a spring.
class SpringHist final : public Hist_base {
public:
    SpringHist(int type, bool active, IHistoryModel* model, ISpring* spring, const kavoro::DVect& location,
               int requestIndex);
    double value(const SampleContext&) override;
    void archive(Archive& ar, int minorVersion) override;
    // Follows the spring nearest to the old spring's midpoint.
    void rebind(IHistoryModel* model) override;
    // Binds a fluid joint within twice the resolution of the location, moves the request's
    // location there and returns the joint; null when none is near.  Throws
    // kavoro::Exception "History record has invalid index." when the request is gone.
    IFJoint* relocate();
    // relocate in a decomposed model, where the joint may lie in another process's box: every
    // process offers the nearest joint it owns, the one holding the nearest follows it (the
    // others follow none and are inactive), and every process moves the request's location to
    // it.  Collective.
    IFJoint* relocateOverProcesses(const IMPIDomain& domain);
    // The request this history follows and the request's location (m); set on restore.
    void setRequest(int index, const kavoro::DVect& location) {
        requestIndex_ = index;
        location_ = location;
    }
    ISpring* spring() const { return spring_; }
    // Follows spring from now on (null: none, and the history is inactive).
    void follow(ISpring* spring) {
        spring_ = spring;
        setActive(spring != nullptr);
    }
    ElementKind elementKind() const override { return ElementKind::Spring; }
    std::int64_t localElement() const override;
    // Forgets the spring (it is about to be destroyed); the history then samples 0.
    void clearTarget() {
        spring_ = nullptr;
        setActive(false);
    }
    const kavoro::DVect& location() const { return location_; }
    int requestIndex() const { return requestIndex_; }
    double searchRadius() const { return searchRadius_; }

private:
    IHistoryModel* model_;
    ISpring* spring_;           // borrowed from the lattice
    kavoro::DVect location_;    // m
    double searchRadius_;       // m
    int requestIndex_;          // the request in the model description

    // Moves the location, and the request's, to place (m).
    void moveRequestTo(const kavoro::DVect& place);
};

// Flow rate of one pipe of the fluid network (9).
class FlowRateHist final : public Hist_base {
public:
    FlowRateHist(bool active, IHistoryModel* model, IPipe* pipe)
        : Hist_base(histtype::kFlowRate, active), model_(model), pipe_(pipe) {}
    double value(const SampleContext&) override;
    void archive(Archive& ar, int minorVersion) override;
    void rebind(IHistoryModel* model) override;
    IPipe* pipe() const { return pipe_; }
    // Follows pipe from now on (null: none, and the history is inactive).
    void follow(IPipe* pipe) {
        pipe_ = pipe;
        setActive(pipe != nullptr);
    }
    ElementKind elementKind() const override { return ElementKind::Pipe; }
    std::int64_t localElement() const override;
    // Forgets the pipe (it is about to be destroyed); the history then samples 0.
    void clearTarget() {
        pipe_ = nullptr;
        setActive(false);
    }

private:
    IHistoryModel* model_;
    IPipe* pipe_;  // borrowed from the fluid network
};

// Stimulated area in tension (21), shear (22) or both (23) of one layer or of all layers.
class StimulatedAreaHist final : public Hist_base {
public:
    StimulatedAreaHist(int type, bool active, IHistoryModel* model, unsigned mode, unsigned layer, bool oneLayer)
        : Hist_base(type, active), model_(model), mode_(mode), layer_(layer), oneLayer_(oneLayer) {}
    double value(const SampleContext&) override;
    void archive(Archive& ar, int minorVersion) override;
    void rebind(IHistoryModel* model) override { model_ = model; }

private:
    IHistoryModel* model_;
    unsigned mode_;    // 0 connected, 1 propped, 2 both
    unsigned layer_;   // 0 main rock, k + 1 seam k
    bool oneLayer_;    // that layer alone, else every layer
};

// A quantity of one perforation cluster (19, 25, 28, 33, 36, 37, 43, 45, 49) or, for the
// stage kinds (34, 35, 38, 46, 50-53), of the stage the cluster belongs to.
class ClusterHist : public Hist_base {
public:
    ClusterHist(int type, IHistoryModel* model) : Hist_base(type, false), model_(model) {}

    double value(const SampleContext& context) override;
    bool needsClusterVolumes() const override;
    void archive(Archive& ar, int minorVersion) override;
    // Binds the cluster of the key (and its stage record); reports when none is found.
    void resolve() override;
    void rebind(IHistoryModel* model) override;

    void setClusterKey(const HistoryClusterKey& key) { key_ = key; }
    // The fracture-area options of kind 25: layer (0 main rock, k + 1 seam k), single entry,
    // use the second series, use the first series.
    void setFractureAreaOptions(unsigned layer, bool singleEntry, bool secondSeries, bool firstSeries) {
        areaLayer_ = layer;
        areaOptions_[0] = singleEntry;
        areaOptions_[1] = secondSeries;
        areaOptions_[2] = firstSeries;
    }
    const HistoryClusterKey& clusterKey() const { return key_; }
    IHistoryCluster* cluster() const { return binding_.cluster; }
    IHistoryCluster* getCluster() const { return binding_.cluster; }
    const IHistoryStage* stage() const { return stage_; }
    // The key 1-based, "b-s-c".
    QString clusterKeyText() const;
    // Tells the output sink that the history will not be recorded.
    void reportNotFound() const;
    // The display title of the kind.
    QString title() const;
    // True for the stage kinds.
    static bool isStageType(int type);

protected:
    IHistoryModel* model_;
    HistoryClusterKey key_{-1, -1, -1};
    ClusterBinding binding_;
    const IHistoryStage* stage_ = nullptr;   // borrowed from the stage table
    unsigned areaLayer_ = 1;
    bool areaOptions_[3] = {false, false, false};
};

// A stage quantity: the cluster history bound through its stage name.
class StageHist final : public ClusterHist {
public:
    StageHist(int type, IHistoryModel* model) : ClusterHist(type, model) {}

    double value(const SampleContext& context) override;
    bool accumulate() override;
    void archive(Archive& ar, int minorVersion) override;
    void resolve() override;

    void setStageName(const QString& name) { stageName_ = name; }
    const QString& stageName() const { return stageName_; }
    double accumulated() const { return accumulated_; }

private:
    QString stageName_;
    double accumulated_ = 0.0;  // m3 added by the fluid steps (injected volume and proppant)
};

// Creates the history of a type number read from a model-state file, with its defaults
// before its payload is read; null for a number without a kind.
std::unique_ptr<Hist_base> createHistoryOfType(int type, IHistoryModel* model);

} // namespace voduzavavedur
