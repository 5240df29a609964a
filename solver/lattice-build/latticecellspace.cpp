/*
 * Files springs into a flat array of grid cells by the cell of their midpoint, and answers box and
 * sphere searches from those cells. Building and refilling both run twice over the springs: one
 * pass counts how many fall in a cell so that room can be reserved, the next files them one by
 * one. Filing and searching share one clamped coordinate-to-index conversion, so a midpoint beyond
 * the grid lands in the border cell where a search reaching beyond the grid also looks. Releasing
 * drops the cells but keeps the grid's size and origin, which a later refill needs.
 */
#include "lattice-build/latticecellspace.h"

#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// The facade is asked for a cancel once per this many springs of a cancellable build.
constexpr std::int64_t kCancelInterval = 10000;

// Computed from the nodes' positions at the time of the call, so the result can differ from the
// midpoint the spring was filed by. The end indices are checked before either node is read.
DVect midpoint(const SpringML& spring, const NodeArray& nodes) {
    const std::int64_t e1 = spring.end1();
    const std::int64_t e2 = spring.end2();
    if (e1 < 0 || e1 >= nodes.size() || e2 < 0 || e2 >= nodes.size())
        throw kavoro::Exception(QStringLiteral("Spring %1 refers to node %2 or %3, outside the %4 nodes")
                                    .arg(spring.getId())
                                    .arg(e1)
                                    .arg(e2)
                                    .arg(nodes.size()));
    return (nodes[e1]->position() + nodes[e2]->position()) * 0.5;
}

// The per-spring GUI handling of a build: a cancel check every kCancelInterval springs when
// cancellable, else plain event processing for every spring.
class BuildPoll {
public:
    explicit BuildPoll(bool cancellable) : cancellable_(cancellable) {}
    void operator()() {
        // Counted before the test, so the first cancel check comes at spring 10,000; a build of
        // 25,000 springs makes two checks.
        ++count_;
        if (cancellable_) {
            LatticeInterface* facade = LatticeInterface::me_;
            if (count_ % kCancelInterval == 0 && facade != nullptr && !facade->checkGuiEvents())
                throw kavoro::Exception(QStringLiteral("Cancel by user"));
        } else {
            QCoreApplication::processEvents();
        }
    }

private:
    bool cancellable_;
    std::int64_t count_ = 0;
};

} // namespace

bool SpringIdLess::operator()(const SpringML* a, const SpringML* b) const {
    const auto ia = a->getId();
    const auto ib = b->getId();
    if (ia != ib) return ia < ib;
    // std::less gives a total order even for pointers into unrelated objects, which the built-in <
    // does not promise; two springs with equal ids therefore both stay in a SpringSet.
    return std::less<const SpringML*>()(a, b);
}

void LatticeCellSpace::takeGrid(const Bucket& bucket, double margin) {
    cellSize_ = bucket.cellSize();
    n_ = {bucket.nx(), bucket.ny(), bucket.nz()};
    origin_ = bucket.origin();
    margin_ = margin;
    if (static_cast<std::int32_t>(cells_.size()) != bucket.cellCount()) {
        // Emptied before resizing because resize alone would leave the old springs in the cells
        // that remain.
        cells_.clear();
        cells_.resize(static_cast<std::size_t>(bucket.cellCount()));
    }
}

void LatticeCellSpace::build(const SpringList& springs, const Bucket& bucket, const NodeArray& nodes, double margin,
                             bool cancellable) {
    buildFromArray(springs.constData(), springs.constData() + springs.size(), bucket, nodes, margin, cancellable);
}

void LatticeCellSpace::buildFromArray(SpringML* const* first, SpringML* const* last, const Bucket& bucket,
                                      const NodeArray& nodes, double margin, bool cancellable) {
    released_ = false;
    refilled_ = false;
    takeGrid(bucket, margin);
    // Computes the cell of every spring before any is filed, so while there are cells an invalid
    // end index throws here, ahead of the first filing.
    reserveFor(first, last, nodes);
    BuildPoll poll(cancellable);
    for (SpringML* const* s = first; s != last; ++s) {
        poll();
        file(*s, nodes);
    }
}

void LatticeCellSpace::release() {
    if (cells_.empty() || refilled_) return;
    // The cells' rooms were made one after the other by the build: let go together, they are
    // one free stretch, and the allocator gives its pages back to the system.
    std::vector<std::vector<SpringML*>>().swap(cells_);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // Set only once cells were really dropped, so a refill of a space that never had any does
    // nothing.
    released_ = true;
}

void LatticeCellSpace::refill(const SpringList& springs, const NodeArray& nodes) {
    if (!released_) return;
    released_ = false;
    refilled_ = true;
    // Each count is widened before multiplying, so the product is not formed in 32 bits.
    cells_.resize(static_cast<std::size_t>(n_[0]) * static_cast<std::size_t>(n_[1]) * static_cast<std::size_t>(n_[2]));
    SpringML* const* first = springs.constData();
    SpringML* const* last = first + springs.size();
    reserveFor(first, last, nodes);
    for (SpringML* const* s = first; s != last; ++s)
        if (*s != nullptr) file(*s, nodes);
}

void LatticeCellSpace::reserveFor(SpringML* const* first, SpringML* const* last, const NodeArray& nodes) {
    if (cells_.empty()) return;
    std::vector<std::uint32_t> count(cells_.size(), 0);
    for (SpringML* const* s = first; s != last; ++s)
        if (*s != nullptr) ++count[cellIndexOf(**s, nodes)];
    // Adds to what the cell already holds, since a build on an unchanged grid keeps its springs: 5
    // held and 3 counted reserve 8. A spring already filed is counted again, which makes this an
    // upper bound.
    for (std::size_t c = 0; c < cells_.size(); ++c) cells_[c].reserve(cells_[c].size() + count[c]);
}

std::size_t LatticeCellSpace::cellIndexOf(const SpringML& spring, const NodeArray& nodes) const {
    const CellIndex c = cellOf(midpoint(spring, nodes));
    // With 4 cells along x and 3 along y, cell (1, 2, 1) gets index 1 + 4 * (2 + 3 * 1) = 21.
    return static_cast<std::size_t>(c[0] + n_[0] * (c[1] + n_[1] * c[2]));
}

void LatticeCellSpace::addSpring(SpringML* spring, const NodeArray& nodes) { file(spring, nodes); }

void LatticeCellSpace::file(SpringML* spring, const NodeArray& nodes) {
    if (cells_.empty()) return;
    auto& cell = cells_[cellIndexOf(*spring, nodes)];
    // Looks for a duplicate in this one cell only, which keeps the check short.
    if (std::find(cell.begin(), cell.end(), spring) == cell.end()) cell.push_back(spring);
}

// With origin 10, cell size 2 and 4 cells, coordinate 15 gives floor(2.5) = 2; a shift of 3 gives
// 4, clamped to 3. The negated comparison below also sends a NaN to cell 0.
std::int32_t LatticeCellSpace::along(int axis, double coordinate, double shift) const {
    const double f = std::floor((coordinate - origin_[static_cast<std::size_t>(axis)] + shift) / cellSize_);
    const std::int32_t top = n_[static_cast<std::size_t>(axis)] - 1;
    // Compared as doubles first so that a point far outside cannot overflow the conversion.
    if (!(f > 0.0)) return 0;
    if (f >= double(top)) return top;
    return static_cast<std::int32_t>(f);
}

LatticeCellSpace::CellIndex LatticeCellSpace::cellOf(const DVect& point) const {
    return {along(0, point.x(), 0.0), along(1, point.y(), 0.0), along(2, point.z(), 0.0)};
}

void LatticeCellSpace::cellRangeForBox(const DVect& point, CellIndex& lo, CellIndex& hi) const {
    for (int a = 0; a < 3; ++a) {
        const auto i = static_cast<std::size_t>(a);
        // Merged by min and max, so calls for several points grow one range enclosing all their
        // cubes; the untouched markers give way to the first real index.
        lo[i] = std::min(lo[i], along(a, point[i], -margin_));
        hi[i] = std::max(hi[i], along(a, point[i], margin_));
    }
}

void LatticeCellSpace::forEachCellInRange(const CellIndex& lo, const CellIndex& hi,
                                          std::set<std::int32_t>& cellIndices) const {
    if (cells_.empty()) return;
    // Beyond the markers the range is not checked, so its bounds must already lie in the grid, as
    // cellRangeForBox leaves them.
    for (std::size_t a = 0; a < 3; ++a)
        if (lo[a] == kHiMarker || hi[a] == kLoMarker || lo[a] == kLoMarker || hi[a] == kHiMarker) return;
    for (std::int32_t i = lo[0]; i <= hi[0]; ++i)
        for (std::int32_t j = lo[1]; j <= hi[1]; ++j)
            for (std::int32_t k = lo[2]; k <= hi[2]; ++k) {
                const std::int32_t index = i + n_[0] * (j + n_[1] * k);
                if (!cells_[static_cast<std::size_t>(index)].empty()) cellIndices.insert(index);
            }
}

void LatticeCellSpace::collectInSphere(const NodeArray& nodes, const DVect& centre, double radius,
                                       SpringSet& found) const {
    if (cells_.empty()) return;
    CellIndex lo = kUntouchedLo;
    CellIndex hi = kUntouchedHi;
    // The margin widens the range further; the distance test below decides.
    cellRangeForBox(centre - DVect(radius, radius, radius), lo, hi);
    // The two opposite corners span the sphere's bounding box. Because of the margin, a spring
    // whose midpoint has moved by less than that along each axis since filing is still visited.
    cellRangeForBox(centre + DVect(radius, radius, radius), lo, hi);
    const double r2 = radius * radius;
    for (std::int32_t i = lo[0]; i <= hi[0]; ++i)
        for (std::int32_t j = lo[1]; j <= hi[1]; ++j)
            for (std::int32_t k = lo[2]; k <= hi[2]; ++k)
                for (SpringML* spring : cells_[static_cast<std::size_t>(i + n_[0] * (j + n_[1] * k))])
                    if ((midpoint(*spring, nodes) - centre).mag2() < r2) found.insert(spring);
}

} // namespace voduzavavedur
