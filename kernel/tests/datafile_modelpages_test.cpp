// The pages of wells, fluids, histories, sequences and solver options.

#include "datafiletesting.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace datafile_modelpages_test {

using namespace voduzavavedur;
using datafiletesting::modelWithPages;
using datafiletesting::page;
using kavoro::DCube;
using kavoro::DVect;

QString group(const QString& content, const char* name = "row") {
    return QStringLiteral("<group name=\"%1\">%2</group>").arg(QLatin1String(name), content);
}

QString item(const char* name, const char* value) {
    return QStringLiteral("<item name=\"%1\">%2</item>").arg(QLatin1String(name), QLatin1String(value));
}

const QString templateRow = QStringLiteral("<group name=\"t\" prototype=\"yes\"/>");

TEST(FluidsPage, OnlyTheItemsPresentChangeTheModel) {
    ModelData model;
    model.fluidSettings.uniformPressure = 4;
    auto db = modelWithPages(page("fluids", item("north checkbox", "yes") + item("south checkbox", "Yes") +
                                                item("fluid type", "Gel") + item("gradient pressure", "1") +
                                                item("gradient pressure", "2")));
    EXPECT_TRUE(db->readFluidsPage(model).isEmpty());
    const FluidSettings fresh;
    EXPECT_TRUE(model.fluidSettings.boundaryPressureActive[FluidSettings::North]);
    EXPECT_FALSE(model.fluidSettings.boundaryPressureActive[FluidSettings::South]);
    EXPECT_EQ(model.fluidSettings.fluidType, fresh.fluidType);  // only "Fluid Type" sets it
    EXPECT_EQ(model.fluidSettings.gradientPressure, 2);
    EXPECT_EQ(model.fluidSettings.uniformPressure, 4);
    EXPECT_EQ(model.fluidSettings.fluidCavitationPressure, fresh.fluidCavitationPressure);
}

TEST(ProppantPage, TablesOlderCurvesAndMissingNodes) {
    ModelData model;
    const QString older = QStringLiteral(
        "<group name=\"conductivity curves\"><group name=\"any\"><item name=\"concentration\">0.4</item>"
        "<group name=\"conductivity table 1\"><item name=\"stress\">2</item><item name=\"conductivity\">9</item></group>"
        "<group name=\"other\"/></group></group>");
    auto db = modelWithPages(page("proppant page",
                                  QStringLiteral("<group name=\"conductivity versus stress table\">%1%2</group>"
                                                 "<group name=\"settling velocity vs concentration table\">%1%3</group>")
                                          .arg(templateRow, group(item("stress", "10")), group(item("concentration", "0.5"))) +
                                      older) +
                             page("simulation sequence page", group(item("description", "S"))));
    EXPECT_TRUE(db->readProppantPage(model).isEmpty());
    EXPECT_EQ(model.proppantSettings.conductivityVsStress, (QVector<QPair<double, double>>{{0, 10}}));
    EXPECT_EQ(model.proppantSettings.settlingVelocityVsConcentration, (QVector<QPair<double, double>>{{0, 0.5}}));
    EXPECT_EQ(model.proppantSettings.conductivityTableName, QStringLiteral("For backwards compatility"));
    const QVector<ConductivityCurve> curves = model.conductivityCurves.value(QStringLiteral("For backwards compatility"));
    ASSERT_EQ(curves.size(), 1);
    EXPECT_EQ(curves[0].concentration, 0.4);
    EXPECT_EQ(curves[0].points, (QVector<QPair<double, double>>{{2, 9}}));

    // A table name after the older curves names the table in use again.
    ModelData named;
    auto db2 = modelWithPages(page("proppant page", older + item("conductivity function of stress and concentration table name", "X")));
    db2->readProppantPage(named);
    EXPECT_EQ(named.proppantSettings.conductivityTableName, QStringLiteral("X"));

    ModelData missing;
    auto db3 = modelWithPages(QStringLiteral("<page name=\"proppant page\"/>") +
                              page("simulation sequence page", group(item("description", "S"))));
    EXPECT_EQ(db3->readProppantPage(missing), QStringList{QStringLiteral("Unable to find 'proppant/properties' node in XML data")});
    EXPECT_TRUE(db3->readSimSequencePage(missing).isEmpty());
    EXPECT_EQ(missing.simSequences.size(), 1);
    auto db4 = modelWithPages(QString());
    EXPECT_EQ(db4->readProppantPage(missing), QStringList{QStringLiteral("Unable to find 'proppant' page in XML data")});
}

TEST(BoreholesPage, NamesByPositionAndDefaultRecords) {
    ModelData model;
    auto db = modelWithPages(page("boreholes", group(QString()) + group(item("name", "Named")) + templateRow +
                                                   group(QStringLiteral("<group name=\"segments\"><group name=\"s\"/></group>"))));
    EXPECT_TRUE(db->readBoreholesPage(model).isEmpty());
    ASSERT_EQ(model.boreholes.size(), 3u);
    EXPECT_EQ(model.boreholes[0].name, QStringLiteral("-1"));
    EXPECT_EQ(model.boreholes[0].radius, 0.2);
    EXPECT_TRUE(model.boreholes[0].segments.empty());
    EXPECT_EQ(model.boreholes[1].name, QStringLiteral("Named"));
    EXPECT_EQ(model.boreholes[2].name, QStringLiteral("-3"));
    ASSERT_EQ(model.boreholes[2].segments.size(), 1u);
    const Segment& s = model.boreholes[2].segments[0];
    EXPECT_EQ(s.tunnelsPerLength, 1.0);
    EXPECT_EQ(s.tunnelInitialOrientation, 90.0);
    EXPECT_EQ(s.tunnelsPerPlane, 1);
}

TEST(BoreholesPage, ClustersTakeTheSegmentsStageWithANote) {
    ModelData model;
    const QString clusters = QStringLiteral("<group name=\"clusters\">%1%2%3%4</group>")
                                 .arg(group(item("origin east", "150") + item("origin north", "0.5") + item("origin up", "1234567")),
                                      group(item("stage name", "Own")),
                                      group(item("initalization value", "5") +
                                            QStringLiteral("<group name=\"cyclic value table time vs pressure-injection rate\">%1</group>")
                                                .arg(group(item("cycle time", "7") + item("cycle value: pressure or injection rate", "8")))),
                                      group(item("joint set include list", "0")));
    const QString segments = QStringLiteral("<group name=\"segments\">%1%2</group>")
                                 .arg(group(item("stage name", "S") + clusters),
                                      group(clusters + item("stage name", "Late")));
    auto db = modelWithPages(page("boreholes", group(segments)));
    const QStringList notes = db->readBoreholesPage(model);
    const QString note = QStringLiteral("Please verify: assigned stage 'S' to cluster located at (%1)");
    EXPECT_EQ(notes, (QStringList{note.arg(QStringLiteral("150,0.5,1.23457e+06")), note.arg(QStringLiteral("0,0,0")),
                                  note.arg(QStringLiteral("0,0,0"))}));
    const Segment& first = model.boreholes.at(0).segments.at(0);
    ASSERT_EQ(first.clusters.size(), 4u);
    EXPECT_EQ(first.clusters[1].stageName, QStringLiteral("Own"));
    EXPECT_EQ(first.clusters[2].cyclicTable, (QVector<QPair<double, double>>{{7, 8}}));
    EXPECT_TRUE(first.clusters[3].cyclicTable.isEmpty());
    EXPECT_TRUE(first.clusters[3].jointSetIncludeList.isEmpty());
    EXPECT_EQ(first.clusters[3].perforationCount, 12);
    // A stage name after the clusters does not reach them.
    const Segment& second = model.boreholes.at(0).segments.at(1);
    EXPECT_TRUE(second.clusters[0].stageName.isEmpty());
}

TEST(BoreholesPage, JointSetIncludeLists) {
    const struct {
        const char* text;
        QSet<int> ids;
        int errors;
    } cases[] = {{"1,3,,3", {1, 3}, 0}, {"0", {}, 0}, {"", {}, 0}, {"2,a", {2}, 1}, {"-4", {}, 1}};
    for (const auto& c : cases) {
        ModelData model;
        auto db = modelWithPages(page(
            "boreholes", group(QStringLiteral("<group name=\"segments\"><group name=\"s\"><group name=\"clusters\">%1</group></group></group>")
                                   .arg(group(item("joint set include list", c.text))))));
        db->readBoreholesPage(model);
        EXPECT_EQ(model.boreholes.at(0).segments.at(0).clusters.at(0).jointSetIncludeList, c.ids) << c.text;
        EXPECT_EQ(db->valueErrors().size(), c.errors) << c.text;
    }
}

TEST(WellTrajectoryPage, WellsStagesAndTheirDesigns) {
    ModelData model;
    model.stageDesigns.insert(QStringLiteral("D1"), StageDesign());
    model.stageDesigns[QStringLiteral("D1")].clusterCount = 9;
    const QString stages = QStringLiteral("<group name=\"stages\">%1%2%3%4</group>")
                               .arg(group(item("stage name", "S1") + item("name", "D1") + item("top", "120") + item("resolution", "7")),
                                    group(item("name", "D2")), group(item("top", "5")),
                                    group(item("name", "D3") +
                                          QStringLiteral("<group name=\"clusters\">%1%2%3</group>")
                                              .arg(templateRow, group(item("cluster design name", "C")),
                                                   group(item("number of clusters", "6")))));
    const QString first = group(item("name", "W") + item("built", "Yes") + stages +
                                QStringLiteral("<group name=\"segments\">%1</group>").arg(group(item("measured depth", "100"))));
    const QString second = group(item("name", "W") + item("radius", "5"));
    auto db = modelWithPages(page("well trajectory page", templateRow + first + second));
    EXPECT_TRUE(db->readWellTrajectoryPage(model).isEmpty());
    ASSERT_EQ(model.wellGeometries.size(), 1u);
    const WellGeometry& w = model.wellGeometries.at("W");
    EXPECT_EQ(w.radius, 0);  // the first well of a name stays
    EXPECT_FALSE(w.built);
    ASSERT_EQ(w.segments.size(), 1u);
    EXPECT_EQ(w.segments[0].measuredDepth, 100);
    EXPECT_EQ(w.segments[0].trueVerticalDepth, 0);
    ASSERT_EQ(w.stages.size(), 4);
    EXPECT_EQ(w.stages[0].stageName, QStringLiteral("S1"));
    EXPECT_EQ(w.stages[0].measuredDepth, 120);
    EXPECT_EQ(w.stages[1].stageName, QStringLiteral("D2"));
    EXPECT_TRUE(w.stages[2].stageName.isEmpty());
    EXPECT_TRUE(w.stages[2].stageDesignName.isEmpty());
    // A design already there stays; one the table lacks is added from the stage.
    EXPECT_EQ(model.stageDesigns[QStringLiteral("D1")].clusterCount, 9);
    EXPECT_EQ(model.stageDesigns[QStringLiteral("D1")].resolutionDomain.localResolution, 0);
    EXPECT_TRUE(model.stageDesigns.contains(QString()));
    EXPECT_EQ(model.stageDesigns[QStringLiteral("D2")].clusterCount, 1);
    // Only the first real cluster row counts, and what it lacks reads 0.
    EXPECT_EQ(model.stageDesigns[QStringLiteral("D3")].clusterCount, 0);
    EXPECT_EQ(model.stageDesigns[QStringLiteral("D3")].clusterDesignName, "C");
}

TEST(HistoriesPage, RecordsAndTypes) {
    ModelData model;
    auto db = modelWithPages(page("histories", templateRow + group(QString()) +
                                                   group(item("name", "a") + item("name", "b") + item("type", "fluid  pressure") +
                                                         item("stimulated area type", "-1") +
                                                         item("stimulated area layer", "2.5") +
                                                         item("macrocrack area method", "no"))));
    EXPECT_TRUE(db->readHistoriesPage(model).isEmpty());
    ASSERT_EQ(model.histories.size(), 2u);
    EXPECT_EQ(model.histories[0].type, History::NoType);
    EXPECT_EQ(model.histories[0].stimulatedAreaLayer, -1);
    EXPECT_TRUE(model.histories[0].macrocrackAreaMethod);
    const History& h = model.histories[1];
    EXPECT_EQ(h.name, QStringLiteral("b"));
    EXPECT_EQ(h.type, History::NoType);
    EXPECT_EQ(h.stimulatedAreaType, 0);
    EXPECT_EQ(h.stimulatedAreaLayer, 0);
    EXPECT_FALSE(h.macrocrackAreaMethod);
    EXPECT_EQ(db->valueErrors().size(), 2);
    EXPECT_EQ(db->valueWarnings(),
              QStringList{QStringLiteral("File 'test.xml', line 1: item 'type' names the history type 'fluid  pressure', which "
                                         "is unknown; the history has no type.")});
}

TEST(FileInformationPage, LaterItemsWinAndAbsentOnesKeepTheText) {
    ModelData model;
    model.fileInformation = QStringLiteral("before");
    auto db = modelWithPages(page("file information page", item("user notes", "one") + item("user notes", " two ")));
    EXPECT_TRUE(db->readFileInformationPage(model).isEmpty());
    EXPECT_EQ(model.userNotes, QStringLiteral("two"));
    EXPECT_EQ(model.fileInformation, QStringLiteral("before"));
    auto missing = modelWithPages(QStringLiteral("<page name=\"file information page\"/>"));
    EXPECT_EQ(missing->readFileInformationPage(model),
              QStringList{QStringLiteral("Unable to find 'File information/properties' node in XML data")});
}

TEST(SolutionPage, DefaultsTheReaderSetsItself) {
    ModelData model;
    model.length = 100;
    model.width = 40;
    model.height = 50;
    for (double& limit : model.accumulatorConfig.limits) limit = 0.0;
    model.accumulatorConfig.limits[0] = -5;
    auto db = modelWithPages(page("Solution", QString()));
    EXPECT_TRUE(db->readSolutionPage(model).isEmpty());
    EXPECT_EQ(model.gravity, 0);
    const double limits[] = {-5, 1000, 1000, 1000, 1000, 1e20, 1e20};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(model.accumulatorConfig.limits[i], limits[i]) << i;
    EXPECT_EQ(model.subgridExtent, DCube(-100, 0, -20, 20, -50, 0));
}

TEST(SolutionPage, SubGridExtentFromItsCorners) {
    const struct {
        QString items;
        DCube box;
    } cases[] = {
        // Every axis a single value: each reaches the model's lower face, the box stays below 0.
        {item("subgrid extent lower", "0.0,0.0,0.0") + item("subgrid extent upper", "0.0,0.0,0.0"), DCube(-100, 0, -20, 0, -50, 0)},
        {item("subgrid extent lower", "-50,-10,-30") + item("subgrid extent upper", "-20,10,-5"), DCube(-50, 0, -10, 10, -30, 0)},
        {item("subgrid extent lower", "-50,-10,-30"), DCube(-50, 0, -10, 0, -30, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.toStdString());
        ModelData model;
        model.length = 100;
        model.width = 40;
        model.height = 50;
        auto db = modelWithPages(page("Solution", c.items));
        db->readSolutionPage(model);
        EXPECT_EQ(model.subgridExtent, c.box);
    }
}

TEST(SolutionPage, OlderNamesAndConversions) {
    const struct {
        QString items;
        int applyApertureCap;
    } capCases[] = {
        {item("aperture change", "yes") + item("maximum aperture", "0.5"), 1},
        {item("allow aperture change", "yes") + item("fixed aperture cap", "0.5"), 0},
        {item("aperture change", "no") + item("maximum aperture", "0.5"), 0},
    };
    for (const auto& c : capCases) {
        ModelData model;
        auto db = modelWithPages(page("Solution", c.items));
        db->readSolutionPage(model);
        EXPECT_EQ(model.applyApertureCap, c.applyApertureCap) << c.items.toStdString();
        EXPECT_EQ(model.fixedApertureCap, 0.5);
    }

    ModelData model;
    auto db = modelWithPages(page("Solution", item("seed value", "0.0") + item("cluster average update interval", "10.0") +
                                                  item("fluid flow option", "Yes") + item("matrix flow option", "true") +
                                                  item("spin", "no") + item("spin", "yes") + item("gravity", "9.81")));
    db->readSolutionPage(model);
    EXPECT_EQ(model.seedValue, 0);
    EXPECT_EQ(model.clusterAverageUpdateInterval, 10);
    EXPECT_FALSE(model.fluidFlowOption);
    EXPECT_FALSE(model.matrixFlowOption);
    EXPECT_TRUE(model.spin);
    EXPECT_EQ(model.gravity, 9.81);
    EXPECT_TRUE(db->valueErrors().isEmpty());
}

TEST(SimulationSequencePage, GroupsPhasesAndWellStages) {
    ModelData model;
    model.simSequenceTable.insert(QStringLiteral("from table"), SimSequence());
    const QString phases = QStringLiteral("<group name=\"injection phase group\">%1%2%3%4%5</group>")
                               .arg(templateRow, group(item("well", "W") + item("stage", "S")), group(item("well", "W")),
                                    group(QStringLiteral("<group name=\"well-stage group 1\"><item name=\"well\">A</item>"
                                                         "<item name=\"stage\">1</item></group>"
                                                         "<group name=\"well-stage group 2\"><item name=\"well\">B</item></group>"
                                                         "<group name=\"well-stage group 3\" prototype=\"yes\"/>")),
                                    group(QStringLiteral("<group name=\"well-stage group\"/>")));
    const QString properties = templateRow + group(item("description", "One") + item("resolution group active", "Yes") + phases) +
                               group(item("description", "One") + QStringLiteral("<group name=\"batch resolution specification\">"
                                                                                "<group name=\"d\"/></group>")) +
                               group(QString()) + item("not a group", "x");
    auto db = modelWithPages(page("simulation sequence page", properties));
    EXPECT_TRUE(db->readSimSequencePage(model).isEmpty());
    ASSERT_EQ(model.simSequences.size(), 4);
    const SimSequence& one = model.simSequences[0];
    EXPECT_FALSE(one.resolutionGroupActive);
    ASSERT_EQ(one.phases.size(), 4);
    using Pairs = QVector<QPair<QString, QString>>;
    EXPECT_EQ(one.phases[0].wellStages, (Pairs{{QStringLiteral("W"), QStringLiteral("S")}}));
    EXPECT_TRUE(one.phases[1].wellStages.isEmpty());
    EXPECT_EQ(one.phases[2].wellStages, (Pairs{{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("1")}}));
    EXPECT_EQ(one.phases[3].wellStages, (Pairs{{QString(), QString()}}));
    EXPECT_EQ(one.phases[0].fluidType, QStringLiteral("none"));
    // The second group of the name is in the list beside the first and replaces it by name.
    const SimSequence& two = model.simSequences[1];
    EXPECT_TRUE(two.resolutionGroupActive);
    ASSERT_EQ(two.resolutionSpecifications.size(), 1u);
    EXPECT_EQ(two.resolutionSpecifications[0].flatJointContactPoints, 3);
    EXPECT_TRUE(model.simSequenceTable[QStringLiteral("One")].phases.isEmpty());
    EXPECT_TRUE(model.simSequences[2].description.isEmpty());
    EXPECT_TRUE(model.simSequences[3].description.isEmpty());
    EXPECT_EQ(model.simSequenceTable.keys(), (QList<QString>{QString(), QStringLiteral("One"), QStringLiteral("from table")}));

    // A second reading without a reset adds its sequences after the first's.
    auto again = modelWithPages(page("simulation sequence page", group(item("description", "Three"))));
    again->readSimSequencePage(model);
    EXPECT_EQ(model.simSequences.size(), 5);
    EXPECT_EQ(model.simSequences[4].description, QStringLiteral("Three"));
}

TEST(SimulationSequencePage, TheSequencesFluidFillsEmptyPhaseFluids) {
    SimSequence sequence;
    DataBase db;
    Data root;
    DbWriter writer(&root);
    XmlReader reader(writer);
    ASSERT_TRUE(reader.parse(QByteArray(
        "<VERivaderad version=\"2.0.0\"><group name=\"s\"><item name=\"Fluid Type\">Water</item>"
        "<group name=\"injection phase group\"><group name=\"p\"><item name=\"Fluid Type\"/>"
        "<group name=\"well-stage group\"><item name=\"well\">W</item></group></group>"
        "<group name=\"q\"><group name=\"well-stage group\"/></group></group></group></VERivaderad>")));
    ASSERT_TRUE(db.readSimSequence(sequence, root.children.at(1)));
    ASSERT_EQ(sequence.phases.size(), 2);
    EXPECT_EQ(sequence.phases[0].fluidType, QStringLiteral("Water"));
    EXPECT_EQ(sequence.phases[1].fluidType, QStringLiteral("none"));

    // A template group is refused and leaves what it read.
    SimSequence refused;
    Data templateGroup(QStringLiteral("s"), KW::kGroup);
    templateGroup.addChild(QStringLiteral("prototype"), KW::kAttribute, QStringLiteral("yes"));
    templateGroup.addChild(QStringLiteral("description"), KW::kString, QStringLiteral("x"));
    EXPECT_FALSE(db.readSimSequence(refused, templateGroup));
    EXPECT_TRUE(refused.description.isEmpty());
}

}  // namespace datafile_modelpages_test
