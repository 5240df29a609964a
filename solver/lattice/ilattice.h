#pragma once
// The lattice of a running model, as the solver facade and the acoustic-emission events use it.

#include "ostrel005_64/vect.h"

#include <QString>

#include <cstdint>
#include <vector>

class IAE;

namespace voduzavavedur {

class ISpring;

// One fluid element imported from the fluid-element listing of another run.
struct ImportedFJoint {
    kavoro::DVect position;              // m, after the import's shift and rotation
    double aperture = 0.0;               // m
    double proppantConcentration = 0.0;  // kg/m2
};

class ILattice {
public:
    // Number of springs of the lattice.
    virtual int getSpringCount() const = 0;
    // Number of entries of the lattice's node array.
    virtual int getNodeCount() const = 0;
    // True when the lattice marks its forces as not stored.
    virtual bool forcesNotStored() const = 0;
    // Position (m) of the node at index in the node table; index must be valid.
    virtual kavoro::DVect nodePosition(std::int64_t index) const = 0;

    // Stores a and b as the initial condition of the lattice borehole boreholeId and hands a to
    // the matching borehole of the wellbore flow; the borehole must exist.
    virtual void applyBoreholeInitCondition(int boreholeId, const double& a, const double& b) = 0;
    // Maps imported fluid elements onto the fluid joints as apertures; the report or error text.
    virtual QString mapImportedApertures(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                         const double& creationTime) = 0;
    // The same for proppant concentrations.
    virtual QString mapImportedProppantConcentrations(const std::vector<ImportedFJoint>& elements,
                                                      const int& crackCounter, const double& creationTime) = 0;
    // Writes each lattice borehole's number into its record of the model description, as
    // building the lattice does; called right after a restore.
    virtual void relinkBoreholeRecords() = 0;

    // The spring restored from the model-state file under identifier id, or null; filled while
    // the springs are restored and before the event lists are.
    virtual ISpring* restoredSpring(std::uint64_t id) const = 0;

    // The broken-spring events, by index in [0, count).
    virtual int getBrokenSpringEventCount() const = 0;
    virtual const IAE* getBrokenSpringEvent(int index) const = 0;
    // The joint-slip events, by index in [0, count).
    virtual int getJointSlipEventCount() const = 0;
    virtual const IAE* getJointSlipEvent(int index) const = 0;

protected:
    // The running model owns its lattice; nobody deletes it through this interface.
    ~ILattice() = default;
};

} // namespace voduzavavedur
