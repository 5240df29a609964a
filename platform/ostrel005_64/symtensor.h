#pragma once
// Symmetric 3x3 tensor (stress, permeability) and its principal decomposition.

#include "axes.h"
#include "vect.h"

namespace kavoro {

class SymTensorInfo;

// Six doubles stored in the order xx, yy, zz, xy, xz, yz.
class SymTensor {
public:
    // The zero tensor.
    constexpr SymTensor() : s_{0.0, 0.0, 0.0, 0.0, 0.0, 0.0} {}
    constexpr SymTensor(double xx, double yy, double zz, double xy = 0.0, double xz = 0.0, double yz = 0.0)
        : s_{xx, yy, zz, xy, xz, yz} {}

    // The tensor sum_k v_k e_k e_k^T with principal values v along the axes e1, e2, e3.
    static SymTensor fromPrincipal(const DVect& principalValues, const Axes3D& axes);

    // Component i in storage order (0 xx, 1 yy, 2 zz, 3 xy, 4 xz, 5 yz).
    constexpr double& operator[](int i) { return s_[i]; }
    constexpr const double& operator[](int i) const { return s_[i]; }
    // Component (i, j), i and j in 0..2; (i, j) and (j, i) are the same stored value.
    constexpr double& operator()(int i, int j) { return s_[index(i, j)]; }
    constexpr const double& operator()(int i, int j) const { return s_[index(i, j)]; }

    constexpr double xx() const { return s_[0]; }
    constexpr double yy() const { return s_[1]; }
    constexpr double zz() const { return s_[2]; }
    constexpr double xy() const { return s_[3]; }
    constexpr double xz() const { return s_[4]; }
    constexpr double yz() const { return s_[5]; }

    constexpr SymTensor operator+(const SymTensor& o) const {
        SymTensor r(*this);
        return r += o;
    }
    constexpr SymTensor operator-(const SymTensor& o) const {
        SymTensor r(*this);
        return r -= o;
    }
    constexpr SymTensor operator-() const { return *this * -1.0; }
    constexpr SymTensor operator*(double f) const {
        SymTensor r(*this);
        return r *= f;
    }
    constexpr SymTensor operator/(double f) const {
        SymTensor r(*this);
        for (double& v : r.s_) v /= f;
        return r;
    }
    constexpr SymTensor& operator+=(const SymTensor& o) {
        for (int i = 0; i < 6; ++i) s_[i] += o.s_[i];
        return *this;
    }
    constexpr SymTensor& operator-=(const SymTensor& o) {
        for (int i = 0; i < 6; ++i) s_[i] -= o.s_[i];
        return *this;
    }
    constexpr SymTensor& operator*=(double f) {
        for (double& v : s_) v *= f;
        return *this;
    }
    constexpr bool operator==(const SymTensor& o) const {
        for (int i = 0; i < 6; ++i)
            if (s_[i] != o.s_[i]) return false;
        return true;
    }

    // The sum of the diagonal.
    constexpr double trace() const { return s_[0] + s_[1] + s_[2]; }
    // The tensor applied to v (T v).
    constexpr DVect operator*(const DVect& v) const {
        return {s_[0] * v.x() + s_[3] * v.y() + s_[4] * v.z(), s_[3] * v.x() + s_[1] * v.y() + s_[5] * v.z(),
                s_[4] * v.x() + s_[5] * v.y() + s_[2] * v.z()};
    }

    // Principal values in ascending order with their unit eigenvectors.  Works for
    // repeated values and the zero tensor (whose axes are then x, y, z).
    SymTensorInfo getEigenInfo() const;
    // The principal values in ascending order; the full decomposition goes to info when given.
    DVect getEigenInfo(SymTensorInfo* info) const;

private:
    static constexpr int index(int i, int j) {
        constexpr int map[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
        return map[i][j];
    }

    double s_[6];
};

constexpr SymTensor operator*(double f, const SymTensor& t) { return t * f; }

// The principal decomposition of a symmetric tensor: values in ascending order (the most
// negative first, the largest last) and a right-handed set of unit eigenvectors, the
// vector of rank i belonging to the value of rank i.
class SymTensorInfo {
public:
    SymTensorInfo() = default;
    SymTensorInfo(const DVect& values, const DVect& v1, const DVect& v2, const DVect& v3)
        : values_(values), vectors_{v1, v2, v3} {}

    // The three principal values, smallest first.
    const DVect& getValues() const { return values_; }
    // Principal value of rank i (0 smallest, 2 largest).
    double getValue(int i) const { return values_[i]; }
    // Unit eigenvector of rank i.
    const DVect& getVector(int i) const { return vectors_[i]; }
    // The eigenvectors as axes at the origin: e1 for the smallest value, e3 for the largest.
    Axes3D getAxes() const { return Axes3D(vectors_[0], vectors_[1], vectors_[2]); }

private:
    DVect values_;
    DVect vectors_[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

} // namespace kavoro
