#include "geometry/cadexclusion.h"

#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "geometry/util.h"

#include "ostrel005_64/exception.h"

#include <cfloat>
#include <cmath>

namespace voduzavavedur {

using kavoro::DVect;

void CADExclude::readLayers(const QList<CADLayer*>& layers, const DXFData* data) {
    fixedCount_ = freeCount_ = rollerXCount_ = rollerYCount_ = rollerZCount_ = 0;
    for (const CADLayer* layer : layers) {
        if (layer == nullptr) continue;
        // Compared unsigned so that a negative role fails too.
        if (static_cast<unsigned>(layer->type) > static_cast<unsigned>(CADLayer::LayerNone))
            throw kavoro::Exception(QStringLiteral("Invalid CAD layer boundary type\n"));
        SurfaceSet* set = nullptr;
        switch (layer->type) {
        case CADLayer::LayerFree: set = &free_; break;
        case CADLayer::LayerFixed: set = &fixed_; break;
        case CADLayer::LayerRollerX: set = &rollerX_; break;
        case CADLayer::LayerRollerY: set = &rollerY_; break;
        case CADLayer::LayerRollerZ: set = &rollerZ_; break;
        default: break;
        }
        if (set != nullptr && data != nullptr) DXFData::layerExtent(*set, layer->name, *data);
    }
    freeCount_ = free_.count();
    fixedCount_ = fixed_.count();
    rollerXCount_ = rollerX_.count();
    rollerYCount_ = rollerY_.count();
    rollerZCount_ = rollerZ_.count();

    // The position of a facet in this list is what gives it its boundary code.
    facets_.clear();
    facets_.reserve(freeCount_ + fixedCount_ + rollerXCount_ + rollerYCount_ + rollerZCount_);
    for (SurfaceSet* set : {&free_, &fixed_, &rollerX_, &rollerY_, &rollerZ_}) {
        facets_.append(set->facets);
        set->clearFacets();
    }
    unionBox_.reset();
    for (const SurfaceSet* set : {&free_, &fixed_, &rollerX_, &rollerY_, &rollerZ_}) unionBox_.expandToInclude(set->box);
}

int CADExclude::count(int boundary) const {
    switch (boundary) {
    case BoundaryFree: return freeCount_;
    case BoundaryFixed: return fixedCount_;
    case BoundaryRollerX: return rollerXCount_;
    case BoundaryRollerY: return rollerYCount_;
    case BoundaryRollerZ: return rollerZCount_;
    default: return 0;
    }
}

int CADExclude::boundaryOf(qsizetype i) const {
    qsizetype end = freeCount_;
    if (i < end) return BoundaryFree;
    end += fixedCount_;
    if (i < end) return BoundaryFixed;
    end += rollerXCount_;
    if (i < end) return BoundaryRollerX;
    end += rollerYCount_;
    if (i < end) return BoundaryRollerY;
    return BoundaryRollerZ;
}

quint64 CADExclude::boundaryFlags(int boundary) {
    switch (boundary) {
    case BoundaryFree: return FreeBoundary;
    case BoundaryFixed: return FixedAll;
    case BoundaryRollerX: return FixedX;
    case BoundaryRollerY: return FixedY;
    case BoundaryRollerZ: return FixedZ;
    default: return 0;
    }
}

bool CADExclude::classify(const DVect& point, int& boundary, double scale) const {
    boundary = BoundaryNone;
    if (!unionBox_.contains(point)) return false;
    const double reach = tolerance_ * scale;
    for (qsizetype i = 0; i < facets_.size(); ++i) {
        const StlFacet& f = facets_[i];
        // A facet can only be near when the point lies within reach of the facet's box; most
        // facets fail this before any vector work.
        const kavoro::Cube<double>& b = f.bounds;
        if (point.x() <= b.x1() - reach || point.x() >= b.x2() + reach || point.y() <= b.y1() - reach ||
            point.y() >= b.y2() + reach || point.z() <= b.z1() - reach || point.z() >= b.z2() + reach)
            continue;
        const double D = (point - f.v1).dot(f.normal);
        if (!(std::fabs(D) < DBL_MAX && std::fabs(D) < reach)) continue;
        // The projection lies strictly inside the triangle when, for each edge, it is on the
        // same side as the opposite corner.  Both sides of each test turn with the triangle, so
        // the test holds for either winding.  ab, bc and ca are the facet's unit edges.
        const DVect q = point - f.normal * D;
        const DVect& ab = f.e1;
        const DVect& bc = f.e2;
        const DVect& ca = f.e3;
        const DVect ac = -ca;
        const DVect cb = -bc;
        const DVect wa = (q - f.v1).unit();
        const DVect wb = (q - f.v2).unit();
        const DVect wc = (q - f.v3).unit();
        if (ab.cross(ac).dot(ab.cross(wa)) > 0.0 && ab.cross(bc).dot(bc.cross(wb)) > 0.0 &&
            ca.cross(cb).dot(ca.cross(wc)) > 0.0)
            boundary = boundaryOf(i);
    }
    return Util::IsInVolume(unionBox_, facets_, point);
}

bool CADExclude::isInside(const DVect& point, quint64& flags, double scale) const {
    int boundary = BoundaryNone;
    if (!classify(point, boundary, scale)) return true;
    flags |= boundaryFlags(boundary);
    return false;
}

CADExclude* readCADLayers(CADExclude* region, const QList<CADLayer*>& layers, const DXFData* data) {
    if (region != nullptr) region->readLayers(layers, data);
    return region;
}

} // namespace voduzavavedur
