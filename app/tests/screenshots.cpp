// Writes PNG images of the desktop program into the folder given as the first argument: the
// main window after the radial example has run, each dialog the program builds, the lattice
// items' pages on the radial run and a legend of many of them in columns, a history chart in
// each of its places and the pages after Reset model and over a session of projects, the
// unbreakable springs on a small dataset of the kernel's tests that has them, the temperature
// item on a model built without thermal, a cluster's history on the stage example's sketch,
// the sub-lattice stress contours alone and over the sketch, the step counts after a run
// continued to its end, the window after Layout > Restore, and the help viewer of an install
// of the build.  Each image is checked to have its widget's size and more than one colour;
// the exit status says whether all of them passed.
#include "guitesting.h"

#include "testplotitem.h"

#include "appglobals.h"
#include "dialogs/addperftunnelresolutiondlg.h"
#include "dialogs/batchsimulationdlg.h"
#include "dialogs/batchsimulationitemsdlg.h"
#include "dialogs/exportdialogs.h"
#include "dialogs/createexportgriddlg.h"
#include "dialogs/dfnxmlreader.h"
#include "dialogs/exportgemdlg.h"
#include "dialogs/importfracmandlg.h"
#include "dialogs/importjointdlg.h"
#include "dialogs/importmicroseismiceventsdlg.h"
#include "dialogs/batchdepletionworkflowdlg.h"
#include "dialogs/resetlatticedlg.h"
#include "dialogs/sublatticezonedlgs.h"
#include "dialogs/resolutioneditordlg.h"
#include "framework/src/controlpanel.h"
#include "framework/src/guisettings.h"
#include "framework/src/optionsdialog.h"
#include "framework/src/plotitemscalebox.h"
#include "framework/src/plotmodule.h"
#include "framework/src/legend.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/helpviewer.h"
#include "gravik005_64/projectpage.h"
#include "framework/src/rangedialog.h"
#include "framework/src/rendertargetdxf.h"
#include "plendor005_64/range.h"
#include "framework/src/startupdialog.h"
#include "framework/src/kavorohelpdialog.h"
#include "lattice/plotitemspringstate.h"
#include "histories/plotitemshistbase.h"
#include "plendor005_64/plotitemchart.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modelmanager.h"
#include "runmodeldlg.h"
#include "zvmainwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QOpenGLWidget>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QWheelEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>

namespace {

int failures = 0;

void shoot(QWidget* widget, const QString& folder, const QString& name) {
    if (!fraxotest::shoot(widget, folder, name)) ++failures;
}

// A new item of the registered type on the page, under the job title lead and its name, with
// the page's legend on the left: regenerated and checked to have drawn, the view fitted to it
// and turned as on every item page, and shot as image.  prepare, when given, sets the item up
// before it joins the page.  The item stays on the page; null (a failure counted) when the
// registry has no such type.
didodave::PlotItem* shootItemOnPage(didodave::PlotPage& page, const char* type, const QString& lead,
                                    const QString& folder, const QString& image,
                                    const std::function<void(didodave::PlotItem&)>& prepare = {}) {
    didodave::PlotItem* item = didodave::PlotItemRegistry::global_ == nullptr
                                   ? nullptr
                                   : didodave::PlotItemRegistry::global_->create(QString::fromLatin1(type), nullptr);
    if (item == nullptr) {
        std::fprintf(stderr, "no plot item %s\n", type);
        ++failures;
        return nullptr;
    }
    item->setLabel(item->displayName());
    if (prepare) prepare(*item);
    page.legend()->setShow(true);
    page.legend()->setPlacement(didodave::Legend::Left);
    page.addPlotItem(item);
    page.properties().setJobTitle(lead + item->displayName());
    item->regenerateIfNeeded();
    if (item->displayItem().primitiveCount() == 0) {
        std::fprintf(stderr, "the plot item %s drew nothing (%s)\n", type, qPrintable(image));
        ++failures;
    }
    page.resetView();
    page.getView().rotate(25.0, -40.0);
    emit page.contentsChanged();  // the view pane follows, as after a control
    page.dock()->raise();
    shoot(&page, folder, image);
    return item;
}

// One image of the base page per lattice item on the model the radial run left: each item
// alone, the page fitted to it and turned, its legend on the left.  The example has neither
// unbreakable springs nor a spring-model plug-in, so those two items would show nothing (the
// unbreakable springs get a page on a dataset of their own, shootUnbreakableSprings).
void shootLatticeItems(ZvMainWindow& w, const QString& folder) {
    didodave::PlotPage* base = w.plotModule()->basePage();
    if (base == nullptr) return;
    static const struct {
        const char* type;
        const char* image;
    } items[] = {
        {"PlotItemSpringForce", "plot-page-spring-forces"},
        {"PlotItemSpringState", "plot-page-spring-state"},
        {"PlotItemSpringLength", "plot-page-spring-length"},
        {"PlotItemSpringModel", "plot-page-spring-model"},
        {"PlotItemsDisplacementField", "plot-page-displacement-field"},
        {"PlotItemsVelocityField", "plot-page-velocity-field"},
        {"PlotItemsDisplacementContour", "plot-page-displacement-contour"},
        {"PlotItemsMaterial", "plot-page-materials"},
        {"PlotItemsFixity", "plot-page-fixity"},
        {"PlotItemMaterialProp", "plot-page-material-properties"},
        {"PlotItemMaterialSpacialVar", "plot-page-material-spatial-variability"},
        {"PlotItemStressTensor", "plot-page-stress-tensor"},
    };
    // Springs without a state flag are hidden by default; the image shows every spring.
    const auto everySpring = [](didodave::PlotItem& item) {
        if (auto* state = qobject_cast<plotitems::PlotItemSpringState*>(&item))
            state->labels().setBool(state->labels().find(QLatin1String(plotitems::PlotItemSpringState::kNoStateLabel)), true);
    };
    for (const auto& entry : items)
        if (didodave::PlotItem* item = shootItemOnPage(*base, entry.type, QStringLiteral("Radial example: "), folder,
                                                       QString::fromLatin1(entry.image), everySpring))
            base->removePlotItem(item);
}

// The temperature item on the model the radial run left, which was built without thermal:
// every spring drawn at the 0 the solver gives it.
void shootTemperatureWithoutThermal(ZvMainWindow& w, const QString& folder) {
    didodave::PlotPage* base = w.plotModule()->basePage();
    if (base == nullptr || didodave::PlotItemRegistry::global_ == nullptr) return;
    didodave::PlotItem* item = didodave::PlotItemRegistry::global_->create(QStringLiteral("PlotItemsTemperature"), nullptr);
    if (item == nullptr) {
        std::fprintf(stderr, "no temperature item\n");
        ++failures;
        return;
    }
    item->setLabel(item->displayName());
    base->legend()->setShow(true);
    base->legend()->setPlacement(didodave::Legend::Left);
    base->addPlotItem(item);
    base->properties().setJobTitle(QStringLiteral("Radial example (thermal off): ") + item->displayName());
    item->regenerateIfNeeded();
    base->resetView();
    base->getView().rotate(25.0, -40.0);
    emit base->contentsChanged();
    base->dock()->raise();
    shoot(base, folder, QStringLiteral("plot-page-temperature-thermal-off"));
    base->removePlotItem(item);
}

// Opens a copy of the dataset at source through Load dataset, after Reset model when a model
// is there (the user confirms); the copy's path, empty when it could not be made.
QString openDatasetCopy(ZvMainWindow& w, const QTemporaryDir& dir, const QString& source) {
    const QString dataset = QDir(dir.path()).filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, dataset)) {
        std::fprintf(stderr, "cannot copy the dataset %s\n", qPrintable(source));
        ++failures;
        return {};
    }
    QFile::setPermissions(dataset, QFile::ReadOwner | QFile::WriteOwner);
    if (w.kernel()->getGlobal() != nullptr) fraxotest::dialogs().answerNext(QMessageBox::Yes);
    fraxotest::trigger(w.resetModelAction);
    fraxotest::dialogs().answerFile(dataset);
    fraxotest::trigger(w.loadDatasetAction);
    return dataset;
}

// The same for an example (a path under the examples folder).
QString openExampleCopy(ZvMainWindow& w, const QTemporaryDir& dir, const char* example) {
    return openDatasetCopy(w, dir, QStringLiteral(FRAXO_EXAMPLES_DIR "/") + QString::fromLatin1(example));
}

// The stage example's sketch with a cluster pressure history "P1" of its first cluster: the
// history's marker and name stand at the cluster.
void shootClusterHistoryLocation(ZvMainWindow& w, const QString& folder) {
    QTemporaryDir dir;
    if (openExampleCopy(w, dir, "horizontal-well-stage/stage.xml").isEmpty()) return;
    voduzavavedur::History pressure;
    pressure.type = voduzavavedur::History::ClusterPressure;
    pressure.name = QStringLiteral("P1");
    pressure.clusterIndex = QStringLiteral("1-1-1");
    globalModelData().histories.push_back(pressure);
    didodave::PlotPage* base = w.plotModule()->basePage();
    for (didodave::PlotItem* item : base->plotItems()) item->requestRegeneration();
    base->legend()->setShow(true);
    base->legend()->setPlacement(didodave::Legend::Left);
    base->properties().setJobTitle(QStringLiteral("Stage example: cluster pressure history P1 of cluster 1-1-1"));
    base->resetView();
    base->getView().rotate(25.0, -40.0);
    emit base->contentsChanged();
    base->dock()->raise();
    shoot(base, folder, QStringLiteral("plot-page-sketch-cluster-history"));
    globalModelData().histories.pop_back();
}

// The sub-lattice example run a short while, its sub-lattice stress contours alone on a page of
// their own and then on the Base page over the sketch of the model.
void shootSubLatticeStressContour(ZvMainWindow& w, const QString& folder) {
    didodave::PlotModule* module = w.plotModule();
    if (module == nullptr || didodave::PlotItemRegistry::global_ == nullptr) return;
    QTemporaryDir dir;
    if (openExampleCopy(w, dir, "sub-lattice-pumping/pumping.xml").isEmpty()) return;
    fraxotest::answerRunDialog(0.002);
    fraxotest::trigger(w.startSimulationAction);
    fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 600000);
    didodave::PlotPage* base = module->basePage();
    didodave::PlotPage* own = module->createPlotPage(0, QString(), false);
    if (own != nullptr)
        shootItemOnPage(*own, "PlotItemSbStressContour", QStringLiteral("Sub-lattice example: "), folder,
                        QStringLiteral("plot-page-sub-lattice-stress-contour"));
    shootItemOnPage(*base, "PlotItemSbStressContour", QStringLiteral("Sub-lattice example: "), folder,
                    QStringLiteral("plot-page-sub-lattice-stress-contour-over-sketch"));
    if (own != nullptr) module->destroyPlotPage(own);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The unbreakable springs on a dataset of the kernel's tests that has them (a cased cluster
// crossed by a flaw, "preserve inner cluster spring intact" on), opened and run a short while
// through the window, on a page of its own: the disks at the springs of the cluster's joints.
void shootUnbreakableSprings(ZvMainWindow& w, const QString& folder) {
    didodave::PlotModule* module = w.plotModule();
    if (module == nullptr || didodave::PlotItemRegistry::global_ == nullptr) return;
    QTemporaryDir dir;
    if (openDatasetCopy(w, dir, QStringLiteral(FRAXO_KERNEL_TEST_DATA "/intactcluster.xml")).isEmpty()) return;
    fraxotest::answerRunDialog(0.0005);
    fraxotest::trigger(w.startSimulationAction);
    fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 600000);
    didodave::PlotPage* page = module->createPlotPage(0, QString(), false);
    if (page == nullptr) {
        std::fprintf(stderr, "no page for the unbreakable springs\n");
        ++failures;
        return;
    }
    shootItemOnPage(*page, "PlotItemUnbreakableSprings", QStringLiteral("Cased cluster with intact inner springs: "),
                    folder, QStringLiteral("plot-page-unbreakable-springs"));
}

// The squares page with a clip box given by the plot command: only the middle nine squares
// (and the parts of their neighbours inside the box) stay and the legend shows the box's
// caption above the items'; then the control panel with the box selected.
void shootClipBox(ZvMainWindow& w, const QString& folder, didodave::PlotPage* base) {
    const QList<didodave::CutPlaneObject*> planes = base->cutPlanes();
    for (didodave::CutPlaneObject* plane : planes) base->removeCutPlane(plane);
    base->properties().setJobTitle(QStringLiteral("Base: test squares inside a clip box"));
    base->setActive();
    const QString error =
        fraxotest::plotCommand(QStringLiteral("plot clip add name Centre minimum (0.7,0.7,-1) maximum (3.3,3.3,1)"));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "clip box: %s\n", qPrintable(error));
        ++failures;
        return;
    }
    base->dock()->raise();
    // The legend lists the box's caption, its name and its corners, before the items.
    shoot(base, folder, QStringLiteral("plot-page-clip-box"));
    // The box selected in the control panel: its rows, then those of its caption.
    didodave::ControlPanelEntryPlotPage* panel = w.plotModule()->controlPanel();
    if (didodave::PlotItemList* list = panel->itemPane()->listOf(base); list != nullptr && !base->clipBoxes().isEmpty()) {
        list->selectObject(base->clipBoxes().first());
        shoot(panel->dock(), folder, QStringLiteral("control-panel-clip-box-selected"));
    }
}

// On a page of its own over the model the radial run left: the simulation time with its caption
// on lists its lines in the legend below the micro cracks' caption, and with the pointer over
// a crack the Control Panel's Information pane shows the crack's lines.
void shootTimeLegendAndHover(ZvMainWindow& w, const QString& folder) {
    didodave::PlotModule* module = w.plotModule();
    didodave::PlotPage* page = module->createPlotPage(0, QString(), false);
    if (page == nullptr) {
        ++failures;
        return;
    }
    page->setActive();
    page->dock()->raise();
    shootItemOnPage(*page, "PlotItemsMicroCracks", QStringLiteral("Radial example: "), folder,
                    QStringLiteral("plot-page-micro-cracks-alone"));
    const QString error =
        fraxotest::plotCommand(QStringLiteral("plot add simulationTime caption on label \"Simulation Time\""));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "simulation time: %s\n", qPrintable(error));
        ++failures;
    }
    // No job title: the time's block stands where the title band would be.
    page->properties().setJobTitle(QString());
    shoot(page, folder, QStringLiteral("plot-page-simulation-time-legend"));
    page->grabFramebuffer();
    QPoint over(-1, -1);
    for (int y = page->height() / 4; y < 3 * page->height() / 4 && over.x() < 0; y += 3)
        for (int x = page->width() / 3; x < page->width() && over.x() < 0; x += 3)
            if (!page->hoverLines(QPoint(x, y)).isEmpty()) over = QPoint(x, y);
    if (over.x() < 0) {
        std::fprintf(stderr, "no crack under any point of the page\n");
        ++failures;
    } else {
        QMouseEvent move(QEvent::MouseMove, QPointF(over), page->mapToGlobal(QPointF(over)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &move);
        shoot(&w, folder, QStringLiteral("main-window-information-pane-hover"));
    }
    module->destroyPlotPage(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The range editor of the micro cracks on the model the radial run left, opened from the
// control panel as a user does, with a box around the model's lower half: the panel shows the
// editor, the page the preview (the box and the crack centres it selects).
void shootRangeEditor(ZvMainWindow& w, const QString& folder) {
    didodave::PlotModule* module = w.plotModule();
    didodave::PlotPage* base = module->basePage();
    if (base == nullptr || didodave::PlotItemRegistry::global_ == nullptr) return;
    didodave::PlotItem* cracks =
        didodave::PlotItemRegistry::global_->create(QStringLiteral("PlotItemsMicroCracks"), nullptr);
    if (cracks == nullptr || !cracks->usesRange()) {
        std::fprintf(stderr, "no micro cracks with a range\n");
        ++failures;
        delete cracks;
        return;
    }
    cracks->setLabel(cracks->displayName());
    // The micro cracks the loaded dataset put on the page rest while this item shows them.
    QList<didodave::PlotItem*> resting;
    for (didodave::PlotItem* item : base->plotItems())
        if (item->typeName() == cracks->typeName() && item->getActive()) resting << item;
    for (didodave::PlotItem* item : resting) item->setActive(false);
    base->addPlotItem(cracks);
    base->properties().setJobTitle(QStringLiteral("Radial example: range of the micro cracks"));
    base->resetView();
    base->getView().rotate(25.0, -40.0);
    emit base->contentsChanged();  // the view pane follows, as after a control
    base->dock()->raise();
    // The fracture the run grew, for the front page: the micro cracks alone.
    base->properties().setJobTitle(QStringLiteral("Radial example: the micro cracks of the fracture"));
    shoot(base, folder, QStringLiteral("plot-page-micro-cracks"));
    base->properties().setJobTitle(QStringLiteral("Radial example: range of the micro cracks"));
    emit module->controlPanel()->editPlotItemRange(cracks);
    didodave::RangeDialog* dialog = module->rangeDialog();
    if (dialog == nullptr) {
        std::fprintf(stderr, "the range editor did not open\n");
        ++failures;
        base->removePlotItem(cracks);
        for (didodave::PlotItem* item : resting) item->setActive(true);
        return;
    }
    // Defaults from the whole model, then the box's upper z lowered to the model's middle.
    didodave::RangeDialog::defaultsFromViewAction()->setChecked(false);
    dialog->addElement(QStringLiteral("Box"), QString());
    QCoreApplication::processEvents();
    if (didodave::ItemRangeElement* box = cracks->getRange()->getElement(0)) {
        kavoro::DVect lo = box->attribute(QStringLiteral("Lower Bound"))->toDVect();
        kavoro::DVect hi = box->attribute(QStringLiteral("Upper Bound"))->toDVect();
        hi = kavoro::DVect(hi.x(), hi.y(), 0.5 * (lo.z() + hi.z()));
        box->attribute(QStringLiteral("Upper Bound"))->setValue(QVariant::fromValue(hi));
    }
    cracks->getRange()->setName(QStringLiteral("lower half"));
    shoot(&w, folder, QStringLiteral("main-window-range-editor"));
    base->legend()->setShow(true);
    shoot(base, folder, QStringLiteral("plot-page-range-preview"));
    shoot(dialog, folder, QStringLiteral("range-dialog"));
    dialog->cancelSlot();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    didodave::RangeDialog::defaultsFromViewAction()->setChecked(true);
    base->removePlotItem(cracks);
    for (didodave::PlotItem* item : resting) item->setActive(true);
}

// The radial example as a user meets its pages over a session: a cracks chart beside the
// model, below it and on a page of its own; the pages after Reset model (the sketch of the model
// a run builds, the chart saying why it is empty); the set-up page after a wheel turned over its
// first field; the stage example opened after radial's project (only its own Base page); and
// radial's project opened again (its pages, view and step).
void shootChartsAndProjects(ZvMainWindow& w, const QString& folder) {
    didodave::PlotModule* module = w.plotModule();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    if (module == nullptr || registry == nullptr) return;
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    const QString stage = QDir(dir.path()).filePath(QStringLiteral("stage.xml"));
    QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"), stage);
    QFile::setPermissions(stage, QFile::ReadOwner | QFile::WriteOwner);
    fraxotest::dialogs().answerFile(radial);
    fraxotest::trigger(w.loadDatasetAction);
    voduzavavedur::History cracks;
    cracks.type = voduzavavedur::History::Cracks;
    cracks.name = QStringLiteral("Cracks");
    globalModelData().histories.push_back(cracks);
    fraxotest::answerRunDialog(0.008);
    fraxotest::trigger(w.startSimulationAction);
    fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 600000);
    didodave::PlotPage* base = module->basePage();
    const auto addChart = [&]() -> didodave::PlotItemChart* {
        base->setActive();
        auto* chart = dynamic_cast<PlotItemsHistBase*>(module->addPlotItem(registry->find(QStringLiteral("PlotItemsCrackHistory")), 0));
        if (chart == nullptr) {
            std::fprintf(stderr, "no cracks history chart\n");
            ++failures;
            return nullptr;
        }
        chart->setLabel(chart->displayName());
        chart->addHistory(quintptr(globalModelData().histories.size()));
        return chart;
    };
    base->legend()->setShow(true);
    base->legend()->setPlacement(didodave::Legend::Left);
    base->dock()->raise();
    didodave::PlotItemChart* chart = addChart();
    if (chart == nullptr) return;
    base->properties().setJobTitle(QStringLiteral("Radial example: the cracks chart beside the model"));
    shoot(base, folder, QStringLiteral("plot-page-chart-beside-model"));
    // The chart's rows in the Control Panel, its Histories list with its plus buttons.
    shoot(module->controlPanel()->dock(), folder, QStringLiteral("control-panel-chart-histories"));
    chart->attribute(QString::fromLatin1(didodave::PlotItemChart::kPlaceAttribute))->setValue(int(didodave::PlotItemChart::BelowModel));
    base->properties().setJobTitle(QStringLiteral("Radial example: the cracks chart below the model"));
    shoot(base, folder, QStringLiteral("plot-page-chart-below-model"));
    chart->attribute(QString::fromLatin1(didodave::PlotItemChart::kPlaceAttribute))->setValue(int(didodave::PlotItemChart::OwnPage));
    fraxotest::waitFor([&] { return base->plotItems().size() == 2; }, 5000);
    if (didodave::PlotPage* own = didodave::PlotModule::currentPlotPage(); own != nullptr && own != base) {
        own->legend()->setShow(true);
        own->dock()->raise();
        shoot(own, folder, QStringLiteral("plot-page-chart-own-page"));
    } else {
        std::fprintf(stderr, "the chart did not go onto a page of its own\n");
        ++failures;
    }

    // Reset model: the Base page with a chart beside the sketch of the model.
    addChart();
    fraxotest::dialogs().answerNext(QMessageBox::Yes);
    fraxotest::trigger(w.resetModelAction);
    base->properties().setJobTitle(QStringLiteral("Radial example after Reset model"));
    base->dock()->raise();
    shoot(base, folder, QStringLiteral("plot-page-after-reset-model"));

    // A wheel over the set-up page's first field, not clicked into, scrolls the page.
    if (auto* setup = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"))) {
        setup->raise();
        if (auto* east = setup->findChild<QDoubleSpinBox*>(QStringLiteral("rockRefPointEastDsb"))) {
            const QPointF at(east->width() / 2.0, east->height() / 2.0);
            QWheelEvent wheel(at, east->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(east, &wheel);
        }
        shoot(&w, folder, QStringLiteral("main-window-setup-page-after-wheel"));
        if (auto* area = setup->findChild<QScrollArea*>(QStringLiteral("rockTabScroll"))) area->verticalScrollBar()->setValue(0);
    }

    // The project saved, the stage example opened (no page state of its own), radial again.
    fraxotest::trigger(w.saveDatasetAction);
    fraxotest::dialogs().answerFile(stage);
    fraxotest::trigger(w.loadDatasetAction);
    base->dock()->raise();
    shoot(&w, folder, QStringLiteral("main-window-stage-after-radial-project"));
    fraxotest::dialogs().answerFile(radial);
    fraxotest::trigger(w.loadDatasetAction);
    if (auto* panel = w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"))) panel->raise();
    shoot(&w, folder, QStringLiteral("main-window-radial-project-reopened"));
    shoot(module->controlPanel()->viewPane(), folder, QStringLiteral("control-panel-view-pane-reopened"));
}

// A page of its own with many of the lattice items on the radial run, each added as the
// plot-item menu adds it: more captions than the legend's height holds, which flow into
// further columns to the right.
void shootLegendColumns(ZvMainWindow& w, const QString& folder) {
    didodave::PlotModule* module = w.plotModule();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    if (module == nullptr || registry == nullptr) return;
    didodave::PlotPage* page = module->createPlotPage(0, QString(), false);
    if (page == nullptr) {
        std::fprintf(stderr, "no page for the legend's columns\n");
        ++failures;
        return;
    }
    page->setActive();
    page->legend()->setShow(true);
    page->legend()->setPlacement(didodave::Legend::Left);
    for (const char* type : {"PlotItemsMicroCracks", "PlotItemSpringForce", "PlotItemSpringState", "PlotItemSpringLength",
                             "PlotItemsDisplacementField", "PlotItemsVelocityField", "PlotItemsDisplacementContour",
                             "PlotItemsMaterial", "PlotItemsFixity", "PlotItemMaterialProp", "PlotItemStressTensor"}) {
        const didodave::PlotItem* prototype = registry->find(QString::fromLatin1(type));
        if (prototype == nullptr || module->addPlotItem(prototype, 0) == nullptr) {
            std::fprintf(stderr, "the plot item %s was not added\n", type);
            ++failures;
        }
    }
    page->properties().setJobTitle(QStringLiteral("Radial example: eleven items, their captions in columns"));
    page->resetView();
    page->getView().rotate(25.0, -40.0);
    emit page->contentsChanged();
    page->dock()->raise();
    shoot(page, folder, QStringLiteral("plot-page-legend-columns"));
    if (page->legend()->columnCount() < 2) {
        std::fprintf(stderr, "the legend of eleven items kept one column\n");
        ++failures;
    }
    module->destroyPlotPage(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (didodave::PlotPage* base = module->basePage()) {
        base->dock()->raise();
        base->setActive();
    }
}

// Answers the next run dialog with the time it proposes (what is left of the pumping), as a
// user who presses OK.
void acceptProposedRun() {
    fraxotest::whenModal<RunModelDlg>([](RunModelDlg& dialog) {
        auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (box != nullptr) QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

// The radial example run 0.004 s, then continued to the end of its pumping: the legend's Step
// line counts the continuation's steps, the status bar and the summary add the model's steps
// since it was built.
void shootStepCount(ZvMainWindow& w, const QString& folder) {
    QTemporaryDir dir;
    if (openExampleCopy(w, dir, "radial-point-injection/radial.xml").isEmpty()) return;
    fraxotest::answerRunDialog(0.004);
    fraxotest::trigger(w.startSimulationAction);
    fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 600000);
    acceptProposedRun();
    fraxotest::trigger(w.startSimulationAction);
    fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 1200000);
    if (didodave::PlotPage* base = w.plotModule()->basePage()) {
        base->properties().setJobTitle(QStringLiteral("Radial example: 0.004 s, then to the end of the pumping"));
        base->dock()->raise();
    }
    shoot(&w, folder, QStringLiteral("main-window-radial-continued-to-end"));
}

// The Control Panel moved beside the plot pages and widened there, then Layout > Restore: the
// set-up column, the panel back in its tabs, at the width of the first start (firstStartWidth).
void shootLayoutRestore(ZvMainWindow& w, const QString& folder, int firstStartWidth) {
    auto* setup = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
    auto* panel = w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"));
    didodave::PlotPage* base = w.plotModule()->basePage();
    QAction* restore = nullptr;
    for (QAction* a : w.layoutMenu()->actions())
        if (a->text() == QLatin1String("&Restore")) restore = a;
    if (setup == nullptr || panel == nullptr || base == nullptr || restore == nullptr) {
        std::fprintf(stderr, "no set-up column, Control Panel, Base page or Layout > Restore\n");
        ++failures;
        return;
    }
    QDockWidget* pages = base->dock();
    auto& window = static_cast<QMainWindow&>(w);
    window.splitDockWidget(pages, panel, Qt::Horizontal);
    panel->show();
    fraxotest::waitFor([&] { return !window.tabifiedDockWidgets(setup).contains(panel) && panel->width() > 0; }, 5000);
    // As wide as the pages, as a drag of the separator between them makes it.
    const int half = pages->width();
    window.resizeDocks({panel, pages}, {half, half}, Qt::Horizontal);
    fraxotest::waitFor([&] { return std::abs(panel->width() - pages->width()) < 20; }, 5000);
    shoot(&w, folder, QStringLiteral("main-window-control-panel-beside-pages"));
    fraxotest::trigger(restore);
    const bool back = fraxotest::waitFor(
        [&] { return window.tabifiedDockWidgets(setup).contains(panel) && setup->width() == firstStartWidth; }, 10000);
    if (!back) {
        std::fprintf(stderr, "after Layout > Restore the set-up column is %d pixels wide, at the first start %d\n",
                     setup->width(), firstStartWidth);
        ++failures;
    }
    setup->raise();
    shoot(&w, folder, QStringLiteral("main-window-layout-restored"));
}

// The option that runs this program in an installed tree to shoot the help viewer there.
constexpr char kInstalledHelpOption[] = "--installed-help";

// Help > Desktop guide as an installed program shows it: the build is installed into a scratch
// prefix with cmake --install, and this program, copied into the installed program's folder
// (lib/fraxo), runs there with kInstalledHelpOption, where the window finds the installed
// guides under share/doc/fraxo/docs.
void shootInstalledHelp(const QString& folder) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(FRAXO_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(FRAXO_BUILD_DIR), QStringLiteral("--prefix"), prefix.path()});
    if (!install.waitForFinished(300000) || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0) {
        std::fprintf(stderr, "cmake --install failed:\n%s\n", install.readAll().constData());
        ++failures;
        return;
    }
    const QString copy = prefix.filePath(QStringLiteral("lib/fraxo/")) + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy)) {
        std::fprintf(stderr, "cannot copy this program into %s\n", qPrintable(copy));
        ++failures;
        return;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess installed;
    installed.setProcessChannelMode(QProcess::MergedChannels);
    // Run where the install is: the folder this program runs in may have gone with a dataset.
    installed.setWorkingDirectory(prefix.path());
    installed.start(copy, {QString::fromLatin1(kInstalledHelpOption), QDir(folder).absolutePath()});
    const bool ended = installed.waitForFinished(240000);
    if (!ended) installed.kill();
    installed.waitForFinished(10000);
    std::fputs(installed.readAll().constData(), stdout);
    if (!ended || installed.exitStatus() != QProcess::NormalExit || installed.exitCode() != 0) {
        std::fprintf(stderr, "the help viewer's images in the installed tree failed\n");
        ++failures;
    }
}

// In the installed tree: F1 in the main window opens the desktop guide in the help viewer,
// titled by the guide's heading and with its pictures; its top, and its first picture.
int shootHelpInInstalledTree(const QString& folder) {
    ZvMainWindow& w = fraxotest::window();
    w.resize(1600, 960);
    w.show();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_F1);
    QTextBrowser* viewer = nullptr;
    fraxotest::waitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QTextBrowser*>(top); b != nullptr && b->isVisible()) viewer = b;
            return viewer != nullptr;
        },
        10000);
    if (viewer == nullptr) {
        std::fprintf(stderr, "F1 opened no help viewer: %s\n", qPrintable(fraxotest::dialogs().transcript()));
        return 1;
    }
    const QString guide = viewer->source().toLocalFile();
    QFile file(guide);
    const QString heading = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).remove(QLatin1Char('#')).trimmed()
                                                           : QString();
    if (!guide.endsWith(QLatin1String("/share/doc/fraxo/docs/desktop.md")) || heading.isEmpty() ||
        viewer->windowTitle() != heading) {
        std::fprintf(stderr, "the help viewer shows %s titled \"%s\", not the installed desktop guide\n", qPrintable(guide),
                     qPrintable(viewer->windowTitle()));
        ++failures;
    }
    // The pictures the guide shows, each read from its file (a missing one is a small mark).
    QTextDocument& document = *viewer->document();
    document.documentLayout()->documentSize();  // laid out, pictures asked for
    int widePicture = -1, pictures = 0;
    const QSize missing = didodave::win32::missingHelpPicture().size();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            ++pictures;
            const QString name = fragment.charFormat().toImageFormat().name();
            const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(name));
            const QSize size = picture.canConvert<QImage>() ? picture.value<QImage>().size() : QSize();
            if (!size.isValid() || size == missing) {
                std::fprintf(stderr, "the guide shows no picture for %s\n", qPrintable(name));
                ++failures;
            }
            if (widePicture < 0 && size.width() > viewer->viewport()->width()) widePicture = block.blockNumber();
        }
    if (pictures == 0) {
        std::fprintf(stderr, "the guide shows no pictures\n");
        ++failures;
    }
    shoot(viewer, folder, QStringLiteral("help-desktop-guide"));
    if (widePicture >= 0) {
        // Scrolled down to the first picture wider than the viewer, as the reader does: it
        // shows whole, at the viewer's width.
        const QTextBlock block = document.findBlockByNumber(widePicture);
        viewer->verticalScrollBar()->setValue(int(document.documentLayout()->blockBoundingRect(block).top()) - 60);
        shoot(viewer, folder, QStringLiteral("help-desktop-guide-wide-picture"));
    }
    return failures == 0 ? 0 : 1;
}

int takeAll(const QString& folder) {
    QDir().mkpath(folder);
    ZvMainWindow& w = fraxotest::window();
    w.resize(1600, 960);
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    fraxotest::dialogs().answerFile(radial);
    fraxotest::trigger(w.loadDatasetAction);
    shoot(&w, folder, QStringLiteral("main-window-radial-opened"));
    const QDockWidget* setupColumn = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
    const int firstStartWidth = setupColumn != nullptr ? setupColumn->width() : 0;

    // The set-up page's Resolution tab with its Perf. Tunnels button and the Sim.Sequence page
    // with its Build button; the page's tabs are put back afterwards.
    if (auto* setup = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"))) {
        QList<QPair<QTabWidget*, int>> shown;
        const auto showPageOf = [&](const char* name) {
            auto* target = setup->findChild<QWidget*>(QString::fromLatin1(name));
            for (QWidget* page = target; page != nullptr && page->parentWidget() != nullptr; page = page->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
                    tabs != nullptr && tabs->indexOf(page) >= 0) {
                    shown.append({tabs, tabs->currentIndex()});
                    tabs->setCurrentWidget(page);
                }
        };
        showPageOf("resolutionAddPerfTunnelResBt");
        shoot(setup, folder, QStringLiteral("setup-page-resolution-tab"));
        showPageOf("simSequenceBatchBt");
        shoot(setup, folder, QStringLiteral("setup-page-sim-sequence-tab"));
        for (auto it = shown.crbegin(); it != shown.crend(); ++it) it->first->setCurrentIndex(it->second);
    }

    // The run dialog as the Start action shows it, then the run of the whole example, its pages
    // refreshed every half second (Tools > Options; 2000 ms by default) so that the picture of
    // the running model shows the fracture growing on a fast machine too.
    const int refresh = w.refreshInterval();
    w.setRefreshInterval(500);
    QTimer::singleShot(0, [&] {
        fraxotest::waitFor([] { return qobject_cast<RunModelDlg*>(QApplication::activeModalWidget()) != nullptr; },
                           10000);
        QWidget* dialog = QApplication::activeModalWidget();
        shoot(dialog, folder, QStringLiteral("run-dialog"));
        // With 0 typed: OK is off and the line under the time says why.
        if (auto* time = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"))) {
            time->setFocus();
            time->selectAll();
            QTest::keyClicks(time, QStringLiteral("0"));
            shoot(dialog, folder, QStringLiteral("run-dialog-zero-time"));
        }
        fraxotest::answerRunDialog(0.01);
    });
    fraxotest::trigger(w.startSimulationAction);
    // Running, once the pages have been refreshed from the cycling model at least once (or the
    // run has ended first).
    fraxotest::waitFor(
        [&] {
            didodave::PlotPage* page = didodave::PlotModule::currentPlotPage();
            const quint64 step = page != nullptr && page->legend() != nullptr ? page->legend()->step() : 0;
            return !w.simulationRunning() || (w.progressBar()->value() > 5 && step > 0 && step != ~quint64(0));
        },
        600000);
    shoot(&w, folder, QStringLiteral("main-window-radial-running"));
    fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 1200000);
    w.setRefreshInterval(refresh);
    shoot(&w, folder, QStringLiteral("main-window-radial-after-run"));
    shootLatticeItems(w, folder);
    shootLegendColumns(w, folder);
    shootTemperatureWithoutThermal(w, folder);
    shootRangeEditor(w, folder);
    shootTimeLegendAndHover(w, folder);

    {
        didodave::StartupDialog startup(&w);
        startup.show();
        shoot(&startup, folder, QStringLiteral("startup-dialog"));
        startup.reject();
    }
    {
        didodave::KavoroHelpDialog about(&w);
        about.show();
        shoot(&about, folder, QStringLiteral("about-kavoro-dialog"));
        about.reject();
    }
    {
        // Load dataset's file dialog, the program's own, in the example's folder.
        QSettings().setValue(QStringLiteral("ZvGui/path"), QFileInfo(radial).absolutePath());
        didodave::DialogService* scripted = didodave::DialogService::install(nullptr);
        // The run before is not saved: Load dataset asks first; the file dialog that follows is
        // cancelled, so the window keeps what it shows.
        bool modelChanged = false;
        bool projectChanged = false;
        if (w.hasChanges(modelChanged, projectChanged))
            fraxotest::whenModal<QMessageBox>([](QMessageBox& box) {
                for (QAbstractButton* button : box.buttons())
                    if (button->text() == QLatin1String("Discard")) button->click();
            });
        fraxotest::whenModal<QFileDialog>([&](QFileDialog& d) {
            QTest::qWait(500);  // the folder's files are listed as they are read
            shoot(&d, folder, QStringLiteral("file-dialog-load-dataset"));
            d.reject();
        });
        fraxotest::trigger(w.loadDatasetAction);
        didodave::DialogService::install(scripted);
    }
    w.waitNotice(true, QStringLiteral("Loading file %1").arg(radial));
    shoot(w.waitDialog(), folder, QStringLiteral("wait-notice"));
    w.waitNotice(false, QString());

    // The batch steps window on the example with two steps, and the lattice tools' dialogs.
    voduzavavedur::BatchSimulation& batch = w.modelManager()->batch();
    for (const char* name : {"stage1", "stage2"}) {
        voduzavavedur::BatchSimulationData step;
        step.description = QString::fromLatin1(name);
        step.simulationTime = 60.0;
        step.fluidFlag = true;
        step.saveState = true;
        batch.items.push_back(step);
    }
    batch.items.back().resetLattice.resetNodeDisplacement = true;
    fraxotest::trigger(w.findChild<QAction*>(QStringLiteral("batchAction")));
    // The folder a user keeps the runs in, typed as the user types it, rather than the
    // temporary folder the screenshots' copy of the example lies in.
    if (BatchSimulationItemsDlg* batchWindow = w.modelManager()->batchDialog())
        if (auto* directory = batchWindow->findChild<QLineEdit*>(QStringLiteral("dirNameEdt"))) {
            directory->setFocus();
            directory->selectAll();
            QTest::keyClicks(directory, QStringLiteral("/home/user/runs/radial_batch"));
        }
    shoot(w.modelManager()->batchDialog(), folder, QStringLiteral("batch-steps-window"));
    {
        SetupPageSwitches page;
        page.present = true;
        page.allowApertureChange = globalModelData().allowApertureChange;
        BatchSimulationDlg step(&globalModelData(), &batch.items.back(), false, page, &w);
        step.show();
        auto* tabs = step.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        const char* names[] = {"batch-step-dialog", "batch-step-dialog-pre-process",
                               "batch-step-dialog-pre-process-import", "batch-step-dialog-post-process"};
        for (int tab = 0; tab < 4; ++tab) {
            tabs->setCurrentIndex(tab);
            shoot(&step, folder, QString::fromLatin1(names[tab]));
        }
    }
    w.modelManager()->batchDialog()->hide();
    {
        ResetLatticeDlg reset(&globalModelData(), false, true, nullptr);
        reset.show();
        shoot(&reset, folder, QStringLiteral("reset-lattice-dialog"));
        reset.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        shoot(&reset, folder, QStringLiteral("reset-lattice-dialog-import-tab"));
    }
    {
        // A model in calibration mode offers the platen's new velocity.
        voduzavavedur::ModelData& model = globalModelData();
        const bool calibration = model.calibrationMode;
        model.calibrationMode = true;
        ResetLatticeDlg reset(&model, false, true, nullptr);
        reset.show();
        reset.findChild<QCheckBox*>(QStringLiteral("calibVelChk"))->setChecked(true);
        reset.findChild<QLineEdit*>(QStringLiteral("calibVelEdt"))->setText(QStringLiteral("-0.02"));
        shoot(&reset, folder, QStringLiteral("reset-lattice-dialog-calibration"));
        model.calibrationMode = calibration;
    }
    {
        BatchDepletionWorkflowDlg workflow(false, globalModelData(), batch, nullptr);
        workflow.show();
        auto* tabs = workflow.findChild<QTabWidget*>(QStringLiteral("depletionWorkflowTab"));
        const char* names[] = {"depletion-workflow-aperture-tab", "depletion-workflow-proppant-tab",
                               "depletion-workflow-depletion-tab", "depletion-workflow-time-tab"};
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            shoot(&workflow, folder, QString::fromLatin1(names[i]));
        }
    }
    {
        ActivateZoneDlg activate(false);
        activate.show();
        shoot(&activate, folder, QStringLiteral("sub-lattice-activation-dialog"));
        TestSublatticeConnectivityDlg connectivity;
        connectivity.show();
        connectivity.test();  // the example has no sub-lattice: the report says so
        shoot(&connectivity, folder, QStringLiteral("sub-lattice-connectivity-dialog"));
    }
    {
        std::vector<voduzavavedur::ResolutionSpecification> domains(2);
        domains[0].name = QStringLiteral("near well");
        domains[0].localResolution = 0.5 * globalModelData().modelResolution;
        domains[1].name = QStringLiteral("far");
        domains[1].localResolution = globalModelData().modelResolution;
        ResolutionEditorDlg editor(&globalModelData(), false, &domains, nullptr);
        editor.show();
        shoot(&editor, folder, QStringLiteral("resolution-domain-editor"));
    }
    {
        AddPerfTunnelResolutionDlg perf(&globalModelData(), false, nullptr);
        perf.show();
        shoot(&perf, folder, QStringLiteral("perf-tunnel-resolution-dialog"));
    }
    // The note after an interactive DXF export of a plot page.
    {
        didodave::DXFWarningDialog d(nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("dxf-export-note"));
    }
    // The export dialogs on the example's run.
    QString lastDirectory;
    {
        ExportHistoryDlg d(&lastDirectory, &globalModelData(), nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("export-history-dialog"));
    }
    {
        ExportMicroseismicityDlg d(&lastDirectory, &globalModelData(), nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("export-microseismicity-dialog"));
    }
    {
        ExportFluidJointDlg d(&lastDirectory, &globalModelData(), nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("export-fluid-joints-dialog"));
    }
    {
        ExportMicrocracksDlg d(&lastDirectory, &globalModelData(), nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("export-microcracks-dialog"));
    }
    {
        ExportMatrixDlg d(&lastDirectory, &globalModelData(), nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("export-matrix-dialog"));
    }
    {
        ImportMicroseismicEventsDlg d(&lastDirectory, globalModelData().referencePoint, nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("import-microseismic-events-dialog"));
    }
    {
        // After File info on a small file, so that the property table and the ranges show.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fractures.fab"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("No_Fractures = 1\nBEGIN PROPERTIES\n\"Aperture\"\n\"Shear Stiffiness\"\nEND PROPERTIES\n"
                    "BEGIN FRACTURE\n1 3 1 0.0001 2\n1 0 0 0\n2 10 0 0\n3 10 5 -2\n0 0 0 1\nEND FRACTURE\n");
        f.close();
        ImportFracmanDlg d(&lastDirectory, &globalModelData(), false, nullptr);
        d.findChild<QLineEdit*>(QStringLiteral("filenameEdt"))->setText(file);
        d.show();
        QMetaObject::invokeMethod(&d, "on_infoBt_clicked");
        shoot(&d, folder, QStringLiteral("import-fracman-dialog"));
    }
    {
        ImportJointDlg d(nullptr, &lastDirectory, &globalModelData(), false, nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("import-joint-table-dialog"));
    }
    {
        CreateExportGridDlg d(nullptr, &lastDirectory, &globalModelData(), nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("create-export-grid-dialog"));
    }
    {
        ExportGemDlg d(&lastDirectory, &globalModelData(), nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("reservoir-grid-file-dialog"));
    }
    {
        DfnIssueDlg d(QStringList{QString(), QStringLiteral("Read 12 DFN joints from file /data/dfn.xml")}, nullptr);
        d.show();
        shoot(&d, folder, QStringLiteral("import-dfn-report-dialog"));
    }
    // The Base page with a grid of coloured squares (the tests' own plot item), turned so the
    // plane is seen at an angle, with its job title.
    fraxotest::registerTestSquares();
    didodave::PlotPage* base = w.plotModule()->basePage();
    auto* squares = new fraxotest::TestSquares;
    squares->setLabel(QStringLiteral("Test squares (5 x 5)"));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            squares->addSquare(i, j, 0.4, QColor::fromHsv((i * 5 + j) * 14, 200, 230));
    base->addPlotItem(squares);
    base->setBackground(QColor(235, 240, 248));
    base->resetView();
    base->getView().rotate(25.0, -40.0);
    emit base->contentsChanged();  // the view pane follows, as after a control
    base->properties().setJobTitle(QStringLiteral("Base: test squares, turned 25 and -40 degrees"));
    // The legend on the left with a step and the two customer title lines at its foot.
    base->legend()->setShow(true);
    base->legend()->setPlacement(didodave::Legend::Left);
    base->legend()->setStep(12000);
    if (didodave::GuiSettings::global_ != nullptr) {
        didodave::GuiSettings::global_->setCustomerTitle1(QStringLiteral("Customer: North field"));
        didodave::GuiSettings::global_->setCustomerTitle2(QStringLiteral("Well 7B, stage 3"));
    }
    base->dock()->raise();
    shoot(base, folder, QStringLiteral("plot-page-base"));
    shoot(&w, folder, QStringLiteral("main-window-plot-page"));
    // The same page with the legend floating over the view.
    base->legend()->setPlacement(didodave::Legend::Floating);
    base->legend()->setHeight(45);
    base->legend()->setX(62);
    base->legend()->setY(5);
    shoot(base, folder, QStringLiteral("plot-page-floating-legend"));
    base->legend()->setPlacement(didodave::Legend::Left);
    // The scale box around the squares, with its lines in the legend.
    if (didodave::PlotItemRegistry::global_ != nullptr) {
        if (didodave::PlotItem* box = didodave::PlotItemRegistry::global_->create(QStringLiteral("scalebox"), nullptr)) {
            box->setLabel(QStringLiteral("Scale box"));
            base->addPlotItem(box);
            shoot(base, folder, QStringLiteral("plot-page-scale-box"));
            // With the axis arrows along its edges from the minimum corner.
            if (auto* scaleBox = qobject_cast<didodave::PlotItemScaleBox*>(box)) {
                scaleBox->setShowAxes(true);
                shoot(base, folder, QStringLiteral("plot-page-scale-box-arrows"));
                scaleBox->setShowAxes(false);
            }
        }
    }

    // The project page's list of plot files: one saved, one with unsaved changes, one closed
    // and one gone from disk.
    if (didodave::ProjectPage* project = didodave::ProjectPage::global_) {
        QTemporaryDir files;
        didodave::PlotModule* module = w.plotModule();
        const auto page = [&](const char* name) {
            return module->createPlotPage(0, QDir(files.path()).absoluteFilePath(QString::fromLatin1(name)), false);
        };
        didodave::PlotPage* saved = page("Overview.plt");
        didodave::PlotPage* edited = page("Fracture front.plt");
        didodave::PlotPage* closed = page("Pressure.plt");
        didodave::PlotPage* gone = page("Old stage.plt");
        if (saved != nullptr && edited != nullptr && closed != nullptr && gone != nullptr) {
            edited->addPlotItem(new fraxotest::TestSquares);
            const QString gonePath = gone->fileName();
            module->destroyPlotPage(closed);
            module->destroyPlotPage(gone);
            QCoreApplication::processEvents();
            QFile::remove(gonePath);
            module->fileListModel()->closeFile(gonePath);
            project->setCurrentIndex(project->indexOf(module->pageList()->parentWidget()));
            project->activate();
            QCoreApplication::processEvents();
            shoot(project->parentWidget(), folder, QStringLiteral("project-page-plots"));
            module->destroyPlotPage(saved);
            module->destroyPlotPage(edited);
            QCoreApplication::processEvents();
            if (auto* setupDock = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"))) setupDock->raise();
            base->dock()->raise();
            base->setActive();
        }
    }

    // The same page in perspective from nearer, with the view's lines in the legend, and the
    // view pane showing that view; then the page goes back to its parallel view.
    {
        const didodave::View parallel = base->getView();
        base->getView().setViewMode(didodave::View::Model);
        base->getView().setDistance(2.0 * base->getView().radius());
        base->legend()->setViewInfo(true);
        base->properties().setJobTitle(QStringLiteral("Base: test squares in perspective"));
        emit base->contentsChanged();
        shoot(base, folder, QStringLiteral("plot-page-perspective-view-info"));
        shoot(w.plotModule()->controlPanel()->viewPane(), folder, QStringLiteral("control-panel-view-pane"));
        base->legend()->setViewInfo(false);
        base->getView() = parallel;
        emit base->contentsChanged();
    }

    // The same page cut by a wedge through the middle of the squares, which takes out the
    // quarter in front of both planes; the control panel with the squares selected, then the
    // wedge selected.
    {
        didodave::ControlPanelEntryPlotPage* panel = w.plotModule()->controlPanel();
        const didodave::CutPlaneObject* wedgeKind = didodave::CutPlaneRegistry::global_->find(QStringLiteral("Wedge"));
        didodave::CutPlaneObject* wedge = w.plotModule()->addCutPlane(wedgeKind);
        wedge->setOrigin(kavoro::DVect(2.0, 2.0, 0.0));
        base->properties().setJobTitle(QStringLiteral("Base: test squares cut by a wedge"));
        didodave::PlotItemList* list = panel->itemPane()->listOf(base);
        list->selectObject(squares);
        shoot(base, folder, QStringLiteral("plot-page-cut-plane"));
        shoot(panel->dock(), folder, QStringLiteral("control-panel-item-selected"));
        list->selectObject(wedge);
        shoot(panel->dock(), folder, QStringLiteral("control-panel-cut-plane-selected"));
        // The selected wedge seen at a slant, as the page draws it while it can be dragged: its
        // two half-planes over the squares, their edges and the angle handle in plane 2.
        const didodave::View square = base->getView();
        base->getView().setRotation(QQuaternion::fromEulerAngles(35.0f, 25.0f, 0.0f));
        emit base->contentsChanged();
        shoot(base, folder, QStringLiteral("plot-page-wedge-selected"));
        // An octant through the same point in its place, selected.
        base->removeCutPlane(wedge);
        const didodave::CutPlaneObject* octantKind = didodave::CutPlaneRegistry::global_->find(QStringLiteral("Octant"));
        didodave::CutPlaneObject* octant = w.plotModule()->addCutPlane(octantKind);
        octant->setOrigin(kavoro::DVect(2.0, 2.0, 0.0));
        base->properties().setJobTitle(QStringLiteral("Base: test squares cut by an octant"));
        list->selectObject(octant);
        shoot(base, folder, QStringLiteral("plot-page-octant-selected"));
        base->removeCutPlane(octant);
        base->properties().setJobTitle(QStringLiteral("Base: test squares cut by a wedge"));
        base->getView() = square;
        wedge = w.plotModule()->addCutPlane(wedgeKind);
        wedge->setOrigin(kavoro::DVect(2.0, 2.0, 0.0));
        list->selectObject(wedge);
        emit base->contentsChanged();
        // The rows of the page's settings at the foot of the list.
        for (const QString& settings : {QStringLiteral("Legend"), QStringLiteral("Display Settings"),
                                        QStringLiteral("Global Settings")}) {
            const QList<QTreeWidgetItem*> rows = list->findItems(settings, Qt::MatchExactly, 2);
            if (rows.size() != 1) {
                ++failures;
                continue;
            }
            list->setCurrentItem(rows.first());
            shoot(panel->dock(), folder,
                  QStringLiteral("control-panel-") + settings.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        }
        shoot(&w, folder, QStringLiteral("main-window-control-panel"));
        // Docked below the pages, the panes stand side by side and the information caption
        // reads down the pane's left edge.
        QDockWidget* dock = panel->dock();
        if (dock != nullptr) {
            const Qt::DockWidgetArea area = w.dockWidgetArea(dock);
            static_cast<QMainWindow&>(w).addDockWidget(Qt::BottomDockWidgetArea, dock);
            shoot(&w, folder, QStringLiteral("main-window-control-panel-below"));
            static_cast<QMainWindow&>(w).addDockWidget(area, dock);
        }
    }
    shootClipBox(w, folder, base);

    // The options dialog with each of its pages open in turn.
    {
        didodave::OptionsDialog d(&w);
        d.resize(620, 660);
        d.show();
        // Each image is named after its page's title ("&Startup" gives "startup").
        for (int i = 0; i < d.toolBox()->count(); ++i) {
            d.toolBox()->setCurrentIndex(i);
            const QString name = d.toolBox()->itemText(i).remove(QLatin1Char('&')).toLower();
            shoot(&d, folder, QStringLiteral("options-dialog-") + name);
        }
    }
    shootChartsAndProjects(w, folder);
    shootUnbreakableSprings(w, folder);
    shootClusterHistoryLocation(w, folder);
    shootSubLatticeStressContour(w, folder);
    shootStepCount(w, folder);
    shootLayoutRestore(w, folder, firstStartWidth);
    shootInstalledHelp(folder);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // In an installed tree (see shootInstalledHelp): only the help viewer, into the folder after the option.
    if (argc > 2 && qstrcmp(argv[1], kInstalledHelpOption) == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        return fraxotest::runWithApplication(argc, argv, [&] { return shootHelpInInstalledTree(folder); });
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    return fraxotest::runWithApplication(argc, argv, [&] { return takeAll(folder); });
}
