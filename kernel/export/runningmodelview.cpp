// The running model of the facade as the exports read it.

#include "export/runningmodelview.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/latticeinterface.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "sublattice/igrid.h"
#include "sublattice/sblattice.h"
#include "wellbore/fluidbhcontainer.h"

namespace voduzavavedur {

RunningModelView RunningModelView::of(const LatticeInterface& facade) {
    RunningModelView view;
    view.global = facade.getGlobal();
    view.mpiActive = facade.mpiOn();
    if (const IMPIDomain* domain = view.mpiActive ? facade.MPIDomain() : nullptr) {
        view.rank = domain->getRank();
        view.rankOfPoint = [domain](const kavoro::DVect& p) { return domain->getRankOfPoint(p); };
        view.fjointGlobalId = [domain](std::int64_t id) {
            return static_cast<std::int64_t>(domain->getFJointGlobalID(id));
        };
        view.sbNodeGlobalId = [domain](std::int64_t index) {
            return static_cast<std::int64_t>(domain->getNodeSBGlobalID(index));
        };
        view.nodeGlobalId = [domain](std::int64_t index) {
            return static_cast<std::int64_t>(domain->getNodeGlobalID(index));
        };
        view.springGlobalId = [domain](std::int64_t index) {
            return static_cast<std::int64_t>(domain->getSpringGlobalID(index));
        };
    }
    if (!view.global) return view;
    view.lattice = view.global->L();
    view.subLatticeActive = facade.isSubLatticeActive();
    view.subLatticeGrid = facade.getSubLatticeGrid();
    const auto* model = dynamic_cast<const Global*>(view.global);
    if (!model) return view;
    view.histories = &model->getHistoryContainer();
    view.fluid = model->fluidNetwork();
    if (const IMPIDomain* domain = view.mpiActive ? facade.MPIDomain() : nullptr)
        if (const FluidJoint* network = model->fluidNetwork())
            view.fjointListingOrder = [network, domain](const IFJoint& joint) {
                const auto* j = dynamic_cast<const FJoint*>(&joint);
                return j != nullptr ? network->creationOrder(*j, domain->getFJointGlobalID(j->id)) : -1;
            };
    view.wellbore = model->getFBoreholeContainer();
    view.proppantDensity = model->getProppantDensity(false);
    // The exports refresh the zones' statistics; the grid itself is not changed.
    view.exportGrid = const_cast<IGrid*>(model->getExportGrid());
    if (model->subLatticeActive() && model->subLattice()) {
        view.subLattice = model->subLattice();
        view.subLatticeResolution = model->getSubLatticeResolution();
        // Made (and kept by the model) only when an export of the sub-lattice asks for it.
        auto* running = const_cast<Global*>(model);
        view.subLatticeExportGrid = [running]() { return const_cast<IGrid*>(running->getSubLatticeExportGrid()); };
    }
    if (const Lattice* lattice = model->lattice()) {
        view.springResolution = [lattice](const ISpring& spring) {
            const auto* s = dynamic_cast<const SpringML*>(&spring);
            return s ? lattice->springResolution(*s) : 0.0;
        };
        // A crack of the main lattice is connected through its fluid joint's cluster, one of
        // the sub-lattice through the lattice springs it stands in for.
        const SBLattice* sub = model->subLatticeActive() ? model->subLattice() : nullptr;
        view.isFluidSpring = [lattice, sub](const ISpring& spring) {
            if (const auto* s = dynamic_cast<const SpringML*>(&spring)) return lattice->isFluidSpring(*s);
            return sub != nullptr && sub->isFluidSpring(spring);
        };
    }
    return view;
}

} // namespace voduzavavedur
