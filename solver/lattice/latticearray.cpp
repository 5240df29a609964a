// The node array of the main lattice: whole replicas of the scaled node brick tiling the
// model driver's fill box, numbered along a space-filling curve.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/node.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

void Lattice::setBrick(const Pbrick& brick) {
    brickNodes_ = brick.records();
    const DVect& lo = brick.boxMin();
    const DVect& hi = brick.boxMax();
    brickBox_ = {lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z()};
}

namespace {

// The lattice constant that scales the resolution into the search distance of the springs.
constexpr int kSpringSearchConstant = 14;

// A brick record as the tiling uses it: its position in the first replica and its flags.
struct PlacedRecord {
    double x, y, z;
    std::int32_t flags;
    std::uint64_t key = 0;  // its place on the curve that orders the records
};

// True when a coordinate lies within [lo, hi]; the bounds belong to the box.
bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The bits of v spread to every third place (bit k to bit 3k), for the 21 bits below 2^21.
std::uint64_t spreadBits(std::uint64_t v) {
    v &= 0x1fffffu;
    v = (v | (v << 32)) & 0x1f00000000ffffull;
    v = (v | (v << 16)) & 0x1f0000ff0000ffull;
    v = (v | (v << 8)) & 0x100f00f00f00f00full;
    v = (v | (v << 4)) & 0x10c30c30c30c30c3ull;
    v = (v | (v << 2)) & 0x1249249249249249ull;
    return v;
}

// The place on the Z-order curve of the cell with coordinates x, y and z (21 bits each):
// their bits interleaved, x in the lowest.
std::uint64_t zOrder(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
    return spreadBits(x) | (spreadBits(y) << 1) | (spreadBits(z) << 2);
}

// The place of position on the Z-order curve through cells of edge cell from origin, each
// coordinate of the cell clamped to 21 bits (one that is not a number taken as 0).
std::uint64_t zOrderKey(const DVect& position, const DVect& origin, double cell) {
    std::uint64_t c[3];
    for (int a = 0; a < 3; ++a) {
        const double v = std::floor((position[a] - origin[a]) / cell);
        c[a] = !(v > 0.0) ? 0 : v >= double(0x1fffff) ? 0x1fffff : static_cast<std::uint64_t>(v);
    }
    return zOrder(c[0], c[1], c[2]);
}

} // namespace

double Lattice::distributedBuildMargin(const Global& global) const {
    const double h = global.getResolution();
    // A Voronoi cell takes its shape from the nodes of the container blocks around its node
    // (about six nodes a block, blocks under two node spacings wide): a node within the ghost
    // margin of the box, which the model ends with at twice its longest spring, must have all
    // of them here.
    if (global.values().useVoronoi) return std::max(global.getGhostWidth(), 5.0 * h) + distributedVoronoiReach(global);
    // A node within the ghost margin of the box must find all of its springs here, and so must
    // the other end of each: two spring lengths beyond the widest ghost margin the model can
    // end with (twice its longest spring, which is shorter than the search distance).  The
    // neighbours of a node come out of the bucket in an order that depends on the first node
    // filed in each cell, so the cells its search touches must be held whole: one cell more.
    const double d = h * global.values().latticeConstants[kSpringSearchConstant];
    return std::max(global.getGhostWidth(), 2.0 * d) + 2.0 * d + nodeBucket_->cellSize();
}

double Lattice::distributedVoronoiReach(const Global& global) { return 8.0 * global.getResolution(); }

kavoro::Cube<double> Lattice::distributedBuildBox(const IMPIDomain& domain, double margin) {
    kavoro::Cube<double> box = domain.getExtendedBox(&margin);
    // The lattice reaches beyond the model box: the boxes on its faces take what lies beyond.
    const kavoro::Cube<double> own = domain.getRankBox(domain.rank());
    const kavoro::Cube<double> first = domain.getRankBox(0);
    const kavoro::Cube<double> last = domain.getRankBox(domain.size() - 1);
    constexpr double kFar = std::numeric_limits<double>::max();
    for (int a = 0; a < 3; ++a) {
        if (own[2 * a] <= first[2 * a]) box[2 * a] = -kFar;
        if (own[2 * a + 1] >= last[2 * a + 1]) box[2 * a + 1] = kFar;
    }
    return box;
}

int Lattice::distributedCountingRank(const IMPIDomain& domain, const kavoro::DVect& p) {
    const kavoro::Cube<double> first = domain.getRankBox(0);
    const kavoro::Cube<double> last = domain.getRankBox(domain.size() - 1);
    const kavoro::DVect inside(std::clamp(p.x(), first.x1(), last.x2()), std::clamp(p.y(), first.y1(), last.y2()),
                               std::clamp(p.z(), first.z1(), last.z2()));
    return domain.getRankOfPoint(inside);
}

void Lattice::makeLatticeArray(Global& global, int material, double scale) {
    LatticeInterface* facade = LatticeInterface::me_;
    // Under a decomposition each process makes only the nodes of its box and of the margin
    // around it (distributedBuildMargin), numbered as the whole model numbers them.
    IMPIDomain* domain = facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr;

    const DriverValues& v = global.values();
    // Voronoi connectivity needs nodes beyond the lattice box so that boundary cells close.
    DVect fillMin = v.latticeBoxMin;
    DVect fillMax = v.latticeBoxMax;
    if (v.useVoronoi) {
        fillMin = DVect(v.voronoiBox[0], v.voronoiBox[2], v.voronoiBox[4]);
        fillMax = DVect(v.voronoiBox[1], v.voronoiBox[3], v.voronoiBox[5]);
    }
    const DVect bmin(brickBox_[0], brickBox_[1], brickBox_[2]);
    const DVect bmax(brickBox_[3], brickBox_[4], brickBox_[5]);
    const DVect replica = (bmax - bmin) * scale;
    kavoro::IVect count;
    for (int a = 0; a < 3; ++a)
        count[a] = static_cast<int>(std::floor((fillMax[a] - fillMin[a]) / replica[a])) + 1;
    const std::int64_t replicas = std::int64_t(count[0]) * count[1] * count[2];

    deleteNodes();
    // The bucket keeps its grid but must not keep the indices of the nodes just deleted.
    nodeBucket_->emptyCells();
    if (output_ != nullptr)
        output_->progress(kavoro::IKernelOutput::ProgressBegin,
                          QStringLiteral("Making lattice array: Creating model from pbricks .. "));

    // The nodes are numbered, and made one after the other in memory, along a space-filling
    // curve, so that nodes near in space are near in the node array: the springs made from
    // them afterwards, in node order, then step through the memory of a few nodes at a time
    // instead of reaching across the brick and across whole rows and planes of replicas.  The
    // replicas are tiled in the Z order of their indices, and each replica's records in the Z
    // order of their places in it, through cells of about one node each (the brick's mean
    // spacing); records of one cell keep the brick's order.  The numbering thus follows from
    // the brick and the boxes alone.
    double spacing =
        std::cbrt(replica.x() * replica.y() * replica.z() / double(std::max<std::size_t>(brickNodes_.size(), 1)));
    if (!(spacing > 0.0) || !std::isfinite(spacing)) spacing = 1.0;
    // The record positions inside the first replica, computed once; a replica adds its offset.
    std::vector<PlacedRecord> placed;
    placed.reserve(brickNodes_.size());
    for (const PbrickRecord& r : brickNodes_)
        placed.push_back({fillMin.x() + (r.x - bmin.x()) * scale, fillMin.y() + (r.y - bmin.y()) * scale,
                          fillMin.z() + (r.z - bmin.z()) * scale, r.flags});
    // Each key is reckoned once, not at every comparison of the sort.
    for (PlacedRecord& rec : placed) rec.key = zOrderKey(DVect(rec.x, rec.y, rec.z), fillMin, spacing);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedRecord& a, const PlacedRecord& b) { return a.key < b.key; });
    // The replica indices in Z order.
    std::vector<std::pair<std::uint64_t, kavoro::IVect>> tiles;
    tiles.reserve(static_cast<std::size_t>(replicas));
    kavoro::IVect index;
    for (index[0] = 0; index[0] < count[0]; ++index[0])
        for (index[1] = 0; index[1] < count[1]; ++index[1])
            for (index[2] = 0; index[2] < count[2]; ++index[2])
                tiles.push_back({zOrder(static_cast<std::uint64_t>(index[0]), static_cast<std::uint64_t>(index[1]),
                                        static_cast<std::uint64_t>(index[2])),
                                 index});
    std::sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const DVect& boxMin = v.modelBoxMin;
    const DVect& boxMax = v.modelBoxMax;
    const bool keepExcluded = v.useVoronoi;
    // The records of one replica that become nodes, in order: each offered to keep, which
    // takes its position and flags; returns how many there were.
    const auto walkTile = [&](const kavoro::IVect& at, const auto& keep) {
        const double ox = at[0] * replica.x();
        const double oy = at[1] * replica.y();
        const double oz = at[2] * replica.z();
        std::int64_t made = 0;
        for (const PlacedRecord& rec : placed) {
            if (!Pbrick::usedInReplica(rec.flags, at, count)) continue;
            const DVect pos(rec.x + ox, rec.y + oy, rec.z + oz);
            quint64 flags = 0;
            if (global.isExcluded(pos, flags, 1.0, nullptr) && !keepExcluded) continue;
            if (!within(pos.x(), boxMin.x(), boxMax.x()) || !within(pos.y(), boxMin.y(), boxMax.y()) ||
                !within(pos.z(), boxMin.z(), boxMax.z()))
                flags |= kOutsideModelBox;
            keep(pos, flags);
            ++made;
        }
        return made;
    };
    const auto makeNode = [&](const DVect& pos, quint64 flags) {
        auto* node = new Node;
        node->writablePosition() = pos;
        node->setFlags(flags);
        node->setMaterialIndex(material);
        nodes_.append(node);
    };
    // Node creation fills the first half of the progress bar; the cancel check runs only when
    // the percentage moves.
    int reported = 0;
    const auto progressStep = [&](std::int64_t r) {
        const int p = static_cast<int>(std::floor(double(r) / (2.0 * double(replicas)) * 100.0));
        if (p <= reported) return;
        if (facade != nullptr && !facade->checkGuiEvents()) throw kavoro::Exception(QStringLiteral("Cancel by user"));
        if (output_ != nullptr) output_->progress(p - reported, QString());
        reported = p;
    };

    if (domain == nullptr) {
        nodes_.reserve(static_cast<NodeArray::Position>(replicas * std::int64_t(placed.size())));
        std::int64_t r = 0;
        for (const auto& tile : tiles) {
            progressStep(++r);
            walkTile(tile.second, makeNode);
        }
    } else {
        // Every process walks the replicas that meet its kept box and makes their nodes there;
        // the replicas are shared out among the processes for counting, so that each learns
        // where every replica's numbers start without walking them all.
        const double margin = distributedBuildMargin(global);
        const kavoro::Cube<double> keep = distributedBuildBox(*domain, margin);
        const int rank = domain->rank();
        const int size = std::max(domain->size(), 1);
        constexpr double kFar = std::numeric_limits<double>::max();
        DVect recordsMin(kFar, kFar, kFar);
        DVect recordsMax(-kFar, -kFar, -kFar);
        for (const PlacedRecord& rec : placed) {
            recordsMin = DVect(std::min(recordsMin.x(), rec.x), std::min(recordsMin.y(), rec.y),
                               std::min(recordsMin.z(), rec.z));
            recordsMax = DVect(std::max(recordsMax.x(), rec.x), std::max(recordsMax.y(), rec.y),
                               std::max(recordsMax.z(), rec.z));
        }
        std::vector<std::int64_t> tileNodes(tiles.size(), 0);
        std::vector<std::uint32_t> tileOfNode;   // per node made here: its replica's place in tiles
        std::vector<std::int64_t> placeInTile;   // and its place among that replica's nodes
        QString failure;
        try {
            std::int64_t r = 0;
            for (std::size_t t = 0; t < tiles.size(); ++t) {
                progressStep(++r);
                const kavoro::IVect& at = tiles[t].second;
                const DVect offset(at[0] * replica.x(), at[1] * replica.y(), at[2] * replica.z());
                const DVect lo = recordsMin + offset;
                const DVect hi = recordsMax + offset;
                const bool meets = !placed.empty() && keep.intersects(kavoro::Cube<double>(lo, hi));
                const bool counts = static_cast<int>(t % static_cast<std::size_t>(size)) == rank;
                if (!meets && !counts) continue;
                std::int64_t place = 0;
                const std::int64_t made = walkTile(at, [&](const DVect& pos, quint64 flags) {
                    if (meets && keep.contains(pos)) {
                        makeNode(pos, flags);
                        tileOfNode.push_back(static_cast<std::uint32_t>(t));
                        placeInTile.push_back(place);
                    }
                    ++place;
                });
                if (counts) tileNodes[t] = made;
            }
        } catch (const kavoro::Exception& e) {
            failure = e.message().isEmpty() ? QStringLiteral("The node array could not be made") : e.message();
        }
        // No process is left in the sum below when another stopped; all stop with its message.
        failure = didodave::firstFailure(failure, QStringLiteral("making the nodes of the boxes"));
        if (!failure.isEmpty()) throw kavoro::Exception(failure);
        didodave::sumInPlace(tileNodes, QStringLiteral("counting the nodes of the brick replicas"));
        std::vector<std::int64_t> tileStart(tiles.size() + 1, 0);
        for (std::size_t t = 0; t < tiles.size(); ++t) tileStart[t + 1] = tileStart[t] + tileNodes[t];
        const std::int64_t wholeCount = tileStart.back();
        for (std::size_t i = 0; i < tileOfNode.size(); ++i)
            domain->setNodeGlobalID(static_cast<qint64>(i), tileStart[tileOfNode[i]] + placeInTile[i]);
        domain->setRealNodeCount(wholeCount);
        if (rank == 0)
            qDebug().noquote() << "Number of local+ghost nodes   = " << nodes_.size()
                               << "Global nodes = " << wholeCount;
    }
    if (domain == nullptr) qDebug().noquote() << "Number of nodes   = " << nodes_.size();

    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    // Room was reserved for every record of every replica; the shape and the box keep fewer.
    nodes_.elements().shrink_to_fit();
    const auto n = nodes_.size();
    for (NodeArray::Position i = 0; i < n; ++i) nodeBucket_->addItem(static_cast<std::int32_t>(i), nodes_[i]->position());
}

} // namespace voduzavavedur
