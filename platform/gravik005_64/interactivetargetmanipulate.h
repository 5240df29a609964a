#pragma once
// A page's manipulation target.  While it is the display's interactive target (the page is in
// its manipulate mode) it hands the page's events to the object chosen as current (a selected
// cut plane or legend, say): hovering, drags, wheel and keys go to that object, and a left
// drag that the object does not take turns the view as usual.  A left click that no object
// takes picks what the page drew under the pointer and reports it.

#include "plendor005_64/interactivetarget.h"
#include "plendor005_64/pickobject.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace didodave {

class Display;

class InteractiveTargetManipulate : public QObject, public InteractiveTarget {
    Q_OBJECT
public:
    // Owned by the display (its Qt child).
    explicit InteractiveTargetManipulate(Display* display);
    ~InteractiveTargetManipulate() override;

    // Makes target the one events go to (null: none); true when that changed.  A drag the old
    // target was in is aborted.  A target that is a QObject is let go when it is destroyed.
    bool setCurrent(InteractiveTarget* target);
    InteractiveTarget* current() const;
    Display* display() const { return display_; }

    // Pixels round the click within which picked objects count.
    static constexpr int kPickRadius = 6;

    int getModeFromPosition(RenderTarget* target, const QPoint& point) override;
    void interactiveStart(RenderTarget* target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void interactiveMove(RenderTarget* target) override;
    void interactiveFinish(RenderTarget* target) override;
    void interactiveAbort(RenderTarget* target) override;
    void interactiveRender(RenderTarget* target) override;
    bool mousePressEvent(RenderTarget* target, QMouseEvent* event) override;
    bool wheelEvent(RenderTarget* target, QWheelEvent* event) override;
    bool keyPressEvent(RenderTarget* target, QKeyEvent* event) override;
    // The current object first; otherwise the objects drawn near the point are picked.
    bool clicked(RenderTarget* target, const QPoint& point, Qt::KeyboardModifiers modifiers) override;

signals:
    // The current object changed (null: none).
    void currentChanged();
    // A click picked these objects, nearest first (never an empty list).
    void objectsPicked(const QList<didodave::PickObject>& objects, const QPoint& point);

private:
    Display* display_;
    InteractiveTarget* current_ = nullptr;  // valid while guard_ lives, or when not a QObject
    QPointer<QObject> guard_;
    bool guarded_ = false;
};

} // namespace didodave
