#include "plotitems.h"

#include "common/pickdescribers.h"

#include "plendor005_64/colorramp.h"
#include "plendor005_64/plotitem.h"

void registerPlotItems(didodave::PlotItemRegistry& registry) {
    // The ramps come first, into the program's colour-ramp registry: contoured items list them
    // in their ramp choice when constructed, and store the index of the one chosen, so the
    // order is that of saved items.  A second call (a second plot-item registry) adds nothing:
    // the registry refuses names it holds.
    if (didodave::ColorRampRegistry* ramps = didodave::ColorRampRegistry::global_) {
        ramps->add(new didodave::ColorRampRainbow);
        ramps->add(new didodave::ColorRampGray);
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
