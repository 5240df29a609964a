// The property tables of a study set-up filled from a model: new rows inactive with Gauss
// distributions of the model's values and deviations, refills that follow the model's means
// and keep the user's choices, and the stress rows of the main rock and the seams.

#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "studies/parametricstudy.h"

#include <gtest/gtest.h>

namespace studysetup_fill_test {

using namespace voduzavavedur;
using kavoro::DVect;

// The modulus and its deviation are the only values that vary between rocks. The other three
// properties are the same for each rock, with deviations of a tenth of the value, so a test can
// write the expected distribution as literals, for example 100 and 10 for ucs.
RockProperty rock(const char* name, double youngs, double deviation) {
    RockProperty r;
    r.name = name;
    r.youngsModulus = youngs;
    r.youngsModulusStdDev = deviation;
    r.ucs = 100.0;
    r.ucsStdDev = 10.0;
    r.tensileStrength = 5e6;
    r.tensileStrengthStdDev = 5e5;
    r.fractureToughness = 1e6;
    r.fractureToughnessStdDev = 1e5;
    return r;
}

// The seam is created on the heap and its raw pointer goes into model.seams; callers get no
// pointer back. Calls append, so their order is the order of the seams and decides the order of
// the filled rows. The gradients are the same for each seam, which lets the stress test expect
// (0.1, 0.2, 0.3) whichever seam it looks at.
void addSeam(ModelData& model, const char* material, const DVect& sigma1 = DVect(1, 2, 3)) {
    auto* seam = new Seam;
    seam->setMaterial(material);
    seam->setSigma1(sigma1);
    seam->setGradients(DVect(0.1, 0.2, 0.3));
    model.seams.push_back(seam);
}

// Comparing the whole list of names checks count, order and duplicates of the rows in one
// expectation.
QStringList namesOf(const QList<ParamMaterial>& rows) {
    QStringList names;
    for (const ParamMaterial& r : rows) names << r.name();
    return names;
}

TEST(FillMaterials, NewRowsAreInactiveGaussRowsOfTheModelsValues) {
    ModelData model;
    model.rockProperties["Granite"] = rock("Granite", 30e9, 3e9);
    model.material = "Granite";
    ParametricStudySetup setup;
    setup.fillMaterialsProps(&model);
    // A fatal check, because row 0 is read next and must exist.
    ASSERT_EQ(setup.materials().size(), 1);
    const ParamMaterial& row = setup.materials()[0];
    EXPECT_FALSE(row.active());
    EXPECT_EQ(row.name(), QStringLiteral("Granite"));
    EXPECT_EQ(row.youngs(), Distribution(30e9, 3e9, "Gauss"));
    EXPECT_EQ(row.ucs(), Distribution(100.0, 10.0, "Gauss"));
    EXPECT_EQ(row.tensStrength(), Distribution(5e6, 5e5, "Gauss"));
    EXPECT_EQ(row.fracToughness(), Distribution(1e6, 1e5, "Gauss"));

    // Main rock and two seams of the same material: still one row.
    addSeam(model, "Granite");
    addSeam(model, "Granite");
    // A fresh set-up, so the single row expected below comes from one fill that meets the same
    // material three times, not from a row left by the fill above.
    ParametricStudySetup shared;
    shared.fillMaterialsProps(&model);
    EXPECT_EQ(namesOf(shared.materials()), QStringList{"Granite"});
}

TEST(FillMaterials, RefillsKeepUserChoicesAndFollowTheRocksMeans) {
    ModelData model;
    model.rockProperties["Granite"] = rock("Granite", 30e9, 3e9);
    model.rockProperties["Shale"] = rock("Shale", 10e9, 1e9);
    model.rockProperties["Old"] = rock("Old", 1e9, 0.0);
    model.material = "Granite";
    addSeam(model, "Shale");
    ParametricStudySetup setup;
    // Neither the main rock nor a seam uses this material, so its row can only be there after the
    // fill because existing rows are kept. New rows are appended behind it: Granite from the main
    // rock, then Shale from the seam.
    setup.materials() << ParamMaterial(QStringLiteral("Old"), Distribution(), Distribution(), Distribution(), Distribution());
    setup.fillMaterialsProps(&model);
    EXPECT_EQ(namesOf(setup.materials()), QStringList({"Old", "Granite", "Shale"}));

    // The loop takes references, so the edits land in the set-up's own rows. The deviation 5e8
    // differs from the model's 3e9 and 1e9, so a refill that copied the model's deviation again
    // would be noticed.
    for (ParamMaterial& row : setup.materials()) {
        row.setActive(true);
        row.youngs().setStdDev(5e8);
        row.youngs().setDistribution(QStringLiteral("Uniform"));
    }
    // Only means change from here on; the model's deviations stay as they were.
    model.rockProperties["Granite"].youngsModulus = 40e9;
    model.rockProperties["Shale"].youngsModulus = 20e9;
    model.rockProperties["Shale"].ucs = 70.0;
    // The row of this material outlives its rock property: the refill must neither throw for it
    // nor drop it.
    model.rockProperties.erase("Old");
    setup.fillMaterialsProps(&model);

    ASSERT_EQ(namesOf(setup.materials()), QStringList({"Old", "Granite", "Shale"}));
    // The main rock's row takes the new means too (a row read from a dataset's study holds only
    // the deviations) and keeps deviation, distribution and flag.
    EXPECT_TRUE(setup.materials()[1].active());
    EXPECT_EQ(setup.materials()[1].youngs(), Distribution(40e9, 5e8, "Uniform"));
    // A seam material's row takes the new means and keeps deviation, name and flag.
    const ParamMaterial& shale = setup.materials()[2];
    EXPECT_TRUE(shale.active());
    EXPECT_EQ(shale.youngs(), Distribution(20e9, 5e8, "Uniform"));
    // This property was not edited. Its mean moves from 100 to 70, while the deviation 10 and the
    // name Gauss remain from the first fill.
    EXPECT_EQ(shale.ucs(), Distribution(70.0, 10.0, "Gauss"));
}

// The number in the message tells the cases apart: 1 when the main rock's material is unknown, 2
// when a seam's is. Both calls use the same set-up, which is still empty after the first failure.
TEST(FillMaterials, AMissingMaterialThrowsAndKeepsTheRowsAddedBefore) {
    ModelData model;
    model.rockProperties["Granite"] = rock("Granite", 30e9, 3e9);
    model.rockProperties["Shale"] = rock("Shale", 10e9, 1e9);
    model.material = "Basalt";
    ParametricStudySetup setup;
    try {
        setup.fillMaterialsProps(&model);
        ADD_FAILURE() << "no exception";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid material type (1)"));
    }
    EXPECT_TRUE(setup.materials().isEmpty());

    model.material = "Granite";
    addSeam(model, "Shale");
    // The unknown material comes last on purpose: Granite and Shale already have their rows when
    // the exception leaves the fill, and these rows are not rolled back.
    addSeam(model, "Basalt");
    try {
        setup.fillMaterialsProps(&model);
        ADD_FAILURE() << "no exception";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid material type (2)"));
    }
    EXPECT_EQ(namesOf(setup.materials()), QStringList({"Granite", "Shale"}));
}

TEST(FillFluids, EditedRowsTakeNewMeansAndNewFluidsFollowInKeyOrder) {
    std::map<std::string, FluidProperty> fluids;
    FluidProperty water;
    water.viscosity = 0.001;
    water.viscosityStdDev = 0.0002;
    water.flowBehaviorIndex = 1.0;
    water.flowBehaviorIndexStdDev = 0.1;
    water.flowConsistencyIndex = 0.5;
    water.flowConsistencyIndexStdDev = 0.05;
    fluids["Water"] = water;
    ParametricStudySetup setup;
    setup.fillFluidsProps(fluids);
    ASSERT_EQ(setup.fluids().size(), 1);
    EXPECT_FALSE(setup.fluids()[0].active());
    EXPECT_EQ(setup.fluids()[0].viscosity(), Distribution(0.001, 0.0002, "Gauss"));
    EXPECT_EQ(setup.fluids()[0].flowBehaviorIndex(), Distribution(1.0, 0.1, "Gauss"));
    EXPECT_EQ(setup.fluids()[0].flowConsistencyIndex(), Distribution(0.5, 0.05, "Gauss"));

    // This is a reference into the set-up's list. The refill below appends rows, which may move
    // the elements, so the later checks index the list again instead of using it.
    ParamFluid& edited = setup.fluids()[0];
    edited.setActive(true);
    edited.viscosity().setStdDev(0.0005);
    edited.viscosity().setDistribution(QStringLiteral("Log-Normal"));
    fluids["Water"].viscosity = 0.002;
    fluids["Water"].flowConsistencyIndex = 0.7;
    // The keys are inserted as gel, then Brine, so the expected order of the new rows cannot come
    // from the order of insertion.
    fluids["gel"] = FluidProperty();
    fluids["Brine"] = FluidProperty();
    setup.fillFluidsProps(fluids);
    ASSERT_EQ(setup.fluids().size(), 3);
    EXPECT_EQ(setup.fluids()[0].viscosity(), Distribution(0.002, 0.0005, "Log-Normal"));
    // Only the viscosity was edited by hand, so this property shows the plain case: the mean
    // follows from 0.5 to 0.7 and the first fill's deviation and name stay.
    EXPECT_EQ(setup.fluids()[0].flowConsistencyIndex(), Distribution(0.7, 0.05, "Gauss"));
    EXPECT_TRUE(setup.fluids()[0].active());
    // Byte-wise key order: capitals first.
    EXPECT_EQ(setup.fluids()[1].name(), QStringLiteral("Brine"));
    EXPECT_EQ(setup.fluids()[2].name(), QStringLiteral("gel"));
    EXPECT_FALSE(setup.fluids()[2].active());

    // Fluids no longer in the table keep their rows.
    fluids.erase("Brine");
    // Two fluids are left in the map, but the count stays at three because the fill does not
    // remove rows.
    setup.fillFluidsProps(fluids);
    EXPECT_EQ(setup.fluids().size(), 3);
}

// Unlike the materials and fluids, an existing stress table is not refreshed: the fill works only
// on an empty one.
TEST(FillStress, TheMainRockAndOneRowPerSeamOnlyWhenEmpty) {
    ModelData model;
    model.sigma1 = DVect(10e6, 30, 90);
    model.sigma2 = DVect(8e6, 0, 0);
    model.sigma3 = DVect(5e6, 60, 270);
    model.sigma3Gradient = 0.02;
    ParametricStudySetup setup;
    setup.fillStressProps(&model);
    ASSERT_EQ(setup.stress().size(), 1);
    // Refers to the first row of the list, so it must not be read once resetStress() has emptied
    // the table.
    const ParamStress& main = setup.stress()[0];
    EXPECT_EQ(main.layerName(), setup.mainRockLabel());
    EXPECT_EQ(setup.mainRockLabel(), QStringLiteral("Main Rock"));
    // The first component of the model's vector becomes the mean. The deviation starts at 0 and
    // the name is empty, because the distribution's name is held once for the whole row, as the
    // check of main.distribution() shows.
    EXPECT_EQ(main.sigma1(), Distribution(10e6, 0.0, QString()));
    EXPECT_EQ(main.sigma3(), Distribution(5e6, 0.0, QString()));
    // The main rock has a single gradient number, which goes into the third component; a seam
    // brings a whole vector of its own.
    EXPECT_EQ(main.gradient(), DVect(0, 0, 0.02));
    EXPECT_EQ(main.distribution(), QStringLiteral("Gauss"));
    EXPECT_FALSE(main.active());

    // Seams added later change nothing until the table is emptied.
    addSeam(model, "Shale", DVect(7e6, 0, 0));
    addSeam(model, "Sand", DVect(9e6, 0, 0));
    setup.fillStressProps(&model);
    EXPECT_EQ(setup.stress().size(), 1);
    setup.resetStress();
    setup.fillStressProps(&model);
    ASSERT_EQ(setup.stress().size(), 3);
    // Layers are numbered from 1 in the order of the seams. As the main rock holds row 0, the
    // layer number equals the row's index.
    EXPECT_EQ(setup.stress()[1].layerName(), QStringLiteral("Layer 1 - Shale"));
    EXPECT_EQ(setup.stress()[2].layerName(), QStringLiteral("Layer 2 - Sand"));
    EXPECT_EQ(setup.stress()[2].sigma1().val(), 9e6);
    EXPECT_EQ(setup.stress()[2].gradient(), DVect(0.1, 0.2, 0.3));
    for (const ParamStress& row : setup.stress()) {
        EXPECT_EQ(row.orientationType(), ParamStress::Sigma1);
        EXPECT_EQ(row.rollType(), ParamStress::Sigma2);
    }
}

}  // namespace studysetup_fill_test
