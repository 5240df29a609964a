#pragma once
// What the step's arrays of flat-joint and of joint springs share (see FlatJointArrays and
// JointSpringArrays): a row or none for each spring position, the rows, and what tells them that
// their rows must be built again and what a step that checked their springs vouches for (the
// tables, spring list, node array, list of ends and node keys the rows were built from, and the
// springs' marks, flags and ends by the epoch of their row state).

#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/rowbuild.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"
#include "lattice/vouching.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace voduzavavedur::rowbuild {

class Freshness {
public:
    // Starts the step of arrays of positions spring positions, withRows of them with a row:
    // true when the rows must be built again, because tables (the bits of every table value a
    // row depends on, as this step finds them) differ from those of the last build, the spring
    // list or node array has another length or reported a change, the list of ends was built
    // again (endsBuild counts its builds), a node key was written, or a sixteenth of the
    // springs with rows were dropped (rebuilding costs about one general visit a spring).  The
    // tables then become those of the build.
    bool beginStep(const SpringList& springs, const NodeArray& nodes, std::uint64_t endsBuild, qsizetype positions,
                   qsizetype withRows, std::vector<std::uint64_t>& tables) {
        const qsizetype dropped = dropped_.load(std::memory_order_relaxed);
        springMarks_.begin(Spring::settleRowStateWrites(), positions);
        const bool stale = tables != tables_ || springs.size() != positions || nodes.size() != nodeCount_ ||
                           endsBuild != endsBuild_ || springs.changeCount() != listChanges_ ||
                           nodes.changeCount() != nodeChanges_ || Node::keyWrites() != keyWrites_ ||
                           dropped > std::max<qsizetype>(64, withRows / 16);
        if (stale) {
            tables_.swap(tables);
            endsBuild_ = endsBuild;
        }
        return stale;
    }
    // Told by every build before its springs take rows: the springs given rows are checked by
    // the first step, which then vouches for them.
    void noteBuild(const SpringList& springs, const NodeArray& nodes) {
        ++buildCount_;
        nodeCount_ = nodes.size();
        listChanges_ = springs.changeCount();
        nodeChanges_ = nodes.changeCount();
        keyWrites_ = Node::keyWrites();
        dropped_.store(0, std::memory_order_relaxed);
        springMarks_.distrust();
    }
    void noteParallelBuild() { ++parallelBuilds_; }

    // Counts springs a step dropped from their rows.
    void countDropped(qsizetype count) { dropped_.fetch_add(count, std::memory_order_relaxed); }
    // True when the step begun must check the mark, flags and ends of each spring with a row.
    bool checksSprings() const { return springMarks_.checks(); }
    // Counts spring positions a step that checks the springs went through; once a step has gone
    // through them all, the steps after it skip the check until a spring is written again.
    void countSpringsChecked(qsizetype count) { springMarks_.countChecked(count); }
    int buildCount() const { return buildCount_; }
    std::uint64_t parallelBuilds() const { return parallelBuilds_; }

private:
    std::vector<std::uint64_t> tables_;
    qsizetype nodeCount_ = -1;
    std::uint64_t endsBuild_ = 0;
    std::uint64_t listChanges_ = 0;
    std::uint64_t nodeChanges_ = 0;
    std::uint64_t keyWrites_ = 0;
    std::atomic<qsizetype> dropped_{0};
    int buildCount_ = 0;
    std::uint64_t parallelBuilds_ = 0;
    Vouching<std::uint64_t> springMarks_;
};

// The rows of type Row of the spring positions, with what tells them stale.
template <class Row>
class RowArrays : private Freshness {
public:
    // The row number of a spring without a row.
    static constexpr std::uint32_t kGeneral = 0xffffffffu;

    // Per spring position: its row, or kGeneral.  A step sets a position whose spring no longer
    // holds its row to kGeneral.
    std::uint32_t* rowIndices() { return rowOf_.data(); }
    const std::uint32_t* rowIndices() const { return rowOf_.data(); }
    // Per spring position: end 1 and end 2, as given to the last prepare.
    const std::uint32_t* ends() const { return ends_; }
    // Per row: its values.
    const Row* rows() const { return rows_.data(); }
    // Counts springs a step dropped from their rows; many rebuild the arrays.
    using Freshness::countDropped;
    // True when the step after the last prepare must check the mark, flags and ends of each
    // spring with a row: after a build, and after a spring write that may take a spring off
    // its row since the last step that checked them all.
    using Freshness::checksSprings;
    using Freshness::countSpringsChecked;
    // Number of spring positions covered, of those with a row, and of rows.
    qsizetype size() const { return static_cast<qsizetype>(rowOf_.size()); }
    qsizetype rowedCount() const { return rowed_; }
    qsizetype rowCount() const { return static_cast<qsizetype>(rows_.size()); }
    // How many times the arrays were built, and the builds whose springs took their rows in
    // parallel chunks.
    using Freshness::buildCount;
    using Freshness::parallelBuilds;

protected:
    using Freshness::noteParallelBuild;
    // Starts a build for springs over nodes: every position without a row, no rows.  False
    // when the list or the array is too long for the rows' 32-bit indices, and no spring may
    // then take a row.
    bool startBuild(const SpringList& springs, const NodeArray& nodes) {
        noteBuild(springs, nodes);
        rowed_ = 0;
        rowOf_.assign(static_cast<std::size_t>(springs.size()), kGeneral);
        rows_.clear();
        return nodes.size() < qsizetype(kGeneral) && springs.size() < qsizetype(kGeneral);
    }
    static std::uint64_t tableBitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }
    // The key of the row a spring between n1 and n2 makes: their materials and the bits of
    // their resolution factors.
    using EndKey = std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint64_t>;
    static EndKey endKeyOf(const Node& n1, const Node& n2) {
        return {n1.materialIndex(), n2.materialIndex(), tableBitsOf(n1.resolutionFactor()),
                tableBitsOf(n2.resolutionFactor())};
    }
    // Starts the table bits of a prepare for ends with those of base (area scale, stiffness
    // factor); the caller adds its own before stale().
    void beginTables(const std::uint32_t* ends, const SpringMechRecord& base) {
        ends_ = ends;
        // Compared in a buffer the arrays keep, so that a step allocates nothing here.
        stepTables_.clear();
        stepTables_.push_back(tableBitsOf(base.areaScale));
        stepTables_.push_back(tableBitsOf(base.halfStiffnessFactor));
    }
    // Gives the springCount positions their rows by their EndKey (numberRowsOf; keyAt(i, key)
    // false for a position without a row), the rows numbered in the order of their first
    // positions, each made by rowMadeBy(first).  A build that fails leaves every position
    // without a row, none half made, and extraReset the caller's own arrays so, before the
    // failure goes on.
    template <class KeyAt, class RowMadeBy, class TakeRow, class ExtraReset>
    void numberRowsByKey(qsizetype springCount, const KeyAt& keyAt, const RowMadeBy& rowMadeBy, const TakeRow& takeRow,
                         const ExtraReset& extraReset) {
        std::map<EndKey, std::uint32_t> rowByKey;
        const auto rowOfKey = [&](const EndKey& key, qsizetype first) {
            const auto [found, added] = rowByKey.try_emplace(key, static_cast<std::uint32_t>(rows_.size()));
            if (added) rows_.push_back(rowMadeBy(first));
            return found->second;
        };
        bool parallel = false;
        try {
            rowed_ = numberRowsOf<EndKey>(static_cast<std::size_t>(springCount), threadsFor(springCount),
                                          rowOf_.data(), kGeneral, keyAt, rowOfKey, takeRow, parallel);
        } catch (...) {
            rowOf_.assign(rowOf_.size(), kGeneral);
            rows_.clear();
            extraReset();
            throw;
        }
        if (parallel) noteParallelBuild();
    }
    // Starts the step (Freshness::beginStep): true when the rows must be built again.
    bool stale(const SpringList& springs, const NodeArray& nodes, std::uint64_t endsBuild) {
        return beginStep(springs, nodes, endsBuild, size(), rowed_, stepTables_);
    }

    std::vector<std::uint32_t> rowOf_;
    const std::uint32_t* ends_ = nullptr;  // borrowed from the caller of prepare
    std::vector<Row> rows_;
    // The bits of every table value a row depends on, as the last prepare found them.
    std::vector<std::uint64_t> stepTables_;
    qsizetype rowed_ = 0;  // positions with a row
};

} // namespace voduzavavedur::rowbuild
