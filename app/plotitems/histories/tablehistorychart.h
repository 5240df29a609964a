#pragma once
// A history chart whose particulars come from a table row: its names, the history type codes
// it plots, its list type, its oil-field conversion and its axis labels.  Every concrete chart
// class is a thin class over one row; HistoryChartOf gives each its own clone.

#include "plotitemshistbase.h"

#include <array>

namespace plotitems {

// How a chart converts a recorded SI value while the oil-field switch is set.
enum class OilFieldConversion { None, Factor, CelsiusToFahrenheit, SecondsToMinutes };

struct HistoryChartRow {
    const char* className;     // the type name and the name of the chart's own saved block
    const char* menuPath;      // the menu entry, parts separated by "/"
    const char* keyword;
    const char* displayName;
    const char* initialLabel;  // the y-axis label from construction on (null: none)
    std::array<int, 3> codes;  // the history type codes plotted (0: unused)
    HistoryType listType;      // the list type of the "Histories" list
    OilFieldConversion conversion;
    double factor;             // for OilFieldConversion::Factor
    const char* fieldLabel;    // the y-axis label in oil-field units (null: the label stays)
    const char* siLabel;       // the y-axis label in SI units
    bool usesStages;           // series stand for clusters
};

class TableHistoryChart : public PlotItemsHistBase {
public:
    TableHistoryChart(const HistoryChartRow& row, QObject* parent);
    ~TableHistoryChart() override;

    QString typeName() const override { return QString::fromLatin1(row_->className); }
    QString displayName() const override { return QString::fromLatin1(row_->displayName); }
    QString keyword() const override { return QString::fromLatin1(row_->keyword); }
    QStringList treeNames() const override { return {QString::fromLatin1(row_->menuPath)}; }

    bool acceptsHistoryType(int code) const override;
    HistoryType historyListType() const override { return row_->listType; }
    double toOilField(const double* value) const override;
    bool usesStages() const override { return row_->usesStages; }

protected:
    void initialize() override;
    QString blockName() const override { return QString::fromLatin1(row_->className); }

private:
    const HistoryChartRow* row_;  // a static table row
};

// A chart class T over one row: clone makes a new T with default settings.
template <class T>
class HistoryChartOf : public TableHistoryChart {
public:
    using TableHistoryChart::TableHistoryChart;
    didodave::PlotItem* clone(QObject* parent) const override { return new T(parent); }
};

} // namespace plotitems
