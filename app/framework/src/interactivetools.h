#pragma once
// Interactive tools of the plot pages, switched on by their checkable actions: "Measure
// Distance" takes two points clicked on what a page shows and reports their distance, azimuth
// and plunge; "Define Plane" takes three and reports the plane through them.  The plot module
// keeps one prototype of each and makes a copy for every page; a right click starts over.

#include "plendor005_64/interactivetarget.h"

#include "ostrel005_64/vect.h"

#include <QObject>
#include <QPointer>

class QAction;

namespace didodave {

class Display;

class InteractiveTargetPlotPage : public QObject, public InteractiveTarget {
    Q_OBJECT
public:
    // page may be null (a prototype).
    InteractiveTargetPlotPage(QObject* parent, Display* page);
    // The same tool for that page, owned by it.
    virtual InteractiveTargetPlotPage* clone(Display* page) const = 0;
    // The tool's checkable action, owned by parent.
    virtual QAction* createAction(QObject* parent) const = 0;
    Display* page() const { return page_; }
    QAction* action() const { return action_; }
    void setAction(QAction* action) { action_ = action; }
    int state() const { return state_; }

public slots:
    // Makes the tool its page's interactive target when checked; gives the page back its
    // view-turning drag when unchecked.
    void onTrigger(bool checked);

protected:
    // The model point under the window position, when the page shows something there.
    bool surfacePoint(const QPoint& point, kavoro::DVect* p) const;
    // Hover and clicks shared by both tools with n points: odd states follow the pointer.
    int hover(const QPoint& point, int points);
    bool press(QMouseEvent* event, int points);
    // Shows the result once the last point was set.
    virtual void report() = 0;
    void drawPoints(RenderTarget* target, int points) const;

    QPointer<Display> page_;
    QAction* action_ = nullptr;  // borrowed from the plot module
    int state_ = 0;
    kavoro::DVect points_[3];
};

class InteractiveTargetDistance : public InteractiveTargetPlotPage {
    Q_OBJECT
public:
    InteractiveTargetDistance(QObject* parent, Display* page) : InteractiveTargetPlotPage(parent, page) {}
    InteractiveTargetPlotPage* clone(Display* page) const override;
    QAction* createAction(QObject* parent) const override;
    int getModeFromPosition(RenderTarget*, const QPoint& point) override { return hover(point, 2); }
    bool mousePressEvent(RenderTarget*, QMouseEvent* event) override { return press(event, 2); }
    void interactiveRender(RenderTarget* target) override;

protected:
    void report() override;
};

class InteractiveTargetPlane : public InteractiveTargetPlotPage {
    Q_OBJECT
public:
    InteractiveTargetPlane(QObject* parent, Display* page) : InteractiveTargetPlotPage(parent, page) {}
    InteractiveTargetPlotPage* clone(Display* page) const override;
    QAction* createAction(QObject* parent) const override;
    int getModeFromPosition(RenderTarget*, const QPoint& point) override { return hover(point, 3); }
    bool mousePressEvent(RenderTarget*, QMouseEvent* event) override { return press(event, 3); }
    void interactiveRender(RenderTarget* target) override;

protected:
    void report() override;
};

} // namespace didodave
