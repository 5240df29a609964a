// Membership of sub-lattice elements in a rank's box: a sub-lattice node is tested by its
// position like a lattice node, a sub-lattice spring by its two end nodes of the sub-lattice
// grid with the two-point rule (not the segment test of lattice springs).
#include "driver/global.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "mpi/impidomain.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "sublattice/isublattice.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"

#include <stdexcept>

namespace voduzavavedur {

int IMPIDomain::isIn(const NodeSB*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}

int IMPIDomain::isIn(const SpringSB*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}

} // namespace voduzavavedur

namespace didodave {

using voduzavavedur::Global;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::NodeSB;
using voduzavavedur::SpringSB;

namespace {

const Node& gridNodeAt(const NodeArray& nodes, qint64 index) {
    if (index < 0 || index >= nodes.size()) throw std::out_of_range("invalid vector<T> subscript");
    const Node* node = nodes[static_cast<NodeArray::Position>(index)];
    if (node == nullptr)
        throw kavoro::Exception(QStringLiteral("sub-lattice node %1 has been removed from the grid"), index);
    return *node;
}

} // namespace

int MPIDomainSimple::isIn(const NodeSB* node, RankList* ranks, const double* pEpsilon) const {
    return isIn(static_cast<const Node*>(node), ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const SpringSB* spring, RankList* ranks, const double* pEpsilon) const {
    const Global* global = Global::instance;
    const voduzavavedur::ISubLattice* sub = global != nullptr ? global->getSubLattice() : nullptr;
    const NodeArray* nodes = sub != nullptr ? sub->gridNodes() : nullptr;
    if (nodes == nullptr)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple::isIn needs the running model's sub-lattice grid"));
    return isIn(*spring, *nodes, ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const SpringSB& spring, const NodeArray& nodes, RankList* ranks,
                          const double* pEpsilon) const {
    const Node& first = gridNodeAt(nodes, spring.end1());
    const Node& second = gridNodeAt(nodes, spring.end2());
    return classifyPair(first.position(), second.position(), ranks, pEpsilon);
}

} // namespace didodave
