#pragma once
// Registration of the program's plot items: the colour ramps first, then one prototype of every
// item class, family by family.  The main window calls this once at start-up.

namespace didodave {
class PlotItemRegistry;
}

void registerPlotItems(didodave::PlotItemRegistry& registry);

// The lattice family: contours, fields, materials and springs of the lattice.
void registerLatticePlotItems(didodave::PlotItemRegistry& registry);
// The history charts: model, cluster and stage histories against time.
void registerHistoryPlotItems(didodave::PlotItemRegistry& registry);
