// What a sub-lattice zone takes from the running model when it is switched on, and what ties
// it to a main lattice that replaced the one it was built over: the state of its nodes from
// the main-lattice nodes they link to, their seam marks (from the seams' geometry), and the
// lattice-spring lists, property multipliers, seam stresses and joints (both from the
// description), in-situ loads and first forces of its springs.

#include "sublattice/zonesb.h"

#include "driver/global.h"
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
        std::vector<NodeSB*> nodes;
        nodes.reserve(static_cast<std::size_t>(nodeIndices_.size()));
        for (int index : nodeIndices_)
            if (NodeSB* node = gridNode(static_cast<unsigned>(index))) nodes.push_back(node);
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
    const std::vector<SpringData*> springs(loaded.begin(), loaded.end());
    // The seams mark the zone's nodes by their own geometry, on the sub-lattice's scale, and
    // load the springs at the zone's seam nodes with the seam's stress; a seam of triangles
    // marks no zone node.
    if (context.global != nullptr && context.description != nullptr) {
        const Global& global = *context.global;
        const Lattice::SeamZoneExtent zone{extent_, &nodeIndices_};
        Lattice::assignSeamProperties(global, *context.description, nullptr, &springs, grid_->nodes(),
                                      kavoro::DCube(global.values().modelBoxMin, global.values().modelBoxMax), &zone);
    }
    // The joints the springs cross, inserted as the lattice build inserts them, on the
    // sub-lattice's own scale.
    if (context.subLattice != nullptr && context.global != nullptr && context.description != nullptr)
        insertSubLatticeJoints(*context.subLattice, *context.description, *context.global, springs, grid_->nodes(),
                               grid_->nodeBucket().cellSize());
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
