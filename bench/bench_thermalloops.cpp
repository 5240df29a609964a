// The injected fluid's temperature front in the fracture network: elements per second of the
// two loops a thermal fluid sub-step runs, on a cube of 48^3 fluid joints joined to their six
// neighbours, on one thread and on every hardware thread.  Loops: 0 the transport of the
// injected-fluid share along the pipes, 1 its application to the joints with the front check.
#include "cubenetwork.h"
#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <thread>

using kavoro::ThreadPool;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;

namespace {

constexpr int kEdge = 48;         // joints along each axis
constexpr double kSpacing = 0.8;  // m

enum Loop { Transport = 0, Apply = 1 };

void BM_ThermalLoops(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    const auto threads = static_cast<unsigned>(state.range(0));
    const int loop = static_cast<int>(state.range(1));
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        g.values().injectedFluidTemperature = 20.0;
        auto net = std::make_unique<FluidJoint>();
        voduzavavedur::Lattice* lattice = benchnet::prepare(g, *net);
        // The share falls along x, so that every pipe carries some.
        benchnet::fill(*lattice, *net, kEdge, kSpacing,
                       [](int i, int, int, voduzavavedur::SpringML&, FJoint& joint) {
                           joint.secondaryValue = 1.0 - static_cast<double>(i) / kEdge;
                       });
        net->runFlowPass(false, true);
        const std::int64_t perPass = loop == Transport ? net->getPipeCount() : net->getFJointCount();
        benchnet::timePasses(state, *net, perPass, [&] {
            if (loop == Transport)
                net->transportInjectedFraction();
            else
                net->applyInjectedFraction(&g);
        });
        net.reset();
    }
    ThreadPool::global_ = saved;
}

BENCHMARK(BM_ThermalLoops)
    ->ArgNames({"threads", "loop"})
    ->ArgsProduct({{1, static_cast<long>(std::thread::hardware_concurrency())}, {Transport, Apply}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
