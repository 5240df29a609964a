#pragma once
// The base of plot items that are line charts: the item holds a chart (named, coloured series
// of points over labelled axes), paints it into the part of the page it is given after
// regenerating when asked, and lists its series with their colours in the legend.  A derived
// item fills the series' points in its build and keeps the chart in its stored settings.  Its
// attribute "Place" says where on the page the chart goes: beside or below the model (which
// then takes the rest of the page), over it, or onto a page of its own.

#include "chart.h"
#include "plotitemtwodim.h"

namespace didodave {

class PlotItemChart : public PlotItemTwoDim {
public:
    // The choices of "Place", in their stored order.
    enum Place { BesideModel = 0, BelowModel = 1, OverModel = 2, OwnPage = 3 };
    static constexpr const char* kPlaceAttribute = "Place";

    explicit PlotItemChart(QObject* parent = nullptr);

    const Chart& chart() const { return chart_; }
    Place place() const;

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
