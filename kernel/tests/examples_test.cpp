// The example datasets shipped with the console program read cleanly through the data-file
// reader and pass the checks that come before a run, so that a user who runs one meets no
// refusal and no warning.  They are not run here.
#include "kerneltesting.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <gtest/gtest.h>

namespace examples_test {

using namespace voduzavavedur;

TEST(Examples, ReadAndVerifyWithoutErrorsOrWarnings) {
    Kernel& k = kerneltest::kernel();
    for (const char* example :
         {"radial-point-injection/radial.xml", "horizontal-well-stage/stage.xml", "sub-lattice-pumping/pumping.xml"}) {
        SCOPED_TRACE(example);
        ModelData model;
        BatchSimulation batch;
        ParametricStudyData study(&batch);
        const DataFileReport report =
            k.loadXmlFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/") + example, &model, batch, &study, false);
        ASSERT_FALSE(report.failed()) << report.errors.join('\n').toStdString();
        EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join('\n').toStdString();
        // Every example pumps through a borehole: the console program runs it to the end of
        // the injection rows.
        ASSERT_FALSE(model.boreholes.empty());
        EXPECT_FALSE(model.boreholes.front().injectionRates.empty());

        QStringList errors, warnings;
        EXPECT_TRUE(k.verifyData(&model, errors, warnings)) << errors.join('\n').toStdString();
        for (const BatchSimulationData& step : batch.items)
            EXPECT_TRUE(k.verifyItemData(&model, &step, errors, warnings)) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }
}

}  // namespace examples_test
