#pragma once
// What the tests share that compare a model run decomposed over the processes with the same
// model run in one process: their fixture, the cut of a cube model into boxes, the pull that
// breaks it, and its model-state file.

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "mpi/decomposemodel.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "worldfacade.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <sstream>
#include <string>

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

// Gives the facade a decomposition of a cube of side metres into nx x ny x 1 boxes, with a
// ghost communicator, for a model about to be restored into it; the facade owns both.
inline didodave::MPIDomainSimple* decomposeForRestore(voduzavavedur::LatticeInterface& facade, int nx, int ny,
                                                      double side) {
    auto* domain = new didodave::MPIDomainSimple(nx, ny, 1, side, side, side);
    EXPECT_TRUE(domain->isValid());
    facade.setMPIDomain(domain);
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    return domain;
}

// Holds the -x face of g's cube of side metres (from x = -side to 0) and pulls its +x face at
// a speed that takes the block of 10 GPa to 5 MPa after about 100 steps.
inline void pullAlongX(voduzavavedur::Global& g, double side) {
    const double dt = g.values().mechanicalTimeStep;
    const double speed = side * 5e6 / 10e9 / (100.0 * dt);
    const double r = g.getResolution();
    namespace nf = voduzavavedur::nodeflags;
    for (voduzavavedur::Node* node : g.lattice()->getNodes()) {
        const double x = node->position().x();
        if (x > -r || x < -side + r) {
            node->addFlags(nf::kFixedVelocityX);
            node->velocity() = kavoro::DVect(x > -r ? speed : 0.0, 0.0, 0.0);
        }
    }
}

// The model-state file of g; under a decomposition only the writer (rank 0) holds the bytes.
inline std::string saveModel(voduzavavedur::Global& g, voduzavavedur::ModelData& model, bool writer) {
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    voduzavavedur::Archive ar(stream, true, writer);
    g.archive(&model, ar);
    return stream.str();
}

inline void restoreModel(voduzavavedur::Global& g, voduzavavedur::ModelData& model, const std::string& bytes) {
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    voduzavavedur::Archive ar(stream, false);
    g.archive(&model, ar);
}

// The bytes rank 0 holds, on every process.  Collective.
inline std::string fromRankZero(std::string bytes) {
    long long length = static_cast<long long>(bytes.size());
    EXPECT_EQ(MPI_Bcast(&length, 1, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    bytes.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(MPI_Bcast(bytes.data(), static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    return bytes;
}

} // namespace mpitest
