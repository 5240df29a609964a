#include "plotitems.h"

#include "plendor005_64/plotitem.h"

void registerLatticePlotItems(didodave::PlotItemRegistry& registry) {
    (void)registry;
}
