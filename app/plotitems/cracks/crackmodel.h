#pragma once
// What the crack, event and gap items share: the running model's export grid, the volume of a
// zone box, the midpoint of a spring and the automatic size of event spheres.

#include "common/modelread.h"

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QString>

namespace voduzavavedur {
class IGlobal;
class IGrid;
class ILattice;
class ISpring;
class IZone;
} // namespace voduzavavedur

namespace plotitems::cracks {

// The volume of a box (m3 for a box in metres); a NaN edge gives NaN.
double boxVolume(const kavoro::Cube<double>& box);
// The volume of a zone of the export grid: m3, or ft3 with imperial.
double zoneVolume(const voduzavavedur::IZone& zone, bool imperial);
// Half the sum of the positions of the spring's end nodes: m, or ft with imperial.
kavoro::DVect springMidpoint(const voduzavavedur::ILattice& lattice, const voduzavavedur::ISpring& spring,
                             bool imperial);
// The factor by which sphere radii are multiplied so that the sphere of the largest value is a
// fortieth of length across; 1 when either is not a positive finite number.
double autoScaleFactor(double largest, double length);
// One entry of a comma-separated list of choices, or an empty text outside it.
QString choiceText(const char* choices, int index);

} // namespace plotitems::cracks
