#pragma once
// The base of plot items that are line charts: the item holds a chart (named, coloured series
// of points over labelled axes), paints it over the page's view port after regenerating when
// asked, and lists its series with their colours in the legend.  A derived item fills the
// series' points in its build and keeps the chart in its stored settings.

#include "chart.h"
#include "plotitemtwodim.h"

namespace didodave {

class PlotItemChart : public PlotItemTwoDim {
public:
    using PlotItemTwoDim::PlotItemTwoDim;

    const Chart& chart() const { return chart_; }

    // The item's caption, then a colour swatch and the name of every series.
    void renderCaption(QPainter& painter, LegendBase& legend) override;
    // Regenerates when needed, then paints the chart into area.
    void renderOverlay(QPainter& painter, const QRect& area) override;

protected:
    Chart& chartData() { return chart_; }

private:
    Chart chart_;
};

} // namespace didodave
