// The node ghost maps and exchange on hand-made lattices: a process that needs nothing from a
// neighbour still serves it, ghosts take their owners' sums exactly, and a ghost nobody owns
// ends the map build on every rank with a message naming it.

#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "slabdomain.h"
#include "ostrel005_64/exception.h"
#include "travellingcluster.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace nodeghost_mpi_test {

using didodave::DomainCommGhost;
using didodave::MPIDomainSimple;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

using mpitest::summed;

// Boxes of 1 m along x, one per rank; node A (id 100) lies in rank 0's box next to rank 1's,
// node B (id 200) in rank 1's box next to rank 0's, and one spring joins them on rank 0.
class NodeGhosts : public mpitest::OnOwnSlabs {
protected:
    void TearDown() override {
        for (Node* n : nodes) delete n;
        for (SpringML* s : springs) delete s;
    }
    void addNode(double x, qint64 id) {
        auto* node = new Node;
        node->writablePosition() = kavoro::DVect(-size + x, 0.0, -0.5);
        domain->setNodeGlobalID(nodes.size(), id);
        nodes.append(node);
    }
    // Rank 0 owns A and holds B as a ghost with the spring.  Rank 1 owns B when asked, and
    // holds A as a ghost when asked.
    void build(bool rankOneOwnsB, bool rankOneHoldsA) {
        qint64 own = 0;
        if (rank == 0) {
            addNode(0.75, 100);
            addNode(1.25, 200);
            auto* spring = new SpringML;
            spring->setEnd1(0);
            spring->setEnd2(1);
            springs.append(spring);
            own = 1;
        } else if (rank == 1) {
            if (rankOneOwnsB) addNode(1.25, 200);
            if (rankOneHoldsA) addNode(0.75, 100);
            own = rankOneOwnsB ? 1 : 0;
        }
        domain->setOwnNodeCount(own);
    }
    // Drops the nodes and springs of a case before, then builds as build does.
    void rebuild(bool rankOneOwnsB, bool rankOneHoldsA) {
        TearDown();
        nodes.clear();
        springs.clear();
        domain->replaceIds(didodave::IdKind::Node, {}, {});
        build(rankOneOwnsB, rankOneHoldsA);
    }
    void buildMaps(DomainCommGhost& comm) {
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        comm.boundary(nodes, springs);
        qInstallMessageHandler(previous);
    }

    NodeArray nodes;
    SpringList springs;
};

TEST_F(NodeGhosts, GhostsTakeTheirOwnersValuesExactly) {
    // Rank 1 holding no ghost of rank 0 must still answer rank 0's request; the exchange in
    // two halves (as the cycle runs it around the motion) must end as the one in one call.
    for (const auto& [rankOneHoldsA, inTwoHalves] : {std::pair{true, false}, std::pair{false, false},
                                                    std::pair{true, true}, std::pair{false, true}}) {
        SCOPED_TRACE(testing::Message() << (rankOneHoldsA ? "both ranks hold a ghost" : "only rank 0 holds a ghost")
                                        << (inTwoHalves ? ", in two halves" : ", in one call"));
        rebuild(true, rankOneHoldsA);
        DomainCommGhost comm(domain.get());
        buildMaps(comm);
        if (rank == 0) {
            EXPECT_EQ(comm.sendCounts()[1], rankOneHoldsA ? 1 : 0);
            EXPECT_EQ(comm.receiveCounts()[1], 1);
        } else if (rank == 1) {
            EXPECT_EQ(comm.sendCounts()[0], 1);
            EXPECT_EQ(comm.receiveCounts()[0], rankOneHoldsA ? 1 : 0);
        }
        // Owners: A on rank 0, B on rank 1.  Ghosts sum something of their own first, which
        // the exchange replaces.
        const qint64 ownA = domain->getNodeLocalID(100), ownB = domain->getNodeLocalID(200);
        Node* owned = rank == 0 ? nodes[ownA] : rank == 1 ? nodes[ownB] : nullptr;
        if (owned != nullptr) {
            owned->forceAccumulators()[0].accumulate(1.0 / 3.0 + rank);
            owned->forceAccumulators()[2].accumulate(-2.5e7);
            owned->momentAccumulators()[1].accumulate(7.0e-9 * (rank + 1));
            owned->setIntactSpringCount(11 + rank);
            owned->setPathIndex(4 + rank);
        }
        for (NodeArray::Position i = domain->getOwnNodeCount(); i < nodes.size(); ++i)
            nodes[i]->forceAccumulators()[0].accumulate(99.0);
        if (inTwoHalves) {
            // Nothing before the ghosts is written, and the ghosts only once the exchange
            // finishes.
            const bool holdsGhost = domain->getOwnNodeCount() < nodes.size();
            EXPECT_EQ(comm.firstReceivedNode(),
                      holdsGhost ? domain->getOwnNodeCount() : std::numeric_limits<qint64>::max());
            comm.startNodeForces(nodes);
            for (NodeArray::Position i = domain->getOwnNodeCount(); i < nodes.size(); ++i)
                EXPECT_EQ(nodes[i]->forceAccumulators()[0].toDouble(), summed(99.0));
            comm.finishNodeForces(nodes, {});
        } else {
            comm.communicateNodeForces(nodes, {});
        }
        for (NodeArray::Position i = domain->getOwnNodeCount(); i < nodes.size(); ++i) {
            const int owner = domain->getNodeGlobalID(i) == 100 ? 0 : 1;
            const Node& ghost = *nodes[i];
            EXPECT_EQ(ghost.forceAccumulators()[0].toDouble(), summed(1.0 / 3.0 + owner));
            EXPECT_EQ(ghost.forceAccumulators()[1].toDouble(), 0.0);
            EXPECT_EQ(ghost.forceAccumulators()[2].toDouble(), summed(-2.5e7));
            EXPECT_EQ(ghost.momentAccumulators()[1].toDouble(), summed(7.0e-9 * (owner + 1)));
            EXPECT_EQ(ghost.intactSpringCount(), 11 + owner);
            EXPECT_EQ(ghost.getPathIndex(), 4 + owner);
            EXPECT_EQ(ghost.getConnectivityPath(), nullptr);
        }
    }
}

// A step that leaves its gather to the motion: the owners send their sums with their rows
// added, and once the motion has added the rows the gather still sums (the ghosts' are left
// out, whether the gather was readied to leave them out, as the lattice's step does, or not),
// each ghost holds exactly what its owner holds, and each own node its sums once.  Both ranks
// compute the spring between A and B.
TEST_F(NodeGhosts, GhostsEndWithTheirOwnersSumsWhenTheMotionGathers) {
    for (bool ghostRowsLeftOut : {false, true}) {
        SCOPED_TRACE(ghostRowsLeftOut ? "the gather leaves the ghosts' rows out" : "the gather sums every row");
        rebuild(true, true);
        if (rank == 1) {
            auto* spring = new SpringML;
            spring->setEnd1(domain->getNodeLocalID(100));
            spring->setEnd2(domain->getNodeLocalID(200));
            springs.append(spring);
        }
        DomainCommGhost comm(domain.get());
        buildMaps(comm);
        voduzavavedur::SpringForceGather gather;
        ASSERT_TRUE(gather.beginStep(springs, nodes, true, 1));
        // Terms whose fixed-point rounding shows: the force on end 2 (B), the moment on both ends.
        const kavoro::DVect force(1.0 / 3.0, -2.5e7, 1.0e-9), moment(7.0e-9, 0.0, -1.0 / 7.0);
        for (SpringList::Position i = 0; i < springs.size(); ++i)
            gather.store(i, springs[i]->end1(), springs[i]->end2(), force, moment, moment);
        gather.readyGather(nodes, springs, [this] { return std::vector<std::int64_t>(springs.size(), 0); },
                           ghostRowsLeftOut ? domain->getOwnNodeCount() : -1);

        // Loads the owners hold before the gather; what the ghosts hold is replaced.
        const auto load = [](int owner) { return 0.1 + owner; };
        const qint64 ownA = domain->getNodeLocalID(100), ownB = domain->getNodeLocalID(200);
        Node* owned = rank == 0 ? nodes[ownA] : rank == 1 ? nodes[ownB] : nullptr;
        if (owned != nullptr) owned->forceAccumulators()[0].accumulate(load(rank));
        for (NodeArray::Position i = domain->getOwnNodeCount(); i < nodes.size(); ++i) {
            nodes[i]->forceAccumulators()[1].accumulate(99.0);
            nodes[i]->momentAccumulators()[2].accumulate(-99.0);
        }
        comm.communicateNodeForces(nodes, {}, &gather);
        // The motion's addition of the rows.
        gather.gatherNodes(nodes.data(), 0, nodes.size());

        // Node A takes the negative of the force, B the force; both the moment.
        const auto expected = [&](qint64 id, int a, bool ofMoment) {
            const double sign = id == 100 ? -1.0 : 1.0;
            kavoro::Accumulator sum;
            if (!ofMoment && a == 0) sum.accumulate(load(id == 100 ? 0 : 1));
            sum.accumulate(ofMoment ? moment[a] : sign * force[a]);
            return sum.toDouble();
        };
        for (NodeArray::Position i = 0; i < nodes.size(); ++i) {
            const qint64 id = domain->getNodeGlobalID(i);
            SCOPED_TRACE(i < domain->getOwnNodeCount() ? "own node " + std::to_string(id)
                                                       : "ghost " + std::to_string(id));
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(nodes[i]->forceAccumulators()[a].toDouble(), expected(id, a, false)) << "force " << a;
                EXPECT_EQ(nodes[i]->momentAccumulators()[a].toDouble(), expected(id, a, true)) << "moment " << a;
            }
        }
    }
}

// While a node exchange is in flight its requests must not be lost: another start or another
// exchange of the communicator is refused on every rank, and the exchange still finishes.
TEST_F(NodeGhosts, AnExchangeInFlightRefusesAnotherUntilItFinishes) {
    rebuild(true, true);
    DomainCommGhost comm(domain.get());
    buildMaps(comm);
    // Finishing with nothing in flight does nothing.
    comm.finishNodeForces(nodes, {});
    const qint64 ownA = domain->getNodeLocalID(100), ownB = domain->getNodeLocalID(200);
    Node* owned = rank == 0 ? nodes[ownA] : rank == 1 ? nodes[ownB] : nullptr;
    if (owned != nullptr) owned->setIntactSpringCount(21 + rank);
    comm.startNodeForces(nodes);
    EXPECT_THROW(comm.startNodeForces(nodes), kavoro::Exception);
    EXPECT_THROW(comm.communicateNodeSamples(nodes), kavoro::Exception);
    comm.finishNodeForces(nodes, {});
    for (NodeArray::Position i = domain->getOwnNodeCount(); i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->intactSpringCount(), domain->getNodeGlobalID(i) == 100 ? 21 : 22);
    // A new exchange may start once it finished.
    comm.communicateNodeForces(nodes, {});
}

TEST_F(NodeGhosts, AGhostWithoutOwnerEndsTheMapsOnEveryRank) {
    // Rank 0's ghost B is owned by nobody: rank 1 does not hold it.
    build(false, true);
    DomainCommGhost comm(domain.get());
    std::string message;
    try {
        buildMaps(comm);
    } catch (const kavoro::Exception& e) {
        message = e.what();
    }
    if (rank == 0)
        EXPECT_NE(message.find("ghost node 200 of rank 0 has no owner"), std::string::npos) << message;
    else
        EXPECT_NE(message.find("failed on another rank"), std::string::npos) << message;
    EXPECT_TRUE(comm.receiveNodes().empty());
    EXPECT_TRUE(comm.sendNodes().empty());
}

// A ghost joins the cluster of its owner's connectivity path by the 1-based id that travels; an
// id past the receiver's cluster list is refused, from the pool's threads as from this one.
TEST_F(NodeGhosts, GhostsFollowTheirOwnersPathClusterByItsId) {
    rebuild(true, true);
    DomainCommGhost comm(domain.get());
    buildMaps(comm);
    const std::unique_ptr<voduzavavedur::Clust> first = mpitest::clusterWithId(1), second = mpitest::clusterWithId(2);
    const std::vector<voduzavavedur::ICluster*> clusters{first.get(), second.get()};
    // A's owner (rank 0) is on the second cluster's path; B's owner (rank 1) on none.
    if (rank == 0) nodes[domain->getNodeLocalID(100)]->setConnectivityPath(second.get(), 2);
    comm.communicateNodeForces(nodes, clusters);
    for (NodeArray::Position i = domain->getOwnNodeCount(); i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->getConnectivityPath(), domain->getNodeGlobalID(i) == 100 ? second.get() : nullptr);

    std::string message;
    try {
        comm.communicateNodeForces(nodes, {first.get()});
    } catch (const std::out_of_range& e) {
        message = e.what();
    }
    // Rank 1 holds A as a ghost and receives the id 2.
    if (rank == 1) {
        EXPECT_EQ(message, "invalid vector<T> subscript");
    } else if (rank == 0) {
        EXPECT_EQ(message, "");
    }
    for (Node* n : nodes) n->setConnectivityPath(nullptr, 0);
}

}  // namespace nodeghost_mpi_test
