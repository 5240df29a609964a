#pragma once
// A vector of three components that stands for an angular quantity (a rotation or a moment):
// stored and read like a Vector3, but a type of its own so that readers and writers can tell
// it apart from a position.

#include "vect.h"

namespace kavoro {

template <typename T>
class AVector3 : public Vector3<T> {
public:
    constexpr AVector3() = default;
    constexpr AVector3(T x, T y, T z) : Vector3<T>(x, y, z) {}
    constexpr explicit AVector3(const Vector3<T>& v) : Vector3<T>(v) {}
};

using DAVect = AVector3<double>;

} // namespace kavoro
