// Building the sub-lattice grid: the zones over the description's extent, the nodes from
// replicas of the node brick, the connectivity graph from one Voronoi tessellation of the
// nodes, and the node cell space.  Everything runs on the calling thread; each step reports
// its progress on the facade's output sink, and the graph honours a cancel by the user.

#include "sublattice/gridsb.h"

#include "driver/progressreporter.h"
#include "facade/latticeinterface.h"
#include "lattice-build/nodebrick.h"
#include "lattice-build/voronoicells.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "sublattice/nodesb.h"
#include "sublattice/zonesb.h"

#include <QDebug>

#include <voro++.hh>

#include <cmath>
#include <limits>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// The node brick is laid out for a node spacing of 0.2 m.
constexpr double kBrickSpacing = 0.2;
// Zone node lists and connection records number nodes with ints.
constexpr double kMaxNodes = static_cast<double>(std::numeric_limits<int>::max());

// Null when no facade exists, so a grid can also be built without one; the progress reports below
// are then given a null sink.
kavoro::IKernelOutput* sink() { return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->output() : nullptr; }

// Used for the log lines only. It is 0 both without a facade and when MPI is off.
int processRank() {
    const LatticeInterface* facade = LatticeInterface::me_;
    return facade != nullptr && facade->mpiOn() ? facade->MPIDomain()->getRank() : 0;
}

} // namespace

// Makes the zones alone, with no nodes or graph. createNodesAndConnectivityGraph() can follow
// later, since it works from the extent and zones left here.
void GridSB::makeZones(const ModelData& model, double zoneEdge) {
    ProgressReporter report(QStringLiteral("Creating Sub-Lattice zones"), 1.0, sink());
    makeZoneGrid(model, zoneEdge);
    report.update(1.0, QString());
}

// Zones come first because the node step places points by extent_ and files each node under the
// zone findZone() returns.
void GridSB::build(const ModelData& model, double zoneEdge, const SBNodeSource& source) {
    // The zone report stays open over the nested reports of the nodes and the graph.
    ProgressReporter report(QStringLiteral("Creating Sub-Lattice zones"), 1.0, sink());
    makeZoneGrid(model, zoneEdge);
    report.update(1.0, QString());
    createNodesAndConnectivityGraph(source);
}

// The order of the three steps is fixed: the graph tessellates the nodes made by makeModel(), and
// the cell space indexes the same nodes by their final positions.
void GridSB::createNodesAndConnectivityGraph(const SBNodeSource& source) {
    const int rank = processRank();
    qDebug() << "Rank:" << rank << " Creating SB nodes space and connectivity graph";
    try {
        makeModel(source);
        createConnectivityGraph();
        buildNodeCellSpace(source.resolution);
    } catch (const kavoro::Exception& e) {
        // A failure in any step, a user's cancel included, empties the whole grid, zones and faces
        // too, so no half-built graph is left. The message is then passed on behind a common
        // prefix.
        clearAll();
        throw kavoro::Exception(
            QStringLiteral("Sub-lattice grid error creating Nodes And Connectivity Graph: %1").arg(e.message()));
    }
    qDebug() << "Rank:" << rank << " Finished creating SB nodes space and connectivity graph";
}

// Fills the extent with scaled copies of the brick, drops the points that fall outside, and keeps
// nodes_, connections_ and the zones' index lists in step. The source is checked before the
// extent, so a bad source throws even when there is nothing to fill.
void GridSB::makeModel(const SBNodeSource& source) {
    if (source.brick == nullptr || source.brick->numb() <= 0)
        throw kavoro::Exception(QStringLiteral("The sub-lattice nodes need a node brick with nodes."));
    // Written as a negated comparison so that NaN is rejected along with zero and negative values;
    // isfinite() then rejects infinity.
    if (!(source.resolution > 0.0) || !std::isfinite(source.resolution))
        throw kavoro::Exception(QStringLiteral("The sub-lattice resolution must be a positive length, not %1"),
                                source.resolution);
    if (extent_.isEmpty()) return;
    const Pbrick& brick = *source.brick;
    // Scale from brick coordinates to the model: a resolution of 0.5 m gives 0.5 / 0.2 = 2.5.
    const double s = source.resolution / kBrickSpacing;

    DVect start, length;
    kavoro::IVect count;
    // Kept as a double so that the product over the axes cannot overflow before it is compared
    // with the limit.
    double total = static_cast<double>(brick.numb());
    for (int a = 0; a < 3; ++a) {
        const double lo = extent_[2 * a], hi = extent_[2 * a + 1];
        // Shifts the scaled brick so that its lower corner lands on the extent's. With boxMin
        // -0.5, s = 2 and lo = 0, start is 1 and the corner goes to -1 + 1 = 0.
        start[a] = lo - s * brick.boxMin()[a];
        length[a] = (brick.boxMax()[a] - brick.boxMin()[a]) * s;
        // Must precede the division below, which a flat brick would turn into a division by zero.
        if (!(length[a] > 0.0) || !std::isfinite(length[a]))
            throw kavoro::Exception(QStringLiteral("The node brick has no extent along axis %1."), a);
        // One more than the whole bricks that fit, so the last replica covers the remainder: an
        // extent of 5 with bricks of 2 gives 2 + 1 = 3 replicas, reaching 6.
        const double n = std::floor((hi - lo) / length[a]) + 1.0;
        total *= n;
        // Tested on each axis before the cast to int, which would be undefined for a larger value.
        // The total is an upper bound, as points may still be skipped or fall outside the extent.
        if (!(total <= kMaxNodes))
            throw kavoro::Exception(QStringLiteral("The sub-lattice extent would need more than %1 nodes at a "
                                                   "resolution of %2 m."),
                                    kMaxNodes, source.resolution);
        count[a] = static_cast<int>(n);
    }
    qDebug().noquote() << QStringLiteral("GridSB: Creating multiple replicas of pbrick: %1 %2 %3 = %4. "
                                         "Pbrick.numb=%5, Total nodes=%6")
                              .arg(count.x())
                              .arg(count.y())
                              .arg(count.z())
                              .arg(qint64(count.x()) * count.y() * count.z())
                              .arg(brick.numb())
                              .arg(qint64(total));

    const auto reserve = static_cast<qsizetype>(total);
    if (static_cast<qsizetype>(nodes_.elements().capacity()) < reserve) nodes_.reserve(reserve);
    if (connections_.capacity() < reserve) connections_.reserve(reserve);

    // Ratio of the node spacing to the lattice's, for example 0.5 / 0.25 = 2; it is 1 when the
    // source gives no positive lattice resolution.
    const double factor = source.latticeResolution > 0.0 ? source.resolution / source.latticeResolution : 1.0;
    const std::vector<PbrickRecord>& records = brick.records();
    ProgressReporter report(QStringLiteral("Creating Sub-Lattice nodes"), total, sink());
    double visited = 0.0;
    kavoro::IVect index;
    for (index[0] = 0; index[0] < count[0]; ++index[0])
        for (index[1] = 0; index[1] < count[1]; ++index[1])
            for (index[2] = 0; index[2] < count[2]; ++index[2]) {
                const DVect offset(start.x() + index[0] * length.x(), start.y() + index[1] * length.y(),
                                   start.z() + index[2] * length.z());
                for (const PbrickRecord& record : records) {
                    // Counted before the skips, so progress follows the records visited, not the
                    // nodes made.
                    visited += 1.0;
                    if (!Pbrick::usedInReplica(record.flags, index, count)) continue;
                    report.update(visited, QString());
                    const DVect p = record.centre() * s + offset;
                    // Trims the overhang of the last replicas.
                    if (!extent_.contains(p)) continue;
                    // Every point of the extent lies in a zone (the upper faces belong to the
                    // last zones); the test only guards the zone list.
                    const int zone = findZone(p);
                    if (zone < 0 || zone >= static_cast<int>(zones_.size())) continue;
                    auto* node = new NodeSB;
                    node->writablePosition() = p;
                    node->setMaterialIndex(source.material);
                    node->setResolutionFactor(factor);
                    nodes_.append(node);
                    // An empty list per node keeps connections_ parallel to nodes_: the same index
                    // serves both.
                    connections_.append(SBConnectionList());
                    zones_[zone]->nodeIndices().append(static_cast<int>(nodes_.size() - 1));
                }
            }
    nodes_.firstChangeHook();
}

void GridSB::createConnectivityGraph() {
    ProgressReporter report(QStringLiteral("Creating connectivity graph"), 1.0, sink());
    const std::int64_t n = nodes_.size();
    // One list per node, whatever added the nodes.
    if (connections_.size() != n) connections_.resize(static_cast<qsizetype>(n));
    // Placed after the resize, so the one-list-per-node rule holds even when no tessellation is
    // made.
    if (n == 0 || extent_.isEmpty()) return;
    const DVect lo = extent_.lower(), hi = extent_.upper();
    const kavoro::IVect blocks = voronoicells::blockCounts(lo, hi, n);
    // The three false flags make the box non-periodic, so cells at its faces end at walls and do
    // not connect to the opposite side.
    voro::container cells(lo.x(), hi.x(), lo.y(), hi.y(), lo.z(), hi.z(), blocks.x(), blocks.y(), blocks.z(), false,
                          false, false, voronoicells::kInitialBlockMemory);
    // A particle outside the box is dropped by the container and gets no connections.
    for (std::int64_t i = 0; i < n; ++i) {
        const DVect& p = nodes_[static_cast<NodeArray::Position>(i)]->position();
        // The particle id is the node index, so the ids read back from the cells address
        // connections_ directly.
        cells.put(static_cast<int>(i), p.x(), p.y(), p.z());
    }
    addConnectivityPoints(cells);
    LatticeInterface* facade = LatticeInterface::me_;
    // The cancel is looked at once, after the tessellation; the exception leads to the caller's
    // clearAll().
    if (facade != nullptr && !facade->checkGuiEvents()) throw kavoro::Exception(QStringLiteral("Cancel by user"));
    report.update(1.0, QString());
}

// Visits each particle's Voronoi cell and turns the faces it shares with other nodes into
// connections. connections_ must already have a list for every node, since both ends are indexed
// without a check.
void GridSB::addConnectivityPoints(voro::container& cells) {
    ProgressReporter report(QStringLiteral("Adding connectivity points"), static_cast<double>(cells.total_particles()),
                            sink());

    voro::voronoicell_neighbor cell;
    voro::c_loop_all loop(cells);
    voronoicells::CellFaces faces;
    double computed = 0.0;
    if (!loop.start()) return;
    do {
        // A cell that cannot be computed adds nothing; continue in a do-while still runs
        // loop.inc(), so the loop moves on.
        if (!cells.compute_cell(cell, loop)) continue;
        computed += 1.0;
        report.update(computed, QString());
        const std::int64_t a = loop.pid();
        double x = 0.0, y = 0.0, z = 0.0;
        loop.pos(x, y, z);
        const DVect p(x, y, z);
        faces.read(cell);
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const std::int64_t b = faces.neighbour(f);
            // Walls are negative; a pair is taken from the cell of its smaller index.
            if (b <= a) continue;
            // The face centroid is relative to the particle, so its position is added to get model
            // coordinates.
            const DVect point = p + faces.centroid(f);
            const double area = faces.area(f);
            // Both ends get the same area and point, each naming the other node. For nodes 3 and
            // 7, cell 3 writes both records and cell 7 skips the face because 3 <= 7.
            connections_[static_cast<qsizetype>(a)].connections.append(SBConnection{b, area, point, false});
            connections_[static_cast<qsizetype>(b)].connections.append(SBConnection{a, area, point, false});
        }
    } while (loop.inc());
}

// Rebuilt from scratch: the old contents go first, so an empty extent leaves an empty cell space.
void GridSB::buildNodeCellSpace(double resolution) {
    const auto n = nodes_.size();
    ProgressReporter report(QStringLiteral("Building sub-lattice node cell space"), static_cast<double>(n), sink());
    nodeBucket_.clear();
    if (extent_.isEmpty()) return;
    // The first argument is the volume of a cube with the resolution as edge, 0.125 for 0.5.
    nodeBucket_.setUp(resolution * resolution * resolution, extent_.lower(), extent_.upper());
    for (NodeArray::Position i = 0; i < n; ++i) {
        report.update(static_cast<double>(i), QString());
        const Node* node = nodes_[i];
        // Removed nodes leave null slots in nodes_; they are skipped, and the others keep their
        // grid index as the item's number.
        if (node != nullptr) nodeBucket_.addItem(static_cast<std::int32_t>(i), node->position());
    }
}

} // namespace voduzavavedur
