/*
 * Gives cuts of one, two and three planes their control rows, their save and restore, and the
 * shapes shown while they are manipulated. CutPlaneKind holds the shared part: an edit of a plane,
 * a drag of the wedge's handle or a restore ends in one of its change methods, which stores the
 * value and emits signals that the rows listen to. The single plane adds steps along its normal,
 * by an increment that can follow the view's size. The wedge adds an angle, set from a row or by
 * dragging a handle. The registry at the end creates one object of each kind.
 */
#include "cutplaneobjects.h"

#include "iconset.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/displayitem.h"
#include "plendor005_64/rendertarget.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"
#include "plendor005_64/view.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QToolButton>
#include <QtMath>

#include <cmath>
#include <limits>

namespace didodave {

namespace {
constexpr double kMax = std::numeric_limits<double>::max();

// v turned about axis (any length but 0) by angle radians, right-handed (Rodrigues).
DVect rotatedAbout(const DVect& axis, const DVect& v, double angle) {
    const DVect k = axis.unit();
    // A quarter turn of (1,0,0) about (0,0,2): k is (0,0,1), k x v is (0,1,0) and k.v is 0, so the
    // result is (0,1,0). The length of v is kept.
    return v * std::cos(angle) + k.cross(v) * std::sin(angle) + k * (k.dot(v) * (1.0 - std::cos(angle)));
}

// The unit vector of v, or v itself when it has no length.
DVect unitOrSelf(const DVect& v) { return v.mag2() > 0.0 ? v.unit() : v; }

// A quarter of the model length that the view shows from its centre to the nearer window
// edges: the shapes drawn while a cut is manipulated reach twice as far, half way to the
// window's edge, so that they stay in view around an origin off the page's centre.
double handleScale(const RenderTarget& target) {
    const View fallback;
    return 0.25 * (target.getView() != nullptr ? *target.getView() : fallback).visibleRadius();
}

// How a wedge or an octant shows while it is manipulated: its faces, blended over the page,
// the edges, and the origin as a point.
void drawShape(RenderTarget& target, const DisplayItem& faces, const DisplayItem& edges, const DVect& origin) {
    constexpr int kFaceAlpha = 128;
    constexpr int kEdgeAlpha = 200;
    faces.draw(target, kFaceAlpha);
    // The edges take their opacity from the target, so the old alpha is put back before the origin
    // point is drawn. The line width is not put back; it stays at 1.
    const int previous = target.alpha();
    target.setAlpha(kEdgeAlpha);
    target.setLineWidth(1.0);
    edges.draw(target);
    target.setAlpha(previous);
    DisplayItem point;
    point.setPointSize(7.0);
    point.addPoint(origin, QColor(Qt::blue));
    point.draw(target);
}

QColor faceColor() { return QColor(Qt::blue).lighter(150); }

} // namespace

// The equality test ends the round trip between plane and edits: if an edit reports back the value
// that a signal just gave it, nothing more is emitted. A new normal can move both angles, so all
// three signals go out, with values read back from the plane so that listeners show what was
// stored.
void CutPlaneKind::changeNormal(int i, const DVect& v) {
    if (getNormalUser(i) == v) return;
    setNormal(i, v);
    emit planeNormalChanged(i, getNormalUser(i));
    emit planeDipChanged(i, getDip(i));
    emit planeDipDirectionChanged(i, getDipDirection(i));
    afterPlaneChange();
}

// Announces the normal and the dip but not the dip direction, so it counts on setDip() leaving
// that angle alone. changeDipDirection() is its mirror image.
void CutPlaneKind::changeDip(int i, double d) {
    if (getDip(i) == d) return;
    setDip(i, d);
    emit planeNormalChanged(i, getNormalUser(i));
    emit planeDipChanged(i, getDip(i));
    afterPlaneChange();
}

void CutPlaneKind::changeDipDirection(int i, double d) {
    if (getDipDirection(i) == d) return;
    setDipDirection(i, d);
    emit planeNormalChanged(i, getNormalUser(i));
    emit planeDipDirectionChanged(i, getDipDirection(i));
    afterPlaneChange();
}

void CutPlaneKind::addControls(QWidget* content) {
    auto* origin = new AttributeWidget(QStringLiteral("Origin"), content);
    origin->setObjectName(QStringLiteral("Origin"));
    origin->setWhatsThis(QStringLiteral("Specifies\\indicates the point through which every plane of the cut passes"));
    DVectEdit* originEdit = origin->addDVectTool(getOrigin(), -kMax, kMax);
    connect(originEdit, &DVectEdit::dvectChanged, this, [this](const DVect& v) { setOrigin(v); });
    connect(this, &CutPlaneObject::originChanged, originEdit, &DVectEdit::setDVect);
    // The rows every cut has come first, then each plane's.
    Entity::addControls(content);
    for (int i = 0; i < planeCount(); ++i) {
        const QString n = planeSuffix(i);
        auto* normal = new AttributeWidget(QStringLiteral("Normal") + n, content);
        normal->setObjectName(QStringLiteral("Normal") + n);
        DVectEdit* normalEdit = normal->addDVectTool(getNormal(i), -kMax, kMax);
        connect(normalEdit, &DVectEdit::dvectChanged, this, [this, i](const DVect& v) { changeNormal(i, v); });
        auto* dip = new AttributeWidget(n.isEmpty() ? QStringLiteral("Dip/DD") : QStringLiteral("Dip%1/DD%1").arg(n),
                                        content);
        dip->setObjectName(QStringLiteral("Dip/DD") + n);
        DoubleEdit* dipEdit = dip->addDoubleTool(getDip(i), -360.0, 360.0);
        DoubleEdit* ddEdit = dip->addDoubleTool(getDipDirection(i), -360.0, 360.0);
        dip->addStretchTool(1);
        if (planeCount() == 1) {
            normal->setWhatsThis(QStringLiteral("Specifies\\indicates the x,y,z coordinates of the cutting plane's normal"));
            dip->setWhatsThis(
                QStringLiteral("Specifies\\indicates the dip and dip direction (angles) of the cutting plane"));
        } else {
            // Limits planeCount() to three, as the array in restore() does; a kind with more
            // planes needs both enlarged.
            static const char* const ordinals[3] = {"first", "second", "third"};
            const QString which = QStringLiteral("%1 plane of the %2").arg(QLatin1String(ordinals[i]), getName().toLower());
            normal->setWhatsThis(QStringLiteral("Specifies\\indicates the x,y,z coordinates of the normal for the ") + which);
            dip->setWhatsThis(QStringLiteral("Specifies\\indicates the dip and dip direction (angles) of the ") + which);
        }
        // Looks square onto the plane; pressed again, onto its other face.
        auto* snap = new AttributeWidget(QStringLiteral("Snap View"), content);
        snap->setObjectName(QStringLiteral("Snap View") + n);
        snap->setWhatsThis(QStringLiteral("Snaps the view to an orientation with no z-rotation (successive uses of this "
                                          "button will toggle the view between the two orientations that satisfy that "
                                          "condition)"));
        // The connection to emitSnapToNormal captures no plane index, unlike the lambdas around
        // it, so the row carries the index as its id.
        snap->setId(i);
        snap->addButtonTool(icons::plain(icons::kSnapToPlane));
        snap->addStretchTool(1);
        connect(snap, &AttributeWidget::buttonPressed, this, &CutPlaneObject::emitSnapToNormal);
        connect(dipEdit, &DoubleEdit::doubleChanged, this, [this, i](const double& d) { changeDip(i, d); });
        connect(ddEdit, &DoubleEdit::doubleChanged, this, [this, i](const double& d) { changeDipDirection(i, d); });
        // All planes share these signals, so each edit filters by its own index. With the edit as
        // context object the connection ends when the edit is destroyed, and the captured pointer
        // is not used after that.
        connect(this, &CutPlaneKind::planeNormalChanged, normalEdit, [normalEdit, i](int plane, const DVect& v) {
            if (plane == i) normalEdit->setDVect(v);
        });
        connect(this, &CutPlaneKind::planeDipChanged, dipEdit, [dipEdit, i](int plane, const double& d) {
            if (plane == i) dipEdit->setDouble(d);
        });
        connect(this, &CutPlaneKind::planeDipDirectionChanged, ddEdit, [ddEdit, i](int plane, const double& d) {
            if (plane == i) ddEdit->setDouble(d);
        });
    }
}

// Writes the base object's data, then a block with three numbers for each plane, then what
// saveExtra() adds while the block is still open. restore() reads in the same order, so the two
// must change together.
void CutPlaneKind::save(QDataStream& stream) const {
    CutPlaneObject::save(stream);
    SaveBlock block(stream, blockName(), blockVersion());
    for (int i = 0; i < planeCount(); ++i) {
        const DVect n = getNormalUser(i);
        stream << n.x() << n.y() << n.z();
    }
    saveExtra(stream);
}

void CutPlaneKind::restore(QDataStream& stream) {
    CutPlaneObject::restore(stream);
    RestoreBlock block(stream, blockName(), blockVersion());
    DVect normals[3];
    for (int i = 0; i < planeCount(); ++i) {
        double x = 0.0, y = 0.0, z = 0.0;
        stream >> x >> y >> z;
        normals[i] = DVect(x, y, z);
    }
    checkStream(stream, blockName());
    // The normals are applied only after all of them were read and the stream was checked. Going
    // through changeNormal() lets rows that are already shown follow the restored values.
    for (int i = 0; i < planeCount(); ++i) changeNormal(i, normals[i]);
    restoreExtra(stream, block.version());
}

// ---------------------------------------------------------------- one plane

CutPlaneObjectSimple::CutPlaneObjectSimple(QObject* parent) : CutPlaneKind(new CPSimple, parent) {}

// Setting a value ends automatic mode, even if the value equals the current one. The flag is
// cleared before the signals go out: the check box then calls setNormalIncrementAuto(false), which
// finds no change and stops.
void CutPlaneObjectSimple::setNormalIncrement(const double& d) {
    if (incrementAuto_) {
        increment_ = d;
        incrementAuto_ = false;
        emit normalIncrementAutoChanged(false);
        emit normalIncrementChanged(increment_);
        return;
    }
    if (d == increment_) return;
    increment_ = d;
    emit normalIncrementChanged(d);
}

// Switching automatic mode on keeps the present increment until refreshAutomaticIncrement() next
// runs.
void CutPlaneObjectSimple::setNormalIncrementAuto(bool b) {
    if (b == incrementAuto_) return;
    incrementAuto_ = b;
    emit normalIncrementAutoChanged(b);
}

void CutPlaneObjectSimple::setNormalIncrementTarget(const double& d) {
    if (d == incrementTarget_) return;
    incrementTarget_ = d;
    emit normalIncrementTargetChanged(d);
    renderRequired();
}

void CutPlaneObjectSimple::incrementNormalPos() { setOrigin(getOrigin() + getNormal(0) * increment_); }

void CutPlaneObjectSimple::incrementNormalNeg() { setOrigin(getOrigin() - getNormal(0) * increment_); }

// Assigns increment_ directly, because setNormalIncrement() would switch automatic mode off. A
// view radius of 200 and a target of 0.05 give an increment of 10. Without a view the last
// increment stays in use.
void CutPlaneObjectSimple::refreshAutomaticIncrement(const RenderTarget& target) {
    if (!incrementAuto_ || target.getView() == nullptr) return;
    const double automatic = target.getView()->radius() * incrementTarget_;
    if (automatic == increment_) return;
    increment_ = automatic;
    emit normalIncrementChanged(increment_);
}

bool CutPlaneObjectSimple::wheelEvent(RenderTarget* target, QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) return CutPlaneKind::wheelEvent(target, event);
    event->accept();
    const int accumulated = event->angleDelta().y() + wheelRemainder_;
    // Fine-grained wheels send less than a notch of 120 at a time, so the rest is carried over. A
    // delta of 50 is only stored; a following 100 makes 150, which is one step with 30 left.
    // Division truncates toward zero, so -150 gives one step back and leaves -30.
    const int steps = accumulated / 120;
    if (steps == 0) {
        wheelRemainder_ = accumulated;
        return true;
    }
    refreshAutomaticIncrement(*target);
    wheelRemainder_ = accumulated - steps * 120;
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps > 0) incrementNormalPos();
        else incrementNormalNeg();
    }
    return true;
}

bool CutPlaneObjectSimple::keyPressEvent(RenderTarget* target, QKeyEvent* event) {
    if (event->matches(QKeySequence::MoveToPreviousPage)) {
        refreshAutomaticIncrement(*target);
        incrementNormalPos();
    } else if (event->matches(QKeySequence::MoveToNextPage)) {
        refreshAutomaticIncrement(*target);
        incrementNormalNeg();
    } else {
        return CutPlaneKind::keyPressEvent(target, event);
    }
    event->accept();
    return true;
}

void CutPlaneObjectSimple::interactiveRender(RenderTarget* target) {
    // Refreshing on each drawing lets the increment shown in the row follow the view's radius
    // without a key or wheel step.
    refreshAutomaticIncrement(*target);
    CutPlaneKind::interactiveRender(target);
}

void CutPlaneObjectSimple::addControls(QWidget* content) {
    CutPlaneKind::addControls(content);
    auto* move = new AttributeWidget(QStringLiteral("Move Normal"), content);
    move->setObjectName(QStringLiteral("Move Normal"));
    move->setWhatsThis(QStringLiteral("Nudges the cutting plane along the normal using the buttons provided.  A default "
                                      "nudge increment is provided using the \"auto\" checkbox, but the user may "
                                      "override this and supply a different value by unchecking the \"auto\" box."));
    QToolButton* back = move->addButtonTool(icons::plain(icons::kLeft));
    back->setToolTip(QStringLiteral("Move origin in negative normal direction (PgDn or Ctrl+Wheel)."));
    QToolButton* forth = move->addButtonTool(icons::plain(icons::kRight));
    forth->setToolTip(QStringLiteral("Move origin in normal direction (PgUp or Ctrl+Wheel)."));
    move->addLabelTool(QStringLiteral("Auto"));
    QCheckBox* autoBox = move->addBoolTool(incrementAuto_);
    DoubleEdit* increment = move->addDoubleTool(increment_, 0.0, kMax);
    increment->setEnabled(!incrementAuto_);
    move->addStretchTool(1);
    connect(back, &QToolButton::clicked, this, &CutPlaneObjectSimple::incrementNormalNeg);
    connect(forth, &QToolButton::clicked, this, &CutPlaneObjectSimple::incrementNormalPos);
    connect(autoBox, &QCheckBox::toggled, this, &CutPlaneObjectSimple::setNormalIncrementAuto);
    connect(this, &CutPlaneObjectSimple::normalIncrementAutoChanged, autoBox, &QCheckBox::setChecked);
    // toggled() fires only on a change, so the edit's first enabled state had to be set by hand
    // above.
    connect(autoBox, &QCheckBox::toggled, increment, &QWidget::setDisabled);
    connect(increment, &DoubleEdit::doubleChanged, this, &CutPlaneObjectSimple::setNormalIncrement);
    connect(this, &CutPlaneObjectSimple::normalIncrementChanged, increment, &DoubleEdit::setDouble);
    // The fraction of the view that the automatic increment takes sits inside the move row.
    auto* target = new AttributeWidget(QStringLiteral("Target"), move);
    target->setObjectName(QStringLiteral("Target"));
    target->setWhatsThis(QStringLiteral("Specifies\\indicates the increment of adjustment that will be used when the "
                                        "\"move normel\" buttons are pressed"));
    DoubleEdit* fraction = target->addDoubleTool(incrementTarget_, 0.0, kMax);
    connect(fraction, &DoubleEdit::doubleChanged, this, &CutPlaneObjectSimple::setNormalIncrementTarget);
    connect(this, &CutPlaneObjectSimple::normalIncrementTargetChanged, fraction, &DoubleEdit::setDouble);
}

void CutPlaneObjectSimple::saveExtra(QDataStream& stream) const {
    stream << increment_ << incrementAuto_ << incrementTarget_;
}

void CutPlaneObjectSimple::restoreExtra(QDataStream& stream, qint32 version) {
    // Blocks below version 1 are read no further, and the current increment settings stay.
    if (version < 1) return;
    double increment = 0.0, target = 0.0;
    bool isAuto = true;
    stream >> increment >> isAuto >> target;
    checkStream(stream, blockName());
    // The increment must come before the flag, because setting it in automatic mode switches that
    // mode off. With 5 and true in the stream, this call stores 5 and clears the flag, and the
    // next one sets it again; in reverse order the flag would end up false.
    if (incrementAuto_ || increment != increment_) setNormalIncrement(increment);
    setNormalIncrementAuto(isAuto);
    setNormalIncrementTarget(target);
}

// ---------------------------------------------------------------- wedge

CutPlaneObjectWedge::CutPlaneObjectWedge(QObject* parent) : CutPlaneKind(new CPWedge, parent) {}

// The angle is 180 degrees less the angle between the normals, which are taken as unit vectors:
// perpendicular normals give 90, equal ones 180, opposite ones 0. The clamp is needed because
// rounding can push the dot product just past 1, where acos yields NaN.
double CutPlaneObjectWedge::wedgeAngle() const {
    const double c = std::clamp(getNormal(0).dot(getNormal(1)), -1.0, 1.0);
    return 180.0 - qRadiansToDegrees(std::acos(c));
}

void CutPlaneObjectWedge::setWedgeAngle(const double& w) {
    const double current = wedgeAngle();
    if (w == current) return;
    const DVect n1 = getNormal(0), n2 = getNormal(1);
    // Plane 1 stays put and plane 2 turns about the shared line. A positive turn about n1 x n2
    // opens the normals and so narrows the wedge: from 90 to 60 degrees, n2 turns by +30 and the
    // normals end up 120 apart.
    changeNormal(1, rotatedAbout(n1.cross(n2), n2, qDegreesToRadians(current - w)));
}

// The end of the line that interactiveRender() draws as the handle, o + d2 there. Both must use
// the same direction and length, or the pointer would miss the visible line.
DVect CutPlaneObjectWedge::handleEnd(const RenderTarget& target) const {
    const DVect a = unitOrSelf(getNormal(0).cross(getNormal(1)));
    return getOrigin() + getNormal(1).cross(a) * (2.0 * handleScale(target));
}

// Tests the base class's targets first, and a ModeMove found there wins with onHandle_ still
// false. A hit on the handle also returns ModeMove, so onHandle_ alone tells interactiveMove()
// which of the two drags is meant. It is reset on each call so that no earlier hit lingers.
int CutPlaneObjectWedge::getModeFromPosition(RenderTarget* target, const QPoint& point) {
    onHandle_ = false;
    const int mode = CutPlaneKind::getModeFromPosition(target, point);
    if (mode == ModeMove) return mode;
    const QPointF w0 = toWindow(*target, getOrigin());
    const QPointF w2 = toWindow(*target, handleEnd(*target));
    QPointF u = w2 - w0;
    const double length = std::hypot(u.x(), u.y());
    if (length > 0.0) u /= length;
    // The tolerance grows with the window: 640 pixels of width give 10. A handle 100 pixels long
    // is then hit up to 10 pixels to either side and from 10 to 110 along it, which leaves the
    // area next to the origin free.
    const double k = double(target->getWindowSize().width() / 64);
    const QPointF across(-u.y(), u.x());
    const QPointF p = QPointF(point) - w0;
    const double off = QPointF::dotProduct(p, across);
    if (std::abs(off) > k) return mode;
    const double along = QPointF::dotProduct(p - across * off, u);
    if (along < k || along > k + length) return mode;
    onHandle_ = true;
    setInteractiveMessage(QStringLiteral("Left Drag: Change Wedge Angle"));
    return ModeMove;
}

void CutPlaneObjectWedge::interactiveMove(RenderTarget* target) {
    if (getMode() != ModeMove || !onHandle_) {
        CutPlaneKind::interactiveMove(target);
        return;
    }
    // The angle the pointer swept around the origin on the screen since the drag started.
    const QPointF o = toWindow(*target, getOrigin());
    const double ox = std::trunc(o.x()), oy = std::trunc(o.y());
    const QPoint s = getStartPosWin(), d = getOffsetWin();
    const double a0 = std::atan2(s.y() - oy, s.x() - ox);
    // atan2 jumps at half a turn, so the loop brings the sweep into the range from 0 to a full
    // turn. From 170 to -170 degrees a1 becomes 190, a sweep of 20; a sweep of -10 becomes 350,
    // which is the same rotation.
    double a1 = std::atan2(s.y() + d.y() - oy, s.x() + d.x() - ox);
    while (a0 > a1) a1 += 2.0 * M_PI;
    // Window rows count down the screen: a sweep that is positive there turns plane 2 the way
    // the pointer went when the shared line points away from the viewer.
    const DVect axis = getNormal(0).cross(getNormal(1));
    // Parallel planes share no line to turn about, and the rotation needs an axis with a length.
    if (axis.mag2() == 0.0) return;
    const View fallback;
    const DVect lookingAlong = -(target->getView() != nullptr ? *target->getView() : fallback).normal();
    // The axis reverses when plane 2 is dragged past the point where the normals are parallel. The
    // factor then changes sign with it, so the turn keeps its direction on the screen.
    const double factor = lookingAlong.dot(axis) < 0.0 ? 1.0 : -1.0;
    // Turns the normal from the start of the drag, not the current one, since the sweep is
    // measured from the start as well; otherwise each move would add the whole sweep again.
    const DVect turned = rotatedAbout(axis, startNormal(1), -(a1 - a0) * factor);
    if (turned != getNormalUser(1)) changeNormal(1, turned);
}

void CutPlaneObjectWedge::interactiveRender(RenderTarget* target) {
    const double r2 = 2.0 * handleScale(*target);
    const DVect n1 = getNormal(0), n2 = getNormal(1), o = getOrigin();
    const DVect a = unitOrSelf(n1.cross(n2));
    const DVect lower = o - a * r2, upper = o + a * r2;
    // The operand orders differ so that each face runs to the side the other plane's normal points
    // to. With n1 = (1,0,0) and n2 = (0,1,0), a is (0,0,1), d1 points along (0,1,0) and d2 along
    // (1,0,0).
    const DVect d1 = a.cross(n1) * r2, d2 = n2.cross(a) * r2;
    DisplayItem faces, edges;
    const QColor face = faceColor(), edge(Qt::blue);
    faces.addQuad(lower, upper, upper + d1, lower + d1, face);
    faces.addQuad(lower, upper, upper + d2, lower + d2, face);
    edges.addLine(lower, upper, edge);
    // Only plane 1 gets an edge line here; the handle drawn last takes that place on plane 2.
    edges.addLine(o, o + d1, edge);
    drawShape(*target, faces, edges, o);
    // The angle handle, thicker than the edges.
    DisplayItem handle;
    handle.addLine(o, o + d2, QColor(Qt::yellow).darker(120));
    target->setLineWidth(3.0);
    handle.draw(*target);
    target->setLineWidth(1.0);
}

void CutPlaneObjectWedge::addControls(QWidget* content) {
    CutPlaneKind::addControls(content);
    auto* row = new AttributeWidget(QStringLiteral("Wedge Angle"), content);
    row->setObjectName(QStringLiteral("Wedge Angle"));
    row->setWhatsThis(QStringLiteral("Specifies\\indicates the angle formed at the intersection of the wedge planes"));
    DoubleEdit* edit = row->addDoubleTool(wedgeAngle(), -360.0, 360.0);
    row->addStretchTool(1);
    connect(edit, &DoubleEdit::doubleChanged, this, &CutPlaneObjectWedge::setWedgeAngle);
    connect(this, &CutPlaneObjectWedge::wedgeAngleChanged, edit, &DoubleEdit::setDouble);
}

CutPlaneObjectOctant::CutPlaneObjectOctant(QObject* parent) : CutPlaneKind(new CPOctant, parent) {}

void CutPlaneObjectOctant::interactiveRender(RenderTarget* target) {
    const DVect n1 = getNormal(0), n2 = getNormal(1), n3 = getNormal(2), o = getOrigin();
    // Each cross product is the direction of the line that two planes share. For parallel planes
    // it stays zero, and the faces that use it collapse instead of dividing by a zero length.
    const DVect a12 = unitOrSelf(n1.cross(n2)), a23 = unitOrSelf(n2.cross(n3)), a31 = unitOrSelf(n3.cross(n1));
    // The edges point into the octant that the three planes bound on their normals' sides.
    const double x = (n1.cross(n2).dot(n3) < 0.0 ? -2.0 : 2.0) * handleScale(*target);
    DisplayItem faces, edges;
    const QColor face = faceColor(), edge(Qt::blue);
    // Each face is spanned by the two edges that lie in its plane: a12 and a23 both lie in plane
    // 2, a12 and a31 in plane 1, a31 and a23 in plane 3.
    faces.addQuad(o, o + a12 * x, o + (a12 + a23) * x, o + a23 * x, face);
    faces.addQuad(o, o + a12 * x, o + (a12 + a31) * x, o + a31 * x, face);
    faces.addQuad(o, o + a31 * x, o + (a31 + a23) * x, o + a23 * x, face);
    for (const DVect& e : {a12, a23, a31}) edges.addLine(o, o + e * x, edge);
    drawShape(*target, faces, edges, o);
}

CutPlaneRegistryGui::CutPlaneRegistryGui(QObject* parent) : CutPlaneRegistry(parent) {
    add(new CutPlaneObjectSimple);
    add(new CutPlaneObjectWedge);
    add(new CutPlaneObjectOctant);
}

} // namespace didodave
