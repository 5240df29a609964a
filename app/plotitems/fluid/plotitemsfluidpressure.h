#pragma once
// Fracture fluid pressure: every active fluid node of the fracture fluid network as a point
// coloured by its fluid pressure, optionally only the nodes of active clusters and only above a
// pressure threshold.  Hovering shows the node's id and pressure.

#include "fluidcommon.h"

class PlotItemsFluidPressure : public plotitems::ContourPointsItem {
    Q_OBJECT
public:
    explicit PlotItemsFluidPressure(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsFluidPressure"); }
    QString displayName() const override { return QStringLiteral("Fracture Fluid Pressure"); }
    QString keyword() const override { return QStringLiteral("fluidPressure"); }
    QStringList treeNames() const override { return {QStringLiteral("Fluid/Fracture Fluid Pressure")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsFluidPressure(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* threshold_;       // owned by the item: display units (Pa or psi)
    didodave::Attribute* activeClusters_;  // owned by the item

public slots:
    void setPressureThreshold(const double& d);
    void setDisplayActiveClusters(bool);

signals:
    void pressureThresholdChanged(const double&);
    void displayActiveClustersChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsFluidPressure;
} // namespace plotitems
