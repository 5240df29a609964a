#pragma once
// The arrays the force-displacement step reads for the springs of intact rock.
//
// For each position of the lattice's spring list the arrays hold either the number of a row of
// constants (stiffness, cross-section, strengths, thermal expansion), or kGeneral: the spring
// takes the general way (broken, crossing a joint, with a flat joint or a spring model,
// inactive, on a removed core's boundary, of a sub-lattice, with a fixed normal, or between two
// anisotropic materials).  The end node indices are those of the force gather's incidence
// list, which holds them for every spring already, so the arrays keep 4 bytes per spring.
//
// A row follows from the end nodes' materials and resolution factors, the spring's face area
// and the model's material tables and lattice constants alone, so springs alike in these share
// it: a lattice of one material and one resolution keeps one row per kind of spring (lattice
// spring or facet area).  Each row keeps the key it was made from: the face area among the
// values a visit reads, the end nodes' materials and resolution factors apart, since only the
// checks of the nodes' keys read them.
//
// The values a visit reads are kept by row while the rows are few (they stay in the cache).
// When the rows are too many to stay at hand and a step would read more bytes of them than of a
// record per spring position (a row is 48 bytes, and a facet with a row of its own has its
// facet block read too: a Voronoi lattice, whose facets have a row each, the face area being
// part of the key), the arrays keep by spring position only what is the facet's own: its face
// area and a copy of its contact point, one record of 32 bytes a spring (two to a line), which
// the loop reads in the order of its springs, in a stream that is asked for ahead with the
// springs' own lines, and no facet block.  The rest follows from the end nodes' materials and
// resolution factors and the spring's kind (facet or lattice spring) alone and is kept in
// shared rows of that key, few enough to stay at hand: a facet's strength forces are products
// of its face area with the sums of the two materials' strengths, which the visit forms with
// the set-up's operations in the set-up's order, so they come out as the set-up's bit for bit
// (the build compares each spring's and gives one that differs the general way).  The row mark
// is cleared by a write of the face area or the contact point too; a spring that leaves its row
// takes the general way, whatever its copies hold.  A spring given a row is marked
// (SpringML::rowCurrent), and every write of a spring field the row depends on clears the mark;
// a visit checks the mark, the spring's general-way flags and ends and, on any difference,
// drops the spring to the general way, so a change made between steps never reaches a step
// through a stale row.  Those checks are made only while something may have changed: a step
// that checked every spring vouches for them until a spring write that may take a spring off
// its row (Spring::noteRowStateWrite) or a reported change of the list, and the steps between skip
// the checks and read nothing of a spring but its live state (and, with thermal strain, its
// temperature change).  The end nodes' keys are vouched for once per step: a step checks them
// spring by spring, dropping those that differ, only when some node's material index or
// resolution factor was written (Node::keyWrites) or the node array was reported changed since
// the arrays were built or since the last step that checked every spring; the steps between
// them skip the check.  The model tables are compared as a whole before each step; a change
// there, a spring list or node array of another length, a reported change of the spring list, a
// rebuilt list of ends or many dropped springs rebuild the arrays.
//
// The spring objects stay the owners of every value: the arrays only cache what the tables
// and the nodes give, and the step writes each spring's force into the spring's live state as
// every other visit does.

#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/vouching.h"
#include "ostrel005_64/vect.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include <immintrin.h>

namespace voduzavavedur {

class Global;
class Lattice;
class NodeArray;
class SpringML;
struct SpringMechRecord;

class IntactSpringArrays {
public:
    // The row number of a spring that takes the general way.
    static constexpr std::uint32_t kGeneral = 0xffffffffu;

    // What a visit of an intact spring needs beyond the spring's and the nodes' live values.
    struct Values {
        double faceArea = 0.0;  // m2, 0 for a lattice spring; also part of the row's key
        // N/m for a lattice spring; for a facet the sum of the two materials' modulus slots
        // (Pa), which each visit scales by face area over length and the bulk constant.
        double stiffness = 0.0;
        double area = 0.0;                  // m2, cross-section
        double tensileStrengthForce = 0.0;  // N
        double toughnessForce = 0.0;        // N
        double thermalExpansion = 0.0;      // 1/degC
    };
    // A row of the values kept by position (see above): what follows from the end nodes'
    // materials and resolution factors and the spring's kind.  For a lattice spring the
    // strength fields hold its forces; for a facet the sums its face area scales
    // (facetTensileForce, facetToughnessForce).  The fields a quad reads two at a time lie
    // where they lie in Values.
    struct SharedValues {
        double stiffness = 0.0;          // as Values::stiffness
        double toughnessDivisor = 1.0;   // a facet's: what its toughness force is divided by
        double area = 0.0;               // m2, cross-section
        double tensileStrength = 0.0;    // N for a lattice spring; Pa, both materials' summed, for a facet
        double toughness = 0.0;          // N for a lattice spring; both materials' summed for a facet
        double thermalExpansion = 0.0;   // 1/degC
    };
    // What the arrays keep by spring position with the values by position: the spring's face
    // area (0 for a lattice spring) and its contact point (m), as they were when the arrays
    // were built.  On 32 bytes, so that a record never straddles two lines.
    struct alignas(32) Facet {
        double faceArea = 0.0;
        kavoro::DVect contactPoint;
    };
    // A facet's tensile and toughness forces from its shared row, its face area and the lattice
    // constant that scales a facet's strengths: the set-up's products in its order.
    static double facetTensileForce(const SharedValues& row, double faceArea, double strengthFactor) {
        return row.tensileStrength * faceArea * strengthFactor / 2.0;
    }
    static double facetToughnessForce(const SharedValues& row, double faceArea, double strengthFactor) {
        return row.toughness * faceArea * strengthFactor / row.toughnessDivisor;
    }
    // The rest of a row's key: what its end nodes held when it was made.
    struct NodeKey {
        std::int32_t material1 = 0;      // end node 1's material index
        std::int32_t material2 = 0;      // end node 2's material index
        double resolutionFactor1 = 0.0;  // end node 1's resolution factor (compared bit for bit)
        double resolutionFactor2 = 0.0;
    };
    // How the values are kept: as the arrays choose (see above), or, for tests and
    // measurements, by row or by spring position whatever the rows (process-wide; both give the
    // same bits).
    enum class Layout { kChosen, kByRow, kByPosition };
    static Layout layout() { return layout_.load(std::memory_order_relaxed); }
    static void setLayout(Layout layout) { layout_.store(layout, std::memory_order_relaxed); }
    // Rows up to this many stay at hand in the cache through a step: their values are kept by
    // row and not fetched ahead.
    static constexpr qsizetype kRowsAtHand = 256;
    // The bits of the keys' hashes that the parallel passes (see rowbuild.h) group springs by: all of them, or
    // for tests fewer, which make different keys collide; the passes find that out and leave
    // the springs to the build in order.  Process-wide.
    static std::uint64_t rowHashMask() { return rowHashMask_.load(std::memory_order_relaxed); }
    static void setRowHashMask(std::uint64_t mask) { rowHashMask_.store(mask, std::memory_order_relaxed); }

    // Makes the arrays ready for a step of lattice under global's tables: rebuilds them when
    // they are missing or stale (see above).  base is the step's record base (stiffness factor
    // and area scale); ends holds end 1 and end 2 of every spring position, current for the
    // step (the force gather's incidence list), and stays the arrays' end indices during it;
    // endsBuild counts the builds of that list.  Springs whose variability multipliers were
    // never drawn get them drawn here, as their first visit would.
    void prepare(Lattice& lattice, const Global& global, const SpringMechRecord& base, const std::uint32_t* ends,
                 std::uint64_t endsBuild);

    // Per spring position: its row, or kGeneral.
    std::uint32_t* rowIndices() { return rowOf_.data(); }
    // Per spring position: end 1 and end 2, as given to the last prepare.
    const std::uint32_t* ends() const { return ends_; }
    // The values of the rows, with the values kept by row; else empty.
    const Values* values() const { return values_.data(); }
    bool valuesByPosition() const { return valuesByPosition_; }
    // With the values kept by position, the shared rows and the records by position; else null.
    const SharedValues* sharedValues() const { return valuesByPosition_ ? shared_.data() : nullptr; }
    const Facet* facets() const { return valuesByPosition_ ? facets_.data() : nullptr; }
    // The lattice constant that scales a facet's strengths, as the arrays were built.
    double strengthFactor() const { return strengthFactor_; }
    // The values a visit of the spring at position, of row r (not kGeneral), works with,
    // whichever way they are kept.
    Values valuesOf(qsizetype position, std::uint32_t r) const;
    // Per row: the end nodes' part of its key.
    const NodeKey* nodeKeys() const { return keys_.data(); }
    // Counts springs a step dropped to the general way; many of them rebuild the arrays.
    void countDropped(qsizetype count) { dropped_.fetch_add(count, std::memory_order_relaxed); }
    // True when the step after the last prepare must check the end nodes' keys of each spring
    // with a row (see above).
    bool checksNodeKeys() const { return nodeKeys_.checks(); }
    // Counts spring positions a step that checks the nodes' keys went through; once a step has
    // gone through them all, the steps after it skip the check until a key is written again.
    void countNodeKeysChecked(qsizetype count) { nodeKeys_.countChecked(count); }
    // True when the step after the last prepare must check the mark, general-way flags and
    // ends of each spring with a row (see above): after a build, and after a spring write that
    // may take a spring off its row since the last step that checked them all.
    bool checksSprings() const { return springMarks_.checks(); }
    // Counts spring positions a step that checks the springs went through; once a step has gone
    // through them all, the steps after it skip the check until a spring is written again.
    void countSpringsChecked(qsizetype count) { springMarks_.countChecked(count); }

    // The kinematic state of a node that a step reads for its intact springs (and a step of
    // joint springs alone for the lanes of its closed joints, Lattice::jointToLanes): a copy of the
    // node's position and velocity (and, in a step with moments, its angular velocity, kept
    // right after the velocity as in the node) taken at the start of the step's spring loop,
    // in the node array's order, 48 (72) bytes a node against the two lines of the node object
    // and the pointer to it.  A node whose core is removed, or a null entry, has a NaN for its
    // position's x, which sends every spring that reaches it the scalar way (that way reads
    // the node itself and decides from its flags); so does a node that really is at NaN, and
    // the scalar way computes the same bits from the node.
    struct NodeState {
        kavoro::DVect position;
        kavoro::DVect velocity;
    };
    struct RotatingNodeState {
        kavoro::DVect position;
        kavoro::DVect velocity;
        kavoro::DVect angularVelocity;
    };
    // Makes the copy current for a step: copies every node's state in parallel chunks of the
    // node array (its threads' home ranges), with the angular velocity when withMoments, unless
    // the motion since the last refresh wrote the whole copy as it moved the nodes (see
    // beginMotionCopy) and nothing may have written a node's position, velocity, angular
    // velocity or flags since (Node::motionStateEpoch), the node array is the one the motion
    // moved and reported no change, and the kind of copy is the one asked for.  The copy holds
    // until the next refresh, and the step reads it only while nothing writes the nodes'
    // positions, velocities or flags (its spring loop).  Only one kind of copy is kept at a
    // time.  When the step writes its force slots past the cache (slotsPastCache) and what the
    // spring loops of the host's processes read of the copies, the rows and the ends is more
    // than the gather's streaming bytes, the copy is written past the cache too: it would not
    // stay there until the spring loop reads it, and its lines are then not read from memory
    // before they are written.  Both ways copy the same bits.
    //
    // On any thread count the motion writes the copy as it moves the nodes, since the stores
    // of its chunks cost less than a pass of their own over the node states.  On 2, 4 and 8
    // threads a step of a block of 1.3 10^6 springs, whose copy stays in the cache, took 10-13 %
    // less time; blocks that stay in the cache whole ran as fast either way.
    void refreshNodeStates(NodeArray& nodes, bool withMoments, bool slotsPastCache = false, int hostProcesses = 1);
    // True when the last refresh chose to write the copy past the cache (the motion that writes
    // the copy follows that choice).
    bool statesPastCache() const { return statesPastCache_; }
    // How many times a refresh copied the states; the others found the motion's copy current.
    std::uint64_t statesCopies() const { return statesCopies_; }
    // Builds whose springs took their rows in parallel passes.
    std::uint64_t parallelBuilds() const { return parallelBuilds_; }

    // Where a motion writes the copy of the states of the nodes it moves: the kind of copy the
    // last refresh kept, in the node array's order, past the cache when that refresh chose so
    // (the motion fences its stores before it reports a chunk done).
    struct MotionCopy {
        NodeState* states = nullptr;
        RotatingNodeState* rotatingStates = nullptr;
        bool pastCache = false;
        explicit operator bool() const { return states != nullptr || rotatingStates != nullptr; }
    };
    // Called before every motion of nodes (with moments when withMoments): when the motion
    // writes (it can write every entry of the copy from the states it leaves, null entries and
    // the nodes it does not move included), the copy to write, or none when no refresh came
    // since the last motion, or the copy is of another kind or length.  Whatever it returns,
    // the copy is no longer taken as current until endMotionCopy.
    MotionCopy beginMotionCopy(const NodeArray& nodes, bool withMoments, bool writes);
    // Told by the motion once it has written every entry of the copy and no loop writes nodes:
    // the copy stands for the nodes as they are now.
    void endMotionCopy(const NodeArray& nodes);
    // Writes the state of the node of an entry (null for none) into state as a refresh does,
    // with the marks of a removed core and of a null entry; past the cache with kPastCache
    // (the caller fences).
    template <class State, bool kPastCache>
    [[gnu::always_inline]] static void copyNodeState(State& state, const Node* node) {
        constexpr double kMarked = std::numeric_limits<double>::quiet_NaN();
        constexpr bool kAngular = std::is_same_v<State, RotatingNodeState>;
        if constexpr (kPastCache) {
            if (node == nullptr) [[unlikely]] {
                const kavoro::DVect zero;
                streamVect(state.position, kMarked, zero);
                streamVect(state.velocity, 0.0, zero);
                if constexpr (kAngular) streamVect(state.angularVelocity, 0.0, zero);
                return;
            }
            const kavoro::DVect& position = node->position();
            const bool removed = (node->flags() & nodeflags::kCoreRemoved) != 0;
            streamVect(state.position, removed ? kMarked : position.x(), position);
            const kavoro::DVect& velocity = node->velocity();
            streamVect(state.velocity, velocity.x(), velocity);
            if constexpr (kAngular) {
                const kavoro::DVect& spin = node->angularVelocity();
                streamVect(state.angularVelocity, spin.x(), spin);
            }
        } else {
            if (node == nullptr) [[unlikely]] {
                state = State();
                state.position.x() = kMarked;
                return;
            }
            state.position = node->position();
            state.velocity = node->velocity();
            if constexpr (kAngular) state.angularVelocity = node->angularVelocity();
            if ((node->flags() & nodeflags::kCoreRemoved) != 0) [[unlikely]]
                state.position.x() = kMarked;
        }
    }
    // The copies of the last refresh (nodeStateCount() entries), null where that refresh made
    // the other kind, or before the first.
    const NodeState* nodeStates() const { return states_.empty() ? nullptr : states_.data(); }
    const RotatingNodeState* rotatingNodeStates() const {
        return rotatingStates_.empty() ? nullptr : rotatingStates_.data();
    }
    qsizetype nodeStateCount() const {
        return static_cast<qsizetype>(states_.empty() ? rotatingStates_.size() : states_.size());
    }

    // True when the step computes its pairs of springs with AVX instructions: by default when
    // the processor and the system support them.  Both ways give the same bits; tests and
    // measurements may switch (process-wide).
    static bool avxPairs() { return avxPairs_.load(std::memory_order_relaxed); }
    static void setAvxPairs(bool on) { avxPairs_.store(on && avxAvailable(), std::memory_order_relaxed); }
    static bool avxAvailable();

    // Number of spring positions covered, of those with a row, and of rows.
    qsizetype size() const { return static_cast<qsizetype>(rowOf_.size()); }
    qsizetype intactCount() const { return intactCount_; }
    qsizetype rowCount() const { return static_cast<qsizetype>(keys_.size()); }
    // The row number of the spring at position.
    std::uint32_t rowOf(qsizetype position) const { return rowOf_[static_cast<std::size_t>(position)]; }
    // How many times the arrays were built.
    int buildCount() const { return buildCount_; }
    // Bytes held.
    std::size_t bytes() const;

private:
    // Writes v to p past the cache (p on 8 bytes).
    [[gnu::always_inline]] static void streamDouble(double* p, double v) {
        _mm_stream_si64(reinterpret_cast<long long*>(p), std::bit_cast<long long>(v));
    }
    [[gnu::always_inline]] static void streamVect(kavoro::DVect& to, double x, const kavoro::DVect& from) {
        streamDouble(&to.x(), x);
        streamDouble(&to.y(), from.y());
        streamDouble(&to.z(), from.z());
    }

    void build(Lattice& lattice, const Global& global, const SpringMechRecord& base);
    // What the build reads to form a spring's key and its row's values (intactspringarrays.cpp).
    struct RowMaker;
    // Gives each spring that may take a row the row of its key, the rows numbered in the order
    // of their first springs, and marks it: one spring after the other, or in parallel passes
    // (false, with every spring back on the general way, on keys whose hashes collide).
    // Counts the facets with rows into facets.
    void numberRowsInOrder(const RowMaker& maker, qsizetype& facets);
    bool numberRowsInParallel(const RowMaker& maker, unsigned threads, qsizetype& facets);
    bool numberRowsInPasses(const RowMaker& maker, unsigned threads, qsizetype& facets);
    // Turns the rows just built into shared rows and records by position; false, having
    // changed nothing, when the shared rows would be too many to stay at hand (unless forced).
    bool keepByPosition(Lattice& lattice, const Global& global, bool forced);

    static std::atomic<bool> avxPairs_;
    static std::atomic<Layout> layout_;
    inline static std::atomic<std::uint64_t> rowHashMask_{~std::uint64_t(0)};

    std::vector<std::uint32_t> rowOf_;
    const std::uint32_t* ends_ = nullptr;  // borrowed from the caller of prepare
    std::vector<Values> values_;
    std::vector<NodeKey> keys_;
    std::vector<SharedValues> shared_;
    std::vector<Facet> facets_;
    std::vector<NodeState> states_;
    std::vector<RotatingNodeState> rotatingStates_;
    double strengthFactor_ = 0.0;
    bool valuesByPosition_ = false;
    bool statesPastCache_ = false;
    std::uint64_t statesCopies_ = 0;
    std::uint64_t parallelBuilds_ = 0;
    // True from a refresh to the motion that follows it.
    bool statesRefreshed_ = false;
    // What the motion that wrote the copy left: the epoch of the nodes' motion state it settled
    // (0 while no motion's copy stands), the array it moved and the kind of copy.
    std::uint64_t motionEpoch_ = 0;
    const Node* const* motionNodes_ = nullptr;
    qsizetype motionNodeCount_ = -1;
    std::uint64_t motionNodeChanges_ = 0;
    bool motionWithMoments_ = false;
    // The bits of every table value a row depends on, as the arrays were built, and as the
    // last prepare found them.
    std::vector<std::uint64_t> tables_;
    std::vector<std::uint64_t> stepTables_;
    qsizetype nodeCount_ = -1;
    std::uint64_t endsBuild_ = 0;
    std::uint64_t listChanges_ = 0;
    qsizetype intactCount_ = 0;
    std::atomic<qsizetype> dropped_{0};
    int buildCount_ = 0;
    // The rows' end-node keys, by the key writes and node-array changes; the springs' marks,
    // flags and ends, by the epoch of their row state (Spring::settleRowStateWrites; 0 is none).
    Vouching<std::pair<std::uint64_t, std::uint64_t>> nodeKeys_;
    Vouching<std::uint64_t> springMarks_;
};

} // namespace voduzavavedur
