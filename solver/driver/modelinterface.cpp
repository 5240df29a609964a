// The operations of the running model that the kernel, the plot items and the wellbore flow
// reach between steps: the wellbore flow's full-flow switch, fluid and proppant selections,
// the sub-lattice's export grid and the boundary pipes of the clusters.

#include "driver/global.h"

#include "driver/zonegrid.h"
#include "fluid/fjoint.h"
#include "fluid/flowkernels.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "sublattice/gridsb.h"
#include "sublattice/sblattice.h"
#include "sublattice/zonesb.h"
#include "wellbore/fluidbhcontainer.h"

namespace voduzavavedur {

double Global::getSubLatticeResolution() const {
    return subLattice_ ? subLattice_->resolution() : getResolution();
}

double Global::getPackedProppantModulus() const {
    return boreholes_ ? boreholes_->proppant.confinedModulus : values_.packedProppantModulus;
}

bool Global::isFullFlowLogicActive() const { return boreholes_ ? boreholes_->fullFlow : true; }

void Global::toggleFullFlowLogic() {
    if (boreholes_) boreholes_->fullFlow = !boreholes_->fullFlow;
}

const IFJointContainer* Global::getFJointContainer() const { return fluidNetwork_.get(); }

void Global::fillSubLatticeExportGrid(Grid& grid, ModelData& model) {
    const double edge = model.useFieldUnits ? units::Length.toSI(model.gridEdge) : model.gridEdge;
    grid.build(this, &model, edge, false, false);
    // A spring listed by two sub-lattice zones is mapped twice, as the zones list it.
    grid.addSpringsOf(*subLattice_->grid(), *subLattice_);
}

// The grid is filled again on every call, in place: the sub-lattice zones make and delete
// springs as they switch on and off, and a grid kept from an earlier call would hold springs
// that are gone (and lack the ones made since).
const IGrid* Global::getSubLatticeExportGrid() {
    if (!subLattice_) throw kavoro::Exception("The sub-lattice export grid needs a sub-lattice, which this model has not");
    ModelData* model = lattice_ ? lattice_->modelData() : nullptr;
    if (!model) throw kavoro::Exception("The sub-lattice export grid needs the model description of the lattice");
    auto grid = subLatticeExportGrid_ ? std::move(subLatticeExportGrid_) : std::make_unique<Grid>();
    fillSubLatticeExportGrid(*grid, *model);
    subLatticeExportGrid_ = std::move(grid);
    return subLatticeExportGrid_.get();
}

void Global::updateSubLattice() {
    if (!subLattice_ || !subLattice_->active()) return;
    subLattice_->clearZones();
}

void Global::resetSubLattice(int mode) {
    if (!subLattice_ || !subLattice_->active()) return;
    subLattice_->setAllZonesActive(mode, subLattice_->activationContext(*this));
}

bool Global::activateSBZones(bool activate, const kavoro::Cube<double>& box) {
    if (!subLattice_ || !subLattice_->active()) return false;
    const kavoro::Cube<double>& extent = subLattice_->gridSB().extent();
    if (extent.isEmpty()) return false;
    const bool inside = box.x1() >= extent.x1() && box.x2() <= extent.x2() && box.y1() >= extent.y1() &&
                        box.y2() <= extent.y2() && box.z1() >= extent.z1() && box.z2() <= extent.z2();
    if (!inside) return false;
    return subLattice_->activateZonesInBox(box, activate, subLattice_->activationContext(*this));
}

void Global::resetConductivityCurves(const char* proppantName) {
    if (!boreholes_) return;
    const ModelData* model = lattice_ ? lattice_->modelData() : nullptr;
    if (!model) return;
    boreholes_->proppant.resetConductivityCurves(QString::fromLatin1(proppantName), *model);
}

void Global::switchFluidType(const char* fluidName, ModelData* model) {
    if (!fluidNetwork_) throw kavoro::Exception("Switching the fluid type needs the fluid network");
    model->fluidSettings.fluidType = QString::fromLatin1(fluidName);
    fluidNetwork_->setUpFluidProperties(*model);
}

void Global::fjointMaterialPair(const SpringML& spring, double* leakoffCoefficient, double* spurtCoefficient) const {
    if (!fluidNetwork_) throw kavoro::Exception("The leak-off coefficients of a fluid joint need the fluid network");
    const FlowContext context = makeFlowContext(*fluidNetwork_, false);
    double carter = 0.0;
    double spurt = 0.0;
    flowkernels::leakoffCoefficients(spring.end1(), spring.end2(), context, carter, spurt);
    if (leakoffCoefficient) *leakoffCoefficient = carter;
    if (spurtCoefficient) *spurtCoefficient = spurt;
}

void Global::setInjectionReference(const double& value) {
    std::array<double, 4>& reference = values_.injectionReference;
    reference[0] = value;
    reference[1] = 0.0;
    if (!fluidNetwork_) return;
    const FluidTable& fluids = fluidNetwork_->fluids();
    if (fluids.fluidIndex() < 0 || fluids.fluidIndex() >= fluids.count()) return;
    const double viscosity = fluids.modelFluid().viscosity;
    reference[2] = viscosity;
    reference[3] = viscosity;
    values_.averageViscosity = viscosity;
    values_.viscosityFromPass = false;
}

const QHash<const ICluster*, std::vector<IPipe*>>& Global::getClusterBoundaryPipes() {
    if (clusterBoundaryPipesBuilt_) return clusterBoundaryPipes_;
    clusterBoundaryPipesBuilt_ = true;
    if (!fluidNetwork_) return clusterBoundaryPipes_;
    for (Pipe* pipe : fluidNetwork_->pipes())
        if (const ICluster* cluster = pipe->getBoundaryCluster()) clusterBoundaryPipes_[cluster].push_back(pipe);
    return clusterBoundaryPipes_;
}

} // namespace voduzavavedur
