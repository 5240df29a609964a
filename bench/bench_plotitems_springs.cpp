// Regeneration of the spring-forces and spring-state plot items on a running model of about a
// million springs (the small cube dataset at a finer resolution), against the time of one
// hundred mechanical steps of the same model.  The model is built once outside the timing.
// Run by hand: build/bin/bench_plotitems_springs.  Counters: springs, and for the step
// benchmark the time of one hundred steps ("s/100 steps").
#include "lattice/plotitemspringforce.h"
#include "lattice/plotitemspringstate.h"

#include "facade/latticeinterface.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include "plendor005_64/attlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <mpi.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using voduzavavedur::Kernel;
using voduzavavedur::ModelData;

namespace {

// A resolution of 9.5 cm gives the 5 m cube about a million springs.
constexpr double kResolutionCm = 9.5;

Kernel* kernel = nullptr;
ModelData* model = nullptr;
bool built = false;

bool buildModel() {
    if (built) return true;
    voduzavavedur::BatchSimulation batch;
    const auto report =
        kernel->loadXmlFile(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/smallcube.xml"), model, batch, nullptr, false);
    if (report.failed()) return false;
    model->modelResolution = kResolutionCm;
    built = kernel->run(model, false, 1e-7, true, false, false, false, false, false, {}).isEmpty() &&
            kernel->getGlobal() != nullptr;
    return built;
}

template <class Item>
void regenerate(benchmark::State& state, Item& item) {
    if (!buildModel()) {
        state.SkipWithError("the model does not build");
        return;
    }
    for (auto _ : state) {
        item.regenerate();
        benchmark::DoNotOptimize(item.displayItem().primitiveCount());
    }
    state.counters["springs"] = double(kernel->getSpringCount());
    state.counters["drawn"] = double(item.displayItem().lines().vertexCount() / 2);
    state.counters["springs/s"] = benchmark::Counter(double(kernel->getSpringCount()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_SpringForcesRegeneration(benchmark::State& state) {
    plotitems::PlotItemSpringForce item;
    // Every spring drawn: normal force over the whole range.
    item.attribute(QStringLiteral("Force"))->setValue(int(plotitems::PlotItemSpringForce::Normal));
    regenerate(state, item);
}

void BM_SpringStateRegeneration(benchmark::State& state) {
    plotitems::PlotItemSpringState item;
    // Every spring drawn: the entry of springs without flags switched on.
    item.labels().setBool(item.labels().find(QString()), true);
    regenerate(state, item);
}

// One hundred mechanical steps of the same model (the run's step count tells how many
// simulated seconds that is).
void BM_HundredSolverSteps(benchmark::State& state) {
    if (!buildModel()) {
        state.SkipWithError("the model does not build");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = double(kernel->stepCount());
        const double t0 = kernel->simulationTime();
        // The time step is the same from step to step: one step's simulated time, measured.
        kernel->run(model, false, 1e-12, true, false, false, false, false, false, {});
        const double dt = (kernel->simulationTime() - t0) / std::max(1.0, double(kernel->stepCount()) - before);
        const double start = double(kernel->stepCount());
        QElapsedTimer timer;
        state.ResumeTiming();
        timer.start();
        kernel->run(model, false, dt * 100.0, true, false, false, false, false, false, {});
        const double elapsed = double(timer.nsecsElapsed()) * 1e-9;
        state.PauseTiming();
        const double steps = double(kernel->stepCount()) - start;
        seconds = steps > 0 ? elapsed * 100.0 / steps : 0.0;
        state.counters["steps"] = steps;
        state.ResumeTiming();
    }
    state.counters["springs"] = double(kernel->getSpringCount());
    state.counters["s/100 steps"] = seconds;
}

} // namespace

BENCHMARK(BM_SpringForcesRegeneration)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SpringStateRegeneration)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HundredSolverSteps)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        Kernel k;
        k.logActive(false);
        // Three solver threads: the machine the benchmark was written on is shared.
        k.setNoThreads(std::min(3, std::max(1, QThread::idealThreadCount())));
        ModelData data;
        kernel = &k;
        model = &data;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        k.resetModel();
    }
    MPI_Finalize();
    return status;
}
