// Loose-node deletion: the solid counts, the nodes and springs removed and the renumbering are
// checked against a brute-force count over the springs and against the positions the nodes and
// spring ends had before the pass.

#include "buildfixture.h"

#include "lattice-build/bucketgrid.h"
#include "lattice-build/latticecellspace.h"
#include "lattice/jointprop.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace loosenodes_test {

using buildtest::BuiltModel;
using kavoro::DVect;
using kavoro::RecordingOutput;
using voduzavavedur::SpringML;

// The tests damage a lattice in a fixed pattern, record what it looked like, run deleteLooseNodes
// and compare the outcome with that record. Springs are compared by id and by the positions of
// their ends, not by node numbers, because the pass renumbers nodes while positions stay put.
// buildDamaged has to run before the pass, since solid, positions and ends are indexed by the old
// numbering. The grid check afterwards looks every node and spring up again through the two search
// structures, which would still hold old numbers if they were not rebuilt.
struct SpringEnds {
    std::int64_t id;
    DVect a, b;
    bool operator==(const SpringEnds& o) const { return id == o.id && a == o.a && b == o.b; }
};

// The three vectors are filled by buildDamaged, which appends to positions and ends without
// clearing them, so a test calls it once.
class LooseNodes : public BuiltModel {
protected:
    // A lattice where every fourth spring is broken and every seventh crosses a joint, so that
    // many nodes keep few solid springs.
    void buildDamaged() {
        build(0.1, 0.8, 0.8, 0.8);
        auto* joint = new voduzavavedur::JointProp;
        joint->normal = DVect(0.0, 0.0, 1.0);
        lattice->jointProps().push_back(joint);
        const auto& springs = lattice->getSprings();
        for (qsizetype i = 0; i < springs.size(); ++i) {
            // Indices 0, 4, 8 are broken and 3, 10, 17 cross the joint; 24 is both. Over a full
            // round of 28 springs, 18 stay solid.
            if (i % 4 == 0) springs[i]->setBroken(true);
            if (i % 7 == 3) springs[i]->setJoint(joint, 0.0, 1e9, 1e9, false, 0.0, false, false);
        }
        solid.assign(static_cast<std::size_t>(nodeCount()), 0);
        for (qsizetype i = 0; i < springs.size(); ++i) {
            // The pattern is repeated here instead of asking the springs for their state, so the
            // expected counts do not depend on the code under test. Index 24 meets both conditions
            // but is left out just once.
            if (i % 4 == 0 || i % 7 == 3) continue;
            ++solid[static_cast<std::size_t>(springs[i]->end1())];
            ++solid[static_cast<std::size_t>(springs[i]->end2())];
        }
        for (std::int64_t i = 0; i < nodeCount(); ++i) positions.push_back(node(i).position());
        // One entry per spring in list order, so that ends[i] belongs to springs[i].
        for (const SpringML* s : springs)
            ends.push_back({s->id(), node(s->end1()).position(), node(s->end2()).position()});
    }

    // Every node is found at its position in the node bucket, every spring at its midpoint in
    // the spring cell space.
    void expectSearchGridsHoldTheLattice() {
        std::vector<std::int32_t> found(20000);
        for (std::int64_t i = 0; i < nodeCount(); ++i) {
            const int n = lattice->nodeBucket().collectItemsInBox(node(i).position(), 1e-9, found.data(), 20000);
            // Only the first n entries belong to this query; anything behind them may be left from
            // an earlier node and must not count as a hit.
            const auto end = found.begin() + n;
            EXPECT_NE(std::find(found.begin(), end, static_cast<std::int32_t>(i)), end) << i;
        }
        for (SpringML* s : lattice->getSprings()) {
            voduzavavedur::SpringSet set;
            // The midpoint comes from the current end numbers, so a wrongly renumbered end moves
            // the search away from where the spring is filed.
            const DVect mid = (node(s->end1()).position() + node(s->end2()).position()) * 0.5;
            lattice->springCells().collectInSphere(lattice->getNodes(), mid, 1e-9, set);
            EXPECT_EQ(set.count(s), 1u) << s->id();
        }
    }

    std::vector<int> solid;
    std::vector<DVect> positions;
    std::vector<SpringEnds> ends;
};

TEST_F(LooseNodes, CountsOnlyIntactJointlessSpringsAndRemovesNothingWhenNotAsked) {
    buildDamaged();
    // Drops the messages of the build, so that the check for no information text concerns the pass
    // alone.
    out.clear();
    lattice->deleteLooseNodes(g, false);
    // Stops the test if a node went, because solid is read by node number below.
    ASSERT_EQ(nodeCount(), static_cast<std::int64_t>(positions.size()));
    for (std::int64_t i = 0; i < nodeCount(); ++i)
        EXPECT_EQ(node(i).intactSpringCount(), solid[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Information).isEmpty());
}

TEST_F(LooseNodes, RemovesExactlyTheNodesAtOrBelowTheCriterionAndRenumbersTheSprings) {
    buildDamaged();
    const int criterion = g.values().looseNodeCriterion;
    // The report checked further down spells out the number 4, so a changed default has to stop
    // the test here.
    ASSERT_EQ(criterion, 4);
    // The fixture must show both sides of the boundary.
    ASSERT_NE(std::count(solid.begin(), solid.end(), criterion), 0);
    ASSERT_NE(std::count(solid.begin(), solid.end(), criterion + 1), 0);

    std::vector<DVect> keptPositions;
    // Strictly greater: a node with 4 solid springs goes, one with 5 stays. The counts are those
    // from before the pass, so a node with 5 stays even if the removal of neighbours takes some of
    // its springs.
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (solid[i] > criterion) keptPositions.push_back(positions[i]);
    std::vector<SpringEnds> keptSprings;
    const auto& springs = lattice->getSprings();
    // Losing either end removes a spring, even an intact one. This has to be worked out before the
    // pass, as springs refers to the lattice's own list.
    for (qsizetype i = 0; i < springs.size(); ++i)
        if (solid[static_cast<std::size_t>(springs[i]->end1())] > criterion &&
            solid[static_cast<std::size_t>(springs[i]->end2())] > criterion)
            keptSprings.push_back(ends[static_cast<std::size_t>(i)]);
    const std::size_t removedNodes = positions.size() - keptPositions.size();
    const std::size_t removedSprings = ends.size() - keptSprings.size();
    ASSERT_GT(removedNodes, 0u);

    out.clear();
    lattice->deleteLooseNodes(g, true);

    ASSERT_EQ(nodeCount(), static_cast<std::int64_t>(keptPositions.size()));
    for (std::int64_t i = 0; i < nodeCount(); ++i)
        EXPECT_EQ(node(i).position(), keptPositions[static_cast<std::size_t>(i)]) << "order kept at " << i;
    std::vector<SpringEnds> after;
    for (const SpringML* s : lattice->getSprings()) {
        // Both ends are checked against the new node count before they are used to look up a node.
        ASSERT_LT(s->end1(), nodeCount());
        ASSERT_LT(s->end2(), nodeCount());
        after.push_back({s->id(), node(s->end1()).position(), node(s->end2()).position()});
    }
    // Ids and list order must survive; only the end numbers change, and they have to lead to the
    // same positions as before.
    EXPECT_EQ(after, keptSprings);
    EXPECT_EQ(lattice->springCount(), lattice->getSprings().size());

    const QStringList info = out.texts(RecordingOutput::Kind::Information);
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(
        info[0].startsWith(QStringLiteral("Nodes and springs deleted from lattice!\n\nLoose node criterion = 4\n")));
    EXPECT_TRUE(info[0].contains(QStringLiteral("%1 nodes were deleted, %2% of the total nodes")
                                     .arg(double(removedNodes), 0, 'g', 6)
                                     .arg(double(removedNodes) / double(positions.size()) * 100.0, 0, 'g', 6)));
    EXPECT_TRUE(info[0].contains(QStringLiteral("%1 springs were deleted").arg(double(removedSprings), 0, 'g', 6)));
    // The counts are not taken again, so the second pass finds nothing and ends the loop.
    EXPECT_TRUE(info[0].contains(QStringLiteral("was called 2 times")));
    expectSearchGridsHoldTheLattice();
}

TEST_F(LooseNodes, ALatticeWithoutLooseNodesIsLeftWholeAndItsGridsRebuilt) {
    buildDamaged();
    // A solid count is at least 0, so no node is at or below -1. With 0, nodes without any solid
    // spring would still go.
    g.values().looseNodeCriterion = -1;
    out.clear();
    lattice->deleteLooseNodes(g, true);
    EXPECT_EQ(nodeCount(), static_cast<std::int64_t>(positions.size()));
    EXPECT_EQ(lattice->getSprings().size(), static_cast<qsizetype>(ends.size()));
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Information).isEmpty());
    EXPECT_TRUE(
        out.texts(RecordingOutput::Kind::Progress).contains("Checking for loose nodes: Rebuilding cell space..."));
    // The grids must be complete even when nothing was removed.
    expectSearchGridsHoldTheLattice();
}

TEST_F(LooseNodes, ACancelLeavesTheLatticeWhole) {
    // Over 10000 nodes, so that the removal pass asks for a cancel before it changes anything.
    build(0.1, 2.2, 2.2, 2.2);
    ASSERT_GT(nodeCount(), 10000);
    const std::int64_t nodes = nodeCount();
    const qsizetype springs = lattice->getSprings().size();
    // Set only after the build, so that the cancel meets the deletion and not the building of the
    // lattice.
    facadetest::facade().setCanceled(true);
    try {
        lattice->deleteLooseNodes(g, true);
        ADD_FAILURE() << "not cancelled";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cancel by user"));
    }
    // The flag lives in the shared facade, not in the fixture, and would otherwise carry over into
    // later tests.
    facadetest::facade().setCanceled(false);
    EXPECT_EQ(nodeCount(), nodes);
    EXPECT_EQ(lattice->getSprings().size(), springs);
    // Ends still within the old node count show that no renumbering was left half done.
    for (const SpringML* s : lattice->getSprings()) {
        EXPECT_LT(s->end1(), nodes);
        EXPECT_LT(s->end2(), nodes);
    }
}

}  // namespace loosenodes_test
