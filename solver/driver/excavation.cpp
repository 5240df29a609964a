// Plane helpers, the exclusion list's upkeep, the exclusion region a seam describes and the
// excavation driver of the running model.

#include "driver/global.h"

#include "driver/coordinates.h"
#include "geometry/exclusion.h"
#include "driver/driverhistories.h"
#include "driver/histcontainer.h"
#include "driver/zonegrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/unitconversion.h"
#include "operations/operationsupport.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

using kavoro::DVect;


// Unit normal of a plane from its dip and dip direction, both in radians, the direction measured
// from the y axis towards x. Dip 0 gives (0, 0, 1); dip 90 degrees with direction 90 degrees gives
// (1, 0, 0). The z component is not negative for dips up to 90 degrees.
DVect Global::dipDDToNormal(const double& dip, const double& dipDirection) {
    return DVect(std::sin(dip) * std::sin(dipDirection), std::sin(dip) * std::cos(dipDirection), std::cos(dip));
}

// Draws two coordinates uniformly over the model box and takes the third from the plane, so that
// third one can lie outside the box. The normal must not be zero, but need not have unit length.
// For the normal (0, 0, 1) the result is (x, y, p.z).
DVect Global::randomPointOnPlane(const DVect& p, const DVect& n) const {
    const DVect& lo = values_.modelBoxMin;
    const DVect& hi = values_.modelBoxMax;
    // Two draws in a fixed order: the statistical joint sets rely on the sequence.
    const double u1 = kavoro::Random::Uniform();
    const double u2 = kavoro::Random::Uniform();
    const double ax = std::fabs(n.x());
    const double ay = std::fabs(n.y());
    const double az = std::fabs(n.z());
    // Solve the plane equation for the coordinate along which the normal is largest, so the
    // division is by the largest component.
    if (az > std::max(ax, ay)) {
        const double x = lo.x() + u1 * (hi.x() - lo.x());
        const double y = lo.y() + u2 * (hi.y() - lo.y());
        const double z = ((p.x() - x) * n.x() + (p.y() - y) * n.y() + p.z() * n.z()) / n.z();
        return DVect(x, y, z);
    }
    // Reached when z is not strictly the largest; ties between x and the other components end up
    // here, so the divisor is still a largest component.
    if (!(ay > ax)) {
        const double y = lo.y() + u1 * (hi.y() - lo.y());
        const double z = lo.z() + u2 * (hi.z() - lo.z());
        const double x = ((p.z() - z) * n.z() + p.x() * n.x() + (p.y() - y) * n.y()) / n.x();
        return DVect(x, y, z);
    }
    const double x = lo.x() + u1 * (hi.x() - lo.x());
    const double z = lo.z() + u2 * (hi.z() - lo.z());
    const double y = (p.y() * n.y() + (p.z() - z) * n.z() + (p.x() - x) * n.x()) / n.y();
    return DVect(x, y, z);
}

// Counts the box corners strictly on the normal's side of the plane; the plane misses the box when
// all eight or none are there. A corner exactly on the plane counts as not above.
bool Global::planeMissesLatticeBox(const DVect& point, const DVect& normal) const {
    const DVect& lo = values_.latticeBoxMin;
    const DVect& hi = values_.latticeBoxMax;
    int above = 0;
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the counter choose low or high for x, y and z: corner 5 is binary
        // 101 and gives high x, low y, high z.
        const DVect c((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 4) ? hi.z() : lo.z());
        if ((c - point).dot(normal) > 0.0) ++above;
    }
    return above == 0 || above == 8;
}

// Ownership of the collected regions goes to the list; excludeVector_ keeps plain pointers to
// them.
void Global::linkExcludeVector() {
    if (!excludes_) excludes_ = std::make_unique<ExcludeContainer>();
    for (Exclude* region : excludeVector_) excludes_->add(region);
}

void Global::deleteExcludes() {
    // Leaves the pointer null: isExcluded then tests the box only, and setUpModelBox needs
    // linkExcludeVector to have made a new list first.
    excludes_.reset();
    // The collected regions belonged to the list and are gone with it.
    excludeVector_.clear();
}

// Builds the region in metres and radians in the model's frame; the caller owns it. Null means the
// seam's type or shape has no region here, yet the seam's excavation state has been changed by
// then too.
std::unique_ptr<Exclude> Global::seamExclusionRegion(ModelData* model, Seam* seam) const {
    const bool fu = model->useFieldUnits;
    const bool global = seam->getUsesGlobalCoordinate();
    const DVect shift = global ? referencePointMetres(*model) : DVect();
    const DVect origin = seam->originSI(fu) - shift;
    const double dip = seam->getDip() * units::kRadiansPerDegree;
    // A global seam is turned by the model's azimuth as well as shifted: direction 120 degrees
    // with azimuth 30 becomes 90 degrees.
    const double dipDirection =
        seam->getDipDirection() * units::kRadiansPerDegree - (global ? model->azimuth * units::kRadiansPerDegree : 0.0);
    // Seams carry no region flag of their own: every seam is a closed region that removes what
    // it holds rather than only marking it.
    const bool regionFlag = false;
    // excavate takes only seams in state 1, so a seam that has been through here is not taken
    // again.
    seam->setExcavationState(2);

    const int type = seam->getSeamType();
    if (type != Seam::ClosedVolume && type != Seam::Excavation) {
        if (type != Seam::InfinitePlane || regionFlag) return nullptr;
        auto plane = std::make_unique<InfinitePlaneExclude>();
        // The plane takes its half thickness to either side of the origin, so a seam 2 m thick
        // passes 1 m.
        plane->init(dip, dipDirection, origin, 0.5 * seam->thicknessSI(fu), true, nullptr);
        return plane;
    }
    int shape = Seam::Rectangular;
    seam->getShape(shape);
    const auto modelLength = [&](double value) { return units::Length.read(value, fu); };
    switch (shape) {
    case Seam::Rectangular: {
        // A zero length or width stands for the model's height or width, which is still in the
        // description's unit and needs the conversion.
        const double length = seam->getLength() != 0.0 ? seam->lengthSI(fu) : modelLength(model->height);
        const double width = seam->getWidth() != 0.0 ? seam->widthSI(fu) : modelLength(model->width);
        auto box = std::make_unique<RectExclude>();
        box->init(dip, dipDirection, origin, length, width, seam->thicknessSI(fu), regionFlag, nullptr);
        return box;
    }
    case Seam::Cylinder: {
        auto arc = std::make_unique<ArcExclude>();
        arc->init(dip, dipDirection, origin, 0.0, seam->lengthSI(fu), seam->getArc(), seam->diameterSI(fu), regionFlag,
                  nullptr);
        return arc;
    }
    case Seam::Triangular: {
        auto prism = std::make_unique<TriangExclude>();
        // The corner points need the same shift as the origin, or the prism would be torn apart
        // for a seam in global coordinates.
        prism->init(dip, dipDirection, origin, seam->point1SI(fu) - shift, seam->point2SI(fu) - shift,
                    seam->lengthSI(fu), nullptr);
        return prism;
    }
    default:
        return nullptr;
    }
}

// Flags the nodes inside the excavation seams that are due, then lets the lattice remove what the
// flags and its own geometry check call for. Throws without a lattice.
void Global::excavate(ModelData* model) {
    if (!lattice_) refuseWithoutLattice("Global::excavate");
    operations::GuiAccessGuard guard(this);

    std::vector<std::unique_ptr<Exclude>> regions;
    for (Seam* seam : model->seams) {
        if (seam->getSeamType() != Seam::Excavation || seam->getExcavationState() != 1) continue;
        if (std::unique_ptr<Exclude> region = seamExclusionRegion(model, seam)) regions.push_back(std::move(region));
    }
    // Counts pairs of node and region, so a node inside two regions adds 2; only whether the sum
    // is zero matters.
    int marked = 0;
    if (!regions.empty()) {
        for (Node* node : lattice_->getNodes()) {
            if (node == nullptr) continue;
            for (const auto& region : regions) {
                // Starts at zero for each region, so that a hit in one region is not counted again
                // for the next.
                quint64 v = 0;
                region->isInside(node->position(), v, 1.0);
                if (v == 0) continue;
                node->addFlags(v);
                ++marked;
            }
        }
    }
    regions.clear();
    // The sum evaluates both sides, so the geometry check runs even when no node was marked; an
    // "or" would skip it.
    if (marked + lattice_->checkExcavationGeometry(*model) == 0) return;
    Lattice::RemovedSprings removedSprings;
    Lattice::RemovedFJoints removedFJoints;
    // The lattice reports the removed springs and joints through the last two arguments, and
    // finishExcavation needs both lists, so the two calls belong together and in this order. The
    // fluid network may be null.
    lattice_->excavate(fluidNetwork_.get(), &histories_->container(), false, removedSprings, removedFJoints);
    lattice_->finishExcavation(removedSprings, removedFJoints);
}

void Global::clearExportGrid() { exportGrid_->clear(); }

} // namespace voduzavavedur
