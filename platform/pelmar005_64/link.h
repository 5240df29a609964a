#pragma once
// The list part of an element of an identified container: the element's next and previous
// neighbour in its container's circular list, and a flag that tells a real element (true)
// from the container's own end marker (false).
//
// The container writes the neighbours directly when it links and unlinks the element; the
// element never changes them.  Destroying a link does not unlink it: the container takes an
// element out of its list before it destroys it.

namespace kavoro {

template <typename T>
class Link {
public:
    Link() = default;
    // A copy is not a member of the original's list.
    Link(const Link&) : next_(nullptr), prev_(nullptr), ok_(true) {}
    // An element keeps its own place in its list when another is assigned to it.
    Link& operator=(const Link&) { return *this; }
    virtual ~Link() = default;

    // The neighbours as stored: possibly the container's end marker, possibly null.
    T* linkNext() { return next_; }
    const T* linkNext() const { return next_; }
    T* linkPrev() { return prev_; }
    const T* linkPrev() const { return prev_; }
    // The neighbours when they are real elements; null at either end of the list and for an
    // element in no list.
    T* getLinkNext() { return next_ && linked(next_)->ok_ ? next_ : nullptr; }
    const T* getLinkNext() const { return next_ && linked(next_)->ok_ ? next_ : nullptr; }
    T* getLinkPrev() { return prev_ && linked(prev_)->ok_ ? prev_ : nullptr; }
    const T* getLinkPrev() const { return prev_ && linked(prev_)->ok_ ? prev_ : nullptr; }
    bool ok() const { return ok_; }

    // Written only by the container that holds the element (and its end marker).
    void setLinkNext(T* next) { next_ = next; }
    void setLinkPrev(T* prev) { prev_ = prev; }
    void setOk(bool ok) { ok_ = ok; }

private:
    static const Link* linked(const T* element) { return static_cast<const Link*>(element); }

    T* next_ = nullptr;
    T* prev_ = nullptr;
    bool ok_ = true;
};

} // namespace kavoro
