#pragma once
// The record of one pre-existing joint: its plane, strengths and the stiffness and dilation
// values of its joint set.  The lattice owns the records in its joint-property vector; springs
// that cross the joint point to it, and spring records name it by its index in that vector.

#include "lattice/ijointprop.h"
#include "modeldata/unitconversion.h"

#include <cstdint>
#include <string>

namespace voduzavavedur {

class JointProp final : public IJointProp {
public:
    const double& getFrictionAngle() const override { return frictionAngle; }
    const kavoro::DVect& getNormal() const override { return normal; }
    double getCohesion(bool imperial) const override { return inStrengthUnits(cohesion, imperial); }
    double getTensileStrength(bool imperial) const override { return inStrengthUnits(tensileStrength, imperial); }

    kavoro::DVect normal;
    double frictionAngle = 0.0;      // degrees
    double cohesion = 0.0;           // Pa
    double tensileStrength = 0.0;    // Pa
    std::int32_t index = 0;          // position in the joint-property vector that holds it
    std::int32_t jointNumber = 0;
    double areaFactor = 1.0;
    double normalStiffness = 0.0;    // Pa/m
    double shearStiffness = 0.0;     // Pa/m
    double dilationTangent = 0.0;
    double zeroDilationSlip = 0.0;   // m
    std::string jointSetName;
    std::uint32_t jointId = 0;
    // The item id of the model's joint set the joint was inserted for, which the joint-set
    // filter of the cluster marking compares with a cluster's list; 0 for the joints of DXF
    // joint layers, which belong to no set of the model.  Not saved with the joint section.
    std::int32_t jointSetId = 0;
    // Distinct end nodes of the springs the joint cuts over twice their number (0.85 times that
    // with Voronoi springs); 1.0 until the joint insertion sets it, -1 for sub-lattice joints.
    // Not saved with the joint section.
    double nodeRatio = 1.0;

private:
    // Strengths are shown in MPa in SI models: joint tables are entered that way.
    static double inStrengthUnits(double pa, bool imperial) { return imperial ? units::Pressure.toField(pa) : pa / 1.0e6; }
};

} // namespace voduzavavedur
