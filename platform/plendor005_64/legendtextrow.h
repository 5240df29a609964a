#pragma once
// The row that edits the look of one caption line in the legend: a switch that shows the
// line, then its size, style and colour on a line of their own, so the pane stays narrow.
// Cut planes and clip boxes give each line of their legend caption one of these rows.

#include "legendbase.h"

#include <functional>

class QString;

namespace didodave {

class AttributeWidget;

struct LegendTextRow {
    AttributeWidget* row = nullptr;
    // Shows the look as get answers it now, without announcing it again: call it (with row as
    // the connection's context) after the look changed elsewhere.
    std::function<void()> refresh;
};

// The row titled title with the what's-this text help, added under parent and opened.  get
// answers the look as it is now; every edit in the row hands set the changed look.
LegendTextRow addLegendTextRow(AttributeWidget* parent, const QString& title, const QString& help,
                               std::function<LegendText()> get, std::function<void(const LegendText&)> set);

} // namespace didodave
