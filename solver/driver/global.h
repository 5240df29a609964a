#pragma once
// The running model: one Global per process while a model is loaded, created by the solver
// facade through its model factory and deleted by it on reset.  It owns everything the running
// model consists of, holds every run setting with its default and the state of the time
// integration, and is what the rest of the solver reaches through Global::instance.
//
// Worker threads of the parallel loops read its values through Global::instance while a loop
// runs and never write them; everything else happens on the thread that drives the model.

#include "driver/iglobal.h"
#include "driver/materialtable.h"
#include "ostrel005_64/vect.h"
#include "pelmar005_64/accumulator.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace didodave {
struct ShrinkMargins;
}

namespace voduzavavedur {

class ClusterHistorySystem;
class ClusterVolumeSums;
class Clust;
class DriverHistories;
class FluidBHContainer;
class SimplifiedLogic;
struct SimplifiedStepContext;
class ISpring;
class ICluster;
class IFJointContainer;
class IPipe;
class SpringML;
class FluidJoint;
class Grid;
class IGrid;
class Exclude;
class ExcludeContainer;
class IHistoryContainer;
class IMPIDomain;
class Lattice;
class SBLattice;
class Seam;
struct ResolutionSpecification;

// The values of a running model, with the defaults of a freshly constructed one.  Units are
// SI; the comments name the description's item a value is copied from where there is one.
struct DriverValues {
    // Number of lattice calibration constants.
    static constexpr int kLatticeConstantCount = 17;
    // Positions of the lattice constants that carry a name of their own.
    static constexpr int kAnisotropyBoundConstant = 9;
    static constexpr int kPermeabilityCouplingConstant = 10;
    static constexpr int kResolution = 11;

    double maxPackingFraction = 0.7;        // bound of the proppant packing fraction
    bool storedFlag1 = false;
    bool hasCycled = false;                 // a cycle call with a non-zero span has started
    bool storedFlag2 = false;
    unsigned int stepCount = 0;             // mechanical steps of the current cycle call
    double storedValue1 = 0.0;
    // The lattice calibration constants; entry 11 is the resolution (node spacing, m).
    std::array<double, kLatticeConstantCount> latticeConstants{0.39, 1.4,  1.2,    1.0, 10.0, 1.42,
                                                               0.56, 1.0,  2.84,   0.175, 0.215, 0.0,
                                                               0.25, 1.0,  1.2874, 1.0, 2.82};
    double timeStep = 0.0;                  // s, time advanced by the current step
    double simulationTime = 0.0;            // s
    double storedValue2 = 0.1;
    kavoro::DVect modelBoxMin, modelBoxMax;       // m, model coordinates
    kavoro::DVect latticeBoxMin, latticeBoxMax;   // the model box enlarged on every side
    // x min, x max, y min, y max, z min, z max of the lattice box enlarged by the Voronoi margin.
    std::array<double, 6> voronoiBox{};
    kavoro::DVect storedVector;
    double timeStepRatioSquared = 1.0;      // (fluid step / mechanical step)^2 of the current step
    double mechanicalTimeStep = 0.0;        // s, critical step of the lattice
    double fluidResolution = 0.0;           // m, "fluid resolution dsb" times the resolution
    double cavitationPressure = 0.0;        // Pa
    double calibrationVelocity = 0.0;       // m/s
    double calibrationConfinement = 0.0;    // MPa
    std::array<double, 4> storedValues{};   // confining forces of the +x, -x, +y, -y faces
    bool calibrationMode = false;
    bool calibrationSymmetry = false;
    int calibrationOption = 0;
    bool useVoronoi = true;
    double injectedFluidTemperature = 0.0;  // C
    double rockTemperature = 0.0;           // C
    bool thermalActive = false;
    int fluidTimeStepUpdateInterval = 1;    // steps
    double fluidTimeStepFactor = 1.0;
    double pressureDropRelaxationFactor = 0.0001;
    double maxFluidTimeStep = 1e50;         // s
    bool jiModeActive = false;
    double jiModeTolerance = 0.0;
    bool microseismicityActive = false;     // "acoustic emission active"
    bool fluidInitialised = false;
    bool fluidStepGrowth = false;
    double fluidStepGrowthFactor = 10.0;
    double shearedVolume = 0.0;             // m3
    double shearVolumeThreshold = 0.0;      // m
    int removeTopValues = 5;
    int applyApertureCap = 0;               // 1 per fluid joint, 2 cluster average
    double clusterAverageCapFactor = 2.0;
    int clusterAverageUpdateInterval = 10;  // steps
    int pressureDropUpdateInterval = 10;    // fluid steps
    bool allowApertureChange = false;
    double maximumAperture = 0.0;           // m
    // Set by initialisation and restore before a cycle reads it.
    int apertureCapEffect = 0;
    bool guiAccess = true;                  // false while data the GUI reads are rebuilt
    int permeabilityMethod = 0;
    double stimulatedConductivityThreshold = 0.0;  // m3
    bool stimulatedUseApertureCap = false;
    double stimulatedApertureCap = 0.0;
    bool trackStimulatedArea = false;
    bool trackClusterFractureArea = false;
    bool preserveInnerClusterSprings = false;
    int looseNodeCriterion = 4;
    double looseNodeApertureLimit = 1.0;    // m
    int fluidSubSteps = 1;
    unsigned int fluidStepCount = 0;
    double fluidStepMilliseconds = 0.0;
    double averageViscosity = 0.0;          // Pa s: the model fluid's at the build, then the flow pass's
    // The exact sum (Pa s) and the count behind averageViscosity once a flow pass made it: the
    // average of a decomposed network takes every process's.
    bool viscosityFromPass = false;
    kavoro::Accumulator viscositySum;
    std::int64_t viscosityPipeCount = 0;
    double mechanicalStepMilliseconds = 0.0;
    bool flatJointModelActive = false;
    int flatJointContactPoints = 3;
    double flatJointRadiusMultiplier = 0.5;
    double gravity = 9.81;                  // m/s2
    double fluidJointFactor = 1.0;          // 0.75 with Voronoi connectivity
    double latencyRadiusMultiplier = 10.0;
    double latencyTimeStepMultiplier = 20.0;
    bool substepActive = false;
    int substepMax = 10;
    double substepFactor = 1.0;
    double fluidStepScale = 0.0;
    double proppantDensity = 1500.0;        // kg/m3
    double packedProppantModulus = 1e10;    // Pa
    // The proppant values the slurry rheology reads as one record, in this order.
    struct Proppant {
        double packingFraction = 0.7;       // at most 0.99 maxPackingFraction
        double screenOutRatio = 1.0;
        double particleDiameter = 0.0;      // m
        int viscosityEffect = 0;            // "effect of prop on slurry viscosity"
    } proppant;
    double minPrincipalStress = 0.0;        // Pa, smallest principal stress at the clusters
    bool elasticOnly = false;
    bool carterLeakOff = false;
    int simplifiedActive = 0;
    bool resultsFile = false;               // restored from a results file: refuses to cycle
    std::array<double, 4> injectionReference{};
    double maxSpringLength = 0.0;           // m, restored with the lattice
};

// The phases of a cycle step, in the order a step runs them, as a cycle observer sees them.
enum class CyclePhase {
    StepBegin,          // the step count was incremented
    Fluid,              // fluid flow (full network or simplified cluster logic)
    Thermal,            // heat conduction sub-steps
    ForceDisplacement,  // spring forces and breakage
    NodeForceExchange,  // node forces exchanged between MPI processes
    Motion,             // node motion
    SubLattice,         // the sub-lattice passes
    TimeAdvance,        // simulated time advanced by the step's time step
    PlatenVelocities,   // prescribed platen velocities of a calibration run
    HistorySample,      // histories sampled
    StepEnd             // the step is over, before its cancellation poll
};

// Watches a cycle call phase by phase (diagnostics and tests); called on the cycling thread.
class ICycleObserver {
public:
    virtual ~ICycleObserver() = default;
    // phase has just run (StepBegin: just begun) in step of the current cycle call.
    virtual void phaseDone(CyclePhase phase, unsigned int step) = 0;
};

class Global final : public IGlobal {
public:
    // The current model of the process; null while none exists.
    static Global* instance;

    // How far the model's build got.  A model whose build was cancelled or failed is never
    // cycled: it holds only part of what the description asks for.
    enum class BuildState {
        NotBuilt,   // constructed; parts may be added by hand (tests) or by a restore
        Building,   // init is running
        Built,      // init finished every step
        Cancelled,  // the user cancelled init
        Failed      // a step of init threw
    };
    // Message returned by init when the user cancelled the build.
    static constexpr const char* kBuildCancelled = "Cancel by user";

    // Installs the facade's model factory hooks so that the facade creates a Global (and sets
    // the current-model slot through Global::instance).  The program calls it once at start-up.
    static void registerWithFacade();

    // A model with every value at its default, reporting to output (not owned), made the
    // current model.  Throws kavoro::Exception "Global is a singleton class, cannot be
    // instanciated more than once!" when a model exists; the existing one stays current.
    explicit Global(kavoro::IKernelOutput* output);
    // Releases the model's parts in a fixed order with a progress report for each, and
    // clears the current-model slot.
    ~Global() override;
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    // ---- IGlobal ----
    double simulationTime() const override { return values_.simulationTime; }
    unsigned long stepCount() const override { return values_.stepCount; }
    // Fluid steps done beside the motion of the step before them (runFluidStepAhead), over
    // the model's life.
    std::uint64_t fluidStepsAhead() const { return fluidStepsAhead_; }
    bool allowGuiAcess() const override { return values_.guiAccess; }
    void setAllowGuiAcess(bool allow) override { values_.guiAccess = allow; }
    double getResolution() const override { return values_.latticeConstants[DriverValues::kResolution]; }
    // The model's lattice, null until createLattice made one.
    ILattice* L() const override;
    // The sub-lattice while it is active, else null.
    ISubLattice* getSubLattice() const override;
    // A rebuild moves the sub-lattice object to the new model (recreateModelObjects); what a
    // model still holds when it is deleted goes with it, so there is nothing to release.
    void releaseSubLattice() override {}
    // True while the model has a sub-lattice that is in use (its zones may switch on).
    bool subLatticeActive() const override;
    bool hasFluidNetwork() const override { return fluidNetwork_ != nullptr; }
    bool restoredFromResultsFile() const override { return values_.resultsFile; }
    // The network's fluid time step (s); 0 without a network.
    double fluidTimeStep() const override;
    // The fracture fluid network, null when the model has none.
    FluidJoint* fluidNetwork() const { return fluidNetwork_.get(); }

    // Builds the running model from model (not owned; it must outlive the model) in the fixed
    // order of the build steps, searching brickDirectory first for the node brick; with
    // skipSubLattice the sub-lattice is not made.  Returns null when every step ran, or
    // kBuildCancelled when the user cancelled (the model is then left part-built and marked
    // Cancelled).  A refused step throws kavoro::Exception and leaves the model Failed.  The
    // wait notice shown meanwhile is down on every path.
    const char* init(ModelData* model, bool calibrationRun, const QString& brickDirectory,
                     const std::vector<ResolutionSpecification>& resolutionDomains, bool skipSubLattice) override;
    // applyRunSettings, for the facade.
    void updateRunParameters(ModelData* data, bool calibration, bool keep) override {
        applyRunSettings(data, calibration, keep);
    }
    // Hands lattice constants 5, 15, 16, 9 and the resolution to the spring model the
    // description names, as its parameters 1 to 5; nothing when no such model is loaded.
    void configureSpringModel(ModelData* model) override;
    // Advances the model by span simulated seconds, step by step, each step running fluid,
    // thermal and mechanical parts, time advance, platens and history sample in that order;
    // ends early and quietly when the user cancels.  Throws kavoro::Exception for a model
    // without a lattice or whose build did not finish, for an option whose part this version
    // cannot run, and when a step would not advance the time.
    void cycle(const double& span, const double& convergenceFactor, bool matrixFlow, bool mechanical, bool elastic,
               bool fluid, bool simplified, bool pressureGradient, bool thermal) override;
    // Saves the whole model into the model-state archive, or restores it into this newly
    // constructed model, in the file's fixed order: the driver's values, the lattice (with its
    // boreholes, clusters, events and recent breaks), the fluid network, the histories, the
    // material records, the wellbore flow container behind its flag and the sub-lattice; a
    // restore then rebuilds what is derived (export grid, cluster links, cluster volume sums
    // and history views, history references, spring model).  data is the model description of
    // the dataset (required).  Returns the file's major version.  Refuses (kavoro::Exception)
    // a model decomposed over MPI processes, on every process, before anything is
    // transferred.  A failed restore throws and leaves the model Failed: it is never cycled,
    // and its owner deletes it.
    unsigned int archive(ModelData* data, Archive& archive) override;
    // The driver's own values of its model-state block, after the major version and the
    // results flag, in file order: written, or read (the material table is then replaced by
    // as many default records as the file counts; more than 100000 or fewer than 0 are
    // refused with kavoro::Exception).  Values added after restoredMajorVersion are skipped.
    void archiveDriverValues(Archive& ar, int restoredMajorVersion);
    // The material records of the block; the Carter coefficients only after minor version 6.
    void archiveMaterials(Archive& ar, int restoredMinorVersion);
    // Refills list with, for every node of this lattice in node order, the nearest node of
    // other's lattice in each of the eight octants around it (index -1 and the largest double
    // where an octant has none), sorted by distance; the candidates are the nodes of other's
    // bucket cells within 1.05 resolutions of the current model.  Throws kavoro::Exception
    // "'createClosetNeighborList()' buffer overflow!" at 100000 candidates for one node.
    void createClosetNeighborList(ClosestNeighborList& list, const ILattice* other) override;
    // Sets every node's total displacement to the inverse-distance mean (weights capped at
    // 10000) of its listed previous nodes', leaving out nodes frozen as loose and nodes moved
    // more than five times their neighbours' mean; a node with no usable entry keeps its own.
    void interpolateDisplacements(const ILattice& previous, const ClosestNeighborList& list);
    // Carries old's state over to this newly built model (modelrecreation.cpp): node
    // displacements interpolated through list, the cracks and fluid state of the springs
    // (Lattice::transferState, with the end nodes' clusters), the spring forces of the carried
    // displacements, the borehole nodes' concentrations, the springs' bulk factors, copies of
    // old's acoustic-emission events, and old's sub-lattice object.  The relaxation grid is not
    // read; transfer is handed on.  The GUI may not read the model meanwhile; access is
    // allowed again when it ends, also by an exception, which leaves done what was done.
    // Refuses (kavoro::Exception) an old model of another kind or either model without lattice.
    void recreateModelObjects(IZoneGrid* relaxationGrid, IGlobal* old, const double& transfer,
                              ClosestNeighborList& list) override;
    // The same for a model built over an initial state taken from previous: displacements,
    // cracks and fluid state without the clusters, spring forces and bulk factors; previous
    // keeps its events and sub-lattice, and the GUI is not given events meanwhile.
    void recreateAfterRestore(IZoneGrid* relaxationGrid, IGlobal* previous, const double& transfer,
                              ClosestNeighborList& list) override;
    // takeRunState with from's driver; refuses (kavoro::Exception) a model of another kind.
    void copyRunState(IGlobal* from, bool move) override;
    // Sets the time step, the lattice's step and the mechanical step to the lattice's critical
    // step, times 1.08 unless unscaled; a lattice without stiffness sets only the mechanical
    // step, to 0.  Refuses (kavoro::Exception) while there is no lattice.
    void updateTimestep(bool unscaled) override { computeTimestep(unscaled); }
    // updateTimestep, returning the step it computed (s; not above 0 when none).
    double computeTimestep(bool unscaled);
    // The clocks (s of simulation time) and step lengths (s) of the matrix-flow and
    // heat-conduction sub-steps, which the lattice keeps; 0, and setting nothing, while there
    // is no lattice.  The model-state file saves and restores them through these.
    double matrixFlowTime() const;
    void setMatrixFlowTime(double time);
    double matrixFlowTimestep() const;
    void setMatrixFlowTimestep(double dt);
    double thermalTime() const;
    void setThermalTime(double time);
    double thermalTimestep() const;
    void setThermalTimestep(double dt);
    void excavate(ModelData* data) override;

    // Changes of the lattice between two phases (phasechanges.cpp): each forwards to the
    // lattice with the model's own wellbore flow; without a lattice they do nothing, answer
    // false, 0 or a text that says so.
    void removeCore(bool openHoleSegments, bool perforationTunnels) override;
    void removeCoreFromBoreholes(ModelData* data) override;
    void installLiner(const QString& linerMaterial, const QString& cementMaterial, int* segments, int* innerSprings,
                      int* interfaceSprings) override;
    int restoreSlippedJointStrength() override;
    bool injectDiversionBalls(int balls, QStringList& messages) override;
    bool removeDiversionBalls(QStringList& messages) override;
    QString applyBuiltInDepletion(const ModelData& data) override;
    QString applyDepletionFromFiles(const double& initialPressure,
                                    const QVector<QPair<kavoro::Cube<double>, double>>& zones, int nx, int ny,
                                    double dx, double dy, double dz, const kavoro::Cube<double>& gridExtent,
                                    const kavoro::Cube<double>& applyExtent) override;
    bool applyProppantFines(const double& finesVolume, QString& message) override;
    bool applyProppantConcentration(bool allFluidJoints, const QString& jointSets, int mode, const double& value,
                                    bool countScreenedAsExceeding, QString& message) override;

    // Without a fluid network: an empty message, nothing changed.
    QString resetPressure(bool first, bool byElevation, unsigned int mode, bool fourth, const QString& name,
                          const double& gradient, const double& pressure, const double& elevation) override;
    // Without a sub-lattice: false.
    // Switches the sub-lattice zones that meet box on or off; false without an active
    // sub-lattice or when box does not lie inside the sub-lattice grid on every axis.
    bool activateSBZones(bool activate, const kavoro::Cube<double>& box) override;

    // ---- Build ----
    BuildState buildState() const { return buildState_; }
    // Copies the description's run settings into the model, converted to SI; with
    // keepLiveSwitches "allow aperture change" and "acoustic emission active" stay as they are.
    void applyRunSettings(ModelData* model, bool calibrationRun, bool keepLiveSwitches);
    // Takes over previous's clock, counters and time steps; with takeHistories also its
    // histories (previous keeps an empty container) and its simplified-logic state.
    void takeRunState(Global& previous, bool takeHistories);

    // ---- Simplified cluster logic ----
    // Its stage records, built at initialisation from the boreholes and the lattice's clusters.
    const SimplifiedLogic& simplifiedLogic() const { return *simplifiedLogic_; }
    SimplifiedLogic& simplifiedLogic() { return *simplifiedLogic_; }

    // ---- Wellbore flow and perforation clusters (wellboresetup.cpp) ----
    // The wellbore flow of the model, null when no borehole is pumped or the model has no
    // fluid network.
    FluidBHContainer* getFBoreholeContainer() const { return boreholes_.get(); }
    // The per-cluster volume sums of the fluid network, shared by the cycle, the simplified
    // logic and the cluster histories; null without a fluid network.
    ClusterVolumeSums* clusterVolumeSums() const { return clusterSums_.get(); }
    // Builds the wellbore flow of model over the lattice's clusters, registers the fluid
    // joints of every cluster a borehole node serves (initial pressure: the node's), warns
    // once about clusters with too few fluid joints to carry a meaningful pressure, and
    // initialises the flow when a borehole feeds clusters.  Needs the lattice and the fluid
    // network; returns the container (null when no borehole qualified).
    FluidBHContainer* createBoreholeFlow(ModelData* model);
    // Adds the fluid joints of springs (a cluster's inside or crossing springs) to cluster
    // (kind 0 only) with pressure (Pa) as their initial state, and ties the springs' end nodes
    // to the cluster; with "preserve inner cluster spring intact" the springs become
    // unbreakable.
    void registerClusterFluidJoints(double pressure, Clust& cluster, const QVector<ISpring*>& springs,
                                    bool crossing);
    // Links every owned pipe of network with an end joint inside a kind-0 cluster to that
    // cluster, and counts the pipes with exactly one such end as the cluster's boundary pipes.
    void linkPipesToClusters(FluidJoint& network);
    // Every cluster's mean, largest and count of the apertures of the owned, active joints of
    // the springs it claimed; the first mean above 0 is kept as the initial one, the largest
    // mean as the maximum.
    void updateClusterApertureAverages();
    // updateClusterApertureAverages over the given clusters of network's lattice.
    static void averageClusterApertures(FluidJoint& network, const std::vector<Clust*>& clusters);

    // ---- Export grid ----
    // The export grid; exists from construction on, empty until reset.
    const IGrid* getExportGrid() const;
    // Rebuilds the export grid over model's box with zones of its "grid edge", mapping the
    // lattice springs and not the nodes; then the sub-lattice export grid, when one was made
    // and the sub-lattice object still exists.
    void resetExportGrid(ModelData* model);
    // Empties the export grid's zones (before the springs they list are destroyed).
    void clearExportGrid();

    // ---- Histories ----
    // The model's histories; they exist from construction on.
    DriverHistories& histories() { return *histories_; }
    // The history records for the kernel and the GUI.
    const IHistoryContainer& getHistoryContainer() const;

    // ---- Cycle ----
    // Watches the phases of every later cycle call (not owned; null for none).
    void setCycleObserver(ICycleObserver* observer) { observer_ = observer; }
    // The timing report of the phase timers, which it resets (see printTimingReport in
    // timingreport.h); every process of an MPI run must call it.
    void printTimingReport(const IMPIDomain* domain) const;

    // ---- Values ----
    // Every value of the model; the model's operations keep them consistent.
    const DriverValues& values() const { return values_; }
    DriverValues& values() { return values_; }
    // The output sink, not owned; may be null.
    kavoro::IKernelOutput* output() const { return output_; }
    // Sets the lattice node spacing (m), which the node brick determines.
    void setResolution(double resolution) { values_.latticeConstants[DriverValues::kResolution] = resolution; }
    // The first of the lattice calibration constants.
    const double* getLatticeConstants() const { return values_.latticeConstants.data(); }
    // The proppant record of the slurry rheology.
    const DriverValues::Proppant* getProppantProperties() const { return &values_.proppant; }
    // Particle density of the proppant (kg/m3, lb/ft3 with imperial).
    double getProppantDensity(bool imperial) const;
    const kavoro::DVect& getModelBoxMin() const { return values_.modelBoxMin; }
    const kavoro::DVect& getModelBoxMax() const { return values_.modelBoxMax; }
    // Settings read by the fluid-joint update and the lattice's loose-node handling; the
    // references stay valid for the model's life and show later changes.
    const double& getFluidJointFactor() const { return values_.fluidJointFactor; }
    const double& getCavitationPressure() const { return values_.cavitationPressure; }
    const int& getLooseNodeCriterion() const { return values_.looseNodeCriterion; }
    const double& getLooseNodeApertureLimit() const { return values_.looseNodeApertureLimit; }
    const double& getShearVolumeThreshold() const { return values_.shearVolumeThreshold; }
    const double& getSimulationTime() const { return values_.simulationTime; }
    // Run settings the kernel changes between the phases of a batch item.
    void setSimulationTime(const double& time) { values_.simulationTime = time; }
    void setFluidTimestepFactor(const double& factor) { values_.fluidTimeStepFactor = factor; }
    void setFluidMaxTimestep(const double& step) { values_.maxFluidTimeStep = step; }
    void setPressureDropRelaxationFactor(const double& factor) { values_.pressureDropRelaxationFactor = factor; }
    void setSimplifiedRelaxationFactor(const double& factor);
    bool allowApertureChange() const { return values_.allowApertureChange; }
    void setAllowApertureChange(bool allow) { values_.allowApertureChange = allow; }
    bool microseismicityActive() const { return values_.microseismicityActive; }
    void setMicroseismicityActive(bool active) { values_.microseismicityActive = active; }

    // ---- Material table ----
    // Rebuilds the material table from the description's rocks and informs the output sink
    // about materials in use whose anisotropy the lattice cannot represent well.
    void buildMaterialTable(ModelData* model);
    const std::vector<MaterialRecord>& materials() const { return materials_; }
    // Replaces the material table, for a lattice assembled by hand rather than from a model.
    void setMaterials(std::vector<MaterialRecord> table) { materials_ = std::move(table); }
    int materialCount() const { return static_cast<int>(materials_.size()); }
    // Values of material record index (0 <= index < materialCount()).
    const char* getMaterialName(int index) const { return material(index).name.c_str(); }
    const double& getMaterialTensileStrength(int index) const { return material(index).tensileStrength; }
    const double& getMaterialUcs(int index) const { return material(index).ucs; }
    // The record's bulk modulus, which the table hands out as its Young's modulus.
    const double& getMaterialYoungsModulus(int index) const { return material(index).youngsModulus; }
    const double& getMaterialFractureToughness(int index) const { return material(index).fractureToughness; }
    const double& getMaterialDensity(int index) const { return material(index).density; }

    // ---- Frames ----
    // Model to world coordinates and back, in place, when apply is set.
    void modelToWorld(kavoro::DVect& p, ModelData* model, bool apply) const;
    void worldToModel(kavoro::DVect& p, ModelData* model, bool apply) const;

    // ---- Model box, rollers and resolution domains ----
    // Appends a cylinder domain around every lined borehole segment whose liner resolution is
    // finer than the model's.
    void addLinerResolutionDomains(ModelData* model, std::vector<ResolutionSpecification>& domains) const;
    // Sets the model, lattice and Voronoi boxes and the six boundary rollers of a cube model,
    // links the collected regions into the exclusion list, sorts domains finest first and adds
    // the exclusion region of every domain finer than the model.  domains must outlive the
    // exclusion list: its regions refer to their records.
    void setUpModelBox(ModelData* model, std::vector<ResolutionSpecification>& domains);
    // Sets the smallest principal stress acting at the perforation clusters: the far field's,
    // lowered to a stressed seam's own smallest stress when a cluster lies inside that seam.
    void findMinimumStressAtBoreholes(ModelData* model);
    // Regions collected for the exclusion list (not owned: the list owns them once linked).
    const std::vector<Exclude*>& excludeVector() const { return excludeVector_; }
    // The exclusion regions the lattice builders consult; only while hasExcludes().
    const ExcludeContainer& excludes() const { return *excludes_; }
    // True (1) when no lattice node may be made at point: a region of the exclusion list keeps
    // it out (see ExcludeContainer::isExcluded; flags collects every region's bits up to
    // there), or it lies outside the Voronoi box, whose faces belong to the box.  A NaN
    // coordinate counts as outside.
    int isExcluded(const kavoro::DVect& point, quint64& flags, double tolerance, const void* ownerTag) const;
    // Links every collected region, in collection order, at the head of the exclusion list
    // (the last collected comes first); the list owns them afterwards.
    void linkExcludeVector();
    // Deletes the exclusion list with all its regions; the model has none afterwards.
    void deleteExcludes();
    // True while the model holds an exclusion list (from construction to the end of init).
    bool hasExcludes() const { return excludes_ != nullptr; }
    // The unit normal (sin dip sin dd, sin dip cos dd, cos dip) of a plane of that dip and dip
    // direction (radians).
    static kavoro::DVect dipDDToNormal(const double& dip, const double& dipDirection);
    // A point of the plane through pointOnPlane with normal, inside the model box along the
    // two axes the plane is least steep to, from two draws of the process's generator.
    kavoro::DVect randomPointOnPlane(const kavoro::DVect& pointOnPlane, const kavoro::DVect& normal) const;
    // The exclusion region the seam describes (owned by the caller), or null for a seam that
    // describes none; sets the seam's excavation state to 2 (excavated).
    std::unique_ptr<Exclude> seamExclusionRegion(ModelData* model, Seam* seam) const;
    // True when the plane through point with normal misses the lattice box (all its corners
    // lie on one side, a corner on the plane counting with the far side).
    bool planeMissesLatticeBox(const kavoro::DVect& point, const kavoro::DVect& normal) const;

    // ---- Lattice ----
    // Replaces the model's lattice (deleting the previous one) by a new empty one reporting
    // to the model's output sink, and returns it; the model owns it.
    Lattice* createLattice();
    // The model's lattice, null while none was created.
    Lattice* lattice() const { return lattice_.get(); }

    // ---- Sub-lattice ----
    // The sub-lattice object, null until the build or a restore made one; it exists (inactive)
    // also when the description asks for none.
    SBLattice* subLattice() const { return subLattice_.get(); }
    // Makes the model's sub-lattice object from model's sub-lattice settings and, when model
    // asks for an active sub-lattice, builds its grid over the lattice ("Creating
    // Sub-Lattice", under the wait notice "Initializing sub-lattice grid"): the lattice's
    // rotation switch, zones, nodes and connectivity graph, every zone off.  A failure of the
    // grid build passes to the caller.
    void createSubLattice(ModelData& model);

    // ---- MPI ----
    // Width of the ghost margin around a process box for lattice nodes (m): the facade's
    // explicit width when positive; else 0 without an MPI domain; else twice the maximum
    // spring length when known; else 3 (Voronoi) or 2 resolutions.
    double getGhostWidth() const;
    // Width of the ghost margin for the sub-lattice (m): the largest spring length when the
    // lattice's description asks for a sub-lattice (no sub-lattice object exists yet), else 0.
    double getSubLatticeGhostWidth() const;
    // The margins a process box keeps when the model is cut to it: ghostWidth for the
    // lattice's ghosts and, when the lattice's description asks for a sub-lattice, the nodes
    // within the sub-lattice margin, which the sub-lattice's zones reach.
    didodave::ShrinkMargins shrinkMargins(double ghostWidth) const;

    // ---- Values the running-model interface hands out ----
    // The sub-lattice object's resolution (m); the lattice's while no sub-lattice object exists.
    double getSubLatticeResolution() const;
    // Confined modulus of the packed proppant (Pa): the wellbore flow container's when the
    // model has one, else the driver's copy.
    double getPackedProppantModulus() const;
    // The wellbore flow container's full-flow switch: the boreholes carry the pumped fluid to
    // the clusters in every fluid sub-step while it is on, and the clusters inject straight
    // into their fluid joints while it is off.  True without a container.
    bool isFullFlowLogicActive() const;
    // Flips the container's full-flow switch; nothing without a container.
    void toggleFullFlowLogic();
    // The fracture fluid network as the kernel and the plot items read it; null without one.
    const IFJointContainer* getFJointContainer() const;
    // The export grid of the sub-lattice: made on the first call (zones of the model's "grid
    // edge" over the box of the model the lattice keeps, with every spring of every
    // sub-lattice zone), the same grid afterwards.  Refuses (kavoro::Exception) a model
    // without a sub-lattice object or without a lattice description.
    const IGrid* getSubLatticeExportGrid();
    // Refreshes the sub-lattice from the lattice, or resets it with mode; both do nothing
    // unless the sub-lattice is active.
    void updateSubLattice();
    void resetSubLattice(int mode);
    // Reloads the wellbore flow container's conductivity curves of the proppant named
    // proppantName from the model the lattice keeps; nothing without a container.
    void resetConductivityCurves(const char* proppantName);
    // Selects the fluid named fluidName: writes it into model's "Fluid Type" and has the
    // fluid network rebuild its fluid records from model.  Refuses (kavoro::Exception) a model
    // without fluid network.
    void switchFluidType(const char* fluidName, ModelData* model);
    // The Carter leak-off coefficient (m/s^0.5) and spurt loss (m) the fluid network uses for
    // a fluid joint on spring: the means of the end nodes' materials when either end carries
    // the own-leak-off mark, else the values of the network's model fluid.  Refuses
    // (kavoro::Exception) a model without fluid network.
    void fjointMaterialPair(const SpringML& spring, double* leakoffCoefficient, double* spurtCoefficient) const;
    // Starts the injection bookkeeping anew: value becomes the injection target, the injected
    // fraction 0, and the viscosity of the network's model fluid both the start and the
    // current reference (and the average viscosity); without a fluid network the references
    // stay.
    void setInjectionReference(const double& value);
    // Forgets the map of getClusterBoundaryPipes, which the next call builds again: the
    // operations that delete pipes (excavation, the cut of a model into a process's box) call it,
    // so that the map never holds a pipe that is gone.
    void forgetClusterBoundaryPipes() {
        clusterBoundaryPipes_.clear();
        clusterBoundaryPipesBuilt_ = false;
    }
    // The pipes that cross each cluster's boundary, in the order of the network's pipe list,
    // by the cluster they cross into.  Built from the fluid network on the first call after
    // initialisation and kept unchanged from then on (until
    // forgetClusterBoundaryPipes); empty without a network.
    const QHash<const ICluster*, std::vector<IPipe*>>& getClusterBoundaryPipes();

private:
    const MaterialRecord& material(int index) const { return materials_[static_cast<std::size_t>(index)]; }
    // Appends the six rollers on the faces of the model box of length, height and width (m) to
    // the collected regions; setUpModelBox links them into the exclusion list, which owns them.
    void addBoundaryRollers(double length, double height, double width, bool rollerFarField, double bandWidth);
    // The blocks of archive in file order, without the clean-up of a failed restore.
    unsigned int archiveModel(ModelData& model, Archive& ar);
    // A new, inactive sub-lattice object; the process-wide event-id and cluster-mark counters,
    // which a new lattice resets, keep their values.
    void makeSubLatticeObject();
    // Throws the refusal of an operation that needs the lattice, called before the model was built.
    [[noreturn]] static void refuseWithoutLattice(const char* operation);
    // Rebuilds grid as the sub-lattice export grid of model (modelinterface.cpp).
    void fillSubLatticeExportGrid(Grid& grid, ModelData& model);

    // ---- Build steps (modelinit.cpp) ----
    // The build steps after the lattice object exists; false when the user cancelled.
    bool buildLattice(ModelData& model, bool calibrationRun, const QString& brickDirectory,
                      std::vector<ResolutionSpecification>& domains, int mainMaterial, bool skipSubLattice);
    // The set-up of the built lattice: its joints, properties, in-situ stress, clusters, fluid
    // network and histories (all but the sub-lattice); false when the user cancelled.
    bool setUpLattice(ModelData& model, bool calibrationRun);
    // Builds the fracture fluid network on the finished lattice and takes over the proppant
    // settings.
    void buildFluidNetwork(ModelData& model);
    // Sets up the node bucket over the box the lattice array will fill.
    void setUpNodeBucket(const ModelData& model);
    // A model each process of a decomposition built for its own box and margin is cut down to
    // its box and ghosts, as a restore keeps them, and takes the values of the whole model
    // where the build reckoned them from its part.  Collective.
    void cutDistributedBuild();
    // The critical time step after the springs have their properties; the default stays when
    // the lattice gives none.
    void setCriticalTimestep(bool useVoronoi);

    // ---- Cycle parts (maincycle.cpp) ----
    // One step's mechanical part (fluidTime: the fluid time of the step, s); with the
    // simplified logic the mechanics repeat until its volume balance holds, and the logic
    // finishes the step.  False when the user cancelled inside it.
    // beside, when set, is done by the calling thread while the pool moves the nodes.
    bool runMechanicalPart(bool fluid, bool simplified, double fluidTime, const std::function<void()>& beside);
    // Hands the run parameters a run may have changed to the fluid network's settings.
    void refreshFlowSettings();
    // The fluid network's preparation at the start of a cycle with fluid flow, and, the first
    // time, the flow passes that settle its pressures until the imbalance of the held-pressure
    // joints is at most convergenceFactor.
    void initialiseFluidFlow(double convergenceFactor, bool mechanical);
    // The reference fluid step (s) the sub-step count is measured against; the first cycle with
    // fluid steps fixes its scale.
    double referenceFluidStep(bool fluidSteps);
    // One full-flow fluid step with its sub-steps; returns the fluid time it covers (s).
    double runFullFlowStep(double referenceStep, bool mechanical);
    // Whether the steps of a cycle call may have the calling thread do the next step's fluid
    // step while the pool's services move the nodes (runMechanicalPart): nothing between one
    // step's motion and the next step's fluid step reads or writes what either of them does.
    // For the call (with full flow and mechanics, and neither thermal, matrix flow nor a
    // platen): a pool with services, and no cycle observer, desktop program (whose readers
    // come in at the poll) or several processes.
    bool fluidStepAheadPossible() const;
    // For the step in progress of such a call: no thermal, micro-seismicity or active
    // sub-lattice, no history record taken, and a network small enough that its loops run
    // on the calling thread anyway (so that they lose nothing inside the motion's run).
    bool fluidStepAheadAllowed() const;
    // The next step's cluster conditions (without a wellbore) and full-flow step, as that step
    // would run them, ahead of it: the step count and start time they read are the next
    // step's while they run.  Returns its fluid time (s).
    double runFluidStepAhead(double nextTime, double referenceStep, bool mechanical, bool wellbore);
    // Matrix pore-pressure sub-steps (diffusioncycle.cpp) until the matrix-flow clock
    // reaches time, each at most ten fluid steps dt long; false when the user cancelled.
    bool runMatrixFlowSubSteps(double time, double dt);
    // Heat-conduction sub-steps until the thermal clock reaches the simulation time.
    void runHeatConduction();
    // The thermal start of the lattice: every spring at the rock temperature, the thermal
    // step from the lattice, the thermal clock at the simulation time.
    void setUpHeatConduction();
    // The simplified cluster logic's reach into the model for the current step.
    SimplifiedStepContext simplifiedContext();
    // One fluid step of the simplified cluster logic; returns the fluid time it covers (s).
    double runSimplifiedStep();
    // The borehole steps, their proppant passes and the history accumulation of one fluid
    // sub-step at time t (s) of length dt (s).
    void runBoreholeSubStep(double t, double dt);
    // The clusters of the lattice in list order.
    std::vector<Clust*> clusterList() const;
    // Every spring takes up the elastic force of its end nodes' total displacements
    // (Lattice::loadVoronoiSprings over the spring list on the thread pool).
    void loadSpringsWithDisplacements();
    void notify(CyclePhase phase) const {
        if (observer_) observer_->phaseDone(phase, values_.stepCount);
    }

    DriverValues values_;
    kavoro::IKernelOutput* output_ = nullptr;          // not owned
    std::vector<MaterialRecord> materials_;
    std::unique_ptr<ExcludeContainer> excludes_;       // owned; consulted while the lattice is built
    std::unique_ptr<Lattice> lattice_;                 // owned; null until createLattice
    std::unique_ptr<DriverHistories> histories_;       // owned; made by the constructor
    std::unique_ptr<Grid> exportGrid_;                 // owned; made by the constructor
    std::unique_ptr<FluidJoint> fluidNetwork_;         // owned; null without "fluid flow option"
    std::unique_ptr<SimplifiedLogic> simplifiedLogic_; // owned; stage records of the cluster logic
    std::unique_ptr<FluidBHContainer> boreholes_;      // owned; null without a pumped borehole
    std::unique_ptr<ClusterVolumeSums> clusterSums_;   // owned; with the fluid network
    std::unique_ptr<ClusterHistorySystem> clusterHistories_; // owned; what cluster histories read
    std::unique_ptr<SBLattice> subLattice_;            // owned; null until built or restored
    std::unique_ptr<Grid> subLatticeExportGrid_;       // owned; null until first requested
    // The boundary pipes by cluster, kept from the first request until the next init.
    QHash<const ICluster*, std::vector<IPipe*>> clusterBoundaryPipes_;
    bool clusterBoundaryPipesBuilt_ = false;
    std::vector<Exclude*> excludeVector_;              // not owned; the regions handed to excludes_
    BuildState buildState_ = BuildState::NotBuilt;
    ICycleObserver* observer_ = nullptr;               // not owned
    bool cycleMatrixFlow_ = false;                     // the matrix-flow option of the running cycle call
    int cycleProgress_ = 0;                            // the percentage the running cycle call last reached
    std::uint64_t fluidStepsAhead_ = 0;                // see fluidStepsAhead
    // MPI datatype of a fixed 128-character name exchanged between processes; made only
    // while MPI runs.
    struct NameType;
    std::unique_ptr<NameType> nameType_;
};

} // namespace voduzavavedur
