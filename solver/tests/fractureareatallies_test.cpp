// The clusters' fracture-area tallies: the microcrack area of broken springs and the area of
// joint springs whose fluid joints a cluster reached, per layer bin, each spring counted once.

#include "fluidtesting.h"

#include "lattice/jointkernelsettings.h"
#include "lattice/jointprop.h"
#include "lattice/springkernels.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

namespace nodeflags = voduzavavedur::nodeflags;
namespace springflags = voduzavavedur::springflags;

namespace fractureareatallies_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::ICluster;
using voduzavavedur::JointProp;
using voduzavavedur::Node;
using voduzavavedur::SpringML;
using fluidtest::FluidModel;

// Resolution 0.5 m, resolution factor 1: the disc of a spring is pi 0.5^2 / 4.
constexpr double kDisc = std::numbers::pi * 0.0625;

// One cluster on the fluid test lattice, with both tally tables at hand. A test initialises the
// tallies before adding springs when the sums must come from later calls alone, and afterwards to
// see what the initialisation itself counts.
struct TallyRig : FluidModel {
    Clust* cluster = nullptr;
    // The springs get raw pointers to these; a unique_ptr for each keeps a JointProp at its
    // address while the vector grows.
    std::vector<std::unique_ptr<JointProp>> joints;

    TallyRig() {
        cluster = lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0, Clust::CasedCluster, 0,
                                      DVect(), DVect(), QString());
        lattice->setFluidNetwork(net.get());
    }
    // Runs before the base destroys its members, so the lattice no longer points to the network
    // when that goes.
    ~TallyRig() { lattice->setFluidNetwork(nullptr); }

    // A spring with a fluid joint in the cluster (none with inCluster false); its first end node
    // in the stored layer value layer.
    SpringML* addSpring(double x, std::int32_t layer = -1, bool seam = false, bool inCluster = true) {
        FJoint* j = addJoint(DVect(x, 0, 0), 1e-4);
        if (inCluster) j->cluster = cluster;
        Node& first = *lattice->getNodes()[j->spring->end1()];
        first.setStoredLayerValue(layer);
        if (seam) first.addFlags(nodeflags::kSeam);
        return j->spring;
    }
    void giveJoint(SpringML* spring, double areaFactor) {
        joints.push_back(std::make_unique<JointProp>());
        joints.back()->areaFactor = areaFactor;
        spring->setJoint(joints.back().get(), 0.0, 1e9, 1e9, false, 0.0, false, false);
    }
    // The lookup inserts an empty vector for a cluster that has no entry, so a test that must see
    // a missing entry reads the table itself.
    QVector<double>& tension() { return lattice->microcrackAreaHistoryA()[static_cast<ICluster*>(cluster)]; }
    QVector<double>& joint() { return lattice->microcrackAreaHistoryB()[static_cast<ICluster*>(cluster)]; }
};

TEST(FractureAreaTallies, BrokenSpringsAddAQuarterDiscToTheirLayerOnce) {
    struct Case {
        const char* name;
        std::int32_t layer;
        bool seam;
        int bin;  // -1: none
    };
    // With two layers there are three bins: bin 0 for no layer and bin n + 1 for layer n, so layer
    // 1 goes to bin 2. Seam 0 is stored as 1000000 and lands in bin 1; 1000002 without the seam
    // flag is domain 2 and lands in bin 2, with no one added. The value -3 would give -2, outside
    // the table.
    const Case cases[] = {
        {"no layer", -1, false, 0},
        {"layer 1", 1, false, 2},
        {"seam 0 stored above the seam base", 1000000, true, 1},
        {"finer domain 2 stored above the seam base", 1000002, false, 2},
        // No build writes a layer value below -1: such a node falls in no bin.
        {"damaged layer value", -3, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TallyRig rig;
        rig.lattice->initFractureAreaTallies(2, false, true);
        SpringML* s = rig.addSpring(0.0, c.layer, c.seam);
        s->setBroken(true);
        rig.lattice->tallyCrackArea(*s);
        rig.lattice->tallyCrackArea(*s);  // counted once
        ASSERT_EQ(rig.tension().size(), 3);
        // A quarter of the disc is pi x 0.0625 / 4, about 0.0491. Checking all three bins shows
        // that no other bin took it.
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(rig.tension()[k], k == c.bin ? 0.25 * kDisc : 0.0) << k;
        for (double v : rig.joint()) EXPECT_EQ(v, 0.0);
        // The mark is set even for the damaged layer value, where no bin took the area: it records
        // that the spring was handled, not that it added something.
        EXPECT_TRUE(s->hasFlag(springflags::kTensionAreaTallied));
    }
}

TEST(FractureAreaTallies, JointSpringsAddTheirDiscTimesTheAreaFactor) {
    TallyRig rig;
    rig.lattice->initFractureAreaTallies(0, false, true);
    SpringML* joint = rig.addSpring(0.0);
    rig.giveJoint(joint, 0.8);
    rig.lattice->tallyCrackArea(*joint);
    rig.lattice->tallyCrackArea(*joint);
    EXPECT_DOUBLE_EQ(rig.joint()[0], 0.8 * kDisc);
    EXPECT_EQ(rig.tension()[0], 0.0);

    // A broken joint spring is a crack along its joint: it is marked in the tension tally
    // without adding to it, and its joint area is not counted again.
    SpringML* brokenJoint = rig.addSpring(1.0);
    rig.giveJoint(brokenJoint, 0.8);
    brokenJoint->setBroken(true);
    rig.lattice->tallyCrackArea(*brokenJoint);
    EXPECT_TRUE(brokenJoint->hasFlag(springflags::kTensionAreaTallied));
    EXPECT_FALSE(brokenJoint->hasFlag(springflags::kJointAreaTallied));
    EXPECT_EQ(rig.tension()[0], 0.0);
    // Still the first spring's area alone. Both springs share the cluster and its single bin, so a
    // second count would show as 1.6 discs.
    EXPECT_DOUBLE_EQ(rig.joint()[0], 0.8 * kDisc);
}

TEST(FractureAreaTallies, SpringsOutsideTheTalliesAreNeitherCountedNorMarked) {
    struct Case {
        const char* name;
        bool tracking;
        bool inCluster;
        bool broken;
    };
    // The first two cases take away one condition each from a spring that would otherwise count;
    // the third is tracked and in the cluster but is neither broken nor a joint spring.
    const Case cases[] = {
        {"fracture area not tracked", false, true, true},
        {"fluid joint without cluster", true, false, true},
        {"intact spring without joint", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TallyRig rig;
        rig.lattice->initFractureAreaTallies(0, false, c.tracking);
        SpringML* s = rig.addSpring(0.0, -1, false, c.inCluster);
        s->setBroken(c.broken);
        rig.lattice->tallyCrackArea(*s);
        EXPECT_FALSE(s->hasFlag(springflags::kTensionAreaTallied | springflags::kJointAreaTallied));
        // Looping over whatever entries exist also accepts empty tables; an access through the rig
        // would add an entry.
        for (auto* tally : {&rig.lattice->microcrackAreaHistoryA(), &rig.lattice->microcrackAreaHistoryB()})
            for (const QVector<double>& perLayer : *tally)
                for (double v : perLayer) EXPECT_EQ(v, 0.0);
    }
}

TEST(FractureAreaTallies, InitialisationZeroesTheTablesAndCountsCracksAlreadyOpen) {
    TallyRig rig;
    Clust* second = rig.lattice->addCluster(nullptr, DVect(), 1.0, {}, 0, false, 1, 0.01, 0.8, 0.0,
                                            Clust::CasedCluster, 0, DVect(), DVect(), QString());
    SpringML* open = rig.addSpring(0.0, 0);
    open->setBroken(true);
    SpringML* elsewhere = rig.addSpring(1.0, 0, false, false);
    elsewhere->setBroken(true);
    // Stale content of the wrong length: one bin where one layer needs two, and four in the
    // stimulated areas below. The initialisation has to resize as well as zero.
    rig.tension() = {5.0};
    for (QVector<double>& perLayer : rig.lattice->stimulatedAreas()) perLayer = {1.0, 2.0, 3.0, 4.0};

    rig.lattice->initFractureAreaTallies(1, true, true);

    for (const QVector<double>& perLayer : rig.lattice->stimulatedAreas()) EXPECT_EQ(perLayer, QVector<double>(2, 0.0));
    // The open spring lies in layer 0, so its quarter disc is in bin 1. No tally call is made in
    // this test, so the initialisation counted it, and the old 5.0 is gone.
    const QVector<double> expected{0.0, 0.25 * kDisc};
    EXPECT_EQ(rig.tension(), expected);
    EXPECT_EQ(rig.joint(), QVector<double>(2, 0.0));
    // value() returns an empty vector for a missing key without inserting it, so equality with two
    // zeros proves that the entry exists.
    EXPECT_EQ(rig.lattice->microcrackAreaHistoryA().value(second), QVector<double>(2, 0.0));
    EXPECT_EQ(rig.lattice->microcrackAreaHistoryB().value(second), QVector<double>(2, 0.0));
    EXPECT_FALSE(elsewhere->hasFlag(springflags::kTensionAreaTallied));
}

TEST(FractureAreaTallies, AClusterWithoutATallyIsNotCounted) {
    TallyRig rig;
    rig.lattice->initFractureAreaTallies(0, false, true);
    rig.lattice->microcrackAreaHistoryA().clear();
    SpringML* s = rig.addSpring(0.0);
    s->setBroken(true);
    rig.lattice->tallyCrackArea(*s);
    // Empty after the call means that the tally looked the cluster up without inserting it.
    EXPECT_TRUE(rig.lattice->microcrackAreaHistoryA().isEmpty());
}

TEST(FractureAreaTallies, TheForceStepTalliesTheSpringsItApplies) {
    // The step takes the tracking flag from the running model, then tallies as it applies
    // each spring's forces.
    TallyRig rig;
    rig.lattice->initFractureAreaTallies(0, false, true);
    SpringML* s = rig.addSpring(0.0);
    s->setBroken(true);
    voduzavavedur::SpringMechRecord record;
    record.spring = s;
    rig.global->values().trackClusterFractureArea = false;
    rig.lattice->jointKernelSettings().refresh(rig.global.get(), nullptr);
    rig.lattice->applySpringForces(record);
    // The spring must also stay unmarked here, or the tracked steps below could not add its area.
    EXPECT_EQ(rig.tension()[0], 0.0);

    rig.global->values().trackClusterFractureArea = true;
    rig.lattice->jointKernelSettings().refresh(rig.global.get(), nullptr);
    rig.lattice->applySpringForces(record);
    rig.lattice->applySpringForces(record);
    EXPECT_DOUBLE_EQ(rig.tension()[0], 0.25 * kDisc);
}

}  // namespace fractureareatallies_test
