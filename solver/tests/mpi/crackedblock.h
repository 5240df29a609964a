#pragma once
// The block with a fluid-filled horizontal crack across its middle that the fluid tests run
// decomposed over the processes against one process: a cube of 2 m at 20 cm spacing with
// water, and a crack from x = -0.9 side to -0.1 side at z = -side/2, which crosses the face
// x = -side/2 between the boxes of 2 processes and, when wide enough, the face y = 0 as well
// for 2 x 2 boxes.

#include "../smallblock.h"

#include "driver/global.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"

#include <cmath>
#include <vector>

namespace crackedblock {

constexpr double kSide = 2.0;          // m
constexpr double kResolutionCm = 20.0;

// The cube with water as the model fluid and pipes that conduct at the fluid resolution.
inline void describe(voduzavavedur::ModelData& model, double tensileStrength) {
    smallblock::describe(model, kSide, kResolutionCm, false);
    smallblock::addWater(model);
    model.rockProperties["Granite"].tensileStrength = tensileStrength;
    // Pipes conduct only with a calibration factor at the fluid resolution.
    model.flowCalibrationFactors = {{model.fluidSettings.fluidResolution, 1.0}};
}

inline kavoro::DVect midpoint(const voduzavavedur::Global& g, const voduzavavedur::SpringML& s) {
    const auto& nodes = g.lattice()->getNodes();
    return (nodes[s.end1()]->position() + nodes[s.end2()]->position()) * 0.5;
}

// Breaks every spring of g's built model whose midpoint lies within a third of the spacing
// of z = -side/2, between x = -0.9 side and -0.1 side and within halfWidth x side of y = 0,
// and gives each a fluid joint opened by 0.1 mm; returns the crack's springs.
inline std::vector<voduzavavedur::SpringML*> openCrack(voduzavavedur::Global& g, double halfWidth) {
    const double r = g.getResolution();
    const double zc = -0.5 * kSide;
    const double start = 1e-4;  // m
    std::vector<voduzavavedur::SpringML*> crack;
    for (voduzavavedur::SpringML* s : g.lattice()->getSprings()) {
        const kavoro::DVect m = midpoint(g, *s);
        if (std::fabs(m.z() - zc) < r / 3.0 && m.x() > -0.9 * kSide && m.x() < -0.1 * kSide &&
            std::fabs(m.y()) < halfWidth * kSide)
            crack.push_back(s);
    }
    for (voduzavavedur::SpringML* s : crack) {
        s->setBroken(true);
        g.fluidNetwork()->createFJointAtSpring(s, g.lattice(), false, true, &start);
    }
    return crack;
}

} // namespace crackedblock
