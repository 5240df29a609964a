#include "orientation.h"

#include <algorithm>
#include <numbers>

namespace kavoro {

bool Orientation3::lhs_ = false;

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// Angle of the horizontal projection (x, y), clockwise from north, in [0, 2π).
double azimuthOf(double x, double y) {
    if (x == 0.0 && y == 0.0) return 0.0;
    double a = std::atan2(x, y);
    if (a < 0.0) a += twoPi;
    // −tiny + 2π rounds to 2π, which lies outside the half-open range.
    if (a >= twoPi) a = 0.0;
    return a;
}

} // namespace

Orientation3::Orientation3(double dip, double dipDirection)
    : normal_(getNormFromDipDD(dip, dipDirection)), dip_(dip), dipDirection_(dipDirection), byNormal_(false) {}

Orientation3::Orientation3(const DVect& normal) { setNormal(normal); }

void Orientation3::setNormal(const DVect& normal) {
    // Scaled by its largest component first, so that very short or very long normals
    // neither underflow nor overflow on the way to unit length.
    const double big = std::max({std::abs(normal.x()), std::abs(normal.y()), std::abs(normal.z())});
    normal_ = big > 0.0 ? (normal / big).unit() : DVect();
    const DVect2 dd = getDipDDFromNorm(normal_);
    dip_ = dd.x();
    dipDirection_ = dd.y();
    byNormal_ = true;
}

void Orientation3::setDip(double dip) {
    dip_ = dip;
    normal_ = getNormFromDipDD(dip_, dipDirection_);
    byNormal_ = false;
}

void Orientation3::setDipDirection(double dipDirection) {
    dipDirection_ = dipDirection;
    normal_ = getNormFromDipDD(dip_, dipDirection_);
    byNormal_ = false;
}

DVect Orientation3::getNormFromDipDD(const double& dip, const double& dipDirection) {
    const double sd = std::sin(dip);
    return {std::sin(dipDirection) * sd, std::cos(dipDirection) * sd, std::cos(dip)};
}

DVect Orientation3::getDipVectFromDipDD(const double& dip, const double& dipDirection) {
    const double cd = std::cos(dip);
    return {std::sin(dipDirection) * cd, std::cos(dipDirection) * cd, -std::sin(dip)};
}

DVect Orientation3::getStrikeFromDipDD(const double& dipDirection) {
    return {std::cos(dipDirection), -std::sin(dipDirection), 0.0};
}

DVect2 Orientation3::getDipDDFromNorm(const DVect& n) {
    if (n.x() == 0.0 && n.y() == 0.0 && n.z() == 0.0) return {0.0, 0.0};
    // acos(n.z / |n|) written as an arc tangent, which keeps full accuracy near 0 and π.
    const double dip = std::atan2(std::hypot(n.x(), n.y()), n.z());
    return {dip, azimuthOf(n.x(), n.y())};
}

double Orientation3::getPlungeFromNorm(const DVect& v) {
    if (v.x() == 0.0 && v.y() == 0.0 && v.z() == 0.0) return 0.0;
    // asin(−v.z / |v|) written as an arc tangent, which keeps full accuracy near ±π/2.
    return std::atan2(-v.z(), std::hypot(v.x(), v.y()));
}

double Orientation3::getAzimuthFromNorm(const DVect& v) { return azimuthOf(v.x(), v.y()); }

} // namespace kavoro
