#pragma once
// The end nodes from which the step's arrays (intact rock, flat joints, joints) may make a
// spring's row, and the variability multipliers a row needs drawn.

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

#include <cstddef>
#include <cstdint>

namespace voduzavavedur {

struct RowEnds {
    const Node* node1 = nullptr;
    const Node* node2 = nullptr;
    explicit operator bool() const { return node1 != nullptr; }
};

// The end nodes of spring, at position of the step's list of ends, when a row may be made from
// them: both ends within nodes and the ones the list holds for position (the step reads the
// list's), both nodes present and of a material index below materialCount.  Else no nodes.
inline RowEnds rowEnds(const SpringML& spring, qsizetype position, const std::uint32_t* ends, const NodeArray& nodes,
                       std::int32_t materialCount) {
    const qsizetype nodeCount = nodes.size();
    const std::int64_t e1 = spring.end1();
    const std::int64_t e2 = spring.end2();
    if (e1 < 0 || e1 >= nodeCount || e2 < 0 || e2 >= nodeCount) return {};
    const auto s = static_cast<std::size_t>(position);
    if (ends[2 * s] != e1 || ends[2 * s + 1] != e2) return {};
    const Node* n1 = nodes[static_cast<NodeArray::Position>(e1)];
    const Node* n2 = nodes[static_cast<NodeArray::Position>(e2)];
    if (n1 == nullptr || n2 == nullptr) return {};
    const std::int32_t m1 = n1->materialIndex();
    const std::int32_t m2 = n2->materialIndex();
    if (m1 < 0 || m1 >= materialCount || m2 < 0 || m2 >= materialCount) return {};
    return {n1, n2};
}

// True when spring, at position of the step's list, has its variability multipliers drawn:
// those not yet drawn are drawn as the spring's first visit would, set up from base under
// global's tables (the set-up leaves them undrawn where that visit would, at a removed core,
// and the spring then stays on the general way).  A draw writes the spring alone and follows
// from its id, so springs may draw on any thread.
inline bool multipliersDrawn(Lattice& lattice, const Global& global, const SpringMechRecord& base, SpringML& spring,
                             qsizetype position) {
    if (!spring.variabilityFactorPending()) return true;
    SpringMechRecord scratch = base;
    scratch.spring = &spring;
    scratch.position = position;
    (void)lattice.setUpSpring(scratch, global.materials(), global.getLatticeConstants(), global.getResolution());
    return !spring.variabilityFactorPending();
}

} // namespace voduzavavedur
