#pragma once
// The finer sub-lattice of a running model, as the solver facade reads it.

namespace voduzavavedur {

class IGrid;
class NodeArray;

class ISubLattice {
public:
    // The running model that holds the sub-lattice deletes it through this destructor.
    virtual ~ISubLattice() = default;

    // The sub-lattice grid; it belongs to the sub-lattice.  Null while none is built.
    virtual const IGrid* grid() const = 0;
    // Entries of the node array of the sub-lattice grid (0 without a grid).
    virtual int gridNodeCount() const = 0;
    // Springs of the sub-lattice grid (0 without a grid).
    virtual int gridSpringCount() const = 0;
    // The node list of the sub-lattice grid (NodeSB objects, indexed by grid node index) that
    // sub-lattice springs name by their end indices; null while none is built.
    virtual const NodeArray* gridNodes() const { return nullptr; }
};

} // namespace voduzavavedur
