// The pore pressure a seam sets inside it when the model is built: the springs whose first end
// node lies in the seam take the seam's pressure, which grows with the depth below the seam's
// top; the other springs take the model's initial pressure.

#include "facadetesting.h"
#include "smallblock.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace seamporepressure_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

TEST(SeamPorePressure, SpringsInASeamTakeItsPressureAndGradientTheOthersTheModels) {
    struct Case {
        const char* name;
        bool byElevation;  // the model's initial pressure grows with depth too
        bool oilField;     // the description is switched to oil-field units before the build
    } cases[] = {
        {"uniform", false, false},
        {"by elevation", true, false},
        {"oil-field units", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facadetest::facade().setCanceled(false);
        ModelData model;
        smallblock::describe(model, 2.0, 25.0, true);
        smallblock::addWater(model);
        model.fluidSettings.uniformPressure = 5e5;  // Pa
        model.fluidSettings.applyPressureGradient = c.byElevation;
        model.fluidSettings.gradientPressure = 1e4;  // Pa/m
        model.fluidSettings.pressureGradientElevation = 0.0;
        model.fluidSettings.resetPressureType = 4;  // the matrix
        // A horizontal layer 0.6 m thick through the middle of the block (z from -2 to 0), at
        // 2 MPa growing by 0.01 MPa a metre from 0.1 m below its top.
        auto* seam = new voduzavavedur::Seam;
        seam->setMaterial("Granite");
        seam->setOrigin(DVect(-1.0, 0.0, -1.0));
        seam->setThickness(0.6);
        seam->setPressureActive(true);
        seam->setConstantPressure(2.0);        // MPa
        seam->setApplyPressureGradient(true);
        seam->setPressureGradient(0.01);      // MPa/m
        seam->setGradientElevation(0.1);      // m
        model.seams.push_back(seam);
        if (c.oilField) {
            model.convertTables(true);
            model.convertPageValues(true);
            model.useFieldUnits = true;
        }
        // The seam's values in Pa, Pa/m and m, read as the description holds them.
        const double pressure = seam->getConstantPressure() * (c.oilField ? 6894.757 : 1e6);
        const double gradient = seam->getPressureGradient() * (c.oilField ? 22620.5709 : 1e6);
        const double offset = c.oilField ? seam->getGradientElevation() * 0.3048 : seam->getGradientElevation();

        kavoro::RecordingOutput out;
        Global g(&out);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        // The build found the seam's top among its nodes, inside the layer's upper half.
        const double top = seam->getTopElevation();
        ASSERT_GT(top, -1.0);
        ASSERT_LT(top, -0.7);

        const voduzavavedur::Lattice& lattice = *g.lattice();
        int inSeam = 0, outside = 0;
        for (const SpringML* s : lattice.getSprings()) {
            const Node& n1 = *lattice.getNodes()[s->end1()];
            const Node& n2 = *lattice.getNodes()[s->end2()];
            if (n1.isInLayer() && n1.getLayerIndex() == 0) {
                ++inSeam;
                const double expected = pressure + gradient * (std::abs(n1.position().z() - top) - offset);
                EXPECT_NEAR(s->porePressure(), expected, 1e-9 * expected) << "spring " << s->getId();
            } else {
                ++outside;
                const double zm = 0.5 * (n1.position().z() + n2.position().z());
                const double expected = c.byElevation ? 5e5 + 1e4 * (0.0 - zm) : 5e5;
                EXPECT_NEAR(s->porePressure(), expected, 1e-6) << "spring " << s->getId();
            }
        }
        EXPECT_GT(inSeam, 100);
        EXPECT_GT(outside, 100);
    }
}

} // namespace seamporepressure_test
