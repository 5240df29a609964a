#pragma once
// The one solver facade of an MPI test program: a process may create a facade only once, so
// every test that needs one shares it.  It is never deleted, since it must not outlive MPI.

#include "facade/latticeinterface.h"

namespace mpitest {

inline voduzavavedur::LatticeInterface& worldFacade() {
    static auto* facade = new voduzavavedur::LatticeInterface;
    return *facade;
}

} // namespace mpitest
