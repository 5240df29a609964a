#pragma once
// The relaxation zone grid of the model driver: built over a running model to relax it and to
// carry its state onto the lattice of another model.

#include "sublattice/igrid.h"

namespace voduzavavedur {

class IGlobal;
class ModelData;

class IZoneGrid : public IGrid {
public:
    // Rebuilds the grid over the model with zones of zoneSize (m); the facade passes false
    // for the first switch and true for the second.
    virtual void build(IGlobal* model, ModelData* data, const double& zoneSize, bool first, bool second) = 0;
    // Deletes the grid's zones and empties its lists and maps; the grid stays usable.
    virtual void clear() = 0;
};

} // namespace voduzavavedur
