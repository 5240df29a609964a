/*
 * Converts points between model and world coordinates and builds the exclusion shape that a domain
 * description asks for. modelToWorld and worldToModel undo each other by taking the same shift and
 * turn in opposite order and sense. Lengths of the description and the reference point are brought
 * to metres first, so the points passed in must be in metres already.
 */
#include "driver/coordinates.h"

#include "geometry/exclusion.h"
#include "geometry/util.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

#include <cmath>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Azimuths at or below this many degrees turn nothing.
using geometry::kNoRotation;

double toMetres(double value, bool fieldUnits) { return fieldUnits ? units::Length.toSI(value) : value; }

void rotateAboutVertical(DVect& p, double angle) { Util::rotateZ(std::sin(angle), std::cos(angle), p, false); }

} // namespace

DVect referencePointMetres(const ModelData& model) {
    const DVect& o = model.referencePoint;
    return {toMetres(o.x(), model.useFieldUnits), toMetres(o.y(), model.useFieldUnits),
            toMetres(o.z(), model.useFieldUnits)};
}

void modelToWorld(DVect& p, const ModelData& model, bool apply) {
    if (!apply) return;
    // The shift comes before the turn, so the point turns about the world origin and not about the
    // reference point. With no azimuth, a reference point of (100, 200, 0) takes (1, 2, 3) to
    // (101, 202, 3).
    p += referencePointMetres(model);
    if (model.azimuth > kNoRotation) rotateAboutVertical(p, -model.azimuth * units::kRadiansPerDegree);
}

void worldToModel(DVect& p, const ModelData& model, bool apply) {
    if (!apply) return;
    // Turning back has to come first here; subtracting the reference point before it would not
    // undo modelToWorld.
    if (model.azimuth > kNoRotation) rotateAboutVertical(p, model.azimuth * units::kRadiansPerDegree);
    p -= referencePointMetres(model);
}

// Null means that the domain's seam type or shape has no exclusion body, so callers must test the
// result.
std::unique_ptr<Exclude> createDomainExclude(const ModelData& model, const ResolutionSpecification& domain) {
    const bool fu = model.useFieldUnits;
    const bool global = domain.usesGlobalCoordinate;
    const DVect offset = global ? referencePointMetres(model) : DVect();
    // Converts units before taking off the offset, which is in metres: a global east of 150 m with
    // the reference point at 100 m gives 50 m.
    auto point = [&](double x, double y, double z) {
        return DVect(toMetres(x, fu), toMetres(y, fu), toMetres(z, fu)) - offset;
    };
    const DVect origin = point(domain.originEast, domain.originNorth, domain.originUp);
    const double dip = domain.dip * units::kRadiansPerDegree;
    // For a global domain, a dip direction of 90 degrees under an azimuth of 30 becomes 60
    // degrees, here in radians.
    const double dipDirection =
        domain.dipDirection * units::kRadiansPerDegree - (global ? model.azimuth * units::kRadiansPerDegree : 0.0);
    const double thickness = toMetres(domain.thickness, fu);
    const double length = toMetres(domain.length, fu);

    // Handled before the shape is looked at, so an infinite plane ignores its shape setting. The
    // plane takes half the thickness: 4 m is passed as 2 m.
    if (domain.seamType == ResolutionSpecification::InfinitePlane) {
        auto plane = std::make_unique<InfinitePlaneExclude>();
        plane->init(dip, dipDirection, origin, thickness * 0.5, true, &domain);
        return plane;
    }
    if (domain.seamType != ResolutionSpecification::ClosedVolume &&
        domain.seamType != ResolutionSpecification::ExcavationOrHole)
        return nullptr;

    switch (domain.shape) {
    case ResolutionSpecification::Rectangular: {
        // A zero size stands for the model's own extent in that direction.
        const double boxLength = domain.length == 0.0 ? toMetres(model.height, fu) : length;
        const double boxWidth = domain.width == 0.0 ? toMetres(model.width, fu) : toMetres(domain.width, fu);
        auto box = std::make_unique<RectExclude>();
        box->init(dip, dipDirection, origin, boxLength, boxWidth, thickness, true, &domain);
        return box;
    }
    case ResolutionSpecification::Cylinder: {
        // The width of a cylinder domain is its arc in degrees, the thickness its diameter.
        auto arc = std::make_unique<ArcExclude>();
        // The width is passed unconverted, because toMetres would scale an angle as if it were a
        // length.
        arc->init(dip, dipDirection, origin, 0.0, length, domain.width, thickness, true, &domain);
        return arc;
    }
    case ResolutionSpecification::Triangular: {
        auto prism = std::make_unique<TriangExclude>();
        // Both further corners go through the same conversion and offset as the origin, which
        // keeps the triangle's form.
        prism->init(dip, dipDirection, origin, point(domain.point1X, domain.point1Y, domain.point1Z),
                    point(domain.point2X, domain.point2Y, domain.point2Z), length, &domain);
        return prism;
    }
    default:
        return nullptr;
    }
}

} // namespace voduzavavedur
