// Initial spring forces from an in-situ stress and the bulk-factor reset, on springs between
// hand-placed nodes, against forces worked out by hand.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "facadetesting.h"
#include "lattice-build/insitusprings.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>

namespace springprestress_test {

using kavoro::DVect;
using kavoro::SymTensor;
using voduzavavedur::InSituSpringContext;
using voduzavavedur::InSituStress;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

constexpr std::uint32_t kSeamStress = 0x1000;

MaterialRecord material(double bulk, double shear) {
    MaterialRecord m;
    m.youngsModulus = bulk;
    m.shearModulus = shear;
    return m;
}

// Two nodes 0.2 m apart along x (node 1 at the larger x), material 0, at mid elevation -3 m.
struct Pair {
    Node n1, n2;
    // Springs live in the spring pool.
    std::unique_ptr<SpringML> springOwner = std::make_unique<SpringML>();
    SpringML& spring = *springOwner;
    Pair() {
        n1.writablePosition() = DVect(0.2, 0.0, -3.0);
        n2.writablePosition() = DVect(0.0, 0.0, -3.0);
        spring.setEnd1(0);
        spring.setEnd2(1);
    }
};

class Prestress : public ::testing::Test {
protected:
    // K = 3 GPa, G = 1.8 GPa: nu = (9 - 3.6) / (2 x 10.8) = 0.25; a second, incompressible
    // material (G = 0): nu = 0.5.
    std::vector<MaterialRecord> materials{material(3e9, 1.8e9), material(3e9, 0.0)};
    InSituSpringContext context{&materials, 0.1, 1.42};
    InSituStress field{SymTensor(-4e6, -2e6, -1e6), SymTensor()};
};

TEST_F(Prestress, LatticeSpringTakesTheUniaxialStrainForce) {
    Pair p;
    applyModelStressToSpring(p.spring, p.n1, p.n2, context, field);
    // n = +x: E = sxx - nu (syy + szz) = -4e6 + 0.25 x 3e6 = -3.25e6 Pa; stiffness factor
    // 1 / (3 (1 - 0.5)) = 2/3; V = -(2/3 x 1.42 x 0.1 x 0.2) x 100/91 x E.
    const double v = -(2.0 / 3.0 * 1.42 * 0.1 * 0.2) * (100.0 / 91.0) * -3.25e6;
    EXPECT_NEAR(p.spring.force().x(), v, 1e-9 * v);
    EXPECT_EQ(p.spring.force().y(), 0.0);
    EXPECT_EQ(p.n1.getIntValue(), 1);
    EXPECT_EQ(p.n2.getIntValue(), 1);
    EXPECT_FALSE(p.spring.hasFlag(kSeamStress));
}

TEST_F(Prestress, IncompressibleMaterialLoadsOnlyFacetSprings) {
    Pair lattice, facet;
    for (Pair* p : {&lattice, &facet}) {
        p->n1.setMaterialIndex(1);
        p->n2.setMaterialIndex(1);
    }
    facet.spring.setFaceArea(0.03);
    applyModelStressToSpring(lattice.spring, lattice.n1, lattice.n2, context, field);
    applyModelStressToSpring(facet.spring, facet.n1, facet.n2, context, field);
    EXPECT_EQ(lattice.spring.force().mag(), 0.0);
    // Traction on a facet of normal +x: (sxx, 0, 0) x -0.941 x area.
    EXPECT_NEAR(facet.spring.force().x(), -4e6 * -0.941 * 0.03, 1e-6);
}

TEST_F(Prestress, SeamForceIsTakenAtTheSeamReferenceAndKeptFromTheModelField) {
    // With a vertical gradient of szz only and the seam reference at z = -1 m, the spring
    // (mid z = -3 m) sees szz - g (-3 + 1) = szz + 2 g along z.  A vertical spring makes
    // that the only stress it feels: E = szz' - nu (sxx + syy).
    Pair p;
    p.n1.writablePosition() = DVect(0.0, 0.0, -2.9);
    p.n2.writablePosition() = DVect(0.0, 0.0, -3.1);
    p.n1.setStoredLayerValue(4);
    const InSituStress graded{SymTensor(-4e6, -2e6, -1e6), SymTensor(0.0, 0.0, 1e4)};
    applySeamStressToSpring(p.spring, p.n1, p.n2, context, -1.0, 4, graded);
    const double e = (-1e6 + 2.0 * 1e4) - 0.25 * (-6e6);
    const double v = -(2.0 / 3.0 * 1.42 * 0.1 * 0.2) * (100.0 / 91.0) * e;
    EXPECT_NEAR(p.spring.force().z(), v, 1e-9 * std::abs(v));
    EXPECT_TRUE(p.spring.hasFlag(kSeamStress));

    const DVect seamForce = p.spring.force();
    applyModelStressToSpring(p.spring, p.n1, p.n2, context, field);
    EXPECT_EQ(p.spring.force(), seamForce);
    EXPECT_EQ(p.n1.getIntValue(), 1) << "still counted";
}

TEST_F(Prestress, SpringsOutsideTheLayerOrAcrossOpenJointsKeepTheirForce) {
    voduzavavedur::JointProp joint;
    joint.normal = DVect(1.0, 0.0, 0.0);
    Pair outside, open;
    outside.n1.setStoredLayerValue(2);
    open.n1.setStoredLayerValue(4);
    open.spring.setJoint(&joint, 1e-4, 1e9, 1e9, false, 1e-4, false, false);
    open.spring.setAperture(1e-4);
    applySeamStressToSpring(outside.spring, outside.n1, outside.n2, context, 0.0, 4, field);
    applySeamStressToSpring(open.spring, open.n1, open.n2, context, 0.0, 4, field);
    applyModelStressToSpring(open.spring, open.n1, open.n2, context, field);
    EXPECT_EQ(outside.spring.force().mag(), 0.0);
    EXPECT_FALSE(outside.spring.hasFlag(kSeamStress));
    EXPECT_EQ(open.spring.force().mag(), 0.0);
    EXPECT_EQ(open.n2.getIntValue(), 1);
}

TEST_F(Prestress, FlatJointContactsShareTheForce) {
    Pair p;
    p.spring.setFlatJoint(new voduzavavedur::FlatJoint(4));
    applyModelStressToSpring(p.spring, p.n1, p.n2, context, field);
    ASSERT_NE(p.spring.force().x(), 0.0);
    for (const voduzavavedur::FJcontact& c : p.spring.flatJoint()->contacts) EXPECT_EQ(c.force, p.spring.force() / 4.0);
}

// The bulk factor over a small lattice assembled by hand.
TEST(BulkModulusReset, OnlyJointAndFluidSpringsTakeTheLatticeTerm) {
    facadetest::facade().setCanceled(false);
    voduzavavedur::Global g(nullptr);
    g.setResolution(0.5);
    g.setMaterials({material(3e9, 1.8e9), material(6e9, 3.6e9)});
    voduzavavedur::Lattice* lattice = g.createLattice();
    lattice->materialParameters().build(g.materials(), g.getLatticeConstants(), g.getResolution());
    const double kn0 = lattice->materialParameters().row(0)[voduzavavedur::LatticeMaterialParameters::NormalStiffness];
    const double kn1 = lattice->materialParameters().row(1)[voduzavavedur::LatticeMaterialParameters::NormalStiffness];

    for (int i = 0; i < 4; ++i) {
        auto* n = new Node;
        n->writablePosition() = DVect(i, 0, 0);
        n->setMaterialIndex(i % 2);
        n->setResolutionFactor(i < 2 ? 1.0 : 0.5);
        lattice->getNodes().append(n);
    }
    auto* joints = &lattice->jointProps();
    auto* scaled = new voduzavavedur::JointProp;
    scaled->areaFactor = 2.0;
    auto* unscaled = new voduzavavedur::JointProp;
    unscaled->areaFactor = 0.0;
    joints->push_back(scaled);
    joints->push_back(unscaled);
    struct Row {
        std::int64_t a, b;
        voduzavavedur::JointProp* joint;
        double jointStiffness;
        double expected;  // Pa/m
    };
    // half = 0.5 (stiffness constant 1); res^2 = 0.25.
    const Row rows[] = {
        {0, 1, scaled, 0.0, 0.5 * 1.0 * (kn0 + kn1) / (0.25 * 2.0)},
        {2, 3, unscaled, 7e9, 0.5 * 0.5 * (kn0 + kn1) / (0.25 * 0.25) + 7e9},
        {1, 2, nullptr, 0.0, -1.0},  // no joint, no fluid joint: untouched
    };
    for (const Row& row : rows) {
        auto* s = new SpringML;
        s->setEnd1(row.a);
        s->setEnd2(row.b);
        s->setBulkFactor(-1.0);
        if (row.joint != nullptr) s->setJoint(row.joint, 0.0, row.jointStiffness, 0.0, false, 0.0, false, false);
        lattice->getSprings().append(s);
    }
    lattice->resetBulkModulus(g);
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_NEAR(lattice->getSprings()[static_cast<qsizetype>(i)]->bulkFactor(), rows[i].expected,
                    1e-12 * std::abs(rows[i].expected))
            << "row " << i;
}

}  // namespace springprestress_test
