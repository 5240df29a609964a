// The plain visit of flat-joint springs gives the bits of the general one: the same steps of one
// lattice of flat-joint springs between nodes of two materials, once with the plain visits and
// once without, leave every contact, spring and node alike bit for bit, also where the nodes'
// materials and resolution factors and the material table change between steps, which the plain
// visit takes from the step's own table of material pairs.

#include "flatjointrings.h"
#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace flatjointplain_test {

using kavoro::DVect;
using voduzavavedur::FlatJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

constexpr double kResolution = 0.5;  // m
constexpr int kSprings = 160;
constexpr int kSteps = 24;
// About the tensile force of a spring of the first rock at resolution factor 1 (N).
constexpr double kTensileForce = 1e6;

using Ways = solvertest::FlatJointWays;

void setRocks(Global& global, Lattice& lattice, double secondTensileStrength) {
    solvertest::setTwoRocks(global, lattice, secondTensileStrength, kResolution);
}

using Outcome = solvertest::FlatJointOutcome;

// Between steps: nothing, or the changes that the material values of the plain visits follow.
enum class Change { None, NodeKeys, MaterialTable };

struct StepCase {
    const char* name;
    Change change;  // made after a third and again after two thirds of the steps
};

// kSprings flat-joint springs, each between two nodes of its own, of either rock and resolution
// factor 1 or 1.25: rings of 1 to 9 contacts at varied directions, openings, shears and spins,
// some with a broken contact, pore pressure, a facet or no bond test (some of which the plain
// visit leaves to the general one); the loads take some contacts past their limits.
Outcome run(const StepCase& c, unsigned threads) {
    solvertest::PoolScope pool(threads);
    Global global(nullptr);
    Lattice* lattice = solvertest::twoRockLattice(global, kResolution);
    lattice->setRotationalDof(true);

    solvertest::addFlatJointRings(
        *lattice, kSprings, kResolution, kTensileForce,
        [](Node& node, int s, int e) {
            node.setResolutionFactor((s + e) % 4 == 1 ? 1.25 : 1.0);
            node.setMaterialIndex((s / 2 + e) % 3 == 0 ? 1 : 0);
        },
        [](SpringML&, FlatJoint&, int) {});

    Outcome o;
    for (int n = 0; n < kSteps; ++n) {
        if (n == kSteps / 3 || n == 2 * kSteps / 3) {
            if (c.change == Change::NodeKeys) {
                solvertest::changeFlatJointNodeKeys(*lattice, kSprings);
            } else if (c.change == Change::MaterialTable) {
                setRocks(global, *lattice, n == kSteps / 3 ? 2e6 : 5e6);
            }
        }
        lattice->forceDisplacement(global, false, false, false);
        o.plainVisits += lattice->plainFlatJointVisitCount();
        lattice->motion(global);
    }

    o.record(*lattice);
    return o;
}

TEST(FlatJointPlainVisit, StepsGiveTheBitsOfTheGeneralVisit) {
    const StepCase cases[] = {
        {"unchanged tables and nodes", Change::None},
        {"ends change material and resolution factor between steps", Change::NodeKeys},
        {"the material table changes between steps", Change::MaterialTable},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool lanes : {false, true}) {
            SCOPED_TRACE(lanes ? "contacts in lanes" : "contact loop");
            Outcome general;
            {
                Ways ways(false, lanes);
                general = run(c, 1);
            }
            EXPECT_EQ(general.plainVisits, 0);
            // The loads take some bonds past their limits and leave many rings whole.
            EXPECT_GT(general.intactRings, kSprings / 4);
            EXPECT_GT(general.brokenContacts, kSprings / 11 + 10);
            for (unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(threads);
                Ways ways(true, lanes);
                const Outcome plain = run(c, threads);
                // Most springs of most steps take the plain way: the first step draws the
                // multipliers in the general one, and facets always take it.
                EXPECT_GT(plain.plainVisits, qsizetype(kSprings) * kSteps * 3 / 4);
                EXPECT_EQ(plain.brokenContacts, general.brokenContacts);
                ASSERT_EQ(plain.bits.size(), general.bits.size());
                std::size_t differing = 0;
                for (std::size_t i = 0; i < general.bits.size(); ++i)
                    differing += plain.bits[i] != general.bits[i] ? 1 : 0;
                EXPECT_EQ(differing, 0u) << "of " << general.bits.size() << " values";
            }
        }
    }
}

} // namespace flatjointplain_test
