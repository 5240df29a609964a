#pragma once
// The spatial index of the geometry: objects of one type are filed into a regular grid of
// cubic cells by the axis-aligned box each occupies, in every cell the box overlaps.  A cell
// that becomes crowded is replaced by a finer space of its own (a child space covering that
// cell exactly), so the index follows clustered geometry; child spaces nest up to nine levels
// below the top-level space.  The owner decides when objects are filed, moved and removed and
// when the grid is laid out again; the space never owns the objects.

#include "geometry/icellspace.h"

#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/tolerance.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace kavoro3d {

using kavoro::Cube;
using kavoro::DVect;

// The pool of the cells and links of every cell space.
extern kavoro::BlockMemory cellBlockMemory;

namespace cellspacedetail {
// A notice id of the library's notice manager (0 while there is none), and its tagging.
quint32 claimNotice();
// Gives a claimed id back (nothing for 0 or once the manager is gone).
void unclaimNotice(quint32 id);
void tagNotice(quint32 id);
} // namespace cellspacedetail

// The part of a filed object that remembers the box it was last filed under, so that it is
// always taken out of exactly the cells it was filed in.
template <typename T>
class CellData {
public:
    const Cube<double>& cellBox() const { return cellBox_; }
    void setCellBox(const Cube<double>& box) { cellBox_ = box; }

private:
    Cube<double> cellBox_;
};

template <typename T>
class CellSpace : public QObject, public ICellSpace {
public:
    // Widening of a flat axis on either side of its centre: 100 * 2^-23.
    static constexpr double flatWidening_ = 1.1920928955078125e-05;
    static constexpr unsigned maxCells_ = 30000;
    static constexpr int defaultTarget_ = 10000;
    // Spaces with this many ancestors split no cell.
    static constexpr int maxDepth_ = 9;

    struct Link {
        T* object;
        Link* next;
        Link* prev;
    };
    struct Cell {
        Link* links = nullptr;         // newest first
        int centreCount = 0;           // objects of the list whose box centre this cell counts
        double centreVolume = 0.0;     // sum of their box volumes
        CellSpace* childSpace = nullptr; // owned
        bool checkPending = false;     // crowding check due at the next insertion
        double checkVolume = -1.0;
        int checkCount = 0;
    };

private:
    struct Range {
        int i0, i1, j0, j1, k0, k1;
    };

public:
    // An empty top-level space laid out over extent with about target cells.
    CellSpace(const Cube<double>& extent, int target) : QObject(nullptr) {
        gridNotice_ = cellspacedetail::claimNotice();
        otherNotice_ = cellspacedetail::claimNotice();
        setGrid(extent, target);
    }
    // Gives its notice ids back: spaces come and go with every rebuild of a grid.
    ~CellSpace() override {
        clearCells();
        cellspacedetail::unclaimNotice(gridNotice_);
        cellspacedetail::unclaimNotice(otherNotice_);
    }
    CellSpace(const CellSpace&) = delete;
    CellSpace& operator=(const CellSpace&) = delete;

    // ICellSpace
    QObject* getQObject() override { return this; }
    ICellSpace* getChildSpace(int index) const override {
        const Cell* c = cellAt(index);
        return c ? c->childSpace : nullptr;
    }
    bool isCellOccupied(int index) const override {
        const Cell* c = cellAt(index);
        return c && c->links;
    }
    kavoro::IVect getCellCounts() const override { return {nx_, ny_, nz_}; }
    double getCellSize() const override { return cellSize_; }
    Cube<double> getExtent() const override {
        return {originX_, originX_ + nx_ * cellSize_, originY_, originY_ + ny_ * cellSize_, originZ_,
                originZ_ + nz_ * cellSize_};
    }
    quint32 getGridNotice() const override { return gridNotice_; }
    quint32 getOtherNotice() const override { return otherNotice_; }

    int cellCount() const { return static_cast<int>(cells_.size()); }
    const CellSpace* parentSpace() const { return parent_; }

    // Chooses cell size, counts and origin for about target cubic cells over extent and answers
    // their number; cells_ stays as it is.
    unsigned computeGrid(const Cube<double>& extent, int target) {
        double lo[3], w[3];
        widen(extent, lo, w);
        originX_ = lo[0];
        originY_ = lo[1];
        originZ_ = lo[2];
        const double n = target <= 0 ? defaultTarget_ : target;
        double m = 0.0;
        for (int a = 0; a < 6; ++a) m = std::max(m, std::fabs(a % 2 ? lo[a / 2] + w[a / 2] : lo[a / 2]));
        double size = 0.0;
        if (kavoro::checktol(w[0], w[1], m, 100.0) && kavoro::checktol(w[0], w[2], m, 100.0)) {
            const int k = static_cast<int>(std::ceil(std::cbrt(n)));
            cellSize_ = w[0] / k;
            nx_ = ny_ = nz_ = k;
            return static_cast<unsigned>(k) * k * k;
        }
        // Widths in ascending order; the smallest may be raised to the middle one when even
        // cells of the smallest width would be too many.
        double s[3] = {w[0], w[1], w[2]};
        std::sort(s, s + 3);
        for (int d = 3; d >= 2; --d) {
            const double mw = s[0];
            const double p = std::ceil(w[0] / mw) * std::ceil(w[1] / mw) * std::ceil(w[2] / mw);
            const double levels = std::floor(std::log(n / p) / std::log(2.0) / d);
            if (levels >= 0.0) {
                const double candidate = mw / std::pow(2.0, levels);
                if (candidate != 0.0) size = candidate;
                break;
            }
            s[0] = s[1];
        }
        if (size == 0.0) size = s[2] / n;
        cellSize_ = size;
        nx_ = countAlong(w[0]);
        ny_ = countAlong(w[1]);
        nz_ = countAlong(w[2]);
        return static_cast<unsigned>(nx_) * static_cast<unsigned>(ny_) * static_cast<unsigned>(nz_);
    }

    // Lays out the grid over extent (at most 30000 cells, at least 5) with every cell null and
    // tags the grid notice.  For a new space or one emptied by clearCells.
    void setGrid(const Cube<double>& extent, int target) {
        double t = target <= 0 ? defaultTarget_ : target;
        unsigned cells = 0;
        for (;;) {
            cells = computeGrid(extent, static_cast<int>(t <= maxCells_ ? t : std::floor(t / 2.0)));
            if (cells <= maxCells_) break;
            t = cells;
        }
        if (cells <= 4) {
            nx_ *= 2;
            ny_ *= 2;
            nz_ *= 2;
            cellSize_ /= 2.0;
            cells *= 8;
        }
        cells_.assign(cells, nullptr);
        cellspacedetail::tagNotice(gridNotice_);
    }

    // Files object under box; with refresh the cell counting its centre takes its figures as
    // the crowding check's and every cell receiving a link is checked for crowding.
    void insert(T* object, const Cube<double>& box, bool refresh) {
        object->setCellBox(box);
        insertStored(object, refresh);
    }

    // Takes object out of every cell it was filed in; with arm those cells run a crowding
    // check at their next insertion.
    void remove(T* object, bool arm) {
        if (cells_.empty()) return;
        const Cube<double>& box = object->cellBox();
        const DVect c = box.centre();
        const double v = volumeOf(box);
        Range r = rangeOf(box);
        bool counted = false;
        for (int i = r.i0; i <= r.i1; ++i)
            for (int j = r.j0; j <= r.j1; ++j)
                for (int k = r.k0; k <= r.k1; ++k) {
                    Cell* cell = cells_[index(i, j, k)];
                    if (!cell) continue;
                    if (cell->childSpace) {
                        cell->childSpace->remove(object, arm);
                        continue;
                    }
                    const bool countsCentre = !counted && cellContains(i, j, k, c);
                    if (countsCentre) counted = true;
                    Link* link = cell->links;
                    while (link && link->object != object) link = link->next;
                    if (!link) continue;
                    if (arm && !cell->checkPending) {
                        cell->checkPending = true;
                        cell->checkVolume = cell->centreVolume;
                        cell->checkCount = cell->centreCount;
                    }
                    if (countsCentre) {
                        --cell->centreCount;
                        cell->centreVolume -= v;
                    }
                    if (link->prev)
                        link->prev->next = link->next;
                    else
                        cell->links = link->next;
                    if (link->next) link->next->prev = link->prev;
                    freeLink(link);
                }
    }

    // Empties the space: child spaces, cells and links go; the grid figures stay.
    void clearCells() {
        for (Cell* cell : cells_) {
            if (!cell) continue;
            if (cell->childSpace) delete cell->childSpace;
            for (Link* link = cell->links; link;) {
                Link* next = link->next;
                freeLink(link);
                link = next;
            }
            cell->~Cell();
            cellBlockMemory.free(cell, sizeof(Cell));
        }
        cells_.clear();
    }

    // Hands out the objects linked in the cells a box reaches, once per cell, descending into
    // child spaces; an object filed in several of those cells comes out several times.
    class Walk {
    public:
        Walk(const Cube<double>& box, const CellSpace* space) : box_(box) {
            if (!space || box.isEmpty() || space->cells_.empty()) return;
            const Cube<double> e = space->getExtent();
            for (int a = 0; a < 3; ++a)
                if (box[2 * a] > e[2 * a + 1] || box[2 * a + 1] < e[2 * a]) return;
            push(space);
            settle();
        }
        bool atEnd() const { return depth_ < 0; }
        T* get() const { return link_->object; }
        void next() {
            link_ = link_->next;
            settle();
        }

    private:
        struct Frame {
            const CellSpace* space;
            Range r;
            int i, j, k;
        };

        void push(const CellSpace* space) {
            Frame& f = stack_[++depth_];
            f.space = space;
            f.r = space->rangeOf(box_);
            f.i = f.r.i0;
            f.j = f.r.j0;
            f.k = f.r.k0 - 1;
        }
        // Steps to the next cell of the top frame; false when its range is done.
        static bool step(Frame& f) {
            if (++f.k <= f.r.k1) return true;
            f.k = f.r.k0;
            if (++f.j <= f.r.j1) return true;
            f.j = f.r.j0;
            return ++f.i <= f.r.i1;
        }
        void settle() {
            while (!link_ && depth_ >= 0) {
                Frame& f = stack_[depth_];
                if (!step(f)) {
                    --depth_;
                    continue;
                }
                const Cell* cell = f.space->cells_[f.space->index(f.i, f.j, f.k)];
                if (!cell) continue;
                if (cell->childSpace)
                    push(cell->childSpace);
                else
                    link_ = cell->links;
            }
        }

        Cube<double> box_;
        Frame stack_[maxDepth_ + 2];
        int depth_ = -1;
        Link* link_ = nullptr;
    };

    // A child space over a cell's box; it claims its own notices.
    CellSpace(const Cube<double>& box, int target, CellSpace* parent, Cell* parentCell)
        : CellSpace(box, target) {
        parent_ = parent;
        parentCell_ = parentCell;
    }

    static void widen(const Cube<double>& extent, double* lo, double* w) {
        for (int a = 0; a < 3; ++a) {
            double l = extent[2 * a], u = extent[2 * a + 1];
            if (!(u - l > 0.0)) {
                const double c = (l + u) / 2.0;
                l = c - flatWidening_;
                u = c + flatWidening_;
            }
            lo[a] = l;
            w[a] = u - l;
        }
    }
    int countAlong(double width) const { return std::max(1, static_cast<int>(std::ceil(width / cellSize_))); }

    const Cell* cellAt(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < cells_.size() ? cells_[index] : nullptr;
    }
    int index(int i, int j, int k) const { return i + (j + k * ny_) * nx_; }
    static int coordinate(double v, double origin, double size, int count) {
        const double c = std::floor((v - origin) / size);
        if (!(c >= 0.0)) return 0; // below the grid, or not a number
        return c >= count - 1 ? count - 1 : static_cast<int>(c);
    }
    Range rangeOf(const Cube<double>& b) const {
        return {coordinate(b.x1(), originX_, cellSize_, nx_), coordinate(b.x2(), originX_, cellSize_, nx_),
                coordinate(b.y1(), originY_, cellSize_, ny_), coordinate(b.y2(), originY_, cellSize_, ny_),
                coordinate(b.z1(), originZ_, cellSize_, nz_), coordinate(b.z2(), originZ_, cellSize_, nz_)};
    }
    Cube<double> cellBox(int i, int j, int k) const {
        return {originX_ + i * cellSize_, originX_ + (i + 1) * cellSize_, originY_ + j * cellSize_,
                originY_ + (j + 1) * cellSize_, originZ_ + k * cellSize_, originZ_ + (k + 1) * cellSize_};
    }
    bool cellContains(int i, int j, int k, const DVect& p) const { return cellBox(i, j, k).contains(p); }
    static double volumeOf(const Cube<double>& b) { return (b.x2() - b.x1()) * (b.y2() - b.y1()) * (b.z2() - b.z1()); }
    int depth() const {
        int n = 0;
        for (const CellSpace* p = parent_; p; p = p->parent_) ++n;
        return n;
    }

    void freeLink(Link* link) { cellBlockMemory.free(link, sizeof(Link)); }

    void insertStored(T* object, bool refresh) {
        const Cube<double>& box = object->cellBox();
        const DVect c = box.centre();
        const double v = volumeOf(box);
        const Range r = rangeOf(box);
        bool counted = false;
        for (int i = r.i0; i <= r.i1; ++i)
            for (int j = r.j0; j <= r.j1; ++j)
                for (int k = r.k0; k <= r.k1; ++k) {
                    Cell*& slot = cells_[index(i, j, k)];
                    if (!slot) slot = new (cellBlockMemory.alloc(sizeof(Cell))) Cell;
                    Cell* cell = slot;
                    if (cell->childSpace) {
                        cell->childSpace->insertStored(object, refresh);
                        continue;
                    }
                    Link* link = static_cast<Link*>(cellBlockMemory.alloc(sizeof(Link)));
                    link->object = object;
                    link->prev = nullptr;
                    link->next = cell->links;
                    if (cell->links) cell->links->prev = link;
                    cell->links = link;
                    if (!counted && cellContains(i, j, k, c)) {
                        counted = true;
                        ++cell->centreCount;
                        cell->centreVolume += v;
                        if (refresh) {
                            cell->checkVolume = cell->centreVolume;
                            cell->checkCount = cell->centreCount;
                        }
                    }
                    if (refresh || cell->checkPending) {
                        cell->checkPending = false;
                        checkCrowding(cell, cellBox(i, j, k));
                    }
                }
    }

    void checkCrowding(Cell* cell, const Cube<double>& box) {
        if (cell->checkCount <= 10) return;
        const bool mayNest = depth() < maxDepth_;
        if (cell->checkVolume > kavoro::dtol(cellSize_, 100.0)) {
            if (!mayNest) return;
            // The cell's volume over the mean volume of the objects centred in it.
            const double ratio = cellSize_ * cellSize_ * cellSize_ / (cell->checkVolume / cell->checkCount);
            if (ratio >= 10.0) {
                subdivide(box, cell, static_cast<int>(std::floor(ratio / 5.0)));
                cellspacedetail::tagNotice(gridNotice_);
            }
        } else if (cell->checkCount > 50 && mayNest) {
            subdivide(box, cell, 30);
            cellspacedetail::tagNotice(gridNotice_);
        }
    }

public:
    // Replaces a crowded cell by a child space over its box and moves the cell's objects there.
    void subdivide(const Cube<double>& box, Cell* cell, int target) {
        CellSpace* child = new CellSpace(box, target, this, cell);
        cell->childSpace = child;
        Link* link = cell->links;
        cell->links = nullptr;
        cell->centreCount = 0;
        cell->centreVolume = 0.0;
        while (link) {
            Link* next = link->next;
            T* object = link->object;
            freeLink(link);
            child->insertStored(object, false);
            link = next;
        }
    }

private:
    std::vector<Cell*> cells_;
    double cellSize_ = 0.0;
    int nx_ = 0;
    int ny_ = 0;
    double originX_ = 0.0;
    double originY_ = 0.0;
    int nz_ = 0;
    double originZ_ = 0.0;
    CellSpace* parent_ = nullptr;
    Cell* parentCell_ = nullptr;
    quint32 gridNotice_ = 0;
    quint32 otherNotice_ = 0;
};

} // namespace kavoro3d
