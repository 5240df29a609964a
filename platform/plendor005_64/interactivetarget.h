#pragma once
// The side of an object that a page hands its mouse, wheel and key events to while the object
// is the page's current interactive target (a selected cut plane, for instance).  Hovering asks
// for the mode a press would start there and shows the matching message; a press starts the
// interaction, moves continue it, the release finishes it and Escape aborts it.  While a target
// is current the page asks it to draw its handles after the items.

#include <QPoint>
#include <QString>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace didodave {

class RenderTarget;

class InteractiveTarget {
public:
    virtual ~InteractiveTarget();

    // The mode a left press at that window point starts (0: none, the page turns its view).
    virtual int getModeFromPosition(RenderTarget* target, const QPoint& point);
    virtual void interactiveStart(RenderTarget* target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    virtual void interactiveMove(RenderTarget* target) {}
    virtual void interactiveFinish(RenderTarget* target) { mode_ = 0; }
    virtual void interactiveAbort(RenderTarget* target) { mode_ = 0; }
    // Draws the handles in the page's model space.
    virtual void interactiveRender(RenderTarget* target) {}
    // True when the event was used (the page then starts no drag).
    virtual bool mousePressEvent(RenderTarget* target, QMouseEvent* event) { return false; }
    // True when the event was used.
    virtual bool wheelEvent(RenderTarget* target, QWheelEvent* event) { return false; }
    virtual bool keyPressEvent(RenderTarget* target, QKeyEvent* event) { return false; }
    // A left press and release at one place that started no drag (window pixels, y down);
    // true when the click was used.
    virtual bool clicked(RenderTarget* target, const QPoint& point, Qt::KeyboardModifiers modifiers) { return false; }

    int getMode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    // Window pixels: where the drag started, and the pointer's offset from there.
    QPoint getStartPosWin() const { return start_; }
    QPoint getOffsetWin() const { return offset_; }
    Qt::KeyboardModifiers getModifiers() const { return modifiers_; }
    void setStartPosWin(const QPoint& p) { start_ = p; }
    void setOffsetWin(const QPoint& p) { offset_ = p; }
    // The line the page's status shows for the pointer's position.
    const QString& interactiveMessage() const { return message_; }
    void setInteractiveMessage(const QString& text) { message_ = text; }

private:
    int mode_ = 0;
    QPoint start_;
    QPoint offset_;
    Qt::KeyboardModifiers modifiers_;
    QString message_;
};

} // namespace didodave
