#pragma once
// The closest-neighbour list that carries state from one lattice to a rebuilt one: for every
// node of the new lattice, the nearest node of the old lattice in each of the eight octants
// around it, sorted by distance.

#include "ostrel005_64/farray.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace voduzavavedur {

class INeighboringNode {
public:
    // Index of the old node in the old lattice's node list; -1 when the octant has no node.
    virtual const std::int64_t& getNode() const = 0;
    // Distance from the new node to the old one (m); the largest double when there is none.
    virtual const double& getDistance() const = 0;

protected:
    ~INeighboringNode() = default;
};

class NeighboringNode final : public INeighboringNode {
public:
    NeighboringNode() = default;
    NeighboringNode(std::int64_t node, double distance) : node_(node), distance_(distance) {}

    const std::int64_t& getNode() const override { return node_; }
    const double& getDistance() const override { return distance_; }

private:
    std::int64_t node_ = -1;
    double distance_ = std::numeric_limits<double>::max();
};

// One vector of entries per node of the new lattice, in the new lattice's node order.
using ClosestNeighborList = kavoro::FArray<std::vector<NeighboringNode>, 32>;

} // namespace voduzavavedur
