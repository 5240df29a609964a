#pragma once
// Measures and shape tests of a polygon given by its vertex positions in edge order: vertex i
// starts edge i and the last edge closes back to vertex 0.  The polygons of a geometric set
// compute their centroid, area, normal, planarity and convexity through these.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <utility>

namespace kavoro3d::polygon {

using kavoro::Cube;
using kavoro::DVect;

// The mean of the n vertices.
DVect centroid(const DVect* s, unsigned n);
// The bounding box of the vertices; the empty box for none.
Cube<double> extent(const DVect* s, unsigned n);
// The directed vector of edge index (from its start vertex to the next); zero past the end.
DVect edgeVector(const DVect* s, unsigned n, unsigned index);
// The area: of the triangle for n = 3, otherwise of the fan of triangles about the vertex mean
// (the enclosed area when every edge is visible from the mean, larger otherwise).
double area(const DVect* s, unsigned n);
// The area vector, pointing to the side from which the vertices run counter-clockwise, and the
// vertex mean.
std::pair<DVect, DVect> areaVectorAndCentroid(const DVect* s, unsigned n);
// The unit normal by the right-hand rule of the vertex order, from the cross products at the
// corners; zero for a degenerate polygon.
DVect normal(const DVect* s, unsigned n);
// Whether the largest deviation of a vertex from the plane through the mean, times that
// vertex's distance from the mean, is at most tolerance times the area.  A polygon that is not
// valid (its edges do not close) is never planar; a triangle always is.
bool isPlanar(const DVect* s, unsigned n, bool valid, double tolerance);
// Whether every corner turns the same way as the sharpest one, a contrary turn being allowed
// up to tolerance along the sharpest corner's direction.
bool isConvex(const DVect* s, unsigned n, bool valid, double tolerance);
// Whether the projection of point onto the polygon's plane lies strictly inside (with a
// positive tolerance a boundary point is outside); projected receives it when given.
bool isProjectionInside(const DVect* s, unsigned n, const DVect& point, DVect* projected, double tolerance);
// The point of the segment a-b nearest to p.
DVect closestSegmentPoint(const DVect& a, const DVect& b, const DVect& p);
// The point of the polygon (its inside or its edges) nearest to p; p itself when n is 0.
DVect closestPoint(const DVect* s, unsigned n, const DVect& p);

} // namespace kavoro3d::polygon
