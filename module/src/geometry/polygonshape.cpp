/*
 * Computes area, normal, planarity, convexity and nearest points of a polygon from plain vertex
 * arrays, without keeping any state. The core functions take the edge vectors along with the
 * vertices; the shorter overloads treat the vertices as a closed loop, derive those vectors with
 * loopSteps and pass them on. Triangles mostly take a direct path. Nearest points are found by
 * projecting onto the plane first and falling back to the edges when the projection is not inside.
 */
#include "geometry/polygonshape.h"

#include "geometry/plane.h"

#include "ostrel005_64/farray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kavoro3d::polygon {

namespace {

// Wraps any index into 0 to n - 1. The remainder of a negative number is negative in C++, hence
// the added n: for n = 4, -1 becomes 3 and 4 becomes 0. n must not be 0.
const DVect& polyVertex(const DVect* s, unsigned n, long i) { return s[((i % long(n)) + long(n)) % long(n)]; }

// The edge vectors of the closed polygon through the vertices.
using Steps = kavoro::FArray<DVect, 16>;
Steps loopSteps(const DVect* s, unsigned n) {
    Steps steps;
    for (unsigned i = 0; i < n; ++i) steps.push_back(polyVertex(s, n, long(i) + 1) - s[i]);
    return steps;
}

} // namespace

DVect centroid(const DVect* s, unsigned n) {
    DVect sum(0.0, 0.0, 0.0);
    for (unsigned i = 0; i < n; ++i) sum += s[i];
    // Divides by n, so callers have to rule out an empty polygon first, as area and closestPoint
    // do.
    return sum / double(n);
}

Cube<double> extent(const DVect* s, unsigned n) {
    Cube<double> box;
    for (unsigned i = 0; i < n; ++i) box.expandToInclude(s[i]);
    return box;
}

std::pair<DVect, DVect> areaVectorAndCentroid(const DVect* s, const DVect* u, unsigned n) {
    // A triangle does not read u. The vertices (0, 0), (1, 0), (0, 1) give (0, 0, 0.5).
    if (n == 3) return {(s[2] - s[1]).cross(s[0] - s[1]) * 0.5, (s[0] + s[1] + s[2]) / 3.0};
    const DVect c = centroid(s, n);
    DVect a(0.0, 0.0, 0.0);
    // Adds the triangles between each edge and the mean as vectors, so parts swept in the opposite
    // sense at a concave corner cancel. In the unit square each cross product is 0.5; the sum 2 is
    // halved to 1.
    for (unsigned i = 0; i < n; ++i) a += u[i].cross(c - s[i]);
    return {a * 0.5, c};
}

DVect normal(const DVect* s, const DVect* u, unsigned n) {
    DVect sum(0.0, 0.0, 0.0);
    if (n == 3) {
        sum = (s[2] - s[1]).cross(s[0] - s[1]);
    } else {
        // Corners that turn the other way subtract, so the majority by size sets the direction.
        // Corner i lies between edge i - 1 and edge i, and corner 0 takes the last edge.
        for (unsigned i = 0; i < n; ++i) sum += u[i == 0 ? n - 1 : i - 1].cross(u[i]);
    }
    const double len = sum.mag();
    return len != 0.0 ? sum / len : sum;
}

bool isPlanar(const DVect* s, unsigned n, const DVect& normal, double area, double tolerance) {
    const DVect c = centroid(s, n);
    Plane plane;
    plane.setOrigin(c);
    plane.setNormal(normal);
    const DVect& nn = plane.normal();
    // If no vertex deviates, farthest keeps its placeholder, which does no harm because the
    // product below is then 0.
    double largest = 0.0;
    DVect farthest(0.0, 0.0, 0.0);
    for (unsigned i = 0; i < n; ++i) {
        const double deviation = std::fabs(nn.dot(s[i]) - nn.dot(c));
        if (deviation > largest) {
            largest = deviation;
            farthest = s[i];
        }
    }
    // Deviation times radius against area: a test independent of the polygon's size.  An
    // undecidable comparison (a NaN) counts as planar.
    const double lhs = largest * (farthest - c).mag();
    // With a deviation of 0.01 at radius 2, lhs is 0.02; an area of 4 and a tolerance of 0.001
    // allow 0.004, so the polygon is not planar.
    const double rhs = tolerance * area;
    return !(lhs > rhs);
}

bool isConvex(const DVect* u, unsigned n, double tolerance) {
    DVect sharpest(0.0, 0.0, 0.0);
    for (unsigned i = 0; i < n; ++i) {
        const DVect corner = u[i == 0 ? n - 1 : i - 1].cross(u[i]);
        // The size of the cross product grows with the edge lengths too, so the reference is the
        // corner least affected by rounding.
        if (corner.mag2() > sharpest.mag2()) sharpest = corner;
    }
    const double bound = -sharpest.mag() * tolerance;
    for (unsigned i = 0; i < n; ++i) {
        const DVect corner = u[i == 0 ? n - 1 : i - 1].cross(u[i]);
        // A straight corner has a zero product and passes. With sharpest (0, 0, 2) and tolerance
        // 0.01 the bound is -0.02; a corner (0, 0, -0.5) gives -1 and fails.
        if (sharpest.dot(corner) < bound) return false;
    }
    return true;
}

bool isProjectionInside(const DVect* s, const DVect* u, unsigned n, const DVect& point, DVect* projected,
                        double tolerance) {
    const auto [a, c] = areaVectorAndCentroid(s, u, n);
    const DVect unitArea = a.unit();
    // Without an area there is no plane to project on; projected is then left unwritten.
    if (unitArea == DVect(0.0, 0.0, 0.0)) return false;
    const DVect q = point - unitArea * (point - c).dot(unitArea);
    // Written before the inside test, so the caller gets the projection even when the answer is
    // false.
    if (projected) *projected = q;
    // Only the line of this normal matters: reversing it flips both sigmas and leaves their
    // product as it was.
    const DVect nHat = u[0].cross(u[1]).unit();
    for (unsigned i = 0; i < n; ++i) {
        const DVect& v = s[i];
        const DVect toPrev = polyVertex(s, n, long(i) - 1) - v;
        const DVect toPoint = q - v;
        const DVect toNext = polyVertex(s, n, long(i) + 1) - v;
        // Signed distances of q from the lines of the two edges at v, over the edge lengths:
        // of opposite signs when q lies on the inner side of both.
        const double sigma1 = toPoint.cross(toPrev).dot(nHat) / toPrev.mag2();
        const double sigma2 = toPoint.cross(toNext).dot(nHat) / toNext.mag2();
        // The centre of the unit square gives 0.5 and -0.5 at a corner, product -0.25, which
        // passes. On an edge one factor is 0, which exceeds -tolerance and counts as outside.
        if (sigma1 * sigma2 > -tolerance) return false;
    }
    return true;
}

DVect edgeVector(const DVect* s, unsigned n, unsigned index) {
    if (index >= n) return DVect(0.0, 0.0, 0.0);
    return polyVertex(s, n, long(index) + 1) - s[index];
}

double area(const DVect* s, unsigned n) {
    if (n == 0) return 0.0;
    if (n == 3) return 0.5 * (s[1] - s[0]).cross(s[2] - s[1]).mag();
    const DVect c = centroid(s, n);
    double sum = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        const DVect& a = s[i];
        const DVect& b = polyVertex(s, n, long(i) + 1);
        // Adds lengths rather than vectors, so unlike in areaVectorAndCentroid nothing cancels.
        sum += 0.5 * (b - a).cross(c - b).mag();
    }
    return sum;
}

std::pair<DVect, DVect> areaVectorAndCentroid(const DVect* s, unsigned n) {
    // The temporary steps live until the end of the full expression, so the pointer stays good
    // throughout the call.
    return areaVectorAndCentroid(s, loopSteps(s, n).data(), n);
}

DVect normal(const DVect* s, unsigned n) { return normal(s, loopSteps(s, n).data(), n); }

bool isPlanar(const DVect* s, unsigned n, bool valid, double tolerance) {
    if (!valid) return false;
    if (n == 3) return true;
    return isPlanar(s, n, normal(s, n), area(s, n), tolerance);
}

bool isConvex(const DVect* s, unsigned n, bool valid, double tolerance) {
    if (n < 3 || !valid) return false;
    if (n == 3) return true;
    return isConvex(loopSteps(s, n).data(), n, tolerance);
}

bool isProjectionInside(const DVect* s, unsigned n, const DVect& point, DVect* projected, double tolerance) {
    // The full version reads u[0] and u[1], so at least two steps must exist.
    if (n < 2) return false;
    return isProjectionInside(s, loopSteps(s, n).data(), n, point, projected, tolerance);
}

DVect closestSegmentPoint(const DVect& a, const DVect& b, const DVect& p) {
    const DVect ab = b - a;
    const double len2 = ab.mag2();
    if (len2 == 0.0) return a;
    // Clamping keeps the point on the segment: from (0, 0) to (4, 0), p = (6, 3) gives t = 1.5,
    // cut to 1, and the end (4, 0).
    const double t = std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
    return a + ab * t;
}

DVect closestPoint(const DVect* s, unsigned n, const DVect& p) {
    if (n == 0) return p;
    DVect inside;
    // A point projecting onto the border or outside, or a polygon without area, falls through to
    // the edge search.
    if (isProjectionInside(s, n, p, &inside, 1e-7)) return inside;
    double best = DBL_MAX;
    DVect answer = s[0];
    for (unsigned i = 0; i < n; ++i) {
        const DVect q = closestSegmentPoint(s[i], polyVertex(s, n, long(i) + 1), p);
        const double d2 = (q - p).mag2();
        if (d2 < best) {
            best = d2;
            answer = q;
        }
    }
    return answer;
}

} // namespace kavoro3d::polygon
