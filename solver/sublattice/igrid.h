#pragma once
// A zone grid as the GUI program and the exports see it: the relaxation grid of the model
// driver and the grid of the sub-lattice are both handed out through this interface.
//
// The queries after the destructor have neutral answers (no zones, no nodes) so that a grid
// that offers only some of them need not answer the rest.

#include "ostrel005_64/vect.h"

#include <QString>

namespace voduzavavedur {

class INode;
class IZone;

class IGrid {
public:
    // Grids are deleted by their owners through this destructor.
    virtual ~IGrid() = default;

    // The zone at index in [0, getZoneCount()); the grid owns it.
    virtual IZone* getZone(int /*index*/) const { return nullptr; }
    // Number of zones.
    virtual int getZoneCount() const { return 0; }
    // Index of the zone that holds p, or -1 when no zone does.
    virtual int findZone(const kavoro::DVect& /*p*/) const { return -1; }
    // Writes into report whether the two zones are connected, and returns it.
    virtual QString testZoneConnection(QString& report, int /*zone1*/, int /*zone2*/) const {
        report = QStringLiteral("Operation not supported in this type of grid");
        return report;
    }
    // Drops every zone's computed statistics; returns the number of zones.
    virtual int updateZones() { return getZoneCount(); }
    // Number of nodes the grid keeps of its own (the sub-lattice grid); 0 for the others.
    virtual int getNodeCount() const { return 0; }
    // The grid's own node at index in [0, getNodeCount()), null for a removed node; not range
    // checked.
    virtual INode* getNode(unsigned /*index*/) const { return nullptr; }
};

} // namespace voduzavavedur
