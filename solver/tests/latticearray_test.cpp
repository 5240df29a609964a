// The node array of the main lattice: replicas of the shipped node brick tiling the fill box,
// the exclusion test that vetoes or marks candidate nodes, and the model driver's ownership of
// the lattice.

#include "driver/global.h"
#include "debugcapture.h"
#include "facadetesting.h"
#include "geometry/exclusion.h"
#include "geometry/util.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace latticearray_test {

using kavoro::DVect;
using voduzavavedur::Exclude;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::Pbrick;
using voduzavavedur::PbrickRecord;
using voduzavavedur::ResolutionSpecification;

constexpr quint64 kOutside = quint64(1) << 45;

// The brick built into the library (no file of that name exists in the folder given).
const Pbrick& shippedBrick() {
    static const Pbrick brick = [] {
        Pbrick b;
        b.load(QStringLiteral("/nonexistent-folder"));
        return b;
    }();
    return brick;
}

// Makes the model and lattice boxes of g the box [lo, hi] and, with Voronoi connectivity off,
// the box the tiling fills; the Voronoi box is made so large that it vetoes no node.
void setBoxes(Global& g, const DVect& lo, const DVect& hi) {
    auto& v = g.values();
    v.modelBoxMin = v.latticeBoxMin = lo;
    v.modelBoxMax = v.latticeBoxMax = hi;
    v.voronoiBox = {-1e6, 1e6, -1e6, 1e6, -1e6, 1e6};
    v.useVoronoi = false;
}

std::vector<DVect> positionsOf(const Lattice& lattice) {
    std::vector<DVect> out;
    const auto& nodes = lattice.getNodes();
    for (std::int64_t i = 0; i < nodes.size(); ++i) out.push_back(nodes[i]->position());
    return out;
}

// Smallest distance between two points of the set: a sweep along x that stops comparing once
// the x gap alone is larger than the best distance found.
double smallestSeparation(std::vector<DVect> points) {
    std::sort(points.begin(), points.end(), [](const DVect& a, const DVect& b) { return a.x() < b.x(); });
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size() && points[j].x() - points[i].x() < best; ++j)
            best = std::min(best, (points[j] - points[i]).mag());
    return best;
}

// Smallest distance between two in-box nodes of the brick taken as a periodic packing: each
// coordinate difference is wrapped to the nearest periodic image.
double brickContactDistance(const Pbrick& brick) {
    const DVect period = brick.boxMax() - brick.boxMin();
    std::vector<DVect> in;
    for (const PbrickRecord& r : brick.records())
        if (r.flags == 0 || (r.flags & 1) != 0) in.push_back(r.centre());
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < in.size(); ++i)
        for (std::size_t j = i + 1; j < in.size(); ++j) {
            DVect d = in[j] - in[i];
            for (std::size_t a = 0; a < 3; ++a) d[a] -= period[a] * std::round(d[a] / period[a]);
            best = std::min(best, d.mag());
        }
    return best;
}

// A fresh model driver for each test; the lattice holds the shipped brick.
class LatticeArray : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        lattice = g.createLattice();
        lattice->setBrick(shippedBrick());
    }
    // Tiles the box from the origin to extent replicas of the brick at scale (material 0) and
    // returns the replica's edge.
    double tileFromOrigin(double scale, const DVect& extent) {
        const Pbrick& brick = shippedBrick();
        const double side = (brick.boxMax().x() - brick.boxMin().x()) * scale;
        setBoxes(g, DVect(0, 0, 0), extent * side);
        lattice->makeLatticeArray(g, 0, scale);
        return side;
    }

    Global g{nullptr};
    Lattice* lattice = nullptr;
};

TEST_F(LatticeArray, NodeCountFollowsReplicasAndOuterImages) {
    // Scale 2 makes the replica 5 m long exactly, so the boxes below hold whole replicas and
    // floor + 1 adds one more along each axis; a zero extent leaves a single replica, which
    // takes both the lower and the upper images.
    const Pbrick& brick = shippedBrick();
    const double scale = 2.0;
    const double period = (brick.boxMax().x() - brick.boxMin().x()) * scale;
    ASSERT_EQ(period, 5.0);
    struct Case {
        int whole[3];  // box length in replicas along x, y, z
    };
    const Case cases[] = {{{1, 2, 0}}, {{0, 0, 0}}, {{2, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.whole[0] << " " << c.whole[1] << " " << c.whole[2]);
        int n[3];
        for (int a = 0; a < 3; ++a) n[a] = c.whole[a] + 1;
        setBoxes(g, DVect(-3, 1, 2), DVect(-3 + c.whole[0] * period, 1 + c.whole[1] * period, 2 + c.whole[2] * period));

        // Each in-box record appears in every replica; an image shifted along some axes
        // appears once along each of those and in every replica along the others.
        std::int64_t expected = 0;
        for (const PbrickRecord& r : brick.records()) {
            std::int64_t times = 1;
            const bool image = r.flags != 0 && (r.flags & 1) == 0;
            for (int a = 0; a < 3; ++a)
                if (!image || (r.flags & (2 << a)) == 0) times *= n[a];
            expected += times;
        }
        const kavoro::DebugCapture capture;
        lattice->makeLatticeArray(g, 3, scale);
        EXPECT_EQ(lattice->getNodeCount(), expected);
        // A single process reports the count it made on the debug channel.
        EXPECT_EQ(capture.find(QStringLiteral("Number of nodes")),
                  QStringLiteral("Number of nodes   =  %1").arg(expected));
        const auto& nodes = lattice->getNodes();
        for (std::int64_t i = 0; i < nodes.size(); ++i) ASSERT_EQ(nodes[i]->materialIndex(), 3) << i;
    }
}

TEST_F(LatticeArray, ReplicasAbutWithoutCloseContacts) {
    const Pbrick& brick = shippedBrick();
    const double scale = 0.75;
    tileFromOrigin(scale, DVect(1.5, 1.2, 1.1));  // 2 replicas along each axis
    ASSERT_EQ(lattice->getNodeCount() > 8 * brick.inBoxCount(), true);
    const double contact = brickContactDistance(brick) * scale;
    ASSERT_GT(contact, 0.0);
    // The closest pair of the whole block is no closer than the brick's own closest pair: the
    // replica faces and the outer images add no overlap.  The margin covers rounding only.
    EXPECT_GE(smallestSeparation(positionsOf(*lattice)), contact * (1.0 - 1e-9));
}

TEST_F(LatticeArray, NodesNearInSpaceAreNearInTheArray) {
    // The nodes are numbered along a space-filling curve: for the pairs of nodes closer than
    // one and a half mean spacings (the pairs that springs join), the distance in the array
    // stays a small part of a replica's node count, where numbering replica by replica puts a
    // node's neighbours in the replica beside it a whole row or plane of replicas away.
    const Pbrick& brick = shippedBrick();
    const double side = tileFromOrigin(0.5, DVect(2.5, 2.5, 2.5));  // 3 replicas along each axis
    const std::vector<DVect> points = positionsOf(*lattice);
    const double spacing = side / std::cbrt(double(brick.inBoxCount()));
    const double reach = 1.5 * spacing;
    std::vector<std::size_t> byX(points.size());
    for (std::size_t i = 0; i < byX.size(); ++i) byX[i] = i;
    std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) { return points[a].x() < points[b].x(); });
    std::vector<std::int64_t> gaps;
    for (std::size_t u = 0; u < byX.size(); ++u)
        for (std::size_t w = u + 1; w < byX.size() && points[byX[w]].x() - points[byX[u]].x() < reach; ++w)
            if ((points[byX[w]] - points[byX[u]]).mag() < reach)
                gaps.push_back(std::abs(std::int64_t(byX[w]) - std::int64_t(byX[u])));
    ASSERT_GT(gaps.size(), 4 * points.size()) << "most nodes have several near neighbours";
    std::sort(gaps.begin(), gaps.end());
    const std::int64_t perReplica = brick.inBoxCount();
    const std::int64_t median = gaps[gaps.size() / 2];
    EXPECT_LT(median, perReplica / 16) << points.size() << " nodes, " << perReplica << " a replica";
}

TEST_F(LatticeArray, ModelFacesAndFinerDomainsKeepNodesOut) {
    // A 10 x 8 x 6 m cube model at 50 cm: the boundary rollers keep every node inside the
    // model box, and a finer 20 cm domain around (-5, 0, -3) carves its own hole.
    ModelData model;
    model.modelType = ModelData::CubeModel;
    model.length = 10.0;
    model.width = 8.0;
    model.height = 6.0;
    model.modelResolution = 50.0;
    ResolutionSpecification d;
    d.originEast = -5.0;
    d.originUp = -3.0;
    d.seamType = ResolutionSpecification::ClosedVolume;
    d.shape = ResolutionSpecification::Rectangular;
    d.thickness = 2.0;
    d.length = 3.0;
    d.width = 3.0;
    d.localResolution = 20.0;
    std::vector<ResolutionSpecification> domains{d};
    const double scale = 0.5 / 0.2;

    std::vector<std::vector<DVect>> kept;
    std::vector<std::vector<quint64>> flags;
    for (bool voronoi : {false, true}) {
        model.useVoronoi = voronoi;
        g.values().useVoronoi = voronoi;
        g.setResolution(0.5);
        g.setUpModelBox(&model, domains);
        // Both runs fill the same box so that their candidates coincide.
        const DVect& lo = g.values().latticeBoxMin;
        const DVect& hi = g.values().latticeBoxMax;
        g.values().voronoiBox = {lo.x(), hi.x(), lo.y(), hi.y(), lo.z(), hi.z()};
        lattice->makeLatticeArray(g, 0, scale);
        kept.push_back(positionsOf(*lattice));
        flags.emplace_back();
        for (std::int64_t i = 0; i < lattice->getNodes().size(); ++i)
            flags.back().push_back(lattice->getNodes()[i]->flags());
    }

    const std::vector<DVect>& without = kept[0];
    ASSERT_FALSE(without.empty());
    for (const DVect& p : without) {
        ASSERT_TRUE(p.x() >= -10.0 && p.x() <= 0.0 && p.y() >= -4.0 && p.y() <= 4.0 && p.z() >= -6.0 && p.z() <= 0.0)
            << p.x() << " " << p.y() << " " << p.z();
    }
    for (quint64 f : flags[0]) {
        ASSERT_EQ(f & kOutside, 0u) << "a node kept inside the model box is not marked outside";
        ASSERT_EQ(f & Exclude::InSeam, 0u) << "no node of the finer domain is made without Voronoi connectivity";
    }

    // With Voronoi connectivity every candidate becomes a node; those the first run vetoed
    // are exactly the ones now marked as outside the model box or inside the finer domain.
    const std::vector<DVect>& with = kept[1];
    std::size_t j = 0;
    int inDomain = 0;
    int outside = 0;
    for (std::size_t i = 0; i < with.size(); ++i) {
        const bool vetoed = (flags[1][i] & (kOutside | Exclude::InSeam)) != 0;
        inDomain += (flags[1][i] & Exclude::InSeam) != 0;
        outside += (flags[1][i] & kOutside) != 0;
        if (vetoed) continue;
        ASSERT_LT(j, without.size());
        ASSERT_EQ(with[i], without[j]) << "node " << i;
        ++j;
    }
    EXPECT_EQ(j, without.size());
    EXPECT_GT(inDomain, 0);
    EXPECT_GT(outside, 0);
    // The marked nodes are those inside the domain's 3 x 3 x 2 m box, by the box test of the
    // geometry helpers.
    for (std::size_t i = 0; i < with.size(); ++i) {
        const bool inside = voduzavavedur::Util::checkInsideRectangularVolume(with[i], 0.0, 0.0, DVect(-5, 0, -3),
                                                                              3.0, 3.0, 2.0);
        ASSERT_EQ((flags[1][i] & Exclude::InSeam) != 0, inside) << "node " << i;
    }
}

TEST_F(LatticeArray, NodesOnAModelFaceAreInsideTheBox) {
    // One node per unit brick at (0, 0.5, 0.5): with a fill box 3 units long the nodes sit at
    // x = 0, 1, 2, 3; the model box ends at x = 2, so only the node at 3 lies outside it.
    Pbrick unit;
    PbrickRecord r;
    r.x = 0.0;
    r.y = 0.5;
    r.z = 0.5;
    r.radius = 0.25;
    unit.assign(DVect(0, 0, 0), DVect(1, 1, 1), {r});
    lattice->setBrick(unit);
    setBoxes(g, DVect(0, 0, 0), DVect(3, 0.9, 0.9));
    g.values().modelBoxMax = DVect(2, 1, 1);
    lattice->makeLatticeArray(g, 0, 1.0);
    ASSERT_EQ(lattice->getNodeCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Node* node = lattice->getNodes()[i];
        EXPECT_EQ(node->position(), DVect(i, 0.5, 0.5));
        EXPECT_EQ(node->flags() & kOutside, i == 3 ? kOutside : 0u) << i;
    }
    // Every node is filed in the bucket, under its index.
    lattice->nodeBucket().setUp(0.001, DVect(0, 0, 0), DVect(4, 1, 1));
    lattice->makeLatticeArray(g, 0, 1.0);
    std::int32_t found[16];
    EXPECT_EQ(lattice->nodeBucket().collectItemsInBox(DVect(2, 0.5, 0.5), 0.1, found, 16), 1);
    EXPECT_EQ(lattice->getNodes()[found[0]]->position(), DVect(2, 0.5, 0.5));
}

TEST_F(LatticeArray, RepeatedTilingsAreIdentical) {
    setBoxes(g, DVect(-4, -3, -2), DVect(4, 3, 2));
    lattice->makeLatticeArray(g, 1, 1.3);
    const std::vector<DVect> first = positionsOf(*lattice);
    lattice->makeLatticeArray(g, 1, 1.3);
    EXPECT_EQ(positionsOf(*lattice), first) << "the second tiling replaces the first node for node";
}

TEST_F(LatticeArray, ARebuiltLatticeTakesTheMemoryOfItsPredecessorInOrder) {
    // The second tiling frees the first's nodes and makes as many again: node i takes the
    // slot node i had, so the curve's order in memory survives the rebuild instead of coming
    // out backwards.
    setBoxes(g, DVect(-4, -3, -2), DVect(4, 3, 2));
    const auto addressesOf = [&] {
        std::vector<const Node*> out;
        const auto& nodes = lattice->getNodes();
        for (std::int64_t i = 0; i < nodes.size(); ++i) out.push_back(nodes[i]);
        return out;
    };
    lattice->makeLatticeArray(g, 1, 1.3);
    const std::vector<const Node*> first = addressesOf();
    ASSERT_GT(first.size(), 100u);
    lattice->makeLatticeArray(g, 1, 1.3);
    EXPECT_EQ(addressesOf(), first);
}

TEST_F(LatticeArray, CancelStopsAtTheFirstProgressStep) {
    setBoxes(g, DVect(0, 0, 0), DVect(10, 10, 10));
    facadetest::facade().setCanceled(true);
    try {
        lattice->makeLatticeArray(g, 0, 1.0);
        ADD_FAILURE() << "no cancel";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cancel by user"));
    }
    facadetest::facade().setCanceled(false);
    // 5 replicas along each axis, 125 in all: the percentage first moves at replica 3
    // (2 / 250 of the bar is not yet 1 %, 3 / 250 is), so two replicas were filled.
    const int perReplica = shippedBrick().inBoxCount();
    EXPECT_GE(lattice->getNodeCount(), 2 * perReplica);
    EXPECT_LT(lattice->getNodeCount(), 3 * perReplica);
}

TEST(GlobalExclusion, VoronoiBoxBoundsBelongToTheBox) {
    Global g(nullptr);
    g.values().voronoiBox = {-2, 1, -3, 3, -4, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        DVect point;
        int excluded;
    };
    const Case cases[] = {
        {"inside", {0, 0, -1}, 0},
        {"on the lower x face", {-2, 0, -1}, 0},
        {"on the upper z face and the upper y face", {0, 3, 0}, 0},
        {"just below the lower x face", {-2.000001, 0, -1}, 1},
        {"just above the upper y face", {0, 3.000001, -1}, 1},
        {"just above the upper z face", {0, 0, 1e-9}, 1},
        {"NaN x", {nan, 0, -1}, 1},
        {"NaN z", {0, 0, nan}, 1},
    };
    for (const Case& c : cases) {
        quint64 flags = 0;
        EXPECT_EQ(g.isExcluded(c.point, flags, 1.0, nullptr), c.excluded) << c.name;
        EXPECT_EQ(flags, 0u) << c.name << ": no region, no bits";
    }
}

TEST(GlobalExclusion, RegionsMarkAndVetoByOwner) {
    ModelData model;
    model.modelType = ModelData::CubeModel;
    model.length = 10.0;
    model.width = 8.0;
    model.height = 6.0;
    model.modelResolution = 50.0;
    model.useVoronoi = true;
    ResolutionSpecification d;
    d.originEast = -5.0;
    d.originUp = -3.0;
    d.seamType = ResolutionSpecification::ClosedVolume;
    d.shape = ResolutionSpecification::Rectangular;
    d.thickness = 2.0;
    d.length = 3.0;
    d.width = 3.0;
    d.localResolution = 20.0;
    std::vector<ResolutionSpecification> domains{d};
    Global g(nullptr);
    g.setResolution(0.5);
    g.setUpModelBox(&model, domains);
    const ResolutionSpecification* own = &domains[0];
    int other = 0;
    struct Case {
        const char* name;
        DVect point;
        const void* owner;
        int excluded;
        quint64 flags;
    };
    const Case cases[] = {
        {"inside, away from everything", {-8, 2, -5}, nullptr, 0, 0},
        {"beyond the upper x face of the model", {0.1, 2, -5}, nullptr, 1, 0},
        {"inside the finer domain, no owner", {-5, 0, -3}, nullptr, 1, Exclude::InSeam},
        {"inside the finer domain, its own owner", {-5, 0, -3}, own, 0, Exclude::InSeam},
        {"inside the finer domain, another owner", {-5, 0, -3}, &other, 1, Exclude::InSeam},
        {"in the band of the top face", {-8, 2, -0.1}, nullptr, 0, Exclude::FixedAll},
        {"in the band of the top face, other owner", {-8, 2, -0.1}, &other, 0, Exclude::FixedAll},
    };
    for (const Case& c : cases) {
        quint64 flags = 0;
        EXPECT_EQ(g.isExcluded(c.point, flags, 1.0, c.owner), c.excluded) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
}

TEST(GlobalLattice, OwnsReplacesAndReleasesTheLattice) {
    kavoro::BlockMemory& pool = Node::pool();
    const std::size_t before = pool.bytesInUse();
    {
        Global g(nullptr);
        EXPECT_EQ(g.L(), nullptr);
        Lattice* first = g.createLattice();
        EXPECT_EQ(g.lattice(), first);
        EXPECT_EQ(g.L(), static_cast<voduzavavedur::ILattice*>(first));
        first->setBrick(shippedBrick());
        setBoxes(g, DVect(0, 0, 0), DVect(1, 1, 1));
            first->makeLatticeArray(g, 0, 1.0);
        ASSERT_GT(first->getNodeCount(), 0);
        EXPECT_GT(pool.bytesInUse(), before);

        Lattice* second = g.createLattice();
        EXPECT_EQ(g.lattice(), second);
        EXPECT_EQ(pool.bytesInUse(), before) << "the replaced lattice returned its nodes";
        second->setBrick(shippedBrick());
        second->makeLatticeArray(g, 0, 1.0);
        EXPECT_GT(pool.bytesInUse(), before);
    }
    EXPECT_EQ(pool.bytesInUse(), before) << "the model's teardown returned the nodes";
}

}  // namespace latticearray_test
