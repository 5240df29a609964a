#pragma once
// The two ends of a connection between a signal and a receiver.  Each end records the other;
// an end that goes away tells every peer it recorded, so that no connection outlives either
// of its ends.

#include <vector>

namespace kavoro {

class ISlotBase {
public:
    // peer now holds a connection to this end.
    virtual void attachNotice(ISlotBase* peer) = 0;
    // peer holds no connection to this end any more (it may be going away).
    virtual void removeNotice(ISlotBase* peer) = 0;

protected:
    virtual ~ISlotBase() = default;
};

// A receiver base: records the ends connected to it and detaches from them when destroyed.
class Slot : public ISlotBase {
public:
    Slot() = default;
    // A copy has no connections of its own.
    Slot(const Slot&) : ISlotBase() {}
    Slot& operator=(const Slot&) { return *this; }
    ~Slot() override;

    void attachNotice(ISlotBase* peer) override;
    void removeNotice(ISlotBase* peer) override;
    // The ends connected to this one, in the order they attached (one entry per connection).
    const std::vector<ISlotBase*>& peers() const { return peers_; }

private:
    std::vector<ISlotBase*> peers_;
};

} // namespace kavoro
