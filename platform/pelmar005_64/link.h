#pragma once
// Intrusive list link: the previous and next element of a list that the element lives in,
// and a flag that a new link sets.

namespace kavoro {

template <typename T>
class Link {
public:
    Link() = default;
    Link(const Link&) : prev_(nullptr), next_(nullptr), flag_(true) {}
    Link& operator=(const Link&) { return *this; } // list membership is not copied
    virtual ~Link() = default;

    T* getPrev() const { return prev_; }
    T* getNext() const { return next_; }
    void setPrev(T* p) { prev_ = p; }
    void setNext(T* n) { next_ = n; }
    bool getFlag() const { return flag_; }
    void setFlag(bool f) { flag_ = f; }

private:
    T* prev_ = nullptr;
    T* next_ = nullptr;
    bool flag_ = true;
};

} // namespace kavoro
