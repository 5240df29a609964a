// The model driver's ties between the fracture fluid network, the perforation clusters and the
// wellbore flow: the wellbore flow with its clusters' fluid joints made at initialisation, the
// check that every cluster holds enough fluid joints for a meaningful pressure, the pipe links
// to the clusters and the clusters' aperture averages.

#include "driver/global.h"

#include "driver/clusterhistories.h"
#include "driver/driverhistories.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace voduzavavedur {

namespace {

// Fewer fluid joints inside a cased cluster than this give no meaningful cluster pressure.
constexpr int kLeastInsideJoints = 3;
// An open-hole section or tunnel needs more crossing springs than this.
constexpr int kLeastCrossingSprings = 10;
// The specific weight of the wellbore fluid is its density times this (m/s2).
constexpr double kWellboreGravity = 9.8;

// The figure a cluster's fluid elements are judged by: the springs crossing the boundary of an
// open-hole section or tunnel, the fluid joints inside a cased cluster.
bool countsCrossingSprings(const Clust& cluster) {
    return cluster.kind() == Clust::OpenHole || cluster.kind() == Clust::Tunnel;
}

// True when a cluster of that figure holds enough fluid elements for its pressure to mean
// something.
bool holdsEnoughFluidJoints(const Clust& cluster, std::int64_t figure) {
    return countsCrossingSprings(cluster) ? figure > kLeastCrossingSprings : figure >= kLeastInsideJoints;
}

// Each cluster's figure in the whole model.  A process that sets up its own part of a
// decomposed model holds the cluster's elements of its box and of the margin around it: it
// counts the joints its box holds and the springs whose first end node it counts, and the
// figures are summed over the processes, which all list the same clusters in the same order.
// Collective then.
std::vector<std::int64_t> wholeModelFigures(const std::vector<Clust*>& clusters, const NodeArray& nodes,
                                            const IMPIDomain* setUp) {
    std::vector<std::int64_t> figures;
    figures.reserve(clusters.size());
    for (const Clust* cluster : clusters) {
        if (setUp == nullptr) {
            figures.push_back(countsCrossingSprings(*cluster)
                                  ? static_cast<std::int64_t>(cluster->getSpringsIntersecting().size())
                                  : static_cast<std::int64_t>(cluster->getFJointsInside().size()));
            continue;
        }
        std::int64_t own = 0;
        if (countsCrossingSprings(*cluster)) {
            for (const ISpring* s : cluster->getSpringsIntersecting()) {
                const auto* spring = static_cast<const SpringML*>(s);
                const Node& end = *nodes[static_cast<NodeArray::Position>(spring->end1())];
                own += Lattice::distributedCountingRank(*setUp, end.position()) == setUp->rank();
            }
        } else {
            for (const IFJoint* joint : cluster->getFJointsInside()) own += setUp->isIn(joint, nullptr, nullptr) == 1;
        }
        figures.push_back(own);
    }
    if (setUp != nullptr && !figures.empty())
        didodave::sumInPlace(figures, QStringLiteral("counting the fluid elements of the clusters"));
    return figures;
}

WellboreFluid wellboreFluid(const FluidJoint& network) {
    WellboreFluid fluid;
    const FluidTable& fluids = network.fluids();
    if (fluids.fluidIndex() < 0 || fluids.fluidIndex() >= fluids.count()) return fluid;
    const FluidRecord& record = fluids.modelFluid();
    // The friction law, as the fracture network's flow coefficient, goes by the index alone.
    fluid.flowBehaviourIndex = record.behaviorIndex;
    fluid.consistencyIndex = record.consistencyIndex;
    fluid.viscosity = record.viscosity;
    return fluid;
}

double fluidDensity(const FluidJoint& network) {
    const FluidTable& fluids = network.fluids();
    return fluids.fluidIndex() >= 0 && fluids.fluidIndex() < fluids.count() ? fluids.modelFluid().density : 0.0;
}

} // namespace

std::vector<Clust*> Global::clusterList() const {
    std::vector<Clust*> clusters;
    if (!lattice_) return clusters;
    clusters.reserve(lattice_->ownedClusters().size());
    for (const auto& cluster : lattice_->ownedClusters()) clusters.push_back(cluster.get());
    return clusters;
}

void Global::registerClusterFluidJoints(double pressure, Clust& cluster, const QVector<ISpring*>& springs,
                                        bool crossing) {
    // Open-hole sections and tunnels carry their pressure in the wellbore, not in joints.
    if (cluster.kind() != Clust::CasedCluster) return;
    const NodeArray& nodes = lattice_->getNodes();
    for (ISpring* s : springs) {
        auto* spring = static_cast<SpringML*>(s);
        FJoint* joint = spring->fjoint();
        if (joint == nullptr) continue;
        if (crossing)
            cluster.addFJointInOut(joint);
        else
            cluster.addFJointInside(joint);
        joint->setReferenceValue(1.0);
        joint->setPressure(pressure);
        joint->setState(1);
        joint->setInjectionRate(0.0);
        for (const std::int64_t end : {spring->end1(), spring->end2()}) {
            Node& node = *nodes[static_cast<NodeArray::Position>(end)];
            SpinLockGuard guard(node.lockWord());
            node.addFlags(nodeflags::kInsideCluster);
            node.setConnectivityPath(&cluster, static_cast<std::uint64_t>(cluster.id()));
        }
        if (values_.preserveInnerClusterSprings) spring->addFlags(springflags::kUnbreakable);
    }
}

FluidBHContainer* Global::createBoreholeFlow(ModelData* model) {
    if (!lattice_ || !fluidNetwork_) return nullptr;
    const FluidJoint& network = *fluidNetwork_;
    const double density = fluidDensity(network);
    boreholes_.reset();
    buildWellboreFlow(boreholes_, *model, *lattice_, density * kWellboreGravity, density * values_.gravity,
                      wellboreFluid(network));
    if (!boreholes_) return nullptr;
    const FluidSettings& fs = model->fluidSettings;
    const bool secondFluid = fs.baseFluidType != QLatin1String("NONE") && fs.baseFluidType != fs.fluidType;
    boreholes_->attachNetwork(fluidNetwork_.get(), secondFluid);
    fluidNetwork_->setProppantProperties(&boreholes_->proppant);

    // Each cluster a borehole node serves gets its fluid joints, at the node's hydrostatic
    // pressure below the head; a cluster met twice keeps its first registration.
    std::vector<Clust*> registered;
    QSet<const Clust*> seen;
    for (FluidBorehole* borehole : boreholes_->boreholes()) {
        const FluidBHNode* head = borehole->head();
        if (head == nullptr) continue;
        for (FluidBHNode* node = borehole->head(); node != nullptr; node = node->next) {
            Clust* cluster = node->cluster;
            if (cluster == nullptr || seen.contains(cluster)) continue;
            seen.insert(cluster);
            registered.push_back(cluster);
            const double pressure =
                head->initialPressure + (head->position.z() - node->position.z()) * density * values_.gravity;
            registerClusterFluidJoints(pressure, *cluster, cluster->getSpringsInside(), false);
            registerClusterFluidJoints(pressure, *cluster, cluster->getSpringsIntersecting(), true);
        }
    }
    // The clusters are judged by their figures in the whole model, which a process setting up
    // its own part of a decomposition holds only in part.
    const std::vector<std::int64_t> figures =
        wholeModelFigures(registered, lattice_->getNodes(), LatticeInterface::ownBoxSetUpDomain());
    QList<std::size_t> tooFew;
    for (std::size_t i = 0; i < registered.size(); ++i)
        if (!holdsEnoughFluidJoints(*registered[i], figures[i])) tooFew.append(i);
    if (!tooFew.isEmpty() && output_) {
        QString text = QStringLiteral("Invalid number of fluid nodes inside clusters\nThe following cluster(s) have "
                                      "less than 3 internal fluid nodes:\n");
        const bool field = model->useFieldUnits;
        for (const std::size_t i : tooFew) {
            const Clust* cluster = registered[i];
            const kavoro::DVect at = cluster->getPosition(field);
            // The line gives the joints inside, also for an open-hole section or tunnel.
            const std::int64_t inside = countsCrossingSprings(*cluster)
                                            ? static_cast<std::int64_t>(cluster->getFJointsInside().size())
                                            : figures[i];
            text += QStringLiteral("Cluster %1 located at (%2,%3,%4) has %5 internal fluid node(s).\n")
                        .arg(model->clusterDisplayName(cluster->getPrintableIndex(), 0))
                        .arg(at.x())
                        .arg(at.y())
                        .arg(at.z())
                        .arg(static_cast<int>(inside));
        }
        text += QStringLiteral("\n\nNote that if you continue you may get spurious values for the cluster "
                               "pressure.\nWe recommend to increase the cluster size or to create a domain with finer "
                               "resolution around the borehole and clusters.\n");
        output_->warning(text, 0, 0, QString());
    }
    if (boreholes_->fullFlow) boreholes_->initializeFlow(values_.simulationTime);
    return boreholes_.get();
}

void Global::linkPipesToClusters(FluidJoint& network) {
    QHash<const FJoint*, Clust*> byJoint;
    for (Clust* cluster : clusterList()) {
        if (cluster->kind() != Clust::CasedCluster) continue;
        for (IFJoint* joint : cluster->getFJointsInside()) byJoint.insert(static_cast<const FJoint*>(joint), cluster);
        cluster->pipeCount() = 0;
    }
    // A process that sets up its own part of a decomposed model counts the boundary pipes of
    // the whole model: one held alone once, one across its box face half on either side.
    const IMPIDomain* setUp = LatticeInterface::ownBoxSetUpDomain();
    if (byJoint.isEmpty() && setUp == nullptr) return;
    const std::vector<Clust*> clusters = clusterList();
    QHash<const Clust*, std::size_t> place;
    for (std::size_t i = 0; i < clusters.size(); ++i) place.insert(clusters[i], i);
    std::vector<std::int64_t> sides(clusters.size(), 0);
    const bool skipGhosts = network.pipes().domain() != nullptr;
    for (Pipe* pipe : network.pipes()) {
        if (skipGhosts && pipe->ghost) continue;
        Clust* first = byJoint.value(pipe->joint1, nullptr);
        Clust* second = byJoint.value(pipe->joint2, nullptr);
        Clust* cluster = first != nullptr ? first : second;
        if (cluster == nullptr) continue;
        pipe->cluster = cluster;
        if ((first == nullptr) != (second == nullptr)) {
            pipe->boundaryCluster = cluster;
            if (setUp == nullptr) ++cluster->pipeCount();
            else if (const int kind = setUp->isIn(pipe, nullptr, nullptr); kind == 1 || kind == 2)
                sides[place.value(cluster)] += kind == 1 ? 2 : 1;
        }
    }
    if (setUp == nullptr || sides.empty()) return;
    std::vector<std::int64_t> whole(sides.size(), 0);
    didodave::checkMpi(MPI_Allreduce(sides.data(), whole.data(), static_cast<int>(sides.size()), MPI_INT64_T, MPI_SUM,
                                     MPI_COMM_WORLD),
                       "MPI_Allreduce", QStringLiteral("counting the boundary pipes of the clusters"));
    for (std::size_t i = 0; i < clusters.size(); ++i)
        if (clusters[i]->kind() == Clust::CasedCluster) clusters[i]->pipeCount() = static_cast<std::int32_t>(whole[i] / 2);
}

void Global::updateClusterApertureAverages() {
    if (lattice_ && fluidNetwork_) averageClusterApertures(*fluidNetwork_, clusterList());
}

namespace {
// m: the bound of a cluster's summed fluid-joint apertures, which sets their exact sum's
// quantum (about 1e-32 m, finer than the last bit of any aperture the network holds).
constexpr double kApertureSumLimit = 1e6;
} // namespace

void Global::averageClusterApertures(FluidJoint& network, const std::vector<Clust*>& clusters) {
    for (Clust* cluster : clusters) {
        cluster->averageAperture = 0.0;
        cluster->apertureSum.seed(kApertureSumLimit);
        cluster->maxAperture = 0.0;
        cluster->averageApertureCount = 0;
    }
    network.accumulateClusterApertures();
    // Each process summed its own joints: the averages are those of all joints of all
    // processes, so that every process keeps the averages (and the first and largest of them)
    // that one process holding the whole model keeps.  The exact sums are added, so the
    // averages do not depend on how the processes share the joints.  Collective when the run
    // is distributed.
    if (LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn() && !clusters.empty()) {
        const std::size_t n = clusters.size();
        if (n > static_cast<std::size_t>(INT_MAX))
            throw kavoro::Exception(QStringLiteral("Too many clusters to average their apertures over the processes"));
        std::vector<kavoro::Accumulator> sums(n);
        std::vector<long long> counts(n);
        std::vector<double> largest(n);
        for (std::size_t i = 0; i < n; ++i) {
            sums[i] = clusters[i]->apertureSum;
            counts[i] = clusters[i]->averageApertureCount;
            largest[i] = clusters[i]->maxAperture;
        }
        const QString context = QStringLiteral("averaging the cluster apertures");
        didodave::sumExactly(sums.data(), static_cast<int>(n), context);
        didodave::checkMpi(MPI_Allreduce(MPI_IN_PLACE, counts.data(), static_cast<int>(n), MPI_LONG_LONG_INT, MPI_SUM,
                                         MPI_COMM_WORLD),
                           "MPI_Allreduce", context);
        didodave::checkMpi(MPI_Allreduce(MPI_IN_PLACE, largest.data(), static_cast<int>(n), MPI_DOUBLE, MPI_MAX,
                                         MPI_COMM_WORLD),
                           "MPI_Allreduce", context);
        for (std::size_t i = 0; i < n; ++i) {
            clusters[i]->apertureSum = sums[i];
            clusters[i]->averageApertureCount = static_cast<std::int32_t>(counts[i]);
            clusters[i]->maxAperture = largest[i];
        }
    }
    for (Clust* cluster : clusters) {
        if (cluster->averageApertureCount <= 0) continue;
        const double average = cluster->apertureSum.toDouble() / cluster->averageApertureCount;
        cluster->averageAperture = average;
        if (cluster->averageAperture0 == 0.0) cluster->averageAperture0 = average;
        cluster->maxAverageAperture = std::max(cluster->maxAverageAperture, average);
    }
}

} // namespace voduzavavedur
