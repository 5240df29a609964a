#pragma once
// Matrix flow-rate field: one arrow per zone of the model's export grid, at the zone's centre,
// along the zone's matrix flow vector and coloured by its magnitude.

#include "fluidcommon.h"

class PlotItemMatrixFlowRateField : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemMatrixFlowRateField(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemMatrixFlowRateField"); }
    QString displayName() const override { return QStringLiteral("Matrix Flow Rate Field"); }
    QString keyword() const override { return QStringLiteral("matrixflowratfield"); }
    QStringList treeNames() const override { return {QStringLiteral("Matrix/Flow Rate Field")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemMatrixFlowRateField(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // One zone: its centre and its vector.
    struct Record {
        kavoro::DVect centre, vector;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    std::unique_ptr<didodave::AttContour> contour_;
    std::vector<Record> records_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemMatrixFlowRateField;
} // namespace plotitems
