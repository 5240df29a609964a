// Shrinking the fluid network to one rank's box after its lattice, its report, and the
// position ids its joints get after a restore, in one process: rank 0 of a 2 x 1 x 1 layout
// (x from -1 to 0 cut at -0.5) is simulated by a decomposition built for it.

#include "debugcapture.h"
#include "fluid/fjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace mpifluidshrink_test {

using didodave::IdKind;
using didodave::MPIDomainSimple;
using didodave::ProcessPlace;
using didodave::ShrinkMargins;
using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::FJointList;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::Pipe;
using voduzavavedur::PipeList;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

using kavoro::DebugCapture;

std::unique_ptr<MPIDomainSimple> rankZeroOfTwo() {
    const DebugCapture quiet;
    return std::make_unique<MPIDomainSimple>(ProcessPlace{0, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
}

// Joints along x (y = 0, z = -0.5).  Pipes A 3-4, B 2-3, C 0-1, D 1-2 (and, when asked for,
// the foreign pipe E 4-7).  Joint 8 sits on a spring across the cut at -0.5 (a boundary
// spring of rank 0), joint 5 on a spring inside rank 1's box within rank 0's margin; joint 7
// has a spring outside the lattice that links back to it.  Owns what its containers hold.
struct FluidFixture {
    static constexpr double kX[] = {-0.9, -0.7, -0.55, -0.45, -0.3, -0.35, -0.8, -0.1, -0.5};
    static std::pair<int, int> ends(char name) {
        switch (name) {
        case 'A': return {3, 4};
        case 'B': return {2, 3};
        case 'C': return {0, 1};
        case 'D': return {1, 2};
        default: return {4, 7};
        }
    }

    FluidFixture(MPIDomainSimple& domain, const char* pipeNames) {
        // The shrunk lattice: nodes at -0.55, -0.45, -0.4, -0.3; spring 0 across the cut, spring
        // 1 inside rank 1's box.
        for (double x : {-0.55, -0.45, -0.4, -0.3}) {
            auto* node = new Node;
            node->writablePosition() = DVect(x, 0.0, -0.5);
            nodes.append(node);
        }
        for (int s = 0; s < 2; ++s) {
            auto* spring = new SpringML;
            spring->setEnd1(2 * s);
            spring->setEnd2(2 * s + 1);
            springs.append(spring);
            domain.setSpringGlobalID(s, 500 + s);
        }
        for (std::size_t j = 0; j < std::size(kX); ++j) {
            auto* joint = new FJoint(std::int64_t(j));
            joint->position = DVect(kX[j], 0.0, -0.5);
            joint->springGlobalId = 999; // on no spring of this rank
            joints.add(joint);
            original.push_back(joint);
        }
        original[8]->springGlobalId = 500;
        original[5]->springGlobalId = 501;
        original[7]->spring = &outside;
        outside.setFluidJoint(original[7]);
        for (const char* n = pipeNames; *n; ++n) {
            auto* pipe = new Pipe(int(pipes.size()));
            pipe->joint1 = original[std::size_t(ends(*n).first)];
            pipe->joint2 = original[std::size_t(ends(*n).second)];
            pipe->joint1->pipes.push_back(pipe);
            pipe->joint2->pipes.push_back(pipe);
            pipes.add(pipe);
            originalPipes.push_back(pipe);
        }
    }
    ~FluidFixture() {
        for (Pipe* pipe : pipes) delete pipe;
        for (Pipe* pipe : dropped) delete pipe;
        for (FJoint* joint : joints) delete joint;
        for (Node* node : nodes) delete node;
        for (SpringML* spring : springs) delete spring;
    }
    FluidFixture(const FluidFixture&) = delete;
    FluidFixture& operator=(const FluidFixture&) = delete;

    MPIDomainSimple::ShrunkLattice lattice() const { return {&nodes, &springs}; }
    template <class T>
    static std::vector<int> order(const std::vector<T*>& all, const auto& list) {
        std::vector<int> result;
        for (const T* element : list)
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i] == element) result.push_back(int(i));
        return result;
    }

    NodeArray nodes;
    SpringList springs;
    // Springs live in the spring pool.
    std::unique_ptr<SpringML> outsideOwner = std::make_unique<SpringML>();
    SpringML& outside = *outsideOwner;
    FJointList joints;
    PipeList pipes;
    std::vector<Pipe*> dropped;
    std::vector<FJoint*> original;
    std::vector<Pipe*> originalPipes;
};

// Worked out by hand for rank 0 with a ghost margin of 0.3 (x up to -0.2): own joints come
// from the inside end of B (2), then C (0, 1), then the own joint 6 on no pipe; then the far
// end of B (3) and joint 8 of the boundary spring; then the ghosts: joint 4 of the ghost pipe
// A and joint 5 on the ghost spring.  Joint 7 lies beyond the margin.
TEST(MPIFluidShrink, KeepsOwnThenBoundaryThenGhostJointsAndPipes) {
    const auto domain = rankZeroOfTwo();
    FluidFixture fluid(*domain, "ABCD");
    for (int j = 0; j < 9; ++j) domain->setFJointGlobalID(j, 300 + j);
    for (int p = 0; p < 4; ++p) domain->setPipeGlobalID(p, 400 + p);
    const ShrinkMargins margins{0.3, false, 0.0};

    const std::size_t before = FJoint::pool().bytesInUse();
    domain->shrinkFJoints(fluid.joints, fluid.pipes, fluid.lattice(), margins);
    const std::vector<int> expected{2, 0, 1, 6, 3, 8, 4, 5};
    EXPECT_EQ(FluidFixture::order(fluid.original, fluid.joints), expected);
    EXPECT_EQ(domain->getOwnFJointCount(), 4);
    EXPECT_EQ(domain->getLocalFJointCount(), 6);
    EXPECT_LT(FJoint::pool().bytesInUse(), before) << "joint 7 went back to its pool";
    EXPECT_EQ(fluid.outside.fluidJoint(), nullptr) << "its spring no longer links to it";
    for (qsizetype k = 0; k < fluid.joints.size(); ++k) {
        EXPECT_EQ(fluid.joints[k]->id, k);
        EXPECT_EQ(domain->getFJointGlobalID(k), 300 + expected[std::size_t(k)]);
    }
    EXPECT_EQ(domain->getFJointLocalID(307), -1);

    domain->shrinkPipes(fluid.joints, fluid.pipes, margins, &fluid.dropped);
    EXPECT_EQ(FluidFixture::order(fluid.originalPipes, fluid.pipes), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(domain->getLocalPipeCount(), 3);
    EXPECT_TRUE(fluid.dropped.empty());
    EXPECT_EQ(domain->getPipeGlobalID(0), 401);
    EXPECT_EQ(domain->getPipeGlobalID(3), 400);
}

TEST(MPIFluidShrink, TheEntryNumbersPipesAndRankZeroReportsTheSums) {
    const auto domain = rankZeroOfTwo();
    FluidFixture fluid(*domain, "ABCD");
    domain->setRealPipeCount(4);
    domain->setRealFJointCount(9);
    const DebugCapture capture;
    domain->shrinkFluidNetwork(fluid.joints, fluid.pipes, fluid.lattice(), ShrinkMargins{0.3, false, 0.0});
    for (qsizetype p = 0; p < fluid.pipes.size(); ++p) EXPECT_EQ(fluid.pipes[p]->id, p);
    // This program is one process: 4 pipes of 4 (0 %), 8 joints of 9 (-11.1 % truncated).
    const QStringList expected{
        "\n Number of real Pipes =  4 ,   number of real Fluid Joints =  9 . \n",
        " Total pipes       =  4 ,  extra pipes: (total-real)/real =  0  % . \n",
        " Total FJNodes         =  8 ,        FJNodes R:(total-real)/real =  -11  % ,    Total extra =  -1 . \n",
    };
    EXPECT_EQ(DebugCapture::lines(), expected);
}

TEST(MPIFluidShrink, AForeignPipeOrAMisplacedJointStopsTheShrinkUntouched) {
    {
        const auto domain = rankZeroOfTwo();
        FluidFixture fluid(*domain, "ABCDE");
        const DebugCapture capture;
        try {
            domain->shrinkFluidNetwork(fluid.joints, fluid.pipes, fluid.lattice(), ShrinkMargins{0.3, false, 0.0});
            ADD_FAILURE() << "no exception";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), "MPIDomainSimple::shrink (fluid logic): error: Never should gone here");
        }
        EXPECT_EQ(fluid.joints.size(), 9) << "no joint destroyed";
        EXPECT_EQ(fluid.outside.fluidJoint(), fluid.original[7]);
        EXPECT_TRUE(DebugCapture::lines().isEmpty());
    }
    {
        const auto domain = rankZeroOfTwo();
        FluidFixture fluid(*domain, "C");
        fluid.original[4]->id = 5;
        try {
            domain->shrinkFJoints(fluid.joints, fluid.pipes, fluid.lattice(), ShrinkMargins{0.3, false, 0.0});
            ADD_FAILURE() << "no exception";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), "MPIDomainSimple: fluid joint 5 is not at its place in the list");
        }
        EXPECT_EQ(fluid.joints.size(), 9);
    }
}

TEST(MPIFluidShrink, AnEmptyNetworkStaysEmptyAndReportsZeroPercent) {
    const auto domain = rankZeroOfTwo();
    FJointList joints;
    PipeList pipes;
    const DebugCapture capture;
    domain->shrinkFluidNetwork(joints, pipes, MPIDomainSimple::ShrunkLattice{}, ShrinkMargins{0.3, false, 0.0});
    EXPECT_EQ(domain->getOwnFJointCount(), 0);
    EXPECT_EQ(domain->getLocalPipeCount(), 0);
    EXPECT_TRUE(domain->globalIds(IdKind::FJoint).isEmpty());
    ASSERT_EQ(DebugCapture::lines().size(), 3);
    EXPECT_TRUE(DebugCapture::lines()[1].contains("(total-real)/real =  0  % ."));
}

TEST(MPIFluidRenumber, JointsGetTheCellOfTheirPosition) {
    const auto domain = rankZeroOfTwo();
    FluidFixture fluid(*domain, "");
    domain->setFJointGlobalID(2, 77);
    domain->setFJointGlobalID(6, 78);
    domain->renumberFJoints(fluid.joints);
    const qint64 n = MPIDomainSimple::kIdCells;
    const double cell = 1.0 / n;
    for (int j : {2, 6}) {
        const qint64 id = domain->getFJointGlobalID(j);
        ASSERT_GE(id, 0);
        EXPECT_EQ(domain->getFJointLocalID(id), j);
        EXPECT_NEAR(-1.0 + (id % n + 0.5) * cell, FluidFixture::kX[j], 0.5 * cell + 1e-12);
        EXPECT_NEAR(-0.5 + ((id / n) % n + 0.5) * cell, 0.0, 0.5 * cell + 1e-12);
        EXPECT_NEAR(-1.0 + (id / n / n + 0.5) * cell, -0.5, 0.5 * cell + 1e-12);
    }
    EXPECT_EQ(domain->getFJointLocalID(77), -1);

    // A joint outside the global box, or an index not on this rank, fails and changes nothing.
    fluid.original[6]->position = DVect(0.5, 0.0, -0.5);
    const qint64 kept = domain->getFJointGlobalID(2);
    EXPECT_THROW(domain->renumberFJoints(fluid.joints), kavoro::Exception);
    domain->setFJointGlobalID(6, 78);
    fluid.original[6]->position = DVect(-0.8, 0.0, -0.5);
    domain->setFJointGlobalID(9, 79);
    EXPECT_THROW(domain->renumberFJoints(fluid.joints), kavoro::Exception);
    EXPECT_EQ(domain->getFJointGlobalID(2), kept);
}

}  // namespace mpifluidshrink_test
