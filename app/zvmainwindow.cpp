#include "zvmainwindow.h"

#include "desktopfiletypes.h"
#include "fraxoversion.h"


#include "plotitems.h"
#include "common/aperturecaplink.h"
#include "common/modelread.h"
#include "cracks/plotitemsmicrocracks.h"
#include "lattice/sketch/plotitemsketchmodel.h"

#include "appglobals.h"
#include "modelinterface.h"
#include "modelmanager.h"
#include "zvmovieoptionstab.h"
#include "zvstartupoptionstab.h"
#include "featuretab.h"
#include "seamguiitem.h"
#include "setup/datasetchanges.h"
#include "setup/zvgui.h"
#include "zv.h"

#include "facade/latticeinterface.h"
#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "framework/src/kavoroapplication.h"
#include "framework/src/iconset.h"
#include "zvactionpictures.h"
#include "framework/src/informationbox.h"
#include "framework/src/kavoroapplication.h"
#include "framework/src/plotitemscalebox.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "framework/src/plotpageproperties.h"
#include "framework/src/legend.h"
#include "framework/src/userinterface.h"
#include "gravik005_64/guimodule.h"
#include "gravik005_64/guirangeelement.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/projectpage.h"
#include "plendor005_64/settingscheck.h"
#include "plendor005_64/wheelguard.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "pelmar005_64/threadpool.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QStatusBar>
#include <QLayout>
#include <QTabBar>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <limits>
#include <utility>

using voduzavavedur::Kernel;

ZvMainWindow* ZvMainWindow::global_ = nullptr;

voduzavavedur::ModelData* ZvMainWindow::modelData_ = nullptr;

ZvMainWindow::ZvMainWindow(QWidget* parent, bool selfAcknowledge)
    : KavoroMainWindow(QString(), 0, 0, QString(), QStringList(), parent), selfAcknowledge_(selfAcknowledge) {
    setObjectName(QStringLiteral("ZvMainWindow"));
    // The kernel works on a thread of its own: a run never holds up the window.  Everything
    // else the window asks of it happens while that thread is idle.
    kernel_ = new Kernel;
    kernelThread_ = new QThread;
    kernelThread_->setObjectName(QStringLiteral("kernel"));
    kernel_->moveToThread(kernelThread_);
    kernelThread_->start();
    modelReadGuard_ = std::make_unique<plotitems::KernelModelReadGuard>();
    global_ = this;

    adjustFrameworkMenus();
    // Framework notifications reach the window only through the framework's user-interface
    // object, which a window without an engine does not make.
    if (didodave::UserInterface::instance() != nullptr)
        connect(didodave::UserInterface::instance(), &didodave::UserInterface::notifySignal, this,
                &ZvMainWindow::notifySlot, Qt::QueuedConnection);

    // The plot module first, so that its pages are part of every project.
    plotModule_ = new didodave::PlotModule(this);
    // This program's movie page: frames follow the simulation time, not the cycle count.
    plotModule_->setMovieTabFactory([] { return new ZvMovieOptionsTab; });
    registerModule(plotModule_);
    // Every page shows the one model: a page made later (a new page, a chart's own page)
    // prints in its legend the step the Base page's prints until the next plot update.
    connect(plotModule_, &didodave::PlotModule::pageCreated, this, [this](didodave::PlotPage* page) {
        const didodave::PlotPage* base = plotModule_->basePage();
        if (base != nullptr && base != page && base->legend() != nullptr && page->legend() != nullptr)
            page->legend()->setStep(base->legend()->step());
    });
    if (didodave::PlotItemRegistry::global_ != nullptr) {
        didodave::PlotItemRegistry::global_->add(new didodave::PlotItemScaleBox);
        registerPlotItems(*didodave::PlotItemRegistry::global_);
    }
    // The editors of range elements (every kind is edited by the generic one).
    new didodave::GuiRangeElementRegistry(this);
    // What picked objects offer, and their information boxes with a back history.
    new didodave::TypeManager(this);

    // Until the set-up page lands, the window's centre shows what the model manager holds.
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("modelSummaryLbl"));
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setMargin(12);
    summary_->setTextFormat(Qt::RichText);
    // A few lines at the top of the centre: the plot pages below it are what the user looks
    // at, so they take the rest of the height.
    // A long path is cut at the right rather than widen the window past a small screen.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    setCentralWidget(summary_);

    modelData_ = &globalModelData();
    // A group colour chosen in a plot item (a cluster's colour in the history charts) is kept
    // in the model description's cluster colours and announced to the window's listeners.
    connect(&plotitems::GroupColors::instance(), &plotitems::GroupColors::groupColorChanged, this,
            &ZvMainWindow::onClusterColorChanged);
    zv_ = new Zv(this);
    modelManager_ = zv_->modelManager();
    modelInterface_ = new ModelInterface;
    connect(modelInterface_, &ModelInterface::recordingStopped, this, [this] {
        if (recordAviAction != nullptr && recordAviAction->isChecked()) recordAviAction->setChecked(false);
    });
    modelManager_->setModelInterface(modelInterface_);
    connect(modelManager_, &ModelManager::resetGui, this, &ZvMainWindow::onDatasetLoaded);
    connect(modelManager_, &ModelManager::runFinished, this, &ZvMainWindow::onRunFinished);
    createSetupPage();

    QSettings settings;
    sizeSetupOnShow_ = !settings.contains(QStringLiteral("Main Window/dock state"));
    settings.beginGroup(QStringLiteral("startup"));
    filesPath_ = settings.value(QStringLiteral("Path for Fraxo files"), QDir::currentPath()).toString();
    // Held to the Startup page's ranges: the file may say anything.
    refreshInterval_ = didodave::storedInteger(settings, QStringLiteral("Plot items refresh interval"), 2000, 1,
                                               std::numeric_limits<qint32>::max());
    refreshType_ = didodave::storedInteger(settings, QStringLiteral("Plot items update refresh type"), 0, 0, 1);
    autoSave_ = settings.value(QStringLiteral("Auto save model after simulation"), false).toBool();
    // Without a stored count the solver takes every processor the process may run on, which
    // is looked up again at every start: only a count the user chose is stored.
    threadsChosen_ = settings.contains(QStringLiteral("Number of threads"));
    noThreads_ = int(kavoro::ThreadPool::currentRunnableProcessors());
    setNoThreads(didodave::storedInteger(settings, QStringLiteral("Number of threads"),
                                         noThreads_, 1,
                                         ZvStartupOptionsTab::kMaxThreads));
    histSamplingInterval_ = didodave::storedInteger(settings, QStringLiteral("History sampling interval (cycles)"),
                                                    histSamplingInterval_, 1,
                                                    ZvStartupOptionsTab::kMaxHistSamplingInterval);
    settings.endGroup();

    connect(kernel_, &Kernel::updatePlot, this, &ZvMainWindow::onStepCountChanged);
    connect(kernel_, &Kernel::cycleStarted, this, [this] {
        runCycling_ = true;
        runStep_ = 0;
        refreshSummary();
    });
    setLayout(0);
    fillToolBarOnce();
    refreshSummary();
}

ZvMainWindow::~ZvMainWindow() {
    stopKernelThread();
    // A save that the user asks for here still finds the kernel and the set-up page.  The
    // question on closing has covered the dataset unless it changed since.
    if (closingAnswered_) zv_->setAnswered();
    else zv_->askToSaveChanges();
    // The kernel reports its teardown through the model manager's sink, which therefore goes
    // after it.
    delete kernel_;
    kernel_ = nullptr;
    delete kernelThread_;
    QSettings settings;
    settings.beginGroup(QStringLiteral("startup"));
    settings.setValue(QStringLiteral("Path for Fraxo files"), filesPath_);
    settings.setValue(QStringLiteral("Plot items refresh interval"), refreshInterval_);
    settings.setValue(QStringLiteral("Plot items update refresh type"), refreshType_);
    settings.setValue(QStringLiteral("Auto save model after simulation"), autoSave_);
    if (threadsChosen_) settings.setValue(QStringLiteral("Number of threads"), noThreads_);
    settings.setValue(QStringLiteral("History sampling interval (cycles)"), histSamplingInterval_);
    settings.endGroup();
    delete zv_;
    zv_ = nullptr;
    delete modelInterface_;
    modelInterface_ = nullptr;
    modelManager_ = nullptr;
    global_ = nullptr;
    modelData_ = nullptr;
}

void ZvMainWindow::stopKernelThread() {
    if (kernelThread_ == nullptr || !kernelThread_->isRunning()) return;
    // Boxes the kernel asks for from now on are logged: the GUI thread waits below.
    modelManager_->output().setClosing(true);
    Kernel* k = kernel_;
    QThread* gui = thread();
    QMetaObject::invokeMethod(k, [k] { k->setCanceled(true); }, Qt::QueuedConnection);
    // Once the kernel's thread is back in its event loop, it hands the kernel back.
    QMetaObject::invokeMethod(k, [k, gui] { k->moveToThread(gui); }, Qt::QueuedConnection);
    kernelThread_->quit();
    // A box the kernel's thread asked for just before the closing flag was set waits for this
    // thread: keep delivering such requests until the kernel's thread has ended.
    while (!kernelThread_->wait(QDeadlineTimer(50))) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ZvMainWindow::setNoThreads(int n) {
    noThreads_ = n;
    // The worker pool serves the kernel's thread: it is resized there, where no parallel loop
    // can be in flight at that moment.
    if (kernel_ != nullptr && kernelThread_ != nullptr && kernelThread_->isRunning()) {
        Kernel* k = kernel_;
        QMetaObject::invokeMethod(k, [k, n] { k->setNoThreads(n); }, Qt::QueuedConnection);
    } else if (voduzavavedur::LatticeInterface::me_ != nullptr) {
        voduzavavedur::LatticeInterface::me_->setNoThreads(n);
    }
}

didodave::OptionsTab* ZvMainWindow::createStartupOptionsTab(QWidget* parent) {
    ZvStartupOptionsTab::RunOptions current;
    current.loadPlotItems = loadPlotItems();
    current.autoSave = autoSave();
    current.interval = refreshInterval();
    current.intervalType = refreshType();
    current.noThreads = noThreads();
    current.histSamplingInterval = histSamplingInterval();
    return new ZvStartupOptionsTab(
        this, current,
        [this](const ZvStartupOptionsTab::RunOptions& edited) {
            setRefreshInterval(edited.interval);
            setRefreshType(edited.intervalType);
            setLoadPlotItems(edited.loadPlotItems);
            setAutoSave(edited.autoSave);
            // Stores the count and sizes the solver's worker pool and its OpenMP thread count;
            // a count the user changed is kept for later starts.
            if (edited.noThreads != noThreads_) threadsChosen_ = true;
            setNoThreads(edited.noThreads);
            setHistSamplingInterval(edited.histSamplingInterval);
        },
        parent);
}

// ---- Menus and actions ----

void ZvMainWindow::adjustFrameworkMenus() {
    const auto removeMatching = [](QMenu* menu, const QStringList& parts) {
        const QList<QAction*> entries = menu->actions();
        for (QAction* a : entries)
            for (const QString& part : parts)
                if (parts.isEmpty() || a->text().contains(part, Qt::CaseInsensitive)) {
                    menu->removeAction(a);
                    break;
                }
    };
    // File: emptied; the product's entries follow in the user-interface step.
    for (QAction* a : fileMenu()->actions()) fileMenu()->removeAction(a);
    fileMenu()->addSeparator();

    removeMatching(layoutMenu(), {QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("ingle"),
                                  QStringLiteral("Wide")});
    layoutMenu()->addAction(QStringLiteral("&Restore"), this, &ZvMainWindow::restoreOriginalLayout);

    removeMatching(toolsMenu(), {QStringLiteral("Register with desktop"), QStringLiteral("Test")});
    // An entry without a picture passes nullptr.
    const auto addTool = [this](const QString& text, const QString& tip, const char* picture,
                                void (ZvMainWindow::*signal)()) {
        QAction* a = toolsMenu()->addAction(picture != nullptr ? QIcon(QString::fromLatin1(picture)) : QIcon(), text);
        a->setToolTip(tip);
        a->setWhatsThis(tip);
        connect(a, &QAction::triggered, this, signal);
    };
    toolsMenu()->addSeparator();
    addTool(QStringLiteral("Batch simulation..."), QStringLiteral("Runs a batch simulation"), zvactionpictures::kBatch,
            &ZvMainWindow::batchSimulate);
    toolsMenu()->addSeparator();
    addTool(QStringLiteral("Parametric study..."), QStringLiteral("Invoke Parametric Study dialog"),
            zvactionpictures::kParametricStudy, &ZvMainWindow::emitInvokeParamStudyDlg);
    toolsMenu()->addSeparator();
    addTool(QStringLiteral("Test sub-lattice activation..."), QStringLiteral("Activates a sub-lattice zone for testing"),
            nullptr, &ZvMainWindow::activateZone);
    addTool(QStringLiteral("Test sub-lattice connectivity..."), QStringLiteral("Test sub-lattice connectivity"), nullptr,
            &ZvMainWindow::testSubConnectivity);

    auto* resources = new QMenu(QStringLiteral("&Resources"), this);
    resources->setObjectName(QStringLiteral("resourcesMenu"));
    menuBarWidget()->insertMenu(layoutMenu()->menuAction(), resources);
    menuBarWidget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const struct {
        const char* text;
        const char* picture;
        void (ZvMainWindow::*signal)();
    } entries[] = {
        {"&Conductivity curves...", zvactionpictures::kConductivityCurves, &ZvMainWindow::emitConductivityCurves},
        {"&Cluster Design...", zvactionpictures::kClusterDesign, &ZvMainWindow::emitEditClusterDesign},
        {"&Fluid...", zvactionpictures::kEditFluid, &ZvMainWindow::emitEditFluid},
        {"&Materials...", zvactionpictures::kEditRock, &ZvMainWindow::emitEditRock},
        {"&Pumping Schedule...", zvactionpictures::kPumpingSchedule, &ZvMainWindow::emitEditPumpingSchedule},
        {"&Simulation Sequence Design...", zvactionpictures::kSimSequenceDesign,
         &ZvMainWindow::emitEditResourceSimSeqDesign},
        {"&Stage Design...", zvactionpictures::kStageDesign, &ZvMainWindow::emitEditResourceStageDesign}};
    for (const auto& e : entries) {
        QAction* a = resources->addAction(QIcon(QString::fromLatin1(e.picture)), QString::fromLatin1(e.text));
        connect(a, &QAction::triggered, this, e.signal);
    }

    // The about entries' picture, highlighted under the pointer, as the framework's own carry.
    const QIcon aboutIcon = didodave::icons::normalActive(didodave::icons::kAboutNormal, didodave::icons::kAboutActive);
    for (QAction* a : helpMenu()->actions())
        if (a->menu() != nullptr)
            a->menu()->addAction(aboutIcon, QStringLiteral("About Voro++"), this, &ZvMainWindow::aboutVoro);
    removeMatching(helpMenu(), {QStringLiteral("Modifications")});
    // The installed desktop guide, in the program's help viewer.
    QAction* guide = new QAction(QStringLiteral("&Desktop guide"), helpMenu());
    guide->setObjectName(QStringLiteral("desktopGuideAction"));
    guide->setShortcut(QKeySequence::HelpContents);
    guide->setToolTip(QStringLiteral("Desktop guide"));
    guide->setWhatsThis(QStringLiteral("Opens the guide to the desktop program"));
    connect(guide, &QAction::triggered, this, [] {
        if (auto* app = didodave::KavoroApplication::instance()) app->showHelp(QStringLiteral("desktop.md"));
    });
    helpMenu()->addAction(guide);
}

void ZvMainWindow::createActions() {
    toolBarActions_.clear();
    const auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        toolBarActions_ << s;
    };
    const auto make = [this](const QString& text, const char* name, const char* picture) {
        auto* a = new QAction(QIcon(QString::fromLatin1(picture)), text, this);
        a->setObjectName(QString::fromLatin1(name));
        toolBarActions_ << a;
        return a;
    };
    resetModelAction = make(QStringLiteral("Reset model"), "resetModelAction", zvactionpictures::kResetModel);
    connect(resetModelAction, &QAction::triggered, this, &ZvMainWindow::resetModel);
    separator();
    newDatasetAction = make(QStringLiteral("New dataset"), "newDatasetAction", zvactionpictures::kNewDataset);
    connect(newDatasetAction, &QAction::triggered, this, &ZvMainWindow::onNewDataset);
    loadDatasetAction = make(QStringLiteral("Load dataset"), "loadDatasetAction", zvactionpictures::kLoadDataset);
    connect(loadDatasetAction, &QAction::triggered, this, &ZvMainWindow::onLoadDataset);
    saveDatasetAction = make(QStringLiteral("Save dataset"), "saveDatasetAction", zvactionpictures::kSaveDataset);
    connect(saveDatasetAction, &QAction::triggered, this, &ZvMainWindow::saveDataset);
    separator();
    startSimulationAction = make(QStringLiteral("&Start simulation"), "startSimulationAction",
                                 zvactionpictures::kStartSimulation);
    connect(startSimulationAction, &QAction::triggered, this, &ZvMainWindow::onStartSimulation);
    stopSimulationAction = make(QStringLiteral("&Stop simulation"), "stopSimulationAction",
                                zvactionpictures::kStopSimulation);
    connect(stopSimulationAction, &QAction::triggered, this, &ZvMainWindow::onStopSimulation);
    resetLatticeAction = make(QStringLiteral("&Reset spring counters, displacements"), "resetLatticeAction",
                              zvactionpictures::kResetLattice);
    connect(resetLatticeAction, &QAction::triggered, this, &ZvMainWindow::onResetLattice);
    separator();
    recordAviAction = make(QStringLiteral("Record AVI"), "recordAviAction", zvactionpictures::kRecordAvi);
    recordAviAction->setCheckable(true);
    connect(recordAviAction, &QAction::toggled, this, &ZvMainWindow::recordAVI);
    QAction* capture = make(QStringLiteral("Capture screen"), "captureScreenAction", zvactionpictures::kCaptureScreen);
    connect(capture, &QAction::triggered, this, &ZvMainWindow::captureScreen);
    separator();
    QAction* rock = make(QStringLiteral("Edit rock properties"), "editRockAction", zvactionpictures::kEditRock);
    connect(rock, &QAction::triggered, this, &ZvMainWindow::emitEditRock);
    QAction* fluid = make(QStringLiteral("Edit fluid properties"), "editFluidAction", zvactionpictures::kEditFluid);
    connect(fluid, &QAction::triggered, this, &ZvMainWindow::emitEditFluid);
    separator();
    QAction* batch = make(QStringLiteral("Batch simulation..."), "batchAction", zvactionpictures::kBatch);
    connect(batch, &QAction::triggered, this, &ZvMainWindow::batchSimulate);
    QAction* study = make(QStringLiteral("Parametric study"), "paramStudyAction", zvactionpictures::kParametricStudy);
    connect(study, &QAction::triggered, this, &ZvMainWindow::emitInvokeParamStudyDlg);
    separator();
}

void ZvMainWindow::onRockPropertyChanged() {
    if (setupPage_ != nullptr) setupPage_->onRockPropertyChanged();
}

void ZvMainWindow::onFluidPropertyChanged() {
    if (setupPage_ != nullptr) setupPage_->onFluidPropertyChanged();
}

void ZvMainWindow::onPermFunctionConductivityCurvesChanged() {
    if (setupPage_ != nullptr) setupPage_->onPermFunctionConductivityCurvesChanged();
}

void ZvMainWindow::createMenus() {
    QMenu* file = fileMenu();
    file->addSeparator();
    const auto describe = [](QAction* a, const char* tip, const char* help) {
        a->setToolTip(QString::fromLatin1(tip));
        a->setWhatsThis(QString::fromLatin1(help));
    };
    if (loadDatasetAction != nullptr) {
        describe(loadDatasetAction, "Load dataset", "Loads model data from XML file");
        file->addAction(loadDatasetAction);
    }
    if (saveDatasetAction != nullptr) {
        describe(saveDatasetAction, "Save dataset", "Saves model data into a XML file");
        file->addAction(saveDatasetAction);
    }
    saveDatasetAsAction = file->addAction(QStringLiteral("Save &dataset as..."), this, &ZvMainWindow::onSaveDatasetAs);
    saveDatasetAsAction->setObjectName(QStringLiteral("saveDatasetAsAction"));
    describe(saveDatasetAsAction, "Save dataset as", "Saves model data into a XML file");
    file->addSeparator();
    loadStateAction = file->addAction(QStringLiteral("Load &state..."), this, &ZvMainWindow::onLoadState);
    loadStateAction->setObjectName(QStringLiteral("loadStateAction"));
    describe(loadStateAction, "Load state",
             "Loads a .xml file and the associated .sav file. Restores the state of the model only.");
    saveStateAction = file->addAction(QStringLiteral("Save &State..."), this, &ZvMainWindow::onSaveState);
    saveStateAction->setObjectName(QStringLiteral("saveStateAction"));
    describe(saveStateAction, "Save state",
             "Saves a .xml file and the associated .sav file. Saves the state of the model only.");
    file->addSeparator();
    saveResultFileAction = file->addAction(QStringLiteral("Save &Results file..."), this, &ZvMainWindow::onSaveResultFile);
    saveResultFileAction->setObjectName(QStringLiteral("saveResultFileAction"));
    describe(saveResultFileAction, "Save results file",
             "Saves a .xml file and the associated .sav file. The .sav file will contain only broken springs and "
             "cannot be recycled.");
    file->addSeparator();
    if (startSimulationAction != nullptr) {
        describe(startSimulationAction, "Simulate", "Start simulation");
        file->addAction(startSimulationAction);
    }
    if (stopSimulationAction != nullptr) {
        stopSimulationAction->setEnabled(false);
        describe(stopSimulationAction, "Stop simulation", "Stops a simulation");
    }
    file->addSeparator();
    // Every entry of the two submenus: its text, tool tip (none for the sub-lattice exports),
    // what's-this help and the window's signal it emits.
    struct Entry {
        const char* text;
        const char* tip;
        const char* help;
        void (ZvMainWindow::*signal)();
    };
    const auto addEntries = [this, &describe](QMenu* menu, std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) {
            if (e.text == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromLatin1(e.text));
            describe(a, e.tip, e.help);
            connect(a, &QAction::triggered, this, e.signal);
        }
    };
    addEntries(file->addMenu(QStringLiteral("&Export data...")),
               {{"&Clusters", "Export cluster location, injection rate and fluid pressure",
                 "Export cluster location, injection rate and fluid pressure to a CSV file",
                 &ZvMainWindow::exportClusters},
                {"&Displacement history", "Export displacement history",
                 "Exports displacement history data to a CSV file", &ZvMainWindow::exportDispHistory},
                {"&Fluid elements (pre-existing joints/DFN)...",
                 "Export fluid element location, fluid pressure, proppant concentration, aperture and conductivity",
                 "Export fluid element (pre-existing joint/DFN) location, fluid pressure, proppant concentration, "
                 "aperture and conductivity to a CSV file",
                 &ZvMainWindow::exportFluidElements},
                {"&History...", "Export history", "Exports history data to a CSV file", &ZvMainWindow::exportHistory},
                {"&Joint normal displacement", "Export joint normal displacement",
                 "Exports joint normal displacement to a CSV file", &ZvMainWindow::exportJointDisplacement},
                {"Matri&x (intact springs)...", "Export matrix location, matrix pressure and temperature",
                 "Export matrix(intact springs) location, matrix pressure and temperature to a CSV file",
                 &ZvMainWindow::exportMatrix},
                {"&Microcracks ...",
                 "Exports microcracks location, fluid pressure, reset counter, time create, proppant concentration, "
                 "aperture and conductivity",
                 "Exports microcracks location, fluid pressure, reset counter, time create, proppant concentration, "
                 "aperture and conductivity to a CSV file",
                 &ZvMainWindow::exportMicrocracks},
                {"&Microseismicity...", "Export Microseismicity (X,Y,Z, time, type, moment and magnitude)",
                 "Export Microseismicity (X,Y,Z, time, type, moment and magnitude) to a CSV file",
                 &ZvMainWindow::exportAcousticEmissions},
                {"&Nodes", "Export nodes location, displacement and velocity",
                 "Export nodes location, displacement and velocity to a CSV file", &ZvMainWindow::exportNodes},
                {"&Pipes", "Export pipe location and flow rate", "Export pipe location and flow rate to a CSV file",
                 &ZvMainWindow::exportPipes},
                {"&Sub-lattice nodes", "", "Export Sub-lattice nodes to a CSV file", &ZvMainWindow::exportSBNodes},
                {"&Sub-lattice springs", "", "Export Sub-lattice springs to a CSV file",
                 &ZvMainWindow::exportSBSprings}});
    file->addSeparator();
    QAction* grid = file->addAction(QStringLiteral("&Create export grid..."));
    describe(grid, "Create export grid", "Create export grid");
    connect(grid, &QAction::triggered, this, &ZvMainWindow::createExportGrid);
    file->addSeparator();
    addEntries(file->addMenu(QStringLiteral("&Import data...")),
               {{"DFN from a file in &XML format", "Import DFN from a file in XML format",
                 "Imports DFN joint sets from a XML file", &ZvMainWindow::importDFN},
                {"DFN from a file in &CSV (Kavoro-SKEV) format", "Import DFN from a file in ascii format",
                 "Imports DFN joint sets from a CSV (Kavoro-SKEV) formatted file", &ZvMainWindow::importJoints},
                {"DFN from a file in &FRACMAN format", "DFN from a file in FRACMAN format",
                 "Imports DFN joint sets from a FRACMAN file", &ZvMainWindow::importFracman},
                {nullptr, nullptr, nullptr, nullptr},
                {"DFN and Seams from a D&XF file", "Import DFN and Seams form a file DXF format",
                 "Imports DFN and seams created in a DXF formatted file", &ZvMainWindow::importDXFData},
                {nullptr, nullptr, nullptr, nullptr},
                {"Microseismic events", "Import microseismic events", "Import microseismic events from a .CSV file",
                 &ZvMainWindow::importMicroseismicEvents}});
    file->addSeparator();
    // The application's quit closes the windows first, so that the window's question about
    // unsaved work and its refusal during a run still come, and quits only when they closed.
    file->addAction(QStringLiteral("&Quit"), didodave::KavoroApplication::instance(),
                    &didodave::KavoroApplication::quit);
}

void ZvMainWindow::fillToolBarOnce() {
    if (toolBarFilled_ || moduleToolBar() == nullptr || toolBarActions_.isEmpty()) return;
    // The product's commands show their texts, which stay readable, not their pictures (the
    // menus show those): they get a row of their own below the menus.
    insertToolBarBreak(moduleToolBar());
    moduleToolBar()->addActions(toolBarActions_);
    moduleToolBar()->addSeparator();
    moduleToolBar()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBarFilled_ = true;
}

void ZvMainWindow::onPageActivated(didodave::IPage* page) {
    // The first page activated fills the plot tool bar with its actions, icons only; every
    // page offers the same plot module's actions, so later activations leave it.
    if (plotToolBar_ == nullptr && page != nullptr) {
        plotToolBar_ = new QToolBar(QStringLiteral("Plot"), this);
        plotToolBar_->setObjectName(QStringLiteral("PlotToolBar"));
        plotToolBar_->setIconSize(QSize(16, 16));
        // A row of its own below the others: the rows above are full of menus and commands.
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, plotToolBar_);
        page->fillToolBar(plotToolBar_);
    }
    fillToolBarOnce();
}

bool ZvMainWindow::initializeUserInterface() {
    if (!KavoroMainWindow::initializeUserInterface()) return false;
    // The project page, a tab behind the set-up page on the left: the lists of the project's
    // files, which the modules fill while they are set up.
    {
        auto* dock = new didodave::KavoroDockWidget(QStringLiteral("Project"), this);
        dock->setObjectName(QStringLiteral("ProjectDock"));
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        dock->setWidget(new didodave::ProjectPage(dock));
        auto* setupDock = findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
        addDockWidget(dock, setupDock);
        if (setupDock != nullptr) setupDock->raise();
    }
    plotModule_->setupModule(newItemMenu());
    // The Control Panel joins the set-up page's column on the left, as a tab behind it: the
    // plot pages then have the rest of the window's width, which is where a user looks.
    if (auto* setupDock = findChild<QDockWidget*>(QStringLiteral("modelSetupDock")))
        if (auto* panelDock = findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"))) {
            tabifyDockWidget(setupDock, panelDock);
            setupDock->raise();
        }
    createActions();
    createMenus();
    updateWindowTitle(QString());
    fillToolBarOnce();
    // Every dock and tool bar of the window is in place: Layout > Restore comes back to this.
    builtLayout_ = saveState(0);
    return true;
}

QStringList ZvMainWindow::loadPlugins() { return kernel_->loadSpringModels(3, 0); }

void ZvMainWindow::defaultLayout(QByteArray& state) {
    QFile file(QStringLiteral(":/gui/default.layout"));
    if (!file.open(QIODevice::ReadOnly)) return;
    QDataStream stream(&file);
    stream >> state;
}

void ZvMainWindow::applyLayoutPreset(int preset) { setLayout(preset); }

void ZvMainWindow::setLayout(int layout) {
    QByteArray state;
    defaultLayout(state);
    // Without a layout resource, the arrangement the window was built with is the one to come
    // back to; before the user-interface step there is nothing to arrange yet.
    if (state.isEmpty()) state = builtLayout_;
    if (state.isEmpty()) return;
    // The plot pages the user looks at stay in front of the pages they share their tabs with:
    // the arrangement brings back the places, not the page last raised when it was saved.
    QList<QPointer<didodave::PlotPage>> shown;
    for (didodave::PlotPage* page : didodave::PlotPage::registry())
        if (page->dock() != nullptr && page->dock()->isVisible() && !page->dock()->visibleRegion().isEmpty())
            shown << page;
    if (!restoreState(state, 0)) {
        didodave::warning(this, QStringLiteral("Restoring layout"), QStringLiteral("Unable to restore layout"));
        return;
    }
    for (didodave::GuiModule* module : getModuleList()) module->applyLayoutPreset(layout);
    for (const QPointer<didodave::PlotPage>& page : shown)
        if (page != nullptr && page->dock() != nullptr) page->dock()->raise();
    hideEmptyTabBars();
    // The docks come back as they were built, at the widths of a first start: the arrangement
    // was saved before the window had its size, and the column it restores would keep the
    // width that docks moved beside the pages had given it.  The width is set once the
    // restored arrangement has been laid out.
    if (isVisible()) QTimer::singleShot(0, this, [this] { sizeSetupDock(true); });
}

void ZvMainWindow::hideEmptyTabBars() {
    // Restoring the arrangement and tabbing the pages together again can leave a tab bar of the
    // window's own that holds no tab, shown where the pages' tabs are: above them, it takes the
    // clicks meant for their tabs.  The arrangement is laid out first, so that no bar it is
    // about to give tabs to is hidden.
    if (layout() != nullptr) layout()->activate();
    for (QTabBar* bar : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        if (bar->count() == 0) bar->hide();
}

// ---- Run state ----

void ZvMainWindow::setSimulationRunning(bool running) {
    // A run that neither a Start of this window nor a batch step began adds steps the window
    // does not see.  A batch step says it runs twice (for the step, then for its run).
    if (running && !simulationRunning_) {
        runFromStart_ = startPending_;
        if (!runFromStart_) modelStepsKnown_ = false;
    }
    startPending_ = false;
    const bool ended = simulationRunning_ && !running;
    simulationRunning_ = running;
    if (ended) refreshSummary();
    const auto set = [](QAction* a, bool on) {
        if (a != nullptr) a->setEnabled(on);
    };
    set(resetModelAction, !running);
    set(startSimulationAction, !running);
    set(stopSimulationAction, running);
    set(resetLatticeAction, startSimulationAction != nullptr && startSimulationAction->isEnabled());
    for (QAction* a : {newDatasetAction, loadDatasetAction, saveDatasetAction, saveDatasetAsAction, loadStateAction,
                       saveStateAction, saveResultFileAction})
        set(a, !running);
}

void ZvMainWindow::enableModelActions(bool enable) {
    for (QAction* a : {resetLatticeAction, resetModelAction, newDatasetAction, loadDatasetAction, saveDatasetAction,
                       saveDatasetAsAction, startSimulationAction, loadStateAction, saveStateAction,
                       saveResultFileAction})
        if (a != nullptr) a->setEnabled(enable);
}

void ZvMainWindow::onStartSimulation() {
    // The actions switch to the running state when the run begins (the model manager says so),
    // not while the run dialog is open: until it is accepted nothing runs.
    prepareCountedRun();
    emit startSimulation();
    refreshSummary();
}

void ZvMainWindow::prepareCountedRun() {
    lastStep_ = 0;
    runCycling_ = false;
    runStep_ = 0;
    // A run that builds the model brings it into view once it has steps; a continuation
    // leaves the view as the user has it.
    fitOnFirstStep_ = kernel_ == nullptr || kernel_->getGlobal() == nullptr;
    runBuildsModel_ = fitOnFirstStep_;
    startPending_ = true;
    modelReadPending_ = false;
    stopRequested_ = false;
}

void ZvMainWindow::onStopSimulation() {
    if (recordAviAction != nullptr) recordAviAction->setChecked(false);
    if (modelManager_ != nullptr && modelManager_->isRunning()) {
        stopRequested_ = true;
        // The run is still unwinding on the kernel's thread: the dataset and run actions come
        // back when it has returned, so nothing touches the model meanwhile.
        if (stopSimulationAction != nullptr) stopSimulationAction->setEnabled(false);
    } else {
        setSimulationRunning(false);
    }
    emit stopSimulation();
}

void ZvMainWindow::setModified(bool modified) {
    projectModified_ = modified;
    showModifiedMark();
}

bool ZvMainWindow::hasChanges(bool& modelChanged, bool& projectChanged) {
    modelChanged = false;
    projectChanged = projectModified_ || datasetModified_;
    return projectChanged;
}

namespace {
// The dataset a project file stands for: a dataset itself, or the dataset whose page state the
// file is ("<name>.prj" beside "<name>.xml", or beside "<name>" for a dataset named with an
// extension of its own); empty for a project file of no dataset.  A page state whose dataset
// is there but is no regular file (a pipe, a device, a folder) gives that dataset in
// notRegular instead.
QString datasetOfProject(const QString& path, QString* notRegular = nullptr) {
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) return info.absoluteFilePath();
    if (info.suffix().compare(QLatin1String("prj"), Qt::CaseInsensitive) != 0) return {};
    const QString base = info.absoluteFilePath().chopped(4);
    for (const QString& candidate : {base + QStringLiteral(".xml"), base + QStringLiteral(".XML"), base})
        if (candidate != base || !QFileInfo(base).suffix().isEmpty()) {
            const QFileInfo dataset(candidate);
            if (dataset.isFile()) return candidate;
            if (dataset.exists() && notRegular != nullptr && notRegular->isEmpty()) *notRegular = candidate;
        }
    return {};
}
} // namespace

// A run or an edit not saved is not thrown away without the closing question's answer.
void ZvMainWindow::onLoadDataset() {
    if (!querySaveChanges()) emit loadDataset(true);
}

void ZvMainWindow::onLoadState() {
    if (querySaveChanges() || modelManager_ == nullptr) return;
    // The pages stay with the state loaded, but the files of the dataset before that no page
    // shows are not the new one's: they leave the plot-file list, and so its page state.
    const QMetaObject::Connection loaded = connect(modelManager_, &ModelManager::datasetPathChanged, this, [this] {
        if (plotModule_ == nullptr) return;
        didodave::FileListModel* files = plotModule_->fileListModel();
        const QStringList open = files->getOpenFiles();
        for (int row = files->rowCount() - 1; row >= 0; --row)
            if (!open.contains(files->getPath(row))) files->removeFile(files->getPath(row));
    });
    emit loadDataset(false);
    disconnect(loaded);
}

void ZvMainWindow::onNewDataset() {
    if (!querySaveChanges()) emit newDataset();
}

void ZvMainWindow::onFileNew() {
    if (modelManager_ == nullptr || querySaveChanges()) return;
    emit newDataset();
    modelManager_->saveDatasetAsFrom(QSettings().value(QStringLiteral("ZvGui/path")).toString(), true);
}

bool ZvMainWindow::saveChangesAs() {
    if (modelManager_ == nullptr) return false;
    return modelManager_->saveDatasetAsFrom(
        currentDatasetPath.isEmpty() ? QSettings().value(QStringLiteral("ZvGui/path")).toString() : currentDatasetPath,
        true);
}

bool ZvMainWindow::projectHasName() const { return !currentDatasetPath.isEmpty(); }

bool ZvMainWindow::saveChanges() {
    if (modelManager_ == nullptr || currentDatasetPath.isEmpty()) return saveChangesAs();
    // Save dataset, with its pages; a failed write leaves the dataset marked modified.
    modelManager_->saveDataset();
    return !modelManager_->isChanged();
}

QString ZvMainWindow::openProjectFilter() const {
    return QStringLiteral("Fraxo v3.0 (*.xml);;") + didodave::KavoroMainWindow::openProjectFilter();
}

bool ZvMainWindow::openProject(const QString& path) {
    QString notRegular;
    const QString dataset = datasetOfProject(path, &notRegular);
    if (dataset.isEmpty() && !notRegular.isEmpty()) {
        // Titled as the framework's own reports of a project file that does not open.
        const didodave::KavoroApplication* app = didodave::KavoroApplication::instance();
        didodave::warning(this, app != nullptr ? app->displayName() : didodave::Application::getDialogTitle(),
                          QStringLiteral("%1 is the page state of the dataset %2, which is not a regular file.")
                              .arg(QFileInfo(path).absoluteFilePath(), notRegular));
        return false;
    }
    if (dataset.isEmpty()) return didodave::KavoroMainWindow::openProject(path);
    return modelManager_ != nullptr && modelManager_->openDataset(dataset, true);
}

QList<didodave::win32::DesktopXmlType> ZvMainWindow::desktopXmlTypes() const { return {fraxo::datasetDesktopType()}; }

void ZvMainWindow::chooseStartupProject(bool argumentsProcessed) {
    if (startupFile_.isEmpty()) {
        didodave::KavoroMainWindow::chooseStartupProject(argumentsProcessed);
        return;
    }
    // A file that does not open is reported as at Open Project; the window keeps the new
    // dataset it started with.
    openProject(std::exchange(startupFile_, QString()));
}

void ZvMainWindow::updateWindowTitle(const QString& fileName) {
    QString title = QStringLiteral("Fraxo %1 %2%3").arg(QStringLiteral(FRAXO_VERSION), QStringLiteral("(64bit)"), QString());
    if (!fileName.isEmpty()) title += QStringLiteral(" - ") + fileName;
    setWindowTitle(title + QStringLiteral("[*]"));
    showModifiedMark();
    refreshSummary();
}

void ZvMainWindow::fitPlotPagesToModel() {
    for (didodave::PlotPage* page : didodave::PlotPage::registry()) page->fitViewToModel();
}

void ZvMainWindow::giveBasePageItsFirstItems() {
    didodave::PlotPage* base = plotModule_ != nullptr ? plotModule_->basePage() : nullptr;
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    if (base == nullptr || registry == nullptr || !base->plotItems().isEmpty()) return;
    // The model as it is set up, and the cracks as they grow while it runs.
    for (const char* type : {PlotItemSketchModel::kTypeName, PlotItemsMicroCracks::kTypeName}) {
        const didodave::PlotItem* prototype = registry->find(QString::fromLatin1(type));
        if (prototype == nullptr) continue;
        didodave::PlotItem* item = prototype->safeClone(nullptr);
        if (item == nullptr) continue;
        if (item->label().isEmpty()) item->setLabel(item->displayName());
        base->addPlotItem(item);
    }
    // Seen at a slant: straight from the front a vertical fracture shows as a line.
    if (base->fitViewToModel()) {
        base->getView().rotate(25.0, -40.0);
        emit base->contentsChanged();
    }
}

void ZvMainWindow::showDatasetWithoutPages() {
    // The previous dataset's pages, items and legend entries are not this one's: the pages
    // close, and the Base page starts empty with the first items of every dataset.
    closeProject();
    // The Base page's titles and legend settings start from the program's defaults too.
    if (didodave::PlotPage* base = plotModule_ != nullptr ? plotModule_->basePage() : nullptr;
        base != nullptr && didodave::PlotPageProperties::global_ != nullptr)
        base->properties().copy(*didodave::PlotPageProperties::global_);
    giveBasePageItsFirstItems();
    if (plotModule_ != nullptr) plotModule_->markBaseUnchanged();
    setModified(false);
}

void ZvMainWindow::onDatasetLoaded() {
    // How the previous dataset's last run ended says nothing about this one, nor do the
    // groups its items labelled.
    lastRun_.clear();
    // The model of the dataset before goes; the one read next (if any) is the saved one's.
    modelSteps_ = 0;
    modelStepsKnown_ = false;
    restoredModel_ = false;
    modelReadPending_ = true;
    plotitems::GroupColors::instance().announceNewDataset();
    // Nothing here is the user's change of the pages: the project stays as modified as it was.
    const bool pagesModified = plotModule_ != nullptr && plotModule_->isModified();
    const bool projectModified = projectModified_;
    fitPlotPagesToModel();
    // An empty Base page shows the dataset and its cracks; a page state read after this
    // replaces what it holds.
    giveBasePageItsFirstItems();
    if (plotModule_ != nullptr && !pagesModified) plotModule_->markBaseUnchanged();
    projectModified_ = projectModified;
    showModifiedMark();
    refreshSummary();
}

void ZvMainWindow::onStepCountChanged(int stepCount) {
    // The first step of a new model shows it whole, from the direction the user chose.
    if (fitOnFirstStep_ && stepCount > 0) {
        fitOnFirstStep_ = false;
        for (didodave::PlotPage* page : didodave::PlotPage::registry()) page->fitViewToModel(true);
    }
    lastStep_ = stepCount;
    if (runCycling_) runStep_ = stepCount;
    // Every page shows the one model: each legend prints the step its picture shows.
    for (didodave::PlotPage* page : didodave::PlotPage::registry())
        if (page->legend() != nullptr) page->legend()->setStep(static_cast<quint64>(stepCount));
    if (modelManager_ != nullptr && modelManager_->isRunning() && summary_ != nullptr) refreshSummary();
}

QString ZvMainWindow::simulatedTimeText() const {
    const double seconds = kernel_ != nullptr ? kernel_->simulationTime() : 0.0;
    if (globalModelData().useFieldUnits) return QStringLiteral("%1 min").arg(QString::number(seconds / 60.0, 'g', 6));
    return QStringLiteral("%1 s").arg(QString::number(seconds, 'g', 6));
}

void ZvMainWindow::onRunFinished(const QString& result) {
    const QString time = simulatedTimeText();
    QString ending;
    if (!result.isEmpty()) ending = QStringLiteral("failed: %1").arg(result);
    // Stopped from the window, or from the batch steps window (which cancels the kernel).
    else if (stopRequested_ || kernel_->canceled()) ending = QStringLiteral("stopped by the user at %1").arg(time);
    else ending = QStringLiteral("ended at %1").arg(time);
    lastRun_ = ending.toHtmlEscaped();
    stopRequested_ = false;
    // The solver counts the steps of each run from its first: the model's total is the window's.
    if (runFromStart_) {
        const quint64 steps = kernel_->stepCount();
        if (kernel_->getGlobal() == nullptr) {
            modelStepsKnown_ = false;
        } else if (runBuildsModel_) {
            modelSteps_ = steps;
            modelStepsKnown_ = true;
        } else if (modelStepsKnown_) {
            modelSteps_ += steps;
        }
        restoredModel_ = false;
    }
    runFromStart_ = false;
    // The status bar tells the user the run is over, whichever page they look at.
    statusBar()->showMessage(QStringLiteral("Simulation %1 (%2)")
                                 .arg(ending, stepsText(QStringLiteral("in this run"), QStringLiteral("since the model was built"))));
    refreshSummary();
}

QString ZvMainWindow::stepsText(const QString& lastRun, const QString& sinceBuilt) const {
    const quint64 steps = kernel_ != nullptr ? kernel_->stepCount() : 0;
    QString text = QStringLiteral("%1 steps %2").arg(steps).arg(lastRun);
    if (restoredModel_) text += QStringLiteral(" before it was saved");
    else if (modelStepsKnown_ && modelSteps_ != steps) text += QStringLiteral(", %1 %2").arg(modelSteps_).arg(sinceBuilt);
    return text;
}

void ZvMainWindow::refreshSummary() {
    if (summary_ == nullptr || modelManager_ == nullptr) return;
    const QString dataset = currentDatasetPath.isEmpty() ? QStringLiteral("(new dataset from the template)")
                                                         : currentDatasetPath.toHtmlEscaped();
    QString model;
    if (modelManager_->isRunning()) {
        model = runCycling_ ? QStringLiteral("running, step %1").arg(runStep_)
                            : QStringLiteral("running (the model is being prepared)");
    } else if (kernel_ != nullptr && kernel_->getGlobal() != nullptr) {
        // The solver counts the steps of each run (so do the legend and the status bar); the
        // time is the model's whole, and so is the total beside the last run's steps.
        model = QStringLiteral("%1 simulated, %2; %3 nodes, %4 springs")
                    .arg(simulatedTimeText())
                    .arg(stepsText(QStringLiteral("in its last run"), QStringLiteral("since it was built")))
                    .arg(kernel_->getNNodes())
                    .arg(kernel_->getSpringCount());
    } else {
        model = QStringLiteral("none (Start simulation builds it)");
    }
    summary_->setText(QStringLiteral("<h3>Fraxo 3.0</h3><table cellspacing=6>"
                                     "<tr><td><b>Dataset</b></td><td>%1</td></tr>"
                                     "<tr><td><b>Running model</b></td><td>%2</td></tr>"
                                     "<tr><td><b>Last run</b></td><td>%3</td></tr>"
                                     "<tr><td><b>Threads</b></td><td>%4</td></tr></table>")
                          .arg(dataset, model, lastRun_.isEmpty() ? QStringLiteral("none yet") : lastRun_)
                          .arg(noThreads_));
}

void ZvMainWindow::showEvent(QShowEvent* event) {
    KavoroMainWindow::showEvent(event);
    if (!sizeSetupOnShow_) return;
    sizeSetupOnShow_ = false;
    // After the window manager has given the window its size (a maximized window is shown
    // small first): the docks keep the widths they had when the window was small.
    QTimer::singleShot(200, this, &ZvMainWindow::widenSetupDock);
}

void ZvMainWindow::sizeSetupDock(bool exact) {
    auto* dock = findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
    if (dock == nullptr || setupPage_ == nullptr) return;
    const int wanted = std::min(setupPage_->sizeHint().width(), width() / 2);
    if (dock->width() >= wanted && !(exact && dock->width() != wanted)) return;
    // The docks in tabs with it (the Control Panel) share its column and its width.
    QList<QDockWidget*> column = tabifiedDockWidgets(dock);
    column.prepend(dock);
    resizeDocks(column, QList<int>(column.size(), wanted), Qt::Horizontal);
}

void ZvMainWindow::closeEvent(QCloseEvent* event) {
    if (simulationRunning_ || (modelManager_ != nullptr && modelManager_->isRunning())) {
        didodave::warning(nullptr, QStringLiteral("Program is running a simulation"),
                          QStringLiteral("Please cancel the Simulation before closing the program!"));
        event->ignore();
        return;
    }
    KavoroMainWindow::closeEvent(event);
    // The question on closing covered the dataset as it is now.
    closingAnswered_ = event->isAccepted();
    // Only a window that closes takes the batch steps window with it, and stops what it records
    // and raises the kernel's cancel: a close cancelled at the save question leaves the batch
    // window with its log and its typed names, and the cancel flag off for whatever asks next.
    if (!event->isAccepted()) return;
    emit closeBatchSimulationDlg();
    emit stopSimulation();
}

void ZvMainWindow::aboutGui() {
    const QString text =
        QStringLiteral("<h1><p>%1 version %2</h1></p>").arg(QStringLiteral("Fraxo"), QStringLiteral(FRAXO_VERSION)) +
        QStringLiteral("<p><BR>Built using Vostrel version %1-%2</p>")
            .arg(3, 3, 10, QLatin1Char('0'))
            .arg(30, 3, 10, QLatin1Char('0')) +
        QStringLiteral("<p>Hydraulic-fracturing simulation of rock on a lattice of nodes and breakable springs.</p>"
                       "<p><tt>Kavoro</tt></p>");
    didodave::DialogService::instance().about(this, QStringLiteral("About ") + QStringLiteral("Fraxo"), text);
}

void ZvMainWindow::aboutVoro() {
    didodave::DialogService::instance().about(
        this, QStringLiteral("About Voro++"),
        QStringLiteral("<p>Voro++, a 3D cell-based Voronoi library.</p>"
                       "<p>Copyright (c) 2008, The Regents of the University of California, through Lawrence "
                       "Berkeley National Laboratory (subject to receipt of any required approvals from the U.S. "
                       "Dept. of Energy). All rights reserved.</p>"));
}

void ZvMainWindow::createSetupPage() {
    // The set-up page in the "Fraxo Controls" dock on the left: it shows the model description,
    // writes the fields back before every save and run, and marks the dataset modified when edited.
    auto* dock = new didodave::KavoroDockWidget(QStringLiteral("Fraxo Controls"), this);
    dock->setObjectName(QStringLiteral("modelSetupDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setupPage_ = new ZvGui(&globalModelData(), kernel_->getSpringModelList(), dock);
    Kernel* k = kernel_;
    setupPage_->setModelExists([k] { return k->getGlobal() != nullptr; });
    // The conductivity items' aperture-cap settings follow the page.
    plotitems::setSetupPage(setupPage_);
    dock->setWidget(setupPage_);
    // The set-up page keeps the whole height on the left; the plot pages dock below the centre.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    addDockWidget(dock, nullptr);
    connect(modelManager_, &ModelManager::resetGui, setupPage_, &ZvGui::resetGui);
    connect(modelManager_, &ModelManager::updateModelData, setupPage_, &ZvGui::updateModelData);
    connect(setupPage_, &ZvGui::setChanged, modelManager_, &ModelManager::setChanged);
    connect(setupPage_, &ZvGui::createPerfTunnelResolution, modelManager_, &ModelManager::onCreatePerfTunnelResolution);
    connect(setupPage_, &ZvGui::buildSimulationSequence, modelManager_, &ModelManager::onBuildSimulationSequence);
    connect(setupPage_, &ZvGui::unitSystemSwitched, modelManager_, &ModelManager::onUnitSystemSwitched);
    connect(modelManager_, &ModelManager::latticeResetApplied, setupPage_, &ZvGui::followLatticeReset);
    // A saved borehole may have changed the stages that the history plots list.
    connect(&DatasetChanges::instance(), &DatasetChanges::stagesChanged, this, &ZvMainWindow::regenerateStageList);
    connect(this, &ZvMainWindow::enableSimulationVariables, setupPage_, &ZvGui::onEnableSimulationVariables);
    // The resolution-domain table keeps the batch steps' copies of the domain list in step.
    ModelManager* manager = modelManager_;
    BatchDomainCopies batchCopies;
    batchCopies.append = [manager](const voduzavavedur::ResolutionSpecification& d) { manager->appendToBatchItems(d); };
    batchCopies.erase = [manager](int index) { manager->deleteVARFromBatchItems(index); };
    batchCopies.resolutionGroupActive = [manager] {
        for (const voduzavavedur::BatchSimulationData& item : manager->batch().items)
            if (item.resetLattice.resolutionGroupActive) return true;
        return false;
    };
    rockMassTabs_ = installRockMassTabs(setupPage_, &globalModelData(), batchCopies);
    // A wheel over a field the user has not clicked into scrolls the page, as in the Control
    // Panel: turned on the way down the page it changes no value of the dataset.  The same
    // holds for the tables' cell editors and the item dialogs opened from the page.
    didodave::guardWheelsFrom(setupPage_);
    for (FeatureTab* tab : rockMassTabs_) connect(modelManager_, &ModelManager::resetGui, tab, &FeatureTab::refresh);
    connect(setupPage_, &ZvGui::rockMassTablesChanged, this, &ZvMainWindow::onUpdateJointPage);
}

void ZvMainWindow::connectModelManager(ModelManager* m) {
    ZvMainWindow* w = this;
    voduzavavedur::Kernel* k = voduzavavedur::Kernel::instancePtr();
    connect(w, &ZvMainWindow::resetModel, m, &ModelManager::onResetModel);
    connect(w, &ZvMainWindow::newDataset, m, &ModelManager::newDataset);
    connect(w, &ZvMainWindow::loadDataset, m, &ModelManager::loadDataset);
    connect(w, &ZvMainWindow::saveDataset, m, &ModelManager::saveDataset);
    connect(w, &ZvMainWindow::saveDatasetAs, m, &ModelManager::saveDatasetAs);
    connect(w, &ZvMainWindow::saveResultFile, m, &ModelManager::saveResultFile);
    connect(w, &ZvMainWindow::recordAVI, m, &ModelManager::recordAVI);
    connect(w, &ZvMainWindow::captureScreen, m, &ModelManager::captureScreen);
    connect(w, &ZvMainWindow::stopSimulation, m, &ModelManager::onStopSimulation);
    connect(w, &ZvMainWindow::startSimulation, m, &ModelManager::startSimulation);
    connect(w, &ZvMainWindow::closeBatchSimulationDlg, m, &ModelManager::onCloseBatchSimulationDlg);
    connect(w, &ZvMainWindow::batchSimulate, m, &ModelManager::onBatchSimulate);
    connect(w, &ZvMainWindow::emitInvokeParamStudyDlg, m, &ModelManager::callParamStudyDlg);
    connect(w, &ZvMainWindow::importDXFData, m, &ModelManager::onImportDXFData);
    connect(w, &ZvMainWindow::resetLattice, m, &ModelManager::resetLattice);
    connect(w, &ZvMainWindow::exportHistory, m, &ModelManager::exportHistory);
    connect(w, &ZvMainWindow::exportAcousticEmissions, m, &ModelManager::exportAcousticEmissions);
    connect(w, &ZvMainWindow::exportFluidElements, m, &ModelManager::exportFluidElements);
    connect(w, &ZvMainWindow::exportMicrocracks, m, &ModelManager::exportMicrocracks);
    connect(w, &ZvMainWindow::exportMatrix, m, &ModelManager::exportMatrix);
    connect(w, &ZvMainWindow::exportDispHistory, m, &ModelManager::exportDispHistory);
    connect(w, &ZvMainWindow::exportJointDisplacement, m, &ModelManager::exportJointDisplacement);
    connect(w, &ZvMainWindow::exportNodes, m, &ModelManager::exportNodes);
    connect(w, &ZvMainWindow::exportPipes, m, &ModelManager::exportPipes);
    connect(w, &ZvMainWindow::exportClusters, m, &ModelManager::exportClusters);
    connect(w, &ZvMainWindow::exportSBNodes, m, &ModelManager::exportSBNodes);
    connect(w, &ZvMainWindow::exportSBSprings, m, &ModelManager::exportSBSprings);
    connect(w, &ZvMainWindow::importMicroseismicEvents, m, &ModelManager::onImportMicroseismicEvents);
    connect(w, &ZvMainWindow::emitEditPumpingSchedule, m, &ModelManager::editPumpingSchedule);
    connect(w, &ZvMainWindow::emitEditClusterDesign, m, &ModelManager::editClusterDesign);
    connect(w, &ZvMainWindow::emitEditResourceStageDesign, m, &ModelManager::editResourceStageDesign);
    connect(w, &ZvMainWindow::emitEditResourceSimSeqDesign, m, &ModelManager::onEditResourceSimSeqDesign);
    connect(w, &ZvMainWindow::emitEditRock, m, &ModelManager::editRock);
    connect(w, &ZvMainWindow::emitEditFluid, m, &ModelManager::editFluid);
    connect(w, &ZvMainWindow::emitConductivityCurves, m, &ModelManager::editConductivityCurves);
    connect(w, &ZvMainWindow::activateZone, m, &ModelManager::onActivateZone);
    connect(w, &ZvMainWindow::testSubConnectivity, m, &ModelManager::onTestSubConnectivity);
    connect(w, &ZvMainWindow::importFracman, m, &ModelManager::onImportFracman);
    connect(w, &ZvMainWindow::importJoints, m, &ModelManager::onImportJoints);
    connect(w, &ZvMainWindow::importDFN, m, &ModelManager::onImportDFN);
    connect(w, &ZvMainWindow::exportGemFile, m, &ModelManager::onExportGemFile);
    connect(w, &ZvMainWindow::createExportGrid, m, &ModelManager::onCreateExportGrid);
    connect(m, &ModelManager::enableSimulationVariables, w, &ZvMainWindow::enableSimulationVariables);
    if (k != nullptr) {
        connect(k, &Kernel::updateJointPage, w, &ZvMainWindow::onUpdateJointPage);
        connect(k, &Kernel::updateHistoryPage, w, &ZvMainWindow::onUpdateHistoryPage);
        connect(k, &Kernel::updateFluidTimeStepFactor, w, &ZvMainWindow::onUpdateFluidTimeStepFactor);
        connect(k, &Kernel::updateFluidMaxTimeStep, w, &ZvMainWindow::onUpdateFluidMaxTimeStep);
        connect(k, &Kernel::updateSimpPressureDropRelaxFact, w, &ZvMainWindow::onUpdateSimpPressureDropRelaxFact);
        connect(k, &Kernel::updateSimplifiedRelaxationFactor, w, &ZvMainWindow::onUpdateSimplifiedRelaxationFactor);
    }
    connect(&m->output(), &KernelOutput::progressSignal, w, &ZvMainWindow::onProgress);
    connect(&m->output(), &KernelOutput::waitNoticeSignal, w, &ZvMainWindow::onWaitNotice);
    // What the manager announces.
    connect(m, &ModelManager::modelActionsEnabled, w, &ZvMainWindow::enableModelActions);
    connect(m, &ModelManager::simulationRunningChanged, w, &ZvMainWindow::setSimulationRunning);
    // A batch step's run is counted as a Start's: it builds the model or continues it.
    connect(m, &ModelManager::batchStepStarting, w, &ZvMainWindow::prepareCountedRun);
    connect(m, &ModelManager::datasetPathChanged, w, &ZvMainWindow::updateWindowTitle);
    connect(m, &ModelManager::datasetChangedState, w, [w](bool changed) {
        w->datasetModified_ = changed;
        if (changed) w->closingAnswered_ = false;
        w->showModifiedMark();
    });
    connect(m, &ModelManager::stepCountChanged, w, &ZvMainWindow::onStepCountChanged);
    // A capture lands beside the dataset under a generated name: the user learns which.
    connect(m, &ModelManager::screenCaptured, w, [w](const QString& file) {
        w->statusBar()->showMessage(QStringLiteral("Screen captured to %1").arg(QDir::toNativeSeparators(file)));
    });
    // A dataset read whole: a model read from its saved state shows its last run's step, and
    // the status bar says whose count that is.
    connect(m, &ModelManager::datasetPathChanged, w, [w] {
        if (!w->modelReadPending_) return;
        w->modelReadPending_ = false;
        w->restoredModel_ = w->kernel_ != nullptr && w->kernel_->getGlobal() != nullptr;
        if (w->restoredModel_) {
            const QString time = w->simulatedTimeText();
            w->statusBar()->showMessage(QStringLiteral("Model restored at %1 (%2)")
                                            .arg(time, w->stepsText(QStringLiteral("in its last run"), QString())));
            // The model's last run is the one the dataset was saved after.
            w->lastRun_ = QStringLiteral("ended at %1, before the dataset was saved").arg(time);
        }
        w->refreshSummary();
    });
    // The results of the last run went with the model.
    connect(m, &ModelManager::modelReset, w, [w] {
        w->modelSteps_ = 0;
        w->modelStepsKnown_ = false;
        w->restoredModel_ = false;
        w->lastRun_.clear();
        w->refreshSummary();
    });
    connect(m, &ModelManager::historyPageChanged, w, &ZvMainWindow::onUpdateHistoryPage);
    connect(m, &ModelManager::jointPageChanged, w, &ZvMainWindow::onUpdateJointPage);
    connect(m, &ModelManager::resolutionPageChanged, w, &ZvMainWindow::onUpdateResolutionSpecPage);
    connect(m, &ModelManager::stageListChanged, w, &ZvMainWindow::regenerateStageList);
    m->setRunOptions([w] {
        ModelManager::RunOptions o;
        o.refreshInterval = w->refreshInterval();
        o.refreshType = w->refreshType();
        o.threads = w->noThreads();
        o.sampling = w->histSamplingInterval();
        o.autoSave = w->autoSave();
        return o;
    });
    m->setSetupPageSource([] { return ZvGui::switches(); });
    m->setPageStateStore([w](QDataStream& stream) { w->saveWindowState(stream, false); },
                         [w](QDataStream& stream) {
                             w->restoreWindowState(stream);
                             w->setModified(false);
                         },
                         [w] { w->showDatasetWithoutPages(); });
    // The pages are saved with the dataset; the dataset is the project that opens again, and
    // its folder is the project's: new plot files go there.
    connect(m, &ModelManager::pageStateSaved, w, [w] { w->setModified(false); });
    connect(m, &ModelManager::pageStateNotSaved, w, [w] { w->setModified(true); });
    connect(m, &ModelManager::datasetPathChanged, w, [](const QString& path) {
        const QFileInfo dataset(path);
        if (!dataset.isFile()) return;
        QSettings().setValue(QStringLiteral("project/last project"), dataset.absoluteFilePath());
        QDir::setCurrent(dataset.absolutePath());
    });
}

void ZvMainWindow::onUpdateResolutionSpecPage() {
    for (const char* name : {"resolutionTab", "depletionTab"})
        if (auto* tab = setupPage_ != nullptr ? setupPage_->findChild<FeatureTab*>(QLatin1String(name)) : nullptr)
            tab->refresh();
}

void ZvMainWindow::onClusterColorChanged(const QColor& c, const QString& name) {
    if (modelData_ != nullptr) modelData_->clusterColors.insert(name, {c.red(), c.green(), c.blue(), c.alpha()});
    emit clusterColorChanged(c, name);
}

void ZvMainWindow::onUpdateJointPage() {
    for (FeatureTab* tab : rockMassTabs_) tab->refresh();
}

void ZvMainWindow::onUpdateSeamPage() {
    for (FeatureTab* tab : rockMassTabs_)
        if (tab->tableAs<SeamGuiItem>() != nullptr) tab->refresh();
}

void ZvMainWindow::notifySlot(QVariant code, QVariant value, QVariant text) {
    int answer = code.toInt();
    QString caption = text.toString();
    emit OnNotify(answer, value.toInt(), caption);
    if (selfAcknowledge_ && didodave::UserInterface::instance() != nullptr)
        didodave::UserInterface::instance()->notifyAck(QVariant(answer));
}

void ZvMainWindow::onUpdateHistoryPage() {
    if (setupPage_ != nullptr) setupPage_->onUpdateHistoryPage();
}

void ZvMainWindow::onUpdateFluidTimeStepFactor(const double& value) {
    if (setupPage_ != nullptr) setupPage_->onUpdateFluidTimeStepFactor(value);
}

void ZvMainWindow::onUpdateFluidMaxTimeStep(const double& value) {
    if (setupPage_ != nullptr) setupPage_->onUpdateFluidMaxTimeStep(value);
}

void ZvMainWindow::onUpdateSimpPressureDropRelaxFact(const double& value) {
    if (setupPage_ != nullptr) setupPage_->onUpdateSimpPressureDropRelaxFact(value);
}

void ZvMainWindow::onUpdateSimplifiedRelaxationFactor(const double& value) {
    if (setupPage_ != nullptr) setupPage_->onUpdateSimplifiedRelaxationFactor(value);
}
