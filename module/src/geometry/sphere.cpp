/*
 * Measures the overlap of two spheres, tests a sphere against points and axis-aligned boxes, and
 * passes its values to an archive. A box holds a low and a high bound for each axis in turn, and
 * both containment tests for boxes come down to isIn at chosen points.
 */
#include "geometry/sphere.h"

#include "pelmar005_64/iarchive.h"

#include <algorithm>
#include <cmath>

namespace kavoro3d {

double Sphere::areaOfIntersection(const Sphere& other) const {
    const double r1 = radius_;
    const double r2 = other.radius_;
    const double d = (other.position_ - position_).mag();
    if (r1 + r2 <= d) return 0.0;
    // x1 and x2 are the distances of the two centres from the plane of the circle where the
    // surfaces meet, a the radius of that circle; the result is the sum of the two caps.
    const double x1 = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    const double x2 = (d * d - r1 * r1 + r2 * r2) / (2.0 * d);
    const double a2 = r2 * r2 - x2 * x2;
    // Negated so that a NaN leaves here too: equal spheres with the same centre make x1 and x2 0 /
    // 0. A sphere inside the other gives a negative a2.
    if (!(a2 > 0.0)) return 0.0;
    constexpr double thirdPi = 1.0471975511965976;
    // Two spheres of radius 1 at distance 1 have x1 = x2 = 0.5 and a2 = 0.75, which gives thirdPi
    // * 1.25, about 1.309.
    return thirdPi * (2.0 * r1 * r1 * (r1 - x1) + 2.0 * r2 * r2 * (r2 - x2) - (x1 + x2) * a2);
}

bool Sphere::intersects(const Cube<double>& box, const double& tol) const {
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double c = position_[k];
        const double lo = box[2 * k], hi = box[2 * k + 1];
        // An axis on which the centre lies between the bounds adds nothing, so d2 ends as the
        // squared distance from the centre to the box.
        const double gap = c < lo ? lo - c : (c > hi ? c - hi : 0.0);
        d2 += gap * gap;
    }
    return d2 <= radius_ * radius_ + tol;
}

bool Sphere::isInBox(const Cube<double>& box, const double& tol) const {
    for (int k = 0; k < 3; ++k)
        if (position_[k] < box[2 * k] - tol || position_[k] > box[2 * k + 1] + tol) return false;
    DVect nearest;
    for (int k = 0; k < 3; ++k) nearest[k] = std::clamp(position_[k], box[2 * k], box[2 * k + 1]);
    return !isIn(nearest, tol);
}

bool Sphere::boxIsIn(const Cube<double>& box, const double& tol) const {
    // A sphere is convex, so one that holds the eight corners holds the whole box.
    for (int ix = 0; ix < 2; ++ix)
        for (int iy = 0; iy < 2; ++iy)
            for (int iz = 0; iz < 2; ++iz)
                if (!isIn(DVect(box[ix], box[2 + iy], box[4 + iz]), tol)) return false;
    return true;
}

bool Sphere::isIn(const DVect& p, const double& tol) const {
    return (p - position_).mag2() <= radius_ * radius_ + tol;
}

void Sphere::archive(kavoro::IArchive& archive) {
    archive.version(0, "Sphere");
    archive & position_[0] & position_[1] & position_[2] & radius_;
}

} // namespace kavoro3d
