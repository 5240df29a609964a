#include "lattice/flatjointarrays.h"

#include "driver/global.h"
#include "lattice/flatjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/rowbuild.h"
#include "lattice/rowends.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <map>
#include <tuple>

namespace voduzavavedur {

namespace {

std::uint64_t tableBitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// True when spring, by its own state, may take its visits from a row of the flat-joint arrays:
// what the plain flat-joint visit asks of the spring itself, with multipliers drawn.
bool flatJointRowEligible(const SpringML& spring) {
    return (spring.flags() & (springflags::kGeneralWay | springflags::kUnbreakable)) == 0 && !spring.broken() &&
           spring.flatJoint() != nullptr &&
           spring.springModel() == nullptr && spring.joint() == nullptr && spring.faceArea() == 0.0 &&
           !(spring.hasExtraBlock() && (spring.fjoint() != nullptr || spring.springNormal().mag2() > 0.0));
}

} // namespace

void FlatJointArrays::prepare(Lattice& lattice, const Global& global, const SpringMechRecord& base,
                              const std::uint32_t* ends, std::uint64_t endsBuild) {
    ends_ = ends;
    // Every value a row is made of, compared in a buffer the arrays keep, so that a step
    // allocates nothing here.
    stepTables_.clear();
    stepTables_.push_back(tableBitsOf(base.areaScale));
    stepTables_.push_back(tableBitsOf(base.halfStiffnessFactor));
    stepTables_.push_back(static_cast<std::uint64_t>(lattice.flatJointMaterials_));
    for (const Lattice::FlatJointPair& pair : lattice.flatJointPairs_) {
        for (double v : {pair.stiffnessSum, pair.tensileSum, pair.shearFactor}) stepTables_.push_back(tableBitsOf(v));
        stepTables_.push_back(pair.plain ? 1 : 0);
    }
    const SpringList& springs = lattice.getSprings();
    const NodeArray& nodes = lattice.getNodes();
    // Rebuilding costs about one general visit per spring: worth it once a sixteenth of the
    // springs with rows were dropped (cracks, a reordered list, new joints).
    const qsizetype dropped = dropped_.load(std::memory_order_relaxed);
    springMarks_.begin(Spring::settleRowStateWrites(), size());
    const bool stale = stepTables_ != tables_ || springs.size() != size() || nodes.size() != nodeCount_ ||
                       endsBuild != endsBuild_ || springs.changeCount() != listChanges_ ||
                       nodes.changeCount() != nodeChanges_ || Node::keyWrites() != keyWrites_ ||
                       dropped > std::max<qsizetype>(64, flatJointCount_ / 16);
    if (!stale) return;
    tables_.swap(stepTables_);
    endsBuild_ = endsBuild;
    build(lattice, global, base);
}

void FlatJointArrays::build(Lattice& lattice, const Global& global, const SpringMechRecord& base) {
    const SpringList& springs = lattice.getSprings();
    const NodeArray& nodes = lattice.getNodes();
    const qsizetype springCount = springs.size();
    const qsizetype nodeCount = nodes.size();
    const auto materialCount = static_cast<std::int32_t>(lattice.flatJointMaterials_);

    ++buildCount_;
    nodeCount_ = nodeCount;
    listChanges_ = springs.changeCount();
    nodeChanges_ = nodes.changeCount();
    keyWrites_ = Node::keyWrites();
    flatJointCount_ = 0;
    dropped_.store(0, std::memory_order_relaxed);
    // The springs given rows are checked by the first step, which then vouches for them.
    springMarks_.distrust();
    rowOf_.assign(static_cast<std::size_t>(springCount), kGeneral);
    flats_.assign(static_cast<std::size_t>(springCount), nullptr);
    rows_.clear();
    // The arrays index nodes with 32 bits; without a table of pairs no spring has a row.
    if (materialCount == 0 || nodeCount >= qsizetype(kGeneral) || springCount >= qsizetype(kGeneral)) return;

    // The key of the spring at position i: its end materials and the bits of its end
    // resolution factors; false for a spring that takes no row.  Multipliers not yet drawn are
    // drawn as the spring's first visit would (the set-up leaves them undrawn where that visit
    // would, at a removed core, and the spring then stays on the general way); a draw writes
    // the spring alone and follows from its id, so springs may draw on any thread.
    using Key = std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint64_t>;
    // The step's table entry of the pair of end materials m1 and m2.
    const auto pairOf = [&lattice, materialCount](std::int32_t m1, std::int32_t m2) -> const Lattice::FlatJointPair& {
        return lattice.flatJointPairs_[static_cast<std::size_t>(m1) * static_cast<std::size_t>(materialCount) +
                                       static_cast<std::size_t>(m2)];
    };
    const auto keyAt = [&lattice, &global, &base, &springs, &nodes, &pairOf, materialCount, this](qsizetype i, Key& key) {
        SpringML* spring = springs[i];
        if (spring == nullptr || !flatJointRowEligible(*spring)) return false;
        const RowEnds at = rowEnds(*spring, i, ends_, nodes, materialCount);
        if (!at) return false;
        const std::int32_t m1 = at.node1->materialIndex();
        const std::int32_t m2 = at.node2->materialIndex();
        if (!pairOf(m1, m2).plain) return false;
        if (spring->variabilityFactorPending()) {
            SpringMechRecord scratch = base;
            scratch.spring = spring;
            scratch.position = i;
            (void)lattice.setUpSpring(scratch, global.materials(), global.getLatticeConstants(),
                                      global.getResolution());
            if (spring->variabilityFactorPending()) return false;
        }
        key = Key{m1, m2, tableBitsOf(at.node1->resolutionFactor()), tableBitsOf(at.node2->resolutionFactor())};
        return true;
    };
    // The row the spring at position i makes: the plain set-up's values
    // (Lattice::plainFlatJointSetUp), in its operations.
    const auto rowMadeBy = [&base, &springs, &nodes, &pairOf, materialCount, this](qsizetype i) {
        const RowEnds at = rowEnds(*springs[i], i, ends_, nodes, materialCount);
        const Lattice::FlatJointPair& pair = pairOf(at.node1->materialIndex(), at.node2->materialIndex());
        const double o = (at.node1->resolutionFactor() + at.node2->resolutionFactor()) / 2.0;
        Row row;
        row.area = base.areaScale * o * o;
        row.normalStiffness = pair.stiffnessSum * base.halfStiffnessFactor * o;
        row.tensileStrengthForce = pair.tensileSum * o * o / 2.0;
        row.shearFactor = pair.shearFactor;
        return row;
    };
    // The spring at position i takes row r.
    const auto takeRow = [this, &springs](qsizetype i, std::uint32_t r) {
        SpringML* spring = springs[i];
        rowOf_[static_cast<std::size_t>(i)] = r;
        flats_[static_cast<std::size_t>(i)] = spring->flatJoint();
        spring->setFlatJointRowCurrent(true);
    };

    // The rows by key, numbered in the order of their first springs, each made by its first.
    std::map<Key, std::uint32_t> rowByKey;
    const auto rowOfKey = [&](const Key& key, qsizetype first) {
        const auto [found, added] = rowByKey.try_emplace(key, static_cast<std::uint32_t>(rows_.size()));
        if (added) rows_.push_back(rowMadeBy(first));
        return found->second;
    };

    if (const unsigned threads = rowbuild::threadsFor(springCount); threads >= 2) {
        // In parallel chunks of positions, each with the few keys its springs have, in the
        // order of their first springs there; the chunks' keys in chunk order then number the
        // rows as one spring after the other would.  A chunk of more keys than kChunkKeys (end
        // nodes of many resolution factors) leaves the springs to the build in order.
        constexpr std::size_t kChunkKeys = 64;
        const auto n = static_cast<std::size_t>(springCount);
        const std::size_t chunk = rowbuild::chunkLength(n, threads);
        const std::size_t chunks = (n + chunk - 1) / chunk;
        std::vector<std::vector<std::pair<Key, qsizetype>>> chunkKeys(chunks);
        std::uint32_t* const rowOf = rowOf_.data();
        std::atomic<bool> many{false};
        // A chunk that fails leaves every spring on the general way, none with a row half made.
        struct Undo {
            FlatJointArrays& arrays;
            bool armed = true;
            ~Undo() {
                if (!armed) return;
                arrays.rowOf_.assign(arrays.rowOf_.size(), kGeneral);
                arrays.flats_.assign(arrays.flats_.size(), nullptr);
                arrays.rows_.clear();
                arrays.flatJointCount_ = 0;
            }
        } undo{*this};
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
            kavoro::parallelFor(n, chunk, [&rowsOfChunk, &takeRow, &count, chunk, rowOf](std::size_t first,
                                                                                       std::size_t end, unsigned) {
                const std::vector<std::uint32_t>& rows = rowsOfChunk[first / chunk];
                qsizetype taken = 0;
                for (std::size_t i = first; i < end; ++i) {
                    if (rowOf[i] == kGeneral) continue;
                    takeRow(static_cast<qsizetype>(i), rows[rowOf[i]]);
                    ++taken;
                }
                count.fetch_add(taken, std::memory_order_relaxed);
            });
            flatJointCount_ = count.load(std::memory_order_relaxed);
            ++parallelBuilds_;
            undo.armed = false;
            return;
        }
    }
    for (qsizetype i = 0; i < springCount; ++i) {
        Key key;
        if (!keyAt(i, key)) continue;
        takeRow(i, rowOfKey(key, i));
        ++flatJointCount_;
    }
}

} // namespace voduzavavedur
