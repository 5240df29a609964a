// The motion step of the lattice: damped explicit integration of the node velocities, fixed
// directions, the loads that seed the next step, the source reaction and the independence of
// the result from the number of threads.

#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/nodemotion.h"
#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;

namespace motion_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;

using solvertest::PoolScope;

// Resolution 0.5 m and density 2000 kg/m3 give the nodal mass term 0.5^3 * 2000 = 250 kg.
constexpr double kResolution = 0.5;
constexpr double kMass = 250.0;
constexpr double kDt = 0.01;
constexpr double kGravity = 10.0;

class Motion : public ::testing::Test {
protected:
    // Also called again inside table-driven tests to start each case from a fresh model.
    void SetUp() override {
        // One model per process: the previous one must be gone before the next is made.
        global.reset();
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kResolution);
        global->values().gravity = kGravity;
        global->values().modelBoxMin = DVect(-10.0);
        global->values().modelBoxMax = DVect(10.0);
        lattice = global->createLattice();
        MaterialRecord rock;
        rock.density = 2000.0;
        lattice->materialParameters().build({rock}, global->getLatticeConstants(), kResolution);
        lattice->setTimestep(kDt);
        lattice->setRotationalDof(false);
    }

    Node* addNode(const DVect& position = DVect(), const DVect& velocity = DVect(), std::uint64_t flags = 0) {
        Node* node = new Node;
        node->writablePosition() = position;
        node->velocity() = velocity;
        node->setFlags(flags);
        // Enough intact springs that the node is not loose.
        node->setIntactSpringCount(10);
        lattice->getNodes().append(node);
        lattice->getNodes().firstChangeHook();
        return node;
    }

    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;
};

// The node starts at rest with empty accumulators, so the first step only seeds gravity, the
// second accelerates it undamped (v = 0), and every later one adds 30 % of the gravity
// increment because the force drives the motion.  With a = g dt:
//   v_n = -a (1 + 0.3 (n - 2)) for n >= 2,
//   z_n = -a dt ((n - 1) + 0.3 (n - 2)(n - 1) / 2).
TEST_F(Motion, FreeNodeFallsWithDampedGravity) {
    const struct {
        int steps;
        bool positionUpdate;
    } cases[] = {{1, true}, {2, true}, {10, true}, {10, false}, {57, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        SetUp();
        lattice->motionControls().positionUpdate = c.positionUpdate;
        Node* node = addNode(DVect(1.0, 2.0, 3.0));
        for (int i = 0; i < c.steps; ++i) lattice->motion(*global);

        const double a = kGravity * kDt;
        const double n = c.steps;
        const double v = n < 2 ? 0.0 : -a * (1.0 + 0.3 * (n - 2.0));
        const double z = n < 2 ? 0.0 : -a * kDt * ((n - 1.0) + 0.3 * (n - 2.0) * (n - 1.0) / 2.0);
        EXPECT_NEAR(node->velocity().z(), v, 1e-12);
        EXPECT_EQ(node->velocity().x(), 0.0);
        EXPECT_NEAR(node->displacement().z(), z, 1e-12);
        EXPECT_NEAR(node->totalDisplacement().z(), z, 1e-12);
        EXPECT_NEAR(node->position().z(), 3.0 + (c.positionUpdate ? z : 0.0), 1e-12);
        // The accumulators hold the next step's gravity, m g.
        EXPECT_DOUBLE_EQ(node->forceValue().z(), -kMass * kGravity);
    }
}

// One step under a force with gravity off: the velocity change is F dt / (S m rf), scaled by
// 0.3 when the force drives the current motion, 1.7 when it opposes it and 1 at rest.
TEST_F(Motion, LocalDampingOfOneStep) {
    const struct {
        int axis;
        double v0, force, scale, rf, factor;
    } cases[] = {
        {0, 0.0, 50.0, 1.0, 1.0, 1.0},  {0, 0.5, 50.0, 1.0, 1.0, 0.3},  {0, 0.5, -50.0, 1.0, 1.0, 1.7},
        {1, -0.5, -50.0, 1.0, 1.0, 0.3}, {1, -0.5, 50.0, 1.0, 1.0, 1.7}, {2, 0.5, 50.0, 4.0, 2.0, 0.3},
        {2, 0.0, -50.0, 4.0, 2.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " v0 " << c.v0 << " F " << c.force);
        SetUp();
        global->values().gravity = 0.0;
        global->values().timeStepRatioSquared = c.scale;
        DVect v0;
        v0[c.axis] = c.v0;
        Node* node = addNode(DVect(), v0);
        node->setResolutionFactor(c.rf);
        DVect f;
        f[c.axis] = c.force;
        node->accumulateForce(f);
        lattice->motion(*global);

        const double expected = c.v0 + c.factor * c.force * kDt / (c.scale * kMass * c.rf);
        EXPECT_NEAR(node->velocity()[c.axis], expected, 1e-15);
        EXPECT_NEAR(node->displacement()[c.axis], expected * kDt, 1e-17);
        EXPECT_EQ(node->forceValue(), DVect());
    }
}

// Fixed directions keep their velocity, the fixed-z reactions load the source, and nodes with
// a removed core are left alone.
TEST_F(Motion, FixedVelocitiesAndSourceLoad) {
    global->values().gravity = 0.0;
    const std::uint64_t fixedXZ = nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityZ;
    Node* a = addNode(DVect(), DVect(1.0, 2.0, 3.0), fixedXZ);
    Node* b = addNode(DVect(), DVect(0.0, 0.0, -1.0), nodeflags::kFixedVelocityZ);
    Node* removed = addNode(DVect(), DVect(4.0, 5.0, 6.0), nodeflags::kCoreRemoved);
    Node* c = addNode(DVect(), DVect(1.0, 2.0, 3.0), nodeflags::kFixedVelocityY);
    a->accumulateForce(DVect(100.0, 100.0, -100.0));
    c->accumulateForce(DVect(100.0, 100.0, -100.0));
    b->accumulateForce(DVect(0.0, 0.0, 60.0));
    removed->accumulateForce(DVect(7.0, 7.0, 7.0));

    // Without source nodes the reaction is not stored.
    lattice->sourcePlane().load = 7.0;
    lattice->motion(*global);
    EXPECT_EQ(lattice->sourcePlane().load, 7.0);
    EXPECT_EQ(a->velocity().x(), 1.0);
    EXPECT_EQ(a->velocity().z(), 3.0);
    EXPECT_NEAR(a->velocity().y(), 2.0 + 0.3 * 100.0 * kDt / kMass, 1e-15);
    EXPECT_EQ(b->velocity().z(), -1.0);
    EXPECT_NEAR(c->velocity().x(), 1.0 + 0.3 * 100.0 * kDt / kMass, 1e-15);
    EXPECT_EQ(c->velocity().y(), 2.0);
    EXPECT_NEAR(c->velocity().z(), 3.0 - 1.7 * 100.0 * kDt / kMass, 1e-15);  // the force opposes the motion
    EXPECT_EQ(removed->velocity(), DVect(4.0, 5.0, 6.0));
    EXPECT_EQ(removed->forceValue(), DVect(7.0, 7.0, 7.0));
    EXPECT_EQ(removed->displacement(), DVect());

    lattice->sourcePlane().nodeCount = 2;
    a->accumulateForce(DVect(0.0, 0.0, -100.0));
    b->accumulateForce(DVect(0.0, 0.0, 60.0));
    lattice->motion(*global);
    EXPECT_DOUBLE_EQ(lattice->sourcePlane().load, 0.5 * (100.0 + 60.0));
}

// The accumulators leave the step holding the platen loads of the node's markers, only with
// source nodes and the platen switch on, and gravity only without source nodes.
TEST_F(Motion, PlatenLoadsAndGravitySeedTheNextStep) {
    const std::uint64_t markers = nodeflags::kPlatenLoad0 | nodeflags::kPlatenLoad3;
    const struct {
        int sourceNodes;
        double platenSwitch;
        std::uint64_t flags;
        DVect expected;
    } cases[] = {
        {1, 1.0, markers, DVect(11.0, 19.0, 0.0)},
        {1, 1.0, nodeflags::kPlatenLoad1 | nodeflags::kPlatenLoad2, DVect(13.0, 17.0, 0.0)},
        {1, 0.0, markers, DVect()},
        {0, 1.0, markers, DVect(0.0, 0.0, -kMass * kGravity)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceNodes << " " << c.platenSwitch << " " << c.flags);
        SetUp();
        lattice->sourcePlane().nodeCount = c.sourceNodes;
        lattice->motionControls().platenSwitch = c.platenSwitch;
        lattice->motionControls().platenLoads = {11.0, 13.0, 17.0, 19.0};
        Node* node = addNode(DVect(), DVect(), c.flags);
        node->accumulateForce(DVect(-3.0, 5.0, 8.0));
        lattice->motion(*global);
        EXPECT_EQ(node->forceValue(), c.expected);
    }
}

// Nodes of one chunk that weigh alike and unlike in turn each start the next step with their
// own weight (resolution factor f: mass f^3 times that of a unit node), as an emptied
// accumulator takes it, in either lane width.
TEST_F(Motion, EveryNodeOfAChunkTakesItsOwnWeight) {
    const double factors[] = {1.0, 1.0, 0.5, 0.5, 1.0, 2.0, 1.0, 0.25, 0.25, 2.0};
    const bool quadsBefore = voduzavavedur::motionInQuads();
    for (const bool quads : {false, true}) {
        SCOPED_TRACE(quads ? "four lanes" : "pairs");
        SetUp();
        voduzavavedur::setMotionInQuads(quads);
        std::vector<Node*> nodes;
        for (const double f : factors) {
            nodes.push_back(addNode());
            nodes.back()->setResolutionFactor(f);
        }
        lattice->motion(*global);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const double f = factors[i];
            kavoro::Accumulator weight;
            weight.accumulate(-kGravity * kMass * f * f * f);
            EXPECT_EQ(nodes[i]->forceAccumulators()[2], weight) << "node " << i;
        }
    }
    voduzavavedur::setMotionInQuads(quadsBefore);
}

// With position update on, a node that leaves through the floor stops vertically, through a
// wall or the ceiling it comes back at a quarter of its speed.
TEST_F(Motion, ModelBoxConfinesMovingNodes) {
    global->values().gravity = 0.0;
    lattice->motionControls().positionUpdate = true;
    Node* floor = addNode(DVect(0.0, 0.0, -9.99), DVect(0.0, 0.0, -2.0));
    Node* wall = addNode(DVect(9.99, 0.0, 0.0), DVect(2.0, 0.0, 0.0));
    Node* ceiling = addNode(DVect(0.0, 0.0, 9.99), DVect(0.0, 0.0, 2.0));
    Node* side = addNode(DVect(3.0, -9.99, 1.0), DVect(0.0, -2.0, 0.0));
    lattice->motion(*global);
    EXPECT_EQ(side->position(), DVect(3.0, -10.0, 1.0));
    EXPECT_EQ(side->velocity(), DVect(0.0, 0.5, 0.0));
    EXPECT_EQ(floor->position().z(), -10.0);
    EXPECT_EQ(floor->velocity().z(), 0.0);
    EXPECT_EQ(wall->position().x(), 10.0);
    EXPECT_EQ(wall->velocity().x(), -0.5);
    EXPECT_EQ(ceiling->position().z(), 10.0);
    EXPECT_EQ(ceiling->velocity().z(), -0.5);
}

// Rotation: a loose node is locked and stops; a held one turns with the damped moment over
// its rotational inertia 0.1 r^2 S rf m rf.
TEST_F(Motion, RotationOfLooseAndHeldNodes) {
    global->values().gravity = 0.0;
    lattice->setRotationalDof(true);
    Node* loose = addNode();
    loose->setIntactSpringCount(global->getLooseNodeCriterion());
    loose->angularVelocity() = DVect(1.0, 1.0, 1.0);
    Node* held = addNode();
    held->accumulateMoment(DVect(0.0, 2.0, 0.0));
    loose->accumulateMoment(DVect(2.0, 2.0, 2.0));
    lattice->motion(*global);
    EXPECT_TRUE(loose->rotationLocked());
    EXPECT_EQ(loose->angularVelocity(), DVect());
    EXPECT_FALSE(held->rotationLocked());
    EXPECT_NEAR(held->angularVelocity().y(), 2.0 * kDt / (0.1 * kResolution * kResolution * kMass), 1e-14);
    EXPECT_EQ(loose->momentValue(), DVect());
    EXPECT_EQ(held->momentValue(), DVect());
}

// Every node is computed by one thread from its own state, and the reaction sum is added in
// fixed point, so any thread count gives the same bits.
// The same bits for any thread count, and in two passes split anywhere (the nodes before the
// split, a pause, then the rest) as in one.
TEST_F(Motion, SameBitsWithOneAndEightThreadsAndInTwoPasses) {
    constexpr int kNodes = 20000;
    // split < 0: one pass.
    auto run = [this](unsigned threads, std::int64_t split) {
        SetUp();
        PoolScope pool(threads);
        lattice->setRotationalDof(true);
        lattice->motionControls().positionUpdate = true;
        // With source nodes the step also sums the reaction of fixed nodes over all threads.
        lattice->sourcePlane().nodeCount = 1;
        std::uint64_t state = 12345;
        auto next = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        };
        std::vector<Node*> nodes;
        for (int i = 0; i < kNodes; ++i) {
            const std::uint64_t flags = i % 7 == 0 ? nodeflags::kFixedVelocityZ : 0;
            nodes.push_back(addNode(DVect(next(), next(), next()), DVect(next(), next(), next()), flags));
            nodes.back()->setIntactSpringCount(i % 9);
        }
        for (int step = 0; step < 3; ++step) {
            for (Node* n : nodes) {
                n->accumulateForce(DVect(next(), next(), next()) * 1e3);
                n->accumulateMoment(DVect(next(), next(), next()));
            }
            if (split < 0) {
                lattice->motion(*global);
                continue;
            }
            // At the pause every node before the split has moved and none from it on.
            std::vector<DVect> before;
            for (const Node* n : nodes) before.push_back(n->position());
            int pauses = 0;
            lattice->motion(*global, split, [&] {
                ++pauses;
                int movedBefore = 0, movedFrom = 0;
                for (int i = 0; i < kNodes; ++i) {
                    const bool moved = nodes[static_cast<std::size_t>(i)]->position() != before[static_cast<std::size_t>(i)];
                    (i < split ? movedBefore : movedFrom) += moved ? 1 : 0;
                }
                EXPECT_EQ(movedBefore, std::min<std::int64_t>(split, kNodes));
                EXPECT_EQ(movedFrom, 0);
            });
            EXPECT_EQ(pauses, 1);
        }
        std::vector<double> out;
        for (const Node* n : nodes)
            for (const DVect* v : {&n->position(), &n->velocity(), &n->angularVelocity(), &n->displacement()})
                for (int a = 0; a < 3; ++a) out.push_back((*v)[a]);
        out.push_back(lattice->sourcePlane().load);
        return out;
    };
    const std::vector<double> one = run(1, -1);
    struct Case {
        unsigned threads;
        std::int64_t split;
    };
    // Splits inside a chunk, at the start and past the end.
    for (const Case c : {Case{8, -1}, Case{1, 12345}, Case{8, 12345}, Case{8, 0}, Case{1, kNodes + 5}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, split at " << c.split);
        const std::vector<double> other = run(c.threads, c.split);
        ASSERT_EQ(one.size(), other.size());
        EXPECT_EQ(std::memcmp(one.data(), other.data(), one.size() * sizeof(double)), 0);
    }
    // The run moved the nodes, so the comparison is not between untouched states.
    EXPECT_NE(one[3], 0.0);
}

TEST_F(Motion, SameBitsInPairsAndInFourLanes) {
    // Every combination of fixed directions, velocities of each sign and zero, nodes thrown
    // past each wall of the box, held and loose rotations, platen loads and the source
    // reaction: the motion in four lanes must leave every node as the motion in pairs does.
    struct Setting {
        const char* name;
        bool positionUpdate;
        bool rotational;
        bool source;
    };
    const Setting settings[] = {{"moving, rotating, with source and platens", true, true, true},
                                {"in place, with gravity", false, false, false},
                                {"moving, rotating, with gravity", true, true, false}};
    const bool quadsBefore = voduzavavedur::motionInQuads();
    const auto run = [this](const Setting& setting, bool quads) {
        SetUp();
        voduzavavedur::setMotionInQuads(quads);
        EXPECT_EQ(voduzavavedur::motionInQuads(), quads);
        PoolScope pool(1);
        lattice->setRotationalDof(setting.rotational);
        lattice->motionControls().positionUpdate = setting.positionUpdate;
        lattice->motionControls().platenSwitch = setting.source ? 1.0 : 0.0;
        lattice->motionControls().platenLoads = {1e3, -2e3, 3.5e3, -0.25};
        lattice->sourcePlane().nodeCount = setting.source ? 1 : 0;
        std::uint64_t state = 987654321;
        auto next = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        };
        // A component of about a third of the nodes starts at rest, so that damping meets
        // velocities of both signs and zero.
        auto velocity = [&next] {
            double c[3];
            for (double& v : c) {
                const double r = next();
                v = r < -0.2 ? 0.0 : (r > 0.45 ? -0.0 : 40.0 * next());
            }
            return DVect(c[0], c[1], c[2]);
        };
        const std::uint64_t platens[] = {0, nodeflags::kPlatenLoad0, nodeflags::kPlatenLoad1 | nodeflags::kPlatenLoad2,
                                         nodeflags::kPlatenLoad3};
        std::vector<Node*> nodes;
        for (int i = 0; i < 4000; ++i) {
            const std::uint64_t fixed = static_cast<std::uint64_t>(i % 8) * nodeflags::kFixedVelocityX;
            // Near the walls, so that a step takes some of them out of the box.
            const DVect at(19.8 * next(), 19.8 * next(), 19.8 * next());
            nodes.push_back(addNode(at, velocity(), fixed | platens[i % 4]));
            nodes.back()->setIntactSpringCount(i % 13);
        }
        for (int step = 0; step < 4; ++step) {
            for (Node* n : nodes) {
                n->accumulateForce(DVect(next(), next(), next()) * 1e4);
                n->accumulateMoment(DVect(next(), next(), next()) * 10.0);
            }
            lattice->motion(*global);
        }
        std::vector<double> out;
        for (const Node* n : nodes) {
            for (const DVect* v : {&n->position(), &n->velocity(), &n->angularVelocity(), &n->displacement(),
                                   &n->totalDisplacement()})
                for (int a = 0; a < 3; ++a) out.push_back((*v)[a]);
            for (int a = 0; a < 3; ++a) {
                out.push_back(n->forceAccumulators()[a].toDouble());
                out.push_back(n->momentAccumulators()[a].toDouble());
            }
        }
        out.push_back(lattice->sourcePlane().load);
        return out;
    };
    voduzavavedur::setMotionInQuads(true);
    if (!voduzavavedur::motionInQuads()) GTEST_SKIP() << "this processor has no four-lane registers";
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const std::vector<double> pairs = run(setting, false);
        const std::vector<double> quads = run(setting, true);
        ASSERT_EQ(pairs.size(), quads.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            ASSERT_EQ(std::memcmp(&pairs[i], &quads[i], sizeof(double)), 0)
                << "value " << i << ": " << pairs[i] << " in pairs, " << quads[i] << " in four lanes";
        // The nodes moved, some against the walls, and with a source pushed against it.
        EXPECT_NE(pairs[3], 0.0);
        if (setting.positionUpdate) {
            int atWalls = 0;
            for (std::size_t i = 0; i + 1 < pairs.size(); i += 21)
                for (std::size_t a = 0; a < 3; ++a) atWalls += std::fabs(pairs[i + a]) == 10.0 ? 1 : 0;
            EXPECT_GT(atWalls, 10);
        }
        if (setting.source) {
            EXPECT_NE(pairs.back(), 0.0);
        }
    }
    voduzavavedur::setMotionInQuads(quadsBefore);
}

TEST_F(Motion, EmptyLatticeOnlyCreatesTheSource) {
    ASSERT_EQ(lattice->sourcePlaneIfAny(), nullptr);
    PoolScope pool(4);
    lattice->motion(*global);
    ASSERT_NE(lattice->sourcePlaneIfAny(), nullptr);
    EXPECT_EQ(lattice->sourcePlaneIfAny()->load, 0.0);
    EXPECT_EQ(lattice->sourcePlaneIfAny()->nodeCount, 0);
}

}  // namespace motion_test

namespace motion_test {

// At the start of a cycle free directions lose their velocity, fixed ones keep the prescribed
// value, and nodes with a removed core keep everything.
TEST_F(Motion, ResetFreeVelocitiesKeepsFixedDirections) {
    const DVect v(1.0, 2.0, 3.0);
    const struct {
        std::uint64_t flags;
        DVect expected;
    } cases[] = {
        {0, DVect()},
        {nodeflags::kFixedVelocityZ, DVect(0.0, 0.0, 3.0)},
        {nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY, DVect(1.0, 2.0, 0.0)},
        {nodeflags::kCoreRemoved, v},
    };
    std::vector<Node*> nodes;
    for (const auto& c : cases) nodes.push_back(addNode(DVect(), v, c.flags));
    lattice->resetFreeVelocities();
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->velocity(), cases[i].expected) << i;
}

}  // namespace motion_test
