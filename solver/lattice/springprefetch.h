#pragma once
// Cache-line requests of the spring loops: a spring's and its end nodes' lines are asked for a
// few springs ahead, so that their latency overlaps the springs before them.

#include "lattice/flatjoint.h"
#include "lattice/flatjointarrays.h"
#include "lattice/intactspringarrays.h"
#include "lattice/jointspringarrays.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <cstddef>
#include <cstdint>

namespace voduzavavedur::springprefetch {

// Every helper is inlined always: GCC takes a function that does nothing but prefetch for
// one without effects and drops calls of it, fetches and all.

// Springs ahead of the current one whose end nodes are fetched into the cache: far enough
// for the fetch to arrive, near enough for the lines to stay.
constexpr SpringList::Position kDistance = 8;

// Asks for the two cache lines of node that setting a spring up reads: the flags, position,
// material and intact-spring count on the first, the velocities and resolution factor on the
// second (the pool starts every node on a line, and node.cpp checks where the members lie).
[[gnu::always_inline]] inline void node(const Node* node) {
    __builtin_prefetch(&node->Node::getFlags());
    __builtin_prefetch(reinterpret_cast<const char*>(&node->angularVelocity() + 1) - 1);
}

// The node array's entries and their count, read once for a loop: the loop's stores could
// alias the array's own fields, so the compiler would otherwise load both again for every
// fetch.
struct NodeSlots {
    explicit NodeSlots(const NodeArray& nodes)
        : entries(nodes.constData()), count(static_cast<std::uint64_t>(nodes.size())) {}
    Node* const* entries;
    std::uint64_t count;
};

// Asks for the lines of the node at index of nodes (an entry outside the array or null is
// left).  One unsigned compare tests both bounds.
[[gnu::always_inline]] inline void endNode(std::int64_t index, const NodeSlots& nodes) {
    if (static_cast<std::uint64_t>(index) >= nodes.count) return;
    if (const Node* n = nodes.entries[index]) node(n);
}

// Asks for the lines of the end nodes index1 and index2 of nodes (entries outside the array
// or null are left).
[[gnu::always_inline]] inline void ends(std::int64_t index1, std::int64_t index2, const NodeSlots& nodes) {
    endNode(index1, nodes);
    endNode(index2, nodes);
}

// Asks for the entries of the node array that hold the end nodes index1 and index2, so that
// the node addresses are at hand when the nodes' own lines are asked for: the array is too
// large to stay in the cache, and a miss there would hold up every fetch behind it.
[[gnu::always_inline]] inline void endSlots(std::int64_t index1, std::int64_t index2, const NodeSlots& nodes) {
    if (static_cast<std::uint64_t>(index1) < nodes.count) __builtin_prefetch(nodes.entries + index1);
    if (static_cast<std::uint64_t>(index2) < nodes.count) __builtin_prefetch(nodes.entries + index2);
}

// Asks for the line of spring's live state (its companion in the spring pool, which never
// straddles two lines), for writing: every visit rewrites the force.
[[gnu::always_inline]] inline void liveState(const SpringML* spring) { __builtin_prefetch(&spring->liveState(), 1); }

// Asks for the cache lines of spring that a visit of an intact spring reads and writes: its
// visited run, which the pool keeps within a line, so the run's first byte names it, and its
// live state.
[[gnu::always_inline]] inline void spring(const SpringML* spring) {
    __builtin_prefetch(spring->visitedBytes());
    liveState(spring);
}

// Asks for the lines of spring's joint block, when it has one.
[[gnu::always_inline]] inline void jointBlock(const SpringML& spring) {
    const char* block = reinterpret_cast<const char*>(spring.jointBlock());
    if (block == nullptr) return;
    const char* last = block + SpringML::jointBlockBytes() - 1;
    for (const char* line = block; line < last; line += 64) __builtin_prefetch(line);
    __builtin_prefetch(last);
}

// Asks for every cache line of spring, for the loops that set a spring up from all its
// fields and links (the general way of the step), and its live state.
[[gnu::always_inline]] inline void wholeSpring(const SpringML* spring) {
    // The pool starts a lattice spring on 32 bytes: from its first byte, a request a line
    // names every line up to its last byte, one request each.
    static_assert(sizeof(SpringML) % 32 == 0 && (sizeof(SpringML) - 32) % 64 == 0,
                  "two requests 64 bytes apart cover a spring that starts on 32 bytes");
    const char* first = reinterpret_cast<const char*>(spring);
#pragma GCC unroll 4
    for (std::size_t line = 0; line < sizeof(SpringML); line += 64) __builtin_prefetch(first + line);
    liveState(spring);
}

// The stages of generalVisitAhead below.  kChecked: the chunk may end before a stage's spring,
// so each stage tests its position; otherwise every stage lies inside the chunk.  Without
// kFlatJoints the springs are known to hold no flat joint (FlatJoint::anyExists() is false),
// and the stages ask for no flat joint or ring, nor read a spring's facet block to find one.
template <bool kChecked, bool kFlatJoints = true>
[[gnu::always_inline]] inline void visitStagesAhead(SpringML* const* springs, SpringList::Position i,
                                                    SpringList::Position end, const NodeSlots& nodes) {
    if (!kChecked || i + 3 * kDistance < end) wholeSpring(springs[i + 3 * kDistance]);
    if (!kChecked || i + 2 * kDistance < end) {
        const SpringML& ahead = *springs[i + 2 * kDistance];
        endSlots(ahead.end1(), ahead.end2(), nodes);
        if (const void* facet = ahead.facetBlock()) __builtin_prefetch(facet);
    }
    if (!kChecked || i + kDistance < end) {
        const SpringML& ahead = *springs[i + kDistance];
        ends(ahead.end1(), ahead.end2(), nodes);
        if (const FlatJoint* flat = kFlatJoints ? ahead.flatJoint() : nullptr) {
            // The flat joint with the ring it holds, which the visit rewrites: one fetch a
            // line, unrolled, since the count is known (GCC would loop, four instructions a line).
            const char* first = reinterpret_cast<const char*>(flat);
#pragma GCC unroll 8
            for (std::size_t line = 0; line < sizeof(FlatJoint); line += 64) __builtin_prefetch(first + line, 1);
        }
        jointBlock(ahead);
    }
    if (kFlatJoints && (!kChecked || i + kDistance / 2 < end)) {
        // A ring in a block of its own (a large one, or one whose arms are in pairs).
        if (const FlatJoint* flat = springs[i + kDistance / 2]->flatJoint();
            flat && flat->contacts.onHeap()) {
            const char* first = flat->contacts.heapBlock();
            const char* last = first + flat->contacts.heapBlockBytes() - 1;
            for (const char* line = first; line < last; line += 64) __builtin_prefetch(line, 1);
            __builtin_prefetch(last, 1);
        }
    }
}

// The fetches ahead of a general visit of the spring at position i of springs, in a chunk
// ending at end, in stages.  The spring three distances ahead, so that its end indices are at
// hand two distances ahead, where the node-array entries of its ends are asked for, so that the
// node addresses are at hand one distance ahead, where the nodes are.  A flat joint hangs two
// blocks below the spring (facet, flat joint, holding its ring of up to four contacts; a larger
// ring is a block further): each stage reads the block that the stage before asked for and asks
// for the next, so that a contact ring is in the cache when its spring is visited; a joint
// crossing's values hang one block below the spring.  Away from the chunk's end one test
// covers every stage.
[[gnu::always_inline]] inline void generalVisitAhead(SpringML* const* springs, SpringList::Position i,
                                                     SpringList::Position end, const NodeSlots& nodes) {
    if (i + 3 * kDistance < end) [[likely]]
        visitStagesAhead<false>(springs, i, end, nodes);
    else
        visitStagesAhead<true>(springs, i, end, nodes);
}

// generalVisitAhead for a loop whose springs hold no flat joint (FlatJoint::anyExists() is
// false): the same stages without the flat joints' and rings' lines.
[[gnu::always_inline]] inline void visitAheadWithoutFlatJoints(SpringML* const* springs, SpringList::Position i,
                                                               SpringList::Position end, const NodeSlots& nodes) {
    if (i + 3 * kDistance < end) [[likely]]
        visitStagesAhead<false, false>(springs, i, end, nodes);
    else
        visitStagesAhead<true, false>(springs, i, end, nodes);
}

// Asks for the lines of a node's entry of the copy of the node states (which may straddle two).
[[gnu::always_inline]] inline void nodeState(const IntactSpringArrays::RotatingNodeState* state) {
    const char* first = reinterpret_cast<const char*>(state);
    __builtin_prefetch(first);
    __builtin_prefetch(first + sizeof(IntactSpringArrays::RotatingNodeState) - 1);
}

// The fetches ahead of a visit in a chunk of joint springs without flat joints whose lanes read
// their ends from the copy of the node states (states), at position i of springs in a chunk
// ending at end: three distances ahead the spring; a distance ahead its joint block and, for a
// spring with a row of the joint arrays (rowOf, ends their list of ends), its ends' entries of
// the copy, which its visit reads in the place of the nodes.  A spring without a row is checked
// from its end nodes, whose array entries are asked for two distances ahead and their lines a
// distance ahead, with their entries of the copy, which its lanes read.
template <bool kChecked>
[[gnu::always_inline]] inline void jointStagesFromStates(SpringML* const* springs, const std::uint32_t* rowOf,
                                                         const std::uint32_t* ends,
                                                         const IntactSpringArrays::RotatingNodeState* states,
                                                         SpringList::Position i, SpringList::Position end,
                                                         const NodeSlots& nodes) {
    if (!kChecked || i + 3 * kDistance < end) wholeSpring(springs[i + 3 * kDistance]);
    if (!kChecked || i + 2 * kDistance < end) {
        const auto s = static_cast<std::size_t>(i + 2 * kDistance);
        if (rowOf[s] == JointSpringArrays::kGeneral) endSlots(springs[s]->end1(), springs[s]->end2(), nodes);
    }
    if (!kChecked || i + kDistance < end) {
        const auto s = static_cast<std::size_t>(i + kDistance);
        const SpringML& ahead = *springs[s];
        if (rowOf[s] != JointSpringArrays::kGeneral) {
            nodeState(states + ends[2 * s]);
            nodeState(states + ends[2 * s + 1]);
        } else {
            springprefetch::ends(ahead.end1(), ahead.end2(), nodes);
            if (static_cast<std::uint64_t>(ahead.end1()) < nodes.count) nodeState(states + ahead.end1());
            if (static_cast<std::uint64_t>(ahead.end2()) < nodes.count) nodeState(states + ahead.end2());
        }
        jointBlock(ahead);
    }
}

// Away from the chunk's end one test covers every stage.
[[gnu::always_inline]] inline void jointVisitAheadFromStates(SpringML* const* springs, const std::uint32_t* rowOf,
                                                             const std::uint32_t* ends,
                                                             const IntactSpringArrays::RotatingNodeState* states,
                                                             SpringList::Position i, SpringList::Position end,
                                                             const NodeSlots& nodes) {
    if (i + 3 * kDistance < end) [[likely]]
        jointStagesFromStates<false>(springs, rowOf, ends, states, i, end, nodes);
    else
        jointStagesFromStates<true>(springs, rowOf, ends, states, i, end, nodes);
}

// Asks for the lines of flat, a flat joint with the ring it holds, that a visit of its ring in
// lanes reads and rewrites: all but the first (FlatJoint::kLaneUnreadBytes), one fetch a line,
// unrolled, since the count is known (GCC would loop, four instructions a line).
[[gnu::always_inline]] inline void flatJointLaneLines(const FlatJoint* flat) {
    const char* first = reinterpret_cast<const char*>(flat);
#pragma GCC unroll 8
    for (std::size_t line = FlatJoint::kLaneUnreadBytes; line < sizeof(FlatJoint); line += 64)
        __builtin_prefetch(first + line, 1);
}

// The fetches ahead of a visit from the flat-joint arrays (Lattice::updateSpringChunkWithFlatJoints)
// of the spring at position i of springs, in a chunk ending at end: ends (the arrays' list of
// end indices) is read in order, so the fetches of the nodes need no spring's fields.  Two
// distances ahead the spring's visited line; one distance ahead, from the facet link on that
// line, the lines of the flat joint that a ring in lanes reads, or, for a flat joint kept in a
// facet block (a facet with an area), that block, whose flat joint's lines are asked for half
// a distance ahead; half a distance ahead, as the size and flags that these fetches brought
// tell, the rest that the contact loop reads: a ring in a block of its own (a large one, or one
// whose arms are in pairs), and the flat joint's first line for a ring with a broken contact or
// one in such a block.  No fetch waits on
// a line not asked for before.  The end nodes, which the loop reads lead springs before their visits, are asked
// for one distance and lead ahead, the node-array entries of the ends two distances and lead
// ahead.  Positions past the chunk's last are taken as the last, whose lines the visit asks for
// again at no cost; a spring without a flat joint fetches none.  Built twice: with kChecked for
// a position near the chunk's end, whose stages may lie past its last, and without for the rest.
//
// With kVouched, for a step whose flat-joint arrays vouch for their springs
// (FlatJointArrays::checksSprings false), a spring with a row (rowOf not kGeneral) is asked for
// its live state alone, and its flat joint's lines are found from the arrays (flats); a spring
// of the general way is fetched as above.  Without, rowOf and flats are not read.
template <bool kChecked, bool kVouched>
[[gnu::always_inline]] inline void flatJointStagesAhead(SpringML* const* springs, const std::uint32_t* rowOf,
                                                        FlatJoint* const* flats, const std::uint32_t* ends,
                                                        SpringList::Position i, SpringList::Position end,
                                                        const NodeSlots& nodes, SpringList::Position lead) {
    const SpringList::Position last = end - 1;
    const auto ahead = [i, end, last](SpringList::Position distance) {
        if constexpr (!kChecked) return static_cast<std::size_t>(i + distance);
        return static_cast<std::size_t>(i + distance < end ? i + distance : last);
    };
    const auto hasRow = [rowOf](std::size_t s) { return kVouched && rowOf[s] != FlatJointArrays::kGeneral; };
    const std::size_t far = ahead(2 * kDistance);
    const std::size_t near = ahead(kDistance);
    const std::size_t half = ahead(kDistance / 2);
    const std::size_t farEnds = ahead(2 * kDistance + lead);
    const std::size_t nearEnds = ahead(kDistance + lead);
    if (hasRow(far)) {
        liveState(springs[far]);
        // The line of the span's kept geometry, which the loop reads a block before the visit.
        __builtin_prefetch(&flats[far]->spanGeometry);
    } else {
        spring(springs[far]);
    }
    endSlots(ends[2 * farEnds], ends[2 * farEnds + 1], nodes);
    springprefetch::ends(ends[2 * nearEnds], ends[2 * nearEnds + 1], nodes);
    if (hasRow(near))
        flatJointLaneLines(flats[near]);
    else if (const FlatJoint* flat = springs[near]->linkedFlatJoint())
        flatJointLaneLines(flat);
    else if (const void* block = springs[near]->facetBlock())
        __builtin_prefetch(block);
    // A spring with a row holds its flat joint in its facet link, whose lines were asked for a
    // distance ahead.
    const FlatJoint* flat = nullptr;
    if (hasRow(half)) {
        flat = flats[half];
    } else {
        const SpringML& halfSpring = *springs[half];
        flat = halfSpring.flatJoint();
        if (flat != nullptr && halfSpring.linkedFlatJoint() == nullptr) flatJointLaneLines(flat);
    }
    if (flat == nullptr) return;
    if (flat->contacts.onHeap()) {
        __builtin_prefetch(flat, 1);
        const char* first = flat->contacts.heapBlock();
        const char* lastLine = first + flat->contacts.heapBlockBytes() - 1;
        for (const char* line = first; line < lastLine; line += 64) __builtin_prefetch(line, 1);
        __builtin_prefetch(lastLine, 1);
    } else if (flat->contacts.anyBroken()) {
        __builtin_prefetch(flat, 1);
    }
}

// Away from the chunk's end one test covers every stage.
template <bool kVouched>
[[gnu::always_inline]] inline void flatJointVisitAhead(SpringML* const* springs, const std::uint32_t* rowOf,
                                                       FlatJoint* const* flats, const std::uint32_t* ends,
                                                       SpringList::Position i, SpringList::Position end,
                                                       const NodeSlots& nodes, SpringList::Position lead) {
    if (i + 2 * kDistance + lead < end) [[likely]]
        flatJointStagesAhead<false, kVouched>(springs, rowOf, flats, ends, i, end, nodes, lead);
    else
        flatJointStagesAhead<true, kVouched>(springs, rowOf, flats, ends, i, end, nodes, lead);
}

} // namespace voduzavavedur::springprefetch
