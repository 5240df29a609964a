#pragma once
// The injection block of the fluid cycle tests: a small block of weak rock with water as its
// fluid, and the crack at its centre that the tests inject into.

#include "smallblock.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <limits>

namespace injectionblock {

// About 2,000 nodes on distance springs in a 2 m cube, a weak rock (0.1 MPa tensile strength)
// that lets a pressurised crack grow within a few hundred steps, and water.
inline void describe(voduzavavedur::ModelData& model) {
    smallblock::describe(model, 2.0, 16.0, false);
    smallblock::addWater(model);
    model.rockProperties["Granite"].tensileStrength = 1e5;
}

// The intact spring whose midpoint is nearest the centre of the lattice's nodes; null when
// there is none.
inline voduzavavedur::SpringML* centralSpring(const voduzavavedur::Lattice& lattice) {
    const auto& nodes = lattice.getNodes();
    kavoro::DVect centre;
    for (const auto* n : nodes) centre += n->position();
    centre = centre * (1.0 / static_cast<double>(nodes.size()));
    voduzavavedur::SpringML* best = nullptr;
    double nearest = std::numeric_limits<double>::max();
    for (voduzavavedur::SpringML* s : lattice.getSprings()) {
        if (s->broken() || s->isInactive()) continue;
        const kavoro::DVect m = (nodes[static_cast<std::size_t>(s->end1())]->position() +
                                 nodes[static_cast<std::size_t>(s->end2())]->position()) *
                                0.5;
        const double d = (m - centre).mag();
        if (d < nearest) {
            nearest = d;
            best = s;
        }
    }
    return best;
}

// Breaks the central spring of g's lattice and gives it a fluid joint of the given aperture (m),
// the injection point; returns that joint (null when the block has no intact spring).
inline voduzavavedur::FJoint* openCentralCrack(voduzavavedur::Global& g, double aperture) {
    voduzavavedur::SpringML* source = centralSpring(*g.lattice());
    if (source == nullptr) return nullptr;
    source->setBroken(true);
    g.fluidNetwork()->createFJointAtSpring(source, g.lattice(), false, true, &aperture);
    return source->fjoint();
}

} // namespace injectionblock
