// Shrinking a sub-lattice that every rank read or built whole to what one rank computes on:
// in every zone its own springs and those across its box faces, and the nodes they need with
// the nodes within the sub-lattice margin.  The kept nodes are numbered densely, own ones first;
// a spring keeps its zone and is numbered by its place in the zone.
#include "mpi/mpidomainsimple.h"

#include "driver/global.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "mpi/mpicheck.h"
#include "mpi/reportline.h"
#include "mpi/shrinkselection.h"
#include "ostrel005_64/exception.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QSet>

#include <mpi.h>

#include <exception>
#include <stdexcept>
#include <tuple>

namespace didodave {

using voduzavavedur::Global;
using voduzavavedur::GridSB;
using voduzavavedur::ISpring;
using voduzavavedur::NodeArray;
using voduzavavedur::SBConnectionList;
using voduzavavedur::SpringSB;
using voduzavavedur::ZoneSB;
using voduzavavedur::ZoneVector;

namespace {

// The downcast is unchecked, so a zone's list must hold SpringSB objects and nothing else, and j
// must be below its size.
SpringSB& springAt(ZoneSB& zone, std::size_t j) { return *static_cast<SpringSB*>(zone.getSprings()[j]); }

} // namespace

// Expects classes[z][j] to be the class of the spring at old place j of zone z, taken before any
// list changes. Class 1 springs move to the front of their zone, class 2 follow, and the rest are
// deleted. With classes 1, 2, 0, 1 the new order is old places 0, 3, 1; old place 2 is dropped,
// kept grows by 3 and boundary by 1.
std::pair<qint64, qint64> MPIDomainSimple::shrinkSpringsSB(ZoneVector& zones,
                                                          const std::vector<std::vector<std::int8_t>>& classes) {
    qint64 kept = 0, boundary = 0;
    // Filled from the old maps and swapped in at the end: old and new places overlap, so rewriting
    // the members in place could read a key that was already moved.
    QHash<QPair<int, int>, qint64> toGlobal;
    QMap<qint64, QPair<int, int>> toLocal;
    std::vector<SpringSB*> dropped;
    for (ZoneVector::Position z = 0; z < zones.size(); ++z) {
        ZoneSB& zone = *zones[z];
        std::vector<ISpring*>& springs = zone.getSprings();
        const std::vector<std::int8_t>& k = classes[static_cast<std::size_t>(z)];
        std::vector<ISpring*> fresh;
        fresh.reserve(springs.size());
        const auto keep = [&](std::size_t j) {
            const QPair<int, int> old(static_cast<int>(z), static_cast<int>(j));
            // The size of fresh before the push is the place the spring is about to take, so this
            // has to be computed before push_back.
            const QPair<int, int> now(static_cast<int>(z), static_cast<int>(fresh.size()));
            const auto id = springSBIds_.toGlobal.constFind(old);
            // A spring without a global id is still kept; it just gets no entry in either map.
            if (id != springSBIds_.toGlobal.cend()) {
                toGlobal.insert(now, *id);
                toLocal.insert(*id, now);
            }
            fresh.push_back(springs[j]);
            ++kept;
        };
        for (std::size_t j = 0; j < springs.size(); ++j)
            if (k[j] == 1) keep(j);
        // A second pass, not a branch in the first, is what puts the boundary springs behind the
        // zone's own ones.
        for (std::size_t j = 0; j < springs.size(); ++j) {
            if (k[j] != 2) continue;
            keep(j);
            ++boundary;
        }
        // The zone owns its springs: those no longer kept here are its to delete.
        for (std::size_t j = 0; j < springs.size(); ++j)
            if (k[j] != 1 && k[j] != 2) dropped.push_back(&springAt(zone, j));
        // The dropped pointers were collected above because this assignment loses them; from here
        // on k no longer matches the places in springs.
        springs = std::move(fresh);
        // The id equals the second half of the spring's key in the id maps, so the two must change
        // together. It is unique only within its zone.
        for (std::size_t j = 0; j < springs.size(); ++j) springAt(zone, j).setId64(static_cast<std::int64_t>(j));
    }
    for (SpringSB* spring : dropped) delete spring;
    springSBIds_.toGlobal = std::move(toGlobal);
    springSBIds_.toLocal = std::move(toLocal);
    setLocalSpringSBCount(kept);
    return {kept, boundary};
}

// Numbers the kept nodes in three groups: those in the box, the outside ends of springs across its
// faces, and further nodes within the margin. The zones must already be shrunk, since each spring
// still listed decides which nodes stay and has its ends renumbered here.
void MPIDomainSimple::shrinkNodesSB(NodeArray& nodes, ZoneVector& zones, QVector<SBConnectionList>& graph,
                                    double margin) {
    const qsizetype nodeCount = nodes.size();
    ShrinkSelection renumbering(nodeCount);
    NodeArray fresh;
    fresh.reserve(nodeCount);
    // Returns true only when the node is newly chosen, which lets the caller count ghosts without
    // counting a shared node twice.
    const auto add = [&](qint64 old) {
        if (!renumbering.add(old)) return false;
        fresh.append(nodes[static_cast<NodeArray::Position>(old)]);
        return true;
    };

    for (NodeArray::Position i = 0; i < nodeCount; ++i)
        if (isIn(nodes[i], nullptr, nullptr) != 0) add(i);
    // Read before any outside node is added, so the counter is exactly the size of the first
    // group.
    const qint64 own = renumbering.counter();
    setOwnNodeSBCount(own);

    // Of a spring across the box face only the end outside the box is new here.
    qint64 ghosts = 0;
    for (ZoneVector::Position z = 0; z < zones.size(); ++z) {
        for (ISpring* s : zones[z]->getSprings()) {
            const auto* spring = static_cast<const SpringSB*>(s);
            const qint64 a = spring->end1(), b = spring->end2();
            const int ka = isIn(nodes[static_cast<NodeArray::Position>(a)], nullptr, nullptr);
            const int kb = isIn(nodes[static_cast<NodeArray::Position>(b)], nullptr, nullptr);
            if (ka == 1 && kb == 1) continue;
            // For ends 5 inside and 9 outside, ka is 1 and kb is 0, so 9 is added and ghosts grows
            // by one. A second spring reaching 9 adds nothing.
            if (add(ka == 0 ? a : b)) ++ghosts;
        }
    }
    // These nodes come last and stay out of ghosts, so they lie beyond the local count set below.
    // Nodes chosen earlier keep their numbers.
    if (margin != 0.0) {
        for (NodeArray::Position i = 0; i < nodeCount; ++i)
            if (isIn(nodes[i], nullptr, &margin) != 0) add(i);
    }

    // Runs once all nodes are chosen, and once per spring: the stored ends are old numbers, and a
    // second pass would take new numbers for old ones.
    for (ZoneVector::Position z = 0; z < zones.size(); ++z) {
        for (ISpring* s : zones[z]->getSprings()) {
            auto* spring = static_cast<SpringSB*>(s);
            spring->setEnd1(renumbering.newNumber(spring->end1()));
            spring->setEnd2(renumbering.newNumber(spring->end2()));
        }
    }

    QVector<SBConnectionList> renumbered(static_cast<qsizetype>(renumbering.counter()));
    // Rows are indexed by old node number; the caller has checked that there is one per node,
    // which keeps r within the selection's range.
    for (qsizetype r = 0; r < graph.size(); ++r) {
        if (!renumbering.selected(r)) continue;
        SBConnectionList& row = renumbered[static_cast<qsizetype>(renumbering.newNumber(r))];
        row.flag = graph[r].flag;
        for (const voduzavavedur::SBConnection& entry : graph[r].connections) {
            // The range test must come first, since the selection is indexed by old node number.
            // Links to nodes not kept here are left out of the row.
            if (entry.neighbour < 0 || entry.neighbour >= nodeCount || !renumbering.selected(entry.neighbour)) continue;
            row.connections.append(entry);
            // Only the copy's neighbour is rewritten; the rest of the entry carries over
            // unchanged.
            row.connections.back().neighbour = renumbering.newNumber(entry.neighbour);
        }
    }

    // Has to precede the replacement below, after which the list no longer leads to the dropped
    // nodes.
    for (NodeArray::Position i = 0; i < nodeCount; ++i)
        if (!renumbering.selected(i)) delete nodes[i];
    // The grid's node list has no use for the lattice's own-node count that a domain would
    // give its ghost test.
    replaceContents(nodes, fresh, static_cast<voduzavavedur::IMPIDomain*>(nullptr));
    graph = std::move(renumbered);
    moveLocalKeys(IdKind::NodeSB, renumbering.table());
    // With 100 own nodes, 12 ghosts and 30 margin nodes the list holds 142, but the local count is
    // 112.
    setLocalNodeSBCount(own + ghosts);
    // Every rank that keeps a node gives it the same home from the same position, and the
    // node stays there when it moves: the springs and ghosts kept above were chosen by it.
    for (voduzavavedur::Node* node : nodes)
        static_cast<voduzavavedur::NodeSB*>(node)->setHomeRank(getRankOfPoint(node->position()));
}

// Collective: all ranks must call it, as it goes through an MPI_Allreduce and barriers. Springs
// are shrunk before nodes, because the node pass walks the springs that remain.
void MPIDomainSimple::shrinkSubLattice(GridSB& grid, double margin) {
    // Held back instead of thrown at once, so that a failing rank still reaches the agreement the
    // others take part in.
    std::exception_ptr failure;
    qint64 kept = 0, boundary = 0;
    try {
        NodeArray& nodes = grid.nodes();
        ZoneVector& zones = grid.zones();
        if (grid.connections().size() != nodes.size())
            throw kavoro::Exception(QStringLiteral("MPIDomainSimple::shrinkSubLattice: %1 connection lists for %2 "
                                                   "nodes"),
                                    static_cast<qint64>(grid.connections().size()), static_cast<qint64>(nodes.size()));
        // Every spring is classified before anything changes: a spring end outside the node
        // list or at a removed node fails here, with the sub-lattice as it was.
        std::vector<std::vector<std::int8_t>> classes(static_cast<std::size_t>(zones.size()));
        for (ZoneVector::Position z = 0; z < zones.size(); ++z) {
            std::vector<std::int8_t>& k = classes[static_cast<std::size_t>(z)];
            for (const ISpring* s : zones[z]->getSprings())
                k.push_back(static_cast<std::int8_t>(isIn(*static_cast<const SpringSB*>(s), nodes, nullptr, nullptr)));
        }
        std::tie(kept, boundary) = shrinkSpringsSB(zones, classes);
        shrinkNodesSB(nodes, zones, grid.connections(), margin);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool everyone = everyRankSucceeded(!failure, QStringLiteral("agreeing on the sub-lattice shrink"));
    // A rank with its own error rethrows that one, keeping the cause; the others throw the general
    // message.
    if (failure) std::rethrow_exception(failure);
    if (!everyone)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple::shrinkSubLattice: the shrink failed on another rank"));

    // A spring across a box face is held by the ranks on both sides, so each counts half of
    // it; halving only the sum keeps the odd halves of the ranks.
    long long twice = 2 * kept - boundary;
    long long sum = 0;
    checkMpi(MPI_Allreduce(&twice, &sum, 1, MPI_LONG_LONG_INT, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
             QStringLiteral("summing the sub-lattice springs"));
    // If one rank keeps 10 springs and another 8, sharing 3, the doubled counts are 17 and 13.
    // Their sum 30 gives 15, which is 7 + 5 + 3; halving per rank would give 8 + 6 = 14.
    setRealSpringSBCount(sum / 2);

    const bool speaks = getRank() == 0;
    barrier(QStringLiteral("starting the sub-lattice connectivity check"));
    if (speaks) ReportLine() << " shring check start";
    // The result is not used: a bad graph shows up in the report lines but does not stop the
    // shrink.
    printNodeSBConnectivityCheck(grid);
    barrier(QStringLiteral("ending the sub-lattice connectivity check"));
    if (speaks) ReportLine() << " shring check end";
    reportSubLatticeShrink(grid, margin);
}

void MPIDomainSimple::shrinkSubLattice(voduzavavedur::SBLattice* subLattice) {
    if (subLattice == nullptr)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple::shrinkSubLattice needs a sub-lattice"));
    // Without a Global the margin is 0, and no nodes beyond the spring ends are kept.
    const double margin = Global::instance != nullptr ? Global::instance->getSubLatticeGhostWidth() : 0.0;
    shrinkSubLattice(subLattice->gridSB(), margin);
}

void MPIDomainSimple::printNodeSBConnectivityCheck() {
    if (!isValid()) {
        ReportLine() << "MPIDomainSimple::printNodeSBConnectivityCheck()  -- not a valid MPIDomainSimple ";
        return;
    }
    const voduzavavedur::SBLattice* sub = Global::instance != nullptr ? Global::instance->subLattice() : nullptr;
    if (sub != nullptr) printNodeSBConnectivityCheck(sub->gridSB());
}

// Looks for local nodes without a global id, both as rows and as neighbours. Differing sizes are
// reported but do not by themselves make the result false.
bool MPIDomainSimple::printNodeSBConnectivityCheck(const GridSB& grid) const {
    if (!isValid()) {
        ReportLine() << "MPIDomainSimple::printNodeSBConnectivityCheck()  -- not a valid MPIDomainSimple ";
        return false;
    }
    const QVector<SBConnectionList>& graph = grid.connections();
    if (grid.nodes().size() != graph.size())
        ReportLine() << "printNodeSBConnectivityCheck()  -- sizes don't match on rank =" << getRank();
    // Holds distinct local node numbers, while rows and columns count occurrences. If only node 7
    // lacks an id and three entries name it, rows is 1, columns is 3 and the set has one member.
    QSet<qint64> bad;
    qint32 rows = 0, columns = 0;
    for (qsizetype i = 0; i < graph.size(); ++i) {
        if (getNodeSBGlobalID(i) < 0) {
            bad.insert(i);
            ++rows;
        }
        for (const voduzavavedur::SBConnection& entry : graph[i].connections) {
            if (getNodeSBGlobalID(entry.neighbour) < 0) {
                bad.insert(entry.neighbour);
                ++columns;
            }
        }
    }
    if (!bad.isEmpty()) {
        ReportLine() << "printNodeSBConnectivityCheck()  -- BAD on rank =" << getRank() << ", rows =" << rows
                     << ", colomns=" << columns << ", badGIDs.size()=" << static_cast<qint64>(bad.size());
        return false;
    }
    ReportLine() << "printNodeSBConnectivityCheck()  --  ok on rank =" << getRank();
    return true;
}

// Each rank must call this, since the sums need all of them in the same order; only the printing
// depends on the rank. The real spring count has to be set beforehand.
void MPIDomainSimple::reportSubLatticeShrink(const GridSB& grid, double margin) const {
    const bool speaks = getRank() == 0;
    const qint64 realSprings = getRealSpringSBCount();
    const qint64 realNodes = getRealNodeSBCount();
    if (speaks)
        ReportLine() << kBreak << " Number of real springs SB = " << realSprings << ",   number of real Nodes SB = "
                     << realNodes << "." << kBreak;
    const QString context = QStringLiteral("summing the sub-lattice shrink report");
    // A spring across a face is counted by each rank that holds it, so this exceeds the real
    // count: 10 + 8 = 18 against 15 real ones is 20 % more.
    const qint64 localSprings = sumOnRankZero(getLocalSpringSBCount(), context);
    if (speaks)
        ReportLine() << " SB: total local springs (+boundary)       = " << localSprings
                     << ",  total local springs (+boundary): (total_local-real)/real = "
                     << percentOver(localSprings, realSprings) << " % ." << kBreak;
    const qint64 localNodes = sumOnRankZero(getLocalNodeSBCount(), context);
    // Unlike the local count, the list size includes the margin nodes, so the two lines differ by
    // what the margin adds.
    const qint64 allNodes = sumOnRankZero(grid.nodes().size(), context);
    if (speaks) {
        ReportLine() << " SB: total local nodes (+ghost)         = " << localNodes
                     << ", : (total_local-real)/real = " << percentOver(localNodes, realNodes) << " % ." << kBreak;
        ReportLine() << " SB: total local nodes (+ghost +epsilon)= " << allNodes
                     << ", : (total_local-real)/real = " << percentOver(allNodes, realNodes)
                     << " % .  SB epsilon = " << margin << kBreak;
    }
    // Printed by each rank, not just rank 0, because it gives that rank's own node count.
    ReportLine() << "After shrink for rank: " << getRank() << " SB Nodes = " << static_cast<qint64>(grid.nodes().size())
                 << " << Total number of SB Nodes = " << realNodes;
}

} // namespace didodave
