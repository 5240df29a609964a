#pragma once
// The camera of a plot page: an orthographic view of the model around a centre point, turned
// by a rotation and showing radius model units from the centre to the nearer pair of window
// edges (top and bottom of a wide window, left and right of a tall one).  With no rotation the view looks down the z axis:
// x to the right, y up.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QDataStream>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QSize>

namespace didodave {

class View {
public:
    View() = default;

    const kavoro::DVect& centre() const { return centre_; }
    double radius() const { return radius_; }
    const QQuaternion& rotation() const { return rotation_; }

    void setCentre(const kavoro::DVect& c) { centre_ = c; }
    // A radius that is not positive and finite is refused (the view keeps its radius).
    void setRadius(double r);
    void setRotation(const QQuaternion& q) { rotation_ = q.normalized(); }

    // Turns the model by degrees about the screen's vertical axis (dx) and horizontal axis (dy).
    void rotate(double dx, double dy);
    // Looks at the whole extent from the front; an empty extent gives the unit view at the origin.
    void reset(const kavoro::Cube<double>& extent);

    // The model-to-eye transformation and the projection for a window of that size.
    QMatrix4x4 modelView() const;
    QMatrix4x4 projection(const QSize& window) const;

    // Writes and reads the view's block "View"; restore throws kavoro::Exception on damage.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

    bool operator==(const View& o) const {
        return centre_ == o.centre_ && radius_ == o.radius_ && rotation_ == o.rotation_;
    }

private:
    kavoro::DVect centre_{0.0, 0.0, 0.0};
    double radius_ = 1.0;
    QQuaternion rotation_;
};

} // namespace didodave
