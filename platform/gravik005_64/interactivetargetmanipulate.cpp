#include "interactivetargetmanipulate.h"

#include "display.h"
#include "globaldisplayproperties.h"

namespace didodave {

InteractiveTargetManipulate::InteractiveTargetManipulate(Display* display) : QObject(display), display_(display) {}

InteractiveTargetManipulate::~InteractiveTargetManipulate() = default;

InteractiveTarget* InteractiveTargetManipulate::current() const {
    if (guarded_ && guard_.isNull()) return nullptr;
    return current_;
}

bool InteractiveTargetManipulate::setCurrent(InteractiveTarget* target) {
    InteractiveTarget* old = current();
    if (target == old) return false;
    if (old != nullptr && old->getMode() != 0) old->interactiveAbort(&display_->renderTarget());
    setMode(0);
    current_ = target;
    // A target that is also a QObject may go before it is replaced: it is then forgotten.
    QObject* object = dynamic_cast<QObject*>(target);
    guard_ = object;
    guarded_ = object != nullptr;
    setInteractiveMessage(QString());
    emit currentChanged();
    return true;
}

int InteractiveTargetManipulate::getModeFromPosition(RenderTarget* target, const QPoint& point) {
    InteractiveTarget* t = current();
    if (t == nullptr) {
        setInteractiveMessage(QString());
        return 0;
    }
    const int mode = t->getModeFromPosition(target, point);
    setInteractiveMessage(t->interactiveMessage());
    return mode;
}

void InteractiveTargetManipulate::interactiveStart(RenderTarget* target, Qt::MouseButton button,
                                                   Qt::KeyboardModifiers modifiers) {
    InteractiveTarget::interactiveStart(target, button, modifiers);
    InteractiveTarget* t = current();
    if (t == nullptr) {
        setMode(0);
        return;
    }
    t->setMode(getMode());
    t->setStartPosWin(getStartPosWin());
    t->interactiveStart(target, button, modifiers);
    setMode(t->getMode());
}

void InteractiveTargetManipulate::interactiveMove(RenderTarget* target) {
    InteractiveTarget* t = current();
    if (t == nullptr || t->getMode() == 0) return;
    t->setOffsetWin(getOffsetWin());
    t->interactiveMove(target);
}

void InteractiveTargetManipulate::interactiveFinish(RenderTarget* target) {
    setMode(0);
    InteractiveTarget* t = current();
    if (t != nullptr && t->getMode() != 0) t->interactiveFinish(target);
}

void InteractiveTargetManipulate::interactiveAbort(RenderTarget* target) {
    setMode(0);
    InteractiveTarget* t = current();
    if (t != nullptr && t->getMode() != 0) t->interactiveAbort(target);
}

void InteractiveTargetManipulate::interactiveRender(RenderTarget* target) {
    if (InteractiveTarget* t = current()) t->interactiveRender(target);
}

bool InteractiveTargetManipulate::mousePressEvent(RenderTarget* target, QMouseEvent* event) {
    InteractiveTarget* t = current();
    return t != nullptr && t->mousePressEvent(target, event);
}

bool InteractiveTargetManipulate::wheelEvent(RenderTarget* target, QWheelEvent* event) {
    InteractiveTarget* t = current();
    return t != nullptr && t->wheelEvent(target, event);
}

bool InteractiveTargetManipulate::keyPressEvent(RenderTarget* target, QKeyEvent* event) {
    InteractiveTarget* t = current();
    return t != nullptr && t->keyPressEvent(target, event);
}

bool InteractiveTargetManipulate::clicked(RenderTarget* target, const QPoint& point, Qt::KeyboardModifiers modifiers) {
    if (InteractiveTarget* t = current(); t != nullptr && t->clicked(target, point, modifiers)) return true;
    // The shared picking switch off: the page finds nothing under the pointer.
    if (const GlobalDisplayProperties* global = GlobalDisplayProperties::global_;
        global != nullptr && !global->getPickingRender())
        return false;
    const std::vector<PickObject> picked = display_->getPickObjects(display_->getPIndices(point, kPickRadius));
    if (picked.empty()) return false;
    emit objectsPicked(QList<PickObject>(picked.begin(), picked.end()), point);
    return true;
}

} // namespace didodave
