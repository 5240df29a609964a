// Simulation sequences expanded into batch items and injection-rate rows: the overlap rule of
// the injection phases, the items of each phase in order with their settings and messages,
// and the rows that the pumping schedules give the boreholes over the sequences' time line.

#include "kerneltesting.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <gtest/gtest.h>

namespace simulationsequence_test {

using namespace voduzavavedur;

// The defaults match the fixtures most tests build, a schedule "P" and a borehole "W1". Both are
// looked up by name when the sequence is expanded, so a test that uses other names must add them
// to the model, unless it wants the lookup to fail.
InjectionSequence phase(double start, double pumping, const char* schedule = "P",
                        QVector<QPair<QString, QString>> wellStages = {{"W1", "S1"}}) {
    InjectionSequence p;
    p.startTime = start;
    p.pumpingTime = pumping;
    p.pumpingSchedule = QString::fromLatin1(schedule);
    p.wellStages = std::move(wellStages);
    return p;
}

// A sequence of injection phases only: no variable resolution, no equilibration.
SimSequence pumpingOnly(const char* name, QVector<InjectionSequence> phases) {
    SimSequence s;
    s.description = QString::fromLatin1(name);
    s.resolutionGroupActive = false;
    s.equilibrateActive = false;
    s.equilibrateActivePhase4 = false;
    s.phases = std::move(phases);
    return s;
}

// finishTime carries the row's length here, not a clock time: two rows of 60 s placed from 5 s on
// come out as 5 to 65 and from 65. Both rates get the same value, which makes the row a constant
// rate.
InjectionRate row(double pumpTime, double rate, double volume = 0.0) {
    InjectionRate r;
    r.finishTime = pumpTime;
    r.initialRate = rate;
    r.finalRate = rate;
    r.fluidVolume = volume;
    r.fluidType = QStringLiteral("Water");
    return r;
}

// The map is keyed by name, so adding a second schedule under the same name replaces the first.
void addSchedule(ModelData& model, const char* name, std::vector<InjectionRate> rows) {
    PumpingSchedule p;
    p.name = QString::fromLatin1(name);
    p.rows = std::move(rows);
    model.pumpingSchedules[name] = p;
}

// Names are not checked for duplicates, which lets a test add the same borehole twice. The order
// of the calls is the index under which the tests read the boreholes back.
void addBorehole(ModelData& model, const char* name) {
    ZvBorehole b;
    b.name = QString::fromLatin1(name);
    model.boreholes.push_back(b);
}

// (start, finish, initial rate, stage) of each row.
struct Span {
    double start, finish, rate;
    QString stage;
    // The times are sums of durations, so they are compared with a tolerance; the stage name must
    // match exactly.
    bool operator==(const Span& o) const {
        return std::abs(start - o.start) < 1e-9 && std::abs(finish - o.finish) < 1e-9 && std::abs(rate - o.rate) < 1e-12 &&
               stage == o.stage;
    }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison of spans prints
// readable rows instead of raw bytes.
void PrintTo(const Span& s, std::ostream* os) {
    *os << "[" << s.start << ", " << s.finish << "] rate " << s.rate << " " << s.stage.toStdString();
}

// Only the initial rate is taken over, so a wrong final rate would not show in a comparison of
// spans.
std::vector<Span> spans(const ZvBorehole& b) {
    std::vector<Span> out;
    for (const InjectionRate& r : b.injectionRates) out.push_back({r.startTime, r.finishTime, r.initialRate, r.stageName});
    return out;
}

TEST(InjectionSequenceCheck, ALaterPhaseMayNotStartBeforeTheEarlierEnds) {
    const struct {
        QVector<InjectionSequence> phases;
        // The index of the earlier phase that the next one cuts into, or -1 when none overlap. A
        // start 5e-7 s before the end at 100 still passes, while one 2e-6 s before it is refused.
        // In the last case phase 1 ends at 10 + 10 = 20, after the start at 19, hence 1.
        int result;
    } cases[] = {
        {{}, -1},
        {{phase(5, 100)}, -1},
        {{phase(0, 100), phase(99.9999995, 10)}, -1},
        {{phase(0, 100), phase(99.999998, 10)}, 0},
        {{phase(0, 10), phase(10, 10), phase(19, 5)}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Kernel::validateInjectionSequence(c.phases), c.result) << c.phases.size();

    // An overlap anywhere refuses the whole list before anything is built.
    ModelData model;
    BatchSimulation batch;
    QSet<QString> wells;
    QStringList messages, errors;
    // The valid sequence comes first on purpose: were the check made sequence by sequence during
    // building, its item would already be in the batch.
    const QVector<SimSequence> sequences{pumpingOnly("fine", {phase(0, 10)}),
                                         pumpingOnly("bad", {phase(0, 100), phase(50, 10)})};
    EXPECT_FALSE(kerneltest::kernel().buildSimulationSequence(&model, batch, wells, false, messages, errors, sequences));
    // The item number counts within the offending sequence, so it is 0 although that sequence is
    // second in the list. The refusal is reported through the messages, and the errors stay empty.
    EXPECT_EQ(messages, QStringList{"Invalid Injection Sequence: 'Start time' must be greater or equal to 'start time' "
                                    "plus 'pumping time' of item 0"});
    EXPECT_TRUE(batch.items.empty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST(SimulationSequenceItems, EveryPhaseGivesItsItemsInOrder) {
    ModelData model;
    addBorehole(model, "W1");
    addSchedule(model, "P", {row(100, 0.1)});
    // The first phase starts at 20, which calls for a filler item of 20 s. It ends at 20 + 30 =
    // 50, exactly where the second starts, so no filler comes between them.
    SimSequence s = pumpingOnly("Main", {phase(20, 30), phase(50, 10)});
    s.resolutionGroupActive = true;
    s.resolutionSpecifications.resize(2);
    s.relaxationGridFactor = 3.0;
    s.equilibrateActive = true;
    s.equilibrateTime = 5.0;
    s.elasticModePhase2 = true;
    s.phases[0].fluidType = QStringLiteral("Gel");
    s.phases[0].fluidTimeStepFactor = 0.5;
    s.phases[0].addPluggingBalls = true;
    s.phases[0].pluggingBallCount = 12;
    s.phases[1].fluidType = QStringLiteral("NONE");
    s.equilibrateActivePhase4 = true;
    s.equilibrateTimePhase4 = 7.5;
    s.resetPressure = true;
    s.uniformPressure = 2.0;

    // The same items and texts are expected in both unit systems; only the reset pressure at the
    // end depends on the flag. The outputs are new in each pass because the builder adds to them,
    // while the model is shared.
    for (const bool fieldUnits : {false, true}) {
        BatchSimulation batch;
        QSet<QString> wells;
        QStringList messages, errors;
        ASSERT_TRUE(kerneltest::kernel().buildSimulationSequence(&model, batch, wells, fieldUnits, messages, errors, {s}))
            << errors.join(QLatin1Char('\n')).toStdString();
        // The texts are compared exactly, leading blanks included: three spaces before the title,
        // a tab before the phases, and a tab and a space before Phase (2).
        EXPECT_EQ(messages, QStringList({
                                "   Simulation Sequence 'Main'",
                                "\tPhase (1) - Creating batch item for variable resolution.",
                                "\t Phase (2) - Creating batch item to equilibrate model (mechanical mode only) with "
                                "simulation time=5.",
                                "\tPhase (3) - Creating batch item with simulation time=20.",
                                "\tPhase (3) - Creating batch item with simulation time=30.",
                                "\tPhase (3) - Creating batch item with simulation time=10.",
                                "\tPhase (4) - Creating batch item to equilibrate model (mechanical mode only) with "
                                "simulation time=7.5.",
                            }));
        QStringList names;
        for (const BatchSimulationData& item : batch.items) names << item.description;
        // This must stop the test on a mismatch, since the items are read by fixed index below.
        ASSERT_EQ(names, QStringList({"VAR-Main", "EQU2-Main", "Filling gap for SIM-Main", "SIM-Main", "SIM-Main", "EQU4-Main"}));
        const auto& var = batch.items[0];
        EXPECT_FALSE(var.mechanicalFlag);
        EXPECT_TRUE(var.resetLattice.resolutionGroupActive);
        EXPECT_EQ(var.resetLattice.resolutionSpecifications->size(), 2u);
        EXPECT_EQ(var.resetLattice.relaxationGridFactor, 3.0);
        const auto& equ2 = batch.items[1];
        EXPECT_EQ(equ2.simulationTime, 5.0);
        EXPECT_TRUE(equ2.elasticFlag);
        EXPECT_FALSE(equ2.fluidFlag);
        const auto& gap = batch.items[2];
        EXPECT_EQ(gap.simulationTime, 20.0);
        // The gap lets simulated time pass with the fluid off, unlike the pumping item after it.
        EXPECT_FALSE(gap.fluidFlag);
        const auto& gel = batch.items[3];
        EXPECT_EQ(gel.simulationTime, 30.0);
        EXPECT_TRUE(gel.fluidFlag);
        EXPECT_TRUE(gel.resetLattice.switchFluidType);
        EXPECT_EQ(gel.resetLattice.newFluidType, QStringLiteral("Gel"));
        EXPECT_TRUE(gel.resetLattice.fluidTimeStepFactorActive);
        EXPECT_EQ(gel.resetLattice.fluidTimeStepFactor, 0.5);
        EXPECT_TRUE(gel.resetLattice.addClusterPluggingBalls);
        EXPECT_EQ(gel.resetLattice.clusterPluggingBallsNumber, 12);
        // "none" in any case keeps the fluid; no gap where the phase follows at once.
        EXPECT_FALSE(batch.items[4].resetLattice.switchFluidType);
        const auto& equ4 = batch.items[5];
        EXPECT_EQ(equ4.simulationTime, 7.5);
        EXPECT_TRUE(equ4.resetLattice.resetPressure);
        // The sequence sets only the reset flag and the pressure; the builder has to supply the
        // type and the joint labels itself.
        EXPECT_EQ(equ4.resetLattice.resetPressureType, 3);
        EXPECT_EQ(equ4.resetLattice.jointLabels, QStringLiteral("all"));
        // Without field units the entered value is scaled by 1e6, from 2.0 to 2000000; with them
        // it is passed on as entered.
        EXPECT_EQ(equ4.resetLattice.uniformPressureValue, fieldUnits ? 2.0 : 2000000.0);
    }
}

TEST(SimulationSequenceRates, SchedulesFillThePhaseWindowsOnTheRunningTimeLine) {
    ModelData model;
    addBorehole(model, "W1");
    addBorehole(model, "W2");
    // Rows of 60 s in a window of 100 s: 60, then the 40 s left, then nothing.
    addSchedule(model, "P", {row(60, 0.1), row(60, 0.2), row(60, 0.3)});
    // Both rates 0: the volume over the pump time.
    addSchedule(model, "V", {row(3, 0.0, 6.0)});

    // Each borehole gets the full scheduled rate under its own stage name; the rate is not shared
    // out between them.
    SimSequence first = pumpingOnly("first", {phase(0, 100, "P", {{"W1", "S1"}, {"W2", "S9"}})});
    first.equilibrateActive = true;
    first.equilibrateTime = 5.0;
    first.equilibrateActivePhase4 = true;
    first.equilibrateTimePhase4 = 7.0;
    // Phase times are relative to their own sequence, so this start of 0 lands at 5 + 100 + 7 + 5
    // = 117 on the common time line.
    SimSequence second = pumpingOnly("second", {phase(0, 3, "V")});
    second.equilibrateActive = true;
    second.equilibrateTime = 5.0;

    BatchSimulation batch;
    QSet<QString> wells;
    QStringList messages, errors;
    ASSERT_TRUE(kerneltest::kernel().buildSimulationSequence(&model, batch, wells, false, messages, errors,
                                                             {first, second}))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(wells, QSet<QString>({"W1", "W2"}));
    // The first sequence pumps after its 5 s equilibration; the second after the first's
    // 100 s of pumping, its 7 s phase-4 equilibration and its own 5 s.
    EXPECT_EQ(spans(model.boreholes[0]),
              (std::vector<Span>{{5, 65, 0.1, "S1"}, {65, 105, 0.2, "S1"}, {117, 120, 2.0, "S1"}}));
    // W2 is named by the first sequence alone, so it has no row from 117 on.
    EXPECT_EQ(spans(model.boreholes[1]), (std::vector<Span>{{5, 65, 0.1, "S9"}, {65, 105, 0.2, "S9"}}));
}

TEST(SimulationSequenceRates, MissingSchedulesAndBoreholesAreReportedAndTheItemsStay) {
    ModelData model;
    addBorehole(model, "W1");
    addBorehole(model, "W1");
    addSchedule(model, "P", {row(10, 1.0)});
    const SimSequence s = pumpingOnly("S", {phase(0, 10, "missing"), phase(10, 10, "P", {{"W1", "A"}, {"W9", "B"}})});
    const SimSequence empty = pumpingOnly("E", {});
    BatchSimulation batch;
    QSet<QString> wells;
    QStringList messages, errors;
    // The call returns false but carries on past each problem, so one run collects all the errors
    // and still fills in what it can.
    EXPECT_FALSE(kerneltest::kernel().buildSimulationSequence(&model, batch, wells, false, messages, errors, {s, empty}));
    // The order is part of the check: the duplicate borehole is reported before any sequence's
    // errors. The borehole number in the text counts from 1.
    EXPECT_EQ(errors, QStringList({"There are duplicated borehole names 'W1'. Skipping borehole number 2",
                                   "Unable to find Pumping Schedule 'missing'", "Unable to find Borehole 'W9'",
                                   "Unable to create injection rates for Simulation Sequence 'E'. No injection schedule "
                                   "was defined."}));
    EXPECT_EQ(batch.items.size(), 2u);  // the two SIM items of S; E has none
    // The row starts at 0 although its phase starts at 10, because the phase with the missing
    // schedule does not advance the time line of the rates.
    EXPECT_EQ(spans(model.boreholes[0]), (std::vector<Span>{{0, 10, 1.0, "A"}}));
    // With duplicated names the first borehole takes the rows and the later one stays empty.
    EXPECT_TRUE(model.boreholes[1].injectionRates.empty());
    // Only boreholes that were found are collected, so W9 is absent.
    EXPECT_EQ(wells, QSet<QString>({"W1"}));
}

}  // namespace simulationsequence_test
