// Rays against polygons: hits inside the face, on an edge and at a vertex, whether the ray
// passes through the surface there, and the polygon's distance tests against triangles and
// boxes, checked against analytic values and brute force.
#include "geometry/geomset.h"
#include "geometry/raygeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace geometry_polygonray_test {

using kavoro::DVect;
using kavoro3d::GeomSet;
using kavoro3d::Intersection;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;
namespace raygeom = kavoro3d::raygeom;

UDPoly* polygonThrough(GeomSet& set, const std::vector<UDNode*>& nodes) {
    UDPoly* p = set.createPoly();
    for (UDNode* n : nodes) set.addNodeToPoly(p, n);
    set.closePoly(p);
    return p;
}

// A grid of (cols + 1) x (rows + 1) nodes at z = 0 with unit squares between them, sharing
// their nodes and edges.
struct SquareGrid {
    SquareGrid(int cols, int rows) {
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i) nodes.push_back(set.createNode({double(i), double(j), 0}));
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                squares.push_back(polygonThrough(set, {at(i, j, cols), at(i + 1, j, cols), at(i + 1, j + 1, cols),
                                                       at(i, j + 1, cols)}));
    }
    UDNode* at(int i, int j, int cols) { return nodes[std::size_t(j * (cols + 1) + i)]; }
    GeomSet set;
    std::vector<UDNode*> nodes;
    std::vector<UDPoly*> squares;
};

TEST(PolygonRay, FaceEdgeAndVertexHitsOfSquares) {
    const DVect down(0, 0, -1);
    SquareGrid one(1, 1);
    UDPoly* square = one.squares[0];
    Intersection face = square->intersectRay({0.5, 0.5, 1}, down, 0.0);
    EXPECT_EQ(face.element, square);
    EXPECT_EQ(face.rayParam, 1.0);
    EXPECT_EQ(face.rayDistance, 1e-9);
    EXPECT_TRUE(face.flag);
    EXPECT_EQ(square->intersectRay({0.5, 0.5, -1}, down, 0.0).element, nullptr); // behind the origin
    EXPECT_EQ(square->intersectRay({0.5, 0.5, 1}, {1, 0, 0}, 0.0).element, nullptr); // along the plane
    EXPECT_EQ(square->intersectRay({1.5, 0.5, 1}, down, 0.0).element, nullptr);       // beside it
    // At a corner of the lone square the vertex is hit, but a quarter of the directions is
    // covered: the ray only touches the surface's boundary.
    Intersection corner = square->intersectRay({1, 1, 3}, down, 0.0);
    EXPECT_EQ(corner.element, one.at(1, 1, 1));
    EXPECT_EQ(corner.rayParam, 3.0);
    EXPECT_FALSE(corner.flag);
    // The vertex wins over the edges that end there; on an outer edge the ray grazes.
    Intersection outer = square->intersectRay({1, 0.5, 1}, down, 0.0);
    EXPECT_EQ(outer.element, square->edge(1));
    EXPECT_FALSE(outer.flag);

    // Four squares around (1, 1): every polygon reports the shared vertex, passing through.
    SquareGrid four(2, 2);
    for (UDPoly* p : four.squares) {
        Intersection hit = p->intersectRay({1, 1, 2}, down, 0.0);
        EXPECT_EQ(hit.element, four.at(1, 1, 2));
        EXPECT_TRUE(hit.flag);
        // Seen from below, and along a slanted ray, the same.
        EXPECT_TRUE(p->intersectRay({1, 1, -2}, DVect(0, 0, 1), 0.0).flag);
        const DVect slant = DVect(0.3, -0.2, -1) / DVect(0.3, -0.2, -1).mag();
        EXPECT_TRUE(p->intersectRay(DVect(1, 1, 0) - slant * 2.0, slant, 0.0).flag);
    }
    // Two squares side by side: the shared edge passes through, the outer ones graze.
    SquareGrid two(2, 1);
    struct Case {
        DVect origin;
        bool passes;
    };
    const Case cases[] = {{{1, 0.5, 1}, true}, {{0, 0.5, 1}, false}, {{0.5, 0, 1}, false}, {{1.5, 1, 1}, false}};
    for (const Case& c : cases) {
        Intersection hit = two.squares[0]->intersectRay(c.origin, down, 0.0);
        if (!hit.element) hit = two.squares[1]->intersectRay(c.origin, down, 0.0);
        ASSERT_NE(hit.element, nullptr);
        EXPECT_EQ(hit.element->getType(), kavoro3d::UDEdge::type_);
        EXPECT_EQ(hit.flag, c.passes) << c.origin.x() << ',' << c.origin.y();
    }
    // A ridge: two triangles on one side of the plane of their edge and the ray graze it; a
    // fold with one on each side passes.
    for (double tilt : {0.5, -0.5}) {
        GeomSet ridge;
        UDNode* a = ridge.createNode({0, 0, 0});
        UDNode* b = ridge.createNode({0, 1, 0});
        UDPoly* left = polygonThrough(ridge, {a, b, ridge.createNode({-1, 0.5, -1})});
        polygonThrough(ridge, {a, b, ridge.createNode({tilt, 0.5, 1})});
        const Intersection hit = left->intersectRay({0, 0.5, 3}, down, 0.0);
        EXPECT_EQ(hit.element, ridge.findEdge(a, b));
        EXPECT_EQ(hit.flag, tilt > 0) << tilt;
    }
}

// The barycentric coordinates and ray parameter of the ray's crossing with the triangle's
// plane, by Cramer's rule; false for a ray parallel to the plane.
bool crossing(const DVect& o, const DVect& d, const DVect& a, const DVect& b, const DVect& c, double* t, double* u,
              double* v) {
    const DVect e1 = b - a;
    const DVect e2 = c - a;
    const DVect p = d.cross(e2);
    const double det = e1.dot(p);
    if (std::abs(det) < 1e-12) return false;
    const DVect s = o - a;
    *u = s.dot(p) / det;
    const DVect q = s.cross(e1);
    *v = d.dot(q) / det;
    *t = e2.dot(q) / det;
    return true;
}

TEST(PolygonRay, RandomRaysThroughTrianglesAgreeWithTheAnalyticCrossing) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int hits = 0;
    int checked = 0;
    for (int k = 0; k < 3000; ++k) {
        GeomSet set;
        const DVect a(u(random), u(random), u(random)), b(u(random), u(random), u(random)),
            c(u(random), u(random), u(random));
        UDPoly* tri = polygonThrough(set, {set.createNode(a), set.createNode(b), set.createNode(c)});
        // Aimed at a point of the triangle's plane, inside or outside it, or away from it.
        const DVect origin(2 * u(random), 2 * u(random), 2 * u(random));
        double w[3] = {u(random) + 0.7, u(random) + 0.7, u(random) + 0.7};
        const double sum = w[0] + w[1] + w[2];
        DVect dir = a * (w[0] / sum) + b * (w[1] / sum) + c * (w[2] / sum) - origin;
        if (k % 4 == 0) dir = dir * -1.0;
        dir = dir / dir.mag();
        double t = 0, bu = 0, bv = 0;
        if (!crossing(origin, dir, a, b, c, &t, &bu, &bv)) continue;
        const double bw = 1.0 - bu - bv;
        // Leave out rays that pass near the boundary or the origin's own plane, where either
        // answer may be right.
        if (std::min({std::abs(bu), std::abs(bv), std::abs(bw)}) < 1e-6 || std::abs(t) < 1e-6) continue;
        const bool inside = bu > 0 && bv > 0 && bw > 0 && t > 0;
        const Intersection hit = tri->intersectRay(origin, dir, 0.0);
        ++checked;
        ASSERT_EQ(hit.element != nullptr, inside) << k;
        if (!inside) continue;
        ++hits;
        EXPECT_EQ(hit.element, tri);
        EXPECT_TRUE(hit.flag);
        EXPECT_NEAR(hit.rayParam, t, 1e-12 * (1 + std::abs(t)));
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(checked, 2500);
}

// The distance of p from the box.
double boxDistance(const kavoro::Cube<double>& box, const DVect& p) {
    double sum = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double out = std::max({box[2 * a] - p[a], 0.0, p[a] - box[2 * a + 1]});
        sum += out * out;
    }
    return std::sqrt(sum);
}

// Points spread over the triangle a-b-c, no farther than its longest side / steps from any
// point of it.
template <typename F>
void sampleTriangle(const DVect& a, const DVect& b, const DVect& c, int steps, F&& f) {
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps - i; ++j) f(a + (b - a) * (double(i) / steps) + (c - a) * (double(j) / steps));
}

double longestSide(const DVect& a, const DVect& b, const DVect& c) {
    return std::max({(b - a).mag(), (c - b).mag(), (a - c).mag()});
}

TEST(PolygonProximity, TriangleDistancesAgreeWithSampling) {
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    constexpr int steps = 40;
    for (int k = 0; k < 150; ++k) {
        const DVect a(u(random), u(random), u(random)), b(u(random), u(random), u(random)),
            c(u(random), u(random), u(random));
        const DVect shift(2 * u(random), 2 * u(random), 2 * u(random));
        const DVect d = DVect(u(random), u(random), u(random)) + shift, e = DVect(u(random), u(random), u(random)) + shift,
                    f = DVect(u(random), u(random), u(random)) + shift;
        // The point of a triangle nearest to p is no farther than any sample of it.
        const DVect p(2 * u(random), 2 * u(random), 2 * u(random));
        const double nearest = (raygeom::closestTrianglePoint(a, b, c, p) - p).mag();
        double sampled = DBL_MAX;
        sampleTriangle(a, b, c, steps, [&](const DVect& s) { sampled = std::min(sampled, (s - p).mag()); });
        EXPECT_LE(nearest, sampled + 1e-12);
        EXPECT_GE(nearest, sampled - longestSide(a, b, c) / steps - 1e-12);
        // The distance of two triangles: against the samples of one measured to the other.
        const double exact = raygeom::distanceTriangleTriangle(a, b, c, d, e, f);
        double upper = DBL_MAX;
        sampleTriangle(a, b, c, steps, [&](const DVect& s) {
            upper = std::min(upper, (raygeom::closestTrianglePoint(d, e, f, s) - s).mag());
        });
        EXPECT_LE(exact, upper + 1e-12) << k;
        EXPECT_GE(exact, upper - longestSide(a, b, c) / steps - 1e-12) << k;
    }
}

TEST(PolygonProximity, PolygonAgainstTrianglesAndBoxes) {
    // A quadrilateral and a triangle parallel to it at height 0.25: the boundary counts.
    GeomSet set;
    UDPoly* quad = polygonThrough(set, {set.createNode({0, 0, 0}), set.createNode({2, 0, 0}), set.createNode({2, 1, 0}),
                                        set.createNode({0, 1, 0})});
    const DVect a(0.5, 0.5, 0.25), b(1.5, 0.5, 0.25), c(1, 0.8, 0.25);
    EXPECT_TRUE(quad->isCloserThanDistToTriangle(a, b, c, 0.25));
    EXPECT_FALSE(quad->isCloserThanDistToTriangle(a, b, c, 0.2499999));
    UDPoly* open = set.createPoly();
    set.addNodeToPoly(open, set.findNodeWithID(1));
    set.addNodeToPoly(open, set.findNodeWithID(2));
    EXPECT_FALSE(open->isCloserThanDistToTriangle(a, b, c, 100.0));
    // A box the polygon passes through is close at any distance; one apart along an axis is
    // not.
    EXPECT_TRUE(quad->isCloserThanDistToExtent({0.5, 1.5, 0.2, 0.8, -0.1, 0.1}, 0.0));
    EXPECT_FALSE(quad->isCloserThanDistToExtent({0.5, 1.5, 0.2, 0.8, 0.3, 0.4}, 0.29));
    EXPECT_TRUE(quad->isCloserThanDistToExtent({0.5, 1.5, 0.2, 0.8, 0.3, 0.4}, 0.3));

    // Random triangles against random boxes, against the distance of samples of the triangle.
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    constexpr int steps = 60;
    int near = 0;
    int far = 0;
    for (int k = 0; k < 400; ++k) {
        GeomSet s;
        const DVect p(u(random), u(random), u(random)), q(u(random), u(random), u(random)),
            r(u(random), u(random), u(random));
        UDPoly* tri = polygonThrough(s, {s.createNode(p), s.createNode(q), s.createNode(r)});
        const DVect lo(1.5 * u(random), 1.5 * u(random), 1.5 * u(random));
        const DVect size(0.5 * (u(random) + 1.0), 0.5 * (u(random) + 1.0), 0.5 * (u(random) + 1.0));
        const kavoro::Cube<double> box(lo, lo + size);
        const double dist = 0.4 * (u(random) + 1.0);
        double sampled = DBL_MAX;
        sampleTriangle(p, q, r, steps, [&](const DVect& x) { sampled = std::min(sampled, boxDistance(box, x)); });
        const double slack = longestSide(p, q, r) / steps;
        const bool answer = tri->isCloserThanDistToExtent(box, dist);
        if (sampled < dist) {
            EXPECT_TRUE(answer) << k;
            ++near;
        } else if (sampled - slack > dist) {
            EXPECT_FALSE(answer) << k;
            ++far;
        }
    }
    EXPECT_GT(near, 50);
    EXPECT_GT(far, 50);
}

} // namespace geometry_polygonray_test

namespace geometry_polygonray_test {

// Nodes and edges answer the same two proximity questions as polygons: a node strictly
// closer than the distance to a triangle, an edge within it (the boundary counts), and both
// within the distance of a box, the boundary included.
TEST(PolygonProximity, NodesAndEdgesAgainstTrianglesAndBoxes) {
    GeomSet set;
    const DVect a(-1, -1, 0), b(1, -1, 0), c(0, 1, 0);
    UDNode* above = set.createNode({0, 0, 1});
    EXPECT_FALSE(above->isCloserThanDistToTriangle(a, b, c, 1.0));
    EXPECT_TRUE(above->isCloserThanDistToTriangle(a, b, c, 1.0000001));
    UDNode* left = set.createNode({-1, 0, 1});
    UDNode* right = set.createNode({1, 0, 1});
    kavoro3d::UDEdge* across = set.createEdge(left, right);
    EXPECT_TRUE(across->isCloserThanDistToTriangle(a, b, c, 1.0));
    EXPECT_FALSE(across->isCloserThanDistToTriangle(a, b, c, 0.9999999));

    // A node beside a face, an edge and a corner of the unit cube, at exactly the distance.
    const kavoro::Cube<double> cube(0, 1, 0, 1, 0, 1);
    struct NodeCase {
        DVect at;
        double dist;
        bool close;
    };
    const NodeCase nodeCases[] = {
        {{0.5, 0.5, 1.5}, 0.5, true},          {{0.5, 0.5, 1.5}, 0.4999999, false},
        {{1.375, 1.5, 0.5}, 0.625, true},      {{1.375, 1.5, 0.5}, 0.6249999, false},
        {{1.5, 1.5, 1.25}, 0.75, true},        {{1.5, 1.5, 1.25}, 0.7499999, false},
        // Within 0.6 of the cube along each axis on its own, 0.75 from its corner.
        {{1.5, 1.5, 1.25}, 0.6, false},        {{0.25, 0.75, 0.5}, 0.0, true},
    };
    for (const NodeCase& k : nodeCases)
        EXPECT_EQ(set.createNode(k.at)->isCloserThanDistToExtent(cube, k.dist), k.close) << k.at.x() << " " << k.dist;

    // A segment inside a box is close at any distance; so is one that crosses a face of a long
    // box while its point nearest to the box's centre lies outside it.
    UDNode* p = set.createNode({0.2, 0.2, 0.2});
    UDNode* q = set.createNode({0.8, 0.8, 0.8});
    EXPECT_TRUE(set.createEdge(p, q)->isCloserThanDistToExtent(cube, 0.0));
    const kavoro::Cube<double> bar(0, 10, 0, 1, 0, 1);
    kavoro3d::UDEdge* clipping = set.createEdge(set.createNode({8.5, -2.6, 0.5}), set.createNode({10.5, 1.4, 0.5}));
    ASSERT_FALSE(bar.contains(clipping->getClosestPoint(bar.centre())));
    EXPECT_TRUE(clipping->isCloserThanDistToExtent(bar, 0.0));
    EXPECT_FALSE(clipping->isCloserThanDistToExtent({0, 10, 2, 3, 0, 1}, 0.5));
    // An edge with a missing end is close to nothing.
    kavoro3d::UDEdge* loose = set.createEdge(p, nullptr);
    EXPECT_FALSE(loose->isCloserThanDistToTriangle(a, b, c, 100.0));
    EXPECT_FALSE(loose->isCloserThanDistToExtent(cube, 100.0));

    // Random nodes and segments against random boxes: nodes by their exact distance, segments
    // against the distance of samples along them.
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    constexpr int steps = 200;
    int near = 0;
    int far = 0;
    for (int k = 0; k < 600; ++k) {
        const DVect lo(1.5 * u(random), 1.5 * u(random), 1.5 * u(random));
        const DVect size(0.5 * (u(random) + 1.0), 0.5 * (u(random) + 1.0), 0.5 * (u(random) + 1.0));
        const kavoro::Cube<double> box(lo, lo + size);
        const double dist = 0.4 * (u(random) + 1.0);
        const DVect s(2 * u(random), 2 * u(random), 2 * u(random)), t(2 * u(random), 2 * u(random), 2 * u(random));
        UDNode* ns = set.createNode(s);
        EXPECT_EQ(ns->isCloserThanDistToExtent(box, dist), boxDistance(box, s) <= dist) << k;
        double sampled = DBL_MAX;
        for (int i = 0; i <= steps; ++i) sampled = std::min(sampled, boxDistance(box, s + (t - s) * (double(i) / steps)));
        const bool answer = set.createEdge(ns, set.createNode(t))->isCloserThanDistToExtent(box, dist);
        if (sampled < dist) {
            EXPECT_TRUE(answer) << k;
            ++near;
        } else if (sampled - (t - s).mag() / steps > dist) {
            EXPECT_FALSE(answer) << k;
            ++far;
        }
    }
    EXPECT_GT(near, 50);
    EXPECT_GT(far, 100);
}

} // namespace geometry_polygonray_test
