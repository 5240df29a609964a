/*
 * Adds one default-constructed instance of each item class included here to the registry it is
 * given.
 */
#include "plotitems.h"

#include "plotitemfjointupstream.h"
#include "plotitemmatrixcontour.h"
#include "plotitemmatrixflowratefield.h"
#include "plotitemsclustersprings.h"
#include "plotitemsflowrate.h"
#include "plotitemsfluidinjectionrate.h"
#include "plotitemsfluidpressure.h"
#include "plotitemspipes.h"
#include "plotitemsproppant.h"
#include "plotitemsspringpoints.h"

#include "plendor005_64/plotitem.h"

// The items are created without a parent, and no pointer to them is kept here. A further item
// class needs both its header above and a line in this list; the test table of keywords and menu
// paths should gain a row with it.
void registerFluidPlotItems(didodave::PlotItemRegistry& registry) {
    using namespace plotitems;
    registry.add(new PlotItemsFluidPressure);
    registry.add(new PlotItemsPipes);
    registry.add(new PlotItemsFlowRate);
    registry.add(new PlotItemsFluidInjectionRate);
    registry.add(new PlotItemFJointUpstream);
    registry.add(new PlotItemsClusterSprings);
    registry.add(new PlotItemsProppantConcentration);
    registry.add(new PlotItemsProppantStress);
    registry.add(new PlotItemFractureConductivity);
    registry.add(new PlotItemsTemperature);
    registry.add(new PlotItemsPressureMatrix);
    registry.add(new PlotItemMatrixFlowRateField);
    registry.add(new PlotItemMatrixContour);
}
