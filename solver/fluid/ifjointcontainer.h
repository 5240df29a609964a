#pragma once
// The fracture fluid network as everything outside the solver sees it (IGlobal hands it out,
// null when the model has no fluid flow).

#include <cstdint>

namespace voduzavavedur {

class IFJoint;
class IPipe;

class IFJointContainer {
public:
    // The joint at position index of the joint list (0 .. count - 1, not range-tested); null
    // for an empty entry.
    virtual IFJoint* getFJoint(int index) const = 0;
    // Entries of the joint list, ghost copies included.
    virtual int getFJointCount() const = 0;
    // The pipe at position index of the pipe list (not range-tested); null for an empty entry.
    virtual IPipe* getPipe(int index) const = 0;
    // Entries of the pipe list, ghost copies included.
    virtual int getPipeCount() const = 0;
    // Largest pipe flow rate of the last flow pass (m3/s).
    virtual const double& getMaxFlowRate() const = 0;
    // Sets the saturation of every active joint of this process (ghost copies excepted).
    virtual void setSaturation(const double& value) = 0;

    // The same as setSaturation, under the name that calls the saturation a reference value.
    void setReferenceValues(const double& value) { setSaturation(value); }

protected:
    // The model owns the network and deletes it by its concrete type.
    ~IFJointContainer() = default;
};

} // namespace voduzavavedur
