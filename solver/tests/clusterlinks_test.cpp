// The model driver's ties between perforation clusters and the fracture fluid network: pipes
// linked to the cluster of their inner end and counted as its boundary pipes, the clusters'
// aperture averages, and what switching a cluster on hands it.

#include "fluidtesting.h"

#include "driver/global.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

namespace clusterlinks_test {

using kavoro::DVect;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::Pipe;
using voduzavavedur::SpringML;
using fluidtest::FluidModel;

Clust* addCluster(FluidModel& m, int kind) {
    return m.lattice->addCluster(nullptr, DVect(), 1.0, {}, 2, false, 1, 0.01, 0.8, 0.0, kind, 0, DVect(), DVect(),
                                 QString());
}

TEST(ClusterLinks, PipesTakeTheClusterOfTheirFirstInnerEnd) {
    FluidModel m;
    Clust* a = addCluster(m, Clust::CasedCluster);
    Clust* b = addCluster(m, Clust::CasedCluster);
    Clust* tunnel = addCluster(m, Clust::Tunnel);
    tunnel->pipeCount() = 7;
    FJoint* a1 = m.addJoint(DVect(0, 0, 0), 1e-4);
    FJoint* a2 = m.addJoint(DVect(1, 0, 0), 1e-4);
    FJoint* b1 = m.addJoint(DVect(2, 0, 0), 1e-4);
    FJoint* out = m.addJoint(DVect(3, 0, 0), 1e-4);
    FJoint* t1 = m.addJoint(DVect(4, 0, 0), 1e-4);
    a->addFJointInside(a1);
    a->addFJointInside(a2);
    b->addFJointInside(b1);
    tunnel->addFJointInside(t1);
    struct Case {
        FJoint* first;
        FJoint* second;
        Clust* cluster;
        Clust* boundary;
    };
    const Case cases[] = {
        {a1, a2, a, nullptr},      // both ends in one cluster: inside, no boundary
        {a1, out, a, a},           // one end in: a boundary pipe
        {out, a2, a, a},           // ... whichever end it is
        {b1, a1, b, nullptr},      // ends in two clusters: the first end's, no boundary
        {out, t1, nullptr, nullptr},  // a tunnel takes no pipe links
    };
    std::vector<Pipe*> pipes;
    for (const Case& c : cases) pipes.push_back(m.net->addPipe(c.first, c.second));
    m.global->linkPipesToClusters(*m.net);
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        EXPECT_EQ(pipes[i]->cluster, cases[i].cluster) << i;
        EXPECT_EQ(pipes[i]->boundaryCluster, cases[i].boundary) << i;
    }
    EXPECT_EQ(a->pipeCount(), 2);
    EXPECT_EQ(b->pipeCount(), 0);
    EXPECT_EQ(tunnel->pipeCount(), 7) << "clusters of other kinds keep their count";
}

TEST(ClusterLinks, ApertureAveragesKeepTheFirstMeanAndTheLargest) {
    FluidModel m;
    Clust* c = addCluster(m, Clust::CasedCluster);
    Clust* dry = addCluster(m, Clust::CasedCluster);
    dry->averageAperture0 = 5e-4;
    dry->maxAverageAperture = 6e-4;
    dry->maxAperture = 1.0;
    dry->averageApertureCount = 3;
    FJoint* j1 = m.addJoint(DVect(0, 0, 0), 1e-4);
    FJoint* j2 = m.addJoint(DVect(1, 0, 0), 3e-4);
    FJoint* inactive = m.addJoint(DVect(2, 0, 0), 9e-4);
    for (FJoint* j : {j1, j2, inactive}) j->spring->setConnectivityPath(c);
    inactive->spring->addFlags(voduzavavedur::springflags::kInactive);
    const std::vector<Clust*> clusters{c, dry};

    // Apertures of the two active joints, then the averages expected after the update.
    struct Case {
        double a1, a2;
        double average, first, largest, widest;
    };
    const Case cases[] = {
        {1e-4, 3e-4, 2e-4, 2e-4, 2e-4, 3e-4},  // the first mean becomes the initial one
        {4e-4, 4e-4, 4e-4, 2e-4, 4e-4, 4e-4},  // a wider mean raises the largest
        {1e-4, 1e-4, 1e-4, 2e-4, 4e-4, 1e-4},  // a narrower one leaves it
    };
    for (const Case& k : cases) {
        j1->aperture = k.a1;
        j2->aperture = k.a2;
        Global::averageClusterApertures(*m.net, clusters);
        EXPECT_DOUBLE_EQ(c->averageAperture, k.average);
        EXPECT_EQ(c->averageApertureCount, 2);
        EXPECT_DOUBLE_EQ(c->averageAperture0, k.first);
        EXPECT_DOUBLE_EQ(c->maxAverageAperture, k.largest);
        EXPECT_DOUBLE_EQ(c->maxAperture, k.widest);
    }
    // Without active joints: nothing counted, the initial and largest means kept.
    EXPECT_EQ(dry->averageAperture, 0.0);
    EXPECT_EQ(dry->maxAperture, 0.0);
    EXPECT_EQ(dry->averageApertureCount, 0);
    EXPECT_EQ(dry->averageAperture0, 5e-4);
    EXPECT_EQ(dry->maxAverageAperture, 6e-4);
}

TEST(ClusterActivation, SwitchingOnHandsTheClusterItsOpenInsideJoints) {
    FluidModel m;
    // Inside springs: broken without a joint, with a joint, with an impermeable joint, intact
    // without a joint.
    SpringML* broken = m.addSpringAt(DVect(0, 0, 0));
    broken->setBroken(true);
    FJoint* open = m.addJoint(DVect(1, 0, 0), 1e-4);
    FJoint* sealed = m.addJoint(DVect(2, 0, 0), 1e-4);
    sealed->spring->addFlags(voduzavavedur::springflags::kImpermeableJoint);
    SpringML* intact = m.addSpringAt(DVect(3, 0, 0));
    const SpringML* springs[] = {broken, open->spring, sealed->spring, intact};

    struct Case {
        int kind;
        bool linked[4];  // per spring: its end nodes joined to the cluster
    };
    const Case cases[] = {
        {Clust::CasedCluster, {true, true, false, false}},
        {Clust::OpenHole, {true, true, true, true}},  // a whole section takes every spring
    };
    for (const Case& k : cases) {
        Clust* c = addCluster(m, k.kind);
        for (const SpringML* s : springs) c->appendSpringInside(const_cast<SpringML*>(s));
        for (FJoint* j : {open, sealed}) j->setCluster(nullptr);
        c->setActive(false);
        EXPECT_TRUE(c->pathOneFJoints().isEmpty()) << "switching off hands nothing";
        c->setActive(true);
        c->setActive(true);  // again: nothing more
        EXPECT_TRUE(c->isActive());
        for (int i = 0; i < 4; ++i)
            for (const std::int64_t end : {springs[i]->end1(), springs[i]->end2()}) {
                const voduzavavedur::Node& n = *m.lattice->getNodes()[end];
                EXPECT_EQ(n.getConnectivityPath() == c, k.linked[i]) << "kind " << k.kind << " spring " << i;
                if (k.linked[i]) {
                    EXPECT_EQ(n.getPathIndex(), 1);
                }
            }
        EXPECT_EQ(open->cluster, c);
        EXPECT_EQ(sealed->cluster == c, k.linked[2]);
        EXPECT_EQ(c->pathOneFJoints().size(), k.linked[2] ? 2 : 1);
        EXPECT_TRUE(c->pathOneFJoints().contains(open));
    }

    // A cluster of no running model's lattice only takes the flag.
    Clust stray(nullptr, DVect(), 1.0, {}, 2, 0, false, 1, 0.01, 0.8, 0.0, Clust::OpenHole, 0, DVect(), DVect(),
                QString());
    stray.appendSpringInside(intact);
    stray.setActive(true);
    EXPECT_TRUE(stray.isActive());
    EXPECT_TRUE(stray.pathOneFJoints().isEmpty());
}

}  // namespace clusterlinks_test
