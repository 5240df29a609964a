// Resolution domains laid around the clusters of a stage by each direction rule, the nested
// layers around a domain, and the finest resolution of a model.  Expected values are worked
// out by hand from the geometry of each case.

#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace resolutiondomains_test {

using namespace voduzavavedur;
using kavoro::DVect;

constexpr double kDeg = std::numbers::pi / 180.0;

using StageMap = QMap<QString, QPair<QString, QList<Segment>>>;

Segment piece(const DVect& start, const DVect& end) {
    Segment s;
    s.setEnds(start, end);
    return s;
}

// A stage design asking for variable resolution without layers, by the given rule.
StageDesign design(int rule, bool overrideWidth = false) {
    StageDesign d;
    d.installVariableResolution = true;
    d.createResolutionLayers = false;
    d.resolutionDipDirectionType = rule;
    d.overrideWidth = overrideWidth;
    d.resolutionDomain.length = 60.0;        // L
    d.resolutionDomain.width = 25.0;         // used only with the override
    d.resolutionDomain.thickness = 8.0;      // "resolution height"
    d.resolutionDomain.localResolution = 5.0;
    d.resolutionDomain.dipDirection = 33.0;  // used only by the user-input rule
    return d;
}

struct DomainCase {
    const char* name;
    StageDesign design;
    double azimuth;
    DVect sigma2, sigma3;       // magnitude, dip direction, dip
    DVect S, E;                 // ends of the cluster span, before the model's rotation
    DVect origin;
    double dip, dipDirection, length, width;
};

const DVect kNorthS(10, 0, -5);
const DVect kNorthE(10, 40, -5);  // span 40 heading north: u = (0, 1, 0), dip 90, dip direction 0

TEST(ResolutionDomain, PlacedByEachDirectionRule) {
    const double c30 = std::cos(30 * kDeg), s30 = std::sin(30 * kDeg);
    // The span at 50 degrees from north, 40 long; a model azimuth of 30 turns it to 20.
    const DVect dir50(std::sin(50 * kDeg), std::cos(50 * kDeg), 0.0);
    const std::vector<DomainCase> cases = {
        {"user input: origin S, dip of the span, typed direction, width = span",
         design(StageDesign::UserInput), 0.0, {}, {}, kNorthS, kNorthE, kNorthS, 90.0, 33.0, 60.0, 40.0},
        {"user input with override: width typed",
         design(StageDesign::UserInput, true), 0.0, {}, {}, kNorthS, kNorthE, kNorthS, 90.0, 33.0, 60.0, 25.0},
        {"average direction, azimuth 0: the span's own direction",
         design(StageDesign::Calculated), 0.0, {}, {}, kNorthS, kNorthE, kNorthS, 90.0, 0.0, 60.0, 40.0},
        {"average direction, negative azimuth: no rotation, no correction",
         design(StageDesign::Calculated), -30.0, {}, {}, kNorthS, kNorthE, kNorthS, 90.0, 0.0, 60.0, 40.0},
        // S = (10, 0) turned 30 degrees anticlockwise is (10 cos30, 10 sin30); north turns to 330,
        // less the azimuth gives 300.
        {"average direction, azimuth 30: points turned, direction relative to the azimuth",
         design(StageDesign::Calculated), 30.0, {}, {}, kNorthS, kNorthE, DVect(10 * c30, 10 * s30, -5), 90.0, 300.0,
         60.0, 40.0},
        {"average direction below zero after the azimuth: 360 added once",
         design(StageDesign::Calculated), 30.0, {}, {}, DVect(0, 0, 0), dir50 * 40.0, DVect(0, 0, 0), 90.0, 350.0,
         60.0, 40.0},
        // Third stress (the smaller) points north: h = (0, 1, 0), n = (1, 0, 0), D = 90.
        // Span from (0, -20) to (0, 20) at depth 100: midpoint (0, 0, -100) less n·L/2.
        {"minimum stress: third stress smaller", design(StageDesign::FromSigma3), 0.0, DVect(20, 90, 0),
         DVect(10, 0, 0), DVect(0, -20, -100), DVect(0, 20, -100), DVect(-30, 0, -100), 0.0, 90.0, 40.0, 60.0},
        {"minimum stress: a tie takes the third", design(StageDesign::FromSigma3), 0.0, DVect(10, 90, 0),
         DVect(10, 0, 0), DVect(0, -20, -100), DVect(0, 20, -100), DVect(-30, 0, -100), 0.0, 90.0, 40.0, 60.0},
        // Second stress smaller, pointing east: h = (1, 0, 0), n = (0, -1, 0), whose direction 180
        // is folded to 0; the origin lies L/2 north of the midpoint.
        {"minimum stress: second stress smaller, direction folded", design(StageDesign::FromSigma3), 0.0,
         DVect(10, 90, 0), DVect(20, 0, 0), DVect(0, -20, -100), DVect(0, 20, -100), DVect(0, 30, -100), 0.0, 0.0,
         40.0, 60.0},
        {"minimum stress with override: length typed", design(StageDesign::FromSigma3, true), 0.0, DVect(20, 90, 0),
         DVect(10, 0, 0), DVect(0, -20, -100), DVect(0, 20, -100), DVect(-30, 0, -100), 0.0, 90.0, 25.0, 60.0},
        {"an unknown rule counts as minimum stress", design(7), 0.0, DVect(20, 90, 0), DVect(10, 0, 0),
         DVect(0, -20, -100), DVect(0, 20, -100), DVect(-30, 0, -100), 0.0, 90.0, 40.0, 60.0},
    };
    for (const DomainCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        model.azimuth = c.azimuth;
        model.sigma2 = c.sigma2;
        model.sigma3 = c.sigma3;
        model.stageDesigns.insert("SD", c.design);
        model.simSequences.resize(1);
        // The span runs from the first cluster segment's start to the last one's end.
        StageMap map;
        const DVect mid = (c.S + c.E) * 0.5;
        map.insert("S1", qMakePair(QStringLiteral("SD"), QList<Segment>{piece(c.S, mid), piece(mid, c.E)}));
        model.createResolutionDomain("W", map, true);

        ASSERT_EQ(model.resolutionSpecifications.size(), 1u);
        const ResolutionSpecification& r = model.resolutionSpecifications.front();
        EXPECT_NEAR(r.originEast, c.origin.x(), 1e-9);
        EXPECT_NEAR(r.originNorth, c.origin.y(), 1e-9);
        EXPECT_NEAR(r.originUp, c.origin.z(), 1e-9);
        EXPECT_NEAR(r.dip, c.dip, 1e-9);
        EXPECT_NEAR(r.dipDirection, c.dipDirection, 1e-9);
        EXPECT_NEAR(r.length, c.length, 1e-9);
        EXPECT_NEAR(r.width, c.width, 1e-9);
        EXPECT_DOUBLE_EQ(r.thickness, 8.0);
        EXPECT_DOUBLE_EQ(r.localResolution, 5.0);
        EXPECT_EQ(r.shape, ResolutionSpecification::Rectangular);
        EXPECT_EQ(r.seamType, ResolutionSpecification::ClosedVolume);
        EXPECT_TRUE(r.usesGlobalCoordinate);
        EXPECT_TRUE(r.fromWellTrajectory);
        EXPECT_EQ(r.name, "W-S1");
        // The sequences stay in step with the model's list.
        ASSERT_EQ(model.simSequences.front().resolutionSpecifications.size(), 1u);
        EXPECT_EQ(model.simSequences.front().resolutionSpecifications.front().name, "W-S1");
    }
}

TEST(ResolutionDomain, SkipsEntriesWithoutAnApplicableDesign) {
    StageDesign off = design(StageDesign::UserInput);
    off.installVariableResolution = false;
    off.createResolutionLayers = true;  // asked for, yet nothing is laid
    const struct {
        const char* name;
        const char* designName;
        QList<Segment> pieces;
    } cases[] = {
        {"design missing", "absent", {piece(kNorthS, kNorthE)}},
        {"variable resolution off, layers on", "off", {piece(kNorthS, kNorthE)}},
        {"no cluster segments", "on", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        model.modelResolution = 1000.0;
        model.stageDesigns.insert("off", off);
        StageDesign on = design(StageDesign::UserInput);
        on.createResolutionLayers = true;
        model.stageDesigns.insert("on", on);
        model.simSequences.resize(1);
        StageMap map;
        map.insert("S", qMakePair(QString::fromLatin1(c.designName), c.pieces));
        model.createResolutionDomain("W", map, false);
        EXPECT_TRUE(model.resolutionSpecifications.empty());
        EXPECT_TRUE(model.simSequences.front().resolutionSpecifications.empty());
        EXPECT_EQ(model.stageDesigns.size(), 2) << "a look-up must not add a design";
    }
}

TEST(ResolutionDomain, EmptyStageNameTakesTheDesignNameAndSequencesStayInStep) {
    ModelData model;
    model.modelResolution = 100.0;
    StageDesign d = design(StageDesign::UserInput);
    d.createResolutionLayers = true;
    d.resolutionLayerCount = 2;
    d.layerResolutionFactor = 3.0;
    d.firstLayerDimension = 1.0;
    d.layerDimensionFactor = 1.0;
    model.stageDesigns.insert("SD", d);
    model.simSequences.resize(3);
    StageMap map;
    map.insert(QString(), qMakePair(QStringLiteral("SD"), QList<Segment>{piece(kNorthS, kNorthE)}));
    model.createResolutionDomain("W", map, false);

    ASSERT_EQ(model.resolutionSpecifications.size(), 3u);
    const double resolutions[] = {5.0, 15.0, 45.0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(model.resolutionSpecifications[i].name, "W-SD");
        EXPECT_DOUBLE_EQ(model.resolutionSpecifications[i].localResolution, resolutions[i]);
    }
    // Each sequence holds the same domains at the same positions, so deleting domain i from the
    // model and from the sequences removes the same domain everywhere.
    for (const SimSequence& seq : model.simSequences) {
        ASSERT_EQ(seq.resolutionSpecifications.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(seq.resolutionSpecifications[i].localResolution, resolutions[i]);
    }
    model.resolutionSpecifications.erase(model.resolutionSpecifications.begin() + 1);
    model.deleteVARFromSimSequences(1);
    for (const SimSequence& seq : model.simSequences) {
        ASSERT_EQ(seq.resolutionSpecifications.size(), 2u);
        EXPECT_DOUBLE_EQ(seq.resolutionSpecifications[1].localResolution, 45.0);
    }
}

struct Layer {
    DVect origin;
    double length, width, thickness, resolution;
};

struct NestCase {
    const char* name;
    double dip, dipDirection;
    double f, g, d0;
    int n;
    double modelResolution;
    std::vector<Layer> layers;
};

TEST(ResolutionDomain, NestedLayers) {
    // Base: origin (0, 0, 0), length 10, width 20, thickness 4, resolution 1.  For dip 0 and dip
    // direction 0 the dip vector is (0, 1, 0), so each layer's origin moves south.
    const double c30 = std::cos(30 * kDeg);
    const std::vector<NestCase> cases = {
        {"model resolution 5 admits 2 and 4 but not 8", 0, 0, 2, 1, 1, 5, 5.0,
         {{DVect(0, -1, 0), 12, 22, 6, 2}, {DVect(0, -2, 0), 14, 24, 8, 4}}},
        {"a layer exactly at the model resolution is made", 0, 0, 2, 1, 1, 5, 4.0,
         {{DVect(0, -1, 0), 12, 22, 6, 2}, {DVect(0, -2, 0), 14, 24, 8, 4}}},
        {"no layers asked for", 0, 0, 2, 1, 1, 0, 100.0, {}},
        {"a negative count", 0, 0, 2, 1, 1, -2, 100.0, {}},
        {"factor 0: same origin and sizes, only resolutions differ", 0, 0, 2, 0, 1, 3, 100.0,
         {{DVect(0, -1, 0), 12, 22, 6, 2}, {DVect(0, -1, 0), 12, 22, 6, 4}, {DVect(0, -1, 0), 12, 22, 6, 8}}},
        // Layer i lies d0 (1 + i g) up the dip from the base: 2, then 2 + 1.5 * 2 = 5.
        {"first layer d0, later ones g d0 further", 0, 0, 1, 1.5, 2, 2, 100.0,
         {{DVect(0, -2, 0), 14, 24, 8, 1}, {DVect(0, -5, 0), 20, 30, 14, 1}}},
        // Dip 30 towards east: dip vector (cos30, 0, -sin30); 2 m against it.
        {"dipping base", 30, 90, 2, 1, 2, 1, 100.0, {{DVect(-2 * c30, 0, 1), 14, 24, 8, 2}}},
    };
    for (const NestCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        model.modelResolution = c.modelResolution;
        ResolutionSpecification base;
        base.name = "B";
        base.dip = c.dip;
        base.dipDirection = c.dipDirection;
        base.length = 10;
        base.width = 20;
        base.thickness = 4;
        base.localResolution = 1;
        base.fromWellTrajectory = true;
        ResolutionSpecification earlier;
        earlier.name = "earlier";
        std::vector<ResolutionSpecification> out = {earlier};
        model.addNestDomains(out, base, c.f, c.g, c.n, c.d0);

        ASSERT_EQ(out.size(), c.layers.size() + 1);
        EXPECT_EQ(out.front().name, "earlier") << "the list is appended to, not cleared";
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            const ResolutionSpecification& r = out[i + 1];
            const Layer& e = c.layers[i];
            EXPECT_NEAR(r.originEast, e.origin.x(), 1e-9) << i;
            EXPECT_NEAR(r.originNorth, e.origin.y(), 1e-9) << i;
            EXPECT_NEAR(r.originUp, e.origin.z(), 1e-9) << i;
            EXPECT_DOUBLE_EQ(r.length, e.length) << i;
            EXPECT_DOUBLE_EQ(r.width, e.width) << i;
            EXPECT_DOUBLE_EQ(r.thickness, e.thickness) << i;
            EXPECT_DOUBLE_EQ(r.localResolution, e.resolution) << i;
            EXPECT_EQ(r.name, "B");
            EXPECT_DOUBLE_EQ(r.dip, c.dip);
            EXPECT_TRUE(r.fromWellTrajectory);
        }
        EXPECT_TRUE(model.resolutionSpecifications.empty()) << "the model is not changed";
    }
}

TEST(ResolutionDomain, SmallestResolutionInMetres) {
    const struct {
        bool feet;
        double model;
        std::vector<double> domains;
        double metres;
    } cases[] = {
        {false, 50, {20, 80}, 0.2},
        {false, 10, {30}, 0.1},
        {true, 2, {}, 0.6096},
        {true, 2, {1.5, 3}, 0.4572},
    };
    for (const auto& c : cases) {
        ModelData model;
        model.modelResolution = c.model;
        for (double r : c.domains) {
            ResolutionSpecification d;
            d.localResolution = r;
            model.resolutionSpecifications.push_back(d);
        }
        EXPECT_NEAR(model.smallestResolution(c.feet), c.metres, 1e-12) << c.model;
    }
}

}  // namespace resolutiondomains_test
