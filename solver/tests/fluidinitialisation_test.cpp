// The fluid initialisation of a first cycle: flow passes run until the fluid that the joints
// held at a boundary pressure let in balances what they let out, within the run's convergence
// factor.

#include "facadetesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "wellbore/clustervolumes.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace fluidinitialisation_test {

using voduzavavedur::FJoint;
using voduzavavedur::FluidSettings;
using voduzavavedur::Global;
using voduzavavedur::ModelData;

// A block crossed from its west face to its east face by one fracture plane, both faces held
// at a pressure, the west one higher: the plane carries a steady flow from west to east.
class FaceToFaceFlow : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        smallblock::describe(model, 2.0, 16.0, false);
        smallblock::addWater(model);
        model.flowCalibrationFactors.clear();  // conducting pipes
        model.rollerFarFieldBoundary = true;
        model.fluidSettings.boundaryPressureActive[FluidSettings::West] = true;
        model.fluidSettings.boundaryPressure[FluidSettings::West] = 2e6;
        model.fluidSettings.boundaryPressureActive[FluidSettings::East] = true;
        model.fluidSettings.boundaryPressure[FluidSettings::East] = 1e6;
        auto* plane = new voduzavavedur::JointSetRect;
        plane->addFracture({kavoro::DVect(-3.0, 0.0, 1.0), kavoro::DVect(1.0, 0.0, 1.0),
                            kavoro::DVect(1.0, 0.0, -3.0), kavoro::DVect(-3.0, 0.0, -3.0)},
                           1e-4, 1e11, 1e11);
        model.jointSets.push_back(plane);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    }
    void TearDown() override { facadetest::facade().setCanceled(false); }

    ModelData model;
    kavoro::RecordingOutput out;
    Global g{&out};

    // Runs the first cycle, whose fluid initialisation runs with the convergence factor given;
    // a cancel after twenty seconds ends a loop that would not end by itself.  True when the
    // initialisation ended by itself.
    bool firstCycle(double convergence) {
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            facadetest::facade().setCanceled(true);
        });
        watchdog.start(20000);
        g.cycle(1e-12, convergence, false, false, false, true, false, false, false);
        return !timedOut;
    }
};

TEST_F(FaceToFaceFlow, InitialisationRunsUntilInflowBalancesOutflow) {
    const voduzavavedur::FluidJoint& net = *g.fluidNetwork();
    int west = 0, east = 0;
    for (const FJoint* j : net.fjoints()) {
        if (j->state) continue;
        west += j->onWestFace;
        east += j->onEastFace;
    }
    ASSERT_GT(west, 0);
    ASSERT_GT(east, 0);
    voduzavavedur::FlowTotals totals;
    ASSERT_EQ(voduzavavedur::computeFlowTotals(*g.fluidNetwork(), totals), 0.0) << "nothing flows before";

    const double convergence = 0.01;
    ASSERT_TRUE(firstCycle(convergence)) << "the initialisation ended by itself";
    // The west face lets in what the east face lets out.
    const double imbalance = voduzavavedur::computeFlowTotals(*g.fluidNetwork(), totals);
    EXPECT_LT(totals.inflow, 0.0);
    EXPECT_GT(totals.outflow, 0.0);
    EXPECT_LE(imbalance, convergence);
}

} // namespace fluidinitialisation_test
