#include "plotitems.h"

#include "plendor005_64/plotitem.h"
#include "cracks/crackplotitems.h"

void registerPlotItems(didodave::PlotItemRegistry& registry) {
    (void)registry;
    registerCrackPlotItems(registry);
}
