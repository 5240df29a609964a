// Placing the clusters of a borehole's stages on its segments: which segment and depth each
// cluster gets, its key, the stage map, the histories of a design, the shortfall report, and
// the display text of a cluster key.

#include "modeldata/modeldata.h"
#include "testsupport/recordingoutput.h"

#include <gtest/gtest.h>

namespace boreholeclusters_test {

using namespace voduzavavedur;
using kavoro::DVect;
using kavoro::RecordingOutput;

// A vertical segment of the given length starting at depth md below the origin.
Segment verticalSegment(double md, double length) {
    Segment s;
    s.startUp = -md;
    s.endUp = -md - length;
    s.measuredDepth = md;
    return s;
}

ZvBorehole verticalHole(std::initializer_list<std::pair<double, double>> mdAndLength) {
    ZvBorehole hole;
    for (const auto& [md, length] : mdAndLength) hole.segments.push_back(verticalSegment(md, length));
    return hole;
}

// A model with stage designs "N<count>/<spacing>" of cluster design "CD", whose clusters each
// install a pressure history (so the history list records every cluster's key).
struct ClusterModel {
    ModelData model;
    RecordingOutput out;

    ClusterModel() {
        ClusterDesign cd;
        cd.name = "CD";
        cd.installJoint = false;
        cd.installPressureHistory = true;
        model.clusterDesigns["CD"] = cd;
    }
    QString design(int count, double spacing) {
        const QString name = QStringLiteral("N%1/%2").arg(count).arg(spacing);
        StageDesign sd;
        sd.clusterCount = count;
        sd.clusterSpacing = spacing;
        sd.clusterDesignName = "CD";
        model.stageDesigns.insert(name, sd);
        return name;
    }
    QStringList keys() const {
        QStringList k;
        for (const History& h : model.histories) k << h.clusterIndex;
        return k;
    }
};

QString shortfall(int created, int specified) {
    return QStringLiteral("The number of clusters created for this borehole (%1) is less than the number specified in "
                          "the well design (%2)\nThe well was built, but please check the well design")
        .arg(created)
        .arg(specified);
}

struct StageSpec {
    double md;
    int count;
    double spacing;
};

struct PlacementCase {
    const char* name;
    std::vector<std::pair<double, double>> segments;  // (measured depth, length)
    std::vector<StageSpec> stages;
    int result;
    QStringList keys;                // of the placed clusters, in order
    std::vector<double> distances;   // from their segment's start, in order
    QStringList messages;
};

TEST(ClusterPlacement, PlacesClustersAlongTheSegments) {
    // Two vertical segments [0, 100] and [100, 200]; a third from 250 leaves a gap (as behind
    // the chord of a curved piece).  Distances are depth - md + 0.0001.
    const std::vector<std::pair<double, double>> hole = {{0, 100}, {100, 100}};
    const std::vector<PlacementCase> cases = {
        {"no stages", hole, {}, 0, {}, {}, {}},
        {"no segments: nothing placed, shortfall", {}, {{10, 3, 5}}, 0, {}, {}, {shortfall(0, 3)}},
        {"three stages of 4, 4 and 0, all placed",
         hole,
         {{10, 4, 5}, {120, 4, 5}, {190, 0, 5}},
         8,
         {"1-1-1", "1-1-2", "1-1-3", "1-1-4", "1-2-1", "1-2-2", "1-2-3", "1-2-4"},
         {10.0001, 15.0001, 20.0001, 25.0001, 20.0001, 25.0001, 30.0001, 35.0001},
         {}},
        {"clusters run on to the next segment; a depth on the joint stays on the earlier one",
         hole,
         {{90, 4, 5}},
         4,
         {"1-1-1", "1-1-2", "1-1-3", "1-2-1"},
         {90.0001, 95.0001, 100.0001, 5.0001},
         {}},
        {"a depth before the cursor's segment ends the placement for every later stage",
         {{10, 100}, {110, 100}},
         {{5, 2, 1}, {50, 2, 1}},
         0,
         {},
         {},
         {shortfall(0, 4)}},
        {"a depth in a gap between segments passes the rest",
         {{0, 100}, {250, 100}},
         {{20, 1, 0}, {150, 1, 0}, {260, 1, 0}},
         1,
         {"1-1-1"},
         {20.0001},
         {shortfall(1, 3)}},
        {"spacing 0 puts a stage's clusters at one point with consecutive numbers",
         hole,
         {{30, 3, 0}},
         3,
         {"1-1-1", "1-1-2", "1-1-3"},
         {30.0001, 30.0001, 30.0001},
         {}},
        {"a negative count places nothing and lowers the specified count",
         hole,
         {{10, 2, 5}, {50, -1, 5}},
         2,
         {"1-1-1", "1-1-2"},
         {10.0001, 15.0001},
         {shortfall(2, 1)}},
        {"more clusters than the hole holds", hole, {{180, 4, 10}}, 3, {"1-2-1", "1-2-2", "1-2-3"},
         {80.0001, 90.0001, 100.0001}, {shortfall(3, 4)}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClusterModel m;
        ZvBorehole borehole;
        for (const auto& [md, length] : c.segments) borehole.segments.push_back(verticalSegment(md, length));
        QVector<StageMeasureDepth> stages;
        for (std::size_t i = 0; i < c.stages.size(); ++i)
            stages.append({QStringLiteral("S%1").arg(i + 1), m.design(c.stages[i].count, c.stages[i].spacing),
                           c.stages[i].md});
        QMap<QString, QPair<QString, QList<Segment>>> map;

        EXPECT_EQ(m.model.createBoreholeClusters(&m.out, "W", stages, map, borehole), c.result);
        EXPECT_EQ(m.keys(), c.keys);
        std::vector<double> distances;
        for (const Segment& s : borehole.segments)
            for (const Cluster& cl : s.clusters) {
                distances.push_back(cl.distanceFromSegmentStart);
                // Vertical segments: the origin lies the distance below the segment's start.
                EXPECT_NEAR(cl.originUp, s.startUp - cl.distanceFromSegmentStart, 1e-9);
            }
        ASSERT_EQ(distances.size(), c.distances.size());
        for (std::size_t i = 0; i < distances.size(); ++i) EXPECT_NEAR(distances[i], c.distances[i], 1e-9);
        EXPECT_EQ(m.out.texts(RecordingOutput::Kind::Information), c.messages);
    }
}

TEST(ClusterPlacement, FillsTheStageMapWithClusterSegments) {
    ClusterModel m;
    // Heading east along x from (0, 0, -50): u = (1, 0, 0).
    ZvBorehole borehole;
    Segment seg;
    seg.startUp = seg.endUp = -50.0;
    seg.endEast = 100.0;
    seg.tunnelLength = 0.25;  // carried into every cluster segment
    borehole.segments.push_back(seg);
    const QString design = m.design(2, 4.0);
    const QString other = m.design(1, 0.0);

    QMap<QString, QPair<QString, QList<Segment>>> map;
    map.insert("S1", qMakePair(QStringLiteral("kept"), QList<Segment>{Segment()}));
    const QVector<StageMeasureDepth> stages = {{"S1", design, 20.0}, {"S2", other, 60.0}};
    ASSERT_EQ(m.model.createBoreholeClusters(&m.out, "W", stages, map, borehole), 3);

    ASSERT_EQ(map.size(), 2);
    const QPair<QString, QList<Segment>> s1 = map.value("S1");
    const QPair<QString, QList<Segment>> s2 = map.value("S2");
    // The existing entry is extended and keeps its design name.
    EXPECT_EQ(s1.first, "kept");
    ASSERT_EQ(s1.second.size(), 3);
    EXPECT_EQ(s2.first, other);
    ASSERT_EQ(s2.second.size(), 1);

    const struct {
        const Segment* piece;
        double start, end;
        std::size_t clusters;
    } expected[] = {
        {&s1.second[1], 16.0001, 24.0001, 1},  // cluster at 20.0001 ± spacing 4
        {&s1.second[2], 20.0001, 28.0001, 2},  // at 24.0001, the segment as it was right after the second cluster
        {&s2.second[0], 60.0001, 60.0001, 3},  // spacing 0: zero length
    };
    for (const auto& e : expected) {
        EXPECT_NEAR(e.piece->startEast, e.start, 1e-9);
        EXPECT_NEAR(e.piece->endEast, e.end, 1e-9);
        EXPECT_DOUBLE_EQ(e.piece->startUp, -50.0);
        EXPECT_DOUBLE_EQ(e.piece->endUp, -50.0);
        EXPECT_EQ(e.piece->clusters.size(), e.clusters);
        EXPECT_DOUBLE_EQ(e.piece->tunnelLength, 0.25);
    }
}

TEST(ClusterPlacement, KeysCountExistingBoreholesAndClusters) {
    ClusterModel m;
    // The kernel's merge passes a borehole that is already listed and has clusters: the number is
    // still one past the list, and new clusters follow the existing ones on the segment.
    m.model.boreholes.resize(2);
    ZvBorehole borehole = verticalHole({{0, 100}});
    borehole.segments[0].clusters.resize(2);
    const QVector<StageMeasureDepth> stages = {{"S", m.design(2, 10.0), 40.0}};
    QMap<QString, QPair<QString, QList<Segment>>> map;
    EXPECT_EQ(m.model.createBoreholeClusters(&m.out, "W", stages, map, borehole), 2);
    EXPECT_EQ(m.keys(), (QStringList{"3-1-3", "3-1-4"}));
    EXPECT_EQ(m.model.histories[1].name, "W-S-CD-4");
}

TEST(ClusterPlacement, AllHistoryFlagsInFixedOrder) {
    ClusterModel m;
    ClusterDesign& cd = m.model.clusterDesigns["CD"];
    cd.installFlowRateHistory = cd.installPressureHistory = cd.installPressureDropHistory =
        cd.installFractureAreaHistory = cd.installVolumeHistory = true;
    ZvBorehole borehole = verticalHole({{0, 100}});
    const QVector<StageMeasureDepth> stages = {{"S", m.design(1, 0.0), 40.0}};
    QMap<QString, QPair<QString, QList<Segment>>> map;
    ASSERT_EQ(m.model.createBoreholeClusters(&m.out, "W", stages, map, borehole), 1);

    const History::HistType order[] = {History::ClusterFlowRate, History::ClusterPressure, History::ClusterPressureDrop,
                                       History::FractureArea, History::ClusterVolume};
    ASSERT_EQ(m.model.histories.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const History& h = m.model.histories[i];
        EXPECT_EQ(h.type, order[i]);
        EXPECT_EQ(h.name, "W-S-CD-1");
        EXPECT_EQ(h.clusterIndex, "1-1-1");
        EXPECT_NEAR(h.referencePoint.z(), -40.0001, 1e-9);
        // Everything else as in a new definition.
        EXPECT_EQ(h.stimulatedAreaType, 0);
        EXPECT_EQ(h.stimulatedAreaLayer, -1);
        EXPECT_TRUE(h.macrocrackAreaMethod);
        EXPECT_FALSE(h.accumulateByLayer);
        EXPECT_FALSE(h.includePreExistingJoints);
    }
}

TEST(ClusterPlacement, StageWithoutClustersNeedsNoClusterDesign) {
    ClusterModel m;
    StageDesign empty;
    empty.clusterCount = 0;
    empty.clusterDesignName = "absent";
    m.model.stageDesigns.insert("E", empty);
    ZvBorehole borehole = verticalHole({{0, 100}});
    QMap<QString, QPair<QString, QList<Segment>>> map;
    EXPECT_EQ(m.model.createBoreholeClusters(&m.out, "W", {{"S", "E", 10.0}}, map, borehole), 0);
    EXPECT_TRUE(m.out.entries().empty());
    EXPECT_EQ(m.model.clusterDesigns.count("absent"), 0u);
}

TEST(ClusterPlacement, NullSinkStillReturnsTheErrorPath) {
    ClusterModel m;
    ZvBorehole borehole = verticalHole({{0, 100}});
    QMap<QString, QPair<QString, QList<Segment>>> map;
    EXPECT_EQ(m.model.createBoreholeClusters(nullptr, "W", {{"S", "missing", 10.0}}, map, borehole), -1);
    EXPECT_FALSE(m.model.stageDesigns.contains("missing"));
}

TEST(ClusterDisplayName, ResolvesBoreholeStageAndNumbers) {
    ModelData model;
    ZvBorehole named;
    named.name = "W1";
    Segment plain;                                 // a borehole segment: the stage comes from its cluster
    plain.clusters.resize(2);
    plain.clusters[0].stageName = "S1";
    Segment perforated;                            // a completed segment carries its own stage
    perforated.type = Segment::PerforationTunnels;
    perforated.stageName = "T2";
    named.segments = {plain, perforated};
    ZvBorehole unnamed;
    unnamed.segments = {plain};
    model.boreholes = {named, unnamed};

    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"1-1-1", "W1-S1-1-1"},
        {"1-1-2", "W1-1-2"},        // the cluster has no stage name
        {"1-1-9", "W1-1-9"},        // no such cluster: numbers as written
        {"1-2-5", "W1-T2-2-5"},
        {"1-7-1", "W1-7-1"},        // no such segment
        {"2-1-1", "2-S1-1-1"},      // no name: the number as written
        {"0-1-1", "0-1-1"},
        {"3-1-1", "3-1-1"},
        {"x-1-1", "x-1-1"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(model.clusterDisplayName(c.key, 0), c.text) << c.key;
}

}  // namespace boreholeclusters_test
