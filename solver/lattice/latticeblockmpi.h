#pragma once
// The tallies that each process of a decomposed model keeps for its own share (the broken-spring
// counter, the per-layer stimulated areas, the microcrack area histories of the clusters), as
// the lattice block saves and restores them: a save writes their sums over all processes; after
// a restore rank 0 holds the totals read and every other process starts from zero, so that the
// sums over the processes go on from the saved ones whatever the layout.

#include <QMap>
#include <QVector>

#include <array>
#include <functional>

namespace voduzavavedur {

class ICluster;
class Lattice;

struct SummedTallies {
    int brokenSprings = 0;
    std::array<QVector<double>, 4> stimulatedAreas;
    QMap<ICluster*, QVector<double>> historyA;
    QMap<ICluster*, QVector<double>> historyB;
};

// The sums of lattice's tallies over every process, valid on rank 0.  Collective.
SummedTallies sumTalliesOntoRankZero(Lattice& lattice);
// Zeroes lattice's tallies on every process but rank 0 (keeping their lengths and keys).
void keepTalliesOnRankZero(Lattice& lattice);

// Runs body, then lets every process learn whether it failed on any of them, which also holds
// every process at this point until all have reached it.  The process that failed rethrows its
// own error; the others throw kavoro::Exception naming step.  Collective.
void agreeAcrossRanks(const char* step, const std::function<void()>& body);

} // namespace voduzavavedur
