// The lattice's boreholes and perforation clusters, built from the borehole description: one
// cluster per cluster record of a cased segment, one per open-hole segment and one per
// central perforation tunnel, each marking the lattice inside its volume.

#include "lattice-build/clusterbuild.h"

#include "facade/latticeinterface.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "wellbore/boreholeframe.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// The normalised difference b - a; the zero difference when the points coincide.
DVect direction(const DVect& a, const DVect& b) { return (b - a).unit(); }

// Progress is optional: without an output the build runs the same and reports nothing.
void report(kavoro::IKernelOutput* output, int value, const QString& text = QString()) {
    if (output != nullptr) output->progress(value, text);
}

} // namespace

QVector<QPair<double, double>> cyclicTableSI(const Cluster& record, bool fieldUnits) {
    // The conversion works on a copy, so the record keeps its own units and a second call does not
    // scale the values twice.
    QVector<QPair<double, double>> table = record.cyclicTable;
    if (!fieldUnits) return table;
    // A null factor means that only the time column is converted. With field units, a pressure row
    // (2, 100) becomes 120 s and about 689476 Pa, while under an initialisation without a factor
    // it becomes (120, 100).
    const UnitFactor* value = record.initializationType == Cluster::ByPressure        ? &units::Pressure
                              : record.initializationType == Cluster::ByInjectionRate ? &units::FlowRate
                                                                                      : nullptr;
    for (auto& row : table) {
        row.first = units::Time.toSI(row.first);
        if (value != nullptr) row.second = value->toSI(row.second);
    }
    return table;
}

Borehole* Lattice::addBorehole(double radius, double pressure, double injectionRate) {
    auto* borehole = new Borehole;
    borehole->radius = radius;
    borehole->pressure = pressure;
    borehole->injectionRate = injectionRate;
    // Ids count from 1 in order of creation: with two boreholes present the next one gets 3.
    // Taking the size before push_back is what makes the + 1 right.
    borehole->id = static_cast<std::uint32_t>(boreholes_.size() + 1);
    boreholes_.push_back(borehole);
    return borehole;
}

Clust* Lattice::addCluster(Borehole* borehole, const DVect& position, double radius,
                           const QVector<QPair<double, double>>& cyclicTable, int initializationType,
                           bool pressureLossActive, int perforationCount, double perforationDiameter,
                           double dischargeCoefficient, double perforationFactor, int kind, int shape,
                           const DVect& axisStart, const DVect& axisEnd, const QString& stageName) {
    // fetch_add returns the count before the increment, so the id is one above it. The id comes
    // from a shared counter and is not a position in this lattice; the lattice index set below is.
    const int id = latticecounters::clusterMarks().fetch_add(1) + 1;
    auto cluster = std::make_unique<Clust>(
        borehole, position, radius, cyclicTable, initializationType, id, pressureLossActive, perforationCount,
        perforationDiameter, dischargeCoefficient, perforationFactor, kind, shape, axisStart, axisEnd, stageName);
    // The index has to be read before the push_back, while the size of clusters_ still equals the
    // slot the cluster is about to take.
    cluster->setLatticeIndex(static_cast<int>(clusters_.size()));
    // The plain pointer is taken before the move empties the unique_ptr. ownedClusters_ keeps the
    // cluster alive; clusters_ only refers to it.
    Clust* raw = cluster.get();
    ownedClusters_.push_back(std::move(cluster));
    clusters_.push_back(raw);
    return raw;
}

// Compares coordinates exactly, without a tolerance, so a cluster is found again only when the
// caller derives the point by the same calculation as at its creation. The first match in order of
// creation wins, whatever its kind; null means no match.
Clust* Lattice::findClusterAt(const DVect& point) const {
    for (const auto& cluster : ownedClusters_) {
        const DVect& p = cluster->position();
        if (p.x() == point.x() && p.y() == point.y() && p.z() == point.z()) return cluster.get();
    }
    return nullptr;
}

namespace {

// Builds the clusters of one segment of one borehole into the lattice.
class SegmentClusters {
public:
    // Keeps references to its arguments, so it must not outlive them; markClusterNodesAndSprings
    // makes one for each borehole and uses it up within the loop pass. The frame is fixed here
    // from the record's coordinate choice and serves all its segments.
    SegmentClusters(Lattice& lattice, ModelData& model, Borehole& borehole, const ZvBorehole& record, int boreholeIndex)
        : lattice_(lattice),
          model_(model),
          borehole_(borehole),
          record_(record),
          frame_(model, record.usesGlobalCoordinate),
          field_(model.useFieldUnits),
          boreholeIndex_(boreholeIndex) {}

    void build(Segment& segment, int segmentIndex) {
        switch (segment.type) {
            case Segment::NoCompletion:
                casedSegment(segment, segmentIndex);
                lattice_.addSegmentLiner(borehole_, borehole_.radius, segment, model_, record_.usesGlobalCoordinate);
                break;
            case Segment::OpenHole:
                openHoleSegment(segment, segmentIndex);
                break;
            case Segment::PerforationTunnels:
                tunnelSegment(segment, segmentIndex);
                break;
            default:
                break; // unknown completions make nothing
        }
    }

private:
    // Finds the cluster of the kind at position or makes it.
    Clust* clusterAt(const DVect& position, int kind, const std::function<Clust*()>& make) {
        // Only the first cluster at the position is considered. If it is of another kind, a new
        // one is made at the same place, since the kinds are marked and checked for distance
        // differently. The make callback runs at once, so it may capture the caller's locals by
        // reference.
        Clust* found = lattice_.findClusterAt(position);
        if (found != nullptr && found->kind() == kind) return found;
        return make();
    }

    void casedSegment(Segment& segment, int j) {
        for (std::size_t m = 0; m < segment.clusters.size(); ++m) {
            Cluster& record = segment.clusters[m];
            const DVect centre = frame_.point(DVect(record.originEast, record.originNorth, record.originUp));
            const double radius = frame_.length(record.radius);
            const bool cylinder = record.shape != Cluster::Spherical;
            DVect axisStart;
            DVect axisEnd;
            DVect d;
            double length = 0.0;
            if (cylinder) {
                // A cylindrical cluster follows the segment's direction and is centred on its own
                // position: with a length of 2 m it reaches 1 m to either side of the centre. For
                // a sphere the axis points keep their default values.
                d = direction(frame_.point(segment.start()), frame_.point(segment.end()));
                length = frame_.length(record.cylinderLength);
                axisStart = centre - d * (length / 2.0);
                axisEnd = centre + d * (length / 2.0);
            }
            Clust* cluster = clusterAt(centre, Clust::CasedCluster, [&] {
                return lattice_.addCluster(&borehole_, centre, radius, cyclicTableSI(record, field_),
                                           record.initializationType, record.pressureLossActive,
                                           record.perforationCount,
                                           units::SmallLength.read(record.perforationDiameter, field_),
                                           record.dischargeCoefficient, record.perforationFactor, Clust::CasedCluster,
                                           cylinder ? Clust::kCylinder : 0, axisStart, axisEnd, record.stageName);
            });
            if (cylinder) {
                Lattice::ClusterSpringSet marked;
                // The marking is strict, so the set is filled but not consulted, and a fresh one
                // per cluster is enough.
                lattice_.markClusterCylinder(*cluster, radius, radius, axisStart, length, d, marked, true,
                                             record.selectFluidNodes, record.jointSetIncludeList);
            } else {
                // The centre is passed twice because the search covers the boxes around both ends
                // of an axis, and a sphere has just one point.
                std::set<std::int32_t> cells;
                lattice_.collectCellsAround(cells, radius, centre, centre);
                lattice_.markClusterSphere(cells, *cluster, record.selectFluidNodes, record.jointSetIncludeList);
            }
            // Writes the cluster's id back into the model description, which is why the segment is
            // taken by non-const reference.
            record.reservedInt = cluster->id();
            cluster->setIndices(static_cast<int>(m), j, boreholeIndex_);
        }
    }

    void openHoleSegment(const Segment& segment, int j) {
        const DVect start = frame_.point(segment.start());
        const DVect end = frame_.point(segment.end());
        const double length = (end - start).mag();
        const DVect d = direction(start, end);
        // The midpoint is the cluster's position and thus the key by which clusterAt finds it
        // again.
        const DVect middle = (start + end) * 0.5;
        Clust* cluster = clusterAt(middle, Clust::OpenHole, [&] {
            return lattice_.addCluster(&borehole_, middle, borehole_.radius, {}, Cluster::NoInitialization, false, 0,
                                       0.0, 0.0, 0.0, Clust::OpenHole, Clust::kCylinder, start, end, segment.stageName);
        });
        // An open-hole segment has a single cluster, hence cluster number 0.
        cluster->setIndices(0, j, boreholeIndex_);
        Lattice::ClusterSpringSet marked;
        // The marked volume is a cone from the top radius to the bottom radius, whereas the
        // cluster itself carries the borehole radius.
        lattice_.markClusterCylinder(*cluster, units::SmallLength.read(segment.openHoleTopRadius, field_),
                                     units::SmallLength.read(segment.openHoleBottomRadius, field_), start, length, d,
                                     marked, true, false, {});
    }

    void tunnelSegment(const Segment& segment, int j) {
        const QVector<PerfTunnelGeo> tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&segment, field_);
        // The segment direction in model coordinates, so that borehole sections follow the
        // tunnels also for boreholes given in world coordinates.
        const DVect segmentStart = frame_.point(segment.start());
        const DVect segmentEnd = frame_.point(segment.end());
        const DVect axis = direction(segmentStart, segmentEnd);
        const double segmentLength = (segmentEnd - segmentStart).mag();
        const double density = units::InverseLength.read(segment.tunnelsPerLength, field_);
        const double spacing = 1.0 / density;
        // A zero count per plane would divide by zero, so it is taken as one plane. Otherwise 12
        // tunnels at 3 per plane give 4 planes.
        const int planes =
            segment.tunnelsPerPlane == 0 ? 1 : static_cast<int>(tunnels.size()) / segment.tunnelsPerPlane;
        // What remains of the segment once the other planes have taken one spacing each: 10 m with
        // a spacing of 3 m and 4 planes leaves 10 - 3 * 3 = 1 m.
        const double lastLength = segmentLength - spacing * (planes - 1);
        const double tunnelRadius = frame_.length(segment.tunnelRadius);
        const double tipRadius = frame_.length(segment.tunnelTipRadius);

        // Shared by the borehole sections of all planes in this segment: their loose marking skips
        // springs on the rim that an earlier section has already put in the set. The tunnels have
        // a separate set, so their springs do not hold back a later section.
        Lattice::ClusterSpringSet sectionSprings;
        Lattice::ClusterSpringSet tunnelSprings;
        int counter = 0;
        Clust* current = nullptr;
        for (qsizetype k = 0; k < tunnels.size(); ++k) {
            const PerfTunnelGeo& tunnel = tunnels[k];
            // Tunnel ends go through delivered(), not point() as the segment ends do. The lookup
            // in the excavation pass must use the same call, or the exact comparison would miss
            // the cluster.
            const DVect start = frame_.delivered(tunnel.start());
            const DVect end = frame_.delivered(tunnel.end());
            const double length = (end - start).mag();
            const DVect d = direction(start, end);
            // The first tunnel of a plane makes the cluster, placed at the tunnel's start; the
            // plane's other tunnels are marked into that same cluster.
            if (tunnel.type() == PerfTunnelGeo::FirstInPlane) {
                current = clusterAt(start, Clust::Tunnel, [&] {
                    return lattice_.addCluster(&borehole_, start, tunnelRadius, {}, Cluster::NoInitialization, false, 0,
                                               0.0, 0.0, 0.0, Clust::Tunnel, Clust::kCylinder, start,
                                               start + d * length, segment.stageName);
                });
                current->setIndices(counter, j, boreholeIndex_);
                ++counter;
                const double section = k == tunnels.size() - 1 ? lastLength : spacing;
                // The borehole section begins half a spacing before the plane, so that sections
                // one spacing long meet midway between planes.
                lattice_.markClusterCylinder(*current, borehole_.radius, borehole_.radius,
                                             start - axis * (spacing / 2.0), section, axis, sectionSprings, false,
                                             false, {});
            }
            // The perforation design lists each plane's central tunnel first.
            if (current != nullptr)
                lattice_.markClusterCylinder(*current, tunnelRadius, tipRadius, start, length, d, tunnelSprings, true,
                                             false, {});
        }

        // Excavation comes in a second pass, after every tunnel of the segment is marked, because
        // it leaves out springs whose two nodes already lie inside clusters.
        if (!segment.vorstalRemoveMaterial) return;
        current = nullptr;
        for (const PerfTunnelGeo& tunnel : tunnels) {
            // An inclined tunnel belongs to the cluster found at the start of the latest tunnel
            // before it that is not inclined; with none found it is skipped. It is handed over in
            // its own coordinates, and the marking does the turning for world coordinates.
            if (tunnel.type() == PerfTunnelGeo::VorstalInclined) {
                if (current != nullptr)
                    lattice_.markTunnelExcavation(model_, record_.usesGlobalCoordinate, *current, tunnel);
            } else {
                current = lattice_.findClusterAt(frame_.delivered(tunnel.start()));
            }
        }
    }

    Lattice& lattice_;
    ModelData& model_;
    Borehole& borehole_;
    const ZvBorehole& record_;
    BoreholeFrame frame_;
    bool field_;
    int boreholeIndex_;
};

} // namespace

void Lattice::markClusterNodesAndSprings(ModelData& model) {
    // Set before the early return, so that storeBoreholeNumbers can reach the model even when
    // nothing is built. The pointer is not owned; the model has to outlive its use here.
    model_ = &model;
    const bool anySegment = std::any_of(model.boreholes.begin(), model.boreholes.end(),
                                        [](const ZvBorehole& b) { return !b.segments.empty(); });
    // Without a single segment no boreholes are created either. Once one borehole has a segment,
    // all of them are added, including those without.
    if (!anySegment) return;

    report(output_, kavoro::IKernelOutput::ProgressBegin,
           QStringLiteral("Marking nodes and springs inside clusters ..."));
    const bool field = model.useFieldUnits;
    const auto n = model.boreholes.size();
    for (std::size_t i = 0; i < n; ++i) {
        LatticeInterface* facade = LatticeInterface::me_;
        // Cancelling is noticed between boreholes only and leaves by exception; boreholes and
        // clusters built up to then stay in the lattice.
        if (facade != nullptr && !facade->checkGuiEvents()) throw kavoro::Exception(QStringLiteral("Cancel by user"));
        ZvBorehole& record = model.boreholes[i];
        Borehole* borehole =
            addBorehole(units::SmallLength.read(record.radius, field), units::Pressure.read(record.pressure, field),
                        units::FlowRate.read(record.injectionRate, field));
        record.id = static_cast<int>(borehole->id);
        // Together with the id written to the record, this links lattice borehole and model record
        // in both directions; storeBoreholeNumbers relies on it.
        borehole->modelIndex = static_cast<std::int32_t>(i);
        SegmentClusters segments(*this, model, *borehole, record, static_cast<int>(i));
        for (std::size_t j = 0; j < record.segments.size(); ++j)
            segments.build(record.segments[j], static_cast<int>(j));
        // The share is that of the boreholes before this one: four boreholes report 0, 25, 50 and
        // 75, and the end is signalled separately.
        report(output_, static_cast<int>(std::floor(double(i) / double(n) * 100.0)));
    }

    // A jointed spring inside a cluster takes part in the mechanics, so that the joint can open.
    for (const auto& cluster : ownedClusters_)
        for (ISpring* s : cluster->getSpringsInside()) {
            // The cast holds because the marking functions append SpringML objects to the
            // clusters. Springs that merely cross a cluster's surface are in another list and keep
            // their flag.
            auto* spring = static_cast<SpringML*>(s);
            if (spring->hasFlag(springflags::kSkipMech) && spring->joint() != nullptr)
                spring->removeFlags(springflags::kSkipMech);
        }

    // Perforation clusters must lie at least one radius apart; open-hole and tunnel clusters
    // may overlap each other.
    for (std::size_t j = 0; j < ownedClusters_.size(); ++j)
        for (std::size_t k = j + 1; k < ownedClusters_.size(); ++k) {
            const Clust& a = *ownedClusters_[j];
            const Clust& b = *ownedClusters_[k];
            // A pair is exempt only if neither cluster is cased, so a cased cluster is also
            // checked against open-hole and tunnel ones.
            if (a.kind() != Clust::CasedCluster && b.kind() != Clust::CasedCluster) continue;
            // The larger radius counts, measured between positions; a cylinder's length plays no
            // part. Radii of 0.5 and 0.3 pass at a distance of 0.5 and throw at 0.4.
            if (std::max(a.radius(), b.radius()) > (a.position() - b.position()).mag())
                throw kavoro::Exception(
                    QStringLiteral(
                        "Unable to run simulation: cluster %1 must be at least one radius far-away from cluster %2."),
                    model.clusterDisplayName(a.getPrintableIndex(), 0),
                    model.clusterDisplayName(b.getPrintableIndex(), 0));
        }
    report(output_, kavoro::IKernelOutput::ProgressEnd);
}

} // namespace voduzavavedur
