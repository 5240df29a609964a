// The mechanical step of a model of about 1.2 10^6 springs spread over the processes by the
// automatic decomposition: force-displacement (with the breakage collectives), the reduction
// that gives every process the whole model's time step, the exchange of the ghost nodes' force
// sums, and the motion of the nodes (the nodes sum their spring forces in the motion's loop, as
// the program's step does, except the nodes the exchange sends, whose rows it adds itself, and
// the ghosts, which take their owners' sums).  As in the program's
// step, the exchange's records travel while the nodes before the ghosts move, and the ghosts
// move once it is complete; the wait for its completion counts as the exchange's.  The block of the
// built-in brick fills only the last two thirds of its model box along x (x from -15 to 0 of -22.5 to 0), so
// that boxes of equal size would not hold equal shares of the springs.  Run it under mpirun
// with each process pinned to a core of its own, and the one-process reference pinned to one
// of those cores:
//   mpirun --cpu-list 3 --bind-to cpu-list:ordered -np 1 build/bin/bench_decomposedstep
//       --benchmark_filter=Step/0
//   mpirun --oversubscribe --cpu-list 2,3,4,5 --bind-to cpu-list:ordered -np 4
//       build/bin/bench_decomposedstep --benchmark_filter=Step/0
// (each command on one line)
// (--bind-to core with --cpu-set leaves the processes unbound where the machine reports no core
// layout, and an unbound process wanders over its cores and takes their caches cold with it.)
// Pinning does not keep other programs off those cores: a program that lands on one slows its
// process in processor time as well (cold caches), and with it the whole step, since all wait
// for the slowest.  fastest_cpu_ms and slowest_cpu_ms below tell that apart from work that is
// uneven between the processes: which process is the slowest moves with the core that others
// use.  On a shared machine run the two commands in turn, several rounds, and compare the
// medians of their median_step_ms; the one-process figure, which has the whole last-level
// cache to itself, suffers most from other programs.
// Argument 0: the automatic decomposition, whose box counts and faces follow the springs and
// the exchange their faces bring (MPIDomainSimple::balanceFaces: 2 x 2 x 1 for four processes,
// where the model box alone, a third of it empty, would give 4 x 1 x 1); argument 1: the same
// box counts with equal boxes, for comparison; argument 2: as 0, with the force slots written
// past the cache (otherwise the processes on one host write them so only once the slots of all
// of them are several times larger than it, SpringForceGather::kDefaultStreamingBytes: they
// share the cache and the memory's bandwidth).  Compare the arguments
// each in a run of its own (--benchmark_filter=Step/2): a case after the first builds its
// lattice from the slots the one before gave back to the node and spring pools, which may
// then lie elsewhere in memory than a first build's.  Every process runs the same fixed number
// of steps (the phases are collective; 20, or FRAXO_BENCH_STEPS, see stepCount); rank 0 reports the slowest process's mean per step and the smallest and largest
// count of springs a process computes (its own and those across its box faces, which both
// sides compute).  The mean holds the first step, which builds the
// step's arrays, and every step in which another program on the machine held up one process
// (all wait for the slowest); median_step_ms, the median over the steps of the slowest
// process's time in each, shows the steady step with neither.
//
// Three more figures tell apart why a step of several processes takes longer than its share
// of one process's step: local_ms, the median over the steps of the slowest process's time
// outside the breakage collective and the ghost exchange (its spring loop, and the motion with
// the force gather); local_cpu_ms, the same in the processor time of the process's thread, which leaves
// out the time another program on the machine held the core; and wait_ms, the median over the
// steps of the processes' mean time in the breakage collective, the time-step reduction and the
// exchange (with the exchange's sums of the rows of the nodes it sends), which is mostly waiting
// for the slowest.  sync_ms is the median over the steps of the smallest time a process spent in
// the time-step reduction: the process that reaches it last waits for no other, so that is the
// reduction's own cost (its share of the step's time counts in exchange_ms).
// A local_cpu_ms above the one-process step over the process
// count is work that costs more per spring with more processes running (shared memory
// bandwidth and cache: compare bench_forcedisplacement's mechanical step on as many threads).
// fastest_cpu_ms and slowest_cpu_ms are the smallest and the largest over the processes of
// each one's own median of that processor time.
//
// With FRAXO_BENCH_RANKS=1 in the environment (mpirun -x FRAXO_BENCH_RANKS=1, or exported
// before mpirun) rank 0 also prints one line a process to the error stream, to tell which
// process is slow and why: its node and spring counts and layout and its medians of the
// spring loop's and the motion's processor time and the exchange's wall time (reportRanks
// below).  With FRAXO_BENCH_RANKS=barrier the processes meet before each exchange, so that
// its time is its own work rather than the wait for the slowest; the step's figures then no
// longer show the undisturbed step.  FRAXO_BENCH_LOOP_MOTION=0 keeps the motion of the one
// process's step out of its spring loop (by default that loop moves each node once it is done
// with its springs, as in the program's dry steps of one process).
#include "benchstats.h"
#include "brickblock.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/intactspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/nodemotion.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "mpi/decomposemodel.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"

#include "mpibenchmain.h"

#include <benchmark/benchmark.h>
#include <mpi.h>

#include "pelmar005_64/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Lattice;

namespace {

constexpr double kBlockLength = 15.0, kWidth = 10.0, kHeight = 10.0;
constexpr double kBoxLength = 22.5;
// The steps of a case: 20, or FRAXO_BENCH_STEPS (1 to 100000) when set, the same for every
// process (export it before mpirun, or pass it with -x), for medians that hold on a noisy
// machine.
int stepCount() {
    static const int steps = [] {
        const char* value = std::getenv("FRAXO_BENCH_STEPS");
        const long n = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
        return n >= 1 && n <= 100000 ? static_cast<int>(n) : 20;
    }();
    return steps;
}

// The program's timer of the breakage collective.
const QString kBreakageCollective = QStringLiteral("MPI comm Breaking springs");

// Processor seconds of the calling thread (the step runs on it: one thread a process).
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The median over the steps of each step's largest (op MPI_MAX) or summed (MPI_SUM) value over
// the processes.  Collective.
double medianOverSteps(const std::vector<double>& perStep, MPI_Op op) {
    std::vector<double> combined(perStep.size(), 0.0);
    MPI_Allreduce(perStep.data(), combined.data(), static_cast<int>(perStep.size()), MPI_DOUBLE, op,
                  MPI_COMM_WORLD);
    return benchstats::median(combined);
}

// With FRAXO_BENCH_RANKS set in the environment, rank 0 prints one line a process: its node
// counts (own, with the far ends of its face springs, with the ghosts), its computed springs
// and of those the ones across its faces and the ones taking the general way, how far apart
// in the node array a spring's ends and two consecutive springs' first ends lie (mean index
// distance), the share of consecutive nodes whose objects lie further than 1 KiB apart, and
// its medians per step of the spring loop's and the motion's processor time and the
// exchange's wall time.  Collective.
void reportRanks(const Lattice& lattice, const didodave::MPIDomainSimple* domain, double fdCpu, double motionCpu,
                 double exchange, double barrier) {
    const voduzavavedur::NodeArray& nodes = lattice.getNodes();
    const voduzavavedur::SpringList& springs = lattice.getSprings();
    const qint64 own = domain != nullptr ? domain->getOwnNodeCount() : nodes.size();
    const qint64 local = domain != nullptr ? domain->getLocalNodeCount() : nodes.size();
    const qint64 computed = domain != nullptr ? domain->getLocalSpringCount() : springs.size();
    const voduzavavedur::IntactSpringArrays* arrays = lattice.intactSpringArrays();
    double across = 0, general = 0, span = 0, stride = 0, scattered = 0;
    for (qint64 i = 0; i < computed; ++i) {
        const voduzavavedur::SpringML* s = springs[static_cast<voduzavavedur::SpringList::Position>(i)];
        if (s->end1() >= own || s->end2() >= own) ++across;
        if (arrays != nullptr && i < arrays->size() && arrays->rowOf(i) == voduzavavedur::IntactSpringArrays::kGeneral)
            ++general;
        span += std::abs(double(s->end1()) - double(s->end2()));
        if (i > 0) stride += std::abs(double(s->end1()) - double(springs[static_cast<int>(i - 1)]->end1()));
    }
    for (qint64 i = 1; i < local; ++i) {
        const auto a = reinterpret_cast<std::intptr_t>(nodes[static_cast<int>(i - 1)]);
        const auto b = reinterpret_cast<std::intptr_t>(nodes[static_cast<int>(i)]);
        if (std::abs(b - a) > 1024) ++scattered;
    }
    const double n = std::max<double>(1.0, double(computed));
    const double mine[] = {double(own),
                           double(local),
                           double(nodes.size()),
                           double(computed),
                           across,
                           general,
                           span / n,
                           stride / n,
                           scattered / std::max<double>(1.0, double(local - 1)),
                           1e3 * fdCpu,
                           1e3 * motionCpu,
                           1e3 * exchange,
                           1e3 * barrier};
    constexpr int kFields = sizeof(mine) / sizeof(mine[0]);
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    std::vector<double> all(static_cast<std::size_t>(kFields * size));
    MPI_Gather(mine, kFields, MPI_DOUBLE, all.data(), kFields, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    if (rank != 0) return;
    std::fprintf(stderr, "rank own_nodes local_nodes nodes springs across general end_span first_end_stride "
                         "scattered_nodes fd_cpu_ms motion_cpu_ms exchange_ms barrier_ms\n");
    for (int r = 0; r < size; ++r) {
        const double* v = &all[static_cast<std::size_t>(r * kFields)];
        std::fprintf(stderr, "%d %.0f %.0f %.0f %.0f %.0f %.0f %.1f %.1f %.3f %.2f %.2f %.2f %.2f\n", r, v[0], v[1],
                     v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]);
    }
}

Lattice* buildBlock(Global& g) {
    const DVect pad(1, 1, 1);
    return benchblock::buildBrickBlock(g, DVect(-kBlockLength, -kWidth / 2, -kHeight), DVect(0, kWidth / 2, 0), pad,
                                       pad);
}

void BM_DecomposedMechanicalStep(benchmark::State& state) {
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    const bool equalBoxes = state.range(0) == 1;
    // Argument 2 writes the force slots past the cache whatever their size.
    struct StreamingScope {
        explicit StreamingScope(bool streamed) {
            if (streamed) voduzavavedur::SpringForceGather::setStreamingBytes(0);
        }
        ~StreamingScope() {
            voduzavavedur::SpringForceGather::setStreamingBytes(
                voduzavavedur::SpringForceGather::kDefaultStreamingBytes);
        }
    } streaming(state.range(0) == 2);
    {
        // The facade makes the process's pool; one thread a process.  A process may make only
        // one facade, so every case shares it; it lives until the process ends.
        static auto* shared = new voduzavavedur::LatticeInterface;
        voduzavavedur::LatticeInterface& facade = *shared;
        facade.setNoThreads(1);
        Global g(nullptr);
        // The nodes keep their positions, as in the program's steps (no run moves them), and
        // as in bench_forcedisplacement's step of one process.
        Lattice* lattice = buildBlock(g);
        const qint64 totalSprings = lattice->getSprings().size();
        didodave::MPIDomainSimple* domain = nullptr;
        didodave::DomainCommGhost* comm = nullptr;
        if (size > 1) {
            domain = new didodave::MPIDomainSimple(kBoxLength, kWidth, kHeight);
            if (equalBoxes) {
                // The counts the automatic decomposition takes once it has seen the springs.
                std::vector<didodave::SpringSpan> spans;
                const auto& nodes = lattice->getNodes();
                for (const voduzavavedur::SpringML* s : lattice->getSprings())
                    spans.push_back({nodes[s->end1()]->position(), nodes[s->end2()]->position()});
                domain->balanceFaces(spans, 0.0);
                const kavoro::IVect counts = domain->boxCounts();
                delete domain;
                domain = new didodave::MPIDomainSimple(counts.x(), counts.y(), counts.z(), kBoxLength, kWidth, kHeight);
            }
            facade.setMPIDomain(domain);
            comm = new didodave::DomainCommGhost(domain);
            facade.setMPIDomainCommunicator(comm);
            didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{});
            comm->boundary(lattice->getNodes(), lattice->getSprings());
        }
        // The springs this process computes: its own and those across its box faces.
        const long long computed = domain != nullptr ? domain->getLocalSpringCount() : totalSprings;
        // Per phase: force-displacement, exchange, motion; then the whole step.
        double seconds[4] = {0.0, 0.0, 0.0, 0.0};
        // Per step: the whole step; the time outside the collectives, in wall and in processor
        // time (a polling wait in the collective counts as processor time, so its wall time is
        // taken off both); the time in the collectives.
        std::vector<double> stepSeconds, localSeconds, localCpuSeconds, waitSeconds;
        std::vector<double> fdCpuSeconds, motionCpuSeconds, exchangeSeconds, barrierSeconds;
        // Per step, the time in the reduction of the time values.
        std::vector<double> syncSeconds;
        // With FRAXO_BENCH_RANKS=barrier the processes meet before the exchange, which then
        // times the exchange alone (and the step no longer shows the undisturbed figures).
        const char* ranksReport = std::getenv("FRAXO_BENCH_RANKS");
        const bool separateExchange = ranksReport != nullptr && std::string_view(ranksReport) == "barrier";
        stepSeconds.reserve(static_cast<std::size_t>(stepCount()));
        localSeconds.reserve(static_cast<std::size_t>(stepCount()));
        localCpuSeconds.reserve(static_cast<std::size_t>(stepCount()));
        waitSeconds.reserve(static_cast<std::size_t>(stepCount()));
        for (auto _ : state) {
            const double collective0 = kavoro::Timer::totalDuration(kBreakageCollective);
            const double c0 = threadSeconds();
            const double t0 = MPI_Wtime();
            // The nodes sum their forces in the motion's loop, as the program's step does; the
            // exchange adds the rows of the nodes it sends from the pending gather.  As the
            // program's dry step, the step is offered the motion, which one process then runs
            // in its spring loop.
            lattice->offerMotionToSpringLoop();
            lattice->forceDisplacement(g, false, false, false, true);
            const double t1 = MPI_Wtime();
            const double c1 = threadSeconds();
            // As the program's step: the time values become the whole model's.
            const double s0 = MPI_Wtime();
            lattice->synchronizeTimestep(g);
            syncSeconds.push_back(MPI_Wtime() - s0);
            if (comm && separateExchange) {
                MPI_Barrier(MPI_COMM_WORLD);
                barrierSeconds.push_back(MPI_Wtime() - t1);
            }
            const double t1x = MPI_Wtime();
            // As the program's step: the exchange's records travel while the nodes that no
            // ghost record reaches move, and the ghosts move once it is complete.
            if (comm) comm->startNodeForces(lattice->getNodes(), lattice->pendingForceGather());
            const double t2 = MPI_Wtime();
            const double c2 = threadSeconds();
            double finishSeconds = 0.0, finishCpuSeconds = 0.0;
            if (comm) {
                lattice->motion(g, comm->firstReceivedNode(), [&] {
                    const double w0 = MPI_Wtime(), f0 = threadSeconds();
                    comm->finishNodeForces(lattice->getNodes(), lattice->getClusters());
                    finishSeconds = MPI_Wtime() - w0;
                    finishCpuSeconds = threadSeconds() - f0;
                });
            } else {
                lattice->motion(g);
            }
            const double t3 = MPI_Wtime();
            const double c3 = threadSeconds();
            const double collective = kavoro::Timer::totalDuration(kBreakageCollective) - collective0;
            // The wait for the exchange's completion in the motion counts as the exchange's.
            seconds[0] += t1 - t0;
            seconds[1] += t2 - t1 + finishSeconds;
            seconds[2] += t3 - t2 - finishSeconds;
            seconds[3] += t3 - t0;
            stepSeconds.push_back(t3 - t0);
            localSeconds.push_back(t1 - t0 - collective + (t3 - t2 - finishSeconds));
            localCpuSeconds.push_back(std::max(0.0, c1 - c0 - collective) + (c3 - c2 - finishCpuSeconds));
            waitSeconds.push_back(collective + (t2 - t1) + finishSeconds);
            fdCpuSeconds.push_back(std::max(0.0, c1 - c0 - collective));
            motionCpuSeconds.push_back(c3 - c2 - finishCpuSeconds);
            exchangeSeconds.push_back(t2 - t1x + finishSeconds);
        }
        if (ranksReport != nullptr)
            reportRanks(*lattice, domain, benchstats::median(fdCpuSeconds), benchstats::median(motionCpuSeconds),
                        benchstats::median(exchangeSeconds), benchstats::median(barrierSeconds));
        // Each step's slowest process, then the median step.
        const double medianStep = medianOverSteps(stepSeconds, MPI_MAX);
        const double medianLocal = medianOverSteps(localSeconds, MPI_MAX);
        const double medianLocalCpu = medianOverSteps(localCpuSeconds, MPI_MAX);
        const double medianWait = medianOverSteps(waitSeconds, MPI_SUM) / size;
        // The process that reaches the reduction last waits for none: its time is the
        // reduction's own.
        const double medianSync = medianOverSteps(syncSeconds, MPI_MIN);
        // Each process's own median local time, the fastest and the slowest of those: apart
        // when one process has more work every step rather than another each step.
        std::vector<double> ownLocal = localCpuSeconds;
        const double myLocal = benchstats::median(ownLocal);
        double fastestLocal = 0.0, slowestLocal = 0.0;
        MPI_Allreduce(&myLocal, &fastestLocal, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
        MPI_Allreduce(&myLocal, &slowestLocal, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        double slowestPhases[4] = {0.0, 0.0, 0.0, 0.0};
        MPI_Allreduce(seconds, slowestPhases, 4, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        const double slowest = slowestPhases[3];
        long long fewest = 0, most = 0;
        MPI_Allreduce(&computed, &fewest, 1, MPI_LONG_LONG, MPI_MIN, MPI_COMM_WORLD);
        MPI_Allreduce(&computed, &most, 1, MPI_LONG_LONG, MPI_MAX, MPI_COMM_WORLD);
        const double steps = static_cast<double>(state.iterations());
        state.counters["processes"] = size;
        state.counters["springs"] = static_cast<double>(totalSprings);
        state.counters["fewest_springs"] = static_cast<double>(fewest);
        state.counters["most_springs"] = static_cast<double>(most);
        state.counters["step_ms"] = 1e3 * slowest / steps;
        state.counters["median_step_ms"] = 1e3 * medianStep;
        state.counters["local_ms"] = 1e3 * medianLocal;
        state.counters["local_cpu_ms"] = 1e3 * medianLocalCpu;
        state.counters["wait_ms"] = 1e3 * medianWait;
        state.counters["sync_ms"] = 1e3 * medianSync;
        state.counters["fastest_cpu_ms"] = 1e3 * fastestLocal;
        state.counters["slowest_cpu_ms"] = 1e3 * slowestLocal;
        state.counters["fd_ms"] = 1e3 * slowestPhases[0] / steps;
        state.counters["exchange_ms"] = 1e3 * slowestPhases[1] / steps;
        state.counters["motion_ms"] = 1e3 * slowestPhases[2] / steps;
        state.counters["springs*steps/s"] = slowest > 0.0 ? static_cast<double>(totalSprings) * steps / slowest : 0.0;
        facade.deleteMpi();
    }
}

// A fixed step count: every process must run the same collectives.
BENCHMARK(BM_DecomposedMechanicalStep)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(stepCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (const char* inLoop = std::getenv("FRAXO_BENCH_LOOP_MOTION"))
        voduzavavedur::setMotionInSpringLoop(std::strtol(inLoop, nullptr, 10) != 0);
    return benchmpi::runOnEveryProcess(argc, argv);
}
