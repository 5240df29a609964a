#pragma once
// What the tests share that compare a model run decomposed over the processes with the same
// model run in one process: their fixture, and the cut of a built cube model into boxes.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "mpi/decomposemodel.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "worldfacade.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

namespace mpitest {

// Needs an even number of at least two processes, cut as two boxes along x and size / 2 along
// y.  Every process runs on two threads: the sums must not depend on how the chunks were
// shared out, and four processes must still fit on a machine with two cores.  The
// decompositions' reports stay out of the test output, and every test ends with the facade's
// decomposition deleted.
class DecomposedRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
        ASSERT_GE(size, 2) << "run under mpirun with at least two processes";
        ASSERT_EQ(size % 2, 0) << "an even number of processes";
        nx = 2;
        ny = size / 2;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        threads = facade.noThreads();
        facade.setNoThreads(2);
    }
    void TearDown() override {
        facade.deleteMpi();
        facade.setNoThreads(threads);
        qInstallMessageHandler(previous);
    }

    int size = 0, nx = 0, ny = 0, threads = 0;
    QtMessageHandler previous = nullptr;
    voduzavavedur::LatticeInterface& facade = worldFacade();
};

// Cuts g's built model, a cube of side metres, into nx x ny x 1 boxes with the given margins and
// gives the facade the decomposition and a ghost communicator; returns the decomposition, which
// the facade owns.
inline didodave::MPIDomainSimple* decomposeCube(voduzavavedur::LatticeInterface& facade, voduzavavedur::Global& g,
                                                int nx, int ny, double side, const didodave::ShrinkMargins& margins) {
    auto* domain = new didodave::MPIDomainSimple(nx, ny, 1, side, side, side);
    EXPECT_TRUE(domain->isValid());
    facade.setMPIDomain(domain);
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    didodave::decomposeBuiltModel(*domain, g, margins);
    return domain;
}

} // namespace mpitest
