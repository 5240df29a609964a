#pragma once
// A geometric set: one named, numbered collection of user nodes, edges and polygons, each
// kind in a container of its own that keeps its elements filed in a cell space.  The set owns
// its elements; they report changes of their geometry to it, and it refiles the changed
// element and everything built on it (a node's edges, an edge's polygons) and emits the
// change signal of each kind.

#include "container/flexcontainer.h"
#include "geometry/geomelements.h"
#include "geometry/igeometry.h"

#include "pelmar005_64/link.h"
#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"

#include <QList>
#include <QString>

namespace kavoro3d {

class GeomSet : public kavoro::ThingID,
                public GeomBase,
                public kavoro::Link<GeomSet>,
                public IGeomSet,
                public kavoro::Slot {
public:
    static constexpr kavoro::TType type_ = 1283546063;
    using NodeContainer = ContainerCellSpaceSimple<UDNode, kavoro::Container<UDNode>>;
    using EdgeContainer = ContainerCellSpaceSimple<UDEdge, kavoro::Container<UDEdge>>;
    using PolyContainer = ContainerCellSpaceSimple<UDPoly, kavoro::Container<UDPoly>>;
    using ChangeSignal = kavoro::Signal2<const kavoro::IThing*, const kavoro::IContainer*>;

    explicit GeomSet(quint64 id = 0);
    GeomSet(const GeomSet&) = delete;
    GeomSet& operator=(const GeomSet&) = delete;
    ~GeomSet() override;

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("GeometricSet"); }
    const kavoro::IThing* getIThing() const override { return static_cast<const kavoro::Thing*>(this); }
    kavoro::IThing* getIThing() override { return static_cast<kavoro::Thing*>(this); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const GeomSet*>(this)->convertToType(type));
    }
    QString getName() const override { return name_; }
    // The set's record: id, name, then its nodes, edges and polygons; remapping makes the set
    // the owner of every element again.
    void archive(kavoro::IArchive& archive) override;
    void setName(const QString& name) { name_ = name; }
    void setContainer(kavoro::IContainer*) {}
    // The set after this one in its list; null for the last set and for a set in no list.
    const GeomSet* getNext() const override;
    GeomSet* getNext() override;

    // Destroys every polygon, edge and node and gives back the set's notices.
    void clear();

    // The notices "geomset geom %1", "geomset extra %1" and "geomset group %1" (the set's id at
    // the first request), reserved then; 0 while the library has no notice manager.
    quint32 getGeometryNotice() override;
    quint32 getExtraNotice() override;
    quint32 getGroupNotice() override;
    // Connected to the added and removed signals of the three containers: tags the geometry
    // notice.
    void onAddRemoved(const kavoro::IThing* element, const kavoro::IContainer* container);

    NodeContainer& nodeContainer() { return nodes_; }
    const NodeContainer& nodeContainer() const { return nodes_; }
    EdgeContainer& edgeContainer() { return edges_; }
    const EdgeContainer& edgeContainer() const { return edges_; }
    PolyContainer& polyContainer() { return polys_; }
    const PolyContainer& polyContainer() const { return polys_; }
    PolyContainer& polygonContainer() { return polys_; }
    const PolyContainer& polygonContainer() const { return polys_; }
    const kavoro::IContainer* getNodeContainer() const override { return &nodes_; }
    kavoro::IContainer* getNodeContainer() override { return &nodes_; }
    const kavoro::IContainer* getEdgeContainer() const override { return &edges_; }
    kavoro::IContainer* getEdgeContainer() override { return &edges_; }
    const kavoro::IContainer* getPolyContainer() const override { return &polys_; }
    kavoro::IContainer* getPolyContainer() override { return &polys_; }

    // Each creation enters the new element at the end of its container; id 0 takes the
    // container's next id, a taken id raises "Object with ID %1 already exists.".
    UDNode* createNode(const DVect& position, quint64 id = 0) override;
    // The edge from one node to the other (the same node twice: a degenerate edge); no check
    // is made for an edge that joins them already.  A point that is no user node counts as a
    // missing end.
    UDEdge* createEdge(IGeomPoint* from, IGeomPoint* to, quint64 id = 0) override;
    // A new polygon without edges.
    UDPoly* createPoly(quint64 id = 0) override;
    UDPoly* createPolygon(quint64 id = 0) { return createPoly(id); }

    const UDNode* getFirstNode() const override { return nodes_.first(); }
    UDNode* getFirstNode() override { return nodes_.first(); }
    const UDEdge* getFirstEdge() const override { return edges_.first(); }
    UDEdge* getFirstEdge() override { return edges_.first(); }
    const UDPoly* getFirstPoly() const override { return polys_.first(); }
    UDPoly* getFirstPoly() override { return polys_.first(); }
    const UDNode* findNodeWithID(quint64 id) const override { return nodes_.findWithID(id); }
    UDNode* findNodeWithID(quint64 id) override { return nodes_.findWithID(id); }
    const UDEdge* findEdgeWithID(quint64 id) const override { return edges_.findWithID(id); }
    UDEdge* findEdgeWithID(quint64 id) override { return edges_.findWithID(id); }
    const UDPoly* findPolyWithID(quint64 id) const override { return polys_.findWithID(id); }
    UDPoly* findPolyWithID(quint64 id) override { return polys_.findWithID(id); }

    // The edge most recently attached to a that joins a and b (for a == b a degenerate edge at
    // a), or null.
    UDEdge* findEdge(const UDNode* a, const UDNode* b) const;
    UDEdge* findEdge(const UDNode* a, const UDNode* b) {
        return static_cast<const GeomSet*>(this)->findEdge(a, b);
    }
    const UDEdge* findEdge(const IGeomPoint* a, const IGeomPoint* b) const override;
    UDEdge* findEdge(const IGeomPoint* a, const IGeomPoint* b) override;
    // Continues the polygon's chain to node, reusing an edge that joins them; answers the edge
    // appended (null when the polygon's single point edge was stretched to the node instead).
    UDEdge* addNodeToPoly(IGeomPoly* poly, IGeomPoint* node) override;
    UDEdge* addPolygonNode(IGeomPoly* poly, IGeomPoint* node) { return addNodeToPoly(poly, node); }
    // Joins the chain's end back to its start; raises "Polygon is too small to close." below
    // two edges and "Polygon is already closed." when the chain ends where it starts.
    UDEdge* closePoly(IGeomPoly* poly) override;
    UDEdge* closePolygon(IGeomPoly* poly) { return closePoly(poly); }

    // Sweeps a valid polygon along direction: answers the cap (the polygon moved by direction)
    // and one four-sided polygon per edge, reusing nodes and edges that exist where the shell
    // needs them.  The nodes and edges made are added to the lists given, in creation order.
    // Raises "Cannot extrude invalid polygon.", "Extrude direction zero or too small relative
    // to polygon area." or "Cannot extrude polygon in direction parallel to its surface."
    // before anything is made.
    QList<UDPoly*> extrude(UDPoly* poly, const DVect& direction, QList<UDEdge*>* newEdges = nullptr,
                           QList<UDNode*>* newNodes = nullptr);

    // The element nearest to point, strictly closer than maxDistance; null when none is.
    UDNode* findClosestNode(const DVect& point, double maxDistance) const override;
    UDNode* findNearestNode(const DVect& point, double maxDistance) const { return findClosestNode(point, maxDistance); }
    UDEdge* findClosestEdge(const DVect& point, double maxDistance) const override;
    UDPoly* findClosestPoly(const DVect& point, double maxDistance) const override;

    // The change hook that elements call with themselves.
    void moved(kavoro::IThing* element) override;
    void nodeChanged(kavoro::IThing* element, const kavoro::IContainer* container);
    void edgeChanged(kavoro::IThing* element, const kavoro::IContainer* container);
    void polyChanged(kavoro::IThing* element, const kavoro::IContainer* container);

    ChangeSignal& nodeChangedSignal() { return nodeChanged_; }
    ChangeSignal& edgeChangedSignal() { return edgeChanged_; }
    ChangeSignal& polyChangedSignal() { return polyChanged_; }
    ChangeSignal* getNodeChangedSignal() override { return &nodeChanged_; }
    ChangeSignal* getEdgeChangedSignal() override { return &edgeChanged_; }
    ChangeSignal* getPolyChangedSignal() override { return &polyChanged_; }

private:
    // Whether every incidence list of the restored elements is what their links say, each
    // element of this set: every edge end once in its node's list, every polygon entry once in
    // its edge's list.
    bool linksConsistent() const;

    template <typename T, typename C>
    T* enter(C& container, T* element);

    quint32 notice(quint32& id, const char* pattern);
    void releaseNotices();
    // Lets go of every element's references to others, so that destroying the elements
    // follows none.
    void forgetAllLinks();

    quint32 geometryNotice_ = 0;
    quint32 extraNotice_ = 0;
    quint32 groupNotice_ = 0;
    QString name_;
    // Declared in this order so that polygons go first, then edges, then nodes.
    mutable NodeContainer nodes_;
    mutable EdgeContainer edges_;
    mutable PolyContainer polys_;
    ChangeSignal nodeChanged_;
    ChangeSignal edgeChanged_;
    ChangeSignal polyChanged_;
};

} // namespace kavoro3d
