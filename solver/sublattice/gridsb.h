#pragma once
// The element store of the sub-lattice grid: the regular array of box zones, the faces they
// share and the sub-lattice nodes, with the look-ups the elements need.  The grid owns all
// three: zones (which own their springs), faces and nodes are deleted with it.
//
// Zone (i, j, k) of an nx x ny x nz grid has index i + nx (j + ny k).  A point belongs to the
// zone whose box holds it, a point on an inner face to the zone above that face, a point on
// the grid's upper faces to the last zone on that axis; a point outside belongs to none.
//
// The grid is built once per model (gridbuild.cpp): zones over the description's extent, nodes
// from replicas of the node brick, and the connectivity graph, one list of Voronoi neighbours
// per node.  Springs are made from the graph only when a zone is switched on
// (gridsprings.cpp), one per neighbour pair; the marks on the graph's records keep a pair
// from being made twice until the grid's partial clear.

#include "lattice-build/bucketgrid.h"
#include "lattice/latticecontainers.h"
#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"
#include "sublattice/igrid.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/sublatticemaprecord.h"

#include <QMap>
#include <QVector>

#include <cstdint>
#include <vector>

namespace voro {
class container;
}

namespace didodave {
class MPIDomainSimple;
}

namespace voduzavavedur {

class Archive;
class Face;
class IDomainInterComm;
class IMPIDomain;
class SpringSB;
struct FaceSide;
class ModelData;
class INode;
class JointProp;
class Node;
class NodeSB;
class Pbrick;
class ZoneSB;
struct ZoneActivation;

// One Voronoi neighbour of a sub-lattice node: the neighbour's grid node index (its position
// in the node block inside the model-state file), the area (m2) and centroid (m) of the face
// the two cells share, and whether the pair's spring has been made.
struct SBConnection {
    std::int64_t neighbour = -1;
    double area = 0.0;
    kavoro::DVect point;
    bool springCreated = false;
};

// The neighbours of one node; flag marks a list the spring making changed (not saved).
struct SBConnectionList {
    QVector<SBConnection> connections;
    bool flag = false;
};

// Where the sub-lattice nodes come from: the node brick, tiled at the sub-lattice resolution.
struct SBNodeSource {
    const Pbrick* brick = nullptr;   // borrowed for the build
    double resolution = 0.0;         // sub-lattice node spacing r (m); the brick is laid out for 0.2 m
    double latticeResolution = 0.0;  // the main lattice's resolution R (m); nodes get r / R
    int material = 0;                // property index of the rock material every node gets
};

class GridSB : public IGrid {
public:
    // A grid without zones, faces or nodes; zone loops take 8 zones per chunk.
    GridSB();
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
    // Deletes every zone (with its springs), face and node and empties the connectivity graph
    // and the table of node map lists; the spring counter stays.
    void clearAll();
    // clearAll when all is true, else the partial clear of resetZones.
    void clear(bool all) { all ? clearAll() : resetZones(); }
    // Replaces the zones and faces by the zone grid over model's sub-lattice extent (m, or ft
    // with field units) with zones of about zoneEdge (m): per axis floor(span / zoneEdge)
    // zones, at least one, of equal edges.  Nodes, springs and the graph are deleted.  Only
    // the zones are made: the nodes and the graph come from their own build or a restore.
    void makeZones(const ModelData& model, double zoneEdge);
    // The whole build: the zones as makeZones, then the nodes from brick replicas, the
    // connectivity graph and the node cell space (createNodesAndConnectivityGraph).  Reported
    // as "Creating Sub-Lattice zones" around the nested reports of the steps.
    void build(const ModelData& model, double zoneEdge, const SBNodeSource& source);
    // Nodes, graph and cell space over the zones made before.  A failure (kavoro::Exception)
    // leaves the grid fully cleared and is rethrown as "Sub-lattice grid error creating Nodes
    // And Connectivity Graph: " followed by its message; "Cancel by user" when the user
    // cancelled.
    void createNodesAndConnectivityGraph(const SBNodeSource& source);
    // Fills the extent with replicas of the brick scaled by r / 0.2, laid from the extent's
    // lower corner: every brick node the brick lets into its replica (images only on the
    // outer replica layers) that lies inside the extent (bounds included) becomes a node in
    // loop order (replicas x, y, z outermost to innermost, then brick order), with an empty
    // connection list, and joins the node list of its zone; the nodes are appended to those
    // the grid holds (none after makeZones).  Throws kavoro::Exception for a
    // resolution that is not positive, a brick without extent or more nodes than a zone node
    // list can number.
    void makeModel(const SBNodeSource& source);
    // One Voronoi tessellation of all nodes over the extent: every two nodes whose cells share
    // a face list each other once, with the face's area and centroid; walls give nothing.
    // Throws kavoro::Exception "Cancel by user" after the tessellation when the user cancelled.
    void createConnectivityGraph();
    // Refills the node cell space over the extent with every node, for about ten nodes of
    // volume resolution^3 per cell.
    void buildNodeCellSpace(double resolution);
    // The grid's partial clear: every zone off (its face sides inactive, the faces' active
    // side counts kept in step), every zone's springs deleted and its strained count zeroed,
    // every face side's node list emptied; the marks of made springs in the connectivity
    // graph are cleared, so switching a zone on again makes its springs anew; every changed node
    // map list that holds marked records keeps only those.  Zones, faces, nodes, node lists and
    // the spring counter stay.
    void resetZones();

    // ---- Springs ----
    // Makes the springs of grid node v that the connectivity graph still lacks: one per
    // neighbour pair whose reverse record is unmarked, ends (v, neighbour), the pair's face
    // area and centroid, identifier the low 32 bits of the spring counter.  Both records of
    // the pair are marked, the counter grows by one per spring, and each spring goes to the
    // zone's springs and, when given, to springs.  In a decomposed run a spring is kept only
    // when one of its ends lies in this rank's box: its identifier is then its place in the
    // zone and the position id of its midpoint its global id; the pair of a spring not kept is
    // marked all the same, and the counter grows by the springs kept.  Every kept spring goes to
    // the facade's communicator (IDomainInterComm::addSpringSB), which enters those across a box face.  Throws
    // std::out_of_range for a node index outside the node list.
    void createNodeSprings(ZoneSB& zone, std::int64_t v, SpringVectorSB* springs);
    // Clears the made-spring mark of the pair (a, b) on both of its records, so that the pair's
    // spring can be made again; indices outside the graph are ignored.
    void releaseSpringMark(std::int64_t a, std::int64_t b);
    // The duplicate report of two zones' springs: test (3) counts the springs of zone A whose
    // end pair zone B holds reversed, test (4) those that zone B holds in either orientation;
    // at most 29 and 31 detail lines.
    static QString zoneConnectionReport(const IZone& zoneA, const IZone& zoneB);

    // The zones whose boxes meet box, in ascending index, each once; bounds are closed, so a
    // box that only touches a zone meets it.  An empty box or grid gives none.
    std::vector<ZoneSB*> findZonesInBox(const kavoro::Cube<double>& box) const;

    // Union of the zone boxes; empty while there are no zones.
    const kavoro::Cube<double>& extent() const { return extent_; }
    // The node cell space (node indices filed by position).
    const NodeBucket& nodeBucket() const { return nodeBucket_; }

    // ---- Model-state file (gridarchive.cpp) ----
    // Saves or restores the grid: the spring counter, the node block, the connection block,
    // every zone's box, active flag and springs, and every face.  A restore first rebuilds the
    // zones for model and zoneEdge, and afterwards the zones' node lists and the face-side
    // node lists of active zones.  A damaged block throws kavoro::Exception and leaves the
    // grid cleared; a node outside every zone throws std::out_of_range.
    // Spring records name their joint by its index in joints.  In a model decomposed over MPI
    // processes the part has the same layout, written by rank 0 from every rank's elements and
    // read by every rank, which keeps its box with the shrink margin (archiveAcrossRanks).
    void archive(ModelData* model, double zoneEdge, Archive& ar, const std::vector<JointProp*>& joints);
    // The node block: int32 count, then each node's packed record.
    void archiveNodes(Archive& ar);
    // The connection block: int64 count, then per node its list without the records whose
    // spring was made.
    void archiveConnections(Archive& ar);
    // The springs block of zone: uint64 count, then the records.  Saving a results file keeps
    // only broken springs and converted springs across a joint.
    void archiveSprings(ZoneSB& zone, Archive& ar, const std::vector<JointProp*>& joints);
    // Empties the map from saved node ids to positions in the node block.
    void clearNodeFileIndex() { nodeFileIndex_.clear(); }
    // Appends every node index, in order, to the node list of the zone that holds the node.
    // Throws std::out_of_range for a node in no zone.
    void assignNodesToZones();
    // The same in ascending global id of domain (nodes without one last, in index order), so
    // that a zone of a decomposed model visits its nodes in the order one process does.
    void assignNodesToZonesInIdOrder(const IMPIDomain& domain);
    // The margin (m) within which a decomposed restore keeps, beside the nodes its springs
    // need, the nodes of neighbouring ranks; 0 keeps none of them.
    void setShrinkMargin(double margin) { shrinkMargin_ = margin; }
    double shrinkMargin() const { return shrinkMargin_; }
    // Lists, on its own side of each face of every active zone, the zone's nodes that lie
    // within resolution (m) of the face's plane.
    void collectActiveFaceNodes(double resolution);
    // What a restore rebuilds after archive has read the grid: the node cell space (not for a
    // results file), then, over all zones in parallel, what ties each zone to the main lattice
    // of context (ZoneSB::relink: its nodes' links, its springs' lattice springs, the springs
    // the file kept in their plain form made full sub-lattice springs again), then the
    // face-side node lists of the active zones.
    void restorePasses(const ZoneActivation& context, bool resultsFile);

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
    // The report of zoneConnectionReport for the zones at the two indices; an index outside
    // the grid gives a one-line refusal.
    QString testZoneConnection(QString& report, int zone1, int zone2) const override;
    // The zones keep their own state: nothing to update.
    int updateZones() override { return 0; }
    int getNodeCount() const override { return static_cast<int>(nodes_.size()); }
    INode* getNode(unsigned index) const override;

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
    // One connection list per node, at the node's index.
    QVector<SBConnectionList>& connections() { return connections_; }
    const QVector<SBConnectionList>& connections() const { return connections_; }
    // The node map lists by key (the model-state file holds none; see SubLatticeMapRecord).
    QMap<qint64, SubLatticeMapList>& mapLists() { return mapLists_; }
    const QMap<qint64, SubLatticeMapList>& mapLists() const { return mapLists_; }
    // The id the next sub-lattice spring gets; one above the springs made so far.
    std::uint64_t nextSpringId() const { return nextSpringId_; }
    void setNextSpringId(std::uint64_t id) { nextSpringId_ = id; }

private:
    void deleteZonesAndFaces();
    // The zones and faces of makeZones, without the progress report.
    void makeZoneGrid(const ModelData& model, double zoneEdge);
    // Records the shared faces of every cell the container computes (see
    // createConnectivityGraph).
    void addConnectivityPoints(voro::container& cells);
    // Appends a marked record of every restored spring's pair to both of its nodes' lists.
    void restoreMadePairs();
    // The grid's part of the file for a model decomposed over MPI processes
    // (gridarchivempi.cpp), in the layout of the one-process file: a save gathers every rank's
    // own nodes, connection lists and springs to rank 0, which writes them in ascending global
    // id; a restore reads the whole part on every rank and shrinks it to the rank's box.
    // Collective; a failure on one rank fails the call on every rank.
    void archiveAcrossRanks(Archive& ar, const std::vector<JointProp*>& joints);
    void saveAcrossRanks(Archive& ar, didodave::MPIDomainSimple& domain);
    void restoreAcrossRanks(Archive& ar, didodave::MPIDomainSimple& domain, const std::vector<JointProp*>& joints);

    ZoneVector zones_;       // owned zones
    QVector<Face*> faces_;   // owned faces
    NodeArray nodes_;        // owned NodeSB objects; an entry may be null
    QVector<SBConnectionList> connections_;  // the connectivity graph, one list per node
    QMap<qint64, SubLatticeMapList> mapLists_;
    std::uint64_t nextSpringId_ = 1;
    // Saved node id -> position in the node block being written; filled by the node block and
    // read by the connection and spring blocks of the same save.
    QMap<std::int64_t, std::int64_t> nodeFileIndex_;
    kavoro::DVect origin_;
    double dx_ = 0.0, dy_ = 0.0, dz_ = 0.0;
    int nx_ = 0, ny_ = 0, nz_ = 0;
    kavoro::Cube<double> extent_;  // union of the zone boxes
    NodeBucket nodeBucket_;        // node indices by position
    double shrinkMargin_ = 0.0;    // m
};

} // namespace voduzavavedur
