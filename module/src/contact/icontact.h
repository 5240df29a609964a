#pragma once
// The interface of every contact between two pieces, as the contact models and the
// commands reach it.  The views of a concrete contact class (mechanical, thermal) are found
// through convertToType of its IThing with the view's type id.

#include "pelmar005_64/thing.h"
#include "tamblin005_64/icontactmodel.h"

namespace kavoro3d {

class IContact {
public:
    static constexpr kavoro::TType typeId = 1283546024;

    // The contact as a model object.
    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;

    // The contact takes part in the law this cycle.
    virtual bool isActive() const = 0;

    // The mechanical view of the contact, or null when it has none.
    const IContactMechanical* mechanical() const {
        return static_cast<const IContactMechanical*>(getIThing()->convertToType(IContactMechanical::typeId));
    }

protected:
    virtual ~IContact() = default;
};

} // namespace kavoro3d
