#pragma once
// What the flat-joint assignment of lattice construction reads from the model description,
// resolved to plain values once before the parallel loop: the default flat-joint settings and,
// per property index, whether the record selects the flat-joint model with its ring values and
// the friction angle of the rock record it names.

#include <vector>

namespace voduzavavedur {

class ModelData;

// The spring model that a seam names to give its springs flat joints.
inline constexpr const char* kFlatJointModelName = "Flat Joint Model";

// One property record as the assignment needs it.
struct FlatJointProperty {
    bool flatJointModel = false;  // the record names the spring model "Flat Joint Model"
    double radiusFactor = 0.0;    // of the contact ring
    int contactCount = 0;
    double frictionAngle = 0.0;   // degrees, of the rock record the property names
};

struct FlatJointAssignment {
    // Friction angle of broken contacts when no rock record gives one: tan(26.565 deg) = 0.5.
    static constexpr double kDefaultFrictionAngle = 26.565;

    bool defaultsOn = false;             // the default flat-joint settings are switched on
    int defaultContactCount = 3;
    double defaultRadiusFactor = 0.5;
    double defaultFrictionAngle = kDefaultFrictionAngle;  // degrees, of the default rock record
    std::vector<FlatJointProperty> properties;           // by property index
    double resolution = 0.0;             // m, lattice resolution
};

// The assignment of model: its flat-joint defaults with the flat-joint friction angle of its
// main rock, and one property record per seam (the property index of a seam node); lattice
// resolution in m.
FlatJointAssignment flatJointAssignment(const ModelData& model, double resolution);

} // namespace voduzavavedur
