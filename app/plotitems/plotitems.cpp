#include "plotitems.h"

#include "plendor005_64/plotitem.h"

void registerPlotItems(didodave::PlotItemRegistry& registry) {
    registerHistoryPlotItems(registry);
}
