/*
 * Keeps a running best over the springs filed around a point, comparing squared midpoint
 * distances, with the kind filter and tie rule chosen by the caller.
 */
#include "lattice/springsearch.h"

#include "lattice/lattice.h"
#include "lattice/node.h"

namespace voduzavavedur {

SpringML* nearestSpring(const Lattice& lattice, const kavoro::DVect& point, SpringKind kind, DistanceTies ties) {
    const NodeArray& nodes = lattice.getNodes();
    const auto nodeOrNull = [&nodes](std::int64_t index) -> const Node* {
        return index >= 0 && index < nodes.size() ? nodes[index] : nullptr;
    };
    SpringML* best = nullptr;
    double bestDistance = 0.0;
    forEachSpringAround(lattice.springCells(), point, [&](SpringML& spring) {
        // For WithoutFluidJoint the right side is false, so a spring whose fjoint is set differs
        // and is skipped.
        if (kind != SpringKind::Any && (spring.fjoint() != nullptr) != (kind == SpringKind::WithFluidJoint)) return;
        const Node* a = nodeOrNull(spring.end1());
        const Node* b = nodeOrNull(spring.end2());
        if (a == nullptr || b == nullptr) return;
        // Squared distances rank like true ones, so bestDistance is squared too.
        const double d = ((a->position() + b->position()) * 0.5 - point).mag2();
        // Strict less-than keeps the earlier of equals; under SmallerId, id 7 then id 4 at equal d
        // ends with 4.
        if (best == nullptr || d < bestDistance ||
            (ties == DistanceTies::SmallerId && d == bestDistance && spring.getId() < best->getId())) {
            best = &spring;
            bestDistance = d;
        }
    });
    return best;
}

SpringML* findSpringNearPoint(const Lattice& lattice, const kavoro::DVect& point) {
    return nearestSpring(lattice, point, SpringKind::Any, DistanceTies::SmallerId);
}

} // namespace voduzavavedur
