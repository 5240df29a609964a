// Grouping by projection: the projected cell space of chosen sets, the crossings of rays with
// their surfaces, and the groups named after them, driven through the geometry over a small
// container of probe points.
#include "geometry/geometry.h"
#include "geometry/projectedcellspace.h"

#include "console.h"
#include "container/flexcontainer.h"
#include "range/grouplist.h"
#include "range/groupobject.h"
#include "range/range.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace geometry_projection_test {

using kavoro::DVect;
using kavoro3d::GeomSet;
using kavoro3d::Geometry;
using kavoro3d::GeometryProjectedCellSpace;
using kavoro3d::IGeomSet;
using kavoro3d::Intersection;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

// A model object at a point: what the grouping needs of the objects it labels.
class Probe : public kavoro3d::ThingData, public kavoro::Link<Probe> {
public:
    static constexpr kavoro::TType type_ = 1283999001;
    explicit Probe(const DVect& at = DVect(0, 0, 0)) : ThingData(0), at_(at) {}
    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("Probe"); }
    DVect getLocation() const override { return at_; }
    const void* convertToType(kavoro::TType type) const override {
        return type == type_ ? this : ThingData::convertToType(type);
    }
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const Probe*>(this)->convertToType(type));
    }
    void setContainer(kavoro::IContainer*) {}

private:
    DVect at_;
};

using Probes = kavoro::Container<Probe>;

// Selects the probes that the predicate accepts.
class Selection : public kavoro3d::Range {
public:
    explicit Selection(std::function<bool(const kavoro::IThing*)> accept) : accept_(std::move(accept)) {}
    using Range::isIn;
    bool isIn(const kavoro::IThing* object) const override { return accept_(object); }

private:
    std::function<bool(const kavoro::IThing*)> accept_;
};

const Selection everything([](const kavoro::IThing*) { return true; });

UDPoly* polygonThrough(GeomSet& set, const std::vector<UDNode*>& nodes) {
    UDPoly* p = set.createPoly();
    for (UDNode* n : nodes) set.addNodeToPoly(p, n);
    set.closePoly(p);
    return p;
}

// The box [lo, hi]^3 as an extruded square.
void buildCube(GeomSet& set, double lo, double hi) {
    std::vector<UDNode*> square;
    for (const auto& [x, y] : {std::pair{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}) square.push_back(set.createNode({x, y, lo}));
    set.extrude(polygonThrough(set, square), {0, 0, hi - lo});
}

// The octahedron |x| + |y| + |z| = r of eight triangles.
void buildOctahedron(GeomSet& set, double r) {
    UDNode* px = set.createNode({r, 0, 0});
    UDNode* nx = set.createNode({-r, 0, 0});
    UDNode* py = set.createNode({0, r, 0});
    UDNode* ny = set.createNode({0, -r, 0});
    UDNode* pz = set.createNode({0, 0, r});
    UDNode* nz = set.createNode({0, 0, -r});
    for (UDNode* z : {pz, nz}) {
        polygonThrough(set, {px, py, z});
        polygonThrough(set, {py, nx, z});
        polygonThrough(set, {nx, ny, z});
        polygonThrough(set, {ny, px, z});
    }
}

class Projection : public ::testing::Test {
protected:
    ~Projection() override { kavoro3d::GroupObject::clearAll(); }

    // The name of each probe's group in slot 0 after grouping along direction.
    std::vector<QString> groupNames(const DVect& direction, const std::vector<DVect>& points,
                                    const QList<const IGeomSet*>& sets, quint64* selected = nullptr) {
        Probes probes;
        for (const DVect& p : points) probes.add(new Probe(p));
        const quint64 n = geometry.assignGroupsByProjection(&probes, direction, sets, 0, &everything);
        if (selected) *selected = n;
        std::vector<QString> names;
        for (const Probe& p : probes) names.push_back(p.getGroupName(0));
        return names;
    }

    kavoro3d::GroupList groups;
    Geometry geometry;
};

TEST_F(Projection, PointsGetOneCrossingExactlyWhenInsideClosedSolids) {
    GeomSet* cube = geometry.create("cube", 0);
    buildCube(*cube, -1.0, 1.0);
    GeomSet* octahedron = geometry.create("octahedron", 0);
    buildOctahedron(*octahedron, 1.5);
    const DVect general = DVect(0.3, -0.5, 0.8) / DVect(0.3, -0.5, 0.8).mag();
    struct Case {
        const char* name;
        GeomSet* set;
        DVect direction;
        std::function<bool(const DVect&)> inside;
    };
    auto inCube = [](const DVect& p) { return std::abs(p.x()) < 1 && std::abs(p.y()) < 1 && std::abs(p.z()) < 1; };
    auto inOctahedron = [](const DVect& p) { return std::abs(p.x()) + std::abs(p.y()) + std::abs(p.z()) < 1.5; };
    const Case cases[] = {
        {"cube, slanted", cube, general, inCube},
        {"cube, along z", cube, DVect(0, 0, 1), inCube},
        {"octahedron, slanted", octahedron, general, inOctahedron},
        {"octahedron, along z", octahedron, DVect(0, 0, 1), inOctahedron},
    };
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DVect> points;
        for (int i = 0; i < 10000; ++i) points.push_back({u(random), u(random), u(random)});
        // Points whose rays pass exactly through a vertex, or a point of an edge, from inside
        // and outside the solid.
        std::vector<DVect> targets;
        for (const UDNode& n : c.set->nodeContainer()) targets.push_back(n.getPosition());
        for (const kavoro3d::UDEdge& e : c.set->edgeContainer())
            for (double f : {0.5, 0.25, 0.8125})
                targets.push_back(e.node(0)->getPosition() * (1 - f) + e.node(1)->getPosition() * f);
        int special = 0;
        for (const DVect& t : targets) {
            for (double s : {0.25, 0.5, 1.0, 3.0}) {
                const DVect p = t - c.direction * s;
                // Leave out points on the surface itself, whose side is not defined.
                if (c.set == cube && std::abs(std::max({std::abs(p.x()), std::abs(p.y()), std::abs(p.z())}) - 1) < 1e-9)
                    continue;
                if (c.set == octahedron && std::abs(std::abs(p.x()) + std::abs(p.y()) + std::abs(p.z()) - 1.5) < 1e-9)
                    continue;
                points.push_back(p);
                ++special;
            }
        }
        ASSERT_GT(special, 40);
        quint64 selected = 0;
        const std::vector<QString> names = groupNames(c.direction, points, {c.set}, &selected);
        EXPECT_EQ(selected, points.size());
        int inside = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const bool in = c.inside(points[i]);
            inside += in;
            EXPECT_EQ(names[i] == "(1,1)", in) << i << ' ' << points[i].x() << ',' << points[i].y() << ','
                                               << points[i].z() << ' ' << names[i].toStdString();
            if (!in) {
                EXPECT_TRUE(names[i] == "(1,2)" || names[i] == "No Intersections") << names[i].toStdString();
            }
        }
        EXPECT_GT(inside, 500);
    }
}

TEST_F(Projection, NamesCountTheCrossingsOfEachSurface) {
    GeomSet* outer = geometry.create("outer", 0);
    buildCube(*outer, 0.0, 10.0);
    GeomSet* inner = geometry.create("inner", 0);
    buildCube(*inner, 4.0, 6.0);
    // A stack of 40 separate triangles above (20.1, 20.1): surfaces 3 to 42.
    GeomSet* stack = geometry.create("stack", 0);
    for (int k = 0; k < 40; ++k)
        polygonThrough(*stack, {stack->createNode({20, 20, double(k)}), stack->createNode({21, 20, double(k)}),
                                stack->createNode({20, 21, double(k)})});
    const std::vector<DVect> points = {{5, 5, 1}, {5, 5, 5}, {1, 1, 1}, {30, 30, 0}, {20.1, 20.1, -1}, {5, 5, 20}};
    const std::vector<QString> names = groupNames({0, 0, 1}, points, {outer, inner, stack});
    QString tower;
    for (int s = 3; s <= 42; ++s) tower += QStringLiteral("%1(%2,1)").arg(s == 3 ? "" : " ").arg(s);
    const std::vector<QString> expected = {"(1,1) (2,2)", "(1,1) (2,1)", "(1,1)", "No Intersections", tower,
                                           "No Intersections"};
    EXPECT_EQ(names, expected);
    // Without sets every selected object has no crossing; objects left out keep their groups
    // and do not count.
    Probes probes;
    for (int i = 0; i < 6; ++i) probes.add(new Probe({double(i), 0, 0}));
    for (Probe& p : probes) p.addGroup(QStringLiteral("before"), 0);
    const Selection even([](const kavoro::IThing* t) { return t->getID() % 2 == 0; });
    EXPECT_EQ(geometry.assignGroupsByProjection(&probes, {0, 0, 1}, {}, 0, &even), 3u);
    for (const Probe& p : probes)
        EXPECT_EQ(p.getGroupName(0), p.getID() % 2 == 0 ? "No Intersections" : "before") << p.getID();
}

TEST_F(Projection, AtMost128SurfacesAreNumbered) {
    for (int count : {128, 129}) {
        SCOPED_TRACE(count);
        GeomSet* set = geometry.create("", 0);
        for (int k = 0; k < count; ++k)
            polygonThrough(*set, {set->createNode({3.0 * k, 0, 0}), set->createNode({3.0 * k + 1, 0, 0}),
                                  set->createNode({3.0 * k, 1, 0})});
        Probes probes;
        probes.add(new Probe({0.2, 0.2, -1}));
        if (count == 128) {
            EXPECT_EQ(geometry.assignGroupsByProjection(&probes, {0, 0, 1}, {set}, 0, &everything), 1u);
            EXPECT_EQ(probes.first()->getGroupName(0), "(1,1)");
        } else {
            QString error;
            try {
                geometry.assignGroupsByProjection(&probes, {0, 0, 1}, {set}, 0, &everything);
            } catch (const kavoro::Exception& e) {
                error = e.message();
            }
            EXPECT_EQ(error, "Limit of 128 distinct surfaces in this operation!");
            EXPECT_EQ(probes.first()->getGroupSize(), 0u);
        }
        geometry.removeSet(set);
    }
}

TEST_F(Projection, TheSpaceFollowsItsSetsAndNumbersSurfaces) {
    GeometryProjectedCellSpace space;
    EXPECT_FALSE(space.isValid());
    EXPECT_EQ(space.projection(), DVect(0, 0, 1));
    QSet<Intersection> hits;
    hits.insert(Intersection{});
    // Without sets nothing is asked of the grid and the hits stay.
    EXPECT_EQ(space.findIntersections({0, 0, 0}, &hits), 0u);
    EXPECT_EQ(hits.size(), 1);
    EXPECT_EQ(space.validate(false), 0u);
    EXPECT_TRUE(space.isValid());

    GeomSet* empty = geometry.create("empty", 0);
    space.addSet(empty);
    space.addSet(empty);
    EXPECT_EQ(space.findGeomSets().size(), 1);
    EXPECT_FALSE(space.isValid());
    EXPECT_THROW(space.findIntersections({0, 0, 0}, &hits), kavoro::Exception);
    EXPECT_EQ(space.validate(false), 0u);
    EXPECT_EQ(space.getCellCounts(), kavoro::IVect(2, 2, 2));
    EXPECT_EQ(space.getCellSize(), 0.5);
    EXPECT_EQ(space.getExtent().lower(), DVect(0, 0, -0.01));

    // Two triangles on an edge are one surface; one touching them at a vertex is another.
    GeomSet* set = geometry.create("pair", 0);
    UDNode* a = set->createNode({0, 0, 0});
    UDNode* b = set->createNode({1, 0, 0});
    UDNode* c = set->createNode({0, 1, 0});
    UDPoly* first = polygonThrough(*set, {a, b, c});
    UDPoly* second = polygonThrough(*set, {b, set->createNode({1, 1, 0}), c});
    UDPoly* third = polygonThrough(*set, {a, set->createNode({-1, 0, 0}), set->createNode({-1, -1, 0})});
    space.addSet(set);
    EXPECT_EQ(space.validate(true), 2u);
    EXPECT_EQ(first->surfaceID(), 1u);
    EXPECT_EQ(second->surfaceID(), 1u);
    EXPECT_EQ(third->surfaceID(), 2u);
    EXPECT_EQ(space.validate(true), 2u); // valid: nothing is done again
    // A ray through the shared edge counts once, on that edge; one inside a triangle once.
    EXPECT_EQ(space.findIntersections({0.5, 0.5, -1}, &hits), 1u);
    EXPECT_EQ(hits.begin()->element->getType(), kavoro3d::UDEdge::type_);
    EXPECT_EQ(hits.begin()->surfaceID, 1u);
    EXPECT_EQ(space.findIntersections({-0.8, -0.5, 3}, &hits), 0u); // the polygons are ahead only
    EXPECT_EQ(space.findIntersections({-0.8, -0.5, -3}, &hits), 1u);
    EXPECT_EQ(hits.begin()->element, third);
    EXPECT_EQ(hits.begin()->surfaceID, 2u);
    EXPECT_EQ(space.findIntersections({40, 40, -3}, &hits), 0u);
    EXPECT_TRUE(hits.isEmpty());

    // Moving a node, a new direction and the removal of a registered set invalidate.
    a->setPosition({0, 0, 0.5});
    EXPECT_FALSE(space.isValid());
    space.validate(false);
    space.projection({1, 0, 0});
    EXPECT_FALSE(space.isValid());
    EXPECT_EQ(space.findGeomSets().size(), 2);
    space.validate(false);
    geometry.removeSet(geometry.create("unregistered", 0));
    EXPECT_TRUE(space.isValid());
    geometry.removeSet(empty);
    EXPECT_FALSE(space.isValid());
    EXPECT_EQ(space.findGeomSets(), QList<const GeomSet*>{set});
    space.clearSets();
    EXPECT_TRUE(space.findGeomSets().isEmpty());
    space.validate(false);
    set->createPoly(); // no longer watched
    EXPECT_TRUE(space.isValid());
}

// Progress goes to the terminal: the start with its text, each percentage once, the end; a
// call refused for too many surfaces reports nothing.
class ProjectionProgress : public moduletest::ConsoleTest {
protected:
    ~ProjectionProgress() override { kavoro3d::GroupObject::clearAll(); }
    kavoro3d::GroupList groups;
    Geometry geometry;
};

TEST_F(ProjectionProgress, EachPercentageIsReportedOnce) {
    using Kind = kavoro::RecordingOutput::Kind;
    Probes probes;
    for (int i = 0; i < 200; ++i) probes.add(new Probe({double(i), 0, 0}));
    EXPECT_EQ(geometry.assignGroupsByProjection(&probes, {0, 0, 1}, {}, 0, &everything), 200u);
    std::vector<int> values;
    QStringList texts;
    for (const auto& e : output.entries()) {
        if (e.kind != Kind::Progress) continue;
        values.push_back(e.value);
        texts << e.text;
    }
    std::vector<int> expected = {-1};
    for (int p = 0; p < 100; ++p) expected.push_back(p);
    expected.push_back(101);
    EXPECT_EQ(values, expected);
    EXPECT_EQ(texts.first(), "Assigning groups...");
    EXPECT_TRUE(output.progressBalanced());

    output.clear();
    GeomSet* set = geometry.create("many", 0);
    for (int k = 0; k < 129; ++k)
        polygonThrough(*set, {set->createNode({3.0 * k, 0, 0}), set->createNode({3.0 * k + 1, 0, 0}),
                              set->createNode({3.0 * k, 1, 0})});
    EXPECT_THROW(geometry.assignGroupsByProjection(&probes, {0, 0, 1}, {set}, 0, &everything), kavoro::Exception);
    EXPECT_TRUE(output.texts(Kind::Progress).isEmpty());
}

} // namespace geometry_projection_test
