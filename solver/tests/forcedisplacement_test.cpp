// The force-displacement phase of a mechanical step: the parallel spring update and the
// breakage decision that follows it on one thread.

#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/aevents.h"
#include "facade/archive.h"
#include "fluid/fjoint.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/nodemotion.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/clust.h"
#include "debugcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;
namespace springflags = voduzavavedur::springflags;

namespace forcedisplacement_test {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

using solvertest::PoolScope;

constexpr double kResolution = 0.5;  // m
// With one material of bulk modulus 2e9 Pa and tensile strength 4e6 Pa, resolution 0.5 and
// resolution factor 1: kn = 1.42 r K = 1.42e9 N/m, tensile force T r^2 = 1e6 N, spring area
// r^2 = 0.25 m2, node mass r^3 rho = 312.5 kg.
constexpr double kKn = 1.42e9;
constexpr double kTensileForce = 1e6;

// A model of hand-placed nodes and lattice springs, without gravity, in a box of +-1000 m.
struct Model {
    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;

    Model() {
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kResolution);
        global->values().gravity = 0.0;
        global->values().modelBoxMin = DVect(-1000.0);
        global->values().modelBoxMax = DVect(1000.0);
        MaterialRecord rock;
        rock.youngsModulus = 2e9;  // the slot holds the bulk modulus
        rock.shearModulus = 1e9;
        rock.tensileStrength = 4e6;
        rock.ucs = 40e6;
        rock.fractureToughness = 1e9;  // keeps the toughness limit out of the way
        rock.density = 2500.0;
        global->setMaterials({rock});
        lattice = global->createLattice();
        lattice->materialParameters().build(global->materials(), global->getLatticeConstants(), kResolution);
        lattice->setTimestep(1e-4);
    }
    Node* addNode(const DVect& at, int intactSprings = 6) {
        auto* node = new Node;
        node->writablePosition() = at;
        node->setResolutionFactor(1.0);
        node->setIntactSpringCount(intactSprings);
        lattice->getNodes().append(node);
        return node;
    }
    SpringML* addSpring(std::uint32_t id, std::int64_t end1, std::int64_t end2) {
        auto* spring = new SpringML;
        spring->setId(id);
        spring->setEnd1(end1);
        spring->setEnd2(end2);
        lattice->getSprings().append(spring);
        return spring;
    }
    void step() {
        lattice->forceDisplacement(*global, false, false, false);
        lattice->motion(*global);
    }
    std::vector<std::uint64_t> brokenIds() const {
        std::vector<std::uint64_t> ids;
        const auto& springs = lattice->getSprings();
        for (voduzavavedur::SpringList::Position i = 0; i < springs.size(); ++i)
            if (springs[i]->broken()) ids.push_back(springs[i]->getId());
        return ids;
    }
};

// A chain along x of `springs` springs at spacing r starting at y; spring i joins node i + 1
// (end 1) to node i, so pulling the last node in +x puts every spring in tension.  The first
// node is held, the last moves at speed; the given springs carry pore pressure.
void addChain(Model& m, int springs, double y, double speed, std::uint32_t firstId) {
    const auto base = static_cast<std::int64_t>(m.lattice->getNodes().size());
    for (int i = 0; i <= springs; ++i) {
        Node* node = m.addNode(DVect(kResolution * i, y, 0.0));
        if (i == 0 || i == springs)
            node->addFlags(nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY | nodeflags::kFixedVelocityZ);
        if (i == springs) node->velocity() = DVect(speed, 0.0, 0.0);
    }
    for (int i = 0; i < springs; ++i) m.addSpring(firstId + static_cast<std::uint32_t>(i), base + i + 1, base + i);
}

// Gives spring a flat joint of two bonded contacts either side of an axis along x, whose
// ends lie kResolution apart; returns it.
voduzavavedur::FlatJoint* giveTwoContactFlatJoint(SpringML& spring) {
    auto* flat = new voduzavavedur::FlatJoint(2);
    spring.setFlatJoint(flat);
    flat->contacts.setArm1(0, DVect(-0.25, 0.1, 0.0));
    flat->contacts.setArm2(0, DVect(0.25, 0.1, 0.0));
    flat->contacts.setArm1(1, DVect(-0.25, -0.1, 0.0));
    flat->contacts.setArm2(1, DVect(0.25, -0.1, 0.0));
    return flat;
}

// Expects got to hold want's vectors, component for component bit for bit; what names them.
void expectSameVectors(const std::vector<DVect>& want, const std::vector<DVect>& got, const char* what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(want[i][a], got[i][a]) << what << " of node " << i;
}

TEST(ForceDisplacement, PulledChainBreaksItsWeakestSpringOnce) {
    // Pore pressure 2e6 Pa on spring 2 takes 0.25 x 2e6 = 5e5 N off its strength, so it fails
    // at half the load of the others.  Once it is broken the pulled end drags free nodes, whose
    // transient load (about v sqrt(k m) = 0.1 sqrt(1.42e9 x 312.5) ~ 7e4 N) stays far below
    // the 1e6 N the others need.
    Model m;
    addChain(m, 6, 0.0, 0.1, 0);
    SpringML* weak = m.lattice->getSprings()[2];
    weak->setPorePressure(2e6);

    int firstBreak = -1;
    for (int n = 0; n < 20000 && firstBreak < 0; ++n) {
        m.step();
        if (!m.brokenIds().empty()) firstBreak = n;
    }
    ASSERT_GE(firstBreak, 0) << "no spring broke";
    EXPECT_EQ(m.brokenIds(), std::vector<std::uint64_t>{2});
    for (int n = 0; n < 3000; ++n) m.step();
    EXPECT_EQ(m.brokenIds(), std::vector<std::uint64_t>{2});
    EXPECT_EQ(m.lattice->getCounter(), 1);
    EXPECT_EQ(m.lattice->latencyList().size(), 1);
    EXPECT_EQ(m.lattice->maxSpringCandidates(), 1);
    // Its end nodes lost one intact spring each; the others kept theirs.
    EXPECT_EQ(m.lattice->getNodes()[2]->intactSpringCount(), 5);
    EXPECT_EQ(m.lattice->getNodes()[3]->intactSpringCount(), 5);
    EXPECT_EQ(m.lattice->getNodes()[1]->intactSpringCount(), 6);
}

TEST(ForceDisplacement, PulledChainWithAcousticEmissionRecordsOneEvent) {
    // The weakened spring 2 joins nodes 3 and 2 at x = 1.5 and 1.0; by the time it breaks
    // the chain has stretched by about 1e6 N / 1.42e9 N/m per spring, under a millimetre.
    Model m;
    m.global->setMicroseismicityActive(true);
    addChain(m, 6, 0.0, 0.1, 0);
    SpringML* weak = m.lattice->getSprings()[2];
    weak->setPorePressure(2e6);
    for (int n = 0; n < 20000 && m.brokenIds().empty(); ++n) m.step();
    for (int n = 0; n < 100; ++n) m.step();
    ASSERT_EQ(m.brokenIds(), std::vector<std::uint64_t>{2});
    ASSERT_EQ(m.lattice->brokenSpringEvents().size(), 1);
    const AE* event = m.lattice->brokenSpringEvents()[0];
    EXPECT_EQ(event->springs(), QList<voduzavavedur::ISpring*>{weak});
    EXPECT_NEAR(event->position()[0], 1.25, 5e-3);
    EXPECT_NEAR(event->position()[1], 0.0, 1e-9);
    EXPECT_FALSE(m.lattice->eventsMerged());
}

// Two parallel unit-length springs along x, gap apart in y, both loaded at rest with the given
// tensions: spring 7 inserted first, then spring 3, so list order and id order differ.
struct TwoLoaded {
    Model m;
    SpringML* high = nullptr;  // id 7
    SpringML* low = nullptr;   // id 3

    TwoLoaded(double gap, double tension7, double tension3, int intactSprings = 6) {
        m.addNode(DVect(1, 0, 0), intactSprings);
        m.addNode(DVect(0, 0, 0), intactSprings);
        m.addNode(DVect(1, gap, 0));
        m.addNode(DVect(0, gap, 0));
        high = m.addSpring(7, 0, 1);
        low = m.addSpring(3, 2, 3);
        high->force() = DVect(tension7, 0, 0);
        low->force() = DVect(tension3, 0, 0);
    }
};

TEST(ForceDisplacement, BreakageOrderLatencyAndLooseNodes) {
    // The exclusion radius is 10 x r x rf = 5 m: a gap of 1 m makes the springs block each
    // other, 100 m does not.  Both loads exceed the 1e6 N strength.
    struct Case {
        const char* name;
        double gap;
        double tension7, tension3;
        double exclusionFactor;
        int intactSprings;
        bool broken7, broken3;
    };
    const Case cases[] = {
        {"equal loads, close: the lower id wins", 1.0, 2e6, 2e6, 10.0, 6, false, true},
        {"higher load wins over lower id", 1.0, 3e6, 2e6, 10.0, 6, true, false},
        {"far apart: both break", 100.0, 2e6, 2e6, 10.0, 6, true, true},
        {"no exclusion: both break", 1.0, 2e6, 2e6, 0.0, 6, true, true},
        {"end nodes at the loose-node minimum", 100.0, 2e6, 2e6, 10.0, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoLoaded t(c.gap, c.tension7, c.tension3, c.intactSprings);
        t.m.global->values().latencyRadiusMultiplier = c.exclusionFactor;
        t.m.lattice->forceDisplacement(*t.m.global, false, false, false);
        EXPECT_EQ(t.high->broken(), c.broken7);
        EXPECT_EQ(t.low->broken(), c.broken3);
        EXPECT_EQ(t.m.lattice->getCounter(), int(c.broken7) + int(c.broken3));

        // A broken spring opens by F / kn and passes no force this step; an intact one passes
        // its full load: node 1 (end 1) is pulled by -F, node 2 by +F.
        const struct {
            SpringML* spring;
            double tension;
            bool broken;
            int end1;
        } springs[] = {{t.high, c.tension7, c.broken7, 0}, {t.low, c.tension3, c.broken3, 2}};
        for (const auto& s : springs) {
            const double carried = s.broken ? 0.0 : s.tension;
            EXPECT_DOUBLE_EQ(s.spring->aperture(), s.broken ? s.tension / kKn : 0.0);
            EXPECT_DOUBLE_EQ(s.spring->force().x(), carried);
            EXPECT_DOUBLE_EQ(t.m.lattice->getNodes()[s.end1]->forceValue().x(), -carried);
            EXPECT_DOUBLE_EQ(t.m.lattice->getNodes()[s.end1 + 1]->forceValue().x(), carried);
        }
    }
}

TEST(ForceDisplacement, SameResultOnOneAndEightThreads) {
    // 400 chains (2400 springs, a dozen chunks) a quarter metre apart, so breaks in nearby chains
    // compete through the latency rule; every third chain is weakened alike, giving ties.
    struct Outcome {
        std::vector<std::uint64_t> broken;
        std::vector<std::uint64_t> latency;
        std::vector<DVect> forces;
        std::vector<DVect> positions;
    };
    const auto run = [](unsigned threads) {
        PoolScope pool(threads);
        Model m;
        for (int c = 0; c < 400; ++c) addChain(m, 6, 0.25 * c, 0.1 + 0.001 * (c % 7), 6u * c);
        for (int c = 0; c < 400; c += 3) m.lattice->getSprings()[6 * c + c % 6]->setPorePressure(2e6);
        for (int n = 0; n < 600; ++n) m.step();
        m.lattice->forceDisplacement(*m.global, false, false, false);
        Outcome o;
        o.broken = m.brokenIds();
        for (const auto& e : m.lattice->latencyList()) o.latency.push_back(e.spring->getId());
        for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i) {
            o.forces.push_back(m.lattice->getNodes()[i]->forceValue());
            o.positions.push_back(m.lattice->getNodes()[i]->position());
        }
        return o;
    };
    const Outcome one = run(1);
    const Outcome eight = run(8);
    ASSERT_GT(one.broken.size(), 10u) << "too few breaks to compare";
    EXPECT_EQ(one.broken, eight.broken);
    EXPECT_EQ(one.latency, eight.latency);
    expectSameVectors(one.forces, eight.forces, "force");
    expectSameVectors(one.positions, eight.positions, "position");
}

// The steps after the first add the springs' forces straight into the nodes' sums, on one
// thread or, on a lattice large enough, on chunks that begin on the gather's blocks, with the
// forces of the breakage candidates, decided after the loop, put back in their places: the
// nodes must move as in steps through the slots, bit for bit, with moments and without, for
// intact springs, for flat-joint springs (which take arrays of their own) and for joint
// springs (whose closed joints go four at a time, among open joints and springs whose sense
// against the joint is in doubt, which store at once).  The cross links come after the chains
// in the spring list, so that most rows reach over several blocks.
TEST(ForceDisplacement, DirectSumsMoveTheNodesAsTheSlotsWould) {
    struct Outcome {
        std::vector<std::uint64_t> broken;
        std::vector<int> brokenContacts;
        std::vector<DVect> positions;
        std::vector<DVect> spins;
        int openJoints = 0;
        int directSteps = 0;
        std::int64_t movedInLoop = 0;
        std::int64_t nodeSteps = 0;
    };
    enum class Kind { kIntact, kFlatJoints, kJoints };
    struct Lattice {
        int chains;
        Kind kind;
        int steps;
    };
    // With offered, each step is offered the motion, which its spring loop may then run.
    const auto run = [](const Lattice& l, unsigned threads, bool rotation, bool arrays, bool offered = false) {
        PoolScope pool(threads);
        Model m;
        // The chains after the first 200 are pulled too slowly to break, so that a large
        // lattice takes no more breakage candidates a step than a small one.
        for (int c = 0; c < l.chains; ++c)
            addChain(m, 6, 0.25 * c, (c < 200 ? 0.1 : 0.01) + 0.001 * (c % 7), 6u * c);
        for (int c = 0; c < std::min(l.chains, 200); c += 3)
            m.lattice->getSprings()[6 * c + c % 6]->setPorePressure(2e6);
        // Every node of a chain also joins the same node of the next chain and the one after
        // it there, so that a node sums up to six springs and a candidate's force, put in after
        // the loop, has terms on both sides of it in its nodes' rows.
        for (int c = 0; c + 1 < l.chains; ++c)
            for (int i = 0; i < 7; ++i) {
                const std::int64_t a = 7 * c + i;
                const std::int64_t b = 7 * (c + 1) + i;
                m.addSpring(static_cast<std::uint32_t>(m.lattice->getSprings().size()), b, a);
                if (i < 6) m.addSpring(static_cast<std::uint32_t>(m.lattice->getSprings().size()), b + 1, a);
            }
        // Flat joints of two contacts either side of the chains' axis; every third has a
        // contact broken already, and the other contact of those in the first 200 chains
        // carries a tension about its limit, so that contacts break over the first steps.
        if (l.kind == Kind::kFlatJoints) {
            const auto& springs = m.lattice->getSprings();
            for (voduzavavedur::SpringList::Position i = 0; i < springs.size(); ++i) {
                voduzavavedur::FlatJoint* flat = giveTwoContactFlatJoint(*springs[i]);
                if (i % 3 == 0) {
                    flat->contacts.setBroken(0, true);
                    flat->brokenCount = 1;
                    if (i < 6 * 200) flat->contacts.setForce(1, DVect(1e5 * double(3 + i % 5), 0.0, 0.0));
                }
            }
        }
        // Every spring crosses one joint across the chains, which the pulled chains open: the
        // cross links lie in its plane, and their sense against it is in doubt.  Every fourth
        // joint starts open, and every fourth other one has a fixed normal along its span (the
        // plain visit refuses it, and the general one stores its force at once), so that
        // springs that store at once come between closed joints everywhere.
        if (l.kind == Kind::kJoints) {
            auto* joint = new voduzavavedur::JointProp;
            joint->normal = DVect(1.0, 0.0, 0.0);
            joint->frictionAngle = 0.6;
            joint->cohesion = 0.0;
            joint->tensileStrength = 0.0;
            m.lattice->jointProps().push_back(joint);
            const auto& springs = m.lattice->getSprings();
            const auto& nodes = m.lattice->getNodes();
            for (voduzavavedur::SpringList::Position i = 0; i < springs.size(); ++i) {
                SpringML* spring = springs[i];
                spring->setJoint(joint, 0.0, 1e10, 4e9, false, i % 4 == 1 ? 1e-5 : 0.0, true, false);
                if (i % 4 == 3) {
                    const DVect span = nodes[spring->getNode1Index()]->position() - nodes[spring->getNode2Index()]->position();
                    spring->setSpringNormal(span / span.mag());
                }
            }
        }
        // The pulled ends also move sideways, so that the springs turn and the nodes spin.
        for (voduzavavedur::Node* node : m.lattice->getNodes())
            if (node->velocity().x() != 0.0) node->velocity() = DVect(node->velocity().x(), 0.02, 0.01);
        m.lattice->setRotationalDof(rotation);
        m.lattice->setIntactSpringArraysEnabled(arrays);
        m.lattice->setFlatJointArraysEnabled(arrays);
        Outcome o;
        for (int n = 0; n < l.steps; ++n) {
            if (offered) m.lattice->offerMotionToSpringLoop();
            m.lattice->forceDisplacement(*m.global, false, false, false, true);
            const voduzavavedur::SpringForceGather* gather = m.lattice->pendingForceGather();
            if (gather != nullptr && gather->sumsDirectly()) ++o.directSteps;
            m.lattice->motion(*m.global);
        }
        o.movedInLoop = m.lattice->nodesMovedInSpringLoop();
        o.nodeSteps = std::int64_t(l.steps - 1) * m.lattice->getNodes().size();
        o.broken = m.brokenIds();
        for (SpringML* spring : m.lattice->getSprings()) {
            if (const voduzavavedur::FlatJoint* flat = spring->flatJoint()) o.brokenContacts.push_back(flat->brokenCount);
            if (spring->joint() != nullptr && spring->aperture() > 0.0) ++o.openJoints;
        }
        for (const voduzavavedur::Node* node : m.lattice->getNodes()) {
            o.positions.push_back(node->position());
            o.spins.push_back(node->angularVelocity());
        }
        return o;
    };
    const auto sameOutcome = [](const Outcome& a, const Outcome& b) {
        EXPECT_EQ(a.broken, b.broken);
        EXPECT_EQ(a.brokenContacts, b.brokenContacts);
        expectSameVectors(a.positions, b.positions, "position");
        expectSameVectors(a.spins, b.spins, "angular velocity");
    };
    // 200 chains are too few springs for chunks of whole blocks: two threads use the slots;
    // 3500 chains are enough, and two threads sum directly as one does.  Steps without the
    // arrays use the slots; so do joint springs without moments (they then take the general
    // visit) on any thread count.
    struct Size {
        Lattice lattice;
        bool directOnTwo;
    };
    for (const Size size : {Size{{200, Kind::kIntact, 600}, false}, Size{{3500, Kind::kIntact, 600}, true},
                            Size{{3500, Kind::kFlatJoints, 60}, true}, Size{{3500, Kind::kJoints, 60}, true}}) {
        for (const bool rotation : {false, true}) {
            const Kind kind = size.lattice.kind;
            SCOPED_TRACE(size.lattice.chains);
            SCOPED_TRACE(kind == Kind::kIntact ? "intact springs" : kind == Kind::kFlatJoints ? "flat joints" : "joints");
            SCOPED_TRACE(rotation ? "with moments" : "without moments");
            const Outcome viaSlots = run(size.lattice, 2, rotation, false);
            const Outcome one = run(size.lattice, 1, rotation, true);
            const Outcome two = run(size.lattice, 2, rotation, true);
            // Offered the motion, a step on one thread moves the nodes in its spring loop, but
            // for those left after a breakage candidate or a late term (the intact springs'
            // loop alone does it).
            const Outcome inLoop = run(size.lattice, 1, rotation, true, true);
            const int stepsAfterTheFirst = size.lattice.steps - 1;
            const bool joints = kind == Kind::kJoints;
            EXPECT_EQ(one.movedInLoop, 0);
            if (kind == Kind::kIntact) {
                EXPECT_GT(inLoop.movedInLoop, 0);
                EXPECT_LT(inLoop.movedInLoop, inLoop.nodeSteps) << "no step held its nodes for the breakage decision";
            } else {
                EXPECT_EQ(inLoop.movedInLoop, 0);
            }
            EXPECT_EQ(viaSlots.directSteps, 0);
            EXPECT_EQ(one.directSteps, !joints || rotation ? stepsAfterTheFirst : 0);
            EXPECT_EQ(two.directSteps, size.directOnTwo && (!joints || rotation) ? stepsAfterTheFirst : 0);
            if (kind == Kind::kFlatJoints) {
                const int broken = std::accumulate(viaSlots.brokenContacts.begin(), viaSlots.brokenContacts.end(), 0);
                ASSERT_GE(broken, int(viaSlots.brokenContacts.size() / 3) + 5) << "too few contacts broke";
            } else if (kind == Kind::kJoints) {
                ASSERT_GE(viaSlots.openJoints, 1000) << "too few joints opened";
                ASSERT_LE(viaSlots.openJoints, 40000) << "too few joints stayed closed";
            } else {
                ASSERT_GE(viaSlots.broken.size(), 5u) << "too few breaks to compare";
            }
            sameOutcome(one, viaSlots);
            sameOutcome(two, viaSlots);
            sameOutcome(inLoop, viaSlots);
        }
    }
}

// A step may leave the nodes' sums of the spring forces to the motion, which adds them just
// before each node moves: the nodes move as after the separate sum, on any thread count, and
// sums that no motion took reach the nodes when asked for or at the next step.  With 1000
// chains a chunk of the node loop holds more nodes than the motion sums at a time.
TEST(ForceDisplacement, SumsLeftToTheMotionMoveTheNodesAlike) {
    struct Outcome {
        std::vector<std::uint64_t> broken;
        std::vector<DVect> forces;
        std::vector<DVect> positions;
        std::vector<DVect> velocities;
    };
    enum class Leftover { Completed, NextStep };
    const auto run = [](int chains, unsigned threads, bool inMotion, Leftover leftover) {
        PoolScope pool(threads);
        Model m;
        for (int c = 0; c < chains; ++c) addChain(m, 6, 0.25 * c, 0.1 + 0.001 * (c % 7), 6u * c);
        for (int c = 0; c < chains; c += 3) m.lattice->getSprings()[6 * c + c % 6]->setPorePressure(2e6);
        for (int n = 0; n < 600; ++n) {
            m.lattice->forceDisplacement(*m.global, false, false, false, inMotion);
            m.lattice->motion(*m.global);
        }
        // The last step's sums: asked for at once, or left to the step after, which adds its own.
        m.lattice->forceDisplacement(*m.global, false, false, false, inMotion);
        if (leftover == Leftover::Completed)
            m.lattice->completeForceGather();
        else
            m.lattice->forceDisplacement(*m.global, false, false, false, false);
        Outcome o;
        o.broken = m.brokenIds();
        for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i) {
            const Node* node = m.lattice->getNodes()[i];
            o.forces.push_back(node->forceValue());
            o.positions.push_back(node->position());
            o.velocities.push_back(node->velocity());
        }
        return o;
    };
    for (const int chains : {100, 1000}) {
        for (const Leftover leftover : {Leftover::Completed, Leftover::NextStep}) {
            const Outcome separate = run(chains, 1, false, leftover);
            ASSERT_GE(separate.broken.size(), 5u) << "too few breaks to compare";
            for (const unsigned threads : {1u, 8u}) {
                const Outcome fused = run(chains, threads, true, leftover);
                SCOPED_TRACE(testing::Message() << chains << " chains, " << threads << " threads, leftover "
                                                << int(leftover));
                EXPECT_EQ(separate.broken, fused.broken);
                expectSameVectors(separate.forces, fused.forces, "force");
                expectSameVectors(separate.positions, fused.positions, "position");
                expectSameVectors(separate.velocities, fused.velocities, "velocity");
            }
        }
    }
}

// The motion that takes a step's spring sums straight from the gather (in four lanes) must move
// the nodes as the motion that reads them from the nodes' accumulators, whatever else those
// hold: the weight under gravity, the moments of rotating nodes, and the sums of nodes that the
// motion leaves where they are (they keep gathering them from step to step).  The pulled end
// also moves sideways, so that the springs turn and the nodes take moments.
TEST(ForceDisplacement, SpringSumsReadInTheMotionMatchTheAccumulatorsUnderEveryLoad) {
    struct Setting {
        const char* name;
        double gravity;
        bool rotational;
        bool nodesHeldInPlace;
    };
    const Setting settings[] = {{"plain", 0.0, false, false},
                                {"under gravity", 9.81, false, false},
                                {"rotating", 0.0, true, false},
                                {"rotating under gravity, some nodes held in place", 9.81, true, true}};
    struct Outcome {
        std::vector<DVect> forces, moments, positions, velocities, spins;
    };
    const auto run = [](const Setting& setting, unsigned threads, bool inMotion, bool quads) {
        PoolScope pool(threads);
        voduzavavedur::setMotionInQuads(quads);
        Model m;
        m.global->values().gravity = setting.gravity;
        m.lattice->setRotationalDof(setting.rotational);
        for (int c = 0; c < 60; ++c) {
            const auto base = static_cast<std::int64_t>(m.lattice->getNodes().size());
            addChain(m, 6, 0.25 * c, 0.1 + 0.001 * (c % 7), 6u * c);
            m.lattice->getNodes()[base + 6]->velocity() = DVect(0.1, 0.02 * (c % 5) - 0.04, 0.01 * (c % 3));
            if (setting.nodesHeldInPlace && c % 4 == 1)
                m.lattice->getNodes()[base + 3]->addFlags(nodeflags::kBoreholeCore);
        }
        for (int n = 0; n < 200; ++n) {
            m.lattice->forceDisplacement(*m.global, false, false, false, inMotion);
            m.lattice->motion(*m.global);
        }
        Outcome o;
        for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i) {
            const Node* node = m.lattice->getNodes()[i];
            const auto* moment = node->momentAccumulators();
            o.forces.push_back(node->forceValue());
            o.moments.push_back(DVect(moment[0].toDouble(), moment[1].toDouble(), moment[2].toDouble()));
            o.positions.push_back(node->position());
            o.velocities.push_back(node->velocity());
            o.spins.push_back(node->angularVelocity());
        }
        return o;
    };
    const bool quadsBefore = voduzavavedur::motionInQuads();
    voduzavavedur::setMotionInQuads(true);
    if (!voduzavavedur::motionInQuads()) GTEST_SKIP() << "this processor has no four-lane registers";
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const Outcome separate = run(setting, 1, false, false);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const Outcome fused = run(setting, threads, true, true);
            expectSameVectors(separate.forces, fused.forces, "force");
            expectSameVectors(separate.moments, fused.moments, "moment");
            expectSameVectors(separate.positions, fused.positions, "position");
            expectSameVectors(separate.velocities, fused.velocities, "velocity");
            expectSameVectors(separate.spins, fused.spins, "angular velocity");
        }
        // The loads reached the nodes: the pulled springs turned the nodes, and the held nodes
        // kept what they gathered.
        double largestSpin = 0.0;
        for (const DVect& w : separate.spins) largestSpin = std::max(largestSpin, w.mag());
        EXPECT_EQ(largestSpin > 0.0, setting.rotational);
        if (setting.nodesHeldInPlace) {
            EXPECT_NE(separate.forces[7 + 3].mag(), 0.0);
            EXPECT_NE(separate.moments[7 + 3].mag(), 0.0);
        }
    }
    voduzavavedur::setMotionInQuads(quadsBefore);
}

// A node whose accumulators the motion restarted with its weight alone is moved from its
// spring sums alone, until something writes them or the weight changes.  Whatever writes them
// between two steps, or changes what the motion restarts them with, the motion that takes the
// sums from the gather (in four lanes) must move every node as the motion that reads each
// node's accumulators, bit for bit.
TEST(ForceDisplacement, WritesBetweenStepsReachTheMotionOfNodesLeftEmpty) {
    constexpr int kSteps = 120;
    constexpr int kWriteStep = 60;
    // What a case does before step n; some of it to every fifth node.
    using Hook = std::function<void(Model&, int)>;
    const auto toSomeNodes = [](std::function<void(Node&)> write) {
        return Hook([write](Model& m, int n) {
            if (n != kWriteStep) return;
            for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); i += 5)
                write(*m.lattice->getNodes()[i]);
        });
    };
    // Replaces node's state by a saved record of it whose force has f added, through a model
    // state archive or a packed record.
    const auto restoreWithForce = [](Node& node, const DVect& f, bool packed) {
        std::unique_ptr<Node> scratch(new Node);
        if (packed) {
            QByteArray record;
            node.packData(record);
            QDataStream in(record);
            in.setVersion(QDataStream::Qt_4_8);
            in.setFloatingPointPrecision(QDataStream::DoublePrecision);
            scratch->unpackData(in);
            scratch->accumulateForce(f);
            scratch->packData(record);
            QDataStream back(record);
            back.setVersion(QDataStream::Qt_4_8);
            back.setFloatingPointPrecision(QDataStream::DoublePrecision);
            node.unpackData(back);
            return;
        }
        std::stringstream file, withForce;
        {
            voduzavavedur::Archive out(file, true);
            node.archiveData(out);
        }
        file.seekg(0);
        voduzavavedur::Archive in(file, false);
        scratch->archiveData(in);
        scratch->accumulateForce(f);
        {
            voduzavavedur::Archive out(withForce, true);
            scratch->archiveData(out);
        }
        withForce.seekg(0);
        voduzavavedur::Archive back(withForce, false);
        node.archiveData(back);
    };
    struct Case {
        const char* name;
        bool rotational;
        Hook hook;
        double gravity = 0.0;  // m/s2, from the start
        bool integerAccumulators = false;
    };
    const auto atWriteStep = [](std::function<void(Model&)> change) {
        return Hook([change](Model& m, int n) {
            if (n == kWriteStep) change(m);
        });
    };
    // Scales the speeds the chains start with, before the first step.
    const auto scaledSpeeds = [](double factor) {
        return Hook([factor](Model& m, int n) {
            if (n != 0) return;
            for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i)
                m.lattice->getNodes()[i]->velocity() *= factor;
        });
    };
    const Case cases[] = {
        {"a force added", false, toSomeNodes([](Node& n) { n.accumulateForce(DVect(30.0, -20.0, 1e-7)); })},
        // Spring forces of a few quanta (5.4e-20 N) and less, of either sign: the sums of a
        // node left empty are rounded to the quantum, some of them to zero.
        {"spring forces of a few quanta", true, scaledSpeeds(1e-24)},
        {"spring forces of a few quanta under gravity", true, scaledSpeeds(1e-24), 9.81},
        // Weights of 2^62 N and more, near the end of the accumulators' range, and past it.
        {"a weight near the end of the accumulators' range", false, [](Model&, int) {}, 2e16},
        {"a weight past the accumulators' range", true, [](Model&, int) {}, 1e21},
        {"a moment added to a rotating node", true,
         toSomeNodes([](Node& n) { n.accumulateMoment(DVect(1.0, 2.0, -3.0)); })},
        // The node keeps the moment while it does not rotate, and turns with it once it does.
        {"a moment added to a node that does not rotate yet", false,
         [toSomeNodes](Model& m, int n) {
             toSomeNodes([](Node& node) { node.accumulateMoment(DVect(1.0, 2.0, -3.0)); })(m, n);
             if (n == kWriteStep + 5) m.lattice->setRotationalDof(true);
         }},
        {"a force written through the accumulators", false,
         toSomeNodes([](Node& n) { n.forceAccumulators()[1].accumulate(-45.0); })},
        {"a moment written through the accumulators", true,
         toSomeNodes([](Node& n) { n.momentAccumulators()[2].fromDouble(0.5); })},
        {"a saved state with a force restored", false,
         toSomeNodes([&](Node& n) { restoreWithForce(n, DVect(-8.0, 0.0, 12.0), false); })},
        {"a packed record with a force unpacked", false,
         toSomeNodes([&](Node& n) { restoreWithForce(n, DVect(0.0, 5.0, -7.0), true); })},
        {"gravity on for a while", false,
         [](Model& m, int n) {
             if (n == kWriteStep) m.global->values().gravity = 9.81;
             if (n == kWriteStep + 10) m.global->values().gravity = 0.0;
         }},
        {"platen loads switched on", false,
         [](Model& m, int n) {
             if (n == 0)
                 for (voduzavavedur::NodeArray::Position i = 1; i < m.lattice->getNodes().size(); i += 7)
                     m.lattice->getNodes()[i]->addFlags(nodeflags::kPlatenLoad0 | nodeflags::kPlatenLoad2);
             if (n != kWriteStep) return;
             m.lattice->sourcePlane().nodeCount = 1;
             m.lattice->motionControls().platenSwitch = 1.0;
             m.lattice->motionControls().platenLoads = {40.0, 0.0, -25.0, 0.0};
         }},
        {"a force added under gravity", true,
         toSomeNodes([](Node& n) { n.accumulateForce(DVect(30.0, -20.0, 1e-7)); }), 9.81},
        {"gravity changed", false, atWriteStep([](Model& m) { m.global->values().gravity = 5.0; }), 9.81},
        {"node masses changed under gravity", false,
         atWriteStep([](Model& m) {
             auto& table = m.lattice->materialParameters();
             std::vector<voduzavavedur::LatticeMaterialParameters::Row> rows;
             for (int i = 0; i < table.count(); ++i) rows.push_back(table.row(i));
             rows[0][voduzavavedur::LatticeMaterialParameters::NodeMass] *= 1.5;
             table.assign(rows);
         }),
         9.81},
        {"resolution factors changed under gravity", false,
         toSomeNodes([](Node& n) { n.setResolutionFactor(0.875); }), 9.81},
        // Accumulators of a coarser quantum than the default never count as restarted ones.
        {"accumulators of a coarser quantum", false, [](Model&, int) {}, 9.81, true},
    };
    struct Outcome {
        std::vector<double> values;
        std::size_t markedBeforeWrite = 0;
        std::size_t nodes = 0;
    };
    const auto run = [](const Case& c, bool inMotion, bool quads) {
        PoolScope pool(2);
        voduzavavedur::setMotionInQuads(quads);
        const kavoro::Accumulator::Config configBefore = kavoro::Accumulator::config_;
        Outcome o;
        {
            Model m;
            // Nodes made from here on take the configured quanta.
            if (c.integerAccumulators) {
                kavoro::Accumulator::config_.mode = kavoro::Accumulator::Config::Integer;
                kavoro::Accumulator::config_.limits[kavoro::Accumulator::Config::NodalForces] = 1e25;
                kavoro::Accumulator::config_.limits[kavoro::Accumulator::Config::Moment] = 1e25;
            }
            m.lattice->setRotationalDof(c.rotational);
            m.global->values().gravity = c.gravity;
            for (int ch = 0; ch < 40; ++ch) {
                const auto base = static_cast<std::int64_t>(m.lattice->getNodes().size());
                addChain(m, 6, 0.25 * ch, 0.1 + 0.001 * (ch % 7), 6u * ch);
                m.lattice->getNodes()[base + 6]->velocity() = DVect(0.1, 0.02 * (ch % 5) - 0.04, 0.01 * (ch % 3));
            }
            o.nodes = static_cast<std::size_t>(m.lattice->getNodes().size());
            for (int n = 0; n < kSteps; ++n) {
                if (n == kWriteStep)
                    for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i)
                        o.markedBeforeWrite += m.lattice->getNodes()[i]->restartMark() != 0 ? 1 : 0;
                c.hook(m, n);
                m.lattice->forceDisplacement(*m.global, false, false, false, inMotion);
                m.lattice->motion(*m.global);
            }
            for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i) {
                const Node* node = m.lattice->getNodes()[i];
                for (const DVect& v : {node->position(), node->velocity(), node->angularVelocity(),
                                       node->totalDisplacement(), node->forceValue(), node->momentValue()})
                    for (int a = 0; a < 3; ++a) o.values.push_back(v[a]);
            }
        }
        kavoro::Accumulator::config_ = configBefore;
        return o;
    };
    const bool quadsBefore = voduzavavedur::motionInQuads();
    voduzavavedur::setMotionInQuads(true);
    if (!voduzavavedur::motionInQuads()) GTEST_SKIP() << "this processor has no four-lane registers";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome separate = run(c, false, false);
        const Outcome fused = run(c, true, true);
        // The fused motion had marked the nodes (all of them, as nothing loads them but their
        // springs and their weight), except those whose accumulators are of another quantum.
        EXPECT_EQ(fused.markedBeforeWrite, c.integerAccumulators ? 0 : fused.nodes);
        EXPECT_EQ(separate.markedBeforeWrite, 0u);
        ASSERT_EQ(separate.values.size(), fused.values.size());
        std::size_t differ = 0;
        while (differ < separate.values.size() &&
               std::memcmp(&separate.values[differ], &fused.values[differ], sizeof(double)) == 0)
            ++differ;
        EXPECT_EQ(differ, separate.values.size())
            << "value " << differ % 18 << " of node " << differ / 18 << ": " << separate.values[differ]
            << " read from the nodes, " << fused.values[differ] << " from the sums";
    }
    voduzavavedur::setMotionInQuads(quadsBefore);
}

// The motion numbers its generations of weights in a byte.  When the numbers run out they
// start again at 1, and every node's mark is cleared first: a node marked 255 changes ago, and
// not moved since, must not pass for one marked in the new generation.
TEST(ForceDisplacement, RestartGenerationsStartAgainWithEveryMarkCleared) {
    voduzavavedur::LatticeMaterialParameters materials;
    voduzavavedur::LatticeMaterialParameters::Row row{};
    row[voduzavavedur::LatticeMaterialParameters::NodeMass] = 2.0;
    materials.assign({row});
    std::vector<std::unique_ptr<Node>> owned;
    std::vector<Node*> nodes;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<Node>());
        nodes.push_back(owned.back().get());
    }
    nodes.push_back(nullptr);  // an empty entry of the node array
    voduzavavedur::RestartRecord record;
    const auto generationFor = [&](double gravity) {
        return record.generationFor(gravity, materials, nodes.data(), static_cast<std::int64_t>(nodes.size()));
    };
    const std::uint8_t first = generationFor(0.0);
    ASSERT_NE(first, 0);
    EXPECT_EQ(generationFor(0.0), first) << "nothing changed, yet a new generation began";
    nodes[0]->noteRestartedAccumulators(first);
    ASSERT_EQ(nodes[0]->restartMark(), first);

    // Each change of gravity starts a generation; none is 0 (no mark) and none comes back
    // before the numbers run out.
    std::vector<bool> seen(256, false);
    seen[first] = true;
    double gravity = 0.0;
    std::uint8_t generation = first;
    int changes = 0;
    for (; changes < 300; ++changes) {
        gravity += 0.5;
        generation = generationFor(gravity);
        ASSERT_NE(generation, 0);
        if (seen[generation]) break;
        seen[generation] = true;
        EXPECT_EQ(nodes[0]->restartMark(), first) << "a new generation touched the marks";
        nodes[1]->noteRestartedAccumulators(generation);
    }
    EXPECT_EQ(changes, 255 - first) << "the generations started again early";
    EXPECT_EQ(generation, 1);
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->restartMark(), 0) << "node " << i << " kept its mark of an old generation";
    EXPECT_EQ(generationFor(gravity), 1);
    // A change of the node masses also starts a generation.
    row[voduzavavedur::LatticeMaterialParameters::NodeMass] = 3.0;
    materials.assign({row});
    EXPECT_EQ(generationFor(gravity), 2);
}

// Springs listed in the opposite order of their nodes (the last chain's first): each chunk of
// the spring loop goes first to the thread whose node range holds its springs' end-1 nodes
// (the ranges are those of the node loops, whose chunks are cut shorter on more threads), and
// the steps still give what one thread gives.
TEST(ForceDisplacement, SpringChunksGoToTheThreadOfTheirNodes) {
    constexpr int kChains = 200;
    const auto build = [](Model& m) {
        // 7 nodes a chain, appended in chain order; springs of the last chain first.
        for (int c = 0; c < kChains; ++c) {
            for (int i = 0; i <= 6; ++i) {
                Node* node = m.addNode(DVect(kResolution * i, 0.25 * c, 0.0));
                if (i == 0 || i == 6)
                    node->addFlags(nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY |
                                   nodeflags::kFixedVelocityZ);
                if (i == 6) node->velocity() = DVect(0.1 + 0.001 * (c % 7), 0.0, 0.0);
            }
        }
        for (int c = kChains - 1; c >= 0; --c)
            for (int i = 0; i < 6; ++i) m.addSpring(6u * c + i, 7 * c + i + 1, 7 * c + i);
    };
    const auto positionsAfterSteps = [&](unsigned threads, bool checkChunks) {
        PoolScope pool(threads);
        Model m;
        build(m);
        for (int n = 0; n < 600; ++n) m.step();
        if (checkChunks) {
            std::vector<voduzavavedur::NodeArray::Position> ranges;
            m.lattice->getNodes().homeRangeBounds(kavoro::ThreadPool::global_, ranges);
            const auto& springs = m.lattice->getSprings();
            if (ranges.size() < 3) {
                ADD_FAILURE() << "the node loops run on one thread";
            } else {
                EXPECT_TRUE(springs.hasChunkLayout());
                // Only the springs of the chain that straddles the boundary of the two node
                // ranges may ride along in a chunk of the other home.
                const auto& bounds = springs.chunkBounds();
                int misplaced = 0;
                for (int c = 0; c < springs.chunkCount(); ++c) {
                    const auto home = static_cast<std::size_t>(springs.chunkHome(c));
                    const auto chunk = static_cast<std::size_t>(c);
                    for (auto i = bounds[chunk]; i < bounds[chunk + 1]; ++i) {
                        const std::int64_t end1 = springs[i]->getNode1Index();
                        if (end1 < ranges[home] || end1 >= ranges[home + 1]) ++misplaced;
                    }
                }
                EXPECT_LE(misplaced, 6);
                // 1400 nodes in at least 16 chunks for each of the 2 threads: 43 a chunk.
                EXPECT_EQ(m.lattice->getNodes().chunkBounds().at(1), 43);
            }
        }
        std::vector<DVect> positions;
        for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i)
            positions.push_back(m.lattice->getNodes()[i]->position());
        return std::make_pair(positions, m.brokenIds());
    };
    if (kavoro::ThreadPool::currentRunnableProcessors() < 2) GTEST_SKIP() << "needs two processors";
    const auto one = positionsAfterSteps(1, false);
    for (unsigned threads : {2u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const auto several = positionsAfterSteps(threads, threads == 2);
        EXPECT_EQ(one.second, several.second);
        ASSERT_EQ(one.first.size(), several.first.size());
        for (std::size_t i = 0; i < one.first.size(); ++i)
            for (int a = 0; a < 3; ++a) ASSERT_EQ(one.first[i][a], several.first[i][a]) << "node " << i;
    }
    EXPECT_FALSE(one.second.empty()) << "no spring broke: the steps compare little";
}

// The spring chunks are cut shorter on a smaller lattice, so that every thread has a few dozen
// of them to even out the end of the loop, but never below 200 springs nor above 1000.
TEST(ForceDisplacement, SpringChunkLengthFollowsTheLatticeSize) {
    if (kavoro::ThreadPool::currentRunnableProcessors() < 4) GTEST_SKIP() << "needs four processors";
    struct Case {
        int chains;    // of 6 springs each
        unsigned threads;
        qsizetype longest; // the longest chunk the layout should cut
    };
    const Case cases[] = {
        {200, 2, 200},    // 1200 springs: the shortest chunk
        {6000, 2, 562},   // 36000 / (2 x 32)
        {6000, 4, 281},   // 36000 / (4 x 32)
        {12000, 2, 1000}, // 72000 / (2 x 32) = 1125: the longest chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chains " + std::to_string(c.chains) + ", threads " + std::to_string(c.threads));
        PoolScope pool(c.threads);
        Model m;
        for (int chain = 0; chain < c.chains; ++chain)
            for (int i = 0; i <= 6; ++i) m.addNode(DVect(kResolution * i, 0.25 * chain, 0.0));
        for (int chain = 0; chain < c.chains; ++chain)
            for (int i = 0; i < 6; ++i) m.addSpring(6u * chain + i, 7 * chain + i, 7 * chain + i + 1);
        m.step();
        const auto& springs = m.lattice->getSprings();
        ASSERT_TRUE(springs.hasChunkLayout());
        const auto& bounds = springs.chunkBounds();
        qsizetype longest = 0;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) longest = std::max(longest, bounds[k + 1] - bounds[k]);
        EXPECT_EQ(longest, c.longest);
    }
}

TEST(ForceDisplacement, RecentBreaksExpireAfterTheLatencyWindow) {
    // Equal loads 1 m apart: spring 3 breaks first and holds spring 7 back until its entry is
    // older than the window.
    TwoLoaded t(1.0, 2e6, 2e6);
    Lattice& lattice = *t.m.lattice;
    lattice.forceDisplacement(*t.m.global, false, false, false);
    ASSERT_TRUE(t.low->broken());
    ASSERT_FALSE(t.high->broken());
    ASSERT_EQ(lattice.latencyList().size(), 1);

    const double window = 20.0 * 1e-4;
    lattice.expireLatencyEntries(window, window);
    lattice.forceDisplacement(*t.m.global, false, false, false);
    EXPECT_FALSE(t.high->broken()) << "an entry exactly one window old still holds";

    lattice.expireLatencyEntries(window * 1.0001, window);
    EXPECT_TRUE(lattice.latencyList().isEmpty());
    lattice.forceDisplacement(*t.m.global, false, false, false);
    EXPECT_TRUE(t.high->broken()) << "the expired break no longer holds spring 7 back";
    EXPECT_EQ(lattice.getCounter(), 2);
}

TEST(ForceDisplacement, ExpiryDropsOldEntriesWhereverTheyStandAndOnlyLeadingBreakPositions) {
    Model m;
    Lattice& lattice = *m.lattice;
    std::unique_ptr<SpringML> made[4];
    SpringML* springs[4];
    for (int i = 0; i < 4; ++i) springs[i] = (made[i] = std::make_unique<SpringML>()).get();
    // Entry times out of order: the list keeps insertion order, expiry looks at each.
    const double times[] = {5.0, 1.0, 6.0, 2.0};
    for (int i = 0; i < 4; ++i) lattice.latencyList().append({times[i], springs[i]});
    // Break positions: an old one behind a young one stays until the young one goes.
    for (double t : {1.0, 6.0, 2.0}) lattice.breakPositions().append({t, DVect()});

    lattice.expireLatencyEntries(7.0, 3.0);
    ASSERT_EQ(lattice.latencyList().size(), 2);
    EXPECT_EQ(lattice.latencyList()[0].spring, springs[0]);
    EXPECT_EQ(lattice.latencyList()[1].spring, springs[2]);
    ASSERT_EQ(lattice.breakPositions().size(), 2);
    EXPECT_EQ(lattice.breakPositions()[0].time, 6.0);
    EXPECT_EQ(lattice.breakPositions()[1].time, 2.0);
}

TEST(ForceDisplacement, FluidCoupledBreakKeepsItsNormalForceAgainstThePorePressure) {
    // A lattice spring's pressure area is r^2 = 0.25 m2.  With suction allowed, the 2e6 N pull
    // beyond the pore pressure's 0.25 x 1e5 N becomes the suction -2e6 / 0.25 = -8e6 Pa.
    struct Case {
        const char* name;
        double allowance;
        double pressure;
    };
    for (const Case& c : {Case{"no suction allowed", 0.0, 1e5}, Case{"suction allowed", 1.0, -8e6}}) {
        SCOPED_TRACE(c.name);
        TwoLoaded t(100.0, 2e6, 5e5);
        t.high->setPorePressure(1e5);
        t.m.lattice->jointKernelSettings().negativePressureAllowance = c.allowance;
        t.m.lattice->forceDisplacement(*t.m.global, true, false, false);
        ASSERT_TRUE(t.high->broken());
        EXPECT_EQ(t.high->porePressure(), c.pressure);
        EXPECT_EQ(t.high->aperture(), 0.0) << "the crack does not open by itself";
        // It still passes the normal force it held in the step it breaks in.
        EXPECT_DOUBLE_EQ(t.high->force().x(), 2e6);
        EXPECT_DOUBLE_EQ(t.m.lattice->getNodes()[0]->forceValue().x(), -2e6);
    }
}

TEST(ForceDisplacement, BrokenFacetLowersTheMechanicalStepToItsLatticeStiffness) {
    // Two nodes 0.5 m apart joined by one facet of area 0.05 m2 with its centroid midway:
    // facet stiffness 1.42 x 0.5 x (0.05 / 0.5) x 4e9 = 2.84e8 N/m, the lattice stiffness it
    // takes on breaking 0.5 x (1.42e9 + 1.42e9) = 1.42e9 N/m, node mass 312.5 kg.  Intact, the
    // rotation limits: sqrt(0.1 x 312.5 x 0.25 / (0.25^2 x 2.84e8)); broken, the axial
    // stiffness does: sqrt(312.5 / 1.42e9).
    const double intactStep = std::sqrt(0.1 * 312.5 * 0.25 / (0.0625 * 2.84e8));
    const double brokenStep = std::sqrt(312.5 / 1.42e9);
    struct Case {
        const char* name;
        double faceArea;
        bool joint;
        double presetStiffness;  // < 0: keep what the time-step pass summed
        double expected;
    };
    const Case cases[] = {
        {"a facet", 0.05, false, -1.0, brokenStep},
        {"a lattice spring", 0.0, false, -1.0, intactStep},
        {"a facet across a joint", 0.05, true, -1.0, intactStep},
        // A facet stiffer than the lattice law whose nodes would be left without stiffness.
        {"stiffness sum would not stay positive", 0.5, false, 1e9, intactStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        m.addNode(DVect(0.5, 0, 0));
        m.addNode(DVect(0, 0, 0));
        SpringML* facet = m.addSpring(1, 0, 1);
        facet->setFaceArea(0.05);
        facet->setContactPoint(DVect(0.25, 0, 0));
        m.global->values().mechanicalTimeStep = m.lattice->computeCriticalTimestep(*m.global);
        ASSERT_NEAR(m.global->values().mechanicalTimeStep, intactStep, 1e-12 * intactStep);

        facet->setFaceArea(c.faceArea);
        JointProp joint;
        if (c.joint) facet->setJoint(&joint, 0.0, 0.0, 0.0, false, 0.0, false, false);
        if (c.presetStiffness >= 0.0)
            for (int i = 0; i < 2; ++i) m.lattice->getNodes()[i]->setStiffnessSum(c.presetStiffness);
        m.lattice->updateIntrinsicTimestep(*m.global, *facet);
        EXPECT_NEAR(m.global->values().mechanicalTimeStep, c.expected, 1e-12 * c.expected);
        if (c.joint) facet->setJoint(nullptr, 0.0, 0.0, 0.0, false, 0.0, false, false);
    }
}

TEST(ForceDisplacement, BrokenFacetLowersTheStepToTheCriticalStepOfItsNodes) {
    // A facet 0-1 and a lattice spring 0-2 (0.5 m apart each), every node of resolution factor
    // rf.  After the facet breaks, the stiffness sums and the lowered step are those that the
    // critical-step pass finds on the lattice with the facet broken: with rf = 0.5, node 0
    // holds two lattice springs of 0.5 x 1.42e9 N/m and a mass of 0.5 x 312.5 kg, a step of
    // sqrt(156.25 / 1.42e9) = 3.317e-4 s.  Stiffness and mass without the resolution factor
    // would give sqrt(312.5 / (2.84e8 + 7.1e8 + 1.42e9 - 2.84e8)) = 3.83e-4 s, above what
    // the fine nodes can carry.
    for (const double rf : {1.0, 0.5}) {
        SCOPED_TRACE(rf);
        kavoro::DebugCapture capture;
        Model m;
        for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0), DVect(0.5, 0.5, 0)})
            m.addNode(at)->setResolutionFactor(rf);
        SpringML* facet = m.addSpring(1, 0, 1);
        facet->setFaceArea(0.05);
        facet->setContactPoint(DVect(0.25, 0, 0));
        m.addSpring(2, 0, 2);
        ASSERT_GT(m.lattice->computeCriticalTimestep(*m.global), 0.0);
        m.global->values().mechanicalTimeStep = 1.0;
        m.global->values().simulationTime = 2.5;

        m.lattice->updateIntrinsicTimestep(*m.global, *facet);
        const double lowered = m.global->values().mechanicalTimeStep;
        const double sum0 = m.lattice->getNodes()[0]->stiffnessSum();
        const double sum1 = m.lattice->getNodes()[1]->stiffnessSum();
        facet->setBroken(true);
        const double critical = m.lattice->computeCriticalTimestep(*m.global);
        EXPECT_NEAR(lowered, critical, 1e-12 * critical);
        EXPECT_NEAR(sum0, m.lattice->getNodes()[0]->stiffnessSum(), 1e-6);
        EXPECT_NEAR(sum1, m.lattice->getNodes()[1]->stiffnessSum(), 1e-6);
        if (rf == 0.5) {
            EXPECT_NEAR(lowered, std::sqrt(156.25 / 1.42e9), 1e-12);
        }
        // The lowering is written to the debug channel, once.
        const QString line = capture.find(" Reduced tdelIntrinsic from ");
        EXPECT_EQ(line, QString::asprintf(" Reduced tdelIntrinsic from 1 to %g. Time is 2.5\n", lowered));
        EXPECT_EQ(capture.lines().filter("Reduced tdelIntrinsic").size(), 1);
    }
}

TEST(ForceDisplacement, FacetsBreakingOnSeveralThreadsLeaveTheSmallestStep) {
    // Facets between separate node pairs whose second node gets finer from pair to pair: each
    // lowers the step to its own critical value; whatever order the threads take, the
    // smallest remains.
    Model m;
    constexpr int kFacets = 64;
    std::vector<SpringML*> facets;
    for (int i = 0; i < kFacets; ++i) {
        m.addNode(DVect(0.5, 2.0 * i, 0));
        m.addNode(DVect(0, 2.0 * i, 0))->setResolutionFactor(1.0 - 0.7 * i / kFacets);
        SpringML* facet = m.addSpring(static_cast<std::uint32_t>(i), 2 * i, 2 * i + 1);
        facet->setFaceArea(0.01 + 0.001 * i);
        facet->setContactPoint(DVect(0.25, 2.0 * i, 0));
        facets.push_back(facet);
    }
    ASSERT_GT(m.lattice->computeCriticalTimestep(*m.global), 0.0);
    // Each facet alone, from a fresh sum: the smallest step of all.
    std::vector<double> sums;
    for (Node* n : m.lattice->getNodes()) sums.push_back(n->stiffnessSum());
    double smallest = 1.0;
    for (SpringML* facet : facets) {
        m.global->values().mechanicalTimeStep = 1.0;
        m.lattice->updateIntrinsicTimestep(*m.global, *facet);
        smallest = std::min(smallest, m.global->values().mechanicalTimeStep);
    }
    ASSERT_LT(smallest, 1.0);
    // The lowering lines of many threads go nowhere.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < sums.size(); ++i)
            m.lattice->getNodes()[static_cast<std::int64_t>(i)]->setStiffnessSum(sums[i]);
        m.global->values().mechanicalTimeStep = 1.0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&m, &facets, t] {
                for (int i = kFacets - 1 - t; i >= 0; i -= 8) m.lattice->updateIntrinsicTimestep(*m.global, *facets[i]);
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(m.global->values().mechanicalTimeStep, smallest) << "round " << round;
    }
    qInstallMessageHandler(previous);
}

TEST(ForceDisplacement, SpringsNearAnOldBreakBreakAgainThroughTheCycle) {
    // Three loaded springs a metre apart along y: with the latency rule only one may break
    // per window of 20 steps, so all three go only if the cycle lets the entries expire.
    Model m;
    for (int i = 0; i < 3; ++i) {
        m.addNode(DVect(1, i, 0));
        m.addNode(DVect(0, i, 0));
        m.addSpring(10 + i, 2 * i, 2 * i + 1)->force() = DVect(2e6 + 1e5 * i, 0, 0);
    }
    for (int i = 0; i < 6; ++i)
        m.lattice->getNodes()[i]->addFlags(nodeflags::kFixedVelocityX | nodeflags::kFixedVelocityY |
                                           nodeflags::kFixedVelocityZ);
    m.global->values().mechanicalTimeStep = 1e-4;
    m.global->values().timeStep = 1e-4;
    m.global->cycle(70.5e-4, 1.0, false, true, false, false, false, false, false);
    EXPECT_EQ(m.brokenIds().size(), 3u);
}

// Joint springs (or, with cracks, broken springs) along x, 0.5 m long and 0.1 m apart in y,
// each carrying a fluid joint of half pipe length 0.2 m and aperture 1e-3 m; joint i belongs to
// cluster i % 2 and is fed through a feeder joint (unless fed is false).  End node 1 moves away from end node 2 at
// 0.5 + 0.001 (i % 13) m/s, so in one step of 1e-4 s joint i opens by 1e-4 times that speed and
// its volume grows by pi x 0.2^2 x that opening (fluid joint factor 1).
struct ClusterJoints {
    static constexpr double kHalfLength = 0.2;   // m
    static constexpr double kAperture = 1e-3;    // m
    static constexpr double kStep = 1e-4;        // s

    Model m;
    FJoint feeder{0};
    std::vector<std::unique_ptr<FJoint>> joints;
    std::array<voduzavavedur::Clust*, 2> clusters{};

    ClusterJoints(int count, bool fed, bool cracks = false) {
        m.global->setAllowApertureChange(true);
        m.lattice->setTimestep(kStep);
        for (int k = 0; k < 2; ++k)
            clusters[static_cast<std::size_t>(k)] =
                m.lattice->addCluster(nullptr, DVect(0, 1000.0 * k, 0), 0.5, {}, 0, false, 4, 0.01, 0.8, 1.0, 0, 0,
                                      DVect(), DVect(), QStringLiteral("S"));
        auto* joint = new JointProp;
        joint->normal = DVect(1, 0, 0);
        joint->frictionAngle = 0.6;
        m.lattice->jointProps().push_back(joint);
        for (int i = 0; i < count; ++i) {
            const double y = 0.1 * i;
            Node* moving = m.addNode(DVect(0.5, y, 0));
            m.addNode(DVect(0, y, 0));
            moving->velocity() = DVect(speed(i), 0, 0);
            const auto end1 = static_cast<std::int64_t>(2 * i);
            SpringML* spring = m.addSpring(static_cast<std::uint32_t>(i), end1, end1 + 1);
            if (cracks)
                spring->setBroken(true);
            else
                spring->setJoint(joint, 0.0, 1.3e10, 4e9, false, 0.0, true, false);
            auto fluid = std::make_unique<FJoint>(i + 1);
            fluid->spring = spring;
            fluid->aperture = kAperture;
            fluid->averageLength.fromDouble(kHalfLength);
            fluid->volume = volumeAt(kAperture);
            fluid->previousVolume = fluid->volume;
            fluid->cluster = clusters[static_cast<std::size_t>(i % 2)];
            fluid->upstream = fed ? &feeder : nullptr;
            spring->setFluidJoint(fluid.get());
            joints.push_back(std::move(fluid));
        }
    }
    static double speed(int i) { return 0.5 + 0.001 * (i % 13); }
    static double volumeAt(double aperture) { return std::numbers::pi * kHalfLength * kHalfLength * aperture; }
    // What cluster k gains in one step, from the joints' openings.
    double expectedGain(int k) const {
        double sum = 0.0;
        for (int i = k; i < static_cast<int>(joints.size()); i += 2)
            sum += volumeAt(kAperture + kStep * speed(i)) - volumeAt(kAperture);
        return sum;
    }
};

TEST(ForceDisplacement, ClustersAccumulateTheVolumeTheirJointsGain) {
    // Whether the step keeps the clusters' accounts: only while apertures may change, and not
    // in a coupled step of the full wellbore flow (the network moves those apertures itself).
    struct Case {
        const char* name;
        bool allowApertureChange;
        bool fluidCoupled, simplified;
        bool fed;
        bool cracks;
        bool counted;
    };
    const Case cases[] = {
        {"dry step", true, false, false, true, false, true},
        {"coupled, simplified logic", true, true, true, true, false, true},
        {"cracks, coupled, simplified logic", true, true, true, true, true, true},
        {"apertures frozen", false, false, false, true, false, false},
        {"coupled full flow", true, true, false, true, false, false},
        {"joints not fed from upstream", true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusterJoints rig(40, c.fed, c.cracks);
        rig.m.global->setAllowApertureChange(c.allowApertureChange);
        for (int step = 1; step <= 2; ++step) {
            rig.m.lattice->forceDisplacement(*rig.m.global, c.fluidCoupled, c.simplified, false);
            for (int k = 0; k < 2; ++k) {
                const double expected = c.counted ? step * rig.expectedGain(k) : 0.0;
                EXPECT_NEAR(rig.clusters[static_cast<std::size_t>(k)]->volumeChange, expected, 1e-12 * expected)
                    << "cluster " << k << " after step " << step;
            }
        }
        if (c.counted) {
            // The gain is the joints' own opening: the spring moved the aperture as assumed.
            EXPECT_NEAR(rig.joints[1]->aperture, ClusterJoints::kAperture + 2 * ClusterJoints::kStep * rig.speed(1),
                        1e-15);
            EXPECT_GT(rig.clusters[0]->volumeChange, 0.0);
        }
    }
}

TEST(ForceDisplacement, ClusterVolumeChangeIsTheSameOnOneAndEightThreads) {
    // 3000 cluster joints over many chunks: every thread sums its own share, and the totals
    // must not depend on how the springs were shared out.
    const auto run = [](unsigned threads) {
        PoolScope pool(threads);
        ClusterJoints rig(3000, true);
        for (int n = 0; n < 3; ++n) rig.m.lattice->forceDisplacement(*rig.m.global, false, false, false);
        return std::array<double, 2>{rig.clusters[0]->volumeChange, rig.clusters[1]->volumeChange};
    };
    const auto one = run(1);
    const auto eight = run(8);
    EXPECT_GT(one[0], 0.0);
    EXPECT_EQ(one, eight);
}

// Pairs of flat joints that break through in the same loop at a node with one intact spring
// above the loose-node criterion.  In spring order the first of a pair (end 1 in the last
// thread's node range, behind a long run of idle flat joints there) comes before the second (in
// the first thread's range), so the second is the first one visited on several threads: both
// must be tested against the counts the step began with, and both break, on any thread count.
TEST(ForceDisplacement, FlatJointsBreakingAtOneNodeBreakAlikeOnAnyThreadCount) {
    constexpr int kPairs = 32;
    constexpr int kIdle = 2000;
    constexpr int kFiller = 1900;
    struct Outcome {
        int criterion = 0;
        std::vector<int> brokenContacts;
        std::vector<int> intact;
        std::vector<DVect> forces;
    };
    const auto flatSpring = [](Model& m, std::uint32_t id, std::int64_t end1, std::int64_t end2, bool loaded) {
        voduzavavedur::FlatJoint* flat = giveTwoContactFlatJoint(*m.addSpring(id, end1, end2));
        if (loaded) {
            // One contact is broken already; the other holds four times its tensile limit.
            flat->contacts.setBroken(0, true);
            flat->brokenCount = 1;
            flat->contacts.setForce(1, DVect(2e6, 0.0, 0.0));
        }
    };
    const auto run = [&](unsigned threads) {
        PoolScope pool(threads);
        Model m;
        const int criterion = m.global->getLooseNodeCriterion();
        // Shared node 2k (one spring above the criterion) and the far end 2k + 1 of the second
        // spring, then nodes without springs, then the far ends of the first springs and the
        // two ends of the idle joints.
        for (int k = 0; k < kPairs; ++k) {
            m.addNode(DVect(0.0, 2.0 * k, 0.0), criterion + 1);
            m.addNode(DVect(-kResolution, 2.0 * k, 0.0), 10);
        }
        for (int f = 0; f < kFiller; ++f) m.addNode(DVect(0.0, 0.0, 10.0 + f), 10);
        const std::int64_t far = 2 * kPairs + kFiller;
        for (int k = 0; k < kPairs; ++k) m.addNode(DVect(kResolution, 2.0 * k, 0.0), 10);
        m.addNode(DVect(kResolution, 0.0, -50.0), 10);
        m.addNode(DVect(0.0, 0.0, -50.0), 10);
        const std::int64_t idle = far + kPairs;
        std::uint32_t id = 0;
        for (int i = 0; i < kIdle; ++i) flatSpring(m, id++, idle, idle + 1, false);
        for (int k = 0; k < kPairs; ++k) flatSpring(m, id++, far + k, 2 * k, true);
        for (int k = 0; k < kPairs; ++k) flatSpring(m, id++, 2 * k, 2 * k + 1, true);
        m.step();
        m.lattice->forceDisplacement(*m.global, false, false, false);
        Outcome o;
        o.criterion = criterion;
        const auto& springs = m.lattice->getSprings();
        for (voduzavavedur::SpringList::Position i = 0; i < springs.size(); ++i)
            o.brokenContacts.push_back(springs[i]->flatJoint()->brokenCount);
        for (voduzavavedur::NodeArray::Position i = 0; i < m.lattice->getNodes().size(); ++i) {
            o.intact.push_back(m.lattice->getNodes()[i]->intactSpringCount());
            o.forces.push_back(m.lattice->getNodes()[i]->forceValue());
        }
        return o;
    };
    const Outcome one = run(1);
    for (int k = 0; k < kPairs; ++k) {
        EXPECT_EQ(one.brokenContacts[static_cast<std::size_t>(kIdle + k)], 2) << "first of pair " << k;
        EXPECT_EQ(one.brokenContacts[static_cast<std::size_t>(kIdle + kPairs + k)], 2) << "second of pair " << k;
        EXPECT_EQ(one.intact[static_cast<std::size_t>(2 * k)], one.criterion - 1) << "shared node of pair " << k;
    }
    for (unsigned threads : {3u, 8u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Outcome several = run(threads);
        EXPECT_EQ(one.brokenContacts, several.brokenContacts);
        EXPECT_EQ(one.intact, several.intact);
        ASSERT_EQ(one.forces.size(), several.forces.size());
        for (std::size_t i = 0; i < one.forces.size(); ++i)
            for (int a = 0; a < 3; ++a) ASSERT_EQ(one.forces[i][a], several.forces[i][a]) << "node " << i;
    }
}

TEST(ForceDisplacement, MergedEventsLeaveTheEventList) {
    // Two springs over strength in one step, gap apart; with the latency rule off both break,
    // the second (by effective force) into a new event that swallows the first's when their
    // midpoints lie within 1.5 x resolution = 0.75 m.  The swallowed event leaves the list,
    // and no spring keeps a link to it.
    struct Case {
        const char* name;
        double gap;
        bool microseismicity;
        int events;
    };
    const Case cases[] = {
        {"near breaks merge", 0.5, true, 1},
        {"far breaks stay apart", 100.0, true, 2},
        {"no acoustic emission", 0.5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoLoaded t(c.gap, 3e6, 2e6);
        t.m.global->values().latencyRadiusMultiplier = 0.0;
        t.m.global->setMicroseismicityActive(c.microseismicity);
        // The springs near a new event are found through the spring cells.
        voduzavavedur::NodeBucket bucket;
        bucket.setUp(0.05, DVect(-1.0, -1.0, -1.0), DVect(2.0, c.gap + 1.0, 1.0));
        t.m.lattice->springCells().build(t.m.lattice->getSprings(), bucket, t.m.lattice->getNodes(), 1.0, false);
        // Read without the lattice's accessor, which files released springs again.
        const voduzavavedur::LatticeCellSpace& cells = t.m.lattice->springCells();
        t.m.lattice->forceDisplacement(*t.m.global, false, false, false);
        // The step let the filed springs go; the events' searches filed them again.
        EXPECT_EQ(cells.released(), !c.microseismicity);
        EXPECT_EQ(cells.cellCount() > 0, c.microseismicity);
        ASSERT_TRUE(t.high->broken());
        ASSERT_TRUE(t.low->broken());
        const QList<AE*>& events = t.m.lattice->brokenSpringEvents();
        ASSERT_EQ(events.size(), c.events);
        EXPECT_EQ(t.m.lattice->getBrokenSpringEventCount(), c.events);
        EXPECT_FALSE(t.m.lattice->eventsMerged());
        QList<voduzavavedur::ISpring*> members;
        for (const AE* e : events) {
            EXPECT_EQ(static_cast<const AEBrokenSpring*>(e)->absorbed(), 0);
            members += e->springs();
        }
        if (c.events == 1) {
            // The surviving event holds both breaks, and both springs name it.
            EXPECT_EQ(members.size(), 2);
            const auto* kept = static_cast<const AEBrokenSpring*>(events[0]);
            EXPECT_EQ(t.high->event(), kept);
            EXPECT_EQ(t.low->event(), kept);
        }
        for (const SpringML* s : {t.high, t.low}) {
            if (s->event() != nullptr) {
                EXPECT_TRUE(events.contains(s->event()));
            }
        }
    }
}

}  // namespace forcedisplacement_test

