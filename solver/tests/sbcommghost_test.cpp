// The bookkeeping of the sub-lattice ghost exchange in one process: how springs are classified
// against the process box, which nodes enter the send and receive maps under which rank, how
// the work lists order the records, and what refused registrations and withdrawals leave.
// The exchange itself runs in the MPI tests.

#include "lattice/latticecontainers.h"
#include "mpi/idomainintercomm.h"
#include "mpi/impidomain.h"
#include "mpi/sbcommghost.h"
#include "ostrel005_64/exception.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sbcommghost_test {

using didodave::SBCommGhost;
using kavoro::DVect;
using voduzavavedur::NodeArray;
using voduzavavedur::NodeSB;
using voduzavavedur::RankList;
using voduzavavedur::SpringSB;

// Rank 0 of three slabs along x: x < 0 is rank 0's, 0 <= x < 1 rank 1's, x >= 1 rank 2's.
// Sub-lattice springs are classified by their end nodes in nodes.
class SlabsAlongX final : public voduzavavedur::IMPIDomain {
public:
    explicit SlabsAlongX(const NodeArray& nodes) : nodes_(nodes) {}

    int rank() const override { return 0; }
    int size() const override { return 3; }
    bool isInitialized() const override { return valid; }
    QString statusText() const override { return {}; }
    int getRankOfPoint(const DVect& p) const override { return p.x() < 0.0 ? 0 : p.x() < 1.0 ? 1 : 2; }
    int isIn(const voduzavavedur::Node* node, RankList* ranks, const double*) const override {
        if (ranks) ranks->clear();
        return node != nullptr && getRankOfPoint(node->position()) == 0 ? 1 : 0;
    }
    int isIn(const NodeSB* node, RankList* ranks, const double* margin) const override {
        return isIn(static_cast<const voduzavavedur::Node*>(node), ranks, margin);
    }
    int isIn(const SpringSB* spring, RankList* ranks, const double*) const override {
        if (ranks) ranks->clear();
        if (forcedRanks > 0) {
            for (int i = 1; i <= forcedRanks; ++i) ranks->push_back(i);
            return 2;
        }
        const int r1 = getRankOfPoint(nodes_[spring->end1()]->position());
        const int r2 = getRankOfPoint(nodes_[spring->end2()]->position());
        if (r1 == 0 && r2 == 0) return 1;
        if (r1 == 0 || r2 == 0) {
            if (ranks) ranks->push_back(r1 == 0 ? r2 : r1);
            return 2;
        }
        return 0;
    }
    void setNodeSBGlobalID(qint64 local, qint64 global) override { ids_[local] = global; }
    qint64 getNodeSBGlobalID(qint64 local) const override {
        const auto it = ids_.find(local);
        return it != ids_.end() ? it->second : -1;
    }

    bool valid = true;
    int forcedRanks = 0;  // > 0: every spring is a boundary spring naming ranks 1..forcedRanks

private:
    const NodeArray& nodes_;
    std::map<qint64, qint64> ids_;
};

class NoComm final : public voduzavavedur::IDomainInterComm {
public:
    void communicateNodeForces() override {}
    void communicateFJ() override {}
    void communicateFJPressure() override {}
    void communicateSB() override {}
    void dumpFJMaps() const override {}
};

// Sub-lattice nodes at the given x (y = z = 0), node i with global id 100 + 10 i unless
// noId lists it, and springs between them by node pairs.
struct Fixture {
    NodeArray nodes;
    SlabsAlongX domain{nodes};
    NoComm owner;
    std::vector<std::unique_ptr<SpringSB>> springs;

    explicit Fixture(const std::vector<double>& xs, const std::vector<int>& noId = {}) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            auto* node = new NodeSB;
            node->writablePosition() = DVect(xs[i], 0.0, 0.0);
            node->setRemoteMark(true);
            nodes.append(node);
            if (std::find(noId.begin(), noId.end(), int(i)) == noId.end())
                domain.setNodeSBGlobalID(qint64(i), 100 + 10 * qint64(i));
        }
    }
    ~Fixture() {
        for (voduzavavedur::Node* n : nodes) delete n;
    }
    SpringSB* spring(qint64 a, qint64 b) {
        springs.push_back(std::make_unique<SpringSB>());
        springs.back()->setEnd1(a);
        springs.back()->setEnd2(b);
        springs.back()->setId(static_cast<std::uint32_t>(springs.size()));
        return springs.back().get();
    }
    NodeSB& node(qint64 i) { return *static_cast<NodeSB*>(nodes[i]); }
};

using Key = SBCommGhost::Key;

TEST(SBCommGhostClassification, SpringsByWhereTheirEndsLie) {
    // Nodes: 0, 1 in this rank's box; 2 in rank 1's; 3 in rank 2's; 4 in rank 1's.
    const struct {
        const char* what;
        qint64 a, b;
        std::vector<Key> sent, received;
        int remote;
        std::vector<bool> marks;  // remote marks of nodes 0..4 afterwards
    } cases[] = {
        {"both ends here", 0, 1, {}, {}, 0, {false, false, true, true, true}},
        {"no end here", 2, 4, {}, {}, 1, {true, true, true, true, true}},
        {"across the face, own end first", 0, 2, {{1, 100}}, {{1, 120}}, 0, {false, true, false, true, true}},
        {"across the face, own end second", 3, 1, {{2, 110}}, {{2, 130}}, 0, {true, false, true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f({-0.5, -0.2, 0.5, 1.5, 0.7});
        SBCommGhost comm(&f.domain, &f.owner);
        SpringSB* s = f.spring(c.a, c.b);
        comm.checkBoundarySprings(s, f.nodes);
        std::vector<Key> sent, received;
        for (const auto& [key, local] : comm.sendMap()) sent.push_back(key);
        for (const auto& [key, local] : comm.receiveMap()) received.push_back(key);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(s->isRemote(), c.remote);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(f.node(i).remoteMark(), c.marks[std::size_t(i)]) << "node " << i;
        EXPECT_TRUE(comm.errorText().isEmpty()) << comm.errorText().toStdString();
    }
    // A null spring is ignored.
    Fixture f({-0.5});
    SBCommGhost comm(&f.domain, &f.owner);
    comm.checkBoundarySprings(nullptr, f.nodes);
    EXPECT_EQ(comm.sendBufferSize(), 0);
}

TEST(SBCommGhostClassification, RefusesSpringsItCannotPlace) {
    Fixture f({-0.5, 0.5});
    SBCommGhost comm(&f.domain, &f.owner);
    // An end past the node list.
    SpringSB* outside = f.spring(0, 7);
    f.domain.forcedRanks = 0;
    try {
        comm.checkBoundarySprings(outside, f.nodes);
        FAIL() << "an end outside the node list must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    // A boundary spring that names two neighbours; what earlier springs entered stays.
    comm.checkBoundarySprings(f.spring(0, 1), f.nodes);
    f.domain.forcedRanks = 2;
    SpringSB* twoRanks = f.spring(0, 1);
    try {
        comm.checkBoundarySprings(twoRanks, f.nodes);
        FAIL() << "a boundary spring with two neighbour ranks must throw";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "this is rank 0 :Error:1339: boundary SpringSB (local id 3) - has number of neighbor ranks != 1");
    }
    EXPECT_EQ(comm.sendBufferSize(), 1);
    EXPECT_EQ(comm.receiveBufferSize(), 1);
}

TEST(SBCommGhostRegistration, RefusedRegistrationsChangeNothing) {
    const struct {
        bool send;
        int rank;
        qint64 local;
        const char* text;
    } cases[] = {
        {true, -1, 0, "SBCommGhost::addToBoundarySendMap : wrong rank supplied rank =-1."},
        {true, 0, 0, "SBCommGhost::addToBoundarySendMap : wrong rank supplied rank =0."},
        {true, 3, 0, "SBCommGhost::addToBoundarySendMap : wrong rank supplied rank =3."},
        {true, 1, 1, "SBCommGhost::addToBoundarySendMap :NodeSB local id1 has no global id"},
        {false, -2, 0, "SBCommGhost::addToBoundaryReceiveMap : wrong rank supplied rank =-2."},
        {false, 0, 0, "SBCommGhost::addToBoundaryReceiveMap : wrong rank supplied rank =0."},
        {false, 2, 5, "SBCommGhost::addToBoundaryReceiveMap :NodeSB local id5 has no global id"},
    };
    for (const auto& c : cases) {
        Fixture f({-0.5, -0.4}, {1});
        SBCommGhost comm(&f.domain, &f.owner);
        if (c.send)
            comm.addToBoundarySendMap(c.rank, c.local);
        else
            comm.addToBoundaryReceiveMap(c.rank, c.local);
        EXPECT_EQ(comm.errorText().toStdString(), c.text);
        EXPECT_EQ(comm.sendBufferSize() + comm.receiveBufferSize(), 0) << c.text;
        EXPECT_TRUE(comm.listsCurrent()) << c.text;
    }
}

TEST(SBCommGhostRegistration, ConstructorReportsTheFirstFailingCheck) {
    Fixture f({});
    NoComm owner;
    EXPECT_EQ(SBCommGhost(nullptr, &owner).errorText().toStdString(), "SBCommGhost constructor : domain pointer is NULL");
    EXPECT_EQ(SBCommGhost(&f.domain, nullptr).errorText().toStdString(), "SBCommGhost constructor : comm pointer is NULL");
    f.domain.valid = false;
    EXPECT_EQ(SBCommGhost(&f.domain, nullptr).errorText().toStdString(),
              "SBCommGhost constructor : mpi domain is not valid");
    f.domain.valid = true;
    EXPECT_TRUE(SBCommGhost(&f.domain, &owner).errorText().isEmpty());
}

TEST(SBCommGhostWorkLists, RecordsFollowRankThenGlobalId) {
    // Local order differs from global-id order: node 3 has the smallest id.
    Fixture f({-0.1, -0.2, -0.3, -0.4});
    f.domain.setNodeSBGlobalID(3, 5);
    SBCommGhost comm(&f.domain, &f.owner);
    comm.addToBoundarySendMap(2, 0);
    comm.addToBoundarySendMap(1, 2);
    comm.addToBoundarySendMap(1, 0);
    comm.addToBoundarySendMap(1, 3);
    comm.addToBoundarySendMap(1, 3);  // twice: one record
    comm.addToBoundaryReceiveMap(2, 1);
    EXPECT_FALSE(comm.listsCurrent());
    comm.updateSendMultiMap(f.nodes);
    comm.updatReceiveMultiMap(f.nodes);
    EXPECT_TRUE(comm.listsCurrent());

    const struct {
        int rank;
        int counter;
        qint64 node;
    } expected[] = {{1, 0, 3}, {1, 1, 0}, {1, 2, 2}, {2, 0, 0}};
    ASSERT_EQ(comm.sendList().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(comm.sendList()[i].rank, expected[i].rank) << i;
        EXPECT_EQ(comm.sendList()[i].counter, expected[i].counter) << i;
        EXPECT_EQ(comm.sendList()[i].node, &f.node(expected[i].node)) << i;
    }
    // The same node for two ranks has a record in each.
    EXPECT_EQ(comm.sendBufferSize(), 4);
    ASSERT_EQ(comm.receiveList().size(), 1u);
    EXPECT_EQ(comm.receiveList()[0].node, &f.node(1));

    // Registering a key that is already there leaves the lists current.
    comm.addToBoundarySendMap(2, 0);
    EXPECT_TRUE(comm.listsCurrent());
}

TEST(SBCommGhostWorkLists, WithdrawnNodesLeaveBothSidesAtTheNextUpdate) {
    Fixture f({-0.1, -0.2, 0.5, 0.6});
    SBCommGhost comm(&f.domain, &f.owner);
    comm.addToBoundarySendMap(1, 0);
    comm.addToBoundarySendMap(2, 0);
    comm.addToBoundarySendMap(1, 1);
    comm.addToBoundaryReceiveMap(1, 2);
    comm.addToBoundaryReceiveMap(1, 3);
    comm.updateSendMultiMap(f.nodes);
    comm.updatReceiveMultiMap(f.nodes);

    comm.removeFromBoundaryMaps(0);
    comm.removeFromBoundaryMaps(3);
    comm.removeFromBoundaryMaps(42);  // never registered
    EXPECT_EQ(comm.sendBufferSize(), 1);
    EXPECT_EQ(comm.receiveBufferSize(), 1);
    // The lists still name the withdrawn nodes until they are rebuilt.
    EXPECT_FALSE(comm.listsCurrent());
    EXPECT_EQ(comm.sendList().size(), 3u);
    comm.updateSendMultiMap(f.nodes);
    comm.updatReceiveMultiMap(f.nodes);
    EXPECT_TRUE(comm.listsCurrent());
    ASSERT_EQ(comm.sendList().size(), 1u);
    EXPECT_EQ(comm.sendList()[0].node, &f.node(1));
    EXPECT_EQ(comm.sendList()[0].counter, 0);
    ASSERT_EQ(comm.receiveList().size(), 1u);
    EXPECT_EQ(comm.receiveList()[0].node, &f.node(2));

    // A second withdrawal of the same node changes nothing; a new registration counts again.
    comm.removeFromBoundaryMaps(0);
    EXPECT_TRUE(comm.listsCurrent());
    comm.addToBoundarySendMap(1, 0);
    EXPECT_EQ(comm.sendBufferSize(), 2);

    // clear empties the maps; the lists wait for the next update.
    comm.clear();
    EXPECT_EQ(comm.sendBufferSize() + comm.receiveBufferSize(), 0);
    EXPECT_FALSE(comm.listsCurrent());
}

TEST(SBCommGhostWorkLists, AnIndexOutsideTheNodesLeavesTheListOutOfDate) {
    Fixture f({-0.1, -0.2});
    f.domain.setNodeSBGlobalID(9, 900);  // an id for a node the list does not hold
    SBCommGhost comm(&f.domain, &f.owner);
    comm.addToBoundarySendMap(1, 0);
    comm.addToBoundarySendMap(1, 9);
    EXPECT_THROW(comm.updateSendMultiMap(f.nodes), std::out_of_range);
    EXPECT_TRUE(comm.sendList().empty());
    EXPECT_FALSE(comm.listsCurrent());
}

}  // namespace sbcommghost_test
