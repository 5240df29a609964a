#include "plotitemchart.h"

#include "legendbase.h"

namespace didodave {

void PlotItemChart::renderCaption(QPainter& painter, LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    for (int i = 0; i < chart_.size(); ++i) legend.addColor(painter, chart_.series(i).color, chart_.series(i).name, 2);
}

void PlotItemChart::renderOverlay(QPainter& painter, const QRect& area) {
    regenerateIfNeeded();
    chart_.paint(painter, area);
}

} // namespace didodave
