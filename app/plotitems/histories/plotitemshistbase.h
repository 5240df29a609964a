#pragma once
// The base of every history chart: a two-dimensional chart of recorded histories of the
// running model against simulation time, painted over its plot page.  Each series stands for
// one history definition of the model description (its id is the definition's 1-based place in
// the description's history list, which is also the column of its value in every recorded
// row).  The base reads the records, converts the time axis (minutes in oil-field units),
// offsets time by a chosen stage's start, names and colours the series, and builds the
// controls ("Stages", "Histories", "Series"); a derived chart only says which histories it
// offers, how its values convert to oil-field units, its labels and its names.

#include "latticeattributewidgethistory.h"

#include "plendor005_64/plotitemchart.h"

#include <QMap>
#include <QPointer>
#include <QString>

class QComboBox;

namespace didodave {
class AttributeWidget;
}

namespace voduzavavedur {
class ModelData;
}

class PlotItemsHistBase : public didodave::PlotItemChart {
    Q_OBJECT
public:
    explicit PlotItemsHistBase(QObject* parent);
    ~PlotItemsHistBase() override;

    QString displayName() const override { return QStringLiteral("History"); }
    QString keyword() const override { return QStringLiteral("history"); }
    // The base is never listed in a menu.
    QStringList treeNames() const override { return {}; }

    // The chart's caption (title and series), then (for charts of clusters) the selected stage.
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    // The "Stages" list, the "Histories" list, a "Series" row per series (colour, removal).
    void addControls(QWidget* content) override;
    // Regenerates when needed, then paints the chart; a chart without lines says why (no
    // history definitions, no series, no run yet) as things stand when it is painted.
    void renderOverlay(QPainter& painter, const QRect& area) override;
    // Why the chart has nothing to draw, with what the user can do; empty when it has.
    QString emptyChartReason() const;

    const QString& stage() const { return stage_; }
    const QMap<QString, double>& stageTimes() const { return stageTimes_; }
    bool oilFieldUnits() const { return oilFieldUnits_; }
    // Record time (s, before unit conversion and stage offset) of the last record charted.
    double previousSampleTime() const { return previousSampleTime_; }

    // ---- what a chart says of itself ----
    // True for the history type codes the chart plots.
    virtual bool acceptsHistoryType(int code) const = 0;
    // The list type of the "Histories" list.
    virtual plotitems::HistoryType historyListType() const = 0;
    // The display value of a recorded SI value (converted while oilFieldUnits is set).
    virtual double toOilField(const double* value) const = 0;
    // True for charts whose series stand for clusters: stage offset, "Current Stage: " line,
    // cluster names and shared cluster colours.
    virtual bool usesStages() const { return false; }

    // Takes the series at index off the chart.
    void removeSeries(int index);

public slots:
    // Adds the history of that number (1-based place in the description's list) as a series;
    // numbers outside the list are ignored.
    void addHistory(quintptr id);
    void setStage(const QString& s) { stage_ = s; }
    // Selects the entry of that index in the "Stages" list and regenerates when the stage changed.
    void setStage(int);
    // Rebuilds the stage map ("all" and every stage's start time) for charts of clusters.
    void regenerateStageList();
    // Recolours the series of the given name with the given colour.
    void regenerateClusterColors(const QColor&, const QString&);
    // Announces a series' new colour program-wide (every chart showing that name follows).
    void onSeriesColorChanged(const QColor& c, const QString& name);

signals:
    void stageChanged(int);

protected:
    // Captures the model description and its units switch, labels the time axis and refills
    // the stage map; derived charts then set their y-axis label.  Runs before every build.
    virtual void initialize();
    // Called once per build before the first point with the number of series.
    virtual void beginSeries(unsigned count) {}
    // Called for every point before transformPoint.
    virtual void beforePoint(unsigned series, didodave::Chart::Point* point) {}
    // May change a point before it is charted.
    virtual void transformPoint(unsigned series, didodave::Chart::Point* point) {}
    virtual void setPreviousSample(const double* record) { previousSampleTime_ = record[0]; }
    // The name of the derived chart's own block (its class name).
    virtual QString blockName() const = 0;

    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

    const voduzavavedur::ModelData* model() const { return model_; }

private:
    void generate();
    void rebuildSeriesRows();
    // A number designated in the "Histories" list: added as a series when the description has
    // that history; otherwise a message over panel says why, and with no history definitions
    // at all offers to show where they are defined.
    void historyDesignated(quintptr id, QWidget* panel);

    const voduzavavedur::ModelData* model_ = nullptr;  // the kernel's description, not owned
    double previousSampleTime_ = 0.0;
    bool oilFieldUnits_ = false;
    QString stage_ = QStringLiteral("all");
    QMap<QString, double> stageTimes_;
    QPointer<QComboBox> stageBox_;                    // the "Stages" list, owned by the control panel
    QPointer<didodave::AttributeWidget> seriesRows_;  // the "Series" row, owned by the control panel
    bool buildFailed_ = false;  // the last build raised: its message stays the chart's notice
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsHistBase;
} // namespace plotitems
