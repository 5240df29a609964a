// The wellbore flow network: heads and their control, schedule conversion with gap rows,
// segments and lumped volumes, open nodes, friction and the chain built over the lattice's
// clusters.

#include "facadetesting.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace fluidborehole_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Every row has an initial rate of 1.0, so a converted rate reads directly as the conversion
// factor. The times carry no unit of their own: the first argument of addBoreholeNode decides
// whether they are scaled.
InjectionRate row(double start, double finish, const char* stage, double concentration = 0.0) {
    InjectionRate r;
    r.startTime = start;
    r.finishTime = finish;
    r.initialRate = 1.0;
    r.initialProppantConcentration = concentration;
    r.stageName = QString::fromLatin1(stage);
    return r;
}

// The first node added to a borehole becomes its head and takes one control from those offered, in
// the order pressure, fixed rate, schedule. The controls that lose are stored as zero or null, so
// later code can tell from the head's fields which one is in force.
TEST(FluidBorehole, HeadControlFirstMatchWins) {
    FluidBHContainer container(9800.0, {});
    const std::vector<InjectionRate> schedule{row(0, 10, "A")};
    struct Case {
        const char* name;
        double pressure, rate;
        bool initialPressure, fixedRate, hasSchedule;
    };
    // The schedule is passed in all three cases. The first case therefore offers all three
    // controls and must keep only 2e6, the second offers a rate and a schedule and must keep only
    // 0.1, and the third has nothing but the schedule left.
    const Case cases[] = {
        {"pressure", 2e6, 0.1, true, false, false},
        {"rate", 0.0, 0.1, false, true, false},
        {"schedule", 0.0, 0.0, false, false, true},
    };
    for (const Case& c : cases) {
        // A fresh borehole for each case, since only the first node of a borehole can be its head;
        // node ids also start again at 1 in each.
        FluidBorehole* b = container.addBorehole(0.1);
        FluidBHNode* head =
            b->addBoreholeNode(false, {}, true, QStringLiteral("A"), c.pressure, c.rate, &schedule, nullptr);
        EXPECT_EQ(b->head(), head) << c.name;
        EXPECT_EQ(head->id, 1) << c.name;
        EXPECT_EQ(head->name, FluidBHNode::kHeadName) << "a head never carries a stage";
        EXPECT_FALSE(head->rateControlled) << c.name;
        EXPECT_EQ(head->initialPressure, c.initialPressure ? 2e6 : 0.0) << c.name;
        EXPECT_EQ(head->fixedRate, c.fixedRate ? 0.1 : 0.0) << c.name;
        EXPECT_EQ(head->schedule != nullptr, c.hasSchedule) << c.name;
    }
    FluidBorehole* empty = container.addBorehole(0.1);
    // A head without any control is accepted as well, and its schedule stays null.
    empty->addBoreholeNode(false, {}, false, {}, 0.0, 0.0, nullptr, nullptr);
    EXPECT_EQ(empty->head()->schedule, nullptr);
    FluidBHNode* second =
        empty->addBoreholeNode(false, {1, 0, 0}, false, QStringLiteral("B"), 1.0, 0.0, nullptr, nullptr);
    EXPECT_EQ(second->name, QStringLiteral("B"));
    EXPECT_EQ(second->id, 2);
    EXPECT_TRUE(second->rateControlled);
    EXPECT_TRUE(empty->isNodeOpen(second, 0.0)) << "without a schedule every node is open";
}

// Three rows become four. The pause between 10 and 20 is filled with a row of its own, 600 to
// 1200, whose stage name is empty, while the overlap of B and C (25 lies before 30) is kept as it
// is.
TEST(FluidBorehole, ScheduleConversionAndGapRows) {
    FluidBHContainer container(9800.0, {});
    // Has to be set before the node is added, because the conversion divides the concentration by
    // it: 1.0 becomes 119.826427 / 2650, about 0.0452.
    container.proppant.proppantDensity = 2650.0;
    FluidBorehole* b = container.addBorehole(0.1);
    const std::vector<InjectionRate> schedule{row(0, 10, "A", 1.0), row(20, 30, "B"), row(25, 40, "C")};
    // With true as the first argument the rows are converted, times by a factor of 60, so 10
    // becomes 600.
    FluidBHNode* head = b->addBoreholeNode(true, {}, false, {}, 0.0, 0.0, &schedule, nullptr);
    ASSERT_NE(head->schedule, nullptr);
    const QVector<InjectionRate>& rows = *head->schedule;
    ASSERT_EQ(rows.size(), 4);
    struct Expect {
        double start, finish;
        const char* stage;
    };
    const Expect expected[] = {{0, 600, "A"}, {600, 1200, ""}, {1200, 1800, "B"}, {1500, 2400, "C"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(rows[i].startTime, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(rows[i].finishTime, expected[i].finish) << i;
        EXPECT_EQ(rows[i].stageName, QString::fromLatin1(expected[i].stage)) << i;
    }
    EXPECT_DOUBLE_EQ(rows[0].initialRate, 0.0026497882);
    EXPECT_NEAR(rows[0].initialProppantConcentration, 119.826427 / 2650.0, 1e-15);
    EXPECT_EQ(rows[1].initialRate, 0.0) << "a gap row pumps nothing";
    EXPECT_TRUE(rows[1].reservedFlag1);
    EXPECT_EQ(rows[1].reservedFactor, 1.0);

    // The density is read when a node is added, so this change leaves the rows already converted
    // for b alone.
    container.proppant.proppantDensity = 0.0;
    FluidBorehole* refused = container.addBorehole(0.1);
    // The first argument is false here, so the density is needed even when the times are not
    // scaled. The exception must come before the node is linked in, or the borehole would keep a
    // head without a usable schedule.
    EXPECT_THROW(refused->addBoreholeNode(false, {}, false, {}, 0.0, 0.0, &schedule, nullptr), kavoro::Exception);
    EXPECT_EQ(refused->head(), nullptr) << "no node is added";
}

// A segment of radius 0.1 and length 10 holds pi x 0.01 x 10 = 0.314 of volume, and each end node
// receives half of it, 0.157.
TEST(FluidBorehole, SegmentsLumpHalfTheirVolumeOnEachEnd) {
    FluidBHContainer container(9800.0, {1.0, 0.0, 0.001});
    FluidBorehole* b = container.addBorehole(0.1);
    FluidBHNode* head = b->addBoreholeNode(false, {0, 0, 0}, false, {}, 1.0, 0.0, nullptr, nullptr);
    FluidBHNode* low = b->addBoreholeNode(false, {0, 0, -10}, false, {}, 1.0, 0.0, nullptr, nullptr);
    // The refused segment must use up neither an id nor a place in the count: the next one still
    // gets id 1 and the count ends at 1.
    EXPECT_EQ(b->createSegment(head, head), nullptr) << "coincident nodes";
    FluidBHSegment* s = b->createSegment(head, low);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, 1);
    EXPECT_DOUBLE_EQ(s->length, 10.0);
    // The drop is positive when the second node lies lower: 0 - (-10) = 10.
    EXPECT_DOUBLE_EQ(s->elevationDrop, 10.0);
    EXPECT_NEAR(head->lumpedVolume, 0.15707963267948966, 1e-15);
    EXPECT_NEAR(low->lumpedVolume, 0.15707963267948966, 1e-15);
    EXPECT_DOUBLE_EQ(s->resistance, b->frictionCoefficient() * 10.0);
    EXPECT_EQ(b->segmentCount(), 1);
    EXPECT_EQ(b->getFirstSegment(), s);
    EXPECT_EQ(container.getBoreholeCount(), 1);
    // Borehole indices start at 0, so 1 is already past the end of a container with one borehole.
    EXPECT_THROW(container.getBorehole(1), std::out_of_range);
}

TEST(FluidBorehole, FrictionCoefficient) {
    // A zero radius gives 0 instead of a division by zero.
    EXPECT_EQ(wellboreFrictionCoefficient(0.0, {0.5, 1.0, 0.001}), 0.0);
    // Laminar power-law pipe flow, 2K/r x ((3n + 1) / (pi n r^3))^n with n = 0.5, K = 1 and r =
    // 0.1, about 797.9. The 0.001 in the expected value is r^3, not the third fluid value, which
    // merely equals it. Pi is cut to 3.14159265 on purpose of matching: the full value would shift
    // the result by about 5e-7, far outside the tolerance.
    EXPECT_NEAR(wellboreFrictionCoefficient(0.1, {0.5, 1.0, 0.001}), 20.0 * std::sqrt(2.5 / (3.14159265 * 0.5 * 0.001)),
                1e-9);
    // With an exponent of 1 the coefficient is 8 x viscosity / (pi r^4), about 50.9, taken from
    // the third value. The second value, 5.0, must not enter; used in place of the viscosity it
    // would give a result 2500 times larger.
    EXPECT_NEAR(wellboreFrictionCoefficient(0.1, {1.0, 5.0, 0.002}), 8.0 * 0.002 / 3.14159265 / 1e-4, 1e-12);
}

// A node is open while the head's current schedule row names its stage. The rows are added
// unscaled (first argument false), so the times asked about compare directly with 100, 200 and
// 300.
TEST(FluidBorehole, OpenNodesFollowTheRowInForce) {
    FluidBHContainer container(9800.0, {});
    FluidBorehole* b = container.addBorehole(0.1);
    const std::vector<InjectionRate> schedule{row(100, 200, "Stage 1"), row(200, 300, "Stage 10")};
    FluidBHNode* head = b->addBoreholeNode(false, {}, false, {}, 0.0, 0.0, &schedule, nullptr);
    FluidBHNode* one =
        b->addBoreholeNode(false, {1, 0, 0}, false, QStringLiteral("Stage 1"), 1.0, 0.0, nullptr, nullptr);
    FluidBHNode* ten =
        b->addBoreholeNode(false, {2, 0, 0}, false, QStringLiteral("Stage 10"), 1.0, 0.0, nullptr, nullptr);
    EXPECT_FALSE(b->isNodeOpen(head, 150.0));
    EXPECT_FALSE(b->isNodeOpen(one, 50.0)) << "before the first row starts";
    EXPECT_TRUE(b->isNodeOpen(one, 150.0));
    // "Stage 1" is a prefix of "Stage 10", so a comparison by prefix or substring would open both
    // nodes here.
    EXPECT_FALSE(b->isNodeOpen(ten, 150.0)) << "whole stage names";
    // The head's row index selects the row, not the time: at 150 the second row counts as in force
    // although it starts at 200. Whoever advances time must therefore advance the index too.
    head->rowIndex = 1;
    EXPECT_TRUE(b->isNodeOpen(ten, 150.0));
    EXPECT_FALSE(b->isNodeOpen(one, 150.0));
    // An index equal to the number of rows is a valid state meaning the schedule is over, and must
    // not be used to read a row.
    head->rowIndex = 2;
    EXPECT_FALSE(b->isNodeOpen(ten, 250.0)) << "past the last row";
    b->setHeadRate(3.0);
    EXPECT_EQ(head->inflow, 0.0) << "a scheduled head takes no fixed rate";
}

TEST(FluidBorehole, ChainFollowsTheLatticeClusters) {
    facadetest::facade().setCanceled(false);
    ModelData model;
    ZvBorehole record;
    record.radius = 0.1;
    record.pressure = 1e6;
    Segment cased;
    cased.setEnds(DVect(0, 0, 0), DVect(0, 0, -10));
    // The clusters are listed going down the hole, the order in which the chain is expected to
    // meet them.
    for (double z : {-3.0, -6.0}) {
        Cluster c;
        c.originUp = z;
        c.radius = 1.0;
        c.stageName = QStringLiteral("S");
        cased.clusters.push_back(c);
    }
    record.segments.push_back(cased);
    Segment open;
    open.type = Segment::OpenHole;
    // An open-hole segment needs no cluster list: it yields one cluster at its middle, z = -12.
    open.setEnds(DVect(0, 0, -10), DVect(0, 0, -14));
    open.stageName = QStringLiteral("OH");
    record.segments.push_back(open);
    model.boreholes.push_back(record);
    ZvBorehole idle;  // no pressure, rate or schedule: no wellbore
    idle.segments.emplace_back();
    idle.segments.back().setEnds(DVect(50, 0, 0), DVect(50, 0, -10));
    model.boreholes.push_back(idle);

    Lattice lattice(nullptr);
    // Must run before the flow is built, since the chain's nodes point at the clusters that this
    // call creates in the lattice.
    lattice.markClusterNodesAndSprings(model);

    std::unique_ptr<FluidBHContainer> container;
    buildWellboreFlow(container, model, lattice, 9800.0, 9810.0, {});
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->getBoreholeCount(), 1);
    EXPECT_TRUE(container->fullFlow);
    const FluidBorehole& b = *container->boreholes()[0];
    const FluidBHNode* head = b.head();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->initialPressure, 1e6);
    EXPECT_FALSE(head->rateControlled);
    EXPECT_EQ(head->cluster, nullptr);
    const double zs[] = {-3.0, -6.0, -12.0};
    const FluidBHNode* node = head->next;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->position.z(), zs[i]);
        EXPECT_EQ(node->cluster, lattice.ownedClusters()[std::size_t(i)].get());
        EXPECT_EQ(node->name, i < 2 ? QStringLiteral("S") : QStringLiteral("OH"));
        // The gradient used is 9810, not the 9800 passed beside it: at z = -3 the pressure is 1e6
        // + 29430 = 1029430.
        EXPECT_DOUBLE_EQ(node->initialPressure, 1e6 - 9810.0 * zs[i]) << "borehole pressure plus the head's depth";
        node = node->next;
    }
    EXPECT_EQ(node, nullptr);
    // Four nodes in a row, the head and three at clusters, are joined by three segments; the head
    // has no cluster and is not counted as one.
    EXPECT_EQ(b.segmentCount(), 3);
    EXPECT_EQ(b.clusterCount(), 3);
}

// Inclined tunnels that start where the next and the previous plane's central tunnels start
// (the offset along the axis is one plane spacing): the wellbore still meets each tunnel
// cluster once, in the order of the planes.
TEST(FluidBorehole, TunnelClustersAreMetAtTheirCentralTunnelsOnly) {
    facadetest::facade().setCanceled(false);
    ModelData model;
    ZvBorehole record;
    record.radius = 0.1;
    record.pressure = 1e6;
    Segment tunnels;
    tunnels.type = Segment::PerforationTunnels;
    tunnels.setEnds(DVect(0, 0, 0), DVect(0, 0, -4));
    // One tunnel per metre and one per plane over 4 m give four planes, 1 m apart.
    tunnels.tunnelsPerLength = 1.0;
    tunnels.tunnelsPerPlane = 1;
    tunnels.tunnelLength = 0.5;
    tunnels.tunnelRadius = 0.05;
    tunnels.tunnelTipRadius = 0.03;
    tunnels.vorstalActive = true;
    // Equal to the plane spacing, which is what makes the starts of neighbouring planes coincide;
    // with another distance the test would lose its point.
    tunnels.vorstalCentralTunnelDistance = 1.0;
    tunnels.vorstalInclinedTunnelRadius = 0.02;
    tunnels.vorstalAngle = 60.0;
    tunnels.stageName = QStringLiteral("T");
    record.segments.push_back(tunnels);
    model.boreholes.push_back(record);

    Lattice lattice(nullptr);
    lattice.markClusterNodesAndSprings(model);
    const auto& clusters = lattice.ownedClusters();
    ASSERT_EQ(clusters.size(), 4u) << "one cluster per plane";

    std::unique_ptr<FluidBHContainer> container;
    buildWellboreFlow(container, model, lattice, 9800.0, 9810.0, {});
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->getBoreholeCount(), 1);
    const FluidBorehole& b = *container->boreholes()[0];
    std::vector<const Clust*> met;
    // Starts behind the head, which belongs to no cluster.
    for (const FluidBHNode* node = b.head()->next; node != nullptr; node = node->next) met.push_back(node->cluster);
    std::vector<const Clust*> planes;
    for (const auto& c : clusters) planes.push_back(c.get());
    // Comparing the whole lists of pointers catches a cluster met twice, one left out and a wrong
    // order alike.
    EXPECT_EQ(met, planes);
    EXPECT_EQ(b.clusterCount(), 4);
}

}  // namespace fluidborehole_test
