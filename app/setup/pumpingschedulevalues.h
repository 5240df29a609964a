#pragma once
// Sums over the rows of a pumping schedule, shown by the schedule table and the schedule
// dialog, and the names that its combo boxes offer.

#include <QStringList>

#include <vector>

namespace voduzavavedur {
class ModelData;
struct InjectionRate;
struct PumpingSchedule;
} // namespace voduzavavedur

struct PumpingTotals {
    double time = 0.0;            // s [min]
    double fluidVolume = 0.0;     // m3 [bbl]
    double proppantVolume = 0.0;  // m3 [bbl]; 0 when the particle density is 0
};

// For each row: its pump time, or when that is 0 its fluid volume over its final rate (when
// the rate is not 0); its fluid volume, or when that is 0 final rate x pump time; proppant
// volume = mean concentration x row volume / particle density.  The initial rate plays no part.
// In oil-field units the concentration is in lb/gal and the particle density in lb/ft3: the
// proppant volume is then taken with the gallons of a cubic foot, so that it is in barrels,
// as the fluid volume is.
PumpingTotals cumulativeValues(const std::vector<voduzavavedur::InjectionRate>& rows, double particleDensity,
                               bool fieldUnits);
PumpingTotals cumulativeValues(const voduzavavedur::PumpingSchedule& schedule, double particleDensity,
                               bool fieldUnits);

// The names of the model's fluids and of its rock materials, in the order of their tables.
QStringList fluidNames(const voduzavavedur::ModelData& model);
QStringList rockNames(const voduzavavedur::ModelData& model);
