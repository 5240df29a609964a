#pragma once
// A fluid joint (a node of the fracture fluid network) as plot items, exports, clusters and the
// wellbore flow see it.  Getters with an imperial argument return SI values unchanged, or
// oil-field values when it is set.  The flow kernels do not go through this interface: they
// read the FJoint members directly.
//
// Two names are used for the same quantities across the solver: the saturation (filled
// fraction, 0 to 1) is also called the joint's "reference value", and the fluid fraction (the
// share of the high-viscosity fluid) its "link data".  The inline aliases at the end keep both
// spellings working without extra virtual slots.

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <vector>

namespace kavoro {
class IThing;
}

namespace voduzavavedur {

class ICluster;
class ISpring;

class IFJoint {
public:
    // The id under which convertToType answers with this interface.
    static constexpr std::uint32_t typeId = 1287271226;

    // The model object behind the interface.
    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // Midpoint of the carrying spring, m or ft.
    virtual kavoro::DVect getPosition(bool imperial) const = 0;
    // Fluid pressure, Pa or psi.
    virtual double getPressure(bool imperial) const = 0;
    // Joint volume, m3 or ft3.
    virtual double getVolume(bool imperial) const = 0;
    // The carrying spring's bulk factor (Pa/m).
    virtual double getBulkFactor() const = 0;
    // Mean half length of the joint's pipes (m): the radius of the disc the joint stands for.
    virtual double getAverageLength() const = 0;
    // Sum of the conductances of the joint's pipes in the current pass.
    virtual double getUnitRate() const = 0;
    // The carrying spring, null without one.
    virtual ISpring* getSpring() const = 0;
    // Net rate flowing into the joint in the current step, m3/s or bbl/min.
    virtual double getFlowRate(bool imperial) const = 0;
    // 1 while the pressure evolves with the flow, 0 while a condition holds it.
    virtual int getState() const = 0;
    // Filled fraction of the joint, 0 to 1.
    virtual const double& getSaturation() const = 0;
    // Proppant volume per joint volume.
    virtual const double& getProppantConcentration() const = 0;
    virtual const double& getSecondaryValue() const = 0;
    // Rate injected from outside the network, m3/s or bbl/min.
    virtual double getInjectionRate(bool imperial) const = 0;
    // Identifier from the network's joint counter.
    virtual std::int64_t getId() const = 0;
    // Hydraulic aperture, m or in.
    virtual double getAperture(bool imperial) const = 0;
    // Proppant-pack conductivity (m3, or mD.ft) with the aperture limited by apertureLimit
    // (m, or in); 0 without a wellbore flow container.
    virtual double getConductivity(bool imperial, const double& apertureLimit) const = 0;
    // The carrying spring's temperature (C or F); 0 without a spring.
    virtual double getTemperature(bool imperial) const = 0;
    // Effective stress carried by a packed proppant bed (Pa).
    virtual double getProppantStress() const = 0;
    virtual void setProppantConcentration(const double& value) = 0;
    virtual void setSecondaryValue(const double& value) = 0;
    virtual void setSaturation(const double& value) = 0;
    virtual void setPressure(const double& value) = 0;
    // Writes the pressure, as setPressure.
    virtual void setInitialPressure(const double& value) = 0;
    // Stores the low byte of state (0 holds the pressure).
    virtual void setState(int state) = 0;
    virtual void setInjectionRate(const double& value) = 0;
    // Replaces the net inflow sum of the current step by value.
    virtual void setFlowRate(const double& value) = 0;
    virtual void setAperture(const double& value) = 0;
    virtual void setVolume(const double& value) = 0;
    // The perforation cluster the joint belongs to, null outside clusters.
    virtual ICluster* getCluster() const = 0;
    // "MC" for a broken spring; "PEJ", "PEJ open" or "PEJ slipped" for a joint crossing.
    virtual const char* getTypeLabel() const = 0;
    // The aperture limited by the model's aperture cap (m).
    virtual double getCappedAperture() const = 0;
    // The joint through which cluster pressure reaches this one, null when none.
    virtual IFJoint* getUpstreamFJoint() const = 0;
    // True while the carrying spring is active.
    virtual bool isActive() const = 0;
    // Simulation time (s) at which leak-off started; -1 before.
    virtual const double& getLeakoffStartTime() const = 0;
    // Fluid lost by leak-off so far, m3 or ft3.
    virtual double getLeakoffVolume(bool imperial) const = 0;
    virtual void setAuxValue(double value) = 0;
    virtual double getAuxValue() const = 0;
    // Volume fraction of the second (high-viscosity) fluid, 0 to 1.
    virtual const double& getFluidFraction() const = 0;
    virtual void setFluidFraction(const double& value) = 0;
    // Ids (low 32 bits) of the pipes that end at the joint.
    virtual std::vector<int> getConnectedIds() const = 0;

    // ---- Aliases ----
    // The saturation under its other name.
    const double& getReferenceValue() const { return getSaturation(); }
    void setReferenceValue(const double& value) { setSaturation(value); }
    // The fluid fraction under its other name.
    const double& getLinkData() const { return getFluidFraction(); }

protected:
    // Joints belong to their network and are never deleted through this interface.
    ~IFJoint() = default;
};

} // namespace voduzavavedur
