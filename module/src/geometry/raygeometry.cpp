/*
 * Works out ray hits on points and segments, and distances between segments and triangles, from
 * vector arithmetic alone with no state kept between calls. The distance functions build on one
 * another: triangle to triangle takes the smallest of six triangle-to-segment distances, and each
 * of those tests for a crossing first, then compares end points with the face and edges with the
 * segment. The ray tests write *u and *v only on a hit, so a caller must look at the result before
 * reading them.
 */
#include "geometry/raygeometry.h"

#include <algorithm>
#include <cmath>

namespace kavoro3d::raygeom {

namespace {

double largestCoordinate(const DVect& p) { return std::max({std::abs(p.x()), std::abs(p.y()), std::abs(p.z())}); }

// With a largest coordinate of 1000 the relative tolerance is 1e-6. When all coordinates are 0 it
// is 0 too, and only an exact hit counts.
double rayTolerance(double tolerance, double scale) { return tolerance > 0.0 ? tolerance : scale * 1e-9; }

// Whether the segment p-q passes through the triangle a-b-c (boundary included).
bool segmentCrossesTriangle(const DVect& a, const DVect& b, const DVect& c, const DVect& p, const DVect& q) {
    const DVect ab = b - a;
    const DVect ac = c - a;
    const DVect d = q - p;
    const DVect h = d.cross(ac);
    const double det = ab.dot(h);
    const double scale = ab.mag() * ac.mag() * d.mag();
    // The determinant grows with all three lengths, so it is compared with their product and the
    // test does not depend on the size of the model. A segment of no length gives 0 <= 0 and
    // leaves here, before the division.
    if (std::abs(det) <= 1e-14 * scale) return false; // parallel: left to the distance tests
    const double inv = 1.0 / det;
    const DVect s = p - a;
    const double bu = s.dot(h) * inv;
    // bu and bv are the weights of b and c at the point where the line p-q meets the plane, and a
    // has the weight 1 - bu - bv. None of the three may be negative.
    if (bu < 0.0 || bu > 1.0) return false;
    const DVect k = s.cross(ab);
    const double bv = d.dot(k) * inv;
    if (bv < 0.0 || bu + bv > 1.0) return false;
    const double t = ac.dot(k) * inv;
    // t is the fraction of the way from p to q, so an end lying on the triangle counts as a
    // crossing.
    return t >= 0.0 && t <= 1.0;
}

} // namespace

bool intersectRayPoint(const DVect& origin, const DVect& direction, const DVect& point, double tolerance, double* u,
                       double* v) {
    const double tol = rayTolerance(tolerance, std::max(largestCoordinate(origin), largestCoordinate(point)));
    const DVect w = point - origin;
    const double t = w.dot(direction);
    // The projection is a distance only for a direction of unit length. A point up to tol behind
    // the origin still counts, so *u can be slightly negative.
    if (t < -tol) return false;
    if ((w - direction * t).mag2() > tol * tol) return false;
    *u = t;
    *v = tol;
    return true;
}

bool intersectRaySegment(const DVect& origin, const DVect& direction, const DVect& a, const DVect& b,
                         double tolerance, double* u, double* v) {
    const double scale = std::max({largestCoordinate(origin), largestCoordinate(a), largestCoordinate(b)});
    const double tol = rayTolerance(tolerance, scale);
    const DVect e = b - a;
    const double ee = e.mag2();
    if (ee == 0.0) return false;
    const DVect w = origin - a;
    const double de = direction.dot(e);
    const double denominator = ee - de * de; // |e|^2 sin^2 of the angle between them
    // Also stops a zero or a slightly negative rounding result, which the next steps would divide
    // by.
    if (denominator <= ee * 1e-24) return false;
    const double dw = direction.dot(w);
    const double ew = e.dot(w);
    // Closest approach of the two lines: origin + t direction and a + s e.
    const double t = (de * ew - ee * dw) / denominator;
    const double s = (ew - de * dw) / denominator;
    // s runs from 0 at a to 1 at b, so the tolerance is turned into a fraction of the length: 0.01
    // on a segment of length 2 lets s run from -0.005 to 1.005.
    const double band = tol / std::sqrt(ee);
    if (s < -band || s > 1.0 + band || t < -tol) return false;
    const double sc = std::clamp(s, 0.0, 1.0);
    // Measured to the clamped point on the segment, while t stays the parameter found for the
    // unbounded lines.
    const DVect gap = (origin + direction * t) - (a + e * sc);
    if (gap.mag2() > tol * tol) return false;
    *u = t;
    *v = tol;
    return true;
}

// Finds whether p is nearest to a corner, an edge or the inside from the signs of dot products,
// and returns at the first region that fits. The edge tests count on the corner tests above them
// having failed, so the order must stay.
DVect closestTrianglePoint(const DVect& a, const DVect& b, const DVect& c, const DVect& p) {
    const DVect ab = b - a;
    const DVect ac = c - a;
    const DVect ap = p - a;
    const double d1 = ab.dot(ap);
    const double d2 = ac.dot(ap);
    if (d1 <= 0.0 && d2 <= 0.0) return a;
    const DVect bp = p - b;
    const double d3 = ab.dot(bp);
    const double d4 = ac.dot(bp);
    if (d3 >= 0.0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals |ab|^2, so the fraction is the place of p's foot on the edge: d1 = 3 and d3 =
    // -1 give a point three quarters of the way from a to b.
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + ab * (d1 / (d1 - d3));
    const DVect cp = p - c;
    const double d5 = ab.dot(cp);
    const double d6 = ac.dot(cp);
    if (d6 >= 0.0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double sum = va + vb + vc;
    if (sum == 0.0) return a; // a triangle of no area whose corners coincide
    return a + ab * (vb / sum) + ac * (vc / sum);
}

// Looks for the nearest points p + d1 * sc and r + d2 * tc. It takes the best sc for the line
// through r-s, derives tc from it, and solves for sc again when tc has to be moved to an end.
// Segments of no length are handled apart, as a and e are divisors.
double distanceSegmentSegment(const DVect& p, const DVect& q, const DVect& r, const DVect& s) {
    const DVect d1 = q - p;
    const DVect d2 = s - r;
    const DVect w = p - r;
    const double a = d1.mag2();
    const double e = d2.mag2();
    const double f = d2.dot(w);
    double sc = 0.0;
    double tc = 0.0;
    if (a == 0.0 && e == 0.0) return w.mag();
    if (a == 0.0) {
        tc = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = d1.dot(w);
        if (e == 0.0) {
            sc = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = d1.dot(d2);
            const double denominator = a * e - b * b;
            // Parallel segments have no single nearest pair, so sc starts at 0 and the steps for
            // tc correct it where needed.
            sc = denominator > 0.0 ? std::clamp((b * f - c * e) / denominator, 0.0, 1.0) : 0.0;
            tc = (b * sc + f) / e;
            if (tc < 0.0) {
                tc = 0.0;
                sc = std::clamp(-c / a, 0.0, 1.0);
            } else if (tc > 1.0) {
                tc = 1.0;
                sc = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    return ((p + d1 * sc) - (r + d2 * tc)).mag();
}

double distanceTriangleSegment(const DVect& a, const DVect& b, const DVect& c, const DVect& p, const DVect& q) {
    // A segment through the inside has distance 0 although its ends and the triangle's edges may
    // all be far from the crossing, so the candidates below cannot show it.
    if (segmentCrossesTriangle(a, b, c, p, q)) return 0.0;
    double best = std::min((closestTrianglePoint(a, b, c, p) - p).mag(), (closestTrianglePoint(a, b, c, q) - q).mag());
    best = std::min(best, distanceSegmentSegment(a, b, p, q));
    best = std::min(best, distanceSegmentSegment(b, c, p, q));
    best = std::min(best, distanceSegmentSegment(c, a, p, q));
    return best;
}

double distanceTriangleTriangle(const DVect& a, const DVect& b, const DVect& c, const DVect& d, const DVect& e,
                                const DVect& f) {
    // The nearest points lie on an edge of one of the two, or the triangles cross, which an
    // edge of one crossing the other shows.
    double best = distanceTriangleSegment(a, b, c, d, e);
    best = std::min(best, distanceTriangleSegment(a, b, c, e, f));
    best = std::min(best, distanceTriangleSegment(a, b, c, f, d));
    // The roles are swapped because a corner of a-b-c may be nearest to the inside of d-e-f, which
    // the first three calls do not measure.
    best = std::min(best, distanceTriangleSegment(d, e, f, a, b));
    best = std::min(best, distanceTriangleSegment(d, e, f, b, c));
    best = std::min(best, distanceTriangleSegment(d, e, f, c, a));
    return best;
}

} // namespace kavoro3d::raygeom
