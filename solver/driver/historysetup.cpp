/*
 * Turns the user's history requests into history objects in a container, one column per accepted
 * request, and binds each to the lattice node, spring, pipe, cluster or stage it samples. Node
 * requests are handled in the set-up loop and the others go through one large switch, which also
 * tells the user why a quantity will not be recorded. Under MPI the processes agree on which one
 * follows a node, spring or pipe, yet each of them still adds the column. Column order is
 * therefore shared state: re-selection later pairs columns with requests by position alone.
 */
#include "driver/historysetup.h"

#include "driver/histcontainer.h"
#include "driver/histories.h"
#include "facade/history.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "fluid/ifjoint.h"
#include "fluid/ipipe.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QStringList>

#include <limits>
#include <vector>

namespace voduzavavedur {

namespace {

// The two hints differ only in the capital F of the option's name. Each refusal picks one of them,
// so merging them would change the text of some messages.
const char* const kFluidFlowHint = "You need to select the 'Activate Fluid Flow' checkbox in the Solution tab";
const char* const kFluidFlowHintLower = "You need to select the 'Activate fluid flow' checkbox in the Solution tab";

// Six significant digits, not six decimals: 1234.5678 reads 1234.57, and 1000000 reads 1e+06.
QString coordinate(double value) { return QString::number(value, 'g', 6); }

// The model may have no output sink, in which case the text is dropped. Callers need not check for
// one.
void inform(IHistoryModel& model, const QString& text) {
    if (kavoro::IKernelOutput* out = model.output()) out->information(text);
}

// "<first line>\nYou need to ..." with the request's name.
QString refusal(const char* pattern, const QString& name, const char* hint) {
    // The name is filled into the pattern before the hint is appended, so the hint itself is never
    // scanned for place markers.
    return QString::fromLatin1(pattern).arg(name) + QString::fromLatin1(hint);
}

// "<title> '%1' will not be recorded\nUnable to find spring at location (x,y,z)".
QString springNotFound(const char* pattern, const QString& name, const kavoro::DVect& p) {
    // The four-argument form of arg() replaces all markers in one pass. With chained calls, a
    // request name that contains "%2" would have swallowed the x coordinate.
    return QString::fromLatin1(pattern).arg(name, coordinate(p.x()), coordinate(p.y()), coordinate(p.z()));
}

// Adds one cluster history. The key and, for the area kind, its options are set before resolve(),
// so that the history is fully described when it looks for its cluster. It is added to the
// container whatever resolve() finds, which keeps the column count independent of the result.
void addClusterRequest(HistContainer& container, IHistoryModel& model, int type, const History& request) {
    auto h = std::make_unique<ClusterHist>(type, &model);
    h->setClusterKey(parseClusterKey(request.clusterIndex));
    // Only the area kind reads layers. The request counts layers from -1 and the records from 0,
    // hence the + 1: layer -1 becomes record 0 and layer 2 becomes record 3.
    if (type == histtype::kMicrocrackArea)
        h->setFractureAreaOptions(static_cast<unsigned>(request.stimulatedAreaLayer + 1), request.accumulateByLayer,
                                  request.includePreExistingJoints, request.macrocrackAreaMethod);
    h->resolve();
    container.add(std::move(h));
}

// Same order as for clusters, but a stage history is given both the cluster key and the stage name
// before it resolves.
void addStageRequest(HistContainer& container, IHistoryModel& model, int type, const History& request) {
    auto h = std::make_unique<StageHist>(type, &model);
    h->setClusterKey(parseClusterKey(request.clusterIndex));
    h->setStageName(request.stageName);
    h->resolve();
    container.add(std::move(h));
}

// The element a new history at p follows, as one process holding the whole model finds it.
// Under MPI every process offers the nearest element it holds that it may follow (a node it
// owns, a spring whose first end node it owns, a pipe it holds; the nearest of the whole model
// is its follower's nearest), and the one process chosen keeps it; the others get none.
// found tells every process whether any process found one.  Collective under MPI.
template <class Element>
struct ElementForHistory {
    Element element;
    bool found;
};

// Gives the domain only when it is initialized. A null result covers both "no domain" and "not
// initialized", and sends the three searches below down their single-process path, which makes no
// collective call.
const IMPIDomain* decomposition(const IHistoryModel& model) {
    const IMPIDomain* domain = model.mpiDomain();
    return domain != nullptr && domain->isInitialized() ? domain : nullptr;
}

// Distance offered by a process that has no candidate. It loses to every finite distance, so such
// a process can still take part in the collective choice instead of skipping it, which would leave
// the others waiting.
constexpr double kNoCandidate = std::numeric_limits<double>::infinity();

// Finds the local nearest node, then lets the processes compare distances. With a decomposition,
// the element is -1 on every process that was not chosen, while found is still true there if
// another process took the node.
ElementForHistory<std::int64_t> nodeForHistory(IHistoryModel& model, const kavoro::DVect& p) {
    const std::int64_t node = model.nearestNodeIndex(p);
    const IMPIDomain* domain = decomposition(model);
    if (domain == nullptr) return {node, node >= 0};
    // Local indices below the own-node count are the nodes this process owns. With 100 own nodes,
    // index 99 may be offered and index 100 may not, since that node belongs to another process.
    const bool own = node >= 0 && node < domain->getOwnNodeCount();
    const double d = own ? (model.lattice()->getNodePosition(static_cast<int>(node), false) - p).mag() : kNoCandidate;
    // The global identifier goes along with the distance because local indices mean nothing to
    // other processes. A process without a candidate sends -1 and infinity.
    const didodave::NearestChoice choice = didodave::takesNearestOverRanks(
        d, own ? domain->getNodeGlobalID(node) : -1, true, QStringLiteral("finding the node of a history"));
    return {choice.takes ? node : -1, choice.found};
}

// Works as the node search does, with a null spring on the processes that were not chosen.
ElementForHistory<ISpring*> springForHistory(IHistoryModel& model, const kavoro::DVect& p) {
    ISpring* spring = model.findSpringNear(p);
    const IMPIDomain* domain = decomposition(model);
    if (domain == nullptr) return {spring, spring != nullptr};
    // Ownership goes by the first end node alone. A spring that crosses a process boundary is thus
    // offered by the owner of that node and not also by the owner of its other end.
    const bool own = spring != nullptr && spring->getNode1Index() < domain->getOwnNodeCount();
    double d = kNoCandidate;
    if (own) {
        const ILattice& lattice = *model.lattice();
        const kavoro::DVect mid = (lattice.getNodePosition(static_cast<int>(spring->getNode1Index()), false) +
                                   lattice.getNodePosition(static_cast<int>(spring->getNode2Index()), false)) *
                                  0.5;
        // Squared distance from p to the spring's midpoint. With ends (0,0,0) and (2,0,0) and p at
        // (1,1,0), the midpoint is (1,0,0) and d is 1. The node search uses the plain distance
        // instead, which does no harm because values are compared only within one kind of element.
        d = (mid - p).mag2();
    }
    const didodave::NearestChoice choice = didodave::takesNearestOverRanks(
        d, own ? domain->getSpringGlobalID(static_cast<qint64>(spring->getId())) : -1, true,
        QStringLiteral("finding the spring of a history"));
    return {choice.takes ? spring : nullptr, choice.found};
}

// The network may be null; pipe is then null too, and every later use of network is guarded by the
// test on pipe.
ElementForHistory<IPipe*> pipeForHistory(IHistoryModel& model, IHistoryFluidNetwork* network, const kavoro::DVect& p) {
    IPipe* pipe = network != nullptr ? network->findPipeNear(p) : nullptr;
    const IMPIDomain* domain = decomposition(model);
    if (domain == nullptr) return {pipe, pipe != nullptr};
    double d = kNoCandidate;
    if (pipe != nullptr) {
        const kavoro::DVect a = pipe->getFJoint1()->getPosition(false), b = pipe->getFJoint2()->getPosition(false);
        // Mean of the squared distances to the two ends, not the distance to the midpoint. With
        // ends (0,0,0) and (2,0,0) and p at (1,1,0), each end contributes 2 and d is 2. Of two
        // pipes with the same midpoint, the shorter one is therefore nearer.
        d = ((a - p).mag2() + (b - p).mag2()) / 2.0;
    }
    // Unlike nodes and springs, a pipe's distance and identifier are offered even when this
    // process may not follow it. The third argument carries that permission separately, and is
    // true only when isIn() answers 1 for the pipe.
    const didodave::NearestChoice choice = didodave::takesNearestOverRanks(
        d, pipe != nullptr ? domain->getPipeGlobalID(network->pipeId(*pipe)) : -1,
        pipe != nullptr && domain->isIn(pipe, nullptr, nullptr) == 1, QStringLiteral("finding the pipe of a history"));
    return {choice.takes ? pipe : nullptr, choice.found};
}

// A spring history at the request's location; inactive when no spring was found.
void addSpringRequest(HistContainer& container, IHistoryModel& model, int type, ISpring* spring,
                      const kavoro::DVect& location, int index) {
    // The column is added even for a null spring. Under MPI that is the normal case on the
    // processes that were not chosen, and leaving it out would give the processes different column
    // numbers.
    container.add(std::make_unique<SpringHist>(type, spring != nullptr, &model, spring, location, index));
}

} // namespace

// Reads up to three 1-based numbers separated by dashes into 0-based indices. "2-1-3" gives {1, 0,
// 2} and "2" gives {1, -1, -1}. Parts beyond the third are ignored.
HistoryClusterKey parseClusterKey(const QString& text) {
    HistoryClusterKey key{-1, -1, -1};
    const QStringList parts = text.split(QLatin1Char('-'));
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok, 10);
        // Text that is not a number counts as 0 and so ends as -1, the same as a missing part or a
        // typed 0. "x-4" gives {-1, 3, -1}.
        key[static_cast<std::size_t>(i)] = (ok ? value : 0) - 1;
    }
    return key;
}

// Set-up and re-selection both take their search point from here, with the same unit flag, so both
// look around the same place for an unchanged request.
kavoro::DVect historyLocationInMetres(const History& request, bool fieldUnits) {
    return units::Length.read(request.referencePoint, fieldUnits);
}

// Decides which requests own a column. Set-up and re-selection must both use this one test: if
// they disagreed on a single type, every later column would be paired with the wrong request.
bool requestAddsHistory(int type) {
    if (type < 1 || type > 51) return false;
    switch (type) {
    case 14: case 15: case 18: case 24: case 45: case 46: return false;
    default: return true;
    }
}

// Must run before setUpHistories on the same container. Re-selection takes column 0 to be this one
// and starts counting requests at column 1.
void addTimeHistory(HistContainer& container, IHistoryModel& model) {
    container.add(std::make_unique<TimeHist>(&model));
}

// Adds the histories in request order and skips the types that own no column. Under MPI every
// process must run it over the same requests, because the element searches inside are collective
// and have to match up call for call.
void setUpHistories(HistContainer& container, IHistoryModel& model, const ModelData& data) {
    for (std::size_t i = 0; i < data.histories.size(); ++i) {
        const History& request = data.histories[i];
        const int t = request.type;
        if (!requestAddsHistory(t)) continue;
        // Requests that sample a node are finished here and do not reach addRequestedHistory. A
        // node that is not found gives an inactive history without any message.
        if ((t >= 1 && t <= 6) || (t >= 27 && t <= 29)) {
            const std::int64_t node =
                nodeForHistory(model, historyLocationInMetres(request, data.useFieldUnits)).element;
            // Requests 27-29 are the total displacements, kinds 29-31.
            const int kind = t <= 6 ? t : t + 2;
            container.add(std::make_unique<NodeHist>(kind, node >= 0, &model, node));
            continue;
        }
        addRequestedHistory(container, model, static_cast<int>(i), request, data);
    }
    // Has to follow the loop: requests for sheared volume, stimulated area and fracture area
    // switch on the tracking flags that this call reads.
    model.prepareLayerRecords();
}

// Adds the history of one request that does not sample a node. The index is the request's position
// in data.histories, not its column, and the two drift apart once a type is skipped. Each case
// adds its history even after a refusal, just inactive, because re-selection counts on one column
// per accepted request.
void addRequestedHistory(HistContainer& container, IHistoryModel& model, int index, const History& request,
                         const ModelData& data) {
    using namespace histtype;
    const bool fluid = data.fluidFlowOption;
    const bool matrix = data.matrixFlowOption;
    const bool thermal = data.thermalActive;
    const kavoro::DVect p = historyLocationInMetres(request, data.useFieldUnits);
    const QString& name = request.name;

    switch (static_cast<int>(request.type)) {
    case History::FluidPressure: {
        // Without fluid flow no search is made, and the empty initializer gives a null spring with
        // found false. One test below then covers both failures, and the fluid flag picks the
        // wording.
        const ElementForHistory<ISpring*> found = fluid ? springForHistory(model, p) : ElementForHistory<ISpring*>{};
        ISpring* spring = found.element;
        // Tests found, not the pointer. Under MPI the spring is null on all processes but the
        // chosen one, so testing the pointer would report a failure for a history that is being
        // recorded elsewhere.
        if (!found.found)
            inform(model, QStringLiteral("Fluid Pressure History '%1' will not be recorded\n").arg(name) +
                              (fluid ? QStringLiteral("Unable to find fluid node at %1,%2,%3)")
                                           .arg(coordinate(p.x()), coordinate(p.y()), coordinate(p.z()))
                                     : QString::fromLatin1(kFluidFlowHint)));
        addSpringRequest(container, model, kFluidPressure, spring, p, index);
        return;
    }
    case History::FlowRate: {
        const ElementForHistory<IPipe*> found =
            fluid ? pipeForHistory(model, model.fluidNetwork(), p) : ElementForHistory<IPipe*>{};
        IPipe* pipe = found.element;
        if (!found.found)
            inform(model, QStringLiteral("Flow Rate History '%1' will not be recorded\n").arg(name) +
                              (fluid ? QStringLiteral("Unable to find pipe at %1,%2,%3)")
                                           .arg(coordinate(p.x()), coordinate(p.y()), coordinate(p.z()))
                                     : QString::fromLatin1(kFluidFlowHint)));
        container.add(std::make_unique<FlowRateHist>(pipe != nullptr, &model, pipe));
        return;
    }
    case History::TotalOutflow:
        // The message does not end the case: the column is still added, with the fluid flag passed
        // on to mark it as not recording.
        if (!fluid) inform(model, refusal("Total Outflow History '%1' will not be recorded\n", name, kFluidFlowHintLower));
        container.add(std::make_unique<TotalFlowHist>(kTotalOutflow, fluid, &model));
        return;
    case History::TotalInflow:
        if (!fluid) inform(model, refusal("Total Inflow History '%1' will not be recorded\n", name, kFluidFlowHint));
        container.add(std::make_unique<TotalFlowHist>(kTotalInflow, fluid, &model));
        return;
    case History::CalibrationForce:
        if (!model.calibrationMode())
            inform(model, QStringLiteral("Calibration Force history will not be recorded.\n You need to check "
                                         "'Calibration mode' on tab 'Main Rock/Stress-Calibration'"));
        container.add(std::make_unique<ModelValueHist>(kCalibrationForce, model.calibrationMode(), &model));
        return;
    case History::Cracks: container.add(std::make_unique<ModelValueHist>(kCracks, true, &model)); return;
    case History::MatrixPorePressure: {
        const ElementForHistory<ISpring*> found = matrix ? springForHistory(model, p) : ElementForHistory<ISpring*>{};
        ISpring* spring = found.element;
        // The option is tested first because found is also false when no search was made. Only
        // with matrix flow on does a false found mean that there is no spring near the point.
        if (!matrix)
            inform(model, refusal("Matrix Pore Pressure History '%1' will not be recorded\n", name,
                                  "You need to select the 'Activate Matrix Flow' checkbox in the Solution tab"));
        else if (!found.found)
            inform(model, springNotFound("Matrix Pore Pressure History '%1' will not be recorded\nUnable to find "
                                         "spring at location (%2,%3,%4)",
                                         name, p));
        addSpringRequest(container, model, kMatrixPorePressure, spring, p, index);
        return;
    }
    case History::Temperature: {
        const ElementForHistory<ISpring*> found = thermal ? springForHistory(model, p) : ElementForHistory<ISpring*>{};
        ISpring* spring = found.element;
        if (!thermal)
            inform(model, refusal("Temperature History '%1' will not be recorded\n", name,
                                  "You need to select the 'Activate thermal' checkbox in the Solution tab"));
        else if (!found.found)
            inform(model, springNotFound("Temperature history '%1' will not be recorded\nUnable to find spring at "
                                         "location (%2,%3,%4)",
                                         name, p));
        addSpringRequest(container, model, kTemperature, spring, p, index);
        return;
    }
    case History::ShearedVolume:
        // Sheared volume relies on the same tracking flag as the stimulated areas, so this request
        // sets it even when no area was asked for.
        model.setTrackStimulatedArea(true);
        container.add(std::make_unique<ModelValueHist>(kShearVolume, true, &model));
        return;
    case History::StimulatedAreaTension:
    case History::StimulatedAreaShear:
    case History::StimulatedAreaReturn: {
        // One offset selects both the title and the history kind. Tension, shear and total must
        // therefore stay consecutive and in the same order in the request types, in the titles and
        // in the kinds: a shear request gives offset 1, the second title and the kind after
        // tension.
        const int offset = request.type - History::StimulatedAreaTension;
        static const char* const kTitles[] = {"Stimulated Area Tension History '%1' will not be recorded\n",
                                              "Stimulated Area Shear History '%1' will not be recorded\n",
                                              "Stimulated Area Total History '%1' will not be recorded\n"};
        if (fluid)
            model.setTrackStimulatedArea(true);
        else
            inform(model, refusal(kTitles[offset], name, kFluidFlowHintLower));
        // The request's layer is shifted by one to a record number: -1 selects record 0, the main
        // rock, and 0 selects record 1, the first seam.
        container.add(std::make_unique<StimulatedAreaHist>(
            kStimulatedAreaTension + offset, fluid, &model, static_cast<unsigned>(request.stimulatedAreaType),
            static_cast<unsigned>(request.stimulatedAreaLayer + 1), request.accumulateByLayer));
        return;
    }
    case History::FractureArea:
        // This is the second tracking flag, separate from the one for stimulated area, and like it
        // must be set before the layer records are prepared.
        model.setTrackClusterFractureArea(true);
        addClusterRequest(container, model, kMicrocrackArea, request);
        return;
    case History::FluidTimeStep:
        if (!fluid)
            inform(model, refusal("Fluid time step history '%1' will not be recorded\n", name, kFluidFlowHintLower));
        container.add(std::make_unique<ModelValueHist>(kFluidTimeStep, model.fluidNetwork() != nullptr, &model));
        return;
    case History::TotalVolume:
        if (!fluid) inform(model, refusal("Total Volume History '%1' will not be recorded\n", name, kFluidFlowHintLower));
        container.add(std::make_unique<TotalFlowHist>(kTotalVolume, fluid, &model));
        return;
    case History::ClusterPressure: addClusterRequest(container, model, kClusterPressure, request); return;
    case History::ClusterFlowRate: addClusterRequest(container, model, kClusterFlowRate, request); return;
    case History::ClusterVolume: addClusterRequest(container, model, kClusterVolume, request); return;
    case History::ClusterAverageFluidVelocity:
        addClusterRequest(container, model, kClusterAverageFluidVelocity, request);
        return;
    case History::ClusterPressureDrop: addClusterRequest(container, model, kClusterPressureDrop, request); return;
    case History::ClusterVolumeChange: addClusterRequest(container, model, kClusterVolumeChange, request); return;
    case History::ClusterPlacedProppant: addClusterRequest(container, model, kClusterPlacedProppant, request); return;
    case History::ClusterTotalCarterLeakOff:
        if (!model.carterLeakOff()) {
            inform(model, QStringLiteral("Cluster Carter leak-off history will not be recorded\n'Carter leak-off option "
                                         "was not selected on TAB Solution/Fluid'"));
            // Without the leak-off option the history gets no key and is never resolved. It is
            // added only to hold its column, so that the requests after it keep their positions.
            container.add(std::make_unique<ClusterHist>(kClusterCarterLeakOff, &model));
            return;
        }
        addClusterRequest(container, model, kClusterCarterLeakOff, request);
        return;
    case History::StageTotalCarterLeakOff:
        if (!model.carterLeakOff()) {
            inform(model, QStringLiteral("Stage Carter leak-off history will not be recorded\n'Carter leak-off option "
                                         "was not selected on TAB Solution/Fluid'"));
            // Holds the column in the same way, with neither key, stage name nor resolve().
            container.add(std::make_unique<StageHist>(kStageCarterLeakOff, &model));
            return;
        }
        addStageRequest(container, model, kStageCarterLeakOff, request);
        return;
    case History::StageUnbalancedVolume: addStageRequest(container, model, kStageUnbalancedVolume, request); return;
    case History::StageRelativeUnbalancedVolume:
        addStageRequest(container, model, kStageRelativeUnbalancedVolume, request);
        return;
    case History::StageVolumeChange: addStageRequest(container, model, kStageVolumeChange, request); return;
    case History::StageInjectedVolume: addStageRequest(container, model, kStageInjectedVolume, request); return;
    case History::StageInjectedProppant: addStageRequest(container, model, kStageInjectedProppant, request); return;
    case History::StagePlacedProppant: addStageRequest(container, model, kStagePlacedProppant, request); return;
    case History::StageVolume: addStageRequest(container, model, kStageVolume, request); return;
    case History::FluidSubStepCount:
        container.add(std::make_unique<ModelValueHist>(kFluidSubStepCount, true, &model));
        return;
    case History::FluidCycleTime: container.add(std::make_unique<ModelValueHist>(kFluidCycleTime, true, &model)); return;
    case History::MechanicalCycleTime:
        container.add(std::make_unique<ModelValueHist>(kMechanicalCycleTime, true, &model));
        return;
    case History::AverageViscosity: container.add(std::make_unique<ModelValueHist>(kViscosity, true, &model)); return;
    case History::Aperture: {
        // The spring is searched for whatever the solution options are, so a missing spring is the
        // only reason for a refusal here.
        const ElementForHistory<ISpring*> found = springForHistory(model, p);
        ISpring* spring = found.element;
        if (!found.found)
            inform(model, springNotFound("Aperture '%1' will not be recorded\nUnable to find spring at location "
                                         "(%2,%3,%4)",
                                         name, p));
        addSpringRequest(container, model, kAperture, spring, p, index);
        return;
    }
    default: return;
    }
}

// Chooses again, for the histories already in the container, which element each one follows,
// without adding, removing or reordering columns. Under MPI every process must call it with the
// same requests, since it repeats the collective searches in column order. No messages are given
// when nothing is found.
void reselectHistoryElements(HistContainer& container, IHistoryModel& model, const ModelData& data) {
    // Column k + 1 follows the k-th request that adds a history.
    std::vector<std::size_t> requests;
    // Rebuilds the list of requests that own a column. With request types 1, 14 and 7 the list is
    // {0, 2}: column 1 belongs to request 0 and column 2 to request 2, because type 14 adds
    // nothing.
    for (std::size_t i = 0; i < data.histories.size(); ++i)
        if (requestAddsHistory(data.histories[i].type)) requests.push_back(i);
    const auto& histories = container.histories();
    // Starts after the time column, and stops at the shorter of the two lists, so columns added
    // beyond the requests are left alone.
    for (std::size_t k = 1; k < histories.size() && k - 1 < requests.size(); ++k) {
        const History& request = data.histories[requests[k - 1]];
        const kavoro::DVect p = historyLocationInMetres(request, data.useFieldUnits);
        Hist_base* h = histories[k].get();
        // The history's own class tells which search to repeat. Cluster, stage and whole-model
        // histories match none of the casts and stay as they are.
        if (auto* node = dynamic_cast<NodeHist*>(h)) {
            // A process that is not chosen passes -1 here and so gives up the node it may have
            // followed before; the chosen one takes it over.
            node->follow(nodeForHistory(model, p).element);
        } else if (auto* spring = dynamic_cast<SpringHist*>(h)) {
            // The set-up found no spring where the solution does not compute the quantity.
            const bool computed = (request.type != History::FluidPressure || data.fluidFlowOption) &&
                                  (request.type != History::MatrixPorePressure || data.matrixFlowOption) &&
                                  (request.type != History::Temperature || data.thermalActive);
            // The test depends only on the request and the options, not on whether this process
            // holds a spring. All processes with the same data therefore agree on whether to enter
            // the collective search.
            if (computed) spring->follow(springForHistory(model, p).element);
        } else if (auto* pipe = dynamic_cast<FlowRateHist*>(h)) {
            // Mirrors the set-up, which searches for a pipe only with fluid flow on. Otherwise the
            // history keeps the null pipe it was created with.
            if (data.fluidFlowOption) pipe->follow(pipeForHistory(model, model.fluidNetwork(), p).element);
        }
    }
}

} // namespace voduzavavedur
