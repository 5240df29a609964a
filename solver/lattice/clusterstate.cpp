// Cluster values the histories and the fluid passes read, kept current by the lattice: the
// clusters' mean pressures and pressure drops, the cluster named by a location key, the
// stimulated-area and cluster fracture-area tables, and two adjustments of the fluid joints
// made once when the fluid model starts.

#include "lattice/lattice.h"

#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/accumulator.h"
#include "wellbore/clust.h"

#include <mpi.h>

#include <climits>

#include <vector>

namespace voduzavavedur {

namespace {

// Largest cluster pressure drop the fixed-point sum of a flow pass holds exactly (Pa).
constexpr double kPressureDropLimit = 1e12;

// Positions of the four stimulated-area tables.
constexpr std::size_t kTensionConnected = 0;
constexpr std::size_t kTensionPropped = 1;
constexpr std::size_t kShearConnected = 2;
constexpr std::size_t kShearPropped = 3;

// The table's entry at index; 0 for an index the table does not have.
double entry(const QVector<double>& table, int index) {
    return index >= 0 && index < table.size() ? table[index] : 0.0;
}

double sum(const QVector<double>& table) {
    double total = 0.0;
    for (double v : table) total += v;
    return total;
}

} // namespace

void Lattice::updateClusterPressures() {
    const IMPIDomain* domain = LatticeInterface::activeDomain();
    // Exact sums: the mean does not depend on the order of the joints or on how the
    // processes share them, so a decomposed run's clusters hold the one-process pressures.
    std::vector<kavoro::Accumulator> sums(ownedClusters_.size());
    for (std::size_t i = 0; i < ownedClusters_.size(); ++i) {
        Clust& cluster = *ownedClusters_[i];
        const QSet<IFJoint*>& averaged = cluster.pathOneFJoints();
        for (IFJoint* joint : cluster.getFJointsInside()) {
            if (domain != nullptr && domain->isIn(joint, nullptr, nullptr) != 1) continue;
            if (averaged.contains(joint)) sums[i].accumulate(joint->getPressure(false));
        }
    }
    // Every process holds the same clusters in the same order: one reduction covers them all.
    if (domain != nullptr && !sums.empty()) {
        if (sums.size() > static_cast<std::size_t>(INT_MAX))
            throw kavoro::Exception(QStringLiteral("Too many clusters to sum their pressures over the processes"));
        didodave::sumExactly(sums.data(), static_cast<int>(sums.size()), QStringLiteral("cluster pressures"));
    }
    for (std::size_t i = 0; i < ownedClusters_.size(); ++i) {
        Clust& cluster = *ownedClusters_[i];
        const std::int32_t count = cluster.globalFJointCount();
        cluster.pressure = count != 0 ? sums[i].toDouble() / count : 0.0;
    }
}

void Lattice::resetClusterPressureDrops() {
    for (const auto& cluster : ownedClusters_) {
        cluster->pressureDrop = 0.0;
        cluster->pressureDropFromPipes = false;
        cluster->pressureDropSum.seed(kPressureDropLimit);
    }
}

Clust* Lattice::findClusterByKey(const ClusterKey& key) const {
    if (model_ == nullptr) return nullptr;
    for (const auto& cluster : ownedClusters_)
        if (cluster->matches(key, *model_)) return cluster.get();
    return nullptr;
}

double Lattice::getStimulatedArea(int type, int kind, bool singleEntry, int index) const {
    return stimulatedAreaIn(stimulatedAreas_, type, kind, singleEntry, index);
}

double Lattice::stimulatedAreaIn(const std::array<QVector<double>, 4>& t, int type, int kind, bool singleEntry,
                                 int index) {
    const auto value = [&t, type, kind](int i) {
        const double tension[] = {entry(t[kTensionConnected], i), entry(t[kTensionPropped], i)};
        const double shear[] = {entry(t[kShearConnected], i), entry(t[kShearPropped], i)};
        const auto pick = [kind](const double (&v)[2]) {
            switch (kind) {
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
    };
    if (singleEntry) return value(index);
    double total = 0.0;
    const int entries = static_cast<int>(t[kTensionConnected].size());
    for (int i = 0; i < entries; ++i) total += value(i);
    return total;
}

double Lattice::getClusterFractureArea(bool singleEntry, int index, ICluster* cluster, bool useSecond,
                                       bool useFirst) const {
    return clusterFractureAreaIn(microcrackAreaHistoryA_, microcrackAreaHistoryB_, singleEntry, index, cluster,
                                 useSecond, useFirst);
}

double Lattice::clusterFractureAreaIn(const QMap<ICluster*, QVector<double>>& first,
                                      const QMap<ICluster*, QVector<double>>& second, bool singleEntry, int index,
                                      ICluster* cluster, bool useSecond, bool useFirst) {
    double area = 0.0;
    const auto add = [&](const QMap<ICluster*, QVector<double>>& series) {
        const auto it = series.constFind(cluster);
        if (it == series.cend()) return;
        area += singleEntry ? entry(*it, index) : sum(*it);
    };
    if (useFirst) add(first);
    if (useSecond) add(second);
    return area;
}

void Lattice::initClusterFluidJoints() {
    for (SpringML* spring : springs_)
        if (spring->connectivityPath() != nullptr && spring->fjoint() != nullptr) spring->fjoint()->setSecondaryValue(1.0);
}

void Lattice::closeDisplacedFluidJoints(double limit) {
    // A spring whose end moved further than the limit no longer faces the crack it had: its
    // joint closes.
    const auto displacedBeyond = [this, limit](std::int64_t index) {
        if (index < 0 || index >= static_cast<std::int64_t>(nodes_.size())) return false;
        const Node* node = nodeAt(index);
        return node != nullptr && node->displacement().mag() > limit;
    };
    for (SpringML* spring : springs_) {
        FJoint* joint = spring->fjoint();
        if (joint == nullptr) continue;
        if (displacedBeyond(spring->end1()) || displacedBeyond(spring->end2())) joint->aperture = 0.0;
    }
}

} // namespace voduzavavedur
