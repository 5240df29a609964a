// Keeping every simulation sequence's list of resolution domains in step with the model's
// list, removing stage records of a deleted stage design from the well trajectories, the
// totals of a pumping schedule, the well-stage labels of an injection phase and the end of a
// sequence's injections.

#include "modeldata/modeldata.h"

#include <algorithm>

namespace voduzavavedur {

void PumpingSchedule::cumulativeValues(const double& particleDensity, double& time, double& fluidVolume,
                                       double& proppantVolume) const {
    time = fluidVolume = proppantVolume = 0.0;
    for (const InjectionRate& row : rows) {
        if (row.finishTime != 0.0) time += row.finishTime;
        else if (row.finalRate != 0.0) time += row.fluidVolume / row.finalRate;
        const double volume = row.fluidVolume != 0.0 ? row.fluidVolume : row.finalRate * row.finishTime;
        fluidVolume += volume;
        if (particleDensity != 0.0)
            proppantVolume += (row.initialProppantConcentration + row.finalProppantConcentration) * 0.5 * volume /
                              particleDensity;
    }
}

QStringList InjectionSequence::wellStageNames() const {
    if (wellStages.isEmpty()) return {QStringLiteral("No well-stage defined")};
    QStringList labels;
    for (const auto& [well, stage] : wellStages) labels << well + QLatin1Char('-') + stage;
    labels.removeDuplicates();
    labels.sort();
    return labels;
}

double injectionEnd(const QVector<InjectionSequence>& phases) {
    double end = 0.0;
    for (const InjectionSequence& phase : phases) end = std::max(end, phase.startTime + phase.pumpingTime);
    return end;
}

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
