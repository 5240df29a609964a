// The model build: Global::init turns a model description into a running model in one fixed
// order of build steps, and Global::applyRunSettings copies the run settings it and a
// repeated initialisation take over.

#include "driver/global.h"

#include "driver/clusterhistories.h"
#include "driver/driverhistories.h"
#include "driver/waitnotice.h"
#include "facade/latticeinterface.h"
#include "fluid/flowsettings.h"
#include "fluid/fluidjoint.h"
#include "geometry/exclusion.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/jointsetinsertion.h"
#include "lattice-build/nodebrick.h"
#include "lattice/ispringmodel.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "modeldata/unitconversion.h"
#include "mpi/decomposemodel.h"
#include "driver/historysetup.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"
#include "ostrel005_64/variant.h"
#include "pelmar005_64/accumulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace voduzavavedur {

namespace {

// Node spacing of the shipped brick in brick units: the brick scale is the resolution over it.
constexpr double kBrickSpacing = 0.2;
// Default time step per unit of brick scale (s), kept when the lattice gives no critical step.
constexpr double kDefaultTimestepPerScale = 5e-6;
// Safety margin on the critical step of a distance-spring lattice, whose springs are stiffer
// than the bare estimate assumes.
constexpr double kDistanceSpringMargin = 1.08;

// Lattice constants that Voronoi connectivity replaces: the stiffer face-area springs need
// another stiffness factor, permeability factor and toughness factor.
struct ConstantValue {
    int index;
    double value;
};
constexpr ConstantValue kVoronoiConstants[] = {{5, 2.634}, {6, 0.32}, {15, 1.0}, {16, 2.25}};

double resolutionMetres(const ModelData& model) {
    return units::Resolution.read(model.modelResolution, model.useFieldUnits);
}

// True for the exception with which a builder ends once the user has cancelled.
bool cancelledByUser(const kavoro::Exception& e) {
    LatticeInterface* facade = LatticeInterface::me_;
    return facade && facade->canceled() && e.message().startsWith(QLatin1String("Cancel by user"));
}

// Marks the build Failed unless it is dismissed, so that every way out of init but the two
// planned ones (finished, cancelled) leaves the model marked as not cyclable; the collected
// exclusion regions, which refer to init's local domain records, go with it.
class BuildFailureGuard {
public:
    explicit BuildFailureGuard(Global& global, Global::BuildState& state) : global_(global), state_(state) {}
    ~BuildFailureGuard() {
        if (state_ == Global::BuildState::Building) state_ = Global::BuildState::Failed;
        if (global_.hasExcludes()) global_.deleteExcludes();
    }
    BuildFailureGuard(const BuildFailureGuard&) = delete;
    BuildFailureGuard& operator=(const BuildFailureGuard&) = delete;

private:
    Global& global_;
    Global::BuildState& state_;
};

// A node of a process's built part, with its number in the whole model and whether this
// process counts it (the one whose box holds it).
struct BuiltNode {
    const Node* node;
    qint64 id;
    bool counted;
};

std::vector<BuiltNode> builtNodes(Lattice& lattice) {
    const IMPIDomain& domain = *LatticeInterface::activeDomain();
    const NodeArray& nodes = lattice.getNodes();
    std::vector<BuiltNode> built;
    built.reserve(static_cast<std::size_t>(nodes.size()));
    for (NodeArray::Position i = 0; i < nodes.size(); ++i)
        built.push_back({nodes[i], domain.getNodeGlobalID(i),
                         Lattice::distributedCountingRank(domain, nodes[i]->position()) == domain.rank()});
    return built;
}

// The set-up may remove nodes (loose nodes) and closes up the node array; the whole model then
// numbers its nodes again in their old order.  Each removed node is counted by the process that
// counts it; a process also removes nodes at the far edge of its part, whose springs it does
// not all hold, and which the cut to the box drops anyway.  Collective.
void renumberSetUpNodes(Lattice& lattice, const std::vector<BuiltNode>& built) {
    auto* domain = dynamic_cast<didodave::MPIDomainSimple*>(LatticeInterface::activeDomain());
    const NodeArray& nodes = lattice.getNodes();
    std::unordered_map<const Node*, std::size_t> place;
    place.reserve(built.size());
    for (std::size_t i = 0; i < built.size(); ++i) place.emplace(built[i].node, i);
    std::vector<char> kept(built.size(), 0);
    QString failure;
    for (const Node* node : nodes) {
        const auto found = place.find(node);
        if (found == place.end()) {
            failure = QStringLiteral("The set-up made a node that the whole model does not number");
            break;
        }
        kept[found->second] = 1;
    }
    if (domain == nullptr) failure = QStringLiteral("The model can be built by every process only over a rectangular "
                                                    "decomposition");
    failure = didodave::firstFailure(failure, QStringLiteral("numbering the nodes of the boxes"));
    if (!failure.isEmpty()) throw kavoro::Exception(failure);
    std::vector<std::uint16_t> removed(static_cast<std::size_t>(std::max<qint64>(domain->getRealNodeCount(), 0)), 0);
    for (std::size_t i = 0; i < built.size(); ++i)
        if (!kept[i] && built[i].counted && built[i].id >= 0 && built[i].id < qint64(removed.size()))
            removed[static_cast<std::size_t>(built[i].id)] = 1;
    didodave::sumInPlace(removed, QStringLiteral("counting the nodes the set-up removed"));
    std::vector<qint64> below(removed.size() + 1, 0);
    for (std::size_t i = 0; i < removed.size(); ++i) below[i + 1] = below[i] + removed[i];
    domain->replaceIds(didodave::IdKind::Node, {}, {});
    for (NodeArray::Position i = 0; i < nodes.size(); ++i) {
        const qint64 id = built[place.at(nodes[i])].id;
        domain->setNodeGlobalID(i, id - below[static_cast<std::size_t>(id)]);
    }
    domain->setRealNodeCount(domain->getRealNodeCount() - below.back());
}

// Hides the decomposition from the facade and from the lattice's lists for its lifetime, while
// a process sets up the part of the lattice it built as a model of its own.
class OwnBoxSetUp {
public:
    explicit OwnBoxSetUp(Lattice& lattice) : lattice_(lattice), domain_(LatticeInterface::me_->MPIDomain()) {
        LatticeInterface::me_->setDecompositionHidden(true);
        lattice_.getNodes().setDomain(nullptr);
        lattice_.getSprings().setDomain(nullptr);
    }
    ~OwnBoxSetUp() {
        LatticeInterface::me_->setDecompositionHidden(false);
        lattice_.getNodes().setDomain(domain_);
        lattice_.getSprings().setDomain(domain_);
    }
    OwnBoxSetUp(const OwnBoxSetUp&) = delete;
    OwnBoxSetUp& operator=(const OwnBoxSetUp&) = delete;

private:
    Lattice& lattice_;
    IMPIDomain* domain_;
};

} // namespace

void Global::applyRunSettings(ModelData* model, bool calibrationRun, bool keepLiveSwitches) {
    const ModelData& m = *model;
    const bool fu = m.useFieldUnits;
    // Field units to SI where the item has a field unit; SI values are taken as they are.
    auto convert = [fu](double value, const UnitFactor& factor) { return fu ? factor.toSI(value) : value; };
    auto fahrenheit = [fu](double value) { return fu ? units::celsiusFromFahrenheit(value) : value; };
    DriverValues& v = values_;
    v.calibrationMode = calibrationRun;
    v.calibrationOption = m.driverOption;
    v.calibrationVelocity = convert(m.calibrationVelocity, units::Length);
    v.calibrationConfinement = convert(m.calibrationConfinementPressure, units::StressTableMPa);
    v.calibrationSymmetry = m.calibrationSymmetry;
    v.useVoronoi = m.useVoronoi;
    if (!keepLiveSwitches) {
        v.allowApertureChange = m.allowApertureChange;
        v.microseismicityActive = m.acousticEmissionActive;
    }
    v.applyApertureCap = m.applyApertureCap;
    v.clusterAverageCapFactor = m.clusterAverageCapFactor;
    v.clusterAverageUpdateInterval = m.clusterAverageUpdateInterval;
    v.pressureDropUpdateInterval = m.pressureDropUpdateInterval;
    v.maximumAperture = convert(m.fixedApertureCap, units::SmallLength);
    v.apertureCapEffect = m.apertureCapEffect;
    v.rockTemperature = fahrenheit(m.initialRockTemperature);
    v.injectedFluidTemperature = fahrenheit(m.initialInjectedFluidTemperature);
    v.fluidTimeStepFactor = m.fluidTimeStepFactor;
    v.pressureDropRelaxationFactor = m.simplifiedPressureDropRelaxationFactor;
    v.maxFluidTimeStep = convert(m.simplifiedMaximumTimeStep, units::Time);
    // The simplified cluster logic keeps its own parameters: it reads them where it steps.
    simplifiedLogic_->loadParameters(m, output_);
    v.fluidTimeStepUpdateInterval = m.fluidTimeStepUpdateInterval;
    v.thermalActive = m.thermalActive;
    v.jiModeTolerance = m.jiModeTolerance;
    v.jiModeActive = m.jiModeActive;
    v.shearVolumeThreshold = convert(m.shearVolumeThreshold, units::SmallLength);
    v.removeTopValues = m.removeTopValues;
    v.fluidStepGrowth = m.fluidTimeStepMultiplierActive;
    v.fluidStepGrowthFactor = m.fluidTimeStepMultiplier;
    // millidarcy-feet to m3.
    v.stimulatedConductivityThreshold = convert(m.stimulatedAreaConductivityThreshold, units::Conductivity);
    v.stimulatedUseApertureCap = m.stimulatedAreaUseApertureCap;
    // Shown and typed in inches in field units, like the other aperture caps.
    v.stimulatedApertureCap = convert(m.stimulatedAreaApertureCap, units::SmallLength);
    v.permeabilityMethod = m.proppantSettings.permeabilityCalculationMethod;
    v.preserveInnerClusterSprings = m.preserveInnerClusterSprings;
    v.flatJointModelActive = m.flatJointModelActive;
    v.flatJointContactPoints = m.flatJointContactPoints;
    // A ratio of the disk radius to the spring's: the same number in either unit system.
    v.flatJointRadiusMultiplier = m.flatJointRadiusMultiplier;
    v.looseNodeCriterion = m.looseNodeCriterion;
    v.looseNodeApertureLimit = convert(m.looseNodeApertureLimit, units::SmallLength);
    v.latencyRadiusMultiplier = m.springFailureLatencyRadiusMultiplier;
    v.latencyTimeStepMultiplier = m.springFailureLatencyTimeStepMultiplier;
    v.substepActive = m.substepActive;
    v.substepMax = m.substepMaxValue;
    v.substepFactor = m.substepFactor;
    v.gravity = convert(m.gravity, units::Length);
    v.carterLeakOff = m.carterLeakOffOption;
}

void Global::configureSpringModel(ModelData* model) {
    LatticeInterface* facade = LatticeInterface::me_;
    ISpringModel* springModel = facade ? facade->springModel(model->springModel) : nullptr;
    if (!springModel) return;
    const auto& c = values_.latticeConstants;
    springModel->setParameter(1, kavoro::Variant(c[5]));
    springModel->setParameter(2, kavoro::Variant(c[15]));
    springModel->setParameter(3, kavoro::Variant(c[16]));
    springModel->setParameter(4, kavoro::Variant(c[DriverValues::kAnisotropyBoundConstant]));
    springModel->setParameter(5, kavoro::Variant(getResolution()));
}

void Global::setUpNodeBucket(const ModelData& model) {
    // Cells about one node each: the finest spacing any part of the lattice will have, but no
    // finer than a third of the main spacing, so that very fine domains do not blow up the grid.
    const double spacing = std::min(getResolution(), 3.0 * model.smallestResolution(model.useFieldUnits));
    kavoro::DVect lo = values_.latticeBoxMin;
    kavoro::DVect hi = values_.latticeBoxMax;
    if (values_.useVoronoi) {
        const auto& b = values_.voronoiBox;
        lo = kavoro::DVect(b[0], b[2], b[4]);
        hi = kavoro::DVect(b[1], b[3], b[5]);
    }
    lattice_->nodeBucket().setUp(spacing * spacing * spacing, lo, hi);
}

void Global::setCriticalTimestep(bool useVoronoi) {
    const double defaultStep = values_.timeStep;
    double dt = lattice_->computeCriticalTimestep(*this);
    if (!useVoronoi) dt *= kDistanceSpringMargin;
    if (dt > 0.0) {
        values_.timeStep = dt;
        lattice_->setTimestep(dt);
        values_.mechanicalTimeStep = dt;
    } else {
        // No stiffness anywhere: the default step of the build stays.
        values_.mechanicalTimeStep = 0.0;
        values_.timeStep = defaultStep;
    }
}

void Global::buildFluidNetwork(ModelData& m) {
    const bool fu = m.useFieldUnits;
    fluidNetwork_ = std::make_unique<FluidJoint>();
    fluidNetwork_->setUpFluidProperties(m);
    std::vector<SpringML*> skipMech;
    fluidNetwork_->createFJoints(*this, &skipMech);
    values_.fluidResolution = m.fluidSettings.fluidResolution * getResolution();
    const double cavitation = m.fluidSettings.fluidCavitationPressure;
    values_.cavitationPressure = fu ? units::Pressure.toSI(cavitation) : cavitation;
    // The kernels read the driver's values through the settings record, refreshed here before
    // the network's own set-up runs its first loops.
    fluidNetwork_->setSettings(FlowSettings::fromModel(*this, &m));
    fluidNetwork_->setUp(*this, m, skipMech);
    // Springs that break from now on get their fluid joints from the network.
    lattice_->setFluidNetwork(fluidNetwork_.get());

    const ProppantSettings& p = m.proppantSettings;
    values_.proppantDensity = fu ? units::RockDensity.toSI(p.particleDensity) : p.particleDensity;
    values_.packedProppantModulus = units::PressureMPa.read(p.packedProppantModulus, fu);
    if (p.maxNoLoadPackingFraction > 0.0)
        values_.proppant.packingFraction = std::min(p.maxNoLoadPackingFraction, 0.99 * values_.maxPackingFraction);
    values_.proppant.screenOutRatio = p.screenOutRatio;
    values_.proppant.viscosityEffect = p.proppantViscosityEffect;
    values_.proppant.particleDiameter = units::ParticleDiameter.read(p.particleDiameter, fu);

    clusterSums_ = std::make_unique<ClusterVolumeSums>();
    // The boreholes' nodes at the clusters, the clusters' fluid joints (each cluster counts
    // its own as it takes them) and the warning about clusters with too few.
    createBoreholeFlow(&m);
    // The pore pressure of the rock matrix diffuses in sub-steps of its own stable length.
    if (m.matrixFlowOption) lattice_->updateMatrixFlowTimestep(*this);
    linkPipesToClusters(*fluidNetwork_);
    const FluidTable& fluids = fluidNetwork_->fluids();
    if (fluids.fluidIndex() >= 0 && fluids.fluidIndex() < fluids.count()) {
        values_.injectionReference[3] = fluids.modelFluid().consistencyIndex;
        // The average viscosity starts from the model fluid's until a flow pass averages it.
        values_.averageViscosity = fluids.modelFluid().viscosity;
        values_.viscosityFromPass = false;
    }
}

const char* Global::init(ModelData* model, bool calibrationRun, const QString& brickDirectory,
                         const std::vector<ResolutionSpecification>& resolutionDomains, bool skipSubLattice) {
    if (!model) throw kavoro::Exception("Global::init needs a model description");
    if (buildState_ == BuildState::Building) throw kavoro::Exception("Global::init is already running");
    // A driver builds one model; a second build would mix two lattices' exclusion regions.
    if (lattice_ || buildState_ != BuildState::NotBuilt)
        throw kavoro::Exception("Global::init: this model was built already; a new build needs a new model");
    WaitNoticeGuard notice(output_, QStringLiteral("Please wait, initializing model"));
    buildState_ = BuildState::Building;
    BuildFailureGuard failureGuard(*this, buildState_);
    ModelData& m = *model;

    kavoro::Accumulator::config_ = m.accumulatorConfig;
    if (m.useVoronoi) {
        for (const ConstantValue& c : kVoronoiConstants)
            values_.latticeConstants[static_cast<std::size_t>(c.index)] = c.value;
        values_.fluidJointFactor = 0.75;
    }
    kavoro::Random::Seed(m.seedValue);
    applyRunSettings(model, calibrationRun, false);
    buildMaterialTable(model);
    int mainMaterial = 0;
    for (int i = 0; i < materialCount(); ++i) {
        if (materials_[static_cast<std::size_t>(i)].name == m.material) {
            mainMaterial = i;
            break;
        }
    }
    // The boundary pipes of the clusters are gathered again from the network built now.
    clusterBoundaryPipes_.clear();
    clusterBoundaryPipesBuilt_ = false;
    if (!LatticeInterface::pollGuiEvents()) {
        buildState_ = BuildState::Cancelled;
        return kBuildCancelled;
    }

    std::vector<ResolutionSpecification> domains = resolutionDomains;
    bool finished = false;
    try {
        finished = buildLattice(m, calibrationRun, brickDirectory, domains, mainMaterial, skipSubLattice);
    } catch (const kavoro::Exception& e) {
        // The node and spring builders end a cancelled build by throwing; that is still a
        // cancellation, not a failure of the model.
        if (!cancelledByUser(e)) throw;
    }
    if (!finished) {
        buildState_ = BuildState::Cancelled;
        return kBuildCancelled;
    }
    deleteExcludes();
    buildState_ = BuildState::Built;
    return nullptr;
}

bool Global::buildLattice(ModelData& m, bool calibrationRun, const QString& brickDirectory,
                          std::vector<ResolutionSpecification>& domains, int mainMaterial, bool skipSubLattice) {
    // A spacing of 0 would scale every brick replica onto one point.
    if (!(resolutionMetres(m) > 0.0) || !std::isfinite(resolutionMetres(m)))
        throw kavoro::Exception("The model resolution must be a positive number, not %1",
                                QString::number(m.modelResolution));
    // A side of 0 makes the box of a cube model flat: the Voronoi cells of its nodes have no volume.
    for (const double side : {m.length, m.width, m.height})
        if (m.modelType == ModelData::CubeModel && (!(side > 0.0) || !std::isfinite(side)))
            throw kavoro::Exception("The model box must have sides greater than 0, not %1 x %2 x %3",
                                    QString::number(m.length), QString::number(m.width), QString::number(m.height));
    Lattice* lattice = createLattice();
    lattice->setRotationalDof(m.spin);

    Pbrick brick;
    const double volumePerNode = brick.load(brickDirectory);
    lattice->setBrick(brick);
    const double brickScale = resolutionMetres(m) / kBrickSpacing;
    setResolution(std::cbrt(volumePerNode) * brickScale);
    configureSpringModel(&m);
    values_.timeStep = kDefaultTimestepPerScale * brickScale;
    lattice->setTimestep(values_.timeStep);

    addLinerResolutionDomains(&m, domains);
    setUpModelBox(&m, domains);
    // The time history is always the first column of the records.
    histories_->addTimeHistory();
    setUpNodeBucket(m);
    lattice->materialParameters().build(materials_, getLatticeConstants(), getResolution());

    lattice->makeLatticeArray(*this, mainMaterial, brickScale);
    if (!values_.useVoronoi) lattice->addLatticeSprings(*this, m);
    const bool seamNodes = lattice->createSeamNodes(*this, m);
    const bool regionNodes = lattice->createVarResNodes(*this, m, mainMaterial, domains);
    // Exactly one spring builder joins the nodes: Voronoi connectivity joins all of them in one
    // pass; otherwise the finer seam and region nodes get springs of their own, both kinds in
    // one pass when both are there (the seam pass alone would leave the region nodes away from
    // the seams without a spring).
    if (values_.useVoronoi)
        lattice->addVoronoiSprings(*this, m);
    else if (seamNodes || regionNodes)
        lattice->addRegionSprings(*this, m, domains);
    if (!LatticeInterface::distributed()) {
        if (!LatticeInterface::pollGuiEvents()) return false;
        setUpLattice(m, calibrationRun);
        if (!skipSubLattice) createSubLattice(m);
        return true;
    }

    // Each process of a decomposition has built the lattice of its box and of the build margin
    // around it, under the whole model's numbers.  It sets that part up as a model of its own,
    // with the decomposition out of sight: every step works on what lies near each element, so
    // the part within the margin comes out as the whole model's.  Then the part is cut to the
    // box and its ghosts.  A failure or cancel on one process ends the build on all of them.
    const std::vector<BuiltNode> built = builtNodes(*lattice);
    bool finished = false;
    QString failure;
    {
        OwnBoxSetUp hidden(*lattice);
        try {
            finished = LatticeInterface::pollGuiEvents() && setUpLattice(m, calibrationRun);
            // The sub-lattice grid is made over its own extent from the brick alone, the
            // same on every process; the cut keeps each process's box of it.
            if (finished && !skipSubLattice) createSubLattice(m);
        } catch (const kavoro::Exception& e) {
            if (!cancelledByUser(e)) failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    failure = didodave::firstFailure(failure, QStringLiteral("setting up the boxes of the model"));
    if (!failure.isEmpty()) throw kavoro::Exception(failure);
    if (!didodave::everyRankSucceeded(finished, QStringLiteral("setting up the boxes of the model"))) return false;
    // A seam's top, from which its pore-pressure gradient is measured, is the highest of the
    // nodes it marked on any process.
    if (!m.seams.empty()) {
        std::vector<double> tops;
        for (const Seam* seam : m.seams) tops.push_back(seam->getTopElevation());
        didodave::checkMpi(MPI_Allreduce(MPI_IN_PLACE, tops.data(), static_cast<int>(tops.size()), MPI_DOUBLE, MPI_MAX,
                                         MPI_COMM_WORLD),
                           "MPI_Allreduce", QStringLiteral("finding the tops of the seams"));
        for (std::size_t i = 0; i < tops.size(); ++i) m.seams[i]->updateTopElevation(tops[i]);
    }
    renumberSetUpNodes(*lattice, built);
    cutDistributedBuild();
    return true;
}

bool Global::setUpLattice(ModelData& m, bool calibrationRun) {
    Lattice* lattice = lattice_.get();
    Lattice::assignSeamProperties(*this, m, &lattice->getSprings(), nullptr, lattice->getNodes(),
                                  kavoro::DCube(values_.modelBoxMin, values_.modelBoxMax), nullptr);
    insertModelJoints(*lattice, m, *this);
    lattice->runFlatJointPropertyPass(m, getResolution());
    lattice->assignSpringModels(m);
    // Also counts every node's intact springs, which spring breakage needs even when no node
    // is removed.
    lattice->deleteLooseNodes(*this, m.deleteInitialLooseNodes);
    // The springs take their stiffness and strength from their end nodes' materials in the
    // mechanical step; what the material assignment gives them here is the in-situ load, none
    // in a calibration run (the seams load none there either).
    lattice->applyInSituStress(*this, m, calibrationRun);
    lattice->resetBulkModulus(*this);
    setCriticalTimestep(values_.useVoronoi);
    lattice->markClusterNodesAndSprings(m);
    lattice->countClusterNodes();
    if (m.fluidFlowOption) buildFluidNetwork(m);
    if (m.thermalActive) setUpHeatConduction();
    // The cluster springs' fluid joints start the thermal run as injected fluid.
    if (m.thermalActive && fluidNetwork_) lattice->initClusterFluidJoints();
    lattice->initializeConnectivityPath();
    resetExportGrid(&m);
    setUpSimplifiedLogic(*simplifiedLogic_, m, clusterList(), values_.simulationTime);
    // Cluster and stage histories find their clusters, borehole nodes and stages here, and the
    // network's histories its totals, pipes and joints.
    clusterHistories_ = std::make_unique<ClusterHistorySystem>(
        *lattice, boreholes_.get(), *simplifiedLogic_, fluidNetwork_.get(), clusterSums_.get(),
        [this]() -> const QHash<const ICluster*, std::vector<IPipe*>>& { return getClusterBoundaryPipes(); });
    histories_->model().setClusterSystem(clusterHistories_.get());
    histories_->model().setFluidNetwork(clusterHistories_->network());
    histories_->model().setModelData(&m);
    histories_->setUp(m);
    if (calibrationRun) lattice->setUpCalibrationMode(*this, m);
    // The pipes of a Voronoi lattice conduct at half the calibrated factor.  The factor is kept
    // in the model state, so a restored network has it halved already.
    if (values_.useVoronoi && fluidNetwork_)
        fluidNetwork_->setFlowCalibrationFactor(0.5 * fluidNetwork_->flowCalibrationFactor());
    findMinimumStressAtBoreholes(&m);
    return true;
}

void Global::cutDistributedBuild() {
    auto* domain = dynamic_cast<didodave::MPIDomainSimple*>(LatticeInterface::activeDomain());
    if (domain == nullptr)
        throw kavoro::Exception(QStringLiteral("The model can be built by every process only over a rectangular "
                                               "decomposition"));
    // As a restore does: the longest spring of the whole model sets the ghost margin.
    double longest = 0.0;
    for (const SpringML* spring : lattice_->getSprings()) {
        const auto& nodes = lattice_->getNodes();
        longest = std::max(longest, (nodes[spring->end2()]->position() - nodes[spring->end1()]->position()).mag());
    }
    values_.maxSpringLength = didodave::maximumOverRanks(longest, QStringLiteral("finding the longest spring"));
    // The critical step is the smallest over the nodes.  Each node is complete on the process
    // whose box holds it; one at the edge of a build has fewer springs, so its step is longer
    // and never the smallest.  A process without stiffness has no step.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const double step = didodave::minimumOverRanks(
        values_.mechanicalTimeStep > 0.0 ? values_.mechanicalTimeStep : kNone, QStringLiteral("finding the time step"));
    if (step < kNone) {
        values_.timeStep = step;
        values_.mechanicalTimeStep = step;
        lattice_->setTimestep(step);
    }
    // The margins of a restore: the lattice's ghosts, and the sub-lattice's own margin.
    didodave::cutDistributedBuild(*domain, *this, shrinkMargins(getGhostWidth()));
    // The histories were set up on the part before the cut, which numbered the nodes and
    // dropped springs and pipes: those that follow an element find it again.
    if (const ModelData* data = histories_->model().modelData())
        reselectHistoryElements(histories_->container(), histories_->model(), *data);
}

} // namespace voduzavavedur
