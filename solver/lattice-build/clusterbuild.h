#pragma once
// Conversions of the borehole description that building the perforation clusters uses.

#include <QPair>
#include <QVector>

namespace voduzavavedur {

struct Cluster;

// The record's time-value table in SI units: with fieldUnits, minutes to seconds and the
// value from psi to Pa (pressure initialisation) or from bbl/min to m3/s (rate
// initialisation), other initialisations keeping the value; a copy otherwise.
QVector<QPair<double, double>> cyclicTableSI(const Cluster& record, bool fieldUnits);

} // namespace voduzavavedur
