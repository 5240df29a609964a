#pragma once
// Rays, segments and triangles in space: where a ray passes a point or a segment, the point of
// a triangle nearest to a point, and the distances between segments and triangles.
//
// A ray starts at its origin and runs along a unit direction; its parameter at a point is the
// distance along the direction.  A ray test with a tolerance of 0 takes 1e-9 times the largest
// absolute coordinate involved instead, so that rays through shared vertices and edges are
// seen by every element that holds them.

#include "ostrel005_64/vect.h"

namespace kavoro3d::raygeom {

using kavoro::DVect;

// Whether the ray passes within the tolerance of point, at a parameter not below minus the
// tolerance.  On a hit *u is the ray parameter nearest to the point and *v the tolerance used.
bool intersectRayPoint(const DVect& origin, const DVect& direction, const DVect& point, double tolerance, double* u,
                       double* v);
// Whether the ray passes within the tolerance of the segment a-b (not parallel to it), at a
// parameter not below minus the tolerance.  On a hit *u is the ray parameter of the closest
// approach and *v the tolerance used.
bool intersectRaySegment(const DVect& origin, const DVect& direction, const DVect& a, const DVect& b,
                         double tolerance, double* u, double* v);
// The point of the triangle a-b-c nearest to p.
DVect closestTrianglePoint(const DVect& a, const DVect& b, const DVect& c, const DVect& p);
// The distance between the segments p-q and r-s.
double distanceSegmentSegment(const DVect& p, const DVect& q, const DVect& r, const DVect& s);
// The distance between the triangle a-b-c and the segment p-q.
double distanceTriangleSegment(const DVect& a, const DVect& b, const DVect& c, const DVect& p, const DVect& q);
// The distance between the triangles a-b-c and d-e-f.
double distanceTriangleTriangle(const DVect& a, const DVect& b, const DVect& c, const DVect& d, const DVect& e,
                                const DVect& f);

} // namespace kavoro3d::raygeom
