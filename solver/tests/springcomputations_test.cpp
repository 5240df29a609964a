// Spring computations (strengths, strain energy, matrix flow, fluid-joint quantities, crack
// permeability, labels, end-node tests) and the small records springs and the lattice point
// to (joint records, flat-joint contacts, boreholes, input conversions), against values
// worked out by hand.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/archive.h"
#include "fluid/ifjoint.h"
#include "lattice/borehole.h"
#include "lattice/flatjoint.h"
#include "lattice/inputconversion.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springcomputations.h"
#include "modeldata/jointsets.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/symtensor.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;

namespace springcomputations_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MaterialRecord;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

// Serves both as the model's resolution and as the R passed to computeStrength. The nodes of Pair
// are also 0.5 m apart, but that distance is set separately through their positions, so changing
// this value alone alters R and not the spring length.
constexpr double kResolution = 0.5;  // m
using P = LatticeMaterialParameters;

// Two nodes 0.5 m apart along x with resolution factors 1 and 1.5 (mean r = 1.25), of
// materials 0 and 1, joined by one spring; material rows and records set by hand.
struct Pair {
    // Held by smart pointer and created first, because the lattice comes from it. The other
    // pointers are raw and are not freed by Pair, so they are usable just while this object lives.
    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;
    Node* n1 = nullptr;
    Node* n2 = nullptr;
    SpringML* spring = nullptr;
    // Left unattached by the constructor. A case that wants a jointed spring passes this member's
    // address to setJoint, so the Pair has to stay in place while its spring is in use.
    JointProp joint;

    // Builds in dependency order: resolution and materials, then the lattice, its parameter rows,
    // the nodes and last the spring that refers to the nodes by index.
    Pair() {
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kResolution);
        // The two materials differ in each value set here, so a result that uses one end alone
        // cannot pass for a sum or mean: the tensile strengths add to 10e6, the toughnesses to
        // 4e6, and the anisotropy ratios average 3.
        MaterialRecord a, b;
        a.tensileStrength = 4e6;
        b.tensileStrength = 6e6;
        a.fractureToughness = 1e6;
        b.fractureToughness = 3e6;
        a.strengthAnisotropyRatio = 2.0;
        b.strengthAnisotropyRatio = 4.0;
        global->setMaterials({a, b});
        lattice = global->createLattice();
        // The braces zero the rows, so entries not assigned below, such as the anisotropy flag and
        // the permeability tensor, start at 0 until a test fills them.
        P::Row r0{}, r1{};
        r0[P::TensileForce] = 1e6;
        r1[P::TensileForce] = 3e6;
        r0[P::ToughnessForce] = 2e5;
        r1[P::ToughnessForce] = 4e5;
        r0[P::NormalStiffness] = 1e9;
        r1[P::NormalStiffness] = 3e9;
        r0[P::Permeability] = 1e-15;
        r1[P::Permeability] = 3e-15;
        lattice->materialParameters().assign({r0, r1});
        n1 = addNode(DVect(0.0, 0.0, 0.0), 1.0, 0);
        n2 = addNode(DVect(0.5, 0.0, 0.0), 1.5, 1);
        spring = new SpringML;
        // Ends are positions in the lattice's node list, so 0 and 1 are right because n1 was
        // appended before n2.
        spring->setEnd1(0);
        spring->setEnd2(1);
        lattice->getSprings().append(spring);
    }
    // The order of calls fixes a node's index in the lattice. The material number picks both the
    // material record and the parameter row, so it must be 0 or 1 here.
    Node* addNode(const DVect& at, double factor, int material) {
        auto* node = new Node;
        node->writablePosition() = at;
        node->setResolutionFactor(factor);
        node->setMaterialIndex(material);
        lattice->getNodes().append(node);
        return node;
    }
    // Gives both materials the anisotropy switches and axis.
    void setAnisotropy(bool first, bool second, const DVect& axis) {
        // Edits a copy and hands the whole table back, which keeps the strengths and ratios set by
        // the constructor. The axis goes to both materials even when a switch is off, so the
        // switches alone decide whether it counts.
        std::vector<MaterialRecord> table = global->materials();
        table[0].anisotropic = first;
        table[1].anisotropic = second;
        table[0].anisotropyNormal = axis;
        table[1].anisotropyNormal = axis;
        global->setMaterials(table);
    }
    // Reads the material table at the time of the call, so a preceding setAnisotropy takes effect
    // without rebuilding the pair.
    void strength(double* tensile, double* toughness) const {
        spring->computeStrength(*lattice, global->materials(), global->getLatticeConstants(), kResolution, tensile,
                                toughness);
    }
};

TEST(SpringComputationsTest, StrengthFollowsFaceJointBrokenAndAnisotropy) {
    // Without a face (or with a joint, or broken): the lattice rows, (T1 + T2) r^2 / 2 and
    // (K1 + K2) r^1.5 / 2 with r = 1.25.
    const double rowTensile = 4e6 * 1.5625 * 0.5;
    // r^1.5 is written as r x sqrt(r) = 1.3975, which gives about 4.19e5. The row tensile value is
    // 3.125e6.
    const double rowToughness = 6e5 * 1.25 * std::sqrt(1.25) * 0.5;
    // With a face of 0.2 m2: (t1 + t2) s / 2 and (k1 + k2) s / (2 x 2.82 x sqrt(r R)).
    const double faceTensile = 10e6 * 0.2 * 0.5;
    // The root is 0.7906, so this is about 1.79e5, well below the row value. The face tensile
    // value is 1e6, so a case that takes the wrong branch misses both expected numbers by far.
    const double faceToughness = 4e6 * 0.2 / (2.0 * 2.82 * std::sqrt(1.25 * 0.5));
    // Anisotropy factor (((1 - v) A - 2v) t^2 + (1 - (2 + A) v)(1 - t^2)) / (1 - 3v) for
    // A = 3 (mean of 2 and 4) and v = 0.175.
    const double across = (1.0 - 5.0 * 0.175) / (1.0 - 3.0 * 0.175);        // t = 0
    // The factors are 0.125 / 0.475 = 0.263 across and 2.125 / 0.475 = 4.47 along the axis, a
    // ratio of 17. With A = 1 both terms of the formula reduce to 1 - 3v and the factor is 1, the
    // isotropic case.
    const double along = (0.825 * 3.0 - 0.35) / (1.0 - 3.0 * 0.175);        // t = 1
    // t is used as it comes, neither normalised nor clamped: 1 - t^2 becomes -3 and the factor
    // 8.125 / 0.475 = 17.1. Normalising the stored normal inside the computation would give 4.47
    // and fail this case.
    const double stored = (2.125 * 4.0 + 0.125 * (1.0 - 4.0)) / 0.475;      // t = 2: normal (0, 0, 2) as stored

    struct Case {
        const char* name;
        double face;
        bool broken, withJoint, anisotropic0, anisotropic1;
        DVect axis, normal;
        double tensile, toughness;
    };
    // The default vector is zero. As a spring normal it means that none is stored, and the
    // direction then follows from the node positions, which is along x in this pair.
    const DVect z(0.0, 0.0, 1.0), x(1.0, 0.0, 0.0), none;
    // Rules the rows pin down: the face formulas need a positive face on a spring that is neither
    // broken nor jointed; anisotropy needs both materials switched on; it scales the tensile
    // strength with or without a face, and leaves the toughness alone; a non-zero stored normal
    // replaces the node direction.
    const std::vector<Case> cases = {
        {"no face", 0.0, false, false, false, false, z, none, rowTensile, rowToughness},
        {"face", 0.2, false, false, false, false, z, none, faceTensile, faceToughness},
        {"face but broken", 0.2, true, false, false, false, z, none, rowTensile, rowToughness},
        {"face but jointed", 0.2, false, true, false, false, z, none, rowTensile, rowToughness},
        {"one anisotropic material", 0.0, false, false, true, false, z, none, rowTensile, rowToughness},
        {"across the axis", 0.0, false, false, true, true, z, none, rowTensile * across, rowToughness},
        {"along the axis", 0.0, false, false, true, true, x, none, rowTensile * along, rowToughness},
        {"face along the axis", 0.2, false, false, true, true, x, none, faceTensile * along, faceToughness},
        {"unnormalised stored normal", 0.0, false, false, true, true, z, DVect(0.0, 0.0, 2.0), rowTensile * stored,
         rowToughness},
    };
    // A fresh pair for each case keeps a joint, a broken state or a material switch from leaking
    // into the next one.
    for (const Case& c : cases) {
        Pair p;
        p.spring->setFaceArea(c.face);
        p.spring->setBroken(c.broken);
        p.spring->setSpringNormal(c.normal);
        if (c.withJoint) p.spring->setJoint(&p.joint, 0.0, 0.0, 0.0, false, 0.0, false, false);
        p.setAnisotropy(c.anisotropic0, c.anisotropic1, c.axis);
        // The expected values are positive, so an output that was never written stays at -1 and
        // fails.
        double tensile = -1.0, toughness = -1.0;
        p.strength(&tensile, &toughness);
        EXPECT_NEAR(tensile, c.tensile, 1e-9 * std::abs(c.tensile)) << c.name;
        EXPECT_NEAR(toughness, c.toughness, 1e-9 * std::abs(c.toughness)) << c.name;
    }
}

TEST(SpringComputationsTest, StrengthThroughTheInterfaceReadsTheRunningModel) {
    Pair p;
    double tensile = 0.0, toughness = 0.0;
    // This form receives neither lattice nor tables and has to find them itself, which is why a
    // live Pair is needed although just its spring is named. The cast makes the call go through
    // the interface's declaration.
    static_cast<const voduzavavedur::ISpring*>(p.spring)->computeStrength(&tensile, &toughness);
    EXPECT_NEAR(tensile, 4e6 * 1.5625 * 0.5, 1e-6);
}

TEST(SpringComputationsTest, StrainEnergyIsStoredAndItsChangeReturned) {
    // kn = (1e9 + 3e9) x 0.5 = 2e9; direction node 1 - node 2 = (-1, 0, 0).
    struct Case {
        const char* name;
        double face;
        DVect jointNormal;  // zero: no joint
        DVect force;
        double energy;
    };
    // The energy is (Fn^2 / kn + Fs^2 / ks) / 2. Without a face, ks is a tenth of kn, with or
    // without a joint; with a face, ks equals kn. The three energies are 42250, 6250 and 26500.
    // The joint case swaps the roles of the two force components, because the split follows the
    // joint normal instead of the spring direction.
    const std::vector<Case> cases = {
        // Fn = -3e6, shear (0, 4e6, 0): (9e12 / 2e9 + 1.6e13 / (0.1 x 2e9)) / 2.
        {"no face", 0.0, DVect(), DVect(3e6, 4e6, 0.0), (4500.0 + 80000.0) * 0.5},
        {"face", 0.2, DVect(), DVect(3e6, 4e6, 0.0), (4500.0 + 8000.0) * 0.5},
        // The joint normal (0, 1, 0) is not along the spring, so it is negated: Fn = -4e6,
        // shear (3e6, 0, 0).
        {"joint", 0.0, DVect(0.0, 1.0, 0.0), DVect(3e6, 4e6, 0.0), (8000.0 + 45000.0) * 0.5},
    };
    for (const Case& c : cases) {
        Pair p;
        p.spring->setFaceArea(c.face);
        p.joint.normal = c.jointNormal;
        // A zero normal leaves the spring unjointed, so the split then uses the direction between
        // the nodes.
        if (c.jointNormal.mag() > 0.0) p.spring->setJoint(&p.joint, 0.0, 0.0, 0.0, false, 0.0, false, false);
        p.spring->force() = c.force;
        // The first call returns exactly 0 although it computes and stores an energy: with no
        // earlier value there is no change to report.
        EXPECT_EQ(p.spring->computeStiffnessRatio(*p.lattice, 0.5), 0.0) << c.name << ": nothing stored before";
        // Must be read before the next call, which replaces the stored energy.
        EXPECT_NEAR(p.spring->strainEnergy(), c.energy, 1e-9 * c.energy) << c.name;
        p.spring->force() = c.force * 2.0;  // four times the energy
        // Energy grows with the square of the force, so the change is 4E - E = 3E. In the first
        // case that is 169000 - 42250 = 126750.
        EXPECT_NEAR(p.spring->computeStiffnessRatio(*p.lattice, 0.5), 3.0 * c.energy, 1e-9 * c.energy) << c.name;
    }
}

TEST(SpringComputationsTest, MatrixFlowFollowsTheMeanPressuresAndPermeabilities) {
    const double cf = 1.0 / (12.0 * 0.001);  // water: 12 cf = 1000
    // Half the square of the mean resolution factor, 0.78125. The half turns the sum of the two
    // permeabilities into their mean.
    const double f = 1.25 * 1.25 * 0.5;
    {
        Pair p;
        // Samples accumulate on a node and the flow uses their average, so the pressure difference
        // is 2e6 - 1e6 = 1e6 and the rate 6.25e-6. Using the last sample or the sum would give 2e6
        // or 3e6 instead.
        p.n1->addPressureSample(1e6);
        p.n1->addPressureSample(3e6);  // mean 2e6
        p.n2->addPressureSample(1e6);
        // 12 cf (k1 + k2) f (p1 - p2) / L
        EXPECT_NEAR(p.spring->getMatrixFlowRateSI(*p.lattice, cf), 1000.0 * 4e-15 * f * 1e6 / 0.5, 1e-18);
        // The emptied node counts as pressure 0 rather than dividing by a sample count of 0. The
        // difference doubles to 2e6 and the rate to 1.25e-5.
        p.n2->clearPressureSamples();  // no samples: mean pressure 0
        EXPECT_NEAR(p.spring->getMatrixFlowRateSI(*p.lattice, cf), 1000.0 * 4e-15 * f * 2e6 / 0.5, 1e-18);
        EXPECT_EQ(p.spring->getMatrixFlowRate(false), 0.0);  // no fluid network
    }
    {
        // Anisotropic pair along d = (-0.6, -0.8, 0): Kxx dx^2 + Kyy dy^2 + 2 Kxy dx dy.
        Pair p;
        // The distance remains sqrt(0.09 + 0.16) = 0.5, so just the direction changes compared
        // with the block above.
        p.n2->writablePosition() = DVect(0.3, 0.4, 0.0);
        p.n1->addPressureSample(2e6);
        p.n2->addPressureSample(1e6);
        // Starts from the rows already in place, so the scalar permeabilities remain 1e-15 and
        // 3e-15 and the tensor result can be told apart from the scalar one.
        P::Row r0 = p.lattice->materialParameters().row(0);
        P::Row r1 = p.lattice->materialParameters().row(1);
        // One flagged row is enough to select the tensor formula for the spring, and the tensors
        // of both rows then enter the sum. The strength calculation differs in needing both
        // materials to be anisotropic.
        r1[P::AnisotropyFlag] = 1.0;
        // Components 0, 1 and 3 are xx, yy and xy. The others drop out because the spring has no z
        // component; their values are non-zero so that picking a wrong index shows up.
        const double t0[6] = {1e-15, 1e-15, 5e-16, 6e-16, 2e-16, 1e-16};
        const double t1[6] = {1e-15, 3e-15, 5e-16, 4e-16, 3e-16, 2e-16};
        for (int i = 0; i < 6; ++i) {
            r0[P::PermeabilityTensor + i] = t0[i];
            r1[P::PermeabilityTensor + i] = t1[i];
        }
        p.lattice->materialParameters().assign({r0, r1});
        // 0.72e-15 + 2.56e-15 + 0.96e-15 = 4.24e-15. The scalar sum would be 4e-15, a gap far
        // above the tolerance.
        const double along = 2e-15 * 0.36 + 4e-15 * 0.64 + 2.0 * (0.6 * 0.8 * 1e-15);
        EXPECT_NEAR(p.spring->getMatrixFlowRateSI(*p.lattice, cf), 1000.0 * along * f * 1e6 / 0.5, 1e-18);
    }
    {
        Pair p;
        // Coincident nodes give a length of 0, which the formula would divide by. The result has
        // to be exactly 0 even though the pressures differ by 2e6.
        p.n2->writablePosition() = p.n1->position();
        p.n1->addPressureSample(2e6);
        EXPECT_EQ(p.spring->getMatrixFlowRateSI(*p.lattice, cf), 0.0);
    }
}

TEST(SpringComputationsTest, EndNodeFlagTests) {
    struct Case {
        std::uint64_t flags1, flags2;
        bool f32, f18, f17, f16;
    };
    const std::uint64_t b16 = nodeflags::kFixedVelocityX, b17 = nodeflags::kFixedVelocityY,
                        b18 = nodeflags::kFixedVelocityZ, b32 = nodeflags::kFlag32;
    // The tests ask whether either end has a flag, with one twist: kFixedVelocityZ hides
    // kFixedVelocityY on the same node. The fourth row therefore answers false for flag 17, while
    // the last row answers true because the two flags sit on different nodes.
    const std::vector<Case> cases = {
        {0, 0, false, false, false, false},
        {0, b32, true, false, false, false},
        {b17, 0, false, false, true, false},
        {b17 | b18, 0, false, true, false, false},
        {b16 | b18, b16, false, true, false, true},
        {b16 | b17, b18, false, true, true, true},
    };
    for (const Case& c : cases) {
        Pair p;
        p.n1->setFlags(c.flags1);
        p.n2->setFlags(c.flags2);
        // Adds both flag words in hexadecimal to a failure message, as the cases have no names.
        SCOPED_TRACE(testing::Message() << std::hex << c.flags1 << " " << c.flags2);
        EXPECT_EQ(p.spring->anyEndNodeFlag32(*p.lattice), c.f32);
        EXPECT_EQ(p.spring->anyEndNodeFlag18(*p.lattice), c.f18);
        EXPECT_EQ(p.spring->anyEndNodeFlag17(*p.lattice), c.f17);
        EXPECT_EQ(p.spring->anyEndNodeFlag16(*p.lattice), c.f16);
    }
}

// A fluid joint whose every quantity is a distinct number; the imperial flag adds 1000.
class NumberedJoint final : public voduzavavedur::IFJoint {
public:
    // The interface obliges this class to define many methods; those the quantity mapping does not
    // need return neutral values. The numbers that matter are aperture 1, conductivity 2,
    // concentration 3, capped aperture 4, pressure 5, proppant stress 6 and saturation 7.
    const kavoro::IThing* getIThing() const override { return nullptr; }
    kavoro::IThing* getIThing() override { return nullptr; }
    DVect getPosition(bool) const override { return {}; }
    double getPressure(bool imperial) const override { return imperial ? 1005.0 : 5.0; }
    double getVolume(bool) const override { return 0; }
    double getBulkFactor() const override { return 0; }
    double getAverageLength() const override { return 0; }
    double getUnitRate() const override { return 0; }
    voduzavavedur::ISpring* getSpring() const override { return nullptr; }
    double getFlowRate(bool) const override { return 0; }
    int getState() const override { return 0; }
    const double& getSaturation() const override { return saturation; }
    const double& getProppantConcentration() const override { return concentration; }
    const double& getSecondaryValue() const override { return zero; }
    double getInjectionRate(bool) const override { return 0; }
    std::int64_t getId() const override { return 0; }
    double getAperture(bool imperial) const override { return imperial ? 1001.0 : 1.0; }
    // Adding the limit makes it visible in the result: with 0.5 the answer is 2.5 or 1002.5, which
    // proves that both the unit flag and the limit were passed on.
    double getConductivity(bool imperial, const double& limit) const override {
        return (imperial ? 1002.0 : 2.0) + limit;
    }
    double getTemperature(bool) const override { return 0; }
    double getProppantStress() const override { return 6.0; }
    void setProppantConcentration(const double&) override {}
    void setSecondaryValue(const double&) override {}
    void setSaturation(const double&) override {}
    void setPressure(const double&) override {}
    void setInitialPressure(const double&) override {}
    void setState(int) override {}
    void setInjectionRate(const double&) override {}
    void setFlowRate(const double&) override {}
    void setAperture(const double&) override {}
    void setVolume(const double&) override {}
    voduzavavedur::ICluster* getCluster() const override { return nullptr; }
    const char* getTypeLabel() const override { return "MC"; }
    double getCappedAperture() const override { return 4.0; }
    IFJoint* getUpstreamFJoint() const override { return nullptr; }
    bool isActive() const override { return true; }
    const double& getLeakoffStartTime() const override { return zero; }
    double getLeakoffVolume(bool) const override { return 0; }
    void setAuxValue(double) override {}
    double getAuxValue() const override { return 0; }
    const double& getFluidFraction() const override { return zero; }
    void setFluidFraction(const double&) override {}
    std::vector<int> getConnectedIds() const override { return {}; }

    // Data members rather than literals, because their getters return references and a reference
    // to a temporary would dangle.
    double saturation = 7.0;
    double concentration = 3.0;
    double zero = 0.0;
};

TEST(SpringComputationsTest, FluidQuantitiesMapOntoTheJoint) {
    NumberedJoint joint;
    const double limit = 0.5;
    struct Case {
        int quantity;
        bool imperial;
        double expected;
    };
    // Unit pairs are tested for quantities 0, 1 and 4, whose getters take a unit flag. Number 7
    // answers 1 for this joint, and numbers outside 0 to 7, negative ones included, answer 0
    // instead of failing.
    const std::vector<Case> cases = {
        {0, false, 1.0}, {0, true, 1001.0}, {1, false, 2.5},  {1, true, 1002.5}, {2, false, 3.0},
        {3, false, 4.0}, {4, false, 5.0},   {4, true, 1005.0}, {5, false, 6.0},  {6, false, 7.0},
        {7, false, 1.0}, {8, false, 0.0},   {-1, false, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(voduzavavedur::fluidJointQuantity(joint, c.imperial, &limit, c.quantity), c.expected)
            << "quantity " << c.quantity << (c.imperial ? " imperial" : "");
    }

    // A spring without a fluid joint answers 0 for every quantity, 7 included.
    const auto springOwner = std::make_unique<SpringML>();
    SpringML& spring = *springOwner;
    for (int q = 0; q <= 8; ++q) {
        EXPECT_EQ(spring.getFluidQuantity(false, &limit, q), 0.0) << q;
    }
}

TEST(SpringComputationsTest, CrackPermeabilityIsThatOfAPlaneAcrossTheSpring) {
    kavoro::SymTensor t(1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    voduzavavedur::addCrackPermeability(t, DVect(0.6, 0.8, 0.0), 2.0);
    // The plane adds k (I - n n^T) with n = (0.6, 0.8, 0) and k = 2: xx grows by (1 - 0.36) x 2,
    // yy by (1 - 0.64) x 2, zz by the full 2, and xy by -0.48 x 2 = -0.96. Flow along the normal
    // gains nothing.
    const double expected[6] = {1.0 + 0.64 * 2.0, 1.0 + 0.36 * 2.0, 3.0, -0.96, 0.0, 0.0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(t[i], expected[i], 1e-15) << "component " << i;
    }

    // A spring without a fluid joint adds nothing and says so.
    Pair p;
    // Six different values, so a change to any component or a swap of two would break the
    // comparison below.
    kavoro::SymTensor unchanged(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
    const double zero = 0.0;
    EXPECT_FALSE(p.spring->addPermeabilityContribution(p.lattice, &unchanged, &zero, true));
    EXPECT_EQ(unchanged, kavoro::SymTensor(1.0, 2.0, 3.0, 4.0, 5.0, 6.0));
}

TEST(SpringComputationsTest, LabelIsTheClusterOfTheFirstEndNodeOnAPath) {
    Pair p;
    // Makes a cluster whose constructor arguments are mere filler; the label depends on the
    // indices set afterwards. The caller owns the result and has to keep it, since the nodes are
    // given a raw pointer.
    auto cluster = [](int c, int s, int b) {
        auto clust = std::make_unique<voduzavavedur::Clust>(nullptr, DVect(), 1.0, QVector<QPair<double, double>>(),
                                                            0, 1, false, 0, 0.0, 0.0, 0.0, 0, 0, DVect(), DVect(),
                                                            QString());
        clust->setIndices(c, s, b);
        return clust;
    };
    // The label lists the three indices in reverse order, each raised by one: (2, 0, 1) becomes
    // "2-1-3" and (0, 3, 0) becomes "1-4-1". The first triple is unsymmetrical, so it exposes a
    // wrong order.
    const auto a = cluster(2, 0, 1);
    const auto b = cluster(0, 3, 0);
    EXPECT_EQ(p.spring->getLabel(p.lattice), "None");
    // The second node gets its path first to show the fallback. Once the first node has a path
    // too, its cluster takes over.
    p.n2->setConnectivityPath(b.get(), 2);
    EXPECT_EQ(p.spring->getLabel(p.lattice), "1-4-1");
    p.n1->setConnectivityPath(a.get(), 1);
    EXPECT_EQ(p.spring->getLabel(p.lattice), "2-1-3");
}

// ---------------------------------------------------------------- records springs and the lattice point to

TEST(LatticeRecordsTest, InterfaceUnitsOfJointsContactsAndBoreholes) {
    JointProp joint;
    // Records hold Pa. The getters divide by 1e6 for metric output and give psi for imperial, here
    // about 362.6.
    joint.cohesion = 2.5e6;
    joint.tensileStrength = 1e6;
    EXPECT_EQ(joint.getCohesion(false), 2.5);  // MPa, not Pa
    EXPECT_NEAR(joint.getCohesion(true), 2.5e6 * 0.0001450377438972831, 1e-9);
    EXPECT_EQ(joint.getTensileStrength(false), 1.0);

    // A contact as the readers get it from its flat joint.
    voduzavavedur::FlatJoint flat(1);
    flat.contacts.setForce(0, DVect(10.0, 0.0, -20.0));
    // The state is 0 for an intact contact and 1 for a broken one. The contact is fetched again
    // after each change, so the checks see the current values of the flat joint.
    EXPECT_EQ(flat.getContact(0).getState(), 0);
    flat.contacts.setBroken(0, true);
    EXPECT_EQ(flat.getContact(0).getState(), 1);
    EXPECT_NEAR(flat.getContact(0).getForce(true).z(), -20.0 * 0.2248089, 1e-12);
    EXPECT_EQ(flat.getContact(0).getForce(false), DVect(10.0, 0.0, -20.0));

    voduzavavedur::Borehole borehole;
    // Unlike the joint getters, the metric side of a borehole returns the stored number unscaled,
    // pressure in Pa included; just the imperial side converts.
    borehole.injectionRate = 0.01;
    borehole.radius = 0.1;
    borehole.pressure = 1e6;
    EXPECT_NEAR(borehole.getInjectionRate(true), 3.7738864623, 1e-12);
    EXPECT_EQ(borehole.getInjectionRate(false), 0.01);
    EXPECT_NEAR(borehole.getRadius(true), 0.3280839895013123, 1e-15);
    EXPECT_NEAR(borehole.getPressure(true), 145.0377438972831, 1e-9);
    EXPECT_EQ(borehole.getPressure(false), 1e6);

    EXPECT_NEAR(voduzavavedur::feetToMeters(10.0), 3.048, 1e-15);
    EXPECT_NEAR(voduzavavedur::inchesToMetres(2.0), 0.0508, 1e-16);
}

TEST(LatticeRecordsTest, JointRecordsTakeTheirSetsValuesInSI) {
    Lattice lattice(nullptr);
    voduzavavedur::JointSetStat set;
    // The same set feeds both records, so differences in the derived values come from the last
    // argument of createJointProp. Metric stiffnesses are multiplied by 1e9 and field ones by
    // 22620.5709, so 10 becomes 1e10 or 226205.709.
    set.normalStiffness = 10.0;    // GPa/m or psi/ft
    set.shearStiffness = 4.0;
    set.dilationAngle = 45.0;      // degrees
    set.zeroDilationSlip = 24.0;   // mm, or in
    const JointProp* metric =
        lattice.createJointProp(DVect(0.0, 0.0, 1.0), 30.0, 1e6, 5e5, 7, set, "Set A", 3u, false);
    const JointProp* field = lattice.createJointProp(DVect(1.0, 0.0, 0.0), 20.0, 2e6, 6e5, 8, set, "Set B", 4u, true);
    // Indices follow the order of creation. The first pointer is still read after the second
    // record was added, so records must not move when the list grows.
    EXPECT_EQ(metric->index, 0);
    EXPECT_EQ(field->index, 1);
    EXPECT_EQ(metric->normalStiffness, 1e10);
    EXPECT_EQ(metric->shearStiffness, 4e9);
    EXPECT_NEAR(metric->dilationTangent, 1.0, 1e-15);
    EXPECT_NEAR(metric->zeroDilationSlip, 0.024, 1e-17);
    EXPECT_NEAR(field->normalStiffness, 226205.709, 1e-9);
    EXPECT_NEAR(field->shearStiffness, 90482.2836, 1e-9);
    EXPECT_NEAR(field->dilationTangent, 1.0, 1e-15);
    EXPECT_EQ(field->zeroDilationSlip, 2.0);
    EXPECT_EQ(metric->areaFactor, 1.0);
    EXPECT_EQ(field->jointNumber, 8);
    EXPECT_EQ(field->jointId, 4u);
    EXPECT_EQ(field->jointSetName, "Set B");
    EXPECT_EQ(lattice.jointProps().size(), 2u);
}

TEST(LatticeRecordsTest, RestoredJointRecordsFollowTheOnesAlreadyThere) {
    Lattice source(nullptr);
    const voduzavavedur::JointSetStat set;
    JointProp* saved = source.createJointProp(DVect(0.0, 1.0, 0.0), 35.0, 3e6, 1e6, 9, set, "Set C", 21u, false);
    // These values are changed after creation, so they no longer match what the joint set yields.
    // A restore that derived them again instead of reading them would fail below.
    saved->areaFactor = 0.25;
    saved->normalStiffness = 5e9;
    saved->dilationTangent = 0.1;
    // One stream serves both directions: the writing archive fills it and the reading one starts
    // at its beginning. Binary mode keeps the bytes unaltered.
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    voduzavavedur::Archive out(stream, true);
    EXPECT_EQ(source.archiveJointProps(out), 1);
    // Pins the size at 118 bytes, so adding, dropping or widening a saved field is noticed here.
    // The name's share varies with its length.
    EXPECT_EQ(stream.str().size(), 4u + 108u + 6u);  // "Set C" and its terminating zero

    Lattice target(nullptr);
    // Occupies index 0, the index the saved record had in its source, so the restored record has
    // to be given a new one.
    target.createJointProp(DVect(), 0.0, 0.0, 0.0, 1, set, "first", 1u, false);
    voduzavavedur::Archive in(stream, false);
    // The result counts the records transferred, not those in the list, which holds two
    // afterwards.
    EXPECT_EQ(target.archiveJointProps(in), 1);
    // Stops the test on a wrong size, because the next line accesses element 1.
    ASSERT_EQ(target.jointProps().size(), 2u);
    const JointProp& r = *target.jointProps()[1];
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.normal, DVect(0.0, 1.0, 0.0));
    EXPECT_EQ(r.frictionAngle, 35.0);
    EXPECT_EQ(r.cohesion, 3e6);
    EXPECT_EQ(r.tensileStrength, 1e6);
    EXPECT_EQ(r.jointNumber, 9);
    EXPECT_EQ(r.areaFactor, 0.25);
    EXPECT_EQ(r.normalStiffness, 5e9);  // the saved value, not one of the empty joint set
    EXPECT_EQ(r.dilationTangent, 0.1);
    EXPECT_EQ(r.jointSetName, "Set C");
    EXPECT_EQ(r.jointId, 21u);
}

}  // namespace springcomputations_test
