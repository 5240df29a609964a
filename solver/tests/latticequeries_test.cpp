// The lattice's answers to plot items, exports and zone statistics, on lattices of a few nodes
// placed by hand: spring resolutions, crack volumes, stress shares, material look-ups, the
// calibration platen's velocity and the J-integral, each against values worked out by hand.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "driver/zonegrid.h"
#include "fluid/fjoint.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/jintegralneighbourhood.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/nodemotion.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;
namespace springflags = voduzavavedur::springflags;

namespace latticequeries_test {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

constexpr double kPi = std::numbers::pi;

// A running model with an empty lattice of resolution 0.5 m and lattice (not Voronoi) springs.
struct QueryRig {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = nullptr;
    std::vector<std::unique_ptr<FJoint>> fluids;
    std::vector<std::unique_ptr<JointProp>> joints;

    QueryRig() {
        global->setResolution(0.5);
        global->values().useVoronoi = false;
        lattice = global->createLattice();
    }
    ~QueryRig() {
        // The springs point at the fluid joints and joint records; the lattice goes first.
        global.reset();
    }
    int addNode(const DVect& p, double resolutionFactor = 1.0) {
        auto* node = new Node;
        node->writablePosition() = p;
        node->setResolutionFactor(resolutionFactor);
        lattice->getNodes().append(node);
        return static_cast<int>(lattice->getNodes().size()) - 1;
    }
    Node& node(int i) { return *lattice->getNodes()[static_cast<voduzavavedur::NodeArray::Position>(i)]; }
    SpringML* addSpring(int a, int b) {
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(lattice->getSprings().size()));
        spring->setEnd1(a);
        spring->setEnd2(b);
        lattice->getSprings().append(spring);
        return spring;
    }
    FJoint* addFluidJoint(SpringML* spring, double aperture, double saturation) {
        fluids.push_back(std::make_unique<FJoint>(static_cast<std::int64_t>(fluids.size())));
        FJoint* j = fluids.back().get();
        j->spring = spring;
        j->aperture = aperture;
        j->saturation = saturation;
        spring->setFluidJoint(j);
        return j;
    }
    void giveJoint(SpringML* spring, const DVect& normal) {
        joints.push_back(std::make_unique<JointProp>());
        joints.back()->normal = normal;
        spring->setJoint(joints.back().get(), 0.0, 1e9, 1e9, false, 0.0, false, false);
    }
};

TEST(LatticeQueries, SpringResolutionIsTheMeanNodeFactorTimesTheLatticeResolution) {
    struct Case {
        const char* name;
        double factor1, factor2;
        bool subLattice;
        double expected;  // m, lattice resolution 0.5
    };
    const Case cases[] = {
        {"plain", 1.0, 1.0, false, 0.5},
        {"finer and coarser ends", 1.0, 3.0, false, 1.0},
        // A sub-lattice spring takes the sub-lattice's resolution, whatever its ends say; this
        // model has no sub-lattice object, whose resolution is then the lattice's.
        {"sub-lattice spring", 2.0, 4.0, true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryRig rig;
        SpringML* s = rig.addSpring(rig.addNode(DVect(0, 0, 0), c.factor1), rig.addNode(DVect(1, 0, 0), c.factor2));
        if (c.subLattice) s->addFlags(springflags::kSubLattice);
        EXPECT_DOUBLE_EQ(rig.lattice->getSpringResolution(*s), c.expected);
    }
}

TEST(LatticeQueries, CrackVolumesAndSaturationComeFromTheFluidJoint) {
    QueryRig rig;
    const int a = rig.addNode(DVect(0, 0, 0), 1.0);
    const int b = rig.addNode(DVect(1, 0, 0), 3.0);
    SpringML* dry = rig.addSpring(a, b);
    SpringML* wet = rig.addSpring(a, b);
    rig.addFluidJoint(wet, 2e-3, 0.25);

    // R = 0.5 (1 + 3) / 2 x 0.5 = 1 m: volume pi R^2 a = 2e-3 pi m3, scaled by the saturation.
    EXPECT_DOUBLE_EQ(rig.lattice->getCrackVolume(*wet), 2e-3 * kPi);
    EXPECT_DOUBLE_EQ(rig.lattice->getScaledCrackVolume(*wet), 0.25 * 2e-3 * kPi);
    EXPECT_DOUBLE_EQ(rig.lattice->getFluidSaturation(*wet), 1.0);

    EXPECT_EQ(rig.lattice->getCrackVolume(*dry), 0.0);
    EXPECT_EQ(rig.lattice->getScaledCrackVolume(*dry), 0.0);
    EXPECT_EQ(rig.lattice->getFluidSaturation(*dry), 0.0);
}

TEST(LatticeQueries, StressShareWeighsEachCountedEndByHalf) {
    // End 1 at (1, 0, 0), end 2 at the origin: branch b = (1, 0, 0); force f = (3, 4, 0) N.
    // With both halves: xx = -b_x f_x = -3, xy = -(b_x f_y + b_y f_x) / 2 = -2, others 0.
    // Volume weight 0.94 R^3 2 (w1 / c1 + w2 / c2) with R = 0.5, c1 = 2, c2 = 4:
    // 0.235 (0.25 + 0.125) = 0.088125 with both halves.
    constexpr double kBoth = 0.235 * 0.375, kFirst = 0.235 * 0.25, kSecond = 0.235 * 0.125;
    const std::uint64_t fixedY = nodeflags::kFixedVelocityY;
    struct Case {
        const char* name;
        int ends;
        std::uint64_t flags1;
        bool calibration;
        bool incremental;
        double xx, xy, volume;
    };
    const Case cases[] = {
        {"both ends", 0, 0, false, false, -3.0, -2.0, kBoth},
        {"first end only", 1, 0, false, false, -1.5, -1.0, kFirst},
        {"second end only", 2, 0, false, false, -1.5, -1.0, kSecond},
        // A fixed-velocity end takes no share ...
        {"first end fixed", 0, fixedY, false, false, -1.5, -1.0, kSecond},
        {"only the fixed end counts", 1, fixedY, false, false, 0.0, 0.0, 0.0},
        {"first end core removed", 0, nodeflags::kCoreRemoved, false, false, -1.5, -1.0, kSecond},
        // ... except in a calibration run, where every end takes its half.
        {"fixed end in a calibration run", 1, fixedY, true, false, -1.5, -1.0, kFirst},
        {"core removed in a calibration run", 0, nodeflags::kCoreRemoved, true, false, -3.0, -2.0, kBoth},
        // An unchanged force adds no stress increment, only volume.
        {"increment of an unchanged force", 0, 0, false, true, 0.0, 0.0, kBoth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryRig rig;
        rig.global->values().calibrationMode = c.calibration;
        // The springs' connectivity plays no part.
        rig.global->values().useVoronoi = !c.calibration;
        const int a = rig.addNode(DVect(1, 0, 0));
        const int b = rig.addNode(DVect(0, 0, 0));
        rig.node(a).setSpringCount(2);
        rig.node(b).setSpringCount(4);
        rig.node(a).addFlags(c.flags1);
        SpringML* s = rig.addSpring(a, b);
        s->force() = DVect(3, 4, 0);
        s->storeForce();
        double stress[6] = {};
        double volume = 0.0;
        rig.lattice->addSpringStressShare(*s, c.ends, stress, volume, c.incremental);
        EXPECT_DOUBLE_EQ(stress[0], c.xx);
        EXPECT_DOUBLE_EQ(stress[3], c.xy);
        for (int k : {1, 2, 4, 5}) EXPECT_EQ(stress[k], 0.0) << k;
        EXPECT_DOUBLE_EQ(volume, c.volume);
    }
}

TEST(LatticeQueries, StressShareOfAJointSpringUsesTheBranchAlongTheJointNormal) {
    QueryRig rig;
    const int a = rig.addNode(DVect(1, 0, 0));
    const int b = rig.addNode(DVect(0, 0, 0));
    rig.node(a).setSpringCount(2);
    // Node b has counted no springs: it adds no volume rather than an infinite one.
    SpringML* s = rig.addSpring(a, b);
    rig.giveJoint(s, DVect(0.6, 0.8, 0.0));
    s->force() = DVect(3, 4, 0);
    double stress[6] = {};
    double volume = 0.0;
    rig.lattice->addSpringStressShare(*s, 0, stress, volume, false);
    // b = n (n . (1, 0, 0)) = (0.36, 0.48, 0).
    EXPECT_DOUBLE_EQ(stress[0], -0.36 * 3);
    EXPECT_DOUBLE_EQ(stress[1], -0.48 * 4);
    EXPECT_DOUBLE_EQ(stress[3], -0.5 * (0.36 * 4 + 0.48 * 3));
    EXPECT_EQ(stress[2], 0.0);
    EXPECT_DOUBLE_EQ(volume, 0.235 * 0.25);
    EXPECT_TRUE(std::isfinite(volume));
}

TEST(LatticeQueries, ZoneStatisticsReadTheLatticesOwnQuantities) {
    // One broken spring with a fluid joint in a zone: the zone's crack volume is the spring's
    // (pi R^2 a with R = 0.5 m, a = 1e-3 m) and its stress the spring's share over its weight,
    // as in the stress-share cases: xx = -3 / 0.088125, xy = -2 / 0.088125.
    QueryRig rig;
    const int a = rig.addNode(DVect(1, 0, 0));
    const int b = rig.addNode(DVect(0, 0, 0));
    rig.node(a).setSpringCount(2);
    rig.node(b).setSpringCount(4);
    SpringML* s = rig.addSpring(a, b);
    s->force() = DVect(3, 4, 0);
    s->setBroken(true);
    rig.addFluidJoint(s, 1e-3, 0.5);
    voduzavavedur::ZoneExport zone(kavoro::Cube<double>(DVect(-1, -1, -1), DVect(2, 1, 1)));
    zone.addSpring(s, 0, true);

    const double cap = 1.0;
    const voduzavavedur::IZoneData* cracks = zone.computeCrackData(rig.lattice, 0, false, &cap, true);
    EXPECT_DOUBLE_EQ(cracks->getTotalCrackVolume(), kPi * 0.25 * 1e-3);
    EXPECT_DOUBLE_EQ(cracks->getTotalScaledCrackVolume(), 0.5 * kPi * 0.25 * 1e-3);
    EXPECT_DOUBLE_EQ(cracks->getFluidSaturation(), 1.0);
    const double* stress = zone.getStressTensor(rig.lattice, false)->getSecondTensor();
    EXPECT_DOUBLE_EQ(stress[0], -3.0 / (0.235 * 0.375));
    EXPECT_DOUBLE_EQ(stress[3], -2.0 / (0.235 * 0.375));
}

TEST(LatticeQueries, CalibrationVelocityFollowsOneCosinePulse) {
    constexpr double v = 2.0;  // m/s
    struct Case {
        const char* name;
        double period, time;
        double expected;
    };
    const Case cases[] = {
        {"no period: constant", 0.0, 7.0, v},
        {"start of the pulse", 10.0, 0.0, 0.0},
        {"quarter period", 10.0, 2.5, 0.5 * v},
        {"half period: the peak", 10.0, 5.0, v},
        {"end of the pulse", 10.0, 10.0, 0.0},
        {"after the pulse", 10.0, 12.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryRig rig;
        const int a = rig.addNode(DVect(0, 0, 1));
        const int b = rig.addNode(DVect(1, 0, 1));
        const int other = rig.addNode(DVect(0, 0, 0));
        for (int i : {a, b, other}) rig.node(i).velocity() = DVect(0.1, 0.2, 0.3);
        auto& platen = rig.lattice->calibrationPlaten();
        platen.axis = 2;
        platen.value2 = c.period;
        platen.nodeIndices = {a, b};
        platen.nodeCount = 2;
        rig.global->values().simulationTime = c.time;
        rig.lattice->resetCalibrationVelocity(rig.global.get(), DVect(9.0, 9.0, v));
        EXPECT_DOUBLE_EQ(platen.value1, v);
        for (int i : {a, b}) {
            EXPECT_NEAR(rig.node(i).velocity().z(), c.expected, 1e-12);
            EXPECT_EQ(rig.node(i).velocity().x(), 0.1);
            EXPECT_EQ(rig.node(i).velocity().y(), 0.2);
        }
        EXPECT_EQ(rig.node(other).velocity(), DVect(0.1, 0.2, 0.3));
    }
}

TEST(LatticeQueries, CalibrationVelocityWithoutPlatenNodesIsOnlyStored) {
    QueryRig rig;
    const int a = rig.addNode(DVect(0, 0, 1));
    rig.node(a).velocity() = DVect(0.1, 0.2, 0.3);
    ASSERT_EQ(rig.lattice->sourcePlaneIfAny(), nullptr);
    rig.lattice->resetCalibrationVelocity(rig.global.get(), DVect(0.0, 0.0, 4.0));
    ASSERT_NE(rig.lattice->sourcePlaneIfAny(), nullptr);
    EXPECT_EQ(rig.lattice->sourcePlaneIfAny()->value1, 4.0);
    EXPECT_EQ(rig.node(a).velocity(), DVect(0.1, 0.2, 0.3));
}

TEST(LatticeQueries, NodeMaterialLooksUpTheNodesMaterialIndex) {
    QueryRig rig;
    MaterialRecord sand, shale;
    sand.name = "Sandstone";
    shale.name = "Shale";
    rig.global->setMaterials({sand, shale});
    LatticeMaterialParameters::Row first{}, second{};
    first[0] = 0.25;
    second[0] = 0.3;
    second[LatticeMaterialParameters::kRowSize - 1] = 7.0;
    rig.lattice->materialParameters().assign({first, second});

    const int a = rig.addNode(DVect(0, 0, 0));
    const int b = rig.addNode(DVect(1, 0, 0));
    rig.node(a).setMaterialIndex(1);
    rig.node(b).setMaterialIndex(2);  // no such material
    rig.node(a).addFlags(nodeflags::kInsideCluster);

    EXPECT_STREQ(rig.lattice->getNodeMaterialName(a), "Shale");
    const double* values = rig.lattice->getNodeMaterialProperties(a);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], 0.3);
    EXPECT_EQ(values[LatticeMaterialParameters::kRowSize - 1], 7.0);
    EXPECT_EQ(rig.lattice->getNodeMaterialName(b), nullptr);
    EXPECT_EQ(rig.lattice->getNodeMaterialProperties(b), nullptr);
    EXPECT_EQ(*rig.lattice->getNodeFlagWord(a), nodeflags::kInsideCluster);
}

// ---------------------------------------------------------------- J-integral

// The J-integral fixture: spring S0 from A (0, 0, 0) to B (1, 0, 0), centre c = (0.5, 0, 0),
// frame e1 = (0, 1, 0), e2 = (0, 0, -1).  Node Q = (0.5, 0.5, 0) lies 0.5 from c; springs from Q
// (as end 1) to neighbours 0.9 away (+y, +z, -z, +x) have their midpoints inside radius 1 and
// their far ends outside it, so with radius 1 the contour has the nodes A, B (one spring each,
// too few for a gradient) and Q.  A spring from Q to (0.5, 2.9, 0) has its midpoint 1.7 from c:
// inside radius 2, outside radius 1.  Every node is displaced by u = (0, eps y, 0) and every
// spring carries f = (0, 1, 0) N.
//
// At Q with radius R: n = (0, 0.5 / R, 0), r = 0.5; the fit recovers du_y/dy = eps exactly;
// T(y, y) = sum of b_y over Q's springs (b = Q - neighbour) and U = eps sum(b_y) / 2, so
// P = (0, n_y T(y, y) eps, 0), J1 = P_y / r, W1 = n_y U / r, J2 = W2 = 0 and
// J = |J1 - W1| / R.  With the four near springs sum(b_y) = -0.9:
//   R = 1: J1 = -0.9 eps, W1 = -0.45 eps, J = 0.45 eps.
//   R = 2 (same springs): J1 = -0.45 eps, W1 = -0.225 eps, J = 0.1125 eps.
// With the far spring as well sum(b_y) = -3.3: R = 2: J1 = -1.65 eps, W1 = -0.825 eps,
// J = 0.4125 eps.
constexpr double kEps = 1e-3;

struct JRig : QueryRig {
    SpringML* s0 = nullptr;
    int q = 0;

    // offsets: Q's neighbours relative to Q.
    explicit JRig(const std::vector<DVect>& offsets, bool farSpring = false, bool fileSprings = true) {
        const int a = addNode(DVect(0, 0, 0));
        const int b = addNode(DVect(1, 0, 0));
        s0 = addSpring(a, b);
        q = addNode(DVect(0.5, 0.5, 0));
        for (const DVect& o : offsets) addSpring(q, addNode(node(q).position() + o));
        if (farSpring) addSpring(q, addNode(node(q).position() + DVect(0, 2.4, 0)));
        for (voduzavavedur::NodeArray::Position i = 0; i < lattice->getNodes().size(); ++i) {
            Node* n = lattice->getNodes()[i];
            n->displacement() = DVect(0.0, kEps * n->position().y(), 0.0);
        }
        for (SpringML* s : lattice->getSprings()) s->force() = DVect(0, 1, 0);
        if (fileSprings) fileAllSprings();
    }
    void fileAllSprings() {
        lattice->nodeBucket().setUp(0.05, DVect(-4, -4, -4), DVect(4, 4, 4));
        lattice->springCells().build(lattice->getSprings(), lattice->nodeBucket(), lattice->getNodes(), 0.0, false);
    }
    double j(double radius, double normalForce = 1.0) { return lattice->computeJIntegral(normalForce, *s0, radius); }
};

const std::vector<DVect> kFourNeighbours = {DVect(0, 0.9, 0), DVect(0, 0, 0.9), DVect(0, 0, -0.9), DVect(0.9, 0, 0)};

TEST(JIntegral, MatchesTheContourSumOfAUniformStrainField) {
    JRig rig(kFourNeighbours);
    EXPECT_NEAR(rig.j(1.0), 0.45 * kEps, 1e-15);
    const voduzavavedur::JIntegralNeighbourhood* n = rig.s0->jIntegralNeighbourhood();
    ASSERT_NE(n, nullptr);
    // A, B and Q: A and B with S0 alone, Q with its four springs.
    ASSERT_EQ(n->entries.size(), 3u);
    std::size_t qSprings = 0;
    for (const auto& e : n->entries)
        if (e.node == rig.q) qSprings = e.springs.size();
    EXPECT_EQ(qSprings, 4u);
}

TEST(JIntegral, KeepsItsFirstNeighbourhoodUntilDropped) {
    JRig rig(kFourNeighbours, true);
    EXPECT_NEAR(rig.j(1.0), 0.45 * kEps, 1e-15);
    // A larger radius reuses the springs found within radius 1.
    EXPECT_NEAR(rig.j(2.0), 0.1125 * kEps, 1e-15);
    // Once dropped (as a pass that deletes springs does) the next call searches again.
    rig.lattice->dropJIntegralNeighbourhoods();
    EXPECT_EQ(rig.s0->jIntegralNeighbourhood(), nullptr);
    EXPECT_NEAR(rig.j(2.0), 0.4125 * kEps, 1e-15);
}

TEST(JIntegral, ContributesNothingWithoutAGradientOrALoad) {
    struct Case {
        const char* name;
        std::vector<DVect> offsets;
        double normalForce, radius;
        bool builds;
    };
    const Case cases[] = {
        {"three neighbours", {DVect(0, 0.9, 0), DVect(0, 0, 0.9), DVect(0.9, 0, 0)}, 1.0, 1.0, true},
        // All neighbours in the plane z = 0: the fit matrix has a row of zeros.
        {"neighbours in one plane", {DVect(0, 0.9, 0), DVect(-0.9, 0, 0), DVect(0, -0.9, 0), DVect(0.9, 0, 0)},
         1.0, 1.0, true},
        {"no normal force", kFourNeighbours, 0.0, 1.0, false},
        {"compression", kFourNeighbours, -5.0, 1.0, false},
        {"no radius", kFourNeighbours, 1.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JRig rig(c.offsets);
        EXPECT_EQ(rig.j(c.radius, c.normalForce), 0.0);
        EXPECT_EQ(rig.s0->jIntegralNeighbourhood() != nullptr, c.builds);
    }
}

TEST(JIntegral, WaitsForTheSpringsToBeFiled) {
    JRig rig(kFourNeighbours, false, false);
    EXPECT_EQ(rig.j(1.0), 0.0);
    EXPECT_EQ(rig.s0->jIntegralNeighbourhood(), nullptr);
    rig.fileAllSprings();
    EXPECT_NEAR(rig.j(1.0), 0.45 * kEps, 1e-15);
}

}  // namespace latticequeries_test
