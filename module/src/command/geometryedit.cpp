// The editing keywords of the geometry command: "remove" (a whole set, or what a range selects
// with everything that depends on it) and "copy" (into another set or the same one, with ids
// offset so that they cannot collide).
#include "geometrycommand.h"

#include "geometrysupport.h"

#include "command/groupcommand.h"
#include "parse/parse.h"
#include "range/group.h"
#include "range/range.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"

#include <QMap>

namespace didodave {

using kavoro::IParse;
using kavoro3d::GeomSet;
using kavoro3d::Parse;
using kavoro3d::UDEdge;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

namespace gs = geometrysupport;

namespace {

// firstEdge returns a pair whose pointer is null when the node has no edge; the walks below end on
// the same sign.
bool hasEdges(const UDNode* node) { return node->firstEdge().first != nullptr; }

} // namespace

// Works in two passes: everything to remove is first gathered in maps, then erased as polygons,
// edges, nodes. The maps are keyed by id, so an object reached by several ways is listed and
// counted once.
void GeometryCommand::removeCommand(Parse& parse) {
    bool nodes = false;
    bool edges = false;
    bool polys = false;
    // Stays true until a kind is named, so "remove" alone, or with just "noclean", covers all
    // three kinds.
    bool all = true;
    bool clean = true;
    GeomSet* named = nullptr;
    unsigned which = 0;
    while (parse.isKeyword(QStringLiteral("nodes,polygons,edges,noclean,set"), &which) == IParse::Ok) {
        switch (which) {
        case 1: nodes = true; all = false; break;
        case 2: polys = true; all = false; break;
        case 3: edges = true; all = false; break;
        case 4: clean = false; break;
        default: {
            const QString name = parse.toString();
            // Looked up at once, so an unknown name stops the command before anything is removed.
            named = gs::findSet(name);
            if (!named) throw kavoro::Exception(QStringLiteral("Geometry set %1 was not found."), name);
            break;
        }
        }
    }
    if (all) nodes = edges = polys = true;
    kavoro3d::Range range;
    // No range is read when a whole set is named; a range phrase there is left over for
    // checkLineEnd.
    if (!named) gs::readOptionalRange(parse, range);
    checkLineEnd(parse);
    if (named) {
        // Copied first, because the set no longer exists when the message is written.
        const QString name = named->getName();
        gs::destroySet(named);
        parse.information(QStringLiteral("Geometry set %1 was destroyed."), name);
        return;
    }
    GeomSet* set = current();
    QMap<quint64, UDNode*> nodeList;
    QMap<quint64, UDEdge*> edgeList;
    QMap<quint64, UDPoly*> polyList;
    if (nodes)
        for (UDNode& n : set->nodeContainer())
            if (range.isIn(&n)) nodeList.insert(n.getID(), &n);
    // Runs whether or not "edges" was asked for: an edge cannot outlive its end node. The second
    // part of each pair is what nextEdge needs to continue along the same node.
    for (const UDNode* n : std::as_const(nodeList))
        for (std::pair<UDEdge*, unsigned> at = n->firstEdge(); at.first; at = at.first->nextEdge(at.second))
            edgeList.insert(at.first->getID(), at.first);
    if (edges)
        for (UDEdge& e : set->edgeContainer())
            if (range.isIn(&e)) edgeList.insert(e.getID(), &e);
    // The same rule one level up. It comes after both ways of filling edgeList, so that polygons
    // on any gathered edge are included.
    for (const UDEdge* e : std::as_const(edgeList))
        for (std::pair<UDPoly*, unsigned> at = e->firstPoly(); at.first; at = at.first->nextPoly(at.second))
            polyList.insert(at.first->getID(), at.first);
    if (polys)
        for (UDPoly& p : set->polyContainer())
            if (range.isIn(&p)) polyList.insert(p.getID(), &p);
    QList<UDEdge*> noted;
    for (UDPoly* p : std::as_const(polyList)) {
        noted.clear();
        // Edges are noted before the erase, since p cannot be asked afterwards, and tested after
        // it, when the count no longer includes p. An edge shared by two removed polygons is added
        // when the second one goes. This is the only step that clean governs.
        if (clean)
            for (unsigned i = 0; i < p->getNumberOfEdges(); ++i) noted.append(p->edge(i));
        set->polyContainer().erase(p);
        for (UDEdge* e : std::as_const(noted))
            if (e->getNumberOfPolys() == 0) edgeList.insert(e->getID(), e);
    }
    for (UDEdge* e : std::as_const(edgeList)) {
        // The polygons on these edges were gathered and erased above, so this guards against an
        // inconsistent set.
        if (e->getNumberOfPolys() != 0)
            throw kavoro::Exception(
                QStringLiteral("Error in geometry remove - dependent polygon still exists when removing edge."));
        // Read before the erase for the same reason as the noted edges. Nodes left without an edge
        // join nodeList: removing a lone square takes 1 polygon, 4 edges and 4 nodes.
        UDNode* ends[2] = {e->node(0), e->node(1)};
        set->edgeContainer().erase(e);
        for (UDNode* n : ends)
            if (n && !hasEdges(n)) nodeList.insert(n->getID(), n);
    }
    for (UDNode* n : std::as_const(nodeList)) {
        if (hasEdges(n))
            throw kavoro::Exception(
                QStringLiteral("Error in geometry remove - dependent edge still exists when removing node."));
        set->nodeContainer().erase(n);
    }
    // The sizes include what was added by dependency and cleaning, not just what the range
    // selected.
    parse.information(QStringLiteral("%1 nodes, %2 edges, and %3 polygons were removed from geometry set %4."),
                      quint64(nodeList.size()), quint64(edgeList.size()), quint64(polyList.size()), set->getName());
}

void GeometryCommand::copyCommand(Parse& parse) {
    GeomSet* source = nullptr;
    if (parse.isKeyword(QStringLiteral("source"), nullptr) == IParse::Ok) {
        const QString name = parse.toString();
        source = gs::findSet(name);
        if (!source) throw kavoro::Exception(QStringLiteral("Geometry Set %1 does not exist."), name);
    } else {
        source = current();
    }
    parse.toKeyword(QStringLiteral("target"));
    const QString targetName = parse.toString();
    bool kindNamed = false;
    bool kinds[3] = {true, true, true}; // nodes, edges, polygons
    // The group is found or made only once the whole line has been read.
    QString groupName;
    quint32 groupSlot = 0;
    unsigned which = 0;
    while (parse.isKeyword(QStringLiteral("nodes,edges,polygons,group"), &which) == IParse::Ok) {
        if (which == 4) {
            groupName = parse.toString();
            groupSlot = kavoro3d::GroupCommand::parseSlot(parse, true);
            continue;
        }
        // The first kind named clears the defaults and later ones add to them: "edges polygons"
        // gives false, true, true.
        if (!kindNamed) kinds[0] = kinds[1] = kinds[2] = false;
        kindNamed = true;
        kinds[which - 1] = true;
    }
    kavoro3d::Range range;
    gs::readOptionalRange(parse, range);
    checkLineEnd(parse);
    GeomSet* target = gs::findOrMakeSet(targetName);
    QPair<const kavoro3d::Group*, quint32> group{nullptr, groupSlot};
    // A null name means that no "group" was read; the pointer then stays null and finish adds no
    // group.
    if (!groupName.isNull()) group.first = kavoro3d::GroupCommand::findOrCreateGroup(groupName);
    // Fixed before the first copy is made, because creating objects moves the counters. With a
    // next id of 11 the offset is 10, and source node 3 becomes 13.
    const quint64 nodeOffset = target->nodeContainer().getNextID() - 1;
    const quint64 edgeOffset = target->edgeContainer().getNextID() - 1;
    const quint64 polyOffset = target->polyContainer().getNextID() - 1;
    parse.information(QStringLiteral("IDs have been offset in Nodes, Edges, and Polygons by %1, %2, and %3 respectively."),
                      nodeOffset, edgeOffset, polyOffset);
    // Everything to copy is gathered before anything is created, so a copy into the same set does
    // not pick up its own copies.
    QMap<quint64, const UDNode*> nodeMap;
    QMap<quint64, const UDEdge*> edgeMap;
    QMap<quint64, const UDPoly*> polyMap;
    // Takes the ends whatever the range or the chosen kinds say, because the copied edge needs
    // them.
    auto takeEdge = [&nodeMap, &edgeMap](const UDEdge* e) {
        edgeMap.insert(e->getID(), e);
        // Both ends, so that an edge of a polygon that does not close still has its nodes.
        for (unsigned end = 0; end < 2; ++end)
            if (const UDNode* n = e->node(end)) nodeMap.insert(n->getID(), n);
    };
    if (kinds[2])
        for (const UDPoly& p : std::as_const(source->polyContainer())) {
            if (!range.isIn(&p)) continue;
            polyMap.insert(p.getID(), &p);
            for (unsigned i = 0; i < p.getNumberOfEdges(); ++i) takeEdge(p.edge(i));
        }
    if (kinds[1])
        for (const UDEdge& e : std::as_const(source->edgeContainer()))
            if (range.isIn(&e)) takeEdge(&e);
    if (kinds[0])
        for (const UDNode& n : std::as_const(source->nodeContainer()))
            if (range.isIn(&n)) nodeMap.insert(n.getID(), &n);
    // The named group is added after copyData, on top of what came from the original.
    auto finish = [&group](kavoro3d::ThingData* copy, const kavoro3d::ThingData* from) {
        copy->copyData(from);
        if (group.first) copy->addGroup(group.first, group.second);
    };
    // Nodes, then edges, then polygons: each step finds the parts it needs in the target by source
    // id plus offset.
    for (const UDNode* n : std::as_const(nodeMap))
        finish(target->createNode(n->getPosition(), n->getID() + nodeOffset), n);
    for (const UDEdge* e : std::as_const(edgeMap)) {
        UDNode* from = e->node(0) ? target->findNodeWithID(e->node(0)->getID() + nodeOffset) : nullptr;
        UDNode* to = e->node(1) ? target->findNodeWithID(e->node(1)->getID() + nodeOffset) : nullptr;
        if (!from || !to)
            throw kavoro::Exception(QStringLiteral("The nodes of the copy of edge %1 cannot be found."), e->getID());
        finish(target->createEdge(from, to, e->getID() + edgeOffset), e);
    }
    for (const UDPoly* p : std::as_const(polyMap)) {
        // All edge copies are found before the polygon is created, so a missing one leaves no
        // polygon without its edges. The list keeps the original edge order.
        QList<UDEdge*> copies;
        for (unsigned i = 0; i < p->getNumberOfEdges(); ++i) {
            UDEdge* copy = target->findEdgeWithID(p->edge(i)->getID() + edgeOffset);
            if (!copy)
                throw kavoro::Exception(QStringLiteral("The edges of the copy of polygon %1 cannot be found."),
                                        p->getID());
            copies.append(copy);
        }
        UDPoly* poly = target->createPoly(p->getID() + polyOffset);
        finish(poly, p);
        for (UDEdge* copy : copies) poly->addEdge(copy, true);
    }
    // Counts include the edges and nodes taken along for a selected polygon or edge.
    parse.information(QStringLiteral("%1 Nodes, %2 Edges, and %3 Polygons where copied."), quint64(nodeMap.size()),
                      quint64(edgeMap.size()), quint64(polyMap.size()));
}

} // namespace didodave
