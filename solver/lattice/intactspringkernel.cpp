// The spring loop of a force-displacement step that sums forces by node, with the springs of
// intact rock updated from their arrays: a plain loop over spring positions whose inputs are
// the row of constants, the end nodes' kinematic state and the spring's force, pore pressure
// and temperature change.  Every other spring, and any spring a row no longer describes or
// that is found over strength, is visited the general way, which also queues the breakage
// candidates: the arithmetic below is that of the general set-up and intact kernel, term for
// term, so a spring's force is the same bit for bit whichever way it went.
//
// Two neighbouring springs that both keep their rows are computed together, spring A in the
// low and spring B in the high lane of two-double registers.  A lane's add, subtract,
// multiply, divide and square root round as the scalar operation does, and every expression
// keeps the scalar order of its operations (no reassociation, no fused multiply-add), so each
// lane gives the scalar result bit for bit.  Where the scalar code branches on a value (a
// zero length, a facet or a lattice spring) both sides are computed and each lane takes its
// own.  A pair in which either spring leaves the common way (its row dropped, a removed core,
// a candidate for breakage) writes nothing and both springs take the scalar way, A before B,
// so that visits, queued candidates and stores come in spring order as they always did.
//
// The pairs and quads read their end nodes' positions and velocities (in a step with moments,
// their angular velocities too) from the step's copy of the node states
// (IntactSpringArrays::NodeState, RotatingNodeState), taken just before the loop: one compact
// record a node in the node array's order, read by index, in place of the node's pointer and
// two lines of the node object; a spring of an end the copy marks (a removed core) takes the
// scalar way, which reads the node.
//
// On processors with AVX, four neighbouring springs that all keep their rows are computed
// together in the four lanes of four-double registers, by the same rules; a quad in which any
// spring leaves the common way writes nothing, and its two pairs take the way above in turn.

#include "driver/global.h"
#include "lattice/doublepair.h"
#include "lattice/doublequad.h"
#include "lattice/quadvect.h"
#include "lattice/intactspringarrays.h"
#include "lattice/jointlanes.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springprefetch.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace voduzavavedur {

namespace {

// The lattice constant that scales a facet's stiffness.
constexpr int kBulkStiffnessConstant = 5;

using springflags::kGeneralWay;

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// End 1 and end 2 of the spring at position s of the gather's list as one word, end 1 in the
// low half: the two neighbouring entries are read as one.
inline std::uint64_t listEnds(const std::uint32_t* ends, std::size_t s) {
    return std::uint64_t{ends[2 * s]} | std::uint64_t{ends[2 * s + 1]} << 32;
}

// The ends of spring as listEnds gives them: the spring keeps its two ends side by side, so
// they too are read as one word, and both ends are compared at once.
inline std::uint64_t springEnds(const SpringML& spring) {
    return std::uint64_t{static_cast<std::uint32_t>(spring.end1())} |
           std::uint64_t{static_cast<std::uint32_t>(spring.end2())} << 32;
}

// True while spring, at ends (listEnds) of the gather's list, still takes the intact kernel
// from its row: the spring's own fields behind the row are vouched for by its row mark,
// which every write of them clears; its general-way flags and its ends (the list is rebuilt
// for a reordered spring list) are checked here.  A spring with a row had both ends inside
// the node array when the arrays were built, whose length has not changed since (else they
// were rebuilt), and the mark keeps its ends those, so the ends index the node array.
inline bool springHoldsRow(const SpringML& spring, std::uint64_t ends) {
    return spring.rowCurrent() && (spring.flags() & kGeneralWay) == 0 && springEnds(spring) == ends;
}

// True while the end nodes n1, n2 still have the materials and resolution factors of a row's
// key.
inline bool nodesHoldRow(const Node* n1, const Node* n2, const IntactSpringArrays::NodeKey& key) {
    return n1 != nullptr && n2 != nullptr && n1->materialIndex() == key.material1 &&
           n2->materialIndex() == key.material2 && sameBits(n1->resolutionFactor(), key.resolutionFactor1) &&
           sameBits(n2->resolutionFactor(), key.resolutionFactor2);
}

// Where a loop over springs finds the values of a spring's row: by row, at hand in the cache
// or fetched ahead, or by spring position (see IntactSpringArrays).
enum class RowWay { kAtHand, kFetched, kByPosition };

// The two-lane helpers have a namespace of their own: the source is built in one unit with
// its neighbours.
namespace twolane {

// Two doubles side by side (the gather's and the motion step's pairs): lane 0 belongs to
// spring A of a pair, lane 1 to spring B.  The helpers below are inlined always: out of line,
// a pair of vectors would go through memory.
using pair::both;
using pair::Pair;

[[gnu::always_inline]] inline Pair pairOf(double a, double b) { return Pair{a, b}; }
// The doubles at a and b, each loaded straight into its lane.
[[gnu::always_inline]] inline Pair pairAt(const double& a, const double& b) {
    return _mm_loadh_pd(_mm_load_sd(&a), &b);
}

// Lane by lane: mask's lanes (all ones or all zeros, as a comparison gives them) pick a,
// the others b.
[[gnu::always_inline]] inline Pair pick(Pair mask, Pair a, Pair b) { return pair::select(pair::bits(mask), a, b); }

// Three components of two vectors, one vector per lane, with the operations of kavoro::DVect in
// its order of terms.
struct PairVect {
    Pair x, y, z;

    [[gnu::always_inline]] static PairVect of(const kavoro::DVect& a, const kavoro::DVect& b) {
        return {pairAt(a.x(), b.x()), pairAt(a.y(), b.y()), pairAt(a.z(), b.z())};
    }
    [[gnu::always_inline]] PairVect operator+(const PairVect& o) const { return {x + o.x, y + o.y, z + o.z}; }
    [[gnu::always_inline]] PairVect operator-(const PairVect& o) const { return {x - o.x, y - o.y, z - o.z}; }
    [[gnu::always_inline]] PairVect operator*(Pair s) const { return {x * s, y * s, z * s}; }
    [[gnu::always_inline]] PairVect operator/(Pair s) const { return {x / s, y / s, z / s}; }
    [[gnu::always_inline]] Pair dot(const PairVect& o) const { return x * o.x + y * o.y + z * o.z; }
    [[gnu::always_inline]] PairVect cross(const PairVect& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // sqrt(x x + y y + z z), as mag() sums it.
    [[gnu::always_inline]] Pair mag() const { return _mm_sqrt_pd(x * x + y * y + z * z); }
    [[gnu::always_inline]] kavoro::DVect lane0() const { return {x[0], y[0], z[0]}; }
    [[gnu::always_inline]] kavoro::DVect lane1() const { return {x[1], y[1], z[1]}; }
    // Writes lane 0 to a and lane 1 to b, component by component.
    [[gnu::always_inline]] void storeTo(kavoro::DVect& a, kavoro::DVect& b) const {
        _mm_storel_pd(&a.x(), x);
        _mm_storel_pd(&a.y(), y);
        _mm_storel_pd(&a.z(), z);
        _mm_storeh_pd(&b.x(), x);
        _mm_storeh_pd(&b.y(), y);
        _mm_storeh_pd(&b.z(), z);
    }
};

[[gnu::always_inline]] inline PairVect pick(Pair mask, const PairVect& a, const PairVect& b) {
    return {pick(mask, a.x, b.x), pick(mask, a.y, b.y), pick(mask, a.z, b.z)};
}

// Which lanes of a pair are facets: none, lane 0 only, lane 1 only, or both.
enum FacetLanes : int { kNoFacet = 0, kBothFacets = 3 };

// a for the facet lanes of kinds, b for the others; mask marks the facet lanes.
[[gnu::always_inline]] inline Pair byKind(int kinds, Pair mask, Pair a, Pair b) {
    if (kinds == kNoFacet) return b;
    if (kinds == kBothFacets) return a;
    return pick(mask, a, b);
}

} // namespace twolane

// The four-lane helpers, for code built for AVX only.
namespace fourlane {

using quad::all;
using quad::allLanes;
using quad::forLanes;
using quad::pick;
using quad::Quad;
using quad::QuadVect;

// p, its value hidden from the optimiser, so that what is read through it after this is read
// again from memory instead of kept in registers from before (a quad reads through more
// pointers than there are registers, and values kept would be put aside and fetched back).
template <class T>
[[gnu::always_inline]] inline T* readAgain(T* p) {
    asm("" : "+r"(p));
    return p;
}
// The same for a number.
template <class T>
    requires std::is_integral_v<T>
[[gnu::always_inline]] inline T readAgain(T v) {
    asm("" : "+r"(v));
    return v;
}

// Which lanes of a quad are facets (bit k lane k): none, all, or some.
enum FacetLanes : int { kNoFacet = 0, kAllFacets = 15 };

// a for the facet lanes of kinds, b for the others; mask marks the facet lanes.
[[gnu::always_inline, gnu::target("avx")]] inline Quad byKind(int kinds, Quad mask, Quad a, Quad b) {
    if (kinds == kNoFacet) return b;
    if (kinds == kAllFacets) return a;
    return quad::pick(mask, a, b);
}

// The mark word of a spring (bytes 8 to 15 of Spring::endsAndMarks: its flags in the low half,
// its row mark in the top byte) holds its row when, of the bits under kMarkMask, only the row
// mark is set: the test of springHoldsRow without the ends.
constexpr std::uint64_t kMarkMask = std::uint64_t{kGeneralWay} | std::uint64_t{0xff} << 56;
constexpr std::uint64_t kRowMark = std::uint64_t{1} << 56;

// springHoldsRow for the four springs of a quad, springs[k] at ends[2 k], ends[2 k + 1] of the
// gather's list: each spring's ends and marks in one 16-byte read, compared with its list
// entry and the row mark (exclusive or), the differences of the four gathered and tested at
// once under the mask of the compared bits.
[[gnu::always_inline, gnu::target("avx")]] inline bool quadHoldsRows(SpringML* const* springs,
                                                                     const std::uint32_t* ends) {
    const __m128i mark = _mm_set1_epi64x(static_cast<long long>(kRowMark));
    const __m128i ends01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends));
    const __m128i ends23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + 4));
    const auto offRow = [](const SpringML* spring, __m128i expected) __attribute__((always_inline, target("avx"))) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(spring->endsAndMarks())), expected);
    };
    const __m128i off =
        _mm_or_si128(_mm_or_si128(offRow(springs[0], _mm_unpacklo_epi64(ends01, mark)),
                                  offRow(springs[1], _mm_unpackhi_epi64(ends01, mark))),
                     _mm_or_si128(offRow(springs[2], _mm_unpacklo_epi64(ends23, mark)),
                                  offRow(springs[3], _mm_unpackhi_epi64(ends23, mark))));
    return _mm_testz_si128(off, _mm_set_epi64x(static_cast<long long>(kMarkMask), -1)) != 0;
}

// The velocities v and angular velocities w of the copied node states n[0] to n[3]: a copy
// keeps the angular velocity right after the velocity, so the six components are read as three
// pairs, (vx, vy), (vz, wx) and (wy, wz), two nodes to a load.
using RotatingNodeState = IntactSpringArrays::RotatingNodeState;
static_assert(offsetof(RotatingNodeState, angularVelocity) ==
              offsetof(RotatingNodeState, velocity) + sizeof(kavoro::DVect));
[[gnu::always_inline, gnu::target("avx")]] inline void motionOf(const RotatingNodeState* const* n, QuadVect& v,
                                                              QuadVect& w) {
    quad::twoAt(&n[0]->velocity.x(), &n[1]->velocity.x(), &n[2]->velocity.x(), &n[3]->velocity.x(), v.x, v.y);
    quad::twoAt(&n[0]->velocity.z(), &n[1]->velocity.z(), &n[2]->velocity.z(), &n[3]->velocity.z(), v.z, w.x);
    quad::twoAt(&n[0]->angularVelocity.y(), &n[1]->angularVelocity.y(), &n[2]->angularVelocity.y(),
                &n[3]->angularVelocity.y(), w.y, w.z);
}

} // namespace fourlane

using Values = IntactSpringArrays::Values;
using SharedValues = IntactSpringArrays::SharedValues;
using Facet = IntactSpringArrays::Facet;

// The rows a loop built for kWay reads, and their strength fields: for a lattice spring its
// forces, for a facet, with the values by position, the sums its face area scales.
template <RowWay kWay>
struct RowFields {
    using Row = Values;
    static constexpr double Row::*tensile = &Row::tensileStrengthForce;
    static constexpr double Row::*toughness = &Row::toughnessForce;
};
template <>
struct RowFields<RowWay::kByPosition> {
    using Row = SharedValues;
    static constexpr double Row::*tensile = &Row::tensileStrength;
    static constexpr double Row::*toughness = &Row::toughness;
};

// The step's arrays and settings, taken once per chunk of springs.
struct StepSettings {
    const std::uint32_t* ends;
    const IntactSpringArrays* arrays;
    // The rows' values with the values kept by row, else null; the rows' node keys.
    const Values* values;
    const IntactSpringArrays::NodeKey* keys;
    // With the values by position, the shared rows and the records by position, else null.
    const SharedValues* shared;
    const Facet* facets;
    // The lattice constant that scales a facet's strengths.
    double strengthFactor;
    SpringML* const* springs;
    Node* const* nodes;
    // The nodes' positions and velocities as the step's copy holds them (see
    // IntactSpringArrays::NodeState), indexed as nodes: without moments states, with them
    // rotatingStates, which hold the angular velocities too; the other is null.
    const IntactSpringArrays::NodeState* states;
    const IntactSpringArrays::RotatingNodeState* rotatingStates;
    SpringForceGather* gather;
    double dt;
    double bulkStiffness;
    int minimum;
    // The end nodes' keys are checked spring by spring (see IntactSpringArrays).
    bool checkNodeKeys;
    // Each spring's mark, general-way flags and ends are checked (see IntactSpringArrays);
    // when not, a visit reads the spring's live state alone (without thermal strain).
    bool checkSprings;
    // The pairs' slots are written past the cache (the gather's slots are too many to stay in
    // it, and the pairs of the chunk start at even positions).
    bool streamSlots;
    bool moments;
    // The gather keeps every spring's moment on end 2 this step (with moments only).
    bool keptSecondMoments;
    bool thermal;
    bool capping;
    bool subLatticeActive;
    bool valuesByPosition;

    // The values the visit of the spring at position s, of row r, works with (out of the
    // loops' way: with the values by position, a facet's strength forces are worked out).
    Values valuesOf(SpringList::Position s, std::uint32_t r) const { return arrays->valuesOf(s, r); }
    // The row r of a loop built for kWay, which knows where the rows lie.
    template <RowWay kWay>
    [[gnu::always_inline]] const typename RowFields<kWay>::Row& rowAt(std::uint32_t r) const {
        if constexpr (kWay == RowWay::kByPosition)
            return shared[r];
        else
            return values[r];
    }
    // The face area of the spring at position s, of row `row` (a loop built for kWay).
    [[gnu::always_inline]] double faceAreaOf(std::size_t, const Values& row) const { return row.faceArea; }
    [[gnu::always_inline]] double faceAreaOf(std::size_t s, const SharedValues&) const {
        return facets[s].faceArea;
    }
};

// The positions, velocities and (with moments) angular velocities of end nodes e1 and e2 from
// the step's copy of the node states; false, with nothing read into them, when the copy marks
// either end (a removed core or a null entry).
[[gnu::always_inline]] inline bool copiedEnds(const StepSettings& step, std::uint32_t e1, std::uint32_t e2,
                                              kavoro::DVect& p1, kavoro::DVect& p2, kavoro::DVect& v1,
                                              kavoro::DVect& v2, kavoro::DVect& w1, kavoro::DVect& w2) {
    const auto read = [&](const auto* states) __attribute__((always_inline)) {
        const auto& a = states[e1];
        const auto& b = states[e2];
        if (std::isnan(a.position.x()) || std::isnan(b.position.x())) return false;
        p1 = a.position;
        p2 = b.position;
        v1 = a.velocity;
        v2 = b.velocity;
        if constexpr (requires { a.angularVelocity; }) {
            w1 = a.angularVelocity;
            w2 = b.angularVelocity;
        }
        return true;
    };
    return step.moments ? read(step.rotatingStates) : read(step.states);
}

// The strength decisions of a spring loaded as given: true when it is a candidate for breakage
// (the caller then visits it the general way); with strengths capped, normalForce may be held
// at nine tenths of a strength instead.
inline bool overStrength(const StepSettings& step, const SpringML& spring, const Node* n1, const Node* n2,
                         const Values& row, bool voronoi, double& normalForce, double pressureForce,
                         double effectiveNormalForce) {
    // Only a spring over a strength (with the sub-lattice, in tension at all) can break or be
    // capped, as the pairs and quads test it before they call here: the others are decided
    // before the spring's flags and the end nodes' counts are read, which the scalar way would
    // otherwise bring from memory for every spring.
    if (!(effectiveNormalForce > row.tensileStrengthForce || (voronoi && effectiveNormalForce > row.toughnessForce) ||
          (step.subLatticeActive && effectiveNormalForce > 0.0)))
        return false;
    if (spring.isUnbreakable()) return false;
    // A node left with too few intact springs would drift free of the lattice.
    const bool endsKeepEnough = n1->intactSpringCount() > step.minimum && n2->intactSpringCount() > step.minimum;
    if (step.capping) {
        // No spring breaks: one loaded past a strength is held at nine tenths of it.
        if (endsKeepEnough) {
            if (normalForce + pressureForce > row.tensileStrengthForce)
                normalForce = 0.9 * (row.tensileStrengthForce - pressureForce);
            if (voronoi && !step.subLatticeActive && normalForce + pressureForce > row.toughnessForce)
                normalForce = 0.9 * (row.toughnessForce - pressureForce);
        }
        return false;
    }
    if (!endsKeepEnough) return false;
    bool breaks = effectiveNormalForce > row.tensileStrengthForce;
    if (!breaks && !step.subLatticeActive)
        breaks = voronoi && effectiveNormalForce > row.toughnessForce;
    else if (!breaks)
        breaks = spring.nearBrokenCount() > 0 && effectiveNormalForce > 0.0;
    return breaks;
}

// The gather's store of the spring at position i: its force and, when the step holds moments,
// the moments about its ends (a lattice spring's force acts through one lever arm, so both
// ends take moment1).  The ends came from the gather's own list and are the spring's, so the
// slot takes the force without the check of a general store.
inline void storeSlot(SpringForceGather& gather, qsizetype i, bool moments, bool facet, const kavoro::DVect& force,
                      const kavoro::DVect& moment1, const kavoro::DVect& moment2) {
    if (!moments)
        gather.storeListed(i, force, kavoro::DVect(), kavoro::DVect());
    else if (facet)
        gather.storeListed(i, force, moment1, moment2);
    else
        gather.storeListedOneMoment(i, force, moment1);
}

// Steps the springs at positions i and i + 1, of rows rA and rB, together, and returns true;
// returns false, having written nothing, when either has to go its own way (its row or its
// nodes changed, a core removed at an end, a candidate for breakage), so that both take the
// scalar way in spring order.  kMoments and kThermal are the step's moments and thermal
// settings, kWay where the rows' values lie, fixed for the loop that builds the body in.
template <bool kMoments, bool kThermal, RowWay kWay>
[[gnu::always_inline]] inline bool stepPairBody(const StepSettings& step, SpringList::Position i, std::uint32_t rA,
                                                std::uint32_t rB) {
    using namespace twolane;
    SpringML& springA = *step.springs[i];
    SpringML& springB = *step.springs[i + 1];
    const auto a = static_cast<std::size_t>(i);
    using Fields = RowFields<kWay>;
    const auto& rowA = step.rowAt<kWay>(rA);
    const auto& rowB = step.rowAt<kWay>(rB);
    if (step.checkSprings &&
        (!springHoldsRow(springA, listEnds(step.ends, a)) || !springHoldsRow(springB, listEnds(step.ends, a + 1))))
        return false;
    const std::uint32_t eA1 = step.ends[2 * a];
    const std::uint32_t eA2 = step.ends[2 * a + 1];
    const std::uint32_t eB1 = step.ends[2 * a + 2];
    const std::uint32_t eB2 = step.ends[2 * a + 3];
    if (step.checkNodeKeys &&
        (!nodesHoldRow(step.nodes[eA1], step.nodes[eA2], step.keys[rA]) ||
         !nodesHoldRow(step.nodes[eB1], step.nodes[eB2], step.keys[rB])))
        return false;
    const Pair zero = both(0.0);
    // Geometry and relative motion, as the set-up gives them, from the step's copy of the node
    // states.
    PairVect p1;
    PairVect p2;
    PairVect dv;
    PairVect w1;
    PairVect w2;
    if constexpr (!kMoments) {
        const IntactSpringArrays::NodeState* states = step.states;
        p1 = PairVect::of(states[eA1].position, states[eB1].position);
        p2 = PairVect::of(states[eA2].position, states[eB2].position);
        dv = PairVect::of(states[eA1].velocity, states[eB1].velocity) -
             PairVect::of(states[eA2].velocity, states[eB2].velocity);
    } else {
        const IntactSpringArrays::RotatingNodeState* states = step.rotatingStates;
        p1 = PairVect::of(states[eA1].position, states[eB1].position);
        p2 = PairVect::of(states[eA2].position, states[eB2].position);
        dv = PairVect::of(states[eA1].velocity, states[eB1].velocity) -
             PairVect::of(states[eA2].velocity, states[eB2].velocity);
        w1 = PairVect::of(states[eA1].angularVelocity, states[eB1].angularVelocity);
        w2 = PairVect::of(states[eA2].angularVelocity, states[eB2].angularVelocity);
    }
    const PairVect d = p1 - p2;
    // A NaN in the copy marks an end whose core is removed (or a null entry): springs on the
    // boundary of a removed core keep working, the others of such nodes do not, and the scalar
    // way reads the nodes and decides.
    if (_mm_movemask_pd(_mm_cmpunord_pd(d.x, d.x)) != 0) return false;
    const Pair length = d.mag();
    const Pair faceArea = pairAt(step.faceAreaOf(a, rowA), step.faceAreaOf(a + 1, rowB));
    const Pair facet = _mm_cmpneq_pd(faceArea, zero);
    // The rest is built twice: for a pair of lattice springs, where every test of the kinds
    // is known, and for a pair with a facet.
    const auto rest = [&](const int kinds) __attribute__((always_inline)) {
        PairVect arm1{zero, zero, zero};
        PairVect arm2{zero, zero, zero};
        if (kMoments) {
            if (kinds == kNoFacet) {
                arm1 = d / both(2.0);
                arm2 = arm1;
                dv = dv - (w1 + w2).cross(arm1);
            } else {
                // A facet's force acts at its centroid, not at the midpoint of the nodes.
                const PairVect centroid =
                    kWay == RowWay::kByPosition
                        ? PairVect::of(step.facets[a].contactPoint, step.facets[a + 1].contactPoint)
                        : PairVect::of(springA.contactPoint(), springB.contactPoint());
                const PairVect facetArm1 = p1 - centroid;
                const PairVect facetArm2 = centroid - p2;
                const PairVect facetDv = dv - (w1.cross(facetArm1) + w2.cross(facetArm2));
                if (kinds == kBothFacets) {
                    arm1 = facetArm1;
                    arm2 = facetArm2;
                    dv = facetDv;
                } else {
                    const PairVect halfD = d / both(2.0);
                    arm1 = pick(facet, facetArm1, halfD);
                    arm2 = pick(facet, facetArm2, halfD);
                    dv = pick(facet, facetDv, dv - (w1 + w2).cross(halfD));
                }
            }
        }

        // What depends on the length comes after the motion, which does not: the square root and
        // the quotients take long, and the motion is computed meanwhile.
        // A zero length keeps d as the normal; that lane's quotient is not used.
        const Pair positive = _mm_cmpgt_pd(length, zero);
        const PairVect n = _mm_movemask_pd(positive) == 3 ? d / length : pick(positive, d / length, d);
        const Pair stiffness = pairAt(rowA.stiffness, rowB.stiffness);
        const Pair kn =
            kinds == kNoFacet
                ? stiffness
                : byKind(kinds, facet, stiffness * (faceArea / length) * both(step.bulkStiffness) / both(2.0),
                         stiffness);

        // The intact kernel.
        const PairVect force = PairVect::of(springA.force(), springB.force());
        Pair normalForce = n.dot(force);
        PairVect shearForce = force - n * normalForce;
        const Pair shearRatio = byKind(kinds, facet, both(1.0), both(0.1));
        const Pair normalRate = n.dot(dv);
        const Pair thermalOpening = kThermal ? pairAt(springA.temperatureChange(), springB.temperatureChange()) *
                                                   length * pairAt(rowA.thermalExpansion, rowB.thermalExpansion)
                                             : zero;
        const Pair dtKn = both(step.dt) * kn;
        const Pair increment = dtKn * normalRate - kn * thermalOpening;
        normalForce += increment;
        shearForce = shearForce + (dv - n * normalRate) * (dtKn * shearRatio);
        const Pair pressureForce = byKind(kinds, facet, faceArea, pairAt(rowA.area, rowB.area)) *
                                   pairAt(springA.porePressure(), springB.porePressure());
        const Pair effectiveNormalForce = normalForce + pressureForce;

        // The strength forces: with the values by position, a facet lane's are its face area
        // times its row's sums, as the set-up forms them.
        const Pair strengthFactor = both(step.strengthFactor);
        Pair tensileStrengthForce = pairAt(rowA.*Fields::tensile, rowB.*Fields::tensile);
        if (kWay == RowWay::kByPosition && kinds != kNoFacet)
            tensileStrengthForce = byKind(kinds, facet, tensileStrengthForce * faceArea * strengthFactor / both(2.0),
                                          tensileStrengthForce);
        // Read for the facet lanes only.
        const auto toughnessForce = [&]() __attribute__((always_inline)) {
            const Pair toughness = pairAt(rowA.*Fields::toughness, rowB.*Fields::toughness);
            if constexpr (kWay == RowWay::kByPosition)
                return toughness * faceArea * strengthFactor / pairAt(rowA.toughnessDivisor, rowB.toughnessDivisor);
            else
                return toughness;
        };

        // A lane can only break or be capped when it is over a strength (or, with the sub-lattice,
        // loaded in tension at all); the others skip the decisions.
        Pair nearStrength = _mm_cmpgt_pd(effectiveNormalForce, tensileStrengthForce);
        if (step.subLatticeActive)
            nearStrength = _mm_or_pd(nearStrength, _mm_cmpgt_pd(effectiveNormalForce, zero));
        else if (kinds != kNoFacet)
            nearStrength =
                _mm_or_pd(nearStrength, _mm_and_pd(facet, _mm_cmpgt_pd(effectiveNormalForce, toughnessForce())));
        if (_mm_movemask_pd(nearStrength) != 0) [[unlikely]] {
            double normalForceA = normalForce[0];
            double normalForceB = normalForce[1];
            const auto valuesOf = [&](std::size_t s, std::uint32_t r, const auto& row) -> Values {
                if constexpr (kWay == RowWay::kByPosition)
                    return step.valuesOf(static_cast<SpringList::Position>(s), r);
                else
                    return row;
            };
            // The nodes' spring counts decide; the pair read only the copy so far.
            const Node* nA1 = step.nodes[eA1];
            const Node* nA2 = step.nodes[eA2];
            const Node* nB1 = step.nodes[eB1];
            const Node* nB2 = step.nodes[eB2];
            if (overStrength(step, springA, nA1, nA2, valuesOf(a, rA, rowA), (kinds & 1) != 0, normalForceA,
                             pressureForce[0], effectiveNormalForce[0]) ||
                overStrength(step, springB, nB1, nB2, valuesOf(a + 1, rB, rowB), (kinds & 2) != 0, normalForceB,
                             pressureForce[1], effectiveNormalForce[1]))
                return false;
            normalForce = pairOf(normalForceA, normalForceB);
        }

        // The force on end 2 (end 1 takes its negative), with its moments about the ends.
        const PairVect total = n * normalForce + shearForce;
        total.storeTo(springA.force(), springB.force());
        PairVect moment1{zero, zero, zero};
        PairVect moment2{zero, zero, zero};
        if (kMoments) {
            moment1 = arm1.cross(total);
            moment2 = kinds == kNoFacet ? moment1 : arm2.cross(total);
        }
        if (kinds == kNoFacet) {
            step.gather->storeListedPairOneMoment(i, step.streamSlots, total.x, total.y, total.z, moment1.x, moment1.y,
                                                  moment1.z);
        } else {
            storeSlot(*step.gather, i, kMoments, (kinds & 1) != 0, total.lane0(), moment1.lane0(), moment2.lane0());
            storeSlot(*step.gather, i + 1, kMoments, (kinds & 2) != 0, total.lane1(), moment1.lane1(),
                      moment2.lane1());
        }
        if (kThermal) {
            springA.setTemperatureChange(0.0);
            springB.setTemperatureChange(0.0);
        }
        return true;
    };
    const int kinds = _mm_movemask_pd(facet);
    return kinds == kNoFacet ? rest(kNoFacet) : rest(kinds);
}

// True when the end nodes of the four springs from position i, of rows r[0] to r[3], are there
// and still have the materials and resolution factors of their rows: the check of a step after
// a key write, kept out of the quads' way.
[[gnu::noinline]] bool quadNodesHoldRows(const StepSettings& step, SpringList::Position i, const std::uint32_t* r) {
    const std::uint32_t* ends = step.ends + 2 * static_cast<std::size_t>(i);
    for (std::size_t k = 0; k < 4; ++k) {
        if (!nodesHoldRow(step.nodes[ends[2 * k]], step.nodes[ends[2 * k + 1]], step.keys[r[k]])) return false;
    }
    return true;
}

// overStrength for the spring at position s, of row r, in a quad: out of the way of the quads,
// which seldom need it, with its spring, nodes and row read again.
[[gnu::noinline, gnu::cold]] bool laneOverStrength(const StepSettings& step, SpringList::Position s, std::uint32_t r,
                                                   bool voronoi, double& normalForce, double pressureForce,
                                                   double effectiveNormalForce) {
    const std::size_t e = 2 * static_cast<std::size_t>(s);
    return overStrength(step, *step.springs[s], step.nodes[step.ends[e]], step.nodes[step.ends[e + 1]],
                        step.valuesOf(s, r), voronoi, normalForce, pressureForce, effectiveNormalForce);
}

// As stepPairBody for the four springs at positions i to i + 3, of rows r[0] to r[3], in the
// four lanes of AVX registers: returns false, having written nothing, when any of them has to
// go its own way, so that the four take the pair and scalar ways in spring order.  Built into
// code for AVX only: the entry points that flatten it in are, and it is not marked inline
// always, since the loop body that names it is built for every processor.
template <bool kMoments, bool kThermal, RowWay kWay>
[[gnu::target("avx")]] inline bool stepQuadBody(const StepSettings& step, SpringList::Position i,
                                                const std::uint32_t* r) {
    using namespace fourlane;
    SpringML* const* springs = step.springs + i;
    const std::uint32_t* ends = step.ends + 2 * static_cast<std::size_t>(i);
    if (step.checkSprings && !quadHoldsRows(springs, ends)) return false;
    ends = readAgain(ends);
    if (step.checkNodeKeys && !quadNodesHoldRows(step, i, r)) return false;
    using Fields = RowFields<kWay>;
    using Row = typename Fields::Row;
    const auto row = [&](std::size_t k) __attribute__((always_inline, target("avx"))) -> const Row& {
        return step.template rowAt<kWay>(r[k]);
    };

    const Quad zero = all(0.0);
    // Neighbouring fields of a row are read two at a time.
    static_assert(offsetof(Values, stiffness) == offsetof(Values, faceArea) + sizeof(double));
    static_assert(offsetof(Values, tensileStrengthForce) == offsetof(Values, area) + sizeof(double));
    static_assert(offsetof(Values, thermalExpansion) == offsetof(Values, toughnessForce) + sizeof(double));
    static_assert(offsetof(SharedValues, tensileStrength) == offsetof(SharedValues, area) + sizeof(double));
    static_assert(offsetof(SharedValues, thermalExpansion) == offsetof(SharedValues, toughness) + sizeof(double));
    const auto rowFields = [&](double Row::*field, Quad& first, Quad& second)
                               __attribute__((always_inline, target("avx"))) {
                                   quad::twoAt(&(row(0).*field), &(row(1).*field), &(row(2).*field),
                                               &(row(3).*field), first, second);
                               };
    // Four springs of one row (the common case: a lattice of one material keeps a row per kind
    // of spring, and a Voronoi lattice one shared row for its facets) take each field once into
    // every lane.
    const __m128i rowNumbers = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const bool oneRow = _mm_movemask_epi8(_mm_cmpeq_epi32(rowNumbers, _mm_shuffle_epi32(rowNumbers, 0))) == 0xffff;
    // The face areas tell the kinds of the four; the other fields are read where they are used
    // (below), so that none is kept aside in memory meanwhile.
    Quad faceArea;
    Quad laneStiffness = zero;
    if constexpr (kWay == RowWay::kByPosition) {
        const Facet* facets = step.facets + i;
        faceArea = quad::at(facets[0].faceArea, facets[1].faceArea, facets[2].faceArea, facets[3].faceArea);
    } else if (oneRow) {
        faceArea = all(row(0).faceArea);
    } else {
        rowFields(&Values::faceArea, faceArea, laneStiffness);
    }
    const Quad facet = quad::notEqual(faceArea, zero);
    const auto springQuad = [&](double (SpringML::*field)() const) __attribute__((always_inline, target("avx"))) {
        return Quad{(springs[0]->*field)(), (springs[1]->*field)(), (springs[2]->*field)(), (springs[3]->*field)()};
    };
    // The rest is built for four lattice springs and for four facets, where every test of the
    // kinds is known, and for a quad of both kinds, each for springs of one row and of several.
    // The nodes' values are read where they are used, so that what is read goes into the
    // differences and sums the kernel takes of it at once and few values are kept aside in
    // memory.
    springs = readAgain(springs);
    const auto rest = [&](const int kinds, auto oneRowBuilt) __attribute__((always_inline, target("avx"))) {
        constexpr bool kOneRow = decltype(oneRowBuilt)::value;
        // The field of the rows, one row's in every lane or each lane's own.
        const auto rowQuad = [&](double Row::*field)
                                 __attribute__((always_inline, target("avx"))) {
                                     if constexpr (kOneRow)
                                         return all(row(0).*field);
                                     else
                                         return quad::at(row(0).*field, row(1).*field, row(2).*field, row(3).*field);
                                 };
        // The neighbouring fields field and next of the rows (each lane's own two at a time).
        const auto rowQuads = [&](double Row::*field, double Row::*next, Quad& first, Quad& second)
                                  __attribute__((always_inline, target("avx"))) {
                                      if constexpr (kOneRow) {
                                          first = all(row(0).*field);
                                          second = all(row(0).*next);
                                      } else {
                                          rowFields(field, first, second);
                                      }
                                  };
        // Geometry and relative motion, as the set-up gives them, from the step's copy of the
        // node states; a NaN there marks an end whose core is removed (or a null entry), and
        // the quad takes the pairs' and scalar ways (springs on the boundary of a removed core
        // keep working, the others of such nodes do not).
        QuadVect d;
        QuadVect dv;
        QuadVect arm1{zero, zero, zero};
        QuadVect arm2{zero, zero, zero};
        const auto statesAt = [&](const auto* states, std::size_t end, auto field)
                                  __attribute__((always_inline, target("avx"))) {
                                      return QuadVect::of(states[ends[end]].*field, states[ends[2 + end]].*field,
                                                          states[ends[4 + end]].*field,
                                                          states[ends[6 + end]].*field);
                                  };
        const auto marked = [&]() __attribute__((always_inline, target("avx"))) {
            return quad::lanes(_mm256_cmp_pd(d.x, d.x, _CMP_UNORD_Q)) != 0;
        };
        if constexpr (!kMoments) {
            using State = IntactSpringArrays::NodeState;
            const State* states = step.states;
            d = statesAt(states, 0, &State::position) - statesAt(states, 1, &State::position);
            if (marked()) return false;
            dv = statesAt(states, 0, &State::velocity) - statesAt(states, 1, &State::velocity);
        } else {
            using State = IntactSpringArrays::RotatingNodeState;
            const State* states = step.rotatingStates;
            const QuadVect p1 = statesAt(states, 0, &State::position);
            const QuadVect p2 = statesAt(states, 1, &State::position);
            d = p1 - p2;
            if (marked()) return false;
            const auto motionAt = [&](std::size_t end, QuadVect& v, QuadVect& w)
                                      __attribute__((always_inline, target("avx"))) {
                                          const State* n[4] = {states + ends[end], states + ends[2 + end],
                                                               states + ends[4 + end], states + ends[6 + end]};
                                          motionOf(n, v, w);
                                      };
            QuadVect v1;
            QuadVect w1;
            motionAt(0, v1, w1);
            QuadVect v2;
            QuadVect w2;
            motionAt(1, v2, w2);
            dv = v1 - v2;
            if (kinds == kNoFacet) {
                arm1 = d / all(2.0);
                arm2 = arm1;
                dv = dv - (w1 + w2).cross(arm1);
            } else {
                // A facet's force acts at its centroid, not at the midpoint of the nodes.
                const Facet* facets = step.facets + i;
                const QuadVect centroid = kWay == RowWay::kByPosition
                                              ? QuadVect::of(facets[0].contactPoint, facets[1].contactPoint,
                                                             facets[2].contactPoint, facets[3].contactPoint)
                                              : QuadVect::ofEach<SpringML>(springs, &SpringML::contactPoint);
                const QuadVect facetArm1 = p1 - centroid;
                const QuadVect facetArm2 = centroid - p2;
                const QuadVect facetDv = dv - (w1.cross(facetArm1) + w2.cross(facetArm2));
                if (kinds == kAllFacets) {
                    arm1 = facetArm1;
                    arm2 = facetArm2;
                    dv = facetDv;
                } else {
                    const QuadVect halfD = d / all(2.0);
                    arm1 = pick(facet, facetArm1, halfD);
                    arm2 = pick(facet, facetArm2, halfD);
                    dv = pick(facet, facetDv, dv - (w1 + w2).cross(halfD));
                }
            }
        }
        const Quad length = d.mag();

        // What depends on the length comes after the motion, which does not: the square root and
        // the quotients take long, and the motion is computed meanwhile.
        // A zero length keeps d as the normal; that lane's quotient is not used.
        const Quad positive = quad::greater(length, zero);
        const QuadVect n = quad::lanes(positive) == 15 ? d / length : pick(positive, d / length, d);
        const Quad stiffness = kOneRow                         ? all(row(0).stiffness)
                               : kWay == RowWay::kByPosition ? rowQuad(&Row::stiffness)
                                                             : laneStiffness;
        const Quad kn =
            kinds == kNoFacet
                ? stiffness
                : byKind(kinds, facet, stiffness * (faceArea / length) * all(step.bulkStiffness) / all(2.0), stiffness);

        // The intact kernel.  The live state keeps the pore pressure right after the force
        // (spring.cpp checks it): the force's z and the pressure are read as one pair.
        SpringData::LiveState* const live[4] = {&springs[0]->liveState(), &springs[1]->liveState(),
                                                &springs[2]->liveState(), &springs[3]->liveState()};
        QuadVect force;
        Quad porePressure;
        quad::twoAt(&live[0]->force.x(), &live[1]->force.x(), &live[2]->force.x(), &live[3]->force.x(), force.x,
                    force.y);
        quad::twoAt(&live[0]->force.z(), &live[1]->force.z(), &live[2]->force.z(), &live[3]->force.z(), force.z,
                    porePressure);
        Quad normalForce = n.dot(force);
        QuadVect shearForce = force - n * normalForce;
        const Quad shearRatio = byKind(kinds, facet, all(1.0), all(0.1));
        const Quad normalRate = n.dot(dv);
        // With thermal strain the toughness comes with the expansion, its neighbour; without, it
        // is read where the decisions below take it.
        Quad toughnessForce = zero;
        Quad thermalExpansion = zero;
        if (kThermal) rowQuads(Fields::toughness, &Row::thermalExpansion, toughnessForce, thermalExpansion);
        const Quad thermalOpening =
            kThermal ? springQuad(&SpringML::temperatureChange) * length * thermalExpansion : zero;
        const Quad dtKn = all(step.dt) * kn;
        const Quad increment = dtKn * normalRate - kn * thermalOpening;
        normalForce += increment;
        shearForce = shearForce + (dv - n * normalRate) * (dtKn * shearRatio);
        Quad area;
        Quad tensileStrengthForce;
        rowQuads(&Row::area, Fields::tensile, area, tensileStrengthForce);
        const Quad pressureForce = byKind(kinds, facet, faceArea, area) * porePressure;
        const Quad effectiveNormalForce = normalForce + pressureForce;
        // With the values by position, a facet lane's strength forces are its face area times
        // its row's sums, as the set-up forms them.
        const Quad strengthFactor = all(step.strengthFactor);
        if (kWay == RowWay::kByPosition && kinds != kNoFacet)
            tensileStrengthForce = byKind(kinds, facet, tensileStrengthForce * faceArea * strengthFactor / all(2.0),
                                          tensileStrengthForce);
        // Read for the facet lanes only.
        const auto facetToughnessForce = [&]() __attribute__((always_inline, target("avx"))) {
            const Quad toughness = kThermal ? toughnessForce : rowQuad(Fields::toughness);
            if constexpr (kWay == RowWay::kByPosition)
                return toughness * faceArea * strengthFactor / rowQuad(&Row::toughnessDivisor);
            else
                return toughness;
        };

        // A lane can only break or be capped when it is over a strength (or, with the sub-lattice,
        // loaded in tension at all); the others skip the decisions.
        Quad nearStrength = quad::greater(effectiveNormalForce, tensileStrengthForce);
        if (step.subLatticeActive)
            nearStrength = quad::orMask(nearStrength, quad::greater(effectiveNormalForce, zero));
        else if (kinds != kNoFacet)
            nearStrength = quad::orMask(
                nearStrength, quad::andMask(facet, quad::greater(effectiveNormalForce, facetToughnessForce())));
        if (quad::lanes(nearStrength) != 0) [[unlikely]] {
            double laneForce[4] = {normalForce[0], normalForce[1], normalForce[2], normalForce[3]};
            if (!allLanes([&](std::size_t k) __attribute__((always_inline, target("avx"))) {
                    return !laneOverStrength(step, i + static_cast<SpringList::Position>(k), r[k],
                                             ((kinds >> k) & 1) != 0, laneForce[k], pressureForce[k],
                                             effectiveNormalForce[k]);
                }))
                return false;
            normalForce = Quad{laneForce[0], laneForce[1], laneForce[2], laneForce[3]};
        }

        // The force on end 2 (end 1 takes its negative), with its moments about the ends.
        const QuadVect total = n * normalForce + shearForce;
        total.storeTo(live[0]->force, live[1]->force, live[2]->force, live[3]->force);
        QuadVect moment1{zero, zero, zero};
        QuadVect moment2{zero, zero, zero};
        if (kMoments) {
            moment1 = arm1.cross(total);
            moment2 = kinds == kNoFacet ? moment1 : arm2.cross(total);
        }
        // Without moments a slot takes the force alone, whatever the spring's kind.  While the
        // gather keeps every spring's moment on end 2, the lattice lanes' moment2 (from arm2 =
        // arm1) is their moment1 bit for bit, so the four slots go at once.
        if (kinds == kNoFacet || !kMoments) {
            step.gather->storeListedQuadOneMoment(i, step.streamSlots, total.x, total.y, total.z, moment1.x,
                                                  moment1.y, moment1.z);
        } else if (step.keptSecondMoments) {
            step.gather->storeListedQuadKeptMoments(i, step.streamSlots, total.x, total.y, total.z, moment1.x,
                                                    moment1.y, moment1.z, moment2.x, moment2.y, moment2.z);
        } else {
            forLanes([&](std::size_t k) __attribute__((always_inline, target("avx"))) {
                storeSlot(*step.gather, i + static_cast<SpringList::Position>(k), kMoments, ((kinds >> k) & 1) != 0,
                          total.lane(k), moment1.lane(k), moment2.lane(k));
            });
        }
        if (kThermal) {
            for (std::size_t k = 0; k < 4; ++k) springs[k]->setTemperatureChange(0.0);
        }
        return true;
    };
    const int kinds = quad::lanes(facet);
    const auto restOfKinds = [&](auto oneRowBuilt) __attribute__((always_inline, target("avx"))) {
        if (kinds == kNoFacet) return rest(kNoFacet, oneRowBuilt);
        if (kinds == kAllFacets) return rest(kAllFacets, oneRowBuilt);
        return rest(kinds, oneRowBuilt);
    };
    if (oneRow) return restOfKinds(std::true_type());
    return restOfKinds(std::false_type());
}

// The fetches ahead of the loop, inlined always (a call that only prefetches would be
// dropped).  count is the node array's length.

// The lines of the spring at position s: those a visit of a spring with a row reads (its live
// state, and with objects its visited run), or every line of a spring without one; with kWay
// kFetched, also its row's values, for rows too many to stay at hand, which may straddle two
// lines; with kWay kByPosition and kStreams, the line of its record by position (the arrays'
// stream in the loop's order; a block asks for its lines line by line instead,
// fetchStreamLines).  With kLivesAsked, a spring without objects has its live state asked for
// with its block's (fetchLiveStates).
template <RowWay kWay, bool kStreams = true, bool kLivesAsked = false>
[[gnu::always_inline]] inline void fetchSpringLines(std::size_t s, SpringML* const* springs,
                                                    const std::uint32_t* rowOf, const Values* values,
                                                    const Facet* facets, bool objects) {
    if constexpr (kWay == RowWay::kByPosition && kStreams) __builtin_prefetch(facets + s);
    const std::uint32_t r = rowOf[s];
    if (r == IntactSpringArrays::kGeneral) [[unlikely]] {
        springprefetch::wholeSpring(springs[s]);
    } else {
        if (objects)
            springprefetch::spring(springs[s]);
        else if (!kLivesAsked)
            springprefetch::liveState(springs[s]);
        if constexpr (kWay == RowWay::kFetched) {
            __builtin_prefetch(values + r);
            __builtin_prefetch(reinterpret_cast<const char*>(values + r + 1) - 1);
        }
    }
}

// The lines of a node's copied state (which may straddle two).
template <class State>
[[gnu::always_inline]] inline void fetchStateAt(const State* state) {
    __builtin_prefetch(state);
    __builtin_prefetch(reinterpret_cast<const char*>(state + 1) - 1);
}

// What a visit of the spring at position s reads beyond the gather's list: its end nodes'
// copied states, and with kWay kAtHand its own lines (fetchSpringLines).  With rows many (a
// Voronoi lattice), the spring's lines were asked for a distance before; with rows fetched,
// the facet block that holds its contact point, which the spring links, is asked for here (by
// position, the arrays hold a copy of the point).  An end outside the node array is left.
// lastEnd1 is end 1 of the spring fetched before: neighbouring springs often share it (the
// lattice lists a node's springs together), and its state is asked for once.  A spring without
// a row, which the general way (a joint spring's visit, say) visits from its end nodes
// themselves, has the lines of those nodes asked for too: the loop reads no other spring's
// nodes but through their copied states, so a general spring's would come from memory (in a
// block of 1.3 10^6 springs of which 11 % cross joints, the step took a fifth less time on 1
// and 8 threads).
template <RowWay kWay, class State, bool kLivesAsked = false>
[[gnu::always_inline]] inline void fetchSpring(const std::uint32_t* ends, std::size_t s, const State* states,
                                               std::uint64_t count, SpringML* const* springs,
                                               const std::uint32_t* rowOf, const Values* values, bool objects,
                                               std::uint32_t& lastEnd1, Node* const* nodes) {
    const std::uint32_t e1 = ends[2 * s];
    const std::uint32_t e2 = ends[2 * s + 1];
    if (e1 != lastEnd1 && e1 < count) fetchStateAt(states + e1);
    if (e2 < count) fetchStateAt(states + e2);
    lastEnd1 = e1;
    if (rowOf[s] == IntactSpringArrays::kGeneral && e1 < count && e2 < count) [[unlikely]] {
        if (const Node* n = nodes[e1]) springprefetch::node(n);
        if (const Node* n = nodes[e2]) springprefetch::node(n);
    }
    if constexpr (kWay == RowWay::kAtHand) {
        fetchSpringLines<kWay, true, kLivesAsked>(s, springs, rowOf, values, nullptr, objects);
    } else if (kWay == RowWay::kFetched && rowOf[s] != IntactSpringArrays::kGeneral) {
        if (const void* facet = springs[s]->facetBlock()) __builtin_prefetch(facet);
    }
}

// The arrays the fetches ahead read; State is the kind of the step's copy of the node states.
template <class State>
struct FetchArrays {
    const std::uint32_t* ends;
    const State* states;
    std::uint64_t count;
    SpringML* const* springs;
    const std::uint32_t* rowOf;
    const Values* values;
    const Facet* facets;
    // The springs' visited runs are read (see StepSettings::checkSprings).
    bool objects;
    // The node array's entries, whose nodes a spring without a row is visited from.
    Node* const* nodes;
};

// The springs of a block of the loop over pairs.
constexpr SpringList::Position kFetchBlock = 16;

// The lines that end the records first to first + kFetchBlock - 1 of a stream (the lines
// fetchSpringLines asks for, record by record), each asked for once: from the last byte of the
// first record a line at a time, and the last byte of the last.  A record is no longer than a
// line, so the records' last bytes lie less than a line apart and leave no line between the
// first and the last out: the same lines with fewer requests (for a block of 16 records of 32
// bytes, 9 in place of 16).
template <class T>
[[gnu::always_inline]] inline void fetchStreamLines(const T* records, std::size_t first) {
    static_assert(sizeof(T) <= 64);
    const char* firstEnd = reinterpret_cast<const char*>(records + first + 1) - 1;
    constexpr std::size_t kSpan = (static_cast<std::size_t>(kFetchBlock) - 1) * sizeof(T);
#pragma GCC unroll 16
    for (std::size_t offset = 0; offset < kSpan; offset += 64) __builtin_prefetch(firstEnd + offset);
    __builtin_prefetch(firstEnd + kSpan);
}

// The live states of the kFetchBlock springs from position first on.  The companions of
// springs made one after the other lie one after the other, so when those of the block's first
// and last springs lie a block's length apart, the lines between them are asked for a line at a
// time (fetchStreamLines): two companions found instead of one a spring.  Otherwise each
// spring's is asked for.
[[gnu::always_inline]] inline void fetchLiveStates(SpringML* const* springs, std::size_t first) {
    using LiveState = SpringData::LiveState;
    constexpr auto kLast = static_cast<std::size_t>(kFetchBlock) - 1;
    const LiveState* head = &springs[first]->liveState();
    const auto tail = reinterpret_cast<std::uintptr_t>(&springs[first + kLast]->liveState());
    if (tail - reinterpret_cast<std::uintptr_t>(head) == kLast * sizeof(LiveState)) [[likely]] {
        fetchStreamLines(head, 0);
    } else {
#pragma GCC unroll 16
        for (std::size_t k = 0; k <= kLast; ++k) springprefetch::liveState(springs[first + k]);
    }
}

// fetchSpring for the kFetchBlock springs from position first on, and (unless kWay is
// kAtHand) fetchSpringLines for those kDistance after them, lastEnd1 end 1 of
// the spring before them, and asks for the slots the visits of the springs kDistance after
// them store into (slotLines); returns end 1 of the last.  Out of line, where the arrays stay
// in registers: inlined into the loop, whose registers hold the quads' values, the fetches
// read every array's address back from the stack spring by spring.  The slot arrays come
// apart from the others: in the copy below, their six fields made the compiler copy the whole
// set through the stack on every call, which cost more than the fetches gain.  The call's
// result is used, so the call stays, fetches and all.
template <RowWay kWay, class State>
[[gnu::noinline]] std::uint32_t fetchBlock(const FetchArrays<State>& arrays,
                                           const SpringForceGather::SlotArrays& slotLines, std::size_t first,
                                           std::uint32_t lastEnd1) {
    const FetchArrays<State> a = arrays;
    if constexpr (kWay == RowWay::kByPosition) {
        fetchStreamLines(a.facets, first + springprefetch::kDistance);
    }
    // The springs whose lines the block asks for: those it fetches, with rows at hand, else
    // those a distance after them.
    if (!a.objects) fetchLiveStates(a.springs, kWay == RowWay::kAtHand ? first : first + springprefetch::kDistance);
    // The slots the block's visits store into a distance later.
    slotLines.fetchForStores(first + springprefetch::kDistance, static_cast<std::size_t>(kFetchBlock));
    // Unrolled by four: the loop's own count and tests would be a fifth of its instructions.
#pragma GCC unroll 4
    for (std::size_t k = 0; k < static_cast<std::size_t>(kFetchBlock); ++k) {
        if constexpr (kWay != RowWay::kAtHand)
            fetchSpringLines<kWay, false, true>(first + k + springprefetch::kDistance, a.springs, a.rowOf, a.values,
                                                a.facets, a.objects);
        fetchSpring<kWay, State, true>(a.ends, first + k, a.states, a.count, a.springs, a.rowOf, a.values, a.objects,
                                       lastEnd1, a.nodes);
    }
    return lastEnd1;
}

// What the loop over pairs needs beyond the step's settings.
struct PairLoop {
    const std::uint32_t* rowOf;
    std::uint64_t count;
    // The springs at positions i and i + 1 the scalar way, in that order (called with context).
    void (*scalarPair)(void* context, SpringList::Position i);
    void* context;
};

// The springs of positions first, first + 2, ... two at a time while both keep their rows,
// else each its own way, in order; returns the position of the odd spring left at the end (end
// when none is left).  With kQuads (built for AVX only) four at a time while all four keep
// their rows, else the two pairs of the four each as above.  Built into each of the entry
// points below, one for every setting of moments, thermal strain and way to the rows' values,
// so that the loop tests none of them.
template <bool kMoments, bool kThermal, RowWay kWay, bool kQuads>
[[gnu::always_inline]] inline SpringList::Position pairLoopBody(const StepSettings& step, const PairLoop& loop,
                                                                SpringList::Position first,
                                                                SpringList::Position end) {
    using springprefetch::kDistance;
    const std::uint32_t* ends = step.ends;
    const std::uint32_t* rowOf = loop.rowOf;
    const std::uint64_t count = loop.count;
    // The spring and its end nodes' copied states kDistance ahead (the ends come from the
    // gather's list, so no spring is read for them); with rows many, the spring 2 kDistance
    // ahead and its facet block kDistance ahead.
    std::uint32_t lastEnd1 = SpringForceGather::kNoEnd;
    // The quads and pairs read the nodes' copied states, with the angular velocities when the
    // step has moments.
    using State = std::conditional_t<kMoments, IntactSpringArrays::RotatingNodeState, IntactSpringArrays::NodeState>;
    const State* states;
    if constexpr (kMoments)
        states = step.rotatingStates;
    else
        states = step.states;
    // Without thermal strain, springs vouched for are not read beyond their live state (with
    // rows fetched, a visit finds a facet's contact point through the spring's link).
    const bool objects = step.checkSprings || kThermal || kWay == RowWay::kFetched;
    const FetchArrays<State> fetchArrays{ends,        states,      count,   step.springs, rowOf,
                                         step.values, step.facets, objects, step.nodes};
    const SpringForceGather::SlotArrays slotLines = step.gather->slotArrays();
    const auto fetchAheadInChunk = [&](SpringList::Position s) __attribute__((always_inline)) {
        if (s + 2 * kDistance < end) {
            if constexpr (kWay != RowWay::kAtHand)
                fetchSpringLines<kWay>(static_cast<std::size_t>(s + 2 * kDistance), step.springs, rowOf, step.values,
                                       step.facets, objects);
        }
        if (s + kDistance < end)
            fetchSpring<kWay>(ends, static_cast<std::size_t>(s + kDistance), states, count, step.springs, rowOf,
                              step.values, objects, lastEnd1, step.nodes);
    };
    // The springs at i and i + 1 as a pair, or else each its own way.
    const auto pairOrScalar = [&](SpringList::Position i) __attribute__((always_inline)) {
        const std::uint32_t rA = rowOf[i];
        const std::uint32_t rB = rowOf[i + 1];
        if (rA != IntactSpringArrays::kGeneral && rB != IntactSpringArrays::kGeneral &&
            stepPairBody<kMoments, kThermal, kWay>(step, i, rA, rB))
            return;
        loop.scalarPair(loop.context, i);
    };
    // The springs go in blocks: first the fetches ahead of every spring of a block, then its
    // pairs, so that the pairs keep none of the fetches' values in registers.  Blocks that end
    // by this position fetch 2 kDistance ahead without a test of the chunk's end, out of line
    // (fetchBlock).  A block holds whole quads, so that the quads of a chunk start at
    // first, first + 4, ...
    constexpr SpringList::Position kBlock = kFetchBlock;
    const SpringList::Position fetchesFully = end - 2 * kDistance;
    SpringList::Position i = first;
    while (i + 1 < end) {
        const SpringList::Position blockEnd = std::min(end, i + kBlock);
        if (i + kBlock <= fetchesFully) [[likely]] {
            lastEnd1 = fetchBlock<kWay>(fetchArrays, slotLines, static_cast<std::size_t>(i + kDistance), lastEnd1);
        } else {
            for (SpringList::Position s = i; s < blockEnd; ++s) fetchAheadInChunk(s);
        }
        if constexpr (kQuads) {
            // The rows of the four are tested against kGeneral at once.
            const __m128i general = _mm_set1_epi32(static_cast<int>(IntactSpringArrays::kGeneral));
            for (; i + 3 < blockEnd; i += 4) {
                // Every address of the quad is reckoned from i afresh: the compiler would
                // otherwise keep one running address per array, more than the registers the
                // quad leaves free, and step them on the stack.
                i = fourlane::readAgain(i);
                const std::uint32_t* r = rowOf + i;
                const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(rows, general)) == 0 &&
                    stepQuadBody<kMoments, kThermal, kWay>(step, i, r))
                    continue;
                pairOrScalar(i);
                pairOrScalar(i + 2);
            }
        }
        for (; i + 1 < blockEnd; i += 2) pairOrScalar(i);
    }
    return i;
}

// The entry points of pairLoopBody, out of line with everything they call built in (the
// scalar way goes through its pointer and stays out), so that the pairs need no call and the
// gather's stores are inlined.  The second is built for processors with AVX and steps four
// springs at a time: its instructions take three operands and do without most of the register
// copies of the first, and each of them rounds as its two-operand form does (no fused
// multiply-add), so both give the same bits.
using PairLoopEntry = SpringList::Position (*)(const StepSettings&, const PairLoop&, SpringList::Position,
                                               SpringList::Position);

template <bool kMoments, bool kThermal, RowWay kWay>
[[gnu::noinline, gnu::flatten]] SpringList::Position pairLoop(const StepSettings& step, const PairLoop& loop,
                                                              SpringList::Position first, SpringList::Position end) {
    return pairLoopBody<kMoments, kThermal, kWay, false>(step, loop, first, end);
}
template <bool kMoments, bool kThermal, RowWay kWay>
[[gnu::noinline, gnu::flatten, gnu::target("avx")]] SpringList::Position
pairLoopAvx(const StepSettings& step, const PairLoop& loop, SpringList::Position first, SpringList::Position end) {
    return pairLoopBody<kMoments, kThermal, kWay, true>(step, loop, first, end);
}

// The entry point for the settings numbered by index: the way to the rows' values times 8,
// plus AVX 4, moments 2, thermal strain 1.
template <std::size_t index>
constexpr PairLoopEntry pairLoopEntry() {
    constexpr auto way = static_cast<RowWay>(index / 8);
    constexpr bool moments = (index & 2) != 0;
    constexpr bool thermal = (index & 1) != 0;
    if constexpr ((index & 4) != 0)
        return &pairLoopAvx<moments, thermal, way>;
    else
        return &pairLoop<moments, thermal, way>;
}
template <std::size_t... index>
constexpr std::array<PairLoopEntry, sizeof...(index)> pairLoopEntries(std::index_sequence<index...>) {
    return {pairLoopEntry<index>()...};
}
constexpr std::array<PairLoopEntry, 24> kPairLoops = pairLoopEntries(std::make_index_sequence<24>());

PairLoopEntry pairLoopFor(bool avx, bool moments, bool thermal, RowWay way) {
    return kPairLoops[8u * static_cast<unsigned>(way) | (avx ? 4u : 0u) | (moments ? 2u : 0u) | (thermal ? 1u : 0u)];
}

} // namespace

void Lattice::updateSpringChunkByArrays(const Global& global, SpringList::Position first, SpringList::Position end,
                                        int threadIndex, std::vector<BrokenSpringList>& broken) {
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    const std::vector<MaterialRecord>& materials = global.materials();
    BrokenSpringList* list = &broken[static_cast<std::size_t>(threadIndex)];
    SpringMechRecord record = springRecordBase(global, threadIndex);

    IntactSpringArrays& arrays = *intactArrays_;
    std::uint32_t* rowOf = arrays.rowIndices();
    const std::uint32_t* ends = arrays.ends();
    const Values* values = arrays.values();
    const IntactSpringArrays::NodeKey* keys = arrays.nodeKeys();
    SpringForceGather& gather = *activeForceGather_;
    SpringML* const* springs = springs_.constData();
    Node* const* nodes = nodes_.constData();

    // The step's settings, taken once.
    StepSettings step;
    step.ends = ends;
    step.arrays = &arrays;
    step.values = values;
    step.keys = keys;
    step.valuesByPosition = arrays.valuesByPosition();
    step.shared = arrays.sharedValues();
    step.facets = arrays.facets();
    step.strengthFactor = arrays.strengthFactor();
    step.springs = springs;
    step.nodes = nodes;
    step.gather = &gather;
    // The step refreshed the copy of the node states of its kind before its spring loop
    // (Lattice::forceDisplacement).
    step.states = arrays.nodeStates();
    step.rotatingStates = arrays.rotatingNodeStates();
    step.dt = timestep_;
    step.bulkStiffness = constants[kBulkStiffnessConstant];
    step.minimum = record.looseNodeCriterion;
    step.checkNodeKeys = arrays.checksNodeKeys();
    step.checkSprings = arrays.checksSprings();
    step.streamSlots = gather.streamsSlots() && first % 2 == 0;
    step.moments = gather.moments();
    step.keptSecondMoments = step.moments && gather.keepsSecondMoments();
    assert((step.moments ? step.rotatingStates != nullptr : step.states != nullptr) &&
           arrays.nodeStateCount() == nodes_.size());
    step.thermal = stepFlags_.thermalStrainOn;
    step.capping = jointKernelSettings_.strengthCapping;
    step.subLatticeActive = jointKernelSettings_.subLatticeActive;
    qsizetype dropped = 0;

    const RowWay way = step.valuesByPosition                                ? RowWay::kByPosition
                       : arrays.rowCount() > IntactSpringArrays::kRowsAtHand ? RowWay::kFetched
                                                                             : RowWay::kAtHand;

    // The joint springs among those without a row go the plain way with closed joints in
    // lanes, as in a chunk of joints alone (updateSpringChunkWithJoints).  Where the lanes are
    // off (a step that sums directly), they take the plain visit one at a time, with the
    // chunk's memo of the series stiffnesses.
    JointLaneChunk jointLanes;
    beginJointLanes(jointLanes, global);
    const bool jointsWithMemo = !jointLanes.on && plainJointStep();

    // One spring the scalar way: the reference of the pairs, and the way of any spring that
    // leaves them.
    const auto oneSpring = [&](SpringList::Position i) {
        const std::uint32_t r = rowOf[i];
        if (r == IntactSpringArrays::kGeneral) {
            if (jointLanes.on && visitJointInLanes(jointLanes, record, i)) return;
            if (jointsWithMemo && visitJointWithMemo(jointLanes, record, i)) return;
            visitSpring(record, i, materials, constants, resolution, list);
            // The general ways write joint values without the lanes' memo knowing.
            jointLanes.memo.blockValid = false;
            return;
        }
        SpringML& spring = *springs[i];
        const Values row = step.valuesOf(i, r);
        const std::uint32_t e1 = ends[2 * static_cast<std::size_t>(i)];
        const std::uint32_t e2 = ends[2 * static_cast<std::size_t>(i) + 1];
        const Node* n1 = nullptr;
        const Node* n2 = nullptr;
        if (!step.checkSprings || springHoldsRow(spring, listEnds(ends, static_cast<std::size_t>(i)))) [[likely]] {
            n1 = nodes[e1];
            n2 = nodes[e2];
        }
        // Between key writes a spring that holds its row has both end nodes, of the row's keys.
        if (n1 == nullptr || (step.checkNodeKeys && !nodesHoldRow(n1, n2, keys[r]))) [[unlikely]] {
            // Changed since the arrays were built: the general way from now on.
            rowOf[i] = IntactSpringArrays::kGeneral;
            ++dropped;
            visitSpring(record, i, materials, constants, resolution, list);
            jointLanes.memo.blockValid = false;
            return;
        }
        // The ends' positions and motions from the step's copy of the node states, which the
        // loop asks for ahead, as the quads read them: the node objects, which nothing asks for
        // ahead, would come from memory (in a block of 1.3 10^6 springs of which 11 % cross
        // joints, the scalar springs' first reads of their nodes took most of their visits).
        // A NaN in the copy marks an end whose core is removed (or a null entry): then the
        // nodes decide and give the values.
        kavoro::DVect p1;
        kavoro::DVect p2;
        kavoro::DVect v1;
        kavoro::DVect v2;
        kavoro::DVect w1;
        kavoro::DVect w2;
        if (!copiedEnds(step, e1, e2, p1, p2, v1, v2, w1, w2)) {
            // Springs on the boundary of a removed core keep working; the others of such nodes
            // do not.
            if (((n1->flags() | n2->flags()) & nodeflags::kCoreRemoved) != 0) {
                gather.clearSlot(i);
                return;
            }
            p1 = n1->position();
            p2 = n2->position();
            v1 = n1->velocity();
            v2 = n2->velocity();
            if (step.moments) {
                w1 = n1->angularVelocity();
                w2 = n2->angularVelocity();
            }
        }

        // Geometry and relative motion, as the set-up gives them.
        const double dt = step.dt;
        const kavoro::DVect d = p1 - p2;
        const double length = d.mag();
        kavoro::DVect dv = v1 - v2;
        const kavoro::DVect n = length > 0.0 ? d / length : d;
        const bool voronoi = row.faceArea != 0.0;
        const double kn =
            voronoi ? row.stiffness * (row.faceArea / length) * step.bulkStiffness / 2.0 : row.stiffness;
        kavoro::DVect arm1;
        kavoro::DVect arm2;
        if (step.moments) {
            if (voronoi) {
                // A facet's force acts at its centroid, not at the midpoint of the nodes.
                const kavoro::DVect& centroid =
                    step.valuesByPosition ? step.facets[i].contactPoint : spring.contactPoint();
                arm1 = p1 - centroid;
                arm2 = centroid - p2;
                dv -= w1.cross(arm1) + w2.cross(arm2);
            } else {
                arm1 = d / 2.0;
                arm2 = arm1;
                dv -= (w1 + w2).cross(arm1);
            }
        }

        // The intact kernel.
        const kavoro::DVect& force = spring.force();
        double normalForce = n.dot(force);
        kavoro::DVect shearForce = force - n * normalForce;
        const double shearRatio = voronoi ? 1.0 : 0.1;
        const double normalRate = n.dot(dv);
        const double thermalOpening =
            step.thermal ? spring.temperatureChange() * length * row.thermalExpansion : 0.0;
        const double increment = dt * kn * normalRate - kn * thermalOpening;
        normalForce += increment;
        shearForce += (dv - n * normalRate) * (dt * kn * shearRatio);
        const double pressureForce = (voronoi ? row.faceArea : row.area) * spring.porePressure();
        const double effectiveNormalForce = normalForce + pressureForce;

        if (overStrength(step, spring, n1, n2, row, voronoi, normalForce, pressureForce, effectiveNormalForce)) {
            // A candidate: the general visit records it with its full record.
            visitSpring(record, i, materials, constants, resolution, list);
            return;
        }

        // The force on end 2 (end 1 takes its negative), with its moments about the ends.
        const kavoro::DVect total = n * normalForce + shearForce;
        // Component by component: a copy of the whole vector goes through the stack.
        kavoro::DVect& stored = spring.force();
        stored.x() = total.x();
        stored.y() = total.y();
        stored.z() = total.z();
        const kavoro::DVect moment1 = step.moments ? arm1.cross(total) : kavoro::DVect();
        const kavoro::DVect moment2 = step.moments && voronoi ? arm2.cross(total) : kavoro::DVect();
        storeSlot(gather, i, step.moments, voronoi, total, moment1, moment2);
        if (step.thermal) spring.setTemperatureChange(0.0);
    };

    // Two springs at a time while both keep their rows; else each goes its own way, in order.
    const auto scalarPair = [&](SpringList::Position i) {
        oneSpring(i);
        oneSpring(i + 1);
    };
    PairLoop loop;
    loop.rowOf = rowOf;
    loop.count = static_cast<std::uint64_t>(nodes_.size());
    loop.scalarPair = [](void* context, SpringList::Position i) {
        (*static_cast<decltype(scalarPair)*>(context))(i);
    };
    loop.context = const_cast<void*>(static_cast<const void*>(&scalarPair));
    const SpringList::Position i =
        pairLoopFor(IntactSpringArrays::avxPairs(), step.moments, step.thermal, way)(step, loop, first, end);
    // An odd spring at the end: the last of the chunk, so nothing is left to fetch ahead.
    if (i < end) oneSpring(i);
    if (jointLanes.on) finishJointLanes(jointLanes, record);
    if (dropped != 0) arrays.countDropped(dropped);
    if (step.checkNodeKeys) arrays.countNodeKeysChecked(end - first);
    if (step.checkSprings) arrays.countSpringsChecked(end - first);
    // The streamed slots reach memory before the chunk is reported done.
    if (step.streamSlots) _mm_sfence();
}

} // namespace voduzavavedur
