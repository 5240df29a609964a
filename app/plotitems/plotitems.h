#pragma once
// Registration of the program's plot items: the colour ramps first (into
// ColorRampRegistry::global_, when there is one), then one prototype of every item class,
// family by family.  The main window calls this once at start-up.

namespace didodave {
class PlotItemRegistry;
}

void registerPlotItems(didodave::PlotItemRegistry& registry);

// The lattice family: contours, fields, materials and springs of the lattice.
void registerLatticePlotItems(didodave::PlotItemRegistry& registry);
// The lattice items of springs, nodes, materials and fields (lattice/registerlatticemodel.cpp).
void registerLatticeModelPlotItems(didodave::PlotItemRegistry& registry);
// The sketch of the model description.
void registerSketchPlotItems(didodave::PlotItemRegistry& registry);
// The items of the sub-lattice.
void registerSubLatticePlotItems(didodave::PlotItemRegistry& registry);
// The cluster, wellbore and monitoring items.
void registerClusterPlotItems(didodave::PlotItemRegistry& registry);
// The fluid family: fluid nodes, pipes, flow, clusters, matrix, temperature and proppant.
void registerFluidPlotItems(didodave::PlotItemRegistry& registry);
// The crack, event and gap family: microcracks, joint traces, gaps and microseismic events.
void registerCrackPlotItems(didodave::PlotItemRegistry& registry);
// The history charts: model, cluster and stage histories against time.
void registerHistoryPlotItems(didodave::PlotItemRegistry& registry);
