// The sub-lattice's zone services of the running model: the context a zone is switched on
// with, switching all zones or those in a box, the partial clear, and the hand-over of the
// sub-lattice to a main lattice rebuilt from the one it was built over.

#include "sublattice/sblattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/insitustress.h"
#include "lattice/jointprop.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/idomainintercomm.h"
#include "sublattice/gridsb.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// The lattice constant that scales the normal stiffness of area-free springs.
constexpr std::size_t kNormalStiffnessConstant = 5;
// Chunk size of the spring collectors of these services.
using sublattice::kCollectorChunk;

QPair<int, int> jointKey(const JointProp& joint) { return {joint.jointNumber, static_cast<int>(joint.jointId)}; }

// In a distributed run the springs a switch-on made registered their ends with the
// communicator; its work lists follow at once, so that the next sub-lattice exchange finds
// them up to date.
void refreshExchangeLists() {
    LatticeInterface* facade = LatticeInterface::me_;
    if (facade == nullptr || !facade->mpiOn()) return;
    if (IDomainInterComm* comm = facade->MPIDomainCommunicator()) comm->updateSBMultiMaps();
}

} // namespace

ZoneActivation SBLattice::activationContext(const Global& global) {
    ZoneActivation context;
    context.resolution = resolution_;
    context.subLattice = this;
    context.initialSpringUpdate = initialSpringUpdate_;
    Lattice* main = global.lattice();
    if (main == nullptr) return context;
    context.lattice = main;
    context.latticeBucket = &main->nodeBucket();
    context.latticeNodes = &main->getNodes();
    context.latticeResolution = global.getResolution();
    context.global = &global;
    context.description = main->modelData();
    const ModelData* model = main->modelData();
    if (model != nullptr && !global.materials().empty()) {
        context.stress = materialInSituStress(*model, model->useFieldUnits);
        context.stressContext = InSituSpringContext{&global.materials(), global.getResolution(),
                                                    global.values().latticeConstants[kNormalStiffnessConstant]};
    }
    return context;
}

void SBLattice::setInitialSpringUpdate(std::function<void(SpringSB&, NodeSB&, NodeSB&)> update) {
    initialSpringUpdate_ = std::move(update);
}

void SBLattice::adoptJointProps(const std::vector<JointProp*>& mainJoints, const Global& global) {
    std::vector<JointProp*> previous = std::move(jointProps());
    jointProps().clear();
    jointPropMap_.clear();
    for (const JointProp* source : mainJoints) {
        auto* copy = new JointProp(*source);
        copy->index = static_cast<std::int32_t>(jointProps().size());
        jointProps().push_back(copy);
        jointPropMap_.insert(jointKey(*copy), copy);
    }
    // The springs leave the records that go for the copies of their joints; the previous
    // records are read for their keys before they are deleted.
    for (ZoneSB* zone : grid_->zones())
        for (ISpring* s : zone->getSprings()) {
            auto* spring = static_cast<SpringSB*>(s);
            if (spring->joint() == nullptr) continue;
            if (JointProp* copy = jointPropMap_.value(jointKey(*spring->joint()), nullptr))
                spring->setJointRecord(copy);
            else
                spring->clearJointRecord();
        }
    for (JointProp* joint : previous) delete joint;

    const ZoneActivation context = activationContext(global);
    runZoneLoop([&context](ZoneSB& zone) { zone.relink(true, context); });
    runZoneLoop([](ZoneSB& zone) { zone.propagateBreakage(); });
}

void SBLattice::clearZones() {
    grid_->clear(false);
    levelNumber_ = 0;
}

int SBLattice::setAllZonesActive(int mode, const ZoneActivation& context) {
    SpringVectorSB collector;
    collector.setChunkSize(kCollectorChunk);
    for (ZoneSB* zone : grid_->zones()) zone->setActive(mode != 0, &collector, context);
    if (mode != 0) markInterfaceNodes();
    refreshExchangeLists();
    return static_cast<int>(collector.size());
}

bool SBLattice::activateZonesInBox(const kavoro::Cube<double>& box, bool active, const ZoneActivation& context) {
    const std::vector<ZoneSB*> zones = grid_->findZonesInBox(box);
    if (zones.empty()) return false;
    SpringVectorSB collector;
    collector.setChunkSize(kCollectorChunk);
    for (ZoneSB* zone : zones)
        if (zone->isActive() != active) zone->setActive(active, &collector, context);
    // The faces between switched zones changed sides: the interface marks follow.
    markInterfaceNodes();
    refreshExchangeLists();
    Global* global = Global::instance;
    if (global != nullptr && global->subLattice() == this)
        updateSubLatticeTimestep(*global, global->values().useVoronoi);
    return true;
}

} // namespace voduzavavedur
