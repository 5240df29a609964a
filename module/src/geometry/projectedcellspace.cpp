/*
 * Finds where rays along one fixed direction pass through the polygons of registered sets.
 * Registering a set or choosing a direction invalidates the space, and so do signals about changed
 * polygons; validate must then rebuild the entries and the grid before findIntersections may be
 * called. Validation can also flood each group of edge-connected polygons with a surface number,
 * which the queries copy into their hits. A query collects candidates from the grid, tests them
 * with the polygons' own ray test and finally removes reports that repeat one another.
 */
#include "geometry/projectedcellspace.h"

#include "geometry/geometry.h"
#include "parse/terminal.h"

#include "ostrel005_64/exception.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cfloat>

namespace kavoro3d {

namespace {

// Long loops give the host a chance to stop them every this many elements.
constexpr unsigned projectionPollInterval = 4096;

void projectionInterruptCheck(unsigned k) {
    // k = 0 passes as well, so even a short loop polls once. Without a terminal there is nobody to
    // ask.
    if (k % projectionPollInterval == 0 && Terminal::exists()) Terminal::instance().interruptCheck();
}

const UDEdge* hitEdge(const Intersection& hit) {
    // Null when the hit element is not an edge, which edgesShareAPolygon checks for.
    return static_cast<const UDEdge*>(hit.element->convertToType(UDEdge::type_));
}

const UDNode* hitNode(const Intersection& hit) {
    return static_cast<const UDNode*>(hit.element->convertToType(UDNode::type_));
}

// Whether the edge hit by b belongs to a polygon that uses the edge hit by a.
bool edgesShareAPolygon(const Intersection& a, const Intersection& b) {
    const UDEdge* ea = hitEdge(a);
    const UDEdge* eb = hitEdge(b);
    if (!ea || !eb) return false;
    for (std::pair<UDPoly*, unsigned> at = ea->firstPoly(); at.first; at = at.first->nextPoly(at.second)) {
        for (unsigned i = 0; i < at.first->getNumberOfEdges(); ++i)
            if (at.first->edge(i) == eb) return true;
    }
    return false;
}

// Whether the node hit by b is a vertex of the first polygon of an edge at the node hit by a.
bool nodesShareAPolygon(const Intersection& a, const Intersection& b) {
    const UDNode* na = hitNode(a);
    const UDNode* nb = hitNode(b);
    if (!na || !nb) return false;
    for (std::pair<UDEdge*, unsigned> at = na->firstEdge(); at.first; at = at.first->nextEdge(at.second)) {
        const UDPoly* p = at.first->firstPoly().first;
        if (!p) continue;
        for (unsigned i = 0; i < p->getNumberOfEdges(); ++i)
            if (p->node(i) == nb) return true;
    }
    return false;
}

// Takes out one report that repeats another: the same kind of element on the same surface
// within the reports' bands, an edge of a polygon of the other's edge or a vertex of a polygon
// at the other's node.  True when one was taken out.
bool dropOneRepeat(QSet<Intersection>& hits) {
    for (auto it = hits.cbegin(); it != hits.cend(); ++it) {
        const kavoro::TType type = it->element->getType();
        if (type == UDPoly::type_) continue;
        for (auto jt = hits.cbegin(); jt != hits.cend(); ++jt) {
            if (jt == it || jt->surfaceID != it->surfaceID || jt->element->getType() != type) continue;
            // Two reports count as the same place when their ray parameters differ by no more than
            // the wider band: 10.000 and 10.002 with bands 0.001 and 0.003 go on to the sharing
            // test.
            if (std::abs(jt->rayParam - it->rayParam) > std::max(jt->rayDistance, it->rayDistance)) continue;
            const bool repeat = type == UDEdge::type_ ? edgesShareAPolygon(*it, *jt) : nodesShareAPolygon(*it, *jt);
            if (repeat) {
                // Erasing invalidates the iterators of both loops, so the function returns at once
                // and the caller starts it again.
                hits.erase(jt);
                return true;
            }
        }
    }
    return false;
}

} // namespace

GeometryProjectedCellSpace::GeometryProjectedCellSpace()
    : CellSpace<GeomCellEntry>(Cube<double>(-1, 1, -1, 1, -1, 1), 10000) {
    // The grid passed to the base is a placeholder that validate replaces. Without a registered
    // geometry the space is not told of removed sets.
    if (Geometry* g = Geometry::instance()) {
        using Removed = kavoro::AutoSlot1<GeometryProjectedCellSpace, &GeometryProjectedCellSpace::onGeomSetRemoved, Signal>;
        kavoro::connectNamed(*g->getRemovedSignal(),
                             static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(new Removed(this)));
    }
}

GeometryProjectedCellSpace::~GeometryProjectedCellSpace() {
    // The entries go before the grid that links them; the Slot part then disconnects.
    clearCells();
    entries_.clear();
}

std::array<GeometryProjectedCellSpace::Signal*, 3> GeometryProjectedCellSpace::polygonSignals(const GeomSet* set) {
    const kavoro::IContainer* polys = set->getPolyContainer();
    // One list serves both addSet and clearSets, so that every signal connected is also
    // disconnected.
    return {polys->getRemovedSignal(), polys->getAddedSignal(), &const_cast<GeomSet*>(set)->polyChangedSignal()};
}

void GeometryProjectedCellSpace::projection(const DVect& direction) {
    frame_.axes = kavoro::Axes3D::make(direction, 0.0);
    invalidate();
}

void GeometryProjectedCellSpace::invalidate() {
    clearCells();
    entries_.clear();
    valid_ = false;
}

void GeometryProjectedCellSpace::addSet(const GeomSet* set) {
    // Comes before the check for duplicates, so adding a set again still drops the grid.
    invalidate();
    if (!set || sets_.contains(set)) return;
    sets_.append(set);
    for (Signal* signal : polygonSignals(set))
        kavoro::connectNamed(*signal, static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(
                                          new InvalidateSlot(this)));
}

void GeometryProjectedCellSpace::clearSets() {
    invalidate();
    // This slot is never connected. It only yields the name under which addSet's slots can be
    // found, so it must be of the same slot type as those.
    InvalidateSlot probe(this);
    const QString name = kavoro::slotName(static_cast<const kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>&>(probe));
    for (const GeomSet* set : sets_)
        for (Signal* signal : polygonSignals(set)) signal->disconnect(this, name);
    sets_.clear();
}

void GeometryProjectedCellSpace::onGeomSetRemoved(const kavoro::IThing* thing) {
    // A null thing singles out no set, so all of them are forgotten, without touching their
    // signals.
    if (!thing) {
        invalidate();
        sets_.clear();
        return;
    }
    const auto* set = static_cast<const GeomSet*>(thing->convertToType(GeomSet::type_));
    if (!set || !sets_.contains(set)) return;
    invalidate();
    // The set's signals go with it; its connections need no undoing.
    sets_.removeAll(set);
}

void GeometryProjectedCellSpace::assignSurface(const UDPoly* start, unsigned number) {
    // An explicit stack instead of recursion, so that a surface of very many polygons cannot
    // exhaust the call stack.
    QVarLengthArray<const UDPoly*, 64> stack;
    stack.append(start);
    while (!stack.isEmpty()) {
        const UDPoly* q = stack.back();
        stack.removeLast();
        q->surfaceID(number);
        for (unsigned i = 0; i < q->getNumberOfEdges(); ++i) {
            const UDEdge* e = q->edge(i);
            if (!e) continue;
            // Zero means not yet numbered, so number must not be 0 or the flood would not end. A
            // polygon reached from several neighbours may be stacked more than once; it then just
            // receives the same number again.
            for (std::pair<UDPoly*, unsigned> at = e->firstPoly(); at.first; at = at.first->nextPoly(at.second))
                if (at.first != q && at.first->surfaceID() == 0) stack.append(at.first);
        }
    }
}

unsigned GeometryProjectedCellSpace::validate(bool assignSurfaces) {
    // While the space is valid assignSurfaces is ignored: after a validation without numbering
    // this answers 0 even if surfaces are now asked for.
    if (valid_) return surfaceCount_;
    entries_.clear();
    clearCells();
    if (sets_.isEmpty()) {
        surfaceCount_ = 0;
        valid_ = true;
        return 0;
    }
    Cube<double> united;
    unsigned k = 0;
    for (const GeomSet* set : sets_) {
        for (const UDPoly& p : set->polyContainer()) {
            projectionInterruptCheck(k++);
            // All old numbers must be cleared before the numbering pass starts, because
            // assignSurface stops at polygons whose number is not 0.
            if (assignSurfaces) p.surfaceID(0);
            const GeomCellEntry* entry = entries_.store(GeomCellEntry(&p, &frame_));
            united.expandToInclude(entry->getCellExtent());
        }
    }
    // Without polygons the united box was never extended; a unit box gives the grid a proper size.
    if (entries_.getSize() == 0) united = Cube<double>(0, 1, 0, 1, 0, 1);
    surfaceCount_ = 0;
    if (assignSurfaces) {
        for (const GeomSet* set : sets_) {
            for (const UDPoly& p : set->polyContainer()) {
                projectionInterruptCheck(k++);
                if (p.surfaceID() != 0) continue;
                // Tested before the count goes up, so 128 surfaces pass and the 129th raises.
                // valid_ is still false at that point, so queries stay refused.
                if (surfaceCount_ == maxSurfaces_)
                    throw kavoro::Exception(QStringLiteral("Limit of 128 distinct surfaces in this operation!"));
                assignSurface(&p, ++surfaceCount_);
            }
        }
    }
    surfacesAssigned_ = assignSurfaces;
    // Gives the flat grid a thickness of a hundredth of the longer side above and below zero: a 50
    // by 20 extent yields -0.5 to 0.5. The slab goes into frame_, which the entries point to,
    // before the insertion loop asks for their extents again.
    const double slab = std::max(united.x2() - united.x1(), united.y2() - united.y1()) / 100.0;
    frame_.slabMin = -slab;
    frame_.slabMax = slab;
    united[4] = -slab;
    united[5] = slab;
    // One fifth of the number of entries, but at least 1: 1000 entries give 200, and 3 give 1
    // rather than 0.
    const auto target = static_cast<int>(std::max<quint64>(entries_.getSize() / 5, 1));
    setGrid(united, target);
    kavoro::IContainer::IOpaqueIterator* it = entries_.acquire();
    try {
        for (; !entries_.atEnd(it); entries_.increment(it)) {
            projectionInterruptCheck(k++);
            GeomCellEntry* entry = entries_.get(it);
            insert(entry, entry->getCellExtent(), false);
        }
    } catch (...) {
        // The iterator has to be handed back on failure too, since an exception can leave the loop
        // midway.
        entries_.release(it);
        throw;
    }
    entries_.release(it);
    // Set last, so that an exception on the way leaves the space invalid.
    valid_ = true;
    return surfaceCount_;
}

unsigned GeometryProjectedCellSpace::findIntersections(const DVect& point, QSet<Intersection>* hits) const {
    // Comes before the validity check: a space without sets answers 0 instead of raising, even if
    // it was never validated.
    if (sets_.isEmpty()) return 0;
    if (!valid_)
        throw kavoro::Exception(
            QStringLiteral("Projected cell space must be validated before intersections can be tested."));
    const DVect local = transform(point);
    const kavoro::IVect counts = getCellCounts();
    // Cell count times cell size is the longest side of the grid, so the margin follows the
    // model's size: 100 cells of size 2 give about 2.4e-5.
    const double tol = std::max({counts.x(), counts.y(), counts.z()}) * getCellSize() * 1.1920928955078125e-7;
    // The point's coordinate along the direction is left out, because the entries lie in a slab
    // about zero whatever their depth. Depth comes in only with the ray test.
    const Cube<double> query(local.x() - tol, local.x() + tol, local.y() - tol, local.y() + tol, -tol, tol);
    const DVect dir = projection();
    hits->clear();
    for (Walk w(query, this); !w.atEnd(); w.next()) {
        // Only a polygon whose projected box covers the point can be crossed by its ray.
        const Cube<double>& box = w.get()->cellBox();
        if (local.x() < box.x1() - tol || local.x() > box.x2() + tol || local.y() < box.y1() - tol ||
            local.y() > box.y2() + tol)
            continue;
        const UDPoly* p = w.get()->poly();
        // The ray test uses the original point and direction, not the projected ones. Zero
        // tolerance lets the polygon derive its own for a hit on the inside.
        Intersection hit = p->intersectRay(point, dir, 0.0);
        if (!hit.element || !hit.flag) continue;
        // Filled in before the insertion because elements of a QSet cannot be changed in place.
        hit.surfaceID = p->surfaceID();
        hits->insert(hit);
    }
    // Each round removes one report, so the loop ends. It is needed because neighbouring polygons
    // can report the same crossing at different edges or nodes, which the set does not see as
    // equal.
    while (dropOneRepeat(*hits)) {
    }
    return static_cast<unsigned>(hits->size());
}

} // namespace kavoro3d
