#pragma once
// The receiver base of GUI objects that listen to the engine's signals (the utility library's
// signal classes, such as a container's added signal): the connections go with the object,
// dropped while the program is claimed, since the signals belong to the engine's thread.

#include "pelmar005_64/signal2.h"

#include <QtPlugin>

namespace didodave {

class GuiSlot : public kavoro::Slot {
public:
    GuiSlot() = default;
    ~GuiSlot() override;
    // Drops every connection to this object.
    void disconnectAll();
};

} // namespace didodave

Q_DECLARE_INTERFACE(didodave::GuiSlot, "GuiSlot")
