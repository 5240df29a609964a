#include "geometry/geomset.h"

#include "geometry/closestsearch.h"

#include "container/thingid.h"
#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

#include <cmath>
#include <memory>
#include <vector>

namespace kavoro3d {

GeomSet::GeomSet(quint64 id) : kavoro::ThingID(id) {
    using Slot = kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>;
    using Signal = kavoro::IContainer::ChangeSignal;
    for (const kavoro::IContainer* c : {static_cast<const kavoro::IContainer*>(&nodes_),
                                        static_cast<const kavoro::IContainer*>(&edges_),
                                        static_cast<const kavoro::IContainer*>(&polys_)}) {
        kavoro::connectNamed(*c->getAddedSignal(),
                             static_cast<Slot*>(new kavoro::AutoSlot2<GeomSet, &GeomSet::onAddRemoved, Signal>(this)));
        kavoro::connectNamed(*c->getRemovedSignal(),
                             static_cast<Slot*>(new kavoro::AutoSlot2<GeomSet, &GeomSet::onAddRemoved, Signal>(this)));
    }
}

GeomSet::~GeomSet() {
    clear();
}

quint32 GeomSet::notice(quint32& id, const char* pattern) {
    if (id == 0 && NoticeManager::exists())
        id = NoticeManager::instance().reserve(QString::fromLatin1(pattern).arg(getID()));
    return id;
}

quint32 GeomSet::getGeometryNotice() { return notice(geometryNotice_, "geomset geom %1"); }
quint32 GeomSet::getExtraNotice() { return notice(extraNotice_, "geomset extra %1"); }
quint32 GeomSet::getGroupNotice() { return notice(groupNotice_, "geomset group %1"); }

void GeomSet::releaseNotices() {
    // Given back geometry, group, extra: the manager hands out the id given back last first.
    for (quint32* id : {&geometryNotice_, &groupNotice_, &extraNotice_}) {
        if (*id != 0 && NoticeManager::exists()) NoticeManager::instance().release(*id);
        *id = 0;
    }
}

void GeomSet::onAddRemoved(const kavoro::IThing*, const kavoro::IContainer*) {
    if (NoticeManager::exists()) NoticeManager::instance().tag(getGeometryNotice());
}

namespace {

UDNode* userNodeOf(const IGeomPoint* point) {
    return point ? const_cast<UDNode*>(static_cast<const UDNode*>(point->getIThing()->convertToType(UDNode::type_)))
                 : nullptr;
}

UDPoly* userPolyOf(IGeomPoly* poly) {
    return poly ? static_cast<UDPoly*>(poly->getIThing()->convertToType(UDPoly::type_)) : nullptr;
}

} // namespace

const GeomSet* GeomSet::getNext() const { return getLinkNext(); }

GeomSet* GeomSet::getNext() { return getLinkNext(); }

const void* GeomSet::convertToType(kavoro::TType type) const {
    if (type == IGeomSet::type_) return static_cast<const IGeomSet*>(this);
    return type == type_ || type == kavoro::ThingID::typeId || type == kavoro::Thing::typeId ||
                   type == kavoro::IThing::typeId
               ? this
               : nullptr;
}

void GeomSet::archive(kavoro::IArchive& archive) {
    archive.version(0, "GeomSet");
    kavoro::archiveThingID(archive, *this);
    archive & name_;
    // Polygons and edges go before the nodes they refer to are replaced.
    if (archive.isRestore()) clear();
    try {
        nodes_.archive(archive);
        edges_.archive(archive);
        polys_.archive(archive);
        if (!archive.isRemap()) return;
        for (UDNode& n : nodes_) n.setBase(static_cast<GeomBase*>(this));
        for (UDEdge& e : edges_) e.setBase(static_cast<GeomBase*>(this));
        for (UDPoly& p : polys_) p.setBase(static_cast<GeomBase*>(this));
        if (!linksConsistent())
            throw kavoro::Exception(QStringLiteral("State archive damaged: the links of geometric set %1."), getID());
    } catch (...) {
        // Elements restored or remapped in part may refer to anything: clear lets go of the
        // references before it destroys the elements, so that none is followed.
        if (!archive.isSave()) clear();
        throw;
    }
}

void GeomSet::forgetAllLinks() {
    for (UDNode& n : nodes_) n.forgetLinks();
    for (UDEdge& e : edges_) e.forgetLinks();
    for (UDPoly& p : polys_) p.forgetLinks();
}

bool GeomSet::linksConsistent() const {
    // Every list is walked with a bound on its length, so that a loop cannot hold the check.
    quint64 ends = 0;
    for (const UDEdge& e : edges_) {
        for (unsigned end = 0; end < 2; ++end) {
            if (e.nextEnd_[end] > 1) return false;
            if (!e.nodes_[end]) continue;
            if (e.nodes_[end]->owner_ != this) return false;
            ++ends;
        }
    }
    quint64 entries = 0;
    for (const UDNode& n : nodes_) {
        if (n.firstEnd_ > 1) return false;
        for (std::pair<UDEdge*, unsigned> at = n.firstEdge(); at.first; at = at.first->nextEdge(at.second)) {
            if (++entries > ends || at.first->owner_ != this || at.first->nodes_[at.second] != &n) return false;
        }
    }
    if (entries != ends) return false;
    quint64 uses = 0;
    for (const UDPoly& p : polys_) {
        for (const PolyEdgeEntry& entry : p.edges_) {
            if (!entry.edge || entry.edge->owner_ != this) return false;
            ++uses;
        }
    }
    quint64 walked = 0;
    for (const UDEdge& e : edges_) {
        for (std::pair<UDPoly*, unsigned> at = e.firstPoly(); at.first; at = at.first->nextPoly(at.second)) {
            if (++walked > uses || at.first->owner_ != this || at.second >= at.first->getNumberOfEdges() ||
                at.first->edges_[at.second].edge != &e)
                return false;
        }
    }
    return walked == uses;
}

void GeomSet::clear() {
    // Every element goes, so none needs taking out of the others' lists: that would cost the
    // length of a node's list for each of its edges, and would follow the archive indices that
    // a restore refused before its remap leaves in place of the links.
    forgetAllLinks();
    polys_.clear();
    edges_.clear();
    nodes_.clear();
    releaseNotices();
}

template <typename T, typename C>
T* GeomSet::enter(C& container, T* element) {
    std::unique_ptr<T> owned(element);
    container.insert(nullptr, element); // throws for a taken id, before anything changed
    return owned.release();
}

UDNode* GeomSet::createNode(const DVect& position, quint64 id) {
    checkStorablePosition(position);
    return enter(nodes_, new UDNode(position, id, this));
}

UDEdge* GeomSet::createEdge(IGeomPoint* from, IGeomPoint* to, quint64 id) {
    return enter(edges_, new UDEdge(userNodeOf(from), userNodeOf(to), id, this));
}

UDPoly* GeomSet::createPoly(quint64 id) { return enter(polys_, new UDPoly(id, this)); }

UDEdge* GeomSet::findEdge(const UDNode* a, const UDNode* b) const {
    if (!a) return nullptr;
    const auto joins = [a, b](const UDEdge* e) {
        const UDNode* x = e->node(0);
        const UDNode* y = e->node(1);
        if ((x != a && x != b) || (y != a && y != b)) return false;
        return (x != y && a != b) || (x == y && a == b);
    };
    // An edge between a and b is in the edge lists of both: the two lists are walked in
    // step, and the end of either ends the search, so that a node with many edges (the hub
    // of a fan) costs no more than its partner's few.  Of several edges between a and b the
    // answer is the one nearest the head of a's list (the one attached to a last).
    std::pair<UDEdge*, unsigned> atA = a->firstEdge();
    std::pair<UDEdge*, unsigned> atB = b ? b->firstEdge() : std::pair<UDEdge*, unsigned>{nullptr, 0};
    const bool both = b && b != a;
    while (atA.first && (!both || atB.first)) {
        if (joins(atA.first)) return atA.first;
        atA = atA.first->nextEdge(atA.second);
        if (!both) continue;
        if (joins(atB.first)) {
            // Found from b's side: it is the answer when no other edge of b's joins a;
            // otherwise a's list decides which of them comes first there.
            UDEdge* found = atB.first;
            for (atB = found->nextEdge(atB.second); atB.first; atB = atB.first->nextEdge(atB.second))
                if (joins(atB.first)) {
                    while (!joins(atA.first)) atA = atA.first->nextEdge(atA.second);
                    return atA.first;
                }
            return found;
        }
        atB = atB.first->nextEdge(atB.second);
    }
    return nullptr;
}

const UDEdge* GeomSet::findEdge(const IGeomPoint* a, const IGeomPoint* b) const {
    return findEdge(static_cast<const UDNode*>(userNodeOf(a)), static_cast<const UDNode*>(userNodeOf(b)));
}

UDEdge* GeomSet::findEdge(const IGeomPoint* a, const IGeomPoint* b) {
    return findEdge(static_cast<const UDNode*>(userNodeOf(a)), static_cast<const UDNode*>(userNodeOf(b)));
}

UDEdge* GeomSet::addNodeToPoly(IGeomPoly* polygon, IGeomPoint* point) {
    UDPoly* poly = userPolyOf(polygon);
    UDNode* p = userNodeOf(point);
    if (!poly) return nullptr;
    const unsigned n = poly->getNumberOfEdges();
    UDEdge* e = nullptr;
    if (n == 0) {
        e = createEdge(p, p);
    } else if (n == 1) {
        UDEdge* only = poly->edge(0);
        UDNode* r = only->node(0);
        UDNode* s = only->node(1);
        if (r == s) {
            // The same node again leaves the point as it is (its own edge would be found).
            if (p == r) return nullptr;
            e = findEdge(r, p);
            if (!e) {
                // The polygon is so far a point: stretch its edge to the new node.
                only->setNode(p, 1);
                return nullptr;
            }
            poly->removeLastEdge();
            if (only->getNumberOfPolys() == 0) edges_.erase(only);
        } else {
            UDNode* from = r;
            if (s && r && p && (s->getPosition() - p->getPosition()).mag2() <= (r->getPosition() - p->getPosition()).mag2())
                from = s;
            else if (!r)
                from = s;
            e = findEdge(from, p);
            if (!e) e = createEdge(from, p);
        }
    } else {
        UDNode* q = poly->endNode(n - 1);
        e = findEdge(q, p);
        if (!e) e = createEdge(q, p);
    }
    poly->addEdge(e, true);
    return e;
}

UDEdge* GeomSet::closePoly(IGeomPoly* polygon) {
    UDPoly* poly = userPolyOf(polygon);
    const unsigned n = poly ? poly->getNumberOfEdges() : 0;
    if (n < 2) throw kavoro::Exception(QStringLiteral("Polygon is too small to close."));
    UDNode* end = poly->endNode(n - 1);
    UDNode* start = poly->node(0);
    if (end == start) throw kavoro::Exception(QStringLiteral("Polygon is already closed."));
    UDEdge* e = findEdge(end, start);
    if (!e) e = createEdge(end, start);
    poly->addEdge(e, true);
    return e;
}

QList<UDPoly*> GeomSet::extrude(UDPoly* poly, const DVect& direction, QList<UDEdge*>* newEdges,
                                QList<UDNode*>* newNodes) {
    constexpr double relative = 1.1920928955078125e-07; // 2^-23
    if (!poly || !poly->isValid()) throw kavoro::Exception(QStringLiteral("Cannot extrude invalid polygon."));
    // Every node of the cap must be one the set can hold, before anything is made.
    const unsigned corners = poly->getNumberOfEdges();
    for (unsigned i = 0; i < corners; ++i) checkStorablePosition(poly->node(i)->getPosition() + direction);
    const double area = poly->getArea();
    if (area * relative > direction.mag2())
        throw kavoro::Exception(QStringLiteral("Extrude direction zero or too small relative to polygon area."));
    const double length = direction.mag();
    const DVect unit = length != 0.0 ? direction / length : direction;
    if (std::abs(poly->getNormal().dot(unit)) < 100.0 * relative)
        throw kavoro::Exception(QStringLiteral("Cannot extrude polygon in direction parallel to its surface."));
    const double tolerance = std::sqrt(area) * relative;
    const unsigned n = poly->getNumberOfEdges();
    std::vector<UDNode*> bottom(n), top(n);
    std::vector<UDEdge*> topEdges(n), sides(n);
    for (unsigned i = 0; i < n; ++i) {
        bottom[i] = poly->node(i);
        const DVect q = bottom[i]->getPosition() + direction;
        top[i] = findClosestNode(q, tolerance);
        if (!top[i]) {
            top[i] = createNode(q);
            if (newNodes) newNodes->append(top[i]);
        }
    }
    auto edgeBetween = [&](UDNode* a, UDNode* b) {
        UDEdge* e = findEdge(a, b);
        if (!e) {
            e = createEdge(a, b);
            if (newEdges) newEdges->append(e);
        }
        return e;
    };
    for (unsigned i = 0; i < n; ++i) {
        topEdges[i] = edgeBetween(top[i], top[(i + 1) % n]);
        sides[i] = edgeBetween(bottom[i], top[i]);
    }
    QList<UDPoly*> result;
    UDPoly* cap = createPoly();
    for (UDEdge* e : topEdges) cap->addEdge(e, true);
    result.append(cap);
    for (unsigned i = 0; i < n; ++i) {
        UDPoly* side = createPoly();
        side->addEdge(poly->edge(i), true);
        side->addEdge(sides[(i + 1) % n], true);
        side->addEdge(topEdges[i], true);
        side->addEdge(sides[i], true);
        result.append(side);
    }
    return result;
}

UDNode* GeomSet::findClosestNode(const DVect& point, double maxDistance) const {
    return findClosestInCells(nodes_, point, maxDistance);
}

UDEdge* GeomSet::findClosestEdge(const DVect& point, double maxDistance) const {
    return findClosestInCells(edges_, point, maxDistance);
}

UDPoly* GeomSet::findClosestPoly(const DVect& point, double maxDistance) const {
    return findClosestInCells(polys_, point, maxDistance);
}

void GeomSet::moved(kavoro::IThing* element) {
    if (!element) return;
    switch (element->getType()) {
    case UDNode::type_:
        nodeChanged(element, &nodes_);
        break;
    case UDEdge::type_:
        edgeChanged(element, &edges_);
        break;
    case UDPoly::type_:
        polyChanged(element, &polys_);
        break;
    default:
        break;
    }
}

void GeomSet::nodeChanged(kavoro::IThing* element, const kavoro::IContainer* container) {
    nodeChanged_.execute(element, container);
    auto* node = static_cast<UDNode*>(element->convertToType(UDNode::type_));
    if (!node) return;
    nodes_.moved(node);
    for (std::pair<UDEdge*, unsigned> at = node->firstEdge(); at.first; at = at.first->nextEdge(at.second))
        edgeChanged(at.first, &edges_);
}

void GeomSet::edgeChanged(kavoro::IThing* element, const kavoro::IContainer* container) {
    edgeChanged_.execute(element, container);
    auto* edge = static_cast<UDEdge*>(element->convertToType(UDEdge::type_));
    if (!edge) return;
    edges_.moved(edge);
    for (std::pair<UDPoly*, unsigned> at = edge->firstPoly(); at.first; at = at.first->nextPoly(at.second)) {
        polyChanged_.execute(at.first, &polys_);
        polys_.moved(at.first);
    }
}

void GeomSet::polyChanged(kavoro::IThing* element, const kavoro::IContainer* container) {
    polyChanged_.execute(element, container);
    if (auto* poly = static_cast<UDPoly*>(element->convertToType(UDPoly::type_))) polys_.moved(poly);
}

} // namespace kavoro3d
