// The sub-lattice zone tools on a running model with a sub-lattice, the depletion workflow and
// the import tab of the reset-lattice dialog, driven through their
// widgets as a user would: the steps the workflow builds from each tab, the refusals that leave
// the batch list or the reset record as they were, where the block of new steps goes, how the
// batch window reaches the workflow, and the import fields the reset record receives.
#include "guitesting.h"
#include "widgetinput.h"

#include "appglobals.h"
#include "dialogs/batchdepletionworkflowdlg.h"
#include "dialogs/batchsimulationdlg.h"
#include "dialogs/batchsimulationitemsdlg.h"
#include "dialogs/resetlatticedlg.h"
#include "dialogs/sublatticezonedlgs.h"
#include "modelmanager.h"
#include "setup/zvgui.h"
#include "ui_zvgui.h"
#include "zvmainwindow.h"

#include "datafile/datafileload.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"
#include "studies/batchsimulation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QSettings>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace latticetools_test {

using fraxotest::child;
using fraxotest::click;
using fraxotest::dialogs;
using fraxotest::trigger;
using fraxotest::typeInto;
using fraxotest::whenModal;
using fraxotest::window;
using voduzavavedur::BatchSimulation;
using voduzavavedur::BatchSimulationData;

// Clicks a check box on the tab that holds it, as a user must show the tab first.
void check(QDialog& d, const char* name) {
    // The search covers the whole dialog, hidden pages included, because the name alone does not
    // say which tab the box is on. The page that has the widget as a descendant is then made
    // current. A widget sits on one page at most, so running the loop to its end does no harm.
    QWidget* w = child<QWidget>(d, name);
    auto* tabs = child<QTabWidget>(d, "depletionWorkflowTab");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(w)) tabs->setCurrentIndex(i);
    click(w);
}

// Counterpart of check for entry boxes: brings the page holding the named widget forward, then
// passes the text to typeInto. Both helpers look for a tab widget named depletionWorkflowTab, so
// they fit the workflow dialog and not the reset-lattice dialog, whose tab widget is named
// tabWidget.
void type(QDialog& d, const char* name, const char* text) {
    QWidget* w = child<QWidget>(d, name);
    auto* tabs = child<QTabWidget>(d, "depletionWorkflowTab");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(w)) tabs->setCurrentIndex(i);
    typeInto(w, QString::fromLatin1(text));
}

// Reduces a batch to its step descriptions in list order, so that a single QStringList comparison
// covers the number of steps, their names and their order at once.
QStringList names(const BatchSimulation& batch) {
    QStringList out;
    for (const BatchSimulationData& s : batch.items) out << s.description;
    return out;
}

// Builds the existing list that a workflow block is inserted into. The steps keep the default
// record and differ just in their description, which is what names() reads back.
BatchSimulation batchOf(std::initializer_list<const char*> steps) {
    BatchSimulation b;
    for (const char* s : steps) {
        BatchSimulationData d;
        d.description = QString::fromLatin1(s);
        b.items.push_back(d);
    }
    return b;
}

// Three different sizes, so that a mix-up between axes shows in the expected extents. The dialog
// turns them into -100 to 0 for the length, -25 to 25 for the width, which is centred, and -20 to
// 0 for the height.
void makeBlock(voduzavavedur::ModelData& m) {
    m.length = 100.0;
    m.width = 50.0;
    m.height = 20.0;
}

// Runs one incomplete entry per row in a fresh dialog and presses OK. A refusal means three things
// together: a single Error message with the row's text, a dialog that is still open, and a batch
// list that still holds the two steps it started with.
TEST(DepletionWorkflow, RefusedEntriesWarnAndInsertNothing) {
    voduzavavedur::ModelData model;
    makeBlock(model);
    const struct {
        const char* what;
        std::function<void(QDialog&)> enter;
        // Compared as a whole with the message shown, down to spaces and punctuation, so a change
        // of wording in the dialog has to be made here as well.
        const char* text;
    } refusals[] = {
        {"nothing checked", [](QDialog&) {}, "No tasks assigned in the workflow"},
        {"elastic run without its import",
         [](QDialog& d) { check(d, "apertureElasticFlagChk"); check(d, "propConcElasticFlagChk"); },
         "No tasks assigned in the workflow"},
        {"aperture import without a file", [](QDialog& d) { check(d, "importApertureChk"); },
         "Please provide a valid path for aperture file or unselect 'Import aperture...' option"},
        {"proppant import without a file", [](QDialog& d) { check(d, "importPropConcActiveChk"); },
         "Please provide a valid path for proppant concentration file or unselect 'Import proppant "
         "concentartion...' option"},
        {"depletion without a geometry file, after a valid first tab",
         [](QDialog& d) {
             // The aperture tab is complete here and would give a step by itself. Since the list
             // must still read first, second afterwards, the depletion tab has to be checked
             // before the first tab's steps are inserted.
             check(d, "importApertureChk");
             type(d, "apertureFilenameEdt", "aper.csv");
             check(d, "importDepletionFileChk");
             type(d, "depletionPorePressureFileEdt", "pp.dat");
         },
         "Please provide a valid path for Depletion files or unselect 'Apply pore pressure using grid file' option"},
        {"depletion without a pore-pressure file",
         [](QDialog& d) {
             // Mirror of the row above: whichever of the two depletion files is missing, the
             // message is the same, because the grid option needs both.
             check(d, "importDepletionFileChk");
             type(d, "depletionGeometryFileEdt", "geo.cor");
         },
         "Please provide a valid path for Depletion files or unselect 'Apply pore pressure using grid file' option"},
    };
    // List and dialog are rebuilt on every pass, so no entry of one row reaches the next. The list
    // is declared before the dialog because the dialog works on that same list, and locals are
    // destroyed in reverse order.
    for (const auto& r : refusals) {
        BatchSimulation batch = batchOf({"first", "second"});
        BatchDepletionWorkflowDlg d(false, model, batch, nullptr);
        d.show();
        r.enter(d);
        // Cleared after the entries and just before OK, so that the count below covers the
        // messages of that one click.
        dialogs().clear();
        click(child<QPushButton>(d, "okButton"));
        // Fatal on purpose: the following lines index the first message, which would not exist if
        // the dialog had accepted the entry silently.
        ASSERT_EQ(dialogs().asked().size(), 1u) << r.what;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error")) << r.what;
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(r.text)) << r.what;
        EXPECT_TRUE(d.isVisible()) << r.what;
        EXPECT_EQ(names(batch), QStringList({"first", "second"})) << r.what;
    }
    // Cancel after a complete entry leaves the list too.
    BatchSimulation batch = batchOf({"first"});
    BatchDepletionWorkflowDlg d(false, model, batch, nullptr);
    d.show();
    // This box alone makes a valid workflow, as the placement test further down shows, so it is
    // Cancel and not a refusal that keeps the step out of the list.
    check(d, "resetSimTimeChk");
    click(child<QPushButton>(d, "cancelButton"));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(names(batch), QStringList({"first"}));
}

// Opens the dialog in both unit systems over the same model. The numbers in the boxes are the same
// in both passes and the labels change, so the model's extents are shown as stored, without
// conversion.
TEST(DepletionWorkflow, OpensWithTheModelsBlockAndTheUnitsLabels) {
    voduzavavedur::ModelData model;
    makeBlock(model);
    for (bool fieldUnits : {false, true}) {
        // Three steps, so that the limit of the position box checked further down is a number that
        // could not come from an empty or single-step list.
        BatchSimulation batch = batchOf({"a", "b", "c"});
        BatchDepletionWorkflowDlg d(fieldUnits, model, batch, nullptr);
        d.show();
        for (const char* tab : {"aperture", "propConc"}) {
            // The aperture and proppant tabs use the same widget names behind a different prefix,
            // so one loop covers both: "aperture" plus "LengthLowerDsb" gives
            // "apertureLengthLowerDsb".
            const QByteArray p(tab);
            const struct {
                const char* box;
                // Follows from makeBlock: the length 100 runs from -100 to 0, the width 50 is
                // split into -25 and 25, and the height 20 runs from -20 to 0.
                double value;
            } extents[] = {{"LengthLowerDsb", -100}, {"LengthUpperDsb", 0}, {"WidthLowerDsb", -25},
                           {"WidthUpperDsb", 25},    {"HeightLowerDsb", -20}, {"HeightUpperDsb", 0}};
            for (const auto& e : extents)
                EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, p + e.box)->value(), e.value) << tab << e.box;
            EXPECT_EQ(child<QGroupBox>(d, p + "ExtentGb")->title(),
                      fieldUnits ? QStringLiteral("Extent (ft)") : QStringLiteral("Extent (m)"));
            EXPECT_EQ(child<QLabel>(d, p + "TransGb")->text(),
                      fieldUnits ? QStringLiteral("Shift (ft)") : QStringLiteral("Shift (m)"));
            EXPECT_EQ(child<QLabel>(d, p + "SimMechTimeLbl")->text(),
                      fieldUnits ? QStringLiteral("Simulation time (min)") : QStringLiteral("Simulation time (sec)"));
        }
        // The depletion tab's runs are batch steps too: their time is in minutes with oil-field
        // units, as the step runs it.
        for (const char* label : {"deplSimElaTimeLbl", "deplSimMechTimeLbl"})
            EXPECT_EQ(child<QLabel>(d, label)->text(),
                      fieldUnits ? QStringLiteral("Simulation time (min)") : QStringLiteral("Simulation time (sec)"))
                << label;
        // The unit in this label decides how the typed number is stored: the test of the seven
        // steps expects an entry of 5 to become 5e6 with the metric label and to stay 5 with the
        // oil-field one.
        EXPECT_EQ(child<QLabel>(d, "resetConstantPressureLbl")->text(),
                  fieldUnits ? QStringLiteral("Constant pressure (PSI)") : QStringLiteral("Constant pressure (MPa)"));
        // The limit equals the number of existing steps, because the box holds the one-based
        // number of the step that the new block is placed before.
        EXPECT_EQ(child<QSpinBox>(d, "createItemsBeforeSb")->maximum(), 3);

        // Each check box enables exactly its own widgets.
        const struct {
            // One row per check box with the widgets it governs. The loop below tests them at
            // opening, after ticking and after unticking, so both directions of the toggle slot
            // are covered.
            const char* box;
            std::vector<const char*> widgets;
        } rules[] = {
            {"importApertureChk", {"apertureFilenameEdt", "apertureBrowseBt", "apertureExtentGb", "apertureTransUpDsb",
                                   "apertureRotateDsb", "apertureImportConnectedOnlyChk"}},
            {"propConcMechFlagChk", {"propConcSimMechTimeLbl", "propConcSimMechTimeDsb"}},
            {"importDepletionFileChk", {"grdFileInfGB", "initialPressureDsb", "pressureConvFactorDsb"}},
            {"resetPressureChk", {"resetPressureGb"}},
            {"deplSaveStatesChk", {"deplSaveStateUsingSameNameChk"}},
            {"resetSimTimeChk", {"resetSimTimeDsb"}},
        };
        for (const auto& r : rules) {
            for (const char* w : r.widgets) EXPECT_FALSE(child<QWidget>(d, w)->isEnabled()) << w;
            check(d, r.box);
            for (const char* w : r.widgets) EXPECT_TRUE(child<QWidget>(d, w)->isEnabled()) << r.box << " " << w;
            // This time box appears in no row, since it depends on the elastic run's own check
            // box. Ticking the aperture import, or a box of another tab, must leave it disabled.
            EXPECT_FALSE(child<QWidget>(d, "apertureSimElaTimeDsb")->isEnabled()) << r.box;
            // The second click unticks the box again, which tests the way back and returns the
            // dialog to its opening state before the next row is tried.
            check(d, r.box);
            for (const char* w : r.widgets) EXPECT_FALSE(child<QWidget>(d, w)->isEnabled()) << w;
        }
    }
}

// Fills in each tab and follows the entries into the records. The block is made of three pairs, an
// import followed by its mechanical run, and a last step that sets the time, which gives seven
// steps with fixed positions 0 to 6.
TEST(DepletionWorkflow, EveryTabCheckedBuildsTheSevenStepsInOrder) {
    voduzavavedur::ModelData model;
    makeBlock(model);
    // The same texts are typed in both unit systems. Among the expectations below just the
    // constant pressure depends on the unit; extents, shifts, times and the initial pressure are
    // expected as entered.
    for (bool fieldUnits : {false, true}) {
        BatchSimulation batch;
        BatchDepletionWorkflowDlg d(fieldUnits, model, batch, nullptr);
        d.show();
        // The import box has to be ticked before its fields are filled in, because the file name,
        // extent group, shift and rotation are disabled until then. The same order holds for the
        // other tabs.
        check(d, "importApertureChk");
        type(d, "apertureFilenameEdt", "aper.csv");
        check(d, "apertureUseFieldUnitsChk");
        check(d, "apertureImportConnectedOnlyChk");  // checked at first: now off
        type(d, "apertureLengthLowerDsb", "-70");
        type(d, "apertureTransEastDsb", "12.5");
        type(d, "apertureRotateDsb", "30");
        // Ticks the elastic run of the aperture tab. Its time of 3 ends up in the import step
        // itself, while the mechanical time of 4 below goes to a step of its own.
        check(d, "apertureElasticFlagChk");
        type(d, "apertureSimElaTimeDsb", "3");
        check(d, "apertureMechFlagChk");
        type(d, "apertureSimMechTimeDsb", "4");
        check(d, "importPropConcActiveChk");
        type(d, "propConcFilenameEdt", "prop.csv");
        type(d, "propcConcTransUpDsb", "-7");
        // Here the mechanical run is ticked and the elastic one left off, unlike on the aperture
        // tab. That leaves the import step without a run time and the mechanical step with the
        // value its time box opened with.
        check(d, "propConcMechFlagChk");
        check(d, "propConcSaveStatesChk");
        check(d, "importDepletionFileChk");
        type(d, "depletionGeometryFileEdt", "geo.cor");
        type(d, "depletionPorePressureFileEdt", "pp.dat");
        type(d, "depNorthDsb", "200");
        check(d, "depletionGeoFileConvertChk");
        type(d, "pressureConvFactorDsb", "6894.757");
        type(d, "initialPressureDsb", "30");
        check(d, "resetPressureChk");
        type(d, "resetFluidtoConstPresDsb", "5");
        // Selects what the constant pressure applies to, which the record holds as a type number:
        // 2 is expected with this box ticked, while the next test leaves it alone and expects 0.
        check(d, "resetMicroCrackPreesureChk");
        check(d, "deplMechFlagChk");
        check(d, "deplSaveStatesChk");
        // This box is enabled by the one before it, so the order of the two clicks matters.
        check(d, "deplSaveStateUsingSameNameChk");
        check(d, "resetSimTimeChk");
        type(d, "resetSimTimeDsb", "9");
        dialogs().clear();
        click(child<QPushButton>(d, "okButton"));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        // Fatal, because the checks below address the steps by index: with fewer than seven items
        // s[6] would lie outside the list.
        ASSERT_EQ(names(batch), QStringList({"IMP_APER", "IMP_APER_MECH", "IMP_PROP_CONC", "IMP_PROP_CONC_MECH",
                                             "IMP_DEPL", "IMP_DEPL_MECH", "SET_TIME"}));
        const auto& s = batch.items;
        const voduzavavedur::ResetLattice& aper = s[0].resetLattice;
        EXPECT_TRUE(aper.importApertureOrProppantActive);
        EXPECT_EQ(aper.importProppantFileName, QStringLiteral("aper.csv"));
        EXPECT_EQ(aper.importApertureOrPropConc, 0);
        EXPECT_TRUE(aper.importProppantConvertFactorOn);
        EXPECT_FALSE(aper.importOnlyConnectedMicrocracks);
        // Just the lower length was typed, so x1 shows the entry while y2 and z1 still show the
        // model's block. This catches an extent that is rebuilt from defaults once one box
        // changes.
        EXPECT_DOUBLE_EQ(aper.importProppantExtent.x1(), -70.0);
        EXPECT_DOUBLE_EQ(aper.importProppantExtent.y2(), 25.0);
        EXPECT_DOUBLE_EQ(aper.importProppantExtent.z1(), -20.0);
        EXPECT_DOUBLE_EQ(aper.importProppantTranslation.x(), 12.5) << "stored as entered in both units";
        EXPECT_DOUBLE_EQ(aper.importProppantRotation, 30.0);
        // The elastic run lives in the import step; the settling step is mechanical only.
        EXPECT_DOUBLE_EQ(s[0].simulationTime, 3.0);
        EXPECT_TRUE(s[0].elasticFlag);
        EXPECT_TRUE(s[0].mechanicalFlag);
        EXPECT_FALSE(s[0].saveState);
        EXPECT_DOUBLE_EQ(s[1].simulationTime, 4.0);
        EXPECT_FALSE(s[1].elasticFlag);
        // The mechanical step must not carry the import, or the same file would be applied a
        // second time when that step runs.
        EXPECT_FALSE(s[1].resetLattice.importApertureOrProppantActive);

        const voduzavavedur::ResetLattice& prop = s[2].resetLattice;
        EXPECT_EQ(prop.importApertureOrPropConc, 1);
        EXPECT_EQ(prop.importProppantFileName, QStringLiteral("prop.csv"));
        EXPECT_TRUE(prop.importOnlyConnectedMicrocracks);
        EXPECT_DOUBLE_EQ(prop.importProppantTranslation.z(), -7.0);
        // The time is 0 and not 1, although the elastic time box exists on this tab too: the box
        // counts once its run is ticked.
        EXPECT_DOUBLE_EQ(s[2].simulationTime, 0.0) << "no elastic run: the default mode";
        EXPECT_FALSE(s[2].elasticFlag);
        EXPECT_TRUE(s[2].saveState);
        // The tab's save box marks both of its steps. The choice of the project name belongs to
        // the depletion tab, so it stays off here even though it is ticked there.
        EXPECT_TRUE(s[3].saveState);
        EXPECT_FALSE(s[3].saveStateUsingProjectName);
        EXPECT_DOUBLE_EQ(s[3].simulationTime, 1.0) << "the mechanical time's initial value";

        const voduzavavedur::ResetLattice& depl = s[4].resetLattice;
        EXPECT_TRUE(depl.depletionUseGridFile);
        EXPECT_FALSE(depl.depletionUseBuiltIn);
        EXPECT_EQ(depl.depletionGridFile, QStringLiteral("geo.cor"));
        EXPECT_EQ(depl.depletionPorePressureFile, QStringLiteral("pp.dat"));
        EXPECT_DOUBLE_EQ(depl.depletionTranslation.y(), 200.0);
        EXPECT_TRUE(depl.depletionConversion);
        EXPECT_DOUBLE_EQ(depl.depletionPressureConversionFactor, 6894.757);
        EXPECT_DOUBLE_EQ(depl.depletionInitialPressure, 30.0);
        EXPECT_TRUE(depl.resetPressure);
        EXPECT_EQ(depl.resetPressureType, 2);
        // With metric units the entry is in MPa and the record holds it multiplied by a million: 5
        // becomes 5e6. With oil-field units the entry is in PSI and is stored unchanged.
        EXPECT_DOUBLE_EQ(depl.uniformPressureValue, fieldUnits ? 5.0 : 5e6);
        EXPECT_FALSE(depl.importApertureOrProppantActive);
        // Steps 4 and 5 are the depletion import and its mechanical run. Both take the save flag
        // and the choice of the project name from the one tab.
        for (int i : {4, 5}) {
            EXPECT_TRUE(s[i].saveState) << i;
            EXPECT_TRUE(s[i].saveStateUsingProjectName) << i;
        }
        EXPECT_TRUE(s[6].resetLattice.resetSimulationTimeOn);
        EXPECT_DOUBLE_EQ(s[6].resetLattice.resetSimulationTimeTo, 9.0);
        // The pressure reset belongs to the depletion step. If it were also set here, the last
        // step would overwrite the pressures that the run in between had produced.
        EXPECT_FALSE(s[6].resetLattice.resetPressure);
    }
}

// Two entries that are accepted although they look incomplete: a mechanical run on the aperture
// tab without its import, and a pressure reset with no type chosen. An elastic run without its
// import is refused instead, as the first test shows, because it has no step of its own to live
// in.
TEST(DepletionWorkflow, ResetPressureWithoutATypeAndOnlyASettlingRun) {
    voduzavavedur::ModelData model;
    makeBlock(model);
    BatchSimulation batch;
    BatchDepletionWorkflowDlg d(false, model, batch, nullptr);
    d.show();
    check(d, "apertureMechFlagChk");
    check(d, "importDepletionFileChk");
    type(d, "depletionGeometryFileEdt", "geo.cor");
    type(d, "depletionPorePressureFileEdt", "pp.dat");
    check(d, "resetPressureChk");
    click(child<QPushButton>(d, "okButton"));
    // The aperture tab contributes its settling step and no import step, and the depletion tab its
    // import and no settling step, so each half of a pair can appear alone.
    ASSERT_EQ(names(batch), QStringList({"IMP_APER_MECH", "IMP_DEPL"}));
    EXPECT_FALSE(batch.items[0].resetLattice.importApertureOrProppantActive);
    EXPECT_TRUE(batch.items[1].resetLattice.resetPressure);
    EXPECT_EQ(batch.items[1].resetLattice.resetPressureType, 0);
}

// The position is the one-based number of an existing step, and the block goes in front of that
// step with its own order kept. With three steps and position 3 the result is one, two, the block,
// three; with position 2 it is one, the block, two, three.
TEST(DepletionWorkflow, TheNewBlockGoesBeforeTheChosenStep) {
    voduzavavedur::ModelData model;
    makeBlock(model);
    const struct {
        std::vector<const char*> existing;
        // Left untouched, the box puts the block at the front: the row with a single step expects
        // both new steps before "one".
        const char* position;  // typed into the position box, null to leave it
        QStringList expected;
    } cases[] = {
        {{}, nullptr, {"IMP_APER_MECH", "SET_TIME"}},
        {{"one"}, nullptr, {"IMP_APER_MECH", "SET_TIME", "one"}},
        {{"one", "two", "three"}, "3", {"one", "two", "IMP_APER_MECH", "SET_TIME", "three"}},
        {{"one", "two", "three"}, "2", {"one", "IMP_APER_MECH", "SET_TIME", "two", "three"}},
    };
    for (const auto& c : cases) {
        BatchSimulation batch;
        for (const char* s : c.existing) {
            BatchSimulationData step;
            step.description = QString::fromLatin1(s);
            batch.items.push_back(step);
        }
        BatchDepletionWorkflowDlg d(false, model, batch, nullptr);
        d.show();
        auto* position = child<QSpinBox>(d, "createItemsBeforeSb");
        // With an empty list the limit is 0 and the block simply becomes the list. Otherwise the
        // highest position stands for the last existing step, so that step still follows the
        // block.
        EXPECT_EQ(position->maximum(), static_cast<int>(c.existing.size()));
        if (c.position != nullptr) typeInto(position, QString::fromLatin1(c.position));
        check(d, "apertureMechFlagChk");
        check(d, "resetSimTimeChk");
        click(child<QPushButton>(d, "okButton"));
        EXPECT_EQ(names(batch), c.expected);
    }
}

// Goes through the main window instead of building the dialog directly, which tests that the batch
// window hands its own list to the workflow and refreshes its table after the dialog is accepted.
TEST(DepletionWorkflow, TheBatchWindowOpensItAndShowsTheNewSteps) {
    ZvMainWindow& w = window();
    trigger(w.findChild<QAction*>(QStringLiteral("batchAction")));
    BatchSimulationItemsDlg* batchWindow = w.modelManager()->batchDialog();
    ASSERT_NE(batchWindow, nullptr);
    auto* button = child<QPushButton>(*batchWindow, "depletionWorkFlowBt");
    ASSERT_TRUE(button->isEnabled());
    auto* view = child<QTableView>(*batchWindow, "batchSimulationTableView");
    // The main window and its batch list are shared by the tests of this program, so the row count
    // is compared with its earlier value and not with a fixed number.
    const int before = view->model()->rowCount();
    bool shown = false;
    // The click below does not return while the modal dialog is open, so the answer has to be
    // scheduled first. The timer fires inside the dialog's own event loop, and the captured locals
    // are still alive because this function is waiting in click.
    QTimer::singleShot(0, [&] {
        // The cast gives null both when no modal window is open and when another kind of dialog
        // is, so the entries below are not made in the wrong window.
        auto* d = qobject_cast<BatchDepletionWorkflowDlg*>(QApplication::activeModalWidget());
        if (d == nullptr) return;  // the wait below fails
        shown = true;
        check(*d, "resetSimTimeChk");
        click(child<QPushButton>(*d, "okButton"));
    });
    click(button);
    EXPECT_TRUE(shown);
    ASSERT_EQ(view->model()->rowCount(), before + 1);
    // No position was typed, so the new step must be in row 0, ahead of whatever the list held
    // before.
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("SET_TIME"));
    // The batch window belongs to the model manager and outlives this test, so it is hidden here
    // to keep it from staying open over the tests that follow.
    batchWindow->hide();
}

// Chooses a depletion option from the keyboard, as a user stepping through the closed list.
void chooseDepletion(ResetLatticeDlg& d, int index) {
    // Moves one entry per key press, so the dialog sees each change of index on the way: from 0 to
    // 2 it passes through 1. The index must be one of the list's entries, because at the end of
    // the list a key press changes nothing and the loop would not finish.
    auto* combo = child<QComboBox>(d, "applyDepletionOptionsCb");
    combo->setFocus();
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

// The import widgets are on the second page, index 1. The page has to be current before they are
// clicked or typed into, as the dialog may open on another one.
void showImportTab(ResetLatticeDlg& d) { child<QTabWidget>(d, "tabWidget")->setCurrentIndex(1); }

// The block's sizes differ from each other, and so do the parts of the reference point. The dialog
// takes the extents from the sizes, for example -20 to 20 for a width of 40, and the depletion
// shift from the point.
void makeImportModel(voduzavavedur::ModelData& m) {
    m.length = 100.0;
    m.width = 40.0;
    m.height = 60.0;
    m.referencePoint = kavoro::DVect(1000.0, 2000.0, -300.0);
}

// Checks the opening state of the import tab in both unit systems, then the rules by which one
// widget enables another. As in the workflow dialog, the unit changes the labels and not the
// numbers.
TEST(ResetLatticeImportTab, OpensWithTheModelsBlockAndShiftAndOnlyWhatApplies) {
    voduzavavedur::ModelData model;
    makeImportModel(model);
    for (bool oilField : {false, true}) {
        ResetLatticeDlg d(&model, oilField, true, nullptr);
        d.show();
        showImportTab(d);
        auto* options = child<QComboBox>(d, "applyDepletionOptionsCb");
        ASSERT_EQ(options->count(), 3);
        EXPECT_EQ(options->currentIndex(), 0);
        EXPECT_EQ(options->itemText(2), QStringLiteral("Apply pore pressure using grid file"));
        const struct {
            const char* box;
            // Extents come from the block, with the width of 40 halved to -20 and 20, and the
            // three shifts equal the reference point of 1000, 2000 and -300. The conversion factor
            // starts at 1, which leaves pressures as they are.
            double value;
        } values[] = {{"propConcLengthLowerDsb", -100}, {"propConcLengthUpperDsb", 0}, {"propConcWidthLowerDsb", -20},
                      {"propConcWidthUpperDsb", 20},    {"propConcHeightLowerDsb", -60}, {"propConcHeightUpperDsb", 0},
                      {"depEastDsb", 1000},              {"depNorthDsb", 2000},          {"depUpDsb", -300},
                      {"pressureConvFactorDsb", 1}};
        for (const auto& v : values) EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, v.box)->value(), v.value) << v.box;
        EXPECT_EQ(child<QGroupBox>(d, "propConcExtentGb")->title(),
                  oilField ? QStringLiteral("Extent (ft)") : QStringLiteral("Extent (m)"));
        EXPECT_EQ(child<QLabel>(d, "propConcTransGb")->text(),
                  oilField ? QStringLiteral("Shift (ft)") : QStringLiteral("Shift (m)"));
        for (const char* off : {"grdFileInfGB", "initialPressureDsb", "pressureConvFactorDsb", "importInitialStateFileEdt",
                                "browseImportInitialStateFileBt", "propConcFilenameEdt", "importApertureTypeRb",
                                "userDefCrackCounterChk", "userDefCrackCounterDsb", "overrideCreationTimeDsb",
                                "propConcRotateDsb", "label_20", "label_21"})
            EXPECT_FALSE(child<QWidget>(d, off)->isEnabled()) << off;
        // Unlike the file name, the extent is open without an import being chosen. Its values are
        // written to the record in either case, as the test of the OK button shows.
        EXPECT_TRUE(child<QWidget>(d, "propConcExtentGb")->isEnabled());
        // The aperture is preselected even while the button is disabled, so an import that is
        // ticked without touching the type is an aperture import.
        EXPECT_TRUE(child<QRadioButton>(d, "importApertureTypeRb")->isChecked());

        // The grid-file option alone opens the grid group; the built-in one and "none" close it.
        for (int option : {2, 1, 2, 0}) {
            // The sequence enters the grid option from below, leaves it for the built-in option,
            // enters it again and leaves it for none, so the group is seen opening and closing
            // from more than one side.
            chooseDepletion(d, option);
            EXPECT_EQ(child<QWidget>(d, "grdFileInfGB")->isEnabled(), option == 2) << option;
            EXPECT_EQ(child<QWidget>(d, "pressureConvFactorDsb")->isEnabled(), option == 2) << option;
        }
        // The crack counter follows the import and its own check box.
        click(child<QCheckBox>(d, "importproppantConcentrationChk"));
        EXPECT_TRUE(child<QWidget>(d, "propConcFilenameEdt")->isEnabled());
        EXPECT_TRUE(child<QWidget>(d, "userDefCrackCounterChk")->isEnabled());
        // The counter needs two ticks, the import and its own box. With the import alone just the
        // box becomes available.
        EXPECT_FALSE(child<QWidget>(d, "userDefCrackCounterDsb")->isEnabled());
        EXPECT_FALSE(child<QWidget>(d, "label_20")->isEnabled());
        click(child<QCheckBox>(d, "userDefCrackCounterChk"));
        EXPECT_TRUE(child<QWidget>(d, "userDefCrackCounterDsb")->isEnabled());
        // Unticking the import closes the counter although its own box is still ticked, so the
        // rule has to look at both boxes and not just at the one that changed.
        click(child<QCheckBox>(d, "importproppantConcentrationChk"));
        EXPECT_FALSE(child<QWidget>(d, "userDefCrackCounterDsb")->isEnabled());
        click(child<QCheckBox>(d, "importInitialStateChk"));
        EXPECT_TRUE(child<QWidget>(d, "importInitialStateFileEdt")->isEnabled());
    }
}

// Each row leaves out a single required file and presses OK. The dialog must stay open with its
// record untouched, which requires the checks to come before the first field is written.
TEST(ResetLatticeImportTab, IncompleteImportsAreRefusedAndChangeNothing) {
    voduzavavedur::ModelData model;
    makeImportModel(model);
    const struct {
        const char* what;
        std::function<void(ResetLatticeDlg&)> enter;
        // Matched character by character. The depletion text has two spaces after "files", unlike
        // the one in the workflow dialog, so the two strings cannot be shared.
        const char* text;
        // Just the initial-state refusal is checked for moving the focus to its empty field; null
        // in the other rows means that the focus is not looked at.
        const char* focus;  // the widget that gets the focus, or null
    } refusals[] = {
        {"grid file without a pore-pressure file",
         [](ResetLatticeDlg& d) {
             // The grid option has to be chosen first, because the group with the two file boxes
             // is disabled under the other options.
             chooseDepletion(d, 2);
             typeInto(child<QLineEdit>(d, "depletionGeometryFileEdt"), "geo.cor");
         },
         "Please provide a valid path for Depletion files  or unselect 'Apply pore pressure using grid file' option",
         nullptr},
        {"grid file without a geometry file",
         [](ResetLatticeDlg& d) {
             chooseDepletion(d, 2);
             typeInto(child<QLineEdit>(d, "depletionPorePressureFileEdt"), "pp.dat");
         },
         "Please provide a valid path for Depletion files  or unselect 'Apply pore pressure using grid file' option",
         nullptr},
        {"initial state without a file", [](ResetLatticeDlg& d) { click(child<QCheckBox>(d, "importInitialStateChk")); },
         "Please provide a valid path for Initaial State file or unselect 'Import Initial State' checkbox.",
         "importInitialStateFileEdt"},
        {"aperture import without a file",
         [](ResetLatticeDlg& d) { click(child<QCheckBox>(d, "importproppantConcentrationChk")); },
         "Please provide a valid path for 'Import aperture/prop. conc' file or unselect 'Import Aperture or Proppant "
         "Concentration' option",
         nullptr},
    };
    for (const auto& r : refusals) {
        ResetLatticeDlg d(&model, false, true, nullptr);
        d.show();
        showImportTab(d);
        r.enter(d);
        // Puts the focus on OK before the click, so that finding it on the empty field afterwards
        // proves that the refusal moved it there.
        child<QPushButton>(d, "OKButton")->setFocus();
        dialogs().clear();
        click(child<QPushButton>(d, "OKButton"));
        ASSERT_EQ(dialogs().asked().size(), 1u) << r.what;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error")) << r.what;
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(r.text)) << r.what;
        EXPECT_TRUE(d.isVisible()) << r.what;
        // Rejected is also the value a QDialog starts with. Together with the visibility check it
        // shows that the dialog was neither accepted nor closed.
        EXPECT_EQ(d.result(), QDialog::Rejected) << r.what;
        if (r.focus != nullptr) {
            EXPECT_EQ(d.focusWidget(), child<QWidget>(d, r.focus)) << r.what;
        }
        EXPECT_FALSE(d.resetOptions.depletionUseGridFile) << r.what;
        EXPECT_TRUE(d.resetOptions.depletionGridFile.isEmpty()) << r.what;
        EXPECT_FALSE(d.resetOptions.importApertureOrProppantActive) << r.what;
        // A telling value for an untouched record: an accepted dialog writes 100 here even if
        // nothing is imported, so 0 means that no field was copied before the refusal.
        EXPECT_EQ(d.resetOptions.importCrackCounter, 0) << r.what;
    }
}

// Covers the two ends: nothing imported, and everything imported. In both the record receives the
// contents of the boxes, and separate flags say whether the kernel is to use them.
TEST(ResetLatticeImportTab, OkWritesTheImportFieldsWhetherCheckedOrNot) {
    voduzavavedur::ModelData model;
    makeImportModel(model);
    {
        // Nothing imported: built-in depletion, the tab's import values still reach the record.
        ResetLatticeDlg d(&model, false, true, nullptr);
        d.show();
        showImportTab(d);
        // Index 1 is the built-in option. It sets its own flag and leaves the grid group closed,
        // so no file is asked for when OK is pressed.
        chooseDepletion(d, 1);
        EXPECT_FALSE(child<QWidget>(d, "grdFileInfGB")->isEnabled());
        dialogs().clear();
        click(child<QPushButton>(d, "OKButton"));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        const voduzavavedur::ResetLattice& r = d.resetOptions;
        EXPECT_TRUE(r.depletionUseBuiltIn);
        EXPECT_FALSE(r.depletionUseGridFile);
        EXPECT_FALSE(r.importApertureOrProppantActive);
        // The counter box was disabled the whole time, and its opening value of 100 is still
        // written.
        EXPECT_EQ(r.importCrackCounter, 100);
        EXPECT_TRUE(r.importOnlyConnectedMicrocracks);
        EXPECT_DOUBLE_EQ(r.importProppantExtent.y1(), -20.0);
        EXPECT_DOUBLE_EQ(r.importProppantExtent.z1(), -60.0);
        // The shift is the model's reference point as the tab showed it at opening, stored
        // although the built-in option does not open the grid group.
        EXPECT_DOUBLE_EQ(r.depletionTranslation.x(), 1000.0);
        EXPECT_DOUBLE_EQ(r.depletionTranslation.z(), -300.0);
        EXPECT_FALSE(r.importInitialState);
    }
    {
        // Everything imported; file names that name no file pass, as the kernel finds those.
        ResetLatticeDlg d(&model, true, true, nullptr);
        d.show();
        showImportTab(d);
        chooseDepletion(d, 2);
        typeInto(child<QLineEdit>(d, "depletionGeometryFileEdt"), "missing-geo.cor");
        typeInto(child<QLineEdit>(d, "depletionPorePressureFileEdt"), "missing-pp.dat");
        click(child<QCheckBox>(d, "depletionGeoFileConvertChk"));
        typeInto(child<QDoubleSpinBox>(d, "pressureConvFactorDsb"), "6894.757");
        typeInto(child<QDoubleSpinBox>(d, "initialPressureDsb"), "4500");
        // Replaces just the vertical shift, which was -300 from the reference point.
        typeInto(child<QDoubleSpinBox>(d, "depUpDsb"), "-250");
        chooseDepletion(d, 0);  // back to none: the grid texts stay and are written
        click(child<QCheckBox>(d, "importInitialStateChk"));
        typeInto(child<QLineEdit>(d, "importInitialStateFileEdt"), "earlier.xml");
        click(child<QCheckBox>(d, "importproppantConcentrationChk"));
        typeInto(child<QLineEdit>(d, "propConcFilenameEdt"), "elements.csv");
        click(child<QRadioButton>(d, "importPropConcTypeRb"));
        click(child<QCheckBox>(d, "propConcUseFieldUnitsChk"));
        // This box is ticked at opening, as the first half of the test shows, so a single click
        // turns it off and the record is expected to hold false.
        click(child<QCheckBox>(d, "importConnectedOnlyChk"));
        // The import was ticked a few lines above, which this box depends on, and the box in turn
        // opens the counter typed into next.
        click(child<QCheckBox>(d, "userDefCrackCounterChk"));
        typeInto(child<QSpinBox>(d, "userDefCrackCounterDsb"), "42");
        click(child<QCheckBox>(d, "overrideCreationTimeChk"));
        typeInto(child<QDoubleSpinBox>(d, "overrideCreationTimeDsb"), "12.5");
        typeInto(child<QDoubleSpinBox>(d, "propConcRotateDsb"), "15");
        typeInto(child<QDoubleSpinBox>(d, "propConcTransNorthDsb"), "33");
        typeInto(child<QDoubleSpinBox>(d, "propConcHeightUpperDsb"), "5");
        dialogs().clear();
        click(child<QPushButton>(d, "OKButton"));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        const voduzavavedur::ResetLattice& r = d.resetOptions;
        EXPECT_FALSE(r.depletionUseBuiltIn);
        // With the option back at none both depletion flags are off, yet the file names, factor,
        // pressure and shift below are those typed earlier. The flags and not an empty name decide
        // whether depletion is applied.
        EXPECT_FALSE(r.depletionUseGridFile);
        EXPECT_EQ(r.depletionGridFile, QStringLiteral("missing-geo.cor"));
        EXPECT_EQ(r.depletionPorePressureFile, QStringLiteral("missing-pp.dat"));
        EXPECT_TRUE(r.depletionConversion);
        EXPECT_DOUBLE_EQ(r.depletionPressureConversionFactor, 6894.757);
        EXPECT_DOUBLE_EQ(r.depletionInitialPressure, 4500.0);
        EXPECT_DOUBLE_EQ(r.depletionTranslation.z(), -250.0);
        EXPECT_TRUE(r.importInitialState);
        EXPECT_EQ(r.importInitialStateFileName, QStringLiteral("earlier.xml"));
        EXPECT_TRUE(r.importApertureOrProppantActive);
        EXPECT_EQ(r.importProppantFileName, QStringLiteral("elements.csv"));
        EXPECT_EQ(r.importApertureOrPropConc, 1);
        EXPECT_TRUE(r.importProppantConvertFactorOn);
        EXPECT_FALSE(r.importOnlyConnectedMicrocracks);
        EXPECT_TRUE(r.importSetCrackCounter);
        EXPECT_EQ(r.importCrackCounter, 42);
        EXPECT_TRUE(r.importOverrideCreationTime);
        EXPECT_DOUBLE_EQ(r.importCreationTime, 12.5);
        EXPECT_DOUBLE_EQ(r.importProppantRotation, 15.0);
        EXPECT_DOUBLE_EQ(r.importProppantTranslation.y(), 33.0);
        EXPECT_DOUBLE_EQ(r.importProppantExtent.z2(), 5.0);
        // Just the upper height was typed, so the lower length still has the value from the
        // model's block.
        EXPECT_DOUBLE_EQ(r.importProppantExtent.x1(), -100.0);
    }
}

// The two browse buttons share one remembered folder in the settings. A chosen file updates both
// its text box and the folder, while a cancelled chooser must leave both alone.
TEST(ResetLatticeImportTab, DepletionFilesAreChosenFromTheLastFolderAndRememberIt) {
    voduzavavedur::ModelData model;
    makeImportModel(model);
    ResetLatticeDlg d(&model, false, true, nullptr);
    d.show();
    showImportTab(d);
    chooseDepletion(d, 2);
    // The file does not have to exist, since the chooser's answer is supplied by the test. The
    // folder name contains a space, and the stored folder is this path without its last part.
    const QString chosen = QStringLiteral("/tmp/depletion folder/grid.cor");
    dialogs().clear();
    // The answer is set before the click, because the click runs the chooser to its end before it
    // returns.
    dialogs().answerFile(chosen);
    click(child<QPushButton>(d, "browseDepletionGeometryFileBt"));
    EXPECT_EQ(child<QLineEdit>(d, "depletionGeometryFileEdt")->text(), chosen);
    EXPECT_EQ(QSettings().value(QStringLiteral("ZvGui/path")).toString(), QStringLiteral("/tmp/depletion folder"));
    // A cancelled chooser changes neither the text nor the remembered folder.
    dialogs().answerFile(QString());
    click(child<QPushButton>(d, "browseDepletionPorePressureFileBt"));
    EXPECT_TRUE(child<QLineEdit>(d, "depletionPorePressureFileEdt")->text().isEmpty());
    EXPECT_EQ(QSettings().value(QStringLiteral("ZvGui/path")).toString(), QStringLiteral("/tmp/depletion folder"));
}

// Finds a menu or toolbar action by its visible text, trailing dots included. Without a match it
// records a failure naming the text and returns null.
QAction* toolAction(const char* text) {
    for (QAction* a : window().findChildren<QAction*>())
        if (a->text() == QString::fromLatin1(text)) return a;
    ADD_FAILURE() << "no action " << text;
    return nullptr;
}

// Loads the sub-lattice example (one zone, off until pumping asks for it) and runs it for a
// moment, so that the kernel holds a model with its sub-lattice grid.
// edit, when given, changes the example's bytes before it is loaded.
void runSubLatticeExample(const QTemporaryDir& dir, const std::function<void(QByteArray&)>& edit = {}) {
    ZvMainWindow& w = window();
    // The example is copied to the temporary folder under its own file name and loaded from there,
    // so that a test which saves the dataset overwrites the copy and not the example.
    const QString dataset = QDir(dir.path()).filePath(QStringLiteral("pumping.xml"));
    QByteArray bytes = fraxotest::readAll(QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"));
    // A fatal assertion ends this helper and not the test that called it. A caller that must stop
    // as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(bytes.isEmpty());
    if (edit) edit(bytes);
    {
        // The inner scope closes the file before the program loads it; bytes still held in the
        // buffer would otherwise be missing from what is read.
        QFile file(dataset);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    dialogs().clear();
    dialogs().answerFile(dataset);
    trigger(w.loadDatasetAction);
    // Confirms that the load took effect by a value of the example, before a run is started on
    // whatever model the window held.
    ASSERT_EQ(globalModelData().length, 1.2) << dialogs().transcript().toStdString();
    // The run dialog's answer is prepared before the start action is triggered, as the dialog
    // appears during that call.
    fraxotest::answerRunDialog(0.0001);
    trigger(w.startSimulationAction);
    // Waits for both signs of the end: the manager no longer runs and the start action can be used
    // again. Looking at the kernel's grid before that could catch a model still being built.
    ASSERT_TRUE(fraxotest::waitFor(
        [&] { return !w.modelManager()->isRunning() && w.startSimulationAction->isEnabled(); }, 120000))
        << dialogs().transcript().toStdString();
    ASSERT_NE(w.kernel()->getGlobal(), nullptr) << dialogs().transcript().toStdString();
    ASSERT_NE(w.kernel()->getSubLatticeGrid(), nullptr);
    dialogs().clear();
}

// Reads the state from the kernel and not from a dialog. If the index gives no zone of the
// expected type, a failure is recorded and false returned, so the caller can go on without a null
// pointer.
bool zoneActive(int index) {
    const auto* zone =
        dynamic_cast<const voduzavavedur::IZoneSB*>(window().kernel()->getSubLatticeGrid()->getZone(index));
    EXPECT_NE(zone, nullptr);
    return zone != nullptr && zone->isActive();
}

// The first three values are the first corner and the last three the second, each as x, y, z: 100,
// 0, 0, 0, 100, 100.5 is reported by the dialog as "100,0,0 - 0,100,100.5".
void setCorners(QDialog& d, const std::array<const char*, 6>& values) {
    for (int i = 0; i < 6; ++i)
        typeInto(child<QDoubleSpinBox>(d, QStringLiteral("cornerDsb%1").arg(i).toLatin1().constData()),
                 QString::fromLatin1(values[static_cast<std::size_t>(i)]));
}

// The text of the reset-lattice dialog's and the batch-step dialog's fluid-flow-logic switch.
QString resetDialogFluidLogicText() {
    // Filled by the handler while trigger is waiting for the modal dialog, so it is complete when
    // trigger returns. The handler leaves through Cancel, which lets the text be read without
    // changing the running model.
    QString text;
    whenModal<ResetLatticeDlg>([&text](ResetLatticeDlg& d) {
        text = child<QCheckBox>(d, "activateFluidFlowLogicChk")->text();
        click(child<QPushButton>(d, "CancelButton"));
    });
    trigger(window().resetLatticeAction);
    return text;
}

QString batchStepFluidLogicText() {
    // This dialog is built directly and not shown; the text is already set by the constructor. It
    // works on a throwaway step, with the global model description.
    BatchSimulationData step;
    BatchSimulationDlg d(&globalModelData(), &step, false, SetupPageSwitches{}, nullptr);
    return child<QCheckBox>(d, "activateFluidFlowLogicChk")->text();
}

// The switch turns the running model's full fluid-flow logic over, so its text names what it
// will do to that logic, whatever the description's fluid-flow option says; without a model
// the logic counts as on.
TEST(FluidFlowLogicSwitch, NamesTheStateTheRunningModelWillBeSwitchedTo) {
    ZvMainWindow& w = window();
    // The window is shared between tests, so a model left by an earlier one is dropped first to
    // reach the case without a model.
    w.kernel()->resetModel();
    // Set against the expected text on purpose: with the option off and no model the switch still
    // offers to deactivate, which shows that the option is not what it reads.
    globalModelData().fluidFlowOption = false;
    EXPECT_EQ(resetDialogFluidLogicText(), QStringLiteral("Deactivate Fluid Flow Logic"));
    EXPECT_EQ(batchStepFluidLogicText(), QStringLiteral("Deactivate Fluid Flow Logic"));

    // A pumped model with fluid flow, its boreholes fed by the full logic.
    QTemporaryDir dir;
    runSubLatticeExample(dir);
    // Loading the example replaced the description, so the option set to false above is true
    // again. The two assertions fix the starting point for the switch: option on, logic on.
    ASSERT_TRUE(globalModelData().fluidFlowOption);
    ASSERT_TRUE(w.kernel()->isFluidFlowLogicActive());
    EXPECT_EQ(resetDialogFluidLogicText(), QStringLiteral("Deactivate Fluid Flow Logic"));

    // Switched over by a lattice reset from the dialog, the logic is off and the switch offers
    // to turn it on again.
    whenModal<ResetLatticeDlg>([](ResetLatticeDlg& d) {
        // A single click is enough, because the box starts unticked and ticking it means turning
        // the logic over, whichever state it is in.
        click(child<QCheckBox>(d, "activateFluidFlowLogicChk"));
        click(child<QPushButton>(d, "OKButton"));
    });
    dialogs().clear();
    trigger(w.resetLatticeAction);
    ASSERT_FALSE(w.kernel()->isFluidFlowLogicActive()) << dialogs().transcript().toStdString();
    // The same check box now offers the opposite action, and the batch step's dialog must agree,
    // since both describe the one running model.
    EXPECT_EQ(resetDialogFluidLogicText(), QStringLiteral("Activate Fluid Flow Logic"));
    EXPECT_EQ(batchStepFluidLogicText(), QStringLiteral("Activate Fluid Flow Logic"));
    w.kernel()->resetModel();
}

// Shows the tab that holds w, as a user must before clicking or typing into it.
void showTabOf(QWidget* w) {
    // Climbs from the widget to the top of the dialog and turns each tab widget on the way to the
    // page that holds it. This also reaches a widget inside nested tabs, where showing the
    // innermost page alone would leave it hidden.
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(w)) tabs->setCurrentIndex(i);
}

// Like check, but not bound to one tab widget's name, so it works in the reset-lattice dialog.
void clickOnItsTab(QDialog& d, const char* name) {
    QWidget* w = child<QWidget>(d, name);
    showTabOf(w);
    click(w);
}

// The sub-lattice example with a second fluid in its table.
void addGel(QByteArray& xml) {
    // The new group goes directly after the table's opening tag, so the existing entries and the
    // selected fluid stay as they are. If the tag is not found, replace changes nothing and Gel is
    // missing from the list.
    xml.replace("<table name=\"fluid\">",
                "<table name=\"fluid\"><group name=\"Gel\"><item name=\"density\">1050</item>"
                "<item name=\"viscosity\">0.05</item><item name=\"bulk modulus\">2.2E+9</item></group>");
}

// The model description of the dataset at path, read as the program reads it.
std::unique_ptr<voduzavavedur::ModelData> savedModel(const QString& path) {
    // The batch steps in the file are read into a local list and dropped. A failed load is
    // recorded without ending the function, so the caller still gets a model to compare.
    auto saved = std::make_unique<voduzavavedur::ModelData>();
    voduzavavedur::BatchSimulation batch;
    EXPECT_FALSE(voduzavavedur::loadDataFile(path, nullptr, saved.get(), batch, nullptr).failed()) << path.toStdString();
    return saved;
}

// A lattice reset changes the running model and, with it, the fluid, grid edge and relaxation
// factor of the model description: the set-up page shows them and the running model's
// microseismicity and aperture switches, and the next save writes that model, not what the
// page showed before.  A batch step's own lattice changes reach its saved result the same way.
TEST(LatticeResetSetupPage, TheNextSaveDescribesTheModelTheResetLeft) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    // Stops the test if the helper failed, since the checks below depend on a running model with
    // the second fluid.
    ASSERT_NO_FATAL_FAILURE(runSubLatticeExample(dir, addGel));
    ZvGui& page = *w.setupPage();
    // These starting values are the opposite of what the reset asks for, so that each later check
    // on the page sees a real change.
    ASSERT_EQ(page.form().fluidPropCb->currentText(), QStringLiteral("Water"));
    ASSERT_FALSE(page.form().acousticEmissionActiveChk->isChecked());
    ASSERT_TRUE(page.form().allowApertureChangeCbx->isChecked());

    whenModal<ResetLatticeDlg>([](ResetLatticeDlg& d) {
        clickOnItsTab(d, "switchFluidTypeChk");
        auto* fluids = child<QComboBox>(d, "fluidTypeCb");
        fluids->setFocus();
        // Gel's place in the list is not assumed: the first loop steps down to the last entry at
        // most, the second then steps up to the first. If the fluid is missing both loops still
        // end, and the check after the reset fails.
        while (fluids->currentText() != QStringLiteral("Gel") && fluids->currentIndex() + 1 < fluids->count())
            QTest::keyClick(fluids, Qt::Key_Down);
        while (fluids->currentText() != QStringLiteral("Gel") && fluids->currentIndex() > 0)
            QTest::keyClick(fluids, Qt::Key_Up);
        clickOnItsTab(d, "togleMicroseismicityChk");
        clickOnItsTab(d, "allowApertureChangeCbx");
        clickOnItsTab(d, "resetLatticeGridEdgeChk");
        typeInto(child<QWidget>(d, "latticeGridEdgeDsb"), QStringLiteral("0.4"));
        click(child<QPushButton>(d, "OKButton"));
    });
    dialogs().clear();
    trigger(w.resetLatticeAction);
    ASSERT_EQ(globalModelData().fluidSettings.fluidType, QStringLiteral("Gel")) << dialogs().transcript().toStdString();
    EXPECT_EQ(page.form().fluidPropCb->currentText(), QStringLiteral("Gel"));
    EXPECT_TRUE(page.form().acousticEmissionActiveChk->isChecked());
    // The box's own enable rule ran: its threshold is no longer switched off (the locked tab
    // around it still greys it out while the model exists).
    EXPECT_FALSE(page.form().slipThresholdDsb->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(page.form().allowApertureChangeCbx->isChecked());
    // Typed in the dialog as 0.4 and carried through the reset into the description, which the
    // page is refreshed from.
    EXPECT_EQ(page.form().latticeGridEdgeDsb->value(), 0.4);
    EXPECT_TRUE(w.isWindowModified());
    // The next reset dialog starts from that model: microseismicity is on, to be switched off.
    QString toggle;
    // Opens the dialog a second time and cancels it. The text of the switch is taken from the
    // running model, so it must have turned from an offer to activate into one to deactivate.
    whenModal<ResetLatticeDlg>([&toggle](ResetLatticeDlg& d) {
        toggle = child<QCheckBox>(d, "togleMicroseismicityChk")->text();
        click(child<QPushButton>(d, "CancelButton"));
    });
    trigger(w.resetLatticeAction);
    EXPECT_EQ(toggle, QStringLiteral("Deactivate microseismicity computation"));

    dialogs().clear();
    trigger(w.saveDatasetAction);
    // The manager's changed flag is cleared by a save that succeeded, so this has to hold before
    // the file is read back.
    ASSERT_FALSE(w.modelManager()->isChanged()) << dialogs().transcript().toStdString();
    const QString dataset = QDir(dir.path()).filePath(QStringLiteral("pumping.xml"));
    {
        // Reads the file again from disk, which shows what was written and not just what the
        // program holds in memory.
        const auto saved = savedModel(dataset);
        EXPECT_EQ(saved->fluidSettings.fluidType, QStringLiteral("Gel"));
        EXPECT_TRUE(saved->acousticEmissionActive);
        EXPECT_FALSE(saved->allowApertureChange);
        EXPECT_EQ(saved->gridEdge, 0.4);
    }

    // A batch step that switches back to water and sets a relaxation grid factor, with
    // microseismicity off and aperture changes allowed (the record's defaults), saved under the
    // dataset's name.
    BatchSimulationData step;
    step.description = QStringLiteral("back");
    step.simulationTime = 0.0001;
    step.mechanicalFlag = true;
    step.saveState = true;
    // The result takes the dataset's name instead of the step's, so it is looked for as
    // pumping.xml in the batch folder further down.
    step.saveStateUsingProjectName = true;
    step.resetLattice.switchFluidType = true;
    step.resetLattice.newFluidType = QStringLiteral("Water");
    step.resetLattice.relaxationGridFactorActive = true;
    step.resetLattice.relaxationGridFactor = 3.0;
    ModelManager& manager = *w.modelManager();
    manager.batch().savedFilesDirectory = QDir(dir.path()).filePath(QStringLiteral("batch"));
    // The folder is created here, so that it exists when the step saves its result into it.
    ASSERT_TRUE(QDir().mkpath(manager.batch().savedFilesDirectory));
    bool abort = false;
    dialogs().clear();
    // Runs this one step directly through the manager, without the batch window. The outcome is
    // reported in two places, the abort flag and the step's own status, and both are checked.
    manager.executeBatchItem(step, abort);
    EXPECT_FALSE(abort);
    EXPECT_EQ(step.status, QStringLiteral("Completed")) << dialogs().transcript().toStdString();
    EXPECT_EQ(page.form().fluidPropCb->currentText(), QStringLiteral("Water"));
    EXPECT_FALSE(page.form().acousticEmissionActiveChk->isChecked());
    EXPECT_TRUE(page.form().allowApertureChangeCbx->isChecked());
    EXPECT_EQ(page.form().interGridFactorDsb->value(), 3.0);
    {
        const auto saved = savedModel(QDir(manager.batch().savedFilesDirectory).filePath(QStringLiteral("pumping.xml")));
        EXPECT_EQ(saved->fluidSettings.fluidType, QStringLiteral("Water"));
        EXPECT_FALSE(saved->acousticEmissionActive);
        EXPECT_TRUE(saved->allowApertureChange);
        EXPECT_EQ(saved->interpolationGridFactor, 3.0);
        EXPECT_EQ(saved->gridEdge, 0.4) << "the step kept the grid edge";
    }
    // The manager outlives the test while the temporary folder is deleted with it, so the path is
    // cleared. Dropping the model and starting a new dataset then removes the added fluid from the
    // shared window.
    manager.batch().savedFilesDirectory.clear();
    w.kernel()->resetModel();
    trigger(w.newDatasetAction);
}

// Drives the activation dialog over the real kernel grid in three parts: boxes that hold the zone,
// boxes that miss it, and a box that meets the grid in one unit system and misses it in the other.
TEST(SubLatticeZoneTools, ActivationSwitchesTheZonesOfTheBoxOrWarns) {
    QTemporaryDir dir;
    runSubLatticeExample(dir);
    QAction* action = toolAction("Test sub-lattice activation...");
    // The zone's state is read and not assumed. The loop below first turns it over and then sets
    // it back, so the later parts can expect this same value again.
    const bool before = zoneActive(0);

    // A box with its corners in reverse order around the zone: the zone follows "Active".
    for (bool active : {!before, before}) {
        whenModal<ActivateZoneDlg>([active](ActivateZoneDlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Test Sub-lattice zone activation"));
            EXPECT_TRUE(child<QCheckBox>(d, "activeChk")->isChecked()) << "checked at every opening";
            // The second corner is smaller than the first on each axis: x and z run from -0.55 to
            // -0.65 and y from 0.05 to -0.05. The zone is found all the same, so the order of the
            // corners must not matter.
            setCorners(d, {"-0.55", "0.05", "-0.55", "-0.65", "-0.05", "-0.65"});
            // The box is ticked at each opening, so one click means off and no click means on.
            if (!active) click(child<QCheckBox>(d, "activeChk"));
            click(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok));
        });
        dialogs().clear();
        trigger(action);
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        EXPECT_EQ(zoneActive(0), active) << "zones " << window().kernel()->getSubLatticeGrid()->getZoneCount()
                                         << " before " << before;
    }

    // A box away from the grid: the warning with the numbers as entered, the dialog stays open;
    // in oil-field units too.
    voduzavavedur::ModelData& model = globalModelData();
    for (bool fieldUnits : {false, true}) {
        model.useFieldUnits = fieldUnits;
        bool stayed = false;
        whenModal<ActivateZoneDlg>([&stayed](ActivateZoneDlg& d) {
            EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "cornerDsb0")->value(), -0.55) << "kept from the last opening";
            EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "cornerDsb5")->value(), -0.65);
            setCorners(d, {"100", "0", "0", "0", "100", "100.5"});
            click(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok));
            // Read inside the handler, between OK and the final reject, because once trigger
            // returns the dialog is closed whether or not it had refused.
            stayed = d.isVisible() && d.result() == QDialog::Rejected;
            // Puts the zone's corners back before leaving, so that the next pass finds the values
            // it expects at opening and not those of the refused attempt.
            setCorners(d, {"-0.55", "0.05", "-0.55", "-0.65", "-0.05", "-0.65"});
            d.reject();
        });
        dialogs().clear();
        trigger(action);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(dialogs().asked().size(), 1u) << fieldUnits;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Unable to activate zone"));
        // The corners appear in the order typed, neither sorted nor converted, and with the
        // decimal kept. The text is therefore the same for metres and feet.
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("No zone found on domain 100,0,0 - 0,100,100.5"));
        EXPECT_EQ(zoneActive(0), before);
    }

    // Corners in feet that lie inside the sub-lattice only once converted to metres.
    for (bool fieldUnits : {false, true}) {
        model.useFieldUnits = fieldUnits;
        whenModal<ActivateZoneDlg>([](ActivateZoneDlg& d) {
            // In feet these become about -0.61 to -0.30 for x and z and -0.03 to 0.03 for y, which
            // meets the grid. Taken as metres, x and z from -2 to -1 lie outside it, so the
            // warning appears in that pass.
            setCorners(d, {"-2", "0.1", "-2", "-1", "-0.1", "-1"});
            click(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok));
            // The accepted dialog has closed itself, but the refused one is still open and would
            // keep trigger from returning.
            if (d.isVisible()) d.reject();
        });
        dialogs().clear();
        trigger(action);
        EXPECT_EQ(dialogs().asked().size(), fieldUnits ? 0u : 1u) << fieldUnits << dialogs().transcript().toStdString();
    }
    // The unit flag is part of the global description shared with other tests, so it goes back to
    // metres.
    model.useFieldUnits = false;
}

// Checks the limit on the zone indices, the layout of the report, and that both the report and the
// indices behave as expected on repeated use.
TEST(SubLatticeZoneTools, ConnectivityTestReportsTheZonesAndRefusesIndicesPastTheGrid) {
    QTemporaryDir dir;
    // Reuses the grid an earlier test left in the kernel and builds one otherwise, so the test
    // also works when it is run alone.
    if (window().kernel()->getSubLatticeGrid() == nullptr) runSubLatticeExample(dir);
    ASSERT_NE(window().kernel()->getSubLatticeGrid(), nullptr);
    const int zones = window().kernel()->getSubLatticeGrid()->getZoneCount();
    QAction* action = toolAction("Test sub-lattice connectivity...");
    whenModal<TestSublatticeConnectivityDlg>([zones](TestSublatticeConnectivityDlg& d) {
        auto* report = child<QPlainTextEdit>(d, "reportEdt");
        QPushButton* ok = child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok);
        EXPECT_EQ(child<QSpinBox>(d, "zone1Sb")->value(), 0);
        EXPECT_EQ(child<QSpinBox>(d, "zone2Sb")->value(), 1);
        // The number of zones is the first index past the end, as zones count from 0. This is the
        // smallest entry that has to be refused.
        typeInto(child<QSpinBox>(d, "zone2Sb"), QString::number(zones));
        click(ok);
        EXPECT_EQ(report->toPlainText(), QStringLiteral("Zone index 1 or zone index 2 must be less than %1").arg(zones));
        // The last valid index. In a grid with a single zone this is 0, so the zone is tested
        // against itself and its heading appears twice.
        typeInto(child<QSpinBox>(d, "zone2Sb"), QString::number(zones - 1));
        click(ok);
        const QString first = report->toPlainText();
        EXPECT_TRUE(first.startsWith(QStringLiteral("Processing zone 0\n"))) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("\n\nProcessing zone %1\n").arg(zones - 1))) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("\n\nProcessing connection between\n"))) << first.toStdString();
        // The string on the right holds the headings alone, with nothing beneath them. A longer
        // report means that the zones added text of their own.
        EXPECT_GT(first.size(), QStringLiteral("Processing zone 0\n\n\nProcessing zone 0\n\n\nProcessing connection "
                                               "between\n").size())
            << "the zones' own reports follow the headings";
        click(ok);
        EXPECT_EQ(report->toPlainText(), first) << "a second test replaces the first report";
        EXPECT_TRUE(d.isVisible());
        click(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Close));
    });
    trigger(action);
    // The indices stay for the next opening.
    whenModal<TestSublatticeConnectivityDlg>([zones](TestSublatticeConnectivityDlg& d) {
        // The value typed in the previous opening is back, although this is a new showing of the
        // dialog and its initial value was 1.
        EXPECT_EQ(child<QSpinBox>(d, "zone2Sb")->value(), zones - 1);
        d.reject();
    });
    trigger(action);
}

// Qt numbers a class's meta methods in the order they are declared, after those of its base
// classes. Code that calls a slot by number reaches another one if a slot is moved, inserted or
// removed, and this test turns such a change into a failure.
TEST(LatticeDialogInterfaces, SlotsAreDeclaredInTheOrderCallersIndexThem) {
    const struct {
        const QMetaObject* meta;
        std::vector<const char*> names;
    } dialogsToCheck[] = {
        {&BatchDepletionWorkflowDlg::staticMetaObject,
         {"on_importApertureChk_toggled(bool)", "on_apertureBrowseBt_clicked()",
          "on_apertureElasticFlagChk_toggled(bool)", "on_apertureMechFlagChk_toggled(bool)",
          "on_apertureSaveStatesChk_toggled(bool)", "on_importPropConcActiveChk_toggled(bool)",
          "on_propConcBrowseBt_clicked()", "on_propConcElasticFlagChk_toggled(bool)",
          "on_propConcMechFlagChk_toggled(bool)", "on_propConcSaveStatesChk_toggled(bool)",
          "on_importDepletionFileChk_toggled(bool)", "on_deplElasticFlagChk_toggled(bool)",
          "on_deplMechFlagChk_toggled(bool)", "on_deplSaveStatesChk_toggled(bool)",
          "on_browseDepletionGeometryFileBt_clicked()", "on_browseDepletionPorePressureFileBt_clicked()",
          "on_resetPressureChk_toggled(bool)", "on_resetSimTimeChk_toggled(bool)", "on_okButton_clicked()",
          "on_cancelButton_clicked()"}},
        {&ResetLatticeDlg::staticMetaObject,
         {"on_CancelButton_clicked()", "on_OKButton_clicked()", "on_resetPressureChk_toggled(bool)",
          "on_resetJointsPresureChk_toggled(bool)", "on_resetLatticeGridEdgeChk_toggled(bool)",
          "on_plugMostProducingClustersChk_toggled(bool)", "on_applyProppantFinestoClustersChk_toggled(bool)",
          "on_resolutionGroupApplyChk_toggled(bool)", "on_resolutionGroupGridChk_toggled(bool)",
          "on_applyProppantConcJointsChk_toggled(bool)", "on_volumeFractionRb_toggled(bool)",
          "on_propConcentrationRb_toggled(bool)", "on_editDomainResolutionBt_clicked()",
          "on_linerBoreholesChk_toggled(bool)", "on_switchFluidTypeChk_toggled(bool)",
          "on_installLinerCementChk_toggled(bool)", "on_resetConductivityCurvesBox_toggled(bool)",
          "on_browseDepletionGeometryFileBt_clicked()", "on_browseDepletionPorePressureFileBt_clicked()",
          "on_applyDepletionOptionsCb_currentIndexChanged(int)", "on_resetTimeChk_toggled(bool)",
          "on_importInitialStateChk_toggled(bool)", "on_browseImportInitialStateFileBt_clicked()",
          "on_propConcBrowseBt_clicked()", "on_importproppantConcentrationChk_toggled(bool)",
          "on_maxFluidTimeStepChk_toggled(bool)", "on_gradientPressureChk_toggled(bool)",
          "on_importApertureTypeRb_toggled(bool)", "on_userDefCrackCounterChk_toggled(bool)",
          "on_overrideCreationTimeChk_toggled(bool)"}},
    };
    for (const auto& d : dialogsToCheck) {
        // The base class decides how many inherited methods come first and so shifts the absolute
        // index of each slot. A new class in between would move them even with this list
        // unchanged.
        EXPECT_STREQ(d.meta->superClass()->className(), "QDialog");
        QStringList declared;
        // Starting at methodOffset leaves out the methods inherited from QDialog. The range covers
        // whatever the class itself declares to the meta system, so an added signal shows up as a
        // difference too.
        for (int i = d.meta->methodOffset(); i < d.meta->methodCount(); ++i)
            declared << QString::fromLatin1(d.meta->method(i).methodSignature());
        QStringList expected;
        for (const char* s : d.names) expected << QString::fromLatin1(s);
        // Comparing the lists as a whole checks order, spelling, parameter types and count
        // together; the class name tells which dialog differs.
        EXPECT_EQ(declared, expected) << d.meta->className();
    }
}

}  // namespace latticetools_test
