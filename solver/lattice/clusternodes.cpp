// The nodes of the perforation clusters: a cluster's nodes are the end nodes of its inside
// springs.  The lattice keeps the set of nodes of the clusters that start from a pressure,
// every cluster's node count over all processes, and the set of fluid joints inside the
// clusters that new cracks are not piped to.

#include "lattice/lattice.h"

#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "lattice/ispring.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/boreholes.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "wellbore/clust.h"
#include "ostrel005_64/exception.h"

#include <mpi.h>

#include <climits>
#include <vector>

namespace voduzavavedur {

namespace {

// Calls visit once for every node of cluster (an end node shared by several inside springs
// once); end indices outside the node array are passed over.
template <class Visit>
void forEachClusterNode(const Clust& cluster, const NodeArray& nodes, Visit&& visit) {
    QSet<const Node*> seen;
    const qsizetype count = nodes.size();
    for (const ISpring* spring : cluster.getSpringsInside()) {
        for (const std::int64_t end : {spring->getNode1Index(), spring->getNode2Index()}) {
            if (end < 0 || end >= count) continue;
            const Node* node = nodes[static_cast<NodeArray::Position>(end)];
            if (node == nullptr || seen.contains(node)) continue;
            seen.insert(node);
            visit(node);
        }
    }
}

} // namespace

void Lattice::rebuildClusterNodeSet() {
    clusterNodeSet_.clear();
    for (const auto& cluster : ownedClusters_) {
        // Clusters fed by an injection rate, their own or their borehole's, keep their nodes
        // out of the set.
        const int type = cluster->initializationType();
        if (type == 1 || type == 2) continue;
        forEachClusterNode(*cluster, nodes_, [this](const Node* node) { clusterNodeSet_.insert(node); });
    }
    countClusterNodes();
}

void Lattice::countClusterNodes() {
    const IMPIDomain* domain = LatticeInterface::activeDomain();
    std::vector<int> counts(ownedClusters_.size(), 0);
    for (std::size_t i = 0; i < ownedClusters_.size(); ++i) {
        int count = 0;
        forEachClusterNode(*ownedClusters_[i], nodes_, [&count, domain](const Node* node) {
            if (domain == nullptr || domain->isIn(node, nullptr, nullptr) == 1) ++count;
        });
        counts[i] = count;
    }
    // Every process holds the same clusters in the same order: one reduction covers them all.
    if (domain != nullptr && !counts.empty()) {
        if (counts.size() > static_cast<std::size_t>(INT_MAX))
            throw kavoro::Exception(QStringLiteral("Too many clusters to count their nodes over the processes"));
        std::vector<int> totals(counts.size(), 0);
        didodave::checkMpi(MPI_Allreduce(counts.data(), totals.data(), static_cast<int>(counts.size()), MPI_INT,
                                         MPI_SUM, MPI_COMM_WORLD),
                           "MPI_Allreduce", QStringLiteral("cluster node counts"));
        counts.swap(totals);
    }
    for (std::size_t i = 0; i < ownedClusters_.size(); ++i) ownedClusters_[i]->totalNodeCount = counts[i];
}

void Lattice::collectClusterFJoints() {
    blockedClusterJoints_.clear();
    // A crack that opens beside the joints inside a perforation cluster is not piped to them
    // (FluidJoint::createFJointAtSpring seals those pipes): the cluster's fluid leaves it
    // through the joints on its surface.  Open-hole sections and tunnels are one wellbore
    // volume whose inside joints feed every crack at their wall.
    for (const auto& cluster : ownedClusters_) {
        if (cluster->kind() == Clust::OpenHole || cluster->kind() == Clust::Tunnel) continue;
        for (IFJoint* joint : cluster->getFJointsInside()) blockedClusterJoints_.insert(static_cast<FJoint*>(joint));
    }
}

bool Lattice::isInClusterOfType1(const FJoint* joint) const {
    const SpringML* spring = joint != nullptr ? joint->spring : nullptr;
    const ICluster* cluster = spring != nullptr ? spring->connectivityPath() : nullptr;
    return cluster != nullptr && static_cast<const Clust*>(cluster)->initializationType() == Cluster::ByInjectionRate;
}

} // namespace voduzavavedur
