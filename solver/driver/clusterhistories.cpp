/*
 * Shows the history code the clusters, borehole nodes, stages and fluid network of a model through
 * small view objects that mostly read the solver's object at the moment of the call. The
 * constructor builds the cluster, node and network views once and indexes the first two by the
 * address of what they show; stage views come with the first call of stages(). Quantities that
 * several processes share are read from the lattice's wholeTallies() when it gives a record, and
 * from this process's own objects otherwise. Pointers handed out stay owned by the system, so they
 * must not outlive it.
 */
#include "driver/clusterhistories.h"

#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fjointgrid.h"
#include "fluid/fluidjoint.h"
#include "fluid/ipipe.h"
#include "lattice/lattice.h"
#include "lattice/latticeblockmpi.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"

#include <mpi.h>

namespace voduzavavedur {

namespace {

// Position of the tension-connected table among the lattice's stimulated-area tables.
constexpr std::size_t kTensionConnected = 0;

} // namespace

// The reference c is public so that the system can get from a view it receives through the
// interface back to the cluster. It is not const because the fracture-area tables are keyed by a
// non-const ICluster pointer.
class ClusterHistorySystem::ClusterView final : public IHistoryCluster {
public:
    ClusterView(Clust& cluster, const ClusterHistorySystem& system) : c(cluster), system_(system) {}
    QString name() const override { return c.stageName(); }
    double meanPressure() const override { return c.pressure; }
    double pressureDrop() const override { return system_.pressureDrop(c); }
    double meanFluidVelocity() const override { return c.averageGrowthRate(); }
    double carterLeakOff() const override { return system_.carterLeakOff(c); }
    double volumeChange() const override { return c.volumeChange; }
    double fluidVolume() const override { return c.volume; }
    double placedProppantVolume() const override { return c.proppantAmount; }
    Clust& c;

private:
    const ClusterHistorySystem& system_;
};

class ClusterHistorySystem::NodeView final : public IHistoryBoreholeNode {
public:
    NodeView(const FluidBHNode& node, const ClusterHistorySystem& system) : n(node), system_(system) {}
    double clusterFlowRate() const override {
        double rate = 0.0, concentration = 0.0;
        // A lasting empty table gives both arms of the conditional below the same const lvalue
        // type, so the choice itself copies no table.
        static const QHash<const ICluster*, std::vector<IPipe*>> none;
        // Enabled simplified logic asks for the boundary pipes even while fullFlow is on; with the
        // logic off, fullFlow on leaves the empty table. Without boreholes fullFlow counts as
        // false. The function object is tested before use, because calling an empty std::function
        // throws.
        const bool simplified = system_.logic_.enabled;
        const bool fullFlow = system_.boreholes_ != nullptr && system_.boreholes_->fullFlow;
        // The pipes are gathered only once the wellbore's full flow no longer feeds the clusters.
        const bool byPipes = (simplified || !fullFlow) && system_.boundaryPipes_;
        const LatticeInterface* facade = LatticeInterface::me_;
        // Rate and concentration come back through the first two arguments, and only the rate is
        // used here. The domain is null unless a facade exists and runs over MPI.
        n.getClusterFlow(rate, concentration, simplified, fullFlow, byPipes ? system_.boundaryPipes_() : none,
                         facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr);
        return rate;
    }
    double flowRate() const override { return n.inflow; }
    double proppantConcentration() const override { return n.proppantConcentration; }
    const FluidBHNode& n;

private:
    const ClusterHistorySystem& system_;
};

// Only the list of cluster views is fixed when the object is made; the other values are read from
// the stage record at each call.
class ClusterHistorySystem::StageView final : public IHistoryStage {
public:
    StageView(const SimplifiedLogic& logic, qsizetype index, std::vector<IHistoryCluster*> clusters,
              const ClusterHistorySystem& system)
        : logic_(logic), index_(index), clusters_(std::move(clusters)), system_(system) {}
    QString name() const override { return stage().name; }
    bool inUse() const override { return stage().active; }
    double unbalancedVolume() const override { return stage().unbalVol; }
    double volumeChange() const override { return stage().chFeVol; }
    double injectedVolume() const override { return stage().totInjVol; }
    double injectedProppantVolume() const override { return stage().totPropInjVol; }
    // Each term goes through the system, so the sum is over whole-model leak-offs whenever the
    // lattice has whole tallies.
    double carterLeakOff() const override {
        double sum = 0.0;
        for (const Clust* cluster : stage().clusters) sum += system_.carterLeakOff(*cluster);
        return sum;
    }
    const std::vector<IHistoryCluster*>& clusters() const override { return clusters_; }

private:
    // The record is looked up by index each time, since a reference kept across a growth of the
    // stage table could dangle. The index must stay below the current stage count.
    const SimplifiedStage& stage() const { return logic_.stages[index_]; }
    const SimplifiedLogic& logic_;
    qsizetype index_;
    std::vector<IHistoryCluster*> clusters_;
    const ClusterHistorySystem& system_;
};

// The three totals are a snapshot: they change only in computeFlowTotals, which therefore has to
// run before they are read for a step. Time step, pipes and joints are read from the network
// directly.
class ClusterHistorySystem::NetworkView final : public IHistoryFluidNetwork {
public:
    NetworkView(FluidJoint& network, Lattice& lattice, ClusterVolumeSums& sums, const SimplifiedLogic& logic)
        : net_(network), lattice_(lattice), sums_(sums), logic_(logic) {}
    // The namespace qualifier is needed, as the plain name would find this member, which takes no
    // arguments.
    void computeFlowTotals() override { voduzavavedur::computeFlowTotals(net_, totals_); }
    double totalInflow() const override { return totals_.inflow; }
    double totalOutflow() const override { return totals_.outflow; }
    double totalVolume() const override { return totals_.volume; }
    double fluidTimeStep() const override { return net_.fTimeStep(); }
    IPipe* findPipeNear(const kavoro::DVect& p) const override { return findNearestPipe(net_, p); }
    // Walks the pipes one by one, so the cost grows with their number; null means that no pipe has
    // the id.
    IPipe* pipeById(std::int64_t id) const override {
        for (Pipe* pipe : net_.pipes())
            if (pipe->id == id) return pipe;
        return nullptr;
    }
    // The cast is unchecked and relies on the pipe being a Pipe, as those returned by pipeById
    // are.
    std::int64_t pipeId(const IPipe& pipe) const override { return static_cast<const Pipe&>(pipe).id; }
    // The nearest joint within radius of p that the fluid-joint grid holds, of equally near
    // ones the lowest in (x, y, z): the answer depends on the joints alone, not on the order of
    // the grid's cells and chains, so that the processes of a decomposed model, each with a
    // grid of its own box, pick the joint one process picks.
    IFJoint* findFluidJointNear(const kavoro::DVect& p, double radius) const override {
        FJoint* found = nullptr;
        double nearest = 0.0;
        net_.grid().forEachNear(p, radius, [&](FJoint* joint) {
            const double distance = (joint->position - p).mag();
            // A joint exactly at radius still counts. The negated comparison also turns away a NaN
            // distance, which the two tests below would let through.
            if (!(distance <= radius)) return;
            if (found != nullptr) {
                if (distance > nearest) return;
                const kavoro::DVect& a = joint->position;
                const kavoro::DVect& b = found->position;
                // For p at the origin and joints at (1, 0, 0) and (-1, 0, 0), both distances are 1
                // and the second joint wins in either order of visit, because -1 is the lower x.
                if (distance == nearest &&
                    !(a.x() != b.x() ? a.x() < b.x() : a.y() != b.y() ? a.y() < b.y() : a.z() < b.z()))
                    return;
            }
            found = joint;
            nearest = distance;
        });
        return found;
    }
    void updateClusterVolumes(double screenOutDiameter) override {
        sums_.update(net_, lattice_, screenOutDiameter, logic_.sumsInnerJointsOnly());
    }

private:
    FluidJoint& net_;
    Lattice& lattice_;
    ClusterVolumeSums& sums_;
    const SimplifiedLogic& logic_;
    FlowTotals totals_;
};

ClusterHistorySystem::ClusterHistorySystem(Lattice& lattice, const FluidBHContainer* boreholes,
                                           const SimplifiedLogic& logic, FluidJoint* network, ClusterVolumeSums* sums,
                                           BoundaryPipes boundaryPipes)
    : lattice_(lattice), boreholes_(boreholes), logic_(logic), boundaryPipes_(std::move(boundaryPipes)) {
    // The view needs both parts, so a network without sums leaves network() null too.
    if (network != nullptr && sums != nullptr) network_ = std::make_unique<NetworkView>(*network, lattice, *sums, logic);
    // The maps keep raw pointers to the views. These stay valid as the vectors grow, because
    // growth moves the unique_ptrs and not the views. A cluster the lattice takes on later gets no
    // view.
    for (const auto& cluster : lattice.ownedClusters()) {
        clusters_.push_back(std::make_unique<ClusterView>(*cluster, *this));
        byCluster_.insert(cluster.get(), clusters_.back().get());
    }
    if (boreholes_ != nullptr)
        for (const FluidBorehole* borehole : boreholes_->boreholes())
            for (const FluidBHNode* node = borehole->head(); node != nullptr; node = node->next) {
                nodes_.push_back(std::make_unique<NodeView>(*node, *this));
                byNode_.insert(node, nodes_.back().get());
            }
}

// Defined here because the unique_ptr members need the complete view classes to delete them, and
// the header only declares those.
ClusterHistorySystem::~ClusterHistorySystem() = default;

IHistoryFluidNetwork* ClusterHistorySystem::network() const { return network_.get(); }

IHistoryCluster* ClusterHistorySystem::view(const Clust* cluster) const { return byCluster_.value(cluster, nullptr); }

// The cluster's own value is the fallback in three cases: no whole tallies, an index past their
// end, or an entry that is not set. The last test is for presence, so a stored drop of 0 is
// returned as it is.
double ClusterHistorySystem::pressureDrop(const Clust& cluster) const {
    const SummedTallies* whole = lattice_.wholeTallies();
    const auto index = static_cast<std::size_t>(cluster.latticeIndex());
    return whole != nullptr && index < whole->pressureDrop.size() && whole->pressureDrop[index]
               ? *whole->pressureDrop[index]
               : cluster.pressureDrop;
}

double ClusterHistorySystem::carterLeakOff(const Clust& cluster) const {
    const SummedTallies* whole = lattice_.wholeTallies();
    const auto index = static_cast<std::size_t>(cluster.latticeIndex());
    return whole != nullptr && index < whole->carterLeakOff.size() ? whole->carterLeakOff[index]
                                                                   : cluster.totalCarterLeakoff;
}

// An empty binding is the answer when the key matches no cluster, when the cluster has no view, or
// when boreholes exist but no node found serves it. The flag is ignored.
ClusterBinding ClusterHistorySystem::bindCluster(const HistoryClusterKey& key, bool) const {
    ClusterBinding binding;
    const Clust* named = lattice_.findClusterByKey(ClusterKey{key[0], key[1], key[2]});
    const ClusterView* found = named != nullptr ? byCluster_.value(named, nullptr) : nullptr;
    if (found == nullptr) return binding;
    if (boreholes_ == nullptr) {
        // Casting const away is valid here, since the view was created as a non-const object.
        binding.cluster = const_cast<ClusterView*>(found);
        return binding;
    }
    for (const FluidBorehole* borehole : boreholes_->boreholes()) {
        const FluidBHNode* head = borehole->head();
        if (head == nullptr) break;
        // Counts the nodes after the head, not after the matching node: a borehole of five nodes
        // gives 4 whichever of them serves the cluster.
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

// A rebuild destroys the earlier stage views, so a stage pointer must not be kept across a change
// of the stage count.
const std::vector<IHistoryStage*>& ClusterHistorySystem::stages() const {
    if (stageViews_.size() != static_cast<std::size_t>(logic_.stages.size())) {
        stageViews_.clear();
        stages_.clear();
        for (qsizetype i = 0; i < logic_.stages.size(); ++i) {
            std::vector<IHistoryCluster*> clusters;
            // A cluster without a view leaves a null entry, which keeps the positions in step with
            // the stage's own cluster list; readers have to allow for it.
            for (const Clust* cluster : logic_.stages[i].clusters) clusters.push_back(view(cluster));
            stageViews_.push_back(std::make_unique<StageView>(logic_, i, std::move(clusters), *this));
            stages_.push_back(stageViews_.back().get());
        }
    }
    return stages_;
}

void ClusterHistorySystem::updateClusterPressures() { lattice_.updateClusterPressures(); }

double ClusterHistorySystem::clusterFractureArea(bool singleEntry, unsigned layer, const IHistoryCluster& cluster,
                                                 bool secondSeries, bool firstSeries) const {
    // The unchecked cast requires a view made by this class. Although the view is const, its
    // reference member still yields the non-const pointer that serves as key.
    const auto& view = static_cast<const ClusterView&>(cluster);
    auto* key = static_cast<ICluster*>(&view.c);
    if (const SummedTallies* whole = lattice_.wholeTallies())
        return Lattice::clusterFractureAreaIn(whole->historyA, whole->historyB, singleEntry, static_cast<int>(layer),
                                              key, secondSeries, firstSeries);
    return lattice_.getClusterFractureArea(singleEntry, static_cast<int>(layer), key, secondSeries, firstSeries);
}

double ClusterHistorySystem::stimulatedArea(int type, unsigned mode, unsigned layer) const {
    if (const SummedTallies* whole = lattice_.wholeTallies())
        return Lattice::stimulatedAreaIn(whole->stimulatedAreas, type, static_cast<int>(mode), true,
                                         static_cast<int>(layer));
    return lattice_.getStimulatedArea(type, static_cast<int>(mode), true, static_cast<int>(layer));
}

unsigned ClusterHistorySystem::layerRecordCount() const {
    const SummedTallies* whole = lattice_.wholeTallies();
    const auto& tables = whole != nullptr ? whole->stimulatedAreas : lattice_.stimulatedAreas();
    // One table's length stands for all of them, which holds after prepareLayerRecords has brought
    // them to a common size.
    return static_cast<unsigned>(tables[kTensionConnected].size());
}

void ClusterHistorySystem::prepareLayerRecords(bool stimulatedArea, bool clusterFractureArea) {
    const ModelData* model = lattice_.modelData();
    // Three seams give 4 layers; without model data there is 1, the main rock.
    const qsizetype layers = 1 + (model != nullptr ? static_cast<qsizetype>(model->seams.size()) : 0);
    // Tables only grow and only new entries are zeroed, so a repeated call keeps the areas already
    // recorded.
    if (stimulatedArea)
        for (QVector<double>& table : lattice_.stimulatedAreas())
            if (table.size() < layers) table.resize(layers, 0.0);
    if (clusterFractureArea)
        for (const auto& view : clusters_) {
            auto* key = static_cast<ICluster*>(&view->c);
            for (auto* series : {&lattice_.microcrackAreaHistoryA(), &lattice_.microcrackAreaHistoryB()}) {
                // Indexing by the key creates the entry if the series has none yet, so each viewed
                // cluster ends up with a record in both series.
                QVector<double>& entries = (*series)[key];
                if (entries.size() < layers) entries.resize(layers, 0.0);
            }
        }
}

} // namespace voduzavavedur
