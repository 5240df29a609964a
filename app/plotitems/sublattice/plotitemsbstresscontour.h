#pragma once
// Sub-lattice stress contours: the zones of the sub-lattice's export grid coloured by the mean
// stress of the sub-lattice springs they hold, with the same variable, components, caption and
// settings as the lattice's stress contours.

#include "lattice/plotitemstresscontour.h"

class PlotItemSbStressContour : public PlotItemStressContour {
    Q_OBJECT
public:
    explicit PlotItemSbStressContour(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemSbStressContour";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB Stress Contour"); }
    QString keyword() const override { return QStringLiteral("sbstrsscont"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Stress Contours")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemSbStressContour(parent); }
    bool usesSubLattice() const override { return true; }

protected:
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

public slots:
    void setDeltaCurrentStored(bool b);

signals:
    void deltaCurrentStoredChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbStressContour;
} // namespace plotitems
