#include "view.h"

#include "saveblock.h"
#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>

namespace didodave {

namespace {

// A reset places the eye this many radii from the centre: a perspective view then spans about
// 28 degrees from the top to the bottom of a wide window.
constexpr double kDistancePerRadius = 4.0;
// The clipping distances are kept within this many percent either way.
constexpr double kClipLimit = 1e10;
// Without clipping, depth reaches this many visible radii either side of the centre.
constexpr double kDepthReach = 100.0;

kavoro::DVect toDVect(const QVector3D& v) { return kavoro::DVect(v.x(), v.y(), v.z()); }

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

} // namespace

void View::setRadius(double r) {
    if (positive(r)) radius_ = r;
}

void View::setDistance(double d) {
    if (positive(d)) distance_ = d;
}

void View::setMagnification(double m) {
    if (positive(m)) magnification_ = m;
}

void View::setViewMode(int mode) {
    if (mode >= Parallel && mode <= FirstPerson) mode_ = mode;
}

void View::setMinClipPlaneDistance(double percent) {
    if (std::isfinite(percent)) minClip_ = std::clamp(percent, -kClipLimit, kClipLimit);
}

void View::setMaxClipPlaneDistance(double percent) {
    if (std::isfinite(percent)) maxClip_ = std::clamp(percent, -kClipLimit, kClipLimit);
}

kavoro::DVect View::normal() const {
    return toDVect(rotation_.conjugated().rotatedVector(QVector3D(0.0f, 0.0f, 1.0f)));
}

void View::snapToNormal(const kavoro::DVect& n) {
    const double length = std::sqrt(n.mag2());
    if (!(length > 0.0) || !std::isfinite(length)) return;
    kavoro::DVect d = n / length;
    // Already looking from the normal's side (within the rotation's single precision): the other.
    if ((normal() - d).mag2() < 1e-8) d = -d;
    kavoro::DVect up = kavoro::DVect(0.0, 0.0, 1.0) - d * d.z();
    if (up.mag2() < 1e-12) up = kavoro::DVect(0.0, 1.0, 0.0) - d * d.y();
    up = up / std::sqrt(up.mag2());
    const kavoro::DVect right = up.cross(d);
    const auto v3 = [](const kavoro::DVect& v) { return QVector3D(float(v.x()), float(v.y()), float(v.z())); };
    // The screen's axes (right, up, towards the viewer) in the model; the view turns the model
    // the opposite way.
    setRotation(QQuaternion::fromAxes(v3(right), v3(up), v3(d)).conjugated().normalized());
}

kavoro::DVect View::eye() const { return centre_ + normal() * distance_; }

kavoro::DVect View::towardsViewer(const kavoro::DVect& p) const {
    if (!isPerspective()) return normal();
    const kavoro::DVect d = eye() - p;
    const double length = std::sqrt(d.mag2());
    return length > 0.0 ? d / length : normal();
}

void View::turnTo(const QQuaternion& q) {
    const kavoro::DVect keptEye = eye();
    rotation_ = q.normalized();
    if (mode_ == FirstPerson) centre_ = keptEye - normal() * distance_;
}

void View::setRotation(const QQuaternion& q) { rotation_ = q.normalized(); }

void View::setEye(const kavoro::DVect& e) {
    if (!std::isfinite(e.x()) || !std::isfinite(e.y()) || !std::isfinite(e.z())) return;
    if (mode_ == FirstPerson) {
        centre_ += e - eye();
        return;
    }
    const kavoro::DVect towardsEye = e - centre_;
    const double d = std::sqrt(towardsEye.mag2());
    if (!positive(d)) return;
    const kavoro::DVect n = normal();
    const kavoro::DVect wanted = towardsEye / d;
    // The least turn that takes the present normal to the wanted one, applied to the camera.
    const QQuaternion turn = QQuaternion::rotationTo(QVector3D(float(n.x()), float(n.y()), float(n.z())),
                                                     QVector3D(float(wanted.x()), float(wanted.y()), float(wanted.z())));
    rotation_ = (rotation_ * turn.conjugated()).normalized();
    distance_ = d;
}

void View::rotate(double dx, double dy, double dz) {
    // The eye looks down its -z axis, so a clockwise turn of the picture is a negative turn
    // about z.
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0.0f, 0.0f, 1.0f, float(-dz)) *
                             QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, float(dx)) *
                             QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, float(dy));
    turnTo(turn * rotation_);
}

void View::dragRotate(const QPoint& from, const QPoint& to, const QSize& area, bool outOfPlane) {
    if (!outOfPlane) {
        const QPoint d = to - from;
        rotate(180.0 * d.x() / std::max(1, area.width()), 180.0 * d.y() / std::max(1, area.height()));
        return;
    }
    // The angle from one point to the other about the area's middle; with y down the screen a
    // positive angle is a clockwise sweep.
    const double mx = 0.5 * area.width(), my = 0.5 * area.height();
    const double ux = from.x() - mx, uy = from.y() - my;
    const double vx = to.x() - mx, vy = to.y() - my;
    if ((ux == 0.0 && uy == 0.0) || (vx == 0.0 && vy == 0.0)) return;
    const double swept = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    rotate(0.0, 0.0, swept * 180.0 / 3.14159265358979323846);
}

void View::dragTranslate(const QPoint& from, const QPoint& to, const QSize& area, const kavoro::DVect& shift) {
    const double perPixel = panScale() / std::max(1, std::min(area.width(), area.height()));
    const QPoint d = to - from;
    translate(perPixel * d.x() + shift.x(), -perPixel * d.y() + shift.y());
    // Towards the viewer: the centre moves away from the eye along the line of sight.
    centre_ -= normal() * shift.z();
}

void View::translate(double right, double up) {
    const QVector3D shift = modelView().inverted().mapVector(QVector3D(float(-right), float(-up), 0.0f));
    centre_ += kavoro::DVect(shift.x(), shift.y(), shift.z());
}

void View::scaleView(double factor) {
    if (!positive(factor)) return;
    setRadius(radius_ * factor);
    setDistance(distance_ * factor);
}

void View::wheelZoom(int delta, bool fine) {
    const double notches = delta / 120.0;
    scaleView(std::pow(1.1, -(fine ? 0.1 : 1.0) * notches));
}

void View::reset(const kavoro::Cube<double>& extent) {
    rotation_ = QQuaternion();
    minClip_ = maxClip_ = 0.0;
    fitTo(extent);
}

void View::fitTo(const kavoro::Cube<double>& extent) {
    magnification_ = 1.0;
    if (extent.isEmpty()) {
        centre_ = kavoro::DVect(0.0, 0.0, 0.0);
        radius_ = 1.0;
    } else {
        centre_ = extent.centre();
        // Half the diagonal with a margin, so the model fits whichever way it is later turned.
        const double half = 0.5 * extent.size().mag();
        radius_ = half > 0.0 ? 1.1 * half : 1.0;
    }
    distance_ = kDistancePerRadius * radius_;
}

QMatrix4x4 View::modelView() const {
    QMatrix4x4 m;
    m.translate(0.0f, 0.0f, float(-distance_));
    m.rotate(rotation_);
    m.translate(float(-centre_.x()), float(-centre_.y()), float(-centre_.z()));
    return m;
}

QMatrix4x4 View::projection(const QSize& window) const {
    const double aspect = window.height() > 0 ? double(window.width()) / double(window.height()) : 1.0;
    // The visible radius reaches the nearer edges, so the model fits a tall window as well as a
    // wide one; these are the half sizes at the centre's depth.
    const double visible = visibleRadius();
    const double h = aspect >= 1.0 ? visible : visible / aspect;
    const double w = aspect >= 1.0 ? visible * aspect : visible;
    const double d = distance_;
    // Depths are distances from the eye along the line of sight.
    double near = d - kDepthReach * h;
    double far = d + kDepthReach * h;
    // In perspective the near plane stays in front of the eye, far enough for depth precision.
    if (isPerspective()) near = std::max(near, d / 100.0);
    if (minClip_ != 0.0) {
        const double wanted = d * minClip_ / 100.0;
        // A front plane at or behind the eye cuts nothing that a perspective view shows.
        if (!isPerspective() || wanted > 0.0) near = wanted;
    }
    if (maxClip_ != 0.0) far = d * maxClip_ / 100.0;
    // A back plane in front of the front one leaves an empty slab: nothing is drawn.
    if (far <= near) far = near + 1e-9 * std::max(std::abs(near), d);
    QMatrix4x4 p;
    if (isPerspective()) {
        // The frustum's sides pass through the window's edges at the centre's depth.
        const double s = near / d;
        p.frustum(float(-w * s), float(w * s), float(-h * s), float(h * s), float(near), float(far));
    } else {
        p.ortho(float(-w), float(w), float(-h), float(h), float(near), float(far));
    }
    return p;
}

void View::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("View"), 2);
    stream << centre_.x() << centre_.y() << centre_.z() << radius_;
    stream << double(rotation_.scalar()) << double(rotation_.x()) << double(rotation_.y()) << double(rotation_.z());
    stream << distance_ << magnification_ << qint32(mode_) << minClip_ << maxClip_;
}

void View::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("View"), 2);
    double c[3], r, q[4];
    stream >> c[0] >> c[1] >> c[2] >> r >> q[0] >> q[1] >> q[2] >> q[3];
    checkStream(stream, QStringLiteral("View"));
    for (double v : {c[0], c[1], c[2], q[0], q[1], q[2], q[3]})
        if (!std::isfinite(v)) throw kavoro::Exception(QStringLiteral("View: a stored value is not a number."));
    if (!positive(r)) throw kavoro::Exception(QStringLiteral("View: the stored radius %1 is not positive."), r);
    // A view written before it had an eye distance looks from the distance a reset gives.
    double distance = kDistancePerRadius * r, magnification = 1.0, minClip = 0.0, maxClip = 0.0;
    qint32 mode = Parallel;
    if (block.version() >= 2) {
        stream >> distance >> magnification >> mode >> minClip >> maxClip;
        checkStream(stream, QStringLiteral("View"));
        if (!positive(distance)) throw kavoro::Exception(QStringLiteral("View: the stored distance %1 is not positive."), distance);
        if (!positive(magnification))
            throw kavoro::Exception(QStringLiteral("View: the stored magnification %1 is not positive."), magnification);
        if (mode < Parallel || mode > FirstPerson)
            throw kavoro::Exception(QStringLiteral("View: the stored projection mode %1 is unknown."), int(mode));
        if (!std::isfinite(minClip) || !std::isfinite(maxClip) || std::abs(minClip) > kClipLimit ||
            std::abs(maxClip) > kClipLimit)
            throw kavoro::Exception(QStringLiteral("View: a stored clipping distance is out of range."));
    }
    centre_ = kavoro::DVect(c[0], c[1], c[2]);
    radius_ = r;
    rotation_ = QQuaternion(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
    distance_ = distance;
    magnification_ = magnification;
    mode_ = mode;
    minClip_ = minClip;
    maxClip_ = maxClip;
}

} // namespace didodave
