#pragma once
// A cut plane of a plot page: owns its clipping shape (one plane, a wedge or an octant),
// keeps each plane's normal as the user gave it beside the unit normal the shape uses, with
// dip and dip direction in degrees, and says which side of the cut the page keeps.  The page
// hands the kept region to its render target, which clips every item's primitives, so no
// plot item needs code of its own to be cut.  Kinds are made by cloning a prototype of the
// cut-plane registry.

#include "cutplane.h"
#include "interactivetarget.h"
#include "legendbase.h"
#include "plotitem.h"

#include <QDataStream>
#include <QList>
#include <QString>
#include <QObject>
#include <QPointF>
#include <QQuaternion>

#include <memory>

class QPainter;
class QWidget;

namespace didodave {

class LegendBase;

class CutPlaneObject : public Entity, public InteractiveTarget {
    Q_OBJECT
public:
    // Interaction modes: the origin follows the pointer (Ctrl: along the normal), or the
    // planes turn with the drag.
    enum { ModeMove = 1, ModeRotate = 18 };

    // Which side of the cut stays visible.
    enum Keep { KeepBack = 0, KeepFront = 1 };

    // Takes the shape over.
    CutPlaneObject(CPPlane* plane, QObject* parent = nullptr);
    ~CutPlaneObject() override;

    // The kind's name ("Plane", "Wedge", "Octant").
    virtual QString getName() const = 0;
    // A new object of the same kind with initial settings, owned by parent.
    virtual CutPlaneObject* clone(QObject* parent) const = 0;
    // Takes over the other object's origin, normals and switches.
    virtual void copy(const CutPlaneObject& other);

    const CPPlane& plane() const { return *plane_; }
    int planeCount() const { return plane_->planeCount(); }

    DVect getOrigin() const { return plane_->origin(); }
    void setOrigin(const DVect& origin);
    // The unit normal the shape uses, and the normal as the user gave it.
    DVect getNormal(int i) const { return plane_->orientation(i).getNormal(); }
    DVect getNormalUser(int i) const;
    void setNormal(int i, const DVect& normal);
    // Degrees.
    double getDip(int i) const;
    double getDipDirection(int i) const;
    void setDip(int i, double degrees);
    void setDipDirection(int i, double degrees);

    bool getActive() const { return activeAttribute_->toBool(); }
    void setActive(bool on) { activeAttribute_->setValue(on); }
    Keep getKeep() const { return Keep(keepAttribute_->toInt()); }
    void setKeep(Keep keep) { keepAttribute_->setValue(int(keep)); }
    // Whether the page closes the solids this cut passes through with their sections on its
    // surface (PlotItem::addSections); on by default.
    bool getSection() const { return sectionAttribute_->toBool(); }
    void setSection(bool on) { sectionAttribute_->setValue(on); }

    // ---- legend caption ----
    // Whether the cut writes its entry into the page's legend (on by default), and the looks
    // of its lines, each with its own on switch and font: each plane's normal and each plane's
    // dip and dip direction (both shown, in the legend's default font).
    bool getCaption() const { return caption_; }
    const LegendText& getNormalCaption() const { return normalCaption_; }
    const LegendText& getDipCaption() const { return dipCaption_; }
    void setNormalCaption(const LegendText& look);
    void setDipCaption(const LegendText& look);
    // The entry: the kind's name as a title line, then per plane "Normal: (x,y,z)" and
    // "Dip/DD: dip dd" (numbered "Normal 1", "Dip/DD 1", ... for more than one plane), three
    // decimals each, each line in its own look.  Nothing while the caption is off.  True when
    // it wrote an entry.
    virtual bool renderCaption(QPainter& painter, LegendBase& legend) const;
    // The legend pane's row for this cut, titled name: the caption switch, and under it the
    // rows of the normal and dip lines (shown, size, style, colour).  The tools follow later
    // changes.
    virtual void addCaptionControls(QWidget* pane, const QString& name);

    // The regions the page draws: one convex piece for the front, disjoint pieces for the back.
    std::vector<std::vector<ClipHalfSpace>> keptRegions() const;

    // ---- interaction ----
    // Within window width / 64 pixels of the origin a drag moves the cut, elsewhere it turns it.
    int getModeFromPosition(RenderTarget* target, const QPoint& point) override;
    void interactiveStart(RenderTarget* target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void interactiveMove(RenderTarget* target) override;
    // Puts back the origin and the normals of the start.
    void interactiveAbort(RenderTarget* target) override;
    // A square of each plane around the origin, with its normal.
    void interactiveRender(RenderTarget* target) override;
    // Turns every plane from its normal at the start of the drag by the rotation.
    virtual void rotateNormals(const QQuaternion& rotation);
    // The window position (pixels, y down) of a model point in the target's view.
    static QPointF toWindow(const RenderTarget& target, const DVect& p);

    // Writes and reads the block "CutPlaneObject", version 4 (origin, switches, the caption
    // switch and the looks of the caption lines); kinds follow with their own block.  Version 3
    // held on/off switches of the caption lines, which set the looks' switches; versions 1 and
    // 2 leave the caption as it is.  restore throws kavoro::Exception on damage.
    virtual void save(QDataStream& stream) const;
    virtual void restore(QDataStream& stream);

public slots:
    void renderRequired() { emit renderRequested(); }
    void setCaption(bool on);
    // Switch only the line on or off, keeping its font.
    void showNormalCaption(bool on);
    void showDipCaption(bool on);
    // Asks the page to look square onto plane i (snapToNormal); a plane the cut lacks is ignored.
    void emitSnapToNormal(int plane);

signals:
    // The page looks square onto the plane of that normal (View::snapToNormal).
    void snapToNormal(const DVect& normal);
    void originChanged(const DVect& origin);
    void captionChanged(bool on);
    void normalCaptionChanged();
    void dipCaptionChanged();
    // What the page shows changed: it redraws.
    void renderRequested();

protected:
    void attributeChanged(Attribute*) override { emit renderRequested(); }
    // Plane i's unit normal when the running interaction started.
    const DVect& startNormal(int i) const { return startNormal_[i >= 0 && i < planeCount() ? i : 0]; }
    // Sets plane i's normal; kinds announce it through their own signals.
    virtual void applyNormal(int i, const DVect& normal) { setNormal(i, normal); }

    std::unique_ptr<CPPlane> plane_;

private:
    DVect normalUser_[3];
    DVect startOrigin_;
    DVect startNormalUser_[3];
    DVect startNormal_[3];
    Attribute* activeAttribute_;
    Attribute* keepAttribute_;
    Attribute* sectionAttribute_;
    bool caption_ = true;
    LegendText normalCaption_;
    LegendText dipCaption_;
};

// The cut-plane kinds by prototype, in registration order; the one constructed last is global_.
class CutPlaneRegistry : public QObject {
    Q_OBJECT
public:
    explicit CutPlaneRegistry(QObject* parent = nullptr);
    ~CutPlaneRegistry() override;
    static CutPlaneRegistry* global_;

    // Takes the prototype over (Qt child); its index, or -1 when a kind of that name exists.
    virtual int add(CutPlaneObject* prototype);
    int size() const { return int(prototypes_.size()); }
    const CutPlaneObject* get(int index) const;
    const CutPlaneObject* find(const QString& name) const;

private:
    QList<CutPlaneObject*> prototypes_;
};

} // namespace didodave
