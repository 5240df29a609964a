#include "driver/clusterhistories.h"
#include "mpi/mpicheck.h"

#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"

#include <mpi.h>

namespace voduzavavedur {

namespace {

// Positions of the four per-layer stimulated-area tables of the lattice.
constexpr std::size_t kTensionConnected = 0;
constexpr std::size_t kTensionPropped = 1;
constexpr std::size_t kShearConnected = 2;
constexpr std::size_t kShearPropped = 3;

const IMPIDomain* activeDomain() {
    const LatticeInterface* facade = LatticeInterface::me_;
    return facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr;
}

double entry(const QVector<double>& table, unsigned layer) {
    return layer < static_cast<unsigned>(table.size()) ? table[static_cast<qsizetype>(layer)] : 0.0;
}

double seriesValue(const QMap<ICluster*, QVector<double>>& series, ICluster* cluster, bool singleEntry,
                   unsigned layer) {
    const auto it = series.constFind(cluster);
    if (it == series.cend()) return 0.0;
    if (singleEntry) return entry(*it, layer);
    double sum = 0.0;
    for (double v : *it) sum += v;
    return sum;
}

} // namespace

class ClusterHistorySystem::ClusterView final : public IHistoryCluster {
public:
    explicit ClusterView(Clust& cluster) : c(cluster) {}
    QString name() const override { return c.stageName(); }
    double meanPressure() const override { return c.pressure; }
    double pressureDrop() const override { return c.pressureDrop; }
    double meanFluidVelocity() const override { return c.averageGrowthRate(); }
    double carterLeakOff() const override { return c.totalCarterLeakoff; }
    double volumeChange() const override { return c.volumeChange; }
    double fluidVolume() const override { return c.volume; }
    double placedProppantVolume() const override { return c.proppantAmount; }
    Clust& c;
};

class ClusterHistorySystem::NodeView final : public IHistoryBoreholeNode {
public:
    explicit NodeView(const FluidBHNode& node) : n(node) {}
    double clusterFlowRate() const override { return n.outflow; }
    double flowRate() const override { return n.inflow; }
    double proppantConcentration() const override { return n.proppantConcentration; }
    const FluidBHNode& n;
};

class ClusterHistorySystem::StageView final : public IHistoryStage {
public:
    StageView(const SimplifiedLogic& logic, qsizetype index, std::vector<IHistoryCluster*> clusters)
        : logic_(logic), index_(index), clusters_(std::move(clusters)) {}
    QString name() const override { return stage().name; }
    bool inUse() const override { return stage().active; }
    double unbalancedVolume() const override { return stage().unbalVol; }
    double volumeChange() const override { return stage().chFeVol; }
    double injectedVolume() const override { return stage().totInjVol; }
    double injectedProppantVolume() const override { return stage().totPropInjVol; }
    double carterLeakOff() const override {
        double sum = 0.0;
        for (const Clust* cluster : stage().clusters) sum += cluster->totalCarterLeakoff;
        return sum;
    }
    const std::vector<IHistoryCluster*>& clusters() const override { return clusters_; }

private:
    const SimplifiedStage& stage() const { return logic_.stages[index_]; }
    const SimplifiedLogic& logic_;
    qsizetype index_;
    std::vector<IHistoryCluster*> clusters_;
};

class ClusterHistorySystem::NetworkView final : public IHistoryFluidNetwork {
public:
    NetworkView(FluidJoint& network, Lattice& lattice, ClusterVolumeSums& sums)
        : net_(network), lattice_(lattice), sums_(sums) {}
    void computeFlowTotals() override { voduzavavedur::computeFlowTotals(net_, totals_); }
    double totalInflow() const override { return totals_.inflow; }
    double totalOutflow() const override { return totals_.outflow; }
    double totalVolume() const override { return totals_.volume; }
    double fluidTimeStep() const override { return net_.fTimeStep(); }
    IPipe* findPipeNear(const kavoro::DVect& p) const override { return findNearestPipe(net_, p); }
    IPipe* pipeById(std::int64_t id) const override {
        for (Pipe* pipe : net_.pipes())
            if (pipe->id == id) return pipe;
        return nullptr;
    }
    std::int64_t pipeId(const IPipe& pipe) const override { return static_cast<const Pipe&>(pipe).id; }
    IFJoint* findFluidJointNear(const kavoro::DVect& p, double radius) const override {
        FJoint* joint = findNearestFJoint(net_, p);
        return joint != nullptr && (joint->position - p).mag() <= radius ? joint : nullptr;
    }
    void updateClusterVolumes(double screenOutDiameter) override {
        sums_.update(net_, lattice_, screenOutDiameter, false);
    }

private:
    FluidJoint& net_;
    Lattice& lattice_;
    ClusterVolumeSums& sums_;
    FlowTotals totals_;
};

ClusterHistorySystem::ClusterHistorySystem(Lattice& lattice, const FluidBHContainer* boreholes,
                                           const SimplifiedLogic& logic, FluidJoint* network, ClusterVolumeSums* sums)
    : lattice_(lattice), boreholes_(boreholes), logic_(logic) {
    if (network != nullptr && sums != nullptr) network_ = std::make_unique<NetworkView>(*network, lattice, *sums);
    for (const auto& cluster : lattice.ownedClusters()) {
        clusters_.push_back(std::make_unique<ClusterView>(*cluster));
        byCluster_.insert(cluster.get(), clusters_.back().get());
    }
    if (boreholes_ != nullptr)
        for (const FluidBorehole* borehole : boreholes_->boreholes())
            for (const FluidBHNode* node = borehole->head(); node != nullptr; node = node->next) {
                nodes_.push_back(std::make_unique<NodeView>(*node));
                byNode_.insert(node, nodes_.back().get());
            }
    pressureSums_.assign(clusters_.size(), 0.0);
    pressureTotals_.assign(clusters_.size(), 0.0);
}

ClusterHistorySystem::~ClusterHistorySystem() = default;

IHistoryFluidNetwork* ClusterHistorySystem::network() const { return network_.get(); }

IHistoryCluster* ClusterHistorySystem::view(const Clust* cluster) const { return byCluster_.value(cluster, nullptr); }

ClusterBinding ClusterHistorySystem::bindCluster(const HistoryClusterKey& key, bool) const {
    ClusterBinding binding;
    const ModelData* model = lattice_.modelData();
    if (model == nullptr) return binding;
    const ClusterKey wanted{key[0], key[1], key[2]};
    const ClusterView* found = nullptr;
    for (const auto& view : clusters_)
        if (view->c.matches(wanted, *model)) {
            found = view.get();
            break;
        }
    if (found == nullptr) return binding;
    if (boreholes_ == nullptr) {
        binding.cluster = const_cast<ClusterView*>(found);
        return binding;
    }
    for (const FluidBorehole* borehole : boreholes_->boreholes()) {
        const FluidBHNode* head = borehole->head();
        if (head == nullptr) break;
        int following = 0;
        for (const FluidBHNode* node = head->next; node != nullptr; node = node->next) ++following;
        for (const FluidBHNode* node = head; node != nullptr; node = node->next) {
            if (node->cluster != &found->c) continue;
            binding.cluster = const_cast<ClusterView*>(found);
            binding.node = byNode_.value(node, nullptr);
            binding.firstNode = byNode_.value(head, nullptr);
            binding.followingNodes = following;
            return binding;
        }
    }
    return binding;
}

const std::vector<IHistoryStage*>& ClusterHistorySystem::stages() const {
    if (stageViews_.size() != static_cast<std::size_t>(logic_.stages.size())) {
        stageViews_.clear();
        stages_.clear();
        for (qsizetype i = 0; i < logic_.stages.size(); ++i) {
            std::vector<IHistoryCluster*> clusters;
            for (const Clust* cluster : logic_.stages[i].clusters) clusters.push_back(view(cluster));
            stageViews_.push_back(std::make_unique<StageView>(logic_, i, std::move(clusters)));
            stages_.push_back(stageViews_.back().get());
        }
    }
    return stages_;
}

void ClusterHistorySystem::updateClusterPressures() {
    const IMPIDomain* domain = activeDomain();
    for (std::size_t i = 0; i < clusters_.size(); ++i) {
        double sum = 0.0;
        for (const IFJoint* joint : clusters_[i]->c.getFJointsInside()) {
            const auto* j = static_cast<const FJoint*>(joint);
            if (domain == nullptr || domain->isIn(j, nullptr, nullptr) == 1) sum += j->pressure;
        }
        pressureSums_[i] = sum;
    }
    if (domain != nullptr && !clusters_.empty()) {
        didodave::checkMpi(MPI_Allreduce(pressureSums_.data(), pressureTotals_.data(),
                                         static_cast<int>(clusters_.size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD),
                           "MPI_Allreduce", QStringLiteral("summing the cluster pressures of the histories"));
        pressureSums_.swap(pressureTotals_);
    }
    for (std::size_t i = 0; i < clusters_.size(); ++i) {
        Clust& c = clusters_[i]->c;
        const std::int32_t count =
            domain != nullptr ? c.globalFJointCount() : static_cast<std::int32_t>(c.getFJointsInside().size());
        c.pressure = count != 0 ? pressureSums_[i] / count : 0.0;
    }
}

double ClusterHistorySystem::clusterFractureArea(bool singleEntry, unsigned layer, const IHistoryCluster& cluster,
                                                 bool secondSeries, bool firstSeries) const {
    const auto& view = static_cast<const ClusterView&>(cluster);
    auto* key = static_cast<ICluster*>(&view.c);
    double area = 0.0;
    if (firstSeries) area += seriesValue(lattice_.microcrackAreaHistoryA(), key, singleEntry, layer);
    if (secondSeries) area += seriesValue(lattice_.microcrackAreaHistoryB(), key, singleEntry, layer);
    return area;
}

double ClusterHistorySystem::stimulatedArea(int type, unsigned mode, unsigned layer) const {
    const auto& t = lattice_.stimulatedAreas();
    const double tension[] = {entry(t[kTensionConnected], layer), entry(t[kTensionPropped], layer)};
    const double shear[] = {entry(t[kShearConnected], layer), entry(t[kShearPropped], layer)};
    auto pick = [mode](const double (&v)[2]) {
        switch (mode) {
        case 0: return v[0];
        case 1: return v[1];
        case 2: return v[0] + v[1];
        default: return 0.0;
        }
    };
    switch (type) {
    case 21: return pick(tension);
    case 22: return pick(shear);
    case 23: return pick(tension) + pick(shear);
    default: return 0.0;
    }
}

unsigned ClusterHistorySystem::layerRecordCount() const {
    return static_cast<unsigned>(lattice_.stimulatedAreas()[kTensionConnected].size());
}

void ClusterHistorySystem::prepareLayerRecords(bool stimulatedArea, bool clusterFractureArea) {
    const ModelData* model = lattice_.modelData();
    lattice_.initFractureAreaTallies(model != nullptr ? model->seams.size() : 0, stimulatedArea, clusterFractureArea);
}

} // namespace voduzavavedur
