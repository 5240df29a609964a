#pragma once
// Frames of axes kept by their independent directions only: in two dimensions the second
// axis follows from the first (turned by +90 degrees), in three the third from the first two
// (their cross product).  Objects that hold one orientation per item keep these instead of a
// full frame with its origin.  Nothing normalises or orthogonalises the stored axes.

#include "ostrel005_64/axes.h"
#include "ostrel005_64/vect.h"

namespace kavoro {

class IArchive;

class CompactAxes2D {
public:
    // e1 = (1, 0).
    CompactAxes2D() = default;
    explicit CompactAxes2D(const DVect2& e1) : e1_(e1) {}
    // The first axis of the frame.
    CompactAxes2D(const Axes2D& axes) : e1_(axes.e1()) {}
    CompactAxes2D& operator=(const Axes2D& axes) {
        e1_ = axes.e1();
        return *this;
    }

    const DVect2& e1() const { return e1_; }
    // e1 turned by +90 degrees.
    DVect2 e2() const { return DVect2(-e1_.y(), e1_.x()); }
    // The full frame at the origin.
    Axes2D getAxes() const { return getAxes2D(); }
    Axes2D getAxes2D() const { return Axes2D(e1_, e2()); }
    // The frame in the x-y plane of three dimensions, its third axis z.
    Axes3D getAxes3D() const;

    // Coordinates in these axes of a global vector, and back (directions: no origin).
    DVect2 toLocal(const DVect2& global) const { return DVect2(global.dot(e1_), global.dot(e2())); }
    DVect2 toGlobal(const DVect2& local) const { return e1_ * local.x() + e2() * local.y(); }

    // e1.x, e1.y as two doubles, without a block of their own.
    void archive(IArchive& archive);

private:
    DVect2 e1_{1.0, 0.0};
};

class CompactAxes3D {
public:
    // e1 = x, e2 = y.
    CompactAxes3D() = default;
    CompactAxes3D(const DVect& e1, const DVect& e2) : e1_(e1), e2_(e2) {}
    // The first and second axes of the frame.
    CompactAxes3D(const Axes3D& axes) : e1_(axes.e1()), e2_(axes.e2()) {}
    CompactAxes3D& operator=(const Axes3D& axes) {
        e1_ = axes.e1();
        e2_ = axes.e2();
        return *this;
    }

    const DVect& e1() const { return e1_; }
    const DVect& e2() const { return e2_; }
    // e1 x e2.
    DVect e3() const { return e1_.cross(e2_); }
    // The full frame at the origin.
    Axes3D getAxes() const { return getAxes3D(); }
    Axes3D getAxes3D() const { return Axes3D(e1_, e2_, e3()); }

    // Coordinates in these axes of a global vector, and back (directions: no origin).
    DVect toLocal(const DVect& global) const {
        return DVect(global.dot(e1_), global.dot(e2_), global.dot(e3()));
    }
    DVect toGlobal(const DVect& local) const { return e1_ * local.x() + e2_ * local.y() + e3() * local.z(); }

    // e1.x, e1.y, e1.z, e2.x, e2.y, e2.z as six doubles, without a block of their own.
    void archive(IArchive& archive);

private:
    DVect e1_{1.0, 0.0, 0.0};
    DVect e2_{0.0, 1.0, 0.0};
};

// The short names the contact models use.
using CAxes2D = CompactAxes2D;
using CAxes3D = CompactAxes3D;

IArchive& operator&(IArchive& archive, CompactAxes2D& axes);
IArchive& operator&(IArchive& archive, CompactAxes3D& axes);

} // namespace kavoro
