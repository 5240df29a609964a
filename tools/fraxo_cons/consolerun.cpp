#include "consolerun.h"

#include "driver/iglobal.h"
#include "export/exportpaths.h"
#include "facade/latticeinterface.h"
#include "pelmar005_64/foldersavefile.h"
#include "kernel/kernel.h"
#include "pelmar005_64/runfolder.h"
#include "lattice/inode.h"
#include "kernel/regressiontest.h"
#include "modeldata/unitconversion.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/regularfile.h"
#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/threadpool.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mpi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <new>
#include <system_error>

namespace fraxocons {

using voduzavavedur::BatchSimulationData;
using voduzavavedur::PostProcess;
using voduzavavedur::ResetLattice;

namespace {

constexpr int kDefaultHistSampling = 500;   // the GUI's default "History sampling interval (cycles)"
constexpr int kPluginMajor = 3;
constexpr int kPluginMinor = 0;
constexpr int kMaxNumberedResults = 5000;

bool isProcessZero() {
    int rank = 0;
    return MPI_Comm_rank(MPI_COMM_WORLD, &rank) == MPI_SUCCESS && rank == 0;
}

QString onOff(bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); }

// The batch steps' time stamps, in the forms the GUI writes (the start form has a blank after
// the comma, the end form none).
QString startStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("ddd MMMM d, yy h:m:s ap")); }
QString endStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("ddd MMMM d,yy h:m:s ap")); }

// The thinnest box a decomposition may make along an axis it divides, in lattice spacings:
// a box must be thicker.  A lattice's springs reach about one and a half spacings along an
// axis, and a spring crosses one face of the boxes for each box thickness its ends lie apart:
// in boxes as thin or thinner a spring can cross its own box and more than three others,
// which the exchange between the processes does not follow.
constexpr double kThinnestBoxSpacings = 0.5;
// The faces along an axis a spring may cross: a process exchanges with its own box and the
// three next to it that a spring of its own reaches.
constexpr double kFacesASpringMayCross = 3.0;
// Boxes at least this many spacings thick, longer than any spring, hold every spring of a
// lattice: none crosses more than one face along an axis.
constexpr double kHoldingBoxSpacings = 2.0;

// The figures of domain's boxes along the divided axis where they are thinnest.
BoxFigures thinnestBoxes(const voduzavavedur::IMPIDomain& domain) {
    BoxFigures figures;
    for (int axis = 0; axis < 3; ++axis) {
        std::set<double> lowerFaces;
        double thinnest = std::numeric_limits<double>::infinity();
        double low = thinnest;
        double high = -thinnest;
        for (int r = 0; r < domain.size(); ++r) {
            const kavoro::Cube<double> box = domain.getRankBox(r);
            const double lower = box[static_cast<std::size_t>(2 * axis)];
            const double upper = box[static_cast<std::size_t>(2 * axis + 1)];
            lowerFaces.insert(lower);
            thinnest = std::min(thinnest, upper - lower);
            low = std::min(low, lower);
            high = std::max(high, upper);
        }
        if (lowerFaces.size() < 2) continue;
        if (figures.axis < 0 || thinnest < figures.thickness)
            figures = BoxFigures{axis, static_cast<int>(lowerFaces.size()), thinnest, high - low};
    }
    return figures;
}

// A box that is as thick as asked but for rounding counts as that thick.
constexpr double kRounding = 1e-9;

// The most boxes of at least spacings lattice spacings that fit into extent (at least one).
int mostBoxes(double extent, double spacing, double spacings) {
    return std::max(1, static_cast<int>(std::floor(extent / (spacings * spacing) * (1.0 + kRounding))));
}

// True when thickness is no more than length, or more only by rounding.
bool noThickerThan(double thickness, double length) { return !(thickness > length * (1.0 + kRounding)); }

// The most boxes that extent divides into, each thicker than length (at least one).
int mostBoxesThickerThan(double extent, double length) {
    return std::max(1, static_cast<int>(std::ceil(extent / (length * (1.0 + kRounding)))) - 1);
}

// "1 box", "7 boxes".
QString boxCount(int count) {
    return count == 1 ? QStringLiteral("1 box") : QStringLiteral("%1 boxes").arg(count);
}

QString axisName(int axis) { return QString(QLatin1Char(static_cast<char>('x' + axis))); }

QString metres(double value) { return QString::number(value, 'g', 3); }

// The text of a name that goes into a file name: no folder part, nothing that climbs out.
bool isPlainFileNamePart(const QString& part) {
    return !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\')) && part != QLatin1String("..") &&
           part != QLatin1String(".");
}

// Why a file named on the command line cannot be read, told before it is opened, as what
// follows its name: it does not exist, or it is no regular file; empty when it is one.  A name
// holding bytes that are no UTF-8 text reaches the program with replacement characters in
// their place, so no file of that name is found: that is said rather than that the file does
// not exist.
QString missingFileReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        if (path.contains(QChar::ReplacementCharacter))
            return QStringLiteral("has a name that is not UTF-8 text, and only such names can be opened: rename it");
        return info.isSymLink() ? QStringLiteral("is a link to a file that does not exist")
                                : QStringLiteral("does not exist");
    }
    if (!kavoro::isRegularFile(path)) return QStringLiteral("is no regular file");
    return {};
}

// The size of a file, for messages; 0 when it cannot be told.
qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

} // namespace

int requestedThreads(const ConsoleOptions& options) {
    return options.threads.value_or(int(kavoro::ThreadPool::currentRunnableProcessors()));
}

QString threadsRefusal(const ConsoleOptions& options, const QString& reason) {
    const int threads = requestedThreads(options);
    // The default is one thread per processor: the system may give fewer, and -procs 1 needs
    // no more than the program's own threads.
    const QString asked = options.threads ? QStringLiteral("-procs %1").arg(threads)
                                          : QStringLiteral("one per processor; -procs was not given");
    return QStringLiteral("Unable to start %1 worker threads (%2): %3. Ask for fewer with -procs (-procs 1 starts "
                          "none beside the program's own), or raise the limits the system sets on processes and "
                          "memory (ulimit -u, ulimit -v).")
        .arg(QString::number(threads), asked, reason);
}

QString resultsDatasetPath(const QString& datasetPath) {
    return voduzavavedur::derivedDatasetPath(datasetPath, QStringLiteral("_results.xml"));
}

bool changesLattice(const ResetLattice& r) {
    // Every change the reset can make is guarded by one of these switches; the numbers and
    // texts beside them are read only when their switch is on.
    const bool switches[] = {r.resetNodeDisplacement,
                             r.resetSubGrid,
                             r.incrementCrackCounter,
                             r.resetCalibrationVelocity,
                             r.storeSpringForces,
                             r.removeCoreOpenHole,
                             r.removeCorePerforatedTunnel,
                             r.removeCoreBoreholes,
                             r.installCementOnBoreholes,
                             r.installLinerOnBoreholes,
                             r.toggleMicroseismicity,
                             !r.allowApertureChange,
                             r.resetPressure,
                             r.applyPressureGradient,
                             r.resetLatticeGridEdge,
                             r.addClusterPluggingBalls,
                             r.removeDiversionBalls,
                             r.applyProppantFinesToClusters,
                             r.reinstallStrengthOnSlippingJoints,
                             r.fluidTimeStepFactorActive,
                             r.fluidMaxTimestepActive,
                             r.simplifiedPressureDropRelaxFactorActive,
                             r.activateFluidFlowLogic,
                             r.simplifiedRelaxFactorActive,
                             r.resolutionGroupActive,
                             r.relaxationGridFactorActive,
                             r.applyProppantConcentration,
                             r.switchFluidType,
                             r.depletionUseBuiltIn,
                             r.depletionUseGridFile,
                             r.resetSimulationTimeOn,
                             r.importInitialState,
                             r.importApertureOrProppantActive};
    return std::any_of(std::begin(switches), std::end(switches), [](bool on) { return on; });
}

bool asksForPostProcessing(const PostProcess& p) {
    // The switches of the result files the post-processing run writes.
    const bool switches[] = {p.outputMicrocracks(),
                             p.outputMcUsingGrid(),
                             p.outputClustFractureArea(),
                             p.outputPressure(),
                             p.outputInjectionRate(),
                             p.outputMicroseismicity(),
                             p.outputJointNormalDisplacement(),
                             p.outputMatrix(),
                             p.outputFluidElements(),
                             p.outputHistories()};
    return std::any_of(std::begin(switches), std::end(switches), [](bool on) { return on; });
}

ConsoleRun::ConsoleRun(voduzavavedur::Kernel& kernel, kavoro::IKernelOutput& output, ConsoleOptions options)
    : kernel_(kernel), output_(output), options_(std::move(options)) {}

ConsoleRun::~ConsoleRun() = default;

void ConsoleRun::information(const QString& text) { output_.information(text); }
void ConsoleRun::warning(const QString& text) { output_.warning(text, 0, 0, QString()); }
void ConsoleRun::error(const QString& text) { output_.error(text, 0, QString(), false); }

void ConsoleRun::interrupt() {
    if (!interrupted_) information(QStringLiteral("Interrupted: the run stops at its next cancellation point."));
    interrupted_ = true;
    // The processes of a distributed model stop together, at the step where they agree on it;
    // a process alone (also process 0 building the model for the others) stops at once.
    if (!kernel_.facade().mpiOn()) kernel_.setCanceled(true);
}

void ConsoleRun::outputLost(const QString& reason) {
    if (outputLost_) return;
    outputLost_ = true;
    outputLostReason_ = reason;
    // Stopped as an interrupt stops the run (without its message, which could not be written).
    interrupted_ = true;
    if (!kernel_.facade().mpiOn()) kernel_.setCanceled(true);
}

int ConsoleRun::agree(int status) {
    if (processes_ <= 1) return status;
    const int mine[3] = {status, interrupted_ ? 1 : 0, outputLost_ ? 1 : 0};
    int all[3] = {status, mine[1], mine[2]};
    if (MPI_Allreduce(mine, all, 3, MPI_INT, MPI_MAX, MPI_COMM_WORLD) != MPI_SUCCESS) {
        // The processes can no longer be kept in step: end the whole job.
        std::fputs("*** Unable to agree on the run's status with the other MPI processes.\n", stderr);
        MPI_Abort(MPI_COMM_WORLD, ExitRunFailed);
    }
    interrupted_ = all[1] != 0;
    outputLost_ = all[2] != 0;
    return all[0];
}

bool ConsoleRun::stopRequested() {
    agree(ExitSuccess);
    return interrupted_;
}

void ConsoleRun::agreeOnCancelAtStep() {
    if (processes_ <= 1 || !kernel_.facade().mpiOn()) return;
    if (stopRequested()) kernel_.setCanceled(true);
}

int ConsoleRun::execute(int mpiProcesses) {
    processes_ = std::max(1, mpiProcesses);
    int status = executeRun();
    if (!outputLost_) return status;
    // A run whose messages were lost is no run that ended: a job script that looks at the
    // status would take the results for checked.  Only the process that prints says so.
    if (status == ExitSuccess || status == ExitInterrupted) status = ExitRunFailed;
    if (!outputLostReason_.isEmpty())
        error(QStringLiteral("Unable to write to the standard output: %1. %2")
                  .arg(outputLostReason_, resultsWritten_ ? QStringLiteral("The results were written, but not all "
                                                                           "of the run's messages.")
                                                          : QStringLiteral("The run was stopped there, since its "
                                                                           "messages would be lost.")));
    return status;
}

int ConsoleRun::executeRun() {
    // A cancel request that came while nothing cycled yet is passed on when the cycle starts,
    // since each run clears the kernel's flag first; a distributed cycle agrees on it at each
    // step instead.
    QObject::connect(&kernel_, &voduzavavedur::Kernel::cycleStarted, &kernel_, [this](double) {
        if (interrupted_ && !kernel_.facade().mpiOn()) kernel_.setCanceled(true);
    });
    QObject::connect(&kernel_.facade(), &voduzavavedur::LatticeInterface::stepCountChanged, &kernel_,
                     [this](int) { agreeOnCancelAtStep(); });

    kernel_.setApplicationDirectory(QCoreApplication::applicationDirPath());
    // The kernel's pool was started with this count already; the facade takes it as its own.
    try {
        kernel_.setNoThreads(requestedThreads(options_));
    } catch (const std::system_error& e) {
        error(threadsRefusal(options_, QString::fromLocal8Bit(e.what())));
        return agree(ExitRunFailed);
    }
    kernel_.setHistSamplingInterval(options_.histSampling.value_or(kDefaultHistSampling));
    // A count of 0 leaves the division to the program; counts of their own must fill the job.
    const bool givenDivision =
        options_.domains[0] && *options_.domains[0] > 0 && *options_.domains[1] > 0 && *options_.domains[2] > 0;
    // One process included: a division into several boxes without mpirun's processes would
    // run undivided and say nothing of it.
    if (givenDivision) {
        // Three counts of 32 bits can overflow even 64 and wrap round to the process count:
        // the product is formed only while it fits.
        const std::array<int, 3> counts = {*options_.domains[0], *options_.domains[1], *options_.domains[2]};
        const QString given = QStringLiteral("-doms %1 %2 %3").arg(counts[0]).arg(counts[1]).arg(counts[2]);
        qint64 boxes = 0;
        if (__builtin_mul_overflow(qint64(counts[0]) * counts[1], qint64(counts[2]), &boxes)) {
            error(QStringLiteral("%1 divides the model into more boxes than a number can hold, but the job has %2 MPI "
                                 "processes.")
                      .arg(given)
                      .arg(processes_));
            return ExitBadOptions;
        }
        if (boxes != processes_ && processes_ == 1) {
            error(QStringLiteral("%1 divides the model into %2 boxes, but the program runs as one process: start "
                                 "it under mpirun -np %2, or leave -doms out.")
                      .arg(given)
                      .arg(boxes));
            return ExitBadOptions;
        }
        if (boxes != processes_) {
            error(QStringLiteral("%1 divides the model into %2 boxes, but the job has %3 MPI processes.")
                      .arg(given)
                      .arg(boxes)
                      .arg(processes_));
            return ExitBadOptions;
        }
    }
    if (options_.domains[0])
        kernel_.setDomainSimple({*options_.domains[0], *options_.domains[1], *options_.domains[2]});
    else if (processes_ > 1)
        kernel_.setDomainSimple({0, 0, 0});  // the model's box is divided automatically
    if (options_.epsilon) kernel_.setEpsilon(*options_.epsilon);
    kernel_.loadSpringModels(kPluginMajor, kPluginMinor);

    int status = loadDataset();
    if (status == ExitSuccess) status = verify();
    if (status == ExitSuccess && batch_.items.empty() && !(singleRunTime() > 0.0)) {
        error(QStringLiteral("The dataset has no batch steps and its boreholes no injection rows, so there is no "
                             "time to run to."));
        status = ExitVerificationFailed;
    }
    if (status == ExitSuccess) status = checkBatchSteps();
    // Every process read and checked the same dataset; from here on they go the same way.
    status = agree(status);
    if (status == ExitSuccess && isProcessZero()) reportUnfinishedResults();
    if (status == ExitSuccess) {
        if (processes_ > 1)
            status = prepareDistributedModel();
        else
            status = restoreModelState();
    }
    if (status == ExitSuccess && stopRequested()) status = ExitInterrupted;
    if (status == ExitSuccess) status = batch_.items.empty() ? runSingle() : runBatch();
    if (status == ExitSuccess && stopRequested()) status = ExitInterrupted;
    if (status == ExitSuccess) {
        const QString resultsPath = resultsDatasetPath(datasetPath_);
        status = writeResults(resultsPath, true);
        resultsWritten_ = status == ExitSuccess;
        // A single run is post-processed as a variant of a parametric study is: with the
        // study's output switches, under the dataset's own name.  The batch steps were
        // post-processed each after its own run.  The result files do not depend on the
        // model state, so they are written also when the state was not.
        const PostProcess& studyOutput = study_.ppOutput().postProcess();
        if (batch_.items.empty() && asksForPostProcessing(studyOutput)) {
            const int processed = postProcess(studyOutput, datasetPath_, QStringLiteral("the run"));
            if (status == ExitSuccess) status = processed;
        }
        if (status == ExitSuccess && isProcessZero()) status = compareResults();
        status = agree(status);
        // A signal that came while the files were written was let wait until they were whole.
        if (status == ExitSuccess && interrupted_) {
            information(QStringLiteral("Interrupted after the results were written."));
            return ExitInterrupted;
        }
    }
    if (status == ExitInterrupted) information(QStringLiteral("Interrupted: no results were written."));
    return status;
}

int ConsoleRun::compareResults() {
    int status = ExitSuccess;
    if (!options_.historyTest.isEmpty()) {
        const QString& name = options_.historyTest;
        QStringList differences;
        if (const QString reason = missingFileReason(name); !reason.isEmpty()) {
            differences << QStringLiteral("Unable to open test file %1: it %2.").arg(name, reason);
        } else {
            try {
                kernel_.compareHistory(name, differences);
            } catch (const kavoro::Exception& e) {
                differences << e.message();
            } catch (const std::bad_alloc&) {
                differences.clear();
                differences << QStringLiteral("Unable to run test: memory ran out reading test file %1 (%2 bytes).")
                                   .arg(name)
                                   .arg(fileSize(name));
            }
        }
        for (const QString& text : differences) error(text);
        if (differences.isEmpty())
            information(QStringLiteral("The histories agree with %1.").arg(name));
        else
            status = ExitResultsDiffer;
    }
    if (options_.comparison) {
        const ConsoleOptions::Comparison& c = *options_.comparison;
        try {
            // A pipe or a device in place of a file would keep the comparison waiting.
            for (const QString& name : {c.file, c.reference})
                if (const QString reason = missingFileReason(name); !reason.isEmpty())
                    throw kavoro::Exception(QStringLiteral("Unable to compare %1 with %2: %3 %4."), c.file,
                                            c.reference, name, reason);
            kernel_.compareTextFile(c.file, c.reference, c.tolerance);
            information(QStringLiteral("%1 agrees with %2.").arg(c.file, c.reference));
        } catch (const kavoro::Exception& e) {
            error(e.message());
            status = ExitResultsDiffer;
        } catch (const std::bad_alloc&) {
            error(QStringLiteral("Unable to compare %1 (%2 bytes) with %3 (%4 bytes): memory ran out reading them.")
                      .arg(c.file)
                      .arg(fileSize(c.file))
                      .arg(c.reference)
                      .arg(fileSize(c.reference)));
            status = ExitResultsDiffer;
        }
    }
    for (const QString& name : options_.checks) {
        const QString failure = voduzavavedur::Test().test(name, &model_);
        if (failure.isEmpty()) {
            information(QStringLiteral("The check %1 passed.").arg(name));
        } else {
            error(failure);
            status = ExitResultsDiffer;
        }
    }
    return status;
}

int ConsoleRun::loadDataset() {
    const QFileInfo info(options_.dataset);
    datasetPath_ = info.absoluteFilePath();
    if (!info.exists()) {
        if (options_.dataset.contains(QChar::ReplacementCharacter))
            error(QStringLiteral("Unable to read dataset '%1'. Its name is not UTF-8 text, and only such names can be "
                                 "opened: rename the file.")
                      .arg(options_.dataset));
        else
            error(QStringLiteral("Unable to read dataset '%1'. File does not exist.").arg(options_.dataset));
        return ExitUnreadableDataset;
    }
    if (!info.isFile() || !info.isReadable()) {
        error(QStringLiteral("Unable to read dataset '%1'. It is not a readable file.").arg(options_.dataset));
        return ExitUnreadableDataset;
    }
    // From here on every file of the run in the dataset's folder is made, written and removed
    // through one descriptor of it, whatever happens to its path meanwhile.
    folderHold_ = std::make_unique<kavoro::runfolder::Hold>(info.absolutePath());
    if (!folderHold_->isHeld()) {
        error(QStringLiteral("Unable to open the folder '%1' of dataset '%2': %3.")
                  .arg(info.absolutePath(), options_.dataset, folderHold_->errorString()));
        return ExitUnreadableDataset;
    }
    information(QStringLiteral("Reading dataset '%1'.").arg(datasetPath_));
    const voduzavavedur::DataFileReport report =
        kernel_.loadXmlFile(datasetPath_, &model_, batch_, &study_, false);
    for (const QString& text : report.warnings) warning(text);
    if (report.failed()) {
        // The report of a parse that stopped was printed as the kernel's error already.
        for (qsizetype i = report.parseErrorSent ? 1 : 0; i < report.errors.size(); ++i) error(report.errors[i]);
        error(QStringLiteral("Unable to read dataset '%1'.").arg(datasetPath_));
        return ExitUnreadableDataset;
    }
    if (options_.accMode)
        model_.accumulatorConfig.mode = static_cast<kavoro::Accumulator::Config::AccumulationMode>(*options_.accMode);
    return ExitSuccess;
}

namespace {

// Why the post-processing could not generate the microcrack grid it asks for; empty when it
// asks for none or can make it.  Checked before the run, so that a run is not lost to it.
QString generatedGridRefusal(const voduzavavedur::ModelData& model, const PostProcess& p) {
    if (!p.outputMcUsingGrid() || !p.outputMcGridGenerate()) return {};
    return voduzavavedur::generatedGridProblem(model, p.outputMcGridExtent(), p.outputMcGridEdge());
}

} // namespace

int ConsoleRun::verify() {
    QStringList errors;
    QStringList warnings;
    kernel_.verifyData(&model_, errors, warnings);
    if (batch_.items.empty())
        if (const QString grid = generatedGridRefusal(model_, study_.ppOutput().postProcess()); !grid.isEmpty())
            errors << grid;
    for (std::size_t i = 0; i < batch_.items.size(); ++i) {
        QStringList stepErrors;
        kernel_.verifyItemData(&model_, &batch_.items[i], stepErrors, warnings);
        if (const QString grid = generatedGridRefusal(model_, batch_.items[i].postProcess); !grid.isEmpty())
            stepErrors << grid;
        for (const QString& text : stepErrors)
            errors << QStringLiteral("Batch step %1 '%2': %3").arg(i + 1).arg(batch_.items[i].description, text);
    }
    for (const QString& text : warnings) warning(text);
    if (errors.isEmpty()) return ExitSuccess;
    error(QStringLiteral("Unable to perform model simulation"));
    for (const QString& text : errors) error(text);
    return ExitVerificationFailed;
}

void ConsoleRun::reportUnfinishedResults() {
    // A run ended by SIGKILL while it saved its results leaves the unfinished file of the save
    // behind, and, when that was the model state, the new results dataset beside the state of
    // the run before.
    using kavoro::FolderSaveFile;
    const QString results = resultsDatasetPath(datasetPath_);
    const QString state = voduzavavedur::Kernel::modelStatePath(results);
    kavoro::FolderSaveFile::removeLeftovers(results);
    if (kavoro::FolderSaveFile::removeLeftovers(state) == 0 || !kavoro::runfolder::exists(results)) return;
    if (!kavoro::runfolder::exists(state)) {
        warning(QStringLiteral("The results dataset '%1' has no model state: the run that wrote it was ended while "
                               "it saved the model state, whose unfinished file was removed.")
                    .arg(results));
        return;
    }
    // A state whose fingerprint is that of the results dataset belongs to it all the same.
    if (voduzavavedur::Kernel::modelStateDigest(state) == voduzavavedur::Kernel::getFileHash(results)) return;
    warning(QStringLiteral("The model state '%1' is an older run's than the results dataset '%2': the run that wrote "
                           "the results was ended while it saved their model state, whose unfinished file was "
                           "removed.")
                .arg(state, results));
}

int ConsoleRun::restoreModelState() {
    // As when the GUI opens a dataset: a model state saved for exactly this dataset is
    // continued; one saved for another text of the dataset is left alone and the model is
    // built from the dataset.  A state of this dataset that cannot be restored (damaged, or
    // no regular file) ends the run: building afresh would silently drop the run it holds.
    const QString savPath = voduzavavedur::Kernel::modelStatePath(datasetPath_);
    if (!QFileInfo::exists(savPath) && !QFileInfo(savPath).isSymLink()) return ExitSuccess;
    bool forOtherDataset = false;
    const QString failure = kernel_.restoreModel(datasetPath_, &model_, &forOtherDataset);
    if (failure.isEmpty()) {
        information(QStringLiteral("Model state restored from '%1'.").arg(savPath));
        return refuseResultsFile(savPath);
    }
    if (kernel_.getGlobal() != nullptr) kernel_.resetModel();
    if (!forOtherDataset) return refuseModelState(savPath, failure);
    warning(QStringLiteral("The model state '%1' is not used: %2 The model is built from the dataset.")
                .arg(savPath, failure));
    return ExitSuccess;
}

int ConsoleRun::refuseResultsFile(const QString& savPath) {
    const voduzavavedur::IGlobal* global = kernel_.getGlobal();
    if (global == nullptr || !global->restoredFromResultsFile()) return ExitSuccess;
    error(QStringLiteral("'%1' is the model state of a results file: it holds the end of the run that wrote it, "
                         "to be viewed and exported in the desktop program, and cannot be run on. Nothing was run "
                         "or written.")
              .arg(savPath));
    error(QStringLiteral("Run the dataset the results came from to continue or repeat that run."));
    return ExitNotAvailable;
}

int ConsoleRun::refuseModelState(const QString& savPath, const QString& failure) {
    error(QStringLiteral("The model state '%1' of the dataset cannot be restored: %2").arg(savPath, failure));
    error(QStringLiteral("Remove or replace it to build the model from the dataset."));
    return ExitUnreadableDataset;
}

int ConsoleRun::prepareDistributedModel() {
    if (const int refused = refuseThinBoxes(); refused != ExitSuccess) return refused;
    // A model state saved for exactly this dataset is restored by every process into its box.
    const QString savPath = voduzavavedur::Kernel::modelStatePath(datasetPath_);
    if (QFileInfo::exists(savPath) || QFileInfo(savPath).isSymLink()) {
        kernel_.createMPIDomainAndCommunicator(&model_);
        int status = agree(kernel_.facade().mpiOn() ? ExitSuccess : ExitNotAvailable);
        QString failure = status == ExitSuccess ? QString()
                                                : QStringLiteral("The model cannot be decomposed over the %1 "
                                                                 "processes (-doms).")
                                                      .arg(processes_);
        bool forOtherDataset = false;
        if (status == ExitSuccess) {
            failure = kernel_.restoreModel(datasetPath_, &model_, &forOtherDataset);
            if (const int refused = refuseUndecomposedModel(); refused != ExitSuccess) {
                if (kernel_.getGlobal() != nullptr) kernel_.resetModel();
                kernel_.facade().deleteMpi();
                return refused;
            }
            // A state of another text of the dataset is passed over; any other failure ends the run.
            const int restored =
                failure.isEmpty() ? ExitSuccess : forOtherDataset ? ExitRunFailed : ExitUnreadableDataset;
            status = agree(restored);
            if (status != ExitSuccess && failure.isEmpty())
                failure = QStringLiteral("It could not be restored on another MPI process.");
        }
        if (status == ExitSuccess) {
            information(QStringLiteral("Model state restored from '%1' on %2 MPI processes.")
                            .arg(savPath, QString::number(processes_)));
            return agree(refuseResultsFile(savPath));
        }
        if (kernel_.getGlobal() != nullptr) kernel_.resetModel();
        kernel_.facade().deleteMpi();
        if (status == ExitUnreadableDataset) return refuseModelState(savPath, failure);
        warning(QStringLiteral("The model state '%1' is not used: %2 The model is built from the dataset.")
                    .arg(savPath, failure));
    }

    // Every process builds its own box of the model where it can; otherwise process 0 builds
    // the whole model as one process does, then every process takes its box of it.
    const QString refusal = voduzavavedur::LatticeInterface::distributedBuildRefusal(model_, firstResolutions());
    if (refusal.isEmpty()) return buildOnEveryProcess();
    information(QStringLiteral("The model is built on MPI process 0 and handed out: %1").arg(refusal));
    int built = ExitSuccess;
    if (isProcessZero()) {
        information(QStringLiteral("Building the model on MPI process 0."));
        const QString failure = kernel_.run(&model_, model_.calibrationMode, 0.0, true, false, model_.fluidFlowOption,
                                            false, false, false, firstResolutions());
        if (!failure.isEmpty()) {
            error(failure);
            built = ExitRunFailed;
        }
    }
    built = agree(built);
    if (built != ExitSuccess) return interrupted_ ? ExitInterrupted : built;
    // The hand-over's dataset carries a copy of the batch steps: the run keeps its own.
    voduzavavedur::BatchSimulation scratchBatch;
    voduzavavedur::ParametricStudyData scratchStudy(&scratchBatch);
    if (!kernel_.distributeModel(&model_, QFileInfo(datasetPath_).absolutePath(), scratchBatch, scratchStudy)) {
        // A signal removes the hand-over's files at once, which ends the hand-over too.
        QCoreApplication::processEvents();
        if (stopRequested()) return ExitInterrupted;
        if (const int refused = refuseUndecomposedModel(); refused != ExitSuccess) return refused;
        error(QStringLiteral("The model could not be handed out to the %1 MPI processes.").arg(processes_));
        return ExitRunFailed;
    }
    information(QStringLiteral("Model decomposed over %1 MPI processes.").arg(processes_));
    // In one process no model would run before the first batch step.
    builtForHandOut_ = true;
    return ExitSuccess;
}

int ConsoleRun::buildOnEveryProcess() {
    kernel_.createMPIDomainAndCommunicator(&model_);
    if (agree(kernel_.facade().mpiOn() ? ExitSuccess : ExitNotAvailable) != ExitSuccess) {
        kernel_.facade().deleteMpi();
        error(QStringLiteral("The model cannot be decomposed over the %1 processes (-doms).").arg(processes_));
        return ExitNotAvailable;
    }
    information(QStringLiteral("Building the model on %1 MPI processes, each its own box of it.").arg(processes_));
    const QString failure = kernel_.run(&model_, model_.calibrationMode, 0.0, true, false, model_.fluidFlowOption,
                                        false, false, false, firstResolutions());
    if (const int refused = refuseUndecomposedModel(); refused != ExitSuccess) {
        kernel_.facade().deleteMpi();
        return refused;
    }
    if (const int built = agreeOnRun(failure, QStringLiteral("The model could not be built on another MPI process."));
        built != ExitSuccess)
        return built;
    information(QStringLiteral("Model decomposed over %1 MPI processes.").arg(processes_));
    // In one process no model would run before the first batch step.
    builtForHandOut_ = true;
    return ExitSuccess;
}

bool ConsoleRun::divisionGiven() const {
    return options_.domains[0] && *options_.domains[0] > 0 && *options_.domains[1] > 0 && *options_.domains[2] > 0;
}

QString ConsoleRun::divisionText() const {
    if (!divisionGiven()) return QStringLiteral("the automatic division");
    return QStringLiteral("-doms %1 %2 %3").arg(*options_.domains[0]).arg(*options_.domains[1]).arg(*options_.domains[2]);
}

double ConsoleRun::latticeSpacing() const {
    return voduzavavedur::units::Resolution.read(model_.modelResolution, model_.useFieldUnits);
}

int ConsoleRun::refuseThinBoxes() {
    kernel_.createMPIDomainAndCommunicator(&model_);
    if (agree(kernel_.facade().mpiOn() ? ExitSuccess : ExitNotAvailable) != ExitSuccess) {
        kernel_.facade().deleteMpi();
        error(QStringLiteral("The model cannot be decomposed over the %1 processes (-doms).").arg(processes_));
        return ExitNotAvailable;
    }
    // Every process holds the same decomposition of the same description: they all come to
    // the same figures.  Each road makes its decomposition anew (process 0 builds a model to
    // hand out without one).
    boxes_ = thinnestBoxes(*kernel_.facade().MPIDomain());
    kernel_.facade().deleteMpi();
    const double spacing = latticeSpacing();
    if (boxes_.axis < 0 || !(spacing > 0.0) || !noThickerThan(boxes_.thickness, kThinnestBoxSpacings * spacing))
        return ExitSuccess;
    const int most = mostBoxesThickerThan(boxes_.extent, kThinnestBoxSpacings * spacing);
    const QString instead =
        divisionGiven()
            ? QStringLiteral("Ask for at most %1 along %2 with -doms, or leave -doms out to have the model divided "
                             "by its extent.")
            : QStringLiteral("Run on fewer MPI processes, or give a division with -doms of at most %1 along %2.");
    error(QStringLiteral("The model cannot be decomposed over the %1 MPI processes: %2 makes boxes %3 m thick along "
                         "%4, no more than half the lattice spacing of %5 m, and its springs would cross more boxes "
                         "than a process exchanges with. %6")
              .arg(QString::number(processes_), divisionText(), metres(boxes_.thickness), axisName(boxes_.axis),
                   metres(spacing), instead.arg(boxCount(most), axisName(boxes_.axis))));
    return agree(ExitNotAvailable);
}

int ConsoleRun::refuseUndecomposedModel() {
    if (processes_ <= 1) return ExitSuccess;
    QString why;
    try {
        why = didodave::firstFailure(kernel_.decompositionFailure(),
                                     QStringLiteral("agreeing on the decomposition of the model"));
    } catch (const kavoro::Exception& e) {
        why = e.message();
    }
    if (why.isEmpty()) return ExitSuccess;
    const QString prefix = QStringLiteral("The model cannot be decomposed: ");
    if (why.startsWith(prefix)) why = why.mid(prefix.size());
    while (why.endsWith(QLatin1Char('.'))) why.chop(1);
    // The decomposition's own word for a spring that crosses too many boxes.
    if (why.startsWith(QLatin1String("ambiguous intersection case")))
        why = QStringLiteral("a spring crosses more boxes than a process exchanges with (%1)").arg(why);
    QString text = QStringLiteral("The model cannot be decomposed over the %1 MPI processes: %2.")
                       .arg(QString::number(processes_), why);
    const double spacing = latticeSpacing();
    if (boxes_.axis >= 0 && spacing > 0.0) {
        text += QStringLiteral(" %1 makes boxes %2 m thick along %3 against a lattice spacing of %4 m. ")
                    .arg(divisionText(), metres(boxes_.thickness), axisName(boxes_.axis), metres(spacing));
        // Boxes thicker than a third of what the springs span along the axis hold them.  Where
        // the boxes were that thick already (a spring crossed faces along two axes), or the
        // spans were not measured, boxes of twice the spacing, longer than any spring, do.
        const double span = kernel_.decompositionSpringSpans()[boxes_.axis];
        QString why;
        int most = 0;
        if (span > 0.0 && std::isfinite(span) && noThickerThan(boxes_.thickness, span / kFacesASpringMayCross)) {
            most = mostBoxesThickerThan(boxes_.extent, span / kFacesASpringMayCross);
            why = QStringLiteral("its longest spring spans %1 m along %2, and boxes thicker than a third of that hold "
                                 "it")
                      .arg(metres(span), axisName(boxes_.axis));
        } else {
            most = mostBoxes(boxes_.extent, spacing, kHoldingBoxSpacings);
            why = QStringLiteral("boxes of twice the spacing hold every spring");
        }
        text += divisionGiven()
                    ? QStringLiteral("Ask for at most %1 along %2 with -doms (%3), or leave -doms out to have the "
                                     "model divided by its extent.")
                          .arg(boxCount(most), axisName(boxes_.axis), why)
                    : QStringLiteral("Run on fewer MPI processes, or give a division with -doms of at most %1 along "
                                     "%2 (%3).")
                          .arg(boxCount(most), axisName(boxes_.axis), why);
    }
    error(text);
    return agree(ExitNotAvailable);
}

int ConsoleRun::agreeOnRun(const QString& failure, const QString& failedElsewhere) {
    if (!failure.isEmpty() && !interrupted_) error(failure);
    const int status = agree(failure.isEmpty() ? ExitSuccess : ExitRunFailed);
    if (interrupted_) return ExitInterrupted;
    if (status != ExitSuccess && failure.isEmpty()) error(failedElsewhere);
    return status;
}

const std::vector<voduzavavedur::ResolutionSpecification>& ConsoleRun::firstResolutions() const {
    return batch_.items.empty() ? model_.resolutionSpecifications : resolutionsOfStep(0);
}

const std::vector<voduzavavedur::ResolutionSpecification>& ConsoleRun::resolutionsOfStep(std::size_t index) const {
    const ResetLattice& reset = batch_.items[index].resetLattice;
    return reset.resolutionGroupActive && !reset.resolutionSpecifications->empty() ? *reset.resolutionSpecifications
                                                                                  : model_.resolutionSpecifications;
}

int ConsoleRun::checkBatchSteps() {
    // Names that enter result file names must stay inside the dataset's folder.
    for (std::size_t i = 0; i < batch_.items.size(); ++i) {
        const BatchSimulationData& step = batch_.items[i];
        if (!step.saveState || step.saveStateUsingProjectName) continue;
        for (const QString& part : {step.description, batch_.savedFilesBaseName}) {
            if (isPlainFileNamePart(part)) continue;
            error(QStringLiteral("Batch step %1 '%2' saves its results under a name with a folder part ('%3'); "
                                 "results are written only beside the dataset.")
                      .arg(i + 1)
                      .arg(step.description, part));
            return ExitVerificationFailed;
        }
    }
    return ExitSuccess;
}

double ConsoleRun::singleRunTime() const {
    double end = 0.0;
    for (const auto& borehole : model_.boreholes)
        for (const auto& row : borehole.injectionRates) end = std::max(end, row.finishTime);
    // Injection rows are in minutes with oil-field units.
    return voduzavavedur::units::Time.read(end, model_.useFieldUnits);
}

int ConsoleRun::runSingle() {
    const double time = singleRunTime();
    const bool fluid = model_.fluidFlowOption;
    information(QStringLiteral("Started Simulation - Time: %1 seconds").arg(time, 0, 'g', 6));
    information(QStringLiteral("                   - Mode: Mech:On Elastic:Off Fluid:%1 Simp.:Off Grad.:Off  "
                               "Thermal:Off")
                    .arg(onOff(fluid)));
    const QString result = kernel_.run(&model_, model_.calibrationMode, time, true, false, fluid, false, false, false,
                                       model_.resolutionSpecifications);
    if (const int status = agreeOnRun(result, QStringLiteral("The run failed on another MPI process."));
        status != ExitSuccess)
        return status;
    information(QStringLiteral("Simulation completed: %1 s simulated in %2 steps.")
                    .arg(kernel_.simulationTime(), 0, 'g', 6)
                    .arg(kernel_.stepCount()));
    reportSubLattice();
    return ExitSuccess;
}

void ConsoleRun::reportSubLattice() {
    if (!kernel_.isSubLatticeActive()) return;
    const voduzavavedur::IGrid* grid = kernel_.getSubLatticeGrid();
    if (grid == nullptr) return;
    // A distributed run holds a part of the grid on each process: a node is counted by the
    // process that owns it, a spring once over the processes (one across a box face is held
    // on both sides), and the figures are those of the whole model.
    const voduzavavedur::IMPIDomain* domain = kernel_.facade().mpiOn() ? kernel_.facade().MPIDomain() : nullptr;
    int active = 0;
    double largest = 0.0;
    long long springSides = 0;  // twice the springs this process owns, plus those it shares
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        const auto* zone = dynamic_cast<const voduzavavedur::ZoneSB*>(grid->getZone(z));
        if (zone == nullptr || !zone->isActive()) continue;
        ++active;
        if (domain != nullptr)
            for (const voduzavavedur::ISpring* s : zone->getSprings()) {
                const int kind = domain->isIn(static_cast<const voduzavavedur::SpringSB*>(s), nullptr, nullptr);
                springSides += kind == 1 ? 2 : kind == 2 ? 1 : 0;
            }
        for (int i = 0; i < zone->getNodeCount(); ++i) {
            const voduzavavedur::INode* node = zone->getNode(static_cast<unsigned>(zone->getNodeIndex(i)));
            if (node == nullptr) continue;
            if (domain != nullptr && domain->isIn(node, nullptr, nullptr) != 1) continue;
            const double u = node->getDisplacement(false).mag();
            const bool finite = std::isfinite(u) && std::isfinite(node->getPosition(false).mag());
            largest = finite ? std::max(largest, u) : std::numeric_limits<double>::quiet_NaN();
            if (!finite) break;
        }
        if (std::isnan(largest)) break;
    }
    long long springs = kernel_.getSBSpringCount();
    if (domain != nullptr) {
        // Every process walks the same zones, so all of them reach the reductions.
        const bool finite = !std::isnan(largest);
        double mine[2] = {finite ? largest : 0.0, finite ? 0.0 : 1.0};
        double all[2] = {0.0, 0.0};
        long long sides = 0;
        if (MPI_Allreduce(mine, all, 2, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD) != MPI_SUCCESS ||
            MPI_Allreduce(&springSides, &sides, 1, MPI_LONG_LONG, MPI_SUM, MPI_COMM_WORLD) != MPI_SUCCESS) {
            std::fputs("*** Unable to sum the sub-lattice figures over the MPI processes.\n", stderr);
            MPI_Abort(MPI_COMM_WORLD, ExitRunFailed);
        }
        largest = all[1] != 0.0 ? std::numeric_limits<double>::quiet_NaN() : all[0];
        springs = sides / 2;
    }
    information(QStringLiteral("Sub-lattice: %1 of %2 zones switched on, %3 springs made, largest node displacement "
                               "%4 m.")
                    .arg(active)
                    .arg(grid->getZoneCount())
                    .arg(springs)
                    .arg(largest, 0, 'g', 4));
}

int ConsoleRun::resetLattice(std::size_t index) {
    BatchSimulationData& step = batch_.items[index];
    if (!changesLattice(step.resetLattice)) return ExitSuccess;
    if (kernel_.getGlobal() == nullptr || builtForHandOut_) {
        // As in the GUI: a model that has not run yet has no lattice to change.
        warning(QStringLiteral("Batch step %1 '%2' changes the lattice before it runs, but no model is running yet; "
                               "the changes are not applied.")
                    .arg(index + 1)
                    .arg(step.description));
        return ExitSuccess;
    }
    information(QStringLiteral("Batch step %1 '%2': changing the lattice.").arg(index + 1).arg(step.description));
    // The record's files are read only inside the dataset's folder.
    voduzavavedur::BatchSimulation scratchBatch;
    voduzavavedur::ParametricStudyData scratchStudy(&scratchBatch);
    if (!kernel_.resetLattice(model_.useFieldUnits, step.resetLattice, QFileInfo(datasetPath_).absolutePath(),
                              scratchBatch, scratchStudy)) {
        step.status = QStringLiteral("Failed");
        error(QStringLiteral("Batch step %1 '%2' does not run: the lattice changes it asks for before it runs "
                             "were not all applied.")
                  .arg(index + 1)
                  .arg(step.description));
        return ExitRunFailed;
    }
    // The description follows the running model, so that the saved datasets say what ran.
    model_.acousticEmissionActive = step.resetLattice.toggleMicroseismicity;
    model_.allowApertureChange = step.resetLattice.allowApertureChange;
    return ExitSuccess;
}

int ConsoleRun::postProcess(const PostProcess& process, const QString& currentDataset, const QString& what) {
    // As the GUI names them: after the file name of the current dataset up to its first dot,
    // in the folder post_process beside the dataset.
    const QString failures = kernel_.runPostProcessing(process, QFileInfo(datasetPath_).absolutePath(),
                                                       QFileInfo(currentDataset).baseName());
    if (failures.isEmpty()) return ExitSuccess;
    error(QStringLiteral("The post-processing files of %1 were not all written:").arg(what));
    for (const QString& line : failures.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) error(line);
    return ExitOutputNotWritten;
}

int ConsoleRun::runBatch() {
    // The dataset that a step's results are named after: the last one saved, as in the GUI.
    QString currentDataset = datasetPath_;
    for (std::size_t index = 0; index < batch_.items.size(); ++index) {
        BatchSimulationData& step = batch_.items[index];
        if (stopRequested()) return ExitInterrupted;
        const int reset = agree(resetLattice(index));
        if (reset != ExitSuccess) {
            // A change that gathers the model goes through temporary files that a signal removes.
            QCoreApplication::processEvents();
            return stopRequested() ? ExitInterrupted : reset;
        }
        if (stopRequested()) return ExitInterrupted;
        const double time = voduzavavedur::units::Time.read(step.simulationTime, model_.useFieldUnits);
        information(QStringLiteral("Batch Item Name: %1").arg(step.description));
        information(QStringLiteral("Started Simulation - Time: %1 %2")
                        .arg(step.simulationTime, 0, 'g', 6)
                        .arg(model_.useFieldUnits ? QStringLiteral("minutes") : QStringLiteral("seconds")));
        information(QStringLiteral("                   - Mode: Mech:%1 Elastic:%2 Fluid:%3 Simp.:%4 Grad.:%5  "
                                   "Thermal:%6 Trace Interval:%7 steps")
                        .arg(onOff(step.mechanicalFlag), onOff(step.elasticFlag), onOff(step.fluidFlag),
                             onOff(step.simplifiedToughnessDominatedRegimeFlag),
                             onOff(step.simplifiedToughnessDominatedRegimeApproximatePressureGradient),
                             onOff(step.thermalFlag))
                        .arg(step.traceInterval));
        if (step.traceInterval >= 0) kernel_.setTraceInterval(step.traceInterval);
        const std::vector<voduzavavedur::ResolutionSpecification>& resolutions = resolutionsOfStep(index);
        step.startTime = startStamp();
        step.status = QStringLiteral("Running");
        const QString result = kernel_.run(&model_, model_.calibrationMode, time, step.mechanicalFlag,
                                           step.elasticFlag, step.fluidFlag,
                                           step.simplifiedToughnessDominatedRegimeFlag,
                                           step.simplifiedToughnessDominatedRegimeApproximatePressureGradient,
                                           step.thermalFlag, resolutions);
        step.endTime = endStamp();
        builtForHandOut_ = false;
        if (!result.isEmpty() && !interrupted_) error(result);
        const int ran = agree(result.isEmpty() ? ExitSuccess : ExitRunFailed);
        if (interrupted_) {
            step.status = QStringLiteral("Canceled");
            return ExitInterrupted;
        }
        if (ran != ExitSuccess) {
            step.status = QStringLiteral("Failed");
            if (result.isEmpty()) error(QStringLiteral("The run failed on another MPI process."));
            return ran;
        }
        step.status = QStringLiteral("Completed");
        information(QStringLiteral("Completed"));
        reportSubLattice();
        const int saved = saveStepResults(step, currentDataset);
        // As in the GUI, the step's result files are written also when its dataset was not.
        const int processed = asksForPostProcessing(step.postProcess)
                                  ? postProcess(step.postProcess, currentDataset,
                                                QStringLiteral("batch step %1 '%2'").arg(index + 1).arg(step.description))
                                  : ExitSuccess;
        if (const int worst = agree(std::max(saved, processed)); worst != ExitSuccess)
            return saved != ExitSuccess ? saved : processed != ExitSuccess ? processed : worst;
    }
    return ExitSuccess;
}

int ConsoleRun::saveStepResults(BatchSimulationData& step, QString& currentDataset) {
    if (!step.saveState) return ExitSuccess;
    // As the GUI names a step's results, but always in the dataset's own folder.
    const QFileInfo dataset(datasetPath_);
    const QString folder = dataset.absolutePath();
    QString name;
    if (step.saveStateUsingProjectName) {
        name = folder + QLatin1Char('/') + dataset.fileName().section(QLatin1Char('.'), 0, 0) +
               (step.saveStateResultsFile ? QStringLiteral("_results.xml") : QStringLiteral(".xml"));
    } else {
        const QString base = batch_.savedFilesBaseName.isEmpty() ? dataset.fileName().section(QLatin1Char('.'), 0, 0)
                                                                  : batch_.savedFilesBaseName;
        const double minutesOrSeconds = model_.useFieldUnits ? kernel_.simulationTime() / 60.0 : kernel_.simulationTime();
        const QString pattern = step.saveStateResultsFile ? QStringLiteral("%1_%2_%3_%4_results.xml")
                                                          : QStringLiteral("%1_%2_%3_%4.xml");
        // One substitution for all four parts: a "%1" in the folder or the name stays text.
        for (int i = 0; i < kMaxNumberedResults && name.isEmpty(); ++i) {
            const QString candidate = pattern.arg(folder + QLatin1Char('/') + base, step.description,
                                                  QString::number(minutesOrSeconds, 'g', 6), QString::number(i));
            if (!kavoro::runfolder::exists(candidate)) name = candidate;
        }
        if (name.isEmpty()) {
            error(QStringLiteral("Directory %1 has 5000 files. Please clean directory before run a batch simulation")
                      .arg(folder));
            return ExitOutputNotWritten;
        }
    }
    // The input dataset itself is never overwritten.
    if (QFileInfo(name).absoluteFilePath() == datasetPath_) {
        error(QStringLiteral("Batch step '%1' would save over the dataset '%2'; its results are not saved.")
                  .arg(step.description, datasetPath_));
        return ExitOutputNotWritten;
    }
    // The name is the current dataset's from here on, also when writing it fails (as in the GUI).
    currentDataset = name;
    return writeResults(name, step.saveStateResultsFile);
}

int ConsoleRun::writeResults(const QString& xmlPath, bool resultsFile) {
    // Results go only into the dataset's folder: neither file is written when either path is a
    // link, holds something other than a regular file or resolves elsewhere.
    const QString folder = QFileInfo(datasetPath_).absolutePath();
    const QString statePath = voduzavavedur::Kernel::modelStatePath(xmlPath);
    const bool withState = kernel_.getGlobal() != nullptr;
    QString failure = voduzavavedur::resultFileRefusal(xmlPath, folder);
    if (failure.isEmpty() && withState) failure = voduzavavedur::resultFileRefusal(statePath, folder);
    // A file the user made read-only is kept, and then so is the other one of the pair.
    if (failure.isEmpty()) failure = kavoro::FolderSaveFile::writeRefusal(xmlPath);
    if (failure.isEmpty() && withState) failure = kavoro::FolderSaveFile::writeRefusal(statePath);
    QFile file(xmlPath);
    const bool written = failure.isEmpty() && kernel_.saveXmlFile(file, &model_, batch_, &study_, failure);
    if (!written) error(QStringLiteral("Failed writing dataset. Error:%1").arg(failure));
    // The model state of a distributed model is gathered by every process: they go on only
    // when process 0 wrote the dataset it belongs to.
    if (agree(written ? ExitSuccess : ExitOutputNotWritten) != ExitSuccess) return ExitOutputNotWritten;
    if (withState && !kernel_.saveModel(xmlPath, &model_, resultsFile)) {
        error(QStringLiteral("The model state of '%1' was not written.").arg(xmlPath));
        return ExitOutputNotWritten;
    }
    information(QStringLiteral("File saved: '%1'").arg(xmlPath));
    return ExitSuccess;
}

} // namespace fraxocons
