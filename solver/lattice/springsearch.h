#pragma once
// The spring of a lattice nearest to a point, found through the lattice's spring cell space.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class Lattice;
class SpringML;

// The spring whose midpoint (the mean of its end nodes' positions) lies nearest to point
// among the springs of the cells that the cell space's search box around point touches; of
// equal distances the smaller id wins.  Null when those cells hold no spring.
SpringML* findSpringNearPoint(const Lattice& lattice, const kavoro::DVect& point);

} // namespace voduzavavedur
