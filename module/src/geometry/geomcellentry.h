#pragma once
// One polygon as the projected cell space files it: the polygon and the frame of the
// projection it is seen in.  Entries are kept by value; they own neither.

#include "geometry/geomelements.h"

#include "pelmar005_64/thing.h"

namespace kavoro3d {

class ProjectionFrame;

class GeomCellEntry : public kavoro::Thing {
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

private:
    const UDPoly* poly_ = nullptr;
    const ProjectionFrame* frame_ = nullptr;
    quint64 id_ = 0;
};

} // namespace kavoro3d
