// The flow law of the fracture fluid network, element by element: pipe conductance by the
// cubic law and its corrections, the throttling of flow by the upstream joint's saturation,
// the fluid property records and the flow calibration table.

#include "fluid/flowkernels.h"
#include "fluidtesting.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/proppantproperties.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace flowkernels = voduzavavedur::flowkernels;

namespace fluid_kernels_test {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::FlowContext;
using voduzavavedur::FluidJoint;
using voduzavavedur::FluidRecord;
using voduzavavedur::Pipe;
using fluidtest::FluidModel;

// Two joints 0.8 m apart joined by one pipe of aperture 1e-4 m, both counted with one pipe.
struct PipePair : FluidModel {
    FJoint* a;
    FJoint* b;
    Pipe* pipe;
    PipePair() {
        a = addJoint(DVect(0.0), 1e-4);
        b = addJoint(DVect(0.8, 0.0, 0.0), 1e-4);
        net->connectFJoints();
        net->runSetUpLoops();
        pipe = net->pipes()[0];
        // The later joint searches the earlier ones: b is end 1, a end 2.
        EXPECT_EQ(pipe->joint1, b);
    }
    double conductance(double dh = 0.0, double h1 = 1.0, double h2 = 1.0) {
        const FlowContext c = voduzavavedur::makeFlowContext(*net, false);
        const double b = pipe->getCappedAperture();
        const flowkernels::PipeFluid f = flowkernels::pipeFluid(*pipe, c, b, true);
        return flowkernels::pipeConductance(*pipe, c, b, f, h1, h2, dh, false, false).value;
    }
};

TEST(FluidConductance, CubicLawSharesTheConductanceAmongThePipeEnds) {
    // 8 v b^3 Cf / (N1 + N2) with Cf = 1 / (12 mu): 8 x 1e-12 / (12 x 1e-3) / 2 = 3.3333e-10.
    PipePair p;
    ASSERT_EQ(p.net->getPipeCount(), 1);
    EXPECT_EQ(p.a->pipeCount, 1);
    EXPECT_NEAR(p.pipe->conductance, 8e-12 / 12e-3 / 2.0, 1e-22);
    EXPECT_NEAR(p.conductance(), 3.3333333333333e-10, 1e-22);
    // Each end counted with three pipes: the share falls to 2/6.
    p.a->pipeCount = 3;
    p.b->pipeCount = 3;
    EXPECT_NEAR(p.conductance(), 8e-12 / 12e-3 / 6.0, 1e-22);
    // The calibration factor scales it.
    p.net->setFlowCalibrationFactor(0.5);
    EXPECT_NEAR(p.conductance(), 0.5 * 8e-12 / 12e-3 / 6.0, 1e-22);
}

TEST(FluidConductance, SetUpSumsConductancesAndHalfLengthsAtTheEnds) {
    PipePair p;
    // The sums are accumulators with a quantum of 2^-64 (5.4e-20) per term.
    const double cond = 8e-12 / 12e-3 / 2.0;
    EXPECT_NEAR(p.a->conductanceSum.toDouble(), cond, 6e-20);
    EXPECT_NEAR(p.b->weightedConductance.toDouble(), cond * 0.8, 6e-20);
    EXPECT_DOUBLE_EQ(p.a->averageLength.toDouble(), 0.4);
    EXPECT_DOUBLE_EQ(p.pipe->length, 0.8);
}

TEST(FluidConductance, AFullFlowStepCountsEachPipeOnceInTheTimeStep) {
    // The passes of a full flow step in the model driver's order: the conductance pass, the
    // pipe-flow pass that recomputes the conductances, then the time step.  Nothing changed
    // since the set-up, so the step must be the one the set-up's conductance pass gives, and
    // each end's sum must hold the pipe's conductance once.
    PipePair p;
    p.net->runClearConductanceSums();
    p.net->runConductancePass();
    p.net->computeFluidTimeStep();
    const double alone = p.net->fTimeStep();
    ASSERT_LT(alone, 1e20) << "the joints bound the step";

    p.net->runClearConductanceSums();
    p.net->runConductancePass();
    p.net->runFlowPass(false, true);
    for (const FJoint* end : {p.a, p.b}) {
        EXPECT_NEAR(end->conductanceSum.toDouble(), p.pipe->conductance, 6e-20);
        EXPECT_NEAR(end->weightedConductance.toDouble(), p.pipe->conductance * p.pipe->length, 6e-20);
    }
    p.net->computeFluidTimeStep();
    EXPECT_EQ(p.net->fTimeStep(), alone);
}

TEST(FluidConductance, SlurryCorrectionsDivideTheConductance) {
    struct Case {
        int mode;
        double concentration;
        double factor;  // expected divisor, worked out by hand
    } cases[] = {
        {2, 0.35, std::pow(1.0 / 0.5, 2.5)},  // Nolte, n = 1: 1 / (1 - 0.35/0.7)^2.5 = 5.657
        {2, 0.7, 100.0},                      // at cmax: divided by 100
        {2, 0.9, 100.0},                      // above cmax as well
        {0, 0.35, 1.0},                       // no proppant effect
        // Keck, n = 1, no flow yet: (1 + 0.75 (e^1.25 - 1) x 1.25 x 0.35 / 0.5)^2
        {1, 0.35, std::pow(1.0 + 0.75 * (std::exp(1.25) - 1.0) * 1.25 * 0.35 / 0.5, 2.0)},
    };
    for (const Case& c : cases) {
        PipePair p;
        p.net->settings().proppantEffectMode = c.mode;
        p.net->settings().maxProppantFraction = 0.7;
        p.a->proppantConcentration = c.concentration;
        p.b->proppantConcentration = c.concentration;
        EXPECT_NEAR(p.conductance() * c.factor, 8e-12 / 12e-3 / 2.0, 1e-20)
            << "mode " << c.mode << " pc " << c.concentration;
    }
}

TEST(FluidConductance, PowerLawFluidFollowsTheGradientWithinItsViscosityBounds) {
    PipePair p;
    FluidRecord& f = p.net->fluids().records()[0];
    f.behaviorIndex = 0.5;
    const double q0 = 8.0 * 1e-12 / (12.0 * 2);
    const double cf = f.flowCoefficient;  // unchanged by n here: the record is not recomputed
    // g = |b dh / L|^(1/n - 1) = (1e-4 x 2e5 / 0.8)^1 = 25.
    EXPECT_NEAR(p.conductance(2e5, 1e6, 1.2e6), 12.0 * q0 * cf * 25.0, 1e-18);
    // Equal heads: no conductance; a lower bound only lowers, an upper bound raises to Q0/mu_up.
    EXPECT_EQ(p.conductance(0.0, 1e6, 1e6), 0.0);
    f.lowerBoundViscosity = 1e-3;
    EXPECT_EQ(p.conductance(0.0, 1e6, 1e6), 0.0);
    f.upperBoundViscosity = 2e-3;
    EXPECT_NEAR(p.conductance(0.0, 1e6, 1e6), q0 / 2e-3, 1e-22);
}

TEST(FluidConductance, PackedProppantWithoutWellboreFlowConductsNothing) {
    PipePair p;
    p.a->proppantStress = 1e6;
    EXPECT_EQ(p.conductance(), 0.0);
    // Nor does the joint report a conductivity, in either unit system.
    ASSERT_EQ(voduzavavedur::Global::instance, p.global.get());
    ASSERT_EQ(p.global->getFBoreholeContainer(), nullptr);
    EXPECT_EQ(p.a->getConductivity(false, -1.0), 0.0);
    EXPECT_EQ(p.a->getConductivity(true, -1.0), 0.0);
}

TEST(FluidConductance, PackedProppantConductsThroughThePack) {
    // Pack tables of the wellbore flow: a permeability of 1e-10 m2 at 0 MPa rising to 3e-10 m2
    // at 20 MPa, and conductivity curves at 0.05 and 0.15 kg/m2.  The pipe (b = 1e-4 m, two
    // ends, mu = 1e-3 Pa s, v = 1) carries the mean stress of its ends: (1e6 + 0) / 2 Pa.
    voduzavavedur::ProppantProperties pack;
    pack.proppantDensity = 2500.0;
    pack.permeabilityTable = {{1e-10, 0.0}, {3e-10, 20.0}};
    pack.conductivityCurves = {{0.05, {{0.0, 2e-13}, {10.0, 1e-13}}}, {0.15, {{0.0, 6e-13}, {10.0, 3e-13}}}};
    // At 0.5 MPa the curves give 1.95e-13 and 5.85e-13 m3; the areal load of the pipe is
    // b x mean concentration x 2500 kg/m3.
    struct Case {
        int method;
        double concentration;  // of both ends
        double expected;       // m3/(s Pa), by hand
    } cases[] = {
        // 1e-4 x 1.05e-10 / (2 x 1e-3), whatever the concentration
        {0, 0.0, 5.25e-12},
        {0, 0.4, 5.25e-12},
        // 0.025 kg/m2, below the first curve: 1.95e-13 x 0.025 / 0.05 / 2e-3
        {1, 0.1, 4.875e-11},
        // 0.1 kg/m2, halfway between the curves: 3.9e-13 / 2e-3
        {1, 0.4, 1.95e-10},
        // 0.2 kg/m2, above the last curve: 5.85e-13 / 2e-3
        {1, 0.8, 2.925e-10},
    };
    for (const Case& c : cases) {
        PipePair p;
        pack.permeabilityMethod = c.method;
        p.net->setProppantProperties(&pack);
        p.a->proppantStress = 1e6;
        p.a->proppantConcentration = c.concentration;
        p.b->proppantConcentration = c.concentration;
        EXPECT_NEAR(p.conductance(), c.expected, 1e-12 * c.expected)
            << "method " << c.method << " concentration " << c.concentration;
        // Without viscosity the pack conducts nothing.
        p.net->fluids().records()[0].viscosity = 0.0;
        EXPECT_EQ(p.conductance(), 0.0);
    }

    // The light pass of the flow step keeps the cubic law for packed pipes too.
    PipePair p;
    p.net->setProppantProperties(&pack);
    p.a->proppantStress = 1e6;
    const FlowContext c = voduzavavedur::makeFlowContext(*p.net, false);
    const double b = p.pipe->getCappedAperture();
    const flowkernels::PipeFluid f = flowkernels::pipeFluid(*p.pipe, c, b, true);
    EXPECT_NEAR(flowkernels::pipeConductance(*p.pipe, c, b, f, 1.0, 1.0, 0.0, true, false).value,
                8e-12 / 12e-3 / 2.0, 1e-22);
}

TEST(FluidConductance, FixedApertureCapLimitsTheFlowAperture) {
    PipePair p;
    p.net->settings().allowApertureChange = true;
    p.net->settings().apertureCapMode = voduzavavedur::FlowSettings::FixedCap;
    p.net->settings().fixedApertureCap = 5e-5;
    EXPECT_DOUBLE_EQ(p.pipe->getCappedAperture(), 5e-5);
    EXPECT_DOUBLE_EQ(p.a->getCappedAperture(), 5e-5);
    EXPECT_NEAR(p.conductance(), 8.0 * 1.25e-13 / 12e-3 / 2.0, 1e-24);
    p.net->settings().allowApertureChange = false;
    EXPECT_DOUBLE_EQ(p.pipe->getCappedAperture(), 1e-4);
}

TEST(FluidFlow, UpstreamSaturationThrottlesThePipeFlow) {
    // dh = 1e5 Pa from end 2 (a) into end 1 (b), or the other way round (reversed); Q = dh x
    // cond, throttled by s^2 (3 - 2 s) of the upstream end; positive flow runs from end 2 into
    // end 1.
    struct Case {
        double upstream;
        double downstream;
        double share;
        bool reversed;
    } cases[] = {{1.0, 0.0, 1.0, false}, {0.5, 0.0, 0.5, false}, {0.0, 1.0, 0.0, false}, {0.0, 0.0, 0.0, false},
                 {1.0, 0.0, 1.0, true},  {0.5, 1.0, 0.5, true},  {0.0, 1.0, 0.0, true}};
    for (const Case& c : cases) {
        PipePair p;
        FJoint* up = c.reversed ? p.b : p.a;
        FJoint* down = c.reversed ? p.a : p.b;
        up->pressure = 1e5;
        up->saturation = c.upstream;
        down->saturation = c.downstream;
        p.net->setFTimeStep(1.0);
        p.net->runFlowPass(false, true);
        const double q = (c.reversed ? -1e5 : 1e5) * 8e-12 / 12e-3 / 2.0;
        EXPECT_NEAR(p.pipe->flowRate, c.share * q, 1e-20)
            << "upstream saturation " << c.upstream << (c.reversed ? " from end 1" : " from end 2");
        EXPECT_EQ(p.a->flowRate.toDouble(), -p.b->flowRate.toDouble());
        EXPECT_DOUBLE_EQ(p.net->getMaxFlowRate(), std::fabs(p.pipe->flowRate));
    }
}

TEST(FluidFlow, EmptyJointPushesNoFluidWhateverItsHead) {
    // Both ends empty, no pressure difference but a head from gravity: the upper empty joint
    // pushes nothing.
    PipePair p;
    p.net->settings().gravity = 9.81;
    p.a->position = DVect(0.0, 0.0, 1.0);
    p.net->runFlowPass(false, true);
    EXPECT_EQ(p.pipe->flowRate, 0.0);
    // Once it is full, its weight drives fluid down into the empty joint.
    p.a->saturation = 1.0;
    p.net->runFlowPass(false, true);
    EXPECT_NEAR(p.pipe->flowRate, 1000.0 * 9.81 * 1.0 * 8e-12 / 12e-3 / 2.0, 1e-18);
}

TEST(FluidRecords, RecordsComeInNameOrderWithSIValuesAndTheSelectedFluid) {
    voduzavavedur::ModelData model;
    model.fluidProperties.clear();
    voduzavavedur::FluidProperty gel;
    gel.name = "gel";
    gel.density = 8.33;   // lb/gal
    gel.viscosity = 1.0;  // cP
    gel.flowBehaviorIndex = 0.5;
    gel.flowConsistencyIndex = 0.01;  // lbf s^n / ft2
    gel.carterLeakOffCoefficient = 1e-3;   // ft/s^0.5
    gel.carterSpurtLossCoefficient = 0.02;  // ft
    voduzavavedur::FluidProperty water;
    water.name = "Water";
    water.viscosity = 1.0;
    model.fluidProperties["gel"] = gel;
    model.fluidProperties["Water"] = water;
    model.useFieldUnits = true;
    model.fluidSettings.fluidType = QStringLiteral("GEL");
    model.fluidSettings.baseFluidType = QStringLiteral("none");

    voduzavavedur::FluidTable table;
    table.setUp(model);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.records()[0].name, "Water");  // 'W' sorts before 'g'
    EXPECT_EQ(table.fluidIndex(), 1);             // letter case ignored
    EXPECT_TRUE(table.singleFluid());
    const FluidRecord& g = table.records()[1];
    EXPECT_NEAR(g.density, 998.154, 1e-3);
    EXPECT_DOUBLE_EQ(g.viscosity, 0.001);
    EXPECT_DOUBLE_EQ(g.carterLeakoffCoefficient, 3.048e-4);
    EXPECT_DOUBLE_EQ(g.carterSpurtLoss, 6.096e-3);
    // Power law: n / (2 (2K)^(1/n) (1 + 2n)) with K = 0.4788 Pa s^0.5: 0.5 / (2 x 0.9170 x 2).
    const double k = 0.01 * 47.88025898;
    EXPECT_NEAR(g.flowCoefficient, 0.5 / (2.0 * (2.0 * k) * (2.0 * k) * 2.0), 1e-12);
    EXPECT_NEAR(table.records()[0].flowCoefficient, 1.0 / (12.0 * 0.001), 1e-9);

    // A base fluid switches to the two-fluid mode; its name must match exactly.
    model.fluidSettings.baseFluidType = QStringLiteral("water");
    model.fluidSettings.highViscosityFluidType = QStringLiteral("gel");
    table.setUp(model);
    EXPECT_FALSE(table.singleFluid());
    EXPECT_EQ(table.baseFluidIndex(), -1);
    EXPECT_EQ(table.highViscosityFluidIndex(), 1);
    // An unknown fluid type keeps the selection.
    model.fluidSettings.fluidType = QStringLiteral("oil");
    table.setUp(model);
    EXPECT_EQ(table.fluidIndex(), 1);
}

TEST(FluidRecords, CalibrationFactorInterpolatesInStoredOrder) {
    using Rows = std::vector<std::pair<double, double>>;
    const Rows rows{{0.6, 1.0}, {1.0, 2.0}, {1.2, 4.0}};
    struct Case {
        Rows rows;
        double x;
        double factor;
    } cases[] = {
        {{}, 0.8, 1.0},  // no table: the cubic law unchanged
        {{{0.5, 3.0}}, 0.8, 3.0},
        {rows, 0.5, 1.0},  // below the first row
        {rows, 0.8, 1.5},  // halfway between 0.6 and 1.0
        {rows, 1.0, 2.0},  // equal to a row: that row's factor (strict comparison)
        {rows, 1.1, 3.0},
        {rows, 1.5, 4.0},                                  // above every row
        {{{0.6, 1.0}, {1.2, 4.0}, {1.0, 2.0}}, 0.8, 2.0},  // out of order: 1.2 is the first row above
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FluidJoint::interpolateCalibrationFactor(c.rows, c.x), c.factor) << "x " << c.x;
    EXPECT_THROW(FluidJoint::interpolateCalibrationFactor({{0.6, 1.0}, {0.6 + 1e-8, 2.0}}, 0.600000005),
                 kavoro::Exception);
}

TEST(FluidFlow, PipeToAnInactiveJointCarriesNothing) {
    PipePair p;
    p.a->pressure = 1e5;
    p.a->saturation = 1.0;
    p.b->spring->addFlags(voduzavavedur::springflags::kInactive);
    EXPECT_FALSE(p.pipe->isActive());
    EXPECT_FALSE(p.b->isActive());
    p.net->runFlowPass(false, true);
    EXPECT_EQ(p.pipe->flowRate, 0.0);
    EXPECT_EQ(p.a->flowRate.toDouble(), 0.0);
}

TEST(FluidFlow, HeldSpringStatesLastUntilTheJointListChanges) {
    PipePair p;
    p.a->pressure = 1e5;
    p.a->saturation = 1.0;
    p.net->runClearConductanceSums();
    const voduzavavedur::SpringStateHold hold(*p.net);
    // Held: the passes keep the states the step's first pass read, active at both ends.
    p.b->spring->addFlags(voduzavavedur::springflags::kInactive);
    p.net->runFlowPass(false, true);
    EXPECT_GT(p.pipe->flowRate, 0.0);
    EXPECT_NEAR(p.a->flowRate.toDouble(), -p.pipe->flowRate, 1e-18);
    // A new joint has no copy yet: the hold ends and the passes read the springs again.
    p.addJoint(DVect(5.0, 0.0, 0.0), 1e-4);
    EXPECT_FALSE(p.net->springStatesHeld());
    p.net->runFlowPass(false, true);
    EXPECT_EQ(p.a->flowRate.toDouble(), 0.0);
}

// A joint at the origin of start aperture 1e-4 m and volume 1e-4 m3, filled to saturation at
// pressure, with a net inflow (m3/s) for the pressure update.
FJoint* addFilledJoint(FluidModel& m, double saturation, double pressure, double inflow) {
    FJoint* j = m.addJoint(DVect(0.0), 1e-4);
    j->startAperture = 1e-4;
    j->volume = 1e-4;
    j->saturation = saturation;
    j->pressure = pressure;
    j->flowRate.fromDouble(inflow);
    return j;
}

TEST(FluidPressureUpdate, SaturationPressureAndDrainageOfOneJoint) {
    // One joint of volume 1e-4 m3 and start aperture 1e-4 m, fluid modulus 1e9 Pa, time step
    // 1 s: an inflow of q m3/s adds q / 1e-4 to a filling joint's saturation, and q x 1e13 Pa
    // to a full joint's pressure.
    struct Case {
        double saturation, pressure, inflow;
        double expectSaturation, expectPressure;
    } cases[] = {
        {0.5, 0.0, 2e-5, 0.7, 0.0},        // filling
        {0.9, 0.0, 3e-5, 1.0, 1e9 * 0.2},  // overflows: the excess fraction is compressed
        {0.2, 0.0, -3e-5, 0.0, 0.0},       // drains below empty: empty, no pressure
        {1.0, 1e5, 1e-8, 1.0, 1e5 + 1e5},  // full: K dV / V
        {1.0, 1e5, -2e-8, 0.9999, 0.0},    // full, pulled below 0: drains to p/K + 1
        // Full without inflow: the pressure stays as it is, and the spring, whose pore
        // pressure is still 0, takes it all the same.
        {1.0, 1e5, 0.0, 1.0, 1e5},
    };
    for (const Case& c : cases) {
        FluidModel m(1e9);
        FJoint* j = addFilledJoint(m, c.saturation, c.pressure, c.inflow);
        m.net->setFTimeStep(1.0);
        m.net->runPressureUpdate(false, false, false);
        EXPECT_NEAR(j->saturation, c.expectSaturation, 1e-12) << "s " << c.saturation << " q " << c.inflow;
        EXPECT_NEAR(j->pressure, c.expectPressure, 1e-3) << "s " << c.saturation << " q " << c.inflow;
        EXPECT_EQ(j->spring->porePressure(), j->pressure);
    }
}

// Where apertures follow the fluid, a joint holds its saturation times a disc of its mean pipe
// half length as thick as its aperture, less what it owes.  One joint of 1 m2 per aperture
// (volume 1e-4 m3 at its aperture of 1e-4 m), fluid modulus 1e9 Pa, time step 1 s, taking a net
// inflow on each of the update's paths: what it holds changes by the inflow exactly, and the
// network's tallies count the volume each path moved.
TEST(FluidPressureUpdate, ApertureChangeKeepsEveryInflowAndOutflowInTheJoint) {
    const double radius = std::sqrt(1.0 / std::numbers::pi);  // 1 m2 of disc
    const auto held = [](const FJoint& j) {
        return j.saturation * j.averageLength.toDouble() * j.averageLength.toDouble() * std::numbers::pi *
                   j.aperture - j.owedVolume;
    };
    struct Case {
        const char* path;
        double saturation, pressure, inflow, limit;
        double overflow, aboveLimit, drain;  // m3 the tallies count
    } cases[] = {
        // Filling to 1.2 of its volume: 0.2 x 1e-4 m3 beyond it widens the joint.
        {"filling joint overflows", 0.9, 0.0, 3e-5, 0.0, 2e-5, 0.0, 0.0},
        // Full at 1e5 Pa, losing 3e-5 m3: the aperture gives it up, and the pressure of
        // 1e5 - 1e9 x 0.3 Pa asks for 0.2999 of the joint as drainage on top.
        {"full joint pulled below zero", 1.0, 1e5, -3e-5, 0.0, 0.0, 0.0, 0.2999 * 0.7e-4},
        // Full, taking 5e-5 m3 with the aperture limited to 1.2e-4 m: 3e-5 m3 beyond it.
        {"full joint beyond the aperture limit", 1.0, 1e5, 5e-5, 1.2e-4, 0.0, 3e-5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FluidModel m(1e9);
        m.net->settings().allowApertureChange = true;
        m.net->settings().apertureLimit = c.limit;
        voduzavavedur::PressureUpdateTallies tallies;
        m.net->setPressureTallies(&tallies);
        FJoint* j = addFilledJoint(m, c.saturation, c.pressure, c.inflow);
        j->averageLength.fromDouble(radius);
        m.net->setFTimeStep(1.0);
        const double before = held(*j);
        m.net->runPressureUpdate(false, false, false);
        EXPECT_NEAR(held(*j) - before, c.inflow, 1e-15);
        EXPECT_GE(j->pressure, 0.0);
        EXPECT_NEAR(tallies.overflow.load(), c.overflow, 1e-15);
        EXPECT_NEAR(tallies.aboveLimit.load(), c.aboveLimit, 1e-15);
        EXPECT_NEAR(tallies.drainAfterOutflow.load(), c.drain, 1e-12);
        m.net->setPressureTallies(nullptr);
    }
}

// Fluid held beyond the aperture limit is given up first when the joint loses fluid: the
// aperture stays at the limit until the joint holds no more than its disc.
TEST(FluidPressureUpdate, FluidHeldBeyondTheApertureLimitLeavesFirst) {
    FluidModel m(1e9);
    m.net->settings().allowApertureChange = true;
    m.net->settings().apertureLimit = 1.2e-4;
    FJoint* j = addFilledJoint(m, 1.0, 1e6, 5e-5);
    j->averageLength.fromDouble(std::sqrt(1.0 / std::numbers::pi));
    m.net->setFTimeStep(1.0);
    m.net->runPressureUpdate(false, false, false);
    ASSERT_NEAR(j->owedVolume, -3e-5, 1e-15);
    j->startAperture = j->aperture;
    j->flowRate.fromDouble(-4e-5);
    m.net->runPressureUpdate(false, false, false);
    EXPECT_NEAR(j->owedVolume, 0.0, 1e-15);
    EXPECT_NEAR(j->aperture, 1.1e-4, 1e-15);
}

TEST(FluidPressureUpdate, HeldSpringStatesGiveTheUpdateOfRefreshedOnes) {
    // The update with the spring states held takes the loop without the tests of the settings
    // that it leaves out; the joints and springs must come out bit for bit as the update that
    // refreshes the states leaves them.
    struct Case {
        double saturation, pressure, inflow, owed;
        bool state;
    } cases[] = {
        {0.5, 0.0, 2e-5, 0.0, true},     // filling
        {0.9, 0.0, 3e-5, 0.0, true},     // overflows
        {0.2, 0.0, -3e-5, 0.0, true},    // drains below empty
        {1.0, 1e5, 1e-8, 0.0, true},     // full
        {1.0, 1e5, 3e-8, 1e-12, true},   // full, the inflow first pays what the joint owes
        {1.0, 1e5, -2e-8, 0.0, true},    // full, pulled below 0
        {0.3, 2e6, 1e-5, 0.0, false},    // held pressure
    };
    // The joint's values and its spring's pore pressure after the update (one model at a time:
    // a process holds one Global).
    const auto update = [](const Case& c, bool holdStates) {
        FluidModel m(1e9);
        FJoint* j = addFilledJoint(m, c.saturation, c.pressure, c.inflow);
        j->owedVolume = c.owed;
        j->state = c.state;
        m.net->setFTimeStep(0.7);
        if (holdStates) {
            const voduzavavedur::SpringStateHold hold(*m.net);
            m.net->runPressureUpdate(false, false, false);
        } else {
            m.net->runPressureUpdate(false, false, false);
        }
        return std::vector<std::uint64_t>{
            std::bit_cast<std::uint64_t>(j->pressure),   std::bit_cast<std::uint64_t>(j->saturation),
            std::bit_cast<std::uint64_t>(j->stiffness),  std::bit_cast<std::uint64_t>(j->owedVolume),
            std::bit_cast<std::uint64_t>(j->aperture),   std::bit_cast<std::uint64_t>(j->spring->porePressure())};
    };
    for (const Case& c : cases) {
        const std::vector<std::uint64_t> refreshed = update(c, false);
        const std::vector<std::uint64_t> held = update(c, true);
        EXPECT_EQ(refreshed, held) << "s " << c.saturation << " q " << c.inflow;
    }
}

TEST(FluidPressureUpdate, HeldPressureAndExcludedJointsStay) {
    FluidModel m(1e9);
    FJoint* held = m.addJoint(DVect(0.0), 1e-4);
    FJoint* excluded = m.addJoint(DVect(2.0, 0.0, 0.0), 1e-4);
    for (FJoint* j : {held, excluded}) {
        j->startAperture = 1e-4;
        j->volume = 1e-4;
        j->saturation = 0.5;
        j->pressure = 2e6;
        j->flowRate.fromDouble(1e-5);
    }
    held->state = false;
    // A joint in an open-hole cluster is left to the cluster's conditions.
    voduzavavedur::Clust openHole(nullptr, DVect(2.0, 0.0, 0.0), 1.0, {}, 1, 1, false, 0, 0.0, 0.0, 0.0,
                                  voduzavavedur::Clust::OpenHole, 0, DVect(), DVect(), QString());
    excluded->spring->setConnectivityPath(&openHole);
    m.net->setFTimeStep(1.0);
    m.net->runPressureUpdate(true, false, false);
    EXPECT_EQ(held->pressure, 2e6);
    EXPECT_EQ(held->saturation, 1.0);  // a held pressure means a full joint
    EXPECT_EQ(excluded->pressure, 2e6);
    EXPECT_EQ(excluded->saturation, 0.5);
    EXPECT_EQ(held->spring->porePressure(), 0.0);  // no copy when skipped
}

TEST(FluidGroups, SaturatedWideJointsShareTheVolumeWeightedPressure) {
    // Aperture cap mode 1 with effect 1 and a cap below the pipe aperture: the flow pass joins
    // the two full ends into one group.
    PipePair p;
    voduzavavedur::FlowSettings& s = p.net->settings();
    s.apertureCapMode = voduzavavedur::FlowSettings::FixedCap;
    s.apertureCapEffect = 1;
    s.fixedApertureCap = 5e-5;
    for (FJoint* j : {p.a, p.b}) {
        j->saturation = 1.0;
        j->volume = 1e-5;
    }
    p.a->pressure = 1e6;
    p.b->pressure = 3e6;
    p.net->setFTimeStep(1e-3);
    p.net->runFlowPass(false, true);
    ASSERT_NE(p.net->groups(), nullptr);
    EXPECT_EQ(p.a->group, p.b->group);
    EXPECT_EQ(p.net->groups()->members.size(), 2);
    // Equal volumes and moduli, and no net inflow once the flows cancel: the mean, 2 MPa.
    p.a->flowRate.fromDouble(0.0);
    p.b->flowRate.fromDouble(0.0);
    p.net->updateGroupAverages(false);
    EXPECT_NEAR(p.net->groups()->pressure, 2e6, 1e-6);
    // With groups present no new ones are formed; deleting them empties the chain.
    p.net->runFlowPass(false, true);
    EXPECT_EQ(p.net->groups()->next, nullptr);
    // An averaged group gives its members its pressure in the pressure update.
    for (FJoint* j : {p.a, p.b}) j->startAperture = 1e-4;
    p.net->runPressureUpdate(false, true, false);
    EXPECT_NEAR(p.a->pressure, 2e6, 1e-6);
    EXPECT_NEAR(p.b->pressure, 2e6, 1e-6);
    p.net->deleteGroups();
    EXPECT_EQ(p.net->groups(), nullptr);
    EXPECT_EQ(p.a->group, nullptr);
}

TEST(FluidGroups, MergingKeepsTheHeadOfTheChain) {
    FluidModel m;
    FJoint* a = m.addJoint(DVect(0.0), 1e-4);
    FJoint* b = m.addJoint(DVect(1.0, 0.0, 0.0), 1e-4);
    voduzavavedur::FJointGroup* older = m.net->createGroup();
    voduzavavedur::FJointGroup* head = m.net->createGroup();
    older->addMember(a);
    head->addMember(b);
    EXPECT_EQ(m.net->groups(), head);
    EXPECT_EQ(head->next, older);
    EXPECT_EQ(older->previous, head);
    // Merging the head into the other leaves that one alone, as head, without links.
    m.net->mergeGroups(older, head);
    EXPECT_EQ(m.net->groups(), older);
    EXPECT_EQ(older->next, nullptr);
    EXPECT_EQ(older->previous, nullptr);
    EXPECT_EQ(older->members, (QList<FJoint*>{a, b}));
    EXPECT_EQ(b->group, older);
}

// A cluster for the tests: kind as given, and with pressure loss the perforation coefficient
// kf (one perforation of diameter 1 and discharge coefficient 1 make kf the factor itself).
std::unique_ptr<voduzavavedur::Clust> makeCluster(int kind, double kf = 0.0) {
    return std::make_unique<voduzavavedur::Clust>(nullptr, DVect(), 1.0, QVector<QPair<double, double>>{}, 0, 1,
                                                  kf != 0.0, 1, 1.0, 1.0, kf, kind, 0, DVect(), DVect(), QString());
}

TEST(FluidClusters, BoundaryPipeAddsPerforationFrictionAndPressureDrop) {
    // kf 1e10, 2 boundary pipes, last flow 1e-5 m3/s, density 1000: R = 1e10 x 1000 x 4 x 1e-5
    // = 4e8 Pa s/m3 in series with the fracture: cond = c0 / (1 + R c0).
    PipePair p;
    // Owned by the lattice, as every cluster of a run: the flow pass totals the pressure drops
    // of the lattice's clusters.
    voduzavavedur::Clust* cluster =
        p.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, true, 1, 1.0, 1.0, 1e10,
                              voduzavavedur::Clust::CasedCluster, 0, DVect(), DVect(), QString());
    ASSERT_DOUBLE_EQ(cluster->perforationCoefficient(), 1e10);
    cluster->pipeCount() = 2;
    p.pipe->boundaryCluster = cluster;
    p.pipe->flowRate = 1e-5;
    const double c0 = 8e-12 / 12e-3 / 2.0;
    EXPECT_NEAR(p.conductance(), c0 / (1.0 + 4e8 * c0), 1e-22);

    // The flow pass adds |dh| / np to the cluster's pressure drop.
    p.a->pressure = 3e5;
    p.a->saturation = 1.0;
    p.net->runFlowPass(false, true);
    EXPECT_DOUBLE_EQ(cluster->pressureDrop, 3e5 / 2.0);
    // Each pass builds the drop anew.
    p.net->runFlowPass(false, true);
    EXPECT_DOUBLE_EQ(cluster->pressureDrop, 3e5 / 2.0);
}

TEST(FluidClusters, ClusterCapAndClusterAttachment) {
    PipePair p;
    auto cluster = makeCluster(voduzavavedur::Clust::CasedCluster);
    cluster->averageAperture = 3e-5;
    voduzavavedur::FlowSettings& s = p.net->settings();
    s.allowApertureChange = true;
    s.apertureCapMode = voduzavavedur::FlowSettings::ClusterCap;
    s.relativeCapFactor = 2.0;
    p.pipe->cluster = cluster.get();
    EXPECT_DOUBLE_EQ(p.pipe->getCappedAperture(), 6e-5);
    EXPECT_DOUBLE_EQ(p.a->getCappedAperture(), 1e-4);  // its spring is in no cluster

    // The first attachment adds the crack's cross-section pi (0.5 / 2)^2 to the pending area
    // increment; the same cluster again changes nothing; another cluster adds nothing but
    // clears the upstream joint.
    p.a->setCluster(cluster.get());
    EXPECT_NEAR(cluster->areaIncrement, 3.141592653589793 * 0.0625, 1e-15);
    EXPECT_EQ(cluster->area, 0.0) << "the area grows only when the increments are folded";
    p.a->upstream = p.b;
    p.a->setCluster(cluster.get());
    EXPECT_NEAR(cluster->areaIncrement, 3.141592653589793 * 0.0625, 1e-15);
    EXPECT_EQ(p.a->upstream, p.b);
    auto other = makeCluster(voduzavavedur::Clust::CasedCluster);
    p.a->setCluster(other.get());
    EXPECT_EQ(other->areaIncrement, 0.0);
    EXPECT_EQ(p.a->upstream, nullptr);
    EXPECT_EQ(p.a->getCluster(), other.get());
}

TEST(FluidClusters, PipeBetweenTwoOpenHoleJointsCarriesNothing) {
    PipePair p;
    auto openHole = makeCluster(voduzavavedur::Clust::OpenHole);
    p.a->pressure = 1e5;
    p.a->saturation = 1.0;
    p.a->spring->setConnectivityPath(openHole.get());
    p.net->runFlowPass(false, true);
    EXPECT_NE(p.pipe->flowRate, 0.0);  // one end outside: flows
    p.b->spring->setConnectivityPath(openHole.get());
    p.pipe->flowRate = 0.0;
    p.net->runFlowPass(false, true);
    EXPECT_EQ(p.pipe->flowRate, 0.0);
}

TEST(FluidLeakoff, CarterLeakoffStartsWithASpurtAndThenFallsWithTheRootOfTime) {
    // A joint of face area V / a = 1 m2 in an active cluster; CL 1e-5 m/s^0.5, CS 1e-4 m.
    FluidModel m;
    FluidRecord& f = m.net->fluids().records()[0];
    f.carterLeakoffCoefficient = 1e-5;
    f.carterSpurtLoss = 1e-4;
    m.net->settings().carterLeakOff = true;
    auto cluster = makeCluster(voduzavavedur::Clust::CasedCluster);
    cluster->setActiveFlag(true);
    FJoint* j = m.addJoint(DVect(0.0), 1e-4);
    FJoint* outside = m.addJoint(DVect(3.0, 0.0, 0.0), 1e-4);
    FJoint* inside = m.addJoint(DVect(-3.0, 0.0, 0.0), 1e-4);
    for (FJoint* x : {j, outside, inside}) x->volume = 1e-4;
    j->setCluster(cluster.get());
    inside->setCluster(cluster.get());
    for (std::int64_t n : {inside->spring->end1(), inside->spring->end2()})
        m.lattice->getNodes()[n]->addFlags(voduzavavedur::nodeflags::kInsideCluster);
    m.net->setFTimeStep(1.0);

    m.global->setSimulationTime(10.0);
    m.net->runFlowPass(false, false);
    EXPECT_EQ(j->leakoffStartTime, 10.0);
    EXPECT_DOUBLE_EQ(j->flowRate.toDouble(), -1e-4);  // the spurt CS A
    EXPECT_DOUBLE_EQ(j->leakoffVolume, 1e-4);
    EXPECT_DOUBLE_EQ(cluster->totalCarterLeakoff, 1e-4);
    EXPECT_EQ(outside->leakoffStartTime, -1.0);  // in no cluster
    EXPECT_EQ(inside->leakoffStartTime, -1.0);   // both ends inside the cluster
    EXPECT_EQ(inside->flowRate.toDouble(), 0.0);

    m.global->setSimulationTime(14.0);
    m.net->runFlowPass(false, false);
    EXPECT_NEAR(j->flowRate.toDouble(), -2.0 * 1e-5 / 2.0, 1e-19);  // 2 CL A / sqrt(4 s)
    EXPECT_NEAR(j->leakoffVolume, 1e-4 + 1e-5, 1e-19);
}

}  // namespace fluid_kernels_test
