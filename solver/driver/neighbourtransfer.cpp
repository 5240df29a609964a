// Carrying node state from one lattice to a rebuilt one: the closest-neighbour list (the
// nearest old node in each octant around every new node) and the displacement interpolation
// that reads it.

#include "driver/global.h"

#include "driver/progressreporter.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "ostrel005_64/exception.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Candidates one bucket query may return; more means the old lattice is far denser than the
// new one's spacing suggests.
constexpr int kCandidateBuffer = 100000;
// The search cube reaches a little beyond one node spacing so that every octant of a regular
// lattice finds a node.
constexpr double kSearchHalfWidthFactor = 1.05;
// Bound on the inverse-distance weight; also the weight of an old node at the new position.
constexpr double kMaxWeight = 10000.0;
// An old node moved this many times more than the mean of its neighbours is an outlier.
constexpr double kOutlierRatio = 5.0;

// Octant of c around p, counter-clockwise seen from above (0: x and y not greater, 1: x
// greater, 2: x and y greater, 3: y greater), plus 4 when c lies higher.
int octantOf(const DVect& p, const DVect& c) {
    const bool gx = c.x() > p.x();
    const bool gy = c.y() > p.y();
    const int plane = gy ? (gx ? 2 : 3) : (gx ? 1 : 0);
    return plane + (c.z() > p.z() ? 4 : 0);
}

const Lattice& asLattice(const ILattice* lattice) {
    const auto* l = dynamic_cast<const Lattice*>(lattice);
    if (!l) throw kavoro::Exception("The previous model's lattice is not a lattice of this solver");
    return *l;
}

} // namespace

void Global::createClosetNeighborList(ClosestNeighborList& list, const ILattice* other) {
    if (!lattice_) refuseWithoutLattice("Global::createClosetNeighborList");
    const Lattice& old = asLattice(other);
    const Global* current = Global::instance ? Global::instance : this;
    const double halfWidth = kSearchHalfWidthFactor * current->getResolution();
    const NodeArray& nodes = lattice_->getNodes();
    const NodeArray& oldNodes = old.getNodes();
    const NodeBucket& bucket = old.nodeBucket();

    list.clear();
    list.resize(static_cast<std::size_t>(nodes.size()));
    std::vector<std::int32_t> candidates(kCandidateBuffer);
    for (NodeArray::Position i = 0; i < nodes.size(); ++i) {
        std::vector<NeighboringNode>& entries = list[static_cast<std::size_t>(i)];
        entries.assign(8, NeighboringNode());
        const Node* node = nodes[i];
        if (!node) continue;
        const DVect& p = node->position();
        const int count = bucket.collectItemsInBox(p, halfWidth, candidates.data(), kCandidateBuffer);
        if (count >= kCandidateBuffer) throw kavoro::Exception("'createClosetNeighborList()' buffer overflow!");
        for (int k = 0; k < count; ++k) {
            const std::int32_t index = candidates[static_cast<std::size_t>(k)];
            if (index < 0 || index >= oldNodes.size()) continue;
            const Node* candidate = oldNodes[index];
            if (!candidate) continue;
            const DVect& c = candidate->position();
            const double d = (c - p).mag();
            NeighboringNode& slot = entries[static_cast<std::size_t>(octantOf(p, c))];
            if (d < slot.getDistance()) slot = NeighboringNode(index, d);
        }
        std::stable_sort(entries.begin(), entries.end(), [](const NeighboringNode& a, const NeighboringNode& b) {
            return a.getDistance() < b.getDistance();
        });
    }
}

void Global::interpolateDisplacements(const ILattice& previous, const ClosestNeighborList& list) {
    if (!lattice_) refuseWithoutLattice("Global::interpolateDisplacements");
    const NodeArray& oldNodes = asLattice(&previous).getNodes();
    NodeArray& nodes = lattice_->getNodes();
    const NodeArray::Position n = nodes.size();
    if (static_cast<std::size_t>(n) > list.size())
        throw kavoro::Exception("The closest-neighbour list holds %1 nodes, the lattice %2",
                                static_cast<qlonglong>(list.size()), static_cast<qlonglong>(n));
    const std::int64_t reportEvery = n / 10;
    {
        ProgressReporter progress(QStringLiteral("Displacement interpolation"), static_cast<double>(n), output_);
        for (NodeArray::Position i = 0; i < n; ++i) {
            Node* node = nodes[i];
            const std::vector<NeighboringNode>& entries = list[static_cast<std::size_t>(i)];
            auto oldNode = [&](const NeighboringNode& e) -> const Node* {
                const std::int64_t k = e.getNode();
                return k >= 0 && k < oldNodes.size() ? oldNodes[k] : nullptr;
            };
            DVect mean;
            int valid = 0;
            for (const NeighboringNode& e : entries) {
                if (const Node* o = oldNode(e)) {
                    mean += o->totalDisplacement();
                    ++valid;
                }
            }
            if (valid > 0) mean /= static_cast<double>(valid);
            const double meanLength = mean.mag();
            double weightSum = 0.0;
            DVect weighted;
            for (const NeighboringNode& e : entries) {
                const Node* o = oldNode(e);
                if (!o) continue;
                const DVect& u = o->totalDisplacement();
                if (meanLength > 0.0 && u.mag() / meanLength > kOutlierRatio) continue;
                // A node the motion step froze as loose carries no trustworthy displacement.
                if (o->rotationLocked()) continue;
                const double d = e.getDistance();
                const double w = d == 0.0 ? kMaxWeight : std::min(1.0 / d, kMaxWeight);
                weightSum += w;
                weighted += u * w;
            }
            if (node && weightSum > 0.0) node->totalDisplacement() = weighted / weightSum;
            if (reportEvery >= 1 && (i + 1) % reportEvery == 0)
                progress.update(static_cast<double>(i + 1), QString());
        }
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace voduzavavedur
