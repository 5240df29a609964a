// The batch steps window, its step table and step dialog, the reset-lattice dialog and the
// perforation-tunnel resolution dialog, driven through their widgets as a user would: a batch
// of two steps (the second resetting the running lattice first) executed from the window
// against the console program's run of the same batch, the checks that stop Execute before
// anything runs, the table's moves, clones, deletions and durations, and the values the two
// lattice dialogs hand to the model manager.
#include "batchfixtures.h"
#include "guitesting.h"
#include "widgetinput.h"

#include "appglobals.h"
#include "dialogs/addperftunnelresolutiondlg.h"
#include "dialogs/batchsimulationdlg.h"
#include "dialogs/batchsimulationguiitem.h"
#include "dialogs/batchsimulationitemsdlg.h"
#include "dialogs/exportdialogs.h"
#include "dialogs/createexportgriddlg.h"
#include "dialogs/dfnxmlreader.h"
#include "setup/datasetchanges.h"
#include "jointstatsinfo.h"
#include "dialogs/exportgemdlg.h"
#include "dialogs/importfracmandlg.h"
#include "dialogs/importjointdlg.h"
#include "dialogs/importmicroseismiceventsdlg.h"
#include "dialogs/resetlatticedlg.h"
#include "dialogs/resolutioneditordlg.h"
#include "importdxfitemsdlg.h"
#include "parametricstudydlg.h"
#include "modelmanager.h"
#include "setuppictures.h"
#include "zvgui.h"
#include "zvmainwindow.h"

#include "driver/global.h"
#include "gravik005_64/dialogservice.h"
#include "facade/latticeinterface.h"
#include "lattice/inode.h"
#include "lattice/lattice.h"
#include "facade/microseismicevent.h"
#include "kernel/kernel.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "studies/parametricstudy.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QImage>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSettings>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dialogs_test {

using fraxotest::batchItem;
using fraxotest::child;
using fraxotest::click;
using fraxotest::dialogs;
using fraxotest::expectSameBatchResults;
using fraxotest::openInWindow;
using fraxotest::runConsoleProgram;
using fraxotest::smallCubeWithBatch;
using fraxotest::trigger;
using fraxotest::typeInto;
using fraxotest::waitFor;
using fraxotest::whenModal;
using fraxotest::window;
using voduzavavedur::BatchSimulation;
using voduzavavedur::BatchSimulationData;

// Double-clicks a row of a table as a user does.
void doubleClickRow(QTableView* view, int row) {
    // visualRect answers in viewport coordinates, which is why both mouse events are sent to
    // view->viewport() and not to the view. The centre of column 0 is aimed at, so the row has to
    // be laid out and scrolled into view before this is called.
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    // The plain click comes first because a real double click begins with one. It makes the row
    // current and selected before the double click that opens the step dialog.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Finds the tool bar's batch command by its object name. findChild gives null when no such action
// exists, so a renamed action shows up in openBatchWindow, which triggers it.
QAction* batchAction(ZvMainWindow& w) { return w.findChild<QAction*>(QStringLiteral("batchAction")); }

// Opens the batch window from the tool bar and returns it.
BatchSimulationItemsDlg& openBatchWindow() {
    // The window is fetched from the model manager after the trigger, since triggering the action
    // is what brings it up. The tests get a reference to the manager's dialog, not one of their
    // own, so they hide it when done and never delete it.
    ZvMainWindow& w = window();
    trigger(batchAction(w));
    BatchSimulationItemsDlg* dialog = w.modelManager()->batchDialog();
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    return *dialog;
}

// Reduces the batch to its step names in list order, so that a move, clone or delete can be
// checked with one comparison of the whole order. Duplicates stay in the list, which the clone
// checks rely on.
QStringList stepNames(const BatchSimulation& batch) {
    QStringList names;
    for (const BatchSimulationData& s : batch.items) names << s.description;
    return names;
}

// Collects the status texts in list order. Comparing the whole list at once also catches a step
// too many or too few, which a look at single entries would miss.
QStringList statuses(const BatchSimulation& batch) {
    QStringList out;
    for (const BatchSimulationData& s : batch.items) out << s.status;
    return out;
}

// Replaces the table's selection by whole rows, which need not be adjacent: {1, 3} leaves row 2
// unselected. The batch window's buttons act on this selection, so it is set just before a button
// is pressed.
void selectRows(QTableView* view, std::initializer_list<int> rows) {
    // The old selection has to go first, because the loop below adds rows with Select and would
    // otherwise keep rows from an earlier case selected.
    view->clearSelection();
    for (int r : rows)
        view->selectionModel()->select(view->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Builds a step that differs from a default one in its description alone. Tests that run or check
// such a step set the further fields they need, such as the simulation time or the status, on the
// copy in the batch.
BatchSimulationData named(const char* name) {
    BatchSimulationData s;
    s.description = QString::fromLatin1(name);
    return s;
}

// Declared ahead of its definition further down, because the first test already opens its dialogs
// by menu text.
QAction* fileMenuAction(const char* text);

// The two imports that start from the model open with what the set-up page shows: a reference
// point or a model size typed into the page is what the dialog starts from.  First in the file,
// while no model holds the page's fields.
TEST(ImportsFromThePage, TheDialogsOpenWithWhatThePageShows) {
    // A new dataset leaves no running model behind, so the page's fields accept input. The two
    // assertions that follow confirm this before anything is typed: text sent to a disabled field
    // would be lost and the later comparisons would mislead.
    trigger(window().newDatasetAction);
    ZvGui& page = *window().setupPage();
    ASSERT_TRUE(child<QLineEdit>(page, "rockLengthEdt")->isEnabled());
    ASSERT_TRUE(child<QDoubleSpinBox>(page, "rockRefPointEastDsb")->isEnabled());
    voduzavavedur::ModelData& model = globalModelData();
    // Opening one of the dialogs can store the page into the model description, so the
    // description's own values are kept as well as the texts the page shows. Both are put back at
    // the end.
    const kavoro::DVect savedReference = model.referencePoint;
    const double savedLength = model.length;
    const char* const references[3] = {"rockRefPointEastDsb", "rockRefPointNorthDsb", "rockRefPointUpDsb"};
    // The fields are remembered as displayed text, not as numbers, so that they can be typed back
    // exactly as they appeared. Entries 0 to 2 are the reference point, entry 3 is the length.
    QString shown[4];
    for (int i = 0; i < 3; ++i) shown[i] = child<QDoubleSpinBox>(page, references[i])->text();
    shown[3] = child<QLineEdit>(page, "rockLengthEdt")->text();
    typeInto(child<QDoubleSpinBox>(page, "rockRefPointEastDsb"), QStringLiteral("1250.5"));
    typeInto(child<QDoubleSpinBox>(page, "rockRefPointNorthDsb"), QStringLiteral("-37.25"));
    typeInto(child<QDoubleSpinBox>(page, "rockRefPointUpDsb"), QStringLiteral("12"));

    // The handler copies the values out into these variables, since the dialog is closed by the
    // time the trigger returns. The handler is registered before the trigger because a modal
    // dialog holds the triggering call until something closes it.
    double reference[3] = {0.0, 0.0, 0.0};
    bool opened = false;
    whenModal<ImportMicroseismicEventsDlg>([&](ImportMicroseismicEventsDlg& d) {
        opened = true;
        reference[0] = child<QDoubleSpinBox>(d, "refEastDsb")->value();
        reference[1] = child<QDoubleSpinBox>(d, "refNorthDsb")->value();
        reference[2] = child<QDoubleSpinBox>(d, "refUpDsb")->value();
        click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("Microseismic events"));
    // Checked ahead of the values: if the dialog had not come up, the zeros set above would be
    // compared and the failure would look like a wrong reference point.
    ASSERT_TRUE(opened);
    EXPECT_DOUBLE_EQ(reference[0], 1250.5);
    EXPECT_DOUBLE_EQ(reference[1], -37.25);
    EXPECT_DOUBLE_EQ(reference[2], 12.0);

    // The length is typed while the reference point from above is still on the page. The export
    // grid spans from minus the length to 0 in its first direction, so 9.25 has to come out as a
    // lower bound of -9.25.
    typeInto(child<QLineEdit>(page, "rockLengthEdt"), QStringLiteral("9.25"));
    double lower = 0.0;
    opened = false;
    whenModal<CreateExportGridDlg>([&](CreateExportGridDlg& d) {
        opened = true;
        lower = child<QDoubleSpinBox>(d, "lengthLowerDsb")->value();
        click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("&Create export grid..."));
    ASSERT_TRUE(opened);
    EXPECT_DOUBLE_EQ(lower, -9.25) << "the box runs from minus the model's length";

    // The page is restored by typing, which goes the same way as the changes did. The description
    // follows afterwards, so that a store caused by the typing cannot overwrite the restored
    // values.
    for (int i = 0; i < 3; ++i) typeInto(child<QDoubleSpinBox>(page, references[i]), shown[i]);
    typeInto(child<QLineEdit>(page, "rockLengthEdt"), shown[3]);
    model.referencePoint = savedReference;
    model.length = savedLength;
}

// Runs one batch twice, by the console program and through the window, and compares the files. The
// console's dataset already holds the second step's edits; the window's dataset lacks them and
// gets them through the step dialog, so equal results also show that the dialog stored them
// completely. The rest of the test goes on with the model the batch leaves running.
TEST(BatchStepsWindow, TwoStepsExecutedFromTheWindowSaveTheConsoleRunsNumberedResults) {
    // The folder names contain a blank on purpose, so that paths with spaces go through both the
    // console program and the window. QTemporaryDir replaces the X's by a unique part and removes
    // the folder at the end.
    QTemporaryDir consoleDir(QDir::tempPath() + QStringLiteral("/console XXXXXX"));
    QTemporaryDir guiDir(QDir::tempPath() + QStringLiteral("/window XXXXXX"));
    // The console runs the batch as the window's user will have edited it: the second step
    // resets the node displacements of the running lattice first and also saves a results file.
    // The step dialog's Save also stores what its other fields show: the main rock as liner
    // material, the first fluid, one ball, and the numbers its boxes can hold.
    const QByteArray edited =
        batchItem(1, "settle", {}) +
        batchItem(2, "more",
                  "<item name=\"reset node displacement\" type=\"bool\">yes</item>"
                  "<item name=\"save state results file\" type=\"bool\">yes</item>"
                  "<item name=\"liner material for open-hole completion and perforated tunnel\" "
                  "type=\"string\">Granite</item>"
                  "<item name=\"liner cement material\" type=\"string\">Granite</item>"
                  "<item name=\"cluster plugging balls number\" type=\"int\">1</item>"
                  "<item name=\"new fluid type\" type=\"string\">Water</item>"
                  "<item name=\"output microcracks grid file lower extent\" type=\"vector\">1e13,1e13,1e13</item>"
                  "<item name=\"output microcracks grid file upper extent\" "
                  "type=\"vector\">-2147480000,-2147480000,-2147480000</item>"
                  "<item name=\"filter fluid element max creation time\" type=\"double\">1e9</item>");
    // The same two steps without the second one's extra items. What the console's version has in
    // addition must come from the clicks made in the step dialog further down.
    const QByteArray asLoaded = batchItem(1, "settle", {}) + batchItem(2, "more", {});
    const QString consoleDataset = consoleDir.filePath(QStringLiteral("cube.xml"));
    const QString guiDataset = guiDir.filePath(QStringLiteral("cube.xml"));
    // Each dataset is written with its own folder as the place for the batch's results, so the two
    // runs cannot overwrite one another's files and their file lists can be compared by name.
    for (const auto& [path, folder, items] : {std::tuple{consoleDataset, consoleDir.path(), edited},
                                              std::tuple{guiDataset, guiDir.path(), asLoaded}}) {
        // The file object lives for one round of the loop, and its destructor flushes and closes
        // the file. The dataset is therefore complete on disk before the console program or the
        // window reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(smallCubeWithBatch(folder, items));
    }
    // A fatal assertion inside a helper function returns from that helper alone. The wrapper turns
    // it into a return from the test, so the comparison does not go on without the console's
    // files.
    ASSERT_NO_FATAL_FAILURE(runConsoleProgram(consoleDataset));

    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    ASSERT_NO_FATAL_FAILURE(openInWindow(guiDataset));
    // Empties the record of message boxes and file dialogs, so that the later check that nothing
    // was asked covers what happens in the batch window and not the loading of the dataset.
    dialogs().clear();

    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    auto* view = child<QTableView>(batchWindow, "batchSimulationTableView");
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), QStringLiteral("more"));
    // Column 11 is read again after the step dialog's Save, where it has to turn to On. Reading
    // Off here shows that the dataset was loaded without the reset.
    EXPECT_EQ(view->model()->index(1, 11).data().toString(), QStringLiteral("Off"));
    EXPECT_EQ(child<QLineEdit>(batchWindow, "dirNameEdt")->text(), guiDir.path());
    // Browse... asks for the folder in the program's own folder dialog.
    for (const QString& folder : {guiDir.filePath(QStringLiteral("elsewhere")), guiDir.path()}) {
        // The first round chooses another folder and the second returns to the dataset's own, so
        // that the field is seen to follow a real change and the batch still saves where the
        // comparison looks for its files.
        dialogs().answerFile(folder);
        click(child<QPushButton>(batchWindow, "browseBt"));
        EXPECT_EQ(dialogs().fileCaptions().last(), QStringLiteral("Open Directory"));
        EXPECT_EQ(child<QLineEdit>(batchWindow, "dirNameEdt")->text(), folder);
    }
    dialogs().clear();
    EXPECT_EQ(child<QLineEdit>(batchWindow, "baseNameEdt")->text(), QStringLiteral("cube"));
    // The move target counts positions from 1, so with two steps loaded the box must stop at 2.
    // The table tests check the same limit after deletes, clones and adds.
    EXPECT_EQ(child<QSpinBox>(batchWindow, "moveToSb")->maximum(), 2);

    // Cancel leaves the step as it was; Save writes the widgets into it.
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        // The box is ticked and the dialog then cancelled. Had the tick been written to the step
        // at once and not at Save, the expectation after the double click would find the flag set.
        click(child<QCheckBox>(d, "resetDisplacementsBox"));
        click(child<QPushButton>(d, "cancelBt"));
    });
    // The double click opens the modal step dialog, and the handler registered above acts on it
    // before this call returns. Registering the handler afterwards would leave the dialog waiting
    // with nobody to close it.
    doubleClickRow(view, 1);
    EXPECT_FALSE(manager.batch().items[1].resetLattice.resetNodeDisplacement);
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        // The dialog is built again from the step, so one click ticks the box. If the cancelled
        // tick had stayed anywhere, this click would clear it and the assertion after Save would
        // fail.
        click(child<QCheckBox>(d, "resetDisplacementsBox"));
        click(child<QCheckBox>(d, "saveStateResultsFileChk"));
        click(child<QPushButton>(d, "saveBt"));
    });
    doubleClickRow(view, 1);
    ASSERT_TRUE(manager.batch().items[1].resetLattice.resetNodeDisplacement);
    EXPECT_TRUE(manager.batch().items[1].saveStateResultsFile);
    EXPECT_EQ(view->model()->index(1, 11).data().toString(), QStringLiteral("On"));

    // The click comes back after the batch has ended, so statuses, table cells and the log can be
    // read directly below. The window handles events while the steps run, which the stop test
    // makes use of.
    click(child<QPushButton>(batchWindow, "executeBt"));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(statuses(manager.batch()), (QStringList{"Completed", "Completed"}));
    // The status is checked in the batch list and in the table, because the table has to be
    // updated from the list after a run. Column 2 is the status, column 3 the start time.
    EXPECT_EQ(view->model()->index(0, 2).data().toString(), QStringLiteral("Completed"));
    EXPECT_FALSE(view->model()->index(1, 3).data().toString().isEmpty()) << "the start time shows once the step ran";
    EXPECT_TRUE(child<QPushButton>(batchWindow, "executeBt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(batchWindow, "stopBt")->isEnabled());
    const QString log = child<QPlainTextEdit>(batchWindow, "resultsEdt")->toPlainText();
    EXPECT_TRUE(log.startsWith("PROCESSING STEP 'settle'\n\nVersion: 3.0.38")) << log.toStdString();
    // indexOf gives -1 for a missing text, which would count as less than a found position. The
    // preceding check that the log begins with the first step's line rules that out, and a missing
    // second line gives -1 on the right and fails.
    EXPECT_LT(log.indexOf("PROCESSING STEP 'settle'"), log.indexOf("PROCESSING STEP 'more'"));
    EXPECT_FALSE(log.contains("Aborted")) << log.toStdString();

    // The patterns join base name and step name, as in cube_settle_ followed by a number part.
    // Other files in the folders, such as the dataset itself, stay out of the comparison.
    const QStringList numbered{"cube_settle_*", "cube_more_*"};
    const QStringList consoleNames = QDir(consoleDir.path()).entryList(numbered, QDir::Files, QDir::Name);
    // The number is asserted before the two folders are compared, since two empty lists would be
    // equal as well. Sorting by name makes the lists comparable regardless of the order in which
    // the files were written.
    ASSERT_EQ(consoleNames.size(), 4) << consoleNames.join(' ').toStdString();
    EXPECT_EQ(QDir(guiDir.path()).entryList(numbered, QDir::Files, QDir::Name), consoleNames);
    expectSameBatchResults(consoleDir.path(), guiDir.path(), consoleNames);

    // A second Execute runs nothing: both steps ran already.
    click(child<QPushButton>(batchWindow, "executeBt"));
    // The steps still carry Completed from the first run, and Execute passes over such steps,
    // replacing the status by STEP SKIPPED. The unchanged file list on the next line shows that no
    // further numbered files were written.
    EXPECT_EQ(statuses(manager.batch()), (QStringList{"STEP SKIPPED", "STEP SKIPPED"}));
    EXPECT_EQ(QDir(guiDir.path()).entryList(numbered, QDir::Files, QDir::Name), consoleNames);
    // Reset clears statuses, start times and the log together. A step counts as not yet run after
    // this, which is how a batch can be executed a second time.
    click(child<QPushButton>(batchWindow, "resetBt"));
    EXPECT_EQ(statuses(manager.batch()), (QStringList{"", ""}));
    EXPECT_TRUE(manager.batch().items[0].startTime.isEmpty());
    EXPECT_TRUE(child<QPlainTextEdit>(batchWindow, "resultsEdt")->toPlainText().isEmpty());

    // The reset-lattice command of the window on the running model the batch left: the time
    // typed into the dialog becomes the kernel's.
    ASSERT_NE(w.kernel()->getGlobal(), nullptr);
    // The command needs a running model. The batch left one in the kernel, and the assertion above
    // on its global object makes sure of it before the dialog is opened.
    ASSERT_TRUE(w.resetLatticeAction->isEnabled());
    // The time box is typed into after its check box was clicked, the order a user has to follow
    // for a field that a check box opens. The handler ends with OK, which lets the trigger below
    // return.
    whenModal<ResetLatticeDlg>([](ResetLatticeDlg& d) {
        click(child<QCheckBox>(d, "resetTimeChk"));
        typeInto(child<QDoubleSpinBox>(d, "resetTimeDsb"), QStringLiteral("10"));
        click(child<QPushButton>(d, "OKButton"));
    });
    dialogs().clear();
    trigger(w.resetLatticeAction);
    // The kernel reports what it changed through the window's sink.
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(dialogs().asked()[0].text.contains("Simulation time was set to 10 seconds"))
        << dialogs().transcript().toStdString();
    // The time is read from the kernel and not from the dialog's record, so it covers the whole
    // way from the typed text to the running model.
    EXPECT_DOUBLE_EQ(w.kernel()->simulationTime(), 10.0);
    // The confirmation of the first reset is dropped here, so that the empty record expected after
    // Cancel says something about the cancelled dialog alone.
    dialogs().clear();
    // Cancel changes nothing.
    whenModal<ResetLatticeDlg>([](ResetLatticeDlg& d) {
        // A different time, 3 seconds, is typed before Cancel. If the cancelled dialog still reset
        // the model, the kernel would report 3 and not the 10 seconds set before.
        click(child<QCheckBox>(d, "resetTimeChk"));
        typeInto(child<QDoubleSpinBox>(d, "resetTimeDsb"), QStringLiteral("3"));
        click(child<QPushButton>(d, "CancelButton"));
    });
    trigger(w.resetLatticeAction);
    EXPECT_DOUBLE_EQ(w.kernel()->simulationTime(), 10.0);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    // The batch window is kept for later tests, so it is hidden and not destroyed. New dataset
    // then has to empty the batch list, which would otherwise carry these steps into the next
    // test.
    batchWindow.hide();
    trigger(w.newDatasetAction);
    EXPECT_TRUE(manager.batch().items.empty());
}

// Loads four steps, lengthens the second and presses Stop while it is cycling. The first step must
// stay Completed, the second become Canceled and the remaining two keep their blank status.
// Afterwards the first two are erased and the remaining pair is run, which shows that a stopped
// batch can be used again.
TEST(BatchStepsWindow, StopEndsTheRunningStepAndPassesOverTheRest) {
    QTemporaryDir dir;
    const QString dataset = dir.filePath(QStringLiteral("cube.xml"));
    {
        // The inner block closes the file before the dataset is loaded. Without it the last part
        // of the text could still sit in the file object's buffer when the window reads the file.
        QFile f(dataset);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(smallCubeWithBatch(dir.path(), batchItem(1, "first", {}) + batchItem(2, "long", {}) +
                                                   batchItem(3, "", {}) + batchItem(4, "last", {})));
    }
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    dialogs().clear();
    // The file name has to be queued before the load command is triggered, because the command
    // asks for it while the trigger is running.
    dialogs().answerFile(dataset);
    trigger(w.loadDatasetAction);
    dialogs().clear();
    ASSERT_EQ(manager.batch().items.size(), 4u);
    // Long enough that Stop comes while it cycles.
    manager.batch().items[1].simulationTime = 10.0;
    // The time was changed in the manager's list directly, after loading and before the window is
    // opened, so the window starts from the longer step.
    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    // The window outlives a single test and may still show an earlier log. Emptying the pane makes
    // the checks on the end of the log and on the absent third step refer to this run.
    child<QPlainTextEdit>(batchWindow, "resultsEdt")->clear();
    // A local object that serves as the context of the connection and of the timer. Both are
    // dropped when it is destroyed, so neither lambda can run after the variables they refer to
    // are gone.
    QObject receiver;
    bool stopPressed = false;
    // Stop is pressed once the long step has cycled a few steps of its own: before that its
    // lattice reset or its model build may still run, and a stop there would race the run.
    QObject::connect(&w.kernel()->facade(), &voduzavavedur::LatticeInterface::stepCountChanged, &receiver, [&](int n) {
        // Three conditions have to hold before Stop is pressed: it was not pressed yet, the step
        // count has reached 3, and the second step is the one running. The last one matters
        // because the first step also emits this signal as it cycles.
        if (stopPressed || n < 3 || manager.batch().items[1].status != QLatin1String("Running")) return;
        stopPressed = true;
        // The press is posted to the event loop with a zero timer and not made here, so that the
        // button's handler does not run inside the kernel's own signal. The batch handles events
        // while running, so the posted click arrives during the step.
        QTimer::singleShot(0, &receiver, [&] {
            EXPECT_TRUE(child<QPushButton>(batchWindow, "stopBt")->isEnabled());
            EXPECT_FALSE(child<QPushButton>(batchWindow, "executeBt")->isEnabled());
            click(child<QPushButton>(batchWindow, "stopBt"));
        });
    });
    click(child<QPushButton>(batchWindow, "executeBt"));
    // The second Execute further down also makes the kernel count steps. Disconnecting here keeps
    // the handler out of that run.
    QObject::disconnect(&w.kernel()->facade(), nullptr, &receiver, nullptr);
    // If the long step had ended before the signal conditions were met, Stop would not have been
    // pressed and the statuses below would differ for another reason. The assertion separates the
    // two cases.
    ASSERT_TRUE(stopPressed);
    // Stop ends the batch and not just the current step: the third and fourth steps are not marked
    // as skipped or cancelled, their status stays as it was before the run.
    EXPECT_EQ(statuses(manager.batch()), (QStringList{"Completed", "Canceled", "", ""}));
    // The long step was given 10 seconds, so a smaller simulation time in the kernel shows that
    // the cycling was really cut short and did not merely get another label.
    EXPECT_LT(w.kernel()->simulationTime(), 10.0);
    const QString log = child<QPlainTextEdit>(batchWindow, "resultsEdt")->toPlainText();
    EXPECT_TRUE(log.endsWith("\n Aborted by user or error in the configuration")) << log.toStdString();
    EXPECT_FALSE(log.contains("PROCESSING STEP '3'")) << "passed over";
    EXPECT_TRUE(child<QPushButton>(batchWindow, "executeBt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(batchWindow, "stopBt")->isEnabled());

    // Reset makes every step runnable again; a step without a name is announced by position.
    click(child<QPushButton>(batchWindow, "resetBt"));
    // Erasing the first two steps leaves the unnamed one in front. It was third before and is
    // first now, so the log announces it as step 1. The list is changed directly, and the refresh
    // on the next line makes the window follow.
    manager.batch().items.erase(manager.batch().items.begin(), manager.batch().items.begin() + 2);
    batchWindow.showRefreshed();
    click(child<QPushButton>(batchWindow, "executeBt"));
    EXPECT_EQ(statuses(manager.batch()), (QStringList{"Completed", "Completed"}));
    EXPECT_TRUE(child<QPlainTextEdit>(batchWindow, "resultsEdt")->toPlainText().startsWith("PROCESSING STEP '1'\n"));
    batchWindow.hide();
    trigger(w.newDatasetAction);
}

// Goes through the checks that Execute makes before it builds a model, one bad setting per case,
// and then through two batches that have nothing to run. The manager's batch is replaced directly
// for each case, and the folder and base name are typed into the window as a user would do.
TEST(BatchStepsWindow, ExecuteRefusesBadNamesAndFoldersBeforeAnyStepRuns) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    trigger(w.newDatasetAction);
    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    // Each entry has one thing wrong and valid values elsewhere, so the single message expected
    // can come from that one thing only. The messages are compared in full, including the quoted
    // name or folder.
    const struct {
        const char* what;
        QString folder;
        QString baseName;
        const char* stepName;
        bool simplified;
        QString message;
    } cases[] = {
        {"a folder whose parent is missing", dir.filePath("missing/runs"), "cube", "s1", false,
         "Batch simulation failed, unable to create directory  '" + dir.filePath("missing/runs") + "'"},
        {"simplified regime without a schedule", dir.filePath("runs"), "cube", "s1", true,
         "'Simplified toughness-dominated regime' requires injection schedule to be specified"},
        {"base name leaving the folder", dir.filePath("runs"), "../cube", "s1", false,
         "The base name for saved files '../cube' becomes part of a file name and may not contain '/', '\\' or '..'"},
        {"step name with a separator", dir.filePath("runs"), "cube", "a/b", false,
         "The step name 'a/b' becomes part of a file name and may not contain '/', '\\' or '..'"},
    };
    for (const auto& c : cases) {
        // The list is replaced by a single step and the window refreshed, so no status or flag
        // from the case before is left. A fresh step also has a blank status, which the check
        // after Execute needs.
        manager.batch().items.assign(1, named(c.stepName));
        // A very short simulation time. Should a check let a case through, the step ends quickly
        // and the expectations below report it.
        manager.batch().items[0].simulationTime = 0.0001;
        manager.batch().items[0].simplifiedToughnessDominatedRegimeFlag = c.simplified;
        batchWindow.showRefreshed();
        typeInto(child<QLineEdit>(batchWindow, "dirNameEdt"), c.folder);
        typeInto(child<QLineEdit>(batchWindow, "baseNameEdt"), c.baseName);
        dialogs().clear();
        click(child<QPushButton>(batchWindow, "executeBt"));
        // One message is asserted before its title and text are read, since reading entry 0 of an
        // empty record would be out of range.
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error")) << c.what;
        EXPECT_EQ(dialogs().asked()[0].text, c.message) << c.what;
        EXPECT_TRUE(manager.batch().items[0].status.isEmpty()) << c.what;
        // The kernel had no model after New dataset and must still have none. This shows that the
        // refusal came before the model was built and not during the run.
        EXPECT_EQ(w.kernel()->getGlobal(), nullptr) << c.what;
        EXPECT_TRUE(child<QPushButton>(batchWindow, "executeBt")->isEnabled()) << c.what;
        // The typed names reach the batch even when Execute refuses them. So after a refusal the
        // batch holds the rejected name, for instance ../cube, until another one is entered and
        // executed.
        EXPECT_EQ(manager.batch().savedFilesBaseName, c.baseName) << "Execute stores the typed names first";
    }
    // The first case asked for missing/runs. Execute creates one level at most, so the missing
    // parent must not have been made on the way to the refusal.
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());

    // With no steps, Execute says so, makes no folder and writes nothing.
    manager.batch().items.clear();
    batchWindow.showRefreshed();
    // A folder directly below an existing one, which Execute could create. With no steps it must
    // not do so. The name stays in the field, and the next part relies on it when it expects the
    // folder to appear.
    typeInto(child<QLineEdit>(batchWindow, "dirNameEdt"), dir.filePath("fresh"));
    typeInto(child<QLineEdit>(batchWindow, "baseNameEdt"), QStringLiteral("cube"));
    child<QPlainTextEdit>(batchWindow, "resultsEdt")->clear();
    dialogs().clear();
    click(child<QPushButton>(batchWindow, "executeBt"));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("There are no steps to execute: add a step with Add first."));
    EXPECT_FALSE(QDir(dir.filePath("fresh")).exists());
    EXPECT_TRUE(child<QPlainTextEdit>(batchWindow, "resultsEdt")->toPlainText().isEmpty());
    EXPECT_TRUE(child<QPushButton>(batchWindow, "executeBt")->isEnabled());

    // With steps that have all run, Execute creates a missing folder one level deep, passes
    // over the steps and writes nothing.
    manager.batch().items.assign(1, named("done"));
    // Marking the step Completed by hand makes it one that has already run. Execute then passes
    // its checks and creates the folder, but passes over the step, so the log stays empty while
    // the status becomes STEP SKIPPED.
    manager.batch().items[0].status = QStringLiteral("Completed");
    batchWindow.showRefreshed();
    dialogs().clear();
    click(child<QPushButton>(batchWindow, "executeBt"));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_TRUE(QDir(dir.filePath("fresh")).exists());
    EXPECT_EQ(manager.batch().items[0].status, QStringLiteral("STEP SKIPPED"));
    EXPECT_TRUE(child<QPlainTextEdit>(batchWindow, "resultsEdt")->toPlainText().isEmpty());

    // The step dialog refuses such a name too and keeps the step as it was.
    manager.batch().items.assign(1, named("kept"));
    batchWindow.showRefreshed();
    auto* view = child<QTableView>(batchWindow, "batchSimulationTableView");
    // The handler first presses Save with the refused name, checks that the dialog is still there
    // and then cancels. Without the cancel the modal dialog would remain open and the double click
    // would not return.
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        typeInto(child<QLineEdit>(d, "nameEdt"), QStringLiteral(".."));
        click(child<QPushButton>(d, "saveBt"));
        EXPECT_TRUE(d.isVisible()) << "a refused name keeps the dialog open";
        click(child<QPushButton>(d, "cancelBt"));
    });
    dialogs().clear();
    doubleClickRow(view, 0);
    EXPECT_EQ(manager.batch().items[0].description, QStringLiteral("kept"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_TRUE(dialogs().asked()[0].text.startsWith("The step name '..'"));
    manager.batch().items.clear();
    batchWindow.hide();
}

// The move buttons below the step table show the program's own up, down and move-to pictures.
TEST(BatchStepsWindow, TheMoveButtonsShowTheProgramsPictures) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    // Draws the icon at the button's picture size and converts it to one pixel format. Images of
    // different formats compare unequal even with the same pixels, so the picture loaded from file
    // is converted to the same format below.
    const auto image = [](const QIcon& icon) {
        return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const struct {
        const char* button;
        const char* picture;
    } buttons[] = {{"batchItemUpBt", setuppictures::kUp},
                   {"batchItemDownBt", setuppictures::kDown},
                   {"moveToBt", setuppictures::kMoveTo}};
    for (const auto& b : buttons) {
        // The picture is loaded on its own and asserted to be readable. A picture that fails to
        // load gives a null image, and the comparison with the icon would then report the button
        // and not the missing picture.
        const QImage drawn(QString::fromLatin1(b.picture));
        ASSERT_FALSE(drawn.isNull()) << b.picture;
        EXPECT_EQ(image(child<QAbstractButton>(batchWindow, b.button)->icon()),
                  drawn.convertToFormat(QImage::Format_ARGB32))
            << b.button;
    }
    batchWindow.hide();
}

// Drives the buttons below the step table in one sequence and compares the batch list after each.
// The later parts build on the order left by the earlier ones, from the delete through the clone
// and the single moves to the add, so a change in the middle shifts the expectations after it.
TEST(BatchStepTable, MovesClonesDeletesAndAddsWorkOnTheBatchList) {
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    trigger(w.newDatasetAction);
    // A reference to the manager's own list, the one the window edits. Changes made by the buttons
    // can be read from it at once, while direct changes to it need showRefreshed before the table
    // agrees.
    BatchSimulation& batch = manager.batch();
    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    auto* view = child<QTableView>(batchWindow, "batchSimulationTableView");
    auto* moveTo = child<QSpinBox>(batchWindow, "moveToSb");
    // Puts fresh steps with the given names into the list and refreshes the window. The refresh
    // also sets the upper limit of the move target, so it has to come before a target value is
    // entered.
    const auto load = [&](const QStringList& names) {
        batch.items.clear();
        for (const QString& n : names) batch.items.push_back(named(qPrintable(n)));
        batchWindow.showRefreshed();
    };
    const QStringList five{"S1", "S2", "S3", "S4", "S5"};
    // The block reaches from the first to the last selected row, and the target is its position
    // among the steps that remain. Moving S1 of five to 3 leaves S2 S3 S4 S5 and puts S1 third,
    // giving S2 S3 S1 S4 S5. With the whole list selected nothing remains and the order stays.
    const struct {
        QStringList steps;
        std::initializer_list<int> selected;
        int target;
        QStringList order;
    } moves[] = {
        {five, {1, 3}, 1, {"S2", "S3", "S4", "S1", "S5"}},  // the unselected S3 moves with the block
        {five, {0}, 3, {"S2", "S3", "S1", "S4", "S5"}},
        {five, {0}, 5, {"S2", "S3", "S4", "S5", "S1"}},     // after every remaining step
        {{"S1", "S2", "S3"}, {1, 2}, 1, {"S2", "S3", "S1"}},
        {{"S1", "S2", "S3"}, {1, 2}, 3, {"S2", "S3", "S1"}},  // one step left: the block goes first
        {{"S1", "S2", "S3"}, {0, 1, 2}, 2, {"S1", "S2", "S3"}},
    };
    for (const auto& m : moves) {
        load(m.steps);
        selectRows(view, m.selected);
        // The box clamps a value to its range. Each target here lies within the number of steps
        // just loaded, so the number entered is the one the move uses.
        moveTo->setValue(m.target);
        click(child<QAbstractButton>(batchWindow, "moveToBt"));
        EXPECT_EQ(stepNames(batch), m.order) << m.steps.join(',').toStdString() << " to " << m.target;
        // The names in the table are gathered as well as those in the list. A move that changed
        // the list but left the table on the old rows would pass the first comparison and fail
        // this one.
        QStringList shown;
        for (int r = 0; r < view->model()->rowCount(); ++r) shown << view->model()->index(r, 0).data().toString();
        EXPECT_EQ(shown, m.order);
    }

    load(five);
    selectRows(view, {1, 3});
    // Delete takes just the selected rows, unlike the move: with rows 1 and 3 selected, S2 and S4
    // go and S3 between them stays. The move target's limit falls from 5 to 3 with the list.
    click(child<QPushButton>(batchWindow, "deleteBt_2"));
    EXPECT_EQ(stepNames(batch), (QStringList{"S1", "S3", "S5"}));
    EXPECT_EQ(moveTo->maximum(), 3);

    // The status is set on the step to be cloned, to show that the copy takes it over. Such a
    // clone counts as already run, so Execute passes over it until Reset is pressed.
    batch.items[1].status = QStringLiteral("Completed");
    batchWindow.showRefreshed();
    selectRows(view, {1});
    click(child<QPushButton>(batchWindow, "cloneBt_2"));
    // The clone goes to the end of the list and not next to its original: S3 at position 2 gives a
    // second S3 at position 4.
    EXPECT_EQ(stepNames(batch), (QStringList{"S1", "S3", "S5", "S3"}));
    EXPECT_EQ(batch.items[3].status, QStringLiteral("Completed")) << "a clone keeps the status";
    EXPECT_EQ(moveTo->maximum(), 4);

    selectRows(view, {1});
    // Row 1 holds S3 and swaps with S1 above it. No new selection is made before the second click:
    // if row 1 were still selected, that click would swap S1 up again and the order would change.
    click(child<QToolButton>(batchWindow, "batchItemUpBt"));
    EXPECT_EQ(stepNames(batch), (QStringList{"S3", "S1", "S5", "S3"}));
    click(child<QToolButton>(batchWindow, "batchItemUpBt"));  // the first row stays where it is
    EXPECT_EQ(stepNames(batch), (QStringList{"S3", "S1", "S5", "S3"}));
    // Row 1 now holds S1, and moving it down swaps it with S5. The table is read afterwards at row
    // 2, where S1 has to appear.
    selectRows(view, {1});
    click(child<QToolButton>(batchWindow, "batchItemDownBt"));
    EXPECT_EQ(stepNames(batch), (QStringList{"S3", "S5", "S1", "S3"}));
    EXPECT_EQ(view->model()->index(2, 0).data().toString(), QStringLiteral("S1"));

    // Without a selection each command says what it needs.
    const struct {
        const char* button;
        const char* title;
        const char* text;
    } unselected[] = {
        {"batchItemUpBt", "Move item up", "Please select a batch item to move up"},
        {"batchItemDownBt", "Move item down", "Please select a batch item to move down"},
        {"moveToBt", "Move items to a different location", "Please select batch item(s) that you want to move"},
        {"durationBt", "Calculating task duration", "Please select batch item(s) to obtain the task duration"},
    };
    for (const auto& u : unselected) {
        // The selection is cleared again in each round and the record emptied, so that the one
        // message counted belongs to the button just pressed.
        view->clearSelection();
        dialogs().clear();
        click(child<QAbstractButton>(batchWindow, u.button));
        ASSERT_EQ(dialogs().asked().size(), 1u) << u.button;
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(u.title));
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(u.text));
    }
    // Checked once after the four buttons: the messages must have been the only effect, and the
    // order is still the one left by the last move.
    EXPECT_EQ(stepNames(batch), (QStringList{"S3", "S5", "S1", "S3"}));

    // Add: the step dialog on a new step starting from the model; appended when saved.
    globalModelData().fluidSettings.uniformPressure = 1.5e6;
    // The pressure was set in the model before Add, and the handler does not touch it. The value
    // of 1.5e6 found in the saved step therefore shows that a new step starts from the model and
    // not from fixed defaults.
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        typeInto(child<QLineEdit>(d, "nameEdt"), QStringLiteral("added"));
        typeInto(child<QDoubleSpinBox>(d, "simTimeDsb"), QStringLiteral("0.5"));
        click(child<QPushButton>(d, "saveBt"));
    });
    click(child<QPushButton>(batchWindow, "addBt_2"));
    ASSERT_EQ(batch.items.size(), 5u);
    EXPECT_EQ(batch.items[4].description, QStringLiteral("added"));
    EXPECT_DOUBLE_EQ(batch.items[4].simulationTime, 0.5);
    EXPECT_EQ(batch.items[4].resetLattice.resetPressureType, 1);
    EXPECT_DOUBLE_EQ(batch.items[4].resetLattice.uniformPressureValue, 1.5e6);
    // The table writes the simulation time with five decimals, so the typed 0.5 appears as 0.50000
    // in column 5.
    EXPECT_EQ(view->model()->index(4, 5).data().toString(), QStringLiteral("0.50000"));
    EXPECT_EQ(moveTo->maximum(), 5);
    // The second Add is cancelled without typing anything. The list must still have five steps,
    // which means that the new step is appended at Save and not when the dialog opens.
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) { click(child<QPushButton>(d, "cancelBt")); });
    click(child<QPushButton>(batchWindow, "addBt_2"));
    EXPECT_EQ(batch.items.size(), 5u) << "a cancelled add appends nothing";
    batch.items.clear();
    batchWindow.hide();
    trigger(w.newDatasetAction);
}

// A new step takes its microseismicity and aperture-change switches from the set-up page as the
// page shows them when Add is pressed, also after the page changed while the window was open.
TEST(BatchStepTable, AddTakesTheSwitchesThePageShowsNow) {
    // Sets the page's two check boxes one way and the model description the other way, then adds a
    // step without touching the dialog. The step's switches must agree with the page. Both states
    // are tried, since one of them alone could match a default.
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    trigger(w.newDatasetAction);
    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    QWidget& page = *w.setupPage();
    auto* microseismicity = child<QCheckBox>(page, "acousticEmissionActiveChk");
    auto* aperture = child<QCheckBox>(page, "allowApertureChangeCbx");
    for (bool on : {true, false}) {
        // The boxes are set before the description is given the opposite values. In the reverse
        // order a store caused by the change of a box could make the two agree again, and the test
        // could not tell which one was used.
        microseismicity->setChecked(on);
        aperture->setChecked(on);
        // The description still holds what the page showed when the window opened.
        globalModelData().acousticEmissionActive = !on;
        globalModelData().allowApertureChange = !on;
        // The dialog is saved as it opens. What the step holds afterwards is therefore what Add
        // prepared, with no input of the test in between.
        whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) { click(child<QPushButton>(d, "saveBt")); });
        click(child<QPushButton>(batchWindow, "addBt_2"));
        ASSERT_FALSE(manager.batch().items.empty());
        // A reference into the last step of the list. It is used before the next Add, because
        // appending may move the steps in memory.
        const voduzavavedur::ResetLattice& added = manager.batch().items.back().resetLattice;
        EXPECT_EQ(added.toggleMicroseismicity, on);
        EXPECT_EQ(added.allowApertureChange, on);
    }
    manager.batch().items.clear();
    batchWindow.hide();
    trigger(w.newDatasetAction);
}

// The step table is one of the program's tables: cast by class name it answers its GuiItem
// part, and the meta-object's editRow is the table operation a double click runs.
TEST(BatchStepTable, IsAGuiItemWhoseEditRowTheMetaObjectAndADoubleClickRun) {
    // Covers the ways to reach the row editor: by name through the meta-object, through the
    // GuiItem interface and by a double click. Each way renames a step to a text of its own, so
    // the names in the list tell which call edited which row.
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    trigger(w.newDatasetAction);
    BatchSimulation& batch = manager.batch();
    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    batch.items = {named("S1"), named("S2")};
    batchWindow.showRefreshed();
    BatchSimulationGuiItem* table = batchWindow.table();
    ASSERT_NE(table, nullptr);
    // The implicit conversion gives the address of the GuiItem part inside the table object. It is
    // the reference for the cast by class name on the next line.
    GuiItem* part = table;
    EXPECT_EQ(table->qt_metacast("GuiItem"), static_cast<void*>(part));
    // The two addresses differ, so GuiItem is not at the start of the object. A cast by name that
    // just returned the object's own address would therefore hand out a wrong pointer, and this
    // check makes sure that the previous one can notice it.
    EXPECT_NE(static_cast<void*>(part), static_cast<void*>(table));
    EXPECT_EQ(table->qt_metacast("BatchSimulationGuiItem"), static_cast<void*>(table));
    EXPECT_EQ(table->qt_metacast("QObject"), static_cast<void*>(static_cast<QObject*>(table)));
    EXPECT_EQ(part->view(), child<QTableView>(batchWindow, "batchSimulationTableView"));
    EXPECT_EQ(part->tableModel()->rowCount(), 2);
    // Column 5 is the simulation time, and its header carries the unit. The value is read through
    // the GuiItem interface; another test reads the same header from the view.
    EXPECT_EQ(part->headers().value(5), QStringLiteral("Sim.Time(s)"));

    // Registers a handler for one step dialog, which types the name and saves. It has to be called
    // before each edit, because the edit opens the dialog and returns only once the dialog is
    // closed.
    const auto rename = [](const char* name) {
        whenModal<BatchSimulationDlg>([name](BatchSimulationDlg& d) {
            typeInto(child<QLineEdit>(d, "nameEdt"), QString::fromLatin1(name));
            click(child<QPushButton>(d, "saveBt"));
        });
    };
    rename("through meta-object");
    // invokeMethod gives false when the class offers no invokable editRow with a QModelIndex
    // argument, so the assertion also covers the signature. The call is direct within one thread,
    // so the rename is done when it returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(table, "editRow", Q_ARG(QModelIndex, part->tableModel()->index(1, 0))));
    rename("through GuiItem");
    // The same operation through the base interface, on row 0. Using another row than the call
    // before keeps the two results apart in the list.
    part->editRow(part->tableModel()->index(0, 0));
    EXPECT_EQ(stepNames(batch), (QStringList{"through GuiItem", "through meta-object"}));
    EXPECT_EQ(part->tableModel()->index(1, 0).data().toString(), QStringLiteral("through meta-object"));

    auto* view = child<QTableView>(batchWindow, "batchSimulationTableView");
    rename("double click");
    const QPoint cell = view->visualRect(view->model()->index(1, 0)).center();
    // A double click starts with a click, and its own events end with the button down.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    // The release brings the view back to a state without a pressed button before rows are
    // selected and a button is clicked below.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(stepNames(batch), (QStringList{"through GuiItem", "double click"}));

    // The spy is set up after the edits, so it records what the delete causes. The signal carries
    // the new number of steps: one of two is deleted, so one signal with the value 1 is expected.
    QSignalSpy counts(table, &BatchSimulationGuiItem::noOfItemChanged);
    selectRows(view, {0});
    click(child<QPushButton>(batchWindow, "deleteBt_2"));
    ASSERT_EQ(counts.count(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 1);
    batch.items.clear();
    batchWindow.hide();
    trigger(w.newDatasetAction);
}

// Puts clock texts into two steps and asks for the duration of the selection. The start text
// belongs to the first step and the end text to the second, so the duration spans the selected
// steps and is not that of a single one.
TEST(BatchStepTable, DurationsComeFromTheStepsClockTexts) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    BatchSimulation& batch = w.modelManager()->batch();
    BatchSimulationItemsDlg& batchWindow = openBatchWindow();
    auto* view = child<QTableView>(batchWindow, "batchSimulationTableView");
    // From 11:58:00 pm to 12:01:30 am on the next day are three and a half minutes, given as 3:
    // the part of a minute is cut off. In the second case 12:00 pm is noon, so 1:30 pm is 90
    // minutes later. The last two cases lack a comma and the seconds, and the message quotes the
    // part that could not be read.
    const struct {
        const char* start;
        const char* end;
        const char* title;
        QString text;
    } cases[] = {
        {"Mon June 3, 24 11:58:0 pm", "Tue June 4,24 12:1:30 am", "Task duration", "Duration = '3' minutes"},
        {"Mon June 3, 24 12:00:0 pm", "Mon June 3,24 1:30:0 pm", "Task duration", "Duration = '90' minutes"},
        {"Mon June 3, 24 11:58:0 pm", "", "Calculating task duration",
         "Please select batch item(s) that have a start and an end date and time"},
        {"Mon June 3 24 11:58:0 pm", "Tue June 4,24 12:1:30 am", "Calculating task duration",
         "Unable to parse date for string 'June 3 24 11:58:0 pm'"},
        {"Mon June 3, 24 11:58 pm", "Tue June 4,24 12:1:30 am", "Calculating task duration",
         "Unable to parse time for string ' 11:58 pm'"},
    };
    for (const auto& c : cases) {
        // Two equal steps are made anew for each case, so that no clock text is left from the case
        // before. The first step gets no end and the second no start.
        batch.items.assign(2, named("s"));
        batch.items[0].startTime = QString::fromLatin1(c.start);
        batch.items[1].endTime = QString::fromLatin1(c.end);
        batchWindow.showRefreshed();
        selectRows(view, {0, 1});
        // Emptied after the refresh and the selection, so that the one message expected below is
        // the answer to the duration button.
        dialogs().clear();
        click(child<QPushButton>(batchWindow, "durationBt"));
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.start;
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title)) << c.start;
        EXPECT_EQ(dialogs().asked()[0].text, c.text) << c.start;
    }
    batch.items.clear();
    batchWindow.hide();
}

// The first half builds the table on its own, with a batch and a view that do not belong to the
// window. The second half builds the batch window for several dataset paths and checks the result
// folder and base name it derives from them.
TEST(BatchStepTable, TheTimeHeaderFollowsTheUnitsAndTheSavedNamesFollowTheDataset) {
    BatchSimulation batch;
    batch.items.push_back(named("s"));
    // The value is shown as 12.50000 under both headers: the switch to field units changes the
    // unit in the header and leaves the number alone. A value converted for display would fail in
    // one of the two rounds.
    batch.items[0].simulationTime = 12.5;
    batch.items[0].simplifiedToughnessDominatedRegimeFlag = true;
    batch.items[0].simplifiedToughnessDominatedRegimeApproximatePressureGradient = true;
    for (const bool fieldUnits : {false, true}) {
        // The view is declared before the table that is given it, so at the end of the round the
        // table is destroyed first and does not outlive the view it points to.
        QTableView view;
        BatchSimulationGuiItem table(&globalModelData(), &batch, fieldUnits, false, nullptr);
        // The view has to be set before populate is called, because the checks that follow read
        // headers and cells through the view's model.
        table.setView(&view);
        table.populate();
        EXPECT_EQ(view.model()->headerData(5, Qt::Horizontal).toString(),
                  fieldUnits ? QStringLiteral("Sim.Time(m)") : QStringLiteral("Sim.Time(s)"));
        EXPECT_EQ(view.model()->index(0, 5).data().toString(), QStringLiteral("12.50000")) << "shown as stored";
        // Two flags set above decide this cell together: the simplified regime is on and so is its
        // approximate pressure gradient, which the table sums up as PresGrad on.
        EXPECT_EQ(view.model()->index(0, 8).data().toString(), QStringLiteral("PresGrad on"));
        EXPECT_EQ(view.model()->index(0, 17).data().toString(), QStringLiteral("N/A"));
        EXPECT_EQ(view.model()->columnCount(), 21);
        // Each header says what its column's cells tell; the "Off" of a new step's State is its
        // save switch, not the step's.
        for (int c = 0; c < view.model()->columnCount(); ++c)
            EXPECT_FALSE(view.model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty()) << c;
        EXPECT_TRUE(view.model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString().startsWith("Save state:"));
    }

    // The dataset path is a global that other tests and the window use. It is kept here and put
    // back after the loop.
    const QString saved = currentDatasetPath;
    // The folder is the dataset's path without .xml plus _batch, the base name its file name plus
    // an underscore. With a.b.xml just the last extension is cut, giving a.b_batch and a.b_. A
    // path that does not end in .xml gives no names.
    const struct {
        QString dataset;
        QString folder;
        QString base;
    } names[] = {{"C:/runs/well7.xml", "C:/runs/well7_batch", "well7_"},
                 {"/data/a.b.xml", "/data/a.b_batch", "a.b_"},
                 {"/data/model.dat", "", ""}};
    for (const auto& n : names) {
        BatchSimulation fresh;
        currentDatasetPath = n.dataset;
        // The dialog gets a default-made runner, since nothing is executed here. It is built on a
        // batch of its own, so that the names found there come from initOutputNames.
        BatchSimulationItemsDlg dialog(BatchStepRunner{}, &globalModelData(), &fresh, false, false, nullptr);
        dialog.initOutputNames(false, false);
        EXPECT_EQ(fresh.savedFilesDirectory, n.folder) << n.dataset.toStdString();
        EXPECT_EQ(fresh.savedFilesBaseName, n.base) << n.dataset.toStdString();
        EXPECT_EQ(child<QLineEdit>(dialog, "dirNameEdt")->text(), n.folder);
        // Derived once: the next opening keeps what is there.
        currentDatasetPath = QStringLiteral("/other/x.xml");
        // The second call comes with another path in place, which would give /other/x_batch. The
        // batch must keep the names of the first call, also in the model.dat case, where the
        // folder then stays empty.
        dialog.initOutputNames(false, false);
        EXPECT_EQ(fresh.savedFilesDirectory, n.folder);
    }
    currentDatasetPath = saved;
}

// Opens the dialog on its own with several model resolutions and presses OK without typing, so
// that the values handed back are the defaults. A second dialog then checks which fields the
// number of resolutions and the flat-joint box open.
TEST(PerfTunnelResolutionDialog, StartsFromTheModelResolutionAndEnablesWhatApplies) {
    voduzavavedur::ModelData& model = globalModelData();
    // The dialog proposes half the model's resolution, 15 for 30. The unit switch changes the
    // label but not the number. For a model resolution of 0 the proposal is held at 0.000001, so
    // it stays above zero.
    const struct {
        double modelResolution;
        bool fieldUnits;
        double shown;
        const char* label;
    } cases[] = {{30.0, false, 15.0, "Resolution (cm)"}, {30.0, true, 15.0, "Resolution (ft)"},
                 {0.0, false, 0.000001, "Resolution (cm)"}};
    for (const auto& c : cases) {
        model.modelResolution = c.modelResolution;
        AddPerfTunnelResolutionDlg d(&model, c.fieldUnits, nullptr);
        d.show();
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "resolutionDsb")->value(), c.shown);
        EXPECT_EQ(child<QLabel>(d, "resolutionLbl")->text(), QString::fromLatin1(c.label));
        // With one resolution there is no outer domain, so the two factors have nothing to act on
        // and are disabled. The disk multiplier waits for the flat-joint box.
        EXPECT_FALSE(child<QDoubleSpinBox>(d, "outerRadiusFactorDsb")->isEnabled());
        EXPECT_FALSE(child<QDoubleSpinBox>(d, "resolutionFactorDsb")->isEnabled());
        EXPECT_FALSE(child<QDoubleSpinBox>(d, "fjDiskRadiusMultiplierDsb")->isEnabled());
        click(child<QPushButton>(d, "okButton"));
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The members are filled from the widgets when OK is pressed. The caller reads them after
        // the dialog has been accepted, as the Resolution tab does.
        EXPECT_DOUBLE_EQ(d.resolution, c.shown);
        EXPECT_EQ(d.domainCount, 1);
        EXPECT_DOUBLE_EQ(d.outerRadiusFactor, 2.0) << "disabled boxes are returned too";
        EXPECT_DOUBLE_EQ(d.resolutionFactor, 1.33);
        EXPECT_FALSE(d.usesFlatJoint);
        EXPECT_DOUBLE_EQ(d.diskRadiusMultiplier, 0.5);
        EXPECT_EQ(d.contactPoints, 3);
    }
    AddPerfTunnelResolutionDlg d(&model, false, nullptr);
    d.show();
    auto* count = child<QSpinBox>(d, "numberOfResolutionsSb");
    // Two domains need a ratio between them, which opens the factors. Going back to one has to
    // close them again, and both directions are checked because the state follows the count and
    // not just its first change.
    count->setValue(2);
    EXPECT_TRUE(child<QDoubleSpinBox>(d, "outerRadiusFactorDsb")->isEnabled());
    EXPECT_TRUE(child<QLabel>(d, "resolutionFactorLbl")->isEnabled());
    count->setValue(1);
    EXPECT_FALSE(child<QDoubleSpinBox>(d, "resolutionFactorDsb")->isEnabled());
    // The flat-joint box is independent of the number of domains: the count is back at 1 here, and
    // the contact points are still opened.
    click(child<QCheckBox>(d, "flatJointChk"));
    EXPECT_TRUE(child<QSpinBox>(d, "fjNumberContactPointsSb")->isEnabled());
}

// The Resolution tab's "Perf. Tunnels" button opens the dialog; its values nest the domains and
// the tab's table shows them.
TEST(PerfTunnelResolutionDialog, ItsValuesNestTheDomainsAroundEveryTunnel) {
    ZvMainWindow& w = window();
    auto* perfTunnels = w.findChild<QPushButton*>(QStringLiteral("resolutionAddPerfTunnelResBt"));
    auto* table = w.findChild<QTableView*>(QStringLiteral("resolutionSpecTableView"));
    ASSERT_NE(perfTunnels, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(perfTunnels->text(), QStringLiteral("Perf. Tunnels"));
    EXPECT_EQ(perfTunnels->toolTip(), QStringLiteral("Add resolution around perfurated tunnels"));
    // The Resolution tab in front, as the user has it when pressing the button.
    for (QWidget* page = perfTunnels; page->parentWidget() != nullptr; page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()); tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    // The button can be clicked only while its tab is in front. The loop above walks up from the
    // button and brings each enclosing tab page forward, and this assertion confirms the result
    // before the clicks.
    ASSERT_TRUE(perfTunnels->isVisible() && perfTunnels->isEnabled());
    trigger(w.newDatasetAction);
    voduzavavedur::ModelData& model = globalModelData();
    // Set after New dataset, which would replace the description's values. The resolutions typed
    // below stay under these 20 cm.
    model.modelResolution = 20.0;
    voduzavavedur::ZvBorehole borehole;
    voduzavavedur::Segment tunnels;
    tunnels.type = voduzavavedur::Segment::PerforationTunnels;
    // The segment runs four metres straight down and carries one tunnel per unit of length. Only
    // the tip radius of 0.02 m enters the thickness checked below, not the smaller tunnel radius
    // of 0.01 m.
    tunnels.setEnds(kavoro::DVect(0.0, 0.0, 0.0), kavoro::DVect(0.0, 0.0, -4.0));
    tunnels.tunnelsPerLength = 1.0;
    tunnels.tunnelLength = 0.5;
    tunnels.tunnelRadius = 0.01;
    tunnels.tunnelTipRadius = 0.02;
    borehole.segments.push_back(tunnels);
    model.boreholes.assign(1, borehole);
    // The number of tunnels is asked from the same design function and not written down here, so
    // the test does not depend on how tunnels are placed along the segment. At least two are
    // required, so that nesting around more than one tunnel is covered.
    const qsizetype perSegment = voduzavavedur::PerfTunnelDesign::calculatePerforatedTunnels(&tunnels, false).size();
    ASSERT_GE(perSegment, 2);
    // Domains that the new dataset already holds would shift the indices, so the new ones are
    // looked up from this position on.
    const std::size_t before = model.resolutionSpecifications.size();

    whenModal<AddPerfTunnelResolutionDlg>([](AddPerfTunnelResolutionDlg& d) {
        click(child<QPushButton>(d, "cancelButton"));
    });
    click(perfTunnels);
    EXPECT_EQ(model.resolutionSpecifications.size(), before) << "cancel adds nothing";
    EXPECT_FALSE(w.isWindowModified());

    whenModal<AddPerfTunnelResolutionDlg>([](AddPerfTunnelResolutionDlg& d) {
        // The count comes first because the outer domain's factors are enabled only with two
        // resolutions. Typing a resolution factor into a disabled box would have no effect.
        child<QSpinBox>(d, "numberOfResolutionsSb")->setValue(2);
        typeInto(child<QDoubleSpinBox>(d, "resolutionDsb"), QStringLiteral("4"));
        typeInto(child<QDoubleSpinBox>(d, "radiusFactorDsb"), QStringLiteral("3"));
        typeInto(child<QDoubleSpinBox>(d, "resolutionFactorDsb"), QStringLiteral("1.5"));
        click(child<QCheckBox>(d, "flatJointChk"));
        typeInto(child<QSpinBox>(d, "fjNumberContactPointsSb"), QStringLiteral("5"));
        click(child<QPushButton>(d, "okButton"));
    });
    click(perfTunnels);
    // Each tunnel gets one domain per resolution, so two resolutions give twice the number of
    // tunnels. The table's row count is compared with the same sum, which shows that the tab was
    // refreshed after the dialog.
    ASSERT_EQ(model.resolutionSpecifications.size(), before + 2 * perSegment);
    EXPECT_EQ(table->model()->rowCount(), static_cast<int>(before + 2 * perSegment));
    for (qsizetype i = 0; i < 2 * perSegment; ++i) {
        const voduzavavedur::ResolutionSpecification& d = model.resolutionSpecifications[before + i];
        // The order is by domain and not by tunnel: first the inner domains of the tunnels, then
        // their outer ones. Index i therefore belongs to the outer group from perSegment on.
        const bool outer = i >= perSegment;
        // First radius: 3 times the 2 cm tip radius; the outer one twice that.
        EXPECT_DOUBLE_EQ(d.thickness, outer ? 0.24 : 0.12) << i;
        // The inner resolution is the typed 4, the outer one 4 times 1.5, which is 6. The
        // thicknesses are twice the radii: 0.12 m for the 6 cm radius and 0.24 m for the 12 cm
        // one.
        EXPECT_DOUBLE_EQ(d.localResolution, outer ? 6.0 : 4.0) << i;
        EXPECT_TRUE(d.usesFlatJointModel);
        EXPECT_EQ(d.flatJointContactPoints, 5);
    }
    // The domains are the dataset's: New dataset asks before it drops them.
    EXPECT_TRUE(w.isWindowModified()) << qPrintable(w.windowTitle());
    dialogs().clear();
    // The answer is queued before New dataset is triggered, since the question is asked during
    // that call. With Cancel the domains must still be there afterwards.
    dialogs().answerChoice(QStringLiteral("Cancel"));
    w.newDatasetAction->trigger();
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Save changes to the current project?"));
    EXPECT_EQ(model.resolutionSpecifications.size(), before + 2 * perSegment);
    dialogs().clear();
    trigger(w.newDatasetAction);
}

// Works on dialogs built directly on the global description, without a running model. The first
// part presses OK on incomplete entries, the second on valid pressures in both unit systems, and
// the third looks at the fluids on offer.
TEST(ResetLatticeDialog, OkRefusesIncompleteEntriesAndStoresPressuresInTheModelsUnits) {
    voduzavavedur::ModelData& model = globalModelData();
    // These three values prepare the refusals. The time step lies within its range, so it does not
    // add a message to the other cases, and the particle density of 0 is what makes the
    // concentration case fail.
    model.resolutionSpecifications.clear();
    model.simplifiedMaximumTimeStep = 1.0;
    model.proppantSettings.particleDensity = 0.0;
    // Refusals: the warning, the dialog stays open and the record keeps its defaults.
    const struct {
        const char* what;
        // Brings a freshly opened dialog into the refused state. A case whose fault lies in the
        // model's own value leaves the dialog untouched and changes maxFluidTimeStep instead.
        std::function<void(ResetLatticeDlg&)> enter;
        const char* title;
        const char* text;
        // 1.0 lies inside the permitted range of 0 to 1e6. The one case that replaces it by 2e6
        // shows that OK checks this field even though its check box is not ticked.
        double maxFluidTimeStep = 1.0;
    } refusals[] = {
        {"lattice edge 0",
         [](ResetLatticeDlg& d) {
             click(child<QCheckBox>(d, "resetLatticeGridEdgeChk"));
             typeInto(child<QDoubleSpinBox>(d, "latticeGridEdgeDsb"), QStringLiteral("0"));
         },
         "Error", "Please enter a value greater than ZERO for the Lattice edge"},
        {"no balls",
         [](ResetLatticeDlg& d) { click(child<QCheckBox>(d, "plugMostProducingClustersChk")); }, "Error",
         "Please enter a value greater than ZERO for the number of balls that will be injected in the most producing "
         "clusters"},
        {"concentration without a particle density",
         [](ResetLatticeDlg& d) {
             click(child<QCheckBox>(d, "applyProppantConcJointsChk"));
             click(child<QRadioButton>(d, "propConcentrationRb"));
         },
         "Error", "Please populate Proppant Properties on Features/Proppant tab"},
        {"the model's maximum time step out of range, while unchecked", [](ResetLatticeDlg&) {}, "Invalid Entry",
         "Value for 'Maximum Fluid time step' may be in wrong format or outside the range 0 to 1e+06", 2e6},
        {"pressure drop factor out of range",
         [](ResetLatticeDlg& d) {
             click(child<QCheckBox>(d, "simpPressureDropRelaxFactChk"));
             typeInto(child<QLineEdit>(d, "simpPressureDropRelaxFactEdt"), "5");
         },
         "Invalid Entry",
         "Value for 'Simplified regime pressure drop relaxation factor' may be in wrong format or outside the range "
         "1e-08 to 1"},
    };
    for (const auto& r : refusals) {
        // The value goes into the model before the dialog is built, because the dialog takes its
        // proposal from the model at that point.
        model.simplifiedMaximumTimeStep = r.maxFluidTimeStep;
        ResetLatticeDlg d(&model, false, true, nullptr);
        d.show();
        r.enter(d);
        dialogs().clear();
        click(child<QPushButton>(d, "OKButton"));
        // The one-message check also shows that OK stops at the first fault it finds and does not
        // go on to report others.
        ASSERT_EQ(dialogs().asked().size(), 1u) << r.what;
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(r.title)) << r.what;
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(r.text)) << r.what;
        EXPECT_TRUE(d.isVisible()) << r.what;
        // A dialog that was never closed has the result Rejected, so this holds for a refusal as
        // long as OK did not accept it. Together with the visibility check it shows that the
        // dialog is still waiting for input.
        EXPECT_EQ(d.result(), QDialog::Rejected) << r.what;
        // A refused OK must not leave a half-written record. The lattice edge and the
        // concentration are each ticked in one of the cases, and neither flag may have reached the
        // options.
        EXPECT_FALSE(d.resetOptions.resetLatticeGridEdge) << r.what;
        EXPECT_FALSE(d.resetOptions.applyProppantConcentration) << r.what;
    }

    // The pressure cases below expect this number in fluidMaxTimestep, although they do not touch
    // the field: OK hands over the model's time step too.
    model.simplifiedMaximumTimeStep = 1.0;
    // Pressures: MPa shown and Pa stored in SI units; oil-field numbers stored as shown.
    model.fluidSettings.uniformPressure = 2e6;
    // In SI units the model's 2e6 Pa appears as 2 MPa and a typed 5 is stored as 5e6. With the
    // oil-field switch the stored number appears unchanged, 2e6, and a typed 500 is stored as 500.
    const struct {
        bool oilField;
        double shownBefore;
        const char* typed;
        double stored;
        const char* label;
        const char* elevation;
    } pressures[] = {{false, 2.0, "5", 5e6, "Constant pressure (MPa)", "Elevation of ref. point (m)"},
                     {true, 2e6, "500", 500.0, "Constant pressure (psi)", "Elevation of ref. point (ft)  "}};
    for (const auto& p : pressures) {
        ResetLatticeDlg d(&model, p.oilField, true, nullptr);
        d.show();
        auto* pressure = child<QDoubleSpinBox>(d, "resetFluidtoConstPresDsb");
        EXPECT_DOUBLE_EQ(pressure->value(), p.shownBefore);
        EXPECT_EQ(child<QLabel>(d, "constantPressureLbl")->text(), QString::fromLatin1(p.label));
        EXPECT_EQ(child<QLabel>(d, "resetPresGradElevationLbl")->text(), QString::fromLatin1(p.elevation));
        // The pressure box is closed until its check box is ticked. It has to be ticked once so
        // that the value can be typed, and is cleared again before OK.
        EXPECT_FALSE(pressure->isEnabled());
        click(child<QCheckBox>(d, "resetPressureChk"));
        EXPECT_TRUE(pressure->isEnabled());
        typeInto(pressure, QString::fromLatin1(p.typed));
        click(child<QCheckBox>(d, "resetPressureChk"));  // unchecked again: the values are still written
        dialogs().clear();
        click(child<QPushButton>(d, "OKButton"));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The flag and the value are separate: with the box cleared the reset does not touch the
        // pressure, yet the typed value is in the record.
        EXPECT_FALSE(d.resetOptions.resetPressure);
        EXPECT_DOUBLE_EQ(d.resetOptions.uniformPressureValue, p.stored);
        EXPECT_EQ(d.resetOptions.resetPressureType, 3) << "fractures and micro-cracks";
        EXPECT_EQ(d.resetOptions.jointLabels, QStringLiteral("All"));
        EXPECT_FALSE(child<QCheckBox>(d, "resolutionGroupApplyChk")->isEnabled()) << "the model has no domains";
        EXPECT_TRUE(d.resetOptions.conductivityCurveName.isEmpty());
        EXPECT_DOUBLE_EQ(d.resetOptions.fluidMaxTimestep, 1.0);
    }

    // A base fluid other than "NONE" offers exactly the two fluids of the pair.
    model.fluidSettings.baseFluidType = QStringLiteral("Slick");
    model.fluidSettings.highViscosityFluidType = QStringLiteral("Gel");
    {
        // The dialog is built after the fluid names were set, because it fills its list of fluids
        // when it opens. The block ends its life before the fluid settings are put back.
        ResetLatticeDlg d(&model, false, true, nullptr);
        auto* fluids = child<QComboBox>(d, "fluidTypeCb");
        ASSERT_EQ(fluids->count(), 2);
        EXPECT_EQ(fluids->itemText(0), QStringLiteral("Slick"));
        EXPECT_EQ(fluids->itemText(1), QStringLiteral("Gel"));
        // The list is filled but closed, since the dialog opens without a fluid change requested.
        EXPECT_FALSE(fluids->isEnabled());
    }
    // Puts back the fluid settings changed above, so that later tests do not meet the pair of
    // fluids or the pressure of 2e6.
    model.resetFluidDefaults();
    model.fluidSettings.uniformPressure = 0.0;
}

// Opens a copy, in dir, of the kernel tests' small uniaxial press (a calibration run) by Load
// dataset.
void openUniaxialPress(const QTemporaryDir& dir) {
    // The press is copied into the caller's temporary folder, so nothing the program does with the
    // dataset can change the kernel's test data. The caller keeps the folder alive as long as the
    // dataset is in use.
    const QString dataset = dir.filePath(QStringLiteral("press.xml"));
    // QFile::copy does not replace an existing file and reports false then. The assertion returns
    // from this helper alone, which is why the callers check the loaded model themselves.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/uniaxialpress.xml"), dataset));
    // A copied file takes over the permissions of its source. If the test data are read-only, the
    // copy would be too, so the owner's write permission is set explicitly.
    QFile::setPermissions(dataset, QFile::ReadOwner | QFile::WriteOwner);
    dialogs().clear();
    dialogs().answerFile(dataset);
    trigger(window().loadDatasetAction);
}

// The platen velocities of the running model's calibration platen (m/s along z); none
// without a running model or a platen.
std::vector<double> platenVelocities(const voduzavavedur::Kernel& kernel) {
    // Reads the velocities from the lattice nodes and not from the model description, so the tests
    // see what the running model really uses. An empty result stands for no model, no lattice or
    // no platen, and the caller has to tell it apart from equal velocities.
    std::vector<double> out;
    const auto* global = static_cast<const voduzavavedur::Global*>(kernel.getGlobal());
    // Both pointers are checked before use: the kernel has no global object without a model, and a
    // global object may be without a lattice.
    if (global == nullptr || global->lattice() == nullptr) return out;
    const voduzavavedur::SourcePlane* platen = global->lattice()->sourcePlaneIfAny();
    if (platen == nullptr) return out;
    // The platen holds indices into the lattice's nodes, not the nodes themselves, so each one is
    // looked up in the lattice. The z component is the direction in which the platen moves.
    for (const std::int32_t i : platen->nodeIndices) out.push_back(global->L()->getNode(i)->getVelocity(false).z());
    return out;
}

// The calibration velocity of the reset-lattice dialog: offered only for a model in
// calibration mode; typed into the dialog of the window's command on a calibration run, it
// becomes the velocity of the press's platen, and Cancel leaves the platen as it was.
TEST(ResetLatticeDialog, CalibrationVelocityTypedInTheDialogDrivesThePlatenOfTheRunningModel) {
    ZvMainWindow& w = window();
    voduzavavedur::ModelData& model = globalModelData();
    // The mode is switched off before the dialog is built, since the dialog decides at its opening
    // whether the two fields are offered. The block closes this dialog before the press is loaded.
    model.calibrationMode = false;
    {
        ResetLatticeDlg d(&model, false, true, nullptr);
        EXPECT_FALSE(child<QCheckBox>(d, "calibVelChk")->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(d, "calibVelEdt")->isEnabled());
    }

    QTemporaryDir dir;
    openUniaxialPress(dir);
    // Confirms that the press really was loaded, since a failed copy ends the helper without
    // ending this test. The mode now comes from the dataset and not from the assignment above.
    ASSERT_TRUE(globalModelData().calibrationMode) << dialogs().transcript().toStdString();
    // The answer to the run dialog is prepared before Start is triggered, because the dialog comes
    // up during that call.
    fraxotest::answerRunDialog(0.002);
    trigger(w.startSimulationAction);
    // Start returns while the model is still running, so the test waits for two signs of the end:
    // the manager no longer runs and the Start action is enabled again. Reading nodes earlier
    // would meet a moving model.
    ASSERT_TRUE(
        waitFor([&] { return !w.modelManager()->isRunning() && w.startSimulationAction->isEnabled(); }, 120000));
    // Taken before the first reset command as the state to compare with. The nonempty check is
    // needed because the loop over the velocities would pass without a look at one.
    const std::vector<double> before = platenVelocities(*w.kernel());
    ASSERT_FALSE(before.empty()) << dialogs().transcript().toStdString();
    for (const double v : before) EXPECT_EQ(v, -0.05) << "the dataset's calibration velocity";
    dialogs().clear();

    // Prepares the answer for one opening of the dialog: it checks that the fields are offered and
    // empty, enters the velocity and presses the given button. It is called before each trigger of
    // the command.
    const auto enterVelocity = [](const char* typed, const char* button) {
        whenModal<ResetLatticeDlg>([typed, button](ResetLatticeDlg& d) {
            auto* check = child<QCheckBox>(d, "calibVelChk");
            auto* edit = child<QLineEdit>(d, "calibVelEdt");
            EXPECT_TRUE(check->isEnabled());
            EXPECT_TRUE(edit->isEnabled());
            // The field is empty also at the second opening, after a velocity was typed and
            // cancelled. The dialog does not carry an abandoned entry over.
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_EQ(check->text(), QStringLiteral("Reset calibration (z) velocity to:"));
            click(check);
            typeInto(edit, QString::fromLatin1(typed));
            click(child<QPushButton>(d, button));
        });
    };
    // Cancel is tried before OK with the same velocity. In the other order the platen would
    // already move at -0.02 and a cancelled dialog that still applied its entry could not be
    // noticed.
    enterVelocity("-0.02", "CancelButton");
    trigger(w.resetLatticeAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(platenVelocities(*w.kernel()), before);

    enterVelocity("-0.02", "OKButton");
    trigger(w.resetLatticeAction);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(dialogs().asked()[0].text.contains("Calibration velocity was reset to -0.02"))
        << dialogs().transcript().toStdString();
    // The size is compared with the earlier list before the values, so that the loop below covers
    // the whole platen and not a part of it. The equality is exact because the velocity is
    // assigned and not computed.
    const std::vector<double> after = platenVelocities(*w.kernel());
    ASSERT_EQ(after.size(), before.size());
    for (const double v : after) EXPECT_EQ(v, -0.02);
    dialogs().clear();
    trigger(w.newDatasetAction);
}

// The reset's confirmation says when the reset switches the running model's aperture change
// off; a reset that leaves it off, or keeps or turns it on, says nothing of it.
TEST(ResetLatticeDialog, TheConfirmationSaysWhenTheResetSwitchesApertureChangeOff) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    openUniaxialPress(dir);
    ASSERT_TRUE(globalModelData().allowApertureChange) << "the dataset lets apertures change";
    // The model needs to be built and running in the kernel for the reset command, but no
    // simulated time is needed for this check, so the run is asked for with 0.
    fraxotest::answerRunDialog(0.0);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(
        waitFor([&] { return !w.modelManager()->isRunning() && w.startSimulationAction->isEnabled(); }, 120000));
    ASSERT_TRUE(w.kernel()->allowApertureChange()) << dialogs().transcript().toStdString();
    // The cases build on one another, because the model keeps the state of the reset before: on,
    // then off, still off, and on again. The message is expected just for the step from on to off,
    // so the order of the entries matters.
    const struct {
        const char* what;
        bool allow;
        bool said;
    } cases[] = {
        {"kept on", true, false},
        {"switched off", false, true},
        {"left off", false, false},
        {"switched on again", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        whenModal<ResetLatticeDlg>([&c](ResetLatticeDlg& d) {
            auto* allow = child<QCheckBox>(d, "allowApertureChangeCbx");
            // The box opens in the state of the moment, so it is clicked only if it differs from
            // the one wanted. An unconditional click would turn two of the four cases into their
            // opposite.
            if (allow->isChecked() != c.allow) click(allow);
            click(child<QPushButton>(d, "OKButton"));
        });
        dialogs().clear();
        trigger(w.resetLatticeAction);
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        // The confirmation is split into lines and searched for the exact line. A search for the
        // words anywhere in the text could also match a longer sentence about aperture change.
        EXPECT_EQ(dialogs().asked()[0].text.split(QLatin1Char('\n')).contains(QStringLiteral("Aperture change switched off")),
                  c.said)
            << dialogs().transcript().toStdString();
        // The message alone would not show that the switch took effect, so the kernel is asked
        // too. This also makes sure that the next case starts from the state it assumes.
        EXPECT_EQ(w.kernel()->allowApertureChange(), c.allow);
    }
    dialogs().clear();
    trigger(w.newDatasetAction);
}

// The File menu entry (export or import) of the given text.
QAction* fileMenuAction(const char* text) {
    // Searches the window's actions by their full text, including the ampersand that marks the
    // keyboard shortcut, and takes the first match. The callers must therefore give the text
    // exactly as the menu defines it, with its dots and blanks.
    for (QAction* a : window().findChildren<QAction*>())
        if (a->text() == QString::fromLatin1(text)) return a;
    // A text that matches no action is reported here with its name. The null returned afterwards
    // would otherwise not tell which entry was looked for.
    ADD_FAILURE() << "no action " << text;
    return nullptr;
}

// Opens a copy of the radial example (a borehole and the fluid network) with two histories
// added, and runs it for a moment from the Start action.
void runRadialExample(const QTemporaryDir& dir) {
    // Prepares the export tests: it patches two histories into a copy of the example, loads it and
    // runs it briefly, leaving the model in the kernel and the record of dialogs empty. The model
    // stays loaded after the calling test ends.
    ZvMainWindow& w = window();
    dialogs().clear();
    const QString dataset = fraxotest::copyRadialExample(dir.path());
    QByteArray bytes = fraxotest::readAll(dataset);
    // The example's empty histories page, matched to the letter with its line break and
    // indentation. The assertion that follows catches an example that changed its layout; without
    // it the replacement would do nothing and the history exports would lack records.
    const QByteArray none = "<page name=\"histories\">\n      <properties/>";
    ASSERT_TRUE(bytes.contains(none));
    bytes.replace(none, "<page name=\"histories\"><properties><group name=\"history\" prototype=\"yes\"/>"
                        "<group name=\"history 1\"><item name=\"type\" type=\"list\" table=\"history\">x-velocity"
                        "</item><item name=\"reference point east\">-1.5</item><item name=\"reference point north\">0"
                        "</item><item name=\"reference point up\">-1.5</item></group><group name=\"history 2\">"
                        "<item name=\"type\" type=\"list\" table=\"history\">Fluid Pressure</item></group>"
                        "</properties>");
    QFile f(dataset);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed explicitly, because the file object lives on to the end of the function while the
    // dataset is loaded a few lines further down.
    f.close();
    dialogs().answerFile(dataset);
    trigger(w.loadDatasetAction);
    // Histories every few cycles, so that the short run records some.
    const int sampling = w.histSamplingInterval();
    // The interval belongs to the window and not to the dataset, so it outlasts this test. The old
    // value is kept above and put back after the run.
    w.setHistSamplingInterval(5);
    fraxotest::answerRunDialog(0.0002);
    trigger(w.startSimulationAction);
    // The outcome is stored and not asserted at once, so that the sampling interval is restored
    // even if the run does not end in time. The assertion on it follows after that.
    const bool ended =
        waitFor([&] { return !w.modelManager()->isRunning() && w.startSimulationAction->isEnabled(); }, 300000);
    w.setHistSamplingInterval(sampling);
    ASSERT_TRUE(ended);
    ASSERT_NE(w.kernel()->getGlobal(), nullptr) << dialogs().transcript().toStdString();
    dialogs().clear();
}

// Exports one model twice per case: once through the dialog reached from the File menu and once by
// calling the kernel with the arguments that the dialog's state stands for. Equal files show that
// the dialog passes its options on correctly. Where the short run has nothing to export, both ways
// must agree in writing no file.
TEST(ExportDialogs, EachWritesTheFileOfTheKernelsExportCalledDirectly) {
    QTemporaryDir dir;
    runRadialExample(dir);
    voduzavavedur::Kernel& kernel = *window().kernel();
    bool canceled = false;
    // An export grid of 1 m blocks over the example's 3 m box.
    const QString grid = dir.filePath(QStringLiteral("blocks.grid"));
    // The pairs are lower and upper bounds for the three axes, 3 m each way, so an edge of 1 m
    // gives three blocks along each axis. The grid file is an input for the cases that export per
    // grid block.
    kavoro::DCube extent(-3.0, 0.0, -1.5, 1.5, -3.0, 0.0);
    kernel.createGridFile(grid, false, extent, 1.0, false, &canceled);
    ASSERT_GT(QFileInfo(grid).size(), 0);
    const auto useGrid = [grid](ExportDlg& d) { typeInto(child<QLineEdit>(d, "filenameGridEdt"), grid); };
    // Reads the blocks back from the grid file for the direct calls. The dialog also starts from
    // the file, so both sides use the centroids as the file gives them.
    const auto blocks = [&] {
        QVector<voduzavavedur::GridCentroid> zones;
        EXPECT_TRUE(kernel.getExportGridCentroids(false, grid, 1.0, zones, &canceled));
        return zones;
    };
    // options brings the dialog into the state whose meaning direct spells out as arguments, so
    // the two have to be changed together. mustWrite marks the exports for which the example
    // certainly has data; for the others it is enough that both sides agree.
    const struct {
        const char* what;
        const char* action;
        std::function<void(ExportDlg&)> options;
        std::function<bool(const QString&)> direct;
        bool mustWrite;
    } cases[] = {
        {"histories", "&History...", [](ExportDlg&) {},
         [&](const QString& f) { return kernel.exportHistory("Export History", f, 0.0, false, &canceled); }, true},
        {"histories in global coordinates", "&History...",
         [](ExportDlg& d) { click(child<QCheckBox>(d, "usesGlobalCoordinatesCbx")); },
         [&](const QString& f) { return kernel.exportHistory("Export History", f, 0.0, true, &canceled); }, true},
        {"microseismic events", "&Microseismicity...", [](ExportDlg&) {},
         [&](const QString& f) { return kernel.exportAcousticEmissions(f, false, &canceled); }, false},
        {"fluid joints as CSV with a cap and a time window", "&Fluid elements (pre-existing joints/DFN)...",
         [](ExportDlg& d) {
             // The cap, 0.001, and the end of the time window, 1, appear again in the direct call.
             // The window's start is left at the dialog's own value, for which the direct call
             // gives 0.
             click(child<QCheckBox>(d, "useThisApertureCap"));
             typeInto(child<QDoubleSpinBox>(d, "conductivityApertureCapDsb"), "0.001");
             typeInto(child<QDoubleSpinBox>(d, "filterFinalTimeDsb"), "1");
         },
         [&](const QString& f) { return kernel.exportFluidElementsCSV(f, 0.001, 0.0, 1.0, &canceled); }, false},
        // The dialog opens on the listing per grid block: unticking the grid lists the springs.
        {"microcracks per spring", "&Microcracks ...",
         [](ExportDlg& d) {
             click(child<QCheckBox>(d, "usesExportGridCbx"));
             click(child<QCheckBox>(d, "useQuotesInTextChk"));
         },
         [&](const QString& f) {
             return kernel.exportMicrocracksCSVSprings(false, f, false, false, -1.0, false, 0.5, false, &canceled);
         },
         true},
        {"microcracks as fractures", "&Microcracks ...",
         [](ExportDlg& d) {
             click(child<QRadioButton>(d, "fracmanFormatBt"));
             EXPECT_FALSE(child<QGroupBox>(d, "exportGridGb")->isEnabled());
         },
         [&](const QString& f) {
             return kernel.exportMicrocracksToFracman(f, false, false, -1.0, false, 0.5, &canceled);
         },
         false},  // the short run breaks no spring: both refuse alike
        {"matrix per grid block", "Matri&x (intact springs)...", useGrid,
         [&](const QString& f) { return kernel.exportMatrixCSVGrid(f, blocks(), &canceled); }, true},
        {"microcracks per grid block", "&Microcracks ...", useGrid,
         [&](const QString& f) {
             return kernel.exportMicrocracksCSVGrid(f, blocks(), true, -1.0, false, 0.5, false, &canceled);
         },
         true},
        {"matrix per spring", "Matri&x (intact springs)...",
         [](ExportDlg& d) { click(child<QCheckBox>(d, "usesExportGridCbx")); },
         [&](const QString& f) { return kernel.exportMatrixCSVSprings(f, &canceled); }, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        // The two files of a case carry the same number. The counter is raised in the second name,
        // so both lines have to stay in this order.
        const QString fromDialog = dir.filePath(QStringLiteral("dialog%1.csv").arg(index));
        const QString direct = dir.filePath(QStringLiteral("direct%1.csv").arg(index++));
        QString status;
        bool opened = false;
        // Works on the dialog while it is open: options, file name, export, and then the state of
        // the buttons after the export. The status text is copied because the text box disappears
        // with the dialog.
        whenModal<ExportDlg>([&](ExportDlg& d) {
            opened = true;
            c.options(d);
            typeInto(child<QLineEdit>(d, "filenameEdt"), fromDialog);
            click(child<QPushButton>(d, "exportBt"));
            status = child<QPlainTextEdit>(d, "resultsEdt")->toPlainText();
            EXPECT_TRUE(child<QPushButton>(d, "exportBt")->isEnabled()) << c.what;
            // During an export the cancel button is the enabled one. After the export click has
            // returned the dialog has to be idle again, with Export enabled and its cancel button
            // disabled.
            EXPECT_FALSE(child<QPushButton>(d, "cancelExportBt")->isEnabled()) << c.what;
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction(c.action));
        ASSERT_TRUE(opened) << c.what;
        EXPECT_TRUE(dialogs().asked().empty()) << c.what << ": " << dialogs().transcript().toStdString();
        EXPECT_FALSE(status.isEmpty()) << c.what << ": the kernel's status lines reach the dialog";
        // The direct export runs after the dialog has closed, on the same unchanged model, so a
        // difference in the files comes from the arguments and not from the state of the model.
        const bool written = c.direct(direct);
        if (c.mustWrite) {
            ASSERT_TRUE(written) << c.what << "\n" << status.toStdString();
        }
        // Existence is compared with the kernel's own answer. If the kernel refuses to write, the
        // dialog must not leave a file behind either, and the reverse.
        EXPECT_EQ(QFileInfo::exists(fromDialog), written) << c.what << "\n" << status.toStdString();
        if (written) {
            const QByteArray expected = fraxotest::readAll(direct);
            EXPECT_GT(expected.size(), 0) << c.what;
            // The comparison is wrapped into a truth value on purpose: EXPECT_EQ would print both
            // files in full when they differ.
            EXPECT_TRUE(fraxotest::readAll(fromDialog) == expected) << c.what;
        }
    }
}

// The history export offers "All" and every stage that the boreholes' schedules name, in
// schedule order, and exports the records from the chosen stage's start, in seconds also when
// the description holds the schedule in minutes.
TEST(ExportDialogs, HistoryStagesComeFromTheSchedulesAndTheChosenStageStartsTheExport) {
    // Changes the schedule in the description of the loaded example while the model is in the
    // kernel. The dialog reads its stages from the description, and the exported records come from
    // the run that is already finished.
    QTemporaryDir dir;
    runRadialExample(dir);
    voduzavavedur::ModelData& model = globalModelData();
    ASSERT_FALSE(model.boreholes.empty());
    std::vector<voduzavavedur::InjectionRate>& rows = model.boreholes.front().injectionRates;
    ASSERT_FALSE(rows.empty());
    // A copy of the rows, since the reference above points into the model itself. The original
    // schedule is put back before the direct export.
    const auto keptRows = rows;
    rows.front().stageName = QStringLiteral("Stage 1");
    // The second row is a copy of the first with another name and start, so the rest of it stays
    // valid. The third row copies that one and loses its name: it has to be missing from the list
    // of stages.
    voduzavavedur::InjectionRate second = rows.front();
    second.stageName = QStringLiteral("Stage 2");
    second.startTime = 0.0001;
    rows.push_back(second);
    voduzavavedur::InjectionRate unnamed = second;
    unnamed.stageName.clear();
    rows.push_back(unnamed);

    // Opens the history export and returns the entries of its stage list as pairs of text and
    // start time. The start is stored as the entry's data, so the test sees the number that the
    // export will use.
    const auto offered = [&] {
        QList<QPair<QString, double>> entries;
        whenModal<ExportDlg>([&](ExportDlg& d) {
            auto* stages = child<QComboBox>(d, "stagesCb");
            EXPECT_EQ(stages->currentText(), QStringLiteral("All"));
            for (int i = 0; i < stages->count(); ++i) entries.append({stages->itemText(i), stages->itemData(i).toDouble()});
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction("&History..."));
        return entries;
    };
    const double firstStart = rows.front().startTime;
    // All comes first with the start 0, followed by the named rows in schedule order. The row
    // without a name adds no entry, so three are left out of one fixed entry and three rows.
    EXPECT_EQ(offered(), (QList<QPair<QString, double>>{{"All", 0.0}, {"Stage 1", firstStart}, {"Stage 2", 0.0001}}));
    // With field units on, the schedule's times count as minutes. The second stage's 0.0001 then
    // means 0.006 seconds, and the list has to offer the converted value. The switch is turned
    // back at once, before the exports.
    model.useFieldUnits = true;
    const QList<QPair<QString, double>> inMinutes = offered();
    model.useFieldUnits = false;
    ASSERT_EQ(inMinutes.size(), 3);
    EXPECT_DOUBLE_EQ(inMinutes[2].second, 0.006);

    const QString all = dir.filePath(QStringLiteral("all.csv"));
    const QString staged = dir.filePath(QStringLiteral("stage2.csv"));
    const QString direct = dir.filePath(QStringLiteral("direct.csv"));
    // Index 0 is All and index 2 the second named stage. The two exports differ in nothing else,
    // so their files can be compared by size below.
    for (const auto& [file, stage] : {std::pair{all, 0}, std::pair{staged, 2}}) {
        // The loop's names are captured by explicit copies, because names from a structured
        // binding cannot be captured directly before C++20.
        whenModal<ExportDlg>([&, file = file, stage = stage](ExportDlg& d) {
            child<QComboBox>(d, "stagesCb")->setCurrentIndex(stage);
            typeInto(child<QLineEdit>(d, "filenameEdt"), file);
            click(child<QPushButton>(d, "exportBt"));
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction("&History..."));
    }
    rows = keptRows;
    bool canceled = false;
    ASSERT_TRUE(window().kernel()->exportHistory("Export History", direct, 0.0001, false, &canceled));
    // The staged export must equal a direct one that starts at 0.0001, the start of the second
    // stage. The comparison with the full export then shows that the start really left records
    // out.
    EXPECT_EQ(fraxotest::readAll(staged), fraxotest::readAll(direct));
    EXPECT_LT(fraxotest::readAll(staged).size(), fraxotest::readAll(all).size())
        << "the records before the stage's start are left out";
}

// A name typed into the program's own file dialog without an extension gets the extension of
// the filter offered: the history export under "*.csv" writes "radial_hist.csv" for
// "radial_hist", a name with an extension of its own keeps it, and the fluid elements in the
// Fracman format get ".fab".  A name typed into the export dialog's own field gets it the same
// way, and the field shows the name written.
TEST(ExportDialogs, ANameTypedWithoutExtensionTakesTheExtensionOfTheFilter) {
    // Goes through file names with and without an extension, by way of the file dialog and by way
    // of the export dialog's own field. Each case compares the name in the field with the expected
    // one and, where an export is made, checks that the file exists under that name.
    QTemporaryDir dir;
    runRadialExample(dir);
    // The entry for the Fracman format checks the completed name alone and does not export. The
    // flag inField is left out for names entered through Browse and stated for those typed into
    // the field.
    const struct {
        const char* action;
        std::function<void(ExportDlg&)> options;
        const char* typed;
        const char* chosen;
        bool exports;
        bool inField = false;  // typed into the dialog's own field, not through Browse
    } cases[] = {
        {"&History...", [](ExportDlg&) {}, "radial_hist", "radial_hist.csv", true},
        {"&History...", [](ExportDlg&) {}, "radial_hist.txt", "radial_hist.txt", true},
        {"&Fluid elements (pre-existing joints/DFN)...",
         [](ExportDlg& d) { click(child<QRadioButton>(d, "fracmanFormatBt")); }, "joints", "joints.fab", false},
        {"&History...", [](ExportDlg&) {}, "typed_hist", "typed_hist.csv", true, true},
        {"&History...", [](ExportDlg&) {}, "typed_hist.txt", "typed_hist.txt", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case saves into an empty folder of its own: no file there that the dialog would
        // offer to complete the name with, or ask to replace.
        const QString folder = dir.filePath(QStringLiteral("case%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The file dialog opens in the folder kept under this setting, so a bare name typed there
        // ends up in the case's own folder.
        QSettings().setValue(QStringLiteral("ZvGui/path"), folder);
        QString field;
        whenModal<ExportDlg>([&](ExportDlg& d) {
            c.options(d);
            // For a name typed into the field the extension is added at the export, so the field
            // is read after the click on Export and before the dialog closes.
            if (c.inField) {
                typeInto(child<QLineEdit>(d, "filenameEdt"), QDir(folder).filePath(QString::fromLatin1(c.typed)));
                click(child<QPushButton>(d, "exportBt"));
                field = child<QLineEdit>(d, "filenameEdt")->text();
                click(child<QPushButton>(d, "cancelBt"));
                return;
            }
            // Browse opens the program's own file dialog; the user types the name and Enter.
            didodave::DialogService* scripted = didodave::DialogService::install(nullptr);
            // The scripted answers were switched off just above, so Browse opens a real file
            // dialog. Its handler is registered inside the export dialog's one, as the file dialog
            // comes up on top of it.
            whenModal<QFileDialog>([&](QFileDialog& files) {
                // fileNameEdit is the name of the input line in Qt's own file dialog. A file
                // dialog drawn by the platform has no such child, which is reported, and the
                // dialog is then rejected so that the test can go on.
                auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name == nullptr) {
                    ADD_FAILURE() << "the file dialog has no name field";
                    files.reject();
                    return;
                }
                typeInto(name, QString::fromLatin1(c.typed));
                QTest::keyClick(name, Qt::Key_Return);
            });
            click(child<QPushButton>(d, "browseBt"));
            // The scripted service is put back right after Browse, because the export that follows
            // may ask something, and the remaining cases need the scripted answers too.
            didodave::DialogService::install(scripted);
            field = child<QLineEdit>(d, "filenameEdt")->text();
            if (c.exports) click(child<QPushButton>(d, "exportBt"));
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction(c.action));
        EXPECT_EQ(field, QDir(folder).filePath(QString::fromLatin1(c.chosen)));
        if (c.exports) {
            EXPECT_GT(QFileInfo(QDir(folder).filePath(QString::fromLatin1(c.chosen))).size(), 0);
        }
        // Where the name was completed, the file must not exist under the typed name as well. For
        // names that already had an extension the two are equal and the check would contradict the
        // one above.
        if (qstrcmp(c.typed, c.chosen) != 0) {
            EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(c.typed))));
        }
    }
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
}

// These menu entries have no dialog of options: each asks for a file and writes. The file from the
// menu is compared with a direct kernel export, and the folder chosen has to end up in the
// settings.
TEST(DirectExports, EachAsksForACsvFileRemembersItsFolderAndWritesTheKernelsFile) {
    QTemporaryDir dir;
    runRadialExample(dir);
    voduzavavedur::Kernel& kernel = *window().kernel();
    const QString folder = dir.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two of the entries have nothing to export in this example and one depends on the run. For
    // these the test asks for agreement between menu and kernel, whether a file appears or not.
    const struct {
        const char* action;
        std::function<bool(const QString&)> direct;
        bool mustWrite;
    } cases[] = {
        {"&Clusters", [&](const QString& f) { return kernel.exportClusters(f); }, false},  // no cluster here
        {"&Displacement history",
         [&](const QString& f) {
             // This export gives no result value, so the existence of the file stands in for it.
             // The converted name is a temporary that lives until the call has returned.
             kernel.exportDispHistory("Export Displacement History", f.toLatin1().constData());
             return QFileInfo::exists(f);
         },
         false},  // the example records no displacement history
        {"&Joint normal displacement", [&](const QString& f) { return kernel.exportJointDisplacement(f); }, false},
        {"&Nodes", [&](const QString& f) { return kernel.exportNodes(f); }, true},
        {"&Pipes", [&](const QString& f) { return kernel.exportPipes(f); }, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString fromMenu = QDir(folder).filePath(QStringLiteral("menu%1.csv").arg(index));
        const QString direct = dir.filePath(QStringLiteral("direct%1.csv").arg(index++));
        dialogs().clear();
        // The name is queued before the trigger, and the record was emptied before that, so the
        // captions read below list the one file dialog of this entry.
        dialogs().answerFile(fromMenu);
        trigger(fileMenuAction(c.action));
        EXPECT_EQ(dialogs().fileCaptions(), QStringList{QStringLiteral("Save As")}) << c.action;
        // The folder is checked also for entries that wrote nothing: the choice of a file is what
        // is remembered, not the success of the export.
        EXPECT_EQ(QSettings().value(QStringLiteral("ZvGui/path")).toString(), QDir(folder).absolutePath()) << c.action;
        const bool written = c.direct(direct);
        if (c.mustWrite) {
            ASSERT_TRUE(written) << c.action;
        }
        EXPECT_EQ(QFileInfo::exists(fromMenu), written) << c.action;
        if (written) {
            EXPECT_GT(QFileInfo(direct).size(), 0) << c.action;
            EXPECT_EQ(fraxotest::readAll(fromMenu), fraxotest::readAll(direct)) << c.action;
        }
    }
    // Cancel writes nothing and keeps the remembered folder.
    QSettings().setValue(QStringLiteral("ZvGui/path"), dir.path());
    dialogs().clear();
    // An empty name stands for a cancelled file dialog. The setting was put to another folder
    // above, so a cancelled export that still stored a folder would be noticed.
    dialogs().answerFile(QString());
    trigger(fileMenuAction("&Nodes"));
    EXPECT_EQ(QSettings().value(QStringLiteral("ZvGui/path")).toString(), dir.path());
    // Without a sub-lattice the sub-lattice exports warn and ask for no file.
    for (const char* action : {"&Sub-lattice nodes", "&Sub-lattice springs"}) {
        dialogs().clear();
        trigger(fileMenuAction(action));
        // The message comes in place of the file dialog and not after it. A user is thus not asked
        // for a name for an export that cannot be made.
        EXPECT_TRUE(dialogs().fileCaptions().isEmpty()) << action;
        ASSERT_EQ(dialogs().asked().size(), 1u) << action;
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Error"));
        EXPECT_TRUE(dialogs().asked().front().text.endsWith(QStringLiteral(": Sub-lattice is not active\n")))
            << dialogs().asked().front().text.toStdString();
    }
    dialogs().clear();
}

// Presses Export with one entry missing or contradictory per case. The dialog must answer with a
// single message, stay open in its idle state and write no file.
TEST(ExportDialogs, IncompleteEntriesAreRefusedAndWriteNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    const struct {
        const char* what;
        const char* action;
        std::function<void(ExportDlg&)> enter;
        const char* text;
    } cases[] = {
        {"no file name", "&History...", [](ExportDlg&) {}, "Please enter a file name"},
        {"end before start", "&Fluid elements (pre-existing joints/DFN)...",
         [&](ExportDlg& d) {
             // The file name is valid here, so the check of the times is reached: a window from 5
             // to 4 ends before it begins.
             typeInto(child<QLineEdit>(d, "filenameEdt"), file);
             typeInto(child<QDoubleSpinBox>(d, "filterInitialTimeDsb"), "5");
             typeInto(child<QDoubleSpinBox>(d, "filterFinalTimeDsb"), "4");
         },
         "End time cannot be less than initial time"},
        {"grid without a file", "Matri&x (intact springs)...",
         [&](ExportDlg& d) { typeInto(child<QLineEdit>(d, "filenameEdt"), file); },
         "Please enter a export grid file name"},
        {"empty grid file", "&Microcracks ...",
         [&](ExportDlg& d) {
             typeInto(child<QLineEdit>(d, "filenameEdt"), file);
             // Opening the file for writing creates it with size 0, and nothing is written to it.
             // The grid check has to refuse such a file like a missing one.
             QFile empty(dir.filePath("empty.grid"));
             EXPECT_TRUE(empty.open(QIODevice::WriteOnly));
             typeInto(child<QLineEdit>(d, "filenameGridEdt"), empty.fileName());
         },
         "Export grid file is invalid, has size 0 or may not exist"},
        {"multiplier 0, even for fractures and before the file name", "&Microcracks ...",
         [&](ExportDlg& d) {
             // No file name is entered in this case. That the message is about the multiplier
             // shows that it is checked before the name, and choosing the Fracman format does not
             // switch the check off.
             click(child<QRadioButton>(d, "fracmanFormatBt"));
             child<QDoubleSpinBox>(d, "explortGridMultilierDsb")->setValue(0.0);
         },
         "Multiplier is set to 0.0. This will cause all vertices in the grig to be set to 0.0"},
    };
    for (const auto& c : cases) {
        bool opened = false;
        whenModal<ExportDlg>([&](ExportDlg& d) {
            opened = true;
            c.enter(d);
            // Emptied after the entries were made and just before Export, so that the one message
            // counted below is the answer to the click.
            dialogs().clear();
            click(child<QPushButton>(d, "exportBt"));
            EXPECT_TRUE(d.isVisible()) << c.what;
            EXPECT_TRUE(child<QPushButton>(d, "exportBt")->isEnabled()) << c.what;
            EXPECT_FALSE(child<QPushButton>(d, "cancelExportBt")->isEnabled()) << c.what;
            // Closes the dialog that the refusal left open. Without it the trigger below would not
            // return.
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction(c.action));
        ASSERT_TRUE(opened) << c.what;
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid entry")) << c.what;
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.text)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(file)) << c.what;
    }
    trigger(window().newDatasetAction);
}

// The microcrack export opens on the listing per grid block, with the per-spring filters and
// quoting waiting for the grid to be unticked; the format and the sub-grid switch the rest.
TEST(ExportDialogs, MicrocrackOptionsFollowTheGridTheFormatAndTheSubGrid) {
    // Clicks through the microcrack dialog once and reads which fields are open after each step.
    // Nothing is exported, so the test needs no particular model.
    bool opened = false;
    whenModal<ExportDlg>([&](ExportDlg& d) {
        opened = true;
        // Looks a widget up by name and tells whether it can be used. isEnabled also gives false
        // when an enclosing group is disabled, which is why closing the group box is enough for
        // the fields inside it.
        const auto enabled = [&d](const char* name) { return d.findChild<QWidget*>(QLatin1String(name))->isEnabled(); };
        // The two lists are opposites: with the grid ticked the first is open and the second
        // closed, and without it the other way round. A field added to the dialog for one of the
        // two listings belongs in the matching list.
        const char* const gridWidgets[] = {"filenameGridEdt", "explortGridMultilierDsb", "usesGlobalCoordinatesCbx",
                                           "includeNaturalFracturesCbx", "includeOpenFracturesCbx"};
        const char* const springWidgets[] = {"connectedCkb", "proppedCkb", "useQuotesInTextChk"};
        EXPECT_TRUE(child<QRadioButton>(d, "formatCSVBt")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "usesExportGridCbx")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "includeNaturalFracturesCbx")->isChecked());
        for (const char* w : gridWidgets) EXPECT_TRUE(enabled(w)) << w;
        for (const char* w : springWidgets) EXPECT_FALSE(enabled(w)) << w;
        EXPECT_FALSE(enabled("connectivityThresholdDsb"));

        click(child<QCheckBox>(d, "usesExportGridCbx"));
        for (const char* w : gridWidgets) EXPECT_FALSE(enabled(w)) << w;
        for (const char* w : springWidgets) EXPECT_TRUE(enabled(w)) << w;
        // The Fracman format closes the whole grid group. Returning to CSV opens it again with the
        // grid still unticked, so the quoting box has to be open at once.
        click(child<QRadioButton>(d, "fracmanFormatBt"));
        EXPECT_FALSE(enabled("exportGridGb"));
        click(child<QRadioButton>(d, "formatCSVBt"));
        EXPECT_TRUE(enabled("exportGridGb"));
        EXPECT_TRUE(enabled("useQuotesInTextChk"));
        // Ticking the grid again must bring back the state of the opening, with the per-spring
        // fields closed.
        click(child<QCheckBox>(d, "usesExportGridCbx"));
        for (const char* w : springWidgets) EXPECT_FALSE(enabled(w)) << w;
        click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("&Microcracks ..."));
    EXPECT_TRUE(opened);
}

// The study dialog and the two exports with an aperture cap follow the set-up page's check
// boxes as the page shows them when they open, also before the page has been stored into the
// model description: a box just ticked on the page offers the cap and the sub-grid export.
TEST(SetupPageSwitches, TheStudyAndTheExportsFollowThePageAsItShows) {
    // Sets the page's two boxes and the description to opposite states and opens the study and two
    // export dialogs in turn. Each must follow the page. Both states are gone through, so a dialog
    // that shows a fixed state fails in one of them.
    ZvMainWindow& w = window();
    ZvGui& page = *w.setupPage();
    voduzavavedur::ModelData& model = globalModelData();
    auto* allow = child<QCheckBox>(page, "allowApertureChangeCbx");
    auto* subGrid = child<QCheckBox>(page, "subGridActiveChk");
    // The page and the description are put back afterwards: later cases use the loaded model.
    const bool pageAllow = allow->isChecked(), pageSubGrid = subGrid->isChecked();
    const bool modelAllow = model.allowApertureChange, modelSubGrid = model.subgridActive;
    const auto enabled = [](QDialog& d, const char* name) { return d.findChild<QWidget*>(QLatin1String(name))->isEnabled(); };
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "page boxes ticked" : "page boxes cleared");
        allow->setChecked(on);
        subGrid->setChecked(on);
        // The description still holds the other state: the page has not been stored.
        model.allowApertureChange = !on;
        model.subgridActive = !on;
        // The unit switch is read from the page as well, because the title of the study's cap
        // group follows it. The test accepts either unit and does not change the setting.
        const bool fieldUnits = child<QCheckBox>(page, "useFieldUnitsChk")->isChecked();

        // The four findings are collected while the dialogs are open and compared at the end of
        // the round. The struct is made anew each time, so a dialog that did not open leaves false
        // and fails in the ticked round.
        struct {
            bool study = false, fluidJoints = false, microcracks = false, subGrid = false;
        } cap;
        whenModal<ParametricStudyDlg>([&](ParametricStudyDlg& d) {
            auto* microcracks = child<QCheckBox>(d, "outputMicrocrackCbx");
            // The microcrack output is ticked before the cap group is looked at, whatever state
            // the study opened in, so that the page's aperture switch is what decides between the
            // two rounds.
            if (!microcracks->isChecked()) click(microcracks);
            cap.study = enabled(d, "apertureCapGb");
            EXPECT_EQ(child<QGroupBox>(d, "apertureCapGb")->title(), fieldUnits
                                                           ? QStringLiteral("Aperture cap for conductivity computation (in)")
                                                           : QStringLiteral("Aperture cap for conductivity computation (m)"));
            click(child<QPushButton>(d, "cancelButton"));
        });
        trigger(w.findChild<QAction*>(QStringLiteral("paramStudyAction")));
        whenModal<ExportDlg>([&](ExportDlg& d) {
            cap.fluidJoints = enabled(d, "apetureCapGb");
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction("&Fluid elements (pre-existing joints/DFN)..."));
        whenModal<ExportDlg>([&](ExportDlg& d) {
            cap.microcracks = enabled(d, "apetureCapGb");
            cap.subGrid = enabled(d, "subGridActiveChk");
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction("&Microcracks ..."));
        EXPECT_EQ(cap.study, on);
        EXPECT_EQ(cap.fluidJoints, on);
        EXPECT_EQ(cap.microcracks, on);
        EXPECT_EQ(cap.subGrid, on);
    }
    // The page goes first and the description second, so that a store caused by the boxes cannot
    // overwrite the restored description.
    allow->setChecked(pageAllow);
    subGrid->setChecked(pageSubGrid);
    model.allowApertureChange = modelAllow;
    model.subgridActive = modelSubGrid;
}

// Writes a small input file and returns its full path. An existing file of the same name is
// replaced, which loops use to reuse one name. The file is closed when the function returns, so a
// reader sees the complete text.
QString writeFixture(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// Imports through the File menu's entry: the file, the mode, then Import (or File info first).
void importEvents(const QString& file, bool append, bool infoFirst = false,
                  std::function<void(ImportMicroseismicEventsDlg&)> after = {}) {
    // Fills the import dialog with fixed values: a multiplier of 0.3048 and the reference point
    // (100, 200, -50), from which the positions in the tests are computed. after is called once
    // Import was pressed, while the dialog object still exists.
    bool opened = false;
    whenModal<ImportMicroseismicEventsDlg>([&](ImportMicroseismicEventsDlg& d) {
        opened = true;
        typeInto(child<QLineEdit>(d, "filenameEdt"), file);
        typeInto(child<QDoubleSpinBox>(d, "locMultiplierDsb"), "0.3048");
        typeInto(child<QDoubleSpinBox>(d, "refEastDsb"), "100");
        typeInto(child<QDoubleSpinBox>(d, "refNorthDsb"), "200");
        typeInto(child<QDoubleSpinBox>(d, "refUpDsb"), "-50");
        click(child<QRadioButton>(d, append ? "appendExintingDatasetRb" : "newDataSetRb"));
        if (infoFirst) click(child<QPushButton>(d, "infoBt"));
        click(child<QPushButton>(d, "okBt"));
        if (after) after(d);
        // A successful import closes the dialog by itself, a refused one leaves it open. The
        // cancel is therefore conditional, and it is needed after a refusal so that the trigger
        // below can return.
        if (d.isVisible()) click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("Microseismic events"));
    EXPECT_TRUE(opened);
}

TEST(MicroseismicEventImport, ReadsEveryRowOrNothingAtAll) {
    QTemporaryDir dir;
    // The window has to exist before the facade is used: the static pointer asserted on the next
    // line is set up with it.
    window();
    ASSERT_NE(voduzavavedur::LatticeInterface::me_, nullptr);
    auto& facade = *voduzavavedur::LatticeInterface::me_;
    // A reference to the list the program itself works on. It is emptied first, so that the
    // numbers in the messages start from zero.
    QVector<voduzavavedur::MicroseismicEvent>& events = *facade.microseismicEvents();
    events.clear();
    // The three rows use commas, semicolons and tabs as separators and both forms of the date,
    // with slashes and with hyphens. The second row is the earliest event, half a minute in the
    // file's order after nothing else, so the first row cannot pass for the reference time.
    const QString good = writeFixture(dir, "events.csv",
                                      "X,Y,Z,Date,Time,Amplitude,Stage\n"
                                      "1000, 2000, -3000, 10/15/2012, 13:45:30.250, 0.5, 2\n"
                                      "1000;2000;-3000;10-15-2012;13:45:29.5;1.5;3\n"
                                      "0\t0\t0\t10-15-2012\t13:46:00.000\t2\t4\n");
    dialogs().clear();
    // File info first: the earliest event becomes the reference time the import stores.
    importEvents(good, false, true);
    ASSERT_EQ(events.size(), 3) << dialogs().transcript().toStdString();
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Task completed"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Read 5 lines and 3 MS events.\nThere are  now 3 MS events."));
    // Positions are multiplied first and the reference point is subtracted afterwards: 1000 times
    // 0.3048 less 100 is 204.8, and -3000 times 0.3048 plus 50 is -864.4. The tolerance allows for
    // rounding in the product.
    EXPECT_NEAR(events[0].pos().x(), 204.8, 1e-9);
    EXPECT_NEAR(events[0].pos().y(), 409.6, 1e-9);
    EXPECT_NEAR(events[0].pos().z(), -864.4, 1e-9);
    const QDateTime when(QDate(2012, 10, 15), QTime(13, 45, 30, 250));
    EXPECT_EQ(events[0].dateTime(), when);
    EXPECT_EQ(events[1].dateTime(), QDateTime(QDate(2012, 10, 15), QTime(13, 45, 29, 5))) << "\".5\" is 5 ms";
    EXPECT_DOUBLE_EQ(events[1].amp(), 1.5);
    EXPECT_EQ(events[2].stage(), 4);
    // The last row has its position at 0, so the multiplier has no effect and minus the reference
    // point remains, -100 in x.
    EXPECT_NEAR(events[2].pos().x(), -100.0, 1e-9);
    EXPECT_EQ(*facade.microseismicEventReferenceTime(), QDateTime(QDate(2012, 10, 15), QTime(13, 45, 29, 5)));

    dialogs().clear();
    // The same file once more, now in append mode and without File info. The message counts the
    // events read and those in the list apart: 3 and 6.
    importEvents(good, true);
    ASSERT_EQ(events.size(), 6);
    EXPECT_EQ(dialogs().asked().back().text, QStringLiteral("Read 5 lines and 3 MS events.\nThere are  now 6 MS events."));
    // A copy of the reference time, against which the refused imports below are compared. A
    // pointer to the facade's value would change along with it.
    const QDateTime reference = *facade.microseismicEventReferenceTime();

    // Malformed files: the message, and neither the list nor the reference time changes, in
    // either mode; the dialog stays open.
    const struct {
        const char* what;
        QString file;
        const char* title;
        QString text;
    } bad[] = {
        {"a short row after good ones",
         writeFixture(dir, "short.csv", "h h h h h h h\n1 2 3 10-15-2012 13:45:30.250 1 1\n1 2 3 10-15-2012 13:45:30.250 1\n"),
         "Processing microseismic events file",
         "Line 3 on file " + dir.filePath("short.csv") + " has 6 columns. Expecting 7 columns."},
        {"a date of the wrong form",
         writeFixture(dir, "date.csv", "h h h h h h h\n1 2 3 10-15-2012 13:45:30.250 1 1\n1 2 3 2012.10.15 13:45:30.250 1 1\n"),
         "Error parsing file", "Invalid date format at line 3. Expecting format MM/DD/YYYY or MM-DD-YYYY"},
        {"a time without milliseconds",
         writeFixture(dir, "time.csv", "h h h h h h h\n1 2 3 10-15-2012 13:45:30 1 1\n"), "Error parsing file",
         "Invalid time format at line 2. Expecting format hh:mm:sec.milsec"},
        {"an empty file", writeFixture(dir, "empty.csv", ""), "Processing microseismic events file", "File is empty"},
        {"a missing file", dir.filePath("missing.csv"), "Processing microseismic events file",
         "Error opening file '" + dir.filePath("missing.csv") + "'"},
        {"a folder", dir.path(), "Processing microseismic events file", "Error opening file '" + dir.path() + "'"},
        {"no file name", QString(), "Processing microseismic events file", "Field 'File Name' must be populated"},
    };
    for (const auto& b : bad)
        for (const bool append : {false, true}) {
            dialogs().clear();
            bool stayedOpen = false;
            // The callback notes whether the dialog is still open right after Import. importEvents
            // closes it afterwards, so the state could not be read later.
            importEvents(b.file, append, false, [&](ImportMicroseismicEventsDlg& d) { stayedOpen = d.isVisible(); });
            EXPECT_TRUE(stayedOpen) << b.what;
            ASSERT_EQ(dialogs().asked().size(), 1u) << b.what << ": " << dialogs().transcript().toStdString();
            EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(b.title)) << b.what;
            EXPECT_EQ(dialogs().asked()[0].text, b.text) << b.what;
            // Six events were in the list before the loop. A file with good rows ahead of the bad
            // one must not add these, and in the mode for a new dataset it must not empty the list
            // either.
            EXPECT_EQ(events.size(), 6) << b.what;
            EXPECT_EQ(*facade.microseismicEventReferenceTime(), reference) << b.what;
        }
    events.clear();
}

// Presses File info on a dialog built without the menu and reads the ranges it displays. The
// second half gives it files with a short row in different places, which decides whether the
// figures are filled in.
TEST(MicroseismicEventImport, FileInfoShowsTheRawRangesAndTheEarliestTime) {
    QTemporaryDir dir;
    // The blank line ends what File info reads. The row after it has extreme values and a much
    // earlier date, so it would change both the ranges and the earliest time if it were read.
    const QString file = writeFixture(dir, "events.csv",
                                      "X Y Z D T A S\n"
                                      "10 -5 1 01-02-2020 00:00:01.000 1 1\n"
                                      "30 5 2 01-01-2020 23:59:59.000 1 1\n"
                                      "\n"
                                      "999 999 999 01-01-1999 00:00:00.000 1 1\n");
    window();
    ASSERT_NE(voduzavavedur::LatticeInterface::me_, nullptr);
    voduzavavedur::LatticeInterface::me_->microseismicEvents()->clear();
    QString lastPath;
    // The dialog is built directly with a path variable of the test and a default reference point,
    // so it can be shown without running modally and be clicked from here.
    ImportMicroseismicEventsDlg d(&lastPath, kavoro::DVect(), nullptr);
    d.show();
    typeInto(child<QLineEdit>(d, "filenameEdt"), file);
    dialogs().clear();
    click(child<QPushButton>(d, "infoBt"));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // The rows after the blank line are not read.
    EXPECT_EQ(child<QLabel>(d, "xFromLbl")->text(), QStringLiteral("10.000"));
    // The ranges come from the numbers in the file: x runs from 10 to 30 with its middle at 20, y
    // from -5 to 5 with a length of 10, and z from 1 to 2 with its middle at 1.5.
    EXPECT_EQ(child<QLabel>(d, "xToLbl")->text(), QStringLiteral("30.000"));
    EXPECT_EQ(child<QLabel>(d, "yLengthLbl")->text(), QStringLiteral("10.000"));
    EXPECT_EQ(child<QLineEdit>(d, "centroidLbl")->text(), QStringLiteral("Geometric center = 20.000, 0.000, 1.500"));
    // The month comes first in the dates, so 01-01-2020 23:59:59 is two seconds before 01-02-2020
    // 00:00:01. The earliest event stands in the second row, which shows that the rows are
    // compared and the first is not simply taken.
    EXPECT_EQ(child<QDateTimeEdit>(d, "dateTimeEdit")->dateTime(), QDateTime(QDate(2020, 1, 1), QTime(23, 59, 59)));
    EXPECT_TRUE(voduzavavedur::LatticeInterface::me_->microseismicEvents()->isEmpty()) << "File info imports nothing";

    // A short header or first data row ends the pass with the fields untouched; a later short
    // row is reported and still used, as long as it holds a position, a date and a time.
    const char* const good = "1 2 3 01-02-2020 00:00:01.000 1 1\n";
    // Six columns where seven are expected: the stage is missing, while position, date and time
    // are complete. Its x of 5 is larger than the 1 of the good row, so the upper bound displayed
    // tells whether the row was used.
    const char* const short6 = "5 6 7 01-02-2020 00:00:01.000 1\n";
    const struct {
        const char* what;
        QByteArray text;
        int line;
        const char* xTo;
    } shortRows[] = {
        {"a short header", QByteArray("h h h h h h\n") + good, 1, "0.0"},
        {"a short first data row", QByteArray("h h h h h h h\n") + short6 + good, 2, "0.0"},
        {"a short later row", QByteArray("h h h h h h h\n") + good + short6, 3, "5.000"},
    };
    for (const auto& c : shortRows) {
        const QString path = writeFixture(dir, "short.csv", c.text);
        // Each case gets a dialog of its own, because the labels would otherwise still carry the
        // ranges of the case before.
        ImportMicroseismicEventsDlg info(&lastPath, kavoro::DVect(), nullptr);
        info.show();
        typeInto(child<QLineEdit>(info, "filenameEdt"), path);
        dialogs().clear();
        click(child<QPushButton>(info, "infoBt"));
        EXPECT_EQ(dialogs().transcript(), QStringLiteral("Processing microseismic events file: Line %1 on file %2 has %3 "
                                                         "columns. Expecting 7 columns.")
                                              .arg(c.line)
                                              .arg(path)
                                              .arg(6))
            << c.what;
        EXPECT_EQ(child<QLabel>(info, "xToLbl")->text(), QString::fromLatin1(c.xTo)) << c.what;
    }
}

// Two fractures under three properties, the section holding a blank line before "Aperture":
// the positions File info finds must index the values the reader keeps, which skip it.
const char* const kFracman =
    "BEGIN FORMAT\n"
    "   No_Fractures = 2\n"
    "END FORMAT\n"
    "Begin Properties\n"
    "   Prop1 = (Real*4) \"Transmissivity\"\n"
    "\n"
    "   Prop2 = (Real*4) \"Aperture\"\n"
    "   Prop3 = (Real*4) \"Shear Stiffiness\"\n"
    "End Properties\n"
    "BEGIN FRACTURE\n"
    "1 3 1 1.0e-6 2.5e-4 3e9\n"
    "  1 100 200 0\n"
    "  2 110 200 0\n"
    "  3 110 205 -2\n"
    "  0 0 0 1\n"
    "2 4 2 2.0e-6 5e-4 4e9\n"
    "  1 99 199 -1\n"
    "  2 101 199 -1\n"
    "  3 101 201 -1\n"
    "  4 99 201 -1\n"
    "  0 0 0 1\n"
    "END FRACTURE\n";

// Opens the FRACMAN import from the File menu, runs act on it and closes it when act left it
// open; whether the dialog was still open after act.
bool withFracmanDialog(const std::function<void(ImportFracmanDlg&)>& act) {
    // The state is read after act and before the dialog is cancelled, so the returned value tells
    // an accepted import, false, from a refused or unfinished one, true. The second flag reports a
    // dialog that did not come up at all.
    bool open = false;
    bool opened = false;
    whenModal<ImportFracmanDlg>([&](ImportFracmanDlg& d) {
        opened = true;
        act(d);
        open = d.isVisible();
        if (open) click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("DFN from a file in &FRACMAN format"));
    EXPECT_TRUE(opened);
    return open;
}

// The fixture with each text replaced.
QString fracmanWith(const QTemporaryDir& dir, const char* name,
                    std::initializer_list<std::pair<const char*, const char*>> replacements) {
    // Starts from the complete fixture, so that each malformed file differs from a readable one
    // just in the texts replaced. The replacement applies to every occurrence of a text, so the
    // texts must be long enough to be unique.
    QByteArray text(kFracman);
    for (const auto& [from, to] : replacements) {
        // A text that does not occur would leave the file valid, and the test of a malformed file
        // would then fail for a reason hard to see. The check names the text.
        EXPECT_TRUE(text.contains(from)) << from;
        text.replace(from, to);
    }
    return writeFixture(dir, name, text);
}

// Follows one import from the form to the joint set in the model. File info comes first, because
// it finds out which properties the file has and only then enables Import. The multipliers, the
// translation and the rotation typed afterwards show up in the values of the new set.
TEST(FracmanImport, FileInfoThenImportAddsOneJointSetFromTheFile) {
    QTemporaryDir dir;
    const QString file = writeFixture(dir, "two.fab", kFracman);
    voduzavavedur::ModelData& model = globalModelData();
    window();
    // With a joint condition present the form opens on that condition and not on User Defined, so
    // the friction field is closed at first. The list is emptied again at the end.
    model.jointConditions = {"Smooth"};
    // The set count and the last number are the state to compare with. A new set takes the next
    // number, and the number counter moves with it.
    const std::size_t setsBefore = model.jointSets.size();
    const int idBefore = model.lastJointSetId;
    dialogs().clear();
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    const bool open = withFracmanDialog([&](ImportFracmanDlg& d) {
        auto* import = child<QPushButton>(d, "okBt");
        EXPECT_FALSE(import->isEnabled()) << "Import waits for File info";
        // A joint condition is current: its strength comes from the condition.
        EXPECT_FALSE(child<QDoubleSpinBox>(d, "frictionDsb")->isEnabled());
        child<QComboBox>(d, "descriptionCb")->setCurrentText(QStringLiteral("User Defined"));
        EXPECT_TRUE(child<QDoubleSpinBox>(d, "frictionDsb")->isEnabled());
        // The name is entered after User Defined was chosen, and File info reads the file named in
        // the field at the moment of the click.
        typeInto(child<QLineEdit>(d, "filenameEdt"), file);
        click(child<QPushButton>(d, "infoBt"));
        EXPECT_TRUE(import->isEnabled()) << dialogs().transcript().toStdString();
        EXPECT_EQ(child<QLabel>(d, "numberOfFracturesLbl")->text(), QStringLiteral("Number of fractures = 2"));
        // The ranges cover the vertices of both fractures before the translation: x from 99 to 110
        // with the middle 104.5, y from 199 to 205 with 202, and z from -2 to 0 with -1.
        EXPECT_EQ(child<QLabel>(d, "xFromLbl")->text(), QStringLiteral("99.000"));
        EXPECT_EQ(child<QLabel>(d, "yToLbl")->text(), QStringLiteral("205.000"));
        EXPECT_EQ(child<QLabel>(d, "zLengthLbl")->text(), QStringLiteral("2.000"));
        EXPECT_EQ(child<QLabel>(d, "centroidLbl")->text(), QStringLiteral("Geometric center = 104.500, 202.000, -1.000"));
        // Found: aperture and shear stiffness (their overrides cleared); not found: normal
        // stiffness, whose typed value stays in force.
        EXPECT_TRUE(child<QRadioButton>(d, "apertureFilePropChk")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(d, "permeabilityFilePropChk")->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(d, "shearStiffnessFilePropChk")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "apertureOverrideFileCbx")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "shearStiffnessOverrideFileCbx")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "normalStiffnessOverrideFileCbx")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(d, "normalStiffnessFilePropChk")->isEnabled());
        // The multipliers apply to the values from the file: 2.5e-4 times 2 gives an aperture of
        // 5e-4, and 3e9 times 1e-9 a shear stiffness of 3. The second fracture gives 1e-3 and 4.
        typeInto(child<QDoubleSpinBox>(d, "apertureMultDsb"), "2");
        typeInto(child<QDoubleSpinBox>(d, "shearStiffnessMultDsb"), "0.000000001");
        typeInto(child<QDoubleSpinBox>(d, "normalStiffnessDsb"), "25");
        typeInto(child<QDoubleSpinBox>(d, "frictionDsb"), "30");
        typeInto(child<QDoubleSpinBox>(d, "refEastDsb"), "100");
        typeInto(child<QDoubleSpinBox>(d, "refNorthDsb"), "200");
        typeInto(child<QDoubleSpinBox>(d, "rotateDipDirectionDsb"), "90");
        click(child<QCheckBox>(d, "jointImpermeableCkb"));
        click(import);
    });
    // The modal dialog has closed itself, so the helper found it no longer visible and did not
    // press Cancel.
    EXPECT_FALSE(open) << "a successful import accepts the dialog";
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Task completed"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Imported 2 joints"));
    ASSERT_EQ(model.jointSets.size(), setsBefore + 1);
    // The new set is the dataset's: leaving the program asks to save it.
    EXPECT_EQ(changed.count(), 1);
    // The model keeps its joint sets by pointers to a common base, so the type is checked with a
    // cast. The null check on the next line fails the test if the import created another kind of
    // set.
    auto* set = dynamic_cast<voduzavavedur::JointSetFracman*>(model.jointSets.back());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(model.lastJointSetId, idBefore + 1);
    EXPECT_EQ(set->itemId, idBefore + 1);
    EXPECT_EQ(set->description, "User Defined");
    EXPECT_DOUBLE_EQ(set->friction, 30.0);
    EXPECT_TRUE(set->impermeable);
    EXPECT_EQ(set->filename, file);
    EXPECT_EQ(set->label, QStringLiteral("FRACMAN"));
    EXPECT_DOUBLE_EQ(set->translationX, 100.0);
    EXPECT_EQ(set->jointPropertyNames, (QStringList{"Transmissivity", "Aperture", "Shear Stiffiness"}));
    ASSERT_EQ(set->fractures.size(), 2);
    // Translated by (100, 200, 0), then turned by 90 degrees: (x, y) becomes (y, -x).
    const voduzavavedur::FracturePolygon& first = set->fractures[0];
    ASSERT_EQ(first.vertices.size(), 3);
    // The second vertex (110, 200, 0) becomes (10, 0, 0) after the translation and (0, -10, 0)
    // after the turn. The third, (110, 205, -2), becomes (10, 5, -2) and then (5, -10, -2). The
    // height is not affected by the turn.
    const double expected[3][3] = {{0, 0, 0}, {0, -10, 0}, {5, -10, -2}};
    for (int v = 0; v < 3; ++v)
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(first.vertices[v][axis], expected[v][axis], 1e-9) << v;
    EXPECT_DOUBLE_EQ(first.aperture, 5e-4);
    EXPECT_DOUBLE_EQ(first.shearStiffness, 3.0);
    // The file has no normal stiffness, so the 25 typed into the form applies to the fracture, and
    // no multiplier acts on it.
    EXPECT_DOUBLE_EQ(first.normalStiffness, 25.0);
    EXPECT_DOUBLE_EQ(set->fractures[1].aperture, 1e-3);
    EXPECT_DOUBLE_EQ(set->fractures[1].shearStiffness, 4.0);
    EXPECT_EQ(set->fractures[1].vertices.size(), 4);
    // The list holds plain pointers, so the set is deleted before its place in the list is
    // removed. Later tests count on the number of sets found at the start.
    delete model.jointSets.back();
    model.jointSets.pop_back();
    model.jointConditions.clear();
}

// The rotation turns the translated vertices about the vertical, clockwise from North for a
// positive angle and the other way for a negative one; 0 leaves them as translated.
TEST(FracmanImport, TheRotationTurnsTheSetEitherWay) {
    QTemporaryDir dir;
    const QString file = writeFixture(dir, "turn.fab", kFracman);
    voduzavavedur::ModelData& model = globalModelData();
    window();
    // Without joint conditions the form offers User Defined alone, which opens the friction field
    // for typing.
    model.jointConditions.clear();
    // The first fracture's last two vertices, (110, 200, 0) and (110, 205, -2), less (100, 200, 0).
    const struct {
        const char* rotation;
        double expected[2][3];
    } cases[] = {
        {"90", {{0, -10, 0}, {5, -10, -2}}},
        {"-90", {{0, 10, 0}, {-5, 10, -2}}},
        {"0", {{10, 0, 0}, {10, 5, -2}}},
    };
    // Each round imports the file anew and removes the set again, so the three rotations start
    // from the same model and the same vertices.
    for (const auto& c : cases) {
        const std::size_t setsBefore = model.jointSets.size();
        withFracmanDialog([&](ImportFracmanDlg& d) {
            typeInto(child<QDoubleSpinBox>(d, "frictionDsb"), "30");
            typeInto(child<QLineEdit>(d, "filenameEdt"), file);
            // File info has to be pressed before Import, which is disabled until the file was read
            // successfully. The translation and the rotation can be entered afterwards, since they
            // do not affect what File info finds.
            click(child<QPushButton>(d, "infoBt"));
            typeInto(child<QDoubleSpinBox>(d, "refEastDsb"), "100");
            typeInto(child<QDoubleSpinBox>(d, "refNorthDsb"), "200");
            typeInto(child<QDoubleSpinBox>(d, "rotateDipDirectionDsb"), QString::fromLatin1(c.rotation));
            click(child<QPushButton>(d, "okBt"));
        });
        ASSERT_EQ(model.jointSets.size(), setsBefore + 1) << c.rotation;
        auto* set = dynamic_cast<voduzavavedur::JointSetFracman*>(model.jointSets.back());
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->fractures.size(), 2);
        const voduzavavedur::FracturePolygon& first = set->fractures[0];
        ASSERT_EQ(first.vertices.size(), 3);
        // The first vertex lies at the reference point and becomes the origin, which no rotation
        // moves. The comparison therefore starts with the vertex after it.
        for (int v = 0; v < 2; ++v)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(first.vertices[v + 1][axis], c.expected[v][axis], 1e-9) << c.rotation << " vertex " << v + 1;
        delete model.jointSets.back();
        model.jointSets.pop_back();
    }
}

// Separates two points at which a file can be refused: File info, which then leaves Import
// disabled, and Import itself, after File info accepted a file. In either case the model's joint
// sets, the number counter and the dataset's modified state must be untouched.
TEST(FracmanImport, AMalformedFileOrARefusedEntryImportsNothing) {
    QTemporaryDir dir;
    const QString good = writeFixture(dir, "good.fab", kFracman);
    voduzavavedur::ModelData& model = globalModelData();
    window();
    model.jointConditions.clear();
    const std::size_t setsBefore = model.jointSets.size();
    const int idBefore = model.lastJointSetId;
    const QString info = QStringLiteral("Error reading FRACMAN file");
    const QString parse = QStringLiteral("Error parsing FRACMAN file");
    // Each entry names up to two files. When Import is to be refused on account of the file, File
    // info gets a good one first and the name is then replaced by the bad one, since Import would
    // otherwise stay disabled.
    const struct {
        const char* what;
        QString inspected;  // the file File info reads
        QString imported;   // the file Import reads once File info succeeded (empty: File info fails)
        const char* friction;
        QString title;
        QString text;       // the start of the message
    } cases[] = {
        {"a count without blanks around '='", fracmanWith(dir, "eq.fab", {{"No_Fractures = 2", "No_Fractures=2"}}), {},
         "30", info, "There is no no_fractures specifier in the header file"},
        {"no end of the property section", fracmanWith(dir, "noend.fab", {{"End Properties", "End"}}), {}, "30", info,
         "There is no END PROPERTIES specifier in the file " + dir.filePath("noend.fab") + "."},
        {"no fracture section", fracmanWith(dir, "nofrac.fab", {{"BEGIN FRACTURE", "BEGIN"}}), {}, "30", info,
         "There is no BEGIN FRACTURE specifier in the file " + dir.filePath("nofrac.fab") + "."},
        {"a vertex of two coordinates", fracmanWith(dir, "vertex.fab", {{"  2 110 200 0\n", "  2 110 200\n"}}), {},
         "30", info,
         "Error in line 13 of file " + dir.filePath("vertex.fab") + ": the vertex position does not have 3 values."},
        {"fewer fractures than announced", fracmanWith(dir, "short.fab", {{"No_Fractures = 2", "No_Fractures = 3"}}),
         {}, "30", info,
         "Reached the end of the fracture specification prior to the target number of fractures in file " +
             dir.filePath("short.fab") + "."},
        {"a missing file", dir.filePath("missing.fab"), {}, "30", info,
         "Error opening file '" + dir.filePath("missing.fab") + "'"},
        {"no file name", QString(), {}, "30", QStringLiteral("Error"), "Field 'File Name' must be populated"},
        {"friction 0 for a user-defined joint", good, good, "0", QStringLiteral("Invalid entry"),
         "Please enter a value greater that ZERO for 'Friction Angle'"},
        {"a fracture the reader refuses", good,
         fracmanWith(dir, "values.fab", {{"2 4 2 2.0e-6 5e-4 4e9", "2 4 2 2.0e-6 5e-4"}}), "30", parse, {}},
        {"a file with fewer properties than the one inspected", good,
         fracmanWith(dir, "fewer.fab",
                     {{"   Prop3 = (Real*4) \"Shear Stiffiness\"\n", ""},
                      {"2.5e-4 3e9", "2.5e-4"},
                      {"5e-4 4e9", "5e-4"}}),
         "30", parse, "Fracture 1 of the file " + dir.filePath("fewer.fab")},
    };
    for (const auto& c : cases) {
        dialogs().clear();
        QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
        bool importEnabled = false;
        const bool open = withFracmanDialog([&](ImportFracmanDlg& d) {
            typeInto(child<QDoubleSpinBox>(d, "frictionDsb"), QString::fromLatin1(c.friction));
            typeInto(child<QLineEdit>(d, "filenameEdt"), c.inspected);
            click(child<QPushButton>(d, "infoBt"));
            importEnabled = child<QPushButton>(d, "okBt")->isEnabled();
            // Nothing further can be done when File info refused the file. The helper finds the
            // dialog still open and cancels it.
            if (!importEnabled) return;
            // Replaces the name without a new File info. Import then reads a file whose properties
            // may differ from those found before, which is what the last two cases are about.
            typeInto(child<QLineEdit>(d, "filenameEdt"), c.imported);
            click(child<QPushButton>(d, "okBt"));
        });
        EXPECT_TRUE(open) << c.what;
        // Import is enabled exactly when File info accepted the file. The table states this
        // indirectly, by giving a second file name or leaving it out.
        EXPECT_EQ(importEnabled, !c.imported.isEmpty()) << c.what << ": " << dialogs().transcript().toStdString();
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what << ": " << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, c.title) << c.what;
        EXPECT_TRUE(dialogs().asked()[0].text.startsWith(c.text)) << c.what << ": " << dialogs().asked()[0].text.toStdString();
        EXPECT_FALSE(dialogs().asked()[0].text.isEmpty()) << c.what;
        EXPECT_EQ(model.jointSets.size(), setsBefore) << c.what;
        // The number counter is checked as well as the list, because a set that is made and then
        // thrown away could still have used up a number.
        EXPECT_EQ(model.lastJointSetId, idBefore) << c.what;
        EXPECT_EQ(changed.count(), 0) << c.what;
    }
}

// Imports a file without properties twice. The first time the question about the aperture is
// answered with Cancel, and the form stays open with nothing added. The second time the import
// goes on, and the values come from the form where its override is ticked.
TEST(FracmanImport, AMissingPropertyAsksAndCancelStopsTheImport) {
    QTemporaryDir dir;
    // No property at all: every value comes from the typed fields or is 0.
    const QString bare = fracmanWith(dir, "bare.fab",
                                     {{"   Prop1 = (Real*4) \"Transmissivity\"\n\n   Prop2 = (Real*4) \"Aperture\"\n"
                                       "   Prop3 = (Real*4) \"Shear Stiffiness\"\n",
                                       ""},
                                      {"1 3 1 1.0e-6 2.5e-4 3e9", "1 3 1"},
                                      {"2 4 2 2.0e-6 5e-4 4e9", "2 4 2"}});
    voduzavavedur::ModelData& model = globalModelData();
    window();
    model.jointConditions.clear();
    const std::size_t setsBefore = model.jointSets.size();
    for (const bool goOn : {false, true}) {
        dialogs().clear();
        // The answer is queued for the first round. In the second the question is asked as well,
        // and the import then continues.
        if (!goOn) dialogs().answerNext(QMessageBox::Cancel);
        const bool open = withFracmanDialog([&](ImportFracmanDlg& d) {
            typeInto(child<QDoubleSpinBox>(d, "frictionDsb"), "30");
            typeInto(child<QDoubleSpinBox>(d, "apertureDsb"), "0.001");
            typeInto(child<QDoubleSpinBox>(d, "shearStiffnessDsb"), "7");
            typeInto(child<QLineEdit>(d, "filenameEdt"), bare);
            click(child<QPushButton>(d, "infoBt"));
            // File info leaves the override ticked for a property it did not find. This click
            // clears it, so the aperture is expected from the file, which does not have it, and
            // Import has to ask.
            click(child<QCheckBox>(d, "apertureOverrideFileCbx"));
            click(child<QPushButton>(d, "okBt"));
        });
        ASSERT_FALSE(dialogs().asked().empty());
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Missing aperture property in FRACMAN file"));
        EXPECT_EQ(dialogs().asked()[0].icon, QMessageBox::Question);
        EXPECT_EQ(open, !goOn) << dialogs().transcript().toStdString();
        // Still the old number after Cancel, one more after the round that went on. The assertion
        // also protects the cast below, which looks at the last set of the list.
        ASSERT_EQ(model.jointSets.size(), setsBefore + (goOn ? 1 : 0));
    }
    // Answered OK: the aperture is 0, the shear stiffness the typed one.
    auto* set = dynamic_cast<voduzavavedur::JointSetFracman*>(model.jointSets.back());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->fractures.size(), 2);
    // The aperture is 0 although 0.001 was typed, because its override was cleared. The shear
    // stiffness keeps its override, so the typed 7 applies to the fractures.
    EXPECT_EQ(set->fractures[0].aperture, 0.0);
    EXPECT_EQ(set->fractures[1].shearStiffness, 7.0);
    EXPECT_TRUE(set->jointPropertyNames.isEmpty());
    delete model.jointSets.back();
    model.jointSets.pop_back();
}

// Opens the joint-table import from the File menu, types the file, the format and friction,
// presses Import, runs after and closes the dialog.
void importJointTable(const QString& file, bool rectangular, const char* friction = "30",
                      const std::function<void(ImportJointDlg&)>& before = {}) {
    // Performs one import and closes the dialog, which does not close itself after an import. The
    // rectangular format is chosen before the other fields are filled, because it locks some of
    // them.
    bool opened = false;
    whenModal<ImportJointDlg>([&](ImportJointDlg& d) {
        opened = true;
        typeInto(child<QLineEdit>(d, "filenameEdt"), file);
        if (rectangular) click(child<QCheckBox>(d, "useRectangularFormatCkb"));
        typeInto(child<QDoubleSpinBox>(d, "frictionDsb"), QString::fromLatin1(friction));
        // Gives the caller a last chance to fill further fields, such as the translation and the
        // rotations, before Import is pressed.
        if (before) before(d);
        click(child<QPushButton>(d, "okBt"));
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open after an import";
        click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("DFN from a file in &CSV (Kavoro-SKEV) format"));
    EXPECT_TRUE(opened);
}

// Imports one table of each format and compares the joints with the rows. The statistical table
// becomes one set that holds the single joints, the rectangular one a set with one polygon per
// row. Both kinds take the next free number.
TEST(JointTableImport, ReadsStatisticalAndRectangularTablesIntoOneJointSetEach) {
    QTemporaryDir dir;
    voduzavavedur::ModelData& model = globalModelData();
    window();
    model.jointConditions.clear();
    const std::size_t setsBefore = model.jointSets.size();
    const int idBefore = model.lastJointSetId;
    // Three joints announced, four rows given (the last is not read); mixed separators; the
    // first row has 8 fields, the second all 13.
    const QString stat = writeFixture(dir, "joints.csv",
                                      "name,id,x,y,z,dip,dipdir,radius,set,kn,ks,dil,slip\n"
                                      "3\n"
                                      "J1, 7, 1, 2, 3, 40, 90, 5, x\n"
                                      "J2\t\t8 ;10 20 30 50 180 6 0 11 12 13 14\n"
                                      "J3,,9,0,0,0,0,0,7,0\n"
                                      "J4,10,0,0,0,0,0,0,0\n");
    dialogs().clear();
    // The translation and rotations entered here are added to each joint of the table, and the
    // aperture applies to joints whose format has none. The rectangular format brings its own
    // aperture and ignores these fields.
    importJointTable(stat, false, "30", [](ImportJointDlg& d) {
        typeInto(child<QDoubleSpinBox>(d, "refEastDsb"), "100");
        typeInto(child<QDoubleSpinBox>(d, "refUpDsb"), "-10");
        typeInto(child<QDoubleSpinBox>(d, "rotateDipDsb"), "5");
        typeInto(child<QDoubleSpinBox>(d, "rotateDipDirectionDsb"), "10");
        typeInto(child<QDoubleSpinBox>(d, "apertureDsb"), "0.001");
    });
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Imported 3 joints"));
    ASSERT_EQ(model.jointSets.size(), setsBefore + 1);
    auto* stats = dynamic_cast<voduzavavedur::JointSetStat*>(model.jointSets.back());
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->itemId, idBefore + 1);
    // The set takes its label from the first joint, and each joint keeps its own label as well.
    EXPECT_EQ(stats->label, QStringLiteral("J1"));
    EXPECT_EQ(stats->filename, stat);
    EXPECT_DOUBLE_EQ(stats->dipRotation, 5.0);
    EXPECT_DOUBLE_EQ(stats->translation.x(), 100.0);
    ASSERT_EQ(stats->singleJoints.size(), 3u);
    const voduzavavedur::JointSetStat& j1 = stats->singleJoints[0];
    EXPECT_EQ(j1.label, QStringLiteral("J1"));
    EXPECT_EQ(j1.description, "User Defined");
    // The typed values are added to the row's: x is 1 plus 100, z is 3 less 10, the dip 40 plus 5
    // and the dip direction 90 plus 10. North was not entered, so y stays as in the file.
    EXPECT_DOUBLE_EQ(j1.referencePoint.x(), 101.0);
    EXPECT_DOUBLE_EQ(j1.referencePoint.z(), -7.0);
    EXPECT_DOUBLE_EQ(j1.dipAngle.val(), 45.0);
    EXPECT_DOUBLE_EQ(j1.dipDirection.val(), 100.0);
    EXPECT_DOUBLE_EQ(j1.radius.val(), 5.0);
    // The first row ends before the stiffness columns, and missing values count as 0. The friction
    // is the one typed into the form.
    EXPECT_DOUBLE_EQ(j1.normalStiffness, 0.0);
    EXPECT_DOUBLE_EQ(j1.friction, 30.0);
    EXPECT_DOUBLE_EQ(j1.aperture.val(), 0.001);
    const voduzavavedur::JointSetStat& j2 = stats->singleJoints[1];
    EXPECT_DOUBLE_EQ(j2.referencePoint.y(), 20.0);
    // The second row has all 13 fields, so its stiffness is 11 and the last field, the slip, is
    // 14. Tabs, a semicolon and blanks separate them within the one row.
    EXPECT_DOUBLE_EQ(j2.normalStiffness, 11.0);
    EXPECT_DOUBLE_EQ(j2.zeroDilationSlip, 14.0);
    // Two commas in a row separate once: the id is 9 and x is 0.
    EXPECT_DOUBLE_EQ(stats->singleJoints[2].referencePoint.x(), 100.0);

    // A rectangular row holds four corners of three coordinates and the aperture, 13 numbers in
    // all. The first line is a heading and is not counted as a joint.
    const QString rect = writeFixture(dir, "rect.txt",
                                      "corners and aperture\n"
                                      "0 0 0 1 0 0 1 1 0 0 1 0 0.001\n"
                                      "0,0,5;2,0,5;2,2,5;0,2,5;0.002\n");
    dialogs().clear();
    importJointTable(rect, true);
    EXPECT_EQ(dialogs().transcript(), QStringLiteral("Task completed: Imported 2 joints"));
    ASSERT_EQ(model.jointSets.size(), setsBefore + 2);
    auto* rects = dynamic_cast<voduzavavedur::JointSetRect*>(model.jointSets.back());
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(rects->itemId, idBefore + 2);
    EXPECT_EQ(rects->label, QStringLiteral("Imported 2 rectangular joints"));
    ASSERT_EQ(rects->fractures.size(), 2);
    // In the second row the corners are (0,0,5), (2,0,5), (2,2,5) and (0,2,5), so the third has y
    // 2 and the fourth z 5. The last number is the aperture, 0.002.
    EXPECT_DOUBLE_EQ(rects->fractures[1].vertices[2].y(), 2.0);
    EXPECT_DOUBLE_EQ(rects->fractures[1].vertices[3].z(), 5.0);
    EXPECT_DOUBLE_EQ(rects->fractures[1].aperture, 0.002);
    // Two sets were added, one per table, and both are removed in reverse order, each deleted
    // before its pointer leaves the list.
    for (int i = 0; i < 2; ++i) {
        delete model.jointSets.back();
        model.jointSets.pop_back();
    }
}

// Goes through tables that are refused while being read, and afterwards through entries that are
// refused before reading. The difference shows in the messages: a refused table still ends with a
// report of 0 imported joints, an early refusal does not.
TEST(JointTableImport, AMalformedTableImportsNothing) {
    QTemporaryDir dir;
    voduzavavedur::ModelData& model = globalModelData();
    window();
    model.jointConditions.clear();
    const std::size_t setsBefore = model.jointSets.size();
    const int idBefore = model.lastJointSetId;
    // A valid rectangular row, used in cases that need a correct row next to the fault and in the
    // good file at the end.
    const QString row13 = QStringLiteral("0 0 0 1 0 0 1 1 0 0 1 0 0.001\n");
    const struct {
        const char* what;
        bool rectangular;
        QString file;
        const char* friction;
        QString message;
        // Tells whether the refusal came after the set had been made. Very short files and a count
        // of zero are refused earlier and take no number, while a bad row or a wrong number of
        // joints is found later.
        int numbersUsed;  // a set made before the file is refused uses up its number
    } cases[] = {
        {"a rectangular row of 12 fields", true, writeFixture(dir, "r12.txt", "h\n0 0 0 1 0 0 1 1 0 0 1 0\n"), "30",
         "Error: File may be corrupted: Read 12 columns from file. Expecting 13 columns", 1},
        {"a rectangular file with a blank line", true, writeFixture(dir, "rblank.txt", ("h\n" + row13 + "\n" + row13).toUtf8()),
         "30", "Error: The number of joints informed (3) does not match the number of joints read (2)", 1},
        {"a rectangular file of one line", true, writeFixture(dir, "rone.txt", "h\n"), "30",
         "Error: The number of lines read from the file is 1. The file mist read at least 2 lines", 0},
        {"a statistical file of one line", false, writeFixture(dir, "sone.txt", "h\n"), "30",
         "Error: File may be corrupted, expecting second line", 0},
        {"a count of zero", false, writeFixture(dir, "szero.txt", "h\n0\n"), "30",
         "Error: The number of joints read from the file is zero", 0},
        {"fewer rows than announced", false, writeFixture(dir, "sshort.txt", "h\n2\nJ1 1 0 0 0 0 0 1 0\n"), "30",
         "Error: Line 4 has only 0 columns. Expecting at least 8 columns per line. File may be corrupted", 1},
        {"a joint id of zero", false, writeFixture(dir, "sid.txt", "h\n1\nJ1 x 0 0 0 0 0 1 0\n"), "30",
         "Error: ID of Joint 3 is invalid (zero). File may be corrupted", 1},
        {"a negative count", false, writeFixture(dir, "sneg.txt", "h\n-2\n"), "30",
         "Error: The number of joints informed (-2) does not match the number of joints read (0)", 1},
    };
    // The sum of the numbers taken so far. The counter of the model is not put back between the
    // cases, so each expectation builds on the ones before.
    int numbersUsed = 0;
    for (const auto& c : cases) {
        dialogs().clear();
        importJointTable(c.file, c.rectangular, c.friction);
        // The error and the closing report are two messages in a row. The transcript is compared
        // as a whole, so an additional message would fail too.
        EXPECT_EQ(dialogs().transcript(), c.message + QStringLiteral("\nTask completed: Imported 0 joints")) << c.what;
        EXPECT_EQ(model.jointSets.size(), setsBefore) << c.what;
        numbersUsed += c.numbersUsed;
        EXPECT_EQ(model.lastJointSetId, idBefore + numbersUsed) << c.what;
    }
    // The next set imported takes the number after those the refused files used up.
    dialogs().clear();
    // After the refused tables a good one is imported. Five of the cases used up a number, so the
    // set gets the sixth after the starting one: gaps in the numbers are accepted.
    importJointTable(writeFixture(dir, "rgood.txt", ("h\n" + row13).toUtf8()), true);
    ASSERT_EQ(model.jointSets.size(), setsBefore + 1);
    EXPECT_EQ(model.jointSets.back()->itemId, idBefore + numbersUsed + 1);
    delete model.jointSets.back();
    model.jointSets.pop_back();
    // Checks before the file is read: no result message.
    const struct {
        const char* what;
        QString file;
        QString message;
    } early[] = {
        {"friction 0 for user-defined joints", writeFixture(dir, "ok.txt", ("h\n" + row13).toUtf8()),
         "Invalid entry: Please enter a value greater that ZERO for 'Friction Angle'"},
        {"no file name", QString(), "Error: Field 'File Name' must be populated"},
        {"a missing file", dir.filePath("none.txt"), "Error: Error opening file '" + dir.filePath("none.txt") + "'"},
    };
    for (const auto& e : early) {
        dialogs().clear();
        // A friction of 0 is given in each of these cases, yet a missing name or file is reported
        // as such. The file is thus looked at before the friction, and the friction message
        // appears only when the file can be opened.
        importJointTable(e.file, true, "0");
        EXPECT_EQ(dialogs().transcript(), e.message) << e.what;
        EXPECT_EQ(model.jointSets.size(), setsBefore) << e.what;
    }
}

// The import form offers the model's joint conditions and then "User Defined", whose choice
// alone opens the material inputs; the rectangular format locks the translation, rotations
// and aperture without changing them; the unit switch changes the unit texts only.
TEST(JointTableImport, TheFormFollowsTheJointConditionsTheFormatAndTheUnits) {
    // Opens the form with two settings of joint conditions and units and checks what it offers and
    // which fields are open. Nothing is imported. The conditions and units are set in the
    // description before the form opens, since it reads them at that point.
    voduzavavedur::ModelData& model = globalModelData();
    window();
    const bool unitsBefore = model.useFieldUnits;
    // The first entry has two conditions and SI units, the second no condition and field units.
    // Without conditions User Defined is the sole entry and therefore current, so the material
    // fields are open from the start.
    const struct {
        std::vector<std::string> conditions;
        bool fieldUnits;
        QStringList offered;
        bool materialOpen;
        QStringList labels;  // tensile strength, cohesion, aperture, translation group
    } cases[] = {
        {{"Weak", "Strong"}, false, {"Weak", "Strong", "User Defined"}, false,
         {"Tensile strength (MPa)", "Cohesion (MPa)", "Aperture (m)",
          "Translation reference point (m) and rotation (degree)"}},
        {{}, true, {"User Defined"}, true,
         {"Tensile strength (psi)", "Cohesion (psi)", "Aperture (in)",
          "Translation reference point (ft) and rotation (degree)"}},
    };
    for (const auto& c : cases) {
        model.jointConditions = c.conditions;
        model.useFieldUnits = c.fieldUnits;
        bool opened = false;
        whenModal<ImportJointDlg>([&](ImportJointDlg& d) {
            opened = true;
            auto* description = child<QComboBox>(d, "descriptionCb");
            QStringList offered;
            for (int i = 0; i < description->count(); ++i) offered << description->itemText(i);
            EXPECT_EQ(offered, c.offered);
            EXPECT_EQ(description->currentIndex(), 0);
            // The three material fields have to open and close together. The function checks that
            // they agree and returns the common state, so one comparison by the caller covers them
            // all.
            const auto materialOpen = [&] {
                const bool tensile = child<QDoubleSpinBox>(d, "tensileStrengthDsb")->isEnabled();
                EXPECT_EQ(child<QDoubleSpinBox>(d, "frictionDsb")->isEnabled(), tensile);
                EXPECT_EQ(child<QDoubleSpinBox>(d, "cohesionDsb")->isEnabled(), tensile);
                return tensile;
            };
            EXPECT_EQ(materialOpen(), c.materialOpen);
            // User Defined stands at the end of the list, whatever the number of conditions.
            // Returning to entry 0 must close the fields again, except in the case where entry 0
            // is User Defined itself.
            description->setCurrentIndex(description->count() - 1);
            EXPECT_TRUE(materialOpen());
            description->setCurrentIndex(0);
            EXPECT_EQ(materialOpen(), c.materialOpen);
            EXPECT_EQ((QStringList{child<QLabel>(d, "tensileStrengthLbl")->text(), child<QLabel>(d, "cohesionLbl")->text(),
                                   child<QLabel>(d, "apertureLbl")->text(), child<QGroupBox>(d, "refPointGb")->title()}),
                      c.labels);

            // Values are entered before the format is switched. They are read again after
            // switching back, so a form that cleared the locked fields would be found out.
            typeInto(child<QDoubleSpinBox>(d, "refNorthDsb"), "12.5");
            typeInto(child<QDoubleSpinBox>(d, "apertureDsb"), "0.004");
            auto* rectangular = child<QCheckBox>(d, "useRectangularFormatCkb");
            click(rectangular);
            EXPECT_FALSE(child<QGroupBox>(d, "refPointGb")->isEnabled());
            EXPECT_FALSE(child<QDoubleSpinBox>(d, "rotateDipDsb")->isEnabled());
            EXPECT_FALSE(child<QLabel>(d, "apertureLbl")->isEnabled());
            EXPECT_FALSE(child<QDoubleSpinBox>(d, "apertureDsb")->isEnabled());
            // The material fields are not part of the lock: their state still follows the joint
            // condition and is the same as before the format was changed.
            EXPECT_EQ(child<QDoubleSpinBox>(d, "frictionDsb")->isEnabled(), c.materialOpen);
            click(rectangular);
            EXPECT_TRUE(child<QDoubleSpinBox>(d, "refNorthDsb")->isEnabled());
            EXPECT_TRUE(child<QDoubleSpinBox>(d, "apertureDsb")->isEnabled());
            EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "refNorthDsb")->value(), 12.5);
            EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "apertureDsb")->value(), 0.004);
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction("DFN from a file in &CSV (Kavoro-SKEV) format"));
        EXPECT_TRUE(opened);
    }
    // The conditions and the unit switch belong to the global description, so both are returned to
    // what later tests expect.
    model.jointConditions.clear();
    model.useFieldUnits = unitsBefore;
}

// Browse opens in the folder the settings remember, also when the file dialog is then
// cancelled, and remembers the folder of the file chosen; a cancelled dialog leaves the typed
// name.
TEST(JointTableImport, BrowseOpensAndRemembersTheFolderOfTheLastFile) {
    // Presses Browse four times with different answers and compares the folders in which the file
    // dialog was opened. The list of starts is compared once at the end, so the order of the
    // clicks decides what is expected.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tables")));
    const QString tables = QDir(dir.path()).filePath(QStringLiteral("tables"));
    QSettings settings;
    // The old setting is kept as a variant, which is invalid if there was none. In that case the
    // setting is removed at the end and not written back as an empty one.
    const QVariant before = settings.value(QStringLiteral("ZvGui/path"));
    settings.setValue(QStringLiteral("ZvGui/path"), dir.path());
    window();
    dialogs().clear();
    bool opened = false;
    whenModal<ImportJointDlg>([&](ImportJointDlg& d) {
        opened = true;
        auto* name = child<QLineEdit>(d, "filenameEdt");
        typeInto(name, "typed.csv");
        dialogs().answerFile(QString());
        click(child<QPushButton>(d, "browseBt"));
        EXPECT_EQ(name->text(), QStringLiteral("typed.csv"));
        // The file does not have to exist, because Browse just takes over the name and does not
        // read the file. Its folder becomes the remembered one.
        dialogs().answerFile(QDir(tables).filePath(QStringLiteral("joints.dat")));
        click(child<QPushButton>(d, "browseBt"));
        EXPECT_EQ(name->text(), QDir(tables).filePath(QStringLiteral("joints.dat")));
        EXPECT_EQ(QSettings().value(QStringLiteral("ZvGui/path")).toString(), tables);
        dialogs().answerFile(QString());
        click(child<QPushButton>(d, "browseBt"));
        EXPECT_EQ(name->text(), QDir(tables).filePath(QStringLiteral("joints.dat")));
        // The settings win over the folder this dialog remembered (another window may have
        // chosen a file since).
        QSettings().setValue(QStringLiteral("ZvGui/path"), dir.path());
        dialogs().answerFile(QString());
        click(child<QPushButton>(d, "browseBt"));
        click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("DFN from a file in &CSV (Kavoro-SKEV) format"));
    EXPECT_TRUE(opened);
    // The first start is the folder from the settings, and so is the second, because the first
    // dialog was cancelled. The third is the folder of the file chosen in the second, and the
    // fourth the one written to the settings in between.
    EXPECT_EQ(dialogs().fileStarts(), (QStringList{dir.path(), dir.path(), tables, dir.path()}));
    EXPECT_EQ(dialogs().fileCaptions(), (QStringList{"Open File", "Open File", "Open File", "Open File"}));
    EXPECT_EQ(dialogs().fileFilters().value(0), QStringLiteral("Joint File  (*.csv *.dat *.txt);;All (*.*)"));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    if (before.isValid())
        settings.setValue(QStringLiteral("ZvGui/path"), before);
    else
        settings.remove(QStringLiteral("ZvGui/path"));
}

// Creates grid files through the dialog, first with boxes that have to be refused and then with a
// valid one. The valid file is compared with one made by the kernel for the same box. The model's
// size is changed for the test and restored at the end.
TEST(ExportGridCreation, WritesTheKernelsGridFileAndRefusesABadBox) {
    QTemporaryDir dir;
    window();
    voduzavavedur::ModelData& model = globalModelData();
    const double saved[3] = {model.length, model.width, model.height};
    // The three sizes differ from one another, so that a mix-up of the directions is noticed. The
    // dialog turns them into a box from -4 to 0, from -1 to 1 and from -3 to 0.
    model.length = 4.0;
    model.width = 2.0;
    model.height = 3.0;
    // The page shows the changed description, as after any change the window makes to it: the
    // dialog reads the page back into the description before it opens.
    window().setupPage()->resetGui();

    const QString viaDialog = dir.filePath(QStringLiteral("dialog.grid"));
    // Opens the dialog, lets the caller fill it, presses Create and closes it again. It also
    // checks the idle state after the creation, which must be reached after a refusal as well as
    // after a success.
    const auto create = [&](const std::function<void(CreateExportGridDlg&)>& fill, QString* results = nullptr) {
        bool opened = false;
        whenModal<CreateExportGridDlg>([&](CreateExportGridDlg& d) {
            opened = true;
            fill(d);
            click(child<QPushButton>(d, "createtBt"));
            EXPECT_TRUE(child<QPushButton>(d, "createtBt")->isEnabled()) << "idle again after a creation";
            EXPECT_FALSE(child<QPushButton>(d, "cancelExportBt")->isEnabled());
            EXPECT_EQ(child<QProgressBar>(d, "statusPb")->value(), 100);
            // The text has to be copied before the dialog is closed, since it goes away with the
            // dialog.
            if (results != nullptr) *results = child<QPlainTextEdit>(d, "resultsEdt")->toPlainText();
            click(child<QPushButton>(d, "cancelBt"));
        });
        trigger(fileMenuAction("&Create export grid..."));
        EXPECT_TRUE(opened);
    };
    // The extent starts from the model's box; a lower bound above its upper one, an edge of 0
    // or no file name is refused, and nothing is written.
    const struct {
        const char* what;
        const char* file;
        const char* edge;
        const char* spin;
        const char* value;
        QString message;
    } refused[] = {
        {"no file name", "", "0", nullptr, nullptr, "Invalid entry: Please enter a file name"},
        {"an edge of 0", "dialog.grid", "0", nullptr, nullptr, "Invalid entry: Please valid positive value for 'Edge'"},
        {"length", "dialog.grid", "1", "lengthLowerDsb", "1", "Error: Length Upper value must be greater than Length Lower value"},
        {"width", "dialog.grid", "1", "widthUpperDsb", "-2", "Error: Width Upper value must be greater than Width Lower value"},
        {"height", "dialog.grid", "1", "heightLowerDsb", "5", "Error: Height Upper value must be greater than Height Lower value"},
    };
    for (const auto& r : refused) {
        dialogs().clear();
        create([&](CreateExportGridDlg& d) {
            // The proposed bounds are checked at each opening, so changes typed in a refused case
            // do not carry over to the next one.
            EXPECT_EQ(child<QDoubleSpinBox>(d, "lengthLowerDsb")->value(), -4.0);
            EXPECT_EQ(child<QDoubleSpinBox>(d, "widthLowerDsb")->value(), -1.0);
            EXPECT_EQ(child<QDoubleSpinBox>(d, "widthUpperDsb")->value(), 1.0);
            EXPECT_EQ(child<QDoubleSpinBox>(d, "heightLowerDsb")->value(), -3.0);
            if (*r.file != '\0') typeInto(child<QLineEdit>(d, "filenameEdt"), dir.filePath(QString::fromLatin1(r.file)));
            typeInto(child<QDoubleSpinBox>(d, "edgeDsb"), QString::fromLatin1(r.edge));
            if (r.spin != nullptr) typeInto(child<QDoubleSpinBox>(d, r.spin), QString::fromLatin1(r.value));
        });
        // The case without a name also has an edge of 0 and is answered with the message about the
        // name. The name is therefore checked before the edge.
        EXPECT_EQ(dialogs().transcript(), r.message) << r.what;
        EXPECT_FALSE(QFileInfo::exists(viaDialog)) << r.what;
    }
    // Equal bounds pass; the file equals the kernel's own for the same box and edge.
    dialogs().clear();
    QString results;
    create(
        [&](CreateExportGridDlg& d) {
            typeInto(child<QLineEdit>(d, "filenameEdt"), viaDialog);
            typeInto(child<QDoubleSpinBox>(d, "edgeDsb"), "1");
            // The lower height is changed from the proposed -3 to -1, which shows that the typed
            // bounds reach the file and not the model's size. The direct call below uses the same
            // -1.
            typeInto(child<QDoubleSpinBox>(d, "heightLowerDsb"), "-1");
        },
        &results);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_TRUE(results.endsWith(QStringLiteral("Finished creating grid file"))) << results.toStdString();
    const QString direct = dir.filePath(QStringLiteral("direct.grid"));
    // The box as the dialog now holds it: length and width as proposed from the model, and the
    // height from -1 to 0. With an edge of 1 m both files have to agree byte for byte.
    kavoro::DCube box(-4.0, 0.0, -1.0, 1.0, -1.0, 0.0);
    window().kernel()->createGridFile(direct, false, box, 1.0, false, nullptr);
    ASSERT_GT(QFileInfo(direct).size(), 0);
    EXPECT_EQ(fraxotest::readAll(viaDialog), fraxotest::readAll(direct));
    model.length = saved[0];
    model.width = saved[1];
    model.height = saved[2];
    // The page still shows the sizes of this test. It is refilled from the restored description,
    // because the next dialog opened would otherwise store the page's values into it.
    window().setupPage()->resetGui();
}

// Imports a file with two joint sections and compares the resulting sets field by field. Then it
// breaks the same file in several ways and checks that not one joint arrives, even if joints were
// read before the fault.
TEST(DfnXmlImport, ReadsEveryJointOfTheFileOrNone) {
    QTemporaryDir dir;
    window();
    voduzavavedur::ModelData& model = globalModelData();
    const std::size_t setsBefore = model.jointSets.size();
    const int idBefore = model.lastJointSetId;
    // The joints inside the element named other must not be taken, as they do not stand directly
    // below the root. The second triangle and the second joint leave out most of their values,
    // which shows the defaults.
    const QByteArray good =
        "<?xml version=\"1.0\"?>\n"
        "<kavoro-dfn>\n"
        "  <format>1.0.0</format>\n"
        "  <other><joints><j><x>99</x></j></joints></other>\n"
        "  <joints>\n"
        "    <joint><id>4</id><description>Smooth</description><aperture>0.002</aperture><friction>31</friction>\n"
        "      <impermeable>yes</impermeable><x>1</x><y>2</y><z>3</z>\n"
        "      <triangle><x2>4</x2><y2>5</y2><z2>6</z2><x3>7</x3><y3>8</y3></triangle>\n"
        "      <triangle><x2>1</x2></triangle></joint>\n"
        "  </joints>\n"
        "  <joints><joint><impermeable>Yes</impermeable><normal_stiffness>12</normal_stiffness></joint></joints>\n"
        "</kavoro-dfn>\n";
    // Opens the import from the File menu and answers the file dialog with file; the report,
    // when it shows, is closed with OK.
    const auto import = [&](const QString& file, QString* report = nullptr) {
        // The file name is queued and the report's handler registered before the command is
        // triggered, because both dialogs appear while it runs. The report is copied in the
        // handler, before the dialog is accepted.
        dialogs().answerFile(file);
        whenModal<DfnIssueDlg>([&](DfnIssueDlg& d) {
            if (report != nullptr) *report = d.findChild<QTextEdit*>()->toPlainText();
            d.accept();
        });
        trigger(fileMenuAction("DFN from a file in &XML format"));
    };
    dialogs().clear();
    QString report;
    const QString file = writeFixture(dir, "dfn.xml", good);
    import(file, &report);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_TRUE(report.endsWith("Read 2 DFN joints from file " + file)) << report.toStdString();
    ASSERT_EQ(model.jointSets.size(), setsBefore + 2);
    auto* first = dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[setsBefore]);
    auto* second = dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[setsBefore + 1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each joint of the file becomes a set of its own, with consecutive numbers in the order of
    // the file. The joints of the second section follow those of the first.
    EXPECT_EQ(first->itemId, idBefore + 1);
    EXPECT_EQ(second->itemId, idBefore + 2);
    EXPECT_EQ(first->description, "Smooth");
    EXPECT_DOUBLE_EQ(first->aperture.val(), 0.002);
    // An aperture given as a number replaces the default distribution, so the distribution's name
    // is empty. The second joint has no aperture and keeps the gauss of a new set.
    EXPECT_TRUE(first->aperture.distribution().isEmpty());
    EXPECT_DOUBLE_EQ(first->friction, 31.0);
    EXPECT_TRUE(first->impermeable);
    EXPECT_DOUBLE_EQ(first->referencePoint.z(), 3.0);
    EXPECT_EQ(first->filename, file);
    ASSERT_EQ(first->triangles.size(), 2u);
    // The elements x2, y2 and z2 form the triangle's point1, and x3, y3 and z3 its point2. The
    // joint's own x, y and z are the reference point.
    EXPECT_DOUBLE_EQ(first->triangles[0].point1.y(), 5.0);
    EXPECT_DOUBLE_EQ(first->triangles[0].point2.y(), 8.0);
    EXPECT_DOUBLE_EQ(first->triangles[0].point2.z(), 0.0) << "a missing coordinate is 0";
    EXPECT_DOUBLE_EQ(first->triangles[1].point1.x(), 1.0);
    EXPECT_FALSE(second->impermeable) << "only \"yes\" sets the flag";
    EXPECT_DOUBLE_EQ(second->normalStiffness, 12.0);
    EXPECT_EQ(second->aperture.distribution(), QStringLiteral("gauss")) << "no aperture keeps the default";
    EXPECT_TRUE(second->triangles.empty());
    for (int i = 0; i < 2; ++i) {
        delete model.jointSets.back();
        model.jointSets.pop_back();
    }
    // The counter is returned to its old value, so that the refused documents below can be
    // compared with it.
    model.lastJointSetId = idBefore;

    // A refused document: the error box, no report and not one joint set, even when joints
    // came before the error.
    const struct {
        const char* what;
        QByteArray text;
        QString reason;
        int line = 0;  // of the refused value, when the case names one
    } bad[] = {
        {"a version with a blank", QByteArray(good).replace("<format>1.0.0</format>", "<format>1.0.0 </format>"),
         "is not version 1.0.0 file."},
        {"another root", "<joints_other><a/></joints_other>", "The namespace 'joints_other' found in file"},
        {"a value holding an element", QByteArray(good).replace("<friction>31</friction>", "<friction><b/></friction>"),
         ""},
        {"broken XML after a joint", QByteArray(good).replace("</joints>\n  <joints>", "</joints>\n  <joints"), ""},
        {"an empty file", "", ""},
        // Numbers without a finite value would make a dataset that cannot be read again.
        {"an aperture that is no number", QByteArray(good).replace("<aperture>0.002</aperture>", "<aperture>nan</aperture>"),
         "The element 'aperture' holds 'nan', which is not a finite number.", 6},
        {"an infinite reference point", QByteArray(good).replace("<z>3</z>", "<z>-inf</z>"),
         "The element 'z' holds '-inf', which is not a finite number.", 7},
        {"a corner beyond the range of a double", QByteArray(good).replace("<y3>8</y3>", "<y3>1e400</y3>"),
         "The element 'y3' holds '1e400', which is not a finite number.", 8},
    };
    for (const auto& b : bad) {
        dialogs().clear();
        // The same file name is used for each case and its content replaced. The path in the
        // expected message is therefore the same throughout.
        const QString path = writeFixture(dir, "bad.xml", b.text);
        dialogs().answerFile(path);
        // No handler for the report is registered here, since a refused document must not produce
        // one.
        trigger(fileMenuAction("DFN from a file in &XML format"));
        ASSERT_EQ(dialogs().asked().size(), 1u) << b.what << ": " << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error reading DFN data")) << b.what;
        EXPECT_TRUE(dialogs().asked()[0].text.startsWith("Parse error in file " + path + " at line ")) << b.what;
        // Only cases that name a line are compared up to the column. For the others the line is
        // left to the XML reader, and the check is limited to the beginning of the message and the
        // reason.
        if (b.line > 0) {
            EXPECT_TRUE(dialogs().asked()[0].text.startsWith(
                QStringLiteral("Parse error in file %1 at line %2, column ").arg(path).arg(b.line)))
                << b.what << ": " << dialogs().asked()[0].text.toStdString();
        }
        EXPECT_TRUE(dialogs().asked()[0].text.contains(b.reason)) << b.what << ": " << dialogs().asked()[0].text.toStdString();
        EXPECT_EQ(model.jointSets.size(), setsBefore) << b.what;
        EXPECT_EQ(model.lastJointSetId, idBefore) << b.what;
    }
    dialogs().clear();
    // A file that cannot be opened has a message of its own, with the path and the reason, and is
    // not presented as a fault in parsing.
    dialogs().answerFile(dir.filePath("missing.xml"));
    trigger(fileMenuAction("DFN from a file in &XML format"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text, "Cannot read file " + dir.filePath("missing.xml") + ":\nThere is no such file.");
}

// An import that adds joint sets leaves the dataset modified, so that closing the program asks
// to save them; an import that adds nothing leaves the modified state alone.
TEST(JointImports, AddedJointSetsMarkTheDatasetChanged) {
    // Compares the number of change signals with the number of sets added, for two kinds of import
    // with one accepted and one refused file each. The signal is what marks the dataset as
    // modified.
    QTemporaryDir dir;
    window();
    const QString table = writeFixture(dir, "table.txt", "h\n1\nA 1 0 0 0 45 90 5\n");
    const QString emptyTable = writeFixture(dir, "empty.txt", "h\n0\n");
    const QString dfn = writeFixture(dir, "dfn.xml",
                                     "<kavoro-dfn><format>1.0.0</format><joints><joint><x>1</x></joint></joints>"
                                     "</kavoro-dfn>\n");
    const QString oldDfn = writeFixture(dir, "old.xml", "<kavoro-dfn><format>0.9.0</format></kavoro-dfn>\n");
    const auto importDfn = [](const QString& file, bool reports) {
        dialogs().answerFile(file);
        // The report appears after a successful import. Its handler is registered just for that
        // case, as the refused file ends with an error box and opens no report.
        if (reports) whenModal<DfnIssueDlg>([](DfnIssueDlg& d) { d.accept(); });
        trigger(fileMenuAction("DFN from a file in &XML format"));
    };
    const struct {
        const char* what;
        std::function<void()> run;
        // Serves for both expectations: one set and one signal for an accepted file, none of
        // either for a refused one.
        int marks;
    } cases[] = {
        {"a joint table", [&] { importJointTable(table, false); }, 1},
        {"a refused joint table", [&] { importJointTable(emptyTable, false); }, 0},
        {"a DFN file", [&] { importDfn(dfn, true); }, 1},
        {"a DFN file of another version", [&] { importDfn(oldDfn, false); }, 0},
    };
    for (const auto& c : cases) {
        // Counted anew in each case, because the sets added here are left in the model and the
        // next case starts with one more.
        const std::size_t before = globalModelData().jointSets.size();
        // A new spy for each case counts from zero, so a signal of an earlier import does not add
        // to this one.
        QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
        dialogs().clear();
        c.run();
        EXPECT_EQ(globalModelData().jointSets.size(), before + std::size_t(c.marks)) << c.what;
        EXPECT_EQ(changed.count(), c.marks) << c.what << ": " << dialogs().transcript().toStdString();
    }
    dialogs().clear();
}

// A truncated file (geometry and aperture only) of three joints: the strength of each joint is
// asked in the "JointStats Data" dialog, titled with the joint's number, until "Apply this data
// to the next joints?" is ticked; a dialog closed without OK gives what was given before.
TEST(DfnXmlImport, ATruncatedFileAsksEachJointsStrengthUntilItIsApplied) {
    // Imports the same file twice with different answers to the strength dialogs. The dialogs
    // follow one another within one import, so the handler for the next one is always registered
    // before the current one closes.
    QTemporaryDir dir;
    window();
    voduzavavedur::ModelData& model = globalModelData();
    const std::size_t setsBefore = model.jointSets.size();
    const int idBefore = model.lastJointSetId;
    // The first joint gives a friction of 77, which the test expects to be ignored in favour of
    // the 30 answered in the dialog. The joint inside notes is not directly below the root and
    // does not count, so three joints remain.
    const QByteArray three =
        "<?xml version=\"1.0\"?>\n"
        "<joints_truncated>\n"
        "  <joint_triangles><set_id>1</set_id><aperture>0.001</aperture><x>1</x><y>2</y><z>3</z>\n"
        "    <friction>77</friction><triangle><x2>4</x2><y2>5</y2><z2>6</z2><x3>7</x3></triangle></joint_triangles>\n"
        "  <notes><joint_triangles><x>9</x></joint_triangles></notes>\n"
        "  <joint_triangles><joint_id>2</joint_id><x>-1</x></joint_triangles>\n"
        "  <joint_triangles><id>3</id><z>-2</z><triangle><y3>1</y3></triangle></joint_triangles>\n"
        "</joints_truncated>\n";
    const QString file = writeFixture(dir, "truncated.xml", three);
    // Fills the dialog with "User Defined" strengths and presses OK, the answer applied to the
    // following joints when apply is set.
    const auto answer = [](JointStatsInfo& d, bool apply) {
        // User Defined is chosen before the numbers are typed, as in the other joint forms, where
        // a joint condition would keep the strength fields closed.
        child<QComboBox>(d, "descriptionCb")->setCurrentText(QStringLiteral("User Defined"));
        typeInto(child<QDoubleSpinBox>(d, "tensileStrengthDsb"), "5");
        typeInto(child<QDoubleSpinBox>(d, "frictionDsb"), "30");
        typeInto(child<QDoubleSpinBox>(d, "cohesionDsb"), "2");
        typeInto(child<QDoubleSpinBox>(d, "dilationAngleDsb"), "3");
        typeInto(child<QDoubleSpinBox>(d, "zeroDilationSlipDsb"), "0.5");
        if (apply) click(child<QCheckBox>(d, "getJointInfoChkBox"));
        click(child<QPushButton>(d, "okBt"));
    };
    // Compares one imported joint with the five numbers and the description typed by answer, so
    // the two have to be changed together. The index counts from the first joint of this import.
    const auto expectAnswered = [&](std::size_t index) {
        auto* set = dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[setsBefore + index]);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->description, "User Defined") << index;
        EXPECT_DOUBLE_EQ(set->tensileStrength, 5.0) << index;
        EXPECT_DOUBLE_EQ(set->friction, 30.0) << index;
        EXPECT_DOUBLE_EQ(set->cohesion, 2.0) << index;
        EXPECT_DOUBLE_EQ(set->dilationAngle, 3.0) << index;
        EXPECT_DOUBLE_EQ(set->zeroDilationSlip, 0.5) << index;
    };
    // Removes the imported sets and returns the number counter, so that the second import starts
    // from the same state as the first and gets the same numbers.
    const auto removeImported = [&] {
        while (model.jointSets.size() > setsBefore) {
            delete model.jointSets.back();
            model.jointSets.pop_back();
        }
        model.lastJointSetId = idBefore;
    };
    QStringList titles;
    QString report;
    // The report closes the import; a second strength dialog in its place fails the test.
    const auto closeReport = [&report] {
        whenModal<DfnIssueDlg>([&report](DfnIssueDlg& d) {
            report = d.findChild<QTextEdit*>()->toPlainText();
            d.accept();
        });
    };

    // Ticked at the first joint: one dialog for the three.
    dialogs().clear();
    dialogs().answerFile(file);
    // The answer presses OK, and the report's handler is registered right after that. This is
    // still early enough, because the import cannot continue before this handler has returned.
    whenModal<JointStatsInfo>([&](JointStatsInfo& d) {
        titles << d.windowTitle();
        answer(d, true);
        closeReport();
    });
    trigger(fileMenuAction("DFN from a file in &XML format"));
    EXPECT_EQ(titles, QStringList{QStringLiteral("JointStats Data - Joint Number 1")});
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_TRUE(report.endsWith("Read 3 DFN joints from file " + file)) << report.toStdString();
    ASSERT_EQ(model.jointSets.size(), setsBefore + 3);
    // The one answer has to reach the three joints, while their numbers run on in the order of the
    // file.
    for (std::size_t i = 0; i < 3; ++i) {
        expectAnswered(i);
        EXPECT_EQ(model.jointSets[setsBefore + i]->itemId, idBefore + int(i) + 1);
    }
    auto* first = dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[setsBefore]);
    auto* second = dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[setsBefore + 1]);
    auto* third = dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[setsBefore + 2]);
    // Geometry and aperture come from the file and stay apart from the answered strength. The
    // second joint has no aperture and keeps the default distribution.
    EXPECT_DOUBLE_EQ(first->aperture.val(), 0.001);
    EXPECT_DOUBLE_EQ(first->referencePoint.y(), 2.0);
    ASSERT_EQ(first->triangles.size(), 1u);
    EXPECT_DOUBLE_EQ(first->triangles[0].point1.z(), 6.0);
    EXPECT_DOUBLE_EQ(first->triangles[0].point2.x(), 7.0);
    EXPECT_EQ(first->filename, file);
    EXPECT_DOUBLE_EQ(second->referencePoint.x(), -1.0) << "the joint inside another element is not one";
    EXPECT_EQ(second->aperture.distribution(), QStringLiteral("gauss"));
    EXPECT_TRUE(second->triangles.empty());
    EXPECT_DOUBLE_EQ(third->referencePoint.z(), -2.0);
    // Just y3 is given for this triangle, and it goes to the second point. at() throws if the
    // triangle is missing and so fails the test without reading outside the list.
    EXPECT_DOUBLE_EQ(third->triangles.at(0).point2.y(), 1.0);
    // The truncated form has no stiffness and no impermeability, and the strength dialog does not
    // ask for them, so the joints are left with 0 and false.
    for (const voduzavavedur::JointSetDFN* set : {first, second, third}) {
        EXPECT_EQ(set->normalStiffness, 0.0);
        EXPECT_FALSE(set->impermeable);
    }
    removeImported();

    // Closed without OK at the first joint: nothing was given, and the second joint asks again;
    // answered there without the tick, the third asks once more and, closed, keeps that answer.
    titles.clear();
    report.clear();
    dialogs().clear();
    dialogs().answerFile(file);
    whenModal<JointStatsInfo>([&](JointStatsInfo& d) {
        titles << d.windowTitle();
        // The handlers are nested in the order in which the dialogs appear. Each one registers the
        // next before it closes its own dialog, because the import opens the next dialog as soon
        // as it gets control back.
        whenModal<JointStatsInfo>([&](JointStatsInfo& again) {
            titles << again.windowTitle();
            whenModal<JointStatsInfo>([&](JointStatsInfo& last) {
                titles << last.windowTitle();
                closeReport();
                last.reject();
            });
            // Answered without the tick, so the third joint asks again. The dialog for it is then
            // rejected, and the joint takes the answer given here.
            answer(again, false);
        });
        d.reject();
    });
    trigger(fileMenuAction("DFN from a file in &XML format"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("JointStats Data - Joint Number 1"),
                                   QStringLiteral("JointStats Data - Joint Number 2"),
                                   QStringLiteral("JointStats Data - Joint Number 3")}));
    ASSERT_EQ(model.jointSets.size(), setsBefore + 3);
    // The first joint was closed without OK before any answer existed, so its description is empty
    // and its strength 0. It is imported all the same: rejecting the dialog does not stop the
    // import.
    auto* unanswered = dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[setsBefore]);
    ASSERT_NE(unanswered, nullptr);
    EXPECT_TRUE(unanswered->description.empty());
    EXPECT_EQ(unanswered->friction, 0.0);
    EXPECT_EQ(unanswered->tensileStrength, 0.0);
    // The second joint has the typed answer and the third the same one, although its own dialog
    // was rejected.
    expectAnswered(1);
    expectAnswered(2);
    removeImported();
}

// Creates the grid for a reservoir simulator from an origin, an edge and a number of blocks. The
// result is compared with the kernel's file for the box that follows from these entries, after the
// two refusals for a missing name and a missing edge.
TEST(ReservoirGridFile, WritesTheKernelsGridForTheBlocksTypedAndRefusesNoNameOrNoEdge) {
    QTemporaryDir dir;
    window();
    const QString viaDialog = dir.filePath(QStringLiteral("dialog.dat"));
    const auto create = [&](const std::function<void(ExportGemDlg&)>& fill) {
        bool opened = false;
        whenModal<ExportGemDlg>([&](ExportGemDlg& d) {
            opened = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Export to CMG Reservoir Simulator file"));
            fill(d);
            click(child<QPushButton>(d, "createtBt"));
            EXPECT_EQ(child<QProgressBar>(d, "statusPb")->value(), 100);
            EXPECT_TRUE(child<QPushButton>(d, "cancelBt")->isEnabled());
            click(child<QPushButton>(d, "cancelBt"));
        });
        // The command is reached through the window's signal and not through a menu entry. The
        // dialog opens during the emit, so the handler above is registered beforehand.
        emit window().exportGemFile();
        EXPECT_TRUE(opened);
    };
    // The first round leaves the name empty and is answered with the message about the name. The
    // second gives a name but no edge. In neither may the file exist afterwards.
    for (const auto& [name, message] : {std::pair{"", "Invalid entry: Please enter a file name"},
                                        std::pair{"dialog.dat", "Invalid entry: Please valid positive value for 'Edge'"}}) {
        dialogs().clear();
        create([&](ExportGemDlg& d) {
            if (*name != '\0') typeInto(child<QLineEdit>(d, "gemFilenameEdt"), dir.filePath(QString::fromLatin1(name)));
        });
        EXPECT_EQ(dialogs().transcript(), QString::fromLatin1(message));
        EXPECT_FALSE(QFileInfo::exists(viaDialog));
    }
    dialogs().clear();
    create([&](ExportGemDlg& d) {
        // West, north and bottom fix one corner, and the blocks are counted from there. Two blocks
        // of 1 m from -2 reach 0, one block south of 1 reaches 0, and one block above -1 reaches
        // 0.
        typeInto(child<QLineEdit>(d, "gemFilenameEdt"), viaDialog);
        typeInto(child<QDoubleSpinBox>(d, "edgeGemFileDsb"), "1");
        typeInto(child<QDoubleSpinBox>(d, "westGemFileDsb"), "-2");
        typeInto(child<QDoubleSpinBox>(d, "northGemFileDsb"), "1");
        typeInto(child<QDoubleSpinBox>(d, "bottomGemFileDsb"), "-1");
        typeInto(child<QSpinBox>(d, "niSb"), "2");
        typeInto(child<QSpinBox>(d, "njSb"), "1");
        typeInto(child<QSpinBox>(d, "nkSb"), "1");
    });
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // Two blocks east of West, one south of North, one above Bottom.
    const QString direct = dir.filePath(QStringLiteral("direct.dat"));
    kavoro::DCube box(-2.0, 0.0, 0.0, 1.0, -1.0, 0.0);
    window().kernel()->createGridFile(direct, true, box, 1.0, true, nullptr);
    ASSERT_GT(QFileInfo(direct).size(), 0);
    EXPECT_EQ(fraxotest::readAll(viaDialog), fraxotest::readAll(direct));
}

// Both grid-file dialogs: Browse starts from the folder the set-up page remembers, puts the
// chosen file in the name field and remembers its folder for the dialog's owner and the next
// chooser; a cancelled chooser leaves the field alone.  Idle, only Create and Done are enabled.
TEST(GridFileDialogs, BrowseFillsTheNameAndRemembersTheFolder) {
    // Runs the same sequence on both dialogs: the idle buttons, a chosen file, a cancelled chooser
    // and the closing. The dialogs are built directly and shown without blocking, so the test can
    // click them from here.
    window();
    struct Case {
        const char* what;
        // Builds the dialog with the address of the owner's path variable, through which the
        // dialog passes the chosen folder back. The variable has to outlive the dialog, which the
        // loop ensures by declaring it first.
        std::function<std::unique_ptr<QDialog>(QString*)> make;
        const char* browse;
        const char* name;
    };
    const Case cases[] = {
        {"export grid",
         [](QString* last) {
             return std::make_unique<CreateExportGridDlg>(nullptr, last, &globalModelData(), nullptr);
         },
         "browseBt", "filenameEdt"},
        {"reservoir grid",
         [](QString* last) { return std::make_unique<ExportGemDlg>(last, &globalModelData(), nullptr); },
         "browseGemFileBt", "gemFilenameEdt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old path differs from the folder in the settings and from the one chosen, so that a
        // value left unchanged can be told from an updated one.
        QString lastPath = QStringLiteral("/tmp/stale");
        QSettings().setValue(QStringLiteral("ZvGui/path"), QStringLiteral("/tmp/grid start"));
        std::unique_ptr<QDialog> d = c.make(&lastPath);
        d->show();
        EXPECT_TRUE(child<QPushButton>(*d, "createtBt")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(*d, "cancelBt")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(*d, "cancelExportBt")->isEnabled());
        const QString chosen = QStringLiteral("/tmp/grid folder/out.dat");
        dialogs().clear();
        dialogs().answerFile(chosen);
        click(child<QPushButton>(*d, c.browse));
        EXPECT_EQ(dialogs().fileCaptions(), QStringList{QStringLiteral("Create Grid File")});
        EXPECT_EQ(child<QLineEdit>(*d, c.name)->text(), chosen);
        // The folder is handed back in two places, to the owner's variable and to the settings.
        // The settings serve the next chooser, also in other dialogs.
        EXPECT_EQ(lastPath, QStringLiteral("/tmp/grid folder"));
        EXPECT_EQ(QSettings().value(QStringLiteral("ZvGui/path")).toString(), QStringLiteral("/tmp/grid folder"));
        // Cancels the second chooser. The name and the remembered folder must still be those of
        // the first choice, and the number of captions shows that the chooser was really opened
        // again.
        dialogs().answerFile(QString());
        click(child<QPushButton>(*d, c.browse));
        EXPECT_EQ(dialogs().fileCaptions().size(), 2) << "each click asks once";
        EXPECT_EQ(child<QLineEdit>(*d, c.name)->text(), chosen);
        EXPECT_EQ(QSettings().value(QStringLiteral("ZvGui/path")).toString(), QStringLiteral("/tmp/grid folder"));
        click(child<QPushButton>(*d, "cancelBt"));
        EXPECT_FALSE(d->isVisible()) << "Done closes the idle dialog";
    }
}

// Opens the resolution editor from the reset dialog several times and follows the record's list of
// domains. Values reach the record at a successful Save, while a refused Save or Cancel leaves it
// alone. The model's own domains stay as they are throughout.
TEST(ResolutionEditor, EditsTheResetRecordsDomainsWithinTheModelResolution) {
    voduzavavedur::ModelData& model = globalModelData();
    model.modelResolution = 30.0;
    model.resolutionSpecifications.clear();
    // Both domains start below the model resolution of 30, with different values, so that a row
    // written to the wrong domain would be noticed.
    for (const auto& [name, resolution] : {std::pair{"near", 10.0}, std::pair{"far", 20.0}}) {
        voduzavavedur::ResolutionSpecification d;
        d.name = QString::fromLatin1(name);
        d.localResolution = resolution;
        model.resolutionSpecifications.push_back(d);
    }
    // Reduces a list of domains to their resolutions, so that the record's copy and the model's
    // list can be compared in one step each.
    const auto resolutions = [](const std::vector<voduzavavedur::ResolutionSpecification>& list) {
        std::vector<double> out;
        for (const auto& d : list) out.push_back(d.localResolution);
        return out;
    };
    ResetLatticeDlg reset(&model, false, true, nullptr);
    reset.show();
    // The editor is offered once the box for the domains is ticked, which in turn needs a model
    // that has domains.
    auto* edit = child<QPushButton>(reset, "editDomainResolutionBt");
    EXPECT_FALSE(edit->isEnabled());
    click(child<QCheckBox>(reset, "resolutionGroupApplyChk"));
    ASSERT_TRUE(edit->isEnabled());

    // Writes into the resolution column of the table's model directly, as the result of an edit in
    // the cell. No check is made here: the text is examined when Save is pressed.
    const auto setCell = [](ResolutionEditorDlg& d, int row, const QString& text) {
        auto* view = child<QTableView>(d, "resolutionTableView");
        qobject_cast<QStandardItemModel*>(view->model())->item(row, 1)->setText(text);
    };
    // Refusals keep the dialog open and the list unchanged; Cancel keeps it too.
    whenModal<ResolutionEditorDlg>([&](ResolutionEditorDlg& d) {
        auto* view = child<QTableView>(d, "resolutionTableView");
        EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Resolution (cm)"));
        EXPECT_EQ(view->model()->index(1, 1).data().toString(), QStringLiteral("20.00000"));
        EXPECT_EQ(child<QLabel>(d, "modelResolutionLbl")->text(), QStringLiteral("Model resolution is 30.00000 cm"));
        dialogs().clear();
        click(child<QPushButton>(d, "setSelectedBt"));
        EXPECT_EQ(dialogs().transcript(), QStringLiteral("Error: Please select rows!"));
        // Row 0 gets a valid 5 and row 1 a value just above the limit of 30. The editor is left
        // with Cancel after the refusal, and the record must still hold 10 and 20, including the
        // row that was valid.
        setCell(d, 0, QStringLiteral("5"));
        setCell(d, 1, QStringLiteral("30.001"));
        dialogs().clear();
        click(child<QPushButton>(d, "okBt"));
        EXPECT_EQ(dialogs().transcript(),
                  QStringLiteral("Error: Please make sure that the resolution size is not greater that the model resolution"));
        EXPECT_TRUE(d.isVisible());
        click(child<QPushButton>(d, "cancelBt"));
    });
    click(edit);
    EXPECT_EQ(resolutions(*reset.resetOptions.resolutionSpecifications), (std::vector<double>{10.0, 20.0}))
        << "neither the refused Save nor Cancel wrote a row";

    // Set Selected on both rows, a non-number in one of them, then Save.
    whenModal<ResolutionEditorDlg>([&](ResolutionEditorDlg& d) {
        selectRows(child<QTableView>(d, "resolutionTableView"), {0, 1});
        // 30 equals the model resolution and is allowed, since a row is refused only above it.
        // Both rows get the value, and the first is then replaced by a text.
        typeInto(child<QDoubleSpinBox>(d, "setSelectedDsb"), "30");
        click(child<QPushButton>(d, "setSelectedBt"));
        // A text that is not a number is not refused: it is saved as 0. The expected list is
        // therefore 0 and 30.
        setCell(d, 0, QStringLiteral("fine"));
        click(child<QPushButton>(d, "okBt"));
    });
    click(edit);
    EXPECT_EQ(resolutions(*reset.resetOptions.resolutionSpecifications), (std::vector<double>{0.0, 30.0}));

    // Reset takes the model's domains again.
    whenModal<ResolutionEditorDlg>([&](ResolutionEditorDlg& d) {
        // Reset fills the rows from the model's domains, and the Save after it writes them to the
        // record. This is how the 0 and 30 from before turn back into 10 and 20.
        click(child<QPushButton>(d, "resetBt"));
        click(child<QPushButton>(d, "okBt"));
    });
    click(edit);
    EXPECT_EQ(resolutions(*reset.resetOptions.resolutionSpecifications), (std::vector<double>{10.0, 20.0}));
    // The model's list is compared at the end, to show that the edits went to the record's copy
    // and not through it to the model.
    EXPECT_EQ(resolutions(model.resolutionSpecifications), (std::vector<double>{10.0, 20.0}));
    model.resolutionSpecifications.clear();
}

// The editor works on its caller's copy: Save writes the rows from the top until one exceeds
// the model resolution, and that row and the rows below keep their values.
TEST(ResolutionEditor, ARefusedSaveHasWrittenTheRowsAboveTheRefusedOne) {
    // A model and a list of the test's own, so the editor's effect on its caller's list can be
    // seen without the reset dialog in between.
    voduzavavedur::ModelData model;
    model.modelResolution = 30.0;
    std::vector<voduzavavedur::ResolutionSpecification> copy(3);
    // The list starts with 10, 20 and 30. The last value equals the model resolution and is still
    // valid, so the refusal below comes from the typed 30.5 alone.
    for (std::size_t i = 0; i < copy.size(); ++i) copy[i].localResolution = 10.0 * static_cast<double>(i + 1);
    ResolutionEditorDlg editor(&model, false, &copy, nullptr);
    editor.show();
    auto* cells = qobject_cast<QStandardItemModel*>(child<QTableView>(editor, "resolutionTableView")->model());
    cells->item(0, 1)->setText(QStringLiteral("5"));
    cells->item(1, 1)->setText(QStringLiteral("30.5"));
    cells->item(2, 1)->setText(QStringLiteral("7"));
    dialogs().clear();
    click(child<QPushButton>(editor, "okBt"));
    EXPECT_EQ(dialogs().transcript(),
              QStringLiteral("Error: Please make sure that the resolution size is not greater that the model resolution"));
    EXPECT_TRUE(editor.isVisible());
    std::vector<double> resolutions;
    for (const auto& d : copy) resolutions.push_back(d.localResolution);
    // Row 0 was written as 5 before row 1 was refused at 30.5. Row 1 keeps its 20, and row 2 keeps
    // 30 although its 7 would have been valid. A caller that wants an all-or-nothing result has to
    // hand over a copy.
    EXPECT_EQ(resolutions, (std::vector<double>{5.0, 20.0, 30.0}));
    click(child<QPushButton>(editor, "cancelBt"));
}

}  // namespace dialogs_test

// Hands over to the common start for tests with a window. The tests register themselves before
// main is entered, so those defined below this line are run as well.
int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }

namespace dialogs_test {

// Opens the study and the DXF import by their commands. For the study it also checks that Close
// stores what was entered; the DXF import is just opened and cancelled.
TEST(StudyAndDxfImport, OpenFromTheWindowAndTheStudyKeepsWhatCloseStores) {
    ZvMainWindow& w = window();
    bool opened = false;
    whenModal<ParametricStudyDlg>([&](ParametricStudyDlg& d) {
        opened = true;
        // The text is set directly and not typed, since the check is about what Close does with
        // the field's content. The stored name is read from the manager's study data afterwards.
        child<QLineEdit>(d, "projectNameEdt")->setText(QStringLiteral("windowproject"));
        click(child<QPushButton>(d, "closeBt"));
    });
    trigger(w.findChild<QAction*>(QStringLiteral("paramStudyAction")));
    EXPECT_TRUE(opened);
    EXPECT_EQ(w.modelManager()->studyData()->ppRun().projectName(), QStringLiteral("windowproject"));

    // The flag is reused, so it has to be cleared before the second dialog. Otherwise a DXF import
    // that did not open would go unnoticed.
    opened = false;
    whenModal<ImportDXFItemsDlg>([&](ImportDXFItemsDlg& d) {
        opened = true;
        click(child<QPushButton>(d, "cancelBt"));
    });
    trigger(fileMenuAction("DFN and Seams from a D&XF file"));
    EXPECT_TRUE(opened);
}

}  // namespace dialogs_test

namespace dialogs_test {

// The study's job settings go into the saved dataset and come back with it: what Close stores
// is saved with the dataset and the dialog shows it again after the dataset was opened again,
// but for the working directory, where the study then works in its dataset's folder, and the
// refresh interval, with which the dialog always opens at two minutes.
TEST(StudyAndDxfImport, TheStudysJobSettingsComeBackWithTheSavedDataset) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString dataset = dir.filePath(QStringLiteral("study.xml"));
    // The example is copied because the dataset is saved during the test. The copy also decides
    // the study's working folder, which follows the dataset.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/parametric-study/study.xml"), dataset));
    QFile::setPermissions(dataset, QFile::ReadOwner | QFile::WriteOwner);
    const QString runs = dir.filePath(QStringLiteral("runs"));
    ASSERT_TRUE(QDir().mkpath(runs));
    // The action is looked up once and used for each opening. It is asserted because findChild
    // gives null for an unknown name.
    QAction* study = w.findChild<QAction*>(QStringLiteral("paramStudyAction"));
    ASSERT_NE(study, nullptr);
    // Serves both ways: as what the dialog displayed when it opened and as what should be typed
    // into it. The refresh interval starts at -1, which no reading of the dialog is expected to
    // give.
    struct Shown {
        QString workingDir, baseName;
        int refresh = -1;
    };
    // Opens the study dialog from the window, notes what it shows, and types what is given.
    const auto openStudy = [&](const Shown* typed) {
        Shown shown;
        whenModal<ParametricStudyDlg>([&](ParametricStudyDlg& d) {
            // The fields are read before something is typed, so the result describes the dialog as
            // it opened, also in the call that changes it.
            shown.workingDir = child<QLineEdit>(d, "workingDirEdt")->text();
            shown.baseName = child<QLineEdit>(d, "baseFileNameEdt")->text();
            shown.refresh = child<QSpinBox>(d, "statusRefreshIntervalSb")->value();
            if (typed != nullptr) {
                typeInto(child<QLineEdit>(d, "workingDirEdt"), typed->workingDir);
                // The base name and the refresh interval are on the run page. It is brought to the
                // front before the typing, since a field on a hidden page cannot take input like a
                // visible one.
                child<QTabWidget>(d, "paramStudyTabWidget")->setCurrentWidget(child<QWidget>(d, "paramStudyRun"));
                typeInto(child<QLineEdit>(d, "baseFileNameEdt"), typed->baseName);
                typeInto(child<QSpinBox>(d, "statusRefreshIntervalSb"), QString::number(typed->refresh));
            }
            click(child<QPushButton>(d, "closeBt"));
        });
        trigger(study);
        return shown;
    };

    openInWindow(dataset);
    ASSERT_EQ(currentDatasetPath, dataset);
    EXPECT_EQ(w.modelManager()->studyData()->ppRun().statusRefreshInterval(), 15) << "what the example holds";
    // The dataset holds 15 while the dialog opens with 120, so the stored interval is not what the
    // dialog displays. Close then stores the dialog's values, which is why the dataset's value is
    // checked before this first opening.
    EXPECT_EQ(openStudy(nullptr).refresh, 120) << "the dialog opens polling every two minutes";
    const Shown typed{runs, QStringLiteral("realisation"), 45};
    // Types the runs folder, a base name and 45 seconds and closes the dialog. The values are then
    // in the study data and reach the file with the save below.
    openStudy(&typed);
    dialogs().clear();
    trigger(w.saveDatasetAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    // Another dataset in between, then the saved one again.
    trigger(w.newDatasetAction);
    // The new dataset has to clear the study's settings. If they survived here, the checks after
    // reopening could pass without anything having been read from the file.
    EXPECT_TRUE(w.modelManager()->studyData()->ppRun().workingDir().isEmpty());
    openInWindow(dataset);
    ASSERT_EQ(currentDatasetPath, dataset);
    // Read from the study data before the dialog is opened again, because opening it replaces the
    // working folder and the interval by its own starting values.
    EXPECT_EQ(w.modelManager()->studyData()->ppRun().workingDir(), typed.workingDir) << "the saved folder";
    EXPECT_EQ(w.modelManager()->studyData()->ppRun().statusRefreshInterval(), typed.refresh) << "the saved interval";
    // The dialog displays the folder of the dataset and 120 again, while the base name is the one
    // saved. The saved folder and interval were confirmed just above, so the difference comes from
    // the opening of the dialog.
    const Shown back = openStudy(nullptr);
    // The study works in its dataset's folder again, whatever folder was typed before.
    EXPECT_EQ(back.workingDir, QFileInfo(dataset).absolutePath());
    EXPECT_EQ(back.baseName, typed.baseName);
    EXPECT_EQ(back.refresh, 120);
    trigger(w.newDatasetAction);
}

}  // namespace dialogs_test
