/*
 * Divides the model box into equal rectangular zones, sorts springs and nodes into them by
 * position, and derives crack, stress and flow figures for each zone. Building lays out the zones
 * in a fixed index order, which the point lookup relies on to turn coordinates into a zone index.
 * A spring is entered in the zone of each of its ends, with a tag for the end and a mark for the
 * zone that owns its midpoint. The zones later sum over these lists on request, creating their
 * result object at first use. Positions and zone bounds are compared in SI units throughout the
 * mapping.
 */
#include "driver/zonegrid.h"

#include "driver/iglobal.h"
#include "facade/modelfactory.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voduzavavedur {

namespace {

// The lattice's per-spring statistics; refused when the lattice does not offer them.
const ILatticeZoneQuantities& zoneQuantities(const ILattice* lattice) {
    // A dynamic_cast of a null pointer gives null, so a null lattice ends in the same exception as
    // one without these quantities.
    const auto* quantities = dynamic_cast<const ILatticeZoneQuantities*>(lattice);
    if (quantities == nullptr)
        throw kavoro::Exception(QStringLiteral("The lattice offers no crack volumes or stress shares for zone statistics"));
    return *quantities;
}

// Position of a spring's end node at index; false when there is no such node.
bool endPosition(const ILattice& lattice, std::int64_t index, bool imperial, kavoro::DVect& p) {
    // The range is checked on the 64 bit index before it is narrowed to int, so a huge index
    // cannot wrap round to an existing node. On false, p is left untouched.
    if (index < 0 || index >= lattice.getNodeCount()) return false;
    const INode* node = lattice.getNode(static_cast<int>(index));
    if (node == nullptr) return false;
    p = node->getPosition(imperial);
    return true;
}

} // namespace

// ---------------------------------------------------------------- ZoneData

ZoneData::ZoneData() { reset(); }

// Both the constructor and getStressTensor start from this state, so a summed field left out here
// would carry old values into the next calculation.
void ZoneData::reset() {
    totalCrackVolume = totalScaledCrackVolume = averageLength = 0.0;
    count = crackCount = 0;
    weightSum = 0.0;
    principalValues = kavoro::DVect();
    principalAxes = kavoro::Axes3D();
    principalAxes.setOrientation(0.0, 0.0, 0.0);
    dipDipDirection[0] = dipDipDirection[1] = 0.0;
    permeability = kavoro::SymTensor();
    std::fill(std::begin(stress), std::end(stress), 0.0);
    averagePressure = fluidSaturation = 0.0;
    std::fill(std::begin(extra), std::end(extra), 0.0);
}

double ZoneData::getAverageLength(bool convert) const {
    return convert ? units::Length.toField(averageLength) : averageLength;
}

double ZoneData::getAveragePressure(bool convert) const {
    return convert ? units::Pressure.toField(averagePressure) : averagePressure;
}

// ---------------------------------------------------------------- ZoneExport

void ZoneExport::setExtent(const kavoro::Cube<double>& extent) {
    // The volume is stored along with the extent, so the two must change together; a zone of 2 by
    // 3 by 4 gives 24.
    extent_ = extent;
    volume_ = (extent.x2() - extent.x1()) * (extent.y2() - extent.y1()) * (extent.z2() - extent.z1());
}

double ZoneExport::getVolume(bool convert) const {
    return convert ? volume_ * ZoneData::kCubicFeetPerCubicMetre : volume_;
}

// Destroys the result object, so pointers returned earlier by the compute methods become invalid.
// The spring lists stay, and the next request calculates afresh from them.
void ZoneExport::clearZoneData() {
    data_.reset();
    crackDataComputed_ = false;
}

// The three lists run in parallel: entry i of each describes the same spring. The tag is 0 when
// both ends lie in the zone, 1 for the first end only and 2 for the second only, as
// Grid::addSpring passes it.
void ZoneExport::addSpring(ISpring* spring, int ends, bool ownsMidpoint) {
    springs_.push_back(spring);
    springEnds_.push_back(ends);
    springMidpoints_.push_back(ownsMidpoint);
}

ZoneData& ZoneExport::ensureData() {
    if (!data_) data_ = std::make_unique<ZoneData>();
    return *data_;
}

const IZoneData* ZoneExport::computeCrackData(ILattice* lattice, int unitsFlag, bool includeAll,
                                              const double* apertureCap, bool cubic) {
    ZoneData& d = ensureData();
    // The arguments count only on the call that does the calculation; later calls get the same
    // object back, whatever they pass, until clearZoneData drops it.
    if (crackDataComputed_) return &d;
    const ILatticeZoneQuantities& quantities = zoneQuantities(lattice);
    const bool imperial = unitsFlag != 0;

    int n = 0;
    double lengthSum = 0.0, pressureSum = 0.0, saturationSum = 0.0;
    d.crackCount = 0;
    for (ISpring* s : springs_) {
        if (s == nullptr) continue;
        // The flag includeAll lifts the condition on breakage, but not the one that the spring is
        // a fluid node.
        if (!((s->isBroken() || s->isInitialCrackPropagation() || includeAll) && s->isFluidNode())) continue;
        ++n;
        kavoro::DVect p1, p2;
        if (endPosition(*lattice, s->getEnd1(), imperial, p1) && endPosition(*lattice, s->getEnd2(), imperial, p2))
            lengthSum += (p2 - p1).mag();
        d.totalCrackVolume += quantities.getCrackVolume(*s);
        d.totalScaledCrackVolume += quantities.getScaledCrackVolume(*s);
        pressureSum += s->getPorePressure(imperial);
        saturationSum += quantities.getFluidSaturation(*s);
        s->addPermeabilityContribution(lattice, &d.permeability, apertureCap, cubic);
    }
    d.crackCount = n;
    // Without a counted spring there is nothing to divide by, and the averages and principal
    // directions keep the values they had.
    if (n > 0) {
        d.count = n;
        d.averageLength = lengthSum / n;
        d.averagePressure = pressureSum / n;
        d.fluidSaturation = saturationSum / n;
        // The eigenvalues need the finished sum of all contributions, hence their place after the
        // loop. The dip and dip direction are those of the plane whose normal is the first
        // principal axis.
        const kavoro::SymTensorInfo info = d.permeability.getEigenInfo();
        d.principalValues = info.getValues();
        d.principalAxes = info.getAxes();
        const kavoro::DVect2 dipDD = kavoro::Orientation3::getDipDDFromNorm(d.principalAxes.e1());
        d.dipDipDirection[0] = dipDD.x();
        d.dipDipDirection[1] = dipDD.y();
    }
    crackDataComputed_ = true;
    return &d;
}

const IZoneData* ZoneExport::computeFluidData(ILattice* lattice, int unitsFlag, bool includeAll,
                                              const double* apertureCap, bool cubic) {
    ensureData();
    return computeCrackData(lattice, unitsFlag, includeAll, apertureCap, cubic);
}

const IZoneData* ZoneExport::getStressTensor(ILattice* lattice, bool incremental) {
    const ILatticeZoneQuantities& quantities = zoneQuantities(lattice);
    ZoneData& d = ensureData();
    // Starting from zero keeps repeated calls from adding their shares on top of each other.
    d.reset();
    for (std::size_t i = 0; i < springs_.size(); ++i)
        if (springs_[i] != nullptr)
            quantities.addSpringStressShare(*springs_[i], springEnds_[i], d.stress, d.weightSum, incremental);
    // A zone without weight (no spring with a share) reports a zero tensor rather than NaN.
    const double divisor = quantities.inCalibrationMode() ? getVolume(false) : d.weightSum;
    // The divisor is the zone's volume in calibration mode and the summed weight otherwise: a
    // component sum of 12 with a weight of 4 gives 3.
    if (divisor != 0.0)
        for (double& component : d.stress) component /= divisor;
    else
        std::fill(std::begin(d.stress), std::end(d.stress), 0.0);
    return &d;
}

// For each axis k, adds q times the direction cosine to component k when the spring's line meets
// the zone's mid-plane normal to k inside the zone's bounds. In a zone from 0 to 2 on each axis,
// ends (0,1,1) and (2,1,1) with q = 5 meet the x mid-plane at (1,1,1) and give (5,0,0); the other
// two axes are parallel and add nothing.
kavoro::DVect planeCrossingShare(const kavoro::Cube<double>& extent, const kavoro::DVect& p1, const kavoro::DVect& p2,
                                 double q) {
    constexpr double kTolerance = 1e-7;
    const kavoro::DVect centre = extent.centre();
    const kavoro::DVect lower = extent.lower(), upper = extent.upper();
    kavoro::DVect v;
    kavoro::DVect u = p2 - p1;
    const double length = u.mag();
    // Coinciding ends leave u zero, so every axis is then skipped as parallel and the share is
    // zero.
    if (length > 0.0) u = u / length;
    for (int k = 0; k < 3; ++k) {
        const double d = u[k];
        if (std::fabs(d) < kTolerance) continue;  // parallel to the mid-plane
        const double s0 = centre[k] - p1[k];
        bool crosses = std::fabs(s0) < kTolerance;
        if (!crosses) {
            // As u has unit length, s0 / d is the signed distance from p1 along the line to the
            // mid-plane. The indices a and b are the two other axes; k = 1 gives 2 and 0.
            const kavoro::DVect x = p1 + u * (s0 / d);
            const int a = (k + 1) % 3, b = (k + 2) % 3;
            crosses = x[a] >= lower[a] && x[a] <= upper[a] && x[b] >= lower[b] && x[b] <= upper[b];
        }
        if (crosses) v[k] += u[k] * q;
    }
    return v;
}

// Divides each component by the area of the zone face normal to it: a size of 2 by 3 by 4 divides
// x by 12, y by 8 and z by 6.
kavoro::DVect planeCrossingPerArea(const kavoro::Cube<double>& extent, kavoro::DVect sums) {
    const kavoro::DVect size = extent.size();
    sums[0] /= size.y() * size.z();
    sums[1] /= size.x() * size.z();
    sums[2] /= size.x() * size.y();
    return sums;
}

// Undoes planeCrossingPerArea for the same extent, apart from rounding.
kavoro::DVect planeCrossingThroughFaces(const kavoro::Cube<double>& extent, kavoro::DVect perArea) {
    const kavoro::DVect size = extent.size();
    perArea[0] *= size.y() * size.z();
    perArea[1] *= size.x() * size.z();
    perArea[2] *= size.x() * size.y();
    return perArea;
}

// The callable supplies the scalar q of each spring. Node positions are asked for unconverted to
// match extent_. A spring listed in two zones is tested in each against that zone's own
// mid-planes.
template <typename Quantity>
kavoro::DVect ZoneExport::planeCrossingSum(const ILattice& lattice, Quantity quantity) const {
    kavoro::DVect v;
    for (const ISpring* s : springs_) {
        if (s == nullptr) continue;
        const double q = quantity(*s);
        v += planeCrossingShare(extent_, lattice.getNodePosition(static_cast<int>(s->getEnd1()), false),
                                lattice.getNodePosition(static_cast<int>(s->getEnd2()), false), q);
    }
    return planeCrossingPerArea(extent_, v);
}

kavoro::DVect ZoneExport::getMatrixFlowVector(ILattice* lattice, bool imperial) const {
    return planeCrossingSum(*lattice, [imperial](const ISpring& s) { return s.getMatrixFlowRate(imperial); });
}

kavoro::DVect ZoneExport::getPressureGradient(ILattice* lattice, bool convert) const {
    // The pressures are summed unconverted, and the factor is applied once to the finished vector.
    kavoro::DVect v = planeCrossingSum(*lattice, [](const ISpring& s) { return s.getPorePressure(false); });
    if (convert) v = v * ZoneData::kPsiPerFootPerPascalPerMetre;
    return v;
}

// ---------------------------------------------------------------- Grid

void Grid::registerWithFacade() {
    // Each call makes a new Grid and keeps no pointer to it, so ownership passes to the caller.
    ModelFactory::createZoneGrid = []() -> IZoneGrid* { return new Grid(); };
}

Grid::~Grid() { clear(); }

// The index is not checked here; a result of findZone must be tested for -1 first, since the cast
// would turn it into a huge index.
IZone* Grid::getZone(int index) const { return zones_[static_cast<std::size_t>(index)].get(); }

// A zone holds its lower bound but not its upper one, except for the last. With origin -10, edge 2
// and 5 zones, x = -6 gives zone 2, while x = 0 gives t = 5 and is taken back to zone 4 as the
// grid's upper face.
int Grid::axisIndex(int axis, double x) const {
    const int n = counts_[axis];
    const double x0 = origin_[axis], dx = size_[axis];
    const double t = (x - x0) / dx;
    if (!(t >= 0.0)) return -1;  // below the grid, or NaN
    // One zone of slack is allowed above the grid because t may be rounded up; the exact test
    // follows below. Larger values and infinity are refused before the conversion to int.
    if (!(t < static_cast<double>(n) + 1.0)) return -1;
    int i = std::min(static_cast<int>(std::floor(t)), n);
    // Settle rounding against the zone bounds exactly as the zones' extents were computed.
    if (i < n && x >= x0 + (i + 1) * dx) ++i;
    if (i > 0 && x < x0 + i * dx) --i;
    if (i >= n) {
        // The grid's upper face belongs to the last zone; beyond it is outside.
        if (x <= x0 + n * dx) return n - 1;
        return -1;
    }
    return i;
}

// The x index runs fastest, then y, then z, which must match the loop order in buildZones. With 4
// by 3 by 2 zones, i = 1, j = 2, k = 1 gives 1 + 4 * (2 + 3 * 1) = 21.
int Grid::findZone(const kavoro::DVect& p) const {
    if (zones_.empty()) return -1;
    const int i = axisIndex(0, p.x());
    if (i < 0) return -1;
    const int j = axisIndex(1, p.y());
    if (j < 0) return -1;
    const int k = axisIndex(2, p.z());
    if (k < 0) return -1;
    return i + counts_[0] * (j + counts_[1] * k);
}

QString Grid::testZoneConnection(QString& report, int, int) const {
    report = QStringLiteral("Operation not supported in this type of grid");
    return report;
}

// Drops only the calculated results; springs, nodes and paths stay mapped, so the zones calculate
// again from the current lattice state when asked.
int Grid::updateZones() {
    for (const auto& z : zones_) z->clearZoneData();
    return getZoneCount();
}

// The path table holds plain pointers to the zones, so it must be emptied together with them.
void Grid::clear() {
    zones_.clear();
    paths_.clear();
    counts_[0] = counts_[1] = counts_[2] = 0;
}

// The edge asked for is a lower limit where it fits into the box: the count is rounded down and
// the zones are stretched to fill the extent. An extent of 10 with edge 3 gives 3 zones of about
// 3.33; an extent of 2 gives one zone of 2.
void Grid::buildZones(double length, double width, double height, double zoneSize, double mostZones) {
    const double extent[3] = {length, width, height};
    int counts[3] = {1, 1, 1};
    // The product is kept as a double, so a very fine edge cannot overflow an int before the cap
    // is tested.
    double zones = 1.0;
    for (int a = 0; a < 3; ++a) {
        // A zero, negative or NaN edge gives one zone along each axis.
        const double cells = zoneSize > 0.0 ? std::floor(extent[a] / zoneSize) : 1.0;
        counts[a] = cells >= 1.0 && cells < static_cast<double>(std::numeric_limits<int>::max())
                        ? static_cast<int>(cells)
                        : 1;
        zones *= counts[a];
    }
    // Refused before anything is cleared, so that the grid built before stays.
    const double cap = std::min(mostZones, kMostZones);
    if (zones > cap)
        throw kavoro::Exception(
            QStringLiteral("The zone grid over the %1 x %2 x %3 m model box would hold %4 zones of edge %5 m, more "
                           "than the %6 it may hold")
                .arg(QString::number(length, 'g', 6), QString::number(width, 'g', 6), QString::number(height, 'g', 6),
                     QString::number(zones, 'g', 6), QString::number(zoneSize, 'g', 6),
                     QString::number(cap, 'g', 6)));
    clear();
    for (int a = 0; a < 3; ++a) {
        counts_[a] = counts[a];
        size_[a] = extent[a] / counts_[a];
    }
    // The box reaches from -length to 0 in x, lies centred on 0 in y, and reaches from -height to
    // 0 in z.
    origin_ = kavoro::DVect(-length, -width / 2.0, -height);
    zones_.reserve(static_cast<std::size_t>(counts_[0]) * counts_[1] * counts_[2]);
    for (int k = 0; k < counts_[2]; ++k)
        for (int j = 0; j < counts_[1]; ++j)
            for (int i = 0; i < counts_[0]; ++i)
                zones_.push_back(std::make_unique<ZoneExport>(kavoro::Cube<double>(
                    origin_.x() + i * size_.x(), origin_.x() + (i + 1) * size_.x(), origin_.y() + j * size_.y(),
                    origin_.y() + (j + 1) * size_.y(), origin_.z() + k * size_.z(),
                    origin_.z() + (k + 1) * size_.z())));
}

// The box dimensions are converted here when the data are in field units, but zoneSize must
// already be in SI. The permitted number of zones grows with the node count, starting from a fixed
// least value.
void Grid::build(IGlobal* model, ModelData* data, const double& zoneSize, bool mapSprings, bool withNodes) {
    const bool field = data->useFieldUnits;
    const ILattice* lattice = model != nullptr ? model->L() : nullptr;
    const double nodes = lattice != nullptr ? double(std::max(lattice->getNodeCount(), 0)) : 0.0;
    buildZones(field ? units::Length.toSI(data->length) : data->length,
               field ? units::Length.toSI(data->width) : data->width,
               field ? units::Length.toSI(data->height) : data->height, zoneSize,
               std::max(kLeastZoneCap, kZonesPerNode * nodes));
    // Without a lattice the result is a grid of zones with no springs or nodes.
    if (lattice == nullptr) return;
    if (mapSprings) {
        const int n = lattice->getSpringCount();
        for (int s = 0; s < n; ++s)
            if (ISpring* spring = lattice->getSpring(s)) addSpring(*lattice, spring);
    }
    if (withNodes) mapNodes(*lattice);
}

void Grid::buildExportGrid(IGlobal* model, ModelData* data) {
    // The edge is converted before the call because build takes it as it is.
    const double edge = data->useFieldUnits ? units::Length.toSI(data->gridEdge) : data->gridEdge;
    build(model, data, edge, true, false);
}

// The springs are placed anew by their end positions; the source grid's own division plays no
// part, so the two grids may have different zones. A spring reaching outside this grid throws.
void Grid::addSpringsOf(const IGrid& grid, const ILattice& lattice) {
    const int zones = grid.getZoneCount();
    for (int z = 0; z < zones; ++z) {
        const IZone* zone = grid.getZone(z);
        if (zone == nullptr) continue;
        for (ISpring* spring : zone->getSprings())
            if (spring != nullptr) addSpring(lattice, spring);
    }
}

// The inner key is the zone index, so a path with many springs in one zone lists that zone once.
void Grid::recordPath(const ICluster* path, int zoneIndex) {
    paths_[path][zoneIndex] = zones_[static_cast<std::size_t>(zoneIndex)].get();
}

// The lookups of both ends and of the midpoint throw before a zone is changed, so a refused spring
// leaves no partial entry.
void Grid::addSpring(const ILattice& lattice, ISpring* spring) {
    // A missing end node has no location: it is refused like one outside the grid.
    kavoro::DVect p1, p2;
    const int z1 = endPosition(lattice, spring->getEnd1(), false, p1) ? findZone(p1) : -1;
    if (z1 < 0) throw kavoro::Exception(QStringLiteral("Spring location 1 is outside the zone grid!"));
    const int z2 = endPosition(lattice, spring->getEnd2(), false, p2) ? findZone(p2) : -1;
    if (z2 < 0) throw kavoro::Exception(QStringLiteral("Spring location 2 is outside the zone grid!"));
    const ICluster* path = spring->getConnectivityPath();
    if (z1 == z2) {
        zone(z1).addSpring(spring, 0, true);
        if (path != nullptr) recordPath(path, z1);
        return;
    }
    const int zm = findZone((p1 + p2) / 2.0);
    if (zm < 0) throw kavoro::Exception(QStringLiteral("Spring location is outside the zone grid!"));
    // The midpoint's zone owns the spring; a midpoint in a third zone leaves it to the second.
    zone(z1).addSpring(spring, 1, zm == z1);
    // This condition is the opposite of the one above, so exactly one of the two entries owns the
    // midpoint. With ends in zones 3 and 5 and the midpoint in 4, zone 5 owns it.
    zone(z2).addSpring(spring, 2, zm != z1);
    if (path != nullptr) {
        // The path is recorded for the zones of the two ends only, not for a third zone that
        // merely holds the midpoint.
        recordPath(path, z1);
        recordPath(path, z2);
    }
}

// Appends to the zones' node lists without emptying them, so a second run on the same grid would
// list every node twice. Null nodes are skipped and not counted in the result.
int Grid::mapNodes(const ILattice& lattice) {
    const int n = lattice.getNodeCount();
    int mapped = 0;
    for (int i = 0; i < n; ++i) {
        INode* node = lattice.getNode(i);
        if (node == nullptr) continue;
        const int z = findZone(node->getPosition(false));
        if (z < 0) throw kavoro::Exception(QStringLiteral("Node location is outside the zone grid!"));
        zone(z).getNodes().push_back(node);
        ++mapped;
    }
    return mapped;
}

} // namespace voduzavavedur
