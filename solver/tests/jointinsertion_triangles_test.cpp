// Triangulated joints: which springs a triangle marks (compared with a brute-force scan of
// every spring using a plane-crossing and barycentric test), the edge and replacement rules,
// node ratios and marks, and the triangle-based kinds of joint set and DXF joint layers.

#include "jointinsertiontesting.h"

#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "geometry/util.h"
#include "lattice-build/jointpass.h"
#include "lattice-build/jointsetinsertion.h"
#include "lattice-build/triangulatedjoints.h"
#include "lattice/jointprop.h"
#include "ostrel005_64/exception.h"

#include <cmath>
#include <memory>

namespace jointinsertion_triangles_test {

using namespace voduzavavedur;
using jointtest::JointLatticeTest;
using kavoro::DVect;

constexpr double kPi = 3.14159265358979323846;

// True when the segment p1-p2 meets the triangle (a, b, c): the end points lie on opposite
// sides of (or on) the plane and the crossing point has non-negative barycentric weights.
bool segmentMeetsTriangle(const DVect& p1, const DVect& p2, const DVect& a, const DVect& b, const DVect& c) {
    const DVect n = (b - a).cross(c - a);
    const double s1 = n.dot(p1 - a);
    const double s2 = n.dot(p2 - a);
    if (s1 * s2 > 0.0 || s1 == s2) return false;
    const DVect x = p1 + (p2 - p1) * (s1 / (s1 - s2));
    const double area = n.mag2();
    const double wa = n.dot((b - x).cross(c - x)) / area;
    const double wb = n.dot((c - x).cross(a - x)) / area;
    const double wc = n.dot((a - x).cross(b - x)) / area;
    return wa >= 0.0 && wb >= 0.0 && wc >= 0.0;
}

JointProp* newJoint(Lattice& lattice, const DVect& normal, int jointNumber = 0) {
    const JointSetStat noSet;
    return lattice.createJointProp(normal, 0.5, 0.0, 0.0, 0, noSet, "test", static_cast<std::uint32_t>(jointNumber),
                                   false);
}

class TriangleJoints : public JointLatticeTest {
protected:
    // Inserts the triangle (a, b, c) as a new joint (aperture 1e-4, stiffnesses 1e9 and 2e9,
    // impermeable) and returns its record.
    JointProp* insert(JointPass& pass, const DVect& a, const DVect& b, const DVect& c, bool noNodeRatio = false) {
        const DVect n = (b - a).cross(c - a);
        JointProp* joint = newJoint(*lattice, n / n.mag(), ++joints);
        TriangleJointInserter(pass).insertJointTriangle(a, b, c, b - a, c - a, joint, 1e-4, 1e9, 2e9, true, false,
                                                        noNodeRatio);
        return joint;
    }
    int joints = 0;
};

TEST_F(TriangleJoints, MarkExactlyTheSpringsThatMeetTheTriangle) {
    buildBrickLattice(DVect(0, 0, 0), DVect(2.0, 1.8, 1.6), 0.1);
    ASSERT_GT(lattice->getNodes().size(), 2000);
    JointPass pass(*lattice, model, g, lattice->springCells(), lattice->getNodes());
    // Triangles of several orientations and sizes, some reaching beyond the block.
    const DVect triangles[][3] = {
        {{0.3, 0.2, 0.7}, {1.7, 0.4, 0.9}, {0.9, 1.5, 0.8}},     // nearly flat
        {{1.0, -0.5, -0.5}, {1.1, 2.5, 0.1}, {0.9, 0.7, 2.3}},   // steep, cutting the whole block
        {{0.53, 0.61, 0.44}, {0.71, 0.63, 0.52}, {0.6, 0.79, 0.41}}, // small
        {{0.2, 0.3, 0.25}, {1.8, 1.5, 1.35}, {0.4, 1.6, 0.2}},   // oblique
    };
    std::set<std::int64_t> seen;
    for (const auto& t : triangles) {
        // A spring keeps the first of two joints whose planes differ by 10 degrees or more, so
        // each triangle is checked on a lattice whose springs carry no joint yet.
        for (SpringML* s : springs()) s->setJoint(nullptr, 0.0, 0.0, 0.0, false, 0.0, false, false);
        JointProp* joint = insert(pass, t[0], t[1], t[2]);
        std::set<std::int64_t> expected;
        for (const SpringML* s : springs())
            if (segmentMeetsTriangle(pos(s->end1()), pos(s->end2()), t[0], t[1], t[2])) expected.insert(s->id());
        const std::set<std::int64_t> marked = springsWith(joint);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(marked, expected);
        // The marks are exactly the end nodes of this triangle's springs, and the node ratio
        // is their number over twice the springs'.
        const std::set<std::int64_t> ends = endNodes(expected);
        EXPECT_EQ(markedNodes(), ends);
        EXPECT_DOUBLE_EQ(joint->nodeRatio, double(ends.size()) / (2.0 * double(expected.size())));
        for (const SpringML* s : springs())
            if (marked.count(s->id())) {
                EXPECT_EQ(s->jointAperture(), 1e-4);
                EXPECT_EQ(s->jointNormalStiffness(), 1e9);
                EXPECT_EQ(s->jointShearStiffness(), 2e9);
                EXPECT_TRUE(s->hasFlag(springflags::kImpermeableJoint));
            }
        seen.insert(marked.begin(), marked.end());
    }
    EXPECT_GT(seen.size(), 100u);
}

TEST_F(TriangleJoints, EdgesEndsAndPlaneOfTheTriangle) {
    // Triangle (0,0,0) (2,0,0) (0,2,0) in z = 0; each spring pair is one case.
    struct Case {
        const char* name;
        DVect p1, p2;
        bool marked;
    };
    const Case cases[] = {
        {"through the inside", {0.5, 0.5, -0.5}, {0.5, 0.5, 0.5}, true},
        {"end node on the triangle", {0.5, 0.5, 0.0}, {0.5, 0.5, 0.7}, true},
        {"other end node on the triangle", {0.4, 0.3, -0.7}, {0.4, 0.3, 0.0}, true},
        {"through edge u = 0", {1.0, 0.0, -0.5}, {1.0, 0.0, 0.5}, true},
        {"through the hypotenuse", {1.0, 1.0, -0.5}, {1.0, 1.0, 0.5}, true},
        {"through a vertex", {2.0, 0.0, -0.5}, {2.0, 0.0, 0.5}, true},
        {"just outside the hypotenuse", {1.01, 1.0, -0.5}, {1.01, 1.0, 0.5}, false},
        {"lying in the plane", {0.2, 0.2, 0.0}, {0.8, 0.5, 0.0}, false},
        {"stopping short", {0.5, 0.5, 0.01}, {0.5, 0.5, 0.6}, false},
    };
    std::vector<DVect> points;
    std::vector<std::pair<int, int>> pairs;
    for (const Case& c : cases) {
        points.push_back(c.p1);
        points.push_back(c.p2);
        pairs.emplace_back(int(points.size()) - 2, int(points.size()) - 1);
    }
    buildHandLattice(points, pairs);
    JointPass pass(*lattice, model, g, lattice->springCells(), lattice->getNodes());
    JointProp* joint = insert(pass, {0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    const auto all = springs();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(all[i]->joint() == joint, cases[i].marked) << cases[i].name;
}

TEST_F(TriangleJoints, AngleRuleKeepsOrReplacesTheFirstJoint) {
    // One vertical spring through the origin; first joint the plane z = 0.
    struct Case {
        double degrees;
        bool replaced;
    };
    for (const Case c : {Case{5.0, true}, Case{9.9, true}, Case{10.5, false}, Case{30.0, false}}) {
        SetUp();
        buildHandLattice({{0.1, 0.1, -0.5}, {0.1, 0.1, 0.5}}, {{0, 1}});
        JointPass pass(*lattice, model, g, lattice->springCells(), lattice->getNodes());
        JointProp* first = insert(pass, {-1, -1, 0}, {2, -1, 0}, {-1, 2, 0});
        // The second triangle through the same point, turned about the x axis.
        const double a = c.degrees * kPi / 180.0;
        const DVect along(0, std::cos(a), std::sin(a));
        JointProp* second = insert(pass, DVect(-1, 0, 0) - along, DVect(1, 0, 0) - along, DVect(0, 0, 0) + along * 2.0);
        const SpringML* s = springs().front();
        EXPECT_EQ(s->joint(), c.replaced ? second : first) << c.degrees;
        EXPECT_EQ(s->hasFlag(springflags::kSkipMech), !c.replaced) << c.degrees;
    }
}

TEST_F(TriangleJoints, SharedDiagonalEndsWithTheSecondTriangle) {
    // The quadrilateral (0,0,0) (2,0,0) (2,2,0) (0,2,0) as two triangles; one spring through
    // the shared diagonal, one through each half.
    buildHandLattice({{1, 1, -0.3}, {1, 1, 0.3}, {1.5, 0.5, -0.3}, {1.5, 0.5, 0.3}, {0.5, 1.5, -0.3}, {0.5, 1.5, 0.3}},
                     {{0, 1}, {2, 3}, {4, 5}});
    JointPass pass(*lattice, model, g, lattice->springCells(), lattice->getNodes());
    JointProp* first = insert(pass, {0, 0, 0}, {2, 0, 0}, {2, 2, 0});
    JointProp* second = insert(pass, {2, 2, 0}, {0, 2, 0}, {0, 0, 0});
    const auto all = springs();
    EXPECT_EQ(all[0]->joint(), second);
    EXPECT_EQ(all[1]->joint(), first);
    EXPECT_EQ(all[2]->joint(), second);
    EXPECT_FALSE(all[0]->hasFlag(springflags::kSkipMech));
}

TEST_F(TriangleJoints, NodeRatioOfDistinctAndSharedEndNodes) {
    struct Case {
        const char* name;
        bool chain;        // 10 springs over 11 nodes instead of 20
        bool voronoi;
        bool noNodeRatio;
        double ratio;
    };
    const Case cases[] = {
        {"distinct ends", false, false, false, 1.0},
        {"distinct ends, Voronoi", false, true, false, 0.85},
        {"chain", true, false, false, 0.55},
        {"chain, Voronoi", true, true, false, 0.4675},
        {"sub-lattice", true, false, true, 1.0},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<DVect> points;
        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i < 10; ++i) {
            const double x = 0.1 * i;
            if (c.chain) {
                if (i == 0) points.push_back({x, 0.5, -0.2});
                points.push_back({x + 0.1, 0.5, (i % 2 == 0) ? 0.2 : -0.2});
                pairs.emplace_back(i, i + 1);
            } else {
                points.push_back({x, 0.5, -0.2});
                points.push_back({x, 0.5, 0.2});
                pairs.emplace_back(2 * i, 2 * i + 1);
            }
        }
        buildHandLattice(points, pairs);
        model.useVoronoi = c.voronoi;
        JointPass pass(*lattice, model, g, lattice->springCells(), lattice->getNodes());
        JointProp* joint = insert(pass, {-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}, c.noNodeRatio);
        EXPECT_EQ(springsWith(joint).size(), 10u) << c.name;
        EXPECT_NEAR(joint->nodeRatio, c.ratio, 1e-12) << c.name;
    }
    // A triangle that reaches no spring keeps the ratio it was made with.
    JointPass pass(*lattice, model, g, lattice->springCells(), lattice->getNodes());
    JointProp* far = insert(pass, {50, 50, 50}, {51, 50, 50}, {50, 51, 50});
    EXPECT_EQ(far->nodeRatio, 1.0);
}

TEST(JointFans, PolygonsBecomeFansAroundTheThirdCorner) {
    using Fan = std::vector<std::array<int, 3>>;
    EXPECT_EQ(TriangleJointInserter::fanTriangles(2), Fan{});
    EXPECT_EQ(TriangleJointInserter::fanTriangles(3), (Fan{{0, 1, 2}}));
    EXPECT_EQ(TriangleJointInserter::fanTriangles(4), (Fan{{0, 1, 2}, {2, 3, 0}}));
    EXPECT_EQ(TriangleJointInserter::fanTriangles(5), (Fan{{0, 1, 2}, {2, 3, 4}, {4, 0, 2}}));
    EXPECT_EQ(TriangleJointInserter::fanTriangles(6), (Fan{{0, 1, 2}, {2, 3, 4}, {4, 5, 2}, {5, 0, 2}}));
}

class FractureSets : public JointLatticeTest {};

TEST_F(FractureSets, RectangularFracturesInFieldUnitsAndFanRecords) {
    buildHandLattice({{0.2, 0.1, -0.1}, {0.2, 0.1, 0.1}, {0.75, 0.75, -0.1}, {0.75, 0.75, 0.1}},
                     {{0, 1}, {2, 3}});
    model.useFieldUnits = true;
    // A square of 1 ft in z = 0 with corners in feet; the block starts at the origin in metres,
    // so the square covers [0, 0.3048] m: only the first spring meets it.
    auto* set = new JointSetRect;
    set->addFracture({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1.0, 1.0, 2.0);
    set->addFracture({{5, 5, 0}, {6, 5, 0}}, 1.0, 1.0, 1.0);  // two corners: nothing
    // Not in world coordinates: the reference point and the azimuth do not move it.
    model.referencePoint = DVect(100, 100, 0);
    model.azimuth = 45.0;
    model.jointSets.push_back(set);
    addJointSets(*lattice, model, g, &lattice->getSprings(), nullptr, lattice->springCells(), lattice->getNodes());

    ASSERT_EQ(lattice->jointProps().size(), 2u);  // one record per fan triangle of the square
    for (const JointProp* joint : lattice->jointProps()) {
        EXPECT_EQ(joint->jointSetName, "Rectangulat Joint Set");
        EXPECT_EQ(joint->jointId, 0u);
        EXPECT_EQ(joint->jointNumber, 0);
        EXPECT_NEAR(joint->normalStiffness, 22620.5709, 1e-9);
        EXPECT_NEAR(joint->shearStiffness, 2.0 * 22620.5709, 1e-9);
        EXPECT_NEAR(std::fabs(joint->normal.z()), 1.0, 1e-15);
    }
    const auto all = springs();
    // The spring at (0.2, 0.1) m lies below the diagonal x = y: in the first fan triangle.
    EXPECT_EQ(all[0]->joint(), lattice->jointProps()[0]);
    EXPECT_NEAR(all[0]->jointAperture(), 0.0254, 1e-15);
    EXPECT_NEAR(all[0]->jointNormalStiffness(), 22620.5709, 1e-9);
    EXPECT_EQ(all[1]->joint(), nullptr);
}

TEST_F(FractureSets, DfnTrianglesAreAlwaysMappedFromWorldCoordinates) {
    // A vertical DFN triangle from the reference point (0, 0, 0) to (1, 0, 0) and (0, 0, 1)
    // lies in the plane y = 0; turned by an azimuth of 90 degrees (1, 0, 0) goes to (0, 1, 0)
    // and the triangle lies in x = 0.
    buildHandLattice({{0.2, -0.1, 0.3}, {0.2, 0.1, 0.3}, {-0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}}, {{0, 1}, {2, 3}});
    model.azimuth = 90.0;
    auto* set = new JointSetDFN;
    set->triangles.push_back({DVect(1, 0, 0), DVect(0, 0, 1)});
    set->normalStiffness = 3.0;
    model.jointSets.push_back(set);
    addJointSets(*lattice, model, g, &lattice->getSprings(), nullptr, lattice->springCells(), lattice->getNodes());
    ASSERT_EQ(lattice->jointProps().size(), 1u);
    const JointProp* joint = lattice->jointProps().front();
    EXPECT_EQ(joint->jointSetName, "XML");
    EXPECT_NEAR(joint->normal.x(), 1.0, 1e-12);
    EXPECT_NEAR(joint->normal.y(), 0.0, 1e-12);
    const auto all = springs();
    EXPECT_EQ(all[0]->joint(), nullptr);   // crosses y = 0, where the unturned triangle lies
    EXPECT_EQ(all[1]->joint(), joint);     // crosses x = 0
    EXPECT_EQ(all[1]->jointAperture(), 1e-4);
    EXPECT_EQ(all[1]->jointNormalStiffness(), 3e9);
}

class JointLayers : public JointLatticeTest {
protected:
    void SetUp() override {
        JointLatticeTest::SetUp();
        dxf = std::make_unique<DXFData>();
        model.dxfData = dxf.get();
        model.useCadLayers = true;
    }
    void TearDown() override {
        model.dxfData = nullptr;
        JointLatticeTest::TearDown();
    }
    // A DXF layer of count triangles in the plane z = height, and its CAD layer of the type.
    CADLayer* addLayer(const QString& name, int type, int count, double height) {
        auto* layer = new DXFLayer;
        layer->name = name;
        for (int i = 0; i < count; ++i)
            layer->addTriangle({double(i), 0, height}, {double(i) + 1, 0, height}, {double(i), 1, height});
        dxf->layers.push_back(layer);
        auto* cad = new CADLayer(name);
        cad->type = type;
        model.cadLayers.push_back(cad);
        return cad;
    }
    std::unique_ptr<DXFData> dxf;
};

TEST_F(JointLayers, FacetsOfAllJointLayersNumberedInOneSequence) {
    buildHandLattice({{0.2, 0.2, -0.1}, {0.2, 0.2, 0.1}, {1.2, 0.2, 0.9}, {1.2, 0.2, 1.1}}, {{0, 1}, {2, 3}});
    model.useFieldUnits = true;
    CADLayer* a = addLayer("joints a", CADLayer::LayerJoint, 3, 0.0);
    addLayer("seam", CADLayer::LayerSeam, 2, 0.5);
    CADLayer* b = addLayer("joints b", CADLayer::LayerJoint, 5, 1.0);
    a->jointCondition = QStringLiteral("Strong (0.90)");
    a->tensileStrength = 7.0;
    a->cohesion = 3.0;
    a->aperture = 0.5;
    b->frictionAngle = 45.0;
    b->normalStiffness = 2.0;
    output.clear();
    addDXFJointSets(*lattice, model, g, lattice->springCells(), lattice->getNodes(), true, false);

    ASSERT_EQ(lattice->jointProps().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const JointProp* joint = lattice->jointProps()[i];
        EXPECT_EQ(joint->jointId, i);
        EXPECT_EQ(joint->jointNumber, 0);
        EXPECT_EQ(joint->jointSetName, "DXF");
    }
    const JointProp* strong = lattice->jointProps()[0];
    EXPECT_EQ(strong->frictionAngle, 0.90);
    EXPECT_EQ(strong->tensileStrength, 0.0);
    EXPECT_EQ(strong->cohesion, 0.0);
    EXPECT_NEAR(lattice->jointProps()[4]->frictionAngle, 1.0, 1e-12);
    const auto all = springs();
    EXPECT_EQ(all[0]->joint(), lattice->jointProps()[0]);
    EXPECT_NEAR(all[0]->jointAperture(), 0.0127, 1e-15);
    EXPECT_EQ(all[1]->joint(), lattice->jointProps()[4]);
    EXPECT_NEAR(all[1]->jointNormalStiffness(), 2.0 * 22620.5709, 1e-9);
    // One process without an MPI domain reports nothing.
    EXPECT_TRUE(output.texts(kavoro::RecordingOutput::Kind::Progress).isEmpty());
}

// A joint layer drawn as a closed polyline, the 2 m square a b c d a at z = 0: its fan around
// the mean (0.8, 0.8, 0) of the five vertices gives joints 0 to 4 (the last without area), and
// the next layer's facet is joint 5.  A spring through (0.9, 0.85) lies in facet (m, b, c).
TEST_F(JointLayers, AClosedPolylineLayerIsAFanOfAFacetPerVertex) {
    buildHandLattice({{0.9, 0.85, -0.1}, {0.9, 0.85, 0.1}, {0.2, 0.2, 0.9}, {0.2, 0.2, 1.1}}, {{0, 1}, {2, 3}});
    auto* square = new DXFLayer;
    square->name = "square";
    square->lines.append({DVect(0, 0, 0), DVect(2, 0, 0), DVect(2, 2, 0), DVect(0, 2, 0), DVect(0, 0, 0)});
    dxf->layers.push_back(square);
    auto* cad = new CADLayer(QStringLiteral("square"));
    cad->type = CADLayer::LayerJoint;
    model.cadLayers.push_back(cad);
    addLayer("after", CADLayer::LayerJoint, 1, 1.0);
    addDXFJointSets(*lattice, model, g, lattice->springCells(), lattice->getNodes(), true, false);

    ASSERT_EQ(lattice->jointProps().size(), 6u);
    EXPECT_EQ(lattice->jointProps()[4]->normal, DVect(0, 0, 0)) << "the facet closing the fan has no area";
    const auto all = springs();
    EXPECT_EQ(all[0]->joint(), lattice->jointProps()[1]);
    EXPECT_EQ(all[1]->joint(), lattice->jointProps()[5]);
}

TEST_F(JointLayers, JointLayerWithoutFacetsStopsBeforeAnyInsertion) {
    buildHandLattice({{0.2, 0.2, -0.1}, {0.2, 0.2, 0.1}}, {{0, 1}});
    addLayer("good", CADLayer::LayerJoint, 2, 0.0);
    addLayer("empty", CADLayer::LayerJoint, 0, 0.0);
    try {
        addDXFJointSets(*lattice, model, g, lattice->springCells(), lattice->getNodes(), true, false);
        FAIL() << "no exception";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Joint empty does not have facets!"));
    }
    EXPECT_TRUE(lattice->jointProps().empty());
    EXPECT_EQ(springs().front()->joint(), nullptr);

    // With the CAD-layer switch off nothing is looked at.
    model.useCadLayers = false;
    addDXFJointSets(*lattice, model, g, lattice->springCells(), lattice->getNodes(), true, false);
    EXPECT_TRUE(lattice->jointProps().empty());
}

TEST_F(JointLayers, ExcludeJointLayersTakeTheRecordOffSpringsInside) {
    buildBrickLattice(DVect(0, 0, 0), DVect(1.6, 1.4, 1.2), 0.1);
    // Two "Exclude Joint" layers: a closed box (two triangles per face) and an octahedron.
    auto* box = new DXFLayer;
    box->name = "keep out";
    const DVect lo(0.213, 0.187, 0.5), hi(0.717, 0.691, 1.0);
    auto corner = [&](int i) { return DVect(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z()); };
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) box->addQuad(corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3]));
    dxf->layers.push_back(box);
    auto* octahedron = new DXFLayer;
    octahedron->name = "diamond";
    const DVect centre(1.05, 0.8, 0.75);
    const DVect axes[3] = {{0.33, 0.0, 0.0}, {0.0, 0.37, 0.0}, {0.0, 0.0, 0.41}};
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1})
                octahedron->addTriangle(centre + axes[0] * sx, centre + axes[1] * sy, centre + axes[2] * sz);
    dxf->layers.push_back(octahedron);
    for (const char* name : {"keep out", "diamond"}) {
        auto* cad = new CADLayer(name);
        cad->type = CADLayer::LayerExcludeJoint;
        model.cadLayers.push_back(cad);
    }
    SurfaceSet boxFacets, diamondFacets;
    ASSERT_EQ(DXFData::layerExtent(boxFacets, "keep out", *dxf), 12);
    ASSERT_EQ(DXFData::layerExtent(diamondFacets, "diamond", *dxf), 8);

    // A horizontal DXF joint set through the block at z = 0.75.
    auto* set = new JointSetDXF;
    set->usesGlobalCoordinate = false;
    set->faces.addFace({-1, -1, 0.75}, {3, -1, 0.75}, {-1, 3, 0.75});
    set->normalStiffness = 4.0;
    model.jointSets.push_back(set);
    addJointSets(*lattice, model, g, &lattice->getSprings(), nullptr, lattice->springCells(), lattice->getNodes());

    // Each jointed spring is checked against the inside test over the whole facet lists.
    int inside = 0, outside = 0;
    for (const SpringML* s : springs()) {
        if (s->jointNormalStiffness() != 4e9) continue;  // never crossed the joint
        const DVect m = (pos(s->end1()) + pos(s->end2())) * 0.5;
        if (Util::IsInVolume(boxFacets.box, boxFacets.facets, m) ||
            Util::IsInVolume(diamondFacets.box, diamondFacets.facets, m)) {
            ++inside;
            EXPECT_EQ(s->joint(), nullptr);
            EXPECT_EQ(s->jointAperture(), 1e-4);  // the values the insertion wrote stay
        } else {
            ++outside;
            EXPECT_NE(s->joint(), nullptr);
        }
    }
    EXPECT_GT(inside, 30);
    EXPECT_GT(outside, 30);
}

TEST_F(JointLayers, WithoutJointSetsExcludeLayersChangeNothing) {
    buildHandLattice({{0.2, 0.2, -0.1}, {0.2, 0.2, 0.1}}, {{0, 1}});
    JointPass pass(*lattice, model, g, lattice->springCells(), lattice->getNodes());
    JointProp* joint = newJoint(*lattice, DVect(0, 0, 1));
    TriangleJointInserter(pass).insertJointTriangle({-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}, {3, 0, 0}, {0, 3, 0}, joint,
                                                    1e-4, 1.0, 1.0, false, false, false);
    addLayer("all", CADLayer::LayerExcludeJoint, 0, 0.0);
    dxf->layers.back()->addQuad({-5, -5, -5}, {5, -5, -5}, {5, 5, -5}, {-5, 5, -5});
    output.clear();
    addJointSets(*lattice, model, g, &lattice->getSprings(), nullptr, lattice->springCells(), lattice->getNodes());
    EXPECT_EQ(springs().front()->joint(), joint);
    EXPECT_TRUE(output.texts(kavoro::RecordingOutput::Kind::Progress).isEmpty());
}

}  // namespace jointinsertion_triangles_test
