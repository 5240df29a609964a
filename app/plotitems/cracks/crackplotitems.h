#pragma once
// The crack, event and gap family of plot items.

namespace didodave {
class PlotItemRegistry;
}

// Registers one prototype of every item of the family.
void registerCrackPlotItems(didodave::PlotItemRegistry& registry);
