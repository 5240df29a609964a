// The fracture conductivity that listings and stimulated-area tallies read from a fluid joint:
// the pack tables come from the model description through the wellbore flow that the
// initialisation builds, in both permeability methods and both unit systems.

#include "pumpingmodel.h"

#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"

#include <gtest/gtest.h>

namespace jointconductivity_test {

using voduzavavedur::FJoint;
using voduzavavedur::ModelData;

// Oil-field conductivity (mD ft) per m3.
constexpr double kMilliDarcyFeetPerCubicMetre = 1.013249966e15 * 3.280839895013123;

// The pumping model with a permeability table rising from 1e-10 m2 at 0 MPa to 3e-10 m2 at
// 20 MPa and conductivity curves at 0.1 and 0.3 kg/m2 of 2500 kg/m3 grains; Method selects
// the permeability calculation method.
template <int Method>
class PackedJoint : public pumpingmodel::PumpingModel {
protected:
    void adjust(ModelData& m) override {
        m.proppantSettings.particleDensity = 2500.0;
        m.proppantSettings.conductivityVsStress = {{1e-10, 0.0}, {3e-10, 20.0}};
        m.conductivityCurves[QStringLiteral("Sand")] = {{0.1, {{0.0, 2e-13}, {20.0, 1e-13}}},
                                                        {0.3, {{0.0, 6e-13}, {20.0, 2e-13}}}};
        m.proppantSettings.conductivityTableName = QStringLiteral("Sand");
        m.proppantSettings.permeabilityCalculationMethod = Method;
    }

    // A joint of the network holding a packed bed: 0.2 mm open, 10 MPa on the pack, a
    // proppant volume fraction of 0.4.
    FJoint& packedJoint() {
        EXPECT_NE(this->g.getFBoreholeContainer(), nullptr);
        voduzavavedur::FluidJoint* network = this->g.fluidNetwork();
        EXPECT_NE(network, nullptr);
        EXPECT_GT(network->fjoints().size(), 0);
        FJoint& joint = *network->fjoints()[0];
        joint.aperture = 2e-4;
        joint.proppantStress = 10e6;
        joint.proppantConcentration = 0.4;
        return joint;
    }
};

using PermeabilityTable = PackedJoint<0>;
using ConductivityCurves = PackedJoint<1>;

struct Case {
    bool allowApertureChange;
    bool imperial;
    double limit;     // m, or in when imperial
    double expected;  // m3, or mD ft when imperial
};

TEST_F(PermeabilityTable, ConductivityIsTheApertureTimesThePackPermeability) {
    FJoint& joint = packedJoint();
    // 10 MPa: 2e-10 m2 across 2e-4 m = 4e-14 m3; a limit of 1e-4 m halves it, but only while
    // apertures may change.
    const Case cases[] = {
        {false, false, -1.0, 4e-14},
        {false, true, -1.0, 4e-14 * kMilliDarcyFeetPerCubicMetre},
        {true, false, -1.0, 4e-14},
        {true, false, 1e-4, 2e-14},
        {true, false, 5e-4, 4e-14},
        {true, true, 1e-4 / 0.0254, 2e-14 * kMilliDarcyFeetPerCubicMetre},
        {false, false, 1e-4, 4e-14},
    };
    for (const Case& c : cases) {
        g.setAllowApertureChange(c.allowApertureChange);
        EXPECT_NEAR(joint.getConductivity(c.imperial, c.limit), c.expected, 1e-12 * c.expected)
            << "change " << c.allowApertureChange << " imperial " << c.imperial << " limit " << c.limit;
    }
    // 132.97 mD ft worked out apart: 4e-14 m3 x 9.869233e-16^-1 mD/m2 x 3.2808 ft/m.
    g.setAllowApertureChange(false);
    EXPECT_NEAR(joint.getConductivity(true, -1.0), 132.97243648293963, 1e-9);
}

TEST_F(ConductivityCurves, ConductivityFollowsTheCurvesAtTheArealProppantLoad) {
    FJoint& joint = packedJoint();
    // At 10 MPa the curves give 1.5e-13 (0.1 kg/m2) and 4e-13 m3 (0.3 kg/m2).  The joint holds
    // 2e-4 m x 0.4 x 2500 kg/m3 = 0.2 kg/m2, halfway: 2.75e-13 m3.  Limited to 1e-4 m it holds
    // 0.1 kg/m2: the first curve.
    const Case cases[] = {
        {false, false, -1.0, 2.75e-13},
        {false, true, -1.0, 2.75e-13 * kMilliDarcyFeetPerCubicMetre},
        {true, false, 1e-4, 1.5e-13},
        {true, true, 1e-4 / 0.0254, 1.5e-13 * kMilliDarcyFeetPerCubicMetre},
    };
    for (const Case& c : cases) {
        g.setAllowApertureChange(c.allowApertureChange);
        EXPECT_NEAR(joint.getConductivity(c.imperial, c.limit), c.expected, 1e-12 * c.expected)
            << "change " << c.allowApertureChange << " imperial " << c.imperial << " limit " << c.limit;
    }
    // Without proppant the joint holds no load and conducts nothing.
    joint.proppantConcentration = 0.0;
    g.setAllowApertureChange(false);
    EXPECT_EQ(joint.getConductivity(false, -1.0), 0.0);
}

}  // namespace jointconductivity_test
