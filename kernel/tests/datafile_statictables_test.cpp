// The static tables: which must be there, and how each record table reads its groups.

#include "datafiletesting.h"

#include <gtest/gtest.h>

namespace datafile_statictables_test {

using namespace voduzavavedur;
using datafiletesting::dataset;
using datafiletesting::parseDocument;
using kavoro::DVect;

// What one reading of the tables reports. The result is a single text, empty when all required
// tables were found. Faulty values are gathered in a list of their own.
struct StaticRead {
    QString result;
    QStringList valueErrors;
};

// Reads the tables (and nothing of a model) into model.
StaticRead readTables(const QString& tables, ModelData& model) {
    // The second argument is empty because the pages of the model play no part here. The model
    // belongs to the caller and is not cleared, so a test can preset it or read into it twice.
    auto db = parseDocument(dataset(tables, QString()));
    StaticRead r;
    r.result = db->populateStaticModelData(&model);
    r.valueErrors = db->valueErrors();
    return r;
}

// The required tables with one of them replaced (or left out, with an empty replacement).
QString tablesWith(const char* name, const QString& replacement) {
    // The smallest content that each required table needs for the tests to pass. "history" has no
    // entries at all, so a required table has to be there but may be empty. The order is that of
    // the reading.
    const std::pair<const char*, QString> tables[] = {
        {"distribution", QStringLiteral("<table name=\"distribution\"><item name=\"Gauss\"/></table>")},
        {"rock", QStringLiteral("<table name=\"rock\"><group name=\"R\"/></table>")},
        {"fluid", QStringLiteral("<table name=\"fluid\"><group name=\"F\"/></table>")},
        {"flow calibration factor", QStringLiteral("<table name=\"flow calibration factor\"><item name=\"1\">2</item></table>")},
        {"history", QStringLiteral("<table name=\"history\"/>")},
        {"joint condition", QStringLiteral("<table name=\"joint condition\"><item name=\"Weak\"/></table>")},
    };
    QString all;
    // A name that matches none of the six, such as the empty one many tests pass, keeps all of
    // them as they are. The replacement goes where the old table stood, so the order does not
    // change.
    for (const auto& t : tables) all += QLatin1String(t.first) == QLatin1String(name) ? replacement : t.second;
    return all;
}

// The content is raw XML and is not escaped, like the rows the tests hand in.
QString table(const char* name, const QString& content) {
    return QStringLiteral("<table name=\"%1\">%2</table>").arg(QLatin1String(name), content);
}

// One required table is left out at a time, and each case expects the text for that table and no
// more. The text for "rock" calls it 'material'.
TEST(StaticTables, AMissingRequiredTableEndsTheReadingThere) {
    const struct {
        const char* missing;
        const char* message;
        bool fluidsRead;  // the fluid table comes after the rock table
    } cases[] = {
        {"distribution", "Unable to obtain 'distribution' static data from XML data", false},
        {"rock", "Unable to obtain 'material' static data from XML data", false},
        {"fluid", "Unable to obtain 'fluid' static data from XML data", false},
        {"flow calibration factor", "Unable to obtain 'flow calibration factor' static data from XML data", true},
        {"history", "Unable to obtain 'history' static data from XML data", true},
        {"joint condition", "Unable to obtain 'joint condition' static data from XML data", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        ModelData model;
        // The stage design is there in each case but belongs to a table read after the required
        // ones. It must not arrive in the model, whichever of them is missing.
        const QString tables = tablesWith(c.missing, QString()) +
                               table("stage design", QStringLiteral("<group name=\"S\"/>"));
        EXPECT_EQ(readTables(tables, model).result, QLatin1String(c.message));
        // The fluid table given has one fluid. It arrives if the missing table is one of the three
        // that come after it, so what was read before the stop stays in the model.
        EXPECT_EQ(model.fluidProperties.size(), c.fluidsRead ? 1u : 0u);
        EXPECT_TRUE(model.stageDesigns.isEmpty());
    }
}

// The model starts with one entry in each of three containers whose tables are not in the file.
// The absence of a table is no error, and the schedules and curves keep their entries.
TEST(StaticTables, OptionalTablesMayBeAbsent) {
    ModelData model;
    model.pumpingSchedules["kept"].name = QStringLiteral("kept");
    model.conductivityCurves.insert(QStringLiteral("kept"), {});
    model.clusterColors.insert(QStringLiteral("1-1-1"), ClusterColor());
    // The table "model resolution" holds an element that is neither a group nor an item, and still
    // no error results.
    const StaticRead r = readTables(tablesWith("", QString()) + table("model resolution", QStringLiteral("<broken/>")), model);
    EXPECT_TRUE(r.result.isEmpty());
    EXPECT_EQ(model.pumpingSchedules.size(), 1u);
    EXPECT_EQ(model.conductivityCurves.size(), 1);
    // Colours are emptied whether their table is there or not.
    EXPECT_TRUE(model.clusterColors.isEmpty());
}

// The calibration table appears twice, first with one factor and then empty. The factor is still
// there afterwards, so the first table of a name is the one that is read.
TEST(StaticTables, ListTablesAndReadingThemAgain) {
    ModelData model;
    const QString tables =
        tablesWith("distribution", table("distribution", QStringLiteral("<item name=\"Gauss\"/><item name=\"Log-Normal\"/>"
                                                                        "<item name=\"Uniform\"/>"))) +
        table("flow calibration factor", QString());
    ASSERT_TRUE(readTables(tables, model).result.isEmpty());
    // The distributions are numbered from 1 in the order of the table, so the third of three is
    // found under 3.
    EXPECT_EQ(model.distributions.at(3), "Uniform");
    // A factor is a pair made of the item's name and its text, both as numbers: the item "1" with
    // the text 2 becomes {1, 2}.
    EXPECT_EQ(model.flowCalibrationFactors, (std::vector<std::pair<double, double>>{{1, 2}}));
    EXPECT_EQ(model.jointConditions, std::vector<std::string>{"Weak"});
    // A second reading replaces the lists instead of adding to them.
    ASSERT_TRUE(readTables(tables, model).result.isEmpty());
    EXPECT_EQ(model.flowCalibrationFactors.size(), 1u);
    EXPECT_EQ(model.jointConditions.size(), 1u);

    ModelData empty;
    // Uses a new model, so that an empty result cannot come from a previous reading having been
    // cleared.
    readTables(tablesWith("distribution", table("distribution", QString())), empty);
    EXPECT_TRUE(empty.distributions.empty());
}

TEST(StaticTables, ACalibrationFactorNamedByNoNumberIsAnError) {
    ModelData model;
    const StaticRead r = readTables(
        tablesWith("flow calibration factor", table("flow calibration factor", QStringLiteral("\n<item name=\"high\">2</item>"))),
        model);
    EXPECT_EQ(r.valueErrors, QStringList{QStringLiteral("File 'test.xml', line 2: the item name 'high' is not a number.")});
    EXPECT_EQ(model.flowCalibrationFactors, (std::vector<std::pair<double, double>>{{0, 2}}));
}

// Colours are kept under the item "cluster name", not under the names "a", "b" and "c" of the
// groups. Three groups with two different names therefore give two colours.
TEST(StaticTables, ClusterColours) {
    ModelData model;
    readTables(tablesWith("", QString()) +
                   table("cluster color",
                         QStringLiteral("<group name=\"a\"><item name=\"cluster name\">1-1-1</item><item name=\"red\">12.9</item>"
                                        "<item name=\"green\">-0.7</item><item name=\"blue\">50</item></group>"
                                        "<group name=\"b\"><item name=\"cluster name\">1-1-2</item><item name=\"blue color\">3</item>"
                                        "<item name=\"transparency\">9</item></group>"
                                        "<group name=\"c\"><item name=\"cluster name\">1-1-2</item><item name=\"red\">200</item></group>")),
               model);
    ASSERT_EQ(model.clusterColors.size(), 2);
    const ClusterColor a = model.clusterColors.value(QStringLiteral("1-1-1"));
    // Truncated toward zero; "blue" is no item of the table, only "blue color".
    EXPECT_EQ(a.red, 12);
    EXPECT_EQ(a.green, 0);
    EXPECT_EQ(a.blue, 0);
    EXPECT_EQ(a.alpha, 0);
    // The later group of a name replaces the earlier one entirely.
    const ClusterColor b = model.clusterColors.value(QStringLiteral("1-1-2"));
    EXPECT_EQ(b.red, 200);
    // The earlier group set 3 here and 9 for the transparency. Both are back at 0, so the two
    // groups are not merged.
    EXPECT_EQ(b.blue, 0);
    EXPECT_EQ(b.alpha, 0);
}

// The first material gives little more than its modulus, which makes the starting values of the
// others visible. Its name is used as the key, spaces included.
TEST(StaticTables, RockMaterials) {
    ModelData model;
    readTables(tablesWith("rock", table("rock", QStringLiteral(
        "<group name=\"Only modulus\"><item name=\"young modulus\">7</item><item name=\"ucs\">99</item>"
        "<group name=\"anisotropy\"><group name=\"k1\"/><group name=\"k2\"><item name=\"magnitude\">5</item></group></group></group>"
        "<group name=\"Twice\"><item name=\"density\">1</item></group>"
        "<group name=\"Twice\"><item name=\"density\">2</item></group>"))),
               model);
    const RockProperty& r = model.rockProperties.at("Only modulus");
    EXPECT_EQ(r.youngsModulus, 7);
    EXPECT_EQ(r.ucs, 0);  // only "UCS" sets it
    // This and the values below that no item sets are what a rock starts with. A file that leaves
    // them out depends on them.
    EXPECT_EQ(r.damping, 0.1);
    EXPECT_EQ(r.frictionAngle, 25.0);
    EXPECT_EQ(r.flatJointFrictionAngle, 26.565);
    EXPECT_EQ(r.biotsCoefficient, 1.0);
    EXPECT_EQ(r.spatialVariabilityDistribution, QStringLiteral("gauss"));
    // A direction group replaces the direction as a whole, missing items 0.
    EXPECT_EQ(r.permeabilityK1, DVect(0, 0, 0));
    // Magnitude 5 is the first component. The third direction has no group in the file and so
    // keeps its start, whose last component is 90.
    EXPECT_EQ(r.permeabilityK2, DVect(5, 0, 0));
    EXPECT_EQ(r.permeabilityK3, DVect(0, 0, 90));
    // The first material of a name stays.
    EXPECT_EQ(model.rockProperties.at("Twice").density, 1);
}

// A viscosity of 0 in the file is raised to the smallest value allowed, which differs by a factor
// of 1000 between the two unit settings. Values above it, such as the upper bound of 5, are left
// alone.
TEST(StaticTables, FluidViscositiesHaveAFloorThatFollowsTheUnitsAtTheStart) {
    const QString fluids = table("fluid", QStringLiteral("<group name=\"F\"><item name=\"viscosity\">0</item>"
                                                         "<item name=\"newtonian\">Yes</item></group>"
                                                         "<group name=\"G\"><item name=\"upper bound viscosity\">5</item></group>"));
    for (bool fieldUnits : {false, true}) {
        SCOPED_TRACE(fieldUnits);
        ModelData model;
        // Has to be set before the tables are read. The floor follows the flag the model holds at
        // that moment, and this file has no pages that could set it.
        model.useFieldUnits = fieldUnits;
        readTables(tablesWith("fluid", fluids), model);
        const double floor = fieldUnits ? 1e-10 : 1e-13;
        const FluidProperty& f = model.fluidProperties.at("F");
        EXPECT_EQ(f.viscosity, floor);
        // No item gives the lower bound, so this is its start. It is well above either floor.
        EXPECT_EQ(f.lowerBoundViscosity, 0.001);
        // "Yes" with a capital letter is not taken as yes. The fluid "G", which has no such item,
        // is true: an unknown text switches the flag off instead of leaving it at its start.
        EXPECT_FALSE(f.newtonian);
        EXPECT_TRUE(model.fluidProperties.at("G").newtonian);
        EXPECT_EQ(model.fluidProperties.at("G").upperBoundViscosity, 5);
    }
}

// The first group, "schedule 1", is written in lower case and is not a row, so its start time of 1
// must not turn up. The names of the three that count show that "Schedule" may stand alone, in the
// middle or at the end.
TEST(StaticTables, PumpingSchedules) {
    ModelData model;
    readTables(tablesWith("", QString()) +
                   table("pumping schedule",
                         QStringLiteral("<group name=\"P\"><group name=\"schedule 1\"><item name=\"start time\">1</item></group>"
                                        "<group name=\"Schedule\"><item name=\"start time\">30</item></group>"
                                        "<group name=\"row Schedule 2\"><item name=\"start time\">10</item></group>"
                                        "<group name=\"last-Schedule\"/></group>")),
               model);
    const PumpingSchedule& p = model.pumpingSchedules.at("P");
    // The schedule has no item for the factor, so this is its start.
    EXPECT_EQ(p.fluidTimeStepFactor, 1.0);
    // "Schedule" anywhere in the name, in this case only; rows keep their order.
    ASSERT_EQ(p.rows.size(), 3u);
    // The times come out as 30, 10 and 0, as in the file. A reader that sorted the rows by time
    // would turn them round.
    EXPECT_EQ(p.rows[0].startTime, 30);
    EXPECT_EQ(p.rows[1].startTime, 10);
    // The last group is empty and still makes a row, with start time 0 and this flag set.
    EXPECT_EQ(p.rows[2].startTime, 0);
    EXPECT_TRUE(p.rows[2].reservedFlag1);
}

// A group without the item "name" is kept under its own name. A group whose item is there but has
// no text does not fall back that way: "default" is not among the keys.
TEST(StaticTables, StageDesignsAreKeyedByTheirNameItem) {
    ModelData model;
    readTables(tablesWith("", QString()) +
                   table("stage design",
                         QStringLiteral("<group name=\"default\"><item name=\"name\"/></group>"
                                        "<group name=\"one\"><item name=\"name\">X</item><item name=\"resolution\">1</item></group>"
                                        "<group name=\"two\"><item name=\"name\">X</item><item name=\"resolution\">2</item></group>"
                                        "<group name=\"same\"><item name=\"resolution\">3</item></group>"
                                        "<group name=\"same\"><item name=\"resolution\">4</item></group>"
                                        "<group name=\"plain\"/>")),
               model);
    // Six groups leave four keys, as "X" and "same" each occur twice. The list is in ascending
    // order, where the capital "X" comes before the small letters. It is compared before the
    // look-ups below because operator[] adds a key that is missing, and a design that was not read
    // would then look like one with default values.
    EXPECT_EQ(model.stageDesigns.keys(),
              (QList<QString>{QString(), QStringLiteral("X"), QStringLiteral("plain"), QStringLiteral("same")}));
    // The groups "one" and "two" both name themselves X, and the later one is kept.
    EXPECT_EQ(model.stageDesigns[QStringLiteral("X")].resolutionDomain.localResolution, 2);
    // Each group is read itself, so the later of two same-named groups stands.
    EXPECT_EQ(model.stageDesigns[QStringLiteral("same")].resolutionDomain.localResolution, 4);
    const StageDesign& d = model.stageDesigns[QStringLiteral("plain")];
    // The group "plain" has no items, so the values from here on are what a stage design starts
    // with, its resolution domain included.
    EXPECT_EQ(d.clusterCount, 1);
    EXPECT_TRUE(d.installVariableResolution);
    EXPECT_EQ(d.resolutionLayerCount, 1);
    EXPECT_EQ(d.layerResolutionFactor, 1.33);
    EXPECT_EQ(d.layerDimensionFactor, 1.0);
    EXPECT_EQ(d.resolutionDomain.seamType, ResolutionSpecification::ClosedVolume);
    EXPECT_EQ(d.resolutionDomain.flatJointRadiusMultiplier, 0.5);
    EXPECT_EQ(d.resolutionDomain.flatJointContactPoints, 3);
}

// "empty" shows the starting values and "D" what single items change. The second "D" is ignored as
// a whole.
TEST(StaticTables, ClusterDesigns) {
    ModelData model;
    readTables(tablesWith("", QString()) +
                   table("cluster design",
                         QStringLiteral("<group name=\"empty\"/>"
                                        "<group name=\"D\"><item name=\"normal stiffness\">5</item><item name=\"install joint\">No</item>"
                                        "<item name=\"aperture\">0.0001</item></group>"
                                        "<group name=\"D\"><item name=\"radius\">9</item></group>")),
               model);
    const ClusterDesign& e = model.clusterDesigns.at("empty");
    EXPECT_EQ(e.cluster.perforationCount, 12);
    EXPECT_EQ(e.cluster.perforationDiameter, 0.01);
    EXPECT_EQ(e.cluster.perforationFactor, 0.807249);
    EXPECT_EQ(e.cluster.dischargeCoefficient, 0.89);
    EXPECT_EQ(e.cluster.shape, Cluster::Spherical);
    EXPECT_TRUE(e.installJoint);
    EXPECT_EQ(e.jointRadiusFactor, 1.0);
    EXPECT_EQ(e.joint.label, QStringLiteral("Built-in"));
    EXPECT_EQ(e.joint.description, "Weak= (0.10)");
    // Joined by "or", so the check fails if either of the two is set.
    EXPECT_FALSE(e.installPressureHistory || e.installVolumeHistory);
    const ClusterDesign& d = model.clusterDesigns.at("D");
    EXPECT_EQ(d.joint.normalStiffness, 0);  // only "normal_stiffness" sets it
    // The start is true, as "empty" shows, so false can only come from the item.
    EXPECT_FALSE(d.installJoint);
    // A plain number sets the mean and leaves spread 0 and an empty distribution name.
    EXPECT_EQ(d.joint.aperture, Distribution(0.0001, 0, QString()));
    EXPECT_EQ(d.cluster.radius, 0);  // the first design of a name stays
}

// "Empty" shows what a template starts with, "T" how its phases are found.
TEST(StaticTables, SimulationSequenceTemplates) {
    ModelData model;
    readTables(tablesWith("", QString()) +
                   table("simulation sequence table",
                         QStringLiteral("<group name=\"Empty\"/>"
                                        "<group name=\"T\"><item name=\"reset sub-grid flag phase 2\">yes</item>"
                                        "<group name=\"Injection phase group 1\"/><group name=\"injection phase group 2\"/></group>")),
               model);
    const SimSequence& e = model.simSequenceTable[QStringLiteral("Empty")];
    // These flags are on unless the file says otherwise. They are tested together, so a failure
    // does not tell which one is off.
    EXPECT_TRUE(e.resolutionGroupActive && e.equilibrateActive && e.equilibrateActivePhase4 && e.incrementCrackCounter &&
                e.allowApertureChange);
    EXPECT_TRUE(e.saveStatePhase1 && e.saveStatePhase2 && e.saveStatePhase3 && e.saveStatePhase4);
    EXPECT_TRUE(e.saveStateProjectNamePhase1 && e.saveStateProjectNamePhase4);
    // Unlike the other save options above, saving to the results file starts switched off.
    EXPECT_FALSE(e.saveStateResultsFilePhase1 || e.saveStateResultsFilePhase4);
    EXPECT_EQ(e.fluidNodesSearchFactor, 0.25);
    EXPECT_EQ(e.relaxationGridFactor, 0.0);
    const SimSequence& t = model.simSequenceTable[QStringLiteral("T")];
    EXPECT_FALSE(t.resetSubGridPhase2);
    // The two groups differ in the case of their first letter, and one of them counts as a phase.
    // The name is thus compared with regard to case.
    ASSERT_EQ(t.phases.size(), 1);
    // The phase group is empty, so these are the values a phase starts with.
    EXPECT_EQ(t.phases[0].fluidType, QStringLiteral("none"));
    EXPECT_EQ(t.phases[0].fluidTimeStepFactor, 1.0);
}

// The data are nested three deep: a proppant, its curves, and the points of a curve. Curves are
// found by "conductivity curve" anywhere in the group's name, as in "my conductivity curve".
TEST(StaticTables, ConductivityCurves) {
    ModelData model;
    readTables(tablesWith("", QString()) +
                   table("conductivity curves",
                         QStringLiteral("<group name=\"P\"><group name=\"Conductivity Curve 1\"/></group>"
                                        "<group name=\"Q\"><group name=\"conductivity curve 1\"><group name=\"stress vs conductivity 1\">"
                                        "<item name=\"stress\">3.4</item></group><group name=\"stress vs conductivity 2\"/></group></group>"
                                        "<group name=\"P\"><group name=\"my conductivity curve\"><item name=\"concentration\">0.5</item>"
                                        "</group></group>")),
               model);
    // Three groups, but "P" occurs twice. The sizes are asserted before the look-ups because
    // indexing an empty list of curves is not allowed.
    ASSERT_EQ(model.conductivityCurves.size(), 2);
    // The later proppant of a name replaces the earlier; the name test is case-sensitive.
    ASSERT_EQ(model.conductivityCurves[QStringLiteral("P")].size(), 1);
    EXPECT_EQ(model.conductivityCurves[QStringLiteral("P")][0].concentration, 0.5);
    // Each group is one point, made of stress and conductivity, with 0 for what is missing. The
    // first gives the stress alone and becomes {3.4, 0}. The second is empty and is kept as {0, 0}
    // instead of being dropped.
    EXPECT_EQ(model.conductivityCurves[QStringLiteral("Q")][0].points,
              (QVector<QPair<double, double>>{{3.4, 0.0}, {0.0, 0.0}}));
}

}  // namespace datafile_statictables_test
