#pragma once
// Spring forces applied to nodes without locks.
//
// In the parallel spring loop every spring writes its force (and, with rotational terms, the
// moment on each end) once into its own slot, indexed by its position in the spring list.
// Afterwards each node sums the slots of its springs over an incidence list in compressed
// rows, in doubles, in a fixed order (the springs' break-order ids, which are the same in
// every process), and adds that sum to its accumulators.  The order of every addition is
// thus fixed by the lattice alone, so the node forces are bit for bit the same for any thread
// count and any hand-out of chunks.
//
// The ids fall into blocks (see blockOfId): those below kFirstBlockIds make one, and the
// others blocks of kBlockSpan.  A row sums the terms of each block apart, in id order, each
// from zero, and then those block sums in block order, also from zero: for a row within one
// block that is the plain sum of its terms (zero plus a sum that never is -0 is that sum).
// The blocks let a step sum without slots on several threads (see below), as one thread takes
// a block whole.
//
// The incidence list is built from the spring ends it was last given and kept across steps.
// Every store checks the spring's ends against those; a spring whose ends moved, or a spring
// list or node array of another length, marks the list stale and the gather rebuilds it first.
//
// A spring whose force acts through one lever arm (every spring but a facet of intact rock
// and a flat joint) applies the same moment to both ends, so a slot holds one moment: that on
// end 1, which is end 2's as well.  Only once a store brings two different moments does the
// gather keep the moment on end 2 for every spring too, from that step until the spring list
// or node array changes length.
//
// A node's row reads, per spring, the force and the moment on its end.  In three arrays those
// lie on two or three cache lines far apart.  A step that begins with the moment on end 2 kept
// for every spring lays each spring's force and moments side by side in one slot instead
// (force, moment on end 1, moment on end 2: 72 bytes), so that a row's entry touches about two
// lines, whether or not the slots stay in the cache (up to sideBySideBytes); the first step
// that meets two moments keeps the three arrays, since the layout is chosen when the step
// begins.  The values a slot holds (until a store or clearSlot writes it
// again, what it last held), and the order of the gather's sums, are the same in either
// layout.
//
// A step over springs whose ids rise with their positions (as a lattice built in one process
// has them), whose spring loop walks each block in position order on one thread (one thread
// for the whole loop, or chunks that begin on blocks), needs no slots: each node keeps a
// record of sums per block of its row, and each store adds its force and moments straight to
// the records of its two ends in its block (sumsDirectly).  Only the thread of a block writes
// its records, which take their terms in the row's order; the gather's readers sum a node's
// records in block order instead of the slots.  A spring whose force comes later than its turn
// (a breakage candidate, decided after the loop) is announced by deferStore when it is found:
// from then on the records of its ends also note each term they take, with its place in the
// row, and once the loop and the breakage decision are done those records are formed again
// from what they held before the candidate and those terms in row order.  The sums are those
// the slots would give, bit for bit.
//
// Slots that do not fit in the cache would be read from memory before each store writes them
// and read again by the gather.  Above a size (streamingBytes), and when several threads share
// the memory, the intact-spring loop writes its springs' slots past the cache instead
// (streamsSlots); the loop fences those stores before its chunk ends, so the gather, which
// runs after every chunk, reads them all.

#include "lattice/doublepair.h"
#include "lattice/doublequad.h"
#include "lattice/linefetch.h"
#include "ostrel005_64/vect.h"

#include <QtGlobal>

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace voduzavavedur {

class Node;
class NodeArray;
class SpringList;

// The record of a step's direct sums that a loop's stores keep in registers (see
// SpringForceGather::addListedHeld): its index (none at first, SpringForceGather::kNoEnd) and
// its force and moment halves.
struct HeldRecordSums {
    std::uint32_t record = 0xffffffffu;
    quad::Quad force{};
    quad::Quad moment{};
};

class SpringForceGather {
public:
    // Readies one slot per spring for a step over springs, whose ends index nodes (null
    // entries are skipped by the gather), that threads threads fill.  hostProcesses counts the
    // processes of the run on this host (this one included), each stepping a lattice of about
    // this size at the same time.  With moments, the slots also hold moments.  False when the
    // lattice is beyond what the slot indices hold: the caller then adds forces to the nodes
    // itself.
    // With direct, a step over a current list whose ids rise with the positions sums its
    // stores straight into the nodes' records (see above) when it runs on one thread, or when
    // chunkBounds, the bounds of the chunks its spring loop hands out, begin each chunk on a
    // block; the caller's spring loop must then store each chunk in position order and
    // announce late stores (deferStore).
    bool beginStep(const SpringList& springs, const NodeArray& nodes, bool moments, int threads,
                   int hostProcesses = 1, bool direct = false,
                   const std::vector<qsizetype>* chunkBounds = nullptr);
    // True when this step's stores go straight into the nodes' sums (see beginStep).
    bool sumsDirectly() const { return direct_; }
    // The spring at position i with ends end1 and end2, which the loop passes now, stores its
    // force after the springs after it (a breakage candidate, decided after the loop), or not
    // at all.  Call before any later spring of its chunk stores.  Only steps that sum directly
    // need it; in the others it does nothing.
    void deferStore(qsizetype i, std::int64_t end1, std::int64_t end2) {
        if (direct_) deferDirect(static_cast<std::size_t>(i), end1, end2);
    }
    // The ids of a block share their bits above these: blocks of kBlockSpan ids, but for the
    // ids below kFirstBlockIds, which make one block.  A lattice of fewer springs sums each
    // row in one run, and any lattice may keep a first chunk that long.
    static constexpr int kBlockIdBits = 11;
    static constexpr std::int64_t kBlockSpan = std::int64_t(1) << kBlockIdBits;
    static constexpr std::int64_t kFirstBlockIds = std::int64_t(1) << 15;
    static std::int64_t blockOfId(std::int64_t id) {
        return std::max(id, kFirstBlockIds - 1) >> kBlockIdBits;
    }
    // The positions where the blocks of the list last built begin, rising from 0, while its
    // ids rise with the positions; else empty.  A chunk of a spring loop that sums directly on
    // several threads begins at one of them.
    const std::vector<qsizetype>& blockStarts() const { return blockStarts_; }
    // Empties slot i: a spring that applies nothing this step adds nothing.
    void clearSlot(qsizetype i) {
        // A sum adds nothing for a spring that applies nothing: a sum that starts from +0
        // never becomes -0, so that a zero term leaves it as it is.
        if (direct_) return;
        const auto s = static_cast<std::size_t>(i);
        // The moment on end 2 is kept only with moments; the steps of one moment or none test
        // no more than that.
        if (twoMoments_) {
            if (sideBySide_) {
                double* slot = &slots_[kSideDoubles * s];
                for (std::size_t k = 0; k < kSideDoubles; ++k) slot[k] = 0.0;
                return;
            }
            double* f = &force_[3 * s];
            double* m = &moment_[3 * s];
            double* m2 = &secondMoment_[3 * s];
            f[0] = f[1] = f[2] = 0.0;
            m[0] = m[1] = m[2] = 0.0;
            m2[0] = m2[1] = m2[2] = 0.0;
            return;
        }
        double* f = &force_[3 * s];
        f[0] = f[1] = f[2] = 0.0;
        if (moments_) {
            double* m = &moment_[3 * s];
            m[0] = m[1] = m[2] = 0.0;
            sameMomentOnBothEnds(s);
        }
    }
    // Stores the force on end 2 (end 1 takes its negative) and, when the step holds moments,
    // the moments on ends 1 and 2, of the spring at position i with ends end1 and end2.
    void store(qsizetype i, std::int64_t end1, std::int64_t end2, const kavoro::DVect& force,
               const kavoro::DVect& moment1, const kavoro::DVect& moment2) {
        const auto s = static_cast<std::size_t>(i);
        if (takenAsStray(s, end1, end2, force, moment1, moment2)) return;
        storeListed(i, force, moment1, moment2);
    }
    // As store, for a spring whose ends were read from ends() during the step, so they need
    // no check against the list.
    void storeListed(qsizetype i, const kavoro::DVect& force, const kavoro::DVect& moment1,
                     const kavoro::DVect& moment2) {
        const auto s = static_cast<std::size_t>(i);
        if (direct_) {
            addListed(s, force, moment1, moment2);
            return;
        }
        if (twoMoments_) {
            putKept(s, force, moment1, moment2);
            return;
        }
        put(&force_[3 * s], force);
        if (moments_) {
            put(&moment_[3 * s], moment1);
            if (sameBits(moment1, moment2)) [[likely]] {
                sameMomentOnBothEnds(s);
            } else {
                storeSecondMoment(s, moment2);
            }
        }
    }
    // As storeListed, with the slot of two moments written in place rather than out of line:
    // for the loops of flat-joint springs, whose steps keep the moment on end 2.
    [[gnu::always_inline]] void storeListedTwoMoments(qsizetype i, const kavoro::DVect& force,
                                                      const kavoro::DVect& moment1, const kavoro::DVect& moment2) {
        if (direct_) {
            addListed(static_cast<std::size_t>(i), force, moment1, moment2);
            return;
        }
        if (twoMoments_) [[likely]] {
            putKeptInPlace(static_cast<std::size_t>(i), force, moment1, moment2);
            return;
        }
        storeListed(i, force, moment1, moment2);
    }
    // As storeListedTwoMoments in a step that sums directly (sumsDirectly()), with the record of
    // the spring's end 1 kept in held until a store meets another end 1.  Neighbouring springs
    // mostly share end 1: its record then takes their terms in registers, in their order, as
    // addListedQuad keeps it over four intact springs, instead of each add waiting for the
    // store of the one before.  Every record takes the same terms in the same order either
    // way.  The force and moments come in lanes 0 to 2, with +0 in lane 3, which leaves lane 3
    // of a sum as it is.  The record held goes back to memory in releaseHeld, which must come
    // before any other store of the loop (another store, a late one announced among them, reads
    // and writes the records in memory), and at the end of the loop's chunk.
    [[gnu::always_inline, gnu::target("avx")]] void addListedHeld(HeldRecordSums& held, qsizetype i,
                                                                  quad::Quad force, quad::Quad moment1,
                                                                  quad::Quad moment2) {
        const auto s = static_cast<std::size_t>(i);
        fetchSumsAhead(s);
        const std::uint32_t r1 = recordOf_[2 * s];
        const std::uint32_t r2 = recordOf_[2 * s + 1];
        // Once a store of the step is late, the records go through memory, as addListed takes
        // them.
        if (lateAny_.load(std::memory_order_relaxed)) [[unlikely]] {
            releaseHeld(held);
            addAroundLate(s, r1, r2, kavoro::DVect(force[0], force[1], force[2]),
                          kavoro::DVect(moment1[0], moment1[1], moment1[2]),
                          kavoro::DVect(moment2[0], moment2[1], moment2[2]));
            return;
        }
        if (r1 != held.record) {
            releaseHeld(held);
            if (r1 != kNoEnd) holdRecord(held, r1);
        }
        addEndTerm(held, r1, true, force, moment1);
        addEndTerm(held, r2, false, force, moment2);
    }
    // As storeOneMomentInPlace in a step that sums directly, with the record of end 1 held as
    // addListedHeld holds it: force and moment (the same on both ends) in lanes 0 to 2, +0 in
    // lane 3.  A spring whose ends are not those of the list goes as a stray, with held
    // released first.
    [[gnu::always_inline, gnu::target("avx")]] void addOneMomentHeld(HeldRecordSums& held, qsizetype i,
                                                                     std::int64_t end1, std::int64_t end2,
                                                                     quad::Quad force, quad::Quad moment) {
        const auto s = static_cast<std::size_t>(i);
        if (end1 != ends_[2 * s] || end2 != ends_[2 * s + 1]) [[unlikely]] {
            releaseHeld(held);
            const kavoro::DVect m(moment[0], moment[1], moment[2]);
            (void)takenAsStray(s, end1, end2, kavoro::DVect(force[0], force[1], force[2]), m, m);
            return;
        }
        addListedHeld(held, i, force, moment, moment);
    }
    // Writes the record held back to memory; held then holds none.
    [[gnu::always_inline, gnu::target("avx")]] void releaseHeld(HeldRecordSums& held) {
        if (held.record == kNoEnd) return;
        double* sum = records_[held.record].v;
        _mm256_store_pd(sum, held.force);
        if (moments_) _mm256_store_pd(sum + 4, held.moment);
        held.record = kNoEnd;
    }
    // As store with one moment for both ends (moment1 and moment2 the same).
    void storeOneMoment(qsizetype i, std::int64_t end1, std::int64_t end2, const kavoro::DVect& force,
                        const kavoro::DVect& moment) {
        const auto s = static_cast<std::size_t>(i);
        if (takenAsStray(s, end1, end2, force, moment, moment)) return;
        storeListedOneMoment(i, force, moment);
    }
    // As storeOneMoment, with every write built into the caller, so that force and moment
    // stay in the caller's registers: passed by address to the out-of-line write of the kept
    // second moments they would live on the stack, and the writes here would load them back
    // whole from the component stores just made there, which waits for those stores.
    [[gnu::always_inline]] void storeOneMomentInPlace(qsizetype i, std::int64_t end1, std::int64_t end2,
                                                      const kavoro::DVect& force, const kavoro::DVect& moment) {
        const auto s = static_cast<std::size_t>(i);
        if (takenAsStray(s, end1, end2, force, moment, moment)) return;
        if (direct_) {
            addListed(s, force, moment, moment);
            return;
        }
        if (twoMoments_) {
            putKeptInPlace(s, force, moment, moment);
            return;
        }
        put(&force_[3 * s], force);
        if (moments_) {
            put(&moment_[3 * s], moment);
            // sameMomentOnBothEnds, which GCC leaves out of line here.
            if (distinctReady_.load(std::memory_order_acquire)) distinct_[s] = 0;
        }
    }
    // As storeListed with one moment for both ends (moment1 and moment2 the same).
    void storeListedOneMoment(qsizetype i, const kavoro::DVect& force, const kavoro::DVect& moment) {
        const auto s = static_cast<std::size_t>(i);
        if (direct_) {
            addListed(s, force, moment, moment);
            return;
        }
        if (twoMoments_) {
            putKept(s, force, moment, moment);
            return;
        }
        put(&force_[3 * s], force);
        if (moments_) {
            put(&moment_[3 * s], moment);
            sameMomentOnBothEnds(s);
        }
    }
    // As storeListedOneMoment for the springs at i and i + 1 at once: fx, fy and fz hold the
    // components of their forces, mx, my and mz those of their moments (ignored without
    // moments), lane 0 for spring i and lane 1 for spring i + 1.  With stream the slots are
    // written past the cache, which needs i even (the slots of a pair then start on 16 bytes,
    // in either layout); the writer fences its stores (_mm_sfence) before the gather reads them.
    void storeListedPairOneMoment(qsizetype i, bool stream, pair::Pair fx, pair::Pair fy, pair::Pair fz,
                                  pair::Pair mx, pair::Pair my, pair::Pair mz) {
        const auto s = static_cast<std::size_t>(i);
        if (direct_) {
            for (std::size_t k = 0; k < 2; ++k) {
                const kavoro::DVect moment(mx[k], my[k], mz[k]);
                addListed(s + k, kavoro::DVect(fx[k], fy[k], fz[k]), moment, moment);
            }
            return;
        }
        if (twoMoments_) {
            if (sideBySide_) {
                putSidePair(&slots_[kSideDoubles * s], stream, fx, fy, fz, mx, my, mz, mx, my, mz);
            } else {
                putPair(&force_[3 * s], stream, fx, fy, fz);
                putPair(&moment_[3 * s], stream, mx, my, mz);
                putPair(&secondMoment_[3 * s], stream, mx, my, mz);
            }
            return;
        }
        putPair(&force_[3 * s], stream, fx, fy, fz);
        if (moments_) {
            putPair(&moment_[3 * s], stream, mx, my, mz);
            sameMomentOnBothEnds(s);
            sameMomentOnBothEnds(s + 1);
        }
    }
    // As storeListedPairOneMoment for the four springs at i to i + 3 (lane k spring i + k), for
    // code built for AVX.  With stream, i must be even.
    [[gnu::always_inline, gnu::target("avx")]] void storeListedQuadOneMoment(qsizetype i, bool stream, quad::Quad fx,
                                                                           quad::Quad fy, quad::Quad fz,
                                                                           quad::Quad mx, quad::Quad my,
                                                                           quad::Quad mz) {
        if (twoMoments_ || direct_) {
            storeListedQuadKeptMoments(i, stream, fx, fy, fz, mx, my, mz, mx, my, mz);
            return;
        }
        const auto s = static_cast<std::size_t>(i);
        quad::putThree(&force_[3 * s], stream, fx, fy, fz);
        if (moments_) {
            quad::putThree(&moment_[3 * s], stream, mx, my, mz);
            if (distinctReady_.load(std::memory_order_acquire)) {
                // sameMomentOnBothEnds for each of the four.
                for (std::size_t k = 0; k < 4; ++k) distinct_[s + k] = 0;
            }
        }
    }
    // As storeListedQuadOneMoment with a moment on each end (m1x, m1y, m1z on end 1, m2x, m2y,
    // m2z on end 2), for a step with moments that keeps the moment on end 2 of every spring
    // (keepsSecondMoments()): the four slots go at once.
    [[gnu::always_inline, gnu::target("avx")]] void
    storeListedQuadKeptMoments(qsizetype i, bool stream, quad::Quad fx, quad::Quad fy, quad::Quad fz, quad::Quad m1x,
                               quad::Quad m1y, quad::Quad m1z, quad::Quad m2x, quad::Quad m2y, quad::Quad m2z) {
        const auto s = static_cast<std::size_t>(i);
        if (direct_) {
            addListedQuad(s, fx, fy, fz, m1x, m1y, m1z, m2x, m2y, m2z);
            return;
        }
        if (sideBySide_) {
            putSideQuad(&slots_[kSideDoubles * s], stream, fx, fy, fz, m1x, m1y, m1z, m2x, m2y, m2z);
            return;
        }
        quad::putThree(&force_[3 * s], stream, fx, fy, fz);
        quad::putThree(&moment_[3 * s], stream, m1x, m1y, m1z);
        quad::putThree(&secondMoment_[3 * s], stream, m2x, m2y, m2z);
    }
    // True when the slots of the host's processes together are larger than streamingBytes and
    // several threads, of this process or of others on the host, fill slots at once, so that
    // the intact-spring loop writes them past the cache.  One thread alone leaves the memory's
    // bandwidth to spare, and its stores past the cache cost it more than the reads of the
    // slot lines they save; threads that share the bandwidth and the cache gain from them.
    bool streamsSlots() const { return streamSlots_; }
    // The slot bytes from which a step's slots are written past the cache.  Process-wide; a
    // setting for tests and measurements.
    static std::size_t streamingBytes() { return streamingBytes_.load(std::memory_order_relaxed); }
    static void setStreamingBytes(std::size_t bytes) { streamingBytes_.store(bytes, std::memory_order_relaxed); }
    // Four times the last-level cache of a machine with 32 MiB of it.  Slots a few times larger
    // than the cache still leave a good part of themselves in it for the gather when they are
    // written through it, and the stores past the cache cost the spring loop more than those
    // reads save: on such a machine the intact step of 1.3 10^6 springs (64 MiB of slots) took
    // about 6 % less processor time on four threads written through the cache, and four
    // processes of a decomposed step of the same block (their slots 64 MiB together) each took
    // 8-25 % less.  From about five times the cache on (a whole run of 2.15 10^6 Voronoi springs,
    // 155 MiB of slots; a block of 10^7 springs) either way runs as fast.
    static constexpr std::size_t kDefaultStreamingBytes = std::size_t(128) << 20;
    // The slot bytes of the host's processes up to which a step that keeps the moment on end 2
    // lays its slots side by side: no limit unless set.  Side by side, slots that stay in the
    // cache take fewer instructions to gather, and slots that go to memory fewer lines: on
    // eight threads a whole run of a Voronoi lattice of 2.15 10^6 springs takes 12 % more steps
    // a second than with three arrays, and a lattice of 1.3 10^6 flat joints steps as fast
    // either way.  Process-wide; a setting for tests and measurements.
    static std::size_t sideBySideBytes() { return sideBySideBytes_.load(std::memory_order_relaxed); }
    static void setSideBySideBytes(std::size_t bytes) { sideBySideBytes_.store(bytes, std::memory_order_relaxed); }

    // True when the step holds moments.
    bool moments() const { return moments_; }
    // The keys that order the springs of a node's row, by spring position: unique per spring
    // and the same for a spring in every process.  Called once per rebuild of the list, and
    // only then.
    using OrderKey = std::function<std::vector<std::int64_t>()>;
    // Sums the slots of every node's springs and adds the sums to the node's accumulators,
    // rebuilding the incidence list first when it is stale.  Runs over the nodes on the global
    // thread pool.  An end outside the node array, or at a null entry, is skipped.  With
    // nodeCount at or above 0, only the nodes below it are summed (those after it take their
    // sums from elsewhere: the ghosts of a decomposed run, from their owners).
    void gather(NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey, qsizetype nodeCount = -1);
    // gather in two parts, for a node loop of the caller's that does more per node: readyGather
    // rebuilds a stale incidence list and settles the moments on the calling thread; then
    // gatherNodes sums the slots of nodes [first, end) into their accumulators on the thread
    // that calls it, so that threads may take disjoint ranges.  The sums are gather's, bit for
    // bit, whatever the ranges.  With nodeCount at or above 0, gatherNodes and sumNodes leave
    // the nodes from nodeCount on out until the next readyGather, as gather does.
    void readyGather(const NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey,
                     qsizetype nodeCount = -1);
    void gatherNodes(Node* const* nodes, qsizetype first, qsizetype end) const;
    // As gatherNodes, with the sums of nodes [first, end) written to sums instead of added to
    // their accumulators, for a caller that adds them itself: kSumDoubles doubles a node, in
    // node order, the force's x, y and z, a zero, the moment's x, y and z (zeros without
    // moments) and a zero; all zeros for a node without springs and for a node the last
    // readyGather left out.  A node's doubles are those gatherNodes adds to its accumulators,
    // bit for bit (adding zeros changes no sum).
    void sumNodes(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const;
    // The nodes below this one are summed; those from it on the last readyGather left out (the
    // largest qsizetype when it left out none).
    qsizetype summedNodeEnd() const { return summedNodeEnd_; }
    // True while the gather sums the rows of all of nodeCount nodes itself (none taking its
    // sums from elsewhere, as the nodes of a decomposed step's exchange do).
    bool sumsEveryRow(qsizetype nodeCount) const { return summedNodeEnd_ >= nodeCount && gathered_.empty(); }
    // Leaves nodes [first, end) out of every gatherNodes and sumNodes until the next
    // readyGather: the caller has given them their sums already, with gatherNodes for a node
    // that needs its sums before the loop that sums the rest, or from elsewhere (in the node
    // exchange of a decomposed step, the nodes sent and the ghosts, which take their owners'
    // sums), so that each node takes its sums once.  Call on one thread, outside the loops
    // that sum, with ranges that do not overlap those given before.
    void markGathered(qsizetype first, qsizetype end);
    static constexpr qsizetype kSumDoubles = 8;

    // Rebuilds the incidence list now when it is stale, so that ends() holds every spring's
    // current ends during the step.
    void refresh(const NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey) {
        if (stale()) rebuild(nodes, springs, orderKey);
    }
    // Per spring position, end 1 and end 2 as the incidence list was last built from them
    // (kNoEnd for a spring, or an end, outside the node array).
    const std::uint32_t* ends() const { return ends_.data(); }
    static constexpr std::uint32_t kNoEnd = 0xffffffffu;

    // True when the incidence list will be rebuilt by the next gather.
    bool stale() const { return stale_.load(std::memory_order_relaxed); }
    // The springs' end writes epoch (Spring::endWriteEpoch) when the list was last built: while
    // a settle still returns it, every spring's ends are the list's (0: not known to be).
    std::uint64_t endsEpoch() const { return endsEpoch_; }
    // True once a store of this step took a place beside its records (a late or a stray term),
    // whose sums are then formed after the loop.
    bool holdsLateTerms() const { return lateAny_.load(std::memory_order_relaxed) || !strays_.empty(); }
    // How many times the incidence list was built.
    std::uint64_t buildCount() const { return buildCount_; }
    // Bytes held by the slots and the incidence list.
    std::size_t bytes() const;

    // True when the gather sums a slot's three components in one register of four lanes
    // (AVX), as this processor allows; else x and y as a pair and z alone.  The sums are the
    // same bit for bit.  Process-wide; the setting is for tests and measurements, and on a
    // processor without AVX it stays off.
    static bool avxRows() { return avxRows_.load(std::memory_order_relaxed); }
    static void setAvxRows(bool on);
    // Entries past the current one whose slots the gather fetches into the cache.
    static constexpr std::uint32_t kEntriesAhead = 64;

    // True when the moment on end 2 is kept for every spring (see above).
    bool keepsSecondMoments() const { return twoMoments_; }
    // True when this step's slots lie side by side, a spring's force and moments in one slot
    // (see above); only while the moment on end 2 is kept, from the step after it began to be.
    bool slotsSideBySide() const { return sideBySide_; }
    // Doubles of a slot side by side: the force, the moment on end 1 and that on end 2.
    static constexpr std::size_t kSideDoubles = 9;
    // The arrays a store of the step writes into, for prefetches ahead of the stores: up to
    // three arrays, each with the bytes a spring takes there (null past the last); none while
    // the slots are written past the cache or the step sums directly, and none on one thread,
    // where no other cache holds the slots' lines and the fetches would only take the place of
    // those of the springs' own data.
    struct SlotArrays {
        const char* base[3] = {nullptr, nullptr, nullptr};
        std::size_t stride[3] = {0, 0, 0};

        // Asks for the lines of the slots of the count springs from position first on, to own
        // them: the gather of another thread read the slots of springs across its range in
        // the last step, and a store to such a line would wait for the other caches to give it
        // up.
        [[gnu::always_inline]] void fetchForStores(std::size_t first, std::size_t count) const {
            for (int k = 0; k < 3 && base[k] != nullptr; ++k) {
                const char* from = base[k] + stride[k] * first;
                linefetch::span(from, from + stride[k] * count - 1, 1);
            }
        }
    };
    SlotArrays slotArrays() const {
        SlotArrays a;
        if (streamSlots_ || !sharedStep_ || direct_) return a;
        const auto bytes = [](const std::vector<double>& v) { return reinterpret_cast<const char*>(v.data()); };
        if (sideBySide_) {
            a.base[0] = bytes(slots_);
            a.stride[0] = kSideDoubles * sizeof(double);
            return a;
        }
        a.base[0] = bytes(force_);
        a.stride[0] = 3 * sizeof(double);
        if (moments_) {
            a.base[1] = bytes(moment_);
            a.stride[1] = 3 * sizeof(double);
            if (twoMoments_) {
                a.base[2] = bytes(secondMoment_);
                a.stride[2] = 3 * sizeof(double);
            }
        }
        return a;
    }

private:
    // A record of sums while the step sums directly, in sumNodes's layout: the force's x, y and
    // z, a zero, the moment's x, y and z and a zero; a cache line of its own.
    struct alignas(64) NodeSums {
        double v[kSumDoubles];
    };
    // A term noted to be added later: by a record with a late store, after the late spring's
    // turn (see deferStore), its index the record's; or of a spring whose ends were not those
    // of the list (see addStray), its index the node's.  With the term's place in its row
    // (twice the spring position, plus 1 for end 2) and the term, the force with the end's sign
    // and the moment.
    struct NotedTerm {
        std::uint32_t index;
        std::uint64_t place;
        double force[3];
        double moment[3];
    };
    // Sorts noted terms by index, and those of an index by place.
    static void sortByIndexAndPlace(std::vector<NotedTerm>& terms);
    // Adds a noted term to sum, as addTerm.
    void addNoted(double* sum, const NotedTerm& t) {
        addTerm(sum, t.force[0], t.force[1], t.force[2], kavoro::DVect(t.moment[0], t.moment[1], t.moment[2]));
    }
    // Notes the terms on both ends of the spring at s into terms, at the indices i1 and i2
    // (kNoEnd for none): end 1 takes the force's negative.
    static void noteTerms(std::vector<NotedTerm>& terms, std::size_t s, std::uint32_t i1, std::uint32_t i2,
                          const kavoro::DVect& force, const kavoro::DVect& moment1, const kavoro::DVect& moment2);
    // True when the spring at s no longer has the ends end1 and end2 of the list: the list is
    // marked stale, and a step that sums directly takes the spring's terms as strays (see
    // addStray), so that the caller stores no more.
    [[gnu::always_inline]] bool takenAsStray(std::size_t s, std::int64_t end1, std::int64_t end2,
                                             const kavoro::DVect& force, const kavoro::DVect& moment1,
                                             const kavoro::DVect& moment2) {
        if (end1 == ends_[2 * s] && end2 == ends_[2 * s + 1]) [[likely]]
            return false;
        stale_.store(true, std::memory_order_relaxed);
        if (!direct_) return false;
        addStray(s, end1, end2, force, moment1, moment2);
        return true;
    }
    // The store of a step that sums directly, into the records of the spring's listed ends.
    [[gnu::always_inline]] void addListed(std::size_t s, const kavoro::DVect& force, const kavoro::DVect& moment1,
                                          const kavoro::DVect& moment2) {
        fetchSumsAhead(s);
        const std::uint32_t r1 = recordOf_[2 * s];
        const std::uint32_t r2 = recordOf_[2 * s + 1];
        if (lateAny_.load(std::memory_order_relaxed)) [[unlikely]] {
            addAroundLate(s, r1, r2, force, moment1, moment2);
            return;
        }
        // End 1 takes the force's negative (as the gather adds it with its sign bits flipped),
        // each end its own moment.
        if (r1 != kNoEnd) addTerm(records_[r1].v, -force.x(), -force.y(), -force.z(), moment1);
        if (r2 != kNoEnd) addTerm(records_[r2].v, force.x(), force.y(), force.z(), moment2);
    }
    // Springs between the one stored and the one whose ends' records are asked for.
    static constexpr std::size_t kSumsAhead = 16;
    [[gnu::always_inline]] void fetchSums(std::uint32_t r) const {
        if (r != kNoEnd) __builtin_prefetch(&records_[r], 1);
    }
    // The records of the ends of the spring kSumsAhead after s, asked for now: they are spread
    // over the records of the nodes, and a step would otherwise wait for most first touches.
    [[gnu::always_inline]] void fetchSumsAhead(std::size_t s) const {
        if (const std::size_t ahead = 2 * (s + kSumsAhead); ahead < recordOf_.size()) [[likely]] {
            fetchSums(recordOf_[ahead]);
            fetchSums(recordOf_[ahead + 1]);
        }
    }
    // Makes held hold record r (not kNoEnd) as memory has it.
    [[gnu::always_inline, gnu::target("avx")]] void holdRecord(HeldRecordSums& held, std::uint32_t r) const {
        held.record = r;
        held.force = _mm256_load_pd(records_[r].v);
        if (moments_) held.moment = _mm256_load_pd(records_[r].v + 4);
    }
    // Adds an end's term to record r (none for kNoEnd): the force, (x, y, z, +0), taken off for
    // end 1 and added for end 2, and the moment added; in held's registers when held holds r
    // (also for end 2 of a spring whose ends share its record), else in memory.
    [[gnu::always_inline, gnu::target("avx")]] void addEndTerm(HeldRecordSums& held, std::uint32_t r, bool endOne,
                                                               quad::Quad force, quad::Quad moment) const {
        if (r == kNoEnd) return;
        const bool moments = moments_;
        if (r == held.record) {
            held.force = endOne ? held.force - force : held.force + force;
            if (moments) held.moment = held.moment + moment;
            return;
        }
        double* sum = records_[r].v;
        const quad::Quad was = _mm256_load_pd(sum);
        _mm256_store_pd(sum, endOne ? was - force : was + force);
        if (moments) _mm256_store_pd(sum + 4, _mm256_load_pd(sum + 4) + moment);
    }
    [[gnu::always_inline]] void addTerm(double* sum, double fx, double fy, double fz, const kavoro::DVect& moment) {
        sum[0] += fx;
        sum[1] += fy;
        sum[2] += fz;
        if (moments_) {
            sum[4] += moment.x();
            sum[5] += moment.y();
            sum[6] += moment.z();
        }
    }
    // addListed for the four springs from s on (lane k spring s + k).  Neighbouring springs
    // mostly share end 1, and so the record of end 1: the first spring's stays in registers
    // while the four add to it, in their order, and goes back once, instead of each add waiting
    // for the last one's store.
    [[gnu::always_inline, gnu::target("avx")]] void addListedQuad(std::size_t s, quad::Quad fx, quad::Quad fy,
                                                                  quad::Quad fz, quad::Quad m1x, quad::Quad m1y,
                                                                  quad::Quad m1z, quad::Quad m2x, quad::Quad m2y,
                                                                  quad::Quad m2z) {
        const std::uint32_t* records = &recordOf_[2 * s];
        const std::uint32_t held = records[0];
        if (lateAny_.load(std::memory_order_relaxed) || held == kNoEnd) [[unlikely]] {
            for (std::size_t k = 0; k < 4; ++k)
                addListed(s + k, kavoro::DVect(fx[k], fy[k], fz[k]), kavoro::DVect(m1x[k], m1y[k], m1z[k]),
                          kavoro::DVect(m2x[k], m2y[k], m2z[k]));
            return;
        }
        if (const std::size_t ahead = 2 * (s + kSumsAhead); ahead + 7 < recordOf_.size()) [[likely]] {
            for (std::size_t k = 0; k < 8; ++k) fetchSums(recordOf_[ahead + k]);
        }
        // Each spring's force and moments as (x, y, z, +0), added to a node's sums four lanes at
        // a time: lane by lane the scalar additions, and lane 3 stays +0 (end 1 subtracts).
        quad::Quad f[4], a[4], b[4];
        quad::byElement(fx, fy, fz, f);
        quad::byElement(m1x, m1y, m1z, a);
        quad::byElement(m2x, m2y, m2z, b);
        HeldRecordSums h;
        holdRecord(h, held);
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            addEndTerm(h, records[2 * k], true, f[k], a[k]);
            addEndTerm(h, records[2 * k + 1], false, f[k], b[k]);
        }
        releaseHeld(h);
    }
    // addListed once a store of the step is late: a term of a record with a late store is
    // noted rather than added.  Out of line: only steps with breakage candidates take it.
    [[gnu::noinline]] void addAroundLate(std::size_t s, std::uint32_t r1, std::uint32_t r2,
                                         const kavoro::DVect& force, const kavoro::DVect& moment1,
                                         const kavoro::DVect& moment2);
    // deferStore's work for the spring at s: the sums the records of its ends hold now are
    // kept, and their later terms noted.
    void deferDirect(std::size_t s, std::int64_t end1, std::int64_t end2);
    // The store of a step that sums directly for a spring at s whose ends end1 and end2 are
    // not those the list was built from (the list is stale): its terms are noted by node and
    // go into those nodes' sums after their records (see foldRecords).  Out of line.
    [[gnu::noinline]] void addStray(std::size_t s, std::int64_t end1, std::int64_t end2, const kavoro::DVect& force,
                                    const kavoro::DVect& moment1, const kavoro::DVect& moment2);
    // Forms the records with late stores from what they held and their noted terms in row
    // order, once every store of the step is in.
    void settleLateNodes();
    // Forgets the late stores of a step that did not settle them.
    void dropLateNodes();
    // Before a stale list is built again in a step that sums directly: each node's records are
    // summed into nodeTotals_, by the records of the list they were made for, and the stray
    // terms added after them in their order, so that the readers take those totals.
    void foldRecords();
    // Makes recordStart_ and recordOf_ for the list last built.
    void buildRecords();
    // The sums of node row's records in block order, from zero, as the row sums add them.
    NodeSums sumOfRecords(std::size_t row) const;
    // gatherNodes (sums null) or sumNodes of a step that sums directly: each node's records
    // are summed in block order, and emptied for the next step.
    void takeDirectSums(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const;

    // gatherNodes with sums null, else sumNodes.
    void sumRows(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const;
    // sumRows of nodes that no readyGather or markGathered left out.
    void sumSummedRows(Node* const* nodes, qsizetype first, qsizetype end, double* sums) const;
    // Rebuilds ends_, rowStart_ and entries_ from the springs' current ends.
    void rebuild(const NodeArray& nodes, const SpringList& springs, const OrderKey& orderKey);
    // Moves the slots into the other layout, sideBySide or apart (with moments or not), for a
    // step over springCount springs, those of the last step kept up to that count; and the
    // entries' offsets with them.
    void changeLayout(bool sideBySide, std::size_t springCount, bool moments);

    // Writes v into the three doubles of slot, component by component (a copy of the whole
    // vector would go through the stack).
    static void put(double* slot, const kavoro::DVect& v) {
        slot[0] = v.x();
        slot[1] = v.y();
        slot[2] = v.z();
    }
    // Writes the slots of two neighbouring springs from their components x, y and z (lane 0
    // the first spring, lane 1 the second) as three pairs of doubles: x0 y0, z0 x1, y1 z1.
    [[gnu::always_inline]] static void putPair(double* slot, bool stream, pair::Pair x, pair::Pair y, pair::Pair z) {
        putPairs(slot, stream, {_mm_unpacklo_pd(x, y), _mm_shuffle_pd(z, x, 2), _mm_unpackhi_pd(y, z)});
    }
    // Writes the pairs of doubles from slot on, one after the other, past the cache with stream
    // (slot then on 16 bytes).
    template <std::size_t kPairs>
    [[gnu::always_inline]] static void putPairs(double* slot, bool stream, const pair::Pair (&pairs)[kPairs]) {
        if (stream) {
#pragma GCC unroll 9
            for (std::size_t k = 0; k < kPairs; ++k) _mm_stream_pd(slot + 2 * k, pairs[k]);
        } else {
#pragma GCC unroll 9
            for (std::size_t k = 0; k < kPairs; ++k) pair::store(slot + 2 * k, pairs[k]);
        }
    }
    // While the moment on end 2 is kept: writes the slot of the spring at s, its force and its
    // moments on ends 1 and 2, in either layout.  Out of line, so that the spring loops of steps
    // with one moment or none, which never take it, keep their registers.
    [[gnu::noinline]] void putKept(std::size_t s, const kavoro::DVect& force, const kavoro::DVect& moment1,
                                   const kavoro::DVect& moment2) {
        putKeptInPlace(s, force, moment1, moment2);
    }
    // putKept's writes, built into the caller.
    [[gnu::always_inline]] void putKeptInPlace(std::size_t s, const kavoro::DVect& force, const kavoro::DVect& moment1,
                                               const kavoro::DVect& moment2) {
        if (sideBySide_) {
            double* slot = &slots_[kSideDoubles * s];
            put(slot, force);
            put(slot + 3, moment1);
            put(slot + 6, moment2);
        } else {
            put(&force_[3 * s], force);
            put(&moment_[3 * s], moment1);
            put(&secondMoment_[3 * s], moment2);
        }
    }
    // Writes the slots side by side of two neighbouring springs (lane 0 the first spring, lane
    // 1 the second) from the components of their forces (f), moments on end 1 (a) and on end 2
    // (b), as nine pairs of doubles: fx0 fy0, fz0 ax0, ay0 az0, bx0 by0, bz0 fx1, fy1 fz1,
    // ax1 ay1, az1 bx1, by1 bz1.  With stream, slot must lie on 16 bytes.
    [[gnu::always_inline]] static void putSidePair(double* slot, bool stream, pair::Pair fx, pair::Pair fy,
                                                   pair::Pair fz, pair::Pair ax, pair::Pair ay, pair::Pair az,
                                                   pair::Pair bx, pair::Pair by, pair::Pair bz) {
        putPairs(slot, stream,
                 {_mm_unpacklo_pd(fx, fy), _mm_unpacklo_pd(fz, ax), _mm_unpacklo_pd(ay, az), _mm_unpacklo_pd(bx, by),
                  _mm_shuffle_pd(bz, fx, 2), _mm_unpackhi_pd(fy, fz), _mm_unpackhi_pd(ax, ay), _mm_unpackhi_pd(az, bx),
                  _mm_unpackhi_pd(by, bz)});
    }
    // putSidePair for four neighbouring springs (lane k spring k): each shuffle within
    // 16-byte halves gives a pair of the first two springs' slots in its low half and the same
    // pair of the last two's in its high half, and the stores take two such pairs at a time.
    // With stream, slot must lie on 16 bytes.
    [[gnu::always_inline, gnu::target("avx")]] static void putSideQuad(double* slot, bool stream, quad::Quad fx,
                                                                       quad::Quad fy, quad::Quad fz, quad::Quad ax,
                                                                       quad::Quad ay, quad::Quad az, quad::Quad bx,
                                                                       quad::Quad by, quad::Quad bz) {
        // Pair k of springs 0 and 1 (see putSidePair) low, of springs 2 and 3 high.
        const __m256d p0 = _mm256_unpacklo_pd(fx, fy);
        const __m256d p1 = _mm256_unpacklo_pd(fz, ax);
        const __m256d p2 = _mm256_unpacklo_pd(ay, az);
        const __m256d p3 = _mm256_unpacklo_pd(bx, by);
        const __m256d p4 = _mm256_shuffle_pd(bz, fx, 0xa);
        const __m256d p5 = _mm256_unpackhi_pd(fy, fz);
        const __m256d p6 = _mm256_unpackhi_pd(ax, ay);
        const __m256d p7 = _mm256_unpackhi_pd(az, bx);
        const __m256d p8 = _mm256_unpackhi_pd(by, bz);
        if (stream) {
            // Pair k of both halves to its place.
            const auto streamPair = [slot](int k, __m256d v) __attribute__((always_inline, target("avx"))) {
                _mm_stream_pd(slot + 2 * k, _mm256_castpd256_pd128(v));
                _mm_stream_pd(slot + 2 * kSideDoubles + 2 * k, _mm256_extractf128_pd(v, 1));
            };
            streamPair(0, p0);
            streamPair(1, p1);
            streamPair(2, p2);
            streamPair(3, p3);
            streamPair(4, p4);
            streamPair(5, p5);
            streamPair(6, p6);
            streamPair(7, p7);
            streamPair(8, p8);
        } else {
            _mm256_storeu_pd(slot, _mm256_permute2f128_pd(p0, p1, 0x20));
            _mm256_storeu_pd(slot + 4, _mm256_permute2f128_pd(p2, p3, 0x20));
            _mm256_storeu_pd(slot + 8, _mm256_permute2f128_pd(p4, p5, 0x20));
            _mm256_storeu_pd(slot + 12, _mm256_permute2f128_pd(p6, p7, 0x20));
            _mm256_storeu_pd(slot + 16, _mm256_permute2f128_pd(p8, p0, 0x30));
            _mm256_storeu_pd(slot + 20, _mm256_permute2f128_pd(p1, p2, 0x31));
            _mm256_storeu_pd(slot + 24, _mm256_permute2f128_pd(p3, p4, 0x31));
            _mm256_storeu_pd(slot + 28, _mm256_permute2f128_pd(p5, p6, 0x31));
            _mm256_storeu_pd(slot + 32, _mm256_permute2f128_pd(p7, p8, 0x31));
        }
    }
    static bool sameBits(const kavoro::DVect& a, const kavoro::DVect& b) {
        return std::bit_cast<std::uint64_t>(a.x()) == std::bit_cast<std::uint64_t>(b.x()) &&
               std::bit_cast<std::uint64_t>(a.y()) == std::bit_cast<std::uint64_t>(b.y()) &&
               std::bit_cast<std::uint64_t>(a.z()) == std::bit_cast<std::uint64_t>(b.z());
    }
    // While only one moment is kept per spring: the spring at s applies its slot's moment to
    // both ends (it may have stored another for end 2 earlier in the step).
    void sameMomentOnBothEnds(std::size_t s) {
        if (distinctReady_.load(std::memory_order_acquire)) distinct_[s] = 0;
    }
    // While only one moment is kept per spring: keeps moment2 as end 2's moment of the spring
    // at s, making room for such moments on first use.  Safe from any thread.
    void storeSecondMoment(std::size_t s, const kavoro::DVect& moment2);
    // Gives every spring its moment on end 2, from here on kept for every spring.
    void keepSecondMoments();

    inline static std::atomic<std::size_t> streamingBytes_{kDefaultStreamingBytes};
    inline static std::atomic<std::size_t> sideBySideBytes_{std::numeric_limits<std::size_t>::max()};
    static std::atomic<bool> avxRows_;
    bool moments_ = false;
    bool streamSlots_ = false;
    // Whether the step's spring loop runs on more than one thread.
    bool sharedStep_ = false;
    // Apart, the slot arrays hold one double past the last slot (see gatherNodes).
    std::vector<double> force_;              // N, 3 per spring: the force on end 2
    std::vector<double> moment_;             // N m, 3 per spring: end 1 (and end 2); empty without moments
    // N m, 3 per spring: the moment on end 2 while twoMoments_, or of the springs that distinct_
    // marks while the step found some with two different moments; else empty.
    std::vector<double> secondMoment_;
    bool twoMoments_ = false;
    // True while the slots lie side by side in slots_ (only with twoMoments_); force_, moment_
    // and secondMoment_ are then empty.
    bool sideBySide_ = false;
    // N and N m, kSideDoubles per spring: the force on end 2, the moment on end 1 and that on
    // end 2, while sideBySide_; else empty.
    std::vector<double> slots_;
    // Per spring, 1 when secondMoment_ holds its moment on end 2 (while !twoMoments_); made,
    // with secondMoment_, by the first store of two different moments, under distinctLock_.
    std::vector<std::uint8_t> distinct_;
    std::atomic<bool> distinctReady_{false};
    std::mutex distinctLock_;
    std::vector<std::uint32_t> ends_;        // the ends of each spring the list was built from
    std::vector<std::uint32_t> rowStart_;    // per node, where its entries start; one more than nodes
    // The slot's byte offset (24 or, side by side, 72 times the spring position), plus 3 for
    // end 2; then kEntriesAhead zeros
    std::vector<std::uint32_t> entries_;
    std::atomic<bool> stale_{true};
    std::uint64_t buildCount_ = 0;
    std::uint64_t endsEpoch_ = 0;
    // See summedNodeEnd.
    qsizetype summedNodeEnd_ = std::numeric_limits<qsizetype>::max();
    // The ranges of nodes markGathered left out, each [first, end), in ascending order.
    std::vector<std::pair<qsizetype, qsizetype>> gathered_;

    // True while the step sums directly (see beginStep); its slot arrays are then empty.
    bool direct_ = false;
    // See blockStarts.
    std::vector<qsizetype> blockStarts_;
    // The list the records were made for (its buildCount_), 0 for none.
    std::uint64_t recordsBuild_ = 0;
    // Per node, where its records start, one per block of its row in block order; one more
    // than nodes.
    std::vector<std::uint32_t> recordStart_;
    // Per spring end (2 s, plus 1 for end 2), the record its term goes to; kNoEnd for an end
    // outside the node array.
    std::vector<std::uint32_t> recordOf_;
    // The records while the step sums directly; the readers take and empty them, so they are
    // mutable to the const readers, which take disjoint ranges.
    mutable std::vector<NodeSums> records_;
    // Nodes whose records were taken since the step began; below the node count, the next step
    // empties the records first.
    mutable std::atomic<qsizetype> takenSums_{0};
    // True once a store of the step is late; then lateMark_ marks the records it reaches, whose
    // sums at the time lateBases_ keeps and whose later terms lateTerms_ notes, under lateLock_.
    std::atomic<bool> lateAny_{false};
    std::vector<std::uint8_t> lateMark_;
    std::vector<std::pair<std::uint32_t, NodeSums>> lateBases_;
    std::vector<NotedTerm> lateTerms_;
    std::vector<NotedTerm> strays_;
    std::mutex lateLock_;
    // Per node, its sums from foldRecords while folded_; else empty.
    std::vector<NodeSums> nodeTotals_;
    bool folded_ = false;
};

static_assert(HeldRecordSums{}.record == SpringForceGather::kNoEnd);

} // namespace voduzavavedur
