#pragma once
// Stress contours: the zones of the lattice's export grid coloured by their mean stress (from
// the springs' current forces, or from their current minus their stored forces), as one
// principal value, the magnitude of the principal values or one tensor component, in Pa or psi.

#include "lattice/plotitemgridcontour.h"

#include "ostrel005_64/symtensor.h"

class PlotItemStressContour : public PlotItemGridContour {
    Q_OBJECT
public:
    explicit PlotItemStressContour(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemStressContour";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Stress Contour"); }
    QString keyword() const override { return QStringLiteral("strsscont"); }
    QStringList treeNames() const override { return {QStringLiteral("Stress/Contours")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemStressContour(parent); }

    QString variableNames() const override { return QStringLiteral("stress"); }
    QString variableLabels(bool imperial) const override;
    QString componentNames() const override;
    double zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) override;
    bool hasComponents() const override { return contourBy() == 0; }
    bool usesSubLattice() const override { return false; }

    bool deltaCurrentStored() const;
    // The value of a component (index into componentNames) of a stress tensor in Pa; 0 for an
    // index outside the list.
    static double stressComponent(const kavoro::SymTensor& stress, int component);

    // The framework's caption and the contour's, then the stress unit of the model description
    // in force.
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;

protected:
    void describeLayout(didodave::SaveLayout& layout) override;
    didodave::Attribute* deltaSetting() const { return delta_; }

private:
    didodave::Attribute* delta_;  // owned by the item

public slots:
    void setDeltaCurrentStored(bool b);

signals:
    void deltaCurrentStoredChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemStressContour;
} // namespace plotitems
