// The fracture fluid network as a whole: pressure equalisation and mass balance over fluid
// steps, pipe construction between neighbouring joints, and joints at springs that break.

#include "facade/archive.h"
#include "fluid/flowkernels.h"
#include "fluidtesting.h"
#include "wellbore/clust.h"
#include "wellbore/proppantproperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace springflags = voduzavavedur::springflags;

namespace fluid_network_test {

using fluidtest::FluidModel;
using fluidtest::PoolScope;
using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Pipe;
using voduzavavedur::SpringML;

// The fluid a joint stores beyond the given start: filled volume plus compressed volume.
double storedVolume(const FJoint& j, double startSaturation, double startPressure, double bulkModulus) {
    return j.volume * (j.saturation - startSaturation) + j.volume * (j.pressure - startPressure) / bulkModulus;
}

TEST(FluidNetwork, TwoFullJointsEqualiseTheirPressureConservingMass) {
    FluidModel m;
    FJoint* a = m.addJoint(DVect(0.0), 1e-4);
    FJoint* b = m.addJoint(DVect(0.8, 0.0, 0.0), 1e-4);
    m.net->connectFJoints();
    m.net->runSetUpLoops();
    for (FJoint* j : {a, b}) j->saturation = 1.0;
    a->pressure = 1e6;
    b->pressure = 2e6;

    m.step();
    // V = pi r^2 a with r the half pipe length 0.4; cond = 8 b^3 / (12 mu) / 2; the time step
    // is V / (K cond) / 1.2, so each joint moves (p2 - p1) / 1.2 towards the other.
    const double volume = std::numbers::pi * 0.16 * 1e-4;
    const double cond = 8e-12 / 12e-3 / 2.0;
    EXPECT_NEAR(a->volume, volume, 1e-18);
    EXPECT_NEAR(m.net->fTimeStep(), volume / (2e9 * cond) / 1.2, 1e-12);
    EXPECT_NEAR(a->pressure, 1e6 + 1e6 / 1.2, 1e-4);
    EXPECT_NEAR(b->pressure, 2e6 - 1e6 / 1.2, 1e-4);
    EXPECT_DOUBLE_EQ(a->spring->porePressure(), a->pressure);

    for (int n = 0; n < 200; ++n) m.step();
    EXPECT_NEAR(a->pressure, 1.5e6, 1e-3);
    EXPECT_NEAR(b->pressure, 1.5e6, 1e-3);
    // Equal volumes and moduli: the mass is the pressure sum.
    EXPECT_NEAR(a->pressure + b->pressure, 3e6, 1e-6);
}

// A rectangle of nx x ny joints 0.8 m apart (neighbours within the 1 m radius, diagonals not),
// empty, with injection at the first joint.  Low modulus, so that a few hundred steps fill
// and pressurise it.
struct InjectedSquare : FluidModel {
    static constexpr double kBulkModulus = 1e7;  // Pa
    static constexpr double kRate = 1e-3;        // m3/s
    std::vector<FJoint*> joints;
    double injected = 0.0;  // m3

    InjectedSquare(int nx, int ny) : FluidModel(kBulkModulus) {
        for (int i = 0; i < nx; ++i)
            for (int k = 0; k < ny; ++k) joints.push_back(addJoint(DVect(0.8 * i, 0.8 * k, 0.0), 1e-4));
        net->connectFJoints();
        net->runSetUpLoops();
        joints.front()->injectionRate = kRate;
    }
    void run(int steps) {
        for (int s = 0; s < steps; ++s) {
            step();
            injected += kRate * net->fTimeStep();
        }
    }
    double stored() const {
        double sum = 0.0;
        for (const FJoint* j : joints) sum += storedVolume(*j, 0.0, 0.0, kBulkModulus);
        return sum;
    }
};

TEST(FluidNetwork, InjectedVolumeIsStoredInAChain) {
    InjectedSquare chain(5, 1);
    ASSERT_EQ(chain.net->getPipeCount(), 4);
    chain.run(400);
    // The fluid has reached the far end and the chain is under pressure.
    EXPECT_GT(chain.joints.back()->saturation, 0.0);
    EXPECT_GT(chain.joints.front()->pressure, 0.0);
    EXPECT_NEAR(chain.stored(), chain.injected, 1e-12 * chain.injected);
}

TEST(FluidNetwork, MassBalanceAndResultsDoNotDependOnThreadCount) {
    // The same injection into a 12 x 12 square on one thread and on four.
    auto runWith = [](unsigned threads, std::vector<double>& pressures, double& stored, double& injected) {
        PoolScope pool(threads);
        InjectedSquare square(12, 12);
        square.run(300);
        pressures.clear();
        int full = 0, filling = 0;
        for (const FJoint* j : square.joints) {
            pressures.push_back(j->pressure + j->saturation);
            full += j->pressure > 0.0;
            filling += j->saturation > 0.0 && j->saturation < 1.0;
        }
        // The run has reached the interesting state: some joints pressurised, some filling.
        EXPECT_GT(full, 0);
        EXPECT_GT(filling, 0);
        stored = square.stored();
        injected = square.injected;
    };
    std::vector<double> serial, parallel;
    double storedSerial = 0.0, injectedSerial = 0.0, storedParallel = 0.0, injectedParallel = 0.0;
    runWith(1, serial, storedSerial, injectedSerial);
    runWith(4, parallel, storedParallel, injectedParallel);
    EXPECT_NEAR(storedSerial, injectedSerial, 1e-12 * injectedSerial);
    EXPECT_NEAR(storedParallel, injectedParallel, 1e-12 * injectedParallel);
    EXPECT_EQ(serial, parallel);
    EXPECT_EQ(injectedSerial, injectedParallel);
}

// A block of 16 x 16 x 16 joints 0.8 m apart (11,520 pipes): enough elements for every flow
// loop to share them among threads.  Pressures rise along x, apertures and saturations vary from
// joint to joint, so pipes differ in conductance and some flows are throttled.
struct FlowBlock : FluidModel {
    std::vector<FJoint*> joints;
    FlowBlock() {
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
                for (int k = 0; k < 16; ++k) {
                    const int n = (i * 16 + j) * 16 + k;
                    FJoint* joint = addJoint(DVect(0.8 * i - 6.4, 0.8 * j - 6.4, 0.8 * k - 6.4),
                                             1e-4 * (1.0 + 0.1 * (n % 7)));
                    joint->pressure = 1e6 + 1e3 * i + 17.0 * (n % 5);
                    joint->saturation = n % 9 == 0 ? 0.4 : 1.0;
                    joints.push_back(joint);
                }
        net->connectFJoints();
        net->runSetUpLoops();
    }
    // A new joint in the middle of the block, piped to its neighbours.
    FJoint* crack() {
        SpringML* spring = addSpringAt(DVect(0.4, 0.4, 0.4));
        net->createFJointAtSpring(spring, lattice, false, true, nullptr);
        joints.push_back(spring->fjoint());
        return spring->fjoint();
    }
};

using Raw = std::pair<std::int64_t, std::uint64_t>;
Raw raw(const kavoro::Accumulator& a) { return {a.rawHigh(), a.rawLow()}; }

// Each joint's sum of what its pipes give it, made here from the pipes' own values: the flow
// into end 1 and out of end 2, the conductance at both.
struct PipeSums {
    std::vector<Raw> flow, conductance;
};
PipeSums sumsFromPipes(const FlowBlock& b) {
    std::vector<kavoro::Accumulator> flow(b.joints.size()), conductance(b.joints.size());
    const auto at = [&b](const FJoint* j) {
        return static_cast<std::size_t>(std::find(b.joints.begin(), b.joints.end(), j) - b.joints.begin());
    };
    for (const Pipe* p : b.net->pipes()) {
        flow[at(p->joint1)].accumulate(p->flowRate);
        flow[at(p->joint2)].accumulate(-p->flowRate);
        conductance[at(p->joint1)].accumulate(p->conductance);
        conductance[at(p->joint2)].accumulate(p->conductance);
    }
    PipeSums s;
    for (std::size_t i = 0; i < b.joints.size(); ++i) {
        s.flow.push_back(raw(flow[i]));
        s.conductance.push_back(raw(conductance[i]));
    }
    return s;
}

// The joints' conductance sums after a conductance pass and their flow sums after a flow pass
// at those conductances.
PipeSums sumsOfJoints(FlowBlock& b) {
    PipeSums s;
    b.net->runClearConductanceSums();
    b.net->runConductancePass();
    for (const FJoint* j : b.joints) s.conductance.push_back(raw(j->conductanceSum));
    b.net->runFlowPass(false, false);
    for (const FJoint* j : b.joints) s.flow.push_back(raw(j->flowRate));
    return s;
}

// Every joint sums exactly the pipes that end at it, with the flow's sign of its end, and the
// sums are the same bits on one, three and eight threads; a joint made later takes part at
// once, as do the neighbours it was piped to.
TEST(FluidNetwork, JointSumsHoldEachOfTheirPipesOnceOnAnyThreadCount) {
    std::vector<PipeSums> before, after;
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        PoolScope pool(threads);
        FlowBlock b;
        const PipeSums joints = sumsOfJoints(b);
        const PipeSums pipes = sumsFromPipes(b);
        EXPECT_EQ(joints.flow, pipes.flow);
        EXPECT_EQ(joints.conductance, pipes.conductance);
        before.push_back(joints);

        const qsizetype pipeCount = b.net->pipes().size();
        const FJoint* fresh = b.crack();
        ASSERT_GT(fresh->pipes.size(), 3u);
        ASSERT_EQ(b.net->pipes().size(), pipeCount + static_cast<qsizetype>(fresh->pipes.size()));
        const PipeSums grown = sumsOfJoints(b);
        EXPECT_EQ(grown.flow, sumsFromPipes(b).flow);
        EXPECT_EQ(grown.conductance, sumsFromPipes(b).conductance);
        EXPECT_NE(grown.flow.back(), Raw(0, 0));
        after.push_back(grown);
    }
    for (std::size_t i = 1; i < before.size(); ++i) {
        EXPECT_EQ(before[i].flow, before[0].flow);
        EXPECT_EQ(before[i].conductance, before[0].conductance);
        EXPECT_EQ(after[i].flow, after[0].flow);
        EXPECT_EQ(after[i].conductance, after[0].conductance);
    }
}

// Every value the conductance and flow passes leave in the joints, the pipes and the network.
struct PassResult {
    std::vector<Raw> sums;  // per joint: flow, conductance and weighted conductance sums
    std::vector<double> values;  // per joint and pipe: the values the passes may change
    std::vector<bool> active;
    double maxFlow = 0.0;
    double viscosity = 0.0;
    bool operator==(const PassResult&) const = default;
};
PassResult passResult(const FlowBlock& b) {
    PassResult r;
    for (const FJoint* j : b.joints) {
        for (const kavoro::Accumulator* a : {&j->flowRate, &j->conductanceSum, &j->weightedConductance})
            r.sums.push_back(raw(*a));
        r.values.insert(r.values.end(), {j->pressure, j->saturation, j->leakoffVolume});
        r.active.push_back(j->activeCache);
    }
    for (const Pipe* p : b.net->pipes())
        r.values.insert(r.values.end(),
                        {p->flowRate, p->previousFlowRate, p->conductance, p->aperture, p->inertialFactor});
    r.maxFlow = b.net->getMaxFlowRate();
    r.viscosity = b.net->averageViscosity();
    return r;
}

// The fused conductance and flow passes leave the same bits as the clear, the conductance pass
// and the flow pass in turn, on one thread and on four: with matrix inflow, changing apertures
// and springs that became inactive since the last refresh of their joints; and with fixed
// apertures, where the flow pass takes the conductance pass's values, among impermeable pipes,
// packed proppant beds, inertial losses and a light flow pass.
TEST(FluidNetwork, FusedConductanceAndFlowPassesEqualThePassesInTurn) {
    struct Case {
        const char* name;
        bool apertureChange;
        bool light;
    };
    for (const Case& k : {Case{"changing apertures", true, false}, Case{"fixed apertures", false, false},
                          Case{"fixed apertures, light", false, true}}) {
        SCOPED_TRACE(k.name);
        const auto run = [&k](unsigned threads, bool fused) {
            PoolScope pool(threads);
            FlowBlock b;
            b.net->settings().matrixFlow = true;
            b.net->settings().allowApertureChange = k.apertureChange;
            b.net->fluids().records()[0].inertialFactor = 1e6;
            // The set-up loops left conductance sums, which the passes must clear first.
            b.net->setFTimeStep(1e-3);
            for (std::size_t i = 0; i < b.joints.size(); ++i) {
                b.joints[i]->matrixFlowRate = 1e-9 * static_cast<double>(i % 11);
                if (i % 13 == 0) b.joints[i]->spring->addFlags(springflags::kInactive);
                if (i % 17 == 0) b.joints[i]->proppantStress = 1e5;
            }
            // A flow pass left flows, which the next conductances' inertial losses read.
            b.net->runFlowPass(false, true);
            for (qsizetype i = 0; i < b.net->pipes().size(); i += 19) b.net->pipes()[i]->impermeable = true;
            // Sub-steps widened some joints since: with changing apertures their pipes follow.
            for (std::size_t i = 0; i < b.joints.size(); i += 23) b.joints[i]->aperture *= 1.5;
            if (fused) {
                b.net->runConductanceAndFlowPasses(k.light, true);
            } else {
                b.net->runClearConductanceSums();
                b.net->runConductancePass();
                b.net->runFlowPass(k.light, true);
            }
            return passResult(b);
        };
        const PassResult reference = run(1, false);
        EXPECT_NE(std::count(reference.active.begin(), reference.active.end(), false), 0);
        EXPECT_GT(reference.maxFlow, 0.0);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(run(threads, true) == reference);
        }
    }
}

// The passes that end with the walk of the time step, or with the clear of the sums, leave the
// same bits as the passes and then computeFluidTimeStep or runClearConductanceSums in turn, on
// one thread and on four: with matrix inflow, inactive springs, impermeable pipes, inertial
// losses, apertures that changed since the last volumes (fixed in the pipes, or followed by
// them), and with proppant carried by the flows into joints whose volumes the same walk renews;
// in the integer accumulation mode, whose quanta put the joints' terms beyond the walk's fast
// sums; with flow sums that start at their bound; and with a Newtonian fluid without inertial
// loss among packed beds, whose pipe walk leaves out the corrections such a fluid never takes,
// also where some pipes cross a perforated cluster boundary, whose friction and pressure drop
// such a walk still takes; and with springs whose bulk factors stiffen their joints beyond the
// fluid's modulus, so that those joints bound the time step.
// Streamed, the fused walks store their end states, conductance shares and flows past the
// caches, as they do in a network of kStreamJoints joints or more.
TEST(FluidNetwork, PassesEndingWithTheNextJointWalkEqualTheWalksInTurn) {
    using voduzavavedur::AfterFlowPasses;
    struct Case {
        const char* name;
        AfterFlowPasses after;
        bool proppant;
        bool apertureChange;
        bool integerSums = false;
        bool saturatedInflow = false;
        bool inertia = true;
        bool streamed = false;
        bool perforations = false;
        bool bulkFactors = false;
    };
    for (const Case& k : {Case{"time step", AfterFlowPasses::TimeStep, false, false},
                          Case{"time step, spring bulk factors, streamed", AfterFlowPasses::TimeStep, false, false,
                               false, false, true, true, false, true},
                          Case{"time step, proppant", AfterFlowPasses::TimeStep, true, false},
                          Case{"time step, changing apertures", AfterFlowPasses::TimeStep, false, true},
                          Case{"time step, integer sums", AfterFlowPasses::TimeStep, false, false, true},
                          Case{"time step, saturated inflows", AfterFlowPasses::TimeStep, false, false, false, true},
                          Case{"time step, no inertia, packed beds", AfterFlowPasses::TimeStep, false, false, false,
                               false, false},
                          Case{"time step, streamed", AfterFlowPasses::TimeStep, false, false, false, false, true,
                               true},
                          Case{"time step, no inertia, packed beds, streamed", AfterFlowPasses::TimeStep, false,
                               false, false, false, false, true},
                          Case{"time step, no inertia, perforations, streamed", AfterFlowPasses::TimeStep, false,
                               false, false, false, false, true, true},
                          Case{"clear", AfterFlowPasses::ClearSums, false, false},
                          Case{"clear, proppant, changing apertures", AfterFlowPasses::ClearSums, true, true},
                          Case{"clear, integer sums", AfterFlowPasses::ClearSums, false, false, true}}) {
        SCOPED_TRACE(k.name);
        struct Result {
            PassResult passes;
            std::vector<double> joints;  // volumes, apertures and what the flows carried
            std::vector<Raw> changes;    // proppant changes
            double step = 0.0, step1 = 0.0, modulus = 0.0;
            double pressureDrop = 0.0;  // of the perforated cluster
            bool operator==(const Result&) const = default;
        };
        const auto run = [&k](unsigned threads, bool fused) {
            PoolScope pool(threads);
            // The joints seed their sums from the configuration as they are made.
            const kavoro::Accumulator::Config saved = kavoro::Accumulator::config_;
            if (k.integerSums) kavoro::Accumulator::config_.mode = kavoro::Accumulator::Config::Integer;
            FlowBlock b;
            kavoro::Accumulator::config_ = saved;
            voduzavavedur::ProppantProperties proppant;
            proppant.proppantDensity = 2650.0;
            proppant.screenOutRatio = 0.05;
            if (k.proppant) b.net->setProppantProperties(&proppant);
            b.net->settings().matrixFlow = true;
            b.net->settings().allowApertureChange = k.apertureChange;
            if (k.inertia) b.net->fluids().records()[0].inertialFactor = 1e6;
            voduzavavedur::Clust* cluster = nullptr;
            if (k.perforations) {
                // Owned by the lattice, whose clusters the flow pass totals the pressure drops of.
                cluster = b.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, true, 1, 1.0, 1.0, 1e10,
                                                voduzavavedur::Clust::CasedCluster, 0, DVect(), DVect(), QString());
                int boundary = 0;
                for (qsizetype i = 3; i < b.net->pipes().size(); i += 29, ++boundary)
                    b.net->pipes()[i]->boundaryCluster = cluster;
                cluster->pipeCount() = boundary;
            }
            // The volumes of a first time step, which the carries divide by, and flows, which
            // the next conductances' inertial losses read.
            b.net->computeFluidTimeStep();
            b.net->runFlowPass(false, true);
            for (qsizetype i = 0; i < b.net->pipes().size(); i += 19) b.net->pipes()[i]->impermeable = true;
            for (std::size_t i = 0; i < b.joints.size(); ++i) {
                FJoint& j = *b.joints[i];
                j.matrixFlowRate = 1e-9 * static_cast<double>(i % 11);
                // A flow sum that starts saturated: flows in and out of the joint, added in
                // turn, stay at the bound until an outflow, so their sum taken at once would
                // differ.
                if (k.saturatedInflow && i % 3 == 1) j.matrixFlowRate = 1e300;
                if (i % 13 == 0) j.spring->addFlags(springflags::kInactive);
                // 1e14 Pa/m x 1e-4 m is five times the fluid's modulus.
                if (k.bulkFactors && i % 4 == 1) j.spring->setBulkFactor(1e14 * static_cast<double>(1 + i % 3));
                if (i % 5 == 0) j.proppantConcentration = 0.01 * static_cast<double>(i % 7);
                if (i % 23 == 0) j.aperture *= 1.5;
                // Without a proppant container a packed bed conducts nothing.
                if (!k.inertia && i % 17 == 0) j.proppantStress = 1e5;
            }
            if (fused) {
                if (k.streamed) b.net->setStreamJoints(0);
                b.net->runConductanceAndFlowPasses(false, true, k.after);
            } else {
                b.net->runConductanceAndFlowPasses(false, true);
                if (k.after == AfterFlowPasses::TimeStep)
                    b.net->computeFluidTimeStep();
                else
                    b.net->runClearConductanceSums();
            }
            Result r;
            r.passes = passResult(b);
            for (const FJoint* j : b.joints) {
                r.joints.insert(r.joints.end(),
                                {j->volume, j->previousVolume, j->startAperture, j->fluidFractionChange});
                r.changes.push_back(raw(j->proppantChange));
            }
            r.step = b.net->fTimeStep();
            r.step1 = b.net->fTimeStep1();
            r.modulus = b.net->fBulkModUns();
            if (cluster != nullptr) r.pressureDrop = cluster->pressureDrop;
            b.net->setProppantProperties(nullptr);
            return r;
        };
        const Result reference = run(1, false);
        EXPECT_GT(reference.step, 0.0);
        if (k.perforations) {
            EXPECT_GT(reference.pressureDrop, 0.0);
        }
        if (k.proppant) {
            EXPECT_NE(std::count_if(reference.changes.begin(), reference.changes.end(),
                                    [](const Raw& c) { return c != Raw(0, 0); }),
                      0);
        }
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(run(threads, true) == reference);
        }
    }
}

// Steps of the fused passes, each ending with the walk of the time step and followed by a
// pressure update under the hold, take the spring states as they stand at each step, on one
// thread and on four: the copies the first walk keeps of the joints' skip states from one step
// to the next must follow the springs whose bulk factors changed, that became inactive or
// active again between two steps.  The reference runs the passes, the time step's walk and the
// pressure update in turn, which read the joints themselves.
TEST(FluidNetwork, FusedStepsTakeTheSpringStatesThatChangedSinceTheStepBefore) {
    using voduzavavedur::AfterFlowPasses;
    using springflags::kInactive;
    struct Case {
        const char* name;
        // What changes at joint i between two steps (step is 1 before the second, 2 before the
        // third).
        void (*change)(FJoint& joint, std::size_t i, int step);
    };
    const Case cases[] = {
        {"bulk factors set, then changed and cleared",
         [](FJoint& j, std::size_t i, int step) {
             // 1e14 Pa/m x 1e-4 m is five times the fluid's modulus: such joints bound the step.
             if (step == 1 && i % 4 == 1) j.spring->setBulkFactor(1e14 * static_cast<double>(1 + i % 3));
             if (step == 2 && i % 4 == 1) j.spring->setBulkFactor(i % 8 == 1 ? 3e14 : 0.0);
         }},
        {"springs made inactive, then active again",
         [](FJoint& j, std::size_t i, int step) {
             if (step == 1 && i % 13 == 0) j.spring->addFlags(kInactive);
             if (step == 2 && i % 26 == 0) j.spring->removeFlags(kInactive);
             if (step == 2 && i % 11 == 5) j.spring->addFlags(kInactive);
         }},
    };
    struct Result {
        std::vector<double> values;  // per step: the time steps, the joints' volumes and pressures
        bool operator==(const Result&) const = default;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto run = [&k](unsigned threads, bool fused, bool changes = true) {
            PoolScope pool(threads);
            FlowBlock b;
            b.net->computeFluidTimeStep();
            Result r;
            for (int step = 0; step < 3; ++step) {
                for (std::size_t i = 0; i < b.joints.size(); ++i)
                    if (changes && step > 0) k.change(*b.joints[i], i, step);
                if (fused) {
                    b.net->runConductanceAndFlowPasses(false, true, AfterFlowPasses::TimeStep);
                } else {
                    b.net->runConductanceAndFlowPasses(false, true);
                    b.net->computeFluidTimeStep();
                }
                r.values.insert(r.values.end(), {b.net->fTimeStep(), b.net->fTimeStep1(), b.net->fBulkModUns()});
                {
                    const voduzavavedur::SpringStateHold hold(*b.net);
                    b.net->runPressureUpdate(false, false, false);
                }
                for (const FJoint* j : b.joints) r.values.insert(r.values.end(), {j->volume, j->pressure});
            }
            return r;
        };
        const Result reference = run(1, false);
        // The changes reach what the steps leave.
        EXPECT_FALSE(reference == run(1, false, false));
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(run(threads, true) == reference);
        }
    }
}

// What a joint keeps of its spring's state, and the same read from the spring itself: the
// inactive bits of its flags, its bulk factor's bits, its connectivity path and whether the
// path's cluster is an open hole or a tunnel.
struct SpringCopy {
    bool active = false;
    std::uint64_t bulkFactorBits = 0;
    const voduzavavedur::ICluster* path = nullptr;
    bool excluded = false;
    bool operator==(const SpringCopy&) const = default;
};
SpringCopy copyOf(const FJoint& j) {
    return {j.activeCache, std::bit_cast<std::uint64_t>(j.springBulkFactor), j.springPath, j.flowExcluded()};
}
SpringCopy stateOf(const SpringML& spring) {
    SpringCopy s;
    s.active = (spring.flags() & (springflags::kInactive | springflags::kSkipMech)) == 0;
    s.bulkFactorBits = std::bit_cast<std::uint64_t>(spring.bulkFactor());
    s.path = spring.connectivityPath();
    if (const auto* c = static_cast<const Clust*>(s.path)) s.excluded = c->kind() == Clust::OpenHole || c->kind() == Clust::Tunnel;
    return s;
}

// A walk over the joints that refreshes their spring states unless nothing the joints copy was
// written since its last refresh of every joint: each writer of those states must count its
// write (Spring::fluidStateWrites), or the joints keep the state before it.  Between two such
// walks, each writer below changes the springs of some joints; the next walk, a fluid step's
// fused passes or the clear of the sums, on one thread and on four, leaves in every joint what
// its spring holds, and the written joints see the change.  Writes that leave what the joints
// copy as it was let the walks leave the springs alone.
TEST(FluidNetwork, WalksSeeEverySpringStateWrittenSinceTheirLastRefresh) {
    using voduzavavedur::AfterFlowPasses;
    using springflags::kInactive;
    using springflags::kSkipMech;
    struct Clusters {
        Clust* cased;
        Clust* openHole;
        Clust* tunnel;
    };
    // The cluster block of from as a saved state holds it, read into to.
    const auto readClusterState = [](FlowBlock& b, Clust& from, Clust& to) {
        std::stringstream file;
        {
            voduzavavedur::Archive out(file, true);
            from.archive(out, *b.lattice);
        }
        file.seekg(0);
        voduzavavedur::Archive in(file, false);
        to.archive(in, *b.lattice);
    };
    // The record of a spring with the ends and bulk factor of target, inactive, as a saved state
    // holds it, read into target.
    const auto readSpringRecord = [](SpringML& target) {
        auto* source = new SpringML;
        source->setId(static_cast<std::uint32_t>(target.id()));
        source->addFlags(target.flags() | kInactive);
        source->setBulkFactor(target.bulkFactor());
        const QByteArray record = source->packData(true, target.end1(), target.end2(), 12);
        delete source;
        std::stringstream file(std::string(record.constData(), static_cast<std::size_t>(record.size())));
        voduzavavedur::SpringReadBuffers buffers;
        ASSERT_TRUE(target.readData(true, {}, file, buffers, 12,
                                    [](const QString&) -> voduzavavedur::ISpringModel* { return nullptr; }));
    };
    using Change = std::function<void(FlowBlock&, const Clusters&, SpringML&)>;
    struct Case {
        const char* name;
        Change before;  // the state the walks start from (may be empty)
        Change write;   // the write between two walks
    };
    const auto none = Change();
    const Case cases[] = {
        {"inactive flag added", none, [](FlowBlock&, const Clusters&, SpringML& s) { s.addFlags(kInactive); }},
        {"mechanics flag added", none, [](FlowBlock&, const Clusters&, SpringML& s) { s.addFlags(kSkipMech); }},
        {"inactive flag removed", [](FlowBlock&, const Clusters&, SpringML& s) { s.addFlags(kInactive); },
         [](FlowBlock&, const Clusters&, SpringML& s) { s.removeFlags(kInactive); }},
        {"flags set", none, [](FlowBlock&, const Clusters&, SpringML& s) { s.setFlags(s.flags() | kInactive); }},
        {"bulk factor set", none,
         [](FlowBlock&, const Clusters&, SpringML& s) { s.setBulkFactor(1e14 * static_cast<double>(1 + s.id() % 3)); }},
        {"bulk factor changed", [](FlowBlock&, const Clusters&, SpringML& s) { s.setBulkFactor(1e14); },
         [](FlowBlock&, const Clusters&, SpringML& s) { s.setBulkFactor(2e14); }},
        {"bulk factor cleared", [](FlowBlock&, const Clusters&, SpringML& s) { s.setBulkFactor(1e14); },
         [](FlowBlock&, const Clusters&, SpringML& s) { s.setBulkFactor(0.0); }},
        {"path set", none, [](FlowBlock&, const Clusters& c, SpringML& s) { s.setConnectivityPath(c.cased); }},
        {"path set to an open hole", none,
         [](FlowBlock&, const Clusters& c, SpringML& s) { s.setConnectivityPath(c.openHole); }},
        {"path cleared", [](FlowBlock&, const Clusters& c, SpringML& s) { s.setConnectivityPath(c.tunnel); },
         [](FlowBlock&, const Clusters&, SpringML& s) { s.setConnectivityPath(nullptr); }},
        {"cluster kind read from a saved state",
         [](FlowBlock&, const Clusters& c, SpringML& s) { s.setConnectivityPath(c.cased); },
         [&readClusterState](FlowBlock& b, const Clusters& c, SpringML& s) {
             // Once for the cluster: the kind is the cluster's, not the spring's.
             if (c.cased->kind() == Clust::CasedCluster) readClusterState(b, *c.tunnel, *c.cased);
             EXPECT_EQ(s.connectivityPath(), c.cased);
         }},
        {"spring record read from a saved state", none,
         [&readSpringRecord](FlowBlock&, const Clusters&, SpringML& s) { readSpringRecord(s); }},
    };
    enum class Walk { FusedStep, Clear };
    // The walk, and for the fused passes the pressure update under the hold that follows them.
    const auto runWalk = [](FlowBlock& b, Walk walk) {
        if (walk == Walk::Clear) {
            b.net->runClearConductanceSums();
            return;
        }
        b.net->runConductanceAndFlowPasses(false, true, AfterFlowPasses::TimeStep);
        const voduzavavedur::SpringStateHold hold(*b.net);
        b.net->runPressureUpdate(false, false, false);
    };
    const auto addCluster = [](FlowBlock& b, int kind) {
        return b.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0, kind, 0, DVect(), DVect(),
                                     QString());
    };
    const auto written = [](std::size_t i) { return i % 5 == 2; };
    for (const Case& k : cases)
        for (const Walk walk : {Walk::FusedStep, Walk::Clear})
            for (const unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(testing::Message() << k.name << (walk == Walk::Clear ? ", clear" : ", fused step") << ", "
                                                << threads << " threads");
                PoolScope pool(threads);
                FlowBlock b;
                const Clusters clusters{addCluster(b, Clust::CasedCluster), addCluster(b, Clust::OpenHole),
                                        addCluster(b, Clust::Tunnel)};
                b.net->computeFluidTimeStep();
                if (k.before)
                    for (std::size_t i = 0; i < b.joints.size(); ++i)
                        if (written(i)) k.before(b, clusters, *b.joints[i]->spring);
                runWalk(b, walk);
                ASSERT_TRUE(b.net->springStatesCurrent());
                std::vector<SpringCopy> before;
                for (const FJoint* j : b.joints) before.push_back(copyOf(*j));
                for (std::size_t i = 0; i < b.joints.size(); ++i)
                    if (written(i)) k.write(b, clusters, *b.joints[i]->spring);
                // The write is counted...
                EXPECT_FALSE(b.net->springStatesCurrent());
                runWalk(b, walk);
                EXPECT_TRUE(b.net->springStatesCurrent());
                // ...and the walk refreshed the joints from their springs.
                std::size_t stale = 0, changed = 0;
                for (std::size_t i = 0; i < b.joints.size(); ++i) {
                    const FJoint& j = *b.joints[i];
                    stale += copyOf(j) != stateOf(*j.spring);
                    if (written(i)) changed += copyOf(j) != before[i];
                }
                EXPECT_EQ(stale, 0u);
                EXPECT_EQ(changed, (b.joints.size() + 2) / 5);
            }

    // Writes of what the joints do not copy, or of the values the springs hold already.
    PoolScope pool(4);
    FlowBlock b;
    Clust* cased = addCluster(b, Clust::CasedCluster);
    for (std::size_t i = 0; i < b.joints.size(); i += 3) {
        b.joints[i]->spring->setBulkFactor(1e14);
        b.joints[i]->spring->setConnectivityPath(cased);
    }
    b.net->computeFluidTimeStep();
    runWalk(b, Walk::FusedStep);
    ASSERT_TRUE(b.net->springStatesCurrent());
    for (std::size_t i = 0; i < b.joints.size(); ++i) {
        SpringML& s = *b.joints[i]->spring;
        s.addFlags(springflags::kJointSlipped);
        s.removeFlags(kInactive);
        s.setFlags(s.flags() | springflags::kAreaMark1);
        s.setBulkFactor(s.bulkFactor());
        s.setConnectivityPath(s.connectivityPath());
    }
    EXPECT_TRUE(b.net->springStatesCurrent());
    // A new joint has no copy yet.
    b.crack();
    EXPECT_FALSE(b.net->springStatesCurrent());
    runWalk(b, Walk::FusedStep);
    EXPECT_TRUE(b.net->springStatesCurrent());
    EXPECT_EQ(copyOf(*b.joints.back()), stateOf(*b.joints.back()->spring));
}

// The walk that ends the fused passes records which joints it left with cleared conductance
// sums, and the same walk of the next step leaves those joints' sums alone: between two such
// steps, every other writer of the sums must drop the records, or the next step takes a sum
// for zero that is not.  After each writer below, a fused step leaves the same bits as the
// passes and the time step's walk in turn, which read the joints' sums, on one thread and on
// four.  Sums written outside the loops without dropping the records stay as written, and the
// step's results do not read them.
TEST(FluidNetwork, FusedStepsDropTheirRecordsOfClearedSumsWhenAnotherWalkWritesTheSums) {
    using voduzavavedur::AfterFlowPasses;
    // Sums of some joints written by hand, as code outside the loops may write them.
    const auto writeSums = [](FlowBlock& b) {
        for (std::size_t i = 0; i < b.joints.size(); i += 7) {
            b.joints[i]->conductanceSum.accumulate(1e-9);
            b.joints[i]->weightedConductance.accumulate(2e-9);
        }
    };
    struct Case {
        const char* name;
        std::function<void(FlowBlock&)> write;
    };
    const Case cases[] = {
        {"conductance pass", [](FlowBlock& b) { b.net->runConductancePass(); }},
        {"passes ending with their flows", [](FlowBlock& b) { b.net->runConductanceAndFlowPasses(false, true); }},
        {"time step", [](FlowBlock& b) {
             b.net->runConductancePass();
             b.net->computeFluidTimeStep();
         }},
        {"clear", [](FlowBlock& b) {
             b.net->runConductancePass();
             b.net->runClearConductanceSums();
         }},
        {"written by hand, records dropped",
         [&writeSums](FlowBlock& b) {
             writeSums(b);
             b.net->forgetClearedSums();
         }},
        // The list's stamp changes with a new joint: the records are for the list before.
        {"written by hand, a joint added",
         [&writeSums](FlowBlock& b) {
             writeSums(b);
             b.crack();
         }},
    };
    struct Result {
        PassResult passes;
        std::vector<double> values;  // the time steps, the joints' volumes
        bool operator==(const Result&) const = default;
    };
    const auto run = [](unsigned threads, bool fused, const std::function<void(FlowBlock&)>& write) {
        PoolScope pool(threads);
        FlowBlock b;
        b.net->computeFluidTimeStep();
        // Two fused steps: the second takes the records of the first.
        for (int step = 0; step < 2; ++step) {
            b.net->runConductanceAndFlowPasses(false, true, AfterFlowPasses::TimeStep);
            const voduzavavedur::SpringStateHold hold(*b.net);
            b.net->runPressureUpdate(false, false, false);
        }
        write(b);
        if (fused) {
            b.net->runConductanceAndFlowPasses(false, true, AfterFlowPasses::TimeStep);
        } else {
            b.net->runConductanceAndFlowPasses(false, true);
            b.net->computeFluidTimeStep();
        }
        Result r;
        r.passes = passResult(b);
        r.values = {b.net->fTimeStep(), b.net->fTimeStep1(), b.net->fBulkModUns()};
        for (const FJoint* j : b.joints) r.values.push_back(j->volume);
        return r;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Result reference = run(1, false, k.write);
        EXPECT_GT(reference.values[0], 0.0);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(run(threads, true, k.write) == reference);
        }
    }
    // Written by hand while the records hold: the step neither clears nor reads those sums.
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        const Result reference = run(threads, false, writeSums);
        const Result kept = run(threads, true, writeSums);
        EXPECT_EQ(kept.values, reference.values);
        for (std::size_t i = 0; i < reference.passes.sums.size() / 3; ++i) {
            const bool written = i % 7 == 0;
            // Per joint: flow, conductance and weighted conductance sums.
            EXPECT_EQ(kept.passes.sums[3 * i], reference.passes.sums[3 * i]);
            for (std::size_t s = 1; s < 3; ++s)
                EXPECT_EQ(kept.passes.sums[3 * i + s] == reference.passes.sums[3 * i + s], !written) << i;
        }
    }
}

TEST(FluidNetworkConstruction, JointsWithinTheRadiusAreJoinedOnce) {
    FluidModel m;
    FJoint* a = m.addJoint(DVect(0.0), 2e-4);
    FJoint* atRadius = m.addJoint(DVect(1.0, 0.0, 0.0), 4e-4);      // exactly 1 m away
    FJoint* beyond = m.addJoint(DVect(0.0, 1.0000001, 0.0), 1e-4);  // just beyond
    FJoint* close = m.addJoint(DVect(0.0, 0.0, -0.3), 1e-4);        // closer than r / 2
    m.net->connectFJoints();

    // a-atRadius, a-close, atRadius-close? |(1, 0, -0.3)| = 1.044 > 1: no.  beyond-close:
    // |(0, 1, 0.3)| > 1: no.  beyond-atRadius: sqrt 2: no.
    ASSERT_EQ(m.net->getPipeCount(), 2);
    const Pipe* p0 = m.net->pipes()[0];
    EXPECT_EQ(p0->joint1, atRadius);  // the later joint searches the earlier ones
    EXPECT_EQ(p0->joint2, a);
    EXPECT_DOUBLE_EQ(p0->length, 1.0);
    EXPECT_DOUBLE_EQ(p0->aperture, 3e-4);
    const Pipe* p1 = m.net->pipes()[1];
    EXPECT_EQ(p1->joint1, close);
    EXPECT_DOUBLE_EQ(p1->length, 0.5);  // half the radius
    EXPECT_TRUE(beyond->pipes.empty());
    EXPECT_EQ(a->getConnectedIds(), (std::vector<int>{0, 1}));
    EXPECT_EQ(p0->id, 0);
    EXPECT_EQ(p1->id, 1);

    // A second call does nothing once pipes exist.
    m.net->connectFJoints();
    EXPECT_EQ(m.net->getPipeCount(), 2);
}

TEST(FluidNetworkConstruction, ZeroApertureAndImpermeableJointsGiveImpermeablePipes) {
    FluidModel m;
    FJoint* a = m.addJoint(DVect(0.0), 0.0);
    m.addJoint(DVect(0.5, 0.0, 0.0), 0.0);
    FJoint* c = m.addJoint(DVect(3.0, 0.0, 0.0), 1e-4);
    m.addJoint(DVect(3.5, 0.0, 0.0), 1e-4);
    FJoint* e = m.addJoint(DVect(6.0, 0.0, 0.0), 1e-4);
    m.addJoint(DVect(6.5, 0.0, 0.0), 1e-4);
    e->spring->addFlags(springflags::kImpermeableJoint);
    m.net->connectFJoints();
    ASSERT_EQ(m.net->getPipeCount(), 3);
    EXPECT_TRUE(m.net->pipes()[0]->impermeable);
    EXPECT_EQ(m.net->pipes()[0]->aperture, 0.0);
    EXPECT_FALSE(m.net->pipes()[1]->impermeable);
    EXPECT_TRUE(m.net->pipes()[2]->impermeable);
    (void)a;
    (void)c;
}

TEST(FluidNetworkConstruction, SkipMechSpringsWidenTheSearchAroundThem) {
    FluidModel m;
    FJoint* a = m.addJoint(DVect(0.0), 1e-4);
    FJoint* b = m.addJoint(DVect(1.2, 0.0, 0.0), 1e-4);  // beyond 1 m, within 1.5 m
    FJoint* c = m.addJoint(DVect(0.0, 0.7, 0.0), 1e-4);  // already joined to a
    m.addJoint(DVect(5.0, 0.0, 0.0), 1e-4);              // unrelated, far away
    m.net->connectFJoints();
    ASSERT_EQ(m.net->getPipeCount(), 1);

    // A SKIP_MECH spring that shares an end node with a's spring.
    SpringML* skip = new SpringML;
    skip->setId(100);
    skip->setEnd1(a->spring->end1());
    skip->setEnd2(static_cast<std::int64_t>(m.lattice->getNodes().size()));
    m.addNode(DVect(0.0, -0.5, 0.1));
    skip->addFlags(springflags::kSkipMech);
    m.lattice->getSprings().append(skip);

    // Without SKIP_MECH springs nothing happens.
    m.net->connectAroundSkipMechSprings({});
    EXPECT_EQ(m.net->getPipeCount(), 1);
    m.net->connectAroundSkipMechSprings({skip});
    // a reaches b (1.2 <= 1.5); the pipe a-c exists and is not made again.
    ASSERT_EQ(m.net->getPipeCount(), 2);
    EXPECT_EQ(m.net->pipes()[1]->joint1, a);
    EXPECT_EQ(m.net->pipes()[1]->joint2, b);
    EXPECT_EQ(c->pipes.size(), 1u);
    // Rerunning adds nothing.
    m.net->connectAroundSkipMechSprings({skip});
    EXPECT_EQ(m.net->getPipeCount(), 2);
}

TEST(FluidNetworkConstruction, NoPipesKeepTheMaximumTimeStep) {
    FluidModel m;
    m.addJoint(DVect(0.0), 1e-4);
    m.net->settings().maxFluidTimeStep = 0.25;
    m.net->settings().fluidTimeStepFactor = 2.0;
    m.net->runSetUpLoops();
    m.net->computeFluidTimeStep();
    EXPECT_DOUBLE_EQ(m.net->fTimeStep(), 0.25);
    EXPECT_DOUBLE_EQ(m.net->fTimeStep1(), 0.25);
    EXPECT_EQ(m.net->fBulkModUns(), 0.0);
}

TEST(FluidNetworkConstruction, JointOutsideTheGridIsFiledInTheBorderCell) {
    // The grid spans -10 .. 10 m; a joint at x = 10.5 sits in the last cell and still meets
    // its neighbour inside.
    FluidModel m;
    m.addJoint(DVect(9.8, 0.0, 0.0), 1e-4);
    m.addJoint(DVect(10.5, 0.0, 0.0), 1e-4);
    m.net->connectFJoints();
    EXPECT_EQ(m.net->getPipeCount(), 1);
}

TEST(FluidTimeStep, FactorAndSafetyScaleTheJointLimit) {
    // A joint with no pipes takes its radius from the fluid resolution and its nodes'
    // resolution factors: 0.25 x 1 m x (2 + 2) = 1 m.  Its limit V / (K S) is then set by a
    // conductance sum given by hand.
    FluidModel m(1e9);
    FJoint* j = m.addJoint(DVect(0.0), 1e-4, 2.0);
    const double volume = 3.141592653589793 * 1.0 * 1e-4;
    const double sum = volume / (1e9 * 1.2e-3);  // limit 1.2 ms
    j->conductanceSum.fromDouble(sum);
    m.net->settings().fluidTimeStepFactor = 2.0;
    m.net->settings().maxFluidTimeStep = 1.0;
    m.net->computeFluidTimeStep();
    EXPECT_DOUBLE_EQ(j->averageLength.toDouble(), 1.0);
    EXPECT_NEAR(j->volume, volume, 1e-18);
    EXPECT_NEAR(m.net->fTimeStep(), 2e-3, 1e-12);  // 1.2 ms / 1.2 x 2
    EXPECT_EQ(j->conductanceSum.toDouble(), 0.0);  // consumed by the step
    // A maximum below the joint limit wins.
    j->conductanceSum.fromDouble(sum);
    m.net->settings().maxFluidTimeStep = 1e-3;
    m.net->computeFluidTimeStep();
    EXPECT_DOUBLE_EQ(m.net->fTimeStep(), 1e-3);
}

}  // namespace fluid_network_test
