#include "guislot.h"

#include "programaccess.h"

namespace didodave {

GuiSlot::~GuiSlot() { disconnectAll(); }

void GuiSlot::disconnectAll() {
    if (attachedSignals().empty()) return;
    const ClaimProgram claim;
    while (!attachedSignals().empty()) {
        const std::size_t before = attachedSignals().size();
        attachedSignals().back()->disconnect(this, QString());
        // A signal that holds nothing for this object any more was already told.
        if (attachedSignals().size() == before) removeNotice(attachedSignals().back());
    }
}

} // namespace didodave
