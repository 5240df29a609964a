#pragma once
// The nearest element of a container kept in a cell space: the element whose closest point
// to a query point is nearest, strictly closer than a maximum distance.  The search refreshes
// the cell space, then visits the top-level cells ring by ring around the cell of the point
// (the nearest cell of the grid for a point outside it), and stops as soon as the nearest
// element found is no farther than the cells not yet visited can be.  Cells, and the cells of
// child spaces, that lie farther than the nearest element found so far are skipped.
//
// The element type provides getClosest(point), its point nearest to the given one.

#include "core/kernelbase.h"
#include "geometry/containercellspace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kavoro3d {

namespace closestsearchdetail {

// The nearest element found so far, its squared distance, and the slack by which cell boxes
// are widened against rounding (an element is filed by its box, and the box's cells are found
// by division, so its closest point can stray a few units of rounding outside them).
template <typename T>
struct Nearest {
    DVect point;
    double slack;
    T* best;
    double bound;
};

// Squared distance from the point to a box widened by the slack; 0 inside.
template <typename T>
double boxDistance2(const Cube<double>& box, const Nearest<T>& n) {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double gap = std::max(box[2 * a] - n.point[a], n.point[a] - box[2 * a + 1]) - n.slack;
        if (gap > 0.0) d2 += gap * gap;
    }
    return d2;
}

template <typename T>
void scanSpace(const CellSpace<T>& space, Nearest<T>& n);

template <typename T>
void scanCell(const typename CellSpace<T>::Cell& cell, Nearest<T>& n) {
    if (cell.childSpace) {
        scanSpace(*cell.childSpace, n);
        return;
    }
    for (const typename CellSpace<T>::Link* link = cell.links; link; link = link->next) {
        T* e = link->object;
        const double d2 = (e->getClosest(n.point) - n.point).mag2();
        if (d2 < n.bound) {
            n.best = e;
            n.bound = d2;
        }
    }
}

// Every cell of a child space that may hold something nearer than the nearest found.
template <typename T>
void scanSpace(const CellSpace<T>& space, Nearest<T>& n) {
    const kavoro::IVect count = space.getCellCounts();
    for (int k = 0; k < count.z(); ++k)
        for (int j = 0; j < count.y(); ++j)
            for (int i = 0; i < count.x(); ++i) {
                const typename CellSpace<T>::Cell* cell = space.cellAt(space.index(i, j, k));
                if (cell && boxDistance2(space.cellBox(i, j, k), n) < n.bound) scanCell(*cell, n);
            }
}

// The top-level cell (i, j, k), when it may hold something nearer than the nearest found.
template <typename T>
void visitCell(const CellSpace<T>& space, int i, int j, int k, Nearest<T>& n) {
    const typename CellSpace<T>::Cell* cell = space.cellAt(space.index(i, j, k));
    if (cell && boxDistance2(space.cellBox(i, j, k), n) < n.bound) scanCell(*cell, n);
}

} // namespace closestsearchdetail

template <typename T, typename C>
T* findClosestInCells(ContainerCellSpaceSimple<T, C>& container, const DVect& point, double maxDistance) {
    if ((KernelBase::exists() && KernelBase::instance().isRestoring()) || container.getSize() == 0) return nullptr;
    // A point that is not finite has no cell.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z()) || std::isnan(maxDistance))
        return nullptr;
    container.updateCells();
    // Nothing is strictly closer than a distance of zero or less.
    if (!(maxDistance > 0.0)) return nullptr;
    const CellSpace<T>& cells = container.cellSpace();
    if (cells.cellCount() == 0) return nullptr;
    const kavoro::IVect count = cells.getCellCounts();
    const double size = cells.getCellSize();
    const Cube<double> grid = cells.getExtent();
    // The square root of the largest double: beyond it the square would overflow.
    constexpr double largestRoot = 1.3407807929942596e154;
    double scale = 0.0;
    for (int a = 0; a < 3; ++a)
        scale = std::max({scale, std::fabs(grid[2 * a]), std::fabs(grid[2 * a + 1]), std::fabs(point[a])});
    closestsearchdetail::Nearest<T> n{point, scale * 0x1p-36, nullptr,
                                      maxDistance <= largestRoot ? maxDistance * maxDistance : DBL_MAX};
    // The cell of the point, or the nearest cell of the grid for a point outside it.
    int c[3], n3[3] = {count.x(), count.y(), count.z()};
    for (int a = 0; a < 3; ++a) c[a] = CellSpace<T>::coordinate(point[a], grid[2 * a], size, n3[a]);
    int lastRing = 0;
    for (int a = 0; a < 3; ++a) lastRing = std::max({lastRing, c[a], n3[a] - 1 - c[a]});
    for (int r = 0; r <= lastRing; ++r) {
        // The cells whose largest index difference from the point's cell is r.
        const int i0 = std::max(0, c[0] - r), i1 = std::min(n3[0] - 1, c[0] + r);
        const int j0 = std::max(0, c[1] - r), j1 = std::min(n3[1] - 1, c[1] + r);
        const int k0 = std::max(0, c[2] - r), k1 = std::min(n3[2] - 1, c[2] + r);
        const bool lowK = c[2] - r >= 0, highK = r > 0 && c[2] + r < n3[2];
        for (int i = i0; i <= i1; ++i) {
            const bool iFace = i == c[0] - r || i == c[0] + r;
            for (int j = j0; j <= j1; ++j) {
                if (iFace || j == c[1] - r || j == c[1] + r) {
                    for (int k = k0; k <= k1; ++k) closestsearchdetail::visitCell(cells, i, j, k, n);
                    continue;
                }
                if (lowK) closestsearchdetail::visitCell(cells, i, j, c[2] - r, n);
                if (highK) closestsearchdetail::visitCell(cells, i, j, c[2] + r, n);
                // Without a face along z only the rows at the ends of j remain.
                if (!lowK && !highK && j < c[1] + r && c[1] + r <= j1) j = c[1] + r - 1;
                else if (!lowK && !highK && j < c[1] + r) break;
            }
        }
        // Every cell not visited lies, along some axis, beyond the ring: no nearer to the point
        // than the nearest such face.
        double gap = DBL_MAX;
        for (int a = 0; a < 3; ++a) {
            if (c[a] + r + 1 < n3[a]) gap = std::min(gap, grid[2 * a] + (c[a] + r + 1) * size - point[a]);
            if (c[a] - r - 1 >= 0) gap = std::min(gap, point[a] - (grid[2 * a] + (c[a] - r) * size));
        }
        if (gap == DBL_MAX) break; // the whole grid was visited
        gap -= n.slack;
        if (gap > 0.0 && (gap >= maxDistance || gap >= largestRoot || gap * gap >= n.bound)) break;
    }
    return n.best;
}

} // namespace kavoro3d
