#pragma once
// The spring of a lattice nearest to a point, found through the lattice's spring cell space.

#include "lattice-build/latticecellspace.h"
#include "lattice/spring.h"
#include "ostrel005_64/vect.h"

#include <cstdint>

namespace voduzavavedur {

class Lattice;

// Visits every spring filed in the cells that the search box around p touches: cell by cell in
// ascending cell index, in filing order within a cell.
template <class Visit>
void forEachSpringAround(const LatticeCellSpace& cells, const kavoro::DVect& p, Visit&& visit) {
    if (cells.cellCount() == 0) return;
    LatticeCellSpace::CellIndex lo = LatticeCellSpace::kUntouchedLo;
    LatticeCellSpace::CellIndex hi = LatticeCellSpace::kUntouchedHi;
    cells.cellRangeForBox(p, lo, hi);
    for (std::size_t a = 0; a < 3; ++a)
        if (lo[a] > hi[a]) return;
    for (std::int32_t k = lo[2]; k <= hi[2]; ++k)
        for (std::int32_t j = lo[1]; j <= hi[1]; ++j)
            for (std::int32_t i = lo[0]; i <= hi[0]; ++i)
                for (SpringML* spring : cells.cell(i + cells.nx() * (j + cells.ny() * k))) visit(*spring);
}

// The springs a search takes.
enum class SpringKind { Any, WithFluidJoint, WithoutFluidJoint };
// Which of two springs at the same distance a search keeps.
enum class DistanceTies { FirstVisited, SmallerId };

// The spring of the given kind whose midpoint (the mean of its end nodes' positions) lies
// nearest to point among the springs forEachSpringAround visits in the lattice's spring cells;
// a spring with an end node the lattice lacks is passed over.  Null when there is none.
SpringML* nearestSpring(const Lattice& lattice, const kavoro::DVect& point, SpringKind kind, DistanceTies ties);

// The nearest spring of any kind; of equal distances the smaller id wins.
SpringML* findSpringNearPoint(const Lattice& lattice, const kavoro::DVect& point);

} // namespace voduzavavedur
