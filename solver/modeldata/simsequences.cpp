// Keeping every simulation sequence's list of resolution domains in step with the model's
// list, and removing stage records of a deleted stage design from the well trajectories.

#include "modeldata/modeldata.h"

#include <algorithm>

namespace voduzavavedur {

void ModelData::appendToSimSequences(const ResolutionSpecification& domain) {
    for (SimSequence& sequence : simSequences) sequence.resolutionSpecifications.push_back(domain);
}

void ModelData::deleteVARFromSimSequences(int index) {
    if (index < 0) return;
    const auto position = static_cast<std::size_t>(index);
    for (SimSequence& sequence : simSequences) {
        std::vector<ResolutionSpecification>& domains = sequence.resolutionSpecifications;
        if (position < domains.size()) domains.erase(domains.begin() + static_cast<std::ptrdiff_t>(position));
    }
}

// The caller has just removed the stage design of that name, so the records to go are those
// that refer to it: a record left naming a missing design would make every later build of the
// well fail.  Records that merely share the stage name with the design are kept.
void ModelData::deleteWellGeometryStageRecords(const QString& name) {
    for (auto& [wellName, well] : wellGeometries) {
        QVector<StageMeasureDepth>& stages = well.stages;
        stages.erase(std::remove_if(stages.begin(), stages.end(),
                                    [&name](const StageMeasureDepth& s) { return s.stageDesignName == name; }),
                     stages.end());
    }
}

} // namespace voduzavavedur
