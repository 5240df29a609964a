#pragma once
// A pipe of the fracture fluid network (a flow channel between two fluid joints) as plot
// items and exports see it.  The flow kernels read the Pipe members directly.

#include <cstdint>

namespace voduzavavedur {

class ICluster;
class IFJoint;

class IPipe {
public:
    // The id under which convertToType answers with this interface.
    static constexpr std::uint32_t typeId = 314196650;

    // The end joints; null when the end is null.
    virtual IFJoint* getFJoint1() const = 0;
    virtual IFJoint* getFJoint2() const = 0;
    // Flow rate of the last step, m3/s or bbl/min; positive from end 2 into end 1.
    virtual double getFlowRate(bool imperial) const = 0;
    // Pipe length, m, or in with imperial.
    virtual double getLength(bool imperial) const = 0;
    // Hydraulic aperture, m or in.
    virtual double getAperture(bool imperial) const = 0;
    // The cluster the pipe lies in, and the cluster whose boundary it crosses; null when none.
    virtual ICluster* getCluster() const = 0;
    virtual ICluster* getBoundaryCluster() const = 0;
    // Non-Darcy term of the last conductance computation.
    virtual double getInertialFactor() const = 0;
    // True when the pipe carries no flow.
    virtual bool isImpermeable() const = 0;
    // True while both end joints are active.
    virtual bool isActive() const = 0;

protected:
    // Pipes belong to their network and are never deleted through this interface.
    ~IPipe() = default;
};

} // namespace voduzavavedur
