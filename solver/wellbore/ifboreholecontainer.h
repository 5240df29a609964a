#pragma once
// The wellbore flow network as plot items and exports see it: the boreholes of the running
// model, each a chain of nodes from the wellhead down to the clusters, joined by segments.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class ICluster;

class IFluidBHNode {
public:
    // Position: m, or ft with imperial.
    virtual kavoro::DVect getPosition(bool imperial) const = 0;
    // Wellbore pressure at the node: Pa, or psi with imperial.
    virtual double getPressure(bool imperial) const = 0;
    // Rate leaving the node into its cluster: m3/s, or bbl/min with imperial.
    virtual double getFlowRate(bool imperial) const = 0;
    // The next node downstream, null at the end of the chain.
    virtual IFluidBHNode* getNext() const = 0;
    // The cluster the node feeds, null for none.
    virtual ICluster* getCluster() const = 0;

protected:
    // Nodes belong to their borehole.
    ~IFluidBHNode() = default;
};

class IFluidBHSegment {
public:
    // The upstream and downstream end.
    virtual IFluidBHNode* getNode1() const = 0;
    virtual IFluidBHNode* getNode2() const = 0;
    // The next segment downstream, null at the end.
    virtual IFluidBHSegment* getNext() const = 0;

protected:
    ~IFluidBHSegment() = default;
};

class IFluidBorehole {
public:
    // The wellhead node, null before the first node was added.
    virtual IFluidBHNode* getFirstNode() const = 0;
    // The first segment, null without segments.
    virtual IFluidBHSegment* getFirstSegment() const = 0;

protected:
    ~IFluidBorehole() = default;
};

class IFBoreholeContainer {
public:
    // Number of boreholes.
    virtual int getBoreholeCount() const = 0;
    // The borehole at index; throws std::out_of_range outside [0, count).
    virtual IFluidBorehole* getBorehole(int index) const = 0;

protected:
    // The running model owns the container.
    ~IFBoreholeContainer() = default;
};

} // namespace voduzavavedur
