#include "plotitems.h"

#include "common/pickdescribers.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/colorramp.h"
#include "plendor005_64/plotitem.h"

void registerPlotItems(didodave::PlotItemRegistry& registry) {
    // The ramps come first: contoured items list them in their ramp choice when constructed.
    // A second call (a second registry) keeps the ramps already there.
    if (didodave::AttContour::ramps().isEmpty()) {
        didodave::AttContour::registerRamp(new didodave::ColorRampRainbow);
        didodave::AttContour::registerRamp(new didodave::ColorRampGray);
    }
    registerLatticePlotItems(registry);
    registerLatticeModelPlotItems(registry);
    registerSketchPlotItems(registry);
    registerSubLatticePlotItems(registry);
    registerClusterPlotItems(registry);
    registerFluidPlotItems(registry);
    registerCrackPlotItems(registry);
    registerHistoryPlotItems(registry);
    // What picks of the items' model objects show in their information boxes.
    plotitems::registerPickDescribers();
}
