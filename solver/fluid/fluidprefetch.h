#pragma once
// Cache-line requests of the flow loops.  Joints and pipes are records of several cache lines
// reached through the lists' pointer arrays; a pass reads a few members of each, spread over
// lines that the processor's own prefetcher does not fetch ahead (it follows the pointer array,
// not the records).  Each loop therefore asks for the lines it will read a few elements ahead,
// so that their latency overlaps the work on the elements before them.  Only the timing
// changes: nothing a loop computes depends on these requests.

#include "fluid/fjoint.h"
#include "lattice/linefetch.h"

#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace voduzavavedur::fluidprefetch {

// Elements ahead of the current one whose lines are asked for: far enough for the fetch to
// arrive, near enough for the lines to stay.
constexpr qsizetype kDistance = 8;

// Asks for every cache line from first to the last byte of last (see linefetch::span).
using linefetch::span;

// The element kDistance places after i in [i, end), or null when there is none.
template <class T>
[[gnu::always_inline]] inline const T* ahead(T* const* list, qsizetype i, qsizetype end) {
    return i + kDistance < end ? list[i + kDistance] : nullptr;
}

// The lines of the apertures, volume and inflow, and of the pipe lengths, of a joint.
[[gnu::always_inline]] inline void jointVolumeLines(const FJoint* j) {
    __builtin_prefetch(&j->aperture, 1);
    __builtin_prefetch(&j->averageLength, 1);
}

// The line of a joint's conductance sums.
[[gnu::always_inline]] inline void jointSums(const FJoint* j) { __builtin_prefetch(&j->conductanceSum, 1); }

// The lines of a joint that the volume update and the gather before it read and write but the
// first, for the walk that reads what it needs of the first line from the first walk's copies
// (JointSkipState); see jointLines.
[[gnu::always_inline]] inline void jointLinesButFirst(const FJoint* j) {
    jointVolumeLines(j);
    jointSums(j);
}

// The lines of a joint that the volume update and the gather before it read and write, asked
// for by one request at a member of each line as FJoint groups them (pressure, aperture,
// averageLength, conductanceSum; the lock word shares the last line): its first five lines
// but the second, whose spring and position the update reads only for a joint without pipe
// lengths.  The same lines as span over the members, without the loop that span runs for a
// length the compiler does not know.
[[gnu::always_inline]] inline void jointLines(const FJoint* j) {
    __builtin_prefetch(&j->pressure, 1);
    jointLinesButFirst(j);
}

// The members of a joint that a sub-step's pressure update reads and writes but its second
// line, for a walk that reads the spring and connectivity path from the step's copies of them
// (JointLinks); see jointStep.
[[gnu::always_inline]] inline void jointStepWithoutLinks(const FJoint* j) {
    if (j != nullptr) {
        __builtin_prefetch(&j->pressure, 1);
        __builtin_prefetch(&j->aperture, 1);
        __builtin_prefetch(&j->averageLength, 1);
    }
}

// The members of a joint that a sub-step's pressure update reads and writes: its first four
// lines (state, spring and its copied state, apertures, volumes, flow sum, group, upstream,
// pipe lengths, stiffness and injection); the conductance sums on the fifth it leaves alone.
[[gnu::always_inline]] inline void jointStep(const FJoint* j) {
    if (j != nullptr) {
        jointStepWithoutLinks(j);
        __builtin_prefetch(&j->spring, 1);
    }
}

// The members the end state of a joint is copied from (with its spring state): its first two
// lines.
[[gnu::always_inline]] inline void jointEndState(const FJoint* j) {
    if (j != nullptr) span(&j->pressure, &j->position, 1);
}

// The flow sum of a joint.
[[gnu::always_inline]] inline void jointFlowSum(const FJoint* j) {
    if (j != nullptr) span(&j->flowRate, &j->flowRate, 1);
}

// The conductance sums of a joint and the flags read beside them.
[[gnu::always_inline]] inline void jointConductance(const FJoint* j) {
    if (j != nullptr) {
        span(&j->pipeCount, &j->pipeCount, 1);
        span(&j->conductanceSum, &j->weightedConductance, 1);
    }
}

// The members of a pipe that the pipe passes read and write: the one line from its flow rate to
// its ghost flag, as Pipe places them.
[[gnu::always_inline]] inline void pipeStep(const Pipe* p) {
    if (p != nullptr) __builtin_prefetch(&p->flowRate, 1);
}

// Stores value at to past the caches, in words of 8 bytes (the processor's non-temporal stores),
// or as a plain store with kStream false or off x86-64.  For the dense records a walk writes in
// order and only the next walk reads: in a network larger than the last-level cache the record
// is gone from the caches before then, and a plain store would first fetch the line it fills.
// The words of consecutive records fill whole lines in the processor's write-combining buffers.
// A walk that streams calls streamFence before it ends, so that its records are visible to
// the thread that runs the next walk once this one is seen to be done.
template <bool kStream, class T>
[[gnu::always_inline]] inline void streamStore(T* to, const T& value) {
#if defined(__x86_64__)
    if constexpr (kStream) {
        static_assert(sizeof(T) % 8 == 0 && alignof(T) >= 8);
        std::uint64_t words[sizeof(T) / 8];
        std::memcpy(words, &value, sizeof(T));
        auto* out = reinterpret_cast<long long*>(to);
        // Written out word by word, so that the words stay in registers.
        [&]<std::size_t... k>(std::index_sequence<k...>) {
            (_mm_stream_si64(out + k, static_cast<long long>(words[k])), ...);
        }(std::make_index_sequence<sizeof(T) / 8>());
        return;
    }
#endif
    *to = value;
}

template <bool kStream>
[[gnu::always_inline]] inline void streamFence() {
#if defined(__x86_64__)
    if constexpr (kStream) _mm_sfence();
#endif
}

} // namespace voduzavavedur::fluidprefetch
