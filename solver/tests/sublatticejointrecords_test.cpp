// Joint records made while the sub-lattice is active (joints a lattice reset imports, say):
// the sub-lattice keeps its record of each joint for its springs, the lattice's springs keep
// records of the lattice's own list, and a save and restore gives every spring its joint back.

#include "facadetesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "facade/modelfactory.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "sublattice/sblattice.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace sublatticejointrecords_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::JointProp;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;
using voduzavavedur::ModelFactory;
using voduzavavedur::SpringML;

class SubLatticeJointRecords : public ::testing::Test {
protected:
    void SetUp() override {
        savedCreate_ = ModelFactory::createModel;
        savedCurrent_ = ModelFactory::setCurrentModel;
        Global::registerWithFacade();
        f.reset();
        f.setCanceled(false);
        f.setOutput(&out);
        smallblock::describe(model, 2.0, 25.0, false);
    }
    void TearDown() override {
        f.reset();
        f.setOutput(nullptr);
        ModelFactory::createModel = savedCreate_;
        ModelFactory::setCurrentModel = savedCurrent_;
    }
    std::string save() {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        f.archive(true, &model, stream, true, false);
        return stream.str();
    }
    void restore(const std::string& bytes) {
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        f.archive(true, &model, stream, false, false);
    }

    LatticeInterface& f = facadetest::facade();
    ModelData model;
    kavoro::RecordingOutput out;

private:
    ModelFactory::CreateModel savedCreate_ = nullptr;
    ModelFactory::SetCurrentModel savedCurrent_ = nullptr;
};

struct Expected {
    std::uint64_t spring;  // id
    int jointNumber;
    std::uint32_t jointId;
    DVect normal;
    double cohesion;
    std::string name;
};

void expectJoint(const JointProp* joint, const Expected& e) {
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->jointNumber, e.jointNumber);
    EXPECT_EQ(joint->jointId, e.jointId);
    EXPECT_EQ(joint->normal, e.normal);
    EXPECT_EQ(joint->cohesion, e.cohesion);
    EXPECT_EQ(joint->jointSetName, e.name);
}

TEST_F(SubLatticeJointRecords, LatticeSpringsOnJointsMadeWhileTheSubLatticeIsActiveComeBackOnTheirOwnRecords) {
    ASSERT_EQ(f.init(&model, false, QString(), {}, false), nullptr);
    Global& g = *Global::instance;
    voduzavavedur::SBLattice* sub = g.subLattice();
    ASSERT_NE(sub, nullptr);
    model.subgridActive = true;
    sub->takeSettings(model);
    ASSERT_TRUE(g.subLatticeActive());
    voduzavavedur::Lattice& lattice = *g.lattice();
    ASSERT_GE(lattice.getSprings().size(), 3);

    // The sub-lattice already holds a record of another joint, so its positions and the
    // lattice's differ.
    int index = -1;
    sub->findOrCreateJointProp(8, 80, &index);
    const std::size_t latticeRecordsBefore = lattice.jointProps().size();
    const voduzavavedur::JointSetStat set;
    const Expected expected[] = {{0, 2, 4u, DVect(0, 0, 1), 1e6, "imported A"},
                                 {0, 3, 6u, DVect(1, 0, 0), 2e6, "imported B"},
                                 {0, 2, 4u, DVect(0, 0, 1), 1e6, "imported A"}};
    Expected cases[3] = {expected[0], expected[1], expected[2]};
    for (int i = 0; i < 3; ++i) {
        SpringML* spring = lattice.getSprings()[i];
        cases[i].spring = spring->getId();
        JointProp* joint = lattice.createJointProp(cases[i].normal, 30.0, cases[i].cohesion, 5e5, cases[i].jointNumber,
                                                   set, cases[i].name, cases[i].jointId, false);
        spring->setJointRecord(joint);
    }
    // The sub-lattice has one record per joint, with the values given; the lattice's springs
    // are on records of the lattice's list, each at its position there.
    EXPECT_EQ(sub->jointProps().size(), 3u);
    int shared = -1;
    expectJoint(sub->findOrCreateJointProp(2, 4, &shared), expected[0]);
    EXPECT_EQ(shared, 1);
    for (int i = 0; i < 3; ++i) {
        const JointProp* joint = lattice.getSprings()[i]->joint();
        ASSERT_LT(static_cast<std::size_t>(joint->index), lattice.jointProps().size());
        EXPECT_EQ(lattice.jointProps()[static_cast<std::size_t>(joint->index)], joint);
    }
    EXPECT_EQ(lattice.jointProps().size(), latticeRecordsBefore + 3);

    const std::string bytes = save();
    f.reset();
    restore(bytes);
    Global& back = *Global::instance;
    ASSERT_NE(back.lattice(), nullptr);
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name + " on spring " + std::to_string(e.spring));
        const SpringML* spring = nullptr;
        for (const SpringML* s : back.lattice()->getSprings())
            if (s->getId() == e.spring) spring = s;
        ASSERT_NE(spring, nullptr);
        expectJoint(spring->joint(), e);
    }
    // The sub-lattice's records came back under their keys.
    ASSERT_NE(back.subLattice(), nullptr);
    int again = -1;
    expectJoint(back.subLattice()->findOrCreateJointProp(3, 6, &again), expected[1]);
    EXPECT_EQ(again, 2);
    EXPECT_EQ(back.subLattice()->jointProps().size(), 3u);
}

}  // namespace sublatticejointrecords_test
