// A whole run of the radial example (examples/radial-point-injection): a 3 m block pumped
// through one cluster until its fracture grows, with mechanics and fluid flow on.  Reports
// mechanical steps per second and springs x steps per second with one worker thread and with
// every core.  The model is built and its first step taken outside the timing; the timed part
// is the rest of the 0.01 s injection (about 2,100 steps).  Run by hand:
// build/bin/bench_wholerun.
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QCoreApplication>
#include <QThread>

#include <mpi.h>

#include <benchmark/benchmark.h>

using voduzavavedur::BatchSimulation;
using voduzavavedur::Kernel;
using voduzavavedur::ModelData;

namespace {

constexpr double kInjectionSeconds = 0.01;
constexpr double kFirstStepSeconds = 1e-6;

// One kernel per process, as in the programs: each run starts from a reset model.
Kernel* kernelOfTheRun = nullptr;

void BM_RadialExample(benchmark::State& state) {
    const int threads = state.range(0) > 0 ? int(state.range(0)) : std::max(1, QThread::idealThreadCount());
    double steps = 0.0;
    double springs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Kernel& kernel = *kernelOfTheRun;
        kernel.resetModel();
        kernel.logActive(false);
        kernel.setNoThreads(threads);
        ModelData model;
        BatchSimulation batch;
        const auto report = kernel.loadXmlFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"),
                                               &model, batch, nullptr, false);
        if (report.failed()) {
            state.SkipWithError("the example dataset does not load");
            return;
        }
        const auto cycle = [&](double span) {
            return kernel.run(&model, model.calibrationMode, span, true, false, model.fluidFlowOption, false, false,
                              false, model.resolutionSpecifications);
        };
        if (!cycle(kFirstStepSeconds).isEmpty()) {
            state.SkipWithError("the model does not build");
            return;
        }
        const double before = double(kernel.stepCount());
        state.ResumeTiming();
        const QString failure = cycle(kInjectionSeconds - kernel.simulationTime());
        state.PauseTiming();
        if (!failure.isEmpty()) {
            state.SkipWithError("the run failed");
            return;
        }
        steps = double(kernel.stepCount()) - before;
        springs = double(kernel.getSpringCount());
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
    state.counters["springs"] = springs;
    state.counters["steps"] = steps;
    state.counters["steps/s"] = benchmark::Counter(steps * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["springs*steps/s"] =
        benchmark::Counter(springs * steps * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// 0: every core.
BENCHMARK(BM_RadialExample)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The kernel's run ends with collective checks and its timers need an application object, as in
// the console program.
int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        Kernel kernel;
        kernelOfTheRun = &kernel;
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
