#include "lattice/flatjointarrays.h"

#include "driver/global.h"
#include "lattice/flatjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/rowbuild.h"
#include "lattice/rowends.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

namespace voduzavavedur {

namespace {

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
    beginTables(ends, base);
    stepTables_.push_back(static_cast<std::uint64_t>(lattice.flatJointMaterials_));
    for (const Lattice::FlatJointPair& pair : lattice.flatJointPairs_) {
        for (double v : {pair.stiffnessSum, pair.tensileSum, pair.shearFactor}) stepTables_.push_back(tableBitsOf(v));
        stepTables_.push_back(pair.plain ? 1 : 0);
    }
    if (stale(lattice.getSprings(), lattice.getNodes(), endsBuild)) build(lattice, global, base);
    stepEpoch_ = Node::settlePositionWrites();
    // Arrays without a row (a lattice without flat joints) keep none.
    const bool keeps = rowedCount() > 0;
    geometryKept_ = keeps && geometryEpoch_ == stepEpoch_ && geometryBuild_ == buildCount();
    formsGeometry_ = keeps && !geometryKept_;
    if (!geometryKept_) geometryEpoch_ = 0;
}

void FlatJointArrays::build(Lattice& lattice, const Global& global, const SpringMechRecord& base) {
    const SpringList& springs = lattice.getSprings();
    const NodeArray& nodes = lattice.getNodes();
    const qsizetype springCount = springs.size();
    const auto materialCount = static_cast<std::int32_t>(lattice.flatJointMaterials_);

    const bool indexable = startBuild(springs, nodes);
    flats_.assign(static_cast<std::size_t>(springCount), nullptr);
    // Without a table of pairs no spring has a row.
    if (!indexable || materialCount == 0) return;

    // The key of the spring at position i: its end materials and the bits of its end
    // resolution factors; false for a spring that takes no row.  Multipliers not yet drawn are
    // drawn as the spring's first visit would (the set-up leaves them undrawn where that visit
    // would, at a removed core, and the spring then stays on the general way); a draw writes
    // the spring alone and follows from its id, so springs may draw on any thread.
    // The step's table entry of the pair of end materials m1 and m2.
    const auto pairOf = [&lattice, materialCount](std::int32_t m1, std::int32_t m2) -> const Lattice::FlatJointPair& {
        return lattice.flatJointPairs_[static_cast<std::size_t>(m1) * static_cast<std::size_t>(materialCount) +
                                       static_cast<std::size_t>(m2)];
    };
    const auto keyAt = [&lattice, &global, &base, &springs, &nodes, &pairOf, materialCount, this](qsizetype i,
                                                                                                EndKey& key) {
        SpringML* spring = springs[i];
        if (spring == nullptr || !flatJointRowEligible(*spring)) return false;
        const RowEnds at = rowEnds(*spring, i, ends_, nodes, materialCount);
        if (!at) return false;
        const std::int32_t m1 = at.node1->materialIndex();
        const std::int32_t m2 = at.node2->materialIndex();
        if (!pairOf(m1, m2).plain) return false;
        if (!multipliersDrawn(lattice, global, base, *spring, i)) return false;
        key = endKeyOf(*at.node1, *at.node2);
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

    // A build that fails leaves every spring on the general way.
    numberRowsByKey(springCount, keyAt, rowMadeBy, takeRow, [this] { flats_.assign(flats_.size(), nullptr); });
}

} // namespace voduzavavedur
