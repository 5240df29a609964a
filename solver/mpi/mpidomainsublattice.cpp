// Membership of sub-lattice elements in a rank's box: a sub-lattice node is tested like a
// lattice node, a sub-lattice spring by its two end nodes of the sub-lattice grid with the
// two-point rule (not the segment test of lattice springs).  A node belongs to the rank whose
// box held it when the sub-lattice was cut to the boxes (its home rank), wherever it has moved
// since; before the cut, to the rank of its position.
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

// The rank node belongs to: its home rank once the sub-lattice is cut, else its position's.
int ownerOf(const MPIDomainSimple& domain, const NodeSB& node) {
    return node.homeRank() >= 0 ? node.homeRank() : domain.getRankOfPoint(node.position());
}

} // namespace

int MPIDomainSimple::isIn(const NodeSB* node, RankList* ranks, const double* pEpsilon) const {
    if (node == nullptr) {
        if (ranks) ranks->clear();
        return 0;
    }
    return classifyOwnedPoint(ownerOf(*this, *node), node->position(), ranks, pEpsilon);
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
    // The grid holds sub-lattice nodes only.
    const auto& first = static_cast<const NodeSB&>(gridNodeAt(nodes, spring.end1()));
    const auto& second = static_cast<const NodeSB&>(gridNodeAt(nodes, spring.end2()));
    return classifyOwnedPair(ownerOf(*this, first), ownerOf(*this, second), first.position(), second.position(), ranks,
                             pEpsilon);
}

} // namespace didodave
