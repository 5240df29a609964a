// Nodes of seams and finer resolution domains: each region is tiled with its own replicas of
// the node brick, scaled to the region's resolution, and the replica nodes inside the region's
// shape that the exclusion test lets in become nodes appended after the lattice array.

#include "lattice-build/regionnodes.h"

#include "driver/coordinates.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "geometry/exclusion.h"
#include "geometry/util.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "modeldata/unitconversion.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"
#include "pelmar005_64/ikerneloutput.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Node spacing of the node brick in brick units: replicas are scaled by region resolution /
// kBrickSpacing metres per brick unit.
constexpr double kBrickSpacing = 0.2;

double userLengthToMetres(double value, bool fieldUnits) { return units::Resolution.read(value, fieldUnits); }
double modelLengthToMetres(double value, bool fieldUnits) { return units::Length.read(value, fieldUnits); }

// A region's geometry in the lattice frame, common to seams and domains.
struct RegionShape {
    int kind = 0;        // 0 infinite plane, 1 closed volume
    int shape = 0;       // of a closed volume: 0 box, 1 cylinder
    DVect centre;        // m
    double dip = 0.0;    // rad
    double dipDirection = 0.0;
    double size1 = 0.0;  // m: thickness, or a cylinder's diameter
    double size2 = 0.0;  // m: second box dimension, or a cylinder's length
    double size3 = 0.0;  // m: third box dimension, or a cylinder's sector angle in degrees
};

// Which member of the family fills the shape; false for a kind or shape that makes no nodes.
bool fillShape(Lattice& lattice, Global& global, const ModelData& model, RegionShape s, const RegionFill& fill) {
    if (s.kind == 1 && s.shape == 1) {
        DVect start, end;
        Util::getDipDDVect(s.size2, s.dip, s.dipDirection, s.centre, 0.0, start, end);
        const double radius = s.size1 / 2.0;
        const DVect reference = kavoro::Orientation3::getNormFromDipDD(s.dip, s.dipDirection) * radius;
        lattice.createCylVarResNodes(global, start, end, radius, reference, s.size3 * units::kRadiansPerDegree, fill);
        return true;
    }
    if (s.kind == 1 && s.shape == 0) {
        const bool fu = model.useFieldUnits;
        // A zero size stands for the model's own extent in that direction.
        if (s.size2 == 0.0) s.size2 = modelLengthToMetres(model.height, fu);
        if (s.size3 == 0.0) s.size3 = modelLengthToMetres(model.width, fu);
        std::vector<DVect> corners;
        Util::calculateCubeVertices(s.size2, s.size3, s.size1, s.centre, s.dip, s.dipDirection, corners);
        lattice.createRectVarResNodes(global, corners, fill);
        return true;
    }
    if (s.kind == 0) {
        const DVect n(std::sin(s.dip) * std::sin(s.dipDirection), std::sin(s.dip) * std::cos(s.dipDirection),
                      std::cos(s.dip));
        lattice.createInfiniteVarResNodes(global, s.centre, n, s.size1 / 2.0, fill);
        return true;
    }
    return false;
}

// Centre and dip direction of a region in the lattice frame.
void placeRegion(RegionShape& s, const ModelData& model, bool global, const DVect& origin, double dip,
                 double dipDirectionDegrees) {
    s.centre = origin;
    s.dip = dip * units::kRadiansPerDegree;
    s.dipDirection = dipDirectionDegrees * units::kRadiansPerDegree;
    if (global) {
        s.centre -= referencePointMetres(model);
        s.dipDirection -= model.azimuth * units::kRadiansPerDegree;
    }
}

// One brick record placed in the first replica of a region fill.
struct PlacedRecord {
    DVect position;
    std::int32_t flags;
};

// The tiling of a region's bounding box: replicas anchored at the box minimum.
struct ReplicaGrid {
    std::vector<PlacedRecord> placed;
    DVect replica;          // m, edge lengths of one replica
    kavoro::IVect count;
    DVect firstCentre;      // m, centre of the records' extent in the first replica
    double reach = 0.0;     // m, largest distance of a record from firstCentre
};

ReplicaGrid planReplicas(const std::vector<PbrickRecord>& records, const std::array<double, 6>& brickBox,
                         double scale, const DVect& lo, const DVect& hi) {
    ReplicaGrid g;
    const DVect bmin(brickBox[0], brickBox[1], brickBox[2]);
    const DVect bmax(brickBox[3], brickBox[4], brickBox[5]);
    g.replica = (bmax - bmin) * scale;
    for (int a = 0; a < 3; ++a) {
        const double n = g.replica[a] > 0.0 ? std::floor((hi[a] - lo[a]) / g.replica[a]) + 1.0 : 1.0;
        g.count[a] = static_cast<int>(std::clamp(n, 1.0, 2.0e9));
    }
    g.placed.reserve(records.size());
    for (const PbrickRecord& r : records)
        g.placed.push_back({DVect(lo.x() + (r.x - bmin.x()) * scale, lo.y() + (r.y - bmin.y()) * scale,
                                  lo.z() + (r.z - bmin.z()) * scale),
                            r.flags});
    g.firstCentre = lo + g.replica * 0.5;
    for (const PlacedRecord& p : g.placed) g.reach = std::max(g.reach, (p.position - g.firstCentre).mag());
    return g;
}

} // namespace

template <class Inside, class Reachable>
int Lattice::fillRegion(Global& global, const DVect& lo, const DVect& hi, const Inside& inside,
                        const Reachable& reachable, const RegionFill& fill) {
    LatticeInterface* facade = LatticeInterface::me_;
    // Under a decomposition each process makes the region's nodes within its built margin,
    // numbered after the whole model's nodes so far in the whole model's order (as
    // makeLatticeArray numbers the array), and the count it returns is the whole region's.
    IMPIDomain* domain = facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr;
    const ReplicaGrid g = planReplicas(brickNodes_, brickBox_, fill.scale, lo, hi);
    const std::int64_t replicas = std::int64_t(g.count[0]) * g.count[1] * g.count[2];
    if (output_ != nullptr)
        output_->progress(kavoro::IKernelOutput::ProgressBegin,
                          QStringLiteral("Making lattice array: Creating nodes within variable-res regions .. "));

    kavoro::Cube<double> keep;
    int rank = 0;
    int size = 1;
    std::vector<std::int64_t> replicaNodes;   // per replica, this process's count (decomposed build)
    std::vector<std::int64_t> replicaOfNode;  // per node made here: its replica
    std::vector<std::int64_t> placeInReplica; // and its place among that replica's nodes
    const NodeArray::Position firstNew = nodes_.size();
    if (domain != nullptr) {
        keep = distributedBuildBox(*domain, distributedBuildMargin(global));
        rank = domain->rank();
        size = std::max(domain->size(), 1);
        replicaNodes.assign(static_cast<std::size_t>(replicas), 0);
    }

    int made = 0;
    std::int64_t r = 0;
    int reported = 0;
    kavoro::IVect index;
    QString failure;
    try {
        for (index[0] = 0; index[0] < g.count[0]; ++index[0]) {
            for (index[1] = 0; index[1] < g.count[1]; ++index[1]) {
                for (index[2] = 0; index[2] < g.count[2]; ++index[2]) {
                    ++r;
                    const int p = static_cast<int>(std::floor(double(r) / (2.0 * double(replicas)) * 100.0));
                    if (p > reported) {
                        if (facade != nullptr && !facade->checkGuiEvents())
                            throw kavoro::Exception(QStringLiteral("Cancel by user"));
                        if (output_ != nullptr) output_->progress(p - reported, QString());
                        reported = p;
                    }
                    const DVect offset(index[0] * g.replica.x(), index[1] * g.replica.y(), index[2] * g.replica.z());
                    const DVect centre = g.firstCentre + offset;
                    // A replica none of whose records can reach the shape is passed over whole: a
                    // thin dipping region then costs a test per replica, not per brick record.
                    if (!reachable(centre, g.reach)) continue;
                    // Under a decomposition a replica is walked where it meets the kept box, and
                    // counted by one process.
                    bool meets = true;
                    bool counts = false;
                    if (domain != nullptr) {
                        const DVect reach(g.reach, g.reach, g.reach);
                        meets = keep.intersects(kavoro::Cube<double>(centre - reach, centre + reach));
                        counts = (r - 1) % size == rank;
                        if (!meets && !counts) continue;
                    }
                    std::int64_t place = 0;
                    for (const PlacedRecord& rec : g.placed) {
                        if (!Pbrick::usedInReplica(rec.flags, index, g.count)) continue;
                        const DVect pos = rec.position + offset;
                        // The shape test first: it is cheap beside a walk over the exclusion list.
                        if (!inside(pos)) continue;
                        quint64 flags = 0;
                        if (global.isExcluded(pos, flags, fill.resolutionFactor, fill.domain)) continue;
                        if (fill.regionIndex < RegionFill::kDomainLayerBase && fill.seam != nullptr)
                            fill.seam->updateTopElevation(pos.z());
                        ++place;
                        if (domain != nullptr && !(meets && keep.contains(pos))) continue;
                        auto* node = new Node;
                        node->writablePosition() = pos;
                        node->setFlags(flags);
                        node->setMaterialIndex(fill.material);
                        node->setStoredLayerValue(fill.regionIndex);
                        node->setResolutionFactor(fill.resolutionFactor);
                        nodeBucket_->addItem(static_cast<std::int32_t>(nodes_.size()), pos);
                        nodes_.append(node);
                        ++made;
                        if (domain != nullptr) {
                            replicaOfNode.push_back(r - 1);
                            placeInReplica.push_back(place - 1);
                        }
                    }
                    if (counts) replicaNodes[static_cast<std::size_t>(r - 1)] = place;
                }
            }
        }
    } catch (const kavoro::Exception& e) {
        if (domain == nullptr) throw;
        failure = e.message().isEmpty() ? QStringLiteral("The region nodes could not be made") : e.message();
    }
    nodes_.firstChangeHook();
    if (domain != nullptr) made = numberDistributedRegionNodes(*domain, firstNew, replicaNodes, replicaOfNode,
                                                               placeInReplica, failure, fill);
    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    return made;
}

int Lattice::numberDistributedRegionNodes(IMPIDomain& domain, NodeArray::Position firstNew,
                                          std::vector<std::int64_t>& replicaNodes,
                                          const std::vector<std::int64_t>& replicaOfNode,
                                          const std::vector<std::int64_t>& placeInReplica, const QString& localFailure,
                                          const RegionFill& fill) {
    const QString failure =
        didodave::firstFailure(localFailure, QStringLiteral("making the region nodes of the boxes"));
    if (!failure.isEmpty()) throw kavoro::Exception(failure);
    didodave::sumInPlace(replicaNodes, QStringLiteral("counting the nodes of the region replicas"));
    std::vector<std::int64_t> start(replicaNodes.size() + 1, 0);
    for (std::size_t i = 0; i < replicaNodes.size(); ++i) start[i + 1] = start[i] + replicaNodes[i];
    const qint64 before = domain.getRealNodeCount();
    for (std::size_t i = 0; i < replicaOfNode.size(); ++i)
        domain.setNodeGlobalID(static_cast<qint64>(firstNew) + static_cast<qint64>(i),
                               before + start[static_cast<std::size_t>(replicaOfNode[i])] + placeInReplica[i]);
    domain.setRealNodeCount(before + start.back());
    // A seam's top is the highest of all its nodes, wherever they were made.
    if (fill.regionIndex < RegionFill::kDomainLayerBase && fill.seam != nullptr) {
        double top = fill.seam->getTopElevation();
        didodave::checkMpi(MPI_Allreduce(MPI_IN_PLACE, &top, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce",
                           QStringLiteral("finding the top of a seam"));
        fill.seam->updateTopElevation(top);
    }
    return static_cast<int>(start.back());
}

int Lattice::createRectVarResNodes(Global& global, const std::vector<DVect>& corners, const RegionFill& fill) {
    DVect lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
    for (const DVect& c : corners)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    const DVect origin = corners[3];
    const DVect edges[3] = {corners[0] - origin, corners[2] - origin, corners[7] - origin};
    double length[3];
    for (int e = 0; e < 3; ++e) length[e] = edges[e].mag();
    // A point is inside when its projection on every edge lies on the edge (ends included).
    auto along = [&](int e, const DVect& p) { return length[e] > 0.0 ? edges[e].dot(p - origin) / length[e] : 0.0; };
    auto inside = [&](const DVect& p) {
        for (int e = 0; e < 3; ++e) {
            const double t = along(e, p);
            if (t < 0.0 || t > length[e]) return false;
        }
        return true;
    };
    auto reachable = [&](const DVect& centre, double reach) {
        for (int e = 0; e < 3; ++e) {
            const double t = along(e, centre);
            if (t < -reach || t > length[e] + reach) return false;
        }
        return true;
    };
    return fillRegion(global, lo, hi, inside, reachable, fill);
}

int Lattice::createInfiniteVarResNodes(Global& global, const DVect& centre, const DVect& normal, double halfThickness,
                                       const RegionFill& fill) {
    const DriverValues& v = global.values();
    auto inside = [&](const DVect& p) { return std::abs((centre - p).dot(normal)) < halfThickness; };
    const double n = normal.mag();
    auto reachable = [&](const DVect& c, double reach) {
        return std::abs((centre - c).dot(normal)) < halfThickness + reach * std::max(n, 1.0);
    };
    return fillRegion(global, v.latticeBoxMin, v.latticeBoxMax, inside, reachable, fill);
}

int Lattice::createCylVarResNodes(Global& global, const DVect& start, const DVect& end, double radius,
                                  const DVect& reference, double sectorAngle, const RegionFill& fill) {
    DVect lo, hi;
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(start[a], end[a]) - radius;
        hi[a] = std::max(start[a], end[a]) + radius;
    }
    const DVect axis = end - start;
    const double l = axis.mag();
    const DVect unit = l > 0.0 ? axis / l : axis;
    const DVect s = axis.cross(reference);
    const double refLength = reference.mag();
    const double sLength = s.mag();
    auto inside = [&](const DVect& p) {
        const DVect w = p - start;
        const double t = l > 0.0 ? w.dot(axis) / l : std::nan("");
        if (!(t >= 0.0 && t <= l)) return false;
        if ((w - unit * t).mag() > radius) return false;
        // A reference along the axis leaves the angle undefined: every angle passes then.
        double phi = std::atan2(w.dot(reference) / refLength, w.dot(s) / sLength);
        if (phi < 0.0) phi += 2.0 * std::numbers::pi;
        return !(phi > sectorAngle);
    };
    auto reachable = [&](const DVect& c, double reach) {
        const DVect w = c - start;
        const double t = l > 0.0 ? w.dot(axis) / l : 0.0;
        if (t < -reach || t > l + reach) return false;
        return (w - unit * t).mag() <= radius + reach;
    };
    return fillRegion(global, lo, hi, inside, reachable, fill);
}

bool Lattice::createSeamNodes(Global& global, const ModelData& model) {
    const bool fu = model.useFieldUnits;
    const double h = global.getResolution();
    const double modelResolution = userLengthToMetres(model.modelResolution, fu);
    bool filled = false;
    for (std::size_t i = 0; i < model.seams.size(); ++i) {
        Seam* seam = model.seams[i];
        // A seam on the model's own resolution has no nodes of its own.
        if (seam->getUsesDefaultResolution()) continue;
        const double r = seam->resolutionSI(fu);
        if (r > 5.0 * h || r < h / 20.0) throw kavoro::Exception(QStringLiteral("Unreasonable seam resolution"));

        RegionFill fill;
        fill.resolutionFactor = r / modelResolution;
        fill.scale = r / kBrickSpacing;
        fill.regionIndex = static_cast<std::int32_t>(i);
        fill.material = 0;
        fill.seam = seam;

        RegionShape s;
        s.kind = seam->getSeamType();
        seam->getShape(s.shape);
        placeRegion(s, model, seam->getUsesGlobalCoordinate(), seam->originSI(fu), seam->getDip(),
                    seam->getDipDirection());
        s.size1 = seam->thicknessSI(fu);
        s.size2 = seam->lengthSI(fu);
        // A cylinder's third size is its sector angle in degrees, never a length.
        s.size3 = (s.kind == 1 && s.shape == 1) ? seam->getArc() : seam->widthSI(fu);
        if (fillShape(*this, global, model, s, fill)) filled = true;
    }
    return filled;
}

bool Lattice::createVarResNodes(Global& global, const ModelData& model, int material,
                                const std::vector<ResolutionSpecification>& domains) {
    const bool fu = model.useFieldUnits;
    const double modelResolution = userLengthToMetres(model.modelResolution, fu);
    // The exclusion list belongs to the model driver, which hands it out read-only for the
    // builders' tests; dropping a filled domain's regions is the one change the fill makes.
    auto& excludes = const_cast<ExcludeContainer&>(global.excludes());
    bool filled = false;
    for (std::size_t k = domains.size(); k-- > 0;) {
        const ResolutionSpecification& d = domains[k];
        if (!(model.modelResolution > d.localResolution)) continue;
        const double r = userLengthToMetres(d.localResolution, fu);

        RegionFill fill;
        fill.resolutionFactor = r / modelResolution;
        fill.scale = r / kBrickSpacing;
        fill.regionIndex = RegionFill::kDomainLayerBase + static_cast<std::int32_t>(k);
        fill.material = material;
        fill.domain = &d;

        RegionShape s;
        s.kind = d.seamType;
        s.shape = d.shape;
        placeRegion(s, model, d.usesGlobalCoordinate,
                    DVect(modelLengthToMetres(d.originEast, fu), modelLengthToMetres(d.originNorth, fu),
                          modelLengthToMetres(d.originUp, fu)),
                    d.dip, d.dipDirection);
        s.size1 = modelLengthToMetres(d.thickness, fu);
        s.size2 = modelLengthToMetres(d.length, fu);
        s.size3 = (s.kind == 1 && s.shape == 1) ? d.width : modelLengthToMetres(d.width, fu);
        if (fillShape(*this, global, model, s, fill)) filled = true;

        // Domains before this one in the list still keep their regions, so their finer fills
        // are not overlaid by this coarser one.
        for (int before = excludes.count(), after = -1; after != before; before = after) {
            excludes.removeByOwner(&d);
            after = excludes.count();
        }
    }
    return filled;
}

} // namespace voduzavavedur
