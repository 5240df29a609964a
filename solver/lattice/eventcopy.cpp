// The acoustic-emission events of a previous lattice copied onto a rebuilt one.

#include "lattice/lattice.h"

#include "facade/aevents.h"
#include "lattice/spring.h"

namespace voduzavavedur {

int Lattice::copyEventsFrom(const Lattice& old, bool detachFirst) {
    if (&old == this) return 0;
    if (detachFirst) {
        // The springs must not keep pointing at events about to be deleted.
        for (AE* event : brokenSpringEvents_) {
            for (ISpring* member : event->springs())
                if (auto* spring = dynamic_cast<SpringData*>(member); spring != nullptr && spring->event() == event)
                    spring->setEvent(nullptr);
        }
        clearEvents();
    }
    // The members are springs of the old lattice: the copies start without any.
    for (const AE* event : old.brokenSpringEvents_) {
        const auto* broken = dynamic_cast<const AEBrokenSpring*>(event);
        if (broken == nullptr) continue;
        auto* copy = new AEBrokenSpring;
        copy->copyFrom(*broken);
        brokenSpringEvents_.append(copy);
    }
    int copied = 0;
    for (const AE* event : old.jointSlipEvents_) {
        const auto* slip = dynamic_cast<const AESlipJoint*>(event);
        if (slip == nullptr) continue;
        auto* copy = new AESlipJoint;
        copy->copyValuesFrom(*slip);
        jointSlipEvents_.append(copy);
        ++copied;
    }
    return copied;
}

} // namespace voduzavavedur
