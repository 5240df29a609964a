#pragma once
// The process's solver facade decomposed into one slab per process (slabdomain.h) for the
// life of the object; the decomposition is dropped again however the test ends.

#include "slabdomain.h"
#include "worldfacade.h"

#include <mpi.h>

namespace mpitest {

class SlabFacade {
public:
    SlabFacade() {
        MPI_Comm_size(MPI_COMM_WORLD, &size_);
        facade_.setMPIDomain(slabDomain(size_).release());
    }
    ~SlabFacade() { facade_.deleteMpi(); }
    SlabFacade(const SlabFacade&) = delete;
    SlabFacade& operator=(const SlabFacade&) = delete;

    int size() const { return size_; }
    voduzavavedur::LatticeInterface& facade() { return facade_; }

private:
    voduzavavedur::LatticeInterface& facade_ = worldFacade();
    int size_ = 0;
};

} // namespace mpitest
