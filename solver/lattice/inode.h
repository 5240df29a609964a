#pragma once
// A lattice node as plot items, exports and the other element classes see it.  Getters with an
// imperial argument return SI values unchanged, or oil-field values when it is set.

#include "ostrel005_64/vect.h"

#include <cstdint>

namespace kavoro {
class IThing;
}

namespace voduzavavedur {

class ICluster;

class INode {
public:
    // The id under which convertToType answers with this interface.
    static constexpr std::uint32_t typeId = 1287281656;

    // The model object behind the interface.
    virtual const kavoro::IThing* getThing() const = 0;
    virtual kavoro::IThing* getThing() = 0;
    // Velocity in m/s, or ft/s.
    virtual kavoro::DVect getVelocity(bool imperial) const = 0;
    // Position in m, or ft.
    virtual kavoro::DVect getPosition(bool imperial) const = 0;
    // The summed unbalanced force in N, or lbf.
    virtual kavoro::DVect getForce(bool imperial) const = 0;
    // The 64-bit flag word.
    virtual const std::uint64_t& getFlags() const = 0;
    // The number of pressure samples in the pressure sum.
    virtual int getMark() const = 0;
    // Index into the model's material table.
    virtual const int& getMaterialIndex() const = 0;
    // Flag bit 33: end node of a spring handled by an excavation step.
    virtual bool isFlag33Set() const = 0;
    // Flag bit 38: on a cluster boundary.
    virtual bool isClusterBoundary() const = 0;
    // Flag bit 37: inside a cluster.
    virtual bool isInsideCluster() const = 0;
    // Flag bit 31: removed with the core of a perforation tunnel or open-hole segment.
    virtual bool isFlag31Set() const = 0;
    // Flag bit 30: removed by excavation or core removal.
    virtual bool isExcavated() const = 0;
    // Flag bit 24.
    virtual bool isFlag24Set() const = 0;
    // Displacement since the last resetDisplacement, in m or inches.
    virtual kavoro::DVect getDisplacement(bool imperial) const = 0;
    // Displacement since the model started, in m or inches.
    virtual kavoro::DVect getTotalDisplacement(bool imperial) const = 0;
    // The seam layer of the node; meaningful only together with isInLayer.
    virtual int getLayerIndex() const = 0;
    // True unless the stored layer value marks a seam layer (1000000 and above).
    virtual bool isInLayer() const = 0;
    // Sets the displacement since the last reset to zero; the total displacement stays.
    virtual void resetDisplacement() = 0;
    // The cluster whose connectivity path reaches the node, or null.
    virtual ICluster* getConnectivityPath() const = 0;
    // Position on a connectivity path; positive when the node lies on one.
    virtual int getPathIndex() const = 0;
    // Local resolution factor.
    virtual const double& getResolutionFactor() const = 0;
    // Angular velocity (rad/s).
    virtual const kavoro::DVect& getAngularVelocity() const = 0;
    // Number of intact springs at the node.
    virtual int getIntactSpringCount() const = 0;
    // Number of springs counted at the node when the in-situ stress was applied.
    virtual const int& getIntValue() const = 0;

protected:
    // Nodes belong to their lattice and are never deleted through this interface.
    ~INode() = default;
};

} // namespace voduzavavedur
