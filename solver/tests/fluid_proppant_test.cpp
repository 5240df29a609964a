// Proppant in the fracture fluid network: what a pipe carries and lets settle, the limits on
// what a joint may take, proppant mass kept through whole flow steps, settling between a
// cluster's joints, the proppant state of a joint that opens or closes, and the group
// averages of pressure and concentration.

#include "fluid/proppantkernels.h"
#include "fluidtesting.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/springkernels.h"
#include "wellbore/clust.h"
#include "wellbore/proppantproperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace proppantkernels = voduzavavedur::proppantkernels;

namespace fluid_proppant_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FlowContext;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::Pipe;
using voduzavavedur::ProppantProperties;
using fluidtest::FluidModel;

// Two full joints of volume 1e-5 m3 and aperture 1e-4 m: a (end 1) at centre1, b (end 2) at
// centre2, joined by one pipe; grains of 2650 kg/m3 and the given diameter.
struct ProppantPair : FluidModel {
    ProppantProperties proppant;
    FJoint* a;
    FJoint* b;
    Pipe* pipe;
    ProppantPair(const DVect& centre1, const DVect& centre2, double diameter = 0.0) {
        proppant.proppantDensity = 2650.0;
        proppant.particleDiameter = diameter;
        proppant.screenOutRatio = 0.05;
        net->setProppantProperties(&proppant);
        a = addJoint(centre1, 1e-4);
        b = addJoint(centre2, 1e-4);
        pipe = net->addPipe(a, b);
        pipe->length = (centre1 - centre2).mag();
        pipe->aperture = 1e-4;
        a->addPipe(pipe);
        b->addPipe(pipe);
        for (FJoint* j : {a, b}) {
            j->volume = 1e-5;
            j->saturation = 1.0;
        }
    }
    double carried(double dt) {
        net->setFTimeStep(dt);
        const FlowContext c = voduzavavedur::makeFlowContext(*net, false);
        return proppantkernels::pipeTransport(*pipe, c, FluidModel::kViscosity, pipe->aperture).proppant;
    }
};

Clust* addCluster(FluidModel& m) {
    Clust* c = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 2, false, 1, 0.01, 0.8, 0.0, Clust::CasedCluster, 0,
                                     DVect(), DVect(), QString());
    c->setActiveFlag(true);
    return c;
}

TEST(FluidProppant, HinderedSettlingFactorAndStokesVelocity) {
    ProppantProperties p;
    EXPECT_EQ(proppantkernels::hinderedFactor(p, 0.3), 1.0);
    p.settlingTable = {{0.4, 0.2}};
    EXPECT_EQ(proppantkernels::hinderedFactor(p, 0.3), 1.0);  // a single point is no table
    p.settlingTable = {{0.9, 0.1}, {0.5, 0.3}, {0.2, 0.5}};
    const struct {
        double cp, h;
    } cases[] = {{0.0, 0.9}, {0.1, 0.9}, {0.2, 0.7}, {0.3, 0.5}, {0.4, 0.35}, {0.5, 0.2}, {0.9, 0.2}};
    for (const auto& k : cases) EXPECT_NEAR(proppantkernels::hinderedFactor(p, k.cp), k.h, 1e-15) << k.cp;

    // (2650 - 1000) kg/m3 x -9.81 m/s2 x (1 mm)^2 / (18 x 1 mPa s) = -0.89925 m/s, also
    // without gravity in the model.
    p.proppantDensity = 2650.0;
    p.particleDiameter = 1e-3;
    EXPECT_NEAR(proppantkernels::settlingVelocity(p, 9.81, 1000.0, 1e-3), -0.89925, 1e-12);
    EXPECT_NEAR(proppantkernels::settlingVelocity(p, 0.0, 1000.0, 1e-3), -0.89925, 1e-12);
}

TEST(FluidProppant, PipeCarriesAtMostHalfTheUpstreamProppantIntoJointsThatTakeIt) {
    ProppantPair p(DVect(0.0), DVect(0.8, 0.0, 0.0));
    p.b->proppantConcentration = 0.2;
    p.a->proppantConcentration = 0.1;
    p.pipe->flowRate = 1e-6;  // from b into a
    // dt Q cp2 = 1 x 1e-6 x 0.2; with 10 s the cap 0.5 x 1e-5 x 0.2 holds.
    EXPECT_NEAR(p.carried(1.0), 2e-7, 1e-20);
    EXPECT_NEAR(p.carried(10.0), 1e-6, 1e-20);
    // Reverse flow carries a's proppant into b.
    p.pipe->flowRate = -1e-6;
    EXPECT_NEAR(p.carried(1.0), -1e-7, 1e-20);
    EXPECT_NEAR(p.carried(100.0), -0.5e-6, 1e-20);

    // The receiving joint refuses proppant: packed bed, at the packing limit, or narrower
    // than screen-out ratio x grain diameter (0.05 x 2.5 mm = 1.25e-4 m).
    p.pipe->flowRate = 1e-6;
    p.a->proppantStress = 1e5;
    EXPECT_EQ(p.carried(1.0), 0.0);
    p.a->proppantStress = 0.0;
    p.a->proppantConcentration = 0.7;
    EXPECT_EQ(p.carried(1.0), 0.0);
    p.a->proppantConcentration = 0.1;
    p.proppant.particleDiameter = 2.5e-3;
    EXPECT_EQ(p.carried(1.0), 0.0);
}

TEST(FluidProppant, SecondFluidFollowsTheFlowAndStaysAFraction) {
    ProppantPair p(DVect(0.0), DVect(0.8, 0.0, 0.0));
    voduzavavedur::FluidRecord gel = p.net->fluids().records()[0];
    gel.name = "Gel";
    gel.viscosity = 0.1;
    p.net->fluids().records().push_back(gel);
    p.net->fluids().select(0, false, 0, 1);
    p.a->fluidFraction = 0.2;
    p.b->fluidFraction = 0.5;
    p.pipe->flowRate = 1e-6;  // from b into a
    const auto moved = [&p](double dt) {
        p.net->setFTimeStep(dt);
        const FlowContext c = voduzavavedur::makeFlowContext(*p.net, false);
        return proppantkernels::pipeTransport(*p.pipe, c, FluidModel::kViscosity, p.pipe->aperture).fluid;
    };
    // dt Q f2, at most half of b's 0.5 x 1e-5 m3 of gel.
    EXPECT_NEAR(moved(1.0), 5e-7, 1e-20);
    EXPECT_NEAR(moved(10.0), 2.5e-6, 1e-20);
    p.pipe->flowRate = -1e-6;
    EXPECT_NEAR(moved(1.0), -2e-7, 1e-20);
    p.b->fluidFraction = 1.0;  // a full joint takes no more
    EXPECT_EQ(moved(1.0), 0.0);

    // The apply step adds the pending change and keeps the fraction within 0 and 1.
    FlowContext c = voduzavavedur::makeFlowContext(*p.net, false);
    p.a->fluidFractionChange = 0.9;
    proppantkernels::applyJointChanges(*p.a, c);
    EXPECT_EQ(p.a->fluidFraction, 1.0);
    EXPECT_EQ(p.a->fluidFractionChange, 0.0);
    p.a->fluidFractionChange = -0.25;
    proppantkernels::applyJointChanges(*p.a, c);
    EXPECT_EQ(p.a->fluidFraction, 0.75);
}

TEST(FluidProppant, GrainsSettleDownAVerticalPipeWithoutFlow) {
    // a 0.5 m below b, no flow, 1 mm grains: S = a vs (z1 - z2) h = 1e-4 x -0.89925 x -0.5,
    // towards the lower end a; the model runs without gravity, so 9.81 m/s2 applies.
    ProppantPair p(DVect(0.0), DVect(0.0, 0.0, 0.5), 1e-3);
    p.b->proppantConcentration = 0.2;
    const double s = 1e-4 * 0.89925 * 0.5;
    EXPECT_NEAR(p.carried(0.01), 0.01 * s * 0.2, 1e-20);
    // Upside down the grains go the other way: from a down into b.
    p.a->position = DVect(0.0, 0.0, 1.0);
    p.a->proppantConcentration = 0.2;
    p.b->proppantConcentration = 0.0;
    EXPECT_NEAR(p.carried(0.01), -0.01 * s * 0.2, 1e-20);
}

TEST(FluidProppant, InjectedProppantIsCarriedAlongAndKept) {
    // Five joints 0.8 m apart in a line (one pipe between neighbours); the first is held at
    // 1 MPa and receives 0.01 of concentration every step through its cluster, the last is
    // held at 0 and collects what arrives.
    fluidtest::PoolScope pool(3);  // the pipe passes meet at the joints from several threads
    FluidModel m;
    ProppantProperties proppant;
    m.net->setProppantProperties(&proppant);
    m.net->settings().clusterProppant = true;
    Clust* c = addCluster(m);
    c->stagePropConcInc = 0.01;
    std::vector<FJoint*> line;
    for (int k = 0; k < 5; ++k) {
        FJoint* j = m.addJoint(DVect(0.8 * k, 0.0, 0.0), 1e-4);
        j->saturation = 1.0;
        line.push_back(j);
    }
    FJoint* source = line.front();
    source->setCluster(c);
    source->pressure = 1e6;
    source->state = false;
    line.back()->state = false;
    m.net->connectFJoints();
    ASSERT_EQ(m.net->pipes().size(), 4);
    m.net->runSetUpLoops();

    double injected = 0.0;
    const auto inJoints = [&line] {
        double sum = 0.0;
        for (const FJoint* j : line) sum += j->proppantConcentration * j->volume;
        return sum;
    };
    for (int step = 0; step < 200; ++step) {
        m.net->computeFluidTimeStep();  // the volumes, before the step's injection
        m.net->runSetClusterProppantIncrements(0.0);
        m.net->runApplyProppantChange();
        injected += 0.01 * source->volume;
        m.step();
        ASSERT_NEAR(inJoints(), injected, 1e-12 * injected) << step;
    }
    // Carried down the line: every joint has some, the joints on the way less the farther
    // they are from the source.
    for (int k = 1; k < 5; ++k) EXPECT_GT(line[k]->proppantConcentration, 0.0) << k;
    for (int k = 1; k < 4; ++k)
        EXPECT_LT(line[k]->proppantConcentration, line[k - 1]->proppantConcentration) << k;
}

TEST(FluidProppant, GrainsSinkThroughStillFluidAndKeepTheirMass) {
    // Five full joints stacked 0.8 m apart along z, no pressure difference: only 1 mm grains
    // settling move proppant, from the middle joint downwards and never up.
    fluidtest::PoolScope pool(3);
    FluidModel m;
    ProppantProperties proppant;
    proppant.proppantDensity = 2650.0;
    proppant.particleDiameter = 1e-3;
    proppant.screenOutRatio = 0.05;
    m.net->setProppantProperties(&proppant);
    std::vector<FJoint*> column;
    for (int k = 0; k < 5; ++k) {
        FJoint* j = m.addJoint(DVect(0.0, 0.0, 0.8 * k), 1e-4);
        j->saturation = 1.0;
        j->pressure = 1e6;
        column.push_back(j);
    }
    m.net->connectFJoints();
    ASSERT_EQ(m.net->pipes().size(), 4);
    m.net->runSetUpLoops();
    m.net->computeFluidTimeStep();
    column[2]->proppantConcentration = 0.2;
    const double mass = 0.2 * column[2]->volume;
    for (int step = 0; step < 100; ++step) {
        m.step();
        double sum = 0.0;
        for (const FJoint* j : column) sum += j->proppantConcentration * j->volume;
        ASSERT_NEAR(sum, mass, 1e-12 * mass) << step;
    }
    EXPECT_GT(column[0]->proppantConcentration, 0.0);
    EXPECT_GT(column[1]->proppantConcentration, column[0]->proppantConcentration);
    EXPECT_LT(column[2]->proppantConcentration, 0.2);
    EXPECT_EQ(column[3]->proppantConcentration, 0.0);
    EXPECT_EQ(column[4]->proppantConcentration, 0.0);
    for (const FJoint* j : column) EXPECT_EQ(j->pressure, 1e6);  // no flow
}

TEST(FluidProppant, SettlingBetweenTheJointsOfACluster) {
    // hi at 2e5 Pa with 0.3, lo at 1e5 Pa with 0.1, level, w = 1e-4, kc 1, mu 1e-3:
    // F = 1e5 x 1e-12 / 1.2e-2 m3/s, m = 0.3 F dt with dt 0.1 s (below the cap 0.5 V cp).
    ProppantPair p(DVect(0.0), DVect(0.8, 0.0, 0.0));
    Clust* c = addCluster(p);
    p.a->setCluster(c);
    p.b->setCluster(c);
    FJoint* hi = p.b;
    FJoint* lo = p.a;
    hi->pressure = 2e5;
    lo->pressure = 1e5;
    hi->proppantConcentration = 0.3;
    lo->proppantConcentration = 0.1;
    p.net->setFTimeStep(0.1);
    const double m = 0.3 * 1e5 * 1e-12 / 1.2e-2 * 0.1;
    EXPECT_EQ(p.net->runSettleProppantInClusters(c), 0.0);
    EXPECT_NEAR(lo->proppantChange.toDouble(), m / 1e-5, 1e-15);
    EXPECT_NEAR(hi->proppantChange.toDouble(), -m / 1e-5, 1e-15);

    // From a path joint the proppant is handed over instead of taken from it.
    lo->proppantChange.fromDouble(0.0);
    hi->proppantChange.fromDouble(0.0);
    c->pathOneFJoints().insert(hi);
    EXPECT_NEAR(p.net->runSettleProppantInClusters(c), m, 1e-20);
    EXPECT_NEAR(lo->proppantChange.toDouble(), m / 1e-5, 1e-15);
    EXPECT_EQ(hi->proppantChange.toDouble(), 0.0);
    // Nothing settles into a path joint, nor between joints of another cluster.
    c->pathOneFJoints().clear();
    c->pathOneFJoints().insert(lo);
    EXPECT_EQ(p.net->runSettleProppantInClusters(c), 0.0);
    EXPECT_NEAR(lo->proppantChange.toDouble(), m / 1e-5, 1e-15);
    EXPECT_EQ(p.net->runSettleProppantInClusters(addCluster(p)), 0.0);

    // Over 1 s the path joint could give 2.5e-6 m3 but no more than half its 3e-6 m3.
    c->pathOneFJoints().clear();
    c->pathOneFJoints().insert(hi);
    p.net->setFTimeStep(1.0);
    EXPECT_NEAR(p.net->runSettleProppantInClusters(c), 0.5 * 1e-5 * 0.3, 1e-20);
}

TEST(FluidProppant, JointKeepsItsProppantAndSecondFluidAsItsVolumeChanges) {
    FluidModel m;
    FJoint* j = m.addJoint(DVect(0.0), 1e-4);
    j->proppantConcentration = 0.4;
    j->fluidFraction = 0.6;
    j->previousVolume = 1.0;
    j->volume = 2.0;
    // Single fluid: the fraction is not the joint's to change.
    j->updateProppantState(0.7, 0.0, 0.0, 0.01);
    EXPECT_DOUBLE_EQ(j->proppantConcentration, 0.2);
    EXPECT_EQ(j->fluidFraction, 0.6);
    EXPECT_EQ(j->proppantStress, 0.0);

    m.net->settings().twoFluidMode = true;
    j->proppantConcentration = 0.4;
    j->updateProppantState(0.7, 0.0, 0.0, 0.01);
    EXPECT_DOUBLE_EQ(j->fluidFraction, 0.3);

    // Halving the volume: 0.4 -> 0.8 packs the bed (cmax 0.7), 0.8 of fluid caps at 1; the bed
    // carries -fn / A - p = 3e4 N / 0.01 m2 - 1 MPa.
    j->proppantConcentration = 0.4;
    j->fluidFraction = 0.8;
    j->previousVolume = 2.0;
    j->volume = 1.0;
    j->updateProppantState(0.7, -3e4, 1e6, 0.01);
    EXPECT_DOUBLE_EQ(j->proppantConcentration, 0.8);
    EXPECT_EQ(j->fluidFraction, 1.0);
    EXPECT_DOUBLE_EQ(j->proppantStress, 2e6);
    // A bed in tension carries nothing; a joint without volume keeps its values.
    j->previousVolume = 1.0;
    j->updateProppantState(0.7, 3e4, 1e6, 0.01);
    EXPECT_EQ(j->proppantStress, 0.0);
    j->volume = 0.0;
    j->updateProppantState(0.7, -3e4, 1e6, 0.01);
    EXPECT_DOUBLE_EQ(j->proppantConcentration, 0.8);
    EXPECT_DOUBLE_EQ(j->proppantStress, 2e6);
}

TEST(FluidProppant, GroupAveragesGiveTheMembersOnePressureAndConcentration) {
    // Volumes 1 and 3, pressures 1 and 3 MPa, K = 2e9 Pa for both, net inflow 2e-3 m3/s over
    // dt 0.5 s: p = (Q dt + sum p V / K) / (sum V / K) = (1e-3 x 2e9 + 1e7) / 4 = 3 MPa.
    // Concentrations with pending changes 0.2 and 0.4: (0.2 x 1 + 0.4 x 3) / 4 = 0.35.
    FluidModel m;
    ProppantProperties proppant;
    m.net->setProppantProperties(&proppant);
    FJoint* a = m.addJoint(DVect(0.0), 1e-4);
    FJoint* b = m.addJoint(DVect(0.8, 0.0, 0.0), 1e-4);
    a->volume = 1.0;
    b->volume = 3.0;
    a->pressure = 1e6;
    b->pressure = 3e6;
    a->flowRate.fromDouble(1e-3);
    b->injectionRate = 1e-3;
    a->proppantConcentration = 0.1;
    a->proppantChange.fromDouble(0.1);
    b->proppantConcentration = 0.4;
    voduzavavedur::FJointGroup* g = m.net->createGroup();
    g->addMember(a);
    g->addMember(b);
    m.net->setFTimeStep(0.5);
    m.net->updateGroupAverages(false);
    EXPECT_NEAR(g->pressure, 3e6, 1e-6);
    EXPECT_NEAR(g->proppantConcentration, 0.35, 1e-15);
    EXPECT_EQ(a->getAuxValue(), 1.0);

    for (FJoint* j : {a, b}) {
        j->startAperture = 1e-4;
        j->saturation = 1.0;
    }
    m.net->runPressureUpdate(false, false, false);
    for (FJoint* j : {a, b}) {
        EXPECT_NEAR(j->pressure, 3e6, 1e-6);
        EXPECT_NEAR(j->proppantConcentration, 0.35, 1e-15);
        EXPECT_EQ(j->proppantChange.toDouble(), 0.0);
    }
}

TEST(FluidProppant, JointSpringKernelUpdatesTheBedStressOfItsFluidJoint) {
    // A spring across a joint with a packed fluid joint (0.8 > cmax 0.7), pressed by 4e5 N
    // over Aj = 0.25 m2 against a pore pressure of 1e5 Pa: the bed carries 1.5 MPa.
    Global global(nullptr);
    global.setResolution(0.5);
    Lattice* lattice = global.createLattice();
    lattice->setTimestep(1e-3);
    for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0)}) {
        auto* node = new voduzavavedur::Node;
        node->writablePosition() = at;
        node->setIntactSpringCount(6);
        lattice->getNodes().append(node);
    }
    auto* spring = new voduzavavedur::SpringML;
    spring->setId(1);
    spring->setEnd1(0);
    spring->setEnd2(1);
    lattice->getSprings().append(spring);
    auto* joint = new voduzavavedur::JointProp;
    joint->normal = DVect(1, 0, 0);
    joint->frictionAngle = 0.6;
    joint->cohesion = 1e6;
    joint->tensileStrength = 2e5;
    lattice->jointProps().push_back(joint);
    spring->setJoint(joint, 0.0, 1.3e10, 4e9, false, 0.0, false, false);
    FJoint fluid(0);
    fluid.spring = spring;
    fluid.aperture = 1e-4;
    fluid.volume = 1e-5;
    fluid.previousVolume = 1e-5;
    fluid.proppantConcentration = 0.8;
    spring->setFluidJoint(&fluid);
    spring->setPorePressure(1e5);
    spring->force() = DVect(-4e5, 0, 0);

    voduzavavedur::SpringMechRecord record;
    record.spring = spring;
    record.area = 0.25;
    record.normalStiffness = 1e9;
    record.latticeStiffness = 1e9;
    record.normal = DVect(1, 0, 0);
    record.length = 0.5;
    lattice->updateJointSpring(record, false);
    EXPECT_DOUBLE_EQ(fluid.proppantStress, 4e5 / 0.25 - 1e5);
    EXPECT_EQ(fluid.proppantConcentration, 0.8);
    spring->setFluidJoint(nullptr);
}

TEST(FluidProppant, FlatJointKernelUpdatesTheProppantStateOfItsFluidJoint) {
    // A flat-joint spring of two contacts whose fluid joint doubled its volume: the
    // concentration halves (1.6 -> 0.8, still packed above cmax 0.7), and the record's
    // normal force -4e5 N over the area 0.25 m2 against 1e5 Pa gives the bed 1.5 MPa.
    Lattice lattice(nullptr);
    lattice.setTimestep(1e-3);
    for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0)}) {
        auto* node = new voduzavavedur::Node;
        node->writablePosition() = at;
        node->setIntactSpringCount(6);
        lattice.getNodes().append(node);
    }
    auto* spring = new voduzavavedur::SpringML;
    spring->setEnd1(0);
    spring->setEnd2(1);
    lattice.getSprings().append(spring);
    auto* flat = new voduzavavedur::FlatJoint(2);
    spring->setFlatJoint(flat);
    flat->contacts.setArm1(0, DVect(-0.25, 0.1, 0));
    flat->contacts.setArm2(0, DVect(0.25, 0.1, 0));
    flat->contacts.setArm1(1, DVect(-0.25, -0.1, 0));
    flat->contacts.setArm2(1, DVect(0.25, -0.1, 0));
    FJoint fluid(0);
    fluid.spring = spring;
    fluid.aperture = 1e-4;
    fluid.previousVolume = 1e-5;
    fluid.volume = 2e-5;
    fluid.proppantConcentration = 1.6;
    spring->setFluidJoint(&fluid);
    spring->setPorePressure(1e5);

    voduzavavedur::SpringMechRecord record;
    record.spring = spring;
    record.area = 0.25;
    record.normalStiffness = 1e9;
    record.latticeStiffness = 1e9;
    record.normal = DVect(1, 0, 0);
    record.length = 0.5;
    record.normalForce = -4e5;
    record.tensileStrengthForce = 2e5;
    record.toughnessForce = 1e12;
    record.strengthRatio = 10.0;
    lattice.updateFlatJointSpring(record, false);
    EXPECT_DOUBLE_EQ(fluid.proppantConcentration, 0.8);
    EXPECT_DOUBLE_EQ(fluid.proppantStress, 4e5 / 0.25 - 1e5);
    spring->setFluidJoint(nullptr);
}

}  // namespace fluid_proppant_test
