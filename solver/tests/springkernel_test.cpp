// The intact-rock spring kernel and the application of spring forces to the end nodes.

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "lattice/ispringmodel.h"
#include "lattice/jointkernelsettings.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace springflags = voduzavavedur::springflags;

namespace springkernel_test {

using kavoro::DVect;
using voduzavavedur::BrokenSpringList;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringMechRecord;
using voduzavavedur::SpringML;

// Values chosen so that every product below is exact in binary: kn v dt = 125 N per step.
constexpr double kKn = 1000.0;     // N/m
constexpr double kSpeed = 0.5;     // m/s
constexpr double kDt = 0.25;       // s
constexpr double kPerStep = 125.0; // N, kn v dt worked by hand

DVect nodeForce(const Node& node) {
    const kavoro::Accumulator* f = node.forceAccumulators();
    return {f[0].toDouble(), f[1].toDouble(), f[2].toDouble()};
}
DVect nodeMoment(const Node& node) {
    const kavoro::Accumulator* m = node.momentAccumulators();
    return {m[0].toDouble(), m[1].toDouble(), m[2].toDouble()};
}

// Two nodes one metre apart on the x axis (node 1 at x = 1, node 2 at the origin) joined by
// one lattice spring, in a lattice with the test's time step.
struct TwoNodes {
    Global global{nullptr};
    Lattice* lattice = nullptr;
    Node* end1 = nullptr;
    Node* end2 = nullptr;
    SpringML* spring = nullptr;

    explicit TwoNodes(int intactSprings = 6, std::uint32_t flags = 0, double faceArea = 0.0) {
        lattice = global.createLattice();
        lattice->setTimestep(kDt);
        end1 = addNode(DVect(1, 0, 0), intactSprings);
        end2 = addNode(DVect(0, 0, 0), intactSprings);
        spring = new SpringML;
        spring->setEnd1(0);
        spring->setEnd2(1);
        spring->setFlags(flags);
        spring->setFaceArea(faceArea);
        lattice->getSprings().append(spring);
    }
    Node* addNode(const DVect& at, int intactSprings) {
        auto* node = new Node;
        node->writablePosition() = at;
        node->setIntactSpringCount(intactSprings);
        lattice->getNodes().append(node);
        return node;
    }
    // The record the set-up of one visit gives: node 1 moving at velocity, node 2 at rest.
    SpringMechRecord record(const DVect& velocity, double tensileStrength, double toughness) const {
        SpringMechRecord r;
        r.spring = spring;
        r.area = 1.0;
        r.normalStiffness = kKn;
        r.relativeVelocity = velocity;
        r.length = 1.0;
        r.normal = DVect(1, 0, 0);
        r.tensileStrengthForce = tensileStrength;
        r.toughnessForce = toughness;
        r.leverArm = DVect(0.5, 0, 0);
        return r;
    }
};

TEST(SpringKernel, TensionGrowsByKnVDtUntilFirstStepAboveStrength) {
    struct Case {
        const char* name;
        double strength;       // N
        int intactSprings;     // of each end node
        std::uint32_t flags;
        double faceArea;       // m2
        double toughness;      // N
        int expectedBreakStep; // 0: no entry within the steps run
    };
    // The force after step k is 125 k N; the first step whose force strictly exceeds the
    // strength is the break step.
    const Case cases[] = {
        {"between steps", 450.0, 6, 0, 0.0, 1e30, 4},
        {"equal to the force of step 4", 500.0, 6, 0, 0.0, 1e30, 5},
        {"just below step 1", 124.0, 6, 0, 0.0, 1e30, 1},
        {"end node at the loose-node minimum", 1.0, 4, 0, 0.0, 1e30, 0},
        {"unbreakable", 1.0, 6, springflags::kUnbreakable, 0.0, 1e30, 0},
        // A Voronoi facet also fails at its toughness limit, below its tensile strength.
        {"Voronoi facet past its toughness", 1e30, 6, 0, 2.0, 300.0, 3},
        {"toughness ignored without a facet", 1e30, 6, 0, 0.0, 300.0, 0},
    };
    constexpr int kSteps = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNodes t(c.intactSprings, c.flags, c.faceArea);
        BrokenSpringList broken;
        int breakStep = 0;
        for (int step = 1; step <= kSteps && breakStep == 0; ++step) {
            SpringMechRecord r = t.record(DVect(kSpeed, 0, 0), c.strength, c.toughness);
            if (t.lattice->updateIntactSpring(r, &broken, false)) {
                EXPECT_DOUBLE_EQ(r.normalForce, kPerStep * step);
                t.lattice->applySpringForces(r);
            } else {
                breakStep = step;
            }
        }
        EXPECT_EQ(breakStep, c.expectedBreakStep);
        ASSERT_EQ(broken.size(), c.expectedBreakStep > 0 ? 1u : 0u);
        if (c.expectedBreakStep > 0) {
            EXPECT_EQ(broken[0].spring, t.spring);
            EXPECT_DOUBLE_EQ(broken[0].record.normalForce, kPerStep * c.expectedBreakStep);
            EXPECT_FALSE(t.spring->broken());
            // The breaking step's force is left for the breakage processing to apply.
            EXPECT_DOUBLE_EQ(t.spring->force().x(), kPerStep * (c.expectedBreakStep - 1));
        }
    }
}

// While a sub-lattice is active its facets carry the crack-tip limit: a lattice facet no
// longer fails at its toughness, but fails in tension once a sub-lattice spring near it broke.
TEST(SpringKernel, WithAnActiveSubLatticeAFacetFailsBesideABrokenSubLatticeSpring) {
    struct Case {
        const char* name;
        double strength;       // N
        int intactSprings;     // of each end node
        int nearBroken;        // sub-lattice springs broken near the spring
        int expectedBreakStep; // 0: no entry within the steps run
    };
    const Case cases[] = {
        {"past its toughness, nothing broken near", 1e30, 6, 0, 0},
        {"a sub-lattice spring broken near", 1e30, 6, 1, 1},
        {"the tensile strength still holds", 450.0, 6, 0, 4},
        {"end node at the loose-node minimum", 1e30, 4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNodes t(c.intactSprings, 0, 2.0);
        t.lattice->jointKernelSettings().subLatticeActive = true;
        for (int i = 0; i < c.nearBroken; ++i) t.spring->incrementNearBrokenCount();
        BrokenSpringList broken;
        int breakStep = 0;
        for (int step = 1; step <= 8 && breakStep == 0; ++step) {
            SpringMechRecord r = t.record(DVect(kSpeed, 0, 0), c.strength, 300.0);
            if (t.lattice->updateIntactSpring(r, &broken, false))
                t.lattice->applySpringForces(r);
            else
                breakStep = step;
        }
        EXPECT_EQ(breakStep, c.expectedBreakStep);
    }
    // In an elastic run the lattice facet is not held at its toughness either.
    TwoNodes t(6, 0, 2.0);
    t.lattice->jointKernelSettings().subLatticeActive = true;
    t.lattice->jointKernelSettings().strengthCapping = true;
    for (int step = 1; step <= 4; ++step) {
        SpringMechRecord r = t.record(DVect(kSpeed, 0, 0), 1e30, 300.0);
        ASSERT_TRUE(t.lattice->updateIntactSpring(r, nullptr, false));
        EXPECT_DOUBLE_EQ(r.normalForce, kPerStep * step);
        t.lattice->applySpringForces(r);
    }
}

TEST(SpringKernel, StrengthCappingHoldsTheForceBelowTheStrengthInsteadOfBreaking) {
    struct Case {
        const char* name;
        double strength;      // N
        double toughness;     // N
        double faceArea;      // m2; the record's area is 1 m2
        double porePressure;  // Pa
        int intactSprings;    // of each end node
        std::uint32_t flags;
        bool capped;          // false: neither capped nor broken, the force grows 125 N a step
        double cappedForce;   // N, normal force from step 4 on when capped
    };
    // Uncapped, the force after step k is 125 k N.  The cap is 0.9 (limit - P), P the pressure
    // force: pore pressure x face area (Voronoi) or x area (lattice spring).
    const Case cases[] = {
        // 500 > 450 at step 4: 0.9 x 450; 405 + 125 passes again every later step.
        {"tensile cap", 450.0, 1e30, 0.0, 0.0, 6, 0, true, 405.0},
        // P = 50 N: 500 + 50 > 450 gives 0.9 x (450 - 50) = 360.
        {"tensile cap with pore pressure", 450.0, 1e30, 0.0, 50.0, 6, 0, true, 360.0},
        // P = 2 m2 x 10 Pa = 20 N: 375 + 20 > 300 at step 3 gives 0.9 x 280 = 252.
        {"Voronoi toughness cap", 1e30, 300.0, 2.0, 10.0, 6, 0, true, 252.0},
        // 375 > 350 caps to 315, which still passes 300 and is capped again to 270.
        {"toughness cap after the tensile cap", 350.0, 300.0, 2.0, 0.0, 6, 0, true, 270.0},
        // A lattice spring has no toughness limit.
        {"no toughness cap without a facet", 1e30, 300.0, 0.0, 0.0, 6, 0, false, 0.0},
        {"end node at the loose-node minimum", 450.0, 1e30, 0.0, 0.0, 4, 0, false, 0.0},
        {"unbreakable", 450.0, 1e30, 0.0, 0.0, 6, springflags::kUnbreakable, false, 0.0},
    };
    constexpr int kSteps = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double pressureForce = (c.faceArea != 0.0 ? c.faceArea : 1.0) * c.porePressure;
        {  // one model driver at a time
            TwoNodes t(c.intactSprings, c.flags, c.faceArea);
            t.spring->setPorePressure(c.porePressure);
            t.lattice->jointKernelSettings().strengthCapping = true;
            BrokenSpringList broken;
            for (int step = 1; step <= kSteps; ++step) {
                SpringMechRecord r = t.record(DVect(kSpeed, 0, 0), c.strength, c.toughness);
                ASSERT_TRUE(t.lattice->updateIntactSpring(r, &broken, false)) << "step " << step;
                if (step >= 4) {
                    const double expected = c.capped ? c.cappedForce : kPerStep * step;
                    EXPECT_DOUBLE_EQ(r.normalForce, expected) << "step " << step;
                    EXPECT_DOUBLE_EQ(r.effectiveNormalForce, expected + pressureForce) << "step " << step;
                }
                t.lattice->applySpringForces(r);
        }
        EXPECT_EQ(broken.size(), 0u);
        EXPECT_FALSE(t.spring->broken());
        EXPECT_DOUBLE_EQ(t.spring->force().x(), c.capped ? c.cappedForce : kPerStep * kSteps);
        }

        // The same spring loaded the same way outside capping mode breaks where it was capped.
        TwoNodes u(c.intactSprings, c.flags, c.faceArea);
        u.spring->setPorePressure(c.porePressure);
        BrokenSpringList uncapped;
        for (int step = 1; step <= kSteps && uncapped.size() == 0; ++step) {
            SpringMechRecord ur = u.record(DVect(kSpeed, 0, 0), c.strength, c.toughness);
            if (u.lattice->updateIntactSpring(ur, &uncapped, false)) u.lattice->applySpringForces(ur);
        }
        EXPECT_EQ(uncapped.size(), c.capped ? 1u : 0u);
    }
}

// A spring model that breaks every spring it is asked about and counts the questions.
class AlwaysBreaks final : public voduzavavedur::ISpringModel {
public:
    const wchar_t* getName() const override { return L"always breaks"; }
    void* createSpringData() override { return nullptr; }
    void releaseSpringData(void*) override {}
    int getDataSize() const override { return 0; }
    int evaluateSpring(SpringMechRecord&, Global&) override {
        ++asked;
        return 1;
    }
    const char* getVariableNames() const override { return ""; }
    double getVariableValue(const void*, int) const override { return 0.0; }
    void setParameter(int, const kavoro::Variant&) override {}
    void archive(std::iostream&, bool) override {}
    int asked = 0;
};

TEST(SpringKernel, SpringModelDecidesOnlyOutsideCappingMode) {
    for (const bool capping : {false, true}) {
        SCOPED_TRACE(capping ? "capping" : "no capping");
        AlwaysBreaks model;
        TwoNodes t;
        t.spring->setSpringModel(&model);
        t.lattice->jointKernelSettings().strengthCapping = capping;
        BrokenSpringList broken;
        // Strength 450 N, so step 4 (500 N) is capped at 405 N in capping mode.
        for (int step = 1; step <= 5 && broken.size() == 0; ++step) {
            SpringMechRecord r = t.record(DVect(kSpeed, 0, 0), 450.0, 1e30);
            if (!t.lattice->updateIntactSpring(r, &broken, false)) break;
            EXPECT_DOUBLE_EQ(r.normalForce, step < 4 ? kPerStep * step : 405.0);
            t.lattice->applySpringForces(r);
        }
        if (capping) {
            EXPECT_EQ(broken.size(), 0u);
            EXPECT_EQ(model.asked, 0);
            EXPECT_DOUBLE_EQ(t.spring->force().x(), 405.0);
        } else {
            // The model breaks the spring on the first visit, well below its strength.
            ASSERT_EQ(broken.size(), 1u);
            EXPECT_EQ(model.asked, 1);
            EXPECT_DOUBLE_EQ(broken[0].record.normalForce, kPerStep);
        }
    }
}

TEST(SpringKernel, NoListMeansNoRecordAndForcesApplied) {
    TwoNodes t;
    SpringMechRecord r = t.record(DVect(kSpeed, 0, 0), 1.0, 1e30);
    EXPECT_TRUE(t.lattice->updateIntactSpring(r, nullptr, false));
    // With the unit time step the increment is kn v.
    EXPECT_TRUE(t.lattice->updateIntactSpring(r, nullptr, true));
    EXPECT_DOUBLE_EQ(r.normalForce, kKn * kSpeed);
}

TEST(SpringKernel, ShearAndCompression) {
    struct Case {
        const char* name;
        DVect velocity;
        double faceArea;
        DVect expectedPerStep;  // N, force change per step worked by hand
    };
    const Case cases[] = {
        // A lattice spring is a tenth as stiff in shear as in tension.
        {"lattice spring shear", DVect(0, kSpeed, 0), 0.0, DVect(0, 0.1 * kPerStep, 0)},
        {"Voronoi spring shear", DVect(0, 0, kSpeed), 2.0, DVect(0, 0, kPerStep)},
        {"compression", DVect(-kSpeed, 0, 0), 0.0, DVect(-kPerStep, 0, 0)},
    };
    constexpr int kSteps = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNodes t(6, 0, c.faceArea);
        BrokenSpringList broken;
        for (int step = 1; step <= kSteps; ++step) {
            // Strengths of 1 N: tension past them would break the spring at once.
            SpringMechRecord r = t.record(c.velocity, 1.0, 1.0);
            ASSERT_TRUE(t.lattice->updateIntactSpring(r, &broken, false));
            const DVect expected = c.expectedPerStep * double(step);
            EXPECT_DOUBLE_EQ(r.normalForce, expected.x());
            EXPECT_DOUBLE_EQ(r.shearForce.y(), expected.y());
            EXPECT_DOUBLE_EQ(r.shearForce.z(), expected.z());
            t.lattice->applySpringForces(r);
        }
        EXPECT_EQ(broken.size(), 0u);
        const DVect last = c.expectedPerStep * double(kSteps);
        EXPECT_DOUBLE_EQ(t.spring->force().x(), last.x());
        EXPECT_DOUBLE_EQ(t.spring->force().y(), last.y());
        EXPECT_DOUBLE_EQ(t.spring->force().z(), last.z());
    }
}

TEST(SpringKernel, BrokenSpringCrackOpensAndClosesAgainstPorePressure) {
    struct Case {
        const char* name;
        double faceArea;        // m2; the record's area is 1 m2
        double aperture;        // m, before the visit
        double porePressure;    // Pa
        double forceBefore;     // N, normal force stored in the spring
        double velocity;        // m/s, opening rate of node 1
        double expectedAperture;
        double expectedNormalForce;
    };
    // Opening per visit: v dt = +-0.125 m; closed-crack force change kn v dt = +-125 N.
    const Case cases[] = {
        {"open crack closes: force kept, aperture 0", 0.0, 0.1, 0.0, -7.0, -kSpeed, 0.0, -7.0},
        {"open crack opens further against the pressure", 0.0, 0.5, 8.0, 0.0, kSpeed, 0.625, -8.0},
        {"closed crack compressed", 0.0, 0.0, 8.0, 0.0, -kSpeed, 0.0, -125.0},
        {"closed crack pulled open", 0.0, 0.0, 0.0, 0.0, kSpeed, 0.125, 0.0},
        // A Voronoi crack's pressure acts on 0.39 of the area: 0.39 x 100 Pa.
        {"Voronoi open crack", 2.0, 0.5, 100.0, 0.0, kSpeed, 0.625, -39.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNodes t(6, 0, c.faceArea);
        t.spring->setBroken(true);
        t.spring->setAperture(c.aperture);
        t.spring->setPorePressure(c.porePressure);
        t.spring->force() = DVect(c.forceBefore, 3.0, 0.0);
        BrokenSpringList broken;
        SpringMechRecord r = t.record(DVect(c.velocity, 0, 0), 0.0, 0.0);
        ASSERT_TRUE(t.lattice->updateIntactSpring(r, &broken, false));
        EXPECT_EQ(broken.size(), 0u);
        EXPECT_DOUBLE_EQ(t.spring->aperture(), c.expectedAperture);
        EXPECT_DOUBLE_EQ(r.normalForce, c.expectedNormalForce);
        EXPECT_EQ(r.shearForce.y(), 0.0);  // a crack carries no shear
    }
}

TEST(SpringKernel, AnOpenCrackWhoseFluidCannotFollowItsOpeningCarriesNoTension) {
    // Coupled full flow: the walls of an open crack part by v dt = 0.125 m in one visit, which
    // would draw its fluid of 50 Pa down by kn v dt / A = 125 Pa.  The fluid holds no suction:
    // it stops at 0 Pa, and a broken spring whose fluid no longer pushes carries nothing, not
    // the 125 N the intact bond would have taken up.
    TwoNodes t;
    t.spring->setBroken(true);
    t.spring->setAperture(0.5);
    t.spring->setPorePressure(50.0);
    t.spring->force() = DVect(-50.0, 0.0, 0.0);  // the fluid's push on the walls so far
    voduzavavedur::FJoint fluid(0);
    fluid.spring = t.spring;
    fluid.pressure = 50.0;
    fluid.aperture = 1e-3;
    fluid.averageLength.fromDouble(0.2);
    t.spring->setFluidJoint(&fluid);
    for (const bool suction : {false, true}) {
        SCOPED_TRACE(suction);
        t.lattice->jointKernelSettings().negativePressureAllowance = suction ? 1.0 : 0.0;
        fluid.pressure = 50.0;
        t.spring->setPorePressure(50.0);
        t.spring->force() = DVect(-50.0, 0.0, 0.0);
        SpringMechRecord r = t.record(DVect(kSpeed, 0, 0), 0.0, 0.0);
        r.fluidCoupled = true;
        BrokenSpringList broken;
        ASSERT_TRUE(t.lattice->updateIntactSpring(r, &broken, false));
        // With suction allowed the fluid follows to -75 Pa and pulls the walls with it.
        EXPECT_DOUBLE_EQ(fluid.pressure, suction ? -75.0 : 0.0);
        EXPECT_DOUBLE_EQ(r.normalForce, suction ? 75.0 : 0.0);
        EXPECT_DOUBLE_EQ(t.spring->aperture(), 0.5);
        EXPECT_EQ(r.shearForce, DVect());
    }
    t.spring->setFluidJoint(nullptr);
}

TEST(SpringKernel, NodesReceiveEqualOppositeForcesAndMomentsAboutTheMidpoint) {
    TwoNodes t;
    SpringMechRecord r = t.record(DVect(), 0.0, 0.0);
    r.normalForce = 40.0;            // tension pulls node 1 towards node 2 (-x)
    r.shearForce = DVect(0, 6.0, 0);  // acting on node 2; node 1 gets -6 in y
    t.lattice->applySpringForces(r);
    const DVect f1 = nodeForce(*t.end1);
    const DVect f2 = nodeForce(*t.end2);
    EXPECT_DOUBLE_EQ(f1.x(), -40.0);
    EXPECT_DOUBLE_EQ(f1.y(), -6.0);
    EXPECT_DOUBLE_EQ(f2.x(), 40.0);
    EXPECT_DOUBLE_EQ(f2.y(), 6.0);
    // The force acts at the midpoint x = 0.5: about node 1, (-0.5, 0, 0) x (-40, -6, 0) has
    // z = 3; about node 2, (0.5, 0, 0) x (40, 6, 0) has z = 3 as well.
    EXPECT_DOUBLE_EQ(nodeMoment(*t.end1).z(), 3.0);
    EXPECT_DOUBLE_EQ(nodeMoment(*t.end2).z(), 3.0);

    // An inactive spring applies nothing.
    t.spring->addFlags(springflags::kInactive);
    t.lattice->applySpringForces(r);
    EXPECT_DOUBLE_EQ(nodeForce(*t.end1).x(), -40.0);
}

TEST(SpringKernel, NodeTotalsDoNotDependOnThreadCount) {
    // Two copies of a net of springs sharing a few nodes, one applied from one thread and the
    // other from eight: forces of very different magnitudes make a plain double sum depend on
    // the order of the additions.
    constexpr int kNodes = 5;
    constexpr int kSprings = 4000;
    constexpr int kThreads = 8;
    Global global(nullptr);
    Lattice* lattice = global.createLattice();
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kNodes; ++i) lattice->getNodes().append(new Node);
    std::vector<SpringMechRecord> records[2];
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 11;
    };
    for (int s = 0; s < kSprings; ++s) {
        const int a = int(next() % kNodes);
        const int b = (a + 1 + int(next() % (kNodes - 1))) % kNodes;
        const double magnitude = std::ldexp(double(next() % 1000) + 0.1, int(next() % 60) - 30);
        const DVect normal = DVect(double(next() % 7) + 1, double(next() % 5), 1.0) * (1.0 / 9.0);
        for (int copy = 0; copy < 2; ++copy) {
            auto* spring = new SpringML;
            spring->setEnd1(a + copy * kNodes);
            spring->setEnd2(b + copy * kNodes);
            lattice->getSprings().append(spring);
            SpringMechRecord r;
            r.spring = spring;
            r.normal = normal;
            r.normalForce = (s % 2 == 0) ? magnitude : -magnitude;
            r.leverArm = DVect(0.25, -0.5, 1.0);
            records[copy].push_back(r);
        }
    }
    for (SpringMechRecord& r : records[0]) lattice->applySpringForces(r);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int s = t; s < kSprings; s += kThreads) lattice->applySpringForces(records[1][s]);
        });
    for (std::thread& th : threads) th.join();

    for (int i = 0; i < kNodes; ++i) {
        const Node& serial = *lattice->getNodes()[i];
        const Node& parallel = *lattice->getNodes()[i + kNodes];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(serial.forceAccumulators()[axis].toDouble(), parallel.forceAccumulators()[axis].toDouble());
            EXPECT_EQ(serial.momentAccumulators()[axis].toDouble(), parallel.momentAccumulators()[axis].toDouble());
        }
    }
}

}  // namespace springkernel_test
