#pragma once
// The registry of range element kinds as the GUI's range controls see it.

#include "pelmar005_64/irangeelement.h"

namespace kavoro3d {

class IRangeElementRegistry {
public:
    // The number of kinds, and a kind's prototype by registration index or by exact name;
    // null when there is none.
    virtual int getSize() const = 0;
    virtual const IRangeElement* getByIndex(int index) const = 0;
    virtual const IRangeElement* getByName(const QString& name) const = 0;

protected:
    virtual ~IRangeElementRegistry() = default;
};

} // namespace kavoro3d
