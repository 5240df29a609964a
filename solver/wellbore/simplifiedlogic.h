#pragma once
// The state of the simplified cluster logic, which replaces the full fluid flow by a volume
// balance per stage and per perforation cluster: its stages (the clusters of one well stage
// of one borehole), its parameters, the set-up from the model description, the start of a
// cycling run and its block of the model-state file.  The running model owns one.

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

namespace voduzavavedur {

class Archive;
class Clust;
class ISpring;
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

    // Stores the run's switches, time (s) and mechanical step count; when enabled, zeroes
    // the injection rate of every fluid joint inside or on the surface of each cluster.
    void beginRun(bool enable, bool pressureGradient, const double& time, std::int32_t mechanicalStep,
                  const std::vector<Clust*>& clusters);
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

// The pressure of a freshly broken spring's fluid node, ramping linearly from startPressure
// at the break to target over 50 ramp steps; target at once for an unbroken spring.
double rampInValue(const double& time, const double& rampStep, const ISpring& spring, const double& target,
                   double startPressure);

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
