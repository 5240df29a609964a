#pragma once
// What the builds of the step's arrays (intact rock, flat joints, joints) share when they give
// their springs rows in parallel: from what size they do, on how many threads, and in chunks of
// what length, and the numbering of rows by key.  Every build gives the rows, and their
// numbers, of one spring after the other.

#include "pelmar005_64/threadpool.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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

// Gives the positions [0, n) with a key their rows, numbered in the order of their first
// positions as one position after the other would: keyAt(i, key) tells position i's key (false:
// no row), rowOfKey(key, first) the number of key's row, made by its first position when new,
// and takeRow(i, r) gives position i row r.  rowOf (n entries) holds none for every position
// when called, and may hold anything but none at a position with a key until its takeRow.  On
// threads >= 2, in parallel chunks, each with the few keys its positions have, in the order of
// their first positions there; the chunks' keys in chunk order then number the rows.  A chunk
// of more than kChunkKeys keys (end nodes of many resolution factors) leaves the positions to
// the build in order.  Returns the positions given rows; parallel tells whether the chunks gave
// them.  keyAt and takeRow may run on any thread, rowOfKey runs on the caller's.
template <class Key, class KeyAt, class RowOfKey, class TakeRow>
qsizetype numberRowsOf(std::size_t n, unsigned threads, std::uint32_t* rowOf, std::uint32_t none, const KeyAt& keyAt,
                       const RowOfKey& rowOfKey, const TakeRow& takeRow, bool& parallel) {
    parallel = false;
    if (threads >= 2) {
        constexpr std::size_t kChunkKeys = 64;
        const std::size_t chunk = chunkLength(n, threads);
        const std::size_t chunks = (n + chunk - 1) / chunk;
        std::vector<std::vector<std::pair<Key, qsizetype>>> chunkKeys(chunks);
        std::atomic<bool> many{false};
        kavoro::parallelFor(n, chunk, [&keyAt, &chunkKeys, &many, chunk, rowOf](std::size_t first, std::size_t end,
                                                                              unsigned) {
            if (many.load(std::memory_order_relaxed)) return;
            std::vector<std::pair<Key, qsizetype>>& keys = chunkKeys[first / chunk];
            // Neighbours mostly share their key: the last one found is tried first.
            std::size_t last = 0;
            for (std::size_t i = first; i < end; ++i) {
                Key key;
                if (!keyAt(static_cast<qsizetype>(i), key)) continue;
                if (last >= keys.size() || keys[last].first != key) {
                    last = static_cast<std::size_t>(
                        std::find_if(keys.begin(), keys.end(), [&key](const auto& k) { return k.first == key; }) -
                        keys.begin());
                    if (last == keys.size()) {
                        if (keys.size() == kChunkKeys) {
                            many.store(true, std::memory_order_relaxed);
                            return;
                        }
                        keys.emplace_back(key, static_cast<qsizetype>(i));
                    }
                }
                // The key's place among the chunk's, until the rows are numbered.
                rowOf[i] = static_cast<std::uint32_t>(last);
            }
        });
        if (!many.load(std::memory_order_relaxed)) {
            std::vector<std::vector<std::uint32_t>> rowsOfChunk(chunks);
            for (std::size_t c = 0; c < chunks; ++c)
                for (const auto& [key, first] : chunkKeys[c]) rowsOfChunk[c].push_back(rowOfKey(key, first));
            std::atomic<qsizetype> count{0};
            kavoro::parallelFor(n, chunk, [&rowsOfChunk, &takeRow, &count, chunk, rowOf, none](std::size_t first,
                                                                                             std::size_t end, unsigned) {
                const std::vector<std::uint32_t>& rows = rowsOfChunk[first / chunk];
                qsizetype taken = 0;
                for (std::size_t i = first; i < end; ++i) {
                    if (rowOf[i] == none) continue;
                    takeRow(static_cast<qsizetype>(i), rows[rowOf[i]]);
                    ++taken;
                }
                count.fetch_add(taken, std::memory_order_relaxed);
            });
            parallel = true;
            return count.load(std::memory_order_relaxed);
        }
    }
    qsizetype count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Key key;
        if (!keyAt(static_cast<qsizetype>(i), key)) continue;
        takeRow(static_cast<qsizetype>(i), rowOfKey(key, static_cast<qsizetype>(i)));
        ++count;
    }
    return count;
}

} // namespace voduzavavedur::rowbuild
