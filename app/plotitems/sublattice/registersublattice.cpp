/*
 * Hands the registry one new instance of each sub-lattice plot item class listed here.
 */
#include "plotitems.h"
#include "plotitemsbgrid.h"
#include "plotitemsbnodefield.h"
#include "plotitemsbjointtrace.h"
#include "plotitemsbmaterial.h"
#include "plotitemsbmicrocrackscontour.h"
#include "plotitemsbmicrocracks.h"
#include "plotitemsbspringforce.h"
#include "plotitemsbspringpressure.h"
#include "plotitemsbstresscontour.h"

#include "plendor005_64/plotitem.h"

// The instances are created without a parent argument, and no pointer to them is kept here. A new
// sub-lattice item class needs its header above and its own line in this list.
void registerSubLatticePlotItems(didodave::PlotItemRegistry& registry) {
    registry.add(new plotitems::PlotItemSbGrid);
    registry.add(new plotitems::PlotItemSbJointTrace);
    registry.add(new plotitems::PlotItemSbSpringPressure);
    registry.add(new plotitems::PlotItemSbDisplacementField);
    registry.add(new plotitems::PlotItemSbVelocityField);
    registry.add(new plotitems::PlotItemSbMicroCracks);
    registry.add(new plotitems::PlotItemSbStressContour);
    registry.add(new plotitems::PlotItemSbMaterial);
    registry.add(new plotitems::PlotItemsSbMicroCracksContour);
    registry.add(new plotitems::PlotItemSbSpringForce);
}
