// The fluid a pumped model takes in stays in its fracture network: the dataset is read and
// run through the kernel, and the fluid the network's joints hold at the end, plus what
// leaked off, is the fluid the borehole delivered.

#include "flowtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using flowtest::NetworkFluid;

// The radial example pumped at 20 l/s for 2.2 ms: the starter flaw fills through the
// cluster, its rim breaks at about 1.1 ms and some ten cracks join the network.  Every
// exchange inside the network moves fluid from one joint to another, so the borehole is the
// only way in (leak-off, off here, the only way out).  The joints' hold grows by what the
// borehole delivered to within the round-off of the sums; 0.2 % leaves room for the one
// sub-step in which the cluster's joints may take a rate that the step's start did not show,
// and is far below what a crack created full adds (about 6e-8 m3, 0.15 % of the 44 l
// pumped, each).  The fluid the cluster's joints hold when the model is built (they are
// opened to 0.1 mm for the injection) is the wellbore's, there before pumping: the balance
// counts from it.  The borehole delivers the pumped rate from its third step on (the rate it
// sets in a step reaches the joints in the next, and the first step sets none): over the
// run's first two steps the pump's fluid does not reach the network.
TEST(FluidBalance, ThePumpedFluidIsFoundInTheNetworkAsTheFractureGrows) {
    constexpr double kRate = 0.02, kSpan = 0.0022;
    QByteArray dataset = flowtest::withItem(flowtest::radialExample(), "initial injection rate", "0.02");
    dataset = flowtest::withItem(dataset, "final injection rate", "0.02");
    ASSERT_FALSE(dataset.isEmpty());
    flowtest::PumpedRun run(dataset);
    ASSERT_TRUE(run.build()) << run.error.toStdString();
    const NetworkFluid before = run.fluid();
    double delivered = 0.0, firstDelivery = 0.0;
    {
        flowtest::DeliveredFluid tally(*run.mutableGlobal());
        ASSERT_TRUE(run.cycle(kSpan)) << run.error.toStdString();
        delivered = tally.volume;
        firstDelivery = tally.firstDelivery;
    }
    const NetworkFluid after = run.fluid();

    const double pumped = kRate * run.time();
    const double found = after.held - before.held + after.leaked - before.leaked;
    std::printf("pumped %.6e m3 over %.6g s, delivered %.6e m3 from %.3g s; network %.6e -> %.6e m3, leaked %.3e m3, "
                "%d -> %d joints; found - delivered %.4f %%\n",
                pumped, run.time(), delivered, firstDelivery, before.held, after.held, after.leaked, before.joints, after.joints,
                100.0 * (found - delivered) / delivered);
    EXPECT_GE(after.joints, before.joints + 5) << "the fracture grew: new crack joints joined the network";
    EXPECT_GT(firstDelivery, 0.0);
    EXPECT_LT(firstDelivery, 5e-5) << "delivery starts in the run's first steps";
    EXPECT_NEAR(delivered, kRate * (run.time() - firstDelivery), 1e-9 * pumped)
        << "the borehole delivers the pumped rate";
    EXPECT_NEAR(found, delivered, 2e-3 * delivered);
}

} // namespace
