#pragma once
// Domains of variable lattice resolution and of pore-pressure depletion.  Plain values.
// Coordinates are model coordinates unless usesGlobalCoordinate says they are global ones
// (east, north, up); lengths in m [ft] in the description's unit system.

#include <QString>

namespace voduzavavedur {

struct ResolutionSpecification {
    // Shapes, written "Retangular", "Cylinder", "Triangular".
    enum Shape : int { Rectangular = 0, Cylinder = 1, Triangular = 2 };
    // Seam types of the domain.
    enum SeamType : int { InfinitePlane = 0, ClosedVolume = 1, ExcavationOrHole = 2 };

    double originEast = 0.0;
    double originNorth = 0.0;
    double originUp = 0.0;
    double dip = 0.0;                              // degrees
    double dipDirection = 0.0;                     // degrees
    double thickness = 0.0;                        // the diameter for a cylinder
    int shape = Rectangular;
    double length = 0.0;
    double width = 0.0;                            // sector angle in degrees for a cylinder
    int seamType = InfinitePlane;
    double point1X = 0.0;                          // further corners of a triangle, counter-clockwise
    double point1Y = 0.0;
    double point1Z = 0.0;
    double point2X = 0.0;
    double point2Y = 0.0;
    double point2Z = 0.0;
    double localResolution = 0.0;                  // lattice resolution inside, cm [ft]
    bool usesGlobalCoordinate = false;
    bool usesFlatJointModel = false;
    double flatJointRadiusMultiplier = 0.5;
    int flatJointContactPoints = 3;
    QString name;                                  // "resolution name"
    bool fromWellTrajectory = false;               // made by building a well trajectory
};

struct DepletionSpecification {
    QString name;
    double originEast = 0.0;                       // reference point of the domain
    double originNorth = 0.0;
    double originUp = 0.0;
    double height = 0.0;
    double radius1 = 0.0;
    double radius2 = 0.0;
    double pressureDrop = 0.0;                     // MPa [psi]
    bool usesGlobalCoordinate = false;
    QString layerName;                             // the layer the domain applies to
};

} // namespace voduzavavedur
