/*
 * Fills a plot item registry with one instance of each history chart: model-wide charts first,
 * then cluster charts, then stage charts. A new chart class needs a line here as well as its own
 * row and constructor.
 */
#include "plotitems.h"

#include "clusterhistories.h"
#include "modelhistories.h"
#include "stagehistories.h"

#include "plendor005_64/plotitem.h"

// Each chart is created without a parent and handed to the registry at once; no pointer to it is
// kept here.
void registerHistoryPlotItems(didodave::PlotItemRegistry& registry) {
    using namespace plotitems;
    // The names resolve through the directive above or from the global scope. Both lead to the
    // same classes, because the namespace only re-exports them with using declarations, so there
    // is no ambiguity.
    registry.add(new PlotItemsFluidPressureHistory);
    registry.add(new PlotItemsFlowRateHistory);
    registry.add(new PlotitemsInflowHistory);
    registry.add(new PlotitemsOutflowHistory);
    registry.add(new PlotitemTotalVolumeHistory);
    registry.add(new PlotItemsMatrixPorePressureHistory);
    registry.add(new PlotItemsTemperatureHistory);
    registry.add(new PlotItemsViscosityHistory);
    registry.add(new PlotItemFluidTimeStepHistory);
    registry.add(new PlotItemFluidSubStepCountHistory);
    registry.add(new PlotItemFluidCycleTimeHistory);
    registry.add(new PlotItemMechCycleTimeHistory);
    registry.add(new PlotItemsVelocityHistory);
    registry.add(new PlotItemsAccelerationHistory);
    registry.add(new PlotItemsDisplacementHistory);
    registry.add(new PlotItemTotalDisplHistory);
    registry.add(new PlotItemsCalibForceHistory);
    registry.add(new PlotItemsCrackHistory);
    registry.add(new PlotitemShearVolumeHistory);
    registry.add(new PlotItemsMicrocrackAreaHistory);
    // One class is registered three times, as tension, shear and total. The type argument gives
    // each instance its own typeName(), which keeps the three entries apart.
    registry.add(new PlotItemsStimulatedAreaHistory(nullptr, 1));
    registry.add(new PlotItemsStimulatedAreaHistory(nullptr, 2));
    registry.add(new PlotItemsStimulatedAreaHistory(nullptr, 3));
    registry.add(new PlotItemApertureHistory);
    registry.add(new PlotItemClusterAverageVelocityHistory);
    registry.add(new PlotItemClusterPressurePresDropHistory);
    registry.add(new PlotItemClusterVolumeHistory);
    registry.add(new PlotItemClusterTotalCarterLeakoffHist);
    registry.add(new PlotItemClusterVolumeChangeHistory);
    registry.add(new PlotItemsClusterFlowRateHistory);
    registry.add(new PlotItemClusterPressureHistory);
    registry.add(new PlotItemClusterPlacedProppantHist);
    registry.add(new PlotItemStageFEVolChangeHistory);
    registry.add(new PlotItemStageRelUnbalVolHistory);
    registry.add(new PlotItemStageTotalCarterLeakoffHist);
    registry.add(new PlotItemStageUnbalVolHistory);
    registry.add(new PlotItemStageInjectedVolumeHist);
    registry.add(new PlotItemStageInjectedProppantHist);
    registry.add(new PlotItemStagePlacedProppantHist);
    registry.add(new PlotItemStageVolumeHist);
}
