// The visits of flat-joint springs from their arrays give the bits of the general visit: the
// same steps of one lattice of flat-joint springs between nodes of two materials, once from the
// arrays and once the general way, leave every contact, spring and node alike bit for bit, also
// where a write between steps leaves a row, a flat joint's address or a mark behind it stale:
// each case of the table below makes one kind of write, after a third and again after two
// thirds of the steps.

#include "flatjointrings.h"
#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/flatjointarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace flatjointarrays_test {

using kavoro::DVect;
using voduzavavedur::FlatJoint;
using voduzavavedur::FlatJointArrays;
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

// A flat joint of count bonded contacts around the axis of spring, whose ends are at end1 and end2,
// each carrying a share of force along the axis.
FlatJoint* ringAcross(const Node& end1, const Node& end2, int count, double force) {
    const DVect axis = (end1.position() - end2.position()) / (end1.position() - end2.position()).mag();
    const DVect half = axis * (kResolution / 2.0);
    const DVect across = axis.cross(DVect(0.0, 0.0, 1.0)).mag() > 0.1 ? axis.cross(DVect(0.0, 0.0, 1.0))
                                                                       : axis.cross(DVect(1.0, 0.0, 0.0));
    const DVect u = across / across.mag();
    const DVect w = axis.cross(u);
    auto* flat = new FlatJoint(count);
    for (int k = 0; k < count; ++k) {
        const double angle = 0.7 + 6.283185307179586 * k / count;
        const DVect offset = (u * std::cos(angle) + w * std::sin(angle)) * 0.08;
        const auto c = static_cast<std::size_t>(k);
        flat->contacts.setArm1(c, offset - half);
        flat->contacts.setArm2(c, offset + half);
        flat->contacts.setForce(c, axis * (force / count));
    }
    return flat;
}

// The writes between steps, each of a field a row, a cached flat joint or a mark stands for,
// or of one the visit must read live.
enum class Change {
    None,
    NodeKeys,         // ends take another material or resolution factor (the rows' keys)
    MaterialTable,    // the material table changes (the rows' values)
    ContactsBroken,   // a bonded contact of some rings breaks by hand (the ring's state)
    RingsResized,     // some rings take another count of contacts in place (the ring's size)
    FlatJointsNew,    // some springs get a new flat joint (the cached address)
    FlatJointsAway,   // some springs lose their flat joints, which come back later (the mark
                      // taken over by the intact arrays in between)
    SpringsBroken,    // some springs are set broken by hand
    FixedNormals,     // some springs get a fixed normal
    Unbreakable,      // the unbreakable flag of some springs is toggled
    CoreRemoved,      // some end nodes are marked as of a removed core, and cleared again
    Timestep,         // the step's length changes
    NodesMoved,       // some end nodes move (the spans' geometry kept from step to step)
};

struct StepCase {
    const char* name;
    Change change;
    bool rebuilds;          // the change rebuilds the arrays
    bool rotations = true;  // the nodes rotate, and the step sums moments
    bool moves = false;     // the motion moves the nodes' positions too
};

void makeChange(Change change, int n, Global& global, Lattice& lattice) {
    auto& springs = lattice.getSprings();
    auto& nodes = lattice.getNodes();
    const bool first = n == kSteps / 3;
    switch (change) {
    case Change::None:
        break;
    case Change::NodeKeys:
        solvertest::changeFlatJointNodeKeys(lattice, kSprings);
        break;
    case Change::MaterialTable:
        setRocks(global, lattice, first ? 2e6 : 5e6);
        break;
    case Change::ContactsBroken:
        for (int s = 2; s < kSprings; s += 5) {
            FlatJoint& flat = *springs[s]->flatJoint();
            for (std::size_t k = 0; k < flat.contacts.size(); ++k) {
                if (flat.contacts.broken(k)) continue;
                flat.contacts.setBroken(k, true);
                flat.contacts.setGap(k, 2e-6);
                ++flat.brokenCount;
                break;
            }
        }
        break;
    case Change::RingsResized:
        // Rings of four take three or six contacts, the others four, with their arms set anew:
        // a ring of up to four lies inside its flat joint, a larger one in a block of its own.
        for (int s = 0; s < kSprings; s += 3) {
            FlatJoint& flat = *springs[s]->flatJoint();
            const int count = flat.contacts.size() == 4 ? (first ? 6 : 3) : 4;
            FlatJoint* shape = ringAcross(*nodes[2 * s], *nodes[2 * s + 1], count, 0.2 * kTensileForce);
            flat.resizeContacts(count);
            for (int k = 0; k < count; ++k)
                flat.contacts.setContact(static_cast<std::size_t>(k), shape->contacts.contact(static_cast<std::size_t>(k)));
            delete shape;
        }
        break;
    case Change::FlatJointsNew:
        for (int s = 1; s < kSprings; s += 4)
            springs[s]->setFlatJoint(ringAcross(*nodes[2 * s], *nodes[2 * s + 1], first ? 3 : 6, 0.3 * kTensileForce));
        break;
    case Change::FlatJointsAway:
        for (int s = 0; s < kSprings; s += 7) {
            if (first)
                springs[s]->setFlatJoint(nullptr);
            else
                springs[s]->setFlatJoint(ringAcross(*nodes[2 * s], *nodes[2 * s + 1], 4, 0.1 * kTensileForce));
        }
        break;
    case Change::SpringsBroken:
        for (int s = first ? 3 : 4; s < kSprings; s += 9) springs[s]->setBroken(true);
        break;
    case Change::FixedNormals:
        for (int s = first ? 0 : 2; s < kSprings; s += 6) springs[s]->setSpringNormal(DVect(0.0, 0.6, 0.8));
        break;
    case Change::Unbreakable:
        for (int s = 0; s < kSprings; s += 2) {
            SpringML& spring = *springs[s];
            if (spring.hasFlag(voduzavavedur::springflags::kUnbreakable))
                spring.removeFlags(voduzavavedur::springflags::kUnbreakable);
            else
                spring.addFlags(voduzavavedur::springflags::kUnbreakable);
        }
        break;
    case Change::CoreRemoved:
        for (int s = 0; s < kSprings; s += 5) {
            Node& node = *nodes[2 * s + 1];
            if (first)
                node.addFlags(voduzavavedur::nodeflags::kCoreRemoved);
            else
                node.removeFlags(voduzavavedur::nodeflags::kCoreRemoved);
        }
        break;
    case Change::Timestep:
        lattice.setTimestep(first ? 1.5e-4 : 0.75e-4);
        break;
    case Change::NodesMoved:
        for (int s = first ? 0 : 1; s < kSprings; s += 3)
            nodes[2 * s + s % 2]->writablePosition() += DVect(0.02, first ? -0.01 : 0.015, 0.005 * (s % 5));
        break;
    }
}

using Outcome = solvertest::FlatJointOutcome;

struct StepsRun {
    Outcome outcome;
    qsizetype arrayVisits = 0;
    int builds = 0;
    // Steps whose arrays vouched for their springs, reading nothing of a spring with a row but
    // its live state.
    int vouchedSteps = 0;
    // Steps that read their spans' lengths and normals from the step before.
    int keptGeometrySteps = 0;
};

// kSprings flat-joint springs, each between two nodes of its own, of either rock and resolution
// factor 1 or 1.25: rings of 1 to 9 contacts at varied directions, openings, shears and spins,
// some with a broken contact, pore pressure, a facet or no bond test (some of which the arrays
// leave to the general visit); the loads take some contacts past their limits.
StepsRun run(const StepCase& c, unsigned threads, bool arrays) {
    solvertest::PoolScope pool(threads);
    Global global(nullptr);
    Lattice* lattice = solvertest::twoRockLattice(global, kResolution);
    lattice->setRotationalDof(c.rotations);
    lattice->setFlatJointArraysEnabled(arrays);
    lattice->motionControls().positionUpdate = c.moves;

    solvertest::addFlatJointRings(
        *lattice, kSprings, kResolution, kTensileForce,
        [](Node& node, int s, int e) {
            node.setResolutionFactor((s + e) % 4 == 1 ? 1.25 : 1.0);
            node.setMaterialIndex((s / 2 + e) % 3 == 0 ? 1 : 0);
        },
        [](SpringML&, FlatJoint&, int) {});

    StepsRun r;
    for (int n = 0; n < kSteps; ++n) {
        if (n == kSteps / 3 || n == 2 * kSteps / 3) makeChange(c.change, n, global, *lattice);
        lattice->forceDisplacement(global, false, false, false);
        r.arrayVisits += lattice->flatJointArrayVisitCount();
        if (const FlatJointArrays* a = lattice->flatJointArrays(); a != nullptr && !a->checksSprings())
            ++r.vouchedSteps;
        if (const FlatJointArrays* a = lattice->flatJointArrays(); a != nullptr && a->geometryKept())
            ++r.keptGeometrySteps;
        lattice->motion(global);
    }
    if (const FlatJointArrays* a = lattice->flatJointArrays()) r.builds = a->buildCount();
    r.outcome.record(*lattice);
    return r;
}

TEST(FlatJointArrays, StepsGiveTheBitsOfTheGeneralVisit) {
    if (!FlatJoint::contactLanes()) GTEST_SKIP() << "the arrays' loop steps rings in AVX lanes";
    const StepCase cases[] = {
        {"unchanged tables and nodes", Change::None, false},
        {"nodes that do not rotate", Change::None, false, false},
        {"ends change material and resolution factor", Change::NodeKeys, true},
        {"the material table changes", Change::MaterialTable, true},
        {"bonded contacts break between steps", Change::ContactsBroken, false},
        {"rings change size in place", Change::RingsResized, false},
        {"springs get new flat joints", Change::FlatJointsNew, false},
        {"flat joints taken away and given back", Change::FlatJointsAway, false},
        {"springs set broken", Change::SpringsBroken, false},
        {"springs get fixed normals", Change::FixedNormals, false},
        {"the unbreakable flag toggles", Change::Unbreakable, false},
        {"ends of a removed core", Change::CoreRemoved, false},
        {"the step's length changes", Change::Timestep, false},
        {"end nodes move", Change::NodesMoved, false},
        {"the motion moves the nodes", Change::None, false, true, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        StepsRun general;
        {
            Ways ways(false, true);
            general = run(c, 1, true);
        }
        EXPECT_EQ(general.arrayVisits, 0);
        // The loads take some bonds past their limits and leave many rings whole.
        EXPECT_GT(general.outcome.intactRings, kSprings / 4);
        EXPECT_GT(general.outcome.brokenContacts, kSprings / 11 + 10);
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            Ways ways(true, true);
            const StepsRun fromArrays = run(c, threads, true);
            // Most springs of most steps are visited from the arrays: facets and unbreakable
            // springs never are, nor springs that broke through or whose writes left their
            // rows (half of them made unbreakable from a third of the steps on, say).
            const qsizetype fifths = c.change == Change::Unbreakable ? 2 : 3;
            EXPECT_GT(fromArrays.arrayVisits, qsizetype(kSprings) * kSteps * fifths / 5);
            // A step that checked every spring vouches for the steps after it until a write that
            // may take a spring off its row (the writes come after a third and two thirds).
            EXPECT_GT(fromArrays.vouchedSteps, kSteps / 2);
            // The first step builds them; a write of what their rows hold rebuilds them.
            if (c.rebuilds)
                EXPECT_GE(fromArrays.builds, 3);
            else
                EXPECT_GE(fromArrays.builds, 1);
            // Each build, and each step after a node moved, forms the spans anew, and the other
            // steps take their lengths and normals from the step before.
            const int moves = c.moves ? kSteps - 1 : c.change == Change::NodesMoved ? 2 : 0;
            EXPECT_EQ(fromArrays.keptGeometrySteps, kSteps - fromArrays.builds - moves);
            EXPECT_EQ(fromArrays.outcome.brokenContacts, general.outcome.brokenContacts);
            ASSERT_EQ(fromArrays.outcome.bits.size(), general.outcome.bits.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < general.outcome.bits.size(); ++i)
                differing += fromArrays.outcome.bits[i] != general.outcome.bits[i] ? 1 : 0;
            EXPECT_EQ(differing, 0u) << "of " << general.outcome.bits.size() << " values";
        }
    }
}

// kSprings flat-joint springs whose end 1 is of the first rock and end 2 of the second, all of
// resolution factor 1, with rotations; extra(spring, flatJoint, s) as for addFlatJointRings.
template <class Extra>
Lattice* onePairLattice(Global& global, Extra extra) {
    Lattice* lattice = solvertest::twoRockLattice(global, kResolution);
    lattice->setRotationalDof(true);
    solvertest::addFlatJointRings(
        *lattice, kSprings, kResolution, kTensileForce, [](Node& node, int, int e) { node.setMaterialIndex(e); },
        extra);
    return lattice;
}

// The arrays give a row to every flat-joint spring of the common case, and the step visits
// each of them from its row.
TEST(FlatJointArrays, RowsCoverTheSpringsOfTheCommonCase) {
    if (!FlatJoint::contactLanes()) GTEST_SKIP() << "the arrays' loop steps rings in AVX lanes";
    Ways ways(true, true);
    solvertest::PoolScope pool(1);
    Global global(nullptr);
    Lattice* lattice = onePairLattice(global, [](SpringML&, FlatJoint&, int) {});
    lattice->forceDisplacement(global, false, false, false);
    const FlatJointArrays* arrays = lattice->flatJointArrays();
    ASSERT_NE(arrays, nullptr);
    // Facets (every tenth spring from the eighth) and the unbreakable springs (every
    // seventeenth from the fourth) take the general way; the rest have rows, of the one pair of
    // materials and resolution factors, and keep their marks unless they broke through in the
    // step.
    int general = 0;
    int brokeThrough = 0;
    for (int s = 0; s < kSprings; ++s) {
        const bool away = s % 10 == 7 || s % 17 == 3;
        const SpringML& spring = *lattice->getSprings()[s];
        general += away ? 1 : 0;
        brokeThrough += !away && spring.broken() ? 1 : 0;
        EXPECT_EQ(arrays->rowIndices()[s] == FlatJointArrays::kGeneral, away) << s;
        EXPECT_EQ(arrays->flatJoints()[s] == nullptr, away) << s;
        if (!away) {
            EXPECT_EQ(arrays->flatJoints()[s], spring.flatJoint()) << s;
        }
        EXPECT_EQ(spring.flatJointRowCurrent(), !away && !spring.broken()) << s;
        // The intact arrays' mark is another.
        EXPECT_FALSE(spring.rowCurrent()) << s;
    }
    EXPECT_GT(brokeThrough, 0);
    EXPECT_LT(brokeThrough, kSprings / 10);
    EXPECT_EQ(arrays->flatJointCount(), kSprings - general);
    EXPECT_EQ(arrays->rowCount(), 1);
    EXPECT_EQ(lattice->flatJointArrayVisitCount(), kSprings - general);
}

// Steady steps trust every spring with a row to hold it; a step after a write that may take a
// spring off its row (a mark cleared, an unbreakable flag set) checks them all and drops those
// that left, and the steps after it trust them again.
TEST(FlatJointArrays, SpringsAreCheckedOnlyInTheStepAfterASpringWrite) {
    if (!FlatJoint::contactLanes()) GTEST_SKIP() << "the arrays' loop steps rings in AVX lanes";
    Ways ways(true, true);
    solvertest::PoolScope pool(2);
    Global global(nullptr);
    // Rings at rest, so that no bond breaks and no step writes a spring.
    Lattice* lattice = onePairLattice(global, [](SpringML&, FlatJoint& flat, int) {
        for (std::size_t k = 0; k < flat.contacts.size(); ++k) flat.contacts.setForce(k, DVect());
    });
    for (Node* node : lattice->getNodes()) {
        node->velocity() = DVect();
        node->angularVelocity() = DVect();
    }
    const auto step = [&] {
        lattice->forceDisplacement(global, false, false, false);
        lattice->motion(global);
    };
    step();
    const FlatJointArrays* arrays = lattice->flatJointArrays();
    ASSERT_NE(arrays, nullptr);
    EXPECT_TRUE(arrays->checksSprings()) << "the first step after a build checks the springs";
    step();
    EXPECT_FALSE(arrays->checksSprings()) << "the checked step vouches for them";

    voduzavavedur::SpringList& springs = lattice->getSprings();
    const auto withRow = [&](qsizetype from) {
        for (qsizetype i = from; i < springs.size(); ++i)
            if (arrays->rowIndices()[i] != FlatJointArrays::kGeneral) return i;
        return qsizetype(-1);
    };
    const qsizetype a = withRow(0);
    ASSERT_GE(a, 0);
    // A flag no row depends on is no such write; the unbreakable flag is.
    springs[a]->addFlags(voduzavavedur::springflags::kAreaMark1);
    step();
    EXPECT_FALSE(arrays->checksSprings());
    EXPECT_NE(arrays->rowIndices()[a], FlatJointArrays::kGeneral);
    springs[a]->addFlags(voduzavavedur::springflags::kUnbreakable);
    step();
    EXPECT_TRUE(arrays->checksSprings());
    EXPECT_EQ(arrays->rowIndices()[a], FlatJointArrays::kGeneral);
    step();
    EXPECT_FALSE(arrays->checksSprings());

    // A new flat joint clears the mark that vouches for the arrays' address of the old one.
    const qsizetype b = withRow(a + 1);
    ASSERT_GE(b, 0);
    springs[b]->setFlatJoint(new FlatJoint(4));
    step();
    EXPECT_TRUE(arrays->checksSprings());
    EXPECT_EQ(arrays->rowIndices()[b], FlatJointArrays::kGeneral);
    step();
    EXPECT_FALSE(arrays->checksSprings());
    EXPECT_EQ(arrays->buildCount(), 1);
}

// On several threads the arrays give their springs rows in parallel chunks (here from any
// size): the same rows, numbered and made as one spring after the other would.  End nodes of
// so many resolution factors that a chunk holds more keys than it keeps leave the springs to
// the build in order, with the same rows.
TEST(FlatJointArrays, RowsNumberedInParallelAreThoseOfTheBuildInOrder) {
    if (!FlatJoint::contactLanes()) GTEST_SKIP() << "the arrays' loop steps rings in AVX lanes";
    constexpr int kManySprings = 2000;
    struct Built {
        std::vector<std::uint32_t> rowOf;
        std::vector<bool> withFlatJoint;
        std::vector<std::vector<std::uint64_t>> rows;
        qsizetype count = 0;
        std::uint64_t parallelBuilds = 0;
    };
    const auto build = [](unsigned threads, int factors) {
        const solvertest::ParallelRowsScope anySize;
        Ways ways(true, true);
        solvertest::PoolScope pool(threads);
        Global global(nullptr);
        Lattice* lattice = solvertest::twoRockLattice(global, kResolution);
        lattice->setRotationalDof(true);
        solvertest::addFlatJointRings(
            *lattice, kManySprings, kResolution, kTensileForce,
            [factors](Node& node, int s, int e) {
                node.setMaterialIndex(e);
                node.setResolutionFactor(1.0 + 0.01 * ((2 * s + e) % factors));
            },
            [](SpringML&, FlatJoint&, int) {});
        lattice->forceDisplacement(global, false, false, false);
        const FlatJointArrays& arrays = *lattice->flatJointArrays();
        Built out;
        for (qsizetype s = 0; s < arrays.size(); ++s) {
            out.rowOf.push_back(arrays.rowIndices()[s]);
            out.withFlatJoint.push_back(arrays.flatJoints()[s] != nullptr);
        }
        for (qsizetype r = 0; r < arrays.rowCount(); ++r) {
            const FlatJointArrays::Row& row = arrays.rows()[r];
            out.rows.push_back({std::bit_cast<std::uint64_t>(row.area), std::bit_cast<std::uint64_t>(row.normalStiffness),
                                std::bit_cast<std::uint64_t>(row.tensileStrengthForce),
                                std::bit_cast<std::uint64_t>(row.shearFactor)});
        }
        out.count = arrays.flatJointCount();
        out.parallelBuilds = arrays.parallelBuilds();
        return out;
    };
    struct Case {
        const char* name;
        int factors;                  // resolution factors of the end nodes
        std::uint64_t parallelBuilds; // of the build on four threads
    };
    for (const Case c : {Case{"three factors", 3, 1}, Case{"a factor a node", 2 * kManySprings, 0}}) {
        SCOPED_TRACE(c.name);
        const Built inOrder = build(1, c.factors);
        EXPECT_EQ(inOrder.parallelBuilds, 0u);
        ASSERT_GT(inOrder.count, kManySprings / 2);
        ASSERT_GE(inOrder.rows.size(), 3u);
        const Built parallel = build(4, c.factors);
        EXPECT_EQ(parallel.parallelBuilds, c.parallelBuilds);
        EXPECT_EQ(parallel.rowOf, inOrder.rowOf);
        EXPECT_EQ(parallel.withFlatJoint, inOrder.withFlatJoint);
        EXPECT_EQ(parallel.rows, inOrder.rows);
        EXPECT_EQ(parallel.count, inOrder.count);
    }
}

} // namespace flatjointarrays_test
