// The lattice reset between two simulation phases and the import of fluid-element listings.

#include "kernel/kernel.h"

#include "kernel/depletionfiles.h"
#include "driver/global.h"
#include "export/exportpaths.h"
#include "facade/latticeinterface.h"
#include "geometry/util.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/mpicheck.h"
#include "operations/depletionzones.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/regularfile.h"
#include "pelmar005_64/ikerneloutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/resetlattice.h"

#include <QFile>

#include <cmath>
#include <fstream>

namespace voduzavavedur {

namespace {

// The changes of the record that need the whole model on one process.
QStringList singleProcessChanges(const ResetLattice& c) {
    // One name in the result is enough for applyResetLattice to gather a distributed model on
    // process 0; an empty list leaves the model distributed.
    QStringList names;
    // A change that applyStructuralChanges makes on the whole model needs a row here. Without one,
    // a reset that asks for nothing else is not gathered, and every process runs the change on its
    // own part. Removing diversion balls has no row because each process can do that for itself.
    const struct {
        bool on;
        const char* name;
    } changes[] = {
        {c.resolutionGroupActive, "adaptive resolution"},
        {c.resetCalibrationVelocity, "calibration velocity"},
        {c.removeCoreOpenHole, "core removal from open-hole completions"},
        {c.removeCorePerforatedTunnel, "core removal from perforation tunnels"},
        {c.removeCoreBoreholes, "core removal from boreholes"},
        {c.installLinerOnBoreholes, "liner installation"},
        {c.importInitialState, "initial state import"},
        {c.importApertureOrProppantActive, "aperture or proppant import"},
        {c.depletionUseBuiltIn, "built-in depletion"},
        {c.depletionUseGridFile, "depletion from files"},
        {c.applyProppantFinesToClusters, "proppant fines"},
        {c.addClusterPluggingBalls, "cluster plugging balls"},
    };
    for (const auto& change : changes)
        if (change.on) names << QString::fromLatin1(change.name);
    return names;
}

// The comparison is exact, with no tolerance, so 1.0 and 1.0 + 1e-15 count as different. A NaN on
// either side also counts as a difference, even against another NaN.
bool differs(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }

} // namespace

// Wraps applyResetLattice in two votes among the processes. The first checks that each one can
// start, the second that each one finished, so a process that did its own part still returns false
// when another failed. A model that is not distributed skips both votes and returns the result of
// applyResetLattice directly.
bool Kernel::resetLattice(bool oilFieldUnits, const ResetLattice& changes, const QString& directory,
                          BatchSimulation& batch, ParametricStudyData& study) {
    // Every process of a distributed model takes part in the hand-over and must come out of
    // the reset with the same result, or they would part ways in the next collective.
    const bool distributed = facade_->mpiOn();
    if (distributed) {
        // These are the conditions that applyResetLattice tests first. The two have to stay in
        // step: a process counted as ready here must not be turned away by those tests later, when
        // the others are already waiting for it in a collective.
        const bool ready = modelSafe_ && facade_->getGlobal() != nullptr && model_ != nullptr;
        // The vote is itself a collective, so a process that is not ready has to make this call
        // too, before it takes its own way out.
        if (!didodave::everyRankSucceeded(ready, QStringLiteral("starting the lattice reset"))) {
            // A process that is not ready reports why below, before any collective.
            if (ready)
                error(QStringLiteral("Reset Lattice failed! The model is not ready on every MPI process."), 0,
                      QString(), false);
            else
                applyResetLattice(oilFieldUnits, changes, directory, batch, study);
            // Nothing has been changed at this point: the ready processes only report, and the
            // others are stopped by the first tests of applyResetLattice.
            return false;
        }
    }
    const bool applied = applyResetLattice(oilFieldUnits, changes, directory, batch, study);
    if (!distributed) return applied;
    return didodave::everyRankSucceeded(applied, QStringLiteral("ending the lattice reset"));
}

// Works in stages: the relaxation grid, the structural changes (gathered on process 0 if needed),
// the settings of the running model, then the report. A failure that ends the reset returns false
// at once and leaves the earlier changes in place. A change that is merely refused goes into
// notApplied, the rest still run, and the result is false at the end.
bool Kernel::applyResetLattice(bool oilFieldUnits, const ResetLattice& changes, const QString& directory,
                               BatchSimulation& batch, ParametricStudyData& study) {
    // The output sink is optional, so each use of output_ is preceded by a null test.
    const auto hideNotice = [this] {
        if (output_) output_->waitNotice(false, QString());
    };
    // Returns false so that a caller can report, take down the wait notice and leave in one
    // statement, as in "return fail(...)".
    const auto fail = [&](const QString& text) {
        error(text, 0, QString(), false);
        hideNotice();
        return false;
    };
    // This test and the next come before the wait notice, before any change to the model and
    // before any collective. resetLattice relies on that when it sends a process that is not ready
    // through here alone.
    if (!modelSafe_)
        return fail(
            QStringLiteral("Reset Lattice failed! Model is not in safe state.\nYou will have to reset the "
                           "model to continue to run a simulation."));
    if (!facade_->getGlobal() || !model_)
        return fail(QStringLiteral("Reset Lattice failed! You need to start a simulation before running this tool."));
    if (output_) output_->waitNotice(true, QStringLiteral("Please wait, resetting lattice..."));

    // Collected for a single information call at the end. A return before that call drops them,
    // which is why the steps that can end the reset write their texts to the log first.
    QStringList messages;
    // Requested changes that were not applied, each with its reason.
    QStringList notApplied;

    // The factor is compared first so that an unchanged value does not cost a rebuild of the
    // relaxation grid.
    if (changes.relaxationGridFactorActive && differs(changes.relaxationGridFactor, model_->interpolationGridFactor)) {
        model_->interpolationGridFactor = changes.relaxationGridFactor;
        if (!changes.resolutionGroupActive) facade_->buildRelaxationGrid(model_);
        log(QStringLiteral("Changed relaxation grid factor to %1").arg(changes.relaxationGridFactor));
    }

    // The structural changes of a distributed model are made on the whole model, gathered on
    // process 0; the other processes wait for it in the hand-over back.
    const bool gathered = facade_->mpiOn() && !singleProcessChanges(changes).isEmpty();
    // Rank 0 also stands for "not gathered". Every process of a model that stays distributed then
    // passes the rank == 0 test below and runs applyStructuralChanges itself.
    const int rank = gathered ? worldRank() : 0;
    if (gathered) {
        setTemporaryDatasetPath(directory);
        if (!mpi2Single(rank, batch, study)) return false;
    }

    // The result says whether the reset may go on, not whether every change was made: a refused
    // change is noted in notApplied and the result is still true. A false result leaves only this
    // lambda, because on a gathered model process 0 must still hand the model back to the waiting
    // processes. The order counts: adaptive resolution and the initial state come first, since
    // they can replace the model that the later steps work on.
    const auto applyStructuralChanges = [&]() -> bool {
        // Adaptive resolution: the solver rebuilds the lattice with the new domains.
        if (changes.resolutionGroupActive) {
            // resolutionSpecifications must be set whenever resolutionGroupActive is on, because
            // it is dereferenced before either of the checks below. The list is a copy, so the
            // record keeps its own.
            const std::vector<ResolutionSpecification> domains = *changes.resolutionSpecifications;
            if (!model_->useVoronoi) {
                error(QStringLiteral("Reset Lattice failed! Invalid model definition. To run the model with variable "
                                     "resolution domain you must select 'Voronoi Tessellation' for spring "
                                     "distribution"),
                      0, QString(), false);
                hideNotice();
                notApplied << QStringLiteral("adaptive resolution (the model does not use Voronoi springs)");
            } else if (domains.empty()) {
                error(QStringLiteral("Reset Lattice failed! Invalid Variable Resolution Domain definition"), 0,
                      QString(), false);
                hideNotice();
                notApplied << QStringLiteral("adaptive resolution (no resolution domain given)");
            } else {
                // An empty text means success; otherwise the text is the reason for the failure.
                const QString result = facade_->applyAdaptiveResolution(model_, applicationDirectory_,
                                                                        changes.fluidNodesSearchFactor, domains);
                if (!result.isEmpty()) {
                    const QString text = QStringLiteral(
                                             "Reset Lattice failed! Unable to apply Adaptive Resolution "
                                             "to lattice: %1. Model will be reset.")
                                             .arg(result);
                    // The two refusals above leave the lattice untouched, so the reset can go on
                    // after them. Here the solver has already been at work on it, so the model is
                    // reset and the whole operation ends.
                    error(text, 0, QString(), false);
                    hideNotice();
                    resetModel();
                    return false;
                }
                // The rebuild can report no error and still leave the facade without a running
                // model, which the later steps need.
                if (!facade_->getGlobal())
                    return fail(
                        QStringLiteral("Reset Lattice failed! Unable to generate Global after applying "
                                       "Variable Resolution."));
                emit updatePlot(static_cast<int>(facade_->stepCount()));
            }
        }
        if (changes.importInitialState) {
            // A failed initial state ends the reset, unlike a failed import of apertures or
            // proppant, which is only noted. applyInitialStateFrom fills the text with the reason.
            QString text;
            if (!applyInitialStateFrom(changes.importInitialStateFileName, directory, changes.fluidNodesSearchFactor,
                                       text))
                return fail(text);
        }
        if (changes.importApertureOrProppantActive) {
            log(QStringLiteral("Preparing to start applying Propant Concentration form  file '%1'")
                    .arg(changes.importProppantFileName));
            QString reason;
            // An empty path means that the name was refused, with the cause in reason. The same
            // reason goes to the warning and to the closing list of changes not applied.
            const QString path = pathInsideFolder(directory, changes.importProppantFileName, &reason);
            QFile probe;
            if (path.isEmpty()) {
                warning(reason, 0, 0, QString());
                notApplied << QStringLiteral("aperture or proppant import (%1)").arg(reason);
            } else if (!checkFile(path, reason, &probe)) {
                warning(reason, 0, 0, QString());
                notApplied << QStringLiteral("aperture or proppant import (%1)").arg(reason.trimmed());
            } else {
                // The probe only shows that the file can be opened. readFluidNodeDataCSV takes the
                // path and opens the file itself.
                probe.close();
                std::vector<ImportedFJoint> elements;
                QString text;
                const bool read = readFluidNodeDataCSV(path, changes.importOnlyConnectedMicrocracks,
                                                       changes.importProppantExtent, changes.importProppantTranslation,
                                                       changes.importProppantRotation, oilFieldUnits, elements, text);
                // On success the text holds the line and element counts, on failure the cause.
                // Either way it is added before the result is tested.
                messages << text;
                if (!read) {
                    warning(QStringLiteral("\tUnable to read data from file: %1").arg(text), 0, 0, QString());
                    notApplied << QStringLiteral("aperture or proppant import (the file could not be read)");
                } else {
                    // Zero selects apertures; any other value selects proppant concentrations.
                    // Both calls take the same element list, which carries both quantities.
                    messages << (changes.importApertureOrPropConc == 0
                                     ? importFluidNodeAperture(
                                           elements, changes.importSetCrackCounter, changes.importCrackCounter,
                                           changes.importOverrideCreationTime, changes.importCreationTime)
                                     : importFluidNodePropConc(
                                           elements, changes.importSetCrackCounter, changes.importCrackCounter,
                                           changes.importOverrideCreationTime, changes.importCreationTime));
                }
            }
        }
        // The structural changes work on the running model as it stands after the rebuild
        // and the imports above.
        IGlobal* model = const_cast<IGlobal*>(facade_->getGlobal());
        // The pointer is null-tested first, so L() is not called without a model. The answer is
        // taken once and serves all the structural changes below.
        const bool hasLattice = model && model->L();
        // Combines "was it asked for" with "can it be done". A change that was not requested gives
        // false without a trace; a requested one on a model without a lattice gives false and
        // leaves an entry in notApplied, so the reset reports it at the end.
        const auto needsLattice = [&](bool requested, const char* change) {
            if (requested && !hasLattice)
                notApplied << QStringLiteral("%1 (the running model has no lattice)").arg(QString::fromLatin1(change));
            return requested && hasLattice;
        };
        if (needsLattice(changes.resetCalibrationVelocity, "calibration velocity")) {
            // The record holds feet per second in oil-field units; the platen moves in m/s.
            const double v = units::Length.read(changes.calibrationVelocity, oilFieldUnits);
            // Only the z component is set. The message shows the value as it was entered: 10 in
            // oil-field units goes to the lattice as about 3.05 m/s but is reported as 10.
            model->L()->resetCalibrationVelocity(model, kavoro::DVect(0.0, 0.0, v));
            messages << QStringLiteral("Calibration velocity was reset to %1").arg(changes.calibrationVelocity);
        }
        // Both kinds of core removal share one call, with a flag for each. Asking for both on a
        // model without a lattice therefore gives one entry in notApplied, not two.
        if (needsLattice(changes.removeCoreOpenHole || changes.removeCorePerforatedTunnel,
                         "core removal from perforation tunnels and open-hole completions")) {
            model->removeCore(changes.removeCoreOpenHole, changes.removeCorePerforatedTunnel);
            messages << QStringLiteral("Removed core from perforation tunnels and/or open hole completion segments");
        }
        if (needsLattice(changes.removeCoreBoreholes, "core removal from boreholes")) {
            model->removeCoreFromBoreholes(model_);
            messages << QStringLiteral("Removed core from borehole");
        }
        // An empty linerCementMaterial gives a message only, so the reset can still return true. A
        // model without a lattice, in contrast, goes into notApplied and makes the result false.
        // The request itself is already tested here, hence the plain true passed to needsLattice.
        if (changes.installLinerOnBoreholes) {
            if (changes.linerCementMaterial.isEmpty())
                messages << QStringLiteral("To install liner requires casing material to be specified.");
            else if (needsLattice(true, "liner installation")) {
                int segments = 0, inner = 0, crossing = 0;
                model->installLiner(changes.linerMaterial, changes.linerCementMaterial, &segments, &inner, &crossing);
                messages << QStringLiteral("Install liner on %1 segments. Inner springs count = %2, intersecting "
                                           "springs count = %3")
                                .arg(segments)
                                .arg(inner)
                                .arg(crossing);
            }
        }
        if (needsLattice(changes.addClusterPluggingBalls, "cluster plugging balls")) {
            QStringList texts;
            // Failure ends the reset, and the collected messages are not shown then. The texts are
            // logged one by one first so that the cause is not lost.
            if (!model->injectDiversionBalls(changes.clusterPluggingBallsNumber, texts)) {
                for (const QString& text : texts) log(text);
                return fail(QStringLiteral("Failed to plug clusters!"));
            }
            messages << texts;
        }
        if (needsLattice(changes.depletionUseBuiltIn, "built-in depletion")) {
            log(QStringLiteral("Preparing to start applying depletion from built-in settings"));
            messages << model->applyBuiltInDepletion(*model_);
        }
        if (changes.depletionUseGridFile) {
            log(QStringLiteral("Preparing to start applying depletion files %1 and %2")
                    .arg(changes.depletionGridFile, changes.depletionPorePressureFile));
            // Both names are resolved inside the dataset's folder. The pressure file is looked up
            // only when the grid file's name was accepted, so reason keeps the first cause and is
            // not overwritten by the second lookup.
            QString reason;
            const QString gridPath = pathInsideFolder(directory, changes.depletionGridFile, &reason);
            const QString pressurePath = gridPath.isEmpty()
                                             ? QString()
                                             : pathInsideFolder(directory, changes.depletionPorePressureFile, &reason);
            QFile gridFile, pressureFile;
            const auto status = [this](const QString& text, int value) { emit updateStatus(text, value); };
            // An empty grid path has already made the pressure path empty, so this one test covers
            // both names. The two files are left open by checkFile and handed to the readers below
            // as they are.
            if (pressurePath.isEmpty() || !checkFile(gridPath, reason, &gridFile) ||
                !checkFile(pressurePath, reason, &pressureFile)) {
                warning(reason, 0, 0, QString());
                warning(QStringLiteral("\tUnable to process Depletion files!"), 0, 0, QString());
                notApplied << QStringLiteral("depletion from files (%1)").arg(reason.trimmed());
            } else {
                DepletionGrid grid;
                QString text;
                // The grid has to be read first: it creates the zones, and the pressure reader
                // then fills those same zones.
                if (!readDepletionGridFile(gridFile, text, changes.depletionTranslation, changes.depletionConversion,
                                           grid, status))
                    notApplied << QStringLiteral("depletion from files (%1)").arg(text.trimmed());
                else {
                    // The pressure factor given here is also applied to the initial pressure
                    // below, so both reach the solver in the same unit.
                    const bool read = readDepletionPressureFile(
                        pressureFile, text, changes.depletionPressureConversionFactor, grid.zones, status);
                    messages << text;
                    if (!read)
                        notApplied << QStringLiteral("depletion from files (%1)").arg(text.trimmed());
                    else if (needsLattice(true, "depletion from files")) {
                        // The springs taken are those with an end inside the import extent;
                        // an extent without volume (the default) stands for the whole grid.
                        const kavoro::DCube& extent = changes.importProppantExtent;
                        // Written as a negation so that an extent with a NaN bound counts as empty
                        // too. One flat direction is enough: an extent of 100 by 100 by 0 also
                        // stands for the whole grid.
                        const bool empty = !(extent.x2() > extent.x1() && extent.y2() > extent.y1() &&
                                             extent.z2() > extent.z1());
                        const double initial =
                            changes.depletionInitialPressure * changes.depletionPressureConversionFactor;
                        // The pressures follow the grid file's order; the mapping takes the
                        // blocks by their labels.
                        const DepletionZoneList zones = depletionZonesInGridOrder(grid);
                        // The grid's own extent is passed in any case, because it places the
                        // blocks. The last argument selects the springs and is the same extent
                        // again when no import extent was given.
                        const QString report =
                            model->applyDepletionFromFiles(initial, zones, grid.nx, grid.ny, grid.dx, grid.dy,
                                                           grid.dz, grid.extent, empty ? grid.extent : extent);
                        // A grid whose blocks run in directions the mapping does not take is
                        // refused by the solver, which changes nothing and says so in its
                        // report: that is a change not applied, as a grid that cannot be read.
                        const DepletionZones layout(zones, grid.nx, grid.ny, grid.dx, grid.dy, grid.dz, grid.extent);
                        // The layout is built from the same arguments as the call above and is
                        // only asked about its directions. When they are not supported, the last
                        // line of the report becomes the reason: a report of "a\nb" gives "b".
                        if (layout.supportedDirections())
                            messages << QStringLiteral("\n%1").arg(report);
                        else
                            notApplied << QStringLiteral("depletion from files (%1)")
                                              .arg(report.section(QLatin1Char('\n'), -1).trimmed());
                    }
                }
            }
        }
        // The lattice is tested directly and not through needsLattice. A model without one gets no
        // entry for this change, but the stage for the running settings still notes that there is
        // no lattice.
        if (changes.removeDiversionBalls && hasLattice) {
            QStringList texts;
            if (model->removeDiversionBalls(texts)) messages << texts;
        }
        if (needsLattice(changes.applyProppantFinesToClusters, "proppant fines")) {
            // The record holds the volume in the caller's units, and the solver receives it in SI
            // units.
            const double volume =
                oilFieldUnits ? units::Volume.toSI(changes.finesVolume) : changes.finesVolume;
            QString text;
            if (!model->applyProppantFines(volume, text)) {
                // Logged before leaving, since an early return does not show the collected
                // messages.
                if (!text.isEmpty()) log(text);
                return fail(QStringLiteral("Failed to apply proppant fines to clusters!"));
            }
            messages << text;
        }
        return true;
    };
    // Without structural changes a distributed model stays distributed: taking diversion balls
    // out needs no single process, every process opens its own clusters.
    const bool structuralApplied = rank == 0 ? applyStructuralChanges() : true;
    // The model is handed back even when the structural changes failed. The other processes are
    // already waiting in single2Mpi, and leaving before it would block them.
    if (gathered) {
        if (!single2Mpi(rank, batch, study)) return false;
        // The other processes hold a plain true here because they did not run the changes. The
        // vote carries a failure on process 0 to them, so that all leave together.
        if (!didodave::everyRankSucceeded(structuralApplied, QStringLiteral("the lattice reset on process 0")))
            return false;
    } else if (!structuralApplied) {
        return false;
    }

    // Fetched again because the structural changes or the hand-over between processes can have
    // replaced the running model. The cast gives null when there is no model or when it is not the
    // solver's own type. From here on the rank is no longer tested: every process of a distributed
    // model applies the settings itself.
    auto* global = dynamic_cast<Global*>(const_cast<IGlobal*>(facade_->getGlobal()));
    ILattice* lattice = global ? global->L() : nullptr;
    if (!global || !lattice) {
        // The settings below belong to the solver's own running model.
        notApplied << QStringLiteral("the settings of the running model (it has no lattice)");
    } else {
        // The settings below take their units from the model description, while the structural
        // changes above use the oilFieldUnits argument. A new setting in this stage should be
        // converted by this flag.
        const bool field = model_->useFieldUnits;
        if (changes.resetPressure) {
            // Without a network there is nothing to set the pressure on. The change is noted and
            // the other settings still run.
            if (!global->hasFluidNetwork()) {
                error(QStringLiteral("Reset Pressure Failed!"), 0, QString(), false);
                hideNotice();
                notApplied << QStringLiteral("pressure reset (the model has no fracture fluid network)");
            } else {
                // The network takes Pa and Pa/m, as the metric values are stored: psi and
                // psi/ft convert to those (0.00689475 MPa a psi), not to MPa.
                const double gradient = field ? units::RoundedPressureGradient.toSI(changes.gradientPressure)
                                              : changes.gradientPressure;
                // With field units 1000 psi becomes 1000 x 0.00689475 MPa, that is 6,894,750 Pa. A
                // metric value passes unchanged.
                const double pressure =
                    field ? units::RoundedPressure.toSI(changes.uniformPressureValue) : changes.uniformPressureValue;
                const double elevation =
                    field ? units::Length.toSI(changes.pressureGradientElevation) : changes.pressureGradientElevation;
                // resetPressureType is a set of bits. The low two go on as a number and the third
                // as a flag of its own: 6 gives 2 and true, 1 gives 1 and false.
                messages << facade_->resetPressure(
                    field, changes.applyPressureGradient, static_cast<unsigned int>(changes.resetPressureType & 3),
                    (changes.resetPressureType & 4) != 0, changes.jointLabels, gradient, pressure, elevation);
            }
        }
        // A relaxation factor goes to the solver and the model description, the dialogs are told,
        // and the log says what it is now.
        const auto setRelaxation = [&](double value, void (Global::*setSolver)(const double&),
                                       double ModelData::*modelField, void (Kernel::*notify)(const double&),
                                       const QString& text) {
            (global->*setSolver)(value);
            // The solver and the description are written together so that the two do not hold
            // different factors.
            model_->*modelField = value;
            // emit expands to nothing, and a Qt signal is an ordinary member function, so it can
            // be passed as a member pointer and called like this. The parentheses around
            // this->*notify are needed because the call operator binds more tightly than ->*.
            emit(this->*notify)(value);
            messages << text.arg(value);
        };
        if (changes.simplifiedPressureDropRelaxFactorActive)
            setRelaxation(changes.simplifiedPressureDropRelaxFactor, &Global::setPressureDropRelaxationFactor,
                          &ModelData::simplifiedPressureDropRelaxationFactor, &Kernel::updateSimpPressureDropRelaxFact,
                          QStringLiteral("Setting Simplified Logic Pressure drop relaxation factor to %1"));
        if (changes.activateFluidFlowLogic) {
            // This flips the present state and does not set a given one, so a second reset with
            // the same record switches the logic back. The message therefore asks the solver for
            // the state it ended in.
            global->toggleFullFlowLogic();
            messages << QStringLiteral("Fluid Full Flow logic is now ") +
                            (global->isFullFlowLogicActive() ? QStringLiteral("active") : QStringLiteral("inactive"));
        }
        if (changes.simplifiedRelaxFactorActive)
            setRelaxation(changes.simplifiedRelaxFactor, &Global::setSimplifiedRelaxationFactor,
                          &ModelData::simplifiedRelaxationFactor, &Kernel::updateSimplifiedRelaxationFactor,
                          QStringLiteral("Setting Simplified Logic Relaxation Factor to %1"));
        if (changes.resetNodeDisplacement) {
            const int nodes = lattice->getNodeCount();
            // An index may have no node behind it and is skipped. The number in the message is
            // getNodeCount(), skipped indices included.
            for (int i = 0; i < nodes; ++i)
                if (INode* node = lattice->getNode(i)) node->resetDisplacement();
            messages << QStringLiteral("Reset node displacemnet was performed on %1 nodes").arg(nodes);
        }
        if (changes.resetSubGrid) {
            global->resetSubLattice(0);
            messages << QStringLiteral("Sub-lattice was reset");
        }
        if (changes.incrementCrackCounter) lattice->incrementChangeCount();
        if (changes.storeSpringForces) {
            // The lock is set before the first force is stored, and nothing in this reset releases
            // it again.
            lattice->setForcesLocked(true);
            const int springs = lattice->getSpringCount();
            for (int i = 0; i < springs; ++i)
                if (ISpring* spring = lattice->getSpring(i)) spring->storeForce();
            messages << QStringLiteral("Store spring forces was performed on %1 springs").arg(springs);
        }
        if (changes.resetLatticeGridEdge) {
            // The new edge is stored first because resetExportGrid is handed the model
            // description. The value is not converted: it is in feet or metres according to the
            // model's own units, as the message says.
            model_->gridEdge = changes.latticeGridEdge;
            global->resetExportGrid(model_);
            messages << (field ? QStringLiteral("Lattice grid edge was reset to %1 feet")
                               : QStringLiteral("Lattice grid edge was reset to %1 meters"))
                            .arg(changes.latticeGridEdge);
            emit updatePlot(0);
        }
        if (changes.resetSimulationTimeOn) {
            // The value counts as minutes with field units and as seconds otherwise: 5 is read as
            // 5 minutes or as 5 seconds.
            global->setSimulationTime(units::Time.read(changes.resetSimulationTimeTo, field));
            messages << QStringLiteral("Simulation time was set to %1 %2")
                            .arg(changes.resetSimulationTimeTo)
                            .arg(field ? QStringLiteral("minutes") : QStringLiteral("seconds"));
        }
        // The restoring happens inside the argument of the message, so the call is the work itself
        // and not just a query. It returns the number of springs for the text.
        if (changes.reinstallStrengthOnSlippingJoints)
            messages << QStringLiteral("Restored strength on slipping joints %1 springs")
                            .arg(global->restoreSlippedJointStrength());
        // A reset that switches aperture change off says so: apertures then stay as they are.
        if (global->allowApertureChange() && !changes.allowApertureChange)
            messages << QStringLiteral("Aperture change switched off");
        // This setting and the microseismicity below have no switch of their own to say "leave as
        // it is". Each reset that gets here writes both, so a record that holds false turns them
        // off. The old state has to be read before this line, or the message above could not tell
        // that something changed.
        global->setAllowApertureChange(changes.allowApertureChange);
        if (changes.allowApertureChange) log(QStringLiteral("Aperture change is allowed"));
        // Despite the name of the field, the value is set and not flipped, so repeating the reset
        // gives the same state.
        global->setMicroseismicityActive(changes.toggleMicroseismicity);
        messages << (changes.toggleMicroseismicity ? QStringLiteral("Microseismicity active")
                                                   : QStringLiteral("Microseismicity inactive"));
        if (changes.fluidTimeStepFactorActive) {
            // As with the relaxation factors, the value goes to the solver, to the model
            // description and to the listeners of the signal. All three need it, or the dialogs
            // and the description would go on showing the old one.
            global->setFluidTimestepFactor(changes.fluidTimeStepFactor);
            model_->fluidTimeStepFactor = changes.fluidTimeStepFactor;
            emit updateFluidTimeStepFactor(changes.fluidTimeStepFactor);
            messages << QStringLiteral("Setting Fluid Timestep Factor to %1").arg(changes.fluidTimeStepFactor);
        }
        if (changes.fluidMaxTimestepActive) {
            global->setFluidMaxTimestep(changes.fluidMaxTimestep);
            // The description keeps the fluid's maximum time step under this name; it is the same
            // value that the solver receives.
            model_->simplifiedMaximumTimeStep = changes.fluidMaxTimestep;
            emit updateFluidMaxTimeStep(changes.fluidMaxTimestep);
            messages << QStringLiteral("Setting Fluid Maximum Timestep to %1").arg(changes.fluidMaxTimestep);
        }
        if (changes.applyProppantConcentration) {
            // Ends the reset, unlike the refusals above that are only noted. The settings already
            // made in this stage stay in force.
            if (!global->getFBoreholeContainer())
                return fail(QStringLiteral(
                    "Reset proppant concentration failed! Make sure that hidraulic fracture logic is active and "
                    "there is fluid injection applied to the borehole(s)."));
            // The second bit of resetPressureType is read here too, even when no pressure reset
            // was requested. A value of 2 or 3 includes the microcracks, 1 does not.
            const bool microcracks = (changes.resetPressureType & 2) != 0;
            // Mode 1 takes a concentration per area, converted only with field units. In any other
            // mode the value is a volume fraction, which has no unit and passes unchanged.
            const double value = changes.volumeFactorOrPropConc == 1 && field
                                     ? units::ArealConcentration.toSI(changes.jointProppantConcentration)
                                 : changes.volumeFactorOrPropConc == 1 ? changes.jointProppantConcentration
                                                                       : changes.jointVolumeFraction;
            QString text;
            if (!global->applyProppantConcentration(microcracks, changes.jointLabels, changes.volumeFactorOrPropConc,
                                                    value, changes.propConcClusterNodesOnly, text))
                return fail(QStringLiteral("Reset proppant concentration failed. ") + text);
            messages << text;
        }
        // Three outcomes: without a fluid network the change is noted as not applied; a type equal
        // to the present one only gives a warning, and the reset can still return true; otherwise
        // the type is switched.
        if (changes.switchFluidType) {
            if (!global->hasFluidNetwork()) {
                error(QStringLiteral("Switch fluid type failed! Unable to find 'Fluid Joint Container'. Make sure "
                                     "that you have Fluid Option ON."),
                      0, QString(), false);
                notApplied << QStringLiteral("fluid type switch (the model has no fracture fluid network)");
            } else if (changes.newFluidType == model_->fluidSettings.fluidType) {
                hideNotice();
                warning(QStringLiteral("Switch fluid type failed! Current fluid selected is %1. Please select a fluid "
                                       "type that is different from the current model fluid type.")
                            .arg(model_->fluidSettings.fluidType),
                        0, 0, QString());
            } else {
                // Copied before the switch, because switchFluidType is handed the model
                // description that holds the name, and the message has to give both the old and
                // the new type.
                const QString previous = model_->fluidSettings.fluidType;
                // The character pointer belongs to a temporary that ends with this statement, so
                // it is valid only during the call. The same holds for the conductivity curve name
                // below.
                global->switchFluidType(changes.newFluidType.toLatin1().constData(), model_);
                messages << QStringLiteral("Switched fluid type %1 to fluid type %2.").arg(previous, changes.newFluidType);
            }
        }
        // An empty name means that no change of the curves was requested.
        if (!changes.conductivityCurveName.isEmpty()) {
            global->resetConductivityCurves(changes.conductivityCurveName.toLatin1().constData());
            messages << QStringLiteral("Conductibity curves were reset");
        }
    }

    // A step may return an empty text. Qt treats a null and an empty string as equal, so this
    // removes both kinds and leaves no blank lines in the report.
    messages.removeAll(QString());
    if (!messages.isEmpty()) information(messages.join(QLatin1Char('\n')));
    emit updatePlot(static_cast<int>(facade_->stepCount()));
    // Comes after the information call, so the user first sees what was done and then what was
    // not. The changes that succeeded stay applied although the result is false.
    if (!notApplied.isEmpty())
        return fail(QStringLiteral("Reset Lattice: %1 requested change(s) not applied:\n\t%2")
                        .arg(notApplied.size())
                        .arg(notApplied.join(QStringLiteral("\n\t"))));
    hideNotice();
    return true;
}

// ---- Initial state from another run ----

bool Kernel::applyInitialStateFrom(const QString& fileName, const QString& directory, double transfer,
                                   QString& error) {
    // Checks first, then swaps: both files must exist, the dataset must load, and its geometry and
    // stress must match the running model. Only then is the running model taken out of the facade,
    // the saved one restored in its place and taken out in turn, and the running one put back. The
    // saved state is transferred at the very end. Each false result leaves its reason in error.
    log(QStringLiteral("Please wait, applying initial state using files '%1'...").arg(fileName));
    // The name comes from a data file: it is used only inside the dataset's folder.
    const QString xmlPath = pathInsideFolder(directory, fileName, &error);
    if (xmlPath.isEmpty()) return false;
    // The state file's name is derived from the dataset's path, so the caller names only the
    // dataset.
    const QString savPath = modelStatePath(xmlPath);
    QFile dataset, state;
    if (!checkFile(xmlPath, error, &dataset) || !checkFile(savPath, error, &state)) return false;
    // Opened only to check it; the state is read later through a standard stream, which archive
    // works on. The dataset file stays open because loadXmlFile reads from it.
    state.close();

    // The dataset of the other run, read into records of its own.
    ModelData fresh;
    // These records are local so that loading the other dataset cannot overwrite the description
    // of the running model or its studies.
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    const DataFileReport report = loadXmlFile(dataset, xmlPath, &fresh, batch, &study, false);
    dataset.close();
    if (report.failed()) {
        error = QStringLiteral("Unable to load initial state from file %1. Error: %2")
                    .arg(fileName, report.errors.join(QLatin1Char('\n')));
        return false;
    }
    QString difference;
    // Has to come before the facade is touched: up to here a return needs no clean-up.
    if (!fresh.checkGeometryandStress(model_, difference)) {
        error = QStringLiteral("Unable to load initial state from file %1. Geometry/stress check failed!: %2")
                    .arg(fileName, difference);
        return false;
    }
    log(QStringLiteral("\tGeometry check passed!"));

    // The running model steps aside while the saved one is restored into the facade.
    IGlobal* running = const_cast<IGlobal*>(facade_->getGlobal());
    // The running model is held only by the local pointer from here until setGlobal puts it back.
    // A return added in between would lose it and leave the facade without its model.
    facade_->resetGlobalInstance();
    const QByteArray digest = getFileHash(xmlPath);
    bool altered = false;
    // Further down, any text in error counts as a failed restore, so whatever the checks above
    // left there has to go.
    error.clear();
    bool loaded = false;
    bool attempted = false;
    {
        std::fstream stream(QFile::encodeName(savPath).toStdString(), std::ios::in | std::ios::binary);
        // The state file begins with the fingerprint of the dataset it was saved with, as long as
        // the digest. After this read the stream stands at the start of the archived model, where
        // archive carries on.
        QByteArray stored(digest.size(), '\0');
        stream.read(stored.data(), stored.size());
        // gcount tells a file too short to hold a fingerprint from a full read. The test for an
        // empty digest matters as well: with no bytes to compare, the check for zeros below would
        // hold and the equality would too.
        const bool complete = !digest.isEmpty() && stream.gcount() == stored.size();
        if (complete && stored.count('\0') == stored.size()) {
            // No state was stored behind the fingerprint.
        } else if (!complete || stored != digest) {
            // A file too short for the fingerprint ends here as well, not only one whose
            // fingerprint differs. The flag marks that error already holds its final text.
            altered = true;
            error = QStringLiteral("Unable to apply initial state. XML file '%1' was altered").arg(fileName);
        } else {
            const auto failure = [&](const QString& reason) {
                error = QStringLiteral("Unable to load initial state from file %1. Error: '%2").arg(fileName, reason);
            };
            // Set before the call, because even a restore that breaks off may have built the
            // relaxation grid over the saved model.
            attempted = true;
            // The exceptions caught here become a text in error instead of leaving the function,
            // so that the code below gets to put the running model back.
            try {
                loaded = archive(&fresh, stream, false, false) != 0;
            } catch (const kavoro::InterruptException& e) {
                failure(e.state());
            } catch (const kavoro::Exception& e) {
                failure(e.message());
            } catch (const char* text) {
                failure(QString::fromUtf8(text));
            }
        }
    }
    // Whatever the restore put into the facade, possibly nothing, is kept in previous before the
    // facade is emptied again for the running model.
    IGlobal* previous = const_cast<IGlobal*>(facade_->getGlobal());
    facade_->resetGlobalInstance();
    facade_->setGlobal(running, true);
    // Any one sign of failure is enough: no model arrived, archive returned zero, or a reason was
    // recorded. A model that arrived only in part is therefore deleted and not used.
    if (!previous || !loaded || !error.isEmpty()) {
        // A fingerprint of zeros, a file without a model or an archive that gave up without
        // a reason: the file holds no usable state.
        if (!altered && error.isEmpty())
            error = QStringLiteral("Unable to apply initial state. File '%1' does not have a valid state.").arg(fileName);
        if (previous) {
            // Deleted while it is the current model, as its destructor expects; the running
            // model is current again afterwards.
            facade_->setGlobal(previous, true);
            facade_->setGlobal(running, false);
            delete previous;
            facade_->setGlobal(running, true);
        }
        // The restore built the relaxation grid over the saved model: it goes back to the
        // running one, so that no grid refers to a deleted model.
        if (attempted) facade_->buildRelaxationGrid(model_);
        return false;
    }

    // Here the running model is current again and previous is passed as the source. An empty text
    // means success. The plot is refreshed before the text is tested, so it is updated after a
    // failure too.
    const QString result = facade_->applyInitialState(model_, previous, transfer);
    emit updatePlot(static_cast<int>(facade_->stepCount()));
    if (!result.isEmpty()) {
        error = QStringLiteral("Unable to apply initial state: ") + result;
        return false;
    }
    log(QStringLiteral("Initial state was sucessfully applied to model!"));
    // An empty result does not settle it: the model must also have a lattice, since the structural
    // changes that follow the import work on it.
    if (!facade_->getGlobal() || !facade_->getGlobal()->L()) {
        error = QStringLiteral("Unable to apply initial state! Unable to generate Global after applying Variable "
                               "Resolution.");
        return false;
    }
    emit updatePlot(static_cast<int>(facade_->stepCount()));
    return true;
}

// ---- Fluid-element listings read back ----

bool Kernel::readFluidNodeDataCSV(const QString& fileName, bool onlyConnected, const kavoro::DCube& extent,
                                  const kavoro::DVect& translation, const double& rotation, bool oilFieldUnits,
                                  std::vector<ImportedFJoint>& elements, QString& text) {
    // Every line must have this many fields, the heading included. The file is read twice, once to
    // count the lines and once to take the values, and the first bad line refuses the whole file.
    constexpr int kColumns = 20;
    if (fileName.isEmpty()) {
        text = QStringLiteral("Error");
        return false;
    }
    QFile file(fileName);
    // Tested before opening, because opening a pipe can block, and the second reading needs a file
    // that can be rewound.
    if (!kavoro::isRegularFile(fileName)) {
        text = QStringLiteral("Error opening file '%1': it is not a regular file.").arg(fileName);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        text = QStringLiteral("Error opening file '%1': %2").arg(fileName, file.errorString());
        return false;
    }
    text = QStringLiteral("Please wait, reading  data from file %1...").arg(fileName);
    if (output_) output_->waitNotice(true, text);
    const auto hide = [this] {
        if (output_) output_->waitNotice(false, QString());
    };
    qint64 lines = 0;
    // The heading is counted too, so a heading and three rows give 4. The loop runs at least once,
    // so an empty file counts as one line. The count serves as an upper bound for the reservation
    // and appears in the final text.
    do {
        file.readLine();
        ++lines;
    } while (!file.atEnd());
    file.seek(0);

    // The rotation is in radians, as the standard functions take it. Sine and cosine are worked
    // out once, since every row uses the same turn.
    const double s = std::sin(rotation), c = std::cos(rotation);
    int lineNumber = 0;
    const auto readFields = [&](QStringList& fields) {
        ++lineNumber;
        // Trimming removes the line ending before the split. Empty fields between commas count,
        // but quotes have no meaning, so a comma inside a quoted text adds a field and the line is
        // refused. An empty line gives a single field and is refused too.
        fields = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(','));
        if (fields.size() == kColumns) return true;
        text = QStringLiteral("File '%1' may be corrupted, expecting %2 columuns and read %3. Line %4\n%5")
                   .arg(fileName, QString::number(kColumns), QString::number(fields.size()),
                        QString::number(lineNumber), fields.join(QLatin1Char(',')));
        return false;
    };
    // A value of the file that is no number would put an element at the origin or give it a
    // zero aperture: the file is refused instead, with the field and line named.
    const auto number = [&](const QStringList& fields, int column, const char* what, double& value) {
        bool ok = false;
        value = fields[column].toDouble(&ok);
        if (ok) return true;
        text = QStringLiteral("File '%1' may be corrupted: the %2 '%3' on line %4 is not a number.")
                   .arg(fileName, QString::fromLatin1(what), fields[column].trimmed(), QString::number(lineNumber));
        return false;
    };
    QStringList fields;
    // The first line is the heading: its fields are counted but not used. The loop below then
    // reads at least one row, so a listing with nothing after its heading is refused.
    if (!readFields(fields)) {
        hide();
        return false;
    }
    // Cleared only once the heading is accepted, so an earlier failure leaves the caller's list as
    // it was. A later one leaves the rows read so far; the list is complete only when the result
    // is true.
    elements.clear();
    elements.reserve(static_cast<std::size_t>(lines));
    int discarded = 0;
    for (;;) {
        if (!readFields(fields)) {
            hide();
            return false;
        }
        // The second field holds the connection text. A row dropped here is not checked for valid
        // numbers.
        if (onlyConnected && fields[1].contains(notConnectedText(), Qt::CaseInsensitive)) {
            ++discarded;
        } else {
            double x = 0.0, y = 0.0, z = 0.0, aperture = 0.0, concentration = 0.0;
            // Columns count from 0: the position is in 2 to 4, the concentration in 10 and the
            // aperture in 11. The tests stop at the first field that fails, so the message names
            // that one.
            if (!number(fields, 2, "x", x) || !number(fields, 3, "y", y) || !number(fields, 4, "z", z) ||
                !number(fields, 10, "proppant concentration", concentration) ||
                !number(fields, 11, "aperture", aperture)) {
                hide();
                return false;
            }
            // With oil-field units the coordinates are in feet and the aperture in inches: x = 10
            // becomes 3.048 m and an aperture of 0.1 becomes 0.00254 m.
            const double length = oilFieldUnits ? 0.3048 : 1.0;
            kavoro::DVect p(x * length, y * length, z * length);
            aperture *= oilFieldUnits ? 0.0254 : 1.0;
            concentration *= oilFieldUnits ? 4.882427636383049 : 1.0;
            // The shift is not scaled here, so it must already be in metres. It comes before the
            // turn: with a shift of (1, 0, 0) the point (3, 0, 0) becomes (2, 0, 0) and is then
            // turned about the origin. The other order would put it elsewhere.
            p -= translation;
            // A negative rotation turns the other way; only a turn too small to move a point is skipped.
            if (std::abs(rotation) > 1e-14) Util::rotateZ(s, c, p, true);
            // The extent is compared with the moved point, in metres, not with the coordinates of
            // the file. Points on the boundary are kept. An extent without volume has no special
            // meaning here, unlike in the depletion import.
            if (p.x() >= extent.x1() && p.x() <= extent.x2() && p.y() >= extent.y1() && p.y() <= extent.y2() &&
                p.z() >= extent.z1() && p.z() <= extent.z2())
                elements.push_back(ImportedFJoint{p, aperture, concentration});
        }
        // Tested after the row is handled, so the last line is taken with or without a line
        // ending, and a closing line break does not count as another row.
        if (file.atEnd()) break;
    }
    text = QStringLiteral("Read %1 lines from file %2. %3 fluid elements kept.")
               .arg(QString::number(lines), fileName, QString::number(elements.size()));
    // Counts only the rows dropped for their connection text. Rows outside the extent are in
    // neither number: with a heading, three rows, one not connected and one outside, the text says
    // 4 lines read, 1 kept and 1 discarded.
    if (onlyConnected) text += QStringLiteral("\nDiscarded %1 not connected fluid elements.").arg(discarded);
    hide();
    return true;
}

namespace {

// Shared body of the two import methods below; the apertures flag selects the notice and the
// facade call. The sink may be null, and then no notice is shown.
QString importElements(Kernel& kernel, LatticeInterface& facade, kavoro::IKernelOutput* sink, bool apertures,
                       const std::vector<ImportedFJoint>& elements, bool overrideCrackCounter, const int& crackCounter,
                       bool overrideCreationTime, const double& creationTime) {
    const QString wait =
        apertures ? QStringLiteral("Please wait, importing apertures from %L1 Microcracks...").arg(elements.size())
                  : QStringLiteral("Please wait, importing proppant concentration from %1 Microcracks...")
                        .arg(elements.size());
    if (sink) sink->waitNotice(true, wait);
    // The facade takes no separate switches: -1 stands for "no override" in both the counter and
    // the time. A caller that overrides with -1 therefore cannot be told from one that does not
    // override.
    const int counter = overrideCrackCounter ? crackCounter : -1;
    const double time = overrideCreationTime ? creationTime : -1.0;
    const QString result = apertures ? facade.importFluidNodeAperture(elements, counter, time)
                                     : facade.importFluidNodePropConc(elements, counter, time);
    if (sink) sink->waitNotice(false, QString());
    // The signal belongs to the kernel, which is passed in for this reason. It is sent whatever
    // the returned text says.
    emit kernel.updatePlot(0);
    return result;
}

} // namespace

// Passes true to importElements, which makes it write the apertures of the elements. The returned
// text is the facade's report, which the lattice reset adds to its messages.
QString Kernel::importFluidNodeAperture(const std::vector<ImportedFJoint>& elements, bool overrideCrackCounter,
                                        const int& crackCounter, bool overrideCreationTime,
                                        const double& creationTime) {
    return importElements(*this, *facade_, output_, true, elements, overrideCrackCounter, crackCounter,
                          overrideCreationTime, creationTime);
}

// The counterpart for proppant concentrations: the false selects them, and the override rules are
// the same as for apertures.
QString Kernel::importFluidNodePropConc(const std::vector<ImportedFJoint>& elements, bool overrideCrackCounter,
                                        const int& crackCounter, bool overrideCreationTime,
                                        const double& creationTime) {
    return importElements(*this, *facade_, output_, false, elements, overrideCrackCounter, crackCounter,
                          overrideCreationTime, creationTime);
}

} // namespace voduzavavedur
