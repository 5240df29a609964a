#pragma once
// The controller between the main window and the kernel: new, open and save of datasets with
// their companion files (".sav" model state, ".prj" page state), the single run with stop and
// model reset, and the output sink through which the kernel reports.
//
// A run goes to the kernel's own thread: startSimulation asks for the run options, verifies the
// model and hands the run over, then returns to the event loop; the kernel's reports arrive as
// queued signals, Stop reaches the kernel as a queued cancel that its next check sees, and the
// end of the run comes back as runFinished.  While a run is in progress the dataset and the
// model belong to the kernel's thread: the window keeps its dataset and run actions disabled
// until runFinished, and refuses to close.
//
// A batch item runs the same way, but executeBatchItem returns only when its run has come
// back: it waits in a local event loop, so the window stays live and Stop reaches the kernel.
// Its verification errors, the kernel's messages and the sink's information and warnings go
// to a log handed out in blocks through batchStatus, not to message boxes.

#include "setup/setuppageswitches.h"
#include "kerneloutput.h"

#include "modeldata/domains.h"
#include "modeldata/jointsets.h"
#include "studies/batchsimulation.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class BatchSimulationItemsDlg;
class QComboBox;
class QDataStream;
class QIODevice;
class QWidget;

namespace voduzavavedur {
class Kernel;
class ParametricStudyData;
class ResetLattice;
} // namespace voduzavavedur

class ModelInterface;
class ModelManager : public QObject {
    Q_OBJECT
public:
    // dialogParent (may be null) is the parent of the manager's dialogs and message boxes.
    // The manager knows no window: it announces what changed by its signals, and a window
    // connects its actions to the slots (ZvMainWindow::connectModelManager).
    ModelManager(QObject* parent, QWidget* dialogParent);
    ~ModelManager() override;

    // The one model manager, while it exists.
    static ModelManager* global_;

    // Hands the output sink and the model description to the kernel and loads the template.
    void attachKernel();

    // The window's run options, read when a run starts or a model state is restored.
    struct RunOptions {
        int refreshInterval = 2000;  // ms, or steps with refreshType 1
        int refreshType = 0;
        int threads = 6;
        int sampling = 500;          // history sampling interval, cycles
        bool autoSave = false;       // save the dataset after a run that ended normally
    };
    // Where the run options come from; without a source runs keep the solver's settings and
    // a restore takes the thread count from the settings store.
    void setRunOptions(std::function<RunOptions()> source) { runOptions_ = std::move(source); }
    // Where the batch step dialog reads the set-up page's switches; without a source it reads
    // them as a program without a set-up page would.
    void setSetupPageSource(SetupPageSource source) { setupPage_ = std::move(source); }
    // Who writes and reads the page state (".prj"); without them no page-state file is
    // written or read.  none gives the pages of a dataset opened without a page state beside
    // it (nothing of the previous dataset's pages stays).
    void setPageStateStore(std::function<void(QDataStream&)> save, std::function<void(QDataStream&)> restore,
                           std::function<void()> none = {}) {
        savePageState_ = std::move(save);
        restorePageState_ = std::move(restore);
        noPageState_ = std::move(none);
    }

    // ---- State ----
    // The dataset holds edits, or the model a run that were not saved since.
    bool isChanged() const { return changed_ || runUnsaved_; }
    const QString& lastPath() const { return lastPath_; }
    // The frame writer of runs (borrowed; null: no frames, no capture).
    void setModelInterface(ModelInterface* frames) { modelInterface_ = frames; }
    ModelInterface* modelInterface() const { return modelInterface_; }
    voduzavavedur::BatchSimulation& batch() { return batch_; }
    voduzavavedur::ParametricStudyData* studyData() const { return studyData_.get(); }
    KernelOutput& output() { return output_; }
    // True from the hand-over of a run to the kernel's thread until runFinished.
    bool isRunning() const { return running_; }
    // The template dataset: "zvconfig.xml" in the application directory, else the built-in one.
    static QString templatePath();
    // The companion of a dataset with ".xml" (any case) replaced by suffix (".sav", ".prj",
    // "_results.xml"), or suffix appended when the path has no ".xml".
    static QString companionPath(const QString& datasetPath, const QString& suffix);

    // Reads the dataset and its companions; false (after a box when reportOpenFailure) when the
    // file cannot be opened.
    bool loadDatasetFile(const QString& path, bool reportOpenFailure, bool withPageState);
    // Opens the dataset at path as the current one, as Load dataset does after its dialog; a
    // file that does not open is reported and leaves the open dataset, its model and its name.
    bool openDataset(const QString& path, bool withPageState);
    // Save dataset as, with its file dialog opening at start; true when the dataset and its
    // model state were written.
    bool saveDatasetAsFrom(const QString& start, bool withPageState);
    // Writes the dataset to file with its companions (the page state when withPageState) and
    // makes file the current dataset once the dataset is written; true when the dataset and its
    // model state were written.  A name of a companion file (".sav", ".prj") is refused with a
    // message and writes nothing; so is a name that saveRefusal refuses, with start the folder
    // (or a file in the folder) the dialog opened in.
    bool saveDatasetTo(const QString& file, bool withPageState, const QString& start = QString());
    // Writes the dataset to path, then its model state and (withPageState) its page state beside
    // it; the current dataset path becomes path once the dataset is written.  A refused name or
    // a dataset that cannot be written is reported and writes nothing else: the files beside it
    // and the current dataset path stay as they were.  True when the dataset and its model
    // state were written.
    bool saveFiles(const QString& path, bool withPageState, bool withResults, const QString& start = QString());
    // Why the dataset at path and its companions may not be written, empty when they may: the
    // dataset, its model state or (withPageState) its page state is a symbolic link (whether
    // its target exists or not) or is there and no regular file; or, for a path inside the
    // folder of start, a folder on the way from there is a link that leads out of it.
    static QString saveRefusal(const QString& path, bool withPageState, const QString& start);
    // Whether the page state of the dataset at path may be written without asking: no file is
    // in its place, or the file there begins as the window's page states and project files do.
    static bool pageStateIsOurs(const QString& path);
    // Runs one batch item: the lattice changes of its record on the running model, its run,
    // the save of its result dataset under the name resultFileNames gives and its
    // post-processing.  abort is set when the item's verification fails.
    void executeBatchItem(voduzavavedur::BatchSimulationData& item, bool& abort);
    // The name of an item's result dataset.  fileName comes in as the current dataset path and
    // leaves as the result's; false when the item saves nothing (error empty) or when no free
    // numbered name is left (error says so).  An empty saved-files directory stands for the
    // folder of the current dataset.
    static bool resultFileNames(const voduzavavedur::BatchSimulation& batch, double simulationTime, bool fieldUnits,
                                QString& error, QString& fileName, const voduzavavedur::BatchSimulationData& item);
    // The lattice reset of the running model with the changes of a filled-in record, between
    // two runs; false (after the kernel's reasons) when it was refused or no model runs.
    bool applyLatticeReset(const voduzavavedur::ResetLattice& changes);

    // The batch steps window, null until the first request.
    BatchSimulationItemsDlg* batchDialog() const { return batchDialog_; }

    // What the perforation-tunnel resolution tool asks for.
    struct PerfTunnelResolution {
        bool flatJoint = false;
        int contactPoints = 3;
        double diskRadiusMultiplier = 0.5;
        int domainsPerTunnel = 1;
        double firstResolution = 0.0;     // cm [ft]
        double firstRadiusFactor = 1.0;   // of the largest tunnel radius
        double outerRadiusFactor = 1.0;   // from one domain to the next one out
        double resolutionFactor = 1.0;    // from one domain to the next one out
    };
    // Appends nested cylindrical resolution domains around every perforation tunnel of every
    // borehole; true when a perforation-tunnel segment exists (the sketch is then redrawn).
    bool addPerfTunnelResolutions(const PerfTunnelResolution& values);

    // Checks the model before a run; boxes when showBoxes.
    bool verifyModel(const char* title, voduzavavedur::BatchSimulationData* item, QStringList& errors,
                     bool showBoxes);

public slots:
    void setChanged();
    void onResetModel();
    void newDataset();
    void loadDataset(bool withPageState);
    void saveDataset();
    void saveDatasetAs(bool withPageState);
    void saveResultFile();
    // Starts or stops the frames of a run; a failure is shown in a box.
    void recordAVI(bool checked);
    // Writes the current plot page once as a PNG into the last dataset folder.
    void captureScreen();
    void startSimulation();
    void onStopSimulation();
    // Deletes the batch steps window when there is one (the main window is closing).
    void onCloseBatchSimulationDlg();
    // Opens the batch steps window, made on the first request and kept (hidden) between requests.
    void onBatchSimulate();
    // Runs the parametric study dialog on the study and batch records of the open dataset.
    void callParamStudyDlg();
    // Runs the import of a DXF file's layers as joint sets and seams of the model.
    void onImportDXFData();
    void onBatchSimulationDone() {}
    // What the batch steps window changed in the batch, as the dataset writes it, is unsaved
    // work: the dataset is marked changed when the batch differs from when the window opened
    // or the dataset was last saved or read.
    void followBatchWindowEdits();
    // The reset-lattice dialog, then the lattice reset of the running model with its record.
    void resetLattice();
    // The perforation-tunnel resolution dialog, then its domains around every tunnel.
    void onCreatePerfTunnelResolution();
    // Turns the model's simulation sequences into batch steps of the dataset and injection-rate
    // rows of its boreholes, after asking whether the existing ones go first; a summary follows.
    // Nothing while the kernel runs.
    void onBuildSimulationSequence();
    // The dataset's batch steps follow the set-up page's unit switch.
    void onUnitSystemSwitched(bool fieldUnits);
    // The sub-lattice test tools on the running model; neither opens while the kernel runs.
    void onActivateZone();
    void onTestSubConnectivity();
    // The export dialogs of the loaded model's results; none opens while the kernel runs.
    void exportHistory();
    // Exports written by the kernel straight into a file chosen by the user.
    void exportDispHistory();
    void exportJointDisplacement();
    void exportNodes();
    void exportPipes();
    void exportClusters();
    void exportSBNodes();
    void exportSBSprings();
    void exportAcousticEmissions();
    void exportFluidElements();
    void exportMicrocracks();
    void exportMatrix();
    // The microseismic event import; the plots follow the facade's event list afterwards.
    void onImportMicroseismicEvents();
    // The item dialogs of the Edit menu, on the program's model description.
    void editPumpingSchedule();
    void editClusterDesign();
    void editResourceStageDesign();
    // The simulation-sequence templates; shown only when the model has pumping schedules.
    void onEditResourceSimSeqDesign();
    void editRock();
    void editFluid();
    void editConductivityCurves();
    // The FRACMAN import: one new joint set of the model description.
    void onImportFracman();
    // The joint-table import: one new joint set per imported file.
    void onImportJoints();
    // The discrete-fracture XML import: one joint set per joint of the file.
    void onImportDFN();
    // The reservoir-simulator grid file dialog.
    void onExportGemFile();
    // The export grid creation dialog on the model description.
    void onCreateExportGrid();
    QString currentFile() const;
    // The resolution-domain and depletion-domain tables keep the batch items' own domain lists
    // in step with the model's: a domain added to every item, or the one at row (from 0)
    // removed from every item that has it.
    void appendToBatchItems(voduzavavedur::ResolutionSpecification domain);
    void deleteVARFromBatchItems(int row);
    // Adds an entry for every distinct name (text and item data), without clearing the box.
    void populateResolutionGroupCombo(std::vector<voduzavavedur::ResolutionSpecification> domains, QComboBox* combo);

signals:
    void resetGui();
    void updateModelData();
    void enableSimulationVariables(bool enable);
    // A batch step is about to run the model: the window counts its steps as a Start's.
    void batchStepStarting();
    // A run handed to the kernel's thread has returned with result (empty: normal end); a batch
    // step's once the step has saved what it saves.
    void runFinished(const QString& result);
    // Lines of a batch item's log, in the order they arose.
    void batchStatus(const QStringList& lines);
    // A batch item has started or ended: its status and times changed.
    void updateSimulationStatus();
    // The dataset and run actions are to be disabled (false) while an operation changes the
    // dataset or the model, and enabled again (true) when it is over, on every way out.
    void modelActionsEnabled(bool enabled);
    // A run or a batch item is over (false), or a batch item has started (true); a single run
    // starts from the window's own Start action.
    void simulationRunningChanged(bool running);
    // The open dataset's path after an open, a save under a name or a result save.
    void datasetPathChanged(const QString& path);
    // The dataset has come to hold unsaved edits or an unsaved run (true) or no longer does
    // (false).
    void datasetChangedState(bool changed);
    // The page state was written beside the dataset.
    void pageStateSaved();
    // A save wrote the dataset but not its pages, which the user kept another program's file
    // for: they are unsaved.
    void pageStateNotSaved();
    // Reset model deleted the running model.
    void modelReset();
    // A lattice reset with the changes of record changed the running model and what it changed
    // of the model description; the running model's microseismicity and aperture-change
    // switches are as given.  What shows the description follows it, so that the next save
    // writes the model that runs.
    void latticeResetApplied(const voduzavavedur::ResetLattice& record, bool microseismicity, bool apertureChange);
    // Capture screen wrote the current page's picture to file (an absolute path).
    void screenCaptured(const QString& file);
    // The running model's step count after a dataset was read.
    void stepCountChanged(int steps);
    // The model's histories, joint sets and seams, resolution domains or stage list changed.
    void historyPageChanged();
    void jointPageChanged();
    void resolutionPageChanged();
    void stageListChanged();

private:
    // Asks for the ".csv" file of a direct export, starting in the remembered folder; false when
    // the user cancelled.  A chosen file's folder is remembered.
    bool chooseExportFile(QString& fileName);
    struct RunRequest;
    void resetDatasetState();
    // true: the dataset is edited; false: the dataset and its model are as saved or opened.
    void setDatasetChanged(bool changed);
    // The model holds a run that is not saved (true), or no longer holds it (false).
    void setRunUnsaved(bool unsaved);
    void loadXml(QIODevice& source, const QString& name);
    void loadModelState(const QString& path);
    void loadPageState(const QString& path);
    void savePageState();
    bool saveModelState(bool withResults);
    void discardRunningModel();
    // Hands a run to the kernel's thread; done follows on the GUI thread with the run's result.
    void runKernel(const RunRequest& request, std::function<void(const QString&)> done);
    void onRunReturned(const QString& result);
    // The end of every Start, run or not.
    void endStart();
    voduzavavedur::Kernel* kernel() const;

    QWidget* dialogParent_;  // borrowed; may be null
    std::function<RunOptions()> runOptions_;
    SetupPageSource setupPage_;
    std::function<void(QDataStream&)> savePageState_;
    std::function<void(QDataStream&)> restorePageState_;
    std::function<void()> noPageState_;
    bool changed_ = false;
    bool runUnsaved_ = false;
    QString lastPath_;
    // The model state this manager wrote last, or restored the running model from last: the
    // one state file a save without a running model may remove, since it no longer belongs to
    // the dataset written over it.
    QString ownStatePath_;
    ModelInterface* modelInterface_ = nullptr;
    voduzavavedur::BatchSimulation batch_;
    std::unique_ptr<voduzavavedur::ParametricStudyData> studyData_;
    KernelOutput output_;
    QObject* runner_ = nullptr;  // owned; lives on the kernel's thread, which runs what is handed to it
    bool running_ = false;
    bool autoSaveAfterRun_ = false;
    // Owned; a window of the main window's, deleted by this manager, which goes first.
    BatchSimulationItemsDlg* batchDialog_ = nullptr;
    // The batch and study pages as the dataset writes them, when the batch window opened or the
    // dataset was last saved or read since: what the window's edits are compared with.
    QByteArray batchPagesUnchanged_;
    QByteArray batchPagesText() const;
};
