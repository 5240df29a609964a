#pragma once
// The flat-joint contacts of a spring, as plot items and exports read them.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {

// A contact as the readers see it: its bond's state and its force when it was asked for.  A
// ring keeps its contacts component by component, so a reader gets this small copy by value.
class IFJcontact {
public:
    IFJcontact(const kavoro::DVect& force, bool broken) : force_(force), broken_(broken) {}

    // 1 when the contact's bond is broken, else 0.
    int getState() const { return broken_ ? 1 : 0; }
    // Contact force in N, or lbf when imperial.
    kavoro::DVect getForce(bool imperial) const;

private:
    kavoro::DVect force_;  // N, on end node 2
    bool broken_;
};

class IFlatJoint {
public:
    // Number of contacts.
    virtual int getContactCount() const = 0;
    // Contact i, 0 <= i < getContactCount().
    virtual IFJcontact getContact(int i) const = 0;

protected:
    ~IFlatJoint() = default;
};

} // namespace voduzavavedur
