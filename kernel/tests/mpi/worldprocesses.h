#pragma once
// The rank of this process and the number of processes in the world communicator, for the
// kernel's MPI tests.

#include <mpi.h>

namespace kerneltest {

inline int worldRank() {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

inline int worldSize() {
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size;
}

} // namespace kerneltest
