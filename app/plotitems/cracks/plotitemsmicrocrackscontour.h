#pragma once
// Crack statistics contoured over the zones of the running model's export grid: per zone the
// crack density, the fracture porosity, a component of the crack permeability tensor or the
// fluid saturation, each per zone volume.  The grid-contour base draws, colours, captions and
// hovers; this item says what a zone's value is and which cracks count.

#include "lattice/plotitemgridcontour.h"

#include "ostrel005_64/symtensor.h"

class PlotItemsMicroCracksContour : public PlotItemGridContour {
    Q_OBJECT
public:
    explicit PlotItemsMicroCracksContour(QObject* parent = nullptr);
    ~PlotItemsMicroCracksContour() override;

    static constexpr const char* kTypeName = "PlotItemsMicroCracksContour";
    // Inches to metres, for a cap typed in inches under oil-field units.
    static constexpr double kMetresPerInch = 0.0254;
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Micro Cracks Contours"); }
    QString keyword() const override { return QStringLiteral("microcrackscontours"); }
    QStringList treeNames() const override { return {QStringLiteral("Micro Cracks/Contours")}; }
    PlotItem* clone(QObject* parent) const override;

    QString variableNames() const override;
    QString variableLabels(bool imperial) const override;
    QString componentNames() const override;
    double zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) override;
    bool hasComponents() const override { return contourBy() == 2; }
    bool usesSubLattice() const override { return false; }

    // The cap handed to the crack statistics: -1 (none) unless "Use this aperture cap" is on,
    // then the stored cap in metres (it is typed in inches under oil-field units).
    double capInMetres() const;
    // The permeability value of a tensor for a component index (principal magnitude,
    // maximum, intermediate, minimum, then xx, xy, xz, yy, yz, zz); 0 for another index.
    static double tensorComponent(const kavoro::SymTensor& tensor, int component);

protected:
    // For a subclass with rows of its own: declares this item's rows but not the contour base's,
    // which the subclass declares (declareContourAttributes) after its own.
    struct ContourRowsLater {};
    PlotItemsMicroCracksContour(QObject* parent, ContourRowsLater);

    // What a zone's value is made of: the springs that count as cracks, with their summed crack
    // volumes, fluid saturations and permeability contributions.
    struct ZoneCracks {
        int count = 0;
        double crackVolume = 0.0;     // m3
        double scaledVolume = 0.0;
        double saturationSum = 0.0;
        kavoro::SymTensor permeability;  // m2 x m3
        // The mean fluid saturation of the counted springs (0 without any).
        double meanSaturation() const { return count > 0 ? saturationSum / count : 0.0; }
    };
    ZoneCracks zoneCracks(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) const;
    // The value of the selected variable for a zone of volume (m3) holding cracks.
    double valueOf(const ZoneCracks& cracks, double volume) const;

    void describeLayout(didodave::SaveLayout& layout) override;
    // The four settings of the lattice's contour.
    didodave::Attribute* includeNaturalSetting() const { return includeNatural_; }
    didodave::Attribute* includeOpenSetting() const { return includeOpen_; }
    didodave::Attribute* useThisCapSetting() const { return useThisCap_; }
    didodave::Attribute* apertureCapSetting() const { return apertureCap_; }

private:
    void declareRows();

    didodave::Attribute* includeNatural_;
    didodave::Attribute* includeOpen_;
    didodave::Attribute* useThisCap_;
    didodave::Attribute* apertureCap_;

public slots:
    void setIncludeNaturalFractures(bool);
    void setIncludeOpenFractures(bool);
    void setUseThisCap(bool);
    void setApertureCap(const double&);
    void setUseThisCapEnabled(bool b);

signals:
    void includeNaturalFracturesChanged(bool);
    void includeOpenFracturesChanged(bool);
    void useThisCapChanged(bool);
    void apertureCapChanged(const double&);
    void useThisCapEnabled(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemsMicroCracksContour;
} // namespace plotitems::cracks
