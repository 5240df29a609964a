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
        const auto cubicFeet = [cubicFeetPerCubicMetre](double v) { return v * cubicFeetPerCubicMetre; };
        const auto cubicMetres = [cubicFeetPerCubicMetre](double v) { return v / cubicFeetPerCubicMetre; };
        reset.finesVolume = toFieldUnits ? convertInvertibly(reset.finesVolume, cubicFeet, cubicMetres)
                                         : convertInvertibly(reset.finesVolume, cubicMetres, cubicFeet);
    }
}

} // namespace voduzavavedur
