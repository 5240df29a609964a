// The sub-lattice ghost exchange between ranks 0 and 1 over a hand-built sub-lattice whose
// springs cross the face between their boxes: the boundary build registers the right ends on
// both sides and marks the springs and nodes this rank does not compute, the exchange copies
// the owners' sums into the ghosts by global id whatever the local order, a spring that
// leaves withdraws only the ends no other spring across the face needs, and maps that
// disagree or lists left out of date end the exchange on every rank.

#include "driver/global.h"
#include "lattice/latticecontainers.h"
#include "modeldata/modeldata.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "mpi/sbcommghost.h"
#include "ostrel005_64/exception.h"
#include "slabdomain.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <QtGlobal>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sbghost_mpi_test {

using didodave::DomainCommGhost;
using didodave::MPIDomainSimple;
using didodave::SBCommGhost;
using kavoro::DVect;
using voduzavavedur::NodeSB;
using voduzavavedur::SpringSB;

double summed(double value) {
    kavoro::Accumulator a;
    a.accumulate(value);
    return a.toDouble();
}

// The values an owner gives node id before an exchange.
DVect forceOf(qint64 id) { return DVect(1.5 * double(id), -2.25 * double(id), 1e3 / double(id)); }
DVect momentOf(qint64 id) { return DVect(-0.1 * double(id), 7.0, 3.0 * double(id)); }

// Sub-lattice nodes by global id at offsets (m) along x from the face between the boxes of
// ranks 0 and 1: 1, 2 and 5 lie in rank 0's box, 3, 4 and 6 in rank 1's.
const std::map<qint64, double> kOffsets = {{1, -0.3}, {2, -0.1}, {3, 0.1}, {4, 0.2}, {5, -0.4}, {6, 0.45}};
// Springs by the global ids of their ends: (2,3), (1,3) and (2,4) cross the face.
const std::vector<std::pair<qint64, qint64>> kSprings = {{1, 2}, {2, 3}, {1, 3}, {2, 4}, {3, 4}, {5, 1}, {6, 4}};

// Ranks 0 and 1 each hold all six nodes and seven springs in one zone, rank 1 in reverse
// node order; the other ranks hold an active but empty sub-lattice.
class SubLatticeGhosts : public ::testing::Test {
protected:
    void SetUp() override {
        MPI_Comm_size(MPI_COMM_WORLD, &size);
        ASSERT_GE(size, 2);
        domain = mpitest::slabDomain(size);
        ASSERT_TRUE(domain->isValid());
        rank = domain->getRank();
        global = std::make_unique<voduzavavedur::Global>(nullptr);
        voduzavavedur::ModelData model;
        model.subgridActive = false;  // the object only; its grid is built here by hand
        global->createSubLattice(model);
        model.subgridActive = true;
        global->subLattice()->takeSettings(model);
        ASSERT_TRUE(global->subLatticeActive());
        if (rank > 1) return;

        voduzavavedur::GridSB& grid = global->subLattice()->gridSB();
        const double face = -double(size) + 1.0;
        grid.buildZones(DVect(face - 1.0, -0.5, -1.0), 2.0, 1.0, 1.0, 1, 1, 1);
        std::vector<qint64> ids;
        for (const auto& [id, offset] : kOffsets) ids.push_back(id);
        if (rank == 1) std::reverse(ids.begin(), ids.end());
        for (qint64 id : ids) {
            auto* node = new NodeSB;
            node->writablePosition() = DVect(face + kOffsets.at(id), 0.0, -0.5);
            const int local = grid.addNode(node);
            domain->setNodeSBGlobalID(local, id);
        }
        voduzavavedur::ZoneSB& zone = *grid.zones()[0];
        for (const auto& [a, b] : kSprings) {
            auto* spring = new SpringSB;
            spring->setEnd1(domain->getNodeSBLocalID(a));
            spring->setEnd2(domain->getNodeSBLocalID(b));
            spring->setRemote(1);  // the boundary build decides afresh
            zone.getSprings().push_back(spring);
        }
    }
    void TearDown() override { global.reset(); }

    NodeSB& node(qint64 id) {
        const qint64 local = domain->getNodeSBLocalID(id);
        return *static_cast<NodeSB*>(global->subLattice()->gridSB().nodes()[local]);
    }
    SpringSB& spring(std::size_t i) {
        return *static_cast<SpringSB*>(global->subLattice()->gridSB().zones()[0]->getSprings()[i]);
    }
    std::set<std::pair<int, qint64>> keys(const SBCommGhost::KeyMap& map) {
        std::set<std::pair<int, qint64>> out;
        for (const auto& [key, local] : map) {
            EXPECT_EQ(local, domain->getNodeSBLocalID(key.second));
            out.insert(key);
        }
        return out;
    }
    // Own nodes get the owner's values, the others values that the exchange must replace.
    void loadNodes() {
        for (const auto& [id, offset] : kOffsets) {
            NodeSB& n = node(id);
            const bool own = (rank == 0) == (offset < 0.0);
            const DVect f = own ? forceOf(id) : DVect(99.0, 99.0, 99.0);
            const DVect m = own ? momentOf(id) : DVect(-99.0, -99.0, -99.0);
            for (int a = 0; a < 3; ++a) {
                n.forceAccumulators()[a].fromDouble(0.0);
                n.forceAccumulators()[a].accumulate(f[a]);
                n.momentAccumulators()[a].fromDouble(0.0);
                n.momentAccumulators()[a].accumulate(m[a]);
            }
            n.setIntactSpringCount(own ? int(id) + 20 : -1);
        }
    }
    void expectOwnersValues(qint64 id) {
        SCOPED_TRACE("node " + std::to_string(id) + " on rank " + std::to_string(rank));
        const NodeSB& n = node(id);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(n.forceAccumulators()[a].toDouble(), summed(forceOf(id)[a])) << a;
            EXPECT_EQ(n.momentAccumulators()[a].toDouble(), summed(momentOf(id)[a])) << a;
        }
        EXPECT_EQ(n.intactSpringCount(), int(id) + 20);
    }

    int size = 0;
    int rank = -1;
    std::unique_ptr<MPIDomainSimple> domain;
    std::unique_ptr<voduzavavedur::Global> global;
};

TEST_F(SubLatticeGhosts, BoundaryBuildRegistersTheEndsAcrossTheFace) {
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    DomainCommGhost comm(domain.get());
    ASSERT_NE(comm.subLatticeNodes(), nullptr);
    comm.boundarySubLattice(global->subLattice());
    qInstallMessageHandler(previous);
    const SBCommGhost& sb = *comm.subLatticeNodes();
    EXPECT_TRUE(sb.listsCurrent());
    if (rank > 1) {
        EXPECT_EQ(sb.sendBufferSize() + sb.receiveBufferSize(), 0);
        return;
    }
    const int other = 1 - rank;
    using Keys = std::set<std::pair<int, qint64>>;
    // Rank 0 sends its ends 1 and 2 and receives 3 and 4; rank 1 the other way round.
    const Keys zeroSends = {{1, 1}, {1, 2}}, oneSends = {{0, 3}, {0, 4}};
    const Keys zeroReceives = {{1, 3}, {1, 4}}, oneReceives = {{0, 1}, {0, 2}};
    EXPECT_EQ(keys(sb.sendMap()), rank == 0 ? zeroSends : oneSends);
    EXPECT_EQ(keys(sb.receiveMap()), rank == 0 ? zeroReceives : oneReceives);
    ASSERT_EQ(sb.sendList().size(), 2u);
    // Lists in global-id order on both sides.
    EXPECT_EQ(sb.sendList()[0].node, &node(rank == 0 ? 1 : 3));
    EXPECT_EQ(sb.sendList()[1].node, &node(rank == 0 ? 2 : 4));
    EXPECT_EQ(sb.sendList()[1].counter, 1);
    EXPECT_EQ(sb.sendList()[1].rank, other);

    // Springs with no end in this box are not computed here: (3,4), (6,4) on rank 0, (1,2)
    // and (5,1) on rank 1.
    const std::vector<int> remote0 = {0, 0, 0, 0, 1, 0, 1}, remote1 = {1, 0, 0, 0, 0, 1, 0};
    for (std::size_t i = 0; i < kSprings.size(); ++i)
        EXPECT_EQ(spring(i).isRemote(), (rank == 0 ? remote0 : remote1)[i]) << "spring " << i;
    // Only the node that ends no spring computed here keeps its remote mark: 6 on rank 0, 5
    // on rank 1.
    for (const auto& [id, offset] : kOffsets)
        EXPECT_EQ(node(id).remoteMark(), id == (rank == 0 ? 6 : 5)) << "node " << id;
}

TEST_F(SubLatticeGhosts, GhostsTakeTheOwnersSumsByGlobalId) {
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    DomainCommGhost comm(domain.get());
    comm.boundarySubLattice(global->subLattice());
    qInstallMessageHandler(previous);
    if (rank <= 1) loadNodes();
    comm.communicateSB();
    if (rank <= 1) {
        // Ghost ends are replaced by the owners' values; own nodes keep theirs.
        for (qint64 id : {1, 2, 3, 4}) expectOwnersValues(id);
        expectOwnersValues(rank == 0 ? 5 : 6);
        // A node that is no spring's end here is not received.
        EXPECT_EQ(node(rank == 0 ? 6 : 5).forceAccumulators()[0].toDouble(), summed(99.0));
    }

    // A spring that leaves (out of the mechanics first) withdraws its ends only where no other
    // spring across the face needs them: (2,3) goes, but (1,3) and (2,4) still cross, so all
    // four ends keep travelling.
    const SBCommGhost& sb = *comm.subLatticeNodes();
    const auto leave = [&](std::size_t i) {
        if (rank > 1) return;
        spring(i).addFlags(voduzavavedur::springflags::kInactive);
        comm.removeSpringSB(&spring(i));
    };
    leave(1);
    comm.removeSpringSB(nullptr);
    comm.updateSBMultiMaps();
    if (rank <= 1) {
        EXPECT_EQ(sb.sendBufferSize(), 2);
        EXPECT_EQ(sb.receiveBufferSize(), 2);
        loadNodes();
    }
    comm.communicateSB();
    if (rank <= 1) {
        for (qint64 id : {1, 2, 3, 4}) expectOwnersValues(id);
    }

    // Once (1,3) and (2,4) leave as well nothing crosses: no records, and the ghosts keep
    // what they had.
    leave(2);
    leave(3);
    comm.updateSBMultiMaps();
    if (rank <= 1) {
        EXPECT_EQ(sb.sendBufferSize(), 0);
        EXPECT_EQ(sb.receiveBufferSize(), 0);
        loadNodes();
    }
    comm.communicateSB();
    if (rank <= 1) {
        EXPECT_EQ(node(rank == 0 ? 3 : 2).forceAccumulators()[0].toDouble(), summed(99.0));
    }
}

TEST_F(SubLatticeGhosts, MapsThatDisagreeEndTheExchangeOnEveryRank) {
    DomainCommGhost owner(domain.get());
    SBCommGhost comm(domain.get(), &owner);
    const voduzavavedur::NodeArray& nodes = global->subLattice()->gridSB().nodes();
    // Rank 0 sends node 1 to rank 1, which expects nothing.
    if (rank == 0) comm.addToBoundarySendMap(1, domain->getNodeSBLocalID(1));
    comm.updateSendMultiMap(nodes);
    comm.updatReceiveMultiMap(nodes);
    try {
        comm.communicate();
        FAIL() << "maps that disagree must end the exchange";
    } catch (const kavoro::Exception& e) {
        const std::string text = e.what();
        const char* expected =
            rank == 1 ? "rank 0 sends 1 sub-lattice nodes, rank 1 expects 0" : "The sub-lattice exchange maps disagree";
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }

    // Registrations that have not reached the lists yet, on one rank only.
    if (rank == 1) comm.addToBoundaryReceiveMap(0, domain->getNodeSBLocalID(1));
    try {
        comm.communicate();
        FAIL() << "lists out of date must end the exchange";
    } catch (const kavoro::Exception& e) {
        const std::string text = e.what();
        if (rank == 1) {
            EXPECT_NE(text.find("changed since their lists were last built"), std::string::npos) << text;
        }
    }

    // Once both sides are up to date the exchange runs.
    comm.updatReceiveMultiMap(nodes);
    if (rank <= 1) loadNodes();
    EXPECT_NO_THROW(comm.communicate());
    if (rank == 1) expectOwnersValues(1);
}

TEST(SubLatticeGhostsWithoutModel, AnExchangeWithoutARunningModelOnlyLeavesAText) {
    int size = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    ASSERT_EQ(voduzavavedur::Global::instance, nullptr);
    const std::unique_ptr<MPIDomainSimple> domain = mpitest::slabDomain(size);
    DomainCommGhost owner(domain.get());
    SBCommGhost comm(domain.get(), &owner);
    comm.updateSendMultiMap();
    EXPECT_EQ(comm.errorText().toStdString(),
              "SBCommGhost::updateSendMultiMap :error:  Global::instance() returns null!");
    EXPECT_NO_THROW(comm.communicate());
    EXPECT_EQ(comm.errorText().toStdString(), "SBCommGhost::communicate :error:  Global::instance() returns null!");
}

}  // namespace sbghost_mpi_test
