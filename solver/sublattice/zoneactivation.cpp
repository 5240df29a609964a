// Switching a sub-lattice zone on and off, and the zone's work on its nodes: the springs from
// the connectivity graph, the links to the nearest main-lattice nodes, the face-node lists and
// the seam marks.  A zone is switched on the calling thread, one zone at a time.

#include "sublattice/zonesb.h"

#include "lattice-build/bucketgrid.h"
#include "lattice/ispring.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// The main-lattice search cube reaches a little beyond one node spacing so that every octant
// of a regular lattice finds a node.
constexpr double kLinkSearchFactor = 1.05;
// Candidates one search may return.
constexpr int kCandidateBuffer = 10000;

// Octant of c around p: 0 for x and y not greater, 1 x greater, 2 x and y greater, 3 y
// greater, plus 4 when c lies higher.
int octantOf(const DVect& p, const DVect& c) {
    const bool gx = c.x() > p.x();
    const bool gy = c.y() > p.y();
    const int plane = gy ? (gx ? 2 : 3) : (gx ? 1 : 0);
    return plane + (c.z() > p.z() ? 4 : 0);
}

using sublattice::badIndex;

} // namespace

void ZoneSB::reset() {
    strainedSpringCount_ = 0;
    active_ = false;
    totalSpringCount_ = 0;
    nodeIndices_.clear();
    for (Face* face : faces_)
        if (face != nullptr) face->clearSideNodes(*this);
    deleteSprings();
}

void ZoneSB::createSprings(SpringVectorSB* springs) {
    for (int node : nodeIndices_) grid_->createNodeSprings(*this, static_cast<std::int64_t>(node), springs);
}

NodeSB* ZoneSB::gridNode(const unsigned& index) {
    const NodeArray& nodes = grid_->nodes();
    if (index >= static_cast<std::uint64_t>(nodes.size())) badIndex();
    return static_cast<NodeSB*>(nodes[static_cast<NodeArray::Position>(index)]);
}

const NodeSB* ZoneSB::gridNode(const unsigned& index) const { return const_cast<ZoneSB*>(this)->gridNode(index); }

void ZoneSB::setActive(bool active, SpringVectorSB* springs, const ZoneActivation& context) {
    if (active_ == active) return;
    if (active) {
        try {
            const bool newSprings = springs_.empty();
            if (newSprings) {
                collectFaceNodes(context.resolution);
                createSprings(springs);
                if (context.latticeBucket != nullptr && context.latticeNodes != nullptr)
                    addNeighboringNodes(*context.latticeBucket, *context.latticeNodes, context.latticeResolution);
            }
            // The zone's nodes join the motion with no force carried over from before.
            for (int index : nodeIndices_) {
                NodeSB* node = gridNode(static_cast<unsigned>(index));
                if (node == nullptr) continue;
                for (int a = 0; a < 3; ++a) {
                    node->forceAccumulators()[a].fromDouble(0.0);
                    node->momentAccumulators()[a].fromDouble(0.0);
                }
                node->setFlags(node->flags() & ~sublatticenodeflags::kNew);
            }
            applySwitchOnProperties(context, newSprings);
        } catch (...) {
            // The springs just made were handed to springs as well: the caller's list must
            // not keep them once the zone deletes them.
            if (springs != nullptr) {
                std::vector<SpringSB*>& list = springs->elements();
                const std::vector<ISpring*>& own = springs_;
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](SpringSB* s) {
                                              return std::find(own.begin(), own.end(),
                                                               static_cast<ISpring*>(s)) != own.end();
                                          }),
                           list.end());
                springs->firstChangeHook();
            }
            // Pairs whose springs go are free to be made again.
            for (const ISpring* s : springs_) grid_->releaseSpringMark(s->getNode1Index(), s->getNode2Index());
            const QVector<int> nodes = nodeIndices_;
            reset();
            // The zone keeps its nodes: they belong to it whether it is on or off.
            nodeIndices_ = nodes;
            throw;
        }
    }
    active_ = active;
    for (Face* face : faces_)
        if (face != nullptr) face->setSideActive(active, *this);
}

void ZoneSB::markSeamNodes(const NodeArray& latticeNodes) {
    for (int index : nodeIndices_) {
        NodeSB* node = gridNode(static_cast<unsigned>(index));
        if (node == nullptr || node->neighbors().isEmpty()) continue;
        const std::int64_t link = node->neighbors().first().getNode();
        if (link < 0 || link >= latticeNodes.size()) badIndex();
        const Node* main = latticeNodes[static_cast<NodeArray::Position>(link)];
        if (main == nullptr) continue;
        node->addFlags(nodeflags::kSeam);
        node->setMaterialIndex(main->materialIndex());
        std::int32_t layer = main->storedLayerValue();
        if (layer >= Node::kSeamLayerBase) layer -= Node::kSeamLayerBase;
        node->setStoredLayerValue(layer);
    }
}

int ZoneSB::addNeighboringNodes(const Bucket& latticeBucket, const NodeArray& latticeNodes, double latticeResolution) {
    const double halfWidth = kLinkSearchFactor * latticeResolution;
    std::vector<std::int32_t> candidates(kCandidateBuffer);
    int processed = 0;
    for (int index : nodeIndices_) {
        NodeSB* node = gridNode(static_cast<unsigned>(index));
        ++processed;
        if (node == nullptr) continue;
        QVector<NeighboringNode>& links = node->neighbors();
        links.clear();
        const DVect& p = node->position();
        const int count = latticeBucket.collectItemsInBox(p, halfWidth, candidates.data(), kCandidateBuffer);
        if (count >= kCandidateBuffer)
            throw kavoro::Exception(QStringLiteral("'addNeighboringNodes()' buffer overflow!"));
        std::array<NeighboringNode, 8> octants;
        for (int k = 0; k < count; ++k) {
            const std::int32_t candidate = candidates[static_cast<std::size_t>(k)];
            if (candidate < 0 || candidate >= latticeNodes.size()) continue;
            const Node* q = latticeNodes[candidate];
            if (q == nullptr) continue;
            const double d = (q->position() - p).mag();
            NeighboringNode& slot = octants[static_cast<std::size_t>(octantOf(p, q->position()))];
            // The first candidate at an equal distance keeps the slot.
            if (d < slot.getDistance()) slot = NeighboringNode(candidate, d);
        }
        for (const NeighboringNode& slot : octants)
            if (slot.getNode() >= 0) links.append(slot);
        std::stable_sort(links.begin(), links.end(), [](const NeighboringNode& a, const NeighboringNode& b) {
            return a.getDistance() < b.getDistance();
        });
    }
    return processed;
}

void ZoneSB::collectFaceNodes(double distance) {
    for (Face* face : faces_) {
        if (face == nullptr || face->findSide(*this) == nullptr) continue;
        const DVect* c = face->corners();
        // The unit normal of the face's plane from two of its edges.
        DVect n = (c[0] - c[1]).cross(c[0] - c[2]);
        const double length = n.mag();
        if (!(length > 0.0)) continue;
        n /= length;
        for (int index : nodeIndices_) {
            const NodeSB* node = gridNode(static_cast<unsigned>(index));
            if (node == nullptr) continue;
            if (std::abs((node->position() - c[3]).dot(n)) <= distance) face->addSideNode(*this, index);
        }
    }
}

int ZoneSB::convertPlainSprings() {
    // The restore reads every record of the zone into a SpringSB, a plain record with the
    // values of a new spring beyond its identity part, so the flag is all that is left.
    int converted = 0;
    for (ISpring* s : springs_) {
        auto* spring = static_cast<SpringSB*>(s);
        if ((spring->flags() & springflags::kFlag20) == 0) continue;
        spring->setFlags(spring->flags() & ~springflags::kFlag20);
        ++converted;
    }
    return converted;
}

} // namespace voduzavavedur
