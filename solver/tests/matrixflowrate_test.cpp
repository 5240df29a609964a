// The matrix flow rate of a running model's springs: the pressure across a spring drives the
// model fluid through the rock between its end nodes, after the matrix sub-steps have gathered
// the nodes' mean pressures.

#include "facadetesting.h"
#include "smallblock.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace matrixflowrate_test {

using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

// A 2 m Voronoi block with matrix flow, water and a pore pressure that grows by 1e4 Pa a metre
// below z = 0 in every spring.
void describePressurisedBlock(ModelData& model) {
    smallblock::describe(model, 2.0, 50.0, true);
    model.matrixFlowOption = true;
    model.rockProperties["Granite"].permeability = 1e-15;  // m2
    smallblock::addWater(model);
    model.fluidSettings.applyPressureGradient = true;
    model.fluidSettings.uniformPressure = 1e6;
    model.fluidSettings.gradientPressure = 1e4;
    model.fluidSettings.pressureGradientElevation = 0.0;
    model.fluidSettings.resetPressureType = 4;  // the matrix
}

TEST(MatrixFlowRate, PressureAcrossASpringDrivesTheModelFluidFromTheHigherToTheLowerEnd) {
    facadetest::facade().setCanceled(false);
    kavoro::RecordingOutput out;
    ModelData model;
    describePressurisedBlock(model);
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    // The matrix sub-steps of the fluid steps gather the node pressures; the first fluid step
    // starts the matrix clock.
    for (int i = 0; i < 2; ++i)
        g.cycle(g.values().mechanicalTimeStep, 1.0, true, false, false, true, false, false, false);

    const voduzavavedur::Lattice& lattice = *g.lattice();
    const double flowCoefficient = 1.0 / (12.0 * 1e-3);  // water, 1 mPa s
    int across = 0;
    for (const SpringML* s : lattice.getSprings()) {
        const Node& n1 = *lattice.getNodes()[s->end1()];
        const Node& n2 = *lattice.getNodes()[s->end2()];
        const double q = s->getMatrixFlowRate(false);
        EXPECT_DOUBLE_EQ(q, s->getMatrixFlowRateSI(lattice, flowCoefficient));
        EXPECT_DOUBLE_EQ(s->getMatrixFlowRate(true), q * 377.38864623);
        const double drop = n1.meanPressure() - n2.meanPressure();
        if (std::abs(drop) < 1.0) continue;
        ++across;
        // Along the pressure drop: from end 1 to end 2 when end 1 is higher.
        EXPECT_GT(q * drop, 0.0) << "spring " << s->getId();
    }
    // Most springs have ends at different depths.
    EXPECT_GT(across, static_cast<int>(lattice.getSprings().size()) / 2);
}

} // namespace matrixflowrate_test
