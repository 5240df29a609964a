// Zone grid: zone layout, point look-up (inside, faces, edges, outside), spring and node
// mapping, and the zone statistics on a hand-made lattice with their unit conversions.

#include "driver/zonegrid.h"
#include "facadetesting.h"
#include "handlattice.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace zonegrid_test {

using namespace voduzavavedur;
using handlattice::HandLattice;
using kavoro::DVect;

constexpr double kPi = 3.14159265358979323846;

// The 100 x 50 x 80 m model with 30 m zones: 3 x 1 x 2 zones of 33.33 x 50 x 40 m, origin
// (-100, -25, -80).
void buildModelGrid(Grid& g) { g.buildZones(100.0, 50.0, 80.0, 30.0); }

void expectThrowsText(const std::function<void()>& f, const char* text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(text));
    }
}

TEST(ZoneGrid, LayoutOfTheModelBox) {
    Grid g;
    g.buildZones(100.0, 50.0, 80.0, 30.0);
    EXPECT_EQ(g.counts()[0], 3);
    EXPECT_EQ(g.counts()[1], 1);
    EXPECT_EQ(g.counts()[2], 2);
    ASSERT_EQ(g.getZoneCount(), 6);
    EXPECT_NEAR(g.zoneSize().x(), 100.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(g.zoneSize().y(), 50.0);
    EXPECT_DOUBLE_EQ(g.zoneSize().z(), 40.0);
    const kavoro::Cube<double> z1 = g.zone(1).getExtent();
    EXPECT_NEAR(z1.x1(), -66.666666666667, 1e-9);
    EXPECT_NEAR(z1.x2(), -33.333333333333, 1e-9);
    EXPECT_DOUBLE_EQ(z1.y1(), -25.0);
    EXPECT_DOUBLE_EQ(z1.z2(), -40.0);
    // Zone 4 is (i, j, k) = (1, 0, 1).
    EXPECT_DOUBLE_EQ(g.zone(4).getExtent().z1(), -40.0);
    EXPECT_NEAR(g.zone(4).getExtent().x1(), -66.666666666667, 1e-9);

    // An edge larger than the model gives one zone along that axis.
    g.buildZones(10.0, 10.0, 10.0, 25.0);
    EXPECT_EQ(g.getZoneCount(), 1);
    EXPECT_DOUBLE_EQ(g.zone(0).getVolume(false), 1000.0);
}

TEST(ZoneGrid, BuildReadsTheModelBoxInFeetWithFieldUnits) {
    ModelData data;
    data.useFieldUnits = true;
    data.length = 100.0;
    data.width = 50.0;
    data.height = 80.0;
    Grid g;
    g.build(nullptr, &data, 10.0, true, true);
    // 30.48 x 15.24 x 24.384 m with 10 m zones: 3 x 1 x 2.
    EXPECT_EQ(g.getZoneCount(), 6);
    EXPECT_NEAR(g.origin().x(), -30.48, 1e-12);
    EXPECT_NEAR(g.origin().y(), -7.62, 1e-12);
    EXPECT_NEAR(g.origin().z(), -24.384, 1e-12);
}

TEST(ZoneGrid, FindZonePutsPointsWhereTheyBelong) {
    Grid g;
    buildModelGrid(g);
    const double third = 100.0 / 3.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        DVect p;
        int zone;
    };
    const Case cases[] = {
        {"inside zone 0", {-90.0, 0.0, -70.0}, 0},
        {"inside zone 4", {-50.0, 10.0, -20.0}, 4},
        {"lower corner of the grid", {-100.0, -25.0, -80.0}, 0},
        {"inner x face between zones 0 and 1", {-100.0 + third, 0.0, -70.0}, 1},
        {"inner z face between zones 2 and 5", {-10.0, 0.0, -40.0}, 5},
        {"inner edge (x face and z face)", {-100.0 + 2.0 * third, 0.0, -40.0}, 5},
        {"upper x face of the grid", {0.0, 0.0, -79.0}, 2},
        {"upper y face of the grid", {-50.0, 25.0, -70.0}, 1},
        {"upper z face of the grid", {-90.0, 0.0, 0.0}, 3},
        {"upper corner of the grid", {0.0, 25.0, 0.0}, 5},
        {"edge of upper x and lower y faces", {0.0, -25.0, -20.0}, 5},
        {"half a zone below x0", {-116.67, 0.0, -40.0}, -1},
        {"just below x0", {-100.000001, 0.0, -40.0}, -1},
        {"just above the upper x face", {1e-9, 0.0, -40.0}, -1},
        {"beyond the upper y face", {-50.0, 25.001, -40.0}, -1},
        {"below the lower y face", {-50.0, -25.001, -40.0}, -1},
        {"above the upper z face", {-50.0, 0.0, 0.5}, -1},
        {"far outside", {1e12, -1e12, 1e300}, -1},
        {"not a number", {nan, 0.0, -40.0}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(g.findZone(c.p), c.zone) << c.what;

    // Every point found lies inside (or on a face of) the zone named.
    for (const Case& c : cases) {
        if (c.zone < 0) continue;
        const kavoro::Cube<double> e = g.zone(c.zone).getExtent();
        EXPECT_TRUE(c.p.x() >= e.x1() - 1e-9 && c.p.x() <= e.x2() + 1e-9 && c.p.y() >= e.y1() && c.p.y() <= e.y2() &&
                    c.p.z() >= e.z1() && c.p.z() <= e.z2())
            << c.what;
    }
    Grid empty;
    EXPECT_EQ(empty.findZone({0.0, 0.0, 0.0}), -1);
}

TEST(ZoneGrid, SpringsAndNodesAreMappedToTheirZones) {
    Grid g;
    g.buildZones(2.0, 2.0, 2.0, 1.0);  // 2 x 2 x 2 zones of 1 m, origin (-2, -1, -2)
    HandLattice lat;
    const int a = lat.addNode({-1.5, -0.5, -1.5});   // zone 0
    const int b = lat.addNode({-1.5, -0.5, -1.25});  // zone 0
    const int c = lat.addNode({-0.5, -0.5, -1.5});   // zone 1; midpoint with a on the face x = -1
    const int d = lat.addNode({-0.2, 0.8, -0.2});    // zone 7
    int clusterTag = 0;
    auto* path = reinterpret_cast<ICluster*>(&clusterTag);
    auto& inside = lat.addSpring(a, b);
    auto& across = lat.addSpring(a, c);
    across.path = path;
    auto& reversed = lat.addSpring(c, a);
    // From zone 0 to zone 7, midpoint (-0.85, 0.15, -0.85) in zone 7 (i=1, j=1, k=1) as well.
    auto& diagonal = lat.addSpring(a, d);
    for (int s = 0; s < lat.getSpringCount(); ++s) g.addSpring(lat, lat.getSpring(s));

    const ZoneExport& z0 = g.zone(0);
    ASSERT_EQ(z0.getSprings().size(), 4u);
    EXPECT_EQ(z0.getSprings()[0], &inside);
    EXPECT_EQ(z0.getSpringIds(), (std::vector<int>{0, 1, 2, 1}));
    EXPECT_EQ(z0.getSpringFlags(), (std::vector<bool>{true, false, false, false}));
    const ZoneExport& z1 = g.zone(1);
    ASSERT_EQ(z1.getSprings().size(), 2u);
    EXPECT_EQ(z1.getSprings()[0], &across);
    EXPECT_EQ(z1.getSprings()[1], &reversed);
    EXPECT_EQ(z1.getSpringIds(), (std::vector<int>{2, 1}));
    EXPECT_EQ(z1.getSpringFlags(), (std::vector<bool>{true, true}));
    EXPECT_EQ(g.zone(7).getSprings(), (std::vector<ISpring*>{&diagonal}));
    EXPECT_EQ(g.zone(7).getSpringFlags(), (std::vector<bool>{true}));
    // Only the path's spring is indexed, under both of its zones.
    ASSERT_EQ(g.connectivityPathZones().size(), 1u);
    const auto& zones = g.connectivityPathZones().at(path);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones.at(0), &g.zone(0));
    EXPECT_EQ(zones.at(1), &g.zone(1));

    EXPECT_EQ(g.mapNodes(lat), 4);
    EXPECT_EQ(g.zone(0).getNodes().size(), 2u);
    EXPECT_EQ(g.zone(1).getNodes(), (std::vector<INode*>{&lat.node(c)}));
    EXPECT_EQ(g.zone(7).getNodes(), (std::vector<INode*>{&lat.node(d)}));
}

TEST(ZoneGrid, ElementsOutsideTheGridAreRefused) {
    Grid g;
    g.buildZones(2.0, 2.0, 2.0, 1.0);
    HandLattice lat;
    const int in = lat.addNode({-1.5, -0.5, -1.5});
    const int out = lat.addNode({-2.5, -0.5, -1.5});  // half a zone below x0: no mirrored zone
    lat.addSpring(out, in);
    lat.addSpring(in, out);
    expectThrowsText([&] { g.addSpring(lat, lat.getSpring(0)); }, "Spring location 1 is outside the zone grid!");
    expectThrowsText([&] { g.addSpring(lat, lat.getSpring(1)); }, "Spring location 2 is outside the zone grid!");
    expectThrowsText([&] { g.mapNodes(lat); }, "Node location is outside the zone grid!");
    // The node mapped before the refusal stays.
    EXPECT_EQ(g.zone(0).getNodes().size(), 1u);
    for (int z = 1; z < g.getZoneCount(); ++z) EXPECT_TRUE(g.zone(z).getNodes().empty());
}

// A zone edge far below the model's spacing (a damaged model state's resolution, a mistyped
// edge) would make a grid of more zones than the machine holds: it is refused with the count,
// before the grid built before is cleared.
TEST(ZoneGrid, GridsOfTooManyZonesAreRefusedAndTheGridBeforeStays) {
    Grid g;
    buildModelGrid(g);
    expectThrowsText([&] { g.buildZones(2.0, 2.0, 2.0, 1.0, 7.0); },
                     "The zone grid over the 2 x 2 x 2 m model box would hold 8 zones of edge 1 m, more than the 7 it "
                     "may hold");
    EXPECT_EQ(g.getZoneCount(), 6);
    EXPECT_EQ(g.counts()[0], 3);
    g.buildZones(2.0, 2.0, 2.0, 1.0, 8.0);
    EXPECT_EQ(g.getZoneCount(), 8);

    // Without a lattice, a grid over the model box holds at most kLeastZoneCap zones: 200^3
    // zones of 3 mm over a 0.6 m cube are too many.
    ModelData data;
    data.length = data.width = data.height = 0.6;
    expectThrowsText([&] { g.build(nullptr, &data, 0.003, false, true); },
                     "The zone grid over the 0.6 x 0.6 x 0.6 m model box would hold 8e+06 zones of edge 0.003 m, more "
                     "than the 4e+06 it may hold");
    EXPECT_EQ(g.getZoneCount(), 8);
}

TEST(ZoneGrid, ExportGridUsesTheGridEdgeAndTakesSubLatticeSpringsFromTheirZones) {
    ModelData data;
    data.useFieldUnits = true;
    data.length = 100.0;  // 30.48 m
    data.width = 20.0;    // 6.096 m
    data.height = 40.0;   // 12.192 m
    data.gridEdge = 10.0; // 3.048 m
    Grid g;
    g.buildExportGrid(nullptr, &data);
    EXPECT_EQ(g.counts()[0], 10);
    EXPECT_EQ(g.counts()[1], 2);
    EXPECT_EQ(g.counts()[2], 4);

    // A finer grid whose two zones both list one spring: the spring is mapped twice.
    HandLattice sub;
    auto& shared = sub.addSpring(sub.addNode({-1.0, 0.0, -1.0}), sub.addNode({-1.2, 0.0, -1.0}));
    struct ListZone final : IZone {
        std::vector<ISpring*> springs;
        kavoro::Cube<double> getExtent() const override { return {}; }
        std::vector<ISpring*>& getSprings() override { return springs; }
        const std::vector<ISpring*>& getSprings() const override { return springs; }
    };
    struct TwoZoneGrid final : IGrid {
        mutable ListZone zones[2];
        IZone* getZone(int index) const override { return &zones[index]; }
        int getZoneCount() const override { return 2; }
    } fine;
    fine.zones[0].springs = {&shared};
    fine.zones[1].springs = {&shared};
    g.addSpringsOf(fine, sub);
    const int z = g.findZone({-1.1, 0.0, -1.0});
    ASSERT_GE(z, 0);
    EXPECT_EQ(g.zone(z).getSprings(), (std::vector<ISpring*>{&shared, &shared}));
}

TEST(ZoneGrid, ConnectionTestIsNotSupported) {
    Grid g;
    buildModelGrid(g);
    QString report;
    EXPECT_EQ(g.testZoneConnection(report, 0, 1), QStringLiteral("Operation not supported in this type of grid"));
    EXPECT_EQ(report, QStringLiteral("Operation not supported in this type of grid"));
}

// ---- statistics ----

// Zone 0 of a 2 x 2 x 2 grid of 1 m zones with three springs: two broken fluid springs and an
// intact one.
struct StatisticsFixture {
    Grid grid;
    HandLattice lat;
    StatisticsFixture() {
        grid.buildZones(2.0, 2.0, 2.0, 1.0);
        const int a = lat.addNode({-1.5, -0.5, -1.5});
        const int b = lat.addNode({-1.5, -0.5, -1.25});
        const int c = lat.addNode({-0.5, -0.5, -1.5});
        auto& s0 = lat.addSpring(a, b);  // length 0.25, both ends in zone 0
        s0.broken = s0.fluid = true;
        s0.porePressure = 2e6;
        s0.crackVolume = 1e-4;
        s0.scaledCrackVolume = 2e-4;
        s0.saturation = 0.5;
        s0.permeability = kavoro::SymTensor(1.0, 2.0, 3.0);
        s0.stressShare = 6.0;
        auto& s1 = lat.addSpring(a, c);  // length 1, first end in zone 0
        s1.propagating = s1.fluid = true;
        s1.porePressure = 4e6;
        s1.crackVolume = 3e-4;
        s1.scaledCrackVolume = 1e-4;
        s1.saturation = 1.0;
        s1.permeability = kavoro::SymTensor(4.0, 0.0, 0.0);
        s1.stressShare = 2.0;
        auto& s2 = lat.addSpring(c, a);  // intact, second end in zone 0
        s2.fluid = true;
        s2.porePressure = 6e6;
        s2.crackVolume = 5e-4;
        s2.stressShare = 4.0;
        for (int s = 0; s < lat.getSpringCount(); ++s) grid.addSpring(lat, lat.getSpring(s));
    }
    ZoneExport& zone() { return grid.zone(0); }
};

TEST(ZoneStatistics, CrackStatisticsOfTheSelectedSprings) {
    StatisticsFixture f;
    const IZoneData* d = f.zone().computeCrackData(&f.lat, 0, false, nullptr, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getCrackCount(), 2);
    EXPECT_EQ(d->getCount(), 2);
    EXPECT_DOUBLE_EQ(d->getAverageLength(false), (0.25 + 1.0) / 2.0);
    EXPECT_DOUBLE_EQ(d->getTotalCrackVolume(), 4e-4);
    EXPECT_DOUBLE_EQ(d->getTotalScaledCrackVolume(), 3e-4);
    EXPECT_DOUBLE_EQ(d->getAveragePressure(false), 3e6);
    EXPECT_DOUBLE_EQ(d->getFluidSaturation(), 0.75);
    // Permeability diag(5, 2, 3): principal values ascending, the first axis along y, whose
    // plane (normal horizontal) dips at 90 degrees.
    EXPECT_TRUE(d->getPermeabilityTensor() == kavoro::SymTensor(5.0, 2.0, 3.0));
    EXPECT_NEAR(d->getEigenValues().x(), 2.0, 1e-12);
    EXPECT_NEAR(d->getEigenValues().y(), 3.0, 1e-12);
    EXPECT_NEAR(d->getEigenValues().z(), 5.0, 1e-12);
    EXPECT_NEAR(std::fabs(d->getPrincipalAxes().e1().y()), 1.0, 1e-12);
    EXPECT_NEAR(d->getDipDipDirection()[0], kPi / 2.0, 1e-12);

    // Computed once: another selection returns the first result until the data is cleared.
    EXPECT_EQ(f.zone().computeCrackData(&f.lat, 0, true, nullptr, false)->getCrackCount(), 2);
    f.zone().clearZoneData();
    EXPECT_EQ(f.zone().zoneData(), nullptr);
    const IZoneData* all = f.zone().computeFluidData(&f.lat, 0, true, nullptr, false);
    EXPECT_EQ(all->getCrackCount(), 3);
    EXPECT_DOUBLE_EQ(all->getTotalCrackVolume(), 9e-4);
    EXPECT_DOUBLE_EQ(all->getAveragePressure(false), 4e6);
    // In feet and psi when asked: lengths (0.25 + 1 + 1) / 3 m, pressures 4e6 Pa.
    f.grid.updateZones();
    const IZoneData* field = f.zone().computeCrackData(&f.lat, 1, true, nullptr, false);
    EXPECT_NEAR(field->getAverageLength(false), 0.75 / 0.3048, 1e-12);
    EXPECT_NEAR(field->getAveragePressure(false), 4e6 / 6894.757, 1e-9);
}

TEST(ZoneStatistics, ZoneWithoutSelectedSpringsIsAllZero) {
    StatisticsFixture f;
    const IZoneData* d = f.grid.zone(5).computeCrackData(&f.lat, 0, true, nullptr, false);
    EXPECT_EQ(d->getCrackCount(), 0);
    EXPECT_EQ(d->getCount(), 0);
    EXPECT_EQ(d->getTotalCrackVolume(), 0.0);
    EXPECT_EQ(d->getAverageLength(false), 0.0);
    EXPECT_EQ(d->getAveragePressure(false), 0.0);
    EXPECT_EQ(d->getEigenValues(), DVect(0.0, 0.0, 0.0));
}

TEST(ZoneStatistics, StressAverageByWeightOrByVolume) {
    StatisticsFixture f;
    // Shares: 6 (both ends) + 2/2 + 4/2 = 9 with weight 1 + 0.5 + 0.5 = 2.
    EXPECT_DOUBLE_EQ(f.zone().getStressTensor(&f.lat, false)->getSecondTensor()[0], 4.5);
    EXPECT_DOUBLE_EQ(f.zone().zoneData()->getWeightSum(), 2.0);
    f.lat.calibration = true;  // a calibration run: divided by the zone volume, 1 m3
    EXPECT_DOUBLE_EQ(f.zone().getStressTensor(&f.lat, false)->getSecondTensor()[0], 9.0);
    f.lat.calibration = false;
    EXPECT_EQ(f.grid.zone(3).getStressTensor(&f.lat, false)->getSecondTensor()[0], 0.0);
}

TEST(ZoneStatistics, MatrixFlowAndPressureThroughTheMidPlanes) {
    HandLattice lat;
    ZoneExport zone(kavoro::Cube<double>(0.0, 1.0, 0.0, 2.0, 0.0, 4.0));
    auto& alongX = lat.addSpring(lat.addNode({0.25, 1.0, 2.0}), lat.addNode({0.75, 1.0, 2.0}));
    alongX.matrixFlow = 0.01;
    zone.addSpring(&alongX, 0, true);
    DVect v = zone.getMatrixFlowVector(&lat, false);
    EXPECT_DOUBLE_EQ(v.x(), 0.01 / 8.0);
    EXPECT_EQ(v.y(), 0.0);
    EXPECT_EQ(v.z(), 0.0);

    // A spring along y adds nothing to x; a line that passes the zone adds nothing at all; a
    // diagonal through the centre crosses all three mid-planes.
    auto& alongY = lat.addSpring(lat.addNode({0.25, 0.5, 2.0}), lat.addNode({0.25, 1.5, 2.0}));
    alongY.matrixFlow = 1.0;
    auto& passing = lat.addSpring(lat.addNode({5.0, 5.0, 5.0}), lat.addNode({6.0, 5.0, 5.0}));
    passing.matrixFlow = 100.0;
    auto& diagonal = lat.addSpring(lat.addNode({0.0, 0.0, 0.0}), lat.addNode({1.0, 2.0, 4.0}));
    diagonal.matrixFlow = 1.0;
    ZoneExport other(kavoro::Cube<double>(0.0, 1.0, 0.0, 2.0, 0.0, 4.0));
    other.addSpring(&alongY, 0, true);
    other.addSpring(&passing, 0, true);
    other.addSpring(&diagonal, 0, true);
    v = other.getMatrixFlowVector(&lat, false);
    const double r = std::sqrt(21.0);
    EXPECT_NEAR(v.x(), (1.0 / r) / 8.0, 1e-15);
    EXPECT_NEAR(v.y(), (1.0 + 2.0 / r) / 4.0, 1e-15);
    EXPECT_NEAR(v.z(), (4.0 / r) / 2.0, 1e-15);

    // The pressure vector uses the pore pressure (Pa); converted it is in psi/ft.
    alongX.porePressure = 22620.5709 * 8.0;
    const DVect pa = zone.getPressureGradient(&lat, false);
    EXPECT_DOUBLE_EQ(pa.x(), 22620.5709);
    EXPECT_NEAR(zone.getPressureGradient(&lat, true).x(), 1.0, 1e-12);
}

TEST(ZoneStatistics, ConversionsGoFromSIToOilFieldUnits) {
    ZoneExport zone(kavoro::Cube<double>(0.0, 1.0, 0.0, 1.0, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(zone.getVolume(false), 1.0);
    // One cubic metre is 35.3147 cubic feet (a foot is 0.3048 m).
    EXPECT_NEAR(zone.getVolume(true), 35.31466672148859, 1e-10);
    ZoneExport tall(kavoro::Cube<double>(0.0, 0.3048, 0.0, 0.3048, 0.0, 3.048));
    EXPECT_NEAR(tall.getVolume(true), 10.0, 1e-12);

    ZoneData d;
    d.averageLength = 3.048;
    d.averagePressure = 6894.757 * 2.5;
    EXPECT_NEAR(d.getAverageLength(true), 10.0, 1e-12);
    EXPECT_DOUBLE_EQ(d.getAverageLength(false), 3.048);
    EXPECT_NEAR(d.getAveragePressure(true), 2.5, 1e-12);
    EXPECT_DOUBLE_EQ(d.getAveragePressure(false), 6894.757 * 2.5);
}

TEST(ZoneStatistics, LatticeWithoutZoneQuantitiesIsRefused) {
    facadetest::FakeLattice bare;  // an ILattice that offers no crack volumes or stress shares
    ZoneExport zone(kavoro::Cube<double>(0.0, 1.0, 0.0, 1.0, 0.0, 1.0));
    expectThrowsText([&] { zone.computeCrackData(&bare, 0, false, nullptr, false); },
                     "The lattice offers no crack volumes or stress shares for zone statistics");
    expectThrowsText([&] { zone.getStressTensor(&bare, false); },
                     "The lattice offers no crack volumes or stress shares for zone statistics");
}

}  // namespace zonegrid_test
