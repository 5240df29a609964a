// The set-up page on a dataset read by the dataset reader: its fields show the model, edits
// typed into them reach the model on write-back and survive the writer and the reader, and
// the unit switch relabels the fields and converts the tables and the fields' numbers.
#include "setuptesting.h"

#include "tablefileimporter.h"
#include "setuppictures.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zvgui_test {

using namespace voduzavavedur;
using setuptest::click;
using setuptest::typeInto;

// The names offered by the page's spring model list. The tests use index 1 to mean the flat joint
// entry, so the order matters.
const QStringList springModels{"Default Model", "Flat Joint Model"};

// The dataset most tests here start from, freshly read for each instance so that edits do not leak
// between tests.
struct Loaded {
    Loaded() {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor. A failed load is thus reported, but the test goes on with whatever the
        // model holds.
        EXPECT_FALSE(loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &model, batch,
                                  nullptr)
                         .failed());
    }
    ModelData model;
    // Filled by the reader along with the model and handed to the writer in the round trip test.
    BatchSimulation batch;
};

// The members the page edits, as one comparable tuple.
auto pageValues(const ModelData& m) {
    // make_tuple copies the values, so the result is a snapshot that later edits of the model do
    // not touch; std::tie would hold references and compare the model with itself. A page field
    // that is missing from this list is not covered by the write-back and round trip tests, so
    // extend it together with the page.
    return std::make_tuple(m.springModel, m.material, m.referencePoint.x(), m.referencePoint.y(), m.referencePoint.z(),
                           m.azimuth, m.length, m.width, m.height, m.useFieldUnits, m.sigma1[0], m.sigma1[1],
                           m.sigma1[2], m.sigma2[0], m.sigma2[1], m.sigma2[2], m.sigma3[0], m.sigma3[1], m.sigma3[2],
                           m.sigma1Gradient, m.sigma2Gradient, m.sigma3Gradient, m.rollerFarFieldBoundary,
                           m.calibrationMode, m.calibrationSymmetry, m.calibrationVelocity,
                           m.calibrationConfinementPressure, m.calibrationBendingTest,
                           m.calibrationAreaResolutionFactor, m.userNotes, m.fileInformation,
                           m.proppantSettings.particleDiameter, m.proppantSettings.particleDensity,
                           m.proppantSettings.maxNoLoadPackingFraction, m.proppantSettings.packedProppantModulus,
                           m.proppantSettings.screenOutRatio, m.proppantSettings.permeabilityCalculationMethod,
                           m.proppantSettings.proppantViscosityEffect, m.proppantSettings.conductivityVsStress,
                           m.proppantSettings.settlingVelocityVsConcentration, m.modelResolution, m.useVoronoi,
                           m.preserveInnerClusterSprings, m.spin, m.looseNodeCriterion, m.deleteInitialLooseNodes,
                           m.looseNodeApertureLimit, m.gridEdge, m.interpolationGridFactor, m.substepActive,
                           m.substepMaxValue, m.substepFactor);
}

// The run options of the Solution tab beyond the lattice generation.
auto solutionValues(const ModelData& m) {
    // Copied into a vector so that the limits are compared number by number. A plain array would
    // decay to a pointer in make_tuple, and two models would then differ by address alone.
    std::vector<double> limits(std::begin(m.accumulatorConfig.limits), std::end(m.accumulatorConfig.limits));
    // Also a snapshot of copies, as in pageValues. The extent is taken apart into its six
    // coordinates, so each bound is compared as a plain number.
    return std::make_tuple(
        m.fluidFlowOption, m.matrixFlowOption, m.carterLeakOffOption, m.fluidInitConvergenceFactor,
        m.allowApertureChange, m.applyApertureCap, m.fixedApertureCap, m.clusterAverageCapFactor,
        m.clusterAverageUpdateInterval, m.apertureCapEffect, m.pressureDropUpdateInterval,
        m.fluidTimeStepUpdateInterval, m.fluidTimeStepFactor, m.simplifiedMaximumTimeStep,
        m.simplifiedRelaxationFactor, m.simplifiedMaximumUnbalancedVolume, m.simplifiedMaximumMechanicalSteps,
        m.simplifiedFluidVelocityFactor, m.simplifiedUsesSmallestYoungsModulus, m.simplifiedReferenceYoungsModulus,
        m.simplifiedPressureDropRelaxationFactor, m.thermalActive, m.initialRockTemperature,
        m.initialInjectedFluidTemperature, int(m.accumulatorConfig.mode), limits, m.jiModeActive, m.jiModeTolerance,
        m.acousticEmissionActive, m.removeTopValues, m.shearVolumeThreshold, m.flatJointModelActive,
        m.flatJointContactPoints, m.flatJointRadiusMultiplier, m.springFailureLatencyRadiusMultiplier,
        m.springFailureLatencyTimeStepMultiplier, m.subgridActive, m.subgridResolution,
        m.subgridAddDxfSeamsWithNeighborInfo, m.subgridExtent.x1(), m.subgridExtent.x2(), m.subgridExtent.y1(),
        m.subgridExtent.y2(), m.subgridExtent.z1(), m.subgridExtent.z2(), m.gravity, m.seedValue,
        m.stimulatedAreaConductivityThreshold, m.stimulatedAreaUseApertureCap, m.stimulatedAreaApertureCap);
}

// Every picture of the set-up forms is compiled in at its path, at its size, and is no blank.
TEST(SetupPictures, EveryPictureLoadsAtItsSizeWithADrawing) {
    for (const setuppictures::Picture& picture : setuppictures::kAll) {
        const QImage image(QString::fromLatin1(picture.path));
        // A path that is not among the compiled-in resources gives a null image. The test stops
        // there, as the size and pixels of such an image say nothing more.
        ASSERT_FALSE(image.isNull()) << picture.path;
        EXPECT_EQ(image.size(), QSize(picture.width, picture.height)) << picture.path;
        // Two measures of a real drawing: how many different colours it has and how many of its
        // pixels can be seen.
        QSet<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
                // A pixel counts as visible when its alpha is above 64 of 255, so faint edges are
                // left out.
                opaque += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
            }
        // At least one sixteenth of the area must be visible. A 32 by 32 icon has 1024 pixels and
        // needs 64 of them.
        EXPECT_GE(opaque, image.width() * image.height() / 16) << picture.path;
        // At least four different colours, so a plain filled square fails even though it is fully
        // opaque.
        EXPECT_GT(colours.size(), 3) << picture.path;
    }
}

// The page shows the model block beside the main rock's fields, and every tab of the page and
// of its Main Rock and Hydraulic Fracturing tabs carries its icon.
TEST(SetupPage, ShowsTheBlockPictureAndAnIconOnEveryTab) {
    Loaded l;
    ZvGui page(&l.model, springModels, nullptr);
    page.show();
    Ui::ZvGuiClass& u = page.form();
    EXPECT_TRUE(u.rockPicture->isVisibleTo(&page));
    // Both sides are brought to the same pixel format first, since images of different formats may
    // compare unequal although they show the same picture.
    EXPECT_EQ(u.rockPicture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              QImage(QString::fromLatin1(setuppictures::kBlock)).convertToFormat(QImage::Format_RGB32));
    // The cast gives the three list elements one common pointer type, which the braced list needs.
    // The object name and tab text in the message tell which tab lacks its icon.
    for (QTabWidget* tabs : {static_cast<QTabWidget*>(u.mainTab), u.rockMainTab, u.tabBoreholeWidget})
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_FALSE(tabs->tabIcon(i).isNull()) << tabs->objectName().toStdString() << " " << tabs->tabText(i).toStdString();
    EXPECT_FALSE(u.simSequenceUpBt->icon().isNull());
    EXPECT_FALSE(u.simSequenceDownBt->icon().isNull());
}

// Showing a model and writing it back must change nothing, even where a field displays rounded or
// converted numbers. The assignments first move many members to distinct values, so that a field
// which is not loaded, or is loaded from the wrong member, shows up as a difference.
TEST(SetupPage, WriteBackWithoutEditsLeavesTheModelAsLoaded) {
    Loaded d;
    // The second name, so that a list simply left at its first entry would be noticed.
    d.model.springModel = springModels[1];
    d.model.sigma2 = kavoro::DVect(-12.5, 90, 45.25);
    d.model.userNotes = QStringLiteral("first line\nsecond line");
    // Tables are compared as well: two pairs in, the same two pairs out.
    d.model.proppantSettings.conductivityVsStress = {{1e-12, 5}, {2e-12, 10}};
    d.model.proppantSettings.proppantViscosityEffect = 2;
    d.model.proppantSettings.particleDensity = 2650.5;
    d.model.applyApertureCap = 2;
    d.model.apertureCapEffect = 1;
    d.model.simplifiedReferenceYoungsModulus = 2.5e10;
    d.model.simplifiedUsesSmallestYoungsModulus = false;
    d.model.accumulatorConfig.mode = kavoro::Accumulator::Config::Integer;
    d.model.accumulatorConfig.limits[3] = 2.5e7;
    // A negative seed, so that the sign has to survive the field too.
    d.model.seedValue = -123456789;
    // The arguments run x1, x2, y1, y2, z1, z2. The box is off centre and ends below zero in x and
    // z, so it cannot be mistaken for the default extent.
    d.model.subgridExtent = kavoro::DCube(-d.model.length / 2, -1.0, -0.5, 0.5, -d.model.height, -0.25);
    d.model.gravity = -9.5;
    d.model.carterLeakOffOption = true;
    d.model.fluidFlowOption = true;
    d.model.stimulatedAreaConductivityThreshold = 12.5;
    d.model.stimulatedAreaUseApertureCap = true;
    d.model.stimulatedAreaApertureCap = 0.002;
    // Taken before the page exists, because its constructor already receives the model and could
    // alter it.
    const auto before = pageValues(d.model);
    const auto beforeSolution = solutionValues(d.model);
    ZvGui page(&d.model, springModels, nullptr);
    // Watches for change announcements: writing back unchanged values must not mark the dataset as
    // edited.
    QSignalSpy changed(&page, &ZvGui::setChanged);
    page.resetGui();
    changed.clear();  // the sub-lattice switch announces itself while loading
    page.updateModelData();
    EXPECT_EQ(pageValues(d.model), before);
    EXPECT_EQ(solutionValues(d.model), beforeSolution);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(setuptest::dialogs().asked().empty()) << setuptest::dialogs().transcript().toStdString();
    // The length is shown with eight digits after the point in exponent form, and yet the stored
    // length must come back exactly.
    EXPECT_EQ(page.form().rockLengthEdt->text(), QString::number(d.model.length, 'e', 8));
    // The stress magnitude uses six digits: -12.5 appears as -1.250000e+01.
    EXPECT_EQ(page.form().stressSigma2MagEdt->text(), QStringLiteral("-1.250000e+01"));

    // A reference modulus of 0 while the smallest modulus is used: the field shows the rock's
    // smallest modulus, but what is stored stays 0, as a console run of the dataset keeps it.
    Loaded unset;
    unset.model.simplifiedUsesSmallestYoungsModulus = true;
    unset.model.simplifiedReferenceYoungsModulus = 0.0;
    // A precondition of this part: with a smallest modulus of zero, the field could not show
    // anything different from the stored value.
    ASSERT_GT(unset.model.smallestYoungsModulusFromRockProps(), 0.0);
    ZvGui shown(&unset.model, springModels, nullptr);
    shown.resetGui();
    // Here the field and the model differ on purpose, so the write-back must not simply copy the
    // field's text into the model.
    EXPECT_GT(shown.form().simpReferenceYoungModulusEdt->text().toDouble(), 0.0);
    shown.updateModelData();
    EXPECT_EQ(unset.model.simplifiedReferenceYoungsModulus, 0.0);
}

// Drives the fields with keys and clicks, then follows the values in two steps: from the fields
// into the model, and from the model through the file into a second model.
TEST(SetupPage, TypedValuesAreWrittenBackAndReadBackFromTheDatasetFile) {
    Loaded d;
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    QSignalSpy changed(&page, &ZvGui::setChanged);
    auto& ui = page.form();
    // The check box is clicked whatever its loaded state, so the expected result is the opposite
    // of this value.
    const bool voronoi = d.model.useVoronoi;
    typeInto(ui.rockRefPointEastDsb, QStringLiteral("1250.5"));
    typeInto(ui.azimuthDsb, QStringLiteral("37.5"));
    typeInto(ui.rockLengthEdt, QStringLiteral("12.75"));
    typeInto(ui.rockHeightEdt, QStringLiteral("3e1"));
    ui.springModelCb->setCurrentIndex(1);
    EXPECT_EQ(d.model.springModel, springModels[1]);  // written at once
    // Each tab is brought forward before its fields are used, since the simulated keys and clicks
    // are meant for widgets on screen.
    ui.rockMainTab->setCurrentIndex(1);
    typeInto(ui.stressSigma3MagEdt, QStringLiteral("-42.5"));
    typeInto(ui.stressSigma3DipDsb, QStringLiteral("80"));
    typeInto(ui.stressSigma1GradDsb, QStringLiteral("0.025"));
    // Clicked without looking at its state. The check for true below therefore relies on a dataset
    // that loads with this box off.
    click(ui.stressRollerFarFieldBoundCkb);
    ui.mainTab->setCurrentWidget(ui.tabSolution);
    typeInto(ui.solutionParticleSizeEdt, QStringLiteral("12.5"));
    click(ui.useVoronoiChk);
    typeInto(ui.looseNodeCriterionSb, QStringLiteral("6"));
    // A click toggles, so the box is clicked only when it is off. It ends up on for either loaded
    // state, and so do the others guarded in this way.
    if (!ui.solutionSubstepActiveChk->isChecked()) click(ui.solutionSubstepActiveChk);
    typeInto(ui.solutionMultistepMaxValSb, QStringLiteral("250"));
    if (!ui.acousticEmissionActiveChk->isChecked()) click(ui.acousticEmissionActiveChk);
    typeInto(ui.removeTopValuesSb, QStringLiteral("17"));
    typeInto(ui.seedDsb, QStringLiteral("4242"));
    ui.solutionTab->setCurrentWidget(ui.solutionFluidTab);
    if (!ui.allowApertureChangeCbx->isChecked()) click(ui.allowApertureChangeCbx);
    // Selects the fixed cap, which the model stores as 1 in applyApertureCap; the value typed next
    // goes to a separate member.
    click(ui.fixedApertureCapRb);
    typeInto(ui.fixedApertureCapDsb, QStringLiteral("0.0025"));
    typeInto(ui.simplifiedMaxFluidTimeStepEdt, QStringLiteral("2.5e-3"));
    typeInto(ui.simplifiedMaxNoMechStepsDsb, QStringLiteral("12"));
    ui.solutionTab->setCurrentWidget(ui.solutionDetreminismTab);
    click(ui.accumDeterministicFloatQuadBt);
    ui.solutionTab->setCurrentWidget(ui.solutionThermalTab);
    if (!ui.solutionThermalRb->isChecked()) click(ui.solutionThermalRb);
    typeInto(ui.initRockTempDsp, QStringLiteral("85.5"));
    ui.mainTab->setCurrentWidget(ui.fileInfoTab);
    ui.userNotesEdt->setFocus();
    QTest::keyClicks(ui.userNotesEdt, QStringLiteral("typed note"));
    // Only that edits are announced is required here, not how often, since one typed value may
    // cause several signals.
    EXPECT_GT(changed.count(), 0);

    // Apart from what is written at once, such as the spring model, the typed values are checked
    // only after this call.
    page.updateModelData();
    EXPECT_EQ(d.model.referencePoint.x(), 1250.5);
    EXPECT_EQ(d.model.azimuth, 37.5);
    EXPECT_EQ(d.model.length, 12.75);
    // The field accepts exponent notation: 3e1 is stored as 30.
    EXPECT_EQ(d.model.height, 30.0);
    // In the stress arrays the magnitude is element 0 and the dip is element 2, as the two typed
    // values show.
    EXPECT_EQ(d.model.sigma3[0], -42.5);
    EXPECT_EQ(d.model.sigma3[2], 80.0);
    EXPECT_EQ(d.model.sigma1Gradient, 0.025);
    EXPECT_TRUE(d.model.rollerFarFieldBoundary);
    EXPECT_TRUE(d.model.userNotes.endsWith(QStringLiteral("typed note")));
    EXPECT_EQ(d.model.modelResolution, 12.5);
    EXPECT_EQ(d.model.useVoronoi, !voronoi);
    EXPECT_EQ(d.model.looseNodeCriterion, 6);
    EXPECT_EQ(d.model.substepMaxValue, 250);
    EXPECT_TRUE(d.model.substepActive);
    EXPECT_TRUE(d.model.acousticEmissionActive);
    EXPECT_EQ(d.model.removeTopValues, 17);
    EXPECT_EQ(d.model.seedValue, 4242);
    EXPECT_EQ(d.model.applyApertureCap, 1);
    EXPECT_EQ(d.model.fixedApertureCap, 0.0025);
    EXPECT_EQ(d.model.simplifiedMaximumTimeStep, 2.5e-3);
    EXPECT_EQ(d.model.simplifiedMaximumMechanicalSteps, 12);
    EXPECT_EQ(d.model.accumulatorConfig.mode, kavoro::Accumulator::Config::Deterministic);
    EXPECT_TRUE(d.model.thermalActive);
    EXPECT_EQ(d.model.initialRockTemperature, 85.5);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.xml"));
    // Handed to the writer without being opened here.
    QFile file(path);
    ZvData2File writer(&d.model);
    ASSERT_TRUE(writer.writeBd(&file, d.batch, nullptr)) << writer.errorString().toStdString();
    // A separate, empty model, so that a value the file does not carry cannot be mistaken for one
    // that was read back.
    ModelData reread;
    BatchSimulation rereadBatch;
    ASSERT_FALSE(loadDataFile(path, nullptr, &reread, rereadBatch, nullptr).failed());
    // Comparing whole snapshots also covers members that were not typed above. Equality is exact,
    // so the file has to keep enough digits for every number.
    EXPECT_EQ(pageValues(reread), pageValues(d.model));
    EXPECT_EQ(solutionValues(reread), solutionValues(d.model));
}

// Switches back and forth on one page and checks three things on the way: the labels, the numbers
// in the fields and a table value in the model.
TEST(SetupPage, TheUnitSwitchRelabelsAndConvertsTablesAndFields) {
    Loaded d;
    // The test counts on starting in SI; otherwise each click below would switch the opposite way.
    ASSERT_FALSE(d.model.useFieldUnits);
    ASSERT_FALSE(d.model.rockProperties.empty());
    // Set before the page is built. The round value 10 makes it easy to see whether the property
    // was converted, restored or converted twice.
    d.model.rockProperties.begin()->second.youngsModulus = 10.0;
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    auto& ui = page.form();
    EXPECT_EQ(ui.geometryGb->title(), QStringLiteral("Geometry (m)"));
    // Kept as text, because the way back must reproduce the very same characters.
    const QString length = ui.rockLengthEdt->text();
    click(ui.useFieldUnitsChk);
    EXPECT_EQ(ui.geometryGb->title(), QStringLiteral("Geometry (ft)"));
    EXPECT_EQ(ui.stressGb->title(), QStringLiteral("In-situ stress (psi) - Gradient (psi/ft)"));
    EXPECT_EQ(ui.stressCalibVelLbl->text(), QStringLiteral("z-velocity (ft/sec)"));
    EXPECT_EQ(ui.looseNodeApertLimitLbl->text(), QStringLiteral("Loose node aperture limit (in)"));
    EXPECT_EQ(ui.resolutionLbl->text(), QStringLiteral("Resolution (ft)"));
    EXPECT_TRUE(d.model.useFieldUnits);
    // Only that the table value was converted is checked here; the way back below checks that the
    // factor is undone.
    EXPECT_NE(d.model.rockProperties.begin()->second.youngsModulus, 10.0);
    // The text holds a limited number of digits, so the tolerance grows with the length. A length
    // of 10 m must show as 32.80839895 ft within 0.000001.
    EXPECT_NEAR(ui.rockLengthEdt->text().toDouble(), length.toDouble() * 3.280839895013123, 1e-7 * length.toDouble());
    click(ui.useFieldUnitsChk);
    // Compared as text, so rounding in the displayed feet must not creep into the length when
    // switching back.
    EXPECT_EQ(ui.rockLengthEdt->text(), length);
    EXPECT_FALSE(d.model.useFieldUnits);
    EXPECT_NEAR(d.model.rockProperties.begin()->second.youngsModulus, 10.0, 1e-9);
    EXPECT_EQ(ui.referencePointGb->title(), QStringLiteral("Reference Point (m)"));

    // Every unit-bearing text follows the switch, both ways.
    const auto textOf = [](QWidget* w) {
        // Group boxes carry their text as a title and buttons as text. Anything else is taken to
        // be a label, and a widget of another kind would make the last cast null, so the list
        // below may hold just these three kinds.
        if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
        return qobject_cast<QLabel*>(w)->text();
    };
    // The expected texts are literal, including double blanks and dots, so they must be edited
    // together with the form. The units do not follow one pattern: resolutions are in cm in SI
    // while the geometry is in m, and both become ft, whereas aperture caps go from m to inches.
    const struct {
        QWidget* widget;
        const char* si;
        const char* field;
    } labels[] = {
        {ui.referencePointGb, "Reference Point (m)", "Reference Point (ft)"},
        {ui.geometryGb, "Geometry (m)", "Geometry (ft)"},
        {ui.stressGb, "In-situ stress (MPa) - Gradient (MPa/m)", "In-situ stress (psi) - Gradient (psi/ft)"},
        {ui.stressCalibVelLbl, "z-velocity (m/sec)", "z-velocity (ft/sec)"},
        {ui.stressCalibConfPressLbl, "Confinement  pressure (MPa)", "Confinement  pressure (psi)"},
        {ui.latticeGridEdgeLbl, "Lattice grid edge (m)", "Lattice grid edge (ft)"},
        {ui.resolutionLbl, "Resolution (cm)", "Resolution (ft)"},
        {ui.fixedApertureCapRb, "Apply fixed cap (m)", "Apply fixed cap (in)"},
        {ui.simpReferenceYoungModulusLbl, "Reference Young's (Pa)", "Reference Young's (psi)"},
        {ui.initRockTempLb, "Initial rock temp. (C)", "Initial rock temp. (F)"},
        {ui.initInjectedFluidTempLb, "Injected fluid temp. (C)", "Injected fluid temp. (F)"},
        {ui.subGridResolutionLbl, "Resolution (cm)", "Resolution (ft)"},
        {ui.subGridExtentGb, "Extent (m)", "Extent (ft)"},
        {ui.simplifiedMaxFluidTimeStepLbl, "Maximum time step (sec)", "Maximum time step (min)"},
        {ui.looseNodeApertLimitLbl, "Loose node aperture limit (m)", "Loose node aperture limit (in)"},
        {ui.cavitationPressureLbl, "Cavitation pressure (MPa)", "Cavitation pressure (psi)"},
        {ui.pressureBoundaryConditionsGb, "Pressure boundary conditions (MPa)", "Pressure boundary conditions (psi)"},
        {ui.constantPressureLbl, "Constant pressure (MPa)", "Constant pressure (psi)"},
        {ui.gradientPressureChk, "Pressure gradient.(MPa/m)", "Pressure gradient(psi/ft)"},
        {ui.presGradElevationLbl, "Elevation of ref. point(m)", "Elevation of ref. point(ft)"},
        {ui.particleDensityLbl, "Particle density (Kg/m^3)", "Particle density (lb/ft^3)"},
        {ui.particleDiameterLbl, "Particle diameter (mm)", "Particle diameter (in)"},
        {ui.confModulusPackProppLbl, "Conf. modulus pack. propp. (MPa)", "Conf. modulus pack. propp. (psi)"},
        {ui.histSaConductivityThresholdLbl, "Conductivity (m3)", "Conductivity (mD*ft)"},
        {ui.histSaUseThisApertureCapChk, "Use this aperture cap (m)", "Use this aperture cap (in)"},
        {ui.gravityLbl, "Gravity (m/s^2)", "Gravity (ft/s^2)"},
    };
    // The switch is off at this point, so the first pass reads the labels after a return to SI and
    // the second after a change to field units.
    for (const bool field : {false, true}) {
        if (ui.useFieldUnitsChk->isChecked() != field) click(ui.useFieldUnitsChk);
        for (const auto& l : labels)
            EXPECT_EQ(textOf(l.widget), QString::fromUtf8(field ? l.field : l.si))
                << l.widget->objectName().toStdString() << (field ? " in field units" : " in SI");
    }
    // Back to SI, which brings the modulus back to about 10 before the flag is set by hand.
    click(ui.useFieldUnitsChk);

    // Loading a dataset in field units relabels without converting again.
    d.model.useFieldUnits = true;
    // The flag now says that the stored numbers are in field units already. The page must adopt
    // the labels and leave the modulus at 10; converting here would change a dataset each time it
    // is opened.
    page.resetGui();
    EXPECT_EQ(ui.geometryGb->title(), QStringLiteral("Geometry (ft)"));
    EXPECT_NEAR(d.model.rockProperties.begin()->second.youngsModulus, 10.0, 1e-9);
}

// Two nested switches: calibration mode opens the calibration group and closes stress fields, and
// within the group the bending test decides which of two inputs can be used.
TEST(SetupPage, CalibrationModeSwitchesTheStressAndCalibrationFields) {
    Loaded d;
    // Fixed here so that the first click turns the mode on whatever the dataset holds.
    d.model.calibrationMode = false;
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    auto& ui = page.form();
    ui.rockMainTab->setCurrentIndex(1);
    EXPECT_FALSE(ui.stressCalibGroup->isEnabled());
    EXPECT_TRUE(ui.stressSigma1MagEdt->isEnabled());
    click(ui.stressCalibModeChkBox);
    EXPECT_TRUE(ui.stressCalibGroup->isEnabled());
    EXPECT_FALSE(ui.stressSigma2DDDsb->isEnabled());
    // The dataset decides whether the bending test is on at this point, so the expectation is
    // taken from its check box.
    EXPECT_EQ(ui.calibAreaResFactorDsb->isEnabled(), ui.calibBendingTestChkBox->isChecked());
    // Brings the bending test to off, so the next click is certain to turn it on.
    if (ui.calibBendingTestChkBox->isChecked()) click(ui.calibBendingTestChkBox);
    EXPECT_TRUE(ui.stressCalibConfPressDsb->isEnabled());
    // Turning the bending test on swaps the inputs: the confinement pressure closes and the area
    // resolution factor opens.
    click(ui.calibBendingTestChkBox);
    EXPECT_FALSE(ui.stressCalibConfPressDsb->isEnabled());
    EXPECT_TRUE(ui.calibAreaResFactorDsb->isEnabled());
    page.updateModelData();
    EXPECT_TRUE(d.model.calibrationMode);
    EXPECT_TRUE(d.model.calibrationBendingTest);
}

}  // namespace zvgui_test

namespace zvgui_test {

// Two conditions decide the lock: the argument of onEnableSimulationVariables and the callback
// that tells whether a model exists. The page is open for editing when the argument is true and no
// model exists; either one alone can lock it.
TEST(SetupPage, TheLockFollowsTheSwitchAndAModelInTheSolver) {
    Loaded d;
    ZvGui page(&d.model, springModels, nullptr);
    auto& ui = page.form();
    bool modelExists = false;
    // The callback reads the local variable by reference, so the test can change the answer later.
    // The variable has to outlive the calls made by the page.
    page.setModelExists([&] { return modelExists; });
    // Locked by the argument, with no model in existence.
    page.onEnableSimulationVariables(false);
    EXPECT_FALSE(ui.useFieldUnitsChk->isEnabled());
    EXPECT_FALSE(ui.rockPropTab->isEnabled());
    page.onEnableSimulationVariables(true);
    EXPECT_TRUE(ui.useFieldUnitsChk->isEnabled());
    EXPECT_TRUE(ui.rockStressTab->isEnabled());
    modelExists = true;
    // The argument asks for an unlocked page, but the model now exists and keeps it locked.
    page.onEnableSimulationVariables(true);
    // The switch itself follows the flag; it sits on the locked page all the same.
    EXPECT_TRUE(ui.stressCalibModeChkBox->isEnabledTo(ui.rockStressTab));
    EXPECT_FALSE(ui.rockPropTab->isEnabled());
    EXPECT_FALSE(ui.rockStressTab->isEnabled());
    EXPECT_FALSE(ui.solutionMechanicalTab->isEnabled());
    EXPECT_FALSE(ui.tabPropant->isEnabled());
    EXPECT_FALSE(ui.fluidPropGb->isEnabled());
    // Every button that changes wells, sequences or histories waits, as do the history values.
    const std::vector<QWidget*> editing = {
        ui.importWellTrajectoryBt, ui.addWellTrajectoryBt, ui.buildWellTrajectoryBt, ui.clusterImportBt,
        ui.clusterAddBt, ui.clusterDeleteBt, ui.clusterCloneBt, ui.simSequenceAddBt, ui.simSequenceDeleteBt,
        ui.simSequenceCloneBt, ui.simSequenceUpBt, ui.simSequenceDownBt, ui.historyAddBt, ui.historyCloneBt,
        ui.histSaConductivityThresholdDsb};
    // isEnabledTo() also takes the parents up to the page into account, so a button counts as
    // locked whether it or a container around it was disabled.
    for (QWidget* w : editing) EXPECT_FALSE(w->isEnabledTo(&page)) << w->objectName().toStdString();
    EXPECT_FALSE(ui.histSaUseThisApertureCapChk->isEnabledTo(&page));
    EXPECT_FALSE(ui.histSaApertureCapDsb->isEnabledTo(&page));
    modelExists = false;
    // Changing the variable is followed by this call each time, and the checks look at the page
    // after it.
    page.onEnableSimulationVariables(true);
    EXPECT_TRUE(ui.solutionMechanicalTab->isEnabled());
    EXPECT_TRUE(ui.fluidPropGb->isEnabled());
    for (QWidget* w : editing) EXPECT_TRUE(w->isEnabledTo(&page)) << w->objectName().toStdString();
    // Unlocked, the history's cap follows the aperture switch and its own check box again.
    for (const bool aperture : {true, false}) {
        // The widget's own click() is used because this test does not put the page on screen.
        if (ui.allowApertureChangeCbx->isChecked() != aperture) ui.allowApertureChangeCbx->click();
        if (!ui.histSaUseThisApertureCapChk->isChecked()) ui.histSaUseThisApertureCapChk->setChecked(true);
        // Locking and unlocking once more makes the states checked below the result of the unlock,
        // not of the two switches just set.
        modelExists = true;
        page.onEnableSimulationVariables(true);
        modelExists = false;
        page.onEnableSimulationVariables(true);
        // Unlocking must not enable everything blindly. With aperture changes off, both the check
        // box and the cap value stay disabled although the page is open again.
        EXPECT_EQ(ui.histSaUseThisApertureCapChk->isEnabledTo(&page), aperture);
        EXPECT_EQ(ui.histSaApertureCapDsb->isEnabledTo(&page), aperture);
    }
    // A lock during a run holds them too.
    page.onEnableSimulationVariables(false);
    // Same effect as with an existing model, but this time the argument alone causes it.
    for (QWidget* w : editing) EXPECT_FALSE(w->isEnabledTo(&page)) << w->objectName().toStdString();
}

}  // namespace zvgui_test

namespace zvgui_test {

// One stored number and the state of the buttons that stands for it.
struct SlurryCase {
    int stored;
    bool active, keck, nolte;
};

TEST(SetupPage, TheSlurryViscositySettingMapsToItsThreeButtons) {
    // Stored 0 means the effect is off, 1 selects Keck and 2 selects Nolte. With 0 the Nolte
    // button is still checked but disabled, so the formula button alone does not tell 0 from 2;
    // the active box does.
    const SlurryCase cases[] = {{0, false, false, true}, {1, true, true, false}, {2, true, false, true}};
    for (const SlurryCase& c : cases) {
        Loaded d;
        d.model.proppantSettings.proppantViscosityEffect = c.stored;
        ZvGui page(&d.model, springModels, nullptr);
        auto& ui = page.form();
        EXPECT_EQ(ui.propEffectSlurryViscActiveChk->isChecked(), c.active) << c.stored;
        EXPECT_EQ(ui.propEffectSlurryViscKecksFormulaChk->isChecked(), c.keck) << c.stored;
        EXPECT_EQ(ui.propEffectSlurryViscNoltesFormulaChk->isChecked(), c.nolte) << c.stored;
        EXPECT_EQ(ui.propEffectSlurryViscNoltesFormulaChk->isEnabled(), c.active) << c.stored;
        // The model is overwritten after the page has read it. If the write-back skipped this
        // member, -7 would remain and the check would fail.
        d.model.proppantSettings.proppantViscosityEffect = -7;
        page.updateModelData();
        // The number has to be rebuilt from the buttons: active off gives 0 even though Nolte is
        // checked.
        EXPECT_EQ(d.model.proppantSettings.proppantViscosityEffect, c.stored);
    }
}

TEST(SetupPage, ProppantTablesAreImportedAndErasedFromThePage) {
    Loaded d;
    // One row that is in neither file, to show whether a refused import leaves the table alone.
    d.model.proppantSettings.settlingVelocityVsConcentration = {{1, 0.1}};
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    auto& ui = page.form();
    ui.mainTab->setCurrentWidget(ui.tabFeatures);
    QSignalSpy changed(&page, &ZvGui::setChanged);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("settling.txt"));
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    // The good file has a comment line starting with a semicolon and unsorted rows. The bad one
    // has a valid first row and a word in the second. Each file is closed at the end of its pass,
    // before the page reads it.
    for (const auto& [path, text] : {std::pair{good, QByteArray("; v c\n0.5 0.3\n1 0\n0.8 0.1\n")},
                                     std::pair{bad, QByteArray("0.5 0.3\n0.5 x\n")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    setuptest::dialogs().clear();
    // The answer to the file question is queued before the click that asks it.
    setuptest::dialogs().answerFile(bad);
    click(ui.propImportVelVsConcentrationTableBt);
    // The valid first row of the bad file must not get through: the model, the shown rows and the
    // change count all stay as they were.
    EXPECT_EQ(d.model.proppantSettings.settlingVelocityVsConcentration, (XYTable{{1, 0.1}}));
    EXPECT_EQ(ui.propVelVsConcentrationTbl->model()->rowCount(), 1);
    EXPECT_EQ(changed.count(), 0);

    setuptest::dialogs().answerFile(good);
    click(ui.propImportVelVsConcentrationTableBt);
    // The rows are stored by falling first value. The file's 0.5, 1, 0.8 becomes 1, 0.8, 0.5, and
    // each second value moves along with its first.
    EXPECT_EQ(d.model.proppantSettings.settlingVelocityVsConcentration, (XYTable{{1, 0}, {0.8, 0.1}, {0.5, 0.3}}));
    ASSERT_EQ(ui.propVelVsConcentrationTbl->model()->rowCount(), 3);
    // Row 1 is the middle one after sorting, so the view shows the stored order and not that of
    // the file.
    EXPECT_EQ(setuptest::cellText(ui.propVelVsConcentrationTbl, 1, 0), QStringLiteral("8.000000000e-01"));
    // One successful import announces one change; the refused one before it added none.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(setuptest::dialogs().fileCaptions().last(),
              QStringLiteral("Relative settling velocity vs concentration (volume fraction) - open File"));

    // Erasing empties the model's table and the view together and counts as one more change.
    click(ui.propEraseVelVsConcentrationTableBt);
    EXPECT_TRUE(d.model.proppantSettings.settlingVelocityVsConcentration.isEmpty());
    EXPECT_EQ(ui.propVelVsConcentrationTbl->model()->rowCount(), 0);
    EXPECT_EQ(changed.count(), 2);

    EXPECT_EQ(setuptest::headerTexts(ui.propConductivityVsStressTbl),
              (QStringList{"Fract. permability (m^2)", "Stress (MPa)"}));
    // The column headings depend on the unit switch too, not just the labels around the table.
    click(ui.useFieldUnitsChk);
    EXPECT_EQ(setuptest::headerTexts(ui.propConductivityVsStressTbl),
              (QStringList{"Fract. permability (mD)", "Stress (psi)"}));
    EXPECT_EQ(ui.particleDiameterLbl->text(), QStringLiteral("Particle diameter (in)"));
}

TEST(SetupPage, ThePermeabilityMethodSwitchesTableAndCurveName) {
    Loaded d;
    // Naming the key is enough: the subscript adds an empty curve, and the page needs no more than
    // its name for the list.
    d.model.conductivityCurves[QStringLiteral("20/40 sand")];
    d.model.conductivityCurves[QStringLiteral("ceramic")];
    // Method 1 takes the permeability from a named curve, so the curve list is in use and the
    // stress table is closed.
    d.model.proppantSettings.permeabilityCalculationMethod = 1;
    // The second entry of the list, so a list left at its first entry would not pass.
    d.model.proppantSettings.conductivityTableName = QStringLiteral("ceramic");
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    auto& ui = page.form();
    ui.mainTab->setCurrentWidget(ui.tabFeatures);
    EXPECT_TRUE(ui.permFunctionConductivityChk->isChecked());
    EXPECT_EQ(ui.permFunctionConductivityCurveNameCb->currentText(), QStringLiteral("ceramic"));
    EXPECT_FALSE(ui.propConductivityVsStressGb->isEnabled());
    // Entry 0 is "20/40 sand", ahead of "ceramic". The choice reaches the model without a
    // write-back, unlike the method, which is checked after one.
    ui.permFunctionConductivityCurveNameCb->setCurrentIndex(0);
    EXPECT_EQ(d.model.proppantSettings.conductivityTableName, QStringLiteral("20/40 sand"));  // at once
    // Selecting the stress table stores method 0 and reverses which of the two inputs is enabled.
    click(ui.permFunctionStressChk);
    EXPECT_TRUE(ui.propConductivityVsStressGb->isEnabled());
    EXPECT_FALSE(ui.permFunctionConductivityCurveNameCb->isEnabled());
    page.updateModelData();
    EXPECT_EQ(d.model.proppantSettings.permeabilityCalculationMethod, 0);
}

}  // namespace zvgui_test

namespace zvgui_test {

TEST(SetupPage, FluidPressuresAreShownInMegapascalsAndStoredInPascals) {
    Loaded d;
    d.model.fluidProperties["Water"].name = "Water";
    d.model.fluidProperties["gel"].name = "gel";
    // A reference into the model, so the checks after each write-back see the new values.
    auto& f = d.model.fluidSettings;
    f.fluidType = QStringLiteral("water");  // found with a capital first letter
    f.baseFluidType = QStringLiteral("NONE");
    // The model holds pascals and the field shows megapascals: 2.5e6 is displayed as 2.5.
    f.boundaryPressure[voduzavavedur::FluidSettings::East] = 2.5e6;
    f.boundaryPressureActive[voduzavavedur::FluidSettings::East] = true;
    f.uniformPressure = 1.25e6;
    // One number carries two check boxes. The value 5 ticks both fracture and matrix, and
    // unticking fracture leaves 4, so fracture adds 1 and matrix adds 4.
    f.resetPressureType = 5;
    d.model.rollerFarFieldBoundary = true;
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    auto& ui = page.form();
    ui.mainTab->setCurrentWidget(ui.tabFeatures);
    ui.tabWidgetFeatures->setCurrentWidget(ui.tabFluid);
    EXPECT_EQ(ui.fluidPropCb->currentText(), QStringLiteral("Water"));
    EXPECT_EQ(ui.fluidBCEDsb->value(), 2.5);
    EXPECT_EQ(ui.fluidUPresDsb->value(), 1.25);
    EXPECT_TRUE(ui.presGradFractureChk->isChecked());
    EXPECT_TRUE(ui.presGradMatrixChk->isChecked());
    EXPECT_TRUE(ui.pressureBoundaryConditionsGb->isEnabled());
    // Without a base fluid there is no second fluid to choose, so that list is disabled.
    EXPECT_FALSE(ui.highViscFluidPropCb->isEnabled());

    // The value and its check box are stored separately, so the north side needs both the typing
    // and the click.
    typeInto(ui.fluidBCNDsb, QStringLiteral("3.5"));
    click(ui.fluidBCNCb);
    click(ui.presGradFractureChk);
    page.updateModelData();
    // The write-back stores the name as the list spells it, so the lower-case "water" becomes
    // "Water".
    EXPECT_EQ(f.fluidType, QStringLiteral("Water"));
    EXPECT_EQ(f.boundaryPressure[voduzavavedur::FluidSettings::North], 3.5e6);
    EXPECT_TRUE(f.boundaryPressureActive[voduzavavedur::FluidSettings::North]);
    // Pressures that were not edited must return exactly, although they were divided for display
    // and multiplied again.
    EXPECT_EQ(f.boundaryPressure[voduzavavedur::FluidSettings::East], 2.5e6);
    EXPECT_EQ(f.uniformPressure, 1.25e6);
    EXPECT_EQ(f.resetPressureType, 4);

    // With oil-field units the field shows and stores psi as they are: 3.5 MPa shows as
    // 507.632 psi, which the model then holds.
    click(ui.useFieldUnitsChk);
    // 3.5e6 Pa * 1.450377e-4 gives about 507.632 psi.
    EXPECT_NEAR(ui.fluidBCNDsb->value(), 3.5e6 * 1.450377438972831e-4, 1e-5);
    EXPECT_EQ(ui.constantPressureLbl->text(), QStringLiteral("Constant pressure (psi)"));
    page.updateModelData();
    // In field units the number on screen is also the number stored; the factor of a million
    // applies in SI only.
    EXPECT_NEAR(f.boundaryPressure[voduzavavedur::FluidSettings::North], 3.5e6 * 1.450377438972831e-4, 1e-5);
    click(ui.useFieldUnitsChk);
    EXPECT_NEAR(ui.fluidBCNDsb->value(), 3.5, 1e-9);
    page.updateModelData();
    // After switching there and back, the stored pressure is in pascals again and may be off by
    // 0.001 Pa at most.
    EXPECT_NEAR(f.boundaryPressure[voduzavavedur::FluidSettings::North], 3.5e6, 1e-3);
}

// Choosing a base fluid turns a single-fluid setting into a pair: the plain fluid list closes, and
// the high viscosity list opens without the base fluid.
TEST(SetupPage, TheBaseFluidSwitchesTheFluidLists) {
    Loaded d;
    // The dataset's own fluids are removed so that the list lengths below are known.
    d.model.fluidProperties.clear();
    for (const char* name : {"Water", "gel", "oil"}) d.model.fluidProperties[name].name = name;
    d.model.fluidSettings.baseFluidType = QStringLiteral("NONE");
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    auto& ui = page.form();
    ui.mainTab->setCurrentWidget(ui.tabFeatures);
    ui.tabWidgetFeatures->setCurrentWidget(ui.tabFluid);
    EXPECT_EQ(ui.baseFluidPropCb->itemText(0), QStringLiteral("NONE"));
    // Three fluids. The entry NONE belongs to the base fluid list and is not offered here.
    EXPECT_EQ(ui.highViscFluidPropCb->count(), 3);
    EXPECT_TRUE(ui.fluidPropCb->isEnabled());
    // Looked up by name, so the test does not depend on how the list is sorted.
    ui.baseFluidPropCb->setCurrentIndex(ui.baseFluidPropCb->findText(QStringLiteral("Water")));
    // A fluid cannot be paired with itself: Water leaves this list, and two of the three remain.
    EXPECT_EQ(ui.highViscFluidPropCb->findText(QStringLiteral("Water")), -1);
    EXPECT_EQ(ui.highViscFluidPropCb->count(), 2);
    EXPECT_FALSE(ui.fluidPropCb->isEnabled());
    EXPECT_TRUE(ui.highViscFluidPropCb->isEnabled());
    page.updateModelData();
    EXPECT_EQ(d.model.fluidSettings.baseFluidType, QStringLiteral("Water"));
}

// The range includes both ends. 0.6 and 1.2 pass without a message, while 1.5 is brought down to
// 1.2 and 0.5 is raised to 0.6.
TEST(SetupPage, AFluidResolutionOutsideItsRangeIsReportedAndBounded) {
    const struct {
        const char* typed;
        double kept;
        bool warned;
    } cases[] = {{"1.5", 1.2, true}, {"0.5", 0.6, true}, {"0.6", 0.6, false}, {"1.2", 1.2, false}, {"0.9", 0.9, false}};
    for (const auto& c : cases) {
        Loaded d;
        // Inside the range and different from the typed values, so every case is a real change.
        d.model.fluidSettings.fluidResolution = 0.8;
        ZvGui page(&d.model, springModels, nullptr);
        setuptest::showAndWait(&page);
        auto& ui = page.form();
        ui.mainTab->setCurrentWidget(ui.tabFeatures);
        ui.tabWidgetFeatures->setCurrentWidget(ui.tabFluid);
        setuptest::dialogs().clear();
        typeInto(ui.fluidResolutionDsb, QString::fromLatin1(c.typed));
        // Return ends the editing. The field accepts a value outside the range while typing and is
        // checked when the entry is finished.
        QTest::keyClick(ui.fluidResolutionDsb, Qt::Key_Return);
        EXPECT_EQ(ui.fluidResolutionDsb->value(), c.kept) << c.typed;
        // One box per rejected entry and none for an accepted one, so the check must not run twice
        // for the same Return.
        ASSERT_EQ(setuptest::dialogs().asked().size(), c.warned ? 1u : 0u) << c.typed;
        if (c.warned) {
            EXPECT_EQ(setuptest::dialogs().asked().front().title, QStringLiteral("Fluid Resolution"));
            EXPECT_EQ(setuptest::dialogs().asked().front().text,
                      QStringLiteral("The possible values for this fied are in the range '0.6'and '1.2'"));
        }
    }
}

}  // namespace zvgui_test

namespace zvgui_test {

// A dataset may name a spring model, fluid or curve that the lists do not offer. Opening the page
// and saving must not lose such a name.
TEST(SetupPage, NamesMissingFromTheirListsAreKeptOnWriteBack) {
    Loaded d;
    d.model.springModel = QStringLiteral("Retired Model");
    d.model.fluidSettings.highViscosityFluidType = QStringLiteral("YF125FlexD");
    d.model.fluidSettings.baseFluidType = QStringLiteral("Water");
    d.model.fluidProperties["Water"].name = "Water";
    d.model.proppantSettings.conductivityTableName = QStringLiteral("gone");
    ZvGui page(&d.model, springModels, nullptr);
    // Index -1 means that nothing is selected. Such a list has no current text, so writing that
    // text back would blank the stored name.
    EXPECT_EQ(page.form().springModelCb->currentIndex(), -1);
    EXPECT_EQ(page.form().highViscFluidPropCb->currentIndex(), -1);
    page.updateModelData();
    EXPECT_EQ(d.model.springModel, QStringLiteral("Retired Model"));
    EXPECT_EQ(d.model.fluidSettings.highViscosityFluidType, QStringLiteral("YF125FlexD"));
    // This fluid does exist and is selected in its list, so the ordinary way of writing a name
    // back is checked alongside the three missing ones.
    EXPECT_EQ(d.model.fluidSettings.baseFluidType, QStringLiteral("Water"));
    EXPECT_EQ(d.model.proppantSettings.conductivityTableName, QStringLiteral("gone"));
}

}  // namespace zvgui_test

namespace zvgui_test {

// The enable rules of the Solution tab, each driven by the user's click.
TEST(SetupPage, SolutionSwitchesEnableTheFieldsTheyGovern) {
    // The six settings that follow give each switch a known start, so the test does not depend on
    // what the dataset holds.
    Loaded d;
    d.model.fluidFlowOption = true;
    d.model.carterLeakOffOption = false;
    d.model.allowApertureChange = true;
    d.model.applyApertureCap = 0;
    d.model.apertureCapEffect = 0;
    d.model.accumulatorConfig.mode = kavoro::Accumulator::Config::Normal;
    ZvGui page(&d.model, springModels, nullptr);
    setuptest::showAndWait(&page);
    auto& ui = page.form();
    ui.mainTab->setCurrentWidget(ui.tabSolution);
    ui.solutionTab->setCurrentWidget(ui.solutionFluidTab);
    QSignalSpy aperture(&page, &ZvGui::allowApertureChangeCbxToggled);

    EXPECT_TRUE(ui.solutionMatrixFlowRb->isEnabled());
    // Carter leak-off and matrix flow exclude each other.
    click(ui.solutionCarterLeakoffRb);
    EXPECT_FALSE(ui.solutionMatrixFlowRb->isEnabled());
    // Turns the fluid flow off, which also disables the leak-off button that was selected a moment
    // ago.
    click(ui.solutionFluidFlowRb);
    EXPECT_FALSE(d.model.fluidFlowOption);  // written at once
    EXPECT_FALSE(ui.solutionCarterLeakoffRb->isEnabled());

    // No cap is chosen at the start, so neither cap has an open field. The next clicks open the
    // fixed cap first and then move on to the cluster average.
    EXPECT_FALSE(ui.fixedApertureCapDsb->isEnabled());
    click(ui.fixedApertureCapRb);
    EXPECT_TRUE(ui.fixedApertureCapDsb->isEnabled());
    EXPECT_FALSE(ui.clusterAverageApertureFactorDsb->isEnabled());
    click(ui.clusterAverageApertureFactorRb);
    EXPECT_FALSE(ui.fixedApertureCapDsb->isEnabled());
    EXPECT_TRUE(ui.clusterAverageUpdateIntervalDs->isEnabled());
    EXPECT_FALSE(ui.pressureDropUpdateIntervalDs->isEnabled());
    // The update interval matters for this cap effect alone and stays closed until it is selected.
    click(ui.noPressureDropRb);
    EXPECT_TRUE(ui.pressureDropUpdateIntervalDs->isEnabled());
    ui.mainTab->setCurrentWidget(ui.tabHistory);
    // Brings the box to off, so that the next click turns it on.
    if (ui.histSaUseThisApertureCapChk->isChecked()) click(ui.histSaUseThisApertureCapChk);
    EXPECT_FALSE(ui.histSaApertureCapDsb->isEnabled());
    click(ui.histSaUseThisApertureCapChk);
    EXPECT_TRUE(ui.histSaApertureCapDsb->isEnabled());
    ui.mainTab->setCurrentWidget(ui.tabSolution);
    // Turning aperture changes off overrules everything below it, including the history tab's cap
    // that was just enabled.
    click(ui.allowApertureChangeCbx);
    EXPECT_FALSE(ui.histSaUseThisApertureCapChk->isEnabled());
    EXPECT_FALSE(ui.histSaApertureCapDsb->isEnabled());
    EXPECT_FALSE(ui.applyApertyreCapGb->isEnabled());
    EXPECT_FALSE(ui.apertureCapEffectGb->isEnabled());
    // One click, one signal. front().front() is the first argument of the first emission, the new
    // state of the box.
    ASSERT_EQ(aperture.count(), 1);
    EXPECT_FALSE(aperture.front().front().toBool());

    ui.solutionTab->setCurrentWidget(ui.solutionDetreminismTab);
    EXPECT_FALSE(ui.accumulatorLimitsGb->isEnabled());
    ui.accumDeterministicInteger64Bt->setEnabled(true);  // offered only to datasets that use it
    click(ui.accumDeterministicInteger64Bt);
    // The limits belong to integer accumulation and stay closed in the normal mode set above.
    EXPECT_TRUE(ui.accumulatorLimitsGb->isEnabled());

    ui.solutionTab->setCurrentWidget(ui.solutionMechanicalTab);
    // Starts with flat joints off, as the sub-lattice can be chosen only then.
    if (ui.fjModelActiveChk->isChecked()) click(ui.fjModelActiveChk);
    EXPECT_TRUE(ui.subGridActiveChk->isEnabled());
    click(ui.fjModelActiveChk);
    EXPECT_TRUE(ui.fjDiskRadiusMultiplierDsb->isEnabled());
    EXPECT_FALSE(ui.subGridActiveChk->isEnabled());
    // isHidden() looks at the widget's own state, so a field that is merely on a tab in the
    // background would not pass.
    EXPECT_TRUE(ui.slipThresholdDsb->isHidden());
    EXPECT_TRUE(ui.jIntegralGb->isHidden());
}

// The write-back checks: a rejected value is reported with its range, focused and stored as
// its text converts; a bad sub-lattice extent is reported axis by axis in one message.
TEST(SetupPage, SolutionWriteBackReportsValuesOutsideTheirRanges) {
    Loaded d;
    // The sub-lattice is active, so its extent matters. Flat joints are off because having both
    // active makes the page ask which one to keep.
    d.model.subgridActive = true;
    d.model.flatJointModelActive = false;
    ZvGui page(&d.model, springModels, nullptr);
    auto& ui = page.form();
    // An empty text is no number. It is reported and then converts to 0.
    ui.simplifiedMaxFluidTimeStepEdt->clear();
    ui.simpPressureDropRelaxFactEdt->setText(QStringLiteral("2"));
    ui.accumMomentEdt->setText(QStringLiteral("-1"));
    // X has both bounds at -5 and Z has its bottom at -1 above its top at -2. Equal bounds are
    // thus reported like reversed ones, while Y is left alone and does not appear in the message.
    ui.subGridBottomXDsb->setValue(-5);
    ui.subGridTopXDsb->setValue(-5);
    ui.subGridBottomZDsb->setValue(-1);
    ui.subGridTopZDsb->setValue(-2);
    // Drops whatever was asked while the page was built, so that index 0 below is the first
    // message of the write-back.
    setuptest::dialogs().clear();
    page.updateModelData();
    const auto& asked = setuptest::dialogs().asked();
    // Three messages for the three fields and a single one for both axes. The assertion also
    // guards the indices used below.
    ASSERT_EQ(asked.size(), 4u) << setuptest::dialogs().transcript().toStdString();
    EXPECT_EQ(asked[0].title, QStringLiteral("Invalid Entry on Tab Solution/Fluid"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Value for 'Maximum Fluid time step' may be in wrong format or outside the "
                                            "range 0 to 1e+06"));
    EXPECT_EQ(asked[1].text, QStringLiteral("Value for 'Simplified regime pressure drop relaxation factor' may be in "
                                            "wrong format or outside the range 1e-08 to 1"));
    EXPECT_EQ(asked[2].title, QStringLiteral("Invalid Entry"));
    EXPECT_EQ(asked[2].text, QStringLiteral("Value for 'Accumulator Limit for 64-bit integer' may be in wrong format "
                                            "or outside the range 0 to 1e+21"));
    EXPECT_EQ(asked[3].title, QStringLiteral("Invalid SubLattice Extent"));
    EXPECT_EQ(asked[3].text, QStringLiteral("Value for sub Lattice grid 'Bottom (X)' (-5) is greater than '-5 (Top (X))\n"
                                            "Value for sub Lattice grid 'Bottom (Z)' (-1) is greater than '-2 (Top (Z))"));
    // Stored all the same, as the texts convert.
    EXPECT_EQ(d.model.simplifiedMaximumTimeStep, 0.0);
    // The value 2 is above the upper limit of 1 and is stored nevertheless: the message informs,
    // it does not block the write-back.
    EXPECT_EQ(d.model.simplifiedPressureDropRelaxationFactor, 2.0);
    EXPECT_EQ(d.model.accumulatorConfig.limits[kavoro::Accumulator::Config::Moment], -1.0);
    EXPECT_EQ(d.model.subgridExtent.x1(), -5.0);
    EXPECT_EQ(d.model.subgridExtent.z2(), -2.0);
}

TEST(SetupPage, AnEmptySubLatticeExtentShowsTheDefaultBoxAroundTheModel) {
    Loaded d;
    // A default-constructed extent stands for one that has not been set.
    d.model.subgridExtent = kavoro::DCube();
    ZvGui page(&d.model, springModels, nullptr);
    auto& ui = page.form();
    // The default box hangs below the reference point in x and z and is centred in y. With a
    // length of 10, a width of 4 and a height of 6, it runs from -10 to 0, from -2 to 2 and from
    // -6 to 0.
    EXPECT_EQ(ui.subGridBottomXDsb->value(), -d.model.length);
    EXPECT_EQ(ui.subGridTopXDsb->value(), 0.0);
    EXPECT_EQ(ui.subGridBottomYDsb->value(), -d.model.width / 2);
    EXPECT_EQ(ui.subGridTopYDsb->value(), d.model.width / 2);
    EXPECT_EQ(ui.subGridBottomZDsb->value(), -d.model.height);
    // The top may be lowered as far as the bottom of the model, but not beyond it.
    EXPECT_EQ(ui.subGridTopZDsb->minimum(), -d.model.height);
    // The write-back stores the displayed default, so the extent is no longer empty afterwards.
    page.updateModelData();
    EXPECT_EQ(d.model.subgridExtent,
              kavoro::DCube(-d.model.length, 0.0, -d.model.width / 2, d.model.width / 2, -d.model.height, 0.0));
}

// A dataset with both the flat joint model and the sub-lattice asks which to keep.
TEST(SetupPage, FlatJointsAndTheSubLatticeExcludeEachOther) {
    // Yes keeps the sub-lattice and No keeps the flat joints; both answers must leave exactly one
    // of them active.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        Loaded d;
        d.model.subgridActive = true;
        d.model.flatJointModelActive = true;
        setuptest::dialogs().clear();
        // The question comes up while the page is being built, so the answer has to be queued
        // before the constructor runs.
        setuptest::dialogs().answerNext(answer);
        ZvGui page(&d.model, springModels, nullptr);
        auto& ui = page.form();
        ASSERT_EQ(setuptest::dialogs().asked().size(), 1u);
        EXPECT_EQ(setuptest::dialogs().asked().front().title, QStringLiteral("Invalid settings"));
        const bool keepSubLattice = answer == QMessageBox::Yes;
        EXPECT_EQ(ui.subGridActiveChk->isChecked(), keepSubLattice);
        // The one that was dropped is also disabled, so a click cannot bring the conflict back
        // while the other is active.
        EXPECT_EQ(ui.subGridActiveChk->isEnabled(), keepSubLattice);
        EXPECT_EQ(ui.fjModelActiveChk->isChecked(), !keepSubLattice);
        EXPECT_EQ(ui.fjModelActiveChk->isEnabled(), !keepSubLattice);
        // The decision is made on the page first; the model is compared with the answer after this
        // write-back.
        page.updateModelData();
        EXPECT_EQ(d.model.subgridActive, keepSubLattice);
        EXPECT_EQ(d.model.flatJointModelActive, !keepSubLattice);
    }
}

}  // namespace zvgui_test
