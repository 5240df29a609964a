// The main cycle loop: Global::cycle advances the running model by a span of simulated time,
// step by step, each step running its parts in one fixed order.

#include "driver/global.h"

#include "driver/driverhistories.h"
#include "driver/progressreporter.h"
#include "driver/timingreport.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/timer.h"

#include <QDebug>
#include <QElapsedTimer>

#include <mpi.h>

namespace voduzavavedur {

namespace {

// Steps between two equalisations of the time values over the MPI processes when no fluid
// step sets a common step.
constexpr unsigned int kTimeSyncInterval = 50;
// Mechanical iterations between two cancellation polls.
constexpr int kCancelPollInterval = 10;

bool checkGuiEvents() {
    LatticeInterface* facade = LatticeInterface::me_;
    return !facade || facade->checkGuiEvents();
}

// True on the process that writes the debug lines: rank 0, or the only process.
bool writesDebugLines() {
    const LatticeInterface* facade = LatticeInterface::me_;
    const IMPIDomain* domain = facade ? facade->MPIDomain() : nullptr;
    return !domain || domain->rank() == 0;
}

// Runs body between Timer::start and Timer::stop of the named phase timer; the timer is
// stopped also when body throws, so that the next report finds it stopped.
template <class Body>
void timed(const QString& name, Body body) {
    kavoro::Timer::start(name);
    struct Stop {
        const QString& name;
        ~Stop() { kavoro::Timer::stop(name); }
    } stop{name};
    body();
}

} // namespace

void Global::printTimingReport(const IMPIDomain* domain) const {
    const int candidates = lattice_ ? lattice_->maxSpringCandidates() : 0;
    const int latency = lattice_ ? lattice_->maxLatencyListSize() : 0;
    voduzavavedur::printTimingReport(domain, candidates, latency);
}

void Global::cycle(const double& span, const double& convergenceFactor, bool matrixFlow, bool mechanical, bool elastic,
                   bool fluid, bool simplified, bool pressureGradient, bool thermal) {
    (void)convergenceFactor;  // used by the fluid initialisation, which needs a fluid network
    (void)pressureGradient;   // an option of the simplified cluster logic
    (void)matrixFlow;         // the matrix-flow sub-steps run inside the full-flow fluid step
    if (values_.resultsFile) {
        if (output_) output_->warning(QStringLiteral("Cannot cycle a results file"), 0, 0, QString());
        return;
    }
    if (!lattice_) refuseWithoutLattice("Global::cycle");
    if (buildState_ == BuildState::Building || buildState_ == BuildState::Cancelled ||
        buildState_ == BuildState::Failed)
        throw kavoro::Exception("The model was not built completely and cannot be cycled");
    // Parts a run option asks for that this version cannot run: refused before anything moves.
    if (thermal) throw kavoro::Exception("Thermal steps are not available in this version");
    if (fluid && fluidNetwork_)
        throw kavoro::Exception("The fluid flow steps of the cycle are not available in this version");
    if (simplified && fluid)
        throw kavoro::Exception("The simplified cluster-level injection logic is not available in this version");
    if (mechanical && values_.calibrationMode)
        throw kavoro::Exception("The platen velocities of a calibration run are not available in this version");

    values_.simplifiedActive = simplified ? 1 : 0;
    values_.elasticOnly = elastic && mechanical && !fluid && !thermal;
    values_.guiAccess = true;
    if (span == 0.0) return;
    // Without a fluid network every step lasts one mechanical time step; none would never end.
    if (!(values_.mechanicalTimeStep > 0.0))
        throw kavoro::Exception("The model has no mechanical time step: cycling would not advance the time");

    LatticeInterface* facade = LatticeInterface::me_;
    const double startTime = values_.simulationTime;
    const double endTime = startTime + span;
    values_.hasCycled = true;
    if (facade) facade->emitCycleStarted(span);
    if (!mechanical) lattice_->resetFreeVelocities();

    values_.stepCount = 0;
    synchroniseTimeSteps();
    {
        ProgressReporter reporter(QStringLiteral("Cycling..."), span, output_);
        const QString progressText = QStringLiteral(" ");
        while (endTime > values_.simulationTime && checkGuiEvents()) {
            ++values_.stepCount;
            reporter.update(values_.simulationTime - startTime, progressText);
            if (facade) facade->emitStepCountChanged(static_cast<int>(values_.stepCount));
            notify(CyclePhase::StepBegin);

            // Without a fluid network the step is the mechanical one.
            if (values_.stepCount > 1 && values_.stepCount % kTimeSyncInterval == 0) synchroniseTimeSteps();
            values_.timeStep = values_.mechanicalTimeStep;
            lattice_->setTimestep(values_.timeStep);
            values_.timeStepRatioSquared = 1.0;

            // A cancel inside the mechanical part still lets the step advance the time.
            if (mechanical) runMechanicalPart(false, false);
            values_.simulationTime += values_.timeStep;
            notify(CyclePhase::TimeAdvance);
            // Prescribed platen velocities of a calibration run are not available in this
            // version: the platens keep the velocity the calibration set-up gave them.
            histories_->sample(values_.stepCount);
            notify(CyclePhase::HistorySample);
            notify(CyclePhase::StepEnd);
            if (!checkGuiEvents()) break;
        }
        histories_->sample(values_.stepCount);
        printTimingReport(facade ? facade->MPIDomain() : nullptr);
    }
    if (values_.microseismicityActive) {
        if (output_) output_->progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Combining joint slips"));
        lattice_->combineMicroseismicEvents();
    }
    if (writesDebugLines())
        qDebug().noquote() << QStringLiteral("DONE. Cycling time = %1  Step Count = %2\n")
                                  .arg(values_.simulationTime, 0, 'g', 6)
                                  .arg(values_.stepCount);
    if (facade) facade->emitCycleCompleted();
}

bool Global::runMechanicalPart(bool fluid, bool simplified) {
    static const QString fdTimer = QStringLiteral("FD time");
    static const QString exchangeTimer = QStringLiteral("Node forces comm time");
    static const QString motionTimer = QStringLiteral("MOT time");
    LatticeInterface* facade = LatticeInterface::me_;
    QElapsedTimer clock;
    clock.start();
    // One iteration per step; the simplified cluster logic, when present, asks for more.
    const int iterations = 1;
    for (int i = 0;; ++i) {
        timed(fdTimer, [&] { lattice_->forceDisplacement(*this, fluid, simplified, values_.thermalActive); });
        notify(CyclePhase::ForceDisplacement);
        timed(exchangeTimer, [&] {
            if (facade) facade->mpiCommunicateNodeForces(2000);
        });
        notify(CyclePhase::NodeForceExchange);
        timed(motionTimer, [&] { lattice_->motion(*this); });
        notify(CyclePhase::Motion);
        values_.mechanicalStepMilliseconds = static_cast<double>(clock.elapsed());
        if (values_.microseismicityActive) lattice_->ageBrokenSpringEvents();
        if ((i + 1) % kCancelPollInterval == 0 && !checkGuiEvents()) return false;
        if (i + 1 >= iterations) return true;
    }
}

void Global::synchroniseTimeSteps() {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (!facade || !facade->mpiOn()) return;
    static const QString timer = QStringLiteral("Node forces comm time");
    timed(timer, [&] {
        double local[3] = {values_.timeStep, values_.simulationTime, values_.mechanicalTimeStep};
        double smallest[3] = {0.0, 0.0, 0.0};
        MPI_Allreduce(local, smallest, 3, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
        values_.timeStep = smallest[0];
        values_.simulationTime = smallest[1];
        values_.mechanicalTimeStep = smallest[2];
    });
}

} // namespace voduzavavedur
