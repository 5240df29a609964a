#pragma once
// A growable array with room for N elements inside the object.  Beyond that it moves to
// the heap: a growth to hold k elements starts from max(8, capacity), doubles while the
// capacity is below 1,000,000 and then adds 1,000,000 at a time until k fits.  Capacities
// of N or less always use the inline room.

#include "memory.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <utility>

namespace kavoro {

template <typename T, std::size_t N = 32>
class FArray {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    FArray() = default;
    explicit FArray(size_type n, const T& value = T()) { resize(n, value); }
    FArray(std::initializer_list<T> init) {
        reserve(init.size());
        for (const T& v : init) push_back(v);
    }
    FArray(const FArray& o) {
        reserve(o.size_);
        for (const T& v : o) push_back(v);
    }
    FArray(FArray&& o) noexcept(std::is_nothrow_move_constructible_v<T>) { takeFrom(o); }
    FArray& operator=(const FArray& o) {
        if (this != &o) {
            clear();
            reserve(o.size_);
            for (const T& v : o) push_back(v);
        }
        return *this;
    }
    FArray& operator=(FArray&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &o) {
            clear();
            releaseHeap();
            takeFrom(o);
        }
        return *this;
    }
    ~FArray() {
        clear();
        releaseHeap();
    }

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_type capacity() const { return capacity_; }
    static constexpr size_type inlineCapacity() { return N; }
    bool onHeap() const { return data_ != inlineData(); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_type i) { assert(i < size_); return data_[i]; }
    const T& operator[](size_type i) const { assert(i < size_); return data_[i]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }

    void push_back(const T& v) {
        if (size_ == capacity_) {
            T copy(v); // v may live inside this array
            grow(size_ + 1);
            new (data_ + size_) T(std::move(copy));
        } else {
            new (data_ + size_) T(v);
        }
        ++size_;
    }
    void push_back(T&& v) {
        if (size_ == capacity_) {
            T moved(std::move(v));
            grow(size_ + 1);
            new (data_ + size_) T(std::move(moved));
        } else {
            new (data_ + size_) T(std::move(v));
        }
        ++size_;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) grow(size_ + 1);
        T* p = new (data_ + size_) T(std::forward<Args>(args)...);
        ++size_;
        return *p;
    }
    void pop_back() {
        assert(size_ > 0);
        data_[--size_].~T();
    }

    // Makes room for at least n elements by the growth rule.
    void reserve(size_type n) {
        if (n > capacity_) grow(n);
    }
    // Grows or shrinks to n elements; new elements are copies of value.  Shrinking keeps the storage.
    void resize(size_type n, const T& value = T()) {
        if (n < size_) {
            for (size_type i = n; i < size_; ++i) data_[i].~T();
            size_ = n;
            return;
        }
        reserve(n);
        for (; size_ < n; ++size_) new (data_ + size_) T(value);
    }
    // Destroys the elements and keeps the storage.
    void clear() {
        for (size_type i = 0; i < size_; ++i) data_[i].~T();
        size_ = 0;
    }
    // Destroys the elements and returns to the inline room, releasing heap storage.
    void clearAndRelease() {
        clear();
        releaseHeap();
    }

    // The capacity that the growth rule gives for holding k elements from a capacity c.
    static size_type grownCapacity(size_type c, size_type k) {
        if (k <= N) return N;
        size_type cap = std::max<size_type>(8, c);
        while (cap < k) cap = cap < 1000000 ? cap * 2 : cap + 1000000;
        return cap;
    }

private:
    T* inlineData() { return reinterpret_cast<T*>(inline_); }
    const T* inlineData() const { return reinterpret_cast<const T*>(inline_); }

    void grow(size_type k) {
        const size_type cap = grownCapacity(capacity_, k);
        if (cap <= capacity_) return;
        T* fresh = static_cast<T*>(memory::imallocAligned(cap * sizeof(T), alignof(T)));
        for (size_type i = 0; i < size_; ++i) {
            new (fresh + i) T(std::move_if_noexcept(data_[i]));
            data_[i].~T();
        }
        releaseHeap();
        data_ = fresh;
        capacity_ = cap;
    }
    void releaseHeap() {
        if (onHeap()) memory::ifree(data_);
        data_ = inlineData();
        capacity_ = N;
    }
    void takeFrom(FArray& o) {
        if (o.onHeap()) {
            data_ = o.data_;
            capacity_ = o.capacity_;
            size_ = o.size_;
            o.data_ = o.inlineData();
            o.capacity_ = N;
            o.size_ = 0;
            return;
        }
        for (size_type i = 0; i < o.size_; ++i) {
            new (data_ + i) T(std::move(o.data_[i]));
            o.data_[i].~T();
        }
        size_ = o.size_;
        o.size_ = 0;
    }

    alignas(T) unsigned char inline_[N * sizeof(T)];
    T* data_ = inlineData();
    size_type size_ = 0;
    size_type capacity_ = N;
};

} // namespace kavoro
