#pragma once
// The three cut-plane kinds a page can be cut with: one plane ("Plane"), two planes through
// one line ("Wedge") and three planes through one point ("Octant"), with their editing rows
// and saved blocks, and the registry that makes them known.  Every setter compares first and
// announces only a real change, each signal carrying the value read back after the change.

#include "plendor005_64/cutplaneobject.h"

namespace didodave {

// Shared by the kinds: the plane-by-plane setters with their announcements, the rows of the
// attribute pane and the saved normals.
class CutPlaneKind : public CutPlaneObject {
    Q_OBJECT
public:
    CutPlaneKind(CPPlane* plane, QObject* parent) : CutPlaneObject(plane, parent) {}

    // Plane i's normal, dip and dip direction (degrees), announced through planeNormalChanged,
    // planeDipChanged and planeDipDirectionChanged.
    void changeNormal(int i, const DVect& v);
    void changeDip(int i, double d);
    void changeDipDirection(int i, double d);

    // The rows: "Origin", then per plane its normal and dip/dip-direction rows, then the
    // switches every cut plane has.
    void addControls(QWidget* content) override;

    void save(QDataStream& stream) const override;
    void restore(QDataStream& stream) override;

signals:
    void planeNormalChanged(int plane, const DVect& normal);
    void planeDipChanged(int plane, const double& dip);
    void planeDipDirectionChanged(int plane, const double& dipDirection);

protected:
    void applyNormal(int i, const DVect& normal) override { changeNormal(i, normal); }
    // Title suffix of plane i's rows ("" for one plane, "1", "2", "3" otherwise).
    QString planeSuffix(int i) const { return planeCount() == 1 ? QString() : QString::number(i + 1); }
    // Emitted after every plane change (the wedge angle follows it).
    virtual void afterPlaneChange() {}
    // Block name and version of the kind's own block.
    virtual QString blockName() const = 0;
    virtual qint32 blockVersion() const { return 0; }
    virtual void saveExtra(QDataStream&) const {}
    virtual void restoreExtra(QDataStream&, qint32) {}
};

class CutPlaneObjectSimple : public CutPlaneKind {
    Q_OBJECT
public:
    explicit CutPlaneObjectSimple(QObject* parent = nullptr);
    QString getName() const override { return QStringLiteral("Plane"); }
    CutPlaneObject* clone(QObject* parent) const override { return new CutPlaneObjectSimple(parent); }

    double normalIncrement() const { return increment_; }
    bool normalIncrementAuto() const { return incrementAuto_; }
    // Fraction of the view's radius that the automatic increment takes.
    double normalIncrementTarget() const { return incrementTarget_; }
    void addControls(QWidget* content) override;

    // Ctrl+wheel moves the origin along the normal a step a notch (half notches add up);
    // PgUp and PgDn move it one step along and against the normal.  While the increment is
    // automatic each first takes the target fraction of the view's radius as the step.
    bool wheelEvent(RenderTarget* target, QWheelEvent* event) override;
    bool keyPressEvent(RenderTarget* target, QKeyEvent* event) override;
    void interactiveRender(RenderTarget* target) override;

public slots:
    void setNormal(const DVect& v) { changeNormal(0, v); }
    void setDip(const double& d) { changeDip(0, d); }
    void setDipDirection(const double& dd) { changeDipDirection(0, dd); }
    // Typing an increment ends the automatic increment.
    void setNormalIncrement(const double& d);
    void setNormalIncrementAuto(bool b);
    // A new fraction asks for a redraw, which takes the automatic increment from it.
    void setNormalIncrementTarget(const double& d);
    // Move the origin by the increment along or against the normal.
    void incrementNormalPos();
    void incrementNormalNeg();

signals:
    void normalIncrementChanged(const double& inc);
    void normalIncrementAutoChanged(bool b);
    void normalIncrementTargetChanged(const double& target);

protected:
    QString blockName() const override { return QStringLiteral("CutPlaneObjectSimple"); }
    qint32 blockVersion() const override { return 1; }
    void saveExtra(QDataStream& stream) const override;
    void restoreExtra(QDataStream& stream, qint32 version) override;

private:
    void refreshAutomaticIncrement(const RenderTarget& target);

    int wheelRemainder_ = 0;
    double increment_ = 0.0;
    bool incrementAuto_ = true;
    double incrementTarget_ = 0.05;
};

class CutPlaneObjectWedge : public CutPlaneKind {
    Q_OBJECT
public:
    explicit CutPlaneObjectWedge(QObject* parent = nullptr);
    QString getName() const override { return QStringLiteral("Wedge"); }
    CutPlaneObject* clone(QObject* parent) const override { return new CutPlaneObjectWedge(parent); }
    // 180 - angle between the normals, degrees.
    double wedgeAngle() const;
    void addControls(QWidget* content) override;

    // Besides the move and the turn of every cut, the wedge offers its angle handle: the line
    // in plane 2 from the origin away from the shared line.  Within window width / 64 pixels
    // of it (past the first such pixels next to the origin) a drag turns plane 2 about the
    // shared line by the angle the pointer sweeps around the origin on the screen.
    int getModeFromPosition(RenderTarget* target, const QPoint& point) override;
    void interactiveMove(RenderTarget* target) override;
    // The two half-planes, translucent, their edges, the angle handle and the origin.
    void interactiveRender(RenderTarget* target) override;
    // The end of the angle handle in the target's view (the handle starts at the origin).
    DVect handleEnd(const RenderTarget& target) const;

public slots:
    // Turns plane 2 about the shared line so the wedge gets that angle.
    void setWedgeAngle(const double& w);

signals:
    void wedgeAngleChanged(const double& w);

protected:
    void afterPlaneChange() override { emit wedgeAngleChanged(wedgeAngle()); }
    QString blockName() const override { return QStringLiteral("CutPlaneObjectWedge"); }

private:
    // Whether the pointer was on the angle handle at the last hover test.
    bool onHandle_ = false;
};

class CutPlaneObjectOctant : public CutPlaneKind {
    Q_OBJECT
public:
    explicit CutPlaneObjectOctant(QObject* parent = nullptr);
    QString getName() const override { return QStringLiteral("Octant"); }
    CutPlaneObject* clone(QObject* parent) const override { return new CutPlaneObjectOctant(parent); }
    // The three faces of the octant, translucent, its edges and the origin.
    void interactiveRender(RenderTarget* target) override;

protected:
    QString blockName() const override { return QStringLiteral("CutPlaneObjectOctant"); }
};

// The registry the plot module makes, holding one prototype of each kind: Plane, Wedge, Octant.
class CutPlaneRegistryGui : public CutPlaneRegistry {
    Q_OBJECT
public:
    explicit CutPlaneRegistryGui(QObject* parent = nullptr);
};

} // namespace didodave
