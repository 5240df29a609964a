#pragma once
// One disk per zone of the running model's export grid for the microcracks of that zone: at
// the mean midpoint of the zone's counted cracks, facing along the mean crack normal (the
// principal direction of least permeability of the summed crack permeability tensor), as wide
// as the mean spring length or, on request, the crack density, and coloured by the density.
// A crack counts when its spring is broken and carries a fluid joint.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <vector>

class PlotItemsMicroCracksAverageOrientation : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsMicroCracksAverageOrientation(QObject* parent = nullptr);
    ~PlotItemsMicroCracksAverageOrientation() override;

    static constexpr const char* kTypeName = "PlotItemsMicroCracksAverageOrientation";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Micro Cracks Average Orientation"); }
    QString keyword() const override { return QStringLiteral("microcracksavgorientation"); }
    QStringList treeNames() const override { return {QStringLiteral("Micro Cracks/Average Orientation")}; }
    PlotItem* clone(QObject* parent) const override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    const didodave::AttContour& contour() const { return contour_; }
    // One per disk: an id from 1 and the disk normal as drawn (the least principal axis
    // divided by the zone volume, so only its direction carries meaning).
    struct Record {
        qint64 id = 0;
        kavoro::DVect normal;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    didodave::Attribute* densityAsRadius_;
    didodave::Attribute* includeOpenFractures_;
    didodave::AttContour contour_;
    std::vector<Record> records_;

public slots:
    void setUsesDensityAsRadius(bool);
    void setIncludeOpenFractures(bool);

signals:
    void usesDensityAsRadiusChanged(bool);
    void includeOpenFracturesChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemsMicroCracksAverageOrientation;
} // namespace plotitems::cracks
