#pragma once
// The state of the simplified cluster logic, which replaces the full fluid flow by a volume
// balance per stage and per perforation cluster: its stages (the clusters of one well stage
// of one borehole), its parameters, the set-up from the model description, the start of a
// cycling run and its block of the model-state file.  The running model owns one.

#include "modeldata/boreholes.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class Archive;
class Clust;
struct SimplifiedStepContext;
class ModelData;
struct Segment;

// One stage of the logic.  It owns its name and cluster vector; the clusters belong to the
// lattice.
struct SimplifiedStage {
    QVector<Clust*> clusters;   // in the order of their cluster keys
    QString name;               // "borehole number-stage name"
    QString stageName;          // the stage name alone, as the schedules name it
    double vol = 0.0;           // m3 of wellbore belonging to the stage
    double incInjFluid = 0.0;   // m3 pumped in the current fluid step
    double propVolInc = 0.0;    // m3 of proppant pumped in the current fluid step
    double feVol = 0.0;         // m3 of fracture of the stage's clusters
    double chFeVol = 0.0;       // m3 change of the open clusters' fracture volume in the last step
    bool active = false;        // a schedule row runs for the stage
    double pres = 0.0;          // Pa
    double unbalVol = 0.0;      // m3 pumped but not yet taken up by fractures
    double totInjVol = 0.0;     // m3
    double totPropInjVol = 0.0; // m3
    double reserved = 0.0;      // kept zero; neither saved nor listed
    double injRate = 0.0;       // m3/s
    double buktVol = 0.0;       // m3
    double propVolFrac = 0.0;   // m3 moved from the bucket into the fractures in the last closing pass
    double propBuktVol = 0.0;   // m3 of proppant in the bucket
    double activeVol = 0.0;     // m3 of fracture of the open clusters
};

class SimplifiedLogic {
public:
    QVector<SimplifiedStage> stages; // ascending key order
    bool enabled = false;            // the simplified regime runs in the current run
    bool approximatePressureGradient = false;
    double relaxationFactor = 1.0;
    double maxRelativeUnbalanceVolume = 0.05;
    std::int32_t maxMechanicalSteps = 5;
    double fluidVelocityFactor = 1.0;
    double youngsModulus = 0.0; // Pa
    double runStartTime = 0.0;  // s
    std::int32_t lastActiveStep = 0;

    // Whether the cluster volume sums leave out a joint without an upstream joint that is not
    // one of its cluster's inner joints: with the logic enabled and the approximate pressure
    // gradient on, only those joints carry the pressures the logic gives.
    bool sumsInnerJointsOnly() const { return enabled && approximatePressureGradient; }

    // Takes the relaxation factor, the allowed unbalance, the mechanical steps per fluid step,
    // the fluid velocity factor (1 when below 1e-30) and the Young's modulus (Pa, the
    // smallest of the materials in use or the reference value, as the description says) from
    // model; while the logic is enabled, also lists them on output (which may be null).
    void loadParameters(const ModelData& model, kavoro::IKernelOutput* output);
    // Lists the parameters as one information message on output (nothing when it is null).
    void printParameters(const ModelData& model, kavoro::IKernelOutput* output) const;
    // Stores the run's switches, time (s) and mechanical step count; when enabled, zeroes
    // the injection rate of every fluid joint inside or on the surface of each cluster.
    void beginRun(bool enable, bool pressureGradient, const double& time, std::int32_t mechanicalStep,
                  const std::vector<Clust*>& clusters);
    // After a rebuild of the model: every stage takes the active flag of previous's stage of
    // the same key (of several stages of one key, the later wins); nothing else changes.
    void carryStageFlags(const SimplifiedLogic& previous);

    // ---- Volume balance step (simplifiedstep.cpp) ----
    // The start of a fluid step at time (s): stages brought up to date, the fluid time step
    // chosen and stored in dt (s) and in the network, the scheduled volumes added and the
    // stage pressures relaxed.  Throws as updateActiveStages.
    void step(const double& time, double& dt, const SimplifiedStepContext& context);
    // The end of a fluid step: the step's proppant placed in the clusters' joints.
    void finishStep(const SimplifiedStepContext& context);
    // Marks active the stages that a schedule row running at time (s) names, and no other;
    // sets their clusters' active flags; refreshes the cluster volumes when a stage became
    // active.  Throws kavoro::InterruptException (safe to continue) when no stage has been
    // active for more than 250 steps.
    void updateActiveStages(const double& time, const SimplifiedStepContext& context);
    // With a network: shiftVolumes moves the clusters' volumes and areas to the old values,
    // the cluster volumes are summed anew, and each active stage gets its fracture volume,
    // its open clusters' volume and (withVolumeChange) their volume change; inactive stages 0.
    void updateStageVolumes(bool shiftVolumes, bool withVolumeChange, const SimplifiedStepContext& context);

    // Every stage with an open cluster takes the mean pressure of its open clusters.
    void averageStagePressures();
    // Sets each running row's stage injection rate at time (s) and lowers dtLimit (s) so that
    // no injecting stage takes in more than 0.2 % of its open fracture volume in one step.
    void limitTimeStep(const double& time, double& dtLimit, const SimplifiedStepContext& context);
    // Credits each borehole's first running row's fluid and proppant volumes of the step
    // [time, time + dt] to the row's stage.
    void addScheduledVolumes(double& dt, const double& time, const SimplifiedStepContext& context);
    // The fluid (proppant) volume of row over the step, credited to its stage of borehole
    // boreholeIndex (0-based); false when the row does not run or names no stage.
    bool addStageFluidIncrement(int boreholeIndex, double& dt, const double& time, const InjectionRate& row);
    bool addStageProppantIncrement(int boreholeIndex, double& dt, const double& time, const InjectionRate& row,
                                   double proppantDensity);
    // Relaxes each active stage's pressure toward closing its volume balance (firstPass:
    // credit the step's pumped volume less Carter leak-off; else debit the fracture volume
    // gained), copies it into the stage's clusters with their perforation pressure drops,
    // and has the joints take the cluster pressures.  allZero: every active stage ended at 0.
    void relaxStagePressures(const double& youngsModulus, double& dt, bool firstPass, bool& allZero,
                             const SimplifiedStepContext& context);
    // After a mechanical step: true when the logic is off, every stage pressure is 0, or
    // every stage's unbalanced volume is within the allowed share of its pumped volume.
    bool checkBalance(double& dt, const SimplifiedStepContext& context);
    // The stage a row of borehole boreholeIndex (0-based) feeds: the first stage with clusters
    // of that borehole whose stage name is stageName (any case); null when none.
    SimplifiedStage* findRowStage(int boreholeIndex, const QString& stageName);

    // Row rowIndex of borehole boreholeIndex's schedule, stored as stored, in SI (kg/m3
    // concentrations).  The oil-field reading of a number is set-up work, so each row's SI
    // numbers are kept and taken again while the stored numbers stay as they were.
    InjectionRate rowInSI(std::size_t boreholeIndex, std::size_t rowIndex, const InjectionRate& stored,
                          bool fieldUnits);

private:
    // The unit-bearing numbers of a schedule row as stored and in SI.
    struct RowNumbers {
        std::array<double, 6> stored{};
        std::array<double, 6> si{};
        bool fieldUnits = false;
        bool known = false;
    };

    std::vector<char> previouslyActive_; // scratch of updateActiveStages, one per stage
    std::vector<std::vector<RowNumbers>> rowsInSI_; // per borehole, per schedule row
};

// True when a schedule row naming rowStage applies to the stage named stageName: the whole
// names are equal, ignoring case; an empty row name applies to no stage.
bool stageNameMatches(const QString& rowStage, const QString& stageName);

// Rebuilds logic's stages from model and the lattice's clusters at simulated time (s).  A
// cluster key the lattice has no cluster for is left out of its stage.
void setUpSimplifiedLogic(SimplifiedLogic& logic, const ModelData& model, const std::vector<Clust*>& clusters,
                          double time);

// For a perforation-tunnel segment: the volume of its tunnels (m3), with the keys of its
// tunnel clusters appended to keys; 0 and nothing appended for other segments.  The indices
// are 0-based.
double perforatedSegmentVolume(const ModelData& model, const Segment& segment, int boreholeIndex, int segmentIndex,
                               QStringList& keys);

// The steps of rampInValue.
inline constexpr double kRampSteps = 50.0;

// The pressure of a freshly broken spring's fluid node, ramping linearly from the pressure the
// spring broke with (the value it keeps for the ramp, SpringData::valueG; a sub-lattice spring
// keeps none and starts from 0) at the break to target over 50 ramp steps of rampStep (s);
// target at once for an unbroken spring.  A template, so that the lattice springs of the fluid
// kernels read their values without a virtual call.
template <class SpringType>
double rampInValue(const double& time, const double& rampStep, const SpringType& spring, const double& target) {
    if (!spring.isBroken()) return target;
    const double x = (time - spring.getBreakTime()) / rampStep;
    if (x < kRampSteps) return target * x / kRampSteps + (1.0 - x / kRampSteps) * spring.valueG();
    return target;
}

// What the logic's block of the model-state file needs besides the logic.
struct SimplifiedLogicArchiveContext {
    const std::vector<Clust*>* clusters = nullptr; // the lattice's clusters (restore)
    double time = 0.0;                             // s, the model's simulated time (restore)
    double* fluidMaxTimestep = nullptr;            // s, the running model's fluid limit
    int minorVersion = 12;                         // of the file being written or read
};

// Writes or reads the logic's block.  Reading rebuilds the stages by the set-up first and
// throws kavoro::Exception when the file holds more stages than the set-up made.
void archiveSimplifiedLogic(SimplifiedLogic& logic, const ModelData& model, Archive& ar,
                            const SimplifiedLogicArchiveContext& context);

} // namespace voduzavavedur
