#pragma once
// A lattice spring as plot items, exports and the acoustic-emission events see it.  Getters
// with an imperial argument return SI values unchanged, or oil-field values when it is set.
// Kernels do not go through this interface: they use the spring classes' inline accessors.

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <string>

class AE;

namespace kavoro {
class IThing;
class SymTensor;
} // namespace kavoro

namespace voduzavavedur {

class ICluster;
class IFJoint;
class IFlatJoint;
class IJointProp;
class ILattice;
class INode;
class ISpringModel;

class ISpring {
public:
    // The id under which convertToType answers with this interface.
    static constexpr std::uint32_t typeId = 1287279690;

    // The spring's identifier from the lattice's spring counter; events store its low 32 bits.
    virtual std::uint64_t getId() const = 0;
    // Index of the first end node in the lattice's node table.
    virtual std::int64_t getEnd1() const = 0;
    // Index of the second end node in the lattice's node table.
    virtual std::int64_t getEnd2() const = 0;
    // Name of the joint set the spring crosses, as 8-bit text; empty when it crosses none.
    virtual std::string getJointName() const = 0;
    // The acoustic-emission event the spring currently belongs to, or null.
    virtual const AE* getEvent() const = 0;

    // The operations below answer as a spring without data does (zero, null, empty, false;
    // the variability factors 1), so that light stand-ins need only the five above; the
    // spring classes override them where they hold the data.

    // The model object behind the interface.
    virtual const kavoro::IThing* getIThing() const { return nullptr; }
    virtual kavoro::IThing* getIThing() { return nullptr; }
    // Spring force in N, or lbf.
    virtual kavoro::DVect getForce(bool imperial) const { return kavoro::DVect(); }
    // The force saved by storeForce, in N or lbf.
    virtual kavoro::DVect getPreviousForce(bool imperial) const { return kavoro::DVect(); }
    // The end nodes' indices in the lattice's node table (as getEnd1 and getEnd2).
    virtual std::int64_t getNode1Index() const { return getEnd1(); }
    virtual std::int64_t getNode2Index() const { return getEnd2(); }
    // True once the spring has broken into a microcrack.
    virtual bool isBroken() const { return false; }
    virtual void setBroken(bool broken) {}
    // Position of the microcrack in m, or ft; zero for springs that keep none.
    virtual kavoro::DVect getCrackPosition(bool imperial) const { return kavoro::DVect(); }
    // Spring flag 0x2000.
    virtual bool isInitialCrackPropagation() const { return false; }
    // Spring flag 0x100000.
    virtual bool isFlag20Set() const { return false; }
    // True when the spring crosses a pre-existing joint.
    virtual bool isJoint() const { return false; }
    // The joint crossed, or null.
    virtual const IJointProp* getJointProperties() const { return nullptr; }
    // Spring flag 0x400000: left out when the sub-lattice is created.
    virtual bool isExcludedFromSubLattice() const { return false; }
    // True when a cluster's connectivity path contains the spring.
    virtual bool isConnected() const { return false; }
    // True when the spring has a fluid joint.
    virtual bool isFluidNode() const { return false; }
    // Joint number of the joint crossed, 0 without one.
    virtual int getJointId() const { return 0; }
    // The microcrack counter.
    virtual int getCounter() const { return 0; }
    // The user-defined spring model the spring runs, or null for the built-in laws.
    virtual ISpringModel* getSpringModel() const { return nullptr; }
    // The spring's data object of its model, to hand to ISpringModel::getVariableValue.
    virtual void* getSpringModelData() const { return nullptr; }
    // The fluid joint of a broken spring, or null.
    virtual IFJoint* getFJoint() const { return nullptr; }
    // Pore pressure in Pa, or psi.
    virtual double getPorePressure(bool imperial) const { return 0; }
    virtual void setPorePressure(const double& pressure) {}
    // Normal of the joint crossed; zero without one.
    virtual kavoro::DVect getJointNormal() const { return kavoro::DVect(); }
    // Temperature in degrees C, or F.
    virtual double getTemperature(bool imperial) const { return 0; }
    // The pending temperature change that drives the thermal strain.
    virtual double getStoredValue() const { return 0; }
    // Crack opening in m, or inches.
    virtual double getAperture(bool imperial) const { return 0; }
    virtual void setAperture(const double& aperture) {}
    // Simulation time (s) of the break.
    virtual double getBreakTime() const { return 0; }
    // Stores value as the microcrack counter, unless onlyIfUnset is set and a counter was
    // stored before.
    virtual void setCounter(const int& value, bool onlyIfUnset) {}
    // Saves the current force as the previous force.
    virtual void storeForce() {}
    // Matrix flow along the spring in m3/s, or bbl/min.
    virtual double getMatrixFlowRate(bool imperial) const { return 0; }
    // The flat-joint contacts, or null.
    virtual const IFlatJoint* getFlatJoint() const { return nullptr; }
    // Spring flag 0x100.
    virtual bool isUnbreakable() const { return false; }
    // The cluster whose connectivity path contains the spring, or null.
    virtual ICluster* getConnectivityPath() const { return nullptr; }
    // The spring's tensile strength (N) and fracture toughness.
    virtual void computeStrength(double* tensile, double* toughness) const {}
    // Relative displacement of the two nodes across the spring's plane, in m or ft.
    virtual double getShearDisplacement(bool imperial, const INode* first, const INode* second) const { return 0; }
    // The spring flag word.
    virtual std::uint32_t getFlags() const { return 0; }
    // A quantity of the spring's fluid joint (0 aperture, 1 conductivity, 2 proppant
    // concentration, 3 capped aperture, 4 pressure, 5 proppant stress, 6 reference value,
    // 7 fluid-joint marker); 0 without one.
    virtual double getFluidQuantity(bool imperial, const double* arg, int quantity) const { return 0; }
    // The printable index of the cluster of the spring's end nodes, or "None".
    virtual std::string getLabel(ILattice* lattice) const { return std::string(); }
    // Adds the spring's fluid-joint permeability to tensor; false when it has no fluid joint.
    virtual bool addPermeabilityContribution(ILattice* lattice, kavoro::SymTensor* tensor, const double* arg,
                                             bool cubic) const { return false; }
    virtual void setBreakTime(const double& time) {}
    // True when flag 0x4000 (inactive) or 0x1 (no mechanics) is set.
    virtual bool isInactive() const { return false; }
    // Address of the face area.
    virtual const double* getStateBlock() const { return nullptr; }
    // Address of the spring normal, or null for springs without data.
    virtual const kavoro::DVect* getMaterialValues() const { return nullptr; }
    // Stores an extra value with the spring (the value G of lattice springs).
    virtual void setExtraValue(const double& value) {}
    // The number of broken sub-lattice springs counted near the spring.
    virtual int getModelValue() const { return 0; }
    // Spatial-variability multipliers of the material values.
    virtual double getYoungsModulusFactor() const { return 1.0; }
    virtual double getTensileStrengthFactor() const { return 1.0; }
    virtual double getUcsFactor() const { return 1.0; }
    virtual double getFractureToughnessFactor() const { return 1.0; }

protected:
    // Springs belong to their lattice and are never deleted through this interface.
    ~ISpring() = default;
};

} // namespace voduzavavedur
