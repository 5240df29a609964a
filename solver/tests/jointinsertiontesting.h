#pragma once
// Lattices for the joint-insertion tests: a block of the shipped node brick joined by distance
// springs (a few thousand nodes), or a hand-made lattice of chosen nodes and springs, both with
// their node bucket and spring cell space as the lattice builders leave them.  The brute-force
// helpers look at every spring, independently of the cell-space search under test.

#include "driver/global.h"
#include "facadetesting.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace jointtest {

using kavoro::DVect;

inline const voduzavavedur::Pbrick& shippedBrick() {
    static const voduzavavedur::Pbrick brick = [] {
        voduzavavedur::Pbrick b;
        b.load(QStringLiteral("/nonexistent-folder"));
        return b;
    }();
    return brick;
}

class JointLatticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        facadetest::facade().setCanceled(false);
        lattice = g.createLattice();
        // A fixture may be set up again inside a test: the description starts afresh.
        model.reset();
        model.useVoronoi = false;
        output.clear();
    }
    void TearDown() override { facadetest::facade().setCanceled(false); }

    // Distance springs over the block [lo, hi] filled with the shipped brick at resolution.
    void buildBrickLattice(const DVect& lo, const DVect& hi, double resolution) {
        auto& v = g.values();
        v.useVoronoi = false;
        v.modelBoxMin = v.latticeBoxMin = lo;
        v.modelBoxMax = v.latticeBoxMax = hi;
        v.voronoiBox = {-1e6, 1e6, -1e6, 1e6, -1e6, 1e6};
        g.setResolution(resolution);
        model.modelResolution = resolution * 100.0;
        const voduzavavedur::Pbrick& brick = shippedBrick();
        lattice->setBrick(brick);
        const double scale = resolution / 0.2;
        const DVect replica = (brick.boxMax() - brick.boxMin()) * scale;
        lattice->nodeBucket().setUp(resolution * resolution * resolution, lo - replica, hi + replica * 2.0);
        lattice->makeLatticeArray(g, 0, scale);
        ASSERT_TRUE(lattice->addLatticeSprings(g, model));
    }

    // A lattice of the given nodes and springs (pairs of node indices), springs numbered from
    // 1 in the given order and filed with a cell margin of the longest spring.
    void buildHandLattice(const std::vector<DVect>& points, const std::vector<std::pair<int, int>>& pairs) {
        DVect lo = points.front(), hi = points.front();
        for (const DVect& p : points)
            for (std::size_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        lo -= DVect(1.0, 1.0, 1.0);
        hi += DVect(1.0, 1.0, 1.0);
        g.values().modelBoxMin = lo;
        g.values().modelBoxMax = hi;
        g.setResolution(0.5);
        lattice->nodeBucket().setUp(0.05, lo, hi);
        for (std::size_t i = 0; i < points.size(); ++i) {
            auto* node = new voduzavavedur::Node;
            node->writablePosition() = points[i];
            lattice->getNodes().append(node);
            lattice->nodeBucket().addItem(static_cast<std::int32_t>(i), points[i]);
        }
        double longest = 0.0;
        std::uint32_t id = 1;
        for (const auto& [a, b] : pairs) {
            auto* spring = new voduzavavedur::SpringML;
            spring->setId(id++);
            spring->setEnd1(a);
            spring->setEnd2(b);
            lattice->getSprings().append(spring);
            longest = std::max(longest, (points[std::size_t(b)] - points[std::size_t(a)]).mag());
        }
        lattice->setSpringCount(static_cast<int>(pairs.size()));
        lattice->springCells().build(lattice->getSprings(), lattice->nodeBucket(), lattice->getNodes(), longest, false);
    }

    DVect pos(std::int64_t node) const { return lattice->getNodes()[node]->position(); }
    std::vector<voduzavavedur::SpringML*> springs() const {
        return std::vector<voduzavavedur::SpringML*>(lattice->getSprings().begin(), lattice->getSprings().end());
    }
    // Ids of the springs carrying joint.
    std::set<std::int64_t> springsWith(const voduzavavedur::JointProp* joint) const {
        std::set<std::int64_t> ids;
        for (const voduzavavedur::SpringML* s : lattice->getSprings())
            if (s->joint() == joint) ids.insert(s->id());
        return ids;
    }
    // Distinct end nodes of the springs whose ids are given.
    std::set<std::int64_t> endNodes(const std::set<std::int64_t>& ids) const {
        std::set<std::int64_t> nodes;
        for (const voduzavavedur::SpringML* s : lattice->getSprings())
            if (ids.count(s->id())) {
                nodes.insert(s->end1());
                nodes.insert(s->end2());
            }
        return nodes;
    }
    // Nodes that carry the joint-contact mark.
    std::set<std::int64_t> markedNodes() const {
        std::set<std::int64_t> out;
        for (std::int64_t i = 0; i < lattice->getNodes().size(); ++i)
            if (lattice->getNodes()[i]->hasFlag(voduzavavedur::nodeflags::kJointEnd)) out.insert(i);
        return out;
    }

    kavoro::RecordingOutput output;
    voduzavavedur::Global g{&output};
    voduzavavedur::Lattice* lattice = nullptr;
    voduzavavedur::ModelData model;
};

} // namespace jointtest
