#pragma once
// One run of the console program: read the dataset, check it (the whole description and
// every batch step) before anything runs, run it as the GUI's Run or batch run would (each
// batch step after the first changing the running lattice as its record asks), and write the
// results and the post-processing files beside the dataset.  Every outcome maps to one exit
// status.

#include "consoleoptions.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kavoro {
class IKernelOutput;
namespace runfolder {
class Hold;
}
}
namespace voduzavavedur {
class Kernel;
}

namespace fraxocons {

enum ExitStatus : int {
    ExitSuccess = 0,
    ExitRunFailed = 1,           // the kernel's run or lattice change failed
    ExitBadOptions = 2,          // the command line is wrong or incomplete
    ExitUnreadableDataset = 3,   // the dataset is missing or cannot be read
    ExitVerificationFailed = 4,  // the checks before a run refused the dataset
    ExitOutputNotWritten = 5,    // a result file could not be written
    ExitNotAvailable = 6,        // the run needs something this version cannot do
    ExitResultsDiffer = 7,       // -test or -compare found differences, or could not read its files
    ExitInterrupted = 130        // SIGINT or SIGTERM
};

// The results dataset of a dataset: only the file name changes, ".xml" (any case) becoming
// "_results.xml", or "_results.xml" appended when the name has no ".xml".
QString resultsDatasetPath(const QString& datasetPath);

// True when a batch step's lattice reset would change the running model: any of its switches
// is on, or it forbids aperture changes.
bool changesLattice(const voduzavavedur::ResetLattice& reset);

// True when a post-processing record selects at least one result file.
bool asksForPostProcessing(const voduzavavedur::PostProcess& process);

// The boxes of an MPI decomposition along the axis it divides where they are thinnest.
struct BoxFigures {
    int axis = -1;           // 0, 1, 2 for x, y, z; -1 when no axis is divided
    int boxes = 1;           // boxes along that axis
    double thickness = 0.0;  // m, the thinnest of them
    double extent = 0.0;     // m, the model box along that axis
};

// The worker threads a run asks for: -procs, or one per processor the process may run on.
int requestedThreads(const ConsoleOptions& options);

// The error when the system refuses the worker threads of a run (reason: the system's text),
// with what to do about it.
QString threadsRefusal(const ConsoleOptions& options, const QString& reason);

class ConsoleRun {
public:
    // kernel and output are borrowed and outlive the run.
    ConsoleRun(voduzavavedur::Kernel& kernel, kavoro::IKernelOutput& output, ConsoleOptions options);
    ~ConsoleRun();

    // Runs everything and returns the exit status.  mpiProcesses is the size of the world
    // communicator.
    int execute(int mpiProcesses);

    // Asks the run to stop at the next cancellation point (called on the event loop).
    void interrupt();
    bool interrupted() const { return interrupted_; }
    // The standard output could not be written (reason: the system's text): the run stops at
    // the next cancellation point, as for an interrupt, and ends with ExitRunFailed.
    void outputLost(const QString& reason);

private:
    // What execute does, up to the status of a lost standard output.
    int executeRun();
    int loadDataset();
    int verify();
    int checkBatchSteps();
    // Before the run, on the process that writes files: removes what a run of this dataset
    // that was killed while it saved its results left unfinished, and says so when the
    // results dataset kept the model state of the run before it.
    void reportUnfinishedResults();
    int restoreModelState();
    // After a model state was restored: a results file's state is reported and ends the run
    // (ExitNotAvailable), any other goes on (ExitSuccess).
    int refuseResultsFile(const QString& savPath);
    // Reports a model state of this dataset that cannot be restored; the status to end with.
    int refuseModelState(const QString& savPath, const QString& failure);
    // Gives every process its part of the model before a run on several MPI processes: each
    // restores its part from the dataset's model state when that state matches the dataset;
    // otherwise every process builds its own box of the model, or, for a model that cannot be
    // built so, process 0 builds the whole model alone and hands it out.  The status is the
    // same on every process.
    int prepareDistributedModel();
    // Before anything is restored or built on several MPI processes: the decomposition must be
    // made, and its boxes must not be thinner than half the lattice spacing along an axis it
    // divides; otherwise ExitNotAvailable on every process, after process 0 said why and what
    // to ask for.  Notes the boxes for a later refusal.  Collective.
    int refuseThinBoxes();
    // After a restore, build or hand-out: when the model could not be decomposed over the
    // processes on any of them, process 0 says why, with the boxes against the lattice spacing
    // and what to ask for, and every process gets ExitNotAvailable; ExitSuccess otherwise.
    // Collective.
    int refuseUndecomposedModel();
    // True when -doms gave a count for each axis; otherwise the division is automatic.
    bool divisionGiven() const;
    // The division of the job as the user gave it ("-doms 1 1 8") or "the automatic division".
    QString divisionText() const;
    // The lattice spacing of the description, m.
    double latticeSpacing() const;
    // Every process builds its own box of the model.  Collective.
    int buildOnEveryProcess();
    // On several MPI processes: the worst status of all processes, and whether any of them
    // was interrupted (then interrupted() holds on every process).  Collective there; status
    // itself in one process.
    int agree(int status);
    // The resolution domains that batch step index runs with, and those the model is built with.
    const std::vector<voduzavavedur::ResolutionSpecification>& resolutionsOfStep(std::size_t index) const;
    const std::vector<voduzavavedur::ResolutionSpecification>& firstResolutions() const;
    // The status of a run or build that ended with failure (empty: none) on this process, agreed
    // over the processes: an interrupt wins, and a failure elsewhere is reported as
    // failedElsewhere.  Collective on several MPI processes.
    int agreeOnRun(const QString& failure, const QString& failedElsewhere);
    // Whether any process was interrupted (agreed, as agree).
    bool stopRequested();
    // Called at each step of a distributed cycle: the processes agree on a cancel request, so
    // that all of them stop at the same step.
    void agreeOnCancelAtStep();
    int runSingle();
    int runBatch();
    // Applies the lattice changes of batch step index to the running model before the step
    // runs; ExitRunFailed (and the step "Failed") when a change was not applied.
    int resetLattice(std::size_t index);
    // Writes the post-processing files of process, named after currentDataset; what names
    // the run or step in the messages.  ExitOutputNotWritten when a file was not written.
    int postProcess(const voduzavavedur::PostProcess& process, const QString& currentDataset, const QString& what);
    // Saves a step's result dataset as the step's save switches say; ExitSuccess when nothing
    // had to be saved.  currentDataset becomes the name chosen for the step's results.
    int saveStepResults(voduzavavedur::BatchSimulationData& step, QString& currentDataset);
    // Writes the dataset and its model state under xmlPath.
    int writeResults(const QString& xmlPath, bool resultsFile);
    // After a run whose results were written: the checks of -test and -compare, on the
    // process that writes files; each difference is reported as an error.
    int compareResults();
    // The simulated seconds of a single run: the end of the latest injection row.
    double singleRunTime() const;
    // After a run with the sub-lattice in use, one line on it: the zones switched on of all,
    // the springs it has made, and the largest displacement (m) of a node of a switched-on
    // zone ("nan" when one is not finite).
    void reportSubLattice();

    void information(const QString& text);
    void warning(const QString& text);
    void error(const QString& text);

    voduzavavedur::Kernel& kernel_;
    kavoro::IKernelOutput& output_;
    ConsoleOptions options_;
    QString datasetPath_;                       // absolute
    voduzavavedur::ModelData model_;
    voduzavavedur::BatchSimulation batch_;
    voduzavavedur::ParametricStudyData study_{&batch_};
    bool interrupted_ = false;
    bool outputLost_ = false;                   // the standard output failed (on any process)
    QString outputLostReason_;                  // why, on the process that prints
    bool resultsWritten_ = false;               // the results dataset of the run was written
    int processes_ = 1;                         // MPI processes of the job
    bool builtForHandOut_ = false;              // the model runs only to be handed out, no step ran yet
    BoxFigures boxes_;                          // of the decomposition, once it was checked
    std::unique_ptr<kavoro::runfolder::Hold> folderHold_;  // the dataset's folder, from the dataset's read on
};

} // namespace fraxocons
