/*
 * Provides two- and three-component value types with component-wise arithmetic, exact comparison,
 * dot products and lengths. The components sit in a plain array, reached by name or by index, and
 * mag2, mag and unit build on one another from dot. Arithmetic stays in the component type T, so
 * integer vectors follow integer rules for division and overflow.
 */
#pragma once
// Small fixed-size vectors of two and three components.

#include <cmath>
#include <cstddef>

namespace kavoro {

template <typename T>
class Vector2 {
public:
    constexpr Vector2() : v_{T(0), T(0)} {}
    constexpr Vector2(T x, T y) : v_{x, y} {}
    // Explicit, so a lone scalar is not silently taken for a vector with equal components.
    constexpr explicit Vector2(T all) : v_{all, all} {}

    constexpr T& x() { return v_[0]; }
    constexpr T& y() { return v_[1]; }
    constexpr const T& x() const { return v_[0]; }
    constexpr const T& y() const { return v_[1]; }
    // The index is not checked: i must be 0 or 1.
    constexpr T& operator[](std::size_t i) { return v_[i]; }
    constexpr const T& operator[](std::size_t i) const { return v_[i]; }

    constexpr Vector2 operator+(const Vector2& o) const { return {v_[0] + o.v_[0], v_[1] + o.v_[1]}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {v_[0] - o.v_[0], v_[1] - o.v_[1]}; }
    constexpr Vector2 operator-() const { return {-v_[0], -v_[1]}; }
    constexpr Vector2 operator*(T s) const { return {v_[0] * s, v_[1] * s}; }
    // For int components the quotient is cut toward zero, so (7,-7) / 2 gives (3,-3), and s must
    // not be 0.
    constexpr Vector2 operator/(T s) const { return {v_[0] / s, v_[1] / s}; }
    constexpr Vector2& operator+=(const Vector2& o) { v_[0] += o.v_[0]; v_[1] += o.v_[1]; return *this; }
    constexpr Vector2& operator-=(const Vector2& o) { v_[0] -= o.v_[0]; v_[1] -= o.v_[1]; return *this; }
    // s is a copy, so v *= v.x() scales both components by the old x.
    constexpr Vector2& operator*=(T s) { v_[0] *= s; v_[1] *= s; return *this; }
    // Exact, with no tolerance: doubles that differ in the last bit are unequal, and a NaN
    // component makes a vector unequal to itself.
    constexpr bool operator==(const Vector2& o) const { return v_[0] == o.v_[0] && v_[1] == o.v_[1]; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    constexpr T dot(const Vector2& o) const { return v_[0] * o.v_[0] + v_[1] * o.v_[1]; }
    // Computed in T: with int, a single component above 46340 already overflows the square.
    constexpr T mag2() const { return dot(*this); }
    T mag() const { return std::sqrt(mag2()); }

private:
    T v_[2];
};

template <typename T>
class Vector3 {
public:
    constexpr Vector3() : v_{T(0), T(0), T(0)} {}
    constexpr Vector3(T x, T y, T z) : v_{x, y, z} {}
    constexpr explicit Vector3(T all) : v_{all, all, all} {}

    constexpr T& x() { return v_[0]; }
    constexpr T& y() { return v_[1]; }
    constexpr T& z() { return v_[2]; }
    constexpr const T& x() const { return v_[0]; }
    constexpr const T& y() const { return v_[1]; }
    constexpr const T& z() const { return v_[2]; }
    // The index is not checked: i must be 0, 1 or 2.
    constexpr T& operator[](std::size_t i) { return v_[i]; }
    constexpr const T& operator[](std::size_t i) const { return v_[i]; }
    constexpr void fill(T x, T y, T z) { v_[0] = x; v_[1] = y; v_[2] = z; }

    constexpr Vector3 operator+(const Vector3& o) const { return {v_[0] + o.v_[0], v_[1] + o.v_[1], v_[2] + o.v_[2]}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {v_[0] - o.v_[0], v_[1] - o.v_[1], v_[2] - o.v_[2]}; }
    constexpr Vector3 operator-() const { return {-v_[0], -v_[1], -v_[2]}; }
    constexpr Vector3 operator*(T s) const { return {v_[0] * s, v_[1] * s, v_[2] * s}; }
    constexpr Vector3 operator/(T s) const { return {v_[0] / s, v_[1] / s, v_[2] / s}; }
    constexpr Vector3& operator+=(const Vector3& o) { v_[0] += o.v_[0]; v_[1] += o.v_[1]; v_[2] += o.v_[2]; return *this; }
    constexpr Vector3& operator-=(const Vector3& o) { v_[0] -= o.v_[0]; v_[1] -= o.v_[1]; v_[2] -= o.v_[2]; return *this; }
    constexpr Vector3& operator*=(T s) { v_[0] *= s; v_[1] *= s; v_[2] *= s; return *this; }
    constexpr Vector3& operator/=(T s) { v_[0] /= s; v_[1] /= s; v_[2] /= s; return *this; }
    constexpr bool operator==(const Vector3& o) const { return v_[0] == o.v_[0] && v_[1] == o.v_[1] && v_[2] == o.v_[2]; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }

    constexpr T dot(const Vector3& o) const { return v_[0] * o.v_[0] + v_[1] * o.v_[1] + v_[2] * o.v_[2]; }
    // Right-handed: (1,0,0) cross (0,1,0) is (0,0,1). Swapping the operands flips the sign.
    constexpr Vector3 cross(const Vector3& o) const {
        return {v_[1] * o.v_[2] - v_[2] * o.v_[1], v_[2] * o.v_[0] - v_[0] * o.v_[2], v_[0] * o.v_[1] - v_[1] * o.v_[0]};
    }
    constexpr T mag2() const { return dot(*this); }
    T mag() const { return std::sqrt(mag2()); }
    // The unit vector in this direction; a zero vector stays zero.
    Vector3 unit() const {
        // (3,0,4) has length 5 and gives (0.6,0,0.8). The test for m > 0 avoids dividing 0 by 0,
        // which would yield NaN components.
        const T m = mag();
        return m > T(0) ? *this / m : *this;
    }

private:
    T v_[3];
};

// T is deduced from both arguments and must agree: 2.0 * v works for a DVect2, 2 * v does not
// compile, while v * 2 converts the factor.
template <typename T>
constexpr Vector2<T> operator*(T s, const Vector2<T>& v) { return v * s; }
template <typename T>
constexpr Vector3<T> operator*(T s, const Vector3<T>& v) { return v * s; }

using DVect = Vector3<double>;
using DVect2 = Vector2<double>;
using IVect = Vector3<int>;

} // namespace kavoro
