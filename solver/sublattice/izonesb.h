#pragma once
// The zones and faces of the sub-lattice grid as the GUI program and the exports see them.
//
// A sub-lattice zone is one box of the grid; its springs are sub-lattice springs that the
// zone owns, its nodes are indices into the grid's node list.  A face is the square between
// two neighbouring zones (or a zone and the outside of the grid), with one side per zone.

#include "driver/izone.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QVector>

#include <cstdint>

namespace kavoro {
class IThing;
}

namespace voduzavavedur {

class IFace;
class INode;

class IZoneSB : public IZone {
public:
    // The id under which convertToType answers with this interface.
    static constexpr std::uint32_t typeId = 1851649709;

    // The zone object behind the interface.
    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // Stores the six bounds of the zone box (m).
    virtual void setExtent(const kavoro::Cube<double>& extent) = 0;
    // Volume of the zone box; with convert multiplied by 0.028316846592.
    virtual double getVolume(bool convert) const = 0;
    // Copies the four corners of face (0..5) into out[0..3]; a face above 5 leaves out as it was.
    virtual void getFaceVertices(unsigned face, kavoro::DVect* out) const = 0;
    // True while the zone is switched on.
    virtual bool isActive() const = 0;
    // Face i in the order x-min, y-min, z-min, x-max, y-max, z-max; i must be 0..5.
    virtual IFace* getFace(unsigned i) const = 0;
    // The grid's node at gridIndex, null for a removed node.  Throws std::out_of_range
    // ("invalid vector<T> subscript") for an index past the grid's node list.
    virtual INode* getNode(const unsigned& gridIndex) const = 0;
    // Number of grid nodes that belong to the zone.
    virtual int getNodeCount() const = 0;
    // Grid index of the zone's i-th node; i must be in [0, getNodeCount()).
    virtual int getNodeIndex(const int& i) const = 0;
    // Writes the zone's duplicate-spring report into report and returns it; changes nothing.
    virtual QString& testDuplicateSprings(QString& report) const = 0;

protected:
    // Zones belong to their grid.
    ~IZoneSB() = default;
};

class IFace {
public:
    // True when exactly one of the two sides is active.
    virtual bool isBoundary() const = 0;
    // The grid indices of the nodes registered on the zone's side, or null when the zone is on
    // neither side.
    virtual const QVector<int>* getOtherSide(const IZoneSB* zone) const = 0;
    // The grid's node at gridIndex (range checked as IZoneSB::getNode), null for a removed node.
    virtual INode* getNode(unsigned gridIndex) const = 0;

protected:
    // Faces belong to their grid.
    ~IFace() = default;
};

} // namespace voduzavavedur
