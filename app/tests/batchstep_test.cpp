// The dialog of one batch step, opened from the batch steps window's table as a user does:
// what it shows of a stored step, what Save writes from each of its four tabs (the pressure
// reset in MPa stored in Pa, the depletion choice, the output switches), the checks that keep
// it open and the step untouched, the unit texts and the resolution domains it edits on a copy.
#include "guitesting.h"
#include "widgetinput.h"

#include "appglobals.h"
#include "dialogs/batchsimulationdlg.h"
#include "dialogs/batchsimulationitemsdlg.h"
#include "dialogs/resolutioneditordlg.h"
#include "modelmanager.h"
#include "zvmainwindow.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace batchstep_test {

using fraxotest::child;
using fraxotest::click;
using fraxotest::dialogs;
using fraxotest::trigger;
using fraxotest::typeInto;
using fraxotest::whenModal;
using fraxotest::window;
using voduzavavedur::BatchSimulationData;

// Double clicks the given row at the centre of its first cell. The step dialog this opens is
// driven and closed before the call returns, so a whenModal handler has to be registered
// beforehand; the tests read the stored step directly after it.
void doubleClickRow(QTableView* view, int row) {
    // visualRect answers in viewport coordinates, which is why both clicks go to the viewport and
    // not to the view itself.
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Opens the batch steps window from the tool bar on the given steps and returns its table.
QTableView* openBatchWindowOn(const std::vector<BatchSimulationData>& steps) {
    // The steps replace the whole list before the action is triggered, so the table opens on
    // exactly these and nothing of an earlier call remains. The function can be called again while
    // the batch window is still open, as the run time test does for each of its cases.
    ZvMainWindow& w = window();
    w.modelManager()->batch().items = steps;
    trigger(w.findChild<QAction*>(QStringLiteral("batchAction")));
    BatchSimulationItemsDlg* batchWindow = w.modelManager()->batchDialog();
    // An ASSERT form would not compile here, since it returns without a value and this function
    // has a result.
    EXPECT_NE(batchWindow, nullptr);
    return child<QTableView>(*batchWindow, "batchSimulationTableView");
}

// Puts the shared main window back for the next test: no steps, the batch window hidden, a new
// dataset. It does not touch the field units switch; a test that turned it on clicks it off again
// before calling this.
void closeBatchWindow() {
    ZvMainWindow& w = window();
    w.modelManager()->batch().items.clear();
    if (w.modelManager()->batchDialog() != nullptr) w.modelManager()->batchDialog()->hide();
    trigger(w.newDatasetAction);
}

// Tabs count from 0: simulation, pre-process, import, post-process. Reading a widget works from
// any tab, because child finds it by name, but the tests bring a page to the front before they
// click or type on it.
void showTab(BatchSimulationDlg& d, int index) { child<QTabWidget>(d, "tabWidget")->setCurrentIndex(index); }

// Sets the name and the resolution alone; the other members keep their defaults.
voduzavavedur::ResolutionSpecification domain(const char* name, double resolution) {
    voduzavavedur::ResolutionSpecification d;
    d.name = QString::fromLatin1(name);
    d.localResolution = resolution;
    return d;
}

// The reference points into the batch's own list. It is to be used before openBatchWindowOn
// replaces that list or closeBatchWindow clears it, so a test takes it after Save and finishes
// with it before closing.
const BatchSimulationData& storedStep() { return window().modelManager()->batch().items.at(0); }

// Several stored values are chosen so that the dialog cannot show them as they are: a trace
// interval of -5, two depletion flags at once, an unknown joint label, a ball count of 0. The
// second opening then shows what loading makes of them, and the stored step shows what Save makes
// of them without their fields being touched.
TEST(BatchStepDialog, ShowsTheStoredStepAndSaveWritesEveryTabWhileCancelWritesNothing) {
    trigger(window().newDatasetAction);
    BatchSimulationData step;
    step.description = QStringLiteral("first");
    step.traceInterval = -5;
    voduzavavedur::ResetLattice& r = step.resetLattice;
    r.uniformPressureValue = 2000000.0;
    r.gradientPressure = 1234567.8;
    r.depletionUseBuiltIn = true;
    r.depletionUseGridFile = true;
    r.jointLabels = QStringLiteral("no such label");
    r.finesVolume = 3.0;
    r.clusterPluggingBallsNumber = 0;
    QTableView* view = openBatchWindowOn({step});
    voduzavavedur::ModelData& model = globalModelData();
    // The block is sized after the batch window has opened. The grid extents expected further down
    // come from these numbers, so they have to be read from the model no earlier than when the
    // step dialog is up.
    model.length = 40.0;
    model.width = 20.0;
    model.height = 10.0;
    model.resolutionSpecifications.assign(1, domain("near", 10.0));

    // Cancel after changes leaves the step as it was.
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        // The click would set resetPressure if it reached the step. The flag is still false after
        // Cancel, so the dialog's changes stay in its controls until Save.
        showTab(d, 1);
        click(child<QCheckBox>(d, "resetPressureChk"));
        click(child<QPushButton>(d, "cancelBt"));
    });
    doubleClickRow(view, 0);
    EXPECT_FALSE(storedStep().resetLattice.resetPressure);

    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        auto* tabs = child<QTabWidget>(d, "tabWidget");
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Pre-Process (1)"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Batch Simulation"));
        EXPECT_EQ(child<QLabel>(d, "simTimeLbl")->text(), QStringLiteral("Simulation time (sec)"));
        // The stored -5 is brought up to -1 on loading, and Save later writes this -1 back
        // although nobody edits the field.
        EXPECT_EQ(child<QSpinBox>(d, "traceIntervalSb")->value(), -1);
        // Stored in Pa, shown in MPa.
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "resetFluidtoConstPresDsb")->value(), 2.0);
        // A value whose option is off is still shown, but its field is disabled until the check
        // box is set. The fines volume below behaves alike.
        EXPECT_FALSE(child<QDoubleSpinBox>(d, "resetFluidtoConstPresDsb")->isEnabled());
        // No entry matches the stored label, so nothing is selected; Save turns that into an empty
        // label.
        EXPECT_EQ(child<QComboBox>(d, "resetJointsPressureLabelCb")->currentIndex(), -1);
        // The entry's data, not its position, tells the choice: 1 is the built-in definition and 2
        // the grid files. The group with the file names is enabled for 2 only, hence disabled here
        // in spite of the stored grid file flag.
        EXPECT_EQ(child<QComboBox>(d, "applyDepletionOptionsCb")->currentData().toInt(), 1)
            << "both depletion flags load as the built-in definition";
        EXPECT_FALSE(child<QGroupBox>(d, "grdFileInfGB")->isEnabled());
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "finesVolumeDsb")->value(), 3.0);
        EXPECT_FALSE(child<QDoubleSpinBox>(d, "finesVolumeDsb")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(d, "resolutionGroupChk")->isEnabled());
        // The edit button waits for the resolution check box, which is off in this step.
        EXPECT_FALSE(child<QPushButton>(d, "editDomainResolutionBt")->isEnabled());

        // Simulation: a fluid step is never elastic.
        typeInto(child<QLineEdit>(d, "nameEdt"), QStringLiteral("second"));
        typeInto(child<QDoubleSpinBox>(d, "simTimeDsb"), QStringLiteral("0.25"));
        // The elastic box is clicked before the fluid box because checking fluid clears and
        // disables it; in the other order the click could not reach it.
        click(child<QCheckBox>(d, "elasticFlagCbx"));
        click(child<QCheckBox>(d, "fluidFlagCbx"));
        EXPECT_FALSE(child<QCheckBox>(d, "elasticFlagCbx")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "elasticFlagCbx")->isEnabled());

        // Pre-process: the pressure reset in MPa, the matrix too.
        showTab(d, 1);
        // The check box comes first, since the pressure field takes no typing while it is
        // disabled. The 1.5 typed is in MPa and ends in the step as 1500000 Pa.
        click(child<QCheckBox>(d, "resetPressureChk"));
        EXPECT_TRUE(child<QDoubleSpinBox>(d, "resetFluidtoConstPresDsb")->isEnabled());
        typeInto(child<QDoubleSpinBox>(d, "resetFluidtoConstPresDsb"), QStringLiteral("1.5"));
        click(child<QCheckBox>(d, "resetMatrixPressureChk"));
        click(child<QCheckBox>(d, "resetDisplacementsBox"));

        // Import: the depletion grid files and the aperture import, which gives the grid
        // extent of the outputs the model's block.
        showTab(d, 2);
        auto* depletion = child<QComboBox>(d, "applyDepletionOptionsCb");
        // The entry is looked up by its data, so the test does not depend on the order of the
        // list.
        depletion->setCurrentIndex(depletion->findData(2));
        EXPECT_TRUE(child<QGroupBox>(d, "grdFileInfGB")->isEnabled());
        typeInto(child<QLineEdit>(d, "depletionPorePressureFileEdt"), QStringLiteral("pressure.dat"));
        typeInto(child<QLineEdit>(d, "depletionGeometryFileEdt"), QStringLiteral("grid.cor"));
        click(child<QCheckBox>(d, "importproppantConcentrationChk"));
        EXPECT_TRUE(child<QLineEdit>(d, "propConcFilenameEdt")->isEnabled());
        typeInto(child<QLineEdit>(d, "propConcFilenameEdt"), QStringLiteral("elements.csv"));

        // Post-process: results file, microcracks averaged on a generated grid, fluid elements.
        showTab(d, 3);
        // The results file box is disabled until the states are saved at all, so the two clicks
        // below have to keep their order. The microcrack boxes are likewise worked from the
        // general switch down to the generated grid.
        EXPECT_FALSE(child<QCheckBox>(d, "saveStateResultsFileChk")->isEnabled());
        click(child<QCheckBox>(d, "saveStatesCbx"));
        click(child<QCheckBox>(d, "saveStateResultsFileChk"));
        click(child<QCheckBox>(d, "outputMicrocrackCbx"));
        click(child<QCheckBox>(d, "outputMicrocracksUsingGridCbx"));
        click(child<QCheckBox>(d, "outputMicrocracksGenerateGridCbx"));
        EXPECT_TRUE(child<QGroupBox>(d, "extentGb")->isEnabled());
        // With the block at length 40, width 20 and height 10, length and height run from minus
        // the full size to 0, and width is centred: -40 to 0, -10 to 10 and -10 to 0. The upper
        // ends are checked on the saved extent.
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "lengthLowerDsb")->value(), -40.0);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "widthLowerDsb")->value(), -10.0);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "heightLowerDsb")->value(), -10.0);
        // A generated grid needs an edge above zero, otherwise Save would warn and keep the dialog
        // open.
        typeInto(child<QDoubleSpinBox>(d, "edgeDsb"), QStringLiteral("2.5"));
        click(child<QCheckBox>(d, "exportFluidElemntsFileChk"));
        typeInto(child<QLineEdit>(d, "fluidElemFileNameEdt"), QStringLiteral("out.csv"));
        // Forgets whatever was recorded so far, so the check after the click speaks of Save alone.
        dialogs().clear();
        click(child<QPushButton>(d, "saveBt"));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    });
    doubleClickRow(view, 0);

    const BatchSimulationData& s = storedStep();
    EXPECT_EQ(s.description, QStringLiteral("second"));
    EXPECT_DOUBLE_EQ(s.simulationTime, 0.25);
    EXPECT_EQ(s.traceInterval, -1);
    EXPECT_TRUE(s.fluidFlag);
    EXPECT_FALSE(s.elasticFlag);
    EXPECT_TRUE(s.saveState);
    EXPECT_TRUE(s.saveStateResultsFile);
    const voduzavavedur::ResetLattice& saved = s.resetLattice;
    EXPECT_TRUE(saved.resetPressure);
    EXPECT_TRUE(saved.resetNodeDisplacement);
    // 1.5 MPa times 1e6. The 2000000 Pa the step came with has been replaced.
    EXPECT_DOUBLE_EQ(saved.uniformPressureValue, 1500000.0);
    // 1234567.8 Pa is 1.2345678 MPa, which the field rounds to 1.23457, and that times 1e6 is
    // 1234570. The stored number changes by about 2 Pa though the field was never edited.
    EXPECT_DOUBLE_EQ(saved.gradientPressure, 1234570.0) << "shown with five decimals in MPa";
    // The type is a code worked out from the check boxes; resetting the pressure with the matrix
    // box checked as well gives 4.
    EXPECT_EQ(saved.resetPressureType, 4);
    EXPECT_EQ(saved.jointLabels, QString()) << "a label no joint set has is stored empty";
    // One choice writes both flags, so picking the grid files also clears the built-in flag and
    // the step no longer carries the two together.
    EXPECT_FALSE(saved.depletionUseBuiltIn);
    EXPECT_TRUE(saved.depletionUseGridFile);
    EXPECT_EQ(saved.depletionPorePressureFile, QStringLiteral("pressure.dat"));
    EXPECT_EQ(saved.depletionGridFile, QStringLiteral("grid.cor"));
    EXPECT_TRUE(saved.importApertureOrProppantActive);
    EXPECT_EQ(saved.importProppantFileName, QStringLiteral("elements.csv"));
    EXPECT_DOUBLE_EQ(saved.finesVolume, 3.0) << "an unchecked option still stores its value";
    // The stored 0 comes back as 1: Save writes what the control holds, also for an option nobody
    // touched.
    EXPECT_EQ(saved.clusterPluggingBallsNumber, 1);
    const voduzavavedur::PostProcess& p = s.postProcess;
    EXPECT_TRUE(p.outputMicrocracks());
    EXPECT_TRUE(p.outputMcUsingGrid());
    EXPECT_TRUE(p.outputMcGridGenerate());
    EXPECT_DOUBLE_EQ(p.outputMcGridEdge(), 2.5);
    // The cube takes lower and upper ends in pairs, in the order length, width, height.
    EXPECT_EQ(p.outputMcGridExtent(), kavoro::DCube(-40.0, 0.0, -10.0, 10.0, -10.0, 0.0));
    EXPECT_TRUE(p.outputFluidElements());
    EXPECT_EQ(p.outputFluidElemFileName(), QStringLiteral("out.csv"));
    EXPECT_DOUBLE_EQ(p.outputFilterFluidElemMaxCreationTime(), 1e9) << "the record's 1e30 is beyond the box";
    closeBatchWindow();
}

// Each case opens the dialog on the same step, brings it into one invalid state, presses Save, and
// then cancels. As no case may alter the step, the next one starts from the defaults again and the
// cases do not depend on their order.
TEST(BatchStepDialog, EachFailedCheckWarnsKeepsTheDialogOpenAndTheStepUntouched) {
    trigger(window().newDatasetAction);
    BatchSimulationData step;
    step.description = QStringLiteral("kept");
    QTableView* view = openBatchWindowOn({step});
    using Setup = std::function<void(BatchSimulationDlg&)>;
    // A click toggles, so naming the same box twice in one set-up turns it on and off again. The
    // time step case uses this to type into its field and then leave the option unchecked.
    const auto check = [](const char* name) {
        return [name](BatchSimulationDlg& d) { click(child<QCheckBox>(d, name)); };
    };
    // The widget is asked for as a plain QWidget, so one helper serves line edits and spin boxes
    // alike.
    const auto type = [](const char* name, const char* text) {
        return [name, text](BatchSimulationDlg& d) { typeInto(child<QWidget>(d, name), QString::fromLatin1(text)); };
    };
    // Joins several set-ups into one that runs them in order. They are copied into a vector the
    // returned function owns, because the storage behind an initializer_list ends with the call
    // that made it.
    const auto all = [](std::initializer_list<Setup> steps) {
        std::vector<Setup> list(steps);
        return [list](BatchSimulationDlg& d) {
            for (const Setup& s : list) s(d);
        };
    };
    // Two building blocks for the cases. This one asks for microcracks on a grid and names no grid
    // file, which by itself already fails the first check.
    const Setup grid = all({[](BatchSimulationDlg& d) { showTab(d, 3); }, check("outputMicrocrackCbx"),
                            check("outputMicrocracksUsingGridCbx")});
    // With a generated grid and an edge of 1 nothing is left to object to: all bounds are still 0,
    // and equal bounds pass. The length, width and height cases each spoil one pair from here, for
    // example a lower width of 5 against an upper width of 0.
    const Setup generated = all({grid, check("outputMicrocracksGenerateGridCbx"), type("edgeDsb", "1")});
    // The transcript is compared whole, so one extra message would fail a case as well. The focus
    // is an object name; saveBt means the focus stayed on the button just clicked. The depletion
    // case fills one of its two files, which is not enough. In the last case 1e6 is itself
    // refused, so the upper end of that range is exclusive, and it is refused even with the option
    // unchecked.
    const struct {
        const char* what;
        Setup setup;
        const char* transcript;
        const char* focus;
    } cases[] = {
        {"grid file", grid, "Error: Please valid path for 'Microcrack external grid file name'", "gridFileNameEdt"},
        {"edge", all({grid, check("outputMicrocracksGenerateGridCbx")}),
         "Error: Please valid positive value for 'Grid Edge'", "edgeDsb"},
        {"length", all({generated, type("lengthLowerDsb", "5"), type("lengthUpperDsb", "1")}),
         "Error: Length Upper value must be greater than Length Lower value", "lengthUpperDsb"},
        {"width", all({generated, type("widthLowerDsb", "5")}),
         "Error: Width Upper value must be greater than Width Lower value", "widthUpperDsb"},
        {"height", all({generated, type("heightLowerDsb", "5")}),
         "Error: Height Upper value must be greater than Height Lower value", "heightUpperDsb"},
        {"fines", all({[](BatchSimulationDlg& d) { showTab(d, 1); }, check("applyProppantFinestoClustersChk")}),
         "Error: Please enter a value greater than ZERO for the volume of fines that will be applied the tip of "
         "the most producing clusters",
         "finesVolumeDsb"},
        {"depletion",
         all({[](BatchSimulationDlg& d) {
                  showTab(d, 2);
                  auto* box = child<QComboBox>(d, "applyDepletionOptionsCb");
                  box->setCurrentIndex(box->findData(2));
              },
              type("depletionPorePressureFileEdt", "pressure.dat")}),
         "Error: Please provide a valid path for Depletion files or unselect 'Apply pore pressure using grid file' "
         "option",
         "saveBt"},
        {"initial state", all({[](BatchSimulationDlg& d) { showTab(d, 2); }, check("importInitialStateChk")}),
         "Error: Please provide a valid path for Initaial State file or unselect 'Import Initial State' checkbox.",
         "importInitialStateFileEdt"},
        {"pressure drop factor",
         all({[](BatchSimulationDlg& d) { showTab(d, 1); }, check("simpPressureDropRelaxFactChk"),
              type("simpPressureDropRelaxFactEdt", "2")}),
         "Invalid Entry on Tab Pre-Process: Value for 'Simplified regime pressure drop relaxation factor' may be in "
         "wrong format or outside the range 1e-08 to 1",
         "simpPressureDropRelaxFactEdt"},
        {"maximum time step, checked or not",
         all({[](BatchSimulationDlg& d) { showTab(d, 1); }, check("maxFluidTimeStepChk"),
              type("simplifiedMaxFluidTimeStepEdt", "1e6"), check("maxFluidTimeStepChk")}),
         "Invalid Entry: Value for 'Maximum Fluid time step' may be in wrong format or outside the range 0 to 1e+06",
         "saveBt"},
    };
    for (const auto& c : cases) {
        // The handler may hold the case by reference, since it runs inside doubleClickRow of the
        // same turn of the loop.
        whenModal<BatchSimulationDlg>([&c](BatchSimulationDlg& d) {
            c.setup(d);
            // Cleared after the set-up and before Save, so the transcript holds Save's messages
            // only.
            dialogs().clear();
            click(child<QPushButton>(d, "saveBt"));
            EXPECT_EQ(dialogs().transcript(), QString::fromLatin1(c.transcript)) << c.what;
            EXPECT_TRUE(d.isVisible()) << c.what;
            // The field to mend takes the focus; a disabled one cannot, nor can two files.
            EXPECT_EQ(d.focusWidget(), child<QWidget>(d, c.focus)) << c.what;
            // Save has left the dialog open, so Cancel has to close it before doubleClickRow can
            // return.
            click(child<QPushButton>(d, "cancelBt"));
        });
        doubleClickRow(view, 0);
        // The first five cases switch microcracks on and the initial state case switches on its
        // import. Either flag being true here would mean that a refused Save had written part of
        // the step.
        EXPECT_FALSE(storedStep().postProcess.outputMicrocracks()) << c.what;
        EXPECT_FALSE(storedStep().resetLattice.importInitialState) << c.what;
    }

    // Equal lower and upper values pass, and a generated grid needs no file name.
    whenModal<BatchSimulationDlg>([&](BatchSimulationDlg& d) {
        // The set-up types the edge and no bounds, so the saved extent is zero on all six sides.
        generated(d);
        dialogs().clear();
        click(child<QPushButton>(d, "saveBt"));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    });
    doubleClickRow(view, 0);
    EXPECT_TRUE(storedStep().postProcess.outputMcGridGenerate());
    EXPECT_EQ(storedStep().postProcess.outputMcGridExtent(), kavoro::DCube(0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
    closeBatchWindow();
}

// The aperture cap of the post-process tab follows the set-up page's switches as they are when
// the dialog opens, also when the page changed while the batch window stayed open.
TEST(BatchStepDialog, TheApertureCapFollowsTheSetupPageWhenTheDialogOpens) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    auto* allow = child<QCheckBox>(w, "allowApertureChangeCbx");
    auto* fieldUnits = child<QCheckBox>(w, "useFieldUnitsChk");
    // The page may have been left in either state, so the switch is set only when it is off. The
    // field units have to be off as well, because the click further down toggles them.
    if (!allow->isChecked()) allow->setChecked(true);
    ASSERT_FALSE(fieldUnits->isChecked());
    BatchSimulationData step;
    step.description = QStringLiteral("cap");
    // The microcrack output is on in the stored step for both openings, so a difference between
    // them comes from the set-up page.
    step.postProcess.setOutputMicrocracks(true);
    QTableView* view = openBatchWindowOn({step});

    struct Seen {
        bool enabled = false;
        QString title;
    } seen;
    // The dialog is gone once the row's double click returns, so what it showed is copied out
    // while it is up. The same function is registered anew for each of the two openings.
    const auto look = [&seen](BatchSimulationDlg& d) {
        seen.enabled = child<QGroupBox>(d, "apertureCapGb")->isEnabled();
        seen.title = child<QGroupBox>(d, "apertureCapGb")->title();
        click(child<QPushButton>(d, "cancelBt"));
    };
    whenModal<BatchSimulationDlg>(look);
    doubleClickRow(view, 0);
    EXPECT_TRUE(seen.enabled);
    EXPECT_EQ(seen.title, QStringLiteral("Aperture cap for conductivity computation (m)"));

    // Both switches change while the batch window stays open, and the same table is used again.
    // The title must turn from m to in and the group must become disabled, which fails if the
    // dialog relies on what held when the batch window opened.
    click(fieldUnits);
    allow->setChecked(false);
    ASSERT_FALSE(allow->isChecked());
    whenModal<BatchSimulationDlg>(look);
    doubleClickRow(view, 0);
    EXPECT_FALSE(seen.enabled);
    EXPECT_EQ(seen.title, QStringLiteral("Aperture cap for conductivity computation (in)"));

    // Both switches go back by hand, since the other tests share this main window.
    click(fieldUnits);
    allow->setChecked(true);
    closeBatchWindow();
}

TEST(BatchStepDialog, FieldUnitsRelabelWithoutConvertingAndTheDomainsChangeOnlyWhenSaved) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    // Switched on before the step is opened. Unlike the MPa case of the first test, no factor
    // applies here: 300 is stored, shown as 300 psi and saved as 300.
    click(child<QCheckBox>(w, "useFieldUnitsChk"));
    BatchSimulationData step;
    step.description = QStringLiteral("field");
    step.simulationTime = 12.0;
    step.resetLattice.uniformPressureValue = 300.0;
    step.resetLattice.resolutionSpecifications->assign(1, domain("near", 10.0));
    QTableView* view = openBatchWindowOn({step});
    voduzavavedur::ModelData& model = globalModelData();
    model.modelResolution = 30.0;
    model.resolutionSpecifications.assign(1, domain("near", 10.0));
    // Edits the resolution of the first domain in the editor that opens on top of the step dialog,
    // then accepts or cancels that editor; the step dialog stays open. It can be called more than
    // once on the same dialog.
    const auto editDomains = [](BatchSimulationDlg& d, const QString& resolution, bool accept) {
        showTab(d, 1);
        // Clicked only when it is off, as a second call would otherwise switch the group off and
        // disable the edit button.
        if (!child<QCheckBox>(d, "resolutionGroupChk")->isChecked()) click(child<QCheckBox>(d, "resolutionGroupChk"));
        // The editor is modal too, so its handler is registered before the button that opens it is
        // clicked.
        whenModal<ResolutionEditorDlg>([resolution, accept](ResolutionEditorDlg& editor) {
            auto* table = child<QTableView>(editor, "resolutionTableView");
            // The second column holds the resolution. The text is set on the table's model,
            // without going through a cell editor.
            qobject_cast<QStandardItemModel*>(table->model())->item(0, 1)->setText(resolution);
            click(child<QPushButton>(editor, accept ? "okBt" : "cancelBt"));
        });
        click(child<QPushButton>(d, "editDomainResolutionBt"));
    };

    // The labels name field units; the numbers are those stored.  Domains edited in the editor
    // and then cancelled in the step dialog leave the step's list alone.
    whenModal<BatchSimulationDlg>([&](BatchSimulationDlg& d) {
        EXPECT_EQ(child<QLabel>(d, "simTimeLbl")->text(), QStringLiteral("Simulation time (min)"));
        EXPECT_EQ(child<QLabel>(d, "constantPressureLbl")->text(), QStringLiteral("Constant pressure (psi)"));
        EXPECT_EQ(child<QGroupBox>(d, "importExtentGb")->title(), QStringLiteral("Extent (ft)"));
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "simTimeDsb")->value(), 12.0);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "resetFluidtoConstPresDsb")->value(), 300.0);
        editDomains(d, QStringLiteral("5"), true);
        click(child<QPushButton>(d, "cancelBt"));
    });
    doubleClickRow(view, 0);
    // The editor was accepted with 5, yet the step still holds 10, so accepting the editor changes
    // the dialog's list and not the step.
    EXPECT_DOUBLE_EQ(storedStep().resetLattice.resolutionSpecifications->at(0).localResolution, 10.0);

    // A cancelled editor keeps the dialog's copy; an accepted one goes into the step on Save.
    whenModal<BatchSimulationDlg>([&](BatchSimulationDlg& d) {
        // Two edits in one sitting: the 7 is cancelled in the editor, the 5 accepted, and the
        // dialog then saved. The step must hold 5.
        editDomains(d, QStringLiteral("7"), false);
        editDomains(d, QStringLiteral("5"), true);
        click(child<QPushButton>(d, "saveBt"));
    });
    doubleClickRow(view, 0);
    const BatchSimulationData& s = storedStep();
    EXPECT_TRUE(s.resetLattice.resolutionGroupActive);
    EXPECT_DOUBLE_EQ(s.resetLattice.resolutionSpecifications->at(0).localResolution, 5.0);
    EXPECT_DOUBLE_EQ(s.resetLattice.uniformPressureValue, 300.0);
    EXPECT_DOUBLE_EQ(s.simulationTime, 12.0);
    click(child<QCheckBox>(w, "useFieldUnitsChk"));
    closeBatchWindow();
}

// With oil-field units a step's time is in minutes: a run of a fraction of a millisecond is
// some 1e-5 min, one of a few steps some 1e-9 min.  The field shows and takes such times, the
// time a step holds (a schedule's, to the full) is kept when the field is left as it showed it,
// the table shows it to five significant digits, and the clock reset is said to be in minutes.
TEST(BatchStepDialog, InOilFieldMinutesEveryRunTimeIsShownTypedAndKept) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    click(child<QCheckBox>(w, "useFieldUnitsChk"));
    // 1.23456e-3 s divided by 60 is 2.0576e-5 min, the 0.000020576 that the table and the field
    // show.
    const double pumping = 1.23456e-3 / 60.0;  // a schedule pumping until 1.23456 ms, in minutes
    BatchSimulationData step;
    step.description = QStringLiteral("short");
    step.simulationTime = pumping;
    QTableView* view = nullptr;
    // Reads the time cell of the first row. It holds the table pointer by reference, because the
    // pointer is set only inside the loop.
    const auto cell = [&view] { return view->model()->index(0, 5).data().toString(); };

    const struct {
        const char* what;
        QString typed;   // empty: the field left as it opened
        double stored;   // the step's time after Save
        const char* shown;
    } cases[] = {
        {"the schedule's time left as shown", QString(), pumping, "0.000020576"},
        {"a run of a few steps typed", QStringLiteral("0.00000000167"), 1.67e-9, "0.000000001670"},
        {"a long run typed", QStringLiteral("90.5"), 90.5, "90.50000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the original step again, which drops the name and time the case
        // before it saved. The cell must therefore show the schedule's time each time before the
        // dialog opens.
        view = openBatchWindowOn({step});
        EXPECT_EQ(cell(), QStringLiteral("0.000020576"));
        whenModal<BatchSimulationDlg>([&c](BatchSimulationDlg& d) {
            auto* time = child<QDoubleSpinBox>(d, "simTimeDsb");
            // The text is compared, not the value, since the point is which digits the user sees.
            EXPECT_EQ(time->text(), QStringLiteral("0.000020576"));
            EXPECT_EQ(child<QCheckBox>(d, "resetSimTimeChk")->text(), QStringLiteral("Reset simulation time  (min)"));
            // The new name is proof that Save wrote the step. Without it, an unchanged time could
            // also mean that nothing had been saved at all.
            typeInto(child<QLineEdit>(d, "nameEdt"), QStringLiteral("renamed"));
            if (!c.typed.isEmpty()) typeInto(time, c.typed);
            click(child<QPushButton>(d, "saveBt"));
        });
        doubleClickRow(view, 0);
        EXPECT_EQ(storedStep().description, QStringLiteral("renamed"));
        EXPECT_DOUBLE_EQ(storedStep().simulationTime, c.stored);
        if (c.typed.isEmpty()) {
            // Compared exactly, where the check above allows a few units in the last place. A time
            // read back from the field's text could differ in its last bits, so the stored number
            // itself has to be kept.
            EXPECT_EQ(storedStep().simulationTime, pumping) << "to the last digit";
        }
        // The number of decimals follows the size of the time: 9 for the schedule's, 12 for
        // 1.67e-9 and 5 for 90.5.
        EXPECT_EQ(cell(), QString::fromLatin1(c.shown));
        const QRect at = view->visualRect(view->model()->index(0, 5));
        // The column has to be wider than the text drawn in the view's font, or the cell would cut
        // the number short.
        EXPECT_GT(at.width(), view->fontMetrics().horizontalAdvance(cell())) << "the number shows whole";
    }
    // The units go back first, as closeBatchWindow leaves them alone.
    click(child<QCheckBox>(w, "useFieldUnitsChk"));
    closeBatchWindow();
}

}  // namespace batchstep_test
