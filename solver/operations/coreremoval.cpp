// Core removal: the rock inside open-hole segments, perforation tunnels and the bore of plain
// borehole segments is taken out of the lattice with the excavation engine, the springs left
// on a cluster's surface become open cracks with fluid joints, and the clusters are linked to
// their springs and fluid joints again.
//
// A surface spring with one end in the removed core is a crack open to the borehole: it is
// marked broken (its ends no longer count it as intact) and carries the borehole's fluid,
// so the force-displacement step treats it as a pressurised crack.

#include "driver/coordinates.h"
#include "driver/global.h"
#include "driver/driverhistories.h"
#include "driver/histcontainer.h"
#include "driver/progressreporter.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "geometry/util.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/clusterareas.h"
#include "mpi/mpicheck.h"
#include "operations/operationsupport.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <mpi.h>

#include <set>

namespace voduzavavedur {

namespace {

// Aperture of the fluid joints of a cluster's surface after core removal (m).
constexpr double kSurfaceAperture = 0.0001;

// Sets mask on node and stops it: a node of the removed core neither moves nor carries load.
void markStopped(Node* node, std::uint64_t mask) {
    // The callers look nodes up by index and get null for an index outside the node list, so null
    // has to be accepted here.
    if (node == nullptr) return;
    node->addFlags(mask);
    node->velocity() = kavoro::DVect();
    node->clearForceAndMoment();
}

using operations::decreaseIntactCount;

// Both passes of removeCore use this one test, so the clusters whose springs are marked before the
// excavation are the ones relinked after it. A cluster of another kind is left alone whatever the
// two switches say, and a wellbore node without a cluster is passed over.
bool selected(const Clust* cluster, bool openHoleSegments, bool perforationTunnels) {
    if (cluster == nullptr) return false;
    return (cluster->kind() == Clust::OpenHole && openHoleSegments) ||
           (cluster->kind() == Clust::Tunnel && perforationTunnels);
}

// Calls visit(node, cluster) for every wellbore node whose cluster is of a selected kind.
template <class Visit>
void forEachSelectedNode(const FluidBHContainer& wellbore, bool openHole, bool tunnels, Visit&& visit) {
    for (FluidBorehole* borehole : wellbore.boreholes())
        for (FluidBHNode* node = borehole->head(); node != nullptr; node = node->next)
            if (selected(node->cluster, openHole, tunnels)) visit(*node, *node->cluster);
}

// Gives null without a Global; removeCore has no early return for that case and hands the null on
// to excavate.
HistContainer* modelHistories(Global* global) {
    return global != nullptr ? &global->histories().container() : nullptr;
}

// A missing interface object counts as a single process, which keeps the MPI reduction in
// removeCore from being called.
bool multiProcess() { return LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn(); }

} // namespace

bool Lattice::exchangeClusters() { return didodave::exchangeClusterAreas(ownedClusters_); }

// Builds the joint list from the springs in the cluster's inside list, so removeCore must have put
// the surface springs there first. Springs without a joint are skipped and the counter follows the
// joints linked: five springs, one of them without a joint, give a count of 4. The in-out list is
// emptied and not refilled here.
void Lattice::recreateClusterFluidNodes(double pressure, Clust& cluster) {
    cluster.fluidJointCount() = 0;
    cluster.fJointsInside().clear();
    cluster.fJointsInOut().clear();
    for (ISpring* is : cluster.getSpringsInside()) {
        FJoint* joint = static_cast<SpringML*>(is)->fluidJoint();
        if (joint == nullptr) continue;
        cluster.addFJointInside(joint);
        // Every linked joint restarts from the same state, whatever it carried before, so an
        // existing joint and one just opened by removeCore end up alike.
        joint->setReferenceValue(1.0);
        joint->setPressure(pressure);
        joint->setState(1);
        joint->setInjectionRate(0.0);
        joint->setAperture(kSurfaceAperture);
        ++cluster.fluidJointCount();
    }
}

// Makes two passes over the same wellbore nodes with the excavation between them. The first marks
// springs and flags nodes; the second reads those node flags to tell surface springs from removed
// ones. The passes therefore cannot be merged or swapped, and the kExcavated flags must still be
// on the nodes when the second one runs.
void Lattice::removeCore(const FluidBHContainer* given, bool openHoleSegments, bool perforationTunnels) {
    Global* global = Global::instance;
    operations::GuiAccessGuard guard(global);
    const FluidBHContainer* wellbore = operations::wellboreOrRunning(given, *this);
    if (wellbore == nullptr) return;
    // Read once and captured by nodeAt, which is used again after the excavation; the bound holds
    // only while the node list keeps its length.
    const qsizetype nodeCount = nodes_.size();
    const auto nodeAt = [this, nodeCount](std::int64_t i) -> Node* {
        return i >= 0 && i < nodeCount ? nodes_[static_cast<NodeArray::Position>(i)] : nullptr;
    };
    const auto inside = [](const Node* n) { return n != nullptr && n->hasFlag(nodeflags::kInsideCluster); };
    // The two flags are read separately later: kExcavated decides in the second pass whether a
    // spring lay wholly in the core, while kCoreRemoved is also given to surface nodes on its own.
    constexpr std::uint64_t kCore = nodeflags::kExcavated | nodeflags::kCoreRemoved;

    {
        ProgressReporter stage(QStringLiteral("Removing core: marking springs that will be removed"),
                               double(wellbore->boreholes().size()), output_);
        int done = 0;
        for (FluidBorehole* borehole : wellbore->boreholes()) {
            for (FluidBHNode* node = borehole->head(); node != nullptr; node = node->next) {
                Clust* cluster = node->cluster;
                if (!selected(cluster, openHoleSegments, perforationTunnels)) continue;
                operations::serveGui();
                // Springs of the inside list are marked whatever their ends are, but an end is
                // stopped only if it carries the cluster flag. An end without the flag keeps its
                // velocity and its force sums.
                for (ISpring* is : cluster->getSpringsInside()) {
                    auto* s = static_cast<SpringML*>(is);
                    s->addFlags(springflags::kMarkedForRemoval);
                    for (Node* n : {nodeAt(s->end1()), nodeAt(s->end2())})
                        if (inside(n)) markStopped(n, kCore);
                }
                for (ISpring* is : cluster->getSpringsIntersecting()) {
                    auto* s = static_cast<SpringML*>(is);
                    Node* a = nodeAt(s->end1());
                    Node* b = nodeAt(s->end2());
                    // A spring can be listed as intersecting although both its ends lie inside; it
                    // then goes with the core like the springs of the inside list.
                    if (inside(a) && inside(b)) {
                        s->addFlags(springflags::kMarkedForRemoval);
                        markStopped(a, kCore);
                        markStopped(b, kCore);
                    } else {
                        decreaseIntactCount(a);
                        decreaseIntactCount(b);
                    }
                }
            }
            if (stage.update(double(++done), QString()) > 0) operations::serveGui();
        }
    }

    // These two containers carry what excavate took out over to finishExcavation. Both calls come
    // before the relinking, which has to work on the lattice as it is after the removal.
    RemovedSprings removedSprings;
    RemovedFJoints removedFJoints;
    FluidJoint* network = global != nullptr ? global->fluidNetwork() : fluidNetwork_;
    excavate(network, modelHistories(global), true, removedSprings, removedFJoints);
    finishExcavation(removedSprings, removedFJoints);

    {
        ProgressReporter stage(QStringLiteral("Recreating Cluster fluid nodes"), double(wellbore->boreholes().size()),
                               output_);
        int done = 0;
        for (FluidBorehole* borehole : wellbore->boreholes()) {
            for (FluidBHNode* node = borehole->head(); node != nullptr; node = node->next) {
                Clust* cluster = node->cluster;
                if (!selected(cluster, openHoleSegments, perforationTunnels)) continue;
                // The list still names the springs of the removed core. It is emptied and then
                // reused for the surface springs, which is where recreateClusterFluidNodes looks
                // for them.
                cluster->springsInside().clear();
                for (ISpring* is : cluster->getSpringsIntersecting()) {
                    auto* s = static_cast<SpringML*>(is);
                    Node* a = nodeAt(s->end1());
                    Node* b = nodeAt(s->end2());
                    // A missing end makes this false, so a spring with an end index outside the
                    // node list is handled as a surface spring. With one end flagged kExcavated
                    // and the other not, the result is also false and the spring stays as a crack;
                    // with both flagged it is skipped.
                    const bool bothInCore = a != nullptr && b != nullptr && a->hasFlag(nodeflags::kExcavated) &&
                                            b->hasFlag(nodeflags::kExcavated);
                    if (!bothInCore) {
                        // A joint the spring already has is kept; only its state is reset later,
                        // in recreateClusterFluidNodes.
                        if (s->fluidJoint() == nullptr) s->openFluidJoint(*this, network, true, nullptr);
                        cluster->appendSpringInside(s);
                        s->addFlags(springflags::kCoreBoundary);
                        // The surface is open now: the spring is a crack, not intact rock.
                        if (!s->broken()) {
                            s->setBroken(true);
                            decreaseIntactCount(a);
                            decreaseIntactCount(b);
                        }
                    }
                    // Runs after bothInCore was read and sets kCoreRemoved without kExcavated, so
                    // it does not change how springs later in the loop are classified.
                    for (Node* n : {a, b})
                        if (inside(n)) markStopped(n, nodeflags::kCoreRemoved);
                }
                // From here on the cluster's surface is described by the inside list alone.
                cluster->springsIntersecting().clear();
                // Must follow the loop above: run earlier, it would see an empty inside list and
                // leave the cluster without joints.
                recreateClusterFluidNodes(node->initialPressure, *cluster);
            }
            stage.update(double(++done), QString());
        }
    }

    initializeConnectivityPath();
    if (multiProcess()) {
        // The reduction is collective and pairs calls by their order, so every process has to come
        // here with the same clusters in the same sequence; a differing number would leave some
        // process waiting. Local counts of 3, 0 and 5 give 8 on all three processes. A
        // single-process run does not touch globalFJointCount here.
        for (const auto& cluster : ownedClusters_) {
            std::int32_t local = static_cast<std::int32_t>(cluster->fJointsInside().size());
            std::int32_t total = 0;
            didodave::checkMpi(MPI_Allreduce(&local, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                     QStringLiteral("fluid joints inside a cluster after core removal"));
            cluster->globalFJointCount() = total;
        }
    }
}

// Finds the core from the segment geometry of the model description instead of from clusters, and
// opens no fluid joints itself. Lined springs are switched off in place, the others are marked and
// excavated.
void Lattice::removeCoreFromBoreholes(ModelData* model) {
    Global* global = Global::instance;
    if (global == nullptr || model == nullptr) return;
    operations::GuiAccessGuard guard(global);
    const qsizetype nodeCount = nodes_.size();
    const auto nodeAt = [this, nodeCount](std::int64_t i) -> Node* {
        return i >= 0 && i < nodeCount ? nodes_[static_cast<NodeArray::Position>(i)] : nullptr;
    };
    constexpr std::uint64_t kCore = nodeflags::kExcavated | nodeflags::kCoreRemoved;
    const bool fieldUnits = model->useFieldUnits;

    RemovedSprings removedSprings;
    RemovedFJoints removedFJoints;
    {
        ProgressReporter stage(QStringLiteral("Removing core from boreholes..."), double(model->boreholes.size()),
                               output_);
        int done = 0;
        for (const ZvBorehole& borehole : model->boreholes) {
            for (const Segment& segment : borehole.segments) {
                if (segment.type != Segment::NoCompletion) continue;
                // Units are converted before the coordinate transform; the cell search and the
                // cylinder tests below then compare the axis with node positions in model
                // coordinates.
                kavoro::DVect start = units::Length.read(segment.start(), fieldUnits);
                kavoro::DVect end = units::Length.read(segment.end(), fieldUnits);
                worldToModel(start, *model, borehole.usesGlobalCoordinate);
                worldToModel(end, *model, borehole.usesGlobalCoordinate);
                double r = units::SmallLength.read(borehole.radius, fieldUnits);
                // Cement reduces the radius only together with a liner. In converted units, a
                // radius of 0.10 with a liner of 0.01 and cement of 0.02 leaves 0.07; with a liner
                // thickness of 0 the radius stays 0.10 whatever the cement value is.
                if (segment.linerThickness > 0.0)
                    r -= units::SmallLength.read(segment.linerThickness, fieldUnits) +
                         units::SmallLength.read(segment.linerCementThickness, fieldUnits);

                std::set<std::int32_t> cells;
                // Without a cell grid the set stays empty and no spring of this segment is
                // touched.
                if (springCells().cellCount() > 0) collectCellsAround(cells, r, start, end);
                for (const std::int32_t cell : cells) {
                    for (SpringML* s : springCells().cell(cell)) {
                        Node* a = nodeAt(s->end1());
                        Node* b = nodeAt(s->end2());
                        // The liner flags are tested before the geometry, so a flagged spring is
                        // made inactive with zero force and is not marked for removal, even if it
                        // lies inside the cylinder.
                        if (s->hasFlag(springflags::kInsideLiner)) {
                            s->addFlags(springflags::kInactive);
                            s->force() = kavoro::DVect();
                            markStopped(a, nodeflags::kBoreholeCore);
                            markStopped(b, nodeflags::kBoreholeCore);
                        } else if (s->hasFlag(springflags::kBoundaryLiner)) {
                            s->addFlags(springflags::kInactive);
                            s->force() = kavoro::DVect();
                            for (Node* n : {a, b})
                                if (n != nullptr && n->hasFlag(nodeflags::kCasing | nodeflags::kCement))
                                    markStopped(n, nodeflags::kBoreholeCore);
                        } else if (a != nullptr && b != nullptr && start != end) {
                            // One end inside is enough to mark the spring, unlike in removeCore,
                            // where a spring crossing the surface is kept as a crack. With a
                            // inside and b outside, the spring is marked, a is stopped and b is
                            // left as it is. The test for start != end above keeps a segment
                            // without an axis out of the cylinder check.
                            const bool inA = Util::checkInsideCylinder(a->position(), start, end, r, 0.0) == 1;
                            const bool inB = Util::checkInsideCylinder(b->position(), start, end, r, 0.0) == 1;
                            if (!inA && !inB) continue;
                            s->addFlags(springflags::kMarkedForRemoval);
                            if (inA) markStopped(a, kCore);
                            if (inB) markStopped(b, kCore);
                        }
                    }
                }
                // Called once per segment, also when no cell was found, with the same two
                // containers each time, so that the single finishExcavation after the loops covers
                // all boreholes.
                excavate(global->fluidNetwork(), modelHistories(global), true, removedSprings, removedFJoints);
            }
            if (stage.update(double(++done), QString()) > 0) operations::serveGui();
        }
    }
    finishExcavation(removedSprings, removedFJoints);
    initializeConnectivityPath();
}

} // namespace voduzavavedur
