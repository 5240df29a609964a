#pragma once
// The product's main window: the framework window specialised for the fracturing simulator.
// It owns the kernel (which works on a thread of its own), the model manager and the run
// options read from the settings; every menu entry and tool button leaves it as one of its
// signals for the model manager; its slots switch the actions with the run state and forward
// the kernel's and the output sink's reports to the status bar.

#include "framework/src/iconresources.h"
#include "framework/src/kavoromainwindow.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QLabel;
class QThread;
class ModelInterface;
class ModelManager;
class ZvGui;
class FeatureTab;
class Zv;
namespace plotitems {
class KernelModelReadGuard;
}

namespace didodave {
class PlotModule;
}

namespace voduzavavedur {
class Kernel;
class ModelData;
} // namespace voduzavavedur

class ZvMainWindow : public didodave::KavoroMainWindow {
    Q_OBJECT
public:
    explicit ZvMainWindow(QWidget* parent = nullptr, bool selfAcknowledge = false);
    // Stops the kernel's thread, deletes the kernel and the model manager and writes the run
    // options back to group "startup".
    ~ZvMainWindow() override;

    // The one product window, while it exists.
    static ZvMainWindow* global_;
    static voduzavavedur::ModelData* modelData_;

    // ---- Run options (group "startup") ----
    bool autoSave() const { return autoSave_; }
    int noThreads() const { return noThreads_; }
    int histSamplingInterval() const { return histSamplingInterval_; }
    int refreshInterval() const { return refreshInterval_; }
    int refreshType() const { return refreshType_; }
    const QString& filesPath() const { return filesPath_; }
    void setAutoSave(bool on) { autoSave_ = on; }
    // Stores the count and sizes the solver's worker pool to it on the kernel's thread (at once
    // when idle, between two steps of a run in progress).
    void setNoThreads(int n);
    void setHistSamplingInterval(int n) { histSamplingInterval_ = n; }
    void setRefreshInterval(int ms) { refreshInterval_ = ms; }
    void setRefreshType(int type) { refreshType_ = type; }
    // Kept for the start-up page only; not stored in the settings.
    bool loadPlotItems() const { return loadPlotItems_; }
    void setLoadPlotItems(bool on) { loadPlotItems_ = on; }

    // ---- Run state ----
    bool simulationRunning() const { return simulationRunning_; }
    // Switches the run and dataset actions to the running (true) or idle state.
    void setSimulationRunning(bool running);
    // Enables or disables the dataset and run actions (not Stop, not Record AVI).
    void enableModelActions(bool enable);
    // "Fraxo 3.0.38 (64bit)", then " - " and the file name when there is one, then the mark
    // that shows while the dataset holds unsaved edits.
    void updateWindowTitle(const QString& fileName);
    // The project's (the pages') modified state, which the project question on closing asks
    // about; the title's mark is the dataset's.
    void setModified(bool modified) override;
    // This program's project is its dataset with its pages: the project question on closing
    // asks about both, and the dataset's own question is not asked after it.
    bool hasChanges(bool& modelChanged, bool& projectChanged) override;
    // A new project ("Create New Project" of the start-up dialog) is a new dataset from the
    // template, saved under a name with its pages.
    void onFileNew() override;
    // The closing question's "Save As..." runs Save dataset as, opening at the dataset.
    bool saveChangesAs() override;
    // A dataset with a name is saved under it, with its pages, by the question's "Save".
    bool projectHasName() const override;
    bool saveChanges() override;
    // Wires the model manager to the window: the window's actions to its slots, its
    // announcements and the kernel's page updates to the window, and the run options and the
    // page state to the window's own.  The product facade calls it before the manager loads
    // its first dataset.
    void connectModelManager(ModelManager* manager);

    voduzavavedur::Kernel* kernel() const { return kernel_; }
    QThread* kernelThread() const { return kernelThread_; }
    ModelManager* modelManager() const { return modelManager_; }
    // The product facade, which owns the model manager.
    Zv* facade() const { return zv_; }
    // The model set-up page, in its dock.
    ZvGui* setupPage() const { return setupPage_; }
    didodave::PlotModule* plotModule() const { return plotModule_; }
    const QList<QAction*>& toolBarActions() const { return toolBarActions_; }

    QAction* startSimulationAction = nullptr;
    QAction* stopSimulationAction = nullptr;
    QAction* resetLatticeAction = nullptr;
    QAction* newDatasetAction = nullptr;
    QAction* resetModelAction = nullptr;
    QAction* loadDatasetAction = nullptr;
    QAction* saveDatasetAction = nullptr;
    QAction* recordAviAction = nullptr;
    QAction* saveDatasetAsAction = nullptr;
    QAction* loadStateAction = nullptr;
    QAction* saveStateAction = nullptr;
    QAction* saveResultFileAction = nullptr;

    bool initializeUserInterface() override;
    // The product's commands fill the module tool bar once; a page's activation changes nothing.
    void onPageActivated(didodave::IPage* page) override;
    QString windowIconFile() const override { return QString::fromLatin1(didodave::icons::kProgramIcon); }
    QString largeIconFile() const override { return QString::fromLatin1(didodave::icons::kProgramIconLarge); }
    QStringList loadPlugins() override;
    void defaultLayout(QByteArray& state) override;
    void applyLayoutPreset(int preset) override;
    // The program's own start-up page: the run options in place of the framework's choices.
    didodave::OptionsTab* createStartupOptionsTab(QWidget* parent) override;
    // Open Project (and the start-up dialog's "Open Existing Project") lists the datasets
    // besides the project files; a dataset, or the page state beside one, opens the dataset as
    // Load dataset opens it.  Every dataset opened or saved under a name is remembered as the
    // last project, so that "Open Last Project" opens it again.
    QString openProjectFilter() const override;
    bool openProject(const QString& path) override;
    // The file named on the command line: at the end of the start-up chain it opens as Open
    // Project opens it, in place of the start-up question.  Empty: the question as chosen.
    void setStartupFile(const QString& path) { startupFile_ = path; }
    // The file named on the command line opens in place of the start-up question.
    void chooseStartupProject(bool argumentsProcessed) override;
    // Datasets, by their root element, besides the page state's suffix.
    QList<didodave::win32::DesktopXmlType> desktopXmlTypes() const override;

signals:
    // A framework notification relayed by notifySlot; receivers may change the code, which is
    // what the acknowledgement returns.
    void OnNotify(int& code, int val, QString& cap);
    // Part of the window's declared interface with no emitter: an opened dataset reaches the
    // set-up page through the model manager's resetGui.
    void resetGui();
    void returnCodeChanged(int code);
    void errorStringChanged(QString error);
    void closeBatchSimulationDlg();
    void resetModel();
    void newDataset();
    void loadDataset(bool withPageState);
    void saveDataset();
    void saveDatasetAs(bool withPageState);
    void saveResultFile();
    void recordAVI(bool checked);
    void captureScreen();
    void startSimulation();
    void stopSimulation();
    void resetLattice();
    void emitEditRock();
    void emitEditFluid();
    void emitConductivityCurves();
    void emitEditPumpingSchedule();
    void emitEditClusterDesign();
    void batchSimulate();
    void emitInvokeParamStudyDlg();
    void emitEditResourceStageDesign();
    void emitEditResourceSimSeqDesign();
    void activateZone();
    void testSubConnectivity();
    void exportDispHistory();
    void exportHistory();
    void exportGemFile();
    void exportJointDisplacement();
    void exportMicrocracks();
    void exportNodes();
    void exportMatrix();
    void exportFluidElements();
    void exportPipes();
    void exportClusters();
    void exportAcousticEmissions();
    void exportSBNodes();
    void exportSBSprings();
    void createExportGrid();
    void importDFN();
    void importJoints();
    void importFracman();
    void importDXFData();
    void importMicroseismicEvents();
    void enableSimulationVariables(bool enable);
    void regenerateStageList();
    void clusterColorChanged(QColor colour, QString name);

public slots:
    // The framework user interface's notification (code, value, text) as OnNotify; with
    // selfAcknowledge the code as the receivers left it goes back as the answer.  Connected
    // only when the framework's user-interface object exists.
    virtual void notifySlot(QVariant code, QVariant value, QVariant text);
    virtual void Send(QString& s) { Q_UNUSED(s); }
    virtual void onStepCountChanged(int stepCount);
    void restoreOriginalLayout() { setLayout(0); }
    void onUpdateJointPage();
    // The seam table follows the model description.
    void onUpdateSeamPage();
    // The resolution-domain and depletion-domain tables follow the model description.
    void onUpdateResolutionSpecPage();
    // The kernel changed the model's history list: the set-up page's history table follows.
    void onUpdateHistoryPage();
    // The kernel's new fluid solution values reach the set-up page.
    void onUpdateFluidTimeStepFactor(const double& value);
    void onUpdateFluidMaxTimeStep(const double& value);
    void onUpdateSimpPressureDropRelaxFact(const double& value);
    void onUpdateSimplifiedRelaxationFactor(const double& value);
    // The material tables' notices: the set-up page refills its rock and fluid choices.
    void onRockPropertyChanged();
    void onFluidPropertyChanged();
    void onPermFunctionConductivityCurvesChanged();
    void aboutVoro();
    // A series or cluster colour picked in a plot item: kept in the model description's cluster
    // colours under the name (one entry a name) and announced to the window's listeners.
    void onClusterColorChanged(const QColor& c, const QString& name);
    void aboutGui() override;
    void onProgress(int per, const QString& message) { progress(per, message); }
    void onWaitNotice(bool show, const QString& message) { waitNotice(show, message); }
    // Refreshes the model summary from the model manager's state.
    void refreshSummary();
    // Notes how a run ended (result empty: normally) for the summary.
    void onRunFinished(const QString& result);
    // A dataset was read: the summary and the plot pages start over from it.
    void onDatasetLoaded();

private slots:
    // A run of this window's is about to begin (a Start's, or a batch step's): its steps are
    // counted from its first, and added to the model's when the window knows them.
    void prepareCountedRun();
    void onStartSimulation();
    void onStopSimulation();
    void onResetLattice() { emit resetLattice(); }
    // Load dataset, Load state and New dataset ask first, as closing does, when a run or an
    // edit has not been saved; Cancel keeps the dataset open.
    void onLoadDataset();
    void onLoadState();
    void onNewDataset();
    void onSaveDatasetAs() { emit saveDatasetAs(true); }
    void onSaveState() { emit saveDatasetAs(false); }
    void onSaveResultFile() { emit saveResultFile(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // At a first start (no stored dock arrangement) the set-up page gets its tabs' width once
    // the window is shown at its size.
    void showEvent(QShowEvent* event) override;

private:
    void adjustFrameworkMenus();
    void createActions();
    void createMenus();
    void fillToolBarOnce();
    void createSetupPage();
    void setLayout(int layout);
    // The set-up page's dock takes the width its tabs ask for (at most half the window's).
    void widenSetupDock() { sizeSetupDock(false); }
    // Gives the set-up page's column the width of a first start: its page's width, at most half
    // the window's; with exact also when the column is wider (Layout > Restore), else only
    // when it is narrower (the window shown for the first time).
    void sizeSetupDock(bool exact);
    // Hides the window's tab bars that hold no tab, which would lie over the ones in use.
    void hideEmptyTabBars();
    QByteArray builtLayout_;  // the docks and tool bars as the user-interface step made them
    // Stops the kernel's thread once (cancelling a run that still cycles) and takes the kernel
    // back to the GUI thread.
    void stopKernelThread();

    bool selfAcknowledge_;
    QString startupFile_;  // the command line's file, until the start-up chain opens it
    bool autoSave_ = false;
    int noThreads_ = 1;  // the processors the process may run on, or the stored count
    bool threadsChosen_ = false;  // the count was stored or changed by the user: it is written back
    int histSamplingInterval_ = 500;
    QString filesPath_;
    int refreshInterval_ = 2000;
    int refreshType_ = 0;
    bool loadPlotItems_ = true;
    bool simulationRunning_ = false;
    bool toolBarFilled_ = false;
    QToolBar* plotToolBar_ = nullptr;  // the plot pages' actions, filled by the first page activated
    QList<QAction*> toolBarActions_;
    voduzavavedur::Kernel* kernel_ = nullptr;  // owned
    QThread* kernelThread_ = nullptr;          // owned
    // Plot pages read the model between the kernel thread's steps.
    std::unique_ptr<plotitems::KernelModelReadGuard> modelReadGuard_;
    // Asks every plot page to look at the whole model once its items have something to show.
    void fitPlotPagesToModel();
    // An empty Base page gets the sketch of the model and its micro cracks, seen at a slant.
    void giveBasePageItsFirstItems();
    // A dataset read without a page state beside it: only the Base page, with its first items.
    void showDatasetWithoutPages();

    Zv* zv_ = nullptr;                         // owned; owns the model manager
    ModelManager* modelManager_ = nullptr;     // the facade's
    ModelInterface* modelInterface_ = nullptr; // owned; the frame writer of runs
    ZvGui* setupPage_ = nullptr;               // in its dock
    QList<FeatureTab*> rockMassTabs_;          // tabs of the set-up page
    didodave::PlotModule* plotModule_ = nullptr;  // Qt child, registered as a module
    QLabel* summary_ = nullptr;
    int lastStep_ = 0;
    bool projectModified_ = false;
    bool datasetModified_ = false;
    // The title's mark shows while anything would be lost on closing: edits or a run of the
    // dataset, or pages and plot items not saved with it.
    void showModifiedMark() { setWindowModified(datasetModified_ || projectModified_); }
    bool closingAnswered_ = false;  // the question on closing was answered for the dataset as it is
    bool stopRequested_ = false;  // Stop was pressed during the run in progress
    bool fitOnFirstStep_ = false; // the run in progress builds its model: fit the pages to it
    bool sizeSetupOnShow_ = false; // no stored dock arrangement: the set-up page takes its width
    QString lastRun_;             // how the last run ended, for the summary
    // The summary's step of the run in progress: counted only once the run cycles, since the
    // counts announced before are of the model's previous run.
    bool runCycling_ = false;
    int runStep_ = 0;
    // The model's steps over all its runs, which the solver does not keep (its count starts
    // again with every run): known while every run of the model since it was built was a
    // Start of this window.  A model read from a saved state brings only its last run's count.
    quint64 modelSteps_ = 0;
    bool modelStepsKnown_ = false;
    bool startPending_ = false;   // Start was pressed; its run has not begun yet
    bool runFromStart_ = false;   // the run in progress is a Start's
    bool runBuildsModel_ = false; // ... and builds its model
    bool modelReadPending_ = false;  // a dataset is being read: its model state comes next
    bool restoredModel_ = false;  // the model was read from its saved state and has not run since
    // The steps of the model's last run, and of all its runs where they are known, for the
    // summary ("... steps in its last run, ... since it was built") and the status bar.
    QString stepsText(const QString& lastRun, const QString& sinceBuilt) const;
    // The running model's simulated time with its unit, as the run dialog takes it: "0.01 s",
    // or in minutes ("0.000166667 min") with the set-up page's oil-field units.
    QString simulatedTimeText() const;
};
