#pragma once
// Element storage of the lattice containers: an ordered, contiguous array of elements (usually
// element pointers) plus the MPI domain of the process.  The parallel loop machinery
// (MultiContainer) derives from it and overrides the two change hooks.
//
// LatticeList keeps its elements in a QList (springs, fluid joints, pipes), LatticeVector in a
// std::vector (nodes, zones, sub-lattice springs).  Both are contiguous, so a loop body can
// walk a chunk through a plain pointer.

#include <QList>

#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace voduzavavedur {

class IMPIDomain;

// The shared part of LatticeList and LatticeVector; Array is QList<E> or std::vector<E>.
template <class E, class Array>
class LatticeStorage {
public:
    using Element = E;
    using Position = qsizetype;

    LatticeStorage() = default;
    LatticeStorage(const LatticeStorage&) = default;
    LatticeStorage(LatticeStorage&&) noexcept = default;
    LatticeStorage& operator=(const LatticeStorage&) = default;
    LatticeStorage& operator=(LatticeStorage&&) noexcept = default;
    // Releases the array only: for pointer elements the pointees are not owned.
    virtual ~LatticeStorage() = default;

    // Told by the owner after it inserted, removed or reordered elements.  The storage keeps no
    // derived state, so both do nothing here; the parallel container drops its chunk table.
    virtual void firstChangeHook() {}
    // Same promise as firstChangeHook (the two exist so that owners can tell kinds of change
    // apart; every container so far treats them alike).
    virtual void secondChangeHook() {}
    // Records the MPI domain of the process (null: no decomposition is active).  Not owned.
    virtual void setDomain(IMPIDomain* domain) { domain_ = domain; }
    // The MPI domain set by setDomain, or null.
    IMPIDomain* domain() const { return domain_; }

    // Number of elements.
    Position size() const { return static_cast<Position>(elements_.size()); }
    // True when there are no elements.
    bool isEmpty() const { return elements_.empty(); }
    // Deletes the pointees of every element, the last first, calling report(i) before element
    // i (the elements stay: the owner clears them).  The pools hand out the slots freed last
    // first, so objects freed in reverse are handed out again in the order they were made: a
    // model built after this one (a rebuild, the next run of a study) lies in memory as it
    // does, its neighbours in the array neighbours in memory, instead of backwards.
    template <class Report>
    void deleteLastFirst(Report&& report) const {
        for (Position i = size(); i-- > 0;) {
            report(i);
            delete elements_[static_cast<std::size_t>(i)];
        }
    }
    void deleteLastFirst() const {
        deleteLastFirst([](Position) {});
    }
    // The element at position i, unchecked beyond an assertion (hot loops index through it).
    const E& operator[](Position i) const {
        assert(i >= 0 && i < size());
        return elements_[static_cast<std::size_t>(i)];
    }
    // The first element of the contiguous array (valid for size() elements).  The const form
    // never copies a shared QList, so loops over pointers should use it.
    const E* constData() const { return elements_.data(); }
    // Writable first element, for containers of values that loop bodies fill in place.
    E* data() { return elements_.data(); }
    // Iteration in position order.
    auto begin() const { return elements_.cbegin(); }
    auto end() const { return elements_.cend(); }

    // Appends one element; the owner tells the change hooks when it is done changing.
    void append(const E& e) { elements_.push_back(e); }
    // Reserves room for n elements.
    void reserve(Position n) { elements_.reserve(static_cast<typename Array::size_type>(n)); }
    // Removes every element (not the pointees).
    void clear() { elements_.clear(); }
    // The underlying array, for bulk edits by the owner (who then calls a change hook).
    Array& elements() { return elements_; }
    const Array& elements() const { return elements_; }

protected:
    Array elements_;
    IMPIDomain* domain_ = nullptr; // borrowed; the facade owns the domain
};

// Elements in a QList, in insertion order.
template <class E>
class LatticeList : public LatticeStorage<E, QList<E>> {
public:
    using LatticeStorage<E, QList<E>>::LatticeStorage;
};

// Elements in a std::vector, in index order.
template <class E>
class LatticeVector : public LatticeStorage<E, std::vector<E>> {
public:
    using LatticeStorage<E, std::vector<E>>::LatticeStorage;
};

} // namespace voduzavavedur
