#pragma once
// The elements of a geometric set: user nodes, user edges between two nodes and user polygons
// made of an ordered loop of edges.  Each comes from a block pool of its own, carries the
// model-object part (groups and extra values), a place in its set's container list and its
// filing in that container's cell space.
//
// The elements are tied together by intrusive lists: every node heads the list of (edge, end)
// pairs of the edges that sit on it, threaded through the edges; every edge heads the list of
// (polygon, index) pairs of the polygon entries that use it, threaded through the polygons'
// edge entries.  New entries go to the head of a list.  An element reports a change of its
// geometry to its owner, the set, which refiles it and its dependants.

#include "core/thingdata.h"
#include "geometry/cellspace.h"
#include "geometry/containercellspace.h"
#include "geometry/igeometry.h"
#include "geometry/intersection.h"

#include "ostrel005_64/farray.h"
#include "pelmar005_64/link.h"

#include <cstddef>
#include <new>
#include <utility>

namespace kavoro3d {

class UDEdge;
class UDPoly;

// The largest coordinate a node of a geometric set may have.  The cell spaces square and cube
// the sides of the boxes they file and of the grid laid over them: beyond this those figures
// would overflow.  No real model comes near.
constexpr double largestSetCoordinate = 1e100;

// Whether every coordinate of position lies within +-largestSetCoordinate (false for one that
// is not a number or infinite).
inline bool isStorablePosition(const DVect& position) {
    return position.x() >= -largestSetCoordinate && position.x() <= largestSetCoordinate &&
           position.y() >= -largestSetCoordinate && position.y() <= largestSetCoordinate &&
           position.z() >= -largestSetCoordinate && position.z() <= largestSetCoordinate;
}

// Raises "Position (x,y,z) is too far out for a geometric set." for a position that is not
// storable.
void checkStorablePosition(const DVect& position);

// The owner side of a geometric set that its elements call: moved is the change hook, and
// the three notices (reserved on first request) tell the rest of the library that the set's
// geometry, extra values or groups changed.
class GeomBase : public MoveNotice {
public:
    virtual quint32 getGeometryNotice() = 0;
    virtual quint32 getExtraNotice() = 0;
    virtual quint32 getGroupNotice() = 0;

protected:
    ~GeomBase() = default;
};

class UDNode final : public ThingData, public IGeomPoint, public kavoro::Link<UDNode>, public CellData<UDNode> {
public:
    static constexpr kavoro::TType type_ = 1283546056;
    static constexpr kavoro::TType pointType_ = 1283546054;

    explicit UDNode(const DVect& position = DVect(0, 0, 0), quint64 id = 0, GeomBase* owner = nullptr);
    UDNode(const UDNode&) = delete;
    UDNode& operator=(const UDNode&) = delete;
    // Leaves every edge on the node with that end empty (while things are mapped).
    ~UDNode() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size, const std::nothrow_t&) noexcept { operator delete(p, size); }

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("UDNode"); }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    // The element's record: its thing data and its references to other elements, which the
    // remap pass turns back into pointers (raising "Failed pointer index lookup!" for an index
    // that the archive does not hold).
    void archive(kavoro::IArchive& archive) override;
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const UDNode*>(this)->convertToType(type));
    }
    DVect getLocation() const override { return position_; }
    // In its own groups and in those of every edge on it (and so of their polygons).
    bool isInGroup(const kavoro::IGroup* group, unsigned slot) const override;
    using ThingData::isInGroup;
    kavoro::IContainer* getContainer() const override { return container_; }
    void setContainer(kavoro::IContainer* container) { container_ = container; }

    // The box of no size at the position.
    Cube<double> getExtent() const;
    DVect getClosest(const DVect&) const { return position_; }
    DVect getPosition() const override { return position_; }
    // Moves the node and tells the owner, which refiles the node, its edges and their polygons.
    void setPosition(const DVect& position) override;
    DVect velocity() const { return DVect(0, 0, 0); }
    // Where the ray from origin along the unit direction passes the node; a null element when
    // it passes farther than the tolerance (0: relative to the coordinates).
    Intersection intersectRay(const DVect& origin, const DVect& direction, double tolerance) const;
    // Whether the node lies strictly closer than dist to the triangle a-b-c.
    bool isCloserThanDistToTriangle(const DVect& a, const DVect& b, const DVect& c, const double& dist) const;
    // Whether the node lies within dist of the box (dist itself included).
    bool isCloserThanDistToExtent(const Cube<double>& box, const double& dist) const;

    // The head of the node's edge list: the edge and the end of it at this node.
    std::pair<UDEdge*, unsigned> firstEdge() const { return {firstEdge_, firstEnd_}; }
    std::pair<const IGeomEdge*, unsigned> getFirstEdge() const override;
    std::pair<IGeomEdge*, unsigned> getFirstEdge() override;

    GeomBase* owner() const { return owner_; }
    void setBase(GeomBase* owner) { owner_ = owner; }
    // The container learns of changes from the set, not from the node.
    void setBase(MoveNotice*) {}
    int dirtyIndex() const { return dirtyIndex_; }
    void dirtyIndex(int index) { dirtyIndex_ = index; }
    // Drops the references to other elements without touching them (for a record that could
    // not be restored).
    void forgetLinks() {
        firstEdge_ = nullptr;
        firstEnd_ = 0;
    }

protected:
    void groupHasChanged(unsigned slot) override;
    void extraWillChange(unsigned index) override;

private:
    friend class UDEdge;
    friend class GeomSet;

    DVect position_;
    UDEdge* firstEdge_ = nullptr;
    unsigned firstEnd_ = 0;
    GeomBase* owner_;
    kavoro::IContainer* container_ = nullptr;
    int dirtyIndex_ = 0;
};

class UDEdge final : public ThingData, public IGeomEdge, public kavoro::Link<UDEdge>, public CellData<UDEdge> {
public:
    static constexpr kavoro::TType type_ = 1283546057;
    static constexpr kavoro::TType edgeType_ = 1283546059;

    // Enters the edge at the head of the edge list of node0 (end 0), then of node1 (end 1).
    explicit UDEdge(UDNode* node0 = nullptr, UDNode* node1 = nullptr, quint64 id = 0, GeomBase* owner = nullptr);
    UDEdge(const UDEdge&) = delete;
    UDEdge& operator=(const UDEdge&) = delete;
    // Leaves the lists of both end nodes; every polygon that uses the edge drops its entries
    // from the last up to and including the edge (while things are mapped).
    ~UDEdge() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size, const std::nothrow_t&) noexcept { operator delete(p, size); }

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("UDEdge"); }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    // The element's record: its thing data and its references to other elements, which the
    // remap pass turns back into pointers (raising "Failed pointer index lookup!" for an index
    // that the archive does not hold).
    void archive(kavoro::IArchive& archive) override;
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const UDEdge*>(this)->convertToType(type));
    }
    // The midpoint of the end nodes.
    DVect getLocation() const override;
    // In its own groups and in those of every polygon that uses it.
    bool isInGroup(const kavoro::IGroup* group, unsigned slot) const override;
    using ThingData::isInGroup;
    kavoro::IContainer* getContainer() const override { return container_; }
    void setContainer(kavoro::IContainer* container) { container_ = container; }

    // The node at end 0 or 1; null for a missing node or an end above 1.
    UDNode* node(unsigned end) const { return end < 2 ? nodes_[end] : nullptr; }
    const IGeomPoint* getNode(unsigned end) const override { return node(end); }
    IGeomPoint* getNode(unsigned end) override { return node(end); }
    // Re-links one end (null empties it; a point that is no user node counts as null) and
    // tells the owner.
    void setNode(IGeomPoint* node, unsigned end) override;
    bool isValid() const override { return nodes_[0] && nodes_[1]; }
    double getLength() const override;
    // The unit vector from end 0 to end 1; zero for a missing end or no length.
    DVect getDirection() const override;
    // End 1 minus end 0; zero for a missing end.
    DVect getVector() const override;
    // The point of the segment nearest to p; zero for a missing end.
    DVect getClosestPoint(const DVect& p) const override;
    DVect getClosest(const DVect& p) const { return getClosestPoint(p); }
    // The box around the end nodes present.
    Cube<double> getExtent() const;
    // Where the ray from origin along the unit direction passes the segment; a null element
    // when it passes farther than the tolerance (0: relative to the coordinates), runs parallel
    // to it, or an end is missing.
    Intersection intersectRay(const DVect& origin, const DVect& direction, double tolerance) const;
    // Whether the segment comes within dist of the triangle a-b-c (dist itself included);
    // false for an edge with a missing end.
    bool isCloserThanDistToTriangle(const DVect& a, const DVect& b, const DVect& c, const double& dist) const;
    // Whether the segment comes within dist of the box (dist itself included); false for an
    // edge with a missing end.
    bool isCloserThanDistToExtent(const Cube<double>& box, const double& dist) const;

    // The next entry of the edge list of the node at end.
    std::pair<UDEdge*, unsigned> nextEdge(unsigned end) const { return {nextEdge_[end], nextEnd_[end]}; }
    std::pair<const IGeomEdge*, unsigned> getNextEdge(unsigned end) const override;
    std::pair<IGeomEdge*, unsigned> getNextEdge(unsigned end) override;
    // The head of the edge's polygon list: the polygon and the index of its entry.
    std::pair<UDPoly*, unsigned> firstPoly() const { return {firstPoly_, firstPolyIndex_}; }
    std::pair<const IGeomPoly*, unsigned> getFirstPoly() const override;
    std::pair<IGeomPoly*, unsigned> getFirstPoly() override;
    unsigned getNumberOfPolys() const override;

    GeomBase* owner() const { return owner_; }
    void setBase(GeomBase* owner) { owner_ = owner; }
    void setBase(MoveNotice*) {}
    DVect velocity() const { return DVect(0, 0, 0); }
    unsigned surfaceID() const { return surfaceID_; }
    void surfaceID(unsigned id) const { surfaceID_ = id; }
    int dirtyIndex() const { return dirtyIndex_; }
    void dirtyIndex(int index) { dirtyIndex_ = index; }
    void forgetLinks() {
        nodes_[0] = nodes_[1] = nullptr;
        nextEdge_[0] = nextEdge_[1] = nullptr;
        nextEnd_[0] = nextEnd_[1] = 0;
        firstPoly_ = nullptr;
        firstPolyIndex_ = 0;
    }

protected:
    void groupHasChanged(unsigned slot) override;
    void extraWillChange(unsigned index) override;

private:
    friend class UDNode;
    friend class UDPoly;
    friend class GeomSet;

    void attach(unsigned end);
    void detach(unsigned end);

    UDNode* nodes_[2] = {nullptr, nullptr};
    UDEdge* nextEdge_[2] = {nullptr, nullptr};
    unsigned nextEnd_[2] = {0, 0};
    UDPoly* firstPoly_ = nullptr;
    unsigned firstPolyIndex_ = 0;
    GeomBase* owner_;
    kavoro::IContainer* container_ = nullptr;
    mutable unsigned surfaceID_ = 0;
    int dirtyIndex_ = 0;
};

// One position of a polygon's edge list, and the continuation of that edge's polygon list.
struct PolyEdgeEntry {
    UDEdge* edge = nullptr;
    UDPoly* nextPoly = nullptr;
    unsigned nextIndex = 0;
    bool reversed = false; // true: the polygon runs the edge from end 1 to end 0
};

class UDPoly final : public ThingData, public IGeomPoly, public kavoro::Link<UDPoly>, public CellData<UDPoly> {
public:
    static constexpr kavoro::TType type_ = 1283546058;
    static constexpr kavoro::TType polyType_ = 1283546061;

    explicit UDPoly(quint64 id = 0, GeomBase* owner = nullptr);
    UDPoly(const UDPoly&) = delete;
    UDPoly& operator=(const UDPoly&) = delete;
    // Leaves the polygon list of every edge it uses (while things are mapped).
    ~UDPoly() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size, const std::nothrow_t&) noexcept { operator delete(p, size); }

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("UDPoly"); }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    // The element's record: its thing data and its references to other elements, which the
    // remap pass turns back into pointers (raising "Failed pointer index lookup!" for an index
    // that the archive does not hold).
    void archive(kavoro::IArchive& archive) override;
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const UDPoly*>(this)->convertToType(type));
    }
    // The vertex mean.
    DVect getLocation() const override { return getCentroid(); }
    kavoro::IContainer* getContainer() const override { return container_; }
    void setContainer(kavoro::IContainer* container) { container_ = container; }

    unsigned getNumberOfEdges() const override { return static_cast<unsigned>(edges_.size()); }
    UDEdge* edge(unsigned index) const { return index < edges_.size() ? edges_[index].edge : nullptr; }
    const IGeomEdge* getEdge(unsigned index) const override { return edge(index); }
    IGeomEdge* getEdge(unsigned index) override { return edge(index); }
    bool isReversed(unsigned index) const override { return index < edges_.size() && edges_[index].reversed; }
    // The start vertex of entry index (end 1 of a reversed edge, else end 0); null past the end.
    UDNode* node(unsigned index) const;
    const IGeomPoint* getNode(unsigned index) const override { return node(index); }
    IGeomPoint* getNode(unsigned index) override { return node(index); }
    // The end vertex of entry index.
    UDNode* endNode(unsigned index) const;
    // The continuation of the polygon list of entry index's edge; index must be below n.
    std::pair<UDPoly*, unsigned> nextPoly(unsigned index) const {
        return {edges_[index].nextPoly, edges_[index].nextIndex};
    }
    std::pair<const IGeomPoly*, unsigned> getNextPoly(unsigned index) const override;
    std::pair<IGeomPoly*, unsigned> getNextPoly(unsigned index) override;
    // Appends edge, oriented to continue the chain (a second edge may turn the first).  An edge
    // that does not connect is refused, or with throwOnError appended unoriented.  A null edge
    // raises "Invalid edge pointer." with throwOnError and is refused otherwise; an edge that
    // is no user edge counts as null.
    bool addEdge(IGeomEdge* edge, bool throwOnError) override;
    // Takes off the last entry and answers its edge; null for an empty polygon.  No notice.
    UDEdge* removeLastEdge() override;
    // Whether the entries form one closed loop of at least three edges with both ends each.
    bool isValid() const override;
    // Moves the start of the loop by one entry, forward or back.
    void rotateEdges(bool forward);

    // The directed vector of entry index; zero past the end.
    DVect getEdgeVector(unsigned index) const override;
    DVect getCentroid() const override;
    double getArea() const override;
    DVect getNormal() const override;
    bool isPlanar(double tolerance) const override;
    bool isConvex(double tolerance) const override;
    bool isProjectionInside(const DVect& point, DVect* projected, double tolerance) const override;
    DVect getClosestPoint(const DVect& point) const override;
    DVect getClosest(const DVect& point) const { return getClosestPoint(point); }
    // The box around the vertices.
    Cube<double> getExtent() const;

    // Where the ray from origin along the unit direction meets the polygon: at a vertex, else
    // on an edge, else inside the face (tolerance 0: 1e-9 of the largest coordinate).  The
    // flag tells whether the ray passes through the surface there: inside the face always, at
    // a vertex when the polygons around it cover every direction about the ray, at an edge
    // when another polygon on it lies across the plane of the edge and the ray.
    Intersection intersectRay(const DVect& origin, const DVect& direction, double tolerance) const;
    bool rayCrossesAtNode(const DVect& direction, unsigned index) const;
    bool rayCrossesAtEdge(const DVect& origin, const DVect& direction, unsigned index) const;
    // Whether the polygon, as the fan of triangles from its first vertex, comes within dist of
    // the triangle a-b-c (dist itself included); false below three edges.
    bool isCloserThanDistToTriangle(const DVect& a, const DVect& b, const DVect& c, const double& dist) const;
    // Whether the polygon comes within dist of the box.
    bool isCloserThanDistToExtent(const Cube<double>& box, const double& dist) const;

    GeomBase* owner() const { return owner_; }
    void setBase(GeomBase* owner) { owner_ = owner; }
    void setBase(MoveNotice*) {}
    DVect velocity() const { return DVect(0, 0, 0); }
    unsigned surfaceID() const { return surfaceID_; }
    void surfaceID(unsigned id) const { surfaceID_ = id; }
    int dirtyIndex() const { return dirtyIndex_; }
    void dirtyIndex(int index) { dirtyIndex_ = index; }

    // The vertex positions in entry order, into room for small polygons without allocation;
    // a missing vertex is skipped.
    using Vertices = kavoro::FArray<DVect, 16>;
    void vertices(Vertices& into) const;
    // The start vertices of the entries and the directed vectors of their edges, in entry
    // order; an entry without a start vertex is skipped.
    void outline(Vertices& starts, Vertices& steps) const;
    void forgetLinks() { edges_.clear(); }

protected:
    void groupHasChanged(unsigned slot) override;
    void extraWillChange(unsigned index) override;

private:
    friend class UDEdge;
    friend class GeomSet;

    // Takes the last entry out of its edge's polygon list and drops it.
    UDEdge* dropLast();

    kavoro::FArray<PolyEdgeEntry, 5> edges_;
    GeomBase* owner_;
    kavoro::IContainer* container_ = nullptr;
    mutable unsigned surfaceID_ = 0;
    int dirtyIndex_ = 0;
};

} // namespace kavoro3d
