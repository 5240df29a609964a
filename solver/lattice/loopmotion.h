#pragma once
// The motion that a force-displacement step on one thread runs inside its spring loop.
//
// A node's sums are complete once the loop has passed the last spring of its row.  When the
// step sums straight into the nodes' records (SpringForceGather::sumsDirectly), the loop moves
// such nodes every kSpan springs, while their records and the copy of their states are still
// in the cache, instead of in a pass of its own after the breakage decision, which would bring
// them back from memory.  Each node moves once under the sums it would have in the motion, by
// the motion's own kernel, so the step's result is bit for bit the same.  From a breakage
// candidate, a late or stray term or a queued loss of intact springs on (which change sums or
// counts after the loop) the loop moves no more nodes; those it has not moved move in
// Lattice::motion as before.  The caller offers the step this (offerMotionToSpringLoop)
// only when nothing between the two reads or writes the nodes.

#include "lattice/intactspringarrays.h"
#include "lattice/nodemotion.h"
#include "pelmar005_64/accumulator.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {

struct SpringLoopMotion {
    // Springs between two rounds of moves: the records of their nodes stay in the second-level
    // cache from the spring that completes them to the node's move.
    static constexpr std::int64_t kSpan = 2048;

    NodeMotionSettings settings;
    IntactSpringArrays::MotionCopy copy;
    kavoro::Accumulator reaction;
    // The nodes in the order of the last spring of their rows, and for each node one past
    // that spring's position (0 for a node without springs), as of the gather's list `build`
    // over a node array of `nodeCount` nodes.  The gather's list holds positions and nodes in
    // 32 bits.
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> rowEnd;
    std::uint64_t build = 0;
    std::int64_t nodeCount = -1;
    // The nodes of order before `next` have moved this step.
    std::size_t next = 0;
    // The step moves nodes in its spring loop; the moves stop for the step once it holds.
    bool active = false;
    bool holding = false;
};

} // namespace voduzavavedur
