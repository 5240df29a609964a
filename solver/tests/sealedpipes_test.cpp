// Pipes the fluid network seals stay sealed through a pumping run: the exit pipes of a cluster
// that diversion balls plugged, and the pipes from a new crack to the fluid joints inside a
// perforation cluster.  Only a failed impermeable joint spring makes the network look at its
// sealed pipes again.

#include "facadetesting.h"
#include "pumpingmodel.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <vector>

namespace sealedpipes_test {

using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FluidBHNode;
using voduzavavedur::FluidJoint;
using voduzavavedur::ModelData;
using voduzavavedur::Pipe;
using voduzavavedur::SpringML;

QSet<const FJoint*> insideJoints(const Clust& cluster) {
    QSet<const FJoint*> inside;
    for (const auto* joint : cluster.getFJointsInside()) inside.insert(static_cast<const FJoint*>(joint));
    return inside;
}

// The pipes with exactly one end among the joints inside cluster.
std::vector<const Pipe*> exitPipes(const FluidJoint& net, const Clust& cluster) {
    const QSet<const FJoint*> inside = insideJoints(cluster);
    std::vector<const Pipe*> exits;
    for (const Pipe* p : net.pipes())
        if (inside.contains(p->joint1) != inside.contains(p->joint2)) exits.push_back(p);
    return exits;
}

// The pumping model with conducting pipes, its schedule pumping one stage from the start.
class SealedPipes : public pumpingmodel::PumpingModel {
protected:
    void adjust(ModelData& m) override { m.flowCalibrationFactors.clear(); }

    void pumpStage(const QString& stage) {
        scheduleRun();
        rows = {pumpingmodel::row(0.0, 1e3 * dtm, 3e-12, 3e-12, stage.toLatin1().constData())};
        model.boreholes[0].injectionRates = rows;
        FluidBHNode* head = g.getFBoreholeContainer()->boreholes()[0]->head();
        head->schedule->clear();
        for (const auto& r : rows) head->schedule->append(r);
        g.setAllowApertureChange(false);
    }
    // Runs about steps steps with mechanics and fluid flow.  Conducting pipes make the fluid step,
    // and with it the whole step, far shorter than the mechanical one: the first call, without
    // mechanics, finds it.
    void run(int steps) {
        if (fluidStep == 0.0) {
            g.cycle(1e-6 * dtm, 1.0, false, false, false, true, false, false, false);
            fluidStep = g.values().timeStep;
            ASSERT_GT(fluidStep, 0.0);
        }
        g.cycle(steps * fluidStep, 1.0, false, true, false, true, false, false, false);
    }
    double fluidStep = 0.0;
};

TEST_F(SealedPipes, DiversionBallsKeepTheirClusterSealedThroughAPumpingRun) {
    // Before any flow every cluster takes as little fluid as the others: the balls go to the
    // last one, which shares the second stage with the cluster before it.
    QStringList messages;
    ASSERT_TRUE(g.lattice()->injectDiversionBalls(12, false, messages));
    const FluidBHNode* second = g.getFBoreholeContainer()->boreholes()[0]->head()->next->next;
    Clust* open = second->cluster;
    Clust* plugged = second->next->cluster;
    ASSERT_EQ(plugged->ballsPlugged, plugged->perforationCount());
    ASSERT_EQ(open->ballsPlugged, 0);
    ASSERT_EQ(plugged->stageName(), open->stageName());
    pumpStage(plugged->stageName());
    ASSERT_FALSE(HasFailure());

    const FluidJoint& net = *g.fluidNetwork();
    const std::vector<const Pipe*> sealed = exitPipes(net, *plugged);
    ASSERT_FALSE(sealed.empty());
    for (const Pipe* p : sealed) ASSERT_TRUE(p->impermeable) << "the balls closed every exit";

    run(20);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(g.values().stepCount, 5) << "a run of several steps";
    for (const Pipe* p : sealed) {
        EXPECT_TRUE(p->impermeable);
        EXPECT_EQ(p->flowRate, 0.0) << "nothing leaves the plugged cluster";
    }
    // The other cluster of the stage, pumped alike, sends its fluid out through its exits.
    double leaving = 0.0;
    for (const Pipe* p : exitPipes(net, *open)) leaving += std::fabs(p->flowRate);
    EXPECT_GT(leaving, 0.0);
}

TEST_F(SealedPipes, ACrackBesideAClustersInsideJointsIsNotPipedToThem) {
    pumpStage(QStringLiteral("Stage 1"));
    ASSERT_FALSE(HasFailure());
    const Clust& cluster = *clusters.front();
    const QSet<const FJoint*> inside = insideJoints(cluster);
    ASSERT_FALSE(inside.isEmpty());

    // An intact spring of rock (no joint, no fluid joint) whose crack would lie within the
    // connection radius of a joint inside the cluster; its pore pressure breaks it at once.
    const voduzavavedur::Lattice& lattice = *g.lattice();
    const double reach = 0.9 * g.values().fluidResolution;
    SpringML* crack = nullptr;
    for (SpringML* s : lattice.getSprings()) {
        if (s->broken() || s->joint() != nullptr || s->fjoint() != nullptr || s->isUnbreakable()) continue;
        const kavoro::DVect m =
            (lattice.getNodes()[s->end1()]->position() + lattice.getNodes()[s->end2()]->position()) * 0.5;
        bool near = false;
        for (const FJoint* j : inside) near = near || (j->position - m).mag() < reach;
        if (near) {
            crack = s;
            break;
        }
    }
    ASSERT_NE(crack, nullptr);
    crack->setPorePressure(1e10);

    run(3);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(crack->broken());
    const FJoint* joint = crack->fjoint();
    ASSERT_NE(joint, nullptr);
    int toInside = 0;
    int toOthers = 0;
    for (const Pipe* p : joint->pipes) {
        const FJoint* other = p->joint1 == joint ? p->joint2 : p->joint1;
        if (inside.contains(other)) {
            ++toInside;
            EXPECT_TRUE(p->impermeable) << "a pipe into the cluster is sealed";
            EXPECT_EQ(p->flowRate, 0.0);
        } else {
            ++toOthers;
            EXPECT_FALSE(p->impermeable) << "a pipe to a joint outside the cluster conducts";
        }
    }
    EXPECT_GT(toInside, 0);
    EXPECT_GT(toOthers, 0);
}

} // namespace sealedpipes_test

namespace sealedpipes_test {

// The fracture planes as impermeable joints: at set-up every pipe that touches one is sealed.
class ImpermeablePlanes : public SealedPipes {
protected:
    void adjust(ModelData& m) override {
        SealedPipes::adjust(m);
        m.jointSets.back()->impermeable = true;
    }
};

TEST_F(ImpermeablePlanes, JointsThatFailAsTheRunPumpsOpenTheirPipes) {
    pumpStage(QStringLiteral("Stage 1"));
    ASSERT_FALSE(HasFailure());
    const FluidJoint& net = *g.fluidNetwork();
    std::vector<const Pipe*> sealed;
    for (const Pipe* p : net.pipes())
        if (p->impermeable) sealed.push_back(p);
    ASSERT_FALSE(sealed.empty());

    run(20);
    ASSERT_FALSE(HasFailure());
    const auto impermeable = [](const FJoint* j) {
        return j->spring->hasFlag(voduzavavedur::springflags::kImpermeableJoint);
    };
    int opened = 0;
    for (const Pipe* p : sealed) {
        // A pipe stays sealed only while the springs of both its ends are impermeable joints.
        EXPECT_EQ(p->impermeable, impermeable(p->joint1) && impermeable(p->joint2));
        if (!p->impermeable) ++opened;
    }
    EXPECT_GT(opened, 0) << "the pumped joints failed and no longer seal their pipes";
}

} // namespace sealedpipes_test
