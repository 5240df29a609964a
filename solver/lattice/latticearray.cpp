// The node array of the main lattice: whole replicas of the scaled node brick tiling the
// model driver's fill box, numbered along a space-filling curve.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/node.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

void Lattice::makeLatticeArray(Global& global, int material, double scale) {
    LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn())
        throw kavoro::Exception(
            QStringLiteral("The node array cannot yet be distributed over the processes of an MPI domain"));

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
    nodes_.reserve(static_cast<NodeArray::Position>(replicas * std::int64_t(placed.size())));

    const DVect& boxMin = v.modelBoxMin;
    const DVect& boxMax = v.modelBoxMax;
    const bool keepExcluded = v.useVoronoi;
    std::int64_t r = 0;
    int reported = 0;
    for (const auto& tile : tiles) {
        const kavoro::IVect& at = tile.second;
        // Node creation fills the first half of the progress bar; the cancel check runs only
        // when the percentage moves.
        ++r;
        const int p = static_cast<int>(std::floor(double(r) / (2.0 * double(replicas)) * 100.0));
        if (p > reported) {
            if (facade != nullptr && !facade->checkGuiEvents()) throw kavoro::Exception(QStringLiteral("Cancel by user"));
            if (output_ != nullptr) output_->progress(p - reported, QString());
            reported = p;
        }
        const double ox = at[0] * replica.x();
        const double oy = at[1] * replica.y();
        const double oz = at[2] * replica.z();
        for (const PlacedRecord& rec : placed) {
            if (!Pbrick::usedInReplica(rec.flags, at, count)) continue;
            const DVect pos(rec.x + ox, rec.y + oy, rec.z + oz);
            quint64 flags = 0;
            if (global.isExcluded(pos, flags, 1.0, nullptr) && !keepExcluded) continue;
            if (!within(pos.x(), boxMin.x(), boxMax.x()) || !within(pos.y(), boxMin.y(), boxMax.y()) ||
                !within(pos.z(), boxMin.z(), boxMax.z()))
                flags |= kOutsideModelBox;
            auto* node = new Node;
            node->writablePosition() = pos;
            node->setFlags(flags);
            node->setMaterialIndex(material);
            nodes_.append(node);
        }
    }

    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    // Room was reserved for every record of every replica; the shape and the box keep fewer.
    nodes_.elements().shrink_to_fit();
    const auto n = nodes_.size();
    for (NodeArray::Position i = 0; i < n; ++i) nodeBucket_->addItem(static_cast<std::int32_t>(i), nodes_[i]->position());
}

} // namespace voduzavavedur
