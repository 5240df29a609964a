#pragma once
// The zone grid of a depletion read from a grid file and a pore-pressure file: boxes stored
// with the first grid index running fastest, then the second, then the third, each index
// running along its axis in either direction.  The direction of each axis is read from the
// first and the last zone's lower corners.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QPair>
#include <QVector>

namespace voduzavavedur {

class DepletionZones {
public:
    using Zone = QPair<kavoro::Cube<double>, double>;  // box (m) and pore pressure (Pa, 0: none given)

    // zones in storage order, nx and ny zones along the first two indices, zone sizes (m) and
    // the box around all zones.
    DepletionZones(const QVector<Zone>& zones, int nx, int ny, double dx, double dy, double dz,
                   const kavoro::Cube<double>& extent);

    // True when an axis runs towards larger coordinates (the last zone starts above the
    // first); an axis with one zone counts as increasing.
    bool increasing(int axis) const { return increasing_[axis]; }
    // True when the axes run in one of the three storage orders that grid files are written
    // in: x up, y down and z up or down, or x down, y down and z up.  An axis of one zone
    // runs either way.  Other orders are refused.
    bool supportedDirections() const;
    // The storage position of the zone holding p, or -1 when p maps to no zone.  A point on the
    // face between two zones belongs to the zone above it along the axis's direction of travel;
    // a point on the extent's last face belongs to the last zone.
    int zoneOf(const kavoro::DVect& p) const;

private:
    int indexAlong(int axis, double coordinate) const;

    const QVector<Zone>& zones_;
    int n_[3] = {0, 0, 0};
    double size_[3] = {0.0, 0.0, 0.0};
    kavoro::Cube<double> extent_;
    bool increasing_[3] = {true, true, true};
    bool flat_[3] = {true, true, true};  // the first and the last zone start level along the axis
};

} // namespace voduzavavedur
