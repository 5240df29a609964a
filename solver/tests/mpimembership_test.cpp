// Membership of lattice elements in the rank boxes, in one process: every rank of a small
// layout is simulated by a decomposition built with an explicit rank and process count.

#include "driver/global.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace mpimembership_test {

using didodave::MPIDomainSimple;
using didodave::ProcessPlace;
using kavoro::DVect;
using voduzavavedur::INode;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::RankList;
using voduzavavedur::SpringML;

// Silences the layout report while the decompositions are made.
class QuietDebug {
public:
    QuietDebug() : previous_(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    ~QuietDebug() { qInstallMessageHandler(previous_); }

private:
    QtMessageHandler previous_;
};

// One decomposition per rank of an nx x ny x 1 layout of the box (-1, -0.5, -1) .. (0, 0.5, 0).
std::vector<std::unique_ptr<MPIDomainSimple>> everyRank(int nx, int ny) {
    const QuietDebug quiet;
    std::vector<std::unique_ptr<MPIDomainSimple>> ranks;
    for (int r = 0; r < nx * ny; ++r)
        ranks.push_back(std::make_unique<MPIDomainSimple>(ProcessPlace{r, nx * ny}, nx, ny, 1, 1.0, 1.0, 1.0));
    return ranks;
}

std::vector<int> toVector(const RankList& ranks) { return std::vector<int>(ranks.begin(), ranks.end()); }

// Nodes on the faces, edges and corners of the rank boxes and of the global box: the rank
// that owns each was worked out by hand from the rule "a face belongs to the box above it, an
// upper face of the global box to the last box".
TEST(MPIMembership, NodesOnFacesEdgesAndCornersHaveExactlyOneOwner) {
    struct Case {
        const char* name;
        int nx, ny;
        DVect p;
        int owner;
    };
    const Case cases[] = {
        {"2x1x1 lower corner", 2, 1, DVect(-1.0, -0.5, -1.0), 0},
        {"2x1x1 upper corner", 2, 1, DVect(0.0, 0.5, 0.0), 1},
        {"2x1x1 inner face", 2, 1, DVect(-0.5, 0.0, -0.5), 1},
        {"2x1x1 inner face on the upper y face", 2, 1, DVect(-0.5, 0.5, -0.5), 1},
        {"2x1x1 upper z face of box 0", 2, 1, DVect(-0.75, 0.5, 0.0), 0},
        {"2x1x1 upper x face", 2, 1, DVect(0.0, -0.2, -0.3), 1},
        {"2x2x1 lower corner", 2, 2, DVect(-1.0, -0.5, -1.0), 0},
        {"2x2x1 upper corner", 2, 2, DVect(0.0, 0.5, 0.0), 3},
        {"2x2x1 edge where four boxes meet", 2, 2, DVect(-0.5, 0.0, -0.5), 3},
        {"2x2x1 that edge on the upper z face", 2, 2, DVect(-0.5, 0.0, 0.0), 3},
        {"2x2x1 inner x face on the lower y face", 2, 2, DVect(-0.5, -0.5, -0.5), 1},
        {"2x2x1 inner y face on the lower x face", 2, 2, DVect(-1.0, 0.0, -0.5), 2},
        {"2x2x1 upper x face, lower half of y", 2, 2, DVect(0.0, -0.25, -1.0), 1},
        {"2x2x1 upper y face, lower half of x", 2, 2, DVect(-0.75, 0.5, -0.1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ranks = everyRank(c.nx, c.ny);
        Node node;
        node.writablePosition() = c.p;
        const INode* asInterface = &node;
        const double margin = 0.1;
        int owners = 0;
        for (const auto& domain : ranks) {
            RankList list{42};
            const int k = domain->isIn(&node, &list, nullptr);
            EXPECT_EQ(domain->isIn(asInterface, nullptr, nullptr), k) << "through the node interface";
            if (k == 1) {
                ++owners;
                EXPECT_EQ(domain->getRank(), c.owner);
                EXPECT_TRUE(list.empty());
            } else {
                EXPECT_EQ(k, 0) << "no margin, no ghost";
                // Every box of these layouts touches every other, so the owner is always a
                // neighbour and is named.
                EXPECT_EQ(toVector(list), std::vector<int>{c.owner}) << "rank " << domain->getRank();
                // The node lies on (or at) every box's closed boundary or within 0.1 of it
                // only for the boxes it touches; those see a ghost with a margin.
                const bool touches = domain->getExtendedBox(&margin).contains(c.p);
                EXPECT_EQ(domain->isIn(&node, nullptr, &margin), touches ? 3 : 0) << "rank " << domain->getRank();
            }
        }
        EXPECT_EQ(owners, 1);
    }
    const auto ranks = everyRank(2, 2);
    EXPECT_EQ(ranks[0]->isIn(static_cast<const Node*>(nullptr), nullptr, nullptr), 0);
}

// Springs of a 2x2x1 layout classified on every rank; the expected classes were worked out by
// hand from where the ends lie and which boxes the segment passes through.
TEST(MPIMembership, SpringsAreOwnOnOneRankAndBoundaryOnEveryRankTheyCross) {
    struct Case {
        const char* name;
        DVect p1, p2;
        std::vector<int> classes;              // on ranks 0..3
        std::vector<std::vector<int>> lists;   // rank lists on ranks 0..3
    };
    const Case cases[] = {
        {"inside box 0", DVect(-0.8, -0.3, -0.5), DVect(-0.7, -0.2, -0.5), {1, 0, 0, 0}, {{}, {}, {}, {}}},
        {"from box 0 across the inner x face into box 1", DVect(-0.75, -0.25, -0.5), DVect(-0.25, -0.25, -0.5),
         {2, 2, 0, 0}, {{1}, {0}, {}, {}}},
        {"lying in the upper x face of the global box", DVect(0.0, -0.25, -0.5), DVect(0.0, 0.25, -0.5),
         {0, 2, 0, 2}, {{}, {3}, {}, {1}}},
        {"lying in the upper z face of the global box", DVect(-0.75, -0.25, 0.0), DVect(-0.25, -0.25, 0.0),
         {2, 2, 0, 0}, {{1}, {0}, {}, {}}},
        {"diagonal through the edge where four boxes meet", DVect(-0.75, -0.25, -0.5), DVect(-0.25, 0.25, -0.5),
         {2, 0, 0, 2}, {{3}, {}, {}, {0}}},
        {"lying in the inner x face, in box 1", DVect(-0.5, -0.4, -0.5), DVect(-0.5, -0.1, -0.5), {0, 1, 0, 0},
         {{}, {}, {}, {}}},
    };
    const auto ranks = everyRank(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeArray nodes;
        Node first;
        Node second;
        first.writablePosition() = c.p1;
        second.writablePosition() = c.p2;
        nodes.append(&first);
        nodes.append(&second);
        const auto springOwner = std::make_unique<SpringML>();
        SpringML& spring = *springOwner;
        spring.setEnd1(0);
        spring.setEnd2(1);
        int computing = 0;
        for (const auto& domain : ranks) {
            const int r = domain->getRank();
            RankList list{42};
            EXPECT_EQ(domain->isIn(spring, nodes, &list, nullptr), c.classes[r]) << "rank " << r;
            EXPECT_EQ(toVector(list), c.lists[r]) << "rank " << r;
            if (c.classes[r] == 1 || c.classes[r] == 2) ++computing;
        }
        // The rank that owns the midpoint always computes the spring, so counting each spring
        // there counts it exactly once.
        const int midpointOwner = ranks[0]->getRankOfPoint((c.p1 + c.p2) / 2.0);
        EXPECT_GE(computing, 1);
        EXPECT_TRUE(c.classes[midpointOwner] == 1 || c.classes[midpointOwner] == 2);
    }
}

TEST(MPIMembership, SpringEndsOutsideTheNodeArrayAreErrors) {
    const auto ranks = everyRank(2, 1);
    NodeArray nodes;
    Node only;
    nodes.append(&only);
    nodes.append(nullptr);
    const auto springOwner = std::make_unique<SpringML>();
    SpringML& spring = *springOwner;
    spring.setEnd1(0);
    spring.setEnd2(2);
    EXPECT_THROW(ranks[0]->isIn(spring, nodes, nullptr, nullptr), std::out_of_range);
    spring.setEnd2(-1);
    EXPECT_THROW(ranks[0]->isIn(spring, nodes, nullptr, nullptr), std::out_of_range);
    spring.setEnd2(1);
    EXPECT_THROW(ranks[0]->isIn(spring, nodes, nullptr, nullptr), kavoro::Exception) << "a removed node";
}

TEST(MPIMembership, ASpringThroughTheDomainNeedsTheRunningLatticeAndALatticeSpring) {
    const auto ranks = everyRank(2, 1);
    const auto springOwner = std::make_unique<SpringML>();
    SpringML& spring = *springOwner;
    spring.addFlags(voduzavavedur::springflags::kSubLattice);
    EXPECT_THROW(ranks[0]->isIn(static_cast<const voduzavavedur::Spring*>(&spring), nullptr, nullptr),
                 kavoro::Exception)
        << "a sub-lattice spring's ends are not lattice nodes";
    if (voduzavavedur::Global::instance != nullptr) GTEST_SKIP() << "a model is running in this process";
    spring.removeFlags(voduzavavedur::springflags::kSubLattice);
    EXPECT_THROW(ranks[0]->isIn(static_cast<const voduzavavedur::Spring*>(&spring), nullptr, nullptr),
                 kavoro::Exception);
}

}  // namespace mpimembership_test
