#include "cutplaneobjects.h"

#include "iconset.h"

#include "plendor005_64/attributewidget.h"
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
} // namespace

void CutPlaneKind::changeNormal(int i, const DVect& v) {
    if (getNormalUser(i) == v) return;
    setNormal(i, v);
    emit planeNormalChanged(i, getNormalUser(i));
    emit planeDipChanged(i, getDip(i));
    emit planeDipDirectionChanged(i, getDipDirection(i));
    afterPlaneChange();
}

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
        snap->setId(i);
        snap->addButtonTool(icons::plain(icons::kSnapToPlane));
        snap->addStretchTool(1);
        connect(snap, &AttributeWidget::buttonPressed, this, &CutPlaneObject::emitSnapToNormal);
        connect(dipEdit, &DoubleEdit::doubleChanged, this, [this, i](const double& d) { changeDip(i, d); });
        connect(ddEdit, &DoubleEdit::doubleChanged, this, [this, i](const double& d) { changeDipDirection(i, d); });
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
    Entity::addControls(content);
}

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
    for (int i = 0; i < planeCount(); ++i) changeNormal(i, normals[i]);
    restoreExtra(stream, block.version());
}

// ---------------------------------------------------------------- one plane

CutPlaneObjectSimple::CutPlaneObjectSimple(QObject* parent) : CutPlaneKind(new CPSimple, parent) {}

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

void CutPlaneObjectSimple::setNormalIncrementAuto(bool b) {
    if (b == incrementAuto_) return;
    incrementAuto_ = b;
    emit normalIncrementAutoChanged(b);
}

void CutPlaneObjectSimple::incrementNormalPos() { setOrigin(getOrigin() + getNormal(0) * increment_); }

void CutPlaneObjectSimple::incrementNormalNeg() { setOrigin(getOrigin() - getNormal(0) * increment_); }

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
    refreshAutomaticIncrement(*target);
    CutPlaneKind::interactiveRender(target);
}

void CutPlaneObjectSimple::addControls(QWidget* content) {
    CutPlaneKind::addControls(content);
    auto* move = new AttributeWidget(QStringLiteral("Move Normal"), content);
    move->setObjectName(QStringLiteral("Move Normal"));
    move->setWhatsThis(QStringLiteral("Nudges the cutting plane along the normal using the buttons provided."));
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
    connect(autoBox, &QCheckBox::toggled, increment, &QWidget::setDisabled);
    connect(increment, &DoubleEdit::doubleChanged, this, &CutPlaneObjectSimple::setNormalIncrement);
    connect(this, &CutPlaneObjectSimple::normalIncrementChanged, increment, &DoubleEdit::setDouble);
}

void CutPlaneObjectSimple::saveExtra(QDataStream& stream) const {
    stream << increment_ << incrementAuto_ << incrementTarget_;
}

void CutPlaneObjectSimple::restoreExtra(QDataStream& stream, qint32 version) {
    if (version < 1) return;
    double increment = 0.0, target = 0.0;
    bool isAuto = true;
    stream >> increment >> isAuto >> target;
    checkStream(stream, blockName());
    if (incrementAuto_ || increment != increment_) setNormalIncrement(increment);
    setNormalIncrementAuto(isAuto);
    incrementTarget_ = target;
}

// ---------------------------------------------------------------- wedge

CutPlaneObjectWedge::CutPlaneObjectWedge(QObject* parent) : CutPlaneKind(new CPWedge, parent) {}

double CutPlaneObjectWedge::wedgeAngle() const {
    const double c = std::clamp(getNormal(0).dot(getNormal(1)), -1.0, 1.0);
    return 180.0 - qRadiansToDegrees(std::acos(c));
}

void CutPlaneObjectWedge::setWedgeAngle(const double& w) {
    const double current = wedgeAngle();
    if (w == current) return;
    const DVect n1 = getNormal(0), n2 = getNormal(1);
    const DVect axis = n1.cross(n2).unit();
    const double angle = qDegreesToRadians(current - w);
    // Rodrigues' rotation of n2 about the unit axis by angle.
    const DVect turned = n2 * std::cos(angle) + axis.cross(n2) * std::sin(angle) +
                         axis * (axis.dot(n2) * (1.0 - std::cos(angle)));
    changeNormal(1, turned);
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

CutPlaneRegistryGui::CutPlaneRegistryGui(QObject* parent) : CutPlaneRegistry(parent) {
    add(new CutPlaneObjectSimple);
    add(new CutPlaneObjectWedge);
    add(new CutPlaneObjectOctant);
}

} // namespace didodave
