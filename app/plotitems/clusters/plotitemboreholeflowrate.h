#pragma once
// The flow rate along the wellbores: one marker at every wellbore node but the first of each
// wellbore, coloured by the rate in the wellbore at that node.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemBoreholeFlowRate : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemBoreholeFlowRate(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemBoreholeFlowRate"); }
    QString displayName() const override { return QStringLiteral("Cluster Injection Rate"); }
    QString keyword() const override { return QStringLiteral("boreholeClusterInjectionRate"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Cluster Injection Rate")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemBoreholeFlowRate(parent); }
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // One record per marker: its number (1 for the first of a build, counting on across the
    // wellbores) and the rate drawn.
    struct Record {
        qint64 sequence = 0;
        float value = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttContour contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemBoreholeFlowRate;
} // namespace plotitems::clusters
