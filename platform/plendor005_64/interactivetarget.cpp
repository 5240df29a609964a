/*
 * Supplies the defaults: no position starts a mode, and a start stores the modifiers and zeroes
 * the offset.
 */
#include "interactivetarget.h"

namespace didodave {

InteractiveTarget::~InteractiveTarget() = default;

int InteractiveTarget::getModeFromPosition(RenderTarget*, const QPoint&) { return 0; }

void InteractiveTarget::interactiveStart(RenderTarget*, Qt::MouseButton, Qt::KeyboardModifiers modifiers) {
    modifiers_ = modifiers;
    offset_ = QPoint();
}

} // namespace didodave
