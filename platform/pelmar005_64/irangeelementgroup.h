#pragma once
// The kind-specific face of the range element that selects objects by group.

#include "pelmar005_64/irangeelement.h"

namespace kavoro3d {

class IRangeElementGroup : public IRangeElementExtension {
public:
    static constexpr unsigned type_ = 1283546005;

    // The names, in the element's own order.
    virtual QStringList getGroupNames() const = 0;
    // The slot (0-based), or 0xFFFFFFFF for any slot.
    virtual unsigned getSlot() const = 0;
    // The element's signals.
    virtual void groupNameAdded(const QString& name) = 0;
    virtual void groupNameRemoved(const QString& name) = 0;
    virtual void slotChanged(unsigned slot) = 0;
    virtual void addGroupName(const QString& name) = 0;
    virtual void removeGroupName(const QString& name) = 0;
    // A slot above 127 (other than any) is taken as 127.
    virtual void setSlot(unsigned slot) = 0;
    // Removes every name; the slot stays.
    virtual void clear() = 0;
};

} // namespace kavoro3d

Q_DECLARE_INTERFACE(kavoro3d::IRangeElementGroup, "IRangeElementGroup")
