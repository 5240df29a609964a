// The nodes of the perforation clusters: each cluster's node count and the lattice's set of
// nodes of the clusters that start from a pressure, against counts made by hand.

#include "fluidtesting.h"
#include "pumpingmodel.h"

#include "lattice/ispring.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace clusternodes_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::Node;
using voduzavavedur::SpringML;
using fluidtest::FluidModel;

// Six nodes, 0 1 2 a triangle and 3 4 5 a chain, and the five springs between them; clusters
// of initialisation types 0 (pressure), 1 (injection rate) and 2 (borehole rate) over them.
struct ClusterNodes : ::testing::Test {
    FluidModel m;
    std::vector<SpringML*> springs;

    void SetUp() override {
        for (int i = 0; i < 6; ++i) m.addNode(DVect(0.1 * i, 0.0, 0.0));
        for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}}) {
            auto* s = new SpringML;
            s->setId(m.nextSpringId++);
            s->setEnd1(a);
            s->setEnd2(b);
            m.lattice->getSprings().append(s);
            springs.push_back(s);
        }
    }
    Clust* cluster(int type, const std::vector<int>& inside) {
        Clust* c = m.lattice->addCluster(nullptr, DVect(), 1.0, {}, type, false, 1, 0.01, 0.8, 0.0,
                                         Clust::CasedCluster, 0, DVect(), DVect(), QString());
        for (int s : inside) c->appendSpringInside(springs[static_cast<std::size_t>(s)]);
        return c;
    }
    std::set<int> nodeSet() const {
        std::set<int> indices;
        const auto& nodes = m.lattice->getNodes();
        for (qsizetype i = 0; i < nodes.size(); ++i)
            if (m.lattice->clusterNodeSet().contains(nodes[i])) indices.insert(static_cast<int>(i));
        return indices;
    }
};

TEST_F(ClusterNodes, EachClusterCountsTheEndNodesOfItsInsideSpringsOnce) {
    struct Case {
        int type;
        std::vector<int> springs;
        int nodes;
    };
    // The triangle's three springs share their ends: three nodes, not six.
    const Case cases[] = {{0, {0, 1, 2}, 3}, {1, {3}, 2}, {2, {3, 4}, 3}, {0, {}, 0}, {0, {1, 3}, 4}};
    std::vector<Clust*> clusters;
    for (const Case& c : cases) clusters.push_back(cluster(c.type, c.springs));
    m.lattice->countClusterNodes();
    for (std::size_t i = 0; i < clusters.size(); ++i)
        EXPECT_EQ(clusters[i]->totalNodeCount, cases[i].nodes) << "cluster " << i;
    EXPECT_TRUE(m.lattice->clusterNodeSet().empty()) << "counting alone builds no set";
}

TEST_F(ClusterNodes, SetHoldsTheNodesOfPressureClustersOnlyAndIsBuiltAnew) {
    Clust* triangle = cluster(0, {0, 1, 2});
    Clust* rate = cluster(1, {3});
    Clust* borehole = cluster(2, {4});
    Clust* edge = cluster(0, {1});
    m.lattice->rebuildClusterNodeSet();
    EXPECT_EQ(nodeSet(), (std::set<int>{0, 1, 2})) << "nodes 3, 4, 5 lie only in rate-fed clusters";
    // The rebuild counts the nodes of every cluster, rate-fed ones included.
    EXPECT_EQ(triangle->totalNodeCount, 3);
    EXPECT_EQ(rate->totalNodeCount, 2);
    EXPECT_EQ(borehole->totalNodeCount, 2);
    EXPECT_EQ(edge->totalNodeCount, 2);

    // A pressure cluster over the chain brings its nodes in; one that lost its springs takes
    // its nodes out, unless another cluster still holds them.
    triangle->springsInside().clear();
    edge->appendSpringInside(springs[3]);
    m.lattice->rebuildClusterNodeSet();
    EXPECT_EQ(nodeSet(), (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(triangle->totalNodeCount, 0);
    EXPECT_EQ(edge->totalNodeCount, 4);
}

// The model build counts the nodes of the clusters it marks: the three clusters of the pumping
// model, each against the end nodes of its inside springs collected here.
class BuiltClusterNodes : public pumpingmodel::PumpingModel {};

TEST_F(BuiltClusterNodes, TheBuildCountsEveryClustersNodes) {
    ASSERT_EQ(g.lattice()->ownedClusters().size(), 3u);
    for (const auto& cluster : g.lattice()->ownedClusters()) {
        std::set<std::int64_t> ends;
        for (const voduzavavedur::ISpring* s : cluster->getSpringsInside()) {
            ends.insert(s->getNode1Index());
            ends.insert(s->getNode2Index());
        }
        EXPECT_GT(ends.size(), 2u);
        EXPECT_EQ(cluster->totalNodeCount, static_cast<int>(ends.size())) << cluster->getPrintableIndex().toStdString();
    }
}

}  // namespace clusternodes_test
