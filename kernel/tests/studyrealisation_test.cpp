// One realisation of a parametric study drawn into a model: the order of the draws from the
// seeded generator, the values written into the rock, fluid and stress records, the text of
// what was drawn, the orientation of the drawn stresses, and the FRACMAN set that replaces the
// model's set of the picked file.  Expected values come from the distributions' definitions
// (studytesting.h), never from the code under test.

#include "kerneltesting.h"
#include "studytesting.h"

#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"
#include "studies/parametricstudy.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace studyrealisation_test {

using namespace voduzavavedur;
using kavoro::DVect;
using studytest::ReferenceSeries;

// Each test fills a small model and a study table, computes the expected draws, seeds the
// process-wide generator where a drawn value matters, calls applyChanges and compares the records
// and the text in model.fileInformation. ReferenceSeries must keep its own position in the series,
// because some tests read it again after the global generator has been seeded and used. A value is
// thus identified by its place in the series, so adding or moving a draw shifts the later
// expectations of a test. The stress tests use rows without spread where only directions matter.
// The FRACMAN tests share a fixture that writes real files and records the kernel's error output.
QString e5(double v) { return QString::number(v, 'e', 5); }
QString e4(double v) { return QString::number(v, 'e', 4); }

// Only the name and the four properties a study can draw are set; the other fields of the record
// keep their defaults.
RockProperty rock(const char* name, double youngs, double ucs, double tensile, double toughness) {
    RockProperty r;
    r.name = name;
    r.youngsModulus = youngs;
    r.ucs = ucs;
    r.tensileStrength = tensile;
    r.fractureToughness = toughness;
    return r;
}

// Returns a raw pointer from new; fillModel puts it into model.seams and nothing in these tests
// deletes it.
Seam* seamOf(const char* material, const DVect& s1 = DVect(0, 90, 0)) {
    auto* seam = new Seam;
    seam->setMaterial(material);
    seam->setSigma1(s1);
    return seam;
}

// A model with three rocks, two fluids and two seams.
void fillModel(ModelData& model) {
    // The map key and the record's name are the same word, and the study rows name their target by
    // that word, so a test row must use one of these three to find its rock.
    model.rockProperties["Granite"] = rock("Granite", 30e9, 150.0, 8e6, 1.5e6);
    model.rockProperties["Shale"] = rock("Shale", 10e9, 60.0, 3e6, 0.7e6);
    model.rockProperties["Sandstone"] = rock("Sandstone", 15e9, 80.0, 4e6, 0.9e6);
    model.material = "Granite";
    FluidProperty water;
    water.name = "Water";
    // Water keeps the default values, so a test can compare it with a fresh FluidProperty to prove
    // that it was not touched.
    model.fluidProperties["Water"] = water;
    FluidProperty gel;
    gel.name = "Gel";
    gel.viscosity = 0.2;
    gel.flowBehaviorIndex = 0.6;
    gel.flowConsistencyIndex = 0.9;
    model.fluidProperties["Gel"] = gel;
    // The two seams get different sigma1 vectors, so a value written to the wrong layer shows up
    // in a comparison.
    model.seams.push_back(seamOf("Shale", DVect(11, 1, 2)));
    model.seams.push_back(seamOf("Sandstone", DVect(12, 3, 4)));
}

// A row built by the constructor alone counts as inactive in these tests, hence the explicit
// setActive; tests that need a skipped row build ParamMaterial directly.
ParamMaterial activeMaterial(const char* name, const Distribution& youngs, const Distribution& ucs,
                             const Distribution& tensile, const Distribution& toughness) {
    ParamMaterial row(QString::fromLatin1(name), youngs, ucs, tensile, toughness);
    row.setActive(true);
    return row;
}

TEST(RealisationDraw, MaterialsThenFluidsFollowTheSeededSeriesInTableOrder) {
    ModelData model;
    fillModel(model);
    ParametricStudySetup setup;
    setup.materials() << activeMaterial("Granite", Distribution(30e9, 3e9, "Uniform"), Distribution(150.0, 15.0, "Gauss"),
                                        Distribution(8e6, 1e6, "Log-Normal"), Distribution(1.5e6, 0.0, "Gauss"));
    ParamMaterial shale(QStringLiteral("Shale"), Distribution(1, 1, "Uniform"), Distribution(1, 1, "Uniform"),
                        Distribution(1, 1, "Uniform"), Distribution(1, 1, "Uniform"));
    setup.materials() << shale;  // inactive: neither drawn nor listed
    // The type names are in lower case here, and the drawn UCS must still equal the reference
    // draw.
    setup.materials() << activeMaterial("Sandstone", Distribution(15e9, 1e9, "gauss"), Distribution(80.0, 4.0, "uniform"),
                                        Distribution(4e6, 2e5, "Gauss"), Distribution(0.9e6, 1e5, "Gauss"));
    // The means 0.6, 0.2 and 0.9 are those fillModel gives Gel as flow behaviour index, viscosity
    // and flow consistency index. The arguments therefore stand in another order than the draws
    // below, where viscosity comes first.
    ParamFluid gel(QStringLiteral("Gel"), Distribution(0.6, 0.05, "Gauss"), Distribution(0.2, 0.01, "Uniform"),
                   Distribution(0.9, 0.1, "Log-Normal"));
    gel.setActive(true);
    setup.fluids() << gel;

    // The reference must use the seed passed to Random::Seed below and skip row 1, which is
    // inactive. One draw too many here would shift the Sandstone and Gel values that follow.
    ReferenceSeries ref(42);
    // The order of the draws: per material Young's modulus, UCS, tensile strength, toughness;
    // per fluid viscosity, flow behaviour index, flow consistency index.
    const double gY = ref.draw(setup.materials()[0].youngs());
    const double gU = ref.draw(setup.materials()[0].ucs());
    const double gT = ref.draw(setup.materials()[0].tensStrength());
    const double gK = ref.draw(setup.materials()[0].fracToughness());
    const double sY = ref.draw(setup.materials()[2].youngs());
    const double sU = ref.draw(setup.materials()[2].ucs());
    const double sT = ref.draw(setup.materials()[2].tensStrength());
    const double sK = ref.draw(setup.materials()[2].fracToughness());
    const double fV = ref.draw(gel.viscosity());
    const double fN = ref.draw(gel.flowBehaviorIndex());
    const double fC = ref.draw(gel.flowConsistencyIndex());
    ref.uniform();  // the DFN pick, made without DFN rows too
    // Taken now and compared at the end with the generator's next value: if applyChanges consumed
    // one value more or less, the two would differ even though all properties matched.
    const double next = ref.uniform();

    kavoro::Random::Seed(42);
    setup.applyChanges(QStringLiteral("unused.xml"), &model, nullptr);

    const RockProperty& g = model.rockProperties["Granite"];
    EXPECT_DOUBLE_EQ(g.youngsModulus, gY);
    EXPECT_DOUBLE_EQ(g.ucs, gU);
    EXPECT_DOUBLE_EQ(g.tensileStrength, gT);
    // Compared exactly, unlike the drawn values above, because a deviation of 0 must give back the
    // mean without any arithmetic on it.
    EXPECT_EQ(g.fractureToughness, 1.5e6);  // no spread: the mean itself
    EXPECT_EQ(gK, 1.5e6);
    EXPECT_DOUBLE_EQ(model.rockProperties["Sandstone"].ucs, sU);
    // The inactive Shale row has means of 1, so 10e9 proves that it was not written.
    EXPECT_EQ(model.rockProperties["Shale"].youngsModulus, 10e9);
    const FluidProperty& f = model.fluidProperties["Gel"];
    EXPECT_DOUBLE_EQ(f.viscosity, fV);
    EXPECT_DOUBLE_EQ(f.flowBehaviorIndex, fN);
    EXPECT_DOUBLE_EQ(f.flowConsistencyIndex, fC);
    EXPECT_EQ(model.fluidProperties["Water"].viscosity, FluidProperty().viscosity);
    // Exactly one uniform value followed the property draws.
    EXPECT_EQ(kavoro::Random::Uniform(), next);

    // Sections appear in the order of the draws and rows in table order, with no line for Shale.
    // The numbers carry five decimals, so a mean of 1.5e6 reads 1.50000e+06.
    const QStringList expected{
        "Materail Properties:",
        "  Granite",
        "    Youngs Modulus " + e5(gY),
        "    UCS " + e5(gU),
        "    Tensile Strength " + e5(gT),
        "    Fracture Toughness " + e5(gK),
        "  Sandstone",
        "    Youngs Modulus " + e5(sY),
        "    UCS " + e5(sU),
        "    Tensile Strength " + e5(sT),
        "    Fracture Toughness " + e5(sK),
        "Fluid Properties:",
        "  Gel",
        "    Viscosity " + e5(fV),
        "    Flow Behavior Index " + e5(fN),
        "    Flow Consistency Index " + e5(fC),
    };
    // The lines are joined without a trailing newline. The study has no DFN rows, so the pick that
    // was drawn leaves no line.
    EXPECT_EQ(model.fileInformation, expected.join(QLatin1Char('\n')));
    // The same seed gives the same realisation.
    ModelData again;
    fillModel(again);
    kavoro::Random::Seed(42);
    // The first argument differs from that of the first run, and the outcome must still be the
    // same: neither the values nor the text may depend on it.
    setup.applyChanges(QString(), &again, nullptr);
    EXPECT_EQ(again.fileInformation, model.fileInformation);
    EXPECT_EQ(again.rockProperties["Sandstone"].fractureToughness, model.rockProperties["Sandstone"].fractureToughness);
}

TEST(RealisationDraw, ALowDrawIsHeldAtATenthOfTheMean) {
    // A uniform of mean 1 and deviation 10 spans about -16 to 18: find a seed whose first draw
    // falls below 0.1, by the reference series.
    const Distribution wide(1.0, 10.0, "Uniform");
    // The range is 1 ± 10·√3, about -16.3 to 18.3, so nearly half of the seeds give a first draw
    // below 0.1 and the search ends soon. Starting unbounded at 1.0 makes the loop run at least
    // once, and a new series per seed means that each trial looks at a first draw.
    int seed = 0;
    double unbounded = 1.0;
    while (unbounded >= 0.1) unbounded = ReferenceSeries(++seed).unbounded(wide);
    ModelData model;
    fillModel(model);
    ParametricStudySetup setup;
    // Young's modulus is the first property drawn for the first active row, so it receives exactly
    // the value the seed was searched for.
    setup.materials() << activeMaterial("Shale", wide, Distribution(), Distribution(), Distribution());
    kavoro::Random::Seed(seed);
    setup.applyChanges(QString(), &model, nullptr);
    // The limit is a tenth of the mean, 0.1 · 1.0, whatever the size of the negative or small
    // draw; the drawn number is printed on failure.
    EXPECT_EQ(model.rockProperties["Shale"].youngsModulus, 0.1) << "drawn " << unbounded;
    // Rows without spread write their means: 0 here.
    EXPECT_EQ(model.rockProperties["Shale"].ucs, 0.0);
}

TEST(RealisationDraw, NothingActiveEmptiesTheTextAndStillDrawsOnce) {
    ModelData model;
    fillModel(model);
    model.fileInformation = QStringLiteral("an earlier realisation");
    ParametricStudySetup setup;
    setup.materials() << ParamMaterial(QStringLiteral("Granite"), Distribution(1, 1, "Gauss"), Distribution(), Distribution(),
                                       Distribution());
    ReferenceSeries ref(5);
    // Skips the one value the DFN pick consumes even without rows, so that the comparison at the
    // end looks at the second value of both series.
    ref.uniform();
    kavoro::Random::Seed(5);
    setup.applyChanges(QString(), &model, nullptr);
    // The text is replaced on each run, not appended to: with nothing drawn, the earlier
    // realisation's text must go.
    EXPECT_EQ(model.fileInformation, QString());
    EXPECT_EQ(model.rockProperties["Granite"].youngsModulus, 30e9);
    EXPECT_EQ(kavoro::Random::Uniform(), ref.uniform());
}

// Changes are applied row by row without a rollback. A row that names no model entry stops the
// run, yet Granite, handled before it, keeps its drawn value.
TEST(RealisationDraw, ARowWithoutItsModelEntryThrowsAndKeepsEarlierDraws) {
    struct Case {
        bool fluid;
        const char* message;
    } cases[] = {
        {false, "Unable to apply changes to rock properties: Invalid material property name: Basalt"},
        {true, "Unable to apply changes to fluid properties: Invalid fluid property name: Basalt"},
    };
    for (const Case& c : cases) {
        ModelData model;
        fillModel(model);
        model.fileInformation = QStringLiteral("kept");
        ParametricStudySetup setup;
        setup.materials() << activeMaterial("Granite", Distribution(30e9, 1e9, "Uniform"), Distribution(), Distribution(),
                                            Distribution());
        // In the fluid case the material table is complete and valid, so the exception comes from
        // the later fluid step; in the other case it comes from the second material row.
        if (c.fluid) {
            ParamFluid row(QStringLiteral("Basalt"), Distribution(), Distribution(), Distribution());
            row.setActive(true);
            setup.fluids() << row;
        } else {
            setup.materials() << activeMaterial("Basalt", Distribution(), Distribution(), Distribution(), Distribution());
        }
        ReferenceSeries ref(9);
        const double drawn = ref.draw(setup.materials()[0].youngs());
        kavoro::Random::Seed(9);
        try {
            setup.applyChanges(QString(), &model, nullptr);
            // Without this line a run that throws nothing would pass the message check unnoticed.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_DOUBLE_EQ(model.rockProperties["Granite"].youngsModulus, drawn);
        // The text still holds its old value after the exception, so it does not describe the
        // half-applied draws.
        EXPECT_EQ(model.fileInformation, QStringLiteral("kept"));
    }
}

// ---- Stresses ----

TEST(RealisationStress, TheTypesChooseTheAxisOfEachPrincipalStress) {
    // Dip 30, dip direction 90, roll 0 give e1 = (sin 30, 0, cos 30) (dip 30 towards 90),
    // e2 = the strike (0, -1, 0) (horizontal towards 180) and e3 = e1 x e2 = (cos 30, 0,
    // -sin 30) (dip 120 towards 90).  A stress along an axis of dip a and direction b is
    // (magnitude, b, a - 90).
    const DVect along[3] = {DVect(0, 90.0, -60.0), DVect(0, 180.0, 0.0), DVect(0, 90.0, 30.0)};
    // The magnitude is filled in per stress below; the angles belong to an axis of dip 0 and
    // direction 0, that is straight up.
    const DVect unknown(0, 0.0, -90.0);
    // The orientation type picks the stress that lies along e1, the roll type the one along e2,
    // and the remaining stress takes e3. For {1, 0}, sigma2 is on e1, sigma1 on e2 and sigma3 on
    // e3. If both types name the same stress, the later of the other two goes on e2: {0, 0} and
    // {1, 1} put sigma3 there, {2, 2} puts sigma2 there.
    struct Case {
        int orientation, roll;
        int axis[3];  // of sigma1, sigma2, sigma3; -1: the unknown type's direction
    } cases[] = {
        {0, 1, {0, 1, 2}}, {0, 0, {0, 2, 1}}, {0, 2, {0, 2, 1}}, {1, 0, {1, 0, 2}}, {1, 1, {2, 0, 1}},
        {1, 2, {2, 0, 1}}, {2, 0, {1, 2, 0}}, {2, 1, {2, 1, 0}}, {2, 2, {2, 1, 0}}, {3, 1, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        ModelData model;
        fillModel(model);
        ParametricStudySetup setup;
        // The x of the three vectors is the magnitude, and the last vector holds the gradients of
        // sigma1, sigma2 and sigma3 in that order.
        ParamStress row(QStringLiteral("Main Rock"), DVect(30, 0, 0), DVect(20, 0, 0), DVect(10, 0, 0), DVect(0.1, 0.2, 0.3));
        row.setActive(true);
        row.setOrientationType(c.orientation);
        row.setRollType(c.roll);
        row.setOrientationDip(Distribution(30.0, 0.0, "Gauss"));
        row.setOrientationDipDir(Distribution(90.0, 0.0, "Gauss"));
        setup.stress() << row;
        // No seed is needed, since the row has no spread and its results do not depend on the
        // state of the generator.
        setup.applyChanges(QString(), &model, nullptr);
        const DVect got[3] = {model.sigma1, model.sigma2, model.sigma3};
        const double magnitude[3] = {30, 20, 10};
        for (int s = 0; s < 3; ++s) {
            const DVect want = c.axis[s] < 0 ? unknown : along[c.axis[s]];
            const std::string where = "orientation " + std::to_string(c.orientation) + " roll " +
                                      std::to_string(c.roll) + " sigma" + std::to_string(s + 1);
            // The magnitude must stay with its own stress whichever axis the types choose, and it
            // is written even for the unknown orientation type.
            EXPECT_EQ(got[s].x(), magnitude[s]) << where;
            EXPECT_NEAR(got[s].y(), want.y(), 1e-9) << where;
            EXPECT_NEAR(got[s].z(), want.z(), 1e-9) << where;
        }
        EXPECT_EQ(model.sigma3Gradient, 0.3);
    }
}

TEST(RealisationStress, OnlyActiveRowsChangeTheirLayer) {
    ModelData model;
    fillModel(model);
    const DVect mainSigma1 = model.sigma1;
    ParametricStudySetup setup;
    // Row 0 is the main rock, so row n belongs to model.seams[n - 1]: row 2 changes seams[1], the
    // Sandstone seam.
    setup.fillStressProps(&model);  // "Main Rock", "Layer 1 - Shale", "Layer 2 - Sandstone"
    ASSERT_EQ(setup.stress().size(), 3);
    ParamStress& layer2 = setup.stress()[2];
    layer2.setActive(true);
    layer2.setSigma1(Distribution(12.0, 1.0, "Gauss"));
    layer2.setSigma3(Distribution(5.0, 0.5, "Uniform"));
    layer2.setRoll(Distribution(90.0, 0.0, "Gauss"));
    layer2.setGradient(DVect(0.02, 0.03, 0.04));

    ReferenceSeries ref(3);
    const double m1 = ref.draw(layer2.sigma1());
    // Sigma3 is taken straight after sigma1, so a magnitude or angle without spread that is
    // handled between them must not consume a value of the series.
    const double m3 = ref.draw(layer2.sigma3());
    kavoro::Random::Seed(3);
    setup.applyChanges(QString(), &model, nullptr);

    // Roll 90 with dip 0: e1 = up, e2 = the dip vector of a flat plane, here (0, 1, 0)
    // (horizontal towards north), e3 = e1 x e2 = (-1, 0, 0) (horizontal towards west).
    const Seam& seam = *model.seams[1];
    EXPECT_DOUBLE_EQ(seam.getSigma1().x(), m1);
    // The stored angle is the dip less 90, so an axis pointing up, with dip 0, has -90 and a
    // horizontal one has 0.
    EXPECT_NEAR(seam.getSigma1().z(), -90.0, 1e-9);
    EXPECT_EQ(seam.getSigma2().x(), 0.0);  // no spread on a zero magnitude
    EXPECT_NEAR(seam.getSigma2().y(), 0.0, 1e-9);
    EXPECT_NEAR(seam.getSigma2().z(), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(seam.getSigma3().x(), m3);
    // West is given as 270 and not as -90.
    EXPECT_NEAR(seam.getSigma3().y(), 270.0, 1e-9);
    EXPECT_NEAR(seam.getSigma3().z(), 0.0, 1e-9);
    EXPECT_EQ(seam.getGradients(), DVect(0.02, 0.03, 0.04));
    // The rows of the main rock and of layer 1 were left inactive, so both keep the stresses they
    // had before the run.
    EXPECT_EQ(model.seams[0]->getSigma1(), DVect(11, 1, 2));
    EXPECT_EQ(model.sigma1, mainSigma1);
    // The angles of the lines are those checked above, to the last digit that rounding leaves.
    const auto line = [](int n, double magnitude, const DVect& c) {
        // The vector holds (magnitude, direction, angle), but the text prints the angle before the
        // direction, hence z before y. Passing all strings in one arg call fills the places in a
        // single pass.
        return QStringLiteral("    Sigma%1 Magnitude: %2, Dip Angle: %3, Dip Direction %4")
            .arg(QString::number(n), e4(magnitude), e4(c.z()), e4(c.y()));
    };
    const QStringList expected{
        "Stress",
        "  Layer Name: Layer 2 - Sandstone",
        line(1, m1, seam.getSigma1()),
        line(2, 0.0, seam.getSigma2()),
        line(3, m3, seam.getSigma3()),
    };
    // The expected lines are built from the seam's own angles, so they would follow a wrong angle.
    // These fixed endings do not: a direction of -0.0 or 360 in place of 0, for instance, would
    // fail here.
    EXPECT_TRUE(expected[2].endsWith(QStringLiteral("Dip Angle: -9.0000e+01, Dip Direction 0.0000e+00"))) << expected[2].toStdString();
    EXPECT_TRUE(expected[4].endsWith(QStringLiteral("Dip Direction 2.7000e+02"))) << expected[4].toStdString();
    EXPECT_EQ(model.fileInformation, expected.join(QLatin1Char('\n')));

    // A layer row beyond the model's seams is refused before it draws.
    setup.stress().append(ParamStress(QStringLiteral("Layer 3 - Granite"), DVect(), DVect(), DVect(), DVect()));
    setup.stress().last().setActive(true);
    layer2.setActive(false);
    EXPECT_THROW(setup.applyChanges(QString(), &model, nullptr), kavoro::Exception);
}

// ---- FRACMAN sets ----

// Two fractures; the aperture is wanted from "Thickness", the later of two matching columns.
const char* const kFracman =
    "BEGIN FORMAT\n  No_Fractures = 2\nEND FORMAT\n"
    "BEGIN PROPERTIES\n"
    "  Prop1 = (Real*4) \"APERTURE\"\n"
    "  Prop2 = (Real*4) \"Shear Stiffiness\"\n"
    "  Prop3 = (Real*4) \"Thickness\"\n"
    "  Prop4 = (Real*4) \"Compressibility\"\n"
    "END PROPERTIES\n"
    "BEGIN FRACTURE\n"
    "1 3 1 0.001 5e9 0.002 7e9\n"
    "  1 100 201 -5\n  2 101 201 -5\n  3 100 202 -6\n  0 0 0 1\n"
    "2 3 1 0.003 6e9 bad 8e9\n"
    "  1 0 0 0\n  2 1 0 0\n  3 0 1 0\n  0 0 0 1\n"
    "END FRACTURE\n";

// Gives each test a temporary directory with a readable good.fab and an output that records the
// messages the kernel reports.
class RealisationDfn : public ::testing::Test {
protected:
    void SetUp() override {
        kerneltest::kernel().setOutput(&out);
        QFile f(path("good.fab"));
        // The file is closed when f leaves SetUp, so its whole content is on disk before a test
        // reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFracman);
    }
    // The kernel outlives the fixture, whose out member dies with each test; the kernel must not
    // keep a pointer to it.
    void TearDown() override { kerneltest::kernel().setOutput(nullptr); }

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Seeds the generator so that the first uniform value picks row index of count rows.
    static void seedForPick(int index, int count) {
        // The pick is floor(count · u): for index 2 of 4 rows the search stops at the first seed
        // whose u lies in [0.5, 0.75). The index must be from 0 to count - 1, or the loop never
        // ends. The study must not draw a value before the pick, as only the first value of the
        // seed is examined.
        int seed = 0;
        while (static_cast<int>(std::floor(count * ReferenceSeries(++seed).uniform())) != index) {}
        kavoro::Random::Seed(seed);
    }

    // Returns null both for a position past the end and for a set of another kind, so callers
    // assert on the pointer before they use it.
    static JointSetFracman* fracmanSet(ModelData& model, std::size_t at) {
        return at < model.jointSets.size() ? dynamic_cast<JointSetFracman*>(model.jointSets[at]) : nullptr;
    }

    kavoro::RecordingOutput out;
    QTemporaryDir dir;
};

TEST_F(RealisationDfn, TheUniformValuePicksARowWhoseFileReplacesItsSet) {
    ModelData model;
    // A set from an earlier realisation of the same file, between two other sets.
    model.jointSets.push_back(new JointSetStat);
    auto* old = new JointSetFracman;
    old->filename = path("good.fab");
    model.jointSets.push_back(old);
    model.jointSets.push_back(new JointSetRect);
    // Set to a value unrelated to the number of sets, so that the new id can only come from this
    // counter.
    model.lastJointSetId = 7;

    ParametricStudySetup setup;
    // Only good.fab exists in the directory. Opening one of the others would report an error, so
    // the check for an empty error list below also shows that just the picked file was read.
    for (const char* name : {"a.fab", "b.fab", "good.fab", "d.fab"}) setup.dfn() << ParamDfn(path(name));
    ParamDfn& row = setup.dfn()[2];  // inactive: every row is a candidate
    row.setLabel(QStringLiteral("set C"));
    row.setDescription(QStringLiteral("Weak= (0.10)"));
    row.setTranslation(DVect(100, 200, -5));
    row.setRotation(90.0);
    row.setFriction(30.0);
    row.setAperture(0.5);
    seedForPick(2, 4);
    setup.applyChanges(QString(), &model, nullptr);

    EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::Error).isEmpty());
    EXPECT_EQ(model.fileInformation, QStringLiteral("DFN Fracman (set C): '%1'").arg(path("good.fab")));
    ASSERT_EQ(model.jointSets.size(), 3u);
    // The old set at position 1 is gone and the rectangular set has moved up into its place; the
    // new set is appended at the end, so the count stays 3.
    EXPECT_NE(dynamic_cast<JointSetRect*>(model.jointSets[1]), nullptr);
    JointSetFracman* set = fracmanSet(model, 2);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->itemId, 8);
    EXPECT_EQ(model.lastJointSetId, 8);
    EXPECT_EQ(set->friction, 30.0);
    EXPECT_EQ(set->description, "Weak= (0.10)");
    // The row's aperture becomes the set's mean without spread. It does not reach the fractures
    // here, since no override is set: they keep the column values of the file.
    EXPECT_EQ(set->aperture, Distribution(0.5, 0.0, QString()));
    EXPECT_EQ(set->translationZ, -5.0);
    EXPECT_EQ(set->jointPropertyNames, QStringList({"APERTURE", "Shear Stiffiness", "Thickness", "Compressibility"}));
    ASSERT_EQ(set->fractures.size(), 2);
    // Translated by -(100, 200, -5): (0, 1, 0) of the first vertex; turned clockwise by 90
    // degrees seen from above: (1, 0, 0).
    const FracturePolygon& first = set->fractures[0];
    // A tolerance is needed because the cosine of 90 degrees is not exactly 0 in floating point.
    // The turn is about the vertical axis and leaves z alone, so z is compared exactly.
    EXPECT_NEAR(first.vertices[0].x(), 1.0, 1e-12);
    EXPECT_NEAR(first.vertices[0].y(), 0.0, 1e-12);
    EXPECT_EQ(first.vertices[0].z(), 0.0);
    EXPECT_NEAR(first.vertices[2].x(), 2.0, 1e-12);  // (0, 2, -1) after the shift
    EXPECT_NEAR(first.vertices[2].y(), 0.0, 1e-12);
    EXPECT_EQ(first.vertices[2].z(), -1.0);
    // Aperture from "Thickness", normal stiffness from "Compressibility", shear stiffness
    // from "Shear Stiffiness"; a value that is no number counts 0.
    EXPECT_EQ(first.aperture, 0.002);
    EXPECT_EQ(first.normalStiffness, 7e9);
    EXPECT_EQ(first.shearStiffness, 5e9);
    EXPECT_EQ(set->fractures[1].aperture, 0.0);
    EXPECT_EQ(set->fractures[1].normalStiffness, 8e9);
}

TEST_F(RealisationDfn, OverridesAndTurnsOfEitherSign) {
    // A positive rotation turns clockwise seen from above: (0, 1, 0) goes to (1, 0, 0) at 90
    // degrees and to (-1, 0, 0) at -90.
    struct Case {
        double rotation;
        bool overrides;
        DVect firstVertex;  // the file's (0, 0, 0) after translation (0, -1, 0), then turned
    } cases[] = {
        {0.0, false, DVect(0, 1, 0)},
        {90.0, true, DVect(1, 0, 0)},
        {-90.0, false, DVect(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        ModelData model;
        ParametricStudySetup setup;
        ParamDfn row(path("good.fab"));
        row.setTranslation(DVect(0, -1, 0));
        row.setRotation(c.rotation);
        row.setOverrideApert(c.overrides);
        row.setOverrideKn(c.overrides);
        row.setOverrideKs(c.overrides);
        row.setAperture(0.25);
        row.setNormalStiffness(1e3);
        row.setShearStiffness(2e3);
        setup.dfn() << row;
        // With a single row floor(1 · u) is 0 for any u below 1, so the pick is certain without a
        // seed.
        setup.applyChanges(QString(), &model, nullptr);
        JointSetFracman* set = fracmanSet(model, 0);
        ASSERT_NE(set, nullptr);
        // The second fracture is used because its aperture is the unreadable "bad": it gives 0
        // without the override and must give 0.25 with it.
        const FracturePolygon& second = set->fractures[1];
        EXPECT_NEAR(second.vertices[0].x(), c.firstVertex.x(), 1e-12) << c.rotation;
        EXPECT_NEAR(second.vertices[0].y(), c.firstVertex.y(), 1e-12) << c.rotation;
        EXPECT_EQ(second.aperture, c.overrides ? 0.25 : 0.0) << c.rotation;
        EXPECT_EQ(second.normalStiffness, c.overrides ? 1e3 : 8e9) << c.rotation;
        EXPECT_EQ(second.shearStiffness, c.overrides ? 2e3 : 6e9) << c.rotation;
    }
}

TEST_F(RealisationDfn, AFileThatCannotBeReadIsReportedAndTheRealisationGoesOn) {
    {
        // The enclosing block closes the file before applyChanges reads it.
        QFile broken(path("broken.fab"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The header now announces three fractures while the file still holds two records, so
        // opening succeeds and parsing fails at the end of the records.
        broken.write(QByteArray(kFracman).replace("No_Fractures = 2", "No_Fractures = 3"));
    }
    struct Case {
        const char* file;
        QString message;
        // A file that cannot be opened leaves the earlier set in place, so 2 remain. A file that
        // opens but fails to parse has already cost the model its earlier set, and no new one is
        // added, so 1 remains.
        std::size_t setsLeft;  // of the one FRACMAN set of that file and one other set
    } cases[] = {
        {"missing.fab", QStringLiteral("Error opening file '%1'.").arg(path("missing.fab")), 2},
        {"broken.fab",
         QStringLiteral("Error parsing FRACMAN file %1: Reached the end of the fracture records prior to the target "
                        "number of fractures in file %1.")
             .arg(path("broken.fab")),
         1},
    };
    for (const Case& c : cases) {
        // Both cases share the fixture's recorder, so the messages of the first must be dropped
        // before the second is compared with its single expected message.
        out.clear();
        ModelData model;
        fillModel(model);
        model.jointSets.push_back(new JointSetStat);
        auto* old = new JointSetFracman;
        old->filename = path(c.file);
        model.jointSets.push_back(old);
        ParametricStudySetup setup;
        setup.materials() << activeMaterial("Granite", Distribution(30e9, 1e9, "Uniform"), Distribution(), Distribution(),
                                            Distribution());
        setup.dfn() << ParamDfn(path(c.file));
        setup.applyChanges(QString(), &model, nullptr);
        // Exactly one error is reported, and applyChanges returns normally instead of throwing as
        // it does for an unknown material.
        EXPECT_EQ(out.texts(kavoro::RecordingOutput::Kind::Error), QStringList{c.message});
        EXPECT_EQ(model.jointSets.size(), c.setsLeft) << c.file;
        EXPECT_NE(dynamic_cast<JointSetStat*>(model.jointSets[0]), nullptr);
        // The drawn materials are written; no DFN line.
        EXPECT_TRUE(model.fileInformation.startsWith(QStringLiteral("Materail Properties:\n  Granite")));
        EXPECT_FALSE(model.fileInformation.contains(QStringLiteral("DFN")));
    }
}

// ---- The study record ----

TEST(RealisationOfAStudy, OnlyTheLastBatchItemTakesTheOutputSwitches) {
    // Zero items covers a batch that has no last item: the call must neither fail nor add one.
    // With three items, only the one at index 2 may change.
    for (const std::size_t items : {std::size_t{0}, std::size_t{3}}) {
        BatchSimulation batch;
        batch.items.resize(items);
        ParametricStudyData study(&batch);
        study.ppOutput().postProcess().setOutputHistories(true);
        study.ppOutput().postProcess().setGridFileName(QStringLiteral("grid.dat"));
        study.ppSetup().materials() << activeMaterial("Granite", Distribution(30e9, 0.0, "Gauss"), Distribution(),
                                                      Distribution(), Distribution());
        ModelData model;
        fillModel(model);
        study.applyChanges(QString(), &model, &batch);
        // The UCS was 150 and the default distribution has mean 0, so the value proves that the
        // study record passed the call on to its setup.
        EXPECT_EQ(model.rockProperties["Granite"].ucs, 0.0);
        EXPECT_TRUE(model.fileInformation.startsWith(QStringLiteral("Materail Properties:")));
        ASSERT_EQ(batch.items.size(), items);
        for (std::size_t k = 0; k < items; ++k) {
            // The first two items must keep the defaults, no histories and an empty grid file
            // name.
            EXPECT_EQ(batch.items[k].postProcess.outputHistories(), k + 1 == items) << k;
            EXPECT_EQ(batch.items[k].postProcess.gridFileName(), k + 1 == items ? QStringLiteral("grid.dat") : QString());
        }
    }
}

}  // namespace studyrealisation_test
