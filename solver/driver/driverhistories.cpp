/*
 * Answers the histories' queries about the running model and moves the history container from one
 * model to another. The view forwards a query to the Global, its lattice, the facade or the
 * cluster system, and where that source can be missing it answers with a stored value, zero, null
 * or an empty result. The view keeps no copies of the values, so an answer is as current as its
 * source. DriverHistories holds both the view and the container that points to it, which is why a
 * container that changes hands has to be rebound.
 */
#include "driver/driverhistories.h"

#include "driver/global.h"
#include "driver/historysetup.h"
#include "facade/latticeinterface.h"
#include "fluid/fluidjoint.h"
#include "lattice/inode.h"
#include "lattice/lattice.h"
#include "lattice/latticeblockmpi.h"
#include "lattice/springsearch.h"
#include "lattice/nodemotion.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "wellbore/simplifiedlogic.h"

#include <set>

namespace voduzavavedur {

// ---------------------------------------------------------------- DriverHistoryModel

kavoro::IKernelOutput* DriverHistoryModel::output() const { return global_.output(); }

void DriverHistoryModel::requestLocationChanged() {
    if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->emitUpdateHistoryPageSignal();
}

double DriverHistoryModel::simulationTime() const { return global_.values().simulationTime; }
double DriverHistoryModel::shearedVolume() const {
    // Tallies of the whole lattice win over the value in Global; without a lattice or without such
    // tallies the stored value is the answer.
    const Lattice* lattice = global_.lattice();
    const SummedTallies* whole = lattice != nullptr ? lattice->wholeTallies() : nullptr;
    return whole != nullptr ? whole->shearedVolume : global_.values().shearedVolume;
}
int DriverHistoryModel::fluidSubSteps() const { return global_.values().fluidSubSteps; }
double DriverHistoryModel::fluidStepMilliseconds() const { return global_.values().fluidStepMilliseconds; }
double DriverHistoryModel::mechanicalStepMilliseconds() const { return global_.values().mechanicalStepMilliseconds; }
double DriverHistoryModel::resolution() const { return global_.getResolution(); }
bool DriverHistoryModel::calibrationMode() const { return global_.values().calibrationMode; }
bool DriverHistoryModel::carterLeakOff() const { return global_.values().carterLeakOff; }
double DriverHistoryModel::proppantDensity() const { return global_.values().proppantDensity; }

double DriverHistoryModel::viscosity() const {
    const FluidJoint* network = global_.fluidNetwork();
    if (network != nullptr && global_.simplifiedLogic().enabled) {
        const FluidTable& fluids = network->fluids();
        // The index is tested before the current fluid is asked for: with three fluids 0 to 2
        // pass, while -1 or 3 falls through to the average viscosity below.
        if (fluids.fluidIndex() >= 0 && fluids.fluidIndex() < fluids.count()) return fluids.modelFluid().viscosity;
    }
    const Lattice* lattice = global_.lattice();
    const SummedTallies* whole = lattice != nullptr ? lattice->wholeTallies() : nullptr;
    // The tallies can exist without a viscosity, hence the second test before the dereference.
    return whole != nullptr && whole->averageViscosity ? *whole->averageViscosity : global_.values().averageViscosity;
}

double DriverHistoryModel::screenOutDiameter() const {
    // A ratio of 3 and a particle diameter of 0.0005 give 0.0015, in the unit of the particle
    // diameter.
    const DriverValues::Proppant& p = global_.values().proppant;
    return p.screenOutRatio * p.particleDiameter;
}

void DriverHistoryModel::setTrackStimulatedArea(bool track) { global_.values().trackStimulatedArea = track; }
void DriverHistoryModel::setTrackClusterFractureArea(bool track) { global_.values().trackClusterFractureArea = track; }

int DriverHistoryModel::samplingInterval() const {
    return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->histSamplingInterval() : 2000;
}

IMPIDomain* DriverHistoryModel::mpiDomain() const {
    return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->MPIDomain() : nullptr;
}

ILattice* DriverHistoryModel::lattice() const { return global_.lattice(); }

std::int64_t DriverHistoryModel::nearestNodeIndex(const kavoro::DVect& p) const {
    const Lattice* lattice = global_.lattice();
    if (lattice == nullptr) return -1;
    // Also the search limit: a node at 1e20 or farther, or one whose distance is NaN, is never
    // chosen.
    double best = 1e20;
    std::int64_t index = -1;
    const int n = lattice->getNodeCount();
    for (int i = 0; i < n; ++i) {
        const INode* node = lattice->getNode(i);
        if (node == nullptr) continue;
        const double d = (node->getPosition(false) - p).mag();
        // The strict comparison keeps the lower index when two nodes are equally far from p.
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

ISpring* DriverHistoryModel::findSpringNear(const kavoro::DVect& p) const {
    const Lattice* lattice = global_.lattice();
    return lattice != nullptr ? findSpringNearPoint(*lattice, p) : nullptr;
}

double DriverHistoryModel::calibrationForce() const {
    const Lattice* lattice = global_.lattice();
    // Once whole tallies exist they decide alone: without a calibration load in them the result is
    // 0, and the platen of this lattice is not consulted.
    if (const SummedTallies* whole = lattice != nullptr ? lattice->wholeTallies() : nullptr)
        return whole->hasCalibrationLoad ? whole->calibrationLoad : 0.0;
    const SourcePlane* platen = lattice != nullptr ? lattice->sourcePlaneIfAny() : nullptr;
    return platen != nullptr ? platen->load : 0.0;
}

double DriverHistoryModel::stimulatedArea(int type, unsigned mode, unsigned layer) const {
    return clusters_ != nullptr ? clusters_->stimulatedArea(type, mode, layer) : 0.0;
}

unsigned DriverHistoryModel::layerRecordCount() const { return clusters_ != nullptr ? clusters_->layerRecordCount() : 0; }

// Passes on the two tracking switches as they stand now, so setTrackStimulatedArea and
// setTrackClusterFractureArea have to be called first to have an effect here.
void DriverHistoryModel::prepareLayerRecords() {
    if (clusters_ != nullptr)
        clusters_->prepareLayerRecords(global_.values().trackStimulatedArea, global_.values().trackClusterFractureArea);
}

double DriverHistoryModel::clusterFractureArea(bool singleEntry, unsigned layer, const IHistoryCluster& cluster,
                                               bool secondSeries, bool firstSeries) const {
    return clusters_ != nullptr ? clusters_->clusterFractureArea(singleEntry, layer, cluster, secondSeries, firstSeries)
                                : 0.0;
}

void DriverHistoryModel::updateClusterPressures() {
    if (clusters_ != nullptr) clusters_->updateClusterPressures();
}

// shearedVolume, viscosity and calibrationForce read the lattice's whole tallies without
// refreshing them, so a caller that needs current sums calls this before it samples. Without a
// lattice nothing happens.
void DriverHistoryModel::sumTalliesOverProcesses() {
    if (Lattice* lattice = global_.lattice()) lattice->refreshWholeTallies();
}

ClusterBinding DriverHistoryModel::bindCluster(const HistoryClusterKey& key, bool stage) const {
    return clusters_ != nullptr ? clusters_->bindCluster(key, stage) : ClusterBinding();
}

// The result is a reference, so the empty case needs a vector that lives as long as the view; a
// temporary would dangle.
const std::vector<IHistoryStage*>& DriverHistoryModel::stages() const {
    return clusters_ != nullptr ? clusters_->stages() : noStages_;
}

// ---------------------------------------------------------------- DriverHistories

DriverHistories::DriverHistories(Global& global) : model_(global), container_(std::make_unique<HistContainer>(&model_)) {}

// The namespace is spelled out because the plain name would find this member and not the free
// function.
void DriverHistories::addTimeHistory() { voduzavavedur::addTimeHistory(*container_, model_); }

void DriverHistories::setUp(ModelData& data) {
    // The view gets the description before the histories are made, so that modelData() already
    // answers while they are set up. It is borrowed and has to outlive that use.
    model_.setModelData(&data);
    setUpHistories(*container_, model_, data);
}

void DriverHistories::takeFrom(DriverHistories& previous) {
    container_ = std::move(previous.container_);
    // The inline methods dereference the container without a test, so previous gets a new empty
    // one, tied to its own view, and stays usable.
    previous.container_ = std::make_unique<HistContainer>(&previous.model_);
    // The moved histories still refer to previous's view, which dies with previous; they have to
    // be pointed at this one before the next sample. previous must be a different object.
    container_->rebindAll(&model_);
}

} // namespace voduzavavedur
