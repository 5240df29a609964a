#include "lattice/nodemotion.h"

#include "driver/global.h"
#include "lattice/doublepair.h"
#include "lattice/intactspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/loopmotion.h"
#include "lattice/node.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "ostrel005_64/farray.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/threadpool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <type_traits>
#include <utility>

#include <immintrin.h>

namespace voduzavavedur {

namespace {

std::atomic<bool> motionInQuads_{IntactSpringArrays::avxAvailable()};
std::atomic<bool> motionInSpringLoop_{true};

using pair::Mask;
using pair::Pair;

// Local non-viscous damping: the force component that drives the current motion is cut by the
// damping fraction, one that opposes it is raised by it, so only accelerations are damped.
// The three outcomes are chosen by masks, since the signs of the velocities of neighbouring
// nodes follow no pattern that a branch could learn.  x and y go as a pair, z alone (in the
// low lane of a pair); each lane computes what the scalar formula computes.
[[gnu::always_inline]] inline Pair dampedForce(Pair force, Pair velocity) {
    const Pair cut = pair::both(kLocalDamping) * pair::abs(force);
    const Mask moving = velocity > pair::both(0.0);
    const Mask back = velocity < pair::both(0.0);
    return pair::fromBits((pair::bits(force - cut) & moving) | (pair::bits(force + cut) & back) |
                          (pair::bits(force) & ~(moving | back)));
}

// The accumulators' sums as doubles: x and y as a pair, z in the low lane of the other.
[[gnu::always_inline]] inline void sumsAsPairs(const kavoro::Accumulator* sums, Pair& xy, Pair& z) {
    xy = Pair{sums[0].toDouble(), sums[1].toDouble()};
    z = Pair{sums[2].toDouble(), 0.0};
}

// Empties an accumulator, keeping its quantum (fromDouble(0.0) without the call).
inline void clearSum(kavoro::Accumulator& sum) { sum.setRaw(0, 0); }

// The weight of a node as the sum of an emptied accumulator.  A term of a newton or more fills
// more than 64 bits of the sum and takes the long way through the conversion; the nodes of a
// chunk mostly weigh the same, so the sum of the last weight is kept and reused, bit for bit
// what the conversion of the same term with the same quantum gives.
class WeightSum {
public:
    // Sets sum, emptied, to the sum of weight alone.
    [[gnu::always_inline]] void put(kavoro::Accumulator& sum, double weight) {
        const auto bits = std::bit_cast<std::uint64_t>(weight);
        if (bits == bits_ && sum.shift() == shift_ && valid_) [[likely]] {
            sum.setRaw(high_, low_);
            return;
        }
        sum.accumulate(weight);
        bits_ = bits;
        shift_ = sum.shift();
        high_ = sum.rawHigh();
        low_ = sum.rawLow();
        value_ = sum.toDouble();
        valid_ = true;
    }
    // The value of an accumulator of the default quantum that holds weight alone: weight rounded
    // to the quantum, which that accumulator holds exactly.
    [[gnu::always_inline]] double valueOf(double weight) {
        kavoro::Accumulator sum;
        put(sum, weight);
        return value_;
    }

private:
    std::uint64_t bits_ = 0;
    double value_ = 0.0;
    int shift_ = 0;
    bool valid_ = false;
    std::int64_t high_ = 0;
    std::uint64_t low_ = 0;
};

// The lattice constant that holds the restitution coefficient of the box walls.
constexpr int kRestitutionConstant = 12;

// Nodes ahead of the current one whose lines are fetched into the cache.
constexpr std::int64_t kNodesAhead = 4;
// Entries ahead of the current node's in the copy of the node states a motion writes whose
// lines are fetched for writing.
constexpr std::int64_t kStatesAhead = 8;

// Nodes that take their spring sums before they move, in a motion that sums them: 48 to
// 80 kB of the nodes' lines (three or five a node), which stay in the second-level cache
// between the two.
constexpr std::int64_t kGatheredBlock = 256;

// Asks for the rest of node's force accumulators, after the part on the line of its
// displacements, and with moments the moment accumulators: the lines a move reads and writes
// unless it finds them as its restart left them.
[[gnu::always_inline]] inline void prefetchAccumulators(const Node* node, bool moments) {
    const char* first = reinterpret_cast<const char*>(node->forceAccumulators());
    __builtin_prefetch(first + 64, 1);
    if (moments) __builtin_prefetch(reinterpret_cast<const char*>(node->momentAccumulators() + 3) - 1, 1);
}

// The box test of one component after its move (the scalar rule for a node at a wall).
[[gnu::always_inline]] inline void confine(double& p, double& v, int axis, const NodeMotionSettings& s) {
    if (p < s.boxMin[axis]) {
        p = s.boxMin[axis];
        // The floor absorbs the fall; walls send the node back.
        v = axis == 2 ? 0.0 : -s.restitution * v;
    } else if (p > s.boxMax[axis]) {
        p = s.boxMax[axis];
        v *= -s.restitution;
    }
}

// The opening of a node's move: a node left with too few intact springs stops rotating.
// False when the node does not move at all.
[[gnu::always_inline]] inline bool beginMove(Node* node, std::uint64_t flags, const NodeMotionSettings& s) {
    if (node->intactSpringCount() <= s.looseNodeCriterion && (flags & nodeflags::kCoreRemoved) == 0)
        node->setRotationLocked(true);
    return (flags & nodeflags::kMotionExcluded) == 0;
}

// A node that moves this step, with its flags, its mass term and resolution factor, and the
// factor k = dt / (mass scale x mass term x resolution factor) of its velocity change.
struct MovingNode {
    Node* node = nullptr;
    std::uint64_t flags = 0;
    double massTerm = 0.0;
    double rf = 0.0;
    double k = 0.0;
};

// The node at position i of a chunk ending at end, having asked for the node kNodesAhead
// positions on; no node when there is none or it is excluded from the motion.  Without withK
// the factor k is left 0, for a caller that takes it from MoveFactors.
// With accumulators, the node's force accumulator lines are asked for too, and with moments
// its moment accumulators.
[[gnu::always_inline]] inline MovingNode nodeToMove(Node* const* nodes, std::int64_t i, std::int64_t end,
                                                    const NodeMotionSettings& s, double dt, bool accumulators,
                                                    bool moments, bool withK = true) {
    if (i + kNodesAhead < end)
        if (const Node* ahead = nodes[i + kNodesAhead]) {
            ahead->prefetchMovedLines();
            if (accumulators) prefetchAccumulators(ahead, moments);
        }
    MovingNode m;
    Node* node = nodes[i];
    if (node == nullptr) return m;
    m.flags = node->flags();
    if (!beginMove(node, m.flags, s)) return m;
    m.node = node;
    m.massTerm = s.materials[node->materialIndex()][LatticeMaterialParameters::NodeMass];
    m.rf = node->resolutionFactor();
    if (withK) m.k = dt / (s.massScale * m.massTerm * m.rf);
    return m;
}

// The factors of a move that depend on the node's mass term and resolution factor alone: k of
// MovingNode, its rotational counterpart and the node's weight.  The nodes of a chunk mostly
// share both, so the factors of the last pair are kept and reused (the same operations on the
// same operands give the same bits), which saves two divisions a node.
class MoveFactors {
public:
    struct Values {
        double k = 0.0;
        double kr = 0.0;
        double weight = 0.0;
    };
    MoveFactors(double dt, double massScale, double rotationalInertia, double g)
        : dt_(dt), massScale_(massScale), rotationalInertia_(rotationalInertia), g_(g) {}
    [[gnu::always_inline]] const Values& of(double massTerm, double rf) {
        const auto massBits = std::bit_cast<std::uint64_t>(massTerm);
        const auto rfBits = std::bit_cast<std::uint64_t>(rf);
        if (massBits == massBits_ && rfBits == rfBits_ && valid_) [[likely]]
            return values_;
        values_.k = dt_ / (massScale_ * massTerm * rf);
        values_.kr = dt_ / (rotationalInertia_ * rf * massTerm * rf);
        values_.weight = -g_ * massTerm * rf * rf * rf;
        massBits_ = massBits;
        rfBits_ = rfBits;
        valid_ = true;
        return values_;
    }

private:
    double dt_, massScale_, rotationalInertia_, g_;
    std::uint64_t massBits_ = 0;
    std::uint64_t rfBits_ = 0;
    bool valid_ = false;
    Values values_;
};

// The accumulators start the next step with the loads that do not come from springs: the
// platen loads the node carries, and its weight.
[[gnu::always_inline]] inline void restartLoads(kavoro::Accumulator* force, std::uint64_t flags,
                                                const NodeMotionSettings& s, bool platens, double weight,
                                                WeightSum& gravityLoad) {
    for (int a = 0; a < 3; ++a) clearSum(force[a]);
    if (platens) {
        if ((flags & nodeflags::kPlatenLoad0) != 0) force[0].accumulate(s.platenLoads[0]);
        if ((flags & nodeflags::kPlatenLoad1) != 0) force[0].accumulate(s.platenLoads[1]);
        if ((flags & nodeflags::kPlatenLoad2) != 0) force[1].accumulate(s.platenLoads[2]);
        if ((flags & nodeflags::kPlatenLoad3) != 0) force[1].accumulate(s.platenLoads[3]);
    }
    gravityLoad.put(force[2], weight);
}

static_assert(nodeflags::kFixedVelocityY == nodeflags::kFixedVelocityX << 1 &&
              nodeflags::kFixedVelocityZ == nodeflags::kFixedVelocityX << 2);
constexpr int kFixedShift = std::countr_zero(nodeflags::kFixedVelocityX);

// The motion of moveNodeChunk with x and y as a pair and z alone.
void moveNodesInPairs(Node* const* nodes, std::int64_t first, std::int64_t end, const NodeMotionSettings& s,
                      kavoro::Accumulator& reaction) {
    const double dt = s.dt;
    const bool sourceActive = s.sourceNodeCount != 0;
    const bool platens = sourceActive && s.platenSwitch != 0.0;
    // A loading plane carries the model: its reaction is what the run measures, so gravity
    // would only bias it.
    const double g = sourceActive ? 0.0 : s.gravity;
    const double rotationalInertia = 0.1 * s.resolution * s.resolution * s.massScale;
    // The chunk's reactions are summed here and added to the thread's slot once: the slots of
    // the threads lie side by side, and a write per node would pull their line from thread to
    // thread.  Both are sums of the same quantum, so the total is the same bit for bit.
    kavoro::Accumulator chunkReaction;
    bool anyReaction = false;
    WeightSum gravityLoad;
    const Pair dtPair = pair::both(dt);
    const Pair boxMinXY = pair::load(&s.boxMin[0]);
    const Pair boxMaxXY = pair::load(&s.boxMax[0]);
    // The box test in pairs: z in the low lane, the high lane inside any box.
    const Pair boxMinZ = Pair{s.boxMin[2], 0.0};
    const Pair boxMaxZ = Pair{s.boxMax[2], 0.0};

    for (std::int64_t i = first; i < end; ++i) {
        const MovingNode moving = nodeToMove(nodes, i, end, s, dt, true, s.rotationalDof);
        Node* node = moving.node;
        if (node == nullptr) continue;
        const std::uint64_t flags = moving.flags;
        const double massTerm = moving.massTerm;
        const double rf = moving.rf;
        const double k = moving.k;
        kavoro::Accumulator* force = node->forceAccumulators();
        double* v = &node->velocity()[0];
        Pair fxy, fz;
        sumsAsPairs(force, fxy, fz);
        // A component with a fixed velocity keeps it; the fixed-z ones report their reaction.
        const std::uint64_t fixed = flags >> kFixedShift;
        const Mask fixedXY = Mask{-static_cast<std::int64_t>(fixed & 1), -static_cast<std::int64_t>((fixed >> 1) & 1)};
        const Pair vxy = pair::load(v);
        const Pair vz = pair::loadOne(v + 2);
        Pair newXY = pair::select(fixedXY, vxy, vxy + dampedForce(fxy, vxy) * pair::both(k));
        Pair newZ = vz + dampedForce(fz, vz) * pair::both(k);
        if ((fixed & 4) != 0) {
            newZ = vz;
            chunkReaction.accumulate(std::fabs(fz[0]));
            anyReaction = true;
        }

        if (s.positionUpdate) {
            double* p = &node->writablePosition()[0];
            Pair pxy = pair::load(p) + dtPair * newXY;
            Pair pz = pair::loadOne(p + 2) + dtPair * newZ;
            const Mask outside = (pxy < boxMinXY) | (pxy > boxMaxXY) | (pz < boxMinZ) | (pz > boxMaxZ);
            if ((outside[0] | outside[1]) != 0) [[unlikely]] {
                double pa[3] = {pxy[0], pxy[1], pz[0]};
                double va[3] = {newXY[0], newXY[1], newZ[0]};
                for (int a = 0; a < 3; ++a) confine(pa[a], va[a], a, s);
                pxy = Pair{pa[0], pa[1]};
                pz = Pair{pa[2], 0.0};
                newXY = Pair{va[0], va[1]};
                newZ = Pair{va[2], 0.0};
            }
            pair::store(p, pxy);
            p[2] = pz[0];
        }
        pair::store(v, newXY);
        v[2] = newZ[0];

        restartLoads(force, flags, s, platens, -g * massTerm * rf * rf * rf, gravityLoad);

        const Pair stepXY = newXY * dtPair;
        const Pair stepZ = newZ * dtPair;
        double* d = &node->displacement()[0];
        pair::store(d, pair::load(d) + stepXY);
        d[2] += stepZ[0];
        double* t = &node->totalDisplacement()[0];
        pair::store(t, pair::load(t) + stepXY);
        t[2] += stepZ[0];

        if (s.rotationalDof) {
            kavoro::Accumulator* moment = node->momentAccumulators();
            double* w = &node->angularVelocity()[0];
            if (node->rotationLocked()) {
                pair::store(w, pair::both(0.0));
                w[2] = 0.0;
            } else {
                const double kr = dt / (rotationalInertia * rf * massTerm * rf);
                Pair mxy, mz;
                sumsAsPairs(moment, mxy, mz);
                const Pair wxy = pair::load(w);
                const Pair wz = pair::loadOne(w + 2);
                pair::store(w, wxy + dampedForce(mxy, wxy) * pair::both(kr));
                w[2] = (wz + dampedForce(mz, wz) * pair::both(kr))[0];
            }
            for (int a = 0; a < 3; ++a) clearSum(moment[a]);
        }
    }
    if (anyReaction) reaction.accumulate(chunkReaction);
}

// Four lanes of doubles: a node's x, y and z in lanes 0 to 2, lane 3 unused.  Loads of four
// lanes read the double after a vector, which in a node is always another of its members.
using Quad = __m256d;

[[gnu::target("avx"), gnu::always_inline]] inline Quad loadQuad(const double* p) { return _mm256_loadu_pd(p); }
// The three doubles at p, lane 3 zero: for the last vector of a node, which no member follows.
[[gnu::target("avx"), gnu::always_inline]] inline Quad loadThree(const double* p) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_load_sd(p + 2), 1);
}
// Stores lanes 0 to 2 at p, leaving the double after them.
[[gnu::target("avx"), gnu::always_inline]] inline void storeThree(double* p, Quad v) {
    _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
    _mm_store_sd(p + 2, _mm256_extractf128_pd(v, 1));
}
// Stores lanes 0 to 2 at p (on 8 bytes) past the cache; the caller fences.
[[gnu::target("avx"), gnu::always_inline]] inline void streamThree(double* p, Quad v) {
    const __m128d low = _mm256_castpd256_pd128(v);
    auto* to = reinterpret_cast<long long*>(p);
    _mm_stream_si64(to, _mm_cvtsi128_si64(_mm_castpd_si128(low)));
    _mm_stream_si64(to + 1, _mm_cvtsi128_si64(_mm_castpd_si128(_mm_unpackhi_pd(low, low))));
    _mm_stream_si64(to + 2, _mm_cvtsi128_si64(_mm_castpd_si128(_mm256_extractf128_pd(v, 1))));
}
// Writes the state of a node the motion moved (never a removed core) into its entry of the
// copy of the node states, from the values the move stored in the node, lane for lane.
template <class State>
[[gnu::target("avx"), gnu::always_inline]] inline void writeMovedState(State& state, Quad position, Quad velocity,
                                                                      Quad spin, bool pastCache) {
    if (pastCache) {
        streamThree(&state.position[0], position);
        streamThree(&state.velocity[0], velocity);
        if constexpr (std::is_same_v<State, IntactSpringArrays::RotatingNodeState>)
            streamThree(&state.angularVelocity[0], spin);
    } else {
        storeThree(&state.position[0], position);
        storeThree(&state.velocity[0], velocity);
        if constexpr (std::is_same_v<State, IntactSpringArrays::RotatingNodeState>)
            storeThree(&state.angularVelocity[0], spin);
    }
}
[[gnu::target("avx"), gnu::always_inline]] inline Quad sumsAsQuad(const kavoro::Accumulator* sums) {
    return _mm256_setr_pd(sums[0].toDouble(), sums[1].toDouble(), sums[2].toDouble(), 0.0);
}

// What sum holds once it has taken the term x (sum.accumulate(x), then sum.toDouble()), for a
// sum that the caller empties after reading it.  An empty sum takes a term of 2^53 up to 2^127
// units exactly (the term is a whole number of units, and within the range), so it then holds x
// itself: x is returned and the sum is left empty instead of filled and read back.
[[gnu::always_inline]] inline double sumWithTerm(kavoro::Accumulator& sum, double x) {
    if ((sum.rawHigh() | static_cast<std::int64_t>(sum.rawLow())) == 0) {
        const double units =
            std::fabs(x) * std::bit_cast<double>(static_cast<std::uint64_t>(1023 + sum.shift()) << 52);
        if (units >= 0x1p53 && units < 0x1p127) return x;
    }
    sum.accumulate(x);
    return sum.toDouble();
}
// sumsAsQuad of sums after each has taken its term of terms[0 .. 2] (sumWithTerm).
[[gnu::target("avx"), gnu::always_inline]] inline Quad sumsWithTermsAsQuad(kavoro::Accumulator* sums,
                                                                             const double* terms) {
    return _mm256_setr_pd(sumWithTerm(sums[0], terms[0]), sumWithTerm(sums[1], terms[1]),
                          sumWithTerm(sums[2], terms[2]), 0.0);
}
// sumsWithTermsAsQuad of three accumulators of the default quantum, empty but for the third,
// which holds held (a value of whole units of the quantum), in four lanes, into sums; false,
// leaving sums, for terms that the shortcut does not cover.  Each accumulator takes its term
// rounded to the quantum (ties to even, as the accumulator's conversion rounds it, and as
// a whole number of units it is exact in a double) and then holds the sum of two values of
// whole units, which toDouble rounds correctly; the addition of the two doubles rounds the same
// exact sum correctly too, so it gives the same bits.  Rounded in a double, a term of no units
// is -0 for a negative one; the addition of the held value, +0 or a non-zero one, makes it the
// 0 the accumulator gives.  Covered are the
// terms and held values below 2^126 units: their sums stay within the accumulator's range, so
// nothing saturates (NaN fails the test).  terms lie on 32 bytes, and terms[3] is zero, as is
// lane 3 of the sums.
[[gnu::target("avx"), gnu::always_inline]] inline bool roundedTermsAsQuad(const double* terms, double held,
                                                                          Quad defaultScale, Quad quantum,
                                                                          Quad& sums) {
    const Quad magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const Quad limit = _mm256_set1_pd(0x1p126);
    const Quad scaled = _mm256_mul_pd(_mm256_load_pd(terms), defaultScale);
    const Quad heldValue = _mm256_setr_pd(0.0, 0.0, held, 0.0);
    const Quad covered =
        _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(scaled, magnitude), limit, _CMP_LT_OQ),
                      _mm256_cmp_pd(_mm256_and_pd(_mm256_mul_pd(heldValue, defaultScale), magnitude), limit,
                                    _CMP_LT_OQ));
    if (_mm256_movemask_pd(covered) != 15) return false;
    const Quad units = _mm256_round_pd(scaled, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    sums = _mm256_add_pd(_mm256_mul_pd(units, quantum), heldValue);
    return true;
}
// Adds terms[0 .. 2] to sums, as the gather adds a node's spring sums.
[[gnu::always_inline]] inline void addTerms(kavoro::Accumulator* sums, const double* terms) {
    for (int a = 0; a < 3; ++a) sums[a].accumulate(terms[a]);
}
// Magnitudes of terms in units of the default quantum of an accumulator.
[[gnu::target("avx"), gnu::always_inline]] inline Quad unitsOf(Quad terms, Quad defaultScale) {
    return _mm256_mul_pd(_mm256_and_pd(terms, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff))),
                         defaultScale);
}
// True when terms[0 .. 2] all round to no unit of the default quantum, so that adding them
// leaves empty sums of that quantum empty.  NaN is never such a term.
[[gnu::target("avx"), gnu::always_inline]] inline bool termsAddNothing(const double* terms, Quad defaultScale) {
    const Quad small = _mm256_cmp_pd(unitsOf(_mm256_load_pd(terms), defaultScale), _mm256_set1_pd(0.5), _CMP_LE_OQ);
    return (_mm256_movemask_pd(small) & 7) == 7;
}
// The lanes of b where mask is set, of a elsewhere: the blend instruction itself.  Written out,
// since the compiler would otherwise test the mask's lanes one by one (the processor has no
// comparison of 64-bit integers in four lanes, which it would read the mask with).
[[gnu::target("avx"), gnu::always_inline]] inline Quad blend(Quad a, Quad b, Quad mask) {
    Quad r;
    asm("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(a), "x"(b), "x"(mask));
    return r;
}
// dampedForce in four lanes: each lane is what the scalar formula computes.
[[gnu::target("avx"), gnu::always_inline]] inline Quad dampedForceQuad(Quad force, Quad velocity) {
    const Quad magnitude = _mm256_and_pd(force, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff)));
    const Quad cut = _mm256_mul_pd(_mm256_set1_pd(kLocalDamping), magnitude);
    const Quad zero = _mm256_setzero_pd();
    const Quad moving = _mm256_cmp_pd(velocity, zero, _CMP_GT_OQ);
    const Quad back = _mm256_cmp_pd(velocity, zero, _CMP_LT_OQ);
    const Quad opposed = blend(force, _mm256_add_pd(force, cut), back);
    return blend(opposed, _mm256_sub_pd(force, cut), moving);
}

// Per combination of fixed x, y and z velocities (bits 0 to 2), the lanes that keep theirs.
alignas(32) constexpr std::int64_t kFixedLanes[8][4] = {
    {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},
    {0, 0, -1, 0},  {-1, 0, -1, 0},  {0, -1, -1, 0},  {-1, -1, -1, 0}};

// moveNodesInPairs with x, y and z in one register of four lanes: the same operations on the
// same operands, so the same bits.  With springSums, each node first takes its spring sums
// from there (SpringForceGather::sumNodes from first on), as if they had been added to its
// accumulators before the move: a node that moves reads its sums with them and then empties
// them, and a node that does not move, or whose moments the move leaves, keeps them added.
// Built twice, with and without spring sums (kSums), so that the motion of nodes whose sums
// are in their accumulators tests nothing for them.
//
// With spring sums, a node that the motion restarts with its weight alone (no platen load)
// is marked with the generation of the weights (Node::noteRestartedAccumulators), and until
// something writes its accumulators, or the weights change, its move takes the sums alone
// and leaves the accumulators' lines untouched: they hold what the restart would put there
// again, so the move reads copies of them made in registers (the same bits), and skips the
// restart.
//
// With a State (not void), the move also writes the state every node of the chunk is left with
// into states (the node array's order), the bits IntactSpringArrays::refreshNodeStates would
// copy before the next step, past the cache with pastCache: a moved node's from the registers
// it stores in the node, null entries and the nodes that do not move from the node as the
// refresh reads it.  The motion's writes of positions and velocities then go uncounted, the
// caller settling the nodes' motion state once the copy is whole; without one they are counted
// for the chunk.
template <bool kSums, class State>
[[gnu::target("avx")]] void moveNodesInQuads(Node* const* nodes, std::int64_t first, std::int64_t end,
                                             const NodeMotionSettings& s, kavoro::Accumulator& reaction,
                                             const double* springSums, State* states = nullptr,
                                             bool pastCache = false) {
    constexpr bool kCopy = !std::is_void_v<State>;
    const auto copyState = [states, pastCache](std::int64_t i, const Node* node) {
        if constexpr (kCopy) {
            if (pastCache)
                IntactSpringArrays::copyNodeState<State, true>(states[i], node);
            else
                IntactSpringArrays::copyNodeState<State, false>(states[i], node);
        }
    };
    if constexpr (!kCopy) Node::noteMotionStateWrite();
    if (s.positionUpdate) Node::notePositionWrite();
    const double dt = s.dt;
    const bool sourceActive = s.sourceNodeCount != 0;
    const bool platens = sourceActive && s.platenSwitch != 0.0;
    const double g = sourceActive ? 0.0 : s.gravity;
    const double rotationalInertia = 0.1 * s.resolution * s.resolution * s.massScale;
    kavoro::Accumulator chunkReaction;
    bool anyReaction = false;
    WeightSum gravityLoad;
    const Quad dtQuad = _mm256_set1_pd(dt);
    // Lane 3 lies inside any box.
    const Quad boxMin = _mm256_setr_pd(s.boxMin[0], s.boxMin[1], s.boxMin[2], -HUGE_VAL);
    const Quad boxMax = _mm256_setr_pd(s.boxMax[0], s.boxMax[1], s.boxMax[2], HUGE_VAL);
    const Quad defaultScale = _mm256_set1_pd(
        std::bit_cast<double>(static_cast<std::uint64_t>(1023 + kavoro::Accumulator().shift()) << 52));
    // One unit of that quantum (exact: a power of two).
    const Quad quantum = _mm256_div_pd(_mm256_set1_pd(1.0), defaultScale);
    MoveFactors moveFactors(dt, s.massScale, rotationalInertia, g);
    constexpr std::uint64_t kPlatenFlags =
        nodeflags::kPlatenLoad0 | nodeflags::kPlatenLoad1 | nodeflags::kPlatenLoad2 | nodeflags::kPlatenLoad3;
    const std::uint64_t platenFlags = platens ? kPlatenFlags : 0;
    // Whether the last node moved had its accumulators read: the nodes of a run mostly share
    // their lot, so the accumulators of the node ahead are asked for only after such a node.
    bool accumulatorsRead = true;

    for (std::int64_t i = first; i < end; ++i) {
        // The copy's lines are asked for ahead, for writing (unless written past the cache):
        // its stores come between the node's, which would otherwise wait for them.
        if constexpr (kCopy)
            if (!pastCache && i + kStatesAhead < end) __builtin_prefetch(states + i + kStatesAhead, 1);
        // A motion with spring sums adds to or empties the moments of every node it reads.
        const MovingNode moving =
            nodeToMove(nodes, i, end, s, dt, !kSums || accumulatorsRead, kSums || s.rotationalDof, false);
        Node* node = moving.node;
        const double* terms =
            kSums ? springSums + SpringForceGather::kSumDoubles * (i - first) : nullptr;
        if (node == nullptr) {
            if (kSums && nodes[i] != nullptr) {
                addTerms(nodes[i]->forceAccumulators(), terms);
                addTerms(nodes[i]->momentAccumulators(), terms + 4);
            }
            copyState(i, nodes[i]);
            continue;
        }
        const std::uint64_t flags = moving.flags;
        const double massTerm = moving.massTerm;
        const double rf = moving.rf;
        const MoveFactors::Values& factors = moveFactors.of(massTerm, rf);
        const double k = factors.k;
        const double weight = factors.weight;
        // The accumulators hold the restart of an earlier motion with this motion's weights,
        // and this restart adds no platen load: the node's sums are those of the copies.
        const bool restarted = kSums && s.restartGeneration != 0 && node->restartMark() == s.restartGeneration &&
                               (flags & platenFlags) == 0;
        if constexpr (kSums) accumulatorsRead = !restarted;
        kavoro::Accumulator* force = restarted ? nullptr : node->forceAccumulators();
        double* v = &node->movedVelocity()[0];
        Quad f;
        if (!kSums) {
            f = sumsAsQuad(force);
        } else if (restarted) {
            if (!roundedTermsAsQuad(terms, gravityLoad.valueOf(weight), defaultScale, quantum, f)) [[unlikely]] {
                kavoro::Accumulator copies[3];
                gravityLoad.put(copies[2], weight);
                f = sumsWithTermsAsQuad(copies, terms);
            }
        } else {
            f = sumsWithTermsAsQuad(force, terms);
        }
        const std::uint64_t fixed = (flags >> kFixedShift) & 7;
        const Quad velocity = loadQuad(v);
        const Quad moved = _mm256_add_pd(velocity, _mm256_mul_pd(dampedForceQuad(f, velocity), _mm256_set1_pd(k)));
        Quad newV = blend(moved, velocity, _mm256_load_pd(reinterpret_cast<const double*>(kFixedLanes[fixed])));
        if ((fixed & 4) != 0) {
            chunkReaction.accumulate(std::fabs(_mm_cvtsd_f64(_mm256_extractf128_pd(f, 1))));
            anyReaction = true;
        }

        // The node's position and spin as the move leaves them, for the copy.
        Quad newPosition;
        Quad newSpin = _mm256_setzero_pd();
        if (s.positionUpdate) {
            double* p = &node->movedPosition()[0];
            Quad position = _mm256_add_pd(loadQuad(p), _mm256_mul_pd(dtQuad, newV));
            const Quad outside = _mm256_or_pd(_mm256_cmp_pd(position, boxMin, _CMP_LT_OQ),
                                              _mm256_cmp_pd(position, boxMax, _CMP_GT_OQ));
            if (_mm256_movemask_pd(outside) != 0) [[unlikely]] {
                alignas(32) double pa[4];
                alignas(32) double va[4];
                _mm256_store_pd(pa, position);
                _mm256_store_pd(va, newV);
                for (int a = 0; a < 3; ++a) confine(pa[a], va[a], a, s);
                position = _mm256_load_pd(pa);
                newV = _mm256_load_pd(va);
            }
            storeThree(p, position);
            newPosition = position;
        } else {
            newPosition = loadQuad(&node->movedPosition()[0]);
        }
        storeThree(v, newV);

        if (!restarted) restartLoads(force, flags, s, platens, weight, gravityLoad);

        const Quad step = _mm256_mul_pd(newV, dtQuad);
        double* d = &node->displacement()[0];
        storeThree(d, _mm256_add_pd(loadQuad(d), step));
        double* t = &node->totalDisplacement()[0];
        storeThree(t, _mm256_add_pd(loadThree(t), step));

        if (s.rotationalDof) {
            kavoro::Accumulator* moment = restarted ? nullptr : node->momentAccumulators();
            double* w = &node->movedAngularVelocity()[0];
            if (node->rotationLocked()) {
                storeThree(w, _mm256_setzero_pd());
            } else {
                const double kr = factors.kr;
                const Quad spin = loadQuad(w);
                Quad m;
                if (!kSums) {
                    m = sumsAsQuad(moment);
                } else if (restarted) {
                    if (!roundedTermsAsQuad(terms + 4, 0.0, defaultScale, quantum, m)) [[unlikely]] {
                        kavoro::Accumulator empty[3];
                        m = sumsWithTermsAsQuad(empty, terms + 4);
                    }
                } else {
                    m = sumsWithTermsAsQuad(moment, terms + 4);
                }
                newSpin = _mm256_add_pd(spin, _mm256_mul_pd(dampedForceQuad(m, spin), _mm256_set1_pd(kr)));
                storeThree(w, newSpin);
            }
            // A marked node's moments are empty already.
            if (!restarted)
                for (int a = 0; a < 3; ++a) clearSum(moment[a]);
        } else if (kSums) {
            // Moments that the move leaves keep their terms added; the empty ones of a marked
            // node stay so when the terms add nothing, and lose the mark when they do.
            if (!restarted || !termsAddNothing(terms + 4, defaultScale))
                addTerms(node->momentAccumulators(), terms + 4);
        }
        // (The accessors have cleared the mark of a node restarted here.)
        if (kSums && !restarted && (flags & platenFlags) == 0) node->noteRestartedAccumulators(s.restartGeneration);
        if constexpr (kCopy) writeMovedState(states[i], newPosition, newV, newSpin, pastCache);
    }
    if (anyReaction) reaction.accumulate(chunkReaction);
}

} // namespace

std::uint8_t RestartRecord::generationFor(double gravity, const LatticeMaterialParameters& materials,
                                          Node* const* nodes, std::int64_t nodeCount) {
    const std::uint64_t gravityBits = std::bit_cast<std::uint64_t>(gravity);
    const std::uint64_t keyWrites = Node::keyWrites();
    bool same = generation_ != 0 && gravityBits == gravityBits_ && keyWrites == keyWrites_ &&
                nodeMasses_.size() == static_cast<std::size_t>(materials.count());
    for (int i = 0; same && i < materials.count(); ++i)
        same = std::bit_cast<std::uint64_t>(materials.row(i)[LatticeMaterialParameters::NodeMass]) ==
               std::bit_cast<std::uint64_t>(nodeMasses_[static_cast<std::size_t>(i)]);
    if (same) return generation_;
    gravityBits_ = gravityBits;
    keyWrites_ = keyWrites;
    nodeMasses_.clear();
    for (int i = 0; i < materials.count(); ++i)
        nodeMasses_.push_back(materials.row(i)[LatticeMaterialParameters::NodeMass]);
    if (++generation_ == 0) {
        // A mark of 255 generations ago would pass for a current one.
        for (std::int64_t i = 0; i < nodeCount; ++i)
            if (nodes[i] != nullptr) nodes[i]->clearRestartMark();
        generation_ = 1;
    }
    return generation_;
}

bool motionInQuads() { return motionInQuads_.load(std::memory_order_relaxed); }

bool motionInSpringLoop() { return motionInSpringLoop_.load(std::memory_order_relaxed); }

void setMotionInSpringLoop(bool on) { motionInSpringLoop_.store(on, std::memory_order_relaxed); }

void setMotionInQuads(bool on) {
    motionInQuads_.store(on && IntactSpringArrays::avxAvailable(), std::memory_order_relaxed);
}

void moveNodeChunk(Node* const* nodes, std::int64_t first, std::int64_t end, const NodeMotionSettings& s,
                   kavoro::Accumulator& reaction) {
    if (motionInQuads())
        moveNodesInQuads<false, void>(nodes, first, end, s, reaction, nullptr);
    else
        moveNodesInPairs(nodes, first, end, s, reaction);
}

namespace {

// Moves nodes[first, end) in four lanes under their spring sums (kSumDoubles a node from
// sums), writing their entries of copy when the motion writes one.
void moveUnderSums(Node* const* nodes, std::int64_t first, std::int64_t end, const NodeMotionSettings& s,
                   kavoro::Accumulator& reaction, const double* sums, const IntactSpringArrays::MotionCopy& copy) {
    if (copy.rotatingStates != nullptr)
        moveNodesInQuads<true>(nodes, first, end, s, reaction, sums, copy.rotatingStates, copy.pastCache);
    else if (copy.states != nullptr)
        moveNodesInQuads<true>(nodes, first, end, s, reaction, sums, copy.states, copy.pastCache);
    else
        moveNodesInQuads<true, void>(nodes, first, end, s, reaction, sums);
}

} // namespace

void Lattice::motion(Global& global) { motion(global, nodes_.size(), {}); }

NodeMotionSettings Lattice::motionSettings(Global& global) {
    if (!source_) source_ = std::make_unique<SourcePlane>();
    const DriverValues& values = global.values();
    NodeMotionSettings s;
    s.dt = timestep_;
    s.massScale = values.timeStepRatioSquared;
    s.gravity = values.gravity;
    s.resolution = global.getResolution();
    s.restitution = values.latticeConstants[kRestitutionConstant];
    s.looseNodeCriterion = global.getLooseNodeCriterion();
    s.rotationalDof = rotationalDof_;
    s.positionUpdate = motionControls_.positionUpdate;
    s.platenSwitch = motionControls_.platenSwitch;
    s.platenLoads = motionControls_.platenLoads;
    s.boxMin = values.modelBoxMin;
    s.boxMax = values.modelBoxMax;
    s.sourceNodeCount = source_->nodeCount;
    s.materials = materialParameters_.count() > 0 ? &materialParameters_.row(0) : nullptr;
    s.restartGeneration = restartRecord_.generationFor(s.sourceNodeCount != 0 ? 0.0 : s.gravity, materialParameters_,
                                                       nodes_.data(), nodes_.size());
    return s;
}

bool Lattice::beginLoopMotion(Global& global) {
    SpringForceGather* gather = activeForceGather_;
    if (gather == nullptr || !gather->sumsDirectly() || !gather->sumsEveryRow(nodes_.size()) || !motionInQuads() ||
        !intactArrays_)
        return false;
    // The copy the motion writes (the one this step's loop reads): a node's entry is written
    // once the loop is done with it.  Without one the motion goes its own way after the loop.
    const IntactSpringArrays::MotionCopy copy = intactArrays_->beginMotionCopy(nodes_, rotationalDof_, true);
    if (!copy) return false;
    if (!loopMotion_) loopMotion_ = std::make_unique<SpringLoopMotion>();
    SpringLoopMotion& loop = *loopMotion_;
    const auto nodeCount = static_cast<std::int64_t>(nodes_.size());
    if (loop.build != gather->buildCount() || loop.nodeCount != nodeCount) {
        // The last spring of each row by the list's ends, and the nodes in that order (those
        // of the same last spring, and those without springs, in node order).
        const std::uint32_t* ends = gather->ends();
        const auto springCount = static_cast<std::uint32_t>(springs_.size());
        loop.rowEnd.assign(static_cast<std::size_t>(nodeCount), 0);
        for (std::uint32_t i = 0; i < springCount; ++i)
            for (int e = 0; e < 2; ++e)
                if (const std::uint32_t node = ends[2 * std::size_t(i) + e]; node < static_cast<std::uint64_t>(nodeCount))
                    loop.rowEnd[node] = i + 1;
        loop.order.resize(static_cast<std::size_t>(nodeCount));
        std::iota(loop.order.begin(), loop.order.end(), std::uint32_t(0));
        std::stable_sort(loop.order.begin(), loop.order.end(),
                         [&loop](std::uint32_t a, std::uint32_t b) { return loop.rowEnd[a] < loop.rowEnd[b]; });
        loop.build = gather->buildCount();
        loop.nodeCount = nodeCount;
    }
    loop.settings = motionSettings(global);
    loop.copy = copy;
    loop.reaction = kavoro::Accumulator();
    loop.next = 0;
    loop.active = true;
    loop.holding = false;
    return true;
}

void Lattice::moveLoopNodes(SpringLoopMotion& loop, const SpringForceGather& gather, std::int64_t end) {
    Node* const* nodes = nodes_.data();
    const std::size_t count = loop.order.size();
    // A node is done with once its row ends at or before end.
    const auto done = [&loop, end](std::uint32_t node) {
        return static_cast<std::int64_t>(loop.rowEnd[node]) <= end;
    };
    alignas(32) double sums[SpringForceGather::kSumDoubles * kGatheredBlock];
    while (loop.next < count && done(loop.order[loop.next])) {
        // A run of neighbours in the node array, whose rows and entries of the copy lie side
        // by side, of a block of the motion's at most.
        const std::int64_t first = loop.order[loop.next++];
        std::int64_t last = first + 1;
        while (loop.next < count && loop.order[loop.next] == last && last - first < kGatheredBlock &&
               done(loop.order[loop.next])) {
            ++last;
            ++loop.next;
        }
        gather.sumNodes(nodes, first, last, sums);
        moveUnderSums(nodes, first, last, loop.settings, loop.reaction, sums, loop.copy);
    }
}

void Lattice::loopMotionUpTo(std::int64_t end) {
    SpringLoopMotion& loop = *loopMotion_;
    if (loop.holding) return;
    // What the loop leaves to the breakage decision or to the gather's later sums (a candidate,
    // a late or a stray term, a queued loss of intact springs) changes the sums or the
    // intact-spring counts of nodes the loop has not moved yet: from then on the step's nodes
    // wait for the motion.
    bool hold = activeForceGather_->holdsLateTerms();
    for (const BrokenSpringList& list : brokenLists_) hold = hold || !list.empty();
    for (const std::vector<Node*>& queue : pendingIntactLosses_) hold = hold || !queue.empty();
    for (const std::vector<PendingCrackJoint>& queue : pendingCrackJoints_) hold = hold || !queue.empty();
    if (hold) {
        loop.holding = true;
        return;
    }
    const std::size_t before = loop.next;
    moveLoopNodes(loop, *activeForceGather_, end);
    nodesMovedInSpringLoop_ += static_cast<std::int64_t>(loop.next - before);
}

void Lattice::motion(Global& global, std::int64_t splitAt, const std::function<void()>& between,
                     const std::function<void()>& beside) {
    if (loopMotion_ && loopMotion_->active) {
        // The spring loop moved its nodes as it went: the others move now, in the same order,
        // their sums complete once the breakage decision is done.
        SpringLoopMotion& loop = *loopMotion_;
        loop.active = false;
        if (const SpringForceGather* gather = std::exchange(pendingForceGather_, nullptr))
            moveLoopNodes(loop, *gather, std::numeric_limits<std::int64_t>::max());
        if (loop.copy.pastCache) _mm_sfence();
        intactArrays_->endMotionCopy(nodes_);
        source_->reaction = loop.reaction;
        if (source_->nodeCount != 0) source_->load = 0.5 * loop.reaction.toDouble();
        if (beside) beside();
        if (between) between();
        return;
    }
    const NodeMotionSettings s = motionSettings(global);

    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    const std::size_t threads = (pool != nullptr ? pool->services().size() : 0) + 1;
    // One slot per thread index: each thread adds only to its own, so no lock is needed, and
    // up to 32 threads the slots live on the stack.  Each node's reaction is added in fixed
    // point, so the total does not depend on how the nodes were split among the threads.
    kavoro::FArray<kavoro::Accumulator> sums(threads);
    Node* const* nodes = nodes_.data();
    // The node sums of the force-displacement step, when it left them to this loop: a chunk's
    // nodes take them just before they move, a block at a time, so that the block's nodes are
    // still in the cache when they move.  Every node is summed and moved once whatever the
    // blocks, and the reactions of the blocks add up exactly, so the blocks change no result.
    const SpringForceGather* gather = std::exchange(pendingForceGather_, nullptr);
    // A motion that takes the sums in four lanes writes the copy of the node states that the
    // intact springs of the next step read, when the step before kept one: the next step then
    // skips its copy while nothing else writes the nodes in between.
    IntactSpringArrays::MotionCopy copy;
    if (intactArrays_)
        copy = intactArrays_->beginMotionCopy(nodes_, rotationalDof_, gather != nullptr && motionInQuads());
    // Over several processes the nodes from ownEnd on are copies of other processes' nodes:
    // they move under their owners' sums, and their reactions are their owners' to count.
    const NodeArray::Position ownEnd = std::clamp<NodeArray::Position>(ownNodeEnd(), 0, nodes_.size());
    const auto pass = [&s, nodes, &sums, gather, copy, ownEnd](NodeArray::Position first, NodeArray::Position end,
                                                               int index, int) {
        kavoro::Accumulator& reaction = sums[static_cast<std::size_t>(index)];
        kavoro::Accumulator copies;  // the reactions of the copies, dropped
        // move(a, b, sum) over [from, to), the own nodes adding to reaction.
        const auto split = [ownEnd, &reaction, &copies](NodeArray::Position from, NodeArray::Position to,
                                                         const auto& move) {
            const NodeArray::Position mid = std::clamp(ownEnd, from, to);
            if (mid > from) move(from, mid, reaction);
            if (to > mid) move(mid, to, copies);
        };
        const auto plain = [nodes, &s](NodeArray::Position a, NodeArray::Position b, kavoro::Accumulator& sum) {
            moveNodeChunk(nodes, a, b, s, sum);
        };
        if (gather == nullptr) {
            split(first, end, plain);
            return;
        }
        if (!motionInQuads()) {
            for (NodeArray::Position block = first; block < end; block += kGatheredBlock) {
                const NodeArray::Position blockEnd = std::min(end, block + kGatheredBlock);
                gather->gatherNodes(nodes, block, blockEnd);
                split(block, blockEnd, plain);
            }
            return;
        }
        // In four lanes the block's sums go through a small array instead of the nodes'
        // accumulators: a node that moves reads its sums straight from there (the accumulators
        // would only take them to hand them back before the move empties them).
        alignas(32) double springSums[SpringForceGather::kSumDoubles * kGatheredBlock];
        for (NodeArray::Position block = first; block < end; block += kGatheredBlock) {
            const NodeArray::Position blockEnd = std::min(end, block + kGatheredBlock);
            gather->sumNodes(nodes, block, blockEnd, springSums);
            split(block, blockEnd,
                  [nodes, &s, &springSums, &copy, block](NodeArray::Position a, NodeArray::Position b,
                                                          kavoro::Accumulator& sum) {
                      moveUnderSums(nodes, a, b, s, sum, springSums + SpringForceGather::kSumDoubles * (a - block),
                                    copy);
                  });
        }
        // The stores past the cache are ordered before the end of the chunk is reported.
        if (copy.pastCache) _mm_sfence();
    };
    // The nodes from the split on take what between() brings them (over several processes,
    // the ghosts their owners' sums) before they move; both passes write their nodes' entries
    // of the copy, so it stands for every node once the second is done.  Each pass runs the
    // loop's usual chunks that meet its nodes, cut to them, so that the threads keep the nodes
    // of their home ranges in either pass.
    const NodeArray::Position split = std::clamp<NodeArray::Position>(splitAt, 0, nodes_.size());
    nodes_.runParallelRangeBeside(0, split, pass, beside);
    if (between) between();
    nodes_.runParallelRange(split, nodes_.size(), pass);
    if (copy) intactArrays_->endMotionCopy(nodes_);

    kavoro::Accumulator total;
    for (const kavoro::Accumulator& sum : sums) total.accumulate(sum);
    source_->reaction = total;
    if (source_->nodeCount != 0) source_->load = 0.5 * total.toDouble();
}

void Lattice::completeForceGather() {
    // The nodes the spring loop moved have taken their sums; the others take theirs below
    // without moving.
    if (loopMotion_) loopMotion_->active = false;
    if (SpringForceGather* gather = std::exchange(pendingForceGather_, nullptr)) {
        Node* const* nodes = nodes_.data();
        nodes_.runParallel([gather, nodes](NodeArray::Position first, NodeArray::Position end) {
            gather->gatherNodes(nodes, first, end);
        });
    }
}

SourcePlane& Lattice::sourcePlane() {
    if (!source_) source_ = std::make_unique<SourcePlane>();
    return *source_;
}

void Lattice::resetFreeVelocities() {
    const auto n = nodes_.size();
    for (NodeArray::Position i = 0; i < n; ++i) {
        Node* node = nodes_[i];
        if (node == nullptr || node->hasFlag(nodeflags::kCoreRemoved)) continue;
        kavoro::DVect& v = node->velocity();
        if (!node->hasFlag(nodeflags::kFixedVelocityX)) v.x() = 0.0;
        if (!node->hasFlag(nodeflags::kFixedVelocityY)) v.y() = 0.0;
        if (!node->hasFlag(nodeflags::kFixedVelocityZ)) v.z() = 0.0;
    }
}

} // namespace voduzavavedur
