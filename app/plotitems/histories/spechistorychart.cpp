/*
 * Turns one table row into a working chart by answering the base's questions about codes, units
 * and labels from that row.
 */
#include "spechistorychart.h"

namespace plotitems {

SpecHistoryChart::SpecHistoryChart(const HistoryChartSpec& spec, QObject* parent)
    : PlotItemsHistBase(parent), spec_(&spec) {
    // The chart's title in the legend and the item list.
    setLabel(displayName());
    if (spec.initialLabel != nullptr) chartData().setYLabel(QString::fromLatin1(spec.initialLabel));
}

SpecHistoryChart::~SpecHistoryChart() = default;

bool SpecHistoryChart::acceptsHistoryType(int code) const {
    // Zero fills unused places, so {44, 0, 0} accepts 44 alone and code 0 is never accepted.
    for (int c : spec_->codes)
        if (c != 0 && c == code) return true;
    return false;
}

double SpecHistoryChart::toOilField(const double* value) const {
    if (!oilFieldUnits()) return *value;
    switch (spec_->conversion) {
    case OilFieldConversion::Factor: return *value * spec_->factor;
    // For example, 100 becomes 100 * 1.8 + 32 = 212.
    case OilFieldConversion::CelsiusToFahrenheit: return *value * 1.8 + 32.0;
    case OilFieldConversion::SecondsToMinutes: return *value / 60.0;
    case OilFieldConversion::None: break;
    }
    return *value;
}

void SpecHistoryChart::initialize() {
    // The base goes first because it refreshes the unit switch that picks the label below.
    PlotItemsHistBase::initialize();
    if (spec_->siLabel != nullptr)
        chartData().setYLabel(QString::fromLatin1(oilFieldUnits() ? spec_->fieldLabel : spec_->siLabel));
}

} // namespace plotitems
