#pragma once
// The element store of the sub-lattice grid: the regular array of box zones, the faces they
// share and the sub-lattice nodes, with the look-ups the elements need.  The grid owns all
// three: zones (which own their springs), faces and nodes are deleted with it.
//
// Zone (i, j, k) of an nx x ny x nz grid has index i + nx (j + ny k).  A point belongs to the
// zone whose box holds it, a point on an inner face to the zone above that face, a point on
// the grid's upper faces to the last zone on that axis; a point outside belongs to none.

#include "lattice/latticecontainers.h"
#include "ostrel005_64/vect.h"
#include "sublattice/igrid.h"
#include "sublattice/sublatticecontainers.h"

#include <QVector>

#include <cstdint>

namespace voduzavavedur {

class Face;
struct FaceSide;
class INode;
class Node;
class NodeSB;
class ZoneSB;

class GridSB : public IGrid {
public:
    // A grid without zones, faces or nodes.
    GridSB() = default;
    // Deletes zones (with their springs), faces and nodes.
    ~GridSB() override;
    GridSB(const GridSB&) = delete;
    GridSB& operator=(const GridSB&) = delete;

    // Replaces the zones and faces by nx x ny x nz inactive zones of edges dx, dy, dz from
    // origin (the lower corner), each with its index, extent and six faces; a face between
    // two zones is shared, and its side 0 belongs to the zone of lower index.  Counts below 1
    // or edges not above 0 give an empty grid.  Nodes are kept.
    void buildZones(const kavoro::DVect& origin, double dx, double dy, double dz, int nx, int ny, int nz);
    // Appends node (the grid takes ownership) and returns its grid index.
    int addNode(NodeSB* node);
    // Deletes every zone (with its springs), face and node.
    void clearAll();

    // The node at gridIndex.  Throws std::out_of_range ("invalid vector<T> subscript") for an
    // index past the node list and kavoro::Exception for a removed (null) node.
    const Node& nodeAt(std::int64_t gridIndex) const;
    // The node at gridIndex as its interface, null for a removed node; range checked as nodeAt.
    INode* nodeInterfaceAt(std::int64_t gridIndex) const;
    // Copies record into the first free side of face.  Throws kavoro::Exception "Error
    // polulating face side" when both sides are taken.
    void fillFaceSide(Face& face, const FaceSide& record);

    // ---- IGrid ----
    IZone* getZone(int index) const override;
    int getZoneCount() const override { return static_cast<int>(zones_.size()); }
    int findZone(const kavoro::DVect& p) const override;
    int getNodeCount() const override { return static_cast<int>(nodes_.size()); }

    // ---- Containers ----
    ZoneVector& zones() { return zones_; }
    const ZoneVector& zones() const { return zones_; }
    const QVector<Face*>& faces() const { return faces_; }
    NodeArray& nodes() { return nodes_; }
    const NodeArray& nodes() const { return nodes_; }
    int nx() const { return nx_; }
    int ny() const { return ny_; }
    int nz() const { return nz_; }
    kavoro::DVect origin() const { return origin_; }
    kavoro::DVect edges() const { return {dx_, dy_, dz_}; }

private:
    void deleteZonesAndFaces();

    ZoneVector zones_;       // owned zones
    QVector<Face*> faces_;   // owned faces
    NodeArray nodes_;        // owned NodeSB objects; an entry may be null
    kavoro::DVect origin_;
    double dx_ = 0.0, dy_ = 0.0, dz_ = 0.0;
    int nx_ = 0, ny_ = 0, nz_ = 0;
};

} // namespace voduzavavedur
