#pragma once
// The spring cell space: every spring filed by the midpoint of its two end nodes in a grid
// identical to the node bucket's, so that searches for springs near a point, a box or a
// facet visit only the cells the shape touches.  It refers to springs and nodes and owns
// neither; a pass that deletes springs rebuilds it.
//
// The build's passes search it spring by spring; a running model only now and then (an event
// around a break, an operation on a borehole).  A space may therefore let its springs go
// (release) and keep the grid alone, about 9 bytes a spring less; refill files the springs of
// the list again, in list order (the order the build and the additions since filed them in),
// by their midpoints as the nodes are then, as the space of a model read from a file is
// built.  Searches test the springs' current midpoints; the cells only narrow them down.

#include "ostrel005_64/vect.h"

#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace voduzavavedur {

class Bucket;
class NodeArray;
class SpringList;
class SpringML;

// Orders spring references by id (then by address for equal ids), so that a search result is
// visited in the same order in every run.
struct SpringIdLess {
    bool operator()(const SpringML* a, const SpringML* b) const;
};
using SpringSet = std::set<SpringML*, SpringIdLess>;

class LatticeCellSpace {
public:
    // A cell range before any widening: lo at the largest and hi at the smallest int32.
    using CellIndex = std::array<std::int32_t, 3>;
    static constexpr std::int32_t kLoMarker = std::numeric_limits<std::int32_t>::max();
    static constexpr std::int32_t kHiMarker = std::numeric_limits<std::int32_t>::min();
    static constexpr CellIndex kUntouchedLo{kLoMarker, kLoMarker, kLoMarker};
    static constexpr CellIndex kUntouchedHi{kHiMarker, kHiMarker, kHiMarker};

    // Copies the grid of bucket, keeps margin for box searches and files every spring of the
    // list by its midpoint.  Cells of an unchanged grid keep their contents.  With cancellable
    // set the facade is asked every 10,000 springs and a cancel throws kavoro::Exception
    // "Cancel by user", the cells filled so far staying filled; otherwise pending events are
    // processed for every spring.  An end-node index outside nodes throws kavoro::Exception.
    void build(const SpringList& springs, const Bucket& bucket, const NodeArray& nodes, double margin,
               bool cancellable);
    // The same for the springs of [first, last).
    void buildFromArray(SpringML* const* first, SpringML* const* last, const Bucket& bucket, const NodeArray& nodes,
                        double margin, bool cancellable);
    // Files one more spring; nothing while there are no cells.
    void addSpring(SpringML* spring, const NodeArray& nodes);
    // Drops every cell; addSpring does nothing until the next build.
    void clear() {
        cells_.clear();
        released_ = false;
        refilled_ = false;
    }
    // Gives the filed springs' memory back and keeps the grid, unless the space was refilled
    // since its last build (a model that searches it while it runs keeps it then).  Nothing
    // for a space without cells.
    void release();
    // True while the springs are let go: cellCount() is 0, and refill files them again.
    bool released() const { return released_; }
    // Files every spring of springs (ends indexing nodes) in the grid kept by release, in list
    // order; nothing unless released().
    void refill(const SpringList& springs, const NodeArray& nodes);

    // Widens [lo, hi] by the cells that the cube point ± margin touches, clamped into the grid.
    void cellRangeForBox(const kavoro::DVect& point, CellIndex& lo, CellIndex& hi) const;
    // Adds the index of every non-empty cell of [lo, hi] to cellIndices; nothing for a range
    // still holding a marker.
    void forEachCellInRange(const CellIndex& lo, const CellIndex& hi, std::set<std::int32_t>& cellIndices) const;
    // Adds every spring whose midpoint lies strictly within radius of centre to found.
    void collectInSphere(const NodeArray& nodes, const kavoro::DVect& centre, double radius, SpringSet& found) const;

    // The cell indices of point along each axis, clamped into the grid.
    CellIndex cellOf(const kavoro::DVect& point) const;
    // The springs filed in cell (i + nx (j + ny k)), each once, in filing order.
    const std::vector<SpringML*>& cell(std::int32_t index) const { return cells_[static_cast<std::size_t>(index)]; }
    std::int32_t cellCount() const { return static_cast<std::int32_t>(cells_.size()); }
    double cellSize() const { return cellSize_; }
    double margin() const { return margin_; }
    std::int32_t nx() const { return n_[0]; }
    std::int32_t ny() const { return n_[1]; }
    std::int32_t nz() const { return n_[2]; }
    const kavoro::DVect& origin() const { return origin_; }

private:
    // Copies the bucket's grid and sizes the cells; cells of an unchanged grid keep their springs.
    void takeGrid(const Bucket& bucket, double margin);
    void file(SpringML* spring, const NodeArray& nodes);
    // Gives every cell room for the springs of [first, last) it will file, so that the cells
    // hold no spare capacity after a build.
    void reserveFor(SpringML* const* first, SpringML* const* last, const NodeArray& nodes);
    // The index of the cell of the spring's midpoint.
    std::size_t cellIndexOf(const SpringML& spring, const NodeArray& nodes) const;
    // The cell index along axis of coordinate offset by shift, clamped into the grid.
    std::int32_t along(int axis, double coordinate, double shift) const;

    double cellSize_ = 0.0;
    std::array<std::int32_t, 3> n_{};
    kavoro::DVect origin_;
    double margin_ = 0.0;
    // Cell (i, j, k) at i + nx (j + ny k); a cell is small (a few dozen springs), so a vector
    // with a linear duplicate check beats any set.
    std::vector<std::vector<SpringML*>> cells_;
    // See release and refill.
    bool released_ = false;
    bool refilled_ = false;
};

} // namespace voduzavavedur
