#pragma once
// Measures and shape tests of a polygon given by its vertex positions s and the directed
// vectors u of its edges, both in edge order: edge i starts at vertex i and runs along u[i].
// For a polygon whose edges close, u[i] is the step to the next vertex (the last edge back to
// vertex 0); an open chain keeps the vectors of its own edges.  The polygons of a geometric set
// compute their normal, planarity, convexity and projections through these.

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
// The area vector, pointing to the side from which the vertices run counter-clockwise, and the
// vertex mean: half the sum of u[i] x (mean - s[i]), or the triangle's for n = 3.
std::pair<DVect, DVect> areaVectorAndCentroid(const DVect* s, const DVect* u, unsigned n);
// The unit normal by the right-hand rule of the vertex order, from the cross products at the
// corners (u[i-1] x u[i]), or the triangle's for n = 3; zero for a degenerate polygon.
DVect normal(const DVect* s, const DVect* u, unsigned n);
// Whether the largest deviation of a vertex from the plane through the mean with the polygon's
// normal, times that vertex's distance from the mean, is at most tolerance times the area.
// For a closed polygon of more than three edges; an undecidable comparison counts as planar.
bool isPlanar(const DVect* s, unsigned n, const DVect& normal, double area, double tolerance);
// Whether every corner turns the same way as the sharpest one, a contrary turn being allowed
// up to tolerance along the sharpest corner's direction.  For a closed polygon of more than
// three edges.
bool isConvex(const DVect* u, unsigned n, double tolerance);
// Whether the projection of point onto the polygon's plane lies strictly inside (with a
// positive tolerance a boundary point is outside); projected receives it when given.
bool isProjectionInside(const DVect* s, const DVect* u, unsigned n, const DVect& point, DVect* projected,
                        double tolerance);

// The same for the closed polygon through the n vertices s, each edge running to the next
// vertex and the last one back to the first; validity is the caller's to tell.
DVect edgeVector(const DVect* s, unsigned n, unsigned index);
// The fan of triangles about the vertex mean (the enclosed area when every edge is visible from
// the mean, larger otherwise), or the triangle's for n = 3.
double area(const DVect* s, unsigned n);
std::pair<DVect, DVect> areaVectorAndCentroid(const DVect* s, unsigned n);
DVect normal(const DVect* s, unsigned n);
bool isPlanar(const DVect* s, unsigned n, bool valid, double tolerance);
bool isConvex(const DVect* s, unsigned n, bool valid, double tolerance);
bool isProjectionInside(const DVect* s, unsigned n, const DVect& point, DVect* projected, double tolerance);

// The point of the segment a-b nearest to p.
DVect closestSegmentPoint(const DVect& a, const DVect& b, const DVect& p);
// The point of the closed polygon through the n vertices (its inside or its edges) nearest to
// p; p itself when n is 0.
DVect closestPoint(const DVect* s, unsigned n, const DVect& p);

} // namespace kavoro3d::polygon
