// Building a well trajectory into a borehole: the segments by minimum curvature and from the
// station coordinates, checked against trajectories worked out independently, and what the
// build adds to the model (borehole, clusters, histories, joints, resolution domains) or, when
// a design is missing, leaves out.

#include "modeldata/modeldata.h"
#include "testsupport/recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace wellbuild_test {

using namespace voduzavavedur;
using kavoro::DVect;
using kavoro::RecordingOutput;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

TvdMdSegment station(double md, double inclination, double azimuth) {
    TvdMdSegment s;
    s.measuredDepth = md;
    s.inclination = inclination;
    s.azimuth = azimuth;
    return s;
}

TvdMdSegment coordinateStation(double md, double easting, double northing, double tvd) {
    TvdMdSegment s;
    s.measuredDepth = md;
    s.easting = easting;
    s.northing = northing;
    s.trueVerticalDepth = tvd;
    return s;
}

WellGeometry well(const std::string& name, const DVect& location, std::vector<TvdMdSegment> stations) {
    WellGeometry w;
    w.name = name;
    w.radius = 0.1;
    w.locationEast = location.x();
    w.locationNorth = location.y();
    w.locationTop = location.z();
    w.segments = std::move(stations);
    return w;
}

struct ExpectedSegment {
    DVect start;
    DVect end;
    double measuredDepth;
};

DVect startOf(const Segment& s) { return DVect(s.startEast, s.startNorth, s.startUp); }
DVect endOf(const Segment& s) { return DVect(s.endEast, s.endNorth, s.endUp); }

void expectNear(const DVect& actual, const DVect& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what << " east";
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what << " north";
    EXPECT_NEAR(actual.z(), expected.z(), tolerance) << what << " up";
}

void expectSegments(const ZvBorehole& hole, const std::vector<ExpectedSegment>& expected, double tolerance) {
    ASSERT_EQ(hole.segments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string tag = "segment " + std::to_string(i);
        expectNear(startOf(hole.segments[i]), expected[i].start, tolerance, tag + " start");
        expectNear(endOf(hole.segments[i]), expected[i].end, tolerance, tag + " end");
        EXPECT_DOUBLE_EQ(hole.segments[i].measuredDepth, expected[i].measuredDepth) << tag;
    }
}

// The single borehole that building w into an empty model gives.
ZvBorehole buildAlone(WellGeometry w, bool byMeasuredDepth, double rotation) {
    ModelData model;
    RecordingOutput out;
    w.build(&out, &model, byMeasuredDepth, rotation);
    EXPECT_TRUE(out.entries().empty());
    EXPECT_EQ(model.boreholes.size(), 1u);
    return model.boreholes.empty() ? ZvBorehole() : model.boreholes.front();
}

// Unit tangent of the hole for an inclination from the vertical and an azimuth from north (radians).
DVect tangent(double inclination, double azimuth) {
    return DVect(std::sin(inclination) * std::sin(azimuth), std::sin(inclination) * std::cos(azimuth),
                 -std::cos(inclination));
}

// The textbook minimum-curvature step in vector form: the arc between the tangents t1 and t2
// replaced by the chord (Δm/2)·RF·(t1 + t2), with β the angle between the tangents and
// RF = (2/β) tan(β/2).  Worked from the tangents' dot product, not from the dogleg formula.
DVect minimumCurvatureStep(double dm, const DVect& t1, const DVect& t2) {
    const double beta = std::acos(t1.dot(t2));
    const double rf = beta < 1e-12 ? 1.0 : 2.0 / beta * std::tan(beta / 2.0);
    return (t1 + t2) * (dm / 2.0 * rf);
}

// The 1e-6 rad the build adds to every dogleg changes RF by at most about 0.5e-6 of itself for
// doglegs up to 90 degrees, which is well below a millimetre on these few-hundred-metre steps.
constexpr double kCurvedTolerance = 1e-3;
// On straight pieces RF is 1 + β²/12 with β = 1e-6: exact to rounding.
constexpr double kStraightTolerance = 1e-9;

struct TrajectoryCase {
    const char* name;
    DVect location;
    std::vector<TvdMdSegment> stations;
    double rotation;
    std::vector<ExpectedSegment> expected;
};

TEST(WellTrajectory, MinimumCurvatureStraightPieces) {
    const double h = std::sqrt(0.5);  // sin 45 = cos 45
    const std::vector<TrajectoryCase> cases = {
        {"vertical well goes straight down by the measured depth",
         DVect(10, 20, 5),
         {station(0, 0, 0), station(100, 0, 0), station(250, 0, 0)},
         0.0,
         {{DVect(10, 20, 5), DVect(10, 20, -95), 0}, {DVect(10, 20, -95), DVect(10, 20, -245), 100}}},
        {"inclined straight well: Δm (sin30 sin45, sin30 cos45, -cos30); starts at the location whatever the first depth",
         DVect(1, 2, 3),
         {station(50, 30, 45), station(150, 30, 45)},
         0.0,
         {{DVect(1, 2, 3), DVect(1 + 100 * 0.5 * h, 2 + 100 * 0.5 * h, 3 - 100 * std::sqrt(3.0) / 2), 50}}},
        {"rotation 90 turns a lateral heading north to east",
         DVect(0, 0, 0),
         {station(0, 90, 0), station(100, 90, 0)},
         90.0,
         {{DVect(0, 0, 0), DVect(100, 0, 0), 0}}},
        {"a negative rotation is applied as well: north turns west",
         DVect(0, 0, 0),
         {station(0, 90, 0), station(100, 90, 0)},
         -90.0,
         {{DVect(0, 0, 0), DVect(-100, 0, 0), 0}}},
        {"a single station gives no segment", DVect(0, 0, 0), {station(0, 0, 0)}, 0.0, {}},
        {"no station gives no segment", DVect(0, 0, 0), {}, 0.0, {}},
    };
    for (const TrajectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZvBorehole hole = buildAlone(well("W", c.location, c.stations), true, c.rotation);
        expectSegments(hole, c.expected, kStraightTolerance);
    }
}

TEST(WellTrajectory, MinimumCurvatureHorizontalLateralWithBuildSection) {
    // Vertical to 1000 m, a quarter circle of radius R turning east, then 500 m horizontal.
    // A circular arc from vertical to horizontal moves R east and R down.
    const double R = 300.0;
    const double kop = 1000.0;
    const double landing = kop + kPi * R / 2.0;
    const DVect top(100, 200, 0);
    WellGeometry w = well("L1", top,
                          {station(0, 0, 90), station(kop, 0, 90), station(landing, 90, 90),
                           station(landing + 500.0, 90, 90)});
    const DVect heel = top + DVect(0, 0, -kop);
    const DVect landingPoint = heel + DVect(R, 0, -R);
    expectSegments(buildAlone(w, true, 0.0),
                   {{top, heel, 0}, {heel, landingPoint, kop}, {landingPoint, landingPoint + DVect(500, 0, 0), landing}},
                   kCurvedTolerance);

    // Halfway round the same circle (inclination 45) the arc has moved R(1 - cos45) east and
    // R sin45 down.
    w.segments = {station(0, 0, 90), station(kPi * R / 4.0, 45, 90)};
    expectSegments(buildAlone(w, true, 0.0),
                   {{top, top + DVect(R * (1 - std::cos(45 * kDeg)), 0, -R * std::sin(45 * kDeg)), 0}},
                   kCurvedTolerance);
}

TEST(WellTrajectory, MinimumCurvatureBuildAndTurnMatchesVectorForm) {
    // Inclination and azimuth both change between stations, and the rotation adds to both azimuths.
    struct Leg {
        double md1, inc1, az1, md2, inc2, az2, rotation;
    };
    const Leg legs[] = {{500, 20, 30, 650, 60, 110, 0}, {0, 85, 350, 200, 95, 10, 25}, {40, 10, 200, 90, 5, 20, 0}};
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.az1);
        const DVect start(5, -5, 10);
        WellGeometry w = well("T", start, {station(leg.md1, leg.inc1, leg.az1), station(leg.md2, leg.inc2, leg.az2)});
        const DVect step = minimumCurvatureStep(leg.md2 - leg.md1, tangent(leg.inc1 * kDeg, (leg.az1 + leg.rotation) * kDeg),
                                                tangent(leg.inc2 * kDeg, (leg.az2 + leg.rotation) * kDeg));
        expectSegments(buildAlone(w, true, leg.rotation), {{start, start + step, leg.md1}}, kCurvedTolerance);
    }
}

TEST(WellTrajectory, CoordinateModeJoinsTheStations) {
    const DVect loc(1, 2, 3);
    // The stations' own measured depths (7, 8, 9) are ignored: depths are lengths along the polyline.
    const std::vector<TvdMdSegment> stations = {coordinateStation(7, 0, 0, 0), coordinateStation(8, 0, 0, 100),
                                                coordinateStation(9, 0, 100, 100)};
    const std::vector<TrajectoryCase> cases = {
        {"unrotated", loc, stations, 0.0,
         {{loc, loc + DVect(0, 0, -100), 0}, {loc + DVect(0, 0, -100), loc + DVect(0, 100, -100), 100}}},
        {"rotation 90: northing 100 lies 100 east", loc, stations, 90.0,
         {{loc, loc + DVect(0, 0, -100), 0}, {loc + DVect(0, 0, -100), loc + DVect(100, 0, -100), 100}}},
        {"a negative angle leaves the points unrotated", loc, stations, -90.0,
         {{loc, loc + DVect(0, 0, -100), 0}, {loc + DVect(0, 0, -100), loc + DVect(0, 100, -100), 100}}},
        {"a 3-4-5 step adds 5 to the next depth", DVect(0, 0, 0),
         {coordinateStation(0, 0, 0, 0), coordinateStation(0, 3, 0, 4), coordinateStation(0, 3, 0, 14)}, 0.0,
         {{DVect(0, 0, 0), DVect(3, 0, -4), 0}, {DVect(3, 0, -4), DVect(3, 0, -14), 5}}},
    };
    for (const TrajectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectSegments(buildAlone(well("C", c.location, c.stations), false, c.rotation), c.expected,
                       kStraightTolerance);
    }
}

// A model with one stage design "SD" (3 clusters 10 m apart of cluster design "CD") that lays
// a domain along the clusters with one nested layer, and two simulation sequences.
struct WellModel {
    ModelData model;
    RecordingOutput out;

    WellModel() {
        StageDesign sd;
        sd.name = "SD";
        sd.clusterCount = 3;
        sd.clusterSpacing = 10.0;
        sd.clusterDesignName = "CD";
        sd.installVariableResolution = true;
        sd.resolutionDipDirectionType = StageDesign::Calculated;
        sd.resolutionDomain.length = 60.0;
        sd.resolutionDomain.thickness = 8.0;
        sd.resolutionDomain.localResolution = 10.0;
        sd.createResolutionLayers = true;
        sd.resolutionLayerCount = 1;
        sd.layerResolutionFactor = 2.0;
        sd.firstLayerDimension = 1.0;
        sd.layerDimensionFactor = 1.0;
        model.stageDesigns.insert("SD", sd);

        ClusterDesign cd;
        cd.name = "CD";
        cd.cluster.radius = 2.0;
        cd.cluster.perforationCount = 7;
        cd.jointRadiusFactor = 1.5;
        cd.installJoint = true;
        cd.joint.description = "Strong";
        cd.installPressureHistory = true;
        cd.installVolumeHistory = true;
        model.clusterDesigns["CD"] = cd;

        model.modelResolution = 100.0;
        model.simSequences.resize(2);
    }
};

StageMeasureDepth stage(const QString& name, const QString& design, double md) {
    return StageMeasureDepth{name, design, md};
}

// A horizontal lateral heading east from the origin: segments [0, 200] and [200, 400] m.
WellGeometry lateral(const std::string& name) {
    return well(name, DVect(0, 0, 0), {station(0, 90, 90), station(200, 90, 90), station(400, 90, 90)});
}

TEST(WellBuild, AddsBoreholeClustersHistoriesJointsAndDomains) {
    WellModel m;
    WellGeometry w = lateral("W1");
    // Given deepest first: the build handles them by depth.
    w.stages = {stage("S2", "SD", 190.0), stage("S1", "SD", 50.0)};
    w.usesGlobalCoordinate = true;
    w.build(&m.out, &m.model, true, 0.0);

    EXPECT_TRUE(m.out.entries().empty());
    EXPECT_TRUE(w.built);
    EXPECT_EQ(w.stages.front().stageName, "S2") << "the trajectory's own stage list is left as given";
    ASSERT_EQ(m.model.boreholes.size(), 1u);
    const ZvBorehole& hole = m.model.boreholes.front();
    EXPECT_EQ(hole.name, "W1");
    EXPECT_DOUBLE_EQ(hole.radius, 0.1);
    EXPECT_TRUE(hole.usesGlobalCoordinate);
    EXPECT_TRUE(hole.injectionRates.empty());
    ASSERT_EQ(hole.segments.size(), 2u);

    // Cluster depths 50, 60, 70 and 190, 200 on the first segment (200 lies within 0.0001 of
    // its end), 210 on the second.  Each sits 0.0001 past its depth from the segment start.
    struct ExpectedCluster {
        std::size_t segment;
        double east;
        const char* stage;
        const char* key;
        int number;
    };
    const ExpectedCluster expected[] = {
        {0, 50.0001, "S1", "1-1-1", 1},  {0, 60.0001, "S1", "1-1-2", 2},  {0, 70.0001, "S1", "1-1-3", 3},
        {0, 190.0001, "S2", "1-1-4", 4}, {0, 200.0001, "S2", "1-1-5", 5}, {1, 210.0001, "S2", "1-2-1", 1},
    };
    ASSERT_EQ(hole.segments[0].clusters.size(), 5u);
    ASSERT_EQ(hole.segments[1].clusters.size(), 1u);
    ASSERT_EQ(m.model.histories.size(), 12u);
    ASSERT_EQ(m.model.jointSets.size(), 6u);
    std::size_t onSegment[2] = {0, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ExpectedCluster& e = expected[i];
        SCOPED_TRACE(e.key);
        const Cluster& c = hole.segments[e.segment].clusters[onSegment[e.segment]++];
        EXPECT_NEAR(c.originEast, e.east, 1e-9);
        EXPECT_NEAR(c.originNorth, 0.0, 1e-9);
        EXPECT_NEAR(c.originUp, 0.0, 1e-9);
        EXPECT_NEAR(c.distanceFromSegmentStart, e.segment == 0 ? e.east : e.east - 200.0, 1e-9);
        EXPECT_EQ(c.stageName, e.stage);
        EXPECT_EQ(c.perforationCount, 7) << "the template's other values are copied";

        // Pressure before volume, as the flags' order says.
        const History& pressure = m.model.histories[2 * i];
        const History& volume = m.model.histories[2 * i + 1];
        EXPECT_EQ(pressure.type, History::ClusterPressure);
        EXPECT_EQ(volume.type, History::ClusterVolume);
        for (const History* h : {&pressure, &volume}) {
            EXPECT_EQ(h->clusterIndex, e.key);
            EXPECT_EQ(h->name, QStringLiteral("W1-%1-CD-%2").arg(QString::fromLatin1(e.stage)).arg(e.number));
            EXPECT_NEAR(h->referencePoint.x(), e.east, 1e-9);
            EXPECT_TRUE(h->stageName.isEmpty());
            EXPECT_FALSE(h->fromWellTrajectory);
        }

        const auto* joint = dynamic_cast<const JointSetStat*>(m.model.jointSets[i]);
        ASSERT_NE(joint, nullptr);
        EXPECT_NEAR(joint->referencePoint.x(), e.east, 1e-9);
        // The joint lies across the hole: normal east, so a vertical plane dipping east.
        EXPECT_NEAR(joint->dipAngle.val(), 90.0, 1e-9);
        EXPECT_NEAR(joint->dipDirection.val(), 90.0, 1e-9);
        EXPECT_DOUBLE_EQ(joint->radius.val(), 3.0);
        for (const Distribution* d : {&joint->dipAngle, &joint->dipDirection, &joint->radius}) {
            EXPECT_EQ(d->stdDev(), 0.0);
            EXPECT_TRUE(d->distribution().isEmpty());
        }
        EXPECT_TRUE(joint->crackInitialization);
        EXPECT_TRUE(joint->fromWellTrajectoryBuild);
        EXPECT_TRUE(joint->usesGlobalCoordinate);
        EXPECT_EQ(joint->description, "Strong");
    }

    // Per stage a domain from the first cluster less one spacing to the last plus one spacing,
    // lying along the hole (u = east: dip 90, dip direction 90), and one layer 1 m further up
    // its dip vector (0, 0, -1), every size 2 m larger, at twice the resolution.
    ASSERT_EQ(m.model.resolutionSpecifications.size(), 4u);
    const struct {
        const char* name;
        double originEast, span;
    } domains[] = {{"W1-S1", 40.0001, 40.0}, {"W1-S2", 180.0001, 40.0}};
    for (int k = 0; k < 2; ++k) {
        const ResolutionSpecification& base = m.model.resolutionSpecifications[2 * k];
        const ResolutionSpecification& layer = m.model.resolutionSpecifications[2 * k + 1];
        SCOPED_TRACE(domains[k].name);
        EXPECT_EQ(base.name, domains[k].name);
        EXPECT_NEAR(base.originEast, domains[k].originEast, 1e-9);
        EXPECT_NEAR(base.originUp, 0.0, 1e-9);
        EXPECT_NEAR(base.dip, 90.0, 1e-9);
        EXPECT_NEAR(base.dipDirection, 90.0, 1e-9);
        EXPECT_DOUBLE_EQ(base.length, 60.0);
        EXPECT_NEAR(base.width, domains[k].span, 1e-9);
        EXPECT_DOUBLE_EQ(base.thickness, 8.0);
        EXPECT_DOUBLE_EQ(base.localResolution, 10.0);
        EXPECT_EQ(base.seamType, ResolutionSpecification::ClosedVolume);
        EXPECT_TRUE(base.fromWellTrajectory);
        EXPECT_TRUE(base.usesGlobalCoordinate);

        EXPECT_EQ(layer.name, domains[k].name);
        EXPECT_NEAR(layer.originEast, domains[k].originEast, 1e-9);
        EXPECT_NEAR(layer.originUp, 1.0, 1e-9);
        EXPECT_DOUBLE_EQ(layer.length, 62.0);
        EXPECT_NEAR(layer.width, domains[k].span + 2.0, 1e-9);
        EXPECT_DOUBLE_EQ(layer.thickness, 10.0);
        EXPECT_DOUBLE_EQ(layer.localResolution, 20.0);
    }
    // The sequences receive every domain, in the model's order.
    for (const SimSequence& seq : m.model.simSequences) {
        ASSERT_EQ(seq.resolutionSpecifications.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(seq.resolutionSpecifications[i].localResolution,
                             m.model.resolutionSpecifications[i].localResolution);
            EXPECT_NEAR(seq.resolutionSpecifications[i].originEast,
                        m.model.resolutionSpecifications[i].originEast, 1e-12);
        }
    }
}

TEST(WellBuild, SecondWellNumbersItsClustersAsSecondBorehole) {
    WellModel m;
    m.model.stageDesigns["SD"].installVariableResolution = false;
    WellGeometry first = lateral("A");
    first.build(&m.out, &m.model, true, 0.0);
    // Stations 100 m apart: the stage at 205 m falls on the third segment.
    WellGeometry second = well("B", DVect(0, 50, 0),
                               {station(0, 90, 90), station(100, 90, 90), station(200, 90, 90), station(300, 90, 90)});
    second.stages = {stage("S7", "SD", 205.0)};
    second.build(&m.out, &m.model, true, 0.0);

    ASSERT_EQ(m.model.boreholes.size(), 2u);
    ASSERT_EQ(m.model.histories.size(), 6u);
    EXPECT_EQ(m.model.histories[0].clusterIndex, "2-3-1");
    EXPECT_EQ(m.model.histories[0].name, "B-S7-CD-1");
    EXPECT_EQ(m.model.histories[4].clusterIndex, "2-3-3");
    EXPECT_TRUE(m.model.resolutionSpecifications.empty()) << "variable resolution is off in the design";
}

TEST(WellBuild, WithoutStagesOrStationsStillAppendsTheBorehole) {
    struct Case {
        const char* name;
        std::vector<TvdMdSegment> stations;
        std::vector<StageMeasureDepth> stages;
        std::size_t segments;
        QStringList messages;
    };
    const Case cases[] = {
        {"no stages: segments, no domain", {station(0, 0, 0), station(10, 0, 0)}, {}, 1, {}},
        {"single station: no segment, clusters short",
         {station(0, 0, 0)},
         {stage("S1", "SD", 5.0)},
         0,
         {"The number of clusters created for this borehole (0) is less than the number specified in the well "
          "design (3)\nThe well was built, but please check the well design"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WellModel m;
        WellGeometry w = well("W", DVect(0, 0, 0), c.stations);
        w.stages = QVector<StageMeasureDepth>(c.stages.begin(), c.stages.end());
        w.build(&m.out, &m.model, true, 0.0);
        EXPECT_TRUE(w.built);
        ASSERT_EQ(m.model.boreholes.size(), 1u);
        EXPECT_EQ(m.model.boreholes.front().segments.size(), c.segments);
        EXPECT_EQ(m.out.texts(RecordingOutput::Kind::Information), c.messages);
        EXPECT_TRUE(m.model.resolutionSpecifications.empty());
    }
}

TEST(WellBuild, MissingDesignReportsAndAddsNoBorehole) {
    struct Case {
        const char* name;
        const char* stageDesign;     // of the second stage
        const char* clusterDesign;   // named by stage design "SD2"
        QString message;
    };
    const Case cases[] = {
        {"missing stage design", "nope", "CD",
         "Error - borehole will not be created!\n Stage Design 'nope' cannot be found on Stage Design table."},
        {"stage design names a missing cluster design", "SD2", "ghost",
         "Error - borehole will not be created!\n Cluster Design 'ghost' of Stage Design 'SD2' cannot be found on "
         "Cluster Design table."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WellModel m;
        StageDesign sd2 = m.model.stageDesigns.value("SD");
        sd2.clusterDesignName = c.clusterDesign;
        m.model.stageDesigns.insert("SD2", sd2);
        WellGeometry w = lateral("W");
        w.stages = {stage("S1", "SD", 50.0), stage("S2", c.stageDesign, 100.0)};
        w.build(&m.out, &m.model, true, 0.0);

        EXPECT_EQ(m.out.texts(RecordingOutput::Kind::Information), QStringList{c.message});
        EXPECT_FALSE(w.built);
        EXPECT_TRUE(m.model.boreholes.empty());
        EXPECT_TRUE(m.model.resolutionSpecifications.empty());
        // The look-ups added no default design under the missing name.
        EXPECT_EQ(m.model.stageDesigns.size(), 2);
        EXPECT_EQ(m.model.clusterDesigns.size(), 1u);
        // What the first stage added before the error stays.
        EXPECT_EQ(m.model.histories.size(), 6u);
        EXPECT_EQ(m.model.jointSets.size(), 3u);
    }
}

}  // namespace wellbuild_test
