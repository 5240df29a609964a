/*
 * Hands the registry one default-constructed prototype of each of eight plot items, in a fixed
 * order. The items come from new and no pointer to them is kept here, so nothing in this function
 * can reach or delete them afterwards.
 */
#include "plotitems.h"

#include "plotitemgap.h"
#include "plotitemsacousticemission.h"
#include "plotitemsacousticemissionimported.h"
#include "plotitemsjointtrace.h"
#include "plotitemsmicrocracks.h"
#include "plotitemsmicrocracksaverageorientation.h"
#include "plotitemsmicrocrackscontour.h"
#include "plotitemsmicrocrackspermtensorfield.h"

#include "plendor005_64/plotitem.h"

void registerCrackPlotItems(didodave::PlotItemRegistry& registry) {
    using namespace plotitems::cracks;
    registry.add(new PlotItemsMicroCracks);
    registry.add(new PlotItemsMicroCracksAverageOrientation);
    registry.add(new PlotItemsMicroCracksContour);
    registry.add(new PlotItemsMicroCracksPermTensorField);
    registry.add(new PlotItemsJointTrace);
    registry.add(new PlotItemGap);
    registry.add(new PlotItemsAcousticEmission);
    registry.add(new PlotItemsAcousticEmissionImported);
}
