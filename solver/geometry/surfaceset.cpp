/*
 * Builds triangles with their derived values worked out up front and gathers them in a set whose
 * box grows with each corner.
 */
#include "surfaceset.h"

namespace voduzavavedur {

using kavoro::DVect;

StlFacet::StlFacet(const DVect& a, const DVect& b, const DVect& c) { setVertices(a, b, c); }

void StlFacet::setVertices(const DVect& a, const DVect& b, const DVect& c) {
    v1 = a;
    v2 = b;
    v3 = c;
    // Without the reset the box would still cover the previous triangle.
    bounds.reset();
    bounds.expandToInclude(a);
    bounds.expandToInclude(b);
    bounds.expandToInclude(c);
    // unit() leaves a zero vector unchanged, so degenerate triangles keep zero edges and normal.
    e1 = (b - a).unit();
    e2 = (c - b).unit();
    e3 = (a - c).unit();
    // The cross product of two unit edges is shorter than 1 unless they are perpendicular, hence
    // the second unit().
    normal = e1.cross(e2).unit();
    d = normal.dot(a);
}

void SurfaceSet::addFace(const DVect& a, const DVect& b, const DVect& c) { addFacet(StlFacet(a, b, c)); }

void SurfaceSet::addFacet(const StlFacet& facet) {
    facets.append(facet);
    box.expandToInclude(facet.v1);
    box.expandToInclude(facet.v2);
    box.expandToInclude(facet.v3);
}

void SurfaceSet::clear() {
    facets.clear();
    box.reset();
}

} // namespace voduzavavedur
