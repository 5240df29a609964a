// Simulation sequences expanded into the batch items that run them and the injection-rate rows
// of the boreholes that pump during them.

#include "kernel/kernel.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace voduzavavedur {

namespace {

// Times in the messages: six significant digits.
QString timeText(double t) { return QString::number(t, 'g', 6); }

// Starts an item from its defaults with a description that shows its origin: prefix "EQU2-" and
// sequence "A" give "EQU2-A".
BatchSimulationData namedItem(const char* prefix, const SimSequence& sequence) {
    BatchSimulationData item;
    item.description = QLatin1String(prefix) + sequence.description;
    return item;
}

// Appends the items of one sequence in run order: resolution change, first equilibration, pumping
// phases with the gaps before them, second equilibration. Of these times only the first
// equilibration is added to runningTime here; appendInjectionRates adds the pumping and
// buildSimulationSequence the second equilibration, so the pumping rows start after the one and
// before the other.
void appendBatchItems(const SimSequence& s, BatchSimulation& batch, bool fieldUnits, QStringList& messages,
                      double& runningTime) {
    messages << QStringLiteral("   Simulation Sequence '%1'").arg(s.description);

    if (s.resolutionGroupActive) {
        messages << QStringLiteral("\tPhase (1) - Creating batch item for variable resolution.");
        BatchSimulationData item = namedItem("VAR-", s);
        item.simulationTime = 0.0;
        // This flag is on by default and has to be cleared, so that the step runs no process and
        // only applies its lattice reset.
        item.mechanicalFlag = false;
        item.saveState = s.saveStatePhase1;
        item.saveStateUsingProjectName = s.saveStateProjectNamePhase1;
        item.saveStateResultsFile = s.saveStateResultsFilePhase1;
        item.resetLattice.incrementCrackCounter = s.incrementCrackCounter;
        item.resetLattice.resolutionGroupActive = true;
        *item.resetLattice.resolutionSpecifications = s.resolutionSpecifications;
        item.resetLattice.relaxationGridFactorActive = s.relaxationGridFactorActive;
        item.resetLattice.fluidNodesSearchFactor = s.fluidNodesSearchFactor;
        item.resetLattice.relaxationGridFactor = s.relaxationGridFactor;
        batch.items.push_back(std::move(item));
    }

    if (s.equilibrateActive) {
        messages << QStringLiteral(
                        "\t Phase (2) - Creating batch item to equilibrate model (mechanical mode only) with simulation "
                        "time=%1.")
                        .arg(timeText(s.equilibrateTime));
        BatchSimulationData item = namedItem("EQU2-", s);
        item.simulationTime = s.equilibrateTime;
        // fluidFlag keeps its default of false, which makes this a mechanical step without flow.
        item.mechanicalFlag = true;
        item.elasticFlag = s.elasticModePhase2;
        item.saveState = s.saveStatePhase2;
        item.saveStateUsingProjectName = s.saveStateProjectNamePhase2;
        item.saveStateResultsFile = s.saveStateResultsFilePhase2;
        item.resetLattice.resetNodeDisplacement = s.resetNodeDisplacement;
        item.resetLattice.resetSubGrid = s.resetSubGridPhase2;
        batch.items.push_back(std::move(item));
        runningTime += s.equilibrateTime;
    }

    // End of the pumping planned so far, counted from the start of phase 3 and not from the start
    // of the batch.
    double covered = 0.0;
    for (const InjectionSequence& phase : s.phases) {
        // Phases at 0 for 10 and at 15 for 5 give items of 10, 5 (the filler) and 5. A first phase
        // that starts late gets a filler as well, because covered begins at 0. The threshold skips
        // gaps made by rounding and the slight overlap that validateInjectionSequence lets
        // through, which would give a negative time.
        if (phase.startTime - covered > 1e-8) {
            const double gap = phase.startTime - covered;
            messages << QStringLiteral("\tPhase (3) - Creating batch item with simulation time=%1.").arg(timeText(gap));
            BatchSimulationData item = namedItem("Filling gap for SIM-", s);
            item.simulationTime = gap;
            item.mechanicalFlag = true;
            item.saveState = s.saveStatePhase3;
            item.saveStateUsingProjectName = s.saveStateProjectNamePhase3;
            item.saveStateResultsFile = s.saveStateResultsFilePhase3;
            batch.items.push_back(std::move(item));
        }
        messages << QStringLiteral("\tPhase (3) - Creating batch item with simulation time=%1.")
                        .arg(timeText(phase.pumpingTime));
        BatchSimulationData item = namedItem("SIM-", s);
        item.simulationTime = phase.pumpingTime;
        item.mechanicalFlag = true;
        item.fluidFlag = true;
        item.simplifiedToughnessDominatedRegimeFlag = phase.toughnessDominatedRegime;
        item.simplifiedToughnessDominatedRegimeApproximatePressureGradient = phase.approximatePressureGradient;
        item.resetLattice.resetSubGrid = s.resetSubGrid;
        // The word none, in upper or lower case, requests no switch; other text is passed on as
        // the new fluid type.
        if (phase.fluidType.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0) {
            item.resetLattice.switchFluidType = true;
            item.resetLattice.newFluidType = phase.fluidType;
        }
        item.resetLattice.fluidTimeStepFactorActive = true;
        item.resetLattice.fluidTimeStepFactor = phase.fluidTimeStepFactor;
        item.resetLattice.addClusterPluggingBalls = phase.addPluggingBalls;
        item.resetLattice.clusterPluggingBallsNumber = phase.pluggingBallCount;
        item.saveState = s.saveStatePhase3;
        item.saveStateUsingProjectName = s.saveStateProjectNamePhase3;
        batch.items.push_back(std::move(item));
        // Taken from the phase's own start and not summed up, so tiny skipped gaps do not
        // accumulate.
        covered = phase.startTime + phase.pumpingTime;
    }

    if (s.equilibrateActivePhase4) {
        messages << QStringLiteral(
                        "\tPhase (4) - Creating batch item to equilibrate model (mechanical mode only) with simulation "
                        "time=%1.")
                        .arg(timeText(s.equilibrateTimePhase4));
        BatchSimulationData item = namedItem("EQU4-", s);
        item.simulationTime = s.equilibrateTimePhase4;
        item.mechanicalFlag = true;
        item.elasticFlag = s.elasticModePhase4;
        item.saveState = s.saveStatePhase4;
        item.saveStateUsingProjectName = s.saveStateProjectNamePhase4;
        item.saveStateResultsFile = s.saveStateResultsFilePhase4;
        item.resetLattice.allowApertureChange = s.allowApertureChange;
        item.resetLattice.resetSubGrid = s.resetSubGridPhase4;
        item.resetLattice.resetNodeDisplacement = s.resetNodeDisplacementPhase4;
        // A metric entry of 12.5 is stored as 12500000, while a field-unit entry is stored
        // unchanged.
        if (s.resetPressure) {
            item.resetLattice.resetPressure = true;
            item.resetLattice.resetPressureType = 3;
            item.resetLattice.jointLabels = QStringLiteral("all");
            // Entered in MPa in metric datasets; the reset takes pascals.
            item.resetLattice.uniformPressureValue = fieldUnits ? s.uniformPressure : s.uniformPressure * 1000000.0;
        }
        batch.items.push_back(std::move(item));
    }
}

// Turns the pumping schedule of each phase into rows with batch times and appends them to the
// boreholes that the phase names. Rows already there stay, so building twice on one model doubles
// them. After an unknown schedule or borehole it carries on with the rest, so one run can report
// several problems.
void appendInjectionRates(const SimSequence& s, ModelData& model, QSet<QString>& wells, QStringList& errors,
                          double& runningTime) {
    if (s.phases.isEmpty()) {
        errors << QStringLiteral(
                      "Unable to create injection rates for Simulation Sequence '%1'. No injection schedule was defined.")
                      .arg(s.description);
        return;
    }
    // Holds pointers into model.boreholes, so that container must not be resized while the map is
    // in use.
    QMap<QString, ZvBorehole*> boreholes;
    for (std::size_t k = 0; k < model.boreholes.size(); ++k) {
        ZvBorehole& b = model.boreholes[k];
        // The first borehole of a name keeps it; later ones get no rows from here. The message
        // counts boreholes from 1.
        if (boreholes.contains(b.name)) {
            errors << QStringLiteral("There are duplicated borehole names '%1'. Skipping borehole number %2")
                          .arg(b.name, QString::number(k + 1));
            continue;
        }
        boreholes.insert(b.name, &b);
    }

    const double total = s.pumpingTime();  // T: where the last phase ends
    double used = 0.0;   // U: pump time of the whole sequence so far

    for (qsizetype p = 0; p < s.phases.size(); ++p) {
        const InjectionSequence& phase = s.phases[p];
        const auto schedule = model.pumpingSchedules.find(phase.pumpingSchedule.toStdString());
        if (schedule == model.pumpingSchedules.end()) {
            errors << QStringLiteral("Unable to find Pumping Schedule '%1'").arg(phase.pumpingSchedule);
            continue;
        }
        double phaseUsed = 0.0;  // P
        double t = runningTime;
        const std::vector<InjectionRate>& rows = schedule->second.rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // A copy, because times, rates and stage are rewritten below while the schedule in the
            // model must stay as entered.
            InjectionRate row = rows[r];
            // In a schedule row finishTime is read as a duration, but in the borehole's row it is
            // a point in time: a duration of 10 reached at t = 20 becomes 20 to 30.
            const double pumpTime = row.finishTime;
            if (row.initialRate == 0.0 && row.finalRate == 0.0) {
                // A row with both rates zero is defined by its volume: 30 over 10 becomes a
                // constant rate of 3, and a zero duration gives 0 instead of a division by zero.
                // The full duration counts, so cutting the row afterwards does not raise its rate.
                const double rate = pumpTime != 0.0 ? row.fluidVolume / pumpTime : 0.0;
                row.initialRate = rate;
                row.finalRate = rate;
            }
            double d = pumpTime;
            bool cut = false;
            // Rows may not exceed total, neither within one phase nor summed over the sequence.
            // With total 30 and 20 used by earlier phases, a row of 15 passes the first test,
            // fails the second and is cut to 10.
            if (phaseUsed + d > total) {
                d = std::max(total - phaseUsed, 0.0);
                cut = true;
            } else if (used + d > total) {
                d = std::max(total - used, 0.0);
                cut = true;
            }
            row.startTime = t;
            row.finishTime = t + d;
            t += d;
            // The boreholes of a phase share the row and its times and differ only in the stage
            // name, so the clocks below advance once per row, not once per borehole.
            for (const auto& [well, stage] : phase.wellStages) {
                ZvBorehole* borehole = boreholes.value(well, nullptr);
                if (borehole == nullptr) {
                    errors << QStringLiteral("Unable to find Borehole '%1'").arg(well);
                    continue;
                }
                wells.insert(well);
                row.stageName = stage;
                borehole->injectionRates.push_back(row);
            }
            runningTime += d;
            phaseUsed += d;
            used += d;
            if (p == s.phases.size() - 1 && r + 1 == rows.size() && total > runningTime + phaseUsed) {
                const double g = total - runningTime - phaseUsed;
                for (const auto& [well, stage] : phase.wellStages) {
                    ZvBorehole* borehole = boreholes.value(well, nullptr);
                    if (borehole == nullptr) continue;
                    InjectionRate closing;
                    closing.startTime = t;
                    closing.finishTime = t + g;
                    closing.stageName = stage;
                    borehole->injectionRates.push_back(closing);
                }
                runningTime += g;
            }
            if (cut) break;
        }
    }
}

} // namespace

// Answers the index, counted from 0, of the first phase that runs into its successor, or -1.
// Phases at 0 for 10 and at 8 give 0; an empty list or a single phase gives -1.
int Kernel::validateInjectionSequence(const QVector<InjectionSequence>& phases) {
    for (qsizetype j = 1; j < phases.size(); ++j) {
        const double previousEnd = phases[j - 1].startTime + phases[j - 1].pumpingTime;
        // The negated comparison also refuses a NaN time, and the margin accepts ends that differ
        // only by rounding.
        if (!(previousEnd <= phases[j].startTime + 1e-6)) return static_cast<int>(j - 1);
    }
    return -1;
}

// Needs a model when there are sequences, and an empty errors list, since text already in it
// counts as a failure. When it answers false because of errors, the items and rows appended so far
// remain in batch and model.
bool Kernel::buildSimulationSequence(ModelData* model, BatchSimulation& batch, QSet<QString>& wells, bool fieldUnits,
                                     QStringList& messages, QStringList& errors, const QVector<SimSequence>& sequences) {
    // The sequences are checked before anything is appended, so an overlap leaves batch, wells and
    // model as they were.
    for (const SimSequence& s : sequences) {
        const int invalid = validateInjectionSequence(s.phases);
        if (invalid >= 0) {
            messages << QStringLiteral(
                            "Invalid Injection Sequence: 'Start time' must be greater or equal to 'start time' plus "
                            "'pumping time' of item %1")
                            .arg(invalid);
            return false;
        }
    }
    // One clock for the whole batch: a sequence that equilibrates for 5, pumps for 20 and
    // equilibrates again for 3 lets the next one begin at 28.
    double runningTime = 0.0;
    int failed = 0;
    for (const SimSequence& s : sequences) {
        // This call has to come first, because it moves runningTime past the first equilibration,
        // where the pumping rows start.
        appendBatchItems(s, batch, fieldUnits, messages, runningTime);
        appendInjectionRates(s, *model, wells, errors, runningTime);
        if (!errors.isEmpty()) ++failed;
        if (s.equilibrateActivePhase4) runningTime += s.equilibrateTimePhase4;
    }
    return failed == 0;
}

} // namespace voduzavavedur
