#pragma once
// The single registry of range element kinds: one prototype of each kind, in registration
// order, found by index, name or type id and asked in turn to read an element from a
// command line.

#include "pelmar005_64/irangeelementregistry.h"
#include "range/rangeelement.h"

#include <QList>

namespace didodave {

class RangeElementRegistry : public kavoro3d::IRangeElementRegistry {
public:
    RangeElementRegistry();
    RangeElementRegistry(const RangeElementRegistry&) = delete;
    RangeElementRegistry& operator=(const RangeElementRegistry&) = delete;
    // Clears instance() first, then deletes the prototypes.
    ~RangeElementRegistry() override;

    // The registry, or null while none exists.
    static RangeElementRegistry* instance() { return global_; }

    int getSize() const override { return static_cast<int>(prototypes_.size()); }
    const RangeElement* getByIndex(int index) const override;
    const RangeElement* getByName(const QString& name) const override;

    // Registers a kind and takes the prototype; raises "RangeElement %1 already exists!" when
    // a kind of that name is registered (the prototype then stays with the caller).
    void add(RangeElement* prototype);
    // A new element of the kind with that type id, owned by the caller; null when none has it.
    RangeElement* createByType(const unsigned& type) const;
    // The element read by the first kind that accepts the tokens at the mark, owned by the
    // caller; null when none accepts them.
    RangeElement* createByParse(const kavoro::IParse& parse, kavoro::IParse::IMark* mark) const;

private:
    QList<RangeElement*> prototypes_; // owned
    static RangeElementRegistry* global_;
};

} // namespace didodave

namespace kavoro3d {
using didodave::RangeElementRegistry;
}
