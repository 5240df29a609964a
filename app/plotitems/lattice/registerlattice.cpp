/*
 * Adds the stress contour plot item to the registry passed in.
 */
#include "plotitems.h"

#include "lattice/plotitemstresscontour.h"

#include "plendor005_64/plotitem.h"

void registerLatticePlotItems(didodave::PlotItemRegistry& registry) {
    registry.add(new plotitems::PlotItemStressContour);
}
