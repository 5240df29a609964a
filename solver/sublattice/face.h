#pragma once
// The square between two neighbouring zones of the sub-lattice grid, or between a zone and
// the outside of the grid.  Each of the (at most) two zones that touch it has a side record:
// its zone index, whether the zone is switched on, and the grid nodes it registered on the
// face.  The grid owns its faces; zones borrow them.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"
#include "sublattice/izonesb.h"

#include <QVector>

#include <cstdint>

namespace voduzavavedur {

class Archive;
class GridSB;
class ZoneSB;

// One zone's side of a face.
struct FaceSide {
    bool active = false;
    QVector<int> nodeIndices;    // grid node indices
    std::int32_t zoneIndex = -1; // -1: no zone on this side

    // Stores or restores the zone index, then the active flag (the node list is rebuilt when
    // zones are switched on, so it is not saved).
    void archive(Archive& ar);
};

class Face final : public IFace {
public:
    // An unused face of grid (borrowed; the grid owns the face): both sides free, no corners,
    // an empty node box.
    explicit Face(GridSB* grid);
    ~Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // ---- IFace ----
    bool isBoundary() const override { return activeSideCount_ == 1; }
    const QVector<int>* getOtherSide(const IZoneSB* zone) const override;
    INode* getNode(unsigned gridIndex) const override;

    // ---- Operations on the side of zone (a zone on neither side leaves the face as it is) ----
    // The node list of the zone's side, or null.
    const QVector<int>* findSide(const ZoneSB& zone) const;
    // Sets the side's active flag and keeps the count of active sides.
    void setSideActive(bool on, const ZoneSB& zone);
    // Empties the side's node list.
    void clearSideNodes(const ZoneSB& zone);
    // Appends gridIndex to the side's node list and widens the node box to the node's position.
    // Throws std::out_of_range for an index past the grid's node list.  Safe from the two
    // zones' loop iterations at once.
    void addSideNode(const ZoneSB& zone, int gridIndex);
    // Registers the zone on the first free side.  Throws kavoro::Exception "Error polulating
    // face side" when both sides are taken.
    void addSide(const ZoneSB& zone);
    // Copies record into the first free side.  Throws as addSide when both are taken.
    void fillSide(const FaceSide& record);
    // Both sides inactive and without nodes, no active side; the sides keep their zones.
    void clearSides();

    // Stores or restores the active-side count, the corners, the node box and both sides.
    void archive(Archive& ar);

    // ---- Accessors ----
    const FaceSide& side(int i) const { return sides_[i]; }
    int activeSideCount() const { return activeSideCount_; }
    const kavoro::DVect* corners() const { return corners_; }
    // Sets the four corners, in the order the grid lists them.
    void setCorners(const kavoro::DVect& c0, const kavoro::DVect& c1, const kavoro::DVect& c2,
                    const kavoro::DVect& c3);
    const kavoro::Cube<double>& nodeBox() const { return nodeBox_; }
    GridSB* grid() const { return grid_; }

private:
    // The side whose zone index is zoneIndex (side 0 first), or null.
    FaceSide* sideOf(int zoneIndex);
    const FaceSide* sideOf(int zoneIndex) const;
    // The first free side; throws when both are taken.
    FaceSide& freeSide();

    FaceSide sides_[2];
    std::int32_t activeSideCount_ = 0;
    int boxLock_ = 0;  // guards nodeBox_ against the two zones' iterations
    kavoro::DVect corners_[4];
    kavoro::Cube<double> nodeBox_;
    GridSB* grid_;  // borrowed: the grid owns the face
};

} // namespace voduzavavedur
