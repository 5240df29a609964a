// "preserve inner cluster spring intact" on the built pumping model: when the wellbore flow is
// set up, every spring whose fluid joint a cased cluster takes (inside it or crossing its
// surface) becomes unbreakable, and no other spring does; with the switch off no spring does.

#include "pumpingmodel.h"

#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace intactclustersprings_test {

using voduzavavedur::Clust;
using voduzavavedur::IFJoint;
using voduzavavedur::ISpring;
using voduzavavedur::SpringML;

class IntactClusterSprings : public pumpingmodel::PumpingModel, public ::testing::WithParamInterface<bool> {
protected:
    void adjust(voduzavavedur::ModelData& m) override { m.preserveInnerClusterSprings = GetParam(); }
};

bool holds(const std::vector<IFJoint*>& joints, const IFJoint* joint) {
    return std::find(joints.begin(), joints.end(), joint) != joints.end();
}

TEST_P(IntactClusterSprings, ExactlyTheSpringsOfTheClustersFluidJoints) {
    const bool preserve = GetParam();
    std::set<const ISpring*> taken;  // springs whose fluid joints a cluster took
    int inside = 0, crossing = 0, withoutJoint = 0;
    int cased = 0;
    for (const auto& cluster : g.lattice()->ownedClusters()) {
        if (cluster->kind() != Clust::CasedCluster) continue;
        ++cased;
        const struct {
            const QVector<ISpring*>& springs;
            const std::vector<IFJoint*>& joints;
            int& count;
        } lists[] = {{cluster->getSpringsInside(), cluster->getFJointsInside(), inside},
                     {cluster->getSpringsIntersecting(), cluster->getFJointsInOut(), crossing}};
        for (const auto& list : lists)
            for (const ISpring* s : list.springs) {
                const IFJoint* joint = static_cast<const SpringML*>(s)->fjoint();
                if (joint == nullptr) {
                    ++withoutJoint;
                    continue;
                }
                EXPECT_TRUE(holds(list.joints, joint)) << "the cluster took the spring's joint";
                taken.insert(s);
                ++list.count;
            }
    }
    ASSERT_EQ(cased, 3);
    // Both lists contribute, and the clusters also hold springs without a joint, which stay
    // breakable.
    ASSERT_GT(inside, 0);
    ASSERT_GT(crossing, 0);
    ASSERT_GT(withoutJoint, 0);

    int unbreakable = 0;
    const voduzavavedur::SpringList& springs = g.lattice()->getSprings();
    for (voduzavavedur::SpringList::Position i = 0; i < springs.size(); ++i) {
        const SpringML* s = springs[i];
        const bool expected = preserve && taken.count(s) != 0;
        EXPECT_EQ(s->isUnbreakable(), expected) << "spring " << s->getId();
        unbreakable += s->isUnbreakable();
    }
    EXPECT_EQ(unbreakable, preserve ? int(taken.size()) : 0);
}

INSTANTIATE_TEST_SUITE_P(Switch, IntactClusterSprings, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("On") : std::string("Off");
                         });

}  // namespace intactclustersprings_test
