#pragma once
// A decomposition for MPI tests that reports the world's ranks and is set up, without
// cutting any model box.

#include "mpi/impidomain.h"

#include <mpi.h>

namespace mpitest {

class WorldDomain final : public voduzavavedur::IMPIDomain {
public:
    int rank() const override {
        int r = -1;
        MPI_Comm_rank(MPI_COMM_WORLD, &r);
        return r;
    }
    int size() const override {
        int s = -1;
        MPI_Comm_size(MPI_COMM_WORLD, &s);
        return s;
    }
    bool isInitialized() const override { return true; }
    QString statusText() const override { return {}; }
};

} // namespace mpitest
