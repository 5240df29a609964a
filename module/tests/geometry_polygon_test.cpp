// Polygon measures and shape tests against closed-form values.
#include "geometry/polygonshape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace geometry_polygon_test {

using kavoro::Cube;
using kavoro::DVect;
namespace poly = kavoro3d::polygon;

constexpr double pi = 3.141592653589793;

void expectNear(const DVect& a, const DVect& b, double tol) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

// A regular n-gon of circumradius r about centre in the plane of the orthonormal pair (e1, e2),
// counter-clockwise seen from e1 x e2.
std::vector<DVect> regularPolygon(unsigned n, double r, const DVect& centre, const DVect& e1, const DVect& e2) {
    std::vector<DVect> s;
    for (unsigned i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n;
        s.push_back(centre + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a)));
    }
    return s;
}

TEST(PolygonShape, RegularPolygonsHaveTheirAreaNormalAndCentre) {
    const DVect e1 = DVect(1, 2, 2) / 3.0;
    const DVect e2 = DVect(2, 1, -2) / 3.0;
    const DVect axis = e1.cross(e2);
    const DVect centre(4, -1, 2.5);
    for (unsigned n : {3u, 4u, 5u, 6u, 7u, 12u, 100u}) {
        SCOPED_TRACE(n);
        const double r = 2.5;
        const std::vector<DVect> s = regularPolygon(n, r, centre, e1, e2);
        const double exact = 0.5 * n * r * r * std::sin(2 * pi / n);
        EXPECT_NEAR(poly::area(s.data(), n), exact, 1e-12 * exact);
        expectNear(poly::normal(s.data(), n), axis, 1e-12);
        expectNear(poly::centroid(s.data(), n), centre, 1e-12);
        const auto [areaVector, mean] = poly::areaVectorAndCentroid(s.data(), n);
        expectNear(areaVector, axis * exact, 1e-11);
        expectNear(mean, centre, 1e-12);
        EXPECT_TRUE(poly::isPlanar(s.data(), n, true, 1e-7));
        EXPECT_TRUE(poly::isConvex(s.data(), n, true, 1e-7));
        EXPECT_TRUE(poly::isProjectionInside(s.data(), n, centre + axis * 3.0, nullptr, 1e-7));

        const std::vector<DVect> reversed(s.rbegin(), s.rend());
        expectNear(poly::normal(reversed.data(), n), -axis, 1e-12);
        EXPECT_NEAR(poly::area(reversed.data(), n), exact, 1e-12 * exact);
    }
}

TEST(PolygonShape, WarpedQuadrilateralMatchesItsClosedForms) {
    // The unit square with its last corner raised by h: the corner cross products sum to
    // (2h, -2h, 4), each vertex lies h / (2 |(h, -h, 2)|) off the mean plane, and the fan about
    // the mean has two triangle pairs of areas sqrt(h^2/16 + 1/4) / 2 and sqrt(5h^2/16 + 1/4) / 2.
    for (double h : {0.001, 0.1, 0.5}) {
        SCOPED_TRACE(h);
        const DVect s[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, h}};
        expectNear(poly::centroid(s, 4), DVect(0.5, 0.5, h / 4), 1e-15);
        expectNear(poly::normal(s, 4), DVect(h, -h, 2) / std::sqrt(2 * h * h + 4), 1e-15);
        const double area = std::sqrt(h * h / 16 + 0.25) + std::sqrt(5 * h * h / 16 + 0.25);
        EXPECT_NEAR(poly::area(s, 4), area, 1e-14);
        const double deviation = h / (2 * std::sqrt(2 * h * h + 4));
        const double ratio = deviation * std::sqrt(0.5 + h * h / 16) / area;
        EXPECT_TRUE(poly::isPlanar(s, 4, true, ratio * 1.001));
        EXPECT_FALSE(poly::isPlanar(s, 4, true, ratio * 0.999));
        EXPECT_TRUE(poly::isConvex(s, 4, true, 1e-7));
    }
    const DVect slight[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.001}};
    EXPECT_TRUE(poly::isPlanar(slight, 4, true, 1e-3));
    EXPECT_FALSE(poly::isPlanar(slight, 4, true, 1e-7));
}

TEST(PolygonShape, ConcaveOutlinesAreNotConvexAndTheirFanAreaIsAboutTheMean) {
    const DVect l[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    EXPECT_FALSE(poly::isConvex(l, 6, true, 1e-7));
    EXPECT_NEAR(poly::area(l, 6), 3.0, 1e-14);
    EXPECT_TRUE(poly::isPlanar(l, 6, true, 1e-7));

    const DVect pentagon[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 1, 0}, {0, 4, 0}};
    EXPECT_FALSE(poly::isConvex(pentagon, 5, true, 1e-7));
    expectNear(poly::centroid(pentagon, 5), DVect(2.2, 1.8, 0), 1e-15);
    EXPECT_NEAR(poly::area(pentagon, 5), 13.2, 1e-13);

    const DVect square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_FALSE(poly::isPlanar(square, 4, false, 1e-7));
    EXPECT_FALSE(poly::isConvex(square, 4, false, 1e-7));
    EXPECT_FALSE(poly::isConvex(square, 2, true, 1e-7));
}

TEST(PolygonShape, EveryTriangleIsPlanarAndConvex) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int n = 0; n < 100; ++n) {
        const DVect s[] = {{u(random), u(random), u(random)}, {u(random), u(random), u(random)},
                           {u(random), u(random), u(random)}};
        EXPECT_TRUE(poly::isPlanar(s, 3, true, 0.0));
        EXPECT_TRUE(poly::isConvex(s, 3, true, -1.0));
        const double a = 0.5 * (s[1] - s[0]).cross(s[2] - s[0]).mag();
        EXPECT_NEAR(poly::area(s, 3), a, 1e-12 * a);
    }
}

TEST(PolygonShape, ProjectionsAndClosestPointsOfTheUnitSquare) {
    const DVect square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(poly::extent(square, 4), Cube<double>(0, 1, 0, 1, 0, 0));
    EXPECT_EQ(poly::edgeVector(square, 4, 3), DVect(0, -1, 0));
    EXPECT_EQ(poly::edgeVector(square, 4, 4), DVect(0, 0, 0));
    DVect projected;
    EXPECT_TRUE(poly::isProjectionInside(square, 4, {0.5, 0.5, 7}, &projected, 1e-7));
    EXPECT_EQ(projected, DVect(0.5, 0.5, 0));
    EXPECT_FALSE(poly::isProjectionInside(square, 4, {0.5, 0, 0}, nullptr, 1e-7));
    EXPECT_FALSE(poly::isProjectionInside(square, 4, {1.5, 0.5, 0}, nullptr, 1e-7));
    struct Case {
        DVect p, closest;
    };
    const Case cases[] = {{{0.5, 0.5, 7}, {0.5, 0.5, 0}}, {{2, 2, 0}, {1, 1, 0}}, {{0.5, -1, 0}, {0.5, 0, 0}},
                          {{-3, 0.25, 4}, {0, 0.25, 0}}};
    for (const Case& c : cases) EXPECT_EQ(poly::closestPoint(square, 4, c.p), c.closest);

    EXPECT_TRUE(poly::extent(square, 0).isEmpty());
    EXPECT_EQ(poly::area(square, 0), 0.0);
    EXPECT_EQ(poly::normal(square, 0), DVect(0, 0, 0));
}

} // namespace geometry_polygon_test
