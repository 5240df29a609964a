#pragma once
// The changes that a lattice reset applies to the running model between two simulation phases:
// displacement and sub-lattice resets, core removal, liners and cement, pressure resets,
// diversion balls, proppant fines and concentrations, fluid time-step settings, simplified-logic
// factors, resolution domains, a fluid switch, depletion, initial-state and aperture/proppant
// imports and the simulation time.  Every batch step carries one; the reset-lattice dialog
// fills another.  All members are public and read and written directly.
//
// Numbers are kept in the unit system in which they were entered (metric, or oil-field units
// when the model uses them); the lattice reset converts them when it applies them.  Members
// without a data-file item are set by the reset-lattice dialog only.

#include "modeldata/domains.h"
#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"
#include "studies/heapvector.h"

#include <QString>

namespace voduzavavedur {

class ResetLattice {
public:
    // The defaults below, with an empty list of resolution domains.
    ResetLattice();
    // A copy with a resolution-domain list of its own.
    ResetLattice(const ResetLattice& other);
    // Takes the other's members; the other keeps an empty domain list of its own.
    ResetLattice(ResetLattice&& other);
    // Copies every member, replacing the contents of this record's domain list; assigning a
    // record to itself does nothing.
    const ResetLattice& operator=(const ResetLattice& other);
    ResetLattice& operator=(ResetLattice&& other) noexcept;
    ~ResetLattice();

    bool resetNodeDisplacement = false;              // "reset node displacement"
    bool resetSubGrid = false;                       // "reset sub-grid"
    bool incrementCrackCounter = false;              // "increment crack counter"
    bool resetCalibrationVelocity = false;           // no item: set a new calibration (z) velocity
    double calibrationVelocity = 0.0;                // no item; m/s [ft/s]
    bool storeSpringForces = false;                  // "store spring forces"
    bool removeCoreOpenHole = false;                 // "remove core from open hole completion"
    bool removeCorePerforatedTunnel = false;         // "remove core from perforated tunnel"
    bool removeCoreBoreholes = false;                // "remove core from boreholes"
    QString linerMaterial;                           // "liner material for open-hole completion and perforated tunnel"
    QString linerCementMaterial;                     // "liner cement material"
    bool installCementOnBoreholes = false;           // "install cement on boreholes"
    bool installLinerOnBoreholes = false;            // "install liner on boreholes"
    bool toggleMicroseismicity = false;              // "toggle microseismicity": recording on or off
    bool allowApertureChange = true;                 // "allow aperture change"
    bool resetPressure = false;                      // "reset pressure"
    int resetPressureType = 0;                       // "reset pressure type": bits 1 fractures, 2 microcracks, 4 matrix
    QString jointLabels = QStringLiteral("All");     // "joint labels": joints whose pressure is reset
    double uniformPressureValue = 0.0;               // "uniform pressure value", Pa [psi]
    bool applyPressureGradient = false;              // "apply pressure gradient"
    double gradientPressure = 0.0;                   // "gradient pressure", Pa/m [psi/ft]
    double pressureGradientElevation = 0.0;          // "pressure gradient elevation", m [ft]
    bool resetLatticeGridEdge = false;               // no item: set a new lattice grid edge
    double latticeGridEdge = 0.0;                    // no item; m [ft]
    bool addClusterPluggingBalls = false;            // "add cluster plugging balls"
    bool removeDiversionBalls = false;               // "remove diversion balls"
    int clusterPluggingBallsNumber = 0;              // "cluster plugging balls number"
    bool applyProppantFinesToClusters = false;       // "apply proppant fines to clusters"
    double finesVolume = 0.0;                        // "fines volume", m3 [ft3]
    bool reinstallStrengthOnSlippingJoints = false;  // "reinstall strength on slipping joints"
    double fluidTimeStepFactor = 1.0;                // "fluid time step factor"
    bool fluidTimeStepFactorActive = false;          // "active fluid time step factor"
    double fluidMaxTimestep = 1.0;                   // "fluid maximum timestep"
    bool fluidMaxTimestepActive = false;             // "active fluid maximum timestep"
    double simplifiedPressureDropRelaxFactor = 0.0001;       // "simplified pressure drop relaxation factor"
    bool simplifiedPressureDropRelaxFactorActive = false;    // "simplified pressure drop relaxation factor active"
    bool activateFluidFlowLogic = false;             // "activate fluid flow logic": toggles the full fluid logic
    bool simplifiedRelaxFactorActive = false;        // "simplified relax factor active"
    double simplifiedRelaxFactor = 1.0;              // "simplified relax factor value"
    bool resolutionGroupActive = false;              // "resolution group active": apply the domains below
    HeapVector<ResolutionSpecification> resolutionSpecifications;  // group "batch resolution specification"; owned
    double fluidNodesSearchFactor = 0.05;            // "fluid nodes search factor"
    bool relaxationGridFactorActive = false;         // "relaxation grid factor active"
    double relaxationGridFactor = 2.0;               // "relaxation grid factor"
    bool applyProppantConcentration = false;         // "apply proppant concentration"
    int volumeFactorOrPropConc = 0;                  // "use volume factor or prop. conc.": 0 fraction, 1 concentration
    double jointVolumeFraction = 0.0;                // "joint volume fraction"
    double jointProppantConcentration = 0.0;         // "joint proppant concentration", kg/m2 [lb/ft2]
    bool propConcClusterNodesOnly = false;           // no item: the concentration goes to cluster nodes only
    bool switchFluidType = false;                    // "switch fluid type"
    QString newFluidType;                            // "new fluid type"
    QString conductivityCurveName;                   // no item: proppant whose conductivity curves are reloaded
    bool depletionUseBuiltIn = false;                // "depletion - use built-in definition"
    bool depletionUseGridFile = false;               // "depletion - use grid file"
    QString depletionGridFile;                       // "depletion - grid file"
    QString depletionPorePressureFile;               // "depletion - pore pressure file"
    kavoro::DVect depletionTranslation;              // "depletion - translation vector"
    bool depletionConversion = false;                // "depletion - conversion": grid file in feet
    double depletionPressureConversionFactor = 1.0;  // "depletion - pressure conversion factor"
    double depletionInitialPressure = 0.0;           // "depletion - initial pressure"
    bool resetSimulationTimeOn = false;              // "reset simulation time on"
    double resetSimulationTimeTo = 0.0;              // "reset simulation time to", s [min]
    bool importInitialState = false;                 // "import initial state"
    QString importInitialStateFileName;              // "import initial state file name"
    bool importApertureOrProppantActive = false;     // "import aperture or proppant active"
    QString importProppantFileName;                  // "import proppant filename": a fluid-element file
    int importApertureOrPropConc = 0;                // "import aperture or prop concentration": 0 apertures
    bool importSetCrackCounter = false;              // no item: imported elements take importCrackCounter
    int importCrackCounter = 0;                      // no item
    bool importOverrideCreationTime = false;         // no item: imported elements take importCreationTime
    double importCreationTime = 0.0;                 // no item; s
    bool importProppantConvertFactorOn = false;      // "import proppant convert factor on"
    bool importOnlyConnectedMicrocracks = true;      // "import only connected microcracks on"
    double importProppantRotation = 0.0;             // "import proppant rotation", degrees clockwise from north
    kavoro::DCube importProppantExtent{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // "import proppant lower/upper extent"
    kavoro::DVect importProppantTranslation;         // "import proppant translation"
};

} // namespace voduzavavedur
