// The rectangular decomposition's answers about lattice elements: membership of nodes and
// springs, the id maps taken as a whole, and the position ids given to springs after a restore.
#include "mpi/mpidomainsimple.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace didodave {

using voduzavavedur::Global;
using voduzavavedur::INode;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::Spring;
using voduzavavedur::SpringList;

namespace {

// The node at index of nodes; an index outside the array is what std::vector::at reports, a
// removed node an error of its own (it has no position).
const Node& nodeAt(const NodeArray& nodes, qint64 index) {
    if (index < 0 || index >= nodes.size()) throw std::out_of_range("invalid vector<T> subscript");
    const Node* node = nodes[static_cast<NodeArray::Position>(index)];
    if (node == nullptr) throw kavoro::Exception(QStringLiteral("node %1 has been removed from the lattice"), index);
    return *node;
}

const Lattice& runningLattice(const char* operation) {
    const Global* global = Global::instance;
    const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple::%1 needs the running model's lattice"),
                                QString::fromLatin1(operation));
    return *lattice;
}

} // namespace

int MPIDomainSimple::isIn(const Node* node, RankList* ranks, const double* pEpsilon) const {
    if (node == nullptr) {
        if (ranks) ranks->clear();
        return 0;
    }
    return classifyPoint(node->position(), ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const INode* node, RankList* ranks, const double* pEpsilon) const {
    // Every node interface of the lattice is carried by a Node.
    return isIn(dynamic_cast<const Node*>(node), ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const Spring* spring, RankList* ranks, const double* pEpsilon) const {
    // A sub-lattice spring's end indices name sub-lattice nodes, not lattice nodes.
    if (spring->isSubLatticeSpring())
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple::isIn: a sub-lattice spring needs the sub-lattice test"));
    return isIn(*spring, runningLattice("isIn").getNodes(), ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const Spring& spring, const NodeArray& nodes, RankList* ranks,
                          const double* pEpsilon) const {
    const Node& first = nodeAt(nodes, spring.end1());
    const Node& second = nodeAt(nodes, spring.end2());
    return classifySegment(first.position(), second.position(), ranks, pEpsilon);
}

MPIDomainSimple::IdMaps<qint64>& MPIDomainSimple::idMaps(IdKind kind) {
    return const_cast<IdMaps<qint64>&>(static_cast<const MPIDomainSimple*>(this)->idMaps(kind));
}

const MPIDomainSimple::IdMaps<qint64>& MPIDomainSimple::idMaps(IdKind kind) const {
    switch (kind) {
    case IdKind::Node: return nodeIds_;
    case IdKind::Spring: return springIds_;
    case IdKind::FJoint: return fjointIds_;
    case IdKind::Pipe: return pipeIds_;
    case IdKind::NodeSB: break;
    }
    return nodeSBIds_;
}

const QHash<qint64, qint64>& MPIDomainSimple::globalIds(IdKind kind) const { return idMaps(kind).toGlobal; }

void MPIDomainSimple::moveLocalKeys(IdKind kind, const std::vector<qint64>& newKey) {
    IdMaps<qint64>& maps = idMaps(kind);
    // The global-to-local map is made anew from the other one: the old one goes first.
    maps.toLocal.clear();
    QHash<qint64, qint64> toGlobal;
    toGlobal.reserve(maps.toGlobal.size());
    // The global-to-local map is filled in global id order: a tree of millions of entries
    // filled in the hash's order would be one cache miss after the other.  The sort is stable,
    // so a global id met twice keeps the local key met last, as inserting one by one does.
    std::vector<std::pair<qint64, qint64>> byGlobal;
    byGlobal.reserve(static_cast<std::size_t>(maps.toGlobal.size()));
    const auto keys = static_cast<qint64>(newKey.size());
    for (auto it = maps.toGlobal.cbegin(); it != maps.toGlobal.cend(); ++it) {
        const qint64 old = it.key();
        if (old < 0 || old >= keys) continue;
        const qint64 moved = newKey[static_cast<std::size_t>(old)];
        if (moved < 0) continue;
        toGlobal.insert(moved, it.value());
        byGlobal.emplace_back(it.value(), moved);
    }
    std::stable_sort(byGlobal.begin(), byGlobal.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<qint64, qint64> toLocal;
    for (const auto& [global, local] : byGlobal) toLocal.insert_or_assign(toLocal.end(), global, local);
    maps.toGlobal = std::move(toGlobal);
    maps.toLocal = QMap<qint64, qint64>(std::move(toLocal));
}

void MPIDomainSimple::replaceIds(IdKind kind, QHash<qint64, qint64> toGlobal, QMap<qint64, qint64> toLocal) {
    IdMaps<qint64>& maps = idMaps(kind);
    maps.toGlobal = std::move(toGlobal);
    maps.toLocal = std::move(toLocal);
}

void MPIDomainSimple::renumberLattice(const NodeArray& nodes, const SpringList& springs) {
    // Node ids stay the file order the model-state file relies on; only check that every node
    // lies where a position id exists.
    for (auto it = nodeIds_.toGlobal.cbegin(); it != nodeIds_.toGlobal.cend(); ++it) {
        if (it.key() < 0 || it.key() >= nodes.size())
            throw kavoro::Exception(QStringLiteral("MPIDomainSimple: node %1 of the id map is not on this rank"),
                                    it.key());
        if (generateGlobalIDBasedOnPos(nodeAt(nodes, it.key()).position()) < 0)
            throw kavoro::Exception(QStringLiteral(" bad new global node ID!"));
    }

    QHash<qint64, qint64> toGlobal;
    QMap<qint64, qint64> toLocal;
    toGlobal.reserve(springIds_.toGlobal.size());
    for (auto it = springIds_.toGlobal.cbegin(); it != springIds_.toGlobal.cend(); ++it) {
        const qint64 index = it.key();
        if (index < 0 || index >= springs.size())
            throw kavoro::Exception(QStringLiteral("MPIDomainSimple: spring %1 of the id map is not on this rank"),
                                    index);
        const Spring* spring = springs[static_cast<SpringList::Position>(index)];
        if (spring == nullptr)
            throw kavoro::Exception(QStringLiteral("MPIDomainSimple: spring %1 of the id map is missing"), index);
        const kavoro::DVect middle =
            (nodeAt(nodes, spring->end1()).position() + nodeAt(nodes, spring->end2()).position()) / 2.0;
        const qint64 id = generateGlobalIDBasedOnPos(middle);
        if (id < 0) throw kavoro::Exception(QStringLiteral(" bad new global spring ID!"));
        toGlobal.insert(index, id);
        toLocal.insert(id, index);
    }
    springIds_.toGlobal = std::move(toGlobal);
    springIds_.toLocal = std::move(toLocal);
}

void MPIDomainSimple::renumberLatticeGlobalIDs() {
    const Lattice& lattice = runningLattice("renumberLatticeGlobalIDs");
    renumberLattice(lattice.getNodes(), lattice.getSprings());
}

} // namespace didodave
