// The force-displacement phase of a mechanical step, alone and followed by the motion step:
// springs updated per second on a block of the built-in brick joined by distance, on one
// thread and on every core the process may run on (taskset narrows them).  Building the
// block and its first step are left out of the timing; the nodes carry a uniform stretch
// rate so that every spring's force changes, but no spring comes near its strength.
//
//   BM_ForceDisplacement/threads/elastic     the 1.3 10^6-spring block; elastic 1 runs the step
//                                            in strength-capping mode (an elastic run)
//   BM_MechanicalStep/threads/block/kind     force-displacement plus motion, as a step of one
//                                            process runs them (the nodes sum their spring
//                                            forces in the motion's loop); block 0 is the
//                                            1.3 10^6-spring block, 1 a block of about 10^7
//                                            springs, 2 a block of about 3.3 10^4 springs
//                                            that stays in the cache (the figure of the
//                                            instructions alone; on every core, how they
//                                            scale apart from the memory's bandwidth), 3 a
//                                            block of about 3.8 10^3 springs that stays in
//                                            the cache with flat joints too (whose springs
//                                            take about 930 bytes each in block 2); kind 0
//                                            intact rock, 1 every spring crossing a joint, 2
//                                            every spring a flat joint, 3 the springs across
//                                            16 planes crossing a joint; fd_ms and motion_ms
//                                            are the two halves of its step, milliseconds a
//                                            step; first_fd_ms the force-displacement of
//                                            the untimed first step, which builds the
//                                            step's lists and arrays
//
// bytes_per_spring is the growth of the process's resident size (/proc/self/statm) from
// before the block was built to after its two untimed steps, over the block's springs: nodes,
// springs, every index and list the step keeps.  Only the first lattice built in the process
// shows it (a later one reuses the memory of those before), so select one case alone, e.g.
// --benchmark_filter=BM_MechanicalStep/1/0/0, for this figure.
//
// FRAXO_BENCH_STREAMING_BYTES, when set, replaces the slot bytes from which the spring loop
// writes the force gather's slots past the cache (0: always; a huge value: never), so that
// both ways can be timed on one build.  FRAXO_BENCH_GATHER_LANES and FRAXO_BENCH_MOTION_LANES
// (2 or 4) do the same for the loops of the force gather and of the motion.
// FRAXO_BENCH_ROTATION=0 steps the nodes without rotation (no moments), whose intact springs
// read the smaller copy of the node states (no angular velocities); by default they rotate.
// FRAXO_BENCH_LOOP_MOTION=0 keeps the motion of a step on one thread out of its spring loop
// (by default the loop moves each node once it is done with its springs, as the program's
// dry steps do), so that both ways can be timed on one build.
#include "brickblock.h"
#include "driver/global.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/nodemotion.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "pelmar005_64/threadpool.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

using kavoro::DVect;
using kavoro::ThreadPool;
using voduzavavedur::FlatJoint;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;

namespace {

// A 10 x 10 x 15 m block (about 2.4 10^5 nodes, 1.3 10^6 springs), a 20 x 20 x 28.5 m one
// (size 1, about 10^7 springs), a 3 x 3 x 4.5 m one (size 2, about 3.3 10^4 springs) or a
// 1.5 x 1.5 x 2.25 m one (size 3, about 3.8 10^3 springs), joined by distance, with one
// material.
Lattice* buildBlock(Global& g, long size) {
    const DVect hi = size == 1   ? DVect(20, 20, 28.5)
                     : size == 2 ? DVect(3, 3, 4.5)
                     : size == 3 ? DVect(1.5, 1.5, 2.25)
                                 : DVect(10, 10, 15);
    Lattice* lattice = benchblock::buildBrickBlock(g, DVect(0, 0, 0), hi, DVect(1, 1, 1), DVect(1, 1, 1.5));
    if (const char* rotation = std::getenv("FRAXO_BENCH_ROTATION")) lattice->setRotationalDof(std::atoi(rotation) != 0);
    // FRAXO_BENCH_JOINT_ARRAYS=0 steps the joint springs without their arrays.
    if (const char* arrays = std::getenv("FRAXO_BENCH_JOINT_ARRAYS")) lattice->setJointArraysEnabled(std::atoi(arrays) != 0);
    return lattice;
}

// The process's resident size in bytes, 0 when it cannot be read.
double residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0.0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0.0;
}

// Makes every spring of the lattice cross one joint (kind 1) or carry a flat joint of four
// bonded contacts (kind 2), strong enough that none breaks; kind 3 gives the joint to the
// springs that cross one of 16 planes across z evenly spaced through the block, a set of
// parallel fractures in intact rock.
void giveJoints(Lattice& lattice, int kind) {
    auto& springs = lattice.getSprings();
    if (kind == 1 || kind == 3) {
        auto* joint = new JointProp;
        joint->normal = DVect(0, 0, 1);
        joint->frictionAngle = 0.6;
        joint->cohesion = 1e12;
        joint->tensileStrength = 1e12;
        lattice.jointProps().push_back(joint);
        const auto& nodes = lattice.getNodes();
        double low = 0.0;
        double high = 0.0;
        for (qsizetype n = 0; n < nodes.size(); ++n) {
            const double z = nodes[n]->position().z();
            low = n == 0 ? z : std::min(low, z);
            high = n == 0 ? z : std::max(high, z);
        }
        constexpr int kPlanes = 16;
        const double spacing = (high - low) / (kPlanes + 1);
        // The plane below z (0 below the first), so that a spring crosses a plane where its
        // ends have different ones.
        const auto planeBelow = [low, spacing](double z) { return static_cast<int>(std::floor((z - low) / spacing)); };
        for (qsizetype i = 0; i < springs.size(); ++i) {
            voduzavavedur::SpringML* spring = springs[i];
            if (kind == 3 && planeBelow(nodes[spring->getNode1Index()]->position().z()) ==
                                 planeBelow(nodes[spring->getNode2Index()]->position().z()))
                continue;
            spring->setJoint(joint, 0.0, 1e10, 4e9, false, 0.0, true, false);
        }
    } else if (kind == 2) {
        for (qsizetype i = 0; i < springs.size(); ++i) {
            // Arms (-0.1, y, 0) and (0.1, y, 0), as a disc about the span's middle.
            auto* flat = new FlatJoint(4);
            flat->contacts.setDisc(DVect(0.1, 0, 0));
            for (int c = 0; c < 4; ++c)
                flat->contacts.setOffset(static_cast<std::size_t>(c), DVect(0, c < 2 ? 0.02 : -0.02, 0));
            springs[i]->setFlatJoint(flat);
        }
    }
}

void BM_ForceDisplacement(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    const auto threads = static_cast<unsigned>(state.range(0));
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        Global g(nullptr);
        Lattice* lattice = buildBlock(g, 0);
        g.values().elasticOnly = state.range(1) != 0;
        // The first step builds the force gather's incidence list and the intact springs'
        // arrays; the figure is that of the steps after it.
        lattice->forceDisplacement(g, false, false, false);
        std::int64_t springs = 0;
        for (auto _ : state) {
            lattice->forceDisplacement(g, false, false, false);
            springs += lattice->getSpringCount();
        }
        state.SetItemsProcessed(springs);
        state.counters["springs"] = lattice->getSpringCount();
        state.counters["broken"] = lattice->getCounter();
    }
    ThreadPool::global_ = saved;
}

void BM_MechanicalStep(benchmark::State& state) {
    ThreadPool* saved = ThreadPool::global_;
    const auto threads = static_cast<unsigned>(state.range(0));
    std::unique_ptr<ThreadPool> pool(new ThreadPool(nullptr, threads));
    ThreadPool::global_ = pool.get();
    {
        // Only the first lattice of the process shows its size: the next one reuses the pool
        // memory its predecessor left, so the figure of the first build is kept per case.
        static std::map<std::pair<long, long>, double> bytesPerSpring;
        static bool first = true;
        const double before = residentBytes();
        Global g(nullptr);
        Lattice* lattice = buildBlock(g, state.range(1));
        giveJoints(*lattice, static_cast<int>(state.range(2)));
        // Two steps before the timed ones: the first builds the step's lists and arrays, and
        // the first step to meet a spring with two moments (a flat joint) leaves the force
        // slots of the next step side by side, which that step then lays out and touches for
        // the first time.  A block timed over a single step (10^7 flat joints on a few
        // threads) would otherwise show that one step's page faults.
        std::chrono::steady_clock::duration firstStep{};
        for (int warm = 0; warm < 2; ++warm) {
            const auto start = std::chrono::steady_clock::now();
            // As the program's step of a dry run: the motion follows at once.
            lattice->offerMotionToSpringLoop();
            lattice->forceDisplacement(g, false, false, false, true);
            if (warm == 0) firstStep = std::chrono::steady_clock::now() - start;
            lattice->motion(g);
        }
        const double after = residentBytes();
        if (first) bytesPerSpring[{state.range(1), state.range(2)}] = (after - before) / double(lattice->getSpringCount());
        first = false;
        std::int64_t springs = 0;
        std::chrono::steady_clock::duration springLoops{};
        std::chrono::steady_clock::duration motions{};
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            lattice->offerMotionToSpringLoop();
            lattice->forceDisplacement(g, false, false, false, true);
            const auto between = std::chrono::steady_clock::now();
            lattice->motion(g);
            const auto stop = std::chrono::steady_clock::now();
            springLoops += between - start;
            motions += stop - between;
            springs += lattice->getSpringCount();
        }
        state.SetItemsProcessed(springs);
        state.counters["springs"] = lattice->getSpringCount();
        state.counters["broken"] = lattice->getCounter();
        // The step's two halves, in milliseconds a step: force-displacement, and the motion
        // with the sums of the spring forces by node.
        const double steps = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["fd_ms"] = std::chrono::duration<double, std::milli>(springLoops).count() / steps;
        state.counters["motion_ms"] = std::chrono::duration<double, std::milli>(motions).count() / steps;
        // The spring loop of the first step, which also builds the lists and the arrays.
        state.counters["first_fd_ms"] = std::chrono::duration<double, std::milli>(firstStep).count();
        const auto measured = bytesPerSpring.find({state.range(1), state.range(2)});
        if (measured != bytesPerSpring.end()) state.counters["bytes_per_spring"] = measured->second;
        state.counters["nodes"] = lattice->getNodeCount();
    }
    ThreadPool::global_ = saved;
}

// The cores this process may run on (taskset narrows them), at least one.
long usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return static_cast<long>(std::thread::hardware_concurrency());
    return std::max(1L, static_cast<long>(CPU_COUNT(&set)));
}

const long kAllThreads = usableCores();

// Registers each case of cases on one thread and, when the process may run on more than one
// core, on all of them (on a single core the second would repeat the first).
void oneAndAllThreads(benchmark::internal::Benchmark* b, std::initializer_list<std::vector<std::int64_t>> cases) {
    for (const std::vector<std::int64_t>& args : cases) {
        std::vector<std::int64_t> one{1};
        one.insert(one.end(), args.begin(), args.end());
        b->Args(one);
        if (kAllThreads > 1) {
            one.front() = kAllThreads;
            b->Args(one);
        }
    }
}

BENCHMARK(BM_ForceDisplacement)
    ->Apply([](benchmark::internal::Benchmark* b) { oneAndAllThreads(b, {{0}}); })
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_MechanicalStep)
    ->Apply([](benchmark::internal::Benchmark* b) {
        oneAndAllThreads(b, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 2}});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (const char* bytes = std::getenv("FRAXO_BENCH_STREAMING_BYTES"))
        voduzavavedur::SpringForceGather::setStreamingBytes(std::strtoull(bytes, nullptr, 10));
    // FRAXO_BENCH_GATHER_LANES and FRAXO_BENCH_MOTION_LANES, 2 or 4, choose the gather's and the
    // motion's loops in pairs or in four lanes (where the processor has them).
    if (const char* lanes = std::getenv("FRAXO_BENCH_GATHER_LANES"))
        voduzavavedur::SpringForceGather::setAvxRows(std::strtol(lanes, nullptr, 10) == 4);
    if (const char* lanes = std::getenv("FRAXO_BENCH_MOTION_LANES"))
        voduzavavedur::setMotionInQuads(std::strtol(lanes, nullptr, 10) == 4);
    if (const char* inLoop = std::getenv("FRAXO_BENCH_LOOP_MOTION"))
        voduzavavedur::setMotionInSpringLoop(std::strtol(inLoop, nullptr, 10) != 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
