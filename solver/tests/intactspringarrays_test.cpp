// The force-displacement step updates the springs of intact rock from arrays of per-spring
// rows instead of setting every spring up from its nodes and materials.  Whatever the step
// flags, the thread count, the springs that break and the changes made to springs, nodes and
// material tables between steps, a run must give the very same forces, positions and broken
// springs, bit for bit, as a run that takes every spring the general way.

#include "poolscope.h"
#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/flatjoint.h"
#include "lattice/intactspringarrays.h"
#include "lattice/ispringmodel.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace springflags = voduzavavedur::springflags;
namespace nodeflags = voduzavavedur::nodeflags;

namespace intactspringarrays_test {

using kavoro::DVect;
using voduzavavedur::FlatJoint;
using voduzavavedur::Global;
using voduzavavedur::IntactSpringArrays;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

using solvertest::PoolScope;

constexpr double kResolution = 0.5;  // m

MaterialRecord rock(double youngsModulus, double tensileStrength, bool anisotropic) {
    MaterialRecord m;
    m.youngsModulus = youngsModulus;
    m.shearModulus = 0.4 * youngsModulus;
    m.tensileStrength = tensileStrength;
    m.ucs = 10.0 * tensileStrength;
    m.fractureToughness = 2.0 * tensileStrength;
    m.density = 2500.0;
    m.thermalExpansion = 1e-5;
    m.anisotropic = anisotropic;
    m.anisotropyNormal = DVect(0.0, 0.6, 0.8);
    m.stiffnessAnisotropyRatio = 1.5;
    m.strengthAnisotropyRatio = 0.7;
    return m;
}

// What every model here starts from: no gravity, a box wide enough never to be reached,
// strength capping as given, no latency exclusion (every spring over strength may break in the
// step it is found), the materials given, and one joint that never fails.
struct ModelBase {
    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;
    JointProp* joint = nullptr;

    ModelBase(bool rotational, bool capping, std::vector<MaterialRecord> materials) {
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kResolution);
        global->values().gravity = 0.0;
        global->values().modelBoxMin = DVect(-1000.0);
        global->values().modelBoxMax = DVect(1000.0);
        global->values().elasticOnly = capping;
        global->values().latencyRadiusMultiplier = 0.0;
        global->setMaterials(std::move(materials));
        lattice = global->createLattice();
        lattice->materialParameters().build(global->materials(), global->getLatticeConstants(), kResolution);
        lattice->setTimestep(1e-4);
        lattice->setRotationalDof(rotational);
        joint = new JointProp;
        joint->normal = DVect(0.6, 0.0, 0.8);
        joint->frictionAngle = 0.6;
        joint->cohesion = 1e12;
        joint->tensileStrength = 1e12;
        lattice->jointProps().push_back(joint);
    }

    // One force-displacement step without fluid or heat, and the motion after it.
    void step() {
        lattice->forceDisplacement(*global, false, false, false);
        lattice->motion(*global);
    }
};

// A 7 x 6 x 5 grid of nodes 0.5 m apart, joined along the axes and the face diagonals, pulled
// apart along x and z at rates that vary from node to node, so that springs load up and the
// weaker ones break within a few dozen steps.  The nodes carry three materials (the third
// anisotropic, as is the second) and two resolution factors; among the springs are Voronoi
// facets with their contact points, joint crossings, unbreakable and inactive springs, a
// core-boundary spring and springs under pore pressure.  The first springs of the list (ids
// below 20) join nodes of the first material, so they have rows.
struct Model : ModelBase {
    static constexpr int kX = 7, kY = 6, kZ = 5;

    Model(bool rotational, bool capping)
        : ModelBase(rotational, capping, {rock(2e9, 1e5, false), rock(3e9, 1.3e5, true), rock(2.5e9, 1.2e5, true)}) {

        for (int z = 0; z < kZ; ++z)
            for (int y = 0; y < kY; ++y)
                for (int x = 0; x < kX; ++x) {
                    auto* node = new Node;
                    node->writablePosition() = DVect(x, y, z) * kResolution;
                    node->velocity() = DVect(0.02 * x + 1e-3 * std::sin(1.0 + x * y), 1e-3 * std::cos(2.0 * z + y),
                                             0.015 * z + 1e-3 * std::sin(0.3 * x + z));
                    node->angularVelocity() = DVect(std::cos(x + 2.0 * z), 0.5, std::sin(y * z + 1.0)) * 1e-3;
                    node->setMaterialIndex(x < 3 ? 0 : (x < 5 ? 1 : 2));
                    node->setResolutionFactor((y + z) % 3 == 0 ? 1.2 : 1.0);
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
                        const bool flip = (id % 2) != 0;
                        addSpring(id++, flip ? index(x2, y2, z2) : index(x, y, z),
                                  flip ? index(x, y, z) : index(x2, y2, z2));
                    }
        // Each node keeps as many intact springs as it ends, so springs may break.
        for (const SpringML* s : lattice->getSprings()) {
            for (std::int64_t e : {s->end1(), s->end2()}) {
                Node* node = lattice->getNodes()[e];
                node->setIntactSpringCount(node->intactSpringCount() + 1);
            }
        }
    }
    static std::int64_t index(int x, int y, int z) { return x + kX * (y + kY * z); }

    void addSpring(std::uint32_t id, std::int64_t end1, std::int64_t end2) {
        auto* spring = new SpringML;
        spring->setId(id);
        spring->setEnd1(end1);
        spring->setEnd2(end2);
        if (id % 3 == 1) {
            // A Voronoi facet whose centroid lies off the line between its nodes.
            spring->setFaceArea(0.15 + 0.01 * (id % 5));
            const DVect a = lattice->getNodes()[end1]->position();
            const DVect b = lattice->getNodes()[end2]->position();
            spring->setContactPoint((a + b) * 0.5 + DVect(0.01, -0.02, 0.015));
        }
        if (id % 17 == 3) spring->setJoint(joint, 0.0, 1e10, 4e9, false, 0.0, true, false);
        if (id % 19 == 5) spring->addFlags(springflags::kInactive);
        if (id % 23 == 7) spring->addFlags(springflags::kUnbreakable);
        if (id == 40) spring->addFlags(springflags::kCoreBoundary);
        if (id % 13 == 2) spring->setPorePressure(2e5);
        lattice->getSprings().append(spring);
    }

    // Every spring's force, broken state and temperature change, and every node's position,
    // velocity and angular velocity, as raw bits.
    std::vector<std::uint64_t> state() const {
        std::vector<std::uint64_t> out;
        const auto put = [&out](const DVect& v) {
            for (int a = 0; a < 3; ++a) out.push_back(std::bit_cast<std::uint64_t>(v[a]));
        };
        for (const SpringML* s : lattice->getSprings()) {
            put(s->force());
            out.push_back(s->broken() ? 1 : 0);
            out.push_back(std::bit_cast<std::uint64_t>(s->aperture()));
        }
        for (const Node* n : lattice->getNodes()) {
            put(n->position());
            put(n->velocity());
            put(n->angularVelocity());
        }
        return out;
    }
    int brokenCount() const {
        int count = 0;
        for (const SpringML* s : lattice->getSprings()) count += s->broken() ? 1 : 0;
        return count;
    }
};

struct Flags {
    bool rotational;
    bool thermal;
    bool capping;
};

// What a run shows besides its final state.
struct Outcome {
    std::vector<std::uint64_t> state;
    int broken = 0;
    qsizetype intactCount = 0;  // springs with a row when the arrays were first built
    qsizetype rowCount = 0;
    bool valuesByPosition = false;  // as the arrays were first built
    std::uint64_t statesCopies = 0;  // steps that copied the node states
};

// Steps a fresh model; change(model, step) runs before each step.  The springs carry a
// temperature change in every thermal step, which the step consumes.  With gatherInMotion the
// steps leave their sums to the motion, as the program's cycle does.
template <class Change>
Outcome runModel(const Flags& flags, bool arrays, unsigned threads, int steps, Change change,
                 bool gatherInMotion = false) {
    PoolScope pool(threads);
    Model m(flags.rotational, flags.capping);
    m.lattice->setIntactSpringArraysEnabled(arrays);
    Outcome run;
    for (int step = 0; step < steps; ++step) {
        change(m, step);
        if (flags.thermal) {
            for (SpringML* s : m.lattice->getSprings()) s->setTemperatureChange(0.5 + 0.01 * (s->id() % 7));
        }
        m.lattice->forceDisplacement(*m.global, false, false, flags.thermal, gatherInMotion);
        m.lattice->motion(*m.global);
        if (step == 0 && m.lattice->intactSpringArrays() != nullptr) {
            run.intactCount = m.lattice->intactSpringArrays()->intactCount();
            run.rowCount = m.lattice->intactSpringArrays()->rowCount();
            run.valuesByPosition = m.lattice->intactSpringArrays()->valuesByPosition();
        }
    }
    run.state = m.state();
    run.broken = m.brokenCount();
    if (m.lattice->intactSpringArrays() != nullptr) run.statesCopies = m.lattice->intactSpringArrays()->statesCopies();
    return run;
}

void noChange(Model&, int) {}

// A spring model that breaks every spring it is asked about.
class AlwaysBreaks final : public voduzavavedur::ISpringModel {
public:
    const wchar_t* getName() const override { return L"always breaks"; }
    void* createSpringData() override { return nullptr; }
    void releaseSpringData(void*) override {}
    int getDataSize() const override { return 0; }
    int evaluateSpring(voduzavavedur::SpringMechRecord&, Global&) override { return 1; }
    const char* getVariableNames() const override { return ""; }
    double getVariableValue(const void*, int) const override { return 0.0; }
    void setParameter(int, const kavoro::Variant&) override {}
    void archive(std::iostream&, bool) override {}
};
AlwaysBreaks alwaysBreaks;

FlatJoint* fourContacts() {
    auto* flat = new FlatJoint(4);
    for (int c = 0; c < 4; ++c) {
        const double y = c < 2 ? 0.02 : -0.02;
        flat->contacts.setArm1(static_cast<std::size_t>(c), DVect(-0.1, y, 0));
        flat->contacts.setArm2(static_cast<std::size_t>(c), DVect(0.1, y, 0));
    }
    return flat;
}

// The writes of a spring field that its row depends on or that the arrays copy, each made to
// the spring at position 8 (a lattice spring with a row) or 10 (a facet with a row).
struct SpringWrite {
    const char* name;
    qsizetype position;
    void (*write)(Model&, SpringML&);
};
const SpringWrite kSpringWrites[] = {
    {"broken", 8, [](Model&, SpringML& s) { s.setBroken(true); }},
    {"end 2 moved", 8, [](Model&, SpringML& s) { s.setEnd2(Model::index(4, 4, 4)); }},
    {"end 1 moved", 10, [](Model&, SpringML& s) { s.setEnd1(Model::index(0, 5, 4)); }},
    {"face area", 10, [](Model&, SpringML& s) { s.setFaceArea(0.4); }},
    {"face area of a lattice spring", 8, [](Model&, SpringML& s) { s.setFaceArea(0.2); }},
    {"contact point", 10, [](Model&, SpringML& s) { s.setContactPoint(s.contactPoint() + DVect(0.03, 0.0, -0.02)); }},
    {"spring model", 8, [](Model&, SpringML& s) { s.setSpringModel(&alwaysBreaks); }},
    {"joint", 10, [](Model& m, SpringML& s) { s.setJoint(m.joint, 0.0, 1e10, 4e9, false, 0.0, true, false); }},
    {"joint record", 8, [](Model& m, SpringML& s) { s.setJointRecord(m.joint); }},
    {"flat joint", 8, [](Model&, SpringML& s) { s.setFlatJoint(fourContacts()); }},
    {"fixed normal", 10, [](Model&, SpringML& s) { s.setSpringNormal(DVect(0.0, 0.6, 0.8)); }},
    {"variability multipliers", 8, [](Model&, SpringML& s) { s.setVariabilityFactors(1.4, 0.3, 1.1, 0.5); }},
    {"variability multipliers undrawn", 10, [](Model&, SpringML& s) { s.setVariabilityFactors(0.0, 0.0, 0.0, 0.0); }},
};

constexpr int kSteps = 40;

using Layout = IntactSpringArrays::Layout;

// The ways the pairs of the step may be computed and stored, all of which must give the same
// bits: with or without AVX instructions (where the processor has them), with the force
// gather's slots stored through the cache or past it (as for lattices whose slots do not fit
// in it), and with the rows' values kept by row or by spring position (as for lattices with
// many rows).
struct PairWay {
    bool avx;
    bool streamed;
    Layout layout;
};
std::vector<PairWay> pairWays() {
    std::vector<PairWay> ways;
    for (bool avx : {false, true}) {
        if (avx && !IntactSpringArrays::avxAvailable()) continue;
        for (bool streamed : {false, true})
            for (Layout layout : {Layout::kByRow, Layout::kByPosition}) ways.push_back({avx, streamed, layout});
    }
    return ways;
}

// Takes one way of keeping the rows' values for its lifetime, then the arrays' own choice again.
class LayoutScope {
public:
    explicit LayoutScope(Layout layout) { IntactSpringArrays::setLayout(layout); }
    ~LayoutScope() { IntactSpringArrays::setLayout(Layout::kChosen); }
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;
};

// Takes one pair way for its lifetime, then the defaults again.
class PairWayScope {
public:
    explicit PairWayScope(const PairWay& way) : layout_(way.layout) {
        IntactSpringArrays::setAvxPairs(way.avx);
        voduzavavedur::SpringForceGather::setStreamingBytes(
            way.streamed ? 0 : voduzavavedur::SpringForceGather::kDefaultStreamingBytes);
    }
    ~PairWayScope() {
        IntactSpringArrays::setAvxPairs(true);
        voduzavavedur::SpringForceGather::setStreamingBytes(voduzavavedur::SpringForceGather::kDefaultStreamingBytes);
    }
    PairWayScope(const PairWayScope&) = delete;
    PairWayScope& operator=(const PairWayScope&) = delete;

private:
    LayoutScope layout_;
};

// The SCOPED_TRACE text of a pair way.
std::string describe(const PairWay& way) {
    return std::string("avx ") + (way.avx ? "1" : "0") + " streamed " + (way.streamed ? "1" : "0") +
           (way.layout == Layout::kByPosition ? " values by position" : " values by row");
}

// The copy of the node states a step's intact springs read: of the kind the step's moments ask
// for (the other let go), holding each node's values bit for bit as the spring loop began, and a
// NaN x for a node whose core is removed; written past the cache only when the step's slots go
// past it and the copy would not stay in the cache, with the same bits either way.
TEST(IntactSpringArrays, StepsCopyTheNodeStatesOfTheirKind) {
    struct Way {
        unsigned threads;
        std::size_t streamingBytes;
        bool pastCache;
    };
    const Way ways[] = {
        {1, 0, false},  // one thread writes its slots through the cache
        {3, voduzavavedur::SpringForceGather::kDefaultStreamingBytes, false},  // a copy that stays in the cache
        {3, 0, true},
    };
    const auto sameBits = [](const DVect& a, const DVect& b) {
        return std::memcmp(&a, &b, sizeof(DVect)) == 0;
    };
    // A step that leaves its sums to the motion has the motion (in four lanes) write the copy as
    // it moves the nodes, and the next step finds it current; a switch of the rotation makes
    // that step copy again, of the other kind.
    for (const Way& way : ways) {
      for (const bool inMotion : {false, true}) {
        SCOPED_TRACE(::testing::Message() << way.threads << " threads, streaming bytes " << way.streamingBytes
                                          << (inMotion ? ", sums in the motion" : ""));
        PoolScope pool(way.threads);
        PairWayScope pairWay({IntactSpringArrays::avxAvailable(), false, Layout::kChosen});
        voduzavavedur::SpringForceGather::setStreamingBytes(way.streamingBytes);
        Model m(true, false);
        const std::int64_t removed = Model::index(3, 3, 2);
        m.lattice->getNodes()[removed]->addFlags(nodeflags::kCoreRemoved);
        // A null entry, which no motion moves.
        const std::int64_t empty = Model::index(5, 1, 3);
        delete m.lattice->getNodes().elements()[static_cast<std::size_t>(empty)];
        m.lattice->getNodes().elements()[static_cast<std::size_t>(empty)] = nullptr;
        m.lattice->getNodes().firstChangeHook();
        for (auto& spring : m.lattice->getSprings())
            if (spring->end1() == empty || spring->end2() == empty) spring->addFlags(springflags::kInactive);
        for (const bool rotational : {true, false, true}) {
            SCOPED_TRACE(rotational);
            m.lattice->setRotationalDof(rotational);
            m.lattice->forceDisplacement(*m.global, false, false, false, inMotion);
            m.lattice->motion(*m.global);
            const std::uint64_t copies = m.lattice->intactSpringArrays()->statesCopies();
            // What the nodes held when the next step's spring loop begins: the motion just moved them.
            const auto& nodes = m.lattice->getNodes();
            std::vector<DVect> positions, velocities, spins;
            for (qsizetype i = 0; i < nodes.size(); ++i) {
                const Node* node = nodes[i];
                positions.push_back(node != nullptr ? node->position() : DVect());
                velocities.push_back(node != nullptr ? node->velocity() : DVect());
                spins.push_back(node != nullptr ? node->angularVelocity() : DVect());
            }
            m.lattice->forceDisplacement(*m.global, false, false, false, inMotion);
            const IntactSpringArrays* arrays = m.lattice->intactSpringArrays();
            ASSERT_NE(arrays, nullptr);
            EXPECT_EQ(arrays->statesCopies(), copies + (inMotion ? 0 : 1));
            EXPECT_EQ(arrays->statesPastCache(), way.pastCache);
            ASSERT_EQ(arrays->nodeStateCount(), nodes.size());
            EXPECT_EQ(arrays->nodeStates() == nullptr, rotational);
            EXPECT_EQ(arrays->rotatingNodeStates() == nullptr, !rotational);
            for (qsizetype i = 0; i < nodes.size(); ++i) {
                const auto n = static_cast<std::size_t>(i);
                const DVect position =
                    rotational ? arrays->rotatingNodeStates()[n].position : arrays->nodeStates()[n].position;
                const DVect velocity =
                    rotational ? arrays->rotatingNodeStates()[n].velocity : arrays->nodeStates()[n].velocity;
                if (i == removed || i == empty) {
                    EXPECT_TRUE(std::isnan(position.x()));
                    continue;
                }
                EXPECT_TRUE(sameBits(position, positions[n])) << i;
                EXPECT_TRUE(sameBits(velocity, velocities[n])) << i;
                if (rotational) {
                    EXPECT_TRUE(sameBits(arrays->rotatingNodeStates()[n].angularVelocity, spins[n])) << i;
                }
            }
            m.lattice->motion(*m.global);
        }
      }
    }
}

TEST(IntactSpringArrays, RunsMatchTheGeneralWayBitForBitUnderEveryStepFlag) {
    const Flags table[] = {
        {true, false, false}, {false, false, false}, {true, true, false},
        {false, true, false}, {true, false, true},   {false, true, true},
    };
    for (const Flags& flags : table) {
        SCOPED_TRACE(testing::Message() << "rotational " << flags.rotational << " thermal " << flags.thermal
                                        << " capping " << flags.capping);
        const Outcome reference = runModel(flags, false, 3, kSteps, noChange);
        EXPECT_EQ(reference.intactCount, 0) << "the reference must take the general way";
        for (const PairWay& way : pairWays()) {
            SCOPED_TRACE(describe(way));
            const PairWayScope scope(way);
            for (unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(threads);
                const Outcome byArrays = runModel(flags, true, threads, kSteps, noChange);
                EXPECT_GT(byArrays.intactCount, 400) << "most springs must step from the arrays";
                EXPECT_EQ(byArrays.valuesByPosition, way.layout == Layout::kByPosition);
                EXPECT_EQ(byArrays.broken, reference.broken);
                EXPECT_TRUE(byArrays.state == reference.state);
            }
        }
        // The fixture must break springs where strengths are not capped, and none where they are.
        if (flags.capping)
            EXPECT_EQ(reference.broken, 0);
        else
            EXPECT_GT(reference.broken, 5);
    }
}

TEST(IntactSpringArrays, ChangesBetweenStepsReachTheNextStep) {
    // Each change is made before one step of the run; the run with arrays must follow it as the
    // run without does.
    struct Case {
        const char* name;
        void (*change)(Model&, int);
    };
    const Case cases[] = {
        {"a node takes another material",
         [](Model& m, int step) {
             if (step == 5) m.lattice->getNodes()[Model::index(2, 2, 2)]->setMaterialIndex(1);
         }},
        {"a node takes another resolution factor",
         [](Model& m, int step) {
             if (step == 5) m.lattice->getNodes()[Model::index(1, 3, 2)]->setResolutionFactor(0.9);
         }},
        {"a spring comes to cross a joint",
         [](Model& m, int step) {
             if (step == 4) m.lattice->getSprings()[6]->setJoint(m.joint, 0.0, 1e10, 4e9, false, 0.0, true, false);
         }},
        {"a spring's face area changes",
         [](Model& m, int step) {
             if (step == 4) m.lattice->getSprings()[7]->setFaceArea(0.3);
         }},
        {"a spring takes a fixed normal",
         [](Model& m, int step) {
             if (step == 4) m.lattice->getSprings()[9]->setSpringNormal(DVect(0.0, 0.0, 1.0));
         }},
        {"a spring takes pore pressure",
         [](Model& m, int step) {
             if (step == 6) m.lattice->getSprings()[10]->setPorePressure(1e6);
         }},
        {"a spring is switched off",
         [](Model& m, int step) {
             if (step == 6) m.lattice->getSprings()[12]->addFlags(springflags::kInactive);
         }},
        {"a node takes another material and then its own again",
         [](Model& m, int step) {
             if (step != 5) return;
             Node* node = m.lattice->getNodes()[Model::index(2, 2, 2)];
             node->setMaterialIndex(1);
             node->setMaterialIndex(0);
             m.lattice->getNodes()[Model::index(1, 3, 2)]->setResolutionFactor(0.9);
         }},
        {"a node's record is unpacked from a node of another material",
         [](Model& m, int step) {
             if (step != 5) return;
             QByteArray record;
             m.lattice->getNodes()[Model::index(3, 2, 2)]->packData(record);
             QDataStream in(record);
             in.setVersion(QDataStream::Qt_4_8);
             in.setFloatingPointPrecision(QDataStream::DoublePrecision);
             m.lattice->getNodes()[Model::index(2, 2, 2)]->unpackData(in);
         }},
        {"two nodes of other materials and resolution factors swap places",
         [](Model& m, int step) {
             if (step != 5) return;
             auto& nodes = m.lattice->getNodes().elements();
             std::swap(nodes[static_cast<std::size_t>(Model::index(2, 2, 2))],
                       nodes[static_cast<std::size_t>(Model::index(3, 3, 2))]);
             m.lattice->getNodes().firstChangeHook();
         }},
        {"a node's core is removed",
         [](Model& m, int step) {
             if (step == 6) m.lattice->getNodes()[Model::index(3, 3, 2)]->addFlags(nodeflags::kCoreRemoved);
         }},
        {"a node's core is removed and given back",
         [](Model& m, int step) {
             Node* node = m.lattice->getNodes()[Model::index(2, 3, 2)];
             if (step == 4) node->addFlags(nodeflags::kCoreRemoved);
             if (step == 7) node->removeFlags(nodeflags::kCoreRemoved);
         }},
        // The step must read the nodes' positions and velocities as they are when it starts.
        {"a node is moved and given a velocity between steps",
         [](Model& m, int step) {
             if (step != 5) return;
             Node* node = m.lattice->getNodes()[Model::index(3, 2, 2)];
             node->writablePosition() += DVect(0.01, -0.004, 0.007);
             node->velocity() = DVect(0.3, 0.1, -0.2);
         }},
        {"a node is given a velocity",
         [](Model& m, int step) {
             if (step == 5) m.lattice->getNodes()[Model::index(2, 3, 1)]->velocity().y() = 0.2;
         }},
        {"a node is given a spin",
         [](Model& m, int step) {
             if (step == 5) m.lattice->getNodes()[Model::index(2, 3, 1)]->angularVelocity() = DVect(0.5, -0.3, 0.2);
         }},
        {"the free velocities are reset",
         [](Model& m, int step) {
             if (step == 5) m.lattice->resetFreeVelocities();
         }},
        {"a node's flags are replaced by those of a removed core",
         [](Model& m, int step) {
             Node* node = m.lattice->getNodes()[Model::index(1, 2, 3)];
             if (step == 5) node->setFlags(node->flags() | nodeflags::kCoreRemoved);
         }},
        {"a node's record is restored from an earlier step",
         [](Model& m, int step) {
             static QByteArray record;
             Node* node = m.lattice->getNodes()[Model::index(3, 3, 3)];
             if (step == 2) node->packData(record);
             if (step != 6) return;
             QDataStream in(record);
             in.setVersion(QDataStream::Qt_4_8);
             in.setFloatingPointPrecision(QDataStream::DoublePrecision);
             node->unpackData(in);
         }},
        {"the rotation is switched off and on again",
         [](Model& m, int step) {
             if (step == 5 || step == 8) m.lattice->setRotationalDof(step == 8);
         }},
        // Another lattice that steps after the change settles the writes of every node: the
        // change must still reach this lattice's next step.
        {"a node is moved and another lattice steps before the next step",
         [](Model& m, int step) {
             // Kept until after the next step: its nodes' deletion would count as a write too.
             static std::unique_ptr<Lattice> other;
             if (step == 7) other.reset();
             if (step != 5) return;
             m.lattice->getNodes()[Model::index(3, 2, 2)]->writablePosition().x() += 0.01;
             other = std::make_unique<Lattice>(nullptr);
             other->materialParameters().build(m.global->materials(), m.global->getLatticeConstants(), kResolution);
             other->setTimestep(1e-4);
             for (int i = 0; i < 3; ++i) {
                 auto* node = new Node;
                 node->writablePosition() = DVect(kResolution * i, 0.0, 0.0);
                 node->velocity() = DVect(0.01 * i, 0.0, 0.0);
                 node->setIntactSpringCount(6);
                 other->getNodes().append(node);
             }
             for (std::uint32_t i = 0; i < 2; ++i) {
                 auto* spring = new SpringML;
                 spring->setId(i);
                 spring->setEnd1(i + 1);
                 spring->setEnd2(i);
                 other->getSprings().append(spring);
             }
             // On one thread, where its motion writes the copy and settles the writes.
             PoolScope oneThread(1);
             for (int n = 0; n < 2; ++n) {
                 other->forceDisplacement(*m.global, false, false, false, true);
                 other->motion(*m.global);
             }
             ASSERT_NE(other->intactSpringArrays(), nullptr);
             EXPECT_EQ(other->intactSpringArrays()->statesCopies(), 1u);
         }},
        {"a node is added",
         [](Model& m, int step) {
             if (step != 5) return;
             auto* node = new Node;
             node->writablePosition() = DVect(0.25, 0.25, 0.25);
             node->setIntactSpringCount(8);
             m.lattice->getNodes().append(node);
             m.lattice->getNodes().firstChangeHook();
             m.addSpring(5002, Model::index(0, 0, 0), m.lattice->getNodes().size() - 1);
         }},
        {"a material's strength changes",
         [](Model& m, int step) {
             if (step != 8) return;
             std::vector<MaterialRecord> materials = m.global->materials();
             materials[0].tensileStrength *= 0.5;
             m.global->setMaterials(materials);
             m.lattice->materialParameters().build(m.global->materials(), m.global->getLatticeConstants(),
                                                   kResolution);
         }},
        {"a material's modulus changes",
         [](Model& m, int step) {
             if (step != 6) return;
             std::vector<MaterialRecord> materials = m.global->materials();
             materials[0].youngsModulus *= 1.5;
             m.global->setMaterials(materials);
             m.lattice->materialParameters().build(m.global->materials(), m.global->getLatticeConstants(),
                                                   kResolution);
         }},
        // A facet reads the material records themselves, not their parameter rows.
        {"a material's modulus is written alone",
         [](Model& m, int step) {
             if (step != 6) return;
             std::vector<MaterialRecord> materials = m.global->materials();
             materials[0].youngsModulus *= 1.5;
             m.global->setMaterials(materials);
         }},
        {"a material's fracture toughness is written alone",
         [](Model& m, int step) {
             if (step != 6) return;
             std::vector<MaterialRecord> materials = m.global->materials();
             materials[0].fractureToughness *= 0.05;
             m.global->setMaterials(materials);
         }},
        {"a material's tensile strength is written alone",
         [](Model& m, int step) {
             if (step != 6) return;
             std::vector<MaterialRecord> materials = m.global->materials();
             materials[0].tensileStrength *= 0.02;
             m.global->setMaterials(materials);
         }},
        {"the constants of a facet's strengths change",
         [](Model& m, int step) {
             if (step != 6) return;
             m.global->values().latticeConstants[15] *= 0.7;
             m.global->values().latticeConstants[16] *= 3.0;
         }},
        {"the time step changes",
         [](Model& m, int step) {
             if (step == 8) m.lattice->setTimestep(1.5e-4);
         }},
        {"springs are added",
         [](Model& m, int step) {
             if (step == 3) m.addSpring(5000, Model::index(0, 0, 0), Model::index(1, 1, 1));
             if (step == 9) m.addSpring(5001, Model::index(4, 4, 4), Model::index(5, 5, 3));
         }},
        {"the spring list is reversed",
         [](Model& m, int step) {
             if (step != 7) return;
             auto& list = m.lattice->getSprings().elements();
             std::reverse(list.begin(), list.end());
             m.lattice->getSprings().firstChangeHook();
         }},
    };
    // The quads and pairs read the nodes' copied states, with rotation their angular velocities
    // too; with the sums left to the motion, that copy is the one the motion wrote, unless a
    // change came after it.
    for (const Flags flags : {Flags{true, true, false}, Flags{false, true, false}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (flags.rotational ? ", rotational" : ""));
            const Outcome reference = runModel(flags, false, 2, 20, c.change);
            for (Layout layout : {Layout::kByRow, Layout::kByPosition}) {
                for (const bool inMotion : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << (layout == Layout::kByPosition ? "values by position" : "values by row")
                                 << (inMotion ? ", sums in the motion" : ""));
                    const LayoutScope scope(layout);
                    // With the sums in the motion, the motion writes the copy that the change
                    // must make stale.
                    const Outcome byArrays = runModel(flags, true, 2, 20, c.change, inMotion);
                    EXPECT_GT(byArrays.intactCount, 400);
                    EXPECT_EQ(byArrays.valuesByPosition, layout == Layout::kByPosition);
                    EXPECT_EQ(byArrays.broken, reference.broken);
                    EXPECT_TRUE(byArrays.state == reference.state);
                    // Most steps take the motion's copy (those after a change, a rebuild of the
                    // arrays or a switch of the rotation copy again).
                    if (inMotion) {
                        EXPECT_LT(byArrays.statesCopies, 10u);
                    }
                }
            }
            // The change must matter, or the case shows nothing.
            EXPECT_FALSE(runModel(flags, true, 2, 20, noChange).state == reference.state);
        }
    }
}

TEST(IntactSpringArrays, EveryWriteOfARowFieldTakesTheSpringOffItsRow) {
    // Written between two steps, each field sends the spring the general way at the next step,
    // without a rebuild of the arrays, and the run follows the change as one without arrays.
    const Flags flags{true, false, false};
    for (const SpringWrite& w : kSpringWrites) {
        SCOPED_TRACE(w.name);
        {
            PoolScope pool(2);
            Model m(flags.rotational, flags.capping);
            m.step();
            m.step();
            const IntactSpringArrays* arrays = m.lattice->intactSpringArrays();
            ASSERT_NE(arrays, nullptr);
            ASSERT_NE(arrays->rowOf(w.position), IntactSpringArrays::kGeneral);
            SpringML& spring = *m.lattice->getSprings()[w.position];
            ASSERT_TRUE(spring.rowCurrent());
            w.write(m, spring);
            EXPECT_FALSE(spring.rowCurrent());
            m.step();
            EXPECT_EQ(arrays->rowOf(w.position), IntactSpringArrays::kGeneral);
            EXPECT_EQ(arrays->buildCount(), 1);
        }
        const auto change = [&w](Model& m, int step) {
            if (step == 4) w.write(m, *m.lattice->getSprings()[w.position]);
        };
        const Outcome reference = runModel(flags, false, 2, 20, change);
        for (Layout layout : {Layout::kByRow, Layout::kByPosition}) {
            SCOPED_TRACE(layout == Layout::kByPosition ? "values by position" : "values by row");
            const LayoutScope scope(layout);
            const Outcome byArrays = runModel(flags, true, 2, 20, change);
            EXPECT_EQ(byArrays.broken, reference.broken);
            EXPECT_TRUE(byArrays.state == reference.state);
        }
    }
}

TEST(IntactSpringArrays, SpringsAlikeShareOneRow) {
    // A row depends on the end nodes' materials and resolution factors and the face area alone,
    // so the model needs one row per distinct such key among its springs with rows; springs
    // between two anisotropic materials, and those the general way takes, have none.
    PoolScope pool(2);
    Model m(true, false);
    m.lattice->forceDisplacement(*m.global, false, false, false);
    const IntactSpringArrays* arrays = m.lattice->intactSpringArrays();
    ASSERT_NE(arrays, nullptr);
    const auto& springs = m.lattice->getSprings();
    const auto& nodes = m.lattice->getNodes();
    std::set<std::tuple<int, int, double, double, double>> keys;
    qsizetype withRow = 0;
    for (qsizetype i = 0; i < springs.size(); ++i) {
        const SpringML& s = *springs[i];
        const Node& a = *nodes[s.end1()];
        const Node& b = *nodes[s.end2()];
        const bool anisotropicPair = a.materialIndex() > 0 && b.materialIndex() > 0;
        const bool general = s.isInactive() || s.joint() != nullptr || s.hasFlag(springflags::kCoreBoundary) ||
                             anisotropicPair;
        EXPECT_EQ(arrays->rowOf(i) == IntactSpringArrays::kGeneral, general) << "spring " << i;
        if (general) continue;
        ++withRow;
        keys.emplace(a.materialIndex(), b.materialIndex(), a.resolutionFactor(), b.resolutionFactor(), s.faceArea());
    }
    EXPECT_EQ(arrays->intactCount(), withRow);
    EXPECT_EQ(arrays->rowCount(), static_cast<qsizetype>(keys.size()));
}

// The values of a spring with a row as raw bits, and its row's node key.
std::vector<std::uint64_t> valueBits(const IntactSpringArrays& arrays, qsizetype position) {
    const std::uint32_t r = arrays.rowOf(position);
    const IntactSpringArrays::Values v = arrays.valuesOf(position, r);
    const IntactSpringArrays::NodeKey& k = arrays.nodeKeys()[r];
    std::vector<std::uint64_t> out;
    for (double d : {v.faceArea, v.stiffness, v.area, v.tensileStrengthForce, v.toughnessForce, v.thermalExpansion,
                     k.resolutionFactor1, k.resolutionFactor2})
        out.push_back(std::bit_cast<std::uint64_t>(d));
    out.push_back(static_cast<std::uint32_t>(k.material1));
    out.push_back(static_cast<std::uint32_t>(k.material2));
    return out;
}

TEST(IntactSpringArrays, RowsNumberedInParallelAreThoseOfTheBuildInOrder) {
    // On several threads a build takes its springs' rows in parallel passes (here from any
    // size): the same rows as one spring after the other, numbered in the order of their first
    // springs, with the same values.  Hashes cut to three bits make different keys collide,
    // which the passes find out: the springs then take their rows in order.  Every third
    // spring is a facet of an area of its own, and the others share rows.
    struct Built {
        std::vector<std::uint32_t> rowOf;
        std::vector<std::vector<std::uint64_t>> values;
        qsizetype intact = 0;
        std::uint64_t parallelBuilds = 0;
    };
    const auto build = [](unsigned threads, std::uint64_t hashMask) {
        const solvertest::ParallelRowsScope anySize;
        struct HashMaskScope {
            explicit HashMaskScope(std::uint64_t mask) { IntactSpringArrays::setRowHashMask(mask); }
            ~HashMaskScope() { IntactSpringArrays::setRowHashMask(~std::uint64_t(0)); }
        } hashes(hashMask);
        const LayoutScope layout(Layout::kByRow);
        PoolScope pool(threads);
        Model m(true, false);
        for (SpringML* s : m.lattice->getSprings())
            if (s->id() % 3 == 0) s->setFaceArea(0.1 + 1e-4 * s->id());
        m.lattice->forceDisplacement(*m.global, false, false, false);
        const IntactSpringArrays& arrays = *m.lattice->intactSpringArrays();
        Built out;
        for (qsizetype i = 0; i < arrays.size(); ++i) {
            out.rowOf.push_back(arrays.rowOf(i));
            if (arrays.rowOf(i) != IntactSpringArrays::kGeneral) out.values.push_back(valueBits(arrays, i));
        }
        out.intact = arrays.intactCount();
        out.parallelBuilds = arrays.parallelBuilds();
        return out;
    };
    const Built inOrder = build(1, ~std::uint64_t(0));
    EXPECT_EQ(inOrder.parallelBuilds, 0u);
    ASSERT_GT(inOrder.intact, 100);
    // Rows in the order of their first springs: each spring's row is one seen before or the next.
    std::uint32_t next = 0;
    for (const std::uint32_t r : inOrder.rowOf) {
        if (r == IntactSpringArrays::kGeneral) continue;
        ASSERT_LE(r, next);
        if (r == next) ++next;
    }
    ASSERT_GT(next, 100u) << "facets make rows of their own";
    ASSERT_LT(next + 100, static_cast<std::uint32_t>(inOrder.intact)) << "the other springs share rows";
    struct Case {
        const char* name;
        std::uint64_t hashMask;
        std::uint64_t parallelBuilds;
    };
    for (const Case c : {Case{"hashes whole", ~std::uint64_t(0), 1}, Case{"hashes of three bits", 7, 0}}) {
        SCOPED_TRACE(c.name);
        const Built parallel = build(4, c.hashMask);
        EXPECT_EQ(parallel.parallelBuilds, c.parallelBuilds);
        EXPECT_EQ(parallel.rowOf, inOrder.rowOf);
        EXPECT_EQ(parallel.values, inOrder.values);
        EXPECT_EQ(parallel.intact, inOrder.intact);
    }
}

TEST(IntactSpringArrays, ValuesKeptByPositionAreThoseOfTheSpringsRows) {
    // Kept by position, each spring with a row keeps its face area and a copy of its contact
    // point, and shares a row with the springs of its end nodes' key and kind; the values its
    // visit works with, the strength forces a facet's area scales among them, are those of
    // its row kept by row, bit for bit.  The arrays choose that way for rows too many to stay
    // at hand whose bytes (with the facets' blocks) outweigh a record per position, while the
    // shared rows stay few, and by row otherwise.
    struct Case {
        const char* name;
        int facetEvery;            // every facetEvery-th spring a facet with an area of its own; 0 none
        bool nodesOfTheirOwn;      // every node a resolution factor of its own
        Layout chosen;
    };
    const Case cases[] = {
        {"rows shared by the springs alike", 0, false, Layout::kByRow},
        {"a row a spring", 1, false, Layout::kByPosition},
        {"a facet of its own in every other spring", 2, false, Layout::kByPosition},
        {"a row a spring, too many shared rows to keep at hand", 1, true, Layout::kByRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Per layout asked for, every spring's row number and values after one step, and
        // whether the values went by position.
        struct Built {
            std::vector<bool> withRow;
            std::vector<std::vector<std::uint64_t>> values;
            bool byPosition = false;
            qsizetype rowCount = 0;
            std::set<std::tuple<int, int, double, double, bool>> sharedKeys;  // of the springs with a row
        };
        const auto build = [&c](Layout layout) {
            const LayoutScope scope(layout);
            PoolScope pool(2);
            Model m(true, false);
            if (c.facetEvery > 0) {
                for (SpringML* s : m.lattice->getSprings())
                    if (s->id() % c.facetEvery == 0) s->setFaceArea(0.1 + 1e-4 * s->id());
            }
            if (c.nodesOfTheirOwn) {
                int k = 0;
                for (Node* n : m.lattice->getNodes()) n->setResolutionFactor(1.0 + 1e-3 * k++);
            }
            m.step();
            const IntactSpringArrays& arrays = *m.lattice->intactSpringArrays();
            Built out;
            out.byPosition = arrays.valuesByPosition();
            out.rowCount = arrays.rowCount();
            for (qsizetype i = 0; i < arrays.size(); ++i) {
                out.withRow.push_back(arrays.rowOf(i) != IntactSpringArrays::kGeneral);
                if (arrays.rowOf(i) == IntactSpringArrays::kGeneral) continue;
                out.values.push_back(valueBits(arrays, i));
                const SpringML& s = *m.lattice->getSprings()[i];
                const Node& a = *m.lattice->getNodes()[s.end1()];
                const Node& b = *m.lattice->getNodes()[s.end2()];
                out.sharedKeys.emplace(a.materialIndex(), b.materialIndex(), a.resolutionFactor(),
                                       b.resolutionFactor(), s.faceArea() != 0.0);
                // By position the arrays hold the spring's face area and a copy of its contact point.
                if (arrays.valuesByPosition()) {
                    EXPECT_EQ(arrays.facets()[i].faceArea, s.faceArea()) << "spring " << i;
                    EXPECT_TRUE(arrays.facets()[i].contactPoint == s.contactPoint()) << "spring " << i;
                } else {
                    EXPECT_EQ(arrays.facets(), nullptr);
                    EXPECT_EQ(arrays.sharedValues(), nullptr);
                }
            }
            return out;
        };
        const Built chosen = build(Layout::kChosen);
        const Built byRow = build(Layout::kByRow);
        const Built byPosition = build(Layout::kByPosition);
        EXPECT_EQ(chosen.byPosition, c.chosen == Layout::kByPosition);
        EXPECT_FALSE(byRow.byPosition);
        EXPECT_TRUE(byPosition.byPosition);
        if (c.facetEvery > 0)
            EXPECT_GT(byRow.rowCount, IntactSpringArrays::kRowsAtHand);
        else
            EXPECT_LT(4 * byRow.rowCount, static_cast<qsizetype>(byRow.values.size())) << "rows must be shared";
        // By position a row for each key of end nodes and kind among the springs with one.
        EXPECT_EQ(byPosition.rowCount, static_cast<qsizetype>(byPosition.sharedKeys.size()));
        if (c.nodesOfTheirOwn)
            EXPECT_GT(byPosition.rowCount, IntactSpringArrays::kRowsAtHand);
        else
            EXPECT_LT(8 * byPosition.rowCount, static_cast<qsizetype>(byPosition.values.size()));
        EXPECT_EQ(byPosition.withRow, byRow.withRow);
        ASSERT_EQ(byPosition.values.size(), byRow.values.size());
        for (std::size_t k = 0; k < byRow.values.size(); ++k) EXPECT_EQ(byPosition.values[k], byRow.values[k]) << k;
        EXPECT_EQ(chosen.values, byRow.values);
    }
}

TEST(IntactSpringArrays, ArraysAreRebuiltOnlyWhenTheyGoStale) {
    // With strengths capped no spring breaks, so only the changes made here touch the arrays.
    PoolScope pool(2);
    Model m(true, true);
    m.step();
    const IntactSpringArrays* arrays = m.lattice->intactSpringArrays();
    ASSERT_NE(arrays, nullptr);
    EXPECT_EQ(arrays->buildCount(), 1);
    for (int i = 0; i < 3; ++i) m.step();
    EXPECT_EQ(arrays->buildCount(), 1) << "steady steps keep the arrays";

    // A spring that takes a joint leaves its row at its next visit; the arrays stay.
    m.lattice->getSprings()[6]->setJoint(m.joint, 0.0, 1e10, 4e9, false, 0.0, true, false);
    ASSERT_NE(arrays->rowOf(6), IntactSpringArrays::kGeneral);
    m.step();
    EXPECT_EQ(arrays->rowOf(6), IntactSpringArrays::kGeneral);
    EXPECT_EQ(arrays->buildCount(), 1);

    // Material tables, the spring list's length and the node array's length rebuild them.
    m.global->values().latticeConstants[15] *= 1.1;
    m.step();
    EXPECT_EQ(arrays->buildCount(), 2);
    m.addSpring(5000, Model::index(0, 0, 0), Model::index(1, 1, 1));
    m.step();
    EXPECT_EQ(arrays->buildCount(), 3);
    EXPECT_EQ(arrays->size(), m.lattice->getSprings().size());
}

TEST(IntactSpringArrays, NodeKeysAreCheckedOnlyInTheStepAfterAKeyWrite) {
    // Steady steps trust the rows' node keys; a step after a write of a material index or a
    // resolution factor checks every spring against its nodes and drops those whose nodes
    // changed, without a rebuild, and the steps after it trust the keys again.
    PoolScope pool(2);
    Model m(true, true);
    m.step();
    const IntactSpringArrays* arrays = m.lattice->intactSpringArrays();
    ASSERT_NE(arrays, nullptr);
    EXPECT_FALSE(arrays->checksNodeKeys()) << "rows just built hold the nodes' keys";
    m.step();
    EXPECT_FALSE(arrays->checksNodeKeys());

    // The springs ending at the node of the first material that takes another.
    const std::int64_t changed = Model::index(2, 2, 2);
    std::vector<qsizetype> atNode;
    for (qsizetype i = 0; i < m.lattice->getSprings().size(); ++i) {
        const SpringML* s = m.lattice->getSprings()[i];
        if ((s->end1() == changed || s->end2() == changed) && arrays->rowOf(i) != IntactSpringArrays::kGeneral)
            atNode.push_back(i);
    }
    ASSERT_GE(atNode.size(), 4u);
    const qsizetype before = arrays->intactCount();
    m.lattice->getNodes()[changed]->setMaterialIndex(1);
    m.step();
    EXPECT_TRUE(arrays->checksNodeKeys());
    for (qsizetype i : atNode) EXPECT_EQ(arrays->rowOf(i), IntactSpringArrays::kGeneral) << i;
    EXPECT_EQ(arrays->buildCount(), 1);
    EXPECT_EQ(arrays->intactCount(), before);
    m.step();
    EXPECT_FALSE(arrays->checksNodeKeys()) << "the checked step vouches for the keys";

    // Writing the value a node holds already is no change; another resolution factor is.
    m.lattice->getNodes()[changed]->setMaterialIndex(1);
    m.lattice->getNodes()[changed]->setResolutionFactor(m.lattice->getNodes()[changed]->resolutionFactor());
    m.step();
    EXPECT_FALSE(arrays->checksNodeKeys());
    m.lattice->getNodes()[Model::index(0, 1, 1)]->setResolutionFactor(0.8);
    m.step();
    EXPECT_TRUE(arrays->checksNodeKeys());
    // A reported change of the node array is checked as a key write is.
    m.lattice->getNodes().firstChangeHook();
    m.step();
    EXPECT_TRUE(arrays->checksNodeKeys());
    m.step();
    EXPECT_FALSE(arrays->checksNodeKeys());
}

TEST(IntactSpringArrays, SpringsAreCheckedOnlyInTheStepAfterASpringWrite) {
    // Steady steps trust every spring with a row to hold it; a step after a write that may take
    // a spring off its row (a row field, a general-way flag, a spring made or deleted) checks
    // them all and drops those that left, and the steps after it trust them again.
    PoolScope pool(2);
    Model m(true, true);
    m.step();
    const IntactSpringArrays* arrays = m.lattice->intactSpringArrays();
    ASSERT_NE(arrays, nullptr);
    EXPECT_TRUE(arrays->checksSprings()) << "the first step after a build checks the springs";
    m.step();
    EXPECT_FALSE(arrays->checksSprings()) << "the checked step vouches for them";
    m.step();
    EXPECT_FALSE(arrays->checksSprings());

    voduzavavedur::SpringList& springs = m.lattice->getSprings();
    const auto withRow = [&](qsizetype from) {
        for (qsizetype i = from; i < springs.size(); ++i)
            if (arrays->rowOf(i) != IntactSpringArrays::kGeneral) return i;
        return qsizetype(-1);
    };
    const qsizetype a = withRow(0);
    ASSERT_GE(a, 0);
    // Flags outside the general way are no such write; switching a spring off is.
    springs[a]->addFlags(springflags::kAreaMark1);
    m.step();
    EXPECT_FALSE(arrays->checksSprings());
    EXPECT_NE(arrays->rowOf(a), IntactSpringArrays::kGeneral);
    springs[a]->addFlags(springflags::kSkipMech);
    m.step();
    EXPECT_TRUE(arrays->checksSprings());
    EXPECT_EQ(arrays->rowOf(a), IntactSpringArrays::kGeneral);
    m.step();
    EXPECT_FALSE(arrays->checksSprings());

    // A row field written.
    const qsizetype b = withRow(a + 1);
    ASSERT_GE(b, 0);
    springs[b]->setFaceArea(0.01);
    m.step();
    EXPECT_TRUE(arrays->checksSprings());
    EXPECT_EQ(arrays->rowOf(b), IntactSpringArrays::kGeneral);
    m.step();
    EXPECT_FALSE(arrays->checksSprings());

    // A spring made anywhere in the process may stand at another's place; one deleted that
    // held a row may have stood at one.
    auto made = std::make_unique<SpringML>();
    m.step();
    EXPECT_TRUE(arrays->checksSprings());
    m.step();
    EXPECT_FALSE(arrays->checksSprings());
    made->setRowCurrent(true);
    m.step();
    EXPECT_FALSE(arrays->checksSprings());
    made.reset();
    m.step();
    EXPECT_TRUE(arrays->checksSprings());
    m.step();
    EXPECT_FALSE(arrays->checksSprings());
    EXPECT_EQ(arrays->buildCount(), 1);
}

// Neighbouring springs are stepped two at a time, and with AVX four at a time.  Each pair below
// joins its own three nodes a-b (spring A) and b-c (spring B), so that one lane of a pair or a
// quad can leave the common way while the others stay on it: a facet beside a lattice spring, a
// break candidate, a row dropped between steps, a removed core, a zero length, a spring that
// crosses a joint.  The quads come first, so that they start at positions 0, 4, 8, ...; the
// pairs follow, and the list ends with a spring of its own.  Forces, the nodes' force and moment
// sums and the broken springs must come out as the general way gives them, step by step.
// kDropsRow: an end node takes another material at step 1; kSwitchedOff: the spring is switched
// off at step 1 (a general-way flag, which leaves its row mark); kNewFaceArea: a facet whose face
// area is written at step 1 (which clears its row mark and nothing else a step reads);
// kCoreRemoved and kLatticeCoreRemoved: a facet and a lattice spring whose end node (end 1 in
// lane A of a pair, end 2 in lane B) has its core removed at step 1.
enum class Lane {
    kLattice,
    kFacet,
    kCandidate,
    kDropsRow,
    kCoreRemoved,
    kLatticeCoreRemoved,
    kZeroLength,
    kJoint,
    kSwitchedOff,
    kNewFaceArea
};

struct PairCase {
    Lane a;
    Lane b;
};
const PairCase kPairCases[] = {
    {Lane::kLattice, Lane::kLattice},     {Lane::kFacet, Lane::kLattice},    {Lane::kLattice, Lane::kFacet},
    {Lane::kFacet, Lane::kFacet},         {Lane::kLattice, Lane::kCandidate}, {Lane::kCandidate, Lane::kFacet},
    {Lane::kLattice, Lane::kDropsRow},    {Lane::kDropsRow, Lane::kLattice}, {Lane::kFacet, Lane::kCoreRemoved},
    {Lane::kZeroLength, Lane::kLattice},  {Lane::kLattice, Lane::kZeroLength}, {Lane::kLattice, Lane::kJoint},
    {Lane::kJoint, Lane::kFacet},
};
// Each quad has one lane (or none) that differs from the others.
const Lane kQuadCases[][4] = {
    {Lane::kLattice, Lane::kLattice, Lane::kLattice, Lane::kLattice},
    {Lane::kFacet, Lane::kFacet, Lane::kFacet, Lane::kFacet},
    {Lane::kFacet, Lane::kLattice, Lane::kLattice, Lane::kLattice},
    {Lane::kLattice, Lane::kFacet, Lane::kLattice, Lane::kLattice},
    {Lane::kLattice, Lane::kLattice, Lane::kFacet, Lane::kLattice},
    {Lane::kLattice, Lane::kLattice, Lane::kLattice, Lane::kFacet},
    {Lane::kDropsRow, Lane::kLattice, Lane::kLattice, Lane::kLattice},
    {Lane::kFacet, Lane::kDropsRow, Lane::kFacet, Lane::kFacet},
    {Lane::kLattice, Lane::kLattice, Lane::kDropsRow, Lane::kLattice},
    {Lane::kFacet, Lane::kFacet, Lane::kFacet, Lane::kDropsRow},
    {Lane::kCandidate, Lane::kLattice, Lane::kLattice, Lane::kLattice},
    {Lane::kLattice, Lane::kCandidate, Lane::kLattice, Lane::kLattice},
    {Lane::kFacet, Lane::kFacet, Lane::kCandidate, Lane::kFacet},
    {Lane::kLattice, Lane::kLattice, Lane::kLattice, Lane::kCandidate},
    {Lane::kLattice, Lane::kCoreRemoved, Lane::kLattice, Lane::kLattice},
    {Lane::kCoreRemoved, Lane::kFacet, Lane::kFacet, Lane::kFacet},
    {Lane::kLatticeCoreRemoved, Lane::kLattice, Lane::kLattice, Lane::kLattice},
    {Lane::kLattice, Lane::kLattice, Lane::kLattice, Lane::kLatticeCoreRemoved},
    {Lane::kLattice, Lane::kLattice, Lane::kZeroLength, Lane::kLattice},
    {Lane::kFacet, Lane::kFacet, Lane::kFacet, Lane::kJoint},
    {Lane::kSwitchedOff, Lane::kLattice, Lane::kLattice, Lane::kLattice},
    {Lane::kLattice, Lane::kLattice, Lane::kLattice, Lane::kSwitchedOff},
    {Lane::kFacet, Lane::kFacet, Lane::kSwitchedOff, Lane::kFacet},
    {Lane::kNewFaceArea, Lane::kFacet, Lane::kFacet, Lane::kFacet},
    {Lane::kLattice, Lane::kLattice, Lane::kNewFaceArea, Lane::kLattice},
};
// The quads as pairs, then the pairs.
std::vector<PairCase> pairCases() {
    std::vector<PairCase> cases;
    for (const auto& q : kQuadCases) {
        cases.push_back({q[0], q[1]});
        cases.push_back({q[2], q[3]});
    }
    cases.insert(cases.end(), std::begin(kPairCases), std::end(kPairCases));
    return cases;
}

struct PairModel : ModelBase {
    std::vector<qsizetype> candidates;    // positions of the springs loaded past their strength
    std::vector<qsizetype> droppingRows;  // positions of the springs whose row goes stale at step 1
    // (a removed core keeps the rows of its springs: they apply nothing while it is removed)
    std::vector<qsizetype> generalWay;    // positions of the springs that never have a row
    std::vector<std::int64_t> rowNodes;   // nodes that take another material at step 1
    std::vector<std::int64_t> coreNodes;  // nodes whose core is removed at step 1
    std::vector<qsizetype> switchedOff;   // positions of the springs switched off at step 1
    std::vector<qsizetype> newFaceArea;   // positions of the facets whose face area is written at step 1

    PairModel(bool capping, bool rotational)
        : ModelBase(rotational, capping, {rock(2e9, 1e5, false), rock(3e9, 1.3e5, false)}) {

        int k = 0;
        for (const PairCase& c : pairCases()) {
            // Offsets in no special direction, so that every component enters each length.
            const DVect toB(0.5 + 0.013 * std::sin(k + 0.7), 0.031 * std::cos(1.3 * k),
                            -0.017 * std::sin(2.1 * k + 0.2));
            const DVect toC(0.043 * std::cos(k + 0.4), 0.5 - 0.011 * std::sin(k), 0.029 * std::cos(0.8 * k + 1.0));
            const std::int64_t a = addNode(k, 0, DVect(0.0, 0.0, 2.0 * k));
            const std::int64_t b = addNode(k, 1, nodePosition(a) + (c.a == Lane::kZeroLength ? DVect() : toB));
            const std::int64_t cc = addNode(k, 2, nodePosition(b) + (c.b == Lane::kZeroLength ? DVect() : toC));
            addSpring(c.a, a, b, a);
            addSpring(c.b, b, cc, cc);
            ++k;
        }
        // The odd spring at the end of the list.
        const std::int64_t a = addNode(k, 0, DVect(0.0, 0.0, 2.0 * k));
        const std::int64_t b = addNode(k, 1, DVect(0.02, 0.5, 2.0 * k));
        addSpring(Lane::kFacet, a, b, b);
    }

    DVect nodePosition(std::int64_t n) const { return lattice->getNodes()[n]->position(); }

    std::int64_t addNode(int k, int which, const DVect& position) {
        auto* node = new Node;
        node->writablePosition() = position;
        node->velocity() = DVect(0.02 * which + 1e-3 * std::sin(1.0 + k), 1e-3 * std::cos(2.0 * k + which),
                                 -0.015 * which + 1e-3 * std::sin(0.3 * k));
        node->angularVelocity() = DVect(std::cos(k + 2.0 * which), 0.5, std::sin(k * which + 1.0)) * 1e-3;
        node->setIntactSpringCount(12);
        lattice->getNodes().append(node);
        return lattice->getNodes().size() - 1;
    }

    // Appends the spring end1-end2 of the given kind; changed is the node a change at step 1
    // reaches.
    void addSpring(Lane lane, std::int64_t end1, std::int64_t end2, std::int64_t changed) {
        const qsizetype position = lattice->getSprings().size();
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(position));
        spring->setEnd1(end1);
        spring->setEnd2(end2);
        if (lane == Lane::kFacet || lane == Lane::kCoreRemoved || lane == Lane::kNewFaceArea) {
            spring->setFaceArea(0.15 + 0.01 * static_cast<double>(position % 5));
            spring->setContactPoint((nodePosition(end1) + nodePosition(end2)) * 0.5 + DVect(0.01, -0.02, 0.015));
        }
        if (lane == Lane::kCandidate) {
            spring->setPorePressure(5e6);
            candidates.push_back(position);
        }
        if (lane == Lane::kDropsRow) {
            droppingRows.push_back(position);
            rowNodes.push_back(changed);
        }
        if (lane == Lane::kCoreRemoved || lane == Lane::kLatticeCoreRemoved) coreNodes.push_back(changed);
        if (lane == Lane::kSwitchedOff) {
            switchedOff.push_back(position);
            droppingRows.push_back(position);
        }
        if (lane == Lane::kNewFaceArea) {
            newFaceArea.push_back(position);
            droppingRows.push_back(position);
        }
        if (lane == Lane::kJoint) {
            spring->setJoint(joint, 0.0, 1e10, 4e9, false, 0.0, true, false);
            generalWay.push_back(position);
        }
        lattice->getSprings().append(spring);
    }

    // The changes made before step 1.
    void change() {
        for (std::int64_t n : rowNodes) lattice->getNodes()[n]->setMaterialIndex(1);
        for (std::int64_t n : coreNodes) lattice->getNodes()[n]->addFlags(nodeflags::kCoreRemoved);
        for (qsizetype p : switchedOff) lattice->getSprings()[p]->addFlags(springflags::kInactive);
        for (qsizetype p : newFaceArea) lattice->getSprings()[p]->setFaceArea(0.21);
    }

    // Every spring's force and broken state and every node's force and moment sums, as raw bits.
    std::vector<std::uint64_t> loads() const {
        std::vector<std::uint64_t> out;
        const auto put = [&out](const DVect& v) {
            for (int a = 0; a < 3; ++a) out.push_back(std::bit_cast<std::uint64_t>(v[a]));
        };
        for (const SpringML* s : lattice->getSprings()) {
            put(s->force());
            out.push_back(s->broken() ? 1 : 0);
        }
        for (const Node* n : lattice->getNodes()) {
            put(n->forceValue());
            put(n->momentValue());
        }
        return out;
    }
};

TEST(IntactSpringArrays, PairsAndQuadsThatSplitMatchTheGeneralWayBitForBit) {
    constexpr int kPairSteps = 4;
    // The quads and pairs read the nodes' copied states, with rotation their angular velocities too.
    for (const auto& [capping, rotational] : {std::pair{false, true}, std::pair{true, true}, std::pair{false, false},
                                             std::pair{true, false}}) {
        SCOPED_TRACE(testing::Message() << "capping " << capping << " rotational " << rotational);
        // Per step, the loads after force-displacement.
        const auto run = [capping, rotational](bool arrays, unsigned threads) {
            PoolScope pool(threads);
            PairModel m(capping, rotational);
            m.lattice->setIntactSpringArraysEnabled(arrays);
            std::vector<std::vector<std::uint64_t>> steps;
            for (int step = 0; step < kPairSteps; ++step) {
                if (step == 1) m.change();
                m.lattice->forceDisplacement(*m.global, false, false, false);
                steps.push_back(m.loads());
                const IntactSpringArrays* rows = m.lattice->intactSpringArrays();
                if (arrays && step == 0) {
                    // Every spring but those crossing the joint steps from its row at first.
                    EXPECT_EQ(rows->intactCount(), m.lattice->getSprings().size() - qsizetype(m.generalWay.size()));
                    for (qsizetype p : m.generalWay) EXPECT_EQ(rows->rowOf(p), IntactSpringArrays::kGeneral);
                }
                if (arrays && step == 1) {
                    for (qsizetype p : m.droppingRows) EXPECT_EQ(rows->rowOf(p), IntactSpringArrays::kGeneral) << p;
                    EXPECT_EQ(rows->rowOf(0), 0u + rows->rowOf(1)) << "the first pair keeps its rows";
                    EXPECT_NE(rows->rowOf(0), IntactSpringArrays::kGeneral);
                }
                m.lattice->motion(*m.global);
            }
            // A candidate breaks in the first step unless strengths are capped.
            for (qsizetype p : m.candidates) EXPECT_EQ(m.lattice->getSprings()[p]->broken(), !capping) << p;
            return steps;
        };
        const auto reference = run(false, 1);
        for (const PairWay& way : pairWays()) {
            SCOPED_TRACE(describe(way));
            const PairWayScope scope(way);
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(threads);
                const auto byArrays = run(true, threads);
                ASSERT_EQ(byArrays.size(), reference.size());
                for (std::size_t step = 0; step < reference.size(); ++step)
                    EXPECT_TRUE(byArrays[step] == reference[step]) << "step " << step;
            }
        }
    }
}

}  // namespace intactspringarrays_test
