// Building the network of a fresh model: joints at the springs that cross pre-existing joints,
// the set-up sequence (calibration factor, pipes, first time step, faces and face pressures).

#include "fluidtesting.h"
#include "lattice/jointprop.h"
#include "lattice-build/bucketgrid.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace springflags = voduzavavedur::springflags;
namespace nodeflags = voduzavavedur::nodeflags;

namespace fluid_setup_test {

using fluidtest::FluidModel;
using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::JointProp;
using voduzavavedur::SpringML;

// Springs crossing one joint of aperture 2e-4 m at the given centres, a SKIP_MECH spring that
// crosses it too, and an intact spring; a node bucket with 1 m cells over the model box.
struct JointedModel : FluidModel {
    JointProp* joint = new JointProp;
    std::vector<SpringML*> crossing;
    SpringML* skip = nullptr;
    SpringML* intact = nullptr;

    explicit JointedModel(const std::vector<DVect>& centres) {
        lattice->jointProps().push_back(joint);
        for (const DVect& c : centres) crossing.push_back(crossingSpring(c));
        skip = crossingSpring(DVect(3.0, 3.0, 0.0));
        skip->addFlags(springflags::kSkipMech);
        intact = addSpringAt(DVect(-3.0, 3.0, 0.0));
        global->values().latticeBoxMin = DVect(-10.4);
        global->values().latticeBoxMax = DVect(10.4);
        lattice->nodeBucket().setUp(0.1, DVect(-10.0), DVect(10.0));
        net->grid().rebuild(DVect(0.0), 0.0, 0, 0, 0);  // setUp must make the grid itself
    }
    SpringML* crossingSpring(const DVect& centre) {
        SpringML* s = addSpringAt(centre);
        s->setJoint(joint, 2e-4, 1e10, 1e10, false, 2e-4, false, false);
        return s;
    }
};

TEST(FluidNetworkSetUp, JointSpringsGetJointsThatSetUpConnectsAndPressurises) {
    JointedModel m({DVect(0.0), DVect(0.8, 0.0, 0.0), DVect(-9.0, 0.0, 0.0)});
    // The nodes of the last spring sit on the x boundary of the model.
    for (std::int64_t n : {m.crossing[2]->end1(), m.crossing[2]->end2()})
        m.lattice->getNodes()[n]->addFlags(nodeflags::kFixedVelocityX);

    std::vector<SpringML*> skipMech;
    m.net->createFJoints(*m.global, &skipMech);
    ASSERT_EQ(m.net->getFJointCount(), 3);
    EXPECT_EQ(skipMech, std::vector<SpringML*>{m.skip});
    EXPECT_EQ(m.skip->fjoint(), nullptr);
    EXPECT_EQ(m.intact->fjoint(), nullptr);
    for (int i = 0; i < 3; ++i) {
        const FJoint* j = m.crossing[static_cast<std::size_t>(i)]->fjoint();
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->id, i);
        EXPECT_EQ(j->aperture, 2e-4);
    }

    voduzavavedur::ModelData model;
    model.flowCalibrationFactors = {{0.6, 1.0}, {1.0, 2.0}};
    model.fluidSettings.fluidResolution = 0.8;
    model.rollerFarFieldBoundary = true;
    model.fluidSettings.boundaryPressureActive[voduzavavedur::FluidSettings::West] = true;
    model.fluidSettings.boundaryPressure[voduzavavedur::FluidSettings::West] = 3e6;
    m.net->settings().maxFluidTimeStep = 1e3;
    m.net->setUp(*m.global, model, skipMech);

    EXPECT_DOUBLE_EQ(m.net->flowCalibrationFactor(), 1.5);
    ASSERT_EQ(m.net->getPipeCount(), 1);
    const FJoint* a = m.crossing[0]->fjoint();
    const FJoint* west = m.crossing[2]->fjoint();
    EXPECT_EQ(a->pipeCount, 1);
    EXPECT_DOUBLE_EQ(a->averageLength.toDouble(), 0.4);
    // The first step from the one pipe: V / (K cond) / 1.2 with the calibrated cubic law.
    const double volume = 3.141592653589793 * 0.16 * 2e-4;
    const double cond = 1.5 * 8.0 * 8e-12 / 12e-3 / 2.0;
    EXPECT_NEAR(m.net->fTimeStep(), volume / (2e9 * cond) / 1.2, 1e-9 * m.net->fTimeStep());
    EXPECT_TRUE(west->onWestFace);
    EXPECT_FALSE(a->onWestFace);
    EXPECT_EQ(west->pressure, 3e6);
    EXPECT_FALSE(west->state);
    EXPECT_EQ(west->saturation, 1.0);
    EXPECT_TRUE(a->state);
    EXPECT_EQ(a->pressure, 0.0);
}

TEST(FluidNetworkSetUp, FacePressureSkipsClosedJointsAndUnknownFaces) {
    JointedModel m({DVect(0.0)});
    m.net->createFJoints(*m.global, nullptr);
    FJoint* j = m.crossing[0]->fjoint();
    j->onNorthFace = true;
    m.net->applyFacePressure(1e6, 7);
    EXPECT_TRUE(j->state);
    j->aperture = 0.0;
    m.net->applyFacePressure(1e6, 1);
    EXPECT_TRUE(j->state);
    EXPECT_EQ(j->pressure, 0.0);
    j->aperture = 1e-4;
    m.net->applyFacePressure(0.0, 1);  // a zero face pressure still holds the joint
    EXPECT_FALSE(j->state);
}

TEST(FluidNetworkSetUp, InconsistentCalibrationTableStopsTheSetUp) {
    JointedModel m({DVect(0.0), DVect(0.8, 0.0, 0.0)});
    m.net->createFJoints(*m.global, nullptr);
    voduzavavedur::ModelData model;
    model.flowCalibrationFactors = {{0.6, 1.0}, {0.6 + 1e-8, 2.0}};
    model.fluidSettings.fluidResolution = 0.6 + 5e-9;
    EXPECT_THROW(m.net->setUp(*m.global, model, {}), kavoro::Exception);
    EXPECT_EQ(m.net->getPipeCount(), 0);
}

TEST(FluidInitialPressure, UniformPressureFollowsTheJointFilter) {
    // Two joints of set "Set A" (one closed), and one crack joint made at a broken spring.
    JointedModel m({DVect(0.0), DVect(2.0, 0.0, 0.0)});
    m.joint->jointSetName = "Set A";
    m.net->createFJoints(*m.global, nullptr);
    FJoint* open = m.crossing[0]->fjoint();
    FJoint* closed = m.crossing[1]->fjoint();
    closed->aperture = 0.0;
    SpringML* crackSpring = m.addSpringAt(DVect(4.0, 0.0, 0.0));
    crackSpring->setBroken(true);
    m.net->createFJointAtSpring(crackSpring, m.lattice, true, false, nullptr);
    FJoint* crack = crackSpring->fjoint();
    crack->pressure = 0.0;
    const int springs = static_cast<int>(m.lattice->getSprings().size());

    struct Case {
        int mode;
        QString name;
        int counted;    // fluid nodes reported
        bool openSet;   // the open joint-set joint gets the pressure
        bool crackSet;  // the crack joint gets it
    } cases[] = {
        {0, QStringLiteral("all"), 0, false, false},
        {1, QStringLiteral("ALL joints"), 2, true, false},  // the closed one is counted, not set
        {1, QStringLiteral("set a"), 0, false, false},      // names compare case-sensitively
        {1, QStringLiteral("Set A"), 2, true, false},
        {2, QStringLiteral("Set A"), 1, false, true},
        {3, QStringLiteral("other"), 1, false, true},
        {3, QStringLiteral("Set A"), 3, true, true},
    };
    for (const Case& c : cases) {
        for (FJoint* j : {open, closed, crack}) {
            j->pressure = 0.0;
            j->saturation = 0.0;
        }
        QString report = QStringLiteral("> ");
        EXPECT_TRUE(m.net->applyUniformPressure(false, 2e6, c.mode, c.name, false, true, false, report));
        EXPECT_EQ(report, QStringLiteral("> Uniform pressure 2.000 MPa was applied to %1 fluid nodes").arg(c.counted))
            << c.mode << " " << c.name.toStdString();
        EXPECT_EQ(open->pressure, c.openSet ? 2e6 : 0.0) << c.mode << " " << c.name.toStdString();
        EXPECT_EQ(open->saturation, c.openSet ? 1.0 : 0.0);
        EXPECT_EQ(crack->pressure, c.crackSet ? 2e6 : 0.0) << c.mode << " " << c.name.toStdString();
        EXPECT_EQ(closed->pressure, 0.0);
    }
    EXPECT_EQ(open->spring->porePressure(), 2e6);

    // Springs too, and the report in psi.
    QString report;
    m.net->applyUniformPressure(true, 6894.757, 0, QStringLiteral("all"), true, false, false, report);
    EXPECT_EQ(report,
              QStringLiteral("Uniform pressure 1.000 psi was applied to 0 fluid nodes and %1 springs").arg(springs));
    EXPECT_EQ(m.intact->porePressure(), 6894.757);
}

TEST(FluidInitialPressure, PressureGrowsWithDepthBelowTheReference) {
    JointedModel m({DVect(0.0, 0.0, -1.0), DVect(2.0, 0.0, 1.0)});
    m.net->createFJoints(*m.global, nullptr);
    FJoint* deep = m.crossing[0]->fjoint();
    FJoint* high = m.crossing[1]->fjoint();
    // 1e4 Pa/m below elevation 0 with 0 at the reference: +1e4 Pa at z = -1, -1e4 Pa at z = 1.
    const QString report = m.net->applyPressureByElevation(false, 0.0, 1e4, 0.0, 0, QString(), true, true, false);
    EXPECT_DOUBLE_EQ(deep->pressure, 1e4);
    EXPECT_EQ(deep->saturation, 1.0);
    EXPECT_DOUBLE_EQ(high->pressure, -1e4);
    EXPECT_EQ(high->saturation, 0.0);
    EXPECT_DOUBLE_EQ(deep->spring->porePressure(), 1e4);
    // The springs without a fluid joint (the SKIP_MECH spring is inactive): the intact one.
    EXPECT_EQ(report, QStringLiteral("\nPressures for elevation 0m were set to 2 joints and 1 springs"));
    EXPECT_DOUBLE_EQ(m.intact->porePressure(), 0.0);  // at z = 0
    const QString feet = m.net->applyPressureByElevation(true, 0.0, 1e4, 1.0, 0, QString(), false, false, false);
    EXPECT_EQ(feet, QStringLiteral("\nPressures for elevation 3.28084ft were set to 2 joints and 0 springs"));
}

TEST(FluidInitialPressure, JointsAndSpringsInASeamTakeItsPressureWhenAsked) {
    // One joint and one intact spring whose first end nodes lie in seam layer 1, which sets
    // 3 MPa growing by 2e4 Pa/m from 0.5 m below its top at z = 2; another joint outside any
    // layer; seam layer 0 defines no pressure.
    JointedModel m({DVect(0.0, 0.0, -1.0), DVect(2.0, 0.0, 1.0)});
    m.net->createFJoints(*m.global, nullptr);
    FJoint* seamed = m.crossing[0]->fjoint();
    FJoint* plain = m.crossing[1]->fjoint();
    for (SpringML* s : {m.crossing[0], m.intact}) m.lattice->getNodes()[s->end1()]->setStoredLayerValue(1);
    const voduzavavedur::SeamPorePressure layer{.active = true, .pressure = 3e6, .withGradient = true,
                                                .gradient = 2e4, .topKnown = true, .referenceElevation = 2.0,
                                                .offset = 0.5};
    m.net->setSeamPorePressures({voduzavavedur::SeamPorePressure{}, layer});
    // End node 1 of the seamed joint's spring is at z = -0.9, that of the intact one at 0.1.
    const double atJoint = 3e6 + 2e4 * (2.9 - 0.5);
    const double atIntact = 3e6 + 2e4 * (1.9 - 0.5);

    for (const bool seams : {false, true}) {
        SCOPED_TRACE(seams);
        QString report;
        m.net->applyUniformPressure(false, 1e6, 1, QStringLiteral("all"), true, true, seams, report);
        EXPECT_DOUBLE_EQ(seamed->pressure, seams ? atJoint : 1e6);
        EXPECT_DOUBLE_EQ(seamed->spring->porePressure(), seams ? atJoint : 1e6);
        EXPECT_DOUBLE_EQ(plain->pressure, 1e6);
        EXPECT_DOUBLE_EQ(m.intact->porePressure(), seams ? atIntact : 1e6);

        // 1e4 Pa/m below z = 0: the plain joint at z = 1 gets -1e4 Pa and stays empty.
        m.net->applyPressureByElevation(false, 0.0, 1e4, 0.0, 0, QString(), true, true, seams);
        EXPECT_DOUBLE_EQ(seamed->pressure, seams ? atJoint : 1e4);
        EXPECT_EQ(seamed->saturation, 1.0);
        EXPECT_DOUBLE_EQ(plain->pressure, -1e4);
        EXPECT_DOUBLE_EQ(m.intact->porePressure(), seams ? atIntact : 0.0);
    }
}

TEST(FluidNetworkSetUp, InitialiseBuildsAndAttachesTheNetwork) {
    JointedModel m({DVect(0.0), DVect(0.8, 0.0, 0.0)});
    voduzavavedur::ModelData model;
    voduzavavedur::FluidProperty water;
    water.name = "Water";
    water.density = 1000.0;
    water.bulkModulus = 2e9;
    model.fluidProperties["Water"] = water;
    model.fluidSettings.fluidType = QStringLiteral("water");
    model.fluidSettings.fluidResolution = 2.0;  // radius 2 x resolution 0.5 = 1 m
    model.fluidSettings.fluidCavitationPressure = 0.0;
    model.flowCalibrationFactors = {{1.0, 1.0}};
    m.global->values().maxFluidTimeStep = 1e3;
    m.net->initialise(*m.global, model);
    EXPECT_EQ(m.net->fluids().fluidIndex(), 0);
    EXPECT_DOUBLE_EQ(m.net->settings().fluidResolution, 1.0);
    EXPECT_EQ(m.net->getFJointCount(), 2);
    EXPECT_EQ(m.net->getPipeCount(), 1);
    EXPECT_LT(m.net->fTimeStep(), 1e3);
    EXPECT_EQ(m.lattice->fluidNetwork(), m.net.get());
    m.lattice->setFluidNetwork(nullptr);
}

}  // namespace fluid_setup_test
