#include "slot.h"

#include <algorithm>

namespace kavoro {

Slot::~Slot() {
    // Each peer is told once per connection; it must not call back into this end.
    std::vector<ISlotBase*> peers;
    peers.swap(peers_);
    for (ISlotBase* peer : peers) peer->removeNotice(this);
}

void Slot::attachNotice(ISlotBase* peer) {
    if (peer) peers_.push_back(peer);
}

void Slot::removeNotice(ISlotBase* peer) {
    const auto it = std::find(peers_.begin(), peers_.end(), peer);
    if (it != peers_.end()) peers_.erase(it);
}

} // namespace kavoro
