/*
 * Keeps an infinite plane's origin, orientation and offset consistent, and answers how segments,
 * boxes and other planes lie against it. The setters store their value and then recompute the
 * offset, on which getDistance and so getIntersection rely. The other tests work from the origin
 * and normal directly and treat values within the plane tolerance as zero.
 */
#include "geometry/plane.h"

#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/tolerance.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace kavoro3d {

// Must run after the origin or orientation has changed, since it reads both. A normal of (0,0,1)
// and an origin of (1,2,5) give the offset 5.
void Plane::updateOffset() {
    const DVect& n = normal();
    const DVect& o = getOrigin();
    offset_ = n.x() * o.x() + n.y() * o.y() + n.z() * o.z();
}

void Plane::setOrigin(const DVect& origin) {
    origin_ = origin;
    updateOffset();
}

void Plane::setOrientation(const Orientation3& orientation) {
    orientation_ = orientation;
    updateOffset();
}

void Plane::copy(const Plane* from) {
    origin_ = from->origin_;
    orientation_ = from->orientation_;
    offset_ = from->offset_;
}

void Plane::setNormal(const DVect& n, bool) { setNormal(n); }

void Plane::setNormal(const DVect& n) {
    orientation_.setNormal(n);
    // The offset is computed from the stored unit normal, not from n, whose length may differ.
    updateOffset();
}

IPlane::IntersectCode Plane::getIntersection(const DVect& p1, const DVect& p2, DVect* point, double* t) const {
    const double a = getDistance(p1);
    const double b = getDistance(p2);
    // A product above zero means both ends lie strictly on one side. An end exactly on the plane
    // gives zero and counts as reaching it.
    if (a * b > 0.0) return a < 0.0 ? BothNegative : BothPositive;
    const double sum = std::fabs(a) + std::fabs(b);
    // Distances of -1 and 3 give 1 / 4 = 0.25 and ToPositive. A segment lying wholly in the plane
    // has the sum 0, which would divide by zero, so it reports its first end and ToNegative.
    const double s = sum != 0.0 ? std::fabs(a) / sum : 0.0;
    if (point) *point = p1 + (p2 - p1) * s;
    if (t) *t = s;
    return a < 0.0 || b > 0.0 ? ToPositive : ToNegative;
}

bool Plane::intersectsSegment(const DVect& p1, const DVect& p2, DVect* point) const {
    using kavoro::checktol;
    const DVect& n = normal();
    const double den = n.dot(p2 - p1);
    // Parallel segments leave here, before den is used as a divisor.
    if (checktol(den, 0.0, 1.0, 100.0)) return false;
    const double atOrigin = std::fabs(origin_.x() - p1.x()) + std::fabs(origin_.y() - p1.y()) +
                            std::fabs(origin_.z() - p1.z());
    if (checktol(atOrigin, 0.0, 1.0, 100.0)) {
        if (point) *point = p1;
        return true;
    }
    // The crossing lies at the parameter num / den along the segment; accept it within [0, 1]
    // widened by the rounding tolerance of the pair.
    const double num = n.dot(origin_ - p1);
    // Together the two tests work for either sign of den. With den = 4, num = -1 fails the first
    // and num = 5 the second; with den = -4, num = -5 fails the first and num = 1 the second.
    if (num <= -tolerance_ && num < den - kavoro::dtol(num, den, 1.0)) return false;
    if (num > tolerance_ && num > den + kavoro::dtol(num, den, 1.0)) return false;
    if (point) *point = p1 + (p2 - p1) * (num / den);
    return true;
}

bool Plane::intersects(const Cube<double>& box) const {
    const DVect& n = normal();
    int signs = 0;
    int seen = 0;
    for (int ix = 0; ix < 2; ++ix)
        for (int iy = 0; iy < 2; ++iy)
            for (int iz = 0; iz < 2; ++iz) {
                const DVect c(box[ix], box[2 + iy], box[4 + iz]);
                const double v = n.dot(origin_ - c);
                if (v >= -tolerance_ && v <= tolerance_) return true;
                // While all corners lie on one side, the size of signs equals seen. The first
                // corner on the other side breaks that: +1 then -1 gives 0 against 2, and the
                // plane cuts the box.
                signs += v > 0.0 ? 1 : -1;
                ++seen;
                if (std::abs(signs) != seen) return true;
            }
    return false;
}

bool Plane::intersects(const Plane& other, DVect* point, DVect* direction) const {
    const DVect& n1 = normal();
    const DVect& n2 = other.normal();
    const DVect u = n2.cross(n1);
    const double ax = std::fabs(u.x()), ay = std::fabs(u.y()), az = std::fabs(u.z());
    // The normals are parallel, so the planes meet only if they coincide, which is tested exactly.
    // Point and direction are left unwritten even when the answer is true.
    if (ax + ay + az < tolerance_) return n1.dot(other.origin_ - origin_) == 0.0;
    if (!point || !direction) return true;
    const double d1 = n1.dot(origin_);
    const double d2 = n2.dot(other.origin_);
    DVect p;
    // The coordinate whose cross product component is largest is set to 0 and the other two are
    // solved for, which keeps the divisor well away from zero. For the planes z = 3 and x = 2, u
    // is (0,-1,0) and the point is (2,0,3).
    if (ax >= ay && ax >= az)
        p = DVect(0.0, (n1.z() * d2 - n2.z() * d1) / u.x(), (n2.y() * d1 - n1.y() * d2) / u.x());
    else if (ay >= az)
        p = DVect((n2.z() * d1 - n1.z() * d2) / u.y(), 0.0, (n1.x() * d2 - n2.x() * d1) / u.y());
    else
        p = DVect((n1.y() * d2 - n2.y() * d1) / u.z(), (n2.x() * d1 - n1.x() * d2) / u.z(), 0.0);
    *point = p;
    const double len = u.mag();
    *direction = len != 0.0 ? u / len : u;
    return true;
}

bool Plane::lineInPlane(const DVect& p1, const DVect& p2) const { return (p2 - p1).dot(normal()) <= tolerance_; }

namespace {

// "(x,y,z)" with each component in a third of the field width that was set when it started.
void printPlaneVector(QTextStream& stream, const DVect& v) {
    const int width = std::max(stream.fieldWidth() - 4, 0) / 3;
    stream.setFieldWidth(0);
    stream << "(";
    for (int k = 0; k < 3; ++k) {
        if (k) stream << ",";
        stream.setFieldWidth(width);
        stream << v[k];
        stream.setFieldWidth(0);
    }
    stream << ")";
}

} // namespace

void Plane::print(QTextStream& stream) const {
    constexpr double degree = 0.017453292519943295;
    stream << "plane through ";
    // The number format set here stays on the stream after the call.
    stream.setRealNumberNotation(QTextStream::ScientificNotation);
    stream.setRealNumberPrecision(7);
    printPlaneVector(stream, origin_);
    stream << Qt::endl;
    if (orientation_.isByNormal()) {
        stream << "          with normal ";
        stream.setRealNumberNotation(QTextStream::FixedNotation);
        printPlaneVector(stream, normal());
    } else {
        stream << "          with dip ";
        stream.setRealNumberPrecision(6);
        // The angles are held in radians; dividing by the radians in one degree converts them.
        stream << orientation_.getDip() / degree << " and dip direction " << orientation_.getDipDirection() / degree;
    }
}

// The order of the fields is the stored format. The offset is archived along with the rest, not
// recomputed on restoring.
void Plane::archive(kavoro::IArchive& archive) {
    archive.version(0, "Plane");
    archive & origin_[0] & origin_[1] & origin_[2];
    archive & orientation_;
    archive & offset_;
}

} // namespace kavoro3d
