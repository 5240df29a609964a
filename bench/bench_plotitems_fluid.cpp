// Regeneration of the fracture fluid pressure and pipes plot items on a large running model,
// against the time the solver takes for one hundred steps of the same model.  The model is the
// radial example (examples/radial-point-injection) at a finer resolution, with its starter flaw
// widened across the block so the fluid network spans the fracture plane; it is built and
// stepped once outside the timing.  Plot items regenerate between solver steps, so a
// regeneration must take well under the time of a hundred steps.  Run by hand:
//   build/bin/bench_plotitems_fluid
// The resolution (cm) and the flaw radius (m) may be set through FRAXO_BENCH_RESOLUTION_CM and
// FRAXO_BENCH_FLAW_RADIUS, the solver's threads (3 by default) through FRAXO_BENCH_THREADS.
#include "fluid/plotitemsfluidpressure.h"
#include "fluid/plotitemspipes.h"

#include "driver/iglobal.h"
#include "export/runningmodelview.h"
#include "facade/latticeinterface.h"
#include "fluid/ifjointcontainer.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include "plendor005_64/colorramp.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

#include <mpi.h>

#include <benchmark/benchmark.h>

using voduzavavedur::BatchSimulation;
using voduzavavedur::Kernel;
using voduzavavedur::ModelData;
using voduzavavedur::ParametricStudyData;

namespace {

Kernel* kernelOfTheRun = nullptr;
std::unique_ptr<ModelData> model;
std::unique_ptr<BatchSimulation> batch;
std::unique_ptr<ParametricStudyData> study;
bool modelBuilt = false;
QString buildFailure;

double setting(const char* name, double fallback) {
    bool ok = false;
    const double v = qEnvironmentVariable(name).toDouble(&ok);
    return ok && v > 0.0 ? v : fallback;
}

QString cycle(double span) {
    return kernelOfTheRun->run(model.get(), model->calibrationMode, span, true, false, model->fluidFlowOption, false,
                               false, false, model->resolutionSpecifications);
}

// Loads the example with the finer resolution and the wide flaw, builds it and takes its first
// steps; once per program.
bool buildModel() {
    if (modelBuilt || !buildFailure.isEmpty()) return modelBuilt;
    QFile file(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        buildFailure = QStringLiteral("the example dataset is missing");
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    const double resolution = setting("FRAXO_BENCH_RESOLUTION_CM", 6.0);
    const double flaw = setting("FRAXO_BENCH_FLAW_RADIUS", 1.4);
    text.replace(QRegularExpression(QStringLiteral("<item name=\"model resolution \\(cm\\)\">[^<]*</item>")),
                 QStringLiteral("<item name=\"model resolution (cm)\">%1</item>").arg(resolution));
    // The flaw is the only group with a radius of 0.3 m.
    text.replace(QStringLiteral("<item name=\"radius\">0.3</item>"),
                 QStringLiteral("<item name=\"radius\">%1</item>").arg(flaw));
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Kernel& kernel = *kernelOfTheRun;
    kernel.logActive(false);
    kernel.setNoThreads(int(setting("FRAXO_BENCH_THREADS", 3)));
    model = std::make_unique<ModelData>();
    batch = std::make_unique<BatchSimulation>();
    study = std::make_unique<ParametricStudyData>(batch.get());
    if (kernel.loadXmlFile(buffer, QStringLiteral("radial.xml"), model.get(), *batch, study.get(), false).failed()) {
        buildFailure = QStringLiteral("the example dataset does not load");
        return false;
    }
    const QString failure = cycle(1e-6);
    if (!failure.isEmpty()) {
        buildFailure = QStringLiteral("the model does not build: ") + failure;
        return false;
    }
    modelBuilt = true;
    return true;
}

// What the model holds: springs, fluid joints and pipes.
void countModel(benchmark::State& state) {
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernelOfTheRun->facade());
    state.counters["springs"] = double(kernelOfTheRun->getSpringCount());
    state.counters["fluid joints"] = view.fluid != nullptr ? double(view.fluid->getFJointCount()) : 0.0;
    state.counters["pipes"] = view.fluid != nullptr ? double(view.fluid->getPipeCount()) : 0.0;
}

void BM_HundredSolverSteps(benchmark::State& state) {
    if (!buildModel()) {
        state.SkipWithError(buildFailure.toStdString().c_str());
        return;
    }
    Kernel& kernel = *kernelOfTheRun;
    double steps = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // One step's span from the steps taken so far.
        const double dt = kernel.simulationTime() / std::max(1.0, double(kernel.stepCount()));
        const double before = double(kernel.stepCount());
        state.ResumeTiming();
        const QString failure = cycle(100.0 * dt);
        state.PauseTiming();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        steps = double(kernel.stepCount()) - before;
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    countModel(state);
}

template <class Item>
void regenerate(benchmark::State& state) {
    if (!buildModel()) {
        state.SkipWithError(buildFailure.toStdString().c_str());
        return;
    }
    Item item;
    for (auto _ : state) item.regenerate();
    state.counters["objects"] = double(item.displayItem().pickPoints().size());
    state.counters["primitives"] = double(item.displayItem().primitiveCount());
    countModel(state);
}

void BM_RegenerateFluidPressure(benchmark::State& state) { regenerate<plotitems::PlotItemsFluidPressure>(state); }
void BM_RegeneratePipes(benchmark::State& state) { regenerate<plotitems::PlotItemsPipes>(state); }

} // namespace

BENCHMARK(BM_HundredSolverSteps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RegenerateFluidPressure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegeneratePipes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel's run ends with collective checks and its timers need an application object, as in
// the console program; the plot items' colours need the GUI's.
int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int status = 0;
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        didodave::ColorRampRegistry ramps;
        ramps.add(new didodave::ColorRampRainbow);
        Kernel kernel;
        kernelOfTheRun = &kernel;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        kernel.resetModel();
        study.reset();
        batch.reset();
        model.reset();
    }
    MPI_Finalize();
    return status;
}
