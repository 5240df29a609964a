// Building the sub-lattice grid: zones over the description's extent, nodes from replicas of
// the node brick, the Voronoi connectivity graph, springs made from the graph zone by zone
// without duplicates, the duplicate report between two zones, switching zones on and off,
// the zones' links to main-lattice nodes and seam marks, and the grid's partial clear.
//
// The counts are worked out by hand on a brick of 2 x 2 x 2 nodes spaced 0.25 m: tiled over a
// 1.5 x 1 x 1 m extent it gives a simple cubic arrangement of 6 x 4 x 4 nodes whose Voronoi
// cells are cubes of edge 0.25 m, so neighbours share faces of 0.0625 m2 and the graph has
// (6-1)*4*4 + 6*(4-1)*4 + 6*4*(4-1) = 224 such pairs.

#include "facadetesting.h"
#include "recordingoutput.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/archive.h"
#include "lattice/lattice.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sublatticezonebuild_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Pairs below this area are the slivers a tessellation of a perfectly regular arrangement may
// leave between diagonal neighbours; the hand counts are of true faces.
constexpr double kSliver = 1e-6;
constexpr double kFaceArea = 0.0625;

PbrickRecord record(double x, double y, double z, std::int32_t flags) {
    PbrickRecord r;
    r.flags = flags;
    r.x = x;
    r.y = y;
    r.z = z;
    r.radius = 0.05;
    return r;
}

// 2 x 2 x 2 nodes at 0.125 and 0.375 m in a 0.5 m box.
Pbrick cubicBrick() {
    std::vector<PbrickRecord> records;
    for (double x : {0.125, 0.375})
        for (double y : {0.125, 0.375})
            for (double z : {0.125, 0.375}) records.push_back(record(x, y, z, 0));
    Pbrick brick;
    brick.assign(DVect(0, 0, 0), DVect(0.5, 0.5, 0.5), records);
    return brick;
}

// A description whose sub-lattice extent is [0, x] x [0, y] x [0, z] m.
const ModelData& modelWithExtent(double x, double y, double z) {
    static ModelData m;
    m.useFieldUnits = false;
    m.subgridExtent = kavoro::DCube(0.0, x, 0.0, y, 0.0, z);
    return m;
}

ZoneSB& zoneAt(GridSB& grid, int index) { return *grid.zones()[index]; }

using Pair = std::pair<std::int64_t, std::int64_t>;

Pair unordered(const ISpring* s) {
    return std::minmax(s->getNode1Index(), s->getNode2Index());
}

int significantSprings(const ZoneSB& zone) {
    int n = 0;
    for (const ISpring* s : zone.getSprings())
        if (static_cast<const SpringSB*>(s)->faceArea() > kSliver) ++n;
    return n;
}

// The summary count of one test of a two-zone report.
int reportCount(const QString& report, const QString& prefix) {
    for (const QString& line : report.split(QLatin1Char('\n')))
        if (line.startsWith(prefix)) return line.section(QLatin1Char(' '), -1).toInt();
    return -1;
}

int linesStartingWith(const QString& report, const QString& prefix) {
    int n = 0;
    for (const QString& line : report.split(QLatin1Char('\n')))
        if (line.startsWith(prefix)) ++n;
    return n;
}

// The 6 x 4 x 4 cubic sub-lattice in 3 x 2 x 2 zones of 0.5 m, each zone holding 8 nodes.
class CubicSubLattice : public ::testing::Test {
protected:
    void SetUp() override {
        brick = cubicBrick();
        source.brick = &brick;
        source.resolution = 0.2;
        source.latticeResolution = 0.4;
        source.material = 3;
        grid.build(modelWithExtent(1.5, 1.0, 1.0), 0.5, source);
        context.resolution = 0.2;
    }

    // Switches every zone on in the given order and returns the unordered pairs of all springs;
    // fails the test on a pair made twice.
    std::set<Pair> activateAll(const std::vector<int>& order) {
        std::set<Pair> pairs;
        for (int z : order) zoneAt(grid, z).setActive(true, &made, context);
        for (int z = 0; z < grid.getZoneCount(); ++z)
            for (const ISpring* s : zoneAt(grid, z).getSprings())
                EXPECT_TRUE(pairs.insert(unordered(s)).second) << "pair made twice: " << s->getNode1Index() << "-"
                                                               << s->getNode2Index();
        return pairs;
    }

    Pbrick brick;
    SBNodeSource source;
    GridSB grid;
    ZoneActivation context;
    SpringVectorSB made;
};

// ---------------------------------------------------------------- zones

TEST(SubLatticeZoneGrid, NewGridIsEmptyAndZonesCoverTheExtent) {
    GridSB fresh;
    EXPECT_EQ(fresh.getZoneCount(), 0);
    EXPECT_EQ(fresh.getNodeCount(), 0);
    EXPECT_EQ(fresh.findZone(DVect(0, 0, 0)), -1);
    EXPECT_TRUE(fresh.extent().isEmpty());
    EXPECT_EQ(fresh.zones().chunkSize(), 8u);
    EXPECT_EQ(fresh.updateZones(), 0);

    // 10 x 4 x 4 m with an edge of 3 m: three zones of 10/3 m along x, one along y and z.
    GridSB grid;
    grid.makeZones(modelWithExtent(10.0, 4.0, 4.0), 3.0);
    EXPECT_EQ(grid.getZoneCount(), 3);
    EXPECT_DOUBLE_EQ(grid.edges().x(), 10.0 / 3.0);
    EXPECT_DOUBLE_EQ(grid.edges().y(), 4.0);
    EXPECT_EQ(grid.faces().size(), 16);
    EXPECT_EQ(grid.extent(), kavoro::DCube(0.0, 10.0, 0.0, 4.0, 0.0, 4.0));
    for (int z = 0; z < grid.getZoneCount(); ++z)
        EXPECT_EQ(grid.findZone(zoneAt(grid, z).getExtent().centre()), z);

    // A full clear leaves the empty extent again.
    grid.clearAll();
    EXPECT_TRUE(grid.extent().isEmpty());

    ModelData feet;
    feet.subgridExtent = kavoro::DCube(0.0, 100.0, 0.0, 100.0, 0.0, 100.0);
    feet.useFieldUnits = true;
    grid.makeZones(feet, 40.0);
    EXPECT_NEAR(grid.extent().x2(), 30.48, 1e-12);
}

// ---------------------------------------------------------------- nodes

TEST(SubLatticeNodes, BrickReplicasFillTheExtentInLoopOrder) {
    const Pbrick brick = cubicBrick();
    for (const double r : {0.2, 0.1}) {
        SCOPED_TRACE(r);
        GridSB grid;
        grid.makeZones(modelWithExtent(1.5, 1.0, 1.0), 0.5);
        grid.makeModel(SBNodeSource{&brick, r, 0.4, 5});
        // The node spacing is r / 0.2 * 0.25 m: 6 x 4 x 4 nodes at r = 0.2, 12 x 8 x 8 at 0.1.
        ASSERT_EQ(grid.getNodeCount(), r == 0.2 ? 6 * 4 * 4 : 12 * 8 * 8);
        EXPECT_EQ(grid.connections().size(), grid.getNodeCount());
        const double half = 0.125 * r / 0.2;
        // Replica (0, 0, 0) first, in brick order: (half, half, half), then up z.
        EXPECT_EQ(grid.nodes()[0]->position(), DVect(half, half, half));
        EXPECT_EQ(grid.nodes()[1]->position(), DVect(half, half, 3 * half));
        const auto* node = static_cast<const NodeSB*>(grid.nodes()[0]);
        EXPECT_EQ(node->flags(), std::uint64_t(0x80000000u));
        EXPECT_EQ(node->materialIndex(), 5);
        EXPECT_DOUBLE_EQ(node->resolutionFactor(), r / 0.4);
        const IGrid& asGrid = grid;
        EXPECT_EQ(asGrid.getNode(5), static_cast<INode*>(grid.nodes()[5]));

        // Every node is in exactly one zone's list, the zone that holds it, in increasing order.
        std::vector<int> seen(static_cast<std::size_t>(grid.getNodeCount()), 0);
        for (int z = 0; z < grid.getZoneCount(); ++z) {
            const QVector<int>& list = zoneAt(grid, z).nodeIndices();
            EXPECT_EQ(list.size(), grid.getNodeCount() / 12);
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
            for (int i : list) {
                ++seen[static_cast<std::size_t>(i)];
                EXPECT_TRUE(zoneAt(grid, z).getExtent().contains(grid.nodes()[i]->position()));
            }
        }
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    }
}

TEST(SubLatticeNodes, ImagesAreTakenOnlyInTheirOuterReplicaLayer) {
    // A 1 m brick at r = 0.2 (scale 1) over 2.5 x 1.5 x 1.5 m: 3 x 2 x 2 replicas at offsets
    // 0..2, 0..1, 0..1; the bounds of the extent are inside.
    const std::vector<PbrickRecord> records = {
        record(0.5, 0.5, 0.5, 0x0),    // every replica: x 0.5 1.5 2.5, y and z 0.5 1.5 -> 12
        record(0.1, 0.5, 0.5, 0x2),    // lower x image, first x layer only -> 4
        record(0.05, 0.5, 0.5, 0x12),  // upper x image, last x layer only (x = 2.05) -> 4
        record(0.5, 0.1, 0.5, 0x3),    // in-box node that crosses a face: every replica -> 12
        record(0.5, 0.5, 0.05, 0x48),  // upper z image, last z layer only (z = 1.05) -> 6
    };
    Pbrick brick;
    brick.assign(DVect(0, 0, 0), DVect(1, 1, 1), records);
    GridSB grid;
    grid.makeZones(modelWithExtent(2.5, 1.5, 1.5), 0.5);
    grid.makeModel(SBNodeSource{&brick, 0.2, 0.2, 0});
    ASSERT_EQ(grid.getNodeCount(), 12 + 4 + 4 + 12 + 6);
    int lowerImages = 0, upperImages = 0, zImages = 0;
    for (int i = 0; i < grid.getNodeCount(); ++i) {
        const DVect& p = grid.nodes()[i]->position();
        lowerImages += p.x() == 0.1 ? 1 : 0;
        upperImages += std::abs(p.x() - 2.05) < 1e-12 ? 1 : 0;
        zImages += std::abs(p.z() - 1.05) < 1e-12 ? 1 : 0;
    }
    EXPECT_EQ(lowerImages, 4);
    EXPECT_EQ(upperImages, 4);
    EXPECT_EQ(zImages, 6);
    // Loop order: replica (0, 0, 0) gives the in-box node, the lower x image, then the node
    // that crosses a face; the upper images are not in this replica.
    EXPECT_EQ(grid.nodes()[0]->position(), DVect(0.5, 0.5, 0.5));
    EXPECT_EQ(grid.nodes()[1]->position(), DVect(0.1, 0.5, 0.5));
    EXPECT_EQ(grid.nodes()[2]->position(), DVect(0.5, 0.1, 0.5));
}

TEST(SubLatticeNodes, ExtentOneReplicaLongKeepsOnlyNodesOnItsUpperFace) {
    // The extent is exactly one brick long: two replicas per axis, the second starting on the
    // upper faces.  The node on the brick's x = 0 face appears at x = 0 and x = 1; the one in
    // the middle only in the first replica.
    Pbrick brick;
    brick.assign(DVect(0, 0, 0), DVect(1, 1, 1), {record(0.0, 0.5, 0.5, 0x3), record(0.5, 0.5, 0.5, 0x0)});
    GridSB grid;
    grid.makeZones(modelWithExtent(1.0, 1.0, 1.0), 0.5);
    grid.makeModel(SBNodeSource{&brick, 0.2, 0.2, 0});
    ASSERT_EQ(grid.getNodeCount(), 3);
    // The node on the upper x face belongs to the last zone along x: zone (1, 1, 1) = 7.
    int onUpperFace = -1;
    for (int i = 0; i < 3; ++i)
        if (grid.nodes()[i]->position().x() == 1.0) onUpperFace = i;
    ASSERT_GE(onUpperFace, 0);
    EXPECT_TRUE(zoneAt(grid, 7).nodeIndices().contains(onUpperFace));
    int listed = 0;
    for (int z = 0; z < grid.getZoneCount(); ++z) listed += zoneAt(grid, z).getNodeCount();
    EXPECT_EQ(listed, 3);
}

TEST(SubLatticeNodes, BadSourcesAreRefused) {
    const Pbrick brick = cubicBrick();
    GridSB grid;
    grid.makeZones(modelWithExtent(1.0, 1.0, 1.0), 0.5);
    EXPECT_THROW(grid.makeModel(SBNodeSource{nullptr, 0.2, 0.2, 0}), kavoro::Exception);
    EXPECT_THROW(grid.makeModel(SBNodeSource{&brick, 0.0, 0.2, 0}), kavoro::Exception);
    // 1 km at 1 micrometre would number more nodes than an int can.
    GridSB huge;
    huge.makeZones(modelWithExtent(1000.0, 1000.0, 1000.0), 500.0);
    EXPECT_THROW(huge.makeModel(SBNodeSource{&brick, 1e-6, 0.2, 0}), kavoro::Exception);
    EXPECT_EQ(huge.getNodeCount(), 0);
}

// ---------------------------------------------------------------- connectivity graph

TEST(SubLatticeGraph, TwoNodesShareTheWholeBisectorSquare) {
    GridSB grid;
    grid.buildZones(DVect(0, 0, 0), 2.0, 2.0, 2.0, 1, 1, 1);
    for (const DVect& p : {DVect(0.5, 1, 1), DVect(1.5, 1, 1)}) {
        auto* node = new NodeSB;
        node->writablePosition() = p;
        grid.addNode(node);
    }
    // Nodes added by hand have no lists yet: the graph makes one per node.
    grid.createConnectivityGraph();
    ASSERT_EQ(grid.connections().size(), 2);
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        const QVector<SBConnection>& list = grid.connections()[a].connections;
        ASSERT_EQ(list.size(), 1) << "walls give no records";
        EXPECT_EQ(list[0].neighbour, 1 - a);
        // The bisector plane x = 1 cuts the 2 x 2 box in a 2 x 2 square centred on (1, 1, 1).
        EXPECT_NEAR(list[0].area, 4.0, 1e-9);
        EXPECT_NEAR((list[0].point - DVect(1, 1, 1)).mag(), 0.0, 1e-9);
        EXPECT_FALSE(list[0].springCreated);
    }
}

TEST_F(CubicSubLattice, GraphIsSymmetricAndMatchesTheCubicCells) {
    ASSERT_EQ(grid.getNodeCount(), 96);
    int records = 0, faces = 0;
    double area = 0.0;
    for (int a = 0; a < grid.getNodeCount(); ++a) {
        int significant = 0;
        for (const SBConnection& c : grid.connections()[a].connections) {
            ++records;
            area += c.area;
            ASSERT_GE(c.neighbour, 0);
            ASSERT_LT(c.neighbour, grid.getNodeCount());
            if (c.area > kSliver) {
                ++significant;
                EXPECT_NEAR(c.area, kFaceArea, 1e-9);
                // The face centroid is the midpoint of the two nodes.
                const DVect mid = (grid.nodes()[a]->position() + grid.nodes()[c.neighbour]->position()) * 0.5;
                EXPECT_NEAR((c.point - mid).mag(), 0.0, 1e-9);
            }
            // The mirror record on the neighbour.
            const QVector<SBConnection>& back = grid.connections()[c.neighbour].connections;
            EXPECT_EQ(std::count_if(back.begin(), back.end(),
                                    [&](const SBConnection& m) {
                                        return m.neighbour == a && m.area == c.area && m.point == c.point;
                                    }),
                      1);
        }
        faces += significant;
        // A node has one true neighbour per side that is not on the extent's boundary.
        const DVect& p = grid.nodes()[a]->position();
        int inner = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double hi = axis == 0 ? 1.5 : 1.0;
            inner += p[axis] > 0.2 ? 1 : 0;
            inner += p[axis] < hi - 0.2 ? 1 : 0;
        }
        EXPECT_EQ(significant, inner) << "node " << a;
    }
    EXPECT_EQ(records % 2, 0);
    EXPECT_EQ(faces, 2 * 224);
    EXPECT_NEAR(area, 2 * 224 * kFaceArea, 1e-9);
    // The cell space holds every node.
    std::vector<std::int32_t> found(200);
    EXPECT_EQ(grid.nodeBucket().collectItemsInBox(DVect(0.75, 0.5, 0.5), 2.0, found.data(), 200), 96);
}

TEST(SubLatticeGraph, BuildReportsNestedStepsAndACancelEmptiesTheGrid) {
    LatticeInterface& facade = facadetest::facade();
    kavoro::IKernelOutput* previous = facade.output();
    kavoro::RecordingOutput out;
    facade.setOutput(&out);
    const Pbrick brick = cubicBrick();
    GridSB grid;
    grid.build(modelWithExtent(1.0, 0.5, 0.5), 0.5, SBNodeSource{&brick, 0.2, 0.2, 0});
    EXPECT_EQ(grid.getNodeCount(), 4 * 2 * 2);
    EXPECT_TRUE(out.progressBalanced());
    QStringList titles;
    for (const auto& e : out.entries())
        if (e.kind == kavoro::RecordingOutput::Kind::Progress && e.value == kavoro::IKernelOutput::ProgressBegin)
            titles << e.text;
    EXPECT_EQ(titles, (QStringList{"Creating Sub-Lattice zones", "Creating Sub-Lattice nodes",
                                   "Creating connectivity graph", "Adding connectivity points",
                                   "Building sub-lattice node cell space"}));

    facade.setCanceled(true);
    try {
        grid.build(modelWithExtent(1.0, 0.5, 0.5), 0.5, SBNodeSource{&brick, 0.2, 0.2, 0});
        ADD_FAILURE() << "a cancelled build must throw";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sub-lattice grid error creating Nodes And Connectivity Graph: Cancel "
                                              "by user"));
    }
    facade.setCanceled(false);
    facade.setOutput(previous);
    EXPECT_EQ(grid.getNodeCount(), 0);
    EXPECT_EQ(grid.getZoneCount(), 0);
    EXPECT_TRUE(grid.connections().isEmpty());
    EXPECT_TRUE(out.progressBalanced());
}

// ---------------------------------------------------------------- springs from the graph

TEST(SubLatticeSpringMaking, EachPairOnceFromWhicheverNodeComesFirst) {
    GridSB grid;
    grid.buildZones(DVect(0, 0, 0), 1.0, 1.0, 1.0, 1, 1, 1);
    for (int i = 0; i < 7; ++i) grid.addNode(new NodeSB);
    grid.connections().resize(7);
    auto& c = grid.connections();
    ZoneSB& zone = zoneAt(grid, 0);
    SpringVectorSB made;

    // Nodes 0 and 1 list each other: node 1 first makes the spring (1, 0), node 0 then none.
    c[0].connections = {SBConnection{1, 0.5, DVect(1, 2, 3), false}};
    c[1].connections = {SBConnection{0, 0.5, DVect(1, 2, 3), false}};
    grid.createNodeSprings(zone, 1, &made);
    grid.createNodeSprings(zone, 0, &made);
    ASSERT_EQ(zone.getSprings().size(), 1u);
    const auto* s = static_cast<const SpringSB*>(zone.getSprings()[0]);
    EXPECT_EQ(s->end1(), 1);
    EXPECT_EQ(s->end2(), 0);
    EXPECT_EQ(s->getId(), 1u);
    EXPECT_DOUBLE_EQ(s->faceArea(), 0.5);
    EXPECT_EQ(s->contactPoint(), DVect(1, 2, 3));
    EXPECT_NE(s->flags() & springflags::kSubLattice, 0u);
    EXPECT_TRUE(c[0].connections[0].springCreated && c[1].connections[0].springCreated);
    EXPECT_TRUE(c[0].flag && c[1].flag);
    EXPECT_EQ(made.size(), 1);

    // Node 2 lists node 3 twice, node 3 lists node 2 once: the second record finds no unmarked
    // reverse record, makes nothing and stays unmarked.
    c[2].connections = {SBConnection{3, 0.1, DVect(), false}, SBConnection{3, 0.1, DVect(), false}};
    c[3].connections = {SBConnection{2, 0.1, DVect(), false}};
    grid.createNodeSprings(zone, 2, &made);
    EXPECT_EQ(zone.getSprings().size(), 2u);
    EXPECT_TRUE(c[2].connections[0].springCreated);
    EXPECT_FALSE(c[2].connections[1].springCreated);

    // Springs are numbered by the counter: ids 3 to 5 for node 4's three pairs.
    c[4].connections = {SBConnection{5, 1, DVect(), false}, SBConnection{6, 1, DVect(), false},
                        SBConnection{0, 1, DVect(), false}};
    c[5].connections = {SBConnection{4, 1, DVect(), false}};
    c[6].connections = {SBConnection{4, 1, DVect(), false}};
    c[0].connections.append(SBConnection{4, 1, DVect(), false});
    grid.createNodeSprings(zone, 4, nullptr);
    ASSERT_EQ(zone.getSprings().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zone.getSprings()[static_cast<std::size_t>(i)]->getId(), unsigned(i + 1));
    EXPECT_EQ(grid.nextSpringId(), 6u);
    EXPECT_EQ(made.size(), 2) << "no collector given for node 4";

    // Indices outside the node list.
    EXPECT_THROW(grid.createNodeSprings(zone, 7, &made), std::out_of_range);
    c[5].connections.append(SBConnection{70, 1, DVect(), false});
    EXPECT_THROW(grid.createNodeSprings(zone, 5, &made), std::out_of_range);
}

TEST(SubLatticeSpringMaking, TwoZoneReportCasesWorkedOutByHand) {
    GridSB grid;
    grid.buildZones(DVect(0, 0, 0), 1.0, 1.0, 1.0, 2, 1, 1);
    ZoneSB& a = zoneAt(grid, 0);
    ZoneSB& b = zoneAt(grid, 1);
    auto add = [](ZoneSB& zone, std::int64_t id, std::int64_t n1, std::int64_t n2) {
        auto* s = new SpringSB;
        s->setId64(id);
        s->setEnd1(n1);
        s->setEnd2(n2);
        zone.getSprings().push_back(s);
    };
    QString report;
    EXPECT_EQ(grid.testZoneConnection(report, 0, 1),
              QStringLiteral("Test (3): Number of duplicates in these zones: 0\n"
                             "Test (4): Number of duplicates in these zones: 0"));

    add(a, 7, 5, 9);
    add(b, 8, 9, 5);
    EXPECT_EQ(grid.testZoneConnection(report, 0, 1),
              QStringLiteral("Test (3) Spring 7 Nodes 5-9 is duplicate\n"
                             "Test (3): Number of duplicates in these zones: 1\n"
                             "Test (4) Spring 7 is duplicate of spring 8 Nodes 5-9, 9-5 5-9\n"
                             "Test (4): Number of duplicates in these zones: 1"));

    b.deleteSprings();
    add(b, 8, 5, 9);  // same orientation: only test (4) sees it
    grid.testZoneConnection(report, 0, 1);
    EXPECT_EQ(reportCount(report, "Test (3): Number"), 0);
    EXPECT_EQ(reportCount(report, "Test (4): Number"), 1);

    // 40 reversed duplicates: test (3) lists 29 and counts 40; test (4) stops after 31.
    a.deleteSprings();
    b.deleteSprings();
    for (int i = 0; i < 40; ++i) {
        add(a, i, i, 100 + i);
        add(b, 1000 + i, 100 + i, i);
    }
    grid.testZoneConnection(report, 0, 1);
    EXPECT_EQ(linesStartingWith(report, "Test (3) Spring"), 29);
    EXPECT_EQ(reportCount(report, "Test (3): Number"), 40);
    EXPECT_EQ(linesStartingWith(report, "Test (4) Spring"), 31);
    EXPECT_EQ(reportCount(report, "Test (4): Number"), 31);

    // The same zone twice: every spring matches itself in test (4), up to the stop.
    grid.testZoneConnection(report, 1, 1);
    EXPECT_EQ(reportCount(report, "Test (3): Number"), 0);
    EXPECT_EQ(reportCount(report, "Test (4): Number"), 31);

    EXPECT_EQ(grid.testZoneConnection(report, 0, 2), QStringLiteral("Invalid zone index: the grid has 2 zones"));
}

// ---------------------------------------------------------------- switching zones

TEST_F(CubicSubLattice, SwitchingOnMakesEachZonesSpringsOnceAndMarksItsFaces) {
    ZoneSB& first = zoneAt(grid, 0);
    first.setActive(true, &made, context);
    // Corner zone of 2 x 2 x 2 nodes: 12 bonds inside, 4 across each of its three inner faces.
    EXPECT_EQ(significantSprings(first), 12 + 3 * 4);
    EXPECT_EQ(made.size(), static_cast<qsizetype>(first.getSprings().size()));
    EXPECT_EQ(grid.nextSpringId(), first.getSprings().size() + 1);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(first.face(f)->activeSideCount(), 1);
        EXPECT_TRUE(first.face(f)->isBoundary());
        // Each face has the four nodes 0.125 m from it, within the resolution of 0.2 m.
        EXPECT_EQ(first.face(f)->findSide(first)->size(), 4) << "face " << f;
    }
    for (int i = 0; i < grid.getNodeCount(); ++i) {
        const bool inFirst = first.nodeIndices().contains(i);
        EXPECT_EQ((grid.nodes()[i]->flags() & sublatticenodeflags::kNew) == 0, inFirst) << i;
    }
    // A force left on a zone node is gone after the next switch-on.
    Node* node = grid.nodes()[first.nodeIndices().front()];
    node->forceAccumulators()[1].fromDouble(5.0);
    first.setActive(false, &made, context);
    first.setActive(true, &made, context);
    EXPECT_EQ(node->forceAccumulators()[1].toDouble(), 0.0);

    // Switching on an active zone changes nothing.
    first.setActive(true, &made, context);
    EXPECT_EQ(significantSprings(first), 24);
    EXPECT_EQ(first.face(3)->activeSideCount(), 1);

    // Its +x neighbour: its own 12, and 4 across each inner face except the one shared with the
    // first zone, whose pairs are made already.
    ZoneSB& second = zoneAt(grid, 1);
    second.setActive(true, &made, context);
    EXPECT_EQ(significantSprings(second), 24);
    EXPECT_EQ(first.face(3), second.face(0));
    EXPECT_EQ(first.face(3)->activeSideCount(), 2);
    EXPECT_FALSE(first.face(3)->isBoundary());
    QString report = GridSB::zoneConnectionReport(first, second);
    EXPECT_EQ(reportCount(report, "Test (4): Number"), 0) << report.toStdString();

    // Switching off keeps the springs and frees the shared face's side.
    const std::size_t kept = second.getSprings().size();
    second.setActive(false, &made, context);
    EXPECT_FALSE(second.isActive());
    EXPECT_EQ(second.getSprings().size(), kept);
    EXPECT_EQ(first.face(3)->activeSideCount(), 1);
    EXPECT_TRUE(first.face(3)->isBoundary());
}

TEST_F(CubicSubLattice, AllZonesGiveEveryTruePairOnceInAnyOrder) {
    std::vector<int> forward(12), backward(12);
    for (int i = 0; i < 12; ++i) forward[i] = i, backward[i] = 11 - i;
    const std::set<Pair> pairs = activateAll(forward);
    int significant = 0;
    for (int z = 0; z < 12; ++z) significant += significantSprings(zoneAt(grid, z));
    EXPECT_EQ(significant, 224);
    EXPECT_EQ(pairs.size(), grid.nextSpringId() - 1);
    // Every graph pair has its spring.
    std::size_t graphPairs = 0;
    for (const SBConnectionList& list : grid.connections()) graphPairs += list.connections.size();
    EXPECT_EQ(pairs.size(), graphPairs / 2);
    for (int a = 0; a < 12; ++a)
        for (int b = a + 1; b < 12; ++b)
            EXPECT_EQ(reportCount(GridSB::zoneConnectionReport(zoneAt(grid, a), zoneAt(grid, b)), "Test (4): Number"),
                      0)
                << a << " " << b;

    // The partial clear, then the zones in the opposite order: the same pairs.
    grid.resetZones();
    made.clear();
    EXPECT_EQ(activateAll(backward), pairs);
}

TEST_F(CubicSubLattice, PartialClearSwitchesOffAndLetsZonesBuildAgain) {
    ZoneSB& first = zoneAt(grid, 0);
    ZoneSB& second = zoneAt(grid, 1);
    first.setActive(true, &made, context);
    second.setActive(true, &made, context);
    const std::uint64_t counter = grid.nextSpringId();
    grid.resetZones();
    for (ZoneSB* zone : grid.zones()) {
        EXPECT_FALSE(zone->isActive());
        EXPECT_TRUE(zone->getSprings().empty());
        EXPECT_EQ(zone->getNodeCount(), 8);
    }
    for (const Face* face : grid.faces()) {
        EXPECT_EQ(face->activeSideCount(), 0);
        EXPECT_FALSE(face->isBoundary());
        EXPECT_TRUE(face->side(0).nodeIndices.isEmpty());
    }
    EXPECT_EQ(grid.nextSpringId(), counter) << "the spring counter stays";
    made.clear();
    first.setActive(true, &made, context);
    EXPECT_EQ(significantSprings(first), 24);
    EXPECT_EQ(first.face(0)->findSide(first)->size(), 4);
}

TEST_F(CubicSubLattice, FailedSwitchOnLeavesTheZoneOffWithItsNodesAndPairsFree) {
    ZoneSB& first = zoneAt(grid, 0);
    // The last node of the zone names a node that does not exist: its springs fail after the
    // zone's other nodes made theirs.
    const int last = first.nodeIndices().back();
    grid.connections()[last].connections.append(SBConnection{100000, 1.0, DVect(), false});
    EXPECT_THROW(first.setActive(true, &made, context), std::out_of_range);
    EXPECT_FALSE(first.isActive());
    EXPECT_TRUE(first.getSprings().empty());
    EXPECT_EQ(made.size(), 0);
    EXPECT_EQ(first.getNodeCount(), 8);
    EXPECT_EQ(first.face(3)->activeSideCount(), 0);

    grid.connections()[last].connections.removeLast();
    first.setActive(true, &made, context);
    EXPECT_EQ(significantSprings(first), 24) << "the pairs of the failed attempt were freed";
}

// ---------------------------------------------------------------- links to the main lattice

TEST(SubLatticeZoneLinks, NearestMainNodePerOctantNearestFirstAndSeamMarks) {
    GridSB grid;
    grid.buildZones(DVect(0, 0, 0), 1.0, 1.0, 1.0, 1, 1, 1);
    auto* sub = new NodeSB;
    sub->writablePosition() = DVect(0.5, 0.5, 0.5);
    grid.addNode(sub);
    auto* lonely = new NodeSB;  // far from every main node: no links
    lonely->writablePosition() = DVect(0.95, 0.05, 0.95);
    grid.addNode(lonely);
    ZoneSB& zone = zoneAt(grid, 0);
    zone.nodeIndices() = {0, 1};

    const std::vector<DVect> at = {
        {0.3, 0.3, 0.3},    // 0: octant 0, d = 0.3464
        {0.2, 0.2, 0.2},    // 1: octant 0, farther
        {0.7, 0.3, 0.3},    // 2: octant 1, d = 0.3464
        {0.6, 0.6, 0.6},    // 3: octant 6, d = 0.1732, nearest
        {0.5, 0.5, 0.5},    // 4: same x, y and z: octant 0, d = 0 -> replaces 0 and 1
    };
    NodeArray mainNodes;
    std::vector<std::unique_ptr<Node>> owned;
    for (const DVect& p : at) {
        owned.push_back(std::make_unique<Node>());
        owned.back()->writablePosition() = p;
        mainNodes.append(owned.back().get());
    }
    NodeBucket bucket;
    bucket.setUp(0.001, DVect(0, 0, 0), DVect(1, 1, 1));
    for (int i = 0; i < static_cast<int>(at.size()); ++i) bucket.addItem(i, at[static_cast<std::size_t>(i)]);

    // Within 1.05 * 0.25 m of the sub node (cells permitting) every main node but those
    // beyond are candidates; per octant the nearest stays.
    EXPECT_EQ(zone.addNeighboringNodes(bucket, mainNodes, 0.25), 2);
    const QVector<NeighboringNode>& links = sub->neighbors();
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].getNode(), 4);
    EXPECT_DOUBLE_EQ(links[0].getDistance(), 0.0);
    EXPECT_EQ(links[1].getNode(), 3);
    EXPECT_NEAR(links[1].getDistance(), std::sqrt(0.03), 1e-12);
    EXPECT_EQ(links[2].getNode(), 2);
    EXPECT_TRUE(lonely->neighbors().isEmpty());

    owned[4]->setStoredLayerValue(1000003);
    owned[4]->setMaterialIndex(7);
    zone.markSeamNodes(mainNodes);
    EXPECT_NE(sub->flags() & nodeflags::kSeam, 0u);
    EXPECT_EQ(sub->storedLayerValue(), 3);
    EXPECT_EQ(sub->materialIndex(), 7);
    EXPECT_EQ(lonely->flags() & nodeflags::kSeam, 0u) << "a node without links is left alone";

    // A link past the main lattice's nodes.
    NodeArray fewer;
    fewer.append(owned[0].get());
    EXPECT_THROW(zone.markSeamNodes(fewer), std::out_of_range);
    EXPECT_THROW(zone.gridNode(2), std::out_of_range);
    EXPECT_EQ(zone.gridNode(1), lonely);
}

// ---------------------------------------------------------------- model-state file

TEST_F(CubicSubLattice, ActiveZonesComeBackFromTheModelStateFileWithTheirLinksAndFaceNodes) {
    facadetest::facade().minorRestoredVersion() = 12;
    // A coarse main lattice: one node in the middle of every zone.
    NodeArray mainNodes;
    std::vector<std::unique_ptr<Node>> owned;
    NodeBucket bucket;
    bucket.setUp(0.125, DVect(0, 0, 0), DVect(1.5, 1, 1));
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) {
                owned.push_back(std::make_unique<Node>());
                owned.back()->writablePosition() = DVect(0.25 + 0.5 * i, 0.25 + 0.5 * j, 0.25 + 0.5 * k);
                bucket.addItem(static_cast<std::int32_t>(mainNodes.size()), owned.back()->position());
                mainNodes.append(owned.back().get());
            }
    context.latticeBucket = &bucket;
    context.latticeNodes = &mainNodes;
    context.latticeResolution = 0.5;
    zoneAt(grid, 0).setActive(true, &made, context);
    zoneAt(grid, 1).setActive(true, &made, context);
    // One spring of the second zone is kept in its plain form, and broken.
    auto* plain = static_cast<SpringSB*>(zoneAt(grid, 1).getSprings()[3]);
    plain->addFlags(springflags::kFlag20);
    plain->setBroken(true);

    ModelData model;
    model.subgridExtent = kavoro::DCube(0.0, 1.5, 0.0, 1.0, 0.0, 1.0);
    std::vector<JointProp*> joints;
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    {
        Archive ar(stream, true, true, false);
        grid.archive(&model, 0.5, ar, joints);
    }
    GridSB restored;
    {
        std::stringstream in(stream.str(), std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(in, false);
        restored.archive(&model, 0.5, ar, joints);
    }
    restored.restorePasses(context, false);

    ASSERT_EQ(restored.getZoneCount(), 12);
    ASSERT_EQ(restored.getNodeCount(), 96);
    std::size_t springs = 0;
    for (int z = 0; z < 12; ++z) {
        SCOPED_TRACE(z);
        const ZoneSB& before = zoneAt(grid, z);
        const ZoneSB& after = zoneAt(restored, z);
        EXPECT_EQ(after.isActive(), before.isActive());
        EXPECT_EQ(after.nodeIndices(), before.nodeIndices());
        ASSERT_EQ(after.getSprings().size(), before.getSprings().size());
        springs += after.getSprings().size();
        for (std::size_t i = 0; i < after.getSprings().size(); ++i) {
            const auto* a = static_cast<const SpringSB*>(after.getSprings()[i]);
            const auto* b = static_cast<const SpringSB*>(before.getSprings()[i]);
            EXPECT_EQ(a->getId(), b->getId());
            EXPECT_EQ(a->end1(), b->end1());
            EXPECT_EQ(a->end2(), b->end2());
            EXPECT_EQ(a->faceArea(), b->faceArea());
            EXPECT_EQ(a->isBroken(), b->isBroken());
            EXPECT_EQ(a->flags(), b->flags() & ~springflags::kFlag20) << "plain springs come back full";
        }
        for (int f = 0; f < 6; ++f) {
            EXPECT_EQ(after.face(f)->activeSideCount(), before.face(f)->activeSideCount());
            if (before.isActive()) {
                EXPECT_EQ(*after.face(f)->findSide(after), *before.face(f)->findSide(before));
            }
        }
        if (!before.isActive()) continue;
        for (int index : before.nodeIndices()) {
            const auto& linksBefore = static_cast<const NodeSB*>(grid.nodes()[index])->neighbors();
            const auto& linksAfter = static_cast<const NodeSB*>(restored.nodes()[index])->neighbors();
            ASSERT_EQ(linksAfter.size(), linksBefore.size());
            ASSERT_FALSE(linksAfter.isEmpty());
            for (qsizetype l = 0; l < linksAfter.size(); ++l) {
                EXPECT_EQ(linksAfter[l].getNode(), linksBefore[l].getNode());
                EXPECT_EQ(linksAfter[l].getDistance(), linksBefore[l].getDistance());
            }
        }
    }
    EXPECT_EQ(restored.nextSpringId(), springs + 1);
    std::vector<std::int32_t> found(200);
    EXPECT_EQ(restored.nodeBucket().collectItemsInBox(DVect(0.75, 0.5, 0.5), 2.0, found.data(), 200), 96);

    // A zone switched on after the restore makes exactly the springs it makes in the original
    // grid: the pairs of the restored springs count as made.
    SpringVectorSB more;
    zoneAt(grid, 2).setActive(true, &more, context);
    zoneAt(restored, 2).setActive(true, &more, context);
    std::set<Pair> original, again;
    for (const ISpring* s : zoneAt(grid, 2).getSprings()) original.insert(unordered(s));
    for (const ISpring* s : zoneAt(restored, 2).getSprings()) again.insert(unordered(s));
    EXPECT_EQ(again, original);
    EXPECT_EQ(significantSprings(zoneAt(restored, 2)), 12 + 2 * 4);

    // After a partial clear the restored grid makes every zone's springs again, the pairs of
    // the springs that were in the file included, and saves the same connection lists.
    std::set<Pair> all;
    for (int z = 0; z < 3; ++z)
        for (const ISpring* s : zoneAt(grid, z).getSprings()) all.insert(unordered(s));
    restored.resetZones();
    std::set<Pair> remade;
    for (int z = 0; z < 3; ++z) {
        zoneAt(restored, z).setActive(true, &more, context);
        for (const ISpring* s : zoneAt(restored, z).getSprings())
            EXPECT_TRUE(remade.insert(unordered(s)).second) << "pair made twice";
    }
    EXPECT_EQ(remade, all);
}

TEST(SubLatticeModelState, ActiveSubLatticeBlockRestoresItsGridLinkedToTheMainLattice) {
    facadetest::facade().minorRestoredVersion() = 12;
    Global global(nullptr);
    Lattice* main = global.createLattice();
    const Pbrick brick = cubicBrick();
    main->setBrick(brick);
    global.setResolution(0.5);
    main->nodeBucket().setUp(0.125, DVect(0, 0, 0), DVect(1.5, 1, 1));
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) {
                auto* node = new Node;
                node->writablePosition() = DVect(0.25 + 0.5 * i, 0.25 + 0.5 * j, 0.25 + 0.5 * k);
                main->nodeBucket().addItem(static_cast<std::int32_t>(main->getNodes().size()), node->position());
                main->getNodes().append(node);
            }

    ModelData model;
    model.subgridActive = true;
    model.subgridResolution = 20.0;  // cm
    model.subgridExtent = kavoro::DCube(0.0, 1.5, 0.0, 1.0, 0.0, 1.0);
    SBLattice sub(nullptr);
    sub.takeSettings(model);
    // The zone edge is the brick's 0.5 m side at the brick's own spacing.
    ASSERT_DOUBLE_EQ(sub.zoneEdge(*main), 0.5);
    sub.gridSB().build(model, sub.zoneEdge(*main), SBNodeSource{&brick, sub.resolution(), 0.5, 0});
    ZoneActivation context;
    context.resolution = sub.resolution();
    SpringVectorSB made;
    sub.gridSB().zones()[4]->setActive(true, &made, context);

    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    {
        Archive ar(stream, true, true, false);
        sub.archive(&model, ar, global);
    }
    SBLattice restored(nullptr);
    {
        std::stringstream in(stream.str(), std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(in, false);
        restored.archive(&model, ar, global);
    }
    ASSERT_TRUE(restored.active());
    const GridSB& grid = restored.gridSB();
    ASSERT_EQ(grid.getNodeCount(), 96);
    EXPECT_EQ(restored.gridSpringCount(), sub.gridSpringCount());
    const ZoneSB& zone = *grid.zones()[4];
    EXPECT_TRUE(zone.isActive());
    EXPECT_EQ(significantSprings(zone), 12 + 4 * 4) << "zone (1, 1, 0) has four inner faces";
    EXPECT_EQ(zone.face(0)->findSide(zone)->size(), 4);
    std::vector<std::int32_t> found(200);
    EXPECT_EQ(grid.nodeBucket().collectItemsInBox(DVect(0.75, 0.5, 0.5), 2.0, found.data(), 200), 96);
    // Every node now links to main-lattice nodes; the one nearest a zone node is the main
    // node in the middle of its zone, 0.2165 m away.
    for (int index : zone.nodeIndices()) {
        const QVector<NeighboringNode>& links = static_cast<const NodeSB*>(grid.nodes()[index])->neighbors();
        ASSERT_FALSE(links.isEmpty());
        EXPECT_EQ(links[0].getNode(), 4);
        EXPECT_NEAR(links[0].getDistance(), std::sqrt(3.0) * 0.125, 1e-12);
    }
}

TEST(SubLatticeObject, BuildsItsGridFromTheLatticesBrickAndRock) {
    Global global(nullptr);
    Lattice* main = global.createLattice();
    main->setBrick(cubicBrick());
    global.setResolution(0.4);
    MaterialRecord shale, granite;
    shale.name = "shale";
    granite.name = "granite";
    global.setMaterials({shale, granite});

    ModelData model;
    model.material = "granite";
    model.subgridResolution = 10.0;  // cm: the brick at half its size, nodes 0.125 m apart
    model.subgridExtent = kavoro::DCube(0.0, 1.0, 0.0, 0.5, 0.0, 0.5);
    SBLattice sub(nullptr);
    sub.takeSettings(model);
    sub.buildGrid(model, global);
    const GridSB& grid = sub.gridSB();
    // Zones of the brick's 0.5 m side at half size: 0.25 m, 4 x 2 x 2 of them, 8 x 4 x 4 nodes.
    EXPECT_EQ(grid.getZoneCount(), 16);
    ASSERT_EQ(sub.getNodeCount(), 128);
    const auto* node = static_cast<const NodeSB*>(grid.nodes()[0]);
    EXPECT_EQ(node->materialIndex(), 1);
    EXPECT_DOUBLE_EQ(node->resolutionFactor(), 0.1 / 0.4);
    for (const ZoneSB* zone : grid.zones()) EXPECT_FALSE(zone->isActive());

    model.material = "basalt";
    try {
        sub.buildGrid(model, global);
        ADD_FAILURE() << "an unknown rock must be refused";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sub-lattice grid error creating Nodes And Connectivity Graph: Unknown "
                                              "seam property name"));
    }
    EXPECT_EQ(sub.getNodeCount(), 0);
    EXPECT_EQ(sub.gridSB().getZoneCount(), 0);
}

}  // namespace sublatticezonebuild_test
