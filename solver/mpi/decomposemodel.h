#pragma once
// Decomposing a model that every process built whole in one-process mode: each process keeps
// the part of the lattice its box computes, as a restore under MPI does.

#include "mpi/mpidomainsimple.h"

namespace voduzavavedur {
class Global;
}

namespace didodave {

// Gives every node and spring of global's lattice a global id (its place in the whole model,
// the same on every process because every process built the same model), drops the springs
// that neither meet this process's box nor lie within margins.ghost of it, shrinks the lattice
// to the box (MPIDomainSimple::shrinkLattice) and rebuilds the lattice's search structures.
// Every process must have built the same model.  Collective; throws kavoro::Exception on every
// process when it fails on one.  Models with a fluid network or a sub-lattice are refused.
void decomposeBuiltModel(MPIDomainSimple& domain, voduzavavedur::Global& global, const ShrinkMargins& margins);

} // namespace didodave
