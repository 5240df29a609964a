// Springs between lattice nodes: by distance, checked against a brute-force search over all
// node pairs, and by shared Voronoi faces, checked against the geometry of a Voronoi face, the
// closed-form cells of a body-centred cubic packing and an independent tessellation.

#include "driver/global.h"
#include "facadetesting.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <gtest/gtest.h>

#include <voro++.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace latticesprings_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::Pbrick;
using voduzavavedur::PbrickRecord;
using voduzavavedur::SpringML;

constexpr quint64 kOutside = quint64(1) << 45;
constexpr quint64 kExcavated = quint64(1) << 30;
// Default lattice constant 14: the search distance in node spacings.
constexpr double kDistanceFactor = 1.2874;

const Pbrick& shippedBrick() {
    static const Pbrick brick = [] {
        Pbrick b;
        b.load(QStringLiteral("/nonexistent-folder"));
        return b;
    }();
    return brick;
}

struct SpringRow {
    std::int64_t id, end1, end2;
    double area;
    DVect contact;
    bool operator==(const SpringRow& o) const {
        return id == o.id && end1 == o.end1 && end2 == o.end2 && area == o.area && contact == o.contact;
    }
};

std::vector<SpringRow> springsOf(const Lattice& lattice) {
    std::vector<SpringRow> rows;
    for (const SpringML* s : lattice.getSprings())
        rows.push_back({s->id(), s->end1(), s->end2(), s->faceArea(), s->contactPoint()});
    return rows;
}

std::vector<DVect> positionsOf(const Lattice& lattice) {
    std::vector<DVect> out;
    for (std::int64_t i = 0; i < lattice.getNodes().size(); ++i) out.push_back(lattice.getNodes()[i]->position());
    return out;
}

// Sorted (lower, higher) end pairs of the springs; fails the test at a spring that joins a node
// to itself or is given with its ends the wrong way round.
std::vector<std::pair<std::int64_t, std::int64_t>> pairsOf(const Lattice& lattice) {
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    for (const SpringML* s : lattice.getSprings()) {
        EXPECT_LT(s->end1(), s->end2()) << "spring " << s->id();
        pairs.emplace_back(s->end1(), s->end2());
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

class SpringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        lattice = g.createLattice();
        model.modelResolution = 20.0;
    }

    // Fills the lattice box [lo, hi] with replicas of brick at node spacing resolution, with a
    // node bucket wide enough for the replica the tiling adds beyond hi.
    void tile(const Pbrick& brick, double brickSpacing, double resolution, const DVect& lo, const DVect& hi) {
        g.setResolution(resolution);
        model.modelResolution = resolution * 100.0;
        lattice->setBrick(brick);
        const double scale = resolution / brickSpacing;
        const DVect replica = (brick.boxMax() - brick.boxMin()) * scale;
        lattice->nodeBucket().setUp(resolution * resolution * resolution, lo - replica, hi + replica * 2.0);
        lattice->makeLatticeArray(g, 0, scale);
    }

    // Distance springs: the model, lattice and fill boxes are all [lo, hi].
    void tileShipped(const DVect& lo, const DVect& hi, double resolution) {
        auto& v = g.values();
        v.useVoronoi = false;
        v.modelBoxMin = v.latticeBoxMin = lo;
        v.modelBoxMax = v.latticeBoxMax = hi;
        v.voronoiBox = {-1e6, 1e6, -1e6, 1e6, -1e6, 1e6};
        tile(shippedBrick(), 0.2, resolution, lo, hi);
    }

    Global g{nullptr};
    Lattice* lattice = nullptr;
    ModelData model;
};

using LatticeSprings = SpringsTest;
using VoronoiSprings = SpringsTest;

TEST_F(LatticeSprings, JoinExactlyThePairsCloserThanTheSearchDistance) {
    const double r = 0.2;
    tileShipped(DVect(0, 0, 0), DVect(1.6, 1.4, 1.2), r);
    // Some excavated nodes: the pairs they belong to must be left out.
    auto& nodes = lattice->getNodes();
    for (std::int64_t i = 0; i < nodes.size(); i += 37) nodes[i]->setFlags(nodes[i]->flags() | kExcavated);
    ASSERT_TRUE(lattice->addLatticeSprings(g, model));

    const std::vector<DVect> p = positionsOf(*lattice);
    const double d = r * kDistanceFactor;
    std::vector<std::pair<std::int64_t, std::int64_t>> expected;
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            if ((nodes[i]->flags() | nodes[j]->flags()) & kExcavated) continue;
            if ((p[j] - p[i]).mag() < d) expected.emplace_back(i, j);
        }
    const auto made = pairsOf(*lattice);
    EXPECT_EQ(made.size(), expected.size());
    EXPECT_TRUE(made == expected) << "the springs are not exactly the brute-force pairs";
    // The packing gives each node about ten neighbours within the distance: about five springs
    // per node, fewer at the faces of the small block.
    EXPECT_GT(double(made.size()) / double(p.size()), 3.0);
    EXPECT_LT(double(made.size()) / double(p.size()), 6.0);

    // Numbered 1, 2, ... in list order, grouped by first end; the counter is the next number.
    const auto rows = springsOf(*lattice);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].id, std::int64_t(k) + 1);
        if (k > 0) {
            ASSERT_LE(rows[k - 1].end1, rows[k].end1);
        }
    }
    EXPECT_EQ(lattice->springCounter(), int(rows.size()) + 1);

    // Every spring is filed once in the spring cell space.
    std::size_t filed = 0;
    for (std::int32_t c = 0; c < lattice->springCells().cellCount(); ++c) filed += lattice->springCells().cell(c).size();
    EXPECT_EQ(filed, rows.size());
}

TEST_F(LatticeSprings, DistanceEdgesExcavationAndCoincidentNodes) {
    // Resolution 1 m: the search distance is exactly 1.2874 m.
    struct Case {
        const char* name;
        std::vector<DVect> points;
        std::vector<quint64> flags;
        int springs;             // -1: the call fails
        const char* message;
    };
    const Case cases[] = {
        {"exactly the distance apart", {{0, 0, 0}, {kDistanceFactor, 0, 0}}, {0, 0}, 0, ""},
        {"just within the distance", {{0, 0, 0}, {0, 1.2873, 0}}, {0, 0}, 1, ""},
        {"one end excavated", {{0, 0, 0}, {0, 0, 1}}, {kExcavated, 0}, 0, ""},
        {"three nodes in a row", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 0}, 2, ""},
        {"coincident pair apart from the rest", {{0, 0, 0}, {3, 3, 3}, {3, 3, 3}}, {0, 0, 0}, -1, "Coincident nodes!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lattice = g.createLattice();
        g.setResolution(1.0);
        lattice->nodeBucket().setUp(1.0, DVect(-1, -1, -1), DVect(4, 4, 4));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            auto* node = new Node;
            node->writablePosition() = c.points[i];
            node->setFlags(c.flags[i]);
            lattice->getNodes().append(node);
            lattice->nodeBucket().addItem(std::int32_t(i), c.points[i]);
        }
        if (c.springs < 0) {
            try {
                lattice->addLatticeSprings(g, model);
                ADD_FAILURE() << "no failure";
            } catch (const kavoro::Exception& e) {
                EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
            }
            continue;
        }
        lattice->addLatticeSprings(g, model);
        EXPECT_EQ(lattice->getSpringCount(), c.springs);
        EXPECT_EQ(lattice->springCounter(), c.springs + 1);
    }
}

TEST_F(LatticeSprings, RepeatableAndReturnedToThePool) {
    kavoro::BlockMemory& pool = SpringML::pool();
    const std::size_t before = pool.bytesInUse();
    tileShipped(DVect(-1, 0, 0), DVect(0, 1, 1), 0.2);
    lattice->addLatticeSprings(g, model);
    const auto first = springsOf(*lattice);
    ASSERT_FALSE(first.empty());
    EXPECT_GT(pool.bytesInUse(), before);

    lattice = g.createLattice();
    EXPECT_EQ(pool.bytesInUse(), before) << "the replaced lattice returned its springs";
    tileShipped(DVect(-1, 0, 0), DVect(0, 1, 1), 0.2);
    lattice->addLatticeSprings(g, model);
    EXPECT_TRUE(springsOf(*lattice) == first) << "a second build differs";
}

TEST_F(LatticeSprings, CancelStopsTheBuild) {
    tileShipped(DVect(0, 0, 0), DVect(1, 1, 1), 0.2);
    facadetest::facade().setCanceled(true);
    try {
        lattice->addLatticeSprings(g, model);
        ADD_FAILURE() << "no cancel";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cancel by user!"));
    }
    facadetest::facade().setCanceled(false);
}

// A body-centred cubic packing of unit cell 1: every cell is a truncated octahedron with six
// square faces of area 1/8 towards the neighbours 1 apart and eight regular hexagons of side
// 1 / (2 sqrt 2), area 3 sqrt 3 / 16, towards those sqrt 3 / 2 apart; the shared faces are
// centred on the midpoints.
TEST_F(VoronoiSprings, BodyCentredCubicCellsAndOutsideNodes) {
    PbrickRecord corner;
    corner.radius = 0.25;
    PbrickRecord centre = corner;
    centre.x = centre.y = centre.z = 0.5;
    Pbrick bcc;
    bcc.assign(DVect(0, 0, 0), DVect(1, 1, 1), {corner, centre});
    auto& v = g.values();
    v.useVoronoi = true;
    v.voronoiBox = {0, 7, 0, 7, 0, 7};
    // The container cuts off the outermost nodes; every node inside the model box keeps all
    // fourteen neighbours inside the container, so its cell is whole.
    v.latticeBoxMin = DVect(0.9, 0.9, 0.9);
    v.latticeBoxMax = DVect(6.6, 6.6, 6.6);
    v.modelBoxMin = DVect(1.9, 1.9, 1.9);
    v.modelBoxMax = DVect(5.1, 5.1, 5.1);
    tile(bcc, 1.0, 1.0, DVect(0, 0, 0), DVect(7, 7, 7));

    std::vector<DVect> inside;
    for (std::int64_t i = 0; i < lattice->getNodes().size(); ++i)
        if ((lattice->getNodes()[i]->flags() & kOutside) == 0) inside.push_back(lattice->getNodes()[i]->position());
    ASSERT_EQ(inside.size(), 4u * 4 * 4 + 3 * 3 * 3);
    ASSERT_GT(lattice->getNodeCount(), int(inside.size()));

    lattice->addVoronoiSprings(g, model);
    EXPECT_EQ(positionsOf(*lattice), inside) << "the inside nodes stay, in their order";

    // Pairs of inside nodes at either neighbour distance, found by distance alone.
    const double square = 1.0 / 8.0;
    const double hexagon = 3.0 * std::sqrt(3.0) / 16.0;
    std::map<std::pair<std::int64_t, std::int64_t>, double> expected;
    const auto count = static_cast<std::int64_t>(inside.size());
    for (std::int64_t i = 0; i < count; ++i)
        for (std::int64_t j = i + 1; j < count; ++j) {
            const double dist = (inside[std::size_t(j)] - inside[std::size_t(i)]).mag();
            if (std::abs(dist - 1.0) < 1e-9) expected[{i, j}] = square;
            if (std::abs(dist - std::sqrt(3.0) / 2.0) < 1e-9) expected[{i, j}] = hexagon;
        }
    const auto pairs = pairsOf(*lattice);
    ASSERT_EQ(pairs.size(), expected.size());
    EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end()) << "a pair has two springs";
    const auto rows = springsOf(*lattice);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const SpringRow& s = rows[k];
        ASSERT_EQ(s.id, std::int64_t(k));
        const auto it = expected.find({s.end1, s.end2});
        ASSERT_NE(it, expected.end()) << "spring " << s.id << " joins nodes that are no face neighbours";
        EXPECT_NEAR(s.area, it->second, 1e-9) << "spring " << s.id;
        const DVect mid = (inside[s.end1] + inside[s.end2]) * 0.5;
        EXPECT_NEAR((s.contact - mid).mag(), 0.0, 1e-9) << "spring " << s.id;
    }
    EXPECT_EQ(lattice->springCounter(), int(rows.size()));

    // The node bucket now covers the model box and finds the renumbered nodes.
    std::int32_t found[1000];
    const int n = lattice->nodeBucket().collectItemsInBox(inside[10], 0.01, found, 1000);
    EXPECT_EQ(std::count(found, found + n, 10), 1);
}

// An irregular packing whose nodes all lie inside the model box: no node goes, and every face
// of an independent tessellation is a spring with the same area seen from either side.
TEST_F(VoronoiSprings, IrregularPackingMatchesAnIndependentTessellation) {
    const double r = 0.2;
    auto& v = g.values();
    v.useVoronoi = true;
    v.voronoiBox = {0, 1, 0, 1, 0, 1};
    // One replica (2.5 m at this spacing) reaches beyond the fill box; the boxes hold all of it.
    v.modelBoxMin = v.latticeBoxMin = DVect(-0.5, -0.5, -0.5);
    v.modelBoxMax = v.latticeBoxMax = DVect(3, 3, 3);
    tile(shippedBrick(), 0.2, r, DVect(0, 0, 0), DVect(1, 1, 1));
    const std::vector<DVect> p = positionsOf(*lattice);
    ASSERT_GT(p.size(), 500u);

    kavoro::BlockMemory& pool = SpringML::pool();
    const std::size_t before = pool.bytesInUse();
    lattice->addVoronoiSprings(g, model);
    EXPECT_EQ(positionsOf(*lattice), p) << "no node was outside, none may go";
    const auto rows = springsOf(*lattice);
    ASSERT_GT(rows.size(), 4 * p.size());
    // The springs follow the node numbering, so that a node's springs lie together in the list.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const SpringRow& a, const SpringRow& b) { return a.end1 < b.end1; }));

    // A point of a shared face is as far from both nodes and no nearer to any other node.
    std::map<std::pair<std::int64_t, std::int64_t>, double> areaOf;
    for (const SpringRow& s : rows) {
        ASSERT_LT(s.end1, s.end2);
        ASSERT_TRUE(areaOf.emplace(std::make_pair(s.end1, s.end2), s.area).second) << "duplicate pair";
        const double da = (s.contact - p[s.end1]).mag();
        ASSERT_NEAR(da, (s.contact - p[s.end2]).mag(), 1e-9 * r) << "spring " << s.id;
        for (const DVect& q : p) ASSERT_GE((s.contact - q).mag(), da - 1e-9 * r) << "spring " << s.id;
    }

    // The test's own tessellation on another block grid.
    voro::container cells(-0.5, 3, -0.5, 3, -0.5, 3, 5, 5, 5, false, false, false, 8);
    for (std::size_t i = 0; i < p.size(); ++i) cells.put(int(i), p[i].x(), p[i].y(), p[i].z());
    voro::voronoicell_neighbor cell;
    voro::c_loop_all loop(cells);
    std::vector<int> neighbours;
    std::vector<double> areas;
    int checkedFaces = 0;
    ASSERT_TRUE(loop.start());
    do {
        ASSERT_TRUE(cells.compute_cell(cell, loop));
        const std::int64_t b = loop.pid();
        cell.neighbors(neighbours);
        cell.face_areas(areas);
        for (std::size_t f = 0; f < neighbours.size(); ++f) {
            const std::int64_t a = neighbours[f];
            // A face of negligible area may be seen from one side only.
            if (a < 0 || areas[f] < 1e-9 * r * r) continue;
            const auto it = areaOf.find({std::min(a, b), std::max(a, b)});
            ASSERT_NE(it, areaOf.end()) << "no spring for the face of " << a << " and " << b;
            ASSERT_NEAR(it->second, areas[f], 1e-9 * r * r) << a << " " << b;
            ++checkedFaces;
        }
    } while (loop.inc());
    EXPECT_GE(checkedFaces, int(2 * rows.size()) - 20) << "both sides of nearly every face were checked";

    lattice = g.createLattice();
    EXPECT_EQ(pool.bytesInUse(), before) << "the replaced lattice returned its springs";
}

TEST_F(VoronoiSprings, RepeatableAndCancelKeepsTheNodes) {
    auto& v = g.values();
    v.useVoronoi = true;
    v.voronoiBox = {0, 1, 0, 1, 0, 1};
    v.latticeBoxMin = DVect(0.1, 0.1, 0.1);
    v.latticeBoxMax = DVect(1.8, 1.8, 1.8);
    v.modelBoxMin = DVect(0.3, 0.3, 0.3);
    v.modelBoxMax = DVect(1.5, 1.5, 1.5);
    std::vector<SpringRow> runs[2];
    std::vector<DVect> kept[2];
    for (int run = 0; run < 2; ++run) {
        lattice = g.createLattice();
        tile(shippedBrick(), 0.2, 0.2, DVect(0, 0, 0), DVect(1, 1, 1));
        lattice->addVoronoiSprings(g, model);
        runs[run] = springsOf(*lattice);
        kept[run] = positionsOf(*lattice);
    }
    ASSERT_FALSE(runs[0].empty());
    EXPECT_TRUE(runs[0] == runs[1]) << "a second build differs";
    EXPECT_EQ(kept[0], kept[1]);

    lattice = g.createLattice();
    tile(shippedBrick(), 0.2, 0.2, DVect(0, 0, 0), DVect(1, 1, 1));
    const int nodes = lattice->getNodeCount();
    facadetest::facade().setCanceled(true);
    try {
        lattice->addVoronoiSprings(g, model);
        ADD_FAILURE() << "no cancel";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cancel by user!"));
    }
    facadetest::facade().setCanceled(false);
    EXPECT_EQ(lattice->getNodeCount(), nodes) << "a cancelled build deletes no node";
}

}  // namespace latticesprings_test
