#include "lattice/intactspringarrays.h"

#include "driver/global.h"
#include "driver/latticematerialparameters.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/rowbuild.h"
#include "lattice/rowends.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springsetup.h"
#include "lattice/springvisitbody.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <immintrin.h>
#include <limits>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

using springflags::kGeneralWay;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The bits of every table value a row depends on: the lattice constants (the resolution among
// them), the step's stiffness factor and area scale, the materials' parameter rows and the
// material values the set-up reads.  Written over out, whose room is kept from step to step.
void tableBits(const Lattice& lattice, const Global& global, const SpringMechRecord& base,
               std::vector<std::uint64_t>& out) {
    out.clear();
    const double* constants = global.getLatticeConstants();
    for (int c = 0; c < DriverValues::kLatticeConstantCount; ++c) out.push_back(bits(constants[c]));
    out.push_back(bits(global.getResolution()));
    out.push_back(bits(base.halfStiffnessFactor));
    out.push_back(bits(base.areaScale));
    const LatticeMaterialParameters& rows = lattice.materialParameters();
    out.push_back(static_cast<std::uint64_t>(rows.count()));
    for (int m = 0; m < rows.count(); ++m)
        for (double v : rows.row(m)) out.push_back(bits(v));
    const std::vector<MaterialRecord>& materials = global.materials();
    out.push_back(materials.size());
    for (const MaterialRecord& m : materials) {
        for (double v : {m.youngsModulus, m.shearModulus, m.ucs, m.tensileStrength, m.fractureToughness,
                         m.stiffnessAnisotropyRatio, m.strengthAnisotropyRatio})
            out.push_back(bits(v));
        out.push_back(m.anisotropic ? 1 : 0);
    }
}

// A spring's row key: the end nodes' materials and resolution factors and the face area.
struct RowKey {
    std::int32_t material1;
    std::int32_t material2;
    std::uint64_t resolutionFactor1;
    std::uint64_t resolutionFactor2;
    std::uint64_t faceArea;
    bool operator==(const RowKey&) const = default;
};

// The slot that a probe for hash starts at in a table of 2^(64 - shift) slots: the top bits of
// the hash multiplied once more.
std::size_t slotOfHash(std::uint64_t hash, int shift) {
    return static_cast<std::size_t>((hash * 0x9e3779b97f4a7c15ull) >> shift);
}

// The rows of a build by their keys: open addressing over a power-of-two table of row numbers,
// probed linearly from the key's hash, with the keys in the rows' order in a list of their own.
// A lattice of facets has a row a spring (the face area is part of the key), millions of them;
// a table of 4-byte entries, at most half full, finds a key within a line or two, where a map
// of nodes allocated an entry a row and followed a pointer to each.
class RowsByKey {
public:
    // The row of key and false; or, for a key not yet in, the next row number (the count of
    // keys before it), with key added as that row, and true.
    std::pair<std::uint32_t, bool> findOrAdd(const RowKey& key) {
        if (2 * (keys_.size() + 1) > slots_.size()) grow();
        for (std::size_t at = slotAt(hashOf(key));; at = (at + 1) & (slots_.size() - 1)) {
            std::uint32_t& slot = slots_[at];
            if (slot == kEmpty) {
                slot = static_cast<std::uint32_t>(keys_.size());
                keys_.push_back(key);
                return {slot, true};
            }
            if (keys_[slot] == key) return {slot, false};
        }
    }

    // The key's fields mixed, which every bit of every field reaches.
    static std::uint64_t hashOf(const RowKey& key) {
        std::uint64_t h = static_cast<std::uint32_t>(key.material1) * 0x9e3779b97f4a7c15ull;
        for (std::uint64_t v : {std::uint64_t(static_cast<std::uint32_t>(key.material2)), key.resolutionFactor1,
                                key.resolutionFactor2, key.faceArea})
            h = (h ^ v) * 0x100000001b3ull + (h >> 29);
        return h;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu;
    std::size_t slotAt(std::uint64_t hash) const { return slotOfHash(hash, shift_); }
    // Twice the slots, the keys entered again in row order.
    void grow() {
        const std::size_t size = std::max<std::size_t>(16, 2 * slots_.size());
        shift_ = 64 - std::countr_zero(size);
        slots_.assign(size, kEmpty);
        for (std::uint32_t row = 0; row < keys_.size(); ++row) {
            std::size_t at = slotAt(hashOf(keys_[row]));
            while (slots_[at] != kEmpty) at = (at + 1) & (size - 1);
            slots_[at] = row;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::vector<RowKey> keys_;
    int shift_ = 64;
};

// The first spring position of each hash among those entered, by open addressing over a
// power-of-two table, at most half full, probed linearly.
class FirstByHash {
public:
    // The position entered first with hash: the one before, or position for a new hash.
    std::uint32_t findOrAdd(std::uint64_t hash, std::uint32_t position) {
        if (2 * (count_ + 1) > positions_.size()) grow();
        for (std::size_t at = slotAt(hash);; at = (at + 1) & (positions_.size() - 1)) {
            if (positions_[at] == kEmpty) {
                positions_[at] = position;
                hashes_[at] = hash;
                ++count_;
                return position;
            }
            if (hashes_[at] == hash) return positions_[at];
        }
    }
    // Which of parts a hash goes to: bits other than those the table's slots take.
    static std::size_t partOf(std::uint64_t hash, std::size_t parts) {
        return static_cast<std::size_t>(((hash * 0xd6e8feb86659fd93ull) >> 32) % parts);
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu;
    std::size_t slotAt(std::uint64_t hash) const { return slotOfHash(hash, shift_); }
    // Twice the slots, the entries entered again.
    void grow() {
        const std::size_t size = std::max<std::size_t>(64, 2 * positions_.size());
        std::vector<std::uint32_t> positions(size, kEmpty);
        std::vector<std::uint64_t> hashes(size);
        positions.swap(positions_);
        hashes.swap(hashes_);
        shift_ = 64 - std::countr_zero(size);
        for (std::size_t k = 0; k < positions.size(); ++k) {
            if (positions[k] == kEmpty) continue;
            std::size_t at = slotAt(hashes[k]);
            while (positions_[at] != kEmpty) at = (at + 1) & (size - 1);
            positions_[at] = positions[k];
            hashes_[at] = hashes[k];
        }
    }

    std::vector<std::uint32_t> positions_;
    std::vector<std::uint64_t> hashes_;
    std::size_t count_ = 0;
    int shift_ = 64;
};

// True when spring, by its own state, may take its forces from a row.
bool rowEligible(const SpringML& spring) {
    return (spring.flags() & kGeneralWay) == 0 && !spring.broken() && spring.springModel() == nullptr &&
           spring.joint() == nullptr && spring.flatJoint() == nullptr && !(spring.springNormal().mag2() > 0.0);
}

bool multipliersDrawn(const SpringML& spring) {
    return spring.youngsModulusFactor() != 0.0 && spring.tensileStrengthFactor() != 0.0 &&
           spring.ucsFactor() != 0.0 && spring.fractureToughnessFactor() != 0.0;
}

} // namespace

bool IntactSpringArrays::avxAvailable() {
    // The processor's and the system's support (the register state saved on a switch), as the
    // run-time library reads them.
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return available;
}

std::atomic<bool> IntactSpringArrays::avxPairs_{IntactSpringArrays::avxAvailable()};
std::atomic<IntactSpringArrays::Layout> IntactSpringArrays::layout_{IntactSpringArrays::Layout::kChosen};

std::size_t IntactSpringArrays::bytes() const {
    return rowOf_.capacity() * sizeof(std::uint32_t) + values_.capacity() * sizeof(Values) +
           keys_.capacity() * sizeof(NodeKey) + shared_.capacity() * sizeof(SharedValues) +
           facets_.capacity() * sizeof(Facet) + states_.capacity() * sizeof(NodeState) +
           rotatingStates_.capacity() * sizeof(RotatingNodeState) +
           (tables_.capacity() + stepTables_.capacity()) * sizeof(std::uint64_t);
}

namespace {

// Sizes copy for count nodes, keeping its memory from step to step while the count stays, and
// lets other, the copy of the other kind, go.
template <class State, class Other>
void sizeCopy(std::vector<State>& copy, std::vector<Other>& other, std::size_t count) {
    if (!other.empty()) std::vector<Other>().swap(other);
    if (copy.size() != count) {
        copy.resize(count);
        copy.shrink_to_fit();
    }
}

// Fills states[first, end) from the nodes at entries, marking removed cores and null entries
// with a NaN x (see IntactSpringArrays::NodeState).  With kPastCache the copy is written past
// the cache, so that its lines are not read from memory first; the caller fences the stores.
template <class State, bool kPastCache>
void copyStates(State* states, Node* const* entries, NodeArray::Position first, NodeArray::Position end) {
    // The node objects lie in the pool's order, not the array's: their lines are asked for a
    // few nodes ahead.
    constexpr NodeArray::Position kAhead = 8;
    for (NodeArray::Position i = first; i < end; ++i) {
        if (i + kAhead < end)
            if (const Node* ahead = entries[i + kAhead]) {
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + Node::kVisitedFirstByte);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + Node::kVisitedLastByte);
            }
        IntactSpringArrays::copyNodeState<State, kPastCache>(states[i], entries[i]);
    }
}

// Copies the states of every node in parallel chunks, past the cache with pastCache.
template <class State>
void copyAllStates(NodeArray& nodes, State* states, bool pastCache) {
    Node* const* entries = nodes.constData();
    if (pastCache) {
        nodes.runParallel([states, entries](NodeArray::Position first, NodeArray::Position end) {
            copyStates<State, true>(states, entries, first, end);
            // The stores past the cache are ordered before the end of the chunk is reported.
            _mm_sfence();
        });
    } else {
        nodes.runParallel([states, entries](NodeArray::Position first, NodeArray::Position end) {
            copyStates<State, false>(states, entries, first, end);
        });
    }
}

} // namespace

void IntactSpringArrays::refreshNodeStates(NodeArray& nodes, bool withMoments, bool slotsPastCache,
                                           int hostProcesses) {
    const auto count = static_cast<std::size_t>(nodes.size());
    // The spring loop reads the copy together with its rows and ends: what the host's processes
    // read of these in a step decides whether the copy stays in the cache until it is read.
    const std::size_t stateBytes = withMoments ? sizeof(RotatingNodeState) : sizeof(NodeState);
    const std::size_t loopBytes = count * stateBytes + static_cast<std::size_t>(size()) * 3 * sizeof(std::uint32_t);
    statesPastCache_ = slotsPastCache && loopBytes * static_cast<std::size_t>(std::max(hostProcesses, 1)) >
                                             SpringForceGather::streamingBytes();
    statesRefreshed_ = true;
    // The motion's copy stands only for the nodes as that motion left them.
    const std::uint64_t motionEpoch = std::exchange(motionEpoch_, 0);
    if (motionEpoch != 0 && Node::motionStateEpoch() == motionEpoch && motionNodes_ == nodes.constData() &&
        motionNodeCount_ == nodes.size() && motionNodeChanges_ == nodes.changeCount() &&
        motionWithMoments_ == withMoments && nodeStateCount() == nodes.size())
        return;
    ++statesCopies_;
    if (withMoments) {
        sizeCopy(rotatingStates_, states_, count);
        copyAllStates(nodes, rotatingStates_.data(), statesPastCache_);
    } else {
        sizeCopy(states_, rotatingStates_, count);
        copyAllStates(nodes, states_.data(), statesPastCache_);
    }
}

IntactSpringArrays::MotionCopy IntactSpringArrays::beginMotionCopy(const NodeArray& nodes, bool withMoments,
                                                                   bool writes) {
    motionEpoch_ = 0;
    MotionCopy copy;
    if (!std::exchange(statesRefreshed_, false) || !writes || nodeStateCount() != nodes.size())
        return copy;
    if (withMoments)
        copy.rotatingStates = rotatingStates_.empty() ? nullptr : rotatingStates_.data();
    else
        copy.states = states_.empty() ? nullptr : states_.data();
    copy.pastCache = statesPastCache_;
    return copy;
}

void IntactSpringArrays::endMotionCopy(const NodeArray& nodes) {
    motionEpoch_ = Node::settleMotionStateWrites();
    motionNodes_ = nodes.constData();
    motionNodeCount_ = nodes.size();
    motionNodeChanges_ = nodes.changeCount();
    motionWithMoments_ = !rotatingStates_.empty();
}

void IntactSpringArrays::prepare(Lattice& lattice, const Global& global, const SpringMechRecord& base,
                                 const std::uint32_t* ends, std::uint64_t endsBuild) {
    ends_ = ends;
    // A step that checked the nodes of every spring with a row vouches for the keys as they
    // were when it began, and one that checked every spring's mark, flags and ends for the
    // springs' row state as it was settled then.
    nodeKeys_.begin({Node::keyWrites(), lattice.getNodes().changeCount()}, size());
    springMarks_.begin(Spring::settleRowStateWrites(), size());
    // Compared in a buffer that the arrays keep, so that a step allocates nothing here.
    tableBits(lattice, global, base, stepTables_);
    const qsizetype springCount = lattice.getSprings().size();
    // Rebuilding costs about one general visit per spring: worth it once a sixteenth of the
    // springs with rows were dropped (cracks, joints, a reordered list).
    const qsizetype dropped = dropped_.load(std::memory_order_relaxed);
    // A spring moved to another position keeps its mark, but not its row: a reported change of
    // the list, or ends read again from the springs, may have moved some.
    const std::uint64_t listChanges = lattice.getSprings().changeCount();
    const bool stale = stepTables_ != tables_ || springCount != size() || lattice.getNodes().size() != nodeCount_ ||
                       endsBuild != endsBuild_ || listChanges != listChanges_ ||
                       dropped > std::max<qsizetype>(64, intactCount_ / 16);
    if (!stale) return;
    tables_.swap(stepTables_);
    endsBuild_ = endsBuild;
    listChanges_ = listChanges;
    build(lattice, global, base);
}

struct IntactSpringArrays::RowMaker {
    Lattice& lattice;
    const SpringList& springs;
    const NodeArray& nodes;
    const std::vector<MaterialRecord>& materials;
    const LatticeMaterialParameters& parameters;
    const double* constants;
    double resolution;
    const SpringMechRecord& base;
    const std::uint32_t* ends;
    std::int32_t materialCount;

    // The key of the row the spring at position i may take, and its end nodes; false for a
    // spring that takes none.  With draw, multipliers not yet drawn are drawn as the spring's
    // first visit would (the set-up leaves them undrawn where that visit would, at a removed
    // core, and the spring then takes none); without, such a spring takes none.  A draw writes
    // the spring alone and follows from the spring's id, so springs may draw on any thread.
    bool key(qsizetype i, bool draw, RowKey& key, RowEnds& at) const {
        SpringML* spring = springs[i];
        if (spring == nullptr || !rowEligible(*spring)) return false;
        at = rowEnds(*spring, i, ends, nodes, materialCount);
        if (!at) return false;
        const std::int32_t m1 = at.node1->materialIndex();
        const std::int32_t m2 = at.node2->materialIndex();
        // Between two anisotropic materials the stiffness depends on the spring's direction.
        if (materials[static_cast<std::size_t>(m1)].anisotropic && materials[static_cast<std::size_t>(m2)].anisotropic)
            return false;
        if (!multipliersDrawn(*spring)) {
            if (!draw) return false;
            SpringMechRecord scratch = base;
            scratch.spring = spring;
            scratch.position = i;
            (void)lattice.setUpSpring(scratch, materials, constants, resolution);
            if (!multipliersDrawn(*spring)) return false;
        }
        key = RowKey{m1, m2, bits(at.node1->resolutionFactor()), bits(at.node2->resolutionFactor()),
                     bits(spring->faceArea())};
        return true;
    }

    // The values and node key of the row that the spring at position i, with end nodes at,
    // makes.  The set-up's own material part fills the row, so the row holds what a visit would
    // compute, bit for bit; the length and normal only enter a facet's stiffness and the
    // anisotropy, which the visit works out itself or which have no row.
    void make(qsizetype i, const RowEnds& at, Values& values, NodeKey& nodeKey) const {
        const SpringML& spring = *springs[i];
        const Node& n1 = *at.node1;
        const Node& n2 = *at.node2;
        const MaterialRecord& a = materials[static_cast<std::size_t>(n1.materialIndex())];
        const MaterialRecord& b = materials[static_cast<std::size_t>(n2.materialIndex())];
        SpringMechRecord scratch = base;
        scratch.length = 1.0;
        scratch.normal = kavoro::DVect(1.0, 0.0, 0.0);
        setUpSpringMaterial(parameters, scratch, spring, n1, n2, materials, constants, resolution);
        values = Values{};
        values.faceArea = spring.faceArea();
        values.stiffness = spring.faceArea() != 0.0 ? a.youngsModulus + b.youngsModulus : scratch.normalStiffness;
        values.area = scratch.area;
        values.tensileStrengthForce = scratch.tensileStrengthForce;
        values.toughnessForce = scratch.toughnessForce;
        values.thermalExpansion = scratch.thermalExpansion;
        nodeKey = NodeKey{};
        nodeKey.material1 = n1.materialIndex();
        nodeKey.material2 = n2.materialIndex();
        nodeKey.resolutionFactor1 = n1.resolutionFactor();
        nodeKey.resolutionFactor2 = n2.resolutionFactor();
    }
};

void IntactSpringArrays::numberRowsInOrder(const RowMaker& maker, qsizetype& facets) {
    const auto springCount = static_cast<qsizetype>(rowOf_.size());
    RowsByKey rowByKey;
    for (qsizetype i = 0; i < springCount; ++i) {
        RowKey key;
        RowEnds at;
        if (!maker.key(i, true, key, at)) continue;
        const auto [row, added] = rowByKey.findOrAdd(key);
        if (added) maker.make(i, at, values_.emplace_back(), keys_.emplace_back());
        SpringML* spring = maker.springs[i];
        rowOf_[static_cast<std::size_t>(i)] = row;
        spring->setRowCurrent(true);
        ++intactCount_;
        if (spring->faceArea() != 0.0) ++facets;
    }
}

bool IntactSpringArrays::numberRowsInParallel(const RowMaker& maker, unsigned threads, qsizetype& facets) {
    // A pass that fails leaves every spring on the general way, none with a row half made.
    try {
        return numberRowsInPasses(maker, threads, facets);
    } catch (...) {
        rowOf_.assign(rowOf_.size(), kGeneral);
        values_.clear();
        keys_.clear();
        intactCount_ = 0;
        throw;
    }
}

bool IntactSpringArrays::numberRowsInPasses(const RowMaker& maker, unsigned threads, qsizetype& facets) {
    const std::size_t n = rowOf_.size();
    // The row number a spring holds between the passes while its key is known and its row not.
    constexpr std::uint32_t kKeyed = kGeneral - 1;
    // The passes' threads take the arrays' addresses and the settings by value: read through
    // the objects, which lie beside what the calling thread writes, each would wait for a line
    // that moves between the threads.
    std::uint32_t* const rowOf = rowOf_.data();
    const std::uint64_t hashMask = rowHashMask();
    // Each spring's key, hashed, or none (the multipliers drawn on the way).
    std::vector<std::uint64_t> hashArray(n);
    std::uint64_t* const hashes = hashArray.data();
    kavoro::parallelFor(n, 0, [&maker, rowOf, hashes, hashMask](std::size_t first, std::size_t end, unsigned) {
        for (std::size_t i = first; i < end; ++i) {
            RowKey key;
            RowEnds at;
            if (!maker.key(static_cast<qsizetype>(i), true, key, at)) continue;
            hashes[i] = RowsByKey::hashOf(key) & hashMask;
            rowOf[i] = kKeyed;
        }
    });
    // Each spring's first spring of the same hash, the hashes shared out among parts by their
    // bits, each part taking its springs in order.
    std::vector<std::uint32_t> firstArray(n, kGeneral);
    std::uint32_t* const firstOf = firstArray.data();
    const std::size_t parts = 2 * static_cast<std::size_t>(threads);
    kavoro::parallelFor(parts, 1, [n, parts, rowOf, hashes, firstOf](std::size_t part, std::size_t, unsigned) {
        FirstByHash firsts;
        for (std::size_t i = 0; i < n; ++i)
            if (rowOf[i] == kKeyed && FirstByHash::partOf(hashes[i], parts) == part)
                firstOf[i] = firsts.findOrAdd(hashes[i], static_cast<std::uint32_t>(i));
    });
    std::vector<std::uint64_t>().swap(hashArray);
    // Springs of one hash share one key, unless two keys' hashes collide: then the springs go
    // in order.  Each chunk of positions counts the first springs of its keys (the chunks only
    // share out the work: the rows do not depend on them).
    const std::size_t chunk = rowbuild::chunkLength(n, threads);
    const std::size_t chunks = (n + chunk - 1) / chunk;
    std::vector<std::uint32_t> rowStartArray(chunks + 1, 0);
    std::uint32_t* const rowStart = rowStartArray.data();
    std::atomic<bool> collided{false};
    kavoro::parallelFor(n, chunk, [&maker, &collided, chunk, rowOf, firstOf, rowStart](std::size_t first,
                                                                                      std::size_t end, unsigned) {
        std::uint32_t count = 0;
        bool differ = false;
        for (std::size_t i = first; i < end; ++i) {
            if (rowOf[i] != kKeyed) continue;
            if (firstOf[i] == i) {
                ++count;
                continue;
            }
            RowKey key, firstKey;
            RowEnds at, firstAt;
            if (!maker.key(static_cast<qsizetype>(i), false, key, at) ||
                !maker.key(static_cast<qsizetype>(firstOf[i]), false, firstKey, firstAt) || !(key == firstKey))
                differ = true;
        }
        rowStart[first / chunk + 1] = count;
        if (differ) collided.store(true, std::memory_order_relaxed);
    });
    if (collided.load(std::memory_order_relaxed)) {
        rowOf_.assign(n, kGeneral);
        return false;
    }
    // The rows numbered in the order of their first springs, as one spring after the other
    // would number them, and made from those springs.
    for (std::size_t c = 0; c < chunks; ++c) rowStart[c + 1] += rowStart[c];
    values_.resize(rowStart[chunks]);
    keys_.resize(rowStart[chunks]);
    Values* const values = values_.data();
    NodeKey* const nodeKeys = keys_.data();
    kavoro::parallelFor(n, chunk, [&maker, chunk, rowOf, firstOf, rowStart, values, nodeKeys](std::size_t first,
                                                                                             std::size_t end, unsigned) {
        std::uint32_t row = rowStart[first / chunk];
        for (std::size_t i = first; i < end; ++i) {
            if (rowOf[i] != kKeyed || firstOf[i] != i) continue;
            const auto position = static_cast<qsizetype>(i);
            const RowEnds at = rowEnds(*maker.springs[position], position, maker.ends, maker.nodes, maker.materialCount);
            maker.make(position, at, values[row], nodeKeys[row]);
            rowOf[i] = row++;
        }
    });
    // The other springs take the rows of their first springs.
    std::atomic<qsizetype> intact{0}, facetRows{0};
    kavoro::parallelFor(n, chunk, [&maker, &intact, &facetRows, rowOf, firstOf](std::size_t first, std::size_t end,
                                                                               unsigned) {
        qsizetype chunkIntact = 0, chunkFacets = 0;
        for (std::size_t i = first; i < end; ++i) {
            if (rowOf[i] == kGeneral) continue;
            if (rowOf[i] == kKeyed) rowOf[i] = rowOf[firstOf[i]];
            SpringML* spring = maker.springs[static_cast<qsizetype>(i)];
            spring->setRowCurrent(true);
            ++chunkIntact;
            if (spring->faceArea() != 0.0) ++chunkFacets;
        }
        intact.fetch_add(chunkIntact, std::memory_order_relaxed);
        facetRows.fetch_add(chunkFacets, std::memory_order_relaxed);
    });
    intactCount_ = intact.load(std::memory_order_relaxed);
    facets = facetRows.load(std::memory_order_relaxed);
    return true;
}

void IntactSpringArrays::build(Lattice& lattice, const Global& global, const SpringMechRecord& base) {
    const SpringList& springs = lattice.getSprings();
    const NodeArray& nodes = lattice.getNodes();
    const std::vector<MaterialRecord>& materials = global.materials();
    const LatticeMaterialParameters& parameters = lattice.materialParameters();
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    const qsizetype springCount = springs.size();
    const qsizetype nodeCount = nodes.size();
    const auto materialCount = static_cast<std::int32_t>(std::min<std::size_t>(materials.size(),
                                                                               static_cast<std::size_t>(parameters.count())));

    ++buildCount_;
    nodeCount_ = nodeCount;
    // The rows are made from the nodes' keys as they are now.
    nodeKeys_.vouch();
    // The springs given rows are checked by the first step, which then vouches for them.
    springMarks_.distrust();
    intactCount_ = 0;
    dropped_.store(0, std::memory_order_relaxed);
    rowOf_.assign(static_cast<std::size_t>(springCount), kGeneral);
    values_.clear();
    keys_.clear();
    shared_.clear();
    facets_.clear();
    valuesByPosition_ = false;
    // The arrays index nodes with 32 bits.
    if (nodeCount >= qsizetype(kGeneral) || springCount >= qsizetype(kGeneral)) return;

    const RowMaker maker{lattice,    springs, nodes, materials,      parameters,
                         constants,  resolution, base, ends_,         materialCount};
    qsizetype facetCount = 0;  // springs with a row that are facets
    const unsigned threads = rowbuild::threadsFor(springCount);
    if (threads >= 2 && numberRowsInParallel(maker, threads, facetCount))
        ++parallelBuilds_;
    else
        numberRowsInOrder(maker, facetCount);
    keys_.shrink_to_fit();

    // Rows too many to stay at hand are read from memory by the springs that use them, 48 bytes
    // a row, and each facet among those springs has the line of its facet block read for its
    // contact point; by position a step reads 32 bytes a spring position in the loop's order,
    // beside a few shared rows.  The values go by position where that reads fewer bytes.
    const qsizetype rowCount = static_cast<qsizetype>(keys_.size());
    const Layout chosen = layout();
    constexpr qsizetype kLine = 64;
    const bool fewerBytesByPosition = qsizetype(sizeof(Values)) * rowCount + kLine * facetCount >=
                                      qsizetype(sizeof(Facet)) * intactCount_;
    if (chosen == Layout::kByPosition ||
        (chosen == Layout::kChosen && rowCount > kRowsAtHand && fewerBytesByPosition)) {
        if (keepByPosition(lattice, global, chosen == Layout::kByPosition)) return;
    }
    values_.shrink_to_fit();
}

IntactSpringArrays::Values IntactSpringArrays::valuesOf(qsizetype position, std::uint32_t r) const {
    if (!valuesByPosition_) return values_[r];
    const SharedValues& row = shared_[r];
    const Facet& facet = facets_[static_cast<std::size_t>(position)];
    Values values;
    values.faceArea = facet.faceArea;
    values.stiffness = row.stiffness;
    values.area = row.area;
    values.thermalExpansion = row.thermalExpansion;
    if (facet.faceArea != 0.0) {
        values.tensileStrengthForce = facetTensileForce(row, facet.faceArea, strengthFactor_);
        values.toughnessForce = facetToughnessForce(row, facet.faceArea, strengthFactor_);
    } else {
        values.tensileStrengthForce = row.tensileStrength;
        values.toughnessForce = row.toughness;
    }
    return values;
}

bool IntactSpringArrays::keepByPosition(Lattice& lattice, const Global& global, bool forced) {
    const SpringList& springs = lattice.getSprings();
    const std::vector<MaterialRecord>& materials = global.materials();
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();

    // The shared row of each row: one per end nodes' key and kind, in the order of the rows.
    using SharedKey = std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint64_t, bool>;
    std::map<SharedKey, std::uint32_t> sharedByKey;
    std::vector<std::uint32_t> sharedOf(keys_.size());
    std::vector<NodeKey> sharedKeys;
    std::vector<SharedValues> shared;
    // Rows side by side mostly share their shared row: the last key's is tried first.
    SharedKey lastKey;
    std::uint32_t lastShared = kGeneral;
    for (std::size_t r = 0; r < keys_.size(); ++r) {
        const NodeKey& key = keys_[r];
        const Values& values = values_[r];
        const bool facet = values.faceArea != 0.0;
        const SharedKey sharedKey{key.material1, key.material2, bits(key.resolutionFactor1),
                                  bits(key.resolutionFactor2), facet};
        if (lastShared != kGeneral && sharedKey == lastKey) {
            sharedOf[r] = lastShared;
            continue;
        }
        const auto [found, added] = sharedByKey.try_emplace(sharedKey, static_cast<std::uint32_t>(shared.size()));
        sharedOf[r] = found->second;
        lastKey = sharedKey;
        lastShared = found->second;
        if (!added) continue;
        // Rows beyond those at hand would be read from memory spring by spring.
        if (!forced && static_cast<qsizetype>(shared.size()) == kRowsAtHand) return false;
        SharedValues row;
        row.stiffness = values.stiffness;
        row.area = values.area;
        row.thermalExpansion = values.thermalExpansion;
        if (facet) {
            // The set-up's sums and divisor of a facet's strength forces.
            const MaterialRecord& a = materials[static_cast<std::size_t>(key.material1)];
            const MaterialRecord& b = materials[static_cast<std::size_t>(key.material2)];
            const double o = (key.resolutionFactor1 + key.resolutionFactor2) / 2.0;
            row.tensileStrength = a.tensileStrength + b.tensileStrength;
            row.toughness = a.fractureToughness + b.fractureToughness;
            row.toughnessDivisor = constants[springsetup::kToughnessFactor] * 2.0 * std::sqrt(o * resolution);
        } else {
            row.tensileStrength = values.tensileStrengthForce;
            row.toughness = values.toughnessForce;
        }
        shared.push_back(row);
        sharedKeys.push_back(key);
    }

    shared_ = std::move(shared);
    facets_.assign(rowOf_.size(), Facet());
    strengthFactor_ = constants[springsetup::kStrengthFactor];
    valuesByPosition_ = true;
    const std::vector<Values> rows = std::move(values_);
    values_.clear();
    // Each spring position on its own, in parallel chunks.
    std::atomic<qsizetype> dropped{0};
    kavoro::parallelFor(rowOf_.size(), 0, [&](std::size_t first, std::size_t end, unsigned) {
        qsizetype chunkDropped = 0;
        for (std::size_t i = first; i < end; ++i) {
            const std::uint32_t r = rowOf_[i];
            if (r == kGeneral) continue;
            SpringML* spring = springs[static_cast<qsizetype>(i)];
            facets_[i].faceArea = rows[r].faceArea;
            facets_[i].contactPoint = spring->contactPoint();
            // A spring keeps its shared row only where the visit's values are the set-up's, bit
            // for bit.
            const Values derived = valuesOf(static_cast<qsizetype>(i), sharedOf[r]);
            const Values& made = rows[r];
            if (bits(derived.faceArea) != bits(made.faceArea) || bits(derived.stiffness) != bits(made.stiffness) ||
                bits(derived.area) != bits(made.area) ||
                bits(derived.tensileStrengthForce) != bits(made.tensileStrengthForce) ||
                bits(derived.toughnessForce) != bits(made.toughnessForce) ||
                bits(derived.thermalExpansion) != bits(made.thermalExpansion)) {
                rowOf_[i] = kGeneral;
                spring->setRowCurrent(false);
                ++chunkDropped;
                continue;
            }
            rowOf_[i] = sharedOf[r];
        }
        dropped.fetch_add(chunkDropped, std::memory_order_relaxed);
    });
    intactCount_ -= dropped.load(std::memory_order_relaxed);
    keys_ = std::move(sharedKeys);
    keys_.shrink_to_fit();
    return true;
}

} // namespace voduzavavedur
