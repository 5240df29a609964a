/*
 * Sorts item numbers into a uniform grid of cubic cells, so that the candidates near a point come
 * from the cells around it and not from a search through all items. The box and the volume per
 * item fix the cell size and counts first, then the cells are allocated, and only then can items
 * be added and collected. A cell holds its first item in place and chains further ones as heap
 * records. Emptying the cells moves these records to a spare list for reuse; the full release
 * deletes them.
 */
#include "lattice-build/bucketgrid.h"

#include "facade/archive.h"
#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {

// About ten items per cell: 2^28 cells would hold billions of nodes, far beyond any model,
// so a larger grid can only come from a broken box, volume or file.
constexpr double kMaxCells = double(1 << 28);

const char* const kTooManyItems =
    "A model corruption has occurred \n Reset model, this may be the result of \n too coarse a lattice. Try \n "
    "increasing the lattice resolution ";

} // namespace

void Bucket::setUp(double volumePerItem, const kavoro::DVect& min, const kavoro::DVect& max) {
    // The negated comparison also rejects NaN, which a plain test for <= 0 would let through.
    if (!(volumePerItem > 0.0) || !std::isfinite(volumePerItem))
        throw kavoro::Exception("The bucket grid needs a positive volume per item, not %1", volumePerItem);
    // The 5 % margin keeps nodes that sit exactly on the upper faces inside the last cells.
    double e[3] = {1.05 * (max.x() - min.x()), 1.05 * (max.y() - min.y()), 1.05 * (max.z() - min.z())};
    const double h = std::max({e[0], e[1], e[2]});
    if (!(h > 0.0) || !std::isfinite(h)) throw kavoro::Exception("The bucket grid needs a box with a finite positive extent");
    for (double& extent : e) {
        // A flat box would have zero volume and so no cell size; its missing extent is replaced by
        // the largest one.
        if (!(extent > 0.0)) extent = h;
    }
    const double volume = e[0] * e[1] * e[2];
    // For a 10 x 10 x 10 box and 0.1 per item the extents are 10.5, the volume 1157.6 and m 1157.
    // The edge of 1.0002 gives 10 cells per axis, and stretching makes it 1.05.
    const double m = std::max(1.0, std::floor(volume / (10.0 * volumePerItem)));
    if (m > kMaxCells) throw kavoro::Exception("The bucket grid would need %1 cells, too many", m);
    double s = std::cbrt(volume / m);
    std::int32_t n[3];
    for (int a = 0; a < 3; ++a) {
        // A box far longer along one axis than the others would give more cells along it than
        // an index counts (and an undefined conversion).
        const double cells = std::floor(e[a] / s);
        if (!(cells <= kMaxCells)) throw kavoro::Exception("The bucket grid would need %1 cells along one axis, too many", cells);
        n[a] = std::max<std::int32_t>(1, static_cast<std::int32_t>(cells));
    }
    // Stretch the cells so that whole cells cover every extent.
    s *= std::max({e[2] / (s * n[2]), e[1] / (s * n[1]), e[0] / (s * n[0])});
    // Raising thin axes to one cell can push the product above m, so the limit is tested again, in
    // double because the 32-bit product could overflow.
    if (double(n[0]) * n[1] * n[2] > kMaxCells) throw kavoro::Exception("The bucket grid would need too many cells");
    cellSize_ = s;
    // Whatever the whole cells cover beyond the extents is split evenly between both sides; the 5
    // % margin itself stays on the upper side.
    origin_ = {min.x() - (n[0] * s - e[0]) / 2.0, min.y() - (n[1] * s - e[1]) / 2.0, min.z() - (n[2] * s - e[2]) / 2.0};
    nx_ = n[0];
    ny_ = n[1];
    nz_ = n[2];
    cellCount_ = nx_ * ny_ * nz_;
}

std::int32_t Bucket::indexAlong(double coordinate, double origin, std::int32_t n) const {
    const double f = std::floor((coordinate - origin) / cellSize_);
    // Written so that NaN lands in cell 0 rather than in an undefined conversion.
    if (!(f > 0.0)) return 0;
    // Compared as double before the conversion, so a coordinate far outside ends in the last cell
    // instead of overflowing the integer.
    if (f >= double(n - 1)) return n - 1;
    return static_cast<std::int32_t>(f);
}

kavoro::IVect Bucket::cellOf(const kavoro::DVect& p) const {
    return {indexAlong(p.x(), origin_.x(), nx_), indexAlong(p.y(), origin_.y(), ny_), indexAlong(p.z(), origin_.z(), nz_)};
}

NodeCell* Bucket::takeRecord() {
    NodeCell* record = spareCells_;
    if (record) {
        spareCells_ = record->next;
    } else {
        record = new NodeCell;
        // Counts the records ever allocated since the last full release, not those in use; a
        // reused record leaves it unchanged.
        ++overflowRecords_;
    }
    record->next = nullptr;
    record->item = -1;
    return record;
}

void Bucket::addItem(std::int32_t item, const kavoro::DVect& point) {
    if (!cells_) return;
    const kavoro::IVect c = cellOf(point);
    // x runs fastest, then y, then z: in a 10 x 10 x 10 grid cell (3, 2, 1) has index 123. The
    // collecting loop relies on the same layout.
    NodeCell& cell = cells_[c.x() + nx_ * (c.y() + ny_ * c.z())];
    // A negative item marks an empty cell, so item numbers must be zero or above.
    if (cell.item < 0) {
        cell.item = item;
        return;
    }
    NodeCell* record = takeRecord();
    record->next = cell.next;
    cell.next = record;
    record->item = item;
}

// Returns every item of the cells that the cube p ± r touches, without a distance test, so the
// caller gets candidates that may lie outside the cube. Points beyond the grid are clamped to
// border cells on adding and on collecting alike, so they are still found.
int Bucket::collectItemsInBox(const kavoro::DVect& p, double r, std::int32_t* out, int maxCount) const {
    if (!cells_) return 0;
    const kavoro::IVect lo = cellOf(p - kavoro::DVect(r));
    const kavoro::IVect hi = cellOf(p + kavoro::DVect(r));
    int count = 0;
    auto append = [&](std::int32_t item) {
        // Exactly maxCount items still fit; the next one throws before anything is written past
        // the end of out.
        if (count >= maxCount) throw kavoro::Exception(kTooManyItems);
        out[count++] = item;
    };
    for (std::int32_t i = lo.x(); i <= hi.x(); ++i) {
        for (std::int32_t j = lo.y(); j <= hi.y(); ++j) {
            for (std::int32_t k = lo.z(); k <= hi.z(); ++k) {
                const NodeCell& cell = cells_[i + nx_ * (j + ny_ * k)];
                if (cell.item >= 0) append(cell.item);
                for (const NodeCell* record = cell.next; record; record = record->next) append(record->item);
            }
        }
    }
    return count;
}

void Bucket::emptyCells() {
    if (!cells_) return;
    for (std::int32_t c = 0; c < cellCount_; ++c) {
        NodeCell& cell = cells_[c];
        while (NodeCell* record = cell.next) {
            // The record is unhooked from the cell before its next pointer is reused for the spare
            // list, otherwise the rest of the chain would be lost.
            cell.next = record->next;
            record->next = spareCells_;
            spareCells_ = record;
        }
        cell.item = -1;
    }
}

void Bucket::allocateCells() {
    emptyCells();
    cells_.reset(cellCount_ > 0 ? new NodeCell[static_cast<std::size_t>(cellCount_)] : nullptr);
}

void Bucket::releaseAll() {
    // Chained records must reach the spare list before the cell array goes, since the loop below
    // deletes only what hangs there.
    emptyCells();
    cells_.reset();
    while (NodeCell* record = spareCells_) {
        spareCells_ = record->next;
        delete record;
    }
    overflowRecords_ = 0;
}

// The same calls store and restore, so their order is the file layout. Only the grid geometry is
// archived; items have to be added again after a restore.
void Bucket::archive(Archive& ar) {
    double size = cellSize_;
    kavoro::DVect origin = origin_;
    std::int32_t n[4] = {nx_, ny_, nz_, cellCount_};
    Archive::archiveDouble(ar, size);
    Archive::archiveDouble(ar, origin.x());
    Archive::archiveDouble(ar, origin.y());
    Archive::archiveDouble(ar, origin.z());
    for (std::int32_t& v : n) Archive::archiveInt(ar, v);
    if (ar.storing()) return;
    // A grid with cells must index them all; a never set-up grid is stored as zeros.
    const bool empty = n[3] == 0;
    // The product is formed in double, so large counts cannot wrap round to match the stored
    // total.
    const bool consistent = n[0] >= 1 && n[1] >= 1 && n[2] >= 1 && double(n[0]) * n[1] * n[2] == double(n[3]) &&
                            n[3] <= kMaxCells && size > 0.0 && std::isfinite(size) && std::isfinite(origin.x()) &&
                            std::isfinite(origin.y()) && std::isfinite(origin.z());
    if (!empty && !consistent)
        throw kavoro::Exception("The node bucket of the model-state file is damaged: %1 x %2 x %3 cells, %4 in all, of size %5",
                                n[0], n[1], n[2], n[3], size);
    cellSize_ = size;
    origin_ = origin;
    nx_ = n[0];
    ny_ = n[1];
    nz_ = n[2];
    cellCount_ = n[3];
    allocateCells();
}

// The records are held by raw pointers, so freeing the cell array alone would leak them.
NodeBucket::~NodeBucket() { releaseAll(); }

void NodeBucket::clear() { releaseAll(); }

void NodeBucket::setUp(double volumePerItem, const kavoro::DVect& min, const kavoro::DVect& max) {
    Bucket::setUp(volumePerItem, min, max);
    allocateCells();
}

} // namespace voduzavavedur
