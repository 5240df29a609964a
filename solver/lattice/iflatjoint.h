#pragma once
// The flat-joint contacts of a spring, as plot items and exports read them.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class FJcontact;

// A contact as the readers see it.  Every contact is a flat joint's FJcontact, which derives
// from this class without virtual functions: the ring that a step rewrites then holds no
// table pointer per contact, so that a ring of four fits one cache line less (see FlatJoint).
class IFJcontact {
public:
    // 1 when the contact's bond is broken, else 0.
    int getState() const;
    // Contact force in N, or lbf when imperial.
    kavoro::DVect getForce(bool imperial) const;

private:
    // Only FJcontact makes one, so that the accessors may read it as one.
    friend class FJcontact;
    IFJcontact() = default;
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
