// The matrix pore-pressure pass (reset, gather, diffuse) and the displacement load of closed
// Voronoi springs, on hand-placed nodes whose results are worked out by hand.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "fluid/fjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/matrixpressure.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;

namespace matrixpressure_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MaterialRecord;
using voduzavavedur::MatrixPressureSettings;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

using P = LatticeMaterialParameters;

struct Column {
    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;

    Column() {
        global = std::make_unique<Global>(nullptr);
        global->setResolution(0.5);
        MaterialRecord rock;
        rock.youngsModulus = 1e9;
        global->setMaterials({rock});
        lattice = global->createLattice();
        P::Row row{};
        row[P::NormalStiffness] = 2e9;
        row[P::Permeability] = 1e-15;
        lattice->materialParameters().assign({row});
    }
    Node* node(const DVect& at) {
        auto* n = new Node;
        n->writablePosition() = at;
        lattice->getNodes().append(n);
        return n;
    }
    SpringML* spring(std::int64_t a, std::int64_t b, double porePressure) {
        auto* s = new SpringML;
        s->setEnd1(a);
        s->setEnd2(b);
        s->setPorePressure(porePressure);
        lattice->getSprings().append(s);
        return s;
    }
};

TEST(MatrixPressureTest, PressureMovesWithTheDriveBeyondHydrostaticAndNeverBelowZero) {
    Column c;
    // N0 at z 0, N1 at z -0.5, N2 at z -1 below it, N3 beside N0 with its core removed.
    c.node(DVect(0.0, 0.0, 0.0));
    c.node(DVect(0.0, 0.0, -0.5));
    c.node(DVect(0.0, 0.0, -1.0));
    Node* removed = c.node(DVect(0.5, 0.0, 0.0));
    removed->addFlags(nodeflags::kCoreRemoved);
    removed->addPressureSample(7.0);
    SpringML* upper = c.spring(0, 1, 1e6);
    SpringML* lower = c.spring(1, 2, 3e6);
    SpringML* atCore = c.spring(0, 3, 2e6);

    MatrixPressureSettings s;
    s.gravity = 9.81;
    s.density = 1000.0;
    s.flowCoefficient = 1.0 / (12.0 * 0.001);  // 24 cf = 2000
    s.timeIncrement = 1e-3;
    s.stiffnessConstant = 1.0;
    s.resolution = 0.5;
    c.lattice->runMatrixPressurePass(s);

    // Node samples: N0 = 1e6 (the spring at the removed core adds nothing); N1 = two springs
    // minus twice its head 4905; N2 = 3e6 - 9810.  The removed node keeps its old sample.
    const auto& nodes = c.lattice->getNodes();
    EXPECT_EQ(nodes[0]->pressureSum(), 1e6);
    EXPECT_EQ(nodes[0]->getMark(), 1);
    EXPECT_NEAR(nodes[1]->pressureSum(), 4e6 - 2.0 * 4905.0, 1e-6);
    EXPECT_EQ(nodes[1]->getMark(), 2);
    EXPECT_NEAR(nodes[2]->pressureSum(), 3e6 - 9810.0, 1e-6);
    EXPECT_EQ(removed->pressureSum(), 7.0);

    // Upper spring: drive = 1e6 + 1995095 + 4905 - 2e6 = 1e6; q = 1e-15 x 2000 x 1e6 / 0.5 =
    // 4e-6; kn' = 2e9, A = 0.25: p += 1e-3 x 2e9 x 4e-6 / 0.0625 = 128.
    EXPECT_NEAR(upper->porePressure(), 1e6 + 128.0, 1e-6);
    // Lower spring: drive = 1995095 + 2990190 + 14715 - 6e6 = -1e6, so p falls by 128.
    EXPECT_NEAR(lower->porePressure(), 3e6 - 128.0, 1e-6);
    EXPECT_EQ(atCore->porePressure(), 2e6);

    // A step long enough to drive the lower spring below zero leaves it at 0.
    lower->setPorePressure(3e6);
    upper->setPorePressure(1e6);
    s.timeIncrement = 100.0;  // lower: 3e6 - 1.28e7 < 0
    c.lattice->runMatrixPressurePass(s);
    EXPECT_EQ(lower->porePressure(), 0.0);
    EXPECT_NEAR(upper->porePressure(), 1e6 + 1.28e7, 1e-6);
}

TEST(MatrixPressureTest, StableStepMovesTheLimitingSpringFiveTwelfthsOfItsDrive) {
    // Springs of 0.5 m and 1 m in a row.  The pass moves p by dt g drive with
    // g = 24 cf kn' k / (H A^2): 2000 x 2e9 x 1e-15 / (0.5 x 0.0625) = 0.128 /s for the short
    // spring, 0.064 /s for the long one.  The short one limits: dt = 0.5 / 0.128 / 1.2.
    Column c;
    c.node(DVect(0.0, 0.0, 0.0));
    c.node(DVect(0.5, 0.0, 0.0));
    c.node(DVect(1.5, 0.0, 0.0));
    SpringML* shortSpring = c.spring(0, 1, 1e6);
    SpringML* longSpring = c.spring(1, 2, 0.0);
    MatrixPressureSettings s;
    s.flowCoefficient = 1.0 / (12.0 * 0.001);
    s.resolution = 0.5;
    const double dt = c.lattice->updateMatrixFlowTimestep(s);
    EXPECT_DOUBLE_EQ(dt, 0.5 / 0.128 / 1.2);
    EXPECT_EQ(c.lattice->matrixFlowTimestep(), dt);

    // Node means 1e6, 5e5, 0: the short spring's drive is -5e5 and it moves 0.5 / 1.2 of it;
    // the long one's drive is +5e5 at half the rate.
    s.timeIncrement = dt;
    c.lattice->runMatrixPressurePass(s);
    EXPECT_NEAR(shortSpring->porePressure(), 1e6 - 0.5 / 1.2 * 5e5, 1e-6);
    EXPECT_NEAR(longSpring->porePressure(), 0.25 / 1.2 * 5e5, 1e-6);

    // At that step the pressures settle without overshooting the range they started in.
    for (int n = 0; n < 300; ++n) {
        c.lattice->runMatrixPressurePass(s);
        for (const SpringML* spring : {shortSpring, longSpring}) {
            ASSERT_GE(spring->porePressure(), 0.0) << "step " << n;
            ASSERT_LE(spring->porePressure(), 1e6) << "step " << n;
        }
    }
    EXPECT_NEAR(shortSpring->porePressure(), longSpring->porePressure(), 1.0);

    // Nothing that conducts: no limit below the sentinel.
    s.flowCoefficient = 0.0;
    EXPECT_DOUBLE_EQ(c.lattice->updateMatrixFlowTimestep(s), 1e20 / 1.2);
}

TEST(MatrixPressureTest, SpringWithAnOpenFluidJointHandsItsMatrixFlowToTheJoint) {
    // Same row as above: the short spring's flow k x 24 cf x drive / H =
    // 1e-15 x 2000 x (-5e5) / 0.5 = -2e-6 goes to its joint while the joint is open; a closed
    // joint receives nothing.  The spring keeps its pressure either way.
    for (const double aperture : {1e-4, 0.0}) {
        SCOPED_TRACE(aperture);
        Column c;
        c.node(DVect(0.0, 0.0, 0.0));
        c.node(DVect(0.5, 0.0, 0.0));
        c.node(DVect(1.5, 0.0, 0.0));
        SpringML* cracked = c.spring(0, 1, 1e6);
        c.spring(1, 2, 0.0);
        voduzavavedur::FJoint joint(0);
        joint.aperture = aperture;
        cracked->setFluidJoint(&joint);
        MatrixPressureSettings s;
        s.flowCoefficient = 1.0 / (12.0 * 0.001);
        s.resolution = 0.5;
        s.timeIncrement = 1.0;
        c.lattice->runMatrixPressurePass(s);
        EXPECT_EQ(cracked->porePressure(), 1e6);
        if (aperture > 0.0)
            EXPECT_NEAR(joint.matrixFlowRate, -2e-6, 1e-18);
        else
            EXPECT_EQ(joint.matrixFlowRate, 0.0);
        cracked->setFluidJoint(nullptr);
    }
}

TEST(MatrixPressureTest, SameResultOnOneAndFourThreads) {
    // A 12 x 12 x 12 grid of nodes joined to their axis neighbours, the springs in shuffled
    // order so that each node's springs fall into many chunks and its samples arrive from
    // several threads in an order that depends on timing.
    const auto run = [](unsigned threads) {
        kavoro::ThreadPool* saved = kavoro::ThreadPool::global_;
        kavoro::ThreadPool pool(nullptr, threads);
        kavoro::ThreadPool::global_ = &pool;
        Column c;
        const int n = 12;
        const auto index = [n](int x, int y, int z) { return std::int64_t(x) + n * (std::int64_t(y) + n * z); };
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) c.node(DVect(0.5 * x, 0.5 * y, 0.5 * z));
        std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    if (x + 1 < n) pairs.push_back({index(x, y, z), index(x + 1, y, z)});
                    if (y + 1 < n) pairs.push_back({index(x, y, z), index(x, y + 1, z)});
                    if (z + 1 < n) pairs.push_back({index(x, y, z), index(x, y, z + 1)});
                }
        std::mt19937 shuffle(12345);
        std::shuffle(pairs.begin(), pairs.end(), shuffle);
        std::vector<SpringML*> springs;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            springs.push_back(c.spring(pairs[i].first, pairs[i].second, 1e6 * (1.0 + std::sin(0.7 * double(i)))));
        MatrixPressureSettings s;
        s.gravity = 9.81;
        s.density = 1000.0;
        s.flowCoefficient = 1.0 / (12.0 * 0.001);
        s.resolution = 0.5;
        s.timeIncrement = 0.5 * c.lattice->updateMatrixFlowTimestep(s);
        for (int step = 0; step < 20; ++step) c.lattice->runMatrixPressurePass(s);
        std::vector<double> pressures;
        for (const SpringML* spring : springs) pressures.push_back(spring->porePressure());
        kavoro::ThreadPool::global_ = saved;
        return pressures;
    };
    const std::vector<double> one = run(1);
    const std::vector<double> four = run(4);
    ASSERT_EQ(one.size(), four.size());
    for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << "spring " << i;
}

TEST(MatrixPressureTest, ClosedVoronoiSpringsTakeTheLoadOfTheirDisplacement) {
    struct Case {
        const char* name;
        double face, aperture;
        bool broken;
        DVect jointNormal;  // zero: no joint
        DVect force;
    };
    // u = (1, 0, 0), H = 0.5, d = (1e-4, 2e-4, 0).  Without joint k = 1.42 x 0.5 x 2e9 x
    // 0.2 / 0.5 = 5.68e8: normal 56800, shear (0, 113600, 0).  With a joint k = 1 x 0.25 x
    // 4e9 x 2 = 2e9 along the joint normal turned to u, no shear.
    const std::vector<Case> cases = {
        {"closed", 0.2, 0.0, false, DVect(), DVect(56800.0, 113600.0, 0.0)},
        {"broken", 0.2, 0.0, true, DVect(), DVect(56800.0, 0.0, 0.0)},
        {"joint against u", 0.2, 0.0, false, DVect(-1.0, 0.0, 0.0), DVect(2e5, 0.0, 0.0)},
        {"open", 0.2, 1e-5, false, DVect(), DVect()},
        {"no face", 0.0, 0.0, false, DVect(), DVect()},
    };
    for (const Case& k : cases) {
        Column c;
        c.node(DVect(0.5, 0.0, 0.0))->totalDisplacement() = DVect(1e-4, 2e-4, 0.0);
        c.node(DVect(0.0, 0.0, 0.0));
        SpringML* s = c.spring(0, 1, 0.0);
        s->setFaceArea(k.face);
        s->setBroken(k.broken);
        JointProp joint;
        joint.normal = k.jointNormal;
        if (k.jointNormal.mag() > 0.0) s->setJoint(&joint, 0.0, 0.0, 0.0, false, 0.0, false, false);
        s->setAperture(k.aperture);
        c.lattice->loadVoronoiSprings(0, 1, *c.global);
        EXPECT_NEAR(s->force().x(), k.force.x(), 1e-6) << k.name;
        EXPECT_NEAR(s->force().y(), k.force.y(), 1e-6) << k.name;
        EXPECT_NEAR(s->force().z(), k.force.z(), 1e-6) << k.name;
    }
}

}  // namespace matrixpressure_test
