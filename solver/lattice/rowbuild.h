#pragma once
// What the builds of the step's arrays (intact rock, flat joints) share when they give their
// springs rows in parallel: from what size they do, on how many threads, and in chunks of what
// length.  Either build gives the rows, and their numbers, of one spring after the other.

#include "pelmar005_64/threadpool.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace voduzavavedur::rowbuild {

inline constexpr qsizetype kDefaultParallelSprings = qsizetype(1) << 15;
inline std::atomic<qsizetype> parallelSprings_{kDefaultParallelSprings};

// A build of this many springs or more, on a pool of several threads, runs in parallel.
// Process-wide; the setting is for tests and measurements.
inline qsizetype parallelSprings() { return parallelSprings_.load(std::memory_order_relaxed); }
inline void setParallelSprings(qsizetype count) { parallelSprings_.store(count, std::memory_order_relaxed); }

// The threads a build of springCount springs runs on: the process pool's from parallelSprings()
// springs on, else 1 (one spring after the other).
inline unsigned threadsFor(qsizetype springCount) {
    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    return pool != nullptr && springCount >= parallelSprings() ? pool->threadCount() : 1;
}

// The springs a chunk of a parallel build of springCount springs on threads threads takes: a
// few chunks a thread, so that threads that start late even out.  The rows do not depend on it.
inline std::size_t chunkLength(std::size_t springCount, unsigned threads) {
    return std::clamp<std::size_t>(springCount / (8 * std::size_t(threads)), 256, std::size_t(1) << 14);
}

} // namespace voduzavavedur::rowbuild
