#pragma once
// The springs of one cased segment's liner and cement rings, collected while the lattice is
// set up.  The record refers to springs of the lattice and owns none; a copy shares the lists.

#include <QVector>

namespace voduzavavedur {

class SpringML;

struct LinerRecord {
    QVector<SpringML*> linerSprings;    // both ends inside the borehole radius, not both in the bore
    QVector<SpringML*> boundarySprings; // crossing the borehole radius
    bool installInterface = false;      // the segment's "liner install interface"
    double interfaceAperture = 0.0;     // m
};

} // namespace voduzavavedur
