// The set-up page and the item dialogs in the running program: the page shows each opened
// dataset, a value typed into it reaches the saved dataset, and the Resources menu opens the
// pumping-schedule and cluster-design dialogs on the program's model, whose edits mark the
// dataset modified.
#include "guitesting.h"
#include "widgetinput.h"

#include "appglobals.h"
#include "zv.h"
#include "modelmanager.h"
#include "zvmainwindow.h"

#include "datafile/datafileload.h"
#include "editclusterdesigndlg.h"
#include "editpumpingscheduledlg.h"
#include "editresourcestagedlg.h"
#include "editwellgeometryitem.h"
#include "featuretab.h"
#include "kernel/kernel.h"
#include "stagedesigndlg.h"
#include "ui_editresourcestagedlg.h"
#include "ui_stagedesigndlg.h"
#include "ui_wellbuilddlg.h"
#include "ui_wellgeometrydlg.h"
#include "ui_wellgeometrysegmentdlg.h"
#include "ui_wellstagedesigndlg.h"
#include "wellbuilddlg.h"
#include "wellgeometrydlg.h"
#include "wellgeometrysegmentdlg.h"
#include "wellstagedesigndlg.h"
#include "ui_zvboreholedlg.h"
#include "zvboreholedlg.h"
#include "modeldata/modeldata.h"
#include "pumpingscheduledlg.h"
#include "pumpingscheduleitemdlg.h"
#include "studies/batchsimulation.h"
#include "ui_editclusterdesigndlg.h"
#include "ui_editpumpingscheduledlg.h"
#include "ui_pumpingscheduledlg.h"
#include "ui_pumpingscheduleitemdlg.h"
#include "scrollingtabwidget.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace setuppage_test {

using fraxotest::dialogs;
using fraxotest::trigger;
using fraxotest::waitFor;
using fraxotest::whenModal;
using fraxotest::window;

// Looks through the top-level menus for "&Resources" and then through its entries. Both texts are
// compared whole, so a caller passes the mnemonic mark and the dots too: "Pumping Schedule" finds
// nothing where "&Pumping Schedule..." does. The result is null when no entry matches.
QAction* resourceAction(const QString& text) {
    for (QAction* m : window().menuBarWidget()->actions())
        if (m->text() == QStringLiteral("&Resources"))
            for (QAction* a : m->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

// Replaces a field's content through key events instead of a setter, so that the field's own key
// handling, validation and signals take part as they do for a user.
void typeInto(QWidget* field, const QString& text) {
    field->setFocus();
    // The old text is selected and deleted first; otherwise the typed digits would join those
    // already in the field.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    // A spin box can hold typed text that it has not yet settled into its value. interpretText
    // settles it at once, without Enter or a loss of focus. A line edit is no QAbstractSpinBox, so
    // the cast gives null and nothing more is done.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->interpretText();
}

// Opens a copy of the radial example in dir through Load dataset; the copy's path.
QString openRadialCopy(const QTemporaryDir& dir) {
    const QString radial = fraxotest::copyRadialExample(dir.path());
    // The answer has to wait before the action is triggered, since the file dialog asks for it
    // while the action runs.
    dialogs().answerFile(radial);
    trigger(window().loadDatasetAction);
    return radial;
}

// Follows one value both ways: from an opened file to the page, and from the page through the
// model into a second file. The modified mark is checked at each turn: clear after loading, set
// after typing, clear again after saving.
TEST(SetupPageInWindow, ShowsTheOpenedDatasetAndSavesWhatIsTyped) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    ASSERT_NE(page, nullptr);
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    dialogs().answerFile(radial);
    trigger(w.loadDatasetAction);
    ASSERT_EQ(currentDatasetPath, radial);
    // The page writes the length in exponent form with eight decimals, so a length of 5 is
    // expected as "5.00000000e+00".
    EXPECT_EQ(page->form().rockLengthEdt->text(), QString::number(globalModelData().length, 'e', 8));
    EXPECT_FALSE(w.modelManager()->isChanged());
    // The title's mark shows while the dataset holds unsaved edits.
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("[*]"))) << w.windowTitle().toStdString();
    // windowTitle() returns the "[*]" placeholder whether or not the mark is drawn, so the
    // modified flag needs a check of its own.
    EXPECT_FALSE(w.isWindowModified());

    // The tab page that holds the field is brought to the front first, because a hidden widget
    // cannot take the keyboard focus that typeInto asks for.
    page->form().mainTab->setCurrentIndex(0);
    page->form().rockMainTab->setCurrentIndex(0);
    typeInto(page->form().azimuthDsb, QStringLiteral("12.5"));
    EXPECT_TRUE(w.modelManager()->isChanged());
    EXPECT_TRUE(w.isWindowModified());
    const QString saved = dir.filePath(QStringLiteral("saved.xml"));
    dialogs().answerFile(saved);
    trigger(w.saveDatasetAsAction);
    EXPECT_FALSE(w.isWindowModified());
    // The file is read into a model of its own, so the comparison below speaks for what was
    // written and not for the program's live model.
    voduzavavedur::ModelData reread;
    voduzavavedur::BatchSimulation batch;
    ASSERT_FALSE(voduzavavedur::loadDataFile(saved, nullptr, &reread, batch, nullptr).failed());
    // 12.5 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(reread.azimuth, 12.5);
}

TEST(SetupPageInWindow, TheResourcesMenuOpensTheScheduleAndDesignDialogs) {
    ZvMainWindow& w = window();
    QAction* schedules = resourceAction(QStringLiteral("&Pumping Schedule..."));
    QAction* designs = resourceAction(QStringLiteral("&Cluster Design..."));
    ASSERT_NE(schedules, nullptr);
    ASSERT_NE(designs, nullptr);
    EXPECT_TRUE(schedules->isEnabled());
    // The count is taken before the edit and compared as before + 1, so the test does not depend
    // on how many schedules the dataset already holds.
    const size_t before = globalModelData().pumpingSchedules.size();

    // The handlers nest as the dialogs do: list, schedule, row. Each is set just before the click
    // that opens its dialog, because that click returns only once the dialog has closed. The lines
    // after it then run in the outer dialog again.
    whenModal<EditPumpingScheduleDlg>([](EditPumpingScheduleDlg& items) {
        whenModal<PumpingScheduleDlg>([](PumpingScheduleDlg& d) {
            typeInto(d.form().pumpingScheduleNameEdt, QStringLiteral("From the menu"));
            whenModal<PumpingScheduleItemDlg>([](PumpingScheduleItemDlg& r) {
                typeInto(r.form().pumpTimeDsb, QStringLiteral("120"));
                typeInto(r.form().fluidVolumeDsb, QStringLiteral("3"));
                QTest::mouseClick(r.form().saveBt, Qt::LeftButton);
            });
            QTest::mouseClick(d.form().pumpScheduleAddBt, Qt::LeftButton);
            // The order of the closing clicks matters: the row is saved into the schedule, the
            // schedule is accepted into the list, and the list is accepted last.
            QTest::mouseClick(d.form().okBt, Qt::LeftButton);
        });
        QTest::mouseClick(items.form().addBt, Qt::LeftButton);
        QTest::mouseClick(items.form().okButton, Qt::LeftButton);
    });
    schedules->trigger();
    EXPECT_EQ(globalModelData().pumpingSchedules.size(), before + 1);
    // Asserted rather than expected, because at() on the next line throws when the name is not in
    // the map.
    ASSERT_EQ(globalModelData().pumpingSchedules.count("From the menu"), 1u);
    EXPECT_EQ(globalModelData().pumpingSchedules.at("From the menu").rows.at(0).finishTime, 120.0);
    EXPECT_TRUE(w.modelManager()->isChanged());

    // The checks inside a handler run only if its dialog appears. Without this flag the test would
    // also pass when the menu entry opened nothing.
    bool opened = false;
    whenModal<EditClusterDesignDlg>([&](EditClusterDesignDlg& items) {
        opened = true;
        // The table has one row for each cluster design of the model, whatever their number.
        EXPECT_EQ(items.form().clusterDesignTableView->model()->rowCount(),
                  static_cast<int>(globalModelData().clusterDesigns.size()));
        QTest::mouseClick(items.form().okButton, Qt::LeftButton);
    });
    designs->trigger();
    EXPECT_TRUE(opened);
}

}  // namespace setuppage_test

namespace setuppage_test {

// Calls the question asked at closing directly, so the window stays open, and goes through three
// cases: nothing modified and no question, the answer No, and the answer Yes.
TEST(SetupPageInWindow, ClosingAsksToSaveOnlyAModifiedDataset) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString radial = openRadialCopy(dir);
    ASSERT_FALSE(w.modelManager()->isChanged());
    // Forgets what was recorded while the dataset was opened, so that asked() holds only what the
    // next call adds.
    dialogs().clear();
    w.facade()->askToSaveChanges();
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    // The file's bytes are kept from before the edit, so that the answer No can be shown to leave
    // the file exactly as it was.
    const QByteArray original = fraxotest::readAll(radial);
    ZvGui* page = w.setupPage();
    page->form().mainTab->setCurrentIndex(0);
    page->form().rockMainTab->setCurrentIndex(0);
    typeInto(page->form().rockRefPointUpDsb, QStringLiteral("-250"));
    ASSERT_TRUE(w.modelManager()->isChanged());
    dialogs().answerNext(QMessageBox::No);
    w.facade()->askToSaveChanges();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Closing Fraxo"));
    EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("There are unsaved data.\nDo you want to save the unsaved data?"));
    EXPECT_EQ(fraxotest::readAll(radial), original);

    // The answer No saved nothing and left the dataset modified, so the same edit brings the
    // question a second time. Clearing the record first makes the expected count 1 again instead
    // of 2.
    dialogs().clear();
    dialogs().answerNext(QMessageBox::Yes);
    w.facade()->askToSaveChanges();
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_FALSE(w.modelManager()->isChanged());
    voduzavavedur::ModelData reread;
    voduzavavedur::BatchSimulation batch;
    ASSERT_FALSE(voduzavavedur::loadDataFile(radial, nullptr, &reread, batch, nullptr).failed());
    // The page's "up" coordinate is the z component of the reference point, so the -250 typed
    // above comes back there.
    EXPECT_EQ(reread.referencePoint.z(), -250.0);
}

// One notch of the wheel down over the middle of the field.
void wheelDown(QWidget* field) {
    const QPointF at(field->width() / 2.0, field->height() / 2.0);
    // Qt gives the angle in eighths of a degree, so a usual notch of 15 degrees is 120. A negative
    // y turns the wheel towards the user, which scrolls down.
    QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event is delivered before sendEvent returns, so callers can check its effect at once.
    // QApplication hands a wheel event that a widget ignores on to its parents, which is how a
    // turn over a field can reach the scroll area around it.
    QApplication::sendEvent(field, &wheel);
}

// A wheel turned over a number field or a list of the page that the user has not clicked into
// scrolls the page and changes nothing of the dataset; once clicked into, the field takes it.
TEST(SetupPageInWindow, AWheelOverAFieldNotClickedIntoScrollsThePage) {
    // Goes over the same two fields twice. The first pass leaves them without focus and expects
    // the page to move and the values to stay; the second gives them focus and expects the values
    // to change. The dataset must still be unmodified between the passes, so their order cannot be
    // swapped.
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    openRadialCopy(dir);
    ASSERT_FALSE(w.modelManager()->isChanged());
    ZvGui* page = w.setupPage();
    auto* dock = qobject_cast<QDockWidget*>(page->parentWidget());
    ASSERT_NE(dock, nullptr);
    // A short page, so that its tabs do not fit.
    dock->setFloating(true);
    // The dock can take a size of its own because it floats; while docked, the main window's
    // layout decides its size.
    dock->resize(520, 320);
    auto& form = page->form();
    auto* east = form.rockRefPointEastDsb;
    auto* fluid = form.baseFluidPropCb;
    // Each field with the tab it lies on and the tab inside that one.
    const struct {
        QWidget* field;
        // A number field and a list give their content through different calls, so each case
        // brings its own way to read it as text.
        std::function<QString()> value;
        QWidget* tab;
        QTabWidget* inner;
        QWidget* innerTab;
    } cases[] = {
        {east, [east] { return east->text(); }, form.rockTab, form.rockMainTab, form.rockPropTab},
        {fluid, [fluid] { return fluid->currentText(); }, form.tabFeatures, form.tabWidgetFeatures, form.tabFluid},
    };
    // A list with a single entry has nowhere to move, and the second pass would then fail whatever
    // the wheel did.
    ASSERT_GT(fluid->count(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        form.mainTab->setCurrentWidget(c.tab);
        c.inner->setCurrentWidget(c.innerTab);
        QScrollArea* pane = form.mainTab->scrollArea(form.mainTab->indexOf(c.tab));
        ASSERT_NE(pane, nullptr);
        QScrollBar* bar = pane->verticalScrollBar();
        // The scroll bar gets its range only when the tab just shown has been laid out, so the
        // test waits for it. With a maximum of 0 the page could not scroll at all.
        ASSERT_TRUE(waitFor([bar] { return bar->maximum() > 0; }, 5000));
        // Starting from the top makes any move down show as a value above 0.
        bar->setValue(0);
        const QString before = c.value();
        wheelDown(c.field);
        EXPECT_GT(bar->value(), 0) << "the page scrolled";
        EXPECT_EQ(c.value(), before);
        bar->setValue(0);
    }
    EXPECT_FALSE(w.modelManager()->isChanged());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        form.mainTab->setCurrentWidget(c.tab);
        c.inner->setCurrentWidget(c.innerTab);
        const QString before = c.value();
        // A floating dock is a window of its own, and hasFocus() is true only in the active
        // window. It is therefore activated before the field is given focus, and the wait covers
        // the time the window system takes.
        c.field->activateWindow();
        // The focus is given with the reason a mouse click would give, so it stands for the user's
        // click into the field.
        c.field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitFor([&c] { return c.field->hasFocus(); }, 5000));
        wheelDown(c.field);
        EXPECT_NE(c.value(), before) << "clicked into, the field takes the wheel";
    }
    EXPECT_TRUE(w.modelManager()->isChanged());
    form.mainTab->setCurrentIndex(0);
    dock->setFloating(false);
    // The edits are not kept.
    dialogs().answerChoice(QStringLiteral("Discard"));
    // Starting a new dataset over a modified one raises the question that the queued answer
    // "Discard" settles.
    trigger(w.newDatasetAction);
    EXPECT_FALSE(w.modelManager()->isChanged());
}

// Each tab of the page scrolls on its own: a tab shown for the first time opens at its top, and
// one shown again is where the user left it.
TEST(SetupPageInWindow, EachTabKeepsItsOwnScrollPosition) {
    // Moves between two tabs and back, noting each scroll bar's value when a tab is left and
    // comparing it when the tab returns. Both tabs must be taller than the dock, which the waits
    // for a maximum above 0 make sure of.
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    openRadialCopy(dir);
    ZvGui* page = w.setupPage();
    auto* dock = qobject_cast<QDockWidget*>(page->parentWidget());
    ASSERT_NE(dock, nullptr);
    // A short page, so that its tabs do not fit.
    dock->setFloating(true);
    dock->resize(520, 240);
    ScrollingTabWidget* tabs = page->form().mainTab;
    QWidget* rock = page->form().rockTab;
    QWidget* history = page->form().tabHistory;
    // As at a start: no tab scrolled yet.
    for (int i = 0; i < tabs->count(); ++i)
        if (QScrollArea* area = tabs->scrollArea(i)) area->verticalScrollBar()->setValue(0);
    // Gives a tab's vertical scroll bar, or null where the tab has no scroll area. The two asserts
    // below settle that for both tabs, so later uses need no check.
    const auto bar = [tabs](QWidget* tab) {
        QScrollArea* area = tabs->scrollArea(tabs->indexOf(tab));
        return area != nullptr ? area->verticalScrollBar() : nullptr;
    };
    ASSERT_NE(bar(rock), nullptr);
    ASSERT_NE(bar(history), nullptr);
    // The user clicks the tab's title.
    const auto show = [tabs](QWidget* tab) {
        // The click lands on the middle of the title's rectangle in the tab bar, so the tab
        // changes by the path a user's click takes and not through setCurrentWidget.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(tab)).center());
        ASSERT_EQ(tabs->currentWidget(), tab);
        ASSERT_TRUE(waitFor([tab] { return tab->isVisible(); }, 5000));
    };
    // Turns the wheel two notches down over the tab's empty space.
    const auto wheelDown = [tabs](QWidget* tab) {
        QWidget* space = tabs->scrollArea(tabs->indexOf(tab))->viewport();
        // Two pixels in from the right edge, at half the height, the wheel is over the margin and
        // not over a field that could take the turn for itself.
        const QPointF at(space->width() - 2.0, space->height() / 2.0);
        QWheelEvent wheel(at, space->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(space, &wheel);
    };

    show(rock);
    ASSERT_TRUE(waitFor([&] { return bar(rock)->maximum() > 0; }, 5000));
    wheelDown(rock);
    const int rockAt = bar(rock)->value();
    // A position of 0 would make the later comparison empty, since a tab that had lost its place
    // would also stand at 0.
    ASSERT_GT(rockAt, 0);
    show(history);
    ASSERT_TRUE(waitFor([&] { return bar(history)->maximum() > 0; }, 5000));
    EXPECT_EQ(bar(history)->value(), 0) << "History opens at its top";
    // History gets four notches in all against two on the rock tab. Each position is limited by
    // its own tab's range, so the values reached are read back and not computed.
    wheelDown(history);
    wheelDown(history);
    const int historyAt = bar(history)->value();
    EXPECT_GT(historyAt, 0);
    show(rock);
    EXPECT_EQ(bar(rock)->value(), rockAt);
    show(history);
    EXPECT_EQ(bar(history)->value(), historyAt);

    // Both tabs go back to their tops, and the dock to its place in the window, so that what is
    // shown next does not start from these positions.
    for (QWidget* tab : {rock, history}) bar(tab)->setValue(0);
    tabs->setCurrentIndex(0);
    dock->setFloating(false);
}

// The item dialogs opened from the page are guarded alike: a wheel over the borehole dialog's
// radius that the user has not clicked into leaves it; clicked into, the field takes the wheel.
TEST(SetupPageInWindow, AWheelOverAnItemDialogsFieldNotClickedIntoLeavesIt) {
    // The same two steps as for the page's own fields, but inside a modal dialog that a
    // double-click on a borehole's row opens. The checks are made in the handler, while the dialog
    // is up.
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    openRadialCopy(dir);
    ZvGui* page = w.setupPage();
    page->form().mainTab->setCurrentWidget(page->form().tabClusters);
    page->form().tabBoreholeWidget->setCurrentWidget(page->form().boreholesTab);
    // The tab lays out its table before the row can be double-clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QTableView* table = page->form().zvBoreholeTableView;
        // The conditions run from cheap to specific: a visible table, at least one row, a laid-out
        // rectangle for it, and a middle that lies within the viewport. A double-click on a point
        // outside the viewport would reach no row.
        return table->isVisible() && table->model()->rowCount() > 0 && table->visualRect(table->model()->index(0, 0)).isValid() &&
               table->viewport()->rect().contains(table->visualRect(table->model()->index(0, 0)).center());
    }, 5000));
    ASSERT_FALSE(w.modelManager()->isChanged());
    bool opened = false;
    whenModal<ZvBoreholeDlg>([&](ZvBoreholeDlg& d) {
        opened = true;
        QDoubleSpinBox* radius = d.form().radiusDsb;
        // A disabled field ignores the wheel anyway, so the unchanged value below would say
        // nothing about the guard.
        EXPECT_TRUE(radius->isEnabled());
        const double before = radius->value();
        wheelDown(radius);
        EXPECT_EQ(radius->value(), before) << "not clicked into";
        EXPECT_FALSE(w.modelManager()->isChanged()) << "the dataset is not touched";
        // A Qt spin box starts with WheelFocus, under which a turn of the wheel would itself give
        // it the focus. StrongFocus leaves only clicking and tabbing.
        EXPECT_EQ(radius->focusPolicy(), Qt::StrongFocus) << "the wheel gives it no focus";
        d.activateWindow();
        radius->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(waitFor([radius] { return radius->hasFocus(); }, 5000));
        wheelDown(radius);
        EXPECT_NE(radius->value(), before) << "clicked into, the field takes the wheel";
        QTest::mouseClick(d.form().cancelBt, Qt::LeftButton);
    });
    fraxotest::doubleClickRow(page->form().zvBoreholeTableView, 0);
    // The double-click returns after the dialog has closed, so the flag is already settled here.
    EXPECT_TRUE(opened);
    page->form().mainTab->setCurrentIndex(0);
    // The field turned once clicked into left the dataset changed: that edit is not kept.
    dialogs().answerChoice(QStringLiteral("Discard"));
    trigger(w.newDatasetAction);
    EXPECT_FALSE(w.modelManager()->isChanged());
}

}  // namespace setuppage_test

namespace setuppage_test {

TEST(SetupPageInWindow, ACancelledSaveLeavesTheDatasetModified) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    // A new dataset has no path yet, and this is what makes the save action below ask for a file
    // name instead of writing straight away.
    ASSERT_TRUE(currentDatasetPath.isEmpty());
    ZvGui* page = w.setupPage();
    page->form().mainTab->setCurrentIndex(0);
    page->form().rockMainTab->setCurrentIndex(0);
    typeInto(page->form().azimuthDsb, QStringLiteral("45"));
    ASSERT_TRUE(w.modelManager()->isChanged());
    dialogs().clear();
    // An empty file name stands for the user cancelling the file dialog. The save then has no
    // target, and the dataset must stay modified.
    dialogs().answerFile(QString());
    trigger(w.saveDatasetAction);
    EXPECT_EQ(dialogs().fileCaptions().size(), 1);
    EXPECT_TRUE(w.modelManager()->isChanged());

    QTemporaryDir dir;
    dialogs().answerFile(dir.filePath(QStringLiteral("named.xml")));
    // The same action with a name given completes, so the cancelled attempt has not blocked a
    // later save.
    trigger(w.saveDatasetAction);
    EXPECT_FALSE(w.modelManager()->isChanged());
}

// A model described only through the set-up page and its editors, from the template on: the
// block, its stresses and resolution on the page, a stage design, a trajectory with two
// stations and a stage built into a borehole with its clusters, and a pumping schedule.  The
// writer saves it, the reader reads the same back, and the kernel runs it for a moment.
// A trajectory build adds a joint set at each cluster and a resolution domain around each
// stage, and a build that first removes what earlier builds made takes theirs away: the
// page's Joints and Resolution tables list what the model holds after each build, so that a
// row edited or deleted there is the record it shows.
TEST(SetupPageInWindow, TheRockMassTablesFollowATrajectoryBuild) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    ZvGui* page = w.setupPage();
    ASSERT_NE(page, nullptr);
    auto& form = page->form();
    voduzavavedur::ModelData& model = globalModelData();
    ASSERT_FALSE(model.clusterDesigns.empty());
    // A reference into the model's map, not a copy, so the joint flag set next applies to the
    // design that the stage below names.
    voduzavavedur::ClusterDesign& clusters = model.clusterDesigns.begin()->second;
    clusters.installJoint = true;
    voduzavavedur::StageDesign design;
    design.name = "Pair";
    design.clusterDesignName = clusters.name;
    // Two clusters with joints installed mean two joint sets for each build, the + 2 expected
    // further down.
    design.clusterCount = 2;
    design.clusterSpacing = 1.0;
    design.installVariableResolution = true;
    design.resolutionDipDirectionType = voduzavavedur::StageDesign::UserInput;
    design.resolutionDomain.localResolution = 0.5;
    design.resolutionDomain.length = 2.0;
    design.resolutionDomain.thickness = 2.0;
    design.createResolutionLayers = false;
    model.stageDesigns.insert(QStringLiteral("Pair"), design);
    voduzavavedur::WellGeometry well;
    well.name = "Vertical";
    well.radius = 0.1;
    well.locationTop = 2.5;
    well.segments.resize(2);
    well.segments[1].measuredDepth = 5.0;
    // True vertical depth equals measured depth, 5 for both, so the trajectory runs straight down.
    well.segments[1].trueVerticalDepth = 5.0;
    well.stages.append({QStringLiteral("Stage1"), QStringLiteral("Pair"), 2.0});
    model.wellGeometries[well.name] = well;
    // The trajectory was put into the model behind the page's back. The table has to be refreshed
    // before its first row can be selected for a build.
    page->wellGeometryTable().refresh();

    auto* joints = page->findChild<FeatureTab*>(QStringLiteral("tabJointSets"));
    auto* domains = page->findChild<FeatureTab*>(QStringLiteral("resolutionTab"));
    ASSERT_NE(joints, nullptr);
    ASSERT_NE(domains, nullptr);
    const std::size_t jointsBefore = model.jointSets.size();
    const std::size_t domainsBefore = model.resolutionSpecifications.size();
    ASSERT_EQ(joints->view()->model()->rowCount(), static_cast<int>(jointsBefore));

    form.mainTab->setCurrentWidget(form.tabClusters);
    form.tabBoreholeWidget->setCurrentWidget(form.wellTrajectoryTab);
    QTableView* trajectories = form.wellGeometryTableView;
    // Sets the answer to the build dialog, then selects the trajectory and presses the button that
    // opens the dialog. The name and the removal flag are captured by value, so the handler does
    // not lean on this call's parameters.
    const auto build = [&](const QString& name, bool removeBuilt) {
        whenModal<WellBuildDlg>([&, name, removeBuilt](WellBuildDlg& b) {
            b.form().nameEdt->setText(name);
            b.form().deleteWellTrajectoryBuiltDataChk->setChecked(removeBuilt);
            QTest::mouseClick(b.form().okBt, Qt::LeftButton);
        });
        trajectories->selectRow(0);
        QTest::mouseClick(form.buildWellTrajectoryBt, Qt::LeftButton);
    };
    build(QStringLiteral("First"), false);
    ASSERT_EQ(model.boreholes.size(), 1u) << dialogs().transcript().toStdString();
    ASSERT_EQ(model.jointSets.size(), jointsBefore + 2);
    // The number of domains a stage gives is not fixed here, only that there are more than before;
    // the table is then compared with the model's actual count.
    ASSERT_GT(model.resolutionSpecifications.size(), domainsBefore);
    EXPECT_EQ(joints->view()->model()->rowCount(), static_cast<int>(model.jointSets.size()));
    EXPECT_EQ(domains->view()->model()->rowCount(), static_cast<int>(model.resolutionSpecifications.size()));

    // The second build removes the first build's joint sets and domains before adding its own.
    build(QStringLiteral("Second"), true);
    ASSERT_EQ(model.boreholes.size(), 2u);
    // Still two above the start: the first build's two joint sets went and two new ones came.
    // Without the removal there would be four. The boreholes are not removed, so there are two of
    // those.
    ASSERT_EQ(model.jointSets.size(), jointsBefore + 2);
    EXPECT_EQ(joints->view()->model()->rowCount(), static_cast<int>(model.jointSets.size()));
    EXPECT_EQ(domains->view()->model()->rowCount(), static_cast<int>(model.resolutionSpecifications.size()));
    EXPECT_TRUE(w.modelManager()->isChanged());
}

// Each part relies on the one before it: the stage design is needed for the trajectory's stage,
// the trajectory for the borehole, and all of them for the saved file and the run. Intermediate
// results are therefore mostly asserted, so that the test ends at the first part that is missing.
TEST(SetupPageInWindow, AModelMadeOnlyThroughTheEditorsIsSavedAndRuns) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    ZvGui* page = w.setupPage();
    ASSERT_NE(page, nullptr);
    auto& form = page->form();
    const auto press = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); };

    form.mainTab->setCurrentWidget(form.rockTab);
    form.rockMainTab->setCurrentIndex(0);
    for (QLineEdit* e : {form.rockLengthEdt, form.rockWidthEdt, form.rockHeightEdt}) typeInto(e, QStringLiteral("5"));
    form.rockMainTab->setCurrentIndex(1);
    const char* magnitudes[] = {"3", "2", "1"};
    QLineEdit* stressEdits[] = {form.stressSigma1MagEdt, form.stressSigma2MagEdt, form.stressSigma3MagEdt};
    for (int i = 0; i < 3; ++i) typeInto(stressEdits[i], QString::fromLatin1(magnitudes[i]));
    form.mainTab->setCurrentWidget(form.tabSolution);
    typeInto(form.solutionParticleSizeEdt, QStringLiteral("35"));
    typeInto(form.latticeGridEdgeDsb, QStringLiteral("2"));
    page->updateModelData();

    // A stage design of two clusters on the template's cluster design.
    QAction* stages = resourceAction(QStringLiteral("&Stage Design..."));
    ASSERT_NE(stages, nullptr);
    whenModal<EditResourceStageDlg>([&](EditResourceStageDlg& items) {
        whenModal<StageDesignDlg>([&](StageDesignDlg& d) {
            typeInto(d.form().nameEdt, QStringLiteral("Pair"));
            d.form().clusterDesignCb->setCurrentIndex(0);
            typeInto(d.form().noOfClustersSb, QStringLiteral("2"));
            typeInto(d.form().spacingBetweenClusterDsb, QStringLiteral("1"));
            // A press toggles the box, so this turns it off only because a new design opens with
            // it on.
            press(d.form().installVarResChk);  // off: no resolution domain
            press(d.form().dipDirClustAvegRb);
            press(d.form().okBt);
        });
        press(items.form().stagesAddBt);
        press(items.form().okButton);
    });
    stages->trigger();
    ASSERT_TRUE(globalModelData().stageDesigns.contains("Pair"));

    // A vertical trajectory through the block's centre with one stage, built into a borehole.
    form.mainTab->setCurrentWidget(form.tabClusters);
    form.tabBoreholeWidget->setCurrentWidget(form.wellTrajectoryTab);
    whenModal<WellGeometryDlg>([&](WellGeometryDlg& d) {
        typeInto(d.form().nameEdt, QStringLiteral("Vertical"));
        typeInto(d.form().radiusDsb, QStringLiteral("0.1"));
        // Starting 2.5 up and going down 5, the trajectory ends at 2.5 - 5 = -2.5, as far below
        // zero as it began above.
        typeInto(d.form().upStartDsb, QStringLiteral("2.5"));
        for (const char* md : {"0", "5"}) {
            // Set anew in each round, once for each opening of the segment dialog; md is copied so
            // that the handler keeps the depth of its own round.
            whenModal<WellGeometrySegmentDlg>([&, md](WellGeometrySegmentDlg& s) {
                typeInto(s.form().measuredDepthDsb, QString::fromLatin1(md));
                press(s.form().saveBt);
            });
            press(d.form().segmentAddBt);
        }
        whenModal<WellStageDesignDlg>([&](WellStageDesignDlg& s) {
            typeInto(s.form().stageNameEdt, QStringLiteral("Stage1"));
            // The stage lies at a measured depth of 2, between the stations at 0 and 5.
            typeInto(s.form().measureDepthDsb, QStringLiteral("2"));
            press(s.form().okBt);
        });
        press(d.form().stagesAddBt);
        press(d.form().okBt);
    });
    press(form.addWellTrajectoryBt);
    ASSERT_EQ(globalModelData().wellGeometries.count("Vertical"), 1u);
    // The build dialog is accepted as it opens. Its name is left alone, which is why the borehole
    // read back later is expected to be called "Vertical" like its trajectory.
    whenModal<WellBuildDlg>([&](WellBuildDlg& b) { press(b.form().okBt); });
    // A table receives mouse events for its rows on its viewport, and visualRect gives the row's
    // place in the viewport's coordinates. The click selects the trajectory that the build button
    // then works on.
    QTest::mouseClick(form.wellGeometryTableView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form.wellGeometryTableView->visualRect(form.wellGeometryTableView->model()->index(0, 0)).center());
    press(form.buildWellTrajectoryBt);
    ASSERT_EQ(globalModelData().boreholes.size(), 1u);
    // One stage becomes one segment of the borehole, and the design's two clusters lie in it. The
    // sizes are asserted before the first elements are used.
    ASSERT_EQ(globalModelData().boreholes[0].segments.size(), 1u);
    EXPECT_EQ(globalModelData().boreholes[0].segments[0].clusters.size(), 2u);

    // A pumping schedule of one row.
    whenModal<EditPumpingScheduleDlg>([&](EditPumpingScheduleDlg& items) {
        whenModal<PumpingScheduleDlg>([&](PumpingScheduleDlg& d) {
            typeInto(d.form().pumpingScheduleNameEdt, QStringLiteral("Ramp"));
            whenModal<PumpingScheduleItemDlg>([&](PumpingScheduleItemDlg& r) {
                typeInto(r.form().pumpTimeDsb, QStringLiteral("60"));
                typeInto(r.form().finalPumpRateDsb, QStringLiteral("0.001"));
                press(r.form().saveBt);
            });
            press(d.form().pumpScheduleAddBt);
            press(d.form().okBt);
        });
        press(items.form().addBt);
        press(items.form().okButton);
    });
    resourceAction(QStringLiteral("&Pumping Schedule..."))->trigger();
    ASSERT_EQ(globalModelData().pumpingSchedules.count("Ramp"), 1u);
    EXPECT_TRUE(w.modelManager()->isChanged());

    // Saved by the writer and read back as edited.
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("edited.xml"));
    dialogs().answerFile(saved);
    trigger(w.saveDatasetAsAction);
    voduzavavedur::ModelData reread;
    voduzavavedur::BatchSimulation batch;
    const auto report = voduzavavedur::loadDataFile(saved, nullptr, &reread, batch, nullptr);
    // On failure the reader's own errors are printed, one to a line.
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reread.length, 5.0);
    EXPECT_EQ(reread.modelResolution, 35.0);
    ASSERT_EQ(reread.boreholes.size(), 1u);
    EXPECT_EQ(reread.boreholes[0].name, QStringLiteral("Vertical"));
    ASSERT_EQ(reread.boreholes[0].segments.size(), 1u);
    EXPECT_EQ(reread.boreholes[0].segments[0].clusters.size(), 2u);
    EXPECT_TRUE(reread.stageDesigns.contains("Pair"));
    ASSERT_EQ(reread.wellGeometries.count("Vertical"), 1u);
    EXPECT_EQ(reread.wellGeometries.at("Vertical").stages.size(), 1);
    EXPECT_EQ(reread.pumpingSchedules.count("Ramp"), 1u);

    // The kernel builds and runs it for a moment.
    voduzavavedur::Kernel& kernel = *w.kernel();
    bool finished = false;
    QString result;
    // The connection is kept so that it can be cut by hand. Its receiver, the window, outlives
    // this test, while the lambda writes to two local variables.
    const QMetaObject::Connection c = QObject::connect(w.modelManager(), &ModelManager::runFinished, &w,
                                                       [&](const QString& r) { finished = true; result = r; });
    dialogs().clear();
    fraxotest::answerRunDialog(0.0002);
    trigger(w.startSimulationAction);
    const bool ended = waitFor([&] { return finished; }, 240000);
    // Cut before the assert below, which may leave the test early. A run ending after that would
    // otherwise write into variables that no longer exist.
    QObject::disconnect(c);
    ASSERT_TRUE(ended) << dialogs().transcript().toStdString();
    // An empty result means the run ended without an error. It is also the string's starting
    // value, so it counts only after the check that the run has ended.
    EXPECT_EQ(result, QString()) << dialogs().transcript().toStdString();
    ASSERT_NE(kernel.getGlobal(), nullptr) << dialogs().transcript().toStdString();
    // A time above zero shows that the kernel took steps and did not merely build the model.
    EXPECT_GT(kernel.simulationTime(), 0.0);
}

}  // namespace setuppage_test
