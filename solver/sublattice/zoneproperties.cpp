// What a sub-lattice zone takes from the running model when it is switched on, and what ties
// it to a main lattice that replaced the one it was built over: the state of its nodes from
// the main-lattice nodes they link to, and the lattice-spring lists, property multipliers,
// joints (inserted from the description), in-situ loads and first forces of its springs.

#include "sublattice/zonesb.h"

#include "geometry/util.h"
#include "lattice-build/jointsetinsertion.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Weight of a link to a main-lattice node at distance d (m): its inverse, capped where the two
// nodes coincide so that such a node dominates without dividing by zero.
constexpr double kMaxLinkWeight = 10000.0;
// Half-width of the box searched for active zones around a zone being switched on, in zone
// edges: the zones that share a face, an edge or a corner with it.
constexpr double kNeighbourBoxFactor = 1.1;

double linkWeight(double d) { return d > 0.0 ? std::min(1.0 / d, kMaxLinkWeight) : kMaxLinkWeight; }

using sublattice::badIndex;

// The main-lattice node at index; out_of_range past the array, null for a removed node.
const Node* mainNode(const NodeArray& nodes, std::int64_t index) {
    if (index < 0 || index >= nodes.size()) badIndex();
    return nodes[static_cast<NodeArray::Position>(index)];
}

} // namespace

void interpolateSBNodesFromLattice(const Lattice* lattice, const std::vector<NodeSB*>& nodes) {
    if (lattice == nullptr) return;
    const NodeArray& mainNodes = lattice->getNodes();
    for (NodeSB* node : nodes) {
        if (node == nullptr) continue;
        const QVector<NeighboringNode>& links = node->neighbors();
        // Every link is checked before the node changes.
        for (const NeighboringNode& link : links) (void)mainNode(mainNodes, link.getNode());
        double w = 0.0;
        DVect velocity, displacement, total;
        for (const NeighboringNode& link : links) {
            const Node* m = mainNode(mainNodes, link.getNode());
            if (m == nullptr) continue;
            const double weight = linkWeight(link.getDistance());
            w += weight;
            velocity += m->velocity() * weight;
            displacement += m->displacement() * weight;
            total += m->totalDisplacement() * weight;
        }
        // A node without a linked node keeps its state.
        if (!(w > 0.0)) continue;
        // The node keeps its place in the sub-lattice (position less total displacement),
        // which its springs are measured from, and moves off it with the new displacement.
        const DVect place = node->position() - node->totalDisplacement();
        node->velocity() = velocity / w;
        node->displacement() = displacement / w;
        node->totalDisplacement() = total / w;
        node->writablePosition() = place + node->totalDisplacement();
    }
}

void ZoneSB::applySwitchOnProperties(const ZoneActivation& context, bool newSprings) {
    if (context.lattice != nullptr) {
        const NodeArray& mainNodes = context.lattice->getNodes();
        std::vector<NodeSB*> nodes;
        nodes.reserve(static_cast<std::size_t>(nodeIndices_.size()));
        for (int index : nodeIndices_) {
            NodeSB* node = gridNode(static_cast<unsigned>(index));
            if (node == nullptr) continue;
            nodes.push_back(node);
            if (node->neighbors().isEmpty()) continue;
            // The sub-lattice follows the rock and seam layout of the main lattice around it.
            const Node* m = mainNode(mainNodes, node->neighbors().first().getNode());
            if (m == nullptr) continue;
            node->setMaterialIndex(m->materialIndex());
            if (m->hasFlag(nodeflags::kSeam)) {
                node->addFlags(nodeflags::kSeam);
                node->setStoredLayerValue(m->storedLayerValue());
            }
        }
        interpolateSBNodesFromLattice(context.lattice, nodes);
    }

    if (newSprings && context.lattice != nullptr) {
        const NodeArray& mainNodes = context.lattice->getNodes();
        for (ISpring* s : springs_) {
            auto* spring = static_cast<SpringSB*>(s);
            NodeSB* a = gridNode(static_cast<unsigned>(spring->end1()));
            NodeSB* b = gridNode(static_cast<unsigned>(spring->end2()));
            if (a == nullptr || b == nullptr) continue;
            const DVect m = (a->position() + b->position()) / 2.0;
            if (spring->mappedSprings().isEmpty() && spring->crossedSprings().isEmpty())
                spring->mapLatticeSprings(a->position(), b->position(), *context.lattice, context.latticeResolution,
                                          context.resolution);
            spring->takeOverMultipliers(m, mainNodes);
        }
    }

    // Every switch-on loads the zone's springs and the springs of active zones around it that
    // end at its nodes anew: these take the state of the nodes now switched on.
    const std::vector<SpringSB*> loaded = springsToLoad();
    // The joints the springs cross, inserted as the lattice build inserts them, on the
    // sub-lattice's own scale.
    if (context.subLattice != nullptr && context.global != nullptr && context.description != nullptr) {
        const std::vector<SpringData*> jointed(loaded.begin(), loaded.end());
        insertSubLatticeJoints(*context.subLattice, *context.description, *context.global, jointed, grid_->nodes(),
                               grid_->nodeBucket().cellSize());
    }
    // Springs at a node that the main lattice drives never break.
    for (SpringSB* spring : loaded) {
        const NodeSB* a = gridNode(static_cast<unsigned>(spring->end1()));
        const NodeSB* b = gridNode(static_cast<unsigned>(spring->end2()));
        if (a == nullptr || b == nullptr || spring->isInactive()) continue;
        spring->removeFlags(springflags::kUnbreakable);
        if (a->hasFlag(sublatticenodeflags::kUnbreakableSprings) || b->hasFlag(sublatticenodeflags::kUnbreakableSprings))
            spring->addFlags(springflags::kUnbreakable);
    }
    if (context.stressContext.materials != nullptr) {
        if (context.model != nullptr) applySeamStresses(*context.model, context.stressContext, loaded);
        for (SpringSB* spring : loaded) {
            NodeSB* a = gridNode(static_cast<unsigned>(spring->end1()));
            NodeSB* b = gridNode(static_cast<unsigned>(spring->end2()));
            if (a == nullptr || b == nullptr) continue;
            // Each spring is counted at its ends once, when it is made.
            const bool made = newSprings && owns(*spring);
            if (made)
                applyModelStressToSpring(*spring, *a, *b, context.stressContext, context.stress);
            else
                loadModelStressOnSpring(*spring, *a, *b, context.stressContext, context.stress);
        }
    }

    if (!context.initialSpringUpdate) return;
    // A broken spring keeps its crack: its opening is its own, not the stretch since its nodes'
    // places.
    for (SpringSB* spring : loaded) {
        if (spring->isInactive() || spring->broken()) continue;
        NodeSB* a = gridNode(static_cast<unsigned>(spring->end1()));
        NodeSB* b = gridNode(static_cast<unsigned>(spring->end2()));
        if (a != nullptr && b != nullptr) context.initialSpringUpdate(*spring, *a, *b);
    }
}

bool ZoneSB::owns(const SpringSB& spring) const {
    return std::find(springs_.begin(), springs_.end(), static_cast<const ISpring*>(&spring)) != springs_.end();
}

std::vector<SpringSB*> ZoneSB::springsToLoad() {
    std::vector<SpringSB*> loaded;
    loaded.reserve(springs_.size());
    for (ISpring* s : springs_) loaded.push_back(static_cast<SpringSB*>(s));
    // The zone's nodes are marked while the active zones around it are searched for springs
    // that end at them; the zone itself is not active yet, so its own springs are not met twice.
    const kavoro::Cube<double>& e = extent_;
    const DVect c = e.centre();
    const double h = kNeighbourBoxFactor * (e.x2() - e.x1());
    const kavoro::Cube<double> box(c.x() - h, c.x() + h, c.y() - h, c.y() + h, c.z() - h, c.z() + h);
    std::vector<NodeSB*> marked;
    for (int index : nodeIndices_)
        if (NodeSB* node = gridNode(static_cast<unsigned>(index))) {
            node->addFlags(sublatticenodeflags::kActivating);
            marked.push_back(node);
        }
    const auto unmark = [&marked] {
        for (NodeSB* node : marked) node->removeFlags(sublatticenodeflags::kActivating);
    };
    try {
        for (ZoneSB* zone : grid_->findZonesInBox(box)) {
            if (zone == this || !zone->isActive()) continue;
            for (ISpring* s : zone->getSprings()) {
                const NodeSB* a = gridNode(static_cast<unsigned>(s->getNode1Index()));
                const NodeSB* b = gridNode(static_cast<unsigned>(s->getNode2Index()));
                if ((a != nullptr && a->hasFlag(sublatticenodeflags::kActivating)) ||
                    (b != nullptr && b->hasFlag(sublatticenodeflags::kActivating)))
                    loaded.push_back(static_cast<SpringSB*>(s));
            }
        }
    } catch (...) {
        unmark();
        throw;
    }
    unmark();
    return loaded;
}

void ZoneSB::applySeamStresses(const ModelData& model, const InSituSpringContext& context,
                               const std::vector<SpringSB*>& springs) {
    // A calibration run loads no seam, as the lattice's seam pass loads none there.
    if (model.calibrationMode) return;
    for (std::size_t i = 0; i < model.seams.size(); ++i) {
        const Seam& seam = *model.seams[i];
        if (seam.getSeamType() == Seam::Excavation || !seam.getStressActive()) continue;
        const auto layer = static_cast<std::int32_t>(i);
        // The seam's stress is referred to the middle of the zone's part of it: of the zone's
        // box for a seam of triangles, else of the zone's nodes in the seam.
        double referenceZ = 0.0;
        if (seam.getSeamType() == Seam::DxfSurface) {
            referenceZ = extent_.centre().z();
        } else {
            double low = std::numeric_limits<double>::max();
            double high = -std::numeric_limits<double>::max();
            for (int index : nodeIndices_) {
                const NodeSB* node = gridNode(static_cast<unsigned>(index));
                if (node == nullptr || !node->hasFlag(nodeflags::kSeam) || node->storedLayerValue() != layer) continue;
                low = std::min(low, node->position().z());
                high = std::max(high, node->position().z());
            }
            if (low > high) continue;  // no node of the zone lies in the seam
            referenceZ = 0.5 * (low + high);
        }
        const InSituStress field = seamInSituStress(seam.getGradients(), seam.getSigma1(), seam.getSigma2(),
                                                    seam.getSigma3(), model.useFieldUnits);
        for (SpringSB* spring : springs) {
            const NodeSB* a = gridNode(static_cast<unsigned>(spring->end1()));
            const NodeSB* b = gridNode(static_cast<unsigned>(spring->end2()));
            if (a != nullptr && b != nullptr) applySeamStressToSpring(*spring, *a, *b, context, referenceZ, layer, field);
        }
    }
}

void ZoneSB::relink(bool relinkNodes, const ZoneActivation& context) {
    if (relinkNodes && context.latticeBucket != nullptr && context.latticeNodes != nullptr)
        addNeighboringNodes(*context.latticeBucket, *context.latticeNodes, context.latticeResolution);
    convertPlainSprings();
    if (context.lattice == nullptr) return;
    for (ISpring* s : springs_) {
        auto* spring = static_cast<SpringSB*>(s);
        const NodeSB* a = gridNode(static_cast<unsigned>(spring->end1()));
        const NodeSB* b = gridNode(static_cast<unsigned>(spring->end2()));
        if (a == nullptr || b == nullptr) continue;
        spring->mapLatticeSprings(a->position(), b->position(), *context.lattice, context.latticeResolution,
                                  context.resolution);
    }
}

int ZoneSB::propagateBreakage() {
    int marked = 0;
    for (ISpring* s : springs_) {
        const auto* spring = static_cast<const SpringSB*>(s);
        if (spring->hasFlag(springflags::kFlag20) || !spring->broken() || !spring->isSubLatticeSpring()) continue;
        for (const CrossedSpring& entry : spring->crossedSprings()) {
            if (entry.spring == nullptr) continue;
            entry.spring->setBroken(true);
            ++marked;
        }
    }
    return marked;
}

} // namespace voduzavavedur
