#pragma once
// Axis-aligned box stored as x lower, x upper, y lower, y upper, z lower, z upper.

#include "vect.h"

#include <algorithm>
#include <cfloat>
#include <limits>

namespace kavoro {

template <typename T>
class Cube {
public:
    // An empty box: every lower bound at the largest value, every upper bound at its negative,
    // so that the first point included becomes the whole box.
    constexpr Cube()
        : b_{std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(),
             std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(),
             std::numeric_limits<T>::max(), -std::numeric_limits<T>::max()} {}
    constexpr Cube(T x1, T x2, T y1, T y2, T z1, T z2) : b_{x1, x2, y1, y2, z1, z2} {}
    constexpr Cube(const Vector3<T>& lower, const Vector3<T>& upper)
        : b_{lower.x(), upper.x(), lower.y(), upper.y(), lower.z(), upper.z()} {}

    // Component i in storage order (0 = x lower ... 5 = z upper).
    constexpr T& operator[](int i) { return b_[i]; }
    constexpr const T& operator[](int i) const { return b_[i]; }

    constexpr T& x1() { return b_[0]; }
    constexpr T& x2() { return b_[1]; }
    constexpr T& y1() { return b_[2]; }
    constexpr T& y2() { return b_[3]; }
    constexpr T& z1() { return b_[4]; }
    constexpr T& z2() { return b_[5]; }
    constexpr const T& x1() const { return b_[0]; }
    constexpr const T& x2() const { return b_[1]; }
    constexpr const T& y1() const { return b_[2]; }
    constexpr const T& y2() const { return b_[3]; }
    constexpr const T& z1() const { return b_[4]; }
    constexpr const T& z2() const { return b_[5]; }

    constexpr Vector3<T> lower() const { return {b_[0], b_[2], b_[4]}; }
    constexpr Vector3<T> upper() const { return {b_[1], b_[3], b_[5]}; }
    constexpr Vector3<T> size() const { return upper() - lower(); }
    constexpr Vector3<T> centre() const { return (lower() + upper()) / T(2); }
    constexpr void setLower(const Vector3<T>& v) { b_[0] = v.x(); b_[2] = v.y(); b_[4] = v.z(); }
    constexpr void setUpper(const Vector3<T>& v) { b_[1] = v.x(); b_[3] = v.y(); b_[5] = v.z(); }

    // True when some lower bound lies above its upper bound.
    constexpr bool isEmpty() const { return b_[0] > b_[1] || b_[2] > b_[3] || b_[4] > b_[5]; }
    constexpr void reset() { *this = Cube(); }

    // Grows the box to hold the point.
    constexpr void expandToInclude(const Vector3<T>& p) {
        for (int k = 0; k < 3; ++k) {
            b_[2 * k] = std::min(b_[2 * k], p[k]);
            b_[2 * k + 1] = std::max(b_[2 * k + 1], p[k]);
        }
    }
    // Grows the box to hold another box; an empty box adds nothing.
    constexpr void expandToInclude(const Cube& c) {
        if (c.isEmpty()) return;
        expandToInclude(c.lower());
        expandToInclude(c.upper());
    }
    // Closed containment: points on the faces are inside.
    constexpr bool contains(const Vector3<T>& p) const {
        return p.x() >= b_[0] && p.x() <= b_[1] && p.y() >= b_[2] && p.y() <= b_[3] && p.z() >= b_[4] &&
               p.z() <= b_[5];
    }
    constexpr bool intersects(const Cube& c) const {
        return !(c.b_[0] > b_[1] || c.b_[1] < b_[0] || c.b_[2] > b_[3] || c.b_[3] < b_[2] || c.b_[4] > b_[5] ||
                 c.b_[5] < b_[4]);
    }
    constexpr bool operator==(const Cube& o) const {
        for (int i = 0; i < 6; ++i)
            if (b_[i] != o.b_[i]) return false;
        return true;
    }
    constexpr bool operator!=(const Cube& o) const { return !(*this == o); }

private:
    T b_[6];
};

using DCube = Cube<double>;

} // namespace kavoro
