#pragma once
// Generation of a node brick: a dense random packing of spheres in a periodic cube, written
// as brick records with periodic images.  The recipe is described in brickpacking.cpp and in
// README.md beside it.

#include "lattice-build/nodebrick.h"

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur::brickgen {

// What to generate.  The defaults reproduce the committed brick.
struct PackingOptions {
    std::uint64_t seed = 2424;
    int count = 2424;          // spheres inside the periodic cube
    double side = 2.5;         // cube side, brick units; the cube is centred on the origin
    double radiusRatio = 1.1;  // largest over smallest radius
};

// The contact guarantee of a generated packing: for every sphere, the centre nearest to its
// own lies between (1 - kOverlapTolerance) and (1 + kGapTolerance) times the sum of the two
// radii, and no two spheres overlap by more than kOverlapTolerance of their radius sum.
inline constexpr double kOverlapTolerance = 1e-9;
inline constexpr double kGapTolerance = 0.0133;

struct Sphere {
    kavoro::DVect centre;  // inside [-side/2, side/2) on every axis
    double radius = 0.0;
};

// Measurements of a generated packing, for the tool's report.
struct PackingReport {
    double solidFraction = 0.0;
    double minRadius = 0.0;
    double maxRadius = 0.0;
    double minNearestRatio = 0.0;  // nearest centre distance over radius sum, smallest
    double maxNearestRatio = 0.0;  // and largest over all spheres
    double meanNearestRatio = 0.0;
    int minimisations = 0;  // energy minimisations: jamming search and re-relaxations
    int movedLoose = 0;     // loose spheres moved into contact afterwards
};

// Generates the packing.  The result depends on the options only (no threads, no clock).
// Throws kavoro::Exception when the options are out of range or the contact guarantee
// cannot be met.
std::vector<Sphere> generatePacking(const PackingOptions& options, PackingReport* report = nullptr);

// The brick of a packing: every sphere as an in-box record with its crossing and sign flags,
// followed by its 1, 3 or 7 periodic images.
Pbrick makeBrick(const std::vector<Sphere>& spheres, double side);

} // namespace voduzavavedur::brickgen
