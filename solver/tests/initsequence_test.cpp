// The model build: a small description becomes a running lattice; flat-joint springs get their
// contact rings; a refused build is never cycled; a cancelled build is reported as such; the
// wait notice is down whichever way the build ends; the run settings come over in SI.

#include "facadetesting.h"
#include "smallblock.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "sublattice/igrid.h"
#include "facade/modelfactory.h"
#include "lattice-build/nodebrick.h"
#include "lattice/flatjoint.h"
#include "lattice/flatjointassignment.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "lattice/node.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"
#include "sublattice/gridsb.h"
#include "sublattice/sblattice.h"
#include "sublattice/zonesb.h"
#include "pelmar005_64/accumulator.h"
#include "recordingoutput.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace initsequence_test {

using kavoro::RecordingOutput;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::ModelData;

// The volume per node of the shipped brick, read independently of the build.
double brickVolumePerNode() {
    voduzavavedur::Pbrick brick;
    return brick.load(QStringLiteral("/nonexistent-folder"));
}

class InitSequence : public ::testing::Test {
protected:
    void SetUp() override { facadetest::facade().setCanceled(false); }
    void TearDown() override { facadetest::facade().setCanceled(false); }

    // The wait notice was shown first and is down now.
    void expectNoticeShownAndDown() const {
        const QStringList notices = out.texts(RecordingOutput::Kind::WaitNotice);
        ASSERT_FALSE(notices.isEmpty());
        EXPECT_EQ(notices.first(), "Please wait, initializing model");
        EXPECT_FALSE(out.waitNoticeShown());
    }

    RecordingOutput out;
    ModelData model;
};

TEST_F(InitSequence, VoronoiBlockBecomesARunningLattice) {
    smallblock::describe(model, 4.0, 50.0, true);
    model.accumulatorConfig.mode = kavoro::Accumulator::Config::Deterministic;
    model.accumulatorConfig.limits[kavoro::Accumulator::Config::FlowRate] = 123.0;
    model.seedValue = 4321;
    model.gridEdge = 1.0;
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QStringLiteral("/nonexistent-folder"), {}, false), nullptr);

    EXPECT_EQ(g.buildState(), Global::BuildState::Built);
    const Lattice* lattice = g.lattice();
    ASSERT_NE(lattice, nullptr);
    // A 4 m cube at 0.5 m spacing holds about (4 / 0.5)^3 = 512 nodes; the Voronoi pass keeps
    // only those in the model box, each joined to about a dozen neighbours.
    EXPECT_GT(lattice->getNodeCount(), 300);
    EXPECT_LT(lattice->getNodeCount(), 1000);
    EXPECT_GT(lattice->getSpringCount(), 4 * lattice->getNodeCount());

    // Resolution: cube root of the brick's volume per node times the brick scale 0.5 / 0.2.
    EXPECT_NEAR(g.getResolution(), std::cbrt(brickVolumePerNode()) * 2.5, 1e-12);
    const auto& v = g.values();
    EXPECT_GT(v.mechanicalTimeStep, 0.0);
    EXPECT_EQ(v.timeStep, v.mechanicalTimeStep);
    EXPECT_EQ(g.lattice()->timestep(), v.timeStep);
    EXPECT_EQ(v.simulationTime, 0.0);

    // Voronoi constants, the fluid-joint factor, the generator's seed and the accumulators.
    EXPECT_EQ(g.getLatticeConstants()[5], 2.634);
    EXPECT_EQ(g.getLatticeConstants()[6], 0.32);
    EXPECT_EQ(g.getLatticeConstants()[15], 1.0);
    EXPECT_EQ(g.getLatticeConstants()[16], 2.25);
    EXPECT_EQ(g.getFluidJointFactor(), 0.75);
    EXPECT_EQ(kavoro::Random::GetInfo(), 4321);
    EXPECT_TRUE(kavoro::Accumulator::config_ == model.accumulatorConfig);

    // The exclusion list lives only while the lattice is built.
    EXPECT_FALSE(g.hasExcludes());
    // Export zones of the 1 m grid edge over the 4 m cube; the time history is the only column.
    EXPECT_EQ(g.getExportGrid()->getZoneCount(), 4 * 4 * 4);
    EXPECT_EQ(g.getHistoryContainer().getRecordSize(), 1);
    // Every node the Voronoi pass kept lies in the model box.
    for (int i = 0; i < lattice->getNodeCount(); ++i) {
        const kavoro::DVect p = lattice->getNodePosition(i, false);
        ASSERT_TRUE(p.x() >= -4.0 - 1e-9 && p.x() <= 1e-9 && p.z() >= -4.0 - 1e-9 && p.z() <= 1e-9) << i;
    }
    // Every build step ran: nothing is reported as a part this version cannot make.
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Information).filter("cannot make").isEmpty())
        << out.texts(RecordingOutput::Kind::Information).join('\n').toStdString();
    expectNoticeShownAndDown();
    kavoro::Accumulator::config_ = kavoro::Accumulator::Config();
}

TEST_F(InitSequence, DistanceSpringBlockKeepsItsConstantsAndGetsTheMarginOnItsStep) {
    smallblock::describe(model, 3.0, 50.0, false);
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    ASSERT_NE(g.lattice(), nullptr);
    EXPECT_GT(g.lattice()->getSpringCount(), 0);
    EXPECT_EQ(g.getLatticeConstants()[5], 1.42);
    EXPECT_EQ(g.getLatticeConstants()[16], 2.82);
    EXPECT_EQ(g.getFluidJointFactor(), 1.0);
    // Distance springs get 1.08 times the critical step of the finished lattice.
    const double critical = g.lattice()->computeCriticalTimestep(g);
    ASSERT_GT(critical, 0.0);
    EXPECT_NEAR(g.values().mechanicalTimeStep, 1.08 * critical, 1e-15 * critical);
    expectNoticeShownAndDown();
}

TEST_F(InitSequence, MainMaterialIsFoundByExactName) {
    smallblock::describe(model, 2.0, 50.0, true);
    // "Basalt" sorts before "Granite": the main rock is record 1.  A wrong name falls back to 0.
    model.rockProperties["Basalt"] = model.rockProperties["Granite"];
    model.rockProperties["Basalt"].name = "Basalt";
    struct Case {
        const char* material;
        int index;
    };
    for (const Case& c : {Case{"Granite", 1}, Case{"granite", 0}}) {
        model.material = c.material;
        Global g(nullptr);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        ASSERT_EQ(g.materials()[1].name, "Granite");
        ASSERT_GT(g.lattice()->getNodeCount(), 0);
        for (int i = 0; i < g.lattice()->getNodeCount(); ++i)
            ASSERT_EQ(g.lattice()->getNodes()[i]->materialIndex(), c.index) << c.material << " node " << i;
    }
}

TEST_F(InitSequence, ARefusedBuildFailsAndIsNeverCycled) {
    ModelData m;
    smallblock::describe(m, 2.0, 50.0, true);
    m.modelResolution = 0.0;
    Global g(&out);
    try {
        g.init(&m, false, QString(), {}, false);
        ADD_FAILURE() << "the build went through";
    } catch (const kavoro::Exception& e) {
        EXPECT_TRUE(e.message().contains("The model resolution must be a positive number"))
            << e.message().toStdString();
    }
    EXPECT_EQ(g.buildState(), Global::BuildState::Failed);
    EXPECT_FALSE(g.hasExcludes());
    expectNoticeShownAndDown();
    // A failed build is never cycled, even when its lattice exists.
    EXPECT_THROW(g.cycle(1e-3, 1.0, false, true, false, false, false, false, false), kavoro::Exception);
}

TEST_F(InitSequence, FlatJointModelGivesEverySpringItsContactRingAndRuns) {
    // The model's defaults on: 5 contacts, radius factor 0.3, the main rock's flat-joint
    // friction of 30 degrees.  Nodes of the lattice array carry no property record and a
    // resolution factor of 1, so every spring gets the defaults: a ring of radius
    // resolution x 0.25 x (0.3 + 0.3) x (1 + 1) = 0.3 x resolution.
    smallblock::describe(model, 2.0, 50.0, true);
    model.flatJointModelActive = true;
    model.flatJointContactPoints = 5;
    model.flatJointRadiusMultiplier = 0.3;
    model.rockProperties["Granite"].flatJointFrictionAngle = 30.0;
    model.sigma1 = kavoro::DVect(10.0, 0.0, 0.0);  // 10 MPa along y: the contacts start loaded
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    ASSERT_EQ(g.buildState(), Global::BuildState::Built);
    const double r = g.getResolution();
    int flat = 0;
    bool loaded = false;
    for (const voduzavavedur::SpringML* s : g.lattice()->getSprings()) {
        const voduzavavedur::FlatJoint* f = s->flatJoint();
        ASSERT_NE(f, nullptr) << "spring " << s->getId();
        ++flat;
        ASSERT_EQ(f->getContactCount(), 5);
        EXPECT_NEAR(f->radius, 0.3 * r, 1e-12 * r);
        EXPECT_NEAR(f->friction, std::tan(30.0 * std::numbers::pi / 180.0), 1e-12);
        EXPECT_EQ(f->brokenCount, 0);
        // The in-situ load is shared evenly over the contacts.
        for (const auto& c : f->contacts) EXPECT_NEAR((c.force * 5.0 - s->force()).mag(), 0.0, 1e-9 * s->force().mag());
        loaded = loaded || s->force().mag() > 0.0;
    }
    EXPECT_EQ(flat, g.lattice()->getSpringCount());
    EXPECT_TRUE(loaded);
    expectNoticeShownAndDown();

    // The flat-joint kernel carries the springs: after some steps a spring's force is still the
    // sum of its contacts' forces.
    const double dt = g.values().mechanicalTimeStep;
    ASSERT_GT(dt, 0.0);
    g.cycle(20.5 * dt, 1.0, false, true, false, false, false, false, false);
    EXPECT_EQ(g.stepCount(), 21u);
    for (const voduzavavedur::SpringML* s : g.lattice()->getSprings()) {
        kavoro::DVect sum;
        for (const auto& c : s->flatJoint()->contacts) sum += c.force;
        ASSERT_NEAR((sum - s->force()).mag(), 0.0, 1e-9 * (s->force().mag() + 1.0)) << "spring " << s->getId();
    }
}

TEST_F(InitSequence, FlatJointAssignmentComesFromTheDefaultsAndTheSeams) {
    // The model's defaults and one property record per seam, in seam order: a seam naming the
    // flat-joint model with its ring and its rock's flat-joint friction; a seam naming another
    // model; a seam whose rock the model lacks takes the default friction of 26.565 degrees.
    model.material = "Granite";
    model.rockProperties["Granite"].flatJointFrictionAngle = 31.0;
    model.rockProperties["Shale"].flatJointFrictionAngle = 22.0;
    model.flatJointContactPoints = 6;
    model.flatJointRadiusMultiplier = 0.4;
    struct SeamCase {
        const char* springModel;
        const char* rock;
        double radiusFactor;
        int contacts;
    };
    for (const SeamCase& c : {SeamCase{"Flat Joint Model", "Shale", 0.7, 8}, SeamCase{"Other Model", "Shale", 0.2, 2},
                              SeamCase{"Flat Joint Model", "Missing", 0.5, 3}}) {
        auto* seam = new voduzavavedur::Seam;
        seam->setSpringModel(QString::fromLatin1(c.springModel));
        seam->setMaterial(c.rock);
        seam->setDiskRadiusMultiplier(c.radiusFactor);
        seam->setContactPoints(c.contacts);
        model.seams.push_back(seam);
    }
    for (const bool defaultsOn : {true, false}) {
        SCOPED_TRACE(defaultsOn);
        model.flatJointModelActive = defaultsOn;
        const voduzavavedur::FlatJointAssignment d = voduzavavedur::flatJointAssignment(model, 0.25);
        EXPECT_EQ(d.defaultsOn, defaultsOn);
        EXPECT_EQ(d.defaultContactCount, 6);
        EXPECT_EQ(d.defaultRadiusFactor, 0.4);
        // Without the defaults the main rock gives no friction angle.
        EXPECT_EQ(d.defaultFrictionAngle, defaultsOn ? 31.0 : 26.565);
        EXPECT_EQ(d.resolution, 0.25);
        ASSERT_EQ(d.properties.size(), 3u);
        EXPECT_TRUE(d.properties[0].flatJointModel);
        EXPECT_EQ(d.properties[0].radiusFactor, 0.7);
        EXPECT_EQ(d.properties[0].contactCount, 8);
        EXPECT_EQ(d.properties[0].frictionAngle, 22.0);
        EXPECT_FALSE(d.properties[1].flatJointModel);
        EXPECT_TRUE(d.properties[2].flatJointModel);
        EXPECT_EQ(d.properties[2].frictionAngle, 26.565);
    }
}

TEST_F(InitSequence, AnActiveSubLatticeIsBuiltWithTheModelWithEveryZoneOff) {
    smallblock::describe(model, 2.0, 50.0, true);
    model.subgridActive = true;
    model.subgridResolution = 25.0;  // cm
    model.subgridExtent = kavoro::DCube(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    voduzavavedur::SBLattice* sub = g.subLattice();
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->active());
    EXPECT_DOUBLE_EQ(sub->resolution(), 0.25);
    const voduzavavedur::GridSB& grid = sub->gridSB();
    ASSERT_GT(grid.getZoneCount(), 0);
    EXPECT_GT(grid.getNodeCount(), grid.getZoneCount());
    // The zones cover the extent exactly.
    EXPECT_NEAR(grid.extent().x1(), 0.0, 1e-12);
    EXPECT_NEAR(grid.extent().x2(), 1.0, 1e-12);
    EXPECT_NEAR(grid.extent().z2(), 1.0, 1e-12);
    for (const voduzavavedur::ZoneSB* zone : grid.zones()) {
        EXPECT_FALSE(zone->isActive());
        EXPECT_TRUE(zone->getSprings().empty()) << "springs come with a zone's switch-on";
    }
    const QStringList notices = out.texts(RecordingOutput::Kind::WaitNotice);
    EXPECT_TRUE(notices.contains("Initializing sub-lattice grid"));
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Progress).contains("Creating Sub-Lattice"));
    expectNoticeShownAndDown();
    EXPECT_NE(g.getSubLattice(), nullptr) << "the running model shows its active sub-lattice";
}

TEST_F(InitSequence, MatrixFlowAndThermalOptionsSetUpTheirSubSteps) {
    smallblock::describe(model, 2.0, 50.0, true);
    model.fluidFlowOption = true;
    model.matrixFlowOption = true;
    model.thermalActive = true;
    model.initialRockTemperature = 80.0;  // C
    model.rockProperties["Granite"].permeability = 1e-15;  // m2
    smallblock::addWater(model);
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    // Both steps come from the lattice, below the sentinel of a lattice with nothing to limit.
    EXPECT_GT(g.matrixFlowTimestep(), 0.0);
    EXPECT_LT(g.matrixFlowTimestep(), 1e20 / 1.2);
    EXPECT_GT(g.thermalTimestep(), 0.0);
    EXPECT_LT(g.thermalTimestep(), 1e20 / 1.2);
    EXPECT_EQ(g.thermalTime(), g.values().simulationTime);
    for (const voduzavavedur::SpringML* s : g.lattice()->getSprings()) ASSERT_EQ(s->temperature(), 80.0);
}

TEST_F(InitSequence, FluidFlowOptionBuildsTheFractureNetwork) {
    smallblock::describe(model, 2.0, 50.0, true);
    model.fluidFlowOption = true;
    model.fluidSettings.fluidResolution = 0.8;
    model.fluidSettings.fluidCavitationPressure = 2.5e5;
    model.proppantSettings.particleDensity = 2600.0;
    model.proppantSettings.particleDiameter = 0.5;  // mm
    model.proppantSettings.maxNoLoadPackingFraction = 0.9;
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    EXPECT_TRUE(g.hasFluidNetwork());
    const auto& v = g.values();
    EXPECT_NEAR(v.fluidResolution, 0.8 * g.getResolution(), 1e-15);
    EXPECT_EQ(v.cavitationPressure, 2.5e5);
    EXPECT_EQ(v.proppantDensity, 2600.0);
    EXPECT_NEAR(v.proppant.particleDiameter, 5e-4, 1e-18);
    // 0.9 is above 0.99 x 0.7: the packing fraction is held at 0.693.
    EXPECT_NEAR(v.proppant.packingFraction, 0.693, 1e-15);
    // The cycle runs fluid steps on the built network; mechanics alone run as well.
    g.cycle(g.values().mechanicalTimeStep, 1.0, false, true, false, true, false, false, false);
    EXPECT_TRUE(g.values().fluidInitialised);
    EXPECT_GE(g.values().simulationTime, g.values().mechanicalTimeStep);
    g.cycle(g.values().mechanicalTimeStep, 1.0, false, true, false, false, false, false, false);
    EXPECT_EQ(g.stepCount(), 1u);
}

// The pipes conduct at the factor the calibration table gives at the fluid resolution factor,
// halved on a Voronoi lattice; the scaled pressure update keeps its full step.
TEST_F(InitSequence, VoronoiLatticeHalvesTheFlowCalibrationFactor) {
    struct Case {
        bool voronoi;
        double fluidResolution;
        double factor;  // 1.31 at 0.8; 1.31 + (0.9 - 0.8) / 0.2 x (0.51 - 1.31) = 0.91 at 0.9
    };
    for (const Case& c : {Case{false, 0.8, 1.31}, Case{true, 0.8, 0.655}, Case{true, 0.9, 0.455}}) {
        ModelData m;
        smallblock::describe(m, 2.0, 50.0, c.voronoi);
        smallblock::addWater(m);
        m.fluidSettings.fluidResolution = c.fluidResolution;
        m.flowCalibrationFactors = {{0.6, 4.30}, {0.8, 1.31}, {1.0, 0.51}, {1.2, 0.19}};
        Global g(nullptr);
        ASSERT_EQ(g.init(&m, false, QString(), {}, false), nullptr);
        ASSERT_TRUE(g.hasFluidNetwork());
        EXPECT_NEAR(g.fluidNetwork()->flowCalibrationFactor(), c.factor, 1e-12)
            << "voronoi " << c.voronoi << " at " << c.fluidResolution;
        EXPECT_EQ(g.fluidNetwork()->settings().timeScalingFactor, 1.0);
    }
}

TEST_F(InitSequence, CalibrationRunSetsUpThePlaten) {
    smallblock::describe(model, 2.0, 50.0, true);
    Global g(&out);
    ASSERT_EQ(g.init(&model, true, QString(), {}, false), nullptr);
    EXPECT_TRUE(g.values().calibrationMode);
    EXPECT_NE(g.lattice()->sourcePlaneIfAny(), nullptr) << "the calibration set-up made the platen record";
    expectNoticeShownAndDown();
}

TEST_F(InitSequence, CancelledBuildIsReportedAndLeavesNoModelInTheFacade) {
    smallblock::describe(model, 2.0, 50.0, true);
    {
        Global g(&out);
        facadetest::facade().setCanceled(true);
        EXPECT_STREQ(g.init(&model, false, QString(), {}, false), Global::kBuildCancelled);
        EXPECT_EQ(g.buildState(), Global::BuildState::Cancelled);
        EXPECT_EQ(g.lattice(), nullptr) << "cancelled before the lattice was made";
        expectNoticeShownAndDown();
        g.createLattice();
        EXPECT_THROW(g.cycle(1e-3, 1.0, false, true, false, false, false, false, false), kavoro::Exception);
    }

    // Through the facade, the cancelled model is deleted and the cancellation is the answer.
    voduzavavedur::LatticeInterface& f = facadetest::facade();
    const auto savedCreate = voduzavavedur::ModelFactory::createModel;
    const auto savedCurrent = voduzavavedur::ModelFactory::setCurrentModel;
    Global::registerWithFacade();
    f.reset();
    out.clear();
    f.setOutput(&out);
    const char* answer = f.init(&model, false, QString(), {}, false);
    EXPECT_STREQ(answer, "Cancel by user");
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(Global::instance, nullptr);
    expectNoticeShownAndDown();
    f.setOutput(nullptr);
    voduzavavedur::ModelFactory::createModel = savedCreate;
    voduzavavedur::ModelFactory::setCurrentModel = savedCurrent;
}

// Cancels the run at the n-th time the application processes its events: it posts itself an
// event that each processing delivers, counts the deliveries and posts again until then.
class CancelAtPoll : public QObject {
public:
    explicit CancelAtPoll(int n) : remaining_(n) { post(); }
    int polls = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++polls;
        if (--remaining_ == 0)
            facadetest::facade().setCanceled(true);
        else
            post();
        return true;
    }

private:
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    int remaining_;
};

TEST_F(InitSequence, ACancelUpToTheSpringsIsReportedAsCancelledOneLaterLetsTheBuildFinish) {
    smallblock::describe(model, 2.0, 50.0, false);
    // The first poll is the check before the lattice; then come polls from inside the node
    // and spring builders, which end by throwing, and the check after the springs.  The steps
    // after it poll only to keep the window alive: the build then finishes.
    int pollsOfAFullBuild = 0;
    {
        CancelAtPoll never(1000000);
        Global g(nullptr);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        pollsOfAFullBuild = never.polls;
    }
    ASSERT_GE(pollsOfAFullBuild, 2);
    int cancelled = 0;
    for (int n = 1; n <= pollsOfAFullBuild; ++n) {
        facadetest::facade().setCanceled(false);
        out.clear();
        CancelAtPoll cancel(n);
        Global g(&out);
        const char* answer = nullptr;
        ASSERT_NO_THROW(answer = g.init(&model, false, QString(), {}, false)) << "poll " << n;
        EXPECT_FALSE(out.waitNoticeShown()) << "poll " << n;
        QCoreApplication::removePostedEvents(&cancel);
        if (answer) {
            EXPECT_STREQ(answer, Global::kBuildCancelled) << "poll " << n;
            EXPECT_EQ(g.buildState(), Global::BuildState::Cancelled) << "poll " << n;
            EXPECT_EQ(g.lattice() == nullptr, n == 1) << "poll " << n;
            EXPECT_EQ(cancelled, n - 1) << "a cancelled build after one that finished, at poll " << n;
            ++cancelled;
        } else {
            EXPECT_EQ(g.buildState(), Global::BuildState::Built) << "poll " << n;
        }
    }
    EXPECT_GE(cancelled, 2) << "the check before the lattice and at least the one after the springs";
}

TEST_F(InitSequence, ASecondBuildOfTheSameModelIsRefused) {
    smallblock::describe(model, 2.0, 50.0, true);
    Global g(nullptr);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    const Lattice* first = g.lattice();
    EXPECT_THROW(g.init(&model, false, QString(), {}, false), kavoro::Exception);
    EXPECT_EQ(g.lattice(), first);
    EXPECT_EQ(g.buildState(), Global::BuildState::Built);
}

TEST(RunSettings, FieldUnitsAreConvertedAndLiveSwitchesCanBeKept) {
    ModelData m;
    m.useFieldUnits = true;
    m.gravity = 32.0;                        // ft/s2
    m.fixedApertureCap = 0.5;                // in
    m.initialRockTemperature = 212.0;        // F
    m.initialInjectedFluidTemperature = 50.0;
    m.simplifiedMaximumTimeStep = 2.0;       // min
    m.shearVolumeThreshold = 2.0;            // in
    m.looseNodeApertureLimit = 4.0;          // in
    m.flatJointRadiusMultiplier = 0.7;       // a ratio, no unit
    m.calibrationVelocity = 10.0;            // ft/s
    m.calibrationConfinementPressure = 1000.0;  // psi
    m.stimulatedAreaConductivityThreshold = 1.0;  // mD ft
    m.stimulatedAreaApertureCap = 0.25;      // in
    m.substepMaxValue = 7;
    m.allowApertureChange = true;
    m.acousticEmissionActive = true;

    Global g(nullptr);
    g.applyRunSettings(&m, true, false);
    const auto& v = g.values();
    struct Row {
        const char* name;
        double actual, expected;
    };
    const Row rows[] = {
        {"gravity", v.gravity, 9.7536},
        {"maximum aperture", v.maximumAperture, 0.0127},
        {"rock temperature", v.rockTemperature, 100.0},
        {"injected fluid temperature", v.injectedFluidTemperature, 10.0},
        {"maximum fluid time step", v.maxFluidTimeStep, 120.0},
        {"shear volume threshold", v.shearVolumeThreshold, 0.0508},
        {"loose node aperture limit", v.looseNodeApertureLimit, 0.1016},
        {"flat joint radius multiplier", v.flatJointRadiusMultiplier, 0.7},
        {"calibration velocity", v.calibrationVelocity, 3.048},
        {"calibration confinement (MPa)", v.calibrationConfinement, 6.89475},
        {"stimulated conductivity threshold", v.stimulatedConductivityThreshold, 3.0081422184e-16},
        {"stimulated area aperture cap", v.stimulatedApertureCap, 0.00635},
        {"substep max", double(v.substepMax), 7.0},
    };
    for (const Row& r : rows) EXPECT_NEAR(r.actual, r.expected, 1e-9 * std::fabs(r.expected)) << r.name;
    EXPECT_TRUE(v.calibrationMode);
    EXPECT_TRUE(g.allowApertureChange());
    EXPECT_TRUE(g.microseismicityActive());

    // A repeated initialisation keeps the live switches of the running model.
    m.allowApertureChange = false;
    m.acousticEmissionActive = false;
    m.gravity = 10.0;
    g.updateRunParameters(&m, false, true);
    EXPECT_TRUE(g.allowApertureChange());
    EXPECT_TRUE(g.microseismicityActive());
    EXPECT_NEAR(v.gravity, 3.048, 1e-12);
    EXPECT_FALSE(v.calibrationMode);
    g.updateRunParameters(&m, false, false);
    EXPECT_FALSE(g.allowApertureChange());
    EXPECT_FALSE(g.microseismicityActive());
}

}  // namespace initsequence_test
