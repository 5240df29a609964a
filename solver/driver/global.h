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

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class Exclude;
class ExcludeContainer;
class Lattice;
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
    // Parameters of the simplified cluster-level injection logic.
    struct SimplifiedLogic {
        double relaxationFactor = 1.0;
        double maxUnbalancedVolume = 0.05;
        int mechanicalStepsPerStep = 5;
        double fluidVelocityFactor = 1.0;
    } simplifiedLogic;
    bool elasticOnly = false;
    bool carterLeakOff = false;
    int simplifiedActive = 0;
    bool resultsFile = false;               // restored from a results file: refuses to cycle
    std::array<double, 4> injectionReference{};
    double maxSpringLength = 0.0;           // m, restored with the lattice
};

class Global final : public IGlobal {
public:
    // The current model of the process; null while none exists.
    static Global* instance;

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
    bool allowGuiAcess() const override { return values_.guiAccess; }
    void setAllowGuiAcess(bool allow) override { values_.guiAccess = allow; }
    double getResolution() const override { return values_.latticeConstants[DriverValues::kResolution]; }
    // The model's lattice, null until createLattice made one.
    ILattice* L() const override;
    // No sub-lattice can be built yet: always null, and there is nothing to release.
    ISubLattice* getSubLattice() const override { return nullptr; }
    void releaseSubLattice() override {}
    bool subLatticeActive() const override { return false; }
    // No fluid network can be built yet: false.
    bool hasFluidNetwork() const override { return false; }
    double fluidTimeStep() const override { return 0.0; }

    // The operations below need the lattice, the fluid network or the histories, which this
    // model driver cannot make yet: each throws kavoro::Exception saying so.
    const char* init(ModelData* data, bool calibration, const QString& applicationDir,
                     const std::vector<ResolutionSpecification>& resolution, bool rebuild) override;
    void updateRunParameters(ModelData* data, bool calibration, bool keep) override;
    void configureSpringModel(ModelData* data) override;
    void cycle(const double& time, const double& fluidInitConvergence, bool matrixFlow, bool mechanicalActive,
               bool elasticMode, bool fluidActive, bool simplifiedActive, bool simplifiedPressureGradient,
               bool thermalActive) override;
    unsigned int archive(ModelData* data, Archive& archive) override;
    void createClosetNeighborList(ClosestNeighborList& list, const ILattice* other) override;
    void recreateModelObjects(IZoneGrid* relaxationGrid, IGlobal* old, const double& transfer,
                              ClosestNeighborList& list) override;
    void recreateAfterRestore(IZoneGrid* relaxationGrid, IGlobal* previous, const double& transfer,
                              ClosestNeighborList& list) override;
    void copyRunState(IGlobal* from, bool move) override;
    // Sets the time step, the lattice's step and the mechanical step to the lattice's critical
    // step, times 1.08 unless unscaled; a lattice without stiffness sets only the mechanical
    // step, to 0.  Refuses (kavoro::Exception) while there is no lattice.
    void updateTimestep(bool unscaled) override;
    void excavate(ModelData* data) override;

    // Without a fluid network: an empty message, nothing changed.
    QString resetPressure(bool first, bool byElevation, unsigned int mode, bool fourth, const QString& name,
                          const double& gradient, const double& pressure, const double& elevation) override;
    // Without a sub-lattice: false.
    bool activateSBZones(bool, const kavoro::Cube<double>&) override { return false; }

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
    void setSimplifiedRelaxationFactor(const double& factor) { values_.simplifiedLogic.relaxationFactor = factor; }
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
    // The exclusion regions the lattice builders consult.
    const ExcludeContainer& excludes() const { return *excludes_; }
    // True (1) when no lattice node may be made at point: a region of the exclusion list keeps
    // it out (see ExcludeContainer::isExcluded; flags collects every region's bits up to
    // there), or it lies outside the Voronoi box, whose faces belong to the box.  A NaN
    // coordinate counts as outside.
    int isExcluded(const kavoro::DVect& point, quint64& flags, double tolerance, const void* ownerTag) const;

    // ---- Lattice ----
    // Replaces the model's lattice (deleting the previous one) by a new empty one reporting
    // to the model's output sink, and returns it; the model owns it.
    Lattice* createLattice();
    // The model's lattice, null while none was created.
    Lattice* lattice() const { return lattice_.get(); }

    // ---- MPI ----
    // Width of the ghost margin around a process box for lattice nodes (m): the facade's
    // explicit width when positive; else 0 without an MPI domain; else twice the maximum
    // spring length when known; else 3 (Voronoi) or 2 resolutions.
    double getGhostWidth() const;

private:
    const MaterialRecord& material(int index) const { return materials_[static_cast<std::size_t>(index)]; }
    // Appends the six rollers on the faces of the model box of length, height and width (m) to
    // the collected regions; setUpModelBox links them into the exclusion list, which owns them.
    void addBoundaryRollers(double length, double height, double width, bool rollerFarField, double bandWidth);
    // Throws the refusal of an operation that needs parts this model driver cannot make yet.
    [[noreturn]] static void refuseWithoutLattice(const char* operation);

    DriverValues values_;
    kavoro::IKernelOutput* output_ = nullptr;          // not owned
    std::vector<MaterialRecord> materials_;
    std::unique_ptr<ExcludeContainer> excludes_;       // owned; consulted while the lattice is built
    std::unique_ptr<Lattice> lattice_;                 // owned; null until createLattice
    std::vector<Exclude*> excludeVector_;              // not owned; the regions handed to excludes_
    // MPI datatype of a fixed 128-character name exchanged between processes; made only
    // while MPI runs.
    struct NameType;
    std::unique_ptr<NameType> nameType_;
};

} // namespace voduzavavedur
