#include "lattice/springsearch.h"

#include "lattice/lattice.h"
#include "lattice/spring.h"

#include <set>

namespace voduzavavedur {

SpringML* findSpringNearPoint(const Lattice& lattice, const kavoro::DVect& point) {
    const LatticeCellSpace& cells = lattice.springCells();
    LatticeCellSpace::CellIndex lo = LatticeCellSpace::kUntouchedLo;
    LatticeCellSpace::CellIndex hi = LatticeCellSpace::kUntouchedHi;
    cells.cellRangeForBox(point, lo, hi);
    std::set<std::int32_t> visited;
    cells.forEachCellInRange(lo, hi, visited);
    SpringML* best = nullptr;
    double bestDistance = 0.0;
    for (const std::int32_t cell : visited)
        for (SpringML* spring : cells.cell(cell)) {
            const kavoro::DVect mid = (lattice.nodePosition(spring->getEnd1()) + lattice.nodePosition(spring->getEnd2())) / 2.0;
            const double d = (mid - point).mag2();
            if (best == nullptr || d < bestDistance || (d == bestDistance && spring->getId() < best->getId())) {
                best = spring;
                bestDistance = d;
            }
        }
    return best;
}

} // namespace voduzavavedur
