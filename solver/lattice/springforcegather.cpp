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
constexpr qsizetype kSumDoubles = SpringForceGather::kSumDoubles;
// Rows between the one summed and the one whose slots are fetched into the cache.
constexpr qsizetype kRowsAhead = 6;

// What a step's slots hold besides forces: no moments, one moment per spring (for both ends),
// a moment on each end, or a moment on each end side by side with the force in one slot.
enum class Moments { None, One, Two, Side };

// The arrays a gather reads; side by side, the three point into one array, at a slot's force,
// moment on end 1 and moment on end 2.
struct RowSlots {
    const double* force;
    const double* moment;        // end 1's moments (and end 2's with one moment); null without
    const double* secondMoment;  // end 2's moments while kept; else null
    const std::uint32_t* rowStart;
    const std::uint32_t* entries;
};

// An entry of a row names its slot and the end of the spring the row's node is: the slot's
// byte offset, plus kEndTwo for end 2, plus kNewBlock where the entry's block is not that of
// the entry before it in the row.  The entry without its low bits is the offset and the end
// bits index the sign of the end, so an entry is read with two masks and no shift; the whole
// entry lies within the slot's first cache line, which is all that the fetch ahead needs.
constexpr std::uint32_t kEndBits = 3;
constexpr std::uint32_t kEndTwo = 3;
constexpr std::uint32_t kNewBlock = 4;
constexpr std::uint32_t kEntryBits = kEndBits | kNewBlock;
static_assert(kEntryBits < sizeof(double), "the entry bits lie below the offset of a slot, which starts on a double");

[[gnu::always_inline]] inline std::size_t slotBytes(std::uint32_t e) { return std::size_t(e & ~kEntryBits); }
[[gnu::always_inline]] inline bool startsBlock(std::uint32_t e) { return (e & kNewBlock) != 0; }
// Half the bytes of a slot in the layout: an end's code (twice its spring's position, plus 1
// for end 2) without its low bit, times this, is the byte offset of the spring's slot.
std::uint32_t halfSlotBytes(bool sideBySide) {
    return static_cast<std::uint32_t>((sideBySide ? SpringForceGather::kSideDoubles : 3) * sizeof(double) / 2);
}
// The entry of the end with code `end`, and the code of the end an entry names.
std::uint32_t entryOfEnd(std::uint32_t end, std::uint32_t halfSlot, bool newBlock) {
    return halfSlot * (end & ~1u) + ((end & 1) != 0 ? kEndTwo : 0) + (newBlock ? kNewBlock : 0);
}
std::uint32_t endOfEntry(std::uint32_t e, std::uint32_t halfSlot) {
    return static_cast<std::uint32_t>(2 * (slotBytes(e) / (2 * halfSlot))) + ((e & kEndBits) == kEndTwo ? 1 : 0);
}
[[gnu::always_inline]] inline const double* slotOf(const double* array, std::uint32_t e) {
    return reinterpret_cast<const double*>(reinterpret_cast<const char*>(array) + slotBytes(e));
}

// The sign bits that give a slot's force on the end of an entry: end 1 takes the negative of
// the force on end 2.  Adding the force with its sign bits flipped is the subtraction, bit for
// bit, without a branch on the end, which the order of a row leaves unpredictable.  The bits
// of an entry's end are the lanes from its end bits on: three sign bits from 0 (end 1), none
// from kEndTwo.
constexpr std::int64_t kSignBit = std::numeric_limits<std::int64_t>::min();
alignas(64) constexpr std::int64_t kEndSign[kEndTwo + 4] = {kSignBit, kSignBit, kSignBit, 0, 0, 0, 0};
static_assert(kEndSign[kEndTwo] == 0 && kEndSign[kEndTwo + 3] == 0);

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

// The moment arrays of end 1 and end 2, indexed by an entry's end bits.
struct MomentOf {
    const double* array[kEndTwo + 1];
    MomentOf(const double* first, const double* second) : array{first, first, first, second} {}
    [[gnu::always_inline]] const double* of(std::uint32_t e) const { return array[e & kEndBits]; }
};

// Asks for the slots of the entry kEntriesAhead after the one at entry.  The entry is within
// a few bytes of its slot's start (which lies on 8 bytes), on the same line.
template <Moments kMoments>
[[gnu::always_inline]] inline void prefetchEntryAhead(const std::uint32_t* entry, const double* force,
                                                      const MomentOf& momentOf) {
    const std::uint32_t e = entry[kEntriesAhead];
    const std::size_t bytes = e;
    __builtin_prefetch(reinterpret_cast<const char*>(force) + bytes);
    if constexpr (kMoments == Moments::Side) {
        // Side by side, a slot of 72 bytes from a start on 8 lies on two lines, and its byte 64
        // on the second (end 2's entry lies 3 bytes on, still within the slot).  End 1, which
        // reads the first 48 bytes alone, may not need that line: it comes early for end 2.
        __builtin_prefetch(reinterpret_cast<const char*>(force) + bytes + 64);
    } else if constexpr (kMoments != Moments::None)
        __builtin_prefetch(reinterpret_cast<const char*>(kMoments == Moments::Two ? momentOf.of(e) : momentOf.array[0]) +
                           bytes);
}

// The node of row r (of rows up to end) with its entries begin .. stop, having asked for the
// accumulators of the node kRowsAhead rows on (its moved lines, forMotion); null when the row
// has no node or no entries.
template <Moments kMoments>
[[gnu::always_inline]] inline Node* rowToSum(const std::uint32_t* rowStart, Node* const* nodeData, qsizetype r,
                                             qsizetype end, bool forMotion, std::uint32_t& begin,
                                             std::uint32_t& stop) {
    if (r + kRowsAhead < end) {
        // The motion moves the block's nodes right after the gather, and leaves the
        // accumulators of most of them untouched (see Node::restartMark).
        if (forMotion) {
            if (const Node* ahead = nodeData[r + kRowsAhead]) ahead->prefetchMovedLines();
        } else
            prefetchAccumulators<kMoments>(nodeData[r + kRowsAhead]);
    }
    Node* node = nodeData[r];
    begin = rowStart[r];
    stop = rowStart[r + 1];
    return begin == stop ? nullptr : node;
}

// The sums of a row, x and y as a pair and z alone.
struct PairSums {
    pair::Pair fxy = {0.0, 0.0};
    pair::Pair fz = {0.0, 0.0};
    pair::Pair mxy = {0.0, 0.0};
    pair::Pair mz = {0.0, 0.0};
};

// Adds the slots of entry e to the sums: each lane of a pair addition is the scalar addition
// of its component.
template <Moments kMoments>
[[gnu::always_inline]] inline void addEntry(PairSums& sums, std::uint32_t e, const double* force,
                                            const MomentOf& momentOf) {
    const double* f = slotOf(force, e);
    const std::int64_t* sign = kEndSign + (e & kEndBits);
    sums.fxy += withSign(pair::load(f), sign);
    sums.fz += withSign(pair::loadOne(f + 2), sign);
    if constexpr (kMoments != Moments::None) {
        const double* m = slotOf(kMoments != Moments::One ? momentOf.of(e) : momentOf.array[0], e);
        sums.mxy += pair::load(m);
        sums.mz += pair::loadOne(m + 2);
    }
}

// Adds the sums of a row's block to the row's total.
[[gnu::always_inline]] inline void addBlock(PairSums& total, const PairSums& block) {
    total.fxy += block.fxy;
    total.fz += block.fz;
    total.mxy += block.mxy;
    total.mz += block.mz;
}

// addEntry within the row's blocks: an entry that starts another block first moves the sums of
// the block before into the row's total and starts them again from zero.
template <Moments kMoments>
[[gnu::always_inline]] inline void addEntryInBlock(PairSums& total, PairSums& sums, std::uint32_t e,
                                                   const double* force, const MomentOf& momentOf) {
    if (startsBlock(e)) [[unlikely]] {
        addBlock(total, sums);
        sums = PairSums{};
    }
    addEntry<kMoments>(sums, e, force, momentOf);
}

// Sums the slots of rows first .. end and adds the sums to their nodes' accumulators, or with
// rowSums writes them there instead, kSumDoubles doubles a row from row first on (see
// SpringForceGather::sumNodes).  A slot's x and y are loaded and added as one pair and z
// alone: each lane of a pair addition is the scalar addition of its component, so every sum
// takes the same terms in the row's order and rounds as three scalar sums would.
template <Moments kMoments>
void gatherRows(const RowSlots& arrays, Node* const* nodeData, qsizetype first, qsizetype end, double* rowSums) {
    const double* force = arrays.force;
    const MomentOf momentOf(arrays.moment, kMoments >= Moments::Two ? arrays.secondMoment : arrays.moment);
    const std::uint32_t* entries = arrays.entries;
    const std::uint32_t* rowStart = arrays.rowStart;
    for (qsizetype r = first; r < end; ++r) {
        std::uint32_t begin, stop;
        Node* node = rowToSum<kMoments>(rowStart, nodeData, r, end, rowSums != nullptr, begin, stop);
        double* out = rowSums != nullptr ? rowSums + kSumDoubles * (r - first) : nullptr;
        if (node == nullptr) {
            if (out != nullptr) std::fill(out, out + kSumDoubles, 0.0);
            continue;
        }
        PairSums sums, total;
        const std::uint32_t* entry = entries + begin;
        const std::uint32_t* const pairsEnd = entry + ((stop - begin) & ~1u);
        // Two entries a round, in the row's order; the slots of a node's springs lie apart
        // in memory, so those of an entry ahead are asked for with each.
        for (; entry != pairsEnd; entry += 2) {
            prefetchEntryAhead<kMoments>(entry, force, momentOf);
            prefetchEntryAhead<kMoments>(entry + 1, force, momentOf);
            addEntryInBlock<kMoments>(total, sums, entry[0], force, momentOf);
            addEntryInBlock<kMoments>(total, sums, entry[1], force, momentOf);
        }
        if (((stop - begin) & 1) != 0) {
            prefetchEntryAhead<kMoments>(entry, force, momentOf);
            addEntryInBlock<kMoments>(total, sums, entry[0], force, momentOf);
        }
        addBlock(total, sums);
        sums = total;
        if (out != nullptr) {
            const double row[kSumDoubles] = {sums.fxy[0], sums.fxy[1], sums.fz[0], 0.0,
                                             sums.mxy[0], sums.mxy[1], sums.mz[0], 0.0};
            std::copy(row, row + kSumDoubles, out);
            continue;
        }
        node->accumulateForce(kavoro::DVect(sums.fxy[0], sums.fxy[1], sums.fz[0]));
        if constexpr (kMoments != Moments::None)
            node->accumulateMoment(kavoro::DVect(sums.mxy[0], sums.mxy[1], sums.mz[0]));
    }
}

// The sums of a row in four lanes, x, y and z in lanes 0 to 2 (side by side, the moment's in
// lanes 1 to 3 until the row ends).
struct QuadSums {
    __m256d f;
    __m256d m;
};

// addEntry in four lanes: the load of a slot takes the next slot's x as well, into a lane
// whose sum is never read (the slot arrays end in one double more for the last slot's).  Side
// by side, a moment is loaded from the double before it instead, into lanes 1 to 3, so that
// every load stays within its slot (and the lines it lies on): momentOf then points one
// double before the moments.
template <Moments kMoments>
[[gnu::target("avx"), gnu::always_inline]] inline void addEntryAvx(QuadSums& sums, std::uint32_t e,
                                                                   const double* force, const MomentOf& momentOf) {
    const __m256d sign = _mm256_loadu_pd(reinterpret_cast<const double*>(kEndSign + (e & kEndBits)));
    sums.f = _mm256_add_pd(sums.f, _mm256_xor_pd(_mm256_loadu_pd(slotOf(force, e)), sign));
    if constexpr (kMoments != Moments::None)
        sums.m = _mm256_add_pd(
            sums.m, _mm256_loadu_pd(slotOf(kMoments != Moments::One ? momentOf.of(e) : momentOf.array[0], e)));
}

// Adds the sums of a row's block to the row's total, in four lanes.
[[gnu::target("avx"), gnu::always_inline]] inline void addBlockAvx(QuadSums& total, const QuadSums& block) {
    total = {_mm256_add_pd(total.f, block.f), _mm256_add_pd(total.m, block.m)};
}

// addEntryAvx within the row's blocks, as addEntryInBlock.
template <Moments kMoments>
[[gnu::target("avx"), gnu::always_inline]] inline void addEntryInBlockAvx(QuadSums& total, QuadSums& sums,
                                                                          std::uint32_t e, const double* force,
                                                                          const MomentOf& momentOf) {
    if (startsBlock(e)) [[unlikely]] {
        addBlockAvx(total, sums);
        sums = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    }
    addEntryAvx<kMoments>(sums, e, force, momentOf);
}

// Lanes 1 to 3 of v in lanes 0 to 2, and a zero in lane 3.
[[gnu::target("avx"), gnu::always_inline]] inline __m256d lanesDown(__m256d v) {
    return _mm256_shuffle_pd(v, _mm256_permute2f128_pd(v, v, 0x81), 0x5);
}

// gatherRows with a slot's three components in one register of four lanes (and rowSums as
// there).  Each of the three lanes read is the scalar sum of its component in the row's order,
// as in gatherRows.
template <Moments kMoments>
[[gnu::target("avx")]] void gatherRowsAvx(const RowSlots& arrays, Node* const* nodeData, qsizetype first,
                                          qsizetype end, double* rowSums) {
    const double* force = arrays.force;
    const MomentOf momentOf = kMoments == Moments::Side ? MomentOf(arrays.moment - 1, arrays.secondMoment - 1)
                              : MomentOf(arrays.moment, kMoments == Moments::Two ? arrays.secondMoment : arrays.moment);
    const std::uint32_t* entries = arrays.entries;
    const std::uint32_t* rowStart = arrays.rowStart;
    for (qsizetype r = first; r < end; ++r) {
        std::uint32_t begin, stop;
        Node* node = rowToSum<kMoments>(rowStart, nodeData, r, end, rowSums != nullptr, begin, stop);
        double* out = rowSums != nullptr ? rowSums + kSumDoubles * (r - first) : nullptr;
        if (node == nullptr) {
            if (out != nullptr) {
                _mm256_storeu_pd(out, _mm256_setzero_pd());
                _mm256_storeu_pd(out + 4, _mm256_setzero_pd());
            }
            continue;
        }
        QuadSums sums{_mm256_setzero_pd(), _mm256_setzero_pd()};
        QuadSums total = sums;
        const std::uint32_t* entry = entries + begin;
        const std::uint32_t* const pairsEnd = entry + ((stop - begin) & ~1u);
        for (; entry != pairsEnd; entry += 2) {
            prefetchEntryAhead<kMoments>(entry, force, momentOf);
            prefetchEntryAhead<kMoments>(entry + 1, force, momentOf);
            addEntryInBlockAvx<kMoments>(total, sums, entry[0], force, momentOf);
            addEntryInBlockAvx<kMoments>(total, sums, entry[1], force, momentOf);
        }
        if (((stop - begin) & 1) != 0) {
            prefetchEntryAhead<kMoments>(entry, force, momentOf);
            addEntryInBlockAvx<kMoments>(total, sums, entry[0], force, momentOf);
        }
        addBlockAvx(total, sums);
        sums = total;
        if constexpr (kMoments == Moments::Side) sums.m = lanesDown(sums.m);
        if (out != nullptr) {
            // Lane 3 of a sum holds the next slots' x components: it is cleared.
            const __m256d xyz = _mm256_castsi256_pd(_mm256_setr_epi64x(-1, -1, -1, 0));
            _mm256_storeu_pd(out, _mm256_and_pd(sums.f, xyz));
            _mm256_storeu_pd(out + 4, _mm256_and_pd(sums.m, xyz));
            continue;
        }
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, sums.f);
        node->accumulateForce(kavoro::DVect(lanes[0], lanes[1], lanes[2]));
        if constexpr (kMoments != Moments::None) {
            _mm256_store_pd(lanes, sums.m);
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
                                  int hostProcesses, bool direct, const std::vector<qsizetype>* chunkBounds) {
    const qsizetype springCount = springs.size();
    // Entries hold the slots' byte offsets, 24 times the spring position (72 side by side), and
    // ends must stay below the sentinel.
    constexpr std::size_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
    if (springCount >= qsizetype(kMaxOffset / (3 * sizeof(double))) || nodes.size() >= qsizetype(kNoNode))
        return false;
    const auto n = static_cast<std::size_t>(springCount);
    const bool resized = ends_.size() != 2 * n || rowStart_.size() != static_cast<std::size_t>(nodes.size()) + 1;
    if (resized) stale_.store(true, std::memory_order_relaxed);
    // Another lattice, or the same after a change of length, starts again from one moment per
    // spring.
    if (resized || !moments) twoMoments_ = false;
    dropLateNodes();
    strays_.clear();
    nodeTotals_ = std::vector<NodeSums>();
    folded_ = false;
    // One thread, or chunks that each begin on a block, over a current list whose ids rise
    // with the positions: no slots.  A list found stale (a first step, a change of length) is
    // rebuilt by this step's gather, and the next step may sum directly.
    const auto onBlocks = [this, chunkBounds] {
        if (chunkBounds == nullptr) return false;
        for (const qsizetype bound : *chunkBounds)
            if (bound != 0 && bound != static_cast<qsizetype>(ends_.size() / 2) &&
                !std::binary_search(blockStarts_.begin(), blockStarts_.end(), bound))
                return false;
        return true;
    };
    direct_ = direct && !resized && !stale() && !blockStarts_.empty() && (threads <= 1 || onBlocks());
    if (direct_) {
        moments_ = moments;
        sharedStep_ = threads > 1;
        streamSlots_ = false;
        distinct_ = std::vector<std::uint8_t>();
        distinctReady_.store(false, std::memory_order_relaxed);
        // The slots' flags (two moments, side by side) stay for a later step with slots, which
        // makes its arrays anew from them.
        force_ = std::vector<double>();
        moment_ = std::vector<double>();
        secondMoment_ = std::vector<double>();
        slots_ = std::vector<double>();
        const qsizetype nodeCount = nodes.size();
        if (recordsBuild_ != buildCount_) buildRecords();
        const std::size_t recordCount = recordStart_.back();
        if (records_.size() != recordCount)
            records_.assign(recordCount, NodeSums{});
        else if (takenSums_.load(std::memory_order_relaxed) < nodeCount)
            std::fill(records_.begin(), records_.end(), NodeSums{});
        takenSums_.store(0, std::memory_order_relaxed);
        // Sized before the loop, whose threads mark their own records.
        if (lateMark_.size() != recordCount) lateMark_.assign(recordCount, 0);
        return true;
    }
    records_ = std::vector<NodeSums>();
    recordOf_ = std::vector<std::uint32_t>();
    recordStart_ = std::vector<std::uint32_t>();
    lateMark_ = std::vector<std::uint8_t>();
    recordsBuild_ = 0;
    // The moment on end 2 kept from an earlier step puts the slots side by side, when their
    // offsets fit the entries and the slots of the host's processes together stay within
    // sideBySideBytes.
    const std::size_t sharers = static_cast<std::size_t>(std::max(hostProcesses, 1));
    const bool sideBySide = twoMoments_ && n < kMaxOffset / (kSideDoubles * sizeof(double)) &&
                            kSideDoubles * sizeof(double) * n * sharers <= sideBySideBytes();
    if (sideBySide != sideBySide_) changeLayout(sideBySide, n, moments);
    if (ends_.size() != 2 * n) ends_.assign(2 * n, kNoNode);
    moments_ = moments;
    // Apart, one double past the last slot, which the gather's loads of four lanes read; side
    // by side they stay within their slots.
    if (sideBySide_) {
        slots_.resize(kSideDoubles * n);
    } else {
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
    }
    distinct_ = std::vector<std::uint8_t>();
    distinctReady_.store(false, std::memory_order_relaxed);
    sharedStep_ = threads > 1;
    // Streamed pairs need their slots on 16 bytes, as the allocator gives them.
    const std::size_t slotDoubles = force_.size() + moment_.size() + secondMoment_.size() + slots_.size();
    streamSlots_ = static_cast<std::size_t>(std::max(threads, 1)) * sharers > 1 &&
                   slotDoubles * sizeof(double) * sharers > streamingBytes() &&
                   reinterpret_cast<std::uintptr_t>(force_.data()) % 16 == 0 &&
                   reinterpret_cast<std::uintptr_t>(moment_.data()) % 16 == 0 &&
                   reinterpret_cast<std::uintptr_t>(secondMoment_.data()) % 16 == 0 &&
                   reinterpret_cast<std::uintptr_t>(slots_.data()) % 16 == 0;
    return true;
}

void SpringForceGather::changeLayout(bool sideBySide, std::size_t springCount, bool moments) {
    // The springs whose slots both layouts hold.
    const std::size_t springs =
        std::min(springCount, sideBySide ? std::min({force_.size(), moment_.size(), secondMoment_.size()}) / 3
                                         : slots_.size() / kSideDoubles);
    if (sideBySide) {
        // From the three arrays of a step that kept both moments.
        slots_.assign(kSideDoubles * springs, 0.0);
        for (std::size_t s = 0; s < springs; ++s) {
            double* slot = &slots_[kSideDoubles * s];
            for (std::size_t k = 0; k < 3; ++k) {
                slot[k] = force_[3 * s + k];
                slot[3 + k] = moment_[3 * s + k];
                slot[6 + k] = secondMoment_[3 * s + k];
            }
        }
        force_ = std::vector<double>();
        moment_ = std::vector<double>();
        secondMoment_ = std::vector<double>();
    } else {
        // Back to the force and, with moments, end 1's moment, as the arrays would have kept
        // them; and end 2's while it is still kept (slots grown past sideBySideBytes).
        force_.assign(3 * springs + 1, 0.0);
        moment_.assign(moments ? 3 * springs + 1 : 0, 0.0);
        const bool second = moments && twoMoments_;
        secondMoment_.assign(second ? 3 * springs + 1 : 0, 0.0);
        for (std::size_t s = 0; s < springs; ++s) {
            const double* slot = &slots_[kSideDoubles * s];
            for (std::size_t k = 0; k < 3; ++k) {
                force_[3 * s + k] = slot[k];
                if (moments) moment_[3 * s + k] = slot[3 + k];
                if (second) secondMoment_[3 * s + k] = slot[6 + k];
            }
        }
        slots_ = std::vector<double>();
    }
    sideBySide_ = sideBySide;
    // The entries name the same slots at the other stride (the end bits stay), those fetched
    // ahead past the last row included, which name spring 0.
    for (std::uint32_t& e : entries_)
        e = (sideBySide ? 3 * (e & ~kEntryBits) : (e & ~kEntryBits) / 3) + (e & kEntryBits);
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
    return (force_.capacity() + moment_.capacity() + secondMoment_.capacity() + slots_.capacity()) * sizeof(double) +
           distinct_.capacity() + (records_.capacity() + nodeTotals_.capacity()) * sizeof(NodeSums) +
           lateMark_.capacity() + blockStarts_.capacity() * sizeof(qsizetype) +
           (ends_.capacity() + rowStart_.capacity() + entries_.capacity() + recordStart_.capacity() +
            recordOf_.capacity()) *
               sizeof(std::uint32_t);
}

void SpringForceGather::rebuild(const NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey) {
    endsEpoch_ = Spring::endWriteEpoch();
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
    // The blocks begin where the ids pass into another block, while they rise with the
    // positions (springs at null places have none).
    blockStarts_.clear();
    std::int64_t lastKey = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < n; ++i) {
        if (springs[static_cast<qsizetype>(i)] == nullptr) continue;
        if (keys[i] <= lastKey) {
            blockStarts_.clear();
            break;
        }
        if (blockStarts_.empty() || blockOfId(keys[i]) != blockOfId(lastKey))
            blockStarts_.push_back(blockStarts_.empty() ? 0 : static_cast<qsizetype>(i));
        lastKey = keys[i];
    }
    if (blockStarts_.empty() && lastKey == std::numeric_limits<std::int64_t>::min()) blockStarts_.push_back(0);
    blockStarts_.shrink_to_fit();
    // Each entry names its slot's byte offset, plus the end's bits and the mark of a new block,
    // which the gather then reads without a multiplication or a shift.
    const std::uint32_t halfSlot = halfSlotBytes(sideBySide_);
    for (std::size_t r = 0; r + 1 < rowStart_.size(); ++r) {
        std::int64_t block = 0;
        for (std::uint32_t k = rowStart_[r]; k < rowStart_[r + 1]; ++k) {
            std::uint32_t& e = entries_[k];
            const std::int64_t entryBlock = blockOfId(keys[e >> 1]);
            const bool newBlock = k != rowStart_[r] && entryBlock != block;
            block = entryBlock;
            e = entryOfEnd(e, halfSlot, newBlock);
        }
    }
    ++buildCount_;
    stale_.store(false, std::memory_order_relaxed);
}

void SpringForceGather::gather(NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey,
                               qsizetype nodeCount) {
    readyGather(nodes, springs, orderKey, nodeCount);
    Node* const* nodeData = nodes.data();
    const qsizetype limit = std::min(summedNodeEnd_, nodes.size());
    nodes.runParallel([this, nodeData, limit](qsizetype first, qsizetype end) {
        gatherNodes(nodeData, first, std::max(first, std::min(end, limit)));
    });
}

void SpringForceGather::readyGather(const NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey,
                                    qsizetype nodeCount) {
    if (direct_) {
        settleLateNodes();
        // The records belong to the list they were made for: a list to be built again, or
        // stray terms, have the nodes' sums formed first.
        if (stale() || !strays_.empty()) foldRecords();
    }
    if (stale()) rebuild(nodes, springs, orderKey);
    if (moments_ && !twoMoments_ && distinctReady_.load(std::memory_order_acquire)) keepSecondMoments();
    summedNodeEnd_ = nodeCount >= 0 ? nodeCount : std::numeric_limits<qsizetype>::max();
    gathered_.clear();
}

void SpringForceGather::markGathered(qsizetype first, qsizetype end) {
    if (first >= end) return;
    const auto at = std::lower_bound(gathered_.begin(), gathered_.end(), std::make_pair(first, end));
    gathered_.insert(at, {first, end});
}

void SpringForceGather::gatherNodes(Node* const* nodes, qsizetype first, qsizetype end) const {
    sumRows(nodes, first, end, nullptr);
}

void SpringForceGather::sumNodes(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const {
    sumRows(nodes, first, end, sums);
}

void SpringForceGather::sumRows(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const {
    // The nodes left out have zeros for sums, as a node without springs.
    const auto leaveOut = [&](qsizetype from, qsizetype to) {
        if (sums != nullptr && from < to)
            std::fill(sums + kSumDoubles * (from - first), sums + kSumDoubles * (to - first), 0.0);
    };
    const qsizetype summedEnd = std::clamp(summedNodeEnd_, first, std::max(first, end));
    leaveOut(summedEnd, end);
    // The rows [from, to) summed, into their place in sums.
    const auto sum = [&](qsizetype from, qsizetype to) {
        if (from < to) sumSummedRows(nodes, from, to, sums != nullptr ? sums + kSumDoubles * (from - first) : nullptr);
    };
    // The ranges gathered already lie between the rows summed here: a few, so a walk from the
    // first that ends after first.
    qsizetype from = first;
    auto range = std::upper_bound(gathered_.begin(), gathered_.end(), first,
                                  [](qsizetype node, const std::pair<qsizetype, qsizetype>& r) {
                                      return node < r.second;
                                  });
    for (; range != gathered_.end() && range->first < summedEnd; ++range) {
        const qsizetype skipFirst = std::max(range->first, from);
        const qsizetype skipEnd = std::min(range->second, summedEnd);
        sum(from, skipFirst);
        leaveOut(skipFirst, skipEnd);
        from = skipEnd;
    }
    sum(from, summedEnd);
}

void SpringForceGather::sumSummedRows(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const {
    if (direct_) {
        takeDirectSums(nodes, first, end, sums);
        return;
    }
    const bool avx = avxRows();
    if (sideBySide_) {
        const double* base = slots_.data();
        const RowSlots side{base, base + 3, base + 6, rowStart_.data(), entries_.data()};
        (avx ? gatherRowsAvx<Moments::Side> : gatherRows<Moments::Side>)(side, nodes, first, end, sums);
        return;
    }
    const RowSlots arrays{force_.data(), moments_ ? moment_.data() : nullptr,
                         moments_ && twoMoments_ ? secondMoment_.data() : nullptr, rowStart_.data(),
                         entries_.data()};
    if (arrays.moment == nullptr)
        (avx ? gatherRowsAvx<Moments::None> : gatherRows<Moments::None>)(arrays, nodes, first, end, sums);
    else if (arrays.secondMoment == nullptr)
        (avx ? gatherRowsAvx<Moments::One> : gatherRows<Moments::One>)(arrays, nodes, first, end, sums);
    else
        (avx ? gatherRowsAvx<Moments::Two> : gatherRows<Moments::Two>)(arrays, nodes, first, end, sums);
}

namespace {
// Nodes between the one taken and the one whose records are asked for.
constexpr qsizetype kRecordsAhead = 8;
} // namespace

void SpringForceGather::takeDirectSums(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const {
    const std::uint32_t* recordStart = recordStart_.data();
    for (qsizetype r = first; r < end; ++r) {
        // As the row sums do, with the same fetches ahead: a node without springs, or a null
        // entry, takes nothing.
        std::uint32_t begin, stop;
        Node* node = rowToSum<Moments::Two>(rowStart_.data(), nodes, r, end, sums != nullptr, begin, stop);
        const auto row = static_cast<std::size_t>(r);
        // The records of a node further on are asked for now: the spring loop's threads left
        // them in their caches, and a take would otherwise wait for each.
        if (r + kRecordsAhead < end && !folded_) {
            const std::size_t ahead = row + kRecordsAhead;
            for (std::uint32_t k = recordStart[ahead]; k < recordStart[ahead + 1]; ++k) __builtin_prefetch(&records_[k], 1);
        }
        NodeSums total{};
        if (folded_) {
            total = nodeTotals_[row];
        } else if (const std::uint32_t k = recordStart[row]; recordStart[row + 1] == k + 1) {
            // A row within one block: its record holds the row's sums.
            total = records_[k];
            records_[k] = NodeSums{};
        } else {
            total = sumOfRecords(row);
            std::fill(records_.begin() + k, records_.begin() + recordStart[row + 1], NodeSums{});
        }
        if (sums != nullptr) {
            double* out = sums + kSumDoubles * (r - first);
            if (node != nullptr)
                std::copy(total.v, total.v + kSumDoubles, out);
            else
                std::fill(out, out + kSumDoubles, 0.0);
        } else if (node != nullptr) {
            node->accumulateForce(kavoro::DVect(total.v[0], total.v[1], total.v[2]));
            if (moments_) node->accumulateMoment(kavoro::DVect(total.v[4], total.v[5], total.v[6]));
        }
    }
    takenSums_.fetch_add(end - first, std::memory_order_relaxed);
}

SpringForceGather::NodeSums SpringForceGather::sumOfRecords(std::size_t row) const {
    // The sums in four pairs, which stay in registers from record to record: added in the
    // value returned, each record's adds would wait for the stores of the one before.  Each
    // lane adds its component record after record from +0, as a loop over the doubles would.
    static_assert(kSumDoubles == 8);
    pair::Pair sum[4] = {};
    const NodeSums* record = records_.data() + recordStart_[row];
    const NodeSums* const last = records_.data() + recordStart_[row + 1];
    for (; record != last; ++record) {
        sum[0] += pair::load(record->v);
        sum[1] += pair::load(record->v + 2);
        sum[2] += pair::load(record->v + 4);
        sum[3] += pair::load(record->v + 6);
    }
    NodeSums total;
    for (int k = 0; k < 4; ++k) pair::store(total.v + 2 * k, sum[k]);
    return total;
}

void SpringForceGather::buildRecords() {
    const std::size_t nodeCount = rowStart_.size() - 1;
    // A row's entries go by position, so its blocks come one after the other, each first entry
    // but the row's marked.
    const std::uint32_t halfSlot = halfSlotBytes(sideBySide_);
    recordStart_.assign(nodeCount + 1, 0);
    recordOf_.assign(ends_.size(), kNoNode);
    std::uint32_t records = 0;
    for (std::size_t r = 0; r < nodeCount; ++r) {
        recordStart_[r] = records;
        for (std::uint32_t k = rowStart_[r]; k < rowStart_[r + 1]; ++k) {
            if (k == rowStart_[r] || startsBlock(entries_[k])) ++records;
            recordOf_[endOfEntry(entries_[k], halfSlot)] = records - 1;
        }
    }
    recordStart_[nodeCount] = records;
    recordsBuild_ = buildCount_;
}

void SpringForceGather::deferDirect(std::size_t s, std::int64_t end1, std::int64_t end2) {
    // A spring whose ends are not the list's stores as a stray, which needs no deferring.
    if (end1 != ends_[2 * s] || end2 != ends_[2 * s + 1]) return;
    const std::lock_guard<std::mutex> guard(lateLock_);
    for (const std::uint32_t r : {recordOf_[2 * s], recordOf_[2 * s + 1]}) {
        if (r == kNoNode || lateMark_[r] != 0) continue;
        lateMark_[r] = 1;
        lateBases_.emplace_back(r, records_[r]);
    }
    lateAny_.store(true, std::memory_order_relaxed);
}

void SpringForceGather::noteTerms(std::vector<NotedTerm>& terms, std::size_t s, std::uint32_t i1, std::uint32_t i2,
                                  const kavoro::DVect& force, const kavoro::DVect& moment1,
                                  const kavoro::DVect& moment2) {
    if (i1 != kNoNode)
        terms.push_back(NotedTerm{i1, 2 * std::uint64_t(s), {-force.x(), -force.y(), -force.z()},
                                  {moment1.x(), moment1.y(), moment1.z()}});
    if (i2 != kNoNode)
        terms.push_back(NotedTerm{i2, 2 * std::uint64_t(s) + 1, {force.x(), force.y(), force.z()},
                                  {moment2.x(), moment2.y(), moment2.z()}});
}

void SpringForceGather::sortByIndexAndPlace(std::vector<NotedTerm>& terms) {
    std::sort(terms.begin(), terms.end(), [](const NotedTerm& a, const NotedTerm& b) {
        return a.index != b.index ? a.index < b.index : a.place < b.place;
    });
}

void SpringForceGather::addAroundLate(std::size_t s, std::uint32_t r1, std::uint32_t r2, const kavoro::DVect& force,
                                      const kavoro::DVect& moment1, const kavoro::DVect& moment2) {
    // Only the thread of a record's block marks it or adds to it, so its mark is read without
    // the lock.
    const bool late1 = r1 != kNoNode && lateMark_[r1] != 0;
    const bool late2 = r2 != kNoNode && lateMark_[r2] != 0;
    if (r1 != kNoNode && !late1) addTerm(records_[r1].v, -force.x(), -force.y(), -force.z(), moment1);
    if (r2 != kNoNode && !late2) addTerm(records_[r2].v, force.x(), force.y(), force.z(), moment2);
    if (!late1 && !late2) return;
    const std::lock_guard<std::mutex> guard(lateLock_);
    noteTerms(lateTerms_, s, late1 ? r1 : kNoNode, late2 ? r2 : kNoNode, force, moment1, moment2);
}

void SpringForceGather::addStray(std::size_t s, std::int64_t end1, std::int64_t end2, const kavoro::DVect& force,
                                 const kavoro::DVect& moment1, const kavoro::DVect& moment2) {
    const auto nodeCount = static_cast<std::int64_t>(rowStart_.size()) - 1;
    const auto node = [nodeCount](std::int64_t end) {
        return end >= 0 && end < nodeCount ? static_cast<std::uint32_t>(end) : kNoNode;
    };
    const std::lock_guard<std::mutex> guard(lateLock_);
    noteTerms(strays_, s, node(end1), node(end2), force, moment1, moment2);
}

void SpringForceGather::settleLateNodes() {
    if (!lateAny_.load(std::memory_order_relaxed)) return;
    std::sort(lateBases_.begin(), lateBases_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    sortByIndexAndPlace(lateTerms_);
    // Every noted term belongs to a record with a kept sum; both lists go by record.
    auto term = lateTerms_.cbegin();
    for (const auto& [record, base] : lateBases_) {
        NodeSums sum = base;
        for (; term != lateTerms_.cend() && term->index == record; ++term) addNoted(sum.v, *term);
        records_[record] = sum;
    }
    dropLateNodes();
}

void SpringForceGather::dropLateNodes() {
    for (const auto& entry : lateBases_) lateMark_[entry.first] = 0;
    lateBases_.clear();
    lateTerms_.clear();
    lateAny_.store(false, std::memory_order_relaxed);
}

void SpringForceGather::foldRecords() {
    const std::size_t nodeCount = recordStart_.size() - 1;
    nodeTotals_.resize(nodeCount);
    for (std::size_t r = 0; r < nodeCount; ++r) nodeTotals_[r] = sumOfRecords(r);
    sortByIndexAndPlace(strays_);
    for (const NotedTerm& t : strays_) addNoted(nodeTotals_[t.index].v, t);
    strays_.clear();
    std::fill(records_.begin(), records_.end(), NodeSums{});
    folded_ = true;
}

} // namespace voduzavavedur
