/*
 * Converts the step times and selected lattice reset values of a batch in place, in the direction
 * that toFieldUnits gives. The batch keeps no mark of its current units, so the caller must know
 * them: a second call in the same direction would convert the numbers again.
 */
#include "studies/batchsimulation.h"

#include "modeldata/unitconversion.h"

namespace voduzavavedur {

void convertBatchUnits(BatchSimulation& batch, bool toFieldUnits) {
    using namespace units;
    // Each value with the factor by which the lattice reset reads it in oil-field units.
    for (BatchSimulationData& step : batch.items) {
        step.simulationTime = Time.convert(step.simulationTime, toFieldUnits);
        ResetLattice& reset = step.resetLattice;
        reset.resetSimulationTimeTo = Time.convert(reset.resetSimulationTimeTo, toFieldUnits);
        reset.pressureGradientElevation = Length.convert(reset.pressureGradientElevation, toFieldUnits);
        // A velocity goes through the length conversion, so its time unit stays the same in both
        // systems.
        reset.calibrationVelocity = Length.convert(reset.calibrationVelocity, toFieldUnits);
        reset.latticeGridEdge = Length.convert(reset.latticeGridEdge, toFieldUnits);
        reset.finesVolume = Volume.convert(reset.finesVolume, toFieldUnits);
        reset.uniformPressureValue = RoundedPressure.convert(reset.uniformPressureValue, toFieldUnits);
        reset.gradientPressure = RoundedPressureGradient.convert(reset.gradientPressure, toFieldUnits);
        reset.jointProppantConcentration = ArealConcentration.convert(reset.jointProppantConcentration, toFieldUnits);
    }
}

} // namespace voduzavavedur
