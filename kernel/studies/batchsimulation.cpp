#include "studies/batchsimulation.h"

#include "modeldata/unitconversion.h"

namespace voduzavavedur {

void convertBatchUnits(BatchSimulation& batch, bool toFieldUnits) {
    using namespace units;
    for (BatchSimulationData& step : batch.items) {
        step.simulationTime = Time.convert(step.simulationTime, toFieldUnits);
        ResetLattice& reset = step.resetLattice;
        reset.resetSimulationTimeTo = Time.convert(reset.resetSimulationTimeTo, toFieldUnits);
        reset.pressureGradientElevation = Length.convert(reset.pressureGradientElevation, toFieldUnits);
        reset.calibrationVelocity = Length.convert(reset.calibrationVelocity, toFieldUnits);
        // m3 [ft3]: a volume is a length cubed.
        const double cubicFeetPerCubicMetre = kFeetPerMetre * kFeetPerMetre * kFeetPerMetre;
        reset.finesVolume = toFieldUnits ? reset.finesVolume * cubicFeetPerCubicMetre : reset.finesVolume / cubicFeetPerCubicMetre;
    }
}

} // namespace voduzavavedur
