/*
 * Converts points between global coordinates and local frames, and builds the frames' axes from
 * angles, directions or planes. toLocal subtracts the origin and projects on each axis; toGlobal
 * scales the axes and adds them to the origin. The two undo each other only while the axes are
 * orthonormal.
 */
#include "axes.h"

#include "orientation.h"

namespace kavoro {

Axes2D::Axes2D(const DVect2& e1, const DVect2& e2, const DVect2& origin) : origin_(origin), e_{e1, e2} {}

void Axes2D::setOrientation(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    e_[0] = {c, s};
    e_[1] = {-s, c};
}

DVect2 Axes2D::toLocal(const DVect2& global) const {
    const DVect2 r = global - origin_;
    return {r.dot(e_[0]), r.dot(e_[1])};
}

DVect2 Axes2D::toGlobal(const DVect2& local) const { return origin_ + e_[0] * local.x() + e_[1] * local.y(); }

Axes3D::Axes3D(const DVect& e1, const DVect& e2, const DVect& e3, const DVect& origin)
    : origin_(origin), e_{e1, e2, e3} {}

Axes3D Axes3D::make(const DVect& direction, const double& angle) {
    const DVect e3 = direction.unit();
    // Start from the global axis least aligned with e3 (x first on ties), so that the
    // projection that gives e1 never comes near zero length.
    const double ax = std::abs(e3.x()), ay = std::abs(e3.y()), az = std::abs(e3.z());
    // The smallest component of a unit vector is at most 1/√3, so the projection keeps a length of
    // at least about 0.816.
    DVect ref(1.0, 0.0, 0.0);
    if (ay < ax && ay <= az) ref = DVect(0.0, 1.0, 0.0);
    else if (az < ax && az < ay) ref = DVect(0.0, 0.0, 1.0);
    const DVect a = (ref - e3 * ref.dot(e3)).unit();
    const DVect b = e3.cross(a);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both axes turn together in the plane normal to e3: for direction z and a quarter turn, a = x
    // and b = y give e1 = y and e2 = −x.
    return Axes3D(a * c + b * s, b * c - a * s, e3);
}

void Axes3D::setOrientation(const double& dip, const double& dipDirection, const double& roll) {
    const DVect n = Orientation3::getNormFromDipDD(dip, dipDirection);
    const DVect s = Orientation3::getStrikeFromDipDD(dipDirection);
    const DVect d = Orientation3::getDipVectFromDipDD(dip, dipDirection);
    e_[0] = n;
    e_[1] = s * std::cos(roll) + d * std::sin(roll);
    // Comes last because it needs the new e1 and e2.
    e_[2] = e_[0].cross(e_[1]);
}

DVect Axes3D::toLocal(const DVect& global) const {
    const DVect r = global - origin_;
    return {r.dot(e_[0]), r.dot(e_[1]), r.dot(e_[2])};
}

DVect Axes3D::toGlobal(const DVect& local) const {
    return origin_ + e_[0] * local.x() + e_[1] * local.y() + e_[2] * local.z();
}

} // namespace kavoro
