// The clipping geometry of cut planes: which side points, edges and faces lie on for one
// plane, a wedge and an octant, the crossing points and cap faces on the cut surface, the
// regions a render target clips to, and a target without clipping of its own receiving only
// the parts of its primitives inside the region.
#include "plendor005_64/cutplane.h"
#include "plendor005_64/rendertarget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cutplane_test {

using namespace didodave;

CPVertex vertex(double x, double y, double z) {
    CPVertex v;
    v.position = DVect(x, y, z);
    return v;
}

CPEdge edge(const DVect& a, const DVect& b) {
    CPEdge e;
    e.start.position = a;
    e.end.position = b;
    e.mark = true;
    return e;
}

CPFace square(double z, const QVariant& tag) {
    // The square -1..1 in x and y at height z.
    CPFace f;
    f.tag = tag;
    f.vertices = {vertex(-1, -1, z), vertex(1, -1, z), vertex(1, 1, z), vertex(-1, 1, z)};
    return f;
}

// Shoelace area of a face lying in a plane z = const.
double areaXY(const CPFace& f) {
    double a = 0.0;
    const std::size_t n = f.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const DVect& p = f.vertices[i].position;
        const DVect& q = f.vertices[(i + 1) % n].position;
        a += p.x() * q.y() - q.x() * p.y();
    }
    return std::abs(a) / 2.0;
}

TEST(CutPlaneShapes, PointsAreInFrontOrBehindEachShape) {
    CPSimple plane;  // normal (0, 0, 1) through the origin
    CPWedge wedge;   // front: x >= 0 and y >= 0
    CPOctant octant; // front: x, y, z >= 0
    struct Case {
        const char* name;
        const CPPlane* shape;
        DVect p;
        bool front;
        double distance;
    };
    const Case cases[] = {
        {"on the plane counts as in front", &plane, {3, 4, 0}, true, 0.0},
        {"above the plane", &plane, {0, 0, 2}, true, 2.0},
        {"below the plane", &plane, {0, 0, -0.5}, false, -0.5},
        {"inside the wedge", &wedge, {1, 1, 0}, true, 1.0},
        {"behind the wedge's second plane", &wedge, {1, -1, 0}, false, -1.0},
        {"on the wedge's shared line", &wedge, {0, 0, 5}, true, 0.0},
        {"wedge clearance is the nearer plane", &wedge, {2, 3, 0}, true, 2.0},
        {"behind the wedge's first plane", &wedge, {-1, 5, 0}, false, -1.0},
        {"on the octant's third plane", &octant, {1, 1, 0}, true, 0.0},
        {"on the octant's first plane", &octant, {0, 1, 1}, true, 0.0},
        {"on the octant's second plane", &octant, {1, 0, 1}, true, 0.0},
        {"below the octant", &octant, {1, 1, -2}, false, -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape->isVertexOnFrontside(vertex(c.p.x(), c.p.y(), c.p.z())), c.front);
        EXPECT_EQ(c.shape->isVertexOnBackside(vertex(c.p.x(), c.p.y(), c.p.z())), !c.front);
        EXPECT_DOUBLE_EQ(c.shape->shortestDistance(vertex(c.p.x(), c.p.y(), c.p.z())), c.distance);
    }
}

TEST(CutPlaneShapes, DerivedDirectionsOfTheDefaultWedge) {
    const CPWedge wedge;
    EXPECT_EQ(wedge.edge(0, 1), DVect(0, 0, -1));
    EXPECT_EQ(wedge.side(0, 1), DVect(0, 1, 0));
    EXPECT_EQ(wedge.side(1, 0), DVect(1, 0, 0));
}

TEST(CutPlaneShapes, VertexListsCrossTheSurface) {
    CPSimple plane;
    CPWedge wedge;
    struct Case {
        const char* name;
        const CPPlane* shape;
        CPVertexList list;
        bool crosses;
    };
    const Case cases[] = {
        {"empty", &plane, {}, false},
        {"one vertex", &plane, {vertex(0, 0, -1)}, false},
        {"one on the plane, the others in front", &plane, {vertex(0, 0, 0), vertex(0, 0, 1), vertex(1, 0, 2)}, false},
        {"one on the plane and one behind", &plane, {vertex(0, 0, 0), vertex(0, 0, -1)}, true},
        // Plane 1 (x = 0) crossed where y < 0, outside its surface piece: the whole planes count.
        {"wedge plane crossed outside its piece", &wedge, {vertex(-1, -5, 0), vertex(1, -5, 0)}, true},
        {"wedge both inside", &wedge, {vertex(1, 1, 0), vertex(2, 3, 0)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape->doesVertexListCrossSurface(c.list), c.crosses);
    }
}

TEST(CutPlaneShapes, WedgeSplitsEdgesAtItsSurface) {
    const CPWedge wedge;
    struct Case {
        const char* name;
        DVect a, b;
        std::vector<std::pair<DVect, DVect>> front, back;
    };
    const Case cases[] = {
        {"one crossing, both ends equally clear", {-1, 1, 0}, {1, 1, 0}, {{{1, 1, 0}, {0, 1, 0}}}, {{{-1, 1, 0}, {0, 1, 0}}}},
        {"two crossings", {-1, 2, 0}, {2, -1, 0}, {{{0, 1, 0}, {1, 0, 0}}},
         {{{-1, 2, 0}, {0, 1, 0}}, {{2, -1, 0}, {1, 0, 0}}}},
        {"crosses both planes outside their pieces", {1, -2, 0}, {-2, 1, 0}, {}, {{{1, -2, 0}, {-2, 1, 0}}}},
        {"both ends behind plane 2", {-3, -1, 0}, {3, -2, 0}, {}, {{{-3, -1, 0}, {3, -2, 0}}}},
        {"both ends inside", {1, 1, 0}, {2, 3, 1}, {{{1, 1, 0}, {2, 3, 1}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPEdgeList front, back;
        EXPECT_EQ(wedge.isEdgeOnFrontside(edge(c.a, c.b), &front), !c.front.empty());
        EXPECT_EQ(wedge.isEdgeOnBackside(edge(c.a, c.b), &back), !c.back.empty());
        ASSERT_EQ(front.size(), c.front.size());
        ASSERT_EQ(back.size(), c.back.size());
        const auto near = [](const DVect& a, const DVect& b) { return (a - b).mag() < 1e-12; };
        for (std::size_t i = 0; i < front.size(); ++i) {
            EXPECT_TRUE(near(front[i].start.position, c.front[i].first)) << i;
            EXPECT_TRUE(near(front[i].end.position, c.front[i].second)) << i;
        }
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_TRUE(near(back[i].start.position, c.back[i].first)) << i;
            EXPECT_TRUE(near(back[i].end.position, c.back[i].second)) << i;
        }
        // A built edge loses the mark; an edge passed on whole keeps it.
        const bool whole = c.front.size() + c.back.size() == 1 &&
                           (c.front.empty() ? c.back[0].first == c.a && c.back[0].second == c.b
                                            : c.front[0].first == c.a && c.front[0].second == c.b);
        for (const CPEdge& e : front) EXPECT_EQ(e.mark, whole);
        for (const CPEdge& e : back) EXPECT_EQ(e.mark, whole);
    }
}

TEST(CutPlaneShapes, FacesAreSplitIntoPartsThatKeepTheirTag) {
    // The square -1..1 at z = 0.5 (octant) or z = 0 (plane and wedge), cut at the origin.
    CPSimple plane;
    plane.initialize(DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 0, 0));
    CPWedge wedge;
    CPOctant octant;
    struct Case {
        const char* name;
        const CPPlane* shape;
        double z;
        double frontArea;
        int backParts;
        double backArea;
    };
    const Case cases[] = {
        {"plane x = 0 halves it", &plane, 0.0, 2.0, 1, 2.0},
        {"wedge keeps a quarter in front, three pieces behind", &wedge, 0.0, 1.0, 3, 3.0},
        {"octant above its corner: as the wedge", &octant, 0.5, 1.0, 3, 3.0},
        {"octant: all of it behind the third plane", &octant, -0.5, 0.0, 4, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPFace face = square(c.z, 7);
        CPFaceList front, back;
        EXPECT_EQ(c.shape->isFaceOnFrontside(face, &front), c.frontArea > 0.0);
        EXPECT_TRUE(c.shape->isFaceOnBackside(face, &back) || back.empty());
        double fa = 0.0, ba = 0.0;
        for (const CPFace& f : front) fa += areaXY(f);
        for (const CPFace& f : back) ba += areaXY(f);
        EXPECT_NEAR(fa, c.frontArea, 1e-12);
        EXPECT_EQ(int(back.size()), c.backParts);
        EXPECT_NEAR(ba, c.backArea, 1e-12);
        for (const CPFace& f : front) EXPECT_EQ(f.tag.toInt(), 7);
        for (const CPFace& f : back) EXPECT_EQ(f.tag.toInt(), 7);
    }
    // Calling twice with one list appends twice.
    CPFaceList twice;
    wedge.isFaceOnFrontside(square(0, 1), &twice);
    wedge.isFaceOnFrontside(square(0, 1), &twice);
    EXPECT_EQ(twice.size(), 2u);
    // A face wholly in front has nothing behind, and the back test still answers true.
    CPFaceList none;
    CPFace inside;
    inside.vertices = {vertex(1, 1, 0), vertex(2, 1, 0), vertex(2, 2, 0)};
    EXPECT_TRUE(wedge.isFaceOnBackside(inside, &none));
    EXPECT_TRUE(none.empty());
}

// The unit cube 0..1 cut by the plane z = 0.25: one square cap of area 1.
TEST(CutPlaneShapes, CapsCloseASolidAlongTheCut) {
    const DVect c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    CPFaceList solid;
    for (const auto& f : faces) {
        CPFace face;
        for (int k : f) face.vertices.push_back(vertex(c[k].x(), c[k].y(), c[k].z()));
        solid.push_back(face);
    }
    CPSimple plane;
    plane.initialize(DVect(0, 0, 0.25), DVect(0, 0, 1), DVect(0, 0, 0));
    CPFaceList caps;
    ASSERT_TRUE(plane.isSolidOnSurface(solid, &caps));
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0].vertices.size(), 4u);
    EXPECT_NEAR(areaXY(caps[0]), 1.0, 1e-12);
    for (const CPVertex& v : caps[0].vertices) EXPECT_DOUBLE_EQ(v.position.z(), 0.25);
    // A plane that misses the solid leaves the cap list as it was.
    CPSimple above;
    above.initialize(DVect(0, 0, 2), DVect(0, 0, 1), DVect(0, 0, 0));
    EXPECT_FALSE(above.isSolidOnSurface(solid, &caps));
    EXPECT_EQ(caps.size(), 1u);
    // The default octant moved to (0.5, 0.5, 0.5): each plane's cap is a quarter of the
    // cube's section, cut back to the plane's surface piece.
    CPOctant octant;
    octant.setOrigin(DVect(0.5, 0.5, 0.5));
    CPFaceList corner;
    ASSERT_TRUE(octant.isSolidOnSurface(solid, &corner));
    ASSERT_EQ(corner.size(), 3u);
    for (const CPFace& f : corner) {
        double area = 0.0;
        // Area of a planar polygon from the cross products of its corners.
        DVect sum(0, 0, 0);
        for (std::size_t i = 0; i < f.vertices.size(); ++i)
            sum += f.vertices[i].position.cross(f.vertices[(i + 1) % f.vertices.size()].position);
        area = sum.mag() / 2.0;
        EXPECT_NEAR(area, 0.25, 1e-12);
    }
}

TEST(CutPlaneShapes, InitializeAndCopySetTheNormals) {
    CPSimple a, b;
    a.initialize(DVect(1, 2, 3), DVect(0, 2, 0), DVect(5, 5, 5));
    b.initialize(DVect(1, 2, 3), DVect(0, 2, 0), DVect(-1, 0, 0));
    EXPECT_EQ(a.orientation(0).getNormal(), b.orientation(0).getNormal());
    EXPECT_EQ(a.orientation(0).getNormal(), DVect(0, 1, 0));
    CPWedge wedge;
    wedge.initialize(DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0));  // N1 = a x b, N2 = a
    EXPECT_EQ(wedge.orientation(0).getNormal(), DVect(0, 0, 1));
    EXPECT_EQ(wedge.orientation(1).getNormal(), DVect(1, 0, 0));
    CPOctant octant;
    octant.initialize(DVect(0, 0, 0), DVect(0, 1, 0), DVect(0, 0, 1));  // N3 = a x b
    EXPECT_EQ(octant.orientation(2).getNormal(), DVect(1, 0, 0));
    CPWedge copy;
    copy.copy(&wedge);
    EXPECT_EQ(copy.orientation(0).getNormal(), DVect(0, 0, 1));
    // A shape of another kind gives only its origin.
    CPWedge other;
    other.copy(&a);
    EXPECT_EQ(other.origin(), DVect(1, 2, 3));
    EXPECT_EQ(other.orientation(0).getNormal(), DVect(1, 0, 0));
}

// Regions: a point is kept by the front region exactly when the shape says it is in front, and
// by exactly one back piece otherwise.
TEST(CutPlaneShapes, ClipRegionsMatchTheShapesSides) {
    CPOctant octant;
    octant.setOrigin(DVect(0.1, -0.2, 0.3));
    CPWedge wedge;
    wedge.orientation(1).setNormal(DVect(1, 1, 0));
    wedge.update();
    const CPPlane* shapes[] = {&octant, &wedge};
    const auto holds = [](const std::vector<ClipHalfSpace>& region, const DVect& p) {
        for (const ClipHalfSpace& h : region)
            if (h.normal.dot(p) + h.offset < 0.0) return false;
        return true;
    };
    for (const CPPlane* shape : shapes) {
        for (int i = 0; i < 343; ++i) {
            const DVect p(i % 7 - 3.05, (i / 7) % 7 - 3.05, i / 49 - 3.05);
            const bool front = shape->isVertexOnFrontside(vertex(p.x(), p.y(), p.z()));
            EXPECT_EQ(holds(shape->frontRegion(), p), front);
            int pieces = 0;
            for (const auto& region : shape->backRegions()) pieces += holds(region, p) ? 1 : 0;
            EXPECT_EQ(pieces, front ? 0 : 1) << p.x() << " " << p.y() << " " << p.z();
        }
    }
}

// Records the primitives that reach begin, setVertex and end.
class Recorder : public RenderTarget {
public:
    void setColor(const QColor&) override {}
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString&) override {}
    void begin(Object kind) override { kinds.push_back(kind); }
    void setVertex(const kavoro::DVect& p) override { vertices.push_back(p); }
    void end() override {}
    bool getVertexArraysOK() const override { return false; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return QSize(1, 1); }
    const View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }
    std::vector<Object> kinds;
    std::vector<DVect> vertices;
};

TEST(CutPlaneShapes, ATargetWithoutClippingGetsOnlyThePartsInsideTheRegion) {
    // Two lines and one quad, clipped to x <= 0.5.
    const float lines[] = {0, 0, 0, 1, 0, 0, /**/ 0.8f, 1, 0, 0.9f, 1, 0};
    const float quad[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    Recorder target;
    target.setClipRegion({{DVect(-1, 0, 0), 0.5}});
    target.drawArray(RenderTarget::Lines, lines, nullptr, 4);
    ASSERT_EQ(target.vertices.size(), 2u);  // the second line lies wholly outside
    EXPECT_EQ(target.vertices[0], DVect(0, 0, 0));
    EXPECT_EQ(target.vertices[1], DVect(0.5, 0, 0));
    target.vertices.clear();
    target.drawArray(RenderTarget::Quads, quad, nullptr, 4);
    ASSERT_EQ(target.vertices.size(), 6u);  // the kept rectangle as two triangles
    double area = 0.0;
    for (int t = 0; t < 2; ++t) {
        const DVect a = target.vertices[std::size_t(3 * t)], b = target.vertices[std::size_t(3 * t + 1)],
                    c = target.vertices[std::size_t(3 * t + 2)];
        area += (b - a).cross(c - a).mag() / 2.0;
        for (const DVect* p : {&a, &b, &c}) EXPECT_LE(p->x(), 0.5);
    }
    EXPECT_NEAR(area, 0.5, 1e-7);
    // Without a region everything passes unchanged.
    target.vertices.clear();
    target.setClipRegion({});
    target.drawArray(RenderTarget::Lines, lines, nullptr, 4);
    EXPECT_EQ(target.vertices.size(), 4u);
}

}  // namespace cutplane_test
