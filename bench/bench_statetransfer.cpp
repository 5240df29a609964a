// The spring state transfer onto a rebuilt lattice: a cube of 40^3 nodes joined to their axis
// neighbours takes over the cracks of an old cube of the same spacing shifted by a third of a
// spacing, a tenth of whose springs are broken.  New springs per second with the calling
// thread alone and with a pool of all hardware threads.
#include "driver/global.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <memory>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

namespace {

constexpr int kSide = 40;
constexpr double kSpacing = 0.5;  // m
constexpr int kIntactSprings = 6;

// Fills lattice with a cube of nodes shifted by offset and their axis springs; every tenth
// spring broken with breakSome.  Returns the spring count.
std::int64_t fillCube(Lattice& lattice, const DVect& offset, bool breakSome) {
    auto index = [](int i, int j, int k) { return std::int64_t(i) + kSide * (std::int64_t(j) + kSide * k); };
    for (int k = 0; k < kSide; ++k)
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                auto* node = new Node;
                node->writablePosition() = DVect(i, j, k) * kSpacing + offset;
                node->setIntactSpringCount(kIntactSprings);
                lattice.getNodes().append(node);
                lattice.nodeBucket().addItem(static_cast<std::int32_t>(index(i, j, k)), node->position());
            }
    std::int64_t springs = 0;
    for (int k = 0; k < kSide; ++k)
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
                for (int axis = 0; axis < 3; ++axis) {
                    const int ii = i + (axis == 0), jj = j + (axis == 1), kk = k + (axis == 2);
                    if (ii >= kSide || jj >= kSide || kk >= kSide) continue;
                    auto* s = new SpringML;
                    s->setId64(springs + 1);
                    s->setEnd1(index(i, j, k));
                    s->setEnd2(index(ii, jj, kk));
                    if (breakSome && springs % 10 == 0) s->setBroken(true);
                    lattice.getSprings().append(s);
                    ++springs;
                }
    lattice.getNodes().firstChangeHook();
    lattice.getSprings().firstChangeHook();
    lattice.springCells().build(lattice.getSprings(), lattice.nodeBucket(), lattice.getNodes(), kSpacing, false);
    return springs;
}

void BM_SpringStateTransfer(benchmark::State& state) {
    const unsigned threads = state.range(0) == 0 ? ThreadPool::defaultThreadCount() : unsigned(state.range(0));
    ThreadPool* saved = ThreadPool::global_;
    auto pool = std::make_unique<ThreadPool>(nullptr, threads);
    ThreadPool::global_ = pool.get();
    {
        const DVect lo(-1.0), hi(kSide * kSpacing + 1.0);
        auto old = std::make_unique<Global>(nullptr);
        old->setResolution(kSpacing);
        Lattice* oldLattice = old->createLattice();
        oldLattice->nodeBucket().setUp(kSpacing * kSpacing * kSpacing, lo, hi);
        fillCube(*oldLattice, DVect(), true);
        Global::instance = nullptr;
        {
            Global fresh(nullptr);
            fresh.setResolution(kSpacing);
            Lattice* lattice = fresh.createLattice();
            lattice->nodeBucket().setUp(kSpacing * kSpacing * kSpacing, lo, hi);
            const std::int64_t springs = fillCube(*lattice, DVect(kSpacing / 3.0), false);
            const double value = 1.0;
            for (auto _ : state) {
                state.PauseTiming();
                for (SpringML* s : lattice->getSprings()) s->setBroken(false);
                for (Node* n : lattice->getNodes()) n->setIntactSpringCount(kIntactSprings);
                state.ResumeTiming();
                lattice->transferState(*old, &value, 0);
            }
            state.SetItemsProcessed(state.iterations() * springs);
            state.counters["threads"] = threads;
        }
        Global::instance = old.get();
    }
    ThreadPool::global_ = saved;
}

} // namespace

BENCHMARK(BM_SpringStateTransfer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
