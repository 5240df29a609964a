#pragma once
// A block of the built-in node brick at its own spacing (0.2 m), joined by distance, for the
// mechanical benchmarks: one material, a tiny time step, and a uniform stretch rate (every
// node moves at 10^-3 of its position per second) so that every spring's force changes while
// no spring comes near its strength.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"

#include <array>

namespace benchblock {

inline constexpr double kResolution = 0.2;  // m: the brick at its own size

// Builds g's lattice filling the box lo .. hi; the node bucket reaches pad beyond the box on
// the low side and pad beyond it on the high side.
inline voduzavavedur::Lattice* buildBrickBlock(voduzavavedur::Global& g, const kavoro::DVect& lo,
                                               const kavoro::DVect& hi, const kavoro::DVect& lowPad,
                                               const kavoro::DVect& highPad) {
    voduzavavedur::Pbrick brick;
    brick.load(QStringLiteral("/nonexistent-folder"));
    auto& v = g.values();
    v.useVoronoi = false;
    v.modelBoxMin = v.latticeBoxMin = lo;
    v.modelBoxMax = v.latticeBoxMax = hi;
    v.voronoiBox = std::array<double, 6>{lo.x(), hi.x(), lo.y(), hi.y(), lo.z(), hi.z()};
    g.setResolution(kResolution);
    voduzavavedur::MaterialRecord rock;
    rock.youngsModulus = 2e10;
    rock.shearModulus = 1e10;
    rock.tensileStrength = 1e7;
    rock.ucs = 1e8;
    rock.fractureToughness = 1e7;
    rock.density = 2500.0;
    g.setMaterials({rock});
    voduzavavedur::Lattice* lattice = g.createLattice();
    lattice->setBrick(brick);
    lattice->nodeBucket().setUp(kResolution * kResolution * kResolution, lo - lowPad, hi + highPad);
    lattice->makeLatticeArray(g, 0, 1.0);
    voduzavavedur::ModelData model;
    model.modelResolution = kResolution * 100.0;
    lattice->addLatticeSprings(g, model);
    lattice->materialParameters().build(g.materials(), g.getLatticeConstants(), kResolution);
    lattice->setTimestep(1e-9);
    for (voduzavavedur::Node* node : lattice->getNodes())
        if (node != nullptr) node->velocity() = node->position() * 1e-3;
    return lattice;
}

} // namespace benchblock
