#pragma once
// The solver facade: the one object through which the kernel library and the GUI program
// create, initialise, cycle, reset, save and restore the running model, poll it for
// cancellation, set its threads and reach its services.
//
// One facade exists per process.  Its constructor creates the process-wide worker-thread pool
// (ThreadPool::global_, a child of the facade) and the trace settings; a second facade is
// refused at construction.  Operations report failure as a returned text (null or empty on
// success); init and cycle let the exceptions of the model code through.
//
// Everything runs on the thread of the application's event loop; parallel loops of the model
// code run on the pool and their callers wait for them.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class Archive;
class DXFData;
class IDomainInterComm;
class IGlobal;
class IGrid;
class IMPIDomain;
class ISpringModel;
class IZoneGrid;
class JointSetStat;
class MicroseismicEvent;
class ModelData;
class Trace;
struct ImportedFJoint;
struct ResolutionSpecification;

class LatticeInterface : public QObject {
    Q_OBJECT

public:
    // The one facade of the process; set while the facade exists.
    static LatticeInterface* me_;
    // The one facade; only while it exists.
    static LatticeInterface& instance() { return *me_; }

    // Creates the worker-thread pool (loops on `threads` threads, the caller included; 0: the
    // hardware's concurrency), the trace settings, the empty DXF data, event list and
    // relaxation grid.  Throws kavoro::Exception, with nothing changed, when a facade was
    // ever constructed in this process, and std::system_error when the system refuses the
    // pool's threads.
    explicit LatticeInterface(unsigned threads = 0);
    // Deletes the running model, the DXF data, the pool, the events, the relaxation grid, the
    // MPI communicator and domain and the trace settings; the spring models stay.
    ~LatticeInterface() override;

    // ---- Identity and the running model ----
    // True while a running model exists.
    bool isValid() const { return global_ != nullptr; }
    // The running model as an untyped pointer, or null.
    void* latticeData() const { return global_; }
    // The running model, or null.
    const IGlobal* getGlobal() const { return global_; }
    // Takes model as the running model without deleting the previous one; with makeCurrent
    // it also becomes the process-wide current model.
    void setGlobal(IGlobal* model, bool makeCurrent);
    // Hands the running model to the caller: clears the current-model slot and the facade's
    // pointer without deleting the model.  Nothing happens without a model.
    void resetGlobalInstance();
    // The output sink (not owned), or null before the owner sets it.
    kavoro::IKernelOutput* output() const { return output_; }
    void setOutput(kavoro::IKernelOutput* output) { output_ = output; }

    // ---- Run settings ----
    // Sets the OpenMP thread count (when built with OpenMP) and the size of the worker pool.
    void setNoThreads(int n);
    int noThreads() const { return noThreads_; }
    // Mechanical steps between two history samples (at least 1 by the caller's contract).
    void setHistSamplingInterval(int steps) { histSamplingInterval_ = steps; }
    int histSamplingInterval() const { return histSamplingInterval_; }
    // Mechanical steps between two particle traces; below 1 switches tracing off.
    void setTraceInterval(int steps);
    // Simulated time (s) from which traces are recorded.
    void setTraceAfter(double time);
    // True when a trace is due at this step and time.
    bool trace(int step, double time) const;
    // The model-state versions this build writes and those of the state last restored.
    int& majorVersion() { return majorVersion_; }
    int& majorRestoredVersion() { return majorRestoredVersion_; }
    int& minorVersion() { return minorVersion_; }
    int& minorRestoredVersion() { return minorRestoredVersion_; }

    // ---- Run control ----
    // Builds a new model from the description, or refreshes the run parameters of the running
    // one; null on success, else an error text.  Throws when an initialised MPI domain
    // exists and no model is running (decomposed models come only from a model-state file).
    const char* init(ModelData* data, bool calibration, QString applicationDir,
                     std::vector<ResolutionSpecification> resolution, bool rebuild);
    // Runs the model for time simulated seconds; null on success or when time is not
    // positive, "Model was not initialized!" without a model.  data is not used.
    const char* cycle(double time, double fluidInitConvergence, ModelData* data, bool matrixFlow,
                      bool mechanicalActive, bool elasticMode, bool fluidActive, bool simplifiedActive,
                      bool simplifiedPressureGradient, bool thermalActive);
    // Deletes the running model and empties the microseismic event list.
    void reset();
    // Rebuilds the lattice with new resolution domains and carries the running model's state
    // over; empty on success, else an error text.  The old model is deleted either way.
    QString applyAdaptiveResolution(ModelData* data, QString applicationDir, double transfer,
                                    std::vector<ResolutionSpecification> resolution);
    // Carries the state of previous (a restored model, taken over and deleted) onto the
    // running model; empty on success, else an error text.
    QString applyInitialState(ModelData* data, IGlobal* previous, double transfer);
    // Rebuilds the relaxation grid over the running model; nothing without a model.
    void buildRelaxationGrid(ModelData* data);
    // The relaxation grid, or null while none could be made.
    const IGrid* getRelaxationGrid() const;
    // Cancellation: the owner sets the flag, every long loop polls checkGuiEvents.
    void setCanceled(bool canceled) { canceled_ = canceled; }
    bool canceled() const { return canceled_; }
    // Processes pending events of the application; false when the run was cancelled.
    bool checkGuiEvents();
    // checkGuiEvents of the current facade; true (go on) without one.
    static bool pollGuiEvents();

    // ---- Read-outs of the running model (0 or false without one) ----
    double simulationTime() const;
    unsigned long stepCount() const;
    int getNNodes() const;
    int getSpringCount() const;
    int getSBNodeCount() const;
    int getSBSpringCount() const;
    bool isSubLatticeActive() const;
    double getFluidTimeStep() const;
    // True without a model; else false while lattice data are being rebuilt.
    bool allowGuiAcess() const;
    // True without a model; else true unless the lattice marks its forces as not stored.
    bool allowStoreForces() const;
    // The spring flag bit of seam springs (bit 29).
    std::uint64_t seamFlag() const { return 536870912u; }
    // The spring flag bit of excavated springs (bit 30).
    std::uint64_t excavationFlag() const { return 1073741824u; }

    // Signal emitters for the model code.
    void emitCycleStarted(double time) { emit cycleStarted(time); }
    void emitStepCountChanged(int n) { emit stepCountChanged(n); }
    void emitCycleCompleted() { emit cycleCompleted(); }
    void emitUpdateHistoryPageSignal() { emit updateHistoryPage(); }

    // ---- MPI decomposition and exchanges ----
    // Processes along x, y and z; a count below 1 asks for an automatic decomposition.
    void setDomainSimple(const kavoro::Vector3<int>& counts) { domainSimple_ = counts; }
    const kavoro::Vector3<int>& domainSimple() const { return domainSimple_; }
    // Ghost margin of a process box (m); not above 0 lets the model choose it.
    const double& epsilon() const { return epsilon_; }
    void setEpsilon(const double& epsilon) { epsilon_ = epsilon; }
    // The decomposition (owned), or null; null too while it is hidden.
    IMPIDomain* MPIDomain() const { return decompositionHidden_ ? nullptr : mpiDomain_; }
    // While hidden, the decomposition is out of sight of everything that asks the facade for
    // it (mpiOn, MPIDomain, MPIDomainCommunicator): a process that built the lattice of its own
    // box sets it up as a whole model of its own, before the model is cut to the box.
    void setDecompositionHidden(bool hidden) { decompositionHidden_ = hidden; }
    // The decomposition while it is hidden, else null: the few set-up steps that reckon a
    // whole-model figure from every process's part find it here.
    static IMPIDomain* ownBoxSetUpDomain();
    // Stores domain; the previous one is neither deleted nor told.
    void setMPIDomain(IMPIDomain* domain) { mpiDomain_ = domain; }
    // The ghost exchange of the domain (owned), or null.
    IDomainInterComm* MPIDomainCommunicator() const { return decompositionHidden_ ? nullptr : mpiCommunicator_; }
    // Stores communicator; the previous one is neither deleted nor told.
    void setMPIDomainCommunicator(IDomainInterComm* communicator) { mpiCommunicator_ = communicator; }
    // Creates the decomposition and its communicator of the types the description names.
    void createMPIDomainAndCommunicator(ModelData* data);
    // Deletes the communicator, then the domain.
    void deleteMpi();
    // True when a domain exists and is initialised.
    bool mpiOn() const;
    // True when the current facade runs decomposed over MPI processes.
    static bool distributed();
    // The decomposition of the current facade when it runs decomposed, else null.
    static IMPIDomain* activeDomain();
    // Empty when every process of a decomposition can build its own box of model with the
    // finer-resolution domains resolutions; otherwise what keeps it from that, in a sentence.
    static QString distributedBuildRefusal(const ModelData& model,
                                           const std::vector<ResolutionSpecification>& resolutions);
    // The ghost exchanges; callSite only tells the call sites apart in the failure text.  A
    // failed receive writes a diagnostic line and aborts the whole MPI job.
    void mpiCommunicateNodeForces(int callSite);
    // The node force exchange in two halves (IDomainInterComm::startNodeForces): the nodes
    // before mpiFirstReceivedNode() may move between them.  Without a communicator nothing is
    // exchanged and every node may move.
    void mpiStartNodeForces(int callSite);
    void mpiFinishNodeForces(int callSite);
    long long mpiFirstReceivedNode() const;
    // Rebuilds the communicator's ghost maps from the running model; nothing without a
    // communicator.  Collective.
    void mpiBoundary();
    void mpiCommunicateFJ(int callSite);
    void mpiCommunicateFJPressure(int callSite);
    void mpiCommunicateSB(int callSite);
    void mpiCommunicateNodeSamples(int callSite);
    // Has the communicator write its fluid-joint maps to the debug output.
    void dumpFJCommMaps();
    // An identifier of the position that is the same on every process, -1 outside the
    // model box.
    std::int64_t generateGlobalIDBasedOnPos(ModelData* data, const kavoro::Vector3<double>& position) const;

    // ---- Model services ----
    // Reads a DXF file into the facade's model DXF data and points the description at it;
    // problems of the file are kept in the DXF data's error list.
    void readDxfFile(ModelData* data, const QString& file);
    // Reads a DXF file into the facade's loose DXF data, emptied first, and returns it; the
    // same object serves every call and stays the facade's.
    DXFData* readDxfFile(const QString& file);
    // The DXF data of the model description (the facade's).
    const DXFData* modelDxfData() const { return modelDxfData_.get(); }
    // Runs the excavation of the running model; nothing without one.
    void excavate(ModelData* data);
    // Resets the fluid pressures of the running model; its report, or "Model was not
    // initialized!" without one.
    QString resetPressure(bool first, bool byElevation, unsigned int mode, bool fourth, const QString& name,
                          const double& gradient, const double& pressure, const double& elevation);
    // Activates or deactivates sub-lattice zones in box; false without a model.
    bool activateSBZones(bool activate, const kavoro::Cube<double>& box);
    // The spring-model plug-in registered under exactly this name, or null.
    ISpringModel* springModel(const QString& name) const;
    // The plug-ins by name; the map does not own them.
    QMap<QString, ISpringModel*>& springModels() { return springModels_; }
    const QMap<QString, ISpringModel*>& springModels() const { return springModels_; }
    // Map imported fluid elements onto the running model; the mapping's text or the reason
    // why nothing was mapped.
    QString importFluidNodeAperture(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                    const double& creationTime);
    QString importFluidNodePropConc(const std::vector<ImportedFJoint>& elements, const int& crackCounter,
                                    const double& creationTime);
    // Replaces the description's statistical joint sets, then emits updateJointPage.
    void generateAreaRatioJoints(ModelData* data, const std::vector<JointSetStat>& sets);
    // The grid of the running model's sub-lattice, or null.
    const IGrid* getSubLatticeGrid() const;
    // Hands the borehole's initial condition (m3/s, Pa) to the running model's lattice; nothing
    // without a running model or for an unknown id.
    void applyBoreholeInitCondition(int boreholeId, const double& a, const double& b);
    // The imported microseismic events (owned by the facade).
    QVector<MicroseismicEvent>* microseismicEvents() { return microseismicEvents_.get(); }
    const QVector<MicroseismicEvent>* microseismicEvents() const { return microseismicEvents_.get(); }
    // Their reference time.
    QDateTime* microseismicEventReferenceTime() { return &microseismicEventReferenceTime_; }
    const QDateTime& microseismicEventReferenceTime() const { return microseismicEventReferenceTime_; }
    // Throws kavoro::Exception at the first difference between file and reference beyond
    // tolerance, kavoro::FileException when either cannot be read.
    void compareTextFile(const QString& file, const QString& reference, const double& tolerance);

    // ---- Model-state file ----
    // Saves (storing) or restores the model state behind the dataset's digest: the
    // model-present byte, the model block, the imported microseismic events.  Returns the
    // major version of the archived model, or majorVersion() when none was archived.  A
    // restore starts without a running model; every process of a decomposed run calls it,
    // and only the one with writeEnabled writes.
    unsigned int archive(bool writeEnabled, ModelData* data, std::iostream& stream, bool storing, bool resultsFile);
    // Restores only the model part of an archive that holds a model, into a new running
    // model; returns the model block's result.
    unsigned int load(bool writeEnabled, ModelData* data, std::iostream& stream);
    // The first value of the model block, for the driver: the major version this build
    // writes, or the file's, read into majorRestoredVersion(); returns it.  Throws
    // kavoro::Exception for a stored version above 50.
    unsigned int archiveMajorVersion(Archive& ar);
    // The first value of the lattice block, for the lattice: the minor version this build
    // writes, or the file's, read into minorRestoredVersion().
    void archiveMinorVersion(Archive& ar);

signals:
    void cycleCompleted();
    void cycleStarted(double time);
    void stepCountChanged(int n);
    void updateJointPage();
    void updateHistoryPage();

private:
    // The failure text of an exchange: label, then tag, rank, time, error class and string.
    QString formatMpiErrorMsg(int errorCode, int callSite, const QString& label) const;
    // Runs one exchange; a thrown MPI error code ends the job.
    template <class Exchange>
    void runExchange(Exchange exchange, int callSite, const char* label, bool dumpMaps);
    // Deletes the communicator (it refers to the domain) and then the domain.
    void deleteDomainAndCommunicator();
    // Rebuilds the relaxation grid over model, creating the grid when there is none yet.
    void rebuildRelaxationGrid(IGlobal* model, ModelData* data);
    // Makes model the process-wide current model when the driver offers the slot.
    static void makeCurrent(IGlobal* model);
    // Deletes a replaced model without touching the sub-lattice it handed on.
    void deleteReplacedModel(IGlobal* model);
    // After a transfer: the relaxation grid over the running model, or none without a lattice.
    void replaceTransferGrid(ModelData* data);
    void importDfxData(ModelData* data, const QString& file);
    // The events block of the model-state file, both directions.
    void archiveImportedMicroseimicEvents(Archive& ar);
    // Reads and drops the stage block of older files; writes nothing.
    void archiveStages(Archive& ar);

    IGlobal* global_ = nullptr;                                 // the running model; owned
    bool canceled_ = false;
    int noThreads_ = 12;
    int histSamplingInterval_ = 2000;
    std::unique_ptr<DXFData> modelDxfData_;                     // DXF layers of the description
    std::unique_ptr<DXFData> looseDxfData_;                     // made on first use
    std::unique_ptr<QVector<MicroseismicEvent>> microseismicEvents_;
    QDateTime microseismicEventReferenceTime_;
    std::unique_ptr<IZoneGrid> relaxationGrid_;                 // null while the driver offers none
    kavoro::IKernelOutput* output_ = nullptr;                   // not owned
    QMap<QString, ISpringModel*> springModels_;                 // plug-ins not owned
    IMPIDomain* mpiDomain_ = nullptr;                           // owned
    IDomainInterComm* mpiCommunicator_ = nullptr;               // owned; refers to mpiDomain_
    bool decompositionHidden_ = false;
    kavoro::Vector3<int> domainSimple_{1, 1, 1};
    double epsilon_ = -1.0;
    int majorVersion_ = 4;
    int majorRestoredVersion_ = 3;
    int minorVersion_ = 12;
    int minorRestoredVersion_ = 11;
    std::unique_ptr<Trace> trace_;
};

} // namespace voduzavavedur
