#pragma once
// A history chart whose particulars come from a table row: its names, the history type codes
// it plots, its list type, its oil-field conversion and its axis labels.  Every concrete chart
// class is a thin class over one row; HistoryChartOf gives each its own clone.

#include "plotitemshistbase.h"

#include <array>

namespace plotitems {

// How a chart converts a recorded SI value while the oil-field switch is set.
enum class OilFieldConversion { None, Factor, CelsiusToFahrenheit, SecondsToMinutes };

struct HistoryChartSpec {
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

class SpecHistoryChart : public PlotItemsHistBase {
    Q_OBJECT
public:
    SpecHistoryChart(const HistoryChartSpec& spec, QObject* parent);
    ~SpecHistoryChart() override;

    QString typeName() const override { return QString::fromLatin1(spec_->className); }
    QString displayName() const override { return QString::fromLatin1(spec_->displayName); }
    QString keyword() const override { return QString::fromLatin1(spec_->keyword); }
    QStringList treeNames() const override { return {QString::fromLatin1(spec_->menuPath)}; }

    bool acceptsHistoryType(int code) const override;
    HistoryType historyListType() const override { return spec_->listType; }
    double toOilField(const double* value) const override;
    bool usesStages() const override { return spec_->usesStages; }

protected:
    void initialize() override;
    QString blockName() const override { return QString::fromLatin1(spec_->className); }

private:
    const HistoryChartSpec* spec_;  // a static table row
};

// A chart class T over one row: clone makes a new T with default settings.
template <class T>
class HistoryChartOf : public SpecHistoryChart {
public:
    using SpecHistoryChart::SpecHistoryChart;
    didodave::PlotItem* clone(QObject* parent) const override { return new T(parent); }
};

} // namespace plotitems
