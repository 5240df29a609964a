// The list of geometric sets: registration, the current set, ids and names, the aggregate
// notices of sets and elements, the interfaces, the groups of points and edges, and the
// "Geometry" record saved, restored and remapped with all its sets.
#include "geometry/geometry.h"

#include "core/settings.h"
#include "range/grouplist.h"
#include "range/groupobject.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace geometry_list_test {

using kavoro::DVect;
using kavoro3d::GeomSet;
using kavoro3d::Geometry;
using kavoro3d::IGeometry;
using kavoro3d::IGeomEdge;
using kavoro3d::IGeomPoint;
using kavoro3d::IGeomPoly;
using kavoro3d::IGeomSet;
using kavoro3d::UDEdge;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

// Runs f and hands back the message of a kavoro::Exception, or a null string when nothing is
// thrown. A comparison with an expected text therefore fails both on a wrong message and on a
// missing throw; exceptions of other types pass through to the test.
template <typename F>
QString errorOf(F&& f) {
    try {
        f();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return QString();
}

// Gives "id:name" for each set in list order, so one comparison checks ids, names and sequence
// together.
std::vector<std::string> namesOf(const Geometry& g) {
    std::vector<std::string> out;
    for (const GeomSet& s : g) out.push_back(std::to_string(s.getID()) + ":" + s.getName().toStdString());
    return out;
}

// The nodes are joined in the order given, and closePoly supplies the edge from the last back to
// the first, so three nodes make three edges.
UDPoly* polygonThrough(GeomSet& set, const std::vector<UDNode*>& nodes) {
    UDPoly* p = set.createPoly();
    for (UDNode* n : nodes) set.addNodeToPoly(p, n);
    set.closePoly(p);
    return p;
}

TEST(GeometryList, RegistersItselfWhileItLives) {
    // Holds only while no other Geometry is alive in the process.
    EXPECT_EQ(Geometry::instance(), nullptr);
    {
        // The inner scope ends the geometry before the last check, which needs its destructor to
        // have run.
        Geometry g;
        EXPECT_EQ(Geometry::instance(), &g);
        EXPECT_EQ(g.getTypeName(), "GeometryList");
        EXPECT_TRUE(g.findAllGeomSets().isEmpty());
    }
    EXPECT_EQ(Geometry::instance(), nullptr);
}

TEST(GeometryList, CurrentSetIsChosenOnDemand) {
    struct Case {
        std::vector<const char*> sets;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Default"},                     // made on demand, with the first id
        {{"A", "B"}, "A"},                   // the first set
        {{"A", "Default", "B"}, "Default"},  // the set of that name wherever it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Geometry g;
        for (const char* name : c.sets) g.create(name, 0);
        // The cast picks the const overload, which only reports the current set. The other
        // overload makes the choice, and may even add a set, so it must not run first.
        EXPECT_EQ(static_cast<const Geometry&>(g).current(), nullptr);
        GeomSet* chosen = g.current();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->getName(), c.expected);
        EXPECT_EQ(g.current(), chosen);
        // Choosing among existing sets adds none. Only the empty list grows, from 0 to 1.
        EXPECT_EQ(g.getSize(), c.sets.empty() ? 1u : c.sets.size());
        if (c.sets.empty()) {
            EXPECT_EQ(chosen->getID(), 1u);
        }
    }
    // A set chosen by hand stays current until it goes; then the choice is made again.
    Geometry g;
    GeomSet* a = g.create("A", 0);
    GeomSet* b = g.create("B", 0);
    g.setCurrent(b);
    EXPECT_EQ(g.current(), b);
    g.removeSet(b);
    // Removing the current set resets the choice to null and does not move it to a neighbour. The
    // next non-const call falls on A, the first set, since none is called "Default".
    EXPECT_EQ(static_cast<const Geometry&>(g).current(), nullptr);
    EXPECT_EQ(g.current(), a);
}

TEST(GeometryList, NamesFollowTheSettingsCaseRule) {
    // The geometry is never handed these settings; the name lookup has to find them by itself.
    didodave::Settings settings;
    Geometry g;
    GeomSet* d = g.create("Default", 0);
    // The set is made once and the rule is switched afterwards, so a lookup must obey the rule in
    // force when it is made, not the one in force when the set was created.
    for (bool sensitive : {false, true}) {
        settings.setCaseSensitivity(sensitive);
        EXPECT_EQ(g.lookupWithName("DEFAULT"), sensitive ? nullptr : d) << sensitive;
        EXPECT_EQ(g.lookupWithName("Default"), d);
    }
}

TEST(GeometryList, IdsNamesAndRemoval) {
    Geometry g;
    // An empty name is replaced by the id as text. An id of 0 asks for the next free one, which
    // after 7 is 8.
    GeomSet* seven = g.create("", 7);
    EXPECT_EQ(seven->getName(), "7");
    EXPECT_EQ(g.create("next", 0)->getID(), 8u);
    g.create("three", 3); // below the next id and free
    EXPECT_EQ(errorOf([&] { g.create("again", 3); }), "Object with ID 3 already exists.");
    // The list keeps the order of creation, not of ids, and the refused second set with id 3 has
    // left no trace. The next id stays at 9 because 3 lies below it.
    EXPECT_EQ(namesOf(g), (std::vector<std::string>{"7:7", "8:next", "3:three"}));
    EXPECT_EQ(g.getNextID(), 9u);
    EXPECT_EQ(g.lookupWithID(3)->getName(), "three");
    EXPECT_EQ(g.lookupWithID(4), nullptr);

    // Two sets of one name: the first is found; removing either leaves the name unfound.
    GeomSet* twin1 = g.create("twin", 0);
    GeomSet* twin2 = g.create("twin", 0);
    EXPECT_EQ(g.lookupWithName("twin"), twin1);
    // The twins have ids 9 and 10 but share one entry in the names. The list is sorted first, so
    // the order in which the names are returned is not part of the check.
    QStringList all = g.findAllGeomSets();
    all.sort();
    EXPECT_EQ(all, (QStringList{"7", "next", "three", "twin"}));
    EXPECT_EQ(g.removeSet(twin2), nullptr); // the last set has no follower
    // The first twin is still in the list, as "9:twin" below shows, but can now be reached only by
    // id or by walking the list.
    EXPECT_EQ(g.lookupWithName("twin"), nullptr);
    EXPECT_EQ(twin1->getNext(), nullptr);
    // The two arguments may be evaluated in either order. That does no harm here, since removing
    // set 7 leaves set 8 where it was.
    EXPECT_EQ(g.removeSet(seven), g.lookupWithID(8)); // the follower
    EXPECT_EQ(g.removeSet(nullptr), nullptr);
    EXPECT_EQ(namesOf(g), (std::vector<std::string>{"8:next", "3:three", "9:twin"}));

    // Clearing also starts the ids again, so the next set made without an id gets 1 and not 11.
    g.clear();
    EXPECT_EQ(g.getSize(), 0u);
    EXPECT_EQ(g.getNextID(), 1u);
    EXPECT_EQ(g.lookupWithName("next"), nullptr);
    EXPECT_EQ(g.create("", 0)->getID(), 1u);
}

// Records the notices of a signal as text.
class Recorder : public kavoro::Slot {
public:
    using Signal = kavoro::Signal2<const kavoro::IThing*, const kavoro::IContainer*>;
    // Keeps a reference to the geometry, which must therefore outlive the recorder. The tests
    // declare the geometry first, so it is destroyed last.
    explicit Recorder(Signal& signal, const Geometry& g) : geometry_(g) {
        kavoro::connectNamed(signal, static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(
                                         new kavoro::AutoSlot2<Recorder, &Recorder::note, Signal>(this)));
    }
    // Turns a notice into a word: the type name of the thing, "null" when no thing is given, or
    // "destroy" when the thing is the container itself. Notices that come from the list of sets
    // also get "@list", so a new set reads "GeometricSet@list" and a new node just "UDNode".
    void note(const kavoro::IThing* thing, const kavoro::IContainer* container) {
        std::string text = thing ? thing->getTypeName().toStdString() : "null";
        // The container is asked for its own thing only when a thing was given. Both sides are
        // compared as plain addresses.
        if (thing && static_cast<const void*>(thing) == static_cast<const void*>(container->getIThing()))
            text = "destroy";
        if (container == static_cast<const kavoro::IContainer*>(&geometry_)) text += "@list";
        notes.push_back(text);
    }
    // Empties the record as it returns it, so each check sees only the notices since the one
    // before.
    std::vector<std::string> take() { return std::exchange(notes, {}); }

private:
    const Geometry& geometry_;
    std::vector<std::string> notes;
};

TEST(GeometryList, AggregateSignalsCarryTheNoticesOfSetsAndElements) {
    using Notes = std::vector<std::string>;
    Geometry g;
    Recorder added(*g.getAnyAddedSignal2(), g);
    Recorder removed(*g.getAnyRemovedSignal2(), g);
    GeomSet* set = g.create("s", 0);
    EXPECT_EQ(added.take(), Notes{"GeometricSet@list"});
    UDNode* a = set->createNode({0, 0, 0});
    UDNode* b = set->createNode({1, 0, 0});
    UDEdge* e = set->createEdge(a, b);
    set->createPoly();
    EXPECT_EQ(added.take(), (Notes{"UDNode", "UDNode", "UDEdge", "UDPoly"}));
    set->edgeContainer().erase(e);
    EXPECT_EQ(removed.take(), Notes{"UDEdge"});
    // A set that goes: first the set, then its containers as they empty and end.
    g.removeSet(set);
    // The only edge was erased above, so just the node and polygon containers have something to
    // empty: two "null" notices. All three containers then end, with one "destroy" each.
    EXPECT_EQ(removed.take(), (Notes{"GeometricSet@list", "null", "null", "destroy", "destroy", "destroy"}));
    g.create("t", 0);
    g.create("u", 0);
    // Drops the notices of the two new sets, so that the last check on this recorder starts from
    // nothing.
    added.take();
    g.clear();
    // The list gives a single "null" for both sets together. They hold no elements, so their
    // containers add only the endings, 2 sets times 3 containers. Clearing an empty list
    // afterwards gives no notice at all.
    EXPECT_EQ(removed.take(), (Notes{"null@list", "destroy", "destroy", "destroy", "destroy", "destroy", "destroy"}));
    g.clear();
    EXPECT_TRUE(removed.take().empty());
    EXPECT_TRUE(added.take().empty());
}

TEST(GeometryList, InterfacesBuildAndAnswerWithTheirOwnFaces) {
    Geometry g;
    IGeometry& ig = g;
    IGeomSet* set = ig.create("faces", 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(ig.lookupWithName("faces"), set);
    EXPECT_EQ(ig.getFirstGeomSet(), set);
    IGeomPoint* corners[3] = {set->createNode({0, 0, 0}, 0), set->createNode({2, 0, 0}, 0),
                              set->createNode({0, 2, 0}, 0)};
    IGeomPoly* poly = set->createPoly(0);
    for (IGeomPoint* c : corners) set->addNodeToPoly(poly, c);
    IGeomEdge* closing = set->closePoly(poly);
    ASSERT_TRUE(poly->isValid());
    EXPECT_EQ(poly->getNumberOfEdges(), 3u);
    EXPECT_EQ(poly->getEdge(2), closing);
    // A right triangle with both legs 2 long: 2 * 2 / 2 = 2.
    EXPECT_EQ(poly->getArea(), 2.0);
    // The loop runs through every corner once; its closing edge joins its last vertex to its first.
    std::set<const IGeomPoint*> visited;
    // The corners are gathered in a set, so neither the starting corner nor the direction of the
    // loop is fixed by this check.
    for (unsigned i = 0; i < 3; ++i) visited.insert(poly->getNode(i));
    EXPECT_EQ(visited, std::set<const IGeomPoint*>(corners, corners + 3));
    EXPECT_EQ(closing->getNode(1), poly->getNode(0));
    EXPECT_EQ(closing->getFirstPoly().first, poly);
    EXPECT_EQ(closing->getNumberOfPolys(), 1u);
    // The ends are passed in reverse, and the edge must still be found.
    EXPECT_EQ(set->findEdge(closing->getNode(1), closing->getNode(0)), closing);
    // The point hangs 1 above the inside of the triangle, within the limit of 2.
    EXPECT_EQ(set->findClosestPoly({0.5, 0.5, 1}, 2.0), poly);
    // The corner at (2,0,0) is about 0.14 away, well within 0.5.
    EXPECT_EQ(set->findClosestNode({1.9, 0.1, 0}, 0.5), corners[1]);
    // Moving a node through its face refiles it.
    corners[1]->setPosition({5, 5, 5});
    // The other corners are at least 1.9 away, so an answer here could only come from the node's
    // old place in the search index.
    EXPECT_EQ(set->findClosestNode({1.9, 0.1, 0}, 0.5), nullptr);
    EXPECT_EQ(set->getNodeContainer()->getSize(), 3u);

    // Every face answers its own type id and the ids of its class.
    struct Case {
        const kavoro::IThing* thing;
        kavoro::TType type;
        const void* expected;
    };
    // The faces hand back their common IThing, and the casts go down from there to the concrete
    // classes. They are valid only because these objects are known to be of those classes.
    auto* node = static_cast<UDNode*>(corners[0]->getIThing());
    auto* edge = static_cast<UDEdge*>(closing->getIThing());
    auto* upoly = static_cast<UDPoly*>(poly->getIThing());
    auto* gset = static_cast<GeomSet*>(set->getIThing());
    // The expected values are untyped addresses. A base class may sit at another address than the
    // whole object, so each pointer is first cast to the very class that the id must yield. Null
    // marks an id which that object does not answer.
    const Case cases[] = {
        {node, 1283546055, static_cast<const IGeomPoint*>(node)},  {node, 1283546054, node},
        {node, 1283546056, node},                                   {node, 1283546057, nullptr},
        {edge, 1283546060, static_cast<const IGeomEdge*>(edge)},   {edge, 1283546059, edge},
        {upoly, 1283546062, static_cast<const IGeomPoly*>(upoly)}, {upoly, 1283546061, upoly},
        {gset, 1283546064, static_cast<const IGeomSet*>(gset)},    {gset, 1283546063, gset},
        {gset, 1283546056, nullptr},
        {&g, 1283546081, static_cast<const IGeometry*>(&g)},       {&g, 1283546080, static_cast<const kavoro::Thing*>(&g)},
        {&g, 1283545982, static_cast<const kavoro::IContainer*>(&g)}, {&g, 1283546063, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.thing->convertToType(c.type), c.expected) << c.type;
    EXPECT_EQ(ig.getIGeomPointType(), UDNode::type_);
    EXPECT_EQ(ig.removeSet(set), nullptr);
    EXPECT_EQ(g.getSize(), 0u);
}

TEST(GeometryList, GroupsOfPointsAndEdgesIncludeThoseOfTheirUsers) {
    // Declared before the geometry, so the groups are still there when the elements are destroyed.
    kavoro3d::GroupList groups;
    Geometry g;
    GeomSet* set = g.create("g", 0);
    UDNode* a = set->createNode({0, 0, 0});
    UDNode* b = set->createNode({1, 0, 0});
    UDNode* c = set->createNode({0, 1, 0});
    UDPoly* p = polygonThrough(*set, {a, b, c});
    auto group = [&](const char* name) { return groups.findOrCreateWithName(name, Qt::CaseSensitive); };
    set->findEdge(a, b)->addGroup(group("A"), 0);
    p->addGroup(group("B"), 0);
    a->addGroup(group("C"), 2);
    b->addGroup(group("A"), 1); // the same name as an edge's group
    // Counts the groups of an element in a slot and then fetches them one by one. The index just
    // past the end and one with the top bit set, negative if taken as a signed int, must both give
    // an empty name. Sorting keeps the order of the groups out of the check.
    auto names = [&](auto count, auto name, const auto* element, unsigned slot) {
        QStringList out;
        const unsigned n = (g.*count)(element, slot);
        for (unsigned i = 0; i < n; ++i) out << (g.*name)(element, i, slot);
        EXPECT_EQ((g.*name)(element, n, slot), QString());
        EXPECT_EQ((g.*name)(element, 0x80000000u, slot), QString());
        out.sort();
        return out;
    };
    // The largest unsigned value asks for every slot at once.
    const unsigned all = unsigned(-1);
    // C is the node's own group, in slot 2; A comes from the edge to b and B from the polygon.
    EXPECT_EQ(names(&Geometry::getNumberOfPointGroups, &Geometry::getPointGroup, a, all), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(names(&Geometry::getNumberOfPointGroups, &Geometry::getPointGroup, a, 2u), QStringList{"C"});
    // Node b meets A twice, as its own group in slot 1 and through the edge in slot 0, but the
    // name is counted once.
    EXPECT_EQ(names(&Geometry::getNumberOfPointGroups, &Geometry::getPointGroup, b, all), (QStringList{"A", "B"}));
    EXPECT_EQ(names(&Geometry::getNumberOfPointGroups, &Geometry::getPointGroup, b, 1u), QStringList{"A"});
    // An edge has its own groups and its polygons', never its nodes'.
    EXPECT_EQ(names(&Geometry::getNumberOfEdgeGroups, &Geometry::getEdgeGroup, set->findEdge(c, a), all),
              QStringList{"B"});
    EXPECT_EQ(g.getNumberOfPointGroups(nullptr, all), 0u);
    EXPECT_EQ(g.getEdgeGroup(nullptr, 0, all), QString());
    kavoro3d::GroupObject::clearAll();
}

// --- archive ----------------------------------------------------------------------------

struct Unmapped {
    // The flag is static, so it changes for every Thing until the guard ends. The destructor puts
    // it back even when a restore throws. It sets true rather than the former value, so these
    // guards must not be nested.
    Unmapped() { kavoro::Thing::mapped_ = false; }
    ~Unmapped() { kavoro::Thing::mapped_ = true; }
};

// Every set with its elements through ids: positions, ends, edge entries and both kinds of
// incidence list in list order, and whether each element has its set as owner.
std::string describe(const Geometry& g) {
    std::ostringstream out;
    // A missing element is written as -1, so an edge without one of its ends can still be
    // described.
    auto id = [](const auto* e) { return e ? qint64(e->getID()) : -1; };
    out << "next " << g.getNextID() << '\n';
    for (const GeomSet& set : g) {
        out << "set " << set.getID() << ' ' << set.getName().toStdString() << " next " << set.nodeContainer().getNextID()
            << ',' << set.edgeContainer().getNextID() << ',' << set.polyContainer().getNextID() << '\n';
        for (const UDNode& n : set.nodeContainer()) {
            out << " n" << n.getID() << ' ' << n.getPosition().x() << ',' << n.getPosition().y() << ','
                << n.getPosition().z() << (n.owner() == &set ? "" : " stray");
            // Each step gives an edge and the end by which it hangs on this node, and that end is
            // needed to ask for the next one. Printing both pins down the order of the list as
            // well as its members.
            for (auto at = n.firstEdge(); at.first; at = at.first->nextEdge(at.second))
                out << ' ' << id(at.first) << '/' << at.second;
            out << '\n';
        }
        for (const UDEdge& e : set.edgeContainer()) {
            out << " e" << e.getID() << ' ' << id(e.node(0)) << ' ' << id(e.node(1)) << (e.owner() == &set ? "" : " stray");
            for (auto at = e.firstPoly(); at.first; at = at.first->nextPoly(at.second))
                out << ' ' << id(at.first) << '@' << at.second;
            out << '\n';
        }
        for (const UDPoly& p : set.polyContainer()) {
            out << " p" << p.getID() << (p.owner() == &set ? "" : " stray");
            for (unsigned i = 0; i < p.getNumberOfEdges(); ++i) out << ' ' << id(p.edge(i)) << (p.isReversed(i) ? "r" : "");
            out << '\n';
        }
    }
    return out.str();
}

// The same archive method serves saving and restoring, so the geometry cannot be const here.
QByteArray saved(Geometry& g) {
    kavoro::StateArchive archive;
    g.archive(archive);
    return archive.bytes();
}

void restore(Geometry& g, const QByteArray& bytes) {
    QBuffer buffer;
    // The data must be set before the buffer is opened, because QBuffer ignores setData while it
    // is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive archive(buffer);
    Unmapped unmapped;
    // The record is gone through twice. The first pass reads it, and the second, between remap and
    // endRemap, turns the stored indexes into pointers. The order of these four calls matters.
    g.archive(archive);
    archive.remap();
    g.archive(archive);
    archive.endRemap();
}

// The answers of nearest node, edge and polygon searches for fixed random points, by id.
std::vector<qint64> nearestAnswers(const Geometry& g) {
    // The fixed seed gives the same points on each call, so answers from before and after a
    // restore can be compared one by one.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> u(-2.0, 5.0);
    std::vector<qint64> out;
    auto id = [](const auto* e) { return e ? qint64(e->getID()) : -1; };
    for (const GeomSet& set : g) {
        for (int q = 0; q < 60; ++q) {
            const DVect p(u(random), u(random), u(random));
            // The limit of 2 leaves some points without a node, which is recorded as -1. The limit
            // of 1e300 is in practice none.
            out.push_back(id(set.findClosestNode(p, 2.0)));
            out.push_back(id(set.findClosestEdge(p, 1e300)));
            out.push_back(id(set.findClosestPoly(p, 1e300)));
        }
    }
    return out;
}

void buildGeometry(Geometry& g) {
    GeomSet* box = g.create("box", 5);
    std::vector<UDNode*> square;
    // The corners run round the square: (0,0), (1,0), (1,1), (0,1).
    for (int i = 0; i < 4; ++i) square.push_back(box->createNode({double(i == 1 || i == 2), double(i >= 2), 0}));
    box->extrude(polygonThrough(*box, square), {0, 0, 2});
    GeomSet* fan = g.create("fan", 0);
    // The ids 40 here and 90 below leave gaps, so a restore that numbered the elements afresh
    // would be noticed.
    UDNode* centre = fan->createNode({3, 3, 3}, 40);
    UDNode* last = fan->createNode({4, 3, 3});
    for (int i = 1; i < 5; ++i) {
        UDNode* next = fan->createNode({4.0 - 0.4 * i, 3.0 + 0.3 * i, 3.0 + 0.1 * i});
        polygonThrough(*fan, {centre, last, next});
        last = next;
    }
    fan->createEdge(centre, nullptr, 90); // an edge with an end missing
    // Its id is below those of the sets before it, so the list order 5, 6, 2 differs from the
    // order of ids.
    g.create("empty", 2);
    g.setCurrent(fan);
}

TEST(GeometryArchive, SetsComeBackWithIdsNamesAndLinksAndSaveToTheSameBytes) {
    Geometry g;
    buildGeometry(g);
    const std::string before = describe(g);
    const std::vector<qint64> answers = nearestAnswers(g);
    const QByteArray bytes = saved(g);
    g.create("extra", 0)->createNode({1, 1, 1}); // gone after the restore
    restore(g, bytes);
    EXPECT_EQ(describe(g), before);
    EXPECT_EQ(nearestAnswers(g), answers);
    EXPECT_EQ(saved(g), bytes);
    // The record carries no current set: the choice is made again, and falls on the first.
    EXPECT_EQ(static_cast<const Geometry&>(g).current(), nullptr);
    EXPECT_EQ(g.current()->getName(), "box");
    // The restored sets are indexed by name and relay their elements' notices.
    ASSERT_NE(g.lookupWithName("fan"), nullptr);
    EXPECT_EQ(g.lookupWithName("fan")->getID(), 6u);
    Recorder added(*g.getAnyAddedSignal2(), g);
    g.lookupWithName("empty")->createNode({0, 0, 0});
    EXPECT_EQ(added.take(), std::vector<std::string>{"UDNode"});
    // The "extra" set had taken 7 before the restore. Getting 7 again shows that the next id came
    // back with the record.
    EXPECT_EQ(g.create("", 0)->getID(), 7u);
}

// The archive around payload, with its header and checksum made right.
QByteArray sealed(const QByteArray& payload) {
    QByteArray header(8 + 4 + 1 + 8, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    // Seven letters and the closing zero fill the eight bytes.
    std::memcpy(h, "KVSTATE", 8);
    qToLittleEndian<quint32>(kavoro::StateArchive::layout_, h + 8);
    h[12] = 1;
    // The size starts after 8 + 4 + 1 = 13 bytes. The 20 bytes of the SHA-1 sum follow the header,
    // and then the payload.
    qToLittleEndian<quint64>(quint64(payload.size()), h + 13);
    return header + QCryptographicHash::hash(payload, QCryptographicHash::Sha1) + payload;
}

TEST(GeometryArchive, ADamagedPointerIndexIsRefused) {
    Geometry g;
    g.create("first", 0)->createNode({1, 2, 3});
    GeomSet* set = g.create("second", 0);
    const double marker = 4321.0625; // a node's z, which the index of its first edge follows
    UDNode* a = set->createNode({0, 0, marker});
    set->createEdge(a, set->createNode({1, 0, 0}));
    const QByteArray bytes = saved(g);
    const QByteArray payload = bytes.mid(8 + 4 + 1 + 8 + 20);
    QByteArray pattern(8, '\0');
    qToBigEndian(marker, pattern.data());
    // The test does not assume a byte order: it looks for the marker in big-endian form first and
    // takes little-endian if that is not found.
    const bool big = payload.indexOf(pattern) >= 0;
    if (!big) qToLittleEndian(marker, pattern.data());
    const qsizetype at = payload.indexOf(pattern);
    ASSERT_GE(at, 0);
    QByteArray damaged = payload;
    // The marker takes 8 bytes, and the index to be damaged comes right after it.
    char* field = damaged.data() + at + 8;
    big ? qToBigEndian<qint64>(777, field) : qToLittleEndian<qint64>(777, field);
    // The checksum is made anew over the damaged bytes, so the record gets past it and the lookup
    // of index 777 is what fails.
    EXPECT_EQ(errorOf([&] { restore(g, sealed(damaged)); }), "Failed pointer index lookup!");
    // The sets read before the failure stay; the refused one holds nothing to follow.
    ASSERT_EQ(g.getSize(), 2u);
    EXPECT_EQ(g.lookupWithID(2)->nodeContainer().getSize(), 0u);
    g.clear();
    // The untouched payload in the same wrapping is accepted, so the refusal above was due to the
    // index and not to the header made here.
    restore(g, sealed(payload));
    EXPECT_EQ(saved(g), bytes);
}

} // namespace geometry_list_test
