#pragma once
// Well trajectories of the model description: survey stations along the hole and the stages
// placed on it.  A trajectory is built into a borehole (ZvBorehole) with its clusters.
// Lengths in m, angles in degrees.

#include <QString>
#include <QVector>

#include <string>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class ModelData;

// One survey station of a trajectory.
struct TvdMdSegment {
    double measuredDepth = 0.0;                    // along the hole
    double trueVerticalDepth = 0.0;                // positive downward
    double azimuth = 0.0;                          // clockwise from north
    double inclination = 0.0;                      // from the vertical
    double northing = 0.0;
    double easting = 0.0;
};

// One stage placed on a trajectory.
struct StageMeasureDepth {
    QString stageName;
    QString stageDesignName;                       // a key of the stage-design table
    double measuredDepth = 0.0;                    // of the stage's top, as typed
};

struct WellGeometry {
    std::vector<TvdMdSegment> segments;            // stations in order along the hole
    QVector<StageMeasureDepth> stages;             // in any order
    std::string name;                              // also the name of the borehole built from it
    double radius = 0.0;
    bool usesGlobalCoordinate = false;
    bool built = false;                            // a borehole was built from the trajectory
    double locationEast = 0.0;                     // where the trajectory starts
    double locationNorth = 0.0;
    double locationTop = 0.0;

    // Builds one borehole with its clusters, histories, joints and resolution domains into the
    // model (by minimum curvature when useMeasuredDepth, else from the station coordinates) and
    // marks this trajectory built; defined with the well-build code of the model-data services.
    void build(kavoro::IKernelOutput* output, ModelData* model, bool useMeasuredDepth, const double& rotationAngle);
};

} // namespace voduzavavedur
