// A whole run of the radial example (examples/radial-point-injection): a 3 m block pumped
// through one cluster until its fracture grows, with mechanics and fluid flow on.  Reports
// mechanical steps per second and springs x steps per second with one worker thread and with
// every core.  The model is built and its first step taken outside the timing; the timed part
// is the rest of the 0.01 s injection (about 2,100 steps).  BM_StageModel does the same for the
// first steps of the stage benchmark dataset (bench/data/stage-bench.xml, about 2.15 10^6
// springs).  Run by hand: build/bin/bench_wholerun.
//
// FRAXO_WHOLERUN_SECONDS, when set to a positive number of seconds below 0.01, ends the
// injection there instead, so that a profiler (callgrind, say) covers a few hundred steps:
//   FRAXO_WHOLERUN_SECONDS=0.002 valgrind --tool=callgrind build/bin/bench_wholerun
//   --benchmark_filter='BM_RadialExample/1'
//
// FRAXO_BENCH_STREAMING_BYTES, when set, replaces the slot bytes from which the spring loop
// writes the force gather's slots past the cache (0: always; a huge value: never), as in
// bench_forcedisplacement, so that both ways can be timed on one build.
//
// FRAXO_WHOLERUN_STATE, when set to a directory, has each run save its final model state
// there (radial-<threads>.sav beside a copy of the dataset), so that the states of two builds,
// or of two thread counts, can be compared byte for byte.
//
// Under mpirun the same run is distributed over the processes, as the console program runs
// it: process 0 builds the model and takes the first step alone, every process takes its box
// (divided automatically), and the timed part runs on all of them; process 0 alone reports,
// and "springs" counts the springs of the whole model.  For example, one thread a process:
//   mpirun -np 2 build/bin/bench_wholerun --benchmark_filter='BM_RadialExample/1'
#include "facade/latticeinterface.h"
#include "lattice/springforcegather.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include "kernelrun.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#include <mpi.h>

#include <benchmark/benchmark.h>

using voduzavavedur::Kernel;
using voduzavavedur::ModelData;

namespace {

constexpr double kInjectionSeconds = 0.01;
constexpr double kFirstStepSeconds = 1e-6;

// The simulated time the timed part runs to: the whole injection, or the shorter span that
// FRAXO_WHOLERUN_SECONDS asks for (ignored unless it lies after the first step and before the
// end of the injection).
double injectionEnd() {
    const QByteArray text = qgetenv("FRAXO_WHOLERUN_SECONDS");
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    return ok && seconds > kFirstStepSeconds && seconds < kInjectionSeconds ? seconds : kInjectionSeconds;
}

// One kernel per process, as in the programs: each run starts from a reset model.
Kernel* kernelOfTheRun = nullptr;
int processRank = 0;
int processCount = 1;

// Every process of the job agrees: true when ok holds on all of them.
bool everyProcess(bool ok) {
    int mine = ok ? 1 : 0, all = mine;
    MPI_Allreduce(&mine, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return all == 1;
}

// Saves the model state of the finished run into the directory FRAXO_WHOLERUN_STATE names, if
// any (one process alone); true when nothing was asked or the state was saved.
bool saveFinalState(Kernel& kernel, ModelData& model, int threads) {
    const QString directory = QString::fromLocal8Bit(qgetenv("FRAXO_WHOLERUN_STATE"));
    if (directory.isEmpty() || processCount > 1) return true;
    const QString dataset = QDir(directory).filePath(QStringLiteral("radial-%1.xml").arg(threads));
    QFile::remove(dataset);
    if (!QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), dataset)) return false;
    return kernel.saveModel(dataset, &model, false);
}

// Runs the dataset at path for each iteration of state: the model is built and its first step
// taken outside the timing, and the timed part runs to simulated time end.  saveState: the run's
// final model state is saved as saveFinalState says (the radial example's alone).
void runDataset(benchmark::State& state, const QString& path, double end, bool saveState) {
    const int threads = state.range(0) > 0 ? int(state.range(0)) : std::max(1, QThread::idealThreadCount());
    double steps = 0.0;
    double springs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Kernel& kernel = *kernelOfTheRun;
        benchrun::LoadedDataset run;
        if (!everyProcess(run.load(kernel, path, threads))) {
            state.SkipWithError("the dataset does not load");
            return;
        }
        ModelData& model = run.model;
        const auto cycle = [&](double span) { return run.cycle(kernel, span); };
        // A cycle ends with collectives over every process: process 0 builds alone without
        // stepping, and the processes take the first step together.
        const bool built = processCount > 1 ? processRank != 0 || cycle(0.0).isEmpty()
                                            : cycle(kFirstStepSeconds).isEmpty();
        if (!everyProcess(built)) {
            state.SkipWithError("the model does not build");
            return;
        }
        double wholeSprings = double(kernel.getSpringCount());
        if (processCount > 1) {
            MPI_Bcast(&wholeSprings, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
            if (!kernel.distributeModel(&model, QDir::tempPath(), run.batch, run.study)) {
                state.SkipWithError("the model could not be handed out to the processes");
                return;
            }
            if (!everyProcess(cycle(kFirstStepSeconds).isEmpty())) {
                state.SkipWithError("the distributed model does not step");
                return;
            }
        }
        const double before = double(kernel.stepCount());
        MPI_Barrier(MPI_COMM_WORLD);
        state.ResumeTiming();
        const QString failure = cycle(end - kernel.simulationTime());
        MPI_Barrier(MPI_COMM_WORLD);
        state.PauseTiming();
        if (!everyProcess(failure.isEmpty())) {
            state.SkipWithError("the run failed");
            return;
        }
        if (saveState && !saveFinalState(kernel, model, threads)) {
            state.SkipWithError("the final model state could not be saved");
            return;
        }
        steps = double(kernel.stepCount()) - before;
        springs = wholeSprings;
        state.ResumeTiming();
    }
    state.counters["processes"] = processCount;
    state.counters["threads"] = threads;
    state.counters["springs"] = springs;
    state.counters["steps"] = steps;
    state.counters["steps/s"] = benchmark::Counter(steps * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["springs*steps/s"] =
        benchmark::Counter(springs * steps * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RadialExample(benchmark::State& state) {
    runDataset(state, QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), injectionEnd(), true);
}

// The stage benchmark dataset (bench/data/stage-bench.xml): the one-stage example of a
// horizontal well at 6 cm instead of 15 cm, about 2.15 10^6 springs, so that the whole run's
// scaling is measured on a model as large as the field's.  Its first kStageSeconds of pumping
// are timed (about a hundred steps); FRAXO_WHOLERUN_SECONDS does not apply to it.
constexpr double kStageSeconds = 6e-5;

void BM_StageModel(benchmark::State& state) {
    runDataset(state, QStringLiteral(FRAXO_BENCH_DATA_DIR "/stage-bench.xml"), kStageSeconds, false);
}

} // namespace

// 0: every core.
BENCHMARK(BM_RadialExample)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_StageModel)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The kernel's run ends with collective checks and its timers need an application object, as in
// the console program.
int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    if (const char* bytes = std::getenv("FRAXO_BENCH_STREAMING_BYTES"))
        voduzavavedur::SpringForceGather::setStreamingBytes(std::strtoull(bytes, nullptr, 10));
    MPI_Comm_rank(MPI_COMM_WORLD, &processRank);
    MPI_Comm_size(MPI_COMM_WORLD, &processCount);
    // Process 0 alone reports.
    if (processRank != 0 && std::freopen("/dev/null", "w", stdout) == nullptr) MPI_Abort(MPI_COMM_WORLD, 1);
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        Kernel kernel;
        kernelOfTheRun = &kernel;
        if (processCount > 1) kernel.setDomainSimple({0, 0, 0});  // divided automatically
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }
    MPI_Finalize();
    return status;
}
