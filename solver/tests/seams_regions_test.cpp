// Seam and finer-domain nodes and their springs.  Node sets are checked against the region
// shapes worked out by hand and against the brick's node density scaled by the resolution
// ratio; springs against a brute-force search over every node pair.

#include "buildfixture.h"
#include "debugcapture.h"

#include "geometry/exclusion.h"
#include "lattice-build/latticecellspace.h"
#include "lattice/ispringmodel.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace seams_regions_test {

using buildtest::BuiltModel;
using buildtest::kNeighbourFactor;
using kavoro::DVect;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::ResolutionSpecification;
using voduzavavedur::Seam;
using voduzavavedur::SpringML;

// Layer values tell the node kinds apart: -1 is an array node, a small number is an index into
// model.seams, and kDomainBase + i is a node of domains[i]. So kDomainBase + 2 takes its
// resolution from domains[2].
constexpr std::int32_t kDomainBase = 1000000;
constexpr std::uint64_t kOutside = std::uint64_t(1) << 45;

using Pair = std::pair<std::int64_t, std::int64_t>;

// Median distance from each of the given nodes to its nearest other node of the same set.
double medianNearestDistance(const Lattice& lattice, const std::vector<std::int64_t>& set) {
    // Compares each node with all the others, so the cost grows with the square of the set. The
    // set must not be empty, because the last line indexes nearest; a single node would give
    // 1e300.
    std::vector<double> nearest;
    const auto& nodes = lattice.getNodes();
    for (std::int64_t a : set) {
        double best = 1e300;
        for (std::int64_t b : set)
            if (a != b) best = std::min(best, (nodes[a]->position() - nodes[b]->position()).mag());
        nearest.push_back(best);
    }
    std::sort(nearest.begin(), nearest.end());
    // The median is hardly moved by the few nodes at the rim of the set whose true nearest
    // neighbour was left out of it. With an even count it takes the upper of the two middle
    // values, so nearest[2] of four.
    return nearest[nearest.size() / 2];
}

// Nodes per cubic metre of the brick tiled at node spacing resolution (m): the brick's
// in-box records over the volume of one replica.
double brickDensity(double resolution) {
    const voduzavavedur::Pbrick& brick = buildtest::shippedBrick();
    int inBox = 0;
    // Counts the records with no flags at all or with bit 0 set; a record with other bits but not
    // bit 0 is left out, so that the count fits the volume of a single replica.
    for (const voduzavavedur::PbrickRecord& r : brick.records())
        if (r.flags == 0 || (r.flags & 1) != 0) ++inBox;
    // The brick is scaled evenly in all three directions, so density goes with the inverse cube of
    // the spacing: brickDensity(0.05) is eight times brickDensity(0.1).
    const DVect edge = (brick.boxMax() - brick.boxMin()) * (resolution / buildtest::kBrickSpacing);
    return inBox / (edge.x() * edge.y() * edge.z());
}

// The seam of a model: a closed volume or a plane with its own resolution (cm).
Seam* addSeam(voduzavavedur::ModelData& model, int type, int shape, const DVect& origin, double thickness,
              double length, double width, double resolutionCm) {
    // The model keeps a raw pointer. Tests that reuse the model therefore delete its seams before
    // they clear the list.
    auto* seam = new Seam;
    seam->setSeamType(type);
    seam->setShape(shape);
    seam->setOrigin(origin);
    seam->setThickness(thickness);
    seam->setLength(length);
    // For a cylinder the width is the angle of the sector in degrees (360 is the full cylinder),
    // while thickness is its diameter and length runs along its axis.
    seam->setWidth(width);
    // Without this the seam counts as being on the model's own resolution and createSeamNodes
    // makes no nodes for it, whatever setResolution was given.
    seam->setUsesDefaultResolution(false);
    seam->setResolution(resolutionCm);
    model.seams.push_back(seam);
    return seam;
}

// A cube whose origin is not its centre: it is centred on the origin along x and z but starts at
// the origin along y. Origin (-0.6, -0.2, -0.6) with size 0.4 gives x and z from -0.8 to -0.4 and
// y from -0.2 to 0.2.
ResolutionSpecification boxDomain(const DVect& origin, double size, double resolutionCm) {
    ResolutionSpecification d;
    d.seamType = ResolutionSpecification::ClosedVolume;
    d.shape = ResolutionSpecification::Rectangular;
    d.originEast = origin.x();
    d.originNorth = origin.y();
    d.originUp = origin.z();
    d.thickness = d.length = d.width = size;
    d.localResolution = resolutionCm;
    return d;
}

// Springs whose pairs the brute force expects: every pair with at least one region node
// closer than the limit its two layers give.  radius(layer) answers -1 for a non-region node.
template <class Radius>
std::set<Pair> bruteForcePairs(const Lattice& lattice, double arrayRadius, double s, Radius radius) {
    std::set<Pair> pairs;
    const auto& nodes = lattice.getNodes();
    const std::int64_t n = nodes.size();
    for (std::int64_t a = 0; a < n; ++a) {
        const std::int32_t la = nodes[a]->storedLayerValue();
        // The two ends' radii are looked up by layer, so the caller's lambda decides which layers
        // count as regions and at what spacing.
        const double ra = radius(la);
        for (std::int64_t b = a + 1; b < n; ++b) {
            const std::int32_t lb = nodes[b]->storedLayerValue();
            const double rb = radius(lb);
            // Pairs of two non-region nodes belong to the array's own springs, which the region
            // passes do not make again.
            if (ra < 0.0 && rb < 0.0) continue;
            const double va = ra < 0.0 ? arrayRadius : ra;
            const double vb = rb < 0.0 ? arrayRadius : rb;
            // Ends in one layer use that layer's radius; ends in different layers use the sum over
            // 1.9, a little more than the mean. Radii 0.1 f and 0.05 f give about 0.0789 f where
            // the mean is 0.075 f. Two seams of equal resolution still count as different layers.
            const double limit = la == lb ? va * s : (va + vb) / 1.9 * s;
            if ((nodes[b]->position() - nodes[a]->position()).mag() < limit) pairs.insert({a, b});
        }
    }
    return pairs;
}

// Collects the springs from firstSpring on, so a caller can leave out those that were there before
// the pass under test. The ends must come in ascending order, because bruteForcePairs stores its
// pairs with the lower index first and the two sets are compared directly.
std::set<Pair> pairsFrom(const Lattice& lattice, qsizetype firstSpring) {
    std::set<Pair> pairs;
    const auto& springs = lattice.getSprings();
    for (qsizetype i = firstSpring; i < springs.size(); ++i) {
        EXPECT_LT(springs[i]->end1(), springs[i]->end2());
        // A set would silently swallow a pair joined twice, so the result of the insertion is
        // checked here.
        EXPECT_TRUE(pairs.insert({springs[i]->end1(), springs[i]->end2()}).second) << "pair joined twice";
    }
    return pairs;
}

class RegionNodes : public BuiltModel {};

// The domain must be in the list before the build, which leaves its box free of array nodes.
// createVarResNodes then appends its nodes behind the array nodes, so the index arrayNodes
// separates the two groups.
TEST_F(RegionNodes, DomainBoxIsFilledAtItsResolutionAndTheArrayLeavesIt) {
    // Box of 0.4 m: x in [-0.8, -0.4] (strike), y in [-0.2, 0.2] (down the horizontal dip
    // line from the centre), z in [-0.8, -0.4] (thickness about the centre).
    domains.push_back(boxDomain(DVect(-0.6, -0.2, -0.6), 0.4, 5.0));
    build(0.1, 1.2, 1.2, 1.2, false);
    const DVect lo(-0.8, -0.2, -0.8), hi(-0.4, 0.2, -0.4);
    // Read after the build, when the domain already has its exclusion region. The fill has to drop
    // exactly that one.
    const int regionsBefore = g.excludes().count();

    // The 3 is the material index that the new nodes must carry, chosen different from 0 so that a
    // value left at its default would show.
    ASSERT_TRUE(lattice->createVarResNodes(g, model, 3, domains));
    EXPECT_EQ(g.excludes().count(), regionsBefore - 1) << "the filled domain's region is dropped";

    // A positive tolerance widens the box on all sides and a negative one shrinks it.
    auto inBox = [&](const DVect& p, double tol) {
        for (int a = 0; a < 3; ++a)
            if (p[a] < lo[a] - tol || p[a] > hi[a] + tol) return false;
        return true;
    };
    std::vector<std::int64_t> fine, coarse;
    for (std::int64_t i = 0; i < nodeCount(); ++i) {
        const Node& nd = node(i);
        if (i < arrayNodes) {
            EXPECT_FALSE(inBox(nd.position(), 0.0)) << "array node " << i << " left inside the domain";
            // Takes array nodes from a shell between 0.1 and 0.3 m outside the box, for example x
            // from -1.1 to -0.9. Nodes right at the cut are left out because some of their
            // neighbours were removed with the box's contents.
            if (inBox(nd.position(), 0.3) && !inBox(nd.position(), 0.1)) coarse.push_back(i);
            continue;
        }
        EXPECT_TRUE(inBox(nd.position(), 1e-12)) << i;
        EXPECT_EQ(nd.storedLayerValue(), kDomainBase);
        // The factor is the domain's spacing over the model's: 5 cm over 10 cm.
        EXPECT_DOUBLE_EQ(nd.resolutionFactor(), 0.5);
        EXPECT_EQ(nd.materialIndex(), 3);
        EXPECT_EQ(nd.flags() & kOutside, 0u);
        // Keeps the nodes at least 0.1 m inside the faces, that is the inner cube of 0.2 m side,
        // so that missing neighbours across the border don't stretch the nearest distances.
        if (inBox(nd.position(), -0.1)) fine.push_back(i);
    }
    const double made = double(nodeCount() - arrayNodes);
    // 0.064 is the volume of the box, 0.4 m cubed. The 5 % allows for the box cutting through
    // replicas of the brick.
    EXPECT_NEAR(made / (brickDensity(0.05) * 0.064), 1.0, 0.05) << made << " domain nodes";
    ASSERT_GT(fine.size(), 10u);
    ASSERT_GT(coarse.size(), 10u);
    // Both groups come from the same brick at different scales, so their nearest distances must
    // stand in the ratio of the spacings, 0.05 to 0.1.
    EXPECT_NEAR(medianNearestDistance(*lattice, fine) / medianNearestDistance(*lattice, coarse), 0.5, 0.05);
}

TEST_F(RegionNodes, NestedDomainsFillCoarsestFirstAndStayApart) {
    // The initialisation sorts the domains finest first; the outer, coarser box is filled first
    // while the inner domain's region still keeps its nodes out of the inner box.
    domains.push_back(boxDomain(DVect(-0.6, -0.3, -0.6), 0.6, 5.0));
    domains.push_back(boxDomain(DVect(-0.6, -0.1, -0.6), 0.2, 2.5));
    build(0.1, 1.2, 1.2, 1.2, false);
    // The domains went in coarse first, so this shows that the build has reordered them. The layer
    // checks below depend on it: the inner box is now domain 0 and the outer one domain 1.
    ASSERT_EQ(domains.front().localResolution, 2.5);
    ASSERT_TRUE(lattice->createVarResNodes(g, model, 0, domains));

    auto inCube = [](const DVect& p, const DVect& lo, double size) {
        for (int a = 0; a < 3; ++a)
            if (p[a] < lo[a] || p[a] > lo[a] + size) return false;
        return true;
    };
    // Lower corners worked out from the origins: centred in x and z, starting at the origin in y.
    // The inner box is x from -0.7 to -0.5 and y from -0.1 to 0.1.
    const DVect innerLo(-0.7, -0.1, -0.7);
    const DVect outerLo(-0.9, -0.3, -0.9);
    std::int64_t inner = 0, outer = 0;
    // Starts at the highest layer that can occur, so the first node passes and any later rise in
    // the layer value fails.
    std::int32_t previous = kDomainBase + 1;
    for (std::int64_t i = arrayNodes; i < nodeCount(); ++i) {
        const std::int32_t layer = node(i).storedLayerValue();
        // Appended from the last domain of the list to the first.
        EXPECT_LE(layer, previous) << i;
        previous = layer;
        const DVect& p = node(i).position();
        if (layer == kDomainBase + 1) {
            ++outer;
            EXPECT_TRUE(inCube(p, outerLo, 0.6)) << i;
            EXPECT_FALSE(inCube(p, innerLo, 0.2)) << "outer node " << i << " inside the inner domain";
        } else {
            ++inner;
            EXPECT_EQ(layer, kDomainBase);
            EXPECT_TRUE(inCube(p, innerLo, 0.2)) << i;
        }
    }
    EXPECT_NEAR(double(inner) / (brickDensity(0.025) * 0.008), 1.0, 0.05);
    // The outer domain fills its cube less the inner one: 0.6 cubed is 0.216, 0.2 cubed is 0.008,
    // which leaves 0.208 cubic metres.
    EXPECT_NEAR(double(outer) / (brickDensity(0.05) * (0.216 - 0.008)), 1.0, 0.05);
}

TEST_F(RegionNodes, DomainNoFinerThanTheModelIsSkipped) {
    // 10 cm equals the model spacing of 0.1 m. Equal is already not finer, so the call must return
    // false, add nothing and keep the exclusion region.
    domains.push_back(boxDomain(DVect(-0.6, -0.2, -0.6), 0.4, 10.0));
    build(0.1, 1.2, 1.2, 1.2, false);
    const int regionsBefore = g.excludes().count();
    EXPECT_FALSE(lattice->createVarResNodes(g, model, 0, domains));
    EXPECT_EQ(nodeCount(), arrayNodes);
    EXPECT_EQ(g.excludes().count(), regionsBefore);
}

TEST_F(RegionNodes, SeamLayerGetsNodesAtItsResolutionInsideTheBand) {
    build(0.1, 1.2, 1.2, 1.2, false);
    // A plane at z = -0.6 with thickness 0.2 gives a band from -0.7 to -0.5. The nodes must lie
    // strictly inside it.
    Seam* seam = addSeam(model, Seam::InfinitePlane, 0, DVect(0.0, 0.0, -0.6), 0.2, 0.0, 0.0, 5.0);
    ASSERT_TRUE(lattice->createSeamNodes(g, model));

    double top = -1e300;
    for (std::int64_t i = arrayNodes; i < nodeCount(); ++i) {
        const Node& nd = node(i);
        EXPECT_LT(std::abs(nd.position().z() + 0.6), 0.1) << i;
        EXPECT_EQ(nd.storedLayerValue(), 0);
        // createSeamNodes leaves the material at 0; here no seam property pass has run that would
        // set the seam's own material.
        EXPECT_EQ(nd.materialIndex(), 0);
        EXPECT_DOUBLE_EQ(nd.resolutionFactor(), 0.5);
        top = std::max(top, nd.position().z());
    }
    // The seam keeps the height of its highest node, not the geometric top at -0.5. Exact equality
    // is right because the value is one of the node coordinates and not a new calculation.
    EXPECT_EQ(seam->getTopElevation(), top);
    // The band crosses the model box; the rollers keep nodes out beyond its faces.
    const auto& v = g.values();
    const DVect box = v.modelBoxMax - v.modelBoxMin;
    // The layer has no length or width of its own, so its volume is the model box's ground area
    // times the thickness of 0.2 m.
    const double expected = brickDensity(0.05) * box.x() * box.y() * 0.2;
    EXPECT_NEAR(double(nodeCount() - arrayNodes) / expected, 1.0, 0.05);
}

TEST_F(RegionNodes, SeamResolutionMustLieWithinAFactorOfTheSpacing) {
    build(0.1, 0.6, 0.6, 0.6, false);
    struct Row {
        double resolutionCm;
        bool accepted;
    };
    // Spacing 10 cm: at most 50 cm, at least 0.5 cm.  An excavation-type seam makes no nodes,
    // so only the check runs.
    for (const Row& row : {Row{50.0, true}, Row{50.01, false}, Row{0.51, true}, Row{0.49, false}}) {
        for (Seam* s : model.seams) delete s;
        model.seams.clear();
        addSeam(model, Seam::Excavation, 0, DVect(), 0.1, 0.1, 0.1, row.resolutionCm);
        if (row.accepted) {
            // False means that no nodes were made, not that the seam was refused; a refusal is
            // thrown as an exception.
            EXPECT_FALSE(lattice->createSeamNodes(g, model)) << row.resolutionCm;
        } else {
            try {
                lattice->createSeamNodes(g, model);
                ADD_FAILURE() << row.resolutionCm << " accepted";
            } catch (const kavoro::Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Unreasonable seam resolution"));
            }
        }
    }
    // A seam on the model's own resolution has no nodes of its own, whatever its value.
    model.seams.front()->setUsesDefaultResolution(true);
    // The seam left over from the last row still holds 0.49 cm, which was refused a moment ago.
    // That the call now passes shows that the value is not looked at.
    EXPECT_FALSE(lattice->createSeamNodes(g, model));
    EXPECT_EQ(nodeCount(), arrayNodes);
}

TEST_F(RegionNodes, CylinderSeamSectorTakesItsShareOfTheCylinder) {
    build(0.1, 1.2, 1.2, 1.2, false);
    // Axis straight down (dip 90) from (-0.6, 0, -0.2), length 0.8, diameter 0.6.
    Seam* seam = addSeam(model, Seam::ClosedVolume, Seam::Cylinder, DVect(-0.6, 0.0, -0.2), 0.6, 0.8, 360.0, 5.0);
    // A dip of 90 degrees turns the axis from the horizontal to straight down, so the cylinder
    // runs from z = -0.2 to z = -1.0.
    seam->setDip(90.0);
    ASSERT_TRUE(lattice->createSeamNodes(g, model));
    const std::int64_t full = nodeCount() - arrayNodes;
    for (std::int64_t i = arrayNodes; i < nodeCount(); ++i) {
        const DVect& p = node(i).position();
        EXPECT_LE(std::hypot(p.x() + 0.6, p.y()), 0.3 + 1e-12) << i;
        EXPECT_LE(p.z(), -0.2 + 1e-12);
        EXPECT_GE(p.z(), -1.0 - 1e-12);
    }
    // The second call appends to the nodes of the first instead of replacing them, so the quarter
    // sector has to be counted from here.
    const std::int64_t before = nodeCount();
    seam->setWidth(90.0);
    ASSERT_TRUE(lattice->createSeamNodes(g, model));
    const double quarter = double(nodeCount() - before);
    // 90 of 360 degrees should give a quarter of the nodes. The tolerance is wider than for whole
    // shapes in relation to the value, since the cut faces weigh more in a small sector.
    EXPECT_NEAR(quarter / double(full), 0.25, 0.03);
    // The full cylinder's volume is pi times 0.3 squared times 0.8, about 0.226 cubic metres.
    const double expected = brickDensity(0.05) * std::numbers::pi * 0.09 * 0.8;
    EXPECT_NEAR(double(full) / expected, 1.0, 0.05);
}

// The nodes a fill of [lo, hi] at spacing resolution must make, by visiting every record of
// every replica: the image rule, the exclusion test, then the shape.  No replica is skipped.
template <class Inside>
std::vector<DVect> tileByBruteForce(const voduzavavedur::Global& g, const DVect& lo, const DVect& hi,
                                    double resolution, double resolutionFactor, Inside inside) {
    const voduzavavedur::Pbrick& brick = buildtest::shippedBrick();
    const double scale = resolution / buildtest::kBrickSpacing;
    const DVect bmin = brick.boxMin();
    const DVect edge = (brick.boxMax() - bmin) * scale;
    kavoro::IVect count;
    // Enough replicas to cover the box from its lower corner: an extent of 1.0 with an edge of 0.4
    // gives floor(2.5) + 1 = 3. The count matters beyond coverage, because usedInReplica decides
    // with it which records a replica contributes.
    for (int a = 0; a < 3; ++a) count[a] = static_cast<int>(std::floor((hi[a] - lo[a]) / edge[a])) + 1;
    std::vector<DVect> out;
    kavoro::IVect i;
    for (i[0] = 0; i[0] < count[0]; ++i[0])
        for (i[1] = 0; i[1] < count[1]; ++i[1])
            for (i[2] = 0; i[2] < count[2]; ++i[2])
                for (const voduzavavedur::PbrickRecord& r : brick.records()) {
                    if (!voduzavavedur::Pbrick::usedInReplica(r.flags, i, count)) continue;
                    // Positions start from lo, so they match the real fill only when the caller
                    // passes the same corner the fill starts from. A shifted corner would move all
                    // the nodes.
                    const DVect pos(lo.x() + (r.x - bmin.x()) * scale + i[0] * edge.x(),
                                    lo.y() + (r.y - bmin.y()) * scale + i[1] * edge.y(),
                                    lo.z() + (r.z - bmin.z()) * scale + i[2] * edge.z());
                    // Cleared for each position, because isExcluded takes the flags as a separate
                    // argument and nothing from one node may carry over to the next.
                    quint64 flags = 0;
                    if (g.isExcluded(pos, flags, resolutionFactor, nullptr)) continue;
                    if (inside(pos)) out.push_back(pos);
                }
    return out;
}

// The fill and the brute force visit replicas in their own ways, so both lists are sorted with
// this order before they are compared element by element.
bool lexLess(const DVect& a, const DVect& b) {
    if (a.x() != b.x()) return a.x() < b.x();
    if (a.y() != b.y()) return a.y() < b.y();
    return a.z() < b.z();
}

TEST_F(RegionNodes, DippingRegionsLoseNoNodeToTheReplicaSkipping) {
    build(0.1, 1.2, 1.2, 1.2, false);
    const double dip = 35.0 * std::numbers::pi / 180.0, dd = 120.0 * std::numbers::pi / 180.0;
    // Unit normal of the dipping plane, with x east, y north and z up. For dip 35 and dip
    // direction 120 it is about (0.497, -0.287, 0.819).
    const DVect n(std::sin(dip) * std::sin(dd), std::sin(dip) * std::cos(dd), std::cos(dip));
    // A thin dipping layer: its fill box is the whole lattice box.
    Seam* layer = addSeam(model, Seam::InfinitePlane, 0, DVect(-0.6, 0.0, -0.6), 0.08, 0.0, 0.0, 4.0);
    layer->setDip(35.0);
    layer->setDipDirection(120.0);
    // A dipping cylinder: axis 0.9 m down the dip line from its centre, radius 0.15 m.
    Seam* cylinder =
        addSeam(model, Seam::ClosedVolume, Seam::Cylinder, DVect(-0.9, -0.2, -0.3), 0.3, 0.9, 360.0, 4.0);
    cylinder->setDip(35.0);
    cylinder->setDipDirection(120.0);
    ASSERT_TRUE(lattice->createSeamNodes(g, model));

    // Indexed directly by layer value, which works because the model holds exactly two seams: the
    // layer was added first and is 0, the cylinder is 1.
    std::vector<DVect> made[2];
    for (std::int64_t i = arrayNodes; i < nodeCount(); ++i)
        made[node(i).storedLayerValue()].push_back(node(i).position());
    const auto& v = g.values();
    const DVect c0(-0.6, 0.0, -0.6);
    std::vector<DVect> expected[2];
    // The first 0.04 is the spacing of 4 cm and 0.4 its ratio to the model's 10 cm. The 0.04 in
    // the condition is something else, half the layer's thickness of 0.08 m.
    expected[0] = tileByBruteForce(g, v.latticeBoxMin, v.latticeBoxMax, 0.04, 0.4,
                                   [&](const DVect& p) { return std::abs((c0 - p).dot(n)) < 0.04; });
    // Dip line (sin dd cos dip, cos dd cos dip, -sin dip).
    const DVect axis = DVect(std::sin(dd) * std::cos(dip), std::cos(dd) * std::cos(dip), -std::sin(dip)) * 0.9;
    const DVect start(-0.9, -0.2, -0.3);
    const DVect end = start + axis;
    DVect lo, hi;
    for (int a = 0; a < 3; ++a) {
        // The box around both ends of the axis, widened by the full radius in all directions. It
        // is larger than a tilted cylinder needs, but its lower corner fixes where the tiling
        // starts.
        lo[a] = std::min(start[a], end[a]) - 0.15;
        hi[a] = std::max(start[a], end[a]) + 0.15;
    }
    expected[1] = tileByBruteForce(g, lo, hi, 0.04, 0.4, [&](const DVect& p) {
        // The axis vector is 0.9 m long, so dividing the dot product by 0.9 gives the distance
        // along it in metres. Subtracting the point at that distance leaves the radial offset,
        // compared with 0.15. End faces and mantle count as inside.
        const double t = (p - start).dot(axis) / 0.9;
        return t >= 0.0 && t <= 0.9 && ((p - start) - axis / 0.9 * t).mag() <= 0.15;
    });
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "layer" : "cylinder");
        // Two empty lists would agree, so a real number of nodes is demanded first.
        ASSERT_GT(expected[k].size(), 100u);
        ASSERT_EQ(made[k].size(), expected[k].size());
        std::sort(made[k].begin(), made[k].end(), lexLess);
        std::sort(expected[k].begin(), expected[k].end(), lexLess);
        for (std::size_t i = 0; i < made[k].size(); ++i)
            EXPECT_LT((made[k][i] - expected[k][i]).mag(), 1e-12) << i;
    }
}

class RegionSprings : public BuiltModel {};

TEST_F(RegionSprings, DomainNodesJoinExactlyThePairsABruteForceFinds) {
    domains.push_back(boxDomain(DVect(-0.6, -0.2, -0.6), 0.4, 5.0));
    build(0.1, 1.2, 1.2, 1.2);
    ASSERT_TRUE(lattice->createVarResNodes(g, model, 0, domains));
    // The springs made by the build stay at the front of the list; those of the region pass start
    // at this index.
    const qsizetype firstNew = lattice->getSprings().size();
    // The counter holds the id that the next spring will get, so it must be read before the pass
    // that creates springs.
    const int counter = lattice->springCounter();

    ASSERT_TRUE(lattice->addRegionSprings(g, model, domains));
    const double f = kNeighbourFactor;
    // The search radius is the neighbour factor times the spacing, 0.05 m for the domain against
    // 0.1 m for the array. Any other layer answers -1 and counts as array.
    const auto expected = bruteForcePairs(*lattice, f * 0.1, 1.0, [f](std::int32_t layer) {
        return layer == kDomainBase ? f * 0.05 : -1.0;
    });
    EXPECT_EQ(pairsFrom(*lattice, firstNew), expected);
    EXPECT_EQ(lattice->springCount(), lattice->getSprings().size());

    // Ids continue the lattice springs' numbering, and every new spring is filed by midpoint.
    const auto& springs = lattice->getSprings();
    for (qsizetype i = firstNew; i < springs.size(); ++i) {
        EXPECT_EQ(springs[i]->id(), counter + (i - firstNew));
        const DVect mid = (node(springs[i]->end1()).position() + node(springs[i]->end2()).position()) * 0.5;
        voduzavavedur::SpringSet found;
        // The sphere is tiny, so a spring is found here only if it was filed in the cell of its
        // midpoint. Several springs may share a midpoint, hence the check by membership.
        lattice->springCells().collectInSphere(lattice->getNodes(), mid, 1e-9, found);
        EXPECT_EQ(found.count(springs[i]), 1u) << i;
    }
}

TEST_F(RegionSprings, WithSeamAndDomainNodesBothKindsGetTheirSprings) {
    domains.push_back(boxDomain(DVect(-0.6, -0.2, -0.6), 0.4, 5.0));
    build(0.1, 1.2, 1.2, 1.2);
    // The band lies between z = -0.3 and z = -0.2, above the domain's top at -0.4, so the two
    // regions don't overlap. The 7 cm spacing differs from both the array's and the domain's,
    // which makes a mixed-up radius visible.
    addSeam(model, Seam::InfinitePlane, 0, DVect(0.0, 0.0, -0.25), 0.1, 0.0, 0.0, 7.0);
    ASSERT_TRUE(lattice->createSeamNodes(g, model));
    // Seam nodes are made first and domain nodes after them, so this index separates the two kinds
    // in the failure message below.
    const std::int64_t seamEnd = nodeCount();
    ASSERT_TRUE(lattice->createVarResNodes(g, model, 0, domains));
    ASSERT_GT(nodeCount(), seamEnd);
    const qsizetype firstNew = lattice->getSprings().size();

    ASSERT_TRUE(lattice->addRegionSprings(g, model, domains));
    const double f = kNeighbourFactor;
    const auto expected = bruteForcePairs(*lattice, f * 0.1, 1.0, [f](std::int32_t layer) {
        if (layer == kDomainBase) return f * 0.05;
        if (layer == 0) return f * 0.07;
        return -1.0;
    });
    const auto made = pairsFrom(*lattice, firstNew);
    EXPECT_EQ(made, expected);
    // The pair comparison could hold while a region node has no partner at all, so the springs are
    // also counted at both ends.
    std::vector<int> springsAt(static_cast<std::size_t>(nodeCount()), 0);
    for (const Pair& p : made) {
        ++springsAt[static_cast<std::size_t>(p.first)];
        ++springsAt[static_cast<std::size_t>(p.second)];
    }
    for (std::int64_t i = arrayNodes; i < nodeCount(); ++i)
        EXPECT_GT(springsAt[static_cast<std::size_t>(i)], 0) << (i < seamEnd ? "seam" : "domain") << " node " << i;
}

TEST_F(RegionSprings, TheSeamPassReportsTheLatticeTotals) {
    struct Case {
        const char* name;
        bool seam;
        bool domain;
    };
    const Case cases[] = {{"seam", true, false}, {"seam and domain", true, true}, {"domain", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is built anew for each case, but seams and domains stay in it, so the
        // previous case's must go before the next build reads them.
        for (Seam* seam : model.seams) delete seam;
        model.seams.clear();
        domains.clear();
        if (c.domain) domains.push_back(boxDomain(DVect(-0.6, -0.2, -0.6), 0.4, 5.0));
        build(0.1, 1.2, 1.2, 1.2);
        if (c.seam) {
            addSeam(model, Seam::InfinitePlane, 0, DVect(0.0, 0.0, -0.25), 0.1, 0.0, 0.0, 7.0);
            ASSERT_TRUE(lattice->createSeamNodes(g, model));
        }
        if (c.domain) {
            ASSERT_TRUE(lattice->createVarResNodes(g, model, 0, domains));
        }
        // Set up after the node passes and just before the spring pass, so that the captured text
        // is that of addRegionSprings.
        const kavoro::DebugCapture capture;
        ASSERT_TRUE(lattice->addRegionSprings(g, model, domains));
        // The seam pass, alone or joined with the domains, ends with the totals it leaves.
        const QString line = capture.find(QStringLiteral("2) Spring count"));
        const QString expected = QStringLiteral("2) Spring count = %1  Node count = %2\n")
                                     .arg(lattice->getSprings().size())
                                     .arg(nodeCount());
        // Without a seam the pass must not write this line at all, and the search is then expected
        // to come back empty.
        EXPECT_EQ(line, c.seam ? expected : QString());
    }
}

// Nodes placed by hand, far apart pair by pair, at spacing 0.1 m with s = 1.
class HandPlacedRegions : public ::testing::Test {
protected:
    void SetUp() override {
        // The facade is shared between tests, so a cancel left over from another one would
        // otherwise reach this one.
        facadetest::facade().setCanceled(false);
        lattice = g.createLattice();
        g.setResolution(0.1);
        model.modelResolution = 10.0;
        // Layers kDomainBase + 2 and kDomainBase + 5 index this list, so it needs six entries. The
        // gaps between them make sure that the layer is really used as an index.
        domains.resize(6);
        domains[2].localResolution = 5.0;
        domains[5].localResolution = 2.5;
        // Something to continue from: the region springs follow the lattice springs.
        const std::int64_t a = add(DVect(-50, 0, 0), -1);
        const std::int64_t b = add(DVect(-50, 0.05, 0), -1);
        auto* spring = new SpringML;
        spring->setEnd1(a);
        spring->setEnd2(b);
        lattice->getSprings().append(spring);
    }

public:
    // Public because the failure cases reach it through a HandPlacedRegions reference, and a class
    // derived from the fixture may not use protected members that way. The lattice takes the node,
    // and the result is its index for use as a spring end.
    std::int64_t add(const DVect& p, std::int32_t layer) {
        auto* node = new Node;
        node->writablePosition() = p;
        node->setStoredLayerValue(layer);
        lattice->getNodes().append(node);
        return lattice->getNodes().size() - 1;
    }

    // Declared before g, which keeps its address: members are destroyed in reverse order, so the
    // output outlives the Global that writes to it.
    kavoro::RecordingOutput out;
    voduzavavedur::Global g{&out};
    voduzavavedur::ModelData model;
    std::vector<ResolutionSpecification> domains;
    // Points to the lattice that g made last. A new createLattice call must be followed by a new
    // assignment if add is to be used again.
    Lattice* lattice = nullptr;
};

TEST_F(HandPlacedRegions, LimitsFollowTheResolutionsOfBothEnds) {
    const double f = kNeighbourFactor;
    // Named after the domains: r2 belongs to domain 2 at 5 cm and r5 to domain 5 at 2.5 cm, while
    // r0 is the array at 10 cm. The mixed limit of domains 2 and 5 is 0.075 f / 1.9, about 0.0395
    // f.
    const double r2 = f * 0.05, r5 = f * 0.025, r0 = f * 0.1;
    struct Row {
        std::int32_t layerA, layerB;
        double distance;
        bool joined;
    };
    const Row rows[] = {
        {kDomainBase + 2, kDomainBase + 2, 0.99 * r2, true},
        {kDomainBase + 2, kDomainBase + 2, r2, false},  // strictly closer only
        {kDomainBase + 2, kDomainBase + 5, 0.99 * (r2 + r5) / 1.9, true},
        {kDomainBase + 2, kDomainBase + 5, 1.01 * (r2 + r5) / 1.9, false},
        {-1, kDomainBase + 2, 0.99 * (r0 + r2) / 1.9, true},
        {-1, kDomainBase + 2, 1.01 * (r0 + r2) / 1.9, false},
        {-1, -1, 0.01, false},  // two array nodes are never joined here
    };
    std::vector<Pair> pairs;
    double x = 0.0;
    for (const Row& row : rows) {
        const std::int64_t a = add(DVect(x, 0, 0), row.layerA);
        pairs.emplace_back(a, add(DVect(x, row.distance, 0), row.layerB));
        // Rows stand 5 m apart, far beyond any limit, so nodes of different rows cannot be joined.
        x += 5.0;
    }
    lattice->addVarResSprings(g, model, domains);
    // Skips the single spring that SetUp put in.
    const auto made = pairsFrom(*lattice, 1);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(made.count(pairs[i]) == 1, rows[i].joined) << "row " << i;
    // Three rows expect a spring. The total also rules out pairs that no row names.
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(HandPlacedRegions, FailuresNameTheirCause) {
    struct Case {
        const char* name;
        std::function<void(HandPlacedRegions&)> nodes;
        QString message;
    };
    const Case cases[] = {
        {"coincident", [](HandPlacedRegions& t) {
             t.add(DVect(1, 1, 1), kDomainBase + 2);
             t.add(DVect(1, 1, 1), kDomainBase + 2);
         }, QStringLiteral("Coincident nodes!")},
        {"10000 candidates", [](HandPlacedRegions& t) {
             // The nodes fill a grid of 22 by 22 by 21 places with a step of 0.01 mm, since 22
             // times 22 is 484 and 10000 / 484 is just under 21. The last one sits at (11, 14,
             // 20). None coincide, yet all lie within each other's limit.
             for (int i = 0; i < 10000; ++i)
                 t.add(DVect(1e-5 * (i % 22), 1e-5 * ((i / 22) % 22), 1e-5 * (i / 484)), kDomainBase + 2);
         }, QStringLiteral("addVarResSprings() buffer overflow!")},
    };
    for (const Case& c : cases) {
        // Makes a fresh lattice with its one starting spring. Otherwise the coincident pair of the
        // first case would still be there and fail the second one with the wrong message.
        SetUp();
        c.nodes(*this);
        try {
            lattice->addVarResSprings(g, model, domains);
            ADD_FAILURE() << c.name;
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    // Without lattice springs there is nothing to continue from.
    lattice = g.createLattice();
    // The new lattice has a node but no spring, because SetUp is not run for it.
    add(DVect(0, 0, 0), kDomainBase + 2);
    try {
        lattice->addVarResSprings(g, model, domains);
        ADD_FAILURE() << "no springs";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No springs created!"));
    }
}

// A spring model that only hands out distinct data objects and counts what it takes back;
// two of them under different names tell a change of model from a kept one.  With holdCalls
// each call stays a while, and a call that begins while another is still running counts as
// overlapping: a plug-in need not allow calls from several threads at once.
class CountingModel final : public voduzavavedur::ISpringModel {
public:
    explicit CountingModel(const wchar_t* name = L"counting") : name_(name) {}
    const wchar_t* getName() const override { return name_; }
    void* createSpringData() override {
        // The guard lives until the end of the function, so creating and counting the data fall
        // within the time in which another call counts as overlapping.
        const Call call(*this);
        return new int(++created);
    }
    void releaseSpringData(void* data) override {
        const Call call(*this);
        delete static_cast<int*>(data);
        ++released;
    }
    int getDataSize() const override { return int(sizeof(int)); }
    int evaluateSpring(voduzavavedur::SpringMechRecord&, voduzavavedur::Global&) override { return 0; }
    const char* getVariableNames() const override { return ""; }
    double getVariableValue(const void*, int) const override { return 0.0; }
    void setParameter(int, const kavoro::Variant&) override {}
    void archive(std::iostream&, bool) override {}
    int created = 0;
    int released = 0;
    bool holdCalls = false;
    std::atomic<int> overlapping{0};

private:
    struct Call {
        explicit Call(CountingModel& model) : model_(model) {
            // fetch_add returns the value from before, so anything but zero means that another
            // call had entered and not yet left.
            if (model_.inside_.fetch_add(1) != 0) ++model_.overlapping;
            // Holding the call for 2 ms makes it likely that calls from several threads meet,
            // which could go unnoticed if each took a few nanoseconds.
            if (model_.holdCalls) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ~Call() { model_.inside_.fetch_sub(1); }
        CountingModel& model_;
    };
    const wchar_t* name_;
    std::atomic<int> inside_{0};
};

TEST_F(HandPlacedRegions, SeamSpringsCarryTheSeamModelAndThePassAlignsTheRest) {
    CountingModel counting;
    auto& models = facadetest::facade().springModels();
    models.insert(QStringLiteral("counting"), &counting);
    model.seams.push_back(new Seam);
    model.seams.push_back(new Seam);
    model.seams[1]->setSpringModel(QStringLiteral("counting"));
    model.seams[0]->setResolution(5.0);
    model.seams[1]->setResolution(5.0);
    // Both seams have a spacing of 5 cm, but as different layers they get the limit 2 r / 1.9,
    // about 1.05 r. The distance of 0.9 r used below lies well within it.
    const double r = kNeighbourFactor * 0.05;
    // Seam 0 (no loaded model) beside seam 1: the second node's seam names the model.
    const std::int64_t a = add(DVect(0, 0, 0), 0);
    const std::int64_t b = add(DVect(0, 0.9 * r, 0), 1);
    // Two nodes of seam 1 joined by a spring made without a model.
    const std::int64_t c = add(DVect(5, 0, 0), 1);
    const std::int64_t d = add(DVect(5, 0.5 * r, 0), 1);
    auto* bare = new SpringML;
    bare->setEnd1(c);
    bare->setEnd2(d);
    lattice->getSprings().append(bare);
    // Read after the hand-made spring went in, so the search below sees just those that
    // addSeamSprings adds.
    const qsizetype first = lattice->getSprings().size();

    ASSERT_TRUE(lattice->addSeamSprings(g, model));
    const auto& springs = lattice->getSprings();
    const SpringML* ab = nullptr;
    // The pair at x = 5 is within reach too and may get a spring of its own, so the wanted one is
    // found by its two ends and not by position in the list.
    for (qsizetype i = first; i < springs.size(); ++i)
        if (springs[i]->end1() == a && springs[i]->end2() == b) ab = springs[i];
    ASSERT_NE(ab, nullptr);
    // Seam 0 names no model, so the spring takes the one named by the seam at its other end,
    // together with data made by that model.
    EXPECT_EQ(ab->springModel(), &counting);
    EXPECT_NE(ab->springModelData(), nullptr);

    lattice->assignSpringModels(model);
    EXPECT_EQ(bare->springModel(), &counting) << "both ends in seam 1";
    EXPECT_EQ(lattice->getSprings()[0]->springModel(), nullptr) << "array springs keep theirs";
    // The registry belongs to the shared facade and holds a pointer to a local object, so the
    // entry must go before the test returns.
    models.remove(QStringLiteral("counting"));
    // The lattice's springs hand their data back to the model when they go.
    g.createLattice();
    EXPECT_EQ(counting.released, counting.created);
}

TEST_F(HandPlacedRegions, SpringModelAssignmentFollowsTheSeamBothEndsShare) {
    CountingModel counting;
    CountingModel other(L"other");
    auto& models = facadetest::facade().springModels();
    models.insert(QStringLiteral("counting"), &counting);
    models.insert(QStringLiteral("other"), &other);
    // Seam 0 names "counting", seam 1 nothing, seam 2 a model no plug-in provides.
    for (int i = 0; i < 3; ++i) model.seams.push_back(new Seam);
    model.seams[0]->setSpringModel(QStringLiteral("counting"));
    model.seams[2]->setSpringModel(QStringLiteral("missing"));

    struct Row {
        const char* name;
        std::int32_t layer1, layer2;
        bool startsWithOther;
        const voduzavavedur::ISpringModel* expected;
    };
    // Six rows start with the other model. Just two lose it, the second row to counting and the
    // fifth to no model at all, and the first two rows end up with counting. The counts checked
    // below follow from this.
    const Row rows[] = {
        {"both in the seam naming counting", 0, 0, false, &counting},
        {"a model of another name is replaced", 0, 0, true, &counting},
        {"ends in different seams keep theirs", 0, 1, true, &other},
        {"a seam naming no model keeps theirs", 1, 1, true, &other},
        {"a name no plug-in provides clears it", 2, 2, true, nullptr},
        {"no seam at all", -1, -1, true, &other},
        {"region layers name no model", kDomainBase + 2, kDomainBase + 2, true, &other},
    };
    std::vector<SpringML*> springs;
    for (const Row& row : rows) {
        auto* s = new SpringML;
        // All rows use the same two positions. That does no harm here because the assignment goes
        // by the layers of the ends and not by where they lie.
        s->setEnd1(add(DVect(0, 0, 0), row.layer1));
        s->setEnd2(add(DVect(1, 0, 0), row.layer2));
        if (row.startsWithOther) {
            s->setSpringModel(&other);
            // Model and data are set as a pair, because the data must later go back to the model
            // that made it.
            s->setSpringModelData(other.createSpringData());
        }
        lattice->getSprings().append(s);
        springs.push_back(s);
    }
    // Switched on just for the pass, so that creating the data above and releasing it at the end
    // are not slowed down.
    counting.holdCalls = other.holdCalls = true;
    lattice->assignSpringModels(model);
    counting.holdCalls = other.holdCalls = false;
    EXPECT_EQ(counting.overlapping + other.overlapping, 0) << "the models' calls came one at a time";
    for (std::size_t i = 0; i < springs.size(); ++i) {
        EXPECT_EQ(springs[i]->springModel(), rows[i].expected) << rows[i].name;
        // Data must be there exactly when a model is, so clearing a model has to clear its data as
        // well.
        EXPECT_EQ(springs[i]->springModelData() != nullptr, rows[i].expected != nullptr) << rows[i].name;
    }
    EXPECT_EQ(counting.created, 2);
    EXPECT_EQ(other.released, 2) << "the replaced and the cleared spring handed their data back";

    // Running it again with the same names changes nothing: no new data, nothing released.
    void* kept = springs[0]->springModelData();
    lattice->assignSpringModels(model);
    // The same pointer alone would not prove much, as a released block can be handed out again at
    // the same address. The unchanged counts after it settle the matter.
    EXPECT_EQ(springs[0]->springModelData(), kept);
    EXPECT_EQ(counting.created, 2);
    EXPECT_EQ(other.released, 2);

    // A node of a seam the description does not have is an error.
    auto* stray = new SpringML;
    // The model has seams 0 to 2, so layer 5 points past the list and is still below kDomainBase,
    // which means it cannot be taken for a domain.
    stray->setEnd1(add(DVect(0, 0, 0), 5));
    stray->setEnd2(add(DVect(1, 0, 0), 5));
    lattice->getSprings().append(stray);
    EXPECT_THROW(lattice->assignSpringModels(model), kavoro::Exception);

    models.remove(QStringLiteral("counting"));
    models.remove(QStringLiteral("other"));
    // The springs that kept the other model still hold four of its six data objects. They come
    // back here, while both local models are alive, and only then can the counts be compared.
    g.createLattice();
    EXPECT_EQ(counting.released, counting.created);
    EXPECT_EQ(other.released, other.created);
}

}  // namespace seams_regions_test
