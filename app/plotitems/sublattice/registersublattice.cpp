#include "plotitems.h"
#include "plotitemsbgrid.h"
#include "plotitemsbnodefield.h"
#include "plotitemsbjointtrace.h"
#include "plotitemsbmicrocracks.h"
#include "plotitemsbspringpressure.h"

#include "plendor005_64/plotitem.h"

void registerSubLatticePlotItems(didodave::PlotItemRegistry& registry) {
    registry.add(new plotitems::PlotItemSbGrid);
    registry.add(new plotitems::PlotItemSbJointTrace);
    registry.add(new plotitems::PlotItemSbSpringPressure);
    registry.add(new plotitems::PlotItemSbDisplacementField);
    registry.add(new plotitems::PlotItemSbVelocityField);
    registry.add(new plotitems::PlotItemSbMicroCracks);
}
