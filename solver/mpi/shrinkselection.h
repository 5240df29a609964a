#pragma once
// Working state shared by the shrinks of the decomposition: the new numbers of the elements a
// shrink keeps, and the hand-over of the kept elements to the container the model holds.

#include <QtGlobal>

#include <cstddef>
#include <utility>
#include <vector>

namespace didodave {

// New numbers in the order elements are first selected: old number -> new number, -1 while
// not selected.  Old numbers are places in the container being shrunk, so a table does what
// an ordered map would, without a search per look-up.
class ShrinkSelection {
public:
    // Room for the old numbers 0 .. count-1.
    explicit ShrinkSelection(qsizetype count) : newNumber_(static_cast<std::size_t>(count), -1) {}

    // Selects the element with old number old (in range: the caller checked it); true only the
    // first time, when it receives the next new number.
    bool add(qint64 old) {
        qint64& slot = newNumber_[static_cast<std::size_t>(old)];
        if (slot >= 0) return false;
        slot = counter_++;
        return true;
    }
    // The new number of old, -1 while not selected.
    qint64 newNumber(qint64 old) const { return newNumber_[static_cast<std::size_t>(old)]; }
    bool selected(qint64 old) const { return newNumber(old) >= 0; }
    // The number the next selected element receives, which is how many were selected.
    qint64 counter() const { return counter_; }
    // Every old number's new number, for moving the id maps.
    const std::vector<qint64>& table() const { return newNumber_; }

private:
    std::vector<qint64> newNumber_;
    qint64 counter_ = 0;
};

// Replaces the elements of target by those of fresh.  target keeps its identity (pointers to it
// stay valid) and its loop configuration (chunk size, what bodies receive as index); it takes
// the domain and fresh's per-thread range state.
template <class Container, class Domain>
void replaceContents(Container& target, Container& fresh, Domain* domain) {
    fresh.setDomain(domain);
    fresh.setChunkSize(target.chunkSize());
    fresh.setPassChunkIndex(target.passChunkIndex());
    target = std::move(fresh);
}

} // namespace didodave
