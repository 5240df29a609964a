#pragma once
// The decomposition most MPI tests run on: one box of 1 m along x per process over the model
// box (-size, -0.5, -1) .. (0, 0.5, 0), so that process r owns -size + r < x < -size + r + 1.
// Its set-up report is kept out of the test output.

#include "mpi/mpidomainsimple.h"

#include <QtGlobal>

#include <memory>

namespace mpitest {

inline std::unique_ptr<didodave::MPIDomainSimple> slabDomain(int size) {
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    auto domain = std::make_unique<didodave::MPIDomainSimple>(size, 1, 1, double(size), 1.0, 1.0);
    qInstallMessageHandler(previous);
    return domain;
}

} // namespace mpitest
