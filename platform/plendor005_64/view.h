#pragma once
// The camera of a plot page.  It looks at a centre point from an eye that lies distance model
// units away along the view's normal, turned by a rotation; with no rotation it looks down the
// z axis with x to the right and y up.  At the centre's depth the window shows radius divided
// by magnification model units from the centre to the nearer pair of window edges (top and
// bottom of a wide window, left and right of a tall one), in every projection mode:
//   - Parallel: an orthographic projection; the eye only places the clipping planes.
//   - Model: a perspective projection from the eye; turns (rotate) pivot about the centre.
//   - First Person: a perspective projection from the eye; turns (rotate) pivot about the eye.
// The clipping distances are percentages of the distance, measured from the eye; 0 leaves
// that side unclipped.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QDataStream>
#include <QMatrix4x4>
#include <QPoint>
#include <QQuaternion>
#include <QSize>

namespace didodave {

class View {
public:
    enum ViewMode { Parallel = 0, Model = 1, FirstPerson = 2 };

    View() = default;

    const kavoro::DVect& centre() const { return centre_; }
    double radius() const { return radius_; }
    const QQuaternion& rotation() const { return rotation_; }
    double distance() const { return distance_; }
    double magnification() const { return magnification_; }
    int viewMode() const { return mode_; }
    bool isPerspective() const { return mode_ != Parallel; }
    double minClipPlaneDistance() const { return minClip_; }
    double maxClipPlaneDistance() const { return maxClip_; }
    // The eye point: the centre moved by the distance along the normal towards the viewer.
    kavoro::DVect eye() const;
    // The unit direction from the centre towards the viewer.
    kavoro::DVect normal() const;
    // The unit direction in which a point p is seen from: towards the eye in perspective, the
    // normal in the parallel mode.  A face whose outward normal points this way faces the viewer.
    kavoro::DVect towardsViewer(const kavoro::DVect& p) const;
    // Model units from the centre to the nearer window edges at the centre's depth.
    double visibleRadius() const { return radius_ / magnification_; }

    void setCentre(const kavoro::DVect& c) { centre_ = c; }
    // A radius that is not positive and finite is refused (the view keeps its radius); the same
    // holds for the distance and the magnification.
    void setRadius(double r);
    void setDistance(double d);
    void setMagnification(double m);
    // A mode outside Parallel, Model and First Person is refused.
    void setViewMode(int mode);
    // Percentages of the distance; values that are not finite are refused, others are kept
    // within plus and minus 1e10.
    void setMinClipPlaneDistance(double percent);
    void setMaxClipPlaneDistance(double percent);
    // Takes the rotation about the centre, in every mode.
    void setRotation(const QQuaternion& q);
    // In the First Person mode the eye moves there and keeps looking the same way; otherwise the
    // view looks from there at the centre, turned the least way.  An eye on the centre (or not
    // finite) is refused.
    void setEye(const kavoro::DVect& e);
    // Turns the view about its centre to look square onto a plane of that normal, the model's z
    // axis upwards on the screen (y where the plane is horizontal), without a turn about the
    // screen's normal: from the normal's side, or from the other side when the view already
    // looks from the normal's side, so that doing it again looks at the plane's other face.  A
    // normal of no length (or not finite) is refused.
    void snapToNormal(const kavoro::DVect& n);

    // Turns the view by degrees about the screen's vertical axis (dx) and horizontal axis (dy),
    // about the pivot; dz turns the picture clockwise about the screen's normal.
    void rotate(double dx, double dy, double dz = 0.0);
    // Turns the view as a drag from one point to another over an area of that size (pixels, y
    // down) does.  In the plane (outOfPlane false) the model turns about the screen's in-plane
    // axes the way the pointer moved: a drag across the area's whole width turns it half a turn
    // about the screen's vertical axis, one down its whole height half a turn about the
    // horizontal axis.  Out of plane (outOfPlane true) it turns about the axis out of the
    // screen's plane, its normal: the picture follows the angle the pointer sweeps about the
    // area's middle, so circling the pointer clockwise turns the picture clockwise.
    void dragRotate(const QPoint& from, const QPoint& to, const QSize& area, bool outOfPlane);
    // Moves the picture as a drag from one point to another over an area of that size does: a
    // drag across the area's shorter side moves it by the pan scale, the way the pointer moved.
    // shift moves it further by model units to the right, up the screen and towards the viewer
    // (a zero vector: the drag alone).
    void dragTranslate(const QPoint& from, const QPoint& to, const QSize& area, const kavoro::DVect& shift);
    // A drag that turns the view is in progress (set while the mouse button is held): the page
    // then draws its sketch when the shared sketch mode is on.  Not part of what the view saves
    // or compares.
    void setDragRotating(bool on) { dragRotating_ = on; }
    bool isDragRotating() const { return dragRotating_; }
    // Moves the picture by model units to the right and up the screen (the centre moves the
    // other way).
    void translate(double right, double up);
    // The length a pan step is measured in: what the window shows from the centre to its
    // nearer edges.
    double panScale() const { return visibleRadius(); }
    // Scales the radius and the distance by the factor, so a perspective view moves its eye
    // in or out and keeps its angle; a factor that is not positive and finite does nothing.
    void scaleView(double factor);
    // Zooms as a mouse wheel turned by delta eighths of a degree does: one notch (120) towards
    // the user scales the view by 1/1.1, a step of the zoom wheel; fine takes a tenth of that.
    void wheelZoom(int delta, bool fine);
    // Looks at the whole extent from the front, unmagnified and unclipped, in its mode; an empty
    // extent gives the unit view at the origin.
    void reset(const kavoro::Cube<double>& extent);
    // Looks at the whole extent unmagnified, as reset does, but from the direction, in the mode
    // and with the clip planes the view has.
    void fitTo(const kavoro::Cube<double>& extent);

    // The model-to-eye transformation (the eye at the origin looking down -z) and the projection
    // for a window of that size.
    QMatrix4x4 modelView() const;
    QMatrix4x4 projection(const QSize& window) const;

    // Writes and reads the view's block "View"; restore throws kavoro::Exception on damage.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

    bool operator==(const View& o) const {
        return centre_ == o.centre_ && radius_ == o.radius_ && rotation_ == o.rotation_ &&
               distance_ == o.distance_ && magnification_ == o.magnification_ && mode_ == o.mode_ &&
               minClip_ == o.minClip_ && maxClip_ == o.maxClip_;
    }

private:
    // Takes the rotation and, in the First Person mode, moves the centre so the eye stays put.
    void turnTo(const QQuaternion& q);

    kavoro::DVect centre_{0.0, 0.0, 0.0};
    double radius_ = 1.0;
    QQuaternion rotation_;
    double distance_ = 4.0;
    double magnification_ = 1.0;
    int mode_ = Parallel;
    double minClip_ = 0.0;
    double maxClip_ = 0.0;
    bool dragRotating_ = false;
};

} // namespace didodave
