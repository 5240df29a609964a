#pragma once
// The kernel: the one object through which the GUI program, the console program, the batch
// runs and the parametric studies drive the solver.  It owns the solver facade, keeps a
// borrowed pointer to the caller's model description, routes its messages to the caller's
// output sink or into a log, relays the facade's cycle signals as plot-refresh requests,
// carries the cancel flag of a run, runs and resets the model, verifies a description before
// a run, saves and restores the model state beside the dataset, reads and writes data files
// and loads the spring-model plug-ins.
//
// One kernel exists per process (the facade it owns is a process singleton).  Everything runs
// on the thread of the application's event loop; nothing here needs a GUI, so a
// QCoreApplication serves.
//
// Failure is reported by the entry points' results, one fixed way each: run returns a text
// (empty on success), the data-file loaders a report of texts, verifyData/verifyItemData
// fill lists, saveModel returns false after telling the sink, saveXmlFile returns false with
// the reason in an out-parameter; archive lets the solver's exceptions through, and the
// regression comparisons and the model queries that need a model throw kavoro::Exception.

#include "datafile/datafileload.h"
#include "export/exportgrid.h"
#include "ostrel005_64/vect.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

class QDir;
class QFile;
class QIODevice;
class QTimer;

namespace kavoro {
class Exception;
class IKernelOutput;
}

namespace voduzavavedur {

class DXFData;
class IGlobal;
class IGrid;
class INode;
class ISpringModel;
class LatticeInterface;
class ModelData;
class Param0SimSequence;
class Param0StageDesign;
class ParametricStudyData;
class PostProcess;
class ResetLattice;
class ResultExporter;
struct ImportedFJoint;
struct InjectionSequence;
struct SimSequence;
struct BatchSimulation;
struct BatchSimulationData;
struct ResolutionSpecification;

class Kernel : public QObject {
    Q_OBJECT

public:
    enum PlotItemIntervalType : int { TimeInterval = 0, StepInterval = 1 };

    // Text that the fluid-element listing writes for a joint of no cluster.
    static const QString& notConnectedText();

    // Creates the solver facade, with a pool of workers for loops on `threads` threads (0: the
    // hardware's concurrency), and registers the solver's model, zone-grid and MPI-domain
    // constructors with it.  Throws kavoro::Exception when a kernel (or a facade) was ever
    // made in this process, and std::system_error when the system refuses the threads.
    explicit Kernel(unsigned threads = 0);
    // Resets the running model, then deletes the plot timer, the facade and the log.
    ~Kernel() override;

    // The one kernel; only while it exists.
    static Kernel& instance() { return *me_; }
    static Kernel* instancePtr() { return me_; }

    // The solver facade (owned by the kernel).
    LatticeInterface& facade() const { return *facade_; }

    // ---- Settings of the caller ----
    // Folder searched first for the node-brick file; handed to the model build.
    void setApplicationDirectory(const QString& dir) { applicationDirectory_ = dir; }
    const QString& applicationDirectory() const { return applicationDirectory_; }
    // The model description in use (borrowed; the kernel never owns it).
    void setModelData(ModelData* model) { model_ = model; }
    const ModelData* modelData() const { return model_; }
    // The output sink (borrowed), given to the facade as well so solver messages reach it.
    void setOutput(kavoro::IKernelOutput* sink);
    kavoro::IKernelOutput* output() const { return output_; }
    // Plot refresh: milliseconds (TimeInterval) or a step count (StepInterval); they take
    // effect at the next cycle start or step.
    void setUpdatePlotInterval(int interval) { updatePlotInterval_ = interval; }
    int updatePlotInterval() const { return updatePlotInterval_; }
    void setUpdatePlotIntervalType(PlotItemIntervalType type) { updatePlotIntervalType_ = type; }
    PlotItemIntervalType updatePlotIntervalType() const { return updatePlotIntervalType_; }

    // ---- Messages ----
    // While logging is on: information and warnings go to the log only, errors and progress
    // to the log and the sink, log() texts to the log.  While it is off: log() texts are
    // dropped and the other four go to the sink only.
    void log(const QString& text);
    void information(const QString& text);
    void warning(const QString& text, unsigned int code = 0, int number = 0, const QString& detail = QString());
    void error(const QString& text, int number = 0, const QString& detail = QString(), bool flag = false);
    void progress(int value, const QString& text);
    // Switches logging on or off.
    void logActive(bool on) { logging_ = on; }
    bool isLogActive() const { return logging_; }
    // The collected messages.
    QStringList& log() { return *log_; }
    const QStringList& log() const { return *log_; }
    // Empties the log.
    void resetLog() { log_->clear(); }

    // ---- Checks ----
    // True with file open read-only when the named file exists, opens and has at least 4
    // bytes; otherwise false with errorText replaced by the reason.
    bool checkFile(const QString& fileName, QString& errorText, QFile* file) const;
    // The same for a file a run may have written itself: inside the folder the run holds it is
    // opened through the run's descriptor (runfolder.h), so file has no name then.
    bool checkRunFile(const QString& fileName, QString& errorText, QFile* file) const;
    // Number of lines of an open file from where it stands to its end; a set cancel flag ends
    // the count early (events are processed every 10,000 lines).
    quint64 countLine(QFile& file, const bool* canceled) const;

    // ---- Running model: read-outs and settings forwarded to the facade ----
    int getNNodes() const;
    int getSpringCount() const;
    int getSBNodeCount() const;
    int getSBSpringCount() const;
    bool isSubLatticeActive() const;
    double getFluidTimeStep() const;
    unsigned long stepCount() const;
    double simulationTime() const;
    // The running model, or null before a run.
    const IGlobal* getGlobal() const;
    const IGrid* getRelaxationGrid() const;
    const IGrid* getSubLatticeGrid() const;
    bool allowGuiAcess() const;
    bool allowStoreForces() const;
    quint64 seamFlag() const;
    quint64 excavationFlag() const;
    // Throws the std::system_error of a worker thread the system refuses; the count stays.
    void setNoThreads(int threads);
    void setHistSamplingInterval(int steps);
    // Reads a DXF file into the description (through the facade's model DXF data).
    void readDxfFile(ModelData* model, const QString& file);
    // Reads a DXF file into the facade's loose DXF data and returns it (the facade's).
    DXFData* readDxfFile(const QString& file);
    // Gives the running model's borehole numbered boreholeId the injection rate a and the
    // pressure b of its record (bbl/min and psi in oil-field units, else m3/s and Pa); an
    // unknown id changes nothing.
    void applyBoreholeInitCondition(int boreholeId, const double& a, const double& b);
    void createMPIDomainAndCommunicator(ModelData* model);
    void setDomainSimple(const kavoro::Vector3<int>& counts);
    void setEpsilon(const double& epsilon);
    void setTraceInterval(int steps);
    void setTraceAfter(const double& time);

    // Emits updateSketch().
    void regenerateSketch() { emit updateSketch(); }

    // ---- Run and reset ----
    // Builds (or brings up to date) the running model from model and cycles it for time
    // simulated seconds with the given process switches.  Empty on success, else the text to
    // show; nothing is thrown.  Refused while the model is not safe.
    virtual QString run(ModelData* model, bool calibrationMode, const double& time, bool mechActive, bool elastic,
                        bool fluidActive, bool simplifiedActive, bool simplifiedPresGrad, bool thermalActive,
                        const std::vector<ResolutionSpecification>& resolutions);
    // Deletes the running model (or, without one, the imported microseismic events), forgets
    // the description and asks the plots to redraw; the model is safe again afterwards.
    virtual void resetModel();
    // False after an interruption left the model unusable, until resetModel.
    bool modelSafe() const { return modelSafe_; }
    // The text the last run returned.
    const QString& runMessage() const { return runMessage_; }
    // Why the last run, restore or hand-out could not decompose the model over the MPI
    // processes (its boxes too thin for the springs that cross them, or what a box keeps beyond
    // its ghost margin); empty when it did, or failed for another reason.  After a hand-out it
    // is the same on every process; after a run or a restore it is set on the processes that
    // met the failure.
    const QString& decompositionFailure() const { return decompositionFailure_; }
    // How far apart along x, y and z (m) the ends of the springs lay at most in the model
    // whose decomposition failed last, over every process, when the decomposition measured
    // them before it failed; zeros otherwise.
    const kavoro::DVect& decompositionSpringSpans() const { return decompositionSpans_; }

    // ---- Model-state file ----
    // The model-state path of a dataset: the file name with ".xml" (any case) replaced by
    // ".sav", or ".sav" appended when it has none; the directory part is kept as it is.
    static QString modelStatePath(const QString& xmlPath);
    // SHA-1 of the file read in text mode (carriage returns dropped); empty when the file
    // cannot be opened.
    static QByteArray getFileHash(const QString& path);
    // The bytes of that fingerprint at the start of a model-state file.
    static constexpr int kStateDigestBytes = 20;
    // The fingerprint a model-state file holds; empty when it cannot be read or is too short.
    static QByteArray modelStateDigest(const QString& savPath);
    // Writes the model state beside xmlPath behind the dataset's fingerprint.  True on
    // success; false after telling the sink why, and then a model-state file that was there
    // before is left as it was.
    bool saveModel(const QString& xmlPath, ModelData* model, bool resultsFile);
    // Restores the model state saved beside xmlPath into a new running model.  Empty on
    // success, else the reason (a missing or short file, something other than a regular file
    // in its place, a dataset changed since the state was saved, the archive's own failure);
    // nothing is thrown.  forOtherDataset, when given, tells whether the failure was only that
    // the state belongs to another text of the dataset (its fingerprint differs).  interrupted,
    // when given, tells whether the archive was interrupted: the model it left behind is then
    // kept (the text is the interruption's state) and belongs to model.
    QString restoreModel(const QString& xmlPath, ModelData* model, bool* forOtherDataset = nullptr,
                         bool* interrupted = nullptr);
    // Saves (storing) or restores the model state through the facade; returns the facade's
    // status value.  Lets the archive's exceptions through, after noting an interruption's
    // safe flag.
    virtual unsigned int archive(ModelData* model, std::iostream& stream, bool storing, bool resultsFile);

    // ---- Data files ----
    // Reads a dataset into model, batch and study (may be null); sourceName names it in
    // messages.  With createMpiDomain the facade's MPI decomposition is made afterwards.
    DataFileReport loadXmlFile(QIODevice& source, const QString& sourceName, ModelData* model, BatchSimulation& batch,
                               ParametricStudyData* study, bool createMpiDomain);
    // The same for a file on disk.
    DataFileReport loadXmlFile(const QString& fileName, ModelData* model, BatchSimulation& batch,
                               ParametricStudyData* study, bool createMpiDomain);
    // Reads a merge file of a parametric study.
    DataFileReport loadXmlStageDesignFile(QIODevice& source, const QString& sourceName, Param0StageDesign& design);
    DataFileReport loadXmlSimSequenceFile(QIODevice& source, const QString& sourceName, Param0SimSequence& sequence);
    // Writes a dataset to the file that file names.  True on success (and on an MPI process
    // other than 0, which writes nothing); false with error set.
    bool saveXmlFile(QFile& file, ModelData* model, BatchSimulation& batch, ParametricStudyData* study,
                     QString& error);

    // ---- Simulation sequences ----
    // -1 when every injection phase starts no earlier than the previous one ends (within
    // 1e-6 s), else the index of the phase whose window the next one overlaps.
    static int validateInjectionSequence(const QVector<InjectionSequence>& phases);
    // Expands the sequences, in order, into batch items appended to batch and injection-rate
    // rows appended to the boreholes of model; the wells that received rows go to wells,
    // the progress lines (and the refusal of overlapping phases) to messages, schedules and
    // boreholes that were not found to errors.  False, with nothing built, when a sequence's
    // phases overlap; false after building when a lookup failed; true otherwise.
    // fieldUnits: the dataset's unit switch (a phase-4 pressure is entered in MPa otherwise).
    bool buildSimulationSequence(ModelData* model, BatchSimulation& batch, QSet<QString>& wells, bool fieldUnits,
                                 QStringList& messages, QStringList& errors, const QVector<SimSequence>& sequences);

    // ---- Verification ----
    // Appends the description's errors and warnings; true when errors is empty afterwards.
    bool verifyData(const ModelData* model, QStringList& errors, QStringList& warnings) const;
    // Appends the errors of one batch step; true when errors is empty afterwards.
    bool verifyItemData(const ModelData* model, const BatchSimulationData* item, QStringList& errors,
                        QStringList& warnings) const;

    // ---- Spring-model plug-ins ----
    // Loads every spring-model plug-in below the program's "plugins/smodels" folder into the
    // facade's table; returns the messages of failed loads (also shown once through the sink).
    QStringList loadSpringModels(int major, int minor);
    // "Default Model", then the registered names in ascending order.
    QStringList getSpringModelList() const;
    // The plug-in of that name, or null (also for an empty name).
    ISpringModel* getSpringModel(const QString& name) const;

    // ---- Lattice reset between simulation phases ----
    // Applies the changes of one batch phase to the running model, in a fixed order.  True
    // when every requested change was applied; false when one failed or could not be applied
    // in this version, after an error that names every requested change left unapplied.
    // Changes applied before a failure stay applied.  directory is the folder of the dataset:
    // the files the record names (fluid elements) are read only inside it.  batch and study
    // travel with a distributed model's temporary dataset.
    // On a distributed model every process calls it with the same record: the changes that
    // need the whole model are made on process 0 and the model is distributed again, and the
    // result is the same on every process.
    bool resetLattice(bool oilFieldUnits, const ResetLattice& changes, const QString& directory,
                      BatchSimulation& batch, ParametricStudyData& study);
    // Collective over the MPI world.  Hands the whole model that process 0 holds (built there
    // alone, without a decomposition) out to every process, each keeping its box of the
    // decomposition that the description and the facade's settings give, through a temporary
    // dataset and model-state file in directory that are removed afterwards.  model is the
    // description in use on every process (borrowed, as in run), read back from the temporary
    // dataset.  True on every process when every process holds its part; false on every
    // process otherwise, after process 0 reported why, or, when the model cannot be decomposed
    // over the processes, with decompositionFailure() saying why on every process and nothing
    // reported.  batch and study travel with the temporary dataset.
    bool distributeModel(ModelData* model, const QString& directory, BatchSimulation& batch,
                         ParametricStudyData& study);
    // Reads a fluid-element listing into elements (positions in metres after translation and
    // rotation about the vertical, kept when inside extent); text receives the status or the
    // reason.  True when the whole file was read.
    bool readFluidNodeDataCSV(const QString& fileName, bool onlyConnected, const kavoro::DCube& extent,
                              const kavoro::DVect& translation, const double& rotation, bool oilFieldUnits,
                              std::vector<ImportedFJoint>& elements, QString& text);
    // Hands imported elements to the running model as apertures or proppant concentrations;
    // the solver's text.
    QString importFluidNodeAperture(const std::vector<ImportedFJoint>& elements, bool overrideCrackCounter,
                                    const int& crackCounter, bool overrideCreationTime, const double& creationTime);
    QString importFluidNodePropConc(const std::vector<ImportedFJoint>& elements, bool overrideCrackCounter,
                                    const int& crackCounter, bool overrideCreationTime, const double& creationTime);

    // ---- Regression comparison and model queries ----
    // Checks the running model's history records against a test file of lines "index time
    // expected tolerance" (blanks or commas between; a first token ";" makes a comment; the
    // first line without tokens ends the file; the index in decimal digits, the others
    // numbers).  Each entry's value is interpolated between the two records around its time,
    // the first record being paired with a record of zeros, whatever entries came before; a
    // difference above the tolerance (or NaN in the expected value, the tolerance or the
    // history), or a time no record pair brackets, appends one line to messages.  Throws
    // kavoro::Exception when the file cannot be read, is larger than kavoro::kMaxInputFileBytes
    // or malformed (naming the line), holds no entries, or when no model, no history records
    // or no such history index exists.
    void compareHistory(const QString& testFile, QStringList& messages);
    // Compares a result file with a reference file within the tolerance through the facade;
    // its kavoro::Exception names the first difference.
    void compareTextFile(const QString& first, const QString& second, const double& tolerance);
    // Switches of the running model; the first two throw kavoro::Exception "Must run a
    // simulation first" without one.
    bool microseismicityActive();
    bool allowApertureChange();
    // Whether the full fluid-flow logic, rather than the simplified cluster logic, drives the
    // boreholes of the running model; true without a model.
    bool isFluidFlowLogicActive() const;

    // ---- Result export and post-processing ----
    // The post-processing run of a finished simulation: writes the result files that process
    // selects into the folder "post_process" of directory, named after the dataset.  Every
    // process of a distributed run calls it.  Empty on success, else the failures, one a line,
    // which the caller reports: they do not go to the sink as well.
    QString runPostProcessing(const PostProcess& process, const QString& directory, const QString& datasetName);
    // The same, returning the failures as a list, each also reported through the sink as it
    // happens; nothing happens without a description or a running model (the list then says
    // so).
    QStringList postProcessExecute(const PostProcess& process, const QString& directory,
                                   const QString& datasetName);
    // Summary lines of a parametric study from the maximum-value files in the folder of path.
    QStringList createParamResults(const QString& path, bool peakPressure, bool fractureArea) const;
    // Exports of the running model; each returns whether its file was written completely (a
    // refused, failed or cancelled export leaves no file) and reports as the exports do.
    bool exportHistory(const QString& title, const QString& fileName, const double& startTime,
                       bool useGlobalCoordinates, const bool* canceled);
    // The displacement histories as CSV; nothing happens without a file name or a description.
    void exportDispHistory(const char* title, const char* fileName);
    bool exportClusterPressureHistory(const QString& fileName);
    bool exportClusterPressureDropHistory(const QString& fileName);
    bool exportClusterInjectionRateHistory(const QString& fileName);
    bool exportClusterFractureAreaHistory(const QString& fileName);
    bool exportMicrocracksCSVSprings(bool useGlobalCoordinates, const QString& fileName, bool connectedOnly,
                                     bool proppedOnly, const double& apertureCap, bool subLattice,
                                     const double& connectivityThreshold, bool useQuotes, const bool* canceled);
    bool exportAcousticEmissions(const QString& fileName, bool useGlobalCoordinates, const bool* canceled);
    bool exportMicrocracksToFracman(const QString& fileName, bool connectedOnly, bool proppedOnly,
                                    const double& apertureCap, bool subLattice, const double& connectivityThreshold,
                                    const bool* canceled);
    bool exportNodes(const QString& fileName);
    // The nodes of the active sub-lattice zones; the springs of the active zones with index in
    // [startZone, endZone).  Nothing is written while no sub-lattice runs.
    bool exportSBNodes(const QString& fileName);
    bool exportSBSprings(const QString& fileName, unsigned int startZone, unsigned int endZone);
    bool exportPipes(const QString& fileName);
    // Nodes of the wellbore flow's boreholes, then the perforation clusters of the lattice.
    bool exportClusters(const QString& fileName);
    bool exportFluidElementsToFracman(const QString& fileName, bool useGlobalCoordinates, const bool* canceled);
    bool exportMicrocracksCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids,
                                  bool includeNaturalFractures, const double& apertureCap, bool subLattice,
                                  const double& connectivityThreshold, bool includeOpenFractures,
                                  const bool* canceled);
    bool exportMatrixCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids, const bool* canceled);
    bool exportFluidElementsCSV(const QString& fileName, const double& apertureCap, const double& minTime,
                                const double& maxTime, const bool* canceled);
    bool exportJointDisplacement(const QString& fileName);
    bool exportMatrixCSVSprings(const QString& fileName, const bool* canceled);
    // Builds and writes an export grid over extent (snapped to whole edges in place); the
    // status text, ending in "\nFinished creating grid file".
    QString createGridFile(const QString& fileName, bool useGlobalCoordinates, kavoro::DCube& extent,
                           const double& edge, bool divideBySeam, const bool* canceled);
    // Appends the block centres of a grid file; true when it held at least one block.  The
    // file must pass checkFile; its lines are counted first, for the progress bar.
    bool getExportGridCentroids(bool useGlobalCoordinates, const QString& fileName, const double& multiplier,
                                QVector<GridCentroid>& centroids, const bool* canceled);
    // The same; on false message holds the reason shown last.
    bool getExportGridCentroids(bool useGlobalCoordinates, const QString& fileName, const double& multiplier,
                                QVector<GridCentroid>& centroids, const bool* canceled, QString& message);
    // Layer label of a node, or of a position in model coordinates.
    QString getLayer(const INode* node, bool useQuotes) const;
    QString getLayer(const kavoro::DVect& position, bool useQuotes) const;

signals:
    void updatePlot(int stepCount);
    void updateSketch();
    void cycleStarted(double time);
    void cycleCompleted();
    void updateJointPage();
    void updateHistoryPage();
    void updateStatus(QString msg, int perc);
    void resetProgressBar(int maximum);
    void updateFluidTimeStepFactor(const double& value);
    void updateFluidMaxTimeStep(const double& value);
    void updateSimpPressureDropRelaxFact(const double& value);
    void updateSimplifiedRelaxationFactor(const double& value);

public slots:
    void onCanceled() { setCanceled(true); }
    bool canceled() const { return canceled_; }
    // Sets the kernel's and the facade's cancel flags.
    void setCanceled(bool c);
    // Emits updatePlot with the facade's step count.
    void regeneratePlotItemsTime();
    void onCycleCompleted();
    void onStepCountChanged(int step);
    void onCycleStarted(double time);

private:
    // An exporter over the running model of the facade.
    ResultExporter exporter() const;
    // True when this process writes files: no active MPI domain, or rank 0.
    bool writesFiles() const;
    // The reset of the running model shared by resetModel and the destructor.
    void resetRunningModel();
    // Carries the state saved with the dataset fileName (inside directory) and its model-state
    // file over to the running model.  True on success; false with error set, and the running
    // model still held by the facade.
    bool applyInitialStateFrom(const QString& fileName, const QString& directory, double transfer, QString& error);
    void resetTimer();
    // The body of resetLattice, before the processes of a distributed model agree on its result.
    bool applyResetLattice(bool oilFieldUnits, const ResetLattice& changes, const QString& directory,
                           BatchSimulation& batch, ParametricStudyData& study);
    // saveModel's body; without replaceWhole the state is written straight into its file
    // instead of a companion that replaces it once complete.
    bool saveModelState(const QString& xmlPath, ModelData* model, bool resultsFile, bool replaceWhole);
    // ---- Hand-over between one process and many (collective over the MPI world) ----
    // Stores the distributed model and reads it back whole on process 0 alone; the other
    // processes hold no model afterwards.  rank is the world rank.  False on every process
    // when it failed (the model is still distributed when storing it failed).
    bool mpi2Single(int rank, BatchSimulation& batch, ParametricStudyData& study);
    // Stores the whole model of process 0 and reads it back distributed on every process.
    bool single2Mpi(int rank, BatchSimulation& batch, ParametricStudyData& study);
    bool handOutModel(int rank, BatchSimulation& batch, ParametricStudyData& study, bool afterReset);
    // The temporary dataset's path in directory, named after process 0's process id (learnt
    // from process 0 on the first call; collective then).
    void setTemporaryDatasetPath(const QString& directory);
    // Notes the temporary dataset and its model-state file for removal by a signal that ends
    // the process (temporaryfiles.h), before they are written.
    void noteTemporaryDataset();
    // Process 0 removes the temporary dataset and its model-state file; every process forgets
    // them.  Collective.
    void removeTemporaryDataset();
    bool writeTemporaryDataset(BatchSimulation& batch, ParametricStudyData& study, QString& failure);
    // Reads the temporary dataset into the description and its model state into a new running
    // model; with distribute, every process decomposes the model first and keeps its box.
    bool readBackTemporaryDataset(BatchSimulation& batch, ParametricStudyData& study, bool distribute,
                                  QString& failure);
    static int worldRank();
    QStringList loadAllInDirectory(const QDir& dir, int major, int minor);

    // Forgets why the last decomposition failed.
    void clearDecompositionFailure();
    // Keeps text as why the decomposition failed, and the springs' spans, when e is the
    // decomposition's own failure.
    void noteDecompositionFailure(const kavoro::Exception& e, const QString& text);

    static Kernel* me_;

    QString applicationDirectory_;
    ModelData* model_ = nullptr;                          // borrowed
    bool canceled_ = false;
    QString runMessage_;
    QString decompositionFailure_;
    kavoro::DVect decompositionSpans_;
    QTimer* plotTimer_ = nullptr;                         // owned (also a child); only while a run cycles
    int updatePlotInterval_ = 2000;
    PlotItemIntervalType updatePlotIntervalType_ = TimeInterval;
    bool modelSafe_ = true;
    kavoro::IKernelOutput* output_ = nullptr;             // borrowed
    bool logging_ = false;
    // While runPostProcessing runs: its caller reports the failures.
    bool failuresToCaller_ = false;
    std::unique_ptr<QStringList> log_;
    std::unique_ptr<LatticeInterface> facade_;
    QString temporaryDatasetPath_;                        // kept for the distributed lattice reset
    long long jobProcessId_ = 0;                          // process 0's id, once the processes shared it
};

} // namespace voduzavavedur
