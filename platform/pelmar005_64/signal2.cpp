#include "signal2.h"

namespace kavoro {

Slot::~Slot() {
    // Each signal drops its connections to this object and calls back removeNotice once per
    // dropped connection, which shortens the list.
    while (!attached_.empty()) {
        const std::size_t before = attached_.size();
        attached_.back()->disconnect(this, QString());
        if (attached_.size() == before) attached_.pop_back(); // nothing to unhook
    }
}

void Slot::attachNotice(ISignalBase* signal) {
    attached_.push_back(signal);
}

void Slot::removeNotice(ISignalBase* signal) {
    for (auto it = attached_.begin(); it != attached_.end(); ++it) {
        if (*it == signal) {
            attached_.erase(it);
            return;
        }
    }
}

} // namespace kavoro
