#pragma once
// A std::vector kept in a separate heap block that its holder owns.  Records that keep a list
// behind a pointer (the resolution domains of a lattice reset) use it so that copying the
// record copies the list, and no holder is ever without a list: the pointer is never null.

#include <memory>
#include <utility>
#include <vector>

namespace voduzavavedur {

template <typename T>
class HeapVector {
public:
    // An empty list of its own.
    HeapVector() : list_(std::make_unique<std::vector<T>>()) {}
    // A list of its own holding copies of the other's elements.
    HeapVector(const HeapVector& other) : list_(std::make_unique<std::vector<T>>(*other.list_)) {}
    // Takes the other's list; the other is left with a new empty list, so it stays usable.
    HeapVector(HeapVector&& other) : list_(std::exchange(other.list_, std::make_unique<std::vector<T>>())) {}
    // Replaces the contents of this list by copies of the other's elements.
    HeapVector& operator=(const HeapVector& other) {
        if (this != &other) *list_ = *other.list_;
        return *this;
    }
    // Moves the other's elements into this list, which keeps its block; the other's list is
    // left empty.
    HeapVector& operator=(HeapVector&& other) noexcept {
        if (this != &other) {
            *list_ = std::move(*other.list_);
            other.list_->clear();
        }
        return *this;
    }
    ~HeapVector() = default;

    // The list; never null.
    std::vector<T>* get() { return list_.get(); }
    const std::vector<T>* get() const { return list_.get(); }
    std::vector<T>* operator->() { return list_.get(); }
    const std::vector<T>* operator->() const { return list_.get(); }
    std::vector<T>& operator*() { return *list_; }
    const std::vector<T>& operator*() const { return *list_; }

private:
    std::unique_ptr<std::vector<T>> list_;  // owned; never null
};

} // namespace voduzavavedur
