// The kernel of a spring that crosses a joint: one spring between two nodes, moved by hand
// through the relative velocity of its record, checked against the joint's formulas worked out
// by hand.

#include "poolscope.h"
#include "rocklattice.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/aevents.h"
#include "fluid/fjoint.h"
#include "lattice/flatjoint.h"
#include "lattice/jointkernelsettings.h"
#include "lattice/jointprop.h"
#include "lattice/jointspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"
#include "pelmar005_64/accumulator.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace springflags = voduzavavedur::springflags;

namespace jointspringkernel_test {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::JointKernelSettings;
using voduzavavedur::JointProp;
using voduzavavedur::JointSpringArrays;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringMechRecord;
using voduzavavedur::SpringML;

// The joint of every case, unless a case changes it:
//   spring area A = 0.25 m2, area factor 1, so Aj = 0.25 m2; rock stiffness kn = 1e9 N/m;
//   joint normal stiffness 1.3e10 Pa/m, softened to kj' = 1e10, kj' Aj = 2.5e9 N/m, so in series
//   kn_eff = 1e9 x 2.5e9 / 3.5e9 = 7.142857142857143e8 N/m;
//   joint shear stiffness 4e9 Pa/m: ks_eff = 0.333 x 0.25 x 4e9 x 1e9 / (4e9 x 0.25 + 0.333e9)
//   = 0.333e18 / 1.333e9 = 2.4981245311327832e8 N/m;
//   cohesion 1e6 Pa: opening limit E = 2.53 x 1e6 x 0.25 = 632500 N;
//   tensile strength 2e5 Pa: cohesive shear limit Ss = 3.3 x 2e5 x 0.25 = 165000 N;
//   friction value 0.6 (used as stored), dilation tangent 0.1, time step 1e-3 s.
constexpr double kArea = 0.25;
constexpr double kKn = 1e9;
constexpr double kKnEff = 7.142857142857143e8;
constexpr double kKsEff = 2.4981245311327832e8;
constexpr double kDt = 1e-3;

struct JointRig {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = nullptr;
    JointProp* joint = new JointProp;  // owned by the lattice once pushed
    SpringML* spring = new SpringML;   // owned by the lattice once appended
    FJoint* fluid = nullptr;           // owned here

    explicit JointRig(double jointNormalStiffness = 1.3e10, bool impermeable = true) {
        global->setResolution(0.5);
        lattice = global->createLattice();
        lattice->setTimestep(kDt);
        for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0)}) {
            auto* node = new Node;
            node->writablePosition() = at;
            node->setIntactSpringCount(6);
            lattice->getNodes().append(node);
        }
        spring->setId(1);
        spring->setEnd1(0);
        spring->setEnd2(1);
        lattice->getSprings().append(spring);
        joint->normal = DVect(1, 0, 0);
        joint->frictionAngle = 0.6;
        joint->cohesion = 1e6;
        joint->tensileStrength = 2e5;
        joint->dilationTangent = 0.1;
        lattice->jointProps().push_back(joint);
        spring->setJoint(joint, 0.0, jointNormalStiffness, 4e9, false, 0.0, impermeable, false);
    }
    ~JointRig() { delete fluid; }
    JointRig(const JointRig&) = delete;
    JointRig& operator=(const JointRig&) = delete;

    FJoint& attachFluidJoint(double pressure, double aperture, double halfLength) {
        fluid = new FJoint(0);
        fluid->spring = spring;
        fluid->pressure = pressure;
        fluid->aperture = aperture;
        fluid->averageLength.fromDouble(halfLength);
        spring->setFluidJoint(fluid);
        return *fluid;
    }

    // One visit with the given relative velocity; the record is returned for its forces.
    SpringMechRecord visit(const DVect& velocity) {
        SpringMechRecord record;
        record.spring = spring;
        record.area = kArea;
        record.normalStiffness = kKn;
        record.latticeStiffness = kKn;
        record.normal = DVect(1, 0, 0);
        record.length = 0.5;
        record.relativeVelocity = velocity;
        lattice->updateJointSpring(record, false);
        spring->force() = record.normal * record.normalForce + record.shearForce;
        return record;
    }
};

TEST(JointSpringKernel, DryJointAgainstHandValues) {
    struct Case {
        const char* name;
        DVect force;           // N, present force of the spring
        double porePressure;   // Pa
        DVect velocity;        // m/s
        double dilationDistance;
        double jointNormalStiffness;
        // Expected.
        double normalForce;
        DVect shearForce;
        double aperture;
        bool failed;  // strengths zeroed, flag 0x20000 cleared
        bool slipped;
        double accumulatedSlip;
    };
    const Case cases[] = {
        // Closing at 1 m/s: fn = -kn_eff x 1 x dt; nothing else happens.
        {"series stiffness in compression", DVect(), 0.0, DVect(-1, 0, 0), 0.0, 1.3e10, -714285.7142857143, DVect(),
         0.0, false, false, 0.0},
        // Without joint stiffness the rock spring alone: -1e9 x 1e-3.
        {"zero joint stiffness uses kn", DVect(), 0.0, DVect(-1, 0, 0), 0.0, 0.0, -1e6, DVect(), 0.0, false, false,
         0.0},
        // 6e5 + kn_eff x 0.1 x dt = 671428.57 > 632500: opens by 671428.57 / kn_eff = 9.4e-4 m.
        {"opening beyond the limit", DVect(6e5, 0, 0), 0.0, DVect(0.1, 0, 0), 0.0, 1.3e10, 0.0, DVect(), 9.4e-4, true,
         false, 0.0},
        // With 1e5 Pa: P = 25000 + 671428.57 = 696428.57, w = P / kn_eff = 9.75e-4, fn = -p Aj.
        {"opening against pore pressure", DVect(6e5, 0, 0), 1e5, DVect(0.1, 0, 0), 0.0, 1.3e10, -25000.0, DVect(),
         9.75e-4, true, false, 0.0},
        // Shear 3e5 + ks_eff x 0.1 x dt = 324981.25 below Ss + 0.6 x 4e5 = 405000: elastic.
        {"shear below the limit", DVect(-4e5, 3e5, 0), 0.0, DVect(0, 0.1, 0), 0.0, 1.3e10, -4e5,
         DVect(0, 324981.2453113278, 0), 0.0, false, false, 0.0},
        // Shear 3e5 + ks_eff x 2 x dt = 799624.9 > 405000: slides, the shear force drops to the
        // friction part 0.6 x 4e5 = 240000, and dilation lowers fn by kn_eff x 0.1 x dt x 2 =
        // 142857.14 (distance 0: dilation never stops, the slip is not accumulated).
        {"slip with dilation", DVect(-4e5, 3e5, 0), 0.0, DVect(0, 2, 0), 0.0, 1.3e10, -542857.1428571428,
         DVect(0, 240000, 0), 0.0, true, true, 0.0},
        // Slip 2e-3 passes the dilation distance 1.5e-3: no dilation, the slip is accumulated.
        {"slip past the dilation distance", DVect(-4e5, 3e5, 0), 0.0, DVect(0, 2, 0), 1.5e-3, 1.3e10, -4e5,
         DVect(0, 240000, 0), 0.0, true, true, 2e-3},
        // Slip 2e-3 still below 5e-3: dilation as without a distance.
        {"slip within the dilation distance", DVect(-4e5, 3e5, 0), 0.0, DVect(0, 2, 0), 5e-3, 1.3e10,
         -542857.1428571428, DVect(0, 240000, 0), 0.0, true, true, 2e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointRig rig(c.jointNormalStiffness);
        rig.joint->zeroDilationSlip = c.dilationDistance;
        rig.spring->force() = c.force;
        rig.spring->setPorePressure(c.porePressure);
        const SpringMechRecord r = rig.visit(c.velocity);
        EXPECT_NEAR(r.normalForce, c.normalForce, 1e-6);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(r.shearForce[a], c.shearForce[a], 1e-6) << a;
        EXPECT_NEAR(rig.spring->aperture(), c.aperture, 1e-15);
        EXPECT_EQ(rig.spring->hasFlag(springflags::kJointOpen), c.aperture > 0.0);
        EXPECT_EQ(rig.spring->jointCohesion() == 0.0, c.failed);
        EXPECT_EQ(rig.spring->jointTensileStrength() == 0.0, c.failed);
        EXPECT_EQ(!rig.spring->hasFlag(springflags::kImpermeableJoint), c.failed);
        EXPECT_EQ(rig.lattice->permeableJointCount(), c.failed ? 1 : 0);
        EXPECT_EQ(rig.spring->hasFlag(springflags::kJointSlipped), c.slipped);
        EXPECT_NEAR(rig.spring->accumulatedSlip(), c.accumulatedSlip, 1e-18);
    }
}

TEST(JointSpringKernel, OpenJointFollowsTheMotionAndFailureIsCountedOnce) {
    JointRig rig;
    rig.spring->force() = DVect(6e5, 0, 0);
    rig.visit(DVect(0.1, 0, 0));  // opens to 9.4e-4 m
    ASSERT_EQ(rig.lattice->permeableJointCount(), 1);
    // Open: the aperture follows the normal motion and the joint carries nothing (p = 0).
    rig.visit(DVect(-0.2, 0, 0));
    EXPECT_NEAR(rig.spring->aperture(), 9.4e-4 - 2e-4, 1e-15);
    // Closing past zero: aperture 0, the flag follows, the joint carries nothing this step.
    const SpringMechRecord closed = rig.visit(DVect(-1, 0, 0));
    EXPECT_EQ(rig.spring->aperture(), 0.0);
    EXPECT_FALSE(rig.spring->hasFlag(springflags::kJointOpen));
    EXPECT_EQ(closed.shearForce.mag(), 0.0);
    // Sliding afterwards does not count the joint again.
    rig.spring->force() = DVect(-4e5, 0, 0);
    rig.visit(DVect(0, 2, 0));
    EXPECT_TRUE(rig.spring->hasFlag(springflags::kJointSlipped));
    EXPECT_EQ(rig.lattice->permeableJointCount(), 1);
}

// A spring of the same joint set that a visit does not reach keeps its strengths when the
// visited one, whose joint values it shared, opens.
TEST(JointSpringKernel, OpeningJointLeavesTheStrengthsOfItsSetAlone) {
    JointRig rig;
    std::unique_ptr<SpringML> neighbour(new SpringML);
    neighbour->setJoint(rig.joint, 0.0, 1.3e10, 4e9, false, 0.0, true, false);
    ASSERT_EQ(neighbour->jointBlock(), rig.spring->jointBlock());
    rig.spring->force() = DVect(6e5, 0, 0);
    rig.visit(DVect(0.1, 0, 0));  // opens to 9.4e-4 m
    ASSERT_EQ(rig.spring->jointTensileStrength(), 0.0);
    EXPECT_EQ(rig.spring->jointCohesion(), 0.0);
    EXPECT_EQ(neighbour->jointTensileStrength(), 2e5);
    EXPECT_EQ(neighbour->jointCohesion(), 1e6);
    EXPECT_EQ(neighbour->jointNormalStiffness(), 1.3e10);
    EXPECT_NE(neighbour->jointBlock(), rig.spring->jointBlock());
}

TEST(JointSpringKernel, JointNormalFacingAwayFromTheSpringIsTurned) {
    JointRig rig;
    rig.joint->normal = DVect(-1, 0, 0);
    const SpringMechRecord r = rig.visit(DVect(-1, 0, 0));
    EXPECT_EQ(r.normal, DVect(1, 0, 0));
    EXPECT_NEAR(r.normalForce, -714285.7142857143, 1e-6);
}

TEST(JointSpringKernel, FluidFilledJointAgainstHandValues) {
    // Not coupled, apertures follow the motion.  The fluid joint (pf = 1e6 Pa, aperture 1e-3,
    // mean half pipe length 0.2 m) opens with the spring: 1e-3 + 0.1 x dt = 1.1e-3 m, volume
    // pi x 0.2^2 x 1.1e-3.  With a fluid joint the rock spring alone is loaded: L = kn x 0.1 x dt
    // = 1e5 N; the pressure share e = kn / (kj' Aj + kn) = 1 / 3.5; fn = 1e5 - 1e6 x 0.25 / 3.5
    // = 28571.43 N.  fn + Aj pf = 278571.43 N: below E = 632500 the joint stays closed; above
    // the lower limit 2.53 x 1e5 x 0.25 = 63250 it opens by 278571.43 / kn and carries -pf Aj.
    struct Case {
        const char* name;
        double cohesion;
        double normalForce;
        double aperture;
    };
    const Case cases[] = {
        {"stays closed", 1e6, 28571.428571428572, 0.0},
        {"opens under the fluid pressure", 1e5, -250000.0, 2.7857142857142858e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointRig rig;
        rig.spring->setJointCohesion(c.cohesion);
        FJoint& fluid = rig.attachFluidJoint(1e6, 1e-3, 0.2);
        rig.lattice->jointKernelSettings().allowApertureChange = true;
        const SpringMechRecord r = rig.visit(DVect(0.1, 0, 0));
        EXPECT_NEAR(fluid.aperture, 1.1e-3, 1e-15);
        EXPECT_NEAR(fluid.volume, std::numbers::pi * 0.04 * 1.1e-3, 1e-15);
        EXPECT_NEAR(r.normalForce, c.normalForce, 1e-6);
        EXPECT_NEAR(rig.spring->aperture(), c.aperture, 1e-15);
        EXPECT_EQ(rig.spring->porePressure(), 1e6);
    }
}

TEST(JointSpringKernel, PressureUpdatingModeMovesTheFluidPressure) {
    // Coupled full flow, joint open (w > 0): f = Aj (pf - p) = 0.25 x 1e6 with p = 0, the
    // spring aperture grows by f / kn = 2.5e-4, fn = L - f = 1e5 - 2.5e5, and the fluid
    // pressure drops by L / Aj = 4e5 Pa.  The aperture of the fluid joint is the network's.
    JointRig rig;
    rig.spring->setAperture(1e-4);
    FJoint& fluid = rig.attachFluidJoint(1e6, 1e-3, 0.2);
    rig.lattice->jointKernelSettings().allowApertureChange = true;
    SpringMechRecord record;
    record.spring = rig.spring;
    record.area = kArea;
    record.normalStiffness = kKn;
    record.normal = DVect(1, 0, 0);
    record.length = 0.5;
    record.relativeVelocity = DVect(0.1, 0, 0);
    record.fluidCoupled = true;
    rig.lattice->updateJointSpring(record, false);
    EXPECT_EQ(fluid.aperture, 1e-3);
    EXPECT_NEAR(fluid.pressure, 6e5, 1e-6);
    EXPECT_NEAR(rig.spring->aperture(), 1e-4 + 2.5e-4, 1e-15);
    EXPECT_EQ(rig.spring->porePressure(), fluid.pressure);
}

TEST(JointSpringKernel, SlipEventsStartGrowAndEnd) {
    JointRig rig;
    auto& settings = rig.lattice->jointKernelSettings();
    settings.microseismicityActive = true;
    settings.simulationTime = 0.5;
    rig.spring->force() = DVect(-4e5, 3e5, 0);
    rig.visit(DVect(0, 2, 0));
    ASSERT_EQ(rig.lattice->jointSlipEvents().size(), 1);
    auto* event = static_cast<AESlipJoint*>(rig.lattice->jointSlipEvents()[0]);
    EXPECT_EQ(rig.lattice->slipEventsBySpring().value(rig.spring), event);
    EXPECT_NEAR(event->meanSlip(), 2e-3, 1e-18);
    EXPECT_EQ(event->area(), kArea);

    // Slipping on at the friction limit adds to the same event.
    settings.simulationTime = 1.0;
    rig.spring->force() = DVect(-4e5, 2.4e5, 0);
    rig.visit(DVect(0, 1, 0));
    EXPECT_EQ(rig.lattice->jointSlipEvents().size(), 1);
    EXPECT_EQ(event->endTime(), 1.0);

    // Quiet for exactly 0.01 s: not ended yet; for longer: it leaves the map, not the list.
    rig.spring->force() = DVect(-4e5, 0, 0);
    settings.simulationTime = 1.01;
    rig.visit(DVect());
    EXPECT_EQ(rig.lattice->slipEventsBySpring().value(rig.spring), event);
    settings.simulationTime = 1.0101;
    rig.visit(DVect());
    EXPECT_FALSE(rig.lattice->slipEventsBySpring().contains(rig.spring));
    EXPECT_EQ(rig.lattice->jointSlipEvents().size(), 1);
}

// The tests' lattice of one rock at resolution 0.5.
Lattice* rockLattice(Global& global) { return solvertest::rockLattice(global, 0.5); }

// A flat joint of two bonded contacts across a spring from (0.5, 0, 0) to (0, 0, 0).
voduzavavedur::FlatJoint* twoContactFlatJoint() {
    auto* joint = new voduzavavedur::FlatJoint(2);
    joint->contacts.setArm1(0, DVect(-0.25, 0.1, 0));
    joint->contacts.setArm2(0, DVect(0.25, 0.1, 0));
    joint->contacts.setArm1(1, DVect(-0.25, -0.1, 0));
    joint->contacts.setArm2(1, DVect(0.25, -0.1, 0));
    return joint;
}

// A two-node lattice of one material (bulk modulus 2e9 Pa at resolution 0.5) built in global,
// whose one spring crosses a joint (flat: carries a flat joint of two bonded contacts), with
// node 1 closing on node 2 at 1 m/s and a time step of 1e-4 s; returns the spring.
SpringML* buildClosingPair(Global& global, bool flat) {
    Lattice* lattice = rockLattice(global);
    for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0)}) {
        auto* node = new Node;
        node->writablePosition() = at;
        node->setIntactSpringCount(6);
        lattice->getNodes().append(node);
    }
    lattice->getNodes()[0]->velocity() = DVect(-1, 0, 0);
    auto* spring = new SpringML;
    spring->setEnd1(0);
    spring->setEnd2(1);
    lattice->getSprings().append(spring);
    if (flat) {
        spring->setFlatJoint(twoContactFlatJoint());
    } else {
        auto* joint = new JointProp;
        joint->normal = DVect(1, 0, 0);
        joint->frictionAngle = 0.6;
        lattice->jointProps().push_back(joint);
        spring->setJoint(joint, 0.0, 1.3e10, 4e9, false, 0.0, true, false);
    }
    return spring;
}

TEST(JointSpringKernel, ForceDisplacementRoutesJointAndFlatJointSprings) {
    // One material of bulk modulus 2e9 Pa at resolution 0.5: kn = 1.42 x 0.5 x 2e9 = 1.42e9 N/m,
    // area 0.25 m2; node 1 closes on node 2 at 1 m/s for one step of 1e-4 s.
    //   joint (kj' Aj = 2.5e9): fn = -1.42e9 x 2.5e9 / 3.92e9 x 1e-4 = -90561.22448979592 N;
    //   flat joint of two bonded contacts: each takes -1e-4 x 1.42e9 / 2, together -kn dt.
    // A flat joint given to the joint spring after a step of a process without flat joints
    // (whose joint loop leaves out the flat-joint tests) takes the spring over: its bonded
    // contacts start from no force, so the next step gives -kn dt again, where the joint would
    // have doubled its force.
    struct Case {
        const char* name;
        bool flat;
        bool flatAfterAStep;
        double force;
    };
    const Case cases[] = {{"joint", false, false, -90561.22448979592},
                          {"flat joint", true, false, -142000.0},
                          {"joint given a flat joint after a step", false, true, -142000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto global = std::make_unique<Global>(nullptr);
        SpringML* spring = buildClosingPair(*global, c.flat);
        Lattice* lattice = global->lattice();
        if (c.flatAfterAStep) {
            // The first step is the one of a process without flat joints.
            ASSERT_FALSE(voduzavavedur::FlatJoint::anyExists());
            lattice->forceDisplacement(*global, false, false, false);
            spring->setFlatJoint(twoContactFlatJoint());
        }
        lattice->forceDisplacement(*global, false, false, false);
        EXPECT_NEAR(spring->force().x(), c.force, 1e-6);
        EXPECT_NEAR(spring->force().y(), 0.0, 1e-9);
        EXPECT_FALSE(spring->broken());
    }
}

TEST(JointSpringKernel, SpringsThatSkipTheirVisitApplyNothing) {
    // The route case above with node 1 closing on node 2, whose spring would carry about 1e5 N:
    // a joint or flat-joint spring at a node of a removed core (while not on the core's boundary),
    // or one made inactive, keeps its force and gives its nodes none, in every accumulation mode.
    struct Case {
        const char* name;
        bool flat;
        bool removedCore;
        kavoro::Accumulator::Config::AccumulationMode mode;
    };
    const Case cases[] = {
        {"joint at a removed core", false, true, kavoro::Accumulator::Config::Normal},
        {"joint made inactive", false, false, kavoro::Accumulator::Config::Normal},
        {"flat joint at a removed core", true, true, kavoro::Accumulator::Config::Normal},
        {"flat joint made inactive", true, false, kavoro::Accumulator::Config::Normal},
        {"joint at a removed core, exact sums", false, true, kavoro::Accumulator::Config::Deterministic},
        {"flat joint made inactive, exact sums", true, false, kavoro::Accumulator::Config::Deterministic},
    };
    const auto savedMode = kavoro::Accumulator::config_.mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kavoro::Accumulator::config_.mode = c.mode;
        auto global = std::make_unique<Global>(nullptr);
        SpringML* spring = buildClosingPair(*global, c.flat);
        Lattice* lattice = global->lattice();
        if (c.removedCore)
            lattice->getNodes()[1]->addFlags(voduzavavedur::nodeflags::kCoreRemoved);
        else
            spring->addFlags(springflags::kInactive);
        lattice->forceDisplacement(*global, false, false, false);
        EXPECT_EQ(spring->force(), DVect());
        for (Node* node : lattice->getNodes()) EXPECT_EQ(node->forceValue(), DVect());
    }
    kavoro::Accumulator::config_.mode = savedMode;
}

}  // namespace jointspringkernel_test

namespace jointspringkernel_test {

// A two-node lattice of one material (bulk modulus 2e9 Pa at resolution 0.5: kn = 1.42e9 N/m,
// area 0.25 m2) whose one spring crosses a joint, stepped by the force-displacement phase at
// 1e-4 s while node 1 moves at velocity relative to node 2 (at rest, 0.5 m from node 1 along x).
struct SteppedJoint {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    voduzavavedur::MaterialRecord rock;
    Lattice* lattice = nullptr;
    JointProp* joint = new JointProp;  // owned by the lattice once pushed
    SpringML* spring = new SpringML;   // owned by the lattice once appended

    SteppedJoint(const DVect& jointNormal, const DVect& velocity) {
        global->setResolution(0.5);
        rock.youngsModulus = 2e9;
        rock.shearModulus = 1e9;
        rock.tensileStrength = 4e6;
        rock.ucs = 40e6;
        rock.fractureToughness = 1e9;
        rock.density = 2500.0;
        lattice = global->createLattice();
        setMaterial(rock);
        lattice->setTimestep(1e-4);
        for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0)}) {
            auto* node = new Node;
            node->writablePosition() = at;
            node->setIntactSpringCount(6);
            lattice->getNodes().append(node);
        }
        lattice->getNodes()[0]->velocity() = velocity;
        spring->setEnd1(0);
        spring->setEnd2(1);
        lattice->getSprings().append(spring);
        joint->normal = jointNormal;
        joint->frictionAngle = 0.6;
        lattice->jointProps().push_back(joint);
        spring->setJoint(joint, 0.0, 1.3e10, 4e9, false, 0.0, true, false);
    }

    void setMaterial(const voduzavavedur::MaterialRecord& material) {
        global->setMaterials({material});
        lattice->materialParameters().build(global->materials(), global->getLatticeConstants(), 0.5);
    }

    // One step; the spring's force after it.
    DVect step() {
        lattice->forceDisplacement(*global, false, false, false);
        return spring->force();
    }
};

TEST(JointSpringKernel, SeriesStiffnessesFollowEveryChangeBetweenSteps) {
    // Node 1 closes at 1 m/s and slides at 0.5 m/s along y across a joint along x.  The first
    // step: kn_eff = 1.42e9 x 2.5e9 / 3.92e9, fn = -kn_eff x 1e-4 = -90561.22448979593 N;
    // ks_eff = 0.333 x 0.25 x 4e9 x 1.42e9 / (4e9 x 0.25 + 0.333 x 1.42e9), shear
    // ks_eff x 0.5 x 1e-4 = 16052.442187309045 N, below the friction limit 0.6 |fn|.  Each case
    // changes one of what the series stiffnesses come from before the second step, whose
    // increments are worked out the same way with the new value.
    struct Case {
        const char* name;
        void (*change)(SteppedJoint&);
        double normalIncrement;  // N, of the second step
        double shearIncrement;   // N
    };
    const Case cases[] = {
        {"nothing changes", [](SteppedJoint&) {}, -90561.22448979593, 16052.442187309045},
        // kj' = 2e10: kn_eff = 1.42e9 x 5e9 / 6.42e9.
        {"joint normal stiffness",
         [](SteppedJoint& s) { s.spring->setJoint(s.joint, 0.0, 2.6e10, 4e9, false, 0.0, true, false); },
         -110591.9003115265, 16052.442187309045},
        // ks = 8e9: ks_eff = 0.333 x 0.25 x 8e9 x 1.42e9 / (2e9 + 0.333 x 1.42e9).
        {"joint shear stiffness",
         [](SteppedJoint& s) { s.spring->setJoint(s.joint, 0.0, 1.3e10, 8e9, false, 0.0, true, false); },
         -90561.22448979593, 19121.98830503951},
        // Aj = 0.125 m2: kn_eff = 1.42e9 x 1.25e9 / 2.67e9, ks_eff with Aj = 0.125.
        {"joint area factor", [](SteppedJoint& s) { s.joint->areaFactor = 0.5; }, -66479.40074906367,
         12151.285899307199},
        // kn = 2.84e9: both series stiffnesses take the new rock stiffness.
        {"rock stiffness",
         [](SteppedJoint& s) {
             voduzavavedur::MaterialRecord stiffer = s.rock;
             stiffer.youngsModulus = 4e9;
             s.setMaterial(stiffer);
         },
         -132958.80149812734, 24302.571798614397},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedJoint s(DVect(1, 0, 0), DVect(-1, 0.5, 0));
        const DVect first = s.step();
        ASSERT_NEAR(first.x(), -90561.22448979593, 1e-6);
        ASSERT_NEAR(first.y(), 16052.442187309045, 1e-6);
        c.change(s);
        const DVect second = s.step();
        EXPECT_NEAR(second.x() - first.x(), c.normalIncrement, 1e-6);
        EXPECT_NEAR(second.y() - first.y(), c.shearIncrement, 1e-6);
        EXPECT_FALSE(s.spring->hasFlag(springflags::kJointSlipped));
    }
}

TEST(JointSpringKernel, JointPlaneSenseFromTheSpringSpan) {
    // The same closing and sliding motion as above.  A joint normal facing away from the span
    // is turned to face along it: the same forces as the one along it.  A joint plane that
    // contains the span takes its normal against it (n = (0, -1, 0)): the normal rate is -0.5
    // m/s, fn = -0.5 x kn_eff x 1e-4 = -45280.612244897966 N, and the slip of 1 m/s along -x
    // would load the shear to ks_eff x 1e-4 = 32104.9 N, past the friction limit 0.6 x |fn| =
    // 27168.36734693878 N, so the joint slides at that limit.
    struct Case {
        const char* name;
        DVect jointNormal;
        DVect force;
        bool slipped;
    };
    const Case cases[] = {
        {"along the span", DVect(1, 0, 0), DVect(-90561.22448979593, 16052.442187309045, 0), false},
        {"against the span", DVect(-1, 0, 0), DVect(-90561.22448979593, 16052.442187309045, 0), false},
        {"across the span", DVect(0, 1, 0), DVect(-27168.36734693878, 45280.612244897966, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedJoint s(c.jointNormal, DVect(-1, 0.5, 0));
        const DVect force = s.step();
        EXPECT_NEAR(force.x(), c.force.x(), 1e-6);
        EXPECT_NEAR(force.y(), c.force.y(), 1e-6);
        EXPECT_NEAR(force.z(), 0.0, 1e-9);
        EXPECT_EQ(s.spring->hasFlag(springflags::kJointSlipped), c.slipped);
    }
}

}  // namespace jointspringkernel_test

namespace jointspringkernel_test {

using voduzavavedur::NodeArray;

// A 3 x 3 x 2 block of nodes 0.5 m apart, joined to every neighbour within 0.75 m by springs
// that all cross one of three joints: a cohesionless, dilating one that stops dilating after
// 10 micrometres of slip, a strong one of half area, and a tilted one whose springs alternate
// between a stiff joint and none (kj 0).  The nodes' resolution factors differ, and they
// move and spin at fixed rates, so that
// within a few steps of 1e-4 s joints close, open, fail and slide.
struct JointBlock {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = nullptr;

    // intactEvery > 0: every intactEvery-th spring crosses no joint, so that the step takes
    // the intact springs' arrays and meets the joint springs among them.
    explicit JointBlock(int intactEvery = 0) {
        lattice = rockLattice(*global);
        int index = 0;
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x, ++index) {
                    auto* node = new Node;
                    node->writablePosition() = DVect(0.5 * x, 0.5 * y, 0.5 * z);
                    node->velocity() = DVect(0.3 * ((index * 7) % 5 - 2), 0.2 * ((index * 3) % 4 - 1.5),
                                             0.25 * ((index * 5) % 3 - 1));
                    node->angularVelocity() = DVect(0.1 * (index % 3 - 1), 0.05 * (index % 2), -0.07);
                    node->setResolutionFactor(1.0 + 0.13 * (index % 4));
                    node->setIntactSpringCount(12);
                    lattice->getNodes().append(node);
                }
        const auto addJoint = [this](const DVect& normal, double friction, double strength, double areaFactor) {
            auto* joint = new JointProp;
            joint->normal = normal.unit();
            joint->frictionAngle = friction;
            joint->cohesion = strength;
            joint->tensileStrength = strength;
            joint->areaFactor = areaFactor;
            joint->dilationTangent = 0.1;
            lattice->jointProps().push_back(joint);
            return joint;
        };
        JointProp* joints[] = {addJoint(DVect(0, 0, 1), 0.3, 0.0, 1.0), addJoint(DVect(1, 1, 0), 0.6, 2e6, 0.5),
                               addJoint(DVect(0.3, -0.2, 0.9), 0.5, 1e5, 1.0)};
        joints[0]->zeroDilationSlip = 1e-5;
        const NodeArray& nodes = lattice->getNodes();
        int count = 0;
        for (int a = 0; a < nodes.size(); ++a)
            for (int b = a + 1; b < nodes.size(); ++b) {
                if ((nodes[a]->position() - nodes[b]->position()).mag() > 0.75) continue;
                auto* spring = new SpringML;
                spring->setId(static_cast<std::uint32_t>(count + 1));
                spring->setEnd1(a);
                spring->setEnd2(b);
                lattice->getSprings().append(spring);
                if (intactEvery > 0 && count % intactEvery == 0) {
                    ++count;
                    continue;
                }
                JointProp* joint = joints[count % 3];
                const double normalStiffness = count % 3 == 2 && count % 2 == 1 ? 0.0 : 1.3e10;
                spring->setJoint(joint, 0.0, normalStiffness, 4e9, false, 0.0, true, false);
                spring->setJointTensileStrength(joint->tensileStrength);
                spring->setJointCohesion(joint->cohesion);
                ++count;
            }
    }
};

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool sameBits(const DVect& a, const DVect& b) {
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y()) && sameBits(a.z(), b.z());
}

// What a step of a JointBlock leaves: every spring's force, aperture, slip, cohesion and
// flags, every node's force and moment.
struct BlockState {
    std::vector<DVect> forces;
    std::vector<double> apertures;
    std::vector<double> slips;
    std::vector<double> cohesions;
    std::vector<std::uint32_t> flags;
    std::vector<DVect> nodeForces;
    std::vector<DVect> nodeMoments;
    int permeableJoints = 0;
};

// What a step of lattice left.
BlockState stateOf(const Lattice& lattice) {
    BlockState state;
    for (const SpringML* spring : lattice.getSprings()) {
        state.forces.push_back(spring->force());
        state.apertures.push_back(spring->aperture());
        state.slips.push_back(spring->accumulatedSlip());
        state.cohesions.push_back(spring->jointCohesion());
        state.flags.push_back(spring->flags());
    }
    for (const Node* node : lattice.getNodes()) {
        state.nodeForces.push_back(node->forceValue());
        state.nodeMoments.push_back(node->momentValue());
    }
    state.permeableJoints = lattice.permeableJointCount();
    return state;
}

// The states after each of steps steps of a fresh JointBlock, stepped as a thermal step or not.
std::vector<BlockState> stepJointBlock(int steps, bool thermal, int intactEvery = 0) {
    JointBlock block(intactEvery);
    std::vector<BlockState> states;
    for (int step = 0; step < steps; ++step) {
        block.lattice->forceDisplacement(*block.global, false, false, thermal);
        states.push_back(stateOf(*block.lattice));
    }
    return states;
}

// Asserts that two runs of a JointBlock left the same bits step after step: every spring's
// force, aperture, slip, cohesion and flags, every node's force and moment, and the count of
// permeable joints.
void expectSameStates(const std::vector<BlockState>& a, const std::vector<BlockState>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t step = 0; step < a.size(); ++step) {
        SCOPED_TRACE(step);
        const BlockState& x = a[step];
        const BlockState& y = b[step];
        ASSERT_EQ(x.forces.size(), y.forces.size());
        for (std::size_t i = 0; i < x.forces.size(); ++i) {
            ASSERT_TRUE(sameBits(x.forces[i], y.forces[i])) << "spring " << i;
            ASSERT_TRUE(sameBits(x.apertures[i], y.apertures[i])) << "spring " << i;
            ASSERT_TRUE(sameBits(x.slips[i], y.slips[i])) << "spring " << i;
            ASSERT_TRUE(sameBits(x.cohesions[i], y.cohesions[i])) << "spring " << i;
            ASSERT_EQ(x.flags[i], y.flags[i]) << "spring " << i;
        }
        for (std::size_t n = 0; n < x.nodeForces.size(); ++n) {
            ASSERT_TRUE(sameBits(x.nodeForces[n], y.nodeForces[n])) << "node " << n;
            ASSERT_TRUE(sameBits(x.nodeMoments[n], y.nodeMoments[n])) << "node " << n;
        }
        ASSERT_EQ(x.permeableJoints, y.permeableJoints);
    }
}

TEST(JointSpringKernel, CommonJointVisitAgreesBitForBitWithTheGeneralOne) {
    // A thermal step with no temperature change takes every joint spring the general way (set
    // up with its unit normal and length) and must come to the same bits as the plain step,
    // which takes them the common way, step after step, as the joints close, open, fail,
    // slide and stop dilating.
    constexpr int kSteps = 40;
    const std::vector<BlockState> plain = stepJointBlock(kSteps, false);
    const std::vector<BlockState> general = stepJointBlock(kSteps, true);
    ASSERT_GT(plain.front().forces.size(), 60u);
    expectSameStates(plain, general);
    // Every way through the joint kernel was taken.
    const BlockState& last = plain.back();
    int open = 0;
    int slipped = 0;
    int closedAfterFailing = 0;
    int dilationSpent = 0;
    for (std::size_t i = 0; i < last.flags.size(); ++i) {
        const bool isOpen = (last.flags[i] & springflags::kJointOpen) != 0;
        open += isOpen ? 1 : 0;
        slipped += (last.flags[i] & springflags::kJointSlipped) != 0 ? 1 : 0;
        closedAfterFailing += !isOpen && (last.flags[i] & springflags::kImpermeableJoint) == 0 ? 1 : 0;
        dilationSpent += last.slips[i] >= 1e-5 ? 1 : 0;
    }
    EXPECT_GT(open, 0);
    EXPECT_GT(slipped, 0);
    EXPECT_GT(closedAfterFailing, 0);
    EXPECT_GT(dilationSpent, 0);
}

// A row of springs one after the other in the spring list, each between two nodes of its own
// 0.5 m apart along x, across a joint along the span, closing at 1 m/s and sliding at 0.5 m/s
// along y; change, given the row and a spring with its end nodes, makes every second spring
// differ from the one before it in one thing its series stiffnesses follow from.
struct JointRow {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = nullptr;
    JointProp* joint = nullptr;
    JointProp* halfArea = nullptr;  // the same joint with area factor 0.5

    using Change = void (*)(JointRow&, SpringML&, Node&, Node&);
    explicit JointRow(Change change) {
        lattice = rockLattice(*global);
        // Material 1: the rock with twice its modulus, a stiffer rock spring of the same
        // cross-section.
        voduzavavedur::MaterialRecord stiffer = global->materials().front();
        stiffer.youngsModulus *= 2.0;
        global->setMaterials({global->materials().front(), stiffer});
        lattice->materialParameters().build(global->materials(), global->getLatticeConstants(), 0.5);
        const auto addJoint = [this](double areaFactor) {
            auto* record = new JointProp;
            record->normal = DVect(1, 0, 0);
            record->frictionAngle = 0.6;
            record->areaFactor = areaFactor;
            lattice->jointProps().push_back(record);
            return record;
        };
        joint = addJoint(1.0);
        halfArea = addJoint(0.5);
        constexpr int kSprings = 12;
        for (int k = 0; k < kSprings; ++k) {
            auto* end1 = new Node;
            auto* end2 = new Node;
            end1->writablePosition() = DVect(0.5, 2.0 * k, 0);
            end2->writablePosition() = DVect(0, 2.0 * k, 0);
            end1->velocity() = DVect(-1, 0.5, 0);
            end1->setIntactSpringCount(6);
            end2->setIntactSpringCount(6);
            lattice->getNodes().append(end1);
            lattice->getNodes().append(end2);
            auto* spring = new SpringML;
            spring->setId(static_cast<std::uint32_t>(k + 1));
            spring->setEnd1(2 * k);
            spring->setEnd2(2 * k + 1);
            lattice->getSprings().append(spring);
            spring->setJoint(joint, 0.0, 1.3e10, 4e9, false, 0.0, true, false);
            if (k % 2 == 1) change(*this, *spring, *end1, *end2);
        }
    }

    // The springs' forces after steps steps, stepped as a thermal step (the general visit) or
    // not (the plain one).
    std::vector<DVect> forcesAfter(int steps, bool thermal) {
        for (int step = 0; step < steps; ++step) lattice->forceDisplacement(*global, false, false, thermal);
        std::vector<DVect> forces;
        for (const SpringML* spring : lattice->getSprings()) forces.push_back(spring->force());
        return forces;
    }
};

TEST(JointSpringKernel, NeighboursThatDifferInWhatTheirStiffnessesFollowFromKeepTheirOwn) {
    // The plain visits of a chunk reuse the rock spring's stiffness and cross-section and the
    // series stiffnesses of the spring before when what they follow from is the same bit for
    // bit.  Each case makes every second spring differ in one of those values; the plain step
    // must give every spring the bits of the general step, which works out each spring's values
    // afresh, and the two kinds of spring must differ.
    struct Case {
        const char* name;
        JointRow::Change change;
    };
    const Case cases[] = {
        // The rock stiffness follows the end nodes' materials, and with the cross-section their
        // resolution factors, each end's by itself.
        {"end 1 material", [](JointRow&, SpringML&, Node& end1, Node&) { end1.setMaterialIndex(1); }},
        {"end 2 material", [](JointRow&, SpringML&, Node&, Node& end2) { end2.setMaterialIndex(1); }},
        {"end 1 spacing", [](JointRow&, SpringML&, Node& end1, Node&) { end1.setResolutionFactor(1.5); }},
        {"end 2 spacing", [](JointRow&, SpringML&, Node&, Node& end2) { end2.setResolutionFactor(1.5); }},
        {"joint area", [](JointRow& row, SpringML& spring, Node&, Node&) { spring.setJointRecord(row.halfArea); }},
        {"joint normal stiffness",
         [](JointRow& row, SpringML& spring, Node&, Node&) {
             spring.setJoint(row.joint, 0.0, 2.6e10, 4e9, false, 0.0, true, false);
         }},
        {"joint shear stiffness",
         [](JointRow& row, SpringML& spring, Node&, Node&) {
             spring.setJoint(row.joint, 0.0, 1.3e10, 8e9, false, 0.0, true, false);
         }},
        // kj 0: the rock spring alone in the normal direction.
        {"no joint normal stiffness",
         [](JointRow& row, SpringML& spring, Node&, Node&) {
             spring.setJoint(row.joint, 0.0, 0.0, 4e9, false, 0.0, true, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int kSteps = 3;
        const std::vector<DVect> plain = JointRow(c.change).forcesAfter(kSteps, false);
        const std::vector<DVect> general = JointRow(c.change).forcesAfter(kSteps, true);
        ASSERT_EQ(plain.size(), general.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_TRUE(sameBits(plain[i], general[i]))
                << "spring " << i << ": " << plain[i].x() << " " << plain[i].y() << " against " << general[i].x()
                << " " << general[i].y();
            // Every spring has the force of its own kind.
            EXPECT_TRUE(sameBits(plain[i], plain[i % 2])) << "spring " << i;
        }
        EXPECT_FALSE(sameBits(plain[0], plain[1]));
        EXPECT_LT(plain[0].x(), 0.0);
    }
}

TEST(JointSpringKernel, LoopBuiltForAvxAgreesBitForBitWithTheBaseBuild) {
    // The joint-spring loop of a step runs its AVX build where the processor has it, which
    // computes closed joints four at a time; the base build must come to the same bits, step
    // after step, as the block's joints close, open, fail and slide.
    if (!JointKernelSettings::avxLoop()) GTEST_SKIP() << "no AVX build on this processor";
    constexpr int kSteps = 40;
    const std::vector<BlockState> avx = stepJointBlock(kSteps, false);
    JointKernelSettings::setAvxLoop(false);
    const std::vector<BlockState> base = stepJointBlock(kSteps, false);
    JointKernelSettings::setAvxLoop(true);
    expectSameStates(avx, base);
}

TEST(JointSpringKernel, JointsAmongIntactSpringsAgreeBitForBitWithTheBaseBuildAndTheGeneralStep) {
    // Among intact springs, which take their arrays, the joint springs take their plain visits
    // with the chunk's memo of series stiffnesses (in a step through the slots, as in a chunk of
    // joints alone, closed joints in the lanes of the AVX build).  Step after step, as the
    // joints close, open, fail and slide, the AVX build must come to the bits of the base
    // build and of the thermal step, which takes every spring the general way.
    constexpr int kSteps = 40;
    constexpr int kIntactEvery = 4;
    const std::vector<BlockState> plain = stepJointBlock(kSteps, false, kIntactEvery);
    expectSameStates(plain, stepJointBlock(kSteps, true, kIntactEvery));
    if (JointKernelSettings::avxLoop()) {
        JointKernelSettings::setAvxLoop(false);
        const std::vector<BlockState> base = stepJointBlock(kSteps, false, kIntactEvery);
        JointKernelSettings::setAvxLoop(true);
        expectSameStates(plain, base);
    }
    // Both kinds of spring carry load, and joints opened on the way.
    const BlockState& last = plain.back();
    int intactLoaded = 0;
    int jointsOpened = 0;
    for (std::size_t i = 0; i < last.flags.size(); ++i) {
        if (i % kIntactEvery == 0)
            intactLoaded += last.forces[i].mag() > 0.0 ? 1 : 0;
        else
            jointsOpened += (last.flags[i] & springflags::kImpermeableJoint) == 0 ? 1 : 0;
    }
    EXPECT_GT(intactLoaded, 0);
    EXPECT_GT(jointsOpened, 0);
}

TEST(JointSpringKernel, LoopWithoutFlatJointsAgreesBitForBitWithTheOneThatLooksForThem) {
    // While no flat joint exists the joint-spring loop leaves out its flat-joint tests and
    // fetches; while one does (here one that no spring holds) it keeps them.  Both must come to
    // the same bits, step after step, as the block's joints close, open, fail and slide.
    constexpr int kSteps = 40;
    ASSERT_FALSE(voduzavavedur::FlatJoint::anyExists());
    const std::vector<BlockState> without = stepJointBlock(kSteps, false);
    std::vector<BlockState> with;
    {
        const std::unique_ptr<voduzavavedur::FlatJoint> held(twoContactFlatJoint());
        ASSERT_TRUE(voduzavavedur::FlatJoint::anyExists());
        with = stepJointBlock(kSteps, false);
    }
    EXPECT_FALSE(voduzavavedur::FlatJoint::anyExists());
    expectSameStates(without, with);
}

// A write between the steps of a JointBlock: to the end nodes' keys or the material table,
// which the rows follow from, or to what the plain visit's checks ask of the springs and nodes.
using BlockWrite = void (*)(JointBlock&);

// The steps of a JointBlock with write made after a third and after two thirds of them, with
// the joint arrays on or off, and what the arrays did.
struct ArraysRun {
    std::vector<BlockState> states;
    qsizetype rowVisits = 0;
    int vouchedSteps = 0;  // steps that trusted the springs' marks without checking them
    int builds = 0;
    int nodeStateSteps = 0;  // steps whose lanes read the copy of the node states
};
// With nodeStates false the intact springs' arrays are off, and no copy of the node states is
// kept for the joint springs' lanes to read.
ArraysRun stepWithWrites(int steps, BlockWrite write, bool arrays, bool nodeStates = true) {
    JointBlock block;
    block.lattice->setJointArraysEnabled(arrays);
    block.lattice->setIntactSpringArraysEnabled(nodeStates);
    ArraysRun run;
    for (int step = 0; step < steps; ++step) {
        if (step == steps / 3 || step == 2 * steps / 3) write(block);
        block.lattice->forceDisplacement(*block.global, false, false, false);
        if (block.lattice->jointLanesReadNodeStates()) ++run.nodeStateSteps;
        run.rowVisits += block.lattice->jointArrayVisitCount();
        if (const JointSpringArrays* a = block.lattice->jointSpringArrays(); a != nullptr && !a->checksSprings())
            ++run.vouchedSteps;
        run.states.push_back(stateOf(*block.lattice));
    }
    if (const JointSpringArrays* a = block.lattice->jointSpringArrays()) run.builds = a->buildCount();
    return run;
}

TEST(JointSpringArrays, VisitsFromRowsGiveTheBitsOfThePlainChecksWhateverIsWrittenBetweenSteps) {
    // A step of joint springs alone visits the springs of the common case from rows, which stand
    // for the plain visit's checks and its set-up from the end nodes; with the arrays off every
    // visit takes the checks.  Each case writes between steps something a row or a check
    // depends on; step after step, as the joints close, open, fail and slide, both must come to
    // the same bits, on one thread and on four.
    struct Case {
        const char* name;
        BlockWrite write;
        bool rebuilds;  // the write makes the arrays build again
    };
    const Case cases[] = {
        {"nothing", [](JointBlock&) {}, false},
        {"end nodes change resolution factor",
         [](JointBlock& b) {
             for (int n = 0; n < b.lattice->getNodes().size(); n += 4)
                 b.lattice->getNodes()[n]->setResolutionFactor(b.lattice->getNodes()[n]->resolutionFactor() * 1.05);
         },
         true},
        {"the rock's lattice stiffness changes",
         [](JointBlock& b) {
             voduzavavedur::MaterialRecord rock = b.global->materials().front();
             rock.youngsModulus *= 1.5;
             b.global->setMaterials({rock});
             b.lattice->materialParameters().build(b.global->materials(), b.global->getLatticeConstants(), 0.5);
         },
         true},
        {"springs made inactive",
         [](JointBlock& b) {
             for (int i = 1; i < b.lattice->getSprings().size(); i += 5)
                 b.lattice->getSprings()[i]->addFlags(voduzavavedur::springflags::kInactive);
         },
         false},
        {"springs get fixed normals",
         [](JointBlock& b) {
             for (int i = 2; i < b.lattice->getSprings().size(); i += 7)
                 b.lattice->getSprings()[i]->setSpringNormal(DVect(0, 0, 1));
         },
         false},
        {"springs cross another joint",
         [](JointBlock& b) {
             voduzavavedur::SpringList& springs = b.lattice->getSprings();
             for (int i = 0; i < springs.size(); i += 6) springs[i]->setJointRecord(b.lattice->jointProps()[1]);
         },
         false},
        {"springs lose their joint",
         [](JointBlock& b) {
             for (int i = 3; i < b.lattice->getSprings().size(); i += 8) b.lattice->getSprings()[i]->clearJointRecord();
         },
         false},
        {"an end node's core is removed",
         [](JointBlock& b) { b.lattice->getNodes()[4]->addFlags(voduzavavedur::nodeflags::kCoreRemoved); }, false},
    };
    constexpr int kSteps = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            solvertest::PoolScope pool(threads);
            const ArraysRun checked = stepWithWrites(kSteps, c.write, false);
            const ArraysRun fromRows = stepWithWrites(kSteps, c.write, true);
            // The rows' lanes read their ends from the copy of the node states, which needs the
            // intact springs' arrays; without them they read the nodes.
            const ArraysRun fromNodes = stepWithWrites(kSteps, c.write, true, false);
            EXPECT_EQ(checked.rowVisits, 0);
            EXPECT_EQ(checked.nodeStateSteps, 0);
            EXPECT_EQ(fromRows.nodeStateSteps, kSteps);
            EXPECT_EQ(fromNodes.nodeStateSteps, 0);
            EXPECT_GT(fromNodes.rowVisits, 0);
            expectSameStates(fromRows.states, checked.states);
            expectSameStates(fromNodes.states, checked.states);
            // Most visits of most steps come from rows: every spring of the block has one until
            // a write takes it off.
            const qsizetype springs = static_cast<qsizetype>(fromRows.states.front().forces.size());
            EXPECT_GT(fromRows.rowVisits, springs * kSteps * 3 / 5);
            // A step that checked every spring vouches for the steps after it until a write that
            // may take a spring off its row.
            EXPECT_GT(fromRows.vouchedSteps, kSteps / 3);
            if (c.rebuilds)
                EXPECT_GE(fromRows.builds, 3);
            else
                EXPECT_GE(fromRows.builds, 1);
        }
    }
}

TEST(JointSpringArrays, RowsAreVouchedForUntilASpringWriteAndDroppedWhereTheWriteLeftThem) {
    // A block at rest, so that no step writes a spring: its joint springs all take rows, one a
    // pair of end resolution factors, and the step after the one that checked them trusts them
    // all.  A flag no row depends on is no write to check for; an inactive flag and a fixed
    // normal are, and the springs they reach leave their rows for good.
    solvertest::PoolScope pool(2);
    JointBlock block;
    for (Node* node : block.lattice->getNodes()) {
        node->velocity() = DVect();
        node->angularVelocity() = DVect();
    }
    Lattice& lattice = *block.lattice;
    const auto step = [&] { lattice.forceDisplacement(*block.global, false, false, false); };
    step();
    const JointSpringArrays* arrays = lattice.jointSpringArrays();
    ASSERT_NE(arrays, nullptr);
    // With no flat joint in the process, the step makes no flat-joint arrays beside them.
    ASSERT_FALSE(voduzavavedur::FlatJoint::anyExists());
    EXPECT_EQ(lattice.flatJointArrays(), nullptr);
    voduzavavedur::SpringList& springs = lattice.getSprings();
    EXPECT_EQ(arrays->jointCount(), springs.size());
    EXPECT_EQ(lattice.jointArrayVisitCount(), springs.size());
    // The resolution factors of the block's nodes are 1, 1.13, 1.26 and 1.39: a row for each
    // ordered pair of them that some spring joins.
    EXPECT_GT(arrays->rowCount(), 4);
    EXPECT_LE(arrays->rowCount(), 16);
    for (const SpringML* spring : springs) EXPECT_TRUE(spring->jointRowCurrent());
    EXPECT_TRUE(arrays->checksSprings()) << "the first step after a build checks the springs";
    step();
    EXPECT_FALSE(arrays->checksSprings()) << "the checked step vouches for them";

    springs[5]->addFlags(voduzavavedur::springflags::kAreaMark1);
    step();
    EXPECT_FALSE(arrays->checksSprings());
    EXPECT_NE(arrays->rowIndices()[5], JointSpringArrays::kGeneral);

    // An inactive spring is not visited at all; a fixed normal takes the spring to the general
    // way, off its row for good.
    springs[5]->addFlags(voduzavavedur::springflags::kInactive);
    springs[9]->setSpringNormal(DVect(0, 1, 0));
    step();
    EXPECT_TRUE(arrays->checksSprings());
    EXPECT_EQ(arrays->rowIndices()[9], JointSpringArrays::kGeneral);
    EXPECT_FALSE(springs[9]->jointRowCurrent());
    EXPECT_EQ(lattice.jointArrayVisitCount(), springs.size() - 2);
    step();
    EXPECT_FALSE(arrays->checksSprings());
    // Active again, the spring takes its row once the step after the write has checked it.
    springs[5]->removeFlags(voduzavavedur::springflags::kInactive);
    step();
    EXPECT_TRUE(arrays->checksSprings());
    EXPECT_EQ(lattice.jointArrayVisitCount(), springs.size() - 1);
    EXPECT_EQ(arrays->buildCount(), 1);
}

TEST(JointSpringArrays, RowsNumberedInParallelAreThoseOfTheBuildInOrder) {
    // On several threads the rows are given in parallel chunks (here from any size), numbered
    // and made as one spring after the other would.
    const auto build = [](unsigned threads) {
        const solvertest::ParallelRowsScope anySize;
        solvertest::PoolScope pool(threads);
        JointBlock block;
        block.lattice->forceDisplacement(*block.global, false, false, false);
        const JointSpringArrays& arrays = *block.lattice->jointSpringArrays();
        std::vector<std::uint64_t> out(arrays.rowIndices(), arrays.rowIndices() + arrays.size());
        for (qsizetype r = 0; r < arrays.rowCount(); ++r) {
            out.push_back(std::bit_cast<std::uint64_t>(arrays.rows()[r].area));
            out.push_back(std::bit_cast<std::uint64_t>(arrays.rows()[r].normalStiffness));
        }
        return std::make_pair(out, arrays.parallelBuilds());
    };
    const auto [inOrder, inOrderParallel] = build(1);
    const auto [parallel, parallelBuilds] = build(4);
    EXPECT_EQ(inOrderParallel, 0u);
    EXPECT_EQ(parallelBuilds, 1u);
    EXPECT_EQ(parallel, inOrder);
}

}  // namespace jointspringkernel_test
