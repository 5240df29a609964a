#pragma once
// Axis-aligned rectangle stored as x lower, x upper, y lower, y upper.

#include "vect.h"

#include <algorithm>
#include <limits>

namespace kavoro {

template <typename T>
class Rectangle {
public:
    // An empty rectangle: each lower bound at the largest value, each upper bound at its
    // negative, so that the first point included becomes the whole rectangle.
    constexpr Rectangle()
        : b_{std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(), std::numeric_limits<T>::max(),
             -std::numeric_limits<T>::max()} {}
    constexpr Rectangle(T x1, T x2, T y1, T y2) : b_{x1, x2, y1, y2} {}

    constexpr const T& x1() const { return b_[0]; }
    constexpr const T& x2() const { return b_[1]; }
    constexpr const T& y1() const { return b_[2]; }
    constexpr const T& y2() const { return b_[3]; }

    constexpr void expandToInclude(const Vector2<T>& p) {
        b_[0] = std::min(b_[0], p.x());
        b_[1] = std::max(b_[1], p.x());
        b_[2] = std::min(b_[2], p.y());
        b_[3] = std::max(b_[3], p.y());
    }
    constexpr bool operator==(const Rectangle& o) const {
        return b_[0] == o.b_[0] && b_[1] == o.b_[1] && b_[2] == o.b_[2] && b_[3] == o.b_[3];
    }
    constexpr bool operator!=(const Rectangle& o) const { return !(*this == o); }

private:
    T b_[4];
};

} // namespace kavoro
