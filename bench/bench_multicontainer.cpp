// The parallel element loop of the solver's containers: elements per second for a trivial body
// over a list of element pointers (the shape of the spring and fluid loops), on one thread and
// on all, and the cost of one loop when there is next to nothing to do.
#include "lattice/multicontainer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using kavoro::ThreadPool;
using voduzavavedur::LatticeList;
using voduzavavedur::MultiContainer;

namespace {

struct Element {
    double value = 0.0;
    double rate = 1.0;
};

using ElementList = MultiContainer<Element*, LatticeList<Element*>>;

// Argument 0 stands for every hardware thread.
unsigned threadsOf(std::int64_t arg) { return arg == 0 ? ThreadPool::defaultThreadCount() : unsigned(arg); }

// value += rate for every element, through the element pointers of the list.
void BM_MultiContainerPointerLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const unsigned threads = threadsOf(state.range(1));
    ThreadPool pool(nullptr, threads);
    std::vector<Element> storage(n);
    ElementList list;
    list.reserve(static_cast<ElementList::Position>(n));
    for (Element& e : storage) list.append(&e);
    auto body = [](ElementList& c, ElementList::Position first, ElementList::Position end, int, int) {
        Element* const* p = c.constData();
        for (auto i = first; i < end; ++i) p[i]->value += p[i]->rate;
    };
    list.runParallel(body, true, &pool); // cuts the table
    for (auto _ : state) {
        list.runParallel(body, true, &pool);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    state.counters["threads"] = threads;
}
BENCHMARK(BM_MultiContainerPointerLoop)
    ->ArgsProduct({{1'000'000, 10'000'000}, {1, 0}})
    ->ArgNames({"n", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// One loop over 20 one-element chunks with an empty body: waking the services, handing out the
// chunks and waiting, reported as loops per second.
void BM_MultiContainerDispatch(benchmark::State& state) {
    const unsigned threads = threadsOf(state.range(0));
    ThreadPool pool(nullptr, threads);
    std::vector<Element> storage(20);
    ElementList list;
    for (Element& e : storage) list.append(&e);
    for (auto _ : state)
        list.runParallel([](ElementList::Position first, ElementList::Position, int, int) { benchmark::DoNotOptimize(first); },
                         true, &pool);
    state.SetItemsProcessed(state.iterations());
    state.counters["threads"] = threads;
}
BENCHMARK(BM_MultiContainerDispatch)->Arg(1)->Arg(2)->Arg(0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
