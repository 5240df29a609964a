#pragma once
// The springs around one spring that the J-integral at that spring evaluates: for every node
// within the integration radius of the spring's midpoint, the springs near the midpoint that
// end at the node.  Built on the first J-integral at the spring and kept by the spring, so that
// a plot refresh pays the cell-space search once per spring; positions, displacements and
// forces are read anew at every evaluation.

#include <cstdint>
#include <vector>

namespace voduzavavedur {

class SpringML;

struct JIntegralNeighbourhood {
    struct Entry {
        std::int64_t node = 0;                 // index in the lattice's node array
        std::vector<const SpringML*> springs;  // borrowed from the lattice's spring list, each once
    };
    std::vector<Entry> entries;  // one per node, in the order the nodes were first met
};

} // namespace voduzavavedur
