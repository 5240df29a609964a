#pragma once
// Intrusive list link: the previous and next element of a list that the element lives in,
// and a flag that a new link sets.
//
// The link is a part of its element, never deleted on its own: its destructor is protected
// and not virtual.  Its three values live in a table of the element type, keyed by the link's
// address, rather than in the element: elements that exist by the million (nodes, springs,
// fluid joints) are seldom if ever chained, and a link that holds nothing of its own adds no
// byte to them.  An element whose link was never set answers null neighbours and a set flag
// without touching the table.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace kavoro {

// The neighbours and flag of the links of one element type that left their defaults.
class LinkTable {
public:
    struct Entry {
        void* prev = nullptr;
        void* next = nullptr;
        bool flag = true;
    };

    // The values of the link at key (the defaults when it has none).  Safe from any thread.
    Entry find(const void* key) const {
        if (count_.load(std::memory_order_acquire) == 0) return Entry();
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = entries_.find(key);
        return it != entries_.end() ? it->second : Entry();
    }
    // Changes the values of the link at key through change(Entry&).  Safe from any thread.
    template <class Change>
    void update(const void* key, Change change) {
        std::lock_guard<std::mutex> guard(lock_);
        change(entries_[key]);
        count_.store(entries_.size(), std::memory_order_release);
    }
    // Forgets the link at key, which is going away.
    void erase(const void* key) {
        if (count_.load(std::memory_order_acquire) == 0) return;
        std::lock_guard<std::mutex> guard(lock_);
        entries_.erase(key);
        count_.store(entries_.size(), std::memory_order_release);
    }

private:
    mutable std::mutex lock_;
    std::unordered_map<const void*, Entry> entries_;
    std::atomic<std::size_t> count_{0};
};

template <typename T>
class Link {
public:
    Link() = default;
    Link(const Link&) {} // a copy is not a member of the original's list
    Link& operator=(const Link&) { return *this; } // list membership is not copied

    T* getPrev() const { return static_cast<T*>(table().find(this).prev); }
    T* getNext() const { return static_cast<T*>(table().find(this).next); }
    void setPrev(T* p) {
        table().update(this, [p](LinkTable::Entry& e) { e.prev = p; });
    }
    void setNext(T* n) {
        table().update(this, [n](LinkTable::Entry& e) { e.next = n; });
    }
    bool getFlag() const { return table().find(this).flag; }
    void setFlag(bool f) {
        table().update(this, [f](LinkTable::Entry& e) { e.flag = f; });
    }

protected:
    ~Link() { table().erase(this); }

private:
    // One table per element type, made on first use and never destroyed, so that elements
    // released late in the process's exit still find it.
    static LinkTable& table() {
        static LinkTable* const links = new LinkTable;
        return *links;
    }
};

} // namespace kavoro
