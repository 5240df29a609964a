// The simplified cluster logic's stages: which clusters and wellbore volume each stage gets,
// their order, which schedule rows make a stage active, the tunnel volume, the pressure ramp
// and the logic's block of the model-state file.

#include "wellbore/simplifiedlogic.h"
#include "facade/archive.h"
#include "fluid/fjoint.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "ostrel005_64/exception.h"
#include "recordingoutput.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>

namespace simplifiedlogic_test {

using namespace voduzavavedur;
using kavoro::DVect;

constexpr double pi = std::numbers::pi;

// The segment runs along x at a fixed y, so its length is x1 - x0. Each name in the list makes its
// own cluster, and repeated names are kept: three times "Stage 2" gives three clusters of one
// stage.
Segment cased(double x0, double x1, double y, std::initializer_list<const char*> stages) {
    Segment s;
    s.type = Segment::NoCompletion;
    s.setEnds(DVect(x0, y, 0), DVect(x1, y, 0));
    for (const char* stage : stages) {
        Cluster c;
        c.stageName = QString::fromLatin1(stage);
        s.clusters.push_back(c);
    }
    return s;
}

// The times are in the units of the description, seconds or, with field units, minutes. The rates
// stay at their defaults, since the tests using this helper look only at whether a row is in
// force.
InjectionRate row(double start, double finish, const char* stage) {
    InjectionRate r;
    r.startTime = start;
    r.finishTime = finish;
    r.stageName = QString::fromLatin1(stage);
    return r;
}

// Borehole 1: a cased segment with three clusters of Stage 2 (L = 10), an open hole of
// Stage 10 (L = 4, radii 0.2 and 0.1), a cased segment with one Stage 2 cluster (L = 6) and a
// segment of unknown type; borehole 2: one Stage 1 cluster (L = 2).  Both radii 0.1.
class StageSetUp : public ::testing::Test {
protected:
    // This runs before each test of the fixture on a new object, so a test may change the model,
    // as the one that removes a borehole does.
    void SetUp() override {
        ZvBorehole b1;
        b1.radius = 0.1;
        b1.segments.push_back(cased(0, 10, 0, {"Stage 2", "Stage 2", "Stage 2"}));
        Segment open;
        open.type = Segment::OpenHole;
        open.setEnds(DVect(10, 0, 0), DVect(14, 0, 0));
        // The two radii differ from each other, and the top one from the borehole radius, so a
        // volume computed as a plain cylinder of the borehole would not match.
        open.openHoleTopRadius = 0.2;
        open.openHoleBottomRadius = 0.1;
        // An open hole carries its stage name on the segment itself and has no clusters in the
        // description, yet the lattice holds one for it with the key 1-2-1.
        open.stageName = QStringLiteral("Stage 10");
        b1.segments.push_back(open);
        b1.segments.push_back(cased(14, 20, 0, {"Stage 2"}));
        // It is built like a cased segment, Stage 2 cluster included, and only then given another
        // type. Its 10 m must add nothing to the volume of Stage 2.
        Segment unknown = cased(20, 30, 0, {"Stage 2"});
        unknown.type = 5;
        b1.segments.push_back(unknown);
        // The lower-case name tests that case is ignored. "Stage 1" names no stage of this
        // borehole, and the row without a name must activate nothing.
        b1.injectionRates = {row(0, 10, "stage 2"), row(0, 10, "Stage 1"), row(0, 10, "")};
        ZvBorehole b2;
        b2.radius = 0.1;
        b2.segments.push_back(cased(0, 2, 5, {"Stage 1"}));
        b2.injectionRates = {row(20, 30, "Stage 1")};
        model.boreholes = {b1, b2};

        // The lattice's clusters, by their keys; 1-3-1 was not placed.
        for (auto [b, s, c] :
             std::initializer_list<std::array<int, 3>>{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {1, 0, 0}}) {
            // The final argument, the stage name, is left empty here, so a stage must find its
            // clusters through their indices and not through a name they carry.
            auto cluster = std::make_unique<Clust>(nullptr, DVect(), 1.0, QVector<QPair<double, double>>{}, 0, 1, false,
                                                   0, 0.0, 0.0, 0.0, 0, 0, DVect(), DVect(), QString());
            // The arguments run from cluster to borehole, the reverse of the printed key, and
            // count from zero. Borehole 0, segment 1, cluster 0 prints as 1-2-1.
            cluster->setIndices(c, s, b);
            // The plain pointer is taken before the move, because the move leaves the local owner
            // null. It stays valid when the owning vector grows, since only the owners move and
            // not the clusters.
            clusters.push_back(cluster.get());
            owned.push_back(std::move(cluster));
        }
    }

    // A missing key gives null, which then stands in the expected list and makes the comparison
    // fail instead of quietly shortening the list.
    Clust* byKey(const char* key) const {
        for (Clust* c : clusters)
            if (c->getPrintableIndex() == QLatin1String(key)) return c;
        return nullptr;
    }

    ModelData model;
    // The owners are declared before the plain pointers and the logic, so they are destroyed after
    // them and the clusters outlive everything that points to them.
    std::vector<std::unique_ptr<Clust>> owned;
    std::vector<Clust*> clusters;
    SimplifiedLogic logic;
};

TEST_F(StageSetUp, StagesGatherTheirClustersAndWellboreVolume) {
    setUpSimplifiedLogic(logic, model, clusters, 10.0);
    ASSERT_EQ(logic.stages.size(), 3);
    const double r = 0.1;
    // A cluster's wellbore is its segment's length plus one radius at each end, times the
    // cross-section. For length 10 and radius 0.1 that is 10.2 * 0.031416 = 0.32044.
    auto wellbore = [&](double length) { return (length + 2 * r) * pi * r * r; };

    const SimplifiedStage& stage10 = logic.stages[0];
    EXPECT_EQ(stage10.name, QStringLiteral("1-Stage 10")) << "keys in string order: Stage 10 before Stage 2";
    // The bracket is R*R + R*r + r*r for radii 0.2 and 0.1, so the volume is pi * 4 * 0.07 / 3 =
    // 0.2932. No radius is added at the ends here, unlike for a cased segment.
    EXPECT_NEAR(stage10.vol, pi * 4.0 * (0.04 + 0.02 + 0.01) / 3.0, 1e-12) << "a frustum";
    EXPECT_EQ(stage10.clusters, (QVector<Clust*>{byKey("1-2-1")}));

    const SimplifiedStage& stage2 = logic.stages[1];
    EXPECT_EQ(stage2.name, QStringLiteral("1-Stage 2"));
    // Three clusters share the first segment and count its wellbore three times: 3 * 0.32044 +
    // 0.19478 = 1.15611. The second term belongs to 1-3-1, which counts towards the volume even
    // though it is missing from the cluster list.
    EXPECT_NEAR(stage2.vol, 3 * wellbore(10.0) + wellbore(6.0), 1e-12) << "each cluster adds its segment's wellbore";
    EXPECT_EQ(stage2.clusters, (QVector<Clust*>{byKey("1-1-1"), byKey("1-1-2"), byKey("1-1-3")}))
        << "the unplaced 1-3-1 is left out";

    const SimplifiedStage& b2 = logic.stages[2];
    EXPECT_EQ(b2.name, QStringLiteral("2-Stage 1"));
    EXPECT_NEAR(b2.vol, wellbore(2.0), 1e-12);
    EXPECT_EQ(b2.clusters, (QVector<Clust*>{byKey("2-1-1")}));
    EXPECT_EQ(b2.pres, 0.0);
    EXPECT_EQ(b2.totInjVol, 0.0);
}

TEST_F(StageSetUp, ScheduleRowsActivateStagesOfTheirWholeName) {
    struct Case {
        double time;
        bool field;
        bool stage10, stage2, borehole2;
    };
    // Both ends of a row belong to it: 10.0 is still inside 0 to 10, and 1200 s, which is 20 min,
    // already inside 20 to 30. The time passed in stays in seconds, and only the rows change unit.
    // At 10.0 borehole 2 stays inactive although borehole 1 has a "Stage 1" row then, so a row
    // reaches only stages of its own borehole.
    const Case cases[] = {
        {10.0, false, false, true, false}, // "stage 2" ends exactly now; "Stage 1" is no part of "Stage 10"
        {10.5, false, false, false, false}, {25.0, false, false, false, true},
        {600.0, true, false, true, false}, // 10 min in field units
        {601.0, true, false, false, false}, {1200.0, true, false, false, true},
    };
    for (const Case& c : cases) {
        model.useFieldUnits = c.field;
        // The same logic is set up again for each case. The count of 3 that follows shows that the
        // stages are replaced and not appended.
        setUpSimplifiedLogic(logic, model, clusters, c.time);
        ASSERT_EQ(logic.stages.size(), 3);
        EXPECT_EQ(logic.stages[0].active, c.stage10) << c.time;
        EXPECT_EQ(logic.stages[1].active, c.stage2) << c.time;
        EXPECT_EQ(logic.stages[2].active, c.borehole2) << c.time;
    }
}

TEST(SimplifiedLogic, StageNamesMatchWhole) {
    struct Case {
        const char* row;
        const char* stage;
        bool matches;
    };
    // "Stage 1" and "Stage 10" are tried both ways round, which rules out a match by prefix or by
    // containment in either direction. An empty row name matches nothing, not even an empty stage
    // name.
    const Case cases[] = {
        {"Stage 1", "Stage 1", true},
        {"stage 1", "STAGE 1", true},
        {"1", "Stage 10", false},
        {"Stage 1", "Stage 10", false},
        {"Stage 10", "Stage 1", false},
        {"", "Stage 1", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stageNameMatches(QString::fromLatin1(c.row), QString::fromLatin1(c.stage)), c.matches)
            << '"' << c.row << "\" for \"" << c.stage << '"';
}

TEST(SimplifiedLogic, TunnelVolumeAndKeys) {
    ModelData model;
    Segment segment;
    segment.type = Segment::PerforationTunnels;
    segment.setEnds(DVect(0, 0, 0), DVect(3, 0, 0));
    segment.tunnelsPerLength = 1.0;
    segment.tunnelsPerPlane = 2;
    segment.tunnelLength = 0.5;
    segment.tunnelRadius = 0.02;
    segment.tunnelTipRadius = 0.01;
    // The expected volume and key count are derived from the tunnel design itself, so the test
    // holds for any layout the design produces from these settings.
    const auto tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&segment, false);
    ASSERT_FALSE(tunnels.isEmpty());
    int planes = 0;
    // Each plane has exactly one tunnel marked as first, so counting those gives the number of
    // planes. Keys are made per plane, not per tunnel, and two tunnels per plane keep the two
    // counts apart.
    for (const auto& t : tunnels) planes += t.type() == PerfTunnelGeo::FirstInPlane ? 1 : 0;

    // The entry already in the list shows that new keys are appended and the caller's are left
    // alone, hence planes + 1 entries afterwards.
    QStringList keys{QStringLiteral("kept")};
    // The indices 1 and 3 count from zero and are printed from one, which gives the prefix 2-4 in
    // the keys.
    const double volume = perforatedSegmentVolume(model, segment, 1, 3, keys);
    // Each tunnel counts as a cylinder of radius (0.02 + 0.01) / 2 = 0.015, about 3.534e-4. The
    // frustum formula used for an open hole would give about 3.665e-4, far outside the tolerance.
    EXPECT_NEAR(volume, tunnels.size() * pi * 0.5 * 0.015 * 0.015, 1e-15) << "the mean radius of each tunnel";
    ASSERT_EQ(keys.size(), planes + 1);
    EXPECT_EQ(keys[1], QStringLiteral("2-4-1"));
    EXPECT_EQ(keys.last(), QStringLiteral("2-4-%1").arg(planes));

    // For a segment that is not perforated with tunnels the result is zero and the key list stays
    // as it was.
    segment.type = Segment::OpenHole;
    EXPECT_EQ(perforatedSegmentVolume(model, segment, 1, 3, keys), 0.0);
    EXPECT_EQ(keys.size(), planes + 1);
}

TEST(SimplifiedLogic, BeginRunKeepsTheRunValues) {
    SimplifiedLogic logic;
    EXPECT_EQ(logic.relaxationFactor, 1.0);
    EXPECT_EQ(logic.maxRelativeUnbalanceVolume, 0.05);
    EXPECT_EQ(logic.maxMechanicalSteps, 5);
    EXPECT_EQ(logic.fluidVelocityFactor, 1.0);
    const double t = 12.5;
    // The empty cluster list is allowed: the run values are kept even when there are no joints
    // whose rates need clearing.
    logic.beginRun(true, true, t, 42, {});
    EXPECT_TRUE(logic.enabled);
    EXPECT_TRUE(logic.approximatePressureGradient);
    EXPECT_EQ(logic.runStartTime, 12.5);
    EXPECT_EQ(logic.lastActiveStep, 42);
}

TEST(SimplifiedLogic, ParametersComeFromTheDescription) {
    // Young's modulus: the least of the main rock and the seams' rocks, or the reference value
    // when the switch is off; in field units a psi value (the system's psi is 6894.757 Pa).  A fluid
    // velocity factor below 1e-30 stands for 1.
    struct Case {
        const char* name;
        bool smallest;
        bool fieldUnits;
        double velocityFactor;
        double modulus;          // Pa, expected
        double factor;           // expected fluid velocity factor
    };
    // The rock named "Unused" has the lowest modulus, 1e9, but neither the main rock nor a seam
    // refers to it, so the smallest modulus must be 2e10. The third row expects 4e10 * 6894.757,
    // about 2.758e14 Pa. Both 1e-31 and 0 lie below the velocity factor's threshold and become 1.
    const Case cases[] = {
        {"smallest modulus", true, false, 1.5, 2e10, 1.5},
        {"reference modulus", false, false, 1e-31, 4e10, 1.0},
        {"reference modulus in psi", false, true, 0.0, 4e10 * 6894.757, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        model.material = "Main";
        model.rockProperties["Main"].youngsModulus = 2e10;
        model.rockProperties["Unused"].youngsModulus = 1e9;
        model.useFieldUnits = c.fieldUnits;
        model.simplifiedUsesSmallestYoungsModulus = c.smallest;
        model.simplifiedReferenceYoungsModulus = 4e10;
        model.simplifiedRelaxationFactor = 0.7;
        model.simplifiedMaximumUnbalancedVolume = 0.2;
        model.simplifiedMaximumMechanicalSteps = 9;
        model.simplifiedFluidVelocityFactor = c.velocityFactor;
        // A new logic starts disabled, and the parameters are loaded all the same. Only the
        // listing depends on the switch.
        SimplifiedLogic logic;
        kavoro::RecordingOutput out;
        logic.loadParameters(model, &out);
        // The tolerance is relative because neighbouring doubles near 2.8e14 are already about
        // 0.03 apart, which a small fixed tolerance could not allow for.
        EXPECT_NEAR(logic.youngsModulus, c.modulus, 1e-9 * c.modulus);
        EXPECT_EQ(logic.relaxationFactor, 0.7);
        EXPECT_EQ(logic.maxRelativeUnbalanceVolume, 0.2);
        EXPECT_EQ(logic.maxMechanicalSteps, 9);
        EXPECT_EQ(logic.fluidVelocityFactor, c.factor);
        EXPECT_TRUE(out.entries().empty()) << "listed only while the logic is enabled";
    }
}

TEST(SimplifiedLogic, EnabledLogicListsItsParameters) {
    ModelData model;
    model.material = "Main";
    model.rockProperties["Main"].youngsModulus = 2e10;
    model.simplifiedUsesSmallestYoungsModulus = false;
    model.simplifiedReferenceYoungsModulus = 3e10;
    model.simplifiedRelaxationFactor = 0.5;
    SimplifiedLogic logic;
    logic.enabled = true;
    kavoro::RecordingOutput out;
    logic.loadParameters(model, &out);
    // The comparison covers spacing and line ends and expects the whole block as a single message.
    // The values 0.05 and 5 are not set in this test and come from the description's defaults.
    const QString expected = QStringLiteral(
        "\nSimplified logic initialization parameters:\n"
        "  Relaxation factor                        = 0.5\n"
        "  Maximum relative unbalance volume        = 0.05\n"
        "  Maximum number of mechanical steps       = 5\n"
        "  Fluid velocity factor                    = 1\n"
        "  Using Reference Youngs Modulus         = 3e+10\n");
    EXPECT_EQ(out.texts(kavoro::RecordingOutput::Kind::Information), QStringList{expected});
    model.simplifiedUsesSmallestYoungsModulus = true;
    // The recorder keeps adding entries, so without clearing it the first listing would still be
    // there and the count of 1 would fail.
    out.clear();
    logic.loadParameters(model, &out);
    ASSERT_EQ(out.texts(kavoro::RecordingOutput::Kind::Information).size(), 1);
    EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::Information)
                    .front()
                    .endsWith(QStringLiteral("  Using Smallest Youngs Modulus from model = 2e+10\n")));
}

TEST(SimplifiedLogic, PressureRampOverFiftySteps) {
    const auto springOwner = std::make_unique<SpringML>();
    SpringML& spring = *springOwner;
    // The break time and the kept pressure are set while the spring is still intact, so the first
    // check shows that the broken flag alone switches the ramp on.
    spring.setBreakTime(100.0);
    // The pressure the spring broke with, as the breakage keeps it.
    spring.setExtraValue(4.0);
    EXPECT_EQ(rampInValue(150.0, 2.0, spring, 10.0), 10.0) << "an intact spring takes the target at once";
    spring.setBroken(true);
    struct Case {
        double time, expected;
    };
    // With a step of 2.0 the ramp lasts 50 * 2 = 100 from the break at 100. At 150 half of it has
    // passed, giving 10 * 0.5 + 4 * 0.5 = 7, and from 200 on the target holds. The fraction is
    // capped only at its upper end: a time of 90 gives -0.1, so the value continues the line down
    // to 3.4.
    const Case cases[] = {{100.0, 4.0},  {150.0, 7.0},  {199.0, 10.0 * 0.99 + 4.0 * 0.01},
                          {200.0, 10.0}, {300.0, 10.0}, {90.0, 10.0 * -0.1 + 4.0 * 1.1}};
    for (const Case& c : cases) EXPECT_NEAR(rampInValue(c.time, 2.0, spring, 10.0), c.expected, 1e-12) << c.time;
}

TEST_F(StageSetUp, StateBlockRoundTripsByFileVersion) {
    // Each of the three versions takes a different path: 12 stores every value checked here, 10
    // lacks the stage's total proppant volume, and 5 lacks the fluid velocity factor as well.
    for (int minor : {12, 10, 5}) {
        SCOPED_TRACE(minor);
        setUpSimplifiedLogic(logic, model, clusters, 0.0);
        for (qsizetype i = 0; i < logic.stages.size(); ++i) {
            SimplifiedStage& s = logic.stages[i];
            // The values differ between the fields of a stage and, through i, between stages, so
            // neither a swapped pair of fields nor a swapped pair of stages can pass.
            s.incInjFluid = 1 + i;
            s.pres = 2 + i;
            s.active = true;
            s.propVolInc = 3 + i;
            s.unbalVol = 4 + i;
            s.totInjVol = 5 + i;
            s.totPropInjVol = 6 + i;
            s.propBuktVol = 7 + i;
            s.injRate = 8 + i;
            s.buktVol = 9 + i;
            s.propVolFrac = 10 + i;
            s.activeVol = 11 + i;
            s.feVol = 99.0; // not stored
        }
        logic.relaxationFactor = 0.5;
        logic.maxRelativeUnbalanceVolume = 0.25;
        logic.maxMechanicalSteps = 9;
        logic.youngsModulus = 3e10;
        logic.fluidVelocityFactor = 2.0;
        double limit = 0.75;

        std::stringstream bytes;
        {
            // The inner block ends the writing archive before reading starts on the same stream.
            // The flag chooses the direction, true for writing and false for reading, and one
            // function serves both, so the two orders cannot drift apart.
            Archive out(bytes, true);
            archiveSimplifiedLogic(logic, model, out, {&clusters, 0.0, &limit, minor});
        }
        SimplifiedLogic restored;
        // It starts at a value other than the stored 0.75, so the later check proves that the
        // reader writes through the pointer it is given.
        double restoredLimit = 0.0;
        Archive in(bytes, false);
        // The model and the clusters are passed in again, and the restored stages must point to
        // the very same cluster objects as before, not to copies.
        archiveSimplifiedLogic(restored, model, in, {&clusters, 0.0, &restoredLimit, minor});
        ASSERT_EQ(restored.stages.size(), logic.stages.size());
        for (qsizetype i = 0; i < logic.stages.size(); ++i) {
            const SimplifiedStage& s = restored.stages[i];
            EXPECT_EQ(s.name, logic.stages[i].name);
            EXPECT_EQ(s.clusters, logic.stages[i].clusters);
            EXPECT_EQ(s.incInjFluid, 1 + i);
            EXPECT_EQ(s.pres, 2 + i);
            EXPECT_TRUE(s.active);
            EXPECT_EQ(s.totInjVol, 5 + i);
            // In files up to version 10 this total is absent and stays at zero after loading.
            // Version 12 restores 6, 7 and 8 for the three stages.
            EXPECT_EQ(s.totPropInjVol, minor > 10 ? 6.0 + i : 0.0);
            EXPECT_EQ(s.activeVol, 11 + i);
            EXPECT_EQ(s.feVol, 0.0);
        }
        EXPECT_EQ(restoredLimit, 0.75);
        EXPECT_EQ(restored.relaxationFactor, 0.5);
        EXPECT_EQ(restored.maxRelativeUnbalanceVolume, 0.25);
        EXPECT_EQ(restored.maxMechanicalSteps, 9);
        EXPECT_EQ(restored.youngsModulus, 3e10);
        EXPECT_EQ(restored.fluidVelocityFactor, minor > 5 ? 2.0 : 1.0) << "kept when the file has none";
        EXPECT_EQ(bytes.peek(), std::char_traits<char>::eof()) << "the whole block was read";
    }
}

TEST_F(StageSetUp, MoreStoredStagesThanTheDescriptionHasAreRefused) {
    setUpSimplifiedLogic(logic, model, clusters, 0.0);
    std::stringstream bytes;
    {
        Archive out(bytes, true);
        archiveSimplifiedLogic(logic, model, out, {&clusters, 0.0, nullptr, 12});
    }
    // Dropping borehole 2 leaves two stages in the description against three in the stored block.
    // The reader must throw instead of dropping the third or giving it to another stage.
    model.boreholes.pop_back(); // one stage fewer
    SimplifiedLogic restored;
    Archive in(bytes, false);
    EXPECT_THROW(archiveSimplifiedLogic(restored, model, in, {&clusters, 0.0, nullptr, 12}), kavoro::Exception);
}

TEST(SimplifiedLogic, EnabledRunClearsTheRatesOfTheClustersJoints) {
    auto inside = std::make_unique<FJoint>(1);
    auto surface = std::make_unique<FJoint>(2);
    Clust cluster(nullptr, DVect(), 1.0, {}, 0, 1, false, 0, 0.0, 0.0, 0.0, 0, 0, DVect(), DVect(), QString());
    cluster.addFJointInside(inside.get());
    cluster.addFJointInOut(surface.get());
    SimplifiedLogic logic;
    // The disabled run comes first and must leave both rates alone. They are set again in each
    // pass, so the zeros after the enabled run are its own work.
    for (bool enabled : {false, true}) {
        inside->setInjectionRate(0.5);
        surface->setInjectionRate(0.25);
        logic.beginRun(enabled, false, 0.0, 0, {&cluster});
        EXPECT_EQ(inside->getInjectionRate(false), enabled ? 0.0 : 0.5);
        EXPECT_EQ(surface->getInjectionRate(false), enabled ? 0.0 : 0.25);
    }

    // The cluster's pressure is the mean over its inside joints only.
    inside->setPressure(3e6);
    // The surface joint gets a much higher pressure on purpose: if it were counted, the mean would
    // be 6e6 instead of 3e6.
    surface->setPressure(9e6);
    EXPECT_EQ(cluster.updatePressure(), 3e6);
    auto second = std::make_unique<FJoint>(3);
    second->setPressure(1e6);
    cluster.addFJointInside(second.get());
    // Two inside joints at 3e6 and 1e6 average to 2e6. The result is returned and also stored in
    // the cluster, which the next check confirms.
    EXPECT_EQ(cluster.updatePressure(), 2e6);
    EXPECT_EQ(cluster.pressure, 2e6);
    Clust empty(nullptr, DVect(), 1.0, {}, 0, 2, false, 0, 0.0, 0.0, 0.0, 0, 0, DVect(), DVect(), QString());
    // A cluster without inside joints has nothing to average. The old 5.0 must give way to zero,
    // neither surviving nor turning into a division by zero.
    empty.pressure = 5.0;
    EXPECT_EQ(empty.updatePressure(), 0.0);
    EXPECT_EQ(empty.pressure, 0.0);
}

TEST(SimplifiedLogic, RowsFeedTheStageOfTheirWholeName) {
    // Borehole 1 has stages "Stage 10" and "Stage 1x" with clusters; a row of "Stage 1" feeds
    // neither, a row of "stage 10" feeds the first.
    std::vector<std::unique_ptr<Clust>> owned;
    SimplifiedLogic logic;
    for (const char* name : {"Stage 10", "Stage 1x"}) {
        owned.push_back(std::make_unique<Clust>(nullptr, DVect(), 1.0, QVector<QPair<double, double>>{}, 0, 1, false,
                                                1, 0.01, 0.8, 0.0, Clust::CasedCluster, 0, DVect(), DVect(),
                                                QString::fromLatin1(name)));
        owned.back()->setIndices(0, 0, 0);
        SimplifiedStage stage;
        stage.stageName = QString::fromLatin1(name);
        // The full name is the borehole number, counted from one, a dash and the stage name. The
        // lookup below takes the borehole index from zero, so index 0 belongs to "1-" and index 1
        // finds nothing.
        stage.name = QStringLiteral("1-") + stage.stageName;
        stage.clusters.append(owned.back().get());
        logic.stages.append(stage);
    }
    EXPECT_EQ(logic.findRowStage(0, QStringLiteral("Stage 1")), nullptr);
    EXPECT_EQ(logic.findRowStage(0, QStringLiteral("stage 10")), &logic.stages[0]);
    EXPECT_EQ(logic.findRowStage(1, QStringLiteral("Stage 10")), nullptr) << "another borehole's row";

    InjectionRate row;
    // The row is in force at the time 5.0 used below and has a rate above zero, so the name is the
    // only reason left for feeding nothing.
    row.startTime = 0.0;
    row.finishTime = 10.0;
    row.initialRate = row.finalRate = 2.0;
    row.stageName = QStringLiteral("Stage 1");
    double dt = 1.0;
    // False reports that no stage took the row. The loop after it makes sure that neither total
    // has moved, since "Stage 1" is only the beginning of both names.
    EXPECT_FALSE(logic.addStageFluidIncrement(0, dt, 5.0, row));
    for (const SimplifiedStage& stage : logic.stages) EXPECT_EQ(stage.totInjVol, 0.0) << stage.name.toStdString();
}

}  // namespace simplifiedlogic_test
