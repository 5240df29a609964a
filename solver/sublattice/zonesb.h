#pragma once
// One box zone of the sub-lattice grid: it lists its nodes by their grid indices, owns the
// sub-lattice springs built in it and shares its six faces with its neighbours.
//
// A zone is inactive from creation; the grid sets its extent, index and faces.  Zone passes
// of the grid work on one zone per loop iteration, so a zone takes no lock.

#include "lattice-build/insitusprings.h"
#include "lattice/insitustress.h"
#include "ostrel005_64/cube.h"
#include "pelmar005_64/thing.h"
#include "sublattice/izonesb.h"

#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace voduzavavedur {

class Bucket;
class Face;
class Global;
class GridSB;
class ISpring;
class Lattice;
class ModelData;
class NodeArray;
class NodeSB;
class SBLattice;
class SpringSB;
class SpringVectorSB;

// The initial-mode update of a sub-lattice spring between its end nodes a and b: the spring's
// first forces from the starting state of its nodes.
using InitialSpringUpdate = std::function<void(SpringSB& spring, NodeSB& a, NodeSB& b)>;

// What switching a zone on takes from the running model: the sub-lattice resolution (nodes
// within it of a face are listed on the zone's side of the face) and, when the model has a
// main lattice, its node cell space, nodes and resolution, from which every zone node gets
// its nearest main-lattice node per octant.
struct ZoneActivation {
    double resolution = 0.0;                // sub-lattice resolution r (m)
    const Bucket* latticeBucket = nullptr;  // borrowed; null: no links are made
    const NodeArray* latticeNodes = nullptr;
    double latticeResolution = 0.0;         // main-lattice resolution R (m)

    // ---- Properties of the zone's nodes and springs (zoneproperties.cpp) ----
    // The main lattice (borrowed; its nodes must be latticeNodes): the zone's nodes take the
    // displacement and velocity of the main-lattice nodes they link to, and its springs the
    // property multipliers of the main-lattice springs they stand in for.  Null: nodes and
    // springs keep what the grid build gave them.
    const Lattice* lattice = nullptr;
    // Owner of the joint records the zones' springs share (borrowed), the running model and
    // its description (borrowed), whose DXF joint layers and joint sets go into the springs a
    // switch-on loads, by geometry; with any of the three null no spring is given a joint.
    // The description's seams mark the zone's nodes by geometry and load the springs at their
    // seam nodes with their stress (none in a calibration run) when the running model and the
    // description are given.
    SBLattice* subLattice = nullptr;
    const Global* global = nullptr;
    ModelData* description = nullptr;
    // The in-situ stress field that loads every spring of the zone, with what the loading
    // reads; no loading while stressContext.materials is null.
    InSituStress stress;
    InSituSpringContext stressContext;
    // Run for every active spring of the zone once nodes and springs have their properties;
    // empty: the springs keep no first forces but their in-situ loads.
    InitialSpringUpdate initialSpringUpdate;
};

// Gives every node of nodes the displacement, total displacement and velocity of the
// main-lattice nodes of lattice it links to, averaged with the weight 1/d of a link at distance
// d (10000 where the nodes coincide).  The node keeps its place in the sub-lattice (position
// less total displacement), which its springs are measured from: its position moves with the
// change of its total displacement.  A node whose linked nodes are all
// removed keeps its state.  All links of a node are checked before it changes: an index past
// the lattice's nodes throws std::out_of_range ("invalid vector<T> subscript").  Nothing
// without a lattice.
void interpolateSBNodesFromLattice(const Lattice* lattice, const std::vector<NodeSB*>& nodes);

class ZoneSB final : public kavoro::ThingID, public IZoneSB {
public:
    static constexpr kavoro::TType typeId = 1314778797;
    // The factor getVolume(true) applies to the volume.
    static constexpr double kVolumeConversion = 0.028316846592;

    // An inactive zone of grid (borrowed: the grid owns the zone) with index -1, an empty
    // extent, no springs, no nodes and no faces.
    explicit ZoneSB(GridSB* grid);
    // Deletes the zone's springs.
    ~ZoneSB() override;
    ZoneSB(const ZoneSB&) = delete;
    ZoneSB& operator=(const ZoneSB&) = delete;

    // ---- IThing ----
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    // The zone for its own id, Thing's and ThingID's; the IZoneSB part for IZoneSB's.
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    // Zones are saved by their grid.
    void archive(kavoro::IArchive&) override {}
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }

    // ---- IZone / IZoneSB ----
    kavoro::Cube<double> getExtent() const override { return extent_; }
    // The zone's sub-lattice springs as their ISpring parts; the zone owns them.
    std::vector<ISpring*>& getSprings() override { return springs_; }
    const std::vector<ISpring*>& getSprings() const override { return springs_; }
    void setExtent(const kavoro::Cube<double>& extent) override { extent_ = extent; }
    double getVolume(bool convert) const override;
    void getFaceVertices(unsigned face, kavoro::DVect* out) const override;
    bool isActive() const override { return active_; }
    IFace* getFace(unsigned i) const override;
    INode* getNode(const unsigned& gridIndex) const override;
    int getNodeCount() const override { return static_cast<int>(nodeIndices_.size()); }
    int getNodeIndex(const int& i) const override { return nodeIndices_[i]; }
    QString& testDuplicateSprings(QString& report) const override;

    // ---- Class operations ----
    // The six lines that open the zone's duplicate-spring report: "Zone index=", " active" or
    // " not active", the number of springs and of nodes, the strained-spring count and the
    // total-spring count.  Changes nothing.
    QStringList reportLines() const;
    // Deletes the zone's springs and empties the list.
    void deleteSprings();
    // Returns the zone to its unbuilt state: counts zeroed, inactive, no nodes, its side of
    // every face without nodes (the sides' active flags stay), springs deleted.
    void reset() override;

    // ---- Building and switching ----
    // Makes the missing springs of every node of the zone, in node-list order, through the
    // grid (GridSB::createNodeSprings); new springs go to the zone and, when given, to springs.
    void createSprings(SpringVectorSB* springs);
    // Switches the zone on or off; an unchanged state does nothing.  Switching on a zone that
    // has no springs yet lists its face nodes, makes its springs and, with a main lattice in
    // context, links its nodes to their nearest main-lattice nodes; every switch-on zeroes
    // the force and moment sums of the zone's nodes, clears their new-node flag and gives
    // nodes and springs their state from context (applySwitchOnProperties: a zone switched on
    // again is loaded again).  Then the active flag and the zone's side of each face follow,
    // keeping the faces' active side counts.  Switching off keeps the springs.  A failure
    // while switching on (kavoro::Exception, std::out_of_range) resets the zone and is
    // rethrown; the zone stays off.
    void setActive(bool active, SpringVectorSB* springs, const ZoneActivation& context);
    // The grid node at index (null for a removed node).  Throws std::out_of_range ("invalid
    // vector<T> subscript") for an index past the grid's node list.
    NodeSB* gridNode(const unsigned& index);
    const NodeSB* gridNode(const unsigned& index) const;
    // Makes every zone node a seam node like the main-lattice node of its first link: seam
    // flag set, that node's material and stored layer (a layer value of 1,000,000 or more
    // brought down by 1,000,000).  Nodes without links are skipped.  Throws
    // std::out_of_range for a link past latticeNodes.
    void markSeamNodes(const NodeArray& latticeNodes);
    // Replaces every zone node's links by its nearest main-lattice node in each octant that
    // holds one within the cells that the cube of half-width 1.05 latticeResolution touches,
    // nearest first; returns the number of zone nodes.  Throws kavoro::Exception
    // "'addNeighboringNodes()' buffer overflow!" when the search finds 10000 candidates or
    // more.
    int addNeighboringNodes(const Bucket& latticeBucket, const NodeArray& latticeNodes, double latticeResolution);
    // Appends to the zone's side of each face the zone nodes within distance (m) of the face's
    // plane; a node near an edge is listed on every face it is near.
    void collectFaceNodes(double distance);
    // Gives the zone's nodes and springs their state from the running model in context, in
    // this order: every node its displacement and velocity interpolated from all its links
    // (interpolateSBNodesFromLattice); with newSprings (springs made by this switch-on) every
    // spring without lattice-spring lists gets them (SpringSB::mapLatticeSprings) and the
    // property multipliers of its main-lattice springs.  Then, at every switch-on, the seam
    // pass of the lattice build (Lattice::assignSeamProperties) marks the zone's nodes inside
    // each layer and bounded seam (a seam of triangles marks none) with the seam flag, Carter
    // bit, material and layer index, and loads the zone's springs and those of active zones
    // around it that end at its nodes with the stress of every stress-active seam at their seam
    // nodes (referred to the middle of the zone's nodes in the seam, or of the zone's box for a
    // seam of triangles; none in a calibration run); those springs then get the joints of the
    // description's DXF joint layers and joint sets that they cross (insertSubLatticeJoints,
    // with the shared records of context.subLattice), the unbreakable flag when an end node
    // asks for it, the in-situ load of context.stress (springs a seam loaded keep the seam's),
    // and, when intact and active, context's initial update.  A spring is counted at its end
    // nodes when it is made only.  Nothing of the main lattice is used without context.lattice.
    // Throws std::out_of_range for a link or spring end outside its node list, and
    // kavoro::Exception "Unknown seam property name" for a seam material with no record.
    void applySwitchOnProperties(const ZoneActivation& context, bool newSprings);
    // Rebuilds what ties the zone to a main lattice that replaced the one it was built over:
    // with relinkNodes and a main lattice in context, every node's links; then every spring the
    // file kept in plain form becomes a full spring (convertPlainSprings), and every spring's
    // lattice-spring lists are made anew over context.lattice.  Safe on the zone loop: it
    // reads the main lattice and changes only the zone's own nodes and springs.
    void relink(bool relinkNodes, const ZoneActivation& context);
    // Marks broken every main-lattice spring that a broken sub-lattice spring of the zone (not
    // one kept in plain form) stands in for; returns the number of marks made.
    int propagateBreakage();
    // Makes every spring the file kept in its plain form (flag 0x100000: identity, ends,
    // flags, broken state and area only) a full sub-lattice spring again by clearing the flag;
    // its other values are those of a new spring.  Returns the number of springs converted.
    int convertPlainSprings();

    std::int32_t index() const { return index_; }
    void setIndex(std::int32_t index) { index_ = index; }
    void setActiveFlag(bool on) { active_ = on; }
    GridSB* grid() const { return grid_; }
    Face* face(int i) const { return faces_[i]; }
    // Face i in the order x-min, y-min, z-min, x-max, y-max, z-max (borrowed).
    void setFace(int i, Face* face) { faces_[i] = face; }
    QVector<int>& nodeIndices() { return nodeIndices_; }
    const QVector<int>& nodeIndices() const { return nodeIndices_; }
    std::int32_t strainedSpringCount() const { return strainedSpringCount_; }
    void setStrainedSpringCount(std::int32_t n) { strainedSpringCount_ = n; }
    // Adds one request to the strained-spring count; safe from several threads at once.
    void addStrainedSpringRequest() {
        std::atomic_ref<std::int32_t>(strainedSpringCount_).fetch_add(1, std::memory_order_relaxed);
    }
    std::int32_t totalSpringCount() const { return totalSpringCount_; }
    void setTotalSpringCount(std::int32_t n) { totalSpringCount_ = n; }

private:
    // True when the spring is one of the zone's own.
    bool owns(const SpringSB& spring) const;
    // The zone's springs, then the springs of the active zones around it that end at one of its
    // nodes, in zone order.
    std::vector<SpringSB*> springsToLoad();

    std::int32_t strainedSpringCount_ = 0;
    std::int32_t totalSpringCount_ = 0;
    kavoro::Cube<double> extent_;
    std::vector<ISpring*> springs_;      // owned: SpringSB objects
    QVector<int> nodeIndices_;           // grid node indices
    Face* faces_[6] = {};                // borrowed: the grid owns faces
    bool active_ = false;
    std::int32_t index_ = -1;
    GridSB* grid_;                       // borrowed: the owning grid
};

} // namespace voduzavavedur
