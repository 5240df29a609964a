#pragma once
// The bucket grid of fluid joints: the cells of the lattice's node bucket, each holding the
// fluid joints whose position falls in it, so that connecting a joint to its neighbours within
// a radius visits only the few cells the radius touches.  Owned by the network; joints are
// inserted as they are connected and never removed while the network lives.

#include "ostrel005_64/vect.h"

#include <QPair>
#include <QSet>

#include <cstdint>
#include <deque>
#include <vector>

namespace voduzavavedur {

class Bucket;
class FJoint;
class Global;

// Ordered pairs of fluid-joint ids that already have a pipe.
using JointPairSet = QSet<QPair<qint64, qint64>>;

class FJointGrid {
public:
    // A grid without cells: inserting and connecting do nothing until rebuild.
    FJointGrid() = default;
    FJointGrid(const FJointGrid&) = delete;
    FJointGrid& operator=(const FJointGrid&) = delete;

    // Drops every cell and takes the geometry of bucket (same cells), all empty.
    void rebuild(const Bucket& bucket);
    // Drops every cell and lays out nx x ny x nz empty cubic cells of edge cellSize from origin.
    void rebuild(const kavoro::DVect& origin, double cellSize, int nx, int ny, int nz);
    // Drops every cell and takes the geometry of the node bucket of global's lattice (after
    // an excavation); without a lattice the grid is left without cells.  Released chain
    // nodes stay on the free list for re-use.
    void rebuild(const Global* global);

    bool hasCells() const { return !cells_.empty(); }
    int cellCount() const { return static_cast<int>(cells_.size()); }
    double cellSize() const { return cellSize_; }
    const kavoro::DVect& origin() const { return origin_; }
    // Cells along x, y and z as laid out by the last rebuild.
    int nx() const { return nx_; }
    int ny() const { return ny_; }
    int nz() const { return nz_; }

    // Files joint in the cell of its position (indices clamped into the grid) unless it is
    // there already; false when it was there or the grid has no cells.
    bool insert(FJoint* joint);
    // Calls visit(FJoint*) for every joint filed in a cell that the cube centre ± radius
    // touches, cells with x outermost and z innermost, in a cell the first joint and then its
    // chain.  Does nothing without cells.
    template <class Visit>
    void forEachNear(const kavoro::DVect& centre, double radius, Visit&& visit) const;
    // A joint filed in the cells around point whose position lies within radius of it (the
    // last one in forEachNear's order, not necessarily the nearest), or null.
    FJoint* findFJointWithin(const kavoro::DVect& point, double radius) const;

private:
    struct Overflow {
        FJoint* joint = nullptr;
        Overflow* next = nullptr;
    };
    struct Cell {
        FJoint* first = nullptr;
        Overflow* chain = nullptr;
    };

    int indexAlong(double coordinate, double origin, int n) const;
    int cellIndex(const kavoro::DVect& p) const;
    Overflow* takeNode();

    std::vector<Cell> cells_;
    std::deque<Overflow> nodes_;     // owns every overflow node; addresses stay put
    Overflow* freeNodes_ = nullptr;  // released nodes kept for re-use
    double cellSize_ = 0.0;          // m
    kavoro::DVect origin_;           // m, lower corner
    int nx_ = 0;
    int ny_ = 0;
    int nz_ = 0;
};

template <class Visit>
void FJointGrid::forEachNear(const kavoro::DVect& centre, double radius, Visit&& visit) const {
    if (cells_.empty()) return;
    const int x0 = indexAlong(centre.x() - radius, origin_.x(), nx_);
    const int x1 = indexAlong(centre.x() + radius, origin_.x(), nx_);
    const int y0 = indexAlong(centre.y() - radius, origin_.y(), ny_);
    const int y1 = indexAlong(centre.y() + radius, origin_.y(), ny_);
    const int z0 = indexAlong(centre.z() - radius, origin_.z(), nz_);
    const int z1 = indexAlong(centre.z() + radius, origin_.z(), nz_);
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j)
            for (int k = z0; k <= z1; ++k) {
                const Cell& cell = cells_[static_cast<std::size_t>(i + nx_ * (j + ny_ * k))];
                if (cell.first != nullptr) visit(cell.first);
                for (const Overflow* o = cell.chain; o != nullptr; o = o->next)
                    if (o->joint != nullptr) visit(o->joint);
            }
}

} // namespace voduzavavedur
