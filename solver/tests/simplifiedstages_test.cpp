// The simplified cluster logic's stage activation and stage volumes: rows running at the
// same time keep all their stages active, the idle-step stop rule, and the stage volume sums.

#include "fluidtesting.h"

#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/simplifiedlogic.h"
#include "wellbore/simplifiedstep.h"

#include <gtest/gtest.h>

#include <array>

namespace simplifiedstages_test {

using namespace voduzavavedur;
using kavoro::DVect;

InjectionRate running(double start, double finish, const char* stage) {
    InjectionRate r;
    r.startTime = start;
    r.finishTime = finish;
    r.stageName = QString::fromLatin1(stage);
    return r;
}

// Stages "1-A", "1-B", "2-C" (in that order), one cluster each, over two model boreholes.
struct Stages {
    fluidtest::FluidModel fluid;
    ModelData model;
    SimplifiedLogic logic;
    ClusterVolumeSums sums;
    std::array<Clust*, 3> clusters{};
    SimplifiedStepContext context;

    Stages() {
        model.boreholes.resize(2);
        const char* names[] = {"1-A", "1-B", "2-C"};
        const char* stageNames[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            // Two perforations each, so that plugging can be tried.
            clusters[i] = fluid.lattice->addCluster(nullptr, DVect(2.0 * i, 0, 0), 0.5, {}, 0, false, 2, 0.0, 0.0,
                                                    0.0, 0, 0, {}, {}, QString::fromLatin1(stageNames[i]));
            clusters[i]->setIndices(0, 0, i < 2 ? 0 : 1);
            SimplifiedStage stage;
            stage.name = QString::fromLatin1(names[i]);
            stage.stageName = QString::fromLatin1(stageNames[i]);
            stage.clusters = {clusters[i]};
            logic.stages.append(stage);
        }
        context.model = &model;
        context.lattice = fluid.lattice;
        context.network = fluid.net.get();
        context.sums = &sums;
    }
    std::array<bool, 3> activeStages() const {
        return {logic.stages[0].active, logic.stages[1].active, logic.stages[2].active};
    }
};

TEST(SimplifiedStages, RowsRunningTogetherKeepEveryStageActive) {
    // A later row's visit must not switch off a stage that an earlier row of the same pass
    // activated and that precedes the later row's stage.
    struct Case {
        const char* name;
        std::vector<InjectionRate> first, second;
        double time;
        std::array<bool, 3> active;
    };
    const Case cases[] = {
        {"two boreholes pumping", {running(0, 100, "B")}, {running(0, 100, "C")}, 50.0, {false, true, true}},
        {"rows of one borehole meeting", {running(0, 50, "A"), running(50, 100, "B")}, {}, 50.0, {true, true, false}},
        {"finish time still runs", {running(0, 100, "B")}, {running(0, 100, "C")}, 100.0, {false, true, true}},
        {"one row only", {running(0, 50, "A"), running(50, 100, "B")}, {}, 70.0, {false, true, false}},
        {"stage name of another borehole", {running(0, 100, "C")}, {}, 10.0, {false, false, false}},
    };
    for (const Case& c : cases) {
        Stages s;
        s.model.boreholes[0].injectionRates = c.first;
        s.model.boreholes[1].injectionRates = c.second;
        s.context.stepCount = 1;
        s.logic.updateActiveStages(c.time, s.context);
        EXPECT_EQ(s.activeStages(), c.active) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.clusters[i]->isActive(), c.active[i]) << c.name << " cluster " << i;
    }
}

// In oil-field units a row runs to the very instant its metric row runs to: 0.0077 s is a
// number of minutes that times 60 falls short of 0.0077 s.  A row changed between two steps is
// read with its new times.
TEST(SimplifiedStages, OilFieldRowsRunWhenTheirMetricRowsRun) {
    Stages s;
    s.model.useFieldUnits = true;
    s.model.boreholes[0].injectionRates = {running(0.0, units::Time.convert(0.0077, true), "A")};
    s.context.stepCount = 1;
    s.logic.updateActiveStages(0.0077, s.context);
    EXPECT_TRUE(s.logic.stages[0].active) << "the last instant of the row";

    s.model.boreholes[0].injectionRates[0].finishTime = units::Time.convert(0.005, true);
    s.logic.updateActiveStages(0.0077, s.context);
    EXPECT_FALSE(s.logic.stages[0].active) << "the row was shortened";
    s.model.boreholes[0].injectionRates[0].finishTime = units::Time.convert(0.0149, true);
    s.logic.updateActiveStages(0.0149, s.context);
    EXPECT_TRUE(s.logic.stages[0].active) << "the row was lengthened";
}

TEST(SimplifiedStages, StopsAfterTwoHundredFiftyIdleSteps) {
    Stages s;
    s.logic.lastActiveStep = 7;
    s.context.stepCount = 257;
    EXPECT_NO_THROW(s.logic.updateActiveStages(10.0, s.context));
    s.context.stepCount = 258;
    try {
        s.logic.updateActiveStages(10.0, s.context);
        FAIL() << "no stage active for 251 steps must stop the run";
    } catch (const kavoro::InterruptException& e) {
        EXPECT_TRUE(e.isSafe());
        EXPECT_TRUE(e.state().startsWith(QStringLiteral("Stoping simulation.")));
    }
    // An active stage moves the window.
    s.model.boreholes[1].injectionRates = {running(0, 100, "C")};
    s.context.stepCount = 900;
    s.logic.updateActiveStages(10.0, s.context);
    EXPECT_EQ(s.logic.lastActiveStep, 900);
}

TEST(SimplifiedStages, NewlyActiveStageRefreshesClusterVolumesAndStageVolumesSumClusters) {
    Stages s;
    int refreshes = 0;
    s.context.refreshSpringFluidJoints = [&refreshes] { ++refreshes; };
    FJoint* a = s.fluid.addJoint(DVect(0, 0, 0), 1e-3);
    FJoint* b = s.fluid.addJoint(DVect(0, 0.3, 0), 1e-3);
    FJoint* c = s.fluid.addJoint(DVect(4, 0, 0), 1e-3);
    a->cluster = s.clusters[0];
    b->cluster = s.clusters[0];
    c->cluster = s.clusters[2];
    a->volume = 1.0;
    a->previousVolume = 0.5;
    b->volume = 2.0;
    b->previousVolume = 2.0;
    c->volume = 4.0;
    s.model.boreholes[0].injectionRates = {running(0, 100, "A")};
    s.context.stepCount = 1;
    s.logic.updateActiveStages(10.0, s.context);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(s.clusters[0]->volume, 3.0) << "the cluster volumes were summed for the new stage";
    s.logic.updateActiveStages(20.0, s.context);
    EXPECT_EQ(refreshes, 2) << "no stage became active";

    s.logic.stages[2].feVol = 9.0;
    s.logic.updateStageVolumes(true, true, s.context);
    EXPECT_EQ(s.logic.stages[0].feVol, 3.0);
    EXPECT_EQ(s.logic.stages[0].activeVol, 3.0);
    EXPECT_EQ(s.logic.stages[0].chFeVol, 0.5);
    EXPECT_EQ(s.logic.stages[2].feVol, 0.0) << "an inactive stage gets 0";
    EXPECT_EQ(s.clusters[0]->oldVolume, 3.0) << "shifted before the new sums";

    // A fully plugged cluster counts its plugged volume as fracture volume, nothing as open.
    s.clusters[0]->pluggedVolume = 0.25;
    s.clusters[0]->ballsPlugged = 2;
    s.logic.updateStageVolumes(false, false, s.context);
    EXPECT_EQ(s.logic.stages[0].feVol, 0.25);
    EXPECT_EQ(s.logic.stages[0].activeVol, 0.0);
}

TEST(SimplifiedStages, StagePressureIsTheMeanOfItsOpenClusters) {
    Stages s;
    for (SimplifiedStage& stage : s.logic.stages) stage.pres = 7.0;
    s.clusters[0]->pressure = 3e6;
    s.clusters[0]->ballsPlugged = 2; // plugged: the stage keeps its pressure
    s.clusters[1]->pressure = 4e6;
    s.clusters[1]->ballsPlugged = 1;
    s.logic.stages[2].clusters.append(s.clusters[1]);
    s.clusters[2]->pressure = 2e6;
    s.logic.averageStagePressures();
    EXPECT_EQ(s.logic.stages[0].pres, 7.0);
    EXPECT_EQ(s.logic.stages[1].pres, 4e6);
    EXPECT_EQ(s.logic.stages[2].pres, 3e6);
}

TEST(SimplifiedStages, ScheduledVolumesAndTimeStepLimitByHand) {
    // Row of borehole 1 for stage B from 0 to 100 s, 0.01 -> 0.03 m3/s, 265 -> 530 kg/m3 of
    // proppant of density 2650 (volume fractions 0.1 -> 0.2); the run started at 20 s.
    // At t = 50 s with dt = 2 s:
    //   fluid: m = 51, 2 x (0.01 + 0.02 / 100 x 51) = 0.0404 m3;
    //   proppant from 20 s: m = 31, rate 0.01 + 0.02 / 80 x 31 = 0.01775, fluid 0.0355,
    //   fraction 0.1 + 0.1 / 80 x 31 = 0.13875, proppant 0.13875 x 0.0355 m3;
    //   rate at t: 0.02 m3/s; with an open fracture volume of 1 m3, dt <= 0.002 / 0.02 = 0.1 s.
    // Borehole 1 has a second row (stage A) running at the same instant: only the first
    // running row is credited.
    Stages s;
    InjectionRate b = running(0, 100, "B");
    b.initialRate = 0.01;
    b.finalRate = 0.03;
    b.initialProppantConcentration = 265.0;
    b.finalProppantConcentration = 530.0;
    InjectionRate a = running(50, 60, "A");
    a.initialRate = 5.0;
    a.finalRate = 5.0;
    s.model.boreholes[0].injectionRates = {b, a};
    s.context.proppantDensity = 2650.0;
    s.logic.runStartTime = 20.0;
    s.logic.stages[0].incInjFluid = 0.5;
    s.logic.stages[1].activeVol = 1.0;
    s.logic.stages[1].totInjVol = 1.0;

    double limit = 0.0;
    s.logic.limitTimeStep(50.0, limit, s.context);
    EXPECT_NEAR(limit, 0.1, 1e-15);
    EXPECT_NEAR(s.logic.stages[1].injRate, 0.02, 1e-15);
    EXPECT_EQ(s.logic.stages[0].injRate, 5.0) << "the A row's rate is set too; its stage has no volume to limit";

    double dt = 2.0;
    s.logic.addScheduledVolumes(dt, 50.0, s.context);
    EXPECT_NEAR(s.logic.stages[1].incInjFluid, 0.0404, 1e-15);
    EXPECT_NEAR(s.logic.stages[1].totInjVol, 1.0404, 1e-15);
    EXPECT_NEAR(s.logic.stages[1].propVolInc, 0.13875 * 0.0355, 1e-15);
    EXPECT_NEAR(s.logic.stages[1].totPropInjVol, 0.13875 * 0.0355, 1e-15);
    EXPECT_EQ(s.logic.stages[0].incInjFluid, 0.5) << "a stage no first running row finds keeps its value";

    // Without a running row nothing changes and no stage limits the step.
    s.logic.limitTimeStep(150.0, limit, s.context);
    EXPECT_EQ(limit, 1e30);
}

TEST(SimplifiedStages, RelaxationMovesStagePressureByTheUnbalancedVolume) {
    // p = pres + 1e-6 x relaxationFactor (1) x E (1e10) x u / activeVol (1 m3), so 100 Pa per
    // 0.01 m3 of unbalanced volume; a pressure cut at 0 leaves allZero set and clears drops.
    struct Case {
        const char* name;
        bool firstPass, carter;
        double pres, unbal, chFeVol, expectedPres, expectedUnbal;
        bool allZero;
    };
    const Case cases[] = {
        {"pumped volume", true, false, 1e6, 0.0, 0.0, 1e6 + 100.0, 0.01, false},
        {"less leak-off", true, true, 1e6, 0.0, 0.0, 1e6 + 60.0, 0.006, false},
        {"fracture gained", false, false, 1e6, 0.01, 0.03, 1e6 - 200.0, -0.02, false},
        {"cut at zero", false, false, 100.0, 0.01, 0.03, 0.0, -0.02, true},
    };
    for (const Case& c : cases) {
        Stages s;
        s.model.carterLeakOffOption = c.carter;
        s.logic.relaxationFactor = 1.0;
        SimplifiedStage& stage = s.logic.stages[0];
        stage.active = true;
        stage.pres = c.pres;
        stage.unbalVol = c.unbal;
        stage.incInjFluid = 0.01;
        stage.chFeVol = c.chFeVol;
        stage.activeVol = 1.0;
        s.clusters[0]->carterIncVol = 0.004;
        s.clusters[0]->pressureDrop = 5.0;
        s.logic.stages[2].unbalVol = 3.0; // inactive: cleared
        int writes = 0;
        s.context.writeJointPressures = [&writes](double) { ++writes; };
        double dt = 1.0;
        bool allZero = false;
        s.logic.relaxStagePressures(1e10, dt, c.firstPass, allZero, s.context);
        EXPECT_NEAR(stage.pres, c.expectedPres, 1e-6) << c.name;
        EXPECT_NEAR(stage.unbalVol, c.expectedUnbal, 1e-15) << c.name;
        EXPECT_EQ(allZero, c.allZero) << c.name;
        EXPECT_EQ(s.clusters[0]->pressure, stage.pres) << c.name;
        EXPECT_TRUE(s.clusters[0]->isActive()) << c.name;
        EXPECT_FALSE(s.clusters[2]->isActive()) << c.name;
        EXPECT_EQ(s.logic.stages[2].unbalVol, 0.0) << c.name;
        EXPECT_EQ(s.clusters[0]->carterIncVol, c.carter ? 0.0 : 0.004) << c.name;
        EXPECT_EQ(s.clusters[0]->pressureDrop, c.allZero ? 0.0 : 5.0) << c.name << ": no perforation coefficient";
        EXPECT_EQ(writes, 1) << c.name;
    }
}

TEST(SimplifiedStages, PerforationDropSharesTheStageRateByVolumeGained) {
    // Two clusters of stage 1-B with perforation friction: volume changes 0.3 and 0.1 m3 split
    // the stage rate 0.02 m3/s into 0.015 and 0.005; the first has 1 of 4 perforations
    // plugged: drop target (4/3)^2 x 1000 kg/m3 x k x 0.015^2; the drop moves half way (w
    // 0.5) from its old 1000 Pa, never above the stage pressure.
    Stages s;
    Clust* c = s.fluid.lattice->addCluster(nullptr, DVect(10, 0, 0), 0.5, {}, 0, true, 4, 0.01, 0.8, 1.0, 0, 0, {},
                                           {}, QStringLiteral("B"));
    Clust* d = s.fluid.lattice->addCluster(nullptr, DVect(12, 0, 0), 0.5, {}, 0, true, 4, 0.01, 0.8, 1.0, 0, 0, {},
                                           {}, QStringLiteral("B"));
    ASSERT_GT(c->perforationCoefficient(), 0.0);
    SimplifiedStage& stage = s.logic.stages[1];
    stage.clusters = {c, d};
    stage.active = true;
    stage.pres = 1e7;
    stage.activeVol = 0.0; // the pressure stays
    stage.injRate = 0.02;
    c->volumeChange = 0.3;
    c->ballsPlugged = 1;
    c->pressureDrop = 1000.0;
    d->volumeChange = 0.1;
    s.context.pressureDropRelaxation = 0.5;
    double dt = 1.0;
    bool allZero = true;
    s.logic.relaxStagePressures(1e10, dt, true, allZero, s.context);
    const double k = c->perforationCoefficient();
    const double target = (4.0 / 3.0) * (4.0 / 3.0) * 1000.0 * k * 0.015 * 0.015;
    EXPECT_NEAR(c->pressureDrop, std::min(1e7, 500.0 + 0.5 * target), 1e-9 * target);
    EXPECT_NEAR(d->pressureDrop, std::min(1e7, 0.5 * 1000.0 * k * 0.005 * 0.005), 1e-9 * target);
}

TEST(SimplifiedStages, BalanceHoldsWithinTheAllowedUnbalance) {
    Stages s;
    double dt = 1.0;
    EXPECT_TRUE(s.logic.checkBalance(dt, s.context)) << "the logic is off";
    s.logic.enabled = true;
    s.model.simplifiedUsesSmallestYoungsModulus = false;
    s.model.simplifiedReferenceYoungsModulus = 1e10;
    s.model.simplifiedMaximumUnbalancedVolume = 0.05;
    s.logic.loadParameters(s.model, nullptr);
    SimplifiedStage& stage = s.logic.stages[0];
    stage.active = true;
    stage.pres = 1e6;
    stage.totInjVol = 1.0;
    stage.unbalVol = 0.04; // the fracture gains nothing (no joints): 4 % stays unbalanced
    EXPECT_TRUE(s.logic.checkBalance(dt, s.context));
    stage.unbalVol = 0.06;
    EXPECT_FALSE(s.logic.checkBalance(dt, s.context));
}

TEST(SimplifiedStages, StepChoosesTheTimeStepAndFinishStepPlacesTheProppant) {
    // Stage 1-B's cluster holds one joint of 2 m3 (aperture 1e-3 m); its row pumps 0.01 m3/s
    // with proppant fractions 0.1.  The step may take in 0.2 % of 2 m3: dt <= 0.4 s, times the
    // factor 0.5 = 0.2 s (below the 5 s maximum); pumped 0.002 m3 moves the stage pressure
    // by 1e-6 x 1 x 1e10 x 0.002 / 2 = 10 Pa from the cluster mean of 0.
    Stages s;
    FJoint* j = s.fluid.addJoint(DVect(2, 0, 0), 1e-3);
    j->cluster = s.clusters[1];
    j->volume = 2.0;
    j->previousVolume = 2.0;
    InjectionRate b = running(0, 100, "B");
    b.initialRate = 0.01;
    b.finalRate = 0.01;
    b.initialProppantConcentration = 265.0;
    b.finalProppantConcentration = 265.0;
    s.model.boreholes[0].injectionRates = {b};
    s.context.proppantDensity = 2650.0;
    s.context.fluidTimestepFactor = 0.5;
    s.context.fluidMaxTimestep = 5.0;
    s.context.bridgingAperture = 5e-4;
    s.context.stepCount = 1;
    s.logic.enabled = true;
    s.model.simplifiedUsesSmallestYoungsModulus = false;
    s.model.simplifiedReferenceYoungsModulus = 1e10;
    s.logic.loadParameters(s.model, nullptr);
    double dt = 0.0;
    s.logic.step(10.0, dt, s.context);
    EXPECT_NEAR(dt, 0.2, 1e-15);
    EXPECT_NEAR(s.fluid.net->fTimeStep(), 0.2, 1e-15);
    const SimplifiedStage& stage = s.logic.stages[1];
    EXPECT_TRUE(stage.active);
    EXPECT_NEAR(stage.incInjFluid, 0.002, 1e-15);
    EXPECT_NEAR(stage.pres, 10.0, 1e-9);
    EXPECT_NEAR(s.clusters[1]->pressure, 10.0, 1e-9);
    EXPECT_NEAR(stage.propVolInc, 0.1 * 0.002, 1e-15);

    // The proppant of the step spread over the proppable fracture volume (2 m3).
    s.logic.finishStep(s.context);
    EXPECT_NEAR(s.clusters[1]->stagePropConcInc, 0.0002 / 2.0, 1e-18);
    EXPECT_NEAR(j->proppantConcentration, 0.0001, 1e-18);
}

}  // namespace simplifiedstages_test
