#pragma once
// The decomposition most MPI tests run on: one box of 1 m along x per process over the model
// box (-size, -0.5, -1) .. (0, 0.5, 0), so that process r owns -size + r < x < -size + r + 1.
// Its set-up report is kept out of the test output.  Also the fixture of the tests that run
// on such a decomposition of their own, and the value a fixed-point sum holds.

#include "mpi/mpidomainsimple.h"
#include "pelmar005_64/accumulator.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <memory>

namespace mpitest {

inline std::unique_ptr<didodave::MPIDomainSimple> slabDomain(int size) {
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    auto domain = std::make_unique<didodave::MPIDomainSimple>(size, 1, 1, double(size), 1.0, 1.0);
    qInstallMessageHandler(previous);
    return domain;
}

// A test on a slab decomposition of its own (not the facade's): at least two processes, the
// decomposition, this process's rank and the number of processes.
class OnOwnSlabs : public ::testing::Test {
protected:
    void SetUp() override {
        MPI_Comm_size(MPI_COMM_WORLD, &size);
        ASSERT_GE(size, 2);
        domain = slabDomain(size);
        ASSERT_TRUE(domain->isValid());
        rank = domain->getRank();
    }

    int size = 0;
    int rank = -1;
    std::unique_ptr<didodave::MPIDomainSimple> domain;
};

// What an owner's accumulator holds after adding value once (sums are fixed-point).
inline double summed(double value) {
    kavoro::Accumulator a;
    a.accumulate(value);
    return a.toDouble();
}

} // namespace mpitest
