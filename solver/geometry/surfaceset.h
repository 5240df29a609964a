#pragma once
// A triangulated surface: the faces of a DXF seam, of a DXF joint set and of the facet sets
// of the CAD exclusion region.  Coordinates are in the unit of the record that holds the
// surface.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QList>

namespace voduzavavedur {

// One triangle with what the inside tests need precomputed: they read these members for
// every lattice node they classify.  Keep them consistent by building the facet through
// its constructor or setVertices.
struct StlFacet {
    kavoro::DVect normal;        // unit(e1 x e2); the corner order decides its side; zero for a degenerate triangle
    kavoro::DVect v1, v2, v3;    // corners in the order given
    double d = 0.0;              // plane constant: normal . v1
    kavoro::DVect e1, e2, e3;    // unit edges v2 - v1, v3 - v2, v1 - v3 (zero when of length 0)
    kavoro::DCube bounds;        // box of the three corners

    // A facet with zero corners and an empty box.
    StlFacet() = default;
    // The facet of the triangle (a, b, c) in this corner order.
    StlFacet(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c);

    // Replaces the corners and recomputes normal, plane constant, edges and bounds.
    void setVertices(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c);
};

// A surface made of triangles, with the box of all its corners.  The set owns its facets; the
// box only grows, except through clear and transformCorners.
struct SurfaceSet {
    kavoro::DCube box;           // empty when the set is made
    QList<StlFacet> facets;

    // Appends the facet of (a, b, c) and grows the box to hold the three corners.
    void addFace(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c);
    // Appends a facet built elsewhere and grows the box to hold its corners.
    void addFacet(const StlFacet& facet);
    // Removes every facet and empties the box.
    void clear();
    // Removes every facet; the box keeps the extent of what was added before.
    void clearFacets() { facets.clear(); }
    // Number of facets.
    int count() const { return static_cast<int>(facets.size()); }

    // Moves every corner through map (a callable DVect -> DVect), rebuilds each facet from
    // its moved corners and sets the box to the extent of the moved corners alone.
    template <typename Map>
    void transformCorners(Map map) {
        box.reset();
        for (StlFacet& f : facets) {
            f.setVertices(map(f.v1), map(f.v2), map(f.v3));
            box.expandToInclude(f.bounds);
        }
    }
};

} // namespace voduzavavedur
