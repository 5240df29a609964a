// The post-processing run of a finished simulation and the kernel's export entry points.

#include "kernel/kernel.h"
#include "pelmar005_64/runfolder.h"

#include "export/exportpaths.h"
#include "export/resultexporter.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "studies/postprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <mpi.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace voduzavavedur {

// Runs the exports of a finished simulation, either one listing per call or the whole set that a
// PostProcess selects. The export entry points build a fresh ResultExporter from the kernel's
// facade and model and hand their arguments on. postProcessExecute makes the results folder,
// derives the file names from the dataset's name and the simulation time, and takes the listings
// in one fixed order, because the processes of a distributed run must meet in the same gathers.
// runPostProcessing wraps it, collects the failures for its caller and waits for the other
// processes. createParamResults reads maximum-value files back into a summary.
ResultExporter Kernel::exporter() const {
    RunningModelView view = RunningModelView::of(*facade_);
    ModelData* model = model_;
    const LatticeInterface* facade = facade_.get();
    // The function keeps the two raw pointers, so an exporter that uses it must not outlive this
    // kernel's facade or model. Without a model it stays empty; the exporter tests for that and
    // numbers nodes by their index, or refuses the listing that needs identifiers.
    if (model)
        view.positionId = [facade, model](const kavoro::DVect& p) {
            return facade->generateGlobalIDBasedOnPos(model, p);
        };
    // The exporter sends status signals and warnings through the kernel, which needs a non-const
    // reference although building the exporter changes nothing here.
    return ResultExporter(const_cast<Kernel&>(*this), model_, std::move(view));
}

bool Kernel::exportHistory(const QString& title, const QString& fileName, const double& startTime,
                           bool useGlobalCoordinates, const bool* canceled) {
    return exporter().exportHistory(title, fileName, startTime, useGlobalCoordinates, canceled);
}

// A null or empty file name ends the call silently, before an exporter is built. A null title
// becomes an empty one, and both texts are read as Latin-1.
void Kernel::exportDispHistory(const char* title, const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') return;
    exporter().exportDispHistory(QString::fromLatin1(title != nullptr ? title : ""), QString::fromLatin1(fileName));
}

// The label is more than a heading: exportHistoryType puts it into its messages, as in "Unable to
// export Cluster Pressure History", and into the hint about which record to add. The type selects
// the columns.
bool Kernel::exportClusterPressureHistory(const QString& fileName) {
    return exporter().exportHistoryType(fileName, QStringLiteral("Cluster Pressure History"), History::ClusterPressure);
}

bool Kernel::exportClusterPressureDropHistory(const QString& fileName) {
    return exporter().exportHistoryType(fileName, QStringLiteral("Cluster Pressure Drop History"),
                                        History::ClusterPressureDrop);
}

// The injection rate is taken from the ClusterFlowRate histories, the same type that
// postProcessExecute uses for its "_inj.csv" file.
bool Kernel::exportClusterInjectionRateHistory(const QString& fileName) {
    return exporter().exportHistoryType(fileName, QStringLiteral("Cluster Flow Rate History"),
                                        History::ClusterFlowRate);
}

bool Kernel::exportClusterFractureAreaHistory(const QString& fileName) {
    return exporter().exportHistoryType(fileName, QStringLiteral("Cluster Fracture Area History"),
                                        History::FractureArea);
}

bool Kernel::exportMicrocracksCSVSprings(bool useGlobalCoordinates, const QString& fileName, bool connectedOnly,
                                         bool proppedOnly, const double& apertureCap, bool subLattice,
                                         const double& connectivityThreshold, bool useQuotes, const bool* canceled) {
    return exporter().exportMicrocracksCSVSprings(useGlobalCoordinates, fileName, connectedOnly, proppedOnly,
                                                  apertureCap, subLattice, connectivityThreshold, useQuotes, canceled);
}

bool Kernel::exportAcousticEmissions(const QString& fileName, bool useGlobalCoordinates, const bool* canceled) {
    return exporter().exportAcousticEmissions(fileName, useGlobalCoordinates, canceled);
}

bool Kernel::exportNodes(const QString& fileName) { return exporter().exportNodes(fileName); }

bool Kernel::exportSBNodes(const QString& fileName) { return exporter().exportSBNodes(fileName); }

bool Kernel::exportSBSprings(const QString& fileName, unsigned int startZone, unsigned int endZone) {
    return exporter().exportSBSprings(fileName, startZone, endZone);
}

bool Kernel::exportPipes(const QString& fileName) { return exporter().exportPipes(fileName); }

bool Kernel::exportClusters(const QString& fileName) { return exporter().exportClusters(fileName); }

bool Kernel::exportFluidElementsToFracman(const QString& fileName, bool useGlobalCoordinates, const bool* canceled) {
    return exporter().exportFluidElementsToFracman(fileName, useGlobalCoordinates, canceled);
}

bool Kernel::exportMicrocracksCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids,
                                      bool includeNaturalFractures, const double& apertureCap, bool subLattice,
                                      const double& connectivityThreshold, bool includeOpenFractures,
                                      const bool* canceled) {
    return exporter().exportMicrocracksCSVGrid(fileName, centroids, includeNaturalFractures, apertureCap, subLattice,
                                               connectivityThreshold, includeOpenFractures, canceled);
}

bool Kernel::exportMatrixCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids,
                                 const bool* canceled) {
    return exporter().exportMatrixCSVGrid(fileName, centroids, canceled);
}

bool Kernel::exportMicrocracksToFracman(const QString& fileName, bool connectedOnly, bool proppedOnly,
                                        const double& apertureCap, bool subLattice, const double& connectivityThreshold,
                                        const bool* canceled) {
    return exporter().exportMicrocracksToFracman(fileName, connectedOnly, proppedOnly, apertureCap, subLattice,
                                                 connectivityThreshold, canceled);
}

bool Kernel::exportFluidElementsCSV(const QString& fileName, const double& apertureCap, const double& minTime,
                                    const double& maxTime, const bool* canceled) {
    return exporter().exportFluidElementsCSV(fileName, apertureCap, minTime, maxTime, canceled);
}

bool Kernel::exportJointDisplacement(const QString& fileName) { return exporter().exportJointDisplacement(fileName); }

bool Kernel::exportMatrixCSVSprings(const QString& fileName, const bool* canceled) {
    return exporter().exportMatrixCSVSprings(fileName, canceled);
}

// Each call builds a whole exporter for a single label. Code that labels many nodes does better to
// hold one ResultExporter and ask it, as the listings do.
QString Kernel::getLayer(const INode* node, bool useQuotes) const { return exporter().getLayer(node, useQuotes); }

QString Kernel::getLayer(const kavoro::DVect& position, bool useQuotes) const {
    return exporter().getLayer(position, useQuotes);
}

// The returned text serves both outcomes: it is the result's description on success and the reason
// on failure. The flag ok, filled by createExportGridFile, is not passed on to the caller.
QString Kernel::createGridFile(const QString& fileName, bool useGlobalCoordinates, kavoro::DCube& extent,
                               const double& edge, bool divideBySeam, const bool* canceled) {
    if (!model_) {
        const QString text = QStringLiteral("You must have a model loaded first!");
        emit updateStatus(text, 100);
        return text;
    }
    // ok starts as false, so a return of createExportGridFile that leaves it alone counts as a
    // failure.
    bool ok = false;
    const QString result = createExportGridFile(
        *model_, fileName, useGlobalCoordinates, extent, edge, divideBySeam, canceled,
        [this](const QString& text, int value) { emit updateStatus(text, value); }, &ok);
    // Only a file that could not be opened raises a warning here, recognised by the beginning of
    // the text. Rewording that message in createExportGridFile would silence the warning.
    if (!ok && result.startsWith(QStringLiteral("Failed to open file")))
        warning(QStringLiteral("Creating grid file. ") + result);
    return result;
}

quint64 Kernel::countLine(QFile& file, const bool* canceled) const { return countLines(file, canceled); }

// For callers that do not need the reason: the message is dropped, though the failures found in
// the longer overload itself have also been sent as status texts, except a missing model.
bool Kernel::getExportGridCentroids(bool useGlobalCoordinates, const QString& fileName, const double& multiplier,
                                    QVector<GridCentroid>& centroids, const bool* canceled) {
    QString message;
    return getExportGridCentroids(useGlobalCoordinates, fileName, multiplier, centroids, canceled, message);
}

// Reads the block centres of a grid file in two passes: the lines are counted first to size the
// progress bar, then readExportGridCentroids fills centroids from the same open file. On false,
// message holds the reason.
bool Kernel::getExportGridCentroids(bool useGlobalCoordinates, const QString& fileName, const double& multiplier,
                                    QVector<GridCentroid>& centroids, const bool* canceled, QString& message) {
    if (!model_) {
        message = QStringLiteral("You must have a model loaded first!");
        return false;
    }
    emit updateStatus(QStringLiteral("Processing 'export grid file %1'.").arg(fileName), 0);
    // checkRunFile both tests the name and hands back the opened file, so the counting and the
    // reading below work on the very file that was checked.
    QFile file;
    // Read from the run's folder: a grid the post-processing generated lies there.
    if (!checkRunFile(fileName, message, &file)) {
        emit updateStatus(message, 0);
        return false;
    }
    emit updateStatus(QStringLiteral("\tPlease wait, checking number of lines on grid file %1...").arg(fileName), 0);
    // The count takes the same cancel flag as the reading, so the flag is looked at again right
    // after it, before a number from an interrupted count is used.
    const quint64 lines = countLine(file, canceled);
    if (canceled && *canceled) {
        message = QStringLiteral("THE PROCESS WAS CANCELED BY USER!");
        emit updateStatus(message, 0);
        return false;
    }
    // The progress bar takes an int while the count has 64 bits, so the count is cut to the
    // largest int: 3,000,000,000 lines would give 2,147,483,647 instead of a negative length.
    emit resetProgressBar(static_cast<int>(std::min<quint64>(lines, std::numeric_limits<int>::max())));
    if (lines != 0) {
        emit updateStatus(
            QStringLiteral("\tStart reading grid file %1. File has %L2 lines").arg(fileName).arg(lines), 0);
        // Lets the event loop show the text before the reading starts.
        QCoreApplication::processEvents();
    }
    return readExportGridCentroids(
        *model_, useGlobalCoordinates, file, fileName, lines, multiplier, centroids, canceled,
        [this](const QString& text, int value) { emit updateStatus(text, value); }, message);
}

namespace {

// Tells the sink directly: the post-processing texts reach it also while the kernel logs.
void tell(kavoro::IKernelOutput* sink, const QString& text) {
    // A null sink is allowed: the text is then dropped.
    if (sink) sink->information(text);
}

} // namespace

// Returns one entry per result that could not be written; an empty list means that nothing was
// reported as failed. Process 0 writes the files, while the other processes run through the
// gathered listings to supply their rows. Histories and maximum values are not gathered, so
// process 0 writes them alone.
QStringList Kernel::postProcessExecute(const PostProcess& process, const QString& directory,
                                       const QString& datasetName) {
    QStringList failures;
    // Both are needed further down: the description selects and labels the data, the running model
    // supplies them.
    if (!model_ || !facade_->getGlobal()) {
        failures << QStringLiteral("Post-processing needs a model description and a running model.");
        return failures;
    }
    // A file that is not written is reported where it fails, unless the caller reports the
    // failures it gets back (runPostProcessing); they are kept in the list either way.
    const bool reportHere = !failuresToCaller_;
    // Reports a failure once and records it. The list gets the trimmed text because some messages
    // end in a line break for the log, and runPostProcessing joins the entries with line breaks of
    // its own.
    const auto fail = [&](const QString& text, bool asWarning) {
        if (reportHere) asWarning ? warning(text) : tell(output_, text);
        failures << text.trimmed();
    };
    // An exporter for this run reports its failures itself only if the run does so too; otherwise
    // the same failure would be told here and again by the caller.
    const auto postExporter = [&] {
        ResultExporter e = exporter();
        e.setReportsFailures(reportHere);
        return e;
    };
    const bool distributed = facade_->mpiOn();
    // Without the option the listings get -1.0 in place of a cap; with it, the value from the
    // PostProcess. The microcrack, grid and fluid-element listings all receive this same number.
    const double apertureCap = process.useThisApertureForConductivity() ? process.apertureForConductivity() : -1.0;
    // The listings expect a cancel flag; this one stays false, so a post-processing run goes
    // through to its end.
    const bool canceled = false;
    // The listings of a distributed run gather the rows of every process, so every process
    // takes part in each listing selected, once and in the same order, also when process 0
    // writes no file: process 0 first tells the others whether the listing goes ahead (path
    // empty: it does not).
    const auto gathered = [&](const QString& path, const QString& what, const char* title,
                              const std::function<void(ResultExporter&, const QString&)>& list) {
        // everyRankSucceeded is a meeting point of all processes. If process 0 comes with an empty
        // path, the answer is false everywhere and each process leaves before the gather, so none
        // waits for rows that nobody collects.
        if (distributed &&
            !didodave::everyRankSucceeded(!path.isEmpty(), QStringLiteral("starting the %1").arg(what)))
            return;
        if (path.isEmpty()) return;
        // A new exporter per listing keeps its failures apart, so they can be added to the run's
        // list right after the listing without repeating earlier ones.
        ResultExporter listing = postExporter();
        try {
            list(listing, path);
            failures << listing.failures();
        } catch (const kavoro::Exception& e) {
            // Caught here so that this process still reaches the end of the run with the others.
            fail(QStringLiteral("%1. %2").arg(QString::fromLatin1(title), e.message()), true);
        }
    };
    const auto listMicrocracks = [&](const QString& path) {
        gathered(path, QStringLiteral("microcrack listing"), "Export microcracks",
                 [&](ResultExporter& listing, const QString& file) {
                     listing.exportMicrocracksCSVSprings(
                         process.useGlobalCoordinates(), file, process.outputMcConnected(), process.outputMcPropped(),
                         apertureCap, process.outputMcUseSubGrid(), process.outputConnectivityThreshold(), true,
                         &canceled);
                 });
    };
    // Only process 0 reads the grid file: the others need no centres.
    const auto listGrid = [&](const QString& path, const QVector<GridCentroid>& centroids) {
        gathered(path, QStringLiteral("microcrack grid statistics"), "Export microcracks",
                 [&](ResultExporter& listing, const QString& file) {
                     // A model built whole and then divided keeps an export grid of the whole
                     // model's springs: it is built afresh from the springs this process holds.
                     if (distributed)
                         if (auto* global = dynamic_cast<Global*>(const_cast<IGlobal*>(facade_->getGlobal())))
                             global->resetExportGrid(model_);
                     const bool gridCanceled = false;
                     listing.exportMicrocracksCSVGrid(file, centroids, process.outputMcIncludeNaturalFractures(),
                                                      apertureCap, process.outputMcUseSubGrid(),
                                                      process.outputConnectivityThreshold(),
                                                      process.outputMcIncludeOpenFractures(), &gridCanceled);
                 });
    };
    const auto listEvents = [&](const QString& path) {
        gathered(path, QStringLiteral("acoustic-emission listing"), "Export Microseismicity data",
                 [&](ResultExporter& listing, const QString& file) {
                     listing.exportAcousticEmissions(file, process.useGlobalCoordinates(), &canceled);
                 });
    };
    const auto listJointDisplacement = [&](const QString& path) {
        gathered(path, QStringLiteral("joint normal displacement listing"), "Export Joint Normal Displacement",
                 [&](ResultExporter& listing, const QString& file) { listing.exportJointDisplacement(file); });
    };
    const auto listMatrix = [&](const QString& path) {
        gathered(path, QStringLiteral("matrix flow listing"), "Exporting matrix flow",
                 [&](ResultExporter& listing, const QString& file) { listing.exportMatrixCSVSprings(file, &canceled); });
    };
    const auto listFluidElements = [&](const QString& path) {
        gathered(path, QStringLiteral("fluid-element listing"), "Export fluid elements",
                 [&](ResultExporter& listing, const QString& file) {
                     listing.exportFluidElementsCSV(file, apertureCap, process.outputFilterFluidElemMinCreationTime(),
                                                    process.outputFilterFluidElemMaxCreationTime(), &canceled);
                 });
    };
    // The listings of the fluid joints are written only of a model with a fluid network; a dry
    // model's are skipped, which the run says once.  Every process holds the same model.
    const auto* model = dynamic_cast<const Global*>(facade_->getGlobal());
    const bool fluidNetwork = model != nullptr && model->fluidNetwork() != nullptr;
    const bool jointDisplacement = process.outputJointNormalDisplacement() && fluidNetwork;
    const bool fluidElements = process.outputFluidElements() && fluidNetwork;
    // Every gathered listing selected, in the order in which process 0 reaches them below.
    const auto everyListing = [&](const QString& path) {
        // The order of these calls must match the order of the blocks below. If process 0 started
        // the matrix listing while the others were in the event listing, their gathers would no
        // longer pair up.
        if (process.outputMicrocracks()) listMicrocracks(path);
        if (process.outputMcUsingGrid()) listGrid(path, {});
        if (process.outputMicroseismicity()) listEvents(path);
        if (jointDisplacement) listJointDisplacement(path);
        if (process.outputMatrix()) listMatrix(path);
        if (fluidElements) listFluidElements(path);
    };
    // The path "-" only has to be non-empty, so that these processes answer yes when asked whether
    // the listing starts.
    if (!writesFiles()) {
        // Only process 0 writes result files; the others send their rows to it and never
        // open the path they are given.
        everyListing(QStringLiteral("-"));
        return failures;
    }

    // The path is made absolute and cleaned first, so that the folder made here, the names derived
    // from it and the containment test of the grid file start from the same text.
    const QString root = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    // The files go into the folder itself, never through a link to somewhere else; in the
    // folder of a run it is made through the run's hold on it.
    const kavoro::runfolder::MadeFolder made = kavoro::runfolder::makeFolder(root, QByteArrayLiteral("post_process"));
    if (made == kavoro::runfolder::MadeFolder::IsLink) {
        const QString text = QStringLiteral("The folder '%1/post_process' is a symbolic link; post-processing files "
                                            "are written only into the dataset's folder.")
                                 .arg(root);
        // No file can be written, yet the other processes are on their way to the gathered
        // listings. Going through them with an empty path calls each one off on every process.
        fail(text, true);
        everyListing(QString());
        return failures;
    }
    if (made != kavoro::runfolder::MadeFolder::Ready) {
        fail(QStringLiteral("Unable to create the folder %1/post_process").arg(root), true);
        everyListing(QString());
        return failures;
    }
    // File names are appended to base directly, with no separator added here.
    const QString base = root + QString::fromLatin1(PostProcess::postProcDirNamedir());
    // Opens the waiting notice that is closed near the end. The early returns above come before
    // it, so they leave no notice open.
    if (output_) output_->waitNotice(true, QStringLiteral("Post-processing files are being created at: %1").arg(base));
    // Says once which selected listings are dropped for lack of a fluid network. This is
    // information only and adds nothing to the failures.
    if (!fluidNetwork && (process.outputJointNormalDisplacement() || process.outputFluidElements())) {
        const bool both = process.outputJointNormalDisplacement() && process.outputFluidElements();
        const QString skipped = both ? QStringLiteral("joint normal displacement and fluid element listings are")
                                : process.outputFluidElements() ? QStringLiteral("fluid element listing is")
                                                                : QStringLiteral("joint normal displacement listing is");
        tell(output_, QStringLiteral("The model has no fluid network: its %1 not written\n").arg(skipped));
    }

    // Only the file name of the dataset names the results; its folders play no part.
    const QString prefix = base + datasetBaseName(QFileInfo(datasetName).fileName());
    // Builds names such as "job_12.5_mc.csv" from dataset "job.xml", time 12.5 and suffix
    // "_mc.csv". The time is written with six significant digits, so 1234567 appears as
    // 1.23457e+06.
    const auto timed = [&](const char* suffix) {
        return prefix + QLatin1Char('_') + QString::number(facade_->simulationTime(), 'g', 6) +
               QString::fromLatin1(suffix);
    };
    // One exporter serves the history and maximum-value files, and its failures are added in one
    // go at the end. The gathered listings use their own.
    ResultExporter exports = postExporter();
    if (process.outputMicrocracks()) {
        tell(output_, QStringLiteral("Creating microcrack result file\n"));
        listMicrocracks(timed("_mc.csv"));
    }
    if (process.outputMcUsingGrid()) {
        // The listing's path stays empty unless the grid file is ready.
        QString gridStatistics;
        QVector<GridCentroid> gridCentres;
        QString reason;
        // There are two sources for the grid file. If it is to be generated and the dataset names
        // none, it lies beside the results under the dataset's name. A name from the dataset is
        // accepted only inside the run's folder, and a refused one comes back empty with the
        // reason set.
        QString gridFile = process.gridFileName();
        if (process.outputMcGridGenerate() && gridFile.isEmpty())
            gridFile = prefix + QStringLiteral("_temp-grid.cor");
        else
            gridFile = pathInsideFolder(root, gridFile, &reason);
        if (gridFile.isEmpty()) {
            fail(reason, true);
        } else {
            QString status;
            bool gridReady = true;
            if (process.outputMcGridGenerate()) {
                tell(output_, QStringLiteral("Generating  external grid file %1\n").arg(gridFile));
                // Without extent items the grid covers the model's box; extents that make no grid
                // are named as the dataset gives them.
                kavoro::DCube extent = generatedGridBox(*model_, process.outputMcGridExtent());
                // ok remains false when generatedGridProblem finds fault with the extents, so that
                // case and a failed creation share the failure report below, with status as the
                // reason.
                bool ok = false;
                status = generatedGridProblem(*model_, process.outputMcGridExtent(), process.outputMcGridEdge());
                if (status.isEmpty()) {
                    bool gridCanceled = false;
                    status = createExportGridFile(
                        *model_, gridFile, process.useGlobalCoordinates(), extent, process.outputMcGridEdge(),
                        process.outputMcGridDivideBySeam(), &gridCanceled,
                        [this](const QString& text, int value) { emit updateStatus(text, value); }, &ok);
                }
                if (!ok) {
                    fail(QStringLiteral("Unable o export microcracks. Grid file %1 was not created: %2\n")
                             .arg(gridFile, status),
                         false);
                    gridReady = false;
                }
            }
            // For a grid that was not generated, status is empty at this point, and the file's
            // existence is tested only when its centres are read.
            if (gridReady) {
                tell(output_, status);
                tell(output_, QStringLiteral("Creating microcrack results using file %1\n").arg(gridFile));
                bool gridCanceled = false;
                QVector<GridCentroid> centroids;
                QString message;
                // The centres are taken back into the model frame the grid was written from.
                if (!getExportGridCentroids(process.useGlobalCoordinates(), gridFile, 1.0, centroids, &gridCanceled,
                                            message)) {
                    fail(message + QLatin1Char('\n'), false);
                } else {
                    // The path is filled in last, after the centres were read. Any failure before
                    // this leaves it empty, which is how the call below learns that the listing
                    // does not go ahead.
                    gridCentres = centroids;
                    gridStatistics = timed("_mc-grid.csv");
                }
            }
        }
        // Called whatever happened above, because the other processes call it whenever the option
        // is set and wait there for the answer of process 0.
        listGrid(gridStatistics, gridCentres);
    }
    // One row per cluster history file: its option, the log text, the file suffix, the label for
    // messages and the history type. A further history file needs a row here and a type that
    // exportHistoryType accepts.
    const struct {
        bool on;
        const char* text;
        const char* suffix;
        const char* label;
        History::HistType type;
    } clusterFiles[] = {
        {process.outputClustFractureArea(), "Creating cluster fracture area result file\n", "_cfrac.csv",
         "Cluster Fracture Area History", History::FractureArea},
        {process.outputPressure(), "Creating cluster pressure history result file\n", "_pres.csv",
         "Cluster Pressure History", History::ClusterPressure},
        {process.outputInjectionRate(), "Creating cluster injection rate history result file\n", "_inj.csv",
         "Cluster Flow Rate History", History::ClusterFlowRate},
    };
    // These files come from process 0's own history records, so they need no counterpart in
    // everyListing.
    for (const auto& c : clusterFiles)
        if (c.on) {
            tell(output_, QString::fromLatin1(c.text));
            exports.exportHistoryType(timed(c.suffix), QString::fromLatin1(c.label), c.type);
        }
    if (process.outputMicroseismicity()) {
        tell(output_, QStringLiteral("Creating microseismicity result file\n"));
        listEvents(timed("_mseis.csv"));
    }
    if (jointDisplacement) {
        tell(output_, QStringLiteral("Creating Normal Displacement result file\n"));
        listJointDisplacement(timed("_JointNormDisp.csv"));
    }
    if (process.outputMatrix()) {
        tell(output_, QStringLiteral("Creating Matrix result file\n"));
        listMatrix(timed("_matrix.csv"));
    }
    if (process.outputFluidElements()) {
        if (fluidElements) tell(output_, QStringLiteral("Creating Fluid Elements result file\n"));
        // The name comes from the data file: it is used only inside the results folder, and is
        // refused otherwise also where the model has no joints to list.
        QString reason;
        const QString path = pathInsideFolder(base, process.outputFluidElemFileName(), &reason);
        if (path.isEmpty()) fail(reason, true);
        if (fluidElements) listFluidElements(path);
    }
    // The start time 0.0 leaves out records with a negative time; a record at exactly 0 is
    // written.
    if (process.outputHistories()) {
        tell(output_, QStringLiteral("Creating history result files\n"));
        const bool historyCanceled = false;
        exports.exportHistory(QStringLiteral("Export History"), timed("_history.csv"), 0.0,
                              process.useGlobalCoordinates(), &historyCanceled);
    }
    // The three maximum-value files have no option of their own and are tried in each run that
    // gets this far. Their names carry no simulation time, and createParamResults looks for the
    // first two by those names.
    exports.createMaxValueFile(History::ClusterPressure, QStringLiteral("cluster peak pressure"),
                               prefix + QString::fromLatin1(PostProcess::peakPressFilename()));
    exports.createMaxValueFile(History::FractureArea, QStringLiteral("cluster fracture area"),
                               prefix + QString::fromLatin1(PostProcess::maxFratureAreaFilename()));
    exports.createMaxValueFile(History::ClusterFlowRate, QStringLiteral("cluster peak injection rate"),
                               prefix + QString::fromLatin1(PostProcess::maxInjectionRateFilename()));
    // Ends the notice opened after the folder was made.
    if (output_) output_->waitNotice(false, QString());
    // Added after the last use of the shared exporter, since its list grows with each history and
    // maximum-value file that fails.
    failures << exports.failures();
    return failures;
}

// Returns the failures joined by line breaks, or an empty text if there were none. While it runs,
// failuresToCaller_ keeps postProcessExecute from reporting the same failures itself.
QString Kernel::runPostProcessing(const PostProcess& process, const QString& directory, const QString& datasetName) {
    // The failures go back to the caller, which reports them, until the run ends (or throws).
    failuresToCaller_ = true;
    // The destructor puts the flag back also when postProcessExecute throws; otherwise later runs
    // started directly would report nothing.
    struct CallerReports {
        bool& on;
        ~CallerReports() { on = false; }
    } callerReports{failuresToCaller_};
    const QStringList failures = postProcessExecute(process, directory, datasetName);
    // Every process of a distributed run arrives here, also when its part failed.
    int initialised = 0;
    // MPI is asked first whether it was initialised, because the barrier may be entered only then.
    // A run on one process passes straight on.
    MPI_Initialized(&initialised);
    if (initialised && facade_->mpiOn()) didodave::barrier(QStringLiteral("the end of the post-processing run"));
    return failures.join(QLatin1Char('\n'));
}

// Collects the maximum-value files of many runs into one text: the read errors first, then the
// fracture areas, then the peak pressures. Each group has a heading, one title line and one line
// of values per file.
QStringList Kernel::createParamResults(const QString& path, bool peakPressure, bool fractureArea) const {
    QStringList errors, areaLines, pressureLines;
    // The folder is the one that contains path, so "/runs/post_process/a.csv" leads to
    // "/runs/post_process".
    const QDir dir = QFileInfo(path).absoluteDir();
    // Every entry of the folder in the order of the names, ignoring case, so that the summary
    // does not depend on the file system's order; an entry that cannot be read as a file is
    // reported among the lines.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString file = entry.absoluteFilePath();
        // Stays null for an entry of neither kind, or of a kind that was not asked for; such an
        // entry is passed over without an error.
        QStringList* group = nullptr;
        // The area test comes first, so an entry that matched both names would be counted as an
        // area file.
        if (fractureArea && file.contains(QLatin1String(PostProcess::maxFratureAreaFilename()), Qt::CaseInsensitive))
            group = &areaLines;
        else if (peakPressure && file.contains(QLatin1String(PostProcess::peakPressFilename()), Qt::CaseInsensitive))
            group = &pressureLines;
        if (!group) continue;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
            errors << QStringLiteral("Unable to open test file %1. Error:").arg(file) + QLatin1Char(' ') +
                          in.errorString();
            continue;
        }
        QTextStream stream(&in);
        // The file is expected as createMaxValueFile lays it out: labels on the first line, maxima
        // on the second. Further lines are ignored.
        const QString title = stream.readLine();
        // The title is kept from the first file of a group only. Three area files thus give one
        // title line and three value lines, and the columns are taken to mean the same in each.
        if (group->isEmpty()) group->append(title);
        group->append(stream.readLine());
    }
    QStringList result = errors;
    if (!areaLines.isEmpty()) result << QStringLiteral("Fracture area for clusters:") << areaLines;
    if (!pressureLines.isEmpty()) result << QStringLiteral("Peak pressure for clusters:") << pressureLines;
    // Also added when there were only read errors, which then stand above it.
    if (areaLines.isEmpty() && pressureLines.isEmpty()) result << QStringLiteral("No statistics found.");
    return result;
}

} // namespace voduzavavedur
