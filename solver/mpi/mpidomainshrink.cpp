// Shrinking a lattice that every rank read or built whole to what one rank computes on: its
// own nodes and springs, the springs across its box faces with their far ends, and the ghosts
// within the margins.  The kept elements are numbered densely, own ones first, so that the
// decomposition's own and local counts cut the containers into their groups.
#include "mpi/mpidomainsimple.h"

#include "driver/global.h"
#include "fluid/fluidlists.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "mpi/reportline.h"
#include "mpi/shrinkselection.h"
#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace didodave {

using voduzavavedur::Global;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

namespace {

void checkEndIndex(qint64 index, qsizetype nodeCount) {
    if (index < 0 || index >= nodeCount) throw std::out_of_range("invalid vector<T> subscript");
}

} // namespace

void MPIDomainSimple::shrinkNodes(NodeArray& nodes, SpringList& springs, const ShrinkMargins& margins) {
    const qsizetype nodeCount = nodes.size();
    for (const SpringML* spring : springs) {
        checkEndIndex(spring->end1(), nodeCount);
        checkEndIndex(spring->end2(), nodeCount);
    }
    ShrinkSelection renumbering(nodeCount);
    NodeArray fresh;
    fresh.reserve(nodeCount);
    const auto add = [&](qint64 old) {
        if (renumbering.add(old)) fresh.append(nodes[static_cast<NodeArray::Position>(old)]);
    };
    const auto ownNode = [&](qint64 index) {
        return isIn(nodes[static_cast<NodeArray::Position>(index)], nullptr, nullptr) == 1;
    };

    // A margin changes only whether a spring that is neither own nor boundary is a ghost, so
    // one classification under the ghost margin serves every pass.
    const double g = margins.ghost;
    const double* p = g != 0.0 ? &g : nullptr;
    std::vector<std::int8_t> classes;
    classes.reserve(static_cast<std::size_t>(springs.size()));
    for (const SpringML* spring : springs) classes.push_back(static_cast<std::int8_t>(isIn(*spring, nodes, nullptr, p)));
    // Every spring must be one this rank computes or keeps as a ghost; the restore and the
    // spring builders pass no other.  All are checked before anything changes.
    for (std::int8_t k : classes)
        if (k < 1 || k > 3) throw kavoro::Exception(QStringLiteral("MPIDomainSimple::shrink: error: Never should gone here"));
    const auto classOf = [&classes](SpringList::Position i) { return classes[static_cast<std::size_t>(i)]; };

    // Own nodes, in the order the springs reach them.
    for (SpringList::Position i = 0; i < springs.size(); ++i) {
        const SpringML* spring = springs[i];
        if (classOf(i) == 1) {
            add(spring->end1());
            add(spring->end2());
        } else if (classOf(i) == 2) {
            if (ownNode(spring->end1())) add(spring->end1());
            if (ownNode(spring->end2())) add(spring->end2());
        }
    }
    setOwnNodeCount(renumbering.counter());

    // The far ends of the springs across the box faces.
    for (SpringList::Position i = 0; i < springs.size(); ++i) {
        if (classOf(i) != 2) continue;
        add(springs[i]->end1());
        add(springs[i]->end2());
    }
    // The sub-lattice reaches further than the springs: its nodes within its margin.
    if (margins.subgridActive) {
        const double m = margins.subLattice;
        for (NodeArray::Position i = 0; i < nodeCount; ++i)
            if (isIn(nodes[i], nullptr, &m) != 0) add(i);
    }
    setLocalNodeCount(renumbering.counter());

    // The ends of the ghost springs (there are none without a margin).
    for (SpringList::Position i = 0; i < springs.size(); ++i) {
        if (classOf(i) != 3) continue;
        add(springs[i]->end1());
        add(springs[i]->end2());
    }

    for (SpringML* spring : springs) {
        spring->setEnd1(renumbering.newNumber(spring->end1()));
        spring->setEnd2(renumbering.newNumber(spring->end2()));
    }

    for (NodeArray::Position i = 0; i < nodeCount; ++i)
        if (!renumbering.selected(i)) delete nodes[i];
    replaceContents(nodes, fresh, this);
    moveLocalKeys(IdKind::Node, renumbering.table());
}

void MPIDomainSimple::shrinkSprings(const NodeArray& nodes, SpringList& springs, const ShrinkMargins& margins,
                                    std::vector<SpringML*>* dropped) {
    // The ghost test always runs with the margin, also with a margin of 0 (a spring on the
    // closed box's boundary is then a ghost); one classification serves both passes.
    const double g = margins.ghost;
    const SpringList::Position count = springs.size();
    std::vector<std::int8_t> classes;
    classes.reserve(static_cast<std::size_t>(count));
    for (const SpringML* spring : springs) classes.push_back(static_cast<std::int8_t>(isIn(*spring, nodes, nullptr, &g)));
    ShrinkSelection renumbering(count);
    SpringList fresh;
    fresh.reserve(count);
    for (SpringList::Position i = 0; i < count; ++i) {
        const int k = classes[static_cast<std::size_t>(i)];
        if ((k == 1 || k == 2) && renumbering.add(i)) fresh.append(springs[i]);
    }
    const qint64 local = renumbering.counter();
    for (SpringList::Position i = 0; i < count; ++i) {
        if (classes[static_cast<std::size_t>(i)] == 3 && renumbering.add(i)) fresh.append(springs[i]);
    }
    if (dropped) {
        for (SpringList::Position i = 0; i < count; ++i)
            if (!renumbering.selected(i)) dropped->push_back(springs[i]);
    }
    replaceContents(springs, fresh, this);
    moveLocalKeys(IdKind::Spring, renumbering.table());
    setLocalSpringCount(local);
}

void MPIDomainSimple::orderNodesByGlobalId(NodeArray& nodes, SpringList& springs) {
    const qint64 count = nodes.size();
    const qint64 own = getOwnNodeCount();
    const qint64 local = getLocalNodeCount();
    if (own < 0 || own > local || local > count)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple: the node counts %1, %2 do not fit %3 nodes"), own,
                                local, count);
    for (const SpringML* spring : springs) {
        checkEndIndex(spring->end1(), count);
        checkEndIndex(spring->end2(), count);
    }
    // A node without a global id keeps its place after those with one.
    std::vector<qint64> key(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i) {
        const qint64 id = getNodeGlobalID(i);
        key[static_cast<std::size_t>(i)] = id >= 0 ? id : std::numeric_limits<qint64>::max();
    }
    // The own nodes at a spring across a box face are the ones the ghost exchange sends each
    // step, summing their force rows first: kept together at the end of the own group, their
    // rows are read in a few long runs instead of thousands of short ones spread over the
    // whole group.
    std::vector<std::uint8_t> atFace(static_cast<std::size_t>(count), 0);
    for (const SpringML* spring : springs) {
        const qint64 a = spring->end1();
        const qint64 b = spring->end2();
        if ((a < own) == (b < own)) continue;
        atFace[static_cast<std::size_t>(a < own ? a : b)] = 1;
    }
    std::vector<qint64> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), qint64(0));
    const qint64 bounds[] = {0, own, local, count};
    const auto before = [&key, &atFace](qint64 a, qint64 b) {
        const auto i = static_cast<std::size_t>(a);
        const auto j = static_cast<std::size_t>(b);
        return atFace[i] != atFace[j] ? atFace[i] < atFace[j] : key[i] < key[j];
    };
    for (int g = 0; g < 3; ++g) std::stable_sort(order.begin() + bounds[g], order.begin() + bounds[g + 1], before);
    std::vector<qint64> newNumber(static_cast<std::size_t>(count));
    bool moved = false;
    for (qint64 k = 0; k < count; ++k) {
        newNumber[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
        moved = moved || order[static_cast<std::size_t>(k)] != k;
    }
    if (!moved) return;
    NodeArray fresh;
    fresh.reserve(count);
    for (qint64 old : order) fresh.append(nodes[static_cast<NodeArray::Position>(old)]);
    for (SpringML* spring : springs) {
        spring->setEnd1(newNumber[static_cast<std::size_t>(spring->end1())]);
        spring->setEnd2(newNumber[static_cast<std::size_t>(spring->end2())]);
    }
    replaceContents(nodes, fresh, this);
    moveLocalKeys(IdKind::Node, newNumber);
}

void MPIDomainSimple::shrinkLattice(NodeArray& nodes, SpringList& springs, const ShrinkMargins& margins,
                                    std::vector<SpringML*>* dropped) {
    // A rank whose shrink fails must not leave the others waiting in the report's sums: every
    // rank learns whether all succeeded, and all fail together.
    std::exception_ptr failure;
    try {
        shrinkNodes(nodes, springs, margins);
        shrinkSprings(nodes, springs, margins, dropped);
        orderNodesByGlobalId(nodes, springs);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool everyone = everyRankSucceeded(!failure, QStringLiteral("agreeing on the lattice shrink"));
    if (failure) std::rethrow_exception(failure);
    if (!everyone)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple::shrinkLattice: the shrink failed on another rank"));
    // A spring's id is its place in the list, as the spring maps' local keys now are.
    for (SpringList::Position i = 0; i < springs.size(); ++i) springs[i]->setId64(i);
    reportLatticeShrink(nodes, springs);
}

void MPIDomainSimple::shrinkLattice(NodeArray* nodes, SpringList* springs) {
    ShrinkMargins margins;
    if (const Global* global = Global::instance) margins.ghost = global->getGhostWidth();
    shrinkLattice(*nodes, *springs, margins);
}

void MPIDomainSimple::reportLatticeShrink(const NodeArray& nodes, const SpringList& springs) const {
    const bool speaks = getRank() == 0;
    const qint64 realSprings = getRealSpringCount();
    const qint64 realNodes = getRealNodeCount();
    if (speaks)
        ReportLine() << kBreak << " Number of real springs = " << realSprings << ",   number of real Nodes = " << realNodes
                     << "." << kBreak;
    const QString context = QStringLiteral("summing the lattice shrink report");
    const qint64 springsTotal = sumOnRankZero(springs.size(), context);
    if (speaks)
        ReportLine() << " Total springs       = " << springsTotal << ",  total (+epsilon) springs: (total-real)/real = "
                     << percentOver(springsTotal, realSprings) << " % ." << kBreak;
    const qint64 localSprings = sumOnRankZero(getLocalSpringCount(), context);
    if (speaks)
        ReportLine() << " total local springs (+boundary)       = " << localSprings
                     << ",  total local springs (+boundary): (total_local-real)/real = "
                     << percentOver(localSprings, realSprings) << " % ." << kBreak;
    const qint64 nodesTotal = sumOnRankZero(nodes.size(), context);
    if (speaks)
        ReportLine() << " Total Nodes         = " << nodesTotal << ",        Nodes R:(total-real)/real = "
                     << percentOver(nodesTotal, realNodes) << " % ," << "   Total extra = " << nodesTotal - realNodes << "."
                     << kBreak;
    const qint64 localNodes = sumOnRankZero(getLocalNodeCount(), context);
    if (speaks)
        ReportLine() << " total Local Nodes (+ghosts)       = " << localNodes
                     << ",        Nodes R:(total_local_nodes-real)/real = " << percentOver(localNodes, realNodes) << " % ,"
                     << "   Total ghosts = " << localNodes - realNodes << "." << kBreak;
}

void MPIDomainSimple::reportFluidShrink(const voduzavavedur::FJointList& joints,
                                        const voduzavavedur::PipeList& pipes) const {
    const bool speaks = getRank() == 0;
    const qint64 realPipes = getRealPipeCount();
    const qint64 realJoints = getRealFJointCount();
    if (speaks)
        ReportLine() << kBreak << " Number of real Pipes = " << realPipes << ",   number of real Fluid Joints = " << realJoints
                     << "." << kBreak;
    const QString context = QStringLiteral("summing the fluid network shrink report");
    const qint64 pipesTotal = sumOnRankZero(pipes.size(), context);
    if (speaks)
        ReportLine() << " Total pipes       = " << pipesTotal << ",  extra pipes: (total-real)/real = "
                     << percentOver(pipesTotal, realPipes) << " % ." << kBreak;
    const qint64 jointsTotal = sumOnRankZero(joints.size(), context);
    if (speaks)
        ReportLine() << " Total FJNodes         = " << jointsTotal << ",        FJNodes R:(total-real)/real = "
                     << percentOver(jointsTotal, realJoints) << " % ," << "   Total extra = " << jointsTotal - realJoints
                     << "." << kBreak;
}

} // namespace didodave
