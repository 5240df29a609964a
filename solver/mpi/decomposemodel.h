#pragma once
// Decomposing a built model: each process keeps the part of the lattice its box computes, as a
// restore under MPI does, whether every process built the whole model in one-process mode or
// each built its own box of it.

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

// The same cut for a model each process built for its own box and the build margin around it
// (Lattice::distributedBuildMargin), its nodes and springs numbered as the whole model numbers
// them: the boxes stay as they were built for, the global ids stay, and the whole model's
// counts of springs, fluid joints and pipes are summed over the processes.  An active
// sub-lattice, whose grid every process built whole, is cut with margins.subLattice, and the
// lattice with margins.ghost alone when margins.subgridActive is false, as a restore cuts them.
// Collective; throws kavoro::Exception on every process when it fails on one.
void cutDistributedBuild(MPIDomainSimple& domain, voduzavavedur::Global& global, const ShrinkMargins& margins);

} // namespace didodave
