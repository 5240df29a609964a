/*
 * Wraps a CPPlane shape as an editable entity: its origin, normals, kept side and legend caption
 * can be set, dragged in a view, saved and drawn. A setter changes the shape or the caption's
 * look, then emits signals that tell listeners to refresh and redraw. A drag begins with
 * getModeFromPosition choosing move or rotate, interactiveStart storing the start state, and
 * interactiveMove recomputing the cut from that state, which interactiveAbort can put back.
 * Rendering asks keptRegions for the half-spaces to clip with. The registry at the end owns
 * prototype cuts, found by index or by name.
 */
#include "cutplaneobject.h"

#include "attributewidget.h"
#include "displayitem.h"
#include "legendbase.h"
#include "legendtextrow.h"
#include "saveblock.h"
#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include "view.h"

#include <QCheckBox>
#include <QLineF>
#include <QPainter>
#include <QSignalBlocker>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace didodave {

// The plane is used at once, so it must not be null. All three normalUser_ slots are filled
// whatever the plane count; a CPSimple answers each index with its one orientation, so its slots
// start out equal.
CutPlaneObject::CutPlaneObject(CPPlane* plane, QObject* parent) : Entity(parent), plane_(plane) {
    for (int i = 0; i < 3; ++i) normalUser_[i] = plane_->orientation(i).getNormal();
    activeAttribute_ = addBool(QStringLiteral("Active"), true);
    activeAttribute_->setHelp(QStringLiteral("Switches the cut on and off"));
    keepAttribute_ = addChoice(QStringLiteral("Keep"), {QStringLiteral("Back side"), QStringLiteral("Front side")},
                               int(KeepBack));
    keepAttribute_->setHelp(QStringLiteral("The side of the cut that stays visible"));
    sectionAttribute_ = addBool(QStringLiteral("Section"), true);
    sectionAttribute_->setHelp(QStringLiteral("Closes the cut solids with their sections on the cut surface"));
}

CutPlaneObject::~CutPlaneObject() = default;

// The plane is written directly, without setOrigin or setNormal, so originChanged is not emitted
// here. The caption setters stay silent when nothing differs, which is why the redraw is requested
// once more at the end.
void CutPlaneObject::copy(const CutPlaneObject& other) {
    plane_->copy(other.plane_.get());
    for (int i = 0; i < 3; ++i) normalUser_[i] = other.normalUser_[i];
    copyAttributes(other);
    setCaption(other.caption_);
    setNormalCaption(other.normalCaption_);
    setDipCaption(other.dipCaption_);
    emit renderRequested();
}

// An equal origin returns before any signal, so a listener that writes the received value back
// does not start an endless loop.
void CutPlaneObject::setOrigin(const DVect& origin) {
    if (origin == plane_->origin()) return;
    plane_->setOrigin(origin);
    emit originChanged(origin);
    emit changed();
    emit renderRequested();
}

// An index out of range falls back to the first plane's normal instead of reading past the array.
DVect CutPlaneObject::getNormalUser(int i) const { return normalUser_[i >= 0 && i < planeCount() ? i : 0]; }

// Keeps the vector exactly as given in normalUser_, beside the orientation that the geometry works
// with. update() has to follow the change, because a shape of several planes derives its shared
// edge and side directions from the normals.
void CutPlaneObject::setNormal(int i, const DVect& normal) {
    if (i < 0 || i >= planeCount()) return;
    normalUser_[i] = normal;
    plane_->orientation(i).setNormal(normal);
    plane_->update();
    emit changed();
    emit renderRequested();
}

double CutPlaneObject::getDip(int i) const { return qRadiansToDegrees(plane_->orientation(i).getDip()); }

double CutPlaneObject::getDipDirection(int i) const {
    return qRadiansToDegrees(plane_->orientation(i).getDipDirection());
}

// Angles are degrees here and radians in the orientation. The vector once entered by the user no
// longer describes the plane, so normalUser_ is read back from the new orientation, after
// update().
void CutPlaneObject::setDip(int i, double degrees) {
    if (i < 0 || i >= planeCount()) return;
    plane_->orientation(i).setDip(qDegreesToRadians(degrees));
    plane_->update();
    normalUser_[i] = getNormal(i);
    emit changed();
    emit renderRequested();
}

void CutPlaneObject::setDipDirection(int i, double degrees) {
    if (i < 0 || i >= planeCount()) return;
    plane_->orientation(i).setDipDirection(qDegreesToRadians(degrees));
    plane_->update();
    normalUser_[i] = getNormal(i);
    emit changed();
    emit renderRequested();
}

// A point stays visible when it satisfies all half-spaces of at least one returned set. The front
// is an intersection, so one set is enough; behind a wedge with front x >= 0 and y >= 0 lie the
// other three quadrants, which no single intersection describes.
std::vector<std::vector<ClipHalfSpace>> CutPlaneObject::keptRegions() const {
    if (getKeep() == KeepFront) return {plane_->frontRegion()};
    return plane_->backRegions();
}

// Projects a model point to window pixels, with y counted from the top like mouse positions.
QPointF CutPlaneObject::toWindow(const RenderTarget& target, const DVect& p) {
    const View fallback;
    const View& view = target.getView() != nullptr ? *target.getView() : fallback;
    const QSize window = target.getWindowSize();
    // The view fills its port (origin at the window's bottom left); window points count down
    // from the top.
    const QRect port = target.getViewPort();
    // map() also divides by w, so the result runs from -1 to 1 across the port. With an 800 x 600
    // port filling its window, (0, 0) lands on pixel (400, 300) and y = 1 on the top row, 0.
    const QVector3D ndc =
        (view.projection(port.size()) * view.modelView()).map(QVector3D(float(p.x()), float(p.y()), float(p.z())));
    return QPointF(port.x() + (ndc.x() + 1.0) * 0.5 * port.width(),
                   window.height() - (port.y() + (ndc.y() + 1.0) * 0.5 * port.height()));
}

namespace {

// Model units per window pixel, and the model directions of the screen's right and up.
struct ScreenFrame {
    double perPixel = 1.0;
    DVect right{1, 0, 0};
    DVect up{0, 1, 0};
    DVect towardViewer{0, 0, 1};
};

ScreenFrame screenFrame(const RenderTarget& target) {
    const View fallback;
    const View& view = target.getView() != nullptr ? *target.getView() : fallback;
    const QSize port = target.getViewPort().size();
    ScreenFrame f;
    // The visible radius spans half of the port's shorter side: radius 10 in an 800 x 500 port
    // gives 20 / 500 = 0.04 units a pixel. The lower bound of 1 avoids dividing by zero for an
    // empty port.
    f.perPixel = 2.0 * view.visibleRadius() / std::max(1, std::min(port.width(), port.height()));
    const QMatrix4x4 toModel = view.modelView().inverted();
    const auto model = [&toModel](float x, float y, float z) {
        // mapVector leaves out the translation, as befits a direction, and normalizing removes any
        // scale of the view, so perPixel alone sets the length of a move.
        const QVector3D v = toModel.mapVector(QVector3D(x, y, z)).normalized();
        return DVect(v.x(), v.y(), v.z());
    };
    f.right = model(1, 0, 0);
    f.up = model(0, 1, 0);
    f.towardViewer = model(0, 0, 1);
    return f;
}

} // namespace

// A press near the projected origin moves the cut; anywhere else it rotates it. The message shown
// is set along with the mode.
int CutPlaneObject::getModeFromPosition(RenderTarget* target, const QPoint& point) {
    const QPointF o = toWindow(*target, getOrigin());
    // Integer division: a window 1000 pixels wide gives a radius of 15 pixels, not 15.6.
    const double threshold = double(target->getWindowSize().width() / 64);
    if (QLineF(QPointF(point), o).length() <= threshold) {
        setInteractiveMessage(QStringLiteral("Left Drag: Move Cut; Ctrl+Left Drag: Move Cut Normal; Ctrl+Wheel: Move "
                                             "Cut Normal; PgUp/PgDn:  Move Cut Normal"));
        return ModeMove;
    }
    setInteractiveMessage(QStringLiteral("Left Drag: 3D Rotate Cut; Ctrl+Left Drag: 2D Rotate Cut; Ctrl+Wheel: Move "
                                         "Cut Normal; PgUp/PgDn:  Move Cut Normal"));
    return ModeRotate;
}

// Two normals are stored per plane: startNormal_ is what a rotation turns, startNormalUser_ is
// what an abort puts back, so the entered vector returns unchanged.
void CutPlaneObject::interactiveStart(RenderTarget* target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    InteractiveTarget::interactiveStart(target, button, modifiers);
    startOrigin_ = getOrigin();
    for (int i = 0; i < planeCount(); ++i) {
        startNormalUser_[i] = getNormalUser(i);
        startNormal_[i] = getNormal(i);
    }
}

// Each call applies the offset to the stored start state rather than to the current one, so
// rounding does not build up over a long drag and returning the mouse to its start returns the cut
// as well.
void CutPlaneObject::interactiveMove(RenderTarget* target) {
    const ScreenFrame f = screenFrame(*target);
    const QPoint d = getOffsetWin();
    const bool control = getModifiers().testFlag(Qt::ControlModifier);
    if (getMode() == ModeMove) {
        if (control) {
            // Up the screen moves the cut along its normal.
            setOrigin(startOrigin_ + getNormal(0) * (-d.y() * f.perPixel));
        } else {
            // Window y grows downward, hence the minus sign: 50 pixels up at 0.04 units a pixel
            // moves the cut 2 units along the screen's up direction.
            setOrigin(startOrigin_ + f.right * (d.x() * f.perPixel) + f.up * (-d.y() * f.perPixel));
        }
    } else if (getMode() == ModeRotate) {
        QQuaternion turn;
        if (control) {
            // Turning in the screen's plane: half a degree a pixel across.
            turn = QQuaternion::fromAxisAndAngle(QVector3D(float(f.towardViewer.x()), float(f.towardViewer.y()),
                                                           float(f.towardViewer.z())),
                                                 float(-0.5 * d.x()));
        } else {
            // The right-hand factor acts first: the vertical drag turns about the screen's right
            // axis, then the horizontal drag about its up axis. At half a degree a pixel, 90
            // pixels make 45 degrees.
            turn = QQuaternion::fromAxisAndAngle(QVector3D(float(f.up.x()), float(f.up.y()), float(f.up.z())),
                                                 float(0.5 * d.x())) *
                   QQuaternion::fromAxisAndAngle(QVector3D(float(f.right.x()), float(f.right.y()), float(f.right.z())),
                                                 float(0.5 * d.y()));
        }
        rotateNormals(turn);
    }
}

// One rotation is applied to all planes of the shape, which keeps the angles between them. It
// starts from startNormal_, so interactiveStart must have run before.
void CutPlaneObject::rotateNormals(const QQuaternion& rotation) {
    for (int i = 0; i < planeCount(); ++i) {
        const DVect& n = startNormal_[i];
        const QVector3D r = rotation.rotatedVector(QVector3D(float(n.x()), float(n.y()), float(n.z())));
        const DVect turned(r.x(), r.y(), r.z());
        // Planes whose normal would not change are skipped, which spares needless updates.
        if (turned != getNormalUser(i)) applyNormal(i, turned);
    }
}

// With mode 0 there is no drag to undo, and the start values may not belong to this interaction,
// so they are left alone.
void CutPlaneObject::interactiveAbort(RenderTarget* target) {
    if (getMode() != 0) {
        for (int i = 0; i < planeCount(); ++i)
            if (getNormalUser(i) != startNormalUser_[i]) applyNormal(i, startNormalUser_[i]);
        setOrigin(startOrigin_);
    }
    InteractiveTarget::interactiveAbort(target);
}

void CutPlaneObject::interactiveRender(RenderTarget* target) {
    const View fallback;
    const double r = (target->getView() != nullptr ? *target->getView() : fallback).radius() * 0.5;
    const DVect o = getOrigin();
    // The outline of each plane around the origin and its normal, as one batch of lines.
    DisplayItem handles;
    const QColor blue(0, 0, 255);
    for (int i = 0; i < planeCount(); ++i) {
        const DVect n = getNormal(i);
        // The cross product vanishes for parallel vectors, so the helper axis must differ clearly
        // from n. A normal (0, 0, 1) takes x and yields u along y; a normal (1, 0, 0) has |x| >=
        // 0.9 and takes y instead.
        const DVect helper = std::abs(n.x()) < 0.9 ? DVect(1, 0, 0) : DVect(0, 1, 0);
        const DVect u = n.cross(helper).unit() * r;
        const DVect v = n.cross(u).unit() * r;
        const DVect corners[4] = {o + u + v, o - u + v, o - u - v, o + u - v};
        // The modulo joins the last corner to the first, closing a square with sides of 2r.
        for (int k = 0; k < 4; ++k) handles.addLine(corners[k], corners[(k + 1) % 4], blue);
        handles.addLine(o, o + n * r, blue);
    }
    target->setLineWidth(1.5);
    handles.draw(*target);
}

// The order and types written here must match what restore reads for version 4; a change of the
// layout needs a new version number and a branch there. Of the geometry only the origin is in this
// block, not the normals.
void CutPlaneObject::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("CutPlaneObject"), 4);
    const DVect o = plane_->origin();
    stream << o.x() << o.y() << o.z() << getActive() << qint32(getKeep()) << getSection();
    stream << caption_;
    normalCaption_.save(stream);
    dipCaption_.save(stream);
}

// Everything is read into locals and checked before the first setter runs, so an unknown kept side
// throws while the cut is still unchanged.
void CutPlaneObject::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("CutPlaneObject"), 4);
    double x = 0.0, y = 0.0, z = 0.0;
    bool active = true;
    qint32 keep = 0;
    bool section = true;  // blocks of version 1 predate the switch: sections on
    // Blocks before version 3 predate the caption switches: the cut's caption stays as it is.
    bool caption = caption_;
    // These start from the current looks, so whatever an older block lacks stays as it is. A
    // version 3 block replaces just the two on switches and leaves the rest of each look.
    LegendText normalCaption = normalCaption_, dipCaption = dipCaption_;
    stream >> x >> y >> z >> active >> keep;
    if (block.version() >= 2) stream >> section;
    if (block.version() == 3) stream >> caption >> normalCaption.on >> dipCaption.on;
    if (block.version() >= 4) {
        stream >> caption;
        normalCaption.restore(stream);
        dipCaption.restore(stream);
    }
    checkStream(stream, QStringLiteral("CutPlaneObject"));
    // The number is checked before it is cast to Keep, so no value outside the enum reaches
    // setKeep.
    if (keep != KeepBack && keep != KeepFront)
        throw kavoro::Exception(QStringLiteral("Cut plane: unknown kept side %1."), int(keep));
    setOrigin(DVect(x, y, z));
    setActive(active);
    setKeep(Keep(keep));
    setSection(section);
    setCaption(caption);
    setNormalCaption(normalCaption);
    setDipCaption(dipCaption);
}

void CutPlaneObject::setCaption(bool on) {
    if (on == caption_) return;
    caption_ = on;
    emit captionChanged(on);
    emit changed();
    emit renderRequested();
}

// Changes the switch in a copy and hands it to setNormalCaption, so the comparison and the signals
// there apply to this route too.
void CutPlaneObject::showNormalCaption(bool on) {
    LegendText look = normalCaption_;
    look.on = on;
    setNormalCaption(look);
}

void CutPlaneObject::showDipCaption(bool on) {
    LegendText look = dipCaption_;
    look.on = on;
    setDipCaption(look);
}

void CutPlaneObject::setNormalCaption(const LegendText& look) {
    if (look == normalCaption_) return;
    normalCaption_ = look;
    emit normalCaptionChanged();
    emit changed();
    emit renderRequested();
}

void CutPlaneObject::setDipCaption(const LegendText& look) {
    if (look == dipCaption_) return;
    dipCaption_ = look;
    emit dipCaptionChanged();
    emit changed();
    emit renderRequested();
}

// Returns whether anything was written. The text look is set on the legend before each add, since
// the rows have different looks.
bool CutPlaneObject::renderCaption(QPainter& painter, LegendBase& legend) const {
    if (!caption_) return false;
    legend.setAttText(legend.getTitleAttText());
    legend.add(painter, getName(), 1, true);
    // Lines are numbered from 1 when there are several planes: a wedge writes "Normal 1:
    // (1.000,0.000,0.000)", a single plane "Normal: (...)".
    const bool numbered = planeCount() > 1;
    const auto number = [](double v) { return QString::number(v, 'f', 3); };
    for (int i = 0; i < planeCount(); ++i) {
        const QString suffix = numbered ? QStringLiteral(" %1").arg(i + 1) : QString();
        if (normalCaption_.on) {
            legend.setAttText(normalCaption_);
            const DVect n = getNormal(i);
            legend.add(painter,
                       QStringLiteral("Normal%1: (%2,%3,%4)").arg(suffix, number(n.x()), number(n.y()), number(n.z())),
                       2, true);
        }
        if (dipCaption_.on) {
            legend.setAttText(dipCaption_);
            legend.add(painter,
                       QStringLiteral("Dip/DD%1: %2 %3").arg(suffix, number(getDip(i)), number(getDipDirection(i))), 2,
                       true);
        }
    }
    return true;
}

// Builds controls that work both ways: user input goes through the setters, and the change signals
// bring the controls up to date when the cut is changed elsewhere.
void CutPlaneObject::addCaptionControls(QWidget* pane, const QString& name) {
    auto* row = new AttributeWidget(name, pane);
    row->setObjectName(name);
    row->setWhatsThis(QStringLiteral("Specifies\\indicates whether the cut writes its caption into the legend"));
    QCheckBox* box = row->addBoolTool(caption_);
    row->addStretchTool(1);
    connect(box, &QCheckBox::toggled, this, &CutPlaneObject::setCaption);
    // Blocking the box's signals keeps this update from coming back as a toggle. With the box as
    // context, the connection ends when the box is destroyed.
    connect(this, &CutPlaneObject::captionChanged, box, [box](bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    });
    // A row for the look of one caption line; its tools follow later changes of the look.
    const auto addLook = [this, row](const QString& title, const QString& help, LegendText CutPlaneObject::*look,
                                     void (CutPlaneObject::*set)(const LegendText&),
                                     void (CutPlaneObject::*changedSignal)()) {
        // The look is reached through member pointers, so one helper serves both caption lines;
        // the getter reads the current value at each call instead of a copy taken now.
        const LegendTextRow line = addLegendTextRow(
            row, title, help, [this, look] { return this->*look; },
            [this, set](const LegendText& t) { (this->*set)(t); });
        connect(this, changedSignal, line.row, line.refresh);
    };
    addLook(QStringLiteral("Normal"),
            QStringLiteral("Specifies\\indicates whether and how the caption shows each plane's normal"),
            &CutPlaneObject::normalCaption_, &CutPlaneObject::setNormalCaption, &CutPlaneObject::normalCaptionChanged);
    addLook(QStringLiteral("Dip/DD"),
            QStringLiteral("Specifies\\indicates whether and how the caption shows each plane's dip and dip direction"),
            &CutPlaneObject::dipCaption_, &CutPlaneObject::setDipCaption, &CutPlaneObject::dipCaptionChanged);
    row->setOpen(true);
}

CutPlaneRegistry* CutPlaneRegistry::global_ = nullptr;

// The registry constructed last becomes the global one.
CutPlaneRegistry::CutPlaneRegistry(QObject* parent) : QObject(parent) { global_ = this; }

CutPlaneRegistry::~CutPlaneRegistry() {
    // Clears the pointer only if it still refers to this registry, so destroying an older one does
    // not unhook its successor.
    if (global_ == this) global_ = nullptr;
}

// Takes ownership in every case: a prototype whose name is already registered is deleted, so the
// caller must not use the pointer after -1. Otherwise the result is the index that get() accepts,
// and the registry, as parent, deletes the prototype.
int CutPlaneRegistry::add(CutPlaneObject* prototype) {
    if (prototype == nullptr) return -1;
    if (find(prototype->getName()) != nullptr) {
        delete prototype;
        return -1;
    }
    prototype->setParent(this);
    prototypes_.append(prototype);
    return int(prototypes_.size()) - 1;
}

const CutPlaneObject* CutPlaneRegistry::get(int index) const {
    return index >= 0 && index < prototypes_.size() ? prototypes_[index] : nullptr;
}

const CutPlaneObject* CutPlaneRegistry::find(const QString& name) const {
    for (const CutPlaneObject* p : prototypes_)
        if (p->getName() == name) return p;
    return nullptr;
}

// Sends the normal the geometry uses, not the vector kept in normalUser_; an index out of range
// emits nothing.
void CutPlaneObject::emitSnapToNormal(int plane) {
    if (plane < 0 || plane >= planeCount()) return;
    emit snapToNormal(getNormal(plane));
}

} // namespace didodave
