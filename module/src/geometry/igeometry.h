#pragma once
// The faces through which the rest of the framework sees geometric data: a node, an edge, a
// polygon, a geometric set and the list of all sets.  An operation that hands out an object
// hands out its interface part; the classes behind them answer the same operations with their
// own pointer types.  A const and a non-const form of an operation come in that order.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/signal2.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kavoro {
class IContainer;
class IThing;
} // namespace kavoro

namespace kavoro3d {

class IGeomEdge;
class IGeomPoly;
class IRange;

class IGeomPoint {
public:
    static constexpr unsigned type_ = 1283546055;

    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    virtual kavoro::DVect getPosition() const = 0;
    // Moves the node; its set refiles it and what is built on it.
    virtual void setPosition(const kavoro::DVect& position) = 0;
    // The head of the node's edge list: the edge and the end of it at the node.
    virtual std::pair<const IGeomEdge*, unsigned> getFirstEdge() const = 0;
    virtual std::pair<IGeomEdge*, unsigned> getFirstEdge() = 0;

protected:
    ~IGeomPoint() = default;
};

class IGeomEdge {
public:
    static constexpr unsigned type_ = 1283546060;

    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // The node at end 0 or 1; null for a missing node or an end above 1.
    virtual const IGeomPoint* getNode(unsigned end) const = 0;
    virtual IGeomPoint* getNode(unsigned end) = 0;
    virtual void setNode(IGeomPoint* node, unsigned end) = 0;
    virtual bool isValid() const = 0;
    virtual double getLength() const = 0;
    virtual kavoro::DVect getDirection() const = 0;
    virtual kavoro::DVect getVector() const = 0;
    virtual kavoro::DVect getClosestPoint(const kavoro::DVect& p) const = 0;
    // The next entry of the edge list of the node at end.
    virtual std::pair<const IGeomEdge*, unsigned> getNextEdge(unsigned end) const = 0;
    virtual std::pair<IGeomEdge*, unsigned> getNextEdge(unsigned end) = 0;
    // The head of the edge's polygon list: the polygon and the index of the edge's entry.
    virtual std::pair<const IGeomPoly*, unsigned> getFirstPoly() const = 0;
    virtual std::pair<IGeomPoly*, unsigned> getFirstPoly() = 0;
    virtual unsigned getNumberOfPolys() const = 0;

protected:
    ~IGeomEdge() = default;
};

class IGeomPoly {
public:
    static constexpr unsigned type_ = 1283546062;

    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    virtual unsigned getNumberOfEdges() const = 0;
    virtual const IGeomEdge* getEdge(unsigned index) const = 0;
    virtual IGeomEdge* getEdge(unsigned index) = 0;
    virtual bool addEdge(IGeomEdge* edge, bool throwOnError) = 0;
    virtual IGeomEdge* removeLastEdge() = 0;
    virtual bool isValid() const = 0;
    // The start vertex of entry index.
    virtual const IGeomPoint* getNode(unsigned index) const = 0;
    virtual IGeomPoint* getNode(unsigned index) = 0;
    virtual bool isReversed(unsigned index) const = 0;
    virtual kavoro::DVect getEdgeVector(unsigned index) const = 0;
    virtual kavoro::DVect getCentroid() const = 0;
    virtual double getArea() const = 0;
    virtual kavoro::DVect getNormal() const = 0;
    virtual bool isPlanar(double tolerance) const = 0;
    virtual bool isConvex(double tolerance) const = 0;
    virtual bool isProjectionInside(const kavoro::DVect& point, kavoro::DVect* projected, double tolerance) const = 0;
    virtual kavoro::DVect getClosestPoint(const kavoro::DVect& point) const = 0;
    // The continuation of the polygon list of entry index's edge; index must be below n.
    virtual std::pair<const IGeomPoly*, unsigned> getNextPoly(unsigned index) const = 0;
    virtual std::pair<IGeomPoly*, unsigned> getNextPoly(unsigned index) = 0;

protected:
    ~IGeomPoly() = default;
};

class IGeomSet {
public:
    static constexpr unsigned type_ = 1283546064;
    using ChangeSignal = kavoro::Signal2<const kavoro::IThing*, const kavoro::IContainer*>;

    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // The set after this one in the list of sets; null for the last one.
    virtual const IGeomSet* getNext() const = 0;
    virtual IGeomSet* getNext() = 0;
    virtual QString getName() const = 0;
    virtual quint32 getGeometryNotice() = 0;
    virtual quint32 getGroupNotice() = 0;
    virtual quint32 getExtraNotice() = 0;

    virtual IGeomPoint* createNode(const kavoro::DVect& position, quint64 id) = 0;
    virtual const IGeomPoint* getFirstNode() const = 0;
    virtual IGeomPoint* getFirstNode() = 0;
    virtual const IGeomPoint* findNodeWithID(quint64 id) const = 0;
    virtual IGeomPoint* findNodeWithID(quint64 id) = 0;
    virtual IGeomPoint* findClosestNode(const kavoro::DVect& point, double maxDistance) const = 0;
    virtual const kavoro::IContainer* getNodeContainer() const = 0;
    virtual kavoro::IContainer* getNodeContainer() = 0;

    virtual IGeomEdge* createEdge(IGeomPoint* from, IGeomPoint* to, quint64 id) = 0;
    virtual const IGeomEdge* getFirstEdge() const = 0;
    virtual IGeomEdge* getFirstEdge() = 0;
    virtual const IGeomEdge* findEdgeWithID(quint64 id) const = 0;
    virtual IGeomEdge* findEdgeWithID(quint64 id) = 0;
    virtual IGeomEdge* findClosestEdge(const kavoro::DVect& point, double maxDistance) const = 0;
    virtual const IGeomEdge* findEdge(const IGeomPoint* a, const IGeomPoint* b) const = 0;
    virtual IGeomEdge* findEdge(const IGeomPoint* a, const IGeomPoint* b) = 0;
    virtual const kavoro::IContainer* getEdgeContainer() const = 0;
    virtual kavoro::IContainer* getEdgeContainer() = 0;

    virtual IGeomPoly* createPoly(quint64 id) = 0;
    virtual const IGeomPoly* getFirstPoly() const = 0;
    virtual IGeomPoly* getFirstPoly() = 0;
    virtual const IGeomPoly* findPolyWithID(quint64 id) const = 0;
    virtual IGeomPoly* findPolyWithID(quint64 id) = 0;
    virtual IGeomPoly* findClosestPoly(const kavoro::DVect& point, double maxDistance) const = 0;
    virtual IGeomEdge* addNodeToPoly(IGeomPoly* poly, IGeomPoint* node) = 0;
    virtual IGeomEdge* closePoly(IGeomPoly* poly) = 0;
    virtual const kavoro::IContainer* getPolyContainer() const = 0;
    virtual kavoro::IContainer* getPolyContainer() = 0;

    virtual ChangeSignal* getNodeChangedSignal() = 0;
    virtual ChangeSignal* getEdgeChangedSignal() = 0;
    virtual ChangeSignal* getPolyChangedSignal() = 0;

protected:
    ~IGeomSet() = default;
};

class IGeometry {
public:
    static constexpr unsigned type_ = 1283546081;
    using ChangeSignal = kavoro::Signal2<const kavoro::IThing*, const kavoro::IContainer*>;

    // The file formats of import and export: Auto takes the format from the file's suffix.
    enum Format : unsigned { Auto = 0, Geom = 1, DXF = 2, STL = 3 };

    virtual const kavoro::IContainer* getIContainer() const = 0;
    virtual kavoro::IContainer* getIContainer() = 0;
    virtual unsigned getIGeomPointType() const = 0;
    virtual unsigned getIGeomEdgeType() const = 0;
    virtual unsigned getIGeomPolyType() const = 0;
    virtual const IGeomSet* getFirstGeomSet() const = 0;
    virtual IGeomSet* getFirstGeomSet() = 0;
    virtual const IGeomSet* lookupWithID(quint64 id) const = 0;
    virtual IGeomSet* lookupWithID(quint64 id) = 0;
    virtual const IGeomSet* lookupWithName(const QString& name) const = 0;
    virtual IGeomSet* lookupWithName(const QString& name) = 0;
    virtual QStringList findAllGeomSets() const = 0;
    virtual IGeomSet* create(const QString& name, quint64 id) = 0;
    // Removes and deletes the set; answers the set that followed it, or null.
    virtual IGeomSet* removeSet(IGeomSet* set) = 0;

    // The distinct names of the groups of a point (with its edges and their polygons) or of
    // an edge (with its polygons) in one slot, or every slot for slot -1.
    virtual unsigned getNumberOfPointGroups(const IGeomPoint* point, unsigned slot) const = 0;
    virtual QString getPointGroup(const IGeomPoint* point, unsigned index, unsigned slot) const = 0;
    virtual unsigned getNumberOfEdgeGroups(const IGeomEdge* edge, unsigned slot) const = 0;
    virtual QString getEdgeGroup(const IGeomEdge* edge, unsigned index, unsigned slot) const = 0;

    // File import and export: an error text, empty on success.
    virtual QString importFromFile(IGeomSet* set, const QString& file, Format format, const QString& group,
                                   unsigned slot, bool merge) = 0;
    virtual QString exportToFile(const IGeomSet* set, const QString& file, const IRange* range, Format format,
                                 bool binary, bool freeNodes, bool freeEdges, const QString& comment) const = 0;
    virtual QStringList getFileFormatMasks() const = 0;

    // Puts every object of the container that the range holds into a group, in slot, named
    // after the surfaces of the sets that the line through its position along direction
    // crosses; answers the number of objects in the range.
    virtual quint64 assignGroupsByProjection(kavoro::IContainer* container, const kavoro::DVect& direction,
                                             const QList<const IGeomSet*>& sets, unsigned slot,
                                             const IRange* range) = 0;

    virtual ChangeSignal* getAnyAddedSignal2() const = 0;
    virtual ChangeSignal* getAnyRemovedSignal2() const = 0;

protected:
    ~IGeometry() = default;
};

} // namespace kavoro3d
