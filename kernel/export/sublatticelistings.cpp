// The node and spring listings of the sub-lattice: the elements of the active zones of the
// sub-lattice grid, each once.

#include "export/resultexporter.h"

#include "export/exportfile.h"
#include "export/exportgather.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/unitconversion.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include <QTextStream>

#include <cstdint>
#include <map>

namespace voduzavavedur {

namespace {


// The zone at index of the sub-lattice grid, or null when the grid holds another kind there.
const IZoneSB* subLatticeZone(const IGrid& grid, int index) {
    return dynamic_cast<const IZoneSB*>(grid.getZone(index));
}

const char* subLatticeNodeHeader(bool field) {
    return field ? "Location(ft), , ,Displacement(in), , ,Velocity(ft/s), , \nx, y, z, x, y, z, x, y, z, id\n"
                 : "Location(m), , ,Displacement(m), , ,Velocity(m/s), , \nx, y, z, x, y, z, x, y, z, id\n";
}

const char* subLatticeSpringHeader(bool field) {
    // The oil-field line has two blanks before "(fx".
    return field ? "Zone index, (x(ft), y(ft), z(ft)),  (fx, fy, fz), Pressure (psi), Is broken, Has Joint, pos ID\n"
                 : "Zone index, (x(m), y(m), z(m)), (fx, fy, fz), Pressure (Pa), Is broken, Has Joint, pos ID\n";
}

// One row of the spring listing (display units), line end included.
QString springRow(int zone, const kavoro::DVect& midpoint, double pressure, const kavoro::DVect& force, bool broken,
                  bool joint, std::int64_t id) {
    QString text;
    {
        QTextStream out(&text);
        const auto forceText = [](double v) { return QString::number(v, 'E', 14); };
        out << zone << ", (" << midpoint.x() << ", " << midpoint.y() << ", " << midpoint.z() << "), ("
            << forceText(force.x()) << ", " << forceText(force.y()) << ", " << forceText(force.z()) << "), "
            << pressure << ", " << (broken ? 1 : 0) << ", " << (joint ? 1 : 0) << ", " << id << "\n";
    }
    return text;
}

} // namespace

bool ResultExporter::exportSBNodes(const QString& fileName) {
    if (!view_.subLatticeActive) return false;
    const QString title = QStringLiteral("Export sub-lattice nodes");
    const bool distributed = view_.mpiActive;
    // Every process holds the same kind of running model, so the refusals before the gather
    // are the same on every process and none waits in it.
    if (distributed && (!view_.rankOfPoint || !view_.sbNodeGlobalId)) {
        warn(title + QStringLiteral(". The MPI domain of the run does not number the sub-lattice nodes across the "
                                    "processes, so they cannot be listed."));
        return false;
    }
    ExportFile file(fileName);
    QString message;
    if (!distributed && !exportCheck(title, file, message)) return false;
    const IGrid* grid = view_.subLatticeGrid;
    if (!grid) return false;
    const bool field = imperial();
    // A node on the face between two active zones is listed by both: it is kept once.  In a
    // distributed run the process whose box holds a node sends it, under its place in the
    // whole grid, which is what one process holding the whole grid lists it by.
    std::map<std::int64_t, const INode*> nodes;
    int unnumbered = 0;
    const int gridNodes = grid->getNodeCount();
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        const IZoneSB* zone = subLatticeZone(*grid, z);
        if (!zone || !zone->isActive()) continue;
        for (int k = 0; k < zone->getNodeCount(); ++k) {
            const int g = zone->getNodeIndex(k);
            if (g < 0 || g >= gridNodes) continue;
            const INode* node = grid->getNode(static_cast<unsigned>(g));
            if (!node) continue;
            if (!distributed) {
                nodes[g] = node;
                continue;
            }
            if (view_.rankOfPoint(node->getPosition(false)) != view_.rank) continue;
            const std::int64_t id = view_.sbNodeGlobalId(g);
            if (id < 0)
                ++unnumbered;
            else
                nodes[id] = node;
        }
    }
    const auto rowOf = [field](std::int64_t id, const INode& node) {
        QString text;
        QTextStream out(&text);
        for (const kavoro::DVect& v : {node.getPosition(field), node.getDisplacement(field), node.getVelocity(field)})
            out << v.x() << ", " << v.y() << ", " << v.z() << ", ";
        out << id << "\n";
        out.flush();
        return text;
    };
    std::map<std::int64_t, QString> rows;
    if (distributed) {
        KeyedRowPack pack;
        for (const auto& [id, node] : nodes) pack.add(id, rowOf(id, *node));
        if (!gatherRows(title, pack, rows)) return false;
        if (unnumbered > 0) {
            warn(title + QStringLiteral(". %1 sub-lattice nodes of rank %2 have no global id and are not listed.")
                             .arg(unnumbered)
                             .arg(view_.rank));
            return false;
        }
        if (view_.rank != 0) return true;
        if (!exportCheck(title, file, message)) return false;
    } else {
        for (const auto& [id, node] : nodes) rows[id] = rowOf(id, *node);
    }
    return writeRows(file, subLatticeNodeHeader(field), rows);
}

bool ResultExporter::exportSBSprings(const QString& fileName, unsigned int startZone, unsigned int endZone) {
    if (!view_.subLatticeActive) return false;
    const QString title = QStringLiteral("Export sub-lattice springs");
    const bool distributed = view_.mpiActive;
    if (startZone >= endZone) {
        if (!distributed) {
            warn(QStringLiteral("2)Start Zone Index %1 must be less than End Zone Index %2").arg(startZone).arg(endZone));
            return false;
        }
        // Distributed, every process still takes part in the gather, with an empty range.
        warn(QStringLiteral("1)Start Zone Index %1 must be less than End Zone Index %2, on rank %3")
                 .arg(startZone)
                 .arg(endZone)
                 .arg(view_.rank));
    }
    ExportFile file(fileName);
    if (!distributed) {
        QString message;
        if (!exportCheck(title, file, message)) return false;
    } else if (!view_.global) {
        return false;
    }
    const IGrid* grid = view_.subLatticeGrid;
    if (!grid) {
        if (distributed) warn(QStringLiteral("IGrid *grid is null!"));
        return false;
    }
    if (distributed && (!view_.rankOfPoint || !view_.positionId)) {
        warn(title + QStringLiteral(". The MPI domain of the run cannot locate the sub-lattice springs."));
        return false;
    }
    const bool field = imperial();
    const unsigned zones = static_cast<unsigned>(grid->getZoneCount());
    if (endZone > zones) endZone = zones;
    if (startZone > zones) startZone = 0;

    // Keyed by the position identifier of the midpoint: a spring that two zones list (or two
    // processes send) is written once, as the later zone (or process) gave it.
    KeyedRowPack pack;
    std::map<std::int64_t, QString> rows;
    for (unsigned z = startZone; z < endZone; ++z) {
        const IZoneSB* zone = subLatticeZone(*grid, static_cast<int>(z));
        if (!zone || !zone->isActive()) continue;
        for (const ISpring* spring : zone->getSprings()) {
            if (!spring || spring->isFlag20Set()) continue;
            const INode* a = zone->getNode(static_cast<unsigned>(spring->getNode1Index()));
            const INode* b = zone->getNode(static_cast<unsigned>(spring->getNode2Index()));
            if (!a || !b) continue;
            const kavoro::DVect pa = a->getPosition(field), pb = b->getPosition(field);
            const double toMetres = field ? units::kMetresPerFoot : 1.0;
            if (distributed && view_.rankOfPoint(pa * toMetres) != view_.rank &&
                view_.rankOfPoint(pb * toMetres) != view_.rank)
                continue;
            const kavoro::DVect midpoint = (pa + pb) * 0.5;
            const std::int64_t id = view_.positionId ? view_.positionId(midpoint * toMetres) : -1;
            const QString row = springRow(static_cast<int>(z), midpoint, spring->getPorePressure(field),
                                          spring->getForce(field), spring->isBroken(), spring->isJoint(), id);
            if (distributed)
                pack.add(id, row);
            else
                rows[id] = row;
        }
    }
    if (distributed) {
        if (!gatherRows(title, pack, rows)) return false;
        if (view_.rank != 0) return true;
        QString message;
        if (!exportCheck(title, file, message)) return false;
    }
    return writeRows(file, subLatticeSpringHeader(field), rows);
}

} // namespace voduzavavedur
