/*
 * Lets the user pick two or three points on a plot page and reports the distance or plane they
 * define. Hovering and clicking drive one counter, state_: 2k means k points are set, 2k+1 means
 * that point k, counted from 0, follows the pointer. press calls the subclass's report when the
 * counter reaches twice the number of points, and drawPoints reads the same counter to decide what
 * to draw.
 */
#include "interactivetools.h"

#include "iconset.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/display.h"
#include "plendor005_64/displayitem.h"
#include "plendor005_64/shapes.h"
#include "plendor005_64/view.h"

#include "ostrel005_64/orientation.h"

#include <QAction>
#include <QMouseEvent>
#include <QtMath>

namespace didodave {

namespace {

// hover shows the text for the point that the next click would set; kAgain is for a finished
// measurement.
const QString kFirst = QStringLiteral("Left Click: Set First Point");
const QString kSecond = QStringLiteral("Left Click: Set Second Point, Right Click: Reset");
const QString kThird = QStringLiteral("Left Click: Set Third Point, Right Click: Reset");
const QString kAgain = QStringLiteral("Left Click: Set New First Point, Right Click: Reset");

// Six significant digits, not six decimals: 1234567 becomes 1.23457e+06.
QString number(double v) { return QString::number(v, 'g', 6); }
QString vector(const kavoro::DVect& v) {
    return QStringLiteral("(%1, %2, %3)").arg(number(v.x()), number(v.y()), number(v.z()));
}

} // namespace

InteractiveTargetPlotPage::InteractiveTargetPlotPage(QObject* parent, Display* page) : QObject(parent), page_(page) {}

void InteractiveTargetPlotPage::onTrigger(bool checked) {
    // page_ is a QPointer, so it is null for a prototype and also turns null once the page is
    // destroyed. When unchecked, the tool clears the page's target only if it is still the target
    // itself; otherwise it would switch off a tool that has since taken its place.
    if (page_.isNull()) return;
    if (checked) page_->setInteractiveTarget(this, this);
    else if (page_->interactiveTarget() == this) page_->setInteractiveTarget(nullptr, nullptr);
}

bool InteractiveTargetPlotPage::surfacePoint(const QPoint& point, kavoro::DVect* p) const {
    return !page_.isNull() && page_->getSurfacePosition(point, p);
}

// With two points the states run 0, 1 on hover, 2 on click, 3 on hover, 4 on click. At 4 the
// points stay frozen while the pointer moves, until a click starts again.
int InteractiveTargetPlotPage::hover(const QPoint& point, int points) {
    if (page_.isNull()) return 0;
    kavoro::DVect p;
    if (surfacePoint(point, &p)) {
        if (state_ == 2 * points) {
            setInteractiveMessage(kAgain);
            return 16;
        }
        // States 2k and 2k+1 place point k.
        const int k = state_ / 2;
        // Overwritten on each move, as state 2k+1 gives the same k again.
        points_[k] = p;
        state_ = 2 * k + 1;
        setInteractiveMessage(k == 0 ? kFirst : k == 1 ? kSecond : kThird);
        page_->update();
        return 16;
    }
    // The pointer has left the surface, so the point that followed it is withdrawn: 3 goes back to
    // 2, and the points already clicked stay.
    if (state_ % 2 == 1) {
        --state_;
        page_->update();
    }
    setInteractiveMessage(QStringLiteral("Right Click: Reset"));
    return 0;
}

bool InteractiveTargetPlotPage::press(QMouseEvent* event, int points) {
    if (event->button() == Qt::RightButton) {
        // With nothing to reset the click is reported as unused.
        if (state_ == 0) return false;
        state_ = 0;
        if (!page_.isNull()) page_->update();
        return true;
    }
    if (event->button() != Qt::LeftButton) return false;
    kavoro::DVect p;
    if (!surfacePoint(event->position().toPoint(), &p)) return false;
    // A click works with or without a hover before it, since 2k and 2k+1 both give k. A finished
    // set starts again at point 0.
    int k = state_ == 2 * points ? 0 : state_ / 2;
    // Two points are measured only once the pointer has moved on from the first: a click
    // before that, where the first point lies, sets the first point again.
    if (points == 2 && state_ == 2) k = 0;
    points_[k] = p;
    // Always even, which marks the point as fixed. For two points, a click in state 3 gives k = 1
    // and state 4, and the result is reported.
    state_ = 2 * (k + 1);
    // No null test is needed here, because surfacePoint succeeds only with a page.
    page_->update();
    if (state_ == 2 * points) report();
    return true;
}

void InteractiveTargetPlotPage::drawPoints(RenderTarget* target, int points) const {
    // Scales the balls with the view: a radius of 40 gives balls of radius 1. Without a view, 1.0
    // stands in.
    const double r = 0.025 * (target->getView() != nullptr ? target->getView()->radius() : 1.0);
    const QColor magenta(255, 0, 255);
    // State 5 already has a third point under the pointer, so the plane is previewed before the
    // last click.
    if (points == 3 && state_ >= 5) {
        // The plane through the three points, blended over the page: a disk about the first
        // point, wide enough to take in the other two.  Points in a line span no plane.
        const kavoro::DVect normal = (points_[1] - points_[0]).cross(points_[2] - points_[0]);
        // For (0,0,0), (3,0,0) and (0,4,0) the normal is (0,0,12) and the reach 4, the larger of
        // the two distances from the first point.
        const double reach = std::max((points_[1] - points_[0]).mag(), (points_[2] - points_[0]).mag());
        if (normal.mag() > 0.0 && reach > 0.0) {
            constexpr int kPlaneAlpha = 96;
            DisplayItem plane;
            addDisk(plane, points_[0], normal, reach, magenta, 32);
            plane.draw(*target, kPlaneAlpha);
        }
    }
    // A separate item from the plane, so the marks are drawn after it and without its alpha.
    DisplayItem marks;
    // A small ball at each point placed so far, the one following the pointer included.
    for (int k = 0; k < points && state_ >= 2 * k + 1; ++k) addSphere(marks, points_[k], r, magenta, 1);
    // The distance measured.
    if (points == 2 && state_ >= 3) marks.addLine(points_[0], points_[1], magenta);
    marks.draw(*target);
}

// The page is both parent and target, so the copy is deleted with it. The prototype's points and
// state are not carried over.
InteractiveTargetPlotPage* InteractiveTargetDistance::clone(Display* page) const {
    return new InteractiveTargetDistance(page, page);
}

// Only builds the action; it neither stores it in action_ nor connects it to onTrigger.
QAction* InteractiveTargetDistance::createAction(QObject* parent) const {
    auto* action = new QAction(parent);
    action->setIcon(icons::onOff(icons::kMeasureActive, icons::kMeasureNormal));
    action->setIconText(QStringLiteral("Measure Distance"));
    action->setText(QStringLiteral("Measure Distance"));
    action->setToolTip(QStringLiteral("Show distance between two selected points on the plot"));
    action->setCheckable(true);
    return action;
}

void InteractiveTargetDistance::interactiveRender(RenderTarget* target) { drawPoints(target, 2); }

void InteractiveTargetDistance::report() {
    // Runs from the first point to the second, so the order of the clicks decides the direction
    // reported, but not the distance.
    const kavoro::DVect d = points_[1] - points_[0];
    const QStringList rows = {
        QStringLiteral("Begin: ") + vector(points_[0]),
        QStringLiteral("End: ") + vector(points_[1]),
        QStringLiteral("Distance: ") + number(d.mag()),
        QStringLiteral("Azimuth (from +Y in degrees): ") + number(qRadiansToDegrees(kavoro::Orientation3::getAzimuthFromNorm(d))),
        QStringLiteral("Plunge (from XY plane in degrees): ") +
            number(qRadiansToDegrees(kavoro::Orientation3::getPlungeFromNorm(d))),
    };
    information(page_, QStringLiteral("Measure Distance"), rows.join(QLatin1Char('\n')));
}

InteractiveTargetPlotPage* InteractiveTargetPlane::clone(Display* page) const { return new InteractiveTargetPlane(page, page); }

QAction* InteractiveTargetPlane::createAction(QObject* parent) const {
    auto* action = new QAction(parent);
    action->setIcon(icons::onOff(icons::kDefinePlaneActive, icons::kDefinePlaneNormal));
    action->setIconText(QStringLiteral("Define Plane"));
    action->setText(QStringLiteral("Define Plane"));
    action->setToolTip(QStringLiteral("Show plane defined as three points on the plot"));
    action->setCheckable(true);
    return action;
}

void InteractiveTargetPlane::interactiveRender(RenderTarget* target) { drawPoints(target, 3); }

void InteractiveTargetPlane::report() {
    // The same cross product as in drawPoints, so the reported plane is the one drawn. The angles
    // come in radians and are converted for display.
    const kavoro::Orientation3 o((points_[1] - points_[0]).cross(points_[2] - points_[0]));
    const QStringList rows = {
        QStringLiteral("First: ") + vector(points_[0]),
        QStringLiteral("Second: ") + vector(points_[1]),
        QStringLiteral("Third: ") + vector(points_[2]),
        QStringLiteral("Normal: ") + vector(o.getNormal()),
        QStringLiteral("Dip: ") + number(qRadiansToDegrees(o.getDip())),
        QStringLiteral("Dip Direction: ") + number(qRadiansToDegrees(o.getDipDirection())),
    };
    information(page_, QStringLiteral("Define Plane"), rows.join(QLatin1Char('\n')));
}

} // namespace didodave
