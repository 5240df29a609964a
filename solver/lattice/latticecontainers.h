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

// A parallel container that counts the changes its owners reported (insertions, removals,
// reorders, entries replaced), so that what is kept per element position can tell that it
// may be out of date.
template <class Element, class Storage>
class ChangeCountingContainer : public MultiContainer<Element, Storage> {
public:
    void firstChangeHook() override {
        ++changeCount_;
        MultiContainer<Element, Storage>::firstChangeHook();
    }
    void secondChangeHook() override {
        ++changeCount_;
        MultiContainer<Element, Storage>::secondChangeHook();
    }
    std::uint64_t changeCount() const { return changeCount_; }

private:
    std::uint64_t changeCount_ = 0;
};

// All springs of the process, in insertion order.
class SpringList final : public ChangeCountingContainer<SpringML*, LatticeList<SpringML*>> {
public:
    SpringList() = default;
    // Releases the list, not the springs.
    ~SpringList() override = default;

    // True when the spring at position is a ghost: a copy of a spring of another rank, kept
    // after this rank's own and boundary springs (its id is at least the domain's local spring
    // count).  Always false without a domain.
    bool isGhost(Position position) const;
};

// All nodes of the process by index, own nodes first and ghosts after them; an entry may be
// null (a node removed from the lattice).
class NodeArray final : public ChangeCountingContainer<Node*, LatticeVector<Node*>> {
public:
    NodeArray() = default;
    // Releases the array, not the nodes.
    ~NodeArray() override = default;

    // True when the node at position is a ghost: its index is at least the domain's count of
    // own nodes.  Always false without a domain.
    bool isGhost(Position position) const;
};

} // namespace voduzavavedur
