/*
 * Turns the state of a running simulation into one number per history and sample, and moves the
 * same histories through the model-state file. A restored history is made by number in
 * createHistoryOfType without an element, filled by archive and, for clusters and stages, bound by
 * resolve. Node, spring and pipe histories look their element up inside archive itself, so the
 * lattice and the fluid network must exist by then. On a decomposed model the file holds global
 * numbers and one shared active flag, and each process drops the elements it does not own. Reading
 * and writing share one code path, so the order of the archive calls is the file layout.
 */
#include "driver/histories.h"

#include "facade/archive.h"
#include "fluid/ifjoint.h"
#include "fluid/ipipe.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace voduzavavedur {

namespace {

// Writes or reads an element reference: the value when writing, the stored value when reading.
std::int64_t archiveReference(Archive& ar, std::int64_t reference) {
    Archive::archiveInt64(ar, reference);
    return reference;
}

// Stores the three indices as they are, 0-based; only clusterKeyText adds one.
void archiveKey(Archive& ar, HistoryClusterKey& key) {
    for (std::int32_t& k : key) Archive::archiveInt(ar, k);
}

bool holdsCluster(const IHistoryStage& stage, const IHistoryCluster* cluster) {
    const auto& clusters = stage.clusters();
    return std::find(clusters.begin(), clusters.end(), cluster) != clusters.end();
}

// The first stage record whose name equals or contains name, in any case, and which holds cluster.
const IHistoryStage* findStage(const IHistoryModel& model, const QString& name, const IHistoryCluster* cluster) {
    // The name test alone is too wide: looking for "1" also matches a stage named "10". The
    // cluster's presence in the stage decides between them, by pointer and not by name.
    for (const IHistoryStage* stage : model.stages())
        if (stage != nullptr && stage->name().contains(name, Qt::CaseInsensitive) && holdsCluster(*stage, cluster))
            return stage;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- Hist_base

void Hist_base::archive(Archive& ar, int) {
    // The override set by setSavedActive goes to the file once and leaves active_ as it is, so the
    // running process keeps its own view. Clearing the flag first makes the following save write
    // active_ again unless a new override is set.
    if (ar.storing() && hasSavedActive_) {
        hasSavedActive_ = false;
        bool active = savedActive_;
        Archive::archiveBool(ar, active);
        return;
    }
    Archive::archiveBool(ar, active_);
}

// ---------------------------------------------------------------- model values

double TimeHist::value(const SampleContext&) { return model_->simulationTime(); }

// Reads one driver value by type number. The lattice and the fluid network may both be absent, in
// which case the crack count and the fluid time step give 0 and the column stays in the record.
double ModelValueHist::value(const SampleContext&) {
    // The viscosity is recorded even without a fluid network.
    if (!isActive() && type() != histtype::kViscosity) return 0.0;
    switch (type()) {
    case histtype::kShearVolume: return model_->shearedVolume();
    case histtype::kFluidSubStepCount: return model_->fluidSubSteps();
    case histtype::kFluidCycleTime: return model_->fluidStepMilliseconds();
    case histtype::kMechanicalCycleTime: return model_->mechanicalStepMilliseconds();
    case histtype::kCalibrationForce: return model_->calibrationForce();
    case histtype::kCracks: {
        const ILattice* lattice = model_->lattice();
        return lattice != nullptr ? static_cast<double>(lattice->getCounter()) : 0.0;
    }
    case histtype::kFluidTimeStep: {
        const IHistoryFluidNetwork* network = model_->fluidNetwork();
        return network != nullptr ? network->fluidTimeStep() : 0.0;
    }
    case histtype::kViscosity: return model_->viscosity();
    default: return 0.0;
    }
}

// Computes the totals that value only reads, so it has to run earlier in the same sample for the
// figures to be current. A false return means that nothing was computed, because the history is
// inactive or there is no network.
bool TotalFlowHist::prepareSample() {
    IHistoryFluidNetwork* network = model_->fluidNetwork();
    if (!isActive() || network == nullptr) return false;
    network->computeFlowTotals();
    return true;
}

double TotalFlowHist::value(const SampleContext&) {
    const IHistoryFluidNetwork* network = model_->fluidNetwork();
    if (!isActive() || network == nullptr) return 0.0;
    switch (type()) {
    case histtype::kTotalInflow: return network->totalInflow();
    case histtype::kTotalOutflow: return network->totalOutflow();
    case histtype::kTotalVolume: return network->totalVolume();
    default: return 0.0;
    }
}

// ---------------------------------------------------------------- NodeHist

double NodeHist::value(const SampleContext&) {
    const ILattice* lattice = model_->lattice();
    // The index is checked at each sample because it is kept as a plain number, with -1 for no
    // node; anything outside 0 to count - 1 samples 0.
    if (!isActive() || lattice == nullptr || node_ < 0 || node_ >= lattice->getNodeCount()) return 0.0;
    const INode* node = lattice->getNode(static_cast<int>(node_));
    if (node == nullptr) return 0.0;
    const int t = type();
    // The three types of a group are consecutive, so the distance from the first is the axis.
    // kVelocityX is 1, hence t - 1: type 3 reads component 2, which is z.
    if (t >= histtype::kVelocityX && t < histtype::kVelocityX + 3) return node->getVelocity(false)[t - 1];
    // Type 5 gives 5 - 4 = 1, the y component.
    if (t >= histtype::kDisplacementX && t < histtype::kDisplacementX + 3)
        return node->getDisplacement(false)[t - histtype::kDisplacementX];
    // Type 31 gives 31 - 29 = 2, the z component.
    if (t >= histtype::kTotalDisplacementX && t < histtype::kTotalDisplacementX + 3)
        return node->getTotalDisplacement(false)[t - histtype::kTotalDisplacementX];
    return 0.0;
}

// The active flag comes first, then the node reference. When saving, a reference set through
// setSavedReference replaces the local index for this one save.
void NodeHist::archive(Archive& ar, int minorVersion) {
    Hist_base::archive(ar, minorVersion);
    if (ar.storing()) {
        archiveReference(ar, referenceToSave(node_));
        return;
    }
    node_ = archiveReference(ar, node_);
    // A decomposed model's file names the node by its global id; a node another process owns
    // is followed there alone (its copy here is a ghost).
    const IMPIDomain* domain = model_->mpiDomain();
    if (domain != nullptr && domain->isInitialized() && node_ >= 0) {
        // The global id becomes this process's local index. Own nodes are numbered before the
        // ghosts, so with 100 own nodes index 99 is kept while 100 is a ghost and is dropped.
        node_ = domain->getNodeLocalID(node_);
        if (node_ >= domain->getOwnNodeCount()) node_ = -1;
    }
    // Loading can only switch the history off here. The stored flag may be true because some other
    // process follows the node, so a process left without one has to clear it.
    if (node_ < 0) setActive(false);
}

// The old node's position is read through the old model, so model_ is replaced last and the old
// lattice must still exist during the call. An inactive history merely changes models.
void NodeHist::rebind(IHistoryModel* model) {
    if (isActive()) {
        const ILattice* old = model_->lattice();
        if (old != nullptr && node_ >= 0 && node_ < old->getNodeCount())
            node_ = model->nearestNodeIndex(old->nodePosition(node_));
        if (node_ < 0) setActive(false);
    }
    model_ = model;
}

// ---------------------------------------------------------------- SpringHist

SpringHist::SpringHist(int type, bool active, IHistoryModel* model, ISpring* spring, const kavoro::DVect& location,
                       int requestIndex)
    : Hist_base(type, active), model_(model), spring_(spring), location_(location),
      searchRadius_(2.0 * model->resolution()), requestIndex_(requestIndex) {}

double SpringHist::value(const SampleContext&) {
    switch (type()) {
    case histtype::kFluidPressure:
    case histtype::kAperture: {
        // The joint is asked of the spring at each sample instead of being kept, so a spring that
        // has lost its joint shows up as null and starts a relocation.
        IFJoint* joint = isActive() && spring_ != nullptr ? spring_->getFJoint() : nullptr;
        const IMPIDomain* domain = model_->mpiDomain();
        if (domain != nullptr && domain->isInitialized()) {
            // The joint to follow instead may lie in another process's box: every process
            // takes part when the one that follows the history needs one.
            const bool needed = isActive() && joint == nullptr;
            // Each process passes "not needed" as success, so a false answer means that at least
            // one process lacks its joint. All of them then enter the collective search together.
            // For this reason value must be called on every process for these two types, even
            // where the history is inactive; skipping the call on one would leave the others
            // waiting.
            if (!didodave::everyRankSucceeded(!needed, QStringLiteral("asking whether a history moves")))
                joint = relocateOverProcesses(*domain);
        } else if (isActive() && joint == nullptr) {
            joint = relocate();
        }
        // The active flag is tested again because a relocation over processes can change it. When
        // no joint was found, an active history stays active, samples 0 and searches again at the
        // next sample.
        if (!isActive() || joint == nullptr) return 0.0;
        return type() == histtype::kFluidPressure ? joint->getPressure(false) : joint->getAperture(false);
    }
    // The matrix quantities belong to the spring itself, so they need no joint, never relocate and
    // involve no other process.
    case histtype::kMatrixPorePressure: return isActive() && spring_ != nullptr ? spring_->getPorePressure(false) : 0.0;
    case histtype::kTemperature: return isActive() && spring_ != nullptr ? spring_->getTemperature(false) : 0.0;
    default: return 0.0;
    }
}

// Serves a model that is not decomposed. On failure the spring and the location stay unchanged, so
// a later call searches around the same place.
IFJoint* SpringHist::relocate() {
    if (!isActive()) return nullptr;
    const IHistoryFluidNetwork* network = model_->fluidNetwork();
    if (network == nullptr) return nullptr;
    IFJoint* joint = network->findFluidJointNear(location_, searchRadius_);
    if (joint == nullptr) return nullptr;
    spring_ = joint->getSpring();
    moveRequestTo(joint->getPosition(false));
    return joint;
}

IFJoint* SpringHist::relocateOverProcesses(const IMPIDomain& domain) {
    const QString context = QStringLiteral("finding the fluid joint a history moves to");
    const IHistoryFluidNetwork* network = model_->fluidNetwork();
    IFJoint* joint = network != nullptr ? network->findFluidJointNear(location_, searchRadius_) : nullptr;
    // A process without a candidate offers an infinite distance, so that it can take part in the
    // collective choice without being the nearest.
    const double distance =
        joint != nullptr ? (joint->getPosition(false) - location_).mag2() : std::numeric_limits<double>::infinity();
    // A process that holds the joint as a copy of its neighbour's offers it too, but the owner
    // takes it: a copy in the margin of a box may lag behind the joint's pressure and aperture.
    const didodave::NearestChoice choice = didodave::takesNearestOverRanks(
        distance, joint != nullptr ? domain.getFJointGlobalID(joint->getId()) : -1,
        joint != nullptr && domain.isIn(joint, nullptr, nullptr) == 1, context);
    // Leaving here is sound only if all processes leave together, since the gather below is
    // collective too. Nothing has been changed yet, so the next sample can repeat the search.
    if (!choice.found) return nullptr;
    // Every process moves the request to the place of the joint, as the process that takes it
    // holds it, bit for bit.
    const kavoro::DVect held = choice.takes ? joint->getPosition(false) : kavoro::DVect();
    // Each process sends four integers: a flag and the bit patterns of x, y and z. Carrying the
    // doubles as integers lets them travel with the flag and arrive without rounding.
    const std::vector<qint64> offer{choice.takes ? 1 : 0, std::bit_cast<qint64>(held.x()),
                                    std::bit_cast<qint64>(held.y()), std::bit_cast<qint64>(held.z())};
    const std::vector<qint64> offers = didodave::allGathered(offer, context);
    kavoro::DVect place;
    // The offers lie in groups of four, one per process. With three processes there are 12 values
    // and i takes 0, 4 and 8; if process 1 took the joint, offers[4] is 1 and the place is in
    // offers[5] to offers[7].
    for (std::size_t i = 0; i + 3 < offers.size(); i += 4)
        if (offers[i] != 0)
            place = kavoro::DVect(std::bit_cast<double>(offers[i + 1]), std::bit_cast<double>(offers[i + 2]),
                                  std::bit_cast<double>(offers[i + 3]));
    // The processes that did not take the joint let go of their spring and become inactive, so
    // that the history has one follower and the value comes from there.
    spring_ = choice.takes ? joint->getSpring() : nullptr;
    setActive(choice.takes);
    moveRequestTo(place);
    return choice.takes ? joint : nullptr;
}

// Keeps three things in step: the centre of the next search, the request in the model description,
// and the model's knowledge that the request has changed.
void SpringHist::moveRequestTo(const kavoro::DVect& place) {
    location_ = place;
    if (ModelData* data = model_->modelData()) {
        // The index must name an existing request: with 4 requests 0 to 3 pass, while -1, the
        // value a restored history starts with, throws. setRequest therefore has to come before
        // the first relocation wherever model data exists.
        if (requestIndex_ < 0 || static_cast<std::size_t>(requestIndex_) >= data->histories.size())
            throw kavoro::Exception(QStringLiteral("History record has invalid index."));
        // The request keeps the description's length unit.
        data->histories[static_cast<std::size_t>(requestIndex_)].referencePoint =
            data->useFieldUnits ? units::Length.fieldNumber(location_) : location_;
        // Called after the request has been written, so that whoever reacts to it finds the new
        // location.
        model_->requestLocationChanged();
    }
}

std::int64_t SpringHist::localElement() const {
    return spring_ != nullptr ? static_cast<std::int64_t>(spring_->getId()) : -1;
}

void SpringHist::archive(Archive& ar, int minorVersion) {
    Hist_base::archive(ar, minorVersion);
    const std::int64_t id = localElement();
    // One call serves both directions: a save passes the override or the own id, and a load passes
    // a placeholder and gets the file's value back. The result is used only when loading.
    const std::int64_t stored = archiveReference(ar, ar.storing() ? referenceToSave(id) : id);
    if (ar.storing()) return;
    // The lattice maps a decomposed model's global ids to the springs this process holds; a
    // spring held by several is followed by the process that owns its first end node.
    const ILattice* lattice = model_->lattice();
    spring_ = stored >= 0 && lattice != nullptr ? lattice->restoredSpring(static_cast<std::uint64_t>(stored)) : nullptr;
    // A spring can cross the border between two processes and exist on both. Testing only its
    // first node gives it a single follower, since a node is owned by one process.
    const IMPIDomain* domain = model_->mpiDomain();
    if (spring_ != nullptr && domain != nullptr && domain->isInitialized() &&
        spring_->getNode1Index() >= domain->getOwnNodeCount())
        spring_ = nullptr;
    if (spring_ == nullptr) setActive(false);
}

// The midpoint comes from the old lattice and the old spring's end nodes, so both must still be
// alive when this is called; model_ changes only afterwards.
void SpringHist::rebind(IHistoryModel* model) {
    if (isActive()) {
        // Switched off first, so that a missing lattice or spring leaves the history inactive;
        // only a spring found in the new model switches it on again.
        setActive(false);
        const ILattice* old = model_->lattice();
        if (old != nullptr && spring_ != nullptr) {
            const kavoro::DVect mid = (old->nodePosition(spring_->getEnd1()) + old->nodePosition(spring_->getEnd2())) / 2.0;
            spring_ = model->findSpringNear(mid);
            setActive(spring_ != nullptr);
        }
    }
    model_ = model;
}

// ---------------------------------------------------------------- FlowRateHist

double FlowRateHist::value(const SampleContext&) {
    // The pipe is tested apart from the flag because a restore can leave an active history without
    // a pipe; it then samples 0.
    return isActive() && pipe_ != nullptr ? pipe_->getFlowRate(false) : 0.0;
}

std::int64_t FlowRateHist::localElement() const {
    const IHistoryFluidNetwork* network = model_->fluidNetwork();
    return pipe_ != nullptr && network != nullptr ? network->pipeId(*pipe_) : -1;
}

void FlowRateHist::archive(Archive& ar, int minorVersion) {
    Hist_base::archive(ar, minorVersion);
    const IHistoryFluidNetwork* network = model_->fluidNetwork();
    const std::int64_t id = localElement();
    std::int64_t stored = archiveReference(ar, ar.storing() ? referenceToSave(id) : id);
    if (ar.storing()) return;
    // A negative reference means that no pipe was followed at the save, so there is nothing to
    // translate or look up.
    if (stored < 0) {
        setActive(false);
        pipe_ = nullptr;
        return;
    }
    // A decomposed model's file names the pipe by its global id.
    const IMPIDomain* domain = model_->mpiDomain();
    // Translated before the lookup, because pipeById expects this process's own numbers. A
    // negative result means no pipe here and is caught by the test below.
    if (domain != nullptr && domain->isInitialized()) stored = domain->getPipeLocalID(stored);
    // A pipe that is gone leaves the history without one; a process follows only a pipe whose
    // flow it computes, not a copy of another process's.
    pipe_ = network != nullptr && stored >= 0 ? network->pipeById(stored) : nullptr;
    if (pipe_ != nullptr && domain != nullptr && domain->isInitialized()) {
        const int membership = domain->isIn(pipe_, nullptr, nullptr);
        // Only memberships 1 and 2 keep the pipe; for any other the process drops it and goes
        // inactive, so that a copied pipe is not sampled a second time.
        if (membership != 1 && membership != 2) {
            pipe_ = nullptr;
            setActive(false);
        }
    }
}

// Finds the new pipe by the midpoint between the old pipe's two joints, so the old pipe and joints
// must still exist. If one is missing, or no pipe is near, the history ends up inactive.
void FlowRateHist::rebind(IHistoryModel* model) {
    if (isActive()) {
        setActive(false);
        IHistoryFluidNetwork* network = model->fluidNetwork();
        if (network != nullptr && pipe_ != nullptr && pipe_->getFJoint1() != nullptr && pipe_->getFJoint2() != nullptr) {
            const kavoro::DVect mid = (pipe_->getFJoint1()->getPosition(false) + pipe_->getFJoint2()->getPosition(false)) / 2.0;
            pipe_ = network->findPipeNear(mid);
            setActive(pipe_ != nullptr);
        }
    }
    model_ = model;
}

// ---------------------------------------------------------------- StimulatedAreaHist

double StimulatedAreaHist::value(const SampleContext&) {
    if (!isActive()) return 0.0;
    if (oneLayer_) return model_->stimulatedArea(type(), mode_, layer_);
    // Without the one-layer option the layers are added up: a layer count of 3 sums layers 0, 1
    // and 2, which are the main rock and two seams, and layer_ is ignored.
    double sum = 0.0;
    const unsigned layers = model_->layerRecordCount();
    for (unsigned l = 0; l < layers; ++l) sum += model_->stimulatedArea(type(), mode_, l);
    return sum;
}

void StimulatedAreaHist::archive(Archive& ar, int minorVersion) {
    Hist_base::archive(ar, minorVersion);
    // The two numbers pass through fixed-width locals, which hold the current values for a save
    // and receive the stored ones on a load; copying them back serves both cases.
    std::uint32_t mode = mode_, layer = layer_;
    Archive::archiveUInt(ar, mode);
    Archive::archiveUInt(ar, layer);
    Archive::archiveBool(ar, oneLayer_);
    mode_ = mode;
    layer_ = layer;
}

// ---------------------------------------------------------------- ClusterHist

bool ClusterHist::isStageType(int type) {
    // This list has to agree with the kinds createHistoryOfType builds as StageHist. A new stage
    // kind also needs a case in title and in StageHist::value, and one in needsClusterVolumes if
    // it reads the stage sums.
    switch (type) {
    case histtype::kStageUnbalancedVolume:
    case histtype::kStageRelativeUnbalancedVolume:
    case histtype::kStageCarterLeakOff:
    case histtype::kStageVolumeChange:
    case histtype::kStageInjectedVolume:
    case histtype::kStageInjectedProppant:
    case histtype::kStagePlacedProppant:
    case histtype::kStageVolume: return true;
    default: return false;
    }
}

QString ClusterHist::title() const {
    switch (type()) {
    case histtype::kClusterPressure: return QStringLiteral("Cluster Pressure");
    case histtype::kMicrocrackArea: return QStringLiteral("Cluster Fracture Area");
    case histtype::kClusterFlowRate: return QStringLiteral("Cluster Flow Rate");
    case histtype::kClusterVolume: return QStringLiteral("Cluster Volume");
    case histtype::kClusterAverageFluidVelocity: return QStringLiteral("Cluster Average Fluid Velocity");
    case histtype::kClusterCarterLeakOff: return QStringLiteral("Cluster Carter Leak-off");
    case histtype::kClusterPressureDrop: return QStringLiteral("Cluster Pressure Drop");
    case histtype::kClusterVolumeChange: return QStringLiteral("Cluster Volume Change");
    case histtype::kClusterPlacedProppant: return QStringLiteral("Cluster Placed Proppant");
    case histtype::kStageUnbalancedVolume: return QStringLiteral("Stage Unbalanced Volume");
    case histtype::kStageRelativeUnbalancedVolume: return QStringLiteral("Stage Relative Unbalanced Volume");
    case histtype::kStageCarterLeakOff: return QStringLiteral("Stage Carter Leak-off");
    case histtype::kStageVolumeChange: return QStringLiteral("Stage Volume Change");
    case histtype::kStageInjectedVolume: return QStringLiteral("Stage Injected Volume");
    case histtype::kStageInjectedProppant: return QStringLiteral("Stage Injected Proppant");
    case histtype::kStagePlacedProppant: return QStringLiteral("Stage Placed Proppant");
    case histtype::kStageVolume: return QStringLiteral("Stage Volume");
    default: return QString();
    }
}

QString ClusterHist::clusterKeyText() const {
    // The stored indices count from 0 and the text from 1, so key 0, 2, 4 reads "1-3-5". A key
    // that was never set holds -1 three times and reads "0-0-0".
    return QStringLiteral("%1-%2-%3").arg(key_[0] + 1).arg(key_[1] + 1).arg(key_[2] + 1);
}

void ClusterHist::reportNotFound() const {
    // Without a model or an output sink the message is dropped silently; the history is inactive
    // in either case.
    if (kavoro::IKernelOutput* out = model_ != nullptr ? model_->output() : nullptr)
        out->information(QStringLiteral("%1 history will not be recorded\nUnable to find cluster %2. Fluid Module must be "
                                        "active. If cluster was deleted, please delete cluster history.")
                             .arg(title(), clusterKeyText()));
}

bool ClusterHist::needsClusterVolumes() const {
    switch (type()) {
    case histtype::kClusterVolume:
    case histtype::kClusterPlacedProppant:
    case histtype::kStagePlacedProppant:
    case histtype::kStageVolume: return true;
    default: return false;
    }
}

double ClusterHist::value(const SampleContext&) {
    const IHistoryCluster* c = binding_.cluster;
    // The binding is replaced only by resolve, so the cluster must outlive it or resolve must run
    // again.
    if (!isActive() || c == nullptr) return 0.0;
    switch (type()) {
    case histtype::kClusterPressure: return c->meanPressure();
    case histtype::kClusterPressureDrop: return c->pressureDrop();
    case histtype::kClusterAverageFluidVelocity: return c->meanFluidVelocity();
    case histtype::kClusterCarterLeakOff: return c->carterLeakOff();
    case histtype::kClusterVolumeChange: return c->volumeChange();
    case histtype::kClusterVolume: return c->fluidVolume();
    // The cluster gives a volume; multiplying by the density makes the sample a mass. 2 m3 at 2650
    // kg/m3 gives 5300 kg.
    case histtype::kClusterPlacedProppant: return c->placedProppantVolume() * model_->proppantDensity();
    // The node is a separate part of the binding and may be missing although the cluster was
    // found.
    case histtype::kClusterFlowRate: return binding_.node != nullptr ? binding_.node->clusterFlowRate() : 0.0;
    case histtype::kMicrocrackArea:
        return model_->clusterFractureArea(areaOptions_[0], areaLayer_, *c, areaOptions_[1], areaOptions_[2]);
    default: return 0.0;
    }
}

void ClusterHist::archive(Archive& ar, int minorVersion) {
    Hist_base::archive(ar, minorVersion);
    archiveKey(ar, key_);
    // Only this kind carries a layer and three options in the file. Reading them for another kind
    // would shift everything stored after it.
    if (type() == histtype::kMicrocrackArea) {
        std::uint32_t layer = areaLayer_;
        Archive::archiveUInt(ar, layer);
        areaLayer_ = layer;
        for (bool& option : areaOptions_) Archive::archiveBool(ar, option);
    }
}

void ClusterHist::resolve() {
    // Everything from an earlier binding is cleared before the search, so that a failed lookup
    // leaves no pointer to an object of the previous model. The active flag read from the file is
    // overruled here as well.
    setActive(false);
    binding_ = ClusterBinding();
    stage_ = nullptr;
    if (model_ == nullptr) return;
    binding_ = model_->bindCluster(key_, false);
    if (binding_.cluster != nullptr) {
        setActive(true);
        // A missing stage record does not matter for a cluster quantity: stage_ may stay null
        // while the history is active. StageHist::resolve is stricter.
        stage_ = findStage(*model_, binding_.cluster->name(), binding_.cluster);
    } else {
        reportNotFound();
    }
}

void ClusterHist::rebind(IHistoryModel* model) {
    // The model is replaced first because resolve looks the key up in it. Nothing is read from the
    // old model, unlike in the node, spring and pipe histories. The call is virtual, so a stage
    // history runs its own resolve.
    model_ = model;
    resolve();
}

// ---------------------------------------------------------------- StageHist

double StageHist::value(const SampleContext& context) {
    if (!isActive()) return 0.0;
    const IHistoryStage* s = stage_;
    // A stage that is not in use gives 0 for the balance, leak-off and volume-change quantities.
    // The injected amounts below do not ask for this.
    const bool inUse = s != nullptr && s->inUse();
    switch (type()) {
    case histtype::kStageUnbalancedVolume: return inUse ? s->unbalancedVolume() : 0.0;
    case histtype::kStageVolumeChange: return inUse ? s->volumeChange() : 0.0;
    case histtype::kStageRelativeUnbalancedVolume:
        // The share of the injected volume that is unbalanced: 2 m3 out of 8 m3 gives 0.25. Before
        // anything is injected the result is 0, which avoids a division by zero.
        return inUse && s->injectedVolume() > 0.0 ? s->unbalancedVolume() / s->injectedVolume() : 0.0;
    case histtype::kStageCarterLeakOff: return inUse ? s->carterLeakOff() : 0.0;
    case histtype::kStageInjectedVolume: return (s != nullptr ? s->injectedVolume() : 0.0) + accumulated_;
    case histtype::kStageInjectedProppant:
        // The accumulated part is kept as a volume and becomes a mass only here, so both parts use
        // the density at the time of the sample.
        return ((s != nullptr ? s->injectedProppantVolume() : 0.0) + accumulated_) * model_->proppantDensity();
    case histtype::kStageVolume:
    case histtype::kStagePlacedProppant: {
        if (context.stageSums == nullptr) return 0.0;
        // The stage is matched by pointer, so the sums must come from the same stage records the
        // history was bound to. A stage that is not in the list samples 0.
        for (const StageSums& sums : *context.stageSums)
            if (sums.stage == s)
                return type() == histtype::kStageVolume ? sums.volume : sums.proppantVolume * model_->proppantDensity();
        return 0.0;
    }
    default: return 0.0;
    }
}

bool StageHist::accumulate() {
    // Returning false for the other kinds, and below for a history without nodes, tells the caller
    // that there is nothing to add up for this history.
    if (type() != histtype::kStageInjectedVolume && type() != histtype::kStageInjectedProppant) return false;
    if (binding_.firstNode == nullptr || binding_.node == nullptr) return false;
    const IHistoryFluidNetwork* network = model_->fluidNetwork();
    const double dt = network != nullptr ? network->fluidTimeStep() : 0.0;
    // The volume through the bound node in one fluid step. A flow rate of 0.02 m3/s over 0.5 s
    // gives 0.01 m3, and with three following nodes 0.03 m3 is added. Without a network the step
    // is 0 and so is the share. The call belongs once to each fluid step; a second one would count
    // the step twice.
    double share = binding_.node->flowRate() * dt;
    if (type() == histtype::kStageInjectedProppant) share *= binding_.node->proppantConcentration();
    // Every borehole node after the first adds the bound node's share.
    accumulated_ += binding_.followingNodes * share;
    return true;
}

void StageHist::archive(Archive& ar, int minorVersion) {
    Hist_base::archive(ar, minorVersion);
    archiveKey(ar, key_);
    Archive::archiveQString(ar, stageName_);
    // The accumulated amount is in the file only from minor version 12 on and only for these two
    // kinds. For an older file nothing is read and the amount keeps its starting value of 0.
    if ((type() == histtype::kStageInjectedVolume || type() == histtype::kStageInjectedProppant) && minorVersion > 11)
        Archive::archiveDouble(ar, accumulated_);
}

// Needs the key and the stage name, so setStageName or archive must come first. The accumulated
// amount is not reset, so a rebind carries on from the amount reached so far.
void StageHist::resolve() {
    setActive(false);
    binding_ = ClusterBinding();
    stage_ = nullptr;
    if (model_ == nullptr) return;
    binding_ = model_->bindCluster(key_, true);
    if (binding_.cluster != nullptr) {
        // A stage name "well-cluster" names the stage record by its second part.
        const QStringList parts = stageName_.split(QLatin1Char('-'));
        // Exactly one hyphen is accepted: "A-2" gives the parts "A" and "2", and the bound cluster
        // must be named "2" exactly. "A-B-2" has three parts, so no stage is bound.
        if (parts.size() == 2 && binding_.cluster->name() == parts[1])
            stage_ = findStage(*model_, parts[1], binding_.cluster);
    }
    // A bound cluster is not enough here: without its stage record the history stays inactive, and
    // the same message is sent as for a missing cluster.
    setActive(stage_ != nullptr);
    if (!isActive()) reportNotFound();
}

// ---------------------------------------------------------------- restore

std::unique_ptr<Hist_base> createHistoryOfType(int type, IHistoryModel* model) {
    using namespace histtype;
    // The histories start without an element: node -1, a null spring or pipe, or an unset key. The
    // active flag given here is provisional, because archive reads the stored one over it, and
    // cluster and stage histories start inactive until resolve binds them.
    switch (type) {
    case kTime: return std::make_unique<TimeHist>(model);
    // These are the nine node kinds: velocity 1 to 3, displacement 4 to 6 and total displacement
    // 29 to 31.
    case 1: case 2: case 3: case 4: case 5: case 6: case 29: case 30: case 31:
        return std::make_unique<NodeHist>(type, true, model, -1);
    case kFluidPressure:
    case kMatrixPorePressure:
    case kTemperature:
    case kAperture: return std::make_unique<SpringHist>(type, true, model, nullptr, kavoro::DVect(), -1);
    case kFlowRate: return std::make_unique<FlowRateHist>(true, model, nullptr);
    case kTotalInflow:
    case kTotalOutflow:
    case kTotalVolume: return std::make_unique<TotalFlowHist>(type, true, model);
    case kCalibrationForce:
    case kCracks:
    case kShearVolume:
    case kFluidSubStepCount:
    case kFluidCycleTime:
    case kMechanicalCycleTime:
    case kViscosity: return std::make_unique<ModelValueHist>(type, true, model);
    case kFluidTimeStep: return std::make_unique<ModelValueHist>(type, model->fluidNetwork() != nullptr, model);
    case 21: case 22: case 23: return std::make_unique<StimulatedAreaHist>(type, true, model, 0u, 1u, false);
    case kClusterPressure:
    case kMicrocrackArea:
    case kClusterFlowRate:
    case kClusterVolume:
    case kClusterAverageFluidVelocity:
    case kClusterCarterLeakOff:
    case kClusterPressureDrop:
    case kClusterVolumeChange:
    case kClusterPlacedProppant: return std::make_unique<ClusterHist>(type, model);
    case kStageUnbalancedVolume:
    case kStageRelativeUnbalancedVolume:
    case kStageCarterLeakOff:
    case kStageVolumeChange:
    case kStageInjectedVolume:
    case kStageInjectedProppant:
    case kStagePlacedProppant:
    case kStageVolume: return std::make_unique<StageHist>(type, model);
    // Null lets the caller reject the number; skipping such a history is not possible, since the
    // length of its stored part is unknown.
    default: return nullptr;
    }
}

} // namespace voduzavavedur
