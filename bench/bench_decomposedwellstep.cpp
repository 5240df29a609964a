// The steps of a decomposed model with a well and perforation clusters: the one-stage example
// of a horizontal well (examples/horizontal-well-stage) with Carter leak-off on, at a finer
// resolution than the example's 15 cm (10 cm, about 4.5 10^5 springs; FRAXO_BENCH_RESOLUTION
// in cm, 5 to 30, for another), built as the console program builds it: under mpirun every
// process builds its own box of the model (divided automatically), alone the one process
// builds it whole.  The model is pumped for a warm-up span outside the timing (3 ms, up to the
// plateau of the injection, while the three fractures start to grow; FRAXO_BENCH_WARMUP_MS),
// then a span of 1 ms (FRAXO_BENCH_SPAN_MS, some 400 steps) of full steps is timed, in one cycle
// call, whose set-up (the ghost maps and the fluid's start) it holds as well: the wellbore flow and
// the fluid sub-steps with their exchanges and the clusters' pressure sums, the
// force-displacement step with the cluster links carried across the box faces (the link
// replay's trial passes and exchanges) and the breakage agreement, the node exchange and the
// motion, and the fluid-joint pressure exchange.  The step count of a span is the same on any
// process count (the run is the one-process run), so the figures compare directly.
//
// Run it under mpirun with one thread a process, each process on a core of its own, and the
// one-process reference (one thread: argument 1) on one of those cores, e.g.
//   mpirun --cpu-list 2 --bind-to cpu-list:ordered -np 1 build/bin/bench_decomposedwellstep
//       --benchmark_filter=/1/
//   mpirun --cpu-list 2,3,4,5 --bind-to cpu-list:ordered -np 4 build/bin/bench_decomposedwellstep
//       --benchmark_filter=/1/
// (each command on one line).  The arguments are the threads of each process: on one process,
// /2/, /4/ and /8/ run the same steps on that many threads, for comparison (bind the process
// to as many cores, or not at all).  On a shared machine run the commands in turn, several
// rounds, and compare the medians of ms_per_step; every process waits for the slowest at each
// of the step's collectives, so another program on one core slows the whole step.
//
// Counters: processes, threads, held_springs (the springs the processes hold, those across the
// box faces counted on both sides), steps (timed), ms_per_step (the timed span's wall time over
// its steps, the slowest process's), and steps/s.
#include "facade/latticeinterface.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kernelrun.h"
#include "mpibenchmain.h"

#include <benchmark/benchmark.h>
#include <mpi.h>

using voduzavavedur::Kernel;
using voduzavavedur::ModelData;

namespace {

// One kernel per process, as in the programs, made by the first case: each run starts from a
// reset model.
Kernel* kernelOfTheRun = nullptr;
int processCount = 1;

Kernel& kernelOfThisProcess() {
    if (kernelOfTheRun == nullptr) {
        MPI_Comm_size(MPI_COMM_WORLD, &processCount);
        kernelOfTheRun = new Kernel;
        if (processCount > 1) kernelOfTheRun->setDomainSimple({0, 0, 0});  // divided automatically
    }
    return *kernelOfTheRun;
}

// An environment setting in [low, high], else fallback.
double setting(const char* name, double fallback, double low, double high) {
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

// The stage example at the benchmark's resolution with Carter leak-off on, written to path;
// false when the example is not as this benchmark expects it.
bool writeDataset(const QString& path) {
    QFile example(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"));
    if (!example.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = example.readAll();
    const QByteArray resolution = QByteArray::number(setting("FRAXO_BENCH_RESOLUTION", 10.0, 5.0, 30.0));
    const struct {
        QByteArray from;
        QByteArray to;
    } edits[] = {
        {"<item name=\"model resolution (cm)\">15</item>",
         "<item name=\"model resolution (cm)\">" + resolution + "</item>"},
        {"<item name=\"bulk modulus\">2.2E+9</item>",
         "<item name=\"bulk modulus\">2.2E+9</item><item name=\"carter leak-off coefficient\">1e-4</item>"},
        {"<page name=\"Solution\">\n      <properties>",
         "<page name=\"Solution\">\n      <properties><item name=\"carter leak-off option\" type=\"bool\">yes</item>"},
    };
    for (const auto& [from, to] : edits) {
        if (!bytes.contains(from)) return false;
        bytes.replace(from, to);
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

void BM_DecomposedWellStep(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const double warmup = 1e-3 * setting("FRAXO_BENCH_WARMUP_MS", 3.0, 0.0, 14.0);
    const double span = 1e-3 * setting("FRAXO_BENCH_SPAN_MS", 1.0, 0.01, 15.0);
    double steps = 0.0, springs = 0.0, slowest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each process its own copy of the dataset, so that none reads a file another writes.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("wellstep.xml"));
        if (!benchmpi::everyProcess(folder.isValid() && writeDataset(path))) {
            state.SkipWithError("the stage example could not be prepared");
            return;
        }
        Kernel& kernel = kernelOfThisProcess();
        benchrun::LoadedDataset run;
        if (!benchmpi::everyProcess(run.load(kernel, path, threads))) {
            state.SkipWithError("the dataset does not load");
            return;
        }
        ModelData& model = run.model;
        const auto cycle = [&](double time) { return run.cycle(kernel, time); };
        // As the console program: over several processes each builds its own box.
        if (processCount > 1) kernel.createMPIDomainAndCommunicator(&model);
        if (!benchmpi::everyProcess(cycle(0.0).isEmpty())) {
            state.SkipWithError("the model does not build");
            return;
        }
        // The springs the processes hold, those across the box faces on both sides.
        double heldSprings = double(kernel.getSpringCount());
        MPI_Allreduce(MPI_IN_PLACE, &heldSprings, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
        if (warmup > 0.0 && !benchmpi::everyProcess(cycle(warmup).isEmpty())) {
            state.SkipWithError("the warm-up does not run");
            return;
        }
        MPI_Barrier(MPI_COMM_WORLD);
        state.ResumeTiming();
        const double t0 = MPI_Wtime();
        const QString failure = cycle(span);
        double seconds = MPI_Wtime() - t0;
        state.PauseTiming();
        MPI_Allreduce(MPI_IN_PLACE, &seconds, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        if (!benchmpi::everyProcess(failure.isEmpty())) {
            state.SkipWithError("the timed span failed");
            return;
        }
        // A cycle call counts its steps from 0.
        steps = double(kernel.stepCount());
        springs = heldSprings;
        slowest = seconds;
        kernel.facade().deleteMpi();
        kernel.resetModel();
        state.ResumeTiming();
    }
    state.counters["processes"] = processCount;
    state.counters["threads"] = threads;
    state.counters["held_springs"] = springs;
    state.counters["steps"] = steps;
    state.counters["ms_per_step"] = steps > 0.0 ? 1e3 * slowest / steps : 0.0;
    state.counters["steps/s"] = slowest > 0.0 ? steps / slowest : 0.0;
}

} // namespace

// The threads of each process; one iteration, since every process must run the same
// collectives.
BENCHMARK(BM_DecomposedWellStep)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The kernel's run ends with collective checks and its timers need an application object, as in
// the console program; the kernel goes before MPI and the application object do.
int main(int argc, char** argv) {
    return benchmpi::runOnEveryProcess(argc, argv, [] {
        delete kernelOfTheRun;
        kernelOfTheRun = nullptr;
    });
}
