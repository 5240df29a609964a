/*
 * Adds the model sketch plot item to the given registry.
 */
#include "plotitemsketchmodel.h"
#include "plotitems.h"

void registerSketchPlotItems(didodave::PlotItemRegistry& registry) {
    registry.add(new plotitems::PlotItemSketchModel);
}
