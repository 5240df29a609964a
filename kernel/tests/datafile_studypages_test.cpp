// The batch simulation page, the three parametric study pages and the merge files of a study.

#include "datafiletesting.h"

#include "datafile/datafileload.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cfloat>

namespace datafile_studypages_test {

using namespace voduzavavedur;
using datafiletesting::fixturePath;
using datafiletesting::modelWithPages;
using datafiletesting::page;
using kavoro::DCube;

QString group(const QString& content, const char* name = "batch 1") {
    return QStringLiteral("<group name=\"%1\">%2</group>").arg(QLatin1String(name), content);
}

QString item(const char* name, const char* value) {
    return QStringLiteral("<item name=\"%1\">%2</item>").arg(QLatin1String(name), QLatin1String(value));
}

const QString templateRow = QStringLiteral("<group name=\"batch\" prototype=\"yes\"/>");

TEST(BatchSimulationPage, OnlyGroupsNamedBatchAreSteps) {
    ModelData model;
    BatchSimulation batch;
    batch.items.resize(3);  // an earlier file's steps
    auto db = modelWithPages(page("batch simulation", item("saved files directory", "/d") + item("saved files base name", "b") +
                                                          templateRow + group(QString(), "Batch 2") + group(QString(), "my batch")));
    EXPECT_TRUE(db->readBatchSimulationPage(model, batch).isEmpty());
    EXPECT_EQ(batch.savedFilesDirectory, QStringLiteral("/d"));
    EXPECT_EQ(batch.savedFilesBaseName, QStringLiteral("b"));
    ASSERT_EQ(batch.items.size(), 1u);
    const BatchSimulationData& step = batch.items[0];
    EXPECT_TRUE(step.mechanicalFlag);
    EXPECT_EQ(step.traceInterval, -1);
    EXPECT_EQ(step.resetLattice.jointLabels, QStringLiteral("All"));
    // Without extent items the grid box is the empty box, not the record's zero box.
    EXPECT_EQ(step.postProcess.outputMcGridExtent(), DCube());

    // A page without "properties" leaves the batch as it was.
    auto missing = modelWithPages(QStringLiteral("<page name=\"batch simulation\"/>"));
    EXPECT_EQ(missing->readBatchSimulationPage(model, batch),
              QStringList{QStringLiteral("Unable to find 'Batch Simulation/properties' node in XML data")});
    EXPECT_EQ(batch.items.size(), 1u);
}

TEST(BatchSimulationPage, TheResetPressureTypeOfOlderFiles) {
    const struct {
        QString items;
        int type;
    } cases[] = {
        {item("reset pressure type", "0") + item("reset all fluid nodes", "0") + item("initialize matrix flow", ""), 3},
        {item("reset pressure type", "0") + item("reset all fluid nodes", "1") + item("initialize matrix flow", ""), 1},
        {item("reset all fluid nodes", "0"), 7},
        {item("reset all fluid nodes", "5") + item("initialize matrix flow", "yes"), 4},
        {QString(), 4},
        {item("reset pressure type", "2") + item("reset all fluid nodes", "0"), 2},
    };
    for (const auto& c : cases) {
        ModelData model;
        BatchSimulation batch;
        auto db = modelWithPages(page("batch simulation", group(c.items)));
        db->readBatchSimulationPage(model, batch);
        EXPECT_EQ(batch.items.at(0).resetLattice.resetPressureType, c.type) << c.items.toStdString();
    }
}

TEST(BatchSimulationPage, StepsWithoutDomainsOrApertureItemTakeTheModels) {
    ModelData model;
    model.allowApertureChange = false;
    model.resolutionSpecifications.resize(2);
    model.resolutionSpecifications[1].name = QStringLiteral("second");
    BatchSimulation batch;
    const QString onlyTemplate = QStringLiteral("<group name=\"batch resolution specification\"><group name=\"d\" prototype=\"yes\"/></group>");
    auto db = modelWithPages(page(
        "batch simulation",
        group(onlyTemplate + item("resolution group active", "yes")) + group(item("resolution group active", "yes")) +
            group(item("allow aperture change", "yes") + item("joint labels", "") + item("depletion - conversion", "1") +
                  item("import proppant lower extent", "-1,-2,-3") + item("import proppant upper extent", "4,5,6") +
                  item("output microcracks grid file upper extent", "1,2,3") +
                  QStringLiteral("<group name=\"batch resolution specification\"><group name=\"own\"/></group>"))));
    // Several steps call for the warning; it is given once.
    EXPECT_EQ(db->readBatchSimulationPage(model, batch),
              QStringList{QStringLiteral("\nMake sure that variable resolution option on Batch items have the correct resolution")});
    ASSERT_EQ(batch.items.size(), 3u);
    EXPECT_EQ(batch.items[0].resetLattice.resolutionSpecifications->size(), 2u);
    EXPECT_EQ((*batch.items[1].resetLattice.resolutionSpecifications)[1].name, QStringLiteral("second"));
    EXPECT_FALSE(batch.items[0].resetLattice.allowApertureChange);
    const ResetLattice& own = batch.items[2].resetLattice;
    EXPECT_EQ(own.resolutionSpecifications->size(), 1u);
    EXPECT_TRUE(own.allowApertureChange);
    EXPECT_EQ(own.jointLabels, QStringLiteral("All"));
    EXPECT_FALSE(own.depletionConversion);
    EXPECT_EQ(own.importProppantExtent, DCube(-1, 4, -2, 5, -3, 6));
    EXPECT_EQ(batch.items[2].postProcess.outputMcGridExtent(), DCube(DBL_MAX, 1, DBL_MAX, 2, DBL_MAX, 3));
}

TEST(StudySetupPage, RowsByTheKeysOfTheirGroupNames) {
    ParametricStudySetup setup;
    setup.materials().append(ParamMaterial());  // an earlier file's row
    const QString stress = QStringLiteral("<group name=\"stress properties 1\">%1<group name=\"Sigma1\">%2</group>%3</group>")
                               .arg(item("distribution", "Gauss") + item("type for stress orientation", "1.5"),
                                    item("magnitude", "4") + item("gradient", "0.5") + item("std deviation", "1"),
                                    item("distribution", "Uniform"));
    const QString pumping = QStringLiteral("<group name=\"pumping schedule properties for merging files 2\">%1%2%3%4</group>")
                                .arg(item("file id", "p"), QStringLiteral("<group name=\"simulation sequence\" prototype=\"yes\"/>"),
                                     group(item("description", "a"), "SIMULATION SEQUENCE 1"),
                                     group(item("description", "b"), "simulation sequence 2"));
    auto db = modelWithPages(page("parametric study setup",
                                  group(QString(), "rock properties") +
                                      group(item("material", "x") + item("prototype", ""), "rock properties 2") +
                                      group(item("material", "y"), "Rock Properties 3") + stress + pumping +
                                      group(item("file id", "s") + group(item("top", "12"), "my stage design group B"),
                                            "stage design properties for merging files")));
    EXPECT_TRUE(db->readParametricStudySetupPage(&setup).isEmpty());
    ASSERT_EQ(setup.materials().size(), 1);
    EXPECT_FALSE(setup.materials()[0].active());
    EXPECT_TRUE(setup.materials()[0].name().isEmpty());
    EXPECT_EQ(setup.materials()[0].youngs(), Distribution());

    ASSERT_EQ(setup.stress().size(), 1);
    const ParamStress& s = setup.stress()[0];
    EXPECT_EQ(s.sigma1(), Distribution(4, 1, "Uniform"));
    EXPECT_EQ(s.sigma2(), Distribution(0, 0, "Uniform"));
    EXPECT_EQ(s.gradient(), kavoro::DVect(0.5, 0, 0));
    EXPECT_EQ(s.orientationType(), ParamStress::Sigma1);
    EXPECT_EQ(s.rollType(), ParamStress::Sigma2);
    EXPECT_EQ(db->valueErrors(),
              QStringList{QStringLiteral("File 'test.xml', line 1: item 'type for stress orientation' holds '1.5', which is not "
                                         "a whole number.")});

    ASSERT_EQ(setup.param0SimSequences().size(), 1);
    EXPECT_EQ(setup.param0SimSequences()[0].fileId(), QStringLiteral("p"));
    ASSERT_EQ(setup.param0SimSequences()[0].simSequenceVect().size(), 2);
    EXPECT_EQ(setup.param0SimSequences()[0].simSequenceVect()[1].description, QStringLiteral("b"));
    ASSERT_EQ(setup.param0StageDesigns().size(), 1);
    EXPECT_EQ(setup.param0StageDesigns()[0].fileId(), QStringLiteral("s"));
    ASSERT_EQ(setup.param0StageDesigns()[0].boreholeStageDesign().size(), 1);
    EXPECT_EQ(setup.param0StageDesigns()[0].boreholeStageDesign()[0].stageMeasureDepth().measuredDepth, 12);
}

TEST(StudySetupPage, OnlyTemplateGroupsEmptyTheListsAndMissingPagesKeepThem) {
    ParametricStudySetup setup;
    setup.fluids().append(ParamFluid());
    auto missing = modelWithPages(QStringLiteral("<page name=\"parametric study setup\"/>"));
    EXPECT_EQ(missing->readParametricStudySetupPage(&setup),
              QStringList{QStringLiteral("Unable to find 'Parametric Study Setup/properties' node in XML data")});
    EXPECT_EQ(setup.fluids().size(), 1);
    auto templates = modelWithPages(page("parametric study setup",
                                         QStringLiteral("<group name=\"fluid properties\" prototype=\"yes\"/>"
                                                        "<group name=\"dfn properties\" prototype=\"yes\"/>")));
    EXPECT_TRUE(templates->readParametricStudySetupPage(&setup).isEmpty());
    EXPECT_TRUE(setup.fluids().isEmpty());
    EXPECT_TRUE(setup.dfn().isEmpty());
}

TEST(StudyRunAndOutputPages, ClampsBoxesAndKeptTexts) {
    const struct {
        const char* interval;
        int expected;
    } intervals[] = {{"5", 15}, {"15", 15}, {"16", 16}, {"1000", 300}, {"abc", 15}};
    for (const auto& c : intervals) {
        BatchSimulation batch;
        ParametricStudyRun run(&batch);
        auto db = modelWithPages(page("parametric study run", item("status refresh interval", c.interval)));
        EXPECT_TRUE(db->readParametricStudyRunPage(&run).isEmpty());
        EXPECT_EQ(run.statusRefreshInterval(), c.expected) << c.interval;
        EXPECT_EQ(run.overrideCalculatedEpsilonValue(), -1.0);
    }

    PostProcess output;
    output.setOutputFluidElemFileName(QStringLiteral("kept.csv"));
    output.setOutputHistories(true);
    auto db = modelWithPages(page("parametric study output", item("output microcracks grid file lower extent", "1,2,3")));
    EXPECT_TRUE(db->readParametricStudyOutputPage(&output).isEmpty());
    EXPECT_EQ(output.outputFluidElemFileName(), QStringLiteral("kept.csv"));
    EXPECT_FALSE(output.outputHistories());
    EXPECT_EQ(output.outputMcGridExtent(), DCube(1, -DBL_MAX, 2, -DBL_MAX, 3, -DBL_MAX));

    // A study reads its three pages; without a study nothing is looked up.
    EXPECT_TRUE(db->readParametricStudyPages(nullptr).isEmpty());
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    const QStringList texts = db->readParametricStudyPages(&study);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Unable to find 'Parametric Study Setup' node in XML data"),
                                  QStringLiteral("Unable to find 'Parametric Study Run' node in XML data")}));
}

TEST(MergeFiles, StageDesignRows) {
    Param0StageDesign design;
    design.setFileId(QStringLiteral("mine"));
    QFile file(fixturePath("merge_stagedesign.xml"));
    const DataFileReport report = loadStageDesignMergeFile(file, file.fileName(), nullptr, design);
    ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(design.fileId(), QStringLiteral("mine"));
    ASSERT_EQ(design.boreholeStageDesign().size(), 2);
    const Param0BoreholeStageDesign& second = design.boreholeStageDesign()[1];
    EXPECT_EQ(second.boreholeName(), QStringLiteral("Well T"));
    EXPECT_EQ(second.stageMeasureDepth().stageName, QStringLiteral("S2"));
    EXPECT_EQ(second.stageMeasureDepth().stageDesignName, QStringLiteral("SD-B"));
    EXPECT_EQ(second.stageMeasureDepth().measuredDepth, 2700.5);

    // A second file adds its rows after the first's.
    QFile again(fixturePath("merge_stagedesign.xml"));
    loadStageDesignMergeFile(again, again.fileName(), nullptr, design);
    EXPECT_EQ(design.boreholeStageDesign().size(), 4);
}

TEST(MergeFiles, SimulationSequences) {
    Param0SimSequence sequences;
    QFile file(fixturePath("merge_simsequence.xml"));
    const DataFileReport report = loadSimSequenceMergeFile(file, file.fileName(), nullptr, sequences);
    ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sequences.fileId(), QStringLiteral("ps7"));
    ASSERT_EQ(sequences.simSequenceVect().size(), 2);
    const SimSequence& low = sequences.simSequenceVect()[0];
    EXPECT_EQ(low.description, QStringLiteral("Low rate"));
    EXPECT_EQ(low.equilibrateTime, 2);
    ASSERT_EQ(low.phases.size(), 1);
    EXPECT_EQ(low.phases[0].wellStages, (QVector<QPair<QString, QString>>{{QStringLiteral("Well T"), QStringLiteral("S1")}}));
    EXPECT_EQ(sequences.simSequenceVect()[1].description, QStringLiteral("High rate"));
}

TEST(MergeFiles, AFileWithoutTheGroupFailsAndLeavesTheRecord) {
    Param0StageDesign design;
    design.boreholeStageDesign().append(Param0BoreholeStageDesign());
    QFile dataFile(fixturePath("complete.xml"));
    const DataFileReport report = loadStageDesignMergeFile(dataFile, QStringLiteral("complete.xml"), nullptr, design);
    EXPECT_EQ(report.errors, QStringList{QStringLiteral("Unable to find node 'stage design properties for merging files' node in "
                                                        "stage design XML data")});
    EXPECT_EQ(design.boreholeStageDesign().size(), 1);

    Param0SimSequence sequences;
    QBuffer wrongCase;
    wrongCase.setData("<VERivaderad version=\"2.0.0\"><group name=\"Pumping schedule properties for merging files\"/></VERivaderad>");
    EXPECT_EQ(loadSimSequenceMergeFile(wrongCase, QStringLiteral("m.xml"), nullptr, sequences).errors,
              QStringList{QStringLiteral("Unable to find node 'pumping schedule properties for merging files' node in simulation "
                                         "sequence XML data")});

    // A bad value fails the whole file, which then adds nothing.
    QBuffer badTop;
    badTop.setData("<VERivaderad version=\"2.0.0\"><group name=\"stage design properties for merging files\">"
                   "<group name=\"stage design group\"><item name=\"top\">high</item></group></group></VERivaderad>");
    const DataFileReport bad = loadStageDesignMergeFile(badTop, QStringLiteral("m.xml"), nullptr, design);
    EXPECT_EQ(bad.errors, QStringList{QStringLiteral("File 'm.xml', line 1: item 'top' holds 'high', which is not a number.")});
    EXPECT_EQ(design.boreholeStageDesign().size(), 1);
}

}  // namespace datafile_studypages_test
