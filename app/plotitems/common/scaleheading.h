#pragma once
// The heading over a plot item's block in the legend.  Some items write under their title only
// a unit or a short choice ("(m/s)", "Relative (m)", "zone (m)") and then their scale, or only
// a scale or a list of codes (the spring lengths, the fixity's "XYZ" and "___"): without a
// title of the user's (the item's label) the block would say neither what it measures nor
// which item it belongs to.  Such an item is then headed by its display name, in the look and
// place of a label.

#include "plendor005_64/legendbase.h"
#include "plendor005_64/plotitem.h"

class QPainter;

namespace plotitems {

inline void addScaleHeading(const didodave::PlotItem& item, QPainter& painter, didodave::LegendBase& legend) {
    if (!item.label().isEmpty()) return;
    legend.setAttText(legend.getTitleAttText());
    legend.add(painter, item.displayName(), 1, true);
}

} // namespace plotitems
