#pragma once
// The lattice of a running model, as the solver facade and the acoustic-emission events use it.

#include "ostrel005_64/vect.h"

#include <QString>

#include <cstdint>
#include <vector>

class IAE;

namespace voduzavavedur {

class ICluster;
class IGlobal;
class INode;
class ISpring;

// One fluid element imported from the fluid-element listing of another run.
struct ImportedFJoint {
    kavoro::DVect position;              // m, after the import's shift and rotation
    double aperture = 0.0;               // m
    double proppantConcentration = 0.0;  // kg/m2
};

class ILattice {
public:
    // The spring at index in [0, getSpringCount()), or null for an empty entry.
    virtual ISpring* getSpring(int index) const = 0;
    // Number of springs of the lattice.
    virtual int getSpringCount() const = 0;
    // Number of springs the lattice has broken.
    virtual int getCounter() const = 0;
    // The perforation clusters of the lattice, in order.
    virtual const std::vector<ICluster*>& getClusters() const = 0;
    // Number of entries of the lattice's node array.
    virtual int getNodeCount() const = 0;
    // Position of the node at index in [0, getNodeCount()): m, or ft with imperial.
    virtual kavoro::DVect getNodePosition(int index, bool imperial) const = 0;
    // Tests of the cluster marks of the two nodes of a spring (valid node indices): both
    // inside a cluster; one inside and the other on a boundary; both on a boundary.
    virtual bool isSpringInsideCluster(int node1, int node2) const = 0;
    virtual bool isSpringCrossingCluster(int node1, int node2) const = 0;
    virtual bool isSpringOnClusterBoundary(int node1, int node2) const = 0;
    // The node at index in [0, getNodeCount()), or null for a removed node.
    virtual INode* getNode(int index) const = 0;
    // True when the lattice marks its forces as not stored.
    virtual bool forcesNotStored() const = 0;
    // Position (m) of the node at index in the node table; index must be valid.
    virtual kavoro::DVect nodePosition(std::int64_t index) const = 0;

    // Stores a and b as the initial condition of the lattice borehole boreholeId and hands a to
    // the matching borehole of the wellbore flow; nothing for an unknown id.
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
    // the springs are restored and before the event lists are.  In a decomposed model the
    // identifier is the spring's global id, and a spring another process holds is null.
    virtual ISpring* restoredSpring(std::uint64_t id) const = 0;
    // While a model decomposed over MPI processes is saved, on rank 0: the index in the file
    // of the node or spring with this global id, -1 when the file holds none.
    virtual std::int64_t savedNodeIndex(std::int64_t) const { return -1; }
    virtual std::int64_t savedSpringIndex(std::int64_t) const { return -1; }

    // The broken-spring events, by index in [0, count).
    virtual int getBrokenSpringEventCount() const = 0;
    virtual const IAE* getBrokenSpringEvent(int index) const = 0;
    // The joint-slip events, by index in [0, count).
    virtual int getJointSlipEventCount() const = 0;
    virtual const IAE* getJointSlipEvent(int index) const = 0;

    // Marks the lattice's forces as not to be stored (forcesNotStored then answers locked).
    virtual void setForcesLocked(bool locked) = 0;
    // The lattice's microcrack counter: 1 for a new lattice, carried over by a state transfer.
    virtual int getChangeCount() const = 0;
    // Adds one to the microcrack counter.
    virtual void incrementChangeCount() = 0;

    // ---- Queries of the plot items and exports ----
    // A lattice that keeps no such data answers 0 or null and changes nothing.
    // Resolution (m) at spring: the sub-lattice's for a sub-lattice spring, else the mean
    // resolution factor of its end nodes times the lattice resolution.
    virtual double getSpringResolution(const ISpring& /*spring*/) const { return 0.0; }
    // J-integral at spring for a positive normalForce (N, along the spring's axis), over the
    // springs within radius (m) of its midpoint that the first call at this spring collected;
    // 0 when normalForce is not positive.
    virtual double computeJIntegral(const double& /*normalForce*/, const ISpring& /*spring*/,
                                    const double& /*radius*/) {
        return 0.0;
    }
    // Makes the z component of velocity (m/s) the calibration platen's velocity and sets the
    // platen nodes' velocity to its value at global's simulation time.
    virtual void resetCalibrationVelocity(IGlobal* /*global*/, const kavoro::DVect& /*velocity*/) {}
    // Name and property values of the material of node nodeIndex; null when the node's
    // material has no record.
    virtual const char* getNodeMaterialName(int /*nodeIndex*/) const { return nullptr; }
    virtual const double* getNodeMaterialProperties(int /*nodeIndex*/) const { return nullptr; }

protected:
    // The running model owns its lattice; nobody deletes it through this interface.
    ~ILattice() = default;
};

} // namespace voduzavavedur
