#pragma once
// What the cluster and stage histories read of the perforation clusters, the wellbore flow
// and the simplified logic's stage table: thin views over the lattice's clusters, the borehole
// nodes and the stages, made once the model driver has built them.  The views borrow what they
// show; the model driver owns them and drops them before the parts they look at.

#include "driver/historymodel.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

namespace voduzavavedur {

class Clust;
class ClusterVolumeSums;
class FluidBHContainer;
class FluidJoint;
class FluidBHNode;
class ICluster;
class IPipe;
class Lattice;
class SimplifiedLogic;

class ClusterHistorySystem final : public IHistoryClusterSystem {
public:
    // The pipes across each cluster's boundary (Global::getClusterBoundaryPipes).
    using BoundaryPipes = std::function<const QHash<const ICluster*, std::vector<IPipe*>>&()>;

    // lattice and logic must outlive the views; boreholes may be null (no wellbore flow), and
    // so may network and sums (no fluid network); all are borrowed.  The borehole nodes' cluster
    // flow rates outside the wellbore's full flow come from boundaryPipes (none when empty).
    ClusterHistorySystem(Lattice& lattice, const FluidBHContainer* boreholes, const SimplifiedLogic& logic,
                         FluidJoint* network = nullptr, ClusterVolumeSums* sums = nullptr,
                         BoundaryPipes boundaryPipes = {});
    ~ClusterHistorySystem();
    ClusterHistorySystem(const ClusterHistorySystem&) = delete;
    ClusterHistorySystem& operator=(const ClusterHistorySystem&) = delete;

    // The cluster the key names in the lattice's description (the first that matches).  With
    // a wellbore flow the binding is the borehole node serving that cluster and the first
    // node of its borehole; a cluster no node serves is not bound.  Without one the cluster
    // itself is bound.
    ClusterBinding bindCluster(const HistoryClusterKey& key, bool stage) const override;
    // The stage records, in the logic's order (rebuilt when the logic's stage count changed).
    const std::vector<IHistoryStage*>& stages() const override;
    // The lattice's cluster pressures (Lattice::updateClusterPressures).
    void updateClusterPressures() override;
    double clusterFractureArea(bool singleEntry, unsigned layer, const IHistoryCluster& cluster, bool secondSeries,
                               bool firstSeries) const override;
    // Area (m2) of one layer record by type 21 tension, 22 shear, 23 both and mode 0
    // connected, 1 propped, 2 both; 0 for another type or mode or a layer without a record.
    double stimulatedArea(int type, unsigned mode, unsigned layer) const override;
    unsigned layerRecordCount() const override;
    // Sizes the per-layer tables (one layer per seam plus the main rock) that the tracking
    // flags ask for, zeroed: the stimulated areas and each cluster's two fracture-area series,
    // which then take in the cracks already open to their clusters.
    void prepareLayerRecords(bool stimulatedArea, bool clusterFractureArea) override;

    // The view of cluster, null for a cluster of another lattice.
    IHistoryCluster* view(const Clust* cluster) const;
    // The Carter leak-off (m3) of cluster over the whole model: over several processes the
    // sum of their shares of the last Lattice::refreshWholeTallies.
    double carterLeakOff(const Clust& cluster) const;
    // The pressure drop (Pa) of cluster: over several processes, where the flow pass left it,
    // the sum of their shares of the last Lattice::refreshWholeTallies.
    double pressureDrop(const Clust& cluster) const;
    // The fluid network as the histories read it (its totals, pipes and joints near a place,
    // and the cluster volumes through the shared sums); null without a network.
    IHistoryFluidNetwork* network() const;

private:
    class ClusterView;
    class NetworkView;
    class NodeView;
    class StageView;

    Lattice& lattice_;
    const FluidBHContainer* boreholes_;
    const SimplifiedLogic& logic_;
    BoundaryPipes boundaryPipes_;
    std::vector<std::unique_ptr<ClusterView>> clusters_;
    QHash<const Clust*, ClusterView*> byCluster_;
    std::vector<std::unique_ptr<NodeView>> nodes_;
    QHash<const FluidBHNode*, NodeView*> byNode_;
    mutable std::vector<std::unique_ptr<StageView>> stageViews_;
    mutable std::vector<IHistoryStage*> stages_;
    std::unique_ptr<NetworkView> network_;
};

} // namespace voduzavavedur
