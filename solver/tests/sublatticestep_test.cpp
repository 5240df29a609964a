// Sub-lattice zones during a run: the zones a box meets, the requests of the fluid joints of
// active clusters, the activation pass with its interface marks and the zone loop.

#include "fluid/fjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/jointprop.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

// ---------------------------------------------------------------- zones in a box

namespace sublatticestep_test {

using namespace voduzavavedur;
using kavoro::DVect;

std::vector<int> indicesOf(const std::vector<ZoneSB*>& zones) {
    std::vector<int> out;
    for (const ZoneSB* z : zones) out.push_back(z->index());
    return out;
}

// A 3 x 2 x 1 grid of unit zones from the origin: zone (i, j) has index i + 3 j.
TEST(SubLatticeZoneSearch, ZonesWhoseBoxesMeetTheBox) {
    GridSB grid;
    grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 3, 2, 1);
    struct Case {
        const char* name;
        kavoro::Cube<double> box;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"inside zone 4", {1.2, 1.8, 1.2, 1.8, 0.2, 0.8}, {4}},
        {"across x = 1 in the lower row", {0.9, 1.1, 0.2, 0.8, 0.2, 0.8}, {0, 1}},
        {"across the corner x = 1, y = 1", {0.9, 1.1, 0.9, 1.1, 0.4, 0.6}, {0, 1, 3, 4}},
        {"touching x = 2 from the left", {1.5, 2.0, 0.2, 0.8, 0.2, 0.8}, {1, 2}},
        {"a point on the grid's corner", {3.0, 3.0, 2.0, 2.0, 1.0, 1.0}, {5}},
        {"reaching past the grid", {-5.0, 0.5, -5.0, 5.0, -5.0, 5.0}, {0, 3}},
        {"covering the grid", {-1.0, 4.0, -1.0, 3.0, -1.0, 2.0}, {0, 1, 2, 3, 4, 5}},
        {"beyond x = 3", {3.01, 4.0, 0.0, 2.0, 0.0, 1.0}, {}},
        {"below z = 0", {0.0, 3.0, 0.0, 2.0, -1.0, -0.01}, {}},
        {"empty box", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(indicesOf(grid.findZonesInBox(c.box)), c.expected);
    }
    GridSB none;
    EXPECT_TRUE(none.findZonesInBox({0.0, 1.0, 0.0, 1.0, 0.0, 1.0}).empty());
}

// ---------------------------------------------------------------- requests

// Four unit zones along x; main-lattice nodes and fluid joints on springs between them.
struct RequestFixture {
    SBLattice sub{nullptr};
    NodeArray nodes;
    std::vector<std::unique_ptr<SpringML>> springs;
    FJointList joints;
    Clust active{nullptr, DVect(), 1.0, {}, 0, 1, false, 0, 0.0, 0.0, 0.0, 0, 0, DVect(), DVect(), QString()};
    Clust idle{nullptr, DVect(), 1.0, {}, 0, 1, false, 0, 0.0, 0.0, 0.0, 0, 0, DVect(), DVect(), QString()};

    RequestFixture() {
        sub.gridSB().buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 4, 1, 1);
        active.setActiveFlag(true);
        idle.setActiveFlag(false);
    }
    ~RequestFixture() {
        for (FJoint* joint : joints) delete joint;
        for (Node* node : nodes) delete node;
    }
    RequestFixture(const RequestFixture&) = delete;
    RequestFixture& operator=(const RequestFixture&) = delete;

    // A joint of cluster on a new spring between new nodes at a and b.
    FJoint* addJoint(const DVect& a, const DVect& b, Clust* cluster) {
        const auto first = static_cast<std::int64_t>(nodes.size());
        for (const DVect& p : {a, b}) {
            auto* node = new Node;
            node->writablePosition() = p;
            nodes.append(node);
        }
        auto spring = std::make_unique<SpringML>();
        spring->setEnd1(first);
        spring->setEnd2(first + 1);
        auto* joint = new FJoint(static_cast<std::int64_t>(joints.size()));
        joint->spring = spring.get();
        joint->cluster = cluster;
        springs.push_back(std::move(spring));
        joints.add(joint);
        return joint;
    }
    std::vector<int> counts() {
        std::vector<int> out;
        for (ZoneSB* z : sub.gridSB().zones()) out.push_back(z->strainedSpringCount());
        return out;
    }
};

// Boxes worked out by hand: a 0.1 m spring centred at x = 1.5 reaches x 1.35..1.65 (zone 1);
// a 0.2 m spring centred at x = 1 reaches 0.7..1.3 (zones 0 and 1); a 0.1 m spring along z
// centred at x = 3.5 reaches 3.35..3.65 (zone 3, already active).
TEST(SubLatticeRequests, JointsOfActiveClustersCountTheZonesAroundTheirSprings) {
    RequestFixture f;
    f.sub.gridSB().zones()[3]->setActiveFlag(true);
    f.addJoint(DVect(1.45, 0.5, 0.5), DVect(1.55, 0.5, 0.5), &f.active);
    f.addJoint(DVect(0.9, 0.5, 0.5), DVect(1.1, 0.5, 0.5), &f.active);
    f.addJoint(DVect(3.5, 0.5, 0.45), DVect(3.5, 0.5, 0.55), &f.active);
    // Neither an inactive cluster nor no cluster asks for anything.
    f.addJoint(DVect(2.4, 0.5, 0.5), DVect(2.6, 0.5, 0.5), &f.idle);
    f.addJoint(DVect(2.4, 0.5, 0.5), DVect(2.6, 0.5, 0.5), nullptr);
    // A joint whose spring ends outside the node list is skipped.
    f.addJoint(DVect(2.4, 0.5, 0.5), DVect(2.6, 0.5, 0.5), &f.active)->spring->setEnd2(1000);
    // A joint without a spring is skipped.
    f.addJoint(DVect(2.4, 0.5, 0.5), DVect(2.6, 0.5, 0.5), &f.active)->spring = nullptr;

    // Zones 0 and 1 are the inactive zones requested; zone 1 twice.
    EXPECT_EQ(f.sub.requestZones(f.joints, f.nodes), 2);
    EXPECT_EQ(f.counts(), (std::vector<int>{1, 2, 0, 1}));
    // Requests add up over passes until an activation pass clears them.
    EXPECT_EQ(f.sub.requestZones(f.joints, f.nodes), 2);
    EXPECT_EQ(f.counts(), (std::vector<int>{2, 4, 0, 2}));
}

// The zone report shows a step's requests until the activation pass of the step clears them.
TEST(SubLatticeRequests, ReportShowsRequestsUntilTheActivationPass) {
    RequestFixture f;
    f.addJoint(DVect(1.45, 0.5, 0.5), DVect(1.55, 0.5, 0.5), &f.active);
    f.addJoint(DVect(1.4, 0.5, 0.5), DVect(1.6, 0.5, 0.5), &f.active);
    f.sub.requestZones(f.joints, f.nodes);
    ZoneSB& zone = *f.sub.gridSB().zones()[1];
    EXPECT_EQ(zone.reportLines().at(1), QStringLiteral(" not active"));
    EXPECT_EQ(zone.reportLines().at(4), QStringLiteral("No strained springs 2"));
    ZoneActivation context;
    context.resolution = 0.1;
    EXPECT_TRUE(f.sub.activateRequestedZones(context, [] { return true; }));
    EXPECT_EQ(zone.reportLines().at(1), QStringLiteral(" active"));
    EXPECT_EQ(zone.reportLines().at(4), QStringLiteral("No strained springs 0"));
    EXPECT_EQ(zone.reportLines().at(5), QStringLiteral("No total springs 0"));
}

// A joint set may keep its springs out of the sub-lattice: their joints carry fluid of an
// active cluster like any other, but switch no zone on.
TEST(SubLatticeRequests, JointsOfSpringsExcludedFromTheSubLatticeRequestNothing) {
    RequestFixture f;
    JointProp joint;
    const auto onJointSet = [&joint](FJoint* fluid, bool excluded) {
        fluid->spring->setJoint(&joint, 1e-4, 1e9, 1e9, false, 0.0, false, excluded);
    };
    onJointSet(f.addJoint(DVect(1.45, 0.5, 0.5), DVect(1.55, 0.5, 0.5), &f.active), true);
    onJointSet(f.addJoint(DVect(2.45, 0.5, 0.5), DVect(2.55, 0.5, 0.5), &f.active), false);
    EXPECT_EQ(f.sub.requestZones(f.joints, f.nodes), 1);
    EXPECT_EQ(f.counts(), (std::vector<int>{0, 0, 1, 0}));
}

TEST(SubLatticeRequests, GhostCopiesOfJointsRequestNothing) {
    RequestFixture f;
    didodave::MPIDomainSimple domain(didodave::ProcessPlace{0, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
    f.joints.setDomain(&domain);
    f.addJoint(DVect(1.45, 0.5, 0.5), DVect(1.55, 0.5, 0.5), &f.active)->ghost = true;
    f.addJoint(DVect(2.45, 0.5, 0.5), DVect(2.55, 0.5, 0.5), &f.active);
    EXPECT_EQ(f.sub.requestZones(f.joints, f.nodes), 1);
    EXPECT_EQ(f.counts(), (std::vector<int>{0, 0, 1, 0}));
    f.joints.setDomain(nullptr);
}

TEST(SubLatticeRequests, ManyJointsOnTheWorkersCountEveryRequest) {
    RequestFixture f;
    // 1000 joints in zone 2 only, more than one chunk of the joint list.
    for (int i = 0; i < 1000; ++i) f.addJoint(DVect(2.45, 0.5, 0.5), DVect(2.55, 0.5, 0.5), &f.active);
    EXPECT_EQ(f.sub.requestZones(f.joints, f.nodes), 1);
    EXPECT_EQ(f.counts(), (std::vector<int>{0, 0, 1000, 0}));
}

// ---------------------------------------------------------------- activation

// Two unit zones along x with sub-lattice nodes (resolution 0.1 m): in zone 0 one in the
// middle (a), one by the shared face x = 1 (b) and one by the outer face z = 0 (c); in zone
// 1 one by the shared face (d) and one in the middle (e).  No connections: zones switch on
// without springs.
struct ActivationFixture {
    SBLattice sub{nullptr};
    ZoneActivation context;
    int a, b, c, d, e;

    ActivationFixture() {
        GridSB& grid = sub.gridSB();
        grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 2, 1, 1);
        a = add(DVect(0.5, 0.5, 0.5));
        b = add(DVect(0.95, 0.5, 0.5));
        c = add(DVect(0.5, 0.5, 0.04));
        d = add(DVect(1.05, 0.5, 0.5));
        e = add(DVect(1.5, 0.5, 0.5));
        grid.connections().resize(grid.nodes().size());
        grid.assignNodesToZones();
        context.resolution = 0.1;
    }
    int add(const DVect& p) {
        auto* node = new NodeSB;
        node->writablePosition() = p;
        return sub.gridSB().addNode(node);
    }
    ZoneSB& zone(int i) { return *sub.gridSB().zones()[i]; }
    bool marked(int node) const {
        return sub.gridSB().nodes()[node]->hasFlag(sublatticenodeflags::kInterface);
    }
};

TEST(SubLatticeActivation, NodesOnBoundaryFacesOfActiveZonesAreInterfaceNodes) {
    ActivationFixture f;
    ASSERT_EQ(f.zone(0).getNodeCount(), 3);
    ASSERT_EQ(f.zone(1).getNodeCount(), 2);
    // A stale mark on a middle node goes.
    f.sub.gridSB().nodes()[f.a]->addFlags(sublatticenodeflags::kInterface);
    int checks = 0;
    auto check = [&checks] { ++checks; return true; };

    f.zone(0).setStrainedSpringCount(3);
    f.zone(0).setTotalSpringCount(5);
    EXPECT_TRUE(f.sub.activateRequestedZones(f.context, check));
    EXPECT_TRUE(f.zone(0).isActive());
    EXPECT_FALSE(f.zone(1).isActive());
    EXPECT_EQ(checks, 1);
    for (int z = 0; z < 2; ++z) {
        EXPECT_EQ(f.zone(z).strainedSpringCount(), 0);
        EXPECT_EQ(f.zone(z).totalSpringCount(), 0);
    }
    // The face x = 1 has one active side; z = 0 is an outer face of the active zone.
    EXPECT_FALSE(f.marked(f.a));
    EXPECT_TRUE(f.marked(f.b));
    EXPECT_TRUE(f.marked(f.c));
    // Nodes of the inactive zone are left alone.
    EXPECT_FALSE(f.marked(f.d));
    EXPECT_FALSE(f.marked(f.e));

    // With both zones on, the shared face is inner: b loses its mark, d gets none.
    f.zone(1).setStrainedSpringCount(1);
    EXPECT_TRUE(f.sub.activateRequestedZones(f.context, check));
    EXPECT_TRUE(f.zone(1).isActive());
    EXPECT_FALSE(f.marked(f.b));
    EXPECT_TRUE(f.marked(f.c));
    EXPECT_FALSE(f.marked(f.d));
    EXPECT_FALSE(f.marked(f.e));

    // Requests for zones that are on already switch nothing and keep the marks; the counts
    // are still cleared.
    f.zone(0).setStrainedSpringCount(2);
    f.sub.gridSB().nodes()[f.e]->addFlags(sublatticenodeflags::kInterface);
    EXPECT_TRUE(f.sub.activateRequestedZones(f.context, check));
    EXPECT_EQ(f.zone(0).strainedSpringCount(), 0);
    EXPECT_TRUE(f.marked(f.e));
    EXPECT_EQ(checks, 2);
}

TEST(SubLatticeActivation, WithoutRequestsNothingSwitchesOn) {
    ActivationFixture f;
    int checks = 0;
    EXPECT_FALSE(f.sub.activateRequestedZones(f.context, [&checks] { ++checks; return true; }));
    EXPECT_FALSE(f.zone(0).isActive());
    EXPECT_FALSE(f.zone(1).isActive());
    EXPECT_EQ(checks, 0);
}

// 250 empty zones along x; zones 5 and 150 are requested.  The events are checked after the
// switch-on of zone 5, after zone 100 (the 100th zone is index 99), after the switch-on of
// zone 150 and after zone 200 (index 199).  The checker answers "cancel" at call cancelAt
// (0: never).
TEST(SubLatticeActivation, EventChecksAndCancel) {
    struct Case {
        const char* name;
        int cancelAt;
        int calls;
        bool zone150Active;
        int zone150Count;   // requests zone 150 keeps
        int zone120Count;   // requests zone 120 keeps
    };
    const Case cases[] = {
        {"no cancel", 0, 4, true, 0, 0},
        {"cancel after switching zone 5 on", 1, 1, false, 1, 7},
        {"cancel after zone 100", 2, 2, false, 1, 7},
        {"cancel after switching zone 150 on", 3, 3, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SBLattice sub(nullptr);
        sub.gridSB().buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 250, 1, 1);
        ZoneVector& zones = sub.gridSB().zones();
        zones[5]->setStrainedSpringCount(1);
        zones[150]->setStrainedSpringCount(1);
        zones[120]->setTotalSpringCount(7);
        ZoneActivation context;
        context.resolution = 0.1;
        int calls = 0;
        const bool any = sub.activateRequestedZones(context, [&] { return ++calls != c.cancelAt; });
        EXPECT_TRUE(any);
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(zones[5]->isActive());
        EXPECT_EQ(zones[5]->strainedSpringCount(), 0);
        EXPECT_EQ(zones[150]->isActive(), c.zone150Active);
        EXPECT_EQ(zones[150]->strainedSpringCount(), c.zone150Count);
        EXPECT_EQ(zones[120]->totalSpringCount(), c.zone120Count);
        int active = 0;
        for (ZoneSB* z : zones) active += z->isActive() ? 1 : 0;
        EXPECT_EQ(active, c.zone150Active ? 2 : 1);
    }
}

TEST(SubLatticeActivation, ZoneLoopVisitsEveryZoneOnceAndPassesFailuresOn) {
    SBLattice sub(nullptr);
    sub.gridSB().buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 7, 5, 3);
    std::vector<std::atomic<int>> visits(105);
    sub.runZoneLoop([&visits](ZoneSB& z) { visits[static_cast<std::size_t>(z.index())].fetch_add(1); });
    for (const auto& v : visits) EXPECT_EQ(v.load(), 1);
    EXPECT_THROW(sub.runZoneLoop([](ZoneSB& z) {
        if (z.index() == 40) throw kavoro::Exception(QStringLiteral("zone failed"));
    }), kavoro::Exception);
    SBLattice empty(nullptr);
    int calls = 0;
    empty.runZoneLoop([&calls](ZoneSB&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace sublatticestep_test
