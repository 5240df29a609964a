#pragma once
// The polygons of chosen geometric sets seen along one direction.  Every polygon becomes an
// entry filed in a flat grid under its box in projection coordinates, so that the polygons
// whose projection covers a point are found in one or a few cells; the ray from a point along
// the direction is tested against those alone.  Validation can also number the surfaces of
// the sets: the groups of polygons joined through shared edges, 1 to 128, kept on the
// polygons.
//
// The space listens: a polygon that a registered set gains, loses or changes, or a set that
// leaves the geometry, drops the grid, which the next validate rebuilds.

#include "container/valuecontainer.h"
#include "geometry/cellspace.h"
#include "geometry/geomcellentry.h"
#include "geometry/geomset.h"
#include "geometry/intersection.h"

#include "pelmar005_64/signal2.h"

#include <QList>
#include <QSet>

namespace kavoro3d {

class GeometryProjectedCellSpace : public CellSpace<GeomCellEntry>, public kavoro::Slot {
public:
    static constexpr unsigned maxSurfaces_ = 128;

    // A space looking along z with no sets; it follows the sets leaving the registered
    // geometry.
    GeometryProjectedCellSpace();
    ~GeometryProjectedCellSpace() override;

    bool isValid() const { return valid_; }
    // Looks along direction from now on; the space is invalid until validated again.
    void projection(const DVect& direction);
    // The unit projection direction.
    DVect projection() const { return frame_.axes.getDir(2); }
    // point in projection coordinates: across the direction, then along it.
    DVect transform(const DVect& point) const { return frame_.axes.toLocal(point); }

    // Registers a set (once) and invalidates the space.
    void addSet(const GeomSet* set);
    // Forgets every set and invalidates the space.
    void clearSets();
    QList<const GeomSet*> findGeomSets() const { return sets_; }

    // Drops the grid and the entries.
    void invalidate();
    // Files every polygon of the registered sets; with assignSurfaces first numbers their
    // surfaces (raising "Limit of 128 distinct surfaces in this operation!" beyond 128).
    // Answers the number of surfaces numbered; does nothing while the space is valid.
    unsigned validate(bool assignSurfaces);
    // The crossings of the ray from point along the projection direction with the polygons of
    // the registered sets, one per crossing and surface, into hits; answers their number.
    // Without sets answers 0 and leaves hits alone; an invalid space raises "Projected cell
    // space must be validated before intersections can be tested.".
    unsigned findIntersections(const DVect& point, QSet<Intersection>* hits) const;

    // Connected to the geometry's removed signal.
    void onGeomSetRemoved(const kavoro::IThing* thing);

private:
    using Signal = kavoro::Signal2<const kavoro::IThing*, const kavoro::IContainer*>;
    using InvalidateSlot = kavoro::AutoSlot0<GeometryProjectedCellSpace, &GeometryProjectedCellSpace::invalidate, Signal>;

    // The signals of a set that announce a change of its polygons.
    static std::array<Signal*, 3> polygonSignals(const GeomSet* set);
    void assignSurface(const UDPoly* start, unsigned number);

    ProjectionFrame frame_;
    QList<const GeomSet*> sets_;
    kavoro::ValueContainer<GeomCellEntry> entries_;
    bool valid_ = false;
    bool surfacesAssigned_ = false;
    unsigned surfaceCount_ = 0;
};

} // namespace kavoro3d
