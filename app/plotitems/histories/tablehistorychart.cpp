/*
 * Answers from one table row which history codes fit, how SI values convert and which y-axis label
 * applies.
 */
#include "tablehistorychart.h"

namespace plotitems {

// Only the row's address is kept, so the row must outlive the chart.
TableHistoryChart::TableHistoryChart(const HistoryChartRow& row, QObject* parent)
    : PlotItemsHistBase(parent), row_(&row) {
    // The chart's title in the legend and the item list.
    setLabel(displayName());
    if (row.initialLabel != nullptr) chartData().setYLabel(QString::fromLatin1(row.initialLabel));
}

TableHistoryChart::~TableHistoryChart() = default;

bool TableHistoryChart::acceptsHistoryType(int code) const {
    // Zero pads unused slots, so code 0 matches nothing.
    for (int c : row_->codes)
        if (c != 0 && c == code) return true;
    return false;
}

double TableHistoryChart::toOilField(const double* value) const {
    if (!oilFieldUnits()) return *value;
    switch (row_->conversion) {
    case OilFieldConversion::Factor: return *value * row_->factor;
    // For example, 20 becomes 20 * 1.8 + 32 = 68.
    case OilFieldConversion::CelsiusToFahrenheit: return *value * 1.8 + 32.0;
    case OilFieldConversion::SecondsToMinutes: return *value / 60.0;
    case OilFieldConversion::None: break;
    }
    return *value;
}

void TableHistoryChart::initialize() {
    PlotItemsHistBase::initialize();
    // A null siLabel keeps the constructor's label in either unit system.
    if (row_->siLabel != nullptr)
        chartData().setYLabel(QString::fromLatin1(oilFieldUnits() ? row_->fieldLabel : row_->siLabel));
}

} // namespace plotitems
