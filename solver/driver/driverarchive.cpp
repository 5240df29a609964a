// The running model in the model-state file: the driver's settings and state in one fixed
// order, then the lattice, the fluid network, the histories, the material records, the
// wellbore flow container behind its flag and the sub-lattice, and after a restore the links
// and structures that are derived rather than stored.  The same calls write and read, the
// archive's direction deciding.

#include "driver/global.h"

#include "driver/clusterhistories.h"
#include "driver/driverhistories.h"
#include "driver/progressreporter.h"
#include "driver/waitnotice.h"
#include "facade/aevents.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "fluid/flowsettings.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/latticeblock.h"
#include "lattice/latticeblockmpi.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "sublattice/sblattice.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace voduzavavedur {

namespace {

// More material records than any rock table holds: a larger count is a damaged file.
constexpr std::int32_t kMaxMaterialRecords = 100000;

void dbl(Archive& ar, double& v) { Archive::archiveDouble(ar, v); }
void flag(Archive& ar, bool& v) { Archive::archiveBool(ar, v); }
void int32(Archive& ar, int& v) {
    std::int32_t raw = v;
    Archive::archiveInt(ar, raw);
    v = raw;
}
void vec(Archive& ar, kavoro::DVect& v) { Archive::archiveVector3(ar, v); }

// Files of a later, incompatible format carry a major version above this.
constexpr std::int32_t kMaxMajorVersion = 50;
// The versions this build writes when no facade keeps them.
constexpr std::int32_t kMajorVersion = 4;
constexpr int kMinorVersion = 12;

void progress(kavoro::IKernelOutput* output, int percent) {
    if (output != nullptr) output->progress(percent, QString());
}

// The major version: the facade's, or this build's when the driver runs without a facade.
int archiveMajorVersion(Archive& ar) {
    if (LatticeInterface* facade = LatticeInterface::me_) return static_cast<int>(facade->archiveMajorVersion(ar));
    std::int32_t version = kMajorVersion;
    Archive::archiveInt(ar, version);
    if (version > kMaxMajorVersion)
        throw kavoro::Exception(
            "Unable to restore model state: you trying to laod an invalid version of the save (.sav) file");
    return version;
}

// The minor version of the file being written or read, once the lattice block has passed it.
int minorVersionOfFile() {
    return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->minorRestoredVersion() : kMinorVersion;
}

// Lets the GUI read the model again when the archive ends, also when it throws.
class GuiAccessGuard {
public:
    explicit GuiAccessGuard(DriverValues& values) : values_(values) { values_.guiAccess = false; }
    ~GuiAccessGuard() { values_.guiAccess = true; }
    GuiAccessGuard(const GuiAccessGuard&) = delete;
    GuiAccessGuard& operator=(const GuiAccessGuard&) = delete;

private:
    DriverValues& values_;
};

// Links every node that keeps the id of a cluster's connectivity path to that cluster; ids
// that name no cluster unlink the node.
void relinkNodeClusters(Lattice& lattice) {
    QHash<std::uint64_t, ICluster*> byId;
    for (const auto& cluster : lattice.ownedClusters())
        byId.insert(static_cast<std::uint64_t>(cluster->id()), cluster.get());
    for (Node* node : lattice.getNodes()) {
        if (node == nullptr || node->connectivityPathId() == 0) continue;
        ICluster* cluster = byId.value(node->connectivityPathId(), nullptr);
        node->setConnectivityPath(cluster, cluster != nullptr ? node->connectivityPathId() : 0);
    }
}

// New events take ids above every restored one: the file does not keep the counter, and a
// new lattice object resets it.
void continueEventIds(Lattice& lattice) {
    std::int64_t next = 0;
    for (QList<AE*>* events : {&lattice.brokenSpringEvents(), &lattice.jointSlipEvents()})
        for (const AE* event : *events) next = std::max<std::int64_t>(next, static_cast<std::int64_t>(event->id()) + 1);
    latticecounters::brokenSpringEventIds().store(std::max(next, latticecounters::brokenSpringEventIds().load()));
}

// Cells of a restored extent at the restored resolution, per axis: a damaged box or
// resolution that would give more is refused before anything is sized from it.
constexpr double kMaxCellsPerAxis = 2147483647.0;

QString vectorText(const kavoro::DVect& v) {
    return QStringLiteral("(%1, %2, %3)")
        .arg(QString::number(v.x(), 'g', 6), QString::number(v.y(), 'g', 6), QString::number(v.z(), 'g', 6));
}

[[noreturn]] void refuseRestored(const QString& what) {
    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: %1; the file is damaged.").arg(what));
}

bool isFinite(const kavoro::DVect& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// The restored extents, resolution and times that later grids, buckets and loops are sized
// from: finite numbers, boxes whose lower corner is not above their upper one, and no more
// cells along an axis than an index can count.
void checkRestoredDriverValues(const DriverValues& v) {
    const double resolution = v.latticeConstants[DriverValues::kResolution];
    if (!std::isfinite(resolution) || resolution < 0.0)
        refuseRestored(QStringLiteral("the lattice resolution is %1").arg(resolution));
    const auto box = [resolution](const char* what, const kavoro::DVect& lo, const kavoro::DVect& hi) {
        bool valid = isFinite(lo) && isFinite(hi);
        for (int a = 0; a < 3 && valid; ++a) {
            const double extent = hi[a] - lo[a];
            valid = extent >= 0.0 && std::isfinite(extent) &&
                    (extent == 0.0 || (resolution > 0.0 && extent / resolution <= kMaxCellsPerAxis));
        }
        if (!valid)
            refuseRestored(QStringLiteral("the %1 runs from %2 to %3 at a resolution of %4")
                               .arg(QLatin1String(what), vectorText(lo), vectorText(hi),
                                    QString::number(resolution, 'g', 6)));
    };
    box("model box", v.modelBoxMin, v.modelBoxMax);
    box("lattice box", v.latticeBoxMin, v.latticeBoxMax);
    for (const auto& [name, value] : {std::pair{"time step", v.timeStep}, std::pair{"simulation time", v.simulationTime},
                                      std::pair{"mechanical time step", v.mechanicalTimeStep}})
        if (!std::isfinite(value) || value < 0.0)
            refuseRestored(QStringLiteral("the %1 is %2").arg(QLatin1String(name), QString::number(value, 'g', 6)));
}

// What the restored nodes must be: finite motion, a place near the lattice box (nodes move,
// but by far less than the box's own size), a positive resolution factor, counts that are
// not negative, and a cluster link only to a cluster the file holds.  Nodes of a decomposed
// model link to clusters other processes may hold, so their links are not looked at there.
void checkRestoredNodes(const Lattice& lattice, const DriverValues& v, bool decomposed) {
    const kavoro::DVect size = v.latticeBoxMax - v.latticeBoxMin;
    const double reach = std::max({size.x(), size.y(), size.z()});
    const kavoro::DVect lo = v.latticeBoxMin - kavoro::DVect(reach);
    const kavoro::DVect hi = v.latticeBoxMax + kavoro::DVect(reach);
    QSet<std::uint64_t> clusters;
    for (const auto& cluster : lattice.ownedClusters()) clusters.insert(static_cast<std::uint64_t>(cluster->id()));
    const NodeArray& nodes = lattice.getNodes();
    for (NodeArray::Position i = 0; i < nodes.size(); ++i) {
        const Node* node = nodes[i];
        if (node == nullptr) continue;
        const kavoro::DVect& p = node->position();
        const auto refuse = [i](const QString& what) {
            refuseRestored(QStringLiteral("node %1 %2").arg(QString::number(i), what));
        };
        if (!isFinite(p) || !isFinite(node->velocity()) || !isFinite(node->displacement()) ||
            !isFinite(node->totalDisplacement()) || !isFinite(node->angularVelocity()))
            refuse(QStringLiteral("has a position or motion that is not a number"));
        if (reach > 0.0 && (p.x() < lo.x() || p.y() < lo.y() || p.z() < lo.z() || p.x() > hi.x() || p.y() > hi.y() ||
                            p.z() > hi.z()))
            refuse(QStringLiteral("lies at %1, far outside the lattice box from %2 to %3")
                       .arg(vectorText(p), vectorText(v.latticeBoxMin), vectorText(v.latticeBoxMax)));
        if (!(node->getResolutionFactor() > 0.0) || !std::isfinite(node->getResolutionFactor()))
            refuse(QStringLiteral("has the resolution factor %1").arg(node->getResolutionFactor()));
        if (node->intactSpringCount() < 0 || node->getIntValue() < 0)
            refuse(QStringLiteral("has a negative spring count"));
        if (!decomposed && node->connectivityPathId() != 0 && !clusters.contains(node->connectivityPathId()))
            refuse(QStringLiteral("is linked to cluster %1, which the file does not hold")
                       .arg(QString::number(node->connectivityPathId())));
    }
}

} // namespace

unsigned int Global::archive(ModelData* model, Archive& ar) {
    if (model == nullptr) throw kavoro::Exception("The model-state file needs the model description of the dataset");
    GuiAccessGuard access(values_);
    if (ar.storing()) return archiveModel(*model, ar);
    try {
        return archiveModel(*model, ar);
    } catch (...) {
        // A model read in part must never pass for a restored one.
        buildState_ = BuildState::Failed;
        throw;
    }
}

void Global::makeSubLatticeObject() {
    const std::int64_t eventIds = latticecounters::brokenSpringEventIds().load();
    const int clusterMarks = latticecounters::clusterMarks().load();
    subLattice_ = std::make_unique<SBLattice>(output_);
    latticecounters::brokenSpringEventIds().store(eventIds);
    latticecounters::clusterMarks().store(clusterMarks);
}

void Global::createSubLattice(ModelData& model) {
    makeSubLatticeObject();
    std::optional<WaitNoticeGuard> notice;
    if (model.subgridActive) notice.emplace(output_, QStringLiteral("Initializing sub-lattice grid"));
    ProgressReporter progress(QStringLiteral("Creating Sub-Lattice"), 0.0, output_);
    subLattice_->takeSettings(model);
    if (!subLattice_->active()) return;
    if (!lattice_) refuseWithoutLattice("Global::createSubLattice");
    subLattice_->setRotationalDof(lattice_->rotationalDof());
    subLattice_->buildGrid(model, *this);
}

unsigned int Global::archiveModel(ModelData& model, Archive& ar) {
    LatticeInterface* facade = LatticeInterface::me_;
    const bool storing = ar.storing();

    // Under a decomposition every process runs every part and learns at its end whether the
    // part failed on any process, so that they all stop together.
    const bool decomposed = facade != nullptr && facade->mpiOn();
    const auto part = [decomposed](const char* what, const std::function<void()>& body) {
        if (decomposed)
            agreeAcrossRanks(what, body);
        else
            body();
    };

    // A decomposed save writes the whole model's sheared volume, the sum of every process's
    // share; after a decomposed restore rank 0 holds it and the others start from zero.
    std::optional<double> wholeShearedVolume;
    if (storing && decomposed && lattice_) {
        lattice_->refreshWholeTallies();
        if (const SummedTallies* whole = lattice_->wholeTallies()) wholeShearedVolume = whole->shearedVolume;
    }
    int major = 0;
    part("the model driver values", [&] {
        major = archiveMajorVersion(ar);
        bool results = ar.resultsFile();
        flag(ar, results);
        if (!storing) {
            values_.resultsFile = results;
            ar.setResultsFile(results);
        }
        const double ownShearedVolume = values_.shearedVolume;
        if (wholeShearedVolume) values_.shearedVolume = *wholeShearedVolume;
        archiveDriverValues(ar, major);
        if (wholeShearedVolume) values_.shearedVolume = ownShearedVolume;
        if (!storing && decomposed && facade->MPIDomain() != nullptr && facade->MPIDomain()->getRank() != 0)
            values_.shearedVolume = 0.0;
        if (!storing) checkRestoredDriverValues(values_);
        progress(output_, 2);
    });

    // The cluster history views look at clusters and borehole nodes that a restore replaces.
    if (!storing) {
        histories_->model().setClusterSystem(nullptr);
        histories_->model().setFluidNetwork(nullptr);
        clusterHistories_.reset();
    }

    // The lattice block, which carries the simplified-logic block of this driver inside it.
    if (!lattice_) createLattice();
    LatticeBlockHooks hooks;
    hooks.simplifiedLogic = [this, &model](Archive& a) {
        std::vector<Clust*> clusters;
        for (const auto& cluster : lattice_->ownedClusters()) clusters.push_back(cluster.get());
        SimplifiedLogicArchiveContext context;
        context.clusters = &clusters;
        context.time = values_.simulationTime;
        context.fluidMaxTimestep = &values_.maxFluidTimeStep;
        context.minorVersion = minorVersionOfFile();
        archiveSimplifiedLogic(*simplifiedLogic_, model, a, context);
    };
    lattice_->archive(model, ar, *this, hooks);
    if (!storing) checkRestoredNodes(*lattice_, values_, decomposed);
    const int minor = minorVersionOfFile();
    progress(output_, 75);

    QHash<std::int64_t, FJoint*> fjointsById;
    part("the fluid network", [&] {
        // The fluid network; its restore fills the id table the cluster links use below.
        std::int32_t networkFlag = fluidNetwork_ ? 1 : 0;
        Archive::archiveInt(ar, networkFlag);
        auto networkProgress = [this](int percent) { progress(output_, percent); };
        if (storing) {
            if (fluidNetwork_) fluidNetwork_->archive(ar, fjointsById, networkProgress);
        } else if (networkFlag != 0) {
            fluidNetwork_ = std::make_unique<FluidJoint>();
            fluidNetwork_->setLattice(lattice_.get());
            fluidNetwork_->setSettings(FlowSettings::fromModel(*this, &model));
            fluidNetwork_->archive(ar, fjointsById, networkProgress);
            // The settings again, now that the fluid table is known.
            fluidNetwork_->setSettings(FlowSettings::fromModel(*this, &model));
            lattice_->setFluidNetwork(fluidNetwork_.get());
        }
    });

    if (!histories_) throw kavoro::Exception(" ERROR - history container missing");
    part("the histories and the rest of the model", [&] {
        histories_->archive(ar, &model, minor);
        archiveMaterials(ar, minor);
        if (!storing) resetExportGrid(&model);

        // The wellbore flow container behind its flag; its nodes find their clusters among the
        // lattice's, and read those clusters' fluid-joint lists, which are linked below.
        bool wellboreFlow = boreholes_ != nullptr;
        flag(ar, wellboreFlow);
        if (storing) {
            if (boreholes_) boreholes_->archive(ar, *lattice_);
        } else {
            boreholes_.reset();
            if (wellboreFlow) {
                // The block carries the specific weight, the proppant values and each borehole's
                // friction coefficient: the creation values matter for nothing the restore keeps.
                boreholes_ = std::make_unique<FluidBHContainer>(0.0, WellboreFluid());
                if (fluidNetwork_) {
                    const FluidSettings& fs = model.fluidSettings;
                    boreholes_->attachNetwork(fluidNetwork_.get(), fs.baseFluidType != QLatin1String("NONE") &&
                                                                       fs.baseFluidType != fs.fluidType);
                    fluidNetwork_->setProppantProperties(&boreholes_->proppant);
                }
                boreholes_->archive(ar, *lattice_);
            }
        }

        if (!storing) {
            const std::vector<ICluster*>& clusters = lattice_->getClusters();
            if (fluidNetwork_) {
                FluidJoint::resolveFJointClusters(fluidNetwork_->fjoints(), clusters);
                fluidNetwork_->resolvePipeClusters(clusters);
            }
            relinkNodeClusters(*lattice_);
            if (fluidNetwork_) lattice_->resolveClusterFJointIds(fjointsById);
            if (fluidNetwork_) {
                clusterSums_ = std::make_unique<ClusterVolumeSums>();
                // The file keeps each cluster's aperture averages, which the cluster-average cap
                // goes on from; the pass that makes them again also gives the largest single
                // aperture and the count, which it does not keep.  The kept averages are put back:
                // the apertures have moved since the cycle last averaged them.
                struct Kept {
                    double average, initial, largestAverage;
                };
                std::vector<Kept> kept;
                for (const auto& c : lattice_->ownedClusters())
                    kept.push_back({c->averageAperture, c->averageAperture0, c->maxAverageAperture});
                updateClusterApertureAverages();
                std::size_t i = 0;
                for (const auto& c : lattice_->ownedClusters()) {
                    c->averageAperture = kept[i].average;
                    c->averageAperture0 = kept[i].initial;
                    c->maxAverageAperture = kept[i].largestAverage;
                    ++i;
                }
            }
            // The views the cluster histories read, over the restored clusters, wellbore flow and
            // fluid network: as after the build, sampling a cluster volume refreshes the shared
            // cluster sums over every joint of the cluster, which the next cycle goes on from.
            forgetClusterBoundaryPipes();
            clusterHistories_ = std::make_unique<ClusterHistorySystem>(
                *lattice_, boreholes_.get(), *simplifiedLogic_, fluidNetwork_.get(),
                fluidNetwork_ ? clusterSums_.get() : nullptr,
                [this]() -> const QHash<const ICluster*, std::vector<IPipe*>>& { return getClusterBoundaryPipes(); });
            histories_->model().setClusterSystem(clusterHistories_.get());
            histories_->model().setFluidNetwork(clusterHistories_->network());
            histories_->model().setModelData(&model);
            histories_->resolveAll();
            configureSpringModel(&model);
        }

        // Every file carries the sub-lattice block, an inactive one when the model has none.
        if (!subLattice_) makeSubLatticeObject();
        subLattice_->archive(&model, ar, *this);

        if (!storing) continueEventIds(*lattice_);
    });
    // The file numbering of the elements served this save only.
    lattice_->nodeFileOrder().clear();
    lattice_->springFileOrder().clear();
    // A restored decomposed model exchanges its ghosts from the lattice it now holds; the
    // elements keep the global ids the file gives them.
    if (!storing && decomposed) facade->mpiBoundary();
    // The node pressure samples are not kept in the file; a model that runs matrix flow
    // gathers them again from the restored pore pressures, so that its matrix flow rates read
    // what the state holds instead of zero until the next step.
    if (!storing && model.matrixFlowOption) lattice_->gatherNodePressureSamples(*this);
    if (facade != nullptr && facade->MPIDomain() != nullptr)
        didodave::barrier(QStringLiteral("ending the model-state file"));
    return static_cast<unsigned int>(major);
}

void Global::archiveDriverValues(Archive& ar, int restoredMajorVersion) {
    DriverValues& v = values_;
    auto& c = v.latticeConstants;
    std::int32_t count = materialCount();
    Archive::archiveInt(ar, count);
    if (!ar.storing()) {
        if (count < 0 || count > kMaxMaterialRecords)
            throw kavoro::Exception("Unable to restore model state: %1 material records", count);
        // The records themselves follow later in the block (archiveMaterials).
        materials_.assign(static_cast<std::size_t>(count), MaterialRecord());
    }
    dbl(ar, v.timeStep);
    dbl(ar, v.simulationTime);
    flag(ar, v.storedFlag2);
    flag(ar, v.hasCycled);
    vec(ar, v.modelBoxMin);
    vec(ar, v.modelBoxMax);
    vec(ar, v.latticeBoxMin);
    vec(ar, v.latticeBoxMax);
    vec(ar, v.storedVector);
    dbl(ar, v.storedValue1);
    dbl(ar, c[DriverValues::kResolution]);
    for (int k : {5, 6, 15, 7, 14, 2, 1, 3, 13, 4}) dbl(ar, c[static_cast<std::size_t>(k)]);
    flag(ar, v.storedFlag1);
    dbl(ar, v.storedValue2);
    dbl(ar, c[12]);
    dbl(ar, v.fluidResolution);
    dbl(ar, v.cavitationPressure);
    dbl(ar, c[9]);
    dbl(ar, c[10]);
    flag(ar, v.allowApertureChange);
    dbl(ar, v.maximumAperture);
    dbl(ar, v.clusterAverageCapFactor);
    int32(ar, v.clusterAverageUpdateInterval);
    int32(ar, v.applyApertureCap);
    int32(ar, v.apertureCapEffect);
    int32(ar, v.pressureDropUpdateInterval);
    dbl(ar, v.timeStepRatioSquared);
    dbl(ar, v.mechanicalTimeStep);
    flag(ar, v.calibrationMode);
    int32(ar, v.calibrationOption);
    dbl(ar, v.calibrationVelocity);
    dbl(ar, v.calibrationConfinement);
    for (double& f : v.storedValues) dbl(ar, f);
    flag(ar, v.calibrationSymmetry);
    dbl(ar, v.rockTemperature);
    dbl(ar, v.injectedFluidTemperature);
    flag(ar, v.thermalActive);
    int32(ar, v.fluidTimeStepUpdateInterval);
    dbl(ar, v.jiModeTolerance);
    flag(ar, v.jiModeActive);
    dbl(ar, v.fluidTimeStepFactor);
    flag(ar, v.fluidInitialised);
    dbl(ar, v.shearedVolume);
    dbl(ar, v.shearVolumeThreshold);
    int32(ar, v.removeTopValues);
    dbl(ar, v.stimulatedConductivityThreshold);
    flag(ar, v.trackStimulatedArea);
    flag(ar, v.trackClusterFractureArea);
    flag(ar, v.flatJointModelActive);
    int32(ar, v.flatJointContactPoints);
    dbl(ar, v.flatJointRadiusMultiplier);
    int32(ar, v.looseNodeCriterion);
    dbl(ar, v.gravity);
    dbl(ar, v.fluidJointFactor);
    dbl(ar, v.latencyRadiusMultiplier);
    dbl(ar, v.latencyTimeStepMultiplier);
    flag(ar, v.substepActive);
    int32(ar, v.substepMax);
    dbl(ar, v.fluidStepScale);
    dbl(ar, v.substepFactor);
    dbl(ar, v.proppantDensity);
    dbl(ar, v.packedProppantModulus);
    dbl(ar, v.proppant.packingFraction);
    dbl(ar, v.proppant.particleDiameter);
    dbl(ar, v.proppant.screenOutRatio);
    dbl(ar, v.minPrincipalStress);
    dbl(ar, c[0]);
    flag(ar, v.carterLeakOff);
    int32(ar, v.simplifiedActive);
    flag(ar, v.stimulatedUseApertureCap);
    dbl(ar, v.stimulatedApertureCap);
    int32(ar, v.permeabilityMethod);
    int32(ar, v.proppant.viscosityEffect);
    for (double& r : v.injectionReference) dbl(ar, r);
    std::uint32_t steps = v.stepCount;
    Archive::archiveUInt(ar, steps);
    v.stepCount = steps;
    std::uint32_t fluidSteps = v.fluidStepCount;
    Archive::archiveUInt(ar, fluidSteps);
    v.fluidStepCount = fluidSteps;
    // Values added by later versions; an older file keeps the values set before the restore.
    if (restoredMajorVersion > 1) dbl(ar, v.pressureDropRelaxationFactor);
    if (restoredMajorVersion > 2) {
        // The Voronoi constants again, as the build that wrote them set them.
        for (int k : {6, 5, 15, 16}) dbl(ar, c[static_cast<std::size_t>(k)]);
        dbl(ar, v.fluidJointFactor);
    }
    if (restoredMajorVersion > 3) dbl(ar, v.looseNodeApertureLimit);
}

void Global::archiveMaterials(Archive& ar, int restoredMinorVersion) {
    for (MaterialRecord& m : materials_) {
        Archive::archiveStdString(ar, m.name);
        for (double* d : {&m.density, &m.youngsModulus, &m.shearModulus, &m.value4, &m.value5, &m.ucs,
                          &m.tensileStrength, &m.value9, &m.value10, &m.damping, &m.porosity, &m.permeability,
                          &m.specificHeat, &m.thermalConductivity, &m.thermalExpansion, &m.fractureToughness})
            dbl(ar, *d);
        flag(ar, m.anisotropic);
        dbl(ar, m.biotsCoefficient);
        dbl(ar, m.stiffnessAnisotropyRatio);
        dbl(ar, m.strengthAnisotropyRatio);
        vec(ar, m.anisotropyNormal);
        Archive::archiveSymTensor(ar, m.permeabilityTensor);
        dbl(ar, m.youngsModulusVariability);
        dbl(ar, m.tensileStrengthVariability);
        dbl(ar, m.ucsVariability);
        dbl(ar, m.fractureToughnessVariability);
        // Files before minor version 7 have no Carter coefficients: they stay 0.
        if (restoredMinorVersion > 6) {
            dbl(ar, m.carterLeakOff);
            dbl(ar, m.carterSpurtLoss);
        }
    }
}

} // namespace voduzavavedur
