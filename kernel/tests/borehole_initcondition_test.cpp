// A borehole of a built model edited while the model exists (the borehole dialog's road): the
// running model's borehole takes the new rate and pressure of its record at once, in SI units,
// and its wellbore head pumps the new rate; a scheduled head keeps its schedule; an id the
// model does not have changes nothing.

#include "kerneltesting.h"

#include "driver/global.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "modeldata/boreholes.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

namespace borehole_initcondition_test {

using voduzavavedur::Global;
using voduzavavedur::ModelData;

TEST(BoreholeInitialCondition, TheRunningBoreholeTakesTheRecordsRateAndPressureAndItsHeadPumpsTheRate) {
    struct Case {
        const char* name;
        bool oilField;
        bool scheduled;   // the dataset's injection rows drive the head
        double rate;      // the edited record's rate and pressure, in the description's units
        double pressure;
        double rateSI;    // m3/s and Pa
        double pressureSI;
    } cases[] = {
        {"constant rate", false, false, 0.004, 2e6, 0.004, 2e6},
        {"oil-field units", true, false, 2.0, 300.0, 2.0 * 0.0026497882, 300.0 * 6894.757},
        {"schedule", false, true, 0.004, 2e6, 0.004, 2e6},
    };
    voduzavavedur::Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    k.setOutput(&out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        voduzavavedur::BatchSimulation batch;
        ASSERT_FALSE(k.loadXmlFile(kerneltest::fixture("intactcluster.xml"), &model, batch, nullptr, false).failed());
        if (c.oilField) {
            model.convertTables(true);
            model.convertPageValues(true);
            model.useFieldUnits = true;
        }
        voduzavavedur::ZvBorehole& record = model.boreholes.front();
        if (!c.scheduled) {
            record.injectionRates.clear();
            record.injectionRate = c.oilField ? 0.5 : 0.001;  // bbl/min or m3/s
        }
        ASSERT_EQ(k.run(&model, false, 1e-5, true, false, true, false, false, false, {}), "");
        Global& g = *Global::instance;
        ASSERT_EQ(g.lattice()->boreholes().size(), 1u);
        const voduzavavedur::Borehole& borehole = *g.lattice()->boreholes().front();
        ASSERT_NE(g.getFBoreholeContainer(), nullptr);
        ASSERT_EQ(g.getFBoreholeContainer()->boreholes().size(), 1u);
        voduzavavedur::FluidBHNode& head = *g.getFBoreholeContainer()->boreholes().front()->head();
        const double rateBefore = borehole.injectionRate;
        const double pressureBefore = borehole.pressure;
        const double fixedBefore = head.fixedRate;

        // An id the model does not have.
        k.applyBoreholeInitCondition(record.id + 7, c.rate, c.pressure);
        EXPECT_EQ(borehole.injectionRate, rateBefore);
        EXPECT_EQ(borehole.pressure, pressureBefore);
        EXPECT_EQ(head.fixedRate, fixedBefore);

        k.applyBoreholeInitCondition(record.id, c.rate, c.pressure);
        EXPECT_NEAR(borehole.injectionRate, c.rateSI, 1e-12 * c.rateSI);
        EXPECT_NEAR(borehole.pressure, c.pressureSI, 1e-9 * c.pressureSI);
        EXPECT_NEAR(borehole.getPressure(c.oilField), c.pressure, 1e-9 * c.pressure);
        if (c.scheduled) {
            EXPECT_EQ(head.fixedRate, 0.0);
            EXPECT_EQ(head.inflow, 0.0);
            ASSERT_NE(head.schedule, nullptr);
        } else {
            EXPECT_NEAR(head.fixedRate, c.rateSI, 1e-12 * c.rateSI);
            EXPECT_EQ(head.inflow, head.fixedRate);
        }
        // The run goes on with it: a constant-rate head pumps the new rate.
        ASSERT_EQ(k.run(&model, false, 1e-5, true, false, true, false, false, false, {}), "");
        if (!c.scheduled) {
            EXPECT_NEAR(head.inflow, c.rateSI, 1e-12 * c.rateSI);
        }
        k.resetModel();
    }
    k.setOutput(nullptr);
}

} // namespace borehole_initcondition_test
