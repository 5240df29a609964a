// Perforation clusters built into a lattice from the borehole description: where they are
// placed, exactly which nodes and springs each one marks (checked against a scan of every
// spring), the marking rules, the liner of a cased segment and the per-cluster bookkeeping.

#include "driver/coordinates.h"
#include "facadetesting.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/clusterbuild.h"
#include "lattice/borehole.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "ostrel005_64/exception.h"
#include "testsupport/recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>

namespace clusters_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Short names for the two node flags the tests compare. They are separate bits, so a node can
// carry both: the outer node of one cluster's crossing spring may lie inside another cluster.
constexpr std::uint64_t kInside = nodeflags::kInsideCluster;
constexpr std::uint64_t kBoundary = nodeflags::kClusterBoundary;

// A lattice the test fills by hand: nodes where the test puts them, springs between given
// pairs, and the node bucket and spring cells over the box [lo, hi].
class HandLattice {
public:
    explicit HandLattice(kavoro::IKernelOutput* output = nullptr) : lattice(output) {}

    // Appends the node and returns its place in the node array, which is what addSpring expects as
    // an end. Indices therefore follow the order of the calls, and ClusterGrid computes its node
    // numbers on that basis.
    std::int64_t addNode(const DVect& p) {
        auto* node = new Node;
        node->writablePosition() = p;
        lattice.getNodes().append(node);
        return lattice.getNodes().size() - 1;
    }
    // Links two nodes given by their array indices. Springs have to be added before file() is
    // called, because the cells are built from the list as it stands then.
    SpringML* addSpring(std::int64_t a, std::int64_t b) {
        auto* s = new SpringML;
        // The size is read before the append, so ids run 1, 2, 3 and the first spring does not get
        // id 0.
        s->setId64(lattice.getSprings().size() + 1);
        s->setEnd1(a);
        s->setEnd2(b);
        lattice.getSprings().append(s);
        return s;
    }
    // Files every node and spring in cells about cell wide; margin must be at least the
    // longest spring, as in a built lattice.
    void file(const DVect& lo, const DVect& hi, double cell, double margin) {
        // The first argument is a tenth of one cell's volume: for cells 0.2 wide it is 0.008 / 10
        // = 0.0008.
        lattice.nodeBucket().setUp(cell * cell * cell / 10.0, lo, hi);
        // The nodes go into the bucket before the spring cells are built, since the build below
        // takes that bucket as an input.
        for (std::int64_t i = 0; i < lattice.getNodes().size(); ++i)
            lattice.nodeBucket().addItem(std::int32_t(i), lattice.getNodes()[i]->position());
        lattice.springCells().build(lattice.getSprings(), lattice.nodeBucket(), lattice.getNodes(), margin, true);
    }
    Node& node(std::int64_t i) { return *lattice.getNodes()[i]; }

    // Public, so that a test can call single marking steps directly instead of going through a
    // whole model.
    Lattice lattice;
};

// A borehole of metric model coordinates with one cased segment from a to b.
ZvBorehole casedBorehole(const DVect& a, const DVect& b) {
    // Only the radius and the one segment are set here. Pressure, rate and the coordinate flag
    // keep their defaults unless the test sets them on the returned record.
    ZvBorehole borehole;
    borehole.radius = 0.1;
    Segment segment;
    segment.setEnds(a, b);
    // This segment type is the one whose cluster records are built as Clust::CasedCluster.
    segment.type = Segment::NoCompletion;
    borehole.segments.push_back(segment);
    return borehole;
}

// Fills in the place, size, shape and stage only. A caller that wants a cylinder, a pressure loss
// or a joint filter changes the returned record before adding it.
Cluster sphereRecord(const DVect& centre, double radius, const QString& stage) {
    Cluster c;
    c.originEast = centre.x();
    c.originNorth = centre.y();
    c.originUp = centre.z();
    c.radius = radius;
    c.shape = Cluster::Spherical;
    c.stageName = stage;
    return c;
}

// A grid of slightly jittered nodes 0.25 apart over [0, 4]^3 with axis-aligned springs, one
// borehole along x with a cased segment of two spheres and a cylinder between them.
class ClusterGrid : public ::testing::Test {
protected:
    // Seventeen nodes on an edge make sixteen steps of 0.25, which span the 4.0 of the box.
    static constexpr int kN = 17;
    static constexpr double kH = 0.25;

    void SetUp() override {
        // The cancel state lives in a facade shared by the tests, and marking throws while it is
        // set, so it is cleared before each test of this fixture.
        facadetest::facade().setCanceled(false);
        // Index of the node at grid place (i, j, k), with k running fastest: at(0,0,1) is 1,
        // at(0,1,0) is 17 and at(1,0,0) is 289. It must match the nesting of the loop that adds
        // the nodes, or springs would join the wrong pairs.
        auto at = [](int i, int j, int k) { return std::int64_t(k + kN * (j + kN * i)); };
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j)
                for (int k = 0; k < kN; ++k) {
                    // Jitter keeps every node off the cluster surfaces and end planes.
                    const double n = at(i, j, k);
                    // The shift is computed from the node's index and not drawn at random, so each
                    // run gets the same grid. Every component is at most 0.03 * 0.25 = 0.0075.
                    const DVect jitter(std::sin(n * 12.9898), std::sin(n * 78.233), std::sin(n * 37.719));
                    grid.addNode(DVect(i, j, k) * kH + jitter * (0.03 * kH));
                }
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j)
                for (int k = 0; k < kN; ++k) {
                    // Each node is linked only to its next neighbour along each axis, so no pair
                    // is joined twice. The tests on i, j and k stop at the last layer, which gives
                    // 3 * 16 * 17 * 17 = 13872 springs.
                    if (i + 1 < kN) grid.addSpring(at(i, j, k), at(i + 1, j, k));
                    if (j + 1 < kN) grid.addSpring(at(i, j, k), at(i, j + 1, k));
                    if (k + 1 < kN) grid.addSpring(at(i, j, k), at(i, j, k + 1));
                }
        // The box reaches 0.1 past the grid, more than the jitter of 0.0075. The margin is 0.3,
        // while the longest possible spring is about 0.266 (0.25 plus the jitter of both ends).
        grid.file(DVect(-0.1, -0.1, -0.1), DVect(4.1, 4.1, 4.1), kH, 1.2 * kH);

        ZvBorehole borehole = casedBorehole(DVect(0.2, 2, 2), DVect(3.8, 2, 2));
        auto& clusters = borehole.segments[0].clusters;
        // The three volumes keep clear of each other along x: the first ball ends at 1.4, the
        // cylinder spans 1.75 to 2.25 and the last ball starts at 2.6. The per-spring checks rely
        // on this, as a spring stores only one cluster.
        clusters.push_back(sphereRecord(DVect(0.9, 2.0, 2.0), 0.5, QStringLiteral("Stage 1")));
        Cluster cylinder = sphereRecord(DVect(2.0, 2.0, 2.0), 0.35, QStringLiteral("Stage 1"));
        cylinder.shape = Cluster::Cylindrical;
        // The length is centred on the record's origin and laid along the segment, so 0.5 around x
        // = 2.0 gives the axis from 1.75 to 2.25.
        cylinder.cylinderLength = 0.5;
        clusters.push_back(cylinder);
        clusters.push_back(sphereRecord(DVect(3.2, 2.0, 2.0), 0.6, QStringLiteral("Stage 2")));
        // The model gets its own copy of the borehole, so later changes have to be made through
        // model.boreholes[0].
        model.boreholes.push_back(borehole);
    }

    // The nodes a volume holds, by an independent test of each node.
    bool inSphere(const DVect& p, const DVect& c, double r) const { return (p - c).mag() < r; }
    // Splits p - a into the distance t along the axis and the rest across it. For the cylinder
    // from x = 1.75 to 2.25 with radius 0.35, the point (2, 2.3, 2) has t = 0.25 and lies 0.3 from
    // the axis, so it is inside. End planes and mantle themselves count as outside.
    bool inCylinder(const DVect& p, const DVect& a, const DVect& b, double r) const {
        const DVect axis = (b - a).unit();
        const double t = (p - a).dot(axis);
        return t > 0.0 && t < (b - a).mag() && (p - a - axis * t).mag() < r;
    }

    HandLattice grid;
    // Marking writes ids into this model and the lattice keeps its address afterwards, so the
    // tests pass the member itself and not a temporary.
    ModelData model;
};

TEST_F(ClusterGrid, ClustersSitWhereTheDescriptionPutsThem) {
    // One call makes the borehole and cluster objects, marks nodes and springs, and writes the new
    // ids back into the model's records.
    grid.lattice.markClusterNodesAndSprings(model);
    const auto& clusters = grid.lattice.ownedClusters();
    ASSERT_EQ(clusters.size(), 3u);
    ASSERT_EQ(grid.lattice.getClusters().size(), 3u);
    ASSERT_EQ(grid.lattice.boreholes().size(), 1u);
    const Borehole& borehole = *grid.lattice.boreholes()[0];
    // The id counts from 1, while modelIndex is the record's place in model.boreholes and counts
    // from 0.
    EXPECT_EQ(borehole.id, 1u);
    EXPECT_EQ(borehole.modelIndex, 0);
    EXPECT_DOUBLE_EQ(borehole.radius, 0.1);
    EXPECT_EQ(model.boreholes[0].id, 1);
    EXPECT_EQ(grid.lattice.modelData(), &model);

    struct Expect {
        DVect position;
        double radius;
        int shape;
        // Balls have no axis, so both points are expected to stay at the origin. Only the
        // cylinder's row fills them.
        DVect axisStart, axisEnd;
        const char* index;
        const char* stage;
    };
    // The index reads borehole, segment, cluster, each counted from 1. A new stage does not
    // restart the last number: the first cluster of Stage 2 is still 1-1-3.
    const Expect expected[] = {
        {{0.9, 2, 2}, 0.5, 0, {}, {}, "1-1-1", "Stage 1"},
        {{2.0, 2, 2}, 0.35, 1, {1.75, 2, 2}, {2.25, 2, 2}, "1-1-2", "Stage 1"},
        {{3.2, 2, 2}, 0.6, 0, {}, {}, "1-1-3", "Stage 2"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const Clust& c = *clusters[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.index);
        EXPECT_EQ(grid.lattice.getClusters()[i], &c);
        EXPECT_EQ(c.getId(), int(i) + 1) << "ids count from 1 in creation order";
        EXPECT_EQ(c.latticeIndex(), int(i));
        EXPECT_EQ(c.kind(), Clust::CasedCluster);
        EXPECT_EQ(c.shape(), e.shape);
        EXPECT_EQ(c.getBorehole(), static_cast<const IBorehole*>(&borehole));
        EXPECT_NEAR((c.position() - e.position).mag(), 0.0, 1e-12);
        EXPECT_DOUBLE_EQ(c.radius(), e.radius);
        EXPECT_NEAR((c.axisStart() - e.axisStart).mag(), 0.0, 1e-12);
        EXPECT_NEAR((c.axisEnd() - e.axisEnd).mag(), 0.0, 1e-12);
        EXPECT_EQ(c.getPrintableIndex(), QString::fromLatin1(e.index));
        EXPECT_EQ(c.stageName(), QString::fromLatin1(e.stage));
        // The record gets the id of the cluster made from it, which links the description to the
        // lattice.
        EXPECT_EQ(model.boreholes[0].segments[0].clusters[i].reservedInt, c.getId());
        // Looking a cluster up by its centre has to lead back to the same object.
        EXPECT_EQ(grid.lattice.findClusterAt(e.position), &c);
    }
}

TEST_F(ClusterGrid, ExactlyTheSpringsAndNodesInsideEachVolumeAreMarked) {
    grid.lattice.markClusterNodesAndSprings(model);
    const auto& clusters = grid.lattice.ownedClusters();
    ASSERT_EQ(clusters.size(), 3u);

    // Scan every spring against every volume.
    const NodeArray& nodes = grid.lattice.getNodes();
    // Node flags do not say which cluster set them, so the expected nodes are gathered over all
    // clusters and compared once at the end. Springs are compared cluster by cluster.
    std::set<std::int64_t> expectedInsideNodes;
    std::set<std::int64_t> expectedBoundaryNodes;
    std::set<const SpringML*> listed;
    for (std::size_t ci = 0; ci < clusters.size(); ++ci) {
        const Clust& c = *clusters[ci];
        // The volume is taken from the built cluster, whose position, radius and axis are checked
        // in ClustersSitWhereTheDescriptionPutsThem. Only the marking is under test here.
        auto inside = [&](const DVect& p) {
            return c.shape() == Clust::kCylinder ? inCylinder(p, c.axisStart(), c.axisEnd(), c.radius())
                                                 : inSphere(p, c.position(), c.radius());
        };
        std::set<std::uint64_t> wantInside;
        std::set<std::uint64_t> wantCrossing;
        for (SpringML* s : grid.lattice.getSprings()) {
            const bool i1 = inside(nodes[s->end1()]->position());
            const bool i2 = inside(nodes[s->end2()]->position());
            // A spring belongs inside only when both ends are. One end in and one out makes it
            // crossing, and with both ends out it is not listed even if its middle cuts the
            // volume.
            if (i1 && i2) wantInside.insert(s->getId());
            if (i1 != i2) {
                wantCrossing.insert(s->getId());
                // A ball marks its outer nodes as boundary; a cylinder only those inside another cluster.
                if (c.shape() != Clust::kCylinder) expectedBoundaryNodes.insert(i1 ? s->end2() : s->end1());
            }
            // An end inside the volume is marked even when its spring only crosses the surface, so
            // this does not depend on the other end.
            if (i1) expectedInsideNodes.insert(s->end1());
            if (i2) expectedInsideNodes.insert(s->end2());
        }
        std::set<std::uint64_t> gotInside;
        std::set<std::uint64_t> gotCrossing;
        for (ISpring* s : c.getSpringsInside()) {
            gotInside.insert(s->getId());
            // Inside and crossing springs alike point back to the cluster that lists them.
            EXPECT_EQ(s->getConnectivityPath(), &c);
            listed.insert(static_cast<SpringML*>(s));
        }
        for (ISpring* s : c.getSpringsIntersecting()) {
            gotCrossing.insert(s->getId());
            EXPECT_EQ(s->getConnectivityPath(), &c);
            listed.insert(static_cast<SpringML*>(s));
        }
        // Without this, a volume that held no springs would pass by comparing two empty sets.
        EXPECT_FALSE(wantInside.empty()) << ci;
        EXPECT_EQ(gotInside, wantInside) << "cluster " << ci;
        EXPECT_EQ(gotCrossing, wantCrossing) << "cluster " << ci;
        // Collecting ids in a set hides repeats, so the list's own length is compared with it. A
        // spring listed twice would make the list longer.
        EXPECT_EQ(std::size_t(c.getSpringsInside().size()), gotInside.size()) << "each spring listed once";
    }
    // The reverse direction: a spring that no cluster lists must not point to one either.
    for (SpringML* s : grid.lattice.getSprings())
        if (!listed.count(s)) {
            EXPECT_EQ(s->connectivityPath(), nullptr) << "spring " << s->getId();
        }

    for (std::int64_t i = 0; i < nodes.size(); ++i) {
        // Compared both ways, so a missing flag fails and so does a flag on a node that should
        // have none.
        EXPECT_EQ(nodes[i]->hasFlag(kInside), expectedInsideNodes.count(i) == 1) << "node " << i;
        EXPECT_EQ(nodes[i]->hasFlag(kBoundary), expectedBoundaryNodes.count(i) == 1) << "node " << i;
    }
}

// Sets up springs that differ only in their joint and lets one cluster filter by joint set, to see
// which springs are listed, which lose their flag and which nodes get marked.
TEST_F(ClusterGrid, JointedSpringsInsideLoseSkipMechAndTheJointSetFilterSelects) {
    // Springs of the first sphere: one jointed by set 7, one by set 8, one intact, all SKIP_MECH.
    JointProp set7;
    set7.jointSetId = 7;
    JointProp set8;
    set8.jointSetId = 8;
    const DVect centre(0.9, 2.0, 2.0);
    std::vector<SpringML*> near;
    for (SpringML* s : grid.lattice.getSprings()) {
        // Springs are picked by their midpoint. Half a spring is at most about 0.133 long, so with
        // the midpoint within 0.2 both ends lie within 0.34 of the centre, well inside the ball of
        // radius 0.5.
        const DVect m = (grid.node(s->end1()).position() + grid.node(s->end2()).position()) * 0.5;
        if ((m - centre).mag() < 0.2) near.push_back(s);
    }
    // One spring is needed for each joint set, and the rest stay intact for comparison.
    ASSERT_GE(near.size(), 4u);
    // The flag is put on all of them first, so that any spring without it afterwards lost it
    // through the marking.
    for (SpringML* s : near) s->addFlags(springflags::kSkipMech);
    near[0]->setJoint(&set7, 0.0, 0.0, 0.0, false, 1e-4, false, false);
    near[1]->setJoint(&set8, 0.0, 0.0, 0.0, false, 1e-4, false, false);

    // The first sphere selects fluid nodes of joint set 7 only.
    auto& first = model.boreholes[0].segments[0].clusters[0];
    first.selectFluidNodes = true;
    first.jointSetIncludeList = {7};
    grid.lattice.markClusterNodesAndSprings(model);

    const Clust& sphere = *grid.lattice.ownedClusters()[0];
    // The ball holds many springs, but the filter leaves just the one jointed by set 7. The spring
    // of set 8 and the intact ones are not listed.
    ASSERT_EQ(sphere.getSpringsInside().size(), 1);
    EXPECT_EQ(sphere.getSpringsInside()[0], static_cast<ISpring*>(near[0]));
    // The filter holds for crossing springs too. None of those is jointed, so the list is empty.
    EXPECT_TRUE(sphere.getSpringsIntersecting().isEmpty());
    EXPECT_FALSE(near[0]->hasFlag(springflags::kSkipMech)) << "jointed and inside: it must be able to open";
    // Starts at 1 and so includes the spring of set 8: being jointed and inside is not enough, it
    // must also pass the cluster's filter.
    for (std::size_t i = 1; i < near.size(); ++i) EXPECT_TRUE(near[i]->hasFlag(springflags::kSkipMech)) << i;
    // Only the selected spring's nodes are marked around the first sphere (the other
    // clusters lie more than 0.8 away).
    std::set<std::int64_t> marked;
    for (std::int64_t i = 0; i < grid.lattice.getNodes().size(); ++i)
        if ((grid.node(i).position() - centre).mag() < 0.8 && grid.node(i).hasFlag(kInside)) marked.insert(i);
    EXPECT_EQ(marked, (std::set<std::int64_t>{near[0]->end1(), near[0]->end2()}));
}

TEST_F(ClusterGrid, SecondRecordAtTheSameCentreReusesTheCluster) {
    auto& clusters = model.boreholes[0].segments[0].clusters;
    // The copy has the same centre and becomes the fourth record of the segment.
    clusters.push_back(clusters[0]);
    grid.lattice.markClusterNodesAndSprings(model);
    // Still three clusters. Two separate ones at distance 0 would break the spacing rule, so
    // marking without an exception also depends on this reuse.
    EXPECT_EQ(grid.lattice.ownedClusters().size(), 3u);
    // Both records carry the id of the one cluster they share.
    EXPECT_EQ(clusters[3].reservedInt, clusters[0].reservedInt);
    EXPECT_EQ(grid.lattice.ownedClusters()[0]->getPrintableIndex(), QStringLiteral("1-1-4"))
        << "the reused cluster takes the later record's indices";
}

// Cluster placement and refusal without a lattice to mark.
TEST(ClusterBuild, SpacingCheckRefusesPerforationClustersCloserThanOneRadius) {
    facadetest::facade().setCanceled(false);
    struct Case {
        const char* name;
        double distance;
        int secondSegmentType; // the kind of the second cluster: its segment's type
        bool refused;
    };
    // Both balls have radius 2, so the limit is a distance of 2. Exactly 2.0 passes and 1.999 is
    // refused, which fixes the comparison as strictly less than.
    const Case cases[] = {
        {"exactly one radius apart", 2.0, Segment::NoCompletion, false},
        {"closer than one radius", 1.999, Segment::NoCompletion, true},
        {"an open-hole segment next to a perforation cluster", 1.0, Segment::OpenHole, true},
    };
    for (const Case& c : cases) {
        // The model and the lattice are made anew for each case, since marking writes ids into the
        // one and adds clusters to the other.
        ModelData model;
        ZvBorehole borehole = casedBorehole(DVect(0, 0, 0), DVect(10, 0, 0));
        borehole.segments[0].clusters.push_back(sphereRecord(DVect(5, 0, 0), 2.0, QStringLiteral("S")));
        if (c.secondSegmentType == Segment::NoCompletion) {
            borehole.segments[0].clusters.push_back(
                sphereRecord(DVect(5 + c.distance, 0, 0), 2.0, QStringLiteral("S")));
        } else {
            Segment open;
            open.type = c.secondSegmentType;
            // An open-hole cluster sits at its segment's midpoint, here x = 6. That is 1 away from
            // the ball at x = 5, the distance the table gives for this case.
            open.setEnds(DVect(5.5, 0, 0), DVect(6.5, 0, 0));
            open.stageName = QStringLiteral("T");
            borehole.segments.push_back(open);
        }
        model.boreholes.push_back(borehole);
        // The lattice has no nodes or springs. Placement and the spacing check do not need them.
        Lattice lattice(nullptr);
        if (!c.refused) {
            EXPECT_NO_THROW(lattice.markClusterNodesAndSprings(model)) << c.name;
            continue;
        }
        // A try block is used in place of EXPECT_THROW because the message and the state of the
        // lattice after the throw are checked as well.
        try {
            lattice.markClusterNodesAndSprings(model);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const kavoro::Exception& e) {
            // The name in the message puts the stage after the borehole number: borehole, stage,
            // segment, cluster. The second record of segment 1 is 1-S-1-2, and the open hole in
            // segment 2 is 1-T-2-1.
            const QString second =
                c.secondSegmentType == Segment::NoCompletion ? QStringLiteral("1-S-1-2") : QStringLiteral("1-T-2-1");
            EXPECT_EQ(e.message(), QStringLiteral("Unable to run simulation: cluster 1-S-1-1 must be at least one "
                                                  "radius far-away from cluster %1.")
                                       .arg(second))
                << c.name;
            // The check comes after both clusters are made, and the exception does not remove
            // them.
            EXPECT_EQ(lattice.ownedClusters().size(), 2u) << "clusters stay";
        }
    }
}

// Two open-hole segments, one lying wholly within the other, are accepted together, and a segment
// of a type the build does not handle is passed over.
TEST(ClusterBuild, OpenHoleAndTunnelClustersMayOverlapAndUnknownSegmentsAreIgnored) {
    ModelData model;
    ZvBorehole borehole;
    borehole.radius = 0.2;
    for (const auto& [a, b] :
         {std::pair{DVect(0, 0, 0), DVect(4, 0, 0)}, std::pair{DVect(1, 0, 0), DVect(3.5, 0, 0)}}) {
        Segment open;
        open.type = Segment::OpenHole;
        open.setEnds(a, b);
        // The two open-hole radii differ, yet the cluster's radius() is expected to be 0.2 and the
        // 0.3 does not show up in it.
        open.openHoleTopRadius = 0.3;
        open.openHoleBottomRadius = 0.2;
        open.stageName = QStringLiteral("OH");
        borehole.segments.push_back(open);
    }
    Segment unknown;
    unknown.type = 7;
    // The segment carries a cluster record on purpose, to show that the records of an ignored
    // segment are skipped with it.
    unknown.clusters.push_back(sphereRecord(DVect(20, 0, 0), 1.0, QStringLiteral("X")));
    borehole.segments.push_back(unknown);
    model.boreholes.push_back(borehole);

    Lattice lattice(nullptr);
    ASSERT_NO_THROW(lattice.markClusterNodesAndSprings(model));
    const auto& clusters = lattice.ownedClusters();
    ASSERT_EQ(clusters.size(), 2u) << "the unknown segment makes nothing";
    const Clust& first = *clusters[0];
    EXPECT_EQ(first.kind(), Clust::OpenHole);
    EXPECT_EQ(first.shape(), Clust::kCylinder);
    EXPECT_NEAR((first.position() - DVect(2, 0, 0)).mag(), 0.0, 1e-12) << "the segment's midpoint";
    EXPECT_DOUBLE_EQ(first.radius(), 0.2) << "the borehole's radius";
    // Type 2 is the borehole rate; the cluster is fed from the borehole and has no perforation
    // loss, so its coefficient is 0.
    EXPECT_EQ(first.initializationType(), 2);
    EXPECT_EQ(first.perforationCoefficient(), 0.0);
    EXPECT_NEAR((first.axisEnd() - DVect(4, 0, 0)).mag(), 0.0, 1e-12);
    EXPECT_EQ(first.getPrintableIndex(), QStringLiteral("1-1-1"));
    // The segment number moves on and the cluster number starts again at 1 in each segment.
    EXPECT_EQ(clusters[1]->getPrintableIndex(), QStringLiteral("1-2-1"));
    EXPECT_EQ(model.boreholes[0].segments[2].clusters[0].reservedInt, 0) << "no id written for an ignored segment";
}

// All inputs are in field units and world coordinates, and each result is compared with a single
// conversion. A second one would show at once: 6 in is 0.1524 m, and converting again would give
// about 0.0039.
TEST(ClusterBuild, FieldUnitsAndWorldCoordinatesAreConvertedOnce) {
    ModelData model;
    model.useFieldUnits = true;
    model.referencePoint = DVect(10, 20, 30); // ft
    ZvBorehole borehole = casedBorehole(DVect(10, 20, 30), DVect(20, 20, 30));
    // Marks the coordinates as world ones, so the reference point is taken off them before they
    // are scaled.
    borehole.usesGlobalCoordinate = true;
    borehole.radius = 6.0;                                                 // in
    borehole.pressure = 1000.0;                                            // psi
    borehole.injectionRate = 10.0;                                         // bbl/min
    Cluster c = sphereRecord(DVect(13, 21, 32), 2.0, QStringLiteral("S")); // ft
    c.pressureLossActive = true;
    c.perforationCount = 2;
    c.perforationDiameter = 0.5; // in
    c.dischargeCoefficient = 0.5;
    c.perforationFactor = 1.0;
    borehole.segments[0].clusters.push_back(c);
    model.boreholes.push_back(borehole);

    Lattice lattice(nullptr);
    lattice.markClusterNodesAndSprings(model);
    const Borehole& b = *lattice.boreholes()[0];
    // In SI the three values are 0.1524 m, 6894757 Pa and 0.026497882 m3/s.
    EXPECT_DOUBLE_EQ(b.radius, 6.0 * 0.0254);
    EXPECT_DOUBLE_EQ(b.pressure, 1000.0 * 6894.757);
    EXPECT_DOUBLE_EQ(b.injectionRate, 10.0 * 0.0026497882);
    const Clust& cluster = *lattice.ownedClusters()[0];
    // (13, 21, 32) less the reference point (10, 20, 30) is (3, 1, 2) ft, or (0.9144, 0.3048,
    // 0.6096) m. Scaling before the shift, or leaving the shift out, would put the cluster
    // elsewhere.
    EXPECT_NEAR((cluster.position() - DVect(3, 1, 2) * 0.3048).mag(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(cluster.radius(), 2.0 * 0.3048);
    // f / (d^4 n^2 Cd^2) with d = 0.0127 m, n = 2, Cd = 0.5.
    const double d = 0.0127;
    // The factors 4 and 0.25 cancel, so the value is 1 / d^4, about 3.84e7. Against a number that
    // large, a tolerance of 1e-6 allows for little more than rounding.
    EXPECT_NEAR(cluster.perforationCoefficient(), 1.0 / (d * d * d * d * 4.0 * 0.25), 1e-6);
}

TEST(ClusterBuild, NoBoreholeSegmentsMeansNoOutputAndNoObjects) {
    kavoro::RecordingOutput sink;
    ModelData model;
    model.boreholes.emplace_back(); // a borehole without segments
    Lattice lattice(&sink);
    // Counted after the lattice is built, so anything its constructor might write to the sink does
    // not matter.
    const auto before = sink.entries().size();
    lattice.markClusterNodesAndSprings(model);
    EXPECT_EQ(sink.entries().size(), before);
    // A borehole record without segments does not get a lattice borehole either, not just no
    // clusters.
    EXPECT_TRUE(lattice.boreholes().empty());
    EXPECT_TRUE(lattice.ownedClusters().empty());
}

// The model has one borehole whose segment has no clusters, so the exception can only come from
// the check for a cancel and not from a placement rule.
TEST(ClusterBuild, CancelBetweenBoreholesStops) {
    ModelData model;
    model.boreholes.push_back(casedBorehole(DVect(0, 0, 0), DVect(1, 0, 0)));
    Lattice lattice(nullptr);
    facadetest::facade().setCanceled(true);
    EXPECT_THROW(lattice.markClusterNodesAndSprings(model), kavoro::Exception);
    // Has to run even when the expectation fails, and does, because EXPECT_THROW does not leave
    // the test. Otherwise every later marking in this process would throw until something cleared
    // the flag.
    facadetest::facade().setCanceled(false);
}

TEST(ClusterBuild, CyclicTablesAreConvertedToSI) {
    Cluster record;
    // Each row is a time and a value. In field units the time is multiplied by 60, and the
    // initialisation type decides how the value is converted.
    record.cyclicTable = {{60.0, 100.0}, {120.0, 2.0}};
    struct Case {
        int type;
        bool field;
        double t0, v0, v1;
    };
    // 100 becomes 689475.7 when it is a pressure and about 0.265 when it is a rate. Without an
    // initialisation type it stays 100, although the time is still converted. In metric units
    // nothing changes, the time included.
    const Case cases[] = {
        {Cluster::ByPressure, true, 3600.0, 689475.7, 2.0 * 6894.757},
        {Cluster::ByInjectionRate, true, 3600.0, 100.0 * 0.0026497882, 2.0 * 0.0026497882},
        {Cluster::NoInitialization, true, 3600.0, 100.0, 2.0},
        {Cluster::ByPressure, false, 60.0, 100.0, 2.0},
    };
    for (const Case& c : cases) {
        record.initializationType = c.type;
        const auto table = cyclicTableSI(record, c.field);
        ASSERT_EQ(table.size(), 2);
        EXPECT_DOUBLE_EQ(table[0].first, c.t0);
        // The tolerance scales with the expected value, because the values run from about 0.005 to
        // almost 700000 and no fixed one would suit both.
        EXPECT_NEAR(table[0].second, c.v0, 1e-9 * std::abs(c.v0));
        EXPECT_NEAR(table[1].second, c.v1, 1e-9 * std::abs(c.v1));
    }
}

// The cylinder rule on one spring, for every pair of end-node answers.
TEST(ClusterMarking, CylinderSpringRule) {
    struct Case {
        // The answers for the two end nodes: 1 is inside and 0 outside. The third answer, 2,
        // counts as inside only beside a 1; beside a 0 or another 2 the spring is not listed and
        // no node is marked.
        int s1, s2;
        // A spring already in the set is skipped when strict is off and its answers are 1 and 2;
        // with strict on, it is listed all the same.
        bool strict, alreadyInSet, firstNodeHeldBefore, secondNodeHeldBefore;
        bool inside, crossing;       // where the spring is listed
        std::uint64_t first, second; // node flags afterwards
    };
    // In the third row the answers are 1 and 0 and the second node is already held by a cluster:
    // the spring is listed as crossing, the first node gets kInside, and the second gains
    // kBoundary beside its kInside. In the row before it the second node was free and gets no
    // flag.
    const Case cases[] = {
        {1, 1, true, false, false, false, true, false, kInside, kInside},
        {1, 0, true, false, false, false, false, true, kInside, 0},
        {1, 0, true, false, false, true, false, true, kInside, kInside | kBoundary},
        {0, 1, true, false, true, false, false, true, kInside | kBoundary, kInside},
        {1, 2, true, false, false, false, true, false, kInside, kInside},
        {2, 1, false, false, false, false, true, false, kInside, kInside},
        {1, 2, false, true, false, false, false, false, 0, 0},
        {1, 2, true, true, false, false, true, false, kInside, kInside},
        {0, 0, true, false, false, false, false, false, 0, 0},
        {2, 2, true, false, false, false, false, false, 0, 0},
        {0, 2, true, false, false, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s1 << "," << c.s2 << " strict " << c.strict);
        HandLattice h;
        const auto a = h.addNode({0, 0, 0});
        const auto b = h.addNode({1, 0, 0});
        SpringML* spring = h.addSpring(a, b);
        // Stands in for another cluster that marked the node earlier.
        if (c.firstNodeHeldBefore) h.node(a).addFlags(kInside);
        if (c.secondNodeHeldBefore) h.node(b).addFlags(kInside);
        Clust* cluster = h.lattice.addCluster(nullptr, {}, 1.0, {}, 2, false, 0, 0, 0, 0, 0, 1, {}, {1, 0, 0}, {});
        Lattice::ClusterSpringSet set;
        if (c.alreadyInSet) set.insert(spring);
        // The rule receives the end-node answers as arguments, so the positions of the nodes play
        // no part and the lattice need not be filed into cells.
        h.lattice.markClusterSpring(*cluster, *spring, c.s1, c.s2, set, c.strict);
        EXPECT_EQ(cluster->getSpringsInside().size(), c.inside ? 1 : 0);
        EXPECT_EQ(cluster->getSpringsIntersecting().size(), c.crossing ? 1 : 0);
        EXPECT_EQ(spring->connectivityPath(), (c.inside || c.crossing) ? cluster : nullptr);
        // The whole flag word is compared, so a flag that should not be there fails as well.
        EXPECT_EQ(h.node(a).flags(), c.first);
        EXPECT_EQ(h.node(b).flags(), c.second);
        // A spring listed through an answer of 2 must also enter the set, which is how a later
        // call without strict recognises it.
        if (c.inside && (c.s1 == 2 || c.s2 == 2)) {
            EXPECT_TRUE(set.contains(spring));
        }
    }
}

// Marks two overlapping cylinders one after the other. Springs go to the first that claims them,
// while the node flags are set by each cylinder on its own.
TEST(ClusterMarking, OverlappingCylindersListASpringOnceButMarkNodesTwice) {
    HandLattice h;
    const auto a = h.addNode({0.4, 0, 0});
    const auto b = h.addNode({0.6, 0, 0});
    const auto outer = h.addNode({0.6, 0.5, 0});
    SpringML* shared = h.addSpring(a, b);
    SpringML* crossing = h.addSpring(b, outer);
    // The longest spring, from b to outer, is 0.5, so a margin of 0.6 covers it.
    h.file(DVect(-1, -1, -1), DVect(2, 2, 2), 0.2, 0.6);
    Clust* first = h.lattice.addCluster(nullptr, {0.5, 0, 0}, 0.3, {}, 2, false, 0, 0, 0, 0, 0, 1, {}, {}, {});
    Clust* second = h.lattice.addCluster(nullptr, {0.5, 0.1, 0}, 0.3, {}, 2, false, 0, 0, 0, 0, 0, 1, {}, {}, {});
    // Each cylinder gets its own set. The second one starts empty, so the springs missing from the
    // second cluster are not held back by the set.
    Lattice::ClusterSpringSet s1, s2;
    // The radius of 0.2 in the call decides what is inside, not the 0.3 the cluster was made with.
    // Nodes a and b lie on the axis and are in; outer is 0.5 away and is out.
    h.lattice.markClusterCylinder(*first, 0.2, 0.2, {0, 0, 0}, 1.0, {1, 0, 0}, s1, true, false, {});
    EXPECT_FALSE(h.node(outer).hasFlag(kInside | kBoundary)) << "outside, and inside no other cluster yet";
    // The second, wider cylinder holds all three nodes.
    h.lattice.markClusterCylinder(*second, 0.6, 0.6, {0, 0, 0}, 1.0, {1, 0, 0}, s2, true, false, {});
    EXPECT_EQ(first->getSpringsInside(), (QVector<ISpring*>{shared}));
    EXPECT_EQ(first->getSpringsIntersecting(), (QVector<ISpring*>{crossing}));
    EXPECT_TRUE(second->getSpringsInside().isEmpty()) << "both springs were claimed by the first cylinder";
    // The node is marked by the second cylinder although that cylinder lists no spring.
    EXPECT_TRUE(h.node(outer).hasFlag(kInside));
    EXPECT_TRUE(h.node(b).hasFlag(kInside));
    // Node b is inside both cylinders and never the outer end of a crossing spring, so it gets no
    // boundary flag.
    EXPECT_FALSE(h.node(b).hasFlag(kBoundary));
}

TEST(ClusterMarking, SphereSurfaceNodeMarksNothing) {
    HandLattice h;
    const auto c = h.addNode({0, 0, 0});
    // Exactly one radius from the centre, so the node is neither inside nor outside the ball.
    const auto onSurface = h.addNode({0.5, 0, 0});
    const auto outside = h.addNode({0, 0.7, 0});
    h.addSpring(c, onSurface);
    SpringML* crossing = h.addSpring(c, outside);
    h.file(DVect(-1, -1, -1), DVect(1, 1, 1), 0.2, 0.8);
    Clust* ball = h.lattice.addCluster(nullptr, {0, 0, 0}, 0.5, {}, 2, false, 0, 0, 0, 0, 0, 0, {}, {}, {});
    std::set<std::int32_t> cells;
    // Collects the cells around the ball's centre within its radius. The marking below looks for
    // springs only in the cells it is given.
    h.lattice.collectCellsAround(cells, 0.5, {0, 0, 0}, {0, 0, 0});
    h.lattice.markClusterSphere(cells, *ball, false, {});
    // The spring to the surface node is in neither list: it does not count as inside, and the only
    // crossing spring is the one to the node at 0.7.
    EXPECT_TRUE(ball->getSpringsInside().isEmpty());
    EXPECT_EQ(ball->getSpringsIntersecting(), (QVector<ISpring*>{crossing}));
    EXPECT_EQ(h.node(onSurface).flags(), 0u);
    // A ball flags the outer node at once, whereas the cylinder rule does so only for a node that
    // some cluster already holds.
    EXPECT_EQ(h.node(outside).flags(), kBoundary);
}

// Nodes at chosen distances from a borehole along x with radius 0.5, liner 0.1 and cement
// 0.1: the bore is 0.3 wide, the liner's outer surface 0.4.
TEST(SegmentLiner, SpringsAndNodesAreSortedIntoTheRings) {
    HandLattice h;
    // Puts a node at distance r from the borehole's axis, at x = 1, halfway along the segment, so
    // that the segment's ends do not matter.
    auto at = [&](double r) { return h.addNode({1.0, r, 0.0}); };
    // One node or more for each ring: the bore reaches to 0.3, the liner from 0.3 to 0.4, the
    // cement from 0.4 to 0.5, and the rock lies beyond.
    const auto bore1 = at(0.1), bore2 = at(0.2), liner = at(0.35), cement = at(0.45), rock = at(0.7);
    SpringML* inBore = h.addSpring(bore1, bore2);
    SpringML* boreToLiner = h.addSpring(bore2, liner);
    SpringML* linerToCement = h.addSpring(liner, cement);
    SpringML* cementToRock = h.addSpring(cement, rock);
    h.file(DVect(-1, -1, -1), DVect(3, 3, 3), 0.2, 0.5);

    ModelData model;
    Segment segment;
    segment.setEnds(DVect(0, 0, 0), DVect(2, 0, 0));
    segment.linerThickness = 0.1;
    segment.linerCementThickness = 0.1;
    segment.linerInstallInterface = true;
    segment.linerInterfaceAperture = 0.001;
    Borehole borehole;
    // The borehole here is a plain object that does not belong to the lattice. The call adds its
    // record to it and sets the flags on the lattice's own springs and nodes.
    h.lattice.addSegmentLiner(borehole, 0.5, segment, model, false);
    ASSERT_EQ(borehole.linerRecords.size(), 1);
    const LinerRecord& record = borehole.linerRecords[0];
    EXPECT_TRUE(record.installInterface);
    EXPECT_DOUBLE_EQ(record.interfaceAperture, 0.001);
    // A spring goes here when it reaches into the liner or the cement without leaving for the
    // rock. The one from cement to rock crosses 0.5 and goes to the boundary list, and the one
    // within the bore goes to neither.
    EXPECT_EQ(record.linerSprings, (QVector<SpringML*>{boreToLiner, linerToCement}));
    EXPECT_EQ(record.boundarySprings, (QVector<SpringML*>{cementToRock}));

    EXPECT_EQ(inBore->flags(), 0u);
    EXPECT_EQ(boreToLiner->flags(), springflags::kInsideLiner);
    // This spring crosses the liner's outer surface at 0.4 and carries one bit more than the
    // spring from bore to liner.
    EXPECT_EQ(linerToCement->flags(), springflags::kInsideLiner | 0x40000u);
    EXPECT_EQ(cementToRock->flags(), springflags::kBoundaryLiner);
    // Its only spring lies within the bore and is not listed, so the node stays unmarked, unlike
    // bore2.
    EXPECT_EQ(h.node(bore1).flags(), 0u);
    EXPECT_EQ(h.node(bore2).flags(), nodeflags::kCasing)
        << "inside the outer liner surface, reached by a listed spring";
    EXPECT_EQ(h.node(liner).flags(), nodeflags::kCasing);
    EXPECT_EQ(h.node(cement).flags(), nodeflags::kCement);
    // The rock node stays unmarked although its spring is on the boundary list.
    EXPECT_EQ(h.node(rock).flags(), 0u);
}

TEST(SegmentLiner, ThicknessDecidesWhetherARecordIsMade) {
    struct Case {
        const char* name;
        double thickness;
        bool field;
        int records;
    };
    // A thickness of 0 makes no record at all. In field units 0.5 is read as inches, 0.0127 m;
    // taken as metres it would be wider than the borehole.
    const Case cases[] = {
        {"no liner", 0.0, false, 0}, {"a metric liner", 0.05, false, 1}, {"inches in field units", 0.5, true, 1}};
    for (const Case& c : cases) {
        HandLattice h;
        // One spring across r = 0.2 - 0.0127 = 0.1873 (field) or 0.15 (metric).
        const auto a = h.addNode({1.0, 0.17, 0.0});
        const auto b = h.addNode({1.0, 0.19, 0.0});
        SpringML* s = h.addSpring(a, b);
        h.file(DVect(-1, -1, -1), DVect(3, 3, 3), 0.2, 0.5);
        ModelData model;
        model.useFieldUnits = c.field;
        Segment segment;
        // The segment's ends are read in feet in field units, so 2 m is written as 2 / 0.3048.
        // That keeps the nodes at x = 1 m halfway along in every case.
        const double scale = c.field ? 1.0 / 0.3048 : 1.0;
        segment.setEnds(DVect(0, 0, 0), DVect(2 * scale, 0, 0));
        segment.linerThickness = c.thickness;
        Borehole borehole;
        // The borehole radius is handed over in metres in every case; only the segment's own
        // values follow the model's units.
        h.lattice.addSegmentLiner(borehole, 0.2, segment, model, false);
        EXPECT_EQ(borehole.linerRecords.size(), c.records) << c.name;
        if (c.field) {
            // The bore ends at 0.2 - 0.0127 m: node a is inside it, node b in the liner.
            ASSERT_EQ(borehole.linerRecords[0].linerSprings.size(), 1) << c.name;
            EXPECT_EQ(borehole.linerRecords[0].linerSprings[0], s);
        }
    }
}

TEST(ClusterBookkeeping, TotalsAndAreasOverTheClusterList) {
    Lattice empty(nullptr);
    // Each of these calls returns how many clusters it changed, so an empty list gives 0.
    EXPECT_EQ(empty.resetClusterVolumes(1.0), 0);
    EXPECT_EQ(empty.setClusterVolumeIncrements(1.0), 0);
    EXPECT_EQ(empty.setClusterAreas(1.0), 0);

    Lattice lattice(nullptr);
    for (int i = 0; i < 2; ++i)
        lattice.addCluster(nullptr, {double(i), 0, 0}, 1.0, {}, 2, false, 0, 0, 0, 0, 0, 0, {}, {}, {});
    // The second cluster is checked, which shows that the loops go past the first.
    Clust& c = *lattice.ownedClusters()[1];
    c.proppantVolume = 5.0;
    c.volume = 6.0;
    // Both volumes are overwritten with the given value, whatever they held before.
    EXPECT_EQ(lattice.resetClusterVolumes(0.5), 2);
    EXPECT_EQ(c.proppantVolume, 0.5);
    EXPECT_EQ(c.volume, 0.5);
    EXPECT_EQ(lattice.setClusterVolumeIncrements(0.25), 2);
    EXPECT_EQ(c.volumeIncrement, 0.25);
    EXPECT_EQ(lattice.setClusterAreas(3.0), 2);
    // Set after setClusterAreas, so the step below has an area of 3.0 and an increment of 1.5 to
    // work with.
    c.areaIncrement = 1.5;
    // Moves each cluster on by one step: the area 3.0 is kept as oldArea, the increment makes it
    // 4.5 and is then cleared, and the volume of 0.5 is kept as oldVolume.
    lattice.advanceClusterAreas();
    EXPECT_EQ(c.oldArea, 3.0);
    EXPECT_EQ(c.area, 4.5);
    EXPECT_EQ(c.areaIncrement, 0.0);
    EXPECT_EQ(c.oldVolume, 0.5);
    EXPECT_EQ(c.lockWord(), 0) << "the lock is released";
}

TEST(ClusterBookkeeping, BoreholeNumbersReturnToTheirRecords) {
    ModelData model;
    model.boreholes.push_back(casedBorehole(DVect(0, 0, 0), DVect(1, 0, 0)));
    model.boreholes.push_back(casedBorehole(DVect(0, 5, 0), DVect(1, 5, 0)));
    kavoro::RecordingOutput sink;
    Lattice lattice(&sink);
    // Earlier entries in the sink are skipped, so only what the marking writes is compared.
    const auto before = sink.entries().size();
    lattice.markClusterNodesAndSprings(model);
    // Progress: the stage text, the share of boreholes done before each one ends, the end.
    std::vector<std::pair<int, QString>> progress;
    for (std::size_t i = before; i < sink.entries().size(); ++i)
        if (sink.entries()[i].kind == kavoro::RecordingOutput::Kind::Progress)
            progress.emplace_back(sink.entries()[i].value, sink.entries()[i].text);
    // With two boreholes the shares are 0 / 2 and 1 / 2, that is 0 and 50. The stage text comes
    // once, with the first entry, and the others have none.
    const std::vector<std::pair<int, QString>> expected{
        {-1, QStringLiteral("Marking nodes and springs inside clusters ...")},
        {0, QString()},
        {50, QString()},
        {101, QString()}};
    EXPECT_EQ(progress, expected);
    // The ids are wiped first, so the values found below can only come from the relinking.
    model.boreholes[0].id = 0;
    model.boreholes[1].id = 0;
    ILattice& view = lattice;
    // Takes no model: the lattice still holds the address of the one it was marked with, so that
    // model must still exist.
    view.relinkBoreholeRecords();
    EXPECT_EQ(model.boreholes[0].id, 1);
    EXPECT_EQ(model.boreholes[1].id, 2);
}

TEST_F(ClusterGrid, TunnelClustersAndTheMaterialBetweenInclinedTunnels) {
    // Drops the fixture's borehole and keeps its grid, which the marking needs.
    model.boreholes.clear();
    ZvBorehole borehole;
    borehole.radius = 0.1;
    Segment segment;
    segment.type = Segment::PerforationTunnels;
    segment.setEnds(DVect(0.5, 2, 2), DVect(3.5, 2, 2));
    segment.tunnelsPerLength = 1.0;
    segment.tunnelsPerPlane = 1;
    segment.tunnelLength = 0.8;
    segment.tunnelRadius = 0.05;
    segment.tunnelTipRadius = 0.03;
    segment.vorstalActive = true;
    segment.vorstalRemoveMaterial = true;
    segment.vorstalCentralTunnelDistance = 0.4;
    segment.vorstalInclinedTunnelRadius = 0.03;
    segment.vorstalAngle = 60.0;
    segment.stageName = QStringLiteral("T");
    borehole.segments.push_back(segment);
    model.boreholes.push_back(borehole);
    // The same design calculation is run here on an identical segment, so the clusters can be
    // compared with the tunnels one by one and in order.
    const auto tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&segment, false);

    grid.lattice.markClusterNodesAndSprings(model);
    const auto& clusters = grid.lattice.ownedClusters();
    int k = 0;
    for (const PerfTunnelGeo& t : tunnels) {
        // Tunnels of other types are passed over, and the count after the loop shows that they get
        // no cluster of their own.
        if (t.type() != PerfTunnelGeo::FirstInPlane) continue;
        ASSERT_LT(std::size_t(k), clusters.size());
        const Clust& c = *clusters[std::size_t(k)];
        EXPECT_EQ(c.kind(), Clust::Tunnel);
        EXPECT_EQ(c.shape(), Clust::kCylinder);
        // A tunnel's cluster is placed at its start, unlike an open-hole cluster, which sits at
        // the midpoint.
        EXPECT_EQ(c.position(), t.start()) << "at the tunnel's start on the borehole axis";
        EXPECT_NEAR((c.axisEnd() - t.end()).mag(), 0.0, 1e-12);
        // The tunnel's radius at the borehole, not the 0.03 of its tip.
        EXPECT_DOUBLE_EQ(c.radius(), 0.05);
        EXPECT_EQ(c.stageName(), QStringLiteral("T"));
        EXPECT_EQ(c.getPrintableIndex(), QStringLiteral("1-1-%1").arg(k + 1));
        EXPECT_FALSE(c.getSpringsInside().isEmpty());
        ++k;
    }
    EXPECT_EQ(std::size_t(k), clusters.size()) << "one cluster per central tunnel";
    // With fewer than two central tunnels the loop would have shown nothing about order or
    // numbering.
    ASSERT_GT(k, 1);
}

// A segment drilled 10 degrees off +x, three planes of one tunnel 0.8 long at orientation 90:
// each tunnel points along v = (sin 10, -cos 10, 0) across the axis (see the placement tests),
// and the springs its cluster holds lie inside that cylinder.
TEST_F(ClusterGrid, TunnelsOfASegmentDrilledNearPlusXPointAcrossItInThePlane) {
    model.boreholes.clear();
    // pi / 18 is 10 degrees, so along is a unit vector and the segment below is 3.0 long.
    const double c = std::cos(std::numbers::pi / 18.0);
    const double s = std::sin(std::numbers::pi / 18.0);
    const DVect start(0.5, 2, 1.9);
    const DVect along(c, s, 0.0);
    ZvBorehole borehole;
    borehole.radius = 0.1;
    Segment segment;
    segment.type = Segment::PerforationTunnels;
    segment.setEnds(start, start + along * 3.0);
    segment.tunnelsPerLength = 1.0;
    segment.tunnelsPerPlane = 1;
    segment.tunnelLength = 0.8;
    segment.tunnelInitialOrientation = 90.0;
    // Radius and tip radius are equal, so the tunnel does not taper and inCylinder can test it
    // with a single radius.
    segment.tunnelRadius = 0.2;
    segment.tunnelTipRadius = 0.2;
    segment.stageName = QStringLiteral("T");
    borehole.segments.push_back(segment);
    model.boreholes.push_back(borehole);

    grid.lattice.markClusterNodesAndSprings(model);
    const auto& clusters = grid.lattice.ownedClusters();
    ASSERT_EQ(clusters.size(), 3u);
    const NodeArray& nodes = grid.lattice.getNodes();
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // One plane for each unit of length puts the planes in the middle of each unit: 0.5, 1.5
        // and 2.5 along the segment.
        const DVect centre = start + along * (0.5 + double(k));
        // (s, -c, 0) is at right angles to (c, s, 0), since c * s - s * c = 0. The first tunnel
        // runs from about (0.992, 2.087, 1.9) to (1.131, 1.299, 1.9).
        const DVect tip = centre + DVect(s, -c, 0.0) * 0.8;
        const Clust& cluster = *clusters[k];
        EXPECT_NEAR((cluster.position() - centre).mag(), 0.0, 1e-12);
        EXPECT_NEAR((cluster.axisEnd() - tip).mag(), 0.0, 1e-12);
        const QVector<ISpring*>& inside = cluster.getSpringsInside();
        // Keeps the loop below from passing on an empty or almost empty list.
        EXPECT_GE(inside.size(), 5);
        for (const ISpring* spring : inside) {
            EXPECT_TRUE(inCylinder(nodes[spring->getNode1Index()]->position(), centre, tip, 0.2));
            EXPECT_TRUE(inCylinder(nodes[spring->getNode2Index()]->position(), centre, tip, 0.2));
        }
    }
}

// The wedge of an inclined tunnel, marked into a fresh lattice, against a scan of every spring;
// with world coordinates the wedge is given in the world frame of a turned, shifted model.
TEST_F(ClusterGrid, ExcavationWedgeMarksExactlyTheSpringsInsideIt) {
    for (bool world : {false, true}) {
        SCOPED_TRACE(world ? "world coordinates" : "model coordinates");
        if (world) {
            model.azimuth = 30.0;
            model.referencePoint = DVect(100, 200, 300);
            // The second pass uses the same grid, so the marks of the first are removed; springs
            // already claimed by a cluster would otherwise be left out.
            for (std::int64_t i = 0; i < grid.lattice.getNodes().size(); ++i) grid.node(i).setFlags(0);
            for (SpringML* s : grid.lattice.getSprings()) s->setConnectivityPath(nullptr);
        }
        DVect a(0.5, 2, 2);
        DVect b(3.5, 2, 2);
        // Only the segment moves to the world frame, and the wedge with it. The nodes stay in
        // model coordinates in both passes.
        modelToWorld(a, model, world);
        modelToWorld(b, model, world);
        Segment segment;
        segment.setEnds(a, b);
        segment.tunnelsPerLength = 1.0;
        segment.tunnelLength = 1.5;
        segment.vorstalActive = true;
        segment.vorstalRemoveMaterial = true;
        segment.vorstalCentralTunnelDistance = 0.8;
        segment.vorstalAngle = 60.0;
        // The wedge is as thick as the tunnels are wide.
        segment.tunnelRadius = 0.3;
        segment.tunnelTipRadius = 0.3;
        segment.vorstalInclinedTunnelRadius = 0.3;
        const auto tunnels = PerfTunnelDesign::calculatePerforatedTunnels(&segment, false);
        const PerfTunnelGeo* wedge = nullptr;
        // The loop does not stop at the first match, so the last inclined tunnel with faces is
        // used. The pointer refers into tunnels, which has to stay alive and unchanged until the
        // end of the pass.
        for (const PerfTunnelGeo& t : tunnels)
            if (t.type() == PerfTunnelGeo::VorstalInclined && !t.vorstalExc().faces().isEmpty()) wedge = &t;
        ASSERT_NE(wedge, nullptr);

        Clust* cluster = grid.lattice.addCluster(nullptr, wedge->start(), 0.1, {}, 2, false, 0, 0, 0, 0, Clust::Tunnel,
                                                 1, wedge->start(), wedge->end(), {});
        grid.lattice.markTunnelExcavation(model, world, *cluster, *wedge);

        // The wedge is given in the segment's frame, so the node is converted on a copy before the
        // test, and the node itself does not move.
        auto inWedge = [&](std::int64_t node) {
            DVect p = grid.node(node).position();
            modelToWorld(p, model, world);
            return wedge->isInside(p);
        };
        std::set<const ISpring*> wantInside, wantCrossing, gotInside, gotCrossing;
        std::set<std::int64_t> wantInsideNodes, wantBoundaryNodes;
        for (SpringML* s : grid.lattice.getSprings()) {
            const bool i1 = inWedge(s->end1());
            const bool i2 = inWedge(s->end2());
            if (i1 && i2) wantInside.insert(s);
            if (i1 != i2) {
                wantCrossing.insert(s);
                // As with a ball, the outer node is expected to be flagged as boundary even when
                // no other cluster holds it.
                wantBoundaryNodes.insert(i1 ? s->end2() : s->end1());
            }
            if (i1) wantInsideNodes.insert(s->end1());
            if (i2) wantInsideNodes.insert(s->end2());
        }
        for (ISpring* s : cluster->getSpringsInside()) gotInside.insert(s);
        for (ISpring* s : cluster->getSpringsIntersecting()) gotCrossing.insert(s);
        EXPECT_FALSE(wantInside.empty()) << "the wedge must hold springs for the check to mean anything";
        EXPECT_EQ(gotInside, wantInside);
        EXPECT_EQ(gotCrossing, wantCrossing);
        for (std::int64_t i = 0; i < grid.lattice.getNodes().size(); ++i) {
            // The flags are compared over the whole grid, so a node marked outside the wedge is
            // found too.
            EXPECT_EQ(grid.node(i).hasFlag(kInside), wantInsideNodes.count(i) == 1) << "node " << i;
            EXPECT_EQ(grid.node(i).hasFlag(kBoundary), wantBoundaryNodes.count(i) == 1) << "node " << i;
        }
        // The repeated marking is checked in model coordinates only, and its marks are removed at
        // the start of the world pass.
        if (world) continue;

        // A second marking skips the springs whose two nodes are both inside a cluster already.
        Clust* again = grid.lattice.addCluster(nullptr, DVect(9, 9, 9), 0.1, {}, 2, false, 0, 0, 0, 0, Clust::Tunnel, 1,
                                               wedge->start(), wedge->end(), {});
        grid.lattice.markTunnelExcavation(model, false, *again, *wedge);
        EXPECT_TRUE(again->getSpringsInside().isEmpty());
        // The crossing springs are not listed again either, although just one end of each is
        // inside the wedge.
        EXPECT_TRUE(again->getSpringsIntersecting().isEmpty());
    }
}

}  // namespace clusters_test
