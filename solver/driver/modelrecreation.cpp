// Rebuilding what depends on the lattice after the model was built anew over a previous one
// (adaptive resolution, an initial state taken from another model): the previous model's
// displacements, cracks, fluid state, events and sub-lattice come over to the new model.

#include "driver/global.h"

#include "driver/progressreporter.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "ostrel005_64/exception.h"
#include "sublattice/sblattice.h"
#include "wellbore/fluidbhcontainer.h"

namespace voduzavavedur {

namespace {

// Lets the GUI process pending events; a cancel does not stop a rebuild, so the answer is
// not read.
void letGuiProcessEvents() {
    if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->checkGuiEvents();
}

// Keeps the GUI out of the model while it is rebuilt and lets it in again however the rebuild
// ends.
class GuiAccessBlock {
public:
    explicit GuiAccessBlock(DriverValues& values) : values_(values) { values_.guiAccess = false; }
    ~GuiAccessBlock() { values_.guiAccess = true; }
    GuiAccessBlock(const GuiAccessBlock&) = delete;
    GuiAccessBlock& operator=(const GuiAccessBlock&) = delete;

private:
    DriverValues& values_;
};

// The previous model as a model of this driver, with its lattice; refused otherwise.
Global& previousDriver(IGlobal* model, const char* operation) {
    auto* previous = dynamic_cast<Global*>(model);
    if (previous == nullptr)
        throw kavoro::Exception("%1 needs a previous model of the model driver", QString::fromLatin1(operation));
    if (previous->lattice() == nullptr)
        throw kavoro::Exception("%1: the previous model has no lattice", QString::fromLatin1(operation));
    return *previous;
}

} // namespace

void Global::recreateModelObjects(IZoneGrid*, IGlobal* old, const double& transfer, ClosestNeighborList& list) {
    Global& previous = previousDriver(old, "Global::recreateModelObjects");
    if (!lattice_) refuseWithoutLattice("Global::recreateModelObjects");
    if (&previous == this) throw kavoro::Exception("Global::recreateModelObjects: a model cannot take over its own state");
    GuiAccessBlock block(values_);

    interpolateDisplacements(*previous.lattice(), list);
    letGuiProcessEvents();
    {
        ProgressReporter progress(QStringLiteral("Recreating fluid joints"), 0.0, output_);
        lattice_->transferState(previous, &transfer, 0);
    }
    letGuiProcessEvents();
    loadSpringsWithDisplacements();
    letGuiProcessEvents();
    {
        ProgressReporter progress(QStringLiteral("Recreating borehole nodes"), 0.0, output_);
        // The borehole nodes take the concentrations of the joints their clusters now hold.
        if (boreholes_ && fluidNetwork_) boreholes_->averageClusterConcentrations();
    }
    letGuiProcessEvents();
    lattice_->resetBulkModulus(*this);
    lattice_->copyEventsFrom(*previous.lattice(), true);
    letGuiProcessEvents();
    // The sub-lattice object changes owner; the previous model is deleted without it.  An
    // active one is bound to this lattice: copies of its joint records, its nodes' links and
    // its springs' lattice springs.
    subLattice_ = std::move(previous.subLattice_);
    if (subLattice_ && subLattice_->active()) subLattice_->adoptJointProps(lattice_->jointProps(), *this);
}

void Global::recreateAfterRestore(IZoneGrid*, IGlobal* previousModel, const double& transfer,
                                  ClosestNeighborList& list) {
    Global& previous = previousDriver(previousModel, "Global::recreateAfterRestore");
    if (!lattice_) refuseWithoutLattice("Global::recreateAfterRestore");
    if (&previous == this) throw kavoro::Exception("Global::recreateAfterRestore: a model cannot take over its own state");
    GuiAccessBlock block(values_);

    interpolateDisplacements(*previous.lattice(), list);
    {
        ProgressReporter progress(QStringLiteral("Recreating fluid joints"), 0.0, output_);
        lattice_->transferState(previous, &transfer, 1);
    }
    loadSpringsWithDisplacements();
    lattice_->resetBulkModulus(*this);
}

void Global::loadSpringsWithDisplacements() {
    Lattice& lattice = *lattice_;
    lattice.getSprings().runParallel([&lattice, this](SpringList::Position first, SpringList::Position end) {
        lattice.loadVoronoiSprings(first, end, *this);
    });
}

} // namespace voduzavavedur
