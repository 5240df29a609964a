// Run and reset of the running model.

#include "kernel/kernel.h"

#include "facade/latticeinterface.h"
#include "facade/microseismicevent.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QCoreApplication>

#include <exception>
#include <new>
#include <stdexcept>

namespace voduzavavedur {

namespace {

// Runs a model through the facade and turns whatever init or cycle throws into the message that
// run() returns. An interruption keeps the model and records whether it is safe, while the other
// handlers reset it. The resulting modelSafe_ decides whether a later run() may start, so an
// unsafe model has to go through resetModel() first.
QString textOrEmpty(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

} // namespace

void Kernel::clearDecompositionFailure() {
    decompositionFailure_.clear();
    decompositionSpans_ = kavoro::DVect();
}

void Kernel::noteDecompositionFailure(const kavoro::Exception& e, const QString& text) {
    // Other kinds of exception leave both fields untouched, so callers clear them before the
    // attempt; otherwise an earlier failure would still be reported.
    const auto* failure = dynamic_cast<const didodave::DecompositionError*>(&e);
    if (failure == nullptr) return;
    decompositionFailure_ = text;
    decompositionSpans_ = kavoro::DVect(failure->longestSpans[0], failure->longestSpans[1], failure->longestSpans[2]);
}

QString Kernel::run(ModelData* model, bool calibrationMode, const double& time, bool mechActive, bool elastic,
                    bool fluidActive, bool simplifiedActive, bool simplifiedPresGrad, bool thermalActive,
                    const std::vector<ResolutionSpecification>& resolutions) {
    // Returns before any state changes, so the kept model and the recorded decomposition failure
    // survive a refused run.
    if (!modelSafe_)
        return QStringLiteral(
            "Model is not in safe state.\nYou will have to reset the model to continue to run a simulation.");

    setCanceled(false);
    model_ = model;
    clearDecompositionFailure();
    try {
        runMessage_ = textOrEmpty(facade_->init(model, calibrationMode, applicationDirectory_, resolutions, false));
        // Any text from init ends the run here: cycle is skipped and that text becomes the result.
        if (runMessage_.isEmpty())
            runMessage_ = textOrEmpty(facade_->cycle(time, model->fluidInitConvergenceFactor, model,
                                                     model->matrixFlowOption, mechActive, elastic, fluidActive,
                                                     simplifiedActive, simplifiedPresGrad, thermalActive));
        setCanceled(false);
    } catch (const kavoro::InterruptException& e) {
        // The model is kept; whether it may go on is the interruption's verdict.
        modelSafe_ = e.isSafe();
        runMessage_ = e.state().isEmpty() ? QString::fromUtf8(e.what()) : e.state();
        // Only a safe interruption leaves the canceled flag set; after an unsafe one, modelSafe_
        // alone blocks the next run.
        setCanceled(modelSafe_);
    } catch (const kavoro::Exception& e) {
        resetModel();
        runMessage_ = e.message();
        noteDecompositionFailure(e, e.message());
        setCanceled(true);
    } catch (const char* text) {
        // The characters are copied before the reset, so the message does not depend on what the
        // pointer refers to afterwards.
        runMessage_ = QString::fromUtf8(text);
        resetModel();
        setCanceled(true);
    } catch (const std::bad_alloc&) {
        // This handler and the length_error one must precede std::exception, their base class, or
        // their specific advice would never be shown.
        resetModel();
        runMessage_ = QStringLiteral("Kernel::run - The model needs more memory than this computer can give; it "
                                     "was not built. Make the box smaller or the resolution coarser.");
        setCanceled(true);
    } catch (const std::length_error& e) {
        resetModel();
        runMessage_ = QStringLiteral("Kernel::run - The model needs more elements than a container can hold (%1); "
                                     "it was not built. Make the box smaller or the resolution coarser.")
                          .arg(QString::fromUtf8(e.what()));
        setCanceled(true);
    } catch (const std::exception& e) {
        resetModel();
        runMessage_ = QStringLiteral("Kernel::run - Fatal error: %1").arg(QString::fromUtf8(e.what()));
        setCanceled(true);
    } catch (...) {
        resetModel();
        runMessage_ = QStringLiteral("Kernel::run - Unknown fatal error.");
    }
    // The handlers do not rethrow, so a caught failure reaches this point just as a completed run
    // does.
    resetTimer();
    return runMessage_;
}

void Kernel::resetModel() { resetRunningModel(); }

void Kernel::resetRunningModel() {
    // Without a global object there is nothing to reset, and only the recorded events are cleared.
    if (facade_->getGlobal() != nullptr) {
        if (output_) progress(0, QStringLiteral("Resetting model..."));
        // Lets the progress text appear before the reset occupies this thread; other pending
        // events are handled here too.
        QCoreApplication::processEvents();
        facade_->reset();
    } else {
        facade_->microseismicEvents()->clear();
    }
    // Cleared before the signal, so a directly connected slot no longer finds the old model.
    model_ = nullptr;
    emit updatePlot(0);
    // Lifts the block that an unsafe interruption put on run().
    modelSafe_ = true;
}

} // namespace voduzavavedur
