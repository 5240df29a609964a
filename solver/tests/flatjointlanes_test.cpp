// Flat-joint rings stepped side by side in AVX lanes give the bits of the contact loop: the same
// steps of one lattice of flat-joint springs, once with the lanes and once without, leave every
// contact, spring and node alike bit for bit.

#include "flatjointrings.h"
#include "poolscope.h"
#include "rocklattice.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/intactspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace flatjointlanes_test {

using kavoro::DVect;
using voduzavavedur::FlatJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

constexpr double kResolution = 0.5;  // m
// One material of bulk modulus 2e9 Pa and tensile strength 4e6 Pa at resolution 0.5: kn =
// 1.42e9 N/m and a tensile force of 1e6 N per spring, shared by its contacts.  A step of 1e-4 s
// adds 1.42e5 / n N per m/s of opening to each of n bonded contacts.
constexpr double kTensileForce = 1e6;
constexpr int kSprings = 180;
constexpr int kSteps = 24;

// How the steps run.
struct StepCase {
    const char* name;
    bool rotation;     // the nodes rotate, so the contacts' arms move them and take moments
    bool thermal;      // the first step takes the springs' temperature changes as strain
    bool capping;      // strength capping: no bond is tested
};

// Sets the process's lane switch for its lifetime and restores it after.
class LaneScope {
public:
    explicit LaneScope(bool on) : saved_(FlatJoint::contactLanes()) { FlatJoint::setContactLanes(on); }
    ~LaneScope() { FlatJoint::setContactLanes(saved_); }
    LaneScope(const LaneScope&) = delete;
    LaneScope& operator=(const LaneScope&) = delete;

private:
    bool saved_;
};

using Outcome = solvertest::FlatJointOutcome;

// kSprings flat-joint springs, each between two nodes of its own: rings of 1 to 9 contacts
// (9 is beyond what the lanes take) at varied directions, openings, shears and spins, some with
// a broken contact, pore pressure, a temperature change, a facet or no bond test; the loads
// bring some contacts to their limits within the steps and keep others well below them.
Outcome run(const StepCase& c, unsigned threads) {
    solvertest::PoolScope pool(threads);
    Global global(nullptr);
    global.setResolution(kResolution);
    global.values().gravity = 0.0;
    global.values().modelBoxMin = DVect(-1000.0);
    global.values().modelBoxMax = DVect(1000.0);
    global.values().elasticOnly = c.capping;
    Lattice* lattice = solvertest::rockLattice(global, kResolution);
    lattice->setRotationalDof(c.rotation);

    solvertest::addFlatJointRings(
        *lattice, kSprings, kResolution, kTensileForce, [](Node& node, int, int) { node.setResolutionFactor(1.0); },
        [](SpringML& spring, FlatJoint& flat, int s) {
            flat.friction = 0.5;
            if (s % 6 == 2) spring.setTemperatureChange(2.0);
        });

    for (int n = 0; n < kSteps; ++n) {
        lattice->forceDisplacement(global, false, false, c.thermal && n == 0);
        lattice->motion(global);
    }

    Outcome o;
    o.record(*lattice);
    return o;
}

TEST(FlatJointLanes, StepsGiveTheBitsOfTheContactLoop) {
    if (!voduzavavedur::IntactSpringArrays::avxAvailable()) GTEST_SKIP() << "the processor has no AVX";
    const StepCase cases[] = {
        {"rotating ends, bonds tested", true, false, false},
        {"without rotation", false, false, false},
        {"thermal strain in the first step", true, true, false},
        {"strength capping", true, false, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome loop;
        {
            LaneScope lanes(false);
            loop = run(c, 1);
        }
        // The loads take some bonds past their limits during the steps and leave many rings whole.
        EXPECT_GT(loop.intactRings, kSprings / 4);
        if (!c.capping) {
            EXPECT_GT(loop.brokenContacts, kSprings / 11 + 10);
            EXPECT_GT(loop.brokenSprings, 0);
        }
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            LaneScope lanes(true);
            const Outcome inLanes = run(c, threads);
            EXPECT_EQ(inLanes.brokenContacts, loop.brokenContacts);
            ASSERT_EQ(inLanes.bits.size(), loop.bits.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < loop.bits.size(); ++i) differing += inLanes.bits[i] != loop.bits[i] ? 1 : 0;
            EXPECT_EQ(differing, 0u) << "of " << loop.bits.size() << " values";
        }
    }
}

} // namespace flatjointlanes_test
