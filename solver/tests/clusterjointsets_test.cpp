// A cluster that selects its fluid nodes by joint set takes the springs of the joints of the
// listed sets, named by their item ids, whatever the joints' numbers within their sets.  The
// model is built by Global::init: a statistical set and a set of planar fractures cross the
// cluster's sphere.

#include "facadetesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

namespace clusterjointsets_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::SpringML;

// A statistical set of two unbounded joint planes normal to x, at x = -1.6 and -0.75 m.
voduzavavedur::JointSetStat* statisticalPlanes(int itemId) {
    auto* set = new voduzavavedur::JointSetStat;
    set->itemId = itemId;
    set->number = 2;
    set->referencePoint = DVect(-0.75, 0.0, -1.0);
    set->dipAngle = voduzavavedur::Distribution(90.0, 0.0, "Gauss");
    set->dipDirection = voduzavavedur::Distribution(90.0, 0.0, "Gauss");
    set->spacing = voduzavavedur::Distribution(0.85, 0.0, "Gauss");
    return set;
}

// A set of fracture planes across the block, normal to x, at the given x (m).
voduzavavedur::JointSetRect* planes(int itemId, std::initializer_list<double> xs) {
    auto* set = new voduzavavedur::JointSetRect;
    set->itemId = itemId;
    for (double x : xs)
        set->addFracture({DVect(x, -1.0, 0.0), DVect(x, 1.0, 0.0), DVect(x, 1.0, -2.0), DVect(x, -1.0, -2.0)}, 1e-4,
                         1e11, 1e11);
    return set;
}

TEST(ClusterJointSets, TheIncludeListNamesJointSetsByTheirItemIds) {
    const DVect centre(-1.0, 0.0, -1.0);
    const double radius = 0.45;
    struct Case {
        const char* name;
        QSet<int> include;
        int selectedSetIndex;  // the position of the selected set in the model's list; -1 none
    } cases[] = {
        {"the second set, id 5", {5}, 1},
        {"the first set, id 3", {3}, 0},
        // Numbers of the joints within their sets, which are no set's id.
        {"joint numbers", {0, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facadetest::facade().setCanceled(false);
        ModelData model;
        smallblock::describe(model, 2.0, 16.0, false);
        // A set of each kind; each crosses the sphere with one of its joints, numbered 0 and 1.
        model.jointSets = {statisticalPlanes(3), planes(5, {-1.1, -0.3})};
        voduzavavedur::ZvBorehole borehole;
        borehole.radius = 0.1;
        voduzavavedur::Segment casing;
        casing.setEnds(DVect(0.0, 0.0, -1.0), DVect(-2.0, 0.0, -1.0));
        voduzavavedur::Cluster sphere;
        sphere.originEast = centre.x();
        sphere.originUp = centre.z();
        sphere.radius = radius;
        sphere.selectFluidNodes = true;
        sphere.jointSetIncludeList = c.include;
        casing.clusters.push_back(sphere);
        borehole.segments.push_back(casing);
        model.boreholes.push_back(borehole);

        kavoro::RecordingOutput out;
        Global g(&out);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        const voduzavavedur::Lattice& lattice = *g.lattice();
        ASSERT_EQ(lattice.ownedClusters().size(), 1u);
        const voduzavavedur::Clust& cluster = *lattice.ownedClusters()[0];

        // Every spring the cluster holds crosses a joint of the selected set.
        int held = 0;
        for (const auto* list : {&cluster.getSpringsInside(), &cluster.getSpringsIntersecting()})
            for (voduzavavedur::ISpring* s : *list) {
                const auto* spring = static_cast<const SpringML*>(s);
                ASSERT_NE(spring->joint(), nullptr) << "spring " << spring->getId();
                EXPECT_EQ(spring->joint()->jointNumber, c.selectedSetIndex) << "spring " << spring->getId();
                ++held;
            }
        // Inside the sphere lie jointed springs of both sets; the cluster holds those of the
        // selected set only, every one of them.
        int inside[2] = {0, 0};
        for (const SpringML* spring : lattice.getSprings()) {
            const bool in = (lattice.getNodes()[spring->end1()]->position() - centre).mag() < radius &&
                            (lattice.getNodes()[spring->end2()]->position() - centre).mag() < radius;
            if (!in || spring->joint() == nullptr) continue;
            const int set = spring->joint()->jointNumber;
            ASSERT_TRUE(set == 0 || set == 1);
            ++inside[set];
            EXPECT_EQ(spring->connectivityPath() == &cluster, set == c.selectedSetIndex) << "spring " << spring->getId();
        }
        EXPECT_GT(inside[0], 5);
        EXPECT_GT(inside[1], 5);
        if (c.selectedSetIndex < 0) {
            EXPECT_EQ(held, 0);
        } else {
            EXPECT_GE(held, inside[c.selectedSetIndex]);
        }
    }
}

} // namespace clusterjointsets_test
