// The post-processing run and the lattice reset on the small dataset run a few steps through
// the kernel: result names, the results folder, refused names, the node listing, and the
// changes a reset applies or names as not applied.
#include "kerneltesting.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/postprocess.h"
#include "studies/resetlattice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace postprocess_reset_test {

using kavoro::RecordingOutput;
using Kind = kavoro::RecordingOutput::Kind;
using namespace voduzavavedur;
using kerneltest::linesOf;

using SmallCubeResults = kerneltest::SmallCubeRun;

// The dataset path gives the files only its base name: "elsewhere/Well_A.XML" becomes "Well_A", so
// its folder and its upper-case extension both go, and the output lands in post_process under the
// results folder.
TEST_F(SmallCubeResults, PostProcessingNamesFilesAfterTheDatasetAndRefusesNamesThatLeaveTheFolder) {
    // A results folder whose own name ends in ".xml" keeps it.
    const QString folder = dir.filePath("runs.xml");
    ASSERT_TRUE(QDir().mkpath(folder));
    PostProcess process;
    process.setOutputMicroseismicity(true);
    process.setOutputHistories(true);
    process.setOutputFluidElements(true);
    // Joined to the results folder, this name would climb one level into dir, which is where the
    // test later checks that no file appeared.
    process.setOutputFluidElemFileName("../escape.csv");
    process.setOutputMcUsingGrid(true);
    process.setOutputMcGridGenerate(true);
    process.setOutputMcGridEdge(2.5);
    process.setOutputMcGridExtent(kavoro::DCube(-5, 0, -2.5, 2.5, -5, 0));
    const QString failures = k.runPostProcessing(process, folder, "elsewhere/Well_A.XML");

    // The event file carries the time in its name with six significant digits; the test must
    // format it the same way or it would look for another file.
    const QString time = QString::number(k.simulationTime(), 'g', 6);
    const QString events = folder + "/post_process/Well_A_" + time + "_mseis.csv";
    EXPECT_EQ(linesOf(events), (QStringList{"X, Y, Z, Layer, Time, Type, Moment, Energy, Magnitude, Labels", ""}));
    // The generated grid has no time in its name; no history file without histories, no
    // maximum-value file in a single process, no grid statistics without a fluid network.
    EXPECT_EQ(QDir(folder + "/post_process").entryList(QDir::Files),
              (QStringList{"Well_A_" + time + "_mseis.csv", "Well_A_temp-grid.cor"}));
    // Each pair of the extent spans 5 and the edge is 2.5, which gives two cells per axis: 2 * 2 *
    // 2 = 8 cells of five lines, 40 in all.
    EXPECT_EQ(linesOf(folder + "/post_process/Well_A_temp-grid.cor").size(), 2 * 2 * 2 * 5);
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.csv")));
    // One refused or impossible output does not stop the others: the returned text gathers the
    // three failures while the event file and the grid are still written.
    EXPECT_TRUE(failures.contains("\"../escape.csv\" is refused")) << failures.toStdString();
    EXPECT_TRUE(failures.contains("There are no history records available")) << failures.toStdString();
    EXPECT_TRUE(failures.contains("Unable to find 'Fluid Joint Container'")) << failures.toStdString();
    EXPECT_TRUE(out.texts(Kind::Information).contains("Creating microseismicity result file\n"));
    const auto& entries = out.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().kind, Kind::WaitNotice);
}

TEST_F(SmallCubeResults, NodeListingHasOneRowPerPositionIdentifierInAscendingOrder) {
    const QString file = dir.filePath("nodes.csv");
    ASSERT_TRUE(k.exportNodes(file));
    const QStringList lines = linesOf(file);
    // The first 2 is the two header lines. Nodes that share a position identifier share a row, so
    // the rows may be fewer than the nodes but not more.
    ASSERT_GT(lines.size(), 2 + k.getNNodes() / 2);
    ASSERT_LE(lines.size(), 2 + k.getNNodes());
    EXPECT_EQ(lines[0], "gID, Location(m), , ,Displacement(m), , ,Velocity(m/s), , ");
    EXPECT_EQ(lines[1], "gID, x, y, z, x, y, z, x, y, z");
    // Starting at -2 lets the first identifier be -1 or above; the strict comparison in the loop
    // then rejects a repeated identifier as well as a descending one.
    qint64 previous = -2;
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(", ");
        ASSERT_EQ(fields.size(), 10) << lines[i].toStdString();
        const qint64 id = fields[0].toLongLong();
        EXPECT_GT(id, previous);
        previous = id;
    }
}

TEST_F(SmallCubeResults, ResetAppliesTheRunSettingsAndReportsThem) {
    ResetLattice changes;
    changes.resetSimulationTimeOn = true;
    changes.resetSimulationTimeTo = 10.0;
    changes.storeSpringForces = true;
    changes.fluidTimeStepFactorActive = true;
    changes.fluidTimeStepFactor = 0.5;
    changes.resetNodeDisplacement = true;
    ASSERT_TRUE(reset(changes));
    EXPECT_DOUBLE_EQ(k.simulationTime(), 10.0);
    EXPECT_DOUBLE_EQ(model.fluidTimeStepFactor, 0.5);
    EXPECT_FALSE(k.allowStoreForces()) << "the forces were stored and locked";
    const QStringList info = out.texts(Kind::Information);
    // The whole report is one message with a line per item, so it is split first and each check
    // below matches a complete line, counts included.
    ASSERT_EQ(info.size(), 1);
    const QStringList messages = info[0].split('\n');
    EXPECT_TRUE(messages.contains("Simulation time was set to 10 seconds"));
    EXPECT_TRUE(messages.contains(QString("Store spring forces was performed on %1 springs").arg(k.getSpringCount())));
    EXPECT_TRUE(messages.contains(QString("Reset node displacemnet was performed on %1 nodes").arg(k.getNNodes())));
    EXPECT_TRUE(messages.contains("Microseismicity inactive"));
    EXPECT_TRUE(out.texts(Kind::Error).isEmpty());
}

// Four changes are requested and two of them fail, the pressure reset and the import. The reset
// returns false for these, yet the sub-lattice reset and the microseismicity toggle still take
// effect.
TEST_F(SmallCubeResults, ResetWhoseChangesCannotAllBeAppliedFailsAndNamesEachOne) {
    ResetLattice changes;
    changes.resetPressure = true; // the small model has no fracture fluid network
    changes.resetSubGrid = true;
    changes.toggleMicroseismicity = true;
    changes.importApertureOrProppantActive = true;
    changes.importProppantFileName = "../elements.csv";
    EXPECT_FALSE(reset(changes));
    const QStringList errors = out.texts(Kind::Error);
    // The pressure reset raises its own error first; the second message is the summary, which
    // counts both failures and gives the reason for each.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Reset Pressure Failed!");
    EXPECT_TRUE(errors[1].startsWith("Reset Lattice: 2 requested change(s) not applied:")) << errors[1].toStdString();
    EXPECT_TRUE(errors[1].contains("aperture or proppant import (The file name \"../elements.csv\" is refused"));
    EXPECT_FALSE(errors[1].contains("sub-lattice")) << "the sub-lattice reset is applied";
    EXPECT_TRUE(errors[1].contains("pressure reset (the model has no fracture fluid network)"));
    // What could be applied was applied.
    EXPECT_TRUE(out.texts(Kind::Information).value(0).contains("Microseismicity active"));
    // On an empty list value(0) yields an empty string, so a missing report fails the check
    // instead of indexing past the end.
    EXPECT_TRUE(out.texts(Kind::Information).value(0).split('\n').contains("Sub-lattice was reset"));
    ASSERT_FALSE(out.entries().empty());
    EXPECT_EQ(out.entries().back().kind, Kind::WaitNotice);
}

// Setting a model after resetModel does not make a running simulation, so the reset must refuse
// and say why.
TEST(LatticeReset, NeedsASafeRunningModel) {
    Kernel& k = kerneltest::kernel();
    RecordingOutput out;
    k.setOutput(&out);
    k.resetModel();
    ModelData model;
    k.setModelData(&model);
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    EXPECT_FALSE(k.resetLattice(false, ResetLattice(), QString(), batch, study));
    EXPECT_EQ(out.texts(Kind::Error),
              QStringList{"Reset Lattice failed! You need to start a simulation before running this tool."});
    // The kernel outlives this test while model and out are locals, so both pointers are cleared
    // before they dangle. The checks above are EXPECTs, which do not return early and skip this.
    k.setModelData(nullptr);
    k.setOutput(nullptr);
}

TEST(ParamResults, SummaryOfTheMaximumValueFiles) {
    QTemporaryDir dir;
    // The file closes when the lambda returns, so its text is on disk before the kernel reads it.
    // A failed ASSERT leaves only the lambda, not the test.
    const auto write = [&](const char* name, const char* text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(text);
    };
    write("a_fracArea.csv", "c1,c2\n1,2");
    write("b_fracArea.csv", "c1,c2\n3,4");
    write("a_peakPress.csv", "p1\n9");
    write("other.csv", "x\ny");
    Kernel& k = kerneltest::kernel();
    const QString path = dir.filePath("study.xml");
    // Only the folder of this path matters, as study.xml is never created. The two fracture area
    // files merge under one header, giving rows "1,2" and "3,4"; other.csv matches neither kind
    // and is left out.
    EXPECT_EQ(k.createParamResults(path, false, true),
              (QStringList{"Fracture area for clusters:", "c1,c2", "1,2", "3,4"}));
    // The first flag adds the peak pressure section after the fracture area one, which the second
    // flag selects.
    EXPECT_EQ(k.createParamResults(path, true, true), (QStringList{"Fracture area for clusters:", "c1,c2", "1,2", "3,4",
                                                                   "Peak pressure for clusters:", "p1", "9"}));
    // With both flags off the notice comes back even though matching files exist.
    EXPECT_EQ(k.createParamResults(path, false, false), QStringList{"No statistics found."});
}

}  // namespace postprocess_reset_test
