#pragma once
// An infinite plane: a point on it, an orientation whose normal is the plane's unit normal,
// and the plane's offset from the coordinate origin along that normal, kept in step with the
// other two by every setter.  A small value class.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/orientation.h"
#include "ostrel005_64/vect.h"

class QTextStream;

namespace kavoro {
class IArchive;
}

namespace kavoro3d {

using kavoro::Cube;
using kavoro::DVect;
using kavoro::Orientation3;

class IPlane {
public:
    // Where a segment lies against the plane (values as stored).
    enum IntersectCode { BothNegative = 1, BothPositive = 2, ToPositive = 4, ToNegative = 8 };

    virtual const DVect& getOrigin() const = 0;
    virtual const Orientation3& getOrientation() const = 0;
    // The signed distance of p, positive on the side the normal points to.
    virtual double getDistance(const DVect& p) const = 0;
    // Where the segment p1-p2 meets the plane; point and t (fraction along the segment) are
    // written only when the segment reaches the plane, and only when given.
    virtual IntersectCode getIntersection(const DVect& p1, const DVect& p2, DVect* point, double* t) const = 0;
    // The orthogonal projection of p onto the plane.
    virtual DVect getClosestPoint(const DVect& p) const = 0;
    virtual void setOrigin(const DVect& origin) = 0;
    virtual void setOrientation(const Orientation3& orientation) = 0;

protected:
    ~IPlane() = default;
};

class Plane : public IPlane {
public:
    // One hundred double-precision machine epsilons: the width of "on the plane".
    static constexpr double tolerance_ = 2.220446049250313e-14;

    Plane() = default;
    Plane(const Plane&) = default;
    Plane& operator=(const Plane&) = default;

    const DVect& getOrigin() const override { return origin_; }
    const Orientation3& getOrientation() const override { return orientation_; }
    double getDistance(const DVect& p) const override { return distance(p); }
    IntersectCode getIntersection(const DVect& p1, const DVect& p2, DVect* point, double* t) const override;
    DVect getClosestPoint(const DVect& p) const override { return closestPoint(p); }
    void setOrigin(const DVect& origin) override;
    void setOrientation(const Orientation3& orientation) override;

    // Takes over origin, orientation and offset of from.
    virtual void copy(const Plane* from);
    // Sets the normal (made unit length by the orientation); the flag has no effect.
    virtual void setNormal(const DVect& n, bool flag);
    virtual void setNormal(const DVect& n);
    // Whether the two planes meet; for planes that are not parallel, point (a point of the
    // common line) and direction (its unit direction) are written when both are given.
    virtual bool intersects(const Plane& other, DVect* point, DVect* direction) const;
    // Whether the plane passes through the box (a corner on the plane counts).
    virtual bool intersects(const Cube<double>& box) const;
    // Whether the segment p1-p2 meets the plane within rounding tolerance; point receives the
    // crossing when given.  A segment parallel to the plane never meets it.
    virtual bool intersectsSegment(const DVect& p1, const DVect& p2, DVect* point) const;

    const DVect& origin() const { return origin_; }
    void origin(const DVect& o) { setOrigin(o); }
    const Orientation3& orientation() const { return orientation_; }
    void orientation(const Orientation3& o) { setOrientation(o); }
    const DVect& normal() const { return orientation_.getNormal(); }
    double offset() const { return offset_; }

    double distance(const DVect& p) const {
        const DVect& n = normal();
        return (p.x() * n.x() - offset_) + p.y() * n.y() + p.z() * n.z();
    }
    // The distance with the opposite sign, measured from the stored origin.
    double signedDistance(const DVect& p) const {
        const DVect& n = normal();
        return (origin_.x() - p.x()) * n.x() + (origin_.y() - p.y()) * n.y() + (origin_.z() - p.z()) * n.z();
    }
    // -1, 0 or 1 by signedDistance, with the plane tolerance as "on the plane": a point on the
    // normal's side answers -1.
    int signOfDistance(const DVect& p) const {
        const double s = signedDistance(p);
        return s > tolerance_ ? 1 : (s < -tolerance_ ? -1 : 0);
    }
    DVect closestPoint(const DVect& p) const {
        const DVect& n = normal();
        const double d = distance(p);
        return {p.x() - n.x() * d, p.y() - n.y() * d, p.z() - n.z() * d};
    }

    // Whether (p2 - p1) · n is at most the plane tolerance.
    bool lineInPlane(const DVect& p1, const DVect& p2) const;
    // "plane through (x,y,z)" and, on the next line, the normal or the dip and dip direction.
    void print(QTextStream& stream) const;
    void archive(kavoro::IArchive& archive);

private:
    void updateOffset();

    DVect origin_{0.0, 0.0, 0.0};
    Orientation3 orientation_;
    double offset_ = 0.0;
};

} // namespace kavoro3d
