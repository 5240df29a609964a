// Joint values handed to springs: the strength presets, the conversion of entered joint values
// to SI, and a spring marked with a joint's strengths, stiffnesses, aperture and options.
// Expected values are worked out by hand from 1 psi = 6894.757 Pa, 1 ft = 0.3048 m and
// 1 in = 0.0254 m, and stiffnesses from the joint factor of 22620.5709 Pa/m per psi/ft.

#include "lattice-build/jointproperties.h"
#include "lattice/jointprop.h"
#include "lattice/spring.h"
#include "modeldata/jointsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace jointproperties_test {

using namespace voduzavavedur;
using kavoro::DVect;

struct PoolDeleter {
    void operator()(SpringML* p) const { delete p; }
};
using SpringMLPtr = std::unique_ptr<SpringML, PoolDeleter>;

// Relative comparison: the expected values span 1e-2 to 1e10.
void expectClose(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::abs(expected) + 1e-15) << what;
}

constexpr double kTan30 = 0.5773502691896258;   // 1 / sqrt(3)

// A set with its own strength values: 30 degrees, tensile strength 2, cohesion 5.
JointSetStat setWithOwnStrengths(const std::string& description) {
    JointSetStat set;
    set.description = description;
    set.friction = 30.0;
    set.tensileStrength = 2.0;
    set.cohesion = 5.0;
    return set;
}

TEST(JointProperties, StrengthFromPresetOrFromTheSetsOwnValues) {
    struct Row {
        const char* description;
        bool fieldUnits;
        double friction, tensile, cohesion;
    };
    const Row rows[] = {
        {"Very weak (0.01)", false, 0.01, 0.0, 0.0},
        {"Weak= (0.10)", false, 0.10, 0.0, 0.0},
        {"Medium-weak (0.25)", true, 0.25, 0.0, 0.0},
        {"Medium (0.50)", false, 0.50, 0.0, 0.0},
        {"Medium-strong (0.75)", true, 0.75, 0.0, 0.0},
        {"Strong (0.90)", true, 0.90, 0.0, 0.0},
        // Whole text, case-sensitive: near-misses fall back to the set's own values.
        {"Weak (0.10)", false, kTan30, 2.0e6, 5.0e6},
        {"weak= (0.10)", false, kTan30, 2.0e6, 5.0e6},
        {"Strong (0.90) ", true, kTan30, 13789.514, 34473.785},
        {"Built-in", false, kTan30, 2.0e6, 5.0e6},
        {"Built-in", true, kTan30, 13789.514, 34473.785},
    };
    for (const Row& r : rows) {
        const JointSetStat set = setWithOwnStrengths(r.description);
        double friction = -1.0, tensile = -1.0, cohesion = -1.0;
        set.strengthProperties(&friction, &tensile, &cohesion, r.fieldUnits);
        const std::string where = std::string("'") + r.description + "' field units " + (r.fieldUnits ? "on" : "off");
        expectClose(friction, r.friction, "friction " + where);
        expectClose(tensile, r.tensile, "tensile " + where);
        expectClose(cohesion, r.cohesion, "cohesion " + where);
    }
}

TEST(JointProperties, FrictionAngleBecomesCoefficient) {
    const struct {
        double degrees, coefficient;
    } rows[] = {{0.0, 0.0}, {45.0, 1.0}, {60.0, 1.7320508075688772}};
    for (const auto& r : rows) {
        JointSet set;
        set.friction = r.degrees;
        double friction = -1.0, tensile = -1.0, cohesion = -1.0;
        set.strengthProperties(&friction, &tensile, &cohesion, false);
        expectClose(friction, r.coefficient, "angle " + std::to_string(r.degrees));
    }
}

TEST(JointProperties, EnteredValuesToSI) {
    struct Row {
        const char* what;
        double (*convert)(double, bool);
        double value;
        bool fieldUnits;
        double expected;
    };
    const Row rows[] = {
        {"strength MPa", jointStrengthToSI, 3.0, false, 3.0e6},
        {"strength psi", jointStrengthToSI, 100.0, true, 689475.7},
        {"stiffness GPa/m", jointStiffnessToSI, 10.0, false, 1.0e10},
        {"stiffness psi/ft", jointStiffnessToSI, 10.0, true, 226205.709},
        {"aperture m", jointApertureToSI, 0.5, false, 0.5},
        {"aperture in", jointApertureToSI, 0.5, true, 0.0127},
    };
    for (const Row& r : rows) {
        expectClose(r.convert(r.value, r.fieldUnits), r.expected, r.what);
    }
}

// The path of every set kind: strengths through the joint record, the set's stiffnesses and a
// drawn aperture through the entered units, the set's options as spring flags.
TEST(JointProperties, SpringCarriesTheJointsValues) {
    struct Row {
        bool fieldUnits;
        bool impermeable, exclude;
        double enteredAperture;
        double aperture, normalStiffness, shearStiffness, tensile, cohesion;
    };
    const Row rows[] = {
        {false, false, false, 2e-4, 2e-4, 1.0e10, 4.0e9, 2.0e6, 5.0e6},
        {true, true, false, 0.5, 0.0127, 226205.709, 90482.2836, 13789.514, 34473.785},
        {true, false, true, 0.5, 0.0127, 226205.709, 90482.2836, 13789.514, 34473.785},
        {false, true, true, 2e-4, 2e-4, 1.0e10, 4.0e9, 2.0e6, 5.0e6},
    };
    for (const Row& r : rows) {
        JointSetStat set = setWithOwnStrengths("Built-in");
        set.normalStiffness = 10.0;
        set.shearStiffness = 4.0;
        set.impermeable = r.impermeable;
        set.excludeFromSubLatticeCreation = r.exclude;

        JointProp joint;
        joint.normal = DVect(0.0, 0.6, 0.8);
        double friction = 0.0;
        set.strengthProperties(&friction, &joint.tensileStrength, &joint.cohesion, r.fieldUnits);

        SpringMLPtr spring(new SpringML);
        putJointOnSpring(*spring, &joint, set, jointApertureToSI(r.enteredAperture, r.fieldUnits), r.fieldUnits);

        const std::string where = std::string("field units ") + (r.fieldUnits ? "on" : "off") + " impermeable " +
                                  std::to_string(r.impermeable) + " exclude " + std::to_string(r.exclude);
        EXPECT_EQ(spring->joint(), &joint) << where;
        EXPECT_EQ(spring->getJointNormal(), DVect(0.0, 0.6, 0.8)) << where;
        expectClose(spring->jointAperture(), r.aperture, "joint aperture " + where);
        expectClose(spring->jointApertureCopy(), r.aperture, "joint aperture copy " + where);
        expectClose(spring->jointNormalStiffness(), r.normalStiffness, "normal stiffness " + where);
        expectClose(spring->jointShearStiffness(), r.shearStiffness, "shear stiffness " + where);
        expectClose(spring->jointTensileStrength(), r.tensile, "tensile " + where);
        expectClose(spring->jointCohesion(), r.cohesion, "cohesion " + where);
        // A joint from a set is not an initial crack: the spring's open aperture stays 0.
        EXPECT_EQ(spring->aperture(), 0.0) << where;
        EXPECT_EQ(spring->initialAperture(), 0.0) << where;
        EXPECT_FALSE(spring->isInitialCrackPropagation()) << where;
        EXPECT_EQ(spring->hasFlag(springflags::kImpermeableJoint), r.impermeable) << where;
        EXPECT_EQ(spring->impermeable(), r.impermeable) << where;
        EXPECT_EQ(spring->isExcludedFromSubLattice(), r.exclude) << where;
    }
}

// Rectangular and FRACMAN fractures bring their own stiffnesses; the set's must not leak in.
TEST(JointProperties, FractureStiffnessesReplaceTheSets) {
    JointSetRect set;
    set.normalStiffness = 10.0;
    set.shearStiffness = 4.0;
    set.impermeable = true;
    JointProp joint;
    joint.normal = DVect(1.0, 0.0, 0.0);

    SpringMLPtr spring(new SpringML);
    putJointOnSpring(*spring, &joint, set, 3e-4, 7.0e9, 2.0e9);

    EXPECT_EQ(spring->getJointNormal(), DVect(1.0, 0.0, 0.0));
    EXPECT_EQ(spring->jointAperture(), 3e-4);
    EXPECT_EQ(spring->jointNormalStiffness(), 7.0e9);
    EXPECT_EQ(spring->jointShearStiffness(), 2.0e9);
    EXPECT_TRUE(spring->hasFlag(springflags::kImpermeableJoint));
    EXPECT_FALSE(spring->isExcludedFromSubLattice());
}

}  // namespace jointproperties_test
