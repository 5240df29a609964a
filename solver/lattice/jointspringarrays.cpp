#include "lattice/jointspringarrays.h"

#include "driver/global.h"
#include "driver/latticematerialparameters.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/rowbuild.h"
#include "lattice/rowends.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

#include <algorithm>

namespace voduzavavedur {

namespace {

// True when spring, by its own state, may take its visits from a row of the joint arrays: what
// the plain joint visit's checks ask of the spring itself, with multipliers drawn.
bool jointRowEligible(const SpringML& spring) {
    return (spring.flags() & springflags::kGeneralWay) == 0 && spring.joint() != nullptr &&
           spring.springModel() == nullptr && spring.flatJoint() == nullptr &&
           !(spring.hasExtraBlock() && (spring.fjoint() != nullptr || spring.springNormal().mag2() > 0.0));
}

// The materials a row may be made for: those of both tables.
std::int32_t materialCountOf(const Lattice& lattice, const Global& global) {
    const auto rows = static_cast<std::size_t>(lattice.materialParameters().count());
    return static_cast<std::int32_t>(std::min(rows, global.materials().size()));
}

} // namespace

void JointSpringArrays::prepare(Lattice& lattice, const Global& global, const SpringMechRecord& base,
                                const std::uint32_t* ends, std::uint64_t endsBuild) {
    beginTables(ends, base);
    const std::int32_t materialCount = materialCountOf(lattice, global);
    stepTables_.push_back(static_cast<std::uint64_t>(materialCount));
    const LatticeMaterialParameters& parameters = lattice.materialParameters();
    for (std::int32_t m = 0; m < materialCount; ++m) {
        stepTables_.push_back(tableBitsOf(parameters.row(m)[LatticeMaterialParameters::NormalStiffness]));
        stepTables_.push_back(global.materials()[static_cast<std::size_t>(m)].anisotropic ? 1 : 0);
    }
    if (stale(lattice.getSprings(), lattice.getNodes(), endsBuild)) build(lattice, global, base);
}

void JointSpringArrays::build(Lattice& lattice, const Global& global, const SpringMechRecord& base) {
    const SpringList& springs = lattice.getSprings();
    const NodeArray& nodes = lattice.getNodes();
    const qsizetype springCount = springs.size();
    const std::int32_t materialCount = materialCountOf(lattice, global);
    const LatticeMaterialParameters& parameters = lattice.materialParameters();
    const std::vector<MaterialRecord>& materials = global.materials();

    if (!startBuild(springs, nodes) || materialCount == 0) return;

    // The key of the spring at position i: its end materials and the bits of its end
    // resolution factors; false for a spring that takes no row.  Multipliers not yet drawn are
    // drawn as the spring's first visit would (a draw writes the spring alone and follows from
    // its id, so springs may draw on any thread).
    const auto keyAt = [&lattice, &global, &base, &springs, &nodes, &materials, materialCount, this](qsizetype i,
                                                                                                    EndKey& key) {
        SpringML* spring = springs[i];
        if (spring == nullptr || !jointRowEligible(*spring)) return false;
        const RowEnds at = rowEnds(*spring, i, ends_, nodes, materialCount);
        if (!at) return false;
        const std::int32_t m1 = at.node1->materialIndex();
        const std::int32_t m2 = at.node2->materialIndex();
        // The plain visit leaves a spring between two anisotropic materials to the general way.
        if (materials[static_cast<std::size_t>(m1)].anisotropic && materials[static_cast<std::size_t>(m2)].anisotropic)
            return false;
        if (!multipliersDrawn(lattice, global, base, *spring, i)) return false;
        key = endKeyOf(*at.node1, *at.node2);
        return true;
    };
    // The row the spring at position i makes: the plain visit's values
    // (Lattice::plainJointChecks), in its operations.
    const auto rowMadeBy = [&base, &springs, &nodes, &parameters, materialCount, this](qsizetype i) {
        const RowEnds at = rowEnds(*springs[i], i, ends_, nodes, materialCount);
        const LatticeMaterialParameters::Row& p1 = parameters.row(at.node1->materialIndex());
        const LatticeMaterialParameters::Row& p2 = parameters.row(at.node2->materialIndex());
        const double o = (at.node1->resolutionFactor() + at.node2->resolutionFactor()) / 2.0;
        Row row;
        row.area = base.areaScale * o * o;
        row.normalStiffness =
            (p1[LatticeMaterialParameters::NormalStiffness] + p2[LatticeMaterialParameters::NormalStiffness]) *
            base.halfStiffnessFactor * o;
        return row;
    };
    // The spring at position i takes row r.
    const auto takeRow = [this, &springs](qsizetype i, std::uint32_t r) {
        rowOf_[static_cast<std::size_t>(i)] = r;
        springs[i]->setJointRowCurrent(true);
    };
    // A build that fails leaves every spring to the checks.
    numberRowsByKey(springCount, keyAt, rowMadeBy, takeRow, [] {});
}

} // namespace voduzavavedur
