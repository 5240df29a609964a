#include "view.h"

#include "saveblock.h"
#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <cmath>

namespace didodave {

void View::setRadius(double r) {
    if (std::isfinite(r) && r > 0.0) radius_ = r;
}

void View::rotate(double dx, double dy) {
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, float(dx)) *
                             QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, float(dy));
    rotation_ = (turn * rotation_).normalized();
}

void View::reset(const kavoro::Cube<double>& extent) {
    rotation_ = QQuaternion();
    if (extent.isEmpty()) {
        centre_ = kavoro::DVect(0.0, 0.0, 0.0);
        radius_ = 1.0;
        return;
    }
    centre_ = extent.centre();
    // Half the diagonal with a margin, so the model fits whichever way it is later turned.
    const double half = 0.5 * extent.size().mag();
    radius_ = half > 0.0 ? 1.1 * half : 1.0;
}

QMatrix4x4 View::modelView() const {
    QMatrix4x4 m;
    m.rotate(rotation_);
    m.translate(float(-centre_.x()), float(-centre_.y()), float(-centre_.z()));
    return m;
}

QMatrix4x4 View::projection(const QSize& window) const {
    const double aspect = window.height() > 0 ? double(window.width()) / double(window.height()) : 1.0;
    // The radius reaches the nearer edges, so the model fits a tall window as well as a wide one.
    const float h = float(aspect >= 1.0 ? radius_ : radius_ / aspect);
    const float w = float(aspect >= 1.0 ? radius_ * aspect : radius_);
    // Depth reaches far beyond the visible radius, so nothing of the model is cut by near and far.
    QMatrix4x4 p;
    p.ortho(-w, w, -h, h, -100.0f * h, 100.0f * h);
    return p;
}

void View::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("View"), 1);
    stream << centre_.x() << centre_.y() << centre_.z() << radius_;
    stream << double(rotation_.scalar()) << double(rotation_.x()) << double(rotation_.y()) << double(rotation_.z());
}

void View::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("View"), 1);
    double c[3], r, q[4];
    stream >> c[0] >> c[1] >> c[2] >> r >> q[0] >> q[1] >> q[2] >> q[3];
    checkStream(stream, QStringLiteral("View"));
    for (double v : {c[0], c[1], c[2], q[0], q[1], q[2], q[3]})
        if (!std::isfinite(v)) throw kavoro::Exception(QStringLiteral("View: a stored value is not a number."));
    if (!(std::isfinite(r) && r > 0.0)) throw kavoro::Exception(QStringLiteral("View: the stored radius %1 is not positive."), r);
    centre_ = kavoro::DVect(c[0], c[1], c[2]);
    radius_ = r;
    rotation_ = QQuaternion(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
}

} // namespace didodave
