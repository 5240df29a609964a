// The desktop program as a user meets it: the window after its start-up chain, opening and
// saving datasets through the model manager, and a run of the radial example from the Start
// action that is stopped, resumed, finished and saved, while the window stays responsive.
#include "guitesting.h"
#include "widgetinput.h"

#include "framework/src/plotmodule.h"
#include "framework/src/kavoroapplication.h"
#include "framework/src/legend.h"
#include "framework/src/plotpage.h"
#include "framework/src/plotpageproperties.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/kavorodockwidget.h"

#include "appglobals.h"
#include "conductivitycurveitemdlg.h"
#include "dialogs/batchsimulationdlg.h"
#include "dialogs/batchsimulationitemsdlg.h"
#include "conductivitycurvesdlg.h"
#include "editclusterdesigndlg.h"
#include "editfluiddlg.h"
#include "editpumpingscheduledlg.h"
#include "editrockdlg.h"
#include "fluiddlg.h"
#include "jointsetdlg.h"
#include "propnamedlg.h"
#include "rockdlg.h"
#include "featuretab.h"
#include "modelinterface.h"
#include "modelmanager.h"
#include "modeldescription.h"
#include "paramtables.h"
#include "studies/parametricstudy.h"
#include "parametricstudydlg.h"
#include "runmodeldlg.h"
#include "setup/clusterdesigndlg.h"
#include "setup/columnrolewidgets.h"
#include "setup/editresourcestagedlg.h"
#include "setup/editlock.h"
#include "setup/pumpingscheduledlg.h"
#include "setup/pumpingscheduleimportdlg.h"
#include "setup/setuppictures.h"
#include "setup/simsequenceitems.h"
#include "setup/stagedesigndlg.h"
#include "setup/zvboreholedlg.h"
#include "setup/zvboreholeguiitem.h"
#include "setup/zvgui.h"
#include "ui_clusterdesigndlg.h"
#include "ui_conductivitycurveitemdlg.h"
#include "ui_conductivitycurvesdlg.h"
#include "ui_editclusterdesigndlg.h"
#include "ui_zvgui.h"
#include "ui_editfluiddlg.h"
#include "ui_editpumpingscheduledlg.h"
#include "ui_editrockdlg.h"
#include "ui_editresourcestagedlg.h"
#include "ui_fluiddlg.h"
#include "ui_rockdlg.h"
#include "ui_simseqresourcesitemsdlg.h"
#include "ui_stagedesigndlg.h"
#include "ui_parametricstudydlg.h"
#include "ui_pumpingscheduledlg.h"
#include "ui_pumpingscheduleimportdlg.h"
#include "ui_paramrockdlg.h"
#include "zvmainwindow.h"
#include "plendor005_64/plotitem.h"
#include "cracks/plotitemsmicrocracks.h"
#include "lattice/sketch/plotitemsketchmodel.h"
#include "lattice/sketch/sketchbuilder.h"
#include "common/modelread.h"
#include "framework/src/optionsdialog.h"
#include "framework/src/controlpanel.h"
#include "histories/plotitemshistbase.h"
#include "plendor005_64/attributewidget.h"
#include "gravik005_64/attributewidgetbox.h"
#include "framework/src/informationbox.h"
#include "gravik005_64/helpviewer.h"

#include "driver/histcontainer.h"
#include "driver/iglobal.h"
#include "facade/latticeinterface.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "kernel/kernel.h"
#include "ostrel005_64/directories.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include "linkracer.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>

#include <sys/resource.h>

#include <csignal>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>
#include <QKeySequence>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QImage>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QStackedWidget>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <QDockWidget>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QRegularExpression>
#include <QDoubleSpinBox>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace mainwindow_test {

using fraxotest::dialogs;
using fraxotest::readAll;
using fraxotest::trigger;
using fraxotest::waitFor;
using fraxotest::click;
using fraxotest::clickRow;
using fraxotest::whenModal;
using fraxotest::window;
using voduzavavedur::Kernel;

QStringList texts(const QList<QAction*>& actions, bool withSeparators = false) {
    QStringList out;
    for (QAction* a : actions)
        if (a->isSeparator()) {
            if (withSeparators) out << QStringLiteral("|");
        } else {
            out << a->text();
        }
    return out;
}

QMenu* menuNamed(const QString& title) {
    for (QAction* a : window().menuBarWidget()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

bool askedContains(const QString& text) {
    for (const auto& a : dialogs().asked())
        if (a.text.contains(text) || a.title.contains(text)) return true;
    return false;
}

void openDataset(const QString& path) {
    dialogs().answerFile(path);
    trigger(window().loadDatasetAction);
}

// Copies the shipped stage example into dir and returns the copy's path (empty when it fails).
QString copyStageExample(const QString& dir) {
    const QString stage = QDir(dir).filePath(QStringLiteral("stage.xml"));
    if (!QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"), stage)) return {};
    QFile::setPermissions(stage, QFile::ReadOwner | QFile::WriteOwner);
    return stage;
}

// Copies the radial and the stage example into dir and opens the radial copy; the copies'
// paths (the stage's empty when it could not be copied).
std::pair<QString, QString> openRadialBesideStage(const QString& dir) {
    const QString radial = fraxotest::copyRadialExample(dir);
    const QString stage = copyStageExample(dir);
    openDataset(radial);
    return {radial, stage};
}

// Runs the open dataset from Start for seconds; whether the run ended within two minutes.
bool runFor(double seconds) {
    ZvMainWindow& w = window();
    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    fraxotest::answerRunDialog(seconds);
    trigger(w.startSimulationAction);
    const bool ended = waitFor([&] { return finished; }, 120000);
    QObject::disconnect(c);
    return ended;
}

// Types length into the set-up page's rock length, as the user edits the dataset; whether the
// dataset is then modified.
bool typeRockLength(ZvMainWindow& w, const QString& length) {
    auto* field = w.setupPage()->findChild<QLineEdit*>(QStringLiteral("rockLengthEdt"));
    if (field == nullptr) return false;
    w.setupPage()->findChild<QTabWidget*>(QStringLiteral("mainTab"))->setCurrentIndex(0);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, length);
    return w.modelManager()->isChanged();
}

TEST(MainWindowStart, ShowsTheProductMenusToolBarAndTitleAfterItsStartupChain) {
    ZvMainWindow& w = window();
    EXPECT_EQ(w.startupStepCounter(), 25);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Fraxo 3.0.38 (64bit)[*]"));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    EXPECT_EQ(texts(w.menuBarWidget()->actions()),
              (QStringList{"&File", "&Tools", "&Resources", "&Layout", "&Windows", "&Help"}));
    const QStringList file = texts(menuNamed("&File")->actions());
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(file.first(), QStringLiteral("Load dataset"));
    EXPECT_EQ(file.last(), QStringLiteral("&Quit"));
    EXPECT_FALSE(file.contains(QStringLiteral("&New Project...")));
    EXPECT_FALSE(file.contains(QStringLiteral("&Stop simulation")));
    EXPECT_TRUE(file.contains(QStringLiteral("&Start simulation")));
    EXPECT_EQ(texts(menuNamed("&Layout")->actions()),
              (QStringList{"&Save Layout...", "&Restore Layout...", "&Restore"}));
    const QStringList tools = texts(menuNamed("&Tools")->actions());
    EXPECT_TRUE(tools.contains(QStringLiteral("Test sub-lattice connectivity...")));
    EXPECT_TRUE(tools.contains(QStringLiteral("Disable Tooltips")));
    const QStringList help = texts(menuNamed("&Help")->actions());
    EXPECT_EQ(help, (QStringList{QStringLiteral("&About"), QStringLiteral("&Desktop guide")}));
    const QList<QAction*> about = menuNamed("&Help")->actions().first()->menu()->actions();
    EXPECT_TRUE(texts(about).contains(QStringLiteral("About Voro++")));
    // Every about entry shows the about picture, and its highlighted form under the pointer.
    for (const QAction* entry : about) {
        SCOPED_TRACE(entry->text().toStdString());
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
            const QImage shown = entry->icon().pixmap(QSize(16, 16), mode).toImage();
            EXPECT_FALSE(shown.isNull()) << "mode " << mode;
            EXPECT_EQ(shown, about.first()->icon().pixmap(QSize(16, 16), mode).toImage()) << "mode " << mode;
        }
    }

    EXPECT_EQ(texts(w.moduleToolBar()->actions(), true),
              (QStringList{"Reset model", "|", "New dataset", "Load dataset", "Save dataset", "|", "&Start simulation",
                           "&Stop simulation", "&Reset spring counters, displacements", "|", "Record AVI",
                           "Capture screen", "|", "Edit rock properties", "Edit fluid properties", "|",
                           "Batch simulation...", "Parametric study", "|", "|"}));
    EXPECT_FALSE(w.stopSimulationAction->isEnabled());
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.recordAviAction->isChecked());
    auto* controls = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->windowTitle(), QStringLiteral("Fraxo Controls"));
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"))->text().contains("new dataset from the template"));
    // A new dataset carries the template's histories and the three every new dataset adds.
    const auto& histories = globalModelData().histories;
    ASSERT_GE(histories.size(), 3u);
    EXPECT_EQ(histories[histories.size() - 3].name, QStringLiteral("Cracks"));
    EXPECT_EQ(histories.back().name, QStringLiteral("Relative unbal. vol."));
}

// Each command of the tool bar (which the File menu reuses) and each entry the window adds to
// Tools and Resources shows its own picture, the one compiled in at the named path, in the
// menus as well; the tool bar still shows the commands' texts.
TEST(MainWindowStart, EveryCommandShowsItsPictureAndTheToolBarKeepsItsTexts) {
    ZvMainWindow& w = window();
    struct Entry {
        const char* text;
        const char* picture; // nullptr: the entry shows none
    };
    const auto shows = [](const QAction* a, const char* picture) {
        SCOPED_TRACE(a->text().toStdString());
        if (picture == nullptr) {
            EXPECT_TRUE(a->icon().isNull());
            return;
        }
        const QImage expected = QImage(QString::fromLatin1(picture)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << picture << " is not compiled in";
        // The picture is drawn, not an empty square.
        bool drawn = false;
        for (int y = 0; y < expected.height() && !drawn; ++y)
            for (int x = 0; x < expected.width() && !drawn; ++x) drawn = qAlpha(expected.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << picture;
        ASSERT_FALSE(a->icon().isNull());
        EXPECT_EQ(a->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32), expected)
            << picture;
        EXPECT_TRUE(a->isIconVisibleInMenu());
    };
    const auto find = [](const QList<QAction*>& actions, const char* text) -> QAction* {
        QAction* found = nullptr;
        for (QAction* a : actions)
            if (a->text() == QLatin1String(text)) {
                EXPECT_EQ(found, nullptr) << text << " shows twice";
                found = a;
            }
        EXPECT_NE(found, nullptr) << text << " is missing";
        return found;
    };
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontShowIconsInMenus));

    QToolBar* bar = w.moduleToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextOnly);
    const Entry toolBar[] = {{"Reset model", ":/zv/reset.png"},
                             {"New dataset", ":/zv/newfile.png"},
                             {"Load dataset", ":/zv/loaddataset.png"},
                             {"Save dataset", ":/zv/savedataset.png"},
                             {"&Start simulation", ":/zv/simulation_stage.png"},
                             {"&Stop simulation", ":/zv/stop.png"},
                             {"&Reset spring counters, displacements", ":/zv/resetLatt.png"},
                             {"Record AVI", ":/zv/avi.png"},
                             {"Capture screen", ":/zv/capture.png"},
                             {"Edit rock properties", ":/zv/edit_materials.png"},
                             {"Edit fluid properties", ":/zv/edit_fluid.png"},
                             {"Batch simulation...", ":/zv/batch.png"},
                             {"Parametric study", ":/zv/paramstudy.png"}};
    for (const Entry& e : toolBar) {
        QAction* a = find(bar->actions(), e.text);
        if (a == nullptr) continue;
        shows(a, e.picture);
        // Its button shows the command's text alone, as before the pictures came.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        ASSERT_NE(button, nullptr) << e.text;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextOnly) << e.text;
        EXPECT_EQ(button->text(), a->iconText()) << e.text;
        EXPECT_FALSE(button->text().isEmpty()) << e.text;
    }
    const Entry file[] = {{"Load dataset", ":/zv/loaddataset.png"},
                          {"Save dataset", ":/zv/savedataset.png"},
                          {"&Start simulation", ":/zv/simulation_stage.png"}};
    for (const Entry& e : file)
        if (QAction* a = find(menuNamed("&File")->actions(), e.text)) shows(a, e.picture);

    const Entry tools[] = {{"Batch simulation...", ":/zv/batch.png"},
                           {"Parametric study...", ":/zv/paramstudy.png"},
                           {"Test sub-lattice activation...", nullptr},
                           {"Test sub-lattice connectivity...", nullptr}};
    for (const Entry& e : tools)
        if (QAction* a = find(menuNamed("&Tools")->actions(), e.text)) shows(a, e.picture);
    const Entry resources[] = {{"&Conductivity curves...", ":/zv/conductivity_curves.png"},
                               {"&Cluster Design...", ":/zv/edit_clust_design.png"},
                               {"&Fluid...", ":/zv/edit_fluid.png"},
                               {"&Materials...", ":/zv/edit_materials.png"},
                               {"&Pumping Schedule...", ":/zv/edit_pump_sched.png"},
                               {"&Simulation Sequence Design...", ":/zv/edit_simseqesign.png"},
                               {"&Stage Design...", ":/zv/edit_stagedesign.png"}};
    QMenu* resourcesMenu = menuNamed("&Resources");
    ASSERT_NE(resourcesMenu, nullptr);
    for (const Entry& e : resources)
        if (QAction* a = find(resourcesMenu->actions(), e.text)) shows(a, e.picture);
}

// The File menu's data submenus: each entry's tool tip and what's-this help, in menu order
// (the sub-lattice exports carry help only, so the toolkit shows their text as the tip), with
// the import entries' two separators.
TEST(MainWindowStart, TheExportAndImportEntriesDescribeWhatTheyDo) {
    const QStringList file = texts(menuNamed("&File")->actions());
    EXPECT_LT(file.indexOf(QStringLiteral("&Export data...")), file.indexOf(QStringLiteral("&Import data...")));
    const auto described = [](const char* title) {
        QStringList out;
        for (QAction* a : menuNamed("&File")->actions())
            if (a->text() == QLatin1String(title))
                for (QAction* e : a->menu()->actions())
                    out << (e->isSeparator() ? QStringLiteral("|")
                                             : e->text() + " / " + e->toolTip() + " / " + e->whatsThis());
        return out;
    };
    EXPECT_EQ(described("&Export data..."),
              (QStringList{
                  "&Clusters / Export cluster location, injection rate and fluid pressure / Export cluster location, "
                  "injection rate and fluid pressure to a CSV file",
                  "&Displacement history / Export displacement history / Exports displacement history data to a CSV "
                  "file",
                  "&Fluid elements (pre-existing joints/DFN)... / Export fluid element location, fluid pressure, "
                  "proppant concentration, aperture and conductivity / Export fluid element (pre-existing joint/DFN) "
                  "location, fluid pressure, proppant concentration, aperture and conductivity to a CSV file",
                  "&History... / Export history / Exports history data to a CSV file",
                  "&Joint normal displacement / Export joint normal displacement / Exports joint normal displacement "
                  "to a CSV file",
                  "Matri&x (intact springs)... / Export matrix location, matrix pressure and temperature / Export "
                  "matrix(intact springs) location, matrix pressure and temperature to a CSV file",
                  "&Microcracks ... / Exports microcracks location, fluid pressure, reset counter, time create, "
                  "proppant concentration, aperture and conductivity / Exports microcracks location, fluid pressure, "
                  "reset counter, time create, proppant concentration, aperture and conductivity to a CSV file",
                  "&Microseismicity... / Export Microseismicity (X,Y,Z, time, type, moment and magnitude) / Export "
                  "Microseismicity (X,Y,Z, time, type, moment and magnitude) to a CSV file",
                  "&Nodes / Export nodes location, displacement and velocity / Export nodes location, displacement "
                  "and velocity to a CSV file",
                  "&Pipes / Export pipe location and flow rate / Export pipe location and flow rate to a CSV file",
                  "&Sub-lattice nodes / Sub-lattice nodes / Export Sub-lattice nodes to a CSV file",
                  "&Sub-lattice springs / Sub-lattice springs / Export Sub-lattice springs to a CSV file"}));
    EXPECT_EQ(described("&Import data..."),
              (QStringList{"DFN from a file in &XML format / Import DFN from a file in XML format / Imports DFN joint "
                           "sets from a XML file",
                           "DFN from a file in &CSV (Kavoro-SKEV) format / Import DFN from a file in ascii format / "
                           "Imports DFN joint sets from a CSV (Kavoro-SKEV) formatted file",
                           "DFN from a file in &FRACMAN format / DFN from a file in FRACMAN format / Imports DFN joint "
                           "sets from a FRACMAN file",
                           "|",
                           "DFN and Seams from a D&XF file / Import DFN and Seams form a file DXF format / Imports DFN "
                           "and seams created in a DXF formatted file",
                           "|",
                           "Microseismic events / Import microseismic events / Import microseismic events from a .CSV "
                           "file"}));
}

// Help > Desktop guide opens the guide where the install puts it, beside the program's folder
// (the installed program itself is tried in the help tests); a tree without the installed
// guides says where it looked.  The help viewer shows a guide titled by its first heading, with
// its links to the other guides, and is reused for the next one.
TEST(MainWindowHelp, TheDesktopGuideOpensInTheHelpViewerFromTheInstalledGuides) {
    QAction* guide = nullptr;
    for (QAction* a : menuNamed("&Help")->actions())
        if (a->text() == QLatin1String("&Desktop guide")) guide = a;
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QDir above(QCoreApplication::applicationDirPath());
    above.cdUp();
    const QString expected =
        QDir::cleanPath(above.absoluteFilePath(QStringLiteral(FRAXO_GUIDE_DIR)) + QStringLiteral("/desktop.md"));
    EXPECT_TRUE(expected.endsWith(QStringLiteral("/share/doc/fraxo/docs/desktop.md"))) << expected.toStdString();
    ASSERT_FALSE(QFileInfo::exists(expected)) << "the build tree holds no installed guides";
    dialogs().clear();
    guide->trigger();
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Unable to open the help file %1.\nThere is no such file.").arg(expected));

    const auto viewers = [] {
        QList<QTextBrowser*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QTextBrowser*>(w); b != nullptr && b->isVisible()) found << b;
        return found;
    };
    const QString docs = QStringLiteral(FRAXO_SOURCE_ROOT "/docs");
    QTextBrowser* shown = didodave::win32::displayHelpFile(nullptr, docs + "/desktop.md", QStringLiteral("main"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->toPlainText().startsWith(QStringLiteral("The desktop program: from the first start")))
        << shown->toPlainText().left(80).toStdString();
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("The desktop program: from the first start to a growing fracture"));
    EXPECT_EQ(didodave::win32::displayHelpFile(nullptr, docs + "/console.md", QStringLiteral("main")), shown);
    EXPECT_EQ(shown->source(), QUrl::fromLocalFile(docs + "/console.md"));
    EXPECT_FALSE(shown->windowTitle().endsWith(QStringLiteral(".md"))) << shown->windowTitle().toStdString();
    EXPECT_EQ(viewers().size(), 1);
    QString refusal;
    EXPECT_EQ(didodave::win32::displayHelpFile(nullptr, docs, QStringLiteral("main"), &refusal), nullptr) << "a folder";
    EXPECT_EQ(refusal, QStringLiteral("It is not a regular file."));
    shown->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewers().isEmpty());
}

// The notification relay hands the receivers the code by reference, and the seam page slot
// refills the seam table from the model description.
TEST(MainWindowSlots, NotificationsRelayTheirValuesAndTheSeamPageFollowsTheModel) {
    ZvMainWindow& w = window();
    QList<std::tuple<int, int, QString>> seen;
    const QMetaObject::Connection c =
        QObject::connect(&w, &ZvMainWindow::OnNotify, &w, [&](int& code, int value, QString& caption) {
            seen.append({code, value, caption});
            code = 42;
        });
    ASSERT_TRUE(QMetaObject::invokeMethod(&w, "notifySlot", Q_ARG(QVariant, QVariant(7)), Q_ARG(QVariant, QVariant(3)),
                                          Q_ARG(QVariant, QVariant(QStringLiteral("Caption")))));
    QObject::disconnect(c);
    EXPECT_EQ(seen, (QList<std::tuple<int, int, QString>>{{7, 3, QStringLiteral("Caption")}}));
    // Without an engine there are no history or table types to be found.
    EXPECT_EQ(didodave::TypeManager::historyType(), 0u);
    EXPECT_EQ(didodave::TypeManager::tableType(), 0u);

    auto* seams = w.setupPage()->findChild<QTableView*>(QStringLiteral("featSeamTableView"));
    ASSERT_NE(seams, nullptr);
    ASSERT_NE(seams->model(), nullptr);
    const int rows = seams->model()->rowCount();
    auto& list = globalModelData().seams;
    ASSERT_EQ(static_cast<int>(list.size()), rows);
    list.push_back(new voduzavavedur::Seam);
    ASSERT_TRUE(QMetaObject::invokeMethod(&w, "onUpdateSeamPage"));
    EXPECT_EQ(seams->model()->rowCount(), rows + 1);
    delete list.back();
    list.pop_back();
    w.onUpdateSeamPage();
    EXPECT_EQ(seams->model()->rowCount(), rows);
}

// The window's signals are its declared interface, in their declared order.  Its resetGui
// has no emitter: opening a dataset refills the set-up page through the model manager's
// signal of that name, and the window's own stays silent.
TEST(MainWindowSlots, TheSignalsAreDeclaredInOrderAndAnOpenedDatasetReachesTheSetUpPageWithoutTheWindowsResetGui) {
    const QStringList declared = {
        "OnNotify(int&,int,QString&)", "resetGui()", "returnCodeChanged(int)", "errorStringChanged(QString)",
        "closeBatchSimulationDlg()", "resetModel()", "newDataset()", "loadDataset(bool)", "saveDataset()",
        "saveDatasetAs(bool)", "saveResultFile()", "recordAVI(bool)", "captureScreen()", "startSimulation()",
        "stopSimulation()", "resetLattice()", "emitEditRock()", "emitEditFluid()", "emitConductivityCurves()",
        "emitEditPumpingSchedule()", "emitEditClusterDesign()", "batchSimulate()", "emitInvokeParamStudyDlg()",
        "emitEditResourceStageDesign()", "emitEditResourceSimSeqDesign()", "activateZone()", "testSubConnectivity()",
        "exportDispHistory()", "exportHistory()", "exportGemFile()", "exportJointDisplacement()", "exportMicrocracks()",
        "exportNodes()", "exportMatrix()", "exportFluidElements()", "exportPipes()", "exportClusters()",
        "exportAcousticEmissions()", "exportSBNodes()", "exportSBSprings()", "createExportGrid()", "importDFN()",
        "importJoints()", "importFracman()", "importDXFData()", "importMicroseismicEvents()",
        "enableSimulationVariables(bool)", "regenerateStageList()", "clusterColorChanged(QColor,QString)"};
    ASSERT_EQ(declared.size(), 49);
    const QMetaObject& meta = ZvMainWindow::staticMetaObject;
    QStringList signalList;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalList << QString::fromLatin1(meta.method(i).methodSignature());
    EXPECT_EQ(signalList, declared);

    // A copy of the radial example with a block 3.5 m long in place of 3 m.
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    QByteArray bytes = fraxotest::readAll(radial);
    const QByteArray length = "<item name=\"length (L)\">";
    ASSERT_TRUE(bytes.contains(length + "3</item>"));
    bytes.replace(length + "3</item>", length + "3.5</item>");
    QFile file(radial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    ZvMainWindow& w = window();
    auto* field = w.setupPage()->findChild<QLineEdit*>(QStringLiteral("rockLengthEdt"));
    ASSERT_NE(field, nullptr);
    QSignalSpy windowReset(&w, &ZvMainWindow::resetGui);
    QSignalSpy managerReset(w.modelManager(), &ModelManager::resetGui);
    openDataset(radial);
    EXPECT_EQ(managerReset.count(), 1);
    EXPECT_EQ(windowReset.count(), 0);
    EXPECT_EQ(globalModelData().length, 3.5);
    EXPECT_EQ(field->text().toDouble(), 3.5) << field->text().toStdString();
}

// Maximised on the test screen (1600 x 1000), the Base plot page gets the room: the summary
// in the centre keeps to its lines and the page below it takes most of the window's height.
TEST(MainWindowLayout, MaximisedThePlotPageTakesTheRoomAndTheSummaryKeepsToItsLines) {
    ZvMainWindow& w = window();
    const QRect before = w.geometry();
    // The test server has no window manager to maximise it: the window takes the screen.
    w.setGeometry(w.screen()->availableGeometry());
    // The height is what matters here; the window manager-less server may keep the width.
    ASSERT_TRUE(waitFor([&] { return w.height() >= 900; }, 10000)) << w.width() << "x" << w.height();
    waitFor([] { return false; }, 300);  // let the docks settle
    auto* summary = w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"));
    ASSERT_NE(summary, nullptr);
    EXPECT_LE(summary->height(), summary->sizeHint().height());
    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(base->isVisible());
    EXPECT_GT(base->height(), w.height() / 2) << base->width() << "x" << base->height();
    EXPECT_GT(base->height(), 3 * summary->height()) << summary->height();
    w.setGeometry(before);
}

// Ctrl+3 brings the base page back from anywhere in the window: its dock closed, another dock
// active and the set-up page's field holding the focus, also after the Windows menu has
// numbered the docks.  Only the base page has a key of its own.
TEST(MainWindowLayout, CtrlThreeBringsTheBasePageForwardAndMakesItActive) {
    ZvMainWindow& w = window();
    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_NE(base, nullptr);
    auto* baseDock = qobject_cast<didodave::KavoroDockWidget*>(base->dock());
    ASSERT_NE(baseDock, nullptr);
    auto* setupDock = w.findChild<didodave::KavoroDockWidget*>(QStringLiteral("modelSetupDock"));
    ASSERT_NE(setupDock, nullptr);
    EXPECT_EQ(base->getShortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    for (didodave::KavoroDockWidget* dock : didodave::KavoroDockWidget::getList()) {
        if (dock == baseDock) continue;
        EXPECT_TRUE(dock->pageShortcut().isEmpty()) << dock->windowTitle().toStdString();
    }
    QLineEdit* field = nullptr;
    for (QLineEdit* e : setupDock->findChildren<QLineEdit*>())
        if (e->isVisible() && e->isEnabled() && field == nullptr) field = e;
    ASSERT_NE(field, nullptr);
    // The key acts while a window of the program is active.
    QApplication::setActiveWindow(&w);
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "after the Windows menu numbered the docks" : "before the Windows menu opened");
        if (numbered) emit w.windowsMenu()->aboutToShow();
        baseDock->close();
        setupDock->activate(true);
        field->setFocus();
        QCoreApplication::processEvents();
        ASSERT_FALSE(baseDock->isVisible());
        QTest::keyClick(field, Qt::Key_3, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(baseDock->isVisible());
        EXPECT_FALSE(base->visibleRegion().isEmpty());
        EXPECT_EQ(didodave::KavoroDockWidget::getActive(), baseDock);
        EXPECT_EQ(didodave::PlotModule::currentPlotPage(), base);
    }
    QApplication::setActiveWindow(nullptr);
}

// Opens a menu of the menu bar by a click on its title; the menu, once it shows.
QMenu* openMenu(const QString& title) {
    QMenuBar* bar = window().menuBarWidget();
    QMenu* menu = menuNamed(title);
    if (menu == nullptr) return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    return waitFor([menu] { return menu->isVisible(); }, 3000) ? menu : nullptr;
}

// Clicks the entry of an open menu.
void clickEntry(QMenu* menu, QAction* entry) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    waitFor([menu] { return !menu->isVisible(); }, 3000);
}

// Chooses Layout > Restore in the menu bar as the user does; whether the entry was there.
bool chooseLayoutRestore() {
    QMenu* layout = openMenu(QStringLiteral("&Layout"));
    if (layout == nullptr) return false;
    for (QAction* a : layout->actions())
        if (a->text() == QStringLiteral("&Restore")) {
            clickEntry(layout, a);
            return true;
        }
    return false;
}

// The Windows menu lists the Control Panel with every page's dock, each of the first nine with
// a key: the Base page's entry is the third and shows the page's own Ctrl+3.  A closed Control
// Panel comes back from that menu and from Layout > Restore, and the tool bars' context menu
// names every entry it offers.  Open behind the set-up page, its entry brings it forward.
TEST(MainWindowLayout, AClosedControlPanelComesBackFromTheWindowsMenuAndLayoutRestore) {
    ZvMainWindow& w = window();
    auto* panel = w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"));
    ASSERT_NE(panel, nullptr);
    QApplication::setActiveWindow(&w);
    const auto closePanel = [&] {
        panel->raise();
        ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }, 3000));
        auto* close = panel->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(panel->isHidden());
    };
    w.setupPage()->parentWidget()->raise();
    ASSERT_TRUE(waitFor([&] { return !panel->isHidden() && panel->visibleRegion().isEmpty(); }, 3000))
        << "the panel open behind the set-up page";
    {
        QMenu* windows = openMenu(QStringLiteral("&Windows"));
        ASSERT_NE(windows, nullptr);
        clickEntry(windows, panel->toggleViewAction());
        EXPECT_TRUE(waitFor([&] { return panel->isVisible() && !panel->visibleRegion().isEmpty(); }, 3000))
            << "the panel behind the set-up page came forward";
        EXPECT_TRUE(panel->toggleViewAction()->isChecked());
    }
    closePanel();

    QMenu* windows = openMenu(QStringLiteral("&Windows"));
    ASSERT_NE(windows, nullptr);
    const QList<QAction*> entries = windows->actions();
    const QStringList names = texts(entries);

    ASSERT_TRUE(entries.contains(panel->toggleViewAction())) << names.join(" | ").toStdString();
    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_NE(base, nullptr);
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries[2], base->dock()->toggleViewAction()) << names.join(" | ").toStdString();
    EXPECT_EQ(entries[2]->text(), QStringLiteral("&3 Base\tCtrl+3"));
    for (int i = 0; i < std::min<int>(9, entries.size()); ++i) {
        const QKeySequence key(Qt::CTRL | Qt::Key(Qt::Key_1 + i));
        const bool shown = entries[i]->text().endsWith(key.toString(QKeySequence::NativeText));
        EXPECT_TRUE(entries[i]->shortcut() == key || shown)
            << entries[i]->text().toStdString();
    }
    clickEntry(windows, panel->toggleViewAction());
    EXPECT_FALSE(panel->isHidden()) << "the Windows menu brought the Control Panel back";
    EXPECT_TRUE(waitFor([&] { return !panel->visibleRegion().isEmpty(); }, 3000))
        << "in front of the set-up page it shares the column with";

    closePanel();
    ASSERT_TRUE(chooseLayoutRestore());
    EXPECT_FALSE(panel->isHidden()) << "Layout > Restore brought the Control Panel back";
    EXPECT_FALSE(w.setupPage()->parentWidget()->isHidden());

    // What a right click on a tool bar offers: the docks' entries (numbered as in the Windows
    // menu, whose entries they are) and the tool bars by their names.
    std::unique_ptr<QMenu> context(w.createPopupMenu());
    ASSERT_NE(context, nullptr);
    QStringList offered;
    for (QAction* a : context->actions())
        if (a->isVisible() && !a->isSeparator()) offered << a->text();
    EXPECT_TRUE(context->actions().contains(panel->toggleViewAction())) << offered.join(" | ").toStdString();
    EXPECT_FALSE(offered.contains(QString())) << offered.join(" | ").toStdString();
    QApplication::setActiveWindow(nullptr);
}

// The menu bar stays where it is: its tool bar offers no grip to drag it by (which would take
// every menu into a column of its own), cannot float, and is not among the tool bars that the
// tool bars' context menu hides.
TEST(MainWindowLayout, TheMenuBarCannotBeDraggedAway) {
    ZvMainWindow& w = window();
    auto* bar = w.findChild<QToolBar*>(QStringLiteral("MainWindowMenuToolBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w.menuBarWidget()->parentWidget(), bar);
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(w.toolBarArea(bar), Qt::TopToolBarArea);
    std::unique_ptr<QMenu> context(w.createPopupMenu());
    ASSERT_NE(context, nullptr);
    for (QAction* a : context->actions()) EXPECT_FALSE(a == bar->toggleViewAction() && a->isVisible());
    // The module tool bar beside it can still be moved.
    auto* commands = w.findChild<QToolBar*>(QStringLiteral("MainWindowModuleToolBar"));
    ASSERT_NE(commands, nullptr);
    EXPECT_TRUE(commands->isMovable());
}

// Delivers what the window has posted to itself (its queued calls, deferred layouts and the
// events they post in turn), so that what a test reads next is what the window settled on.
void settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The panel beside the pages made as wide as the pages, as a drag of the separator between
// them does.
void resizeDocksTo(ZvMainWindow& w, QDockWidget* panel, QDockWidget* pages) {
    w.resizeDocks({panel, pages}, {pages->width(), pages->width()}, Qt::Horizontal);
    settle();
}

// Layout > Restore gives the docks the widths the window was built with, whatever the user did
// to them: with the Control Panel moved beside the plot pages (which widens their area), the
// set-up column comes back at its first-start width, and the pages take the rest.
TEST(MainWindowLayout, LayoutRestoreGivesTheDocksTheirBuiltWidthsAfterThePanelWasMoved) {
    ZvMainWindow& w = window();
    w.show();
    QApplication::setActiveWindow(&w);
    auto* setup = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
    auto* panel = w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"));
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(panel, nullptr);
    QDockWidget* pages = w.plotModule()->basePage()->dock();
    const auto restore = [&] {
        ASSERT_TRUE(chooseLayoutRestore());
        // Restore gives the column its width from a queued call.
        settle();
    };
    restore();
    const int column = setup->width(), pagesWidth = pages->width();
    EXPECT_LE(column, w.width() / 2) << "the pages have at least half the window";
    EXPECT_TRUE(w.tabifiedDockWidgets(setup).contains(panel));

    // The Control Panel dropped beside the pages, where it takes the room of a wide column.
    w.splitDockWidget(pages, panel, Qt::Horizontal);
    panel->show();
    ASSERT_TRUE(waitFor([&] { return !w.tabifiedDockWidgets(setup).contains(panel) && panel->width() > 0; }, 3000));
    resizeDocksTo(w, panel, pages);
    restore();
    EXPECT_TRUE(waitFor([&] { return setup->width() == column; }, 3000)) << setup->width() << " after Restore, " << column << " built";
    EXPECT_EQ(pages->width(), pagesWidth);
    EXPECT_TRUE(w.tabifiedDockWidgets(setup).contains(panel)) << "the panel went back into the column";
    panel->raise();
    settle();
    EXPECT_EQ(setup->width(), column) << "the panel's tab keeps the column's width";
    setup->raise();
    QApplication::setActiveWindow(nullptr);
}

// The file dialogs open at a size that shows the files' names, sizes, types and dates whole.
TEST(FileDialogs, LoadDatasetShowsEveryColumnWhole) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    QSettings().setValue(QStringLiteral("ZvGui/path"), dir.path());
    // The program's own dialogs, not the test's answers.
    didodave::DialogService* scripted = didodave::DialogService::install(nullptr);
    bool seen = false;
    fraxotest::whenModal<QFileDialog>([&](QFileDialog& d) {
        seen = true;
        auto* details = d.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        const auto listed = [&] {
            return details->isVisible() && details->model()->rowCount(details->rootIndex()) > 0;
        };
        EXPECT_TRUE(waitFor(listed, 5000));
        waitFor([] { return false; }, 300);  // let the columns take their widths
        const QRect screen = d.screen()->availableGeometry();
        EXPECT_LE(d.width(), screen.width());
        EXPECT_LE(d.height(), screen.height());
        QHeaderView* header = details->header();
        // The width each column's texts need (the view's own measure of its visible rows).
        const QAbstractItemView* view = details;
        for (int column = 0; column < 4; ++column)
            EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column))
                << "column " << column << " of a dialog " << d.width() << "x" << d.height();
        EXPECT_GE(details->viewport()->width(), header->length()) << "the columns run past the dialog's edge";
        d.reject();
    });
    trigger(window().loadDatasetAction);
    didodave::DialogService::install(scripted);
    EXPECT_TRUE(seen);
    EXPECT_NE(currentDatasetPath, radial);
}

TEST(RockMassEditors, OpenFromTheWindowAndTheSetUpPageFollowsTheirChanges) {
    ZvMainWindow& w = window();
    voduzavavedur::ModelData& model = globalModelData();
    // The tables' places on the page: joint sets and seams first among the features, resolution
    // domains the page's second tab, depletion domains at the foot of the fluid tab.
    const struct {
        const char* table;
        const char* tabs;
        int index;
        const char* title;
    } places[] = {{"tabJointSets", "tabWidgetFeatures", 0, "Joints"},
                  {"tabSeams", "tabWidgetFeatures", 1, "Seam"},
                  {"resolutionTab", "mainTab", 1, "Resolution"}};
    for (const auto& p : places) {
        auto* tabs = w.findChild<QTabWidget*>(QLatin1String(p.tabs));
        auto* table = w.findChild<QWidget*>(QLatin1String(p.table));
        ASSERT_TRUE(tabs != nullptr && table != nullptr) << p.table;
        EXPECT_EQ(tabs->indexOf(table), p.index) << p.table;
        EXPECT_EQ(tabs->tabText(p.index), QLatin1String(p.title)) << p.table;
    }
    auto* depletion = w.findChild<QWidget*>(QStringLiteral("depletionTab"));
    ASSERT_NE(depletion, nullptr);
    auto* box = qobject_cast<QGroupBox*>(depletion->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Built-in Depletion Domains"));
    EXPECT_EQ(box->parentWidget()->objectName(), QStringLiteral("tabFluid"));
    auto* rocks = w.findChild<QComboBox*>(QStringLiteral("rockMaterialCb"));
    ASSERT_NE(rocks, nullptr);
    const QString chosen = rocks->currentText();
    ASSERT_FALSE(chosen.isEmpty());
    const std::size_t before = model.rockProperties.size();
    QAction* rockAction = w.findChild<QAction*>(QStringLiteral("editRockAction"));
    ASSERT_NE(rockAction, nullptr);
    EXPECT_TRUE(rockAction->isEnabled());
    dialogs().clear();
    // The materials dialog lists the model's rocks; deleting the page's choice makes the page
    // choose another and say so.
    whenModal<EditRockDlg>([&](EditRockDlg& d) {
        QTableView* view = d.form().materialTableView;
        EXPECT_EQ(view->model()->rowCount(), static_cast<int>(before));
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->index(row, 0).data().toString() == chosen) view->selectRow(row);
        d.form().deleteBt->click();
        d.form().okButton->click();
    });
    trigger(rockAction);
    EXPECT_EQ(model.rockProperties.size(), before - 1);
    EXPECT_TRUE(askedContains(QStringLiteral("Rock material property '%1' was deleted").arg(chosen)))
        << dialogs().transcript().toStdString();
    EXPECT_NE(rocks->currentText(), chosen);
    EXPECT_EQ(QString::fromStdString(model.material), rocks->currentText());

    const std::size_t fluids = model.fluidProperties.size();
    whenModal<EditFluidDlg>([](EditFluidDlg& d) {
        d.form().fluidTableView->selectRow(0);
        d.form().cloneBt->click();
        d.form().okButton->click();
    });
    trigger(w.findChild<QAction*>(QStringLiteral("editFluidAction")));
    EXPECT_EQ(model.fluidProperties.size(), fluids + 1);
    auto* fluidBox = w.findChild<QComboBox*>(QStringLiteral("fluidPropCb"));
    ASSERT_NE(fluidBox, nullptr);
    EXPECT_EQ(fluidBox->count(), static_cast<int>(fluids + 1));

    // A proppant added from the Resources menu is offered on the set-up page at once.
    QAction* curvesAction = nullptr;
    for (QAction* a : menuNamed("&Resources")->actions())
        if (a->text() == QStringLiteral("&Conductivity curves...")) curvesAction = a;
    ASSERT_NE(curvesAction, nullptr);
    EXPECT_TRUE(curvesAction->isEnabled());
    auto* curveBox = w.findChild<QComboBox*>(QStringLiteral("permFunctionConductivityCurveNameCb"));
    ASSERT_NE(curveBox, nullptr);
    const int curves = curveBox->count();
    whenModal<ConductivityCurvesDlg>([](ConductivityCurvesDlg& d) {
        whenModal<ConductivityCurveItemDlg>([](ConductivityCurveItemDlg& c) {
            c.form().proppantNameEdt->setText(QStringLiteral("Window proppant"));
            c.form().okBt->click();
        });
        d.form().addProppantBt->click();
        d.form().okButton->click();
    });
    curvesAction->trigger();
    EXPECT_EQ(curveBox->count(), curves + 1);
    EXPECT_NE(curveBox->findText(QStringLiteral("Window proppant")), -1);
    // Deleting the proppant the page has chosen makes the page choose the first one and say so.
    curveBox->setCurrentIndex(curveBox->findText(QStringLiteral("Window proppant")));
    EXPECT_EQ(model.proppantSettings.conductivityTableName, QStringLiteral("Window proppant"));
    dialogs().clear();
    whenModal<ConductivityCurvesDlg>([](ConductivityCurvesDlg& d) {
        QTreeWidget* tree = d.form().conductivityCurvesTree;
        const auto found = tree->findItems(QStringLiteral("Window proppant"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        tree->setCurrentItem(found.front());
        d.form().deleteProppantBt->click();
        d.form().okButton->click();
    });
    curvesAction->trigger();
    EXPECT_EQ(curveBox->count(), curves);
    EXPECT_TRUE(askedContains(QStringLiteral("Conductive Table for proppant 'Window proppant' was deleted. Please "
                                             "select a new proppant name on 'Features/Proppant' tab")))
        << dialogs().transcript().toStdString();
    EXPECT_EQ(curveBox->currentIndex(), curves > 0 ? 0 : -1);
    EXPECT_EQ(model.proppantSettings.conductivityTableName, curveBox->currentText());
    // Back to the dataset as the window opened it.
    trigger(w.newDatasetAction);
}

// Each tab of the set-up page's Features shows its picture beside its title, as the page's
// other tabs do.
TEST(RockMassEditors, TheFeatureTabsShowTheirPictures) {
    auto* tabs = window().findChild<QTabWidget*>(QStringLiteral("tabWidgetFeatures"));
    ASSERT_NE(tabs, nullptr);
    const struct {
        const char* title;
        const char* picture;
    } expected[] = {{"Joints", setuppictures::kJointsTab},
                    {"Seam", setuppictures::kSeamTab},
                    {"Fluid ", setuppictures::kFluidTab},
                    {"Proppant", setuppictures::kProppantTab}};
    ASSERT_EQ(tabs->count(), int(std::size(expected)));
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(tabs->tabText(i), QLatin1String(expected[i].title));
        const QIcon icon = tabs->tabIcon(i);
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                  fraxotest::resourcePicture(expected[i].picture, QSize(16, 16)));
    }
}

// While the set-up is locked for a run, the Features page's buttons of the joint sets and seams
// and the depletion buttons wait with the rest of the page; the resolution-domain buttons stay
// usable.
TEST(RockMassEditors, TheRunLockHoldsTheFeatureButtonsButNotTheResolutionOnes) {
    ZvMainWindow& w = window();
    const QStringList held = {"featureAddBt", "featureDeleteBt", "featureCloneBt", "depletionAddBt", "depletionDeleteBt",
                              "depletionCloneBt"};
    const auto enabled = [&w](const QString& name) {
        auto* b = w.findChild<QPushButton*>(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b != nullptr && b->isEnabled();
    };
    emit w.enableSimulationVariables(false);
    for (const QString& name : held) EXPECT_FALSE(enabled(name)) << name.toStdString();
    EXPECT_TRUE(enabled(QStringLiteral("resolutionSpecAddBt")));
    emit w.enableSimulationVariables(true);
    for (const QString& name : held) EXPECT_TRUE(enabled(name)) << name.toStdString();
}

namespace {
void clickTab(QTabWidget* tabs, const char* page) {
    const int index = tabs->indexOf(tabs->findChild<QWidget*>(QLatin1String(page)));
    ASSERT_GE(index, 0) << page;
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index) << page;
}
} // namespace

// The Add, Delete and Clone above the features' tabs act on the joint sets while Joints is in
// front and on the seams while Seam is; with the Fluid or Proppant page in front they change
// nothing and open nothing.
TEST(RockMassEditors, TheFeatureButtonsActOnTheJointSetsOrTheSeamsInFront) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    // A dataset with joint sets and seams.
    const QString dataset = dir.filePath(QStringLiteral("complete.xml"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/complete.xml"), dataset));
    openDataset(dataset);
    voduzavavedur::ModelData& model = globalModelData();
    auto* mainTab = w.findChild<QTabWidget*>(QStringLiteral("mainTab"));
    auto* features = w.findChild<QTabWidget*>(QStringLiteral("tabWidgetFeatures"));
    auto* joints = w.findChild<QTableView*>(QStringLiteral("featJointSetTableView"));
    auto* seams = w.findChild<QTableView*>(QStringLiteral("featSeamTableView"));
    auto* add = w.findChild<QPushButton*>(QStringLiteral("featureAddBt"));
    auto* remove = w.findChild<QPushButton*>(QStringLiteral("featureDeleteBt"));
    auto* clone = w.findChild<QPushButton*>(QStringLiteral("featureCloneBt"));
    ASSERT_TRUE(mainTab && features && joints && seams && add && remove && clone);
    EXPECT_EQ(add->text(), QStringLiteral("Add"));
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    EXPECT_EQ(clone->text(), QStringLiteral("Clone"));
    EXPECT_EQ(add->parentWidget()->objectName(), QStringLiteral("featureButtonsGb"));
    clickTab(mainTab, "tabFeatures");
    ASSERT_GE(model.jointSets.size(), 1u);
    ASSERT_GE(model.seams.size(), 1u);
    const std::size_t jointCount = model.jointSets.size(), seamCount = model.seams.size();

    clickTab(features, "tabJointSets");
    clickRow(joints, 0);
    click(remove);
    EXPECT_EQ(model.jointSets.size(), jointCount - 1);
    EXPECT_EQ(model.seams.size(), seamCount);
    EXPECT_EQ(joints->model()->rowCount(), static_cast<int>(jointCount - 1));
    bool asked = false;
    whenModal<JointsetDlg>([&asked](JointsetDlg& d) {
        asked = true;
        d.reject();
    });
    click(add);
    EXPECT_TRUE(asked) << "Add opens the joint-set dialog";

    clickTab(features, "tabSeams");
    clickRow(seams, 0);
    click(clone);
    EXPECT_EQ(model.seams.size(), seamCount + 1);
    EXPECT_EQ(model.jointSets.size(), jointCount - 1);
    clickRow(seams, static_cast<int>(seamCount));
    click(remove);
    EXPECT_EQ(model.seams.size(), seamCount);
    EXPECT_EQ(seams->model()->rowCount(), static_cast<int>(seamCount));

    // Behind the other pages the buttons reach neither table, and no dialog opens.
    QStringList opened;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened << QString::fromLatin1(d->metaObject()->className());
            d->reject();
        }
    });
    watch.start(50);
    for (const char* page : {"tabFluid", "tabPropant"}) {
        SCOPED_TRACE(page);
        clickTab(features, page);
        for (QPushButton* b : {add, remove, clone}) click(b);
        EXPECT_EQ(model.jointSets.size(), jointCount - 1);
        EXPECT_EQ(model.seams.size(), seamCount);
    }
    watch.stop();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(',')).toStdString();
    trigger(w.newDatasetAction);
    // The study output keeps its fluid-elements file name through New dataset, as its reset
    // does: the later tests' datasets name none and must not take this one's.
    w.modelManager()->studyData()->ppOutput().postProcess().setOutputFluidElemFileName(QString());
}

// Values the kernel changes during a run (a lattice reset's new fluid solution values) show in
// the set-up page's fields and stay in the model description.
TEST(RockMassEditors, FluidSolutionValuesTheKernelChangesReachTheSetUpPage) {
    ZvMainWindow& w = window();
    voduzavavedur::ModelData& model = globalModelData();
    Kernel* k = w.kernel();
    ASSERT_NE(k, nullptr);
    emit k->updateFluidTimeStepFactor(0.75);
    emit k->updateFluidMaxTimeStep(2.5e-3);
    emit k->updateSimpPressureDropRelaxFact(5e-4);
    emit k->updateSimplifiedRelaxationFactor(3.25);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.findChild<QDoubleSpinBox*>(QStringLiteral("fluidTimeStepFactorDsb"))->value(), 0.75);
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("simplifiedMaxFluidTimeStepEdt"))->text(),
              QStringLiteral("2.500000e-03"));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("simpPressureDropRelaxFactEdt"))->text(),
              QStringLiteral("5.000000e-04"));
    EXPECT_EQ(w.findChild<QDoubleSpinBox*>(QStringLiteral("simplifiedRelaxFactorDsb"))->value(), 3.25);
    EXPECT_EQ(model.fluidTimeStepFactor, 0.75);
    EXPECT_EQ(model.simplifiedMaximumTimeStep, 2.5e-3);
    EXPECT_EQ(model.simplifiedPressureDropRelaxationFactor, 5e-4);
    EXPECT_EQ(model.simplifiedRelaxationFactor, 3.25);
    trigger(w.newDatasetAction);
}

TEST(Datasets, OpenSaveAsAndReopenKeepTheDatasetAndWriteItsPageState) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    dialogs().clear();
    openDataset(radial);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Fraxo 3.0.38 (64bit) - ") + radial + QStringLiteral("[*]"));
    EXPECT_EQ(currentDatasetPath, radial);
    ASSERT_EQ(globalModelData().boreholes.size(), 1u);
    const double resolution = globalModelData().modelResolution;
    EXPECT_GT(resolution, 0.0);

    const QString copy = dir.filePath(QStringLiteral("Copy.XML"));
    dialogs().answerFile(copy);
    trigger(window().saveDatasetAsAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Copy.prj")))) << "page state beside a capital .XML";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Copy.sav")))) << "no running model to store";
    EXPECT_TRUE(window().windowTitle().endsWith(copy + QStringLiteral("[*]")));

    // "Save results file" needs a run first.
    trigger(window().saveResultFileAction);
    EXPECT_TRUE(askedContains(QStringLiteral("You need to run a simulation first")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Copy_results.xml"))));

    dialogs().clear();
    openDataset(copy);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(globalModelData().modelResolution, resolution);
    ASSERT_EQ(globalModelData().boreholes.size(), 1u);

    // A cancelled dialog changes neither the dataset nor the title.
    const QString title = window().windowTitle();
    dialogs().answerFile(QString());
    trigger(window().saveDatasetAsAction);
    EXPECT_EQ(currentDatasetPath, copy);
    EXPECT_EQ(window().windowTitle(), title);
}

// Open Project, which the start-up dialog's "Open Existing Project" runs, lists the datasets
// of a folder and opens one as Load dataset does, remembering it for "Open Last Project" as
// every dataset opened or saved under a name is remembered; a
// dataset saved under a name without an extension gets ".xml", so that dialog lists it.
TEST(Datasets, OpenProjectOpensADatasetAndSaveAsAddsTheDatasetExtension) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    QAction* openProject = nullptr;
    for (QAction* a : window().findChildren<QAction*>())
        if (a->text() == QStringLiteral("&Open Project...")) openProject = a;
    ASSERT_NE(openProject, nullptr);
    dialogs().clear();
    dialogs().answerFile(radial);
    trigger(openProject);
    ASSERT_EQ(dialogs().fileFilters().size(), 1);
    EXPECT_TRUE(dialogs().fileFilters()[0].startsWith(QStringLiteral("Fraxo v3.0 (*.xml)")))
        << dialogs().fileFilters()[0].toStdString();
    EXPECT_TRUE(dialogs().fileFilters()[0].contains(QStringLiteral("(*.prj)")));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(currentDatasetPath, radial);
    ASSERT_EQ(globalModelData().boreholes.size(), 1u);
    EXPECT_EQ(QSettings().value(QStringLiteral("project/last project")).toString(), radial);

    dialogs().answerFile(dir.filePath(QStringLiteral("Renamed")));
    trigger(window().saveDatasetAsAction);
    const QString renamed = dir.filePath(QStringLiteral("Renamed.xml"));
    EXPECT_EQ(currentDatasetPath, renamed);
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Renamed"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Renamed.prj"))));
    // The completed name of an existing dataset is replaced only when the user agrees.
    {
        QFile f(renamed);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\n");
    }
    const QByteArray kept1 = readAll(renamed);
    dialogs().clear();
    dialogs().answerNext(QMessageBox::No);
    dialogs().answerFile(dir.filePath(QStringLiteral("Renamed")));
    trigger(window().saveDatasetAsAction);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Renamed.xml already exists.\nDo you want to replace it?"));
    EXPECT_EQ(readAll(renamed), kept1) << "the refused replacement wrote the file";
    dialogs().answerNext(QMessageBox::Yes);
    dialogs().answerFile(dir.filePath(QStringLiteral("Renamed")));
    trigger(window().saveDatasetAsAction);
    EXPECT_NE(readAll(renamed), kept1) << "the agreed replacement wrote nothing";
    EXPECT_EQ(currentDatasetPath, renamed);
    // A name with an extension of the user's would not open again as a dataset: the dataset's
    // extension is added.
    const QString kept = dir.filePath(QStringLiteral("Kept.data.xml"));
    dialogs().answerFile(dir.filePath(QStringLiteral("Kept.data")));
    trigger(window().saveDatasetAsAction);
    EXPECT_EQ(currentDatasetPath, kept);
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Kept.data"))));

    // A damaged dataset chosen there is reported and the open one stays.
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><Fraxo><Model");
    }
    dialogs().clear();
    dialogs().answerFile(broken);
    trigger(openProject);
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(currentDatasetPath, kept);
    EXPECT_EQ(QSettings().value(QStringLiteral("project/last project")).toString(), kept)
        << "the last dataset saved under a name is the last project";
}

// The bytes QDataStream writes for a text: its UTF-16 code units, high byte first.
QByteArray streamed(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return bytes;
}

// The first bytes of a project file of the framework, which a page state does not have.
const QByteArray kProjectMagic = QByteArray::fromHex("12477123");
// The first bytes of a page state: the name of the window's block, as a stream writes a text
// (its length in bytes, then its characters).
const QByteArray kPageStateStart = QByteArray::fromHex("00000020") + streamed(QStringLiteral("KavoroMainWindow"));

QAction* actionNamed(const QString& text) {
    for (QAction* a : window().findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

// Runs a start-up choice as the start-up dialog gives it: 1 open the last project, 2 open an
// existing one, 3 create a new one.
void startupChoice(int choice) {
    auto* app = didodave::KavoroApplication::instance();
    const int kept = app->startupProjectChoice;
    app->startupProjectChoice = choice;
    window().chooseStartupProject(false);
    app->startupProjectChoice = kept;
}

// Asks the window to close as the window system does; whether it agreed.  The window stays.
bool closeAsked() {
    QCloseEvent close;
    QApplication::sendEvent(&window(), &close);
    return close.isAccepted();
}

didodave::PlotPage* onlyOwnPage() {
    didodave::PlotPage* found = nullptr;
    for (didodave::PlotPage* page : didodave::PlotPage::registry())
        if (!page->isBase()) {
            EXPECT_EQ(found, nullptr) << "more than one page of the user's";
            found = page;
        }
    return found;
}

// Whether the page's dock is shown, not behind another dock's tab.
bool inFront(const didodave::PlotPage* page) {
    return page->dock()->isVisible() && !page->dock()->visibleRegion().isEmpty();
}

// Clicks the page's tab, as the user brings the page forward: the click lands on whatever widget
// the window shows where the tab is drawn, which a bar lying over the tab's own would take.
void clickTabOf(ZvMainWindow& w, const didodave::PlotPage* page) {
    for (QTabBar* bar : w.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && bar->tabText(i) == page->dock()->windowTitle()) {
                const QPoint at = bar->mapToGlobal(bar->tabRect(i).center());
                QWidget* under = QApplication::widgetAt(at);
                ASSERT_NE(under, nullptr) << "nothing shown at the tab of " << page->shortName().toStdString();
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(at));
                return;
            }
    ADD_FAILURE() << "no tab shown for " << page->shortName().toStdString();
}

// Layout > Restore brings the docks back to their places and leaves the plot page the user
// looks at in front: the Base page shown before it is shown after it, not the page of the user's
// that shares its tabs.
TEST(MainWindowLayout, LayoutRestoreKeepsThePageShownInFront) {
    ZvMainWindow& w = window();
    w.show();
    QApplication::setActiveWindow(&w);
    QAction* newPlot = actionNamed(QStringLiteral("New Plot"));
    ASSERT_NE(newPlot, nullptr);
    newPlot->trigger();
    didodave::PlotPage* own = onlyOwnPage();
    ASSERT_NE(own, nullptr);
    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_TRUE(w.tabifiedDockWidgets(base->dock()).contains(own->dock()));
    base->dock()->raise();
    base->setActive();
    ASSERT_TRUE(waitFor([&] { return inFront(base) && !inFront(own); }, 3000));

    ASSERT_TRUE(chooseLayoutRestore());
    EXPECT_TRUE(waitFor([&] { return inFront(base) && !inFront(own); }, 3000)) << "the Base page is still the one shown";
    EXPECT_EQ(didodave::PlotModule::currentPlotPage(), base);

    delete own->dock();
    w.setModified(false);
    w.plotModule()->markBaseUnchanged();
    QApplication::setActiveWindow(nullptr);
}

// A dataset in a folder the user may not write (here one below the program's own folder, which
// counts as protected for root too) is asked about on every road that opens it: Open Existing
// Project, Load dataset, the command line's file and Open Last Project.  Cancel opens nothing and
// leaves the open dataset; OK opens it.
TEST(Projects, EveryRoadAsksBeforeOpeningADatasetFromAProtectedFolder) {
    ZvMainWindow& w = window();
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/protected-dataset-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(kavoro::isDirectoryProtected(QDir(dir.path()), QString()));
    const QString dataset = fraxotest::copyRadialExample(dir.path());
    QTemporaryDir elsewhere;
    const QString other = fraxotest::copyRadialExample(elsewhere.path());
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"Open Existing Project",
         [&] {
             dialogs().answerFile(dataset);
             startupChoice(2);
         }},
        {"Load dataset",
         [&] {
             dialogs().answerFile(dataset);
             trigger(w.loadDatasetAction);
         }},
        {"the command line",
         [&] {
             w.setStartupFile(dataset);
             w.chooseStartupProject(true);
         }},
        {"Open Last Project",
         [&] {
             QSettings().setValue(QStringLiteral("project/last project"), dataset);
             startupChoice(1);
         }},
    };
    for (const auto& [road, take] : roads) {
        for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
            SCOPED_TRACE(std::string(road) + (answer == QMessageBox::Ok ? ", OK" : ", Cancel"));
            openDataset(other);
            ASSERT_EQ(currentDatasetPath, other);
            dialogs().clear();
            dialogs().answerNext(answer);
            take();
            ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
            EXPECT_TRUE(dialogs().asked()[0].text.startsWith(QStringLiteral("This is a protected directory!")))
                << dialogs().transcript().toStdString();
            EXPECT_EQ(currentDatasetPath, answer == QMessageBox::Ok ? dataset : other);
        }
    }
    dialogs().clear();
    trigger(w.newDatasetAction);
}

// The dataset with its pages is the program's project: Save dataset stores the pages beside it
// (their plot files in its folder, named relative to it), the closing question saves the
// dataset itself, and "Open Last Project", "Open Existing Project" (with the page state or the
// dataset chosen) and "Create New Project" of the start-up dialog all open or make a dataset
// with its pages; a dataset is never written over a page state.
TEST(Projects, WhatWasSavedReopensByEveryRoadAndNoFileReplacesOneOfAnotherKind) {
    QTemporaryDir dir;
    const QString folderA = dir.filePath(QStringLiteral("a"));
    ASSERT_TRUE(QDir().mkpath(folderA));
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(folderA));
    QAction* newPlot = actionNamed(QStringLiteral("New Plot"));
    ASSERT_NE(newPlot, nullptr);
    newPlot->trigger();
    didodave::PlotPage* page = onlyOwnPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QFileInfo(page->fileName()).absolutePath(), folderA) << "a new page's file goes beside the dataset";
    const QString plotName = QFileInfo(page->fileName()).fileName();

    dialogs().clear();
    trigger(w.saveDatasetAction);
    const QString prj = dir.filePath(QStringLiteral("a/radial.prj"));
    const QByteArray pageState = readAll(prj);
    ASSERT_FALSE(pageState.isEmpty());
    EXPECT_FALSE(pageState.startsWith(kProjectMagic));
    EXPECT_TRUE(pageState.contains(streamed(plotName)));
    EXPECT_FALSE(pageState.contains(streamed(folderA))) << "the page state names its plot file relative to it";
    EXPECT_TRUE(closeAsked()) << "nothing unsaved";
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    // Open Last Project, after another dataset was started, brings the dataset and its page back.
    delete page->dock();
    trigger(w.newDatasetAction);
    ASSERT_TRUE(waitFor([] { return onlyOwnPage() == nullptr; }, 5000));
    dialogs().clear();
    startupChoice(1);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(currentDatasetPath, dir.filePath(QStringLiteral("a/radial.xml")));
    ASSERT_NE(onlyOwnPage(), nullptr);
    EXPECT_EQ(onlyOwnPage()->fileName(), dir.filePath(QStringLiteral("a/")) + plotName);

    // The folder moved, Open Existing Project with the page state opens the dataset with its page.
    const QString folderB = dir.filePath(QStringLiteral("b"));
    trigger(w.newDatasetAction);
    ASSERT_TRUE(QDir().rename(folderA, folderB));
    dialogs().clear();
    dialogs().answerFile(dir.filePath(QStringLiteral("b/radial.prj")));
    startupChoice(2);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    const QString radial = dir.filePath(QStringLiteral("b/radial.xml"));
    EXPECT_EQ(currentDatasetPath, radial);
    ASSERT_NE(onlyOwnPage(), nullptr);
    EXPECT_EQ(onlyOwnPage()->fileName(), dir.filePath(QStringLiteral("b/")) + plotName);
    EXPECT_EQ(QSettings().value(QStringLiteral("project/last project")).toString(), radial);

    // An edit: the closing question's Cancel keeps the window, its "Save As..." saves the
    // dataset from its own name; the page state stays a page state.  The dataset has a name:
    // the question offers to save under it too.
    ASSERT_TRUE(typeRockLength(w, QStringLiteral("4")));
    dialogs().clear();
    dialogs().answerChoice(3);
    EXPECT_FALSE(closeAsked());
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Save changes to the current project?"));
    EXPECT_EQ(dialogs().choiceButtons()[0], (QStringList{"Save", "Save As...", "Discard", "Cancel"}));
    const QByteArray before = readAll(radial);
    dialogs().clear();
    dialogs().answerChoice(1);
    dialogs().answerFile(radial);
    EXPECT_TRUE(closeAsked());
    ASSERT_EQ(dialogs().fileStarts().size(), 1u);
    EXPECT_EQ(dialogs().fileStarts()[0], radial);
    EXPECT_EQ(dialogs().fileFilters()[0], QStringLiteral("Fraxo v3.0 (*.xml)"));
    EXPECT_FALSE(w.modelManager()->isChanged());
    EXPECT_NE(readAll(radial), before);
    voduzavavedur::ModelData saved;
    voduzavavedur::BatchSimulation batch;
    ASSERT_FALSE(voduzavavedur::loadDataFile(radial, nullptr, &saved, batch, nullptr).failed());
    EXPECT_DOUBLE_EQ(saved.length, 4.0);
    EXPECT_FALSE(readAll(dir.filePath(QStringLiteral("b/radial.prj"))).startsWith(kProjectMagic));
    // "Save" writes the dataset under its name, with no file dialog.
    ASSERT_TRUE(typeRockLength(w, QStringLiteral("5")));
    dialogs().clear();
    dialogs().answerChoice(0);
    EXPECT_TRUE(closeAsked());
    EXPECT_TRUE(dialogs().fileCaptions().isEmpty()) << dialogs().fileCaptions().join(", ").toStdString();
    EXPECT_FALSE(w.modelManager()->isChanged());
    ASSERT_FALSE(voduzavavedur::loadDataFile(radial, nullptr, &saved, batch, nullptr).failed());
    EXPECT_DOUBLE_EQ(saved.length, 5.0);

    // A dataset is not saved over a page state or a model state.
    const QByteArray keptState = readAll(dir.filePath(QStringLiteral("b/radial.prj")));
    for (const char* name : {"b/radial.prj", "b/radial.SAV"}) {
        dialogs().clear();
        dialogs().answerFile(dir.filePath(QLatin1String(name)));
        trigger(w.saveDatasetAsAction);
        ASSERT_EQ(dialogs().asked().size(), 1u) << name;
        EXPECT_TRUE(dialogs().asked()[0].text.contains(QStringLiteral("is the name of a model state or page state file")));
        EXPECT_EQ(currentDatasetPath, radial);
    }
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("b/radial.prj"))), keptState);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b/radial.SAV"))));

    // Create New Project writes the dataset of the name given with its page state, and Open
    // Last Project opens it.
    dialogs().clear();
    dialogs().answerFile(dir.filePath(QStringLiteral("fresh")));
    startupChoice(3);
    const QString fresh = dir.filePath(QStringLiteral("fresh.xml"));
    EXPECT_EQ(currentDatasetPath, fresh);
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_FALSE(readAll(dir.filePath(QStringLiteral("fresh.prj"))).startsWith(kProjectMagic));
    trigger(w.newDatasetAction);
    dialogs().clear();
    startupChoice(1);
    EXPECT_EQ(currentDatasetPath, fresh);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // The page goes with the test's folder.
    w.plotModule()->basePage()->setActive();
    if (didodave::PlotPage* own = onlyOwnPage()) delete own->dock();
}

// A dataset opened without a page state beside it shows only what is its own: the Base page
// with the first items of every dataset, and none of the pages, items or legend lines of the
// dataset before.  Reopened with its page state, a dataset shows its pages as saved; the
// Control Panel's View fields show the view of the current page, and every page's legend the
// step of the restored model.
TEST(Projects, ADatasetShowsOnlyItsOwnPagesAndAReopenedOneItsViewAndStep) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    const auto [radial, stage] = openRadialBesideStage(dir.path());
    ASSERT_FALSE(stage.isEmpty());
    ASSERT_TRUE(runFor(0.0002));
    const quint64 steps = kernel.stepCount();
    ASSERT_GT(steps, 0u);
    didodave::PlotPage* base = w.plotModule()->basePage();
    auto* chart = qobject_cast<PlotItemsHistBase*>(
        didodave::PlotItemRegistry::global_->create(QStringLiteral("PlotItemsFluidPressureHistory"), nullptr));
    ASSERT_NE(chart, nullptr);
    base->addPlotItem(chart);
    actionNamed(QStringLiteral("New Plot"))->trigger();
    didodave::PlotPage* own = onlyOwnPage();
    ASSERT_NE(own, nullptr);
    // Both pages turned away from a new page's view; the own page stays current.
    own->getView().rotate(-20.0, 40.0);
    emit own->contentsChanged();
    ASSERT_TRUE(own->save());
    const QString ownFile = QFileInfo(own->fileName()).fileName();
    base->getView().rotate(30.0, 15.0);
    emit base->contentsChanged();
    base->properties().setJobTitle(QStringLiteral("Radial's own title"));
    const didodave::View turned = base->getView();
    trigger(w.saveDatasetAction);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("radial.prj"))));

    const auto typesOf = [](didodave::PlotPage* page) {
        QStringList types;
        for (didodave::PlotItem* item : page->plotItems()) types << item->typeName();
        return types;
    };
    openDataset(stage);
    ASSERT_EQ(currentDatasetPath, stage);
    EXPECT_EQ(onlyOwnPage(), nullptr) << "the page of the dataset before";
    EXPECT_EQ(typesOf(base), QStringList({QStringLiteral("PlotItemSketchModel"), QStringLiteral("PlotItemsMicroCracks")}));
    EXPECT_NE(base->properties().jobTitle(), QStringLiteral("Radial's own title"));
    bool model = false;
    bool project = true;
    w.hasChanges(model, project);
    EXPECT_FALSE(project);
    // Nor are the files of the dataset before its own: the Project dock lists none, and the page
    // state saved with it names none, though both lie in one folder.
    EXPECT_EQ(w.plotModule()->fileListModel()->rowCount(), 0);
    trigger(w.saveDatasetAction);
    const QFileInfo stageInfo(stage);
    const QByteArray stagePages = readAll(stageInfo.dir().filePath(stageInfo.completeBaseName() + QStringLiteral(".prj")));
    ASSERT_FALSE(stagePages.isEmpty());
    EXPECT_FALSE(stagePages.contains(streamed(ownFile))) << "the page state names the plot file of radial";

    openDataset(radial);
    ASSERT_EQ(currentDatasetPath, radial);
    ASSERT_NE(kernel.getGlobal(), nullptr);
    EXPECT_NE(onlyOwnPage(), nullptr);
    EXPECT_TRUE(typesOf(base).contains(QStringLiteral("PlotItemsFluidPressureHistory"))) << typesOf(base).join(' ').toStdString();
    for (didodave::PlotPage* page : didodave::PlotPage::registry())
        EXPECT_EQ(page->legend()->step(), kernel.stepCount()) << page->pageTitle().toStdString();
    didodave::PlotPage* current = didodave::PlotModule::currentPlotPage();
    ASSERT_NE(current, nullptr);
    auto* eye = w.plotModule()->controlPanel()->findChild<didodave::DVectEdit*>(QStringLiteral("Eye"));
    ASSERT_NE(eye, nullptr);
    const kavoro::DVect shown = eye->value(), expected = current->getView().eye();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], expected[i], 1e-6 * (1.0 + std::abs(expected[i]))) << i;
    EXPECT_TRUE(base->getView() == turned);
    EXPECT_EQ(base->properties().jobTitle(), QStringLiteral("Radial's own title"));
    EXPECT_FALSE(current->getView() == didodave::View()) << "both pages were turned";
    // The page goes with the test's folder.
    base->setActive();
    if (didodave::PlotPage* reopened = onlyOwnPage()) delete reopened->dock();
}

// How much of a square of 21 pixels around a point of a widget the screen shows in colour:
// the window system's own pixels, not a frame that the page would draw for the asking.
double shareShownInColour(QWidget* widget, const QPoint& at, const QColor& colour) {
    const QPoint corner = widget->mapToGlobal(at - QPoint(10, 10));
    const QImage shown = widget->screen()->grabWindow(0, corner.x(), corner.y(), 21, 21).toImage();
    int same = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) same += (shown.pixel(x, y) & 0xffffff) == (colour.rgb() & 0xffffff);
    return shown.isNull() ? 0.0 : double(same) / (shown.width() * shown.height());
}

// A reopened project's pages are drawn as they open, without a click or a move of the mouse:
// by Load dataset and by Open Last Project, the screen shows each page in the background it
// was saved with, the one in view at once and the one behind it once its tab comes forward.
// Before they open, both pages are white on the screen.
TEST(Projects, AReopenedProjectsPagesAreDrawnAsTheyOpen) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(radial);
    didodave::PlotPage* base = w.plotModule()->basePage();
    actionNamed(QStringLiteral("New Plot"))->trigger();
    ASSERT_NE(onlyOwnPage(), nullptr);
    const QColor baseColour(40, 90, 160), ownColour(150, 70, 30);
    base->setBackground(baseColour);
    onlyOwnPage()->setBackground(ownColour);
    trigger(w.saveDatasetAction);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("radial.prj"))));
    const auto colourOf = [&](didodave::PlotPage* page) { return page->isBase() ? baseColour : ownColour; };
    // A point of the page's picture that no item or legend covers.
    const auto corner = [](didodave::PlotPage* page) { return QPoint(page->width() - 16, page->height() - 16); };
    const auto showsWhite = [&](didodave::PlotPage* page) {
        return waitFor([&] { return shareShownInColour(page, corner(page), Qt::white) > 0.9; }, 5000);
    };
    // Each page, brought forward in turn, is white on the screen.
    const auto whiten = [&] {
        for (didodave::PlotPage* page : didodave::PlotPage::registry()) {
            page->setBackground(Qt::white);
            page->dock()->raise();
            ASSERT_TRUE(showsWhite(page)) << page->pageTitle().toStdString();
        }
        base->dock()->raise();
        ASSERT_TRUE(showsWhite(base));
    };
    const auto expectDrawnAsSaved = [&](const char* road) {
        QList<didodave::PlotPage*> behind;
        for (didodave::PlotPage* page : didodave::PlotPage::registry()) {
            if (page->visibleRegion().isEmpty()) {
                behind << page;
                continue;
            }
            EXPECT_TRUE(waitFor([&] { return shareShownInColour(page, corner(page), colourOf(page)) > 0.9; }, 5000))
                << road << ": " << page->pageTitle().toStdString() << " is not drawn";
        }
        EXPECT_EQ(didodave::PlotPage::registry().size(), 2);
        for (didodave::PlotPage* page : behind) {
            page->dock()->raise();
            EXPECT_TRUE(waitFor([&] { return shareShownInColour(page, corner(page), colourOf(page)) > 0.9; }, 5000))
                << road << ": " << page->pageTitle().toStdString() << " is not drawn when it comes forward";
        }
    };

    whiten();
    openDataset(radial);
    expectDrawnAsSaved("Load dataset");
    whiten();
    trigger(w.newDatasetAction);
    dialogs().clear();
    startupChoice(1);
    ASSERT_EQ(currentDatasetPath, radial);
    expectDrawnAsSaved("Open Last Project");
    // The page goes with the test's folder.
    base->setBackground(Qt::white);
    base->setActive();
    if (didodave::PlotPage* own = onlyOwnPage()) delete own->dock();
    w.plotModule()->markBaseUnchanged();
}

// Whether every page's legend prints that step.
bool legendsShow(quint64 steps) {
    bool all = !didodave::PlotPage::registry().isEmpty();
    for (didodave::PlotPage* page : didodave::PlotPage::registry()) all = all && page->legend()->step() == steps;
    return all;
}

// After a run of steps that continued the model, total steps since it was built: the legends
// count the run from its own first step, the status bar and the summary add the total.
void expectContinuationCounted(quint64 steps, quint64 total) {
    ZvMainWindow& w = window();
    const QString time = QString::number(w.kernel()->simulationTime(), 'g', 6);
    EXPECT_TRUE(legendsShow(steps)) << "the legend counts the continuation from its own first step";
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Simulation ended at %1 s (%2 steps in this run, %3 since the model was built)")
                  .arg(time).arg(steps).arg(total));
    const QString summary = w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"))->text();
    EXPECT_TRUE(summary.contains(
        QStringLiteral("%1 s simulated, %2 steps in its last run, %3 since it was built; ").arg(time).arg(steps).arg(total)))
        << summary.toStdString();
}

// Every road counts a run's steps as the solver does, from the run's first step: each page's
// legend ("Step %1"), the status bar at the run's end and the summary.  The status bar and the
// summary add the model's steps since it was built, so a run to the pumping's end in two parts
// tells its whole count too.  Reopened with its model, the dataset shows the last run's steps
// and says whose they are, and the summary how that run ended; after a continuation of a
// restored model the total is not known.
TEST(StepCount, EveryRoadShowsTheLastRunsStepsAndTheModelsTotalBesideThem) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    const auto [radial, stage] = openRadialBesideStage(dir.path());
    ASSERT_FALSE(stage.isEmpty());
    auto* summary = w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"));
    ASSERT_NE(summary, nullptr);
    const auto time = [&] { return QString::number(kernel.simulationTime(), 'g', 6); };

    ASSERT_TRUE(runFor(0.004));
    const quint64 first = kernel.stepCount();
    ASSERT_GT(first, 0u);
    EXPECT_TRUE(legendsShow(first));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Simulation ended at %1 s (%2 steps in this run)").arg(time()).arg(first));
    EXPECT_TRUE(summary->text().contains(QStringLiteral("%1 s simulated, %2 steps in its last run; ").arg(time()).arg(first)))
        << summary->text().toStdString();

    ASSERT_TRUE(runFor(0.002));
    const quint64 second = kernel.stepCount();
    ASSERT_GT(second, 0u);
    expectContinuationCounted(second, first + second);

    // Saved, another dataset opened, and this one reopened with its model.
    trigger(w.saveDatasetAction);
    const QString savedTime = time();
    openDataset(stage);
    EXPECT_EQ(kernel.getGlobal(), nullptr);
    openDataset(radial);
    ASSERT_NE(kernel.getGlobal(), nullptr);
    ASSERT_EQ(kernel.stepCount(), second);
    EXPECT_TRUE(legendsShow(second));
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Model restored at %1 s (%2 steps in its last run before it was saved)").arg(savedTime).arg(second));
    EXPECT_TRUE(summary->text().contains(
        QStringLiteral("%1 s simulated, %2 steps in its last run before it was saved; ").arg(savedTime).arg(second)))
        << summary->text().toStdString();
    EXPECT_TRUE(summary->text().contains(
        QStringLiteral("<b>Last run</b></td><td>ended at %1 s, before the dataset was saved<").arg(savedTime)))
        << summary->text().toStdString();

    ASSERT_TRUE(runFor(0.001));
    const quint64 third = kernel.stepCount();
    EXPECT_TRUE(legendsShow(third));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Simulation ended at %1 s (%2 steps in this run)").arg(time()).arg(third));
    EXPECT_TRUE(summary->text().contains(QStringLiteral("%1 s simulated, %2 steps in its last run; ").arg(time()).arg(third)))
        << summary->text().toStdString();
}

// A batch step's run counts as a Start's: once Execute is over the legends show its steps, the
// status bar says how it ended beside the model's total, and the summary no longer says the
// model is running; the next Start adds its steps to that total.  The batch steps window is a
// window of the main window's, which the window manager keeps in front of it.
TEST(StepCount, ABatchStepCountsAsARunAndTheNextStartAddsToTheModelsTotal) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    auto* summary = w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"));
    ASSERT_NE(summary, nullptr);
    const auto time = [&] { return QString::number(kernel.simulationTime(), 'g', 6); };
    ASSERT_TRUE(runFor(0.002));
    const quint64 first = kernel.stepCount();

    // Tools > Batch simulation..., a step of 0.001 s added with Add, Execute, Close.
    trigger(actionNamed(QStringLiteral("Batch simulation...")));
    BatchSimulationItemsDlg* batchWindow = w.modelManager()->batchDialog();
    ASSERT_NE(batchWindow, nullptr);
    ASSERT_TRUE(waitFor([&] { return batchWindow->isVisible() && batchWindow->windowHandle() != nullptr; }, 5000));
    EXPECT_EQ(batchWindow->windowHandle()->transientParent(), w.windowHandle());
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        fraxotest::typeInto(fraxotest::child<QDoubleSpinBox>(d, "simTimeDsb"), QStringLiteral("0.001"));
        fraxotest::click(fraxotest::child<QPushButton>(d, "saveBt"));
    });
    fraxotest::click(fraxotest::child<QPushButton>(*batchWindow, "addBt_2"));
    ASSERT_EQ(w.modelManager()->batch().items.size(), 1u);
    fraxotest::click(fraxotest::child<QPushButton>(*batchWindow, "executeBt"));
    EXPECT_EQ(w.modelManager()->batch().items[0].status, QStringLiteral("Completed"));
    fraxotest::click(fraxotest::child<QPushButton>(*batchWindow, "okButton_2"));
    const quint64 second = kernel.stepCount();
    ASSERT_GT(second, 0u);
    expectContinuationCounted(second, first + second);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("ended at %1 s").arg(time()))) << summary->text().toStdString();

    ASSERT_TRUE(runFor(0.001));
    const quint64 third = kernel.stepCount();
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Simulation ended at %1 s (%2 steps in this run, %3 since the model was built)")
                  .arg(time()).arg(third).arg(first + second + third));
    w.modelManager()->batch().items.clear();
}

// An item added to a page from the Control Panel's list opens its caption with its name, so
// that its scale does not read as the item's above it; the simulation time's lines keep clear
// of the legend at its default place on the left, also on a page so narrow that the legend
// takes more than half of it.
TEST(LegendCaptions, EveryItemAddedHasAHeadingAndTheSimulationTimeKeepsClearOfTheLegend) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    didodave::PlotModule* module = w.plotModule();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    const QString svg = dir.filePath(QStringLiteral("page.svg"));
    const struct {
        const char* type;
        bool caption;  // the simulation time writes its lines over the page, none in the legend
    } items[] = {{"PlotItemsJointTrace", true},    {"PlotItemsMaterial", true},       {"PlotItemStressContour", true},
                 {"PlotItemSbStressContour", true}, {"PlotItemsMicroCracks", true},    {"PlotItemSpringForce", true},
                 {"PlotItemSpringState", true},     {"PlotItemMaterialProp", true},    {"PlotItemStressTensor", true},
                 {"PlotItemsSimulationTime", false}};
    for (const auto& [type, caption] : items) {
        SCOPED_TRACE(type);
        didodave::PlotPage* page = module->createPlotPage(0, QString(), false);
        ASSERT_NE(page, nullptr);
        page->setActive();
        ASSERT_EQ(page->legend()->placement(), didodave::Legend::Left);
        didodave::PlotItem* item = module->addPlotItem(registry->find(QString::fromLatin1(type)), 0);
        ASSERT_NE(item, nullptr);
        for (const QSize size : {QSize(900, 600), QSize(200, 300)}) {
            ASSERT_TRUE(page->writeSVG(size, svg));
            const QRect legend = page->legend()->box();
            bool heading = false;
            for (const fraxotest::SvgText& t : fraxotest::svgTexts(svg)) {
                if (t.text == item->displayName()) heading = heading || (t.at.x() >= legend.left() && t.at.x() < legend.right());
                if (t.text.startsWith(QLatin1String("Simulation time (sec):"))) {
                    EXPECT_GT(t.at.x(), legend.right()) << size.width() << " wide: the lines over the legend "
                                                   << legend.left() << ".." << legend.right();
                }
            }
            EXPECT_EQ(heading, caption) << qPrintable(item->displayName()) << " in the legend of a page " << size.width()
                                        << " wide";
        }
        module->destroyPlotPage(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    module->basePage()->setActive();
}

// Adds a fluid pressure chart to the Base page and sends it onto a page of its own with its
// "Place" row in the Control Panel, as the user does; the page it went to, or null.
didodave::PlotPage* sendChartToOwnPage(ZvMainWindow& w) {
    didodave::PlotPage* base = w.plotModule()->basePage();
    base->setActive();
    didodave::PlotItem* chart = w.plotModule()->addPlotItem(
        didodave::PlotItemRegistry::global_->find(QStringLiteral("PlotItemsFluidPressureHistory")), 0);
    EXPECT_NE(chart, nullptr);
    if (chart == nullptr) return nullptr;
    const auto placeRow = [&]() -> QComboBox* {
        didodave::PlotItemAttributes* attributes = w.plotModule()->controlPanel()->itemPane()->attributesOf(base);
        auto* row = attributes != nullptr ? attributes->box()->content()->findChild<didodave::AttributeWidget*>(QStringLiteral("Place")) : nullptr;
        return row != nullptr ? row->findChild<QComboBox*>() : nullptr;
    };
    EXPECT_TRUE(waitFor([&] { return placeRow() != nullptr; }, 5000));
    if (placeRow() == nullptr) return nullptr;
    placeRow()->setFocus();
    placeRow()->setCurrentIndex(placeRow()->findText(QStringLiteral("On a page of its own")));
    EXPECT_TRUE(waitFor([&] { return onlyOwnPage() != nullptr && !onlyOwnPage()->plotItems().isEmpty(); }, 5000));
    didodave::PlotPage* own = onlyOwnPage();
    if (own != nullptr) {
        EXPECT_EQ(own->plotItems()[0]->typeName(), QStringLiteral("PlotItemsFluidPressureHistory"));
    }
    return own;
}

// Beside the pages, where the Control Panel leaves them little width, a chart on a page too
// narrow for its frame says so instead of staying blank, and the panel standing as tall as a page
// keeps its panes top to bottom with the Information caption reading across.
TEST(NarrowPages, AChartTooNarrowSaysSoAndThePanelBesideThePagesKeepsItsCaptionsAcross) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    didodave::PlotPage* own = sendChartToOwnPage(w);
    ASSERT_NE(own, nullptr);
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    const auto noted = [&](const QSize& size) {
        EXPECT_TRUE(own->writeSVG(size, svg));
        QString all;
        for (const fraxotest::SvgText& t : fraxotest::svgTexts(svg)) all += t.text + QLatin1Char(' ');
        return all.simplified().contains(QStringLiteral("Too small for the chart: make the page larger"));
    };
    EXPECT_FALSE(noted(QSize(800, 600)));
    EXPECT_TRUE(noted(QSize(245, 600)));

    // The panel split off beside the Base page, in the pages' area below the summary.
    auto* panel = w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"));
    ASSERT_NE(panel, nullptr);
    didodave::ControlPanelEntryPlotPage* entry = w.plotModule()->controlPanel();
    didodave::PlotPage* base = w.plotModule()->basePage();
    w.splitDockWidget(base->dock(), panel, Qt::Horizontal);
    panel->show();
    ASSERT_EQ(w.dockWidgetArea(panel), w.dockWidgetArea(base->dock()));
    const auto direction = [&] { return entry->panesLayout()->direction(); };
    EXPECT_TRUE(waitFor([&] { return panel->height() > panel->width() && direction() == QBoxLayout::TopToBottom; }, 5000))
        << panel->width() << "x" << panel->height();
    EXPECT_EQ(entry->infoPane()->caption()->text(), QStringLiteral("Information"));

    // Below the pages, as wide as the window, the panes stand side by side again.
    static_cast<QMainWindow&>(w).addDockWidget(Qt::BottomDockWidgetArea, panel, Qt::Vertical);
    w.resizeDocks({panel}, {150}, Qt::Vertical);
    EXPECT_TRUE(waitFor([&] { return direction() == QBoxLayout::LeftToRight; }, 5000)) << panel->width() << "x" << panel->height();

    trigger(actionNamed(QStringLiteral("&Restore")));
    EXPECT_TRUE(waitFor([&] { return direction() == QBoxLayout::TopToBottom; }, 5000));
    delete own->dock();
    w.plotModule()->markBaseUnchanged();
}

// The shown window with the radial example copied into dir and opened, and a chart sent onto a
// page of its own: that page, the Base page and the Control Panel's dock (null when missing).
struct ChartPageBesideBase {
    didodave::PlotPage* own;
    didodave::PlotPage* base;
    QDockWidget* panel;
};
ChartPageBesideBase openChartPageBesideBase(ZvMainWindow& w, const QString& dir) {
    w.show();
    // The window lies wholly on its screen, where a click at one of its points meets what it
    // shows there.
    const QRect screen = w.screen()->availableGeometry();
    w.setGeometry(QRect(screen.topLeft(), w.size().boundedTo(screen.size())));
    waitFor([&] { return screen.contains(w.frameGeometry()); }, 3000);
    openDataset(fraxotest::copyRadialExample(dir));
    return {sendChartToOwnPage(w), w.plotModule()->basePage(), w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"))};
}

// Closes the chart's page and leaves the Base page current and unchanged, the window inactive.
// Nothing is saved: the next test starts from a new dataset.
void closeChartPage(ZvMainWindow& w, didodave::PlotPage* own) {
    w.plotModule()->basePage()->setActive();
    delete own->dock();
    w.plotModule()->markBaseUnchanged();
    QApplication::setActiveWindow(nullptr);
    dialogs().clear();
    trigger(w.newDatasetAction);
}

// The page shown is the current page: with a chart on a page of its own beside the Base page and
// the Control Panel docked beside the pages, after Layout > Restore the Base page's tab clicked
// makes the Base page current, and a run leaves it so: the Control Panel names it, and a new item
// goes onto it.  Each page brought forward by its tab is current in turn.
TEST(MainWindowLayout, TheShownPageStaysCurrentThroughARunAfterLayoutRestore) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    QApplication::setActiveWindow(&w);
    const auto [own, base, panel] = openChartPageBesideBase(w, dir.path());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(panel, nullptr);
    for (const bool baseFirst : {false, true}) {
        SCOPED_TRACE(baseFirst ? "the Base page shown before" : "the chart's page shown before");
        if (baseFirst) clickTabOf(w, base);
        ASSERT_TRUE(waitFor([&] { return inFront(baseFirst ? base : own); }, 3000));
        w.splitDockWidget(base->dock(), panel, Qt::Horizontal);
        panel->show();
        ASSERT_TRUE(chooseLayoutRestore());
        QCoreApplication::processEvents();
        if (baseFirst) {
            EXPECT_EQ(didodave::PlotModule::currentPlotPage(), base) << "the page in front after Layout > Restore";
        }
    }
    clickTabOf(w, base);
    ASSERT_TRUE(waitFor([&] { return inFront(base) && !inFront(own); }, 3000));
    auto* title = w.plotModule()->controlPanel()->findChild<QLabel*>(QStringLiteral("panelTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(didodave::PlotModule::currentPlotPage(), base);
    EXPECT_EQ(title->text(), base->shortName());

    ASSERT_TRUE(runFor(0.001));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inFront(base) && !inFront(own));
    EXPECT_EQ(didodave::PlotModule::currentPlotPage(), base);
    EXPECT_EQ(title->text(), base->shortName());
    // A new item, as the Control Panel's menu adds it, goes onto the page shown.
    const auto onBase = base->plotItems().size(), onOwn = own->plotItems().size();
    didodave::PlotItem* added = w.plotModule()->addPlotItem(
        didodave::PlotItemRegistry::global_->find(QStringLiteral("PlotItemsFluidPressureHistory")), 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(base->plotItems().size(), onBase + 1);
    EXPECT_EQ(own->plotItems().size(), onOwn);
    base->removePlotItem(added);
    for (const auto& [page, other] : {std::pair{own, base}, std::pair{base, own}}) {
        clickTabOf(w, page);
        EXPECT_TRUE(waitFor([&] { return inFront(page) && !inFront(other); }, 3000));
        EXPECT_EQ(didodave::PlotModule::currentPlotPage(), page);
        EXPECT_EQ(title->text(), page->shortName());
    }

    closeChartPage(w, own);
}

// Keyboard focus the window passes on by itself does not choose the page.  With the focus in the
// Control Panel, a double click on the panel's title undocks it and another docks it back; the
// focus then moves on to the next widget that takes it, which can be a page behind another
// page's tab.  The page in front stays the one the Control Panel names, and new items go to it.
TEST(MainWindowLayout, FocusPassedOnToAPageBehindATabLeavesThePageInFrontCurrent) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    const auto [own, base, panel] = openChartPageBesideBase(w, dir.path());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(panel, nullptr);
    didodave::ControlPanelEntryPlotPage* entry = w.plotModule()->controlPanel();
    auto* title = entry->findChild<QLabel*>(QStringLiteral("panelTitle"));
    ASSERT_NE(title, nullptr);
    // The panel's own title bar, above the widget it holds.
    const auto doubleClickTitle = [&] {
        QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, panel->widget()->y() / 2));
    };
    // The Control Panel names the page, and a new item, as the panel's menu adds it, goes onto it.
    const auto pageInFrontIsCurrent = [&](didodave::PlotPage* page) {
        EXPECT_EQ(didodave::PlotModule::currentPlotPage(), page);
        EXPECT_EQ(title->text(), page->shortName());
        didodave::PlotItem* added = w.plotModule()->addPlotItem(
            didodave::PlotItemRegistry::global_->find(QStringLiteral("PlotItemsFluidPressureHistory")), 0);
        ASSERT_NE(added, nullptr);
        EXPECT_TRUE(page->plotItems().contains(added));
        for (didodave::PlotPage* holder : {own, base})
            if (holder->plotItems().contains(added)) holder->removePlotItem(added);
    };
    for (const auto& [page, other] : {std::pair{own, base}, std::pair{base, own}}) {
        SCOPED_TRACE(page == base ? "the Base page in front" : "the chart's page in front");
        clickTabOf(w, page);
        ASSERT_TRUE(waitFor([&] { return inFront(page) && !inFront(other); }, 3000));
        ASSERT_EQ(didodave::PlotModule::currentPlotPage(), page);
        // The user clicks into the first field of the panel's view pane (the eye's position).
        panel->raise();
        ASSERT_TRUE(waitFor([&] { return panel->isVisible() && !panel->visibleRegion().isEmpty(); }, 3000));
        QLineEdit* field = nullptr;
        for (QLineEdit* edit : entry->viewPane()->findChildren<QLineEdit*>())
            if (field == nullptr && edit->isVisible()) field = edit;
        ASSERT_NE(field, nullptr);
        // The window has the keyboard focus, as the user's window has.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }, 3000));
        doubleClickTitle();
        ASSERT_TRUE(waitFor([&] { return panel->isFloating(); }, 3000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(inFront(page) && !inFront(other));
        pageInFrontIsCurrent(page);
        doubleClickTitle();
        ASSERT_TRUE(waitFor([&] { return !panel->isFloating(); }, 3000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(inFront(page) && !inFront(other));
        pageInFrontIsCurrent(page);
    }

    closeChartPage(w, own);
}

// A chart that the user sends onto a page of its own with its "Place" row in the Control Panel
// prints the model's step in the legend there at once, as the page it came from does.
TEST(StepCount, AChartOnAPageOfItsOwnShowsTheStepInItsLegend) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    ASSERT_TRUE(runFor(0.0002));
    const quint64 steps = w.kernel()->stepCount();
    ASSERT_GT(steps, 0u);
    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_EQ(base->legend()->step(), steps);
    didodave::PlotPage* own = sendChartToOwnPage(w);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->legend()->step(), steps) << "the legend of the chart's page has no Step line";
    base->setActive();
    delete own->dock();
}

// A chart sent onto a page of its own writes nothing into the dataset's folder: the page's
// plot file is written when the user saves the dataset, and the page state saved with it names
// the file.  Until then the window holds it as a change to save.
TEST(Projects, AChartsOwnPageIsWrittenOnlyWhenTheUserSaves) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    const auto folderFiles = [&] { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); };
    const QStringList before = folderFiles();
    didodave::PlotPage* own = sendChartToOwnPage(w);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(folderFiles(), before) << "written before any save";
    const QString plot = own->fileName();
    EXPECT_EQ(QFileInfo(plot).absolutePath(), QFileInfo(dir.path()).absoluteFilePath()) << "its file goes beside the dataset";
    bool model = false;
    bool project = false;
    w.hasChanges(model, project);
    EXPECT_TRUE(project) << "the new page is a change to save";

    dialogs().clear();
    trigger(w.saveDatasetAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    ASSERT_TRUE(QFileInfo::exists(plot)) << plot.toStdString();
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("radial.prj"))).contains(streamed(QFileInfo(plot).fileName())));
    EXPECT_TRUE(closeAsked()) << "nothing unsaved";
    // The page goes with the test's folder.
    w.plotModule()->basePage()->setActive();
    delete own->dock();
}

// Capture screen writes the current page's picture beside the dataset under the page's next
// frame name, and the status bar says where; a second capture takes a name of its own.
TEST(CaptureScreen, TheStatusBarSaysWhereEachPictureWasWritten) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    w.plotModule()->basePage()->setActive();
    QAction* capture = w.findChild<QAction*>(QStringLiteral("captureScreenAction"));
    ASSERT_NE(capture, nullptr);
    QStringList written;
    for (int shot = 0; shot < 2; ++shot) {
        const QStringList before = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        w.statusBar()->clearMessage();
        trigger(capture);
        QStringList added = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        for (const QString& name : before) added.removeOne(name);
        ASSERT_EQ(added.size(), 1) << "shot " << shot;
        const QString file = QDir(dir.path()).absoluteFilePath(added.front());
        EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Screen captured to ") + QDir::toNativeSeparators(file));
        EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
        written << file;
    }
    EXPECT_NE(written[0], written[1]);
}

// Load state keeps the pages on screen, but the plot files of the dataset before that no page
// shows are not the loaded one's: the Project dock lists only the shown pages' files, and the
// page state saved with the loaded dataset names only those.
TEST(Projects, LoadStateKeepsOnlyTheShownPagesFilesInThePlotFileList) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    const auto [radial, stage] = openRadialBesideStage(dir.path());
    ASSERT_FALSE(stage.isEmpty());
    QAction* newPlot = actionNamed(QStringLiteral("New Plot"));
    newPlot->trigger();
    didodave::PlotPage* closed = onlyOwnPage();
    ASSERT_NE(closed, nullptr);
    const QString closedFile = closed->fileName();
    delete closed->dock();
    newPlot->trigger();
    didodave::PlotPage* kept = onlyOwnPage();
    ASSERT_NE(kept, nullptr);
    const QString keptFile = kept->fileName();
    ASSERT_NE(keptFile, closedFile);
    trigger(w.saveDatasetAction);
    didodave::FileListModel* files = w.plotModule()->fileListModel();
    ASSERT_GE(files->find(closedFile), 0) << "a closed page's file stays listed with its dataset";

    dialogs().clear();
    dialogs().answerFile(stage);
    trigger(w.loadStateAction);
    ASSERT_EQ(currentDatasetPath, stage);
    ASSERT_EQ(onlyOwnPage(), kept) << "Load state keeps the pages";
    EXPECT_EQ(files->find(closedFile), -1);
    EXPECT_GE(files->find(keptFile), 0);
    trigger(w.saveDatasetAction);
    const QFileInfo stageInfo(stage);
    const QByteArray stagePages = readAll(stageInfo.dir().filePath(stageInfo.completeBaseName() + QStringLiteral(".prj")));
    ASSERT_FALSE(stagePages.isEmpty());
    EXPECT_FALSE(stagePages.contains(streamed(QFileInfo(closedFile).fileName())));
    EXPECT_TRUE(stagePages.contains(streamed(QFileInfo(keptFile).fileName())));
    // The page goes with the test's folder.
    w.plotModule()->basePage()->setActive();
    delete kept->dock();
}

// A page state names only what lies in the project's folder.  Saved, a page whose file the user
// put elsewhere keeps its file but is not named.  A page state that names a plot file elsewhere
// or a movie prefix that leads elsewhere (the same names, as a page state from another hand
// can hold them) opens without them: the plot file is neither opened nor listed, so that no
// later save writes there, the prefix in force is kept, one warning says so, and the dataset and
// the rest of its pages open.
TEST(Projects, APageStateNamingPlacesOutsideItsFolderOpensWithoutThem) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ZvMainWindow& w = window();
    const QString radial = fraxotest::copyRadialExample(folder);
    const QString pageStatePath = QDir(folder).filePath(QStringLiteral("radial.prj"));
    openDataset(radial);
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(global->movieFilePrefix(), QStringLiteral("movie_"));
    QAction* newPlot = actionNamed(QStringLiteral("New Plot"));
    ASSERT_NE(newPlot, nullptr);
    const auto ownPages = [] {
        QStringList files;
        for (didodave::PlotPage* page : didodave::PlotPage::registry())
            if (!page->isBase()) files << page->fileName();
        files.sort();
        return files;
    };
    const auto closeOwnPages = [] {
        for (didodave::PlotPage* page : didodave::PlotPage::registry().values())
            if (!page->isBase()) delete page->dock();
    };
    newPlot->trigger();
    newPlot->trigger();
    ASSERT_EQ(ownPages().size(), 2);
    const QString first = ownPages()[0];
    const QString second = ownPages()[1];
    ASSERT_EQ(QFileInfo(first).fileName(), QStringLiteral("View001.plt"));

    // Saved with one page moved out of the folder by the user.
    const QString moved = dir.filePath(QStringLiteral("moved.plt"));
    dialogs().clear();
    dialogs().answerFile(moved);
    didodave::PlotPage* movedPage = nullptr;
    for (didodave::PlotPage* page : didodave::PlotPage::registry())
        if (page->fileName() == second) movedPage = page;
    ASSERT_NE(movedPage, nullptr);
    movedPage->renameInteractive();
    ASSERT_EQ(movedPage->fileName(), moved) << dialogs().transcript().toStdString();
    trigger(w.saveDatasetAction);
    EXPECT_TRUE(QFileInfo::exists(moved)) << "the page moved out is saved where it is";
    const QByteArray saved = readAll(pageStatePath);
    EXPECT_TRUE(saved.contains(streamed(QStringLiteral("View001.plt"))));
    EXPECT_FALSE(saved.contains(streamed(moved))) << "the page state names nothing outside its folder";

    // The same page state, naming a plot file and a movie prefix outside the folder by names of
    // the same lengths, so that its blocks keep their sizes.
    const QString outside = dir.filePath(QStringLiteral("x/V1.plt"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("x"))));
    ASSERT_TRUE(QFile::copy(first, outside));
    const QByteArray outsideBytes = readAll(outside);
    QByteArray crafted = saved;
    ASSERT_EQ(crafted.count(streamed(QStringLiteral("movie_"))), 1);
    crafted.replace(streamed(QStringLiteral("View001.plt")), streamed(QStringLiteral("../x/V1.plt")));
    crafted.replace(streamed(QStringLiteral("movie_")), streamed(QStringLiteral("../mv_")));
    ASSERT_EQ(crafted.size(), saved.size());
    {
        QFile file(pageStatePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(crafted);
    }
    closeOwnPages();
    trigger(w.newDatasetAction);
    dialogs().clear();
    dialogs().answerFile(pageStatePath);
    trigger(actionNamed(QStringLiteral("&Open Project...")));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    const QString text = dialogs().asked().front().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The page state names what lies outside the project's folder %1.").arg(folder)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("These plot files lie outside the project's folder and are not opened:\n")))
        << text.toStdString();
    EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(outside)) << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("The movie file prefix '../mv_' leads outside the project's folder; the prefix 'movie_' is kept.")))
        << text.toStdString();
    EXPECT_EQ(currentDatasetPath, radial);
    EXPECT_EQ(global->movieFilePrefix(), QStringLiteral("movie_"));
    EXPECT_EQ(ownPages(), QStringList()) << "the one page the state names lies outside";
    EXPECT_FALSE(w.plotModule()->openFiles().contains(outside)) << "the file list does not offer it";
    // The frames go into the project's folder.
    EXPECT_EQ(QFileInfo(w.plotModule()->basePage()->movieFrameFileName(QString(), QStringLiteral("png"))).absolutePath(),
              folder);

    dialogs().clear();
    trigger(w.saveDatasetAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(readAll(outside), outsideBytes);
    EXPECT_FALSE(readAll(pageStatePath).contains(streamed(QStringLiteral("../x/V1.plt"))));
    // Opened again, the page state that the program wrote opens without a word.
    trigger(w.newDatasetAction);
    dialogs().clear();
    dialogs().answerFile(pageStatePath);
    trigger(actionNamed(QStringLiteral("&Open Project...")));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(currentDatasetPath, radial);
    w.plotModule()->basePage()->setActive();
    closeOwnPages();
}

// A dataset that cannot be read is reported with what failed, before anything of it is read: a
// file that is not there, a name that is no text, a link to nothing, a pipe, and a file (or a
// link to one) larger than any dataset, whose size is told.  The open dataset stays.
TEST(Datasets, AnUnreadableDatasetIsReportedAndLeavesTheOpenOneAlone) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    const QString huge = dir.filePath(QStringLiteral("huge.xml"));
    {
        // Sparse: five gigabytes of length on almost no disk.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(5) << 30));
    }
    ASSERT_TRUE(QFile::link(huge, dir.filePath(QStringLiteral("linked.xml"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.xml")), dir.filePath(QStringLiteral("dangling.xml"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.xml"))).constData(), 0600), 0);
    const QString tooLarge = QStringLiteral("It holds 5368709120 bytes, more than any dataset (at most 1073741824 bytes).");
    const struct {
        QString name;
        QString error;
    } cases[] = {
        {QStringLiteral("missing.xml"), QStringLiteral("There is no such file.")},
        // A name in Latin-1 bytes, as the program's own decoding of such a name gives it.
        {QFile::decodeName("caf\xe9.xml"), QStringLiteral("The file's name cannot be read: it is not UTF-8 text.")},
        {QStringLiteral("dangling.xml"), QStringLiteral("It is a link to a file that does not exist.")},
        {QStringLiteral("pipe.xml"), QStringLiteral("It is not a regular file.")},
        {QStringLiteral("huge.xml"), tooLarge},
        {QStringLiteral("linked.xml"), tooLarge},
    };
    openDataset(radial);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        dialogs().clear();
        const QString path = dir.filePath(c.name);
        openDataset(path);
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("Failed loading file '%1'. Error: %2").arg(path, c.error));
        EXPECT_EQ(currentDatasetPath, radial);
        EXPECT_EQ(globalModelData().boreholes.size(), 1u) << "the open dataset was kept";
        EXPECT_TRUE(window().loadDatasetAction->isEnabled());
    }
}

// A page state opened as the project whose dataset beside it is no regular file says so, and
// the open dataset stays.
TEST(Datasets, APageStateWhoseDatasetIsNoRegularFileSaysSo) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(radial);
    trigger(window().saveDatasetAction);
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("radial.prj")), dir.filePath(QStringLiteral("piped.prj"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("piped.xml"))).constData(), 0600), 0);
    dialogs().clear();
    dialogs().answerFile(dir.filePath(QStringLiteral("piped.prj")));
    trigger(actionNamed(QStringLiteral("&Open Project...")));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked().front().text,
              QStringLiteral("%1 is the page state of the dataset %2, which is not a regular file.")
                  .arg(dir.filePath(QStringLiteral("piped.prj")), dir.filePath(QStringLiteral("piped.xml"))));
    EXPECT_EQ(currentDatasetPath, radial);
}

// Save dataset as completes or refuses a name under which the dataset would not open again:
// another extension gets the dataset's, a name ending in a blank is refused and writes nothing.
// What was saved opens again as the project.
TEST(Datasets, SaveAsGivesEveryDatasetANameItOpensAgainBy) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(radial);
    const struct {
        const char* typed;
        const char* saved;  // empty: refused
    } cases[] = {
        {"tiny.plt", "tiny.plt.xml"},
        {"d.prj ", nullptr},
        {"d.xml ", nullptr},
        {"Upper.XML", "Upper.XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        dialogs().clear();
        dialogs().answerFile(dir.filePath(QString::fromLatin1(c.typed)));
        trigger(window().saveDatasetAsAction);
        if (c.saved == nullptr) {
            ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
            EXPECT_TRUE(dialogs().asked().front().text.startsWith(
                QStringLiteral("'%1' ends in a blank, and a dataset of that name would not open again.")
                    .arg(QString::fromLatin1(c.typed))))
                << dialogs().transcript().toStdString();
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before) << "nothing was written";
            continue;
        }
        const QString saved = dir.filePath(QString::fromLatin1(c.saved));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        EXPECT_EQ(currentDatasetPath, saved);
        EXPECT_TRUE(QFileInfo::exists(saved));
        if (qstrcmp(c.typed, c.saved) != 0) {
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.typed))));
        }
        openDataset(radial);
        dialogs().clear();
        dialogs().answerFile(saved);
        trigger(actionNamed(QStringLiteral("&Open Project...")));
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        EXPECT_EQ(currentDatasetPath, saved);
    }
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Everything in a folder, links and folders included, by name, and every file's bytes.
QStringList folderListing(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink()) out << name + QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isDir()) out << name + QLatin1Char('/');
        else out << name + QLatin1Char(' ') + QString::fromLatin1(Kernel::getFileHash(info.filePath()).toHex());
    }
    out.sort();
    return out;
}

// Makes the file at path one its owner cannot replace: immutable for root (whom permissions do
// not stop), read-only for anyone else.  Whether it worked.
bool makeUnreplaceable(const QString& path, bool on) {
    if (::geteuid() != 0)
        return QFile::setPermissions(path, on ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
    return QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), path}) == 0;
}

// Save dataset as writes the dataset, its model state and its page state only as files of
// their own inside the folder they seem to be in: a name that is a link (whether its target
// exists or not), a companion that is one, and a folder that leads out of the dialog's folder
// are refused before anything is written.  A dataset that cannot be written writes nothing
// else: the state and page state of another dataset of that name stay, and so does the window's
// name; a save without a running model leaves a state file it did not write.
TEST(Datasets, SaveAsWritesNothingThroughALinkOrOutOfItsFolderAndAFailedSaveNothingElse) {
    QTemporaryDir root;
    const QString project = root.filePath(QStringLiteral("project"));
    const QString victim = root.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(QDir().mkpath(victim + QStringLiteral("/deeper")));
    const QString radial = fraxotest::copyRadialExample(project);
    ASSERT_TRUE(writeFile(victim + QStringLiteral("/v.xml"), "the victim's dataset"));
    const auto link = [&](const char* target, const char* name) {
        return QFile::link(QString::fromLatin1(target), QDir(project).filePath(QString::fromLatin1(name)));
    };
    ASSERT_TRUE(link("../victim/new.xml", "dangling.xml"));
    ASSERT_TRUE(link("../victim/v.xml", "lnk.xml"));
    ASSERT_TRUE(link("../victim/s.sav", "plain.sav"));
    ASSERT_TRUE(link("../victim/p.prj", "paged.prj"));
    ASSERT_TRUE(link("../victim", "sub"));
    ASSERT_TRUE(link("../victim/deeper", "deep"));
    ASSERT_TRUE(QDir(project).mkdir(QStringLiteral("folder.prj")));
    openDataset(radial);
    ZvMainWindow& w = window();
    const QString title = w.windowTitle();
    const QStringList projectBefore = folderListing(project);
    const QStringList victimBefore = folderListing(victim);
    const QString linked = QStringLiteral("It is a symbolic link.");
    const struct {
        const char* typed;
        const char* refused;  // the file named in the refusal
        QString why;
    } cases[] = {
        {"dangling.xml", "dangling.xml", linked},
        {"lnk.xml", "lnk.xml", linked},
        {"lnk", "lnk.xml", linked},  // completed to the link's name: refused before the replace question
        {"plain.xml", "plain.sav", linked},
        {"paged.xml", "paged.prj", linked},
        {"folder.xml", "folder.prj", QStringLiteral("It exists and is not a regular file")},
        {"sub/new.xml", "sub/new.xml", QStringLiteral("is a symbolic link that leads out of")},
        {"deep/x/../new.xml", "deep/new.xml", QStringLiteral("is a symbolic link that leads out of")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs().clear();
        dialogs().answerFile(QDir(project).filePath(QString::fromLatin1(c.typed)));
        trigger(w.saveDatasetAsAction);
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        const QString text = dialogs().asked()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Failed writing dataset. Error:Cannot write file %1:\n")
                                        .arg(QDir(project).filePath(QString::fromLatin1(c.refused)))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
        EXPECT_EQ(folderListing(project), projectBefore);
        EXPECT_EQ(folderListing(victim), victimBefore);
        EXPECT_EQ(currentDatasetPath, radial);
        EXPECT_EQ(w.windowTitle(), title);
    }
    // A link inside the folder that stays inside is a folder like another.
    ASSERT_TRUE(QDir(project).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(link("real", "alias"));
    dialogs().clear();
    dialogs().answerFile(QDir(project).filePath(QStringLiteral("alias/inside.xml")));
    trigger(w.saveDatasetAsAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(project).filePath(QStringLiteral("real/inside.prj"))));
    EXPECT_EQ(currentDatasetPath, QDir(project).filePath(QStringLiteral("alias/inside.xml")));

    // Another dataset's files, its dataset not writable: the failed save writes nothing else.
    const QString keep = QDir(project).filePath(QStringLiteral("keep.xml"));
    ASSERT_TRUE(writeFile(keep, "another dataset"));
    ASSERT_TRUE(writeFile(QDir(project).filePath(QStringLiteral("keep.sav")), "another dataset's run"));
    ASSERT_TRUE(writeFile(QDir(project).filePath(QStringLiteral("keep.prj")), kPageStateStart + "another dataset's pages"));
    if (!makeUnreplaceable(keep, true)) GTEST_SKIP() << "cannot make " << keep.toStdString() << " unwritable here";
    const QString before = currentDatasetPath;
    const QString titleBefore = w.windowTitle();
    const QStringList kept = folderListing(project);
    dialogs().clear();
    dialogs().answerFile(keep);
    trigger(w.saveDatasetAsAction);
    makeUnreplaceable(keep, false);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(dialogs().asked()[0].text.startsWith(QStringLiteral("Failed writing dataset. Error:")))
        << dialogs().transcript().toStdString();
    EXPECT_EQ(folderListing(project), kept) << "the other dataset's run and pages stay";
    EXPECT_EQ(currentDatasetPath, before);
    EXPECT_EQ(w.windowTitle(), titleBefore);
    EXPECT_EQ(QSettings().value(QStringLiteral("project/last project")).toString(), before);

    // Another dataset whose model state its user made read-only (root included): the save
    // names the state and replaces neither file.
    const QString guarded = QDir(project).filePath(QStringLiteral("guarded.xml"));
    const QString guardedState = QDir(project).filePath(QStringLiteral("guarded.sav"));
    ASSERT_TRUE(writeFile(guarded, "a dataset of its own"));
    ASSERT_TRUE(writeFile(guardedState, "its run, kept"));
    ASSERT_TRUE(QFile::setPermissions(guardedState, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QStringList guardedBefore = folderListing(project);
    dialogs().clear();
    dialogs().answerFile(guarded);
    trigger(w.saveDatasetAsAction);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Failed writing dataset. Error:Cannot write file %1:\nExisting file %1 is not writable.")
                  .arg(guardedState));
    EXPECT_EQ(folderListing(project), guardedBefore);
    EXPECT_EQ(readAll(guarded), QByteArray("a dataset of its own"));
    EXPECT_EQ(readAll(guardedState), QByteArray("its run, kept"));
    EXPECT_EQ(currentDatasetPath, before);

    // Written, the dataset replaces the other; without a running model the other's run, which
    // this window did not write, stays beside it.
    dialogs().clear();
    dialogs().answerFile(keep);
    trigger(w.saveDatasetAsAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(currentDatasetPath, keep);
    EXPECT_NE(readAll(keep), QByteArray("another dataset"));
    EXPECT_EQ(readAll(QDir(project).filePath(QStringLiteral("keep.sav"))), QByteArray("another dataset's run"));
}

// Save dataset as a name whose ".prj" is another program's file, a map projection beside a
// grid: the window asks before it replaces it.  Kept, the dataset is saved without its pages,
// which stay unsaved, and a message says so; replaced, the page state takes its place, and
// once it is the window's own no save asks again.
TEST(Datasets, SaveAsAsksBeforeItReplacesAnotherProgramsPrjFile) {
    QTemporaryDir dir;
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    trigger(w.saveDatasetAction);
    const QString map = dir.filePath(QStringLiteral("map.xml")), prj = dir.filePath(QStringLiteral("map.prj"));
    const QByteArray projection =
        "PROJCS[\"WGS_1984_UTM_Zone_14N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
        "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        "PROJECTION[\"Transverse_Mercator\"]]";
    ASSERT_TRUE(writeFile(prj, projection));

    dialogs().clear();
    dialogs().answerNext(QMessageBox::No);
    dialogs().answerFile(map);
    trigger(w.saveDatasetAsAction);
    ASSERT_EQ(dialogs().asked().size(), 2u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("map.prj is not a page state of this program: it may be another program's file, such as "
                             "a map projection beside a grid of the same name.\nReplace it with the pages of the "
                             "dataset?"));
    EXPECT_EQ(dialogs().asked()[1].text,
              QStringLiteral("map.xml was saved without its pages: map.prj is kept as it was, and the pages stay "
                             "unsaved.\nSave the dataset under another name to save them with it."));
    EXPECT_EQ(readAll(prj), projection);
    EXPECT_EQ(currentDatasetPath, map);
    voduzavavedur::ModelData saved;
    voduzavavedur::BatchSimulation batch;
    EXPECT_FALSE(voduzavavedur::loadDataFile(map, nullptr, &saved, batch, nullptr).failed());
    EXPECT_FALSE(w.modelManager()->isChanged());
    // Closing asks about the unsaved pages; Cancel keeps the window.
    dialogs().clear();
    dialogs().answerChoice(3);
    EXPECT_FALSE(closeAsked());
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Save changes to the current project?"));

    // Saved again and answered Yes, the pages replace the file.
    dialogs().clear();
    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.saveDatasetAction);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(dialogs().asked()[0].text.startsWith(QStringLiteral("map.prj is not a page state of this program")));
    EXPECT_TRUE(readAll(prj).startsWith(kPageStateStart));
    EXPECT_TRUE(closeAsked()) << "nothing unsaved";
    dialogs().clear();
    trigger(w.saveDatasetAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
}

// Another process that shares the folder turns the page state into a link to a file outside
// the moment the dataset is written, a hundred saves in a row: the page state is then refused,
// naming it, or written as a file of its own that the link replaces, or written in the link's
// place; the file outside keeps its bytes every time.
TEST(Datasets, SaveAsNeverWritesThroughALinkPutInThePageStatesPlaceWhileItSaves) {
    QTemporaryDir root;
    const QString project = root.filePath(QStringLiteral("project"));
    const QString victim = root.filePath(QStringLiteral("victim/v.prj"));
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("victim"))));
    ASSERT_TRUE(writeFile(victim, "the victim's pages"));
    const QString radial = fraxotest::copyRadialExample(project);
    openDataset(radial);
    ZvMainWindow& w = window();
    const QString race = QDir(project).filePath(QStringLiteral("race.xml"));
    const QString pages = QDir(project).filePath(QStringLiteral("race.prj"));
    kavoro::LinkRacer racer(project, QStringLiteral("race.xml"), IN_CREATE | IN_MOVED_TO, QStringLiteral("race.prj"),
                            QStringLiteral("../victim/v.prj"));
    ASSERT_TRUE(racer.started());
    int refused = 0;
    for (int save = 1; save <= 100; ++save) {
        SCOPED_TRACE(save);
        dialogs().clear();
        dialogs().answerFile(race);
        trigger(w.saveDatasetAsAction);
        // The link is in place once the other process saw the dataset written.
        ASSERT_TRUE(waitFor([&] { return racer.swaps() >= save; }, 10000)) << dialogs().transcript().toStdString();
        ASSERT_EQ(readAll(victim), QByteArray("the victim's pages")) << dialogs().transcript().toStdString();
        EXPECT_EQ(currentDatasetPath, race);
        if (!dialogs().asked().empty()) {
            ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
            EXPECT_EQ(dialogs().asked()[0].text,
                      QStringLiteral("Failed writing page state '%1'. Error: It is a symbolic link, and nothing is "
                                     "written through a link")
                          .arg(pages));
            EXPECT_TRUE(QFileInfo(pages).isSymLink()) << "the link is left as it is";
            ++refused;
        }
        ASSERT_TRUE(QFileInfo(pages).isSymLink() || QFileInfo(pages).isFile());
        ASSERT_TRUE(QFile::remove(pages));
    }
    EXPECT_GT(refused, 0) << "the link never came before the page state was written";
    EXPECT_TRUE(QDir(project).entryList({QStringLiteral("race.prj.*"), QStringLiteral("race.xml.*")},
                                        QDir::AllEntries | QDir::Hidden | QDir::System)
                    .isEmpty())
        << "no temporary file is left";
}

// A dataset reopened with its model, whose model the user then resets, is saved without it:
// opened again it comes without the deleted model and without a word of a state that no longer
// fits, whether the dataset was edited after the reset or not.  (Its state was written earlier
// in the session, before another dataset's.)
TEST(Datasets, ASavedDatasetWhoseRestoredModelWasResetOpensWithoutIt) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited after the reset" : "saved as it was");
        QTemporaryDir dir;
        ZvMainWindow& w = window();
        Kernel& kernel = *w.kernel();
        const QString radial = fraxotest::copyRadialExample(dir.path());
        const QString other = dir.filePath(QStringLiteral("other.xml"));
        openDataset(radial);
        ASSERT_TRUE(runFor(0.0002));
        trigger(w.saveDatasetAction);
        dialogs().answerFile(other);
        trigger(w.saveDatasetAsAction);
        ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("radial.sav"))));
        ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("other.sav"))));

        dialogs().clear();
        openDataset(radial);
        ASSERT_NE(kernel.getGlobal(), nullptr) << "the model comes back with the dataset";
        dialogs().answerNext(QMessageBox::Yes);
        trigger(w.resetModelAction);
        ASSERT_EQ(kernel.getGlobal(), nullptr);
        if (edited) {
            ASSERT_TRUE(typeRockLength(w, QStringLiteral("4")));
        }
        trigger(w.saveDatasetAction);
        EXPECT_FALSE(w.modelManager()->isChanged());
        ASSERT_TRUE(dialogs().asked().size() == 1u) << dialogs().transcript().toStdString();

        openDataset(other);
        ASSERT_NE(kernel.getGlobal(), nullptr);
        dialogs().clear();
        openDataset(radial);
        EXPECT_EQ(currentDatasetPath, radial);
        EXPECT_EQ(kernel.getGlobal(), nullptr) << "the model that was reset came back";
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        trigger(w.newDatasetAction);
    }
}

// A page state whose dock arrangement is damaged costs the layout only: the dataset opens, one
// warning names the file, and the window keeps the arrangement it had.
TEST(Datasets, ADamagedDockArrangementInThePageStateIsReportedOnceAndTheDatasetStaysOpen) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(radial);
    trigger(window().saveDatasetAction);
    const QString pageState = dir.filePath(QStringLiteral("radial.prj"));
    const QByteArray saved = readAll(pageState);
    const QByteArray arrangement = window().saveState(2);
    // The page state is one block (a 48-byte header ending in its content's size) whose last
    // item is the dock arrangement with its length.
    ASSERT_TRUE(saved.endsWith(arrangement)) << "the page state ends with the window's arrangement";
    const qsizetype lengthAt = saved.size() - arrangement.size() - 4;
    ASSERT_EQ(qFromBigEndian<quint32>(saved.constData() + lengthAt), quint32(arrangement.size()));

    const auto withArrangement = [&](const QByteArray& state, quint32 length) {
        QByteArray bytes = saved.left(lengthAt);
        bytes.append(4, '\0');
        qToBigEndian<quint32>(length, bytes.data() + lengthAt);
        bytes.append(state);
        qToBigEndian<qint64>(bytes.size() - 48, bytes.data() + 40);
        return bytes;
    };
    std::vector<fraxotest::DamagedDockState> cases = fraxotest::damagedDockStates(arrangement);
    ASSERT_FALSE(cases.empty()) << "the window has dock areas";
    std::vector<std::pair<std::string, QByteArray>> files;
    for (const auto& c : cases) files.emplace_back(c.what, withArrangement(c.state, quint32(c.state.size())));
    files.emplace_back("a length of 0x7fffffe2 bytes", withArrangement(arrangement, 0x7fffffe2u));

    for (const auto& [what, bytes] : files) {
        QFile file(pageState);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        dialogs().clear();
        openDataset(radial);
        ASSERT_EQ(dialogs().asked().size(), 1u) << what << ": " << dialogs().transcript().toStdString();
        EXPECT_TRUE(dialogs().asked().front().text.startsWith(
            QStringLiteral("The window layout in '%1' was not restored: ").arg(pageState)))
            << what << ": " << dialogs().transcript().toStdString();
        EXPECT_EQ(currentDatasetPath, radial) << what;
        EXPECT_EQ(globalModelData().boreholes.size(), 1u) << what;
        EXPECT_EQ(window().saveState(2), arrangement) << what << ": the arrangement is left as it was";
    }
    QFile::remove(pageState);
}

// The groups (stages, clusters) of every cluster of the open dataset, as the micro-crack disks
// label them with the given grouping.
QStringList groupNames(int stageFlag) {
    QStringList names;
    const voduzavavedur::ModelData& m = globalModelData();
    for (std::size_t b = 0; b < m.boreholes.size(); ++b)
        for (std::size_t s = 0; s < m.boreholes[b].segments.size(); ++s)
            for (std::size_t c = 0; c < m.boreholes[b].segments[s].clusters.size(); ++c) {
                const QString name =
                    m.clusterDisplayName(QStringLiteral("%1-%2-%3").arg(b + 1).arg(s + 1).arg(c + 1), stageFlag);
                if (!names.contains(name)) names << name;
            }
    return names;
}

// The micro-crack item's colour list, which its legend shows and the page state saves, holds
// the groups of the open dataset: loading the state of another dataset, which keeps the pages,
// replaces the labels of the first.
TEST(Datasets, OpeningAnotherDatasetGivesTheMicroCrackColoursItsOwnGroups) {
    QTemporaryDir dir;
    const QString stage = copyStageExample(dir.path());
    ASSERT_FALSE(stage.isEmpty());
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(stage);
    ASSERT_EQ(currentDatasetPath, stage);
    didodave::PlotPage* base = window().plotModule()->basePage();
    ASSERT_NE(base, nullptr);
    auto* cracks = qobject_cast<plotitems::cracks::PlotItemsMicroCracks*>(
        didodave::PlotItemRegistry::global_->create(QStringLiteral("PlotItemsMicroCracks"), nullptr));
    ASSERT_NE(cracks, nullptr);
    base->addPlotItem(cracks);
    // Connected cracks grouped by cluster, then by stage (the item's default): the list follows
    // the grouping.
    cracks->attribute(QStringLiteral("Connected"))->setValue(true);
    for (int groupBy : {1, 2}) {
        cracks->attribute(QStringLiteral("Group by"))->setValue(groupBy);
        QStringList shown;
        for (int i = 0; i < cracks->colorList().count(); ++i) shown << cracks->colorList().text(i);
        EXPECT_EQ(shown, groupNames(groupBy == 2 ? 1 : 0)) << groupBy;
    }
    const QStringList stageGroups = groupNames(1);
    ASSERT_FALSE(stageGroups.isEmpty());

    // Load state keeps the pages and their items.
    dialogs().answerFile(radial);
    trigger(window().loadStateAction);
    ASSERT_EQ(currentDatasetPath, radial);
    QStringList shown;
    for (int i = 0; i < cracks->colorList().count(); ++i) shown << cracks->colorList().text(i);
    EXPECT_EQ(shown, groupNames(1));
    EXPECT_NE(shown, stageGroups);
    // Not drawn by group, the cracks of a dataset without a model have no label yet: the legend
    // shows no group swatch that no crack is drawn in.
    cracks->attribute(QStringLiteral("Connected"))->setValue(false);
    dialogs().answerFile(stage);
    trigger(window().loadStateAction);
    EXPECT_EQ(cracks->colorList().count(), 0);
    base->removePlotItem(cracks);
}

// A file that is not a readable dataset (cut off in the middle, or plain text) is reported in
// one box and changes nothing: the open dataset keeps its model, its name and its title, so
// that Save still writes the dataset the user had and not the damaged file.
TEST(Datasets, AFileThatIsNoDatasetIsReportedOnceAndKeepsTheOpenDatasetAndItsName) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    const QByteArray whole = readAll(radial);
    ASSERT_FALSE(whole.isEmpty());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"truncated.xml", whole.left(whole.size() / 2)},
                 {"notes.xml", QByteArray("Pumping notes, not a dataset.\nSecond line.\n")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openDataset(radial);
        ASSERT_EQ(currentDatasetPath, radial);
        const QString title = window().windowTitle();
        const QString bad = dir.filePath(QLatin1String(c.name));
        {
            QFile f(bad);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        dialogs().clear();
        openDataset(bad);
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        // The message tells what the reader found.
        EXPECT_TRUE(dialogs().asked().front().text.startsWith(
            QStringLiteral("Error reading config file: Fraxo V1.0 File: Parse error at line ")))
            << dialogs().transcript().toStdString();
        EXPECT_EQ(currentDatasetPath, radial);
        EXPECT_EQ(window().windowTitle(), title);
        ASSERT_EQ(globalModelData().boreholes.size(), 1u);
        EXPECT_TRUE(window().loadDatasetAction->isEnabled());

        // Save goes to the open dataset; the damaged file stays as it was.
        dialogs().clear();
        trigger(window().saveDatasetAction);
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        EXPECT_EQ(readAll(bad), c.bytes);
        voduzavavedur::ModelData saved;
        voduzavavedur::BatchSimulation batch;
        ASSERT_FALSE(voduzavavedur::loadDataFile(radial, nullptr, &saved, batch, nullptr).failed());
        EXPECT_EQ(saved.boreholes.size(), 1u);
    }
    // A word where a number belongs: each of the reader's messages names the file and its line,
    // one a line, and the file is named nowhere else.
    const QString broken = dir.filePath(QStringLiteral("broken_number.xml"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/broken_number.xml"), broken));
    dialogs().clear();
    openDataset(broken);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Error"));
    const QString text = dialogs().asked().front().text;
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Error reading config file: File '%1', line 9: item 'density' holds '2,650', which is not a "
                       "number.\nFile '%1', line 37: item 'seed value' holds '12 345', which is not a whole "
                       "number.\n")
            .arg(broken)))
        << text.toStdString();
    EXPECT_EQ(text.count(broken), 2) << text.toStdString();
    EXPECT_EQ(currentDatasetPath, radial);
}

// Save as writes the dataset the window holds: each shipped example, opened in the window and
// saved under a new name, reads back in the kernel as the same model description as the
// example itself, member by member.
TEST(Datasets, SaveAsOfEachExampleKeepsTheWholeModelDescription) {
    QTemporaryDir dir;
    for (const char* example : {"horizontal-well-stage/stage.xml", "radial-point-injection/radial.xml",
                                "sub-lattice-pumping/pumping.xml"}) {
        SCOPED_TRACE(example);
        const QString source = QStringLiteral(FRAXO_EXAMPLES_DIR "/") + QLatin1String(example);
        const QString opened = dir.filePath(QFileInfo(source).fileName());
        QFile::remove(opened);
        ASSERT_TRUE(QFile::copy(source, opened));
        QFile::setPermissions(opened, QFile::ReadOwner | QFile::WriteOwner);
        dialogs().clear();
        openDataset(opened);
        ASSERT_EQ(currentDatasetPath, opened) << dialogs().transcript().toStdString();
        const QString saved = dir.filePath(QStringLiteral("saved-") + QFileInfo(source).fileName());
        dialogs().answerFile(saved);
        trigger(window().saveDatasetAsAction);
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        ASSERT_EQ(currentDatasetPath, saved);

        voduzavavedur::ModelData original, copy;
        voduzavavedur::BatchSimulation originalBatch, copyBatch;
        ASSERT_FALSE(voduzavavedur::loadDataFile(source, nullptr, &original, originalBatch, nullptr).failed());
        ASSERT_FALSE(voduzavavedur::loadDataFile(saved, nullptr, &copy, copyBatch, nullptr).failed());
        EXPECT_EQ(modeldescription::describedDifferences(original, copy).join(QLatin1Char('\n')), QString());
    }
}

// New dataset shows the template under no name: the title and the summary stop naming the
// file opened before, and Save asks for a name instead of writing over that file.
TEST(Datasets, ANewDatasetIsNamedByNothingTheFileBeforeLeftBehind) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(radial);
    ASSERT_TRUE(w.windowTitle().contains(radial));
    const QByteArray before = readAll(radial);
    trigger(w.newDatasetAction);
    EXPECT_TRUE(currentDatasetPath.isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Fraxo 3.0.38 (64bit)[*]"));
    const QString summary = w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"))->text();
    EXPECT_FALSE(summary.contains(radial)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("(new dataset from the template)"))) << summary.toStdString();
    dialogs().clear();
    dialogs().answerFile(QString());
    trigger(w.saveDatasetAction);
    EXPECT_EQ(dialogs().fileCaptions(), QStringList{QStringLiteral("Save As")});
    EXPECT_EQ(readAll(radial), before);
    dialogs().clear();
}

// A new dataset's histories show in the History tab and on the sketch; one deleted on the
// set-up page leaves the Sketch Model's legend at once, and the page state saved with the
// dataset does not hold it, so that the reopened dataset does not bring its swatch back.
TEST(Datasets, ADeletedHistoryLeavesTheSketchLegendAndThePageState) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    trigger(w.newDatasetAction);
    const auto sketch = [&]() -> plotitems::PlotItemSketchModel* {
        for (didodave::PlotItem* item : w.plotModule()->basePage()->plotItems())
            if (auto* s = dynamic_cast<plotitems::PlotItemSketchModel*>(item)) return s;
        return nullptr;
    };
    ASSERT_NE(sketch(), nullptr);
    const auto& histories = globalModelData().histories;
    const auto cracks = std::find_if(histories.begin(), histories.end(),
                                     [](const voduzavavedur::History& h) { return h.type == voduzavavedur::History::Cracks; });
    ASSERT_NE(cracks, histories.end());
    const int row = int(cracks - histories.begin());
    const QString title = plotitems::SketchBuilder::historyTitle(voduzavavedur::History::Cracks);
    // A new dataset's histories are in the History tab and on the sketch.
    auto* view = w.setupPage()->findChild<QTableView*>(QStringLiteral("historyTableView"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), int(histories.size()));
    ASSERT_TRUE(waitFor([&] { sketch()->regenerateIfNeeded(); return sketch()->legendList().find(title) >= 0; }, 5000));

    // The History tab's Delete on the row.
    view->selectRow(row);
    fraxotest::click(w.setupPage()->findChild<QPushButton*>(QStringLiteral("historyDeleteBt")));
    ASSERT_EQ(std::count_if(histories.begin(), histories.end(),
                            [](const voduzavavedur::History& h) { return h.type == voduzavavedur::History::Cracks; }),
              0);
    EXPECT_TRUE(waitFor([&] { sketch()->regenerateIfNeeded(); return sketch()->legendList().find(title) < 0; }, 5000));

    const QString dataset = dir.filePath(QStringLiteral("fresh.xml"));
    dialogs().clear();
    dialogs().answerFile(dataset);
    trigger(w.saveDatasetAsAction);
    ASSERT_EQ(currentDatasetPath, dataset);
    const QByteArray pageState = readAll(dir.filePath(QStringLiteral("fresh.prj")));
    ASSERT_FALSE(pageState.isEmpty());
    EXPECT_TRUE(pageState.contains(streamed(QStringLiteral("Sub-lattice grid")))) << "the list is in the page state";
    EXPECT_FALSE(pageState.contains(streamed(title)));
    openDataset(dataset);
    ASSERT_NE(sketch(), nullptr);
    sketch()->regenerateIfNeeded();
    EXPECT_LT(sketch()->legendList().find(title), 0);
    dialogs().clear();
}

// Quit of a window with unsaved changes asks to save them, and Cancel keeps the program running.
void expectQuitAsksAndCancelKeepsRunning(ZvMainWindow& w, QAction* quit) {
    dialogs().clear();
    dialogs().answerChoice(QStringLiteral("Cancel"));
    EXPECT_FALSE(fraxotest::quitsTheLoop([quit] { quit->trigger(); }));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Save changes to the current project?"));
    EXPECT_TRUE(w.isVisible()) << "Cancel keeps the program running";
}

// Every change that the parametric study dialog keeps is unsaved work of the dataset, as every
// other editor's is: a field changed before Close, or a row of its tables edited in its record
// dialog (which the study keeps even when its dialog is cancelled), marks the title, makes
// Quit ask, and is in the dataset once saved.  Opened and cancelled, or closed as it opened,
// the dialog leaves the dataset unmarked.
TEST(Datasets, WhatTheStudyDialogKeepsIsUnsavedWorkUntilTheDatasetIsSaved) {
    ZvMainWindow& w = window();
    QAction* studyAction = actionNamed(QStringLiteral("Parametric study..."));
    ASSERT_NE(studyAction, nullptr);
    QAction* quit = actionNamed(QStringLiteral("&Quit"));
    ASSERT_NE(quit, nullptr);
    QTemporaryDir dir;
    const QString newFolder = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(newFolder));
    const auto jobTab = [](ParametricStudyDlg& d) { d.form().paramStudyTabWidget->setCurrentIndex(4); };
    const struct {
        const char* what;
        std::function<void(ParametricStudyDlg&)> edit;
        QString saved;  // empty: nothing kept
    } cases[] = {
        {"opened and cancelled", [](ParametricStudyDlg& d) { fraxotest::click(d.form().cancelButton); }, {}},
        {"the job name",
         [&](ParametricStudyDlg& d) {
             jobTab(d);
             fraxotest::typeInto(d.form().jobNameEdt, QStringLiteral("myjob"));
             fraxotest::click(d.form().closeBt);
         },
         QStringLiteral("<item name=\"job name\" type=\"string\">myjob</item>")},
        {"a new working directory",
         [&](ParametricStudyDlg& d) {
             fraxotest::typeInto(d.form().workingDirEdt, newFolder);
             fraxotest::click(d.form().closeBt);
         },
         QStringLiteral("<item name=\"saved files directory\" type=\"string\">%1</item>").arg(newFolder)},
        {"a deviation set to 0, the study dialog then cancelled",
         [](ParametricStudyDlg& d) {
             d.form().paramStudyTabWidget->setCurrentIndex(1);
             whenModal<ParamRockDlg>([](ParamRockDlg& rock) {
                 fraxotest::typeInto(rock.form().youngsStdDevEdt, QStringLiteral("0"));
                 fraxotest::click(rock.form().okBt);
             });
             fraxotest::doubleClickRow(d.form().materialPropertiesTableView, 0);
             fraxotest::click(d.form().cancelButton);
         },
         QStringLiteral("<item name=\"youngs modulus standard deviation\" type=\"double\">0.000000000e+00</item>")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString study = dir.filePath(QStringLiteral("study%1.xml").arg(++n));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/parametric-study/study.xml"), study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        openDataset(study);
        ASSERT_EQ(currentDatasetPath, study);
        ASSERT_FALSE(w.isWindowModified());
        whenModal<ParametricStudyDlg>(c.edit);
        studyAction->trigger();
        if (c.saved.isEmpty()) {
            EXPECT_FALSE(w.isWindowModified()) << qPrintable(w.windowTitle());
            continue;
        }
        EXPECT_TRUE(w.isWindowModified()) << qPrintable(w.windowTitle());
        ASSERT_NO_FATAL_FAILURE(expectQuitAsksAndCancelKeepsRunning(w, quit));
        EXPECT_FALSE(readAll(study).contains(c.saved.toUtf8())) << "not yet in the file";
        trigger(w.saveDatasetAction);
        EXPECT_FALSE(w.isWindowModified());
        EXPECT_TRUE(readAll(study).contains(c.saved.toUtf8())) << qPrintable(c.saved);
    }
    dialogs().clear();
}

// Clicks the row of a table whose first cell reads text, as a user selects it; fails the test
// when no row reads so.
void clickRowNamed(QTableView* view, const QString& text) {
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data().toString() == text) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(row, 0)).center());
            return;
        }
    ADD_FAILURE() << "no row " << text.toStdString();
}

int rowNamed(QTableView* view, const QString& text) {
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data().toString() == text) return row;
    return -1;
}

// Writes the radial example with one more cluster design and pumping schedule of the given
// names, and whatever more adds, as a dataset at path.
bool writeRadialWith(const QString& path, const std::string& design, const QString& schedule,
                     const std::function<void(voduzavavedur::ModelData&)>& more = {}) {
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    if (voduzavavedur::loadDataFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), nullptr,
                                    &model, batch, nullptr)
            .failed())
        return false;
    voduzavavedur::ClusterDesign d;
    d.name = design;
    model.clusterDesigns[design] = d;
    voduzavavedur::PumpingSchedule p;
    p.name = schedule;
    p.fluidTimeStepFactor = 1.0;
    voduzavavedur::InjectionRate rate;
    rate.finishTime = 10.0;
    rate.initialRate = rate.finalRate = 0.01;
    rate.fluidVolume = 0.1;
    p.rows = {rate};
    model.pumpingSchedules[schedule.toStdString()] = p;
    if (more) more(model);
    QFile file(path);
    voduzavavedur::ZvData2File writer(&model);
    return writer.writeBd(&file, batch, nullptr);
}

// The two item dialogs of the Resources menu, their tables and the records they edit.
QTableView* itemTable(EditClusterDesignDlg& d) { return d.form().clusterDesignTableView; }
QTableView* itemTable(EditPumpingScheduleDlg& d) { return d.form().pumpingScheduleTableView; }
const std::map<std::string, voduzavavedur::ClusterDesign>& items(const voduzavavedur::ModelData& m, EditClusterDesignDlg*) {
    return m.clusterDesigns;
}
const std::map<std::string, voduzavavedur::PumpingSchedule>& items(const voduzavavedur::ModelData& m,
                                                                  EditPumpingScheduleDlg*) {
    return m.pumpingSchedules;
}

// What a change of an item dialog does and what the saved dataset then holds.
struct ItemChange {
    std::string what;
    QAction* action;               // the Resources menu's entry
    std::function<void()> change;  // answers the dialog the entry opens
    std::function<bool(const voduzavavedur::ModelData&)> kept;
};

// Answers the next item dialog with act, then closes it.
template <class Dialog>
void withItems(std::function<void(Dialog&)> act) {
    whenModal<Dialog>([act](Dialog& d) {
        act(d);
        fraxotest::click(d.form().okButton);
    });
}

// The changes both dialogs make alike: the row named own deleted and cloned, and the import of
// the dataset source, which holds a record named imported.
template <class Dialog>
std::vector<ItemChange> commonChanges(const std::string& kind, QAction* action, const std::string& own,
                                      const std::string& imported, const QString& source) {
    const auto records = [](const voduzavavedur::ModelData& m) -> const auto& {
        return items(m, static_cast<Dialog*>(nullptr));
    };
    const auto pressOnRow = [row = QString::fromStdString(own)](bool clone) {
        return [row, clone] {
            withItems<Dialog>([row, clone](Dialog& d) {
                clickRowNamed(itemTable(d), row);
                fraxotest::click(clone ? d.form().cloneBt : d.form().deleteBt);
            });
        };
    };
    return {
        {"a " + kind + " deleted", action, pressOnRow(false),
         [=](const voduzavavedur::ModelData& m) { return records(m).count(own) == 0; }},
        {"a " + kind + " cloned", action, pressOnRow(true),
         [=](const voduzavavedur::ModelData& m) {
             for (const auto& entry : records(m))
                 if (entry.first.starts_with(own + "-") && entry.first.ends_with("-clone")) return true;
             return false;
         }},
        {kind + "s imported", action,
         [source] {
             withItems<Dialog>([source](Dialog& d) {
                 dialogs().answerFile(source);
                 fraxotest::click(d.form().importBt);
             });
         },
         [=](const voduzavavedur::ModelData& m) { return records(m).count(imported) == 1; }},
    };
}

// Makes each change on a dataset of its own that write makes, then checks that the window
// marks the dataset changed, that New dataset asks to save it and that Save writes the change.
void expectEachChangeSavedOrAskedFor(const std::vector<ItemChange>& cases, const QTemporaryDir& dir,
                                     const std::function<bool(const QString&)>& write) {
    ZvMainWindow& w = window();
    int n = 0;
    for (const ItemChange& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("dataset%1.xml").arg(++n));
        ASSERT_TRUE(write(path));
        openDataset(path);
        ASSERT_EQ(currentDatasetPath, path);
        ASSERT_FALSE(w.isWindowModified());
        dialogs().clear();
        c.change();
        trigger(c.action);
        EXPECT_TRUE(w.isWindowModified()) << qPrintable(w.windowTitle());
        dialogs().clear();
        dialogs().answerChoice(QStringLiteral("Save"));
        trigger(w.newDatasetAction);
        // Each case is reported on its own: a case whose change went unasked goes on to the next.
        EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        if (dialogs().asked().size() != 1u) continue;
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Save changes to the current project?"));
        EXPECT_NE(currentDatasetPath, path) << "the new dataset replaced the saved one";
        voduzavavedur::ModelData saved;
        voduzavavedur::BatchSimulation batch;
        ASSERT_FALSE(voduzavavedur::loadDataFile(path, nullptr, &saved, batch, nullptr).failed());
        EXPECT_TRUE(c.kept(saved));
    }
}

// Every change of Resources > Cluster Design and Resources > Pumping Schedule is unsaved work:
// afterwards New dataset asks to save, and Save writes the change into the dataset's file.
TEST(Datasets, WhatTheClusterDesignAndPumpingScheduleDialogsChangeIsSavedOrAskedFor) {
    QAction* designs = actionNamed(QStringLiteral("&Cluster Design..."));
    QAction* schedules = actionNamed(QStringLiteral("&Pumping Schedule..."));
    ASSERT_NE(designs, nullptr);
    ASSERT_NE(schedules, nullptr);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xml"));
    ASSERT_TRUE(writeRadialWith(source, "Imported design", QStringLiteral("Imported schedule")));
    using voduzavavedur::ModelData;
    std::vector<ItemChange> cases = {
        {"a cluster design added", designs,
         [] {
             withItems<EditClusterDesignDlg>([](EditClusterDesignDlg& d) {
                 whenModal<ClusterDesignDlg>([](ClusterDesignDlg& c) {
                     fraxotest::typeInto(c.form().clusterDesignNameEdt, QStringLiteral("Added design"));
                     fraxotest::click(c.form().okBt);
                 });
                 fraxotest::click(d.form().addBt);
             });
         },
         [](const ModelData& m) { return m.clusterDesigns.count("Added design") == 1; }},
        {"a cluster design edited", designs,
         [] {
             withItems<EditClusterDesignDlg>([](EditClusterDesignDlg& d) {
                 whenModal<ClusterDesignDlg>([](ClusterDesignDlg& c) {
                     fraxotest::typeInto(c.form().radiusDsb, QStringLiteral("0.75"));
                     fraxotest::click(c.form().okBt);
                 });
                 fraxotest::doubleClickRow(itemTable(d), rowNamed(itemTable(d), QStringLiteral("Own design")));
             });
         },
         [](const ModelData& m) {
             return m.clusterDesigns.count("Own design") == 1 && m.clusterDesigns.at("Own design").cluster.radius == 0.75;
         }},
        {"a pumping schedule added", schedules,
         [] {
             withItems<EditPumpingScheduleDlg>([](EditPumpingScheduleDlg& d) {
                 whenModal<PumpingScheduleDlg>([](PumpingScheduleDlg& p) {
                     fraxotest::typeInto(p.form().pumpingScheduleNameEdt, QStringLiteral("Added schedule"));
                     fraxotest::click(p.form().okBt);
                 });
                 fraxotest::click(d.form().addBt);
             });
         },
         [](const ModelData& m) { return m.pumpingSchedules.count("Added schedule") == 1; }},
        {"a pumping schedule's time step factor edited", schedules,
         [] {
             withItems<EditPumpingScheduleDlg>([](EditPumpingScheduleDlg& d) {
                 whenModal<PumpingScheduleDlg>([](PumpingScheduleDlg& p) {
                     fraxotest::typeInto(p.form().fluidTimeStepFactorDsb, QStringLiteral("2.5"));
                     fraxotest::click(p.form().okBt);
                 });
                 fraxotest::doubleClickRow(itemTable(d), rowNamed(itemTable(d), QStringLiteral("Own schedule")));
             });
         },
         [](const ModelData& m) {
             return m.pumpingSchedules.count("Own schedule") == 1 &&
                    m.pumpingSchedules.at("Own schedule").fluidTimeStepFactor == 2.5;
         }},
        {"a pumping schedule made from a text table", schedules,
         [] {
             withItems<EditPumpingScheduleDlg>([](EditPumpingScheduleDlg& d) {
                 whenModal<PumpingScheduleImportDlg>([](PumpingScheduleImportDlg& t) {
                     t.form().pumpingScheduleTableView->dropRole(t.form().pumpingTimeLbl);
                     t.form().pumpingScheduleTableView->dropRole(t.form().finalRateLbl);
                     t.pasteText(QStringLiteral("100\t0.05\n"));
                     fraxotest::typeInto(t.form().nameEdt, QStringLiteral("Text schedule"));
                     fraxotest::click(t.form().saveBt);
                 });
                 fraxotest::click(d.form().generateBt);
             });
         },
         [](const ModelData& m) {
             return m.pumpingSchedules.count("Text schedule") == 1 && m.pumpingSchedules.at("Text schedule").rows.size() == 1;
         }},
    };
    for (auto&& more : {commonChanges<EditClusterDesignDlg>("cluster design", designs, "Own design", "Imported design", source),
                        commonChanges<EditPumpingScheduleDlg>("pumping schedule", schedules, "Own schedule",
                                                              "Imported schedule", source)})
        cases.insert(cases.end(), more.begin(), more.end());
    expectEachChangeSavedOrAskedFor(
        cases, dir, [](const QString& path) { return writeRadialWith(path, "Own design", QStringLiteral("Own schedule")); });
    dialogs().clear();
}

// The radial example with a pumping schedule (so that the template dialog opens) and a rock, a
// fluid, a stage design, a proppant's curves and a simulation-sequence template whose names
// begin with prefix.
bool writeRadialWithResources(const QString& path, const QString& prefix) {
    const std::string name = prefix.toStdString();
    return writeRadialWith(path, name + " design", prefix + QStringLiteral(" schedule"),
                           [&](voduzavavedur::ModelData& m) {
                               voduzavavedur::RockProperty rock = m.rockProperties.begin()->second;
                               rock.name = name + " rock";
                               m.rockProperties[rock.name] = rock;
                               voduzavavedur::FluidProperty fluid = m.fluidProperties.begin()->second;
                               fluid.name = name + " fluid";
                               m.fluidProperties[fluid.name] = fluid;
                               voduzavavedur::StageDesign stage;
                               stage.name = name + " stage";
                               stage.clusterDesignName = name + " design";
                               m.stageDesigns[prefix + QStringLiteral(" stage")] = stage;
                               voduzavavedur::ConductivityCurve curve;
                               curve.concentration = 1.0;
                               curve.points = {{10.0, 1e-12}, {20.0, 5e-13}};
                               m.conductivityCurves[prefix + QStringLiteral(" proppant")] = {curve};
                               voduzavavedur::SimSequence sequence;
                               sequence.description = prefix + QStringLiteral(" template");
                               m.simSequenceTable[sequence.description] = sequence;
                           });
}

QTableView* itemTable(EditRockDlg& d) { return d.form().materialTableView; }
QTableView* itemTable(EditFluidDlg& d) { return d.form().fluidTableView; }
QTableView* itemTable(EditResourceStageDlg& d) { return d.form().stagesTableView; }

// The Delete, Clone and Import buttons of the table dialogs that have them under other names.
QPushButton* deleteButton(EditResourceStageDlg& d) { return d.form().stagesDeleteBt; }
QPushButton* cloneButton(EditResourceStageDlg& d) { return d.form().stagesCloneBt; }
QPushButton* importButton(EditResourceStageDlg& d) { return d.form().stagesImportBt; }
template <class Dialog>
QPushButton* deleteButton(Dialog& d) { return d.form().deleteBt; }
template <class Dialog>
QPushButton* cloneButton(Dialog& d) { return d.form().cloneBt; }
template <class Dialog>
QPushButton* importButton(Dialog& d) { return d.form().importBt; }

// Presses button on the row named row of the dialog's table.
template <class Dialog>
std::function<void()> pressOnRow(const QString& row, QPushButton* (*button)(Dialog&)) {
    return [row, button] {
        withItems<Dialog>([row, button](Dialog& d) {
            clickRowNamed(itemTable(d), row);
            fraxotest::click(button(d));
        });
    };
}

// Presses the dialog's Import button and picks the dataset source.
template <class Dialog>
std::function<void()> importFrom(const QString& source) {
    return [source] {
        withItems<Dialog>([source](Dialog& d) {
            dialogs().answerFile(source);
            fraxotest::click(importButton(d));
        });
    };
}

// Clicks, or double-clicks, the proppant named name in the curves dialog's list.
void clickProppant(ConductivityCurvesDlg& d, const QString& name, bool twice = false) {
    fraxotest::clickItem(d.form().conductivityCurvesTree, name, twice);
}

bool hasClone(const QStringList& names, const QString& of) {
    for (const QString& name : names)
        if (name.startsWith(of + QLatin1Char('-')) && name.endsWith(QLatin1String("-clone"))) return true;
    return false;
}

template <class Map>
QStringList stdNames(const Map& map) {
    QStringList names;
    for (const auto& entry : map) names << QString::fromStdString(entry.first);
    return names;
}

// The add, edit, delete and clone of a table dialog whose rows a record dialog edits, on the
// row named own: add types a new record named added, edit changes own as edited checks.
template <class Items, class RecordDlg, class Map>
std::vector<ItemChange> recordTableChanges(const std::string& kind, QAction* action,
                                           Map voduzavavedur::ModelData::*records, const std::string& own,
                                           const std::string& added, std::function<void(RecordDlg&)> typeNew,
                                           std::function<void(RecordDlg&)> typeEdit,
                                           std::function<bool(const typename Map::mapped_type&)> edited) {
    const QString ownRow = QString::fromStdString(own);
    return {
        {"a " + kind + " added", action,
         [typeNew] {
             withItems<Items>([typeNew](Items& d) {
                 whenModal<RecordDlg>([typeNew](RecordDlg& r) {
                     typeNew(r);
                     fraxotest::click(r.form().okBt);
                 });
                 fraxotest::click(d.form().addBt);
             });
         },
         [records, added](const voduzavavedur::ModelData& m) { return (m.*records).count(added) == 1; }},
        {"a " + kind + " edited", action,
         [typeEdit, ownRow] {
             withItems<Items>([typeEdit, ownRow](Items& d) {
                 whenModal<RecordDlg>([typeEdit](RecordDlg& r) {
                     typeEdit(r);
                     fraxotest::click(r.form().okBt);
                 });
                 fraxotest::doubleClickRow(itemTable(d), rowNamed(itemTable(d), ownRow));
             });
         },
         [records, own, edited](const voduzavavedur::ModelData& m) {
             return (m.*records).count(own) == 1 && edited((m.*records).at(own));
         }},
        {"a " + kind + " deleted", action, pressOnRow<Items>(ownRow, deleteButton<Items>),
         [records, own](const voduzavavedur::ModelData& m) { return (m.*records).count(own) == 0; }},
        {"a " + kind + " cloned", action, pressOnRow<Items>(ownRow, cloneButton<Items>),
         [records, ownRow](const voduzavavedur::ModelData& m) { return hasClone(stdNames(m.*records), ownRow); }},
    };
}

// Every change made in Resources > Materials, Fluid, Conductivity curves, Stage Design and
// Simulation Sequence Design is unsaved work: afterwards New dataset asks to save, and Save
// writes the change into the dataset's file.
TEST(Datasets, WhatTheMaterialFluidCurveStageAndTemplateDialogsChangeIsSavedOrAskedFor) {
    QAction* materials = actionNamed(QStringLiteral("&Materials..."));
    QAction* fluids = actionNamed(QStringLiteral("&Fluid..."));
    QAction* curves = actionNamed(QStringLiteral("&Conductivity curves..."));
    QAction* stages = actionNamed(QStringLiteral("&Stage Design..."));
    QAction* templates = actionNamed(QStringLiteral("&Simulation Sequence Design..."));
    for (QAction* a : {materials, fluids, curves, stages, templates}) ASSERT_NE(a, nullptr);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xml"));
    ASSERT_TRUE(writeRadialWithResources(source, QStringLiteral("Imported")));
    using voduzavavedur::ModelData;
    const auto inCurves = [](const QString& proppant) {
        return [proppant](const ModelData& m) { return m.conductivityCurves.contains(proppant); };
    };
    const auto withCurves = [](std::function<void(ConductivityCurvesDlg&)> act) {
        return [act] { withItems<ConductivityCurvesDlg>(act); };
    };
    std::vector<ItemChange> cases = {
        {"materials imported", materials, importFrom<EditRockDlg>(source),
         [](const ModelData& m) { return m.rockProperties.count("Imported rock") == 1; }},
        {"a proppant added", curves,
         withCurves([](ConductivityCurvesDlg& d) {
             whenModal<ConductivityCurveItemDlg>([](ConductivityCurveItemDlg& c) {
                 fraxotest::typeInto(c.form().proppantNameEdt, QStringLiteral("Added proppant"));
                 fraxotest::click(c.form().okBt);
             });
             fraxotest::click(d.form().addProppantBt);
         }),
         inCurves(QStringLiteral("Added proppant"))},
        {"a proppant renamed", curves,
         withCurves([](ConductivityCurvesDlg& d) {
             whenModal<PropNameDlg>([](PropNameDlg& n) {
                 fraxotest::typeInto(n.nameEdit(), QStringLiteral("Renamed proppant"));
                 n.accept();
             });
             clickProppant(d, QStringLiteral("Own proppant"), true);
         }),
         inCurves(QStringLiteral("Renamed proppant"))},
        {"a proppant deleted", curves,
         withCurves([](ConductivityCurvesDlg& d) {
             clickProppant(d, QStringLiteral("Own proppant"));
             fraxotest::click(d.form().deleteProppantBt);
         }),
         [](const ModelData& m) { return !m.conductivityCurves.contains(QStringLiteral("Own proppant")); }},
        {"a proppant cloned", curves,
         withCurves([](ConductivityCurvesDlg& d) {
             clickProppant(d, QStringLiteral("Own proppant"));
             fraxotest::click(d.form().cloneProppantBt);
         }),
         [](const ModelData& m) { return hasClone(m.conductivityCurves.keys(), QStringLiteral("Own proppant")); }},
        {"proppants imported", curves,
         [source] {
             withItems<ConductivityCurvesDlg>([source](ConductivityCurvesDlg& d) {
                 dialogs().answerNext(QMessageBox::Ok);
                 dialogs().answerFile(source);
                 fraxotest::click(d.form().importBt);
             });
         },
         inCurves(QStringLiteral("Imported proppant"))},
        {"a proppant's curve deleted", curves,
         withCurves([](ConductivityCurvesDlg& d) {
             clickProppant(d, QStringLiteral("Own proppant"));
             clickRowNamed(d.form().conductivityCurvesTableView,
                           d.form().conductivityCurvesTableView->model()->index(0, 0).data().toString());
             fraxotest::click(d.form().deleteBt);
         }),
         [](const ModelData& m) { return m.conductivityCurves.value(QStringLiteral("Own proppant")).isEmpty(); }},
        {"a stage design added", stages,
         [] {
             withItems<EditResourceStageDlg>([](EditResourceStageDlg& d) {
                 whenModal<StageDesignDlg>([](StageDesignDlg& s) {
                     fraxotest::typeInto(s.form().nameEdt, QStringLiteral("Added stage"));
                     fraxotest::click(s.form().dipDirUserInputRb);
                     fraxotest::click(s.form().okBt);
                 });
                 fraxotest::click(d.form().stagesAddBt);
             });
         },
         [](const ModelData& m) { return m.stageDesigns.contains(QStringLiteral("Added stage")); }},
        {"a stage design edited", stages,
         [] {
             withItems<EditResourceStageDlg>([](EditResourceStageDlg& d) {
                 whenModal<StageDesignDlg>([](StageDesignDlg& s) {
                     fraxotest::typeInto(s.form().noOfClustersSb, QStringLiteral("4"));
                     fraxotest::click(s.form().dipDirUserInputRb);
                     fraxotest::click(s.form().okBt);
                 });
                 fraxotest::doubleClickRow(itemTable(d), rowNamed(itemTable(d), QStringLiteral("Own stage")));
             });
         },
         [](const ModelData& m) { return m.stageDesigns.value(QStringLiteral("Own stage")).clusterCount == 4; }},
        {"a stage design deleted", stages,
         pressOnRow<EditResourceStageDlg>(QStringLiteral("Own stage"), deleteButton),
         [](const ModelData& m) { return !m.stageDesigns.contains(QStringLiteral("Own stage")); }},
        {"a stage design cloned", stages, pressOnRow<EditResourceStageDlg>(QStringLiteral("Own stage"), cloneButton),
         [](const ModelData& m) { return hasClone(m.stageDesigns.keys(), QStringLiteral("Own stage")); }},
        {"stage designs imported", stages, importFrom<EditResourceStageDlg>(source),
         [](const ModelData& m) { return m.stageDesigns.contains(QStringLiteral("Imported stage")); }},
        {"simulation-sequence templates imported", templates, importFrom<SimSeqResourcesItemsDlg>(source),
         [](const ModelData& m) { return m.simSequenceTable.contains(QStringLiteral("Imported template")); }},
    };
    for (auto&& more :
         {recordTableChanges<EditRockDlg, RockDlg>(
              "material", materials, &ModelData::rockProperties, "Own rock", "Added rock",
              [](RockDlg& r) {
                  fraxotest::typeInto(r.form().materialNameEdt, QStringLiteral("Added rock"));
                  fraxotest::typeInto(r.form().densityEdt, QStringLiteral("2.65e3"));
                  fraxotest::typeInto(r.form().youngsEdt, QStringLiteral("6.5e10"));
                  fraxotest::typeInto(r.form().poissonsDsb, QStringLiteral("0.25"));
              },
              [](RockDlg& r) { fraxotest::typeInto(r.form().densityEdt, QStringLiteral("2.5e3")); },
              [](const voduzavavedur::RockProperty& r) { return r.density == 2500.0; }),
          recordTableChanges<EditFluidDlg, FluidDlg>(
              "fluid", fluids, &ModelData::fluidProperties, "Own fluid", "Added fluid",
              [](FluidDlg& f) {
                  fraxotest::typeInto(f.form().materialNameEdt, QStringLiteral("Added fluid"));
                  fraxotest::typeInto(f.form().viscosityEdt, QStringLiteral("0.001"));
              },
              [](FluidDlg& f) { fraxotest::typeInto(f.form().densityEdt, QStringLiteral("1010")); },
              [](const voduzavavedur::FluidProperty& f) { return f.density == 1010.0; })})
        cases.insert(cases.end(), more.begin(), more.end());
    expectEachChangeSavedOrAskedFor(
        cases, dir, [](const QString& path) { return writeRadialWithResources(path, QStringLiteral("Own")); });
    dialogs().clear();
}

// What the batch steps window changes in the dataset's steps is unsaved work: a step added,
// edited or deleted there marks the title, makes Quit ask, and is in the dataset once saved (and
// so back when the dataset is opened again).  A step dialog cancelled, or saved as it opened,
// and the window closed as it opened, leave the dataset unmarked.
TEST(Datasets, WhatTheBatchWindowChangesInTheStepsIsUnsavedWorkUntilTheDatasetIsSaved) {
    ZvMainWindow& w = window();
    QAction* batchAction = w.findChild<QAction*>(QStringLiteral("batchAction"));
    ASSERT_NE(batchAction, nullptr);
    QAction* quit = actionNamed(QStringLiteral("&Quit"));
    ASSERT_NE(quit, nullptr);
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(radial);
    ASSERT_EQ(currentDatasetPath, radial);
    ASSERT_FALSE(w.isWindowModified());
    const std::size_t before = w.modelManager()->batch().items.size();
    // The window as Tools > Batch simulation... shows it (made anew after the window closed).
    BatchSimulationItemsDlg* batchWindow = nullptr;
    QTableView* view = nullptr;
    const auto openBatchWindow = [&] {
        trigger(batchAction);
        batchWindow = w.modelManager()->batchDialog();
        view = batchWindow != nullptr ? batchWindow->findChild<QTableView*>(QStringLiteral("batchSimulationTableView"))
                                      : nullptr;
        return view != nullptr && batchWindow->isVisible();
    };
    ASSERT_TRUE(openBatchWindow());
    const auto button = [&](const char* name) { return batchWindow->findChild<QPushButton*>(QString::fromLatin1(name)); };
    // The step dialog on the last row, as a double click opens it.
    const auto editLast = [&] {
        const int row = view->model()->rowCount() - 1;
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    const auto typeStep = [](const QString& name, const QString& time) {
        return [name, time](BatchSimulationDlg& d) {
            if (!name.isEmpty()) fraxotest::typeInto(d.findChild<QLineEdit*>(QStringLiteral("nameEdt")), name);
            if (!time.isEmpty()) fraxotest::typeInto(d.findChild<QDoubleSpinBox*>(QStringLiteral("simTimeDsb")), time);
            fraxotest::click(d.findChild<QPushButton*>(QStringLiteral("saveBt")));
        };
    };
    const auto cancelStep = [](BatchSimulationDlg& d) { fraxotest::click(d.findChild<QPushButton*>(QStringLiteral("cancelBt"))); };
    const QByteArray stepName = ">mystepx<";
    const struct {
        const char* what;
        std::function<void()> change;
        bool marks;
        double savedTime;  // of the step named mystepx in the saved dataset; 0: no such step
    } cases[] = {
        {"Add cancelled",
         [&] {
             whenModal<BatchSimulationDlg>(cancelStep);
             fraxotest::click(button("addBt_2"));
         },
         false, 0.0},
        {"a step added",
         [&] {
             whenModal<BatchSimulationDlg>(typeStep(QStringLiteral("mystepx"), QStringLiteral("0.003")));
             fraxotest::click(button("addBt_2"));
         },
         true, 0.003},
        {"the step saved as it opened", [&] { whenModal<BatchSimulationDlg>(typeStep({}, {})); editLast(); }, false, 0.003},
        {"the step's time edited",
         [&] {
             whenModal<BatchSimulationDlg>(typeStep({}, QStringLiteral("0.004")));
             editLast();
         },
         true, 0.004},
        {"the step deleted",
         [&] {
             view->selectRow(view->model()->rowCount() - 1);
             fraxotest::click(button("deleteBt_2"));
         },
         true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The window closed, as the user does before quitting.
        fraxotest::click(button("okButton_2"));
        ASSERT_FALSE(batchWindow->isVisible());
        if (!c.marks) {
            EXPECT_FALSE(w.isWindowModified()) << qPrintable(w.windowTitle());
            ASSERT_TRUE(openBatchWindow());
            continue;
        }
        EXPECT_TRUE(w.isWindowModified()) << qPrintable(w.windowTitle());
        ASSERT_NO_FATAL_FAILURE(expectQuitAsksAndCancelKeepsRunning(w, quit));
        trigger(w.saveDatasetAction);
        EXPECT_FALSE(w.isWindowModified());
        EXPECT_EQ(readAll(radial).contains(stepName), c.savedTime > 0.0);
        // Opened again, the dataset has the steps that were saved.
        openDataset(radial);
        const auto& items = w.modelManager()->batch().items;
        ASSERT_EQ(items.size(), before + (c.savedTime > 0.0 ? 1 : 0));
        if (c.savedTime > 0.0) {
            EXPECT_EQ(items.back().description, QStringLiteral("mystepx"));
            EXPECT_DOUBLE_EQ(items.back().simulationTime, c.savedTime);
        }
        EXPECT_FALSE(w.isWindowModified()) << "opening the dataset is no change";
        ASSERT_TRUE(openBatchWindow());
    }
    fraxotest::click(button("okButton_2"));
    EXPECT_FALSE(w.isWindowModified()) << "the window closed as it opened";
    dialogs().clear();
}

// Quit cancelled at its save question leaves the batch steps window to the program: opened
// again from the menu it is the window the user left, with the log of the steps run.
TEST(Datasets, ACancelledQuitKeepsTheBatchWindowWithItsLog) {
    ZvMainWindow& w = window();
    QAction* quit = actionNamed(QStringLiteral("&Quit"));
    QAction* batchAction = actionNamed(QStringLiteral("Batch simulation..."));
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(batchAction, nullptr);
    QTemporaryDir dir;
    openDataset(fraxotest::copyRadialExample(dir.path()));
    trigger(batchAction);
    BatchSimulationItemsDlg* batchWindow = w.modelManager()->batchDialog();
    ASSERT_NE(batchWindow, nullptr);
    ASSERT_TRUE(waitFor([&] { return batchWindow->isVisible(); }, 5000));
    whenModal<BatchSimulationDlg>([](BatchSimulationDlg& d) {
        fraxotest::typeInto(fraxotest::child<QDoubleSpinBox>(d, "simTimeDsb"), QStringLiteral("0.001"));
        fraxotest::click(fraxotest::child<QPushButton>(d, "saveBt"));
    });
    fraxotest::click(fraxotest::child<QPushButton>(*batchWindow, "addBt_2"));
    fraxotest::click(fraxotest::child<QPushButton>(*batchWindow, "executeBt"));
    ASSERT_EQ(w.modelManager()->batch().items.at(0).status, QStringLiteral("Completed"));
    const QString ran = fraxotest::child<QPlainTextEdit>(*batchWindow, "resultsEdt")->toPlainText();
    ASSERT_TRUE(ran.contains(QStringLiteral("PROCESSING STEP '1'"))) << ran.toStdString();
    ASSERT_TRUE(w.isWindowModified());

    dialogs().clear();
    dialogs().answerChoice(QStringLiteral("Cancel"));
    EXPECT_FALSE(fraxotest::quitsTheLoop([quit] { quit->trigger(); }));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    // Quit closes the other windows first; the batch window may be hidden, not gone.
    trigger(batchAction);
    BatchSimulationItemsDlg* reopened = w.modelManager()->batchDialog();
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(waitFor([&] { return reopened->isVisible(); }, 5000));
    EXPECT_EQ(fraxotest::child<QPlainTextEdit>(*reopened, "resultsEdt")->toPlainText(), ran);
    EXPECT_EQ(w.modelManager()->batch().items.at(0).status, QStringLiteral("Completed"));

    fraxotest::click(fraxotest::child<QPushButton>(*reopened, "okButton_2"));
    w.modelManager()->batch().items.clear();
    dialogs().clear();
}

// Makes the tab pages that hold w current, as a user does before pressing it.
void showPageOf(QWidget* w) {
    for (QWidget* child = w; child != nullptr && child->parentWidget() != nullptr; child = child->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(child);
}

// The Sim.Sequence tab's Build button: a question first (Abort changes nothing, Yes deletes the
// dataset's batch steps and the boreholes' injection rates, No keeps them), then the sequences'
// batch steps and rates, a summary that counts only the new steps, and the stage list announced.
TEST(SimulationSequences, BuildMakesBatchStepsAndInjectionRatesAfterItsQuestion) {
    QTemporaryDir dir;
    openDataset(fraxotest::copyRadialExample(dir.path()));
    ZvMainWindow& w = window();
    voduzavavedur::ModelData& model = globalModelData();
    ASSERT_EQ(model.boreholes.size(), 1u);
    const QString well = model.boreholes[0].name;
    voduzavavedur::PumpingSchedule schedule;
    schedule.name = QStringLiteral("P");
    voduzavavedur::InjectionRate row;
    row.finishTime = 60.0;
    row.initialRate = row.finalRate = 0.01;
    row.fluidType = QStringLiteral("Water");
    schedule.rows = {row, row};
    model.pumpingSchedules["P"] = schedule;
    voduzavavedur::InjectionSequence phase;
    phase.pumpingSchedule = QStringLiteral("P");
    phase.pumpingTime = 120.0;
    phase.wellStages = {{well, QStringLiteral("S1")}};
    voduzavavedur::SimSequence sequence;
    sequence.description = QStringLiteral("Main");
    sequence.phases = {phase};
    model.simSequences = {sequence};
    auto& steps = w.modelManager()->batch().items;
    const std::size_t rates0 = model.boreholes[0].injectionRates.size();
    ASSERT_TRUE(steps.empty());

    auto* build = w.findChild<QPushButton*>(QStringLiteral("simSequenceBatchBt"));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->text(), QStringLiteral("Build"));
    showPageOf(build);
    ASSERT_TRUE(build->isVisible() && build->isEnabled());
    QSignalSpy stageLists(&w, &ZvMainWindow::regenerateStageList);
    const auto press = [&](QMessageBox::StandardButton answer) {
        dialogs().clear();
        dialogs().answerNext(answer);
        QTest::mouseClick(build, Qt::LeftButton);
        ASSERT_FALSE(dialogs().asked().empty());
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Delete batch items and pumping schedule for all boreholes"));
    };
    const auto summary = [] { return dialogs().asked().size() == 2 ? dialogs().asked()[1].text : QString(); };

    press(QMessageBox::Abort);
    EXPECT_EQ(dialogs().asked().size(), 1u) << "no summary after Abort";
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(model.boreholes[0].injectionRates.size(), rates0);
    EXPECT_EQ(stageLists.count(), 0);

    press(QMessageBox::Yes);
    const std::size_t built = steps.size();
    ASSERT_GT(built, 0u);
    const std::size_t rates = model.boreholes[0].injectionRates.size();
    EXPECT_GT(rates, rates0);
    EXPECT_EQ(stageLists.count(), 1);
    EXPECT_EQ(dialogs().asked()[1].title, QStringLiteral("Simulation sequence: "));
    EXPECT_TRUE(summary().startsWith(QStringLiteral("Created %1 batch records\n").arg(built))) << summary().toStdString();
    EXPECT_TRUE(summary().contains(QStringLiteral("Created injection rate records for the following wells: ") + well))
        << summary().toStdString();
    EXPECT_TRUE(w.modelManager()->isChanged());

    // The batch steps window, open meanwhile, shows the steps of every build.
    QAction* batchAction = nullptr;
    for (QAction* a : w.toolBarActions())
        if (a->text() == QLatin1String("Batch simulation...")) batchAction = a;
    ASSERT_NE(batchAction, nullptr);
    trigger(batchAction);
    ASSERT_NE(w.modelManager()->batchDialog(), nullptr);
    auto* stepRows = w.modelManager()->batchDialog()->findChild<QTableView*>(QStringLiteral("batchSimulationTableView"));
    ASSERT_NE(stepRows, nullptr);
    EXPECT_EQ(stepRows->model()->rowCount(), static_cast<int>(built));

    press(QMessageBox::No);
    EXPECT_EQ(steps.size(), 2 * built) << "the new steps follow the kept ones";
    EXPECT_EQ(stepRows->model()->rowCount(), static_cast<int>(2 * built));
    w.modelManager()->batchDialog()->hide();
    EXPECT_TRUE(summary().startsWith(QStringLiteral("Created %1 batch records\n").arg(built))) << summary().toStdString();
    EXPECT_GT(model.boreholes[0].injectionRates.size(), rates);

    press(QMessageBox::Yes);
    EXPECT_EQ(steps.size(), built);
    EXPECT_EQ(model.boreholes[0].injectionRates.size(), rates) << "the old rates went first";

    // Without a schedule to pump the summary says that no rates were made.
    model.pumpingSchedules.clear();
    press(QMessageBox::Yes);
    EXPECT_TRUE(summary().endsWith(QStringLiteral("\nNo injection rate records were created. (No pumping schedule defined)\n")))
        << summary().toStdString();
    EXPECT_EQ(stageLists.count(), 4);
    dialogs().clear();
}

// While the run dialog is open nothing runs: the tool bar still offers Start, not Stop.
TEST(SingleRun, CancelledRunDialogRunsNothingAndEndsTheRunningState) {
    ZvMainWindow& w = window();
    bool startWhileAsked = false, stopWhileAsked = true, runningWhileAsked = true;
    whenModal<RunModelDlg>([&](RunModelDlg& dialog) {
        startWhileAsked = w.startSimulationAction->isEnabled();
        stopWhileAsked = w.stopSimulationAction->isEnabled();
        runningWhileAsked = w.simulationRunning();
        dialog.reject();
    });
    trigger(w.startSimulationAction);
    EXPECT_TRUE(startWhileAsked);
    EXPECT_FALSE(stopWhileAsked);
    EXPECT_FALSE(runningWhileAsked);
    EXPECT_FALSE(w.modelManager()->isRunning());
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.stopSimulationAction->isEnabled());
    EXPECT_FALSE(w.simulationRunning());
}

// The radial example from the Start action: progress reaches the status bar while the window
// keeps answering, Stop ends the run at the solver's next check, Start continues the same model
// for the time asked, and the results are saved with a model state that belongs to them.  The
// run that is stopped is asked for far longer than the test ever waits, and Stop comes once it
// has cycled a few steps: it is always stopped while it cycles, however slow or loaded the
// machine.
TEST(SingleRun, RadialExampleStopsResumesFinishesAndSavesItsResults) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    openDataset(radial);
    ZvMainWindow& w = window();
    ModelManager* manager = w.modelManager();
    Kernel& kernel = *w.kernel();

    struct Report {
        int percent;
        QString text;
    };
    std::vector<Report> reports;
    QString title;
    const QMetaObject::Connection c =
        QObject::connect(&manager->output(), &KernelOutput::progressSignal, &w, [&](int p, const QString& t) {
            reports.push_back({p, t});
            if (p < 0) title = t;
        });
    std::vector<QString> results;
    const QMetaObject::Connection r =
        QObject::connect(manager, &ModelManager::runFinished, &w, [&](const QString& s) { results.push_back(s); });
    // The steps the solver has cycled, as its step signal reaches the window.
    int steps = 0;
    const QMetaObject::Connection s = QObject::connect(&kernel.facade(), &voduzavavedur::LatticeInterface::stepCountChanged,
                                                       &w, [&](int n) { steps = std::max(steps, n); });
    const auto cycling = [&] {
        return title == QLatin1String("Cycling...") && steps >= 3 && !reports.empty() && reports.back().percent >= 0 &&
               reports.back().percent <= 100;
    };

    // Some ten thousand times the steps the test waits for.
    constexpr double kLong = 1.0;
    dialogs().clear();
    fraxotest::answerRunDialog(kLong);
    trigger(w.startSimulationAction);
    EXPECT_TRUE(manager->isRunning());
    EXPECT_FALSE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.loadDatasetAction->isEnabled());
    EXPECT_TRUE(w.stopSimulationAction->isEnabled());

    ASSERT_TRUE(waitFor(cycling, 120000)) << "no cycling progress arrived";
    EXPECT_TRUE(w.progressBar()->isVisible());
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Cycling..."));
    // The window answers while the kernel cycles, and will not close under it.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(askedContains(QStringLiteral("Please cancel the Simulation before closing the program!")));

    trigger(w.stopSimulationAction);
    EXPECT_FALSE(w.startSimulationAction->isEnabled()) << "the run is still unwinding";
    ASSERT_TRUE(waitFor([&] { return !manager->isRunning(); }, 60000)) << "Stop did not end the run";
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QString()) << "a stopped run ends normally";
    QObject::disconnect(s);
    const double stoppedAt = kernel.simulationTime();
    EXPECT_GT(stoppedAt, 0.0);
    EXPECT_LT(stoppedAt, kLong) << "Stop ended the run before its time";
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.stopSimulationAction->isEnabled());
    ASSERT_NE(kernel.getGlobal(), nullptr);
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"))->text().contains("stopped by the user at"));

    // Resume: the same model continues for the time typed.
    constexpr double rest = 0.0005;
    fraxotest::answerRunDialog(rest);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }, 300000)) << "the resumed run did not end";
    EXPECT_EQ(results[1], QString()) << dialogs().transcript().toStdString();
    EXPECT_GE(kernel.simulationTime(), (stoppedAt + rest) * (1.0 - 1e-12)) << "the run reached its time";
    EXPECT_LT(kernel.simulationTime(), (stoppedAt + rest) * 1.01) << "and went on no further than a step";
    EXPECT_FALSE(w.progressBar()->isVisible());
    // The end of the run shows in the window: the status bar says how it ended.
    EXPECT_TRUE(waitFor([&] { return w.statusBar()->currentMessage().startsWith(QStringLiteral("Simulation ended at ")); },
                        5000))
        << w.statusBar()->currentMessage().toStdString();
    const double finishedAt = kernel.simulationTime();
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"))->text().contains("ended at"));
    QObject::disconnect(c);
    QObject::disconnect(r);

    dialogs().clear();
    trigger(w.saveResultFileAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    const QString results_xml = dir.filePath(QStringLiteral("radial_results.xml"));
    EXPECT_EQ(currentDatasetPath, results_xml);
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("radial_results.xml[*]")));
    ASSERT_TRUE(QFileInfo::exists(results_xml));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("radial_results.prj"))));
    const QByteArray sav = readAll(dir.filePath(QStringLiteral("radial_results.sav")));
    ASSERT_GT(sav.size(), 20);
    EXPECT_EQ(sav.left(20), Kernel::getFileHash(results_xml)) << "the state belongs to the results dataset";

    // Opened again, the results dataset brings its model back.
    dialogs().clear();
    openDataset(results_xml);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    ASSERT_NE(kernel.getGlobal(), nullptr);
    EXPECT_DOUBLE_EQ(kernel.simulationTime(), finishedAt);
    // The legend prints the step of the restored model.
    ASSERT_NE(didodave::PlotModule::currentPlotPage(), nullptr);
    EXPECT_GT(kernel.stepCount(), 0u);
    EXPECT_EQ(didodave::PlotModule::currentPlotPage()->legend()->step(), quint64(kernel.stepCount()));
    // How the last run ended belongs to the dataset it ran on: the run the dataset was saved after.
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"))
                    ->text()
                    .contains(QStringLiteral("ended at %1 s, before the dataset was saved")
                                  .arg(QString::number(finishedAt, 'g', 6))))
        << w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"))->text().toStdString();

    // Reset model deletes the running model once the user confirms; the dataset stays open.
    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.resetModelAction);
    EXPECT_EQ(kernel.getGlobal(), nullptr);
    EXPECT_EQ(currentDatasetPath, results_xml);
    openDataset(results_xml);
    ASSERT_NE(kernel.getGlobal(), nullptr);

    // An edited dataset no longer matches its state: the model is not set.
    {
        QFile f(results_xml);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\n");
    }
    openDataset(results_xml);
    EXPECT_TRUE(askedContains(QStringLiteral("XML file was altered. Unable to set the model")))
        << dialogs().transcript().toStdString();
    EXPECT_EQ(kernel.getGlobal(), nullptr);
}

// A user who opens the radial example and presses Start sees the model and its cracks on the
// Base page, whose first view looks at a slant; the direction the user then turns the view to
// stays through the first run (which fits the new model into the view) and a continuation.
TEST(SingleRun, ADatasetShowsItsModelAndCracksAndStartKeepsTheViewTheUserTurned) {
    ZvMainWindow& w = window();
    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_NE(base, nullptr);
    for (didodave::PlotItem* item : QList<didodave::PlotItem*>(base->plotItems())) base->removePlotItem(item);
    if (w.kernel()->getGlobal() != nullptr) {
        dialogs().answerNext(QMessageBox::Yes);
        trigger(w.resetModelAction);
    }
    QTemporaryDir dir;
    bool modelChanged = false;
    openDataset(fraxotest::copyRadialExample(dir.path()));
    const auto itemOf = [base](const char* type) -> didodave::PlotItem* {
        for (didodave::PlotItem* item : base->plotItems())
            if (item->typeName() == QLatin1String(type)) return item;
        return nullptr;
    };
    didodave::PlotItem* sketch = itemOf("PlotItemSketchModel");
    didodave::PlotItem* cracks = itemOf("PlotItemsMicroCracks");
    ASSERT_NE(sketch, nullptr);
    ASSERT_NE(cracks, nullptr);
    EXPECT_EQ(base->plotItems().size(), 2);
    bool projectChanged = true;
    w.hasChanges(modelChanged, projectChanged);
    EXPECT_FALSE(projectChanged) << "the program's own items are no change of the user's";
    sketch->regenerateIfNeeded();
    cracks->regenerateIfNeeded();
    EXPECT_GT(sketch->displayItem().primitiveCount(), 0) << "the model as it is set up";
    EXPECT_EQ(cracks->displayItem().primitiveCount(), 0) << "no model has run";
    EXPECT_FALSE(qFuzzyCompare(base->getView().rotation(), QQuaternion())) << "not straight from the front";

    // The user turns the view with the mouse.
    base->dock()->raise();
    ASSERT_TRUE(waitFor([base] { return base->isVisible() && base->width() > 100; }, 10000));
    const QPoint start(base->width() / 2, base->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, start, base->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(base, &press);
    const QPoint end = start + QPoint(base->width() / 6, base->height() / 8);
    QMouseEvent move(QEvent::MouseMove, end, base->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(base, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, base->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(base, &release);
    const QQuaternion turned = base->getView().rotation();

    fraxotest::answerRunDialog(0.01);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return w.modelManager()->isRunning(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return !w.modelManager()->isRunning(); }, 600000));
    cracks->regenerateIfNeeded();
    EXPECT_GT(cracks->displayItem().primitiveCount(), 0) << "the cracks of the run";
    EXPECT_TRUE(qFuzzyCompare(base->getView().rotation(), turned));
    const didodave::View afterFirst = base->getView();

    fraxotest::answerRunDialog(0.001);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return w.modelManager()->isRunning(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return !w.modelManager()->isRunning(); }, 600000));
    EXPECT_TRUE(base->getView() == afterFirst) << "a continuation leaves the view alone";
}

// With picking on, the pointer over a drawn object of a plot item on the running model shows
// that object's values: moved across the base page showing the radial run's fluid pressure,
// it finds fluid nodes and their pressures.
TEST(SingleRun, HoveringOverTheRunningModelShowsTheValuesUnderThePointer) {
    QTemporaryDir dir;
    openDataset(fraxotest::copyRadialExample(dir.path()));
    ZvMainWindow& w = window();
    fraxotest::answerRunDialog(0.0005);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return !w.modelManager()->isRunning() && w.startSimulationAction->isEnabled(); }, 300000));
    ASSERT_NE(w.kernel()->getGlobal(), nullptr) << dialogs().transcript().toStdString();
    // A page of its own, made current, takes the item the way the plot-item menu adds it.
    didodave::PlotPage* base = w.plotModule()->createPlotPage(0, QString(), false);
    ASSERT_NE(base, nullptr);
    base->setActive();
    base->legend()->setShow(false);
    base->dock()->raise();
    didodave::PlotItem* item = w.plotModule()->addPlotItem(
        didodave::PlotItemRegistry::global_->find(QStringLiteral("PlotItemsFluidPressure")), 0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(base->plotItems().size(), 1);
    ASSERT_TRUE(waitFor([&] { return base->isVisible() && base->width() > 100 && base->height() > 100; }, 10000));
    // No view reset: the page fits its view to the model when the item comes.
    base->grabFramebuffer();
    ASSERT_GT(item->displayItem().pickPoints().size(), 0u);
    QStringList found;
    QPoint at;
    for (int y = 0; y < base->height() && found.isEmpty(); y += 3)
        for (int x = 0; x < base->width() && found.isEmpty(); x += 3) {
            at = QPoint(x, y);
            found = base->hoverLines(at);
        }
    ASSERT_FALSE(found.isEmpty()) << "no value anywhere over " << base->width() << "x" << base->height();
    EXPECT_TRUE(found.join(QLatin1Char(' ')).contains(QStringLiteral("ressure"))) << found.join('|').toStdString();
    // The pointer moved there as the window system reports it shows the lines in a tip.
    QMouseEvent move(QEvent::MouseMove, at, base->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(base, &move);
    EXPECT_TRUE(waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == found.join(QLatin1Char('\n')); }, 5000))
        << QToolTip::text().toStdString();
    w.plotModule()->basePage()->setActive();
    delete base->dock();
}

// A copy of the radial example in dir whose pumping ends at 1.23456 ms, not on a round number:
// its path, empty when it could not be written.
QString writeShortPumpingRadial(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("short.xml"));
    QByteArray text = readAll(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"));
    const QByteArray end = "<item name=\"finish time\">0.01</item>";
    if (text.count(end) != 1) return {};
    text.replace(end, "<item name=\"finish time\">0.00123456</item>");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return {};
    return path;
}

// The run dialog remembers the user's times and switches between its openings: these tests
// start and end with nothing remembered, also when one fails, each in a folder of its own.
class RunDialogMemory : public ::testing::Test {
protected:
    void SetUp() override { RunModelDlg::resetRemembered(); }
    void TearDown() override { RunModelDlg::resetRemembered(); }
    QTemporaryDir dir;
};

// The run dialog opened from Start proposes the end of the open dataset's pumping the first
// time, keeps the user's time for that dataset afterwards, and proposes the next dataset's own
// end; the simplified toughness-dominated regime is offered only for the base fluid "NONE".
// Every Start ends with the movie stopped, a cancelled one too.
TEST_F(RunDialogMemory, TheRunDialogProposesThePumpingEndAndOffersTheSimplifiedRegimeForOneFluid) {
    ZvMainWindow& w = window();
    const QString radial = fraxotest::copyRadialExample(dir.path());
    const QString stage = copyStageExample(dir.path());
    ASSERT_FALSE(stage.isEmpty());

    struct Shown {
        double time = -1.0;
        bool simplifiedOffered = false;
    };
    // Opens the dialog from Start and reads it; typed (when not negative) is entered before
    // Cancel, which the dialog remembers.
    const auto start = [&w](double typed) {
        auto shown = std::make_shared<Shown>();
        whenModal<RunModelDlg>([shown, typed](RunModelDlg& d) {
            auto* time = d.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"));
            shown->time = time->value();
            shown->simplifiedOffered = d.findChild<QGroupBox*>(QStringLiteral("simplifiedGb"))->isEnabled();
            if (typed >= 0.0) {
                time->setFocus();
                time->selectAll();
                QTest::keyClicks(time, QString::number(typed, 'g', 10));
            }
            d.reject();
        });
        trigger(w.startSimulationAction);
        return *shown;
    };

    openDataset(radial);
    w.recordAviAction->setChecked(true);
    ASSERT_TRUE(w.modelManager()->modelInterface()->isRecording());
    Shown shown = start(0.0004);
    EXPECT_DOUBLE_EQ(shown.time, 0.01) << "the radial example pumps for 0.01 s";
    EXPECT_TRUE(shown.simplifiedOffered) << "the radial example pumps one fluid";
    EXPECT_FALSE(w.modelManager()->modelInterface()->isRecording());
    EXPECT_FALSE(w.recordAviAction->isChecked());
    EXPECT_FALSE(w.simulationRunning());

    EXPECT_DOUBLE_EQ(start(-1.0).time, 0.0004) << "the same dataset keeps the time typed";
    openDataset(stage);
    EXPECT_DOUBLE_EQ(start(-1.0).time, 0.015) << "the stage example pumps until 15 ms";

    // A base fluid chosen on the set-up page: the simplified regime is not offered.
    auto* baseFluid = w.setupPage()->findChild<QComboBox*>(QStringLiteral("baseFluidPropCb"));
    ASSERT_NE(baseFluid, nullptr);
    const int water = baseFluid->findText(QStringLiteral("Water"));
    ASSERT_GE(water, 0);
    baseFluid->setCurrentIndex(water);
    EXPECT_FALSE(start(-1.0).simplifiedOffered);
    baseFluid->setCurrentIndex(baseFluid->findText(QStringLiteral("NONE")));
    EXPECT_TRUE(start(-1.0).simplifiedOffered);
}

// The run dialog's switches belong to the dataset they were set for: fluid switched off for
// one dataset stays off for it, is on for the next, and on again for the first when it is
// opened after another.  A run of a dataset that pumps, with its fluid off, asks first; No
// keeps the dialog open.
TEST_F(RunDialogMemory, EachDatasetStartsFromItsOwnSwitchesAndAPumpingRunWithoutFluidAsksFirst) {
    ZvMainWindow& w = window();
    const QString radial = fraxotest::copyRadialExample(dir.path());
    const QString stage = copyStageExample(dir.path());
    ASSERT_FALSE(stage.isEmpty());

    // Opens the dialog from Start, reads the fluid box, clicks it when asked to, presses OK
    // (with the answer queued for the question) or Cancel.
    struct Shown {
        bool fluidChecked = false;
        bool openAfterOk = false;
    };
    const auto start = [&w](bool clickFluid, bool pressOk) {
        auto shown = std::make_shared<Shown>();
        whenModal<RunModelDlg>([shown, clickFluid, pressOk](RunModelDlg& d) {
            auto* fluid = d.findChild<QCheckBox*>(QStringLiteral("fluidActiveChk"));
            shown->fluidChecked = fluid->isChecked();
            if (clickFluid) QTest::mouseClick(fluid, Qt::LeftButton, Qt::NoModifier, QPoint(5, fluid->height() / 2));
            auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (pressOk) {
                QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
                shown->openAfterOk = d.isVisible();
            }
            if (d.isVisible()) QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        trigger(w.startSimulationAction);
        return *shown;
    };

    openDataset(radial);
    dialogs().clear();
    dialogs().answerNext(QMessageBox::No);
    Shown shown = start(true, true);
    EXPECT_TRUE(shown.fluidChecked) << "the radial example runs with its fluid";
    EXPECT_TRUE(shown.openAfterOk) << "No to the question keeps the dialog";
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Fluid is off"));
    EXPECT_TRUE(dialogs().asked()[0].text.contains(QStringLiteral("the dataset pumps until 0.01 s")))
        << dialogs().transcript().toStdString();
    EXPECT_FALSE(w.modelManager()->isRunning());
    EXPECT_EQ(w.kernel()->getGlobal(), nullptr) << "nothing ran";
    EXPECT_FALSE(start(false, false).fluidChecked) << "the same dataset keeps its switch";

    openDataset(stage);
    EXPECT_TRUE(start(false, false).fluidChecked) << "another dataset starts from its own settings";
    openDataset(radial);
    EXPECT_TRUE(start(false, false).fluidChecked) << "opened again, a dataset starts afresh";

    // With the fluid on, OK asks nothing.
    dialogs().clear();
    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    fraxotest::answerRunDialog(0.0001);
    trigger(w.startSimulationAction);
    const bool ended = waitFor([&] { return finished; }, 120000);
    QObject::disconnect(c);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
}

// The run time is a duration: a model that has run is continued for it, and the dialog says
// so.  After a run the dialog offers what is left of the pumping; the summary tells the
// model's whole time apart from the steps of its last run, counts a continuation's steps from
// its own first step, and Reset model empties it.
TEST_F(RunDialogMemory, AContinuationOffersWhatIsLeftOfThePumpingAndTheSummaryFollowsTheModel) {
    ZvMainWindow& w = window();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    Kernel& kernel = *w.kernel();
    auto* summary = w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"));
    ASSERT_NE(summary, nullptr);
    std::vector<QString> results;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString& r) { results.push_back(r); });

    QString meaning;
    whenModal<RunModelDlg>([&meaning](RunModelDlg& d) {
        meaning = d.findChild<QLabel*>(QStringLiteral("timeMeaningLbl"))->text();
        d.reject();
    });
    trigger(w.startSimulationAction);
    EXPECT_EQ(meaning, QStringLiteral("The time is how long the run lasts: the model is built and runs for it."));

    fraxotest::answerRunDialog(0.002);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }, 120000));
    const double first = kernel.simulationTime();
    const unsigned long firstSteps = kernel.stepCount();
    ASSERT_GE(first, 0.002);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("%1 s simulated, %2 steps in its last run")
                                             .arg(QString::number(first, 'g', 6))
                                             .arg(firstSteps)))
        << summary->text().toStdString();

    // The next Start offers the rest of the radial example's 0.01 s of pumping.
    double offered = -1.0;
    whenModal<RunModelDlg>([&](RunModelDlg& d) {
        offered = d.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"))->value();
        meaning = d.findChild<QLabel*>(QStringLiteral("timeMeaningLbl"))->text();
        d.reject();
    });
    trigger(w.startSimulationAction);
    EXPECT_NEAR(offered, 0.01 - first, 1e-5);
    // The run proposed goes to the pumping's end itself, not to the digits the field shows.
    EXPECT_EQ(meaning, QStringLiteral("The time is how long the run lasts: the model has run %1 s and goes on to 0.01 s.")
                           .arg(QString::number(first, 'g', 6)));

    // A short continuation: the steps the summary shows while it runs are its own.
    std::vector<QString> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { seen.push_back(summary->text()); });
    watch.start(5);
    fraxotest::answerRunDialog(0.0002);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }, 120000));
    watch.stop();
    QObject::disconnect(c);
    EXPECT_GE(kernel.simulationTime(), (first + 0.0002) * (1.0 - 1e-12)) << "the time is a duration";
    EXPECT_LT(kernel.simulationTime(), (first + 0.0002) * 1.01);
    const unsigned long ownSteps = kernel.stepCount();
    ASSERT_LT(ownSteps, firstSteps) << "the continuation is shorter than the first run";
    static const QRegularExpression running(QStringLiteral("running, step (\\d+)"));
    for (const QString& text : seen) {
        if (const QRegularExpressionMatch m = running.match(text); m.hasMatch()) {
            EXPECT_LE(m.captured(1).toULong(), ownSteps) << text.toStdString();
        }
    }

    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.resetModelAction);
    ASSERT_EQ(kernel.getGlobal(), nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("none (Start simulation builds it)"))) << summary->text().toStdString();
    EXPECT_TRUE(summary->text().contains(QStringLiteral("none yet"))) << summary->text().toStdString();
}

// A run proposed to the end of a pumping schedule that does not end on a round number reaches
// that end; after it the dialog proposes a run as long as the schedule and
// says the pumping has ended, and a run of zero time stays one it may start.
TEST_F(RunDialogMemory, TheProposedRunReachesThePumpingsEndAndNoneAfterItIsZero) {
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    // The radial example pumping until 1.23456 ms.
    const QString path = writeShortPumpingRadial(dir);
    ASSERT_FALSE(path.isEmpty());
    openDataset(path);
    ASSERT_EQ(currentDatasetPath, path);

    struct Shown {
        double value = -1.0;
        QString meaning;
        double afterZero = -1.0;
        bool okAfterZero = false;
    };
    // Opens the dialog from Start, reads it, and presses OK as it stands or types 0 and cancels.
    const auto start = [&w](bool ok) {
        auto shown = std::make_shared<Shown>();
        whenModal<RunModelDlg>([shown, ok](RunModelDlg& d) {
            auto* time = d.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"));
            shown->value = time->value();
            shown->meaning = d.findChild<QLabel*>(QStringLiteral("timeMeaningLbl"))->text();
            auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (ok) {
                QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
                return;
            }
            time->setFocus();
            time->selectAll();
            QTest::keyClicks(time, QStringLiteral("0"));
            time->interpretText();
            shown->afterZero = time->value();
            shown->okAfterZero = box->button(QDialogButtonBox::Ok)->isEnabled();
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        trigger(w.startSimulationAction);
        return *shown;
    };

    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    Shown shown = start(true);
    EXPECT_DOUBLE_EQ(shown.value, 0.00123456) << "the field holds the schedule's end";
    ASSERT_TRUE(waitFor([&] { return finished; }, 120000));
    QObject::disconnect(c);
    EXPECT_GE(kernel.simulationTime(), 0.00123456 * (1.0 - 1e-12)) << "the run reached the pumping's end";
    EXPECT_LT(kernel.simulationTime(), 0.00123456 * 1.05);

    shown = start(false);
    EXPECT_DOUBLE_EQ(shown.value, 0.00123456) << "as long again as the schedule, not 100 s nor nothing";
    EXPECT_TRUE(shown.meaning.endsWith(QStringLiteral("The pumping ended at 0.00123456 s: nothing more is injected.")))
        << shown.meaning.toStdString();
    EXPECT_EQ(shown.afterZero, 0.0) << "the field shows what was typed";
    EXPECT_TRUE(shown.okAfterZero) << "a run of zero time may be started: it cycles nothing";
}

// In oil-field units the run time is in minutes, which a short schedule's end needs many digits
// for: the field shows the proposed end to six digits and the run reaches the schedule's end
// itself, a run of a few milliseconds can be typed, and the dialog, the model summary and the
// status bar all give the time in minutes.
TEST_F(RunDialogMemory, InOilFieldUnitsTheFieldHoldsShortRunsAndEveryTextSaysMinutes) {
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    // The radial example pumping until 1.23456 ms, opened and switched to oil-field units.
    const QString path = writeShortPumpingRadial(dir);
    ASSERT_FALSE(path.isEmpty());
    openDataset(path);
    ASSERT_EQ(currentDatasetPath, path);
    QCheckBox* units = w.setupPage()->form().useFieldUnitsChk;
    w.setupPage()->form().mainTab->setCurrentIndex(0);
    fraxotest::click(units);
    ASSERT_TRUE(units->isChecked());

    struct Shown {
        QString label, text, meaning;
        double typedValue = -1.0;
        double time = -1.0;  // the run's, in seconds
    };
    // Opens the dialog from Start, reads it, types typed (when not empty) and presses OK.
    const auto start = [&w](const QString& typed) {
        auto shown = std::make_shared<Shown>();
        whenModal<RunModelDlg>([shown, typed](RunModelDlg& d) {
            auto* time = d.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"));
            shown->label = d.findChild<QLabel*>(QStringLiteral("timeLbl"))->text();
            shown->text = time->text();
            if (!typed.isEmpty()) {
                time->setFocus();
                time->selectAll();
                QTest::keyClicks(time, typed);
                shown->typedValue = time->value();
            }
            shown->meaning = d.findChild<QLabel*>(QStringLiteral("timeMeaningLbl"))->text();
            QTest::mouseClick(d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            shown->time = d.time();
        });
        trigger(w.startSimulationAction);
        return *shown;
    };
    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    const Shown proposed = start(QString());
    EXPECT_EQ(proposed.label, QStringLiteral("Simulation Time in minutes: "));
    EXPECT_EQ(proposed.text, QStringLiteral("0.000020576")) << "the schedule's end, 1.23456 ms, to six digits";
    EXPECT_DOUBLE_EQ(proposed.time, 0.00123456) << "the run goes to the schedule's end itself";
    ASSERT_TRUE(waitFor([&] { return finished; }, 120000));
    const double first = kernel.simulationTime();
    EXPECT_GE(first, 0.00123456 * (1.0 - 1e-12));
    EXPECT_LT(first, 0.00123456 * 1.05);
    const QString minutes = QString::number(first / 60.0, 'g', 6);
    auto* summary = w.findChild<QLabel*>(QStringLiteral("modelSummaryLbl"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(minutes + QStringLiteral(" min simulated"))) << summary->text().toStdString();
    EXPECT_TRUE(summary->text().contains(QStringLiteral("ended at ") + minutes + QStringLiteral(" min")))
        << summary->text().toStdString();
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith(QStringLiteral("Simulation ended at ") + minutes +
                                                           QStringLiteral(" min")))
        << w.statusBar()->currentMessage().toStdString();

    // A continuation of 2 ms, typed in minutes to the digit the user gives.
    finished = false;
    const Shown typed = start(QStringLiteral("0.0000333"));
    EXPECT_DOUBLE_EQ(typed.typedValue, 0.0000333);
    EXPECT_TRUE(typed.meaning.contains(QStringLiteral(" min"))) << typed.meaning.toStdString();
    EXPECT_NEAR(typed.time, 0.0000333 * 60.0, 1e-15);
    ASSERT_TRUE(waitFor([&] { return finished; }, 120000));
    QObject::disconnect(c);
    EXPECT_GE(kernel.simulationTime(), (first + 0.0000333 * 60.0) * (1.0 - 1e-12));
    EXPECT_LT(kernel.simulationTime(), (first + 0.0000333 * 60.0) * 1.05);
    trigger(w.newDatasetAction);
    EXPECT_FALSE(units->isChecked()) << "a new dataset is metric";
}

// A time of 0 is a run like any other: typed and cancelled, it is proposed again; accepted on a
// dataset without a model, it builds the model and cycles nothing, and the line under the time
// says so before.
TEST_F(RunDialogMemory, AZeroTimeIsRememberedAndBuildsTheModelWithoutCycling) {
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    ASSERT_EQ(kernel.getGlobal(), nullptr);
    struct Shown {
        double time = -1.0;
        bool ok = false;
        QString meaning;
        bool whole = false;  // every check box of the dialog at its full height
    };
    // Opens the dialog from Start, types typed (when given) and reads it, then presses OK
    // (accept) or Cancel.
    const auto start = [&w](const QString& typed, bool accept) {
        Shown shown;
        whenModal<RunModelDlg>([&shown, typed, accept](RunModelDlg& d) {
            auto* time = d.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"));
            QPushButton* ok = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
            if (!typed.isEmpty()) {
                time->setFocus();
                time->selectAll();
                QTest::keyClick(time, Qt::Key_Backspace);
                // As tight as a window manager may make it while the line under the field is
                // the shortest ("type it in seconds."): the next text takes more lines.
                d.adjustSize();
                QTest::keyClicks(time, typed);
            }
            shown.time = time->value();
            shown.ok = ok->isEnabled();
            shown.meaning = d.findChild<QLabel*>(QStringLiteral("timeMeaningLbl"))->text();
            // The line under the time may wrap to more lines: nothing below it is cut off.
            const QList<QCheckBox*> boxes = d.findChildren<QCheckBox*>();
            shown.whole = waitFor(
                [&] {
                    for (const QCheckBox* box : boxes)
                        if (box->height() < box->sizeHint().height()) return false;
                    return true;
                },
                5000);
            if (accept) QTest::mouseClick(ok, Qt::LeftButton);
            else d.reject();
        });
        trigger(w.startSimulationAction);
        return shown;
    };
    const QString built = QStringLiteral("The time is how long the run lasts: with 0 s the model is built and not cycled.");
    const Shown typed = start(QStringLiteral("0"), false);
    EXPECT_EQ(typed.time, 0.0);
    EXPECT_TRUE(typed.ok);
    EXPECT_EQ(typed.meaning, built);
    EXPECT_TRUE(typed.whole) << "a check box is cut off";
    const Shown again = start(QString(), false);
    EXPECT_EQ(again.time, 0.0) << "the cancelled 0 is remembered";
    EXPECT_EQ(again.meaning, built);

    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    dialogs().clear();
    start(QString(), true);
    ASSERT_TRUE(waitFor([&] { return finished; }, 120000));
    QObject::disconnect(c);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    ASSERT_NE(kernel.getGlobal(), nullptr) << "the model was built";
    EXPECT_EQ(kernel.simulationTime(), 0.0) << "and not cycled";
    EXPECT_EQ(kernel.getGlobal()->stepCount(), 0u);
    // The built model at 0 s: a 0 again still cycles nothing, and the line says where it stands.
    EXPECT_EQ(start(QString(), false).meaning,
              QStringLiteral("The time is how long the run lasts: with 0 s the model is built and not cycled."));
}

// The line under the run time follows every key typed; a field that holds no time leaves OK
// off and says why, and neither OK nor Enter runs anything then: the run that starts lasts the
// time the field shows.
TEST_F(RunDialogMemory, TheTimeLineFollowsWhatIsTypedAndAFieldWithoutATimeCannotStart) {
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    openDataset(fraxotest::copyRadialExample(dir.path()));
    ASSERT_TRUE(runFor(0.0002));
    const double now = kernel.simulationTime();
    const QString has = QStringLiteral("The time is how long the run lasts: the model has run %1 s and goes on to ")
                            .arg(QString::number(now, 'g', 6));
    const QString noTime = QStringLiteral("The time is how long the run lasts: type it in seconds.");
    struct Step {
        QString typed;  // typed over the field's text; "\n" presses Enter, "ok" clicks OK
        QString meaning;
        bool ok;
    };
    const std::vector<Step> steps = {
        {QStringLiteral("0.003"), has + QString::number(now + 0.003, 'g', 6) + QStringLiteral(" s."), true},
        {QStringLiteral("0.0"),
         QStringLiteral("The time is how long the run lasts: with 0 s the model, at %1 s, is not cycled.")
             .arg(QString::number(now, 'g', 6)),
         true},
        {QString(), noTime, false},
        {QStringLiteral("ok"), noTime, false},
        {QStringLiteral("\n"), noTime, false},
        {QStringLiteral("0.0001"), has + QString::number(now + 0.0001, 'g', 6) + QStringLiteral(" s."), true},
    };
    std::vector<std::pair<QString, bool>> seen;
    bool stillOpen = true;
    whenModal<RunModelDlg>([&](RunModelDlg& d) {
        auto* time = d.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"));
        auto* meaning = d.findChild<QLabel*>(QStringLiteral("timeMeaningLbl"));
        QPushButton* ok = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        for (const Step& step : steps) {
            if (step.typed == QLatin1String("ok")) {
                QTest::mouseClick(ok, Qt::LeftButton);
            } else if (step.typed == QLatin1String("\n")) {
                QTest::keyClick(time, Qt::Key_Return);
            } else {
                time->setFocus();
                time->selectAll();
                QTest::keyClick(time, Qt::Key_Backspace);
                QTest::keyClicks(time, step.typed);
            }
            seen.emplace_back(meaning->text(), ok->isEnabled());
            stillOpen = stillOpen && d.isVisible();
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    dialogs().clear();
    trigger(w.startSimulationAction);
    ASSERT_EQ(seen.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].typed.toStdString());
        EXPECT_EQ(seen[i].first, steps[i].meaning);
        EXPECT_EQ(seen[i].second, steps[i].ok);
    }
    EXPECT_TRUE(stillOpen) << "OK or Enter without a time closed the dialog";
    ASSERT_TRUE(waitFor([&] { return finished; }, 120000));
    QObject::disconnect(c);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_GE(kernel.simulationTime(), (now + 0.0001) * (1.0 - 1e-12)) << "the run lasted the time shown";
    EXPECT_LT(kernel.simulationTime(), now + 0.0001 + 0.00005) << "and not the time proposed";
}

// Every road to another dataset (Load dataset, New dataset, Open Project and the start-up
// dialog's entries) asks first, as closing does, while the model holds a run that was not
// saved (Cancel keeps the dataset and its model) or the dataset holds an edit (Discard opens
// the other without saving it); a saved run or a reset model asks nothing.
TEST_F(RunDialogMemory, LoadAndNewAskFirstAboutARunOrAnEditNotSaved) {
    ZvMainWindow& w = window();
    Kernel& kernel = *w.kernel();
    const auto [radial, stage] = openRadialBesideStage(dir.path());
    ASSERT_FALSE(stage.isEmpty());
    ASSERT_TRUE(runFor(0.0001));
    EXPECT_TRUE(w.isWindowModified()) << "the title marks the run not saved";
    const QByteArray saved = readAll(radial);
    dialogs().clear();
    dialogs().answerChoice(QStringLiteral("Cancel"));
    EXPECT_FALSE(closeAsked()) << "closing asks about the run as well";

    // Every road that replaces the open dataset: the File menu's entries and the start-up
    // dialog's "Open Last Project", "Open Existing Project" and "Create New Project".
    QAction* openProject = actionNamed(QStringLiteral("&Open Project..."));
    ASSERT_NE(openProject, nullptr);
    ASSERT_EQ(QSettings().value(QStringLiteral("project/last project")).toString(), radial);
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"Load dataset", [&] { trigger(w.loadDatasetAction); }},
        {"New dataset", [&] { trigger(w.newDatasetAction); }},
        {"Open Project", [&] { trigger(openProject); }},
        {"Open Last Project", [] { startupChoice(1); }},
        {"Open Existing Project", [] { startupChoice(2); }},
        {"Create New Project", [] { startupChoice(3); }},
    };
    for (const auto& [road, take] : roads) {
        SCOPED_TRACE(road);
        dialogs().clear();
        dialogs().answerChoice(QStringLiteral("Cancel"));
        take();
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Save changes to the current project?"));
        EXPECT_TRUE(dialogs().fileCaptions().isEmpty()) << "Cancel opens nothing";
        EXPECT_EQ(currentDatasetPath, radial);
        EXPECT_NE(kernel.getGlobal(), nullptr) << "the run is kept";
    }
    EXPECT_EQ(readAll(radial), saved);

    // Saved, the run is no longer at stake.
    trigger(w.saveDatasetAction);
    EXPECT_FALSE(w.isWindowModified());
    bool model = false;
    bool project = false;
    EXPECT_FALSE(w.hasChanges(model, project));
    // A reset model leaves nothing of its run to save.
    ASSERT_TRUE(runFor(0.0001));
    ASSERT_TRUE(w.hasChanges(model, project));
    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.resetModelAction);
    EXPECT_FALSE(w.hasChanges(model, project));
    EXPECT_FALSE(w.isWindowModified());

    // A page added is unsaved work the title marks, before a run, after it and after a reset;
    // closing asks about it, and saving the dataset with its pages clears the mark.
    QAction* newPlot = actionNamed(QStringLiteral("New Plot"));
    ASSERT_NE(newPlot, nullptr);
    newPlot->trigger();
    EXPECT_TRUE(w.isWindowModified()) << "a new page";
    ASSERT_TRUE(runFor(0.0001));
    EXPECT_TRUE(w.isWindowModified());
    dialogs().clear();
    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.resetModelAction);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(w.isWindowModified()) << "the page is still unsaved";
    dialogs().clear();
    dialogs().answerChoice(QStringLiteral("Cancel"));
    EXPECT_FALSE(closeAsked());
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    trigger(w.saveDatasetAction);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_FALSE(w.hasChanges(model, project));
    w.plotModule()->basePage()->setActive();
    if (didodave::PlotPage* own = onlyOwnPage()) delete own->dock();
    trigger(w.saveDatasetAction);

    // An edit: Discard opens the other dataset and leaves the file as it was.
    ASSERT_TRUE(typeRockLength(w, QStringLiteral("4")));
    const QByteArray before = readAll(radial);
    dialogs().clear();
    dialogs().answerChoice(QStringLiteral("Discard"));
    openDataset(stage);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(currentDatasetPath, stage);
    EXPECT_EQ(readAll(radial), before);
    EXPECT_FALSE(w.hasChanges(model, project));
}

// Reset model on a model with results asks first (No keeps the model); while the solver holds
// a model, the locked editors of the set-up page and of the borehole dialog say why, and the
// reset gives them their own tool tips back.  Without a model nothing is asked.
TEST(SingleRun, ResetOfAModelWithResultsAsksFirstAndTheLockedEditorsSayWhy) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    ZvMainWindow& w = window();
    openDataset(radial);
    Kernel& kernel = *w.kernel();
    ASSERT_EQ(kernel.getGlobal(), nullptr);
    QWidget* page = w.setupPage();
    std::vector<QWidget*> locked;
    for (const char* name : {"clusterAddBt", "historyButtonsGb", "simSequenceAddBt", "zvButtonsGb"}) {
        auto* widget = page->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        locked.push_back(widget);
    }
    std::vector<QString> ownTips;
    for (QWidget* widget : locked) ownTips.push_back(widget->toolTip());

    dialogs().clear();
    trigger(w.resetModelAction);
    EXPECT_TRUE(dialogs().asked().empty()) << "no model, nothing to lose";

    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    w.recordAviAction->setChecked(true);
    fraxotest::answerRunDialog(0.0002);
    trigger(w.startSimulationAction);
    const bool ended = waitFor([&] { return finished; }, 120000);
    QObject::disconnect(c);
    ASSERT_TRUE(ended);
    ASSERT_NE(kernel.getGlobal(), nullptr);
    EXPECT_FALSE(w.modelManager()->modelInterface()->isRecording()) << "a finished run ends the movie";
    EXPECT_FALSE(w.recordAviAction->isChecked());
    for (QWidget* widget : locked) {
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
        EXPECT_EQ(widget->toolTip(), lockedEditToolTip()) << widget->objectName().toStdString();
    }
    // The borehole dialog, opened on the locked page, says the same on its segment and rate buttons.
    auto* boreholes = page->findChild<QTableView*>(QStringLiteral("zvBoreholeTableView"));
    if (boreholes != nullptr && boreholes->model() != nullptr && boreholes->model()->rowCount() > 0) {
        QStringList tips;
        whenModal<ZvBoreholeDlg>([&tips](ZvBoreholeDlg& d) {
            for (const char* name : {"segmentAddBt", "injectionrateAddBt"})
                if (auto* b = d.findChild<QWidget*>(QLatin1String(name))) tips << (b->isEnabled() ? QString() : b->toolTip());
            d.reject();
        });
        w.setupPage()->boreholeTable().editRow(boreholes->model()->index(0, 0));
        EXPECT_EQ(tips, QStringList({lockedEditToolTip(), lockedEditToolTip()}));
    } else {
        ADD_FAILURE() << "the radial example's borehole is not listed";
    }

    dialogs().clear();
    dialogs().answerNext(QMessageBox::No);
    trigger(w.resetModelAction);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked().front().icon, QMessageBox::Question);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Reset model"));
    EXPECT_NE(kernel.getGlobal(), nullptr) << "No keeps the model";
    EXPECT_FALSE(locked.front()->isEnabled());

    dialogs().clear();
    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.resetModelAction);
    EXPECT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(kernel.getGlobal(), nullptr);
    for (std::size_t i = 0; i < locked.size(); ++i) {
        EXPECT_TRUE(locked[i]->isEnabled()) << locked[i]->objectName().toStdString();
        EXPECT_EQ(locked[i]->toolTip(), ownTips[i]) << locked[i]->objectName().toStdString();
    }
}

// A dataset the kernel refuses is not run: the refusal is shown and the window leaves the
// running state.
TEST(SingleRun, RefusedVerificationShowsTheErrorsAndRunsNothing) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    EXPECT_TRUE(currentDatasetPath.isEmpty());
    dialogs().clear();
    fraxotest::answerRunDialog(0.001);
    trigger(w.startSimulationAction);
    EXPECT_FALSE(w.modelManager()->isRunning());
    ASSERT_FALSE(dialogs().asked().empty()) << "the template has no borehole to inject from";
    EXPECT_EQ(dialogs().asked().back().title, QStringLiteral("Unable to perform model simulation"));
    EXPECT_EQ(w.kernel()->getGlobal(), nullptr);
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.stopSimulationAction->isEnabled());
}

// With "Auto save model after simulation" on, a run that ends normally saves the dataset and
// the model state that belongs to it.
TEST(SingleRun, AutoSaveWritesTheDatasetAndItsStateAfterARun) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    ZvMainWindow& w = window();
    openDataset(radial);
    w.setAutoSave(true);
    const QString sav = dir.filePath(QStringLiteral("radial.sav"));
    ASSERT_FALSE(QFileInfo::exists(sav));
    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    fraxotest::answerRunDialog(0.0002);
    trigger(w.startSimulationAction);
    const bool ended = waitFor([&] { return finished; }, 120000);
    QObject::disconnect(c);
    w.setAutoSave(false);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(QFileInfo::exists(sav)) << dialogs().transcript().toStdString();
    EXPECT_EQ(readAll(sav).left(20), Kernel::getFileHash(radial));
    EXPECT_FALSE(w.modelManager()->isChanged());
}

namespace {
// Lowers the size up to which the process may write a file, for its lifetime, as a disk that is
// full past that size would: a write beyond it fails (the signal that would end the process is
// ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = std::min<rlim_t>(bytes, previous_.rlim_max);
        set_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    bool set() const { return set_; }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
    bool set_ = false;
};
} // namespace

// A model state that cannot be written (a full disk) costs nothing of the run: the kernel says
// why, the model stays with its run unsaved, and the next save, with room again, writes the
// state, which opens the run again.
TEST(SingleRun, AStateThatCannotBeWrittenKeepsTheRunForTheNextSave) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    ZvMainWindow& w = window();
    openDataset(radial);
    ASSERT_TRUE(runFor(0.0002));
    Kernel& kernel = *w.kernel();
    ASSERT_NE(kernel.getGlobal(), nullptr);
    const double time = kernel.simulationTime();
    const QString sav = dir.filePath(QStringLiteral("radial.sav"));
    dialogs().clear();
    {
        // Room for the dataset and its pages, not for the model's state.
        FileSizeLimit full(256 * 1024);
        ASSERT_TRUE(full.set());
        trigger(w.saveDatasetAction);
    }
    EXPECT_FALSE(QFileInfo::exists(sav));
    EXPECT_TRUE(askedContains(QStringLiteral("Model will not be saved."))) << dialogs().transcript().toStdString();
    EXPECT_NE(kernel.getGlobal(), nullptr) << "the run is kept";
    EXPECT_EQ(kernel.simulationTime(), time);
    EXPECT_TRUE(w.isWindowModified()) << "the run is still to be saved";
    EXPECT_TRUE(w.modelManager()->isChanged());

    dialogs().clear();
    trigger(w.saveDatasetAction);
    ASSERT_TRUE(QFileInfo::exists(sav)) << dialogs().transcript().toStdString();
    EXPECT_EQ(readAll(sav).left(20), Kernel::getFileHash(radial));
    EXPECT_FALSE(w.isWindowModified());
    trigger(w.newDatasetAction);
    ASSERT_EQ(kernel.getGlobal(), nullptr);
    openDataset(radial);
    ASSERT_NE(kernel.getGlobal(), nullptr);
    EXPECT_DOUBLE_EQ(kernel.simulationTime(), time);
    trigger(w.newDatasetAction);
}

// The run options of the start-up page reach the solver through the run: a run hands over the
// window's thread count and history sampling interval, and takes its history records at step 1,
// at every multiple of the interval and once more at its end.
TEST(SingleRun, TheStartupPagesThreadCountAndSamplingIntervalGoWithTheRun) {
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    ZvMainWindow& w = window();
    openDataset(radial);
    ASSERT_EQ(w.kernel()->getGlobal(), nullptr) << "a fresh model, sampled from its first step";
    const int threads = w.noThreads();
    const int sampling = w.histSamplingInterval();
    constexpr int kInterval = 3;
    whenModal<didodave::OptionsDialog>([](didodave::OptionsDialog& d) {
        didodave::OptionsTab* page = d.tab(QStringLiteral("&Startup"));
        ASSERT_NE(page, nullptr);
        page->findChild<QSpinBox*>(QStringLiteral("noThreadsSb"))->setValue(3);
        page->findChild<QSpinBox*>(QStringLiteral("histSamplingIntervalSb"))->setValue(kInterval);
        d.accept();
    });
    w.tools();
    ASSERT_EQ(w.histSamplingInterval(), kInterval);
    // Something else sized the pool since: the run sets it again from the window.
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        w.kernel(),
        [done] {
            voduzavavedur::LatticeInterface::me_->setNoThreads(1);
            *done = true;
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([done] { return done->load(); }, 20000));
    ASSERT_EQ(voduzavavedur::LatticeInterface::me_->noThreads(), 1);

    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString&) { finished = true; });
    fraxotest::answerRunDialog(0.0002);
    trigger(w.startSimulationAction);
    const bool ended = waitFor([&] { return finished; }, 120000);
    QObject::disconnect(c);
    const int runThreads = voduzavavedur::LatticeInterface::me_->noThreads();
    const int runSampling = voduzavavedur::LatticeInterface::me_->histSamplingInterval();
    w.setHistSamplingInterval(sampling);
    w.setNoThreads(threads);
    ASSERT_TRUE(ended);
    EXPECT_EQ(runThreads, 3);
    EXPECT_EQ(runSampling, kInterval);

    const auto* records = plotitems::historyRecords(w.kernel()->getGlobal());
    ASSERT_NE(records, nullptr);
    const long steps = static_cast<long>(w.kernel()->stepCount());
    ASSERT_GE(steps, 2L * kInterval) << "a run long enough to tell the interval";
    long expected = 0;
    for (long s = 1; s <= steps; ++s) expected += (s == 1 || s % kInterval == 0) ? 1 : 0;
    if (steps % kInterval == 0) ++expected;
    EXPECT_EQ(records->getRecordCount(), expected) << steps << " steps";
}

}  // namespace mainwindow_test

int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }


