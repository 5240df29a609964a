#pragma once
// For every zone of the running model's export grid that holds cracks, the principal
// directions of the zone's crack permeability tensor: three lines from the zone's crack centre,
// one along each principal axis, as long as its principal permeability divided by the zone
// volume (times the drawing scale) and coloured by that value.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/symtensor.h"

#include <vector>

namespace voduzavavedur {
class ILattice;
class IZone;
} // namespace voduzavavedur

class PlotItemsMicroCracksPermTensorField : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsMicroCracksPermTensorField(QObject* parent = nullptr);
    ~PlotItemsMicroCracksPermTensorField() override;

    static constexpr const char* kTypeName = "PlotItemsMicroCracksPermTensorField";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Micro Cracks Permeability Tensor Field"); }
    QString keyword() const override { return QStringLiteral("mcpermtensorfield"); }
    QStringList treeNames() const override { return {QStringLiteral("Micro Cracks/Permeability Tensor Field")}; }
    PlotItem* clone(QObject* parent) const override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    // Sums the permeability contributions of the zone's broken springs into tensor and the
    // mean midpoint of the contributing ones into centre (m, or ft with imperial); answers the
    // number of contributing springs.
    int computeCrackTensor(voduzavavedur::ILattice& lattice, const voduzavavedur::IZone& zone,
                           kavoro::SymTensor& tensor, kavoro::DVect& centre, bool imperial) const;

    const didodave::AttContour& contour() const { return contour_; }
    // The factor from permeability per volume to drawn length in the last build.
    double scaleFactor() const { return scale_; }
    // One per line: a number from 2 and the principal value per zone volume (mD/ft3 or m2/m3).
    struct Record {
        qint64 key = 0;
        float value = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    didodave::Attribute* includeOpenFractures_;
    didodave::Attribute* autoScale_;
    didodave::Attribute* scaleFactor_;
    didodave::AttContour contour_;
    double scale_ = 1.0;
    std::vector<Record> records_;

public slots:
    void setIncludeOpenFractures(bool);

signals:
    void includeOpenFracturesChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemsMicroCracksPermTensorField;
} // namespace plotitems::cracks
