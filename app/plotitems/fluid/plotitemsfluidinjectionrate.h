#pragma once
// Fluid injection rate: one marker per active fluid node, coloured by the node's injection rate
// and sized by the node's average pipe length (or all of one size).

#include "fluidcommon.h"

class PlotItemsFluidInjectionRate : public plotitems::ContourPointsItem {
    Q_OBJECT
public:
    explicit PlotItemsFluidInjectionRate(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsFluidInjectionRate"); }
    QString displayName() const override { return QStringLiteral("Fluid Injection Rate"); }
    QString keyword() const override { return QStringLiteral("fluidinjectionrate"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Injection Rate")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsFluidInjectionRate(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // The marker sizes (half-widths) of the last build, in element order.
    const std::vector<double>& markerSizes() const { return sizes_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* sameSize_;  // owned by the item
    std::vector<double> sizes_;

public slots:
    void setUsesSameSize(bool);

signals:
    void usesSameSizeChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsFluidInjectionRate;
} // namespace plotitems
