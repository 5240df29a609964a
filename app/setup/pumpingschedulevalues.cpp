#include "pumpingschedulevalues.h"

#include "modeldata/modeldata.h"

namespace {
constexpr double kGallonsPerCubicFoot = 7.480519480519481;
} // namespace

PumpingTotals cumulativeValues(const std::vector<voduzavavedur::InjectionRate>& rows, double particleDensity,
                               bool fieldUnits) {
    PumpingTotals totals;
    const double perDensity = fieldUnits ? kGallonsPerCubicFoot : 1.0;
    for (const voduzavavedur::InjectionRate& row : rows) {
        if (row.finishTime != 0.0) totals.time += row.finishTime;
        else if (row.finalRate != 0.0) totals.time += row.fluidVolume / row.finalRate;
        const double volume = row.fluidVolume != 0.0 ? row.fluidVolume : row.finalRate * row.finishTime;
        totals.fluidVolume += volume;
        if (particleDensity != 0.0)
            totals.proppantVolume +=
                (row.initialProppantConcentration + row.finalProppantConcentration) * 0.5 * volume * perDensity /
                particleDensity;
    }
    return totals;
}

PumpingTotals cumulativeValues(const voduzavavedur::PumpingSchedule& schedule, double particleDensity,
                               bool fieldUnits) {
    return cumulativeValues(schedule.rows, particleDensity, fieldUnits);
}

QStringList fluidNames(const voduzavavedur::ModelData& model) {
    QStringList names;
    for (const auto& [name, fluid] : model.fluidProperties) names << QString::fromStdString(name);
    return names;
}

QStringList rockNames(const voduzavavedur::ModelData& model) {
    QStringList names;
    for (const auto& [name, rock] : model.rockProperties) names << QString::fromStdString(name);
    return names;
}
