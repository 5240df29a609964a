#pragma once
// The two element lists of the fluid network: every fluid joint and every pipe of the process,
// in creation order, each able to run a loop body over its elements in parallel chunks.
// Neither owns its elements: the network deletes them (they return to their pools) before it
// drops the lists.

#include "lattice/latticelist.h"
#include "lattice/multicontainer.h"

#include "fluid/fjoint.h"

namespace voduzavavedur {

// Chunk length of both fluid lists: a flow chunk does a few hundred flops per element, so
// 200 keeps hand-out costs negligible and the load balanced.
inline constexpr std::uint64_t kFluidChunkSize = 200;
// The shortest chunk of the fluid lists worth handing to another thread: a small network's
// loops are cut no finer, and a list of fewer elements runs on the calling thread.
inline constexpr std::uint64_t kFluidMinChunkLength = 100;

// Stamps that tell whether a fluid list changed since a layout was built from it: every
// change (an element added, the change hooks) takes a new stamp from one process-wide counter,
// so a list moved over another one never shows the stamp the other had.
class ListStamp {
public:
    std::uint64_t value() const { return value_; }
    void renew();

private:
    std::uint64_t value_ = 0;
};

// Every fluid joint of the process.
class FJointList final : public MultiContainer<FJoint*, LatticeList<FJoint*>> {
public:
    FJointList() {
        setChunkSize(kFluidChunkSize);
        setMinChunkLength(kFluidMinChunkLength);
    }
    // Releases the list, not the joints.
    ~FJointList() override = default;

    // True when the joint at position is a copy of another process's joint; always false
    // while no MPI domain is set.
    bool isGhost(Position position) const { return domain_ != nullptr && (*this)[position]->ghost; }
    // Appends joint and keeps the chunk table in line with it on the global pool.
    void add(FJoint* joint);
    // Changes with every add and change hook (see ListStamp).
    std::uint64_t stamp() const { return stamp_.value(); }
    void firstChangeHook() override;
    void secondChangeHook() override;

private:
    ListStamp stamp_;
};

// Every pipe of the process.
class PipeList final : public MultiContainer<Pipe*, LatticeList<Pipe*>> {
public:
    PipeList() {
        setChunkSize(kFluidChunkSize);
        setMinChunkLength(kFluidMinChunkLength);
    }
    // Releases the list, not the pipes.
    ~PipeList() override = default;

    // True when the pipe at position is a copy of another process's pipe; always false while
    // no MPI domain is set.
    bool isGhost(Position position) const { return domain_ != nullptr && (*this)[position]->ghost; }
    // Appends pipe and keeps the chunk table in line with it on the global pool.
    void add(Pipe* pipe);
    // Changes with every add and change hook (see ListStamp).
    std::uint64_t stamp() const { return stamp_.value(); }
    void firstChangeHook() override;
    void secondChangeHook() override;

private:
    ListStamp stamp_;
};

} // namespace voduzavavedur
