// How the force-displacement step hands the springs' forces and moments to their end nodes:
// every node must receive the forces of the springs it ends, with the right sign and moment
// arm, bit for bit the same on any thread count and whatever the order of the spring list,
// also after springs were moved to other nodes or added; the integer accumulation mode keeps
// rounding every term on its own.

#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/intactspringarrays.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace springflags = voduzavavedur::springflags;

namespace springforcegather_test {

using kavoro::Accumulator;
using kavoro::DVect;
using voduzavavedur::FlatJoint;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::SpringForceGather;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

using solvertest::PoolScope;

constexpr double kResolution = 0.5;  // m

class AccumulatorConfigScope {
public:
    AccumulatorConfigScope() : saved_(Accumulator::config_) {}
    ~AccumulatorConfigScope() { Accumulator::config_ = saved_; }
    AccumulatorConfigScope(const AccumulatorConfigScope&) = delete;
    AccumulatorConfigScope& operator=(const AccumulatorConfigScope&) = delete;

private:
    Accumulator::Config saved_;
};

// A 6 x 5 x 4 grid of nodes 0.5 m apart, each joined to its neighbours along the axes and the
// face diagonals (ends in both orientations), moving with velocities that differ from node to
// node, far below what breaks a spring.  Every seventh spring crosses a joint, every eleventh
// is inactive.
struct Grid {
    static constexpr int kX = 6, kY = 5, kZ = 4;
    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;
    JointProp* joint = nullptr;

    // With reversed, the springs stand in the list in the reverse order of their ids; with
    // flatJoints, every thirteenth spring carries a flat joint of four bonded contacts.
    explicit Grid(bool reversed = false, bool flatJoints = false) {
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kResolution);
        global->values().gravity = 0.0;
        global->values().modelBoxMin = DVect(-1000.0);
        global->values().modelBoxMax = DVect(1000.0);
        MaterialRecord rock;
        rock.youngsModulus = 2e9;
        rock.shearModulus = 1e9;
        rock.tensileStrength = 4e9;
        rock.ucs = 40e9;
        rock.fractureToughness = 1e12;
        rock.density = 2500.0;
        global->setMaterials({rock});
        lattice = global->createLattice();
        lattice->materialParameters().build(global->materials(), global->getLatticeConstants(), kResolution);
        lattice->setTimestep(1e-4);
        joint = new JointProp;
        joint->normal = DVect(0.6, 0.0, 0.8);
        joint->frictionAngle = 0.6;
        joint->cohesion = 1e12;
        joint->tensileStrength = 1e12;
        lattice->jointProps().push_back(joint);

        for (int z = 0; z < kZ; ++z)
            for (int y = 0; y < kY; ++y)
                for (int x = 0; x < kX; ++x) {
                    auto* node = new Node;
                    node->writablePosition() = DVect(x, y, z) * kResolution;
                    node->velocity() = DVect(std::sin(1.0 + x * y), std::cos(2.0 * z + y), std::sin(0.3 * x + z)) * 1e-3;
                    node->angularVelocity() = DVect(std::cos(x + 2.0 * z), 0.5, std::sin(y * z + 1.0)) * 1e-3;
                    node->setIntactSpringCount(12);
                    lattice->getNodes().append(node);
                }
        const int offsets[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -1, 0}, {0, 1, 1}, {1, 0, -1}};
        std::uint32_t id = 0;
        for (int z = 0; z < kZ; ++z)
            for (int y = 0; y < kY; ++y)
                for (int x = 0; x < kX; ++x)
                    for (const auto& o : offsets) {
                        const int x2 = x + o[0], y2 = y + o[1], z2 = z + o[2];
                        if (x2 < 0 || x2 >= kX || y2 < 0 || y2 >= kY || z2 < 0 || z2 >= kZ) continue;
                        // Alternate which end is end 1, so both signs meet at every node.
                        const bool flip = (id % 2) != 0;
                        addSpring(id++, flip ? index(x2, y2, z2) : index(x, y, z), flip ? index(x, y, z) : index(x2, y2, z2));
                    }
        if (flatJoints) {
            for (SpringML* spring : lattice->getSprings()) {
                if (spring->getId() % 13 != 6) continue;
                auto* flat = new FlatJoint(4);
                for (int c = 0; c < 4; ++c) {
                    const double y = c < 2 ? 0.02 : -0.02;
                    flat->contacts.setArm1(static_cast<std::size_t>(c), DVect(-0.1, y, 0.01 * c));
                    flat->contacts.setArm2(static_cast<std::size_t>(c), DVect(0.1, y, -0.01 * c));
                }
                spring->setFlatJoint(flat);
            }
        }
        if (reversed) {
            auto& list = lattice->getSprings().elements();
            std::reverse(list.begin(), list.end());
            lattice->getSprings().firstChangeHook();
        }
    }
    static std::int64_t index(int x, int y, int z) { return x + kX * (y + kY * z); }
    SpringML* addSpring(std::uint32_t id, std::int64_t end1, std::int64_t end2) {
        auto* spring = new SpringML;
        spring->setId(id);
        spring->setEnd1(end1);
        spring->setEnd2(end2);
        if (id % 7 == 3) spring->setJoint(joint, 0.0, 1e10, 4e9, false, 0.0, true, false);
        if (id % 11 == 5) spring->addFlags(springflags::kInactive);
        lattice->getSprings().append(spring);
        return spring;
    }
    void clearNodeForces() {
        for (Node* node : lattice->getNodes()) node->clearForceAndMoment();
    }
};

// Checks every node's force and moment against the sums worked out from the springs' stored
// forces: end 2 takes a spring's force, end 1 its negative, and each end the moment of the
// force about it through the half-way lever arm (for a joint spring, its part along the
// joint normal).
void expectNodeSums(const Grid& g) {
    const auto& nodes = g.lattice->getNodes();
    const auto& springs = g.lattice->getSprings();
    std::vector<DVect> force(static_cast<std::size_t>(nodes.size()));
    std::vector<DVect> moment(force.size());
    double scale = 0.0;
    int active = 0;
    for (qsizetype i = 0; i < springs.size(); ++i) {
        const SpringML& s = *springs[i];
        if (s.isInactive()) continue;
        ++active;
        const auto a = static_cast<std::size_t>(s.getNode1Index());
        const auto b = static_cast<std::size_t>(s.getNode2Index());
        const DVect f = s.force();
        const DVect d = nodes[qsizetype(a)]->position() - nodes[qsizetype(b)]->position();
        const DVect h = s.joint() != nullptr ? s.joint()->normal * (d.dot(s.joint()->normal) / 2.0) : d / 2.0;
        force[a] -= f;
        force[b] += f;
        moment[a] += h.cross(f);
        moment[b] += h.cross(f);
        scale = std::max(scale, f.mag());
    }
    ASSERT_GT(active, 300);
    ASSERT_GT(scale, 0.0) << "the grid must load its springs";
    for (std::size_t n = 0; n < force.size(); ++n) {
        const DVect gotForce = nodes[qsizetype(n)]->forceValue();
        const DVect gotMoment = nodes[qsizetype(n)]->momentValue();
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(gotForce[a], force[n][a], 1e-12 * scale) << "node " << n << " axis " << a;
            EXPECT_NEAR(gotMoment[a], moment[n][a], 1e-12 * scale * kResolution) << "node " << n << " axis " << a;
        }
    }
}

TEST(SpringForceGather, NodesReceiveTheirSpringsForcesAndMomentsOnAnyThreadCount) {
    std::vector<std::vector<DVect>> results;
    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        PoolScope pool(threads);
        Grid g;
        g.lattice->forceDisplacement(*g.global, false, false, false);
        expectNodeSums(g);
        std::vector<DVect> forces;
        for (Node* node : g.lattice->getNodes()) {
            forces.push_back(node->forceValue());
            forces.push_back(node->momentValue());
        }
        results.push_back(forces);
    }
    // Bit for bit the same whatever the thread count.
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(SpringForceGather, NodeSumsDoNotDependOnTheOrderOfTheSpringList) {
    // A process of a decomposed model holds a node's springs in another list order than the
    // whole model does; the node's force must still come out the same, bit for bit.
    struct Outcome {
        std::vector<DVect> forces;
        std::vector<DVect> moments;
        // Each node's terms summed in list order, which the step must not do.
        std::vector<DVect> listOrderSums;
    };
    const auto run = [](bool reversed) {
        PoolScope pool(4);
        Grid g(reversed);
        g.lattice->forceDisplacement(*g.global, false, false, false);
        expectNodeSums(g);
        Outcome o;
        for (const Node* node : g.lattice->getNodes()) {
            o.forces.push_back(node->forceValue());
            o.moments.push_back(node->momentValue());
        }
        o.listOrderSums.resize(o.forces.size());
        for (const SpringML* s : g.lattice->getSprings()) {
            if (s->isInactive()) continue;
            o.listOrderSums[static_cast<std::size_t>(s->getNode1Index())] -= s->force();
            o.listOrderSums[static_cast<std::size_t>(s->getNode2Index())] += s->force();
        }
        return o;
    };
    const Outcome forward = run(false);
    const Outcome reversed = run(true);
    ASSERT_EQ(forward.forces.size(), reversed.forces.size());
    for (std::size_t n = 0; n < forward.forces.size(); ++n) {
        EXPECT_EQ(forward.forces[n], reversed.forces[n]) << "node " << n;
        EXPECT_EQ(forward.moments[n], reversed.moments[n]) << "node " << n;
    }
    // Summing in list order would tell the two lists apart, so the fixture does show the
    // order of the sums.
    int differing = 0;
    for (std::size_t n = 0; n < forward.listOrderSums.size(); ++n)
        if (forward.listOrderSums[n] != reversed.listOrderSums[n]) ++differing;
    ASSERT_GT(differing, 0) << "the fixture's sums do not depend on their order";
}

TEST(SpringForceGather, NodeSumsAgreeWithTheExactSumsOfEveryTerm) {
    // The deterministic mode adds every term to the node's accumulators exactly, under the
    // node's lock; the normal mode sums a node's terms in doubles.  Over intact, joint,
    // flat-joint and inactive springs the two must give the same forces and moments up to the
    // rounding of a few doubles.
    struct Outcome {
        std::vector<DVect> forces;
        std::vector<DVect> moments;
        int flatJoints = 0;
    };
    const auto run = [](Accumulator::Config::AccumulationMode mode) {
        AccumulatorConfigScope restore;
        Accumulator::config_.mode = mode;
        PoolScope pool(4);
        Grid g(false, true);
        for (int step = 0; step < 3; ++step) g.lattice->forceDisplacement(*g.global, false, false, false);
        Outcome o;
        for (const Node* node : g.lattice->getNodes()) {
            o.forces.push_back(node->forceValue());
            o.moments.push_back(node->momentValue());
        }
        for (const SpringML* s : g.lattice->getSprings())
            if (s->flatJoint() != nullptr && !s->isInactive()) ++o.flatJoints;
        return o;
    };
    const Outcome exact = run(Accumulator::Config::Deterministic);
    const Outcome summed = run(Accumulator::Config::Normal);
    ASSERT_GT(exact.flatJoints, 20);
    double scale = 0.0;
    for (const DVect& f : exact.forces) scale = std::max(scale, f.mag());
    ASSERT_GT(scale, 0.0) << "the grid must load its nodes";
    ASSERT_EQ(exact.forces.size(), summed.forces.size());
    for (std::size_t n = 0; n < exact.forces.size(); ++n) {
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(summed.forces[n][a], exact.forces[n][a], 1e-12 * scale) << "node " << n << " axis " << a;
            EXPECT_NEAR(summed.moments[n][a], exact.moments[n][a], 1e-12 * scale * kResolution)
                << "node " << n << " axis " << a;
        }
    }
}

TEST(SpringForceGather, ForcesFollowSpringsMovedAddedOrSwitchedOff) {
    // Between steps the lattice changes the way removal, repair and core removal change it;
    // each change must reach the nodes in the very next step, also in a step on one thread,
    // which sums into the nodes' records of the list it began with.
    struct Case {
        const char* name;
        void (*change)(Grid&);
    };
    const Case cases[] = {
        {"an end moved to another node",
         [](Grid& g) { g.lattice->getSprings()[10]->setEnd2(Grid::index(5, 4, 3)); }},
        {"ends swapped",
         [](Grid& g) {
             SpringML* s = g.lattice->getSprings()[20];
             const std::int64_t a = s->getNode1Index();
             s->setEnd1(s->getNode2Index());
             s->setEnd2(a);
         }},
        {"a spring added", [](Grid& g) { g.addSpring(100000, Grid::index(0, 0, 0), Grid::index(2, 2, 2)); }},
        {"the last spring removed",
         [](Grid& g) {
             auto& list = g.lattice->getSprings().elements();
             delete list.back();
             list.pop_back();
         }},
        {"a spring switched off", [](Grid& g) { g.lattice->getSprings()[0]->addFlags(springflags::kInactive); }},
    };
    for (const unsigned threads : {1u, 4u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(threads);
            PoolScope pool(threads);
            Grid g;
            g.lattice->forceDisplacement(*g.global, false, false, false);
            c.change(g);
            g.lattice->getSprings().firstChangeHook();
            g.clearNodeForces();
            g.lattice->forceDisplacement(*g.global, false, false, false);
            expectNodeSums(g);
        }
    }
}

TEST(SpringForceGather, IntegerAccumulationRoundsEveryTermToTheQuantum) {
    // With the nodal force limit at 1e40 N the quantum is 2^7 = 128 N, so rounding each term
    // and rounding the sum give different totals: the integer mode must round each term, as
    // the accumulators always did.
    AccumulatorConfigScope restore;
    Accumulator::config_.mode = Accumulator::Config::Integer;
    Accumulator::config_.limits[Accumulator::Config::NodalForces] = 1e40;
    Accumulator::config_.limits[Accumulator::Config::Moment] = 1e40;
    PoolScope pool(4);
    Grid g;
    for (Node* node : g.lattice->getNodes()) node->velocity() *= 1e3;  // forces of some 1e3 N
    g.lattice->forceDisplacement(*g.global, false, false, false);

    const auto& nodes = g.lattice->getNodes();
    const auto& springs = g.lattice->getSprings();
    // Expected: each term rounded on its own.  The alternative, the double sum rounded once,
    // is worked out too, to show that the fixture tells the two apart.
    std::vector<std::array<Accumulator, 3>> perTerm(static_cast<std::size_t>(nodes.size()));
    std::vector<DVect> doubleSum(perTerm.size());
    for (auto& row : perTerm)
        for (Accumulator& a : row) a.seed(1e40);
    for (qsizetype i = 0; i < springs.size(); ++i) {
        const SpringML& s = *springs[i];
        if (s.isInactive()) continue;
        const auto e1 = static_cast<std::size_t>(s.getNode1Index());
        const auto e2 = static_cast<std::size_t>(s.getNode2Index());
        for (int a = 0; a < 3; ++a) {
            perTerm[e1][static_cast<std::size_t>(a)].accumulate(-s.force()[a]);
            perTerm[e2][static_cast<std::size_t>(a)].accumulate(s.force()[a]);
        }
        doubleSum[e1] -= s.force();
        doubleSum[e2] += s.force();
    }
    int roundedSumDiffers = 0;
    for (std::size_t n = 0; n < perTerm.size(); ++n) {
        for (int a = 0; a < 3; ++a) {
            const double want = perTerm[n][static_cast<std::size_t>(a)].toDouble();
            EXPECT_EQ(nodes[qsizetype(n)]->forceAccumulators()[a].toDouble(), want) << "node " << n << " axis " << a;
            Accumulator once;
            once.seed(1e40);
            once.accumulate(doubleSum[n][a]);
            if (once.toDouble() != want) ++roundedSumDiffers;
        }
    }
    ASSERT_GT(roundedSumDiffers, 10) << "the quantum is too fine to show the rounding of each term";
}

TEST(SpringForceGather, MomentsOnEndTwoReachTheNodesOnceAnySpringHasTwo) {
    // A slot keeps one moment while every spring applies the same moment to both ends; the
    // first spring with two different moments makes the gather keep end 2's moment as well,
    // and from the next step on the slots lie side by side.  Three nodes in a triangle; the
    // springs' forces and moments are small integers, so every sum is exact and the node
    // sums follow by hand.
    PoolScope pool(3);
    NodeArray nodes;
    for (int i = 0; i < 3; ++i) nodes.append(new Node);
    SpringList springs;
    std::int64_t ends[4][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 0}};
    const auto addSpring = [&](int i) {
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(i + 1));
        spring->setEnd1(ends[i][0]);
        spring->setEnd2(ends[i][1]);
        springs.append(spring);
    };
    for (int i = 0; i < 3; ++i) addSpring(i);
    const SpringForceGather::OrderKey order = [&springs] {
        std::vector<std::int64_t> keys;
        for (const SpringML* spring : springs) keys.push_back(spring->id());
        return keys;
    };
    const DVect zero;
    const DVect a(1, 2, 3), b(10, 20, 30), c(100, 200, 300), d(1000, 2000, 3000);
    const DVect f(7, -8, 9);
    // What a step does with spring 1's slot after its store: nothing, empty it, or leave it
    // as the last step wrote it (no store at all).
    enum class Second { kStored, kCleared, kLeft };
    // One step: springs 0 and 2 (and 3) apply a and c (and a) to both ends and no force,
    // spring 1 the force f and b to end 1 and secondEnd2 to end 2.
    const auto step = [&](SpringForceGather& gather, const DVect& secondEnd2, Second second) {
        for (Node* node : nodes) node->clearForceAndMoment();
        ASSERT_TRUE(gather.beginStep(springs, nodes, true, 1));
        gather.store(0, ends[0][0], ends[0][1], zero, a, a);
        if (second != Second::kLeft) gather.store(1, ends[1][0], ends[1][1], f, b, secondEnd2);
        if (second == Second::kCleared) gather.clearSlot(1);
        gather.store(2, ends[2][0], ends[2][1], zero, c, c);
        for (qsizetype i = 3; i < springs.size(); ++i) gather.store(i, ends[i][0], ends[i][1], zero, a, a);
        gather.gather(nodes, springs, order);
    };
    // Spring 1's force on nodes 1 and 2, or none once cleared.
    const auto expectForces = [&](bool cleared) {
        EXPECT_EQ(nodes[0]->forceValue(), zero);
        EXPECT_EQ(nodes[1]->forceValue(), cleared ? zero : -f);
        EXPECT_EQ(nodes[2]->forceValue(), cleared ? zero : f);
    };

    struct Case {
        const char* name;
        DVect secondEnd2;
        Second second;
        bool keepsBoth;          // the running gather keeps end 2's moments afterwards
        bool sideBySide;         // the running gather's slots lie side by side in the step
        DVect node1, node2;      // expected moments; node 0 always takes a + c
    };
    const Case cases[] = {
        {"one moment per spring", b, Second::kStored, false, false, a + b, b + c},
        {"the second spring's moments differ", d, Second::kStored, true, false, a + b, d + c},
        {"kept for every spring once found", d, Second::kStored, true, true, a + b, d + c},
        {"the same again, still kept", b, Second::kStored, true, true, a + b, b + c},
        {"cleared after its store", d, Second::kCleared, true, true, a, c},
    };
    // The running gather goes through the cases in turn; a fresh one meets each case first.
    SpringForceGather running;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SpringForceGather fresh;
        for (SpringForceGather* gather : {&fresh, &running}) {
            step(*gather, k.secondEnd2, k.second);
            EXPECT_EQ(nodes[0]->momentValue(), a + c);
            EXPECT_EQ(nodes[1]->momentValue(), k.node1);
            EXPECT_EQ(nodes[2]->momentValue(), k.node2);
            expectForces(k.second == Second::kCleared);
        }
        EXPECT_EQ(fresh.keepsSecondMoments(), k.secondEnd2 != b);
        EXPECT_FALSE(fresh.slotsSideBySide()) << "a first step keeps its slots apart";
        EXPECT_EQ(running.keepsSecondMoments(), k.keepsBoth);
        EXPECT_EQ(running.slotsSideBySide(), k.sideBySide);
    }

    // A spring whose end moves while the slots lie side by side: the incidence list is built
    // again for that layout.
    const auto moveEnd2 = [&](qsizetype i, std::int64_t end2) {
        ends[i][1] = end2;
        springs[i]->setEnd2(end2);
    };
    moveEnd2(2, 1);
    step(running, d, Second::kStored);
    EXPECT_TRUE(running.slotsSideBySide());
    EXPECT_EQ(running.buildCount(), 2u);
    EXPECT_EQ(nodes[0]->momentValue(), a + c);
    EXPECT_EQ(nodes[1]->momentValue(), a + b + c);
    EXPECT_EQ(nodes[2]->momentValue(), d);
    expectForces(false);
    moveEnd2(2, 2);

    // A spring list of another length starts again from one moment per spring.
    addSpring(3);
    step(running, b, Second::kStored);
    EXPECT_FALSE(running.keepsSecondMoments());
    EXPECT_FALSE(running.slotsSideBySide());
    EXPECT_EQ(nodes[0]->momentValue(), a + c + a);
    EXPECT_EQ(nodes[1]->momentValue(), a + b + a);
    expectForces(false);

    // A slot holds what it was last given whatever the layout: here the step that lays the
    // slots of the longer list side by side, and then that of a shorter list, which keeps
    // apart one moment per spring, leave spring 1's slot as the step before them wrote it.
    step(running, d, Second::kStored);
    EXPECT_TRUE(running.keepsSecondMoments());
    EXPECT_FALSE(running.slotsSideBySide());
    step(running, d, Second::kLeft);
    EXPECT_TRUE(running.slotsSideBySide());
    EXPECT_EQ(nodes[0]->momentValue(), a + c + a);
    EXPECT_EQ(nodes[1]->momentValue(), a + b + a);
    EXPECT_EQ(nodes[2]->momentValue(), d + c);
    expectForces(false);
    delete springs.elements().back();
    springs.elements().pop_back();
    step(running, d, Second::kLeft);
    EXPECT_FALSE(running.slotsSideBySide());
    EXPECT_FALSE(running.keepsSecondMoments());
    EXPECT_EQ(nodes[0]->momentValue(), a + c);
    EXPECT_EQ(nodes[1]->momentValue(), a + b);
    EXPECT_EQ(nodes[2]->momentValue(), b + c) << "one moment per spring: end 2 takes end 1's";
    expectForces(false);

    // Slots past the size for side by side go back apart and keep both moments: the step that
    // takes them apart, and the one that lays them side by side again, leave spring 1's slot
    // as the step before them wrote it.
    step(running, d, Second::kStored);
    step(running, d, Second::kStored);
    ASSERT_TRUE(running.slotsSideBySide());
    const std::size_t limit = SpringForceGather::sideBySideBytes();
    for (const std::size_t bytes : {std::size_t(0), limit}) {
        SCOPED_TRACE(bytes == 0 ? "past the size" : "within it again");
        SpringForceGather::setSideBySideBytes(bytes);
        step(running, b, Second::kLeft);
        EXPECT_EQ(running.slotsSideBySide(), bytes != 0);
        EXPECT_TRUE(running.keepsSecondMoments());
        EXPECT_EQ(nodes[0]->momentValue(), a + c);
        EXPECT_EQ(nodes[1]->momentValue(), a + b);
        EXPECT_EQ(nodes[2]->momentValue(), d + c) << "end 2's own moment outlives the change of layout";
        expectForces(false);
    }
    SpringForceGather::setSideBySideBytes(limit);

    for (SpringML* spring : springs) delete spring;
    for (Node* node : nodes) delete node;
}

// The components of a quantity of four neighbouring springs, lane k spring k.
using voduzavavedur::quad::Quad;
[[gnu::target("avx")]] Quad fourLanes(const DVect* v, int axis) {
    return Quad{v[0][axis], v[1][axis], v[2][axis], v[3][axis]};
}

// Stores the slots of the four springs from i on at once, with the forces force and the
// moments moment1 on end 1 and, with twoMoments (for a gather that keeps both), moment2 on
// end 2; else moment1 on both ends.
[[gnu::target("avx")]] void storeFour(SpringForceGather& gather, qsizetype i, bool stream, bool twoMoments,
                                      const DVect* force, const DVect* moment1, const DVect* moment2) {
    if (twoMoments)
        gather.storeListedQuadKeptMoments(i, stream, fourLanes(force, 0), fourLanes(force, 1), fourLanes(force, 2),
                                          fourLanes(moment1, 0), fourLanes(moment1, 1), fourLanes(moment1, 2),
                                          fourLanes(moment2, 0), fourLanes(moment2, 1), fourLanes(moment2, 2));
    else
        gather.storeListedQuadOneMoment(i, stream, fourLanes(force, 0), fourLanes(force, 1), fourLanes(force, 2),
                                        fourLanes(moment1, 0), fourLanes(moment1, 1), fourLanes(moment1, 2));
}

TEST(SpringForceGather, RowSumsRoundAsScalarSumsInTheOrderOfTheKeys) {
    // Terms of very different sizes, so that each component's sum depends on the order of its
    // terms: every node must receive, bit for bit, the double sums of its springs' forces and
    // moments taken one by one in the order of the springs' keys (end 1 before end 2 of a
    // spring that joins a node to itself), block by block of keys, and those of the blocks in
    // their order, each sum then rounded into the accumulator once; the sums a caller takes
    // for itself (sumNodes) are those doubles.  In either layout of the slots, however they
    // were written.
    PoolScope pool(2);
    NodeArray nodes;
    for (int i = 0; i < 4; ++i) nodes.append(new Node);
    SpringList springs;
    struct Term {
        std::int64_t end1, end2, key;
        DVect force, moment1, moment2;
    };
    const double big = 1e16;
    const std::vector<Term> terms = {
        {0, 1, 7, {big, 1.0, -3.0}, {1.0, big, 0.25}, {2.0, -big, 0.5}},
        {1, 0, 2, {1.0, -big, 0.75}, {-big, 3.0, big}, {big, 5.0, -big}},
        {0, 2, 5, {-big, 3.0, big}, {3.0, -1.0, -big}, {-7.0, 1.0, big}},
        {2, 0, 1, {3.0, big, 1.0}, {big, 1.0, 1.0}, {-big, 2.0, 3.0}},
        {3, 3, 4, {0.5, 1e-3, -big}, {1.0, 0.5, 2.0}, {big, 0.25, -1.0}},
        {0, 3, 0, {-1.0, 5.0, big}, {-3.0, -big, 1.0}, {5.0, big, -3.0}},
        {3, 1, 6, {big, -1.0, 3.0}, {0.25, 7.0, -big}, {1.0, -3.0, big}},
        {1, 2, 3, {-big, big, -0.5}, {-big, big, 1e-3}, {big, -big, 2.0}},
    };
    for (std::size_t i = 0; i < terms.size(); ++i) {
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(i));
        spring->setEnd1(terms[i].end1);
        spring->setEnd2(terms[i].end2);
        springs.append(spring);
    }
    // The keys from 1 on lie in the block after the first, so that rows reach over two blocks.
    const auto keyOf = [](const Term& t) { return t.key == 0 ? 0 : SpringForceGather::kFirstBlockIds + t.key; };
    const SpringForceGather::OrderKey order = [&terms, keyOf] {
        std::vector<std::int64_t> keys;
        for (const Term& t : terms) keys.push_back(keyOf(t));
        return keys;
    };
    // Each node's sums worked out one term at a time; with list order instead of key order
    // when byList, and without blocks (all terms in one) unless blocked.
    const auto expected = [&terms, keyOf](bool moments, bool twoMoments, bool byList, bool blocked = true) {
        std::vector<std::size_t> sequence(terms.size());
        for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = i;
        if (!byList)
            std::sort(sequence.begin(), sequence.end(),
                      [&terms](std::size_t a, std::size_t b) { return terms[a].key < terms[b].key; });
        // Per node, the sums of the block it is in, that block, and the sum of the blocks before.
        std::vector<std::array<double, 6>> sums(4, std::array<double, 6>{});
        std::vector<std::array<double, 6>> before(4, std::array<double, 6>{});
        std::vector<std::int64_t> blockOf(4, -1);
        for (std::size_t i : sequence) {
            const Term& t = terms[i];
            const std::int64_t block = blocked ? SpringForceGather::blockOfId(keyOf(t)) : 0;
            for (int end = 0; end < 2; ++end) {
                const auto node = static_cast<std::size_t>(end == 0 ? t.end1 : t.end2);
                auto& sum = sums[node];
                if (blockOf[node] != block) {
                    if (blockOf[node] >= 0)
                        for (std::size_t a = 0; a < 6; ++a) before[node][a] += sum[a];
                    sum = std::array<double, 6>{};
                    blockOf[node] = block;
                }
                const DVect& m = end == 0 || !twoMoments ? t.moment1 : t.moment2;
                for (int a = 0; a < 3; ++a) {
                    sum[static_cast<std::size_t>(a)] += end == 0 ? -t.force[a] : t.force[a];
                    if (moments) sum[static_cast<std::size_t>(a) + 3] += m[a];
                }
            }
        }
        for (std::size_t node = 0; node < sums.size(); ++node)
            for (std::size_t a = 0; a < 6; ++a) sums[node][a] = before[node][a] + sums[node][a];
        return sums;
    };
    // How the slots are written: one spring at a time, or two neighbours at once through the
    // cache or past it (one moment per spring only), or four at once (a moment on each end
    // only while the gather keeps them).
    enum class Stores { kOneByOne, kPairs, kStreamedPairs, kFours, kStreamedFours };
    struct Case {
        const char* name;
        bool moments;
        bool twoMoments;  // the stores give end 2 a moment of its own
        Stores stores;
        // A step that gives two moments comes first, so that the slots lie side by side.
        bool sideBySide = false;
    };
    const Case cases[] = {{"forces alone", false, false, Stores::kOneByOne},
                          {"one moment per spring", true, false, Stores::kOneByOne},
                          {"a moment on each end", true, true, Stores::kOneByOne},
                          {"forces alone in pairs", false, false, Stores::kPairs},
                          {"one moment per spring in pairs", true, false, Stores::kPairs},
                          {"forces alone in pairs past the cache", false, false, Stores::kStreamedPairs},
                          {"one moment per spring in pairs past the cache", true, false, Stores::kStreamedPairs},
                          {"one moment per spring in fours", true, false, Stores::kFours},
                          {"side by side, a moment on each end", true, true, Stores::kOneByOne, true},
                          {"side by side, one moment per spring", true, false, Stores::kOneByOne, true},
                          {"side by side in pairs", true, false, Stores::kPairs, true},
                          {"side by side in pairs past the cache", true, false, Stores::kStreamedPairs, true},
                          {"side by side, a moment on each end in fours", true, true, Stores::kFours, true},
                          {"side by side, a moment on each end in fours past the cache", true, true,
                           Stores::kStreamedFours, true},
                          {"side by side, one moment per spring in fours past the cache", true, false,
                           Stores::kStreamedFours, true}};
    using voduzavavedur::pair::Pair;
    // The sums of four lanes must be those of pairs, on a processor that has both.
    std::vector<bool> wideLoops = {false};
    if (voduzavavedur::IntactSpringArrays::avxAvailable()) wideLoops.push_back(true);
    const bool wideBefore = SpringForceGather::avxRows();
    for (const bool wide : wideLoops) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(wide ? "four lanes" : "pairs");
            const bool fours = c.stores == Stores::kFours || c.stores == Stores::kStreamedFours;
            if (fours && !voduzavavedur::IntactSpringArrays::avxAvailable()) continue;
            SpringForceGather::setAvxRows(wide);
            ASSERT_EQ(SpringForceGather::avxRows(), wide);
            SpringForceGather gather;
            if (c.sideBySide) {
                // The step that first meets two moments keeps its slots apart.
                ASSERT_TRUE(gather.beginStep(springs, nodes, true, 2));
                for (std::size_t i = 0; i < terms.size(); ++i) {
                    const Term& t = terms[i];
                    gather.store(qsizetype(i), t.end1, t.end2, t.force, t.moment1, t.moment2);
                }
                gather.gather(nodes, springs, order);
                ASSERT_FALSE(gather.slotsSideBySide());
                ASSERT_TRUE(gather.keepsSecondMoments());
            }
            const bool streamed = c.stores == Stores::kStreamedPairs || c.stores == Stores::kStreamedFours;
            SpringForceGather::setStreamingBytes(streamed ? 0 : SpringForceGather::kDefaultStreamingBytes);
            for (Node* node : nodes) node->clearForceAndMoment();
            ASSERT_TRUE(gather.beginStep(springs, nodes, c.moments, 2));
            EXPECT_EQ(gather.slotsSideBySide(), c.sideBySide);
            EXPECT_EQ(gather.streamsSlots(), streamed) << "these slots are few: only a size of 0 streams them";
            if (streamed) {
                SpringForceGather alone, oneOfFour;
                ASSERT_TRUE(alone.beginStep(springs, nodes, c.moments, 1));
                EXPECT_FALSE(alone.streamsSlots()) << "one thread keeps its slots in the cache";
                ASSERT_TRUE(oneOfFour.beginStep(springs, nodes, c.moments, 1, 4));
                EXPECT_TRUE(oneOfFour.streamsSlots())
                    << "one thread of each of four processes on the host shares the memory";
            }
            for (std::size_t i = 0; i < terms.size(); ++i) {
                const Term& t = terms[i];
                if (c.stores == Stores::kOneByOne) {
                    gather.store(qsizetype(i), t.end1, t.end2, t.force, t.moment1, c.twoMoments ? t.moment2 : t.moment1);
                } else if (fours) {
                    if (i % 4 != 0) continue;
                    DVect force[4], moment1[4], moment2[4];
                    for (std::size_t k = 0; k < 4; ++k) {
                        force[k] = terms[i + k].force;
                        moment1[k] = terms[i + k].moment1;
                        moment2[k] = terms[i + k].moment2;
                    }
                    storeFour(gather, qsizetype(i), streamed, c.twoMoments, force, moment1, moment2);
                } else if (i % 2 == 0) {
                    const Term& u = terms[i + 1];
                    const auto lanes = [](const DVect& a, const DVect& b, int axis) { return Pair{a[axis], b[axis]}; };
                    gather.storeListedPairOneMoment(qsizetype(i), streamed, lanes(t.force, u.force, 0),
                                                    lanes(t.force, u.force, 1), lanes(t.force, u.force, 2),
                                                    lanes(t.moment1, u.moment1, 0), lanes(t.moment1, u.moment1, 1),
                                                    lanes(t.moment1, u.moment1, 2));
                }
            }
            if (streamed) _mm_sfence();
            SpringForceGather::setStreamingBytes(SpringForceGather::kDefaultStreamingBytes);
            gather.gather(nodes, springs, order);
            EXPECT_EQ(gather.keepsSecondMoments(), c.twoMoments || c.sideBySide);
            const auto want = expected(c.moments, c.twoMoments, false);
            // Without blocks, in key order and in list order: the terms show their order there.
            const auto inOneBlock = expected(c.moments, c.twoMoments, false, false);
            const auto inListOrder = expected(c.moments, c.twoMoments, true, false);
            // The same sums as doubles, kSumDoubles a node: force, a zero, moment, a zero.
            constexpr auto kSumDoubles = static_cast<std::size_t>(SpringForceGather::kSumDoubles);
            std::vector<double> sums(kSumDoubles * static_cast<std::size_t>(nodes.size()), -1.0);
            gather.sumNodes(nodes.data(), 0, nodes.size(), sums.data());
            int orderShows = 0;
            int blocksShow = 0;
            for (std::size_t n = 0; n < want.size(); ++n) {
                for (int a = 0; a < 6; ++a) {
                    const Accumulator& got = a < 3 ? nodes[qsizetype(n)]->forceAccumulators()[a]
                                                   : nodes[qsizetype(n)]->momentAccumulators()[a - 3];
                    Accumulator sum;
                    sum.accumulate(want[n][static_cast<std::size_t>(a)]);
                    EXPECT_EQ(got, sum) << "node " << n << " component " << a;
                    const double summed = sums[kSumDoubles * n + std::size_t(a < 3 ? a : a + 1)];
                    EXPECT_EQ(summed, want[n][static_cast<std::size_t>(a)]) << "node " << n << " component " << a;
                    if (inOneBlock[n][static_cast<std::size_t>(a)] != inListOrder[n][static_cast<std::size_t>(a)])
                        ++orderShows;
                    if (want[n][static_cast<std::size_t>(a)] != inOneBlock[n][static_cast<std::size_t>(a)]) ++blocksShow;
                }
                EXPECT_EQ(sums[kSumDoubles * n + 3], 0.0) << "node " << n;
                EXPECT_EQ(sums[kSumDoubles * n + 7], 0.0) << "node " << n;
            }
            ASSERT_GT(orderShows, 2) << "the terms do not show the order of the sums";
            ASSERT_GT(blocksShow, 0) << "the terms do not show the blocks of the sums";
        }
    }
    SpringForceGather::setAvxRows(wideBefore);
    for (SpringML* spring : springs) delete spring;
    for (Node* node : nodes) delete node;
}

// The processes of a run on one host fill their slots at the same time, in one cache and over
// one memory bus: their slots go past the cache once those of all of them together outgrow it,
// even when each process's own would fit.
TEST(SpringForceGather, SlotsGoPastTheCacheOnceTheHostsProcessesTogetherOutgrowIt) {
    Grid grid;
    const SpringList& springs = grid.lattice->getSprings();
    const NodeArray& nodes = grid.lattice->getNodes();
    // A force and one moment of three doubles each per spring.
    const std::size_t slotBytes = static_cast<std::size_t>(springs.size()) * 6 * sizeof(double);
    SpringForceGather::setStreamingBytes(3 * slotBytes);
    struct Case {
        int threads;
        int hostProcesses;
        bool streams;
    };
    const Case cases[] = {{1, 1, false}, {8, 1, false}, {1, 2, false}, {1, 4, true}, {2, 4, true}, {1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.hostProcesses << " processes on the host");
        SpringForceGather gather;
        ASSERT_TRUE(gather.beginStep(springs, nodes, true, c.threads, c.hostProcesses));
        EXPECT_EQ(gather.streamsSlots(), c.streams);
    }
    SpringForceGather::setStreamingBytes(SpringForceGather::kDefaultStreamingBytes);
}

// Nodes with nothing set and springs between them, spring i with id i and the ends given;
// owns both.  Its order key is the spring's position.
struct ListedSprings {
    NodeArray nodes;
    SpringList springs;
    ListedSprings(qsizetype nodeCount, const std::vector<std::array<std::int64_t, 2>>& ends) {
        for (qsizetype n = 0; n < nodeCount; ++n) nodes.append(new Node);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            auto* spring = new SpringML;
            spring->setId(static_cast<std::uint32_t>(i));
            spring->setEnd1(ends[i][0]);
            spring->setEnd2(ends[i][1]);
            springs.append(spring);
        }
    }
    ~ListedSprings() {
        for (SpringML* spring : springs) delete spring;
        for (Node* node : nodes) delete node;
    }
    ListedSprings(const ListedSprings&) = delete;
    ListedSprings& operator=(const ListedSprings&) = delete;
    SpringForceGather::OrderKey order() const {
        return [this] {
            std::vector<std::int64_t> keys;
            for (qsizetype i = 0; i < springs.size(); ++i) keys.push_back(i);
            return keys;
        };
    }
};

// A decomposed step sums some nodes' rows apart from the loop over all nodes: the ghosts'
// come from their owners and are left out (readyGather's node count), and the nodes sent to
// neighbours take theirs before the loop (markGathered).  Each node must take its row once
// whatever the loop's blocks: those left out keep their accumulators and have zero sums.
TEST(SpringForceGather, NodesLeftOutOrGatheredAheadTakeTheirRowsOnce) {
    constexpr qsizetype kNodes = 8;
    // A chain of springs i to i + 1; forces and moments of small integers, whose sums are
    // exact in any order.
    const auto force = [](qsizetype i) { return DVect(double(i + 1), -2.0 * double(i), 3.0); };
    const auto moment = [](qsizetype i) { return DVect(0.0, double(i), -1.0); };
    // Node n's row: end 2 of spring n - 1 takes its force, end 1 of spring n the negative;
    // both ends take the moment.
    const auto row = [&](qsizetype n, int a) {
        double sum = 0.0;
        if (n > 0) sum += a < 3 ? force(n - 1)[a] : moment(n - 1)[a - 3];
        if (n + 1 < kNodes) sum += a < 3 ? -force(n)[a] : moment(n)[a - 3];
        return sum;
    };
    // What every node holds before the gather, so that a node left out shows.
    const auto preload = [](qsizetype n) { return 0.5 * double(n + 1); };
    struct Case {
        const char* name;
        qsizetype nodeCount;  // readyGather's, -1 for all
        std::vector<std::pair<qsizetype, qsizetype>> ahead;
    };
    const Case cases[] = {
        {"every node", -1, {}},
        {"the last three left out", 5, {}},
        {"two ranges gathered ahead", -1, {{4, 6}, {1, 3}}},
        {"ranges ahead and the last left out", 6, {{0, 2}, {5, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<std::int64_t, 2>> chain;
        for (qsizetype i = 0; i + 1 < kNodes; ++i) chain.push_back({i, i + 1});
        ListedSprings listed(kNodes, chain);
        NodeArray& nodes = listed.nodes;
        const SpringList& springs = listed.springs;
        for (qsizetype n = 0; n < kNodes; ++n) nodes[n]->forceAccumulators()[0].accumulate(preload(n));
        SpringForceGather gather;
        ASSERT_TRUE(gather.beginStep(springs, nodes, true, 1));
        for (qsizetype i = 0; i < springs.size(); ++i) gather.store(i, i, i + 1, force(i), moment(i), moment(i));
        const SpringForceGather::OrderKey order = listed.order();
        gather.readyGather(nodes, springs, order, c.nodeCount);
        for (const auto& [first, end] : c.ahead) {
            gather.gatherNodes(nodes.data(), first, end);
            gather.markGathered(first, end);
        }
        const auto summed = [&](qsizetype n) { return c.nodeCount < 0 || n < c.nodeCount; };
        const auto ahead = [&](qsizetype n) {
            return std::any_of(c.ahead.begin(), c.ahead.end(),
                               [n](const auto& r) { return n >= r.first && n < r.second; });
        };
        // The sums the loop takes for itself, in blocks that cut the ranges.
        constexpr auto kSums = static_cast<std::size_t>(SpringForceGather::kSumDoubles);
        std::vector<double> sums(kSums * kNodes, -1.0);
        gather.sumNodes(nodes.data(), 0, 3, sums.data());
        gather.sumNodes(nodes.data(), 3, kNodes, sums.data() + 3 * kSums);
        gather.gatherNodes(nodes.data(), 0, 5);
        gather.gatherNodes(nodes.data(), 5, kNodes);
        for (qsizetype n = 0; n < kNodes; ++n) {
            for (int a = 0; a < 6; ++a) {
                SCOPED_TRACE(testing::Message() << "node " << n << " component " << a);
                const bool loopSums = summed(n) && !ahead(n);
                EXPECT_EQ(sums[kSums * std::size_t(n) + std::size_t(a < 3 ? a : a + 1)], loopSums ? row(n, a) : 0.0);
                Accumulator want;
                if (a == 0) want.accumulate(preload(n));
                if (summed(n)) want.accumulate(row(n, a));
                EXPECT_EQ(a < 3 ? nodes[n]->forceAccumulators()[a] : nodes[n]->momentAccumulators()[a - 3], want);
            }
        }
        // The next step's readyGather sums every node again.
        gather.readyGather(nodes, springs, order);
        gather.sumNodes(nodes.data(), 0, kNodes, sums.data());
        for (qsizetype n = 0; n < kNodes; ++n) EXPECT_EQ(sums[kSums * std::size_t(n)], row(n, 0)) << "node " << n;
    }
}

// The calls of a loop that keeps a record in registers, with x, y and z in lanes 0 to 2.
[[gnu::target("avx")]] void addHeld(SpringForceGather& gather, voduzavavedur::HeldRecordSums& held, qsizetype i,
                                    const DVect& force, const DVect& moment1, const DVect& moment2) {
    gather.addListedHeld(held, i, _mm256_setr_pd(force.x(), force.y(), force.z(), 0.0),
                         _mm256_setr_pd(moment1.x(), moment1.y(), moment1.z(), 0.0),
                         _mm256_setr_pd(moment2.x(), moment2.y(), moment2.z(), 0.0));
}
[[gnu::target("avx")]] void releaseHeld(SpringForceGather& gather, voduzavavedur::HeldRecordSums& held) {
    gather.releaseHeld(held);
}

// A loop that keeps the record of its springs' shared end 1 in registers (addListedHeld) may
// find that another thread announced a late store (a breakage candidate of its own chunk)
// while it held one: its next store writes the record held back before it takes the records
// through memory, so that no term held is lost, and the late spring's force, put in after the
// loop, takes its place in its ends' rows.  A spring whose two ends are one node adds both
// ends' terms to the record held.  Forces and moments of small integers, whose sums are exact
// in any order, so that a term lost, added twice or taken for the other end's shows.
TEST(SpringForceGather, HeldRecordGoesBackWhenAnotherThreadAnnouncesALateStore) {
    constexpr qsizetype kNodes = 8;
    // Springs 0 to 3 and 5 share end 1 (node 0), spring 1 at both ends; spring 4, the late
    // one, ends at neither of their records' nodes.
    const std::vector<std::array<std::int64_t, 2>> ends = {{0, 1}, {0, 0}, {0, 2}, {0, 3}, {4, 5}, {0, 6}, {6, 7}};
    const auto kSprings = static_cast<qsizetype>(ends.size());
    constexpr qsizetype kLate = 4;
    const auto force = [](qsizetype i) { return DVect(double(i + 1), -2.0 * double(i), 3.0 + double(i % 2)); };
    const auto moment1 = [](qsizetype i) { return DVect(1.0, double(i), -1.0); };
    const auto moment2 = [](qsizetype i) { return DVect(-2.0, 0.0, double(2 * i)); };
    ListedSprings listed(kNodes, ends);
    NodeArray& nodes = listed.nodes;
    const SpringList& springs = listed.springs;
    const SpringForceGather::OrderKey order = listed.order();

    SpringForceGather gather;
    // The first step builds the incidence list, through the slots.
    ASSERT_TRUE(gather.beginStep(springs, nodes, true, 1, 1, true));
    for (qsizetype i = 0; i < kSprings; ++i)
        gather.store(i, ends[i][0], ends[i][1], force(i), moment1(i), moment2(i));
    gather.gather(nodes, springs, order);
    for (Node* node : nodes) node->clearForceAndMoment();

    ASSERT_TRUE(gather.beginStep(springs, nodes, true, 1, 1, true));
    gather.refresh(nodes, springs, order);
    ASSERT_TRUE(gather.sumsDirectly());
    voduzavavedur::HeldRecordSums held;
    for (qsizetype i = 0; i < kSprings; ++i) {
        if (i == kLate) continue;
        // Node 0's record is held from spring 0 on when the other thread's candidate is found.
        if (i == 3) {
            ASSERT_NE(held.record, SpringForceGather::kNoEnd);
            std::thread other([&] { gather.deferStore(kLate, ends[kLate][0], ends[kLate][1]); });
            other.join();
        }
        addHeld(gather, held, i, force(i), moment1(i), moment2(i));
    }
    releaseHeld(gather, held);
    gather.store(kLate, ends[kLate][0], ends[kLate][1], force(kLate), moment1(kLate), moment2(kLate));
    gather.gather(nodes, springs, order);

    // End 2 takes a spring's force, end 1 its negative; each end its own moment.
    std::vector<DVect> wantForce(kNodes), wantMoment(kNodes);
    for (qsizetype i = 0; i < kSprings; ++i) {
        const auto a = static_cast<std::size_t>(ends[i][0]), b = static_cast<std::size_t>(ends[i][1]);
        wantForce[a] -= force(i);
        wantForce[b] += force(i);
        wantMoment[a] += moment1(i);
        wantMoment[b] += moment2(i);
    }
    for (qsizetype n = 0; n < kNodes; ++n) {
        EXPECT_EQ(nodes[n]->forceValue(), wantForce[static_cast<std::size_t>(n)]) << "node " << n;
        EXPECT_EQ(nodes[n]->momentValue(), wantMoment[static_cast<std::size_t>(n)]) << "node " << n;
    }
}

}  // namespace springforcegather_test
