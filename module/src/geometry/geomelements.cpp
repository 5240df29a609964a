/*
 * Links user geometry in both directions: polygons hold their edges and edges hold their nodes,
 * while a node heads a chain of the edge ends that meet it and an edge heads a chain of the
 * polygon entries that use it. The chains run through fields of the elements themselves, so a
 * change to nodes_ or edges_ must keep the matching chain in step. setPosition, setNode and
 * addEdge finish the change first, then tag the owner's geometry notice and call its moved.
 * Lengths, normals, areas and boxes are worked out from the current node positions at each call.
 * Archiving takes two passes on the way in: restoring leaves indices in the pointer fields, and
 * remapping turns them into pointers.
 */
#include "geometry/geomelements.h"

#include "geometry/polygonshape.h"

#include "ostrel005_64/exception.h"
#include "container/thingid.h"
#include "core/noticemanager.h"
#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/iarchive.h"

#include <cfloat>
#include <cmath>

namespace kavoro3d {

namespace {
// One pool for each element class. A block must go back to the pool it came from, so the operator
// new and operator delete of a class have to name the same pool.
kavoro::BlockMemory nodeMemory(256000, "UDNodeMemory");
kavoro::BlockMemory edgeMemory(256000, "UDEdgeMemory");
kavoro::BlockMemory polyMemory(256000, "UDPolyMemory");

// The ids every element answers for besides its own two.
bool isBaseType(kavoro::TType type) {
    return type == ThingData::type_ || type == kavoro::ThingID::typeId || type == kavoro::Thing::typeId ||
           type == kavoro::IThing::typeId;
}
// Without a notice manager the tag is dropped, so elements can be changed before one exists.
void tag(quint32 id) {
    if (NoticeManager::exists()) NoticeManager::instance().tag(id);
}

// A reference to another element through the archive: saving writes the element's index,
// restoring keeps the index read in the pointer's place, remapping finds the element again.
template <typename T>
void archivePointer(kavoro::IArchive& archive, T*& pointer) {
    // The same call serves all three passes, so the calling archive methods list their fields once
    // and the order cannot differ between saving and restoring.
    if (archive.isSave()) {
        const qint64 index = archive.lookupPointer(pointer ? static_cast<const kavoro::IThing*>(pointer) : nullptr, false);
        kavoro::checkSave(archive);
        archive.getDataStream() << index;
    } else if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        qint64 index = 0;
        archive.getDataStream() >> index;
        kavoro::checkRestore(archive);
        // From here until the remap pass the pointer is only a number in disguise and must not be
        // followed.
        pointer = reinterpret_cast<T*>(static_cast<quintptr>(index));
    } else if (archive.isRemap()) {
        const auto index = static_cast<qint64>(reinterpret_cast<quintptr>(pointer));
        void* found = archive.lookupIndex(index);
        if (!found) {
            // Index 0 that finds nothing is a plain null pointer. Another index that finds nothing
            // is an error, and the pointer is cleared before the throw so that no index stays
            // behind in it.
            pointer = nullptr;
            if (index != 0) throw kavoro::Exception(QStringLiteral("Failed pointer index lookup!"));
            return;
        }
        // The lookup gives an untyped address that is read as an IThing. convertToType then gives
        // the address as a T, or null when the element found is of another type.
        pointer = static_cast<T*>(static_cast<kavoro::IThing*>(found)->convertToType(T::type_));
    }
}
} // namespace

void checkStorablePosition(const DVect& position) {
    if (!isStorablePosition(position))
        throw kavoro::Exception(QStringLiteral("Position (%1,%2,%3) is too far out for a geometric set."), position.x(),
                                position.y(), position.z());
}

// --- nodes ------------------------------------------------------------------------------

UDNode::UDNode(const DVect& position, quint64 id, GeomBase* owner) : ThingData(id), position_(position), owner_(owner) {}

// Takes the edge ends off the chain one by one. The edges live on with an empty end, and an edge
// that has both ends here is met twice, once for each end.
UDNode::~UDNode() {
    // The links are followed only while mapped_ is set. Between restoring and remapping they hold
    // archive indices, and following one would read a meaningless address.
    if (!kavoro::Thing::mapped_) return;
    while (UDEdge* e = firstEdge_) {
        // The end is copied because the head is overwritten before the edge's own fields are
        // cleared.
        const unsigned end = firstEnd_;
        firstEdge_ = e->nextEdge_[end];
        firstEnd_ = e->nextEnd_[end];
        e->nextEdge_[end] = nullptr;
        e->nextEnd_[end] = 0;
        e->nodes_[end] = nullptr;
    }
    firstEnd_ = 0;
}

void* UDNode::operator new(std::size_t size) { return nodeMemory.alloc(size); }
void UDNode::operator delete(void* p, std::size_t size) noexcept { nodeMemory.free(p, size); }
// Only bad_alloc becomes null. Any other exception would leave a noexcept function and end the
// program. The nothrow forms of UDEdge and UDPoly work alike.
void* UDNode::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return nodeMemory.alloc(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const void* UDNode::convertToType(kavoro::TType type) const {
    // The result travels as a void pointer, which loses its type, so the step to the interface has
    // to be made here: the IGeomPoint part need not start at the same address as the node.
    if (type == IGeomPoint::type_) return static_cast<const IGeomPoint*>(this);
    return type == type_ || type == pointType_ || isBaseType(type) ? this : nullptr;
}

// The number beside the edge tells which of its ends meets this node. It has to be passed to
// getNextEdge to stay on this node's chain, since the other end continues the chain of the other
// node. A null edge ends the walk.
std::pair<const IGeomEdge*, unsigned> UDNode::getFirstEdge() const { return {firstEdge_, firstEnd_}; }
std::pair<IGeomEdge*, unsigned> UDNode::getFirstEdge() { return {firstEdge_, firstEnd_}; }

Cube<double> UDNode::getExtent() const {
    return Cube<double>(position_.x(), position_.x(), position_.y(), position_.y(), position_.z(), position_.z());
}

void UDNode::archive(kavoro::IArchive& archive) {
    try {
        archive.version(0, "UDNode");
        archive.version(0, "GeomPoint");
        ThingData::archive(archive);
        kavoro::archiveThingPointer(archive, this);
        // Local copies let one statement serve both directions: saving writes them, and restoring
        // fills them before the position is rebuilt and checked.
        double x = position_.x(), y = position_.y(), z = position_.z();
        archive & x & y & z;
        if (archive.isRestore()) {
            position_ = DVect(x, y, z);
            checkStorablePosition(position_);
        }
        archivePointer(archive, firstEdge_);
        archive & firstEnd_;
    } catch (...) {
        // A record read only in part holds indices in place of pointers.
        if (archive.isRestore()) forgetLinks();
        throw;
    }
}

void UDNode::setPosition(const DVect& position) {
    // Checked before the assignment, so a refused position leaves the node where it was and the
    // owner hears nothing.
    checkStorablePosition(position);
    position_ = position;
    if (!owner_) return;
    tag(owner_->getGeometryNotice());
    owner_->moved(this);
}

// --- edges ------------------------------------------------------------------------------

UDEdge::UDEdge(UDNode* node0, UDNode* node1, quint64 id, GeomBase* owner) : ThingData(id), owner_(owner) {
    nodes_[0] = node0;
    nodes_[1] = node1;
    if (node0) attach(0);
    if (node1) attach(1);
}

// Leaves both node chains first, then shortens the polygons that use the edge. The polygons
// themselves stay, with fewer edges.
UDEdge::~UDEdge() {
    if (!kavoro::Thing::mapped_) return;
    detach(0);
    detach(1);
    // Each polygon that uses the edge loses its entries from the end down to that use.
    while (UDPoly* p = firstPoly_) {
        // Copied because dropping that entry moves firstPolyIndex_ on to the next use. With four
        // edges and this one at index 1, entries 3, 2 and 1 go and entry 0 stays.
        const unsigned index = firstPolyIndex_;
        while (p->getNumberOfEdges() > index) p->dropLast();
    }
}

void* UDEdge::operator new(std::size_t size) { return edgeMemory.alloc(size); }
void UDEdge::operator delete(void* p, std::size_t size) noexcept { edgeMemory.free(p, size); }
void* UDEdge::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return edgeMemory.alloc(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const void* UDEdge::convertToType(kavoro::TType type) const {
    if (type == IGeomEdge::type_) return static_cast<const IGeomEdge*>(this);
    return type == type_ || type == edgeType_ || isBaseType(type) ? this : nullptr;
}

std::pair<const IGeomEdge*, unsigned> UDEdge::getNextEdge(unsigned end) const {
    return {nextEdge_[end], nextEnd_[end]};
}
std::pair<IGeomEdge*, unsigned> UDEdge::getNextEdge(unsigned end) { return {nextEdge_[end], nextEnd_[end]}; }
std::pair<const IGeomPoly*, unsigned> UDEdge::getFirstPoly() const { return {firstPoly_, firstPolyIndex_}; }
std::pair<IGeomPoly*, unsigned> UDEdge::getFirstPoly() { return {firstPoly_, firstPolyIndex_}; }

void UDEdge::archive(kavoro::IArchive& archive) {
    try {
        archive.version(0, "UDEdge");
        archive.version(0, "GeomEdge");
        ThingData::archive(archive);
        kavoro::archiveThingPointer(archive, this);
        archivePointer(archive, nodes_[0]);
        archivePointer(archive, nodes_[1]);
        archivePointer(archive, nextEdge_[0]);
        archivePointer(archive, nextEdge_[1]);
        archive & nextEnd_[0] & nextEnd_[1];
        archivePointer(archive, firstPoly_);
        archive & firstPolyIndex_;
    } catch (...) {
        // A record read only in part holds indices in place of pointers.
        if (archive.isRestore()) forgetLinks();
        throw;
    }
}

// Puts this end at the head of its node's chain, so the newest end comes first. The node must be
// set and the end not yet chained, or the chain would lose its tail or run in a circle.
void UDEdge::attach(unsigned end) {
    UDNode* n = nodes_[end];
    nextEdge_[end] = n->firstEdge_;
    nextEnd_[end] = n->firstEnd_;
    n->firstEdge_ = this;
    n->firstEnd_ = end;
}

// The chain has no backward links, so the entry before this end is found by walking from the head.
// An end without a node is in no chain and needs nothing.
void UDEdge::detach(unsigned end) {
    UDNode* n = nodes_[end];
    if (!n) return;
    UDEdge* prevEdge = nullptr;
    unsigned prevEnd = 0;
    UDEdge* e = n->firstEdge_;
    unsigned at = n->firstEnd_;
    while (e) {
        // Both edge and end must match. An edge with both ends at one node is chained as end 1,
        // then end 0; detaching end 0 passes the first entry and relinks the edge's own
        // nextEdge_[1].
        if (e == this && at == end) {
            if (prevEdge) {
                prevEdge->nextEdge_[prevEnd] = nextEdge_[end];
                prevEdge->nextEnd_[prevEnd] = nextEnd_[end];
            } else {
                n->firstEdge_ = nextEdge_[end];
                n->firstEnd_ = nextEnd_[end];
            }
            break;
        }
        prevEdge = e;
        prevEnd = at;
        // Both next fields are read through the saved pair, because e is already overwritten when
        // the end is read.
        e = prevEdge->nextEdge_[prevEnd];
        at = prevEdge->nextEnd_[prevEnd];
    }
    nextEdge_[end] = nullptr;
    nextEnd_[end] = 0;
    nodes_[end] = nullptr;
}

// The old node's chain is left before the new node is stored, since detach finds the chain through
// nodes_. A null point leaves the end empty, and an end above 1 is ignored.
void UDEdge::setNode(IGeomPoint* point, unsigned end) {
    if (end > 1) return;
    UDNode* node = point ? static_cast<UDNode*>(point->getIThing()->convertToType(UDNode::type_)) : nullptr;
    detach(end);
    nodes_[end] = node;
    if (node) attach(end);
    if (!owner_) return;
    tag(owner_->getGeometryNotice());
    owner_->moved(this);
}

// The midpoint, so nodes at (0,0,0) and (4,2,0) give (2,1,0). An invalid edge answers with the
// origin, which looks like a real location; test isValid where that matters.
DVect UDEdge::getLocation() const {
    if (!isValid()) return DVect(0, 0, 0);
    return (nodes_[0]->getPosition() + nodes_[1]->getPosition()) * 0.5;
}

double UDEdge::getLength() const { return isValid() ? getVector().mag() : 0.0; }

// The unit vector from node 0 to node 1, or the zero vector when both nodes coincide, which avoids
// a division by zero.
DVect UDEdge::getDirection() const {
    const double length = getLength();
    return length == 0.0 ? DVect(0, 0, 0) : getVector() / length;
}

DVect UDEdge::getVector() const {
    return isValid() ? nodes_[1]->getPosition() - nodes_[0]->getPosition() : DVect(0, 0, 0);
}

// Projects p on the line through the nodes and clamps the parameter to the edge. From (0,0,0) to
// (2,0,0) with p at (5,1,0), t is 10 / 4 = 2.5, cut to 1, and the answer is (2,0,0).
DVect UDEdge::getClosestPoint(const DVect& p) const {
    if (!isValid()) return DVect(0, 0, 0);
    const DVect a = nodes_[0]->getPosition();
    const DVect d = nodes_[1]->getPosition() - a;
    const double dd = d.dot(d);
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) largest = std::max({largest, std::abs(a[i]), std::abs(d[i])});
    // An edge too short for its coordinates counts as a point. With a largest value of 1000 the
    // limit for the squared length is about 2.2e-12, a length of roughly 1.5e-6.
    if (10.0 * DBL_EPSILON * largest > dd) return a;
    double t = (p - a).dot(d) / dd;
    if (t > 1.0) t = 1.0;
    // Written as a negation so that NaN also becomes 0. That happens when both nodes lie at the
    // origin: largest and dd are then 0, the test above does not hold, and t is 0 / 0.
    if (!(t > 0.0)) t = 0.0;
    return a + d * t;
}

Cube<double> UDEdge::getExtent() const {
    Cube<double> box;
    for (const UDNode* n : nodes_)
        if (n) box.expandToInclude(n->getPosition());
    return box;
}

// Counts uses rather than polygons: a polygon that holds the edge twice counts twice.
unsigned UDEdge::getNumberOfPolys() const {
    unsigned count = 0;
    for (std::pair<UDPoly*, unsigned> at = firstPoly(); at.first; at = at.first->nextPoly(at.second)) ++count;
    return count;
}

// --- polygons ---------------------------------------------------------------------------

UDPoly::UDPoly(quint64 id, GeomBase* owner) : ThingData(id), owner_(owner) {}

// Takes the entries out of their edges' chains while the links are real pointers; otherwise the
// entries are discarded without being followed.
UDPoly::~UDPoly() {
    if (kavoro::Thing::mapped_)
        while (!edges_.empty()) dropLast();
    edges_.clearAndRelease();
}

void* UDPoly::operator new(std::size_t size) { return polyMemory.alloc(size); }
void UDPoly::operator delete(void* p, std::size_t size) noexcept { polyMemory.free(p, size); }
void* UDPoly::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return polyMemory.alloc(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const void* UDPoly::convertToType(kavoro::TType type) const {
    if (type == IGeomPoly::type_) return static_cast<const IGeomPoly*>(this);
    return type == type_ || type == polyType_ || isBaseType(type) ? this : nullptr;
}

// The index must be a position in this polygon, as paired with it by getFirstPoly or an earlier
// getNextPoly; it is not checked.
std::pair<const IGeomPoly*, unsigned> UDPoly::getNextPoly(unsigned index) const {
    return {edges_[index].nextPoly, edges_[index].nextIndex};
}
std::pair<IGeomPoly*, unsigned> UDPoly::getNextPoly(unsigned index) {
    return {edges_[index].nextPoly, edges_[index].nextIndex};
}

void UDPoly::archive(kavoro::IArchive& archive) {
    try {
        archive.version(0, "UDPoly");
        archive.version(0, "GeomPoly");
        ThingData::archive(archive);
        kavoro::archiveThingPointer(archive, this);
        quint32 n = static_cast<quint32>(edges_.size());
        archive & n;
        if (archive.isRestore()) {
            // Every entry holds at least its two indices, its index and its flag.
            kavoro::checkCount(archive, n, 21);
            edges_.resize(n);
        }
        for (PolyEdgeEntry& entry : edges_) {
            archivePointer(archive, entry.edge);
            archivePointer(archive, entry.nextPoly);
            archive & entry.nextIndex & entry.reversed;
        }
    } catch (...) {
        // A record read only in part holds indices in place of pointers.
        if (archive.isRestore()) forgetLinks();
        throw;
    }
}

// The start of an edge in the polygon's direction of travel; endNode gives the other end. For a
// reversed edge from P to Q, node gives Q and endNode gives P.
UDNode* UDPoly::node(unsigned index) const {
    if (index >= edges_.size() || !edges_[index].edge) return nullptr;
    return edges_[index].edge->node(edges_[index].reversed ? 1 : 0);
}

UDNode* UDPoly::endNode(unsigned index) const {
    if (index >= edges_.size() || !edges_[index].edge) return nullptr;
    return edges_[index].edge->node(edges_[index].reversed ? 0 : 1);
}

// Appends an edge and works out its direction from the node where the chain ends so far. Nodes are
// compared by identity, so two nodes at the same position do not connect. Closing the loop is not
// tested here but in isValid.
bool UDPoly::addEdge(IGeomEdge* edge, bool throwOnError) {
    UDEdge* e = edge ? static_cast<UDEdge*>(edge->getIThing()->convertToType(UDEdge::type_)) : nullptr;
    if (!e) {
        if (throwOnError) throw kavoro::Exception(QStringLiteral("Invalid edge pointer."));
        return false;
    }
    const std::size_t n = edges_.size();
    bool reversed = false;
    bool connects = true;
    if (n > 0) {
        const UDNode* trailing = endNode(static_cast<unsigned>(n - 1));
        if (e->node(0) == trailing) {
            reversed = false;
        } else if (e->node(1) == trailing) {
            // For a chain ending at B, an edge from B to C goes in as it is and an edge from C to
            // B goes in reversed.
            reversed = true;
        } else if (n == 1) {
            // The chain may continue from the first edge's other end: turn that edge round.
            edges_[0].reversed = !edges_[0].reversed;
            // A first edge from A to B followed by one from A to C ends up here: the first edge,
            // turned round, now ends at A, and the polygon runs B, A, C.
            const UDNode* start = endNode(0);
            if (e->node(0) == start) reversed = false;
            else if (e->node(1) == start) reversed = true;
            else connects = false;
        } else {
            connects = false;
        }
    }
    if (!connects) {
        // Without throwOnError an unconnected edge is refused. With it the edge is appended
        // unreversed, and isValid then reports the gap.
        if (!throwOnError) return false;
        reversed = false;
    }
    // The new entry takes over the edge's old chain head before the edge is pointed at this entry;
    // the other order would lose the earlier uses.
    edges_.push_back(PolyEdgeEntry{e, e->firstPoly_, e->firstPolyIndex_, reversed});
    e->firstPoly_ = this;
    e->firstPolyIndex_ = static_cast<unsigned>(n);
    if (owner_) {
        tag(owner_->getGeometryNotice());
        owner_->moved(this);
    }
    return true;
}

// Only the last entry can go, because the edges' chains name polygon entries by index and removing
// one from the middle would shift the later ones. The edge itself is returned and not deleted, and
// the owner is not told.
UDEdge* UDPoly::dropLast() {
    if (edges_.empty()) return nullptr;
    const unsigned k = static_cast<unsigned>(edges_.size() - 1);
    PolyEdgeEntry& last = edges_[k];
    UDEdge* e = last.edge;
    if (e) {
        UDPoly* prevPoly = nullptr;
        unsigned prevIndex = 0;
        for (std::pair<UDPoly*, unsigned> at = e->firstPoly(); at.first;) {
            // The index must match as well as the polygon, since a polygon may use the same edge
            // more than once.
            if (at.first == this && at.second == k) {
                if (prevPoly) {
                    prevPoly->edges_[prevIndex].nextPoly = last.nextPoly;
                    prevPoly->edges_[prevIndex].nextIndex = last.nextIndex;
                } else {
                    e->firstPoly_ = last.nextPoly;
                    e->firstPolyIndex_ = last.nextIndex;
                }
                break;
            }
            prevPoly = at.first;
            prevIndex = at.second;
            at = at.first->nextPoly(at.second);
        }
    }
    edges_.pop_back();
    return e;
}

UDEdge* UDPoly::removeLastEdge() { return dropLast(); }

// A closed loop of at least three edges, each ending at the very node where the next begins. The
// remainder joins the ends: with four edges, the last comparison is edge 3 with edge 0.
bool UDPoly::isValid() const {
    const std::size_t n = edges_.size();
    if (n < 3) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const UDEdge* e = edges_[i].edge;
        const UDEdge* f = edges_[(i + 1) % n].edge;
        if (!e || !f || !e->isValid() || !f->isValid()) return false;
        if (endNode(static_cast<unsigned>(i)) != node(static_cast<unsigned>((i + 1) % n))) return false;
    }
    return true;
}

// Rebuilds the polygon from a copy of its edge list, so addEdge works out the directions afresh.
// Edges A, B, C become B, C, A forward and C, A, B backward. The owner is told at each edge added,
// at first while the polygon is incomplete.
void UDPoly::rotateEdges(bool forward) {
    const std::size_t n = edges_.size();
    if (n == 0) return;
    kavoro::FArray<UDEdge*, 16> old;
    for (std::size_t i = 0; i < n; ++i) old.push_back(edges_[i].edge);
    for (std::size_t i = 0; i < n; ++i) removeLastEdge();
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i = 0.
    for (std::size_t i = 0; i < n; ++i) addEdge(old[forward ? (i + 1) % n : (i + n - 1) % n], true);
}

DVect UDPoly::getEdgeVector(unsigned index) const {
    if (index >= edges_.size() || !edges_[index].edge) return DVect(0, 0, 0);
    const DVect v = edges_[index].edge->getVector();
    return edges_[index].reversed ? -v : v;
}

// Lists the start node of each entry, so a closed square gives four points and no corner twice.
// Entries without a node are skipped, so the list can be shorter than the number of edges.
void UDPoly::vertices(Vertices& into) const {
    into.clear();
    for (std::size_t i = 0; i < edges_.size(); ++i)
        if (const UDNode* n = node(static_cast<unsigned>(i))) into.push_back(n->getPosition());
}

void UDPoly::outline(Vertices& starts, Vertices& steps) const {
    starts.clear();
    steps.clear();
    for (unsigned i = 0; i < edges_.size(); ++i) {
        const UDNode* n = node(i);
        // Skipped in both lists, so that starts[i] and steps[i] keep belonging to the same edge.
        if (!n) continue;
        starts.push_back(n->getPosition());
        steps.push_back(getEdgeVector(i));
    }
}

DVect UDPoly::getCentroid() const {
    Vertices v;
    vertices(v);
    return polygon::centroid(v.data(), static_cast<unsigned>(v.size()));
}

double UDPoly::getArea() const {
    const unsigned n = getNumberOfEdges();
    if (n == 0) return 0.0;
    Vertices v;
    vertices(v);
    // Three edges can still give fewer than three vertices, hence both tests. Corners (0,0,0),
    // (3,0,0) and (3,4,0) give half of 12, which is 6.
    if (n == 3 && v.size() == 3) return 0.5 * (v[1] - v[0]).cross(v[2] - v[1]).mag();
    // The fan of the triangles that the edges make with the vertex mean.
    const DVect c = polygon::centroid(v.data(), static_cast<unsigned>(v.size()));
    double sum = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        const UDEdge* e = edges_[i].edge;
        if (!e || !e->isValid()) continue;
        // The edge's own node order will do, whatever its direction in the polygon: swapping a and
        // b leaves the size of the cross product unchanged.
        const DVect a = e->node(0)->getPosition();
        const DVect b = e->node(1)->getPosition();
        sum += 0.5 * (b - a).cross(c - b).mag();
    }
    return sum;
}

DVect UDPoly::getNormal() const {
    Vertices s, u;
    outline(s, u);
    return polygon::normal(s.data(), u.data(), static_cast<unsigned>(s.size()));
}

bool UDPoly::isPlanar(double tolerance) const {
    if (!isValid()) return false;
    // Three points always lie in one plane, so a valid triangle needs no measurement.
    if (getNumberOfEdges() == 3) return true;
    Vertices v;
    vertices(v);
    return polygon::isPlanar(v.data(), static_cast<unsigned>(v.size()), getNormal(), getArea(), tolerance);
}

bool UDPoly::isConvex(double tolerance) const {
    if (!isValid()) return false;
    if (getNumberOfEdges() == 3) return true;
    Vertices s, u;
    outline(s, u);
    return polygon::isConvex(u.data(), static_cast<unsigned>(u.size()), tolerance);
}

bool UDPoly::isProjectionInside(const DVect& point, DVect* projected, double tolerance) const {
    Vertices s, u;
    outline(s, u);
    if (s.size() < 2) return false;
    return polygon::isProjectionInside(s.data(), u.data(), static_cast<unsigned>(s.size()), point, projected,
                                       tolerance);
}

DVect UDPoly::getClosestPoint(const DVect& point) const {
    DVect inside;
    // A projection that falls inside the polygon is taken at once; the edges are searched only
    // when it falls outside.
    if (isProjectionInside(point, &inside, 1e-7)) return inside;
    // Otherwise the nearest point of the polygon's own edges, the earliest of equals.
    DVect answer = point;
    // If no edge is valid, nothing beats this start value and the caller gets back the point it
    // passed in.
    double best = DBL_MAX;
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const UDEdge* e = edges_[i].edge;
        if (!e || !e->isValid()) continue;
        const DVect q = e->getClosestPoint(point);
        const double d2 = (q - point).mag2();
        if (d2 < best) {
            best = d2;
            answer = q;
        }
    }
    return answer;
}

Cube<double> UDPoly::getExtent() const {
    Cube<double> box;
    for (std::size_t i = 0; i < edges_.size(); ++i)
        if (const UDNode* n = node(static_cast<unsigned>(i))) box.expandToInclude(n->getPosition());
    return box;
}

// A node also counts as a member through the edges that meet it, and these in turn through their
// polygons. Putting a polygon in a group thus makes its edges and nodes answer true without being
// in the group themselves.
bool UDNode::isInGroup(const kavoro::IGroup* group, unsigned slot) const {
    if (groupObject().isIn(group, slot)) return true;
    for (std::pair<UDEdge*, unsigned> at = firstEdge(); at.first; at = at.first->nextEdge(at.second))
        if (at.first->isInGroup(group, slot)) return true;
    return false;
}

bool UDEdge::isInGroup(const kavoro::IGroup* group, unsigned slot) const {
    if (groupObject().isIn(group, slot)) return true;
    for (std::pair<UDPoly*, unsigned> at = firstPoly(); at.first; at = at.first->nextPoly(at.second))
        if (at.first->isInGroup(group, slot)) return true;
    return false;
}

// Changes of groups and extra values are the owner's to announce.
void UDNode::groupHasChanged(unsigned) {
    // Only the group notice is tagged. Membership changes no position, so the geometry notice and
    // moved are left alone.
    if (owner_) tag(owner_->getGroupNotice());
}
void UDNode::extraWillChange(unsigned) {
    if (owner_) tag(owner_->getExtraNotice());
}
void UDEdge::groupHasChanged(unsigned) {
    if (owner_) tag(owner_->getGroupNotice());
}
void UDEdge::extraWillChange(unsigned) {
    if (owner_) tag(owner_->getExtraNotice());
}
void UDPoly::groupHasChanged(unsigned) {
    if (owner_) tag(owner_->getGroupNotice());
}
void UDPoly::extraWillChange(unsigned) {
    if (owner_) tag(owner_->getExtraNotice());
}

} // namespace kavoro3d
