#pragma once
// The lattice's two element containers: its springs in a list and its nodes in an array, each
// able to run a loop body over its elements in parallel chunks.  Neither owns its elements:
// the lattice deletes them (they return to their pools) before it drops the containers.

#include "lattice/latticelist.h"
#include "lattice/multicontainer.h"

#include <cstdint>

namespace voduzavavedur {

class Node;
class SpringML;

// All springs of the process, in insertion order.
class SpringList final : public MultiContainer<SpringML*, LatticeList<SpringML*>> {
public:
    SpringList() = default;
    // Releases the list, not the springs.
    ~SpringList() override = default;

    // True when the spring at position is a ghost: a copy of a spring of another rank, kept
    // after this rank's own and boundary springs (its id is at least the domain's local spring
    // count).  Always false without a domain.
    bool isGhost(Position position) const;

    // Counts the changes its owners reported (insertions, removals, reorders), so that what
    // is kept per spring position can tell it may be out of date.
    void firstChangeHook() override {
        ++changeCount_;
        MultiContainer::firstChangeHook();
    }
    void secondChangeHook() override {
        ++changeCount_;
        MultiContainer::secondChangeHook();
    }
    std::uint64_t changeCount() const { return changeCount_; }

private:
    std::uint64_t changeCount_ = 0;
};

// All nodes of the process by index, own nodes first and ghosts after them; an entry may be
// null (a node removed from the lattice).
class NodeArray final : public MultiContainer<Node*, LatticeVector<Node*>> {
public:
    NodeArray() = default;
    // Releases the array, not the nodes.
    ~NodeArray() override = default;

    // True when the node at position is a ghost: its index is at least the domain's count of
    // own nodes.  Always false without a domain.
    bool isGhost(Position position) const;

    // Counts the changes its owners reported (removals, reorders, entries replaced), as the
    // spring list does.
    void firstChangeHook() override {
        ++changeCount_;
        MultiContainer::firstChangeHook();
    }
    void secondChangeHook() override {
        ++changeCount_;
        MultiContainer::secondChangeHook();
    }
    std::uint64_t changeCount() const { return changeCount_; }

private:
    std::uint64_t changeCount_ = 0;
};

} // namespace voduzavavedur
