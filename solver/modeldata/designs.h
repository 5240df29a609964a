#pragma once
// Completion templates and proppant conductivity curves of the model description: stage
// designs say how many clusters of which cluster design a stage gets and which resolution
// domain surrounds them; cluster designs give each cluster's values, its joint and its
// histories.  Plain values.

#include "modeldata/boreholes.h"
#include "modeldata/domains.h"
#include "modeldata/jointsets.h"

#include <QPair>
#include <QVector>

#include <string>

namespace voduzavavedur {

struct StageDesign {
    // Where the resolution domain's dip direction comes from.
    enum DipDirectionType : int { FromSigma3 = 0, UserInput = 1, Calculated = 2 };

    // The defaults below; the resolution domain starts as a closed volume.
    StageDesign();

    std::string name;
    int clusterCount = 1;
    std::string clusterDesignName;                 // a key of the cluster-design table
    double clusterSpacing = 0.0;                   // m [ft]
    bool installVariableResolution = true;
    // Of it the table carries localResolution, length, width, thickness and dipDirection.
    ResolutionSpecification resolutionDomain;
    int resolutionDipDirectionType = Calculated;
    bool createResolutionLayers = true;
    double layerResolutionFactor = 1.33;
    int resolutionLayerCount = 1;
    double firstLayerDimension = 1.0;              // thickness of the first layer, m [ft]
    double layerDimensionFactor = 1.0;             // applied to the layers outside the first
    bool overrideWidth = false;                    // use the width typed in
};

struct ClusterDesign {
    // The defaults below; the joint's description is "Weak= (0.10)".
    ClusterDesign();

    std::string name;
    Cluster cluster;                               // only its perforation values are part of a design
    bool installJoint = true;
    double jointRadiusFactor = 1.0;
    JointSetStat joint;                            // the joint installed through every cluster
    bool installPressureHistory = false;
    bool installPressureDropHistory = false;
    bool installFlowRateHistory = false;
    bool installFractureAreaHistory = false;
    bool installVolumeHistory = false;
};

// One conductivity curve of one proppant.
struct ConductivityCurve {
    double concentration = 0.0;                    // kg/m2 [lb/ft2]
    QVector<QPair<double, double>> points;         // (stress MPa [psi], conductivity m3 [mD ft]), in entry order
};

} // namespace voduzavavedur
