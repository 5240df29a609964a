// The thread pool's parallel loop: what one loop costs when there is next to nothing to do,
// and how many elements per second a memory-bound body reaches on one thread and on all.
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <vector>

using kavoro::ThreadPool;

namespace {

// Argument 0 stands for every hardware thread.
unsigned threadsOf(std::int64_t arg) { return arg == 0 ? ThreadPool::defaultThreadCount() : unsigned(arg); }

// One loop over two chunks per thread with an empty body: the cost of waking the services,
// handing out chunks and waiting for them, reported as time per loop.
void BM_ParallelForDispatch(benchmark::State& state) {
    const unsigned threads = threadsOf(state.range(0));
    ThreadPool pool(nullptr, threads);
    const std::size_t count = 2 * std::size_t(threads);
    for (auto _ : state)
        pool.parallelFor(count, 1, [](std::size_t b, std::size_t, unsigned) { benchmark::DoNotOptimize(b); });
    state.SetItemsProcessed(state.iterations()); // loops per second
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ParallelForDispatch)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->UseRealTime();

// y[i] += a * x[i] over n doubles.
void BM_ParallelForAxpy(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    const unsigned threads = threadsOf(state.range(1));
    ThreadPool pool(nullptr, threads);
    std::vector<double> x(n, 1.5), y(n, 0.25);
    const double a = 1.0000001;
    // First touch by the pool, so that pages lie near the threads that use them.
    pool.parallelFor(n, 0, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t i = b; i < e; ++i) y[i] = x[i] = 1.0 / double(i + 1);
    });
    for (auto _ : state) {
        pool.parallelFor(n, 0, [&, xp = x.data(), yp = y.data()](std::size_t b, std::size_t e, unsigned) {
            for (std::size_t i = b; i < e; ++i) yp[i] += a * xp[i];
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * 3 * std::int64_t(sizeof(double)));
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ParallelForAxpy)
    ->ArgsProduct({{1 << 20, 10'000'000}, {1, 0}})
    ->ArgNames({"n", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
