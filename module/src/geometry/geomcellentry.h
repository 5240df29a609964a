#pragma once
// One polygon as the projected cell space files it: the polygon and the frame of the
// projection it is seen in.  Entries are kept by value; they own neither.

#include "geometry/geomelements.h"

#include "ostrel005_64/axes.h"
#include "pelmar005_64/thing.h"

namespace kavoro3d {

// The frame a projected cell space sees its polygons in: axes whose third is the projection
// direction, and the slab of local z that every filed box spans.
struct ProjectionFrame {
    kavoro::Axes3D axes = kavoro::Axes3D::make(DVect(0, 0, 1), 0.0);
    double slabMin = 0.0;
    double slabMax = 0.0;
};

class GeomCellEntry : public kavoro::Thing, public CellData<GeomCellEntry> {
public:
    static constexpr kavoro::TType type_ = kavoro::Thing::typeId;

    GeomCellEntry() = default;
    GeomCellEntry(const UDPoly* poly, const ProjectionFrame* frame) : poly_(poly), frame_(frame) {}

    QString getTypeName() const override { return QStringLiteral("GeomCellEntry"); }
    // The id is the entry's slot in its value container, written by the container.
    quint64 getID() const override { return id_; }
    void setID(quint64 id) { id_ = id; }

    const UDPoly* poly() const { return poly_; }
    const ProjectionFrame* frame() const { return frame_; }
    // The box the entry is filed under: x and y over the polygon's vertices in the frame's
    // coordinates, z over the frame's slab; empty in x and y for a polygon without vertices.
    Cube<double> getCellExtent() const {
        Cube<double> box;
        if (!poly_ || !frame_) return box;
        UDPoly::Vertices v;
        poly_->vertices(v);
        for (const DVect& p : v) box.expandToInclude(frame_->axes.toLocal(p));
        box[4] = frame_->slabMin;
        box[5] = frame_->slabMax;
        return box;
    }

private:
    const UDPoly* poly_ = nullptr;
    const ProjectionFrame* frame_ = nullptr;
    quint64 id_ = 0;
};

} // namespace kavoro3d
