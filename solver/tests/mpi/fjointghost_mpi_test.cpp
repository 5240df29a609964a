// The fluid-joint ghost exchange between ranks 0 and 1: records land on the ghosts of the same
// global ids whatever the local order, accumulators are replaced by the owner's, the ghosts
// take the owner's owed volume and saturation, the upstream link resolves to the right joint
// (the first of the list included), a withdrawn joint leaves both record kinds, a joint the
// receiver does not hold is dropped without shifting the rest, pipes across a box face
// register their ends on both sides, and maps that disagree end the exchange on every rank.

#include "fluid/fjoint.h"
#include "fluid/fluidlists.h"
#include "mpi/fjointcommghost.h"
#include "mpi/mpidomainsimple.h"
#include "slabdomain.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/timer.h"
#include "travellingcluster.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fjointghost_mpi_test {

using didodave::FJointCommGhost;
using didodave::MPIDomainSimple;
using mpitest::clusterWithId;
using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::FJointList;

using mpitest::summed;

class FJointGhosts : public mpitest::OnOwnSlabs {
protected:
    void SetUp() override {
        mpitest::OnOwnSlabs::SetUp();
        if (HasFatalFailure()) return;
        // Rank 0 owns the joints 50, 7 and 12 (in that local order); rank 1 holds ghosts of
        // them in another order, 12 first.
        const std::vector<qint64> ids = rank == 0 ? std::vector<qint64>{50, 7, 12}
                                        : rank == 1 ? std::vector<qint64>{12, 50, 7}
                                                    : std::vector<qint64>{};
        for (qint64 id : ids) {
            auto* joint = new FJoint(joints.size());
            domain->setFJointGlobalID(joints.size(), id);
            joints.add(joint);
        }
    }
    void TearDown() override {
        for (FJoint* j : joints) delete j;
    }
    FJoint* byId(qint64 id) {
        const qint64 local = domain->getFJointLocalID(id);
        return local >= 0 ? joints[local] : nullptr;
    }
    void registerAll(FJointCommGhost& comm, std::vector<qint64> ids) {
        for (qint64 id : ids) {
            if (rank == 0) comm.addToBoundarySendMap(1, domain->getFJointLocalID(id));
            if (rank == 1) comm.addToBoundaryReceiveMap(0, domain->getFJointLocalID(id));
        }
        comm.updateMultiMaps(joints);
    }

    FJointList joints;
};

TEST_F(FJointGhosts, GhostsTakeTheOwnersStateByGlobalId) {
    FJointCommGhost comm(domain.get());
    registerAll(comm, {7, 50, 12});
    if (rank == 0) {
        // Registered twice: still one record.
        comm.addToBoundarySendMap(1, domain->getFJointLocalID(7));
        EXPECT_EQ(comm.sendBufferSize(), 3);
        // The list runs in global-id order: 7, 12, 50.
        ASSERT_EQ(comm.sendList().size(), 3u);
        EXPECT_EQ(comm.sendList()[0].pointer, byId(7));
        EXPECT_EQ(comm.sendList()[2].pointer, byId(50));
        for (qint64 id : {7, 12, 50}) {
            FJoint& j = *byId(id);
            j.flowRate.accumulate(1e-3 * double(id) / 3.0);
            j.averageLength.accumulate(0.1 * double(id));
            j.pipeCount = static_cast<int>(id % 5);
            j.pressure = 1e6 + double(id);
            j.aperture = 1e-4 * double(id);
            j.proppantConcentration = 0.5 * double(id);
            // What a new crack's pipe leaves the joint: a debt and a part filling.
            j.owedVolume = 1e-9 * double(id);
            j.saturation = 0.01 * double(id);
        }
        // Upstream links: 7 comes through 50, and 50 through 12, which is rank 1's first joint.
        byId(7)->upstream = byId(50);
        byId(50)->upstream = byId(12);
    } else if (rank == 1) {
        ASSERT_EQ(comm.receiveList().size(), 3u);
        EXPECT_EQ(comm.receiveList()[0].pointer, byId(7));
        for (FJoint* j : joints) {
            j->flowRate.accumulate(42.0);  // replaced, not added to
            // As a ghost that no neighbour kept up to date holds them since it was made.
            j->owedVolume = 1.0;
            j->saturation = 1.0;
        }
    }
    comm.communicate();
    comm.communicatePressure(joints, {});
    if (rank == 1) {
        for (qint64 id : {7, 12, 50}) {
            const FJoint& j = *byId(id);
            EXPECT_EQ(j.flowRate.toDouble(), summed(1e-3 * double(id) / 3.0)) << id;
            EXPECT_EQ(j.averageLength.toDouble(), summed(0.1 * double(id))) << id;
            EXPECT_EQ(j.pipeCount, static_cast<int>(id % 5)) << id;
            EXPECT_EQ(j.pressure, 1e6 + double(id)) << id;
            EXPECT_EQ(j.aperture, 1e-4 * double(id)) << id;
            EXPECT_EQ(j.proppantConcentration, 0.5 * double(id)) << id;
            EXPECT_EQ(j.owedVolume, 1e-9 * double(id)) << id;
            EXPECT_EQ(j.saturation, 0.01 * double(id)) << id;
            EXPECT_EQ(j.cluster, nullptr);
        }
        EXPECT_EQ(byId(7)->upstream, byId(50));
        EXPECT_EQ(byId(50)->upstream, joints[0]);
        EXPECT_EQ(byId(12)->upstream, nullptr);
    }

    // A withdrawn joint leaves both record kinds; the rest still pair up.
    comm.removeFromBoundaryMaps(domain->getFJointLocalID(12));
    comm.updateMultiMaps(joints);
    if (rank == 0) {
        EXPECT_EQ(comm.sendBufferSize(), 2);
        byId(50)->pressure = 3.0;
    }
    if (rank == 1) {
        EXPECT_EQ(comm.receiveBufferSize(), 2);
    }
    comm.communicatePressure(joints, {});
    if (rank == 1) {
        EXPECT_EQ(byId(50)->pressure, 3.0);
    }
}

TEST_F(FJointGhosts, RegistrationRefusesWhatCannotTravel) {
    FJointCommGhost comm(domain.get());
    const struct {
        int rank;
        qint64 local;
        const char* text;
    } cases[] = {{rank, 0, "wrong rank supplied rank ="}, {-1, 0, "wrong rank supplied rank =-1."},
                 {size, 0, "wrong rank supplied"}, {rank == 0 ? 1 : 0, 99, "FJoint local id99 has no global id"}};
    for (const auto& c : cases) {
        if (rank > 1) break;
        comm.addToBoundarySendMap(c.rank, c.local);
        EXPECT_NE(comm.lastError().toStdString().find(c.text), std::string::npos) << comm.lastError().toStdString();
        EXPECT_EQ(comm.sendBufferSize(), 0);
    }
    EXPECT_FALSE(FJointCommGhost(nullptr).lastError().isEmpty());
}

TEST(FJointBoundaryPipes, PipesAcrossAFaceRegisterBothEndsOnBothSides) {
    int size = 0;
    ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
    ASSERT_GE(size, 2);
    const std::unique_ptr<MPIDomainSimple> owned = mpitest::slabDomain(size);
    MPIDomainSimple& domain = *owned;
    ASSERT_TRUE(domain.isValid());
    const int rank = domain.getRank();
    // Every rank holds the same three joints: a in rank 0's box, b and c in rank 1's.
    const kavoro::DVect centre0 = domain.getRankBox(0).centre(), centre1 = domain.getRankBox(1).centre();
    const kavoro::DVect positions[3] = {centre0, centre1, centre1 + kavoro::DVect(0.0, 0.2, 0.0)};
    FJointList joints;
    for (int i = 0; i < 3; ++i) {
        auto* j = new FJoint(i);
        j->position = positions[i];
        j->remote = true;
        domain.setFJointGlobalID(i, 100 + i);
        joints.add(j);
    }
    voduzavavedur::Pipe across(0), inside(1);
    across.joint1 = joints[1];  // the end in the other box first on rank 0
    across.joint2 = joints[0];
    inside.joint1 = joints[1];
    inside.joint2 = joints[2];
    inside.ghost = rank == 1;  // cleared where the pipe is computed, set elsewhere

    FJointCommGhost comm(&domain);
    comm.checkBoundaryPipe(&across);
    comm.checkBoundaryPipe(&inside);
    comm.checkBoundaryPipe(nullptr);
    comm.updateMultiMaps(joints);
    const struct {
        int rank;
        qint64 sent, received;  // global ids
        bool insideGhost;
    } table[] = {{0, 100, 101, true}, {1, 101, 100, false}};
    for (const auto& row : table) {
        if (row.rank != rank) continue;
        SCOPED_TRACE("rank " + std::to_string(rank));
        ASSERT_EQ(comm.sendList().size(), 1u);
        ASSERT_EQ(comm.receiveList().size(), 1u);
        EXPECT_EQ(comm.sendList()[0].rank, 1 - rank);
        EXPECT_EQ(comm.sendList()[0].pointer, joints[domain.getFJointLocalID(row.sent)]);
        EXPECT_EQ(comm.receiveList()[0].pointer, joints[domain.getFJointLocalID(row.received)]);
        EXPECT_FALSE(across.ghost);
        EXPECT_EQ(inside.ghost, row.insideGhost);
        // Both ends of the pipe across the face are computed; c is only where it is own.
        EXPECT_FALSE(joints[0]->remote);
        EXPECT_FALSE(joints[1]->remote);
        EXPECT_TRUE(joints[2]->remote);
    }
    if (rank > 1) {
        EXPECT_TRUE(comm.sendList().empty());
        EXPECT_TRUE(across.ghost);
    }

    // The two sides pair up: each receives the other's end.
    joints[rank == 0 ? 0 : 1]->pressure = 1e6 * (rank + 1);
    comm.communicatePressure(joints, {});
    if (rank == 0) {
        EXPECT_EQ(joints[1]->pressure, 2e6);
    } else if (rank == 1) {
        EXPECT_EQ(joints[0]->pressure, 1e6);
    }
    for (FJoint* j : joints) delete j;
}

TEST_F(FJointGhosts, AJointTheNeighbourDoesNotHoldIsDroppedAndTheRestLandOnTheirGhosts) {
    // Rank 0 also owns joint 9, which rank 1 never made (a crack of rank 0's own springs); it
    // sorts between 7 and 12, so every record after it would land one ghost off.
    if (rank == 0) {
        auto* extra = new FJoint(joints.size());
        domain->setFJointGlobalID(joints.size(), 9);
        joints.add(extra);
    }
    FJointCommGhost comm(domain.get());
    for (qint64 id : {7, 9, 12, 50}) {
        if (rank == 0) comm.addToBoundarySendMap(1, domain->getFJointLocalID(id));
        if (rank == 1 && id != 9) comm.addToBoundaryReceiveMap(0, domain->getFJointLocalID(id));
    }
    comm.updateMultiMaps(joints);
    const auto sendPressures = [&](double base, std::vector<qint64> received) {
        if (rank == 0)
            for (qint64 id : {7, 9, 12, 50}) byId(id)->pressure = base + double(id);
        comm.communicatePressure(joints, {});
        if (rank == 1) {
            for (qint64 id : received) EXPECT_EQ(byId(id)->pressure, base + double(id)) << id;
        }
    };
    sendPressures(1e6, {7, 12, 50});
    if (rank == 0) {
        byId(12)->pipeCount = 4;
        byId(50)->pipeCount = 2;
    }
    comm.communicate();
    if (rank == 1) {
        EXPECT_EQ(byId(12)->pipeCount, 4);
        EXPECT_EQ(byId(50)->pipeCount, 2);
    }
    // The sender's list changes: the new one travels and the slots follow it.
    if (rank <= 1) comm.removeFromBoundaryMaps(domain->getFJointLocalID(7));
    comm.updateMultiMaps(joints);
    if (rank == 1) byId(7)->pressure = -1.0;
    sendPressures(2e6, {12, 50});
    if (rank == 1) {
        EXPECT_EQ(byId(7)->pressure, -1.0) << "no longer received";
    }
}

TEST_F(FJointGhosts, MapsThatDisagreeEndTheExchangeOnEveryRank) {
    // Rank 0 sends three joints; rank 1 expects only joint 7.
    FJointCommGhost comm(domain.get());
    if (rank == 0) registerAll(comm, {7, 12, 50});
    else registerAll(comm, {7});
    std::string message;
    try {
        comm.communicate();
    } catch (const kavoro::Exception& e) {
        message = e.what();
    }
    if (rank == 1)
        EXPECT_NE(message.find("rank 0 sends 3 fluid joints, rank 1 expects 1"), std::string::npos) << message;
    else
        EXPECT_NE(message.find("disagree on another rank"), std::string::npos) << message;
}

TEST_F(FJointGhosts, GhostsJoinTheClusterTheirIdNamesAndAnIdPastTheListIsRefused) {
    FJointCommGhost comm(domain.get());
    registerAll(comm, {7, 12, 50});
    const std::unique_ptr<Clust> first = clusterWithId(1), second = clusterWithId(2);
    if (rank == 0) {
        byId(7)->cluster = first.get();
        byId(12)->cluster = second.get();
    }
    comm.communicatePressure(joints, {first.get(), second.get()});
    if (rank == 1) {
        EXPECT_EQ(byId(7)->cluster, first.get());
        EXPECT_EQ(byId(12)->cluster, second.get());
        EXPECT_EQ(byId(50)->cluster, nullptr);
    }
    // Rank 1 knows only the first cluster: the id 2 names none of its list.
    std::string message;
    try {
        comm.communicatePressure(joints, {first.get()});
    } catch (const std::out_of_range& e) {
        message = e.what();
    }
    if (rank == 1) {
        EXPECT_EQ(message, "invalid vector<T> subscript");
    } else if (rank == 0) {
        EXPECT_EQ(message, "") << "rank 0 receives nothing";
    }
    for (FJoint* j : joints) j->cluster = nullptr;
}

TEST_F(FJointGhosts, BothExchangesCountTheirWholeTimeInTheCommTimer) {
    FJointCommGhost comm(domain.get());
    registerAll(comm, {7, 12, 50});
    const QString whole = QStringLiteral("FJoint comm time"), messages = QStringLiteral("FJoint MPI comm time");
    kavoro::Timer::reset(whole);
    kavoro::Timer::reset(messages);
    comm.communicate();
    const double afterFlow = kavoro::Timer::totalDuration(whole);
    comm.communicatePressure(joints, {});
    const double total = kavoro::Timer::totalDuration(whole);
    // The whole exchange holds its messages, and each exchange adds to it.
    EXPECT_GT(afterFlow, 0.0);
    EXPECT_GT(total, afterFlow);
    EXPECT_GE(total, kavoro::Timer::totalDuration(messages));
    EXPECT_GT(kavoro::Timer::totalDuration(messages), 0.0);
}

}  // namespace fjointghost_mpi_test
