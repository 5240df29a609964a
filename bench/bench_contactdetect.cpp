// Contact detection between the host's pieces, which meet along x: the sweep over the pieces
// sorted by their lower ends that the host's detection entries run, against the test of every
// pair it replaces.
//   sweep/N     N pieces in a row, each touching its neighbours, numbered in a shuffled order
//               so that the sort has work: items per second are pieces per second.
//   allpairs/N  the same pairs by a test of every pair of pieces.
// Both count the pairs they find, which must be N - 1.
#include "engine/piecepairsweep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct Row {
    std::vector<double> xs, radii;
    std::size_t size() const { return xs.size(); }
    double x(std::size_t i) const { return xs[i]; }
    double radius(std::size_t i) const { return radii[i]; }
};

// Pieces one apart along x, of radius 0.5005: each overlaps its two neighbours by 1 mm and
// no other piece.
Row row(std::size_t n) {
    std::vector<std::size_t> slot(n);
    std::iota(slot.begin(), slot.end(), std::size_t(0));
    std::shuffle(slot.begin(), slot.end(), std::mt19937(7));
    Row r;
    r.xs.resize(n);
    r.radii.assign(n, 0.5005);
    for (std::size_t i = 0; i < n; ++i) r.xs[i] = double(slot[i]);
    return r;
}

void check(benchmark::State& state, std::size_t found, std::size_t n) {
    if (found != n - 1) state.SkipWithError("wrong number of pairs");
}

void BM_Sweep(benchmark::State& state) {
    const Row pieces = row(std::size_t(state.range(0)));
    morvanehost::PiecePairSweep sweep;
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        sweep.forEachPairWithin(pieces, 0.0, [&](unsigned, unsigned) { ++found; });
        benchmark::DoNotOptimize(found);
    }
    check(state, found, pieces.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AllPairs(benchmark::State& state) {
    const Row pieces = row(std::size_t(state.range(0)));
    const std::size_t n = pieces.size();
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (std::fabs(pieces.x(j) - pieces.x(i)) - pieces.radius(i) - pieces.radius(j) <= 0.0) ++found;
        benchmark::DoNotOptimize(found);
    }
    check(state, found, n);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Sweep)->Name("sweep")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllPairs)->Name("allpairs")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
