#pragma once
// Which loops of the fluid network are worth sharing among the threads of the pool.

#include <QtGlobal>

namespace voduzavavedur {

// A fluid loop over fewer elements than this runs on the calling thread: a joint or pipe costs
// some tens of nanoseconds, so on a small network waking the pool and waiting for it costs
// more than the loop it would share (and far more when the processors are busy with other
// work, since the loop then waits for every thread it woke to get a processor).
inline constexpr qsizetype kSharedLoopElements = 4000;

// True when a loop over list is worth handing to the pool (the parallelAllowed argument of
// its runParallel).  The results are the same either way.
template <class List>
bool worthSharing(const List& list) {
    return list.size() >= kSharedLoopElements;
}

} // namespace voduzavavedur
