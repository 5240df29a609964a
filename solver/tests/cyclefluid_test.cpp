// Cycles with fluid flow through the fracture network: a point injection into a small block
// pressurises the crack around it until springs break and the network grows, and the fluid
// volume stays accounted for; on several threads the run gives the bits of one thread.

#include "debugcapture.h"
#include "facadetesting.h"
#include "injectionblock.h"
#include "poolscope.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "driver/driverhistories.h"
#include "driver/histcontainer.h"
#include "driver/histories.h"
#include "driver/latticematerialparameters.h"
#include "fluid/fjoint.h"
#include "fluid/fjointgrid.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <numbers>

namespace cyclefluid_test {

using voduzavavedur::CyclePhase;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::SpringML;
using kavoro::RecordingOutput;

// Fluid held by the network, worked out from each joint's aperture, mean pipe half length and
// saturation: a disc of that radius and thickness, filled to the saturation, less what a new
// crack's joint still owes.
double storedFluid(const FluidJoint& net, double fluidJointFactor) {
    double sum = 0.0;
    const auto& nodes = net.lattice()->getNodes();
    for (const FJoint* j : net.fjoints()) {
        double r = j->averageLength.toDouble();
        if (r == 0.0) {
            // A joint without pipes yet: a disc of half the fluid resolution at its spring.
            const double rf = nodes[static_cast<std::size_t>(j->spring->end1())]->resolutionFactor() +
                              nodes[static_cast<std::size_t>(j->spring->end2())]->resolutionFactor();
            r = 0.25 * net.settings().fluidResolution * rf;
        }
        sum += std::numbers::pi * fluidJointFactor * r * r * j->aperture * j->saturation - j->owedVolume;
    }
    return sum;
}

// Keeps what the stored sum gains in a step's force-displacement, where joints appear and
// springs move apertures (a new crack's joint that is piped to the network owes the fluid it
// is made with, and a neighbour whose disc its pipe widens keeps its fluid).  Everything else
// that changes the stored fluid is the fluid step's flow and injection.
class CreationLedger : public voduzavavedur::ICycleObserver {
public:
    CreationLedger(const FluidJoint& net, double factor) : net_(net), factor_(factor) {}
    void phaseDone(CyclePhase phase, unsigned int) override {
        if (phase == CyclePhase::Fluid) before_ = storedFluid(net_, factor_);
        if (phase == CyclePhase::ForceDisplacement) created += storedFluid(net_, factor_) - before_;
    }
    double created = 0.0;

private:
    const FluidJoint& net_;
    double factor_;
    double before_ = 0.0;
};

// An observer that only counts the phases it is told of.
class PhaseLog final : public voduzavavedur::ICycleObserver {
public:
    void phaseDone(CyclePhase, unsigned int) override { ++phases; }
    int phases = 0;
};

class CycleFluid : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        injectionblock::describe(model);
        adjustModel(model);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        ASSERT_TRUE(g.hasFluidNetwork());
        g.values().allowApertureChange = true;
    }
    void TearDown() override { facadetest::facade().setCanceled(false); }
    // What a fixture derived for a variant changes in the model before the run starts.
    virtual void adjustModel(ModelData&) {}

    static constexpr double kCrackAperture = 1e-4;  // m

    // Breaks the central spring and gives it a fluid joint of kCrackAperture, the injection point;
    // returns that joint (null when the block has no intact spring).
    FJoint* openCentralCrack() { return injectionblock::openCentralCrack(g, kCrackAperture); }

    void cycle(double span, bool fluid) { g.cycle(span, 1.0, false, true, false, fluid, false, false, false); }

    // Cycles 200 mechanical steps of dtm seconds at a time, with ledger watching, until the
    // network holds 10 joints or 15 cycles have run; returns the time the cycles took (s).
    double growCrack(double dtm, CreationLedger& ledger) {
        const double start = g.values().simulationTime;
        g.setCycleObserver(&ledger);
        for (int cycles = 0; g.fluidNetwork()->getFJointCount() < 10 && cycles < 15; ++cycles)
            cycle(200.0 * dtm, true);
        g.setCycleObserver(nullptr);
        return g.values().simulationTime - start;
    }

    ModelData model;
    RecordingOutput out;
    Global g{&out};
};

TEST_F(CycleFluid, InjectionGrowsTheNetworkAndKeepsTheFluidAccountedFor) {
    FluidJoint& net = *g.fluidNetwork();
    ASSERT_EQ(net.getFJointCount(), 0) << "an intact block has no crack";
    // The injection point: a crack at the centre with a joint of 0.1 mm.
    FJoint* injector = openCentralCrack();
    ASSERT_NE(injector, nullptr);
    ASSERT_EQ(net.getFJointCount(), 1);
    SpringML* source = injector->spring;

    // Fluid steps no longer than mechanical ones keep the block's motion as in a dry run.  A
    // first short cycle settles the network (its initialisation passes take no time) before the
    // injection starts.
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    cycle(dtm, true);
    ASSERT_TRUE(g.values().fluidInitialised);

    const double rate = 1e-5;  // m3/s
    injector->injectionRate = rate;
    const double factor = net.settings().fluidJointFactor;
    const double storedBefore = storedFluid(net, factor);
    CreationLedger ledger(net, factor);
    const double injected = rate * growCrack(dtm, ledger);
    EXPECT_GE(net.getFJointCount(), 10) << "the pressurised crack did not grow";
    EXPECT_GT(g.fluidNetwork()->getPipeCount(), 0);
    EXPECT_GT(injector->pressure, 0.0);
    // The crack carries its joint's pressure.
    EXPECT_EQ(source->porePressure(), injector->pressure);

    // Without leak-off or matrix flow, what went in is what the joints hold beyond their
    // contents when they formed.
    const double stored = storedFluid(net, factor) - storedBefore - ledger.created;
    EXPECT_GT(injected, 0.0);
    EXPECT_NEAR(stored, injected, 1e-9 * injected + 1e-9 * storedFluid(net, factor));
}

// With a trace interval the full-flow steps write their trace lines on the debug channel: the
// rank (1 without an MPI domain), the step and sub-step counts, the percentage of the call done
// when the step began, and the time and fluid time step as quoted texts; the fluid
// initialisation of every call gives its time steps as quoted texts too.
TEST_F(CycleFluid, FullFlowStepsWriteTheirTraceLines) {
    ASSERT_NE(openCentralCrack(), nullptr);
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    voduzavavedur::LatticeInterface& facade = facadetest::facade();
    struct TraceOff {
        voduzavavedur::LatticeInterface& f;
        ~TraceOff() { f.setTraceInterval(0); }
    } traceOff{facade};
    facade.setTraceInterval(2);
    facade.setTraceAfter(0.0);
    const double span = 9.5 * dtm;
    kavoro::DebugCapture capture;
    cycle(span, true);
    ASSERT_EQ(g.stepCount(), 10u);

    const QRegularExpression init(R"re(^\(Rank zero Only\) Fluid initialization \(Cycle\)\.  FTimeStep= "[0-9.]+"  )re"
                                  R"re(FTimeStep1= "[-0-9.]+"  FBulkModUns=  "[-0-9.]+"$)re");
    const QRegularExpression full(R"re(^Full flow: Rank= 1  stepCount= (\d+)  subStep= 1  completed= (\d+) %  )re"
                                  R"re(Time= "([-0-9.E+]+)"  FTimeStep= "([-0-9.E+]+)"$)re");
    int inits = 0;
    std::vector<int> steps;
    for (const QString& line : capture.lines()) {
        if (init.match(line).hasMatch()) ++inits;
        if (!line.startsWith(QLatin1String("Full flow:"))) continue;
        const QRegularExpressionMatch m = full.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const int step = m.captured(1).toInt();
        steps.push_back(step);
        // The step began after step - 1 steps of dtm.
        EXPECT_EQ(m.captured(2).toInt(), static_cast<int>(std::floor(100.0 * (step - 1) * dtm / span))) << step;
        EXPECT_NEAR(m.captured(3).toDouble(), (step - 1) * dtm, 1e-5 * step * dtm);
        EXPECT_NEAR(m.captured(4).toDouble(), dtm, 1e-12 * dtm);
    }
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(steps, (std::vector<int>{2, 4, 6, 8, 10}));
}

// The crack's growth with Carter leak-off: the injection point lies in an active cluster, which
// the nodes of the springs breaking around it join, so the joints of the growing crack leak
// into the rock as well.
class CycleFluidLeakoff : public CycleFluid {
protected:
    void adjustModel(ModelData& m) override {
        m.carterLeakOffOption = true;
        m.fluidProperties["Water"].carterLeakOffCoefficient = 1e-6;    // m/s^0.5
        m.fluidProperties["Water"].carterSpurtLossCoefficient = 1e-4;  // m
    }
};

TEST_F(CycleFluidLeakoff, InjectedFluidIsStoredInTheGrowingNetworkOrLeakedOff) {
    FluidJoint& net = *g.fluidNetwork();
    ASSERT_TRUE(net.settings().carterLeakOff);
    FJoint* injector = openCentralCrack();
    ASSERT_NE(injector, nullptr);
    voduzavavedur::Clust* cluster =
        g.lattice()->addCluster(nullptr, kavoro::DVect(), 0.1, {}, 0, false, 1, 0.01, 1.0, 0.0,
                                voduzavavedur::Clust::CasedCluster, 0, kavoro::DVect(), kavoro::DVect(), QString());
    cluster->setActiveFlag(true);
    // The crack's end nodes are the cluster's first step out.
    auto& nodes = g.lattice()->getNodes();
    for (std::int64_t n : {injector->spring->end1(), injector->spring->end2()}) {
        nodes[static_cast<std::size_t>(n)]->setConnectivityPath(cluster, static_cast<std::uint64_t>(cluster->getId()));
        nodes[static_cast<std::size_t>(n)]->setPathIndex(1);
    }

    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    cycle(dtm, true);
    ASSERT_TRUE(g.values().fluidInitialised);
    ASSERT_EQ(injector->cluster, cluster);

    const double rate = 1e-5;  // m3/s
    injector->injectionRate = rate;
    const double factor = net.settings().fluidJointFactor;
    const auto leaked = [&net] {
        double sum = 0.0;
        for (const FJoint* j : net.fjoints()) sum += j->leakoffVolume;
        return sum;
    };
    const double storedBefore = storedFluid(net, factor);
    const double leakedBefore = leaked();
    CreationLedger ledger(net, factor);
    const double injected = rate * growCrack(dtm, ledger);
    ASSERT_GE(net.getFJointCount(), 10) << "the pressurised crack did not grow";

    // The joints of the springs broken next to the crack joined the cluster and leak.
    int leaking = 0;
    for (const FJoint* j : net.fjoints())
        if (j->cluster == cluster && j->leakoffVolume > 0.0) ++leaking;
    EXPECT_GT(leaking, 1) << "only the injection point leaked";
    const double lost = leaked() - leakedBefore;
    EXPECT_GT(lost, 0.05 * injected) << "too little leak-off to check the balance";
    EXPECT_LT(lost, 0.95 * injected);
    // The same losses summed in another order (the cluster's total as the threads add them).
    EXPECT_NEAR(cluster->totalCarterLeakoff, leaked(), 1e-12 * leaked());
    const double stored = storedFluid(net, factor) - storedBefore - ledger.created;
    EXPECT_NEAR(stored + lost, injected, 1e-9 * injected + 1e-9 * storedFluid(net, factor));
}

// The leak-off run of a description in metric units and of its oil-field twin, converted as
// the set-up page's unit switch converts it: the twin's fluid table gives the Carter
// coefficients in feet, and the two runs lose the same fluid into the rock, joint by joint.
TEST(CycleFluidUnits, AnOilFieldTwinLeaksOffAsItsMetricDescription) {
    struct Outcome {
        std::vector<double> leaked;  // per joint, m3
        double clusterTotal = 0.0;   // m3
    };
    const auto run = [](bool fieldUnits) {
        facadetest::facade().setCanceled(false);
        ModelData model;
        injectionblock::describe(model);
        model.carterLeakOffOption = true;
        model.fluidProperties["Water"].carterLeakOffCoefficient = 1e-6;    // m/s^0.5
        model.fluidProperties["Water"].carterSpurtLossCoefficient = 1e-4;  // m
        if (fieldUnits) {
            model.convertPageValues(true);
            model.convertTables(true);
            model.useFieldUnits = true;
            const voduzavavedur::FluidProperty& water = model.fluidProperties["Water"];
            EXPECT_NEAR(water.carterLeakOffCoefficient, 1e-6 / 0.3048, 1e-20) << "ft/s^0.5";
            EXPECT_NEAR(water.carterSpurtLossCoefficient, 1e-4 / 0.3048, 1e-18) << "ft";
        }
        RecordingOutput out;
        Global g{&out};
        Outcome outcome;
        EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        if (!g.hasFluidNetwork()) return outcome;
        g.values().allowApertureChange = true;
        FJoint* injector = injectionblock::openCentralCrack(g, 1e-4);
        if (injector == nullptr) return outcome;
        voduzavavedur::Clust* cluster =
            g.lattice()->addCluster(nullptr, kavoro::DVect(), 0.1, {}, 0, false, 1, 0.01, 1.0, 0.0,
                                    voduzavavedur::Clust::CasedCluster, 0, kavoro::DVect(), kavoro::DVect(), QString());
        cluster->setActiveFlag(true);
        auto& nodes = g.lattice()->getNodes();
        for (std::int64_t n : {injector->spring->end1(), injector->spring->end2()}) {
            nodes[static_cast<std::size_t>(n)]->setConnectivityPath(cluster,
                                                                    static_cast<std::uint64_t>(cluster->getId()));
            nodes[static_cast<std::size_t>(n)]->setPathIndex(1);
        }
        const double dtm = g.values().mechanicalTimeStep;
        g.setFluidMaxTimestep(dtm);
        const auto cycle = [&g](double span) { g.cycle(span, 1.0, false, true, false, true, false, false, false); };
        cycle(dtm);
        injector->injectionRate = 1e-5;  // m3/s
        for (int i = 0; i < 4; ++i) cycle(200.0 * dtm);
        for (const FJoint* j : g.fluidNetwork()->fjoints()) outcome.leaked.push_back(j->leakoffVolume);
        outcome.clusterTotal = cluster->totalCarterLeakoff;
        return outcome;
    };
    const Outcome metric = run(false);
    const Outcome field = run(true);
    ASSERT_GE(metric.leaked.size(), 3u) << "the crack did not grow";
    EXPECT_GT(metric.clusterTotal, 0.0);
    EXPECT_EQ(field.leaked, metric.leaked);
    EXPECT_EQ(field.clusterTotal, metric.clusterTotal);
}

// A fluid-pressure history whose spring has no fluid joint takes the joint the network's
// fluid-joint grid finds within twice the resolution of its place: of the joints in reach, the
// last in the grid's order of cells (x outermost), here not the nearest one.
class CycleFluidHistory : public CycleFluid {
protected:
    // Near the block's centre, a little below a face of the grid's cells along x.
    static inline const kavoro::DVect kPlace{-0.99, 0.03, -1.0};
    void adjustModel(ModelData& m) override {
        voduzavavedur::History pressure;
        pressure.type = voduzavavedur::History::FluidPressure;
        pressure.name = QStringLiteral("p");
        pressure.referencePoint = kPlace;
        m.histories = {pressure};
    }
};

TEST_F(CycleFluidHistory, APressureHistoryTakesTheNearestJointTheFluidJointGridHolds) {
    voduzavavedur::HistContainer& container = g.histories().container();
    voduzavavedur::SpringHist* history = nullptr;
    for (const auto& h : container.histories())
        if (auto* s = dynamic_cast<voduzavavedur::SpringHist*>(h.get())) history = s;
    ASSERT_NE(history, nullptr);
    const voduzavavedur::ISpring* dry = history->spring();
    ASSERT_NE(dry, nullptr);

    // Two springs in reach of the place besides the history's own: the nearest, and the one
    // filed furthest along x in the grid, in a cell of larger x index than the nearest's, which
    // the grid visits last.
    const double reach = 2.0 * g.getResolution();
    const voduzavavedur::FJointGrid& grid = g.fluidNetwork()->grid();
    ASSERT_TRUE(grid.hasCells());
    const auto cellX = [&grid](const kavoro::DVect& p) {
        return std::clamp(static_cast<int>(std::floor((p.x() - grid.origin().x()) / grid.cellSize())), 0, grid.nx() - 1);
    };
    const auto& nodes = g.lattice()->getNodes();
    const auto midpoint = [&nodes](const SpringML* s) {
        return (nodes[static_cast<std::size_t>(s->end1())]->position() +
                nodes[static_cast<std::size_t>(s->end2())]->position()) * 0.5;
    };
    SpringML* nearest = nullptr;
    for (SpringML* s : g.lattice()->getSprings())
        if (s != dry && (nearest == nullptr || (midpoint(s) - kPlace).mag() < (midpoint(nearest) - kPlace).mag()))
            nearest = s;
    ASSERT_NE(nearest, nullptr);
    SpringML* furthest = nullptr;
    for (SpringML* s : g.lattice()->getSprings())
        if (s != dry && (midpoint(s) - kPlace).mag() <= reach && cellX(midpoint(s)) > cellX(midpoint(nearest)) &&
            (furthest == nullptr || cellX(midpoint(s)) > cellX(midpoint(furthest))))
            furthest = s;
    ASSERT_NE(furthest, nullptr) << "no spring in reach of the place in a cell further along x";

    double aperture = kCrackAperture;
    for (SpringML* s : {nearest, furthest}) {
        s->setBroken(true);
        g.fluidNetwork()->createFJointAtSpring(s, g.lattice(), false, true, &aperture);
        ASSERT_NE(s->fjoint(), nullptr);
    }
    nearest->fjoint()->pressure = 1e6;
    furthest->fjoint()->pressure = 2e6;

    container.sample(1);
    ASSERT_EQ(container.getRecordSize(), 2);
    std::vector<double> values(2, -1.0);
    container.getRecord(container.getRecordCount() - 1, values.data(), 2);
    EXPECT_EQ(values[1], 1e6);
    EXPECT_EQ(history->spring(), nearest);
    EXPECT_EQ(model.histories[0].referencePoint, nearest->fjoint()->position) << "the request shows the joint's place";
}

TEST_F(CycleFluid, PressurePassesFollowTheSubStepSettings) {
    FluidJoint& net = *g.fluidNetwork();
    FJoint* injector = openCentralCrack();
    ASSERT_NE(injector, nullptr);
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    g.values().allowApertureChange = false;
    const auto fluidOnly = [&](double span) { g.cycle(span, 1.0, false, false, false, true, false, false, false); };
    fluidOnly(dtm);
    const double rate = 1e-6;  // m3/s
    injector->injectionRate = rate;

    // One fluid step of a lone joint: the injected volume compresses the fluid of its disc.
    const double p0 = injector->pressure;
    const double t0 = g.values().simulationTime;
    const unsigned int steps0 = g.values().fluidStepCount;
    fluidOnly(0.5 * dtm);
    ASSERT_EQ(g.stepCount(), 1u);
    const double dt = g.values().simulationTime - t0;
    EXPECT_NEAR(dt, dtm, 1e-12 * dtm);
    const double r = injector->averageLength.toDouble();
    const double volume = std::numbers::pi * net.settings().fluidJointFactor * r * r * kCrackAperture;
    const double expected = net.fluids().modelFluid().bulkModulus * rate * dt / volume;
    EXPECT_NEAR(injector->pressure - p0, expected, 1e-9 * expected);
    EXPECT_EQ(g.values().fluidStepCount, steps0 + 1) << "the fluid step count goes on over calls";

    // Sub-steps on with a maximum of none: the steps advance the time but pass no fluid.
    g.values().substepActive = true;
    g.values().substepMax = 0;
    const double p1 = injector->pressure;
    const double t1 = g.values().simulationTime;
    fluidOnly(2.5 * dtm);
    EXPECT_EQ(g.stepCount(), 3u);
    EXPECT_NEAR(g.values().simulationTime - t1, 3.0 * dtm, 1e-9 * dtm);
    EXPECT_EQ(injector->pressure, p1);
}

TEST_F(CycleFluid, MatrixFlowSubStepsSpreadThePorePressureWhenAskedFor) {
    ASSERT_NE(openCentralCrack(), nullptr);
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    g.values().allowApertureChange = false;

    // A permeable rock (the lattice value of the material's permeability) and one loaded
    // spring at the block's edge, away from the crack.
    using P = voduzavavedur::LatticeMaterialParameters;
    std::vector<P::Row> rows;
    for (int i = 0; i < g.lattice()->materialParameters().count(); ++i) {
        P::Row row = g.lattice()->materialParameters().row(i);
        row[P::Permeability] = 1e-15;
        rows.push_back(row);
    }
    g.lattice()->materialParameters().assign(rows);
    SpringML* loaded = nullptr;
    for (SpringML* s : g.lattice()->getSprings())
        if (!s->broken() && s->fjoint() == nullptr) {
            loaded = s;
            break;
        }
    ASSERT_NE(loaded, nullptr);
    loaded->setPorePressure(1e6);
    const auto fluidOnly = [&](double span, bool matrix) {
        g.cycle(span, 1.0, matrix, false, false, true, false, false, false);
    };

    // Without the option the matrix stands still and its clock follows nothing.
    fluidOnly(3.0 * dtm, false);
    EXPECT_EQ(loaded->porePressure(), 1e6);
    EXPECT_EQ(g.matrixFlowTime(), 0.0);

    const double before = g.values().simulationTime;
    fluidOnly(20.0 * dtm, true);
    const double step = g.matrixFlowTimestep();
    ASSERT_GT(step, 0.0);
    EXPECT_LT(loaded->porePressure(), 1e6);
    int raised = 0;
    for (const SpringML* s : g.lattice()->getSprings())
        if (s != loaded && s->fjoint() == nullptr && s->porePressure() > 0.0) ++raised;
    EXPECT_GT(raised, 0) << "the pressure spread to the neighbours";
    // The matrix clock caught up with the start of the last fluid step, in whole sub-steps
    // from where it stood.
    EXPECT_GE(g.matrixFlowTime(), g.values().simulationTime - dtm * 1.000001);
    EXPECT_LT(g.matrixFlowTime(), g.values().simulationTime + std::min(step, 10.0 * dtm));
    EXPECT_GT(g.matrixFlowTime(), before);
}

TEST_F(CycleFluid, InjectedFluidCoolsTheRockAsHeatAndFluidRunTogether) {
    FluidJoint& net = *g.fluidNetwork();
    FJoint* injector = openCentralCrack();
    ASSERT_NE(injector, nullptr);
    SpringML* source = injector->spring;
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    g.cycle(dtm, 1.0, false, true, false, true, false, false, false);

    // Rock at 80 C conducting heat with a thermal step of about two mechanical ones; fluid
    // injected at 20 C.  The injection joint holds injected fluid only, as a cluster's does.
    constexpr double rock = 80.0;
    constexpr double injected = 20.0;
    using P = voduzavavedur::LatticeMaterialParameters;
    auto setThermal = [&](double capacity) {
        std::vector<P::Row> rows;
        for (int i = 0; i < g.lattice()->materialParameters().count(); ++i) {
            P::Row row = g.lattice()->materialParameters().row(i);
            row[P::ThermalConductance] = 1.0;
            row[P::HeatCapacity] = capacity;
            rows.push_back(row);
        }
        g.lattice()->materialParameters().assign(rows);
        return g.lattice()->computeThermalTimestep();
    };
    const double unit = setThermal(1.0);
    ASSERT_GT(unit, 0.0);
    const double thermalStep = setThermal(2.0 * dtm / unit);
    EXPECT_NEAR(thermalStep, 2.0 * dtm, 1e-9 * dtm) << "the step grows with the heat capacity";
    for (SpringML* s : g.lattice()->getSprings()) s->setTemperature(rock);
    g.setThermalTime(g.values().simulationTime);
    g.values().thermalActive = true;
    g.values().injectedFluidTemperature = injected;
    injector->secondaryValue = 1.0;
    injector->injectionRate = 1e-5;
    // New joints get their volume when the fluid time step is recomputed; until then they
    // neither take nor give injected fluid.
    g.values().fluidTimeStepUpdateInterval = 1;

    int cycles = 0;
    while (net.getFJointCount() < 4 && cycles < 10) {
        g.cycle(200.0 * dtm, 1.0, false, true, false, true, false, false, true);
        ++cycles;
    }
    ASSERT_GE(net.getFJointCount(), 4) << "the pressurised crack did not grow";
    // Heat conduction kept pace with the fluid steps: it ran up to the start of the last one.
    EXPECT_GE(g.thermalTime(), g.values().simulationTime - g.values().timeStep * 1.000001);
    EXPECT_LT(g.thermalTime(), g.values().simulationTime + thermalStep * 1.000001);
    // The injection spring took the fluid's temperature and kept it while the rock conducted.
    EXPECT_TRUE(injector->temperatureFront);
    EXPECT_EQ(source->temperature(), injected);
    // The injected fluid moved out into the new joints.
    // The rock around cooled, and a stable scheme keeps every temperature between the two.
    int cooled = 0;
    for (const SpringML* s : g.lattice()->getSprings()) {
        EXPECT_GE(s->temperature(), injected - 1e-9);
        EXPECT_LE(s->temperature(), rock + 1e-9);
        if (s->fjoint() == nullptr && s->temperature() < rock - 1e-6) ++cooled;
    }
    EXPECT_GT(cooled, 0);
}

// What a run of the leaking injection below leaves: the time, each node's position and
// velocity and each joint's state, with the fluid steps done beside the motion.
struct InjectionOutcome {
    std::vector<double> values;
    std::uint64_t ahead = 0;     // fluid steps done beside the motion
    std::uint64_t expected = 0;  // steps with a step after them in their call and no record taken
    double leakedOff = 0.0;      // m3, over the joints
    int clusterJoints = 0;       // joints of the cluster at the end
};

constexpr unsigned kInjectionSampling = 7;  // the history sampling interval of the runs

// Four calls of 100 mechanical steps of the injection block on a pool of `threads` threads (0:
// none), with a history record every kInjectionSampling steps and a cycle observer when
// observed.  The crack's joints leak off (at a rate that follows the time) once they are in the
// cluster: every node lies on the cluster's first step, or, with spreading, the crack's end
// nodes alone, so that the links spread over the springs that break.  The facade must exist
// before (made, it would install a pool of its own).
InjectionOutcome runLeakingInjection(unsigned threads, bool observed, bool spreading) {
    solvertest::PoolScope pool(threads);
    facadetest::facade().setHistSamplingInterval(static_cast<int>(kInjectionSampling));
    InjectionOutcome o;
    ModelData model;
    injectionblock::describe(model);
    model.carterLeakOffOption = true;
    model.fluidProperties["Water"].carterLeakOffCoefficient = 1e-6;    // m/s^0.5
    model.fluidProperties["Water"].carterSpurtLossCoefficient = 1e-4;  // m
    RecordingOutput out;
    Global g{&out};
    EXPECT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    if (!g.hasFluidNetwork()) return o;
    g.values().allowApertureChange = true;
    FJoint* injector = injectionblock::openCentralCrack(g, 1e-4);
    if (injector == nullptr) return o;
    voduzavavedur::Clust* cluster =
        g.lattice()->addCluster(nullptr, kavoro::DVect(), 0.1, {}, 0, false, 1, 0.01, 1.0, 0.0,
                                voduzavavedur::Clust::CasedCluster, 0, kavoro::DVect(), kavoro::DVect(), QString());
    cluster->setActiveFlag(true);
    auto& nodes = g.lattice()->getNodes();
    const auto link = [cluster](voduzavavedur::Node& n) {
        n.setConnectivityPath(cluster, static_cast<std::uint64_t>(cluster->getId()));
        n.setPathIndex(1);
    };
    if (spreading) {
        for (std::int64_t n : {injector->spring->end1(), injector->spring->end2()})
            link(*nodes[static_cast<std::size_t>(n)]);
    } else {
        for (voduzavavedur::Node* n : nodes) link(*n);
    }
    const double dtm = g.values().mechanicalTimeStep;
    g.setFluidMaxTimestep(dtm);
    PhaseLog log;
    if (observed) g.setCycleObserver(&log);
    injector->injectionRate = 1e-5;
    for (int call = 0; call < 4; ++call) {
        g.cycle(100.0 * dtm, 1.0, false, true, false, true, false, false, false);
        for (unsigned step = 2; step < g.stepCount(); ++step)
            if (step % kInjectionSampling != 0) ++o.expected;
    }
    g.setCycleObserver(nullptr);
    facadetest::facade().setHistSamplingInterval(2000);
    o.ahead = g.fluidStepsAhead();
    o.values.push_back(g.values().simulationTime);
    for (const voduzavavedur::Node* n : nodes) {
        if (n == nullptr) continue;
        for (int k = 0; k < 3; ++k) {
            o.values.push_back(n->position()[k]);
            o.values.push_back(n->velocity()[k]);
        }
    }
    for (const FJoint* j : g.fluidNetwork()->fjoints()) {
        o.values.push_back(j->pressure);
        o.values.push_back(j->aperture);
        o.values.push_back(j->volume);
        o.values.push_back(j->leakoffVolume);
        o.leakedOff += j->leakoffVolume;
        if (j->cluster == cluster) ++o.clusterJoints;
    }
    return o;
}

// On several threads a step whose history sample does nothing has the calling thread do the
// next step's fluid step while the pool moves the nodes.  The crack grows as on one thread, bit
// for bit; the steps that take a history record, the last step of each call and every step of
// an observed cycle keep the plain order.
TEST(CycleFluidThreads, TheNextFluidStepBesideTheMotionGivesTheBitsOfOneThread) {
    facadetest::facade().setCanceled(false);
    const InjectionOutcome serial = runLeakingInjection(0, false, false);
    ASSERT_GT(serial.values.size(), 1u);
    EXPECT_EQ(serial.ahead, 0u);
    EXPECT_GT(serial.leakedOff, 0.0);
    const InjectionOutcome parallel = runLeakingInjection(4, false, false);
    EXPECT_GT(parallel.expected, 0u);
    EXPECT_EQ(parallel.ahead, parallel.expected);
    EXPECT_EQ(parallel.values, serial.values);
    const InjectionOutcome watched = runLeakingInjection(4, true, false);
    EXPECT_EQ(watched.ahead, 0u);
    EXPECT_EQ(watched.values, serial.values);
}

// The links to the cluster spread over the springs that break, inside the spring loop.  On
// several threads a visit would find a neighbour's link carried or not as the threads' timing
// had it, and the joints would start leaking off in other steps: the runs give the bits of one
// thread, every time.
TEST(CycleFluidThreads, ClusterLinksSpreadAsOnOneThread) {
    facadetest::facade().setCanceled(false);
    const InjectionOutcome serial = runLeakingInjection(0, false, true);
    ASSERT_GT(serial.values.size(), 1u);
    EXPECT_GT(serial.clusterJoints, 2) << "the links did not spread";
    EXPECT_GT(serial.leakedOff, 0.0);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const InjectionOutcome parallel = runLeakingInjection(4, run == 0, true);
        EXPECT_EQ(parallel.clusterJoints, serial.clusterJoints);
        EXPECT_EQ(parallel.values, serial.values);
    }
}

TEST(CycleFluidWithoutNetwork, RunsMechanicsOnly) {
    facadetest::facade().setCanceled(false);
    ModelData dry;
    smallblock::describe(dry, 2.0, 50.0, true);
    RecordingOutput quiet;
    Global plain(&quiet);
    ASSERT_EQ(plain.init(&dry, false, QString(), {}, false), nullptr);
    ASSERT_FALSE(plain.hasFluidNetwork());
    const double dt = plain.values().mechanicalTimeStep;
    plain.cycle(2.5 * dt, 1.0, false, true, false, true, false, false, false);
    EXPECT_EQ(plain.stepCount(), 3u);
    EXPECT_NEAR(plain.values().simulationTime, 3.0 * dt, 1e-9 * dt);
    EXPECT_FALSE(plain.values().fluidInitialised);
    EXPECT_EQ(plain.values().fluidStepCount, 0u);
}

// With fluid flow on and no fluid joint to limit it, the fluid step would be the maximum fluid
// time step (the model's default is 1 s): a span of a few mechanical steps would pass in one
// step whose mass scaling freezes the lattice.  The mechanical step bounds the step instead.
TEST_F(CycleFluid, EmptyNetworkAdvancesInMechanicalSteps) {
    ASSERT_EQ(g.fluidNetwork()->getFJointCount(), 0);
    const double dtm = g.values().mechanicalTimeStep;
    ASSERT_GT(dtm, 0.0);
    ASSERT_GT(g.values().maxFluidTimeStep, 100.0 * dtm) << "the maximum alone would not bound the step";
    const double steps = 20.0;
    cycle(steps * dtm, true);
    EXPECT_EQ(g.values().stepCount, static_cast<unsigned int>(steps));
    EXPECT_DOUBLE_EQ(g.values().timeStep, dtm);
    EXPECT_DOUBLE_EQ(g.values().timeStepRatioSquared, 1.0);
    EXPECT_NEAR(g.values().simulationTime, steps * dtm, 1e-9 * dtm);
}

}  // namespace cyclefluid_test
