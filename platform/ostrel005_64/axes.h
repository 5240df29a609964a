#pragma once
// Local frames: an origin with two (Axes2D) or three (Axes3D) orthonormal axes.

#include "vect.h"

namespace kavoro {

class Axes2D {
public:
    // The global frame: origin 0, e1 = (1, 0), e2 = (0, 1).
    Axes2D() = default;
    // The frame with the given axes (expected orthonormal) and origin.
    Axes2D(const DVect2& e1, const DVect2& e2, const DVect2& origin = DVect2());

    // Turns the axes by angle (radians, counter-clockwise from x): e1 = (cos a, sin a),
    // e2 = (−sin a, cos a).  The origin stays.
    void setOrientation(double angle);
    void setOrigin(const DVect2& origin) { origin_ = origin; }

    const DVect2& getOrigin() const { return origin_; }
    const DVect2& e1() const { return e_[0]; }
    const DVect2& e2() const { return e_[1]; }
    // Axis i (0 or 1).
    const DVect2& getDir(int i) const { return e_[i]; }
    const DVect2& operator[](int i) const { return e_[i]; }

    // Coordinates in this frame of a global point.
    DVect2 toLocal(const DVect2& global) const;
    // Global point of coordinates given in this frame.
    DVect2 toGlobal(const DVect2& local) const;

private:
    DVect2 origin_;
    DVect2 e_[2] = {{1.0, 0.0}, {0.0, 1.0}};
};

class Axes3D {
public:
    // The global frame: origin 0, e1 = x, e2 = y, e3 = z.
    Axes3D() = default;
    // The frame with the given axes (expected orthonormal and right-handed) and origin.
    Axes3D(const DVect& e1, const DVect& e2, const DVect& e3, const DVect& origin = DVect());

    // A frame at the origin whose third axis is the unit direction; e1 and e2 are
    // perpendicular to it with e1 × e2 = e3, turned by angle (radians) about e3 from a
    // fixed start (for direction z, angle 0 gives e1 = x, e2 = y).
    static Axes3D make(const DVect& direction, const double& angle);

    // Sets the axes from a plane (dip, dip direction) and a roll within it, all radians:
    // e1 = the plane's unit normal, e2 = cos(roll) s + sin(roll) d (s the strike, d the
    // dip vector), e3 = e1 × e2.  (0, 0, 0) gives e1 = z, e2 = x, e3 = y.  The origin stays.
    void setOrientation(const double& dip, const double& dipDirection, const double& roll);
    void setOrigin(const DVect& origin) { origin_ = origin; }

    const DVect& getOrigin() const { return origin_; }
    const DVect& e1() const { return e_[0]; }
    const DVect& e2() const { return e_[1]; }
    const DVect& e3() const { return e_[2]; }
    // Axis i (0, 1 or 2).
    const DVect& getDir(int i) const { return e_[i]; }
    const DVect& operator[](int i) const { return e_[i]; }

    // Coordinates in this frame of a global point.
    DVect toLocal(const DVect& global) const;
    // Global point of coordinates given in this frame.
    DVect toGlobal(const DVect& local) const;

private:
    DVect origin_;
    DVect e_[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

} // namespace kavoro
