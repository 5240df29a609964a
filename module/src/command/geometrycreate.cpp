// The creating keywords of the geometry command: "node", "edge" and "polygon", with the group
// and extra phrase they share.  Each takes back everything it made when a later step fails.
#include "geometrycommand.h"

#include "geometrysupport.h"

#include "parse/parse.h"
#include "parse/parseskev.h"
#include "range/grouplist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"

#include <limits>
#include <memory>

namespace didodave {

using kavoro::DVect;
using kavoro::IParse;
using kavoro3d::GeomSet;
using kavoro3d::Parse;
using kavoro3d::UDEdge;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

namespace {

// Positions closer than this fraction of an edge's length are one position.
constexpr double relativeTolerance = 1.1920928955078125e-07; // 2^-23
// Upper limit for typed ids: the whole quint64 range is accepted, and whether an id exists is
// decided later by the set's lookup.
constexpr quint64 anyId = std::numeric_limits<quint64>::max();

// An optional "id" and the id after it; 0 lets the set choose.
quint64 readOptionalId(Parse& parse) {
    // When the word is absent nothing after it is read. A typed "id 0" passes the lower limit too
    // and means the same as leaving the id out.
    if (parse.isKeyword(QStringLiteral("id"), nullptr) != IParse::Ok) return 0;
    return parse.toUPtr(nullptr, 0, anyId);
}

// The edge joining a and b in either direction, else a new one from a to b, noted as made.
UDEdge* edgeBetween(GeomSet* set, UDNode* a, UDNode* b, QList<UDEdge*>& made) {
    // Only a new edge goes into made, because the caller erases everything in that list when it
    // fails. An edge that was already in the set must survive, so it is returned without being
    // noted.
    if (UDEdge* e = set->findEdge(a, b)) return e;
    UDEdge* e = set->createEdge(a, b, 0);
    made.append(e);
    return e;
}

// The next ids of a set's three containers when a command began; a command taken back puts
// them back, so that the set is as the command found it.
struct NextIds {
    // Must be constructed before the command's first create call, or the counters it holds would
    // already have moved.
    explicit NextIds(const GeomSet* set)
        : node(set->nodeContainer().getNextID()), edge(set->edgeContainer().getNextID()),
          poly(set->polyContainer().getNextID()) {}
    // The catch blocks call this last, once the objects made by the command have been erased.
    void rewind(GeomSet* set) const {
        set->nodeContainer().rewindNextID(node);
        set->edgeContainer().rewindNextID(edge);
        set->polyContainer().rewindNextID(poly);
    }
    quint64 node, edge, poly;
};

// Owns a value made by the interpreter until the end of the scope.
struct SkevValue {
    kavoro::ISkevParam* value;
    // Covers an exception between making the value and storing it. Setting value to nullptr hands
    // the ownership on and turns this into a no-op.
    ~SkevValue() {
        if (value) value->destroy();
    }
};

} // namespace

// Six significant digits in %g style, for messages only: 0.1234567 becomes 0.123457 and 1234567
// becomes 1.23457e+06.
QString GeometryCommand::positionText(const DVect& v) {
    return QStringLiteral("(%1,%2,%3)").arg(v.x(), -1, 'g', 6).arg(v.y(), -1, 'g', 6).arg(v.z(), -1, 'g', 6);
}

// The values stay owned here after apply, which only assigns from them, so they are destroyed once
// whether the command succeeded or not.
GeometryCommand::GroupExtra::~GroupExtra() {
    for (const auto& extra : std::as_const(extras_)) extra.first->destroy();
}

// Slots and indices are typed from 1 and stored from 0, and each phrase without a number takes the
// one after its predecessor. "group A slot 5 group B" stores A at 4 and B at 5; "extra" counts
// separately in the same way.
void GeometryCommand::GroupExtra::read(Parse& parse) {
    unsigned slot = 0;
    unsigned index = 0;
    unsigned which = 0;
    while (parse.isKeyword(QStringLiteral("group,extra"), &which) == IParse::Ok) {
        if (which == 1) {
            const QString name = parse.toString();
            // Tested while reading because apply uses the instance without a test.
            if (!kavoro3d::GroupList::instance()) throw kavoro::Exception(QStringLiteral("No group list exists."));
            if (parse.isKeyword(QStringLiteral("slot"), nullptr) == IParse::Ok)
                slot = parse.toUInt(nullptr, 1, 128) - 1;
            groups_.append({name, slot});
            ++slot;
            continue;
        }
        kavoro::ISkev* skev = kavoro3d::SkevProxy::instance();
        if (!skev) throw kavoro::Exception(QStringLiteral("SKEV is not available."));
        // Held by the guard because reading the index below can throw before the list owns the
        // value.
        SkevValue read{kavoro3d::toParam(parse, nullptr)};
        if (parse.isKeyword(QStringLiteral("index"), nullptr) == IParse::Ok)
            index = parse.toUInt(nullptr, 1, 128) - 1;
        extras_.append({read.value, index});
        // The list owns the value from here on; without this reset it would be destroyed twice.
        read.value = nullptr;
        ++index;
    }
}

// Groups are found or made here and not in read, so a line refused while it is being read leaves
// no new group behind. Names differing only in case are different groups.
void GeometryCommand::GroupExtra::apply(kavoro3d::ThingData* object) const {
    for (const auto& [name, slot] : groups_)
        object->addGroup(kavoro3d::GroupList::instance()->findOrCreateWithName(name, Qt::CaseSensitive), slot);
    for (const auto& [value, index] : extras_) object->setExtra(index)->assign(*value);
}

// Reads one end of an edge. A null node in the result means that the end was given as a position;
// otherwise the position is that of the existing node, so callers can use the second part in both
// cases.
std::pair<UDNode*, DVect> GeometryCommand::parseNode(GeomSet* set, Parse& parse) {
    if (parse.isKeyword(QStringLiteral("node"), nullptr) == IParse::Ok) {
        const quint64 id = parse.toUPtr(nullptr, 0, anyId);
        UDNode* node = set->findNodeWithID(id);
        if (!node)
            throw kavoro::Exception(QStringLiteral("Node %1 does not exist in set %2."), id, set->getName());
        return {node, node->getPosition()};
    }
    DVect position(0, 0, 0);
    const IParse::RetCode code = parse.isDVect(&position);
    if (code != IParse::Ok) parse.checkError(code);
    return {nullptr, position};
}

// The flag is true when the node was made here. Callers use it to choose which nodes to report and
// which to erase on failure.
std::pair<UDNode*, bool> GeometryCommand::findNode(GeomSet* set, const DVect& position, double tolerance) {
    if (UDNode* node = set->findClosestNode(position, tolerance)) return {node, false};
    return {set->createNode(position, 0), true};
}

// The line is read to its end before the node is made, so a syntax error needs no undoing. The try
// block covers the steps after creation.
void GeometryCommand::nodeCommand(Parse& parse) {
    GeomSet* set = current();
    const quint64 id = readOptionalId(parse);
    const DVect position = parse.toDVect();
    GroupExtra phrases;
    phrases.read(parse);
    checkLineEnd(parse);
    const NextIds before(set);
    UDNode* node = set->createNode(position, id);
    try {
        phrases.apply(node);
        parse.information(QStringLiteral("Node %1 created at location %2."), node->getID(), positionText(position));
    } catch (...) {
        set->nodeContainer().erase(node);
        before.rewind(set);
        throw;
    }
}

void GeometryCommand::edgeCommand(Parse& parse) {
    GeomSet* set = current();
    const quint64 id = readOptionalId(parse);
    const std::pair<UDNode*, DVect> first = parseNode(set, parse);
    const std::pair<UDNode*, DVect> second = parseNode(set, parse);
    GroupExtra phrases;
    phrases.read(parse);
    checkLineEnd(parse);
    UDNode* from = first.first;
    UDNode* to = second.first;
    bool madeFrom = false;
    bool madeTo = false;
    UDEdge* edge = nullptr;
    // Taken after the line has been read and before findNode or createEdge can use up an id.
    const NextIds before(set);
    try {
        // Two ends given as nodes are used as they are. Otherwise the tolerance scales with the
        // distance: ends 10 apart give 10 * 2^-23, about 1.2e-6.
        if (!from || !to) {
            // Both ends by position, so that an end given as a node may meet a node just made.
            const double tolerance = (second.second - first.second).mag() * relativeTolerance;
            std::tie(from, madeFrom) = findNode(set, first.second, tolerance);
            std::tie(to, madeTo) = findNode(set, second.second, tolerance);
        }
        edge = set->createEdge(from, to, id);
        phrases.apply(edge);
        // An exact comparison: a very short edge passes without a warning, and a zero length edge
        // is kept.
        if ((to->getPosition() - from->getPosition()).mag() == 0.0)
            parse.warning(2, QStringLiteral("Zero length edge created."));
        for (const auto& [node, made] : {std::pair<UDNode*, bool>{from, madeFrom}, std::pair<UDNode*, bool>{to, madeTo}})
            if (made)
                parse.information(QStringLiteral("Node %1 created at location %2."), node->getID(),
                                  positionText(node->getPosition()));
        parse.information(QStringLiteral("Edge %1 created from Node %2 to Node %3."), edge->getID(), from->getID(),
                          to->getID());
    } catch (...) {
        // The edge goes before the nodes it joins. It is still null if createEdge threw. When the
        // second lookup returned the node just made for the first end, madeTo is false, so that
        // node is erased once.
        if (edge) set->edgeContainer().erase(edge);
        if (madeFrom) set->nodeContainer().erase(from);
        if (madeTo) set->nodeContainer().erase(to);
        before.rewind(set);
        throw;
    }
}

// Unlike the node and edge commands, this one makes its object before reading the rest of the
// line, since edges are added to it as they are read. Even a plain syntax error after that point
// therefore goes through the catch block.
void GeometryCommand::polygonCommand(Parse& parse) {
    GeomSet* set = current();
    const quint64 id = readOptionalId(parse);
    QList<UDPoly*> polys;
    QList<UDEdge*> edges;
    QList<UDNode*> nodes;
    const NextIds before(set);
    UDPoly* poly = set->createPoly(id);
    polys.append(poly);
    try {
        const unsigned which = parse.toKeyword(QStringLiteral("edges,nodes,positions"));
        quint64 itemId = 0;
        UDNode* last = nullptr;
        if (which == 1) {
            // The loop ends at the first word that is not an id, such as "extrude" or "group", and
            // leaves it for the phrases below.
            while (parse.isUPtr(&itemId, nullptr, 0, anyId) == IParse::Ok) {
                UDEdge* edge = set->findEdgeWithID(itemId);
                if (!edge)
                    throw kavoro::Exception(QStringLiteral("Edge %1 does not exist in set %2."), itemId,
                                            set->getName());
                poly->addEdge(edge, true);
            }
        } else if (which == 2) {
            while (parse.isUPtr(&itemId, nullptr, 0, anyId) == IParse::Ok) {
                UDNode* node = set->findNodeWithID(itemId);
                if (!node)
                    throw kavoro::Exception(QStringLiteral("Node %1 does not exist in set %2."), itemId,
                                            set->getName());
                // The first node only sets last, so n ids give n - 1 edges here; the closing edge
                // follows after the branches.
                if (last) poly->addEdge(edgeBetween(set, last, node, edges), true);
                last = node;
            }
        } else {
            DVect start(0, 0, 0);
            // The start node is not looked up yet, because its tolerance needs the second
            // position. A single position therefore makes no node.
            if (parse.isDVect(&start) == IParse::Ok) {
                DVect next(0, 0, 0);
                while (parse.isDVect(&next) == IParse::Ok) {
                    // Every tolerance is measured from the first position.
                    const double tolerance = (next - start).mag() * relativeTolerance;
                    if (!last) {
                        const std::pair<UDNode*, bool> found = findNode(set, start, tolerance);
                        if (found.second) nodes.append(found.first);
                        last = found.first;
                    }
                    const std::pair<UDNode*, bool> found = findNode(set, next, tolerance);
                    if (found.second) nodes.append(found.first);
                    poly->addEdge(edgeBetween(set, last, found.first, edges), true);
                    last = found.first;
                }
            }
        }
        // Nodes or positions 1, 2, 3 have given edges 1-2 and 2-3, and this adds 3-1. With a
        // single edge the search would return that same edge and add it twice, hence the test.
        // Edges listed by id must close by themselves.
        if (which != 1 && poly->getNumberOfEdges() > 1)
            poly->addEdge(edgeBetween(set, last, poly->node(0), edges), true);
        if (!poly->isValid())
            throw kavoro::Exception(QStringLiteral("Specified nodes or edges to not form a valid closed polygon."));
        DVect extrusion(0, 0, 0);
        if (parse.isKeyword(QStringLiteral("extrude"), nullptr) == IParse::Ok) extrusion = parse.toDVect3();
        GroupExtra phrases;
        phrases.read(parse);
        checkLineEnd(parse);
        // The groups are made once the extrusion, which may fail, has been made.
        QList<UDPoly*> made;
        // A zero vector, typed or by default, means no extrusion.
        if (extrusion.mag2() != 0.0) {
            // The same edge and node lists are passed in, so what the extrusion adds to them is
            // reported and taken back with the rest.
            made = set->extrude(poly, extrusion, &edges, &nodes);
            polys.append(made);
        }
        phrases.apply(poly);
        // Must follow apply, so that the extruded polygons receive the groups and extras just
        // given to the first one.
        for (UDPoly* p : std::as_const(made)) p->copyData(poly);
        for (const UDNode* node : nodes)
            parse.information(QStringLiteral("Node %1 created at %2."), node->getID(), positionText(node->getPosition()));
        for (const UDEdge* edge : edges)
            parse.information(QStringLiteral("Edge %1 created from Node %2 to Node %3."), edge->getID(),
                              edge->node(0)->getID(), edge->node(1)->getID());
        // Shape problems only warn; the polygon stays in the set.
        if (!poly->isPlanar(1e-7)) parse.warning(4, QStringLiteral("Non-planar polygon created."));
        if (!poly->isConvex(1e-7)) parse.warning(3, QStringLiteral("Non-convex polygon created."));
        for (const UDPoly* p : polys) {
            QStringList ids;
            for (unsigned i = 0; i < p->getNumberOfEdges(); ++i) ids << kavoro::toQString(p->edge(i)->getID(), 0);
            parse.information(QStringLiteral("Polygon %1 created connecting edges %2."), p->getID(),
                              ids.join(QLatin1Char(',')));
        }
    } catch (...) {
        // Polygons go before their edges and edges before their nodes, so nothing is erased while
        // something made here still uses it. Reused edges and nodes are not in these lists and
        // stay.
        for (UDPoly* p : polys) set->polyContainer().erase(p);
        for (UDEdge* e : edges) set->edgeContainer().erase(e);
        for (UDNode* n : nodes) set->nodeContainer().erase(n);
        before.rewind(set);
        throw;
    }
}

} // namespace didodave
