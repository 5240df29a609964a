#pragma once
// Sub-lattice microcrack contours: the crack statistics of the sub-lattice springs contoured
// over the zones of the sub-lattice's export grid, as the microcrack contours do for the
// lattice, with a connectivity threshold: a zone whose cracks' mean fluid saturation does not
// exceed it gets the value 0.

#include "cracks/plotitemsmicrocrackscontour.h"

class PlotItemsSbMicroCracksContour : public PlotItemsMicroCracksContour {
    Q_OBJECT
public:
    explicit PlotItemsSbMicroCracksContour(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemsSbMicroCracksContour";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB Micro Cracks Contours"); }
    QString keyword() const override { return QStringLiteral("sbmicrocrackscontours"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Microcracks/Contours")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemsSbMicroCracksContour(parent); }
    bool usesSubLattice() const override { return true; }
    double zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) override;

    // The threshold the zones are tested against: the setting, with every negative value taken
    // as -1 (every zone passes) and values above 1 as 1.
    double connectivityThreshold() const;

protected:
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* threshold_;  // owned by the item

public slots:
    void setIncludeNaturalFractures(bool);
    void setIncludeOpenFractures(bool);
    void setUseThisCap(bool);
    void setApertureCap(const double&);
    void setConnectivityThreshold(const double&);
    void setUseThisCapEnabled(bool b);

signals:
    void includeNaturalFracturesChanged(bool);
    void includeOpenFracturesChanged(bool);
    void useThisCapChanged(bool);
    void apertureCapChanged(const double&);
    void connectivityThresholdChanged(const double&);
    void useThisCapEnabled(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsSbMicroCracksContour;
} // namespace plotitems
