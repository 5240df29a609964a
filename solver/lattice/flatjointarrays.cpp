#include "lattice/flatjointarrays.h"

#include "driver/global.h"
#include "lattice/flatjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/rowends.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

#include <algorithm>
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

    // The rows by key: the end materials and the bits of the end resolution factors.
    std::map<std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint64_t>, std::uint32_t> rowByKey;
    for (qsizetype i = 0; i < springCount; ++i) {
        SpringML* spring = springs[i];
        if (spring == nullptr || !flatJointRowEligible(*spring)) continue;
        const RowEnds at = rowEnds(*spring, i, ends_, nodes, materialCount);
        if (!at) continue;
        const Node* n1 = at.node1;
        const Node* n2 = at.node2;
        const std::int32_t m1 = n1->materialIndex();
        const std::int32_t m2 = n2->materialIndex();
        const Lattice::FlatJointPair& pair =
            lattice.flatJointPairs_[static_cast<std::size_t>(m1) * static_cast<std::size_t>(materialCount) +
                                    static_cast<std::size_t>(m2)];
        if (!pair.plain) continue;
        if (spring->variabilityFactorPending()) {
            // Drawn as the spring's first visit would; the set-up leaves them undrawn where that
            // visit would (a removed core), and the spring then stays on the general way.
            SpringMechRecord scratch = base;
            scratch.spring = spring;
            scratch.position = i;
            (void)lattice.setUpSpring(scratch, global.materials(), global.getLatticeConstants(),
                                      global.getResolution());
            if (spring->variabilityFactorPending()) continue;
        }

        const auto key = std::make_tuple(m1, m2, tableBitsOf(n1->resolutionFactor()),
                                         tableBitsOf(n2->resolutionFactor()));
        auto found = rowByKey.find(key);
        if (found == rowByKey.end()) {
            // The plain set-up's values (Lattice::plainFlatJointSetUp), in its operations.
            const double o = (n1->resolutionFactor() + n2->resolutionFactor()) / 2.0;
            Row row;
            row.area = base.areaScale * o * o;
            row.normalStiffness = pair.stiffnessSum * base.halfStiffnessFactor * o;
            row.tensileStrengthForce = pair.tensileSum * o * o / 2.0;
            row.shearFactor = pair.shearFactor;
            found = rowByKey.emplace(key, static_cast<std::uint32_t>(rows_.size())).first;
            rows_.push_back(row);
        }
        rowOf_[static_cast<std::size_t>(i)] = found->second;
        flats_[static_cast<std::size_t>(i)] = spring->flatJoint();
        spring->setFlatJointRowCurrent(true);
        ++flatJointCount_;
    }
}

} // namespace voduzavavedur
