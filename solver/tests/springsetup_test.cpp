// The set-up of a spring visit: stiffness, strengths, geometry and relative motion from the end
// nodes and their materials, and the spring's variability multipliers.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace springflags = voduzavavedur::springflags;
namespace nodeflags = voduzavavedur::nodeflags;

namespace springsetup_test {

using kavoro::DVect;
using voduzavavedur::BrokenSpringList;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringMechRecord;
using voduzavavedur::SpringML;

constexpr double kResolution = 0.5;  // m

// Two materials whose means are easy to form by hand.
std::vector<MaterialRecord> twoMaterials() {
    MaterialRecord a;
    a.youngsModulus = 2e9;  // the slot holds the bulk modulus
    a.shearModulus = 1e9;
    a.tensileStrength = 4e6;
    a.ucs = 40e6;
    a.fractureToughness = 1e6;
    a.thermalExpansion = 1e-5;
    MaterialRecord b;
    b.youngsModulus = 4e9;
    b.shearModulus = 3e9;
    b.tensileStrength = 6e6;
    b.ucs = 60e6;
    b.fractureToughness = 3e6;
    b.thermalExpansion = 3e-5;
    return {a, b};
}

// Node 1 of material 0 at (0.3, 0.4, 0) with resolution factor 1, node 2 of material 1 at
// the origin with factor 3: length 0.5, normal (0.6, 0.8, 0), mean factor o = 2.
struct Pair {
    Global global{nullptr};
    Lattice* lattice = nullptr;
    std::vector<MaterialRecord> materials;
    Node* end1 = nullptr;
    Node* end2 = nullptr;

    explicit Pair(std::vector<MaterialRecord> table = twoMaterials()) : materials(std::move(table)) {
        lattice = global.createLattice();
        lattice->materialParameters().build(materials, global.getLatticeConstants(), kResolution);
        end1 = addNode(DVect(0.3, 0.4, 0), 1.0, 0);
        end2 = addNode(DVect(0, 0, 0), 3.0, materials.size() > 1 ? 1 : 0);
    }
    Node* addNode(const DVect& at, double resolutionFactor, int material) {
        auto* node = new Node;
        node->writablePosition() = at;
        node->setResolutionFactor(resolutionFactor);
        node->setMaterialIndex(material);
        node->setIntactSpringCount(6);
        lattice->getNodes().append(node);
        return node;
    }
    SpringML* addSpring(std::uint32_t id = 0, double faceArea = 0.0) {
        auto* spring = new SpringML;
        spring->setId(id);
        spring->setEnd1(0);
        spring->setEnd2(1);
        spring->setFaceArea(faceArea);
        lattice->getSprings().append(spring);
        return spring;
    }
    // The caller's part of the record: halfStiffnessFactor 0.5, areaScale r^2.
    static SpringMechRecord record(SpringML* spring) {
        SpringMechRecord r;
        r.spring = spring;
        r.halfStiffnessFactor = 0.5;
        r.areaScale = kResolution * kResolution;
        return r;
    }
    bool setUp(SpringMechRecord& r) {
        return lattice->setUpSpring(r, materials, global.getLatticeConstants(), kResolution);
    }
};

void expectVector(const DVect& actual, const DVect& expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
}

TEST(SpringSetUp, LatticeAndFacetFormulas) {
    // Hand-worked with r = 0.5, o = 2, lattice constants 1.42 (bulk), 1 (strength), 2.82
    // (toughness).  Lattice path: kn = 0.5 o (1.42 r (2e9 + 4e9)) = 4.26e9; tensile force
    // = mean T r^2 o^2 = 5e6; toughness = mean KIc r^1.5 o^1.5 / 2.82 = 2e6 / 2.82.  Facet of
    // area 0.2: kn = mean K (A / L) 1.42 = 3e9 0.4 1.42 = 1.704e9; tensile = mean T A = 1e6;
    // toughness = mean KIc A / (2.82 sqrt(o r)) = 0.4e6 / 2.82.
    struct Case {
        const char* name;
        double faceArea;
        double kn, latticeKn, tensile, toughness;
    };
    const Case cases[] = {
        {"lattice spring", 0.0, 4.26e9, 0.0, 5e6, 2e6 / 2.82},
        {"Voronoi facet", 0.2, 1.704e9, 4.26e9, 1e6, 0.4e6 / 2.82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        SpringMechRecord r = Pair::record(p.addSpring(0, c.faceArea));
        ASSERT_TRUE(p.setUp(r));
        EXPECT_DOUBLE_EQ(r.area, 1.0);  // r^2 o^2
        EXPECT_DOUBLE_EQ(r.length, 0.5);
        expectVector(r.normal, DVect(0.6, 0.8, 0));
        EXPECT_NEAR(r.normalStiffness, c.kn, c.kn * 1e-12);
        EXPECT_NEAR(r.latticeStiffness, c.latticeKn, c.latticeKn * 1e-12);
        EXPECT_NEAR(r.tensileStrengthForce, c.tensile, c.tensile * 1e-12);
        EXPECT_NEAR(r.toughnessForce, c.toughness, c.toughness * 1e-12);
        EXPECT_NEAR(r.thermalExpansion, 2e-5, 1e-18);
        EXPECT_DOUBLE_EQ(r.strengthRatio, 10.0);  // (40 + 60) / (4 + 6)
        EXPECT_DOUBLE_EQ(r.shearModulus, 2e9);
    }
}

TEST(SpringSetUp, RelativeVelocityLessNodeRotation) {
    // v1 - v2 = (0.5, 2, 2).  With w1 = (0, 0, 1) and w2 = (0, 0, 3): lattice springs take
    // (w1 + w2) x d/2 = (0, 0, 4) x (0.15, 0.2, 0) = (-0.8, 0.6, 0) off; a facet with its
    // centroid at (0.1, 0.1, 0) takes w1 x (0.2, 0.3, 0) + w2 x (0.1, 0.1, 0) = (-0.6, 0.5, 0).
    // A facet crossing a joint of normal (1, 0, 0) turns about half of d's part along that
    // normal, (0.15, 0, 0): (0, 0, 4) x (0.15, 0, 0) = (0, 0.6, 0).
    struct Case {
        const char* name;
        double faceArea;
        bool rotational;
        bool joint;
        DVect expected;
    };
    const Case cases[] = {
        {"lattice, no rotational terms", 0.0, false, false, DVect(0.5, 2, 2)},
        {"facet, no rotational terms", 0.2, false, false, DVect(0.5, 2, 2)},
        {"lattice, about the midpoint", 0.0, true, false, DVect(1.3, 1.4, 2)},
        {"facet, about the centroid", 0.2, true, false, DVect(1.1, 1.5, 2)},
        {"facet crossing a joint", 0.2, true, true, DVect(0.5, 1.4, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        p.lattice->setRotationalDof(c.rotational);
        p.end1->velocity() = DVect(1, 2, 3);
        p.end2->velocity() = DVect(0.5, 0, 1);
        p.end1->angularVelocity() = DVect(0, 0, 1);
        p.end2->angularVelocity() = DVect(0, 0, 3);
        SpringML* spring = p.addSpring(0, c.faceArea);
        spring->setContactPoint(DVect(0.1, 0.1, 0));
        voduzavavedur::JointProp joint;
        joint.normal = DVect(1, 0, 0);
        if (c.joint) spring->setJoint(&joint, 0.0, 0.0, 0.0, false, 0.0, false, false);
        SpringMechRecord r = Pair::record(spring);
        ASSERT_TRUE(p.setUp(r));
        expectVector(r.relativeVelocity, c.expected);
        if (c.joint) {
            expectVector(r.leverArm, DVect(0.15, 0, 0));
            EXPECT_NEAR(r.normalStiffness, 4.26e9, 4.26e9 * 1e-12);  // a jointed facet takes the lattice formula
        }
        if (c.rotational && c.faceArea == 0.0) expectVector(r.leverArm, DVect(0.15, 0.2, 0));
        if (c.rotational && c.faceArea != 0.0 && !c.joint) {
            expectVector(r.contactArm1, DVect(0.2, 0.3, 0));
            expectVector(r.contactArm2, DVect(0.1, 0.1, 0));
        }
    }
}

TEST(SpringSetUp, JointNormalPreferredToNodeDirection) {
    Pair p;
    SpringML* spring = p.addSpring();
    spring->setSpringNormal(DVect(0, 0, 1));
    SpringMechRecord r = Pair::record(spring);
    ASSERT_TRUE(p.setUp(r));
    expectVector(r.normal, DVect(0, 0, 1));
    EXPECT_DOUBLE_EQ(r.length, 0.5);
}

TEST(SpringSetUp, SkippedSprings) {
    struct Case {
        const char* name;
        std::uint32_t springFlags;
        std::uint64_t node2Flags;
        bool setUp;
    };
    const Case cases[] = {
        {"plain", 0, 0, true},
        {"inactive", springflags::kInactive, 0, false},
        {"no mechanics", springflags::kSkipMech, 0, false},
        {"end node in a removed core", 0, nodeflags::kCoreRemoved, false},
        {"core boundary spring at a removed core", springflags::kCoreBoundary, nodeflags::kCoreRemoved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        p.end2->setFlags(c.node2Flags);
        SpringML* spring = p.addSpring();
        spring->setFlags(c.springFlags);
        SpringMechRecord r = Pair::record(spring);
        EXPECT_EQ(p.setUp(r), c.setUp);
    }
}

TEST(SpringSetUp, AnisotropyOnlyWhenBothMaterialsAreAnisotropic) {
    // e = 0.175, q = (1, 0, 0) . (0.6, 0.8, 0) = 0.6.  Stiffness ratio 2:
    // ((0.825 * 2 - 0.35) 0.36 + (1 - 4 * 0.175) 0.64) / 0.475 = 0.66 / 0.475.  Strength ratio
    // 0.5: ((0.825 * 0.5 - 0.35) 0.36 + (1 - 2.5 * 0.175) 0.64) / 0.475 = 0.3825 / 0.475.
    struct Case {
        const char* name;
        bool secondAnisotropic;
        double stiffnessScale, strengthScale;
    };
    const Case cases[] = {
        {"both", true, 0.66 / 0.475, 0.3825 / 0.475},
        {"only one", false, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MaterialRecord> table = twoMaterials();
        for (MaterialRecord& m : table) {
            m.anisotropic = true;
            m.stiffnessAnisotropyRatio = 2.0;
            m.strengthAnisotropyRatio = 0.5;
            m.anisotropyNormal = DVect(1, 0, 0);
        }
        table[1].anisotropic = c.secondAnisotropic;
        Pair p(table);
        SpringMechRecord r = Pair::record(p.addSpring());
        ASSERT_TRUE(p.setUp(r));
        EXPECT_NEAR(r.normalStiffness, 4.26e9 * c.stiffnessScale, 4.26e9 * 1e-12);
        EXPECT_NEAR(r.tensileStrengthForce, 5e6 * c.strengthScale, 5e6 * 1e-12);
    }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const DVect& a, const DVect& b) {
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y()) && sameBits(a.z(), b.z());
}

TEST(SpringSetUp, JointSetUpGivesTheJointKernelTheGeneralSetUpsValues) {
    // A spring that crosses a joint is set up without strengths: every value the joint kernel
    // and the force application read comes out bit for bit as the general set-up gives it,
    // and the strengths are left as they were.  Where the joint plane's sense against the
    // spring is beyond doubt and neither thermal strain nor anisotropy reads the length or the
    // unit normal, the normal is the span between the nodes instead, of the same sense.
    struct Case {
        const char* name;
        double faceArea;
        bool rotational;
        bool anisotropic;
        bool thermal;
    };
    const Case cases[] = {
        {"lattice spring", 0.0, true, false, false},
        {"facet", 0.2, true, false, false},
        {"no rotational terms", 0.2, false, false, false},
        {"anisotropic materials", 0.0, true, true, false},
        {"thermal strain", 0.0, true, false, true},
    };
    constexpr double kLeft = -7.0;  // what the record held before the set-up
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MaterialRecord> table = twoMaterials();
        for (MaterialRecord& m : table) {
            m.anisotropic = c.anisotropic;
            m.stiffnessAnisotropyRatio = 2.0;
            m.strengthAnisotropyRatio = 0.5;
            m.anisotropyNormal = DVect(1, 0.3, 0).unit();
        }
        Pair p(table);
        p.lattice->setRotationalDof(c.rotational);
        p.end1->velocity() = DVect(1, 2, 3);
        p.end1->angularVelocity() = DVect(0.2, 0, 1);
        p.end2->angularVelocity() = DVect(0, -0.5, 3);
        SpringML* spring = p.addSpring(0, c.faceArea);
        spring->setContactPoint(DVect(0.1, 0.1, 0));
        voduzavavedur::JointProp joint;
        joint.normal = DVect(0.6, 0, 0.8);
        spring->setJoint(&joint, 0.0, 1e10, 4e9, false, 0.0, true, false);

        SpringMechRecord general = Pair::record(spring);
        general.thermalStrainOn = c.thermal;
        ASSERT_TRUE(p.setUp(general));
        SpringMechRecord jointOnly = Pair::record(spring);
        jointOnly.thermalStrainOn = c.thermal;
        jointOnly.tensileStrengthForce = jointOnly.toughnessForce = jointOnly.strengthRatio = kLeft;
        ASSERT_TRUE(p.lattice->setUpJointSpring(jointOnly, p.materials, p.global.getLatticeConstants(), kResolution));

        EXPECT_TRUE(sameBits(jointOnly.area, general.area));
        if (c.anisotropic || c.thermal) {
            EXPECT_TRUE(sameBits(jointOnly.length, general.length));
            EXPECT_TRUE(sameBits(jointOnly.normal, general.normal));
        } else {
            EXPECT_TRUE(sameBits(jointOnly.normal, p.end1->position() - p.end2->position()));
            EXPECT_EQ(joint.normal.dot(jointOnly.normal) > 0.0, joint.normal.dot(general.normal) > 0.0);
        }
        EXPECT_TRUE(sameBits(jointOnly.normalStiffness, general.normalStiffness));
        EXPECT_TRUE(sameBits(jointOnly.relativeVelocity, general.relativeVelocity));
        EXPECT_TRUE(sameBits(jointOnly.leverArm, general.leverArm));
        EXPECT_TRUE(sameBits(jointOnly.thermalExpansion, general.thermalExpansion));
        EXPECT_TRUE(sameBits(jointOnly.shearModulus, general.shearModulus));
        EXPECT_EQ(jointOnly.tensileStrengthForce, kLeft);
        EXPECT_EQ(jointOnly.toughnessForce, kLeft);
        EXPECT_EQ(jointOnly.strengthRatio, kLeft);
        // The general set-up does give the strengths, so leaving them out is what differs.
        EXPECT_GT(general.tensileStrengthForce, 0.0);
    }
}

// Sets up springs 0 .. count-1 of a fresh pair on threads workers, each its own share, and
// returns the Young's modulus and tensile strength multipliers by spring.
std::vector<double> drawnMultipliers(const std::vector<MaterialRecord>& table, int count, int threads) {
    Pair p(table);
    std::vector<SpringML*> springs;
    for (int i = 0; i < count; ++i) springs.push_back(p.addSpring(static_cast<std::uint32_t>(i)));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = t; i < count; i += threads) {
                SpringMechRecord r = Pair::record(springs[static_cast<std::size_t>(i)]);
                p.setUp(r);
            }
        });
    for (std::thread& w : workers) w.join();
    std::vector<double> out;
    for (const SpringML* s : springs) {
        out.push_back(s->youngsModulusFactor());
        out.push_back(s->tensileStrengthFactor());
    }
    return out;
}

std::vector<MaterialRecord> variableMaterials(double cv1, double cv2, const char* distribution) {
    std::vector<MaterialRecord> table = twoMaterials();
    table[0].youngsModulusVariability = cv1;
    table[1].youngsModulusVariability = cv2;
    table[0].variabilityDistribution = distribution;
    table[1].variabilityDistribution = "none of the three";  // only node 1's material names it
    return table;
}

TEST(SpringSetUp, VariabilityMultipliersDoNotDependOnThreadCount) {
    const std::vector<MaterialRecord> table = variableMaterials(0.1, 0.3, "Gauss");
    const std::vector<double> one = drawnMultipliers(table, 400, 1);
    const std::vector<double> eight = drawnMultipliers(table, 400, 8);
    ASSERT_EQ(one.size(), eight.size());
    for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i], eight[i]) << "entry " << i;
}

TEST(SpringSetUp, VariabilityMultipliersFollowTheDistribution) {
    // Mean coefficient (0.1 + 0.3) / 2 = 0.2: 4000 draws of each named distribution have mean 1
    // within 0.003 (one standard error) and deviation 0.2; a uniform draw stays within
    // 1 +- sqrt(3) 0.2, a log-normal one above 0.  Without variation a multiplier is exactly 1.
    struct Case {
        const char* distribution;
        double lowest, highest;
    };
    const Case cases[] = {
        {"Gauss", -1e30, 1e30},
        {"uniform", 1.0 - std::sqrt(3.0) * 0.2, 1.0 + std::sqrt(3.0) * 0.2},
        {"Log-Normal", 0.0, 1e30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distribution);
        const std::vector<double> drawn = drawnMultipliers(variableMaterials(0.1, 0.3, c.distribution), 4000, 1);
        double sum = 0.0, sum2 = 0.0;
        int n = 0;
        for (std::size_t i = 0; i < drawn.size(); i += 2) {
            sum += drawn[i];
            sum2 += drawn[i] * drawn[i];
            ++n;
            EXPECT_GT(drawn[i], c.lowest);
            EXPECT_LT(drawn[i], c.highest);
            EXPECT_EQ(drawn[i + 1], 1.0);  // tensile strength has no variation
        }
        const double mean = sum / n;
        EXPECT_NEAR(mean, 1.0, 0.015);
        EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 0.2, 0.02);
    }

    // With a deviation of 2 many draws fall below 0; they are stored as 0, never negative.
    const std::vector<double> wide = drawnMultipliers(variableMaterials(2.0, 2.0, "gauss"), 400, 1);
    int zeros = 0;
    for (std::size_t i = 0; i < wide.size(); i += 2) {
        EXPECT_GE(wide[i], 0.0);
        if (wide[i] == 0.0) ++zeros;
    }
    EXPECT_GT(zeros, 0);
}

TEST(SpringSetUp, MultiplierOnceSetIsKept) {
    Pair p(variableMaterials(0.1, 0.3, "Gauss"));
    SpringML* spring = p.addSpring(7);
    spring->setVariabilityFactors(1.25, 0.0, 0.5, 2.0);
    SpringMechRecord r = Pair::record(spring);
    ASSERT_TRUE(p.setUp(r));
    EXPECT_EQ(spring->youngsModulusFactor(), 1.25);
    EXPECT_EQ(spring->tensileStrengthFactor(), 1.0);  // drawn now: no variation
    EXPECT_EQ(spring->ucsFactor(), 0.5);
    EXPECT_EQ(spring->fractureToughnessFactor(), 2.0);
}

TEST(SpringSetUp, PulledSpringThroughKernelToNodes) {
    // One material, K = 1000 Pa, r = 0.5, both factors 1: kn = 0.5 (2 * 1.42 * 0.5 * 1000)
    // = 710 N/m.  Node 1 at x = 1 pulled at 0.5 m/s for one step of 0.25 s: fn = 88.75 N of
    // tension, pulling node 1 back (-x) and node 2 forward (+x).
    MaterialRecord rock;
    rock.youngsModulus = 1000.0;
    rock.tensileStrength = 1e9;
    rock.ucs = 1e9;
    rock.fractureToughness = 1e9;
    Global global{nullptr};
    Lattice* lattice = global.createLattice();
    lattice->materialParameters().build({rock}, global.getLatticeConstants(), kResolution);
    lattice->setTimestep(0.25);
    std::vector<Node*> nodes;
    for (const DVect& at : {DVect(1, 0, 0), DVect(0, 0, 0)}) {
        auto* node = new Node;
        node->writablePosition() = at;
        node->setIntactSpringCount(6);
        lattice->getNodes().append(node);
        nodes.push_back(node);
    }
    nodes[0]->velocity() = DVect(0.5, 0, 0);
    auto* spring = new SpringML;
    spring->setEnd1(0);
    spring->setEnd2(1);
    lattice->getSprings().append(spring);

    SpringMechRecord r = Pair::record(spring);
    ASSERT_TRUE(lattice->setUpSpring(r, {rock}, global.getLatticeConstants(), kResolution));
    BrokenSpringList broken;
    ASSERT_TRUE(lattice->updateIntactSpring(r, &broken, false));
    lattice->applySpringForces(r);
    EXPECT_DOUBLE_EQ(r.normalForce, 88.75);
    EXPECT_EQ(broken.size(), 0);
    const kavoro::Accumulator* f1 = nodes[0]->forceAccumulators();
    const kavoro::Accumulator* f2 = nodes[1]->forceAccumulators();
    EXPECT_DOUBLE_EQ(f1[0].toDouble(), -88.75);
    EXPECT_DOUBLE_EQ(f2[0].toDouble(), 88.75);
    EXPECT_DOUBLE_EQ(f1[1].toDouble(), 0.0);
}

}  // namespace springsetup_test
