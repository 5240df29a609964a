// Replacing the statistical joint sets of the model description by a given list, as lattice
// construction does with the joint sets it derives by area ratio.

#include "modeldata/modeldata.h"

#include <memory>

namespace voduzavavedur {

namespace {

// An owned copy of a set of one of the kept kinds, or null for a statistical set or an unknown kind.
std::unique_ptr<JointSet> copyOfKeptKind(const JointSet& set) {
    if (dynamic_cast<const JointSetStat*>(&set)) return nullptr;
    if (auto* dfn = dynamic_cast<const JointSetDFN*>(&set)) return std::make_unique<JointSetDFN>(*dfn);
    if (auto* fracman = dynamic_cast<const JointSetFracman*>(&set)) return std::make_unique<JointSetFracman>(*fracman);
    if (auto* dxf = dynamic_cast<const JointSetDXF*>(&set)) return std::make_unique<JointSetDXF>(*dxf);
    if (auto* rect = dynamic_cast<const JointSetRect*>(&set)) return std::make_unique<JointSetRect>(*rect);
    return nullptr;
}

} // namespace

void ModelData::replaceStatJointSets(const std::vector<JointSetStat>& sets) {
    // The new list is complete before the old one is touched: if a copy runs out of memory the
    // description keeps its old sets and the partial copies are freed.
    std::vector<std::unique_ptr<JointSet>> fresh;
    fresh.reserve(sets.size() + jointSets.size());
    for (const JointSetStat& given : sets) fresh.push_back(std::make_unique<JointSetStat>(given));
    for (const JointSet* old : jointSets) {
        if (auto copy = copyOfKeptKind(*old)) fresh.push_back(std::move(copy));
    }

    std::vector<JointSet*> replacement;
    replacement.reserve(fresh.size());
    for (const auto& owned : fresh) replacement.push_back(owned.get());

    for (JointSet* old : jointSets) delete old;
    jointSets = std::move(replacement);
    for (auto& owned : fresh) owned.release();
}

} // namespace voduzavavedur
