#pragma once
// The heading over a plot item's block in the legend.  Some items write under their title only
// a unit or a short choice ("(m/s)", "Relative (m)", "zone (m)") and then their scale, or only
// a scale or a list of codes (the spring lengths, the fixity's "XYZ" and "___"): without a
// title of the user's (the item's label) the block would say neither what it measures nor
// which item it belongs to.  Such an item is then headed by its display name, in the look and
// place of a label.

#include "plendor005_64/attribute.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/plotitem.h"

class QPainter;

namespace plotitems {

inline void addScaleHeading(const didodave::PlotItem& item, QPainter& painter, didodave::LegendBase& legend) {
    if (!item.label().isEmpty()) return;
    legend.setAttText(legend.getTitleAttText());
    legend.add(painter, item.displayName(), 1, true);
}

// The arrow fields carry one legend label, their display name, whose switch (the setting of
// that name) draws or hides the arrows.  While it is on the legend names the field: as the
// heading of an item without a title of the user's, else as a line under that title.
inline void addFieldLabel(const didodave::PlotItem& item, const didodave::Attribute& field, QPainter& painter,
                          didodave::LegendBase& legend) {
    if (!field.toBool()) return;
    if (item.label().isEmpty()) {
        addScaleHeading(item, painter, legend);
        return;
    }
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, field.name(), 2, true);
}

} // namespace plotitems
