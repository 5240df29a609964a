#pragma once
// The flat-joint contacts of a spring, as plot items and exports read them.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class IFJcontact {
public:
    // 1 when the contact's bond is broken, else 0.
    virtual int getState() const = 0;
    // Contact force in N, or lbf when imperial.
    virtual kavoro::DVect getForce(bool imperial) const = 0;

protected:
    ~IFJcontact() = default;
};

class IFlatJoint {
public:
    // Number of contacts.
    virtual int getContactCount() const = 0;
    // Contact i, 0 <= i < getContactCount().
    virtual const IFJcontact* getContact(int i) const = 0;

protected:
    ~IFlatJoint() = default;
};

} // namespace voduzavavedur
