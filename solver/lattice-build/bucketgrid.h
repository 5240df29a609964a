#pragma once
// The bucket grid: a uniform grid of cubic cells over a box, sized so that a cell holds
// about ten items, in which items (node indices) are filed by position.  Every neighbour
// search over lattice nodes asks it for the items in the cells a box touches; callers test
// the true distance themselves.

#include "ostrel005_64/vect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace voduzavavedur {

class Archive;

// One slot of the grid: a grid cell holds its first item itself and chains further items in
// overflow records of the same kind, one item each.
struct NodeCell {
    NodeCell* next = nullptr;  // first overflow record of a cell, or the next one of a chain
    std::int32_t item = -1;    // -1 when the slot is empty
};

class Bucket {
public:
    Bucket() = default;
    Bucket(const Bucket&) = delete;
    Bucket& operator=(const Bucket&) = delete;
    virtual ~Bucket() = default;

    // Releases every cell and overflow record; afterwards adding does nothing until set-up.
    virtual void clear() = 0;
    // Plans the grid over the box [min, max] for about ten items of volumePerItem per cell.
    // Throws kavoro::Exception for a box without extent, a volume that is not positive or a
    // grid too large to index.
    virtual void setUp(double volumePerItem, const kavoro::DVect& min, const kavoro::DVect& max);

    // Files item in the cell of point (points outside the grid go to the nearest boundary
    // cell); does nothing while there are no cells.
    void addItem(std::int32_t item, const kavoro::DVect& point);
    // Writes to out every item filed in a cell that the cube point ± halfWidth touches, cell
    // by cell with x outermost and z innermost, and returns their number.  Throws
    // kavoro::Exception when more than maxCount items are found.
    int collectItemsInBox(const kavoro::DVect& point, double halfWidth, std::int32_t* out, int maxCount) const;
    // Removes every item but keeps the grid; overflow records are kept for re-use.
    void emptyCells();
    // Saves or restores the grid (not the items) in the model-state file; restoring a grid
    // with cells allocates them empty.
    void archive(Archive& ar);

    // The cell indices of point along each axis, clamped into the grid.
    kavoro::IVect cellOf(const kavoro::DVect& point) const;

    double cellSize() const { return cellSize_; }
    const kavoro::DVect& origin() const { return origin_; }
    std::int32_t nx() const { return nx_; }
    std::int32_t ny() const { return ny_; }
    std::int32_t nz() const { return nz_; }
    std::int32_t cellCount() const { return cellCount_; }
    // True once cells exist to file items in.
    bool hasCells() const { return cells_ != nullptr; }
    // Overflow records owned by the bucket, in chains and kept for re-use together.
    std::size_t overflowRecordCount() const { return overflowRecords_; }

protected:
    // Replaces the cell array by cellCount_ empty cells; overflow records of the old cells
    // are kept for re-use.
    void allocateCells();
    // Frees every overflow record and the cell array.
    void releaseAll();

private:
    std::int32_t indexAlong(double coordinate, double origin, std::int32_t n) const;
    NodeCell* takeRecord();

    double cellSize_ = 0.0;
    kavoro::DVect origin_;
    std::int32_t nx_ = 0;
    std::int32_t ny_ = 0;
    std::int32_t nz_ = 0;
    std::int32_t cellCount_ = 0;
    std::unique_ptr<NodeCell[]> cells_;  // owned; cell (i, j, k) at i + nx * (j + ny * k)
    NodeCell* spareCells_ = nullptr;     // owned chain of overflow records kept for re-use
    std::size_t overflowRecords_ = 0;
};

// The bucket of lattice nodes: the only kind created.
class NodeBucket : public Bucket {
public:
    NodeBucket() = default;
    ~NodeBucket() override;

    void clear() override;
    // Plans the grid, then replaces the cells by empty ones.
    void setUp(double volumePerItem, const kavoro::DVect& min, const kavoro::DVect& max) override;
};

} // namespace voduzavavedur
