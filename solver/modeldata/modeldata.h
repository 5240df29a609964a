#pragma once
// The complete description of one model: material and schedule tables, the model block with
// its stresses, every list of elements and the run options.  GUI editors edit it, the
// data-file reader and writer fill and store it, the kernel checks it and the solver builds
// the running model from it.  All members are public and read and written directly.
//
// Units: page values and table records are held in the unit system that useFieldUnits selects
// (metric as commented, oil-field in brackets); nothing here converts.  The data-file item of
// a member is quoted where it differs from the member's name.
//
// Ownership: the description owns the joint sets, seams and CAD layers behind its pointer
// lists and deletes them through their virtual destructors when a list is cleared by reset()
// or destruction; dxfData is borrowed from the solver facade.  A description is not copyable:
// no caller copies one, and a copy would have to clone every owned element.

#include "facade/history.h"
#include "modeldata/boreholes.h"
#include "modeldata/designs.h"
#include "modeldata/domains.h"
#include "modeldata/jointsets.h"
#include "modeldata/materials.h"
#include "modeldata/schedules.h"
#include "modeldata/seams.h"
#include "modeldata/wellgeometry.h"
#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"
#include "pelmar005_64/accumulator.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class CADLayer;
class DXFData;

// Settings of the "fluids" page.
struct FluidSettings {
    // Order of the six model faces in the boundary-pressure arrays.
    enum Face : int { North = 0, South, East, West, Top, Bottom, FaceCount };

    QString fluidType = QStringLiteral("Water");          // "Fluid Type", a key of the fluid table
    QString baseFluidType = QStringLiteral("NONE");       // "NONE" for a single-fluid run
    QString highViscosityFluidType = QStringLiteral("YF125FlexD");
    std::array<bool, FaceCount> boundaryPressureActive{};  // "north checkbox" ... "bottom checkbox"
    std::array<double, FaceCount> boundaryPressure{};      // "north dsb" ... "bottom dsb", Pa [psi]
    double uniformPressure = 0.0;                          // "uniform pressure dsb", Pa [psi]
    double gradientPressure = 0.0;                         // Pa/m [psi/ft]
    double fluidResolution = 0.8;                          // "fluid resolution dsb", a factor
    double fluidCavitationPressure = 1000000.0;            // Pa [psi]
    bool applyPressureGradient = false;
    double pressureGradientElevation = 0.0;                // m [ft]
    int resetPressureType = 0;                             // bit value 1 fractures, 4 matrix
};

// Settings of the "proppant page".
struct ProppantSettings {
    double particleDiameter = 0.0;                         // mm [in]
    double particleDensity = 0.0;                          // kg/m3 [lb/ft3]
    double maxNoLoadPackingFraction = 0.0;                 // "volume fraction at max no-load packing"
    double packedProppantModulus = 0.0;                    // "confined modulus of packed proppant", MPa [psi]
    double screenOutRatio = 1.0;
    QVector<QPair<double, double>> conductivityVsStress;   // (conductivity, stress)
    QVector<QPair<double, double>> settlingVelocityVsConcentration;  // (settling velocity, concentration)
    int permeabilityCalculationMethod = 0;                 // 0 function of stress, 1 conductivity curves
    QString conductivityTableName;                         // a key of conductivityCurves
    int proppantViscosityEffect = 1;                       // "effect of prop on slurry viscosity": 0 none, 1 Keck, 2 Nolte
};

// Display colour of a cluster, each component 0 to 255.
struct ClusterColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;                                       // the table's "transparency"
};

class ModelData {
public:
    // Model types of the "modeltype" item.
    enum ModelType : int { OtherModel = 0, CubeModel = 1, LopBenchModel = 2 };

    // Every container empty and every option at its default.
    ModelData();
    ModelData(const ModelData&) = delete;
    ModelData& operator=(const ModelData&) = delete;
    // Deletes the owned joint sets, seams and CAD layers and asks dxfData, when set, to clear
    // itself; dxfData is never deleted.
    virtual ~ModelData();

    // Brings the description back to an empty model with the constructor's defaults, deleting
    // the owned elements and asking dxfData, when set, to clear itself (the pointer stays).
    // flowCalibrationFactors, clusterColors, userNotes, fileInformation,
    // preserveInnerClusterSprings and thermalActive keep their values.
    void reset();
    // Sets fluidSettings to its defaults ("Water", "NONE", "YF125FlexD", resolution 0.8,
    // cavitation pressure 1e6, everything else zero or false).
    void resetFluidDefaults();

    // Operations on a whole description, defined with the model-data services that implement
    // them (unit conversion, comparison, well building, resolution domains):
    // Converts the table records between metric and oil-field units (true: to oil-field).
    void convertTables(bool toFieldUnits);
    // Converts the values held outside the tables (the model block, stresses and run options)
    // the same way, so that together with convertTables a switch of the unit system keeps the
    // model the solver builds.  Neither reads nor changes useFieldUnits.
    void convertPageValues(bool toFieldUnits);
    // True when the other description has the same box, stresses and seam stresses; otherwise
    // false with a message naming the difference.
    bool checkGeometryandStress(ModelData* other, QString& message);
    // Smallest Young's modulus of the main rock and the seam materials (or the reference value), Pa.
    double smallestYoungsModulusFromModel() const;
    // Smallest Young's modulus over the rock table, in the table's unit; 0 for an empty table.
    double smallestYoungsModulusFromRockProps() const;
    // The finest of the model resolution and the domains' resolutions, in metres.
    double smallestResolution(bool imperial) const;
    // (stage name, start time as stored: s [min]) of every injection-rate row that names a
    // stage, boreholes in list order and rows in schedule order; empty without boreholes.
    QList<QPair<QString, double>> stageStartTimes() const;
    // Display text of a cluster key (1-based indices joined by "-").
    QString clusterDisplayName(const QString& key, int mode) const;
    // Places the clusters of the stages on the borehole's segments; -1 when a stage design is missing.
    int createBoreholeClusters(kavoro::IKernelOutput* output, const std::string& wellName,
                               QVector<StageMeasureDepth> stages,
                               QMap<QString, QPair<QString, QList<Segment>>>& segmentsByStage,
                               ZvBorehole& borehole);
    // Adds the resolution domains around the clusters of the stage map.
    void createResolutionDomain(const QString& wellName,
                                QMap<QString, QPair<QString, QList<Segment>>>& segmentsByStage,
                                bool usesGlobalCoordinate);
    // Appends up to layers nested domains around base to out.
    void addNestDomains(std::vector<ResolutionSpecification>& out, const ResolutionSpecification& base,
                        const double& resolutionFactor, const double& dimensionFactor, const int& layers,
                        const double& firstThickness) const;
    // Appends a copy of the domain to every simulation sequence.
    void appendToSimSequences(const ResolutionSpecification& domain);
    // Erases entry index of every simulation sequence's domain list that has one.
    void deleteVARFromSimSequences(int index);
    // Removes, from every well trajectory, the stage records that refer to the named stage design.
    void deleteWellGeometryStageRecords(const QString& name);
    // Replaces every statistical joint set by copies of the given sets, keeping the other kinds.
    void replaceStatJointSets(const std::vector<JointSetStat>& sets);

    // ---- Tables ----
    std::map<int, std::string> distributions;              // "distribution": names by 1-based position
    QMap<QString, StageDesign> stageDesigns;
    std::map<std::string, RockProperty> rockProperties;    // "rock"
    QMap<QString, QVector<ConductivityCurve>> conductivityCurves;  // by proppant name
    std::map<std::string, FluidProperty> fluidProperties;  // "fluid"
    std::vector<std::pair<double, double>> flowCalibrationFactors;  // (fluid resolution factor, factor), file order
    std::map<std::string, PumpingSchedule> pumpingSchedules;
    std::map<std::string, ClusterDesign> clusterDesigns;
    std::map<std::string, WellGeometry> wellGeometries;    // by well name
    QMap<QString, SimSequence> simSequenceTable;           // named sequence resources
    QVector<SimSequence> simSequences;                     // the model's sequences, in page order

    // ---- Model block ("mainrock") ----
    int modelType = OtherModel;
    QString mpiDomain;
    QString mpiDomainCommunicator;
    bool useCadLayers = false;                             // not in the data file; the lattice inserts cadLayers only when set
    kavoro::DVect referencePoint;                          // global east, north, up of the model origin, m [ft]
    QString springModel;                                   // spring model of the main block
    std::string material;                                  // main rock, a key of rockProperties

    // ---- Element lists ----
    std::vector<JointSet*> jointSets;                      // owned; never null
    std::vector<Seam*> seams;                              // owned; never null; position = seam index
    std::vector<History> histories;
    std::vector<ZvBorehole> boreholes;                     // 1-based position = borehole number in cluster keys
    std::vector<std::string> jointConditions;              // "joint condition" names, file order
    std::vector<ResolutionSpecification> resolutionSpecifications;
    std::vector<DepletionSpecification> depletionSpecifications;

    // ---- Stresses: (magnitude MPa [psi], dip direction, dip angle) ----
    kavoro::DVect stressTop;                               // xx, yy, zz, MPa
    kavoro::DVect stressBottom;                            // xx, yy, zz, MPa ("xx-Stress", ...)
    kavoro::DVect sigma1;
    kavoro::DVect sigma2;
    kavoro::DVect sigma3;
    double sigma1Gradient = 0.0;                           // MPa/m [psi/ft]
    double sigma2Gradient = 0.0;
    double sigma3Gradient = 0.0;

    // ---- Block geometry ----
    double length = 0.0;                                   // "length (L)", m [ft]
    double height = 0.0;                                   // "height (H)", m [ft]
    double width = 0.0;                                    // "width (W)", m [ft]
    double azimuth = 0.0;                                  // rotation about the vertical, degrees
    double modelResolution = 0.0;                          // "model resolution (cm)", cm [ft]

    // ---- Solution options, first part ----
    double fluidInitConvergenceFactor = 1.0;
    bool allowApertureChange = true;
    int applyApertureCap = 0;                              // 0 none, 1 fixed cap, 2 cluster average factor
    double clusterAverageCapFactor = 0.0;
    int clusterAverageUpdateInterval = 10;                 // steps
    int pressureDropUpdateInterval = 10;                   // steps
    double fixedApertureCap = 0.0;                         // m [in]
    int apertureCapEffect = 0;                             // 0 limit the flow rate, 1 no pressure drop
    double jointAngleTolerance = 10.0;                     // degrees; not in the data file
    int fluidTimeStepUpdateInterval = 1;                   // steps
    double fluidTimeStepFactor = 1.0;
    double simplifiedMaximumTimeStep = 1.0;                // s [min]
    double simplifiedRelaxationFactor = 1.0;
    double simplifiedMaximumUnbalancedVolume = 0.05;
    int simplifiedMaximumMechanicalSteps = 5;
    double simplifiedFluidVelocityFactor = 1.0;
    bool simplifiedUsesSmallestYoungsModulus = true;
    double simplifiedReferenceYoungsModulus = 0.0;
    double simplifiedPressureDropRelaxationFactor = 0.0001;
    bool jiModeActive = false;
    double jiModeTolerance = 0.0;
    int looseNodeCriterion = 4;
    bool deleteInitialLooseNodes = true;
    double looseNodeApertureLimit = 1.0;                   // m [in]
    double calibrationVelocity = 0.0;                      // m/s [ft/s]
    double calibrationConfinementPressure = 0.0;           // Pa [psi]
    bool calibrationMode = false;
    bool calibrationSymmetry = true;
    int driverOption = 1;                                  // not in the data file; handed to the model driver
    bool calibrationBendingTest = false;
    double calibrationAreaResolutionFactor = 1.0;
    double gridEdge = 0.0;                                 // cell edge of the zone and export grid, m [ft]
    bool fluidFlowOption = false;
    bool matrixFlowOption = false;
    bool carterLeakOffOption = false;
    bool fluidTimeStepMultiplierActive = false;            // not in the data file
    double fluidTimeStepMultiplier = 10.0;                 // not in the data file

    FluidSettings fluidSettings;
    ProppantSettings proppantSettings;

    // ---- Solution options, second part ----
    bool spin = true;
    bool useVoronoi = true;
    bool preserveInnerClusterSprings = false;              // "preserve inner cluster spring intact"
    double initialRockTemperature = 0.0;                   // C [F]
    double initialInjectedFluidTemperature = 0.0;          // C [F]
    bool thermalActive = false;
    kavoro::Accumulator::Config accumulatorConfig;         // "deterministic behavior type" and the seven limits
    QString cadLayerText;                                  // not in the data file
    QList<CADLayer*> cadLayers;                            // owned: layers taken over from DXF files
    DXFData* dxfData = nullptr;                            // borrowed from the solver facade; never deleted here
    bool acousticEmissionActive = false;
    double shearVolumeThreshold = 0.0;                     // m [in]
    int removeTopValues = 5;
    bool rollerFarFieldBoundary = false;
    double stimulatedAreaConductivityThreshold = 0.0;      // "stimulated area history conductivity threshold"
    bool stimulatedAreaUseApertureCap = false;             // "stimulated area history use this aperture cap"
    double stimulatedAreaApertureCap = 0.0;                // "stimulated area history aperture cap"
    bool useFieldUnits = false;                            // the oil-field switch
    bool flatJointModelActive = false;
    int flatJointContactPoints = 3;                        // "flat joint model number of contact points"
    double flatJointRadiusMultiplier = 0.5;                // "flat joint model disk radius multiplier"
    double gravity = 9.81;                                 // m/s2 [ft/s2]
    int seedValue = 0;
    double springFailureLatencyRadiusMultiplier = 5.0;
    double springFailureLatencyTimeStepMultiplier = 5.0;
    bool substepActive = true;
    int substepMaxValue = 10;
    double substepFactor = 1.0;
    double interpolationGridFactor = 2.0;                  // "intepolation grid factor"
    bool subgridActive = false;
    double subgridResolution = 20.0;                       // cm [ft]
    bool subgridAddDxfSeamsWithNeighborInfo = true;
    kavoro::DCube subgridExtent;                           // empty box until given
    QMap<QString, ClusterColor> clusterColors;             // "cluster color" table, by cluster name
    QString userNotes;                                     // "file information page"
    QString fileInformation;

    // ---- Item identifiers handed out (not in the data file) ----
    int lastJointSetId = 0;                                // incremented before a joint set takes it
    int lastItemId = 0;                                    // incremented before a seam takes it

private:
    // Moves every member in; used only by reset(), when no owned element is left on either side.
    ModelData& operator=(ModelData&&) = default;
    // Deletes the owned joint sets, seams and CAD layers, empties their lists and asks dxfData to
    // clear itself.
    void releaseOwnedElements();
};

} // namespace voduzavavedur
