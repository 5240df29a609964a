// Connectivity paths of perforation clusters on a small chain of nodes: which springs start a
// path, how far the connectivity passes carry it, the cross-sections the reached fluid joints
// add to the cluster's area, the fold of the area increments and the growth-rate history.

#include "poolscope.h"
#include "driver/global.h"
#include "fluid/fjoint.h"
#include "lattice/borehole.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace connectivitypath_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::ISpring;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

using solvertest::PoolScope;

constexpr double kResolution = 0.4;
// Cross-section of one crack at resolution factor 1: pi (d/2)^2 with d = 0.4 m.
constexpr double kCrackArea = std::numbers::pi * 0.04;

// A chain of nodes 0..n along x, spring i joining node i and node i + 1, and clusters of one
// borehole.  Spring states are given by letters: B broken, I intact, J intact across a
// permeable joint, X intact across an impermeable joint; every spring but an intact one
// carries a fluid joint.
struct Chain {
    std::unique_ptr<Global> global = std::make_unique<Global>(nullptr);
    Lattice* lattice = nullptr;
    JointProp jointSet;
    std::vector<Node*> nodes;
    std::vector<SpringML*> springs;  // chain order, owned by the lattice
    std::vector<std::unique_ptr<FJoint>> fluid;
    voduzavavedur::Borehole* borehole = nullptr;

    // states[i] is spring i's letter; reversed appends the springs to the lattice's list from
    // the far end of the chain.
    explicit Chain(const std::string& states, bool reversed = false) {
        global->setResolution(kResolution);
        lattice = global->createLattice();
        for (std::size_t i = 0; i <= states.size(); ++i) {
            auto* node = new Node;
            node->writablePosition() = DVect(double(i) * kResolution, 0.0, 0.0);
            node->setResolutionFactor(1.0);
            lattice->getNodes().append(node);
            nodes.push_back(node);
        }
        for (std::size_t i = 0; i < states.size(); ++i) {
            auto* spring = new SpringML;
            spring->setId(static_cast<std::uint32_t>(i));
            spring->setEnd1(static_cast<std::int64_t>(i));
            spring->setEnd2(static_cast<std::int64_t>(i + 1));
            const char s = states[i];
            spring->setBroken(s == 'B');
            if (s == 'J' || s == 'X') spring->setJoint(&jointSet, 0.0, 0.0, 0.0, false, 1e-4, false, false);
            if (s == 'X') spring->addFlags(voduzavavedur::springflags::kImpermeableJoint);
            std::unique_ptr<FJoint> joint;
            if (s != 'I') {
                joint = std::make_unique<FJoint>(static_cast<std::int64_t>(i));
                joint->spring = spring;
                spring->setFluidJoint(joint.get());
            }
            fluid.push_back(std::move(joint));
            springs.push_back(spring);
        }
        for (std::size_t k = 0; k < springs.size(); ++k)
            lattice->getSprings().append(springs[reversed ? springs.size() - 1 - k : k]);
        borehole = lattice->addBorehole(0.1, 0.0, 0.0);
    }
    Clust* addCluster(int initializationType, int kind, std::initializer_list<int> inside) {
        Clust* c = lattice->addCluster(borehole, DVect(), 1.0, {}, initializationType, false, 4, 0.01, 0.8, 1.0, kind,
                                       0, DVect(), DVect(), QStringLiteral("S"));
        c->setActiveFlag(true);
        for (int i : inside) c->appendSpringInside(springs[static_cast<std::size_t>(i)]);
        return c;
    }
    std::string pathIndices() const {
        std::string s;
        for (const Node* n : nodes) s += std::to_string(n->getPathIndex());
        return s;
    }
    // One letter per spring: its fluid joint's cluster's letter ('A' for clusters[0], ...),
    // '-' without a cluster or without a joint.
    std::string jointClusters(const std::vector<const Clust*>& clusters) const {
        std::string s;
        for (const auto& j : fluid) {
            char c = '-';
            for (std::size_t k = 0; j != nullptr && k < clusters.size(); ++k)
                if (j->getCluster() == clusters[k]) c = static_cast<char>('A' + k);
            s += c;
        }
        return s;
    }
};

TEST(ConnectivityPath, InsideSpringsThatCarryFlowStartThePath) {
    struct Case {
        const char* name;
        char state;
        int initializationType;
        int kind;
        bool connected;
    };
    const Case cases[] = {
        {"intact spring of a pressure cluster", 'I', 0, Clust::CasedCluster, false},
        {"broken spring", 'B', 0, Clust::CasedCluster, true},
        {"permeable joint", 'J', 0, Clust::CasedCluster, true},
        {"impermeable joint", 'X', 0, Clust::CasedCluster, false},
        {"intact spring of a rate cluster", 'I', 1, Clust::CasedCluster, false},
        {"impermeable joint of a rate cluster", 'X', 2, Clust::CasedCluster, false},
        {"impermeable joint of an open-hole section", 'X', 0, Clust::OpenHole, true},
        {"intact spring of an open-hole section", 'I', 0, Clust::OpenHole, true},
        {"intact spring of a tunnel", 'I', 0, Clust::Tunnel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spring 0 is inside the cluster; spring 1 (broken) lies outside it.
        Chain chain(std::string(1, c.state) + "B");
        Clust* cluster = chain.addCluster(c.initializationType, c.kind, {0});
        for (int repeat = 0; repeat < 2; ++repeat) {
            EXPECT_EQ(chain.lattice->connectClusterSprings(cluster->getSpringsInside(), *cluster), 1);
            EXPECT_EQ(chain.pathIndices(), c.connected ? "110" : "000");
            const bool joined = c.connected && c.state != 'I';  // an intact spring has no joint
            EXPECT_EQ(chain.jointClusters({cluster}), joined ? "A-" : "--");
            EXPECT_EQ(cluster->pathOneFJoints().size(), joined ? 1 : 0);
            for (Node* n : {chain.nodes[0], chain.nodes[1]})
                EXPECT_EQ(n->getConnectivityPath(), c.connected ? cluster : nullptr);
            // The first link adds the crack once, to the pending increment only.
            EXPECT_NEAR(cluster->areaIncrement, joined ? kCrackArea : 0.0, 1e-15);
            EXPECT_EQ(cluster->area, 0.0);
        }
    }
}

TEST(ConnectivityPath, PassesCarryThePathAlongBrokenAndPermeableSprings) {
    struct Case {
        const char* name;
        const char* states;  // spring 0 is the cluster's inside spring
        bool reversed;       // springs listed from the far end
        unsigned threads;
        int passes;
        const char* indices;   // expected path index of every node
        const char* clusters;  // expected cluster of every fluid joint
    };
    const Case cases[] = {
        {"one pass in chain order reaches the end", "BBBB", false, 0, 1, "11234", "AAAA"},
        {"an intact spring stops the path", "BBIB", false, 0, 1, "11200", "AA--"},
        {"permeable joint carries, impermeable does not", "BJXB", false, 0, 1, "11200", "AA--"},
        {"far end first: one step per pass", "BBBB", true, 0, 1, "11200", "AA--"},
        {"far end first: two passes", "BBBB", true, 0, 2, "11230", "AAA-"},
        {"far end first: three passes", "BBBB", true, 0, 3, "11234", "AAAA"},
        {"on the pool the path settles after enough passes", "BBBBBBBB", true, 3, 8, "112345678", "AAAAAAAA"},
        {"with a pool one pass in chain order reaches the end", "BBBBBBBB", false, 3, 1, "112345678", "AAAAAAAA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolScope pool(c.threads);
        Chain chain(c.states, c.reversed);
        Clust* cluster = chain.addCluster(0, Clust::CasedCluster, {0});
        chain.lattice->initializeConnectivityPath();
        // The set-up folds in the crack of the cluster's inside spring at once.
        EXPECT_NEAR(cluster->area, kCrackArea, 1e-15);
        EXPECT_EQ(cluster->areaIncrement, 0.0);
        EXPECT_EQ(cluster->oldArea, 0.0);
        double area = 0.0;
        for (int i = 0; i < c.passes; ++i) area = chain.lattice->updateClusterConnectivity();
        EXPECT_EQ(chain.pathIndices(), c.indices);
        EXPECT_EQ(chain.jointClusters({cluster}), c.clusters);
        for (std::size_t i = 0; i < chain.nodes.size(); ++i)
            EXPECT_EQ(chain.nodes[i]->getConnectivityPath(), c.indices[i] != '0' ? cluster : nullptr) << "node " << i;
        // Every joint the path reached added its cross-section once.
        const std::string expected = c.clusters;
        const auto reached = double(std::count(expected.begin(), expected.end(), 'A'));
        EXPECT_NEAR(cluster->area, reached * kCrackArea, 1e-12);
        EXPECT_EQ(area, cluster->area);
        EXPECT_EQ(cluster->areaIncrement, 0.0);
    }
}

TEST(ConnectivityPath, TwoClustersKeepTheirOwnPathsAcrossAnIntactSpring) {
    // Clusters A at the left end and B at the right end of a chain with an intact middle.
    Chain chain("BBIBB");
    Clust* a = chain.addCluster(0, Clust::CasedCluster, {0});
    Clust* b = chain.addCluster(0, Clust::CasedCluster, {4});
    chain.lattice->initializeConnectivityPath();
    const double last = chain.lattice->updateClusterConnectivity();
    chain.lattice->updateClusterConnectivity();
    EXPECT_EQ(chain.pathIndices(), "112211");
    EXPECT_EQ(chain.jointClusters({a, b}), "AA-BB");
    EXPECT_NEAR(a->area, 2 * kCrackArea, 1e-12);
    EXPECT_NEAR(b->area, 2 * kCrackArea, 1e-12);
    EXPECT_EQ(last, b->area) << "the fold returns the last cluster's area";
}

TEST(ConnectivityPath, FoldMovesIncrementsOnceAndRatesFollowTheArea) {
    Chain chain("I");
    Clust* grows = chain.addCluster(0, Clust::CasedCluster, {});
    Clust* shrinks = chain.addCluster(0, Clust::CasedCluster, {});
    grows->area = 4.0;
    grows->areaIncrement = 5.0;
    shrinks->area = 9.0;
    shrinks->areaIncrement = -5.0;

    EXPECT_EQ(chain.lattice->updateClusterConnectivity(), 4.0);
    EXPECT_EQ(grows->oldArea, 4.0);
    EXPECT_EQ(grows->area, 9.0);
    EXPECT_EQ(shrinks->oldArea, 9.0);
    EXPECT_EQ(shrinks->area, 4.0);
    EXPECT_EQ(grows->areaIncrement, 0.0);

    // Growth of sqrt(area) over the step: (3 - 2) / 0.5 s; a shrinking area records 0.
    chain.lattice->setTimestep(0.5);
    chain.lattice->recordClusterAreaRates();
    ASSERT_EQ(grows->growthRateRing().taken(), 1);
    EXPECT_DOUBLE_EQ(grows->growthRateRing().at(0), 2.0);
    EXPECT_DOUBLE_EQ(grows->averageGrowthRate(), 2.0);
    ASSERT_EQ(shrinks->growthRateRing().taken(), 1);
    EXPECT_EQ(shrinks->growthRateRing().at(0), 0.0);

    // A second fold without new increments leaves the areas; the rate drops to 0 and the
    // mean over both samples halves.
    chain.lattice->updateClusterConnectivity();
    EXPECT_EQ(grows->area, 9.0);
    EXPECT_EQ(grows->oldArea, 9.0);
    chain.lattice->recordClusterAreaRates();
    EXPECT_EQ(grows->growthRateRing().at(1), 0.0);
    EXPECT_DOUBLE_EQ(grows->averageGrowthRate(), 1.0);

    // A zero time step records nothing.
    chain.lattice->setTimestep(0.0);
    chain.lattice->recordClusterAreaRates();
    EXPECT_EQ(grows->growthRateRing().taken(), 2);
}

TEST(ConnectivityPath, ActivatingAClusterStartsItsPath) {
    Chain chain("BB");
    Clust* cluster = chain.addCluster(0, Clust::CasedCluster, {0});
    cluster->setActiveFlag(false);
    cluster->setActive(true);
    EXPECT_EQ(chain.pathIndices(), "110");
    EXPECT_EQ(chain.jointClusters({cluster}), "A-");
}

}  // namespace connectivitypath_test
