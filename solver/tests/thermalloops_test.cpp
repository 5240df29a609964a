// The injected fluid's temperature front in the fracture network: the injected-fluid share
// carried along the pipes over one fluid step, worked out by hand on a three-joint chain; the
// share kept by a closed network; the cluster joints that keep theirs; and the front that
// gives a spring the injected fluid's temperature once.

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace springflags = voduzavavedur::springflags;

namespace thermalloops_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FluidJoint;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::Pipe;
using voduzavavedur::SpringML;

constexpr double kRock = 80.0;      // C
constexpr double kInjected = 20.0;  // C

// Joints at springs 0..n-1 with the given volumes and shares; pipes added by the test.
struct Network {
    Global global{nullptr};
    Lattice* lattice = nullptr;
    FluidJoint net;
    std::vector<FJoint*> joints;
    int nextPipe = 0;

    Network(const std::vector<double>& volumes, const std::vector<double>& shares) {
        global.values().injectedFluidTemperature = kInjected;
        lattice = global.createLattice();
        net.setLattice(lattice);
        for (std::size_t k = 0; k < volumes.size(); ++k) {
            auto* s = new SpringML;
            s->setEnd1(static_cast<int>(k));
            s->setEnd2(static_cast<int>(k) + 1);
            s->setTemperature(kRock);
            lattice->getSprings().append(s);
            auto* j = new FJoint(static_cast<std::int64_t>(k));
            j->spring = s;
            s->setFluidJoint(j);
            j->volume = volumes[k];
            j->secondaryValue = shares[k];
            net.fjoints().add(j);
            joints.push_back(j);
        }
    }
    // q > 0 carries fluid from joint b into joint a.
    Pipe* pipe(std::size_t a, std::size_t b, double q) {
        auto* p = new Pipe(nextPipe++);
        p->joint1 = joints[a];
        p->joint2 = joints[b];
        p->flowRate = q;
        net.pipes().add(p);
        return p;
    }
    void step(double dt) {
        net.setFTimeStep(dt);
        net.transportInjectedFraction();
        net.applyInjectedFraction(&global);
    }
    double carried() const {
        double sum = 0.0;
        for (const FJoint* j : joints) sum += j->secondaryValue * j->volume;
        return sum;
    }
};

TEST(InjectedFluidFront, OneStepOnAChainByHand) {
    // Volumes 2, 1, 4 (x 1e-6 m3), shares 0.3, 0.8, 0.2, dt 0.5 ms.  Pipe A-B carries 1e-3 m3/s
    // from B into A: 0.5e-3 x 1e-3 x 0.8 = 4e-7 m3 of injected fluid, A +0.2, B -0.4.  Pipe B-C
    // carries 2e-4 m3/s from B into C: 0.5e-3 x 2e-4 x 0.8 = 8e-8 m3, B -0.08, C +0.02.
    Network n({2e-6, 1e-6, 4e-6}, {0.3, 0.8, 0.2});
    n.pipe(0, 1, 1e-3);
    n.pipe(1, 2, -2e-4);
    const double before = n.carried();
    n.step(0.5e-3);
    EXPECT_NEAR(n.joints[0]->secondaryValue, 0.5, 1e-12);
    EXPECT_NEAR(n.joints[1]->secondaryValue, 0.32, 1e-12);
    EXPECT_NEAR(n.joints[2]->secondaryValue, 0.22, 1e-12);
    EXPECT_NEAR(n.carried(), before, 1e-18);
    // A reached half: its spring takes the injected fluid's temperature; the others keep the
    // rock's (B held 0.8 before the step but not after it).
    EXPECT_EQ(n.joints[0]->spring->temperature(), kInjected);
    EXPECT_TRUE(n.joints[0]->temperatureFront);
    EXPECT_EQ(n.joints[1]->spring->temperature(), kRock);
    EXPECT_FALSE(n.joints[1]->temperatureFront);
    EXPECT_EQ(n.joints[2]->spring->temperature(), kRock);

    // The front is imposed once: a spring that has since changed is left alone.
    n.joints[0]->spring->setTemperature(50.0);
    for (Pipe* p : n.net.pipes()) p->flowRate = 0.0;
    n.step(0.5e-3);
    EXPECT_EQ(n.joints[0]->spring->temperature(), 50.0);
    EXPECT_NEAR(n.joints[1]->secondaryValue, 0.32, 1e-12) << "no flow, no change";
}

TEST(InjectedFluidFront, ClosedNetworkKeepsItsInjectedFluid) {
    // A ring of five joints with flows both ways, over many steps: what one joint gives its
    // neighbour takes, so the injected volume stays; a joint of no volume and a pipe with an
    // inactive end pass nothing.
    Network n({1e-6, 3e-6, 2e-6, 5e-6, 4e-6, 0.0}, {1.0, 0.0, 0.5, 0.1, 0.0, 0.7});
    n.pipe(0, 1, -2e-4);
    n.pipe(1, 2, 1e-4);
    n.pipe(2, 3, -3e-4);
    n.pipe(3, 4, 2e-4);
    n.pipe(4, 0, 1e-4);
    n.pipe(5, 0, 1e-3);  // joint 5 has no volume
    const double before = n.carried();
    for (int i = 0; i < 50; ++i) n.step(1e-3);
    EXPECT_NEAR(n.carried(), before, 1e-15 * before + 1e-20);
    EXPECT_EQ(n.joints[5]->secondaryValue, 0.7);
    EXPECT_NE(n.joints[4]->secondaryValue, 0.0) << "the share went round the ring";

    // An inactive spring's joint takes no part: its pipes carry nothing.
    n.joints[2]->spring->addFlags(springflags::kInactive);
    const double s1 = n.joints[1]->secondaryValue;
    const double s2 = n.joints[2]->secondaryValue;
    const double s3 = n.joints[3]->secondaryValue;
    n.net.pipes()[0]->flowRate = 0.0;  // joint 1 now only meets joint 2
    n.net.pipes()[3]->flowRate = 0.0;  // joint 3 now only meets joint 2
    n.step(1e-3);
    EXPECT_EQ(n.joints[1]->secondaryValue, s1);
    EXPECT_EQ(n.joints[2]->secondaryValue, s2);
    EXPECT_EQ(n.joints[3]->secondaryValue, s3);
}

TEST(InjectedFluidFront, ClusterJointsKeepTheirShare) {
    // Joints 0 and 1 lie in a cluster: their share does not change whatever flows; one that
    // holds injected fluid imposes its temperature, one that holds little does not.  Joint 2,
    // outside, takes what joint 0 sends it.
    Network n({1e-6, 1e-6, 1e-6}, {1.0, 0.3, 0.0});
    Clust* cluster = n.lattice->addCluster(n.lattice->addBorehole(0.1, 0.0, 0.0), DVect(), 1.0, {}, 0, true, 0, 0.0,
                                           0.0, 0.0, 0, 0, DVect(0.0, 0.0, -1.0), DVect(0.0, 0.0, 1.0),
                                           QStringLiteral("Stage 1"));
    n.joints[0]->spring->setConnectivityPath(cluster);
    n.joints[1]->spring->setConnectivityPath(cluster);
    n.pipe(2, 0, 1e-4);  // 1e-3 x 1e-4 x 1.0 = 1e-7 m3 into joint 2: +0.1
    n.pipe(1, 2, 1e-4);  // from 2 (share 0) into 1: nothing
    n.step(1e-3);
    EXPECT_EQ(n.joints[0]->secondaryValue, 1.0);
    EXPECT_EQ(n.joints[1]->secondaryValue, 0.3);
    EXPECT_NEAR(n.joints[2]->secondaryValue, 0.1, 1e-12);
    EXPECT_EQ(n.joints[0]->spring->temperature(), kInjected);
    EXPECT_EQ(n.joints[1]->spring->temperature(), kRock);
    EXPECT_EQ(n.joints[2]->spring->temperature(), kRock);
}

}  // namespace thermalloops_test
