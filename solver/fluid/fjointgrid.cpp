/*
 * Buckets fluid joints by position so that a radius search looks at a few cells rather than at
 * every joint. A rebuild fixes the geometry and empties the cells, and joints have to be inserted
 * again after it. Filing and searching clamp coordinates through the same index function, so a
 * joint outside the box sits in a border cell where a search around it still looks.
 */
#include "fluid/fjointgrid.h"

#include "fluid/fjoint.h"
#include "driver/global.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

void FJointGrid::rebuild(const Bucket& bucket) {
    rebuild(bucket.origin(), bucket.cellSize(), bucket.nx(), bucket.ny(), bucket.nz());
}

void FJointGrid::rebuild(const kavoro::DVect& origin, double cellSize, int nx, int ny, int nz) {
    cells_.clear();
    nodes_.clear();
    // The free list points into the storage just cleared, so it has to be dropped too.
    freeNodes_ = nullptr;
    origin_ = origin;
    cellSize_ = cellSize;
    nx_ = std::max(nx, 0);
    ny_ = std::max(ny, 0);
    nz_ = std::max(nz, 0);
    // Widening the first factor makes the whole product std::size_t, which a large grid could
    // overflow as int.
    if (cellSize_ > 0.0) cells_.assign(static_cast<std::size_t>(nx_) * ny_ * nz_, Cell{});
}

void FJointGrid::rebuild(const Global* global) {
    Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr) {
        cells_.clear();
        nodes_.clear();
        freeNodes_ = nullptr;
        return;
    }
    const Bucket& bucket = lattice->nodeBucket();
    cells_.clear();
    // Every chain node goes back to the free list, so that refilling the grid after an
    // excavation takes no new storage.
    for (Overflow& node : nodes_) {
        node.joint = nullptr;
        node.next = freeNodes_;
        freeNodes_ = &node;
    }
    origin_ = bucket.origin();
    cellSize_ = bucket.cellSize();
    nx_ = std::max(bucket.nx(), 0);
    ny_ = std::max(bucket.ny(), 0);
    nz_ = std::max(bucket.nz(), 0);
    if (cellSize_ > 0.0) cells_.assign(static_cast<std::size_t>(nx_) * ny_ * nz_, Cell{});
}

FJoint* FJointGrid::findFJointWithin(const kavoro::DVect& point, double radius) const {
    FJoint* found = nullptr;
    forEachNear(point, radius, [&](FJoint* joint) {
        const kavoro::DVect d = joint->position - point;
        // The visited cells cover more than the sphere, so the exact distance decides.
        if (std::sqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z()) <= radius) found = joint;
    });
    return found;
}

// With origin 0, cell size 2 and n = 5, coordinate 7.5 gives 3, -1 gives 0 and 11 gives 4.
int FJointGrid::indexAlong(double coordinate, double origin, int n) const {
    const double f = std::floor((coordinate - origin) / cellSize_);
    if (!(f > 0.0)) return 0;  // also NaN
    // Comparing as double first keeps a huge coordinate out of the int cast.
    return f >= n - 1 ? n - 1 : static_cast<int>(f);
}

// x runs fastest, matching forEachNear: with nx_ = 4 and ny_ = 3, cell (1, 2, 1) is 1 + 4 * (2 + 3
// * 1) = 21.
int FJointGrid::cellIndex(const kavoro::DVect& p) const {
    return indexAlong(p.x(), origin_.x(), nx_) +
           nx_ * (indexAlong(p.y(), origin_.y(), ny_) + ny_ * indexAlong(p.z(), origin_.z(), nz_));
}

FJointGrid::Overflow* FJointGrid::takeNode() {
    if (freeNodes_ != nullptr) {
        Overflow* node = freeNodes_;
        freeNodes_ = node->next;
        *node = Overflow{};
        return node;
    }
    return &nodes_.emplace_back();
}

bool FJointGrid::insert(FJoint* joint) {
    if (cells_.empty()) return false;
    Cell& cell = cells_[static_cast<std::size_t>(cellIndex(joint->position))];
    if (cell.first == nullptr) {
        cell.first = joint;
        return true;
    }
    if (cell.first == joint) return false;
    for (const Overflow* o = cell.chain; o != nullptr; o = o->next)
        if (o->joint == joint) return false;
    Overflow* node = takeNode();
    node->joint = joint;
    // Linking at the head means A, B, C filed in one cell are visited as A, C, B.
    node->next = cell.chain;
    cell.chain = node;
    return true;
}

} // namespace voduzavavedur
