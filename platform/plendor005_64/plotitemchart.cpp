/*
 * Gives line-chart plot items their shared parts: the placement attribute, the legend entries and
 * the painting of chart_, which derived items fill through chartData().
 */
#include "plotitemchart.h"

#include "attribute.h"
#include "legendbase.h"

namespace didodave {

PlotItemChart::PlotItemChart(QObject* parent) : PlotItemTwoDim(parent) {
    // The attribute stores the index of the choice and place() casts it straight to Place, so the
    // strings below must stay in the order of that enum.
    auto* place = new Attribute(Attribute::Choice, QString::fromLatin1(kPlaceAttribute), int(BesideModel));
    place->setChoices({QStringLiteral("Beside the model"), QStringLiteral("Below the model"),
                       QStringLiteral("Over the model"), QStringLiteral("On a page of its own")});
    place->setHelp(QStringLiteral("Where the chart goes: beside or below the model, which then takes the rest of "
                                  "the page, over the model, or onto a new page of its own."));
    addAttribute(place);
}

PlotItemChart::Place PlotItemChart::place() const {
    const Attribute* a = attribute(QString::fromLatin1(kPlaceAttribute));
    return a != nullptr ? Place(a->toInt()) : BesideModel;
}

void PlotItemChart::renderCaption(QPainter& painter, LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    for (int i = 0; i < chart_.size(); ++i) legend.addColor(painter, chart_.series(i).color, chart_.series(i).name, 2);
}

void PlotItemChart::renderOverlay(QPainter& painter, const QRect& area) {
    // A pending build has to run first, because it is what fills the points that paint reads.
    regenerateIfNeeded();
    chart_.paint(painter, area);
}

} // namespace didodave
