// Cutting a model built whole on every process down to each process's box.
#include "mpi/decomposemodel.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "sublattice/gridsb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"
#include "wellbore/clust.h"

#include <QHash>
#include <QSet>

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace didodave {

using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::IFJoint;
using voduzavavedur::ISpring;
using voduzavavedur::FJointList;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::Pipe;
using voduzavavedur::PipeList;
using voduzavavedur::NodeArray;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;
using voduzavavedur::GridSB;
using voduzavavedur::SBLattice;
using voduzavavedur::SpringSB;
using voduzavavedur::ZoneVector;

namespace {

// Gives every fluid joint the position id of its position and every pipe the pair id of its
// ends' position ids, as joints and pipes made later during the run get them, and notes each
// joint's carrying spring by its global id for the shrink.  Two joints with one position id
// could not be told apart between processes.
// Pipes this box has nothing to do with leave the list first, as a restore never reads them,
// and go to dropped: those with no end in the box or within margin of it, and the ghost pipes
// with an end whose carrying spring is not among keptSprings (such a joint could not be looked
// at here).  A pipe this box computes needs both ends' springs: kavoro::Exception otherwise.
void identifyFluidNetwork(MPIDomainSimple& domain, FluidJoint& network, double margin,
                          const QSet<const SpringML*>& keptSprings, std::vector<Pipe*>& dropped) {
    // Groups refer to joints that the shrink may destroy; they form again in the next flow pass.
    network.deleteGroups();
    FJointList& joints = network.fjoints();
    PipeList& pipes = network.pipes();
    const auto supported = [&keptSprings](const FJoint* j) {
        return j != nullptr && (j->spring == nullptr || keptSprings.contains(j->spring));
    };
    std::vector<Pipe*> kept;
    kept.reserve(static_cast<std::size_t>(pipes.size()));
    for (Pipe* pipe : pipes) {
        const int membership = domain.isIn(pipe, nullptr, &margin);
        const bool ends = supported(pipe->joint1) && supported(pipe->joint2);
        if ((membership == 1 || membership == 2) && !ends)
            throw kavoro::Exception(QStringLiteral("a pipe across the box face has an end at a spring outside the "
                                                   "ghost margin; the margin must be wider"));
        (membership == 0 || !ends ? dropped : kept).push_back(pipe);
    }
    if (!dropped.empty()) {
        const QSet<const Pipe*> gone(dropped.begin(), dropped.end());
        for (FJoint* joint : joints)
            std::erase_if(joint->pipes, [&gone](const Pipe* pipe) { return gone.contains(pipe); });
        pipes.clear();
        for (Pipe* pipe : kept) pipes.add(pipe);
    }
    std::vector<qint64> positionIds(static_cast<std::size_t>(joints.size()), -1);
    QSet<qint64> seen;
    for (FJointList::Position i = 0; i < joints.size(); ++i) {
        FJoint* joint = joints[i];
        if (joint == nullptr || joint->id != i)
            throw kavoro::Exception(QStringLiteral("fluid joint %1 is not at its place in the list"), qint64(i));
        const qint64 id = domain.generateGlobalIDBasedOnPos(joint->position);
        if (id < 0)
            throw kavoro::Exception(QStringLiteral("fluid joint %1 lies outside the model box"), qint64(i));
        if (seen.contains(id))
            throw kavoro::Exception(QStringLiteral("fluid joint %1 shares its position id %2 with another joint"),
                                    qint64(i), id);
        seen.insert(id);
        positionIds[static_cast<std::size_t>(i)] = id;
        domain.setFJointGlobalID(i, id);
        joint->springGlobalId = joint->spring != nullptr ? static_cast<std::int64_t>(joint->spring->getId()) : -1;
    }
    for (PipeList::Position i = 0; i < pipes.size(); ++i) {
        const Pipe* pipe = pipes[i];
        const auto endId = [&](const FJoint* end) {
            if (end == nullptr || end->id < 0 || end->id >= joints.size() || joints[end->id] != end)
                throw kavoro::Exception(QStringLiteral("pipe %1 has an end that is not in the joint list"), qint64(i));
            return positionIds[static_cast<std::size_t>(end->id)];
        };
        domain.setPipeGlobalID(i, domain.combineGlobalIDs(endId(pipe->joint1), endId(pipe->joint2)));
    }
    domain.setRealFJointCount(joints.size());
    domain.setRealPipeCount(pipes.size());
}

// Cuts the fluid network to this process's part after its lattice was cut, and checks that
// every joint kept here still has its carrying spring here: a joint's spring outside the ghost
// margin would leave the joint pointing at a destroyed spring.  Collective.
void shrinkFluidNetwork(MPIDomainSimple& domain, FluidJoint& network, const NodeArray& nodes,
                        const SpringList& springs, const ShrinkMargins& margins,
                        std::vector<FJoint*>& creationOrder) {
    // The joints' places before the shrink are their creation order.
    QHash<const FJoint*, qint64> created;
    for (FJoint* joint : network.fjoints()) created.insert(joint, joint->id);
    std::vector<Pipe*> droppedPipes;
    domain.shrinkFluidNetwork(network.fjoints(), network.pipes(), MPIDomainSimple::ShrunkLattice{&nodes, &springs},
                              margins, &droppedPipes);
    for (Pipe* pipe : droppedPipes) delete pipe;
    creationOrder.assign(network.fjoints().begin(), network.fjoints().end());
    std::sort(creationOrder.begin(), creationOrder.end(),
              [&created](const FJoint* a, const FJoint* b) { return created.value(a) < created.value(b); });
    QString failure;
    for (FJoint* joint : network.fjoints()) {
        if (joint->spring == nullptr) continue;
        const qint64 local = domain.getSpringLocalID(joint->springGlobalId);
        if (local < 0 || local >= springs.size() || springs[static_cast<SpringList::Position>(local)] != joint->spring) {
            failure = QStringLiteral("the fluid joint at (%1, %2, %3) lies at a spring outside this process's part; "
                                     "the ghost margin must be wider")
                          .arg(joint->position.x())
                          .arg(joint->position.y())
                          .arg(joint->position.z());
            break;
        }
    }
    failure = firstFailure(failure, QStringLiteral("checking the springs of the kept fluid joints"));
    if (!failure.isEmpty()) throw DecompositionError(QStringLiteral("The model cannot be decomposed: %1").arg(failure));
}

// Cuts the spring lists of every cluster to the springs this process kept: the others are
// about to be destroyed.
void cutClusterSprings(Lattice& lattice, const SpringList& springs) {
    if (lattice.ownedClusters().empty()) return;
    QSet<const ISpring*> kept;
    kept.reserve(static_cast<qsizetype>(springs.size()));
    for (const SpringML* spring : springs) kept.insert(spring);
    const auto gone = [&kept](const ISpring* spring) { return !kept.contains(spring); };
    for (const auto& cluster : lattice.ownedClusters()) {
        cluster->springsInside().removeIf(gone);
        cluster->springsIntersecting().removeIf(gone);
    }
}

// Cuts the fluid-joint lists of every cluster to the joints this process owns, so that each
// joint of a cluster is pumped into and counted by exactly one process, and makes every
// cluster's global joint count the sum of the owned inside joints over all processes.  The
// lists are cut by pointer value only: joints the shrink destroyed are never looked at.
// Collective: one sum of all clusters' counts, reached by every process.
void cutClusterFJoints(MPIDomainSimple& domain, Lattice& lattice, const FJointList& joints) {
    const auto& clusters = lattice.ownedClusters();
    QSet<const IFJoint*> owned;
    for (const FJoint* joint : joints)
        if (domain.isIn(joint, nullptr, nullptr) == 1) owned.insert(joint);
    const auto notOwned = [&owned](const IFJoint* joint) { return !owned.contains(joint); };
    std::vector<std::int32_t> counts;
    counts.reserve(clusters.size());
    for (const auto& cluster : clusters) {
        std::erase_if(cluster->fJointsInside(), notOwned);
        std::erase_if(cluster->fJointsInOut(), notOwned);
        cluster->pathOneFJoints().removeIf([&owned](IFJoint* joint) { return !owned.contains(joint); });
        counts.push_back(static_cast<std::int32_t>(cluster->fJointsInside().size()));
    }
    std::vector<std::int32_t> totals(counts.size(), 0);
    if (!counts.empty())
        checkMpi(MPI_Allreduce(counts.data(), totals.data(), static_cast<int>(counts.size()), MPI_INT32_T, MPI_SUM,
                               MPI_COMM_WORLD),
                 "MPI_Allreduce", QStringLiteral("summing the fluid joints of the clusters"));
    for (std::size_t i = 0; i < clusters.size(); ++i) clusters[i]->globalFJointCount() = totals[i];
}

// Gives every sub-lattice node its place in the grid as its global id (the same on every
// process, which all built the same grid, and what a model-state file would give it) and every
// sub-lattice spring the position id of its midpoint, as springs made during the run get.
void identifySubLattice(MPIDomainSimple& domain, GridSB& grid) {
    domain.replaceIds(IdKind::NodeSB, {}, {});
    domain.clearSpringSBIds();
    const NodeArray& nodes = grid.nodes();
    for (NodeArray::Position i = 0; i < nodes.size(); ++i) domain.setNodeSBGlobalID(i, i);
    domain.setRealNodeSBCount(nodes.size());
    QSet<qint64> seen;
    ZoneVector& zones = grid.zones();
    for (ZoneVector::Position z = 0; z < zones.size(); ++z) {
        const std::vector<ISpring*>& springs = zones[z]->getSprings();
        for (std::size_t j = 0; j < springs.size(); ++j) {
            const auto* spring = static_cast<const SpringSB*>(springs[j]);
            const kavoro::DVect middle =
                (grid.nodeAt(spring->end1()).position() + grid.nodeAt(spring->end2()).position()) * 0.5;
            const qint64 id = domain.generateGlobalIDBasedOnPos(middle);
            if (id < 0)
                throw kavoro::Exception(QStringLiteral("sub-lattice spring %1 of zone %2 lies outside the model box"),
                                        static_cast<qint64>(j), static_cast<qint64>(z));
            if (seen.contains(id))
                throw kavoro::Exception(QStringLiteral("sub-lattice spring %1 of zone %2 shares its position id %3 "
                                                       "with another spring"),
                                        static_cast<qint64>(j), static_cast<qint64>(z), id);
            seen.insert(id);
            const quint64 key = (static_cast<quint64>(j) << 32) | static_cast<quint32>(z);
            domain.setSpringSBGlobalID(static_cast<qint64>(key), id);
        }
    }
}

// The whole model's counts of springs, fluid joints and pipes of a model every process built
// for its own box, from what each process holds: a spring is counted by the process that
// counts its first end node, a joint by the process whose box holds it, and a pipe by the one
// that counts its first joint (the nodes carry their count from the build).  Collective.
void countWholeModel(MPIDomainSimple& domain, const SpringList& springs, const NodeArray& nodes,
                     const FluidJoint* network) {
    const int rank = domain.getRank();
    qint64 mine[3] = {0, 0, 0};
    for (const SpringML* spring : springs)
        mine[0] += Lattice::distributedCountingRank(domain, nodes[spring->end1()]->position()) == rank;
    if (network != nullptr) {
        for (const FJoint* joint : network->fjoints()) mine[1] += domain.isIn(joint, nullptr, nullptr) == 1;
        for (const Pipe* pipe : network->pipes())
            mine[2] += pipe->joint1 != nullptr && domain.isIn(pipe->joint1, nullptr, nullptr) == 1;
    }
    qint64 whole[3] = {0, 0, 0};
    checkMpi(MPI_Allreduce(mine, whole, 3, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
             QStringLiteral("counting the springs, fluid joints and pipes of the boxes"));
    domain.setRealSpringCount(whole[0]);
    if (network == nullptr) return;
    domain.setRealFJointCount(whole[1]);
    domain.setRealPipeCount(whole[2]);
}

// The end positions of the springs, by which an automatic decomposition places its faces, and
// the length of the longest spring.  Without keepSpans only the length is found: the positions
// of millions of springs would take more memory than the rest of the cut.
std::vector<SpringSpan> springSpans(const SpringList& springs, const NodeArray& nodes, double& longest,
                                    double (&along)[3], bool keepSpans) {
    std::vector<SpringSpan> spans;
    if (keepSpans) spans.reserve(static_cast<std::size_t>(springs.size()));
    longest = 0.0;
    along[0] = along[1] = along[2] = 0.0;
    for (const SpringML* spring : springs) {
        if (spring->end1() < 0 || spring->end1() >= nodes.size() || spring->end2() < 0 ||
            spring->end2() >= nodes.size())
            throw kavoro::Exception(QStringLiteral("spring %1 joins nodes outside the lattice"),
                                    static_cast<qint64>(spring->getId()));
        const kavoro::DVect& a = nodes[spring->end1()]->position();
        const kavoro::DVect& b = nodes[spring->end2()]->position();
        longest = std::max(longest, (b - a).mag());
        for (int axis = 0; axis < 3; ++axis) along[axis] = std::max(along[axis], std::fabs(b[axis] - a[axis]));
        if (keepSpans) spans.push_back(SpringSpan{a, b});
    }
    return spans;
}

} // namespace

namespace {

// Cuts global's model to domain's box.  builtWhole: every process built the same whole model,
// whose places in the lists become the global ids; otherwise every process built its own box
// and margin, whose elements carry the whole model's ids already, and the counts of the whole
// model are summed over the processes.
void cutToBox(MPIDomainSimple& domain, Global& global, const ShrinkMargins& margins, bool builtWhole);

} // namespace

void decomposeBuiltModel(MPIDomainSimple& domain, Global& global, const ShrinkMargins& margins) {
    cutToBox(domain, global, margins, true);
}

void cutDistributedBuild(MPIDomainSimple& domain, Global& global, const ShrinkMargins& margins) {
    cutToBox(domain, global, margins, false);
}

namespace {

void cutToBox(MPIDomainSimple& domain, Global& global, const ShrinkMargins& margins, bool builtWhole) {
    Lattice* lattice = global.lattice();
    FluidJoint* network = global.fluidNetwork();
    QString failure;
    if (!domain.isValid()) failure = QStringLiteral("the decomposition is not valid");
    else if (lattice == nullptr) failure = QStringLiteral("the model has no lattice");
    failure = firstFailure(failure, QStringLiteral("checking the model to decompose"));
    if (!failure.isEmpty()) throw DecompositionError(QStringLiteral("The model cannot be decomposed: %1").arg(failure));

    NodeArray& nodes = lattice->getNodes();
    SpringList& springs = lattice->getSprings();
    SBLattice* sub = global.subLattice();
    GridSB* grid = sub != nullptr && sub->active() ? &sub->gridSB() : nullptr;
    std::vector<SpringML*> dropped;
    std::vector<Pipe*> droppedPipes;
    std::vector<FJoint*> creationOrder;
    double along[3] = {0.0, 0.0, 0.0};  // the springs' longest extents along x, y and z
    try {
        // Every process holds the same whole model, so every process places the same faces
        // and sets the same reach.  A slab is at least as wide as the ghost margin and the
        // longest spring where the box allows, so that what a box keeps beyond its faces lies
        // in the adjacent boxes; where it does not, the reach takes in the further boxes.
        double longest = 0.0;
        const std::vector<SpringSpan> spans = springSpans(springs, nodes, longest, along, builtWhole);
        if (!builtWhole) {
            // The boxes the processes built for stay as they are; the reach takes in the
            // longest spring of the whole model.
            longest = maximumOverRanks(longest, QStringLiteral("finding the longest spring of the boxes"));
        }
        const double reach =
            std::max({margins.ghost, longest, margins.subgridActive ? margins.subLattice : 0.0});
        domain.setReach(reach);
        if (builtWhole) {
            if (domain.isAutomatic()) domain.balanceFaces(spans, std::max(margins.ghost, longest));
            for (NodeArray::Position i = 0; i < nodes.size(); ++i) domain.setNodeGlobalID(i, i);
            domain.setRealNodeCount(nodes.size());
            domain.setRealSpringCount(springs.size());
        }
        // Springs this box has nothing to do with go first, as a restore never reads them.
        std::vector<SpringML*> kept;
        kept.reserve(static_cast<std::size_t>(springs.size()));
        const double margin = margins.ghost;
        voduzavavedur::RankList ranks;
        // The spring ids of a model every process built for its own box are given anew by the
        // shrink below, from the local-to-global map alone: the other map is left empty here.
        QHash<qint64, qint64> keptIds;
        if (!builtWhole) keptIds.reserve(static_cast<qsizetype>(springs.size()));
        for (SpringML* spring : springs) {
            if (domain.isIn(*spring, nodes, &ranks, &margin) == 0) {
                dropped.push_back(spring);
                continue;
            }
            const auto local = static_cast<qint64>(kept.size());
            if (builtWhole)
                domain.setSpringGlobalID(local, static_cast<qint64>(spring->getId()));
            else
                keptIds.insert(local, static_cast<qint64>(spring->getId()));
            kept.push_back(spring);
        }
        if (!builtWhole) domain.replaceIds(IdKind::Spring, std::move(keptIds), {});
        springs.clear();
        for (SpringML* spring : kept) springs.append(spring);
        if (network != nullptr)
            identifyFluidNetwork(domain, *network, margin, QSet<const SpringML*>(kept.begin(), kept.end()),
                                 droppedPipes);
        if (grid != nullptr) identifySubLattice(domain, *grid);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The springs stay where they are: none was deleted yet.
    failure = firstFailure(failure, QStringLiteral("selecting the springs of the box"));
    if (!failure.isEmpty()) {
        // Every process comes here: what the boxes would need is agreed for the message.
        DecompositionError error(QStringLiteral("The model cannot be decomposed: %1").arg(failure));
        for (int axis = 0; axis < 3; ++axis)
            error.longestSpans[axis] =
                maximumOverRanks(along[axis], QStringLiteral("measuring the springs of a model not decomposed"));
        throw error;
    }
    if (!builtWhole) countWholeModel(domain, springs, nodes, network);
    // The springs dropped here stay alive until the fluid shrink has unlinked the joints of
    // the springs that leave.
    try {
        domain.shrinkLattice(nodes, springs, margins, &dropped);
        cutClusterSprings(*lattice, springs);
        if (network != nullptr) {
            shrinkFluidNetwork(domain, *network, nodes, springs, margins, creationOrder);
            cutClusterFJoints(domain, *lattice, network->fjoints());
        }
    } catch (...) {
        for (SpringML* spring : dropped) delete spring;
        for (Pipe* pipe : droppedPipes) delete pipe;
        throw;
    }
    for (SpringML* spring : dropped) delete spring;
    for (Pipe* pipe : droppedPipes) delete pipe;
    if (builtWhole && domain.rank() != 0) {
        // Every process holds the area increments the whole model's joints brought to the
        // clusters and not yet folded in; one process keeps them, so that the fold over the
        // processes counts each crack once.
        for (const auto& cluster : lattice->ownedClusters()) {
            cluster->areaIncrement = 0.0;
            cluster->areaIncrementSum = voduzavavedur::ExactTotal{};
        }
    }
    global.forgetClusterBoundaryPipes();
    lattice->rebuildAfterShrink(global);
    if (network != nullptr) {
        network->adoptShrunkLists(creationOrder);
        network->attachDomain(&domain);
    }
    if (grid == nullptr) return;
    // The sub-lattice goes the way of a restore: its zones, cut to the box, visit their nodes
    // in global id order and tie themselves again to the lattice just cut, whose springs and
    // node numbers changed.
    domain.shrinkSubLattice(*grid, margins.subgridActive ? margins.subLattice : 0.0);
    QString relink;
    try {
        grid->assignNodesToZonesInIdOrder(domain);
        std::uint64_t kept = 0;
        for (const voduzavavedur::ZoneSB* zone : grid->zones()) kept += zone->getSprings().size();
        grid->setNextSpringId(kept + 1);
        grid->restorePasses(sub->activationContext(global), false);
    } catch (const std::exception& e) {
        relink = QString::fromUtf8(e.what());
    }
    relink = firstFailure(relink, QStringLiteral("linking the decomposed sub-lattice"));
    if (!relink.isEmpty()) throw DecompositionError(QStringLiteral("The model cannot be decomposed: %1").arg(relink));
}

} // namespace

} // namespace didodave
