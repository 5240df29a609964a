// Depletion: the pore pressure of the rock is lowered before a fracturing phase, inside the
// built-in depletion cylinders of the model description or zone by zone from a pore-pressure
// grid read from files.  A depleted spring loses pore pressure and gains the Biot share of the
// drop as a force along its axis (or its joint's normal).

#include "operations/depletionzones.h"

#include "driver/coordinates.h"
#include "driver/global.h"
#include "geometry/util.h"
#include "lattice/insitustress.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"

#include <QStringList>

#include <cmath>
#include <set>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// All six faces belong to the box, so a point on a face shared by two boxes is inside both. A
// coordinate that is not a number fails the comparisons and counts as outside.
bool insideCube(const kavoro::Cube<double>& c, const DVect& p) {
    return p.x() >= c.x1() && p.x() <= c.x2() && p.y() >= c.y1() && p.y() <= c.y2() && p.z() >= c.z1() &&
           p.z() <= c.z2();
}

// The nodes of the running model's sub-lattice while it is active, unless lattice is the
// sub-lattice itself; null otherwise.
NodeArray* activeSubLatticeNodes(const Global& global, const Lattice* lattice) {
    // The sub-lattice is cast to its base for the comparison, so a call made on the sub-lattice
    // itself gets null and does not treat its own nodes a second time.
    SBLattice* sub = global.subLattice();
    if (sub == nullptr || !sub->active() || static_cast<const Lattice*>(sub) == lattice) return nullptr;
    return &sub->getNodes();
}

} // namespace

// ---- DepletionZones ----

DepletionZones::DepletionZones(const QVector<Zone>& zones, int nx, int ny, double dx, double dy, double dz,
                               const kavoro::Cube<double>& extent)
    : zones_(zones), extent_(extent) {
    n_[0] = nx;
    n_[1] = ny;
    // The layer count follows from the list length: 60 zones with nx = 4 and ny = 5 give 3 layers,
    // and 62 also give 3 because the division drops the remainder. The product is formed in
    // qsizetype so that it cannot overflow int. A count of 0 makes zoneOf answer -1 for every
    // point.
    n_[2] = nx > 0 && ny > 0 ? static_cast<int>(zones.size() / (qsizetype(nx) * ny)) : 0;
    size_[0] = dx;
    size_[1] = dy;
    size_[2] = dz;
    if (!zones.isEmpty()) {
        // The direction of each axis is read from the lower corners of the first and the last zone
        // only. An axis on which they agree, such as z in a grid of one layer, is flat and is
        // stored as increasing.
        const DVect first = zones.front().first.lower();
        const DVect last = zones.back().first.lower();
        for (int a = 0; a < 3; ++a) {
            increasing_[a] = !(last[a] < first[a]);
            flat_[a] = last[a] == first[a];
        }
    }
}

// A flat axis fits either sign, so a grid with x up, y down and a single layer matches the first
// order. With x, y and z all increasing and none flat, no order matches and the caller refuses the
// grid.
bool DepletionZones::supportedDirections() const {
    // x, y, z: +1 up, -1 down.
    static constexpr int orders[3][3] = {{1, -1, 1}, {1, -1, -1}, {-1, -1, 1}};
    for (const auto& order : orders) {
        bool fits = true;
        for (int a = 0; a < 3; ++a) fits = fits && (flat_[a] || increasing_[a] == (order[a] > 0));
        if (fits) return true;
    }
    return false;
}

int DepletionZones::indexAlong(int axis, double coordinate) const {
    const double lo = axis == 0 ? extent_.x1() : axis == 1 ? extent_.y1() : extent_.z1();
    const double hi = axis == 0 ? extent_.x2() : axis == 1 ? extent_.y2() : extent_.z2();
    // Written with negations so that a coordinate or zone size that is not a number also gives -1.
    // The size test keeps the division below from dividing by zero.
    if (!(coordinate >= lo && coordinate <= hi) || !(size_[axis] > 0.0)) return -1;
    // Distance is measured from the face where zone 0 lies. For an extent of 0 to 100 and zones of
    // 10, coordinate 25 is in zone 2 on an increasing axis, and in zone 7 on a decreasing one,
    // since 75 / 10 is 7.5. Coordinate 100 on the increasing axis gives 10, which the limit below
    // turns into 9 for ten zones.
    const double travelled = increasing_[axis] ? coordinate - lo : hi - coordinate;
    const auto i = static_cast<long long>(std::floor(travelled / size_[axis]));
    // The extent's far face closes the last zone.
    return static_cast<int>(std::min<long long>(i, n_[axis] - 1));
}

int DepletionZones::zoneOf(const DVect& p) const {
    if (n_[0] <= 0 || n_[1] <= 0 || n_[2] <= 0) return -1;
    int index[3];
    for (int a = 0; a < 3; ++a) {
        index[a] = indexAlong(a, p[a]);
        if (index[a] < 0) return -1;
    }
    // The zone list must run fastest along x, then y, then z. With nx = 4 and ny = 5, the indices
    // (1, 2, 2) give 1 + (2 + 2 * 5) * 4 = 49. The arithmetic is done in qsizetype and compared
    // with the list length before it is narrowed to int.
    const qsizetype position = index[0] + (qsizetype(index[1]) + qsizetype(index[2]) * n_[1]) * n_[0];
    return position < zones_.size() ? static_cast<int>(position) : -1;
}

// ---- Spring loading ----

void Lattice::depleteSpring(SpringML& spring, double dp, const Global& global) {
    // The end indices are used without a check; both callers skip springs whose ends lie outside
    // the node list.
    const Node* a = nodes_[static_cast<NodeArray::Position>(spring.end1())];
    const Node* b = nodes_[static_cast<NodeArray::Position>(spring.end2())];
    const DVect branch = a->position() - b->position();
    const double length = branch.mag();
    // The axis points from end 2 to end 1. Coinciding ends give a zero vector instead of a
    // division by zero, and a spring that is no joint then gets no force.
    DVect n = length > 0.0 ? branch * (1.0 / length) : DVect();
    if (spring.isJoint()) {
        const DVect jn = spring.getJointNormal();
        // A joint normal may point either way, so it is turned to the side of the axis; otherwise
        // the sign of the force would depend on how the joint was stored.
        n = jn.dot(n) > 0.0 ? jn : jn * -1.0;
    }
    const std::vector<MaterialRecord>& materials = global.materials();
    // A node whose material index is outside the table contributes a coefficient of 0, which
    // halves the spring's mean if the other end has a valid material.
    const auto biot = [&materials](const Node* node) {
        const int m = node->materialIndex();
        return m >= 0 && m < static_cast<int>(materials.size()) ? materials[static_cast<std::size_t>(m)].biotsCoefficient
                                                                  : 0.0;
    };
    const double cp = 0.5 * (biot(a) + biot(b));
    const double area = porePressureArea(spring.faceArea(), global.getResolution(), length,
                                         0.5 * (a->resolutionFactor() + b->resolutionFactor()));
    // Coefficients of 0.8 and 0.6 give cp = 0.7, so a drop of 2 over an area of 0.5 adds 0.7 along
    // n. Force and pore pressure change relative to their current values: a spring loaded twice
    // receives both drops, and a negative dp raises the pressure and reverses the force.
    spring.force() += n * (cp * dp * area);
    spring.setPorePressure(spring.porePressure() - dp);
    spring.addFlags(springflags::kDepleted);
}

// Each record becomes a vertical cylinder, set up in the record's coordinates and then moved to
// model coordinates. Springs are judged by their midpoints, sub-lattice nodes by their own
// positions. The records are applied one after another, so overlapping ones add up on a spring.
QString Lattice::applyBuiltInDepletion(const ModelData& model) {
    Global* global = Global::instance;
    const std::vector<DepletionSpecification>& records = model.depletionSpecifications;
    if (records.empty() || global == nullptr)
        return QStringLiteral("There are no built-in Depletion records specified in this model. Applied pore "
                              "pressure to %1 springs")
            .arg(0);
    const bool fieldUnits = model.useFieldUnits;
    const auto feet = [fieldUnits](double value) { return units::Length.read(value, fieldUnits); };
    const NodeArray::Position nodeCount = nodes_.size();
    QStringList notes;
    int applied = 0;
    long long loaded = 0;
    long long loadedNodes = 0;
    NodeArray* subNodes = activeSubLatticeNodes(*global, this);
    for (const DepletionSpecification& record : records) {
        DVect centre(feet(record.originEast), feet(record.originNorth), feet(record.originUp));
        double height = feet(record.height);
        // Any layer name other than None must be a seam number counted from 1: "3" selects
        // seams[2]. Text that is no number, 0 or a number above the seam count skips the record
        // and leaves a note in the report.
        if (record.layerName != QLatin1String("None")) {
            bool number = false;
            const int seam = record.layerName.toInt(&number);
            // A layer that names no seam of the model is left out rather than applied at the
            // record's own elevation.
            if (!number || seam < 1 || seam > static_cast<int>(model.seams.size())) {
                notes << QStringLiteral("No matching seams found");
                continue;
            }
            const Seam* s = model.seams[static_cast<std::size_t>(seam - 1)];
            // The seam supplies only elevation and thickness; the horizontal position stays that
            // of the record. Its elevation is used as the middle of the cylinder, half the
            // thickness going up and half down.
            centre = DVect(centre.x(), centre.y(), s->originSI(fieldUnits).z());
            height = s->thicknessSI(fieldUnits);
        }
        ++applied;
        DVect bottom(centre.x(), centre.y(), centre.z() - 0.5 * height);
        DVect top(centre.x(), centre.y(), centre.z() + 0.5 * height);
        worldToModel(bottom, model, record.usesGlobalCoordinate);
        worldToModel(top, model, record.usesGlobalCoordinate);
        // The centre is moved as well because the radial distances below are taken in model
        // coordinates.
        worldToModel(centre, model, record.usesGlobalCoordinate);
        const double r1 = feet(record.radius1);
        const double r2 = feet(record.radius2);
        // The drop is in psi of 0.00689475 MPa with field units.
        const double dp0 = fieldUnits ? units::RoundedPressure.toSI(record.pressureDrop) : record.pressureDrop;
        // With equal radii this is 0, but it is not used as a divisor then, since no point lies in
        // the outer cylinder without also lying in the inner one.
        const double logRatio = std::log(r2 / r1);
        // Ends that coincide define no axis for the cell search and the cylinder tests.
        if (bottom == top) continue;

        std::set<std::int32_t> cells;
        // The search uses the outer radius so that the cells cover both the core of full drop and
        // the ring around it.
        if (springCells().cellCount() > 0) collectCellsAround(cells, r2, bottom, top);
        for (const std::int32_t cell : cells) {
            for (SpringML* s : springCells().cell(cell)) {
                const std::int64_t e1 = s->end1();
                const std::int64_t e2 = s->end2();
                if (e1 < 0 || e2 < 0 || e1 >= nodeCount || e2 >= nodeCount) continue;
                const DVect m = (nodes_[e1]->position() + nodes_[e2]->position()) * 0.5;
                if (Util::checkInsideCylinder(m, bottom, top, r1, 0.0) == 1) {
                    depleteSpring(*s, dp0, *global);
                    // Counts applications, not distinct springs: a spring reached by two records
                    // is counted twice in the report.
                    ++loaded;
                } else if (Util::checkInsideCylinder(m, bottom, top, r2, 0.0) == 1) {
                    const double r = std::hypot(m.x() - centre.x(), m.y() - centre.y());
                    // The drop falls with the logarithm of the distance, from dp0 at r1 to 0 at
                    // r2, and so joins the constant part without a step. With r1 = 10, r2 = 100
                    // and dp0 = 5, a midpoint at r = 31.6 gets about 5 * 0.5 = 2.5.
                    depleteSpring(*s, dp0 * std::log(r2 / r) / logRatio, *global);
                    ++loaded;
                }
            }
        }
        if (subNodes == nullptr) continue;
        // Goes through all sub-lattice nodes for every record, without a cell search, and applies
        // the same profile as for the springs. The cast to NodeSB relies on the list coming from
        // activeSubLatticeNodes.
        for (Node* n : *subNodes) {
            if (n == nullptr) continue;
            auto* node = static_cast<NodeSB*>(n);
            const DVect& p = node->position();
            if (Util::checkInsideCylinder(p, bottom, top, r1, 0.0) == 1) {
                node->setDepletionPressure(dp0);
                ++loadedNodes;
            } else if (Util::checkInsideCylinder(p, bottom, top, r2, 0.0) == 1) {
                const double r = std::hypot(p.x() - centre.x(), p.y() - centre.y());
                node->setDepletionPressure(dp0 * std::log(r2 / r) / logRatio);
                ++loadedNodes;
            }
        }
    }
    QString report = QStringLiteral("%1 'Depletion built-in' record(s) was(were) applied pore pressure to %2 "
                                    "springs and %3 sub-lattice nodes")
                         .arg(applied)
                         .arg(loaded)
                         .arg(loadedNodes);
    if (!notes.isEmpty()) report = notes.join(QLatin1Char('\n')) + QLatin1Char('\n') + report;
    return report;
}

QString Lattice::applyDepletionFromFiles(QString& report, const double& initialPressure,
                                         const QVector<QPair<kavoro::Cube<double>, double>>& zones, int nx, int ny,
                                         double dx, double dy, double dz, const kavoro::Cube<double>& gridExtent,
                                         const kavoro::Cube<double>& applyExtent) {
    QStringList lines{QStringLiteral("\tDepletion from pore-pressure file:")};
    // Refers to lines by reference, so it must be called after the last line was added. The text
    // goes both into the caller's report and into the return value, on the early exits too.
    const auto finish = [&]() {
        report = lines.join(QLatin1Char('\n'));
        return report;
    };
    Global* global = Global::instance;
    if (zones.isEmpty() || global == nullptr) {
        lines << QStringLiteral("\t\tCannot apply depletion pore pressure. Number of zones read from file is 0!");
        return finish();
    }
    const DepletionZones grid(zones, nx, ny, dx, dy, dz, gridExtent);
    if (!grid.supportedDirections()) {
        lines << QStringLiteral("\t\tCannot apply depletion pore pressure. Grid file IJK direction not supported!");
        return finish();
    }
    const NodeArray::Position nodeCount = nodes_.size();
    long long outside = 0;
    long long mapped = 0;
    long long unmapped = 0;
    for (SpringML* s : springs_) {
        const std::int64_t e1 = s->end1();
        const std::int64_t e2 = s->end2();
        if (e1 < 0 || e2 < 0 || e1 >= nodeCount || e2 >= nodeCount) continue;
        const DVect a = nodes_[e1]->position();
        const DVect b = nodes_[e2]->position();
        // One end inside the apply extent is enough for a spring to be treated; only springs with
        // both ends outside are counted here.
        if (!insideCube(applyExtent, a) && !insideCube(applyExtent, b)) {
            ++outside;
            continue;
        }
        const DVect m = (a + b) * 0.5;
        // A midpoint beyond the grid is passed over without being counted, so the three counters
        // need not add up to the total number of springs in the report.
        if (!insideCube(gridExtent, m)) continue;
        const int zone = grid.zoneOf(m);
        if (zone < 0) {
            ++unmapped;
            continue;
        }
        const double value = zones[zone].second;
        // A zone value of exactly 0 stands for no change. With an initial pressure of 30, a zone
        // of 22 gives a drop of 8 and a zone of 35 a drop of -5, while a zone of 0 gives no drop,
        // although the spring is still flagged as depleted and counted as mapped.
        const double pressure = value == 0.0 ? initialPressure : value;
        depleteSpring(*s, initialPressure - pressure, *global);
        ++mapped;
    }
    if (NodeArray* subNodes = activeSubLatticeNodes(*global, this)) {
        long long nodesMapped = 0;
        long long nodesOutside = 0;
        long long nodesUnmapped = 0;
        for (Node* n : *subNodes) {
            // The grid is tested before the apply extent here, so the outside count covers only
            // nodes that lie in the grid but not in the apply extent.
            if (n == nullptr || !insideCube(gridExtent, n->position())) continue;
            if (!insideCube(applyExtent, n->position())) {
                ++nodesOutside;
                continue;
            }
            const int zone = grid.zoneOf(n->position());
            if (zone < 0) {
                ++nodesUnmapped;
                continue;
            }
            const double value = zones[zone].second;
            // The same rule for a zone value of 0 as for the springs, so such a node is given a
            // depletion pressure of 0.
            static_cast<NodeSB*>(n)->setDepletionPressure(initialPressure - (value == 0.0 ? initialPressure : value));
            ++nodesMapped;
        }
        lines << QStringLiteral("\t\tMapped sub-lattice nodes (applied pore pressure to): %L1.").arg(nodesMapped)
              << QStringLiteral("\t\tSub-lattice nodes outside extent: %L1.").arg(nodesOutside)
              << QStringLiteral("\t\tNot mapped sub-lattice nodes: %L1").arg(nodesUnmapped);
    }
    lines << QStringLiteral("\t\tTotal number of springs: %L1").arg(springs_.size())
          << QStringLiteral("\t\tSprings outside extent: %L1").arg(outside)
          << QStringLiteral("\t\tMapped springs (applied pore pressure to): %L1.").arg(mapped)
          << QStringLiteral("\t\tNot mapped: %L1").arg(unmapped);
    return finish();
}

} // namespace voduzavavedur
