#pragma once
// One history definition of the model description: what the running model records at every
// sampling step (a velocity at a point, a cluster's pressure, a stage's volume, ...).
// Not to be confused with the recorded time history of the framework module library.

#include "ostrel005_64/vect.h"

#include <QString>

namespace voduzavavedur {

class ModelData;

class History {
public:
    // Type codes of the history definitions.  The numbers are stored in data files, model-state
    // files and recorded history rows, so they never change; gaps are codes without a type.
    enum HistType : int {
        NoType = 0,
        XVelocity = 1,
        YVelocity = 2,
        ZVelocity = 3,
        XDisplacement = 4,
        YDisplacement = 5,
        ZDisplacement = 6,
        FluidPressure = 7,
        FlowRate = 8,
        TotalOutflow = 9,
        TotalInflow = 10,
        CalibrationForce = 11,
        Cracks = 12,
        ClusterPressure = 13,
        MatrixPorePressure = 16,
        Temperature = 17,
        ShearedVolume = 19,
        StimulatedAreaTension = 20,
        StimulatedAreaShear = 21,
        StimulatedAreaReturn = 22,
        FractureArea = 23,
        FluidTimeStep = 25,
        ClusterFlowRate = 26,
        TotalXDisp = 27,
        TotalYDisp = 28,
        TotalZDisp = 29,
        TotalVolume = 30,
        ClusterVolume = 31,
        StageUnbalancedVolume = 32,
        StageRelativeUnbalancedVolume = 33,
        ClusterAverageFluidVelocity = 34,
        ClusterTotalCarterLeakOff = 35,
        StageTotalCarterLeakOff = 36,
        FluidSubStepCount = 37,
        FluidCycleTime = 38,
        MechanicalCycleTime = 39,
        AverageViscosity = 40,
        ClusterPressureDrop = 41,
        Aperture = 42,
        ClusterVolumeChange = 43,
        StageVolumeChange = 44,
        ClusterPlacedProppant = 47,
        StageInjectedVolume = 48,
        StageInjectedProppant = 49,
        StagePlacedProppant = 50,
        StageVolume = 51
    };

    HistType type = NoType;                   // "type" (the data file holds the type's name)
    QString name;                             // "name"
    kavoro::DVect referencePoint;             // east, north, up: where a point history samples
    QString clusterIndex;                     // key of the followed cluster, 1-based indices joined by "-"
    int stimulatedAreaType = 0;               // 0 connected, 1 propped, 2 connected and propped
    int stimulatedAreaLayer = -1;             // -1 the main rock, otherwise a layer (seam) number
    bool accumulateByLayer = false;           // "accumulate stimulated area by layer"
    bool includePreExistingJoints = false;    // "include pre-existing joints"
    bool macrocrackAreaMethod = true;         // "macrocrack area method"
    QString stageName;                        // the stage that a stage history follows
    bool fromWellTrajectory = false;          // made by building a well trajectory

    // The display and export title of this definition for the given point ("Global" or "Local"
    // by the flag); defined with the history-title code of the model-data services.
    QString label(ModelData* model, const kavoro::DVect& point, bool globalCoordinates) const;
};

} // namespace voduzavavedur
