// The fluid a pumped model takes in stays in its fracture network: the dataset is read and
// run through the kernel, and the fluid the network's joints hold after every step, plus what
// leaked off, is the fluid the borehole delivered.

#include "flowtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace fluidbalance_test {

using flowtest::NetworkFluid;

// What a pumped run of the radial example showed: the fluid the borehole delivered against
// what the network gained, after every step and at the end.
struct Balance {
    double pumped = 0.0;         // m3, the rate times the run's time
    double delivered = 0.0;      // m3, what the borehole's rates delivered
    double firstDelivery = 0.0;  // s
    double found = 0.0;          // m3, the network's gain in fluid held plus leaked
    double worst = 0.0;          // largest |gain - delivered| / delivered after a step
    double worstTime = 0.0;      // s
    int jointsBefore = 0;
    int jointsAfter = 0;
    int unpipedNewJoints = 0;
    int mostSubSteps = 0;
};

// Pumps the radial example at rate (m3/s) for span (s), its flaw as wide as flawAperture.
Balance pumpRadialExample(const char* what, const QByteArray& rate, const QByteArray& flawAperture, double span) {
    Balance b;
    QByteArray dataset = flowtest::withItem(flowtest::radialExample(), "initial injection rate", rate);
    dataset = flowtest::withItem(dataset, "final injection rate", rate);
    dataset = flowtest::withItem(dataset, "aperture", flawAperture);
    EXPECT_FALSE(dataset.isEmpty());
    if (dataset.isEmpty()) return b;
    flowtest::PumpedRun run(dataset);
    EXPECT_TRUE(run.build()) << run.error.toStdString();
    if (run.global() == nullptr) return b;
    // The fluid the dataset's flaw holds before any pumping.
    const NetworkFluid before = run.fluid();
    {
        flowtest::DeliveredFluid tally(*run.mutableGlobal());
        tally.watchBalance(before);
        EXPECT_TRUE(run.cycle(span)) << run.error.toStdString();
        b.delivered = tally.volume;
        b.firstDelivery = tally.firstDelivery;
        b.worst = tally.worstDeparture;
        b.worstTime = tally.worstTime;
        b.unpipedNewJoints = tally.unpipedNewJoints;
        b.mostSubSteps = tally.mostSubSteps;
    }
    const NetworkFluid after = run.fluid();
    b.pumped = rate.toDouble() * run.time();
    b.found = after.held - before.held + after.leaked - before.leaked;
    b.jointsBefore = before.joints;
    b.jointsAfter = after.joints;
    std::printf("%s: pumped %.6e m3 over %.6g s, delivered %.6e m3 from %.3g s; network %.6e -> %.6e m3, "
                "leaked %.3e m3, %d -> %d joints (%d without a pipe when made), up to %d fluid sub-steps a "
                "step; found - delivered %.4f %% at the end, worst %.4f %% at %.4g s\n",
                what, b.pumped, run.time(), b.delivered, b.firstDelivery, before.held, after.held, after.leaked,
                before.joints, after.joints, b.unpipedNewJoints, b.mostSubSteps,
                100.0 * (b.found - b.delivered) / b.delivered, 100.0 * b.worst, b.worstTime);
    EXPECT_GT(b.firstDelivery, 0.0);
    EXPECT_LT(b.firstDelivery, 5e-5) << "delivery starts in the run's first steps";
    EXPECT_NEAR(b.delivered, rate.toDouble() * (run.time() - b.firstDelivery), 1e-9 * b.pumped)
        << "the borehole delivers the pumped rate";
    return b;
}

// The radial example pumped at 20 l/s for some 2 to 3 ms: the starter flaw fills through the
// cluster, its rim breaks and some ten cracks join the network.  Every exchange inside the
// network moves fluid from one joint to another, so the borehole is the only way in (leak-off,
// off here, the only way out), and after every step the joints' hold has grown by what the
// borehole delivered, to within the round-off of the sums (0.1 %).  Two ways the network
// could make fluid from nothing are in the table: a crack joint is made at an aperture of its
// own with no fluid in it, and the joints of the cluster are held open at 0.1 mm while they
// take the injection, wider than a flaw of 0.01 mm that its fluid fills: both owe the fluid
// of that volume until the inflow brings it.  The borehole delivers the pumped rate from its
// third step on (the rate it sets in a step reaches the joints in the next, and the first
// step sets none): over the run's first two steps the pump's fluid does not reach the network.
TEST(FluidBalance, ThePumpedFluidIsFoundInTheNetworkAfterEveryStepAsTheFractureGrows) {
    struct Case {
        const char* what;
        const char* flawAperture;  // m
        double span;               // s
    };
    // The thinner flaw first takes some 19 ml to fill what the cluster holds open: it breaks later.
    for (const Case& c : {Case{"the flaw as shipped, as wide as the cluster holds it open", "0.0001", 0.0022},
                          Case{"a flaw ten times thinner than the cluster holds it open", "0.00001", 0.003}}) {
        SCOPED_TRACE(c.what);
        const Balance b = pumpRadialExample(c.what, "0.02", c.flawAperture, c.span);
        EXPECT_GE(b.jointsAfter, b.jointsBefore + 5) << "the fracture grew: new crack joints joined the network";
        EXPECT_NEAR(b.found, b.delivered, 1e-3 * b.delivered);
        EXPECT_LT(b.worst, 1e-3) << "the network's fluid departed from the delivery at " << b.worstTime << " s";
    }
}

// The same example pumped at 50 l/s for 4 ms: the fracture grows by some 170 crack joints,
// the first of them within 1 ms.  Two things happen often over such a growth that the short
// runs above hardly see.  A crack breaks out of reach of every joint (no pipe when it is made):
// it is made full like any crack and owes that fluid, from the moment it is made, even though
// the volume pass only later gives a joint without pipes its disc.  And the steps take several
// fluid sub-steps, over which the joints widen after the step's volume pass: the fluid a joint
// takes in widens it by what that volume over the disc as it is now, not as the volume pass
// saw it.  Either made the network hold more than was pumped, by some 0.1 % after 1 ms and
// 0.5 % at the end; the balance holds to 0.1 % after every step throughout.
TEST(FluidBalanceSlow, ThePumpedFluidIsFoundInTheNetworkAfterEveryStepWhileSomeHundredCracksJoinIt) {
    const Balance b = pumpRadialExample("50 l/s for 4 ms", "0.05", "0.0001", 0.004);
    EXPECT_GE(b.jointsAfter, b.jointsBefore + 100) << "the fracture grew by some hundred crack joints";
    EXPECT_GT(b.unpipedNewJoints, 0) << "some cracks broke out of reach of every joint";
    EXPECT_GT(b.mostSubSteps, 1) << "the steps took several fluid sub-steps";
    EXPECT_NEAR(b.found, b.delivered, 1e-3 * b.delivered);
    EXPECT_LT(b.worst, 1e-3) << "the network's fluid departed from the delivery at " << b.worstTime << " s";
}

}  // namespace fluidbalance_test
