#pragma once
// The tallies that each process of a decomposed model keeps for its own share (the broken-spring
// counter, the per-layer stimulated areas, the microcrack area histories of the clusters, the
// sheared volume, the calibration platen's reaction and the clusters' leak-off and pressure
// drop over their boundary pipes), as the
// histories read them and the model-state file holds them: their sums over all processes,
// each an exact sum of the processes' shares, so that they are the tallies of one process
// holding the whole model.  After a restore rank 0 holds the totals read and every other
// process starts from zero, so that the sums go on from the saved ones whatever the layout.

#include <QMap>
#include <QVector>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace voduzavavedur {

class ICluster;
class Lattice;

struct SummedTallies {
    int brokenSprings = 0;
    std::array<QVector<double>, 4> stimulatedAreas;  // m2 by layer bin, the lattice's four kinds
    QMap<ICluster*, QVector<double>> historyA;       // m2 by layer bin; keys borrowed
    QMap<ICluster*, QVector<double>> historyB;
    double shearedVolume = 0.0;                      // m3
    bool hasCalibrationLoad = false;                 // some process holds platen nodes
    double calibrationLoad = 0.0;                    // N, half the summed reaction
    std::vector<double> carterLeakOff;               // m3, by cluster in the lattice's order
    // Pa, by cluster: the whole model's sum over the boundary pipes where the last flow pass
    // left the pressure drop (pressureDropFromPipes), else absent (the stage logic's value
    // holds for the whole model).
    std::vector<std::optional<double>> pressureDrop;
    // Pa s: the average effective viscosity of the last flow pass over the whole network, once
    // a flow pass made one (else the driver's value holds).
    std::optional<double> averageViscosity;
};

// Zeroes lattice's tallies on every process but rank 0 (keeping their lengths and keys).
void keepTalliesOnRankZero(Lattice& lattice);

// Runs body, then lets every process learn whether it failed on any of them, which also holds
// every process at this point until all have reached it.  The process that failed rethrows its
// own error; the others throw kavoro::Exception naming step.  Collective.
void agreeAcrossRanks(const char* step, const std::function<void()>& body);

} // namespace voduzavavedur
