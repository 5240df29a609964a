#pragma once
// Matrix contour: the export grid's zones coloured by the matrix flow or the matrix pressure
// gradient of the rock, as magnitude or as one component.  The zone-contour base draws, colours,
// captions and saves; this item says what is contoured.

#include "lattice/plotitemgridcontour.h"

class PlotItemMatrixContour : public PlotItemGridContour {
    Q_OBJECT
public:
    explicit PlotItemMatrixContour(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemMatrixContour"); }
    QString displayName() const override { return QStringLiteral("Matrix Contour"); }
    QString keyword() const override { return QStringLiteral("matrixcont"); }
    QStringList treeNames() const override { return {QStringLiteral("Matrix/Contours")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemMatrixContour(parent); }

    QString variableNames() const override { return QStringLiteral("flow rate,pressure"); }
    QString variableLabels(bool imperial) const override;
    QString componentNames() const override { return QStringLiteral("Magnitude,X,Y,Z"); }
    double zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) override;
    bool hasComponents() const override { return contourBy() == 0 || contourBy() == 1; }
    bool usesSubLattice() const override { return false; }

    // The value of a zone's vector for a component: 0 magnitude, 1..3 x, y, z, else 0.
    static double componentOf(const kavoro::DVect& v, int component);

protected:
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemMatrixContour;
} // namespace plotitems
