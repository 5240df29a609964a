// Shrinking a whole lattice to one rank's box, the id maps that follow the elements, the
// position ids given after a restore, the shrink report and the checked MPI calls, in one
// process: each rank of a 2 x 1 x 1 layout is simulated by a decomposition built for it.

#include "debugcapture.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mpishrink_test {

using didodave::IdKind;
using didodave::MPIDomainSimple;
using didodave::ProcessPlace;
using didodave::ShrinkMargins;
using kavoro::DVect;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

using kavoro::DebugCapture;

std::unique_ptr<MPIDomainSimple> rankOfTwo(int rank) {
    const DebugCapture quiet;
    // x from -1 to 0 cut at -0.5: rank 0 owns x < -0.5, rank 1 the rest.
    return std::make_unique<MPIDomainSimple>(ProcessPlace{rank, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
}

// A chain of nodes along x (y = 0, z = -0.5) and springs between some of them.  Node 6 and 7
// belong to no spring.  Owns whatever is left in its containers when it goes.
class ChainLattice {
public:
    static constexpr double kX[] = {-0.9, -0.7, -0.55, -0.45, -0.3, -0.1, -0.8, -0.35};
    // Springs by name: A 3-4, B 2-3, C 0-1, D 1-2, E 4-5.
    static std::pair<int, int> ends(char name) {
        switch (name) {
        case 'A': return {3, 4};
        case 'B': return {2, 3};
        case 'C': return {0, 1};
        case 'D': return {1, 2};
        default: return {4, 5};
        }
    }

    explicit ChainLattice(const char* springNames) {
        for (double x : kX) {
            auto* node = new Node;
            node->writablePosition() = DVect(x, 0.0, -0.5);
            nodes.append(node);
            original.push_back(node);
        }
        for (const char* n = springNames; *n; ++n) {
            auto* spring = new SpringML;
            spring->setEnd1(ends(*n).first);
            spring->setEnd2(ends(*n).second);
            springs.append(spring);
            originalSprings.push_back(spring);
        }
    }
    ~ChainLattice() {
        for (Node* node : nodes) delete node;
        for (SpringML* spring : springs) delete spring;
        for (SpringML* spring : dropped) delete spring;
    }
    ChainLattice(const ChainLattice&) = delete;
    ChainLattice& operator=(const ChainLattice&) = delete;

    // Old index of every node now in the array, in array order.
    std::vector<int> nodeOrder() const {
        std::vector<int> order;
        for (Node* node : nodes) order.push_back(indexOf(original, node));
        return order;
    }
    std::vector<int> springOrder() const {
        std::vector<int> order;
        for (SpringML* spring : springs) order.push_back(indexOf(originalSprings, spring));
        return order;
    }

    NodeArray nodes;
    SpringList springs;
    std::vector<SpringML*> dropped;
    std::vector<Node*> original;          // every node as made, by old index
    std::vector<SpringML*> originalSprings;

private:
    template <class T>
    static int indexOf(const std::vector<T*>& all, const T* element) {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == element) return static_cast<int>(i);
        return -1;
    }
};

// The bytes one node takes in the node pool.
std::size_t nodeBytes() {
    const std::size_t before = Node::pool().bytesInUse();
    auto* node = new Node;
    const std::size_t one = Node::pool().bytesInUse() - before;
    delete node;
    return one;
}

// Orders and counts worked out by hand from the chain: rank 0 owns nodes 0, 1, 2 and 6, rank 1
// nodes 3, 4, 5 and 7; with a ghost margin of 0.3 rank 0 sees x up to -0.2 and rank 1 down to
// -0.8; the sub-lattice margin 0.25 lets rank 0 see x up to -0.25.
TEST(MPIShrink, KeepsOwnThenBoundaryThenGhostElementsInTheirFirstOrder) {
    struct Case {
        const char* name;
        int rank;
        const char* springs;
        bool subgrid;
        std::vector<int> nodeOrder;
        qint64 ownNodes, localNodes;
        std::vector<int> springOrder;
        qint64 localSprings;
    };
    const Case cases[] = {
        // Spring A (both ends in rank 1's box, within the margin) is listed first, so the own
        // nodes come from B (its inside end) and then C.
        {"rank 0", 0, "ABCD", false, {2, 0, 1, 3, 4}, 3, 4, {1, 2, 3, 0}, 3},
        {"rank 0 with the sub-lattice", 0, "ABCD", true, {2, 0, 1, 3, 4, 6, 7}, 3, 7, {1, 2, 3, 0}, 3},
        {"rank 1", 1, "ABDE", false, {3, 4, 5, 2, 1}, 3, 4, {0, 1, 3, 2}, 3},
    };
    const std::size_t perNode = nodeBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto domain = rankOfTwo(c.rank);
        ChainLattice lattice(c.springs);
        for (int i = 0; i < 8; ++i)
            if (i != 4) domain->setNodeGlobalID(i, 100 + i); // node 4 has no id
        for (qsizetype s = 0; s < lattice.springs.size(); ++s) domain->setSpringGlobalID(s, 200 + s);
        const ShrinkMargins margins{0.3, c.subgrid, 0.25};

        // The lattice's loop configuration survives the new contents.
        lattice.nodes.setChunkSize(200);
        lattice.springs.setChunkSize(300);
        const std::size_t bytesBefore = Node::pool().bytesInUse();
        domain->shrinkNodes(lattice.nodes, lattice.springs, margins);
        EXPECT_EQ(lattice.nodeOrder(), c.nodeOrder);
        EXPECT_EQ(domain->getOwnNodeCount(), c.ownNodes);
        EXPECT_EQ(domain->getLocalNodeCount(), c.localNodes);
        EXPECT_EQ(Node::pool().bytesInUse(), bytesBefore - (8 - c.nodeOrder.size()) * perNode)
            << "the dropped nodes go back to the pool";
        EXPECT_EQ(lattice.nodes.domain(), domain.get());
        EXPECT_EQ(lattice.nodes.chunkSize(), 200u);
        // Every spring still joins the same two nodes, now by their new numbers.
        for (qsizetype s = 0; s < lattice.springs.size(); ++s) {
            const SpringML* spring = lattice.springs[s];
            const auto [end1, end2] = ChainLattice::ends(c.springs[s]);
            EXPECT_EQ(lattice.nodes[spring->end1()], lattice.original[end1]);
            EXPECT_EQ(lattice.nodes[spring->end2()], lattice.original[end2]);
        }
        // Ids follow their nodes; dropped nodes and node 4 have none.
        for (std::size_t k = 0; k < c.nodeOrder.size(); ++k) {
            const int old = c.nodeOrder[k];
            EXPECT_EQ(domain->getNodeGlobalID(qint64(k)), old == 4 ? -1 : 100 + old) << "new node " << k;
            if (old != 4) {
                EXPECT_EQ(domain->getNodeLocalID(100 + old), qint64(k));
            }
        }
        EXPECT_EQ(domain->getNodeLocalID(105), c.rank == 1 ? 2 : -1);
        EXPECT_EQ(domain->globalIds(IdKind::Node).size(), qsizetype(c.nodeOrder.size()) - 1);

        domain->shrinkSprings(lattice.nodes, lattice.springs, margins, &lattice.dropped);
        EXPECT_EQ(lattice.springOrder(), c.springOrder);
        EXPECT_EQ(domain->getLocalSpringCount(), c.localSprings);
        EXPECT_EQ(lattice.springs.chunkSize(), 300u);
        EXPECT_EQ(lattice.springs.domain(), domain.get());
        EXPECT_TRUE(lattice.dropped.empty()) << "every spring here is computed or a ghost";
        for (std::size_t k = 0; k < c.springOrder.size(); ++k) {
            EXPECT_EQ(domain->getSpringGlobalID(qint64(k)), 200 + c.springOrder[k]);
            EXPECT_EQ(domain->getSpringLocalID(200 + c.springOrder[k]), qint64(k));
        }
    }
}

TEST(MPIShrink, AForeignSpringStopsTheShrinkBeforeAnyNodeChanges) {
    const auto domain = rankOfTwo(0);
    // E joins nodes 4 and 5 of rank 1's box, 5 beyond rank 0's margin.
    ChainLattice lattice("ABCDE");
    for (int i = 0; i < 8; ++i) domain->setNodeGlobalID(i, 100 + i);
    const std::vector<Node*> before(lattice.nodes.begin(), lattice.nodes.end());
    try {
        domain->shrinkNodes(lattice.nodes, lattice.springs, ShrinkMargins{0.3, false, 0.0});
        ADD_FAILURE() << "no exception";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "MPIDomainSimple::shrink: error: Never should gone here");
    }
    EXPECT_EQ(std::vector<Node*>(lattice.nodes.begin(), lattice.nodes.end()), before);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(domain->getNodeGlobalID(i), 100 + i);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(lattice.springs[s]->end1(), ChainLattice::ends("ABCDE"[s]).first);

    // The entry point fails the same way and reports nothing.
    {
        const DebugCapture capture;
        ChainLattice again("ABCDE");
        try {
            domain->shrinkLattice(again.nodes, again.springs, ShrinkMargins{0.3, false, 0.0});
            ADD_FAILURE() << "no exception";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), "MPIDomainSimple::shrink: error: Never should gone here");
        }
        EXPECT_TRUE(DebugCapture::lines().isEmpty());
    }

    // Without a ghost margin a ghost spring is foreign as well.
    ChainLattice ghostOnly("AC");
    EXPECT_THROW(domain->shrinkNodes(ghostOnly.nodes, ghostOnly.springs, ShrinkMargins{}), kavoro::Exception);

    // An end outside the node array is refused before anything changes.
    ChainLattice broken("C");
    broken.springs[0]->setEnd2(8);
    EXPECT_THROW(domain->shrinkNodes(broken.nodes, broken.springs, ShrinkMargins{0.3, false, 0.0}),
                 std::out_of_range);
    EXPECT_EQ(broken.nodes.size(), 8);
}

TEST(MPIShrink, SpringsDroppedByTheSpringShrinkAreHandedBack) {
    // The node shrink keeps the ghost spring A under a margin of 0.3; a spring shrink with no
    // margin no longer keeps it, and hands it back unlinked instead of destroying it.
    const auto domain = rankOfTwo(0);
    ChainLattice lattice("ABC");
    domain->shrinkNodes(lattice.nodes, lattice.springs, ShrinkMargins{0.3, false, 0.0});
    domain->shrinkSprings(lattice.nodes, lattice.springs, ShrinkMargins{}, &lattice.dropped);
    ASSERT_EQ(lattice.dropped.size(), 1u);
    EXPECT_EQ(lattice.dropped[0], lattice.originalSprings[0]);
    EXPECT_EQ(lattice.springOrder(), (std::vector<int>{1, 2}));
    EXPECT_EQ(domain->getLocalSpringCount(), 2);
}

// The entry point puts each group in ascending global id, the order of the whole model, with
// the own nodes at a spring across the face (the end of B on this rank's side, which the ghost
// exchange sends) after the other own nodes.  The ids here run against the chain (node i has
// id 107 - i, node 4 none), so that the groups come out reversed from the first order of
// KeepsOwnThenBoundaryThenGhostElementsInTheirFirstOrder.
TEST(MPIShrink, TheEntryPutsEachGroupInGlobalIdOrder) {
    struct Case {
        const char* name;
        int rank;
        const char* springs;
        bool subgrid;
        std::vector<int> nodeOrder;
    };
    const Case cases[] = {
        // Own 2, 0, 1 by first reach, 2 at B; local 3; ghost 4.
        {"rank 0", 0, "ABCD", false, {1, 0, 2, 3, 4}},
        // Local 3, 4, 6, 7 with the sub-lattice margin: node 4 without an id goes last.
        {"rank 0 with the sub-lattice", 0, "ABCD", true, {1, 0, 2, 7, 6, 3, 4}},
        // Own 3, 4, 5 (3 at B, whose id would put it first; 4 without an id last of the
        // others); local 2; ghost 1.
        {"rank 1", 1, "ABDE", false, {5, 4, 3, 2, 1}},
        // Without B no spring crosses the face: the own nodes are in plain id order.
        {"rank 1 without a face spring", 1, "AE", false, {5, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto domain = rankOfTwo(c.rank);
        ChainLattice lattice(c.springs);
        for (int i = 0; i < 8; ++i)
            if (i != 4) domain->setNodeGlobalID(i, 107 - i);
        const DebugCapture quiet;
        domain->shrinkLattice(lattice.nodes, lattice.springs, ShrinkMargins{0.3, c.subgrid, 0.25});
        EXPECT_EQ(lattice.nodeOrder(), c.nodeOrder);
        EXPECT_EQ(domain->getOwnNodeCount(), 3);
        for (std::size_t k = 0; k < c.nodeOrder.size(); ++k) {
            const int old = c.nodeOrder[k];
            EXPECT_EQ(domain->getNodeGlobalID(qint64(k)), old == 4 ? -1 : 107 - old) << "new node " << k;
            if (old != 4) {
                EXPECT_EQ(domain->getNodeLocalID(107 - old), qint64(k));
            }
        }
        for (qsizetype s = 0; s < lattice.springs.size(); ++s) {
            const SpringML* spring = lattice.springs[s];
            const auto [end1, end2] = ChainLattice::ends(c.springs[lattice.springOrder()[std::size_t(s)]]);
            EXPECT_EQ(lattice.nodes[spring->end1()], lattice.original[end1]);
            EXPECT_EQ(lattice.nodes[spring->end2()], lattice.original[end2]);
        }
    }
}

TEST(MPIShrink, TheEntryNumbersSpringsAndRankZeroReportsTheSums) {
    // This program is one MPI process, so every sum is the simulated rank's own count.
    for (int rank : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "rank " << rank);
        const auto domain = rankOfTwo(rank);
        ChainLattice lattice(rank == 0 ? "ABCD" : "ABDE");
        domain->setRealSpringCount(5);
        domain->setRealNodeCount(8);
        const DebugCapture capture;
        domain->shrinkLattice(lattice.nodes, lattice.springs, ShrinkMargins{0.3, false, 0.0});
        for (qsizetype s = 0; s < lattice.springs.size(); ++s) EXPECT_EQ(lattice.springs[s]->id(), s);
        const QStringList& lines = DebugCapture::lines();
        if (rank != 0) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
            continue;
        }
        // 4 springs of 5 (-20 %), 3 local (-40 %), 5 nodes of 8 (-37.5 % truncated), 4 local
        // nodes (-50 %).
        const QStringList expected{
            "\n Number of real springs =  5 ,   number of real Nodes =  8 . \n",
            " Total springs       =  4 ,  total (+epsilon) springs: (total-real)/real =  -20  % . \n",
            " total local springs (+boundary)       =  3 ,  total local springs (+boundary): "
            "(total_local-real)/real =  -40  % . \n",
            " Total Nodes         =  5 ,        Nodes R:(total-real)/real =  -37  % ,    Total extra =  -3 . \n",
            " total Local Nodes (+ghosts)       =  4 ,        Nodes R:(total_local_nodes-real)/real =  -50  % ,"
            "    Total ghosts =  -4 . \n",
        };
        EXPECT_EQ(lines, expected);
    }
}

TEST(MPIShrink, AModelWithoutElementsReportsZeroPercent) {
    const auto domain = rankOfTwo(0);
    NodeArray nodes;
    SpringList springs;
    const DebugCapture capture;
    domain->shrinkLattice(nodes, springs, ShrinkMargins{0.3, false, 0.0});
    EXPECT_EQ(domain->getOwnNodeCount(), 0);
    EXPECT_EQ(domain->getLocalSpringCount(), 0);
    ASSERT_EQ(DebugCapture::lines().size(), 5);
    EXPECT_TRUE(DebugCapture::lines()[1].contains("(total-real)/real =  0  % ."));
    EXPECT_TRUE(DebugCapture::lines()[3].contains("Total extra =  0 ."));
}

// ---- id maps ----

TEST(MPIIdMaps, MovingLocalKeysCarriesIdsAndDropsTheRest) {
    const auto domain = rankOfTwo(0);
    domain->setFJointGlobalID(0, 10);
    domain->setFJointGlobalID(1, 11);
    domain->setFJointGlobalID(2, 12);
    domain->setFJointGlobalID(7, 17); // beyond the table: dropped
    domain->moveLocalKeys(IdKind::FJoint, {2, -1, 0});
    EXPECT_EQ(domain->getFJointGlobalID(0), 12);
    EXPECT_EQ(domain->getFJointGlobalID(2), 10);
    EXPECT_EQ(domain->getFJointGlobalID(1), -1);
    EXPECT_EQ(domain->getFJointLocalID(11), -1);
    EXPECT_EQ(domain->getFJointLocalID(17), -1);
    EXPECT_EQ(domain->getFJointLocalID(10), 2);
    EXPECT_EQ(domain->globalIds(IdKind::FJoint).size(), 2);
    // Other kinds are untouched.
    domain->setPipeGlobalID(1, 99);
    domain->moveLocalKeys(IdKind::Node, {});
    EXPECT_EQ(domain->getPipeGlobalID(1), 99);
}

// ---- position ids after a restore ----

// The cell (i, j, k) a position id names, with N cells per axis.
struct Cell {
    qint64 i, j, k;
};
Cell cellOf(qint64 id) {
    const qint64 n = MPIDomainSimple::kIdCells;
    return {id % n, (id / n) % n, id / n / n};
}

TEST(MPIRenumber, SpringsGetTheCellOfTheirMidpointAndNodesKeepTheirIds) {
    const auto domain = rankOfTwo(0);
    ChainLattice lattice("ABCD");
    for (int i = 0; i < 8; ++i) domain->setNodeGlobalID(i, 100 + i);
    for (int s = 0; s < 4; ++s) domain->setSpringGlobalID(s, 200 + s);
    domain->renumberLattice(lattice.nodes, lattice.springs);

    for (int i = 0; i < 8; ++i) EXPECT_EQ(domain->getNodeGlobalID(i), 100 + i);
    // Cell size along each axis: the global box is 1 m wide in x, y and z.
    const double cell = 1.0 / MPIDomainSimple::kIdCells;
    std::vector<qint64> ids;
    for (int s = 0; s < 4; ++s) {
        const qint64 id = domain->getSpringGlobalID(s);
        ASSERT_GE(id, 0);
        EXPECT_EQ(domain->getSpringLocalID(id), s);
        const auto [end1, end2] = ChainLattice::ends("ABCD"[s]);
        const double mx = (ChainLattice::kX[end1] + ChainLattice::kX[end2]) / 2.0;
        const Cell c = cellOf(id);
        // The midpoint lies in the named cell (with room for the rounding of the cell size).
        EXPECT_NEAR(-1.0 + (c.i + 0.5) * cell, mx, 0.5 * cell + 1e-12);
        EXPECT_NEAR(-0.5 + (c.j + 0.5) * cell, 0.0, 0.5 * cell + 1e-12);
        EXPECT_NEAR(-1.0 + (c.k + 0.5) * cell, -0.5, 0.5 * cell + 1e-12);
        ids.push_back(id);
    }
    EXPECT_EQ(domain->getSpringLocalID(200), -1) << "the old ids are gone";
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST(MPIRenumber, UnknownOrOutsideElementsFailAndLeaveTheSpringMapsAlone) {
    struct Case {
        const char* name;
        qint64 nodeKey, springKey;
        double nodeX;
        const char* text;
    };
    const Case cases[] = {
        {"node outside the global box", 0, 0, 0.5, " bad new global node ID!"},
        {"node key not on this rank", 8, 0, -0.9, "MPIDomainSimple: node 8 of the id map is not on this rank"},
        {"spring key not on this rank", 0, 4, -0.9, "MPIDomainSimple: spring 4 of the id map is not on this rank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto domain = rankOfTwo(0);
        ChainLattice lattice("ABCD");
        lattice.nodes[0]->writablePosition() = DVect(c.nodeX, 0.0, -0.5);
        domain->setNodeGlobalID(c.nodeKey, 42);
        domain->setSpringGlobalID(c.springKey, 77);
        try {
            domain->renumberLattice(lattice.nodes, lattice.springs);
            ADD_FAILURE() << "no exception";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), c.text);
        }
        EXPECT_EQ(domain->getSpringGlobalID(c.springKey), 77);
        EXPECT_EQ(domain->getSpringLocalID(77), c.springKey);
    }
    // A spring whose midpoint leaves the global box.
    const auto domain = rankOfTwo(0);
    ChainLattice lattice("C");
    lattice.nodes[0]->writablePosition() = DVect(-1.5, 0.0, -0.5);
    lattice.nodes[1]->writablePosition() = DVect(-1.2, 0.0, -0.5);
    domain->setSpringGlobalID(0, 77);
    EXPECT_THROW(domain->renumberLattice(lattice.nodes, lattice.springs), kavoro::Exception);
    EXPECT_EQ(domain->getSpringGlobalID(0), 77);
}

// ---- checked MPI calls ----

[[noreturn]] void throwInstead(const QString& message, int code) { throw kavoro::Exception(message, code); }

class MPICheck : public ::testing::Test {
protected:
    void SetUp() override { previous_ = didodave::setMpiFailureHandler(&throwInstead); }
    void TearDown() override { didodave::setMpiFailureHandler(previous_); }

private:
    didodave::MpiFailureHandler previous_ = nullptr;
};

TEST_F(MPICheck, AFailedCallNamesItsRankCallContextAndMpisText) {
    EXPECT_NO_THROW(didodave::checkMpi(MPI_SUCCESS, "MPI_Barrier", "waiting"));
    // A real call that MPI refuses: a negative count.
    long long value = 1;
    long long total = 0;
    const int code = MPI_Reduce(&value, &total, -1, MPI_LONG_LONG_INT, MPI_SUM, 0, MPI_COMM_WORLD);
    ASSERT_NE(code, MPI_SUCCESS);
    int errorClass = 0;
    ASSERT_EQ(MPI_Error_class(code, &errorClass), MPI_SUCCESS);
    EXPECT_EQ(errorClass, MPI_ERR_COUNT);
    try {
        didodave::checkMpi(code, "MPI_Reduce", "summing the springs");
        ADD_FAILURE() << "no failure reported";
    } catch (const kavoro::Exception& e) {
        const QString prefix =
            QStringLiteral("MPI error on rank 0: MPI_Reduce failed while summing the springs (code %1, class %2): ")
                .arg(code)
                .arg(MPI_ERR_COUNT);
        EXPECT_TRUE(e.message().startsWith(prefix)) << e.message().toStdString();
        EXPECT_GT(e.message().size(), prefix.size()) << "MPI's own description follows";
    }
}

TEST_F(MPICheck, SumsAndBarriersWorkOnOneProcess) {
    EXPECT_EQ(didodave::sumOnRankZero(41, "test"), 41);
    EXPECT_EQ(didodave::sumOnRankZero(-7000000000LL, "test"), -7000000000LL) << "64-bit values travel whole";
    EXPECT_NO_THROW(didodave::barrier("test"));
}

}  // namespace mpishrink_test
