// Cluster links and path indices spreading across a broken spring, and the cluster its fluid
// joint receives.

#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/borehole.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <memory>

namespace clustermembership_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::ICluster;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

// Two nodes joined by one broken spring, and two clusters A and B of one borehole.
struct MembershipRig {
    Lattice lattice{nullptr};
    Node* n1 = nullptr;
    Node* n2 = nullptr;
    SpringML* spring = new SpringML;  // owned by the lattice once appended
    Clust* a = nullptr;
    Clust* b = nullptr;
    std::unique_ptr<FJoint> fluid;

    MembershipRig() {
        for (const DVect& at : {DVect(0.5, 0, 0), DVect(0, 0, 0)}) {
            auto* node = new Node;
            node->writablePosition() = at;
            lattice.getNodes().append(node);
        }
        n1 = lattice.getNodes()[0];
        n2 = lattice.getNodes()[1];
        spring->setEnd1(0);
        spring->setEnd2(1);
        spring->setBroken(true);
        lattice.getSprings().append(spring);
        auto* borehole = lattice.addBorehole(0.1, 0.0, 0.0);
        a = addCluster(borehole, DVect(10, 0, 0));
        b = addCluster(borehole, DVect(-10, 0, 0));
    }
    Clust* addCluster(voduzavavedur::Borehole* borehole, const DVect& at) {
        Clust* c = lattice.addCluster(borehole, at, 1.0, {}, 0, false, 4, 0.01, 0.8, 1.0, 0, 0, DVect(), DVect(),
                                      QStringLiteral("S"));
        c->setActiveFlag(true);
        return c;
    }
    FJoint& attachFluidJoint() {
        fluid = std::make_unique<FJoint>(0);
        fluid->spring = spring;
        spring->setFluidJoint(fluid.get());
        return *fluid;
    }
    void link(Node* node, Clust* cluster, int index) {
        node->setConnectivityPath(cluster, cluster != nullptr ? static_cast<std::uint64_t>(cluster->getId()) : 0);
        node->setPathIndex(index);
    }
};

TEST(ClusterMembership, PathIndicesAndLinksSpreadFromTheNearerNode) {
    struct Case {
        const char* name;
        int index1, index2;
        bool link1, link2;  // node linked to A (node 1) or B (node 2)
        bool activeA, activeB;
        // Expected.
        int new1, new2;
        char cluster1, cluster2;  // 'A', 'B' or '-'
    };
    const Case cases[] = {
        {"node 2 unconnected takes node 1's cluster", 3, 0, true, false, true, true, 3, 4, 'A', 'A'},
        {"node 1 unconnected takes node 2's cluster", 0, 5, false, true, true, true, 6, 5, 'B', 'B'},
        {"shorter path wins: 2 and 7", 2, 7, true, true, true, true, 2, 3, 'A', 'A'},
        {"shorter path wins: 9 and 2", 9, 2, true, true, true, true, 3, 2, 'B', 'B'},
        {"neighbours by one step keep theirs", 2, 3, true, true, true, true, 2, 3, 'A', 'B'},
        // B inactive: node 2 counts as unconnected, so it is overwritten, index 7 or not.
        {"inactive cluster counts as unconnected", 2, 7, true, true, true, false, 2, 3, 'A', 'A'},
        // A inactive and node 2 unconnected: nothing spreads, stored values stay.
        {"nothing spreads from an inactive cluster", 4, 0, true, false, false, true, 4, 0, 'A', '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MembershipRig rig;
        rig.a->setActiveFlag(c.activeA);
        rig.b->setActiveFlag(c.activeB);
        rig.link(rig.n1, c.link1 ? rig.a : nullptr, c.index1);
        rig.link(rig.n2, c.link2 ? rig.b : nullptr, c.index2);
        rig.lattice.updateClusterMembership(*rig.spring);
        EXPECT_EQ(rig.n1->getPathIndex(), c.new1);
        EXPECT_EQ(rig.n2->getPathIndex(), c.new2);
        const auto name = [&rig](const ICluster* cl) { return cl == rig.a ? 'A' : cl == rig.b ? 'B' : '-'; };
        EXPECT_EQ(name(rig.n1->getConnectivityPath()), c.cluster1);
        EXPECT_EQ(name(rig.n2->getConnectivityPath()), c.cluster2);
    }
}

TEST(ClusterMembership, ClusterReachesTheFluidJointAcrossTheBrokenSpring) {
    MembershipRig rig;
    FJoint& fluid = rig.attachFluidJoint();
    rig.link(rig.n1, rig.a, 1);
    rig.lattice.updateClusterMembership(*rig.spring);
    EXPECT_EQ(rig.n2->getPathIndex(), 2);
    EXPECT_EQ(rig.n2->getConnectivityPath(), rig.a);
    EXPECT_EQ(fluid.getCluster(), rig.a);

    // The joint keeps its cluster while either end node still links to it.
    rig.link(rig.n2, rig.b, 1);
    rig.lattice.updateClusterMembership(*rig.spring);
    EXPECT_EQ(fluid.getCluster(), rig.a);

    // Once neither does, it takes the cluster of the nearer node: node 1 follows node 2 to
    // B at index 2, node 2 (index 1) is the nearer.
    rig.link(rig.n1, rig.b, 5);
    rig.link(rig.n2, rig.b, 1);
    rig.lattice.updateClusterMembership(*rig.spring);
    EXPECT_EQ(rig.n1->getPathIndex(), 2);
    EXPECT_EQ(fluid.getCluster(), rig.b);
}

TEST(ClusterMembership, ActiveClusterIsPreferredForTheFluidJoint) {
    // Node 2's cluster is inactive: node 2 is taken over by node 1's active cluster first, and
    // the joint receives that one, although node 2 was the nearer.
    MembershipRig rig;
    FJoint& fluid = rig.attachFluidJoint();
    rig.b->setActiveFlag(false);
    rig.link(rig.n1, rig.a, 5);
    rig.link(rig.n2, rig.b, 1);
    rig.lattice.updateClusterMembership(*rig.spring);
    EXPECT_EQ(fluid.getCluster(), rig.a);

    // Both active: the nearer node's cluster.
    MembershipRig both;
    FJoint& second = both.attachFluidJoint();
    both.link(both.n1, both.a, 5);
    both.link(both.n2, both.b, 4);
    both.lattice.updateClusterMembership(*both.spring);
    EXPECT_EQ(second.getCluster(), both.b);
}

TEST(ClusterMembership, ChunkVisitsBrokenSpringsAndPermeableJointsOnly) {
    MembershipRig rig;
    rig.link(rig.n1, rig.a, 1);
    rig.spring->setBroken(false);
    rig.lattice.updateClusterMembershipChunk(0, rig.lattice.getSprings().size());
    EXPECT_EQ(rig.n2->getPathIndex(), 0) << "an intact spring connects nothing";
    rig.spring->setBroken(true);
    rig.lattice.updateClusterMembershipChunk(0, rig.lattice.getSprings().size());
    EXPECT_EQ(rig.n2->getPathIndex(), 2);
}

TEST(ClusterMembership, ClusterWithAllPerforationsPluggedConnectsNothing) {
    MembershipRig rig;
    rig.a->ballsPlugged = rig.a->perforationCount();
    rig.link(rig.n1, rig.a, 1);
    rig.lattice.updateClusterMembership(*rig.spring);
    EXPECT_EQ(rig.n2->getPathIndex(), 0);
}

}  // namespace clustermembership_test
