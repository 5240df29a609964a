// Geometric sets: building nodes, edges and polygons through the set's operations, the lists
// that tie them together, the polygon measures, what destroying an element does to the
// elements built on it, and the nearest node, edge and polygon against brute force, also
// after nodes move and the set refiles them and their dependants.
#include "geometry/geomcellentry.h"
#include "geometry/geomset.h"

#include "console.h"
#include "container/valuecontainer.h"
#include "core/noticemanager.h"
#include "range/grouplist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/dynamic.h"
#include "pelmar005_64/statearchive.h"
#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace geometry_geomset_test {

using kavoro::DVect;
using kavoro::StateArchive;
using kavoro3d::NoticeManager;
using kavoro3d::GeomSet;
using kavoro3d::UDEdge;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

// The message of the exception that f raises, or "" when it raises none.
template <typename F>
QString messageOf(F&& f) {
    try {
        f();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return QString();
}

// The polygons in an edge's polygon list, head first.
std::vector<const UDPoly*> polysOf(const UDEdge* e) {
    std::vector<const UDPoly*> out;
    for (auto at = e->firstPoly(); at.first; at = at.first->nextPoly(at.second)) out.push_back(at.first);
    return out;
}

// The (edge, end) pairs of a node's edge list, head first.
std::vector<std::pair<const UDEdge*, unsigned>> edgesOf(const UDNode* n) {
    std::vector<std::pair<const UDEdge*, unsigned>> out;
    for (auto at = n->firstEdge(); at.first; at = at.first->nextEdge(at.second)) out.emplace_back(at.first, at.second);
    return out;
}

UDPoly* polygonThrough(GeomSet& set, const std::vector<UDNode*>& nodes) {
    UDPoly* p = set.createPoly();
    for (UDNode* n : nodes) set.addNodeToPoly(p, n);
    set.closePoly(p);
    return p;
}

TEST(GeomSet, PolygonsAreBuiltNodeByNodeAndShareTheirEdges) {
    GeomSet set(7);
    EXPECT_EQ(set.getTypeName(), "GeometricSet");
    EXPECT_EQ(set.getFirstNode(), nullptr);
    UDNode* a = set.createNode({0, 0, 0});
    UDNode* b = set.createNode({1, 0, 0});
    UDNode* c = set.createNode({0, 1, 0});
    UDNode* d = set.createNode({1, 1, 0});
    EXPECT_EQ(a->getID(), 1u);
    EXPECT_EQ(d->getID(), 4u);
    EXPECT_EQ(set.findNodeWithID(3), c);
    EXPECT_EQ(a->owner(), &set);

    UDPoly* p = set.createPoly();
    // The first node makes a point edge, the second stretches it, nothing is appended.
    EXPECT_NE(set.addNodeToPoly(p, a), nullptr);
    EXPECT_EQ(set.edgeContainer().getSize(), 1u);
    EXPECT_EQ(set.addNodeToPoly(p, b), nullptr);
    ASSERT_EQ(p->getNumberOfEdges(), 1u);
    EXPECT_EQ(p->edge(0)->node(0), a);
    EXPECT_EQ(p->edge(0)->node(1), b);
    // c is nearer to a than to b: the chain turns round and runs b, a, c.
    set.addNodeToPoly(p, c);
    EXPECT_EQ(p->node(0), b);
    EXPECT_TRUE(p->isReversed(0));
    EXPECT_EQ(p->endNode(1), c);
    UDEdge* closing = set.closePoly(p);
    EXPECT_TRUE(p->isValid());
    EXPECT_EQ(p->getNumberOfEdges(), 3u);
    EXPECT_EQ(closing, set.findEdge(b, c));
    EXPECT_EQ(closing->node(0), c);
    EXPECT_EQ(set.edgeContainer().getSize(), 3u);

    // A second triangle from c over b reuses the closing edge (its point edge goes) and
    // continues from b, the end nearer to d when both are as near.
    UDPoly* q = polygonThrough(set, {c, b, d});
    EXPECT_TRUE(q->isValid());
    EXPECT_EQ(set.edgeContainer().getSize(), 5u);
    EXPECT_EQ(q->edge(0), closing);
    EXPECT_EQ(polysOf(closing), (std::vector<const UDPoly*>{q, p}));
    EXPECT_EQ(q->node(1), b);
    EXPECT_EQ(q->node(2), d);
    EXPECT_EQ(edgesOf(b).size(), 3u);

    EXPECT_EQ(messageOf([&] { set.closePoly(q); }), "Polygon is already closed.");
    UDPoly* small = set.createPoly();
    set.addNodeToPoly(small, a);
    EXPECT_EQ(messageOf([&] { set.closePoly(small); }), "Polygon is too small to close.");
    EXPECT_EQ(messageOf([&] { set.createNode({5, 5, 5}, 2); }), "Object with ID 2 already exists.");
    EXPECT_EQ(set.nodeContainer().getSize(), 4u);
    EXPECT_EQ(messageOf([&] { p->addEdge(nullptr, true); }), "Invalid edge pointer.");
    EXPECT_FALSE(p->addEdge(nullptr, false));
}

// The edge between a hub of many edges and a node of few is found from either side, also when
// it is the hub's oldest, and its absence is known once the shorter list has been walked.
TEST(GeomSet, AnEdgeOfAHubIsFoundFromEitherSide) {
    GeomSet set;
    UDNode* hub = set.createNode({0, 0, 0});
    std::vector<UDNode*> rim;
    std::vector<UDEdge*> spokes;
    for (int i = 0; i < 50; ++i) {
        rim.push_back(set.createNode({std::cos(i * 0.1), std::sin(i * 0.1), 0}));
        spokes.push_back(set.createEdge(hub, rim.back()));
    }
    UDEdge* chord = set.createEdge(rim[0], rim[1]);
    UDNode* lone = set.createNode({5, 5, 5});
    for (int i : {0, 1, 25, 49}) {
        EXPECT_EQ(set.findEdge(hub, rim[i]), spokes[i]) << i;
        EXPECT_EQ(set.findEdge(rim[i], hub), spokes[i]) << i;
    }
    EXPECT_EQ(set.findEdge(rim[1], rim[0]), chord);
    EXPECT_EQ(set.findEdge(rim[0], rim[2]), nullptr);
    EXPECT_EQ(set.findEdge(hub, lone), nullptr);
    EXPECT_EQ(set.findEdge(lone, hub), nullptr);
    EXPECT_EQ(set.findEdge(hub, hub), nullptr);
}

TEST(GeomSet, EdgesBetweenNodesAreFoundNewestFirstAndPointEdgesOnlyForOneNode) {
    GeomSet set;
    UDNode* a = set.createNode({0, 0, 0});
    UDNode* b = set.createNode({1, 0, 0});
    UDEdge* point = set.createEdge(a, a);
    UDEdge* older = set.createEdge(b, a);
    UDEdge* newer = set.createEdge(a, b);
    EXPECT_EQ(set.findEdge(a, b), newer);
    EXPECT_EQ(set.findEdge(b, a), newer);
    EXPECT_EQ(set.findEdge(a, a), point);
    EXPECT_EQ(set.findEdge(b, b), nullptr);
    EXPECT_EQ(set.findEdge(nullptr, a), nullptr);
    // The point edge sits twice in a's list, end 1 ahead of end 0.
    const auto list = edgesOf(a);
    using Entry = std::pair<const UDEdge*, unsigned>;
    EXPECT_EQ(list, (std::vector<Entry>{{newer, 0}, {older, 1}, {point, 1}, {point, 0}}));
    set.edgeContainer().erase(older);
    EXPECT_EQ(edgesOf(a).size(), 3u);
    EXPECT_EQ(edgesOf(b).size(), 1u);
    // Re-linking an end moves the edge between the nodes' lists.
    newer->setNode(a, 1);
    EXPECT_EQ(edgesOf(b).size(), 0u);
    EXPECT_EQ(set.findEdge(a, a), newer);
}

TEST(GeomSet, OfSeveralEdgesBetweenTwoNodesTheOneAttachedToTheFirstLastIsFound) {
    // An edge re-linked onto b heads b's list although a holds it behind a newer edge to b.
    GeomSet set;
    UDNode* a = set.createNode({0, 0, 0});
    UDNode* b = set.createNode({1, 0, 0});
    UDNode* c = set.createNode({0, 1, 0});
    UDNode* d = set.createNode({0, 0, 1});
    UDEdge* relinked = set.createEdge(a, c);
    UDEdge* direct = set.createEdge(a, b);
    set.createEdge(a, d);
    relinked->setNode(b, 1);
    EXPECT_EQ(set.findEdge(a, b), direct);
    EXPECT_EQ(set.findEdge(b, a), relinked);
    // With one edge between them the answer is that edge from either side.
    set.edgeContainer().erase(direct);
    EXPECT_EQ(set.findEdge(a, b), relinked);
    EXPECT_EQ(set.findEdge(b, a), relinked);
}

TEST(GeomSet, DestroyingAnElementDetachesWhatIsBuiltOnIt) {
    GeomSet set;
    std::vector<UDNode*> n;
    for (int i = 0; i < 5; ++i) n.push_back(set.createNode({std::cos(i * 1.2566), std::sin(i * 1.2566), 0}));
    UDPoly* p = polygonThrough(set, n);
    UDPoly* q = polygonThrough(set, {n[0], n[1], n[2]});
    ASSERT_EQ(p->getNumberOfEdges(), 5u);
    UDEdge* e2 = p->edge(2);
    // An erased edge takes the polygon's entries from the end down to it.
    set.edgeContainer().erase(e2);
    EXPECT_EQ(p->getNumberOfEdges(), 2u);
    EXPECT_FALSE(p->isValid());
    EXPECT_TRUE(q->isValid());
    // An erased polygon leaves its edges' polygon lists.
    UDEdge* e0 = q->edge(0);
    EXPECT_EQ(polysOf(e0).size(), 2u);
    set.polyContainer().erase(q);
    EXPECT_EQ(polysOf(e0), (std::vector<const UDPoly*>{p}));
    // An erased node leaves the edges on it with that end missing.
    set.nodeContainer().erase(n[1]);
    EXPECT_FALSE(e0->isValid());
    EXPECT_EQ(e0->getLength(), 0.0);
    EXPECT_EQ(e0->node(0) == nullptr || e0->node(1) == nullptr, true);
    set.clear();
    EXPECT_EQ(set.nodeContainer().getSize() + set.edgeContainer().getSize() + set.polyContainer().getSize(), 0u);
}

TEST(GeomSet, PolygonMeasuresOfRegularPolygonsAndAWarpedQuadrilateral) {
    for (unsigned sides = 3; sides <= 9; ++sides) {
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE(testing::Message() << sides << " sides, clockwise " << clockwise);
            GeomSet set;
            const double r = 2.5;
            const DVect centre(1, -2, 3);
            std::vector<UDNode*> nodes;
            for (unsigned i = 0; i < sides; ++i) {
                const double angle = (clockwise ? -1.0 : 1.0) * 2 * std::numbers::pi * i / sides;
                nodes.push_back(set.createNode(centre + DVect(r * std::cos(angle), r * std::sin(angle), 0)));
            }
            const UDPoly* p = polygonThrough(set, nodes);
            ASSERT_TRUE(p->isValid());
            EXPECT_NEAR(p->getArea(), 0.5 * sides * r * r * std::sin(2 * std::numbers::pi / sides), 1e-12);
            const DVect normal = p->getNormal();
            EXPECT_NEAR(normal.z(), clockwise ? -1.0 : 1.0, 1e-12);
            EXPECT_NEAR(normal.x() * normal.x() + normal.y() * normal.y(), 0.0, 1e-20);
            EXPECT_TRUE(p->isPlanar(1e-6));
            EXPECT_TRUE(p->isConvex(1e-6));
            EXPECT_NEAR((p->getCentroid() - centre).mag(), 0.0, 1e-12);
            EXPECT_NEAR((p->getClosestPoint(centre + DVect(0, 0, 4)) - centre).mag(), 0.0, 1e-12);
        }
    }
    // A unit square with corner (1, 1) lifted to z = 1.  About the vertex mean (0.5, 0.5, 0.25)
    // the fan's triangles have the doubled areas sqrt(5)/4, 3/4, 3/4 and sqrt(5)/4; the corner
    // cross products add up to (-2, -2, 4); every vertex lies 0.5/sqrt(6) off the mean plane.
    GeomSet set;
    const UDPoly* warped = polygonThrough(set, {set.createNode({0, 0, 0}), set.createNode({1, 0, 0}),
                                                set.createNode({1, 1, 1}), set.createNode({0, 1, 0})});
    ASSERT_TRUE(warped->isValid());
    EXPECT_NEAR(warped->getArea(), 0.75 + std::sqrt(5.0) / 4, 1e-12);
    EXPECT_NEAR((warped->getNormal() - DVect(-1, -1, 2) / std::sqrt(6.0)).mag(), 0.0, 1e-12);
    EXPECT_FALSE(warped->isPlanar(0.1));
    EXPECT_TRUE(warped->isPlanar(0.5));
}

// A polygon whose edges do not close (three sides of the unit square, then a step up from
// its last corner) is measured along its own edges, not along the loop through its vertices:
// the corner turns of its four edges, the fan of those edges about the vertex mean, and the
// nearest of those edges.
TEST(GeomSet, AnOpenChainIsMeasuredAlongItsOwnEdges) {
    GeomSet set;
    UDNode* a = set.createNode({0, 0, 0});
    UDNode* b = set.createNode({1, 0, 0});
    UDNode* c = set.createNode({1, 1, 0});
    UDNode* d = set.createNode({0, 1, 0});
    UDNode* e = set.createNode({0, 1, 1});
    UDPoly* chain = set.createPoly();
    for (UDEdge* edge : {set.createEdge(a, b), set.createEdge(b, c), set.createEdge(c, d), set.createEdge(d, e)})
        ASSERT_TRUE(chain->addEdge(edge, false));
    ASSERT_FALSE(chain->isValid());
    EXPECT_NEAR((chain->getNormal() - DVect(0, 1, 1) / std::sqrt(2.0)).mag(), 0.0, 1e-15);
    // Three triangles of area 1/4 on the square's sides and one of sqrt(2)/4 on the step.
    EXPECT_NEAR(chain->getArea(), 0.75 + std::sqrt(2.0) / 4, 1e-15);
    // Left of the square the nearest points of the edges are a and d at equal distance (the
    // earlier wins); the side from d back to a is no edge of the chain.
    EXPECT_EQ(chain->getClosestPoint({-1, 0.5, 0}), DVect(0, 0, 0));
    EXPECT_FALSE(chain->isPlanar(1e-7));
    EXPECT_FALSE(chain->isConvex(1e-7));
}

// A closed shell: every edge in exactly two polygons, V - E + F = 2, every polygon valid and
// planar.
void expectClosedShell(const GeomSet& set) {
    for (const UDEdge& e : set.edgeContainer()) EXPECT_EQ(e.getNumberOfPolys(), 2u) << "edge " << e.getID();
    for (const UDPoly& p : set.polyContainer()) {
        EXPECT_TRUE(p.isValid()) << "polygon " << p.getID();
        EXPECT_TRUE(p.isPlanar(1e-9)) << "polygon " << p.getID();
    }
    const auto v = qint64(set.nodeContainer().getSize());
    const auto e = qint64(set.edgeContainer().getSize());
    const auto f = qint64(set.polyContainer().getSize());
    EXPECT_EQ(v - e + f, 2);
}

TEST(GeomSet, ExtrudingAPolygonGivesAClosedPrism) {
    struct Case {
        unsigned sides;
        bool clockwise;
        DVect direction;
    };
    const Case cases[] = {{4, false, {0, 0, 2}}, {4, false, {0, 0, -2}}, {4, true, {0.3, -0.2, 1}}, {3, true, {0, 0, 1}},
                          {7, false, {1, 1, -0.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sides << " sides, direction " << c.direction.z());
        GeomSet set;
        std::vector<UDNode*> corners;
        for (unsigned i = 0; i < c.sides; ++i) {
            const double angle = (c.clockwise ? -1.0 : 1.0) * (2 * std::numbers::pi * i / c.sides + 0.25 * std::numbers::pi);
            corners.push_back(set.createNode({std::cos(angle), std::sin(angle), 0}));
        }
        UDPoly* base = polygonThrough(set, corners);
        QList<UDEdge*> newEdges;
        QList<UDNode*> newNodes;
        const QList<UDPoly*> shell = set.extrude(base, c.direction, &newEdges, &newNodes);
        ASSERT_EQ(shell.size(), qsizetype(c.sides + 1));
        EXPECT_EQ(set.nodeContainer().getSize(), 2u * c.sides);
        EXPECT_EQ(set.edgeContainer().getSize(), 3u * c.sides);
        ASSERT_EQ(newNodes.size(), qsizetype(c.sides));
        ASSERT_EQ(newEdges.size(), qsizetype(2 * c.sides));
        for (unsigned i = 0; i < c.sides; ++i) {
            EXPECT_EQ(newNodes[i]->getPosition(), base->node(i)->getPosition() + c.direction);
            EXPECT_EQ(shell[0]->node(i), newNodes[i]); // the cap keeps the vertex order
            // Created in the order top edge, side edge per vertex.
            EXPECT_EQ(newEdges[2 * i], set.findEdge(newNodes[i], newNodes[(i + 1) % c.sides]));
            EXPECT_EQ(newEdges[2 * i + 1], set.findEdge(base->node(i), newNodes[i]));
            EXPECT_EQ(shell[i + 1]->edge(0), base->edge(i));
        }
        expectClosedShell(set);
        // Every element of the shell is found again by the nearest-element search.
        for (const UDPoly* p : shell) EXPECT_EQ(set.findClosestPoly(p->getCentroid(), 1e-9), p);
    }
}

TEST(GeomSet, ExtrusionReusesTheNodesAndEdgesOfANeighbour) {
    GeomSet set;
    UDNode* n[6];
    for (int i = 0; i < 6; ++i) n[i] = set.createNode({double(i % 3), double(i / 3), 0});
    UDPoly* left = polygonThrough(set, {n[0], n[1], n[4], n[3]});
    UDPoly* right = polygonThrough(set, {n[1], n[2], n[5], n[4]});
    set.extrude(left, {0, 0, 1});
    QList<UDEdge*> newEdges;
    QList<UDNode*> newNodes;
    set.extrude(right, {0, 0, 1}, &newEdges, &newNodes);
    EXPECT_EQ(newNodes.size(), 2);
    EXPECT_EQ(newEdges.size(), 5); // two top edges, two side edges and the far top edge
    EXPECT_EQ(set.nodeContainer().getSize(), 12u);
    EXPECT_EQ(set.polyContainer().getSize(), 12u);
    // The side over the shared edge is made twice, once by each extrusion.
    EXPECT_EQ(set.findEdge(n[1], n[4])->getNumberOfPolys(), 4u);
}

TEST(GeomSet, ExtrusionRefusesBadPolygonsAndDirectionsBeforeMakingAnything) {
    GeomSet set;
    UDNode* a = set.createNode({0, 0, 0});
    UDNode* b = set.createNode({1, 0, 0});
    UDNode* c = set.createNode({1, 1, 0});
    UDNode* d = set.createNode({0, 1, 0});
    UDPoly* square = polygonThrough(set, {a, b, c, d});
    UDPoly* open = set.createPoly();
    set.addNodeToPoly(open, a);
    set.addNodeToPoly(open, b);
    set.addNodeToPoly(open, c);
    UDPoly* line = polygonThrough(set, {a, b, set.createNode({2, 0, 0})});
    const double tiny = std::ldexp(1.0, -12);
    struct Case {
        UDPoly* poly;
        DVect direction;
        const char* message;
    };
    const Case cases[] = {
        {open, {0, 0, 1}, "Cannot extrude invalid polygon."},
        {square, {0, 0, 0}, "Extrude direction zero or too small relative to polygon area."},
        {square, {0, 0, tiny}, "Extrude direction zero or too small relative to polygon area."},
        {square, {1, 0, 0}, "Cannot extrude polygon in direction parallel to its surface."},
        {line, {0, 0, 1}, "Cannot extrude polygon in direction parallel to its surface."},
    };
    for (const Case& k : cases) {
        const quint64 nodes = set.nodeContainer().getSize();
        const quint64 edges = set.edgeContainer().getSize();
        const quint64 polys = set.polyContainer().getSize();
        EXPECT_EQ(messageOf([&] { set.extrude(k.poly, k.direction); }), k.message);
        EXPECT_EQ(set.nodeContainer().getSize(), nodes);
        EXPECT_EQ(set.edgeContainer().getSize(), edges);
        EXPECT_EQ(set.polyContainer().getSize(), polys);
    }
    // A squared length of exactly area * 2^-23 is enough.
    EXPECT_EQ(set.extrude(square, {0, tiny, tiny}).size(), 5);
}

// The ids tagged since the last notify, from the notifications of a notify.
std::set<quint32> taggedIds(NoticeManager& manager, QSignalSpy& spy) {
    spy.clear();
    manager.notify();
    std::set<quint32> ids;
    for (const QList<QVariant>& args : spy) {
        const quint64 mask = args.at(1).toULongLong();
        for (unsigned bit = 0; bit < 64; ++bit)
            if (mask & (quint64(1) << bit)) ids.insert(args.at(0).toUInt() * 64 + bit);
    }
    return ids;
}

// Of the ids tagged since the last notify, the names of the set's own notices (the cell
// spaces tag theirs as well).
std::set<std::string> taggedNotices(NoticeManager& manager, QSignalSpy& spy) {
    const std::set<quint32> ids = taggedIds(manager, spy);
    std::set<std::string> names;
    for (const char* name : {"geomset geom 5", "geomset extra 5", "geomset group 5"})
        if (manager.check(name) && ids.count(manager.find(name))) names.insert(name);
    return names;
}

// Groups and extra values need the group list and the interpreter plug-in.
class GeomSetNotices : public moduletest::ConsoleTest {
protected:
    GeomSetNotices() { kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath()); }
    ~GeomSetNotices() override { kavoro3d::GroupObject::clearAll(); }

    kavoro3d::GroupList groups;
};

TEST_F(GeomSetNotices, ChangesAreAnnouncedThroughTheSetsNotices) {
    kavoro3d::SkevProxy proxy;
    NoticeManager manager;
    QSignalSpy spy(&manager, &NoticeManager::notification);
    {
        GeomSet set(5);
        UDNode* a = set.createNode({0, 0, 0});
        EXPECT_EQ(taggedNotices(manager, spy), std::set<std::string>{"geomset geom 5"});
        UDNode* b = set.createNode({1, 0, 0});
        UDEdge* e = set.createEdge(a, b);
        taggedIds(manager, spy);
        struct Case {
            const char* what;
            std::function<void()> change;
            const char* notice;
        };
        const Case cases[] = {
            {"a node moves", [&] { a->setPosition({0, 0, 1}); }, "geomset geom 5"},
            {"an edge is re-linked", [&] { e->setNode(a, 1); }, "geomset geom 5"},
            {"a polygon grows", [&] { set.createPoly()->addEdge(e, true); }, "geomset geom 5"},
            {"an element goes", [&] { set.nodeContainer().erase(b); }, "geomset geom 5"},
            {"an extra value is written", [&] { e->setExtra(0); }, "geomset extra 5"},
            {"a group is given", [&] { a->addGroup(QStringLiteral("roof"), 0); }, "geomset group 5"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.change();
            EXPECT_EQ(taggedNotices(manager, spy), std::set<std::string>{c.notice});
        }
        // An element without an owner announces nothing.
        UDNode loose({1, 2, 3});
        loose.setPosition({3, 2, 1});
        EXPECT_TRUE(taggedNotices(manager, spy).empty());
    }
    // The set gives its notices back when it goes.
    EXPECT_FALSE(manager.check("geomset geom 5"));
    EXPECT_FALSE(manager.check("geomset extra 5"));
}

// Clearing a set gives its three notices back, geometry, group and extra in that order, and
// reserves them afresh on the next request; the manager reuses the id given back last first.
TEST_F(GeomSetNotices, ClearingGivesTheNoticesBackForReuse) {
    NoticeManager manager;
    GeomSet set(7);
    EXPECT_FALSE(manager.check("geomset geom 7"));
    const quint32 geometry = set.getGeometryNotice();
    EXPECT_EQ(set.getGeometryNotice(), geometry);
    EXPECT_EQ(manager.find("geomset geom 7"), geometry);
    const quint32 extra = set.getExtraNotice();
    const quint32 group = set.getGroupNotice();
    set.clear();
    for (const char* name : {"geomset geom 7", "geomset extra 7", "geomset group 7"}) EXPECT_FALSE(manager.check(name));
    EXPECT_EQ(set.getGroupNotice(), extra);
    EXPECT_EQ(set.getExtraNotice(), group);
    EXPECT_EQ(set.getGeometryNotice(), geometry);
    EXPECT_EQ(manager.find("geomset group 7"), extra);
}

TEST_F(GeomSetNotices, NodesAndEdgesBelongToTheGroupsOfWhatUsesThem) {
    GeomSet set;
    UDNode* a = set.createNode({0, 0, 0});
    UDNode* b = set.createNode({1, 0, 0});
    UDNode* c = set.createNode({0, 1, 0});
    UDNode* lone = set.createNode({5, 5, 5});
    UDPoly* p = polygonThrough(set, {a, b, c});
    UDEdge* spoke = set.createEdge(c, lone);
    const kavoro::IGroup* roof = groups.findOrCreateWithName("roof", Qt::CaseSensitive);
    const kavoro::IGroup* beam = groups.findOrCreateWithName("beam", Qt::CaseSensitive);
    p->addGroup(roof, 0);
    spoke->addGroup(beam, 1);
    struct Case {
        const kavoro::IThing* element;
        bool inRoof;
        bool inBeam;
    };
    const Case cases[] = {{a, true, false},     {c, true, true},       {lone, false, true},
                          {p->edge(0), true, false}, {spoke, false, true}, {p, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.element->getTypeName().toStdString() + " " + std::to_string(k.element->getID()));
        EXPECT_EQ(k.element->isInGroup(roof, 0), k.inRoof);
        EXPECT_EQ(k.element->isInGroup(beam, 1), k.inBeam);
        EXPECT_FALSE(k.element->isInGroup(roof, 1));
    }
}

// --- archive ----------------------------------------------------------------------------

using Sets = kavoro::Container<GeomSet>;

// Restoring runs with name lookups off and elements left alone by destructors, as the kernel
// does while it restores a model state.
struct Unmapped {
    Unmapped() { kavoro::Thing::mapped_ = false; }
    ~Unmapped() { kavoro::Thing::mapped_ = true; }
};

// Every fact of a set through ids: elements, positions, ends, entries and both kinds of
// incidence list, each in list order, and the owner of each element.
std::string describe(const GeomSet& set) {
    std::ostringstream out;
    out << set.getID() << ' ' << set.getName().toStdString() << '\n';
    auto id = [](const auto* e) { return e ? qint64(e->getID()) : -1; };
    for (const UDNode& n : set.nodeContainer()) {
        out << "n" << n.getID() << ' ' << n.getPosition().x() << ',' << n.getPosition().y() << ','
            << n.getPosition().z() << (n.owner() == &set ? " owned" : " stray") << " edges";
        for (auto [e, end] : edgesOf(&n)) out << ' ' << id(e) << '/' << end;
        out << '\n';
    }
    for (const UDEdge& e : set.edgeContainer()) {
        out << "e" << e.getID() << ' ' << id(e.node(0)) << ' ' << id(e.node(1))
            << (e.owner() == &set ? " owned" : " stray") << " polys";
        for (auto at = e.firstPoly(); at.first; at = at.first->nextPoly(at.second))
            out << ' ' << id(at.first) << '@' << at.second;
        out << '\n';
    }
    for (const UDPoly& p : set.polyContainer()) {
        out << "p" << p.getID() << (p.owner() == &set ? " owned" : " stray");
        for (unsigned i = 0; i < p.getNumberOfEdges(); ++i) out << ' ' << id(p.edge(i)) << (p.isReversed(i) ? "r" : "");
        out << '\n';
    }
    return out.str();
}

QByteArray saved(Sets& sets) {
    StateArchive archive;
    sets.archive(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

void restore(Sets& sets, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    sets.archive(archive);
    archive.remap();
    sets.archive(archive);
    archive.endRemap();
}

void buildSets(Sets& sets) {
    GeomSet* walls = sets.add(new GeomSet(4));
    walls->setName("walls");
    std::vector<UDNode*> square;
    for (int i = 0; i < 4; ++i) square.push_back(walls->createNode({double(i == 1 || i == 2), double(i >= 2), 0}));
    walls->extrude(polygonThrough(*walls, square), {0, 0, 3});
    GeomSet* floor = sets.add(new GeomSet);
    floor->setName("floor");
    UDNode* n[5];
    for (int i = 0; i < 5; ++i) n[i] = floor->createNode({0.5 * i, i % 2 * 1.5, -1}, 10 + 3 * i);
    polygonThrough(*floor, {n[0], n[1], n[2]});
    polygonThrough(*floor, {n[2], n[1], n[3], n[4]});
    floor->createEdge(n[4], n[4], 90); // a point edge
    floor->createEdge(n[0], nullptr);  // an edge with an end missing
}

TEST(GeomSetArchive, SetsComeBackWithTheirIdsNamesAndLinksAndSaveToTheSameBytes) {
    Sets original;
    buildSets(original);
    const QByteArray bytes = saved(original);
    Sets restored;
    restored.add(new GeomSet(77))->createNode({1, 1, 1}); // replaced by the restore
    {
        Unmapped unmapped;
        restore(restored, bytes);
    }
    ASSERT_EQ(restored.getSize(), 2u);
    auto a = original.begin();
    for (const GeomSet& set : restored) {
        EXPECT_EQ(describe(set), describe(*a));
        ++a;
    }
    EXPECT_EQ(saved(restored), bytes);
    // The restored sets answer searches as the originals do, and go on building.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> u(-1.0, 4.0);
    a = original.begin();
    for (GeomSet& set : restored) {
        for (int q = 0; q < 50; ++q) {
            const DVect p(u(random), u(random), u(random));
            EXPECT_EQ(set.findClosestNode(p, 1e300)->getID(), a->findClosestNode(p, 1e300)->getID());
            EXPECT_EQ(set.findClosestEdge(p, 1e300)->getID(), a->findClosestEdge(p, 1e300)->getID());
            EXPECT_EQ(set.findClosestPoly(p, 1e300)->getID(), a->findClosestPoly(p, 1e300)->getID());
        }
        ++a;
    }
    GeomSet& walls = *restored.begin();
    UDPoly* cap = walls.findPolyWithID(2);
    ASSERT_NE(cap, nullptr);
    const quint64 nodes = walls.nodeContainer().getSize();
    const quint64 edges = walls.edgeContainer().getSize();
    walls.extrude(cap, {0, 0, 1});
    // Only the new top and the new sides are made: the old cap's edges and nodes are found.
    EXPECT_EQ(walls.nodeContainer().getSize(), nodes + 4);
    EXPECT_EQ(walls.edgeContainer().getSize(), edges + 8);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(cap->edge(i)->getNumberOfPolys(), 3u);
}

// The archive around payload, with its header and checksum made right.
QByteArray sealed(const QByteArray& payload) {
    QByteArray header(8 + 4 + 1 + 8, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    std::memcpy(h, "KVSTATE", 8);
    qToLittleEndian<quint32>(StateArchive::layout_, h + 8);
    h[12] = 1;
    qToLittleEndian<quint64>(quint64(payload.size()), h + 13);
    return header + QCryptographicHash::hash(payload, QCryptographicHash::Sha1) + payload;
}

TEST(GeomSetArchive, DamagedReferencesAreRefusedAndLeaveNothingToFollow) {
    Sets original;
    GeomSet* set = original.add(new GeomSet);
    const double marker = 1234.0625; // a node's z, which its first edge's index and end follow
    UDNode* a = set->createNode({0, 0, marker});
    UDNode* b = set->createNode({1, 0, 0});
    set->createEdge(a, b);
    set->createEdge(b, a);
    const QByteArray bytes = saved(original);
    const QByteArray payload = bytes.mid(8 + 4 + 1 + 8 + 20);
    QByteArray pattern(8, '\0');
    qToBigEndian(marker, pattern.data());
    const bool big = payload.indexOf(pattern) >= 0;
    if (!big) qToLittleEndian(marker, pattern.data());
    const qsizetype at = payload.indexOf(pattern);
    ASSERT_GE(at, 0);
    struct Case {
        int offset;    // after the marker
        int width;     // 8: a reference, 4: an end
        qint64 value;
        const char* message;
    };
    const Case cases[] = {
        {8, 8, 777, "Failed pointer index lookup!"},                         // an index nothing has
        {8, 8, 0, "State archive damaged: the links of geometric set 1."},   // a node that lost its list
        {16, 4, 0, "State archive damaged: the links of geometric set 1."},  // the wrong end (a is end 1 of b-a)
        {16, 4, 7, "State archive damaged: the links of geometric set 1."},  // no end at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QByteArray damaged = payload;
        char* field = damaged.data() + at + c.offset;
        if (c.width == 8) big ? qToBigEndian<qint64>(c.value, field) : qToLittleEndian<qint64>(c.value, field);
        else big ? qToBigEndian<quint32>(quint32(c.value), field) : qToLittleEndian<quint32>(quint32(c.value), field);
        Sets restored;
        EXPECT_EQ(messageOf([&] { restore(restored, sealed(damaged)); }), c.message);
        // The refused set is emptied without following any of its references.
        ASSERT_EQ(restored.getSize(), 1u);
        EXPECT_EQ(restored.begin()->nodeContainer().getSize(), 0u);
    }
    Sets intact;
    restore(intact, sealed(payload));
    EXPECT_EQ(describe(*intact.begin()), describe(*set));
}

// A node restored with a position too far out for the set is refused like a damaged record.
TEST(GeomSetArchive, ANodeTooFarOutIsRefused) {
    Sets original;
    GeomSet* set = original.add(new GeomSet);
    const double marker = 1234.0625;
    set->createNode({0, 0, marker});
    const QByteArray payload = saved(original).mid(8 + 4 + 1 + 8 + 20);
    for (const double far : {1e300, -HUGE_VAL, std::nan("")}) {
        SCOPED_TRACE(far);
        QByteArray damaged = payload;
        bool replaced = false;
        for (const bool big : {true, false}) {
            QByteArray pattern(8, '\0'), value(8, '\0');
            big ? qToBigEndian(marker, pattern.data()) : qToLittleEndian(marker, pattern.data());
            big ? qToBigEndian(far, value.data()) : qToLittleEndian(far, value.data());
            const qsizetype at = damaged.indexOf(pattern);
            if (at < 0) continue;
            damaged.replace(at, 8, value);
            replaced = true;
        }
        ASSERT_TRUE(replaced);
        Sets restored;
        EXPECT_TRUE(messageOf([&] { restore(restored, sealed(damaged)); }).endsWith(") is too far out for a geometric set."));
        for (const GeomSet& s : restored) EXPECT_EQ(s.nodeContainer().getSize(), 0u);
    }
}

// Positions beyond 1e100 (or not finite) are refused by every operation that would place a node
// there, before the set changes; the set's searches go on answering afterwards.
TEST(GeomSet, PositionsTooFarOutAreRefusedAndLeaveTheSetAsItWas) {
    GeomSet set;
    UDNode* a = set.createNode({0, 0, 0});
    UDNode* b = set.createNode({1, 0, 0});
    UDNode* c = set.createNode({0, 1, 0});
    UDPoly* triangle = polygonThrough(set, {a, b, c});
    const double far[] = {1e308, -1.0000000000000002e100, HUGE_VAL, -HUGE_VAL, std::nan("")};
    struct Operation {
        const char* name;
        std::function<void(const DVect&)> run;
    };
    const Operation operations[] = {
        {"createNode", [&](const DVect& p) { set.createNode(p); }},
        {"setPosition", [&](const DVect& p) { b->setPosition(p); }},
        {"extrude", [&](const DVect& p) { set.extrude(triangle, p); }},
    };
    for (const Operation& op : operations)
        for (const double v : far)
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE(testing::Message() << op.name << " " << v << " along " << axis);
                DVect p(0.25, 0.25, 0.5);
                p[axis] = v;
                const QString message = messageOf([&] { op.run(p); });
                EXPECT_TRUE(message.startsWith("Position (") && message.endsWith(") is too far out for a geometric set."))
                    << message.toStdString();
                EXPECT_EQ(set.nodeContainer().getSize(), 3u);
                EXPECT_EQ(set.edgeContainer().getSize(), 3u);
                EXPECT_EQ(set.polyContainer().getSize(), 1u);
                EXPECT_EQ(b->getPosition(), DVect(1, 0, 0));
                EXPECT_EQ(set.findClosestNode({0.9, 0.1, 0}, 1e300), b);
                EXPECT_EQ(set.findClosestPoly({0.2, 0.2, 5}, 1e300), triangle);
            }
    // The bound itself is a position the set holds and searches.
    UDNode* edge = set.createNode({1e100, -1e100, 1e100});
    EXPECT_EQ(set.findClosestNode({1e100, -1e100, 0}, 1e300), edge);
    EXPECT_EQ(set.findClosestNode({0, 0, 0.1}, 1e300), a);
    EXPECT_EQ(set.findClosestPoly({-1e100, 1e100, -1e100}, 1e300), triangle);
}

// Smallest squared distance of any element of the container to p.
template <typename C>
double bruteDistance(const C& container, const DVect& p) {
    double best = DBL_MAX;
    for (const auto& e : container) best = std::min(best, (e.getClosest(p) - p).mag2());
    return best;
}

template <typename C, typename F>
void expectNearest(const C& container, F find, const DVect& p, double maxDistance, const char* kind) {
    const auto* found = find(p, maxDistance);
    const double truth = bruteDistance(container, p);
    if (truth < maxDistance * maxDistance) {
        ASSERT_NE(found, nullptr) << kind;
        EXPECT_EQ((found->getClosest(p) - p).mag2(), truth) << kind;
    } else {
        EXPECT_EQ(found, nullptr) << kind;
    }
}

TEST(GeomSet, NearestNodeEdgeAndPolygonAgreeWithBruteForceAlsoAfterNodesMove) {
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto around = [&](const DVect& base, double size) { return base + DVect(u(random), u(random), u(random)) * size; };
    GeomSet set;
    // 10^4 small triangles, each on three nodes of its own: 3*10^4 nodes and edges.
    for (int i = 0; i < 10000; ++i) {
        const DVect base(u(random) * 10, u(random) * 10, u(random) * 10);
        polygonThrough(set, {set.createNode(around(base, 0.3)), set.createNode(around(base, 0.3)),
                             set.createNode(around(base, 0.3))});
    }
    ASSERT_EQ(set.polyContainer().getSize(), 10000u);
    ASSERT_EQ(set.edgeContainer().getSize(), 30000u);
    std::vector<UDPoly*> polys;
    for (UDPoly& p : set.polyContainer()) polys.push_back(&p);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (int q = 0; q < 150; ++q) {
            const DVect p(u(random) * 14 - 2, u(random) * 14 - 2, u(random) * 14 - 2);
            const double maxDistance = q % 3 == 0 ? 0.2 : (q % 3 == 1 ? 2.0 : 1e300);
            expectNearest(set.nodeContainer(), [&](auto&... a) { return set.findClosestNode(a...); }, p, maxDistance,
                          "node");
            expectNearest(set.edgeContainer(), [&](auto&... a) { return set.findClosestEdge(a...); }, p, maxDistance,
                          "edge");
            expectNearest(set.polyContainer(), [&](auto&... a) { return set.findClosestPoly(a...); }, p, maxDistance,
                          "polygon");
        }
        // Carry some triangles elsewhere (in round 1 some far outside the grid), node by node;
        // the set refiles each node with its edges and their polygon.
        for (int m = 0; m < 300; ++m) {
            UDPoly* p = polys[std::size_t(u(random) * polys.size())];
            const DVect base = around(DVect(0, 0, 0), round == 1 ? 25.0 : 10.0);
            for (unsigned k = 0; k < 3; ++k) p->node(k)->setPosition(around(base, 0.3));
        }
    }
}

TEST(GeomSet, CellEntriesAreKeptByValueWithTheirPolygon) {
    GeomSet set;
    const UDPoly* p = set.createPoly();
    kavoro::ValueContainer<kavoro3d::GeomCellEntry> entries;
    kavoro3d::GeomCellEntry entry(p, nullptr);
    const auto* stored = static_cast<const kavoro3d::GeomCellEntry*>(entries.add(&entry));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->poly(), p);
    EXPECT_EQ(stored->getID(), 1u);
    EXPECT_EQ(stored->getTypeName(), "GeomCellEntry");
    EXPECT_EQ(kavoro3d::GeomCellEntry().poly(), nullptr);
}

} // namespace geometry_geomset_test
