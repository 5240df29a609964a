// The fluid a pumped model takes in stays in its fracture network: the dataset is read and
// run through the kernel, and the fluid the network's joints hold after every step, plus what
// leaked off, is the fluid the borehole delivered.

#include "flowtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using flowtest::NetworkFluid;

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
    constexpr double kRate = 0.02;
    struct Case {
        const char* what;
        const char* flawAperture;  // m
        double span;               // s
    };
    // The thinner flaw first takes some 19 ml to fill what the cluster holds open: it breaks later.
    for (const Case& c : {Case{"the flaw as shipped, as wide as the cluster holds it open", "0.0001", 0.0022},
                          Case{"a flaw ten times thinner than the cluster holds it open", "0.00001", 0.003}}) {
        SCOPED_TRACE(c.what);
        QByteArray dataset = flowtest::withItem(flowtest::radialExample(), "initial injection rate", "0.02");
        dataset = flowtest::withItem(dataset, "final injection rate", "0.02");
        dataset = flowtest::withItem(dataset, "aperture", c.flawAperture);
        ASSERT_FALSE(dataset.isEmpty());
        flowtest::PumpedRun run(dataset);
        ASSERT_TRUE(run.build()) << run.error.toStdString();
        // The fluid the dataset's flaw holds before any pumping.
        const NetworkFluid before = run.fluid();
        double delivered = 0.0, firstDelivery = 0.0, worst = 0.0, worstTime = 0.0;
        {
            flowtest::DeliveredFluid tally(*run.mutableGlobal());
            tally.watchBalance(before);
            ASSERT_TRUE(run.cycle(c.span)) << run.error.toStdString();
            delivered = tally.volume;
            firstDelivery = tally.firstDelivery;
            worst = tally.worstDeparture;
            worstTime = tally.worstTime;
        }
        const NetworkFluid after = run.fluid();

        const double pumped = kRate * run.time();
        const double found = after.held - before.held + after.leaked - before.leaked;
        std::printf("%s: pumped %.6e m3 over %.6g s, delivered %.6e m3 from %.3g s; network %.6e -> %.6e m3, "
                    "leaked %.3e m3, %d -> %d joints; found - delivered %.4f %% at the end, worst %.4f %% at %.4g s\n",
                    c.what, pumped, run.time(), delivered, firstDelivery, before.held, after.held, after.leaked,
                    before.joints, after.joints, 100.0 * (found - delivered) / delivered, 100.0 * worst, worstTime);
        EXPECT_GE(after.joints, before.joints + 5) << "the fracture grew: new crack joints joined the network";
        EXPECT_GT(firstDelivery, 0.0);
        EXPECT_LT(firstDelivery, 5e-5) << "delivery starts in the run's first steps";
        EXPECT_NEAR(delivered, kRate * (run.time() - firstDelivery), 1e-9 * pumped)
            << "the borehole delivers the pumped rate";
        EXPECT_NEAR(found, delivered, 1e-3 * delivered);
        EXPECT_LT(worst, 1e-3) << "the network's fluid departed from the delivery at " << worstTime << " s";
    }
}

} // namespace
