// Summing through fixed-point accumulators against summing plain doubles: items per second,
// on one thread and in a parallel loop with one accumulator per thread.
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

using kavoro::Accumulator;
using kavoro::ThreadPool;

namespace {

// Forces of mixed sign and magnitude, as the spring loops add into nodes.
std::vector<double> terms(std::size_t n) {
    // The fixed seed gives the double and the accumulator runs the same terms for the same n.
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    // Both ends are included, so the magnitudes reach up to 10 * 10^6 = 1e7.
    std::uniform_int_distribution<int> decade(-6, 6);
    std::vector<double> t(n);
    for (double& x : t) x = mant(gen) * std::pow(10.0, decade(gen));
    return t;
}

// An argument of 0 selects the pool's default thread count.
unsigned threadsOf(std::int64_t arg) { return arg == 0 ? ThreadPool::defaultThreadCount() : unsigned(arg); }

// One slot per thread, each on its own cache line.
template <class T>
struct alignas(64) Slot {
    // Without the alignment, up to eight double slots would share 64 bytes and threads would slow
    // each other by writing to the same line.
    T value{};
};

void BM_DoubleSum(benchmark::State& state) {
    const std::vector<double> t = terms(std::size_t(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (double x : t) sum += x;
        // Keeps the compiler from dropping a sum that nothing else reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DoubleSum)->Arg(1 << 20);

void BM_AccumulatorSum(benchmark::State& state) {
    const std::vector<double> t = terms(std::size_t(state.range(0)));
    for (auto _ : state) {
        Accumulator sum;
        for (double x : t) sum.accumulate(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AccumulatorSum)->Arg(1 << 20);

template <class T>
void parallelSum(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    const unsigned threads = threadsOf(state.range(1));
    ThreadPool pool(nullptr, threads);
    const std::vector<double> t = terms(n);
    // The worker number k passed to the loop body indexes this vector, so it must stay below
    // threads.
    std::vector<Slot<T>> partial(threads);
    for (auto _ : state) {
        // Clears the previous iteration's sums, which would otherwise carry over; this is part of
        // the measured time.
        for (auto& p : partial) p.value = T{};
        pool.parallelFor(n, 0, [&](std::size_t b, std::size_t e, unsigned k) {
            T local{}; // summed locally, then added once per chunk
            for (std::size_t i = b; i < e; ++i) {
                if constexpr (std::is_same_v<T, double>)
                    local += t[i];
                else
                    local.accumulate(t[i]);
            }
            // No lock is needed as long as k belongs to one thread at a time. The accumulator
            // takes another accumulator here and a double above.
            if constexpr (std::is_same_v<T, double>)
                partial[k].value += local;
            else
                partial[k].value.accumulate(local);
        });
        // Merging relies on parallelFor returning only once its chunks are done.
        T total{};
        for (const auto& p : partial) {
            if constexpr (std::is_same_v<T, double>)
                total += p.value;
            else
                total.accumulate(p.value);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    // Reports the real count, which the argument 0 does not show.
    state.counters["threads"] = threads;
}

void BM_DoubleSumParallel(benchmark::State& state) { parallelSum<double>(state); }
void BM_AccumulatorSumParallel(benchmark::State& state) { parallelSum<Accumulator>(state); }
// Runs 1 << 22 = 4194304 terms on one thread and on the default count. Wall time is used because
// the calling thread's CPU time would leave out the workers.
BENCHMARK(BM_DoubleSumParallel)->ArgsProduct({{1 << 22}, {1, 0}})->ArgNames({"n", "threads"})->UseRealTime();
BENCHMARK(BM_AccumulatorSumParallel)->ArgsProduct({{1 << 22}, {1, 0}})->ArgNames({"n", "threads"})->UseRealTime();

} // namespace

BENCHMARK_MAIN();
