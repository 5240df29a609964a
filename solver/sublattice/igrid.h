#pragma once
// A zone grid as the GUI program and the exports see it: the relaxation grid of the model
// driver and the grid of the sub-lattice are both handed out through this interface.

namespace voduzavavedur {

class IGrid {
public:
    // Grids are deleted by their owners through this destructor.
    virtual ~IGrid() = default;
};

} // namespace voduzavavedur
