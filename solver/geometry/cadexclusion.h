#pragma once
// The exclusion region of a model whose domain comes from a CAD drawing: the closed surface
// that the boundary-condition layers form.  Points outside it are kept out of the lattice;
// points inside and near a boundary facet get that facet's boundary condition as flag bits.

#include "geometry/exclusion.h"
#include "geometry/surfaceset.h"

#include "ostrel005_64/cube.h"

#include <QList>

namespace voduzavavedur {

class CADLayer;
class DXFData;

class CADExclude : public Exclude {
public:
    // Boundary codes of the facets, in the order their groups stand in the facet list.
    enum Boundary : int { BoundaryNone = -1, BoundaryFree = 0, BoundaryFixed, BoundaryRollerX, BoundaryRollerY,
                          BoundaryRollerZ };

    // An empty region: no facets, empty boxes, tolerance 0.
    CADExclude() = default;

    // Gathers the facets of the boundary-condition layers (Free, Fixed, RollerX, RollerY,
    // RollerZ) from the DXF data by layer name; layers of other roles are passed over.  The
    // facet list holds the free, fixed, roller-x, roller-y and roller-z facets in that order.
    // Throws kavoro::Exception "Invalid CAD layer boundary type\n" for a role outside 0–12;
    // the layers before it have then been gathered into the sets but not into the list.
    void readLayers(const QList<CADLayer*>& layers, const DXFData* data);

    // False when the point is inside the closed surface, true (no node) otherwise.  Inside and
    // within scale × tolerance of a boundary facet, the bits of that facet's condition are
    // added to flags: free FreeBoundary, fixed FixedAll, rollers FixedX, FixedY, FixedZ.
    bool isInside(const kavoro::DVect& point, quint64& flags, double scale) const override;
    // Whether the point is inside the closed surface; boundary gets the code of the last facet
    // (in list order) whose plane lies closer than scale × tolerance and whose triangle holds
    // the point's projection strictly inside, or BoundaryNone.
    bool classify(const kavoro::DVect& point, int& boundary, double scale) const;

    // The flag bits of a boundary code; 0 for BoundaryNone.
    static quint64 boundaryFlags(int boundary);

    // Distance within which a facet's condition reaches a point, in metres.
    double tolerance() const { return tolerance_; }
    void setTolerance(double tolerance) { tolerance_ = tolerance; }
    // All facets: free, fixed, roller x, roller y, roller z.
    const QList<StlFacet>& facets() const { return facets_; }
    // Box of everything gathered; empty when nothing was.
    const kavoro::Cube<double>& unionBox() const { return unionBox_; }
    // Facets of each boundary group (BoundaryFree ... BoundaryRollerZ).
    int count(int boundary) const;
    // Code of the facet at index in facets().
    int boundaryOf(qsizetype index) const;

private:
    SurfaceSet fixed_, rollerX_, rollerY_, rollerZ_, free_;  // boxes of the layers; facets moved to facets_
    int fixedCount_ = 0;
    int freeCount_ = 0;
    int rollerXCount_ = 0;
    int rollerYCount_ = 0;
    int rollerZCount_ = 0;
    kavoro::Cube<double> unionBox_;
    QList<StlFacet> facets_;
    double tolerance_ = 0.0;
};

// Fills the region from the CAD layers and the DXF data (CADExclude::readLayers) and returns it.
CADExclude* readCADLayers(CADExclude* region, const QList<CADLayer*>& layers, const DXFData* data);

} // namespace voduzavavedur
