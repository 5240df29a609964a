#pragma once
// The nearest element of a container kept in a cell space: the element whose closest point
// to a query point is nearest, strictly closer than a maximum distance.  The search refreshes
// the cell space, then walks cubes of cells around the point, widening them pass by pass until
// the nearest element is certain.
//
// The element type provides getClosest(point), its point nearest to the given one.

#include "core/kernelbase.h"
#include "geometry/containercellspace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kavoro3d {

template <typename T, typename C>
T* findClosestInCells(ContainerCellSpaceSimple<T, C>& container, const DVect& point, double maxDistance) {
    if ((KernelBase::exists() && KernelBase::instance().isRestoring()) || container.getSize() == 0) return nullptr;
    // A point that is not a number could never be covered by a cube of cells.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z()) || std::isnan(maxDistance))
        return nullptr;
    container.updateCells();
    const CellSpace<T>& cells = container.cellSpace();
    const Cube<double> grid = cells.getExtent();
    const DVect gridSize = grid.size();
    // Passes without a candidate widen the cube by a tenth of the grid's largest side.
    const double step = 0.1 * std::max({gridSize.x(), gridSize.y(), gridSize.z()});
    // The square root of the largest double: beyond it the square would overflow.
    constexpr double largestRoot = 1.3407807929942596e154;
    const double noBound = maxDistance <= largestRoot ? maxDistance * maxDistance : DBL_MAX;
    double t = 0.0;
    for (;;) {
        T* best = nullptr;
        double bound = noBound;
        const Cube<double> cube(point.x() - t, point.x() + t, point.y() - t, point.y() + t, point.z() - t,
                                point.z() + t);
        for (typename CellSpace<T>::Walk w(cube, &cells); !w.atEnd(); w.next()) {
            T* e = w.get();
            const double d2 = (e->getClosest(point) - point).mag2();
            if (d2 < bound) {
                best = e;
                bound = d2;
            }
        }
        if (t >= maxDistance) return best;
        if (best) {
            if (bound <= t * t) return best;
            // Everything nearer than the candidate lies in the cube of its distance (widened by
            // one part in 2^23 against rounding).
            t = std::sqrt(bound) * 1.0000001192092896;
            continue;
        }
        bool coversGrid = true;
        for (int a = 0; a < 3; ++a)
            coversGrid = coversGrid && cube[2 * a] <= grid[2 * a] && grid[2 * a + 1] <= cube[2 * a + 1];
        if (coversGrid) return nullptr;
        // Every element lies in the grid: a cube that does not reach it yet grows at once to
        // where it does, so that a point far outside costs a few passes, not millions.
        double reach = t + step;
        for (int a = 0; a < 3; ++a)
            reach = std::max({reach, grid[2 * a] - point[a], point[a] - grid[2 * a + 1]});
        // Far from a grid of no size the distance can round so that the cube never quite
        // covers it: grow by at least a few parts in 2^23 so that every pass gets further.
        if (!(reach > t)) reach = t * 1.0000001192092896 + DBL_MIN;
        t = maxDistance > reach ? reach : maxDistance;
    }
}

} // namespace kavoro3d
