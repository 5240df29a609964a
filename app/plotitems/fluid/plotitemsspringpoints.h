#pragma once
// Items that colour one point at the middle of every spring of the main lattice by a value of
// the spring: the matrix pore pressure (between a lower and an upper limit) and the
// temperature (every spring).

#include "fluidcommon.h"

namespace voduzavavedur {
class ISpring;
}

namespace plotitems {

// The pass over the lattice's springs both items make; value gives a spring's value in the
// display units of the switch, accept whether its point is drawn.
class SpringPointsItem : public ContourPointsItem {
public:
    explicit SpringPointsItem(QObject* parent = nullptr) : ContourPointsItem(parent) {}

protected:
    void build(didodave::DisplayItem& display) override;
    virtual double springValue(const voduzavavedur::ISpring& spring, bool fieldUnits) const = 0;
    virtual bool accept(double value) const { return true; }
    // The hover line's word ("Pressure", "Temperature").
    QStringList hoverLines(int objectNumber, const QString& word) const;
};

} // namespace plotitems

// The rock matrix's pore pressure (Pa, or psi) at the middle of every spring within the limits.
class PlotItemsPressureMatrix : public plotitems::SpringPointsItem {
    Q_OBJECT
public:
    explicit PlotItemsPressureMatrix(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsPressureMatrix"); }
    QString displayName() const override { return QStringLiteral("Matrix Fluid Pressure"); }
    QString keyword() const override { return QStringLiteral("pressureMatrix"); }
    QStringList treeNames() const override { return {QStringLiteral("Matrix/Fluid Pressure")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsPressureMatrix(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override { return hoverLines(objectNumber, QStringLiteral("Pressure")); }

protected:
    double springValue(const voduzavavedur::ISpring& spring, bool fieldUnits) const override;
    bool accept(double value) const override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* lowerLimit_;  // owned by the item: display units
    didodave::Attribute* upperLimit_;  // owned by the item

public slots:
    void setLowerLimit(const double&);
    void setUpperLimit(const double&);

signals:
    void lowerLimitChanged(const double&);
    void upperLimitChanged(const double&);
};

// The rock's temperature (C, or F) at the middle of every spring; a spring without thermal data
// (in a model built with thermal off) shows the 0 the solver gives it.
class PlotItemsTemperature : public plotitems::SpringPointsItem {
    Q_OBJECT
public:
    explicit PlotItemsTemperature(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsTemperature"); }
    QString displayName() const override { return QStringLiteral("Temperature"); }
    QString keyword() const override { return QStringLiteral("temperature"); }
    QStringList treeNames() const override { return {QStringLiteral("Temperature")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsTemperature(parent); }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override {
        return hoverLines(objectNumber, QStringLiteral("Temperature"));
    }

protected:
    double springValue(const voduzavavedur::ISpring& spring, bool fieldUnits) const override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsPressureMatrix;
using ::PlotItemsTemperature;
} // namespace plotitems
