#include "lattice/springforcegather.h"

#include "lattice/doublepair.h"
#include "lattice/intactspringarrays.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "pelmar005_64/accumulator.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

namespace voduzavavedur {

namespace {

constexpr std::uint32_t kNoNode = SpringForceGather::kNoEnd;
// Rows between the one summed and the one whose slots are fetched into the cache.
constexpr qsizetype kRowsAhead = 6;

// What a step's slots hold besides forces: no moments, one moment per spring (for both ends),
// or a moment on each end.
enum class Moments { None, One, Two };

// The arrays a gather reads.
struct RowSlots {
    const double* force;
    const double* moment;        // end 1's moments (and end 2's with one moment); null without
    const double* secondMoment;  // end 2's moments while kept apart; else null
    const std::uint32_t* rowStart;
    const std::uint32_t* entries;
};

// The sign bits that give a slot's force on the end of an entry: end 1 (an even entry) takes
// the negative of the force on end 2.  Adding the force with its sign bits flipped is the
// subtraction, bit for bit, without a branch on the end, which the order of a row leaves
// unpredictable.
constexpr std::int64_t kSignBit = std::numeric_limits<std::int64_t>::min();
alignas(16) constexpr std::int64_t kEndSign[2][2] = {{kSignBit, kSignBit}, {0, 0}};

[[gnu::always_inline]] inline pair::Pair withSign(pair::Pair v, const std::int64_t* sign) {
    pair::Mask flip;
    std::memcpy(&flip, sign, sizeof flip);
    return pair::fromBits(pair::bits(v) ^ flip);
}

// Entries ahead of the one summed whose slots are fetched into the cache: about six rows.
// The incidence list carries this many entries more than it has, so the entry loop asks for
// the slots ahead without a test.
constexpr std::uint32_t kEntriesAhead = SpringForceGather::kEntriesAhead;

// Asks for the accumulators of the node of a row ahead: nodes need not lie in memory in index
// order.
template <Moments kMoments>
[[gnu::always_inline]] inline void prefetchAccumulators(const Node* ahead) {
    if (ahead == nullptr) return;
    const char* line = reinterpret_cast<const char*>(ahead->forceAccumulators());
    const kavoro::Accumulator* stop = ahead->momentAccumulators() + (kMoments != Moments::None ? 3 : 0);
    const char* last = reinterpret_cast<const char*>(stop) - 1;
    for (; line < last; line += 64) __builtin_prefetch(line, 1);
    __builtin_prefetch(last, 1);
}

// Asks for the slots of the entry kEntriesAhead after entry k.
// momentOf holds the moment arrays of end 1 and end 2 (the same without moments on end 2).
template <Moments kMoments>
[[gnu::always_inline]] inline void prefetchEntryAhead(const std::uint32_t* entries, const double* force,
                                                      const double* const* momentOf, std::uint32_t k) {
    const std::uint32_t e = entries[std::size_t(k) + kEntriesAhead];
    const std::size_t at = e >> 1;
    __builtin_prefetch(force + at);
    if constexpr (kMoments != Moments::None)
        __builtin_prefetch((kMoments == Moments::Two ? momentOf[e & 1] : momentOf[0]) + at);
}

// The node of row r (of rows up to end) with its entries begin .. stop, having asked for the
// accumulators of the node kRowsAhead rows on; null when the row has no node or no entries.
template <Moments kMoments>
[[gnu::always_inline]] inline Node* rowToSum(const RowSlots& arrays, Node* const* nodeData, qsizetype r,
                                             qsizetype end, std::uint32_t& begin, std::uint32_t& stop) {
    if (r + kRowsAhead < end) prefetchAccumulators<kMoments>(nodeData[r + kRowsAhead]);
    Node* node = nodeData[r];
    begin = arrays.rowStart[r];
    stop = arrays.rowStart[r + 1];
    return begin == stop ? nullptr : node;
}

// Sums the slots of rows first .. end and adds the sums to their nodes' accumulators.  A
// slot's x and y are loaded and added as one pair and z alone: each lane of a pair addition
// is the scalar addition of its component, so every sum takes the same terms in the row's
// order and rounds as three scalar sums would.
template <Moments kMoments>
void gatherRows(const RowSlots& arrays, Node* const* nodeData, qsizetype first, qsizetype end) {
    const double* force = arrays.force;
    const double* moment = arrays.moment;
    // Indexed by the end of an entry, so that a moment on end 2 is found without a branch.
    const double* const momentOf[2] = {moment, kMoments == Moments::Two ? arrays.secondMoment : moment};
    const std::uint32_t* entries = arrays.entries;
    for (qsizetype r = first; r < end; ++r) {
        std::uint32_t begin, stop;
        Node* node = rowToSum<kMoments>(arrays, nodeData, r, end, begin, stop);
        if (node == nullptr) continue;
        pair::Pair fxy = {0.0, 0.0};
        pair::Pair fz = {0.0, 0.0};
        pair::Pair mxy = {0.0, 0.0};
        pair::Pair mz = {0.0, 0.0};
        for (std::uint32_t k = begin; k < stop; ++k) {
            // The slots of a node's springs lie apart in memory: ask for those of an entry
            // ahead so that their latency overlaps the entries before it.
            prefetchEntryAhead<kMoments>(entries, force, momentOf, k);
            const std::uint32_t e = entries[k];
            const std::size_t at = e >> 1;
            const std::int64_t* sign = kEndSign[e & 1];
            fxy += withSign(pair::load(force + at), sign);
            fz += withSign(pair::loadOne(force + at + 2), sign);
            if constexpr (kMoments != Moments::None) {
                const double* m = (kMoments == Moments::Two ? momentOf[e & 1] : moment) + at;
                mxy += pair::load(m);
                mz += pair::loadOne(m + 2);
            }
        }
        node->accumulateForce(kavoro::DVect(fxy[0], fxy[1], fz[0]));
        if constexpr (kMoments != Moments::None) node->accumulateMoment(kavoro::DVect(mxy[0], mxy[1], mz[0]));
    }
}

// The sign bits of kEndSign over four lanes.
alignas(32) constexpr std::int64_t kEndSignWide[2][4] = {{kSignBit, kSignBit, kSignBit, kSignBit}, {0, 0, 0, 0}};

// gatherRows with a slot's three components in one register of four lanes: the load of a slot
// takes the next slot's x as well, into a lane whose sum is never read (the slot arrays end
// in one double more for the last slot's).  Each of the three lanes read is the scalar sum of
// its component in the row's order, as in gatherRows.
template <Moments kMoments>
[[gnu::target("avx")]] void gatherRowsAvx(const RowSlots& arrays, Node* const* nodeData, qsizetype first,
                                          qsizetype end) {
    const double* force = arrays.force;
    const double* moment = arrays.moment;
    // Indexed by the end of an entry, so that a moment on end 2 is found without a branch.
    const double* const momentOf[2] = {moment, kMoments == Moments::Two ? arrays.secondMoment : moment};
    const std::uint32_t* entries = arrays.entries;
    for (qsizetype r = first; r < end; ++r) {
        std::uint32_t begin, stop;
        Node* node = rowToSum<kMoments>(arrays, nodeData, r, end, begin, stop);
        if (node == nullptr) continue;
        __m256d f = _mm256_setzero_pd();
        __m256d m = _mm256_setzero_pd();
        for (std::uint32_t k = begin; k < stop; ++k) {
            prefetchEntryAhead<kMoments>(entries, force, momentOf, k);
            const std::uint32_t e = entries[k];
            const std::size_t at = e >> 1;
            const __m256d sign = _mm256_load_pd(reinterpret_cast<const double*>(kEndSignWide[e & 1]));
            f = _mm256_add_pd(f, _mm256_xor_pd(_mm256_loadu_pd(force + at), sign));
            if constexpr (kMoments != Moments::None)
                m = _mm256_add_pd(m, _mm256_loadu_pd((kMoments == Moments::Two ? momentOf[e & 1] : moment) + at));
        }
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, f);
        node->accumulateForce(kavoro::DVect(lanes[0], lanes[1], lanes[2]));
        if constexpr (kMoments != Moments::None) {
            _mm256_store_pd(lanes, m);
            node->accumulateMoment(kavoro::DVect(lanes[0], lanes[1], lanes[2]));
        }
    }
}

} // namespace

// Four lanes where the processor has AVX, as the intact-spring pairs find it.
std::atomic<bool> SpringForceGather::avxRows_{IntactSpringArrays::avxAvailable()};

void SpringForceGather::setAvxRows(bool on) {
    avxRows_.store(on && IntactSpringArrays::avxAvailable(), std::memory_order_relaxed);
}

bool SpringForceGather::beginStep(const SpringList& springs, const NodeArray& nodes, bool moments, int threads,
                                  int hostProcesses) {
    const qsizetype springCount = springs.size();
    // Entries hold six times the spring position, and ends must stay below the sentinel.
    if (springCount >= qsizetype(std::numeric_limits<std::uint32_t>::max() / 6) ||
        nodes.size() >= qsizetype(kNoNode))
        return false;
    const auto n = static_cast<std::size_t>(springCount);
    const bool resized = ends_.size() != 2 * n || rowStart_.size() != static_cast<std::size_t>(nodes.size()) + 1;
    if (resized) stale_.store(true, std::memory_order_relaxed);
    if (ends_.size() != 2 * n) ends_.assign(2 * n, kNoNode);
    // Another lattice, or the same after a change of length, starts again from one moment per
    // spring.
    if (resized || !moments) twoMoments_ = false;
    moments_ = moments;
    // One double past the last slot, which the gather's loads of four lanes read.
    force_.resize(3 * n + 1);
    force_.back() = 0.0;
    moment_.resize(moments ? 3 * n + 1 : 0);
    if (moments) moment_.back() = 0.0;
    if (twoMoments_) {
        secondMoment_.resize(3 * n + 1);
        secondMoment_.back() = 0.0;
    } else {
        secondMoment_ = std::vector<double>();
    }
    distinct_ = std::vector<std::uint8_t>();
    distinctReady_.store(false, std::memory_order_relaxed);
    // Streamed pairs need their slots on 16 bytes, as the allocator gives them.
    const std::size_t sharers = static_cast<std::size_t>(std::max(hostProcesses, 1));
    streamSlots_ = static_cast<std::size_t>(std::max(threads, 1)) * sharers > 1 &&
                   (force_.size() + moment_.size()) * sizeof(double) * sharers > streamingBytes() &&
                   reinterpret_cast<std::uintptr_t>(force_.data()) % 16 == 0 &&
                   reinterpret_cast<std::uintptr_t>(moment_.data()) % 16 == 0 &&
                   reinterpret_cast<std::uintptr_t>(secondMoment_.data()) % 16 == 0;
    return true;
}

void SpringForceGather::storeSecondMoment(std::size_t s, const kavoro::DVect& moment2) {
    if (!distinctReady_.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> guard(distinctLock_);
        if (!distinctReady_.load(std::memory_order_relaxed)) {
            secondMoment_.resize(force_.size());
            secondMoment_.back() = 0.0;
            distinct_.assign(force_.size() / 3, 0);
            distinctReady_.store(true, std::memory_order_release);
        }
    }
    double* m2 = &secondMoment_[3 * s];
    m2[0] = moment2.x();
    m2[1] = moment2.y();
    m2[2] = moment2.z();
    distinct_[s] = 1;
}

void SpringForceGather::keepSecondMoments() {
    const double* first = moment_.data();
    double* second = secondMoment_.data();
    const std::uint8_t* distinct = distinct_.data();
    const std::size_t n = distinct_.size();
    for (std::size_t s = 0; s < n; ++s) {
        if (distinct[s] != 0) continue;
        second[3 * s] = first[3 * s];
        second[3 * s + 1] = first[3 * s + 1];
        second[3 * s + 2] = first[3 * s + 2];
    }
    distinct_ = std::vector<std::uint8_t>();
    distinctReady_.store(false, std::memory_order_relaxed);
    twoMoments_ = true;
}

std::size_t SpringForceGather::bytes() const {
    return (force_.capacity() + moment_.capacity() + secondMoment_.capacity()) * sizeof(double) +
           distinct_.capacity() +
           (ends_.capacity() + rowStart_.capacity() + entries_.capacity()) * sizeof(std::uint32_t);
}

void SpringForceGather::rebuild(const NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey) {
    const qsizetype springCount = springs.size();
    const qsizetype nodeCount = nodes.size();
    const auto n = static_cast<std::size_t>(springCount);
    ends_.assign(2 * n, kNoNode);
    rowStart_.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (qsizetype i = 0; i < springCount; ++i) {
        const SpringML* spring = springs[i];
        if (spring == nullptr) continue;
        const std::int64_t e[2] = {spring->getNode1Index(), spring->getNode2Index()};
        for (int k = 0; k < 2; ++k) {
            if (e[k] < 0 || e[k] >= nodeCount) continue;
            ends_[2 * static_cast<std::size_t>(i) + k] = static_cast<std::uint32_t>(e[k]);
            ++rowStart_[static_cast<std::size_t>(e[k]) + 1];
        }
    }
    for (std::size_t r = 1; r < rowStart_.size(); ++r) rowStart_[r] += rowStart_[r - 1];
    // The entries the gather fetches ahead run past the last row: they name spring 0.
    entries_.assign(std::size_t(rowStart_.back()) + kEntriesAhead, 0);
    entries_.shrink_to_fit();
    std::vector<std::uint32_t> next(rowStart_.begin(), rowStart_.end() - 1);
    for (std::size_t e = 0; e < 2 * n; ++e)
        if (ends_[e] != kNoNode) entries_[next[ends_[e]]++] = static_cast<std::uint32_t>(e);
    std::vector<std::int64_t> keys = orderKey();
    // A key list of another length orders by position instead of reading past it.
    if (keys.size() != n) {
        keys.resize(n);
        for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<std::int64_t>(i);
    }
    // A spring joining a node to itself comes twice, end 1 first.
    const auto before = [&keys](std::uint32_t a, std::uint32_t b) {
        const std::int64_t ka = keys[a >> 1];
        const std::int64_t kb = keys[b >> 1];
        return ka != kb ? ka < kb : a < b;
    };
    for (std::size_t r = 0; r + 1 < rowStart_.size(); ++r)
        std::sort(entries_.begin() + rowStart_[r], entries_.begin() + rowStart_[r + 1], before);
    // Each entry names its slot's first double (twice that, plus the end), which the gather
    // then reads without a multiplication.
    for (std::uint32_t& e : entries_) e = 3 * (e & ~1u) + (e & 1);
    ++buildCount_;
    stale_.store(false, std::memory_order_relaxed);
}

void SpringForceGather::gather(NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey,
                               qsizetype nodeCount) {
    readyGather(nodes, springs, orderKey);
    Node* const* nodeData = nodes.data();
    const qsizetype limit = nodeCount >= 0 ? std::min(nodeCount, nodes.size()) : nodes.size();
    nodes.runParallel([this, nodeData, limit](qsizetype first, qsizetype end) {
        gatherNodes(nodeData, first, std::max(first, std::min(end, limit)));
    });
}

void SpringForceGather::readyGather(const NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey) {
    if (stale()) rebuild(nodes, springs, orderKey);
    if (moments_ && !twoMoments_ && distinctReady_.load(std::memory_order_acquire)) keepSecondMoments();
}

void SpringForceGather::gatherNodes(Node* const* nodes, qsizetype first, qsizetype end) const {
    const RowSlots arrays{force_.data(), moments_ ? moment_.data() : nullptr,
                         moments_ && twoMoments_ ? secondMoment_.data() : nullptr, rowStart_.data(),
                         entries_.data()};
    const bool avx = avxRows();
    if (arrays.moment == nullptr)
        (avx ? gatherRowsAvx<Moments::None> : gatherRows<Moments::None>)(arrays, nodes, first, end);
    else if (arrays.secondMoment == nullptr)
        (avx ? gatherRowsAvx<Moments::One> : gatherRows<Moments::One>)(arrays, nodes, first, end);
    else
        (avx ? gatherRowsAvx<Moments::Two> : gatherRows<Moments::Two>)(arrays, nodes, first, end);
}

} // namespace voduzavavedur
