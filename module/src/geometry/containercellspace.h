#pragma once
// An identified container that also keeps a cell space of its elements, so that its owner can
// find elements near a point or a box quickly.
//
// The index is kept up to date lazily: adding or moving an element only queues it; removing one
// takes it out of the cells at once; updateCells, which the owner runs before every spatial
// query, works the queue off.  When more than a third of the elements are queued, or an element
// leaves the region the grid covers, the container gives up the incremental way: it empties the
// cells and its next updateCells lays a new grid over all elements and files each afresh.
//
// Beyond what the container C needs, an element type T provides a CellData<T> part (the box it
// was last filed under), dirtyIndex() and dirtyIndex(int) (0: not queued; k > 0: queued by a
// move as entry k; -k: queued on entry as entry k) and getExtent(), its present box.

#include "container/flexcontainer.h"
#include "geometry/cellspace.h"

#include "ostrel005_64/farray.h"

#include <algorithm>

namespace kavoro3d {

// Told by the owner of an element whenever the element's position or shape changed.
class MoveNotice {
public:
    virtual void moved(kavoro::IThing* element) = 0;

protected:
    ~MoveNotice() = default;
};

template <typename T, typename C>
class ContainerCellSpaceSimple : public C, public MoveNotice {
public:
    ContainerCellSpaceSimple() : cells_(Cube<double>(-1, 1, -1, 1, -1, 1), 10000) {}
    ~ContainerCellSpaceSimple() override {
        cells_.clearCells();
        queue_.clearAndRelease();
    }

    // Queues element for refiling; anything that is not an element of type T is ignored.
    void moved(kavoro::IThing* thing) override {
        T* element = thing ? static_cast<T*>(thing->convertToType(T::type_)) : nullptr;
        if (element) enqueue(element, true);
    }

    // Destroys every element and leaves the cells to be laid out afresh.
    void clear() override {
        cells_.clearCells();
        queue_.clear();
        rebuild_ = true;
        C::clear();
    }

    // The box the grid covers (not the elements' box); updateCells is not run.
    Cube<double> getExtent() const { return cells_.getExtent(); }

    // Brings the cells up to date: afterwards every element is filed under its present extent.
    void updateCells() {
        if (!rebuild_ && queue_.empty()) return;
        if (!rebuild_) refileQueued();
        if (rebuild_) rebuildAll();
    }

    // The index, for walks over a box after updateCells.
    const CellSpace<T>& cellSpace() const { return cells_; }
    bool rebuildPending() const { return rebuild_; }
    quint64 queued() const { return queue_.size(); }

protected:
    void added(T* element) override {
        C::added(element);
        if (rebuild_) return;
        if (!element) {
            enterRebuildMode();
            return;
        }
        enqueue(element, false);
    }

    void removed(T* element) override {
        C::removed(element);
        if (rebuild_) return;
        if (!element) {
            enterRebuildMode();
            return;
        }
        const int index = element->dirtyIndex();
        if (index == 0) {
            cells_.remove(element, true);
            return;
        }
        queue_[static_cast<std::size_t>(std::abs(index)) - 1] = nullptr;
        // An element queued by a move is still filed under its old box.
        if (index > 0) cells_.remove(element, true);
        element->dirtyIndex(0);
    }

private:
    void enqueue(T* element, bool byMove) {
        if (rebuild_ || element->dirtyIndex() != 0) return;
        if (queue_.size() > this->getSize() / 3) {
            enterRebuildMode();
            return;
        }
        queue_.push_back(element);
        const int n = static_cast<int>(queue_.size());
        element->dirtyIndex(byMove ? n : -n);
    }

    void enterRebuildMode() {
        rebuild_ = true;
        for (T* e : queue_)
            if (e) e->dirtyIndex(0);
        queue_.clear();
        cells_.clearCells();
    }

    static bool inside(const Cube<double>& box, const Cube<double>& region) {
        for (int a = 0; a < 3; ++a)
            if (!(box[2 * a] >= region[2 * a] && box[2 * a + 1] <= region[2 * a + 1])) return false;
        return true;
    }

    void refileQueued() {
        const Cube<double> region = cells_.getExtent();
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            T* e = queue_[i];
            if (!e) continue;
            cells_.remove(e, true);
            const Cube<double> box = e->getExtent();
            if (inside(box, region)) {
                cells_.insert(e, box, true);
                e->dirtyIndex(0);
                continue;
            }
            // The element cannot be placed in the present grid: lay a new one over everything.
            rebuild_ = true;
            cells_.clearCells();
            for (std::size_t j = i; j < queue_.size(); ++j)
                if (queue_[j]) queue_[j]->dirtyIndex(0);
            break;
        }
        queue_.clear();
    }

    void rebuildAll() {
        Cube<double> box;
        for (T& e : *this) box.expandToInclude(e.getExtent());
        if (box.isEmpty()) box = Cube<double>(0, 1, 0, 1, 0, 1);
        const kavoro::DVect size = box.size();
        const double margin = 0.05 * std::max({size.x(), size.y(), size.z()});
        for (int a = 0; a < 3; ++a) {
            box[2 * a] -= margin;
            box[2 * a + 1] += margin;
        }
        cells_.clearCells();
        const int target = static_cast<int>(std::max<quint64>(1000, this->getSize() / 5));
        cells_.setGrid(box, target);
        for (T& e : *this) {
            cells_.insert(&e, e.getExtent(), true);
            e.dirtyIndex(0);
        }
        rebuild_ = false;
    }

    CellSpace<T> cells_;
    kavoro::FArray<T*, 32> queue_; // entries of elements that left while queued are null
    bool rebuild_ = true;
};

} // namespace kavoro3d
