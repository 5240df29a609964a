// The listing of the fluid-joint ghost registrations that a failed fluid exchange prints, in
// one process over the decomposition of a process in the middle of 3 x 3 x 3 boxes.  The
// exchanges themselves run in the MPI tests.

#include "debugcapture.h"

#include "mpi/domaincommghost.h"
#include "mpi/fjointcommghost.h"
#include "mpi/mpidomainsimple.h"

#include <gtest/gtest.h>

namespace fjointcommghost_test {

using didodave::DomainCommGhost;
using didodave::FJointCommGhost;
using didodave::MPIDomainSimple;
using didodave::ProcessPlace;
using kavoro::DebugCapture;

TEST(FJointCommGhostListing, ListsTheTotalsMapsTrackersAndRecordsPerNeighbour) {
    const DebugCapture quiet;
    MPIDomainSimple domain{ProcessPlace{13, 27}, 3, 3, 3, 3.0, 3.0, 3.0};
    ASSERT_TRUE(domain.isValid());
    DomainCommGhost comm(&domain);
    FJointCommGhost& joints = *comm.fluidJoints();
    for (qint64 local = 0; local < 4; ++local) domain.setFJointGlobalID(local, 100 + local);
    // Joint 0 goes to two neighbours and joint 1 to one of them (registered twice: once
    // counts); joint 3 is a ghost of rank 14's.
    joints.addToBoundarySendMap(14, 0);
    joints.addToBoundarySendMap(12, 0);
    joints.addToBoundarySendMap(14, 1);
    joints.addToBoundarySendMap(14, 1);
    joints.addToBoundaryReceiveMap(14, 3);
    const QString expected = QStringLiteral(
        "Boudary Maps for Rank:13\nSizeReceiveBuf=1\nSizeOfSendBuf=3\nreceiveMap_.size=1\nsendMap.size=3\n"
        "receiveTrackr.size=1\nsendTrackr.size=2\n****Send buffer****\nRank=12 count=1\nRank=14 count=2\n"
        "****Receive buffer****\nRank=14 count=1");
    EXPECT_EQ(joints.boundaryMapsListing(13), expected);

    // What a failed fluid exchange prints.
    DebugCapture::lines().clear();
    comm.dumpFJMaps();
    ASSERT_EQ(DebugCapture::lines().size(), 1);
    EXPECT_TRUE(DebugCapture::lines().front().startsWith(expected)) << DebugCapture::lines().front().toStdString();

    // A withdrawn joint leaves its neighbours' buffers.
    joints.removeFromBoundaryMaps(0);
    EXPECT_TRUE(joints.boundaryMapsListing(13).contains(
        QStringLiteral("SizeOfSendBuf=1\nreceiveMap_.size=1\nsendMap.size=1\n")));
    EXPECT_TRUE(joints.boundaryMapsListing(13).endsWith(
        QStringLiteral("****Send buffer****\nRank=14 count=1\n****Receive buffer****\nRank=14 count=1")));
}

}  // namespace fjointcommghost_test
