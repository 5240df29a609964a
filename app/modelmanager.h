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

#include "kerneloutput.h"

#include "studies/batchsimulation.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class ZvMainWindow;

namespace voduzavavedur {
class Kernel;
class ParametricStudyData;
struct ResolutionSpecification;
} // namespace voduzavavedur

class ModelManager : public QObject {
    Q_OBJECT
public:
    // mainWindow may be null (no connections are made then).
    ModelManager(QObject* parent, ZvMainWindow* mainWindow);
    ~ModelManager() override;

    // The one model manager, while it exists.
    static ModelManager* global_;

    // Hands the output sink and the model description to the kernel and loads the template.
    void attachKernel();

    // ---- State ----
    bool isChanged() const { return changed_; }
    const QString& lastPath() const { return lastPath_; }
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
    // Writes the dataset, its model state and (withPageState) its page state under the current
    // dataset path.
    void saveFiles(bool withPageState, bool withResults);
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
    void recordAVI(bool checked);
    void captureScreen();
    void startSimulation();
    void onStopSimulation();
    void onCloseBatchSimulationDlg() {}
    QString currentFile() const;

signals:
    void resetGui();
    void updateModelData();
    void enableSimulationVariables(bool enable);
    // A run handed to the kernel's thread has returned with result (empty: normal end).
    void runFinished(const QString& result);

private:
    struct RunRequest;
    void resetDatasetState();
    void loadXml(QIODevice& source, const QString& name);
    void loadModelState(const QString& path);
    void loadPageState(const QString& path);
    void savePageState();
    void saveModelState(bool withResults);
    void discardRunningModel();
    // Hands a run to the kernel's thread; onRunReturned follows on the GUI thread.
    void runKernel(const RunRequest& request);
    void onRunReturned(const QString& result);
    // The end of every Start, run or not.
    void endStart();
    voduzavavedur::Kernel* kernel() const;

    ZvMainWindow* mainWindow_;  // borrowed
    bool changed_ = false;
    QString lastPath_;
    voduzavavedur::BatchSimulation batch_;
    std::unique_ptr<voduzavavedur::ParametricStudyData> studyData_;
    KernelOutput output_;
    QObject* runner_ = nullptr;  // owned; lives on the kernel's thread, which runs what is handed to it
    bool running_ = false;
    bool autoSaveAfterRun_ = false;
};
