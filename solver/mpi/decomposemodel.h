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
// A fluid network is cut the same way (MPIDomainSimple::shrinkFluidNetwork): its joints get
// their position ids and its pipes their pair ids, as elements made during the run do; every
// joint kept on a process must keep its carrying spring there, so margins.ghost must reach the
// springs of the joints within a pipe's length of the box.  Every process must have built the
// same model.  An active sub-lattice is cut too (MPIDomainSimple::shrinkSubLattice, with
// margins.subLattice when margins.subgridActive): its nodes keep their grid places as global ids
// and its springs get the position ids of their midpoints, as a restore gives them; then its
// zones are tied again to the cut lattice.  Collective; throws kavoro::Exception on every
// process when it fails on one.
void decomposeBuiltModel(MPIDomainSimple& domain, voduzavavedur::Global& global, const ShrinkMargins& margins);

} // namespace didodave
